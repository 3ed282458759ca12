#pragma once
// The floating property frame's fixture: the program's boat over the objects' fixture, a
// main window standing in for the owner, the frame, and charts on records of each class.
#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChart.h"
#include "sheets/MiniPropSheetFrame.h"
#include "tests/sheets/pages/PagesTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

namespace helmora::test {

// A chart object that renders nothing: the sheet only looks at its record.
class SheetTestChart : public CChartBase {
public:
    explicit SheetTestChart(CInstalledChart* record) { m_record = record; }
    bool Open(CInstalledChart* record) override
    {
        m_record = record;
        return true;
    }
    std::unique_ptr<CChartBase> Clone() const override { return std::make_unique<SheetTestChart>(m_record); }
    void RemoveChartFiles() override {}
    bool CreateImage(const pf::Rect&) override { return true; }
    bool UpdateImage(const pf::Rect&, bool) override { return true; }
    bool RebuildImage(const pf::Rect&) override { return true; }
    bool Draw(pf::Dc&, const pf::Rect&) override { return true; }
    bool ScrollNorth(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollEast(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollSouth(const pf::Rect&, std::int32_t&) override { return true; }
    bool ScrollWest(const pf::Rect&, std::int32_t&) override { return true; }
};

class PropSheetFrameFixture : public PagesFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    CModelessNavPropSheet& Sheet() { return *frame->Sheet(); }
    // The pages shown, by their place in the sheet's declaration.
    std::vector<SheetPage> ShownPages();
    template <class T>
    T* Make(const std::string& name = "Object")
    {
        T* object = g_pNavObjects->CreateNavObject<T>();
        object->m_name = name;
        return object;
    }

    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<CMiniPropSheetFrame> frame;
};

} // namespace helmora::test
