#include "platform/widgets/ContextHelp.h"

#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Dialog.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/MdiFrame.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/PropertySheet.h"
#include "platform/widgets/View.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>
#include <QWhatsThis>

namespace pf {

namespace {

class HelpModeFilter : public QObject {
public:
    bool active = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!active || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                ContextHelp::Leave();
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Presses on the menu bar and in menus open them; a menu item answers on release.
            if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget))
                return false;
            return Hit(widget, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            if (auto* menu = qobject_cast<QMenu*>(widget)) {
                QAction* action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                if (!action || action->menu() || action->isSeparator())
                    return false;
                return Hit(widget, static_cast<QMouseEvent*>(event));
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool Hit(QWidget* widget, QMouseEvent* mouse)
    {
        const std::uint32_t context = ContextHelp::ContextAt(widget, mouse->position().toPoint());
        ContextHelp::Leave();
        if (qobject_cast<QMenu*>(widget)) {
            for (int i = 0; i < 16; ++i) {  // the open menu and its parents
                QWidget* popup = QApplication::activePopupWidget();
                if (!popup)
                    break;
                popup->close();
            }
        }
        if (context != 0)
            Help::ShowContext(context);
        return true;
    }
};

HelpModeFilter& Filter()
{
    static auto* filter = new HelpModeFilter;  // reachable for the whole run
    return *filter;
}

} // namespace

void ContextHelp::Enter()
{
    if (Filter().active)
        return;
    QWhatsThis::enterWhatsThisMode();
    // Installed after Qt's own what's-this filter, so it sees the click first.
    qApp->installEventFilter(&Filter());
    Filter().active = true;
}

bool ContextHelp::IsActive()
{
    return Filter().active;
}

void ContextHelp::Leave()
{
    if (!Filter().active)
        return;
    Filter().active = false;
    qApp->removeEventFilter(&Filter());
    QWhatsThis::leaveWhatsThisMode();
}

std::uint32_t ContextHelp::ContextAt(QWidget* widget, const QPoint& local)
{
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        const std::uint32_t id = MenuCommandId(menu->actionAt(local));
        return id ? kHelpContextCommandBase + id : 0;
    }
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<HelpHitTarget*>(w))
            return target->OnHelpHitTest(widget->mapTo(w, local));
    }
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* button = qobject_cast<QToolButton*>(w)) {
            if (QAction* action = button->defaultAction()) {
                bool ok = false;
                const std::uint32_t id = action->data().toUInt(&ok);
                if (ok && id)
                    return kHelpContextCommandBase + id;
            }
        }
        if (auto* dialog = qobject_cast<Dialog*>(w))
            return dialog->HelpContext();
        if (auto* sheet = qobject_cast<PropertySheet*>(w)) {
            const PropertyPage* page = sheet->GetActivePage();
            return page ? kHelpContextDialogBase + page->ResourceId() : 0;
        }
        if (auto* view = qobject_cast<View*>(w))
            return view->OnHelpHitTest(widget->mapTo(view, local));
        if (auto* frame = qobject_cast<MdiFrame*>(w))
            return kHelpContextDialogBase + frame->ResourceId();
    }
    return 0;
}

} // namespace pf
