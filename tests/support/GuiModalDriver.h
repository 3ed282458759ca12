#pragma once
// Drives the modal windows a call opens (dialogs, file and colour dialogs, print previews,
// popup menus), so that a test never hangs on one. Before the call, queue what to do
// with each window as it opens:
//
//   ModalDriver driver;
//   driver.Expect("220").Type(1399, "12 15.000 N").Check(1423).Press(1);
//   view->RunLocate();            // runs dialog 220 modally
//   driver.Verify();              // every queued window opened and was handled
//
// A zero-delay timer looks for QApplication::activePopupWidget() or activeModalWidget()
// and runs the first queued script on it. A window of another name than expected fails
// the test and is closed; a window that never opens fails Verify (and the destructor).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QObject>

class QTimer;
class QWidget;

namespace helmora::test {

class ModalDriver : public QObject {
    Q_OBJECT
public:
    class Script {
    public:
        // Types text into control `id` (a line edit, text edit or editable combo box),
        // replacing what it held.
        Script& Type(int id, const std::string& text);
        // Sets check box or radio `id` to `on` (a click when it differs).
        Script& Check(int id, bool on = true);
        // Clicks button `id`.
        Script& Press(int id);
        // Chooses the item with command id `id` of a popup menu (through its submenus).
        Script& Choose(std::uint32_t id);
        // Runs anything on the window.
        Script& Do(std::function<void(QWidget* window)> step);
        // Rejects the dialog or closes the window or menu.
        Script& Close();

    private:
        friend class ModalDriver;
        std::string m_expected;  // objectName; empty accepts any
        std::vector<std::function<void(QWidget*)>> m_steps;
    };

    // `timeoutMs`: how long a queued window may take to open once the event loop runs.
    explicit ModalDriver(int timeoutMs = 10000);
    ~ModalDriver() override;

    Script& Expect(const std::string& objectName);
    // True when every queued script ran; otherwise fails the test with what is missing.
    bool Verify();
    int Handled() const { return m_handled; }
    // Names of the windows handled, in order.
    const std::vector<std::string>& Seen() const { return m_seen; }

private:
    void Tick();

    std::deque<Script> m_queue;
    QTimer* m_timer;
    int m_timeoutMs;
    long long m_waitStartMs = -1;
    int m_handled = 0;
    bool m_running = false;
    std::vector<std::string> m_seen;
};

} // namespace helmora::test
