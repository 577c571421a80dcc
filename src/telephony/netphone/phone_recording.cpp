/*
 * Records the network telephone's call voice. The recorder asks the telephone to stream to a UDP
 * port five above the control port. It then splits the arriving packets into two payload files by
 * sender port and hands each finished recording to the merge tool through a timed request file.
 * PhoneRecorder is driven by the link's record answers and the window's buttons: startRecording
 * checks the call, sendRecord binds the socket and opens the files through startPayloadCapture
 * (which also makes sure a call-log row exists), and stopPhoneRecording closes the capture and
 * writes the hand-over request once. PayloadWriter keeps the two files roughly level, and A-law
 * voice is converted to mu-law before writing. The recorder is a single lazily created child of
 * the main window, reached through the free functions at the end.
 */
#include "telephony/netphone/phone_recording.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "platform/program_folder.h"
#include "shell/main_window.h"
#include "telephony/call_log.h"
#include "telephony/call_record.h"
#include "telephony/cti_settings.h"
#include "telephony/incoming_call.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_message.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkDatagram>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>

#include <array>

namespace quorvic {

namespace {

// ---------------------------------------------------------------- G.711 levels

// The linear level (16-bit scale) of an A-law code.
constexpr int alaw_level(quint8 code)
{
    // G.711 stores A-law codes with their even bits inverted, so undoing that comes first. For
    // example, code 0xD5 gives a = 0x80: segment 0, t = 0 + 8, sign bit set, so the level is +8.
    const int a = code ^ 0x55;
    int t = (a & 0x0f) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else if (segment == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (segment - 1);
    return (a & 0x80) ? t : -t;
}

// The mu-law code of a linear level (16-bit scale).
constexpr quint8 ulaw_code(int level)
{
    constexpr int kBias = 0x84;
    constexpr int kClip = 8159;
    constexpr int kSegmentEnd[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
    // Moves the 16-bit level to the 14-bit scale, folds the sign into the final mask and clips the
    // magnitude before adding the quarter-scale bias. For example, level 8 gives v = 2 + 33 = 35,
    // which is segment 0 with mantissa (35 >> 1) & 0x0F = 1, so the code is 0x01 ^ 0xFF = 0xFE.
    int v = level >> 2;
    int mask = 0xFF;
    if (v < 0) {
        v = -v;
        mask = 0x7F;
    }
    if (v > kClip)
        v = kClip;
    v += kBias >> 2;
    int segment = 8;
    for (int i = 0; i < 8; ++i) {
        if (v <= kSegmentEnd[i]) {
            segment = i;
            break;
        }
    }
    // Only a clipped magnitude plus bias (8159 + 33 = 0x2000) passes the last segment end; it
    // gives the largest code, 0x80 for positive levels and 0x00 for negative ones.
    if (segment >= 8)
        return quint8(0x7F ^ mask);
    return quint8(((segment << 4) | ((v >> (segment + 1)) & 0x0F)) ^ mask);
}

// The 128 magnitudes: entry i is the mu-law magnitude code (before the
// mu-law inversion) of the positive A-law code i ^ 0xD5.
constexpr std::array<quint8, 128> make_alaw_ulaw_table()
{
    std::array<quint8, 128> table{};
    for (int i = 0; i < 128; ++i)
        table[i] = quint8(ulaw_code(alaw_level(quint8(i ^ 0xD5))) ^ 0xFF);
    return table;
}

constexpr std::array<quint8, 128> kAlawUlaw = make_alaw_ulaw_table();

const QColor kWhite = Qt::white;
const QString kNobodyNumber = QStringLiteral("00000000000");
constexpr int kVoiceHeader = 12;
constexpr int kWholePacket = 80; // 10 ms of 8 kHz samples

// An empty name counts as success and writes no request file.
bool write_request_at(const QString &name, const QDateTime &when)
{
    if (name.isEmpty())
        return true;
    QDir().mkpath(program_path(kRequestFolder));
    return touch_request_file(recording_request_path(kPayloadPrefix, name, when));
}

CtiSettings &settings_of(PhoneLink &link)
{
    return link.state().cti;
}

} // namespace

// Both branches map the code to the index of the positive A-law code with the same magnitude: a
// negative code c gives c ^ 0x55, which equals (c ^ 0x80) ^ 0xD5. The result then takes the
// positive mu-law inversion (0xFF) or the negative one (0x7F). For example, 0xD5 maps to table[0]
// ^ 0xFF = 0xFE.
quint8 alaw_to_ulaw(quint8 code)
{
    if (code & 0x80)
        return quint8(kAlawUlaw[code ^ 0xD5] ^ 0xFF);
    return quint8(kAlawUlaw[code ^ 0x55] ^ 0x7F);
}

// ---------------------------------------------------------------- names and files

QString recording_number_text(const QString &number)
{
    // Keeps only digits, "*" and "#", and stops one short of the number capacity. For example,
    // "010-1234-5678" gives "01012345678".
    constexpr int kMax = PhoneCallInfo::kNumberCapacity - 1;
    QString out;
    for (const QChar c : number) {
        if (out.size() >= kMax)
            break;
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') || c == QLatin1Char('#'))
            out += c;
    }
    return out;
}

RecordingParties recording_parties(const PhoneSession &session, const QString &keyphoneno)
{
    RecordingParties p;
    // A direction of -1 marks an outgoing call. Its parties are this telephone's own key phone
    // number as caller and the dialled number as callee. An incoming call reverses the two.
    p.outgoing = session.direction == -1;
    const QString own = recording_number_text(digits_only(keyphoneno));
    if (p.outgoing) {
        p.id = session.outgoing.id;
        p.caller = own;
        p.callee = recording_number_text(session.outgoing.number);
    } else {
        p.id = session.incoming.id;
        // A caller whose number contains "nobody" is written as eleven zeros, so the file name
        // still has a numeric caller part.
        p.caller = session.incoming.number.contains(QLatin1String("nobody"))
                       ? kNobodyNumber
                       : recording_number_text(session.incoming.number);
        p.callee = own;
    }
    p.id = phone_session_text(p.id, PhoneCallInfo::kIdCapacity);
    return p;
}

QString phone_recording_name(const RecordingParties &parties, const QDateTime &start)
{
    // The name is the start time as yyyyMMdd_HHmmss, then the caller and the callee, joined by
    // underscores. The payload files and the merge request are all keyed by this name.
    return QStringLiteral("%1_%2_%3")
        .arg(start.toString(QStringLiteral("yyyyMMdd_HHmmss")), parties.caller, parties.callee);
}

QString voice_folder()
{
    return program_path(QStringLiteral("Data_Voice"));
}

QString payload_file_path(int channel, const QString &name)
{
    return voice_folder() + QStringLiteral("/c%1_%2.pld").arg(channel).arg(name);
}

int list_leftover_recordings(QStringList &list)
{
    list.clear();
    // Only channel 1 files are listed, because each recording always opens both channels under one
    // name. The result is sorted by name, ignoring case.
    const QStringList files =
        QDir(voice_folder()).entryList({QStringLiteral("c1_*.pld")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        // Drops the "c1_" prefix. A file named just "c1_.pld" gives an empty name and is skipped
        // by the end <= 0 test.
        const QString rest = file.mid(3);
        const qsizetype end = rest.indexOf(QLatin1String(".pld"), 0, Qt::CaseInsensitive);
        if (end <= 0)
            continue;
        list << rest.left(end);
    }
    return int(list.size());
}

bool write_payload_request(const QString &name)
{
    // The request is dated three seconds ahead of now.
    return write_request_at(name, Clock::now().addSecs(3));
}

bool finish_voice_recording(const QString &name, const QString &codec)
{
    // The request folder is created even for an empty name, before the early return.
    QDir().mkpath(program_path(kRequestFolder));
    if (name.isEmpty())
        return true;
    const bool ok = write_payload_request(name);
    wake_merge_tool(codec);
    return ok;
}

int finish_leftover_recordings(const QString &codec)
{
    QStringList names;
    if (list_leftover_recordings(names) == 0)
        return 0;
    // One moment for all of them: the requests of one start share their time.
    const QDateTime when = Clock::now().addSecs(3);
    // Writing failures are not counted: the return value is the number of leftover names found,
    // not the number of requests written.
    for (const QString &name : std::as_const(names))
        write_request_at(name, when);
    wake_merge_tool(codec);
    return int(names.size());
}

// ---------------------------------------------------------------- the payload writer

PayloadWriter::PayloadWriter() = default;

PayloadWriter::~PayloadWriter()
{
    close();
}

int PayloadWriter::open(const QString &name)
{
    // Reopening always closes the previous pair first, and on any failure both channels are closed
    // again. So either both files are open or neither is.
    close();
    m_error.clear();
    if (!is_safe_recording_name(name)) {
        m_error = QStringLiteral("bad recording name");
        return -1;
    }
    QDir().mkpath(voice_folder());
    for (int channel = 1; channel <= 2; ++channel) {
        auto file = std::make_unique<QFile>(payload_file_path(channel, name));
        // Truncate means a name that already exists loses its earlier payload.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = file->errorString();
            close();
            return -1;
        }
        Channel &c = m_channels[channel - 1];
        c.file = std::move(file);
        // A new recording never repeats the voice of the one before.
        c.last.clear();
    }
    return 1;
}

void PayloadWriter::close()
{
    for (Channel &c : m_channels) {
        if (c.file)
            c.file->close();
        c.file.reset();
    }
}

bool PayloadWriter::isOpen(int channel) const
{
    return (channel == 1 || channel == 2) && m_channels[channel - 1].file != nullptr;
}

bool PayloadWriter::anyOpen() const
{
    return isOpen(1) || isOpen(2);
}

qint64 PayloadWriter::position(int channel) const
{
    return isOpen(channel) ? m_channels[channel - 1].file->pos() : 0;
}

int PayloadWriter::write(int channel, QByteArrayView payload)
{
    if (!isOpen(channel))
        return -1;
    Channel &c = m_channels[channel - 1];
    const qsizetype length = payload.size();
    // An empty payload carries nothing and must not drive the padding.
    if (length == 0)
        return 1;
    // A payload that is not a whole number of 80-byte packets counts as damaged. It repeats the
    // channel's last packet, or writes nothing if the channel has none yet, and still reports
    // success. In that case last is not updated.
    if (length % kWholePacket != 0) {
        // Damaged: the channel's previous packet stands in for it.
        if (!c.last.isEmpty())
            c.file->write(c.last);
        return 1;
    }
    const QByteArray packet = payload.toByteArray();
    // A channel that has no packet yet is padded with its first one.
    const QByteArray pad = c.last.isEmpty() ? packet : c.last;
    // Index 2 - channel picks the other channel: channel 1 reads slot 1, and channel 2 reads slot
    // 0.
    const Channel &other = m_channels[2 - channel];
    if (other.file) {
        // Pads this channel until it is no more than two packets behind the other. For example,
        // with 80-byte packets, the other file at 800 and this one at 400, the target is 640: the
        // pad is written three times (480, 560, 640), and then the packet takes the file to 720.
        const qint64 target = other.file->pos() - 2 * length;
        while (c.file->pos() < target) {
            if (c.file->write(pad) != pad.size())
                break; // a full disk must not keep the loop going
        }
    }
    c.last = packet;
    c.file->write(packet);
    return 1;
}

// ---------------------------------------------------------------- the recorder

PhoneRecorder::PhoneRecorder(PhoneLink &link, MainWindow *window, QObject *parent)
    : QObject(parent), m_link(link), m_window(window)
{
    setObjectName(QStringLiteral("phoneRecorder"));
    m_socket = new QUdpSocket(this);
    m_socket->setObjectName(QStringLiteral("idudpRecording"));
    // The socket is only bound while a recording is being started, so readyRead fires only during
    // a capture.
    connect(m_socket, &QUdpSocket::readyRead, this, &PhoneRecorder::idudpRecordingUDPRead);
    connect(&link, &PhoneLink::phoneRecordAnswer, this, &PhoneRecorder::phoneRecordAnswer);
    connect(&link, &PhoneLink::recordControlsHideRequested, this, &PhoneRecorder::hideRecordControls);
}

PhoneRecorder::~PhoneRecorder() = default;

PhoneSession &PhoneRecorder::session()
{
    return m_link.session();
}

bool PhoneRecorder::fromPhone(const QHostAddress &sender) const
{
    // An empty or unparsable configured address gives a null address, and then no sender is
    // accepted. IPv4-mapped IPv6 senders are compared as plain IPv4.
    const QHostAddress phone(m_link.state().cti.voip_moimstone_ip.trimmed());
    return !phone.isNull() && phone.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
}

quint16 PhoneRecorder::recordingPort() const
{
    // Uses the server's actual bound port when it is open, and otherwise the configured port text.
    // For example, control port 5060 gives 5065. A missing port, or one that would pass 65535
    // after adding 5, gives 0, which sendRecord treats as failure.
    const int control = m_link.serverActive() ? int(m_link.idudpServer()->localPort())
                                              : int(phone_port_value(m_link.state().cti.voip_moimstone_port));
    if (control <= 0 || control + 5 > 65535)
        return 0;
    return quint16(control + 5);
}

void PhoneRecorder::startRecording()
{
    const PhoneSession &s = session();
    // Recording is offered only while the received message's subcommand is TALK.
    if (s.received_message.subCommand() != QLatin1String("TALK")) {
        m_link.showPhoneSubstate(QStringLiteral("확인"), kRecordOnlyInCallText, kWhite);
        return;
    }
    if (s.direction == -1) {
        // An outgoing number of four characters or fewer is treated as an extension and refused.
        // An incoming number needs at least five digits unless it is exactly "114": "1234" is
        // refused, "114" is allowed.
        if (s.outgoing.number.size() <= 4) {
            m_link.showPhoneSubstate(QStringLiteral("확인"), kNoExtensionRecordText, kWhite);
            return;
        }
        sendRecord(s.outgoing.phone_call_id, s.outgoing.number);
        return;
    }
    const QString digits = digits_only(s.incoming.number);
    if (digits.size() < 5 && digits != QLatin1String("114")) {
        m_link.showPhoneSubstate(QStringLiteral("확인"), kNoExtensionRecordText, kWhite);
        return;
    }
    sendRecord(s.incoming.phone_call_id, s.incoming.number);
}

bool PhoneRecorder::sendRecord(const QString &callid, const QString &number)
{
    // Any capture left from an earlier call is closed before rebinding, so the bind does not meet
    // the recorder's own socket. DontShareAddress also makes the bind fail if another socket holds
    // the port.
    closePayloadCapture();
    const quint16 port = recordingPort();
    bool ok = port != 0 && m_socket->bind(m_link.localAddress(), port, QAbstractSocket::DontShareAddress);
    if (ok)
        ok = startPayloadCapture();
    if (!ok) {
        closePayloadCapture();
        hideRecordControls();
        m_link.showPhoneSubstate(QStringLiteral("확인"), kRecordStartFailedText, kWhite);
        return false;
    }
    showRecordControls();
    // The RECORD request goes out only after the port is bound and the files are open. The first
    // voice packets therefore already have a place to go.
    m_link.sendRecord(callid, number, port);
    if (m_window)
        show_record_state(*m_window, 12);
    return true;
}

void PhoneRecorder::sendRecordStop()
{
    // With a window, the blinking record lamp decides whether a recording is running; without one,
    // an open payload file decides. The stop request is sent only in that case, but the local
    // capture is closed either way.
    const bool running = m_window ? record_blinking(*m_window) : m_writer.anyOpen();
    if (running)
        m_link.sendRecordStop();
    closePayloadCapture();
    if (m_window)
        show_record_state(*m_window, 13);
}

bool PhoneRecorder::startPayloadCapture()
{
    const RecordingParties parties = recording_parties(session(), settings_of(m_link).cti_keyphoneno);
    const QString name = phone_recording_name(parties, Clock::now());
    if (openPayloadFiles(name) != 1)
        return false;
    // Inserted and Existing both keep the capture. An existing row from the same call is only
    // pointed at the new file name.
    switch (ensureRecordingLogRow(parties, name)) {
    case LogRow::Inserted:
        break;
    case LogRow::Existing:
        setPhoneRecordingFile(name);
        break;
    case LogRow::Failed:
        // The recording would have no place in the log: it is not made, and
        // its empty files are not left for the merger.
        m_writer.close();
        QFile::remove(payload_file_path(1, name));
        QFile::remove(payload_file_path(2, name));
        session().recording_name.clear();
        m_handOverPending = false;
        return false;
    }
    return true;
}

PhoneRecorder::LogRow PhoneRecorder::ensureRecordingLogRow(const RecordingParties &parties, const QString &name)
{
    DataModule *dm = DataModule::instance();
    // No usable database means the recording cannot be logged, so startPayloadCapture discards it.
    if (!dm || !link_usable(dm->db()))
        return LogRow::Failed;
    const QSqlDatabase &db = dm->db();
    // The id is cut to the CALLERSID column width, so the count compares the same text the row
    // would hold.
    const QString id = parties.id.left(CallLog::columnWidth(QStringLiteral("CALLERSID")));
    // Without a call id no row can belong to the call (an empty id would
    // match every row that has none).
    if (!id.isEmpty()) {
        QSqlQuery q(db);
        if (!run_statement(db, q, QStringLiteral("SELECT COUNT(*) FROM cti WHERE CALLERSID = ? OR CALLEESID = ?"),
                           StatementKind::Read,
                           [&id](QSqlQuery &b) {
                               b.addBindValue(id);
                               b.addBindValue(id);
                           })
            || !q.next())
            return LogRow::Failed;
        if (q.value(0).toLongLong() > 0)
            return LogRow::Existing;
    }
    const QString number = format_phone(parties.outgoing ? parties.callee : parties.caller).trimmed();
    const SessionUser &user = dm->settings().user;
    CallRecord record;
    new_call_record(record, parties.outgoing ? kDirectionOutgoing : kDirectionIncoming, user);
    record.CIDOID = record.OID;
    record.CALLERSID = id;
    record.CALLEESID = id;
    record.RECFILE = name;
    record.TRUNKNUM = format_phone(settings_of(m_link).cti_keyphoneno);
    // A number of six characters or fewer reports Inserted without writing a row; the capture
    // still goes on.
    if (number.size() <= 6)
        return LogRow::Inserted;
    record.TELNO = number;
    record.CALLER = number;
    MemberSummary summary;
    bool failed = false;
    find_caller_rows(db, number, summary, &failed);
    // Members that can't be read, for whatever reason, keep the row (the
    // caller not looked up) until they can.
    take_member_summary(record, summary);
    // Looked up again when the kept row is written.
    record.callerNotLookedUp = failed;
    CallLog log(db, user.USERID, user.OFFICEID);
    if (const CallLog::Result r = log.writeCallLog(record, CallLog::InsertRecording);
        r != CallLog::Result::Written && r != CallLog::Result::Kept) {
        qWarning("recording row: %s", qPrintable(log.lastError()));
        return LogRow::Failed;
    }
    return LogRow::Inserted;
}

void PhoneRecorder::setPhoneRecordingFile(const QString &name)
{
    // Nothing is updated when is_autoip is 1, and nothing is updated without a call id, because an
    // empty id would match every row that has none.
    if (settings_of(m_link).is_autoip == 1)
        return;
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    const PhoneSession &s = session();
    const QString id = phone_session_text(s.direction == -1 ? s.outgoing.id : s.incoming.id,
                                          PhoneCallInfo::kIdCapacity)
                           .left(CallLog::columnWidth(QStringLiteral("CALLERSID")));
    if (id.isEmpty())
        return;
    // Every row the existence check found: by either leg's id. Kept while
    // the database does not take it.
    call_journal::Entry entry;
    entry.sql = QStringLiteral("UPDATE cti SET GUBUN = :g, RECFILE = :f WHERE CALLERSID = :sid OR CALLEESID = :sid2");
    entry.binds = {{QStringLiteral(":g"), kStateRecording},
                   {QStringLiteral(":f"), name.left(CallLog::columnWidth(QStringLiteral("RECFILE")))},
                   {QStringLiteral(":sid"), id},
                   {QStringLiteral(":sid2"), id}};
    keep_call_update(m_window, *dm, entry);
}

void PhoneRecorder::stopPhoneRecording()
{
    closePayloadCapture();
    // The hand-over flag makes the merge request happen once per opened recording, however often
    // stop is reached. It is cleared before the request is written.
    if (m_handOverPending) {
        m_handOverPending = false;
        finish_voice_recording(session().recording_name, settings_of(m_link).cti_codec);
    }
    resetRecordControls();
}

int PhoneRecorder::openPayloadFiles(const QString &name)
{
    PhoneSession &s = session();
    if (m_writer.open(name) != 1) {
        s.recording_name.clear();
        return -1;
    }
    // The session keeps the name cut to its capacity, and that cut name is what stopPhoneRecording
    // hands to the merge tool.
    s.recording_name = phone_session_text(name, PhoneSession::kRecordingNameCapacity);
    m_handOverPending = true;
    return 1;
}

void PhoneRecorder::closePayloadCapture()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->close();
    m_writer.close();
    PhoneSession &s = session();
    // Clearing both ports lets the next recording assign its channels again from the first sender
    // ports it sees.
    s.channel1_port = 0;
    s.channel2_port = 0;
}

void PhoneRecorder::idudpRecordingUDPRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        // A negative sender port, used by Qt for an unknown port, is passed on as 0.
        takeVoicePacket(datagram.data(), datagram.senderAddress(), quint16(qMax(0, datagram.senderPort())));
    }
}

