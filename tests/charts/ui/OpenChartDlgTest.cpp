// The Open Chart dialog over a chart manager whose records are the shared fixtures' real
// charts installed in place (two of them with their QuickViews), a synthetic Maptech
// chart, a record of a lower-case name and the plotting grid. The dialog runs modally,
// driven by the modal driver; what it shows is read back from its controls.
#include "charts/ui/OpenChartDlg.h"

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "model/core/AppSettings.h"
#include "platform/widgets/DialogUnits.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/ListBox.h"
#include "tests/charts/manager/ChartManagerSupport.h"
#include "tests/charts/support/MaptechWriter.h"
#include "tests/support/GuiCharts.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/GuiPixels.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace helmora::test;

namespace {

// Begins with a lower-case 'm', which byte order places after the capitals; the test of the list's
// order depends on that.
constexpr const char* kLowerCaseName = "mid-ocean practice chart";

// Uses EXPECT because ASSERT needs a function that returns void: for a widget of another class the
// failure is recorded and null is returned.
COpenChartDlg* Dlg(QWidget* w)
{
    auto* dlg = qobject_cast<COpenChartDlg*>(w);
    EXPECT_NE(dlg, nullptr);
    return dlg;
}

pf::ListBox* ListOf(QWidget* w)
{
    return Dlg(w)->ItemAs<pf::ListBox>(COpenChartDlg::kIdList);
}

// Reads the names from top to bottom, so a comparison with this vector checks the order of the
// rows as well as their content. An empty list gives an empty vector.
std::vector<std::string> Rows(QWidget* w)
{
    std::vector<std::string> rows;
    pf::ListBox* list = ListOf(w);
    for (int i = 0; list && i < list->GetCount(); ++i)
        rows.push_back(list->GetText(i));
    return rows;
}

bool Enabled(QWidget* w, int id)
{
    return Dlg(w)->Item(id)->isEnabled();
}

// True only while the dialog itself is on screen, since a child of a hidden window is not visible
// either; call it from steps that run before the dialog ends.
bool Visible(QWidget* w, int id)
{
    return Dlg(w)->Item(id)->isVisible();
}

// Moves the focus out of an edit as Tab does.
void LeaveEdit(QWidget* w, int id)
{
    // The event goes straight to the edit and is handled before sendEvent returns, so a message
    // box it causes has been answered by then. Qt's own focus widget is not moved by this, which
    // lets a test leave the same edit several times in a row.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Dlg(w)->Item(id), &out);
}

// SetUp fills a chart manager with seven records and keeps a pointer to each. A test then stores
// the List All setting, calls Run with a position, and does its clicks and checks in the steps,
// which execute while the dialog's modal loop is running. Records and settings outlive a single
// Run, so a later dialog in the same test sees what an earlier one changed.
class OpenChartDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto fixtures = FixturesDir();
        if (!fixtures)
            GTEST_SKIP() << "shared fixtures not found (set HELMORA_FIXTURES or provide ../shared/fixtures)";
        m_settings.emplace(TestDir() / "helmora.ini", m_chartDir);
        m_manager = std::make_unique<CChartManager>();
        const std::string noaa = (*fixtures / "charts" / "noaa").string() + "/";
        const std::string linz = (*fixtures / "charts" / "linz").string() + "/";
        m_southwestPass = Install(noaa, "11361_2.KAP", true);
        m_bringier = Install(noaa, "11370_3.KAP", false);
        m_chicago = Install(noaa, "14926_31.KAP", false);
        m_tasman = Install(linz, "NZ61401.KAP", true);
        // A fatal failure in SetUp keeps the test body from running, so the tests use these
        // pointers without checking them for null.
        ASSERT_TRUE(m_southwestPass && m_bringier && m_chicago && m_tasman);

        MaptechHeaderSpec spec;
        spec.lastColumn = 'A';
        spec.rowsText = "01";
        MaptechTestChart maptech = MakeMaptechTestChart(TestDir() / "medium", "PUGET001", spec, 3);
        ASSERT_TRUE(maptech.record);
        // The record is moved into the manager's list; m_maptech only points at it and must not be
        // deleted.
        m_maptech = m_manager->m_records.Append(std::move(maptech.record));

