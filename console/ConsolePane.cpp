/*
 * Base behaviour for the console's dock panes: creation, sizing, painting of frame and border, the
 * context menu, and the stored id, visibility and size. A derived pane calls CreateWindow, sets up
 * its items and then calls FinishCreate, which measures, docks and shows it. Later text or font
 * changes come back through InvalidateItem or Relayout, while a user resize only records the new
 * size and leaves font fitting to FitFontsAfterResize. Border style, version word and the list of
 * live panes are shared by all panes and have no locking, so they belong to the GUI thread.
 */
#include "console/ConsolePane.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

#include "console/PanelStringInfo.h"
#include "console/TextDockPane.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "platform/core/Archive.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/MdiFrame.h"

namespace {

constexpr std::uint32_t kVisibleStyle = 0x10000000; // the window style's visible bit

int g_borderStyle = BORDER_SUNKEN;
std::uint32_t g_osVersion = CAppSettings::kLinuxOsVersion;
// Raw pointers, entered by the constructor and removed by the destructor, so SetBorderStyle can
// walk the list without meeting a deleted pane.
std::vector<CConsolePane*> g_panes;

pf::COLORREF Colorref(const QColor& c)
{
    return pf::RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

} // namespace

bool ThreeDLook(std::uint32_t osVersion)
{
    // One bit is not enough: 0x80000000 masks to 0x80000000 and gives the flat look, 0xC0000004
    // gives the three-dimensional one.
    return (osVersion & 0xC0000000u) == 0xC0000000u;
}

PaneLook MakePaneLook(std::uint32_t osVersion)
{
    const QPalette p = QApplication::palette();
    PaneLook look;
    look.threeD = ThreeDLook(osVersion);
    if (look.threeD) {
        look.frame = Colorref(p.color(QPalette::Button));
        look.background = look.frame;
        look.highlight = Colorref(p.color(QPalette::Light));
        look.shadow = Colorref(p.color(QPalette::Dark));
    } else {
        look.frame = Colorref(p.color(QPalette::Window));
        // With no background colour, PaintFrame skips its second fill and the frame colour covers
        // the inner rectangle too.
        look.background.reset();
        look.highlight = pf::RGB(255, 255, 255);
        look.shadow = pf::RGB(0, 0, 0);
    }
    return look;
}

CConsolePane::CConsolePane(QWidget* parent) : pf::ControlBar(parent)
{
    g_panes.push_back(this);
    // Stays hidden until FinishCreate applies the visible bit of the style.
    hide();
}

CConsolePane::~CConsolePane()
{
    g_panes.erase(std::remove(g_panes.begin(), g_panes.end(), this), g_panes.end());
}

void CConsolePane::SetBorderStyle(int style)
{
    g_borderStyle = style;
    for (CConsolePane* p : g_panes)
        if (p->m_created)
            p->UpdateContent();
}

int CConsolePane::BorderStyle()
{
    return g_borderStyle;
}

void CConsolePane::SetOsVersion(std::uint32_t word)
{
    // Existing panes keep their look until their next RebuildLook, since nothing is repainted
    // here.
    g_osVersion = word;
}

std::uint32_t CConsolePane::OsVersion()
{
    return g_osVersion;
}

pf::Rect CConsolePane::InnerRect() const
{
    // A pane of 100 by 40 gives (5, 2) to (97, 37), the same corners PaintBorder draws through.
    return {5, 2, m_width - 3, m_height - 3};
}

bool CConsolePane::CreateWindow(QWidget* frame, std::uint32_t style, std::uint32_t id, const std::string& title)
{
    // A null frame fails before any member is changed.
    if (!frame)
        return false;
    m_createStyle = style;
    m_controlId = id;
    SetBarId(id);
    if (parentWidget() != frame)
        setParent(frame);
    SetTitle(title);
    // From here HasWindow is true, which Relayout, RebuildLook and SetBorderStyle require before
    // they touch the pane's content.
    m_created = true;
    return true;
}

void CConsolePane::OutOfMemory()
{
    ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, "");
    std::abort();
}

