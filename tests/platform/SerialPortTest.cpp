// Serial ports over termios, tried on socat pseudo-terminal pairs: opening and its
// failures, the speed and frame the device gets, lines cut from a byte stream, output in
// order and without a backlog, a device that goes away and comes back, and a stop that
// ends a thread blocked in its wait.
#include "platform/services/SerialPort.h"
#include "platform/services/SerialPortThread.h"

#include "tests/platform/SerialPortSocat.h"
#include "tests/support/TestEnv.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <termios.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using helmora::test::PtyEnd;
using helmora::test::SocatPair;
using helmora::test::TestDir;
using helmora::test::WaitFor;

namespace {

// What a port thread handed out, gathered under a lock (the callbacks run on its thread).
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> written;
    std::vector<pf::SerialFailure> failures;
    int opened = 0;

    pf::SerialPortThread::Callbacks Callbacks()
    {
        pf::SerialPortThread::Callbacks c;
        c.onLine = [this](std::string_view line) {
            std::scoped_lock lock(mutex);
            lines.emplace_back(line);
        };
        c.onWritten = [this](std::string_view chunk) {
            std::scoped_lock lock(mutex);
            written.emplace_back(chunk);
        };
        c.onFailure = [this](const pf::SerialFailure& f) {
            std::scoped_lock lock(mutex);
            failures.push_back(f);
        };
        c.onOpened = [this] {
            std::scoped_lock lock(mutex);
            ++opened;
        };
        return c;
    }
    std::size_t LineCount()
    {
        std::scoped_lock lock(mutex);
        return lines.size();
    }
    std::vector<std::string> Lines()
    {
        std::scoped_lock lock(mutex);
        return lines;
    }
    std::vector<pf::SerialFailure> Failures()
    {
        std::scoped_lock lock(mutex);
        return failures;
    }
};

pf::SerialPortThread::Options OptionsFor(const fs::path& device)
{
    pf::SerialPortThread::Options o;
    o.devicePath = device.string();
    o.retryMs = 50;
    return o;
}

bool WaitOpen(const pf::SerialPortThread& t, int timeoutMs = 10000)
{
    return WaitFor([&] { return t.CurrentState() == pf::SerialPortThread::State::Open; }, timeoutMs);
}

long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
                    .count());
}

} // namespace

TEST(SerialLineText, SpeedsAndFramesAreReadStrictly)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> baud;
    };
    const Case speeds[] = {
        {"4800", 4800}, {" 38400 ", 38400}, {"115200", 115200}, {"4801", std::nullopt}, {"", std::nullopt},
        {"-4800", std::nullopt}, {"4800baud", std::nullopt}, {"0x12C0", std::nullopt}, {"99999999", std::nullopt},
        {"4 800", std::nullopt},
    };
    for (const Case& c : speeds) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pf::ParseBaud(c.text), c.baud);
    }

    struct FrameCase {
        const char* text;
        bool ok;
        int dataBits;
        char parity;
        int stopBits;
    };
    const FrameCase frames[] = {
        {"8N1", true, 8, 'N', 1}, {"7e2", true, 7, 'E', 2}, {" 5O1 ", true, 5, 'O', 1},
        {"8X1", false, 0, 0, 0},  {"9N1", false, 0, 0, 0},  {"8N3", false, 0, 0, 0},
        {"", false, 0, 0, 0},     {"8N1x", false, 0, 0, 0},
    };
    for (const FrameCase& c : frames) {
        SCOPED_TRACE(c.text);
        const auto f = pf::ParseFrame(c.text, 9600);
        ASSERT_EQ(f.has_value(), c.ok);
        if (!f)
            continue;
        EXPECT_EQ(f->baud, 9600);
        EXPECT_EQ(f->dataBits, c.dataBits);
        EXPECT_EQ(f->parity, c.parity);
        EXPECT_EQ(f->stopBits, c.stopBits);
        EXPECT_EQ(pf::ParseFrame(pf::FrameText(*f), 9600), f);
    }
}