        m_lowerCase = m_manager->m_records.Append(MakeChartRecord(kLowerCaseName, 20000, 11.0, 10.0, 51.0, 50.0));
        // The grid is not appended here. It is found by its type among the records the list
        // already holds.
        for (CInstalledChart* r : m_manager->m_records)
            if (r->IsKindOf<CInstalledChartEmpty>())
                m_grid = r;
        ASSERT_NE(m_grid, nullptr);
        // Starts each test with the list filtered by position. A test that needs the charts
        // regardless of position stores "T" before it calls Run, because the dialog takes the
        // setting when it opens.
        g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "F");
    }

    // Both directories are passed with their trailing slash, apart from the file name. A null
    // result is caught by the ASSERT in SetUp.
    CInstalledChart* Install(const std::string& dir, const std::string& file, bool quickView)
    {
        return m_manager->InstallNOAAChart(dir, m_chartDir, file, true, quickView);
    }

    // A position well inside a north-up record.
    static LatLon Inside(const CInstalledChart* r)
    {
        // The mean of two opposite corners: latitudes 30 and 29 give 29.5. This holds for records
        // that do not cross the 180 degree meridian, where longitudes 179 and -179 would average
        // to 0.
        return {(r->m_cornerNW.latitude + r->m_cornerSE.latitude) / 2,
                (r->m_cornerNW.longitude + r->m_cornerSE.longitude) / 2};
    }

    // Runs the dialog at the position; `steps` run on it, then it is cancelled unless a
    // step ended it.
    std::optional<OpenChartChoice> Run(const LatLon& position, const std::function<void(QWidget*)>& steps,
                                       bool thenCancel = true)
    {
        // The script has to be complete before RunOpenChartDialog is called, because that call
        // does not return until the dialog has ended.
        ModalDriver driver;
        auto& script = driver.Expect("130").Do(steps);
        // With thenCancel false the steps must end the dialog themselves, by OK or a double click.
        if (thenCancel)
            script.Do([](QWidget* w) {
                // A dialog that a step has already closed is hidden, and Cancel (item 2) is then
                // left alone.
                if (w->isVisible())
                    static_cast<QAbstractButton*>(Dlg(w)->Item(2))->click();
            });
        // Empty when the dialog was cancelled, so tests that only look at the controls ignore the
        // result.
        std::optional<OpenChartChoice> choice = RunOpenChartDialog(position, false);
        driver.Verify();
        return choice;
    }

    // Selects the row of a record as the user does.
    static void Select(QWidget* w, const CInstalledChart* record)
    {
        // The row is looked up by name because its index depends on the sorting and on the filter
        // in force. With several equal names the first match is taken.
        pf::ListBox* list = ListOf(w);
        const int row = list->findItems(QString::fromStdString(record->m_name), Qt::MatchExactly).isEmpty()
                            ? -1
                            : list->row(list->findItems(QString::fromStdString(record->m_name), Qt::MatchExactly)[0]);
        // ASSERT leaves only Select, not the steps that called it: for a record that is not listed
        // the failure is recorded, the selection stays as it was and the steps go on.
        ASSERT_GE(row, 0) << record->m_name;
        list->SetCurSel(row);
        // Emitted by hand after the selection is set from code, so that the dialog updates its
        // frame box, preview and technical data as it does after a click.
        emit list->selChange();
    }

    std::string m_chartDir = (TestDir() / "charts").string() + "/";
    // Optional because it is built in SetUp, after the check that the fixtures exist.
    std::optional<chartman_test::TestSettings> m_settings;
    // Answers the dialog's message boxes from a script and records them, so a test can check how
    // many appeared and with what text.
    ScriptedMessageBoxes m_boxes;
    // Declared after the settings and the boxes and therefore destroyed before them. The record
    // pointers below point into this manager and are valid only as long as it lives.
    std::unique_ptr<CChartManager> m_manager;
    CInstalledChart* m_southwestPass = nullptr;  // 11361_2, north-up
    CInstalledChart* m_bringier = nullptr;       // 11370_3, skewed
    CInstalledChart* m_chicago = nullptr;        // 14926_31, polyconic and skewed
    CInstalledChart* m_tasman = nullptr;         // NZ61401, north-up
    CInstalledChart* m_maptech = nullptr;
    CInstalledChart* m_lowerCase = nullptr;
    CInstalledChart* m_grid = nullptr;
};

// Opens a new dialog for each case and compares the rows, the first selection, the focus and the
// state of the position controls.
TEST_F(OpenChartDlgTest, TheListHoldsTheChartsAtThePositionInNameOrderWithoutRegardToCase)
{
    struct Case {
        const char* name;
        LatLon position;
        bool listAll;
        std::vector<const CInstalledChart*> expected;  // in the order shown
        // Null where the text is not compared; the undefined position must leave the edit empty.
        const char* latitudeText;
    };
    const LatLon inSouthwestPass = Inside(m_southwestPass);
    // The grid's name starts with '<', which sorts after digits and before letters, so it stands
    // between the numbered charts and the named ones. With an undefined position the two skewed
    // charts, 11370_3 and 14926_31, are left out.
    const Case cases[] = {
        {"inside 11361_2 only", inSouthwestPass, false, {m_southwestPass, m_grid}, nullptr},
        {"outside every chart", {-40.0, 10.0}, false, {m_grid}, "40 00.000 S"},
        {"undefined: the grid and the north-up charts", {}, false,
         {m_southwestPass, m_grid, m_lowerCase, m_tasman, m_maptech}, ""},
        {"List All", inSouthwestPass, true,
         {m_southwestPass, m_bringier, m_chicago, m_grid, m_lowerCase, m_tasman, m_maptech}, nullptr},
    };
    // "mid-ocean ..." sorts before "NZ61401 ..." only without regard to case.
    ASSERT_LT(std::string("NZ"), std::string(kLowerCaseName));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, c.listAll ? "T" : "F");
        std::vector<std::string> expected;
        for (const CInstalledChart* r : c.expected)
            expected.push_back(r->m_name);
        Run(c.position, [&](QWidget* w) {
            EXPECT_EQ(Rows(w), expected);
            // The dialog opens with its first row selected, so the preview and the technical data
            // have a record from the start.
            EXPECT_EQ(ListOf(w)->GetCurSel(), 0);
            EXPECT_EQ(Dlg(w)->SelectedRecord(), c.expected.front());
            EXPECT_EQ(w->focusWidget(), ListOf(w)) << "the focus on the list";
            EXPECT_EQ(Dlg(w)->IsChecked(COpenChartDlg::kIdListAll), c.listAll);
            // Under List All the position plays no part, so both edits and their radio button or
            // label are disabled.
            for (int id : {COpenChartDlg::kIdLatitude, COpenChartDlg::kIdLongitude, COpenChartDlg::kIdAvailableAt})
                EXPECT_EQ(Enabled(w, id), !c.listAll) << id;
            if (c.latitudeText) {
                EXPECT_EQ(Dlg(w)->GetItemText(COpenChartDlg::kIdLatitude), c.latitudeText);
            }
        });
    }

    // Only "T" checks List All; clicking it refills the list and switches the edits.
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "t");
    Run(inSouthwestPass, [&](QWidget* w) {
        EXPECT_FALSE(Dlg(w)->IsChecked(COpenChartDlg::kIdListAll));
        static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdListAll))->click();
        // Seven is the number of records SetUp leaves in the manager, so nothing is filtered out.
        EXPECT_EQ(Rows(w).size(), 7u);
        EXPECT_FALSE(Enabled(w, COpenChartDlg::kIdLatitude));
        static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdListAll))->click();
        // The position filters again: 11361_2 and the grid, as in the first case.
        EXPECT_EQ(Rows(w).size(), 2u);
        EXPECT_TRUE(Enabled(w, COpenChartDlg::kIdLongitude));
    });
}

