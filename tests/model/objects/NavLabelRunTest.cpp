// The object layers' labels drawn from the runs they keep per view (pf::TextRun): the
// same pixels as the plain text code, by day and by night; a run made again when its
// mark is renamed or the label font changes; every run of a view let go when its zoom
// changes.
#include <string>

#include <gtest/gtest.h>

#include "model/objects/NavCollectionBase.h"
#include "model/objects/NavDataMarkAnnotation.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavRoute.h"
#include "platform/gui/Dc.h"
#include "platform/gui/TextRun.h"
#include "tests/model/support/NavTestSupport.h"

using namespace navtest;

namespace {

class NavLabelRunTest : public NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        saved = CurrentNavObjectManagerHooks();
        SetNight(false);
        // Named marks, one with a description of two lines; a route whose legs have
        // labels; an annotation; a mark whose labels lie outside the picture.
        named = Mark(60, 50, "Harbour Entrance");
        named->m_description = "Leading lights\r\n045 true";
        named->m_labelFlags = CNavMarkBase::kShowName | CNavMarkBase::kShowDescription;
        named->UpdateViewDataAll();
        Mark(300, 40, "Pointe-\xC3\xA0-Pitre");
        route = g_pNavObjects->CreateNavObject<CNavRoute>();
        for (pf::Point p : {pf::Point{80, 200}, pf::Point{200, 150}, pf::Point{330, 240}}) {
            auto* m = g_pNavObjects->CreateNavObject<CNavMark>();
            m->InitNew(route->SelfRef(), chart.At(p.x, p.y), false);
            route->InsertMark(m);
        }
        auto* note = g_pNavObjects->CreateNavObject<CNavDataMarkAnnotation>();
        note->InitNew(chart.At(150, 100));
        note->m_name = "Anchoring & mooring";
        note->UpdateViewDataAll();
        away = Mark(2000, 2000, "Far away");
    }
    void TearDown() override
    {
        SetNavObjectManagerHooks(saved);
        pf::TextRun::SetDrawPlainly(false);
        NavFixture::TearDown();
    }

    CNavMark* Mark(std::int32_t x, std::int32_t y, const std::string& name)
    {
        auto* m = g_pNavObjects->CreateNavObject<CNavMark>();
        m->InitNew(CNavObjRef(), chart.At(x, y), true);
        m->m_name = name;
        m->UpdateViewDataAll();
        return m;
    }
    void SetNight(bool night)
    {
        NavObjectManagerHooks hooks = saved;
        hooks.nightColors = [night] { return night; };
        SetNavObjectManagerHooks(hooks);
    }
    // The layers drawn through the runs, and drawn by the plain text code.
    QImage Cached() { return Render(view, Background()); }
    QImage Plain()
    {
        pf::TextRun::SetDrawPlainly(true);
        QImage img = Render(view, Background());
        pf::TextRun::SetDrawPlainly(false);
        return img;
    }
    const pf::TextRun& NameRun(const CNavMarkBase* mark) const { return mark->MarkViewData(view)->Runs().name; }
    const pf::TextRun& LegRun(int leg) const { return route->CollectionViewData(view)->m_legRuns.at(std::size_t(leg)); }

    NavObjectManagerHooks saved;
    CNavMark* named = nullptr;
    CNavMark* away = nullptr;
    CNavRoute* route = nullptr;
};

TEST_F(NavLabelRunTest, LabelsFromTheirRunsAreThePlainLabelsByDayAndByNight)
{
    const QImage plainDay = Plain();
    EXPECT_TRUE(Cached() == plainDay); // the runs made
    EXPECT_TRUE(Cached() == plainDay); // and drawn from
    EXPECT_TRUE(NameRun(named).IsExact());
    EXPECT_TRUE(named->MarkViewData(view)->Runs().description.IsExact());
    EXPECT_TRUE(LegRun(2).IsExact());
    EXPECT_EQ(LegRun(2).Text(), route->LegLabel(2));

    // The night colours: other colours, the same shapes.
    const int builds = NameRun(named).Builds();
    SetNight(true);
    const QImage plainNight = Plain();
    EXPECT_FALSE(plainNight == plainDay);
    EXPECT_TRUE(Cached() == plainNight);
    EXPECT_EQ(NameRun(named).Builds(), builds);
}

TEST_F(NavLabelRunTest, ARenamedMarkOrAnotherFontMakesTheRunAgain)
{
    Cached();
    EXPECT_EQ(NameRun(named).Text(), "Harbour Entrance");
    const int builds = NameRun(named).Builds();

    named->Rename("Outer Mole");
    EXPECT_TRUE(Cached() == Plain());
    EXPECT_EQ(NameRun(named).Text(), "Outer Mole");
    EXPECT_EQ(NameRun(named).Builds(), builds + 1);

    // The name font replaced (a font is made anew, never changed in place).
    pf::LogFont larger = g_pNavObjects->m_hNameFont.GetLogFont();
    larger.height = 16;
    g_pNavObjects->m_hNameFont = pf::Font::Create(larger);
    EXPECT_TRUE(Cached() == Plain());
    EXPECT_EQ(NameRun(named).Builds(), builds + 2);
}

TEST_F(NavLabelRunTest, AZoomChangeLetsGoOfEveryRunOfTheView)
{
    CNavMarkViewData* far = away->MarkViewData(view);
    Cached();
    EXPECT_FALSE(far->m_runs.runs); // never drawn: nothing laid out
    // A run of a label outside the picture, as a scroll would leave it.
    {
        QImage img(200, 40, QImage::Format_RGB32);
        pf::Dc dc(img);
        dc.Select(g_pNavObjects->m_hNameFont);
        dc.TextOut(5, 5, away->m_name, far->Runs().name);
    }
    ASSERT_FALSE(far->Runs().name.IsEmpty());

    Cached(); // the same zoom: kept
    ASSERT_TRUE(far->m_runs.runs);
    EXPECT_FALSE(far->m_runs.runs->name.IsEmpty());
    chart.zoom = 2;
    EXPECT_TRUE(Cached() == Plain());
    EXPECT_FALSE(far->m_runs.runs);
    // What is drawn at the new zoom is laid out again.
    EXPECT_EQ(NameRun(named).Builds(), 1);
    EXPECT_FALSE(LegRun(1).IsEmpty());
}

} // namespace
