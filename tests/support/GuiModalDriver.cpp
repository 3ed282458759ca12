#include "tests/support/GuiModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace helmora::test {

namespace {

QWidget* Control(QWidget* window, int id)
{
    QWidget* w = window->findChild<QWidget*>(QString::number(id));
    if (!w)
        ADD_FAILURE() << "window " << window->objectName().toStdString() << " has no control " << id;
    return w;
}

// The chain of menus from `menu` down to the item with command id `id`.
bool PathTo(QMenu* menu, std::uint32_t id, std::vector<QAction*>& path)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            path.push_back(a);
            if (PathTo(sub, id, path))
                return true;
            path.pop_back();
        } else if (!a->isSeparator()) {
            bool ok = false;
            if (a->data().toUInt(&ok) == id && ok) {
                path.push_back(a);
                return true;
            }
        }
    }
    return false;
}

void CloseWindow(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

ModalDriver::Script& ModalDriver::Script::Type(int id, const std::string& text)
{
    m_steps.push_back([id, text](QWidget* window) {
        QWidget* w = Control(window, id);
        const QString value = QString::fromStdString(text);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setFocus();
            edit->selectAll();
            edit->del();
            QTest::keyClicks(edit, value);
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            rich->setPlainText(value);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            plain->setPlainText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
            combo->setEditText(value);
        } else if (w) {
            ADD_FAILURE() << "control " << id << " takes no text";
        }
    });
    return *this;
}

ModalDriver::Script& ModalDriver::Script::Check(int id, bool on)
{
    m_steps.push_back([id, on](QWidget* window) {
        auto* button = qobject_cast<QAbstractButton*>(Control(window, id));
        if (!button || !button->isCheckable()) {
            ADD_FAILURE() << "control " << id << " cannot be checked";
            return;
        }
        if (button->isChecked() != on)
            button->click();
    });
    return *this;
}

ModalDriver::Script& ModalDriver::Script::Press(int id)
{
    m_steps.push_back([id](QWidget* window) {
        auto* button = qobject_cast<QAbstractButton*>(Control(window, id));
        if (!button) {
            ADD_FAILURE() << "control " << id << " is not a button";
            return;
        }
        if (!button->isEnabled())
            ADD_FAILURE() << "button " << id << " is disabled";
        button->click();
    });
    return *this;
}

ModalDriver::Script& ModalDriver::Script::Choose(std::uint32_t id)
{
    m_steps.push_back([id](QWidget* window) {
        auto* menu = qobject_cast<QMenu*>(window);
        std::vector<QAction*> path;
        if (!menu || !PathTo(menu, id, path)) {
            ADD_FAILURE() << "no menu item " << id;
            CloseWindow(window);
            return;
        }
        QMenu* current = menu;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            current->setActiveAction(path[i]);
            QTest::keyClick(current, Qt::Key_Right);
            current = path[i]->menu();
        }
        current->setActiveAction(path.back());
        QTest::keyClick(current, Qt::Key_Return);
    });
    return *this;
}

ModalDriver::Script& ModalDriver::Script::Do(std::function<void(QWidget*)> step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

ModalDriver::Script& ModalDriver::Script::Close()
{
    m_steps.push_back([](QWidget* window) { CloseWindow(window); });
    return *this;
}

ModalDriver::ModalDriver(int timeoutMs) : m_timer(new QTimer(this)), m_timeoutMs(timeoutMs)
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &ModalDriver::Tick);
}

ModalDriver::~ModalDriver()
{
    m_timer->stop();
    if (!m_queue.empty())
        Verify();
}

ModalDriver::Script& ModalDriver::Expect(const std::string& objectName)
{
    m_queue.emplace_back();
    m_queue.back().m_expected = objectName;
    m_waitStartMs = -1;
    m_timer->start();
    return m_queue.back();
}

bool ModalDriver::Verify()
{
    if (m_queue.empty())
        return true;
    for (const Script& s : m_queue)
        ADD_FAILURE() << "the expected modal window \"" << s.m_expected << "\" never opened";
    m_queue.clear();
    m_timer->stop();
    return false;
}

void ModalDriver::Tick()
{
    if (m_running)
        return;
    if (m_queue.empty()) {
        m_timer->stop();
        return;
    }
    QWidget* window = QApplication::activePopupWidget();
    if (!window)
        window = QApplication::activeModalWidget();
    if (!window || !window->isVisible()) {
        const long long now = QDateTime::currentMSecsSinceEpoch();
        if (m_waitStartMs < 0)
            m_waitStartMs = now;
        if (now - m_waitStartMs > m_timeoutMs) {
            ADD_FAILURE() << "no modal window opened within " << m_timeoutMs << " ms";
            m_queue.pop_front();
            m_waitStartMs = -1;
        }
        return;
    }
    Script script = std::move(m_queue.front());
    m_queue.pop_front();
    m_waitStartMs = -1;
    const std::string name = window->objectName().toStdString();
    m_seen.push_back(name);
    if (!script.m_expected.empty() && name != script.m_expected) {
        ADD_FAILURE() << "expected modal window \"" << script.m_expected << "\", got \"" << name << "\"";
        CloseWindow(window);
        return;
    }
    m_running = true;
    for (auto& step : script.m_steps)
        step(window);
    m_running = false;
    ++m_handled;
    if (m_queue.empty())
        m_timer->stop();
}

} // namespace helmora::test