// The dialog keeps two values: the user's last choice, and the state in force for the selected
// record. Skewed charts force the box on and the grid forces it off, both with the box disabled;
// north-up charts take the user's choice. A forced state must not overwrite that choice.
TEST_F(OpenChartDlgTest, FrameCheckBoxIsForcedForFramedChartsAndOtherwiseFollowsTheUser)
{
    // The charts lie far apart, so no single position would list them together.
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "T");
    Run({}, [&](QWidget* w) {
        auto* frame = static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdFrame));
        EXPECT_EQ(Dlg(w)->SelectedRecord(), m_southwestPass) << "digits sort before '<'";
        Select(w, m_grid);
        EXPECT_FALSE(frame->isChecked());
        EXPECT_FALSE(frame->isEnabled());

        Select(w, m_southwestPass);
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_FALSE(frame->isChecked());
        frame->click();  // the user's choice: framed
        EXPECT_TRUE(Dlg(w)->m_userFrameChoice);

        struct Step {
            const CInstalledChart* record;
            bool checked;
            bool enabled;
        };
        // Run in order after the click above: the choice is now "framed", survives two forced
        // charts, is hidden by the grid's forced "off" and comes back on NZ61401.
        const Step steps[] = {
            {m_chicago, true, false},
            {m_bringier, true, false},
            {m_southwestPass, true, true},  // back to the user's last choice
            {m_grid, false, false},
            {m_tasman, true, true},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.record->m_name);
            Select(w, s.record);
            EXPECT_EQ(frame->isChecked(), s.checked);
            EXPECT_EQ(frame->isEnabled(), s.enabled);
            // The stored state has to agree with the box even when the box is disabled.
            EXPECT_EQ(Dlg(w)->m_frameChoice, s.checked);
        }
        frame->click();  // cleared by the user on NZ61401
        // Passing over a chart that forces the frame shows that the cleared choice is kept: the
        // box is checked here and unchecked again on 11361_2.
        Select(w, m_bringier);
        EXPECT_TRUE(frame->isChecked());
        Select(w, m_southwestPass);
        EXPECT_FALSE(frame->isChecked());
    });
}