void CConsolePane::FinishCreate(QWidget* frame, std::uint32_t style, const std::string& windowText)
{
    // Must come first: the bar size set below is taken from the width and height computed here.
    ComputeSizeAndPositions();
    RebuildLook();
    setWindowTitle(QString::fromStdString(windowText));
    SetBarSize(QSize(std::max(1, m_width), std::max(1, m_height)));
    if (auto* mainWindow = qobject_cast<QMainWindow*>(frame))
        if (mainWindow->dockWidgetArea(this) == Qt::NoDockWidgetArea && !IsFloating())
            mainWindow->addDockWidget(Qt::RightDockWidgetArea, this, Qt::Vertical);
    setVisible((style & kVisibleStyle) != 0);
}

void CConsolePane::Relayout(bool recalcFrame)
{
    if (!HasWindow())
        return;
    ComputeSizeAndPositions();
    UpdateFloatingMinimum();
    ApplySize(recalcFrame);
}

void CConsolePane::SetTitle(const std::string& title)
{
    m_title = title;
    Surface()->setToolTip(QString::fromStdString(title));
}

void CConsolePane::ApplySize(bool recalcFrame)
{
    const QSize size(std::max(1, m_width), std::max(1, m_height));
    // An unchanged size can still hide moved items or new fonts, so the content is repainted even
    // though the layout is left alone.
    if (size == BarSize()) {
        RepaintContent();
        return;
    }
    SetBarSize(size);
    if (recalcFrame && !IsFloating())
        if (QMainWindow* frame = Frame())
            frame->updateGeometry();
    UpdateContent();
}

void CConsolePane::FitFontsAfterResize()
{
    // The flag is not cleared here; recording the fitted size below is what keeps later paints at
    // the same size from fitting again.
    if (!m_resized || (m_width == m_fittedWidth && m_height == m_fittedHeight))
        return;
    FitFonts();
    m_fittedWidth = m_width;
    m_fittedHeight = m_height;
    UpdateFloatingMinimum();
}

void CConsolePane::TakeRecordSize(std::int32_t width, std::int32_t height)
{
    // The size is kept even without a window; the bar itself is resized only once there is one,
    // and never below 1 by 1.
    m_width = width;
    m_height = height;
    if (HasWindow()) {
        SetBarSize(QSize(std::max(1, width), std::max(1, height)));
        UpdateContent();
    }
}

