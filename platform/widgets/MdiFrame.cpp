/*
 * Runs the main window of a multiple-document program and keeps track of which child window is
 * current. Activation by the MDI area, the showing of a new child and the closing of one all lead
 * to SyncCurrentChild, which settles on a child, and on to SetCurrentChild, which notifies the
 * views and refreshes menu, title and commands. Two flags hold this path back while the frame is
 * destroyed or closes its documents in bulk. AddChild has to come before ShowNewChild, because it
 * gives the child its place in the area, a first size and its creation index. The remaining code
 * arranges windows, restores the main window's placement and builds bars and popup menus.
 */
#include "platform/widgets/MdiFrame.h"

#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/ContextHelp.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MdiLayout.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/ResourceTables.h"
#include "platform/widgets/ToolBar.h"
#include "platform/widgets/View.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace pf {

namespace {

// Right and bottom are computed from the size because QRect::right() is one less: x = 10 and width
// = 100 give 110 here, not 109.
Rect ToRect(const QRect& r)
{
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The menu resource a child window shows: its template's id.
std::uint32_t MenuOf(const ChildFrame* child)
{
    // A child without a document, or a document without a template, gives 0, which callers take to
    // mean the main window's own id.
    const Document* d = child ? child->GetDocument() : nullptr;
    const DocTemplate* t = d ? d->GetTemplate() : nullptr;
    return t ? t->ResourceId() : 0;
}

} // namespace

MdiFrame::MdiFrame(std::uint32_t resourceId, QWidget* parent)
    : QMainWindow(parent), m_resourceId(resourceId), m_area(new QMdiArea(this))
{
    // Comes ahead of the lookups of accelerators, application name and menu below.
    res::EnsureResources();
    setCentralWidget(m_area);
    setAcceptDrops(false);  // documents come only from the program's own commands
    // The router receives a function and not a finished list, so the route can follow the current
    // child. It must exist before the menus, which take a reference to it.
    m_router = std::make_unique<CommandRouter>(this, [this] { return Route(); });
    // The window list is appended before OnInitMenuPopup runs, so an override finds the popup
    // already complete.
    m_menus = std::make_unique<FrameMenus>(this, *m_router, [this](QMenu* popup) {
        if (popup->objectName() == QLatin1String("window"))
            AppendWindowList(popup);
        OnInitMenuPopup(popup);
    });
    m_router->LoadAccelerators(resourceId);
    m_appTitle = res::String(kStringAppName);
    if (m_appTitle.empty())
        m_appTitle = "Helmora";
    connect(m_area, &QMdiArea::subWindowActivated, this, &MdiFrame::OnAreaActivated);
    SetMenuResource(m_resourceId);
    UpdateFrameTitle();
}

MdiFrame::~MdiFrame()
{
    // The MDI area announces a null activation while it is destroyed: nothing of that may
    // reach a view.
    m_tearingDown = true;
    disconnect(m_area, nullptr, this, nullptr);
    // From here on ActiveChild() answers null, so the route no longer leads into a child. The
    // documents are then closed while the area and its windows still exist.
    m_current = nullptr;
    for (ChildFrame* child : Children())
        if (Document* d = child->GetDocument())
            d->OnCloseDocument();
}

ChildFrame* MdiFrame::ActiveChild() const
{
    // A child that no longer reports itself alive counts as none, even while m_current still
    // points at it. The route, title and help all go by this answer.
    ChildFrame* c = m_current.data();
    return c && c->IsAlive() ? c : nullptr;
}

View* MdiFrame::ActiveView() const
{
    ChildFrame* c = ActiveChild();
    return c ? c->GetActiveView() : nullptr;
}

Document* MdiFrame::ActiveDocument() const
{
    ChildFrame* c = ActiveChild();
    return c ? c->GetDocument() : nullptr;
}

std::vector<ChildFrame*> MdiFrame::Children() const
{
    std::vector<ChildFrame*> out;
    // Creation order keeps tiling and the window list steady when the activation changes. The
    // result is a separate vector, so the area's own list may change while a caller loops over it.
    for (QMdiSubWindow* w : m_area->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = qobject_cast<ChildFrame*>(w); c && c->IsAlive())
            out.push_back(c);
    return out;
}

CommandRouter::Route MdiFrame::Route() const
{
    // The order runs from the innermost target outwards: view, document, child frame, main window,
    // application. Built anew at each call, with parts that are absent left out.
    CommandRouter::Route route;
    if (ChildFrame* c = ActiveChild()) {
        if (View* v = c->GetActiveView())
            route.push_back(v);
        if (Document* d = c->GetDocument())
            route.push_back(d);
        route.push_back(c);
    }
    route.push_back(const_cast<MdiFrame*>(this));
    if (m_application)
        route.push_back(m_application);
    return route;
}

CommandRouter::Route MdiFrame::RouteFrom(View* view) const
{
    CommandRouter::Route route;
    // Same order as Route, but starting from the given view, which need not be the active one. A
    // null or dead view leaves just the main window and the application.
    if (view && view->IsAlive()) {
        route.push_back(view);
        if (Document* d = view->GetDocument())
            route.push_back(d);
        if (ChildFrame* c = view->GetParentFrame())
            route.push_back(c);
    }
    route.push_back(const_cast<MdiFrame*>(this));
    if (m_application)
        route.push_back(m_application);
    return route;
}

void MdiFrame::SetAppTitle(const std::string& title)
{
    m_appTitle = title;
    UpdateFrameTitle();
}

QString MdiFrame::FrameTitle() const
{
    // An application title of "App" and a document titled "Plan" give "App - Plan"; without an
    // active document only "App" remains.
    std::string title = m_appTitle;
    if (Document* d = ActiveDocument())
        title += " - " + d->GetTitle();
    return QString::fromStdString(title);
}

void MdiFrame::UpdateFrameTitle()
{
    const QString title = FrameTitle();
    // Also ends a recursion: setWindowTitle raises WindowTitleChange, whose handler calls back
    // here and then finds the titles equal.
    if (windowTitle() != title)
        setWindowTitle(title);
}

void MdiFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A return to the normal state arms the title bar check, which the next paint carries out.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized |
                                                                         Qt::WindowFullScreen)))
        m_checkTitleBar = true;
    // A maximised child shows its buttons in the menu bar, and Qt then writes
    // "<title> - [<child>]" into the main window's title: the title stays ours.
    if (event->type() == QEvent::WindowTitleChange && !m_tearingDown)
        UpdateFrameTitle();
}

