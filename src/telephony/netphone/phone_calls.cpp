/*
 * Turns the network telephone's notifications, incoming INVITEs and BYE answers, which PhoneLink
 * emits, into the main window's call handling. phone_calls makes the single PhoneCalls as a named
 * direct child of the window and connects the link's three signals to it. The handlers keep the
 * shared PhoneSession in TelephonyState up to date: direction, hook state, and the incoming and
 * outgoing numbers, ids and start times. An incoming call becomes a device event frame for the
 * incoming-call handler and a dialled one becomes an outgoing call-log row; talk and hang-up later
 * update that row by its call id. At talk a one-shot timer starts automatic recording, and at the
 * hang-up of an incoming call an automatic message may be queued.
 */
#include "telephony/netphone/phone_calls.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/phone_text.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "messaging/messaging_state.h"
#include "shell/main_window.h"
#include "telephony/call_log.h"
#include "telephony/call_record.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/incoming_call.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace quorvic {

namespace {

const QColor kWhite = Qt::white;
const char *const kObjectName = "phoneCalls";
// The GUBUN value written at talk; updatePhoneCallLog compares against it to decide whether CSTIME
// is set too.
const QString kTalkState = QStringLiteral("통화");

// The counter of made-up call ids, shared by incoming and dialled calls for
// the whole run of the program.
int g_callIdCounter = 0;

// The current clock time in the text form call_time_text gives, used for call start times and for
// CSTIME/CETIME.
QString now_text()
{
    return call_time_text(Clock::now());
}

QString next_made_up_id()
{
    // The counter is raised before use, so the first made-up id of a run ends in 000001. Incoming
    // and dialled calls share it, so two calls in the same second still get different ids.
    g_callIdCounter += 1;
    return made_up_phone_call_id(Clock::now(), g_callIdCounter);
}

// The leading integer of a text (an optional sign, then digits); 0 when
// there is none.
qint64 leading_integer(const QString &text)
{
    // Example: "+12ab" gives 12, "-3" gives -3, and "", "ab" and "-" all give 0.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // The check below 128 keeps to ASCII digits. isDigit also accepts digits of other scripts, and
    // subtracting '0' from those would give no digit value.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Stopping just above a million keeps value * 10 far from qint64 overflow on a long run of
        // digits; the result is then just some number over a million.
        if (value > 1000000)
            break; // far beyond every value that has a meaning
    }
    return negative ? -value : value;
}

bool begins_with_letter(const QString &text)
{
    // handlePhoneInvite uses this to choose between its two ring texts.
    return !text.isEmpty() && text.at(0).isLetter();
}

} // namespace

