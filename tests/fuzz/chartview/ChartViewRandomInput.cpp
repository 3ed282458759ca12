/*
 * Turns a stream of numbers into mouse, keyboard, menu, dialog and window events on the open chart
 * windows, and checks the state of the views after each one. Run posts one Step at a time into the
 * event loop, lets the queued events drain and then calls Check; the first broken rule goes
 * through Fail, which hands the recent log to the caller's callback and ends the run. Step draws a
 * weighted kind of input and applies it to the window Current names, while a timer calls
 * AnswerModal so that a menu or dialog opened inside a step does not hold it up. Both draw from
 * the same ChoiceSource, so adding, removing or reordering a single draw changes everything a
 * given seed or byte string does afterwards. The clock the driver installs is a counter it moves
 * itself, and the driver must outlive its use.
 */
#include "tests/fuzz/chartview/ChartViewRandomInput.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/ui/ThumbNailWindow.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/app/AppShell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace helmora::test {

// --- choices --------------------------------------------------------------------------------

ChoiceSource ChoiceSource::FromSeed(std::uint64_t seed)
{
    ChoiceSource s;
    s.m_seeded = true;
    s.m_generator.seed(seed);
    return s;
}

// Copies the bytes, so the caller's buffer need not outlive the source.
ChoiceSource ChoiceSource::FromBytes(std::span<const std::uint8_t> bytes)
{
    ChoiceSource s;
    s.m_bytes.assign(bytes.begin(), bytes.end());
    return s;
}

// With one option or none it returns 0 without using up a byte or a generator value, so a forced
// choice does not shift the later ones.
int ChoiceSource::Next(int n)
{
    if (n <= 1)
        return 0;
    if (m_seeded)
        return int(m_generator() % std::uint64_t(n));
    // A step that runs out of bytes part way still finishes, taking the first option each time;
    // Run tests Exhausted before it starts another.
    if (m_at >= m_bytes.size())
        return 0;
    unsigned v = m_bytes[m_at++];
    // One byte reaches only 256 values, so a larger range takes two, high byte first. For n = 400
    // the bytes 0x02 and 0x10 make 528, and 528 % 400 gives 128. When just one byte is left, it is
    // used alone.
    if (n > 256 && m_at < m_bytes.size())
        v = v << 8 | m_bytes[m_at++];
    return int(v % unsigned(n));
}

// --- the driver -----------------------------------------------------------------------------

namespace {

// Commands a window may be given (tools, zoom, charts, QuickView, AutoScroll, objects).
constexpr std::uint32_t kTools[] = {32796, 32793, 32783, 32784, 32856, 32850, 32883, 32892, 32944, 32945};
constexpr std::uint32_t kCommands[] = {
    32824,                    // Copy Window
    32798,                    // Center On Boat
    1460, 1461, 1462, 1463,   // zoom levels
    32919, 32920,             // One Chart Up, Down
    32964,                    // Show QuickView
    32808, 32809, 32810,      // AutoScroll
    32962,                    // Event Mark
    32837,                    // Delete
    32957, 32794,             // Other Charts, the Zoom tool (popups)
    32956, 32955,             // Join to start, end
    32836,                    // Append
};
// Menu items the answerer never takes: programs outside, printing, the installer, the
// PlanBook window (none of them is the chart window's input).
const std::set<std::uint32_t> kNeverChosen = {32895, 32894, 57607, 57609, 32819, 32876, 32831, 32846};

constexpr int kKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,  Qt::Key_Home,
                         Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Escape, Qt::Key_Delete,
                         Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Tab,    Qt::Key_Return};

// The actions from the top menu down to the one to choose, which is the last; those before it open
// submenus. AnswerModal needs the whole route because it walks the menus by keyboard.
struct Leaf {
    std::vector<QAction*> path;
};

// Walks the menu depth first. path is one shared vector that grows on the way down and shrinks on
// the way back, so each leaf stores its own copy. A submenu is not a leaf itself, and one with
// nothing to choose adds nothing to out.
void Leaves(QMenu* menu, std::vector<QAction*>& path, std::vector<Leaf>& out)
{
    for (QAction* a : menu->actions()) {
        if (!a->isVisible() || !a->isEnabled() || a->isSeparator())
            continue;
        path.push_back(a);
        // An action without a number in its data reads as 0, which is not in kNeverChosen, so it
        // stays a candidate.
        if (QMenu* sub = a->menu())
            Leaves(sub, path, out);
        else if (!kNeverChosen.count(a->data().toUInt()))
            out.push_back({path});
        path.pop_back();
    }
}

} // namespace

