/*
 * Keeps the texts, check states and rectangles of a list in parallel arrays, and measures, draws
 * and toggles the items itself. Qt lays out and scrolls the rows and calls back through
 * CheckedListDelegate, which passes an item's stored index to MeasureItem and DrawItem. Drawing
 * also places the squares, and the mouse handlers hit-test those stored rectangles, so a square
 * can be pressed only once it has been laid out. A press, by mouse or Space, is only remembered;
 * the release toggles the check, clears the press and then tells the owner pages.
 */
#include "sheets/controls/CheckedListBox.h"

#include "platform/gui/Dc.h"
#include "platform/gui/Palette.h"
#include "platform/gui/TextLayout.h"
#include "platform/widgets/ResourceTables.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr std::uint32_t kStringMore = 65019;       // "More..."
constexpr int kNoItem = 65535;                     // item numbers from here on name no item
constexpr int kMeasureHeight = 5000;               // the measuring rectangle's height
constexpr int kTallItem = 256;                     // pixels past which items are cut
constexpr pf::COLORREF kDisabledText = 0xC0C0C0;
constexpr pf::COLORREF kDisabledBack = 0xFFFFFF;
constexpr pf::COLORREF kBlack = 0x000000;

// Takes the Active group whatever the window's state, so the highlight keeps its colour when the
// window loses the focus.
pf::COLORREF ColorOf(const QPalette& palette, QPalette::ColorRole role)
{
    return pf::FromQRgb(palette.color(QPalette::Active, role).rgb());
}

// Holds no item data of its own. The list is its parent and deletes it, which matters because a Qt
// view does not take ownership of its delegate.
class CheckedListDelegate : public QAbstractItemDelegate {
public:
    explicit CheckedListDelegate(CCheckedListBox* list) : QAbstractItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        {
            // The inner block ends the Dc's life before the painter is restored.
            pf::Dc dc(*painter);
            const QRect r = option.rect;
            // QRect's right and bottom are the last pixels inside, while pf::Rect ends one past
            // them: a row 100 wide starting at 0 has right() 99 and becomes 0 to 100.
            m_list->DrawItem(dc, index.data(Qt::UserRole).toInt(),
                             pf::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                             option.state & QStyle::State_Selected, option.state & QStyle::State_HasFocus);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return m_list->MeasureItem(index.data(Qt::UserRole).toInt());
    }

private:
    CCheckedListBox* m_list;
};

} // namespace

CCheckedListBox::CCheckedListBox(QWidget* parent, bool fixedHeight) : QListWidget(parent), m_fixedHeight(fixedHeight)
{
    m_font = pf::Font::Create(pf::LogFontFromQFont(font()));
    setItemDelegate(new CheckedListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // An always visible scroll bar keeps the viewport width steady; if it came and went, the
    // wrapped texts would change height with it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uniform sizes let Qt measure one item for all of them, which holds only when every item is
    // one line high. Wrapped items have to be measured one by one.
    setUniformItemSizes(fixedHeight);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
}

CCheckedListBox::~CCheckedListBox() = default;

// The factory returns null for any other id or kind of control, so it claims just the one list
// box. The list takes its fixed-height setting from the dialog table.
pf::ControlFactory CCheckedListBox::ForList(int listId)
{
    return [listId](const pf::res::DialogControl& c, QWidget* parent) -> QWidget* {
        if (c.id != listId || c.kind != pf::res::DialogControl::Kind::ListBox)
            return nullptr;
        return new CCheckedListBox(parent, c.fixedHeight);
    };
}

// The arrays are filled before the item goes into the list, because inserting it can make Qt ask
// for its size and MeasureItem then needs the text. Since items are only appended, the stored
// index equals the row.
void CCheckedListBox::AddItem(const std::string& text, bool check)
{
    const int index = int(m_texts.size());
    m_texts.push_back(text.empty() ? std::string(" ") : text);
    m_textRects.push_back(std::make_unique<pf::Rect>());
    m_boxRects.push_back(std::make_unique<pf::Rect>());
    m_checks.push_back(check ? 1 : 0);
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, index);
    addItem(item);
}

