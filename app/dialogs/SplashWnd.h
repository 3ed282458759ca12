#pragma once
// The picture window of start-up and of About: a frameless window on top of the others
// showing picture 253 with an optional text in its middle. Start-up shows it with a
// count-down of ticks (one a second) and sets m_startupDone once the managers and the boat
// exist; About shows it without a timer, and it closes when it loses the activation. A
// left press or a key closes either. It deletes itself when it closes.
//
//   auto* splash = new CSplashWnd;
//   splash->Show(nullptr, 8, nullptr);
//
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace pf {
class WindowTimers;
}

// 1 from the construction of a splash window to its destruction: the main frame does not
// realise its palette while it is set.
extern int g_bSplashShown;

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint32_t kTimerId = 12345;
    static constexpr int kTickMs = 1000;
    static constexpr const char* kPicturePath = ":/res/bitmaps/253.png";

    CSplashWnd();
    ~CSplashWnd() override;

    // `owner` may be null; `countdown` in ticks, -1 for no timer; `text` null keeps the
    // current text. Closes at once (silently) when the picture cannot be read.
    void Show(QWidget* owner, int countdown, const char* text);

    // One tick of timer `id` (the timer's handler; open so that tests drive the ticks).
    void OnTimer(std::uint32_t id);

    // Closes the splash window that is up, if any: it stays on top of every other window
    // and takes the mouse, so that a box shown beside it could not be answered.
    static void CloseShown();

    int m_startupDone = 0;                  // set by start-up
    std::unique_ptr<pf::WindowTimers> m_timer;  // the running timer, none at first
    QList<QRgb> m_hPalette;                 // the picture's colour table
    QPixmap m_hBitmap;
    int m_countdown = -1;                   // ticks left; -1: no timer
    std::string m_text;                     // UTF-8

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CloseSplash();
};