QString phone_notify_explanation(const QString &subcommand, const QString &dial)
{
    // Built once on the first call; the lookup is exact and case-sensitive, and any sub-command
    // not listed here falls to the default text at the end.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("CALLREG"), QStringLiteral("전화기가 Call 서버에 등록되어 있는 상태")},
        {QStringLiteral("CALLUNREG"), QStringLiteral("전화기가 Call서버에 등록되어 있지 않는 상태")},
        {QStringLiteral("UNREGISTERD"), QStringLiteral("다른 Muc에서 등록 하여 연결이 끊어짐")},
        {QStringLiteral("SMSREG"), QStringLiteral("전화기가 SMS서버에 등록되어 있는 상태")},
        {QStringLiteral("SMSUNREG"), QStringLiteral("전화기가 SMS서버에 등록되어 있지 않는 상태")},
        {QStringLiteral("ONHOOK"), QStringLiteral("수화기 내림")},
        {QStringLiteral("OFFHOOK"), QStringLiteral("수화기 들림")},
        {QStringLiteral("DND"), QStringLiteral("수신거부 설정 알림")},
        {QStringLiteral("CFA"), QStringLiteral("착신전환 상태 알림")},
        {QStringLiteral("BUSY"), QStringLiteral("전화 걸기시 상대방이 Busy 상태")},
        {QStringLiteral("IDLE"), QStringLiteral("어떠한 호의 진행도 없는 상태")},
        {QStringLiteral("DIALING"), QStringLiteral("전화걸기를 시도중인 상태")},
        {QStringLiteral("RINGING"), QStringLiteral("전화걸기가 성공한 Ringing 상태")},
        {QStringLiteral("TALK"), QStringLiteral("통화 상태")},
        {QStringLiteral("EARLYMEDIA"), QStringLiteral("통화전 미디어 전달(컬러링 등)")},
        {QStringLiteral("LHOLD"), QStringLiteral("통화중 자신에 의해 보류된 상태")},
        {QStringLiteral("RHOLD"), QStringLiteral("통화중 상대에 의해 보류된 상태")},
        {QStringLiteral("THOLD"), QStringLiteral("통화중 TRANSFER를 위해 보류된 상태")},
        {QStringLiteral("MUTE"), QStringLiteral("음소거")},
        {QStringLiteral("UNMUTE"), QStringLiteral("음소거 해제 상태")},
        {QStringLiteral("3WAY"), QStringLiteral("3자 통화 상태")},
        {QStringLiteral("DISCONNECT"), QStringLiteral("전화가(를) 끊긴(은) 상태")},
        {QStringLiteral("RECEIVE"), QStringLiteral("외부에서 전화가 걸려온 상태")},
        {QStringLiteral("2NDRECEIVE"), QStringLiteral("통화중 두 번째 전화가 걸려온 상태")},
        {QStringLiteral("MWI"), QStringLiteral("음성 사서함에 메시지가 있음을 알림")},
        {QStringLiteral("MSGOK"), QStringLiteral("SMS 메시지 전송이 성공 되었음을 알림")},
        {QStringLiteral("MSGEROR"), QStringLiteral("SMS 메시지 전송이 실패 되었음을 알림")},
        {QStringLiteral("RECEIVE_CALL"), QStringLiteral("외부에서 전화가 걸려온 상태")},
        {QStringLiteral("CALL_WAITING"), QStringLiteral("외부에서 전화가 걸려온 상태")},
        {QStringLiteral("RECORD_ABORT"), QStringLiteral("녹취 전송 중지")},
        {QStringLiteral("SYSBOOTUP"), QStringLiteral("전화기 부팅 완료")},
        {QStringLiteral("SYSREBOOT"), QStringLiteral("전화기 재 부팅 시작")},
        {QStringLiteral("WMI"), QStringLiteral("WMI")},
        {QStringLiteral("RESTRICTDIAL"), QStringLiteral("발신 거부")},
    };
    if (subcommand == QLatin1String("CFA_SET")) {
        static const char *const states[4] = {"착신 않음", "항상 전환", "통화중 착신", "무응답시 착신"};
        // The DIAL's leading integer indexes the four forwarding states. Example: "2" gives
        // states[2]; "7" or "-1" gives the plain forwarding text; "" gives 0 and so states[0].
        const qint64 value = leading_integer(dial);
        if (value < 0 || value > 3)
            return QStringLiteral("착신전환 상태 알림");
        return QStringLiteral("착신전환 상태 : %1").arg(QString::fromUtf8(states[value]));
    }
    if (subcommand == QLatin1String("AUTO_ANSWER")) {
        // Only the exact texts "1" and "2" count; any other DIAL, including "" or " 1", gives the
        // release text.
        if (dial == QLatin1String("1"))
            return QStringLiteral("착신 전환");
        if (dial == QLatin1String("2"))
            return QStringLiteral("착신 거부");
        return QStringLiteral("착신(전환/거부) 해제");
    }
    return texts.value(subcommand, QStringLiteral("알수 없는 명령어 ...."));
}

