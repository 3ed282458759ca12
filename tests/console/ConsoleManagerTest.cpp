// The console manager over the real main frame, object manager and boat: the panes and
// their ids, the default layout, the hint texts, the fix indicator, the cursor panes and
// the console block.
#include "console/ConsoleManager.h"

#include "app/MainFrame.h"
#include "console/ClockDockPane.h"
#include "console/LatLonDockPane.h"
#include "console/TextDockPane.h"
#include "console/TimerDockPane.h"
#include "model/core/AppSettings.h"
#include "model/core/UnitSettings.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "model/objects/NavRoute.h"
#include "model/vessel/NavBoat.h"
#include "model/vessel/NavVesselBase.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/widgets/DockState.h"
#include "platform/widgets/ToolBar.h"
#include "model/ports/PortDevices.h"
#include "model/ports/PortTable.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/model/ports/PortTestSupport.h"
#include "tests/platform/SerialPortSocat.h"
#include "tests/support/GuiPixels.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <QApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace helmora::test;

namespace {

TEST_F(ConsoleManagerTest, PanesTakeTheirIdsAndTheDefaultLayout)
{
    const std::vector<QDockWidget*> panes = Console().Panes();
    ASSERT_EQ(panes.size(), 25u);
    // Ids count down from the first pane: index 0 has 0xE8FD and index 24 has 0xE8FD - 24 =
    // 0xE8E5. The console block stores these ids, so the order is part of its format.
    for (std::size_t i = 0; i < panes.size(); ++i) {
        EXPECT_EQ(panes[i]->objectName(), QString::number(0xE8FD - int(i))) << i;
        EXPECT_EQ(panes[i]->parentWidget(), m_frame.get());
    }
    // The object and chart toolbars take the two ids directly above the panes' range, so they
    // can't clash with a pane.
    const ConsoleToolbarSlots& bars = Console().Toolbars();
    ASSERT_TRUE(bars[kSystemToolbar] && bars[kObjectToolbar] && bars[kChartToolbar]);
    EXPECT_EQ(bars[kSystemToolbar]->objectName(), QString::number(0xE800));
    EXPECT_EQ(bars[kObjectToolbar]->objectName(), QString::number(0xE8FF));
    EXPECT_EQ(bars[kChartToolbar]->objectName(), QString::number(0xE8FE));
    // Without tabs, a pane dropped on another can't cover it.
    EXPECT_FALSE(m_frame->dockOptions() & QMainWindow::AllowTabbedDocks);
    EXPECT_TRUE(Console().ClockPane()->Timers().IsRunning(1));
    EXPECT_EQ(Console().TimerPane()->Timers().PeriodMs(1), 1000);

    // Docked on the right one below the other: Boat, text panes 0 to 8, Cursor Position.
    std::vector<CConsolePane*> docked{Console().LatLonPane(kPaneBoat)};
    // Nine text panes with Boat and Cursor Position make 11 docked panes; the 14 floated ones
    // below bring the total to 25.
    for (int i = 0; i <= kPaneFix; ++i)
        docked.push_back(Console().TextPane(i));
    docked.push_back(Console().LatLonPane(kPaneCursor));
    // Starts below zero so that a first pane at the very top passes. The strict comparison then
    // proves that each pane lies under the one before.
    int lastTop = -1;
    for (CConsolePane* pane : docked) {
        EXPECT_FALSE(pane->IsFloating()) << pane->objectName().toStdString();
        EXPECT_EQ(m_frame->dockWidgetArea(pane), Qt::RightDockWidgetArea);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_TRUE(pane->m_visible);
        EXPECT_GT(pane->geometry().top(), lastTop);
        lastTop = pane->geometry().top();
    }
    // The rest floated hidden, cascading from the client area's top-left corner.
    std::vector<CConsolePane*> floated;
    for (int i = kPaneSet; i < kTextPaneCount; ++i)
        floated.push_back(Console().TextPane(i));
    floated.push_back(Console().LatLonPane(kPaneActiveWpt));
    floated.push_back(Console().ClockPane());
    floated.push_back(Console().TimerPane());
    ASSERT_EQ(floated.size(), 14u);
    for (CConsolePane* pane : floated) {
        EXPECT_TRUE(pane->IsFloating());
        EXPECT_FALSE(pane->isVisible());
        EXPECT_FALSE(pane->m_visible);
    }
    // The indicator's text waits for its pane to be shown (a hidden pane keeps its text).
    EXPECT_EQ(Text(kPaneFix), "---");
    // MakeFrame applied the layout before the frame was shown, so the indicator's text was not
    // taken. Applied again with the pane visible, it is.
    Console().SetDefaultLayout(*m_frame);
    EXPECT_EQ(Text(kPaneFix), "No GPS");
}

TEST_F(ConsoleManagerTest, FixIndicatorColoursTheInnerRectangle)
{
    struct Case {
        int state;
        const char* text;
        pf::COLORREF colour;
    };
    // COLORREF keeps red in the lowest byte: 0x0000FF is red, 0x00FF00 green and 0x00FFFF yellow.
    // State 7 has no text of its own and stands for an unexpected value, which reads ERROR.
    const Case cases[] = {{0, "GPS OK", 0x00FF00}, {1, "No GPS", 0x0000FF}, {2, "D.R.", 0x00FFFF}, {7, "ERROR", 0x0000FF}};
    CTextDockPane* pane = Console().TextPane(kPaneFix);
    for (const Case& c : cases) {
        Console().SetFixIndicator(c.state);
        // Gives the pane time to repaint, as the check below counts pixels of the grabbed surface.
        Pump(10);
        EXPECT_EQ(Text(kPaneFix), c.text) << c.state;
        const QImage img = Grab(pane->Surface());
        const pf::Rect inner = pane->InnerRect();
        const int area = inner.Width() * inner.Height();
        // The inner rectangle but the text's pixels.
        EXPECT_GT(CountPixels(img, inner, c.colour), area / 2)
            << c.state << " " << img.width() << "x" << img.height() << " " << std::hex << PixelAt(img, 6, 3);
        // The top two rows must hold none of the colour, which shows that the fill stays inside
        // the inner rectangle and leaves the edge alone.
        EXPECT_EQ(CountPixels(img, pf::Rect{0, 0, img.width(), 2}, c.colour), 0);
    }
    // Before the panes exist the indicator does nothing.
    CConsoleManager empty;
    empty.SetFixIndicator(0);
    EXPECT_TRUE(empty.Panes().empty());
}

// Updates are off after SetUp. The boat is changed while they are off, and the same hint is sent
// before and after they are switched on, so the switch alone makes the difference.
TEST_F(ConsoleManagerTest, HintsDoNothingWhileUpdatesAreOff)
{
    SetItem(NavItem::Sog, 10.0, NAV_DATA_DEVICE);
    const std::string before = Text(kPaneSog);
    Console().OnUpdate(HINT_REFRESH_ALL, boat);
    Console().OnUpdate(HINT_BOAT_MOTION_DATA, boat);
    EXPECT_EQ(Text(kPaneSog), before);
    Console().SetUpdatesEnabled(true);
    Console().OnUpdate(HINT_BOAT_MOTION_DATA, boat);
    // The boat's 10 km/h divided by 1.852 is 5.3996 knots, shown with one decimal.
    EXPECT_EQ(Text(kPaneSog), "5.4 kts");
}

TEST_F(ConsoleManagerTest, NewBoatShowsItsNameAndPosition)
{
    Console().SetBoatName(boat->m_name);
    Console().SetUpdatesEnabled(true);
    // Without an object in the hint the console still has to find the boat by itself. Speed has no
    // source yet and there is no active mark, so both SOG and range read N/A.
    Console().OnUpdate(HINT_REFRESH_ALL, nullptr);
    EXPECT_EQ(Name(kPaneBoat), "SS Minnow");
    EXPECT_EQ(Lat(kPaneBoat), "47 32.701 N");
    EXPECT_EQ(Lon(kPaneBoat), "122 03.586 W");
    EXPECT_EQ(Text(kPaneSog), "N/A");
    EXPECT_EQ(Text(kPaneRng), "N/A");
    // A rename of the boat renames the Boat pane.
    boat->m_name = "Wanderer";
    Console().OnUpdate(HINT_BOAT_RENAMED, boat);
    EXPECT_EQ(Name(kPaneBoat), "Wanderer");
    // An object the model does not hold is never touched.
    int notAnObject = 0;
    // A hint carries a bare pointer that may be out of date by the time it is heard. The address
    // of an int plays that part here: reading it as a navigation object would be undefined, so it
    // has to be looked up by address only.
    Console().OnUpdate(HINT_BOAT_RENAMED, &notAnObject);
    Console().OnUpdate(HINT_OBJECT_MOVED, &notAnObject);
    EXPECT_EQ(Name(kPaneBoat), "Wanderer");
}

// The mark lies 0.1 degree due north of the boat, which is 6 minutes of latitude and so 6 nm at
// 000. At 7 knots straight towards it that takes 6 / 7 h, about 51.4 minutes, so the last field of
// the TTG text counts minutes.
TEST_F(ConsoleManagerTest, RefreshShowsTheActiveMarkWithOrWithoutAnObject)
{
    ShowAll();
    boat->SetPositionQuiet(LatLon(47.5, 122.0));
    SetItem(NavItem::Sog, 7 * 1.852, NAV_DATA_DEVICE);
    SetItem(NavItem::Cog, 0.0, NAV_DATA_DEVICE);
    CNavMark* mark = MakeMark(LatLon(47.6, 122.0), "Buoy");
    mark->Activate(boat);
    // Drains the hints that the activation queued while updates are still off. Left in the queue,
    // they could fill the panes later and hide what the hints sent below do.
    ProcessPendingHints();
    Console().SetUpdatesEnabled(true);
    for (void* object : {static_cast<void*>(nullptr), static_cast<void*>(boat)}) {
        // Blanks the waypoint pane before each pass; otherwise the texts of the first pass would
        // satisfy the checks of the second.
        Console().OnUpdate(HINT_OBJECT_DEACTIVATED, nullptr);
        ASSERT_EQ(Name(kPaneActiveWpt), "No Active Wpt");
        Console().OnUpdate(HINT_REFRESH_ALL, object);
        EXPECT_EQ(Name(kPaneActiveWpt), "Buoy");
        EXPECT_EQ(Lat(kPaneActiveWpt), "47 36.000 N");
        EXPECT_EQ(Text(kPaneRng), "6.000 nm");
        EXPECT_EQ(Text(kPaneBrg), "000 T");
        EXPECT_EQ(Text(kPaneVmg), "7.0 kts");
        EXPECT_EQ(Text(kPaneTtg), "00:00:51");
        EXPECT_EQ(Text(kPaneXte), "0.00");
    }
    // The speed made good is made of the speed and the course over ground: without a current
    // source for either (never set, expired, held after dead reckoning), VMG, TTG and ETA read
    // N/A beside range and bearing.
    for (const auto& [sogState, cogState] : {std::pair{NAV_DATA_UNSET, NAV_DATA_DEVICE}, {NAV_DATA_NONE, NAV_DATA_DEVICE},
                                             {NAV_DATA_DEVICE, NAV_DATA_NONE}, {NAV_DATA_DEVICE, NAV_DATA_UNSET}}) {
        SCOPED_TRACE(std::to_string(sogState) + " " + std::to_string(cogState));
        // Only the states change. The values stay at 7 knots and 0 degrees, so N/A has to come
        // from the missing source and not from a missing number.
        boat->SetItemState(NavItem::Sog, sogState);
        boat->SetItemState(NavItem::Cog, cogState);
        Console().OnUpdate(HINT_OBJECT_ACTIVATED, mark);
        EXPECT_EQ(Text(kPaneVmg), "N/A");
        EXPECT_EQ(Text(kPaneTtg), "N/A");
        EXPECT_EQ(Text(kPaneEta), "N/A");
        EXPECT_EQ(Text(kPaneRng), "6.000 nm");
        EXPECT_EQ(Text(kPaneBrg), "000 T");
    }
    // Renaming the active mark renames the pane.
    mark->m_name = "Bell";
    // The name was written straight into the field, so the pane has to learn of it from this hint.
    Console().OnUpdate(HINT_OBJECT_RENAMED, mark);
    EXPECT_EQ(Name(kPaneActiveWpt), "Bell");
}

// With mark 2 active, the current leg runs from mark 1 to mark 2. Moving mark 1 therefore changes
// the leg and must refresh the panes, while mark 0 lies outside it and must not.
TEST_F(ConsoleManagerTest, MovingTheMarkBeforeTheActiveMarkRefreshes)
{
    ShowAll();
    boat->SetPositionQuiet(LatLon(47.5, 122.0));
    CNavRoute* route = MakeRoute({LatLon(47.5, 122.1), LatLon(47.6, 122.1), LatLon(47.7, 122.1)});
    route->Activate(boat, 2);
    ProcessPendingHints();
    ASSERT_EQ(boat->ActiveMark(), route->MarkAt(2));
    Console().SetUpdatesEnabled(true);
    struct Case {
        int moved;
        bool refreshes;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        // Both cases start from blanked panes, so any text found afterwards was put there by the
        // moved hint. The marks themselves stay where they are; only the hint is sent.
        Console().OnUpdate(HINT_OBJECT_DEACTIVATED, nullptr);
        Console().OnUpdate(HINT_OBJECT_MOVED, route->MarkAt(c.moved));
        EXPECT_EQ(Name(kPaneActiveWpt) != "No Active Wpt", c.refreshes) << c.moved;
        EXPECT_EQ(Text(kPaneRng) != "N/A", c.refreshes) << c.moved;
    }
}

// Four panes get the same direction, so one expected text serves them all and a pane that the hint
// misses stands out by its old text.
TEST_F(ConsoleManagerTest, BearingReferenceChangeRendersEveryDirection)
{
    ShowAll();
    SetItem(NavItem::Cog, 5.0, NAV_DATA_DEVICE);
    SetItem(NavItem::Set, 5.0, NAV_DATA_DEVICE);
    SetItem(NavItem::Twd, 5.0, NAV_DATA_DEVICE);
    SetItem(NavItem::Awd, 5.0, NAV_DATA_DEVICE);
    Console().SetUpdatesEnabled(true);
    Console().OnUpdate(HINT_REFRESH_ALL, boat);
    for (int pane : {kPaneCog, kPaneSet, kPaneTwd, kPaneAwd})
        EXPECT_EQ(Text(pane), "005 T") << pane;
    // A true direction of 5 degrees with a variation of 10 gives 5 - 10 = -5, which wraps to 355
    // magnetic. The values aren't set again; the hint alone must render them anew.
    boat->SetVariation(10.0);
    boat->SetTrueBearings(false);
    Console().OnUpdate(HINT_BEARING_REFERENCE_CHANGED, nullptr);
    for (int pane : {kPaneCog, kPaneSet, kPaneTwd, kPaneAwd})
        EXPECT_EQ(Text(pane), "355 M") << pane;
}

// Range and bearing are checked against GeodSolve, a separate program, for cursors near and far
// and on both sides of the boat. The first one lies due north, where the bearing could come out as
// 0 or 360.
TEST_F(ConsoleManagerTest, CursorPanesAgainstGeodSolve)
{
    ShowAll();
    // No boat position: "---".
    boat->SetPositionQuiet(LatLon());
    Console().SetCursorRangeBearing(LatLon(47.6, 122.0));
    EXPECT_EQ(Text(kPaneRbc), "---");
    EXPECT_EQ(Text(kPaneBbc), "---");
    Console().SetCursorPosition(LatLon());
    EXPECT_EQ(Lat(kPaneCursor), "--- --.--");
    EXPECT_EQ(Lon(kPaneCursor), "--- --.--");
    Console().SetCursorPosition(LatLon(47.5, 122.05));
    EXPECT_EQ(Lat(kPaneCursor), "47 30.000 N");
    EXPECT_EQ(Lon(kPaneCursor), "122 03.000 W");

    const LatLon from(47.5, 122.0);
    boat->SetPositionQuiet(from);
    const LatLon cursors[] = {LatLon(47.9, 122.0), LatLon(47.3, 121.5), LatLon(46.0, 124.0), LatLon(47.51, 122.3),
                              LatLon(10.0, 150.0)};
    for (const LatLon& to : cursors) {
        Console().SetCursorRangeBearing(to);
        // GeodSolve takes east-positive longitudes; the sphere of 111.12 km a degree.
        std::ostringstream in;
        // The default of six significant digits would be enough for these cursors, but more digits
        // keep positions with longer fractions from being rounded before they reach GeodSolve.
        in.precision(12);
        in << from.latitude << ' ' << -from.longitude << ' ' << to.latitude << ' ' << -to.longitude << '\n';
        const std::filesystem::path input = TestDir() / "geod.in";
        std::ofstream(input) << in.str();
        const std::filesystem::path output = TestDir() / "geod.out";
        // The radius is 111120 m * 180 / pi = 6366707.0195 m and the flattening 0 makes it a
        // sphere. With -i the program solves the inverse problem and prints the azimuth at each
        // end and the distance in metres.
        const std::string cmd = "GeodSolve -i -e 6366707.0195 0 -p 6 < '" + input.string() + "' > '" +
                                output.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream out(output);
        double azi1 = 0, azi2 = 0, s12 = 0;
        out >> azi1 >> azi2 >> s12;
        // GeodSolve's azimuths run from -180 to 180, so a westerly -90 becomes 270. Due north
        // turns from 0 into 360 here and is folded back to 0 by the next step.
        double bearing = azi1 <= 0 ? azi1 + 360.0 : azi1;
        // Anything above 359.5 would round to 360, but the pane shows 000 for north.
        if (bearing > 359.5)
            bearing = 0;
        char range[32];
        std::snprintf(range, sizeof range, "%.3f nm", s12 / 1852.0);
        char brg[16];
        // A precision of zero rounds to whole degrees, and the width of 3 pads with zeros: 5.2
        // prints as 005.
        std::snprintf(brg, sizeof brg, "%03.f T", bearing);
        EXPECT_EQ(Text(kPaneRbc), range) << to.latitude << " " << to.longitude;
        EXPECT_EQ(Text(kPaneBbc), brg) << to.latitude << " " << to.longitude;
    }
}

// --- the console block ----------------------------------------------------------------------

TEST_F(ConsoleManagerTest, BlockOfTheDefaultLayoutReadByAnIndependentDecoder)
{
    // The bytes go through a file to a Python script that shares no code with Serialize, so an
    // error made alike in writing and reading still shows.
    const std::vector<std::uint8_t> bytes = Block();
    const std::filesystem::path path = TestDir() / "console.block";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The block opens with the border word, the shown word and a count n at offset 8; n bytes of
    // dock state follow from offset 12, version word first. Then come 25 records with items of 108
    // bytes: 20 text panes of 240 bytes, 3 position panes of 564, the clock with 132 and the timer
    // with 124. That makes 4800 + 1692 + 132 + 124 = 6748.
    const std::string script = R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
border, shown, n = struct.unpack_from('<iiI', b, 0)
assert border == 1 and shown == 1, (border, shown)
version, = struct.unpack_from('<I', b, 12)
assert version == 1, version
rest = b[12 + n:]
assert len(rest) == 6748, len(rest)
def item(o):
    f = struct.unpack_from('<9i8i', rest, o)
    face = rest[o + 68:o + 100].split(b'\0')[0]
    assert face == b'Arial' and f[4] == -15, (o, face, f[4])
    return o + 108
o = 0
ids = []
for k in range(25):
    pid, vis = struct.unpack_from('<Ii', rest, o); ids.append(pid); o += 8
    if k < 20:
        o += 8; o = item(o); o = item(o)
    elif k < 23:
        o += 8
        for _ in range(5): o = item(o)
    elif k == 23:
        o += 8; o = item(o)
    else:
        o = item(o)
    o += 8
assert o == 6748, o
assert ids == list(range(0xE8FD, 0xE8E4, -1)), [hex(i) for i in ids]
print('ok')
)PY";
    const std::filesystem::path py = TestDir() / "decode.py";
    std::ofstream(py) << script;
    const std::string cmd = "/usr/bin/python3 '" + py.string() + "' '" + path.string() + "'";
    // A failed assert in the script ends Python with a nonzero status, which is what this check
    // sees.
    EXPECT_EQ(std::system(cmd.c_str()), 0);