TEST(SerialLineSplitter, CutsAtEveryLineEndWhateverTheChunks)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        std::uint64_t overlong;
    };
    const std::string longLine(40, 'x');
    const Case cases[] = {
        {"crlf", "$A*00\r\n$B*00\r\n", {"$A*00", "$B*00"}, 0},
        {"lf and lone cr", "$A\n$B\r$C\r\n", {"$A", "$B", "$C"}, 0},
        {"empty lines skipped", "\r\n\r\n$A\r\n\n\n", {"$A"}, 0},
        {"partial line kept for later", "$A\r\n$B", {"$A"}, 0},
        {"noise kept for the parser", std::string("$A\0\xff,1\r\n", 8), {std::string("$A\0\xff,1", 6)}, 0},
        {"overlong line dropped whole", "$A\r\n" + longLine + "\r\n$B\r\n", {"$A", "$B"}, 1},
        {"overlong without end, then a line", longLine + longLine + "\n$B\n", {"$B"}, 1},
        {"line at the limit kept", std::string(32, 'y') + "\n", {std::string(32, 'y')}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and one byte at a time: the cut must not depend on how reads split the stream.
        for (std::size_t chunk : {c.bytes.size(), std::size_t(1), std::size_t(3)}) {
            SCOPED_TRACE(chunk);
            pf::SerialLineSplitter splitter(32);
            std::vector<std::string> lines;
            for (std::size_t at = 0; at < c.bytes.size(); at += chunk) {
                const std::size_t n = std::min(chunk, c.bytes.size() - at);
                splitter.Feed(std::span<const std::uint8_t>(
                                  reinterpret_cast<const std::uint8_t*>(c.bytes.data()) + at, n),
                              [&](std::string_view l) { lines.emplace_back(l); });
            }
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(splitter.OverlongCount(), c.overlong);
        }
    }
}

TEST(SerialPortOpen, FailuresSayWhatIsWrong)
{
    const fs::path file = TestDir() / "not-a-port";
    std::ofstream(file) << "x";
    struct Case {
        const char* name;
        std::string path;
        pf::SerialFailureKind kind;
    };
    const Case cases[] = {
        {"missing device", (TestDir() / "ttyUSB9").string(), pf::SerialFailureKind::NotFound},
        {"no path", "", pf::SerialFailureKind::NotFound},
        {"regular file", file.string(), pf::SerialFailureKind::NotATerminal},
        {"directory", TestDir().string(), pf::SerialFailureKind::NotATerminal},
        {"a device that is no terminal", "/dev/null", pf::SerialFailureKind::NotATerminal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::SerialFailure failure;
        pf::SerialPort port = pf::SerialPort::Open(c.path, {}, &failure);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.devicePath, c.path);
    }

    // The same errno means one thing before the port opened and another once it was open.
    struct ErrnoCase {
        int e;
        bool wasOpen;
        pf::SerialFailureKind kind;
    };
    const ErrnoCase errnos[] = {
        {EACCES, false, pf::SerialFailureKind::PermissionDenied}, {EPERM, false, pf::SerialFailureKind::PermissionDenied},
        {ENOENT, false, pf::SerialFailureKind::NotFound},         {ENODEV, true, pf::SerialFailureKind::Vanished},
        {EIO, true, pf::SerialFailureKind::Vanished},             {0, true, pf::SerialFailureKind::Vanished},
        {EBUSY, false, pf::SerialFailureKind::Busy},              {EIO, false, pf::SerialFailureKind::Other},
    };
    for (const ErrnoCase& c : errnos) {
        SCOPED_TRACE(c.e);
        EXPECT_EQ(pf::SerialFailureKindOfErrno(c.e, c.wasOpen), c.kind);
    }
}

