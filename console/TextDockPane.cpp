/*
 * Shows a label and a value in a row or a column, the label optionally hidden, and keeps pane
 * size, item positions and fonts in step. ComputeTextPaneLayout turns the two text extents into a
 * size and origins; commands that change the arrangement and values past the capacity ask for a
 * new layout. A value within the capacity takes a shorter path that can only widen the pane. A
 * user resize works the other way round: the next paint fits both fonts to the size given. Extents
 * come from one measurer shared with the single-item panes.
 */
#include "console/TextDockPane.h"

#include <algorithm>
#include <new>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "console/FontFitter.h"
#include "platform/core/Archive.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/Cursors.h"

const std::array<TextPaneRow, 20> kTextPaneRows{{
    {"SOG:", "Speed Over Ground", 3},
    {"COG:", "Course Over Ground", 3},
    {"VMG:", "Velocity Made Good", 3},
    {"TTG:", "Time To Go", 3},
    {"XTE:", "Cross Track Error", 3},
    {"ETA:", "Estimated Time of Arrival", 3},
    {"Rng:", "Range to Active Waypoint", 5},
    {"Brg:", "Bearing to Active Waypoint", 3},
    {"", "GPS or DR Indicator", 3},
    {"Set:", "Set", 3},
    {"Dft:", "Drift", 3},
    {"SOW:", "Speed Over Water", 4},
    {"Hdg:", "Heading", 5},
    {"TWS:", "True Wind Speed", 5},
    {"TWD:", "True Wind Direction", 3},
    {"AWS:", "Apparent Wind Speed", 5},
    {"AWD:", "Apparent Wind Direction", 3},
    {"Dpt:", "Depth", 4},
    {"RBC:", "Range from Boat to Cursor", 5},
    {"BBC:", "Bearing from Boat to Cursor", 3},
}};

namespace {

TextMeasurer g_measurer;

std::int32_t PaneWidth(bool vertical, pf::Size l, pf::Size v)
{
    // The row's 21 is 8 at the left, a gap of 5 and 8 at the right; a column needs only the two
    // margins. ComputeTextPaneLayout places the value at l.cx + 13 by the same numbers, so both
    // must change together.
    return vertical ? std::max(l.cx, v.cx) + 16 : l.cx + v.cx + 21;
}

std::int32_t PaneHeight(bool vertical, pf::Size l, pf::Size v)
{
    // The column's 13 is 4 above, 5 between and 4 below, which matches the value's origin at l.cy
    // + 9.
    return vertical ? l.cy + v.cy + 13 : std::max(l.cy, v.cy) + 8;
}

// The width that label and value need.
std::int32_t NeededWidth(bool showLabel, bool vertical, pf::Size l, pf::Size v)
{
    // This must agree with the width ComputeTextPaneLayout gives, or a new value would widen the
    // pane differently from a full layout.
    return showLabel ? PaneWidth(vertical, l, v) : v.cx + 16;
}

} // namespace

pf::Size QtTextExtent(const pf::LogFont& font, std::string_view text)
{
    const QFontMetrics fm(pf::MakeQFont(font));
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // The height is the font's line height whatever the text, so an empty item has no width but
    // still takes up height.
    return {text.empty() ? 0 : fm.horizontalAdvance(s), fm.height()};
}

