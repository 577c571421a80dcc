#include "shell/startup_marker.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace quorvic {

namespace {

class FirstPaintWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint) {
            // The window and its children paint, and the backing store is
            // flushed, in this one pass: the line follows it.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                std::fprintf(stdout, "%s\n", kShownMarker);
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void report_first_paint(QWidget *window)
{
    if (!window || qEnvironmentVariableIsEmpty("QUORVIC_REPORT_SHOWN"))
        return;
    window->installEventFilter(new FirstPaintWatch(window));
}

} // namespace quorvic
