#pragma once

#include "telephony/devices/device_frames.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;

namespace quorvic {

struct CtiSettings;

// The registration line sent on every connect to the central telephony
// server: own extension, recording mode and caller-ID mode.
QByteArray cti_server_registration_line(const CtiSettings &cti);
// The dial request for the own extension and the number (digits only); empty
// when either has fewer than 3 digits.
QByteArray cti_server_dial_line(const QString &ownExtension, const QString &number);

// Cuts STX ... ETX frames out of the server's byte stream. Bytes are kept
// across reads, so a frame split over several reads is joined. Bytes ahead of
// an STX are dropped. A frame longer than MaxFrame bytes is discarded, and so
// is a start that has gone MaxFrame bytes without its ETX; the pending bytes
// therefore never exceed MaxFrame.
class CtiServerFrameReader
{
public:
    static constexpr int MaxFrame = 1026;

    QList<QByteArray> feed(const QByteArray &bytes);
    QByteArray pending() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

// The link to the central telephony server (csCtiRead): the reconnect timer,
// the registration, the frames and texts it receives, the held call event
// awaiting its caller information, and the dial requests it sends. The
// owner wires the signals to the caller panel.
class CtiServerLink : public QObject
{
    Q_OBJECT
public:
    // The settings and the server device kind live in the session's
    // telephony state; the timer is the owner's timeCtireadconnection.
    CtiServerLink(CtiSettings &settings, int &serverDeviceKind, QTimer *timer, QObject *parent = nullptr);
    ~CtiServerLink() override;

    QTcpSocket *socket() const { return m_csCtiRead; }
    QTimer *timer() const { return m_timer; }
    bool isActive() const;
    // The number the next registration shows (1 before the first).
    int registrationCount() const { return m_registrations; }

    // A call event (with the caller information when one came) for the
    // incoming-call road.
    using IncomingHandler = std::function<void(DeviceEventFrame &frame, CallerInfoFrame *info)>;
    void setIncomingCallHandler(IncomingHandler handler) { m_incoming = std::move(handler); }
    // Whether the user may use the link; a user without it is never connected.
    void setLinkAllowed(std::function<bool()> allowed) { m_allowed = std::move(allowed); }

    // The connect step: a server given by its host name is looked up in the
    // background first (the state line says so), then connected.
    void timeCtireadconnectionTimer();
    // Closes the connection and stops reconnecting.
    void stop();
    // Sends the dial line while connected; true when it was written.
    bool dialViaCtiServer(const QString &ownExtension, const QString &number);
    void handleCtiServerText(const QByteArray &text);
    // One frame as cut from the stream.
    void handleFrame(const QByteArray &frame);

    bool hasHeldFrame() const { return m_heldFrame.has_value(); }

signals:
    void stateText(const QString &text, const QColor &colour);
    void subStateText(const QString &title, const QString &text, const QColor &colour);
    void stateGlyph(const QString &file, const QColor &colour);
    void socketsText(const QString &text);
    // The recording indicator code the server's notice asks for (12 start, 13 stop).
    void recordState(int code);
    // The server reported its device kind (already stored).
    void serverDeviceKindChanged(int kind);

private:
    void csCtiReadConnecting();
    void csCtiReadConnect();
    void csCtiReadRead();
    void csCtiReadDisconnect();
    void csCtiReadError();
    void sendCtiServerRegistration();
    void rearm(int interval);
    void connectTo(const QString &address);

    CtiSettings &m_settings;
    int &m_serverDeviceKind;
    QTimer *m_timer = nullptr;
    QTcpSocket *m_csCtiRead = nullptr;
    CtiServerFrameReader m_reader;
    std::optional<DeviceEventFrame> m_heldFrame;
    std::optional<CallerInfoFrame> m_heldInfo;
    IncomingHandler m_incoming;
    std::function<bool()> m_allowed;
    int m_registrations = 1;
    bool m_alternate = false;
    bool m_stopping = false;
    QString m_address;
    int m_port = 0;
    int m_lookup = 0; // the host-name lookup whose answer is awaited
};

} // namespace quorvic
