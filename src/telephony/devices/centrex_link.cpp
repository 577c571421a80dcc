/*
 * Connects the main telephony to the centrex control. It logs in, turns the control's events into
 * incoming-call frames, call-log rows and status text, and drives the carrier's recording and the
 * after-call messages. CentrexLink owns the primary control, a remote control made on first use,
 * and the dialer. All line state lives in the shared LgEvent of TelephonyState: a ring sets
 * ringing, the channel list sets in_call, and channel out reads in_call to decide whether the call
 * was answered, then clears both. `register_centrex_link` installs the link, dialer, record branch
 * and message senders into tables that other code consults by kind.
 */
#include "telephony/devices/centrex_link.h"

#include "base/phone_text.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "messaging/auto_message.h"
#include "messaging/messaging_settings.h"
#include "messaging/messaging_state.h"
#include "platform/program_folder.h"
#include "shell/main_window.h"
#include "shell/maintenance/update_check.h"
#include "telephony/call_log.h"
#include "telephony/devices/centrex_control.h"
#include "telephony/devices/device_frames.h"
#include "telephony/devices/lg_event.h"
#include "telephony/incoming_call.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"

#include "base/clock.h"
#include "base/codepage.h"

#include <QFileInfo>
#include <QHash>
#include <QTimer>

namespace quorvic {

namespace {

const QString kTitle = QStringLiteral("LG U+");
const QColor kGreen(0x00, 0x80, 0x00);
const QString kOnGlyph = QStringLiteral("tel_on_color_28x28.bmp");
const QString kOffGlyph = QStringLiteral("tel_off_black_28x28.bmp");

// Senders are keyed by the int of CallEndMessage. A missing entry makes `value()` return an empty
// function, so nothing is sent.
QHash<int, CallEndMessageSender> &senders()
{
    static QHash<int, CallEndMessageSender> table;
    return table;
}

CallLog call_log(DataModule &dm)
{
    return CallLog(dm.db(), dm.settings().user.USERID, dm.settings().user.OFFICEID);
}

// The called extension of a ring: of an agent of four characters or more
// its last four, without their first when that is '0', else their digits;
// of a shorter agent its digits.
QString called_extension(const QString &agent)
{
    if (agent.size() >= 4) {
        // Worked: agent "12340567" gives the last four "0567" and so "567"; agent "AB12" gives
        // "12".
        const QString last = agent.right(4);
        if (last.startsWith(QLatin1Char('0')))
            return last.mid(1);
        return digits_only(last);
    }
    return digits_only(agent);
}

// The centrex as the dial window drives it.
class LinkDialer : public CentrexDialer
{
public:
    explicit LinkDialer(CentrexLink &link) : m_link(link) {}
    bool lineBusy() const override { return m_link.event().ringing == 1 || m_link.event().in_call == 1; }
    void clickToCall(const QString &number) override
    {
        lg_click_to_call(*m_link.lgPhone(), m_link.event(), number);
    }
    void hangUp() override { lg_hang_up(*m_link.lgPhone(), m_link.event()); }
    std::optional<int> remoteLogin(const QString &id, const QString &password, const QString &domain) override
    {
        CentrexControl *remote = m_link.lgPhoneRemote();
        const std::optional<qint16> r = remote->loginServer(
            id, password, domain.isEmpty() ? std::nullopt : std::optional<QString>(domain));
        if (!r)
            return std::nullopt;
        return int(*r);
    }
    bool remoteCall(const QString &first, const QString &mode, const QString &extra, const QString &second) override
    {
        return m_link.lgPhoneRemote()->remoteCall(first, mode, extra, second);
    }
    void markRemoteCall(const QString &target) override
    {
        m_link.event().remote_call = 1;
        // The target is cut to the event field's width. The next ring event clears both marks.
        m_link.event().remote_target = lg_field(target, LgEvent::W_remote_target);
    }

private:
    CentrexLink &m_link;
};

// A channel as the link's call rows carry it: an incoming call's row takes
// it from the ring's frame, which holds 40 bytes of it. Every row the link
// writes, and every update that finds a row by its channels, cuts it so.
QString row_channel(const QString &channel)
{
    // Trims again after the byte cut, because the cut can end on blanks from the source. Both
    // sides of any channel match must go through this function, or they will not compare equal.
    return cp949_left(channel.trimmed(), DeviceEventFrame::CallerChannelWidth).trimmed();
}

} // namespace

DeviceEventFrame centrex_ring_frame(const LgEvent &e, const QDateTime &now)
{
    DeviceEventFrame frame;
    frame.setLine('1');
    frame.setLetter('I');
    frame.setField(DeviceEventFrame::TimeOffset, DeviceEventFrame::TimeWidth,
                   now.toString(QStringLiteral("MMddhhmm")).toLatin1());
    const QString digits = digits_only(e.callerid);
    frame.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth,
                   digits.size() < 3 ? QByteArray("P") : to_cp949(digits));
    frame.setField(DeviceEventFrame::FormattedOffset, DeviceEventFrame::FormattedWidth,
                   to_cp949(format_phone(digits)));
    frame.setField(DeviceEventFrame::CalledOffset, DeviceEventFrame::CalledWidth, to_cp949(called_extension(e.agent)));
    frame.setField(DeviceEventFrame::TrunkOffset, DeviceEventFrame::TrunkWidth, to_cp949(format_phone(e.inexten)));
    frame.setField(DeviceEventFrame::CallerSidOffset, DeviceEventFrame::CallerSidWidth, to_cp949(e.uniqueid));
    frame.setField(DeviceEventFrame::CallerChannelOffset, DeviceEventFrame::CallerChannelWidth,
                   to_cp949(row_channel(e.channel)));
    frame.setField(DeviceEventFrame::CalleeChannelOffset, DeviceEventFrame::CalleeChannelWidth,
                   to_cp949(row_channel(e.rechannel)));
    return frame;
}