int CCheckedListBox::GetCheck(int index) const
{
    if (index < 0 || index >= int(m_checks.size()))
        return 0;
    return m_checks[std::size_t(index)];
}

// The arrays, the press state and the Qt items have to go together: a stored index is valid only
// while all of them describe the same items.
void CCheckedListBox::ResetContent()
{
    m_texts.clear();
    m_textRects.clear();
    m_boxRects.clear();
    m_checks.clear();
    // No press may outlive the items it names.
    m_pressedBox = -1;
    m_pressedInside = false;
    m_keyPressedItem = -1;
    m_topIndex = 0;
    clear();
}

void CCheckedListBox::SetListFont(const pf::Font& font)
{
    // This raises a FontChange, whose handler sets m_font from the Qt font; the assignment has to
    // come after it to win. The square size depends on the font and is worked out again at the
    // next use.
    QListWidget::setFont(font.QtFont());
    m_font = font;  // over the one the font change made from the Qt font
    m_boxSize = 0;
    doItemsLayout();
}

pf::Rect CCheckedListBox::TextRect(int index) const
{
    return index >= 0 && index < int(m_textRects.size()) ? *m_textRects[std::size_t(index)] : pf::Rect{};
}

pf::Rect CCheckedListBox::BoxRect(int index) const
{
    return index >= 0 && index < int(m_boxRects.size()) ? *m_boxRects[std::size_t(index)] : pf::Rect{};
}

