#include "support/held_read.h"
#include "support/private_data_module.h"
#include "support/private_server.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "shell/main_window.h"
#include "telephony/call_journal.h"
#include "telephony/call_log.h"
#include "telephony/devices/device_frames.h"
#include "telephony/incoming_call.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QElapsedTimer>
#include <QProcess>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvic;
using namespace qtest;

namespace {

QSqlError native_error(const QString &code)
{
    return QSqlError(QStringLiteral("driver"), QStringLiteral("server text"), QSqlError::StatementError, code);
}

// A program that replays the journal of the program folder it is given
// (QUORVIC_HOME) on the server named by its arguments, until nothing is
// kept: a second program on the same journal, which the test kills.
int replay_child(const QStringList &args)
{
    if (args.size() < 7)
        return 2;
    LinkParams params;
    params.driver = QStringLiteral("QMYSQL");
    params.host = args.at(2);
    params.port = args.at(3).toInt();
    params.database = args.at(4);
    params.user = args.at(5);
    params.password = args.at(6);
    params.options = link_options(20);
    int code = 1;
    {
        QSqlDatabase db = add_link(QStringLiteral("child"), params);
        if (open_link(db)) {
            QDeadlineTimer deadline(120000);
            while (!call_journal::isEmpty() && !deadline.hasExpired()) {
                call_journal::replay(db);
                QThread::msleep(50);
            }
            code = call_journal::isEmpty() ? 0 : 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("child"));
    return code;
}

} // namespace

// The call rows kept while the database does not take them (stopped,
// read-only, locked by another desk, cut off), on a MariaDB server of this
// test's own that is made read-only and stopped here. The program's account
// there has the rights of an office account (no SUPER): read_only holds for
// it as it does at a site.
class TestCallJournal : public QObject
{
    Q_OBJECT
    PrivateServer m_server;
    TempProgramFolder m_home;
    std::unique_ptr<DataModule> m_dm;
    std::unique_ptr<MainWindow> m_w;

