// The question before a deletion, and the Enter Name dialog's "Do not prompt" box.
#include "app/objects/DeleteConfirmDlg.h"
#include "app/objects/EnterNameDlg.h"
#include "model/objects/NavBoundary.h"
#include "model/objects/NavBoundaryCircle.h"
#include "model/objects/NavBoundaryMark.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMOB.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRangeBearing.h"
#include "model/objects/NavRangeBearingMark.h"
#include "model/objects/NavRoute.h"
#include "model/objects/NavTrack.h"
#include "tests/app/objects/ObjectDialogFixture.h"
#include "tests/support/GuiModalDriver.h"

#include <functional>

#include <QCheckBox>
#include <QLineEdit>

namespace helmora::test {
namespace {

// Calls ConfirmNavObjectDeletion on objects of various kinds and checks the answer, the wording
// and the setting that silences the question, then checks the matching box in the name dialog. A
// modal call blocks, so the steps for an expected dialog are queued on a ModalDriver beforehand,
// run inside the call, and copy what they see into locals that are compared once it has returned.
// Message boxes are recorded separately in m_boxes, which is where the refusal to delete a live
// track shows up.
constexpr LatLon kAt{47.5, 122.25};  // "47 30.000 N" "122 15.000 W"

class DeleteConfirmTest : public ObjectDialogTest {
public:
    // One row of the table that the first two tests loop over. The object is made by a function
    // rather than stored, because the table is built in a static method that has no fixture to
    // create objects with; the running test passes itself in.
    struct Kind {
        const char* name;
        std::function<CNavObject*(DeleteConfirmTest&)> make;
        const char* question;  // with DeletionConfirmation "T"
    };
    // The first five kinds are made with a position and their question ends in it; the last four
    // are made with a name alone and their question stops there. A range/bearing mark and a
    // range/bearing line use the same words for the kind, so only the position tells those two
    // texts apart.
    static std::vector<Kind> Kinds()
    {
        return {
            {"mark", [](DeleteConfirmTest& t) { return t.MakeAt<CNavMark>("Buoy 3", kAt); },
             "Are you sure you want to delete the mark named Buoy 3 at 47 30.000 N 122 15.000 W"},
            {"annotation", [](DeleteConfirmTest& t) { return t.MakeAt<CNavDataMarkAnnotation>("Reef", kAt); },
             "Are you sure you want to delete the annotation named Reef at 47 30.000 N 122 15.000 W"},
            {"boundary mark", [](DeleteConfirmTest& t) { return t.MakeAt<CNavBoundaryMark>("B1", kAt); },
             "Are you sure you want to delete the boundary mark named B1 at 47 30.000 N 122 15.000 W"},
            {"boundary circle", [](DeleteConfirmTest& t) { return t.MakeAt<CNavBoundaryCircle>("C1", kAt); },
             "Are you sure you want to delete the boundary circle named C1 at 47 30.000 N 122 15.000 W"},
            {"range/bearing mark", [](DeleteConfirmTest& t) { return t.MakeAt<CNavRangeBearingMark>("R1", kAt); },
             "Are you sure you want to delete the range/bearing line named R1 at 47 30.000 N 122 15.000 W"},
            {"route", [](DeleteConfirmTest& t) { return t.Make<CNavRoute>("Home"); },
             "Are you sure you want to delete the route named Home"},
            {"boundary", [](DeleteConfirmTest& t) { return t.Make<CNavBoundary>("Shoal"); },
             "Are you sure you want to delete the boundary named Shoal"},
            {"range/bearing line", [](DeleteConfirmTest& t) { return t.Make<CNavRangeBearing>("RB"); },
             "Are you sure you want to delete the range/bearing line named RB"},
            {"track", [](DeleteConfirmTest& t) { return t.Make<CNavTrack>("Tuesday"); },
             "Are you sure you want to delete the track named Tuesday"},
        };
    }
};

TEST_F(DeleteConfirmTest, WithoutConfirmationEveryKindIsDeletedWithoutAQuestion)
{
    m_settings->SetValue(AppSetting::DeletionConfirmation, "F");
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        CNavObject* object = kind.make(*this);
        EXPECT_EQ(ConfirmNavObjectDeletion(object), IDYES);
    }
    // The recorder counts message boxes over the whole loop, so a refusal like the one for a live
    // track would be noticed here for whichever kind caused it.
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(DeleteConfirmTest, TheQuestionNamesKindNameAndPosition)
{
    m_settings->SetValue(AppSetting::DeletionConfirmation, "T");
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        CNavObject* object = kind.make(*this);
        // A new driver for each kind keeps the scripts apart. It has to be filled before the call
        // below, which does not return until a button is pressed.
        ModalDriver driver;
        std::string shown;
        bool boxShown = false;
        driver.Expect("240")
            .Do([&](QWidget* w) {
                auto& dlg = *static_cast<pf::Dialog*>(w);
                shown = dlg.GetItemText(1520);
                // The text and the box are read while the dialog is still open. isHidden tells
                // whether the control itself was hidden, whatever the state of its parent window.
                boxShown = !dlg.Item(1519)->isHidden();
            })
            .Press(7);
        EXPECT_EQ(ConfirmNavObjectDeletion(object), IDNO);
        driver.Verify();
        EXPECT_EQ(shown, kind.question);
        EXPECT_TRUE(boxShown);
    }
    // Answering No with the box left unticked must not change the setting.
    EXPECT_EQ(m_settings->Value(AppSetting::DeletionConfirmation), "T");
}

TEST_F(DeleteConfirmTest, AnUndefinedPositionReadsUndefinedTwice)
{
    // Only the longitude is undefined, yet both halves are expected to read Undefined: one missing
    // coordinate makes the whole position unusable, and the valid latitude is not shown as 47
    // 30.000 N.
    auto* mark = MakeAt<CNavMark>("Lost", LatLon{47.5, LATLON_UNDEFINED});
    ModalDriver driver;
    std::string shown;
    driver.Expect("240").Do([&](QWidget* w) { shown = static_cast<pf::Dialog*>(w)->GetItemText(1520); }).Press(6);
    EXPECT_EQ(ConfirmNavObjectDeletion(mark), IDYES);
    driver.Verify();
    EXPECT_EQ(shown, "Are you sure you want to delete the mark named Lost at Undefined Undefined");
}

TEST_F(DeleteConfirmTest, AManOverboardMarkIsAlwaysAskedWithoutTheBox)
{
    // With "F" the other kinds are deleted unasked, so a question appearing now shows that the man
    // overboard check does not depend on the setting.
    m_settings->SetValue(AppSetting::DeletionConfirmation, "F");
    auto* mob = MakeAt<CNavMOB>("MOB 1", kAt);
    ModalDriver driver;
    bool boxHidden = false;
    std::string shown;
    driver.Expect("240")
        .Do([&](QWidget* w) {
            auto& dlg = *static_cast<pf::Dialog*>(w);
            // With the box hidden, this question offers no way to change the setting, unlike the
            // one for the other kinds.
            boxHidden = dlg.Item(1519)->isHidden();
            shown = dlg.GetItemText(1520);
        })
        .Press(6);
    EXPECT_EQ(ConfirmNavObjectDeletion(mob), IDYES);
    driver.Verify();
    EXPECT_TRUE(boxHidden);
    EXPECT_EQ(shown, "Are you sure you want to delete the man overboard named MOB 1 at 47 30.000 N 122 15.000 W");
}

TEST_F(DeleteConfirmTest, TheTrackBeingRecordedIsNeverDeleted)
{
    // With "F" an ordinary track would give IDYES without a question. Expecting IDNO for both
    // values shows that the live check takes precedence over the setting.
    for (const char* setting : {"T", "F"}) {
        SCOPED_TRACE(setting);
        m_settings->SetValue(AppSetting::DeletionConfirmation, setting);
        auto* track = Make<CNavTrack>("Now");
        track->m_live = true;
        // The recorder keeps its boxes between passes; without clearing, the second pass would
        // count two.
        m_boxes.Clear();
        EXPECT_EQ(ConfirmNavObjectDeletion(track), IDNO);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().caption, "Cannot Delete Active Track");
        EXPECT_EQ(m_boxes.Last().text, "The active track cannot be deleted. A track can be deactivated by turning "
                                       "off tracking in the Vessel's Track Property Page.");
    }
}

