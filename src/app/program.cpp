#include "app/program.h"

#include "app/program_parts.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "base/version.h"
#include "platform/instance_lock.h"
#include "platform/library_preload.h"
#include "platform/left_threads.h"
#include "telephony/call_journal.h"
#include "widgets/qt_translations.h"

#include <QApplication>

namespace quorvic {

int run_program(int argc, char *argv[])
{
    // The database driver's client library (with its TLS libraries) is the
    // largest load of the start after the program's own: the login's
    // password check needs it first, on its own thread. Mapped here, beside
    // the application object's making, the driver finds it loaded. The
    // environment is written before the thread starts and again only once
    // it has ended: its libraries' constructors read it, and a read beside a
    // write can crash.
    prepare_korean_locale();
    LibraryPreload databaseClient("libmariadb.so.3");
    // The font configuration (its files and the caches of every font folder)
    // is read once for the process, at the first window's first text: read
    // here, beside the application object's making, the splash finds it.
    LibraryPreload fontConfiguration("libfontconfig.so.1", "FcInit");
    // No Qt::AA_ShareOpenGLContexts here: on a display it loads the GL driver
    // before the first window (the longest part of a start with software
    // rendering). The browser view's engine gets its shared context when its
    // plugin is loaded (browser_engine()).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    QApplication::setApplicationVersion(QString::fromUtf8(program_version()));
    // The password check starts only after the lock below: waiting here
    // costs the start nothing.
    databaseClient.wait();
    fontConfiguration.wait();
    // Before any window: the locale is Korean, and Qt's own buttons and
    // dialogs speak Korean too.
    install_qt_korean_translations(&app);
    // Held until the process ends, as the single-instance guard.
    InstanceLock lock(QString::fromUtf8(kProgramName));
    register_program_parts();
    StartupHooks hooks;
    hooks.createMainWindow = [] { return new MainWindow; };
    hooks.onWindowMessage = [](QWidget *window, int message) {
        if (auto *main = qobject_cast<MainWindow *>(window))
            main->dispatch(message, 0);
    };
    const int result = run_startup(QApplication::arguments(), lock, hooks);
    // The call journal's replay ends before the lock goes: a second start
    // that waited for the lock would otherwise append to the journal, and
    // replay it, while this one still rewrites it. Calls waiting in this
    // program's own file beside the journal stay there, on the disk, when
    // the journal's lock is not free: the next replay takes them in.
    CallJournalReplay::stopAtEnd();
    // A library call that never came back keeps a thread of this process:
    // everything else has ended, so the process ends now, without tearing
    // down under it what it may still touch, and the next start is free.
    if (left_threads() > 0) {
        lock.unlock();
        quick_exit_process(result);
    }
    return result;
}

} // namespace quorvic
