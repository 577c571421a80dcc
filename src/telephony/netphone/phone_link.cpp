/*
 * Runs the UDP conversation with the network telephone. A server socket bound to the configured
 * port receives; a client socket bound to a free local port sends, either to the telephone or,
 * during discovery, to a broadcast address. takeDatagram filters each datagram by size, protocol
 * and sender, stores it in the shared PhoneSession, and hands it to handlePhoneMessage. That
 * method answers unsolicited requests, dispatches by command, and emits signals for the rest of
 * the program. connectIpPhone is the entry point: it resets the session, opens both sockets and
 * sends REGISTER. Requests sent through sendPhoneMessage are supervised by timeSend, which resends
 * them and finally registers again.
 */
#include "telephony/netphone/phone_link.h"

#include "base/codepage.h"
#include "base/text_functions.h"
#include "telephony/cti_settings.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/telephony_state.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace quorvic {

namespace {

const QColor kWhite = Qt::white;
// Yellow marks error explanations; green is the glyph colour after a successful registration.
const QColor kYellow = Qt::yellow;
const QColor kGreen = QColor(0x00, 0x80, 0x00);

// Shown by both openPhoneServer and openPhoneClient when binding or the address fails.
QString connect_failed_text()
{
    return QStringLiteral("접속 실패 ( IP와 Port 번호를 다시 확인 )");
}

// The value of the leading digits; -1 when it is no port number.
int leading_port_value(const QString &text)
{
    // Example: "5060abc" gives 5060, "70000" gives -1 as soon as the value passes 65535, and "" or
    // "abc" give 0, not -1.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > 65535)
            return -1;
    }
    return int(value);
}

} // namespace

QString broadcast_address(const QString &address)
{
    QString copy = address.left(41);
    const qsizetype dot = copy.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return copy;
    copy.truncate(dot);
    return copy + QStringLiteral(".255");
}

quint16 phone_port_value(const QString &portText)
{
    const int value = leading_port_value(portText);
    // Texts that are no port, such as "70000", give 0.
    return value < 0 ? 0 : quint16(value);
}

PhoneLink::PhoneLink(TelephonyState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("phoneLink"));
    m_server = new QUdpSocket(this);
    m_server->setObjectName(QStringLiteral("idudpServer"));
    m_client = new QUdpSocket(this);
    m_client->setObjectName(QStringLiteral("idudpClient"));
    m_timeSend = new QTimer(this);
    m_timeSend->setObjectName(QStringLiteral("timeSend"));
    // timeSend starts at the first resend interval, and timeSendTimer sets it back there after
    // each supervised request ends.
    m_timeSend->setInterval(kResendIntervals[0]);
    m_timeReregist = new QTimer(this);
    m_timeReregist->setObjectName(QStringLiteral("timeReregist"));
    m_timeReregist->setInterval(kReregisterInterval);

    connect(m_server, &QUdpSocket::readyRead, this, &PhoneLink::idudpServerUDPRead);
    connect(m_server, &QUdpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { idudpServerStatus(m_server->errorString()); });
    connect(m_timeSend, &QTimer::timeout, this, &PhoneLink::timeSendTimer);
    connect(m_timeReregist, &QTimer::timeout, this, &PhoneLink::timeReregistTimer);
}

PhoneLink::~PhoneLink() = default;

PhoneSession &PhoneLink::session()
{
    return m_state.phoneSession;
}

bool PhoneLink::serverActive() const
{
    // Both sockets are bound, never connected, so BoundState is their working state.
    return m_server->state() == QAbstractSocket::BoundState;
}

bool PhoneLink::clientActive() const
{
    return m_client->state() == QAbstractSocket::BoundState;
}

// ---------------------------------------------------------------- state line

void PhoneLink::setStateLine(const QString &title, const QString &text, const QColor &colour)
{
    // The title is kept because timeReregistTimer reads it.
    m_title = title;
    m_text = text;
    m_colour = colour;
    emit stateLineChanged(title, text, colour);
}

void PhoneLink::showPhoneState(const QString &text, const QColor &colour)
{
    // A plain state has no title; a title shown earlier is cleared.
    setStateLine(QString(), text, colour);
}

void PhoneLink::showPhoneSubstate(const QString &title, const QString &text, const QColor &colour)
{
    setStateLine(title, text, colour);
}

