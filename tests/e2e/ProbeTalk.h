// How a probe program talks with its end-to-end test: one line a message each way, the
// probe's on standard output, the test's on standard input.
#pragma once

#include <functional>
#include <string>

#include <QSocketNotifier>

namespace helmora::e2e {

// Writes `line` and a newline to standard output at once (the test reads it as it comes).
void Say(const std::string& line);

// Hands each whole line the test writes on standard input (without its newline) to the
// handler, on the event loop's thread, in order: every line one read brings, not just the
// first. At the end of the input the application quits. A handler that runs a loop of its
// own (a modal box) sees the lines that come meanwhile from within it.
class ProbeLines {
public:
    explicit ProbeLines(std::function<void(const std::string&)> onLine);

private:
    void Read();

    QSocketNotifier m_input;
    std::string m_pending;
    std::function<void(const std::string&)> m_onLine;
};

} // namespace helmora::e2e
