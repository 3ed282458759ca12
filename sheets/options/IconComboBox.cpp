/*
 * Paints combo box items from a number alone: each row stores only its item data, and one drawing
 * routine turns that into a symbol and a name for both the open list and the closed box. AddItem
 * keeps the rows sorted by that number, so the row follows from the data and not from the order of
 * the calls. A changed selection and a closing list both call the owner page, but only once
 * m_pOwnerPage is set, so a page can fill the box first without being told.
 */
#include "sheets/options/IconComboBox.h"

#include "model/objects/NavObjectManager.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ResourceTables.h"
#include "sheets/SymbolNames.h"
#include "sheets/options/OptionsConfirmation.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kSymbolSize = 16;

pf::COLORREF ColorOf(const QColor& c)
{
    return pf::RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()));
}

// One item: the symbol at (left + 2, top + 2), right of left + 24 the window colour (the
// highlight when selected) and the symbol's name at (left + 24, top + 4).
void DrawIconItem(QPainter& painter, const QRect& r, std::uint32_t itemData, bool selected, const QPalette& palette)
{
    // Whole division recovers the index: item data 32 gives symbol 2 and 272 gives 17.
    const int symbol = int(itemData / kSymbolSize);
    painter.save();
    pf::Dc dc(painter);
    if (g_pNavObjects)
        g_pNavObjects->Symbols().Copy(dc, r.left() + 2, r.top() + 2, symbol);
    // QRect::right() and bottom() are the last pixels inside, hence the + 1: a row from 0 that is
    // 100 wide has right() 99 and is filled up to 100.
    const pf::Rect text{r.left() + 24, r.top(), r.right() + 1, r.bottom() + 1};
    const QPalette::ColorRole back = selected ? QPalette::Highlight : QPalette::Base;
    const QPalette::ColorRole fore = selected ? QPalette::HighlightedText : QPalette::Text;
    dc.FillSolidRect(text, ColorOf(palette.color(back)));
    // A symbol outside the name table is drawn with an empty name, so the table is not read past
    // its end.
    const std::string name =
        symbol >= 0 && symbol < kMarkSymbolCount ? pf::res::String(g_symbolNameIds[symbol]) : std::string();
    const pf::COLORREF oldText = dc.SetTextColor(ColorOf(palette.color(fore)));
    const pf::COLORREF oldBack = dc.SetBkColor(ColorOf(palette.color(back)));
    dc.TextOut(r.left() + 24, r.top() + 4, name);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBack);
    painter.restore();
}

class IconItemDelegate : public QStyledItemDelegate {
public:
    explicit IconItemDelegate(CIconComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        DrawIconItem(*painter, option.rect, m_combo->ItemData(index.row()),
                     (option.state & QStyle::State_Selected) != 0, m_combo->palette());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), CIconComboBox::kItemHeight};
    }

private:
    // The combo is also the delegate's parent and deletes it, so the pointer is good for the
    // delegate's life.
    CIconComboBox* m_combo;
};

} // namespace

CIconComboBox::CIconComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new IconItemDelegate(this));
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_pOwnerPage)
            m_pOwnerPage->OnCheckChanged();
    });
}

CIconComboBox::~CIconComboBox() = default;

int CIconComboBox::AddItem(std::uint32_t itemData)
{
    // Skips every item whose data is not greater, so equal data goes in behind its equals: 32
    // added to 0, 16, 48 lands at index 2.
    int at = 0;
    while (at < count() && ItemData(at) <= itemData)
        ++at;
    insertItem(at, QString(), QVariant::fromValue(quint32(itemData)));
    return at;
}

std::uint32_t CIconComboBox::ItemData(int index) const
{
    // An index outside the list gives 0, which is also the data of symbol 0, so callers check the
    // index themselves where that matters.
    return index >= 0 && index < count() ? itemData(index).value<quint32>() : 0;
}

void CIconComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (m_pOwnerPage)
        m_pOwnerPage->OnCheckChanged();
}

void CIconComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The row is centred in the edit field: a field 26 high starts it 3 pixels down. Focus stands
    // in for selection here and brings the highlight colours.
    const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        DrawIconItem(painter, QRect(edit.left(), edit.top() + (edit.height() - kItemHeight) / 2, edit.width(), kItemHeight),
                     ItemData(currentIndex()), hasFocus(), palette());
}
