/*
 * Links the program to an IP exchange over a TCP socket using AMI. It connects, looking up a host
 * name first when needed, and answers the banner with a login. It splits the lowercased stream
 * into messages at their blank lines and classifies dial, bridge, monitor, hangup and newchannel
 * events. Classified events update m_call (the two parties, the active party and the monitored
 * recording), the extension slots and the phone-list entries. Incoming calls are rebuilt as device
 * event frames and handed on. One timer drives the reconnects, and m_stopping mutes the socket
 * handlers while the link aborts the socket itself.
 */
#include "telephony/devices/exchange_link.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "base/text_functions.h"
#include "platform/host_info.h"
#include "platform/program_folder.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/phone_list.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace quorvic {

namespace {

// Colours and glyph files sent with stateGlyph: the on glyph in green while connecting or logged
// in, the off glyph in silver or red otherwise.
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kSilver(0xc0, 0xc0, 0xc0);
const QString kGlyphOn = QStringLiteral("tel_on_color_28x28.bmp");
const QString kGlyphOff = QStringLiteral("tel_off_black_28x28.bmp");

// The header names of the message fields, in the order of AmiMessage::Field.
const std::array<QByteArray, AmiMessage::FieldCount> &field_names()
{
    // The names are lowercase with their ": " because every read is lowercased and ami_field_value
    // matches the name at a line start.
    static const std::array<QByteArray, AmiMessage::FieldCount> names{
        "event: ",        "privilege: ",   "subevent: ",    "channel: ",      "channelstate: ",
        "channelstatedesc: ", "calleridnum: ", "calleridname: ", "exten: ",     "context: ",
        "hint: ",         "status: ",      "uniqueid: ",    "destuniqueid: ", "dialstatus: ",
        "cause: ",        "cause-txt: ",   "dialstring: ",  "accountcode: ",  "destination: ",
        "cid-callingpres: ", "channel1: ", "channel2: ",    "callerid1: ",    "callerid2: ",
        "uniqueid1: ",    "uniqueid2: ",   "bridgestate: ", "bridgetype: "};
    return names;
}

// Outside text placed into an action: no line ends, no other control
// characters, so it can never end a header line or the action.
QString action_value(const QString &text)
{
    // Keeps every character from space upward except DEL, so "100\r\nAction: X" becomes
    // "100Action: X".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    return out;
}

// Keeps the run of digits at the end: "sip/trunk/5551234" gives "5551234", and "abc" gives an
// empty string.
QString trailing_digits(const QString &text)
{
    int i = text.size();
    while (i > 0 && text.at(i - 1).isDigit())
        --i;
    return text.mid(i);
}

// Compares against lowercase words because every field read from the stream is already lowercase.
bool is_trunk(const QString &channel)
{
    return channel.contains(QLatin1String("trunk")) || channel.contains(QLatin1String("dahdi"));
}

// When exactly one of the two is empty, it takes the other's value; two empty or two filled
// strings stay as they are.
void fill_each_other(QString &a, QString &b)
{
    if (a.isEmpty())
        a = b;
    else if (b.isEmpty())
        b = a;
}

// Maps the dial-end detail codes set in handleAmiEvent (2 answer, 5 cancel, 6 no answer) to the
// word passed to m_status; any other code gets the last word.
QString status_word(int detail)
{
    switch (detail) {
    case 2: return QStringLiteral("통화");
    case 5: return QStringLiteral("취소");
    case 6: return QStringLiteral("부재");
    default: return QStringLiteral("기타");
    }
}

} // namespace

// ---------------------------------------------------------------- messages and actions

QString ami_field_value(const QByteArray &raw, const QByteArray &name)
{
    // The name matches only at the very start or right after a CR LF, so "uniqueid: " is never
    // found inside "destuniqueid: ". The value runs to the next CR LF or to the end.
    qsizetype at = raw.startsWith(name) ? 0 : -1;
    if (at < 0) {
        const qsizetype found = raw.indexOf("\r\n" + name);
        if (found < 0)
            return QString();
        at = found + 2;
    }
    const qsizetype from = at + name.size();
    qsizetype end = raw.indexOf("\r\n", from);
    if (end < 0)
        end = raw.size();
    QByteArray value = raw.mid(from, end - from);
    // The value is cut at "<zombie>" or "<unknown>" wherever either appears, then limited to
    // FieldWidth characters.
    for (const char *marker : {"<zombie>", "<unknown>"}) {
        const qsizetype m = value.indexOf(marker);
        if (m >= 0)
            value.truncate(m);
    }
    return QString::fromUtf8(value).left(AmiMessage::FieldWidth);
}

bool split_ami_message(QByteArray &buffer, AmiMessage &message)
{
    // The message is reset even when false comes back, so a caller never reads stale fields.
    message = AmiMessage();
    qsizetype skip = 0;
    // Leading line ends are removed from the buffer itself, so blank lines between messages never
    // form an empty message.
    while (skip < buffer.size() && (buffer.at(skip) == '\r' || buffer.at(skip) == '\n'))
        ++skip;
    if (skip > 0)
        buffer.remove(0, skip);
    // Every message ends at its blank line; a single CR LF never ends one.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    message.raw = buffer.left(end + 4);
    buffer.remove(0, end + 4);
    const QByteArray &raw = message.raw;
    // A login answer gets response_kind 0, and status "200" only when accepted; every other
    // message gets 3, and dispatch treats only kind 0 as a login answer.
    if (raw.contains("message: authentication")) {
        message.response_kind = 0;
        message.message_kind = 1;
        if (raw.contains("message: authentication accepted"))
            message.status = QStringLiteral("200");
    } else {
        message.response_kind = 3;
    }
    // Fields are parsed only when there is an event header and one of these words appears anywhere
    // in the message, values included. Other messages keep empty fields.
    if (raw.contains("event: ")
        && (raw.contains("dial") || raw.contains("bridge") || raw.contains("monitor") || raw.contains("hangup")
            || raw.contains("newchannel"))) {
        message.message_kind = 3;
        for (int i = 0; i < AmiMessage::FieldCount; ++i)
            message.fields[std::size_t(i)] = ami_field_value(raw, field_names()[std::size_t(i)]);
    }
    return true;
}

