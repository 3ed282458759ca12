// A chart whose file is cut short under an open window: its read error, raised while the
// view scrolls under the model lock, is shown once the lock is released (the view as it was
// before the scroll), so the boat's threads go on while the box is open.
#include "tests/app/ChartViewFixture.h"

#include "model/core/MessageBox.h"
#include "model/objects/NavObjectManager.h"
#include "tests/support/TestEnv.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace helmora::test {
namespace {

TEST_F(ChartViewTest, AReadErrorInsideALockedScrollIsShownAfterTheLockWhileTheWorkersGoOn)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::filesystem::path source = TestDir() / "cd";
    std::filesystem::create_directories(source);
    const std::filesystem::path file = source / "11361_2.KAP";
    std::filesystem::copy_file(fixtures / "charts" / "noaa" / "11361_2.KAP", file);
    CCorvexView* view = Open(InstallInPlace(file));
    ASSERT_TRUE(view);
    SetClientSize(*view, 400, 300);
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);

    // A worker converting positions under the model lock, as the track thread does.
    std::atomic<bool> stop{false};
    std::atomic<long> conversions{0};
    const LatLon somewhere = view->Chart()->PointToLatLon({100, 100});
    std::thread worker([&] {
        while (!stop) {
            {
                auto lock = LockNavModel();
                (void)view->LatLonToViewPixel(somewhere);
            }
            ++conversions;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    bool progressed = false;
    int boxes = 0;
    m_boxes.SetResponder([&](const RecordedMessageBox&) {
        ++boxes;
        const long before = conversions.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (conversions.load() < before + 10 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        progressed = progressed || conversions.load() >= before + 10;
        return IDCANCEL;
    });
    pf::Point origin = view->Chart()->OriginPixel();
    for (int i = 0; i < 12 && boxes == 0; ++i) {
        origin = view->Chart()->OriginPixel();
        view->ScrollSouthBy(250, true);
    }
    stop = true;
    worker.join();
    m_boxes.SetResponder({});
    ASSERT_GE(boxes, 1) << "the cut file was reported";
    EXPECT_NE(m_boxes.Boxes().front().text.find(file.string()), std::string::npos) << "the chart's own report";
    EXPECT_TRUE(progressed) << "the worker was not held at the lock while the box was open";
    EXPECT_EQ(view->Chart()->OriginPixel(), origin) << "the view as it was before the failed scroll";
    Pump(50);
}

// A read error met by a pass on the clock (the timer following the boat) stops nothing: the
// step is given up with the view as it was, one box comes after the pass and stays open while
// later passes go on without reading the chart again; Retry with the file back draws the
// chart, Cancel closes the window.
TEST_F(ChartViewTest, AReadErrorInAPassOnTheClockIsAskedAfterItAndTheNextPassesGoOn)
{
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const struct {
        int answer;
        const char* chart;
    } cases[] = {{IDRETRY, "11361_2.KAP"}, {IDCANCEL, "11361_3.KAP"}};
    for (const auto& [answer, chart] : cases) {
        SCOPED_TRACE(answer == IDRETRY ? "Retry" : "Cancel");
        m_boxes.Clear();
        const std::filesystem::path source = TestDir() / "cd";
        std::filesystem::create_directories(source);
        const std::filesystem::path file = source / chart;
        const std::filesystem::path whole = fixtures / "charts" / "noaa" / chart;
        std::filesystem::copy_file(whole, file);
        const QPointer<CCorvexView> view = Open(InstallInPlace(file));
        ASSERT_TRUE(view);
        SetClientSize(*view, 400, 300);
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);

        pf::Point origin = view->Chart()->OriginPixel();
        bool failed = false;
        for (int i = 0; i < 12 && !failed; ++i) {
            MessageBoxPostScope pass;
            origin = view->Chart()->OriginPixel();
            failed = !view->ScrollSouthBy(250, true);
            EXPECT_EQ(m_boxes.Count(), 0u) << "no box inside the pass";
        }
        ASSERT_TRUE(failed) << "the cut file was met";
        EXPECT_EQ(view->Chart()->OriginPixel(), origin) << "the view as it was before the failed step";
        ScriptedMessageBoxes::DeliverPosted();
        ASSERT_EQ(m_boxes.OpenBoxes().size(), 1u);
        const RecordedMessageBox box = m_boxes.OpenBoxes().front();
        EXPECT_NE(box.text.find(file.string()), std::string::npos) << box.text;
        EXPECT_TRUE(box.type & MB_RETRYCANCEL) << "Retry and Cancel offered";

        // Later passes go on, the chart left alone until the user answers.
        for (int i = 0; i < 3; ++i) {
            MessageBoxPostScope pass;
            EXPECT_FALSE(view->ScrollSouthBy(250, true));
        }
        ScriptedMessageBoxes::DeliverPosted();
        EXPECT_EQ(m_boxes.Count(), 1u) << "one box for the window";
        EXPECT_EQ(view->Chart()->OriginPixel(), origin);

        if (answer == IDRETRY)
            std::filesystem::copy_file(whole, file, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(m_boxes.AnswerOpen(box.caption, answer));
        Pump(50);
        if (answer == IDRETRY) {
            ASSERT_TRUE(view);
            EXPECT_FALSE(view->ImageStale());
            EXPECT_TRUE(view->ScrollSouthBy(100, true)) << "the chart is read again";
            EXPECT_EQ(m_boxes.Count(), 1u);
            view->parentWidget()->close();
            Pump(50);
        } else {
            EXPECT_TRUE(PumpUntil([&] { return view.isNull(); }, std::chrono::seconds(5))) << "the window closed";
        }
    }
}

} // namespace
} // namespace helmora::test
