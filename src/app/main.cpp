#include "core/startup.h"
#include "core/version.h"
#include "platform/instance_lock.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(quorvic::kProgramName));
    // Held until the process ends, as the single-instance guard.
    quorvic::InstanceLock lock(QString::fromUtf8(quorvic::kProgramName));
    quorvic::StartupHooks hooks;
    // The main window plugs in here; until then the start ends once the
    // database is connected.
    return quorvic::run_startup(QApplication::arguments(), lock, hooks);
}
