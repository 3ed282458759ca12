#pragma once
// The seams through which the shell reaches the windows of the folders above it: the
// console (console/), the property-sheet frame and the Options sheet (sheets/). Those
// folders link app/, so app/ knows them only through the interfaces declared here; the
// program installs the real implementations (program/main.cpp). Where a link is empty
// the shell uses a stand-in of its own (ShellStandIns.h), or leaves the command disabled.
// Everything here runs on the GUI thread.
#include "model/core/LatLon.h"
#include "model/core/UpdateHints.h"
#include "platform/core/Types.h"
#include "platform/gui/Font.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

class CChartBase;
class CMainFrame;
class CNavObject;
class QDockWidget;
class QWidget;

namespace pf {
class Archive;
class ToolBar;
} // namespace pf

// The three toolbars the main frame makes into the console's slots.
enum ConsoleToolbar { kSystemToolbar = 0, kObjectToolbar = 1, kChartToolbar = 2, kConsoleToolbarCount = 3 };
using ConsoleToolbarSlots = std::array<QPointer<pf::ToolBar>, kConsoleToolbarCount>;

// The instrument console (CConsoleManager). It owns its panes and the main frame's three
// toolbars, and hears every update hint last.
class IConsoleManager : public IUpdateHintReceiver {
public:
    // Makes the toolbars (through CMainFrame::CreateToolBars) and the panes, and the
    // default placement right after it.
    virtual bool CreatePanes(CMainFrame& frame) = 0;
    virtual void SetDefaultLayout(CMainFrame& frame) = 0;
    // The hint receiver; 1000 (refresh everything) is also sent directly by the frame.
    virtual void OnUpdate(int hint, void* object) = 0;
    // The GPS/DR indicator: 0 GPS OK, 1 No GPS, 2 D.R.
    virtual void SetFixIndicator(int state) = 0;
    virtual void SetBoatName(const std::string& name) = 0;
    virtual void SetCursorPosition(const LatLon& position) = 0;
    virtual void SetCursorRangeBearing(const LatLon& position) = 0;
    // The console block of the state file.
    virtual void Serialize(pf::Archive& ar) = 0;
    virtual void SetUpdatesEnabled(bool on) = 0;
    virtual bool ConsoleShown() const = 0;
    virtual void SetConsoleShown(bool shown) = 0;
    // The pane bars in the console's order: the 20 text panes, the 3 latitude/longitude
    // panes, the clock, the count-down timer (fewer before CreatePanes).
    virtual std::vector<QDockWidget*> Panes() const = 0;
    // Toggle Console Display keeps each pane's visibility in the pane while the console is
    // hidden (the pane's visible flag, which the state file keeps with the pane), and
    // shows the pane again by it. Index as Panes().
    virtual void StorePaneVisibility(std::size_t index, bool visible) = 0;
    virtual bool StoredPaneVisibility(std::size_t index) const = 0;
    // System, Object Manipulation, Chart Manipulation; the manager deletes them.
    virtual ConsoleToolbarSlots& Toolbars() = 0;
    // The dock-state record of the default layout.
    virtual void SetDefaultLayoutRecord(std::vector<std::uint8_t> record) = 0;
    // One font for every title, label or value of the panes (the Console page's buttons).
    virtual void SetAllTitleFonts(const pf::LogFont& font, pf::COLORREF color) = 0;
    virtual void SetAllLabelFonts(const pf::LogFont& font, pf::COLORREF color) = 0;
    virtual void SetAllValueFonts(const pf::LogFont& font, pf::COLORREF color) = 0;

    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void* object) override { OnUpdate(hint, object); }
};

// The floating property-sheet frame (CMiniPropSheetFrame). It hears every update hint first.
class IPropertySheetFrame : public IUpdateHintReceiver {
public:
    // Shows the object's (or the chart's) pages; `force` shows them even when the frame
    // is hidden.
    virtual void ShowProperties(CNavObject* object, CChartBase* chart, bool force) = 0;
    virtual void SetShown(bool shown) = 0;
    virtual bool IsShown() const = 0;  // m_shown
    // The tool window (its position and normal rectangle are the frame's placement); a
    // child window of the owner given at creation.
    virtual QWidget* Window() const = 0;
    virtual void SetActivePageByIndex(int index) = 0;
    // The D.R. page: its fields and enables again (CNOBoat::UpdateFields, UpdateEnables).
    virtual void RefreshDeadReckoningPage() = 0;
    virtual void FocusFirstPage() = 0;
};

struct ShellLinks {
    std::function<std::unique_ptr<IConsoleManager>()> makeConsoleManager;
    // The frame's window is made at the rectangle (screen coordinates, exclusive right and
    // bottom; empty: the window's own choice), owned by `owner`.
    std::function<std::unique_ptr<IPropertySheetFrame>(QWidget* owner, const pf::Rect& rect)> makePropertySheetFrame;
    // The Options sheet, modal over the frame.
    std::function<void(CMainFrame& frame)> runOptionsSheet;
};

// The links in use. The program adds each link to the current ones (GetShellLinks, its own
// member set, SetShellLinks), never replacing the others.
void SetShellLinks(ShellLinks links);
const ShellLinks& GetShellLinks();