    // Read back and written again: the same bytes.
    Load(bytes);
    Pump(20);
    // Equal bytes mean that loading neither lost nor altered a field, the dock state included.
    EXPECT_EQ(Block(), bytes);
}

TEST_F(ConsoleManagerTest, BlockReadBackRestoresFlagsAndPlacement)
{
    Console().SetBorderStyle(BORDER_FLAT);
    Console().TextPane(kPaneSog)->m_vertical = true;
    CTextDockPane* tws = Console().TextPane(kPaneTws);
    // This pane floats hidden in the default layout, so docking and showing it gives the block a
    // placement that can't be mistaken for the default.
    tws->DockAt(Qt::RightDockWidgetArea);
    tws->m_visible = true;
    tws->ShowNow(true);
    Pump(20);
    const std::vector<std::uint8_t> bytes = Block();

    // The default layout again, then the block.
    Console().SetBorderStyle(BORDER_SUNKEN);
    // Each setting is moved away from its saved value before the load, so that only the block can
    // bring it back.
    Console().TextPane(kPaneSog)->m_vertical = false;
    Console().SetDefaultLayout(*m_frame);
    Console().SetDefaultLayoutRecord(pf::SaveDockState(*m_frame));
    Pump(20);
    // Checks the starting point: if the pane were still docked here, finding it docked after the
    // load would prove nothing.
    ASSERT_TRUE(tws->IsFloating());
    Load(bytes);
    Pump(20);
    EXPECT_EQ(Console().BorderStyle(), BORDER_FLAT);
    EXPECT_TRUE(Console().TextPane(kPaneSog)->m_vertical);
    EXPECT_FALSE(tws->IsFloating());
    EXPECT_TRUE(tws->isVisible());
    EXPECT_TRUE(tws->m_visible);
}