// A label of 40 by 18 and a value of 30 by 18 make a row of 91 by 26 with the value at (53, 4), or
// a column of 56 by 49 with the value at (13, 27).
TextPaneLayout ComputeTextPaneLayout(bool showLabel, bool vertical, pf::Size l, pf::Size v)
{
    TextPaneLayout out;
    if (!showLabel) {
        out.width = v.cx + 16;
        out.height = v.cy + 8;
        out.value = {8, 4};
        out.label = {8, 4};
        return out;
    }
    out.width = PaneWidth(vertical, l, v);
    out.height = PaneHeight(vertical, l, v);
    if (vertical) {
        out.label.y = 4;
        out.value.y = l.cy + 9;
        const std::int32_t wider = std::max(l.cx, v.cx);
        // The narrower item is centred under or over the wider one; of an odd difference, the
        // spare pixel falls to its right.
        out.label.x = l.cx < wider ? (wider - l.cx) / 2 + 8 : 8;
        out.value.x = v.cx < wider ? (wider - v.cx) / 2 + 8 : 8;
    } else {
        out.label.x = 8;
        out.value.x = l.cx + 13;
        const std::int32_t taller = std::max(l.cy, v.cy);
        out.label.y = l.cy < taller ? (taller - l.cy) / 2 + 4 : 4;
        out.value.y = v.cy < taller ? (taller - v.cy) / 2 + 4 : 4;
    }
    return out;
}

int FitTextPaneFonts(pf::LogFont& label, pf::LogFont& value, std::string_view labelText, std::string_view valueText,
                     bool vertical, pf::Size newSize, pf::Size fittedSize, const TextMeasurer& measure)
{
    int measures = 0;
    // Widths are fitted first and written back to both fonts, so the height pass measures with the
    // new widths. Each candidate pair is judged by the size of the whole pane, not by either text
    // alone.
    for (const bool widthPass : {true, false}) {
        std::int32_t fields[2] = {widthPass ? label.width : label.height, widthPass ? value.width : value.height};
        auto dimension = [&](std::span<const std::int32_t> c) {
            pf::LogFont l = label, v = value;
            (widthPass ? l.width : l.height) = c[0];
            (widthPass ? v.width : v.height) = c[1];
            const pf::Size ls = measure(l, labelText);
            const pf::Size vs = measure(v, valueText);
            return widthPass ? PaneWidth(vertical, ls, vs) : PaneHeight(vertical, ls, vs);
        };
        measures += console::FontFitter::Pass(fields, widthPass ? newSize.cx : newSize.cy,
                                              widthPass ? fittedSize.cx : fittedSize.cy,
                                              console::FitPolicy{widthPass}, dimension);
        (widthPass ? label.width : label.height) = fields[0];
        (widthPass ? value.width : value.height) = fields[1];
    }
    return measures;
}

CTextDockPane::CTextDockPane(QWidget* parent) : CConsolePane(parent) {}

CTextDockPane::~CTextDockPane() = default;

// The measurer serves all panes at once, and an empty one brings back Qt's metrics. Sizes already
// computed stay as they are until something measures again.
void CTextDockPane::SetMeasurer(TextMeasurer measurer)
{
    g_measurer = std::move(measurer);
}

pf::Size PaneTextExtent(const pf::LogFont& font, std::string_view text)
{
    return g_measurer ? g_measurer(font, text) : QtTextExtent(font, text);
}

pf::Size CTextDockPane::Extent(const pf::LogFont& font, std::string_view text) const
{
    return PaneTextExtent(font, text);
}

