/*
 * Turns frames from the caller-ID boxes on the inbound and outbound serial ports into changes of
 * the current call record, status signals for the panel and reply commands to the box. Before a
 * box is ready, its replies drive a setup exchange of commands; afterwards the letters mark ring,
 * talk, missed and hook changes, and the line monitor's hook transition decides whether a call has
 * connected or ended and gets logged. Commands are built into fixed-width frames and written
 * through sendDeviceCommand, which also opens a closed port after asking. A recording-file path
 * builder and a debug-line appender sit beside these.
 */
#include "telephony/devices/device_dispatch.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "widgets/dialogs.h"
#include "base/text_functions.h"
#include "telephony/devices/callerid_serial.h"
#include "telephony/cti_settings.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace quorvic {

namespace {

// Skips leading blanks, then reads digits, never past width: " 15" with width 3 gives 15, three
// blanks give 0.
int leading_number(const QByteArray &data, int width)
{
    int v = 0;
    int i = 0;
    while (i < width && i < data.size() && data.at(i) == ' ')
        ++i;
    for (; i < width && i < data.size() && data.at(i) >= '0' && data.at(i) <= '9'; ++i)
        v = v * 10 + (data.at(i) - '0');
    return v;
}

// Two zero-padded fields side by side: (3, 7) gives "0307"; a value of 100 or more is not cut.
QString two_by_two(int a, int b)
{
    return QStringLiteral("%1%2").arg(a, 2, 10, QLatin1Char('0')).arg(b, 2, 10, QLatin1Char('0'));
}

const QString kTitle = QStringLiteral("확인");

} // namespace

DeviceDispatcher::DeviceDispatcher(CtiSettings &settings, CallRecord &current, CallRecord &dialTarget,
                                   LineMonitor &lines, QObject *parent)
    : QObject(parent), m_settings(settings), m_current(current), m_dialTarget(dialTarget), m_lines(lines)
{
}

// Only the device kinds 3, 4 and 7 talk over the serial box; every command and the in port's reads
// are gated on them.
bool DeviceDispatcher::isSerialKind() const
{
    const int k = m_settings.device_offset;
    return k == 3 || k == 4 || k == 7;
}

// The old ports lose their signal links and read gates so a replaced port no longer calls into
// this dispatcher.
void DeviceDispatcher::attachPorts(CallerIdSerialPort *in, CallerIdSerialPort *out)
{
    for (CallerIdSerialPort *old : {m_in, m_out}) {
        if (old) {
            disconnect(old, nullptr, this, nullptr);
            old->setReadGate({});
        }
    }
    m_in = in;
    m_out = out;
    if (in) {
        in->setReadGate([this] { return isSerialKind(); });
        connect(in, &CallerIdSerialPort::frameReceived, this, &DeviceDispatcher::onInPortFrame);
    }
    if (out) {
        out->setReadGate([this] { return m_settings.device_offset_out == 1; });
        connect(out, &CallerIdSerialPort::frameReceived, this, &DeviceDispatcher::onOutPortFrame);
    }
}

void DeviceDispatcher::onInPortFrame(const QByteArray &cut)
{
    const DeviceEventFrame frame = build_event_frame(cut, Clock::now());
    // Commands take the form with the time field only once the box has shown
    // that it has memory (it sent one); a box without memory would take the
    // eight blanks for its data.
    if (frame_has_time_field(cut))
        m_settings.cti_is_memory = 1;
    handleDeviceFrame(frame);
}

void DeviceDispatcher::onOutPortFrame(const QByteArray &cut)
{
    handleOutDeviceFrame(cut);
}

// Inbound commands carry a blank line byte and a blank dial mode, so the 'O' substitution in
// sendDeviceCommand never applies to them.
void DeviceDispatcher::sendIn(char letter, const QString &data)
{
    sendDeviceCommand(m_in, kStx, ' ', ' ', kEtx, data, letter);
}

void DeviceDispatcher::sendOut(char letter, const QString &data)
{
    sendDeviceCommand(m_out, kStx, ' ', ' ', kEtx, data, letter);
}

