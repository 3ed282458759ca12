/*
 * Builds dialog pages from resource tables and shows them one at a time behind a row of tabs,
 * either inside a host widget or as a modal dialog with four buttons. The page list, the container
 * list and the tab bar run in parallel, so one index means the same page in all three. A change of
 * page goes through Activate, which tells the old page, switches tab and stack, and has ShowActive
 * build the new page's window if it has none. A modal sheet builds windows only while DoModal
 * runs; an embedded one counts as open all the time. Sheet and page point at each other without
 * owning, so each destructor clears the other's side.
 */
#include "platform/widgets/PropertySheet.h"

#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>

namespace pf {

namespace {

// Pixels between the sheet's edge and its tabs, and between the buttons.
constexpr int kMargin = 6;
constexpr int kButtonGap = 6;

// Returns a copy, so the page keeps its own table. An id without a table gives one that carries
// just the id: the page can still be made and answers ResourceId().
res::DialogTable TableOf(std::uint32_t resourceId)
{
    res::EnsureResources();
    if (const res::DialogTable* table = res::Dialog(resourceId))
        return *table;
    res::DialogTable empty;
    empty.id = resourceId;
    return empty;
}

} // namespace

// ---- PropertyPage ----

PropertyPage::PropertyPage(std::uint32_t resourceId, ControlFactory factory)
    : m_table(TableOf(resourceId)), m_factory(std::move(factory))
{
}

PropertyPage::PropertyPage(const res::DialogTable& table, ControlFactory factory)
    : m_table(table), m_factory(std::move(factory))
{
}

PropertyPage::~PropertyPage()
{
    // The derived part is already gone here, so the OnShowWindow(false) that RemovePage may send
    // reaches this class's empty version and not an override.
    if (m_sheet)
        m_sheet->RemovePage(this);
    // After RemovePage m_window is null, and deleting null does nothing.
    delete m_window.data();
}

QSize PropertyPage::TemplateSize(DialogBaseUnits units) const
{
    return MapDialogRect(0, 0, m_table.cx, m_table.cy, units).size();
}

// The mark is set before the sheet is told, because the sheet reads the marks of its pages again.
// Without a sheet the mark just stays, and AddPage picks it up later.
void PropertyPage::SetModified(bool modified)
{
    m_modified = modified;
    if (m_sheet)
        m_sheet->PageModifiedChanged();
}

bool PropertyPage::OnInitDialog()
{
    return true;
}

void PropertyPage::OnShowWindow(bool) {}

void PropertyPage::OnCommand(int) {}

bool PropertyPage::OnApply()
{
    return true;
}

void PropertyPage::OnCancel() {}

void PropertyPage::CreateWindow(QWidget* container, DialogBaseUnits units)
{
    auto* window = new QWidget(container);
    window->setObjectName(QString::number(m_table.id));
    window->setGeometry(QRect(QPoint(0, 0), container->size()));
    // Set before the controls are built, so that an OnCommand raised during the building already
    // finds its window through Item().
    m_window = window;
    BuildDialogControls(*window, m_table, units, m_factory, [this](int id) { OnCommand(id); });
    // Qt does not show a child that is added to an already visible parent, so it is shown
    // explicitly.
    window->show();
}

void PropertyPage::DestroyWindow()
{
    if (!m_window)
        return;
    // Later, not now: the window may be the sender of the click that removes its page.
    QWidget* window = m_window;
    // Cleared before the deferred deletion: HasWindow() is false at once, and a new window can be
    // built while the old one still waits for the event loop.
    m_window = nullptr;
    window->hide();
    window->deleteLater();
}

// ---- PropertySheet ----

PropertySheet::PropertySheet(Form form, const std::string& caption, QWidget* parent, int startPage)
    : QDialog(form == Form::Modal && !parent ? QApplication::activeWindow() : parent), m_form(form),
      m_startPage(startPage)
{
    if (form == Form::Embedded) {
        // A child widget, not a window: where its host puts it (a dialog would centre
        // itself over its parent when shown), and shown with it.
        setWindowFlags(Qt::Widget);
        move(0, 0);
        setVisible(true);
    }
    setFont(QApplication::font());
    // Dialog units are derived from the font, so the font is set first. Page sizes and button
    // sizes both use these units.
    m_units = BaseUnitsOf(font());
    setWindowTitle(QString::fromStdString(caption));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    m_tabs->setFocusPolicy(Qt::TabFocus);
    // The sheet's own changes to the tab bar emit this signal too; m_switching keeps them from
    // entering Activate a second time. The index is -1 when no tab is left.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_switching && index >= 0)
            Activate(index);
    });
    m_stack = new QStackedWidget(this);
    m_stack->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);

    // The page keys belong to the sheet whatever control has the focus: a list or an edit
    // would otherwise take Ctrl+Page Down as its own (a list moves its selection a page).
    const struct {
        QKeyCombination keys;
        int step;
    } pageKeys[] = {{Qt::CTRL | Qt::Key_PageDown, 1},
                    {Qt::CTRL | Qt::Key_PageUp, -1},
                    {Qt::CTRL | Qt::Key_Tab, 1},
                    {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
                    {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1}};
    for (const auto& key : pageKeys) {
        auto* shortcut = new QShortcut(QKeySequence(key.keys), this);
        // Active while the focus is in the sheet or in a widget below it, so that other parts of
        // the same window keep these keys for themselves.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = key.step] { StepPage(step); });
    }

    if (form == Form::Modal) {
        auto make = [this](int id, const char* text) {
            auto* button = new QPushButton(QString::fromUtf8(text), this);
            button->setObjectName(QString::number(id));
            connect(button, &QPushButton::clicked, this, [this, id] { Clicked(id); });
            return button;
        };
        m_ok = make(kIdOk, "OK");
        m_ok->setDefault(true);
        m_ok->setAutoDefault(true);
        m_cancel = make(kIdCancel, "Cancel");
        m_apply = make(kIdApply, "&Apply");
        m_apply->setEnabled(false);
        m_help = make(kIdHelp, "Help");
        // A push button in a dialog is auto-default and would take over Enter when it gets the
        // focus. With that off, Enter elsewhere in the dialog keeps meaning OK.
        for (QPushButton* b : {m_cancel, m_apply, m_help})
            b->setAutoDefault(false);
    }
    // Comes last because LayOut places the tabs, the stack and the modal buttons without checking
    // them for null.
    LayOut();
}