// Keeps references to the boat and the choices, so both must outlive the driver. The records must
// not be empty, because OpenSome indexes them with whatever Next returns.
ChartViewRandomInput::ChartViewRandomInput(Charts charts, CNavVesselBase& boat, ChoiceSource& choices,
                                           Failure failure)
    : m_charts(std::move(charts)), m_boat(boat), m_choices(choices), m_failure(std::move(failure))
{
    // Starts at one hour in milliseconds. From here the clock advances by 10 ms for each mouse
    // move and by the drawn amount in Tick, so timing seen through it does not depend on the speed
    // of the machine.
    m_clockMs = 3600000;
    SetNavSteadyClock([this] { return NavTicks(std::chrono::milliseconds(m_clockMs)); });
    m_answerer = new QTimer;
    m_answerer->setInterval(1);
    // The connection has no context object; it ends when the timer is deleted, which the
    // destructor does before the driver's members go.
    QObject::connect(m_answerer, &QTimer::timeout, [this] { AnswerModal(); });
    m_answerer->start();
}

ChartViewRandomInput::~ChartViewRandomInput()
{
    delete m_answerer;
    // The installed clock captures this, so it has to be replaced before the driver is gone.
    SetNavSteadyClock({});
}

void ChartViewRandomInput::Log(const std::string& line)
{
    // HELMORA_VIEW_FUZZ_LOG: every step on standard error as it runs.
    static const bool echo = std::getenv("HELMORA_VIEW_FUZZ_LOG") != nullptr;
    if (echo)
        std::fprintf(stderr, "step %ld: %s\n", m_steps, line.c_str());
    m_log.push_back(std::to_string(m_steps) + ": " + line);
    // Keeps the last 40 lines. One step can log several, such as a run of moves or the answers to
    // a menu, so the log may cover fewer than 40 steps.
    if (m_log.size() > 40)
        m_log.pop_front();
}

// Reports just the first failure, since later ones may follow from it. m_failed is not reset, so a
// driver that has failed runs no further steps.
void ChartViewRandomInput::Fail(const std::string& what)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure(what, m_log);
}

// Takes the first view of each open document and leaves out those of another class or no longer
// alive. The pointers are plain ones, so ask again after events have run instead of keeping the
// list.
std::vector<CCorvexView*> ChartViewRandomInput::Views() const
{
    std::vector<CCorvexView*> views;
    for (pf::Document* d : theApp.m_openDocuments.Documents())
        if (auto* v = dynamic_cast<CCorvexView*>(d->FirstView()); v && v->IsAlive())
            views.push_back(v);
    return views;
}

CCorvexView* ChartViewRandomInput::OpenSome()
{
    CInstalledChart* record = m_charts.records[std::size_t(m_choices.Next(int(m_charts.records.size())))];
    // The 30 percent draw is made only for a record that does not need the frame mode, so the
    // record picked affects how many choices are used.
    const std::int32_t mode = record->NeedsFrameView() || m_choices.Chance(30) ? CHART_MODE_FRAME : CHART_MODE_GRID;
    const bool quickView = m_choices.Chance(70);
    Log("open " + record->m_name + (mode == CHART_MODE_FRAME ? " framed" : "") + (quickView ? " quickview" : ""));
    auto* view = dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, mode, nullptr, quickView));
    PumpEvents();
    return view;
}

// Prefers the active child window, then the first open chart window, and opens one when there is
// none. The result is null when that opening gives no chart view, and Step then does nothing.
CCorvexView* ChartViewRandomInput::Current()
{
    pf::ChildFrame* frame = g_pMainFrame ? g_pMainFrame->ActiveChild() : nullptr;
    auto* view = frame ? dynamic_cast<CCorvexView*>(frame->GetActiveView()) : nullptr;
    if (view && view->IsAlive())
        return view;
    std::vector<CCorvexView*> views = Views();
    if (!views.empty())
        return views.front();
    return OpenSome();
}