TEST(SerialPortOpen, TermiosCarriesSpeedAndFrameRawWithoutFlowControl)
{
    struct Case {
        pf::SerialLineSettings line;
        speed_t speed;
        tcflag_t size;
    };
    const Case cases[] = {
        {{4800, 8, 'N', 1}, B4800, CS8},
        {{9600, 7, 'E', 2}, B9600, CS7},
        {{38400, 8, 'O', 1}, B38400, CS8},
        {{115200, 5, 'N', 2}, B115200, CS5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::FrameText(c.line) + " " + std::to_string(c.line.baud));
        // Start from a cooked terminal with flow control, as a port may be left by others.
        struct termios t {};
        t.c_iflag = ICRNL | IXON | IXOFF;
        t.c_oflag = OPOST | ONLCR;
        t.c_cflag = CS8 | CRTSCTS | HUPCL | CREAD;
        t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
        ASSERT_TRUE(pf::ConfigureTermios(t, c.line));
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.line.parity != 'N');
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.line.parity == 'O');
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.line.parity != 'N');
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.line.stopBits == 2);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_cc[VMIN], 1);
    }
    struct termios t {};
    EXPECT_FALSE(pf::ConfigureTermios(t, {4801, 8, 'N', 1}));
    EXPECT_FALSE(pf::ConfigureTermios(t, {4800, 9, 'N', 1}));
    EXPECT_FALSE(pf::ConfigureTermios(t, {4800, 8, 'M', 1}));
}

TEST(SerialPortOpen, DeviceIsRawAtItsSpeedAndClaimed)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pair(TestDir() / "A", TestDir() / "B");
    // A pseudo-terminal keeps the speed and the stop bits (it forces 8 bits, no parity).
    for (const pf::SerialLineSettings& line :
         {pf::SerialLineSettings{4800, 8, 'N', 1}, pf::SerialLineSettings{38400, 8, 'N', 2}}) {
        SCOPED_TRACE(line.baud);
        pf::SerialFailure failure;
        pf::SerialPort port = pf::SerialPort::Open(pair.A().string(), line, &failure);
        ASSERT_TRUE(port.IsOpen()) << failure.osErrno;
        struct termios t {};
        ASSERT_EQ(::tcgetattr(port.Fd(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), line.baud == 4800 ? speed_t(B4800) : speed_t(B38400));
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, line.stopBits == 2);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);

        // A second opener (another instance of the program) is refused while we hold it.
        pf::SerialFailure second;
        EXPECT_FALSE(pf::SerialPort::Open(pair.A().string(), line, &second).IsOpen());
        EXPECT_EQ(second.kind, pf::SerialFailureKind::Busy);
    }
}

TEST(SerialPortThread, LinesArriveWhateverTheWritesSplitThem)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pair(TestDir() / "A", TestDir() / "B");
    Recorder rec;
    pf::SerialPortThread port(OptionsFor(pair.A()), rec.Callbacks());
    ASSERT_TRUE(WaitOpen(port));
    PtyEnd far(pair.B());

    const std::string stream = "$GPGGA,1*00\r\n$GPRMC,2*00\n\r\n$SDDBT,3*00\r$IIHDG,4";
    for (char c : stream) {
        ASSERT_TRUE(far.WriteAll(std::string_view(&c, 1)));
        if (c == ',')
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WaitFor([&] { return rec.LineCount() >= 3; }));
    ASSERT_TRUE(far.WriteAll("*00\r\n"));
    ASSERT_TRUE(WaitFor([&] { return rec.LineCount() >= 4; }));
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"$GPGGA,1*00", "$GPRMC,2*00", "$SDDBT,3*00", "$IIHDG,4*00"}));
    EXPECT_EQ(port.CurrentCounters().bytesIn, stream.size() + 5);
}

TEST(SerialPortThread, BurstOfThousandsOfLinesLosesNone)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pair(TestDir() / "A", TestDir() / "B");
    Recorder rec;
    pf::SerialPortThread port(OptionsFor(pair.A()), rec.Callbacks());
    ASSERT_TRUE(WaitOpen(port));
    PtyEnd far(pair.B());

    constexpr int kLines = 5000;
    std::string burst;
    std::vector<std::string> expected;
    for (int i = 0; i < kLines; ++i) {
        expected.push_back("$GPGLL," + std::to_string(i) + ",N*00");
        burst += expected.back() + "\r\n";
    }
    ASSERT_TRUE(far.WriteAll(burst));
    ASSERT_TRUE(WaitFor([&] { return rec.LineCount() >= std::size_t(kLines); }, 30000));
    EXPECT_EQ(rec.Lines(), expected);
}

