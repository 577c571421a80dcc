/*
 * Keeps the link to the central telephony server: a timer-driven connect step (with a background
 * host-name lookup), a registration line sent on each connect, and a read path that cuts the byte
 * stream into STX…ETX frames and routes them. Bracketed frames are server texts that set the
 * recording state or the server device kind. An event frame marked 'E' is held until a
 * caller-information frame of the right size follows, and the pair then goes to the incoming-call
 * handler. The m_stopping flag brackets every deliberate abort so the disconnect and error slots
 * stay silent and do not restart the timer.
 */
#include "telephony/devices/cti_server_link.h"

#include "base/text_functions.h"
#include "platform/host_info.h"
#include "telephony/cti_settings.h"

#include <QTcpSocket>
#include <QTimer>

namespace quorvic {

namespace {

const QColor kGreen(0x00, 0x80, 0x00);
const QColor kSilver(0xc0, 0xc0, 0xc0);
// Default period of the connect timer; stop() puts it back after rearm() has switched it to the
// retry period.
constexpr int kConnectInterval = 4000;
constexpr int kRetryInterval = 5000;
// The socket is drained in pieces of at most this many bytes, each fed to the frame reader as it
// comes.
constexpr qint64 kReadPiece = 1024;

} // namespace

// Example: keyphone "201", auto_recording 1, caller-ID mode 1 gives
// "KEYNO:201;RECMODE:RECON;CIDMODE:ALLCID;\n"; a mode other than 0, 1 or 2 leaves CIDMODE empty.
QByteArray cti_server_registration_line(const CtiSettings &cti)
{
    const QByteArray rec = cti.auto_recording == 1 ? "RECON" : "RECOFF";
    QByteArray cid;
    switch (cti.cti_keyphone_cid_mode) {
    case 0: cid = "MYCID"; break;
    case 1: cid = "ALLCID"; break;
    case 2: cid = "NOCID"; break;
    default: break;
    }
    return "KEYNO:" + cti.cti_keyphoneno.toLocal8Bit() + ";" + "RECMODE:" + rec + ";" + "CIDMODE:" + cid + ";" + "\n";
}

// Example: extension "1-2" keeps 2 digits, so the result is empty and dialViaCtiServer reports
// false.
QByteArray cti_server_dial_line(const QString &ownExtension, const QString &number)
{
    const QString own = digits_only(ownExtension);
    const QString dial = digits_only(number);
    if (own.size() < 3 || dial.size() < 3)
        return QByteArray();
    return "[CTISERVER_DIAL:" + own.toLatin1() + "/" + dial.toLatin1() + "\n";
}

// Trace: buffer "xy␂ab␂cd␃z" finds STX at 2 and ETX at 8; the last STX before the ETX is at 5, so
// "␂cd␃" is returned and the scan resumes at 9; "z" holds no STX, so the buffer is emptied.
QList<QByteArray> CtiServerFrameReader::feed(const QByteArray &bytes)
{
    QList<QByteArray> out;
    m_buffer += bytes;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = m_buffer.indexOf(kStx, pos);
        if (start < 0) {
            m_buffer.clear();
            break;
        }
        const qsizetype end = m_buffer.indexOf(kEtx, start + 1);
        if (end < 0) {
            if (m_buffer.size() - start > MaxFrame) {
                // A start that never ended within a frame's length is noise.
                pos = start + 1;
                continue;
            }
            // Keeps only the unfinished frame, dropping the bytes and any frames already taken
            // ahead of it.
            m_buffer = m_buffer.mid(start);
            break;
        }
        // A stray STX ahead of a frame belongs to no frame: the frame starts
        // at the last STX before its ETX.
        const qsizetype from = m_buffer.lastIndexOf(kStx, end);
        // A frame over MaxFrame is skipped, but the scan still moves past its ETX.
        if (end - from + 1 <= MaxFrame)
            out << m_buffer.mid(from, end - from + 1);
        pos = end + 1;
    }
    return out;
}

// With no timer given, the link makes its own at the connect period; either way its timeout runs
// the connect step.
CtiServerLink::CtiServerLink(CtiSettings &settings, int &serverDeviceKind, QTimer *timer, QObject *parent)
    : QObject(parent), m_settings(settings), m_serverDeviceKind(serverDeviceKind), m_timer(timer)
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setObjectName(QStringLiteral("timeCtireadconnection"));
        m_timer->setInterval(kConnectInterval);
    }
    connect(m_timer, &QTimer::timeout, this, &CtiServerLink::timeCtireadconnectionTimer);
    m_csCtiRead = new QTcpSocket(this);
    m_csCtiRead->setObjectName(QStringLiteral("csCtiRead"));
    connect(m_csCtiRead, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectingState)
            csCtiReadConnecting();
    });
    connect(m_csCtiRead, &QAbstractSocket::connected, this, &CtiServerLink::csCtiReadConnect);
    connect(m_csCtiRead, &QIODevice::readyRead, this, &CtiServerLink::csCtiReadRead);
    connect(m_csCtiRead, &QAbstractSocket::disconnected, this, &CtiServerLink::csCtiReadDisconnect);
    connect(m_csCtiRead, &QAbstractSocket::errorOccurred, this, &CtiServerLink::csCtiReadError);
}

