#pragma once
// The shell's stand-ins for empty links (ShellLinks.h): a console with one empty pane in
// the console's place and the three toolbars, and a property-sheet frame that is an empty
// tool window. Both record what they were told, so that the frame's behaviour can be seen
// without the real windows. GUI thread.
#include "app/ShellLinks.h"

#include <string>
#include <vector>

#include <QPointer>

class QDockWidget;

class StandInConsole : public IConsoleManager {
public:
    // The border style written in the console block.
    static constexpr std::int32_t kBorderStyle = 1;

    StandInConsole() = default;
    ~StandInConsole() override;

    bool CreatePanes(CMainFrame& frame) override;
    void SetDefaultLayout(CMainFrame& frame) override;
    void OnUpdate(int hint, void* object) override;
    void SetFixIndicator(int state) override { indicatorStates.push_back(state); }
    void SetBoatName(const std::string& name) override { boatName = name; }
    void SetCursorPosition(const LatLon& position) override { cursorPositions.push_back(position); }
    void SetCursorRangeBearing(const LatLon& position) override { cursorRangeBearings.push_back(position); }
    // Border style, the shown flag, then the dock-state record behind its 32-bit byte
    // count. A record the frame cannot take is skipped (the layout stays).
    void Serialize(pf::Archive& ar) override;
    void SetUpdatesEnabled(bool on) override { m_updatesEnabled = on; }
    bool ConsoleShown() const override { return m_shown; }
    void SetConsoleShown(bool shown) override { m_shown = shown; }
    std::vector<QDockWidget*> Panes() const override;
    void StorePaneVisibility(std::size_t index, bool visible) override;
    bool StoredPaneVisibility(std::size_t index) const override;
    ConsoleToolbarSlots& Toolbars() override { return m_toolbars; }
    void SetDefaultLayoutRecord(std::vector<std::uint8_t> record) override { m_defaultLayout = std::move(record); }
    void SetAllTitleFonts(const pf::LogFont&, pf::COLORREF) override {}
    void SetAllLabelFonts(const pf::LogFont&, pf::COLORREF) override {}
    void SetAllValueFonts(const pf::LogFont&, pf::COLORREF) override {}

    // What the console was told.
    std::vector<int> indicatorStates;
    std::vector<std::pair<int, void*>> updates;  // only while updates are enabled
    std::string boatName;
    std::vector<LatLon> cursorPositions;     // the Cursor Position pane's feed, in order
    std::vector<LatLon> cursorRangeBearings; // the range/bearing-to-cursor panes' feed

protected:
    // The pane bars (tests may add their own before the frame uses them).
    std::vector<QPointer<QDockWidget>> m_panes;

private:
    QPointer<CMainFrame> m_frame;
    ConsoleToolbarSlots m_toolbars;
    std::vector<std::uint8_t> m_defaultLayout;
    std::vector<bool> m_storedVisibility;
    bool m_updatesEnabled = true;
    bool m_shown = true;
};

class StandInPropertySheetFrame : public IPropertySheetFrame {
public:
    StandInPropertySheetFrame(QWidget* owner, const pf::Rect& rect);
    ~StandInPropertySheetFrame() override;

    void ShowProperties(CNavObject* object, CChartBase* chart, bool force) override;
    void SetShown(bool shown) override;
    bool IsShown() const override { return m_shown; }
    QWidget* Window() const override { return m_window.data(); }
    void SetActivePageByIndex(int index) override;
    void RefreshDeadReckoningPage() override { calls.push_back("RefreshDeadReckoningPage"); }
    void FocusFirstPage() override { calls.push_back("FocusFirstPage"); }
    void OnUpdateHint(const IUpdateHintReceiver*, int hint, void*) override
    {
        calls.push_back("OnUpdateHint " + std::to_string(hint));
    }

    // Every call, in order ("ShowProperties object chart force", "SetShown 1", ...).
    std::vector<std::string> calls;
    CNavObject* shownObject = nullptr;

private:
    QPointer<QWidget> m_window;
    bool m_shown = false;
};