unsigned ChartViewRandomInput::PickModifiers()
{
    // Values 0 to 4 mean no modifier, and 5, 6 and 7 mean Shift, Control and both, so five of
    // eight inputs are plain.
    const int m = m_choices.Next(8);
    return m < 5 ? 0u : m == 5 ? unsigned(Qt::ShiftModifier) : m == 6 ? unsigned(Qt::ControlModifier) : unsigned(Qt::ShiftModifier | Qt::ControlModifier);
}

// The draw of ten splits into 0 to 3 for an object, 4 for the QuickView rectangle and 5 to 9 for a
// random point. When no object is shown or the QuickView is not visible, it falls through to the
// random point. The coordinates are relative to target, which is the QuickView window in that one
// case and the view otherwise.
void ChartViewRandomInput::PickPoint(CCorvexView& view, QWidget*& target, int& x, int& y)
{
    target = &view;
    const int kind = m_choices.Next(10);
    // The positioned objects shown in the window (or about to be, just past its edges).
    std::vector<CNavMarkBase*> shown;
    if (g_pNavObjects && kind < 4) {
        for (CNavObject* object : g_pNavObjects->Objects()) {
            auto* positioned = dynamic_cast<CNavMarkBase*>(object);
            const CNavMarkViewData* data = positioned ? positioned->MarkViewData(view.ViewIndex()) : nullptr;
            if (data && data->m_point.x > -20 && data->m_point.x < view.width() + 20 && data->m_point.y > -20 &&
                data->m_point.y < view.height() + 20)
                shown.push_back(positioned);
        }
    }
    if (!shown.empty()) {
        CNavMarkBase* positioned = shown[std::size_t(m_choices.Next(int(shown.size())))];
        {
            if (const CNavMarkViewData* data = positioned->MarkViewData(view.ViewIndex())) {
                pf::Point p = data->m_point;
                // Kinds 0 and 3 keep the object's own point. Kind 2 does so too unless the object
                // is a circle.
                if (kind == 1)
                    p = data->m_namePoint;  // its name label
                if (kind == 2)
                    if (const auto* circle = dynamic_cast<const CNavCircleViewData*>(data))
                        p = {circle->m_ellipseBox.right, circle->m_point.y};  // its rim
                // Moves the point by -2 to 2 pixels each way, so that hits close to the exact spot
                // are tried as well.
                x = p.x + m_choices.Next(5) - 2;
                y = p.y + m_choices.Next(5) - 2;
                return;
            }
        }
    }
    if (kind == 4) {
        if (CThumbNailWindow* quick = view.QuickViewWindow(); quick && quick->isVisible()) {
            const pf::Rect& r = quick->ViewRect();
            const QPoint o = CThumbNailWindow::ClientOrigin();
            target = quick;
            // ViewRect is offset by the client origin to get widget coordinates. With an origin of
            // 4 and a rectangle from 10 to 30, the middle is 24, and the draw moves it by -3 to 3.
            x = o.x() + (r.left + r.right) / 2 + m_choices.Next(7) - 3;
            y = o.y() + (r.top + r.bottom) / 2 + m_choices.Next(7) - 3;
            return;
        }
    }
    // Anywhere, now and then just past an edge.
    const int w = std::max(1, view.width()), h = std::max(1, view.height());
    // For a view 300 wide, Next(340) - 20 gives -20 to 319, up to 20 pixels past either edge.
    x = m_choices.Next(w + 40) - 20;
    y = m_choices.Next(h + 40) - 20;
}

// Advances the driver's clock and then calls the edge-scroll handler directly, so a scroll step
// happens at a point fixed by the choices and not by real time.
void ChartViewRandomInput::Tick(int ms)
{
    m_clockMs += ms;
    for (CCorvexView* v : Views())
        if (v->EdgeScroll())
            v->OnTimer(EDGE_SCROLL_TIMER_ID);
    PumpEvents();
}

