#pragma once
// Random input for the chart windows: a sequence of tool choices, presses, moves and
// releases (apart, so that anything may come between a press and its release), clicks and
// double clicks on objects, labels, circle rims and the QuickView rectangle, keys, context
// menus and their commands, boxes and dialogs answered each way, boat fixes that leave the
// chart, window switches, opens, copies, resizes and closes, and a chart file cut short and
// restored under an open window. The choices come from a seeded generator or from a fuzzer's
// bytes; after each step the windows' invariants are checked:
//   - every view's selection, construction, drag, label drag and radius drag names a live
//     object or none, and at most one drag state is set;
//   - a rubber band has its construction, and every mark of a construction is alive;
//   - at most one window holds a construction;
//   - edge scrolling runs exactly while its timer does, and the capture is a live window's.
// The windows are those of the chart-view test environment (tests/app/ChartViewFixture.h);
// the caller installs the charts and the boat (ChartViewRandomInput::Charts).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

class CInstalledChart;
class CCorvexView;
class CNavVesselBase;
class QTimer;

namespace helmora::test {

// Where the choices come from: a seeded generator (endless) or bytes (used up in order).
class ChoiceSource {
public:
    static ChoiceSource FromSeed(std::uint64_t seed);
    static ChoiceSource FromBytes(std::span<const std::uint8_t> bytes);
    // A value in [0, n) (n >= 1); 0 once the bytes are used up.
    int Next(int n);
    bool Chance(int percent) { return Next(100) < percent; }
    bool Exhausted() const { return !m_seeded && m_at >= m_bytes.size(); }

private:
    bool m_seeded = false;
    std::mt19937_64 m_generator;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

class ChartViewRandomInput {
public:
    // The charts the windows open on: every record given (the plotting grid among them),
    // and the synthetic chart whose file may be cut short (with a copy to restore it from).
    struct Charts {
        std::vector<CInstalledChart*> records;
        std::filesystem::path cuttable;
        std::filesystem::path cuttableCopy;
    };
    // Called with the step log when an invariant breaks.
    using Failure = std::function<void(const std::string& what, const std::deque<std::string>& steps)>;

    ChartViewRandomInput(Charts charts, CNavVesselBase& boat, ChoiceSource& choices, Failure failure);
    ~ChartViewRandomInput();
    ChartViewRandomInput(const ChartViewRandomInput&) = delete;
    ChartViewRandomInput& operator=(const ChartViewRandomInput&) = delete;

    // Runs up to `steps` steps (fewer when the choices are used up); true when every
    // invariant held. Everything it opened is closed again at the end.
    bool Run(long steps);
    long StepsRun() const { return m_steps; }
    // Steps of each kind run so far.
    const std::map<std::string, long>& Kinds() const { return m_kinds; }

private:
    void Step();
    void Log(const std::string& line);
    bool Check();
    void Fail(const std::string& what);

    // The windows, and the one the next input goes to.
    std::vector<CCorvexView*> Views() const;
    CCorvexView* Current();
    CCorvexView* OpenSome();
    // A point of the view: on an object, a label, a rim, at random inside or just outside.
    void PickPoint(CCorvexView& view, QWidget*& target, int& x, int& y);
    unsigned PickModifiers();

    // The answer to whatever modal window or popup opened (a 1 ms timer looks).
    void AnswerModal();

    void Tick(int ms);

    Charts m_charts;
    CNavVesselBase& m_boat;
    ChoiceSource& m_choices;
    Failure m_failure;
    QTimer* m_answerer = nullptr;
    std::deque<std::string> m_log;
    std::map<std::string, long> m_kinds;
    long m_steps = 0;
    bool m_failed = false;
    bool m_cut = false;
    // The button held by the driver's last press and the widget it went to.
    bool m_leftDown = false;
    QPointer<QWidget> m_pressedOn;
    long long m_clockMs = 0;
    int m_answering = 0;
};

} // namespace helmora::test