void PhoneLink::phoneErrorText(const QString &title, const QString &error)
{
    // The error code becomes its explanation, shown in yellow.
    showPhoneSubstate(title, phone_error_explanation(error), kYellow);
}

void PhoneLink::clearFoundPhones(int flag)
{
    // The state line is always blanked; only flag 1 also empties the found-telephone table and
    // opens it again.
    showPhoneSubstate(QString(), QString(), kWhite);
    if (flag == 1) {
        m_state.mtUTP.clear();
        m_state.mtUTPOpen = true;
    }
}

// ---------------------------------------------------------------- the main window's side

void PhoneLink::connectIpPhone()
{
    // Settings are reloaded before the reset so the connection uses the current address, port and
    // number.
    if (m_loadSettings)
        m_loadSettings(m_state.cti);
    // Withcontrols 1: the recording controls are also asked to hide.
    resetPhoneSession(1);
    connectPhone();
}

void PhoneLink::idudpServerUDPRead()
{
    // A message may close the link (another workstation took the telephone).
    while (serverActive() && m_server->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_server->receiveDatagram();
        // An invalid datagram ends the loop; the rest waits for the next readyRead.
        if (!datagram.isValid())
            break;
        // receiveDatagram gives a negative port when none is known; it is clamped to 0.
        takeDatagram(datagram.data(), datagram.senderAddress(), quint16(qMax(0, datagram.senderPort())));
    }
}

bool PhoneLink::fromConfiguredPhone(const QHostAddress &sender) const
{
    // The configured address is parsed each time. When it is empty or not an address, the result
    // is null and nothing passes as the configured telephone.
    const QHostAddress phone(m_state.cti.voip_moimstone_ip.trimmed());
    return !phone.isNull() && phone.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
}

bool PhoneLink::isOwnAddress(const QHostAddress &sender) const
{
    // The client's own bound address is checked first; then every address of the host's
    // interfaces.
    const QHostAddress bound = m_client->localAddress();
    if (!bound.isNull() && bound.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4))
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.cbegin(), own.cend(), [&sender](const QHostAddress &a) {
        return a.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
    });
}

bool PhoneLink::takeDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort)
{
    // Any datagram stops the re-register timer, even one rejected below.
    m_timeReregist->stop();
    // Datagrams shorter than one message or 2048 bytes and longer are dropped.
    if (datagram.size() < PhoneMessage::kSize || datagram.size() >= 2048)
        return false;
    if (!phone_protocol_accepted(datagram))
        return false;
    const PhoneMessage message = PhoneMessage::fromBytes(datagram);
    const int code = phone_command_code(message.command());
    // Broadcast notifications are ignored.
    if (code == PhoneBcNotify)
        return false;
    // Only the configured telephone is listened to, whatever state the
    // client is in; while a discovery broadcasts and its search window is
    // open, other telephones' answers to it are let through as well. The
    // query itself comes back when it is sent to the own address or
    // network: a query, or anything from this host, is no telephone's answer.
    const bool discoveryAnswer = m_state.discoveryWindowOpen && clientActive() && m_clientBroadcast
                                 && code == PhoneQueryAlive && !message.reply().isEmpty()
                                 && !isOwnAddress(sender);
    if (!discoveryAnswer && !fromConfiguredPhone(sender))
        return false;
    PhoneSession &s = session();
    reset_phone_messages(s, 2);
    s.received_message = message;
    // handlePhoneMessage works on s.received_message, just set.
    handlePhoneMessage(sender, senderPort);
    return true;
}

void PhoneLink::idudpServerStatus(const QString &status)
{
    showPhoneSubstate(QStringLiteral("상태 : "), status, kWhite);
}

