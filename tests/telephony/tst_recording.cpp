/*
 * Drives the recording feature of the telephony part through a real main window and a connected
 * data module. It covers the recording indicator driven by state codes and by notices from a local
 * CTI server peer, the record command's permission checks and per-device branches, and finding
 * recording files on disk. It also covers playing recordings locally or after an HTTP or FTP
 * download, and writing request files for the merge tool. initTestCase builds the window once, and
 * init resets the CTI settings, the registered branch and probe, and the indicator before every
 * test so rows do not inherit each other's state.
 */
#include "cti_server_peer.h"
#include "support/dm_fixture.h"

#include "support/ftp_fixture.h"
#include "support/program_stubs.h"
#include "support/screenshots.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "members/windows/record_editor.h"
#include "shell/main_window.h"
#include "telephony/call_log_rows.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/cti_server_link.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/netphone/phone_recording.h"
#include "platform/instance_channel.h"
#include "telephony/recording.h"
#include "telephony/recording_playback.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace quorvic;

namespace {

// python3's http.server on 127.0.0.1 serving a folder.
class HttpServer
{
public:
    // Runs python3's http.server on port 0 so the system picks a free port, bound to loopback and
    // serving root. It reads stdout until the first newline, 30 seconds or the process ending,
    // then parses the port from that output. It returns false if the process did not start or no
    // port was found.
    bool start(const QString &root)
    {
        m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
        // "-u" keeps Python's stdout unbuffered, so the start-up line reaches the pipe while the
        // server keeps running instead of waiting in a buffer.
        m_proc.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                             QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--directory"), root});
        // Only stdout is parsed, so stderr is sent to the null device rather than kept.
        m_proc.setStandardErrorFile(QProcess::nullDevice());
        m_proc.start();
        if (!m_proc.waitForStarted(30000))
            return false;
        static const QRegularExpression serving(QStringLiteral("port (\\d+)"));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // The loop stops at the first complete line, so the regex never sees a half-written line
        // unless the 30 second limit or the process ending cuts it short.
        while (t.elapsed() < 30000 && !out.contains('\n') && m_proc.state() == QProcess::Running) {
            m_proc.waitForReadyRead(200);
            out += m_proc.readAllStandardOutput();
        }
        // The first "port N" in the output gives the port, for example "... port 43511 ..." yields
        // 43511.
        const auto m = serving.match(QString::fromLatin1(out));
        // Without a match the port stays 0, which makes start return false.
        m_port = m.hasMatch() ? m.captured(1).toInt() : 0;
        return m_port > 0;
    }
    // Asks the process to terminate, and kills it only if it has not finished within 3 seconds, so
    // no server outlives its test row.
    ~HttpServer()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(3000)) {
                m_proc.kill();
                m_proc.waitForFinished(3000);
            }
        }
    }
    int port() const { return m_port; }

private:
    QProcess m_proc;
    int m_port = 0;
};

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Creates the parent folders first, then succeeds only if the whole buffer was written over any
// earlier content.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every message the program writes to its log while one lives.
QStringList g_log;
// Appends every message, whatever its type, to g_log; it is installed only while the FTP test
// runs.
void capture_log(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log << text;
}

} // namespace

