#include "shell/startup.h"

#include "shell/connect_error_dialog.h"
#include "shell/local_database.h"
#include "shell/server_admin_dialog.h"

#include "data/admin_reset.h"
#include "data/client_library.h"
#include "data/data_module.h"
#include "data/link_check.h"
#include "shell/login_dialog.h"
#include "shell/splash_screen.h"
#include "shell/startup_marker.h"
#include "base/clock.h"
#include "base/private_file.h"
#include "widgets/dialogs.h"
#include "data/login.h"
#include "base/version.h"
#include "platform/drive_kind.h"
#include "platform/instance_channel.h"
#include "platform/instance_lock.h"
#include "platform/process_launch.h"
#include "platform/program_end.h"
#include "platform/program_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSqlQuery>
#include <QDeadlineTimer>
#include <QThread>

#include <exception>
#include <memory>

namespace quorvic {

namespace {

const QString kMainWindowClass = QStringLiteral("TfrmAddrmain");

// How long a start waits for a running instance that is closing.
constexpr int kWaitForClosingMs = 15000;

// What is left of the end's bound, for a wait that takes milliseconds.
int end_wait_left()
{
    return int(qBound(qint64(0), program_end_deadline().remainingTime(), qint64(kProgramEndWaitMs)));
}

void default_window_message(QWidget *w, int message)
{
    if (!w)
        return;
    if (message == MessageRestore) {
        if (w->isMinimized() || w->isHidden())
            w->showNormal();
        w->raise();
        w->activateWindow();
    } else if (message == MessageClose) {
        w->close();
    }
}

// The silent login's password check begins at once, on a thread of its
// own, when the saved credentials will be tried: the hash takes its time
// while the splash shows and the main window is built. The login itself
// still reads the user's row and takes the verdict only for that row.
void begin_silent_login_check(const QStringList &arguments)
{
    // The reset rewrites a password's row before the login reads it.
    if (start_option(arguments).contains(QLatin1String("RESETPWD")))
        return;
    ProgramSettings saved;
    load_program_settings(saved);
    const SessionUser &u = saved.user;
    const bool silent = has_recall_option(arguments)
                        || (!runs_from_external_drive() && saved.show_login_pwd != 1 && u.USERID.size() > 3
                            && u.USERPWD.size() > 3);
    if (!silent || u.USERPWD.isEmpty())
        return;
    DatabaseLocation location;
    begin_early_password_check(current_connection_parameters(location), kDefaultQueryTimeout, u.USERID,
                               u.USERPWD);
}

} // namespace

void apply_restructure_marker(const QString &markerFileName)
{
    DataModule *dm = DataModule::instance();
    const QString marker = program_path(markerFileName);
    if (!dm || !QFileInfo::exists(marker))
        return;
    if (!dm->connectDatabase(true))
        return; // the marker stays for the next start
    // The restructuring has no statements of its own.
    { QSqlQuery q(dm->db()); }
    dm->disconnectDatabase();
    QFile::remove(marker);
}

bool reset_admin_password(const QStringList &arguments)
{
    if (!start_option(arguments).contains(QLatin1String("RESETPWD")))
        return true;
    DataModule *dm = DataModule::instance();
    if (!dm || !dm->connectDatabase(true))
        return false;
    // The program's own account, and the right to write the program folder,
    // are every user's: only the database server's administrator proves the
    // right to take over the administrator account.
    const ConnectionParameters params = dm->lastConnectionParameters();
    dm->disconnectDatabase();
    QString user;
    QString password;
    if (!ask_server_admin_account(nullptr, &user, &password))
        return false;
    const AdminResetResult result = reset_admin_password_as(params, user, password, dm->queryTimeout());
    const bool ok = result == AdminResetResult::Done;
    show_message(nullptr, ok ? admin_reset_message(result) : admin_reset_message(result) + kResetNotDoneGoesOn, {},
                 QMessageBox::Ok, ok ? QMessageBox::Information : QMessageBox::Warning);
    return ok;
}

bool run_startup_login(const QStringList &arguments, const BesideLogin &beside)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return false;
    load_program_settings(dm->settings());
    load_database_location(dm->location());
    SessionUser &u = dm->settings().user;
    auto silent_check = [&] {
        bool built = false;
        std::function<void()> work;
        if (beside.build) {
            work = [&] {
                built = true;
                beside.build();
            };
        }
        const bool passed = check_login(u.USERID, u.USERPWD, dm->settings(), work);
        if (!passed && built && beside.discard)
            beside.discard();
        return passed;
    };

