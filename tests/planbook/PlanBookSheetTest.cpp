// The PlanBook sheet on its own: its pages in order, and a page that cannot be allocated.
#include "planbook/PSPlanBook.h"

#include "tests/support/ScriptedMessageBoxes.h"

#include <new>

#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace helmora::test;
using ::testing::HasSubstr;

namespace {

// Runs in the death test's child process, so the replaced page factory does not reach other tests.
// The Tracks place, index 2, throws after two pages were made normally.
[[noreturn]] void SheetWithoutMemoryInChild()
{
    static ScriptedMessageBoxes* boxes = new ScriptedMessageBoxes;  // outlives the exit
    // The parent can match only what the child writes to stderr, so the box text is echoed there.
    boxes->EchoToStderr(true);
    CPSPlanBook::SetPageFactory([](int place) -> std::unique_ptr<CPlanBookPage> {
        if (place == 2)
            throw std::bad_alloc();
        return CPSPlanBook::MakeStandardPage(place);
    });
    QWidget host;
    CPSPlanBook sheet("PlanBook", &host, 0);
    // Code 2 differs from the expected 1, so a constructor that returned would fail the test.
    std::_Exit(2);  // not reached
}

} // namespace

TEST(PlanBookSheet, PagesInOrderRoutesFirst)
{
    QWidget host;
    CPSPlanBook sheet("PlanBook", &host, 0);
    ASSERT_EQ(sheet.GetPageCount(), 4);
    const std::vector<CPlanBookPage*> pages = sheet.Pages();
    // Tracks comes before Boundaries although its id is the higher one, so the order is not that
    // of the ids.
    const std::uint32_t ids[] = {215, 216, 218, 217};
    const char* captions[] = {"Routes", "Marks", "Tracks", "Boundaries"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(sheet.GetPage(i), pages[std::size_t(i)]);
        EXPECT_EQ(pages[std::size_t(i)]->ResourceId(), ids[i]);
        EXPECT_EQ(pages[std::size_t(i)]->Caption(), captions[i]);
        // The Routes page, shown first, follows the selection from then on.
        EXPECT_EQ(pages[std::size_t(i)]->m_bFollowSelection, i == 0);
    }
    EXPECT_EQ(sheet.GetPage(0), sheet.m_pRoutesPage.get());
    EXPECT_EQ(sheet.GetPage(3), sheet.m_pBoundariesPage.get());
    EXPECT_TRUE(pages[0]->m_bShown);
    EXPECT_FALSE(pages[1]->m_bShown);
}

TEST(PlanBookSheet, PageWithoutMemoryIsFatal)
{
    // This style starts the test program afresh for the child instead of only forking a process
    // that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SheetWithoutMemoryInChild(), ::testing::ExitedWithCode(1),
                HasSubstr("BOX Fatal Error: The system has run out of memory."));
}
