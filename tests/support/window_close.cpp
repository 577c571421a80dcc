#include "support/window_close.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

namespace qtest {

bool close_by_window_system(QWidget *widget)
{
    QPointer<QWidget> top = widget ? widget->window() : nullptr;
    QWindow *window = top ? top->windowHandle() : nullptr;
    if (!window)
        return false;
    // What the platform reports back does not tell a blocked window from
    // one that closed: a window that took its close is hidden (or gone).
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
    return !top || !top->isVisible();
}

} // namespace qtest
