/*
 * Builds the wait window, centres it and paints it within the constructor, because the caller's
 * work then holds up the event loop until the destructor hides it.
 */
#include "charts/ui/CreatingQuickViewDlg.h"

#include "platform/widgets/PaintNow.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

// The window that contains `over` becomes the parent, so `over` may be any child widget.
CCreatingQuickViewDlg::CCreatingQuickViewDlg(QWidget* over) : pf::Dialog(kResourceId, over ? over->window() : nullptr)
{
    setModal(false);
    OnInitDialog();
    QRect around;
    if (over && over->isVisible())
        around = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    if (!around.isNull())
        move(around.center() - QPoint(width() / 2, height() / 2));
    show();
    pf::PaintNow(this);
}

CCreatingQuickViewDlg::~CCreatingQuickViewDlg()
{
    hide();
}
