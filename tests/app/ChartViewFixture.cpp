/*
 * Runs tests against the real chart view: SetUp builds the object manager, the chart manager and
 * the shell, and TearDown takes them down in reverse. A test installs a chart file where it lies,
 * opens the resulting record through the application and gets the view back. The view can then be
 * brought to a known client size and its painted content compared, pixel by pixel, with the chart
 * drawn directly.
 */
#include "tests/app/ChartViewFixture.h"

#include "tests/app/AppShell.h"

#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/noaa/NOAAMercatorRasterChartBase.h"
#include "model/core/ErrorReport.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Help.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

// Q_INIT_RESOURCE declares a function of the global namespace.
static void InitSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace helmora::test {

ChartViewTest::ChartViewTest()
    : m_chartDir((TestDir() / "charts").string() + "/"), m_settings(TestDir() / "helmora.ini", m_chartDir)
{
}

void ChartViewTest::SetUp()
{
    m_boxes.EchoToStderr(true);
    InitSymbolResources();
    SetHintBroadcastShutdown(false);
    CreateNavObjectManager();
    m_manager = std::make_unique<CChartManager>();
    m_frame = StartAppShell(760, [] { return new CCorvexView; });
    ASSERT_NE(m_frame, nullptr);
    InstallChartViewHooks();
    Pump();
}

void ChartViewTest::TearDown()
{
    // The windows close first because their views were opened on records of m_manager, which is
    // destroyed only afterwards.
    EndAppShell(m_frame);
    CNOAAMercatorRasterChartBase::SetOpenChartQuery({});
    m_manager.reset();
    DeleteNavObjectManager();
}

CInstalledChart* ChartViewTest::InstallInPlace(const std::filesystem::path& file)
{
    // parent_path() has no trailing separator, so one is added: /x/noaa/a.kap is passed as folder
    // "/x/noaa/" and name "a.kap".
    return m_manager->InstallNOAAChart(file.parent_path().string() + "/", m_chartDir, file.filename().string(), true,
                                       false);
}

CInstalledChart* ChartViewTest::GridRecord() const
{
    for (CInstalledChart* record : m_manager->m_records)
        if (record->IsKindOf<CInstalledChartEmpty>())
            return record;
    return nullptr;
}

CCorvexView* ChartViewTest::Open(CInstalledChart* record, std::int32_t mode)
{
    if (!record)
        return nullptr;
    // The cast also turns a view of another class into null, so callers need to check only the
    // pointer.
    auto* view = dynamic_cast<CCorvexView*>(theApp.OpenChartView(record, mode, nullptr, false));
    Pump();
    return view;
}

CCorvexView* ChartViewTest::OpenFixture(const std::string& name, std::int32_t mode)
{
    const auto fixtures = FixturesDir();
    if (!fixtures)
        return nullptr;
    return Open(InstallInPlace(*fixtures / "charts" / "noaa" / name), mode);
}

void ChartViewTest::SetClientSize(CCorvexView& view, int w, int h)
{
    pf::ChildFrame* frame = view.GetParentFrame();
    if (!frame)
        return;
    // Only the frame can be resized, so it is changed by what the view lacks: a view of 500 x 300
    // wanted at 640 x 480 makes the frame 140 wider and 180 higher. The new layout may again be
    // off, hence the repeat, for three rounds at most.
    for (int i = 0; i < 3 && (view.width() != w || view.height() != h); ++i) {
        frame->resize(frame->width() + (w - view.width()), frame->height() + (h - view.height()));
        Pump();
    }
}

QImage ChartViewTest::Shown(CCorvexView& view)
{
    view.repaint();
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage ChartViewTest::ChartPicture(const CCorvexView& view)
{
    QImage picture(view.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Filling it keeps the places the chart leaves undrawn
    // predictable, and a view without a chart gives an all-white picture.
    picture.fill(Qt::white);
    if (CChartBase* chart = view.Chart()) {
        pf::Dc dc(picture);
        chart->Draw(dc, view.ClientRect());
    }
    return picture;
}

void ChartViewTest::Pump(int ms)
{
    PumpEvents(ms);
}

std::string ChartViewTest::FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    // Scans row by row, so the pixel reported is the leftmost one in the topmost differing row.
    // The mask drops the alpha byte: 0xFF102030 and 0x00102030 count as equal.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return pf::Format("pixel %d %d: %06X against %06X", x, y, a.pixel(x, y) & 0xFFFFFF,
                                  b.pixel(x, y) & 0xFFFFFF);
    return "";
}

} // namespace helmora::test
