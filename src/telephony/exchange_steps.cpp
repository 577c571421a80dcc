/*
 * Finds or makes the exchange link as a named child of the main telephony object and wires its
 * signals and callbacks to the state line, the socket label, call handling, the call log,
 * recording requests, the central server's state, the traffic log check box and the debug setting.
 * The registration step then hooks device kind 16's connect step, the link probe, the recording
 * branch and the Originate dial route. Only the connect step and the recording branch create the
 * link; the probe and the dial route use the find lookup and make nothing.
 */
#include "telephony/exchange_steps.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "platform/program_folder.h"
#include "shell/main_window.h"
#include "telephony/call_log.h"
#include "telephony/devices/cti_server_link.h"
#include "telephony/devices/exchange_link.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QTimer>

namespace quorvic {

namespace {

// Finds cbFsave among the debug panel's direct children or creates it and adds it to the layout;
// null without a panel or layout, and the traffic log check then always answers false.
QCheckBox *traffic_check_box(MainWindow &window)
{
    QWidget *pnDebug = window.debugPanel();
    if (!pnDebug || !pnDebug->layout())
        return nullptr;
    if (auto *box = pnDebug->findChild<QCheckBox *>(QStringLiteral("cbFsave"), Qt::FindDirectChildrenOnly))
        return box;
    auto *box = new QCheckBox(QStringLiteral("IP-PBX 통신 기록 저장"), pnDebug);
    box->setObjectName(QStringLiteral("cbFsave"));
    pnDebug->layout()->addWidget(box);
    return box;
}

CallLog call_log(DataModule &dm)
{
    // Made afresh for each write from the current database and user ids.
    return CallLog(dm.db(), dm.settings().user.USERID, dm.settings().user.OFFICEID);
}

} // namespace

ExchangeLink *find_exchange_link(MainWindow &window)
{
    MainTelephony *t = find_main_telephony(window);
    // Null when there is no telephony part or no child of that name; this lookup never creates
    // anything.
    return t ? t->findChild<ExchangeLink *>(QStringLiteral("exchangeLink"), Qt::FindDirectChildrenOnly) : nullptr;
}

ExchangeLink &exchange_link(MainWindow &window)
{
    if (ExchangeLink *link = find_exchange_link(window))
        return *link;
    MainTelephony &t = main_telephony(window);
    TelephonyState &state = t.state();
    auto *link = new ExchangeLink(state.cti, state.phoneList, t.connectTimer(), &t);
    // This name must match the find lookup, or every call would build another link.
    link->setObjectName(QStringLiteral("exchangeLink"));
    MainTelephony *tel = &t;
    QObject::connect(link, &ExchangeLink::stateText, tel, &MainTelephony::setStateText);
    QObject::connect(link, &ExchangeLink::subStateText, tel, &MainTelephony::setSubStateText);
    QObject::connect(link, &ExchangeLink::stateGlyph, tel, &MainTelephony::setStateGlyph);
    // The text is dropped when labSockets is missing or is not a label.
    QObject::connect(link, &ExchangeLink::socketsText, tel, [&window](const QString &text) {
        if (auto *l = qobject_cast<QLabel *>(window.statePanelControl(QStringLiteral("labSockets"))))
            l->setText(text);
    });
    link->setIncomingCallHandler([tel](DeviceEventFrame &frame, const AmiMessage &m) {
        // The exchange message stands in for the event; no caller info frame goes with it.
        tel->handleIncoming(frame, nullptr, &m);
    });
    link->setOutgoingCallHandler(
        [tel](const QString &number, const AmiMessage &m) { return tel->startOutgoingCall(number, &m); });
    MainWindow *w = &window;
    link->setStatusWriter([w](const QString &sid, const QString &gubun) {
        // Without a data module instance the status update is skipped without notice.
        if (DataModule *dm = DataModule::instance()) {
            CallLog log = call_log(*dm);
            report_call_update(w, log, log.setStatusByCallersid(sid, gubun));
        }
    });
    link->setRecordingFileWriter([w](const QString &sid, const QString &channel, const QString &file) {
        if (DataModule *dm = DataModule::instance()) {
            CallLog log = call_log(*dm);
            report_call_update(w, log, log.setRecordingFile(sid, channel, file));
        }
    });
    link->setRecordingRequester([&state](const QString &name, bool merge) {
        // merge chooses a merge request over a plain download of the named recording.
        if (merge)
            request_recording_merge(name, state.cti);
        else
            request_recording_download(name, state.cti);
    });
    QObject::connect(link, &ExchangeLink::recordState, tel, [w](int code) { show_record_state(*w, code); });
    link->setCurrentCallTalking([&state] { state.currentCall.GUBUN = kStateTalking; });
    link->setCentralLinkActive([tel] { return tel->ctiServerLink() && tel->ctiServerLink()->isActive(); });
    QCheckBox *box = traffic_check_box(window);
    // A guarded pointer, so a deleted check box reads as unchecked instead of dangling.
    link->setTrafficLogEnabled([box = QPointer<QCheckBox>(box)] { return box && box->isChecked(); });
    link->setDebugMode([] {
        // Read at each call, so a settings change takes effect without rewiring.
        DataModule *dm = DataModule::instance();
        return dm && dm->settings().IS_DEBUG_MODE == 1;
    });
    return *link;
}

void register_exchange_link_steps()
{
    register_device_link(16, [](MainWindow &w) { exchange_link(w).connectPbx(); });
    register_exchange_link_probe([](MainWindow &w) {
        ExchangeLink *link = find_exchange_link(w);
        // False when no link has been made yet.
        return link && link->isActive();
    });
    register_recording_branch(16, [](MainWindow &w) {
        // A negative recording state only sets the not-recordable text on the state line; nothing
        // is asked of the link.
        if (recording_state(w) < 0) {
            main_telephony(w).setStateText(kNotRecordableText, Qt::white);
            return;
        }
        // Recording also needs the caller info saving setting at 1; otherwise the user gets a
        // message and no recording starts.
        if (main_telephony(w).state().cti.is_info_save != 1) {
            show_message(&w, QStringLiteral("[발신자 정보 저장]이 체크 되어 있지 않으면 녹취를 할 수 없습니다.\n"
                                            "[환경 - 발신자 확인 환경설정]을 확인하세요."));
            return;
        }
        exchange_link(w).startRecording();
    });
    // The second argument is ignored; without a link the route reports failure.
    register_dial_route(DialRoute::ExchangeOriginate, [](MainWindow &w, const QString &, const QString &number) {
        ExchangeLink *link = find_exchange_link(w);
        return link && link->sendAmiOriginate(number);
    });
}

} // namespace quorvic