QString made_up_phone_call_id(const QDateTime &now, int counter)
{
    // The counter is padded to at least six digits, so 42 becomes "000042". A counter past 999999
    // widens the field instead of being cut.
    return QStringLiteral("%1_%2")
        .arg(call_time_text(now))
        .arg(counter, 6, 10, QLatin1Char('0'));
}

DeviceEventFrame phone_call_frame(const PhoneSession &state, const QString &callId, const QDateTime &now)
{
    DeviceEventFrame frame;
    frame.setLine('1');
    frame.setLetter('I');
    // Example: 14:07 on 5 March gives "03051407" ("hh" is the 24-hour hour here).
    frame.setField(DeviceEventFrame::TimeOffset, DeviceEventFrame::TimeWidth,
                   now.toString(QStringLiteral("MMddhhmm")).toLatin1());
    QString dial = state.received_message.dial();
    // Any DIAL that contains "nobody" anywhere is replaced by the withheld number before encoding.
    if (dial.contains(QLatin1String("nobody")))
        dial = kWithheldNumber;
    frame.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, to_cp949(dial));
    frame.setField(DeviceEventFrame::TrunkOffset, DeviceEventFrame::TrunkWidth, to_cp949(state.own_number));
    const QByteArray id = to_cp949(callId);
    // The same id goes into both identifier fields; updatePhoneCallLog later finds the row by
    // CALLERSID.
    frame.setField(DeviceEventFrame::CallerSidOffset, DeviceEventFrame::CallerSidWidth, id);
    frame.setField(DeviceEventFrame::CalleeSidOffset, DeviceEventFrame::CalleeSidWidth, id);
    return frame;
}

std::optional<AutoMoment> phone_call_end_message(const QString &hookState, const QString &callerKnown,
                                                 const MessagingSettings &messaging)
{
    // The first-call rule is tested first and overrides both switches. Example: with
    // autosend_firstcall 1 and a result other than "NOTFOUND", the result is nullopt even when the
    // after-call switch is on.
    if (messaging.autosend_firstcall == 1 && callerKnown != QLatin1String("NOTFOUND"))
        return std::nullopt;
    if (messaging.autosend_callafter.on == 1 && hookState == QLatin1String("OFFHOOK"))
        return AutoMoment::AfterCall;
    if (messaging.autosend_ringafter.on == 1 && hookState == QLatin1String("ONHOOK"))
        return AutoMoment::MissedCall;
    // Reached with an empty or other hook state, or when the matching switch is off.
    return std::nullopt;
}

int auto_recording_delay_ms(const QString &skipTime)
{
    bool ok = false;
    // Example: "1.5" gives 1500, " 3 " gives 3000, "abc" takes the 2-second default and gives
    // 2000, and "-1" gives 0.
    double seconds = skipTime.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        seconds = 2.0;
    if (seconds <= 0)
        return 0;
    // A day is far beyond any sensible skip time; the bound keeps the
    // interval inside the timer's range.
    seconds = std::min(seconds, 86400.0);
    // The 1e-6 lifts a product that lands a hair below a whole number through binary rounding, so
    // floor does not lose a millisecond. The cap of 86400 s gives at most 86,400,000, which fits
    // an int.
    return int(std::floor(seconds * 1000.0 + 1e-6));
}

// ---------------------------------------------------------------- PhoneCalls

PhoneCalls::PhoneCalls(MainWindow &window, TelephonyState &state, PhoneLink &link)
    : QObject(&window)
    , m_window(window)
    , m_state(state)
    , m_link(link)
{
    // find_phone_calls looks for this name, so phone_calls returns this object rather than making
    // a second one.
    setObjectName(QLatin1String(kObjectName));
    // The timer is parented to the window, not to this object. It is single-shot, and one talk
    // starts it once.
    m_timeAutorecording = new QTimer(&window);
    m_timeAutorecording->setObjectName(QStringLiteral("timeAutorecording"));
    m_timeAutorecording->setSingleShot(true);
    connect(m_timeAutorecording, &QTimer::timeout, this, &PhoneCalls::timeAutorecordingTimer);
    // The default sends to the messaging subsystem's queue; setAutoMessageSender replaces it.
    m_autoMessage = [](AutoMoment moment, const MessagingSettings &copy, const QString &number) {
        queue_auto_message(moment, copy, number);
    };
}

