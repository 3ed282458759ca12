#include "platform/widgets/ToolBar.h"

#include "platform/widgets/CommandRouter.h"
#include "platform/widgets/ResourceTables.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace pf {

namespace {

QImage Strip(std::uint32_t bitmap)
{
    return QImage(QStringLiteral(":/res/toolbars/%1.png").arg(bitmap));
}

} // namespace

ToolBar::ToolBar(const QString& title, std::uint32_t bitmapId, std::uint32_t barId, CommandRouter& router,
                 QWidget* parent)
    : QToolBar(title, parent), m_bitmapId(bitmapId), m_barId(barId)
{
    res::EnsureResources();
    setObjectName(QString::number(barId));
    setFloatable(true);
    setMovable(true);
    const res::ToolBarTable* table = res::ToolBar(bitmapId);
    if (!table)
        return;
    const QImage small = Strip(table->bitmap);
    const QImage large = Strip(table->largeBitmap);
    m_valid = !small.isNull() && !large.isNull();
    int image = 0;
    for (std::uint32_t id : table->buttons) {
        if (id == 0) {
            addSeparator();
            continue;
        }
        QAction* action = router.Action(id);
        if (m_valid) {
            QIcon icon;
            icon.addPixmap(QPixmap::fromImage(small.copy(image * kSmallImage.width(), 0, kSmallImage.width(),
                                                         kSmallImage.height())));
            icon.addPixmap(QPixmap::fromImage(large.copy(image * kLargeImage.width(), 0, kLargeImage.width(),
                                                         kLargeImage.height())));
            action->setIcon(icon);
        }
        if (action->text().isEmpty())
            action->setText(action->toolTip());
        addAction(action);
        ++image;
    }
    SetLarge(false);
}

void ToolBar::SetLarge(bool large, QSize smallButton)
{
    m_large = large;
    m_buttonSize = large ? kLargeButton : smallButton;
    setIconSize(large ? kLargeImage : kSmallImage);
    for (QAction* action : actions())
        if (!action->isSeparator())
            if (QWidget* button = widgetForAction(action))
                button->setFixedSize(m_buttonSize);
}

QSize ToolBar::ButtonSize() const
{
    return m_buttonSize;
}

} // namespace pf
