#pragma once

#include "telephony/devices/device_frames.h"
#include "telephony/exchange_call_event.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;

namespace quorvic {

struct CtiSettings;
struct PhoneListEntry;

// The exchange's manager interface is a text protocol: lines "key: value"
// ending in CR LF, a message ending with an empty line. Everything read is
// lower-cased.

// The banner the exchange sends on every connection; a login answers it.
inline constexpr char kAmiBanner[] = "asterisk call manager/";

// Cuts the first complete message (up to and including its blank line) out
// of the buffer into the message (zeroed first) and leaves the rest in the
// buffer. Leading CR and LF are skipped. False, with the buffer as it was
// (leading line ends dropped), when no complete message is buffered yet.
bool split_ami_message(QByteArray &buffer, AmiMessage &message);

// The value of a header line: the text after "name: " up to the next CR LF,
// where the name starts the message or follows a CR LF; a value ends before
// "<zombie>" or "<unknown>"; cut to 80 characters; empty when missing.
QString ami_field_value(const QByteArray &raw, const QByteArray &name);

// The actions, each one text sent with one write. Values that came from
// outside never carry CR or LF into an action (they are removed).
QByteArray ami_login_action(const QString &user, const QString &secret);
QByteArray ami_monitor_action(const QString &channel, const QString &file);
QByteArray ami_stop_monitor_action(const QString &channel);
// Empty when the number has no digits or the own extension none.
QByteArray ami_originate_action(const QString &ownExtension, const QString &number);
// An action or a received text as the traffic log shows it: the value of a
// "secret:" line replaced by stars.
QByteArray ami_log_text(const QByteArray &text);
// A part of a recording file name made of outside text: only letters,
// digits, '_' and '-' are kept (no separators, no dots).
QString ami_safe_name_part(const QString &text);

// What the exchange link remembers of the call in progress.
struct PbxParty
{
    QString number;   // 42
    QString channel;  // 42
    QString uniqueid; // 72
    void clear() { *this = PbxParty(); }
};
struct PbxCallState
{
    QString monitorChannel;  // 42
    QString monitorUniqueid; // 72
    QString monitorFile;     // 80, without its extension
    QString ownPrefix;       // "sip/<own extension>-"
    PbxParty active;         // the party being recorded
    PbxParty party1;         // callerid1, channel1, uniqueid1
    PbxParty party2;         // callerid2, channel2, uniqueid2
};

// One callee extension's last dial: the codes, the key (digits of the
// callee), the external number the call came from, numbers, channels and ids.
// A slot is never given up: a cleared slot keeps its key.
struct ExtensionSlot
{
    int side = -1;
    int event_code = -1;
    int detail_code = -1;
    QString key;
    QString boundNumber; // 20
    QString callerNumber;
    QString calleeNumber;
    QString channel1;
    QString channel2;
    QString uniqueid1;
    QString uniqueid2;
    bool cleared() const { return event_code == -1 && boundNumber.isEmpty(); }
};

// The link to the IP exchange's manager interface (csCtiClient, device kind
// 16): connect and reconnect through the main window's connect timer, the
// login on the banner, the messages joined across reads, the classification
// of events, the incoming call to the own extension, the outgoing calls and
// their states in the call log, recording by Monitor and StopMonitor, and
// dialling by Originate. The owner wires the signals to the caller panel and
// the hooks to the call handling.
class ExchangeLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int BufferLimit = 20479;
    static constexpr int ReadPiece = 2048;
    static constexpr int SlotCount = 100;
    static constexpr int RetryInterval = 5000;

    // The settings and the telephone list live in the session's telephony
    // state; the timer is the main window's one-shot connect timer.
    ExchangeLink(CtiSettings &settings, QList<PhoneListEntry> &phoneList, QTimer *connectTimer,
                 QObject *parent = nullptr);
    ~ExchangeLink() override;

    QTcpSocket *socket() const { return m_csCtiClient; }
    bool isActive() const;
    bool loggedIn() const { return m_loggedIn; }
    const PbxCallState &callState() const { return m_call; }
    const std::array<ExtensionSlot, SlotCount> &extensionSlots() const { return m_slots; }

