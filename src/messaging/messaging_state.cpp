#include "messaging/messaging_state.h"

#include "data/data_module.h"
#include "messaging/auto_message.h"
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
    // The close lets the automatic messages still queued go for as long as
    // it waits for the sends, and no longer (the queue's end counts the rest).
    static const bool holdsClose = [] {
        const auto queue = []() -> AutoMessageQueue * {
            DataModule *dm = DataModule::instance();
            return dm ? dm->findChild<AutoMessageQueue *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        };
        register_close_hold({[queue] {
                                 AutoMessageQueue *q = queue();
                                 return q && q->pending() > 0;
                             },
                             [queue](bool) {
                                 AutoMessageQueue *q = queue();
                                 if (!q)
                                     return;
                                 q->endBy(std::chrono::steady_clock::now()
                                          + std::chrono::milliseconds(CloseHold::kGraceMs));
                                 QObject::connect(q, &AutoMessageQueue::finished, q, [] {
                                     if (MainWindow *w = MainWindow::instance())
                                         w->workEnded();
                                 }, Qt::QueuedConnection);
                             }});
        return true;
    }();
    Q_UNUSED(holdsClose);
}

} // namespace quorvic
