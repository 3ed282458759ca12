#include "platform/widgets/Cursors.h"

#include "platform/widgets/ResourceTables.h"

#include <QApplication>
#include <QPixmap>

namespace pf {

QCursor LoadCursor(std::uint32_t resourceId)
{
    res::EnsureResources();
    const res::CursorEntry* entry = res::Cursor(resourceId);
    QPixmap picture;
    if (!entry || !picture.load(QStringLiteral(":/res/cursors/%1.png").arg(resourceId)))
        return QCursor(Qt::ArrowCursor);
    return QCursor(picture, entry->hotX, entry->hotY);
}

bool HasCursor(std::uint32_t resourceId)
{
    return res::Cursor(resourceId) != nullptr;
}

QCursor LoadStandardCursor(StandardCursor which)
{
    switch (which) {
    case StandardCursor::SizeAll:
        return QCursor(Qt::SizeAllCursor);
    case StandardCursor::Wait:
        return QCursor(Qt::WaitCursor);
    case StandardCursor::Arrow:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void WaitCursor::Restore()
{
    QApplication::changeOverrideCursor(Qt::WaitCursor);
}

void SetCursorPos(QPoint global)
{
    QCursor::setPos(global);
}

} // namespace pf
