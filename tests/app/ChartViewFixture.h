#pragma once
// Chart windows with the real chart view: the main frame with the shell's stand-ins, the
// settings, the chart manager on a chart directory of the test's own and the object
// manager, all in the test's temporary HOME; template 129 builds CCorvexView. Charts are
// installed in place (the shared fixtures or synthetic ones) and opened through the
// application's OpenChartView.
#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "app/view/CorvexView.h"
#include "charts/core/ChartBase.h"
#include "charts/manager/ChartManager.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <filesystem>
#include <memory>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

namespace helmora::test {

class ChartViewTest : public ::testing::Test {
public:
    ChartViewTest();
    void SetUp() override;
    void TearDown() override;

    // A NOAA chart file installed in place from its folder (no QuickView).
    CInstalledChart* InstallInPlace(const std::filesystem::path& file);
    CInstalledChart* GridRecord() const;
    // A chart window on the record; null when none opened.
    CCorvexView* Open(CInstalledChart* record, std::int32_t mode = CHART_MODE_GRID);
    // Opens a fixture chart (charts/noaa/<name>) or skips the test when the fixtures are absent.
    CCorvexView* OpenFixture(const std::string& name, std::int32_t mode = CHART_MODE_GRID);
    // Makes the view's client area exactly w x h (through its frame).
    static void SetClientSize(CCorvexView& view, int w, int h);
    // What the view shows now (painted afresh).
    static QImage Shown(CCorvexView& view);
    // The chart's image as the view copies it (through the palette in use), client sized.
    static QImage ChartPicture(const CCorvexView& view);
    static void Pump(int ms = 0);
    // The first pixel where two pictures differ ("" when they are equal).
    static std::string FirstDifference(const QImage& a, const QImage& b);

    std::string m_chartDir;
    chartman_test::TestSettings m_settings;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<CChartManager> m_manager;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace helmora::test
