/*
 * Holds the main menu's commands and binds them to the main window's actions. Fixed handlers cover
 * backup, restore, DB change, import, about, upgrade info, printing, users, system info and table
 * restructuring. Items whose windows other subsystems own run commands registered by name. Those
 * can be held back, and the remembered actions are enabled or disabled to match. Several handlers
 * start a sibling program from the program folder and then close the window without its question.
 * Steps registered for the first showing start the update check and the phone-index count, and a
 * step registered for closing runs the automatic backup.
 */
#include "shell/main_menu_actions.h"

#include "data/data_module.h"
#include "data/phone_index.h"
#include "shell/main_window.h"
#include "shell/maintenance/backup_progress.h"
#include "shell/maintenance/system_info_dialog.h"
#include "shell/splash_screen.h"
#include "settings/browser_links.h"
#include "base/clock.h"
#include "widgets/dialogs.h"
#include "data/login.h"
#include "platform/drive_kind.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "base/profile_file.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QPrintDialog>
#include <QPrinter>

namespace quorvic {

namespace {

// A function-local static, created on first use; registering a name again replaces its earlier
// command.
QHash<QString, MenuCommand> &menu_commands()
{
    static QHash<QString, MenuCommand> commands;
    return commands;
}

// The delegated items held off by their owners, and the actions that show
// each item in the main windows.
QSet<QString> &held_menu_commands()
{
    static QSet<QString> held;
    return held;
}

// A name can map to several actions, one per main window; entries turn null when their action is
// destroyed, and set_menu_command_held removes them then.
QMultiHash<QString, QPointer<QAction>> &delegated_actions()
{
    static QMultiHash<QString, QPointer<QAction>> actions;
    return actions;
}

// An item can run only when a command is registered for it and it is not held.
bool menu_command_available(const QString &itemName)
{
    return has_menu_command(itemName) && !is_menu_command_held(itemName);
}

// The items whose windows other subsystems own.
const QStringList &delegated_items()
{
    static const QStringList items{QStringLiteral("N7"),          QStringLiteral("nnPrnconfig"),
                                   QStringLiteral("N33"),         QStringLiteral("nnSmsconfig"),
                                   QStringLiteral("nnCticonfig")};
    return items;
}

ProgramSettings *module_settings()
{
    DataModule *dm = DataModule::instance();
    return dm ? &dm->settings() : nullptr;
}

void tell(QWidget *parent, const QString &text, QMessageBox::Icon icon = QMessageBox::Warning)
{
    show_message(parent, text, QStringLiteral("확인"), QMessageBox::Ok, icon);
}

QString missing_program_message(const QString &exeName)
{
    return QStringLiteral("%1 프로그램을 찾을 수 없습니다.\n프로그램 폴더를 확인해 주세요. ").arg(exeName);
}

// Backup and restore hand the whole database to another program: only for
// administrators, whether chosen from the menu or by the shortcut.
bool may_back_up(QWidget *parent)
{
    if (session_user().DUTY == 1)
        return true;
    tell(parent, QStringLiteral("자료 보관(백업)과 복구는 관리자 권한이 있는 사용자만 할 수 있습니다. "));
    return false;
}

// The error text is not shown: any failure to start is reported as the program being missing.
void start_viewer(QWidget *parent, const QStringList &arguments)
{
    QDir::setCurrent(program_folder());
    QString error;
    if (!start_sibling_program(QString::fromLatin1(kDocumentViewer), arguments, &error))
        tell(parent, missing_program_message(QString::fromLatin1(kDocumentViewer)));
}

// The pages of the data module (loaded at the first showing).
BrowserLinks current_links()
{
    // Without a data module the links are loaded here on every call.
    if (DataModule *dm = DataModule::instance())
        return dm->browserLinks();
    BrowserLinks links;
    load_browser_links(links);
    return links;
}

} // namespace

void register_menu_command(const QString &itemName, MenuCommand command)
{
    menu_commands().insert(itemName, std::move(command));
}

bool has_menu_command(const QString &itemName)
{
    return menu_commands().contains(itemName);
}

// The held set changes first, so menu_command_available below already sees the new state.
void set_menu_command_held(const QString &itemName, bool held)
{
    if (held)
        held_menu_commands().insert(itemName);
    else
        held_menu_commands().remove(itemName);
    auto &actions = delegated_actions();
    // Walks every action stored under this name, dropping dead pointers; releasing a hold enables
    // an action only if a command is also registered.
    for (auto it = actions.find(itemName); it != actions.end() && it.key() == itemName;) {
        if (!it.value()) {
            it = actions.erase(it);
            continue;
        }
        it.value()->setEnabled(menu_command_available(itemName));
        ++it;
    }
}

bool is_menu_command_held(const QString &itemName)
{
    return held_menu_commands().contains(itemName);
}

bool start_sibling_program(const QString &exeName, const QStringList &arguments, QString *error)
{
    // Only a program of the program folder, never a path or a command line.
    if (find_sibling_program(exeName).isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 is not in the program folder").arg(exeName);
        return false;
    }
    if (!launch_program(exeName, arguments)) {
        if (error)
            *error = QStringLiteral("%1 could not be started").arg(exeName);
        return false;
    }
    return true;
}

// Only on success is the window closed, with its close question turned off; on failure the user is
// told and the window stays.
bool hand_over_to_sibling(MainWindow &window, const QString &exeName, const QString &argument)
{
    QString error;
    if (!start_sibling_program(exeName, {argument}, &error)) {
        tell(&window, missing_program_message(exeName));
        return false;
    }
    QDir::setCurrent(program_folder());
    window.setCloseWithoutAsking(true);
    window.close();
    return true;
}

void nnBackupClick(MainWindow &window)
{
    if (may_back_up(&window))
        hand_over_to_sibling(window, QString::fromLatin1(kBackupTool), QStringLiteral("BACKUP"));
}

void nnRestoreClick(MainWindow &window)
{
    if (may_back_up(&window))
        hand_over_to_sibling(window, QString::fromLatin1(kBackupTool), QStringLiteral("RESTORE"));
}

void nnDbchangeClick(MainWindow &window)
{
    // The folder is set before the hand-over as well as inside it.
    QDir::setCurrent(program_folder());
    hand_over_to_sibling(window, QString::fromLatin1(kAdminClient), QStringLiteral("DBCHANGE"));
}

void MsExcel1Click(MainWindow &window)
{
    hand_over_to_sibling(window, QString::fromLatin1(kImportTool), QStringLiteral("RECALL"));
}

void InfoClick(MainWindow &window)
{
    Q_UNUSED(window);
    // The splash of this start when it still exists, else a new one; freed after.
    SplashScreen *about = startup_splash();
    set_startup_splash(nullptr);
    if (!about)
        about = new SplashScreen(nullptr);
    about->exec();
    delete about;
}

void nnUpgradeinfoClick(MainWindow &window)
{
    start_viewer(&window, {QStringLiteral("url:") + current_links().www_upgradeinfo});
}

void N16Click(MainWindow &window)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, &window);
    dialog.exec();
}