CallEndMessage call_end_message(bool answered, const MessagingSettings &m, const QString &callerKnown)
{
    // When only first calls get messages, any count result other than "NOTFOUND" returns None
    // before either switch is read.
    if (m.autosend_firstcall == 1 && callerKnown != QLatin1String("NOTFOUND"))
        return CallEndMessage::None;
    if (answered)
        return m.autosend_callafter.on == 1 ? CallEndMessage::AfterCall : CallEndMessage::None;
    return m.autosend_ringafter.on == 1 ? CallEndMessage::MissedCall : CallEndMessage::None;
}

void register_call_end_message_sender(CallEndMessage kind, CallEndMessageSender sender)
{
    if (sender)
        senders().insert(int(kind), std::move(sender));
    else
        senders().remove(int(kind));
}

CentrexLink::CentrexLink(MainTelephony &telephony, TelephonyState &state)
    : QObject(&telephony), m_tel(telephony), m_state(state)
{
    // `find_centrex_link` finds this link among the telephony's direct children by this object
    // name. Changing the name breaks that lookup.
    setObjectName(QStringLiteral("centrexLink"));
    // The control is parented to the link, so it lives and dies with it. Its signals are wired one
    // to one to the handler methods below.
    m_lgPhone = make_centrex_control(QStringLiteral("lgPhone"), this);
    connect(m_lgPhone, &CentrexControl::sendLoginResultEvent, this, &CentrexLink::lgPhoneSendLoginResultEvent);
    connect(m_lgPhone, &CentrexControl::sendRingEvent, this, &CentrexLink::lgPhoneSendRingEvent);
    connect(m_lgPhone, &CentrexControl::sendChannelListEvent, this, &CentrexLink::lgPhoneSendChannelListEvent);
    connect(m_lgPhone, &CentrexControl::sendChannelOutEvent, this, &CentrexLink::lgPhoneSendChannelOutEvent);
    connect(m_lgPhone, &CentrexControl::sendCommandResultEvent, this,
            &CentrexLink::lgPhoneSendCommandResultEvent);
    connect(m_lgPhone, &CentrexControl::sendCmdErrorEvent, this, &CentrexLink::lgPhoneSendCmdErrorEvent);
    connect(m_lgPhone, &CentrexControl::sendNetworkErrorEvent, this, &CentrexLink::lgPhoneSendNetworkErrorEvent);
    m_dialer = std::make_unique<LinkDialer>(*this);
}

