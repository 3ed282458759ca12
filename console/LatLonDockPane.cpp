/*
 * Lays out, fits and draws a pane showing a latitude and a longitude, with an optional name and
 * labels, in a row or a column. Free functions do the pixel arithmetic from text extents alone;
 * the class measures its items, feeds the extents in and stores the resulting rectangles. A resize
 * is answered at the next paint, before the items are drawn, by scaling the fonts from the size
 * the last full layout recorded. Fitting and font edits work on the latitude items and copy the
 * result to the longitude ones.
 */
#include "console/LatLonDockPane.h"

#include <algorithm>
#include <new>

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include "console/FontFitter.h"
#include "console/TextDockPane.h"
#include "platform/core/Archive.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ContextMenu.h"
#include "platform/widgets/Cursors.h"

const std::array<LatLonPaneRow, 3> kLatLonPaneRows{{
    {"Boat", "Boat's Lat/Lon"},
    {"Active Waypoint", "Active Waypoint's Lat/Lon"},
    {"Cursor Position", "Cursor's Lat/Lon"},
}};

namespace {

// Half of a value, rounded down.
std::int32_t Half(std::int32_t v)
{
    // Integer division truncates toward zero, so a negative value is shifted first: -3 gives -(4 /
    // 2) = -2, where -3 / 2 would give -1.
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// The first `n` characters of a UTF-8 text.
std::string_view FirstCharacters(std::string_view text, int n)
{
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have 10 as their top bits, so only the other bytes start a
        // character. The cut falls just before such a byte and never splits a character. The
        // result is a view into the argument's storage and must not outlive it.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

int Characters(std::string_view text)
{
    // Counts by the same rule as FirstCharacters, so a text found too long here is cut there to
    // exactly the number allowed.
    int n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The natural width without the column rule (`needed`: the row with the name only counts
// each value once), and the height.
pf::Size Natural(bool showName, bool showLabels, bool vertical, const LatLonExtents& e, bool needed)
{
    // The constants are margins and gaps: 8 pixels at the left and right, 4 at top and bottom, 5
    // between neighbours. Three items in a row thus need 8 + 5 + 5 + 8 = 26 extra pixels, five
    // need 36, and three stacked rows need 4 + 5 + 5 + 4 = 18.
    const pf::Size N = showName ? e.name : pf::Size{0, 0};
    const pf::Size &A = e.latLabel, &V = e.latValue, &O = e.lonLabel, &W = e.lonValue;
    const std::int32_t hmax = std::max({N.cy, A.cy, V.cy, O.cy, W.cy});
    const std::int32_t values = std::max(V.cx, W.cx);
    const std::int32_t labels = std::max(A.cx, O.cx);
    if (showName && !showLabels) {
        if (!vertical)
            return {needed ? N.cx + V.cx + W.cx + 26 : N.cx + 2 * values + 26, hmax + 8};
        return {std::max(values + 16, N.cx + 16), N.cy + V.cy + W.cy + 18};
    }
    if (!showName && showLabels) {
        if (!vertical)
            return {A.cx + V.cx + O.cx + W.cx + 31, hmax + 8};
        return {labels + values + 21, std::max(A.cy, V.cy) + std::max(O.cy, W.cy) + 13};
    }
    if (showName && showLabels) {
        if (!vertical)
            return {N.cx + A.cx + V.cx + O.cx + W.cx + 36, hmax + 8};
        return {std::max(labels + values + 21, N.cx + 16), N.cy + std::max(A.cy, V.cy) + std::max(O.cy, W.cy) + 18};
    }
    if (!vertical)
        return {V.cx + W.cx + 21, V.cy + 8};
    return {values + 16, V.cy + W.cy + 13};
}

// A label and a value in one row of a column: the taller at the row top, the other half
// the difference lower.
void PlaceRow(std::int32_t top, pf::Size label, pf::Size value, pf::Point& l, pf::Point& v)
{
    // A label 20 high beside a value 14 high gives a difference of 6: the label sits at the top
    // and the value 3 lower. Only y is set; the caller fills in x.
    const std::int32_t diff = label.cy - value.cy;
    l.y = diff >= 0 ? top : top + Half(-diff);
    v.y = diff >= 0 ? top + Half(diff) : top;
}

} // namespace

LatLonLayout ComputeLatLonLayout(bool showName, bool showLabels, bool vertical, const LatLonExtents& e)
{
    LatLonLayout out;
    const pf::Size natural = Natural(showName, showLabels, vertical, e, false);
    out.width = natural.cx;
    out.height = natural.cy;
    if (vertical && (showName || showLabels)) {
        // The label widths count even when the labels are hidden. With only the name shown, a
        // width of 76 and a label 90 wide, the pane becomes 106 wide.
        std::int32_t wmax = std::max({e.latLabel.cx, e.latValue.cx, e.lonLabel.cx, e.lonValue.cx});
        if (showName)
            wmax = std::max(wmax, e.name.cx);
        if (out.width < wmax)
            out.width = wmax + 16;
    }

    const pf::Size &N = e.name, &A = e.latLabel, &V = e.latValue, &O = e.lonLabel, &W = e.lonValue;
    // Items that are hidden keep this position, since the branches below place only what is shown.
    out.name = out.latLabel = out.latValue = out.lonLabel = out.lonValue = {8, 4};
    // The callers pass the tallest height plus 4 as r, so heights of 20 and 16 give r = 24 and
    // tops of 6 and 8: both items share one centre line.
    auto centreInRow = [](std::int32_t r, pf::Size s) { return Half(r - s.cy) + 4; };
    if (!showName && !showLabels) {
        out.latValue = {8, 4};
        out.lonValue = vertical ? pf::Point{8, V.cy + 9} : pf::Point{V.cx + 13, 4};
    } else if (showName && !showLabels) {
        if (!vertical) {
            const std::int32_t r = std::max(N.cy, V.cy) + 4;
            out.name = {8, centreInRow(r, N)};
            out.latValue = {N.cx + 13, centreInRow(r, V)};
            out.lonValue = {N.cx + V.cx + 18, centreInRow(r, W)};
        } else {
            // The name is centred against the latitude value's width plus 5, and whichever is
            // narrower moves right. With a value of 79, c is 84: a name of 100 puts the values at
            // 16, while a name of 60 goes to 20 itself. Both values share one x so that they stay
            // aligned.
            const std::int32_t c = V.cx + 5;
            std::int32_t nameX = 8, valueX = 8;
            if (N.cx > c)
                valueX = Half(N.cx - c) + 8;
            else if (N.cx < c)
                nameX = Half(c - N.cx) + 8;
            out.name = {nameX, 4};
            out.latValue = {valueX, N.cy + 9};
            out.lonValue = {valueX, N.cy + V.cy + 14};
        }
    } else if (!showName) {
        if (!vertical) {
            const std::int32_t r = std::max(A.cy, V.cy) + 4;
            out.latLabel = {8, centreInRow(r, A)};
            out.latValue = {A.cx + 13, centreInRow(r, V)};
            out.lonLabel = {A.cx + V.cx + 18, centreInRow(r, O)};
            out.lonValue = {A.cx + V.cx + O.cx + 23, centreInRow(r, W)};
        } else {
            const std::int32_t t1 = 4, t2 = std::max(A.cy, V.cy) + 9;
            PlaceRow(t1, A, V, out.latLabel, out.latValue);
            PlaceRow(t2, O, W, out.lonLabel, out.lonValue);
            out.latLabel.x = out.lonLabel.x = 8;
            out.latValue.x = out.lonValue.x = std::max(A.cx, O.cx) + 13;
        }
    } else {
        if (!vertical) {
            const std::int32_t r = std::max({N.cy, A.cy, V.cy}) + 4;
            out.name = {8, centreInRow(r, N)};
            out.latLabel = {N.cx + 13, centreInRow(r, A)};
            out.latValue = {N.cx + A.cx + 18, centreInRow(r, V)};
            out.lonLabel = {N.cx + A.cx + V.cx + 23, centreInRow(r, O)};
            out.lonValue = {N.cx + A.cx + V.cx + O.cx + 28, centreInRow(r, W)};
        } else {
            const std::int32_t t1 = N.cy + 9, t2 = t1 + std::max(A.cy, V.cy) + 5;
            PlaceRow(t1, A, V, out.latLabel, out.latValue);
            PlaceRow(t2, O, W, out.lonLabel, out.lonValue);
            // The wider of the two label and value rows is what the name is centred against. When
            // the name is wider, labels and values move together, and the values stay 5 pixels
            // right of the widest label.
            const std::int32_t c = std::max(A.cx + V.cx + 5, O.cx + W.cx + 5);
            std::int32_t nameX = 8, labelX = 8, valueX = std::max(A.cx, O.cx) + 13;
            if (N.cx > c) {
                labelX = Half(N.cx - c) + 8;
                valueX = std::max(A.cx, O.cx) + labelX + 5;
            } else if (N.cx < c) {
                nameX = Half(c - N.cx) + 8;
            }
            out.name = {nameX, 4};
            out.latLabel.x = out.lonLabel.x = labelX;
            out.latValue.x = out.lonValue.x = valueX;
        }
    }
    return out;
}

std::int32_t LatLonNeededWidth(bool showName, bool showLabels, bool vertical, const LatLonExtents& e)
{
    // SetValueText compares this with the present width to decide whether the pane must grow, so
    // it leaves out the room the layout reserves for equal columns.
    return Natural(showName, showLabels, vertical, e, true).cx;
}

std::int32_t LatLonFitDimension(bool widthPass, bool showName, bool showLabels, bool vertical, pf::Size name,
                                pf::Size label, pf::Size value)
{
    const pf::Size N = showName ? name : pf::Size{0, 0};
    // One label and one value stand for both coordinates, because FitFonts varies only the
    // latitude fonts. The formulas otherwise use the same margins and gaps as Natural; a change to
    // the spacing there has to be made here too, or fitted fonts will no longer match the layout.
    const pf::Size &A = label, &V = value, &W = value;
    const std::int32_t hm = std::max({N.cy, A.cy, V.cy});
    std::int32_t width = 0, height = 0;
    if (showName && !showLabels) {
        width = vertical ? std::max(W.cx, V.cx) + 16 : W.cx + V.cx + N.cx + 26;
        height = vertical ? 2 * V.cy + N.cy + 18 : hm + 8;
    } else if (!showName && showLabels) {
        width = vertical ? std::max(W.cx, V.cx) + A.cx + 21 : 2 * A.cx + V.cx + W.cx + 31;
        height = vertical ? 2 * std::max(V.cy, A.cy) + 13 : hm + 8;
    } else if (showName && showLabels) {
        width = vertical ? std::max(W.cx, V.cx) + A.cx + 21 : N.cx + 2 * A.cx + V.cx + W.cx + 36;
        height = vertical ? 2 * std::max(V.cy, A.cy) + N.cy + 18 : hm + 8;
    } else {
        width = vertical ? std::max(W.cx, V.cx) + 16 : W.cx + V.cx + 21;
        height = vertical ? 2 * V.cy + 13 : V.cy + 8;
    }
    if (vertical && (showName || showLabels)) {
        // Hidden labels count here as they do in the layout, but a hidden name does not, as N is
        // already zero in that case.
        const std::int32_t widest = std::max({N.cx, A.cx, V.cx});
        if (width < widest)
            width = widest + 16;
    }
    return widthPass ? width : height;
}

CLatLonDockPane::CLatLonDockPane(QWidget* parent) : CConsolePane(parent) {}

CLatLonDockPane::~CLatLonDockPane() = default;

bool CLatLonDockPane::CreatePane(const std::string& name, int width, const std::string& title, QWidget* frame,
                                 std::uint32_t style, std::uint32_t id)
{
    m_vertical = true;
    m_displayFlags = kShowName | kShowLabels;
    // The width is a number of characters, used for the dashes that fill each value at first. The
    // lower bound matters because a negative number cast to size_t would ask for an enormous
    // string.
    width = std::clamp(width, 0, 4096);
    try {
        m_nameItem.Reset(FirstCharacters(name, kLatLonNameMax), 0);
        m_latLabelItem.Reset("Lat:", 4);
        m_lonLabelItem.Reset("Lon:", 4);
        m_latValueItem.Reset(std::string(std::size_t(width), '-'), width);
        m_lonValueItem.Reset(std::string(std::size_t(width), '-'), width);
        if (!CreateWindow(frame, style, id, title))
            return false;
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    // The items get their fonts before FinishCreate runs, as any text extent taken from then on
    // depends on them.
    for (CPanelStringInfo* item : {&m_nameItem, &m_latLabelItem, &m_latValueItem, &m_lonLabelItem, &m_lonValueItem})
        item->SetFont(DefaultPaneFont(), 0);
    FinishCreate(frame, style, m_nameItem.Text());
    return true;
}

LatLonExtents CLatLonDockPane::Extents() const
{
    // Values are measured by their widest text rather than the present one, so the layout does not
    // shift with each new position. The order must follow the members of LatLonExtents, which are
    // filled by place.
    return {PaneTextExtent(m_nameItem.m_logFont, m_nameItem.Text()),
            PaneTextExtent(m_latLabelItem.m_logFont, m_latLabelItem.Text()),
            PaneTextExtent(m_latValueItem.m_logFont, m_latValueItem.WidestText()),
            PaneTextExtent(m_lonLabelItem.m_logFont, m_lonLabelItem.Text()),
            PaneTextExtent(m_lonValueItem.m_logFont, m_lonValueItem.WidestText())};
}

void CLatLonDockPane::ComputePositions()
{
    // Only the items' rectangles change here. The pane size and the fitted size stay as they are,
    // which is why this can run after a resize or while a value grows without upsetting the next
    // font fit.
    const LatLonExtents e = Extents();
    const LatLonLayout layout = ComputeLatLonLayout(ShowName(), ShowLabels(), m_vertical, e);
    const std::pair<CPanelStringInfo*, std::pair<pf::Size, pf::Point>> items[] = {
        {&m_nameItem, {e.name, layout.name}},
        {&m_latLabelItem, {e.latLabel, layout.latLabel}},
        {&m_latValueItem, {e.latValue, layout.latValue}},
        {&m_lonLabelItem, {e.lonLabel, layout.lonLabel}},
        {&m_lonValueItem, {e.lonValue, layout.lonValue}},
    };
    for (const auto& [item, place] : items) {
        item->m_cx = place.first.cx;
        item->m_cy = place.first.cy;
        item->m_x = place.second.x;
        item->m_y = place.second.y;
    }
}

void CLatLonDockPane::ComputeSizeAndPositions()
{
    const LatLonLayout layout = ComputeLatLonLayout(ShowName(), ShowLabels(), m_vertical, Extents());
    m_width = layout.width;
    m_height = layout.height;
    ComputePositions();
    // The natural size becomes the base for fitting: FitFonts later takes the ratio of the resized
    // pane to these two values, so they must be recorded together with the fonts they were
    // measured from.
    m_fittedWidth = m_width;
    m_fittedHeight = m_height;
}

QSize CLatLonDockPane::MinimumFloatingSize() const
{
    const LatLonExtents least{LeastTextExtent(m_nameItem.m_logFont, m_nameItem.Text()),
                              LeastTextExtent(m_latLabelItem.m_logFont, m_latLabelItem.Text()),
                              LeastTextExtent(m_latValueItem.m_logFont, m_latValueItem.WidestText()),
                              LeastTextExtent(m_lonLabelItem.m_logFont, m_lonLabelItem.Text()),
                              LeastTextExtent(m_lonValueItem.m_logFont, m_lonValueItem.WidestText())};
    // The width of 1 leaves the width practically free, while the height is what the present
    // layout would take with the least text extents.
    return {1, ComputeLatLonLayout(ShowName(), ShowLabels(), m_vertical, least).height};
}

void CLatLonDockPane::SetLatitudeText(std::string_view text)
{
    SetValueText(m_latValueItem, text);
}

void CLatLonDockPane::SetLongitudeText(std::string_view text)
{
    SetValueText(m_lonValueItem, text);
}

void CLatLonDockPane::SetValueText(CPanelStringInfo& item, std::string_view text)
{
    // A text that arrives while the pane is hidden is dropped, not kept for later, so the caller
    // has to send it again once the pane is visible.
    if (!HasWindow() || !isVisible() || text == item.Text())
        return;
    // Taken before the text changes, because InvalidateItem is given the old extent as well and
    // the new text may cover less than the old one did.
    const pf::Size old{item.m_cx, item.m_cy};
    try {
        // A text beyond the capacity is cut to it, and the whole pane is laid out again instead of
        // only being widened.
        if (Characters(text) > item.Capacity()) {
            const std::string_view cut = FirstCharacters(text, item.Capacity());
            item.SetText(cut, PaneTextExtent(item.m_logFont, cut).cx >
                                  PaneTextExtent(item.m_logFont, item.WidestText()).cx);
            Relayout(true);
        } else {
            const bool wider =
                PaneTextExtent(item.m_logFont, text).cx > PaneTextExtent(item.m_logFont, item.WidestText()).cx;
            // The new extent is put in place of this item's old one, so the needed width is worked
            // out as if the text were already stored. A text no wider than the widest so far
            // leaves the extents unchanged.
            LatLonExtents e = Extents();
            if (wider)
                (&item == &m_latValueItem ? e.latValue : e.lonValue) = PaneTextExtent(item.m_logFont, text);
            const std::int32_t needed = LatLonNeededWidth(ShowName(), ShowLabels(), m_vertical, e);
            item.SetText(text, wider);
            // The pane only grows on this path; a shorter text never narrows it. Without growth
            // just this item's extent is refreshed and its neighbours keep their places.
            if (needed > m_width) {
                m_width = needed;
                ComputePositions();
                ApplySize(true);
            } else {
                const pf::Size now = PaneTextExtent(item.m_logFont, item.WidestText());
                item.m_cx = now.cx;
                item.m_cy = now.cy;
            }
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    InvalidateItem(item, old);
}

void CLatLonDockPane::SetName(std::string_view text)
{
    if (text == m_nameItem.Text())
        return;
    try {
        // An empty name clears the item and the window title and returns before the relayout, so
        // the pane keeps its size and positions.
        if (text.empty()) {
            m_nameItem.Reset("", 0);
            setWindowTitle(QString());
            return;
        }
        m_nameItem.Reset(FirstCharacters(text, kLatLonNameMax), 0);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    setWindowTitle(QString::fromStdString(m_nameItem.Text()));
    Relayout(true);
}

void CLatLonDockPane::FitFonts()
{
    pf::WaitCursor wait;
    // Widths are fitted first and written back to the items, so the height pass measures with the
    // new widths already in place.
    for (const bool widthPass : {true, false}) {
        // Returning a reference lets the same helper read a field, set it on a trial font and
        // store the result.
        auto field = [widthPass](pf::LogFont& f) -> std::int32_t& { return widthPass ? f.width : f.height; };
        std::int32_t fields[3] = {field(m_nameItem.m_logFont), field(m_latLabelItem.m_logFont),
                                  field(m_latValueItem.m_logFont)};
        auto dimension = [&](std::span<const std::int32_t> c) {
            // The trial values go into copies of the fonts, so the items stay untouched however
            // many steps the pass takes.
            pf::LogFont n = m_nameItem.m_logFont, l = m_latLabelItem.m_logFont, v = m_latValueItem.m_logFont;
            field(n) = c[0];
            field(l) = c[1];
            field(v) = c[2];
            return LatLonFitDimension(widthPass, ShowName(), ShowLabels(), m_vertical,
                                      PaneTextExtent(n, m_nameItem.Text()), PaneTextExtent(l, m_latLabelItem.Text()),
                                      PaneTextExtent(v, m_latValueItem.WidestText()));
        };
        // The same policy serves both passes, so heights too are kept when they all lie within
        // -1..1 while growing, and the first step down takes every candidate that is not 0.
        console::FitPolicy policy{true, true};
        console::FontFitter::Pass(fields, widthPass ? m_width : m_height, widthPass ? m_fittedWidth : m_fittedHeight,
                                  policy, dimension);
        field(m_nameItem.m_logFont) = fields[0];
        field(m_latLabelItem.m_logFont) = fields[1];
        field(m_latValueItem.m_logFont) = fields[2];
    }
    ++m_fits;
    // Font objects are rebuilt once, after both passes, since the passes change only the font
    // descriptions. The longitude items then take the fitted fonts but keep their own colours.
    m_nameItem.RecreateFont();
    m_latLabelItem.RecreateFont();
    m_latValueItem.RecreateFont();
    m_lonLabelItem.SetFont(m_latLabelItem.m_logFont, m_lonLabelItem.m_color);
    m_lonValueItem.SetFont(m_latValueItem.m_logFont, m_lonValueItem.m_color);
}

void CLatLonDockPane::PaintBar(QPainter& painter, const QRect& updateRect)
{
    // The fonts must be fitted before positions are computed, because the positions come from
    // extents measured with those fonts. The flag is cleared afterwards, so an ordinary repaint
    // skips the layout.
    FitFontsAfterResize();
    if (m_resized)
        ComputePositions();
    m_resized = false;
    const QColor face = QApplication::palette().color(QPalette::Button);
    const pf::COLORREF faceRef = pf::RGB(std::uint8_t(face.red()), std::uint8_t(face.green()), std::uint8_t(face.blue()));
    pf::Dc dc(painter);
    // QRect's right and bottom are the last pixels inside, hence the + 1: a rectangle 100 wide
    // from 0 has right() = 99 and becomes 0 to 100.
    dc.FillRect(pf::Rect{updateRect.left(), updateRect.top(), updateRect.right() + 1, updateRect.bottom() + 1},
                pf::Brush::Solid(faceRef));
    dc.SetBkMode(pf::BkMode::Opaque);
    dc.SetBkColor(faceRef);
    if (ShowName())
        DrawItem(dc, m_nameItem);
    if (ShowLabels()) {
        DrawItem(dc, m_latLabelItem);
        // No font or colour is set for the longitude text: it is drawn with what the dc holds
        // after the latitude item, so this call has to follow that DrawItem directly. The
        // longitude value below works the same way.
        dc.TextOut(m_lonLabelItem.m_x, m_lonLabelItem.m_y, m_lonLabelItem.Text());
    }
    DrawItem(dc, m_latValueItem);
    dc.TextOut(m_lonValueItem.m_x, m_lonValueItem.m_y, m_lonValueItem.Text());
    PaintBorder(dc);
}

void CLatLonDockPane::PrepareMenu(pf::ContextMenu& menu)
{
    // Each text names what choosing the item will do, so it is the opposite of the present state.
    menu.SetItemText(ID_PANE_HIDE_TITLE, ShowName() ? "Hide &Title" : "Show &Title");
    menu.SetItemText(ID_PANE_HIDE_LABELS, ShowLabels() ? "Hide &Label" : "Show &Label");
    menu.SetItemText(ID_PANE_ALIGN, m_vertical ? "Align &Horizontally" : "Align &Vertically");
}

bool CLatLonDockPane::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CLatLonDockPane> map{
        pf::Command(ID_PANE_TITLE_FONT, &CLatLonDockPane::OnTitleFont),
        pf::Command(ID_PANE_VALUE_FONT, &CLatLonDockPane::OnValueFont),
        pf::Command(ID_PANE_LABEL_FONT, &CLatLonDockPane::OnLabelFont),
        pf::Command(ID_PANE_HIDE_TITLE, &CLatLonDockPane::OnHideTitle),
        pf::Command(ID_PANE_HIDE_LABELS, &CLatLonDockPane::OnHideLabels),
        pf::Command(ID_PANE_ALIGN, &CLatLonDockPane::OnAlignVertically),
    };
    // The base class is asked only when this map does not take the command, so an entry here comes
    // before one for the same id there.
    return map.Route(*this, id, call) || CConsolePane::OnCmdMsg(id, call);
}

void CLatLonDockPane::OnTitleFont()
{
    EditItemFont(m_nameItem);
}

void CLatLonDockPane::OnValueFont()
{
    // When the edit returns false, neither item changes and no layout is done.
    if (!m_latValueItem.EditFont(this))
        return;
    // Font and colour both go to the longitude value, keeping the pair alike. FitFonts depends on
    // this, since it measures the latitude font for both.
    m_lonValueItem.SetFont(m_latValueItem.m_logFont, m_latValueItem.m_color);
    Relayout(true);
}

void CLatLonDockPane::OnLabelFont()
{
    if (!m_latLabelItem.EditFont(this))
        return;
    m_lonLabelItem.SetFont(m_latLabelItem.m_logFont, m_latLabelItem.m_color);
    Relayout(true);
}

void CLatLonDockPane::OnHideTitle()
{
    // The exclusive or flips this one bit and leaves the labels' bit alone. The relayout comes
    // before the repaint so that the drawing uses the new positions.
    m_displayFlags ^= kShowName;
    Relayout(true);
    if (HasWindow())
        RepaintContent();
}

void CLatLonDockPane::OnHideLabels()
{
    m_displayFlags ^= kShowLabels;
    Relayout(true);
    if (HasWindow())
        RepaintContent();
}

void CLatLonDockPane::OnAlignVertically()
{
    m_vertical = !m_vertical;
    Relayout(true);
}

namespace {

// The record's fields of an item, its text and font object kept apart.
void TakeRecord(CPanelStringInfo& to, const CPanelStringInfo& from)
{
    to.m_x = from.m_x;
    to.m_y = from.m_y;
    to.m_cx = from.m_cx;
    to.m_cy = from.m_cy;
    to.m_spare = from.m_spare;
    to.SetFont(from.m_logFont, from.m_color);
}

} // namespace

void CLatLonDockPane::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        // The order written here is the file format: head, direction, flags, five items, tail. The
        // reading half below must follow it step by step, or later values would be read from the
        // wrong bytes.
        WriteHead(ar);
        ar.WriteInt32(m_vertical ? 1 : 0);
        ar.WriteInt32(m_displayFlags);
        for (CPanelStringInfo* item :
             {&m_nameItem, &m_latLabelItem, &m_latValueItem, &m_lonLabelItem, &m_lonValueItem})
            item->Serialize(ar);
        WriteTail(ar);
        m_resized = false;
        return;
    }
    bool visible = false;
    const bool mine = ReadHead(ar, visible);
    const bool vertical = ar.ReadInt32() != 0;
    // The mask drops any other bits, so only the two known flags can enter the pane's state.
    const std::int32_t flags = ar.ReadInt32() & (kShowName | kShowLabels);
    // The items are read into temporaries so that the whole record is consumed and the archive
    // stands at its end even when the record is not this pane's, which then stays unchanged.
    CPanelStringInfo items[5];
    for (CPanelStringInfo& item : items)
        item.Serialize(ar);
    std::int32_t width = 0, height = 0;
    ReadTail(ar, width, height);
    if (!mine)
        return;
    m_visible = visible;
    m_vertical = vertical;
    m_displayFlags = flags;
    CPanelStringInfo* own[5] = {&m_nameItem, &m_latLabelItem, &m_latValueItem, &m_lonLabelItem, &m_lonValueItem};
    // Both arrays must list the items in the order they were written, as they are matched by index
    // alone.
    for (int i = 0; i < 5; ++i)
        TakeRecord(*own[i], items[i]);
    // The fitted size stays what creation computed: the next resize scales from it.
    TakeRecordSize(width, height);
    m_resized = false;
}