// Walks through records with a picture, without one and with a path to a file that is gone, then
// checks where and in what colours a picture is painted.
TEST_F(OpenChartDlgTest, PreviewShowsTheQuickViewOrOffersToMakeOne)
{
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "T");
    ASSERT_FALSE(m_southwestPass->m_quickViewPath.empty());
    ASSERT_TRUE(m_bringier->m_quickViewPath.empty());
    // A path that is set while its file does not exist must be treated like an empty path, not
    // only the empty path itself.
    m_lowerCase->m_quickViewPath = (TestDir() / "thumbs" / "MISSING.BMP").string();
    struct Case {
        const CInstalledChart* record;
        bool preview;
        bool createShown;
        bool quickViewChecked;
        bool quickViewEnabled;
    };
    Run({}, [&](QWidget* w) {
        // The grid stands first and last: the second time it follows a chart with a picture and
        // shows that the old preview is dropped. It gets the "not available" text but no Create
        // button, and its QuickView box is disabled. A chart without a picture leaves that box
        // enabled but unchecked.
        const Case cases[] = {
            {m_grid, false, false, false, false},
            {m_southwestPass, true, false, true, true},
            {m_bringier, false, true, false, true},   // no QuickView made
            {m_lowerCase, false, true, false, true},  // its file is missing
            {m_tasman, true, false, true, true},
            {m_grid, false, false, false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.record->m_name);
            Select(w, c.record);
            COpenChartDlg* dlg = Dlg(w);
            EXPECT_EQ(dlg->m_preview != nullptr, c.preview);
            EXPECT_EQ(dlg->m_createButtonShown, c.createShown);
            // The dialog's flag and the button on screen are checked separately, as the flag alone
            // would not show that the button really appeared.
            EXPECT_EQ(Visible(w, COpenChartDlg::kIdCreateQuickView), c.createShown);
            EXPECT_EQ(Visible(w, COpenChartDlg::kIdNotAvailable), !c.preview);
            EXPECT_EQ(dlg->IsChecked(COpenChartDlg::kIdQuickView), c.quickViewChecked);
            EXPECT_EQ(Enabled(w, COpenChartDlg::kIdQuickView), c.quickViewEnabled);
        }
        EXPECT_EQ(m_boxes.Count(), 0u) << "the preview reports nothing";

        // The picture at its place: fitted into the area (both sides divided by the larger
        // ratio when it is too big), at half the free width and height, in its colours.
        Select(w, m_tasman);
        COpenChartDlg* dlg = Dlg(w);
        QWidget* frame = dlg->Item(COpenChartDlg::kIdPreview);
        const pf::Rect area = dlg->PreviewArea();
        // The area is the frame less a margin of 2 pixels on each side, in the frame's own
        // coordinates.
        EXPECT_EQ(area, (pf::Rect{2, 2, frame->width() - 2, frame->height() - 2}));
        const pf::Rect& image = dlg->m_preview->ImageRect();
        std::int32_t fw = image.Width(), fh = image.Height();
        // An example: a picture of 400 x 300 in an area of 200 x 100 has the ratios 2 and 3.
        // Dividing both sides by 3 gives 133 x 100, with the fraction cut off, so the proportions
        // are kept. A picture that fits is not enlarged.
        if (fw > area.Width() || fh > area.Height()) {
            const double f = std::max(double(fw) / area.Width(), double(fh) / area.Height());
            fw = std::int32_t(fw / f);
            fh = std::int32_t(fh / f);
        }
        const pf::Rect place = dlg->PicturePlacement();
        EXPECT_EQ(place.Width(), fw);
        EXPECT_EQ(place.Height(), fh);
        // Half the free space, but never less than the margin: a width of 133 in an area of 200
        // gives 33, while a picture as wide as the area gives 0, which is raised to 2.
        EXPECT_EQ(place.left, std::max(2, (area.Width() - fw) / 2));
        EXPECT_EQ(place.top, std::max(2, (area.Height() - fh) / 2));

        const QImage shot = Grab(frame);
        const pf::COLORREF face = dlg->m_backgroundBrush.color;
        // The background is required at this pixel only when the picture begins further right;
        // otherwise the picture may cover it.
        EXPECT_EQ(PixelAt(shot, 3, 3) == face || place.left <= 3, true);
        // The picture's own colours inside its place, none of the face's box there.
        const QImage& picture = dlg->m_preview->Bitmap().Image();
        // Samples each seventh pixel in both directions and stays one pixel inside the edges,
        // where scaling is least exact.
        int matching = 0, total = 0;
        for (int y = place.top + 1; y < place.bottom - 1; y += 7)
            for (int x = place.left + 1; x < place.right - 1; x += 7) {
                // Maps a screen pixel back to the source: with 400 source columns shown in 133, an
                // offset of 10 gives 10 * 400 / 133 = 30.
                const int sx = (x - place.left) * image.Width() / place.Width();
                const int sy = (y - place.top) * image.Height() / place.Height();
                const QRgb want = picture.pixel(sx, sy);
                const pf::COLORREF got = PixelAt(shot, x, y);
                ++total;
                matching += got == pf::RGB(qRed(want), qGreen(want), qBlue(want));
            }
        // Requires enough samples for the share below to mean something. Of 60 samples at least 55
        // must match; the rest may differ because scaling can round to a neighbouring source
        // pixel.
        ASSERT_GT(total, 50);
        EXPECT_GT(matching, total * 9 / 10);
    });
}

