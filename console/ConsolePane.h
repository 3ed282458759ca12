#pragma once
// What the console's instrument panes share: a control bar of the main frame with a
// control id, the wanted visibility, its own size and the size its fonts were fitted to,
// the border in the console's border style (only while docked), the look (three-
// dimensional or flat, by the system's version word) with its brushes and pens made again
// on every palette change, the context menu on a right press, the title as tool tip, and
// the head and tail of the pane records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QPoint>
#include <QSize>

#include "platform/core/Types.h"
#include "platform/gui/Font.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/ControlBar.h"

class CPanelStringInfo;
class QWidget;

namespace pf {
class Archive;
class ContextMenu;
class Dc;
} // namespace pf

// The border drawn round docked panes.
enum ConsoleBorderStyle : int { BORDER_RAISED = 0, BORDER_SUNKEN = 1, BORDER_FLAT = 2, BORDER_NONE = 3 };

// Brushes and pens of a pane, by look.
struct PaneLook {
    bool threeD = false;
    pf::COLORREF frame = 0;
    std::optional<pf::COLORREF> background; // none: the flat look leaves the inner rectangle to the frame
    pf::COLORREF highlight = 0;
    pf::COLORREF shadow = 0;
};

// Three-dimensional when both top bits of the version word are set, else flat.
bool ThreeDLook(std::uint32_t osVersion);
// The look's colours from the application palette: button face, light (highlight), dark
// (shadow); the flat look takes the window colour (active border) and white and black.
PaneLook MakePaneLook(std::uint32_t osVersion);

class CConsolePane : public pf::ControlBar, public pf::CommandTarget {
public:
    // Commands of the panes' context menus that more than one pane has (the menus' ids).
    static constexpr std::uint32_t ID_PANE_HIDE = 32903;
    static constexpr std::uint32_t ID_PANE_TITLE_FONT = 32904;
    static constexpr std::uint32_t ID_PANE_VALUE_FONT = 32905;
    static constexpr std::uint32_t ID_PANE_ALIGN = 32924;
    static constexpr std::uint32_t ID_PANE_HIDE_TITLE = 32926;

    explicit CConsolePane(QWidget* parent = nullptr);
    ~CConsolePane() override;

    // The console's one border style; setting it repaints every pane.
    static void SetBorderStyle(int style);
    static int BorderStyle();
    // The version word the look is chosen by (CAppSettings::m_osVersion; tests set others).
    static void SetOsVersion(std::uint32_t word);
    static std::uint32_t OsVersion();

    std::uint32_t ControlId() const { return m_controlId; }
    bool HasWindow() const { return m_created; }

    bool m_visible = false;  // wanted on the console
    bool m_resized = false;  // the user resized it since its fonts were last fitted
    std::int32_t m_width = 0, m_height = 0;
    std::int32_t m_fittedWidth = 0, m_fittedHeight = 0;
    std::uint32_t m_createStyle = 0;

    const PaneLook& Look() const { return m_look; }
    const std::string& Title() const { return m_title; }

    // The inner rectangle, left for the background brush: (5, 2) to (width - 3, height - 3).
    pf::Rect InnerRect() const;

    // Shows or hides the pane at once.
    void ShowPane(bool show) { ShowNow(show); }
    // Size and positions from the items' texts and fonts (nothing before the window exists).
    void Relayout(bool recalcFrame);
    // The pane's record of the console block. A record of another pane's id is read to its
    // end and dropped.
    virtual void Serialize(pf::Archive& ar) = 0;

    bool OnCmdMsg(std::uint32_t id, pf::CommandCall& call) override;
    // Hide Panel: the pane is no longer wanted on the console (or wanted again) and goes
    // (or comes) at once.
    void OnHidePanel();

    // The extent of a text in a font, or in the default pane font where that is smaller
    // in height: what a floating pane keeps at least (a pane the user made larger can be
    // made small again, one given a small font keeps it).
    static pf::Size LeastTextExtent(const pf::LogFont& font, std::string_view text);

protected:
    // Out of memory for a text is the end of the program.
    [[noreturn]] static void OutOfMemory();

    // Makes the window a child of the frame with its control id (true on success).
    bool CreateWindow(QWidget* frame, std::uint32_t style, std::uint32_t id, const std::string& title);
    // After CreateWindow and the items' fonts: the size and positions, the look, the window
    // text, the bar size, a dock place on the frame's right when it has none and is not
    // floating, and the visibility the style's visible bit asks.
    void FinishCreate(QWidget* frame, std::uint32_t style, const std::string& windowText);
    void SetTitle(const std::string& title);
    // The size and the items' places and extents from their texts and fonts; the fitted
    // size is the size.
    virtual void ComputeSizeAndPositions() = 0;
    // At paint, after a user resize to a size the fonts were not fitted to: FitFonts, and
    // that size becomes the fitted one.
    void FitFontsAfterResize();
    // Fits the items' fonts to the pane's size from the size they were fitted to; the size
    // stays.
    virtual void FitFonts() = 0;

    // Gives the dock layout (width, height): the window takes it without moving; a floating
    // pane's frame follows; a docked one has the frame's layout recalculated when asked.
    // Same size: repainted at once.
    void ApplySize(bool recalcFrame);
    // The size of a record read: the floating frame (visible or not) takes it where it
    // stands; docked, the dock layout is given it.
    void TakeRecordSize(std::int32_t width, std::int32_t height);

    // Repaints an item whose text changed: its place, as large as its old extent or its new
    // one, whichever is larger; kept as the last invalidation.
    void InvalidateItem(const CPanelStringInfo& item, pf::Size old);
    // The font dialog on an item; on OK the pane is laid out again.
    void EditItemFont(CPanelStringInfo& item);

    // Builds the look again (creation, palette changes) and repaints.
    void RebuildLook();
    PaneLook m_look;

    // Frame brush over the update area, background brush over the inner rectangle, the
    // border while docked.
    void PaintFrame(pf::Dc& dc, const QRect& updateRect);
    void PaintBorder(pf::Dc& dc);
    // An item's text at its place in its font and colour.
    static void DrawItem(pf::Dc& dc, const CPanelStringInfo& item);
    // The pens of the border's first and second lines by the border style; false while
    // floating or with no border.
    bool BorderPens(pf::COLORREF& first, pf::COLORREF& second) const;

    // The context menu: a right press loads the menu and shows its first popup at the
    // pointer, its texts set by PrepareMenu; the chosen command goes to this pane.
    virtual std::uint32_t MenuId() const = 0;
    virtual void PrepareMenu(pf::ContextMenu& menu);
    void BarMousePress(QMouseEvent* event) override;
    void OnUserResize(QSize size) override;

    // Record: the control id (low 16 bits) and visible; width and height.
    void WriteHead(pf::Archive& ar) const;
    void WriteTail(pf::Archive& ar) const;
    // The id read, and whether it is this pane's.
    bool ReadHead(pf::Archive& ar, bool& visible) const;
    static void ReadTail(pf::Archive& ar, std::int32_t& width, std::int32_t& height);

    bool event(QEvent* event) override;
    // The floating frame's close box hides the pane, which is then no longer wanted.
    void closeEvent(QCloseEvent* event) override;

    pf::Rect m_lastInvalidation{};
    int m_invalidations = 0;

private:
    std::uint32_t m_controlId = 0;
    bool m_created = false;
    std::string m_title;
};