void nnUserClick(MainWindow &window)
{
    // The ID is compared in upper case, so any spelling of admin's case passes; when no "nnUser"
    // command is registered, nothing happens.
    if (session_user().USERID.toUpper() != QStringLiteral("ADMIN")) {
        tell(&window, QStringLiteral("이 메뉴는 관리자 [admin]로 접속했을 경우만 사용 할 수 있습니다."),
             QMessageBox::Information);
        return;
    }
    // The administration window itself belongs to the user administration.
    if (has_menu_command(QStringLiteral("nnUser")))
        menu_commands().value(QStringLiteral("nnUser"))(window);
}

void N14Click(MainWindow &window)
{
    SystemInfoDialog dialog(&window);
    dialog.exec();
}

namespace {

QString rebuild_report(const PhoneIndexRebuild &r)
{
    // On failure the report still gives the count of members whose index was rebuilt, since
    // running again makes only the rest.
    if (r.ok)
        return QStringLiteral("DATABASE TABLE 재구성을 마쳤습니다.\n"
                              "발신자 검색 색인: 고객 %1명의 전화번호 색인 %2건을 다시 만들었습니다.")
            .arg(r.members)
            .arg(r.rows);
    return QStringLiteral("DATABASE TABLE 재구성을 마치지 못했습니다.\n"
                          "(고객 %1명의 전화번호 색인은 다시 만들었습니다. 다시 실행하면 나머지를 만듭니다.)\n%2")
        .arg(r.members)
        .arg(r.error);
}

QString missing_index_question(const PhoneIndexCount &c)
{
    return QStringLiteral("발신자 검색 색인에 고객 %1명의 전화번호가 없습니다.\n"
                          "(고객 정보를 데이터베이스 서버의 도구로 복원했을 때 등)\n"
                          "이 고객들의 전화는 발신자 표시에서 찾지 못합니다.\n\n"
                          "지금 색인을 다시 만드시겠습니까? (DATABASE TABLE 재구성)")
        .arg(c.missing);
}

void start_phone_index_rebuild(MainWindow &window);

// The stamp of the last check on this workstation that found the phone
// index whole (or rebuilt it): a start that reads the same stamp counts
// nothing, since a count reads every member (half a minute at a million).
const QString kIndexStampSection = QStringLiteral("PHONE_INDEX");
const QString kIndexStampKey = QStringLiteral("whole");

QString phone_index_stamp_path()
{
    return system_path(QStringLiteral("phone_index.ini"));
}

QString saved_phone_index_stamp()
{
    return ProfileFile(phone_index_stamp_path()).readString(kIndexStampSection, kIndexStampKey);
}

void save_phone_index_stamp(const QString &stamp)
{
    ProfileFile file(phone_index_stamp_path());
    file.writeString(kIndexStampSection, kIndexStampKey, stamp);
    QString error;
    if (!file.save(&error))
        qWarning("the phone index check could not be remembered: %s", qPrintable(error));
}

// The window's one job for the phone index, made on first use.
PhoneIndexJob *phone_index_job(MainWindow &window)
{
    // Looks only among the window's direct children, so each window has one job and its two signal
    // handlers are connected once, when it is made.
    if (auto *job = window.findChild<PhoneIndexJob *>(QString(), Qt::FindDirectChildrenOnly))
        return job;
    auto *job = new PhoneIndexJob(&window);
    QPointer<MainWindow> w(&window);
    QObject::connect(job, &PhoneIndexJob::rebuilt, &window, [w](const PhoneIndexRebuild &r) {
        // The stamp is saved before the window check, so a whole rebuild is remembered even if the
        // window is gone.
        if (r.ok && !r.stamp.isEmpty())
            save_phone_index_stamp(r.stamp);
        if (!w)
            return;
        if (QAction *item = w->menuAction(QStringLiteral("resturctrbdMake1")))
            item->setEnabled(true);
        tell(w, rebuild_report(r), r.ok ? QMessageBox::Information : QMessageBox::Warning);
    });
    QObject::connect(job, &PhoneIndexJob::counted, &window, [w](const PhoneIndexCount &c) {
        if (!c.ok)
            qWarning("the phone index could not be checked: %s", qPrintable(c.error));
        // The stamp is saved only when a count actually ran and found nothing missing; a count
        // skipped because the stamp matched leaves the file as it is.
        if (c.ok && c.counted && c.missing == 0 && !c.stamp.isEmpty())
            save_phone_index_stamp(c.stamp);
        // The user is asked only while the window exists and members are missing; declining leaves
        // the index as it is until the next check.
        if (!w || !c.ok || c.missing <= 0)
            return;
        if (ask_yes_no(w, missing_index_question(c), QStringLiteral("확인"), QMessageBox::Warning))
            start_phone_index_rebuild(*w);
    });
    return job;
}

// The rebuild runs on a thread of its own with its own connection; the
// window goes on meanwhile and is told the outcome.
void start_phone_index_rebuild(MainWindow &window)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    // rebuild() returns false while a rebuild is running, and the user is told so; otherwise the
    // menu item stays disabled until the rebuilt signal enables it again.
    if (!phone_index_job(window)->rebuild(dm->db())) {
        tell(&window, QStringLiteral("DATABASE TABLE 재구성이 이미 진행 중입니다."), QMessageBox::Information);
        return;
    }
    if (QAction *item = window.menuAction(QStringLiteral("resturctrbdMake1")))
        item->setEnabled(false);
}