// Compares the whole text for three kinds of record, then single lines against fixed values, and
// last the text the dialog shows.
TEST_F(OpenChartDlgTest, TechnicalDataOfEachKindOfRecord)
{
    // A static_cast checks nothing at run time; it relies on SetUp having made these records with
    // exactly these classes.
    auto* swp = static_cast<CInstalledChartNOAARaster*>(m_southwestPass);
    auto* mt = static_cast<CInstalledChartMaptech*>(m_maptech);
    // The expected text of a NOAA record. Scale and skew are passed in as text, so their
    // formatting is checked against literals instead of being computed a second time. The borders
    // come from the calibration corners: top and left from the north-west, bottom from the
    // south-west and right from the south-east.
    const auto noaaText = [](const CInstalledChartNOAARaster& r, const char* scale, const char* skew) {
        return "Chart Path\r\n\t" + r.m_chartPath + "\r\n\r\nTechnical Data\r\n\tSource Scale:\t1:" + scale +
               "\r\n\tGeodetic Datum:\t" + r.m_geodeticDatum + "\r\n\tDepth Units:\t" + r.m_depthUnits +
               "\r\n\tSounding Datum:\t" + r.m_soundingDatum + "\r\n\tProjection:\t" + r.m_projection +
               "\r\n\tSkew Angle:\t" + skew + "\r\n\r\nChart Boundaries\r\n\tTop Border Lat:\t" +
               r.m_calNW.position.FormatLatitude() + "\r\n\tLeft Border Lon:\t" + r.m_calNW.position.FormatLongitude() +
               "\r\n\tBottom Border Lat:\t" + r.m_calSW.position.FormatLatitude() + "\r\n\tRight Border Lon:\t" +
               r.m_calSE.position.FormatLongitude() + "\r\n\r\nChart Edition Data\r\n\tPaper Chart Edition:\t\t" +
               r.m_sourceEdition + "\r\n\tRaster Chart Image Edition:\t" + r.m_rasterEdition +
               "\r\n\tPaper Chart Correction Date:\t" + r.m_editionDate;
    };
    struct Case {
        const CInstalledChart* record;
        std::string expected;
    };
    auto* bringier = static_cast<CInstalledChartNOAARaster*>(m_bringier);
    // The grid has neither a path nor boundaries. The Maptech text leaves out the sounding datum,
    // the skew and the edition, and takes its borders from the record's corners instead of
    // calibration points. None of the three ends with a line break.
    const Case cases[] = {
        {m_southwestPass, noaaText(*swp, "40000", "0.000000")},
        {m_grid, "Technical Data\r\n\tSource Scale:\t1:2500\r\n\tGeodetic Datum:\tWGS84\r\n\tProjection:\tMERCATOR"},
        {m_maptech, "Chart Path\r\n\t" + mt->m_headerPath + "\r\n\r\nTechnical Data\r\n\tSource Scale:\t1:40000" +
                        "\r\n\tGeodetic Datum:\t" + mt->m_datum + "\r\n\tDepth Units:\t" + mt->m_depthUnits +
                        "\r\n\tProjection:\t" + mt->m_projection + "\r\n\r\nChart Boundaries\r\n\tTop Border Lat:\t" +
                        mt->m_cornerNW.FormatLatitude() + "\r\n\tLeft Border Lon:\t" + mt->m_cornerNW.FormatLongitude() +
                        "\r\n\tBottom Border Lat:\t" + mt->m_cornerSW.FormatLatitude() + "\r\n\tRight Border Lon:\t" +
                        mt->m_cornerSE.FormatLongitude()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record->m_name);
        EXPECT_EQ(OpenChartTechnicalData(*c.record), c.expected);
    }
    // The skew with six decimals: the header's SK=302.69 (as fitted at install, within a
    // degree of it) printed as printf's "%f" does.
    const std::string bringierText = OpenChartTechnicalData(*bringier);
    char skew[64];
    // The record's own value is printed, not the header's, because the fitted angle differs
    // slightly from it.
    std::snprintf(skew, sizeof skew, "%f", bringier->m_skew);
    EXPECT_EQ(bringierText, noaaText(*bringier, "40000", skew));
    EXPECT_NEAR(bringier->m_skew, 302.69, 1.0);

    // Scales and projections as the fixtures' README gives them.
    struct Readme {
        // Literals, unlike the texts above that reuse the record's fields, so a field that was
        // read wrongly at install is noticed here.
        const CInstalledChart* record;
        const char* scale;
        const char* projection;
    };
    const Readme readme[] = {
        {m_southwestPass, "1:40000", "MERCATOR"},
        {m_bringier, "1:40000", "MERCATOR"},
        {m_chicago, "1:60000", "POLYCONIC"},
        {m_tasman, "1:100000", "MERCATOR"},
    };
    for (const Readme& r : readme) {
        SCOPED_TRACE(r.record->m_name);
        const QString text = QString::fromStdString(OpenChartTechnicalData(*r.record));
        // The line break belongs to the search: without it "1:40000" would also be found in
        // "1:400000".
        EXPECT_TRUE(text.contains(QString("\tSource Scale:\t") + r.scale + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("\tProjection:\t") + r.projection + "\r\n", Qt::CaseInsensitive));
    }

    // In the dialog: the same text with plain line breaks, tab stops every 32 dialog units.
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "F");
    Run(Inside(m_southwestPass), [&](QWidget* w) {
        Select(w, m_southwestPass);
        auto* edit = Dlg(w)->ItemAs<QPlainTextEdit>(COpenChartDlg::kIdTechnicalData);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        QString want = QString::fromStdString(noaaText(*swp, "40000", "0.000000"));
        // QPlainTextEdit separates its lines with a single "\n", so the expected text has to be
        // converted before it is compared.
        want.replace("\r\n", "\n");
        EXPECT_EQ(edit->toPlainText(), want);
        // A horizontal dialog unit is a quarter of the base width: with a base width of 8 pixels a
        // tab stop is 32 * 8 / 4 = 64 pixels.
        EXPECT_EQ(edit->tabStopDistance(), pf::MulDiv(32, Dlg(w)->BaseUnits().cx, 4));
    });
}

// The text under a German locale, in a process of its own (the parent compares).
TEST(OpenChartTechnicalDataChild, PrintsTheSkewedChart)
{
    std::setlocale(LC_ALL, "");
    auto fixtures = FixturesDir();
    ASSERT_TRUE(fixtures);
    chartman_test::TestSettings settings(TestDir() / "helmora.ini", (TestDir() / "charts").string() + "/");
    CChartManager manager;
    CInstalledChart* r = manager.InstallNOAAChart((*fixtures / "charts" / "noaa").string() + "/",
                                                  (TestDir() / "charts").string() + "/", "11370_3.KAP", true, false);
    ASSERT_TRUE(r);
    // The markers let the parent cut the text out of the test runner's own output.
    std::cout << "<<" << OpenChartTechnicalData(*r) << ">>" << std::endl;
}

// Makes the text here, has a second process with German settings make it again, and compares the
// two byte for byte. The number that could differ is the skew angle, where a decimal comma might
// appear.
TEST_F(OpenChartDlgTest, TechnicalDataIsTheSameUnderAGermanLocale)
{
    const std::string here = OpenChartTechnicalData(*m_bringier);
    // Makes sure that the text contains a decimal point at all; without one the comparison could
    // not show a difference.
    ASSERT_NE(here.find("Skew Angle:\t302."), std::string::npos);
    ProcessOptions options;
    // These variables are set for the child; the parent's own locale is put back before the child
    // starts.
    options.env = {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}};
    char probe[32];
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null and changes nothing when the locale is missing, so the test can be
    // skipped without restoring anything.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    std::snprintf(probe, sizeof probe, "%f", 1.5);
    // Restored before the ASSERT below, which may leave the function and would otherwise pass the
    // German locale on to later tests.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_STREQ(probe, "1,500000") << "the locale prints decimal commas";
    // Starts the running test program again with a filter that selects only the child test.
    const ProcessResult child = RunProcess(
        {"/proc/self/exe", "--gtest_filter=OpenChartTechnicalDataChild.PrintsTheSkewedChart"}, options);
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    // If the first marker is missing, begin is npos and the search from there fails too, so the
    // single ASSERT on end covers both. The comparison then skips the two characters of the
    // opening marker.
    const std::size_t begin = child.out.find("<<");
    const std::size_t end = child.out.find(">>", begin);
    ASSERT_NE(end, std::string::npos) << child.out;
    // The chart's path is the same in both processes: the fixture is read in place.
    EXPECT_EQ(child.out.substr(begin + 2, end - begin - 2), here);
}