TEST_F(ConsoleManagerTest, BlockErrors)
{
    const std::vector<std::uint8_t> good = Block();
    // Truncated anywhere: an end of file.
    for (std::size_t cut : {std::size_t(6), std::size_t(14), good.size() - 1}) {
        // The cuts fall in different parts: 6 bytes end inside the second word, 14 inside the
        // version word of the dock state, and one byte short of the whole ends inside the last
        // record.
        std::vector<std::uint8_t> bad(good.begin(), good.begin() + std::ptrdiff_t(cut));
        try {
            Load(bad);
            ADD_FAILURE() << cut;
        } catch (const pf::ArchiveError& e) {
            // A short block must not be reported as one of an unknown version, so the cause is
            // checked and not just the throw.
            EXPECT_NE(e.cause(), pf::ArchiveError::Cause::BadSchema) << cut;
        }
    }
    // A count past the bytes left.
    std::vector<std::uint8_t> past = good;
    // Bytes 8 to 11 hold the count, lowest byte first. With the low three set to 0xFF it is at
    // least 16,777,215, far more than the block contains.
    past[8] = 0xFF;
    past[9] = 0xFF;
    past[10] = 0xFF;
    EXPECT_THROW(Load(past), pf::ArchiveError);
    // A version word of 2: a bad schema.
    std::vector<std::uint8_t> v2 = good;
    // Offset 12 is the low byte of the version word, which is 1 in a good block.
    v2[12] = 2;
    try {
        Load(v2);
        ADD_FAILURE();
    } catch (const pf::ArchiveError& e) {
        EXPECT_EQ(e.cause(), pf::ArchiveError::Cause::BadSchema);
    }
}