CentrexLink::~CentrexLink() = default;

CentrexControl *CentrexLink::lgPhoneRemote()
{
    // The remote control is made only when the dialer first needs it. None of its signals are
    // connected here, so its events are not acted on.
    if (!m_lgPhoneRemote)
        m_lgPhoneRemote = make_centrex_control(QStringLiteral("lgPhone_remote"), this);
    return m_lgPhoneRemote;
}

LgEvent &CentrexLink::event() const
{
    return m_state.lgEvent;
}

void CentrexLink::showRecordState(int code)
{
    m_recordState = code;
    emit recordStateRequested(code);
}

bool CentrexLink::lgLogin()
{
    QTimer *connectTimer = m_tel.connectTimer();
    // Any pending retry is stopped first. The early returns below leave the timer stopped, so only
    // a login that was tried and failed re-arms it.
    connectTimer->stop();
    LgEvent &e = event();
    // The line state and `m_state.mtUTP` are cleared before every attempt, so stale ring or call
    // flags do not carry over into the new login.
    e.clear();
    m_state.mtUTP.clear();
    if (!is_internet_connected()) {
        m_tel.setStateText(QStringLiteral("인터넷 연결을 확인해 주세요!"), Qt::red);
        return false;
    }
    const CtiSettings &cti = m_state.cti;
    if (cti.cti_lg_pwd.isEmpty() || (cti.cti_lg_070id.isEmpty() && cti.cti_lg_id.isEmpty())) {
        m_tel.setSubStateText(QStringLiteral("로그인"), QStringLiteral("LG U+ Server 로그인 정보를 확인 !!!."), Qt::red);
        return false;
    }
    // Any previous session is dropped before logging in again.
    m_lgPhone->disconnectServer();
    // `cti_lg_070id` is used when it keeps three or more digits. Otherwise `cti_lg_id` is tried.
    // With fewer than three digits in both, the login is abandoned without re-arming the timer.
    QString id = digits_only(cti.cti_lg_070id);
    if (id.size() < 3)
        id = digits_only(cti.cti_lg_id);
    if (id.size() < 3)
        return false;
    // The password goes to the control only: it is never shown or logged.
    const std::optional<qint16> r = m_lgPhone->loginServer(
        id, cti.cti_lg_pwd, cti.cti_lg_ip.size() > 6 ? std::optional<QString>(cti.cti_lg_ip) : std::nullopt);
    e.logged_in = r && *r != 0 ? 1 : 0;
    if (e.logged_in == 1)
        m_tel.setSubStateText(kTitle, QStringLiteral("접속 성공"), Qt::white);
    else
        m_tel.setSubStateText(kTitle, QStringLiteral("접속 실패"), Qt::yellow);
    if (e.logged_in != 1) {
        // A failure re-arms the telephony's connect timer at 5000 ms; a success leaves it stopped.
        connectTimer->setInterval(5000);
        connectTimer->start();
    }
    return e.logged_in == 1;
}

