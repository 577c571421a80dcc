#include "app/program.h"

#include "shell/main_window.h"
#include "admin/user_admin_window.h"
#include "shell/main_menu_actions.h"
#include "shell/startup.h"
#include "base/version.h"
#include "platform/instance_lock.h"
#include "messaging/messaging_state.h"
#include "printing/print_commands.h"
#include "printing/statistics/member_statistics.h"
#include "members/windows/member_list.h"
#include "organisation/windows/office_list.h"
#include "messaging/windows/message_composer.h"
#include "telephony/telephony_steps.h"
#include "telephony/windows/call_log_window.h"
#include "telephony/windows/cti_config_command.h"
#include "widgets/qt_translations.h"

#include <QApplication>

namespace quorvic {

int run_program(int argc, char *argv[])
{
    prepare_korean_locale();
    // No Qt::AA_ShareOpenGLContexts here: on a display it loads the GL driver
    // before the first window (the longest part of a start with software
    // rendering). The browser view's engine gets its shared context when its
    // plugin is loaded (browser_engine()).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    QApplication::setApplicationVersion(QString::fromUtf8(program_version()));
    // Before any window: the locale is Korean, and Qt's own buttons and
    // dialogs speak Korean too.
    install_qt_korean_translations(&app);
    // Held until the process ends, as the single-instance guard.
    InstanceLock lock(QString::fromUtf8(kProgramName));
    register_main_tools_steps();
    register_user_window_commands();
    register_messaging_steps();
    register_composer_views();
    // The settings command puts its button on the state panel at the first
    // showing; the device links that start after it show their state there.
    register_cti_config_commands();
    register_telephony_steps();
    register_print_commands();
    register_member_views();
    register_statistics_views();
    register_organisation_views();
    register_call_log_view();
    StartupHooks hooks;
    hooks.createMainWindow = [] { return new MainWindow; };
    hooks.onWindowMessage = [](QWidget *window, int message) {
        if (auto *main = qobject_cast<MainWindow *>(window))
            main->dispatch(message, 0);
    };
    return run_startup(QApplication::arguments(), lock, hooks);
}

} // namespace quorvic
