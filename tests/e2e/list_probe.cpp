// A small program for the end-to-end tests of the list controls under Xvfb: a window with
// a leg list (pf::ListBox, tab stops 100 130 170 205 237, not sorted) and a route selector
// (pf::DropDownList, sorted). It writes every notification to standard output and obeys
// commands read from standard input, one a line:
//   where        prints the screen rectangles of the list's rows, of the selector and of
//                the selector's popup rows while it is open
//   refill       empties both controls and fills them again, reselecting the same rows
//                and the same top row, as the pages do
//   state        prints both selections and the list's top row
//   quit
// Output lines: "selchange list ROW", "dblclk list ROW", "selchange drop INDEX",
// "row list ROW X Y W H", "rect drop X Y W H", "row popup INDEX X Y W H",
// "state LISTSEL TOP DROPSEL", "ok COMMAND", "ready".
#include "platform/widgets/ListBox.h"
#include "tests/e2e/ProbeTalk.h"

#include <cstdio>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

using helmora::e2e::Say;

std::string Rect(const QPoint& topLeft, const QSize& size)
{
    return std::to_string(topLeft.x()) + " " + std::to_string(topLeft.y()) + " " + std::to_string(size.width()) + " " +
           std::to_string(size.height());
}

const char* const kRoutes[] = {"Route Created: Thu Dec 24", "->Harbour", "Anchorage", "bay loop"};

void FillLegs(pf::ListBox& legs)
{
    for (int i = 0; i < 30; ++i) {
        char row[128];
        std::snprintf(row, sizeof row, "%-17.17s\t%-5.5s\t%9.9s\t%9.9s\t%7.7s\t%11.11s", ("WP " + std::to_string(i + 1)).c_str(),
                      "036 T", "4.091 nm", "4.1 kts", "01h 00m", "12/24-18:05");
        legs.SetItemData(legs.AddString(row), std::uint64_t(1000 + i));
    }
}

void FillRoutes(pf::DropDownList& routes)
{
    for (std::size_t i = 0; i < std::size(kRoutes); ++i)
        routes.SetItemData(routes.AddString(kRoutes[i]), std::uint64_t(i));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("List Probe");
    window.resize(620, 300);
    auto* routes = new pf::DropDownList(&window, true);
    routes->setGeometry(10, 10, 240, routes->sizeHint().height());
    auto* legs = new pf::ListBox(&window);
    legs->setGeometry(10, 50, 600, 240);
    legs->SetTabStops({100, 130, 170, 205, 237});
    FillRoutes(*routes);
    FillLegs(*legs);
    QObject::connect(legs, &pf::ListBox::selChange, [legs] { Say("selchange list " + std::to_string(legs->GetCurSel())); });
    QObject::connect(legs, &pf::ListBox::dblClk, [](int row) { Say("dblclk list " + std::to_string(row)); });
    QObject::connect(routes, &pf::DropDownList::selChange,
                     [routes] { Say("selchange drop " + std::to_string(routes->GetCurSel())); });
    window.show();

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        if (line == "where") {
            for (int row = 0; row < legs->GetCount(); ++row) {
                const QRect r = legs->visualItemRect(legs->item(row));
                if (r.intersects(legs->viewport()->rect()))
                    Say("row list " + std::to_string(row) + " " +
                        Rect(legs->viewport()->mapToGlobal(r.topLeft()), r.size()));
            }
            Say("rect drop " + Rect(routes->mapToGlobal(QPoint(0, 0)), routes->size()));
            QAbstractItemView* view = routes->view();
            if (view->isVisible()) {
                for (int i = 0; i < routes->GetCount(); ++i) {
                    const QRect r = view->visualRect(view->model()->index(i, 0));
                    Say("row popup " + std::to_string(i) + " " + Rect(view->viewport()->mapToGlobal(r.topLeft()), r.size()));
                }
            }
        } else if (line == "refill") {
            const int sel = legs->GetCurSel();
            const int top = legs->GetTopIndex();
            const int route = routes->GetCurSel();
            legs->SetRedraw(false);
            legs->ResetContent();
            FillLegs(*legs);
            legs->SetCurSel(sel);
            legs->SetTopIndex(top);
            legs->SetRedraw(true);
            routes->SetRedraw(false);
            routes->ResetContent();
            FillRoutes(*routes);
            routes->SetCurSel(route);
            routes->SetRedraw(true);
        } else if (line == "state") {
            Say("state " + std::to_string(legs->GetCurSel()) + " " + std::to_string(legs->GetTopIndex()) + " " +
                std::to_string(routes->GetCurSel()));
        } else if (line == "quit") {
            app.quit();
        }
        Say("ok " + line);
    });
    QTimer::singleShot(300, [] { Say("ready"); });
    return app.exec();
}