// Types bad and good coordinates and leaves the edits. An edit is checked only if it is marked as
// modified, so that mark decides whether a box may appear.
TEST_F(OpenChartDlgTest, PositionEditsAreCheckedWhenTheyLoseTheFocus)
{
    const LatLon start = Inside(m_southwestPass);
    const LatLon tasman = Inside(m_tasman);
    std::string oldLatitude;
    // A bad latitude: one box with the whole text; OK leaves the edit marked, with the focus.
    m_boxes.Script({IDOK, IDCANCEL});
    Run(start, [&](QWidget* w) {
        auto* lat = Dlg(w)->ItemAs<QLineEdit>(COpenChartDlg::kIdLatitude);
        oldLatitude = lat->text().toStdString();
        lat->setFocus();
        // The text is deleted and typed as a user would do it, because QLineEdit::setText clears
        // the modified mark and the check would then be passed over.
        lat->selectAll();
        lat->del();
        QTest::keyClicks(lat, "28 55.000 X");
        LeaveEdit(w, COpenChartDlg::kIdLatitude);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().caption, "Invalid Format");
        EXPECT_EQ(m_boxes.Last().text,
                  "Incorrect format for latitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is "
                  "Minutes, S is Seconds, DIR is Direction (N, S, E, W, as appropriate).\n\nPress OK to enter a new "
                  "value or Cancel to use the old value and continue.");
        EXPECT_EQ(m_boxes.Last().type & MB_TYPEMASK, MB_OKCANCEL);
        EXPECT_EQ(w->focusWidget(), lat);
        // The mark has to stay after OK, or leaving the edit again would let the bad text through
        // unchecked.
        EXPECT_TRUE(lat->isModified());
        EXPECT_EQ(lat->text().toStdString(), "28 55.000 X");
        // Cancel: the old value's text comes back and the mark goes.
        LeaveEdit(w, COpenChartDlg::kIdLatitude);
        ASSERT_EQ(m_boxes.Count(), 2u);
        EXPECT_EQ(lat->text().toStdString(), oldLatitude);
        EXPECT_FALSE(lat->isModified());
        LeaveEdit(w, COpenChartDlg::kIdLatitude);
        EXPECT_EQ(m_boxes.Count(), 2u) << "not modified: no box";
        // Rejected text does not reach the position: 11361_2 and the grid are still listed.
        EXPECT_EQ(Rows(w).size(), 2u);
    });
    EXPECT_EQ(LatLon(start.latitude, 0).FormatLatitude(), oldLatitude);

    // A bad longitude gives the longitude's text.
    m_boxes.Clear();
    m_boxes.Script({IDCANCEL});
    Run(start, [&](QWidget* w) {
        auto* lon = Dlg(w)->ItemAs<QLineEdit>(COpenChartDlg::kIdLongitude);
        lon->setFocus();
        lon->selectAll();
        lon->del();
        QTest::keyClicks(lon, "nowhere");
        LeaveEdit(w, COpenChartDlg::kIdLongitude);
    });
    ASSERT_EQ(m_boxes.Count(), 1u);
    // rfind with position 0 looks only at the start of the text, so this is a test for a prefix.
    EXPECT_EQ(m_boxes.Last().text.rfind("Incorrect format for longitude. Format: DDD MM.MMM DIR", 0), 0u);

    // Good values refill the list, one coordinate at a time.
    m_boxes.Clear();
    Run(start, [&](QWidget* w) {
        auto* lat = Dlg(w)->ItemAs<QLineEdit>(COpenChartDlg::kIdLatitude);
        auto* lon = Dlg(w)->ItemAs<QLineEdit>(COpenChartDlg::kIdLongitude);
        lat->setFocus();
        lat->selectAll();
        lat->del();
        QTest::keyClicks(lat, QString::fromStdString(LatLon(tasman.latitude, 0).FormatLatitude()));
        LeaveEdit(w, COpenChartDlg::kIdLatitude);
        EXPECT_FALSE(lat->isModified());
        // The new latitude is already combined with the old longitude, and no chart covers that
        // point; only the grid remains.
        EXPECT_EQ(Rows(w), std::vector<std::string>{m_grid->m_name}) << "a latitude of New Zealand on the Mississippi";
        lon->setFocus();
        lon->selectAll();
        lon->del();
        QTest::keyClicks(lon, QString::fromStdString(LatLon(0, tasman.longitude).FormatLongitude()));
        LeaveEdit(w, COpenChartDlg::kIdLongitude);
        EXPECT_EQ(Rows(w), (std::vector<std::string>{m_grid->m_name, m_tasman->m_name}));
        // The text holds thousandths of a minute, and one of those is about 0.00002 degree, so
        // what is lost by formatting stays far below the tolerance.
        EXPECT_NEAR(Dlg(w)->m_position.latitude, tasman.latitude, 0.001);
    });
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// Ends the dialog with OK under List All and with a position, then tries OK with no selection.
TEST_F(OpenChartDlgTest, OkGivesTheChoice)
{
    // With List All: the position comes back undefined and the setting is "T".
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "F");
    std::optional<OpenChartChoice> choice = Run(
        Inside(m_southwestPass),
        [&](QWidget* w) {
            static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdListAll))->click();
            Select(w, m_tasman);
            static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdMaximized))->click();
            // Item 1 is OK. The steps end the dialog here, which is why Run is told not to cancel
            // it.
            static_cast<QAbstractButton*>(Dlg(w)->Item(1))->click();
        },
        false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->record, m_tasman);
    EXPECT_TRUE(choice->position.IsUndefined());
    // A north-up chart whose frame box is not checked opens in the same mode as the grid.
    EXPECT_EQ(choice->frameMode, CHART_MODE_GRID);
    EXPECT_TRUE(choice->showQuickView);
    EXPECT_TRUE(choice->maximized);
    // The state of the box is stored by OK, so the next dialog opens with it.
    EXPECT_EQ(g_pSettings->Value(AppSetting::OpenChartListAllCharts), "T");

    // Without: the position as the edits give it, written back in the standard form; the
    // user's frame choice; "F" stored.
    const LatLon at{29.0, 89.5};
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "F");
    choice = Run(
        Inside(m_southwestPass),
        [&](QWidget* w) {
            // The texts are set without a focus event, so OK has to read both edits itself. The
            // list still shows the charts at the old position, and 11361_2 can be selected from
            // it.
            Dlg(w)->SetItemText(COpenChartDlg::kIdLatitude, "29 00.000 N");
            Dlg(w)->SetItemText(COpenChartDlg::kIdLongitude, "89 30W");
            Select(w, m_southwestPass);
            static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdFrame))->click();
            // The box was checked when the chart with its picture was selected, so this click
            // clears it.
            static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdQuickView))->click();
            static_cast<QAbstractButton*>(Dlg(w)->Item(1))->click();
            // After OK the dialog is closed but not yet destroyed, so its edit can still be read
            // within the steps.
            EXPECT_EQ(Dlg(w)->GetItemText(COpenChartDlg::kIdLongitude), "089 30.000 W");
        },
        false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->record, m_southwestPass);
    EXPECT_EQ(choice->frameMode, CHART_MODE_FRAME);
    EXPECT_FALSE(choice->showQuickView) << "cleared by the user";
    EXPECT_FALSE(choice->maximized);
    EXPECT_NEAR(choice->position.latitude, at.latitude, 1e-9);
    EXPECT_NEAR(choice->position.longitude, at.longitude, 1e-9);
    EXPECT_EQ(g_pSettings->Value(AppSetting::OpenChartListAllCharts), "F");

    // Nothing selected: OK does nothing and the dialog stays.
    bool stillOpen = false;
    // Here Run cancels at the end, since the refused OK leaves the dialog open; that is also why
    // the choice comes back empty.
    choice = Run(Inside(m_southwestPass), [&](QWidget* w) {
        ListOf(w)->SetCurSel(-1);
        static_cast<QAbstractButton*>(Dlg(w)->Item(1))->click();
        // Has to be read within the steps, before Run's own click on Cancel hides the dialog.
        stillOpen = w->isVisible();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(choice);
}

// Makes the missing QuickView in two ways, through OK with the QuickView box checked and through
// the Create button.
TEST_F(OpenChartDlgTest, OkWithTheCreateButtonShownMakesTheQuickViewFirst)
{
    // 11361_2 without its QuickView.
    const std::string made = m_southwestPass->m_quickViewPath;
    ASSERT_TRUE(fs::exists(made));
    // The file and the record's path are both removed, which leaves the record like one installed
    // without a QuickView.
    fs::remove(made);
    m_southwestPass->m_quickViewPath.clear();
    std::optional<OpenChartChoice> choice = Run(
        Inside(m_southwestPass),
        [&](QWidget* w) {
            Select(w, m_southwestPass);
            EXPECT_TRUE(Dlg(w)->m_createButtonShown);
            // Without a picture the box starts unchecked; checking it is what asks OK to make the
            // QuickView before the dialog closes.
            static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdQuickView))->click();
            static_cast<QAbstractButton*>(Dlg(w)->Item(1))->click();
        },
        false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->record, m_southwestPass);
    EXPECT_TRUE(choice->showQuickView);
    EXPECT_EQ(fs::path(m_southwestPass->m_quickViewPath).filename(), "11361_2.BMP");
    EXPECT_TRUE(fs::exists(m_southwestPass->m_quickViewPath));

    // The button itself makes it and shows it.
    fs::remove(m_southwestPass->m_quickViewPath);
    m_southwestPass->m_quickViewPath.clear();
    Run(Inside(m_southwestPass), [&](QWidget* w) {
        Select(w, m_southwestPass);
        static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdCreateQuickView))->click();
        EXPECT_NE(Dlg(w)->m_preview, nullptr);
        EXPECT_FALSE(Dlg(w)->m_createButtonShown);
        // Making the picture checks the box by itself, without a click on it.
        EXPECT_TRUE(Dlg(w)->IsChecked(COpenChartDlg::kIdQuickView));
        EXPECT_FALSE(Visible(w, COpenChartDlg::kIdNotAvailable));
    });
    EXPECT_TRUE(fs::exists(m_southwestPass->m_quickViewPath));
}