// The pages may outlive the sheet. Clearing m_sheet keeps a page's destructor from calling
// RemovePage on a sheet that is gone. The windows go without an OnShowWindow(false).
PropertySheet::~PropertySheet()
{
    for (PropertyPage* page : m_pages) {
        page->m_sheet = nullptr;
        delete page->m_window.data();  // its container goes with the sheet
        page->m_window = nullptr;
    }
}

void PropertySheet::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void PropertySheet::AddPage(PropertyPage* page)
{
    if (!page || page->m_sheet == this)
        return;
    // A page belongs to one sheet at a time: adding it here takes it out of the other sheet, which
    // also destroys its window.
    if (page->m_sheet)
        page->m_sheet->RemovePage(page);
    page->m_sheet = this;
    ReserveSize(*page);
    auto* container = new QWidget(m_stack);
    // ReserveSize has run by now, so the container starts at the grown size; LayOut could not
    // resize it, as it was not in m_containers yet.
    container->resize(m_pageArea);
    m_stack->addWidget(container);
    m_pages.push_back(page);
    m_containers.push_back(container);
    // QTabBar makes its first tab current inside addTab and emits currentChanged. The flag leaves
    // that first activation to the explicit call below.
    m_switching = true;
    m_tabs->addTab(QString::fromStdString(page->Caption()));
    m_switching = false;
    // The sheet is as wide as its row of tabs, so that no tab hides behind scroll buttons.
    ReserveSize(QSize(m_tabs->sizeHint().width() - 2 * m_stack->frameWidth(), 0));
    // m_active is negative while the sheet has no pages, so this is the first one. An embedded
    // sheet builds its window now, a modal one waits for DoModal.
    if (m_active < 0)
        Activate(0);
    // The page may have been marked as modified before it was added.
    PageModifiedChanged();
}