TEST(SerialPortThread, OutputArrivesInOrderByteForByte)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pair(TestDir() / "A", TestDir() / "B");
    Recorder rec;
    auto options = OptionsFor(pair.A());
    options.deliverInput = false;
    pf::SerialPortThread port(options, rec.Callbacks());
    PtyEnd far(pair.B());

    // Nothing is queued for a port that is not open yet: it would be stale once it opens.
    // (The port may already be open here; then the sentence goes out like the others.)
    ASSERT_TRUE(WaitOpen(port));
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        std::string s = "$ECAPB,A," + std::to_string(i) + "*00\r\n";
        expected += s;
        EXPECT_TRUE(port.Send(s));
    }
    EXPECT_EQ(far.ReadBytes(expected.size()), expected);
    ASSERT_TRUE(WaitFor([&] {
        std::scoped_lock lock(rec.mutex);
        return rec.written.size() == 200;
    }));
    std::string written;
    for (const std::string& w : rec.written)
        written += w;
    EXPECT_EQ(written, expected);
    // An output-only port reads and drops what the device says.
    ASSERT_TRUE(far.WriteAll("$XXABC*00\r\n"));
    ASSERT_TRUE(WaitFor([&] { return port.CurrentCounters().bytesIn == 11; }));
    EXPECT_EQ(rec.LineCount(), 0u);
}

TEST(SerialPortThread, SlowDeviceGetsTheNewestOutputNotABacklog)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pair(TestDir() / "A", TestDir() / "B");
    Recorder rec;
    auto options = OptionsFor(pair.A());
    options.maxQueuedBytes = 1024;
    pf::SerialPortThread port(options, rec.Callbacks());
    ASSERT_TRUE(WaitOpen(port));
    PtyEnd far(pair.B());   // opened, but not read until the end

    // Fill every buffer between the port and the far end until the device takes nothing more.
    int sent = 0;
    std::uint64_t out = 0;
    for (int stalls = 0; stalls < 20;) {
        for (int i = 0; i < 100; ++i, ++sent)
            port.Send("$GPXTE," + std::to_string(sent) + "*00\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::uint64_t now = port.CurrentCounters().chunksOut;
        stalls = (now == out) ? stalls + 1 : 0;
        out = now;
        ASSERT_LT(sent, 2000000) << "the device never stopped taking output";
    }
    // Two autopilot sendings while the device is stalled: only the newest may go out.
    port.SendBatch({"$ECAPB,old1*00\r\n", "$ECAPB,old2*00\r\n"}, 1);
    port.SendBatch({"$ECAPB,new1*00\r\n", "$ECAPB,new2*00\r\n"}, 1);
    const auto c = port.CurrentCounters();
    EXPECT_GT(c.chunksDropped, 0u);

    const std::string got = far.ReadUntilQuiet(500, 60000);
    EXPECT_EQ(got.find("old"), std::string::npos);
    ASSERT_GE(got.size(), 32u);
    EXPECT_EQ(got.substr(got.size() - 32), "$ECAPB,new1*00\r\n$ECAPB,new2*00\r\n");
    // What arrived is in the order it was sent, without a torn sentence.
    int last = -1;
    std::size_t at = 0;
    while ((at = got.find("$GPXTE,", at)) != std::string::npos) {
        const int n = std::stoi(got.substr(at + 7));
        EXPECT_GT(n, last);
        last = n;
        const std::size_t end = got.find("*00\r\n", at);
        ASSERT_NE(end, std::string::npos);
        at = end;
    }
    EXPECT_GE(last, 0);
    const auto done = port.CurrentCounters();
    EXPECT_EQ(done.chunksOut + done.chunksDropped, std::uint64_t(sent) + 4);
}

