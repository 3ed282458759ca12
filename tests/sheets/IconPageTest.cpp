// A mark's Icon page in the floating sheet: Use Icon with and without a row, the preview
// following the mark's symbol while the list keeps its row, a double click, and the rows
// as drawn.
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ResourceTables.h"
#include "sheets/SymbolNames.h"
#include "sheets/pages/NOIcon.h"
#include "tests/sheets/ObjectPagesSupport.h"

#include <QAbstractButton>
#include <QImage>
#include <QPalette>

#include <algorithm>

using namespace helmora::test;

// The page keeps two things apart: the list's row, which is the user's choice, and the preview,
// which follows the mark's stored symbol. Use Icon or a double click carries the row into the mark
// and posts a hint, and the refresh after that hint updates the preview. The drawing checks
// compare grabbed pixels with symbols copied straight from the loaded strip.
class IconPage : public ObjectPagesFixture {
protected:
    CNOIcon& ShowIcon(CNavMark* mark) { return Show<CNOIcon>(mark, SheetPage::Icon); }
    void UseIcon(CNOIcon& page)
    {
        page.ItemAs<QAbstractButton>(CNOIcon::kIdUseIcon)->click();
        Settle();
    }
};

TEST_F(IconPage, TheSymbolNamesAreTheTable)
{
    // The position in this table is the symbol's number. Names repeat, entries 7 and 8 both being
    // Light, so a name alone cannot identify a symbol.
    const char* const names[kMarkSymbolCount] = {
        "Square", "Circle", "Triangle", "Fishing", "Scuba Diving Site", "Shipwreck", "Anchor", "Light", "Light",
        "Position of Light", "Bouy", "Bouy", "Light Vessel", "Ship Wreck. Hull visible.",
        "Ship Wreck.  Dangerous.", "Small Red X", "Small Green X", "Small Blue X"};
    for (int i = 0; i < kMarkSymbolCount; ++i)
        EXPECT_EQ(pf::res::String(g_symbolNameIds[i]), names[i]) << i;
    EXPECT_EQ(g_symbolNameIds[15], 65020u);
}

TEST_F(IconPage, UseIconTakesTheRowAndThePreviewFollowsTheMark)
{
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    mark->m_symbol = 3;
    CNOIcon& page = ShowIcon(mark);
    CIconListBox* list = page.List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), kMarkSymbolCount);
    // Opening the page selects no row, even though the mark already has symbol 3; the current
    // symbol is known only to the preview.
    EXPECT_EQ(list->GetCurSel(), -1);
    // Each row carries 16 times its index, so row 3 holds 48.
    for (int i = 0; i < kMarkSymbolCount; ++i)
        EXPECT_EQ(list->GetItemData(i), std::uint64_t(16 * i)) << i;
    EXPECT_EQ(page.m_currentIcon, 3);
    QWidget* preview = page.Item(CNOIcon::kIdPreview);
    // The page keeps the preview's place in window coordinates, so the control's corner is mapped
    // to the window before comparing.
    const QPoint at = preview->mapTo(page.Window(), QPoint(0, 0));
    EXPECT_EQ(page.m_previewRect.left, at.x());
    EXPECT_EQ(page.m_previewRect.top, at.y());
    // The 16 pixel symbol is centred in the preview with whole-number division: a width of 41
    // would leave 12 pixels on its left.
    EXPECT_EQ(page.m_iconPoint.x, at.x() + (preview->width() - 16) / 2);
    EXPECT_EQ(page.m_iconPoint.y, at.y() + (preview->height() - 16) / 2);

    UseIcon(page);  // no row: nothing
    EXPECT_EQ(mark->m_symbol, 3);
    EXPECT_TRUE(Drained().empty());

    list->SetCurSel(6);
    UseIcon(page);
    EXPECT_EQ(mark->m_symbol, 6);
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{HINT_MARK_ICON_CHANGED, mark}}));
    EXPECT_EQ(page.m_currentIcon, 6);  // the sheet's refresh after the hint

    // Changed elsewhere: the preview follows, the list keeps its row.
    mark->m_symbol = 12;
    frame->OnUpdateHint(nullptr, HINT_MARK_ICON_CHANGED, mark);
    Settle();
    EXPECT_EQ(page.m_currentIcon, 12);
    EXPECT_EQ(list->GetCurSel(), 6);

    // Without the symbol strip there is nothing to compare, so the pixel checks are left out while
    // the checks above still count.
    if (g_pNavObjects->Symbols().IsLoaded()) {
        const QImage shot = page.Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A new image starts with undefined pixels. Comparing all 256 therefore relies on the copy
        // filling the whole square.
        QImage expected(16, 16, QImage::Format_RGB32);
        {
            // The inner block ends the drawing context before the image's pixels are read.
            pf::Dc dc(expected);
            g_pNavObjects->Symbols().Copy(dc, 0, 0, 12);
        }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(shot.pixel(page.m_iconPoint.x + x, page.m_iconPoint.y + y), expected.pixel(x, y)) << x << "," << y;
        // A point two pixels inside the corner shows the preview's background around the symbol,
        // which is white.
        EXPECT_EQ(shot.pixel(page.m_previewRect.left + 2, page.m_previewRect.top + 2), qRgb(255, 255, 255));
    }
}

