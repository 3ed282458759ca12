/*
 * Sets up a main window and a property frame over it for each test, registers the frame as a hint
 * receiver, and undoes this in reverse order.
 */
#include "tests/sheets/PropSheetFrameSupport.h"

#include "model/core/UpdateHints.h"

#include <QApplication>

namespace helmora::test {

void PropSheetFrameFixture::SetUp()
{
    PagesFixture::SetUp();
    mainWindow = std::make_unique<QWidget>();
    mainWindow->setWindowTitle(QStringLiteral("Main"));
    mainWindow->setGeometry(50, 50, 400, 300);
    mainWindow->show();
    frame = std::make_unique<CMiniPropSheetFrame>(mainWindow.get(), pf::Rect{100, 100, 300, 250});
    // The broadcast's first receiver, as the main frame registers it.
    SetPropertySheetHintReceiver(frame.get());
}

void PropSheetFrameFixture::TearDown()
{
    SetPropertySheetHintReceiver(nullptr);
    // The frame is a child of the main window, so it goes first; otherwise the window would delete
    // it and the pointer would delete it again.
    frame.reset();
    mainWindow.reset();
    PagesFixture::TearDown();
}

std::vector<SheetPage> PropSheetFrameFixture::ShownPages()
{
    // The result is in tab order: the outer loop walks the current tabs and the inner one finds
    // which SheetPage each is.
    std::vector<SheetPage> pages;
    for (int i = 0; i < Sheet().GetPageCount(); ++i)
        for (int p = 0; p < kSheetPageCount; ++p)
            if (Sheet().GetPage(i) == &Sheet().Page(SheetPage(p)))
                pages.push_back(SheetPage(p));
    return pages;
}

} // namespace helmora::test