TEST(SerialPortThread, MissingDeviceIsReportedOnceAndRetriedWithoutABusyLoop)
{
    Recorder rec;
    auto options = OptionsFor(TestDir() / "ttyUSB0");
    options.retryMs = 100;
    pf::SerialPortThread port(options, rec.Callbacks());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto c = port.CurrentCounters();
    EXPECT_EQ(port.CurrentState(), pf::SerialPortThread::State::Waiting);
    EXPECT_EQ(c.reports, 1u);
    ASSERT_EQ(rec.Failures().size(), 1u);
    EXPECT_EQ(rec.Failures()[0].kind, pf::SerialFailureKind::NotFound);
    EXPECT_GE(c.failures, 5u);
    EXPECT_LE(c.failures, 15u);
}

TEST(SerialPortThread, DeviceThatGoesAwayIsReopenedWhenItComesBack)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pair(TestDir() / "A", TestDir() / "B");
    Recorder rec;
    auto options = OptionsFor(pair.A());
    options.stableOpenMs = 300;
    pf::SerialPortThread port(options, rec.Callbacks());
    ASSERT_TRUE(WaitOpen(port));
    {
        PtyEnd far(pair.B());
        ASSERT_TRUE(far.WriteAll("$GPGLL,1*00\r\n"));
        ASSERT_TRUE(WaitFor([&] { return rec.LineCount() == 1; }));
    }

    // Unplugged: reported once (the link's absence that follows is the same outage),
    // retried all along.
    pair.Kill();
    ASSERT_TRUE(WaitFor([&] { return port.CurrentState() == pf::SerialPortThread::State::Waiting; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(rec.Failures().size(), 1u);
    EXPECT_EQ(rec.Failures()[0].kind, pf::SerialFailureKind::Vanished);
    EXPECT_GE(port.CurrentCounters().failures, 3u);

    // Back (quickly, so the outage goes on): reopened, lines flow, nothing more reported.
    pair.Start();
    ASSERT_TRUE(WaitOpen(port));
    EXPECT_EQ(port.CurrentCounters().opens, 2u);
    {
        PtyEnd far(pair.B());
        ASSERT_TRUE(far.WriteAll("$GPGLL,2*00\r\n"));
        ASSERT_TRUE(WaitFor([&] { return rec.LineCount() == 2; }));
    }
    EXPECT_EQ(rec.Lines().back(), "$GPGLL,2*00");
    EXPECT_EQ(rec.Failures().size(), 1u);

    // Once it has worked for a while, losing it again is news.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    pair.Kill();
    ASSERT_TRUE(WaitFor([&] { return rec.Failures().size() == 2; }));
    EXPECT_EQ(rec.Failures()[1].kind, pf::SerialFailureKind::Vanished);
}

TEST(SerialPortThread, StopEndsAThreadBlockedInItsWait)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair pair(TestDir() / "A", TestDir() / "B");
    {
        Recorder rec;
        pf::SerialPortThread port(OptionsFor(pair.A()), rec.Callbacks());
        ASSERT_TRUE(WaitOpen(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // blocked in poll now
        const auto start = std::chrono::steady_clock::now();
        port.Stop();
        EXPECT_LT(ElapsedMs(start), 500);
        EXPECT_EQ(port.CurrentState(), pf::SerialPortThread::State::Stopped);
    }
    {
        Recorder rec;
        auto options = OptionsFor(TestDir() / "missing");
        options.retryMs = 60000;   // waiting a minute for its next attempt
        pf::SerialPortThread port(options, rec.Callbacks());
        ASSERT_TRUE(WaitFor([&] { return port.CurrentState() == pf::SerialPortThread::State::Waiting; }));
        const auto start = std::chrono::steady_clock::now();
        port.Stop();
        EXPECT_LT(ElapsedMs(start), 500);
    }
}