TEST_F(ConsoleManagerTest, UnreadableQtStateAndForeignRecordsKeepDefaults)
{
    // Records the present default layout before the load, so the console has a placement to fall
    // back on when the dock state can't be read.
    Console().SetDefaultLayoutRecord(pf::SaveDockState(*m_frame));
    std::vector<std::uint8_t> bytes = Block();
    // Puts the count together from its four bytes, lowest first. The pane records start at 12 + n,
    // so the offsets below depend on it.
    const std::uint32_t n = std::uint32_t(bytes[8]) | std::uint32_t(bytes[9]) << 8 | std::uint32_t(bytes[10]) << 16 |
                            std::uint32_t(bytes[11]) << 24;
    // Qt's part garbled, the version word kept.
    for (std::uint32_t i = 16; i < 12 + n; ++i)
        bytes[i] = 0x5A;
    // The SOG record (the first after the dock state) renamed to no pane, COG's vertical
    // flag set.
    const std::size_t sog = 12 + n;
    // The id is stored lowest byte first, so FD E8 00 00 becomes 01 00 00 00. That is id 1, which
    // no pane has.
    bytes[sog] = 0x01;
    bytes[sog + 1] = 0x00;
    // A text pane's record takes 240 bytes: 8 for id and visible flag, 8 more, two items of 108,
    // and 8 at the end. One record further on is COG, the second pane.
    const std::size_t cog = sog + 240;
    // The vertical flag follows the id and the visible flag, 4 bytes each.
    bytes[cog + 8] = 1;
    Console().TextPane(kPaneSog)->m_vertical = false;
    Console().TextPane(kPaneCog)->m_vertical = false;
    EXPECT_NO_THROW(Load(bytes));
    Pump(20);
    // The record with the foreign id is passed over whole: SOG keeps its flag, and COG's record
    // behind it is still read at the right offset.
    EXPECT_FALSE(Console().TextPane(kPaneSog)->m_vertical);
    EXPECT_TRUE(Console().TextPane(kPaneCog)->m_vertical);
    // With the dock state unreadable, placement is that of the default layout: SOG docked and TWS
    // floated.
    EXPECT_FALSE(Console().TextPane(kPaneSog)->IsFloating());
    EXPECT_TRUE(Console().TextPane(kPaneTws)->IsFloating());
}

} // namespace