void CentrexLink::lgPhoneSendLoginResultEvent(const QString &text)
{
    LgEvent &e = event();
    // Fills status and login_callerid from the text. Both call flags are cleared whatever the
    // outcome.
    parse_lg_login_result(e, text);
    e.in_call = 0;
    e.ringing = 0;
    if (e.status == QLatin1String("1")) {
        m_tel.setSubStateText(kTitle, QStringLiteral("시스템과 연결됨"), Qt::white);
        m_tel.setStateGlyph(kOnGlyph, kGreen);
        // In memory only: the settings file keeps what the user typed.
        m_state.cti.cti_keyphoneno = format_phone(e.login_callerid).trimmed();
        e.logged_in = 1;
        return;
    }
    // Statuses "-1" and "-2" also set the offline glyph. Any other failure only changes the text
    // and keeps the glyph as it was.
    if (e.status == QLatin1String("-1")) {
        m_tel.setSubStateText(kTitle, QStringLiteral("연결 실패. (아이디 오류)"), Qt::yellow);
        m_tel.setStateGlyph(kOffGlyph, Qt::red);
    } else if (e.status == QLatin1String("-2")) {
        m_tel.setSubStateText(kTitle, QStringLiteral("연결 실패. (비밀번호 오류)"), Qt::yellow);
        m_tel.setStateGlyph(kOffGlyph, Qt::red);
    } else {
        m_tel.setSubStateText(kTitle, QStringLiteral("연결 실패 (기타오류)"), Qt::yellow);
    }
    e.logged_in = 0;
}

void CentrexLink::lgPhoneSendRingEvent(const QString &text)
{
    LgEvent &e = event();
    e.in_call = 0;
    // The flags are reset before parsing, so a ring always starts a fresh, unanswered line state.
    e.ringing = 1;
    parse_lg_ring_event(e, text);
    PhoneSession &session = m_state.phoneSession;
    // isdial "1" marks a ring the line itself placed. Anything else, including a blank, is treated
    // as incoming (direction 1).
    if (e.isdial.trimmed() != QLatin1String("1")) {
        session.direction = 1;
        session.incoming.id = phone_session_text(e.uniqueid, PhoneCallInfo::kIdCapacity);
        session.incoming.channel = phone_session_text(e.channel, PhoneCallInfo::kChannelCapacity);
        session.incoming.number = phone_session_text(e.callerid, PhoneCallInfo::kNumberCapacity);
        // With is_autoip set to 1, only the session is recorded. Otherwise the ring becomes a
        // device frame, stamped with the current time, and goes through the normal incoming-call
        // path.
        if (m_state.cti.is_autoip != 1) {
            m_state.cti.cti_is_memory = 1;
            DeviceEventFrame frame = centrex_ring_frame(e, Clock::now());
            m_tel.handleIncoming(frame, nullptr, nullptr);
        }
    } else {
        // The outgoing row is written before the session switches to direction -1, and
        // `lgOutgoingCall` reads the event just parsed.
        lgOutgoingCall();
        session.direction = -1;
        session.outgoing.id = phone_session_text(e.uniqueid, PhoneCallInfo::kIdCapacity);
        session.outgoing.channel = phone_session_text(e.channel, PhoneCallInfo::kChannelCapacity);
        session.outgoing.number = phone_session_text(e.callerid, PhoneCallInfo::kNumberCapacity);
    }
    // A remote call's ring has been handled: the next call is the line's own.
    e.remote_call = 0;
    e.remote_target.clear();
}

void CentrexLink::lgOutgoingCall()
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    const LgEvent &e = event();
    CallRecord record;
    new_call_record(record, kDirectionOutgoing, dm->settings().user);
    record.TRUNKNUM = format_phone(m_state.cti.cti_keyphoneno);
    // The row starts as missed. The channel list event later moves it to talking by matching these
    // same channels.
    record.GUBUN = kStateMissed;
    record.CALLERSID = e.uniqueid;
    record.CALLEESID = e.uniqueid;
    record.CALLERCHANNEL = row_channel(e.channel);
    record.CALLEECHANNEL = row_channel(e.rechannel);
    m_tel.logOutgoingCall(dial_digits_only(e.callerid), record);
}