bool PhoneRecorder::takeVoicePacket(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort)
{
    // Datagrams not from the configured telephone, or shorter than the 12-byte header, are dropped
    // before they can claim a channel.
    if (!fromPhone(sender) || datagram.size() < kVoiceHeader)
        return false;
    PhoneSession &s = session();
    int channel = 0;
    // The first sender port seen becomes channel 1 and the second distinct one channel 2. Packets
    // from any third port are dropped for the rest of the capture.
    if (s.channel1_port == 0 || s.channel1_port == senderPort) {
        s.channel1_port = senderPort;
        channel = 1;
    } else if (s.channel2_port == 0 || s.channel2_port == senderPort) {
        s.channel2_port = senderPort;
        channel = 2;
    } else {
        return false;
    }
    ++m_packetsTaken;
    QByteArray payload = datagram.mid(kVoiceHeader);
    // Codec 1 is the A-law stream, converted byte by byte so both files always hold mu-law.
    if (s.codec == 1)
        for (char &b : payload)
            b = char(alaw_to_ulaw(quint8(b)));
    // A 12-byte datagram leaves an empty payload. The writer accepts it, but it is reported as not
    // taken.
    return m_writer.write(channel, payload) == 1 && !payload.isEmpty();
}

void PhoneRecorder::phoneRecordAnswer(const PhoneMessage &message)
{
    PhoneSession &s = session();
    const QString reply = message.reply();
    const QString sub = message.subCommand().trimmed();
    // An ERROR answer stops the capture and still writes the hand-over request for whatever was
    // already recorded.
    if (reply == QLatin1String("ERROR")) {
        m_link.phoneErrorText(QStringLiteral("ERROR : "), message.error());
        stopPhoneRecording();
        return;
    }
    if (reply == QLatin1String("OK")) {
        bool numeric = false;
        const int port = sub.toInt(&numeric);
        // An OK whose subcommand is a number above 1000 means the telephone is streaming; the
        // number itself is not used as a port. The codec comes from the dial field, lower-cased.
        if (numeric && port > 1000) {
            // The telephone streams: it names the codec of its voice.
            s.codec_text = phone_session_text(message.dial().toLower(), PhoneSession::kCodecTextCapacity);
            if (s.codec_text.contains(QLatin1String("g.711a"))) {
                s.codec = 1;
                m_link.showPhoneSubstate(QStringLiteral("REC PT"), QStringLiteral("g.711a"), kWhite);
            } else if (s.codec_text.contains(QLatin1String("g.711u"))) {
                s.codec = 2;
                m_link.showPhoneSubstate(QStringLiteral("REC PT"), QStringLiteral("g.711u"), kWhite);
            } else {
                m_link.showPhoneSubstate(QStringLiteral("REC PT"), s.codec_text, kWhite);
            }
            // Files are normally already open from sendRecord. They are opened here only when the
            // streaming answer arrives without an open capture.
            if (!m_writer.isOpen(1) && !m_writer.isOpen(2)) {
                startPayloadCapture();
                m_link.showPhoneSubstate(QStringLiteral("REC"), QStringLiteral("녹취 시작"), kWhite);
            }
            return;
        }
        // OK with subcommand "0" means the telephone ended the recording.
        if (sub == QLatin1String("0")) {
            stopPhoneRecording();
            m_link.showPhoneSubstate(QStringLiteral("REC"), QStringLiteral("녹취 종료"), kWhite);
            return;
        }
    }
    // Any other answer, including an OK with an unexpected subcommand, is shown as an error.
    // sendRecordStop then closes the capture without writing a hand-over request.
    m_link.phoneErrorText(QStringLiteral("ERROR : "), message.error());
    sendRecordStop();
}