namespace {

// Three groups are set one after another with heights -22, -18 and -12. Each height differs from
// the others, so an item that took the font of a foreign group gives itself away.
TEST_F(ConsoleManagerTest, FontGroupsReachEveryItemOfTheirGroup)
{
    // A copy of an existing font, so only height and weight differ from what the items had.
    pf::LogFont font = Console().TextPane(kPaneSog)->m_valueItem.m_logFont;
    font.height = -22;
    font.weight = pf::LogFont::kBoldWeight;
    Console().SetAllValueFonts(font, 0x0000FF);
    for (int i = 0; i < kTextPaneCount; ++i) {
        EXPECT_EQ(Console().TextPane(i)->m_valueItem.m_logFont.height, -22) << i;
        EXPECT_NE(Console().TextPane(i)->m_labelItem.m_logFont.height, -22) << i;
    }
    for (int i = 0; i < kLatLonPaneCount; ++i) {
        EXPECT_EQ(Console().LatLonPane(i)->m_latValueItem.m_logFont.height, -22);
        EXPECT_EQ(Console().LatLonPane(i)->m_lonValueItem.m_color, 0x0000FFu);
        EXPECT_NE(Console().LatLonPane(i)->m_nameItem.m_logFont.height, -22);
    }
    EXPECT_EQ(Console().ClockPane()->m_timeItem.m_logFont.height, -22);
    EXPECT_EQ(Console().TimerPane()->m_timeItem.m_logFont.height, -22);
    font.height = -18;
    Console().SetAllLabelFonts(font, 0);
    EXPECT_EQ(Console().LatLonPane(kPaneBoat)->m_latLabelItem.m_logFont.height, -18);
    EXPECT_EQ(Console().LatLonPane(kPaneBoat)->m_lonLabelItem.m_logFont.height, -18);
    // The label of a text pane belongs to the title group, not to the label group, which reaches
    // the latitude and longitude labels. The title call below then sets it.
    EXPECT_NE(Console().TextPane(kPaneSog)->m_labelItem.m_logFont.height, -18);
    font.height = -12;
    Console().SetAllTitleFonts(font, 0);
    EXPECT_EQ(Console().TextPane(kPaneSog)->m_labelItem.m_logFont.height, -12);
    EXPECT_EQ(Console().LatLonPane(kPaneCursor)->m_nameItem.m_logFont.height, -12);
}

TEST_F(ConsoleManagerTest, AManagerDeletesItsPanes)
{
    // A QPointer turns null when its widget is deleted, so the panes can be checked after the
    // manager is gone without touching freed memory.
    std::vector<QPointer<QDockWidget>> panes;
    {
        // The second manager puts its panes into the same frame. As children of the frame they
        // would live on until it closes, unless the manager's destructor deletes them.
        CConsoleManager second;
        ASSERT_TRUE(second.CreatePanes(*m_frame));
        for (QDockWidget* pane : second.Panes())
            panes.emplace_back(pane);
        ASSERT_EQ(panes.size(), 25u);
    }
    for (const QPointer<QDockWidget>& pane : panes)
        EXPECT_TRUE(pane.isNull());
    // The frame's own console and toolbars are untouched.
    EXPECT_EQ(Console().Panes().size(), 25u);
    EXPECT_TRUE(Console().Toolbars()[kSystemToolbar]);
}

} // namespace