// The row at the viewport's top left corner, or 0 when there is no item there, as in an empty
// list.
int CCheckedListBox::TopIndex() const
{
    const QModelIndex top = indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

// Zero means not yet known. With text 16 pixels high the square is 16 wide in a fixed-height list
// and 14 otherwise.
void CCheckedListBox::EnsureBoxSize()
{
    if (m_boxSize == 0)
        m_boxSize = TextHeight() - (m_fixedHeight ? 0 : 2);
}

// A fixed-height item, or an index out of range, is one line high and as wide as the viewport.
// Otherwise the text is wrapped in the column right of the square, the same column DrawItem uses,
// so the measured height matches what is drawn.
QSize CCheckedListBox::MeasureItem(int index)
{
    EnsureBoxSize();
    const int h = TextHeight();
    const int clientWidth = viewport()->width();
    if (m_fixedHeight || index < 0 || index >= int(m_texts.size()))
        return QSize(clientWidth, h);
    const std::string& text = m_texts[std::size_t(index)];
    const int left = m_boxSize + 8;
    const int available = clientWidth - left;
    constexpr std::uint32_t format = pf::TextFormat::kWordBreak | pf::TextFormat::kNoPrefix |
                                     pf::TextFormat::kNoClip | pf::TextFormat::kCalcRect;
    // The narrowest measuring rectangle that still fits: a word wider than the list never
    // fits, so the search also ends when no width is left, with the first measure.
    const pf::Rect first = pf::CalcTextRect(m_font, text, pf::Rect{left, 0, clientWidth, kMeasureHeight}, format);
    pf::Rect measured = first;
    // Each round takes one more pixel off the right edge. It stops when the text fits the column,
    // when it is tall enough to be cut anyway, or when no width is left.
    for (int k = 1; measured.Width() > available && measured.Height() < kTallItem; ++k) {
        const pf::Rect r{left, 0, clientWidth - k, kMeasureHeight};
        if (r.right <= r.left) {
            measured = first;
            break;
        }
        measured = pf::CalcTextRect(m_font, text, r, format);
    }
    int height = measured.Height();
    // With lines of 16 pixels this gives 16 * (16 - 1) = 240, that is 15 whole lines.
    if (height > kTallItem - 1)
        height = h * (kTallItem / h - 1);  // whole lines, one fewer than 256 pixels hold
    return QSize(measured.Width(), height);
}

// The square starts 4 pixels in and the text 8 pixels plus the square's size in, which leaves 4
// pixels on either side: a 14-pixel square covers 4 to 18 and the text starts at 22.
void CCheckedListBox::PlaceSquare(int index, const pf::Rect& itemRect)
{
    *m_boxRects[std::size_t(index)] =
        pf::Rect{itemRect.left + 4, itemRect.top + 1, itemRect.left + 4 + m_boxSize, itemRect.top + 1 + m_boxSize};
}

// All rectangles are emptied first, so an item scrolled out of view leaves no square behind that a
// click could hit. Then squares are placed from the top item down to the first one that reaches
// the viewport's bottom edge.
void CCheckedListBox::LayOutSquares()
{
    for (std::size_t i = 0; i < m_boxRects.size(); ++i) {
        m_boxRects[i]->SetRectEmpty();
        m_textRects[i]->SetRectEmpty();
    }
    const int bottom = viewport()->height();
    for (int i = m_topIndex; i < count(); ++i) {
        const QRect r = visualItemRect(item(i));
        PlaceSquare(i, pf::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        if (r.bottom() + 1 >= bottom)
            break;
    }
}

// Called for each item Qt repaints. Besides painting, it keeps the stored rectangles current: the
// first draw after a scroll or resize finds another top index and lays out all the squares, and
// each draw sets its own item's text and square again.
void CCheckedListBox::DrawItem(pf::Dc& dc, int index, const pf::Rect& itemRect, bool selected, bool focused)
{
    if (index < 0 || index >= kNoItem || index >= int(m_texts.size()))
        return;
    EnsureBoxSize();
    if (const int top = TopIndex(); top != m_topIndex) {
        m_topIndex = top;
        LayOutSquares();
    }
    const pf::Rect client{0, 0, viewport()->width(), viewport()->height()};
    const QPalette& pal = palette();
    pf::COLORREF text, back;
    pf::Brush brush;
    // While Space is held, only the held item is highlighted, even if the selection has moved on;
    // otherwise the selected one is.
    if ((selected && m_keyPressedItem < 0) || index == m_keyPressedItem) {
        text = ColorOf(pal, QPalette::HighlightedText);
        back = ColorOf(pal, QPalette::Highlight);
        brush = pf::Brush::Solid(back);
    } else if (!isEnabled()) {
        text = kDisabledText;
        back = kDisabledBack;
        brush = pf::Brush::Solid(ColorOf(pal, QPalette::Base));
    } else {
        text = ColorOf(pal, QPalette::Text);
        back = ColorOf(pal, QPalette::Base);
        brush = pf::Brush::Solid(back);
    }
    dc.Select(brush);
    dc.Select(m_font);
    pf::Rect clip;
    if (clip.IntersectRect(itemRect, client))
        dc.SetClipRect(clip);

    pf::Rect area = itemRect;
    area.left = itemRect.left + m_boxSize + 8;
    dc.FillRect(area, brush);
    const pf::COLORREF oldText = dc.SetTextColor(text);
    const pf::COLORREF oldBack = dc.SetBkColor(back);
    const std::string& itemText = m_texts[std::size_t(index)];
    int drawnHeight;
    if (m_fixedHeight) {
        dc.TextOut(area.left, area.top, itemText);
        drawnHeight = TextHeight();
    } else {
        pf::Rect r = area;
        drawnHeight = dc.DrawText(itemText, r, pf::TextFormat::kWordBreak | pf::TextFormat::kNoPrefix);
    }
    *m_textRects[std::size_t(index)] = area;
    if (drawnHeight > kTallItem) {
        const int h = dc.GetTextMetrics().height;
        // Covers the last line that MeasureItem left room for: with 16-pixel lines the band starts
        // at (16 - 2) * 16 = 224, and the item ends at 240.
        const pf::Rect band{area.left, area.top + (kTallItem / h - 2) * h, area.right, area.bottom};
        dc.FillRect(band, brush);
        dc.TextOut(band.left, band.top, pf::res::String(kStringMore));
    }
    if (focused)
        dc.DrawFocusRect(area);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBack);

    PlaceSquare(index, itemRect);
    // A square held with the mouse looks pressed only while the pointer is over it; one held with
    // Space looks pressed until the key is released.
    const bool pressed = (index == m_pressedBox && m_pressedInside) || index == m_keyPressedItem;
    DrawSquare(dc, *m_boxRects[std::size_t(index)], pressed, m_checks[std::size_t(index)] != 0);
}

void CCheckedListBox::DrawSquare(pf::Dc& dc, const pf::Rect& box, bool pressed, bool checked)
{
    if (box.IsRectEmpty())
        return;
    // Widens the clip from the item to the viewport, since a square is not always inside its item:
    // in a fixed-height list with 16-pixel lines it covers 1 to 17 of a row that ends at 16.
    dc.SetClipRect(pf::Rect{0, 0, viewport()->width(), viewport()->height()});
    const pf::Pen black = pf::Pen::Solid(1, kBlack);
    if (pressed) {
        // A two-pixel black frame inside the square.
        dc.Select(black);
        dc.Rectangle(box);
        // The hollow brush keeps the inner rectangle to an outline. The brush in use before is put
        // back afterwards.
        const pf::Brush brush = dc.Select(pf::Brush::Hollow());
        dc.Rectangle(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        dc.Select(brush);
    } else {
        dc.Select(isEnabled() ? black : pf::Pen::Solid(1, kDisabledText));
        dc.Rectangle(box);
    }
    // The check is a cross of two diagonals. Right and bottom are already one past the square, so
    // each line's end point lies just outside it.
    if (checked) {
        dc.Select(black);
        dc.MoveTo(box.left, box.top);
        dc.LineTo(box.right, box.bottom);
        dc.MoveTo(box.left, box.bottom - 1);
        dc.LineTo(box.right, box.top - 1);
    }
}

// item() gives null for an index outside the list, so a stale or negative index redraws nothing.
void CCheckedListBox::RedrawItem(int index)
{
    if (QListWidgetItem* it = item(index))
        viewport()->update(visualItemRect(it));
}

void CCheckedListBox::NotifyOwners()
{
    if (m_consolePage)
        m_consolePage->OnListCheckChanged();
    if (m_devicesPage)
        m_devicesPage->OnListCheckChanged();
}

// Reads the selection rather than the current row, which can differ. With single selection the
// first entry is the only one; -1 means none.
int CCheckedListBox::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

// Records the press without toggling anything. Squares out of view are empty and contain no point,
// and a click elsewhere in the item leaves no press behind, so it only selects.
void CCheckedListBox::PressAt(const QPoint& point)
{
    for (std::size_t i = 0; i < m_boxRects.size(); ++i) {
        if (m_boxRects[i]->PtInRect({point.x(), point.y()})) {
            m_pressedBox = int(i);
            m_pressedInside = true;
            RedrawItem(m_pressedBox);
            return;  // the button held keeps the pointer (Qt's implicit grab)
        }
    }
}

void CCheckedListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PressAt(event->position().toPoint());
    QListWidget::mousePressEvent(event);
}

// Qt delivers the second press of a quick pair as a double click. Without this, two fast clicks on
// a square would toggle it once instead of twice.
void CCheckedListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PressAt(event->position().toPoint());
    QListWidget::mouseDoubleClickEvent(event);
}

void CCheckedListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedBox >= 0 && m_pressedBox < int(m_boxRects.size())) {
        const QPoint p = event->position().toPoint();
        const bool inside = m_boxRects[std::size_t(m_pressedBox)]->PtInRect({p.x(), p.y()});
        // Redraws only when the pointer crosses the square's edge, not at every move.
        if (inside != m_pressedInside) {
            m_pressedInside = inside;
            RedrawItem(m_pressedBox);
        }
    }
    QListWidget::mouseMoveEvent(event);
}

void CCheckedListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressedBox >= 0) {
        // The index is copied because the press is cleared before the redraw, which must already
        // show the square released. The owners are told last, so they read the new check state.
        const int pressed = m_pressedBox;
        if (pressed < int(m_boxRects.size())) {
            const QPoint p = event->position().toPoint();
            if (m_boxRects[std::size_t(pressed)]->PtInRect({p.x(), p.y()}))
                m_checks[std::size_t(pressed)] ^= 1;
        }
        m_pressedBox = -1;
        m_pressedInside = false;
        RedrawItem(pressed);
        NotifyOwners();
    }
    QListWidget::mouseReleaseEvent(event);
}

void CCheckedListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Repeated presses while the key stays down leave the first item held. With nothing
        // selected the value stays -1 and the release does nothing. Space is accepted here either
        // way and does not reach Qt's own handling.
        if (m_keyPressedItem < 0) {
            m_keyPressedItem = SelectedIndex();
            if (m_keyPressedItem >= 0)
                RedrawItem(m_keyPressedItem);
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_PageDown && event->modifiers() == Qt::NoModifier && !m_fixedHeight) {
        PageDown();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CCheckedListBox::keyReleaseEvent(QKeyEvent* event)
{
    // An auto-repeated Space comes as releases and presses while the key stays down.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_keyPressedItem >= 0) {
        const int held = m_keyPressedItem;
        if (held < int(m_checks.size()))
            m_checks[std::size_t(held)] ^= 1;
        m_keyPressedItem = -1;
        RedrawItem(held);
        NotifyOwners();
        // Brings the selection back to the toggled item if it moved while Space was down.
        setCurrentRow(held);
    }
    QListWidget::keyReleaseEvent(event);
}