TEST_F(DeleteConfirmTest, DoNotPromptStoresFOnYesAndNoButNotOnEscape)
{
    struct Case {
        const char* name;
        int button;  // 0: Escape
        int result;
        const char* stored;
    };
    const Case cases[] = {
        {"yes", IDYES, IDYES, "F"},
        {"no", IDNO, IDNO, "F"},
        {"escape", 0, IDCANCEL, "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass may have left "F", which would suppress the question altogether.
        // Saving as well puts "T" in the store, so the stored value checked at the end has a known
        // start.
        m_settings->SetValue(AppSetting::DeletionConfirmation, "T");
        m_settings->Save();
        auto* mark = MakeAt<CNavMark>("M", kAt);
        ModalDriver driver;
        // The reference lets the script be continued with one of two endings. The box is ticked in
        // each case, so only the way of closing decides whether "F" is stored: Yes and No both
        // store it, while closing gives IDCANCEL and leaves "T".
        auto& script = driver.Expect("240").Check(1519);
        if (c.button)
            script.Press(c.button);
        else
            script.Close();
        EXPECT_EQ(ConfirmNavObjectDeletion(mark), c.result);
        driver.Verify();
        // The value in memory and the value in the store are checked separately, since a change
        // could reach one without the other.
        EXPECT_EQ(m_settings->Value(AppSetting::DeletionConfirmation), c.stored);
        EXPECT_EQ(StoredSetting(AppSetting::DeletionConfirmation), c.stored);
    }
}

TEST_F(DeleteConfirmTest, EnterNameStoresTheNameAndDoNotPromptOnlyOnOk)
{
    struct Case {
        const char* name;
        int button;
        int result;
        const char* expectedName;
        const char* stored;
    };
    const Case cases[] = {
        {"ok", 1, 1, "Harbour Run", "F"},
        {"cancel", 2, 2, "Route 4", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case stores "F", so the cancel case needs "T" put back in memory and in the
        // store before it can show that nothing was written.
        m_settings->SetValue(AppSetting::PromptForNameOfNewObject, "T");
        m_settings->Save();
        CEnterNameDlg dlg;
        dlg.m_kind = "Route";
        dlg.m_name = "Route 4";
        ModalDriver driver;
        std::string kind, selected;
        bool focused = false;
        driver.Expect("237")
            .Do([&](QWidget* w) {
                auto& d = *static_cast<pf::Dialog*>(w);
                kind = d.GetItemText(1503);
                // Read before the new name is typed: the preset name must be fully selected and
                // the edit focused, so that typing replaces "Route 4" instead of adding to it.
                auto* edit = d.ItemAs<QLineEdit>(1502);
                selected = edit->selectedText().toStdString();
                focused = w->focusWidget() == edit;
            })
            .Type(1502, "Harbour Run")
            .Check(1552)
            .Press(c.button);
        EXPECT_EQ(dlg.DoModal(), c.result);
        driver.Verify();
        EXPECT_EQ(kind, "Route");
        EXPECT_EQ(selected, "Route 4");
        EXPECT_TRUE(focused);
        if (c.result == 1) {
            EXPECT_EQ(dlg.m_name, c.expectedName);
        }
        // The box is ticked in both cases; after Cancel the setting must still be "T".
        EXPECT_EQ(m_settings->Value(AppSetting::PromptForNameOfNewObject), c.stored);
        EXPECT_EQ(StoredSetting(AppSetting::PromptForNameOfNewObject), c.stored);
    }
}

} // namespace
} // namespace helmora::test