// Signals are cut before the abort so the socket's disconnect and error slots do not run on an
// object being destroyed.
CtiServerLink::~CtiServerLink()
{
    m_stopping = true;
    m_csCtiRead->disconnect(this);
    m_csCtiRead->abort();
}

bool CtiServerLink::isActive() const
{
    return m_csCtiRead->state() == QAbstractSocket::ConnectedState;
}

// Does nothing after the destructor has begun, so no retry is armed on teardown.
void CtiServerLink::rearm(int interval)
{
    if (m_stopping)
        return;
    m_timer->setInterval(interval);
    m_timer->start();
}

void CtiServerLink::timeCtireadconnectionTimer()
{
    // The timer is stopped first, so a step that returns early (auto IP off or the user not
    // allowed) leaves the link idle until something restarts it.
    m_timer->stop();
    if (m_settings.is_autoip != 1)
        return;
    if (m_allowed && !m_allowed())
        return;
    // The abort of an old connection must not reach csCtiReadDisconnect, which would restart the
    // timer while this attempt is running.
    m_stopping = true;
    m_csCtiRead->abort();
    m_stopping = false;
    m_reader.clear();
    m_port = m_settings.main_port;
    const QString part = host_part(m_settings.main_ip, 42);
    // Each attempt takes a new number; stop() also bumps it, so only the callback of the latest
    // attempt connects.
    const int lookup = ++m_lookup;
    if (!is_host_name(part)) {
        connectTo(part);
        return;
    }
    // A name is looked up off the GUI thread; a stop or a newer attempt
    // meanwhile makes its answer stale.
    emit stateText(QStringLiteral("CTI-Server 주소를 찾는 중 : %1").arg(part), Qt::white);
    resolve_host_later(part, this, [this, lookup, part](const QString &address) {
        // A name that does not resolve is handed to the socket as it is,
        // whose own lookup then fails like a refused connection.
        if (lookup == m_lookup)
            connectTo(address.isEmpty() ? part : address);
    });
}

void CtiServerLink::connectTo(const QString &address)
{
    m_address = address;
    // An empty address or a port outside 1–65535 is reported and retried after the retry period
    // instead of reaching connectToHost.
    if (m_address.isEmpty() || m_port <= 0 || m_port > 65535) {
        emit stateText(QStringLiteral("발신자 확인 장치의 CtiServer 측 연결에 실패했습니다."), Qt::white);
        rearm(kRetryInterval);
        return;
    }
    m_csCtiRead->connectToHost(m_address, quint16(m_port));
}

// Resets the timer to the connect period, drops a pending lookup answer and any half-received
// frame or held event, all without the disconnect slot restarting the timer.
void CtiServerLink::stop()
{
    ++m_lookup;
    m_timer->stop();
    m_timer->setInterval(kConnectInterval);
    m_stopping = true;
    m_csCtiRead->abort();
    m_stopping = false;
    m_reader.clear();
    m_heldFrame.reset();
    m_heldInfo.reset();
}

void CtiServerLink::csCtiReadConnecting()
{
    emit socketsText(QStringLiteral("S-C[...]"));
    emit subStateText(QStringLiteral("연결중"), QStringLiteral("CTI-SERVER 시스템에 연결 중...."), Qt::white);
    emit stateGlyph(QStringLiteral("tel_on_color_28x28.bmp"), kGreen);
}

void CtiServerLink::csCtiReadConnect()
{
    emit socketsText(QStringLiteral("S◈C [Ok]"));
    emit stateText(QStringLiteral("연결 : CTI SERVER 시스템과 연결됨."), Qt::white);
    sendCtiServerRegistration();
}

// The count shown is the one before the increment: the first registration shows 1.
void CtiServerLink::sendCtiServerRegistration()
{
    m_timer->stop();
    m_settings.device_ready = 1;
    emit stateText(QStringLiteral("CTI 연동 정보 Server에 전송중 [ %1 회]").arg(m_registrations), Qt::white);
    ++m_registrations;
    const QByteArray line = cti_server_registration_line(m_settings);
    if (m_csCtiRead->write(line) != line.size())
        emit stateText(QStringLiteral("접속 정보 전송 실패"), Qt::white);
}

// Mode 2 is the NOCID setting of the registration line.
void CtiServerLink::csCtiReadRead()
{
    // Without caller IDs the server's bytes are still taken, so the socket
    // never fills; nothing of them is acted on.
    const bool ignore = m_settings.cti_keyphone_cid_mode == 2;
    while (m_csCtiRead->bytesAvailable() > 0) {
        const QByteArray piece = m_csCtiRead->read(kReadPiece);
        if (piece.isEmpty())
            break;
        if (ignore) {
            m_reader.clear();
            continue;
        }
        for (const QByteArray &frame : m_reader.feed(piece))
            handleFrame(frame);
    }
}