    // Hooks. The incoming call (the frame built for the own extension and the
    // message); an outgoing call to log (false when it failed); the call-log
    // updates; a recording request (merge true: MERGE_, else DOWN_); whether
    // the central server link is up (the glyph is left to it then); whether
    // the traffic log is asked for (cbFsave); whether the debug file is
    // written (IS_DEBUG_MODE); whether a recording runs (the indicator).
    void setIncomingCallHandler(std::function<void(DeviceEventFrame &, const AmiMessage &)> h) { m_incoming = std::move(h); }
    void setOutgoingCallHandler(std::function<bool(const QString &, const AmiMessage &)> h) { m_outgoing = std::move(h); }
    void setStatusWriter(std::function<void(const QString &callersid, const QString &gubun)> w) { m_status = std::move(w); }
    void setRecordingFileWriter(std::function<void(const QString &sid, const QString &channel, const QString &file)> w)
    {
        m_recfile = std::move(w);
    }
    void setRecordingRequester(std::function<void(const QString &name, bool merge)> r) { m_request = std::move(r); }
    void setCurrentCallTalking(std::function<void()> f) { m_talking = std::move(f); }
    void setCentralLinkActive(std::function<bool()> f) { m_centralActive = std::move(f); }
    void setTrafficLogEnabled(std::function<bool()> f) { m_trafficLog = std::move(f); }
    void setDebugMode(std::function<bool()> f) { m_debugMode = std::move(f); }
    void setRecordingRunning(std::function<bool()> f) { m_recordingRunning = std::move(f); }

    // ConnectPbx: from the connect timer. An exchange given by its host name
    // is looked up in the background first (the state line says so).
    void connectPbx();
    // Closes the connection and stops reconnecting.
    void stop();
    // Originate to the number's digits from the own extension; true when the
    // whole action was written.
    bool sendAmiOriginate(const QString &number);
    // Monitor of a channel into "<time>.<caller>.<callee>" (refused without
    // is_info_save, while a recording runs, or without a unique id); true
    // when it was sent.
    bool sendAmiMonitor(const QString &uniqueId, const QString &callee, const QString &caller,
                        const QString &channel);
    void sendAmiStopMonitor(const QString &channel);
    // The record command for the exchange: the active party of the call.
    // False when no call's channel is known.
    bool startRecording();

    // The bound external number of an extension (the extension itself when
    // none is bound).
    QString boundNumber(const QString &extension) const;
    // The traffic log and debug files (under the program folder's Log).
    static QString trafficLogPath();
    static QString debugFilePath();

signals:
    void stateText(const QString &text, const QColor &colour);
    void subStateText(const QString &title, const QString &text, const QColor &colour);
    void stateGlyph(const QString &file, const QColor &colour);
    void socketsText(const QString &text);
    // The recording indicator code (12 recording, 13 ready, 21 answered
    // without recording, 22 finished).
    void recordState(int code);
    // The frame of an incoming call to the own extension, as announced.
    void callAnnounced(const QByteArray &frame);
    void loginAccepted();
    void loginRejected();

private:
    // Connects to the address (dotted IPv4); false, with a retry armed, when
    // the address or the port is no use.
    bool openPbxSocket(const QString &address);
    void showPbxConnecting(bool opened);
    void csCtiClientConnecting();
    void csCtiClientConnect();
    void csCtiClientRead();
    void csCtiClientDisconnect();
    void csCtiClientError();
    bool sendAmiText(const QByteArray &text);
    void sendAmiLogin();
    void processBuffer();
    void dispatch(AmiMessage &m);
    void handleAmiEvent(AmiMessage &m);
    void handleAmiCallState(AmiMessage &m);
    void finishAmiCall(const AmiMessage &m);
    void amiIncomingCall(const AmiMessage &m);
    void updateSlot(const AmiMessage &m);
    void copyParties(const AmiMessage &m);
    bool slotExists(const QString &extension) const;
    void clearSlot(ExtensionSlot &s, bool bound);
    void resetPbxCallState(int part);
    void logAmiTraffic(const QByteArray &text);
    void closeTrafficLog();
    void rearm(int interval);
    bool recordingRunning() const;

    CtiSettings &m_settings;
    QList<PhoneListEntry> &m_phoneList;
    QTimer *m_timer = nullptr;
    QTcpSocket *m_csCtiClient = nullptr;
    QByteArray m_buffer;
    PbxCallState m_call;
    std::array<ExtensionSlot, SlotCount> m_slots;
    std::unique_ptr<QFile> m_traffic;
    bool m_loggedIn = false;
    bool m_recording = false;
    bool m_alternate = false;
    bool m_stopping = false;
    QString m_address;
    int m_port = 0;
    int m_lookup = 0; // the host-name lookup whose answer is awaited

    std::function<void(DeviceEventFrame &, const AmiMessage &)> m_incoming;
    std::function<bool(const QString &, const AmiMessage &)> m_outgoing;
    std::function<void(const QString &, const QString &)> m_status;
    std::function<void(const QString &, const QString &, const QString &)> m_recfile;
    std::function<void(const QString &, bool)> m_request;
    std::function<void()> m_talking;
    std::function<bool()> m_centralActive;
    std::function<bool()> m_trafficLog;
    std::function<bool()> m_debugMode;
    std::function<bool()> m_recordingRunning;
};

} // namespace quorvic
