#include "platform/widgets/Menus.h"

#include "platform/widgets/CommandRouter.h"

#include <memory>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace pf {

namespace {

struct ItemText {
    QPointer<QAction> action;
    QString text;
};

} // namespace

QKeySequence MenuTextShortcut(std::string_view text)
{
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos)
        return {};
    const std::string_view keys = text.substr(tab + 1);
    return QKeySequence(QString::fromUtf8(keys.data(), qsizetype(keys.size())), QKeySequence::PortableText);
}

std::uint32_t MenuCommandId(const QAction* action)
{
    if (!action || action->isSeparator() || action->menu())
        return 0;
    bool ok = false;
    const std::uint32_t id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

QMenu* FindSubmenu(QMenu* menu, std::string_view key)
{
    if (!menu)
        return nullptr;
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (menu->objectName() == name)
        return menu;
    for (QAction* a : menu->actions())
        if (QMenu* found = FindSubmenu(a->menu(), key))
            return found;
    return nullptr;
}

void BuildMenu(QMenu* menu, const std::vector<res::MenuItem>& items, CommandRouter* router, PopupHook hook)
{
    auto texts = std::make_shared<std::vector<ItemText>>();
    for (const res::MenuItem& item : items) {
        const QString text = QString::fromStdString(item.text);
        switch (item.kind) {
        case res::MenuItem::Kind::Separator:
            menu->addSeparator();
            break;
        case res::MenuItem::Kind::Popup: {
            auto* sub = new QMenu(text, menu);
            if (!item.key.empty())
                sub->setObjectName(QString::fromStdString(item.key));
            BuildMenu(sub, item.items, router, hook);
            QAction* a = menu->addMenu(sub);
            if (item.grayed)
                a->setEnabled(false);
            break;
        }
        case res::MenuItem::Kind::Command: {
            QAction* a = nullptr;
            if (router && !item.grayed) {
                a = router->Action(item.id);
                const QKeySequence keys = MenuTextShortcut(item.text);
                if (!keys.isEmpty() && a->shortcut().isEmpty())
                    a->setShortcut(keys);
                texts->push_back({a, text});
                if (a->text().isEmpty())
                    a->setText(text);
            } else {
                a = new QAction(text, menu);
                a->setData(QVariant::fromValue(item.id));
                a->setIconVisibleInMenu(false);
                if (item.grayed)
                    a->setEnabled(false);
            }
            menu->addAction(a);
            break;
        }
        }
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, texts, router, hook] {
        for (const ItemText& t : *texts)
            if (t.action)
                t.action->setText(t.text);
        if (hook)
            hook(menu);
        if (router)
            router->UpdateActions(menu->actions());
    });
}

FrameMenus::FrameMenus(QWidget* owner, CommandRouter& router, PopupHook hook)
    : m_owner(owner), m_router(router), m_hook(std::move(hook))
{
}

FrameMenus::~FrameMenus() = default;  // the popups are children of the owner

const std::vector<QMenu*>& FrameMenus::Popups(std::uint32_t id)
{
    auto it = m_popups.find(id);
    if (it != m_popups.end())
        return it->second;
    std::vector<QMenu*> popups;
    if (const res::MenuTable* table = res::Menu(id)) {
        for (const res::MenuItem& item : table->popups) {
            if (item.kind != res::MenuItem::Kind::Popup)
                continue;
            auto* popup = new QMenu(QString::fromStdString(item.text), m_owner);
            if (!item.key.empty())
                popup->setObjectName(QString::fromStdString(item.key));
            BuildMenu(popup, item.items, &m_router, m_hook);
            popups.push_back(popup);
        }
    }
    return m_popups.emplace(id, std::move(popups)).first->second;
}

bool FrameMenus::Show(QMenuBar* bar, std::uint32_t id)
{
    if (id == m_current)
        return true;
    const std::vector<QMenu*>& popups = Popups(id);
    if (popups.empty())
        return false;
    bar->clear();
    for (QMenu* popup : popups)
        bar->addAction(popup->menuAction());
    m_current = id;
    return true;
}

QMenu* FrameMenus::Submenu(std::uint32_t id, std::string_view key)
{
    for (QMenu* popup : Popups(id))
        if (QMenu* found = FindSubmenu(popup, key))
            return found;
    return nullptr;
}

} // namespace pf