// At the first showing: whether the phone index misses members, counted
// on a thread of its own unless nothing changed since it was last found
// whole; when it does, the user is asked to rebuild it.
void check_phone_index(MainWindow &window)
{
    DataModule *dm = DataModule::instance();
    // Nothing is counted while the database is closed.
    if (dm && dm->db().isOpen())
        phone_index_job(window)->count(dm->db(), saved_phone_index_stamp());
}

} // namespace

void resturctrbdMake1Click(MainWindow &window)
{
    // The marker asks the next start for a restructuring, as ever; the one
    // table the program keeps beside the members, the caller lookup's phone
    // index, is made again from the member rows now.
    const QString marker = restructure_marker_path();
    // The marker is removed and made again empty; if it can't be created, the user is told, but
    // the phone index is still rebuilt.
    QFile::remove(marker);
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        tell(&window, QStringLiteral("재구성 표시 파일(restruct.rbd)을 만들지 못했습니다. "));
    file.close();
    start_phone_index_rebuild(window);
}

void install_main_menu_actions(MainWindow &window)
{
    QPointer<MainWindow> w(&window);
    // An action the window does not have is skipped without notice; the QPointer keeps a trigger
    // after the window's destruction from calling the handler.
    auto bind = [&window, w](const char *name, void (*handler)(MainWindow &)) {
        if (QAction *action = window.menuAction(QLatin1String(name)))
            QObject::connect(action, &QAction::triggered, &window, [w, handler] {
                if (w)
                    handler(*w);
            });
    };
    bind("nnBackup", nnBackupClick);
    bind("nnRestore", nnRestoreClick);
    bind("nnDbchange", nnDbchangeClick);
    bind("MsExcel1", MsExcel1Click);
    bind("Info", InfoClick);
    bind("nnUpgradeinfo", nnUpgradeinfoClick);
    bind("N16", N16Click);
    bind("nnUser", nnUserClick);
    bind("N14", N14Click);
    bind("resturctrbdMake1", resturctrbdMake1Click);

    // Items that open another subsystem's window run its registered command.
    for (const QString &name : delegated_items()) {
        QAction *action = window.menuAction(name);
        if (!action)
            continue;
        action->setEnabled(menu_command_available(name));
        delegated_actions().insert(name, action);
        QObject::connect(action, &QAction::triggered, &window, [w, name] {
            if (w && menu_command_available(name))
                menu_commands().value(name)(*w);
        });
    }
}