// Runs from the timer, including inside the nested event loop of a menu or dialog, which is how a
// blocked Step gets to continue. A popup is looked for before a modal window because a menu can be
// open on top of a dialog.
void ChartViewRandomInput::AnswerModal()
{
    // Handling an answer may run events, so a call that comes in during one returns at once and
    // the same window is not answered twice.
    if (m_answering)
        return;
    ++m_answering;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        std::vector<Leaf> leaves;
        std::vector<QAction*> path;
        Leaves(menu, path, leaves);
        if (leaves.empty() || m_choices.Chance(15)) {
            Log("  menu closed");
            menu->close();
        } else {
            const Leaf& leaf = leaves[std::size_t(m_choices.Next(int(leaves.size())))];
            Log("  menu chose " + std::to_string(leaf.path.back()->data().toUInt()) + " " +
                leaf.path.back()->text().toStdString());
            QMenu* current = menu;
            // For a path A, B, C it highlights A and sends Right to open its submenu, does the
            // same with B there, and finally sends Return on C. Going through key events exercises
            // the menu's own handling instead of triggering the action directly.
            for (std::size_t i = 0; i + 1 < leaf.path.size() && current; ++i) {
                current->setActiveAction(leaf.path[i]);
                QTest::keyClick(current, Qt::Key_Right);
                current = leaf.path[i]->menu();
            }
            if (current) {
                current->setActiveAction(leaf.path.back());
                QTest::keyClick(current, Qt::Key_Return);
            }
        }
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        // A QMessageBox is also a QDialog, so it has to be tested first to have one of its own
        // buttons picked.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const QList<QAbstractButton*> buttons = box->buttons();
            if (!buttons.isEmpty()) {
                QAbstractButton* b = buttons[m_choices.Next(int(buttons.size()))];
                Log("  box \"" + box->windowTitle().toStdString() + "\": " + b->text().toStdString());
                b->click();
            } else {
                box->reject();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // OK (1) or Cancel (2) of a dialog of the program, else accept or reject.
            auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("1"));
            const bool accept = m_choices.Chance(50);
            Log(std::string("  dialog ") + dialog->objectName().toStdString() + (accept ? " OK" : " Cancel"));
            // Without an enabled button named "1" the dialog is rejected even when OK was drawn.
            if (accept && ok && ok->isEnabled())
                ok->click();
            else
                dialog->reject();
        } else {
            modal->close();
        }
    }
    --m_answering;
}

