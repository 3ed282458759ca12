#include "platform/widgets/ContextMenu.h"

#include "platform/widgets/Menus.h"
#include "platform/widgets/ResourceTables.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace pf {

namespace {

template <class Fn>
void ForEachItem(QMenu* menu, std::uint32_t id, Fn fn)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            ForEachItem(a->menu(), id, fn);
        else if (MenuCommandId(a) == id)
            fn(menu, a);
    }
}

} // namespace

ContextMenu::ContextMenu(std::uint32_t menuId, int popupIndex, QWidget* parent)
{
    res::EnsureResources();
    const res::MenuTable* table = res::Menu(menuId);
    if (!table || popupIndex < 0 || std::size_t(popupIndex) >= table->popups.size())
        return;
    const res::MenuItem& popup = table->popups[std::size_t(popupIndex)];
    if (popup.kind != res::MenuItem::Kind::Popup)
        return;
    m_menu = std::make_unique<QMenu>(parent);
    m_menu->setObjectName(QString::number(menuId));
    BuildMenu(m_menu.get(), popup.items, nullptr);
}

ContextMenu::~ContextMenu() = default;

QAction* ContextMenu::Item(std::uint32_t id) const
{
    QAction* found = nullptr;
    ForEachItem(m_menu.get(), id, [&](QMenu*, QAction* a) {
        if (!found)
            found = a;
    });
    return found;
}

bool ContextMenu::RemoveItem(std::uint32_t id, bool andFollowingSeparator)
{
    std::vector<std::pair<QMenu*, QAction*>> doomed;
    ForEachItem(m_menu.get(), id, [&](QMenu* menu, QAction* a) { doomed.emplace_back(menu, a); });
    for (auto [menu, action] : doomed) {
        if (andFollowingSeparator) {
            const QList<QAction*> items = menu->actions();
            const qsizetype at = items.indexOf(action);
            if (at >= 0 && at + 1 < items.size() && items[at + 1]->isSeparator()) {
                QAction* separator = items[at + 1];
                menu->removeAction(separator);
                delete separator;
            }
        }
        menu->removeAction(action);
        delete action;
    }
    return !doomed.empty();
}

void ContextMenu::CheckItem(std::uint32_t id, bool checked)
{
    ForEachItem(m_menu.get(), id, [&](QMenu*, QAction* a) {
        a->setCheckable(checked);
        a->setChecked(checked);
    });
}

void ContextMenu::EnableItem(std::uint32_t id, bool enabled)
{
    ForEachItem(m_menu.get(), id, [&](QMenu*, QAction* a) { a->setEnabled(enabled); });
}

void ContextMenu::SetItemText(std::uint32_t id, const std::string& text)
{
    ForEachItem(m_menu.get(), id, [&](QMenu*, QAction* a) { a->setText(QString::fromStdString(text)); });
}

QMenu* ContextMenu::Submenu(std::string_view key) const
{
    return FindSubmenu(m_menu.get(), key);
}

QMenu* ContextMenu::SubmenuAt(int position) const
{
    if (!m_menu || position < 0 || position >= m_menu->actions().size())
        return nullptr;
    return m_menu->actions()[position]->menu();
}

QAction* ContextMenu::AddCommand(QMenu* menu, std::uint32_t id, const std::string& text, bool checked, bool enabled)
{
    auto* a = new QAction(QString::fromStdString(text), menu);
    a->setData(QVariant::fromValue(id));
    a->setCheckable(checked);
    a->setChecked(checked);
    a->setEnabled(enabled);
    menu->addAction(a);
    return a;
}

std::uint32_t ContextMenu::Run(QPoint globalPos, CommandRouter& router,
                               const std::function<CommandRouter::Route()>& route)
{
    if (!m_menu)
        return 0;
    QAction* chosen = m_menu->exec(globalPos);
    const std::uint32_t id = chosen && chosen->isEnabled() ? MenuCommandId(chosen) : 0;
    if (id != 0)
        router.ExecuteAlong(id, route ? route() : router.CurrentRoute());
    return id;
}

} // namespace pf
