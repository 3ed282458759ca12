#pragma once
// The instrument console: the twenty-five panes of the main frame (twenty text panes, the
// Boat, Active Waypoint and Cursor Position panes, the clock and the count-down timer),
// their default layout, the update hints turned into pane texts in the user's units, the
// fix indicator, the cursor's position and its range and bearing from the boat, the font
// groups and the console block of the state file. It also owns the frame's three
// toolbars. GUI thread only.
#include "app/ShellLinks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

class CClockDockPane;
class CConsolePane;
class CLatLonDockPane;
class CNavMarkBase;
class CNavObject;
class CNavVesselBase;
class CTextDockPane;
class CTimerDockPane;

namespace console {
struct Units;
}

// Text pane indexes (the rows of kTextPaneRows).
enum ConsoleTextPane : int {
    kPaneSog = 0,
    kPaneCog = 1,
    kPaneVmg = 2,
    kPaneTtg = 3,
    kPaneXte = 4,
    kPaneEta = 5,
    kPaneRng = 6,
    kPaneBrg = 7,
    kPaneFix = 8,
    kPaneSet = 9,
    kPaneDft = 10,
    kPaneSow = 11,
    kPaneHdg = 12,
    kPaneTws = 13,
    kPaneTwd = 14,
    kPaneAws = 15,
    kPaneAwd = 16,
    kPaneDpt = 17,
    kPaneRbc = 18,
    kPaneBbc = 19,
    kTextPaneCount = 20,
};
// Latitude/longitude pane indexes.
enum ConsoleLatLonPane : int { kPaneBoat = 0, kPaneActiveWpt = 1, kPaneCursor = 2, kLatLonPaneCount = 3 };
inline constexpr int kConsolePaneCount = int(kTextPaneCount) + int(kLatLonPaneCount) + 2;

// Control-bar ids: the first pane's, counting down one per pane.
inline constexpr std::uint32_t kFirstPaneBarId = 0xE8FD;
inline constexpr std::uint32_t kRightDockBarId = 0xE81D;
// Every pane's window style (a visible child).
inline constexpr std::uint32_t kPaneWindowStyle = 0x50000000;

class CConsoleManager : public IConsoleManager {
public:
    // Updates off, console shown, the sunken border.
    CConsoleManager();
    // Updates off, then the panes, the clock, the timer and the toolbars deleted (the
    // toolbars taken out of the main window first).
    ~CConsoleManager() override;
    CConsoleManager(const CConsoleManager&) = delete;
    CConsoleManager& operator=(const CConsoleManager&) = delete;

    bool CreatePanes(CMainFrame& frame) override;
    void SetDefaultLayout(CMainFrame& frame) override;
    void OnUpdate(int hint, void* object) override;
    void SetFixIndicator(int state) override;
    void SetBoatName(const std::string& name) override;
    void SetCursorPosition(const LatLon& position) override;
    void SetCursorRangeBearing(const LatLon& position) override;
    // Border style, shown flag, the dock-state record behind its 32-bit byte count, then
    // the 25 pane records. Reading: a record of another layout version is a bad schema
    // (pf::ArchiveError BadSchema), a count past the bytes left or a short block an end of
    // file; a record Qt cannot apply leaves the default layout in place.
    void Serialize(pf::Archive& ar) override;
    void SetUpdatesEnabled(bool on) override { m_updatesEnabled = on; }
    bool UpdatesEnabled() const { return m_updatesEnabled; }
    bool ConsoleShown() const override { return m_consoleShown; }
    void SetConsoleShown(bool shown) override { m_consoleShown = shown; }
    std::vector<QDockWidget*> Panes() const override;
    // The pane's visible flag (CConsolePane::m_visible).
    void StorePaneVisibility(std::size_t index, bool visible) override;
    bool StoredPaneVisibility(std::size_t index) const override;
    ConsoleToolbarSlots& Toolbars() override { return m_toolbars; }
    void SetDefaultLayoutRecord(std::vector<std::uint8_t> record) override { m_defaultLayout = std::move(record); }
    const std::vector<std::uint8_t>& DefaultLayoutRecord() const { return m_defaultLayout; }
    void SetAllTitleFonts(const pf::LogFont& font, pf::COLORREF color) override;
    void SetAllLabelFonts(const pf::LogFont& font, pf::COLORREF color) override;
    void SetAllValueFonts(const pf::LogFont& font, pf::COLORREF color) override;

    // ConsoleBorderStyle, kept here and given to every pane.
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);

    // The panes by index (null before CreatePanes).
    CTextDockPane* TextPane(int index) const;
    CLatLonDockPane* LatLonPane(int index) const;
    CClockDockPane* ClockPane() const;
    CTimerDockPane* TimerPane() const;
    // All 25 in the console's order.
    std::vector<CConsolePane*> AllPanes() const;

private:
    bool AllTextPanes() const;
    void Dispatch(int hint, void* object);
    CNavObject* CheckedObject(void* object) const;
    void SetText(int pane, const std::string& text);
    void ShowActivated(CNavMarkBase& mark, const console::Units& units);
    void ShowDeactivated();
    void RenameActive(CNavObject* object);
    void OnMoved(CNavObject* object);
    void RecalcFrame();
    void DeletePanes();
    void MoveOntoScreens();

    int m_borderStyle = 1;
    std::array<QPointer<CTextDockPane>, kTextPaneCount> m_text;
    std::array<QPointer<CLatLonDockPane>, kLatLonPaneCount> m_latLon;
    ConsoleToolbarSlots m_toolbars;
    QPointer<CClockDockPane> m_clock;
    QPointer<CTimerDockPane> m_timer;
    bool m_updatesEnabled = false;
    bool m_consoleShown = true;

    QPointer<CMainFrame> m_frame;
    std::vector<std::uint8_t> m_defaultLayout;
};

// The program's console: adds ShellLinks::makeConsoleManager to the current links.
void InstallConsoleManagerLink();
