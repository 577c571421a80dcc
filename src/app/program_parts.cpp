#include "app/program_parts.h"

#include "admin/user_admin_window.h"
#include "messaging/messaging_state.h"
#include "messaging/windows/message_composer.h"
#include "members/windows/member_list.h"
#include "organisation/windows/office_list.h"
#include "printing/print_commands.h"
#include "printing/statistics/member_statistics.h"
#include "shell/main_menu_actions.h"
#include "telephony/telephony_steps.h"
#include "telephony/windows/call_log_window.h"
#include "telephony/windows/cti_config_command.h"

namespace quorvic {

void register_program_parts()
{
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
}

} // namespace quorvic