void CConsolePane::InvalidateItem(const CPanelStringInfo& item, pf::Size old)
{
    // Covers both extents so that a shorter text leaves no remains of the longer one. An item at
    // (10, 4) going from 40 by 12 to 30 by 14 gives (10, 4) to (51, 19), a repaint of 41 by 15.
    const pf::Rect area{item.m_x, item.m_y, item.m_x + std::max(old.cx, item.m_cx) + 1,
                        item.m_y + std::max(old.cy, item.m_cy) + 1};
    m_lastInvalidation = area;
    ++m_invalidations;
    UpdateContent(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

void CConsolePane::EditItemFont(CPanelStringInfo& item)
{
    if (item.EditFont(this))
        Relayout(true);
}

pf::Size CConsolePane::LeastTextExtent(const pf::LogFont& font, std::string_view text)
{
    const pf::Size own = PaneTextExtent(font, text);
    const pf::Size standard = PaneTextExtent(DefaultPaneFont(), text);
    // Only heights are compared, and a tie keeps the item's own font; the width comes along with
    // the chosen extent.
    return own.cy <= standard.cy ? own : standard;
}

void CConsolePane::RebuildLook()
{
    m_look = MakePaneLook(g_osVersion);
    if (m_created)
        UpdateContent();
}

void CConsolePane::PaintFrame(pf::Dc& dc, const QRect& r)
{
    // QRect's right() and bottom() name the last pixel inside, so one is added to get the
    // exclusive edges of the fill.
    dc.FillRect(pf::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, pf::Brush::Solid(m_look.frame));
    if (m_look.background)
        dc.FillRect(InnerRect(), pf::Brush::Solid(*m_look.background));
}

void CConsolePane::DrawItem(pf::Dc& dc, const CPanelStringInfo& item)
{
    dc.Select(item.m_font);
    dc.SetTextColor(item.m_color);
    dc.TextOut(item.m_x, item.m_y, item.Text());
}

bool CConsolePane::BorderPens(pf::COLORREF& first, pf::COLORREF& second) const
{
    if (IsFloating())
        return false;
    switch (g_borderStyle) {
    case BORDER_RAISED:
        first = m_look.highlight;
        second = m_look.shadow;
        return true;
    case BORDER_SUNKEN:
        first = m_look.shadow;
        second = m_look.highlight;
        return true;
    case BORDER_FLAT:
        first = second = m_look.shadow;
        return true;
    default:
        return false;
    }
}

void CConsolePane::PaintBorder(pf::Dc& dc)
{
    pf::COLORREF first = 0, second = 0;
    if (!BorderPens(first, second))
        return;
    // One continuous path: the first pen goes up the left side and along the top, the second down
    // the right side and back along the bottom. At 100 by 40 that is (5, 37), (5, 2), (97, 2),
    // then (97, 37), (5, 37). The second pen starts where the first stopped, so the order of the
    // calls matters.
    const pf::Pen old = dc.Select(pf::Pen::Solid(1, first));
    dc.MoveTo(5, m_height - 3);
    dc.LineTo(5, 2);
    dc.LineTo(m_width - 3, 2);
    dc.Select(pf::Pen::Solid(1, second));
    dc.LineTo(m_width - 3, m_height - 3);
    dc.LineTo(5, m_height - 3);
    // Puts the caller's pen back into the device context.
    dc.Select(old);
}

void CConsolePane::PrepareMenu(pf::ContextMenu&) {}

bool CConsolePane::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CConsolePane> map{
        pf::Command(ID_PANE_HIDE, &CConsolePane::OnHidePanel),
    };
    // The pane's own map is tried first; ids it does not handle go on to the base target.
    return map.Route(*this, id, call) || pf::CommandTarget::OnCmdMsg(id, call);
}

void CConsolePane::OnHidePanel()
{
    // Toggles the wanted flag rather than the actual visibility, so flag and window agree
    // afterwards.
    m_visible = !m_visible;
    ShowPane(m_visible);
}

void CConsolePane::BarMousePress(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        // Ignored presses are passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    pf::ContextMenu menu(MenuId(), 0, this);
    if (!menu.IsValid())
        return;
    PrepareMenu(menu);
    const QPoint at = event->globalPosition().toPoint();
    // Under an MdiFrame the menu runs through the frame's router with this pane as the route;
    // under another main window the chosen action's id is taken from its data and sent straight to
    // OnCmdMsg.
    if (auto* frame = qobject_cast<pf::MdiFrame*>(Frame())) {
        menu.Run(at, frame->Router(), [this] { return pf::CommandRouter::Route{this}; });
        return;
    }
    if (QAction* chosen = menu.Menu()->exec(at)) {
        pf::CommandCall call = pf::CommandCall::Run();
        OnCmdMsg(chosen->data().toUInt(), call);
    }
}

void CConsolePane::OnUserResize(QSize size)
{
    m_width = size.width();
    m_height = size.height();
    // Lets the next FitFontsAfterResize fit the fonts; without it a new size alone would not.
    m_resized = true;
    UpdateContent();
}

void CConsolePane::WriteHead(pf::Archive& ar) const
{
    ar.WriteInt32(std::int32_t(m_controlId & 0xFFFF));
    ar.WriteInt32(m_visible ? 1 : 0);
}

void CConsolePane::WriteTail(pf::Archive& ar) const
{
    ar.WriteInt32(m_width);
    ar.WriteInt32(m_height);
}

bool CConsolePane::ReadHead(pf::Archive& ar, bool& visible) const
{
    const std::uint32_t id = ar.ReadUInt32() & 0xFFFF;
    // Read even when the id belongs to another pane, so the archive stands at the record's tail
    // either way.
    visible = ar.ReadInt32() != 0;
    return id == (m_controlId & 0xFFFF);
}

void CConsolePane::ReadTail(pf::Archive& ar, std::int32_t& width, std::int32_t& height)
{
    constexpr std::int32_t kMax = 10000;
    // Bounds stored sizes: -5 becomes 0 and 20000 becomes 10000. The width must be read before the
    // height, as WriteTail wrote them.
    width = std::clamp(ar.ReadInt32(), 0, kMax);
    height = std::clamp(ar.ReadInt32(), 0, kMax);
}

void CConsolePane::closeEvent(QCloseEvent* e)
{
    pf::ControlBar::closeEvent(e);
    // Checked after the base class has handled the event, so a refused close leaves the pane
    // wanted.
    if (e->isAccepted())
        m_visible = false;
}

bool CConsolePane::event(QEvent* e)
{
    // The look holds copies of palette colours, which would go stale without this; the event still
    // reaches the base class.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        RebuildLook();
    return pf::ControlBar::event(e);
}