PhoneCalls::~PhoneCalls() = default;

PhoneSession &PhoneCalls::session()
{
    return m_state.phoneSession;
}

void PhoneCalls::handlePhoneNotify(PhoneMessage message)
{
    const QString sub = message.subCommand();
    // Worked out for every sub-command before the dispatch below and shown after it, whichever
    // branch ran.
    const QString explanation = phone_notify_explanation(sub, message.dial());
    PhoneSession &s = session();
    if (sub == QLatin1String("UNREGISTERD")) {
        // The telephone was registered from elsewhere. Closing the sockets also makes
        // idudpServerUDPRead stop reading.
        m_link.closePhoneLinks();
    } else if (sub == QLatin1String("ONHOOK")) {
        // Indicator 1 with value 1 tells the dispatcher the call ended; value 0 tells it the call
        // is connected.
        phoneIndicatorChanged(1, 1);
    } else if (sub == QLatin1String("OFFHOOK")) {
        phoneIndicatorChanged(1, 0);
    } else if (sub == QLatin1String("IDLE")) {
        // Direction 0 means no call. hangUp then sends no automatic message, and
        // updatePhoneCallLog uses the incoming id.
        s.direction = 0;
        s.hook_state = QStringLiteral("ONHOOK");
        phoneIndicatorChanged(1, 1);
    } else if (sub == QLatin1String("DIALING")) {
        dialling();
    } else if (sub == QLatin1String("TALK")) {
        talk();
    } else if (sub == QLatin1String("EARLYMEDIA")) {
        setPhoneCallActive(1);
    } else if (sub == QLatin1String("LHOLD")) {
        // Only model 0 registers again when its own hold is reported.
        if (m_state.cti.voip_moimstone_model == 0)
            m_link.sendRegister();
    } else if (sub == QLatin1String("DISCONNECT")) {
        hangUp();
    } else if (sub == QLatin1String("RECORD_ABORT")) {
        // Does nothing until setStopPhoneRecording was called.
        if (m_stopPhoneRecording)
            m_stopPhoneRecording();
    } else if (sub == QLatin1String("SYSBOOTUP")) {
        // The telephone has started again: connect and register anew.
        if (MainTelephony *telephony = find_main_telephony(m_window))
            telephony->connectTimer()->start();
    }
    m_link.showPhoneSubstate(sub, explanation, kWhite);
    // This second state line replaces the explanation shown just before, since each call sets both
    // title and text.
    if (message.reply() == QLatin1String("ERROR"))
        m_link.showPhoneSubstate(QStringLiteral("Reply"),
                                 QStringLiteral("ERROR: [%1 - %2] %3").arg(message.command(), sub, message.error()),
                                 kWhite);
}

void PhoneCalls::dialling()
{
    PhoneSession &s = session();
    const QString dial = s.received_message.dial();
    // Direction -1 marks an outgoing call; updatePhoneCallLog then uses outgoing.id.
    s.direction = -1;
    s.outgoing.number = phone_session_text(dial, PhoneCallInfo::kNumberCapacity);
    s.outgoing.start = now_text();
    // The id names the call being dialled; a call that is not logged (a
    // feature code) must not leave the previous call's id behind, or its
    // talk would rewrite that call's row.
    s.outgoing.id.clear();
    // A number starting with '*' is a feature code and gets no log row, so its id stays empty and
    // later updates skip it.
    if (!dial.startsWith(QLatin1Char('*')))
        onPhoneDialing();
    phoneIndicatorChanged(1, 0);
}