QByteArray ami_login_action(const QString &user, const QString &secret)
{
    // The user is trimmed, and both values lose their control characters, so neither can add a
    // header line.
    return "action: login\r\nusername: " + action_value(user.trimmed()).toUtf8() + "\r\nsecret: "
           + action_value(secret).toUtf8() + "\r\n\r\n";
}

QByteArray ami_monitor_action(const QString &channel, const QString &file)
{
    return "Action: Monitor\r\nChannel: " + action_value(channel).toUtf8() + "\r\nFile: "
           + action_value(file).toUtf8() + "\r\nFormat: wav\r\nMix: 1\r\n\r\n";
}

QByteArray ami_stop_monitor_action(const QString &channel)
{
    return "Action: StopMonitor\r\nChannel: " + action_value(channel).toUtf8() + "\r\n\r\n";
}

QByteArray ami_originate_action(const QString &ownExtension, const QString &number)
{
    // Both numbers are reduced to digits, and either one empty gives an empty action, which
    // sendAmiText refuses. The own extension names both the SIP channel and the dial-plan context.
    const QByteArray own = digits_only(ownExtension).toLatin1();
    const QByteArray dial = digits_only(number).toLatin1();
    if (own.isEmpty() || dial.isEmpty())
        return QByteArray();
    return "Action: Originate\r\nChannel: SIP/" + own + "\r\nExten: " + dial
           + "\r\nPriority: 1\r\nTimeout: 50000\r\nContext: DLPN_DialPlan" + own + "\r\n\r\n";
}

// Splits on LF and rejoins with LF. Any line whose trimmed lowercase text starts with "secret:" is
// masked, keeping its CR, so the log never shows the password.
QByteArray ami_log_text(const QByteArray &text)
{
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.trimmed().toLower().startsWith("secret:"))
            out += "secret: ********" + QByteArray(line.endsWith('\r') ? "\r" : "");
        else
            out += line;
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

QString ami_safe_name_part(const QString &text)
{
    // Only ASCII letters and digits, '_' and '-' survive, so "+1 (555)" becomes "1555" and the
    // file name can hold no separator.
    QString out;
    for (const QChar c : text)
        if ((c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('-'))
            out += c;
    return out;
}

// ---------------------------------------------------------------- the link

ExchangeLink::ExchangeLink(CtiSettings &settings, QList<PhoneListEntry> &phoneList, QTimer *connectTimer,
                           QObject *parent)
    : QObject(parent), m_settings(settings), m_phoneList(phoneList), m_timer(connectTimer)
{
    // Without a timer from the caller, a single-shot 3-second timer is created and wired to
    // connectPbx. A supplied timer is used as it is and is not connected here.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setObjectName(QStringLiteral("timeCtiConnecting"));
        m_timer->setSingleShot(true);
        m_timer->setInterval(3000);
        connect(m_timer, &QTimer::timeout, this, &ExchangeLink::connectPbx);
    }
    m_csCtiClient = new QTcpSocket(this);
    m_csCtiClient->setObjectName(QStringLiteral("csCtiClient"));
    // Only the move into ConnectingState is reported.
    connect(m_csCtiClient, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectingState)
            csCtiClientConnecting();
    });
    connect(m_csCtiClient, &QAbstractSocket::connected, this, &ExchangeLink::csCtiClientConnect);
    connect(m_csCtiClient, &QIODevice::readyRead, this, &ExchangeLink::csCtiClientRead);
    connect(m_csCtiClient, &QAbstractSocket::disconnected, this, &ExchangeLink::csCtiClientDisconnect);
    connect(m_csCtiClient, &QAbstractSocket::errorOccurred, this, &ExchangeLink::csCtiClientError);
    // Clears every part of m_call and builds ownPrefix from the current extension setting.
    resetPbxCallState(0);
}

ExchangeLink::~ExchangeLink()
{
    // m_stopping and the disconnect keep abort() from running the disconnect and error handlers,
    // which would otherwise rearm the timer during destruction.
    m_stopping = true;
    m_csCtiClient->disconnect(this);
    m_csCtiClient->abort();
    closeTrafficLog();
}

bool ExchangeLink::isActive() const
{
    return m_csCtiClient->state() == QAbstractSocket::ConnectedState;
}

QString ExchangeLink::trafficLogPath()
{
    return program_path(QStringLiteral("Log/voip_ami_log.txt"));
}

QString ExchangeLink::debugFilePath()
{
    return program_path(QStringLiteral("Log/com_tarvel_read.txt"));
}

void ExchangeLink::rearm(int interval)
{
    // Nothing happens while the link is stopping. An interval of 0 or less restarts the timer with
    // the interval it already has.
    if (m_stopping)
        return;
    if (interval > 0)
        m_timer->setInterval(interval);
    m_timer->start();
}

