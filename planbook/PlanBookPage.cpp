/*
 * Gives the PlanBook's pages their shared behaviour: printing from a content snapshot, keyboard
 * focus that can wait, and Alt+letter access to controls. Printing runs BeginPrinting, PrintPage,
 * EndPrinting, with the snapshot held in m_printing between them. Focus asked for while the window
 * is not current waits in m_pendingFocus until GivePendingFocus. Each page also filters the whole
 * application's events, and eventFilter passes on to RunMnemonic just the keys meant for its own
 * controls.
 */
#include "planbook/PlanBookPage.h"

#include "app/MainFrame.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/MdiFrame.h"
#include "platform/widgets/PrintInfo.h"
#include "platform/widgets/View.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace {

// The mnemonic letter of a control's text ("Set L&eg SOG..." gives E), or a null char.
QChar MnemonicOf(const QString& text)
{
    // Stops one short of the end, so a trailing "&" names no letter. In "Save && E&xit" the pair
    // is skipped and the result is X.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;  // "&&" is a literal ampersand
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// The letter of Alt+letter (no other modifier), or a null char.
QChar AltLetter(const QKeyEvent& key)
{
    // An exact comparison: Alt+Shift+letter is refused too. Qt's codes for these keys equal the
    // upper-case characters, which is why MnemonicOf upper-cases its letter.
    if (key.modifiers() != Qt::AltModifier)
        return {};
    const int k = key.key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return QChar(k);
    return {};
}

// The controls that answer the letter, in the page's control order: buttons by their own
// text, labels by the control they name.
std::vector<QWidget*> MnemonicTargets(const QWidget* window, QChar letter)
{
    std::vector<QWidget*> targets;
    if (!window || letter.isNull())
        return targets;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // Tests visibility relative to the page window, so a control hidden on its own account is
        // left out even though it is still a child.
        if (!child->isVisibleTo(window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            if (button->isEnabled() && MnemonicOf(button->text()) == letter)
                targets.push_back(button);
        } else if (auto* label = qobject_cast<QLabel*>(child)) {
            QWidget* buddy = label->buddy();
            if (buddy && buddy->isEnabled() && MnemonicOf(label->text()) == letter)
                targets.push_back(label);
        }
    }
    return targets;
}

// A label stands for its buddy, which is what receives the focus; other controls stand for
// themselves.
QWidget* FocusTargetOf(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->buddy();
    return control;
}

} // namespace

CPlanBookPage::CPlanBookPage(std::uint32_t resourceId, pf::ControlFactory factory)
    : pf::PropertyPage(resourceId, std::move(factory))
{
    // Installed on the application, not on the page window, so key events can be taken before they
    // reach the focused control. The destructor removes it again.
    qApp->installEventFilter(this);
}

CPlanBookPage::CPlanBookPage(const pf::res::DialogTable& table, pf::ControlFactory factory)
    : pf::PropertyPage(table, std::move(factory))
{
    qApp->installEventFilter(this);
}

CPlanBookPage::~CPlanBookPage()
{
    qApp->removeEventFilter(this);
}

void CPlanBookPage::OnNavUpdate(int, void*) {}

std::optional<PrintContent> CPlanBookPage::MakePrintContent() const
{
    return std::nullopt;
}

bool CPlanBookPage::PrintEnabled() const
{
    return false;
}

void CPlanBookPage::BeginPrinting(pf::Dc& dc, pf::PrintInfo& info)
{
    // Taken once per job: later changes to the list do not alter the rows between pages. Without
    // content, the following print steps draw nothing.
    m_printing = MakePrintContent();
    if (!m_printing)
        return;
    const int pages = m_print.Begin(dc, m_printing->kind, info.pagePx, info.dpiY, int(m_printing->rows.size()));
    // A layout without room was refused before the job began; 1 keeps the job well formed.
    info.SetMaxPage(std::max(pages, 1));
}

void CPlanBookPage::PrintPage(pf::Dc& dc, pf::PrintInfo& info)
{
    if (m_printing)
        m_print.PrintPage(dc, info.currentPage, *m_printing);
}

void CPlanBookPage::EndPrinting(pf::Dc&, pf::PrintInfo&)
{
    m_print.End();
    m_printing.reset();
}

