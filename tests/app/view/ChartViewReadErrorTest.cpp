// A chart whose file is cut short under an open window: its read error, raised while the
// view scrolls under the model lock, is shown once the lock is released (the view as it was
// before the scroll), so the boat's threads go on while the box is open.
#include "tests/app/ChartViewFixture.h"

#include "model/objects/NavObjectManager.h"
#include "tests/support/TestEnv.h"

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

} // namespace
} // namespace helmora::test
