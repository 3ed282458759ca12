#include "tests/e2e/ProbeTalk.h"

#include <cstdio>

#include <unistd.h>

#include <QCoreApplication>

namespace helmora::e2e {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

ProbeLines::ProbeLines(std::function<void(const std::string&)> onLine)
    : m_input(STDIN_FILENO, QSocketNotifier::Read), m_onLine(std::move(onLine))
{
    QObject::connect(&m_input, &QSocketNotifier::activated, [this] { Read(); });
}

void ProbeLines::Read()
{
    // Read straight from the descriptor: a buffered stream could keep a second line the
    // notifier would not announce again.
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        m_input.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    m_pending.append(buffer, std::size_t(n));
    std::size_t end;
    while ((end = m_pending.find('\n')) != std::string::npos) {
        const std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        m_onLine(line);
    }
}

} // namespace helmora::e2e