TEST_F(OpenChartDlgTest, InstallRunsTheInstallerAndRefillsTheList)
{
    ChartManagerHooks hooks = SetChartManagerHooks({});
    int runs = 0;
    // Takes the installer's place: counts its calls and adds one record to the manager it is
    // given.
    hooks.runChartInstaller = [&](CChartManager& manager) {
        ++runs;
        manager.m_records.Append(MakeChartRecord("Added Chart", 10000, 60.0, 59.0, 0.5, -0.5));
    };
    SetChartManagerHooks(std::move(hooks));
    g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, "T");
    Run({}, [&](QWidget* w) {
        EXPECT_EQ(Rows(w).size(), 7u);
        static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdInstall))->click();
        const std::vector<std::string> rows = Rows(w);
        // Eight rows in the same dialog: the list is filled again after the installer returns,
        // without reopening.
        EXPECT_EQ(rows.size(), 8u);
        EXPECT_NE(std::find(rows.begin(), rows.end(), "Added Chart"), rows.end());
    });
    EXPECT_EQ(runs, 1);
    // The hook refers to the local variable runs, so it has to be removed before this test ends.
    SetChartManagerHooks({});
}

TEST_F(OpenChartDlgTest, DoubleClickOpensAndHelpShowsTheDialogsTopic)
{
    const std::string page = (SourceDir() / "res" / "help" / "helmora.html").string();
    // The page has to be set before Help is clicked and is taken away again after the dialog, so
    // later tests do not inherit it.
    pf::Help::SetPages(page, page);
    std::string address;
    std::optional<OpenChartChoice> choice = Run(
        Inside(m_southwestPass),
        [&](QWidget* w) {
            static_cast<QAbstractButton*>(Dlg(w)->Item(COpenChartDlg::kIdHelp))->click();
            // Read while the help is still open; it is closed only after Run has returned.
            address = pf::Help::CurrentAddress();
            EXPECT_TRUE(w->isVisible()) << "help leaves the dialog open";
            pf::ListBox* list = ListOf(w);
            Select(w, m_grid);
            // The double click ends the dialog as OK does, so Run must not cancel it afterwards.
            emit list->dblClk(list->GetCurSel());
        },
        false);
    pf::Help::Close();
    pf::Help::SetPages({}, {});
    // The anchor holds the help context in hexadecimal: 131202 is 0x20082. With its '#' it is 10
    // characters long.
    EXPECT_EQ(address.substr(address.size() - 10), "#ctx-20082") << address;
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->record, m_grid);
    EXPECT_EQ(choice->frameMode, CHART_MODE_GRID);
    EXPECT_FALSE(choice->showQuickView) << "the grid has no QuickView";
}