void PhoneLink::timeSendTimer()
{
    // The timer is stopped first, so each expiry acts once and only a resend starts it again.
    m_timeSend->stop();
    PhoneSession &s = session();
    const int code = phone_command_code(s.send_message.command());
    // Only REGISTER, UNREGISTER and INVITE are supervised; for any other command the timer just
    // stays stopped.
    if (code != PhoneRegister && code != PhoneUnregister && code != PhoneInvite)
        return;
    if (reply_received(s)) {
        s.resend_count = 0;
        m_timeSend->setInterval(kResendIntervals[0]);
        return;
    }
    // Trace for an INVITE with no answer: the first expiry sets the count to 1 and resends, the
    // second sets it to 2 and resends, and the third clears the count and registers again.
    // sendRegister does not start this timer.
    if (s.resend_count >= 2) {
        s.resend_count = 0;
        m_timeSend->setInterval(kResendIntervals[0]);
        sendRegister();
        return;
    }
    s.resend_count += 1;
    m_timeSend->setInterval(kResendIntervals[s.resend_count]);
    resendLastMessage();
    showPhoneSubstate(s.send_message.command(), QString::number(s.resend_count), kWhite);
}

void PhoneLink::timeReregistTimer()
{
    m_timeReregist->stop();
    // Only when the last state line title is "RECEIVE", which handlePhoneMessage sets from the
    // sub-command.
    if (m_title == QLatin1String("RECEIVE"))
        sendRegister();
}

// ---------------------------------------------------------------- link

void PhoneLink::resetPhoneSession(int withControls)
{
    PhoneSession &s = session();
    clearFoundPhones(1);
    reset_phone_messages(s, 0);
    if (serverActive())
        m_server->close();
    if (clientActive())
        m_client->close();
    m_serverBroadcast = false;
    m_clientBroadcast = false;
    s.register_errors = 0;
    s.channel1_port = 0;
    s.channel2_port = 0;
    // Restores the protocol name; the channel ports and the error count also start afresh.
    s.protocol_name = QString::fromLatin1(kPhoneProtocolName);
    if (withControls == 1)
        emit recordControlsHideRequested();
}

bool PhoneLink::connectPhone()
{
    PhoneSession &s = session();
    const CtiSettings &cti = m_state.cti;
    s.phone_address = phone_session_text(cti.voip_moimstone_ip, PhoneSession::kPhoneAddressCapacity);
    s.own_number = phone_session_text(digits_only(cti.cti_keyphoneno), PhoneSession::kOwnNumberCapacity);
    // Needs an address of at least ten characters and at least three digits of own number.
    // Example: own number "12" stops here, and no socket is opened.
    if (s.phone_address.size() < 10 || s.own_number.size() < 3)
        return false;
    // Server first, then the client to the same port, then REGISTER. A failure returns after the
    // state line shows the failed text.
    if (!openPhoneServer(cti.voip_moimstone_port, false))
        return false;
    if (!openPhoneClient(s.phone_address, cti.voip_moimstone_port, false))
        return false;
    sendRegister();
    return true;
}

bool PhoneLink::openPhoneServer(const QString &portText, bool broadcast)
{
    if (serverActive())
        m_server->close();
    m_serverBroadcast = broadcast;
    const int port = leading_port_value(portText);
    // DontShareAddress makes the bind fail when another socket holds the port.
    if (port < 0 || !m_server->bind(m_localAddress, quint16(port), QAbstractSocket::DontShareAddress)) {
        showPhoneSubstate(QStringLiteral("확인"), connect_failed_text(), kWhite);
        return false;
    }
    return true;
}

bool PhoneLink::openPhoneClient(const QString &address, const QString &portText, bool broadcast)
{
    // A client that is already bound keeps its host, port and broadcast setting; reopenPhoneClient
    // closes it first to change them.
    if (clientActive())
        return true;
    QString host = address;
    if (broadcast && m_state.discoveryFlag != 0)
        host = m_state.discoveryAddress.size() < 9 ? broadcast_address(address) : m_state.discoveryAddress;
    const QHostAddress hostAddress(host.trimmed());
    const int port = leading_port_value(portText);
    // Host, port and broadcast are kept even when the bind below fails.
    m_clientHost = hostAddress;
    m_clientPort = quint16(qMax(0, port));
    m_clientBroadcast = broadcast;
    // The client binds to a free local port; a host that is no address, or a port of 0 or less,
    // fails.
    if (hostAddress.isNull() || port <= 0 || !m_client->bind(m_localAddress, 0)) {
        showPhoneSubstate(QStringLiteral("확인"), connect_failed_text(), kWhite);
        return false;
    }
    return true;
}

void PhoneLink::reopenPhoneClient(const QString &address, const QString &portText, bool broadcast)
{
    if (clientActive())
        m_client->close();
    openPhoneClient(address, portText, broadcast);
}

