#include "telephony/telephony_steps.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/main_telephony.h"
#include "telephony/devices/centrex_link.h"
#include "telephony/devices/cti_server_link.h"
#include "telephony/devices/usb_callerid_link.h"
#include "telephony/exchange_steps.h"
#include "telephony/outgoing_call.h"
#include "telephony/netphone/phone_calls.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_recording.h"
#include "telephony/telephony_hooks.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/phone_list_window.h"

namespace quorvic {

namespace {

void load_settings_into(CtiSettings &settings, MainWindow &w)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    TelephonyState &state = telephony_state(*dm);
    QString error;
    // A file or table that can't be read leaves the defaults; the step goes on.
    if (!load_cti_settings(settings, state.outsideLines, dm->db(), dm->settings().user, w.pos(), &error)
        && dm->db().isOpen())
        qWarning("telephony settings: %s", qPrintable(error));
}

// The network telephone's link with its calls and recorder (the recorder
// made before the link's first reset, which hides its record buttons).
PhoneLink &network_phone_link(MainWindow &w, TelephonyState &state)
{
    PhoneLink &link = network_phone(w, state);
    phone_recorder(w);
    link.setSettingsLoader([&w](CtiSettings &settings) { load_settings_into(settings, w); });
    // The telephone's calls, notifications and hang-ups; they stop the
    // recording through the recorder.
    PhoneCalls &calls = phone_calls(w, state);
    calls.setSendRecordStop([&w] { send_record_stop(w); });
    calls.setStopPhoneRecording([&w] { stop_phone_recording(w); });
    return link;
}

void stop_network_phone(MainWindow &w)
{
    if (PhoneLink *link = find_network_phone(w))
        link->stopTelephony();
}

// The telephony start: the network telephone's link is reset when it is the
// device (the connect step registers it, with autorun only); a link left
// from another kind stays down.
void start_telephony(MainWindow &w)
{
    stop_network_phone(w);
    MainTelephony &tel = main_telephony(w);
    tel.startTelephony();
    if (tel.state().cti.deviceKind() == DeviceKind::Moimstone)
        network_phone_link(w, tel.state()).startTelephony();
}

} // namespace

void finish_leftover_recordings(MainWindow &)
{
    DataModule *dm = DataModule::instance();
    finish_leftover_recordings(dm ? telephony_state(*dm).cti.cti_codec : QString());
}

void place_centrex_control(MainWindow &)
{
    // The centrex control has no window of its own here: nothing to move
    // out of sight.
}

void register_telephony_steps()
{
    register_telephony_hook(TelephonyHook::StopTelephony, [](MainWindow &w) {
        main_telephony(w).stopTelephony();
        stop_network_phone(w);
    });
    register_telephony_hook(TelephonyHook::LayoutCallerPanel,
                            [](MainWindow &w) { main_telephony(w).layoutCallerPanel(); });
    register_telephony_hook(TelephonyHook::StartTelephony, start_telephony);
    register_telephony_hook(TelephonyHook::AfterStartTelephony,
                            [](MainWindow &w) { main_telephony(w).afterStartTelephony(); });
    register_centrex_link();
    register_phone_list_window();
    register_usb_callerid_link();
    register_phone_recording();
    register_device_link(13, [](MainWindow &w) {
        if (DataModule *dm = DataModule::instance())
            network_phone_link(w, telephony_state(*dm)).connectIpPhone();
    });

    register_exchange_link_steps();
    // The dial window's requests through the central server: nothing is
    // sent unless the link is up and both numbers have 3 digits or more.
    register_dial_route(DialRoute::CtiServerDial, [](MainWindow &w, const QString &own, const QString &number) {
        MainTelephony *t = find_main_telephony(w);
        if (!t || !t->ctiServerLink())
            return false;
        t->ctiServerLink()->dialViaCtiServer(own, number);
        return true;
    });
    register_main_window_step(FirstShowTelephonySettings, [](MainWindow &w) {
        DataModule *dm = DataModule::instance();
        if (!dm)
            return;
        load_settings_into(telephony_state(*dm).cti, w);
    });
    // After the settings command's part of the step (panel layout and
    // start): the recent calls of the last session.
    register_main_window_step(FirstShowTelephony, [](MainWindow &w) { main_telephony(w).loadCallHistory(); });
    register_main_window_step(FirstShowLeftoverRecordings, [](MainWindow &w) { finish_leftover_recordings(w); });
    register_main_window_step(FirstShowCentrex, place_centrex_control);
    register_main_window_step(CloseStopTelephony,
                              [](MainWindow &w) { run_telephony_hook(TelephonyHook::StopTelephony, w); });
    register_main_window_step(DestroySaveCallHistory, [](MainWindow &w) {
        if (MainTelephony *t = find_main_telephony(w))
            t->saveCallHistory();
    });
}

} // namespace quorvic