void DeviceDispatcher::handleDeviceFrame(const DeviceEventFrame &incoming)
{
    DeviceEventFrame frame = incoming;
    const QByteArray data = frame.rawField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth);
    const char first = data.isEmpty() ? ' ' : data.at(0);

    switch (frame.letter()) {
    // A missed call is logged with its state set and the record cleared for the next call.
    case 'A':
        m_current.GUBUN = kStateMissed;
        if (m_writeLog)
            m_writeLog(m_current, 1);
        m_current.clear();
        break;
    case 'B':
        emit callStatus(QStringLiteral("상대방이 통화중입니다 (완료)"));
        break;
    case 'C':
        // While the box is not ready, 'M', 'C' and 'T' are answered in turn with 'C', 'T', and 'G'
        // then 't', the last of which marks it ready; once ready they are progress reports.
        if (m_settings.device_ready == 0)
            sendIn('T', QStringLiteral("0"));
        else
            emit callStatus(QStringLiteral("다시 걸기 재 < %1 >회.").arg(QLatin1Char(first)));
        break;
    case 'D':
        break;
    case 'E':
        emit lineIcon(2);
        break;
    case 'F':
        emit callStatus(QStringLiteral("자동 반복 걸기 완료"));
        m_current.clear();
        break;
    case 'I':
        // The box is answered before the call is handled, also when the gate
        // then drops the call.
        sendIn('I');
        onIncomingCall(frame);
        break;
    case 'K':
        emit callStatus(QStringLiteral("자동 걸기 완료"));
        if (m_lines.current().kind == 'A')
            emit ringFormRequested();
        break;
    case 'M':
        if (m_settings.device_ready == 0)
            sendIn('C', QStringLiteral("0"));
        break;
    // The model reply starts setup: on a serial kind the hook time, counters and dial timing are
    // sent, the box is marked ready and 'm' is asked for, whose reply in turn sends 'I'.
    case 'P': {
        // The boxes send their texts in the Korean code page.
        const QString model = from_cp949(trimmed_text(data));
        m_settings.cti_device_in_model = model;
        emit deviceModel(model);
        if (isSerialKind()) {
            sendIn('H', QString::number(m_settings.reflash_time));
            sendIn('T', QStringLiteral("0"));
            sendIn('C', QStringLiteral("0"));
            sendIn('t', two_by_two(m_settings.dial_ontime, m_settings.dial_offtime));
            m_settings.device_ready = 1;
            sendIn('m');
        }
        break;
    }
    case 'R':
        emit callStatus(QStringLiteral("전화벨이 울리고 있습니다"));
        break;
    case 'S':
        m_current.GUBUN = kStateTalking;
        emit lineIcon(1);
        emit ringFormCloseRequested();
        break;
    case 'T':
        if (m_settings.device_ready == 0)
            sendIn('G', QString::number(m_settings.dtmf_gain));
        else
            emit callStatus(QStringLiteral("다시 걸기 대기시간  %1 초").arg(leading_number(data, 3)));
        sendIn('t', two_by_two(m_settings.dial_ontime, m_settings.dial_offtime));
        m_settings.device_ready = 1;
        break;
    case 'U':
    // Kinds 11 and 12 report their lines in the multi-line layout; the hook transition is read
    // only after the status is parsed.
    case 'Z':
        if (m_settings.device_offset == 11 || m_settings.device_offset == 12)
            m_lines.parseMulticidLineStatus(data);
        else
            m_lines.parseLineStatus(data);
        emit lineIcon(line_icon_for(m_lines.current()));
        applyHookChange();
        break;
    case 'V':
        emit callStatus(QStringLiteral("음성신호가 포착 되었습니다"));
        break;
    case 'm':
        sendIn('I');
        break;
    default:
        break;
    }
}

// Letter at byte 2, then up to 18 data bytes from byte 3; a short frame keeps its ETX inside those
// bytes, so it is chopped. The letter is returned for the caller.
char DeviceDispatcher::handleOutDeviceFrame(const QByteArray &raw)
{
    const char letter = raw.size() > 2 ? raw.at(2) : '\0';
    QByteArray data = raw.mid(3, 18);
    if (data.endsWith(kEtx))
        data.chop(1);
    // The outbound model reply marks the box ready and sends its setup straight away, with the
    // outbound timing settings.
    if (letter == 'P') {
        m_settings.cti_device_out_model = from_cp949(trimmed_text(data));
        m_settings.out_device_ready = 1;
        sendOut('H', QString::number(m_settings.reflash_time_out));
        sendOut('T', QStringLiteral("0"));
        sendOut('C', QStringLiteral("0"));
        sendOut('t', two_by_two(m_settings.dial_ontime_out, m_settings.dial_offtime_out));
        return letter;
    }
    switch (letter) {
    case 'B':
        emit callStatus(QStringLiteral("상대방이 통화중입니다 (완료)"));
        break;
    case 'C':
    case 'T':
        emit callStatus(QStringLiteral("재 다이얼중 ... ..."));
        break;
    case 'F':
        m_dialTarget.clear();
        break;
    case 'K':
        emit callStatus(QStringLiteral("자동 걸기 완료"));
        emit ringFormRequested();
        break;
    case 'R':
        emit callStatus(QStringLiteral("전화벨을 울리고 있습니다"));
        break;
    case 'Z':
        m_lines.parseLineStatus(data);
        emit lineIcon(line_icon_for(m_lines.current()));
        applyHookChange();
        break;
    default:
        break;
    }
    return letter;
}