bool MdiFrame::event(QEvent* event)
{
    // The base class paints first. The check hangs on a paint because the frame's size may still
    // be unknown when the window is shown.
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && m_checkTitleBar)
        KeepTitleBarOnScreen();
    return result;
}

void MdiFrame::KeepTitleBarOnScreen()
{
    // The window left the normal state before it was checked; changeEvent arms the check again
    // when it comes back.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        m_checkTitleBar = false;
        return;
    }
    const QRect frame = frameGeometry();
    // Not framed yet (or by no window manager at all): looked at again at the next paint.
    if (frame == geometry())
        return;
    // Cleared before the move, so that each arming corrects the position at most once and the user
    // may place the window freely afterwards.
    m_checkTitleBar = false;
    const QScreen* on = screen();
    if (!on)
        return;
    const QRect available = on->availableGeometry();
    // Only the top edge counts: with the available area starting at 30 and the frame at 10, the
    // window moves down to 30 and keeps its left edge.
    if (frame.top() < available.top())
        move(frame.left(), available.top());  // the frame's position
}

void MdiFrame::KeepMaximizedThrough(const std::function<void()>& step)
{
    const bool maximized = isMaximized();
    const QSize before = size();
    step();
    // A window that was not maximised, or whose size the step left alone, needs nothing further.
    if (!maximized || size() == before)
        return;
    // The resize has gone to the window manager; the requests to restore and to maximise
    // follow it, whatever it made of the resize.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // The flag is taken off and put back because setting a state the window already has does
    // nothing.
    setWindowState(windowState() | Qt::WindowMaximized);
}

MainPlacement MdiFrame::GetMainPlacement() const
{
    MainPlacement p;
    // Minimised is tested first, since a window can carry both states at once.
    p.showCmd = isMinimized() ? kShowMinimized : isMaximized() ? kShowMaximized : kShowNormal;
    // While minimised or maximised the normal rectangle is kept apart from the current one. Both
    // calls leave out the window frame, matching the setGeometry in ShowWithPlacement, so a saved
    // and restored window does not creep.
    const QRect normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    p.normal = ToRect(normal.isValid() ? normal : geometry());
    return p;
}

void MdiFrame::ShowWithPlacement(const MainPlacement& placement)
{
    const Rect& r = placement.normal;
    // Set before showing, so that a maximised window has a normal size to return to. An empty
    // rectangle leaves the window's geometry as it is.
    if (!r.IsRectEmpty())
        setGeometry(r.left, r.top, r.Width(), r.Height());
    switch (ShowStateOf(placement.showCmd)) {
    case ShowState::Maximized:
        showMaximized();
        break;
    case ShowState::Minimized:
        showMinimized();
        break;
    case ShowState::Normal:
        showNormal();
        // The other two states are covered by changeEvent once the window returns to normal.
        m_checkTitleBar = true;
        break;
    }
}

