#include "telephony/telephony_steps.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/telephony_state.h"

#include <QTimer>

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

// The network telephone: the link is reset when the telephony starts, and
// the one-shot connect step registers with the telephone 3 s later.
void start_network_phone(MainWindow &w)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    TelephonyState &state = telephony_state(*dm);
    if (state.cti.deviceKind() != DeviceKind::Moimstone)
        return;
    PhoneLink &link = network_phone(w, state);
    link.setSettingsLoader([&w](CtiSettings &settings) { load_settings_into(settings, w); });
    link.startTelephony();
    auto *timeCtiConnecting = w.findChild<QTimer *>(QStringLiteral("timeCtiConnecting"));
    if (!timeCtiConnecting) {
        timeCtiConnecting = new QTimer(&w);
        timeCtiConnecting->setObjectName(QStringLiteral("timeCtiConnecting"));
        timeCtiConnecting->setSingleShot(true);
    }
    timeCtiConnecting->setInterval(3000);
    QObject::connect(timeCtiConnecting, &QTimer::timeout, &link, [timeCtiConnecting, &link] {
        timeCtiConnecting->stop();
        link.connectIpPhone();
    });
    timeCtiConnecting->start();
}

void stop_network_phone(MainWindow &w)
{
    if (PhoneLink *link = find_network_phone(w))
        link->stopTelephony();
}

} // namespace

void register_telephony_steps()
{
    register_main_window_step(FirstShowTelephonySettings, [](MainWindow &w) {
        DataModule *dm = DataModule::instance();
        if (!dm)
            return;
        load_settings_into(telephony_state(*dm).cti, w);
    });
    register_main_window_step(FirstShowTelephony, start_network_phone);
    register_main_window_step(CloseStopTelephony, stop_network_phone);
}

} // namespace quorvic