namespace {

// The boat fed from a real capture on COM1 through a pseudo-terminal; what the console shows
// once the hints are drained against what gpsd decoded of the capture's last fix.
TEST_F(ConsoleManagerTest, CaptureThroughTheSerialPortAgainstGpsd)
{
    HELMORA_REQUIRE_SOCAT();
    HELMORA_REQUIRE_FIXTURES(fixtures);
    const std::filesystem::path log = fixtures / "nmea" / "humminbird-M37.log";
    const std::filesystem::path chk = fixtures / "nmea" / "humminbird-M37.log.chk";
    if (!std::filesystem::exists(log) || !std::filesystem::exists(chk))
        GTEST_SKIP() << "humminbird-M37.log and its .chk are not in the fixtures";
    ShowAll();
    ScriptedMessageBoxes boxes;
    SocatPair gps(TestDir() / "gps", TestDir() / "gps-far");
    {
        // The device path for port 1 is saved to the settings file before StartPorts, so that the
        // boat opens the pseudo-terminal in place of a real port.
        CPortDeviceSettings devices;
        devices.SetDevicePath(1, gps.A().string());
        ASSERT_TRUE(devices.Save(g_pSettings->IniPath()));
    }
    g_pSettings->SetValue(AppSetting::InputCommPorts, "T");
    boat->StartPorts();
    ASSERT_TRUE(boat->PortsStarted());
    // Nothing is written until the worker has port 1 open; sentences sent earlier might not be
    // read.
    ASSERT_TRUE(WaitFor([] { return WorkerOpen(g_portTable, 1); }));
    Console().SetUpdatesEnabled(true);
    {
        // The far end stays open until the scope closes, which is after the wait for the last fix,
        // so the line isn't cut while sentences are still on their way.
        PtyEnd far(gps.B());
        std::ifstream in(log);
        std::string line, last;
        while (std::getline(in, line)) {
            // getline drops only the line feed. The carriage return is removed too, so that each
            // sentence goes out with exactly one CR LF whichever line ending the log has.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] != '$')
                continue;
            ASSERT_TRUE(far.WriteAll(line + "\r\n"));
            last = line;
        }
        // Until the last sentence has been taken in and its hints heard.
        const std::string lastFix = "$INRMC,194119";
        // Polls until the boat holds the course and latitude of the last fix, 44 + 26.1219 / 60 =
        // 44.435365 degrees. Hints are drained on each try, so the console follows while the data
        // comes in.
        ASSERT_TRUE(WaitFor([&] {
            ProcessPendingHints();
            return std::abs(boat->ItemValue(NavItem::Cog) - 85.4) < 1e-6 && std::abs(boat->GetPosition().latitude - (44 + 26.1219 / 60)) < 1e-9;
        })) << last;
        // Sentences that come after the awaited fix get another 300 ms, and their hints are
        // drained before the port stops.
        Pump(300);
        ProcessPendingHints();
    }
    boat->StopPorts();

    // gpsd's last fix: speed m/s into knots, the track in whole degrees; the last depth.
    const std::string script = R"PY(
import json, sys
speed = track = depth = None
for line in open(sys.argv[1], encoding='utf-8', errors='replace'):
    line = line.strip()
    if line.startswith('{'):
        o = json.loads(line)
        if o.get('class') == 'TPV':
            if 'speed' in o: speed = o['speed']
            if 'track' in o: track = o['track']
    elif line.startswith('$INDPT'):
        f = line.split('*')[0].split(',')
        depth = float(f[1]) + (float(f[2]) if len(f) > 2 and f[2] else 0.0)
t = round(track)
print('%.1f kts' % (speed * 3600 / 1852))
print('%03d T' % (0 if t >= 360 else t))
print('%.1f m' % depth)
)PY";
    // The expected texts are worked out from gpsd's record by a script, apart from the boat's own
    // decoding. It keeps the last speed, track and depth; a speed of 1 m/s, for example, gives
    // 3600 / 1852 = 1.9 kts.
    const std::filesystem::path py = TestDir() / "gpsd.py";
    std::ofstream(py) << script;
    const std::filesystem::path out = TestDir() / "gpsd.out";
    const std::string cmd = "/usr/bin/python3 '" + py.string() + "' '" + chk.string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The script prints one line each for speed, course and depth, and they are read in that
    // order.
    std::ifstream expected(out);
    std::string sog, cog, dpt;
    std::getline(expected, sog);
    std::getline(expected, cog);
    std::getline(expected, dpt);
    EXPECT_EQ(Text(kPaneSog), sog);
    EXPECT_EQ(Text(kPaneCog), cog);
    EXPECT_EQ(Text(kPaneDpt), dpt);
    EXPECT_EQ(boxes.Count(), 0u);
    // The table of port devices is global, so it is reset here and the next test doesn't inherit
    // the path of this pseudo-terminal.
    g_portDevices.SetDefaults();
}

} // namespace
