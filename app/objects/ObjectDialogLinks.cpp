/*
 * Keeps one shared set of callbacks through which the object dialogs reach the application, and
 * casts between the interfaces of a view.
 */
#include "app/objects/ObjectDialogLinks.h"

#include "app/AppChartView.h"
#include "platform/core/Text.h"
#include "platform/widgets/View.h"

namespace {

ObjectDialogLinks& Links()
{
    // Built on first use, so it exists whichever installer or reader comes first.
    static ObjectDialogLinks links;
    return links;
}

} // namespace

void SetObjectDialogLinks(ObjectDialogLinks links)
{
    Links() = std::move(links);
}

const ObjectDialogLinks& GetObjectDialogLinks()
{
    return Links();
}

std::string PositionEditFormatText(bool latitude)
{
    // An empty function tests false, which selects the fallback text.
    if (const auto& message = Links().positionFormatMessage)
        return message(latitude);
    return pf::Format("Incorrect format for %s.", latitude ? "latitude" : "longitude");
}

ILocatableView* LocatableViewOf(pf::View* view)
{
    // A null view, or one without this interface, gives null.
    return dynamic_cast<ILocatableView*>(view);
}

ILocatableView* LocatableViewOf(IAppChartView* view)
{
    return dynamic_cast<ILocatableView*>(view);
}

pf::View* WindowOf(IAppChartView* view)
{
    return dynamic_cast<pf::View*>(view);
}