void PhoneCalls::talk()
{
    PhoneSession &s = session();
    // OFFHOOK marks the call as answered; hangUp reads it to choose the after-call message over
    // the missed-call one.
    s.hook_state = QStringLiteral("OFFHOOK");
    setPhoneCallActive(1);
    const QString dial = s.received_message.dial();
    const QString number = digits_only(dial);
    // Talk counts as an incoming call here when the last dial was a '*' code and the number now
    // talking has at least seven digits, or when the digits are exactly 114. Example: after
    // dialling "*8", a talk with 0212345678 (ten digits) is logged as incoming.
    if ((s.outgoing.number.startsWith(QLatin1Char('*')) && number.size() >= 7) || number == QLatin1String("114")) {
        s.direction = 1;
        s.incoming.number = phone_session_text(dial, PhoneCallInfo::kNumberCapacity);
        s.incoming.start = now_text();
        // With the automatic server the workstation logs no call, as for
        // the telephone's own incoming calls.
        if (m_state.cti.is_autoip != 1)
            phoneCallToFrame();
    }
    // Sets GUBUN, CSTIME and CETIME on the row whose CALLERSID is the current direction's id.
    updatePhoneCallLog(kTalkState);
    if (m_state.cti.auto_recording == 1) {
        // The delay is worked out again at each talk, so a changed skip time takes effect at the
        // next call; start() restarts a timer that is still running.
        m_timeAutorecording->setInterval(auto_recording_delay_ms(m_state.cti.voip_moimstone_auto_recording_skiptime));
        m_timeAutorecording->start();
    }
}

void PhoneCalls::hangUp()
{
    // The ring's row and its count of earlier calls, should they still wait
    // for its pop-up: the end below updates the row and reads the count.
    CallLog::runDeferredCallStart();
    if (m_sendRecordStop)
        m_sendRecordStop();
    phoneIndicatorChanged(1, 1);
    setPhoneCallActive(0);
    // nullopt only writes CETIME, and only on rows whose GUBUN is not empty.
    updatePhoneCallLog(std::nullopt);
    PhoneSession &s = session();
    DataModule *dm = DataModule::instance();
    // Automatic messages are only for incoming calls (direction 1).
    if (s.direction != 1 || !dm)
        return;
    const MessagingSettings &messaging = messaging_settings(*dm);
    const std::optional<AutoMoment> moment = phone_call_end_message(s.hook_state, s.caller_known_result, messaging);
    // The sender gets a copy of the SMS settings and the caller's number.
    if (moment && m_autoMessage)
        m_autoMessage(*moment, copy_sms_settings(messaging), s.incoming.number);
    else if (!moment && first_call_unknown(messaging, s.caller_known_result)
             && phone_call_end_message(s.hook_state, QStringLiteral("NOTFOUND"), messaging))
        main_telephony(m_window).reportAutoMessageWithheld(s.incoming.number);
}

void PhoneCalls::handlePhoneInvite(const PhoneMessage &message)
{
    // With the automatic server nothing is done for the ring, not even the state line.
    if (m_state.cti.is_autoip == 1)
        return;
    PhoneSession &s = session();
    const QString dial = message.dial();
    s.direction = 1;
    s.incoming.number = phone_session_text(dial, PhoneCallInfo::kNumberCapacity);
    s.incoming.start = now_text();
    // The session's incoming number and start time must be set first; the frame and the log both
    // read them.
    phoneCallToFrame();
    m_link.showPhoneSubstate(QStringLiteral("Ring ..."),
                             begins_with_letter(dial) ? QStringLiteral("발신번호 확인 불가.")
                                                      : QStringLiteral("전화가 걸려 왔습니다."),
                             kWhite);
}