// The record command's own checks and the device branches it hands over to,
// the recording indicator of the caller panel driven by its codes and by the
// central server's notices, and its copy on the record editor.
class TestRecording : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    QTemporaryDir m_runtime;
    QTemporaryDir m_tools;
    // Path of the argument-recording stub written in initTestCase, used as the recording player.
    QString m_player;

    TelephonyState &state() { return telephony_state(*m_dm); }
    SessionUser &user() { return m_dm->settings().user; }
    MainRecording &rec() { return main_recording(*m_w); }
    RecordingPlayback &playback() { return recording_playback(state()); }
    QString requestFolder() { return m_home->filePath(kRequestFolder); }
    // File names only, sorted by name, so list comparisons do not depend on directory order.
    QStringList requests() { return QDir(requestFolder()).entryList(QDir::Files, QDir::Name); }
    template <typename T> T *child(QWidget *w, const char *name) { return w->findChild<T *>(QLatin1String(name)); }
    // Joins the three-character visibility string for labRec, sbRecord and sbStop with the label
    // text, for example "101 Rec ON" means labRec shown, sbRecord hidden and sbStop shown.
    QString indicator(QWidget *w)
    {
        return qtest::record_controls_shown(w) + QLatin1Char(' ') + child<QLabel>(w, "labRec")->text();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // The environment is pointed at temporary folders before the data module or window reads
        // any configuration, so the tests never touch the user's own settings.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY(m_tools.isValid());
        m_player = m_tools.filePath(QStringLiteral("player"));
        QVERIFY(qtest::write_arguments_stub(m_player));
        m_home = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_home->isValid());
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(*m_home, m_db), qPrintable(m_dm.error()));
        // Gives the user write, delete and read rights, so only ISREC and ISRECREAD vary between
        // test rows.
        user().USERID = QStringLiteral("u01");
        user().NAME = QStringLiteral("상담원");
        user().WRITEOK = user().DELETEOK = user().READOK = 1;
        register_telephony_steps();
        m_w = std::make_unique<MainWindow>();
        // The window neither quits the application nor asks for confirmation when it closes, so
        // resetting it in cleanupTestCase runs unattended.
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        // The first showing reads the telephony settings: the tests set
        // theirs after it.
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        main_telephony(*m_w);
    }
    void cleanupTestCase()
    {
        // Registering an empty function for offset 16 and an empty probe drops the test lambdas
        // before the window is destroyed.
        register_recording_branch(16, {});
        register_exchange_link_probe({});
        m_w.reset();
        m_dm.close();
        // A clock override left by a failed requestFiles would otherwise carry past this test
        // case.
        Clock::clearOverride();
    }
    void init()
    {
        CtiSettings &cti = state().cti;
        cti.autorun = 1;
        cti.is_autoip = 0;
        cti.cti_use_record = 1;
        // Offset 16 is the device kind whose branch the tests register a counter for.
        cti.device_offset = 16;
        user().ISREC.clear();
        user().ISRECREAD.clear();
        cti.voip_ftp_upload_mode = 0;
        cti.cti_rec_player = m_player;
        cti.cti_codec = QStringLiteral("ul");
        // Clears the stub's record, so each test sees only the player calls it caused itself.
        qtest::clear_stub_arguments(m_player);
        register_recording_branch(16, {});
        register_exchange_link_probe({});
        main_telephony(*m_w).layoutCallerPanel();
        // Code 22 returns the indicator to idle, "000 Rec Off" without an exchange link, so every
        // test starts from the same indicator.
        rec().showRecordState(22);
        dialogs::reset();
    }

    // ------------------------------------------------------------ indicator codes

    void indicatorCodes_data()
    {
        // The codes are applied in order; most rows start with 12 so that the later code is seen
        // turning an active recording off.
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<bool>("autoip");
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<QString>("shown"); // labRec sbRecord sbStop, then the label's text
        // Expected tag of sbRecord and value of recording_state: -1 while recording, 1 ready, 0
        // idle, as the rows use them.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("blinking");
        QTest::newRow("12 recording") << QList<int>{12} << false << false << "101 Rec ON" << -1 << true;
        QTest::newRow("13 stopped") << QList<int>{12, 13} << false << false << "010 Rec Off" << 1 << false;
        QTest::newRow("14 link ready") << QList<int>{14} << false << false << "010 Rec Off" << 1 << false;
        // With is_autoip the server records, so code 13 hides the record button that it shows
        // otherwise ("010" against "000").
        QTest::newRow("13 with is_autoip") << QList<int>{12, 13} << true << false << "000 Rec Off" << 1 << false;
        QTest::newRow("21 keeps the record button") << QList<int>{12, 21} << false << false << "010 Rec Off" << 0
                                                    << false;
        QTest::newRow("21 with is_autoip") << QList<int>{12, 21} << true << false << "000 Rec Off" << 0 << false;
        QTest::newRow("22 after a recording") << QList<int>{12, 22} << false << false << "000 Rec Off" << 0
                                              << false;
        // After code 22 the record button comes back only when the exchange link probe reports a
        // link.
        QTest::newRow("22 with the exchange linked") << QList<int>{12, 22} << false << true << "010 Rec Off" << 0
                                                     << false;
        // An unknown code such as 99 gives the same result as 22.
        QTest::newRow("other code as 22") << QList<int>{12, 99} << false << false << "000 Rec Off" << 0 << false;
    }
    void indicatorCodes()
    {
        QFETCH(QList<int>, codes);
        QFETCH(bool, autoip);
        QFETCH(bool, exchange);
        QFETCH(QString, shown);
        QFETCH(int, state);
        QFETCH(bool, blinking);
        this->state().cti.is_autoip = autoip ? 1 : 0;
        // The flag is captured by value; init registers an empty probe again before the next test.
        register_exchange_link_probe([exchange](MainWindow &) { return exchange; });
        for (int code : codes)
            rec().showRecordState(code);
        QCOMPARE(indicator(m_w.get()), shown);
        QCOMPARE(child<QToolButton>(m_w.get(), "sbRecord")->property("tag").toInt(), state);
        QCOMPARE(recording_state(*m_w), state);
        QCOMPARE(record_blinking(*m_w), blinking);
        // Any indicator that is not blinking must be shown in the grey 0xc0c0c0.
        if (!blinking)
            QCOMPARE(child<QLabel>(m_w.get(), "labRec")->property("fontColour").value<QColor>(),
                     QColor(0xc0, 0xc0, 0xc0));
    }

    // ------------------------------------------------------------ the record command

    void recordCommandChecks_data()
    {
        QTest::addColumn<int>("autoip");
        QTest::addColumn<int>("useRecord");
        QTest::addColumn<QString>("isrec");
        // When true, code 12 is shown first so the indicator already blinks before the command
        // runs.
        QTest::addColumn<bool>("recording"); // the indicator already blinks
        QTest::addColumn<int>("branchCalls");
        // An empty message means no dialog is expected.
        QTest::addColumn<QString>("message");
        QTest::newRow("recorded") << 0 << 1 << "" << false << 1 << "";
        // With is_autoip the command does nothing locally and shows no dialog even though ISREC is
        // "F" and recording is not enabled.
        QTest::newRow("is_autoip: the server records") << 1 << 0 << "F" << false << 0 << "";
        // cti_use_record 0 shows the licence text even though ISREC is "T".
        QTest::newRow("licence not accepted") << 0 << 0 << "T" << false << 0 << kRecordLicenceText;
        QTest::newRow("no recording right") << 0 << 1 << "F" << false << 0 << kNoRecordRight;
        QTest::newRow("already recording") << 0 << 1 << "T" << true << 0 << "";
    }
    // Runs the command twice, once by clicking the panel button and once by calling
    // start_recording directly, so an allowed command counts two branch calls. A refused one
    // counts none and leaves its message as the last dialog.
    void recordCommandChecks()
    {
        QFETCH(int, autoip);
        QFETCH(int, useRecord);
        QFETCH(QString, isrec);
        QFETCH(bool, recording);
        QFETCH(int, branchCalls);
        QFETCH(QString, message);
        int calls = 0;
        // Counts each call of the device branch registered for offset 16.
        register_recording_branch(16, [&calls](MainWindow &) { ++calls; });
        state().cti.is_autoip = autoip;
        state().cti.cti_use_record = useRecord;
        user().ISREC = isrec;
        if (recording)
            rec().showRecordState(12);
        // The panel's record button and the editor's both lead here.
        child<QToolButton>(m_w.get(), "sbRecord")->click();
        start_recording(m_w.get());
        QCOMPARE(calls, 2 * branchCalls);
        QCOMPARE(dialogs::last_message(), message);
    }

    // Kinds 7 and 11 record by themselves: only the state is told; a kind
    // whose link registered no branch says so on the state line.
    void recordCommandByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<QString>("stateText");
        QTest::newRow("box, not recordable") << 7 << -1 << kNotRecordableText;
        // Kind 11 in the ready state leaves the state line empty, while kind 7 with state -1
        // reports that it is not recordable.
        QTest::newRow("box, ready") << 11 << 1 << "";
        QTest::newRow("network telephone outside a call") << 13 << 1 << kRecordOnlyInCallText;
        // Kind 4 reaches no branch and writes nothing to the state line.
        QTest::newRow("serial box that records nothing") << 4 << 1 << "";
    }
    // Sets the device kind and writes the previous state straight into the button's tag, so
    // startRecording decides from that tag alone. It then checks only the state line and that no
    // dialog appeared.
    void recordCommandByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, stateBefore);
        QFETCH(QString, stateText);
        state().cti.device_offset = kind;
        m_w->labState()->clear();
        child<QToolButton>(m_w.get(), "sbRecord")->setProperty("tag", stateBefore);
        rec().startRecording(m_w.get());
        QCOMPARE(m_w->labState()->text(), stateText);
        QVERIFY(dialogs::messages().isEmpty());
    }

    // ------------------------------------------------------------ the server's notices

    // "[RECORD:<START>]" and "<STOP>" from the central server drive the
    // indicator, which blinks red and yellow; an open record editor shows
    // the same.
    void serverNoticesDriveIndicatorAndEditor()
    {
        // A local CTI server peer on a port of its own; the link is pointed at it below.
        qtest::CtiServerPeer server;
        QVERIFY(server.ok());
        CtiSettings &cti = state().cti;
        cti.is_autoip = 1;
        cti.device_offset = 16;
        cti.main_ip = QStringLiteral("127.0.0.1");
        cti.main_port = server.port();
        cti.cti_keyphoneno = QStringLiteral("201");
        cti.cti_keyphone_cid_mode = 1;
        main_telephony(*m_w).layoutCallerPanel();
        // With is_autoip the layout shows the controls; the link is ready.
        rec().showRecordState(14);
        cti.is_autoip = 0;
        rec().showRecordState(14);
        cti.is_autoip = 1;

        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr ORDER BY ID")));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The data module must record this editor as frmEditdata, so that indicator changes are
        // mirrored onto it.
        QCOMPARE(m_dm->forms().frmEditdata.data(), &editor);

        CtiServerLink &link = *main_telephony(*m_w).ctiServerLink();
        // Fires the connection timer's tick by hand instead of waiting for it; the peer then
        // receives the link's first message and the link becomes active.
        link.timeCtireadconnectionTimer();
        QVERIFY(server.waitForReceived(1));
        QTRY_VERIFY(link.isActive());
        QVERIFY(server.command(QStringLiteral("text [RECORD:<START>]")));
        // The notice arrives asynchronously, so the main window is polled until it shows
        // recording; the editor must already match by then.
        QTRY_COMPARE(indicator(m_w.get()), QStringLiteral("101 Rec ON"));
        QCOMPARE(indicator(&editor), QStringLiteral("101 Rec ON"));
        QCOMPARE(recording_state(*m_w), -1);
        // The blink flips the colour on both.
        auto *labRec = child<QLabel>(m_w.get(), "labRec");
        auto *theirs = child<QLabel>(&editor, "labRec");
        // One manual tick sets a blink colour, red or yellow. The wait that follows lets the
        // running blink timer flip it, and the editor must copy both the colour and the tag each
        // time.
        rec().timeRecTimer();
        const QColor first = labRec->property("fontColour").value<QColor>();
        QVERIFY(first == QColor(Qt::yellow) || first == QColor(Qt::red));
        QCOMPARE(theirs->property("fontColour").value<QColor>(), first);
        QTRY_VERIFY(labRec->property("fontColour").value<QColor>() != first);
        QCOMPARE(theirs->property("fontColour").value<QColor>(), labRec->property("fontColour").value<QColor>());
        QCOMPARE(theirs->property("tag"), labRec->property("tag"));
        QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("recording_indicator_main.png")));
        QVERIFY(qtest::save_shot(&editor, QStringLiteral("recording_indicator_editor.png")));
        // While it records, the record command does nothing more.
        int calls = 0;
        // With is_autoip off the command would reach the local branch, so zero calls shows that
        // the blinking indicator alone blocks it.
        cti.is_autoip = 0;
        register_recording_branch(16, [&calls](MainWindow &) { ++calls; });
        child<QToolButton>(&editor, "sbRecord")->click();
        QCOMPARE(calls, 0);
        cti.is_autoip = 1;

        QVERIFY(server.command(QStringLiteral("text [RECORD:<STOP>]")));
        // Stop is asynchronous as well; once blinking ends, both windows must be idle and grey.
        QTRY_VERIFY(!record_blinking(*m_w));
        QCOMPARE(indicator(m_w.get()), QStringLiteral("000 Rec Off"));
        QCOMPARE(indicator(&editor), QStringLiteral("000 Rec Off"));
        QCOMPARE(theirs->property("fontColour").value<QColor>(), QColor(0xc0, 0xc0, 0xc0));
        // Stops the link while the peer still exists; the peer is destroyed when this test ends.
        main_telephony(*m_w).stopTelephony();
        editor.close();
    }

    // ------------------------------------------------------------ finding recordings

    // One lookup for playing and deleting: the flat name, else the folder
    // layout of build_recording_path; any case; never outside the folder.
    void recordingLookup_data()
    {
        // "a->b" creates a symbolic link named a that points to b inside the folder; found is
        // relative to the folder.
        QTest::addColumn<QString>("file"); // made under the folder; "a->b" a link a to b
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found"); // under the folder, "" nothing
        QTest::newRow("flat, .wav added") << "20160102_101500.0101234567.201.wav"
                                          << "20160102_101500.0101234567.201"
                                          << "20160102_101500.0101234567.201.wav";
        QTest::newRow("flat, other case") << "Rec_Kim.WAV" << "REC_kim.wav" << "Rec_Kim.WAV";
        QTest::newRow("blank and quote") << "kim's call.wav" << "Kim's Call.wav" << "kim's call.wav";
        // The folder layout puts a file under a folder named by the first four characters of the
        // name, for example "20160102_0001" is found as "2016/20160102_0001.wav".
        QTest::newRow("folder by its first four") << "2016/20160102_0001.wav" << "20160102_0001"
                                                  << "2016/20160102_0001.wav";
        QTest::newRow("folder in another case") << "ab12/__12.WAV" << "AB12.wav" << "ab12/__12.WAV";
        // Names holding "..", "/" or "\" find nothing, even where a file with that relative path
        // exists, as in the separator row.
        QTest::newRow("parent folder") << "../outside.wav" << "../outside" << "";
        QTest::newRow("separator") << "a/b.wav" << "a/b" << "";
        QTest::newRow("backslash") << "a/b.wav" << "a\\b" << "";
        // A link whose target resolves outside the folder is not returned, although the link
        // itself sits inside it.
        QTest::newRow("link out of the folder") << "link.wav->../outside.wav" << "link" << "";
        QTest::newRow("missing") << "" << "20160102_0009" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void recordingLookup()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, found);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("rec"));
        QVERIFY(QDir().mkpath(folder));
        // A real file next to the folder gives the parent-folder and link rows an existing target,
        // so their empty result is not caused by a missing file.
        QVERIFY(write_file(dir.filePath(QStringLiteral("outside.wav")), "RIFF"));
        if (file.contains(QStringLiteral("->"))) {
            const QStringList parts = file.split(QStringLiteral("->"));
            QVERIFY(QFile::link(folder + QLatin1Char('/') + parts.at(1), folder + QLatin1Char('/') + parts.at(0)));
        } else if (!file.isEmpty()) {
            QVERIFY(write_file(folder + QLatin1Char('/') + file, "RIFF"));
        }
        // Results are compared as canonical paths, so a symbolic link in the temporary path does
        // not make equal files differ.
        const QString expected = found.isEmpty() ? QString() : QFileInfo(folder + QLatin1Char('/') + found).canonicalFilePath();
        QCOMPARE(find_recording_file(folder, name), expected);
        // The call log's delete finds the same file; a Windows-style folder too.
        QCOMPARE(recording_file_of_row(folder, name), expected);
        // A folder with a trailing backslash must give the same result, and an empty folder always
        // yields an empty result.
        QCOMPARE(find_recording_file(folder + QStringLiteral("\\"), name), expected);
        QCOMPARE(find_recording_file(QString(), name), QString());
    }

    // ------------------------------------------------------------ playing

    // From the recording folder: the player gets the path as one argument,
    // whatever the name holds; the right to listen and a player that does
    // not start are checked.
    void playLocal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("isrecread");
        QTest::addColumn<QString>("player"); // "stub" the recording stub
        QTest::addColumn<bool>("played");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank and quote") << "Kim's \"Call\" 0102.wav" << "T" << "stub" << true << "";
        QTest::newRow("no right to listen") << "Kim's \"Call\" 0102.wav" << "F" << "stub" << false
                                            << kNoRecordReadRight;
        // "k.w" is ignored even though "k.w.wav" exists beside it.
        QTest::newRow("short name ignored") << "k.w" << "" << "stub" << false << "";
        QTest::newRow("missing file: nothing") << "20160102_0009" << "" << "stub" << false << "";
        // An empty ISRECREAD does not block listening: this row gets as far as launching the
        // player and fails only there.
        QTest::newRow("player not there") << "Kim's \"Call\" 0102.wav" << "" << "/nonexistent/player" << false
                                          << kPlayerFailed;
    }
    void playLocal()
    {
        QFETCH(QString, name);
        QFETCH(QString, isrecread);
        QFETCH(QString, player);
        QFETCH(bool, played);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The file on disk is lower-case while the names in the rows are mixed-case, so playing
        // depends on the case-insensitive lookup.
        const QString file = dir.filePath(QStringLiteral("kim's \"call\" 0102.wav"));
        QVERIFY(write_file(file, "RIFF"));
        QVERIFY(write_file(dir.filePath(QStringLiteral("k.w.wav")), "RIFF"));
        state().cti.rec_path = dir.path();
        state().cti.cti_rec_player = player == QLatin1String("stub") ? m_player : player;
        user().ISRECREAD = isrecread;
        playback().playRecording(name, m_w.get());
        QCOMPARE(dialogs::last_message(), message);
        if (played) {
            QTRY_COMPARE(qtest::stub_arguments(m_player), (QStringList{"1", QFileInfo(file).canonicalFilePath()}));
        } else {
            // Launching the player is asynchronous, so the absence of a launch is checked only
            // after a pause.
            QTest::qWait(300);
            QCOMPARE(qtest::stub_arguments(m_player), QStringList());
        }
    }

    // Recordings on a server: without its address the user is told.
    void remoteNotConfigured()
    {
        state().cti.voip_ftp_upload_mode = 1;
        // A domain of blanks counts as no address, just like an empty URL.
        state().cti.voip_ftp_upload_domain = QStringLiteral("  ");
        state().cti.voip_ftp_upload_url.clear();
        playback().playRecording(QStringLiteral("20160102_0001"), m_w.get());
        QCOMPARE(dialogs::last_message(), kRemoteRecordingNotConfigured);
    }

    // Over HTTP: the lower-cased name, encoded, from the server's folder into
    // the download file, then played; a missing file plays nothing and says
    // so.
    void playOverHttp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("played");
        QTest::newRow("recording") << "20160102_101500.0101234567.201" << true;
        // The name is lower-cased to match the file on the server; "#" and the blanks must be
        // percent-encoded or the URL would end at the "#".
        QTest::newRow("blank, quote and case") << "Kim's Call #2.WAV" << true;
        QTest::newRow("not on the server (404)") << "20160102_0009.wav" << false;
        // secret.wav exists one level above the rec folder yet must not be fetched.
        QTest::newRow("parent folder") << "../secret.wav" << false;
    }
    void playOverHttp()
    {
        QFETCH(QString, name);
        QFETCH(bool, played);
        QTemporaryDir root;
        QVERIFY(write_file(root.filePath(QStringLiteral("rec/20160102_101500.0101234567.201")), "RIFF-1"));
        QVERIFY(write_file(root.filePath(QStringLiteral("rec/kim's call #2.wav")), "RIFF-2"));
        QVERIFY(write_file(root.filePath(QStringLiteral("secret.wav")), "SECRET"));
        HttpServer server;
        QVERIFY(server.start(root.path()));
        CtiSettings &cti = state().cti;
        cti.voip_ftp_upload_mode = 1;
        cti.voip_ftp_upload_url = QStringLiteral("http://127.0.0.1:%1/rec/").arg(server.port());
        // An old download file is written first: success must replace it with the new bytes, and
        // failure must remove it.
        QVERIFY(write_file(RecordingPlayback::downloadPath(), "OLD"));
        QSignalSpy finished(&playback(), &RecordingPlayback::downloadFinished);
        playback().playRecording(name, m_w.get());
        // The signal may already have fired during playRecording, so waiting happens only when
        // nothing has been recorded yet.
        QVERIFY(!finished.isEmpty() || finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toBool(), played);
        if (played) {
            QTRY_COMPARE(qtest::stub_arguments(m_player), (QStringList{"1", RecordingPlayback::downloadPath()}));
            QVERIFY(file_bytes(RecordingPlayback::downloadPath()).startsWith("RIFF-"));
            QVERIFY(dialogs::messages().isEmpty());
        } else {
            QCOMPARE(dialogs::last_message(), kDownloadFailed);
            QVERIFY(!QFileInfo::exists(RecordingPlayback::downloadPath()));
            QTest::qWait(200);
            QCOMPARE(qtest::stub_arguments(m_player), QStringList());
        }
        // The download progress bar is hidden again after success and after failure alike.
        QVERIFY(!m_w->findChild<QProgressBar *>(QStringLiteral("cgDownload"))->isVisible());
    }

    // Over FTP (passive, binary) with the name as stored: the progress on the
    // caller panel, the file played; a wrong password or a missing file
    // plays nothing and says so; the password is never written to the log;
    // a second request while one runs is refused.
    void playOverFtp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("recording") << "Rec_A 01.wav" << "Plimbrowet" << "";
        // Unlike HTTP, FTP requests the name exactly as given, so a lower-cased name does not
        // match the stored file.
        QTest::newRow("name not lower-cased") << "rec_a 01.wav" << "Plimbrowet" << kDownloadFailed;
        QTest::newRow("wrong password") << "Rec_A 01.wav" << "Wrong-Pw-7731" << kFtpConnectFailed;
    }
    void playOverFtp()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        qtest::FtpServer server;
        // The peer serves a single file, "Rec_A 01.wav", whose content is the one byte "x".
        QVERIFY(server.start({QStringLiteral("Rec_A 01.wav")}));
        CtiSettings &cti = state().cti;
        cti.voip_ftp_upload_mode = 1;
        cti.voip_ftp_upload_url.clear();
        cti.voip_ftp_upload_domain = QStringLiteral("127.0.0.1");
        cti.voip_ftp_upload_port = QString::number(server.port());
        cti.voip_ftp_upload_id = QStringLiteral("QuorvicId");
        cti.voip_ftp_upload_password = password;
        g_log.clear();
        // The previous handler is kept and reinstalled right after the wait, before any check that
        // could end the test early.
        const QtMessageHandler previous = qInstallMessageHandler(capture_log);
        QSignalSpy finished(&playback(), &RecordingPlayback::downloadFinished);
        QSignalSpy begun(&playback(), &RecordingPlayback::downloadBegin);
        QStringList states;
        QMetaObject::Connection watch = connect(&playback(), &RecordingPlayback::stateText, this,
                                                [&states](const QString &text) { states << text; });
        playback().playRecording(name, m_w.get());
        // A second request while the first runs is refused with kDownloadBusy; dialogs are then
        // cleared so the last message reflects only the download's result.
        QVERIFY(playback().busy());
        playback().playRecording(name, m_w.get());
        QCOMPARE(dialogs::last_message(), kDownloadBusy);
        dialogs::reset();
        const bool arrived = finished.wait(30000);
        // The watch captures the local list by reference, so it is disconnected before that list
        // goes out of scope.
        disconnect(watch);
        qInstallMessageHandler(previous);
        QVERIFY(arrived);
        QVERIFY(!playback().busy());
        QCOMPARE(dialogs::last_message(), message);
        // No captured log line of any type may contain the password.
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(password), qPrintable(line));
        if (message.isEmpty()) {
            QCOMPARE(finished.at(0).at(0).toBool(), true);
            QCOMPARE(begun.size(), 1);
            // downloadBegin carries 1, matching the one-byte file.
            QCOMPARE(begun.at(0).at(0).toLongLong(), qint64(1));
            QVERIFY(states.contains(QStringLiteral("FTP 서버에 연결 되었습니다")));
            QVERIFY(states.contains(QStringLiteral("FTP Logon 성공")));
            QVERIFY(states.contains(QStringLiteral("FTP 작업완료")));
            QTRY_COMPARE(qtest::stub_arguments(m_player), (QStringList{"1", RecordingPlayback::downloadPath()}));
            QCOMPARE(file_bytes(RecordingPlayback::downloadPath()), QByteArray("x"));
        } else {
            QCOMPARE(finished.at(0).at(0).toBool(), false);
            QVERIFY(!QFileInfo::exists(RecordingPlayback::downloadPath()));
            QTest::qWait(200);
            QCOMPARE(qtest::stub_arguments(m_player), QStringList());
            QVERIFY(!states.contains(QStringLiteral("FTP 작업완료")));
        }
        QVERIFY(!m_w->findChild<QProgressBar *>(QStringLiteral("cgDownload"))->isVisible());
        // Afterwards the progress bar is both hidden and back at 0.
        QCOMPARE(m_w->findChild<QProgressBar *>(QStringLiteral("cgDownload"))->value(), 0);
    }

    // ------------------------------------------------------------ requests to the merger

    // Download and merge requests: empty files named by the time 30 seconds
    // on and the recording; one file per name and second; an existing
    // request is kept as it is; names stay in the request folder.
    void requestFiles()
    {
        // At 10:15:40 a request is named for 30 seconds later, so the download request becomes
        // "DOWN_20160102_101610__" followed by the name.
        Clock::setOverride(QDateTime(QDate(2016, 1, 2), QTime(10, 15, 40)));
        QDir(requestFolder()).removeRecursively();
        const QString name = QStringLiteral("20160102_101500.0101234567.201");
        QVERIFY(request_recording_download(name, state().cti));
        const QString path = requestFolder() + QStringLiteral("/DOWN_20160102_101610__") + name;
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        // 900 ms later the time is 10:16:10.9, still second 101610, so the same file is found and
        // no second request is added.
        Clock::advance(900);
        QVERIFY(request_recording_download(name, state().cti));
        QCOMPARE(requests(), QStringList{QFileInfo(path).fileName()});
        // Content written into an existing request survives another request for the same name and
        // second.
        QVERIFY(write_file(path, "taken"));
        QVERIFY(request_recording_download(name, state().cti));
        QCOMPARE(file_bytes(path), QByteArray("taken"));
        QVERIFY(request_recording_merge(name, state().cti));
        QVERIFY(requests().contains(QStringLiteral("MERGE_20160102_101610__") + name));
        // The slash in "../x" becomes "_", giving ".._x", so the request stays inside the request
        // folder.
        QVERIFY(request_recording_download(QStringLiteral("../x"), state().cti));
        QVERIFY(requests().contains(QStringLiteral("DOWN_20160102_101610__.._x")));
        const int before = requests().size();
        // An empty name still reports success but writes no file.
        QVERIFY(request_recording_download(QString(), state().cti));
        QCOMPARE(requests().size(), before);
        // recording_request_path uses the time exactly as given: Clock::now() is 10:15:40.9, so
        // the name ends in 101540 without the 30 second offset.
        QCOMPARE(recording_request_path(kPayloadPrefix, QStringLiteral("a"), Clock::now()),
                 requestFolder() + QStringLiteral("/PAYLOAD_20160102_101540__a"));
        // Nothing from the "../x" request may land in the program folder itself.
        QVERIFY(QDir(m_home->path()).entryList(QDir::Files).filter(QStringLiteral("x")).isEmpty());
        Clock::clearOverride();
    }

    // The merger's window gets 1224 when it listens; otherwise the merger
    // is started from the program folder with the codec; without one,
    // nothing happens.
    void mergerWakeUp()
    {
        // The merger is looked up as TakeJoiner in the program folder; removing it first shows
        // that waking with no merger and no listening window does nothing and shows no dialog.
        const QString stub = m_home->filePath(QStringLiteral("TakeJoiner"));
        QFile::remove(stub);
        wake_merge_tool(QStringLiteral("ul"));
        QVERIFY(dialogs::messages().isEmpty());

        QVERIFY(qtest::write_arguments_stub(stub));
        {
            // The merger window is destroyed at the end of this block, before the merger is woken
            // without it.
            qtest::MergerWindow merger;
            merger.start();
            QTRY_VERIFY(merger.listening || merger.done);
            QVERIFY(merger.listening);
            // Filing a merge request sends kMergeToolMessage to the listening window.
            QVERIFY(request_recording_merge(QStringLiteral("20160102_0001.wav"), state().cti));
            QTRY_COMPARE(merger.received.load(), kMergeToolMessage);
            merger.quit();
            QVERIFY(merger.wait(5000));
        }
        // While the window was listening the merger was never started, so the stub's record stays
        // empty.
        QTest::qWait(300);
        QCOMPARE(qtest::stub_arguments(stub), QStringList());
        // With no window listening, the merger is started from the program folder and receives the
        // codec, here "ul", as its argument.
        wake_merge_tool(state().cti.cti_codec);
        QTRY_COMPARE(qtest::stub_arguments(stub), (QStringList{"1", "ul"}));
        QFile::remove(stub);
    }
};

// Creates the application object and runs every private slot of TestRecording in order.
QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
