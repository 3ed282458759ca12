#include "platform/widgets/Help.h"

#include "platform/core/Text.h"
#include "platform/widgets/ResourceTables.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace pf {

namespace {

const char* kMainPage = ":/res/help/helmora.html";
const char* kQuickStartPage = ":/res/help/quickstart.html";
constexpr Qt::WindowFlags kOwnedHelpWindow = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

struct HelpState {
    std::string mainPage = kMainPage;
    std::string quickStartPage = kQuickStartPage;
    std::function<void(const std::string&, const std::string&)> sink;
    QPointer<QWidget> owner;
    QPointer<QTextBrowser> window;
};

HelpState& State()
{
    static HelpState state;
    return state;
}

QUrl PageUrl(const std::string& page)
{
    if (page.rfind(":/", 0) == 0)
        return QUrl(QStringLiteral("qrc") + QString::fromStdString(page));
    return QUrl::fromLocalFile(QString::fromStdString(page));
}

void Tell(const std::string& caption, const std::string& text)
{
    if (State().sink) {
        State().sink(caption, text);
        return;
    }
    QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

// Opens a page at an anchor (empty: its top); false when the page is missing.
bool Open(const std::string& page, const std::string& anchor)
{
    res::EnsureResources();
    QFile file(QString::fromStdString(page));
    if (!file.open(QIODevice::ReadOnly)) {
        Tell("Help Not Available",
             pf::Format("The help page %s could not be found. Helmora's help is not installed.", page.c_str()));
        return false;
    }
    const QByteArray html = file.readAll();
    QUrl url = PageUrl(page);
    if (!anchor.empty()) {
        const std::string name = "name=\"" + anchor + "\"";
        const std::string id = "id=\"" + anchor + "\"";
        if (html.contains(name.c_str()) || html.contains(id.c_str()))
            url.setFragment(QString::fromStdString(anchor));
    }
    HelpState& s = State();
    if (!s.window) {
        s.window = new QTextBrowser;
        s.window->setAttribute(Qt::WA_DeleteOnClose);
        s.window->setObjectName(QStringLiteral("HelpWindow"));
        s.window->setWindowTitle(QStringLiteral("Helmora Help"));
        s.window->setOpenExternalLinks(false);
        s.window->resize(560, 480);
    }
    // A window of the owner's, of the dialog type so that the window system knows it as
    // the owner's transient and never stacks it behind the owner; not modal.
    if (s.window->parentWidget() != s.owner.data())
        s.window->setParent(s.owner.data(), s.owner ? kOwnedHelpWindow : Qt::WindowFlags(Qt::Window));
    s.window->setSource(url);
    if (url.hasFragment())
        s.window->scrollToAnchor(url.fragment());
    s.window->show();
    s.window->raise();
    s.window->activateWindow();
    return true;
}

} // namespace

std::string HelpAnchor(std::uint32_t context)
{
    return pf::Format("ctx-%x", context);
}

void Help::SetPages(const std::string& mainPage, const std::string& quickStartPage)
{
    State().mainPage = mainPage.empty() ? kMainPage : mainPage;
    State().quickStartPage = quickStartPage.empty() ? kQuickStartPage : quickStartPage;
}

void Help::SetOwner(QWidget* owner)
{
    State().owner = owner;
}

void Help::SetMessageSink(std::function<void(const std::string&, const std::string&)> sink)
{
    State().sink = std::move(sink);
}

bool Help::ShowContext(std::uint32_t context)
{
    return Open(State().mainPage, HelpAnchor(context));
}

bool Help::ShowContents()
{
    return Open(State().mainPage, {});
}

bool Help::ShowQuickStart()
{
    return Open(State().quickStartPage, {});
}

QTextBrowser* Help::Window()
{
    return State().window.data();
}

std::string Help::CurrentAddress()
{
    QTextBrowser* w = State().window.data();
    return w ? w->source().toString().toStdString() : std::string();
}

void Help::Close()
{
    if (QTextBrowser* w = State().window.data())
        w->close();
}

} // namespace pf
