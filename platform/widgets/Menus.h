#pragma once
// Menus built from the resource tables.
#include "platform/widgets/ResourceTables.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include <QKeySequence>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace pf {

class CommandRouter;

// Called when a popup is about to show, after its texts are reset and before the update
// pass (the program fills run-time items here, as the framework's popup initialisation).
using PopupHook = std::function<void(QMenu*)>;

// Fills `menu` with the items of a table. With a router, command items take the router's
// shared action (a statically greyed item gets a disabled action of its own, never
// updated); without one, every item gets an action of its own whose data is its id (the
// actions of a context menu). Popups become submenus whose objectName is their key. When
// a popup shows, its items take this table's texts again (one action may have other texts
// in other menus), the hook runs, then the router's update pass.
void BuildMenu(QMenu* menu, const std::vector<res::MenuItem>& items, CommandRouter* router,
               PopupHook hook = {});

// The accelerator written after the tab of a menu text ("&Close Chart\tCtrl+F4"), or none.
QKeySequence MenuTextShortcut(std::string_view text);

// The command id of a menu action (0 for separators, submenus and the window list).
std::uint32_t MenuCommandId(const QAction* action);

// The submenu with the given key anywhere below `menu`.
QMenu* FindSubmenu(QMenu* menu, std::string_view key);

// The menu bars of a main window, one per menu resource (100 with no child window, then
// one per document template), built on first use with the router's actions. Shortcuts
// written in menu texts are bound to the router's actions.
class FrameMenus {
public:
    FrameMenus(QWidget* owner, CommandRouter& router, PopupHook hook);
    ~FrameMenus();

    // Shows the popups of menu resource `id` in the bar; false (bar unchanged) when the
    // resource does not exist.
    bool Show(QMenuBar* bar, std::uint32_t id);
    std::uint32_t Current() const { return m_current; }
    // The top-level popups of a menu resource (built if needed), or empty.
    const std::vector<QMenu*>& Popups(std::uint32_t id);
    QMenu* Submenu(std::uint32_t id, std::string_view key);

private:
    QWidget* m_owner;
    CommandRouter& m_router;
    PopupHook m_hook;
    std::map<std::uint32_t, std::vector<QMenu*>> m_popups;
    std::uint32_t m_current = 0;
};

} // namespace pf
