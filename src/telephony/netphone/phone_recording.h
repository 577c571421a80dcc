#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QUdpSocket;
class QWidget;

namespace quorvic {

class MainWindow;
class PhoneLink;
class PhoneMessage;
struct PhoneSession;

// ---------------------------------------------------------------- G.711

// One G.711 A-law code as the mu-law code of the same level.
quint8 alaw_to_ulaw(quint8 code);

// ---------------------------------------------------------------- names and files

// The parties of the call being recorded, as the recording and its log row
// name them.
struct RecordingParties
{
    bool outgoing = false; // the session's direction is -1
    QString id;            // the call's key in the call log (CALLERSID)
    QString caller;        // digits, '*' and '#' only
    QString callee;
};

// A telephone number as it may appear in a recording name: only its digits,
// '*' and '#', at most 21 of them (the session's number field). Whatever else
// the telephone sent (separators, "..") never reaches a file name.
QString recording_number_text(const QString &number);

// The parties of the session's call: for an outgoing call the own extension
// (digits of cti_keyphoneno), then the dialled number; otherwise the caller
// ("00000000000" when the telephone sent "nobody"), then the own extension.
RecordingParties recording_parties(const PhoneSession &session, const QString &keyphoneno);

// "yyyyMMdd_HHmmss_<caller>_<callee>".
QString phone_recording_name(const RecordingParties &parties, const QDateTime &start);

// The folder of the voice payload files: "Data_Voice" under the program folder.
QString voice_folder();
// "<voice folder>/c1_<name>.pld" (channel 1) or "c2_" (channel 2).
QString payload_file_path(int channel, const QString &name);

// The names of the recordings whose channel-1 payload file lies in the voice
// folder (the text after "c1_" up to the first ".pld"), sorted; the count.
int list_leftover_recordings(QStringList &list);

// The merger's request for a finished recording: the empty file
// "PAYLOAD_<now + 3 s>__<name>" in the request folder (made when missing).
// Nothing for an empty name. False when the file could not be made.
bool write_payload_request(const QString &name);
// The request, then the merger woken with the codec as its start argument.
bool finish_voice_recording(const QString &name, const QString &codec);
// A request for every recording left in the voice folder, then one wake-up
// when there was any. The payload files stay; the merger removes them.
// Returns the number of recordings handed over.
int finish_leftover_recordings(const QString &codec);

// ---------------------------------------------------------------- the payload writer

// The two channel files of a recording and their alignment. Each channel
// keeps its last whole packet: a damaged packet (a length that is not a
// whole number of 10 ms, 80 bytes) is replaced by it, and a channel that
// lags more than two packets behind the other is padded with it.
class PayloadWriter
{
public:
    PayloadWriter();
    ~PayloadWriter();

    // Creates both channel files of the name anew (the voice folder is made
    // when missing). 1 when both are open; otherwise neither stays open: -1.
    int open(const QString &name);
    void close();
    bool isOpen(int channel) const;
    bool anyOpen() const;
    // Where the channel's next byte goes (0 when closed).
    qint64 position(int channel) const;
    QString errorText() const { return m_error; }

    // Appends one payload to the channel's file: -1 when the channel has no
    // file, else 1. An empty payload writes nothing.
    int write(int channel, QByteArrayView payload);

private:
    struct Channel
    {
        std::unique_ptr<QFile> file;
        QByteArray last; // the last whole packet written
    };
    Channel m_channels[2];
    QString m_error;
};

// ---------------------------------------------------------------- the recorder

// The network telephone's recording on the main window: the voice port
// idudpRecording (the control port + 5), the two payload files, the record
// command for the telephone, its answers, and the record buttons. One lives
// as a child of the main window beside the telephone's link; without a main
// window (window null) only the buttons are left out.
class PhoneRecorder : public QObject
{
    Q_OBJECT
public:
    PhoneRecorder(PhoneLink &link, MainWindow *window, QObject *parent = nullptr);
    ~PhoneRecorder() override;

    // The record command for the network telephone: only while the call
    // talks, never between extensions, then sendRecord with the call's
    // telephone call id and number.
    void startRecording();

    // Opens the voice port and the payload files, makes sure the call log
    // has the recording, shows the record buttons and asks the telephone to
    // stream (RECORD with the voice port). False when anything of the start
    // failed: nothing is sent, nothing shown as recording.
    bool sendRecord(const QString &callid, const QString &number);
    // Asks the telephone to stop (only while a recording runs), closes the
    // capture; the indicator shows "Rec Off". No merge request: that follows
    // the telephone's confirmation.
    void sendRecordStop();
    // Names the recording, opens its files and gives it its log row.
    bool startPayloadCapture();

    enum class LogRow { Inserted, Existing, Failed };
    // Inserts the recording's row ("녹취") unless the call already has rows
    // (by CALLERSID or CALLEESID); a number of 6 characters or fewer gets
    // none. Failed on a database error.
    LogRow ensureRecordingLogRow(const RecordingParties &parties, const QString &name);
    // Marks the call's existing rows as recorded with the name (nothing with
    // is_autoip 1 or without a call id). Errors are ignored.
    void setPhoneRecordingFile(const QString &name);
    // Closes the capture, hands the recording to the merger (once per
    // capture) and hides the record buttons.
    void stopPhoneRecording();
    int openPayloadFiles(const QString &name);
    // Voice port off, both files closed, both channels forgotten.
    void closePayloadCapture();

    // Reads every waiting voice datagram.
    void idudpRecordingUDPRead();
    // One voice datagram: only from the telephone's address; the first
    // source port is channel 1, the first other one channel 2, any further
    // port is ignored; the 12-byte header is skipped, A-law converted to
    // mu-law. True when its payload went to a file.
    bool takeVoicePacket(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort);

    // The telephone's answers to RECORD.
    void phoneRecordAnswer(const PhoneMessage &message);

    void showRecordControls();
    void hideRecordControls();
    void resetRecordControls() { hideRecordControls(); }

    QUdpSocket *idudpRecording() const { return m_socket; }
    PayloadWriter &writer() { return m_writer; }
    QDateTime recordingStart() const { return m_recordingStart; }
    // Voice datagrams accepted so far (for watching the intake).
    int packetsTaken() const { return m_packetsTaken; }

private:
    PhoneSession &session();
    bool fromPhone(const QHostAddress &sender) const;
    quint16 recordingPort() const;

    PhoneLink &m_link;
    MainWindow *m_window = nullptr;
    QUdpSocket *m_socket = nullptr;
    PayloadWriter m_writer;
    QDateTime m_recordingStart;
    bool m_handOverPending = false; // files were opened and not yet handed over
    int m_packetsTaken = 0;
};

// The main window's recorder, made on first use with the telephone's link.
PhoneRecorder &phone_recorder(MainWindow &window);
PhoneRecorder *find_phone_recorder(MainWindow &window);

// What the call events and the record editor use:
// the hang-up (send_record_stop) and the telephone's abort or the editor's
// stop button (stop_phone_recording).
void send_record_stop(MainWindow &window);
void stop_phone_recording(MainWindow &window);

// Registers the network telephone's branch of the record command (kind 13).
void register_phone_recording();

inline const QString kRecordOnlyInCallText = QStringLiteral("녹취는 통화중에만 가능합니다.");
inline const QString kNoExtensionRecordText = QStringLiteral("내선 <-> 내선 통화는 녹취 되지 않습니다.");
inline const QString kRecordStartFailedText = QStringLiteral("녹취를 시작하지 못했습니다.");

} // namespace quorvic