TEST_F(OpenChartDlgTest, ThePreviewBackgroundFollowsThePalette)
{
    // No chart covers this position, so the grid is selected and the preview shows nothing but its
    // background.
    Run({-40.0, 10.0}, [&](QWidget* w) {
        COpenChartDlg* dlg = Dlg(w);
        QPalette night = dlg->palette();
        night.setColor(QPalette::Button, QColor(40, 0, 0));
        // The dialog must take the new button colour into its brush during this call, because the
        // brush is read on the next line.
        dlg->setPalette(night);
        EXPECT_EQ(dlg->m_backgroundBrush.color, pf::RGB(40, 0, 0));
        const QImage shot = Grab(dlg->Item(COpenChartDlg::kIdPreview));
        EXPECT_EQ(PixelAt(shot, 4, shot.height() - 4), pf::RGB(40, 0, 0)) << "the grid: no picture";
    });
}

// Builds the dialog without running it and checks the controls' numbers and texts that the code
// relies on.
TEST(OpenChartDlgResource, ControlsAndHelpContext)
{
    COpenChartDlg dlg;
    ASSERT_TRUE(dlg.IsValid());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Open Chart");
    EXPECT_EQ(dlg.HelpContext(), 131202u);
    struct Control {
        int id;
        const char* text;
    };
    const Control controls[] = {
        {1421, "&List All Charts"},           {1422, "Charts Available at:"},
        {1988, "Create &QuickView Now"},      {1992, "QuickView Not Available"},
        {1956, "Open &Maximized"},            {1957, "Open with &QuickView Window"},
        {1500, "Open &Chart With Frame"},     {1, "OK"},
        {2, "Cancel"},                        {1184, "&Install..."},
        {1291, "Help"},
    };
    for (const Control& c : controls)
        EXPECT_EQ(dlg.GetItemText(c.id), c.text) << c.id;
    for (int id : {1958, 1959, 1002, 1955, 1549})
        EXPECT_NE(dlg.Item(id), nullptr) << id;
    EXPECT_TRUE(dlg.ItemAs<pf::ListBox>(1002)->IsSorted());
    // The dialog has not been shown, so isVisible would be false for any control; isHidden tells
    // that this one was hidden explicitly.
    EXPECT_TRUE(dlg.Item(1988)->isHidden());
    // The preview frame is big enough for a thumbnail of 100 pixels on its short side.
    const pf::Rect area = dlg.PreviewArea();
    EXPECT_GE(std::min(area.Width(), area.Height()), 100);
}

// False selects the longitude's wording; the latitude's is compared in the test of the position
// edits, through the box itself.
TEST(PositionFormatMessage, IsTheWholeTextOfTheBox)
{
    const std::string tail = "\n\nPress OK to enter a new value or Cancel to use the old value and continue.";
    EXPECT_EQ(PositionFormatMessage(false),
              "Incorrect format for longitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is "
              "Minutes, S is Seconds, DIR is Direction (N, S, E, W, as appropriate)." + tail);
}

} // namespace
