// The Range/Bearing and Boundary Circle pages in the floating sheet: the leg's range and
// bearing in the boat's reference, names stored whole, the radius with its bounds in the
// display unit, and the off-limits side feeding the boat's circle alarm.
#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavRangeBearing.h"
#include "model/vessel/NavVesselBase.h"
#include "sheets/pages/NOBoundaryCircle.h"
#include "sheets/pages/NORangeBearing.h"
#include "tests/sheets/ObjectPagesSupport.h"

using namespace helmora::test;

// Each test sets values in the model, shows them through Show, and compares the page's texts with
// what the display unit and the boat's bearing reference should give. After that the page reads
// the model again only when UpdateFields or a refresh hint asks it to. Edits travel the other way
// when a field loses the focus or the sheet drops its object, and the recorded hints tell what was
// announced.
class RangeBearingPage : public ObjectPagesFixture {};

// Bearings are stored true. In magnetic mode the variation is subtracted and the result wrapped
// into the circle: 355 with -10 gives 365, shown as 005 M, and 5 with 10 gives -5, shown as 355 M.
// Rounding comes before the final wrap, so 359.7 becomes 000 and not 360.
TEST_F(RangeBearingPage, TheLegShowsInTheDisplayUnitAndTheBoatsReference)
{
    struct Case {
        double bearing;
        bool magnetic;
        double variation;
        const char* shown;
    };
    const Case cases[] = {
        {44.6, false, 0.0, "045 T"},
        {359.7, false, 0.0, "000 T"},
        {355.0, true, -10.0, "005 M"},
        {5.0, true, 10.0, "355 M"},
    };
    auto* line = Make<CNavRangeBearing>("Line");
    line->m_legs.resize(2);
    // Distances are held in kilometres, so this product reads as 12.320 nm. The page takes its
    // figures from entry 1 of the legs; entry 0 is left at its defaults here.
    line->m_legs[1].m_distance = 1.852 * 12.32;
    CNORangeBearing& page = Show<CNORangeBearing>(line, SheetPage::RangeBearing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        line->m_legs[1].m_bearing = c.bearing;
        boat->SetTrueBearings(!c.magnetic);
        boat->SetVariation(c.variation);
        // The page stays open across the cases, so the new bearing, reference and variation reach
        // the texts only through this call.
        page.UpdateFields(false);
        EXPECT_EQ(page.GetItemText(CNORangeBearing::kIdBearing), c.shown);
        EXPECT_EQ(page.GetItemText(CNORangeBearing::kIdRange), "12.320 nm");
    }
    EXPECT_EQ(page.NameEdit()->text(), QStringLiteral("Line"));

    // A line of one mark keeps the template's texts.
    auto* lone = Make<CNavRangeBearing>("Lone");
    // With a single entry there is no entry 1 to read the range and bearing from, and the page
    // must still open and show the name.
    lone->m_legs.resize(1);
    CNORangeBearing& other = Show<CNORangeBearing>(lone, SheetPage::RangeBearing);
    EXPECT_EQ(other.NameEdit()->text(), QStringLiteral("Lone"));

    // Names are stored whole, with no hint.
    const std::string longName(300, 'r');
    // A line edit truncates what setText gives it to its maximum length, so the limit is raised
    // first or the 300 characters would never reach the field.
    other.NameEdit()->setMaxLength(32767);
    Focus(other.NameEdit());
    other.NameEdit()->setText(QString::fromStdString(longName));
    // setText clears the modified flag, so the flag has to be set after the text.
    other.NameEdit()->setModified(true);  // as typed
    // Showing no object takes the sheet away from the line, which is what makes the page store the
    // name.
    frame->ShowProperties(nullptr, nullptr, true);
    Settle();
    EXPECT_EQ(lone->m_name, longName);
    EXPECT_TRUE(Drained().empty());
}