// Moves the selection to the last item that fits on a page starting at the selected one, and
// scrolls the selected one to the top. In a 100-pixel viewport with items of 30 pixels and item 2
// selected, the heights add up to 30, 60, 90 and 120, so item 4 becomes selected and item 2 the
// top. Nothing happens without a selection or on the last item.
void CCheckedListBox::PageDown()
{
    const int s = SelectedIndex();
    const int last = count() - 1;
    if (s < 0 || s >= last)
        return;
    const int clientHeight = viewport()->height();
    int t = s;
    int sum = 0;
    for (;;) {
        sum += MeasureItem(t).height();
        if (sum >= clientHeight) {
            --t;
            break;
        }
        if (t == last)
            break;
        ++t;
    }
    int topItem = s;
    // The selected item fills the page alone or leaves no room for the next one. Stepping to the
    // next item and putting it on top makes sure that Page Down still advances.
    if (t <= s) {
        t = s + 1;
        topItem = s + 1;
    }
    // Selecting and scrolling each repaint the list; with updates off they show as one step.
    setUpdatesEnabled(false);
    setCurrentRow(t);
    scrollToItem(item(topItem), QAbstractItemView::PositionAtTop);
    setUpdatesEnabled(true);
    viewport()->update();
    verticalScrollBar()->update();
}

void CCheckedListBox::changeEvent(QEvent* event)
{
    // A later change of the widget's font replaces one given to SetListFont. The square size is
    // cleared because it follows the text height.
    if (event->type() == QEvent::FontChange) {
        m_font = pf::Font::Create(pf::LogFontFromQFont(font()));
        m_boxSize = 0;
    }
    // The disabled colours are chosen in DrawItem, so the items have to be drawn again.
    if (event->type() == QEvent::EnabledChange)
        viewport()->update();
    QListWidget::changeEvent(event);
}

void CCheckedListBox::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // TopIndex never returns -1, so the next DrawItem is certain to see a difference.
    m_topIndex = -1;  // lay the squares out again at the next draw
}