void MdiFrame::CascadeChildren()
{
    m_area->cascadeSubWindows();
}

void MdiFrame::TileChildren(bool sideBySide)
{
    std::vector<ChildFrame*> tiled;
    // Hidden and minimised windows get no tile. The rectangles are asked for by the count of what
    // remains, so rects[i] belongs to tiled[i].
    for (ChildFrame* c : Children())
        if (c->isVisible() && !c->isMinimized())
            tiled.push_back(c);
    const QRect viewport = m_area->viewport()->rect();
    const std::vector<Rect> rects = TileRects(ToRect(viewport), int(tiled.size()), sideBySide);
    for (std::size_t i = 0; i < tiled.size(); ++i) {
        ChildFrame* c = tiled[i];
        // Restored first, because a maximised window would go on filling the area instead of
        // taking its tile.
        if (c->isMaximized())
            c->showNormal();
        const Rect& r = rects[i];
        if (c->GetSizing() == ChildFrame::Sizing::Fixed)
            c->move(r.left, r.top);  // a fixed frame keeps its size
        else
            c->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
}

void MdiFrame::ArrangeIcons()
{
    std::vector<ChildFrame*> icons;
    for (ChildFrame* c : Children())
        if (c->isMinimized())
            icons.push_back(c);
    // The first icon is read next, so the list must not be empty. Its size stands for all of them.
    if (icons.empty())
        return;
    const QSize size = icons.front()->size();
    const std::vector<Point> points =
        IconPositions(ToRect(m_area->viewport()->rect()), {size.width(), size.height()}, int(icons.size()));
    for (std::size_t i = 0; i < icons.size(); ++i)
        icons[i]->move(points[i].x, points[i].y);
}

bool MdiFrame::SetMenuResource(std::uint32_t id)
{
    // False tells SetCurrentChild to fall back to the main window's menu.
    return m_menus->Show(menuBar(), id);
}

std::uint32_t MdiFrame::MenuResource() const
{
    return m_menus->Current();
}

QMenu* MdiFrame::Submenu(std::uint32_t menuId, std::string_view key)
{
    return m_menus->Submenu(menuId, key);
}

void MdiFrame::OnInitMenuPopup(QMenu*) {}

void MdiFrame::AppendWindowList(QMenu* windowMenu)
{
    // Takes out what the previous opening added, separator included, as that is tracked in the
    // same list.
    for (QAction* a : m_windowList) {
        windowMenu->removeAction(a);
        delete a;
    }
    m_windowList.clear();
    const std::vector<ChildFrame*> children = Children();
    if (children.empty())
        return;
    m_windowList.push_back(windowMenu->addSeparator());
    int number = 1;
    for (ChildFrame* c : children) {
        const QString title = c->windowTitle();
        // The first nine get a mnemonic digit: the third window "Plan" reads "&3 Plan". From the
        // tenth on there is none, as a mnemonic is a single character.
        const QString text =
            number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title) : QStringLiteral("%1 %2").arg(number).arg(title);
        auto* a = new QAction(text, windowMenu);
        // The list is built afresh each time the menu opens: the current window carries
        // the check mark, the others no empty box.
        const bool current = c == ActiveChild();
        a->setCheckable(current);
        a->setChecked(current);
        // The window may be gone by the time the entry is chosen: QPointer then reads null, and
        // IsAlive rules out one that still exists but is closing.
        QPointer<ChildFrame> target(c);
        connect(a, &QAction::triggered, this, [target] {
            if (target && target->IsAlive())
                target->ActivateFrame();
        });
        windowMenu->addAction(a);
        m_windowList.push_back(a);
        ++number;
    }
}

ToolBar* MdiFrame::CreateToolBar(const QString& title, std::uint32_t bitmapId, std::uint32_t barId, bool large)
{
    auto* bar = new ToolBar(title, bitmapId, barId, *m_router, this);
    // A bar that fails this test is deleted before the main window has taken it into its layout,
    // and the caller gets null.
    if (!bar->IsValid()) {
        delete bar;
        return nullptr;
    }
    bar->SetLarge(large);
    addToolBar(Qt::TopToolBarArea, bar);
    m_router->UpdateActions(bar->actions());
    return bar;
}

