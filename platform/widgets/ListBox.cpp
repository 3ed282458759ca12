/*
 * Wraps Qt's list and combo box widgets in an interface that works by row index, where -1 stands
 * for no row or a refused call. Both classes find the place of a sorted row through
 * SortedInsertIndex and keep a row's 64-bit value under the same item role. The list box leaves
 * painting to a delegate, which asks it back for the tab stops in pixels at each paint. Its input
 * handlers run inside a scoped object that compares the selection before and after, while the
 * drop-down list relays Qt's activated signal. A factory at the end chooses between the two
 * classes from a dialog control's kind.
 */
#include "platform/widgets/ListBox.h"

#include "platform/widgets/DialogUnits.h"
#include "platform/widgets/ResourceTables.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace pf {

namespace {

constexpr int kItemDataRole = Qt::UserRole;
constexpr int kDefaultTabDu = 32;  // one stop every eight average characters

// Draws a row's tab-separated fields at the list's tab stops, in the style's item frame
// (background, selection highlight, focus rectangle).
class TabStopDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so Qt deletes the delegate together with it.
    explicit TabStopDelegate(ListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();

        // Asked for while opt still holds the text, because a style may work the rectangle out
        // from it.
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        // With the text taken out, the style draws only the frame; otherwise the text would appear
        // twice, once with its tabs unresolved.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // The style would have chosen the text colour itself, so the choice is repeated here.
        // Disabled wins over inactive.
        QPalette::ColorGroup group = QPalette::Normal;
        if (!(opt.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (!(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const QColor colour = opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                             : QPalette::Text);
        // The text origin as the style would place a plain text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QFontMetrics metrics(opt.font);
        const int originX = textRect.left() + margin;
        // Centres the line in the row: a height of 20 with a font height of 16 and an ascent of 13
        // puts the baseline 2 + 13 = 15 below the top.
        const int baseline = textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent();

        painter->save();
        // There is no horizontal scroll bar, so a row wider than the list is cut at its edge.
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        painter->setPen(colour);
        const std::vector<int> stops = m_list->TabStopPixels();
        const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
        // Counted from originX, as the stops are, so that columns line up from row to row.
        int x = 0;
        bool first = true;
        // Empty fields are kept: "a", two tabs and "b" split into three fields, and the empty one
        // draws nothing but still lets the second tab advance.
        for (const QString& field : text.split(QLatin1Char('\t'))) {
            if (!first)
                x = NextStop(x, stops, blank);
            first = false;
            if (!field.isEmpty())
                painter->drawText(QPoint(originX + x, baseline), field);
            x += metrics.horizontalAdvance(field);
        }
        painter->restore();
    }

    // The first stop after x; one stop repeats at its distance; past the last of several a
    // tab is one blank wide.
    static int NextStop(int x, const std::vector<int>& stops, int blank)
    {
        // The result lies strictly past x: with a step of 40, x = 10 gives 40 and x = 40 gives 80.
        // A step of zero or less must not reach the division and falls back to one blank.
        if (stops.size() == 1) {
            const int step = stops.front();
            return step > 0 ? (x / step + 1) * step : x + blank;
        }
        // Relies on ascending stops. With 30 and 90, x = 30 gives 90, and x = 95 falls through to
        // one blank further on.
        for (int stop : stops) {
            if (stop > x)
                return stop;
        }
        return x + blank;
    }

private:
    ListBox* m_list;
};

} // namespace

int CompareListText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

int SortedInsertIndex(int count, const std::function<QString(int)>& textAt, const QString& text)
{
    // Rows before low do not compare after the text, and rows from high on do; the loop ends when
    // the two meet. Adding "b" to A, b, B, c tries row 2 (B, so low = 3), then row 3 (c, so high =
    // 3), and returns 3.
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        // Equality moves low up; a plain less-than would put a new row before its equals.
        if (CompareListText(textAt(mid), text) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// ---------------------------------------------------------------------------------------
// ListBox

ListBox::ListBox(QWidget* parent, bool sorted) : QListWidget(parent), m_sorted(sorted)
{
    // GetCurSel reads just one selected row and depends on this mode.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row a scroll step, so that the scroll position is the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt measures one row and takes its height for the others, so rows must not differ in height.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setItemDelegate(new TabStopDelegate(this));
}

ListBox::~ListBox() = default;

int ListBox::AddString(const std::string& value)
{
    const QString text = QString::fromStdString(value);
    // The flag matters only at the moment of adding. SetSorted reorders nothing, and InsertString
    // ignores the order, so rows must already be in order for the search to find the right place.
    const int at = m_sorted ? SortedInsertIndex(count(), [this](int i) { return item(i)->text(); }, text) : count();
    insertItem(at, text);
    return at;
}

int ListBox::InsertString(int index, const std::string& value)
{
    if (index == -1)
        index = count();
    // Unlike ValidIndex this lets count() through, since inserting there appends.
    if (index < 0 || index > count())
        return -1;
    insertItem(index, QString::fromStdString(value));
    return index;
}

int ListBox::DeleteString(int index)
{
    if (!ValidIndex(index))
        return -1;
    // Qt moves the current row, selected, to a neighbour of a removed current row; the
    // list must rather be left without a selection.
    if (currentRow() == index)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    // takeItem only detaches the item and hands over its ownership, so it is deleted here. The
    // rows below move up by one and keep their values.
    delete takeItem(index);
    return count();
}

std::string ListBox::GetText(int index) const
{
    return ValidIndex(index) ? item(index)->text().toStdString() : std::string();
}

void ListBox::ResetContent()
{
    // Removes the rows with their values; the sorted flag and the tab stops stay.
    clear();
}

int ListBox::SetItemData(int index, std::uint64_t value)
{
    if (!ValidIndex(index))
        return -1;
    // Stored as qulonglong, the type GetItemData reads back, so that all 64 bits survive.
    item(index)->setData(kItemDataRole, QVariant::fromValue<qulonglong>(value));
    return 0;
}

std::uint64_t ListBox::GetItemData(int index) const
{
    if (!ValidIndex(index))
        return kBadItemData;
    // A row that was never given a value holds an invalid QVariant, which converts to 0.
    return item(index)->data(kItemDataRole).value<qulonglong>();
}

int ListBox::GetCurSel() const
{
    // Asks for the selection and not for Qt's current row, because the current row can exist
    // unselected, as it does after SetCurSel(-1).
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

int ListBox::SetCurSel(int index)
{
    if (index == -1) {
        // Only the selection goes; Qt's current row stays. The -1 returned here is the same as for
        // a refused index.
        selectionModel()->clearSelection();
        return -1;
    }
    if (!ValidIndex(index))
        return -1;
    const QModelIndex at = model()->index(index, 0);
    // Moves the current row along with the selection, so that the next arrow key starts from it.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at, QAbstractItemView::EnsureVisible);
    return index;
}

int ListBox::GetTopIndex() const
{
    if (count() == 0)
        return 0;
    // The scroll range follows the rows only once the delayed layout has run.
    const_cast<ListBox*>(this)->executeDelayedItemsLayout();
    return verticalScrollBar()->value();
}

int ListBox::SetTopIndex(int index)
{
    if (!ValidIndex(index))
        return -1;
    executeDelayedItemsLayout();
    // The scroll bar clamps the value: with 10 rows of which 4 fit, asking for row 8 stops at row
    // 6, and the call still returns 0.
    verticalScrollBar()->setValue(index);
    return 0;
}

void ListBox::SetRedraw(bool redraw)
{
    // Lay the rows out first, so that switching on paints once, with the final layout.
    if (redraw)
        executeDelayedItemsLayout();
    // Set explicitly even when already so: an explicit off outlasts its parent's on.
    setUpdatesEnabled(redraw);
}

void ListBox::SetTabStops(std::vector<int> dialogUnits)
{
    m_tabStopsDu = std::move(dialogUnits);
    // A repaint is enough, as the delegate fetches the stops anew and row heights do not depend on
    // them.
    viewport()->update();
}

std::vector<int> ListBox::TabStopPixels() const
{
    const int cx = BaseUnitsOf(font()).cx;
    std::vector<int> pixels;
    if (m_tabStopsDu.empty()) {
        // With cx = 6 this is 32 * 6 / 4 = 48 pixels. Being the only stop, it repeats in NextStop.
        pixels.push_back(MulDiv(kDefaultTabDu, cx, 4));
        return pixels;
    }
    pixels.reserve(m_tabStopsDu.size());
    for (int du : m_tabStopsDu)
        pixels.push_back(MulDiv(du, cx, 4));
    return pixels;
}

// Mouse and key events are the user's: a selection that differs after one of them (or
// after nested ones, a double click pressing again) is reported once.
class ListBox::UserInput {
public:
    explicit UserInput(ListBox& list) : m_list(list)
    {
        // Only the outermost event records the selection; a nested one merely raises the depth
        // from 1 to 2.
        if (m_list.m_userInputDepth++ == 0)
            m_list.m_selectionBeforeInput = m_list.GetCurSel();
    }
    ~UserInput()
    {
        // The depth is back at 0 before the signal goes out, so input handled inside a slot starts
        // a comparison of its own. Clicking the row already selected reports nothing.
        if (--m_list.m_userInputDepth == 0 && m_list.GetCurSel() != m_list.m_selectionBeforeInput)
            emit m_list.selChange();
    }
    // A copy would lower the depth a second time when destroyed.
    UserInput(const UserInput&) = delete;
    UserInput& operator=(const UserInput&) = delete;

private:
    ListBox& m_list;
};

void ListBox::mousePressEvent(QMouseEvent* event)
{
    UserInput input(*this);
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    UserInput input(*this);
    QListWidget::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    UserInput input(*this);
    QListWidget::mouseReleaseEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Taken before the base class runs, since slots called from there may change the rows.
    const int row = indexAt(event->position().toPoint()).row();
    {
        UserInput input(*this);
        QListWidget::mouseDoubleClickEvent(event);
    }
    // The inner scope has ended, so selChange comes before dblClk. A slot of it may have removed
    // rows, hence the second look at count(); a click below the last row gives -1.
    if (event->button() == Qt::LeftButton && row >= 0 && row < count())
        emit dblClk(row);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    UserInput input(*this);
    QListWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// DropDownList

DropDownList::DropDownList(QWidget* parent, bool sorted) : QComboBox(parent), m_sorted(sorted)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    // activated comes only from the user's choice, never from setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this](int) { emit selChange(); });
}

DropDownList::~DropDownList() = default;

int DropDownList::AddString(const std::string& value)
{
    const QString text = QString::fromStdString(value);
    const int at = m_sorted ? SortedInsertIndex(count(), [this](int i) { return itemText(i); }, text) : count();
    // Qt makes the first entry of an empty combo box current by itself; that does not raise
    // activated, so selChange stays silent.
    insertItem(at, text);
    return at;
}

int DropDownList::InsertString(int index, const std::string& value)
{
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return -1;
    insertItem(index, QString::fromStdString(value));
    return index;
}

int DropDownList::DeleteString(int index)
{
    if (!ValidIndex(index))
        return -1;
    // QComboBox would make a neighbour current; a deleted selection leaves none.
    const bool wasCurrent = currentIndex() == index;
    // wasCurrent has to be read before this call, which already moves currentIndex.
    removeItem(index);
    if (wasCurrent)
        setCurrentIndex(-1);
    return count();
}

std::string DropDownList::GetText(int index) const
{
    return ValidIndex(index) ? itemText(index).toStdString() : std::string();
}

void DropDownList::ResetContent()
{
    clear();
}

int DropDownList::SetItemData(int index, std::uint64_t value)
{
    if (!ValidIndex(index))
        return -1;
    setItemData(index, QVariant::fromValue<qulonglong>(value), kItemDataRole);
    return 0;
}

std::uint64_t DropDownList::GetItemData(int index) const
{
    if (!ValidIndex(index))
        return kBadItemData;
    return itemData(index, kItemDataRole).value<qulonglong>();
}

int DropDownList::SetCurSel(int index)
{
    if (index == -1) {
        setCurrentIndex(-1);
        return -1;
    }
    if (!ValidIndex(index))
        return -1;
    setCurrentIndex(index);
    return index;
}

void DropDownList::SetRedraw(bool redraw)
{
    // No layout is forced first, unlike in ListBox::SetRedraw.
    setUpdatesEnabled(redraw);
}

// ---------------------------------------------------------------------------------------

std::function<QWidget*(const res::DialogControl&, QWidget* parent)> WindowsListFactory()
{
    return [](const res::DialogControl& control, QWidget* parent) -> QWidget* {
        switch (control.kind) {
        case res::DialogControl::Kind::ListBox:
            // ListBox holds a single selection, so lists with multiple selection are left to the
            // builder.
            if (control.multipleSelection)
                return nullptr;
            return new ListBox(parent, control.sorted);
        case res::DialogControl::Kind::ComboBox:
            return new DropDownList(parent, control.sorted);
        default:
            return nullptr;
        }
    };
}

} // namespace pf