bool ExchangeLink::recordingRunning() const
{
    // An outside recording check, when one is set, takes precedence over the flag kept from
    // monitor events.
    return m_recordingRunning ? m_recordingRunning() : m_recording;
}

void ExchangeLink::connectPbx()
{
    // Only an autorun value of 1 connects; otherwise the state shows the port closed and no retry
    // is scheduled.
    if (m_settings.autorun != 1) {
        emit stateText(QStringLiteral("포트가 닫혀 있고 사용 모드가 아닙니다."), Qt::white);
        emit stateGlyph(kGlyphOff, kSilver);
        return;
    }
    emit stateText(QStringLiteral("(*) IP-PBX 시스템과 연결을 시도 합니다."), Qt::white);
    m_timer->stop();
    // A socket still open or connecting is aborted under m_stopping, so its disconnect handler
    // does not rearm the timer for the attempt being made now.
    if (m_csCtiClient->state() != QAbstractSocket::UnconnectedState) {
        m_stopping = true;
        m_csCtiClient->abort();
        m_stopping = false;
    }
    m_buffer.clear();
    m_loggedIn = false;
    resetPbxCallState(0);
    const QString host = m_settings.cti_mypbx_ip.trimmed();
    // Each attempt takes a new lookup number, and stop() also increments it.
    const int lookup = ++m_lookup;
    // An empty host, or one not starting with a letter, is treated as an address and opened
    // directly; openPbxSocket rejects what does not parse.
    if (host.isEmpty() || !host.at(0).isLetter()) {
        showPbxConnecting(openPbxSocket(host));
        return;
    }
    // A name is looked up off the GUI thread; a stop or a newer attempt
    // meanwhile makes its answer stale.
    emit stateText(QStringLiteral("(*) IP-PBX 주소를 찾는 중 : %1").arg(host), Qt::white);
    resolve_host_later(host, this, [this, lookup](const QString &address) {
        if (lookup != m_lookup)
            return;
        if (address.isEmpty()) {
            emit stateText(QStringLiteral("MyPBX 도메인 -> IP 호출 에러! "), Qt::white);
            rearm(0);
            showPbxConnecting(false);
            return;
        }
        showPbxConnecting(openPbxSocket(address));
    });
}

void ExchangeLink::showPbxConnecting(bool opened)
{
    if (opened) {
        emit stateText(QStringLiteral("(*) IP-PBX 시스템과 연결중 ..."), Qt::white);
        if (!m_centralActive || !m_centralActive())
            emit stateGlyph(kGlyphOn, kGreen);
    } else {
        emit stateText(QStringLiteral("(*) IP-PBX 시스템과 연결에 실패. 환경 확인"), Qt::white);
        emit stateGlyph(kGlyphOff, Qt::red);
    }
}

bool ExchangeLink::openPbxSocket(const QString &address)
{
    m_address = address;
    m_port = m_settings.cti_mypbx_port;
    // An address that does not parse, or a port outside 1..65535 (0 from an unset setting, for
    // instance), schedules a retry after RetryInterval.
    if (QHostAddress(address).isNull() || m_port <= 0 || m_port > 65535) {
        rearm(RetryInterval);
        return false;
    }
    m_csCtiClient->connectToHost(address, quint16(m_port));
    return true;
}

void ExchangeLink::stop()
{
    // Incrementing m_lookup first makes a pending name lookup's answer stale. The socket is then
    // aborted quietly, and the buffer, login, recording flag and call state are cleared.
    ++m_lookup;
    m_timer->stop();
    m_stopping = true;
    m_csCtiClient->abort();
    m_stopping = false;
    m_buffer.clear();
    m_loggedIn = false;
    m_recording = false;
    resetPbxCallState(0);
    closeTrafficLog();
}

void ExchangeLink::csCtiClientConnecting()
{
    emit socketsText(QStringLiteral("S-C[...]"));
    emit subStateText(QStringLiteral("연결중"), QStringLiteral("IP-PBX 시스템과 연결중 ..."), Qt::white);
    if (!m_centralActive || !m_centralActive())
        emit stateGlyph(kGlyphOn, kGreen);
}

void ExchangeLink::csCtiClientConnect()
{
    // device_ready is set as soon as the socket connects, before the login; a failed login send
    // clears it again.
    m_settings.device_ready = 1;
    m_timer->stop();
    emit socketsText(QStringLiteral("S◈C [Ok]"));
    emit stateText(QStringLiteral("연결 : * IP-PBX 시스템에 로그인 중...."), Qt::white);
    logAmiTraffic(QStringLiteral("VoIP 연결됨 : %1\r\n")
                      .arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                      .toUtf8());
}

void ExchangeLink::csCtiClientDisconnect()
{
    // State is cleared even during stop(). The retry, the status signals and the log line only
    // follow a disconnect the link did not cause itself.
    m_settings.device_ready = 0;
    m_loggedIn = false;
    m_buffer.clear();
    if (m_stopping)
        return;
    rearm(0);
    emit socketsText(QStringLiteral("S◇C [No]"));
    emit subStateText(QStringLiteral("종료"), QStringLiteral("Ip-PBX 시스템과 연결이 종료되었습니다."), Qt::yellow);
    emit stateGlyph(kGlyphOff, kSilver);
    logAmiTraffic(QStringLiteral("VoIP 종료됨 : %1\r\n")
                      .arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                      .toUtf8());
    closeTrafficLog();
}