void MdiFrame::AddDockBar(QDockWidget* bar, std::uint32_t barId, Qt::DockWidgetArea area)
{
    // QMainWindow saves and restores dock positions by object name, so a bar's id must be unique
    // and stay the same between runs.
    bar->setObjectName(QString::number(barId));
    bar->setAllowedAreas(Qt::AllDockWidgetAreas);
    bar->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                     QDockWidget::DockWidgetClosable);
    addDockWidget(area, bar);
}

void MdiFrame::CloseAllDocuments()
{
    // Without the flag each closing window would make the next one current, activating views that
    // are about to close as well. One SyncCurrentChild at the end settles the outcome.
    m_suspendActivation = true;
    for (ChildFrame* child : Children())
        if (Document* d = child->GetDocument())
            d->OnCloseDocument();
    m_suspendActivation = false;
    SyncCurrentChild();
}

void MdiFrame::OnUpdateWindowArrange(CommandUI& ui)
{
    ui.Enable(!Children().empty());
}

bool MdiFrame::OnCmdMsg(std::uint32_t id, CommandCall& call)
{
    // Built once, on the first call. The update handler serves a range of ids, so the numeric
    // order of the window commands matters here.
    static const CommandMap<MdiFrame> map{
        pf::Command(kCmdWindowCascade, &MdiFrame::OnWindowCascade),
        pf::Command(kCmdWindowTileVert, &MdiFrame::OnWindowTileVert),
        pf::Command(kCmdWindowTileHorz, &MdiFrame::OnWindowTileHorz),
        pf::Command(kCmdWindowArrange, &MdiFrame::OnWindowArrange),
        pf::UpdateUIRange(kCmdWindowArrange, kCmdWindowTileVert, &MdiFrame::OnUpdateWindowArrange),
        pf::Command(kCmdAppExit, &MdiFrame::OnAppExit),
        pf::Command(kCmdHelp, &MdiFrame::OnHelp),
        pf::Command(kCmdContextHelp, &MdiFrame::OnContextHelp),
        pf::Command(kCmdHelpIndex, &MdiFrame::OnHelpIndex),
    };
    // What the map does not handle goes on to the base class.
    return map.Route(*this, id, call) || CommandTarget::OnCmdMsg(id, call);
}

void MdiFrame::OnHelp()
{
    // F1: the help of the current window (its template's), or of the main window.
    const std::uint32_t window = MenuOf(ActiveChild());
    // With a template id of 130 the topic is the base plus 130; an id of 0 gives way to the main
    // window's resource id.
    Help::ShowContext(kHelpContextDialogBase + (window ? window : m_resourceId));
}

void MdiFrame::OnContextHelp()
{
    ContextHelp::Enter();
}

void MdiFrame::OnHelpIndex()
{
    Help::ShowContents();
}

void MdiFrame::AddChild(ChildFrame* child)
{
    // Counts up with each added child and is not handed back on closing; ShowNewChild derives the
    // cascade position from it.
    child->m_creationIndex = m_childrenCreated++;
    m_area->addSubWindow(child);
    // Until it is shown the frame has no size of its own: give it the usual three
    // quarters of the area, and its view the client part, so that the view's initial
    // update sees its real size.
    const QSize area = m_area->viewport()->size();
    // An area of 1000 by 600 gives 750 by 450, while one of 200 by 100 gives the minimum of 200 by
    // 150.
    QSize size(std::max(200, area.width() * 3 / 4), std::max(150, area.height() * 3 / 4));
    if (child->GetSizing() == ChildFrame::Sizing::Fixed)
        size = child->size();
    child->resize(size);
    if (QWidget* w = child->widget()) {
        // Over a maximised current window the area shows the new one maximised too: its
        // view fills the area from the start (its frame keeps the normal size).
        const ChildFrame* current = ActiveChild();
        const bool maximized = current && current->isMaximized() && child->GetSizing() != ChildFrame::Sizing::Fixed;
        w->resize(maximized ? area : child->contentsRect().size());
    }
}

void MdiFrame::ShowNewChild(ChildFrame* child)
{
    if (child->GetSizing() == ChildFrame::Sizing::Fixed) {
        // Its size is final now (its view's initial update has fitted it).
        const QSize area = m_area->viewport()->size();
        const Size client{area.width(), area.height()};
        // Keyed by class name, so windows of one class share a single place: that of the last one
        // closed. The first of its class takes a cascade position.
        const auto last = m_fixedChildPlaces.find(child->metaObject()->className());
        const Point at = last != m_fixedChildPlaces.end()
                             ? last->second
                             : CascadePosition(child->m_creationIndex, child->contentsMargins().top(), client);
        // The area may have shrunk since the place was stored, so it is fitted against the present
        // size.
        const Point fitted = FitInside(at, {child->width(), child->height()}, client);
        child->move(fitted.x, fitted.y);
    }
    child->show();
    m_area->setActiveSubWindow(child);
    // If the activation signal has already done this, the second run finds the same child and
    // notifies no view.
    SyncCurrentChild();
}