void DeviceDispatcher::applyHookChange()
{
    switch (m_lines.hookTransition()) {
    case HookChange::Ended:
        onCallEnded();
        break;
    case HookChange::Connected:
        onCallConnected();
        break;
    case HookChange::None:
        break;
    }
}

// Readiness is reset first, so the setup exchange in handleDeviceFrame runs again after the 'P'
// reply.
void DeviceDispatcher::initInDevice()
{
    m_settings.device_ready = 0;
    if (isSerialKind())
        sendIn('P');
}

void DeviceDispatcher::initOutDevice()
{
    m_settings.out_device_ready = 1;
    if (m_settings.device_offset_out == 1)
        sendDeviceCommand(m_out, kStx, '1', ' ', kEtx, QString(), 'P');
}

// Example: STX, ' ', 'T', data "0" gives STX, blank, 'T', "0" plus 17 blanks, ETX, 21 bytes; with
// the time field 29 bytes.
QByteArray DeviceDispatcher::commandFrame(char stx, char line, char letter, char etx, const QByteArray &data,
                                           bool withTimeField)
{
    QByteArray f;
    f += stx;
    f += line;
    f += letter;
    if (withTimeField)
        f += QByteArray(8, ' ');
    // The box reads exactly 18 data characters: longer data is cut rather
    // than pushing the ETX out of place.
    f += data.left(18).leftJustified(18, ' ');
    f += etx;
    return f;
}

bool DeviceDispatcher::sendDeviceCommand(CallerIdSerialPort *port, char stx, char line, char dialMode, char etx,
                                           const QString &data, char letter)
{
    // The serial-kind check applies to both ports, so the outbound box gets nothing unless the
    // inbound kind is serial.
    if (!isSerialKind() || !port)
        return false;
    const bool inPort = port == m_in;

    // A closed port is opened only after the user agrees; on success the box is initialised, and
    // the call still returns false.
    if (!port->isOpen()) {
        if (port->configuredName().trimmed().isEmpty()) {
            show_message(m_dialogParent,
                         QStringLiteral("통신포트 선택이 되어 있지 않습니다.\n[환경]-[발신자 표시 환경설정]에서 "
                                        "[통신 포트]를 찾아 주세요 "),
                         kTitle);
            return false;
        }
        if (!ask_yes_no(m_dialogParent,
                        QStringLiteral("통신 포트가 열려 있지 않습니다. \n지금 연결 할까요 ? \n"
                                       "-----------------------------------------  \n▶ 만약 정상적인 이용이 되지 "
                                       "않으면 [환경]-[발신자 표시 환경설정]에서\n[COM 포트]를 다시 찾아 주시기 "
                                       "바랍니다 "),
                        kTitle))
            return false;
        if (port->open()) {
            // The box is initialised first; the command asked for is dropped.
            if (inPort)
                initInDevice();
            else
                initOutDevice();
        } else {
            show_message(m_dialogParent,
                         QStringLiteral("통신 포트를 열 수 없습니다 !!!\n-----------------------------------------  \n"
                                        "▶ [환경]-[발신자 표시 환경설정]에서 [COM 포트]를 다시 찾아 주시기 바랍니다 "),
                         kTitle);
        }
        return false;
    }

    char sent = letter;
    // Only a dial with mode 'H' is rewritten: a PABX mode starting with 'D' sends 'D', one
    // starting with 'A' sends 'J', any other keeps 'O'.
    if (letter == 'O' && dialMode == 'H') {
        if (m_settings.pabx_mode.startsWith(QLatin1Char('D')))
            sent = 'D';
        else if (m_settings.pabx_mode.startsWith(QLatin1Char('A')))
            sent = 'J';
    }
    // Only the inbound box gets the time-field form, and only after it has shown memory.
    const bool memory = inPort && m_settings.cti_is_memory == 1;
    const QByteArray frame = commandFrame(stx, line, sent, etx, data.toLatin1(), memory);
    if (!port->write(frame)) {
        show_message(m_dialogParent,
                     QStringLiteral("오류가 발생했습니다. (통신포트 선택이 잘못되어 있는듯 합니다)\n[환경]-[발신자 표시 "
                                    "환경설정]에서 [통신 포트]를 다시 찾아 주세요 "),
                     kTitle);
        return false;
    }

    // The panel follows the letter asked for, not the one substituted, and only once the box is
    // ready.
    const bool ready = inPort ? m_settings.device_ready == 1 : m_settings.out_device_ready == 1;
    if (ready) {
        if (letter == 'O') {
            emit panelStateText(QStringLiteral("전화를 걸고 있습니다"));
        } else if (letter == 'S') {
            m_current.GUBUN = kStateTalking;
            emit lineIcon(3);
        }
    }
    return true;
}