    if (has_recall_option(arguments)) {
        // A sibling's restart: saved credentials that pass go straight in;
        // credentials that fail go to the login dialog, never into the program.
        if (silent_check())
            return true;
        return show_login_dialog(u.USERID, u.USERPWD, 3);
    }
    if (runs_from_external_drive()) {
        dm->settings().show_login_pwd = 1;
        dm->settings().show_save_pwd = 0;
        u.USERPWD.clear();
    }
    if (dm->settings().show_login_pwd != 1 && u.USERID.size() > 3 && u.USERPWD.size() > 3) {
        if (silent_check())
            return true;
    }
    return show_login_dialog(u.USERID, u.USERPWD, 3);
}

bool run_day_start_finder(const QStringList &arguments)
{
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("PARAM_TODAY"))
        return false;
    // Read into a copy: the logged-in user's record stays as the login set it.
    ProgramSettings fresh;
    load_program_settings(fresh);
    if (fresh.is_daily_dayfinder_show != 1)
        return false;
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    if (fresh.day_finder_lastdate >= today)
        return false;
    // A day-events finder that is missing or does not start must not end
    // the program at every start: the user is told and the start goes on.
    const QString finder = find_sibling_program(QStringLiteral("DayFinder.exe"));
    if (finder.isEmpty()) {
        show_message(nullptr, QStringLiteral("일정 알림 프로그램을 찾을 수 없습니다. [DayFinder.exe]"));
        return false;
    }
    if (DataModule *dm = DataModule::instance())
        dm->disconnectDatabase();
    QDir::setCurrent(program_folder());
    if (!launch_program(finder, QStringList{QStringLiteral("PARAM_TODAY")})) {
        show_message(nullptr, QStringLiteral("일정 알림 프로그램을 실행하지 못했습니다. [DayFinder.exe]"));
        return false;
    }
    return true;
}