ChildFrame* MdiFrame::MostRecentLiveChild(const ChildFrame* except) const
{
    // Qt lists the most recently activated window last, hence the walk from the end.
    const QList<QMdiSubWindow*> history = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* c = qobject_cast<ChildFrame*>(*it);
        if (c && c != except && c->IsAlive())
            return c;
    }
    return nullptr;
}

void MdiFrame::ChildClosing(ChildFrame* child)
{
    if (child->GetSizing() == ChildFrame::Sizing::Fixed) {
        // Stores the normal rectangle, so a window closed while minimised does not pass on its
        // icon position. This precedes the flag test so that bulk closing records places too.
        const Rect normal = child->NormalRect();
        m_fixedChildPlaces[child->metaObject()->className()] = {normal.left, normal.top};
    }
    if (m_tearingDown || m_suspendActivation)
        return;
    if (m_current.data() == child) {
        // A closing view hears no deactivation (SetCurrentChild skips it); the window
        // activated before it becomes current.
        if (ChildFrame* next = MostRecentLiveChild(child))
            m_area->setActiveSubWindow(next);
    }
    SyncCurrentChild();
}

void MdiFrame::OnAreaActivated(QMdiSubWindow*)
{
    if (m_tearingDown || m_suspendActivation)
        return;
    // The window passed with the signal is ignored; SyncCurrentChild asks the area itself and
    // applies its own conditions.
    SyncCurrentChild();
}

void MdiFrame::SyncCurrentChild()
{
    if (m_tearingDown)
        return;
    auto* current = qobject_cast<ChildFrame*>(m_area->currentSubWindow());
    if (current && (!current->IsAlive() || current->isHidden()))
        current = nullptr;
    if (!current) {
        // A null current window while live children remain means the application is not
        // active (or the area is between two windows): the current child stays.
        if (ActiveChild())
            return;
        // The previous child is gone or dead, so the latest live one takes over. If there is none,
        // null goes on and brings back the main window's own menu and title.
        current = MostRecentLiveChild(nullptr);
    }
    SetCurrentChild(current);
}

void MdiFrame::SetCurrentChild(ChildFrame* child)
{
    ChildFrame* old = m_current.data();
    // With an unchanged child the views hear nothing, but menu, title and commands are still
    // refreshed below.
    if (child != old) {
        View* oldView = old && old->IsAlive() ? old->GetActiveView() : nullptr;
        View* newView = child ? child->GetActiveView() : nullptr;
        // Set before the views are told, so that whatever they call already sees the new current
        // child.
        m_current = child;
        if (oldView && oldView->IsAlive())
            oldView->OnActivateView(false, newView, oldView);
        // The deactivation handler may itself have switched windows. In that case the nested call
        // has done its own activation, and this one must not activate an outdated view.
        if (newView && newView->IsAlive() && m_current.data() == child)
            newView->OnActivateView(true, newView, oldView);
    }
    // Asks ActiveChild() and not the parameter, since the handlers above may have changed the
    // current child.
    const std::uint32_t menu = MenuOf(ActiveChild());
    if (!menu || !SetMenuResource(menu))
        SetMenuResource(m_resourceId);
    UpdateFrameTitle();
    m_router->ScheduleUpdate();
}

void MdiFrame::OnClose(QCloseEvent* event)
{
    CloseAllDocuments();
    // Accepted whatever the documents did: nothing in this method can keep the window open.
    event->accept();
}

void MdiFrame::closeEvent(QCloseEvent* event)
{
    OnClose(event);
}

QMenu* MdiFrame::createPopupMenu()
{
    const std::uint32_t id = DockBarMenuId();
    const res::MenuTable* table = id ? res::Menu(id) : nullptr;
    // Only the table's first entry is used, and it must be a popup. Null makes Qt show no context
    // menu.
    if (!table || table->popups.empty() || table->popups.front().kind != res::MenuItem::Kind::Popup)
        return nullptr;
    auto* menu = new QMenu(this);
    // These popups go straight to OnInitMenuPopup, without the window list step of the menu bar.
    BuildMenu(menu, table->popups.front().items, m_router.get(),
              [this](QMenu* popup) { OnInitMenuPopup(popup); });
    return menu;
}

} // namespace pf