void PropertySheet::RemovePage(PropertyPage* page)
{
    RemovePage(GetPageIndex(page));
}

// An index out of range does nothing, which also covers the -1 that GetPageIndex gives for a page
// that is not here.
void PropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    PropertyPage* page = m_pages[std::size_t(index)];
    QWidget* container = m_containers[std::size_t(index)];
    const bool wasActive = index == m_active;
    if (wasActive && page->HasWindow())
        page->OnShowWindow(false);
    page->DestroyWindow();
    page->m_sheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    m_containers.erase(m_containers.begin() + index);
    // Removing the current tab makes QTabBar choose another and emit currentChanged; the choice is
    // made below instead.
    m_switching = true;
    m_tabs->removeTab(index);
    m_stack->removeWidget(container);
    m_switching = false;
    // Deferred like the page's window, which is its child and may be the sender of the click being
    // handled.
    container->deleteLater();
    if (wasActive) {
        // Without the reset Activate could take the page that moved into this index for the one
        // already shown and return early. With three pages and the last removed, min(2, 1)
        // activates page 1.
        m_active = -1;
        if (!m_pages.empty())
            Activate(std::min(index, GetPageCount() - 1));
    } else if (index < m_active) {
        // The active page stays the same but moves down one place: with page 2 active, removing
        // page 0 makes it page 1.
        --m_active;
    }
    PageModifiedChanged();
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[std::size_t(index)];
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

bool PropertySheet::SetActivePage(int index)
{
    // Activate uses the index unchecked, so it is checked here.
    if (index < 0 || index >= GetPageCount())
        return false;
    // Before a modal run it also chooses the page the run starts on.
    if (m_form == Form::Modal && !m_running)
        m_startPage = index;
    Activate(index);
    return true;
}

bool PropertySheet::SetActivePage(PropertyPage* page)
{
    return SetActivePage(GetPageIndex(page));
}

void PropertySheet::ReserveSize(const PropertyPage& page)
{
    ReserveSize(page.TemplateSize(m_units));
}

void PropertySheet::ReserveSize(QSize pagePixels)
{
    // Width and height grow separately: 300 x 200 followed by 250 x 260 gives 300 x 260.
    const QSize grown = m_pageArea.expandedTo(pagePixels);
    if (grown == m_pageArea)
        return;
    m_pageArea = grown;
    LayOut();
}

void PropertySheet::SetRedraw(bool redraw)
{
    setUpdatesEnabled(redraw);
    if (redraw)
        update();
}

int PropertySheet::DoModal()
{
    if (m_form != Form::Modal)
        return -1;
    // Set before the page is activated, because ShowActive builds no window while IsOpen() is
    // false.
    m_running = true;
    if (!m_pages.empty()) {
        // Pages may have been removed since the start page was chosen: a start of 5 with three
        // pages becomes 2.
        const int start = std::clamp(m_startPage, 0, GetPageCount() - 1);
        // AddPage already made a page active but without a window. When the run starts on that
        // page, just the window is left to build.
        if (start != m_active)
            Activate(start);
        else
            ShowActive();
    }
    const int code = exec();
    m_running = false;
    // The pages stay in the sheet but lose their windows, so the next run builds them from the
    // tables again and calls OnInitDialog again.
    DestroyWindows();
    return code;
}

void PropertySheet::EndDialog(int code)
{
    // done() ends exec() with this code and does not go through accept() or reject(), which would
    // run OnOK or OnCancel again.
    done(code);
}

