/*
 * Builds the sheet from a replaceable page source and keeps ownership of what it gets. The
 * constructor asks the installed factory, or MakeStandardPage when none is set, for places 0 to 3,
 * stores each result in its member and adds the non-null ones to the sheet. A factory therefore
 * has to be installed before the sheet that should use it is constructed.
 */
#include "planbook/PSPlanBook.h"

#include "model/core/ErrorReport.h"
#include "planbook/PPPlanBoundaries.h"
#include "planbook/PPPlanMarks.h"
#include "planbook/PPPlanRoutes.h"
#include "planbook/PPPlanTracks.h"

#include <new>

namespace {

// A function-local static, so it is constructed at first use whatever the order of static
// initialization.
CPSPlanBook::PageFactory& Factory()
{
    static CPSPlanBook::PageFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<CPlanBookPage> CPSPlanBook::MakeStandardPage(int place)
{
    switch (place) {
    case 0:
        return std::make_unique<CPPPlanRoutes>();
    case 1:
        return std::make_unique<CPPPlanMarks>();
    case 2:
        return std::make_unique<CPPPlanTracks>();
    case 3:
        return std::make_unique<CPPPlanBoundaries>();
    default:
        return nullptr;
    }
}

void CPSPlanBook::SetPageFactory(PageFactory factory)
{
    Factory() = std::move(factory);
}

CPSPlanBook::CPSPlanBook(const std::string& caption, QWidget* parent, int selectedPage)
    : pf::PropertySheet(Form::Embedded, caption, parent, selectedPage)
{
    // The index here is the place number given to the factory, so this order must match the switch
    // in MakeStandardPage: place 2 fills m_pTracksPage.
    std::unique_ptr<CPlanBookPage>* places[] = {&m_pRoutesPage, &m_pMarksPage, &m_pTracksPage,
                                                &m_pBoundariesPage};
    for (int place = 0; place < 4; ++place) {
        try {
            *places[place] = Factory() ? Factory()(place) : MakeStandardPage(place);
        } catch (const std::bad_alloc&) {
            ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
        }
        if (*places[place])
            AddPage(places[place]->get());
    }
    // Counts added pages, not places: with all four present, 1 to 3 pass.
    if (selectedPage > 0 && selectedPage < GetPageCount())
        SetActivePage(selectedPage);
}

CPSPlanBook::~CPSPlanBook()
{
    // The pages leave the sheet before it goes (each removes itself as it is deleted).
    m_pBoundariesPage.reset();
    m_pTracksPage.reset();
    m_pMarksPage.reset();
    m_pRoutesPage.reset();
}

std::vector<CPlanBookPage*> CPSPlanBook::Pages() const
{
    std::vector<CPlanBookPage*> pages;
    for (const auto* page : {&m_pRoutesPage, &m_pMarksPage, &m_pTracksPage, &m_pBoundariesPage})
        if (*page)
            pages.push_back(page->get());
    return pages;
}