int run_startup(const QStringList &arguments, InstanceLock &lock, const StartupHooks &hooks)
{
    try {
        reset_external_drive_cache();

        // One instance per user: a second start hands the running one the
        // restore message (when its main window listens yet) and ends.
        InstanceLock::Result locked = lock.tryLock();
        if (locked == InstanceLock::Result::HeldElsewhere && lock.holderIsClosing()) {
            // The running one is closing: its end is bounded, so this start
            // waits for it and goes on; should it not end, the user is told.
            QDeadlineTimer until(kWaitForClosingMs);
            while (locked == InstanceLock::Result::HeldElsewhere && !until.hasExpired()) {
                QThread::msleep(100);
                locked = lock.tryLock();
            }
            if (locked == InstanceLock::Result::HeldElsewhere) {
                show_message(nullptr,
                             QStringLiteral("이전에 실행한 프로그램이 아직 종료되지 않았습니다.\n"
                                            "잠시 후 다시 실행해 주세요."),
                             {}, QMessageBox::Ok, QMessageBox::Warning);
                return 1;
            }
        }
        if (locked == InstanceLock::Result::HeldElsewhere) {
            // The running program keeps its login: a reset asked for now
            // would not reach it, and the user must know it was not made.
            if (start_option(arguments).contains(QLatin1String("RESETPWD")))
                show_message(nullptr, kResetWhileRunning, {}, QMessageBox::Ok, QMessageBox::Warning);
            if (send_window_message(kMainWindowClass, MessageRestore))
                return 0;
            // Nobody answered for the running program: the start ends, and
            // says what is known of it.
            show_message(nullptr, lock.holderIsRunning() ? kRunningNotAnswering : kStillStarting, {},
                         QMessageBox::Ok, QMessageBox::Warning);
            return 1;
        }
        // Without the lock nothing would keep a second instance from
        // starting beside this one: the start ends and says why.
        if (locked == InstanceLock::Result::Failed) {
            show_message(nullptr,
                         QStringLiteral("실행 잠금 폴더를 사용할 수 없어 프로그램을 시작하지 않습니다.\n%1\n"
                                        "폴더를 지우거나 바로잡은 뒤 다시 실행해 주세요.")
                             .arg(lock.errorString()),
                         {}, QMessageBox::Ok, QMessageBox::Critical);
            return 1;
        }

        // Temporaries of whole-file writes that a crash or a kill cut short
        // before their rename are full copies of their files (settings
        // with a password among them): this instance, the only one now,
        // removes those of its settings folder.
        remove_left_temporaries_in(system_path(QString()));

        // A file or address handed to the desktop's opener that it can't
        // open is told when the opener ends, wherever it was opened from.
        tell_open_failures();

        begin_silent_login_check(arguments);

        // The main window frees the splash when it first shows.
        auto *splash = new SplashScreen;
        set_startup_splash(splash);
        splash->show();
        splash->moveToWorkAreaCorner();
        splash->repaint();
        QCoreApplication::processEvents();

        // The program ends through its main window's close alone, with its
        // closing steps: a window that closes while the main window is hidden
        // (in the tray) must not end it. No display name is set either: the
        // desktop would append it to every window's caption.
        QApplication::setQuitOnLastWindowClosed(false);

        // Declared before the data module, so that it ends after the last
        // connection is closed: it stops the folder's own server it started.
        std::unique_ptr<LocalDatabaseServer> ownServer;
        DataModule dm;
        // Without the client library's own calls a result cut off with its
        // link reads as a complete one: the program does not run on that.
        // Looked for once the data module has loaded the driver, which the
        // look needs: the early check and the splash go first.
        if (!client_library().found()) {
            show_message(nullptr, client_library_missing_text(), {}, QMessageBox::Ok, QMessageBox::Critical);
            close_early_password_check(end_wait_left());
            delete startup_splash();
            set_startup_splash(nullptr);
            return 1;
        }
        install_connect_error_dialog(dm);
        ownServer = start_own_database_server(dm.connectionParameters());
        // Without the folder's server nothing of the start could reach the
        // database: the user was told, and the start ends there.
        const bool serverDown = ownServer && ownServer->failure() != LocalDatabaseServer::Failure::None;
        if (!serverDown) {
            apply_restructure_marker(QStringLiteral("restruct.rbd"));
            reset_admin_password(arguments);
        }
        // The main window is built while a silent login's password is
        // checked; it is shown only once the login passed.
        QPointer<QWidget> main;
        BesideLogin beside;
        if (hooks.createMainWindow) {
            beside.build = [&] { main = hooks.createMainWindow(); };
            beside.discard = [&] { delete main.data(); };
        }
        const bool loggedIn = !serverDown && run_startup_login(arguments, beside);
        end_early_password_check();
        if (loggedIn && !run_day_start_finder(arguments)) {
            if (dm.connectDatabase(true) && hooks.createMainWindow) {
                if (!main)
                    main = hooks.createMainWindow();
                if (main) {
                    report_first_paint(main);
                    // A main window that takes its messages itself keeps them;
                    // otherwise the start-up listens on its behalf.
                    bool listening = false;
                    for (auto *c : main->findChildren<InstanceChannelServer *>())
                        listening = listening || c->isListening();
                    if (!listening) {
                        auto *channel = new InstanceChannelServer(main);
                        if (!channel->listen(kMainWindowClass))
                            qWarning("the restore channel is not available: %s", qPrintable(channel->errorString()));
                        QObject::connect(channel, &InstanceChannelServer::messageReceived, main,
                                         [&hooks, main](int m) {
                                             if (hooks.onWindowMessage)
                                                 hooks.onWindowMessage(main, m);
                                             else
                                                 default_window_message(main, m);
                                         });
                    }
                    // The folder's own server, gone while the program runs,
                    // is started again and the user told in this window.
                    if (ownServer)
                        keep_server_running(*ownServer, main);
                    main->show();
                    // From now on a second start is answered by this window.
                    InstanceLock::markHeldRunning();
                    QApplication::exec();
                    begin_program_end();
                    // The folder's own server shuts down beside the rest of
                    // the end, with the whole of its bound: the windows that
                    // go now and the sends they wait for run no statement
                    // of the server's any more.
                    if (ownServer)
                        ownServer->beginStop();
                    delete main.data();
                }
            }
            dm.disconnectDatabase();
        }
        // Built beside a login after which the start ended (the day-events
        // finder took over, or the connection was lost): never shown.
        delete main.data();
        // Every wait of the end is within its one bound (program_end.h):
        // the silent login's check, the statements stopped on the way out
        // (ended on the server), then the folder's own server's shutdown.
        close_early_password_check(end_wait_left());
        end_aside_threads();
    } catch (const std::exception &e) {
        show_message(nullptr, QString::fromLocal8Bit(e.what()), QString(), QMessageBox::Ok, QMessageBox::Critical);
    }
    close_early_password_check(end_wait_left());
    delete startup_splash();
    set_startup_splash(nullptr);
    return 0;
}

} // namespace quorvic