void start_update_check(MainWindow &window)
{
    const ProgramSettings *settings = module_settings();
    // Runs only with settings, an internet connection, and either automatic upgrade or notices
    // turned on.
    if (!settings || !is_internet_connected())
        return;
    if (settings->is_autoupgrade != 1 && settings->is_shownotice != 1)
        return;
    auto *checker = new UpdateChecker(&window);
    checker->setObjectName(QStringLiteral("updateChecker"));
    QPointer<MainWindow> w(&window);
    QObject::connect(checker, &UpdateChecker::finished, &window, [w, checker](const UpdateCheckResult &result) {
        // The checker deletes itself after reporting, whether or not the window still exists.
        checker->deleteLater();
        if (w)
            handle_update_result(*w, result);
    });
    checker->start({settings->host, settings->port, settings->userid, settings->userpwd}, settings->version,
                   settings->notice_lastcheckdate, Clock::now());
}

void handle_update_result(MainWindow &window, const UpdateCheckResult &result)
{
    bool endProgram = false;
    if (result.newVersion()) {
        const auto answer = show_message(
            &window, QStringLiteral("새로운 버젼이 확인 되었습니다.\n새로운 버젼으로 업그레이드 하시겠습니까 ? "),
            QStringLiteral("확인"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question);
        if (answer == QMessageBox::Ok) {
            // The current upgrade tool is used when it is found in the program folder, otherwise
            // the older one.
            const QString tool = !find_sibling_program(QString::fromLatin1(kUpgradeTool)).isEmpty()
                                     ? QString::fromLatin1(kUpgradeTool)
                                     : QString::fromLatin1(kUpgradeToolOld);
            QDir::setCurrent(program_folder());
            if (start_sibling_program(tool, {}))
                endProgram = true;
            else
                tell(&window, missing_program_message(tool));
        }
    }
    // The new-notice viewer is opened even when the program is about to end for the upgrade.
    if (result.newNotice()) {
        start_viewer(&window, {QStringLiteral("url:") + current_links().www_notice,
                               QStringLiteral("newnotice:") + result.notice});
    }
    if (endProgram) {
        // The upgrade tool replaces the program's files: end without the question.
        window.setCloseWithoutAsking(true);
        window.close();
    }
}

std::optional<BackupDumpAccount> backup_dump_account(const ConnectionParameters &params)
{
    BackupDumpAccount a;
    // Keys are trimmed and compared in lower case; a key given twice keeps its last value.
    for (const auto &[name, value] : params) {
        const QString key = name.trimmed().toLower();
        if (key == QStringLiteral("server"))
            a.host = value.trimmed();
        else if (key == QStringLiteral("port"))
            a.port = value.trimmed().toInt();
        else if (key == QStringLiteral("database"))
            a.database = value.trimmed().section(u'.', 0, 0);
        else if (key == QStringLiteral("user_name"))
            a.user = value;
        else if (key == QStringLiteral("password"))
            a.password = value;
    }
    // A missing, non-numeric or non-positive port becomes 3306.
    if (a.port <= 0)
        a.port = 3306;
    // Without a host or database no account is returned, and the backup is handed std::nullopt.
    if (a.host.isEmpty() || a.database.isEmpty())
        return std::nullopt;
    return a;
}

void run_exit_backup(MainWindow &window)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    // should_run_auto_backup decides from the drive kind, the client-server mode and the
    // end-of-program backup setting.
    if (!should_run_auto_backup(runs_from_external_drive(), dm->location().clientserver_mode,
                                dm->settings().is_end_autobackup))
        return;
    // The consistent copy is taken with the account of the last connection.
    const std::optional<BackupDumpAccount> account = backup_dump_account(dm->lastConnectionParameters());
    run_auto_backup(&window, true, dm->location().clientserver_mode, dm->settings().is_end_autobackup,
                    dm->location().database_address_path, account);
}

void register_main_tools_steps()
{
    // Both first-showing steps are registered under the same step, the update check first.
    register_main_window_step(FirstShowUpdateCheck, [](MainWindow &w) { start_update_check(w); });
    register_main_window_step(FirstShowUpdateCheck, [](MainWindow &w) { check_phone_index(w); });
    register_main_window_step(CloseAutoBackup, [](MainWindow &w) { run_exit_backup(w); });
}

} // namespace quorvic