void PhoneRecorder::showRecordControls()
{
    // The start time is taken even without a window.
    m_recordingStart = Clock::now();
    if (!m_window)
        return;
    if (QToolButton *stop = recording_button(*m_window, "sbStop"))
        stop->show();
    if (QToolButton *record = recording_button(*m_window, "sbRecord"))
        record->hide();
    if (QTimer *timeRec = recording_blink_timer(*m_window))
        timeRec->start();
    main_recording(*m_window).mirrorOnEditor();
}

void PhoneRecorder::hideRecordControls()
{
    if (!m_window)
        return;
    if (QTimer *timeRec = recording_blink_timer(*m_window))
        timeRec->stop();
    for (const char *name : {"sbStop", "sbRecord"})
        if (QToolButton *button = recording_button(*m_window, name))
            button->hide();
    // With the blinking stopped "Rec ON" would stand still as if recording.
    show_rec_label_idle(recording_lamp(*m_window));
    main_recording(*m_window).mirrorOnEditor();
}

// ---------------------------------------------------------------- the main window's recorder

PhoneRecorder *find_phone_recorder(MainWindow &window)
{
    // Only a direct child named phoneRecorder counts, which is the name the constructor sets.
    return window.findChild<PhoneRecorder *>(QStringLiteral("phoneRecorder"), Qt::FindDirectChildrenOnly);
}

PhoneRecorder &phone_recorder(MainWindow &window)
{
    // The recorder is created on first use and parented to the window, so later calls find the
    // same one. Creating it needs the data module, which is asserted.
    if (PhoneRecorder *r = find_phone_recorder(window))
        return *r;
    DataModule *dm = DataModule::instance();
    Q_ASSERT(dm);
    PhoneLink &link = network_phone(window, telephony_state(*dm));
    return *new PhoneRecorder(link, &window, &window);
}

void send_record_stop(MainWindow &window)
{
    if (DataModule::instance())
        phone_recorder(window).sendRecordStop();
}

void stop_phone_recording(MainWindow &window)
{
    if (DataModule::instance())
        phone_recorder(window).stopPhoneRecording();
}

void register_phone_recording()
{
    // The recording branch's start is routed here, and only while a data module exists.
    register_recording_branch(13, [](MainWindow &w) {
        if (DataModule::instance())
            phone_recorder(w).startRecording();
    });
}

} // namespace quorvic