// One random input. The draw order is the kind first and then whatever that kind needs. A kind is
// counted in m_kinds even when it finds nothing to do, such as an open when five windows are there
// already.
void ChartViewRandomInput::Step()
{
    CCorvexView* view = Current();
    if (!view)
        return;
    static const char* const kNames[] = {"tool", "press",  "move",  "release", "click",   "double click",
                                         "right click", "key", "box", "boat",  "switch",  "open",
                                         "close", "command", "resize", "medium", "tick"};
    // Weights in the order of kNames and of the case numbers below; the three must be changed
    // together. They add up to 93, so the draw takes a single byte.
    static constexpr int kWeights[] = {8, 10, 14, 8, 10, 4, 4, 10, 3, 5, 3, 2, 1, 5, 1, 1, 4};
    int total = 0;
    for (int w : kWeights)
        total += w;
    int pick = m_choices.Next(total);
    int kind = 0;
    // Takes weights off until the rest falls inside one. A pick of 20 loses 8 for the tool and 10
    // for the press, and the remaining 2 is below 14, so it is a move. Since pick is less than
    // total, kind stays within the array.
    while (pick >= kWeights[kind])
        pick -= kWeights[kind++];
    ++m_kinds[kNames[kind]];
    const QPointer<CCorvexView> alive(view);
    // Copied before any input is sent, because the input may change the window's chart or close
    // the window.
    const std::string where = view->Chart() && view->Chart()->Record() ? view->Chart()->Record()->m_name : "?";

    QWidget* target = nullptr;
    int x = 0, y = 0;
    switch (kind) {
    case 0: {
        const std::uint32_t id = kTools[m_choices.Next(int(std::size(kTools)))];
        Log("tool " + std::to_string(id) + " in " + where);
        g_pMainFrame->Router().ExecuteAlong(id, g_pMainFrame->RouteFrom(view));
        break;
    }
    case 1: {
        PickPoint(*view, target, x, y);
        Log("press " + std::to_string(x) + "," + std::to_string(y) + " in " + where);
        // Remembered before the event goes out, as handling it may destroy the widget; the
        // QPointer then becomes null and later moves and releases fall back to the current view.
        m_pressedOn = target;
        m_leftDown = true;
        QTest::mousePress(target, Qt::LeftButton, Qt::KeyboardModifiers(PickModifiers()), QPoint(x, y));
        break;
    }
    case 2: {
        // Held-button moves go to the pressed window (its implicit grab), others to this one.
        QWidget* to = m_leftDown && m_pressedOn ? m_pressedOn.data() : static_cast<QWidget*>(view);
        const int n = 1 + m_choices.Next(4);
        const int w = std::max(1, to->width()), h = std::max(1, to->height());
        for (int i = 0; i < n && to; ++i) {
            // Reaches 40 pixels beyond each edge, so a held move can leave the window as a real
            // drag does.
            x = m_choices.Next(w + 80) - 40;
            y = m_choices.Next(h + 80) - 40;
            Log("move " + std::to_string(x) + "," + std::to_string(y) + (m_leftDown ? " held" : ""));
            QTest::mouseMove(to, QPoint(x, y));
            m_clockMs += 10;
        }
        break;
    }
    case 3: {
        // Goes to the pressed widget if it still exists, otherwise to the current view. No press
        // is required first, so a stray release is one of the inputs.
        QWidget* to = m_pressedOn ? m_pressedOn.data() : static_cast<QWidget*>(view);
        x = m_choices.Next(std::max(1, to->width()) + 40) - 20;
        y = m_choices.Next(std::max(1, to->height()) + 40) - 20;
        Log("release " + std::to_string(x) + "," + std::to_string(y));
        // The state is cleared before the event is sent, since to already holds the receiver.
        m_leftDown = false;
        m_pressedOn = nullptr;
        QTest::mouseRelease(to, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        break;
    }
    case 4:
    case 5: {
        PickPoint(*view, target, x, y);
        Log(std::string(kind == 4 ? "click " : "double click ") + std::to_string(x) + "," + std::to_string(y) +
            " in " + where);
        // A click brings its own press and release, so a press still held from an earlier step is
        // forgotten and later moves count as unheld.
        m_leftDown = false;
        m_pressedOn = nullptr;
        const auto modifiers = Qt::KeyboardModifiers(PickModifiers());
        QTest::mouseClick(target, Qt::LeftButton, modifiers, QPoint(x, y));
        if (kind == 5 && target)
            QTest::mouseDClick(target, Qt::LeftButton, modifiers, QPoint(x, y));
        break;
    }
    case 6:
        PickPoint(*view, target, x, y);
        Log("right click " + std::to_string(x) + "," + std::to_string(y) + " in " + where);
        QTest::mouseClick(target, Qt::RightButton, Qt::KeyboardModifiers(PickModifiers()), QPoint(x, y));
        break;
    case 7: {
        const int key = kKeys[m_choices.Next(int(std::size(kKeys)))];
        const auto modifiers = Qt::KeyboardModifiers(PickModifiers());
        Log("key " + QKeySequence(key | int(modifiers)).toString().toStdString() + " in " + where);
        view->setFocus();
        QTest::keyClick(view, Qt::Key(key), modifiers);
        break;
    }
    case 8: {
        static constexpr unsigned kTypes[] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_RETRYCANCEL};
        const unsigned type = kTypes[m_choices.Next(4)];
        Log("a box from a timer, type " + std::to_string(type));
        // The box opens from the event loop and not from a call in Step, and PumpEvents gives it
        // the chance to appear. type is captured by value because the lambda runs later.
        QTimer::singleShot(0, [type] { FormattedMessageBox("Alarm", type, "%s", "A box over the chart windows."); });
        PumpEvents(5);
        break;
    }
    case 9: {
        LatLon p = m_boat.GetPosition();
        const int how = m_choices.Next(4);
        std::vector<CCorvexView*> views = Views();
        CInstalledChart* record = m_charts.records[std::size_t(m_choices.Next(int(m_charts.records.size())))];
        // Case 0 puts the boat on a random pixel of the chart in the window; without a chart it
        // goes on to the next tests.
        if (how == 0 && view->Chart()) {
            p = view->Chart()->PointToLatLon({m_choices.Next(view->width() + 1), m_choices.Next(view->height() + 1)});
        } else if (auto* noaa = dynamic_cast<CInstalledChartNOAARaster*>(record); noaa && how < 3) {
            const LatLon nw = noaa->m_calNW.position, se = noaa->m_calSE.position;
            const double f = how == 1 ? 0.5 : (m_choices.Chance(50) ? -0.02 : 1.02);  // the middle, or just past
            // The latitude is 0 to 100 percent of the way from the north-west to the south-east
            // corner. With longitudes -80 and -79, f = 0.5 gives -79.5, f = 1.02 gives -78.98 and
            // f = -0.02 gives -80.02, the last two 2 percent of the width outside the corners.
            p = {nw.latitude + (se.latitude - nw.latitude) * (m_choices.Next(101) / 100.0),
                 nw.longitude + (se.longitude - nw.longitude) * f};
        } else {
            // Reached when how is 3 or the record is not a NOAA raster: whole degrees, latitude 20
            // to 29 and longitude 60 to 69.
            p = {20.0 + m_choices.Next(10), 60.0 + m_choices.Next(10)};  // open sea
        }
        Log("boat to " + std::to_string(p.latitude) + " " + std::to_string(p.longitude));
        m_boat.SetPositionFromFix(p);
        ProcessPendingHints();
        break;
    }
    case 10: {
        std::vector<CCorvexView*> views = Views();
        CCorvexView* to = views[std::size_t(m_choices.Next(int(views.size())))];
        Log("switch to a window on " + (to->Chart() && to->Chart()->Record() ? to->Chart()->Record()->m_name : "?"));
        // The activated window is the one Current looks at first in the following steps.
        if (pf::ChildFrame* frame = to->GetParentFrame())
            frame->ActivateFrame();
        break;
    }
    case 11:
        if (Views().size() < 5)
            OpenSome();
        break;
    case 12: {
        std::vector<CCorvexView*> views = Views();
        CCorvexView* closing = views[std::size_t(m_choices.Next(int(views.size())))];
        Log("close a window on " +
            (closing->Chart() && closing->Chart()->Record() ? closing->Chart()->Record()->m_name : "?"));
        // Closes through the document, so closing must not be used after this.
        if (pf::Document* d = closing->GetDocument())
            d->OnCloseDocument();
        break;
    }
    case 13: {
        const std::uint32_t id = kCommands[m_choices.Next(int(std::size(kCommands)))];
        Log("command " + std::to_string(id) + " in " + where);
        g_pMainFrame->Router().ExecuteAlong(id, g_pMainFrame->RouteFrom(view));
        break;
    }
    case 14: {
        const int w = 120 + m_choices.Next(400), h = 100 + m_choices.Next(300);
        Log("resize to " + std::to_string(w) + "x" + std::to_string(h));
        // The frame is changed by the difference the view needs. With a view 300 wide in a frame
        // of 316, a drawn width of 400 makes the frame 416.
        if (pf::ChildFrame* frame = view->GetParentFrame())
            frame->resize(frame->width() + (w - view->width()), frame->height() + (h - view->height()));
        break;
    }
    case 15:
        if (!m_charts.cuttable.empty()) {
            std::error_code ec;
            if (!m_cut) {
                Log("the medium goes: " + m_charts.cuttable.filename().string() + " cut short");
                // The length comes from the copy, which is never cut: a 90000-byte chart shrinks
                // to 30000 bytes. Windows open on it stay open, so their next reads meet the short
                // file.
                std::filesystem::resize_file(m_charts.cuttable, std::filesystem::file_size(m_charts.cuttableCopy) / 3,
                                             ec);
            } else {
                Log("the medium is back");
                std::filesystem::copy_file(m_charts.cuttableCopy, m_charts.cuttable,
                                           std::filesystem::copy_options::overwrite_existing, ec);
            }
            // Each turn of this kind alternates between cutting and restoring. Run looks at the
            // flag at the end to put the whole file back.
            m_cut = !m_cut;
        }
        break;
    default: {
        const int ms = 5 + m_choices.Next(150);
        Log("tick " + std::to_string(ms) + " ms");
        Tick(ms);
        break;
    }
    }
}