void PhoneLink::closePhoneLinks()
{
    // Unlike resetPhoneSession this keeps register_errors and the broadcast flags; the sockets
    // close, the found table is emptied and opened again, and the state line is blanked.
    if (serverActive())
        m_server->close();
    if (clientActive())
        m_client->close();
    m_state.mtUTP.clear();
    m_state.mtUTPOpen = true;
    reset_phone_messages(session(), 0);
    clearFoundPhones(1);
}

bool PhoneLink::writeToClient(const QByteArray &bytes)
{
    if (!clientActive() || m_clientHost.isNull())
        return false;
    // Counts as sent only when the whole datagram was written.
    return m_client->writeDatagram(bytes, m_clientHost, m_clientPort) == bytes.size();
}

void PhoneLink::sendRegister()
{
    PhoneSession &s = session();
    reset_phone_messages(s, 1);
    // Sends go back to the telephone itself, replacing a broadcast target left by discovery.
    const QHostAddress phone(s.phone_address.trimmed());
    if (!phone.isNull())
        m_clientHost = phone;
    PhoneMessage &m = s.send_message;
    m.setText(PhoneMessage::Dial, s.own_number);
    s.sequence += 1;
    // Each request gets the next sequence number.
    m.setText(PhoneMessage::Sequence, QString::number(s.sequence));
    m.setText(PhoneMessage::Command, QStringLiteral("REGISTER"));
    // A call id in the last received message serves as the nonce. CallId then carries the
    // md5_digest of "address:password:nonce".
    const QByteArray nonce = s.received_message.raw(PhoneMessage::CallId);
    if (!nonce.isEmpty()) {
        // The digest text has room for 79 bytes; a longer one is cut there.
        QByteArray text = to_cp949(s.phone_address) + ':' + to_cp949(m_state.cti.voip_moimstone_password) + ':' + nonce;
        text.truncate(79);
        m.setRaw(PhoneMessage::CallId, md5_digest(text));
    }
    // Stored as sent only on success; REGISTER does not start the resend timer.
    if (writeToClient(m.bytes()))
        store_sent_message(s);
    else
        showPhoneSubstate(QStringLiteral("오류"), QStringLiteral("PC->PHONE  [REGISTER + PASSWORD]"), kWhite);
}

// ---------------------------------------------------------------- messages

void PhoneLink::sendPhoneMessage(const QString &command, const QString &subcommand, const QString &callid,
                                 const QString &display, const QString &dial)
{
    if (!clientActive()) {
        showPhoneSubstate(QStringLiteral("오류"), QStringLiteral("idudpClient->Active == false"), kWhite);
        return;
    }
    PhoneSession &s = session();
    // While two resends are outstanding, a new request is dropped and the count cleared, so the
    // following request goes out.
    if (s.resend_count >= 2) {
        s.resend_count = 0;
        return;
    }
    reset_phone_messages(s, 1);
    PhoneMessage &m = s.send_message;
    m.setText(PhoneMessage::Command, command);
    m.setText(PhoneMessage::SubCommand, subcommand);
    // Empty arguments leave their fields as the reset left them.
    if (!callid.isEmpty())
        m.setText(PhoneMessage::CallId, callid);
    if (!dial.isEmpty())
        m.setText(PhoneMessage::Dial, dial);
    if (!display.isEmpty())
        m.setText(PhoneMessage::Display, display);
    // A SEND sub-command also carries "HANDSET" in the SMS message field.
    if (subcommand == QLatin1String("SEND"))
        m.setText(PhoneMessage::SmsMessage, QStringLiteral("HANDSET"));
    s.sequence += 1;
    m.setText(PhoneMessage::Sequence, QString::number(s.sequence));
    if (!writeToClient(m.bytes())) {
        showPhoneSubstate(QStringLiteral("오류 :"),
                          QStringLiteral("%1 / %2  %3%4").arg(command, subcommand, callid, dial), kWhite);
        return;
    }
    // Supervision starts only after a successful write, and the message is kept for
    // resendLastMessage.
    m_timeSend->start();
    store_sent_message(s);
}

