#include "platform/widgets/PaintNow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

namespace pf {

void PaintNow(QWidget* widget)
{
    if (widget)
        widget->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}

} // namespace pf