// Caller info whose number differs from the event is dropped; in caller-ID mode 0 a call to
// another extension is dropped too, though an empty called number passes.
void DeviceDispatcher::onIncomingCall(DeviceEventFrame frame, CallerInfoFrame *info, const ExchangeCallEvent *pbx)
{
    trim_frame_fields(frame, info);
    if (info && info->number() != frame.number())
        return;
    const QString own = digits_only(m_settings.cti_keyphoneno, 22);
    const QString called = digits_only(frame.calledExtension(), 20);
    if (m_settings.cti_keyphone_cid_mode == 0 && !called.isEmpty() && called != own)
        return;
    emit callerInfoReset();
    if (!m_incoming)
        return;
    try {
        m_incoming(frame, info, pbx);
    } catch (const std::exception &) {
        // A failing lookup must never stop the event flow.
    } catch (...) {
    }
}

void DeviceDispatcher::onCallConnected()
{
    emit callConnected();
    if (m_settings.auto_recording != 1)
        return;
    // Only the kinds 4, 7 and 11 with auto-recording move the record to talking and push the
    // status through m_updateStatus.
    const int k = m_settings.device_offset;
    if (k != 4 && k != 7 && k != 11)
        return;
    emit ringFormCloseRequested();
    m_current.GUBUN = kStateTalking;
    if (m_updateStatus)
        m_updateStatus(m_current.OID, m_current.CIDOID, m_current.GUBUN);
}

void DeviceDispatcher::onCallEnded()
{
    emit pendingDialCleared();
    emit ringFormCloseRequested();
    emit callEnded();
    // The call that ends: one dialled from the dial window, or the current
    // call when it rang in (its row has a start to measure from).
    const bool incoming = m_current.SUBAL == kDirectionIncoming && !m_current.OID.isEmpty()
                          && m_current.CSTIME.size() >= 10;
    if (m_dialTarget.CSTIME.size() < 10 && !incoming)
        return;
    if (m_writeLog)
        m_writeLog(m_current, 1);
    m_dialTarget.clear();
    m_current.clear();
}

namespace {

// One path component from outside text: no separators, never "." or "..".
QString safe_component(const QString &text)
{
    QString t = text;
    for (QChar &c : t)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String(".."))
        t.replace(QLatin1Char('.'), QLatin1Char('_'));
    return t.isEmpty() ? QStringLiteral("_") : t;
}

// Backslashes become slashes and trailing slashes go, so "C:\\rec\\" and "a" give "C:/rec/a".
QString join(const QString &folder, const QString &part)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f + QLatin1Char('/') + part;
}

} // namespace

// An existing file under the plain name wins; otherwise every non-digit before the first '.'
// becomes '_' and the file goes in a subfolder named from cp949_left of the name with 4. Example:
// "ab12" with no extension gives ".../<prefix>/__12.wav".
QString build_recording_path(const QString &folder, const QString &name, const QString &extension)
{
    const QString safeName = safe_component(name);
    const QString direct = join(folder, safeName);
    if (QFileInfo(direct).isFile())
        return direct;

    QString converted = safeName;
    for (int i = 0; i < converted.size(); ++i) {
        if (converted.at(i) == QLatin1Char('.'))
            break;
        if (!(converted.at(i) >= QLatin1Char('0') && converted.at(i) <= QLatin1Char('9')))
            converted[i] = QLatin1Char('_');
    }
    converted = safe_component(converted);
    const QString prefix = safe_component(cp949_left(safeName, 4));
    const QString sub = join(folder, prefix);
    // A given extension is always appended; without one a name that already has a dot is kept as
    // it is, else ".wav" is added.
    if (!extension.isEmpty())
        return join(sub, safe_component(converted + extension));
    if (converted.contains(QLatin1Char('.')))
        return join(sub, converted);
    return join(sub, converted + QStringLiteral(".wav"));
}

void append_debug_line(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::Append))
        return;
    f.write(text.toUtf8());
    // Only logs whose path contains "read" get a line break after each entry.
    if (path.contains(QLatin1String("read")))
        f.write("\r\n");
}

} // namespace quorvic
