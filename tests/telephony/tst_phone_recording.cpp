/*
 * Integration tests of the network telephone's call recording, run against a simulated telephone
 * peer, a test database and the sox tool. initTestCase points the configuration and runtime
 * folders at temporary directories, makes a one-second 1000 Hz A-law tone, opens the data module
 * and adds one member. The first test must run while no window exists, because the window's first
 * showing hands over leftover recordings; ensureWindow then creates the window once for all later
 * tests. init reapplies the telephone settings only once the window exists, so tests that create
 * it call init themselves afterwards. Helpers read and write files, run sox, and render payload
 * files as runs of equal bytes.
 */
#include "netphone_peer.h"

#include "support/dm_fixture.h"
#include "support/program_stubs.h"
#include "support/screenshots.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "members/windows/record_editor.h"
#include "platform/instance_channel.h"
#include "shell/main_window.h"
#include "telephony/call_journal.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_recording.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QToolButton>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace quorvic;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file shows up as a mismatch
// in the comparison.
QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first, so files can go into a voice folder that does not exist
    // yet. The result is true only if every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs sox with the arguments; true when it ended well.
bool run_sox(const QStringList &args, QByteArray *output = nullptr)
{
    // The channels are merged so that the stat report is read whichever stream sox writes it to.
    QProcess sox;
    sox.setProcessChannelMode(QProcess::MergedChannels);
    sox.start(QStringLiteral("sox"), args);
    // Waits up to 60 s and returns false if sox fails to start, times out or exits with an error.
    if (!sox.waitForFinished(60000))
        return false;
    if (output)
        *output = sox.readAll();
    return sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

// The file's bytes as runs of equal bytes: "1x160 2x100".
QString runs(const QByteArray &bytes)
{
    // For example, 160 bytes of 1 followed by 100 of 2 give "1x160 2x100"; empty input gives "".
    QStringList out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        qsizetype j = i;
        // j moves past every byte equal to bytes[i], then i jumps to j, so each byte is counted
        // once.
        while (j < bytes.size() && bytes[j] == bytes[i])
            ++j;
        out << QStringLiteral("%1x%2").arg(int(quint8(bytes[i]))).arg(j - i);
        i = j;
    }
    return out.join(QLatin1Char(' '));
}

