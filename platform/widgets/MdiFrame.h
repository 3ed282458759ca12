#pragma once
// The MDI main window: the MDI area with its child frames, the command router and its
// route, the menu bar that follows the current child's template, the window commands,
// titles and placements.
//
// The current child window changes only when the MDI area's current subwindow really
// changes (a click, Ctrl+Tab, the Window menu, a close); the area's active subwindow
// becomes null whenever the application is inactive, and that is not a change. The views
// hear OnActivateView(false) for the old child and then OnActivateView(true) for the new
// one. Nothing is delivered while the frame closes all its documents or is destroyed.
#include "platform/widgets/CommandRouter.h"
#include "platform/widgets/CommandTarget.h"
#include "platform/widgets/WindowPlacement.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QPointer>

class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace pf {

class ChildFrame;
class Document;
class FrameMenus;
class ToolBar;
class View;

class MdiFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    // `resourceId` names the menu (and the accelerator table) shown with no child window.
    explicit MdiFrame(std::uint32_t resourceId = 100, QWidget* parent = nullptr);
    ~MdiFrame() override;

    std::uint32_t ResourceId() const { return m_resourceId; }
    QMdiArea* MdiArea() const { return m_area; }
    CommandRouter& Router() { return *m_router; }

    // The application's command target, the last stop of every route.
    void SetApplicationTarget(CommandTarget* application) { m_application = application; }

    // The current child window (null with none), its view and its document.
    ChildFrame* ActiveChild() const;
    View* ActiveView() const;
    Document* ActiveDocument() const;
    // Live child frames in the order they were created.
    std::vector<ChildFrame*> Children() const;

    // The route of a command: active view, its document, its child frame, this frame, the
    // application; from a given view for its context menus.
    CommandRouter::Route Route() const;
    CommandRouter::Route RouteFrom(View* view) const;

    // Titles: "<app> - <document>" while a child window is current, else "<app>" (the
    // application's name, string 57344, unless set otherwise).
    void SetAppTitle(const std::string& title);
    const std::string& AppTitle() const { return m_appTitle; }
    void UpdateFrameTitle();
    QString FrameTitle() const;

    // The main window's placement without the window manager's frame.
    MainPlacement GetMainPlacement() const;
    // Sets the normal rectangle and shows the window with the placement's show command.
    // Whenever the window stands in its normal state (shown so, or restored from
    // maximised), its title bar is kept on the screen once the window manager has framed it:
    // a rectangle saved from a window that was never placed may have its top at the
    // screen's very top, where the frame's title bar would be above the screen.
    void ShowWithPlacement(const MainPlacement& placement);
    // Runs a step that may raise the frame's minimum size (docking the console's panes,
    // restoring their layout). Qt grows a window that is smaller than its new minimum even
    // while it is maximised, and a window manager takes that resize for the program's
    // request to restore the window (openbox does, before it has even shown the window
    // maximised): a frame maximised before the step is maximised again after it.
    void KeepMaximizedThrough(const std::function<void()>& step);

    // The Window menu's arrangements.
    void CascadeChildren();
    void TileChildren(bool sideBySide);
    void ArrangeIcons();

    // Menus: the bar shows menu `id`'s popups; the current child's template picks it.
    bool SetMenuResource(std::uint32_t id);
    std::uint32_t MenuResource() const;
    // A submenu of a menu resource by its key (for example the Zoom submenu of 129).
    QMenu* Submenu(std::uint32_t menuId, std::string_view key);
    // Called before any popup of the menu bar shows, after its table texts are restored
    // and before the update pass (the framework's popup initialisation).
    virtual void OnInitMenuPopup(QMenu* popup);

    // Bars. A toolbar from a toolbar table, added in the top area after the others (so that
    // they stand in one row); null when the table is missing. A dockable bar with its
    // control-bar id as objectName, dockable on every side. Floating bars float alone.
    ToolBar* CreateToolBar(const QString& title, std::uint32_t bitmapId, std::uint32_t barId, bool large);
    void AddDockBar(QDockWidget* bar, std::uint32_t barId, Qt::DockWidgetArea area);

    // Closes every document, the first while any is left.
    void CloseAllDocuments();

    bool OnCmdMsg(std::uint32_t id, CommandCall& call) override;

    // For the templates and documents. A new fixed-size child is shown where its last
    // window of the same class was in this run, else at the client's next cascade
    // position; either moved left and up until it fits the client. A resizable child is
    // placed by the MDI area.
    void AddChild(ChildFrame* child);
    void ShowNewChild(ChildFrame* child);
    void ChildClosing(ChildFrame* child);

protected:
    // The frame's close: by default every document closes and the window closes.
    virtual void OnClose(QCloseEvent* event);
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    QMenu* createPopupMenu() override;
    // The menu resource shown by a right click on the dock and toolbar areas (0 for none).
    virtual std::uint32_t DockBarMenuId() const { return m_dockBarMenu; }

public:
    void SetDockBarMenu(std::uint32_t id) { m_dockBarMenu = id; }

private:
    void OnAreaActivated(QMdiSubWindow* window);
    // Moves a normal window down whose frame's top is above its screen's available area.
    void KeepTitleBarOnScreen();
    void SyncCurrentChild();
    void SetCurrentChild(ChildFrame* child);
    void AppendWindowList(QMenu* windowMenu);
    ChildFrame* MostRecentLiveChild(const ChildFrame* except) const;

    void OnWindowCascade() { CascadeChildren(); }
    void OnWindowTileVert() { TileChildren(true); }
    void OnWindowTileHorz() { TileChildren(false); }
    void OnWindowArrange() { ArrangeIcons(); }
    void OnUpdateWindowArrange(CommandUI& ui);
    void OnAppExit() { close(); }
    void OnHelp();
    void OnContextHelp();
    void OnHelpIndex();

    std::uint32_t m_resourceId;
    QMdiArea* m_area;
    std::unique_ptr<CommandRouter> m_router;
    std::unique_ptr<FrameMenus> m_menus;
    CommandTarget* m_application = nullptr;
    QPointer<ChildFrame> m_current;
    std::string m_appTitle;
    std::vector<QAction*> m_windowList;
    std::uint32_t m_dockBarMenu = 0;
    int m_childrenCreated = 0;
    // The last place of each class of fixed-size child (in the MDI client) in this run.
    std::map<std::string, Point> m_fixedChildPlaces;
    bool m_tearingDown = false;
    bool m_suspendActivation = false;
    // The title bar is looked at when the window is next painted (it is framed by then).
    bool m_checkTitleBar = false;
};

} // namespace pf