TEST_F(IconPage, ADoubleClickSetsTheSymbol)
{
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    CNOIcon& page = ShowIcon(mark);
    CIconListBox* list = page.List();
    const QRect row = list->visualItemRect(list->item(2));
    // The event goes to the viewport because that is the widget that takes a list's mouse input,
    // and visualItemRect is given in its coordinates. No row is chosen beforehand, so the double
    // click both picks the row and applies it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    Settle();
    EXPECT_EQ(mark->m_symbol, 2);
    EXPECT_EQ(Drained(), (std::vector<navtest::Hint>{{HINT_MARK_ICON_CHANGED, mark}}));
}

TEST_F(IconPage, ARowIsTheSymbolAndItsNameInTheRowsColours)
{
    if (!g_pNavObjects->Symbols().IsLoaded())
        GTEST_SKIP() << "no symbol strip loaded";
    CNavMark* mark = MakeMark({47.5, 122.25}, "Mark");
    CNOIcon& page = ShowIcon(mark);
    CIconListBox* list = page.List();
    // Row 1 is selected and row 0 is not, so one picture covers both background colours.
    list->SetCurSel(1);
    Settle();
    const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPalette palette = list->palette();
    // Setting this variable to a file path saves the picture for viewing; it has no effect on the
    // checks.
    if (qEnvironmentVariableIsSet("ICON_SHOT"))
        shot.save(qEnvironmentVariable("ICON_SHOT"));
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const QRect r = list->visualItemRect(list->item(index));
        EXPECT_EQ(r.height(), CNOIcon::kItemHeight);
        QImage expected(16, 16, QImage::Format_RGB32);
        {
            pf::Dc dc(expected);
            g_pNavObjects->Symbols().Copy(dc, 0, 0, index);
        }
        // The symbol is drawn 4 pixels in from the row's left and top edges, and looks the same in
        // a selected row.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(shot.pixel(r.left() + 4 + x, r.top() + 4 + y), expected.pixel(x, y)) << x << "," << y;
        const QColor back = palette.color(index == 1 ? QPalette::Highlight : QPalette::Base);
        // Right of the name, the row's background.
        const int right = std::min(r.right(), shot.width() - 1) - 2;
        EXPECT_EQ(QColor(shot.pixel(right, r.top() + 1)), back) << right << " of " << shot.width();
        // Column 24 is 4 pixels past the symbol, which covers 4 to 19, and the row's second line
        // lies above it, so plain background is expected there.
        EXPECT_EQ(QColor(shot.pixel(r.left() + 24, r.top() + 1)), back);
    }
}