// The circle's radius is kept in kilometres and its off-limits side as a flag, whatever the page
// displays. The helpers type into a field and then move the focus to another, because it is
// leaving the field that checks and stores the value.
class BoundaryCirclePage : public ObjectPagesFixture {
protected:
    CNOBoundaryCircle& ShowCircle(CNavBoundaryCircle* circle)
    {
        return Show<CNOBoundaryCircle>(circle, SheetPage::BoundaryCircle);
    }
    CCorvexEdit* Radius(CNOBoundaryCircle& page) { return page.Edit(CNOBoundaryCircle::kIdRadius); }
    // The radius typed and the field left for the name.
    void TypeRadius(CNOBoundaryCircle& page, const std::string& text)
    {
        Type(Radius(page), text);
        LeaveFor(page.Edit(CNOBoundaryCircle::kIdName));
        // Hints still in the queue are delivered before the checks, so that both the recorder and
        // the page have seen them.
        ProcessPendingHints();
        Settle();
    }
};

// A circle of 1.852 km must read as 1.000 nm. The false passed to MakeCircle puts the off-limits
// side inside, hence the Inside button is the checked one.
TEST_F(BoundaryCirclePage, TheRadiusIsBoundedAndShownInTheDisplayUnit)
{
    CNavBoundaryCircle* circle = MakeCircle(LatLon(47.5, 122.25), 1.852, false, "Anchorage");
    CNOBoundaryCircle& page = ShowCircle(circle);
    EXPECT_EQ(Radius(page)->text(), QStringLiteral("1.000"));
    EXPECT_EQ(page.GetItemText(CNOBoundaryCircle::kIdRadiusUnit), "nm");
    EXPECT_EQ(page.Edit(CNOBoundaryCircle::kIdName)->text(), QStringLiteral("Anchorage"));
    EXPECT_TRUE(page.IsChecked(CNOBoundaryCircle::kIdInside));
    EXPECT_FALSE(page.IsChecked(CNOBoundaryCircle::kIdOutside));

    // Zero, negative, non-numeric and non-finite entries are all refused the same way: the model
    // keeps its radius, the field goes back to the old text and no hint is posted. The texts nan
    // and inf matter because common number parsers accept them.
    for (const char* refused : {"0", "abc", "nan", "inf", "-3"}) {
        SCOPED_TRACE(refused);
        recorder.hints.clear();
        TypeRadius(page, refused);
        EXPECT_DOUBLE_EQ(circle->m_radius, 1.852);
        EXPECT_EQ(Radius(page)->text(), QStringLiteral("1.000"));
        EXPECT_TRUE(Drained().empty());
    }
    recorder.hints.clear();
    // A valid entry is converted before it is stored, 2.5 nm becoming 4.63 km, and is announced by
    // exactly one hint.
    TypeRadius(page, "2.5");
    EXPECT_DOUBLE_EQ(circle->m_radius, 2.5 * 1.852);
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{HINT_CIRCLE_RADIUS_CHANGED, circle}}));

    recorder.hints.clear();
    // Too large a radius is limited, not refused: 20000 nm would be 37040 km, so 10000 km is
    // stored and the field shows that limit in miles, 10000 / 1.852 = 5399.568.
    TypeRadius(page, "20000");
    EXPECT_DOUBLE_EQ(circle->m_radius, 10000.0);
    EXPECT_EQ(Radius(page)->text(), QStringLiteral("5399.568"));

    // Another unit: the field and its unit name follow on the next refresh.
    UseUnits("NMN");
    // Only the display changes with the unit. The stored 10000 km stays as it is and now appears
    // without conversion.
    frame->OnUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
    Settle();
    EXPECT_EQ(Radius(page)->text(), QStringLiteral("10000.000"));
    EXPECT_EQ(page.GetItemText(CNOBoundaryCircle::kIdRadiusUnit), "km");
}

