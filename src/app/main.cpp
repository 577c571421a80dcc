#include "core/TfrmAddrmain.h"
#include "core/TfrmLogo.h"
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
    hooks.createMainWindow = []() -> QWidget * {
        auto *main = new quorvic::TfrmAddrmain;
        QString error;
        if (!main->listenForMessages(&error))
            qWarning("the main window takes no messages from other instances: %s", qPrintable(error));
        main->show();
        // The splash has done its work once the main window is up.
        delete quorvic::startup_splash();
        return main;
    };
    return quorvic::run_startup(QApplication::arguments(), lock, hooks);
}