// The rough frequency sox finds in a raw mu-law file.
int rough_frequency(const QString &ulawFile)
{
    QByteArray out;
    // The file is read as raw 8000 Hz mono mu-law, written to the null output "-n", and analysed
    // by the stat effect. The result is -1 if sox fails or prints no rough frequency.
    if (!run_sox({QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QStringLiteral("8000"),
                  QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-e"), QStringLiteral("u-law"), ulawFile,
                  QStringLiteral("-n"), QStringLiteral("stat")},
                 &out))
        return -1;
    // Static, so the pattern is compiled only once.
    static const QRegularExpression rough(QStringLiteral("Rough\\s+frequency:\\s+(\\d+)"));
    const auto m = rough.match(QString::fromLatin1(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// The network telephone's recording: the voice port beside the control
// port, the two payload files and their alignment, the recording's call-log
// row, the telephone's answers, the merger's requests and the record
// buttons of the caller panel, against the simulated telephone, MariaDB and
// sox.
class TestPhoneRecording : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    // The temporary folders hold XDG_RUNTIME_DIR and the test's own sox files (the tone and
    // converted copies).
    QTemporaryDir m_runtime;
    QTemporaryDir m_tmp;
    qtest::TestDatabase m_db;
    // The program folder, which holds Data_Voice and the merger's request folder.
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    // Created lazily by ensureWindow and kept for every later test.
    std::unique_ptr<MainWindow> m_w;
    QString m_tone; // one second of 1000 Hz, A-law

    // recorder() and link() need m_w, so they can be used only after ensureWindow.
    TelephonyState &state() { return telephony_state(*m_dm); }
    PhoneSession &session() { return state().phoneSession; }
    PhoneRecorder &recorder() { return phone_recorder(*m_w); }
    PhoneLink &link() { return network_phone(*m_w, state()); }
    QString voiceFolder() { return m_home->filePath(QStringLiteral("Data_Voice")); }
    QString requestFolder() { return m_home->filePath(kRequestFolder); }
    // The request files are sorted by name, so requests made at the same time come out in
    // recording-name order.
    QStringList requests() { return QDir(requestFolder()).entryList(QDir::Files, QDir::Name); }
    template <typename T> T *child(QWidget *w, const char *name) { return w->findChild<T *>(QLatin1String(name)); }
    QString buttons(QWidget *w) { return qtest::record_controls_shown(w); }
    // Returns the first column of each row as text. A failing query returns a single "error: "
    // entry with the SQL, so a comparison fails and shows the query.
    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(m_dm->db());
        if (!q.exec(sql))
            return {QStringLiteral("error: ") + sql};
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void clearVoice()
    {
        QDir(voiceFolder()).removeRecursively();
    }

    // The main window, shown once: its first showing runs the telephony
    // steps, the hand-over of leftover recordings among them.
    void ensureWindow()
    {
        // Only the first call builds the window.
        if (m_w)
            return;
        m_w = std::make_unique<MainWindow>();
        // Closing the window neither quits nor asks, so cleanupTestCase can simply destroy it.
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        main_telephony(*m_w);
    }

    // The telephone's settings, an incoming call from 010-1234-5678 that
    // talks, and a registered link.
    void setCall(int direction, const QString &number, const QString &id)
    {
        PhoneSession &s = session();
        // A direction of -1 fills the outgoing party and anything else fills the incoming one.
        // Both are cleared first, so no party from an earlier test remains.
        s.direction = direction;
        s.incoming.clear();
        s.outgoing.clear();
        PhoneCallInfo &call = direction == -1 ? s.outgoing : s.incoming;
        call.number = number;
        call.id = id;
        // RECORD carries this id hex-encoded, and recordsACall decodes it to "ph-" plus the id.
        call.phone_call_id = QStringLiteral("ph-") + id;
        // The TALK sub-command is what the record command checks to see that a call is in
        // progress; a RING call is refused.
        s.received_message.setText(PhoneMessage::SubCommand, QStringLiteral("TALK"));
    }
    std::unique_ptr<qtest::NetPhonePeer> connectPhone()
    {
        // The peer expects the same password that init puts in the settings and plays the tone
        // file as voice.
        auto phone = std::make_unique<qtest::NetPhonePeer>(
            QStringList{QStringLiteral("--password"), QStringLiteral("s3cret"), QStringLiteral("--tone"), m_tone});
        // Returns null on any failure, so the caller's QVERIFY(phone) fails.
        if (!phone->ok())
            return nullptr;
        CtiSettings &cti = state().cti;
        // The peer's control port becomes the configured port; the voice port the recorder opens
        // is this port plus 5.
        cti.voip_moimstone_port = phone->portText();
        link().startTelephony();
        if (!link().connectPhone())
            return nullptr;
        // Waits up to 8 s for the connected state glyph and for the peer to have received seven
        // GET_CFG requests.
        if (!QTest::qWaitFor([&] { return link().stateGlyph() == QLatin1String("tel_on_color_28x28.bmp"); }, 8000)
            || !phone->waitForReceived(QStringLiteral("GET_CFG"), 7))
            return nullptr;
        // A request of the telephone after the settings' answers: once it is
        // the last message received, nothing of the registration is pending.
        if (!phone->command(QStringLiteral("request NOTIFY MARK"))
            || !QTest::qWaitFor([&] { return session().received_message.subCommand() == QLatin1String("MARK"); },
                                5000))
            return nullptr;
        return phone;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Settings and runtime files go to temporary folders so the tests leave the user's own
        // untouched.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY(m_tmp.isValid());
        m_tone = m_tmp.filePath(QStringLiteral("tone.al"));
        // One second at 8000 Hz gives 8000 raw A-law bytes, the length recordsACall later checks
        // after conversion.
        QVERIFY(run_sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                         QStringLiteral("1"), QStringLiteral("-e"), QStringLiteral("a-law"), QStringLiteral("-t"),
                         QStringLiteral("raw"), m_tone, QStringLiteral("synth"), QStringLiteral("1"),
                         QStringLiteral("sine"), QStringLiteral("1000")}));
        m_home = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_home->isValid());
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(*m_home, m_db), qPrintable(m_dm.error()));
        // The user id and name that the recording's log row is written with.
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        m_dm->settings().user.WRITEOK = 1;
        // The only member. The incoming number 010-1234-5678 is looked up against this HPHONE
        // layout, which gives the name and ADDROID checked in the log-row tests.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, HPHONE) "
                                         "VALUES ('m-kim', '김철수', '한빛협동조합', '010)1234-5678')")));
        // The telephony steps are registered before any window exists, so the first showing can
        // run them.
        register_telephony_steps();
    }
    void cleanupTestCase()
    {
        // The window goes before its steps are cleared and before the database is closed.
        m_w.reset();
        clear_main_window_steps();
        m_dm.close();
        Clock::clearOverride();
    }
    void init()
    {
        // Before ensureWindow there is no telephony state to set up; leftoversAtFirstShow relies
        // on running with no window.
        if (!m_w)
            return;
        CtiSettings &cti = state().cti;
        cti.autorun = 1;
        cti.is_autoip = 0;
        cti.cti_use_record = 1;
        cti.device_offset = 13;
        cti.cti_codec = QStringLiteral("ul");
        cti.cti_keyphoneno = QStringLiteral("20-01");
        cti.voip_moimstone_ip = QStringLiteral("127.0.0.10");
        cti.voip_moimstone_password = QStringLiteral("s3cret");
        // A port set earlier by connectPhone or useFreePort is kept; 7531 is used only when none
        // is set.
        if (cti.voip_moimstone_port.isEmpty())
            cti.voip_moimstone_port = QStringLiteral("7531");
        link().setLocalAddress(QHostAddress(QStringLiteral("127.0.0.1")));
        // The codec is reset to 0 so that each test sees the telephone's answer change it: to 1
        // for A-law in recordsACall and to 2 for mu-law in telephoneAnswers.
        session().codec = 0;
        dialogs::reset();
    }
    void cleanup()
    {
        if (m_w) {
            // Closes the voice capture and the links so the next test can bind the same ports.
            recorder().closePayloadCapture();
            link().closePhoneLinks();
        }
        // Clears the fixed time so it does not carry into the next test.
        Clock::clearOverride();
    }

    // ------------------------------------------------------------ leftovers

    // Recordings left in the voice folder by an earlier run: the first
    // showing writes one request each, all with one time, and wakes the
    // merger once; the payload files stay.
    void leftoversAtFirstShow()
    {
        // The test needs a window that has never been shown, so it must run first.
        QVERIFY(!m_w);
        // Only the 0900 and 0915 recordings have a channel-1 file ("C1_" counts despite its case);
        // the 0930 one has only c2, and notes.txt is not a payload, so two names are expected.
        for (const char *file : {"c1_20160101_090000_0101_2001.pld", "c2_20160101_090000_0101_2001.pld",
                                 "C1_20160101_091500_0102_2001.pld", "c2_20160101_093000_0103_2001.pld",
                                 "notes.txt"})
            QVERIFY(write_file(voiceFolder() + QLatin1Char('/') + QLatin1String(file), "x"));
        QStringList names;
        QCOMPARE(list_leftover_recordings(names), 2);
        QCOMPARE(names, (QStringList{"20160101_090000_0101_2001", "20160101_091500_0102_2001"}));

        // The clock is fixed at 10:15:40, and the requests are named three seconds later, at
        // 10:15:43.
        Clock::setOverride(QDateTime(QDate(2016, 1, 2), QTime(10, 15, 40)));
        qtest::MergerWindow merger;
        merger.start();
        // Waits until the merger is either listening or done, then requires that it is listening.
        QTRY_VERIFY(merger.listening || merger.done);
        QVERIFY(merger.listening);
        ensureWindow();
        QCOMPARE(requests(), (QStringList{"PAYLOAD_20160102_101543__20160101_090000_0101_2001",
                                          "PAYLOAD_20160102_101543__20160101_091500_0102_2001"}));
        // Both requests wake the merger only once; the 200 ms wait shows that no second wake-up
        // follows.
        QTRY_COMPARE(merger.wakeUps.load(), 1);
        QTest::qWait(200);
        QCOMPARE(merger.wakeUps.load(), 1);
        merger.quit();
        QVERIFY(merger.wait(5000));
        QVERIFY(QFileInfo::exists(voiceFolder() + QStringLiteral("/c1_20160101_090000_0101_2001.pld")));
        clearVoice();
        QDir(requestFolder()).removeRecursively();
    }

    // ------------------------------------------------------------ G.711

    // Every A-law code becomes the mu-law code sox makes of it.
    void alawToUlawMatchesSox()
    {
        // One byte of every A-law code, 0 to 255, in order.
        QByteArray all(256, 0);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString in = m_tmp.filePath(QStringLiteral("all.al"));
        const QString out = m_tmp.filePath(QStringLiteral("all.ul"));
        QVERIFY(write_file(in, all));
        // -D turns off dithering, so sox's conversion is exact and can be compared byte for byte.
        QVERIFY(run_sox({QStringLiteral("-D"), QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                         QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-e"),
                         QStringLiteral("a-law"), in, QStringLiteral("-t"), QStringLiteral("raw"),
                         QStringLiteral("-e"), QStringLiteral("u-law"), out}));
        const QByteArray expected = file_bytes(out);
        QCOMPARE(expected.size(), 256);
        for (int i = 0; i < 256; ++i)
            QVERIFY2(alaw_to_ulaw(quint8(i)) == quint8(expected[i]),
                     qPrintable(QStringLiteral("A-law %1: %2, sox %3")
                                    .arg(i)
                                    .arg(alaw_to_ulaw(quint8(i)))
                                    .arg(quint8(expected[i]))));
    }

    // ------------------------------------------------------------ names

    void recordingNames_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("callee");
        // The caller is the digits of the number, and a number without digits becomes eleven
        // zeros. Directory parts of the number are dropped. The own side is the key-phone number
        // "20-01" without its dash, 2001.
        QTest::newRow("incoming") << 1 << "010-1234-5678" << "01012345678" << "2001";
        QTest::newRow("incoming from nobody") << 1 << "nobody" << "00000000000" << "2001";
        QTest::newRow("incoming, path in the number") << 1 << "../../etc/0212345678" << "0212345678" << "2001";
        QTest::newRow("outgoing") << -1 << "02)123-4567" << "2001" << "021234567";
        // '*' and '#' are kept in the number, and the "/.." after them is dropped.
        QTest::newRow("outgoing with * and #") << -1 << "*77#/.." << "2001" << "*77#";
        // 40 nines are cut to 21.
        QTest::newRow("long number cut") << -1 << QString(40, QLatin1Char('9')) << "2001" << QString(21, QLatin1Char('9'));
    }
    void recordingNames()
    {
        QFETCH(int, direction);
        QFETCH(QString, number);
        QFETCH(QString, caller);
        QFETCH(QString, callee);
        PhoneSession s;
        s.direction = direction;
        (direction == -1 ? s.outgoing : s.incoming).number = number;
        (direction == -1 ? s.outgoing : s.incoming).id = QStringLiteral("c-1");
        const RecordingParties p = recording_parties(s, QStringLiteral("20-01"));
        QCOMPARE(p.outgoing, direction == -1);
        QCOMPARE(p.id, QStringLiteral("c-1"));
        QCOMPARE(p.caller, caller);
        QCOMPARE(p.callee, callee);
        // The name is the date, the time, the caller and the callee joined by underscores.
        QCOMPARE(phone_recording_name(p, QDateTime(QDate(2016, 1, 2), QTime(9, 5, 7))),
                 QStringLiteral("20160102_090507_%1_%2").arg(caller, callee));
    }

    // ------------------------------------------------------------ the writer

    // Each write is one packet of its channel and length filled with its
    // own byte (1, 2, ...); the files are shown as runs of equal bytes.
    void payloadWriter_data()
    {
        // For example, 1160 means channel 1 and a 160-byte packet, and 2100 means channel 2 and a
        // 100-byte packet.
        QTest::addColumn<QList<int>>("writes"); // channel * 1000 + length
        QTest::addColumn<QString>("c1");
        QTest::addColumn<QString>("c2");
        QTest::newRow("whole packets") << QList<int>{1160, 1160, 2160} << "1x160 2x160" << "3x160";
        QTest::newRow("damaged packet repeats the last")
            << QList<int>{1160, 1100, 1080} << "1x320 3x80" << "";
        // The 100-byte packet comes before any whole one, so there is nothing to repeat and it is
        // dropped.
        QTest::newRow("damaged packet before any") << QList<int>{1100, 1160} << "2x160" << "";
        // Packets with an empty payload are skipped and leave nothing in the file.
        QTest::newRow("empty payload") << QList<int>{1000, 1160, 1000, 1160} << "2x160 4x160" << "";
        // The 320-byte packet is written whole, and the short one after it repeats it: 640 bytes.
        QTest::newRow("longer than 250 bytes") << QList<int>{1320, 1100} << "1x640" << "";
        // Channel 1 at 3200 bytes: channel 2 is padded with its first packet
        // until it is within two packets (320 bytes) of it.
        QTest::newRow("lagging channel padded")
            << QList<int>{1160, 1160, 1160, 1160, 1160, 1160, 1160, 1160, 1160, 1160,
                          1160, 1160, 1160, 1160, 1160, 1160, 1160, 1160, 1160, 1160, 2160}
            << "1x160 2x160 3x160 4x160 5x160 6x160 7x160 8x160 9x160 10x160 11x160 12x160 13x160 14x160 "
               "15x160 16x160 17x160 18x160 19x160 20x160"
            << "21x3040";
        // Channel 2's packet 1 comes first. Padding from it brings channel 2 to 480 bytes when its
        // packet 7 arrives after 800 bytes of channel 1, so it stays within 320 bytes.
        QTest::newRow("padding goes with the last packet")
            << QList<int>{2160, 1160, 1160, 1160, 1160, 1160, 2160}
            << "2x160 3x160 4x160 5x160 6x160" << "1x480 7x160";
    }
    void payloadWriter()
    {
        QFETCH(QList<int>, writes);
        QFETCH(QString, c1);
        QFETCH(QString, c2);
        clearVoice();
        PayloadWriter writer;
        // A write before open returns -1; once open, every write returns 1, even one that is
        // dropped or repeated.
        QCOMPARE(writer.write(1, QByteArray(160, 'x')), -1);
        QCOMPARE(writer.open(QStringLiteral("w")), 1);
        for (int i = 0; i < writes.size(); ++i)
            QCOMPARE(writer.write(writes[i] / 1000, QByteArray(writes[i] % 1000, char(i + 1))), 1);
        writer.close();
        QCOMPARE(runs(file_bytes(payload_file_path(1, QStringLiteral("w")))), c1);
        QCOMPARE(runs(file_bytes(payload_file_path(2, QStringLiteral("w")))), c2);
        // After close, writes return -1 again.
        QCOMPARE(writer.write(2, QByteArray(160, 'x')), -1);
        // A name with a path part is refused, and nothing is left open.
        QCOMPARE(writer.open(QStringLiteral("../w")), -1);
        QVERIFY(!writer.anyOpen());
    }

    // ------------------------------------------------------------ the log row

    void logRow_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("existing"); // "", "callersid", "calleesid"
        QTest::addColumn<int>("autoip");
        QTest::addColumn<int>("newRows");
        QTest::addColumn<QString>("telno");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subal");
        QTest::addColumn<bool>("marked"); // the existing row got "녹취" and the name
        // Each row gives the new row's telephone number as laid out, the name (the member's or the
        // unknown text) and the direction text, or marks instead that an existing row was updated.
        QTest::newRow("incoming member") << 1 << "01012345678" << "" << 0 << 1 << "010)1234-5678" << "김철수"
                                         << "수신" << false;
        QTest::newRow("outgoing unknown") << -1 << "0212345678" << "" << 0 << 1 << "02)1234-5678" << "미확인"
                                          << "걸기" << false;
        QTest::newRow("incoming from nobody") << 1 << "nobody" << "" << 0 << 1 << "000)0000-0000" << "미확인"
                                              << "수신" << false;
        // Laid out "1-2345": 6 characters.
        QTest::newRow("6-character number: no row") << 1 << "12345" << "" << 0 << 0 << "" << "" << "" << false;
        QTest::newRow("7 characters: a row") << -1 << "123456" << "" << 0 << 1 << "12-3456" << "미확인" << "걸기"
                                             << false;
        QTest::newRow("path in the number") << 1 << "../../x/0212345678" << "" << 0 << 1 << "02)1234-5678"
                                            << "미확인" << "수신" << false;
        QTest::newRow("existing by CALLERSID") << 1 << "01012345678" << "callersid" << 0 << 0 << "" << "" << ""
                                               << true;
        QTest::newRow("existing by CALLEESID") << -1 << "01012345678" << "calleesid" << 0 << 0 << "" << "" << ""
                                               << true;
        // With is_autoip 1, the existing row is left as it is and no row is added.
        QTest::newRow("existing, central server records") << 1 << "01012345678" << "callersid" << 1 << 0 << ""
                                                          << "" << "" << false;
    }
    void logRow()
    {
        QFETCH(int, direction);
        QFETCH(QString, number);
        QFETCH(QString, existing);
        QFETCH(int, autoip);
        QFETCH(int, newRows);
        QFETCH(QString, telno);
        QFETCH(QString, name);
        QFETCH(QString, subal);
        QFETCH(bool, marked);
        ensureWindow();
        init();
        clearVoice();
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
        // A decoy row whose ids hold a quote; it must stay untouched whatever the call id matches.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO cti (OID, CALLERSID, CALLEESID, GUBUN, RECFILE) VALUES "
                                         "('other', 'x''9', 'x''9', '통화', '')")));
        // The id holds a quote, a percent sign and an underscore, so only exact matching on the id
        // changes the 'call' row and leaves the decoy alone.
        const QString id = QStringLiteral("id'%_1");
        if (!existing.isEmpty())
            QVERIFY(m_db.exec(QStringLiteral("INSERT INTO cti (OID, %1, GUBUN, RECFILE) VALUES "
                                             "('call', 'id''%_1', '통화', '')")
                                  .arg(existing.toUpper())));
        state().cti.is_autoip = autoip;
        Clock::setOverride(QDateTime(QDate(2016, 1, 2), QTime(10, 15, 40)));
        setCall(direction, number, id);

        // The start creates the payload files and writes or marks the log row.
        QVERIFY(recorder().startPayloadCapture());
        const QString recName = session().recording_name;
        QVERIFY(recName.startsWith(QStringLiteral("20160102_101540_")));
        // Whatever the number held, the files are the two of the name in
        // the voice folder.
        QCOMPARE(QDir(voiceFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("c1_") + recName + QStringLiteral(".pld"),
                              QStringLiteral("c2_") + recName + QStringLiteral(".pld")}));

        // The decoy row, plus the existing row if there is one, plus any new row.
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM cti")).value(0).toInt(),
                 1 + (existing.isEmpty() ? 0 : 1) + newRows);
        if (newRows) {
            QSqlQuery q(m_dm->db());
            QVERIFY(q.exec(QStringLiteral("SELECT GUBUN, RECFILE, CALLERSID, CALLEESID, TELNO, NAME, SUBAL, "
                                          "CIDOID, OID, TRUNKNUM FROM cti WHERE OID NOT IN ('other', 'call')")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("녹취"));
            QCOMPARE(q.value(1).toString(), recName);
            QCOMPARE(q.value(2).toString(), id);
            QCOMPARE(q.value(3).toString(), id);
            QCOMPARE(q.value(4).toString(), telno);
            QCOMPARE(q.value(5).toString(), name);
            QCOMPARE(q.value(6).toString(), subal);
            // CIDOID equals the row's own OID.
            QCOMPARE(q.value(7).toString(), q.value(8).toString());
            // The trunk number is the key-phone number without its dash.
            QCOMPARE(q.value(9).toString(), QStringLiteral("2001"));
        }
        if (!existing.isEmpty())
            QCOMPARE(column(QStringLiteral("SELECT CONCAT(GUBUN, '|', RECFILE) FROM cti WHERE OID = 'call'")),
                     QStringList{marked ? QStringLiteral("녹취|") + recName : QStringLiteral("통화|")});
        QCOMPARE(column(QStringLiteral("SELECT CONCAT(GUBUN, '|', RECFILE) FROM cti WHERE OID = 'other'")),
                 QStringList{QStringLiteral("통화|")});
        recorder().closePayloadCapture();
    }

    // The member records refuse the read (the table renamed away) as a
    // recording starts: its row is kept all the same, and written once with
    // the member when the table is back.
    void logRowWhosePartyCantBeLookedUp()
    {
        ensureWindow();
        init();
        clearVoice();
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE addr TO addr_away")));
        // Renames the table back if a check fails early; it is dismissed below before the explicit
        // rename so that the rename is not done twice.
        auto back = qScopeGuard([this] { m_db.exec(QStringLiteral("RENAME TABLE addr_away TO addr")); });
        setCall(1, QStringLiteral("01012345678"), QStringLiteral("id-away"));
        QVERIFY(recorder().startPayloadCapture());
        recorder().closePayloadCapture();
        // The row is kept in the call journal and not written to the table.
        QCOMPARE(call_journal::entries().size(), 1);
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QStringLiteral("0")});

        back.dismiss();
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE addr_away TO addr")));
        // Writing the kept calls replays the journal once the member table is back.
        main_telephony(*m_w).writeKeptCalls();
        // Waits up to 30 s for the journal to empty and the replay to finish.
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty() && !CallJournalReplay::instance()->busy(), 30000);
        QCOMPARE(column(QStringLiteral("SELECT CONCAT(ADDROID, '|', NAME, '|', CALLERSID) FROM cti")),
                 QStringList{QStringLiteral("m-kim|김철수|id-away")});
    }

    // ------------------------------------------------------------ the record command

    // The branch of the record command for the network telephone.
    void recordCommand_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("records");
        QTest::newRow("not talking") << "RING" << 1 << "01012345678" << kRecordOnlyInCallText << false;
        // A four-digit number and a dashed key-phone number both count as extensions and are
        // refused; the three-digit 114 is recorded.
        QTest::newRow("outgoing to an extension") << "TALK" << -1 << "2002" << kNoExtensionRecordText << false;
        QTest::newRow("incoming from an extension") << "TALK" << 1 << "20-02" << kNoExtensionRecordText << false;
        QTest::newRow("incoming from 114") << "TALK" << 1 << "114" << "" << true;
        QTest::newRow("outgoing call") << "TALK" << -1 << "01012345678" << "" << true;
    }
    void recordCommand()
    {
        QFETCH(QString, sub);
        QFETCH(int, direction);
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(bool, records);
        ensureWindow();
        init();
        clearVoice();
        // Recordings without the telephone still need a voice port that can be bound.
        useFreePort();
        setCall(direction, number, QStringLiteral("rc"));
        session().received_message.setText(PhoneMessage::SubCommand, sub);
        // The state line is cleared so that only this command's text is compared.
        m_w->labState()->clear();
        rec_buttons_ready();
        start_recording(m_w.get(), m_w.get());
        QCOMPARE(record_blinking(*m_w), records);
        QCOMPARE(recorder().writer().anyOpen(), records);
        if (!records)
            QCOMPARE(m_w->labState()->text(), text);
        // Refusals go to the state line and never to a dialog.
        QVERIFY(dialogs::messages().isEmpty());
        // Stops any recording the command started, so the next row starts clean.
        recorder().sendRecordStop();
    }

    // A start that can't open the voice port or can't log the recording
    // sends nothing, leaves no files and says so on the state line.
    void startFailures_data()
    {
        QTest::addColumn<bool>("portTaken");
        QTest::addColumn<bool>("databaseClosed");
        QTest::newRow("voice port in use") << true << false;
        QTest::newRow("database closed") << false << true;
    }
    void startFailures()
    {
        QFETCH(bool, portTaken);
        QFETCH(bool, databaseClosed);
        ensureWindow();
        init();
        clearVoice();
        useFreePort();
        // Binding port + 5 with DontShareAddress keeps the voice port taken, so the recorder
        // cannot open it.
        QUdpSocket holder;
        if (portTaken)
            QVERIFY(holder.bind(QHostAddress(QStringLiteral("127.0.0.1")),
                                quint16(state().cti.voip_moimstone_port.toInt() + 5),
                                QAbstractSocket::DontShareAddress));
        if (databaseClosed)
            m_dm->db().close();
        setCall(1, QStringLiteral("01012345678"), QStringLiteral("f1"));
        session().recording_name.clear();
        rec_buttons_ready();
        start_recording(m_w.get(), m_w.get());
        if (databaseClosed)
            QVERIFY(m_dm->connectDatabase(false));
        QVERIFY(!record_blinking(*m_w));
        QVERIFY(!recorder().writer().anyOpen());
        QVERIFY(!recorder().idudpRecording()->isOpen());
        QCOMPARE(QDir(voiceFolder()).entryList(QDir::Files), QStringList());
        QCOMPARE(session().recording_name, QString());
        // Both failures leave the same start-failed text on the state line.
        QCOMPARE(m_w->labState()->text(), kRecordStartFailedText);
        QCOMPARE(buttons(m_w.get()), QStringLiteral("000"));
    }

    // ------------------------------------------------------------ against the telephone

    // A whole recording: RECORD with the voice port, the telephone's codec,
    // A-law voice from two source ports written as mu-law into c1 and c2,
    // the stop confirmed by the telephone, the request to the merger.
    void recordsACall()
    {
        ensureWindow();
        init();
        clearVoice();
        QDir(requestFolder()).removeRecursively();
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
        auto phone = connectPhone();
        QVERIFY(phone);
        Clock::setOverride(QDateTime(QDate(2016, 1, 2), QTime(10, 15, 40)));
        setCall(1, QStringLiteral("010-1234-5678"), QStringLiteral("c77"));
        rec_buttons_ready();

        start_recording(m_w.get(), m_w.get());
        QVERIFY(phone->waitForReceived(QStringLiteral("RECORD"), 1));
        // The voice port is the control port plus 5, and RECORD's sub-command field carries it.
        const int voicePort = phone->port() + 5;
        const auto record = phone->received(QStringLiteral("RECORD")).first();
        QCOMPARE(record[QStringLiteral("sub")], QString::number(voicePort));
        QCOMPARE(record[QStringLiteral("dial")], QStringLiteral("010-1234-5678"));
        QCOMPARE(QString::fromLatin1(QByteArray::fromHex(record[QStringLiteral("callid")].toLatin1())),
                 QStringLiteral("ph-c77"));
        QCOMPARE(recorder().idudpRecording()->localPort(), quint16(voicePort));
        // The record-button pattern shown while recording.
        QCOMPARE(buttons(m_w.get()), QStringLiteral("101"));
        QVERIFY(record_blinking(*m_w));
        const QString name = QStringLiteral("20160102_101540_01012345678_2001");
        QCOMPARE(session().recording_name, name);
        // The call had no row, so a new one is written with the member's name and the recording's
        // name.
        QCOMPARE(column(QStringLiteral("SELECT CONCAT(GUBUN, '|', NAME, '|', RECFILE) FROM cti")),
                 QStringList{QStringLiteral("녹취|김철수|") + name});
        // The answer names the codec: A-law from now on.
        QTRY_COMPARE_WITH_TIMEOUT(session().codec, 1, 5000);
        QCOMPARE(session().codec_text, QStringLiteral("g.711a"));

        auto taken = [&](int n) {
            return QTest::qWaitFor([&] { return recorder().packetsTaken() >= n; }, 10000);
        };
        // Running count of packets the recorder should have taken; the foreign sender's packets
        // and the third source port's are never added to it.
        int expected = 0;
        // A foreign sender first: not one of the channels.
        QVERIFY(phone->command(QStringLiteral("voice foreign 5 160")));
        QVERIFY(phone->command(QStringLiteral("voice 1 25 160")));
        QVERIFY(taken(expected += 25));
        // A header alone and a damaged packet between whole ones.
        QVERIFY(phone->command(QStringLiteral("voice 1 1 0")));
        QVERIFY(taken(expected += 1));
        QVERIFY(phone->command(QStringLiteral("voice 1 25 160")));
        QVERIFY(taken(expected += 25));
        // The first source port to send voice has become channel 1.
        QCOMPARE(session().channel1_port > 0, true);
        QVERIFY(phone->command(QStringLiteral("voice 2 50 160")));
        QVERIFY(taken(expected += 50));
        // A third source port is no channel.
        QVERIFY(phone->command(QStringLiteral("voice 3 10 160")));
        // A 100-byte packet counts as damaged and repeats channel 2's last packet.
        QVERIFY(phone->command(QStringLiteral("voice 2 1 100")));
        QVERIFY(taken(expected += 1));
        // 25 + 1 + 25 + 50 + 1 = 102 packets taken in all.
        QCOMPARE(recorder().packetsTaken(), expected);
        QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("netphone_recording.png")));

        // The hang-up asks the telephone to stop; its "OK 0" hands the
        // recording over: a request 3 s on, the merger woken.
        qtest::MergerWindow merger;
        merger.start();
        QTRY_VERIFY(merger.listening || merger.done);
        QVERIFY(merger.listening);
        send_record_stop(*m_w);
        QVERIFY(phone->waitForReceived(QStringLiteral("RECORD"), 2));
        // The second RECORD datagram, with sub-command "0", is the stop.
        QCOMPARE(phone->received(QStringLiteral("RECORD")).at(1)[QStringLiteral("sub")], QStringLiteral("0"));
        // The clock was fixed at 10:15:40, so the request is named 10:15:43.
        QTRY_COMPARE_WITH_TIMEOUT(requests(), QStringList{QStringLiteral("PAYLOAD_20160102_101543__") + name}, 5000);
        QTRY_COMPARE(merger.wakeUps.load(), 1);
        merger.quit();
        QVERIFY(merger.wait(5000));
        // The state text stays as the code sets it; the check compares it as is.
        QCOMPARE(link().stateText(), QStringLiteral("녹취 종료"));
        QCOMPARE(buttons(m_w.get()), QStringLiteral("000"));
        QVERIFY(!recorder().idudpRecording()->isOpen());

        // Channel 1: the tone converted, the empty payload left out.
        const QString c1 = payload_file_path(1, name);
        const QString c2 = payload_file_path(2, name);
        const QString ulaw = m_tmp.filePath(QStringLiteral("tone.ul"));
        QVERIFY(run_sox({QStringLiteral("-D"), QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                         QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-e"),
                         QStringLiteral("a-law"), m_tone, QStringLiteral("-t"), QStringLiteral("raw"),
                         QStringLiteral("-e"), QStringLiteral("u-law"), ulaw}));
        const QByteArray tone = file_bytes(ulaw);
        QCOMPARE(tone.size(), 8000);
        QCOMPARE(file_bytes(c1), tone);
        // Channel 2 started 8000 bytes behind: padded with its first packet to
        // within 320 bytes, then the tone, then its last packet again for the
        // damaged one.
        const QByteArray two = file_bytes(c2);
        // Channel 1 was 8000 bytes ahead, so 8000 - 320 = 7680 bytes of padding come first, then
        // the 8000-byte tone, then 160 bytes repeated for the damaged packet: 15840 bytes.
        QCOMPARE(two.size(), 7680 + 8000 + 160);
        QCOMPARE(two.mid(0, 160), tone.left(160));
        // The padding is the first packet repeated 48 times (7680 / 160), so its last copy begins
        // at 7520.
        QCOMPARE(two.mid(7520, 160), tone.left(160));
        QCOMPARE(two.mid(7680, 8000), tone);
        QCOMPARE(two.right(160), tone.right(160));
        // sox hears the tone in both.
        QVERIFY(qAbs(rough_frequency(c1) - 1000) < 60);
        QVERIFY(qAbs(rough_frequency(c2) - 1000) < 60);
        // The leftover scan would find it again; the files are the merger's.
        QStringList names;
        // The payload files stay in the voice folder after the hand-over, so a leftover scan still
        // lists this recording.
        QCOMPARE(list_leftover_recordings(names), 1);

        // A second stop (the telephone's abort) hands nothing over twice.
        stop_phone_recording(*m_w);
        // Still only the one request from the first stop.
        QCOMPARE(requests().size(), 1);
    }

    // The telephone refuses or answers oddly.
    void telephoneAnswers_data()
    {
        QTest::addColumn<QString>("setup"); // a command for the telephone before RECORD
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<int>("records"); // RECORD datagrams the telephone got
        // An ERROR answer to RECORD ends the recording and hands it over at once.
        QTest::newRow("ERROR: stopped and handed over") << "fail RECORD Busy" << true << 1;
        // A mu-law codec in the answer sets codec 2, and the recording carries on without a
        // request.
        QTest::newRow("mu-law codec") << "codec G.711U" << false << 1;
    }
    void telephoneAnswers()
    {
        QFETCH(QString, setup);
        QFETCH(bool, handedOver);
        QFETCH(int, records);
        ensureWindow();
        init();
        clearVoice();
        QDir(requestFolder()).removeRecursively();
        auto phone = connectPhone();
        QVERIFY(phone);
        QVERIFY(phone->command(setup));
        setCall(-1, QStringLiteral("0212345678"), QStringLiteral("t1"));
        rec_buttons_ready();
        start_recording(m_w.get(), m_w.get());
        QVERIFY(phone->waitForReceived(QStringLiteral("RECORD"), records));
        if (handedOver) {
            QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 1, 5000);
            QVERIFY(!recorder().writer().anyOpen());
            QCOMPARE(buttons(m_w.get()), QStringLiteral("000"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(session().codec, 2, 5000);
            QVERIFY(phone->command(QStringLiteral("voice 1 2 160")));
            QTRY_COMPARE_WITH_TIMEOUT(recorder().packetsTaken() > 0, true, 5000);
            QVERIFY(recorder().writer().anyOpen());
            QVERIFY(requests().isEmpty());
        }
    }

    // The record editor's stop button ends the telephone's recording.
    void editorStop()
    {
        ensureWindow();
        init();
        clearVoice();
        QDir(requestFolder()).removeRecursively();
        useFreePort();
        setCall(1, QStringLiteral("01012345678"), QStringLiteral("e1"));
        rec_buttons_ready();
        start_recording(m_w.get(), m_w.get());
        QVERIFY(recorder().writer().anyOpen());
        // The editor needs a member set, so it gets every member row.
        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr ORDER BY ID")));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Copies the main window's record-button state onto the editor.
        main_recording(*m_w).mirrorOnEditor();
        // The first character of the button pattern is skipped; only the other two are compared on
        // the editor.
        QCOMPARE(buttons(&editor).mid(1), QStringLiteral("01"));
        // Stopping from the editor hands the recording over and resets the buttons in both
        // windows.
        child<QToolButton>(&editor, "sbStop")->click();
        QVERIFY(!recorder().writer().anyOpen());
        QCOMPARE(requests().size(), 1);
        QCOMPARE(buttons(m_w.get()), QStringLiteral("000"));
        QCOMPARE(buttons(&editor).mid(1), QStringLiteral("00"));
    }

private:
    // A control port whose voice port (+ 5) is free, for recordings
    // without the telephone.
    void useFreePort()
    {
        QUdpSocket probe;
        // Port 0 lets the system pick a free port p. The control port is set to p - 5 so that the
        // voice port is p, and the probe releases p when it closes on return.
        QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        state().cti.voip_moimstone_port = QString::number(probe.localPort() - 5);
    }
    // The record button as the caller panel shows it between calls.
    void rec_buttons_ready() { main_recording(*m_w).showRecordState(14); }
};

// QTEST_MAIN, because the tests create and show widgets.
QTEST_MAIN(TestPhoneRecording)
#include "tst_phone_recording.moc"