void ExchangeLink::csCtiClientError()
{
    if (m_stopping)
        return;
    // While connected, or when the peer closed the connection, the state text is left alone.
    // Otherwise each error alternates between showing the address and port and showing a failure
    // text. A retry follows every error the link did not cause itself.
    const bool connected = m_csCtiClient->state() == QAbstractSocket::ConnectedState;
    if (!connected && m_csCtiClient->error() != QAbstractSocket::RemoteHostClosedError) {
        m_alternate = !m_alternate;
        if (m_alternate)
            emit subStateText(QStringLiteral("확인"), QStringLiteral("CTI-Server: %1 : %2").arg(m_address).arg(m_port),
                              Qt::red);
        else
            emit subStateText(QStringLiteral("오류"), QStringLiteral("CTI-Server 연결 실패. 환경 확인"), Qt::red);
        emit stateGlyph(kGlyphOff, kSilver);
    }
    rearm(RetryInterval);
}

bool ExchangeLink::sendAmiText(const QByteArray &text)
{
    // Refuses when not connected or when there is nothing to send; the logged copy has its secret
    // masked. Returns true only when write reports every byte queued.
    if (!isActive() || text.isEmpty())
        return false;
    logAmiTraffic(ami_log_text(text));
    return m_csCtiClient->write(text) == text.size();
}

void ExchangeLink::sendAmiLogin()
{
    // A failed send clears device_ready and schedules a reconnect with the timer's current
    // interval.
    if (!sendAmiText(ami_login_action(m_settings.cti_mypbx_id, m_settings.cti_mypbx_pwd))) {
        m_settings.device_ready = 0;
        emit stateText(QStringLiteral("오류 : MyPBX IP-PBX 로그인 실패"), Qt::yellow);
        rearm(0);
    }
}

bool ExchangeLink::sendAmiOriginate(const QString &number)
{
    return sendAmiText(ami_originate_action(m_settings.cti_keyphoneno, number));
}

bool ExchangeLink::sendAmiMonitor(const QString &uniqueId, const QString &callee, const QString &caller,
                                  const QString &channel)
{
    // Refused when is_info_save is not 1, when a recording already runs, or when the unique id or
    // the cleaned channel is empty.
    if (m_settings.is_info_save != 1 || recordingRunning() || uniqueId.isEmpty())
        return false;
    const QString channelValue = action_value(channel).trimmed();
    if (channelValue.isEmpty())
        return false;
    // The name is a time stamp followed by the caller's and then the callee's name parts,
    // dot-separated and cut to 80 characters. m_call keeps the name, id and channel so that the
    // stop can report the file with ".wav" added.
    const QString file = QStringLiteral("%1.%2.%3")
                             .arg(Clock::now().toString(QStringLiteral("yyyyMMdd_hhmmss")),
                                  ami_safe_name_part(caller), ami_safe_name_part(callee))
                             .left(80);
    m_call.monitorFile = file;
    m_call.monitorUniqueid = uniqueId.left(72);
    m_call.monitorChannel = channelValue.left(42);
    // A failed send is not reported: the exchange's monitor events drive the
    // indicator.
    sendAmiText(ami_monitor_action(channelValue, file));
    return true;
}

void ExchangeLink::sendAmiStopMonitor(const QString &channel)
{
    sendAmiText(ami_stop_monitor_action(channel));
}

bool ExchangeLink::startRecording()
{
    // A manual start needs an active channel and passes the same checks as an automatic one, with
    // party2 as callee and party1 as caller.
    if (m_call.active.channel.isEmpty())
        return false;
    return sendAmiMonitor(m_call.active.uniqueid, m_call.party2.number, m_call.party1.number, m_call.active.channel);
}

// ---------------------------------------------------------------- reading

void ExchangeLink::csCtiClientRead()
{
    while (m_csCtiClient->bytesAvailable() > 0) {
        const qint64 room = BufferLimit - m_buffer.size();
        if (room <= 0) {
            // A full buffer without a complete message is noise: dropped, so
            // the link never stalls.
            m_buffer.clear();
            continue;
        }
        // Reads no more than ReadPiece bytes or the room left under BufferLimit. Each piece is
        // lowercased, which the field names and event words rely on, then logged and parsed before
        // the next read.
        const QByteArray chunk = m_csCtiClient->read(qMin<qint64>(ReadPiece, room)).toLower();
        if (chunk.isEmpty())
            break;
        m_buffer += chunk;
        logAmiTraffic(ami_log_text(chunk));
        // The debug copy is written only while the debug callback returns true, and its folder is
        // created on every write.
        if (m_debugMode && m_debugMode()) {
            QDir().mkpath(QFileInfo(debugFilePath()).absolutePath());
            append_debug_line(debugFilePath(), QString::fromUtf8(ami_log_text(chunk)));
        }
        processBuffer();
    }
}

void ExchangeLink::processBuffer()
{
    for (;;) {
        // A banner (at the start of what is buffered, once its line is
        // whole) is answered by the login; whatever came before it belongs
        // to the connection that ended.
        qsizetype skip = 0;
        while (skip < m_buffer.size() && (m_buffer.at(skip) == '\r' || m_buffer.at(skip) == '\n'))
            ++skip;
        const qsizetype banner = m_buffer.indexOf(kAmiBanner);
        // The banner counts only when nothing but line ends precede it. Its line must be complete
        // before the login goes out, otherwise the loop waits for more bytes.
        if (banner >= 0 && banner == skip) {
            const qsizetype lineEnd = m_buffer.indexOf('\n', banner);
            if (lineEnd < 0)
                return;
            // Removing everything through the banner's LF keeps the same banner from being
            // answered twice.
            m_buffer.remove(0, lineEnd + 1);
            m_loggedIn = false;
            sendAmiLogin();
            continue;
        }
        AmiMessage m;
        // Messages are handled one at a time until no complete one is left.
        if (!split_ami_message(m_buffer, m))
            return;
        dispatch(m);
    }
}