    CallLog log() const
    {
        return CallLog(m_dm->db(), m_dm->settings().user.USERID, m_dm->settings().user.OFFICEID);
    }
    CallRecord newCall(const QString &number) const
    {
        CallRecord rec;
        new_call_record(rec, kDirectionIncoming, m_dm->settings().user);
        rec.TELNO = number;
        rec.CALLER = number;
        return rec;
    }
    // A kept insert of one row, as an earlier run of the program left it.
    static call_journal::Entry keptInsert(const QString &oid, const QString &telno = QStringLiteral("02)555-0101"))
    {
        call_journal::Entry e;
        e.sql = QStringLiteral("INSERT INTO cti (OID, TELNO, CSTIME) VALUES (:o, :t, :s)");
        e.binds = {{QStringLiteral(":o"), oid},
                   {QStringLiteral(":t"), telno},
                   {QStringLiteral(":s"), QStringLiteral("2026-12-14 10:00:00")}};
        e.checkSql = QStringLiteral("SELECT 1 FROM cti WHERE OID = :o");
        e.checkBinds = {{QStringLiteral(":o"), oid}};
        return e;
    }
    // A trigger that holds every new call row `seconds` while the hold is on.
    // It runs as the program's account, as a site's own triggers do: the
    // statement stays that account's, which may end it.
    // An administrator's trigger (asRoot) runs in root's name instead: the
    // program's account may then neither end nor see the statement.
    QString heldTrigger(int seconds, bool asRoot = false) const
    {
        return QStringLiteral("CREATE DEFINER = %1 TRIGGER cti_held BEFORE INSERT ON cti FOR EACH ROW "
                              "SET @h = held(%2)")
            .arg(asRoot ? QStringLiteral("'root'@'localhost'")
                        : QStringLiteral("'%1'@'127.0.0.1'").arg(link_params(m_dm->db()).user))
            .arg(seconds);
    }
    QStringList callOids() { return m_server.rows(QStringLiteral("SELECT OID FROM cti ORDER BY ID")); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QString error;
        m_dm = open_private_data_module(m_server, m_home, QStringLiteral("qjournal"), QStringLiteral("qjournal pw"),
                                        &error, 3);
        QVERIFY2(m_dm, qPrintable(error));
        SessionUser &u = m_dm->settings().user;
        u.USERID = QStringLiteral("kim");
        u.OFFICEID = QStringLiteral("ofc1");
        u.NAME = QStringLiteral("김상담");
        u.loggedIn = true;
        m_w = std::make_unique<MainWindow>();
        m_w->setCloseWithoutAsking(true);
        main_telephony(*m_w);
    }
    void cleanupTestCase()
    {
        CallJournalReplay::instance()->stop();
        m_w.reset();
        m_dm.reset();
    }
    void init()
    {
        CallJournalReplay::instance()->stop();
        QFile::remove(call_journal::path());
        QFile::remove(call_journal::refusedPath());
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 0; DELETE FROM cti; DELETE FROM addr;")),
                 qPrintable(m_server.error()));
        dialogs::reset();
    }
    void cleanup()
    {
        if (!m_server.pid() || !m_server.sql(QStringLiteral("SET GLOBAL read_only = 0")))
            QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 30000);
        CallJournalReplay::instance()->stop();
    }

    // What becomes of a row the server refused: only a refusal of the row
    // itself sets it aside; whatever a retry may pass keeps it in order.
    void dispositionOfARefusal_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("cluster node not ready") << "1047" << false;
        QTest::newRow("read-only") << "1290" << false;
        QTest::newRow("read-only transaction") << "1836" << false;
        QTest::newRow("lock wait") << "1205" << false;
        QTest::newRow("deadlock") << "1213" << false;
        QTest::newRow("no right on the table") << "1142" << false;
        QTest::newRow("table missing") << "1146" << false;
        QTest::newRow("gone away") << "2006" << false;
        QTest::newRow("lost answer") << "2013" << false;
        QTest::newRow("no server's answer") << "" << false;
        QTest::newRow("too long") << "1406" << true;
        QTest::newRow("wrong value") << "1366" << true;
        QTest::newRow("key exists") << "1062" << true;
        QTest::newRow("null") << "1048" << true;
    }
    void dispositionOfARefusal()
    {
        QFETCH(QString, code);
        QFETCH(bool, setAside);
        QCOMPARE(call_journal::disposition(native_error(code)) == call_journal::Disposition::SetAside, setAside);
    }

    // A node cut off from its cluster gets the program's own sentence, not
    // only the server's English.
    void clusterNodeNotReadyIsSaidInKorean()
    {
        const QString text = database_error_text(native_error(QStringLiteral("1047")));
        QVERIFY2(text.contains(QStringLiteral("클러스터")), qPrintable(text));
    }

    // The server is set read-only for maintenance: each new call is kept
    // (the first for the refusal, the rest behind it), a replay while it is
    // read-only keeps every one, and once it is writable they are written
    // in the order they rang. The outage check does not take such a server
    // for one that takes rows.
    void readOnlyServerKeepsEveryCallInOrder()
    {
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 1")), qPrintable(m_server.error()));
        QVERIFY(!link_takes_writes(m_dm->db()));
        QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);
        QStringList oids;
        for (const QString &number : {QStringLiteral("02)555-0101"), QStringLiteral("02)555-0102"),
                                     QStringLiteral("02)555-0103")}) {
            CallRecord rec = newCall(number);
            CallLog l = log();
            QCOMPARE(l.writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
            QVERIFY2(!l.lastError().isEmpty(), "the user is told the call was kept");
            oids << rec.OID;
        }
        QCOMPARE(call_journal::entries().size(), 3);
        // A replay that began between the calls saw fewer of them; one that
        // began after the last sees all three, and writes none.
        const auto lastResult = [&replays] {
            return replays.isEmpty() ? call_journal::ReplayResult()
                                     : replays.last().first().value<call_journal::ReplayResult>();
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastResult().remaining == 3, 20000);
        const call_journal::ReplayResult result = lastResult();
        QCOMPARE(result.written, 0);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(call_journal::entries().size(), 3);
        QCOMPARE(callOids(), QStringList());
        // The state line says they are still kept.
        const QLabel *state = m_w->findChild<QLabel *>(QStringLiteral("labState"));
        QVERIFY(state);
        QVERIFY2(state->text().contains(QStringLiteral("보관한 통화 3건")), qPrintable(state->text()));

        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 0")), qPrintable(m_server.error()));
        QVERIFY(link_takes_writes(m_dm->db()));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(callOids(), oids);
        QVERIFY(dialogs::messages().isEmpty()); // nothing set aside
    }

    // Another desk holds a lock on the call table: the row waits for the
    // lock, is kept, and the replay aside (which holds no window: the
    // window's events keep coming while it waits) keeps every call until
    // the lock goes; then all are written once, in order.
    void replayWhileTheCallTableIsLocked()
    {
        QSqlDatabase other = add_link(QStringLiteral("other_desk"), link_params(m_dm->db()));
        QVERIFY2(other.open(), qPrintable(other.lastError().text()));
        auto closeOther = qScopeGuard([&other] {
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other_desk"));
        });
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY2(hold.exec(QStringLiteral("SELECT ID FROM cti FOR UPDATE")), qPrintable(hold.lastError().text()));

        QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);
        QStringList oids;
        for (int i = 0; i < 3; ++i) {
            CallRecord rec = newCall(QStringLiteral("031)777-12%1").arg(i, 2, 10, QLatin1Char('0')));
            QCOMPARE(log().writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
            oids << rec.OID;
        }
        // The window's events while the replay waits for the lock.
        QElapsedTimer gap;
        gap.start();
        qint64 longest = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            longest = std::max(longest, gap.restart());
        });
        tick.start(20);
        QElapsedTimer replayTime;
        replayTime.start();
        QVERIFY(replays.wait(30000));
        tick.stop();
        const auto result = replays.last().first().value<call_journal::ReplayResult>();
        QCOMPARE(result.remaining, 3);
        QVERIFY2(result.error.contains(QStringLiteral("다른 사용자")), qPrintable(result.error));
        QVERIFY2(replayTime.elapsed() >= 1000, qPrintable(QString::number(replayTime.elapsed())));
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QCOMPARE(call_journal::entries().size(), 3);

        QVERIFY(hold.exec(QStringLiteral("COMMIT")));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(callOids(), oids);
    }

    // A crash cut the last line of the journal in half. Two more calls
    // follow; the cut line never swallows them, and the replay writes every
    // whole call once. A journal left with cut lines alone is cleaned.
    void cutLastLineThenTwoCalls()
    {
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("kept:a"))));
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("kept:b"))));
        QFile f(call_journal::path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        QVERIFY(f.resize(lines.at(0).size() + 1 + lines.at(1).size() / 2));

        CallRecord c = newCall(QStringLiteral("02)555-0103"));
        CallRecord d = newCall(QStringLiteral("02)555-0104"));
        QCOMPARE(log().writeCallLog(c, CallLog::InsertCall), CallLog::Result::Kept);
        QCOMPARE(log().writeCallLog(d, CallLog::InsertCall), CallLog::Result::Kept);
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(callOids(), (QStringList{QStringLiteral("kept:a"), c.OID, d.OID}));

        QVERIFY(m_home.writeFile(QStringLiteral("system/call_journal.jsonl"), "{\"sql\":\"INSERT INTO cti (OID"));
        QVERIFY(!call_journal::isEmpty());
        QCOMPARE(call_journal::entries().size(), 0);
        QCOMPARE(log().writeKept(), 0);
        QVERIFY(call_journal::isEmpty());
        QCOMPARE(callOids().size(), 3);
    }

    // The journal and the file of refused rows are owner-only from the
    // moment they exist: made so by the call that creates them (no mode
    // change after), whatever the umask.
    void filesOwnerOnlyFromCreation_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("journal") << false;
        QTest::newRow("refused rows") << true;
    }
    void filesOwnerOnlyFromCreation()
    {
        QFETCH(bool, refused);
        const QString file = refused ? call_journal::refusedPath() : call_journal::path();
        QDir().mkpath(QFileInfo(file).absolutePath());
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                                    IN_CREATE | IN_ATTRIB) >= 0);
        const mode_t old = ::umask(0);
        const bool ok = refused ? call_journal::setAside(keptInsert(QStringLiteral("x")), native_error(QStringLiteral("1406")))
                                : call_journal::append(keptInsert(QStringLiteral("x")));
        ::umask(old);
        QVERIFY(ok);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);

        bool created = false;
        bool modeChanged = false;
        alignas(inotify_event) char buffer[4096];
        const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *ev = reinterpret_cast<const inotify_event *>(p);
                if (ev->len && name == ev->name) {
                    created |= (ev->mask & IN_CREATE) != 0;
                    modeChanged |= (ev->mask & IN_ATTRIB) != 0;
                }
                p += sizeof(inotify_event) + ev->len;
            }
        }
        QVERIFY(created);
        QVERIFY2(!modeChanged, "made wider first, narrowed after");
    }

    // A link planted at the journal's path (to a file of the user's that
    // holds a kept call, or to nowhere) is neither written through nor
    // read: a call that the read-only server does not take is told as not
    // logged, the journal and the link named; the file the link points to
    // keeps its bytes and its rights (or is never made), and the call it
    // holds is never run.
    void plantedLinkAtTheJournal_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file of the user's") << true;
        QTest::newRow("link to nowhere") << false;
    }
    void plantedLinkAtTheJournal()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.filePath(QStringLiteral("mine.jsonl"));
        if (targetExists) {
            // A kept call, as a journal holds it, in the user's own file.
            QVERIFY(call_journal::append(keptInsert(QStringLiteral("planted"))));
            QVERIFY(QFile::rename(call_journal::path(), target));
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                      | QFile::ReadOther));
        }
        QFile targetFile(target);
        QVERIFY(!targetExists || targetFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = targetExists ? targetFile.readAll() : QByteArray();
        targetFile.close();
        QVERIFY(QFile::link(target, call_journal::path()));
        const auto unlink = qScopeGuard([] { QFile::remove(call_journal::path()); });

        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 1")), qPrintable(m_server.error()));
        CallRecord rec = newCall(QStringLiteral("02)555-0199"));
        CallLog l = log();
        QCOMPARE(l.writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Failed);
        QVERIFY2(l.lastError().contains(call_journal::path()) && l.lastError().contains(QStringLiteral("링크")),
                 qPrintable(l.lastError()));
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 0")), qPrintable(m_server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(link_takes_writes(m_dm->db()), 30000);

        // What the link points to is no journal of the program's.
        const call_journal::ReplayResult replayed = call_journal::replay(m_dm->db());
        QCOMPARE(replayed.written, 0);
        QCOMPARE(callOids(), QStringList());
        QVERIFY(QFileInfo(call_journal::path()).isSymLink());
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists) {
            QVERIFY(targetFile.open(QIODevice::ReadOnly));
            QCOMPARE(targetFile.readAll(), bytes);
            QCOMPARE(targetFile.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::ReadGroup | QFile::ReadOther);
        }
    }

    // A row the server refuses for good (a key too long for its column) is
    // set aside into a file of its own with the server's reason; the rows
    // before and after it are written, and the user reads where it went.
    void refusedRowSetAsideAndTold()
    {
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("kept:1"))));
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("kept:far-too-long-for-the-column"))));
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("kept:3"))));
        QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);
        main_telephony(*m_w).writeKeptCalls();
        QVERIFY(replays.wait(20000));
        const auto result = replays.last().first().value<call_journal::ReplayResult>();
        QCOMPARE(result.written, 2);
        QCOMPARE(result.setAside, 1);
        QCOMPARE(result.remaining, 0);
        QVERIFY(call_journal::isEmpty());
        QCOMPARE(callOids(), (QStringList{QStringLiteral("kept:1"), QStringLiteral("kept:3")}));

        QFile refused(call_journal::refusedPath());
        QVERIFY(refused.open(QIODevice::ReadOnly));
        const QByteArray text = refused.readAll();
        QVERIFY(text.contains("kept:far-too-long-for-the-column"));
        QVERIFY(text.contains("\"code\":\"1406\""));
        QCOMPARE(refused.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        QVERIFY2(dialogs::last_message().contains(call_journal::refusedPath()), qPrintable(dialogs::last_message()));
        QVERIFY(dialogs::last_message().contains(QStringLiteral("따로 보관")));
    }

    // The exchange's updates of a call (its state by call id and by channel
    // pair, its recording's file, its end by channel pair) and the linking of
    // a member's earlier calls, made while the server is read-only or
    // stopped: each is kept behind the call's own row, and once the server
    // takes rows they reach that row, not the older open call of the same
    // channel pair.
    void exchangeUpdatesKeptBehindTheirCall_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("read-only") << false;
        QTest::newRow("stopped") << true;
    }
    void exchangeUpdatesKeptBehindTheirCall()
    {
        QFETCH(bool, stopped);
        const QDateTime start = QDateTime::currentDateTime().addSecs(-120);
        const QString older = call_time_text(start.addSecs(-3600));
        QVERIFY2(m_server.sql(QStringLiteral("INSERT INTO cti (OID, USERID, CSTIME, CETIME, CALLERSID, CALLERCHANNEL, "
                                             "CALLEECHANNEL) VALUES ('older', 'kim', '%1', '%1', 'sid-0', 'SIP/100-1', "
                                             "'SIP/200-1')")
                                  .arg(older)),
                 qPrintable(m_server.error()));
        QVERIFY2(stopped ? m_server.stop() : m_server.sql(QStringLiteral("SET GLOBAL read_only = 1")),
                 qPrintable(m_server.error()));

        Clock::setOverride(start);
        auto clearClock = qScopeGuard([] { Clock::clearOverride(); });
        CallRecord rec = newCall(QStringLiteral("02)555-0177"));
        rec.CALLERSID = QStringLiteral("sid-1");
        rec.CALLERCHANNEL = QStringLiteral("SIP/100-1");
        rec.CALLEECHANNEL = QStringLiteral("SIP/200-1");
        QCOMPARE(log().writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        log().setStatusByCallersid(QStringLiteral("sid-1"), kStateTalking);
        log().updateStatusByChannel(QStringLiteral("SIP/100-1"), QStringLiteral("SIP/200-1"), kStateRecording);
        log().setRecordingFile(QStringLiteral("sid-1"), QStringLiteral("SIP/100-1"), QStringLiteral("C:\\rec\\f1.wav"));
        Clock::advance(95000);
        log().closeCallByChannel(QStringLiteral("SIP/200-1"), QStringLiteral("SIP/100-1"));
        log().backfillCallLogMember(QStringLiteral("m-lee"), QStringLiteral("이영희"), QStringLiteral("한빛협동조합"),
                                    {QStringLiteral("02)555-0177")}, 41, 1);
        clearClock.dismiss();
        Clock::clearOverride();
        // The row, four updates of the exchange and the two of the member.
        QCOMPARE(call_journal::entries().size(), 7);

        QVERIFY2(stopped ? m_server.start() : m_server.sql(QStringLiteral("SET GLOBAL read_only = 0")),
                 qPrintable(m_server.error()));
        main_telephony(*m_w).writeKeptCalls();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT CONCAT_WS('|', GUBUN, RECFILE, CETIME, CTIMES, ADDROID, NAME, AGE) "
                                              "FROM cti WHERE OID = '%1'")
                                   .arg(rec.OID)),
                 QStringList{QStringLiteral("%1|f1.wav|%2|95|m-lee|이영희|41")
                                 .arg(kStateRecording, call_time_text(start.addSecs(95)))});
        // The older call of the pair is left as it was.
        QCOMPARE(m_server.rows(QStringLiteral("SELECT CONCAT_WS('|', GUBUN, RECFILE, CETIME) FROM cti WHERE OID = 'older'")),
                 QStringList{QStringLiteral("||%1").arg(older)});
        QVERIFY(!QFile::exists(call_journal::refusedPath()));
    }
    // A member calls while the server is stopped: the caller can't be
    // looked up, the row is kept, and when the server is back the row is
    // written with the member's key and name, as at the call.
    void callRungWhileStoppedGetsTheMemberKey()
    {
        QVERIFY2(m_server.sql(QStringLiteral(
                     "INSERT INTO addr (ID, OID, NAME, OFFICE, HPHONE, DDNAME) VALUES "
                     "(1, 'm-kim', '김철수', '한빛협동조합', '010)2345-6789', '이담당')")),
                 qPrintable(m_server.error()));
        TelephonyState &state = telephony_state(*m_dm);
        state.cti.is_info_save = 1;
        RecordingCallView view;
        const QString number = QStringLiteral("010)2345-6789");
        QByteArray cut = QByteArray(1, kStx) + "1I" + number.toLatin1().leftJustified(18, ' ') + QByteArray(1, kEtx);
        DeviceEventFrame frame = build_event_frame(cut, Clock::now());

        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        QVERIFY(handle_incoming_call(*m_dm, state, view, frame, nullptr, nullptr));
        QCOMPARE(view.kept.size(), 1);
        QVERIFY(view.notLogged.isEmpty());
        const QList<call_journal::Entry> kept = call_journal::entries();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().lookupNumber, number);

        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT ADDROID, NAME, OFFICE, DDNAME FROM cti WHERE TELNO = '%1'")
                                   .arg(number)),
                 QStringList{QStringLiteral("m-kim\t김철수\t한빛협동조합\t이담당")});
    }

    // A call starts while the server holds its row's INSERT past the read
    // timeout (a trigger that sleeps): the window's thread gives the answer
    // up and keeps the call. The held INSERT is ended on the server (or,
    // running in an administrator's name, waited for until it ended), and
    // seen gone, before the replay looks for the row: the call is in the log
    // once.
    void callStartHeldPastTheReadTimeoutGivesOneRow_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("trigger of the program's account") << false;
        QTest::newRow("trigger of the administrator") << true;
    }
    void callStartHeldPastTheReadTimeoutGivesOneRow()
    {
        QFETCH(bool, asRoot);
        QVERIFY2(install_hold(m_server), qPrintable(m_server.error()));
        QVERIFY2(m_server.sql(heldTrigger(8, asRoot)), qPrintable(m_server.error()));
        auto drop = qScopeGuard([this] {
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS cti_held; DROP TABLE IF EXISTS hold_flag; "
                                        "DROP FUNCTION IF EXISTS held;"));
        });
        QVERIFY(set_hold(m_server, true));
        CallRecord rec = newCall(QStringLiteral("02)555-0190"));
        QCOMPARE(log().writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        QVERIFY(set_hold(m_server, false));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        // However the held statement ends, it ended.
        QTRY_COMPARE_WITH_TIMEOUT(held_statements(m_server), 0, 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(rec.OID)),
                 QStringList{QStringLiteral("1")});
    }

    // The program is killed (kill -9) while its replay writes a kept call
    // whose INSERT the server holds, and starts again at once, three times
    // over: the new replay ends the dead one's connection, and sees it gone,
    // before it looks for the row. Every call is in the log once.
    void killedDuringReplayAndStartedAtOnce()
    {
        QVERIFY2(install_hold(m_server), qPrintable(m_server.error()));
        QVERIFY2(m_server.sql(heldTrigger(3)), qPrintable(m_server.error()));
        // Only the programs started here replay the journal.
        QTest::qWait(1);
        CallJournalReplay::instance()->stop();
        auto drop = qScopeGuard([this] {
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS cti_held; DROP TABLE IF EXISTS hold_flag; "
                                        "DROP FUNCTION IF EXISTS held;"));
        });
        QStringList oids;
        for (int i = 1; i <= 6; ++i) {
            oids << QStringLiteral("crash:%1").arg(i);
            QVERIFY(call_journal::append(keptInsert(oids.last())));
        }
        QVERIFY(set_hold(m_server, true));
        const LinkParams p = link_params(m_dm->db());
        const QStringList args = {QStringLiteral("--replay-child"), p.host, QString::number(p.port), p.database, p.user,
                                  p.password};
        auto start = [&args] {
            auto child = std::make_unique<QProcess>();
            child->setProcessChannelMode(QProcess::ForwardedChannels);
            child->start(QCoreApplication::applicationFilePath(), args);
            return child;
        };
        std::unique_ptr<QProcess> child = start();
        for (int round = 0; round < 3; ++round) {
            QVERIFY(child->waitForStarted());
            // Killed while its INSERT is held on the server.
            QTRY_VERIFY_WITH_TIMEOUT(held_statements(m_server) > 0, 30000);
            QCOMPARE(::kill(pid_t(child->processId()), SIGKILL), 0);
            QVERIFY(child->waitForFinished());
            child = start();
        }
        QVERIFY(set_hold(m_server, false));
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
        QVERIFY(call_journal::isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(held_statements(m_server), 0, 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT CONCAT(OID, ' ', COUNT(*)) FROM cti GROUP BY OID ORDER BY OID")),
                 (QStringList{QStringLiteral("crash:1 1"), QStringLiteral("crash:2 1"), QStringLiteral("crash:3 1"),
                              QStringLiteral("crash:4 1"), QStringLiteral("crash:5 1"), QStringLiteral("crash:6 1")}));
    }

    // The server refuses every call row with a code the journal knows
    // nothing of (a trigger's SIGNAL during a maintenance): the calls wait
    // in the journal, and the user is told why, how many wait and where,
    // once it came again; the state line keeps saying so until they are
    // written.
    void refusalOfAnUnknownKindIsTold()
    {
        QVERIFY2(m_server.sql(QStringLiteral("CREATE TRIGGER cti_closed BEFORE INSERT ON cti FOR EACH ROW "
                                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'cti closed for maintenance'")),
                 qPrintable(m_server.error()));
        auto drop = qScopeGuard([this] { m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS cti_closed")); });
        CallRecord a = newCall(QStringLiteral("02)555-0201"));
        CallRecord b = newCall(QStringLiteral("02)555-0202"));
        QCOMPARE(log().writeCallLog(a, CallLog::InsertCall), CallLog::Result::Kept);
        QCOMPARE(log().writeCallLog(b, CallLog::InsertCall), CallLog::Result::Kept);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs::messages().isEmpty(), 30000);
        const QString told = dialogs::last_message();
        QVERIFY2(told.contains(QStringLiteral("2건")) && told.contains(call_journal::path())
                     && told.contains(QStringLiteral("트리거")) && told.contains(QStringLiteral("cti closed for maintenance")),
                 qPrintable(told));
        const QLabel *state = m_w->findChild<QLabel *>(QStringLiteral("labState"));
        QVERIFY(state);
        QTRY_VERIFY2(state->text().contains(call_journal::path()), qPrintable(state->text()));
        QCOMPARE(callOids(), QStringList());

        drop.dismiss();
        QVERIFY(m_server.sql(QStringLiteral("DROP TRIGGER cti_closed")));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(callOids(), (QStringList{a.OID, b.OID}));
        QTRY_VERIFY(!state->text().contains(call_journal::path()));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--replay-child") {
        QCoreApplication app(argc, argv);
        return replay_child(app.arguments());
    }
    QApplication app(argc, argv);
    TestCallJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_call_journal.moc"
