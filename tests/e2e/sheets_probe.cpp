// A probe of the sheets' controls for the end-to-end tests under Xvfb: a window "Sheets
// Probe" with an embedded property sheet (a page "Fields" of two CCorvexEdit fields, a page
// "Ports" with a CCheckedListBox of ten items) and, on command, a modal sheet "Modal Sheet"
// with two more fields. It obeys commands read from standard input, one a line:
//   where        prints the screen rectangles of the fields and of the first squares
//   page N       makes page N of the embedded sheet active
//   modal        runs the modal sheet (prints "modal closed CODE" when it ends)
//   text ID      prints the text of field ID
//   focus        prints the id of the focused control
//   quit
// Output lines: "ready", "ok COMMAND", "geometry NAME X Y W H", "text ID TEXT",
// "focus ID", "writeback ID TEXT" (each write-back of a field), "owner console" and
// "owner devices" (each time the list tells its owners), "checks 0101..." after them.
#include "platform/widgets/PropertySheet.h"
#include "platform/widgets/ResourceTables.h"
#include "sheets/controls/CheckedListBox.h"
#include "sheets/controls/CorvexEdit.h"
#include "tests/e2e/ProbeTalk.h"

#include <string>

#include <QApplication>
#include <QVBoxLayout>

namespace {

using helmora::e2e::Say;

const char* const kTables = R"(
dialog 9301 "Fields" 200 80
  label -1 "&Name:" 7 9 40 8
  edit 500 "alpha" 50 7 100 12
  label -1 "&Latitude:" 7 26 40 8
  edit 501 "beta" 50 24 100 12
end
dialog 9302 "Ports" 200 120
  listbox 700 "" 7 7 180 105
end
dialog 9303 "Modal" 200 60
  edit 510 "gamma" 7 7 100 12
  edit 511 "delta" 7 24 100 12
end
)";

const pf::res::DialogTable& ProbeTable(std::uint32_t id)
{
    static const pf::res::ParseResult parsed = [] {
        pf::res::ParseResult r;
        pf::res::ParseDialogs(kTables, "probe", r);
        return r;
    }();
    for (const pf::res::DialogTable& t : parsed.dialogs) {
        if (t.id == id)
            return t;
    }
    static const pf::res::DialogTable none;
    return none;
}

QWidget* Controls(const pf::res::DialogControl& c, QWidget* parent)
{
    if (c.kind == pf::res::DialogControl::Kind::Edit)
        return new CCorvexEdit(parent);
    if (c.kind == pf::res::DialogControl::Kind::ListBox)
        return new CCheckedListBox(parent, c.fixedHeight);
    return nullptr;
}

class FieldsPage : public pf::PropertyPage {
public:
    explicit FieldsPage(std::uint32_t id, std::vector<int> fields) : pf::PropertyPage(ProbeTable(id), Controls), m_fields(std::move(fields)) {}

protected:
    bool OnInitDialog() override
    {
        for (int id : m_fields) {
            auto* edit = ItemAs<CCorvexEdit>(id);
            edit->SetFocusLostHandler([edit, id] {
                Say("writeback " + std::to_string(id) + " " + edit->text().toStdString());
                edit->setModified(false);
            });
        }
        return true;
    }

private:
    std::vector<int> m_fields;
};

struct Owner : ICheckedListOwner {
    explicit Owner(std::string name) : m_name(std::move(name)) {}
    CCheckedListBox* list = nullptr;
    void OnListCheckChanged() override
    {
        Say("owner " + m_name);
        if (m_name == "devices") {
            std::string checks;
            for (int i = 0; i < list->count(); ++i)
                checks += char('0' + list->GetCheck(i));
            Say("checks " + checks);
        }
    }
    std::string m_name;
};

class PortsPage : public pf::PropertyPage {
public:
    PortsPage() : pf::PropertyPage(ProbeTable(9302), Controls) {}
    Owner console{"console"}, devices{"devices"};

protected:
    bool OnInitDialog() override
    {
        auto* list = ItemAs<CCheckedListBox>(700);
        for (int i = 1; i <= 10; ++i)
            list->AddItem(i == 3 ? "COM3: a receiver whose name is long enough to wrap over two lines"
                                 : "COM" + std::to_string(i),
                          i % 2 == 0);
        console.list = devices.list = list;
        list->m_consolePage = &console;
        list->m_devicesPage = &devices;
        return true;
    }
};

void Geometry(const std::string& name, QWidget* w, QRect local)
{
    const QPoint g = w->mapToGlobal(local.topLeft());
    Say("geometry " + name + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
        std::to_string(local.width()) + " " + std::to_string(local.height()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sheets Probe"));
    auto* sheet = new pf::PropertySheet(pf::PropertySheet::Form::Embedded, "Probe", &window);
    FieldsPage fields(9301, {500, 501});
    PortsPage ports;
    sheet->ReserveSize(ports);
    sheet->AddPage(&fields);
    sheet->AddPage(&ports);
    window.resize(sheet->size());
    window.move(100, 100);
    window.show();

    helmora::e2e::ProbeLines input([&](const std::string& line) {
        if (line == "where") {
            for (pf::PropertyPage* page : {static_cast<pf::PropertyPage*>(&fields), static_cast<pf::PropertyPage*>(&ports)}) {
                if (!page->HasWindow())
                    continue;
                for (int id : {500, 501}) {
                    if (QWidget* w = page->Item(id))
                        Geometry("field" + std::to_string(id), w, w->rect());
                }
                if (auto* list = page->ItemAs<CCheckedListBox>(700)) {
                    for (int i = 0; i < 3; ++i) {
                        const pf::Rect b = list->BoxRect(i);
                        Geometry("square" + std::to_string(i), list->viewport(),
                                 QRect(b.left, b.top, b.Width(), b.Height()));
                    }
                }
            }
        } else if (line.rfind("page ", 0) == 0) {
            sheet->SetActivePage(std::stoi(line.substr(5)));
        } else if (line == "modal") {
            Say("ok modal");
            pf::PropertySheet modal(pf::PropertySheet::Form::Modal, "Modal Sheet", &window);
            FieldsPage page(9303, {510, 511});
            modal.AddPage(&page);
            const int code = modal.DoModal();
            Say("modal closed " + std::to_string(code));
            return;
        } else if (line.rfind("text ", 0) == 0) {
            const int id = std::stoi(line.substr(5));
            Say("text " + std::to_string(id) + " " + fields.GetItemText(id));
        } else if (line == "focus") {
            QWidget* f = QApplication::focusWidget();
            Say("focus " + (f ? f->objectName().toStdString() : std::string("none")));
        } else if (line == "quit") {
            app.quit();
        }
        Say("ok " + line);
    });
    Say("ready");
    return app.exec();
}