void PhoneCalls::phoneCallToFrame()
{
    PhoneSession &s = session();
    // Made on every call, used or not, so the shared counter moves on each time.
    const QString madeUp = next_made_up_id();
    const QString callId = s.received_message.callId();
    // The id is the call's key in the log: cut to what the frame's field
    // keeps after trimming (its width less the terminator), so the later
    // updates find the row the frame wrote.
    const QString id =
        cp949_left(callId.size() >= 6 ? callId : madeUp, DeviceEventFrame::CallerSidWidth - 1).trimmed();
    s.incoming.id = id;
    DeviceEventFrame frame = phone_call_frame(s, id, Clock::now());
    trim_frame_fields(frame, nullptr);
    DataModule *dm = DataModule::instance();
    // Without the data module the id is still kept, but no frame reaches the incoming-call
    // handler.
    if (!dm)
        return;
    handle_incoming_call(*dm, m_state, main_telephony(m_window), frame, nullptr, nullptr);
}

bool PhoneCalls::onPhoneDialing()
{
    // Returns false with no row; outgoing.id then stays as dialling() cleared it.
    if (m_state.cti.is_autoip == 1)
        return false;
    DataModule *dm = DataModule::instance();
    if (!dm)
        return false;
    PhoneSession &s = session();
    CallRecord record;
    new_call_record(record, kDirectionOutgoing, dm->settings().user);
    const QString number = dial_digits_only(s.received_message.dial());
    const QString madeUp = next_made_up_id();
    const QString id = cp949_left(s.send_message.callId().size() > 10 ? s.received_message.callId() : madeUp,
                                  DeviceEventFrame::CallerSidWidth);
    record.CALLERSID = id;
    // Caller and callee ids are equal, as in the incoming frame, and outgoing.id keeps the same
    // text for updatePhoneCallLog.
    record.CALLEESID = id;
    record.TRUNKNUM = format_phone(m_state.cti.cti_keyphoneno);
    s.outgoing.id = id;
    // Holds the dialled digits until handlePhoneMessage overwrites it with a call id the telephone
    // reports.
    s.outgoing.phone_call_id = phone_session_text(number, PhoneCallInfo::kPhoneCallIdCapacity);
    main_telephony(m_window).logOutgoingCall(number, record);
    return true;
}

void PhoneCalls::updatePhoneCallLog(const std::optional<QString> &stateText)
{
    if (m_state.cti.is_autoip == 1)
        return;
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    const PhoneSession &s = session();
    // Direction -1 uses the outgoing id; 0 and 1 both use the incoming id.
    const QString id = s.direction == -1 ? s.outgoing.id : s.incoming.id;
    // Rows of other devices carry no call id: an empty one would match them all.
    if (id.isEmpty())
        return;
    const QString now = now_text();
    // Example at talk: "UPDATE cti", the SET line with GUBUN, CSTIME and CETIME, "WHERE
    // COALESCE(APPENDMODE, '') <> 'AUTO'" and "AND CALLERSID = :sid", joined by newlines. Rows
    // appended in AUTO mode are never touched.
    QStringList lines{QStringLiteral("UPDATE cti ")};
    if (!stateText)
        lines << QStringLiteral("SET CETIME = :cetime");
    else if (*stateText == kTalkState)
        lines << QStringLiteral("SET GUBUN = :gubun, CSTIME = :cstime, CETIME = :cetime");
    else
        lines << QStringLiteral("SET GUBUN = :gubun, CETIME = :cetime");
    lines << QStringLiteral("WHERE COALESCE(APPENDMODE, '') <> 'AUTO' ");
    lines << (stateText ? QStringLiteral("AND CALLERSID = :sid ")
                        : QStringLiteral("AND GUBUN <> '' AND CALLERSID = :sid "));
    call_journal::Entry entry;
    entry.sql = lines.join(QLatin1Char('\n'));
    if (stateText) {
        // GUBUN is cut to 40 code-page bytes. Only placeholders present in the chosen SQL are
        // bound.
        entry.binds.append({QStringLiteral(":gubun"), cp949_left(*stateText, 40)});
        if (*stateText == kTalkState)
            entry.binds.append({QStringLiteral(":cstime"), now});
    }
    entry.binds.append({QStringLiteral(":cetime"), now});
    entry.binds.append({QStringLiteral(":sid"), id});
    // The call goes on whatever the database says; an update it does not
    // take now is kept and made in order when it does.
    keep_call_update(&m_window, *dm, entry);
}