void PropertySheet::CancelToClose()
{
    if (m_ok)
        m_ok->setText(QStringLiteral("Close"));
    // The disabled button is also the state that reject() reads, so Escape stops working along
    // with Cancel.
    if (m_cancel)
        m_cancel->setEnabled(false);
}

void PropertySheet::EnableCancel(bool enable)
{
    if (m_cancel)
        m_cancel->setEnabled(enable);
}

QPushButton* PropertySheet::Button(int id) const
{
    switch (id) {
    case kIdOk:
        return m_ok;
    case kIdCancel:
        return m_cancel;
    case kIdApply:
        return m_apply;
    case kIdHelp:
        return m_help;
    default:
        return nullptr;
    }
}

void PropertySheet::PageModifiedChanged()
{
    if (!m_apply)
        return;
    m_apply->setEnabled(std::any_of(m_pages.begin(), m_pages.end(),
                                    [](const PropertyPage* p) { return p->IsModified(); }));
}

void PropertySheet::OnOK()
{
    // When a page refuses, the sheet stays open with that page in front.
    if (OnApply())
        EndDialog(kIdOk);
}

void PropertySheet::OnCancel()
{
    for (PropertyPage* page : m_pages) {
        if (page->HasWindow())
            page->OnCancel();
    }
    EndDialog(kIdCancel);
}

bool PropertySheet::OnApply()
{
    // Asks the pages in tab order and stops at the first refusal. If page 1 of three refuses, page
    // 0 has stored, page 2 is not asked and all marks stay. A page without a window is passed
    // over.
    for (int i = 0; i < GetPageCount(); ++i) {
        PropertyPage* page = m_pages[std::size_t(i)];
        if (page->HasWindow() && !page->OnApply()) {
            SetActivePage(i);
            return false;
        }
    }
    // A second pass, so that marks are cleared only when no page has refused. Pages without a
    // window stored nothing and keep theirs.
    for (PropertyPage* page : m_pages) {
        if (page->HasWindow())
            page->m_modified = false;
    }
    PageModifiedChanged();
    return true;
}

void PropertySheet::OnHelp(int activeIndex)
{
    if (PropertyPage* page = GetPage(activeIndex))
        Help::ShowContext(kHelpContextDialogBase + page->ResourceId());
}

void PropertySheet::reject()
{
    // QDialog turns Escape and the close button into reject(), and its own version would hide the
    // sheet; an embedded one must stay in its host.
    if (m_form != Form::Modal)
        return;
    if (m_cancel && !m_cancel->isEnabled())
        return;  // after CancelToClose only Close ends the sheet
    OnCancel();
}

void PropertySheet::accept()
{
    if (m_form == Form::Modal)
        OnOK();
}

