#pragma once
// The object pages in the floating frame's sheet: the frame shows an object, a page is
// made active, and the user types and leaves fields as with the keyboard.
#include "sheets/controls/CorvexEdit.h"
#include "tests/sheets/PropSheetFrameSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

namespace helmora::test {

inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class ObjectPagesFixture : public PropSheetFrameFixture {
protected:
    // The frame shows the object with the page at that place active; the hints so far
    // are forgotten.
    template <class Page>
    Page& Show(CNavObject* object, SheetPage which)
    {
        frame->ShowProperties(object, nullptr, true);
        frame->show();
        Settle();
        auto& page = static_cast<Page&>(Sheet().Page(which));
        for (int i = 0; i < Sheet().GetPageCount(); ++i)
            if (Sheet().GetPage(i) == &page)
                Sheet().SetActivePageByIndex(i);
        QApplication::setActiveWindow(frame.get());
        Settle();
        ProcessPendingHints();
        recorder.hints.clear();
        boxes.Clear();
        return page;
    }
    void Focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        Settle();
    }
    void Type(CCorvexEdit* edit, const std::string& text)
    {
        Focus(edit);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // The focus leaves for another widget of the page: the write-back runs.
    void LeaveFor(QWidget* to)
    {
        Focus(to);
        Settle();
    }
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        for (const auto& h : Drained())
            codes.push_back(h.code);
        return codes;
    }
};

} // namespace helmora::test