void CentrexLink::lgPhoneSendChannelListEvent(const QString &text)
{
    LgEvent &e = event();
    // This marks the answer: in_call 1 is what the channel out event later reads as answered.
    e.in_call = 1;
    e.ringing = 0;
    parse_lg_channel_list(e, text);
    // Code 21 is shown even when auto_recording then starts a recording; a successful command
    // result later replaces it with 12.
    showRecordState(21);
    if (m_state.cti.auto_recording == 1)
        m_lgPhone->startRecord();
    m_tel.setStateText(QStringLiteral("통화중 ..."), Qt::white);
    m_state.currentCall.GUBUN = kStateTalking;
    if (DataModule *dm = DataModule::instance()) {
        CallLog log = call_log(*dm);
        // Moves the row whose channels match to talking and lets `report_call_update` tell the
        // window.
        report_call_update(&m_tel.window(), log,
                           log.updateStatusByChannel(row_channel(e.channel1), row_channel(e.channel2), kStateTalking));
    }
}

void CentrexLink::lgPhoneSendChannelOutEvent(const QString &text)
{
    // The ring's row and its count of earlier calls, should they still wait
    // for its pop-up: the end below closes the row and reads the count.
    CallLog::runDeferredCallStart();
    LgEvent &e = event();
    parse_lg_channel_out(e, text);
    QTimer *blink = m_tel.recordBlinkTimer();
    // The carrier recording is stopped only while the blink timer runs, that is, while a MONITOR
    // START has been confirmed and not yet stopped.
    if (blink && blink->isActive())
        m_lgPhone->stopRecord();
    showRecordState(22);
    m_tel.setStateText(QStringLiteral("..."), Qt::white);
    DataModule *dm = DataModule::instance();
    // Answered is read before the flags are cleared at the end. A ring that never got a channel
    // list counts as missed.
    const bool answered = e.in_call == 1;
    if (answered && dm) {
        CallLog log = call_log(*dm);
        report_call_update(&m_tel.window(), log,
                           log.closeCallByChannel(row_channel(e.out_channel), row_channel(e.out_rechannel)));
    }
    // Messages follow only incoming calls (direction 1). The settings are copied once, and that
    // copy goes to the sender.
    if (m_state.phoneSession.direction == 1 && dm) {
        const MessagingSettings copy = messaging_settings(*dm);
        const QString &known = m_state.phoneSession.caller_known_result;
        const CallEndMessage kind = call_end_message(answered, copy, known);
        if (kind != CallEndMessage::None) {
            // The messaging subsystem's send_after_call_message and
            // send_missed_call_message, when installed.
            if (const CallEndMessageSender send = senders().value(int(kind)))
                send(copy, m_state.phoneSession.incoming.number);
        } else if (first_call_unknown(copy, known)
                   && call_end_message(answered, copy, QStringLiteral("NOTFOUND")) != CallEndMessage::None) {
            m_tel.reportAutoMessageWithheld(m_state.phoneSession.incoming.number);
        }
    }
    e.in_call = 0;
    e.ringing = 0;
}

void CentrexLink::lgPhoneSendCommandResultEvent(const QString &text)
{
    LgEvent &e = event();
    parse_lg_command_result(e, text);
    QTimer *blink = m_tel.recordBlinkTimer();
    // Only an OK result changes the recording state. A failed MONITOR START leaves the indicator
    // and the blink timer as they were.
    if (e.cmd == QLatin1String("MONITOR") && e.act == QLatin1String("START") && e.res == QLatin1String("OK")) {
        // The timer is started only when idle, so a repeated confirmation does not restart the
        // blink cycle.
        if (blink && !blink->isActive())
            blink->start();
        showRecordState(12);
        if (DataModule *dm = DataModule::instance()) {
            CallLog log = call_log(*dm);
            report_call_update(&m_tel.window(), log,
                               log.updateStatusByChannel(row_channel(e.channel1), row_channel(e.channel2),
                                                         kStateRecording));
        }
    } else if (e.cmd == QLatin1String("MONITOR") && e.act == QLatin1String("STOP")
               && e.res == QLatin1String("OK")) {
        if (blink)
            blink->stop();
        showRecordState(13);
    } else if (e.act == QLatin1String("HOLD") || e.act == QLatin1String("UNHOLD")) {
        // Nothing to show.
    } else if (e.cmd == QLatin1String("SETFORWARD")) {
        // SETFORWARD results are told apart by prefix; any other result shows nothing.
        if (e.res.startsWith(QLatin1String("IFW")))
            m_tel.setSubStateText(QStringLiteral("착신전환"), QStringLiteral("<완료 되었습니다.>"), Qt::white);
        else if (e.res.startsWith(QLatin1String("DFW")))
            m_tel.setSubStateText(QStringLiteral("착신전환"), QStringLiteral("<해제 되었습니다.>"), Qt::white);
    }
}

