#pragma once
// A context menu loaded by resource id: the popup at an index of the menu resource (the
// first by default), with its own actions (whose data is the command id), so that items
// can be removed, checked, greyed or renamed before it shows without touching the menu
// bar. It runs at a global point; the chosen command goes along the route given, the view
// that opened it first. The program finds submenus by their key (a direct handle in place
// of a search by position).
#include "platform/widgets/CommandRouter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QPoint>

class QAction;
class QMenu;
class QWidget;

namespace pf {

class ContextMenu {
public:
    explicit ContextMenu(std::uint32_t menuId, int popupIndex = 0, QWidget* parent = nullptr);
    ~ContextMenu();
    ContextMenu(const ContextMenu&) = delete;
    ContextMenu& operator=(const ContextMenu&) = delete;

    bool IsValid() const { return m_menu != nullptr; }
    QMenu* Menu() const { return m_menu.get(); }

    // The first item with the command id, anywhere in the menu or its submenus.
    QAction* Item(std::uint32_t id) const;
    // Removes every item with the id (and, when asked, the separator right after each).
    bool RemoveItem(std::uint32_t id, bool andFollowingSeparator = false);
    void CheckItem(std::uint32_t id, bool checked);
    void EnableItem(std::uint32_t id, bool enabled);
    void SetItemText(std::uint32_t id, const std::string& text);
    QMenu* Submenu(std::string_view key) const;
    QMenu* SubmenuAt(int position) const;

    // Appends a command item to a menu (zoom levels, other charts); returns it.
    static QAction* AddCommand(QMenu* menu, std::uint32_t id, const std::string& text, bool checked = false,
                               bool enabled = true);

    // Shows the menu at `globalPos` and waits for the choice; runs the chosen command
    // through `router` along the route `route` gives once the menu has closed (the view
    // that opened it first; MdiFrame::RouteFrom) and returns its id (0 when nothing was
    // chosen).
    std::uint32_t Run(QPoint globalPos, CommandRouter& router,
                      const std::function<CommandRouter::Route()>& route);

private:
    std::unique_ptr<QMenu> m_menu;
};

} // namespace pf