void PhoneCalls::onPhoneBye(const PhoneMessage &message)
{
    const QString reply = message.reply();
    // A BYE answer with ERROR only shows it; with OK the call ends; any other reply does nothing.
    if (reply == QLatin1String("ERROR")) {
        m_link.showPhoneSubstate(
            QStringLiteral("Reply"),
            QStringLiteral("ERROR: [%1 - %2] %3").arg(message.command(), message.subCommand(), message.error()),
            kWhite);
    } else if (reply == QLatin1String("OK")) {
        m_link.showPhoneState(QStringLiteral("전화가(를) 끊긴(은) 상태"), kWhite);
        if (MainTelephony *t = find_main_telephony(m_window))
            t->dispatcher()->onCallEnded();
    }
}

void PhoneCalls::phoneIndicatorChanged(int indicator, int value)
{
    // Only indicator 1 has a meaning here; any other indicator is ignored.
    if (indicator != 1)
        return;
    MainTelephony &t = main_telephony(m_window);
    // Value 1 ends the call; any other value connects it, and the callers in this file pass 0.
    if (value == 1)
        t.dispatcher()->onCallEnded();
    else
        t.dispatcher()->onCallConnected();
}

void PhoneCalls::setPhoneCallActive(int active)
{
    // Either button may be missing, so each use is checked.
    QToolButton *sbRecord = recording_button(m_window, "sbRecord");
    QToolButton *sbStop = recording_button(m_window, "sbStop");
    if (active == 1) {
        // Only model 1 shows the record button at call start; other models leave both buttons as
        // they are.
        if (m_state.cti.voip_moimstone_model == 1) {
            if (sbRecord)
                sbRecord->show();
            if (sbStop)
                sbStop->hide();
        }
        phoneIndicatorChanged(1, 0);
    } else {
        // The blink timer of a running recording stops and both buttons hide when the call ends.
        if (QTimer *timeRec = recording_blink_timer(m_window))
            timeRec->stop();
        if (sbRecord)
            sbRecord->hide();
        if (sbStop)
            sbStop->hide();
        phoneIndicatorChanged(1, 1);
    }
    // Runs for both starts and ends, when the main recording object exists.
    if (MainRecording *recording = find_main_recording(m_window))
        recording->mirrorOnEditor();
}

void PhoneCalls::timeAutorecordingTimer()
{
    // Stopped though single-shot, so a direct call also cancels a start still pending.
    m_timeAutorecording->stop();
    start_recording(&m_window, &m_window);
}

// ---------------------------------------------------------------- the main window's

PhoneCalls *find_phone_calls(MainWindow &window)
{
    // Only direct children with the name set in the constructor are found.
    return window.findChild<PhoneCalls *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
}

PhoneCalls &phone_calls(MainWindow &window, TelephonyState &state)
{
    if (PhoneCalls *calls = find_phone_calls(window))
        return *calls;
    // The link is made first; PhoneCalls keeps a reference to it.
    PhoneLink &link = network_phone(window, state);
    main_telephony(window); // the caller panel and its recording controls
    // Made only on the first call; later calls return it above, so each signal is connected only
    // once.
    auto *calls = new PhoneCalls(window, state, link);
    QObject::connect(&link, &PhoneLink::phoneNotify, calls, &PhoneCalls::handlePhoneNotify);
    QObject::connect(&link, &PhoneLink::phoneInvite, calls, &PhoneCalls::handlePhoneInvite);
    QObject::connect(&link, &PhoneLink::phoneBye, calls, &PhoneCalls::onPhoneBye);
    return *calls;
}

} // namespace quorvic