void PhoneLink::sendPhoneReply(const QString &reply)
{
    // No replies go out while the found-telephone table is closed.
    if (!m_state.mtUTPOpen)
        return;
    PhoneSession &s = session();
    reset_phone_messages(s, 1);
    const QHostAddress phone(s.phone_address.trimmed());
    if (!phone.isNull())
        m_clientHost = phone;
    PhoneMessage &m = s.send_message;
    const PhoneMessage &r = s.received_message;
    // Command, sub-command, sequence and call id are echoed byte for byte, so the telephone can
    // match the reply to its request.
    for (PhoneMessage::Field f : {PhoneMessage::Command, PhoneMessage::SubCommand, PhoneMessage::Sequence,
                                  PhoneMessage::CallId})
        m.setRaw(f, r.raw(f));
    m.setText(PhoneMessage::Reply, reply);
    if (!writeToClient(m.bytes()))
        showPhoneSubstate(QStringLiteral("확인"), QStringLiteral("PC->PHONE  [REPLY]"), kWhite);
}

void PhoneLink::resendLastMessage()
{
    if (!clientActive())
        return;
    const PhoneSession &s = session();
    // Resends the message store_sent_message kept last, then restarts the supervision.
    writeToClient(s.sent_ring[s.sent_index].bytes());
    m_timeSend->start();
}

void PhoneLink::sendQueryAlive()
{
    sendPhoneMessage(QStringLiteral("QUERYALIVE"), QString());
}

void PhoneLink::sendInvite(const QString &number)
{
    const QString prefix = m_state.cti.cti_prenum;
    // The prefix is added only to numbers of eight or more characters. Example: prefix "9" with
    // "01012345678" gives "901012345678"; "1234" stays as it is.
    const QString dial = (number.size() >= 8 && !prefix.isEmpty()) ? prefix + number : number;
    sendPhoneMessage(QStringLiteral("INVITE"), QStringLiteral("SEND"), QString(), QString(), dial);
}

void PhoneLink::sendBye()
{
    sendPhoneMessage(QStringLiteral("BYE"), QString());
}

namespace {

// sendSetConfig relies on this order matching its seven values.
const char *const kConfigNames[7] = {"RINGTONE_VOL",     "HANDSET_VOL",      "HEADSET_VOL",     "SPEAKER_VOL",
                                     "HANDSET_MIC_GAIN", "HEADSET_MIC_GAIN", "SPEAKER_MIC_GAIN"};

} // namespace

void PhoneLink::sendGetConfig()
{
    // One GET_CFG request per name, each with its own sequence number.
    for (const char *name : kConfigNames)
        sendPhoneMessage(QStringLiteral("GET_CFG"), QString::fromLatin1(name));
}

void PhoneLink::sendSetConfig()
{
    const CtiSettings &c = m_state.cti;
    const qint8 values[7] = {c.voip_moimstone_vol_rington, c.voip_moimstone_vol_handset,
                             c.voip_moimstone_vol_headset, c.voip_moimstone_vol_speaker,
                             c.voip_moimstone_mic_handset, c.voip_moimstone_mic_headset,
                             c.voip_moimstone_mic_speaker};
    for (int i = 0; i < 7; ++i)
        sendPhoneMessage(QStringLiteral("SET_CFG"), QString::fromLatin1(kConfigNames[i]), QString(), QString(),
                         QString::number(values[i]));
    *m_settingsChanged = 0;
}

void PhoneLink::sendRecord(const QString &callid, const QString &number, int recordingPort)
{
    // The sub-command carries the recording port; the sub-command "0" stops the recording.
    sendPhoneMessage(QStringLiteral("RECORD"), QString::number(recordingPort), callid, QString(), number);
}

void PhoneLink::sendRecordStop()
{
    sendPhoneMessage(QStringLiteral("RECORD"), QStringLiteral("0"));
}

// ---------------------------------------------------------------- dispatch