// Stops at the first broken rule, after Fail has reported it. An empty reference passes; one that
// is set must name a live object.
bool ChartViewRandomInput::Check()
{
    const std::vector<CCorvexView*> views = Views();
    int constructions = 0;
    for (CCorvexView* v : views) {
        const std::string name = v->Chart() && v->Chart()->Record() ? v->Chart()->Record()->m_name : "?";
        // Returns false so that a caller can report and leave in a single return statement.
        auto bad = [&](const char* what) {
            Fail(std::string(what) + " in the window on " + name);
            return false;
        };
        if (v->m_selection && !v->m_selection.IsLive())
            return bad("a dead selection");
        if (v->m_construction && !v->m_construction.IsLive())
            return bad("a dead construction");
        if (v->m_dragObject && !v->m_dragObject.IsLive())
            return bad("a dead dragged object");
        if (v->m_labelObject && !v->m_labelObject.IsLive())
            return bad("a dead label drag");
        if (v->m_resizeCircle && !v->m_resizeCircle.IsLive())
            return bad("a dead radius drag");
        if (int(bool(v->m_dragObject)) + int(bool(v->m_labelObject)) + int(bool(v->m_resizeCircle)) > 1)
            return bad("two drags at once");
        if (v->m_rubberBand && !v->m_construction)
            return bad("a rubber band without its construction");
        if (v->m_construction) {
            ++constructions;
            // The construction was found live above, which has to come before its marks are read.
            // Null entries are skipped.
            for (int i = 0; i < v->m_construction->MarkCount(); ++i) {
                CNavMarkBase* mark = v->m_construction->MarkAt(i);
                if (mark && !g_pNavObjects->IsLiveObject(CNavObjRef(static_cast<CNavObject*>(mark))))
                    return bad("a dead mark in the construction");
            }
        }
        // Compares both ways: scrolling without a timer would stand still, and a timer without
        // scrolling would be left running.
        if ((v->EdgeScroll() != 0) != v->IsTimerRunning(EDGE_SCROLL_TIMER_ID))
            return bad("edge scrolling without its timer, or the timer without it");
    }
    // Counted over all windows, so it can be judged only after the loop.
    if (constructions > 1) {
        Fail(std::to_string(constructions) + " windows hold a construction");
        return false;
    }
    if (QWidget* capture = pf::MouseCapture::GetCapture()) {
        // Compares addresses only, so a capture pointer to a window that is gone is reported
        // without being read.
        if (std::find(views.begin(), views.end(), capture) == views.end()) {
            Fail("the capture is held by no open chart window");
            return false;
        }
    }
    return true;
}

