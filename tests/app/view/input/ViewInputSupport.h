#pragma once
// What the chart view's input and tool tests share: a hint spy in the console's place, the
// property-sheet stand-in, mouse events with explicit buttons, and objects placed at view
// pixels of a view on the plotting grid.
#include "tests/app/ChartViewFixture.h"

#include "app/MessageBoxBackend.h"
#include "app/ShellStandIns.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMark.h"
#include "model/objects/NavObjectManager.h"
#include "platform/widgets/Beep.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/support/GuiModalDriver.h"

#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>

namespace helmora::test {

// A chart window on the plotting grid, its client 600 x 400, with the focus; the capture
// let go at the end.
class GridViewTest : public ChartViewTest {
public:
    void SetUp() override
    {
        ChartViewTest::SetUp();
        view = Open(GridRecord());
        ASSERT_NE(view, nullptr);
        SetClientSize(*view, 600, 400);
        view->setFocus();
        pf::ResetBeepCounts();
        Pump();
    }
    void TearDown() override
    {
        pf::MouseCapture::ReleaseCapture();
        ChartViewTest::TearDown();
    }

    CCorvexView* view = nullptr;
};

// A box of the program (an alarm's, say) over the windows, the program's own QMessageBox,
// answered OK by the user; the scripted boxes are back afterwards.
inline void AnswerAProgramBox(CMainFrame& frame)
{
    std::shared_ptr<IMessageBoxBackend> scripted = SetMessageBoxBackend(nullptr);
    pf::InstallQtMessageBoxes(&frame);
    ModalDriver driver;
    driver.Expect("").Do([](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->button(QMessageBox::Ok)->click();
    });
    FormattedMessageBox("Alarm", MB_OK, "%s", "An alarm over the chart.");
    EXPECT_TRUE(driver.Verify());
    SetMessageBoxBackend(scripted);
}

// Every broadcast hint, in the console's place while it lives.
class HintSpy : public IUpdateHintReceiver {
public:
    struct Heard {
        const IUpdateHintReceiver* sender;
        int hint;
        void* object;
    };
    explicit HintSpy(CMainFrame& frame) : m_frame(frame) { SetConsoleHintReceiver(this); }
    ~HintSpy() override { SetConsoleHintReceiver(m_frame.Console()); }
    void OnUpdateHint(const IUpdateHintReceiver* sender, int hint, void* object) override
    {
        heard.push_back({sender, hint, object});
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const Heard& h : heard)
            codes.push_back(h.hint);
        return codes;
    }
    int Count(int hint) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.hint == hint;
        return n;
    }
    std::vector<Heard> heard;

private:
    CMainFrame& m_frame;
};

inline StandInPropertySheetFrame* Sheet(CMainFrame& frame)
{
    return dynamic_cast<StandInPropertySheetFrame*>(frame.PropertySheetFrame());
}

inline int ShowPropertiesCalls(CMainFrame& frame)
{
    int n = 0;
    if (StandInPropertySheetFrame* sheet = Sheet(frame))
        for (const std::string& call : sheet->calls)
            n += call.rfind("ShowProperties", 0) == 0;
    return n;
}

// A mouse event sent to the view at a client point with the buttons given.
inline void SendMouse(QWidget& view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(&view, &event);
}

inline void Press(QWidget& view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}
inline void DragTo(QWidget& view, QPoint at)
{
    SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
inline void Hover(QWidget& view, QPoint at)
{
    SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
inline void Release(QWidget& view, QPoint at)
{
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
inline void Click(QWidget& view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Press(view, at, modifiers);
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}
inline void DoubleClick(QWidget& view, QPoint at)
{
    Click(view, at);
    SendMouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Release(view, at);
}
inline void Key(QWidget& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int count = 1)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), false, quint16(count));
    QApplication::sendEvent(&view, &event);
}

// A permanent mark at a client point of the view.
inline CNavMark* MarkAt(CCorvexView& view, QPoint at)
{
    auto* mark = g_pNavObjects->CreateNavObject<CNavMark>();
    mark->InitNew(CNavObjRef(), view.Chart()->PointToLatLon({at.x(), at.y()}), true);
    return mark;
}

// Runs a command of the view itself.
inline bool RunCommand(CCorvexView& view, std::uint32_t id)
{
    pf::CommandCall call = pf::CommandCall::Run();
    return view.OnCmdMsg(id, call);
}

inline QPoint PixelOf(const CCorvexView& view, const CNavMarkBase& object)
{
    const CNavMarkViewData* data = object.MarkViewData(view.ViewIndex());
    return data ? QPoint(data->m_point.x, data->m_point.y) : QPoint(-1, -1);
}

} // namespace helmora::test