void PhoneLink::handlePhoneMessage(const QHostAddress &sender, quint16 senderPort)
{
    PhoneSession &s = session();
    const PhoneMessage &r = s.received_message;
    const int code = phone_command_code(r.command());
    // Duplicates are dropped and the rest stored, except QUERYALIVE answers, of which a discovery
    // gets many.
    if (code != PhoneQueryAlive) {
        if (is_duplicate_message(s) >= 0)
            return;
        store_received_message(s);
    }
    // A message that matches none of the sent ones is a request from the telephone and gets an OK
    // reply.
    const bool answer = find_sent_message(s) >= 0;
    if (!answer) {
        sendPhoneReply(QStringLiteral("OK"));
    } else if (reply_received(s)) {
        // The supervised request is answered: the next request starts its
        // supervision afresh (a count left at 2 would drop it unsent).
        s.resend_count = 0;
        m_timeSend->setInterval(kResendIntervals[0]);
    }
    const QString callId = r.callId();
    if (!callId.isEmpty()) {
        // A reported call id replaces both calls' phone_call_id, including the dialled digits
        // onPhoneDialing put there.
        s.outgoing.phone_call_id = phone_session_text(callId, PhoneCallInfo::kPhoneCallIdCapacity);
        s.incoming.phone_call_id = s.outgoing.phone_call_id;
    }
    keep_last_message(s, 4);
    // The sub-command becomes the state-line title that timeReregistTimer checks.
    setStateLine(r.subCommand(), QString(), kWhite);

    // A copy: the handlers may build and send messages that reuse the session.
    const PhoneMessage message = r;
    switch (code) {
    case PhoneQueryAlive:
        // Discovery answers go out as phoneFound with the sender's address and port.
        emit phoneFound(message, sender, senderPort);
        showPhoneState(QStringLiteral("전화기 검색"), kWhite);
        break;
    case PhoneRegister:
        handleRegisterAnswer();
        break;
    case PhoneUnregister:
        if (message.reply() == QLatin1String("OK"))
            showPhoneState(QStringLiteral("전화기 등록 취소"), kWhite);
        break;
    case PhoneInvite:
        // An answer to the workstation's own INVITE only shows its result. An INVITE from the
        // telephone with RECEIVE is a ring and is passed on.
        if (answer) {
            if (message.reply() == QLatin1String("OK"))
                showPhoneSubstate(message.subCommand(), message.reply(), kWhite);
            else if (message.reply() == QLatin1String("ERROR"))
                phoneErrorText(message.subCommand(), message.error());
        } else if (message.subCommand() == QLatin1String("RECEIVE")) {
            emit phoneInvite(message);
        }
        break;
    case PhoneBye:
        emit phoneBye(message);
        break;
    case PhoneRecord:
        emit phoneRecordAnswer(message);
        break;
    case PhoneNotify:
        emit phoneNotify(message);
        break;
    case PhoneTimeout:
        // The telephone reports a timeout, and the link registers again.
        sendRegister();
        break;
    default:
        break;
    }
    // Any error field is shown last, replacing the state line set by the dispatch.
    if (!message.error().isEmpty())
        phoneErrorText(QStringLiteral("ERROR : "), message.error());
}

void PhoneLink::handleRegisterAnswer()
{
    PhoneSession &s = session();
    // A copy, since the configuration sends below reset and reuse the session's messages.
    const PhoneMessage answer = s.received_message;
    const QString reply = answer.reply();
    if (reply == QLatin1String("OK")) {
        s.register_errors = 0;
        // The own number is taken from the answer's DIAL, replacing the configured one.
        s.own_number = phone_session_text(answer.dial(), PhoneSession::kOwnNumberCapacity);
        showPhoneState(QStringLiteral("전화기 등록 완료"), kWhite);
        m_glyph = QStringLiteral("tel_on_color_28x28.bmp");
        emit stateGlyphChanged(m_glyph, kGreen);
        emit registered();
        // Changed settings are pushed to the telephone; otherwise its current values are asked
        // for.
        if (*m_settingsChanged == 1)
            sendSetConfig();
        else
            sendGetConfig();
        return;
    }
    if (reply == QLatin1String("ERROR")) {
        // Trace: errors 0, 1 and 2 each register again and count up, and at 3 no more retries are
        // made. The count keeps rising to 1000 and is cleared only by an OK or a reset.
        const bool retry = s.register_errors < 3;
        if (s.register_errors < 1000)
            s.register_errors += 1;
        if (retry)
            sendRegister();
    }
    // Shown for every reply other than OK, including an ERROR that was just retried.
    showPhoneSubstate(QStringLiteral("ERROR"), QStringLiteral("전화기 등록 (등록정보 요청)"), kWhite);
}

} // namespace quorvic
