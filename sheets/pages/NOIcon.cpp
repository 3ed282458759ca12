/*
 * Lets the user pick a mark's symbol from a list and shows the current one in a preview. Opening
 * the page adds one row per symbol in symbol order, so a row number is also a symbol number. A
 * double click in the list and the button both end in SetMarkSymbol, which writes the mark and
 * broadcasts the hint; neither redraws the preview itself, which follows when UpdateFields is
 * called. The preview is painted straight onto the page window from an event filter.
 */
#include "sheets/pages/NOIcon.h"

#include "model/core/UpdateHints.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ResourceTables.h"
#include "sheets/SymbolNames.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kSymbolSize = 16;

pf::COLORREF ColorOf(const QColor& c)
{
    return pf::RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()));
}

// Draws a row of the icon list through the program's device context.
class IconRowDelegate : public QStyledItemDelegate {
public:
    explicit IconRowDelegate(CIconListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        // Undoes the scaling done in OnInitDialog: row 3 stores 48, and 48 / 16 gives 3.
        const auto data = static_cast<int>(m_list->GetItemData(index.row()));
        const int symbol = data / kSymbolSize;
        const QPalette& palette = m_list->palette();
        painter->save();
        pf::Dc dc(*painter);
        if (g_pNavObjects)
            g_pNavObjects->Symbols().Copy(dc, r.left() + 4, r.top() + 4, symbol);
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the
        // exclusive edges: a row 100 wide from 0 has right() 99 and is filled up to 100.
        const pf::Rect text{r.left() + 24, r.top(), r.right() + 1, r.bottom() + 1};
        const std::string name = symbol >= 0 && symbol < kMarkSymbolCount ? pf::res::String(g_symbolNameIds[symbol])
                                                                          : std::string();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette::ColorRole back = selected ? QPalette::Highlight : QPalette::Base;
        const QPalette::ColorRole fore = selected ? QPalette::HighlightedText : QPalette::Text;
        dc.FillSolidRect(text, ColorOf(palette.color(back)));
        const pf::COLORREF oldText = dc.SetTextColor(ColorOf(palette.color(fore)));
        const pf::COLORREF oldBack = dc.SetBkColor(ColorOf(palette.color(back)));
        dc.TextOut(r.left() + 24, r.top() + 4, name);
        dc.SetTextColor(oldText);
        dc.SetBkColor(oldBack);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const override
    {
        return {option.rect.width(), CNOIcon::kItemHeight};
    }

private:
    CIconListBox* m_list;
};

} // namespace

bool SetMarkSymbol(const CNavObjRef& mark, int symbol)
{
    // Liveness is checked before Get() is used, so a mark deleted while the page was open is
    // refused. An object that is not a mark fails the cast below and also gives false, with no
    // hint sent.
    if (mark.IsEmpty() || !g_pNavObjects || !g_pNavObjects->IsLiveObject(mark))
        return false;
    auto* base = dynamic_cast<CNavMarkBase*>(mark.Get());
    if (!base)
        return false;
    base->m_symbol = symbol;
    BroadcastUpdateHint(nullptr, HINT_MARK_ICON_CHANGED, base);
    return true;
}

CIconListBox::CIconListBox(QWidget* parent) : pf::ListBox(parent)
{
    setItemDelegate(new IconRowDelegate(this));
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
}

CIconListBox::~CIconListBox() = default;

void CIconListBox::mousePressEvent(QMouseEvent* event)
{
    pf::ListBox::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        SetCurSel(GetCurSel());
}

void CIconListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    pf::ListBox::mouseDoubleClickEvent(event);
    const int row = GetCurSel();
    if (row >= 0)
        SetMarkSymbol(m_mark, row);
}

// The factory makes only the icon list; for other controls it returns null, which lets
// PageControls go on to its own edit classes.
CNOIcon::CNOIcon()
    : CNavPropertyPage(kResourceId, "Icon", [](const pf::res::DialogControl& c, QWidget* parent) -> QWidget* {
          if (c.id == kIdList && c.kind == pf::res::DialogControl::Kind::ListBox)
              return new CIconListBox(parent);
          return nullptr;
      })
{
}

CIconListBox* CNOIcon::List() const
{
    return ItemAs<CIconListBox>(kIdList);
}

bool CNOIcon::OnInitDialog()
{
    if (Window())
        Window()->installEventFilter(this);
    auto* mark = dynamic_cast<CNavMarkBase*>(ObjectRef().Get());
    CIconListBox* list = List();
    if (!mark || !list)
        return true;
    list->m_mark = ObjectRef();
    m_currentIcon = mark->m_symbol;
    // Rows go in by rising symbol number. The double click and OnCommand pass the row itself as
    // the symbol, so sorting or skipping rows would set the wrong one.
    for (int i = 0; i < kMarkSymbolCount; ++i) {
        const int row = list->AddString("");
        list->SetItemData(row, static_cast<std::uint64_t>(kSymbolSize * i));
    }
    list->SetCurSel(-1);
    return true;
}

void CNOIcon::OnShowWindow(bool shown)
{
    CNavPropertyPage::OnShowWindow(shown);
    if (shown)
        TakePreviewRect();
}

void CNOIcon::TakePreviewRect()
{
    QWidget* preview = Item(kIdPreview);
    if (!preview || !Window())
        return;
    const QPoint topLeft = preview->mapTo(Window(), QPoint(0, 0));
    m_previewRect = {topLeft.x(), topLeft.y(), topLeft.x() + preview->width(), topLeft.y() + preview->height()};
    const int width = m_previewRect.right - m_previewRect.left;
    const int height = m_previewRect.bottom - m_previewRect.top;
    // Half of the space left over goes on each side: a preview 48 wide leaves 32, so the symbol
    // starts 16 from its left edge.
    m_iconPoint = {m_previewRect.left + (width - kSymbolSize) / 2, m_previewRect.top + (height - kSymbolSize) / 2};
}

bool CNOIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Window() && event->type() == QEvent::Paint) {
        // A rectangle without width means the preview has not been measured yet, so it is taken
        // before the first fill.
        if (m_previewRect.right <= m_previewRect.left)
            TakePreviewRect();
        QPainter painter(Window());
        pf::Dc dc(painter);
        dc.FillSolidRect(m_previewRect, pf::RGB(255, 255, 255));
        if (g_pNavObjects)
            g_pNavObjects->Symbols().Copy(dc, m_iconPoint.x, m_iconPoint.y, m_currentIcon);
    }
    return CNavPropertyPage::eventFilter(watched, event);
}

void CNOIcon::UpdateFields(bool checkLiveness)
{
    if (!HasWindow() || ObjectRef().IsEmpty())
        return;
    // Without the check the reference is used as it stands, so the caller must know that the
    // object still exists.
    CNavObject* object = checkLiveness ? LiveObject() : ObjectRef().Get();
    auto* mark = dynamic_cast<CNavMarkBase*>(object);
    if (!mark)
        return;
    // The list keeps its own reference; left as it was, a double click would still change the mark
    // shown before.
    if (CIconListBox* list = List())
        list->m_mark = ObjectRef();
    m_currentIcon = mark->m_symbol;
    Window()->update();
    Window()->repaint();
}

void CNOIcon::OnCommand(int id)
{
    if (id != kIdUseIcon || !LiveObject())
        return;
    CIconListBox* list = List();
    const int row = list ? list->GetCurSel() : -1;
    if (row >= 0)
        SetMarkSymbol(ObjectRef(), row);
}
