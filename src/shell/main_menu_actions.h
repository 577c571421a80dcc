#pragma once

#include "data/data_module.h"
#include "shell/maintenance/auto_backup.h"
#include "shell/maintenance/update_check.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quorvic {

class MainWindow;

// The sibling programs of the program folder.
inline constexpr const char *kBackupTool = "StoreKeep.exe";
inline constexpr const char *kAdminClient = "DeskRelay_client.exe";
inline constexpr const char *kImportTool = "Sheetloom.exe";
inline constexpr const char *kDocumentViewer = "PageLens.exe";
inline constexpr const char *kUpgradeTool = "Renovo.exe";
inline constexpr const char *kUpgradeToolOld = "Freshet.exe";

// Connects the main window's menu items to their commands. Called once by the
// main window after it built its menus.
void install_main_menu_actions(MainWindow &window);

// Adds the update check (first showing) and the backup at exit to the main
// window's steps. The program's start-up calls it once.
void register_main_tools_steps();

// Windows of other subsystems that menu items open: "N7" and "nnPrnconfig"
// (print setup), "N33" (user settings), "nnSmsconfig", "nnCticonfig", and
// "nnUser" (the user administration, after the administrator check). Their
// owners register an opener; an item without one is shown disabled (except
// "nnUser", whose check still answers).
using MenuCommand = std::function<void(MainWindow &window)>;
void register_menu_command(const QString &itemName, MenuCommand command);
bool has_menu_command(const QString &itemName);
// The owner of such an item holds it off for a while (its subsystem is busy
// with something the item's window would disturb): the item is disabled in
// every main window until it is released, and does nothing if triggered.
void set_menu_command_held(const QString &itemName, bool held);
bool is_menu_command_held(const QString &itemName);

// Starts a program of the program folder (found without regard to case, also
// without its ".exe") with an argument list, the program folder as its
// working folder, without waiting. False, with the reason, when it isn't
// there or can't be started.
bool start_sibling_program(const QString &exeName, const QStringList &arguments, QString *error = nullptr);

// The hand-over commands: start the sibling program with its argument, make
// the program folder the current directory and close the main window without
// the exit question. When the program can't be started the user is told and
// the main window stays open (nothing would start it again otherwise).
bool hand_over_to_sibling(MainWindow &window, const QString &exeName, const QString &argument);

// The menu commands (also reachable by their shortcuts).
void nnBackupClick(MainWindow &window);
void nnRestoreClick(MainWindow &window);
void nnDbchangeClick(MainWindow &window);
void MsExcel1Click(MainWindow &window);
void InfoClick(MainWindow &window);
void nnUpgradeinfoClick(MainWindow &window);
void N16Click(MainWindow &window);
void nnUserClick(MainWindow &window);
void N14Click(MainWindow &window);
void resturctrbdMake1Click(MainWindow &window);

// The update check of the first showing: when a network is up and either
// setting asks for it, checks the server of version.ini on a worker thread;
// the answer is handled by handle_update_result when it arrives.
void start_update_check(MainWindow &window);
void handle_update_result(MainWindow &window, const UpdateCheckResult &result);

// The account for the backup's dump, from the parameters of the data
// module's last connection (nothing when they name no server or database).
std::optional<BackupDumpAccount> backup_dump_account(const ConnectionParameters &params);

// The backup at exit with the settings of the data module.
void run_exit_backup(MainWindow &window);

} // namespace quorvic