void CtiServerLink::handleFrame(const QByteArray &frame)
{
    if (frame.size() < 2)
        return;
    // A second byte of '[' marks a server text; other frames are told apart only by their exact
    // size.
    if (frame.at(1) == '[') {
        handleCtiServerText(frame);
        return;
    }
    // Any new event frame drops a held event and its info; an 'E' event waits for caller
    // information, other events go out at once without it.
    if (frame.size() == DeviceEventFrame::Size) {
        m_heldFrame.reset();
        m_heldInfo.reset();
        DeviceEventFrame event;
        event.bytes = frame;
        if (event.marker() == 'E') {
            m_heldFrame = event;
        } else if (m_incoming) {
            m_incoming(event, nullptr);
        }
        return;
    }
    // The info is delivered only with the held event, and both are cleared so one info never pairs
    // with two events.
    if (frame.size() == CallerInfoFrame::Size) {
        m_heldInfo = CallerInfoFrame(frame);
        // Caller information without its call event belongs to no call.
        if (!m_heldFrame)
            return;
        DeviceEventFrame event = *m_heldFrame;
        CallerInfoFrame info = *m_heldInfo;
        m_heldFrame.reset();
        m_heldInfo.reset();
        if (m_incoming)
            m_incoming(event, &info);
    }
}

void CtiServerLink::handleCtiServerText(const QByteArray &text)
{
    // A RECORD text with neither START nor STOP is ignored.
    if (text.contains("[RECORD:")) {
        if (text.contains("<START>"))
            emit recordState(12);
        else if (text.contains("<STOP>"))
            emit recordState(13);
        return;
    }
    static const QByteArray prefix = "[CTISERVER_DEVICE:";
    const qsizetype at = text.indexOf(prefix);
    if (at < 0 || !text.contains(']'))
        return;
    // Only the first 9 characters are parsed so the value fits an int; "[CTISERVER_DEVICE:07]"
    // stores 7, and a text without a number stores 0.
    const QString digits = digits_only(QString::fromLatin1(text.mid(at + prefix.size())));
    bool ok = false;
    const int kind = digits.left(9).toInt(&ok);
    m_serverDeviceKind = ok ? kind : 0;
    emit serverDeviceKindChanged(m_serverDeviceKind);
}

bool CtiServerLink::dialViaCtiServer(const QString &ownExtension, const QString &number)
{
    if (!isActive())
        return false;
    const QByteArray line = cti_server_dial_line(ownExtension, number);
    if (line.isEmpty())
        return false;
    // A failed send of a dial request is not reported.
    return m_csCtiRead->write(line) == line.size();
}

// The device is marked not ready on every disconnect, also a deliberate one; only an unexpected
// one restarts the timer and shows the off state.
void CtiServerLink::csCtiReadDisconnect()
{
    m_settings.device_ready = 0;
    m_heldFrame.reset();
    m_heldInfo.reset();
    if (m_stopping)
        return;
    // The timer restarts with whatever interval it last had, the retry period once rearm() has
    // run.
    m_timer->start();
    emit socketsText(QStringLiteral("S◇C [No]"));
    emit subStateText(QStringLiteral("종료"), QStringLiteral("CTI-Server 시스템과 연결이 종료되었습니다."), Qt::yellow);
    emit stateGlyph(QStringLiteral("tel_off_black_28x28.bmp"), kSilver);
}

void CtiServerLink::csCtiReadError()
{
    if (m_stopping)
        return;
    const QAbstractSocket::SocketError error = m_csCtiRead->error();
    const bool connectError = error == QAbstractSocket::ConnectionRefusedError
                              || error == QAbstractSocket::HostNotFoundError
                              || error == QAbstractSocket::SocketTimeoutError
                              || error == QAbstractSocket::NetworkError;
    // Connect failures alternate between two sub-state texts, the address and port first, so both
    // show over successive retries.
    if (connectError && m_csCtiRead->state() != QAbstractSocket::ConnectedState) {
        if (!m_alternate)
            emit subStateText(QStringLiteral("확인"), QStringLiteral("CTI-Server: %1 : %2").arg(m_address).arg(m_port),
                              Qt::red);
        else
            emit subStateText(QStringLiteral("오류"), QStringLiteral("CTI-Server 연결 실패. 환경 확인"), Qt::red);
        m_alternate = !m_alternate;
        emit stateGlyph(QStringLiteral("tel_off_black_28x28.bmp"), kSilver);
    }
    // Every error that is not part of a deliberate abort arms a retry, including errors on an
    // established connection.
    rearm(kRetryInterval);
}

} // namespace quorvic
