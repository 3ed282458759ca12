// The port table's threads under ThreadSanitizer (plain std::thread, no event loop): the
// close ends workers blocked in their reads, waiting to retry a missing device, and the
// autopilot thread; settings change while lines flow without a race or a lost line.
#include "model/ports/PortTable.h"

#include "tests/model/ports/PortTestSupport.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace helmora::test;

namespace {

long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    // The steady clock is not moved by changes of the system time. The result is cut to whole
    // milliseconds.
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
                    .count());
}

} // namespace

TEST(PortTableShutdown, EndsEveryWorkerWhereverItWaits)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    SocatPair repeater(TestDir() / "rep", TestDir() / "rep-far");
    SocatPair pilot(TestDir() / "pilot", TestDir() / "pilot-far");
    RecordingLineSink sink;
    SwitchedAutopilot autopilot;
    autopilot.on = true;
    ReportRecorder reports;
    // Declared after the sink, the autopilot and the reports, so it is destroyed before the
    // objects its services point to.
    CPortTable table;
    PortTableServices services;
    services.input = &sink;
    services.autopilot = &autopilot;
    services.report = reports.Reporter();
    services.retryMs = 60000;   // the missing devices wait a minute for their next try
    table.Start(std::move(services));
    // Ports 1 to 3 have a device behind them, while 4 and 32 name paths that nothing creates.
    // These two give the two NotFound reports awaited below.
    table.Apply(ConfigWith({{1, PORT_ROLE_INPUT, gps.A().string()},
                            {2, PORT_ROLE_REPEATER, repeater.A().string()},
                            {3, PORT_ROLE_INPUT | PORT_ROLE_AUTOPILOT, pilot.A().string()},
                            {4, PORT_ROLE_INPUT, (TestDir() / "ttyUSB0").string()},
                            {32, PORT_ROLE_REPEATER, (TestDir() / "ttyUSB1").string()}}));
    for (int com : {1, 2, 3})
        ASSERT_TRUE(WaitFor([&] { return WorkerOpen(table, com); })) << com;
    ASSERT_TRUE(WaitFor([&] { return reports.CountOf(PortProblem::NotFound) == 2; }));
    // One sending proves that the autopilot thread has started, so that the close has it to end as
    // well.
    ASSERT_TRUE(WaitFor([&] { return table.AutopilotSendings() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));   // all of them blocked now

    const auto start = std::chrono::steady_clock::now();
    table.Close();
    // A close that sat out the 60000 ms retry of a missing device would go far over this limit.
    EXPECT_LT(ElapsedMs(start), 2000);
    for (int com = 1; com <= kPortCount; ++com)
        EXPECT_EQ(table.Worker(com), nullptr);
}

TEST(PortTableThreads, LinesFlowWhileTheSettingsChange)
{
    HELMORA_REQUIRE_SOCAT();
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    SocatPair repeater(TestDir() / "rep", TestDir() / "rep-far");
    SocatPair pilot(TestDir() / "pilot", TestDir() / "pilot-far");
    RecordingLineSink sink;
    // Lines reach the sink without their line end, as the comparison at the end expects, so the
    // repeated line gets it back here. It is set before Start, when no worker can be calling it
    // yet.
    sink.repeat = [](std::int32_t, std::string_view line) { return std::string(line) + "\r\n"; };
    SwitchedAutopilot autopilot;
    autopilot.on = true;
    autopilot.intervalMs = 5;
    ReportRecorder reports;
    CPortTable table;
    PortTableServices services;
    services.input = &sink;
    services.autopilot = &autopilot;
    services.report = reports.Reporter();
    services.retryMs = 20;
    table.Start(std::move(services));

    PortTableConfig config = ConfigWith({{1, PORT_ROLE_INPUT, gps.A().string()}});
    table.Apply(config);
    // Nothing is written until the port is open, so that every line sent has a reader.
    ASSERT_TRUE(WaitFor([&] { return WorkerOpen(table, 1); }));

    constexpr int kLines = 3000;
    std::atomic<bool> writerOk{true};
    std::thread writer([&] {
        PtyEnd far(gps.B());
        for (int i = 0; i < kLines; i += 100) {
            std::string chunk;
            // Each line carries its own number, which lets the final check find a lost, doubled or
            // swapped one. The lines go out in 30 chunks of 100.
            for (int j = i; j < i + 100; ++j)
                chunk += "$GPGLL," + std::to_string(j) + "*00\r\n";
            if (!far.WriteAll(chunk))
                writerOk = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::atomic<bool> reading{true};
    // Keeps the far ends of the repeater and autopilot ports read, so that their writers do not
    // stall on a full buffer.
    std::thread drain([&] {
        PtyEnd rep(repeater.B()), pil(pilot.B());
        while (reading) {
            rep.ReadUntilQuiet(5, 50);
            pil.ReadUntilQuiet(5, 50);
        }
    });

    // The user-interface thread meanwhile: the repeater and autopilot ports come and go, and
    // logging is switched; COM1's own settings never change, so it never stops reading.
    for (int round = 0; round < 40; ++round) {
        // Index 1 is COM2. It is there in odd rounds, and COM3 is there unless the round divides
        // by 3. So round 1 has both, round 2 only the autopilot, round 3 only the repeater and
        // round 6 neither.
        config.ports[1] = round % 2 ? PortConfig{PORT_ROLE_REPEATER, repeater.A().string(), {}} : PortConfig{};
        config.ports[2] = round % 3 ? PortConfig{PORT_ROLE_AUTOPILOT, pilot.A().string(), {}} : PortConfig{};
        // Of every four rounds the first flag is on in one, the second in the next, and both are
        // off in the other two.
        config.log = {round % 4 == 1, round % 4 == 2, TestDir().string()};
        table.Apply(config);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writer.join();
    EXPECT_TRUE(writerOk);
    // The writer being done does not mean that the worker has read everything, so the count is
    // awaited. It also makes the indexing below valid, as COM1 is the only port with the input
    // role.
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == std::size_t(kLines); }, 60000)) << sink.Count();
    const auto lines = sink.LinesOf(1);
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[std::size_t(i)], "$GPGLL," + std::to_string(i) + "*00") << i;

    // Closed while every thread is busy.
    const auto start = std::chrono::steady_clock::now();
    // The drain thread reads until after the close, so a worker still writing has somebody to take
    // its data.
    table.Close();
    EXPECT_LT(ElapsedMs(start), 2000);
    reading = false;
    drain.join();
}