// Ends early on a failure or when the bytes are used up, and the latter still counts as success.
// The cleanup below runs in every one of these cases, while m_steps and m_kinds keep adding up
// over repeated calls.
bool ChartViewRandomInput::Run(long steps)
{
    for (long i = 0; i < steps && !m_failed && !m_choices.Exhausted(); ++i) {
        // Each step inside an event, as the program's input comes: what it defers to the
        // event loop (a window's close) waits for that loop, not for a box opened under it.
        bool done = false;
        // done is captured by reference, which holds because the loop below does not leave before
        // Step has returned, including any menu or dialog loop it opened.
        QTimer::singleShot(0, qApp, [this, &done] {
            Step();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Lets work the step deferred, such as a window's close, take place before Check looks at
        // the windows.
        PumpEvents();
        ++m_steps;
        if (!Check())
            break;
        // Every window painted now and then: the paint reads every pointer it holds.
        if (m_steps % 5 == 0)
            for (CCorvexView* v : Views())
                v->repaint();
    }
    // What the driver holds ends, and every window closes.
    if (m_leftDown && m_pressedOn)
        QTest::mouseRelease(m_pressedOn, Qt::LeftButton);
    // The held button and the capture are let go while the windows still exist, and the chart file
    // is made whole again before they close.
    m_leftDown = false;
    pf::MouseCapture::ReleaseCapture();
    if (m_cut) {
        std::error_code ec;
        std::filesystem::copy_file(m_charts.cuttableCopy, m_charts.cuttable,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        m_cut = false;
    }
    theApp.m_openDocuments.CloseAll();
    PumpEvents();
    // Every object but the boat goes, for the next run (a deletion may take others along).
    for (;;) {
        CNavObject* other = nullptr;
        for (CNavObject* object : g_pNavObjects->Objects())
            if (object != static_cast<CNavObject*>(&m_boat)) {
                other = object;
                break;
            }
        if (!other)
            break;
        delete other;
    }
    return !m_failed;
}

} // namespace helmora::test