void CentrexLink::lgPhoneSendCmdErrorEvent(const QString &name, const QString &value)
{
    // Only login errors are shown. Case is ignored in the name, but the value must match exactly.
    if (name.toUpper() != QLatin1String("LOGIN"))
        return;
    if (value == QLatin1String("PASSWORD INCORRECT!"))
        m_tel.setSubStateText(kTitle, QStringLiteral("접속 실패 (비밀번호 오류)"), Qt::yellow);
    else if (value == QLatin1String("DATA NOT FOUND!"))
        m_tel.setSubStateText(kTitle, QStringLiteral("접속 실패 (로그인 ID 오류)"), Qt::yellow);
    else
        m_tel.setSubStateText(name, value, Qt::yellow);
}

void CentrexLink::lgPhoneSendNetworkErrorEvent(const QString &)
{
    m_tel.setSubStateText(kTitle, QStringLiteral("확인:네트워크 오류)"), Qt::yellow);
    // The marker file's presence alone stops the reconnect; its content is not read.
    if (QFileInfo::exists(program_path(kCentrexNoRejoinMarker)))
        return;
    // Restarts the connect timer with whatever interval it last had, for example the 5000 ms that
    // a failed login set.
    m_tel.connectTimer()->start();
    m_tel.setSubStateText(kTitle, QStringLiteral("재접속( 사유:네트워크 오류)"), Qt::yellow);
}

void CentrexLink::startRecording()
{
    m_lgPhone->startRecord();
}

CentrexLink *find_centrex_link(MainWindow &window)
{
    MainTelephony *t = find_main_telephony(window);
    // Only direct children named "centrexLink" count, which matches the name the constructor sets.
    return t ? t->findChild<CentrexLink *>(QStringLiteral("centrexLink"), Qt::FindDirectChildrenOnly) : nullptr;
}

CentrexLink &centrex_link(MainWindow &window)
{
    if (CentrexLink *l = find_centrex_link(window))
        return *l;
    MainTelephony &t = main_telephony(window);
    // The constructor parents the link to the telephony, so it is made once per window and owned
    // there.
    auto *link = new CentrexLink(t, t.state());
    MainWindow *w = &window;
    // The indicator code goes to `show_record_state` for this window. Because the link is the
    // connection's context, the connection ends when the link is destroyed.
    QObject::connect(link, &CentrexLink::recordStateRequested, link, [w](int code) { show_record_state(*w, code); });
    return *link;
}

void register_centrex_link()
{
    for (int kind : {1, 2})
        register_device_link(kind, [](MainWindow &w) { centrex_link(w).lgLogin(); });
    register_centrex_dialer([](MainWindow *w) -> CentrexDialer * { return w ? centrex_link(*w).dialer() : nullptr; });
    for (int kind : {1, 2})
        register_recording_branch(kind, [](MainWindow &w) { centrex_link(w).startRecording(); });
    register_call_end_message_sender(CallEndMessage::AfterCall, [](const MessagingSettings &copy, const QString &number) {
        send_after_call_message(copy_sms_settings(copy), number);
    });
    register_call_end_message_sender(CallEndMessage::MissedCall, [](const MessagingSettings &copy, const QString &number) {
        send_missed_call_message(copy_sms_settings(copy), number);
    });
}

} // namespace quorvic
