#pragma once
// The command router: one QAction per command id, shared by the menus, the toolbars and
// the accelerators. Triggering an action runs the command along the route (active view,
// its document, its child frame, the main frame, the application): the first target with
// a handler runs it. The update pass asks the same route for each action's enabled,
// checked and text state; a command that nothing on the route handles is disabled. The
// pass runs when a menu is about to show, after every command, when asked (after a hint
// broadcast) and on a short timer, so that toolbar buttons never go stale. GUI thread only.
#include "platform/widgets/CommandTarget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <QList>
#include <QObject>

class QAction;
class QTimer;
class QWidget;

namespace pf {

class CommandRouter : public QObject {
    Q_OBJECT
public:
    using Route = std::vector<CommandTarget*>;
    using RouteProvider = std::function<Route()>;

    // `owner` receives every action, so that their shortcuts work in its window.
    CommandRouter(QWidget* owner, RouteProvider route);
    ~CommandRouter() override;

    // The action of a command, made on first use: its data is the id, its tool tip and
    // status tip come from the string table (prompt, line feed, tip).
    QAction* Action(std::uint32_t id);
    QAction* FindAction(std::uint32_t id) const;
    std::vector<std::uint32_t> Ids() const;

    // Binds the shortcuts of an accelerator table to the actions of its commands.
    void LoadAccelerators(std::uint32_t tableId);

    Route CurrentRoute() const { return m_route ? m_route() : Route{}; }

    // Runs a command along the current route, or along a given one (a context menu's
    // commands go to the view that opened it); false when no target handles it.
    bool Execute(std::uint32_t id);
    bool ExecuteAlong(std::uint32_t id, const Route& route);

    // The update state of a command along a route.
    CommandUI Query(std::uint32_t id) const;
    static CommandUI QueryAlong(std::uint32_t id, const Route& route);

    void Update(QAction* action);
    void UpdateActions(const QList<QAction*>& actions);
    void UpdateAll();
    // An update pass on the next turn of the event loop (several requests make one pass).
    void ScheduleUpdate();
    // The period of the update pass for toolbar buttons; 0 stops it.
    void SetIdleInterval(int ms);

    // Schedules an update pass in every router (after a hint broadcast).
    static void ScheduleUpdateEverywhere();

signals:
    void commandExecuted(std::uint32_t id, bool handled);

private:
    QWidget* m_owner;
    RouteProvider m_route;
    std::map<std::uint32_t, QAction*> m_actions;
    QTimer* m_idle;
    bool m_updatePending = false;
};

} // namespace pf