bool CTextDockPane::CreatePane(const std::string& label, int width, const std::string& title, QWidget* frame,
                               std::uint32_t style, std::uint32_t id)
{
    m_showLabel = true;
    m_vertical = false;
    // A negative width would turn into a huge size_t below. A width of 3 gives the value "---" and
    // a capacity of 3, so the dashes reserve the room.
    width = std::clamp(width, 0, 4096);
    try {
        m_valueItem.Reset(std::string(std::size_t(width), '-'), width);
        m_labelItem.Reset(label, 0);
        if (!CreateWindow(frame, style, id, title))
            return false;
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    m_labelItem.SetFont(DefaultPaneFont(), 0);
    m_valueItem.SetFont(DefaultPaneFont(), 0);
    FinishCreate(frame, style, label);
    return true;
}

void CTextDockPane::ComputeSizeAndPositions()
{
    const pf::Size l = Extent(m_labelItem.m_logFont, m_labelItem.Text());
    const pf::Size v = Extent(m_valueItem.m_logFont, m_valueItem.WidestText());
    const TextPaneLayout layout = ComputeTextPaneLayout(m_showLabel, m_vertical, l, v);
    m_labelItem.m_cx = l.cx;
    m_labelItem.m_cy = l.cy;
    m_valueItem.m_cx = v.cx;
    m_valueItem.m_cy = v.cy;
    m_labelItem.m_x = layout.label.x;
    m_labelItem.m_y = layout.label.y;
    m_valueItem.m_x = layout.value.x;
    m_valueItem.m_y = layout.value.y;
    m_width = layout.width;
    m_height = layout.height;
    m_fittedWidth = m_width;
    m_fittedHeight = m_height;
}

QSize CTextDockPane::MinimumFloatingSize() const
{
    const TextPaneLayout layout =
        ComputeTextPaneLayout(m_showLabel, m_vertical, LeastTextExtent(m_labelItem.m_logFont, m_labelItem.Text()),
                              LeastTextExtent(m_valueItem.m_logFont, m_valueItem.WidestText()));
    // The height counts both items when they are stacked; a width of 1 sets no real lower bound.
    return {1, layout.height};
}

void CTextDockPane::SetValueText(std::string_view text)
{
    // A text that arrives while the pane is hidden is dropped, not stored for later.
    if (!HasWindow() || !isVisible() || text == m_valueItem.Text())
        return;
    const pf::Size old{m_valueItem.m_cx, m_valueItem.m_cy};
    try {
        // Code points are counted, as the capacity does, not bytes. With a capacity of 3, "12.5"
        // has 4, so the capacity becomes 4 and the pane is laid out again.
        const int length = int(QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4().size());
        if (length > m_valueItem.Capacity()) {
            m_valueItem.Reset(text, length);
            Relayout(true);
        } else {
            // Width decides, not character count: in a proportional font "888" can be wider than
            // "111" and then becomes the new reference.
            const pf::Size now = Extent(m_valueItem.m_logFont, text);
            const pf::Size widest = Extent(m_valueItem.m_logFont, m_valueItem.WidestText());
            m_valueItem.SetText(text, now.cx > widest.cx);
            const pf::Size v = Extent(m_valueItem.m_logFont, m_valueItem.WidestText());
            m_valueItem.m_cx = v.cx;
            m_valueItem.m_cy = v.cy;
            // The label has not changed, so its stored extent is used without measuring it again.
            const pf::Size l{m_labelItem.m_cx, m_labelItem.m_cy};
            const std::int32_t needed = NeededWidth(m_showLabel, m_vertical, l, v);
            if (needed > m_width) {
                m_width = needed;
                ApplySize(true);
            }
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    InvalidateItem(m_valueItem, old);
}

void CTextDockPane::SetBackgroundColor(std::optional<pf::COLORREF> color)
{
    if (color) {
        m_look.background = *color;
    } else {
        // No colour means the default look. A look with threeD set supplies its own background;
        // otherwise the background is cleared and the frame colour restored as well.
        const PaneLook def = MakePaneLook(OsVersion());
        if (def.threeD)
            m_look.background = def.background;
        else {
            m_look.frame = def.frame;
            m_look.background.reset();
        }
    }
    if (HasWindow())
        RepaintContent();
}

void CTextDockPane::FitFonts()
{
    {
        pf::WaitCursor wait;
        m_lastFitMeasures = FitTextPaneFonts(
            m_labelItem.m_logFont, m_valueItem.m_logFont, m_labelItem.Text(), m_valueItem.WidestText(), m_vertical,
            pf::Size{m_width, m_height}, pf::Size{m_fittedWidth, m_fittedHeight},
            [this](const pf::LogFont& f, std::string_view t) { return Extent(f, t); });
        ++m_fits;
        m_labelItem.RecreateFont();
        m_valueItem.RecreateFont();
    }
    // The layout sets both the pane size and the fitted size to what the new fonts need, and only
    // the pane size is put back. If the user chose 200 and the fonts come to 196, the pane stays
    // 200 wide and the next fit starts from 196.
    const std::int32_t w = m_width, h = m_height;
    ComputeSizeAndPositions();
    m_width = w;
    m_height = h;
}

void CTextDockPane::PaintBar(QPainter& painter, const QRect& updateRect)
{
    FitFontsAfterResize();
    m_resized = false;
    pf::Dc dc(painter);
    dc.SetBkMode(pf::BkMode::Transparent);
    PaintFrame(dc, updateRect);
    PaintBorder(dc);
    if (m_showLabel)
        DrawItem(dc, m_labelItem);
    DrawItem(dc, m_valueItem);
}

void CTextDockPane::PrepareMenu(pf::ContextMenu& menu)
{
    // Each text names what the command will do next, not the present state.
    menu.SetItemText(ID_PANE_HIDE_TITLE, m_showLabel ? "Hide &Title" : "Show &Title");
    menu.SetItemText(ID_PANE_ALIGN, m_vertical ? "Align &Horizontally" : "Align &Vertically");
}

bool CTextDockPane::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CTextDockPane> map{
        pf::Command(ID_PANE_TITLE_FONT, &CTextDockPane::OnTitleFont),
        pf::Command(ID_PANE_VALUE_FONT, &CTextDockPane::OnValueFont),
        pf::Command(ID_PANE_HIDE_TITLE, &CTextDockPane::OnHideTitle),
        pf::Command(ID_PANE_ALIGN, &CTextDockPane::OnAlignVertically),
    };
    return map.Route(*this, id, call) || CConsolePane::OnCmdMsg(id, call);
}

void CTextDockPane::OnTitleFont()
{
    EditItemFont(m_labelItem);
}

void CTextDockPane::OnValueFont()
{
    EditItemFont(m_valueItem);
}

void CTextDockPane::OnHideTitle()
{
    m_showLabel = !m_showLabel;
    Relayout(true);
}

void CTextDockPane::OnAlignVertically()
{
    m_vertical = !m_vertical;
    Relayout(true);
}

namespace {

// The record's fields of an item, its text kept.
void TakeRecord(CPanelStringInfo& to, const CPanelStringInfo& from)
{
    to.m_x = from.m_x;
    to.m_y = from.m_y;
    to.m_cx = from.m_cx;
    to.m_cy = from.m_cy;
    to.m_logFont = from.m_logFont;
    // The temporary item's Serialize has already built this font from the description, so it is
    // copied along. The text is left alone because the record has none; copying it would blank the
    // label and the value.
    to.m_font = from.m_font;
    to.m_color = from.m_color;
    to.m_spare = from.m_spare;
}

} // namespace

void CTextDockPane::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        // The fields must be written in the order in which they are read below, as nothing in the
        // record names them.
        WriteHead(ar);
        ar.WriteInt32(m_vertical ? 1 : 0);
        ar.WriteInt32(m_showLabel ? 1 : 0);
        m_labelItem.Serialize(ar);
        m_valueItem.Serialize(ar);
        WriteTail(ar);
        m_resized = false;
        return;
    }
    bool visible = false;
    const bool mine = ReadHead(ar, visible);
    const bool vertical = ar.ReadInt32() != 0;
    const bool showLabel = ar.ReadInt32() != 0;
    CPanelStringInfo label, value;
    label.Serialize(ar);
    value.Serialize(ar);
    std::int32_t width = 0, height = 0;
    ReadTail(ar, width, height);
    // A record that is not this pane's is still read to its end, so the archive stands at the next
    // one, but none of it is taken.
    if (!mine)
        return;
    m_visible = visible;
    m_vertical = vertical;
    m_showLabel = showLabel;
    TakeRecord(m_labelItem, label);
    TakeRecord(m_valueItem, value);
    // The recorded fonts belong to the recorded size, so a later fit has to start from it.
    // Clearing m_resized below keeps the loaded size from counting as a user resize.
    m_fittedWidth = width;
    m_fittedHeight = height;
    TakeRecordSize(width, height);
    m_resized = false;
}