void ExchangeLink::dispatch(AmiMessage &m)
{
    // A 200 status marks the link logged in, resets the recording flag and announces acceptance;
    // anything else is a rejection. Login answers never reach the event handling.
    if (m.response_kind == 0) {
        if (m.status == QLatin1String("200")) {
            m_loggedIn = true;
            emit stateText(QStringLiteral("AMI IP-PBX 로그인 성공"), Qt::white);
            if (!m_centralActive || !m_centralActive())
                emit stateGlyph(kGlyphOn, kGreen);
            m_recording = false;
            emit recordState(13);
            emit loginAccepted();
        } else {
            m_loggedIn = false;
            emit subStateText(QStringLiteral("오류"),
                              QStringLiteral("AMI IP-PBX 로그인 거부 : 아이디와 비밀번호를 확인해 주세요."), Qt::yellow);
            emit stateGlyph(kGlyphOff, Qt::red);
            emit loginRejected();
        }
        return;
    }
    // Classification must come first: it sets event_code, detail_code and side, and fills the
    // channel and unique-id fields the cases below read.
    handleAmiEvent(m);
    const QString &subevent = m.field(AmiMessage::Subevent);
    const QString &channel = m.field(AmiMessage::Channel);
    const bool end = subevent == QLatin1String("end");
    switch (m.event_code) {
    case 0:
        // Dial end: a channel of the current call finishes it; otherwise, slots holding the same
        // unique id are cleared. In both cases, phone-list entries on that channel lose their
        // active call. Dial begin falls through to the bridge handling.
        if (end) {
            if (!channel.isEmpty() && (channel == m_call.party1.channel || channel == m_call.party2.channel)) {
                finishAmiCall(m);
            } else {
                const QString &uid = m.field(AmiMessage::Uniqueid);
                for (ExtensionSlot &s : m_slots)
                    if (!uid.isEmpty() && (s.uniqueid1 == uid || s.uniqueid2 == uid))
                        clearSlot(s, true);
            }
            for (PhoneListEntry &e : m_phoneList)
                if (!channel.isEmpty() && e.activeChannel == channel) {
                    e.activeChannel.clear();
                    e.activeCallData.clear();
                    e.activeCaller.clear();
                }
            break;
        }
        [[fallthrough]];
    case 11: {
        // Dial begin and bridge events count only when one of the two channels belongs to the own
        // extension (ownPrefix).
        const QString &own = m_call.ownPrefix;
        if (!(m.field(AmiMessage::Channel1).contains(own) || m.field(AmiMessage::Channel2).contains(own)))
            return;
        handleAmiCallState(m);
        break;
    }
    case 12:
        // Hangup clears every slot whose second channel is the hung-up one, binding included.
        for (ExtensionSlot &s : m_slots)
            if (!channel.isEmpty() && s.channel2 == channel)
                clearSlot(s, true);
        break;
    case 10:
        // A monitor start or stop on the recorded channel.
        if (!channel.isEmpty() && channel == m_call.monitorChannel)
            finishAmiCall(m);
        break;
    case 14:
        // A new channel from the trunk context binds its called number to the first phone-list
        // entry that matches, compared either in formatted form or digit by digit. The channel, id
        // and caller are cut to the entry's field sizes.
        if (m.field(AmiMessage::Context) == QLatin1String("from-trunk")) {
            const QString digits = digits_only(m.field(AmiMessage::Exten));
            const QString formatted = format_phone_parts(digits, 3).trimmed();
            for (PhoneListEntry &e : m_phoneList) {
                const QString number = e.PHONENUM.trimmed();
                if (!digits.isEmpty() && (number == formatted || digits_only(number) == digits)) {
                    e.activeChannel = channel.left(PhoneListEntry::ActiveChannelSize - 1);
                    e.activeCallData = m.field(AmiMessage::Uniqueid).left(PhoneListEntry::ActiveCallDataSize - 1);
                    e.activeCaller = m.field(AmiMessage::Calleridnum).left(PhoneListEntry::ActiveCallerSize - 1);
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
    const int code = m.event_code;
    // Slot bookkeeping runs only for end subevents of dial, monitor, bridge or hangup, and not for
    // a bridge marked 17.
    if ((code == 0 || code == 10 || code == 11 || code == 12) && end && m.detail_code != 17)
        updateSlot(m);
}

void ExchangeLink::handleAmiEvent(AmiMessage &m)
{
    // Starting values. Every event word below sets its own code (13 for any other event), and a
    // dial with a subevent other than begin or end is set back to 19 further down.
    m.side = 5;
    m.event_code = 19;
    m.detail_code = 22;
    const QString event = m.field(AmiMessage::Event);
    if (event == QLatin1String("dial")) {
        m.event_code = 0;
    } else if (event == QLatin1String("bridge")) {
        m.event_code = 11;
    } else if (event == QLatin1String("monitorstart") || event == QLatin1String("monitorstop")) {
        m.event_code = 10;
        // A monitor start on the active channel records that channel and id, so a later stop on it
        // finishes the recording.
        if (event == QLatin1String("monitorstart") && !m_call.active.channel.isEmpty()
            && m.field(AmiMessage::Channel) == m_call.active.channel) {
            m_call.monitorChannel = m.field(AmiMessage::Channel).left(42);
            m_call.monitorUniqueid = m.field(AmiMessage::Uniqueid).left(72);
            m.monitor_uniqueid = m.field(AmiMessage::Uniqueid);
        }
    } else if (event == QLatin1String("hangup")) {
        m.event_code = 12;
    } else if (event == QLatin1String("newchannel")) {
        m.event_code = 14;
    } else {
        m.event_code = 13;
    }

    // Events name the same party under different headers (channel or channel1, destination or
    // channel2), so each pair fills whichever side is empty.
    fill_each_other(m.field(AmiMessage::Channel1), m.field(AmiMessage::Channel));
    fill_each_other(m.field(AmiMessage::Uniqueid1), m.field(AmiMessage::Uniqueid));
    fill_each_other(m.field(AmiMessage::Channel2), m.field(AmiMessage::Destination));
    fill_each_other(m.field(AmiMessage::Uniqueid2), m.field(AmiMessage::Destuniqueid));

    const QString &c1 = m.field(AmiMessage::Channel1);
    const QString &c2 = m.field(AmiMessage::Channel2);
    const QString &own = m_call.ownPrefix;
    // Side is 1, or 2 when the other end is a trunk, when channel1 is the own extension. It is 0,
    // or 3 for a trunk caller, when channel2 is. Otherwise it is 3 or 2 by which channel is a
    // trunk, else 0. For example, channel1 "sip/trunk-1", channel2 "sip/201-x" and own prefix
    // "sip/201-" give 3.
    if (c1.contains(own))
        m.side = is_trunk(c2) ? 2 : 1;
    else if (c2.contains(own))
        m.side = is_trunk(c1) ? 3 : 0;
    else if (is_trunk(c1))
        m.side = 3;
    else if (is_trunk(c2))
        m.side = 2;
    else
        m.side = 0;

    switch (m.event_code) {
    case 0: {
        // The callee falls back to the trailing digits of the dial string. A 3- or 4-character
        // caller is replaced by the number bound to that extension's slot, if there is one.
        fill_each_other(m.field(AmiMessage::Callerid1), m.field(AmiMessage::Calleridnum));
        QString dialled = trailing_digits(m.field(AmiMessage::Dialstring));
        fill_each_other(m.field(AmiMessage::Callerid2), dialled);
        m.callerNumber = m.field(AmiMessage::Callerid1);
        m.calleeNumber = m.field(AmiMessage::Callerid2);
        if (m.callerNumber.size() == 3 || m.callerNumber.size() == 4)
            m.callerNumber = boundNumber(m.callerNumber);
        const QString &sub = m.field(AmiMessage::Subevent);
        if (sub == QLatin1String("begin")) {
            m.detail_code = 1;
        } else if (sub == QLatin1String("end")) {
            const QString &st = m.field(AmiMessage::Dialstatus);
            m.detail_code = st == QLatin1String("cancel") ? 5
                            : st == QLatin1String("answer") ? 2
                            : st == QLatin1String("noanswer") ? 6
                                                              : 22;
        } else {
            m.event_code = 19;
        }
        break;
    }
    case 10:
        m.detail_code = event == QLatin1String("monitorstart") ? 12 : 13;
        break;
    case 11:
        // link gives 2, anything else 16. Unless the own extension called a trunk (side 2), the
        // caller is bound, or reduced to digits when longer than 6 characters. A callee whose
        // first three characters fall outside "100".."599" (compared as text) marks the bridge 17.
        m.detail_code = m.field(AmiMessage::Bridgestate) == QLatin1String("link") ? 2 : 16;
        if (m.side != 2) {
            QString caller = m.field(AmiMessage::Callerid1);
            if (caller.size() == 3 || caller.size() == 4)
                caller = boundNumber(caller);
            else if (caller.size() > 6)
                caller = digits_only(caller);
            m.callerNumber = caller;
            const QString head = m.field(AmiMessage::Callerid2).left(3);
            if (!(head >= QLatin1String("100") && head < QLatin1String("600")))
                m.detail_code = 17;
        }
        if (m.calleeNumber.isEmpty())
            m.calleeNumber = m.field(AmiMessage::Callerid2);
        break;
    case 14:
        // A trunk's exten is normalised here, and dispatch then reduces it to digits for the
        // phone-list match.
        if (m.field(AmiMessage::Context) == QLatin1String("from-trunk"))
            m.field(AmiMessage::Exten) = normalize_caller_number(m.field(AmiMessage::Exten));
        break;
    default:
        break;
    }
    m.callerChannel = c1;
    m.calleeChannel = c2;
    m.callerSid = m.field(AmiMessage::Uniqueid1);
    m.calleeSid = m.field(AmiMessage::Uniqueid2);
}

QString ExchangeLink::boundNumber(const QString &extension) const
{
    // Slots are filled from the front, so the first empty key ends the search. A bound number of
    // four characters or fewer is ignored, and the extension comes back unchanged.
    for (const ExtensionSlot &s : m_slots) {
        if (s.key.isEmpty())
            break;
        if (s.key == extension && s.boundNumber.size() > 4)
            return s.boundNumber;
    }
    return extension;
}

bool ExchangeLink::slotExists(const QString &extension) const
{
    const QString key = digits_only(extension);
    // The key is compared as digits, and a slot counts only while it is not cleared.
    if (key.isEmpty())
        return false;
    for (const ExtensionSlot &s : m_slots) {
        if (s.key.isEmpty())
            break;
        if (s.key == key && !s.cleared())
            return true;
    }
    return false;
}

void ExchangeLink::clearSlot(ExtensionSlot &s, bool bound)
{
    // The key stays, so the slot keeps its place in the front-filled list. The bound number goes
    // only when asked, which lets updateSlot bind the slot again.
    s.side = s.event_code = s.detail_code = -1;
    s.callerNumber.clear();
    s.calleeNumber.clear();
    s.channel1.clear();
    s.channel2.clear();
    s.uniqueid1.clear();
    s.uniqueid2.clear();
    if (bound)
        s.boundNumber.clear();
}

void ExchangeLink::copyParties(const AmiMessage &m)
{
    // Only empty fields are filled, so the first event of a call fixes its parties. Numbers and
    // channels are cut to 42 characters, unique ids to 72.
    auto take = [](QString &mine, const QString &theirs, int width) {
        if (mine.isEmpty())
            mine = theirs.left(width);
    };
    take(m_call.party1.number, m.field(AmiMessage::Callerid1), 42);
    take(m_call.party1.channel, m.field(AmiMessage::Channel1), 42);
    take(m_call.party1.uniqueid, m.field(AmiMessage::Uniqueid1), 72);
    take(m_call.party2.number, m.field(AmiMessage::Callerid2), 42);
    take(m_call.party2.channel, m.field(AmiMessage::Channel2), 42);
    take(m_call.party2.uniqueid, m.field(AmiMessage::Uniqueid2), 72);
}

void ExchangeLink::handleAmiCallState(AmiMessage &m)
{
    const bool dial = m.event_code == 0;
    const bool autoRecording = m_settings.auto_recording == 1;
    const QString &callee = m.field(AmiMessage::Callerid2);
    // Sides 0 and 3: the own extension is the called channel. The first dial of a call fixes the
    // parties and makes the callee the active party.
    if (m.side == 0 || m.side == 3) {
        if (dial && m_call.active.number.isEmpty()) {
            copyParties(m);
            m_call.active = m_call.party2;
        }
        switch (m.detail_code) {
        // Dial begin, or an unlinked bridge, announces the incoming call unless a slot already
        // holds the callee.
        case 1:
        case 16:
            if (!slotExists(callee))
                amiIncomingCall(m);
            break;
        // Answered: a bridge that arrives with no dial before it sets up the call here. With
        // automatic recording on and the same callee channel, a monitor starts for a caller longer
        // than four characters; otherwise recordState(21) is sent.
        case 2:
            if (!dial && m_call.active.number.isEmpty()) {
                copyParties(m);
                m_call.active = m_call.party2;
                if (!slotExists(callee))
                    amiIncomingCall(m);
            }
            if (autoRecording && m_call.party2.channel == m.field(AmiMessage::Channel2)) {
                if (m.callerNumber.size() > 4)
                    sendAmiMonitor(m_call.active.uniqueid, m_call.party2.number, m_call.party1.number,
                                   m_call.active.channel);
            } else {
                emit recordState(21);
            }
            break;
        // For a bridge marked 17, automatic recording needs no channel match.
        case 17:
            if (autoRecording) {
                if (m.callerNumber.size() > 4)
                    sendAmiMonitor(m_call.active.uniqueid, m_call.party2.number, m_call.party1.number,
                                   m_call.active.channel);
            } else {
                emit recordState(21);
            }
            break;
        default:
            break;
        }
        return;
    }
    if (m.side != 1 && m.side != 2)
        return;
    // Sides 1 and 2: the own extension places the call, and the caller side becomes active.
    if (dial && m_call.active.number.isEmpty()) {
        copyParties(m);
        m_call.active = m_call.party1;
    }
    if (m.detail_code == 1) {
        // Dial begin reports the outgoing call, except an internal one (side 1) while
        // cti_is_in2in_skip is 1.
        if (!(m.side == 1 && m_settings.cti_is_in2in_skip == 1) && m_outgoing)
            m_outgoing(m.calleeNumber, m);
    } else if (m.detail_code == 2) {
        // Only calls out to a trunk (side 2) are recorded automatically, and m_talking runs on
        // every answer.
        if (autoRecording && m_call.party1.channel == m.field(AmiMessage::Channel1)) {
            if (m.side == 2)
                sendAmiMonitor(m_call.active.uniqueid, m_call.party2.number, m_call.party1.number,
                               m_call.active.channel);
        } else {
            emit recordState(21);
        }
        if (m_talking)
            m_talking();
    }
}

void ExchangeLink::finishAmiCall(const AmiMessage &m)
{
    // Dial end sends the status word under the call's unique id and clears the active party and
    // both parties, keeping the monitor fields. A running recording is stopped on both the
    // monitored and the ending channel.
    if (m.event_code == 0) {
        if (m_status)
            m_status(m.field(AmiMessage::Uniqueid), status_word(m.detail_code));
        resetPbxCallState(1);
        resetPbxCallState(2);
        resetPbxCallState(3);
        if (recordingRunning()) {
            sendAmiStopMonitor(m_call.monitorChannel);
            sendAmiStopMonitor(m.field(AmiMessage::Channel));
        }
        return;
    }
    if (m.event_code != 10)
        return;
    // A monitor start only sets the flag. A stop clears it, reports the file against the recorded
    // channel's row with ".wav" added, requests the file with cti_is_rec_downpath == 1 as the
    // flag, then clears the monitor fields.
    if (m.detail_code == 12) {
        m_recording = true;
        emit recordState(12);
        return;
    }
    m_recording = false;
    emit recordState(22);
    if (!m_call.monitorFile.isEmpty()) {
        if (m_recfile)
            m_recfile(m_call.monitorUniqueid, exchange_row_channel(m_call.monitorChannel),
                      m_call.monitorFile + QStringLiteral(".wav"));
        if (m_request)
            m_request(m_call.monitorFile, m_settings.cti_is_rec_downpath == 1);
    }
    resetPbxCallState(4);
}

void ExchangeLink::amiIncomingCall(const AmiMessage &m)
{
    // Fills the fixed frame every link builds, with line '1' and letter 'I', so the incoming-call
    // path works the same for exchange calls.
    DeviceEventFrame frame;
    frame.setLine('1');
    frame.setLetter('I');
    auto put = [&frame](int offset, int width, const QString &text) { frame.setField(offset, width, text.toUtf8()); };
    put(DeviceEventFrame::TimeOffset, DeviceEventFrame::TimeWidth,
        Clock::now().toString(QStringLiteral("MMddhhmm")));
    const QString caller = m.field(AmiMessage::Callerid1).trimmed();
    // A caller id shorter than 3 characters is written as "P".
    put(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth,
        caller.size() < 3 ? QStringLiteral("P") : caller);
    // With cti_recall_popup set to 1, the formatted field shows the bound caller number from
    // handleAmiEvent; otherwise it shows the raw caller id.
    put(DeviceEventFrame::FormattedOffset, DeviceEventFrame::FormattedWidth,
        normalize_caller_number(m_settings.cti_recall_popup == 1 ? m.callerNumber.trimmed() : caller));
    put(DeviceEventFrame::CalledOffset, DeviceEventFrame::CalledWidth,
        normalize_caller_number(m.field(AmiMessage::Callerid2).trimmed()));
    put(DeviceEventFrame::CallerSidOffset, DeviceEventFrame::CallerSidWidth, m.field(AmiMessage::Uniqueid1).trimmed());
    put(DeviceEventFrame::CalleeSidOffset, DeviceEventFrame::CalleeSidWidth, m.field(AmiMessage::Uniqueid2).trimmed());
    const QString &channel = m.field(AmiMessage::Channel);
    // The trunk field takes the phone number of the entry whose active channel is this call's, as
    // bound by a newchannel event.
    for (const PhoneListEntry &e : std::as_const(m_phoneList))
        if (!channel.isEmpty() && e.activeChannel == channel) {
            put(DeviceEventFrame::TrunkOffset, DeviceEventFrame::TrunkWidth, e.PHONENUM);
            break;
        }
    // cti_is_memory is set to 1 on every exchange call before the frame goes out.
    m_settings.cti_is_memory = 1;
    emit callAnnounced(frame.bytes);
    if (m_incoming)
        m_incoming(frame, m);
}

void ExchangeLink::updateSlot(const AmiMessage &m)
{
    const QString &callee = m.field(AmiMessage::Callerid2);
    // Calls out to a trunk and callees shorter than 3 characters are not tracked. The slot with
    // the callee's digit key is reused, otherwise the first free one. A slot that already has a
    // bound number is left alone until clearSlot releases it, and with every slot taken nothing is
    // stored.
    if (m.side == 2 || callee.size() < 3)
        return;
    const QString key = digits_only(callee);
    ExtensionSlot *slot = nullptr;
    for (ExtensionSlot &s : m_slots)
        if (!key.isEmpty() && s.key == key) {
            slot = &s;
            break;
        }
    if (!slot)
        for (ExtensionSlot &s : m_slots)
            if (s.key.isEmpty()) {
                slot = &s;
                break;
            }
    if (!slot || !slot->boundNumber.isEmpty())
        return;
    slot->side = m.side;
    slot->event_code = m.event_code;
    slot->detail_code = m.detail_code;
    slot->boundNumber = m.callerNumber.left(19);
    slot->callerNumber = m.callerNumber;
    slot->calleeNumber = m.calleeNumber;
    slot->channel1 = m.field(AmiMessage::Channel1);
    slot->channel2 = m.field(AmiMessage::Channel2);
    slot->uniqueid1 = m.field(AmiMessage::Uniqueid1);
    slot->uniqueid2 = m.field(AmiMessage::Uniqueid2);
    slot->key = key;
}

void ExchangeLink::resetPbxCallState(int part)
{
    // Part 0 clears everything, 1 the active party, 2 party1, 3 party2 and 4 the monitor fields.
    // ownPrefix is rebuilt every time (" 201 " gives "sip/201-"), so a changed setting takes
    // effect at the next reset.
    if (part == 0 || part == 4) {
        m_call.monitorChannel.clear();
        m_call.monitorUniqueid.clear();
        m_call.monitorFile.clear();
    }
    if (part == 0 || part == 1)
        m_call.active.clear();
    if (part == 0 || part == 2)
        m_call.party1.clear();
    if (part == 0 || part == 3)
        m_call.party2.clear();
    m_call.ownPrefix = QStringLiteral("sip/%1-").arg(m_settings.cti_keyphoneno.trimmed().toLower()).left(41);
}

// ---------------------------------------------------------------- traffic log

void ExchangeLink::logAmiTraffic(const QByteArray &text)
{
    // Nothing is written unless the traffic-log callback is set and returns true. The file is
    // opened and truncated on first use, so each log starts fresh after closeTrafficLog, and every
    // write is flushed at once. A failed open is tried again on the next write.
    if (!m_trafficLog || !m_trafficLog())
        return;
    if (!m_traffic) {
        const QString path = trafficLogPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        m_traffic = std::move(file);
    }
    m_traffic->write(text);
    m_traffic->flush();
}

void ExchangeLink::closeTrafficLog()
{
    if (m_traffic) {
        m_traffic->close();
        m_traffic.reset();
    }
}

} // namespace quorvic
