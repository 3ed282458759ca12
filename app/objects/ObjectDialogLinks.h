#pragma once
// What the object dialogs reach of the windows around them: the chart view they act on,
// the application object's search for a chart window, and the text of the position-format
// box that every dialog with position edits shows. The chart view implements
// ILocatableView; the application object and the Open Chart dialog install their members
// of ObjectDialogLinks at start-up. Everything here runs on the GUI thread.
#include "model/core/LatLon.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>
#include <string>

class CNavObject;
class IAppChartView;

namespace pf {
class View;
}

// The commands of the object dialogs (menus 100, 129 and 210).
inline constexpr std::uint32_t ID_TOOLS_LOCATE = 32877;
inline constexpr std::uint32_t ID_VIEW_ROUTES = 32940;
inline constexpr std::uint32_t ID_VIEW_MARKS = 32941;
inline constexpr std::uint32_t ID_VIEW_BOUNDARIES = 32942;
inline constexpr std::uint32_t ID_VIEW_TRACKS = 32943;

// What the Locate dialog does to a chart view (CCorvexView implements it beside
// IAppChartView; a view is found from either with dynamic_cast).
class ILocatableView {
public:
    virtual ~ILocatableView() = default;
    // The view's selection (m_selection) := the object, null clearing it.
    virtual void SetSelection(CNavObject* object) = 0;
    // Centres the view on the position (under the model lock).
    virtual bool CenterOnLatLon(const LatLon& position) = 0;
    // The view's index with the object manager (m_viewIndex).
    virtual int ViewIndex() const = 0;
    // Invalidates the rectangle (view pixels, already clamped) without erasing and
    // repaints it at once.
    virtual void InvalidateNow(const pf::Rect& rect) = 0;
};

struct ObjectDialogLinks {
    // CCorvexApp::FindOrOpenChartView: the chart window best suited to show the position,
    // brought up or opened and centred on it; null when there is none.
    std::function<IAppChartView*(IAppChartView* reference, const LatLon& position, bool refuseGrid)>
        findOrOpenChartView;
    // PositionFormatMessage of the position edits: the whole text of the "Invalid Format"
    // box for a latitude (true) or a longitude.
    std::function<std::string(bool latitude)> positionFormatMessage;
};

// The links in use. An installer adds its members to the current set (GetObjectDialogLinks,
// its own members set, SetObjectDialogLinks), never replacing the others.
void SetObjectDialogLinks(ObjectDialogLinks links);
const ObjectDialogLinks& GetObjectDialogLinks();

// The text of the "Invalid Format" box for a position edit: the installed text, or only
// its first sentence while none is installed.
std::string PositionEditFormatText(bool latitude);

// The locatable side of a view or of a chart view the application returned, or null.
ILocatableView* LocatableViewOf(pf::View* view);
ILocatableView* LocatableViewOf(IAppChartView* view);
// The view as a window (to hold it in a QPointer), or null.
pf::View* WindowOf(IAppChartView* view);
