// A small program of the window layer for the end-to-end tests under Xvfb: a main window
// (pf::MdiFrame) with two child windows, each holding a probe widget ("A", "B"), that
// writes every mouse event its probes receive to standard output and obeys commands read
// from standard input, one a line:
//   capture A|B       the probe takes the mouse capture
//   release           ends it
//   handover B        on the next move it receives, the capture passes to B
//   box               shows a modal message box (closed by the test with Escape)
//   place SHOW L T R B   ShowWithPlacement on the main window
//   placement         prints the main window's placement
//   where             prints the probes' screen rectangles
//   quit
// Output lines: "event WHO TYPE GX GY LX LY BUTTONS", "lost WHO", "ok COMMAND",
// "geometry WHO X Y W H", "placement SHOW L T R B", "ready".
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/MdiFrame.h"
#include "platform/widgets/MouseCapture.h"
#include "tests/e2e/ProbeTalk.h"

#include <cstdio>
#include <string>

#include <QApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

namespace {

using helmora::e2e::Say;

class Probe : public QWidget {
public:
    Probe(const std::string& name, QWidget* parent = nullptr) : QWidget(parent), m_name(name)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, name == "A" ? QColor(200, 230, 255) : QColor(255, 230, 200));
        setPalette(p);
        setFocusPolicy(Qt::StrongFocus);
    }
    std::string m_name;
    Probe* handOverTo = nullptr;

protected:
    void Log(QMouseEvent* e, const char* type)
    {
        const QPoint g = e->globalPosition().toPoint();
        const QPoint l = e->position().toPoint();
        Say("event " + m_name + " " + type + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
            std::to_string(l.x()) + " " + std::to_string(l.y()) + " " + std::to_string(int(e->buttons())));
    }
    void mousePressEvent(QMouseEvent* e) override { Log(e, "press"); }
    void mouseReleaseEvent(QMouseEvent* e) override { Log(e, "release"); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        Log(e, "move");
        if (handOverTo) {
            Probe* next = handOverTo;
            handOverTo = nullptr;
            Capture(next);
            Say("handed " + m_name + " " + next->m_name);
        }
    }

public:
    static void Capture(Probe* probe)
    {
        const std::string name = probe->m_name;
        pf::MouseCapture::SetCapture(probe, [name] { Say("lost " + name); });
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pf::MdiFrame frame;
    frame.SetAppTitle("Capture Probe");
    frame.Router().SetIdleInterval(0);
    Probe* probes[2] = {new Probe("A"), new Probe("B")};
    for (int i = 0; i < 2; ++i) {
        auto* child = new pf::ChildFrame;
        child->setWidget(probes[i]);
        child->setWindowTitle(QString::fromStdString(probes[i]->m_name));
        frame.MdiArea()->addSubWindow(child);
        child->setGeometry(20 + i * 260, 20, 240, 200);
        child->show();
    }
    frame.setGeometry(100, 100, 640, 400);
    frame.show();

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        auto probe = [&](char c) { return c == 'A' ? probes[0] : probes[1]; };
        if (line.rfind("capture ", 0) == 0) {
            Probe::Capture(probe(line.back()));
        } else if (line == "release") {
            pf::MouseCapture::ReleaseCapture();
        } else if (line.rfind("handover ", 0) == 0) {
            if (auto* owner = dynamic_cast<Probe*>(pf::MouseCapture::GetCapture()))
                owner->handOverTo = probe(line.back());
        } else if (line == "box") {
            Say("ok box");
            QMessageBox::information(&frame, "Probe Box", "A modal box");
            Say("box closed");
            return;
        } else if (line.rfind("place ", 0) == 0) {
            pf::MainPlacement p;
            std::sscanf(line.c_str(), "place %d %d %d %d %d", &p.showCmd, &p.normal.left, &p.normal.top,
                        &p.normal.right, &p.normal.bottom);
            frame.ShowWithPlacement(p);
        } else if (line == "placement") {
            const pf::MainPlacement p = frame.GetMainPlacement();
            Say("placement " + std::to_string(p.showCmd) + " " + std::to_string(p.normal.left) + " " +
                std::to_string(p.normal.top) + " " + std::to_string(p.normal.right) + " " +
                std::to_string(p.normal.bottom));
        } else if (line == "where") {
            for (Probe* p : probes) {
                const QPoint g = p->mapToGlobal(QPoint(0, 0));
                Say("geometry " + p->m_name + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
                    std::to_string(p->width()) + " " + std::to_string(p->height()));
            }
        } else if (line == "quit") {
            app.quit();
        }
        Say("ok " + line);
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    return app.exec();
}
