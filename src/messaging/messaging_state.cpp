#include "messaging/messaging_state.h"

#include "data/data_module.h"
#include "messaging/windows/sms_auto_result.h"
#include "shell/main_window.h"

namespace quorvic {

MessagingState::MessagingState(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("messagingState"));
}

MessagingSettings &messaging_settings(DataModule &dm)
{
    auto *state = dm.findChild<MessagingState *>(QString(), Qt::FindDirectChildrenOnly);
    if (!state)
        state = new MessagingState(&dm);
    return state->settings;
}

MessagingSettings &session_messaging_settings()
{
    if (DataModule *dm = DataModule::instance())
        return messaging_settings(*dm);
    static MessagingSettings own;
    return own;
}

void register_messaging_steps()
{
    register_main_window_step(FirstShowMessagingSettings, [](MainWindow &) {
        // Missing files or keys give the defaults; nothing is reported.
        if (DataModule *dm = DataModule::instance())
            read_sms_settings(messaging_settings(*dm));
    });
    // A failed automatic message of an earlier run is told once the window
    // is there.
    register_main_window_step(FirstShowAutoSendResult, [](MainWindow &w) { show_auto_send_result_notice(&w); });
}

} // namespace quorvic