void CPlanBookPage::OnShowWindow(bool shown)
{
    m_bShown = shown;
}

void CPlanBookPage::ShowSelection(CNavObject* object, bool forced)
{
    if (!m_bFollowSelection || !g_pMainFrame || !g_pMainFrame->m_pPropSheetFrame)
        return;
    g_pMainFrame->m_pPropSheetFrame->ShowProperties(object, nullptr, forced);
}

bool CPlanBookPage::IsPlanBookCurrent() const
{
    // Climbs from sheet to view to child frame to main window; a missing link, as when the sheet
    // is not yet placed in a frame, counts as not current.
    const pf::PropertySheet* sheet = Sheet();
    const auto* view = sheet ? qobject_cast<const pf::View*>(sheet->parentWidget()) : nullptr;
    pf::ChildFrame* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame)
        return false;
    const auto* main = qobject_cast<const pf::MdiFrame*>(frame->window());
    return main && main->ActiveChild() == frame;
}

void CPlanBookPage::TakeFocus(QWidget* widget)
{
    if (!widget)
        return;
    if (IsPlanBookCurrent()) {
        // Focus given at once also cancels an older waiting request, which would otherwise steal
        // it back at the next activation.
        m_pendingFocus = nullptr;
        widget->setFocus(Qt::OtherFocusReason);
    } else {
        m_pendingFocus = widget;
    }
}

void CPlanBookPage::GivePendingFocus()
{
    // Cleared before the timer is set, so one request is served once. The QPointer and the timer's
    // context object both cover a widget deleted before the timer fires.
    QPointer<QWidget> widget = m_pendingFocus;
    m_pendingFocus = nullptr;
    if (!widget)
        return;
    // After the activation is done: the subwindow gives the focus back to its last focus
    // widget as it becomes active.
    QTimer::singleShot(0, widget, [widget] {
        if (widget)
            widget->setFocus(Qt::OtherFocusReason);
    });
}

bool CPlanBookPage::FocusInPage() const
{
    const QWidget* window = Window();
    const QWidget* focus = QApplication::focusWidget();
    return window && focus && window->isAncestorOf(focus);
}

bool CPlanBookPage::HasMnemonic(QChar letter) const
{
    return !MnemonicTargets(Window(), letter).empty();
}

void CPlanBookPage::RunMnemonic(QChar letter)
{
    const std::vector<QWidget*> targets = MnemonicTargets(Window(), letter);
    if (targets.empty())
        return;
    // A unique letter acts at once: a button is focused and clicked, a label passes the focus to
    // its buddy.
    if (targets.size() == 1) {
        if (auto* button = qobject_cast<QAbstractButton*>(targets.front())) {
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
        } else if (QWidget* target = FocusTargetOf(targets.front())) {
            target->setFocus(Qt::ShortcutFocusReason);
        }
        return;
    }
    // The same letter on several controls: the focus moves to the next of them, nothing
    // is clicked.
    const QWidget* focus = QApplication::focusWidget();
    // Stays 0, the first target, when none of them has the focus. With three targets and the focus
    // on the last, (2 + 1) % 3 wraps to 0.
    std::size_t next = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (FocusTargetOf(targets[i]) == focus) {
            next = (i + 1) % targets.size();
            break;
        }
    }
    if (QWidget* target = FocusTargetOf(targets[next]))
        target->setFocus(Qt::ShortcutFocusReason);
}

bool CPlanBookPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    const QChar letter = AltLetter(*static_cast<QKeyEvent*>(event));
    // An unhandled key event travels up through the parent widgets and passes this filter at each
    // one. Accepting it just for the focus widget keeps one key press from running the mnemonic
    // repeatedly.
    if (letter.isNull() || !FocusInPage() || static_cast<QWidget*>(watched) != QApplication::focusWidget())
        return false;
    if (!HasMnemonic(letter))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Taken from the menu bar's shortcuts: the key comes back as a key press.
        event->accept();
        return true;
    }
    // Reached for the key press alone; returning true afterwards keeps the letter from the focused
    // control.
    RunMnemonic(letter);
    return true;
}