TEST_F(BoundaryCirclePage, NameLockAndPositionWriteBack)
{
    CNavBoundaryCircle* circle = MakeCircle(LatLon(47.5, 122.25), 1.0, false, "Anchorage");
    // The position fields accept typing only while the circle is movable, so the state is set
    // before the page is shown.
    circle->SetLockState(LOCK_STATE_MOVABLE);
    CNOBoundaryCircle& page = ShowCircle(circle);
    const std::string longName(300, 'c');
    page.Edit(CNOBoundaryCircle::kIdName)->setMaxLength(32767);
    Focus(page.Edit(CNOBoundaryCircle::kIdName));
    page.Edit(CNOBoundaryCircle::kIdName)->setText(QString::fromStdString(longName));
    // Moving the focus stores the name. Unlike the General page, which cuts a mark's name to 255
    // characters, this page keeps all 300.
    LeaveFor(page.Edit(CNOBoundaryCircle::kIdLatitude));
    EXPECT_EQ(circle->m_name, longName);
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{HINT_OBJECT_RENAMED, circle}}));

    recorder.hints.clear();
    // 12 degrees and 30 minutes are 12 + 30 / 60 = 12.5. Storing one coordinate must leave the
    // other untouched.
    Type(page.Edit(CNOBoundaryCircle::kIdLatitude), "12 30.000 N");
    LeaveFor(Radius(page));
    EXPECT_DOUBLE_EQ(circle->GetPosition().latitude, 12.5);
    EXPECT_DOUBLE_EQ(circle->GetPosition().longitude, 122.25);
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{HINT_OBJECT_MOVED, circle}}));

    // The answer has to be scripted before the focus moves, because the message box opens while
    // the field is being left.
    boxes.Script({IDCANCEL});
    Type(page.Edit(CNOBoundaryCircle::kIdLongitude), "122 15.000 Q");
    LeaveFor(Radius(page));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Invalid Lat/Lon");
    // A search with rfind from position 0 can match only at the start, so this tests the beginning
    // of the message.
    EXPECT_EQ(boxes.Last().text.rfind("Incorrect format for longitude.", 0), 0u);
    // Cancel restores the stored value: 122.25 is 122 degrees and 15 minutes, and positive
    // longitudes read as west.
    EXPECT_EQ(page.Edit(CNOBoundaryCircle::kIdLongitude)->text(), QStringLiteral("122 15.000 W"));

    recorder.hints.clear();
    page.ItemAs<QAbstractButton>(CNOBoundaryCircle::kIdLock)->click();
    Settle();
    EXPECT_EQ(circle->GetLockState(), LOCK_STATE_LOCKED);
    EXPECT_FALSE(page.Item(CNOBoundaryCircle::kIdLatitude)->isEnabled());
    EXPECT_FALSE(page.Item(CNOBoundaryCircle::kIdLongitude)->isEnabled());
    // Locking from this page is silent, whereas the General page posts a lock hint for a mark.
    EXPECT_TRUE(Drained().empty());
}

TEST_F(BoundaryCirclePage, TheOffLimitsSideDecidesTheCircleAlarm)
{
    // The boat stands about 2.2 km from the centre, inside a circle of 3 km.
    boat->SetPositionQuiet(LatLon(10.05, 19.98));
    // The circle starts with its outside off limits, so the first case, which clicks Inside, is a
    // real change.
    CNavBoundaryCircle* circle = MakeCircle(LatLon(10.07, 19.98), 3.0, true, "Anchorage");
    CNOBoundaryCircle& page = ShowCircle(circle);
    EXPECT_TRUE(page.IsChecked(CNOBoundaryCircle::kIdOutside));
    struct Case {
        int radio;
        bool outside;
        bool raised;
    };
    // Inside comes twice to show that the alarm can be raised again after the other side has been
    // chosen.
    const Case cases[] = {{CNOBoundaryCircle::kIdInside, false, true},
                          {CNOBoundaryCircle::kIdOutside, true, false},
                          {CNOBoundaryCircle::kIdInside, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        // Both alarm records are emptied for each case, so a raised signal can come only from the
        // click that follows and not from the case before.
        boat->m_alarmSignals.Clear();
        boat->m_alarmObjects.Clear();
        recorder.hints.clear();
        page.ItemAs<QAbstractButton>(c.radio)->click();
        Settle();
        EXPECT_EQ(circle->m_alarmOutside, c.outside);
        // The boat does not move in this loop, so the change of side alone must bring the alarm up
        // to date. Standing within the circle, it is in the forbidden area only when the inside is
        // off limits.
        EXPECT_EQ(boat->m_alarmSignals.IsRaised(ALARM_BOUNDARY), c.raised);
        EXPECT_TRUE(Drained().empty());
    }
}