void PropertySheet::keyPressEvent(QKeyEvent* event)
{
    // A key that the focused control leaves unhandled travels up to its parents, which is how F1
    // pressed in a page arrives here.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp(m_active);
        return;
    }
    // Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and Ctrl+Page Up the
    // one before (the shortcuts take them first; here when the sheet itself has the focus).
    if (event->modifiers() & Qt::ControlModifier) {
        int step = 0;
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown)
            step = (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
        else if (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp)
            step = -1;
        if (step != 0) {
            StepPage(step);
            return;
        }
    }
    if (m_form == Form::Embedded) {
        // No buttons: Enter and Escape belong to the window that holds the sheet.
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void PropertySheet::StepPage(int step)
{
    // Round the ends.
    if (GetPageCount() < 2)
        return;
    // Adding the page count keeps the dividend from going negative. With three pages, back from 0
    // is (0 - 1 + 3) % 3 = 2 and on from 2 is 6 % 3 = 0.
    SetActivePage((m_active + step + GetPageCount()) % GetPageCount());
    if (PropertyPage* page = GetActivePage(); page && page->Window())
        FocusFirstControl(page->Window());
}

void PropertySheet::Clicked(int id)
{
    switch (id) {
    case kIdOk:
        OnOK();
        break;
    case kIdCancel:
        OnCancel();
        break;
    case kIdApply:
        OnApply();
        break;
    case kIdHelp:
        OnHelp(m_active);
        break;
    default:
        break;
    }
}

// Needs a valid index. Choosing the active page again does nothing, unless the sheet is open and
// the page still lacks its window.
void PropertySheet::Activate(int index)
{
    if (index == m_active && (GetPage(index) == nullptr || GetPage(index)->HasWindow() || !IsOpen()))
        return;
    // The old page hears of it while it is still the active one; ShowActive tells the new page
    // after the switch.
    if (PropertyPage* old = GetPage(m_active); old && index != m_active && old->HasWindow())
        old->OnShowWindow(false);
    m_active = index;
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_stack->setCurrentWidget(m_containers[std::size_t(index)]);
    m_switching = false;
    ShowActive();
}

void PropertySheet::ShowActive()
{
    PropertyPage* page = GetPage(m_active);
    if (!page || !IsOpen())
        return;
    if (!page->HasWindow()) {
        page->CreateWindow(m_containers[std::size_t(m_active)], m_units);
        // Runs once per window, while OnShowWindow(true) below runs at each showing. A false
        // result means the page has placed the focus itself.
        const bool focusFirst = page->OnInitDialog();
        // A modal sheet starts in its page's first control (an embedded one never takes
        // the focus from the window the user works in).
        if (focusFirst && m_form == Form::Modal)
            FocusFirstControl(page->Window());
    }
    page->OnShowWindow(true);
}

void PropertySheet::LayOut()
{
    // The tab bar's height does not depend on its tabs: measure it once with one.
    static int tabHeight = 0;
    if (tabHeight == 0) {
        QTabBar probe;
        probe.setFont(font());
        probe.addTab(QStringLiteral("X"));
        tabHeight = probe.sizeHint().height();
    }
    const int frame = m_stack->frameWidth();
    const QSize stackSize = m_pageArea + QSize(2 * frame, 2 * frame);
    const int top = kMargin;
    m_tabs->setGeometry(kMargin, top, stackSize.width(), tabHeight);
    m_stack->setGeometry(kMargin, top + tabHeight, stackSize.width(), stackSize.height());
    for (QWidget* container : m_containers)
        container->resize(m_pageArea);
    int width = stackSize.width() + 2 * kMargin;
    int height = top + tabHeight + stackSize.height() + kMargin;
    if (m_form == Form::Modal) {
        const QSize button = MapDialogRect(0, 0, 50, 14, m_units).size();
        // Four buttons and three gaps, set against the right edge. With buttons 75 wide the row is
        // 4 * 75 + 3 * 6 = 318, so the sheet is at least 330 wide; at 400 the row starts at 400 -
        // 6 - 318 = 76.
        const int rowWidth = 4 * button.width() + 3 * kButtonGap;
        width = std::max(width, rowWidth + 2 * kMargin);
        int x = width - kMargin - rowWidth;
        for (QPushButton* b : {m_ok, m_cancel, m_apply, m_help}) {
            // Up to here height ends with the margin under the stack, so it is also the top of the
            // button row.
            b->setGeometry(x, height, button.width(), button.height());
            x += button.width() + kButtonGap;
        }
        height += button.height() + kMargin;
    }
    setFixedSize(width, height);
}

void PropertySheet::FocusFirstControl(QWidget* window)
{
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Tests isHidden() and not isVisible(): DoModal gets here before exec() shows the dialog,
        // when no control is visible yet.
        if ((child->focusPolicy() & Qt::TabFocus) && !child->isHidden() && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool PropertySheet::IsOpen() const
{
    // Decides whether page windows may be built.
    return m_form == Form::Embedded || m_running;
}

void PropertySheet::DestroyWindows()
{
    for (PropertyPage* page : m_pages)
        page->DestroyWindow();
}

} // namespace pf
