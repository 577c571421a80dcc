#include "support/command_count.h"
#include "support/held_execution.h"
#include "support/held_read.h"
#include "support/private_data_module.h"
#include "support/private_server.h"
#include "support/statement_relay.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"

#include "base/clock.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "data/session_user.h"
#include "platform/program_run.h"
#include "shell/main_window.h"
#include "telephony/call_journal.h"
#include "telephony/call_log.h"
#include "telephony/devices/device_frames.h"
#include "telephony/incoming_call.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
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

// The server a child program is named on its command line (host, port,
// database, user and password from its third argument on), with the read
// timeout given.
LinkParams child_link_params(const QStringList &args, int queryTimeoutSeconds)
{
    LinkParams params;
    params.driver = QStringLiteral("QMYSQL");
    params.host = args.at(2);
    params.port = args.at(3).toInt();
    params.database = args.at(4);
    params.user = args.at(5);
    params.password = args.at(6);
    params.options = link_options(queryTimeoutSeconds);
    return params;
}

// A program that replays the journal of the program folder it is given
// (QUORVIC_HOME) on the server named by its arguments, until nothing is
// kept: a second program on the same journal, which the test kills.
int replay_child(const QStringList &args)
{
    if (args.size() < 7)
        return 2;
    const LinkParams params = child_link_params(args, 20);
    int code = 1;
    {
        QSqlDatabase db = add_link(QStringLiteral("child"), params);
        if (open_link(db)) {
            QDeadlineTimer deadline(120000);
            QString told;
            while (!call_journal::isEmpty() && !deadline.hasExpired()) {
                // Why a replay stopped, once for each reason, for the log of
                // a run that fails.
                const call_journal::ReplayResult r = call_journal::replay(db);
                if (r.remaining > 0 && r.error != told)
                    qWarning("replay child %lld: %s", qint64(QCoreApplication::applicationPid()),
                             qPrintable(told = r.error));
                QThread::msleep(50);
            }
            code = call_journal::isEmpty() ? 0 : 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("child"));
    return code;
}


// Keeps `count` calls from `telno` named "<prefix>:<n>" in the journal and
// prints the name of each that it was told kept.
void keep_calls(QTextStream &out, const QString &prefix, int count, const QString &telno)
{
    for (int i = 1; i <= count; ++i) {
        const QString oid = QStringLiteral("%1:%2").arg(prefix).arg(i);
        call_journal::Entry e;
        e.sql = QStringLiteral("INSERT INTO cti (OID, TELNO, CSTIME) VALUES (:o, :t, '2026-12-14 10:00:00')");
        e.binds = {{QStringLiteral(":o"), oid}, {QStringLiteral(":t"), telno}};
        e.key = call_journal::newKey();
        if (call_journal::append(e))
            out << oid << '\n';
        out.flush();
    }
}

// A program that keeps calls in the journal of the program folder it is
// given (QUORVIC_HOME), as fast as it can, `count` of them named
// "<prefix>:<n>", and prints the name of each that it was told kept: a
// second program on the folder whose journal the test replays meanwhile.
int append_child(const QStringList &args)
{
    if (args.size() < 4)
        return 2;
    QTextStream out(stdout);
    keep_calls(out, args.at(2), args.at(3).toInt(), QStringLiteral("02)555-0300"));
    return 0;
}

// A program that keeps `count` calls named "<prefix>:<n>" in the journal of
// the program folder it is given while another program holds the journal's
// lock, prints the name of each it was told kept, and then ends as the
// program ends ("end") or waits to be killed ("kill", once it has printed
// "all told").
int keep_child(const QStringList &args)
{
    if (args.size() < 5)
        return 2;
    QTextStream out(stdout);
    keep_calls(out, args.at(2), args.at(3).toInt(), QStringLiteral("02)555-0400"));
    if (args.at(4) == QLatin1String("kill")) {
        out << "all told\n";
        out.flush();
        for (;;)
            QThread::sleep(60);
    }
    CallJournalReplay::stopAtEnd();
    return 0;
}

// A program that writes `count` calls on the server named by its arguments
// (through the port given), each told on a line ("<OID> <result>"), once it
// has read a line after its link is open ("open").
int calls_child(const QStringList &args)
{
    if (args.size() < 8)
        return 2;
    const LinkParams params = child_link_params(args, 5);
    const int count = args.at(7).toInt();
    QTextStream out(stdout);
    {
        QSqlDatabase db = add_link(QStringLiteral("child"), params);
        if (!open_link(db))
            return 1;
        out << "open\n";
        out.flush();
        QTextStream in(stdin);
        in.readLine();
        SessionUser user;
        user.USERID = QStringLiteral("kim");
        CallLog log(db, user.USERID, QStringLiteral("ofc1"));
        for (int i = 0; i < count; ++i) {
            CallRecord rec;
            new_call_record(rec, kDirectionIncoming, user);
            rec.TELNO = QStringLiteral("02)555-0500");
            out << rec.OID << ' ' << int(log.writeCallLog(rec, CallLog::InsertCall)) << '\n';
            out.flush();
        }
        unwatch_link(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("child"));
    return 0;
}

// A relay that keeps the commands a program sends the server (each packet
// that begins one, sequence number 0): how many the server answers, and the
// texts of those sent as text (COM_QUERY).
class QueryLog
{
public:
    quint16 listen(const QString &host, quint16 port) { return m_relay.listen(host, port); }
    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    int answered() const
    {
        QMutexLocker lock(&m_mutex);
        return m_answered;
    }
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_texts.clear();
        m_answered = 0;
    }

private:
    void take(const QByteArray &bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_pending += bytes;
        while (m_pending.size() >= 4) {
            const auto length = qsizetype(quint8(m_pending[0])) | (qsizetype(quint8(m_pending[1])) << 8)
                                | (qsizetype(quint8(m_pending[2])) << 16);
            if (m_pending.size() < 4 + length)
                break;
            if (quint8(m_pending[3]) == 0 && length > 0) {
                const char command = m_pending[4];
                if (command != CommandCount::kStatementClose && command != CommandCount::kQuit)
                    ++m_answered;
                if (command == CommandCount::kQuery)
                    m_texts << QString::fromUtf8(m_pending.mid(5, length - 1));
            }
            m_pending.remove(0, 4 + length);
        }
    }

    mutable QMutex m_mutex;
    QStringList m_texts;
    int m_answered = 0;
    QByteArray m_pending;
    StatementRelay m_relay{[this](QTcpSocket *, const QByteArray &bytes) { take(bytes); },
                           [](QTcpSocket *program, QTcpSocket *, const QByteArray &bytes) { program->write(bytes); },
                           [](QTcpSocket *) {}};
};

// Stands a second cluster node in: the call tables of `second` become
// FederatedX tables over `first`'s, so a write through either lands in one
// table; a write waiting for a lock on `first` gives up after `lockWait` s.
bool serve_call_tables_through(PrivateServer &first, PrivateServer &second, int lockWait)
{
    if (!first.sql(QStringLiteral("SET GLOBAL innodb_lock_wait_timeout = %1; "
                                  "CREATE USER 'node'@'127.0.0.1' IDENTIFIED BY 'node pw'; "
                                  "GRANT ALL PRIVILEGES ON qjournal.* TO 'node'@'127.0.0.1';")
                       .arg(lockWait)))
        return false;
    QString federated = QStringLiteral("INSTALL SONAME 'ha_federatedx';");
    for (const char *table : {"cti", "cti_written"})
        federated += QStringLiteral(" DROP TABLE %1; CREATE TABLE %1 ENGINE = FEDERATED "
                                    "CONNECTION = 'mysql://node:node pw@127.0.0.1:%2/qjournal/%1';")
                         .arg(QLatin1String(table), first.port());
    return second.sql(federated);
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

    // A call's keyed write goes to the server as one command, one round
    // trip however far the server is, and its values reach the row as they
    // were given, whatever they hold. Sent again, it is refused by its key
    // and nothing is written twice; a row the server refuses leaves no key
    // behind. The link commits as it runs after either.
    void keyedWriteIsOneCommand_data()
    {
        QTest::addColumn<QString>("doc");
        QTest::newRow("plain") << QStringLiteral("통화 메모");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" `here`");
        QTest::newRow("backslashes") << QStringLiteral("C:\\calls\\' OR 1=1 -- \\");
        QTest::newRow("names of values") << QStringLiteral(":o :doc :writekey");
        QTest::newRow("a statement's end") << QStringLiteral("x'); DELETE FROM cti; --");
        QTest::newRow("empty") << QString();
    }
    void keyedWriteIsOneCommand()
    {
        QFETCH(QString, doc);
        CommandCount count;
        const LinkParams p = link_params(m_dm->db());
        const quint16 port = count.listen(p.host, quint16(p.port));
        QVERIFY(port > 0);
        QSqlDatabase counted = openOther(QStringLiteral("counted"), port);
        auto closeCounted = qScopeGuard([&counted] {
            counted = QSqlDatabase();
            dropOther(QStringLiteral("counted"));
        });
        QVERIFY2(counted.isOpen(), qPrintable(counted.lastError().text()));
        QVERIFY(m_server.sql(QStringLiteral("INSERT INTO cti (OID) VALUES ('before')")));

        static int round = 0;
        const QString oid = QStringLiteral("one:%1").arg(++round);
        call_journal::Entry e;
        e.sql = QStringLiteral("INSERT INTO cti (OID, DOC, AGE, RFSIZE) VALUES (:o, :doc, :age, :size)");
        e.binds = {{QStringLiteral(":o"), oid},
                   {QStringLiteral(":doc"), doc.isNull() ? QStringLiteral("") : doc},
                   {QStringLiteral(":age"), QVariant()},
                   {QStringLiteral(":size"), 12.5}};
        e.key = call_journal::newKey();
        QSqlError error;
        count.reset();
        QCOMPARE(call_journal::writeKeyed(counted, e, &error), call_journal::Written::Now);
        QCOMPARE(count.commands(), QByteArray(1, CommandCount::kQuery));

        QSqlQuery q(m_dm->db());
        QVERIFY(q.prepare(QStringLiteral("SELECT c.DOC, c.AGE IS NULL, c.RFSIZE, w.KEYID FROM cti c "
                                         "JOIN cti_written w ON w.CTIID = c.ID WHERE c.OID = ?")));
        q.addBindValue(oid);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), doc.isNull() ? QString(QLatin1String("")) : doc);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toDouble(), 12.5);
        QCOMPARE(q.value(3).toString(), e.key);
        QVERIFY(!q.next());
        q = QSqlQuery();

        // Again: the key refuses it; the text and the end of its transaction.
        count.reset();
        QCOMPARE(call_journal::writeKeyed(counted, e, &error), call_journal::Written::Already);
        QCOMPARE(count.answered(), 2);
        // A row the server refuses (a number too large for its column).
        call_journal::Entry refused = e;
        refused.key = call_journal::newKey();
        refused.binds.append({QStringLiteral(":big"), 1e30});
        refused.sql = QStringLiteral("INSERT INTO cti (OID, AGE) VALUES (:o, :big)");
        QCOMPARE(call_journal::writeKeyed(counted, refused, &error), call_journal::Written::Failed);
        QCOMPARE(call_journal::disposition(error), call_journal::Disposition::SetAside);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(oid)),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti_written WHERE KEYID = '%1'").arg(refused.key)),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT OID FROM cti WHERE OID <> '%1' ORDER BY ID").arg(oid)),
                 QStringList{QStringLiteral("before")});
        QSqlQuery after(counted);
        QVERIFY(run_statement(counted, after, QStringLiteral("SELECT @@in_transaction"), StatementKind::Read)
                && after.next());
        QCOMPARE(after.value(0).toInt(), 0);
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
        QTest::addColumn<QString>("kind");
        QTest::newRow("journal") << QStringLiteral("journal");
        QTest::newRow("refused rows") << QStringLiteral("refused");
        QTest::newRow("a program's own file") << QStringLiteral("own");
    }
    void filesOwnerOnlyFromCreation()
    {
        QFETCH(QString, kind);
        const bool refused = kind == QLatin1String("refused");
        QString file = refused ? call_journal::refusedPath() : call_journal::path();
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The program's own file is made while another holds the journal.
        const int held = ::open(QFile::encodeName(call_journal::fileLockPath()).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        auto release = qScopeGuard([held] { ::close(held); });
        if (kind == QLatin1String("own")) {
            QCOMPARE(::flock(held, LOCK_EX), 0);
            // One an earlier case made is taken away: the program makes
            // another in its place.
            if (!call_journal::ownPath().isEmpty())
                QVERIFY(QFile::remove(call_journal::ownPath()));
        }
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
        if (kind == QLatin1String("own")) {
            file = call_journal::ownPath();
            QVERIFY(!file.isEmpty());
        }
        // What the program's own file holds is written once the lock is
        // free: the next case begins with nothing kept.
        auto takeIn = qScopeGuard([this, &release, held, kind] {
            release.dismiss();
            ::close(held);
            if (kind == QLatin1String("own"))
                call_journal::replay(m_dm->db());
        });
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

private:
    // ------------------------------------------------ what the replay may end
    // Every kept call of an earlier version that waits to be written is
    // made to have waited its whole time.
    bool passEarlierWait()
    {
        QByteArray out;
        for (const QByteArray &line : m_home.readFile(QStringLiteral("system/call_journal.jsonl")).split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(QStringLiteral("heldSince")))
                o.insert(QStringLiteral("heldSince"),
                         QDateTime::currentDateTimeUtc()
                             .addSecs(-call_journal::kEarlierWriteWaitSeconds - 1)
                             .toString(Qt::ISODate));
            out += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        }
        return !out.isEmpty() && m_home.writeFile(QStringLiteral("system/call_journal.jsonl"), out);
    }

    // A link of its own to the data module's server (or to `port`), as
    // another desk, a relay or another server has one, with the program's
    // options (or `options`); opened as the program opens its links.
    QSqlDatabase openOther(const QString &name, int port = -1, const QString &options = QString(),
                           const QString &user = QString(), const QString &password = QString(),
                           const QString &host = QString()) const
    {
        LinkParams p = link_params(m_dm->db());
        if (port > 0)
            p.port = port;
        if (!host.isEmpty())
            p.host = host;
        if (!user.isEmpty()) {
            p.user = user;
            p.password = password;
        }
        QSqlDatabase db = add_link(name, p, options);
        open_link(db);
        return db;
    }
    static void dropOther(const QString &name)
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            unwatch_link(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The journal holds one kept insert of `oid`, with the lost writes given
    // in the form the file has (the connection's fields, or [id, start] as
    // an earlier version wrote them) and the run that noted them.
    bool keepOne(const QString &oid, const QJsonArray &lost = {}, const QJsonObject &owner = {})
    {
        const call_journal::Entry e = keptInsert(oid);
        QJsonArray binds;
        for (const auto &[name, value] : e.binds)
            binds.append(QJsonObject{{QStringLiteral("n"), name}, {QStringLiteral("v"), value.toString()}});
        QJsonObject line{{QStringLiteral("sql"), e.sql},
                         {QStringLiteral("binds"), binds},
                         {QStringLiteral("check"), e.checkSql},
                         {QStringLiteral("checkBinds"), QJsonArray{QJsonObject{{QStringLiteral("n"), QStringLiteral(":o")},
                                                                               {QStringLiteral("v"), oid}}}}};
        if (!lost.isEmpty())
            line.insert(QStringLiteral("lost"), lost);
        if (!owner.isEmpty())
            line.insert(QStringLiteral("owner"), owner);
        return m_home.writeFile(QStringLiteral("system/call_journal.jsonl"),
                                QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    static QJsonObject connectionJson(const ServerConnection &c)
    {
        return QJsonObject{{QStringLiteral("id"), double(c.id)},
                           {QStringLiteral("serverStart"), double(c.serverStart)},
                           {QStringLiteral("server"), c.server},
                           {QStringLiteral("client"), c.client}};
    }
    bool noteWriter(const QJsonObject &note)
    {
        return m_home.writeFile(QStringLiteral("system/call_journal.writer.json"),
                                QJsonDocument(note).toJson(QJsonDocument::Compact));
    }
    // The results of the replays the window's program made, as they come.
    static call_journal::ReplayResult resultOf(const QList<QVariant> &signal)
    {
        return signal.first().value<call_journal::ReplayResult>();
    }

private slots:
    // Another desk's live connection (of the program's account, or of
    // another) is named by the replay's writer note or by a kept call's list
    // of lost writes: noted by an earlier version (neither server nor
    // client), by a program that still runs, by this run with a client that
    // is not the one the server lists beside the id, or by a run of this
    // folder that has ended with the very id, start (or a second off) and
    // client port of the desk, whose socket on this machine is open (over
    // IPv4, or IPv6 to the IPv4-mapped address). The replay leaves that
    // connection working and, as it runs nothing, waits for nothing and
    // writes the call once.
    void replayLeavesAnotherDesksConnection_data()
    {
        QTest::addColumn<bool>("inNote");
        QTest::addColumn<QString>("noted");
        QTest::addColumn<bool>("otherAccount");
        QTest::addColumn<QString>("deskHost");
        for (const bool inNote : {true, false}) {
            const QString where = inNote ? QStringLiteral("writer note") : QStringLiteral("kept call");
            for (const char *noted : {"earlier version", "running program", "other client", "ended run",
                                      "ended run, start a second off"})
                QTest::newRow(qPrintable(where + QStringLiteral(", ") + QLatin1String(noted)))
                    << inNote << QString::fromLatin1(noted) << false << QString();
            QTest::newRow(qPrintable(where + QStringLiteral(", ended run, IPv6 client")))
                << inNote << QStringLiteral("ended run") << false << QStringLiteral("::ffff:127.0.0.1");
            QTest::newRow(qPrintable(where + QStringLiteral(", earlier version, another account")))
                << inNote << QStringLiteral("earlier version") << true << QString();
        }
    }
    void replayLeavesAnotherDesksConnection()
    {
        QFETCH(bool, inNote);
        QFETCH(QString, noted);
        QFETCH(bool, otherAccount);
        QFETCH(QString, deskHost);
        if (otherAccount)
            QVERIFY2(m_server.sql(QStringLiteral("CREATE USER IF NOT EXISTS 'deskb'@'127.0.0.1' IDENTIFIED BY 'deskb pw'; "
                                                 "GRANT SELECT ON qjournal.* TO 'deskb'@'127.0.0.1';")),
                     qPrintable(m_server.error()));
        QSqlDatabase desk = otherAccount ? openOther(QStringLiteral("desk_b"), -1, QString(), QStringLiteral("deskb"),
                                                     QStringLiteral("deskb pw"))
                                         : openOther(QStringLiteral("desk_b"), -1, QString(), QString(), QString(),
                                                     deskHost);
        auto closeDesk = qScopeGuard([&desk] {
            desk = QSqlDatabase();
            dropOther(QStringLiteral("desk_b"));
        });
        QVERIFY2(desk.isOpen(), qPrintable(desk.lastError().text()));
        const ServerConnection other = link_server_connection(desk);
        QVERIFY(other.id > 0 && !other.server.isEmpty() && !other.client.isEmpty());

        // A program that still runs, on this machine and this folder.
        QProcess running;
        running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(running.waitForStarted());
        auto endRunning = qScopeGuard([&running] {
            running.kill();
            running.waitForFinished();
        });

        // A program of this folder that has ended.
        QProcess ended;
        ended.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(ended.waitForStarted());
        const ProgramRun endedRun = program_run_of(ended.processId());
        ended.kill();
        QVERIFY(ended.waitForFinished());
        QVERIFY(endedRun.isValid() && run_owner(endedRun) == RunOwner::EndedHere);

        QJsonObject connection = connectionJson(other);
        QJsonObject run;
        if (noted.startsWith(QLatin1String("ended run"))) {
            run = endedRun.toJson();
            if (noted.endsWith(QLatin1String("second off")))
                connection.insert(QStringLiteral("serverStart"), double(other.serverStart + 1));
        } else if (noted == QLatin1String("earlier version")) {
            connection = QJsonObject{{QStringLiteral("id"), double(other.id)},
                                     {QStringLiteral("serverStart"), double(other.serverStart)}};
        } else if (noted == QLatin1String("running program")) {
            run = program_run_of(running.processId()).toJson();
        } else {
            connection.insert(QStringLiteral("client"), QStringLiteral("127.0.0.1:1"));
            run = this_program_run().toJson();
        }
        if (inNote) {
            if (!run.isEmpty())
                connection.insert(QStringLiteral("run"), run);
            QVERIFY(noteWriter(connection));
            QVERIFY(keepOne(QStringLiteral("desk:1")));
        } else {
            QJsonArray lost{connection};
            if (noted == QLatin1String("earlier version"))
                lost = QJsonArray{QJsonArray{double(other.id), double(other.serverStart)}};
            QVERIFY(keepOne(QStringLiteral("desk:1"), lost, run));
        }

        QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);
        QElapsedTimer took;
        took.start();
        main_telephony(*m_w).writeKeptCalls();
        QVERIFY(replays.wait(30000));
        // The earlier version's write may still be on its way: the call is
        // held for a while, and the state line says until when.
        const call_journal::ReplayResult held = resultOf(replays.first());
        QVERIFY2(held.remaining == 1 && held.error.contains(QStringLiteral("이전 버전")), qPrintable(held.error));
        // Nothing was waited for: no connection was asked to end.
        QVERIFY2(took.elapsed() < 1000 * link_query_timeout(m_dm->db()),
                 qPrintable(QString::number(took.elapsed())));
        const QLabel *state = m_w->findChild<QLabel *>(QStringLiteral("labState"));
        QVERIFY(state);
        QTRY_VERIFY2(state->text().contains(QStringLiteral("이전 버전")), qPrintable(state->text()));
        QCOMPARE(callOids(), QStringList());

        // Once the wait ran out it is written, and the user told that it may
        // be in the log twice.
        QVERIFY(passEarlierWait());
        replays.clear();
        main_telephony(*m_w).writeKeptCalls();
        QVERIFY(replays.wait(30000));
        const call_journal::ReplayResult r = resultOf(replays.first());
        QVERIFY2(r.remaining == 0 && r.mayBeDoubled == 1, qPrintable(r.error));
        QVERIFY(call_journal::isEmpty());
        QCOMPARE(callOids(), QStringList{QStringLiteral("desk:1")});
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("두 번")), qPrintable(dialogs::last_message()));
        // The other desk goes on on its connection (no link made again).
        QSqlQuery q(desk);
        QVERIFY2(q.exec(QStringLiteral("SELECT COUNT(*) FROM cti")) && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(link_server_connection(desk).id, other.id);
    }

    // The replay's write of a call row is cut off with its link in the
    // middle of its transaction (its key went out, the row did not reach the
    // server): nothing of it is sent again on a link made again. The next
    // replay writes the call, once.
    void writeCutOffInItsTransactionGivesOneRow()
    {
        std::atomic<bool> armed{false};
        std::atomic<int> cut{0};
        StatementRelay relay{[](QTcpSocket *, const QByteArray &) {},
                             [](QTcpSocket *client, QTcpSocket *, const QByteArray &bytes) { client->write(bytes); },
                             [](QTcpSocket *) {},
                             [&armed, &cut](QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes) {
                                 if (!armed || !bytes.contains("INSERT INTO cti (OID"))
                                     return true;
                                 armed = false;
                                 ++cut;
                                 server->abort();
                                 client->abort();
                                 return false;
                             }};
        const LinkParams p = link_params(m_dm->db());
        const quint16 port = relay.listen(p.host, quint16(p.port));
        QVERIFY(port > 0);
        QVERIFY(keepOne(QStringLiteral("resent:1")));
        QSqlDatabase relayed = openOther(QStringLiteral("relayed"), port, link_options(2));
        auto closeRelayed = qScopeGuard([&relayed] {
            relayed = QSqlDatabase();
            dropOther(QStringLiteral("relayed"));
        });
        QVERIFY2(relayed.isOpen(), qPrintable(relayed.lastError().text()));

        armed = true;
        const call_journal::ReplayResult first = call_journal::replay(relayed);
        QCOMPARE(cut.load(), 1);
        QCOMPARE(first.remaining, 1);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = 'resent:1'")),
                 QStringList{QStringLiteral("0")});
        const call_journal::ReplayResult second = call_journal::replay(relayed);
        QVERIFY2(second.remaining == 0 && second.written == 1, qPrintable(second.error));
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = 'resent:1'")),
                 QStringList{QStringLiteral("1")});
    }

    // The server's clock, as the program's sessions read it, is behind the
    // moment the server started (set back after the start). A call whose
    // write lost its answer is kept; the replay ends that write's
    // connection and writes the call, and a replay that stops meanwhile
    // always says why.
    void serverClockBehindItsStart()
    {
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL init_connect = 'SET TIMESTAMP = UNIX_TIMESTAMP() - 86400'")),
                 qPrintable(m_server.error()));
        auto clock = qScopeGuard([this] { m_server.sql(QStringLiteral("SET GLOBAL init_connect = ''")); });
        QVERIFY2(install_hold(m_server), qPrintable(m_server.error()));
        QVERIFY2(m_server.sql(heldTrigger(8)), qPrintable(m_server.error()));
        auto drop = qScopeGuard([this] {
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS cti_held; DROP TABLE IF EXISTS hold_flag; "
                                        "DROP FUNCTION IF EXISTS held;"));
        });
        QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);
        QVERIFY(set_hold(m_server, true));
        CallRecord rec = newCall(QStringLiteral("02)555-0250"));
        QCOMPARE(log().writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        QVERIFY(set_hold(m_server, false));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        for (const QList<QVariant> &signal : std::as_const(replays))
            QVERIFY2(resultOf(signal).remaining == 0 || !resultOf(signal).error.trimmed().isEmpty(),
                     "a replay stopped without a reason");
        QTRY_COMPARE_WITH_TIMEOUT(held_statements(m_server), 0, 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(rec.OID)),
                 QStringList{QStringLiteral("1")});
    }

    // The call's write is held in an administrator's trigger, which the
    // program's account can neither see nor end, for as long as another
    // session holds a user lock (the trigger waits in short turns, so the
    // server does not see its client gone meanwhile). Each replay waits for
    // the write's key no longer than the lock wait, and the state line says
    // that the call's first send still runs; when that ends, the call is
    // written once.
    void replayBehindItsOwnWriteInAnAdministratorsTrigger()
    {
        QVERIFY2(m_server.sql(QStringLiteral(
                     "DELIMITER //\n"
                     "CREATE FUNCTION held_in_turns(secs DOUBLE) RETURNS INT NOT DETERMINISTIC NO SQL "
                     "SQL SECURITY INVOKER BEGIN DECLARE waited DOUBLE DEFAULT 0; "
                     "WHILE waited < secs AND IS_USED_LOCK('cti_turns') IS NOT NULL DO DO SLEEP(0.1); "
                     "SET waited = waited + 0.1; END WHILE; RETURN 0; END //\n"
                     "DELIMITER ;\n"
                     "CREATE DEFINER = 'root'@'localhost' TRIGGER cti_held BEFORE INSERT ON cti FOR EACH ROW "
                     "SET @h = held_in_turns(60);")),
                 qPrintable(m_server.error()));
        auto drop = qScopeGuard([this] {
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS cti_held; DROP FUNCTION IF EXISTS held_in_turns;"));
        });
        QSqlDatabase holder = openOther(QStringLiteral("holder"));
        auto closeHolder = qScopeGuard([&holder] {
            holder = QSqlDatabase();
            dropOther(QStringLiteral("holder"));
        });
        QSqlQuery hold(holder);
        QVERIFY2(hold.exec(QStringLiteral("SELECT GET_LOCK('cti_turns', 0)")) && hold.next() && hold.value(0).toInt() == 1,
                 qPrintable(hold.lastError().text()));

        QList<qint64> stuckAt;
        // How long each replay said the call had waited for its send, and
        // how long since the send it was.
        QList<QPair<int, qint64>> heldFor;
        QElapsedTimer clock;
        clock.start();
        QObject watching;
        connect(CallJournalReplay::instance(), &CallJournalReplay::finished, &watching,
                [&stuckAt, &heldFor, &clock](const call_journal::ReplayResult &r) {
                    if (r.remaining > 0)
                        stuckAt << clock.elapsed();
                    if (!r.heldKey.isEmpty())
                        heldFor.append({r.heldSeconds, clock.elapsed()});
                });
        CallRecord rec = newCall(QStringLiteral("02)555-0260"));
        QCOMPARE(log().writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        QTRY_VERIFY_WITH_TIMEOUT(stuckAt.size() >= 4, 40000);
        // Counted from the send, not from the first replay that met it (a
        // second allowed for the answer's way to the window).
        QVERIFY(!heldFor.isEmpty());
        for (const auto &[told, since] : std::as_const(heldFor))
            QVERIFY2(told <= since / 1000 && told >= since / 1000 - 2,
                     qPrintable(QStringLiteral("told %1 s, %2 ms after the send").arg(told).arg(since)));
        // A try ends with the server's lock wait, short of a read timeout:
        // two tries are no further apart than that and the retry's pause.
        const qint64 pause = std::max(LinkMonitor::checkInterval(), 1000);
        for (int i = 1; i < stuckAt.size(); ++i)
            QVERIFY2(stuckAt.at(i) - stuckAt.at(i - 1) < 1000 * link_query_timeout(m_dm->db()) + pause,
                     qPrintable(QStringLiteral("%1 ms between two tries").arg(stuckAt.at(i) - stuckAt.at(i - 1))));
        // The state line says what holds the call: its own first send, still
        // running on the server.
        const QLabel *state = m_w->findChild<QLabel *>(QStringLiteral("labState"));
        QVERIFY(state);
        QTRY_VERIFY2(state->text().contains(QStringLiteral("먼저 보낸 이 통화의 기록")), qPrintable(state->text()));
        QCOMPARE(callOids(), QStringList());

        // A send that runs on past the bound within which the server ends
        // one that lost its program is told in a notice, which goes once
        // the call is written.
        auto waiting = [this] {
            auto *box = m_w->findChild<QMessageBox *>(QStringLiteral("msgCallsWaiting"), Qt::FindDirectChildrenOnly);
            return box && box->isVisible() ? box : nullptr;
        };
        const int bound = idle_write_seconds(link_query_timeout(m_dm->db()));
        QTRY_VERIFY_WITH_TIMEOUT(waiting(), 1000 * (3 * bound + 10));
        QVERIFY2(waiting()->text().contains(QStringLiteral("통화 1건")) && waiting()->text().contains(QStringLiteral("관리자")),
                 qPrintable(waiting()->text()));
        QCOMPARE(callOids(), QStringList());

        QVERIFY(hold.exec(QStringLiteral("SELECT RELEASE_LOCK('cti_turns')")));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(callOids(), QStringList{rec.OID});
        QTRY_VERIFY(!waiting());
    }

    // A desk's link is cut in the middle of a call's write where the server
    // never sees it close (the relay stops passing its packets and leaves
    // the server's end open): that connection keeps the call's key in its
    // transaction, waiting for a program that is gone. The server ends it
    // once it has waited longer than the bound the program's sessions set,
    // and the replay writes the call, once. Nothing else is ended: the
    // window's link, and an administrator's own session holding a write of
    // its own open all that time.
    void lostSendHeldOpenIsEndedByTheServer()
    {
        HeldExecution relay("INSERT INTO cti (OID");
        const LinkParams p = link_params(m_dm->db());
        const quint16 port = relay.listen(p.host, quint16(p.port));
        QVERIFY(port > 0);
        const int deskTimeout = 2;
        QSqlDatabase desk = openOther(QStringLiteral("cut_desk"), port, link_options(deskTimeout));
        // Opened as a tool of an administrator's opens it: none of the
        // program's session settings.
        QSqlDatabase admin = QSqlDatabase::addDatabase(p.driver, QStringLiteral("admin_session"));
        admin.setHostName(p.host);
        admin.setPort(p.port);
        admin.setDatabaseName(p.database);
        admin.setUserName(p.user);
        admin.setPassword(p.password);
        auto closeLinks = qScopeGuard([&desk, &admin] {
            desk = QSqlDatabase();
            dropOther(QStringLiteral("cut_desk"));
            admin.close();
            admin = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("admin_session"));
        });
        QVERIFY2(desk.isOpen(), qPrintable(desk.lastError().text()));
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QSqlQuery own(admin);
        QVERIFY(own.exec(QStringLiteral("SELECT CONNECTION_ID()")) && own.next());
        const QString adminId = own.value(0).toString();
        QVERIFY2(own.exec(QStringLiteral("START TRANSACTION"))
                     && own.exec(QStringLiteral("INSERT INTO addr (ID, OID, NAME) VALUES (90, 'm-admin', '관리자')")),
                 qPrintable(own.lastError().text()));
        // The window's link as the server names it now (made again first
        // if an earlier case left it lost).
        const auto windowConnection = [this] {
            QSqlQuery q(m_dm->db());
            return run_statement(m_dm->db(), q, QStringLiteral("SELECT CONNECTION_ID()"), StatementKind::Read) && q.next()
                       ? q.value(0).toLongLong()
                       : 0;
        };
        const qint64 windowId = windowConnection();
        QVERIFY(windowId > 0);

        CallRecord rec = newCall(QStringLiteral("02)555-0340"));
        CallLog deskLog(desk, m_dm->settings().user.USERID, m_dm->settings().user.OFFICEID);
        QCOMPARE(deskLog.writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        CallJournalReplay::instance()->stop();
        QVERIFY(relay.held());
        // A call's write goes as one text, so a cut in the middle of it
        // leaves nothing open on the server; a send of the call's key cut
        // between two of its statements does. Sent on a link of the
        // program's own session, as a desk's earlier send is.
        const QList<call_journal::Entry> kept = call_journal::entries();
        QCOMPARE(kept.size(), 1);
        HeldExecution cut("/*cut*/");
        const quint16 cutPort = cut.listen(p.host, quint16(p.port));
        QVERIFY(cutPort > 0);
        QSqlDatabase cutDesk = openOther(QStringLiteral("cut_send"), cutPort, link_options(deskTimeout));
        auto closeCut = qScopeGuard([&cutDesk] {
            cutDesk = QSqlDatabase();
            dropOther(QStringLiteral("cut_send"));
        });
        QVERIFY2(cutDesk.isOpen(), qPrintable(cutDesk.lastError().text()));
        {
            QSqlQuery send(cutDesk);
            QVERIFY2(send.exec(call_journal::writtenTableSql()), qPrintable(send.lastError().text()));
            QVERIFY2(send.exec(QStringLiteral("START TRANSACTION")), qPrintable(send.lastError().text()));
            QVERIFY(send.prepare(QStringLiteral("INSERT INTO cti_written (KEYID, WRITTEN) VALUES (?, NOW())")));
            send.addBindValue(kept.first().key);
            QVERIFY2(send.exec(), qPrintable(send.lastError().text()));
            // Held by the relay, which cuts the desk's end: what the driver
            // makes of the lost answer is not what this case is about.
            QVERIFY(send.prepare(QStringLiteral("SELECT ? /*cut*/")));
            send.addBindValue(1);
            send.exec();
        }
        QTRY_VERIFY(cut.held());
        // The cut desk's transaction, beside the administrator's.
        const QString others =
            QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id <> %1").arg(adminId);
        QCOMPARE(m_server.rows(others), QStringList{QStringLiteral("1")});

        const int bound = idle_write_seconds(deskTimeout);
        QElapsedTimer took;
        took.start();
        main_telephony(*m_w).writeKeptCalls();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 1000 * (bound + 15));
        QCOMPARE(callOids(), QStringList{rec.OID});
        QCOMPARE(m_server.rows(others), QStringList{QStringLiteral("0")});
        QVERIFY2(took.elapsed() < 1000 * (bound + 15), qPrintable(QString::number(took.elapsed())));

        // The administrator's write waited all that time and still commits;
        // the window's link is the connection it was.
        QVERIFY2(own.exec(QStringLiteral("COMMIT")), qPrintable(own.lastError().text()));
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM addr WHERE OID = 'm-admin'")),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                                   .arg(windowId)),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(windowConnection(), windowId);
    }

    // A call's row is refused for good (a rule of the table's), at once or
    // when it is replayed after the server was read-only: the call's end
    // goes aside with it, its real end time on its line, and neither is
    // counted written; the user reads where they went.
    void endOfARefusedCallGoesAsideWithIt_data()
    {
        QTest::addColumn<bool>("keptFirst");
        QTest::newRow("refused at once") << false;
        QTest::newRow("refused when replayed") << true;
    }
    void endOfARefusedCallGoesAsideWithIt()
    {
        QFETCH(bool, keptFirst);
        QVERIFY2(m_server.sql(QStringLiteral("ALTER TABLE cti ADD CONSTRAINT cti_refused CHECK (TELNO <> '02)555-0360')")),
                 qPrintable(m_server.error()));
        auto drop = qScopeGuard([this] { m_server.sql(QStringLiteral("ALTER TABLE cti DROP CONSTRAINT cti_refused")); });
        if (keptFirst)
            QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 1")), qPrintable(m_server.error()));
        const QDateTime start = QDateTime::currentDateTime().addSecs(-120);
        Clock::setOverride(start);
        auto clearClock = qScopeGuard([] { Clock::clearOverride(); });
        CallRecord rec = newCall(QStringLiteral("02)555-0360"));
        CallLog calls = log();
        const CallLog::Result expected = keptFirst ? CallLog::Result::Kept : CallLog::Result::Failed;
        QCOMPARE(calls.writeCallLog(rec, CallLog::InsertCall), expected);
        Clock::advance(95000);
        QCOMPARE(calls.writeCallLog(rec, CallLog::CloseCall), expected);
        const QString end = rec.CETIME;
        QCOMPARE(end, call_time_text(start.addSecs(95)));
        if (keptFirst) {
            CallJournalReplay::instance()->stop();
            // Listened to before the server takes writes again: a replay the
            // link's return starts counts as well as the one asked for here.
            QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);
            QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 0")), qPrintable(m_server.error()));
            main_telephony(*m_w).writeKeptCalls();
            QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
            // The file is rewritten before the replay's end reaches this
            // thread: its counts are waited for.
            const auto counted = [&replays] {
                std::pair<int, int> writtenAndAside{0, 0};
                for (const QList<QVariant> &signal : std::as_const(replays)) {
                    writtenAndAside.first += resultOf(signal).written;
                    writtenAndAside.second += resultOf(signal).setAside;
                }
                return writtenAndAside;
            };
            QTRY_COMPARE_WITH_TIMEOUT(counted().second, 2, 30000);
            QCOMPARE(counted().first, 0);
            QVERIFY2(dialogs::last_message().contains(call_journal::refusedPath()), qPrintable(dialogs::last_message()));
        } else {
            QVERIFY2(calls.lastError().contains(call_journal::refusedPath()), qPrintable(calls.lastError()));
        }
        QCOMPARE(callOids(), QStringList());
        QFile refused(call_journal::refusedPath());
        QVERIFY(refused.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = refused.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QJsonObject close = QJsonDocument::fromJson(lines.at(1)).object();
        QVERIFY2(close.value(QStringLiteral("sql")).toString().startsWith(QStringLiteral("UPDATE")), lines.at(1).constData());
        QString closedAt;
        for (const QJsonValue &b : close.value(QStringLiteral("binds")).toArray())
            if (b.toObject().value(QStringLiteral("n")).toString() == QLatin1String(":CETIME"))
                closedAt = b.toObject().value(QStringLiteral("v")).toString();
        QCOMPARE(closedAt, end);
    }

    // Two servers stand for two nodes of a cluster: the second reads and
    // writes the first's call table (a FederatedX table), so it sees the
    // first's rows as they commit, and each gives its clients its own
    // address, as a node does. A call's write on the first is held by
    // another desk's lock (a locking read of the call table), and the
    // office's link to it is cut a second later while the first runs the
    // write on; the office goes on through the second. The replay keeps the
    // call, and says why, while the write's transaction holds its key there;
    // once the lock goes that transaction ends (its client gone, it never
    // commits) and the replay writes the call: one row.
    void writeHeldOnOneNodeReplayedThroughAnother()
    {
        PrivateServer first;
        PrivateServer second;
        for (PrivateServer *node : {&first, &second}) {
            node->setStartOptions({QStringLiteral("--wsrep-node-incoming-address=127.0.0.1:{port}")});
            QVERIFY2(node->create(QStringLiteral("qjournal"), QStringLiteral("qjournal"), QStringLiteral("qjournal pw")),
                     qPrintable(node->error()));
        }
        QVERIFY2(serve_call_tables_through(first, second, 2), qPrintable(first.error() + second.error()));
        QVERIFY2(second.rows(QStringLiteral("SELECT COUNT(*) FROM cti")) == QStringList{QStringLiteral("0")},
                 qPrintable(second.error()));

        // The office's address: it reaches the first node until it is cut,
        // and nothing after.
        std::atomic<bool> cut{false};
        StatementRelay relay{[](QTcpSocket *, const QByteArray &) {},
                             [&cut](QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes) {
                                 if (!cut) {
                                     client->write(bytes);
                                     return;
                                 }
                                 server->abort();
                                 client->abort();
                             },
                             [](QTcpSocket *) {},
                             [&cut](QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes) {
                                 if (cut) {
                                     server->abort();
                                     client->abort();
                                     return false;
                                 }
                                 if (bytes.contains("INSERT INTO cti (OID"))
                                     QTimer::singleShot(1000, client, [&cut, client, server] {
                                         cut = true;
                                         server->abort();
                                         client->abort();
                                     });
                                 return true;
                             }};
        const quint16 office = relay.listen(QStringLiteral("127.0.0.1"), quint16(first.port().toInt()));
        QVERIFY(office > 0);

        QSqlDatabase holder = openOther(QStringLiteral("node_lock"), first.port().toInt());
        QSqlDatabase window = openOther(QStringLiteral("office"), office, link_options(30));
        auto closeLinks = qScopeGuard([&holder, &window] {
            holder = QSqlDatabase();
            window = QSqlDatabase();
            dropOther(QStringLiteral("node_lock"));
            dropOther(QStringLiteral("office"));
        });
        QVERIFY2(window.isOpen(), qPrintable(window.lastError().text()));
        QSqlQuery lock(holder);
        QVERIFY2(lock.exec(QStringLiteral("START TRANSACTION"))
                     && lock.exec(QStringLiteral("SELECT COUNT(*) FROM cti FOR UPDATE")),
                 qPrintable(lock.lastError().text()));

        CallRecord rec = newCall(QStringLiteral("02)555-0290"));
        CallLog officeLog(window, m_dm->settings().user.USERID, m_dm->settings().user.OFFICEID);
        QCOMPARE(officeLog.writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        CallJournalReplay::instance()->stop();
        QVERIFY(cut);
        QCOMPARE(statements_like(first, QStringLiteral("INSERT INTO cti%")), 1);

        LinkParams viaSecond = link_params(m_dm->db());
        viaSecond.port = second.port().toInt();
        viaSecond.options = link_options(5);
        QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);
        CallJournalReplay::instance()->request(viaSecond);
        QVERIFY(replays.wait(30000));
        const call_journal::ReplayResult held = resultOf(replays.first());
        QVERIFY2(held.remaining == 1 && !held.error.isEmpty(), qPrintable(held.error));
        QCOMPARE(first.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QStringLiteral("0")});

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QTRY_VERIFY2_WITH_TIMEOUT(call_journal::isEmpty(), qPrintable(resultOf(replays.last()).error), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(statements_like(first, QStringLiteral("INSERT INTO cti%")), 0, 30000);
        QCOMPARE(first.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(rec.OID)),
                 QStringList{QStringLiteral("1")});
        CallJournalReplay::instance()->stop();
    }

    // A write of an earlier version (its kept call names the connection as
    // [id, start] alone) lost its answer and is still held on the server
    // when the program starts. The replay holds the call for the earlier
    // version's wait, then looks it up by its values and finds it written:
    // one row.
    void earlierVersionsWriteStillHeldGivesOneRow()
    {
        QVERIFY2(m_server.sql(QStringLiteral(
                     "CREATE SEQUENCE cti_first_row;\n"
                     "DELIMITER //\n"
                     "CREATE FUNCTION held_first(secs DOUBLE) RETURNS INT NOT DETERMINISTIC NO SQL "
                     "SQL SECURITY INVOKER BEGIN DECLARE waited DOUBLE DEFAULT 0; "
                     "IF NEXTVAL(cti_first_row) = 1 THEN "
                     "WHILE waited < secs AND IS_USED_LOCK('cti_turns') IS NOT NULL DO "
                     "SET waited = waited + 0.1 + SLEEP(0.1); END WHILE; END IF; RETURN 0; END //\n"
                     "DELIMITER ;\n"
                     "CREATE DEFINER = '%1'@'127.0.0.1' TRIGGER cti_held BEFORE INSERT ON cti FOR EACH ROW "
                     "SET @h = held_first(60);")
                                  .arg(link_params(m_dm->db()).user)),
                 qPrintable(m_server.error()));
        auto drop = qScopeGuard([this] {
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS cti_held; DROP FUNCTION IF EXISTS held_first; "
                                        "DROP SEQUENCE IF EXISTS cti_first_row;"));
        });
        QSqlDatabase holder = openOther(QStringLiteral("holder"));
        QSqlDatabase earlier = openOther(QStringLiteral("earlier"), -1, link_options(2));
        QSqlDatabase replayer = openOther(QStringLiteral("replayer"));
        auto closeLinks = qScopeGuard([&holder, &earlier, &replayer] {
            holder = earlier = replayer = QSqlDatabase();
            for (const char *name : {"holder", "earlier", "replayer"})
                dropOther(QString::fromLatin1(name));
        });
        QSqlQuery hold(holder);
        QVERIFY2(hold.exec(QStringLiteral("SELECT GET_LOCK('cti_turns', 0)")) && hold.next() && hold.value(0).toInt() == 1,
                 qPrintable(hold.lastError().text()));

        // The earlier version's write, its answer lost with the read timeout.
        const ServerConnection sent = link_server_connection(earlier);
        QVERIFY(sent.id > 0);
        const call_journal::Entry e = keptInsert(QStringLiteral("earlier:1"));
        QSqlQuery write(earlier);
        QVERIFY(write.prepare(e.sql));
        for (const auto &[name, value] : e.binds)
            write.bindValue(name, value);
        QVERIFY(!write.exec());
        QCOMPARE(statements_like(m_server, QStringLiteral("%held_first(%")), 1);
        QVERIFY(keepOne(QStringLiteral("earlier:1"), QJsonArray{QJsonArray{double(sent.id), double(sent.serverStart)}}));

        call_journal::ReplayResult r = call_journal::replay(replayer);
        QVERIFY2(r.remaining == 1 && r.error.contains(QStringLiteral("이전 버전")), qPrintable(r.error));
        QCOMPARE(callOids(), QStringList());

        QVERIFY(hold.exec(QStringLiteral("SELECT RELEASE_LOCK('cti_turns')")));
        QTRY_COMPARE_WITH_TIMEOUT(statements_like(m_server, QStringLiteral("%held_first(%")), 0, 30000);
        // Its wait over, the call is looked up by its values: found, it is
        // not written again.
        QVERIFY(passEarlierWait());
        r = call_journal::replay(replayer);
        QVERIFY2(r.remaining == 0 && r.written == 0 && r.mayBeDoubled == 0, qPrintable(r.error));
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = 'earlier:1'")),
                 QStringList{QStringLiteral("1")});
    }

    // Two programs started at once on one program folder (two users of one
    // machine, two desks on a shared folder) with a kept call, whose write
    // the server holds a while: one replays the folder's journal at a time,
    // and the call is written once.
    void twoProgramsOnOneFolderWriteAKeptCallOnce()
    {
        QVERIFY2(install_hold(m_server), qPrintable(m_server.error()));
        QVERIFY2(m_server.sql(heldTrigger(8)), qPrintable(m_server.error()));
        auto drop = qScopeGuard([this] {
            set_hold(m_server, false);
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS cti_held; DROP TABLE IF EXISTS hold_flag; "
                                        "DROP FUNCTION IF EXISTS held;"));
        });
        // Only the programs started here replay the journal.
        CallJournalReplay::instance()->stop();
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("shared:1"))));
        QVERIFY(set_hold(m_server, true));
        const LinkParams p = link_params(m_dm->db());
        const QStringList args = {QStringLiteral("--replay-child"), p.host, QString::number(p.port), p.database, p.user,
                                  p.password};
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < 2; ++i) {
            programs.push_back(std::make_unique<QProcess>());
            programs.back()->setProcessChannelMode(QProcess::MergedChannels);
            programs.back()->start(QCoreApplication::applicationFilePath(), args);
        }
        for (const auto &program : programs)
            QVERIFY(program->waitForStarted());
        // One writes the call (held), the other has been told to wait, or
        // both write it.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto &program : programs)
                    said += program->readAll();
                return held_statements(m_server) >= 2
                       || (held_statements(m_server) == 1 && said.contains("replay child"));
            }(),
            60000);
        QVERIFY(set_hold(m_server, false));
        for (const auto &program : programs) {
            QVERIFY(program->waitForFinished(120000));
            said += program->readAll();
            QVERIFY2(program->exitCode() == 0, said.constData());
        }
        QVERIFY(call_journal::isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(held_statements(m_server), 0, 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = 'shared:1'")),
                 QStringList{QStringLiteral("1")});
    }

    // ------------------------------------------------ writes that land late
    // A call's write (its whole transaction, one text) is held on its way
    // to a first server (a link that flaps: the kernel still sends it) and
    // its desk's end cut, so the desk does not know whether it landed; the
    // call is kept. Replayed through a second server that reads and writes
    // the first's tables (FederatedX, standing in for a cluster node), on a
    // server that never saw it (the first gone for good) or on the first
    // started again as another server (another server id), it is written at
    // once, once: the held write, arriving after, is refused by its key.
    // (One that reached the server and holds its key there is waited for:
    // writeHeldOnOneNodeReplayedThroughAnother.)
    void heldWriteReplayedElsewhereGivesOneRow_data()
    {
        QTest::addColumn<QString>("replayOn");
        QTest::newRow("a node that sees the first's rows") << QStringLiteral("node");
        QTest::newRow("another server, the first never back") << QStringLiteral("gone");
        QTest::newRow("the first again with another server id") << QStringLiteral("other id");
    }
    void heldWriteReplayedElsewhereGivesOneRow()
    {
        QFETCH(QString, replayOn);
        PrivateServer first;
        PrivateServer second;
        for (PrivateServer *node : {&first, &second})
            QVERIFY2(node->create(QStringLiteral("qjournal"), QStringLiteral("qjournal"), QStringLiteral("qjournal pw")),
                     qPrintable(node->error()));
        if (replayOn == QLatin1String("node")) {
            // The first's tables through the second; a write that waits for
            // a lock on the first gives up soon.
            QVERIFY2(serve_call_tables_through(first, second, 1), qPrintable(first.error() + second.error()));
        }
        HeldExecution relay("INSERT INTO cti (OID");
        const quint16 office = relay.listen(QStringLiteral("127.0.0.1"), quint16(first.port().toInt()));
        QVERIFY(office > 0);
        QSqlDatabase window = openOther(QStringLiteral("office"), office, link_options(5));
        auto closeLinks = qScopeGuard([&window] {
            window = QSqlDatabase();
            dropOther(QStringLiteral("office"));
            dropOther(QStringLiteral("elsewhere"));
        });
        QVERIFY2(window.isOpen(), qPrintable(window.lastError().text()));

        CallRecord rec = newCall(QStringLiteral("02)555-0310"));
        CallLog officeLog(window, m_dm->settings().user.USERID, m_dm->settings().user.OFFICEID);
        QCOMPARE(officeLog.writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        CallJournalReplay::instance()->stop();
        QVERIFY(relay.held());
        const QString count = QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(rec.OID);

        PrivateServer *written = &first;
        int port = second.port().toInt();
        if (replayOn == QLatin1String("gone")) {
            QVERIFY2(first.stop(), qPrintable(first.error()));
            written = &second;
        } else if (replayOn == QLatin1String("other id")) {
            QVERIFY2(first.stop(), qPrintable(first.error()));
            first.setStartOptions({QStringLiteral("--server-id=77")});
            QVERIFY2(first.start(), qPrintable(first.error()));
            port = first.port().toInt();
        }
        QSqlDatabase elsewhere = openOther(QStringLiteral("elsewhere"), port, link_options(5));
        QVERIFY2(elsewhere.isOpen(), qPrintable(elsewhere.lastError().text()));
        QElapsedTimer took;
        took.start();
        const call_journal::ReplayResult r = call_journal::replay(elsewhere);
        QVERIFY2(r.remaining == 0 && r.written == 1, qPrintable(r.error));
        QVERIFY2(took.elapsed() < 1000 * link_query_timeout(elsewhere), qPrintable(QString::number(took.elapsed())));
        relay.release();
        QVERIFY(call_journal::isEmpty());
        // A replay after all that writes nothing more.
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("after:1"))));
        QVERIFY2(call_journal::replay(elsewhere).remaining == 0, "the next call was not written");
        QCOMPARE(written->rows(count), QStringList{QStringLiteral("1")});
    }

    // The same on a real cluster, where one is given (the SQL ports of two
    // of its nodes in QUORVIC_TEST_GALERA_PORTS, "port1,port2", each with the
    // database and account of this test's server): a call's write is held
    // on its way to the first node and its desk's end cut; the replay goes
    // through the second. Once the held write has arrived, every node the
    // test was given has the call once.
    void heldWriteOnAClusterNodeReplayedThroughAnother()
    {
        const QStringList ports = qEnvironmentVariable("QUORVIC_TEST_GALERA_PORTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (ports.size() < 2)
            QSKIP("no cluster given (QUORVIC_TEST_GALERA_PORTS)");
        const LinkParams p = link_params(m_dm->db());
        const auto rowsOn = [&p](const QString &port, const QString &oid) {
            QStringList out;
            const QString name = QStringLiteral("node_count_") + port;
            {
                LinkParams n = p;
                n.port = port.toInt();
                QSqlDatabase db = add_link(name, n);
                QSqlQuery q(db);
                if (db.open() && q.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"))
                    && q.exec(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(oid)) && q.next())
                    out << q.value(0).toString();
                else
                    out << q.lastError().text();
                q = QSqlQuery();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            return out;
        };
        HeldExecution relay("INSERT INTO cti (OID");
        const quint16 office = relay.listen(QStringLiteral("127.0.0.1"), quint16(ports.at(0).toInt()));
        QVERIFY(office > 0);
        QSqlDatabase window = openOther(QStringLiteral("office"), office, link_options(5));
        QSqlDatabase second = openOther(QStringLiteral("elsewhere"), ports.at(1).toInt(), link_options(5));
        auto closeLinks = qScopeGuard([&window, &second] {
            window = second = QSqlDatabase();
            dropOther(QStringLiteral("office"));
            dropOther(QStringLiteral("elsewhere"));
        });
        QVERIFY2(window.isOpen() && second.isOpen(), qPrintable(window.lastError().text() + second.lastError().text()));
        CallRecord rec = newCall(QStringLiteral("02)555-0330"));
        CallLog officeLog(window, m_dm->settings().user.USERID, m_dm->settings().user.OFFICEID);
        QCOMPARE(officeLog.writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Kept);
        CallJournalReplay::instance()->stop();
        QVERIFY(relay.held());
        call_journal::ReplayResult r;
        QTRY_VERIFY_WITH_TIMEOUT((r = call_journal::replay(second)).remaining == 0, 60000);
        relay.release();
        QVERIFY(call_journal::isEmpty());
        for (const QString &port : ports)
            QCOMPARE(rowsOn(port, rec.OID), QStringList{QStringLiteral("1")});
    }

    // A database made before the table of written keys: the first replay
    // of a program's start makes it, and writes the kept call under its key.
    void writtenKeysTableMadeWhereMissing()
    {
        CallJournalReplay::instance()->stop();
        QVERIFY2(m_server.sql(QStringLiteral("DROP TABLE cti_written")), qPrintable(m_server.error()));
        auto remake = qScopeGuard([this] { m_server.sql(call_journal::writtenTableSql()); });
        QVERIFY(call_journal::append(keptInsert(QStringLiteral("upgrade:1"))));
        const LinkParams p = link_params(m_dm->db());
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--replay-child"), p.host, QString::number(p.port), p.database, p.user, p.password});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti_written w JOIN cti c ON c.ID = w.CTIID "
                                              "WHERE c.OID = 'upgrade:1'")),
                 QStringList{QStringLiteral("1")});
    }

    // A program's calls, from its first: each is one text, one round trip,
    // and none asks the server to make the table of written keys where it
    // is (which would wait behind a backup's global read lock), whether the
    // program's account may make tables or not. Where the table is missing
    // and the account may not make it, the calls are kept and the program
    // asks to make it once, not again for every call and replay.
    void callsOfAProcessNeverMakeTheTableThatIsThere_data()
    {
        QTest::addColumn<bool>("mayCreate");
        QTest::addColumn<bool>("tableThere");
        QTest::newRow("account that may make tables") << true << true;
        QTest::newRow("account without CREATE") << false << true;
        QTest::newRow("account without CREATE, the table missing") << false << false;
    }
    void callsOfAProcessNeverMakeTheTableThatIsThere()
    {
        QFETCH(bool, mayCreate);
        QFETCH(bool, tableThere);
        CallJournalReplay::instance()->stop();
        if (!tableThere)
            QVERIFY2(m_server.sql(QStringLiteral("DROP TABLE cti_written")), qPrintable(m_server.error()));
        auto remake = qScopeGuard([this] {
            m_server.sql(call_journal::writtenTableSql());
            QFile::remove(call_journal::path());
        });
        LinkParams p = link_params(m_dm->db());
        if (!mayCreate) {
            QVERIFY2(m_server.sql(QStringLiteral("CREATE USER IF NOT EXISTS 'nocreate'@'127.0.0.1' IDENTIFIED BY "
                                                 "'nocreate pw'; GRANT SELECT, INSERT, UPDATE, DELETE ON qjournal.* "
                                                 "TO 'nocreate'@'127.0.0.1';")),
                     qPrintable(m_server.error()));
            p.user = QStringLiteral("nocreate");
            p.password = QStringLiteral("nocreate pw");
        }
        QueryLog relay;
        const quint16 port = relay.listen(p.host, quint16(p.port));
        QVERIFY(port > 0);
        const int calls = 3;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--calls-child"), p.host, QString::number(port), p.database, p.user, p.password,
                     QString::number(calls)});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("open\n"), 30000);
        relay.reset();
        child.write("go\n");
        QVERIFY(child.waitForFinished(60000));
        said += child.readAllStandardOutput();
        QCOMPARE(child.exitCode(), 0);
        const auto told = [&said](CallLog::Result result) {
            QStringList oids;
            for (const QByteArray &line : said.split('\n'))
                if (line.endsWith(QByteArray(" ") + QByteArray::number(int(result))))
                    oids << QString::fromLatin1(line.left(line.indexOf(' ')));
            return oids;
        };
        const QStringList texts = relay.texts();
        const QString sent = texts.join(QStringLiteral("\n----\n"));
        const auto makesTable = [](const QString &t) {
            return t.contains(QStringLiteral("CREATE"), Qt::CaseInsensitive);
        };
        if (!tableThere) {
            QCOMPARE(told(CallLog::Result::Kept).size(), calls);
            QVERIFY2(std::count_if(texts.cbegin(), texts.cend(), makesTable) == 1, qPrintable(sent));
            QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QStringLiteral("0")});
            return;
        }
        const QStringList written = told(CallLog::Result::Written);
        QCOMPARE(written.size(), calls);
        QVERIFY2(std::none_of(texts.cbegin(), texts.cend(), makesTable), qPrintable(sent));
        // The link's end (its quit) goes unanswered.
        QVERIFY2(relay.answered() == calls, qPrintable(sent));
        for (const QString &oid : std::as_const(written))
            QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(oid)),
                     QStringList{QStringLiteral("1")});
    }

    // The state of a call is set twice (the exchange's events); the first
    // update is held on its way to the server and its desk's end cut, the
    // second kept behind it. The replay writes both in order; the held
    // first update, arriving after them, does not overwrite the second.
    void heldUpdateArrivingLateLeavesTheLaterOne()
    {
        CallRecord rec = newCall(QStringLiteral("02)555-0320"));
        rec.CALLERSID = QStringLiteral("late-sid-1");
        QCOMPARE(log().writeCallLog(rec, CallLog::InsertCall), CallLog::Result::Written);
        HeldExecution relay("'first') WHERE CALLERSID");
        const LinkParams p = link_params(m_dm->db());
        const quint16 port = relay.listen(p.host, quint16(p.port));
        QVERIFY(port > 0);
        QSqlDatabase desk = openOther(QStringLiteral("late_desk"), port, link_options(3));
        QSqlDatabase replayer = openOther(QStringLiteral("late_replayer"), -1, link_options(3));
        auto closeLinks = qScopeGuard([&desk, &replayer] {
            desk = replayer = QSqlDatabase();
            dropOther(QStringLiteral("late_desk"));
            dropOther(QStringLiteral("late_replayer"));
        });
        CallLog deskLog(desk, m_dm->settings().user.USERID, m_dm->settings().user.OFFICEID);
        QCOMPARE(deskLog.setStatusByCallersid(rec.CALLERSID, QStringLiteral("first")), CallLog::Result::Kept);
        CallJournalReplay::instance()->stop();
        QVERIFY(relay.held());
        QCOMPARE(log().setStatusByCallersid(rec.CALLERSID, QStringLiteral("second")), CallLog::Result::Kept);
        CallJournalReplay::instance()->stop();

        call_journal::ReplayResult r = call_journal::replay(replayer);
        relay.release();
        QTRY_VERIFY_WITH_TIMEOUT((r = call_journal::replay(replayer)).remaining == 0, 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT GUBUN FROM cti WHERE CALLERSID = 'late-sid-1'")),
                 QStringList{QStringLiteral("second")});
    }

    // A second program on the program folder keeps calls, as fast as it
    // can, while this one replays the folder's journal over and over, the
    // journal empty at first or holding more than a thousand calls kept
    // before (each rewrite of it then a large one): every call it kept was
    // told kept, and every call is in the log exactly once.
    void keptWhileAnotherProgramReplaysWrittenOnce_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("journal empty") << 0;
        QTest::newRow("1,200 calls kept before") << 1200;
    }
    void keptWhileAnotherProgramReplaysWrittenOnce()
    {
        QFETCH(int, before);
        CallJournalReplay::instance()->stop();
        QByteArray lines;
        for (int i = 1; i <= before; ++i) {
            call_journal::Entry e = keptInsert(QStringLiteral("before:%1").arg(i));
            e.checkSql.clear();
            e.checkBinds.clear();
            e.key = call_journal::newKey();
            QJsonArray binds;
            for (const auto &[name, value] : e.binds)
                binds.append(QJsonObject{{QStringLiteral("n"), name}, {QStringLiteral("v"), value.toString()}});
            lines += QJsonDocument(QJsonObject{{QStringLiteral("sql"), e.sql},
                                               {QStringLiteral("binds"), binds},
                                               {QStringLiteral("key"), e.key}})
                         .toJson(QJsonDocument::Compact)
                     + '\n';
        }
        if (before > 0)
            QVERIFY(m_home.writeFile(QStringLiteral("system/call_journal.jsonl"), lines));
        QSqlDatabase replayer = openOther(QStringLiteral("busy_replayer"), -1, link_options(5));
        auto closeLinks = qScopeGuard([&replayer] {
            replayer = QSqlDatabase();
            dropOther(QStringLiteral("busy_replayer"));
        });
        const int count = 600;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--append-child"), QStringLiteral("two"), QString::number(count)});
        QVERIFY(child.waitForStarted());
        int rounds = 0;
        while (child.state() != QProcess::NotRunning) {
            call_journal::replay(replayer);
            ++rounds;
            child.waitForFinished(1);
        }
        QCOMPARE(child.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::replay(replayer).remaining == 0, 120000);
        QStringList told = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // None was told lost for the lock.
        QCOMPARE(told.size(), count);
        QVERIFY2(rounds > 1 || before > 0, "the journal was not replayed while the calls were kept");
        const QStringList twice = m_server.rows(QStringLiteral("SELECT OID FROM cti GROUP BY OID HAVING COUNT(*) > 1"));
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QLatin1Char(' '))));
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID LIKE 'before:%'")),
                 QStringList{QString::number(before)});
        QStringList rows = m_server.rows(QStringLiteral("SELECT OID FROM cti WHERE OID LIKE 'two:%'"));
        rows.sort();
        told.sort();
        QStringList lost;
        for (const QString &oid : std::as_const(told))
            if (!std::binary_search(rows.cbegin(), rows.cend(), oid))
                lost << oid;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 lost: %3").arg(lost.size()).arg(told.size()).arg(lost.join(QLatin1Char(' ')))));
    }

    // Another program of the folder holds the journal's file lock longer
    // than an append waits for it (a rewrite on a slow disk, a program
    // stopped in the middle of one). The calls kept meanwhile go to this
    // program's own file, on the disk, owner-only, and are told so, never as
    // lost, the second without a wait of its own; once the lock goes they
    // reach the journal behind the call kept before them, and each is
    // written once, in order.
    void keptInItsOwnFileWhileTheJournalsLockIsHeld()
    {
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 1")), qPrintable(m_server.error()));
        CallRecord first = newCall(QStringLiteral("02)555-0350"));
        QCOMPARE(log().writeCallLog(first, CallLog::InsertCall), CallLog::Result::Kept);
        CallJournalReplay::instance()->stop();

        const int held = ::open(QFile::encodeName(call_journal::fileLockPath()).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        auto release = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::flock(held, LOCK_EX), 0);

        CallRecord second = newCall(QStringLiteral("02)555-0351"));
        CallLog secondLog = log();
        QCOMPARE(secondLog.writeCallLog(second, CallLog::InsertCall), CallLog::Result::Kept);
        const QString own = call_journal::ownPath();
        QVERIFY2(!own.isEmpty() && secondLog.lastError().contains(own), qPrintable(secondLog.lastError()));
        CallRecord third = newCall(QStringLiteral("02)555-0352"));
        QElapsedTimer took;
        took.start();
        QCOMPARE(log().writeCallLog(third, CallLog::InsertCall), CallLog::Result::Kept);
        QVERIFY2(took.elapsed() < call_journal::kFileLockWaitMs, qPrintable(QString::number(took.elapsed())));
        CallJournalReplay::instance()->stop();
        QCOMPARE(call_journal::waitingInOwnFile(), 2);
        QCOMPARE(call_journal::entries().size(), 3);
        QFile ownFile(own);
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        const QByteArray onDisk = ownFile.readAll();
        QVERIFY(onDisk.contains(second.OID.toUtf8()) && onDisk.contains(third.OID.toUtf8()));
        const QFileDevice::Permissions owners =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QCOMPARE(ownFile.permissions() & ~owners, QFileDevice::Permissions());
        ownFile.close();

        release.dismiss();
        ::close(held);
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 0")), qPrintable(m_server.error()));
        main_telephony(*m_w).writeKeptCalls();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(call_journal::waitingInOwnFile(), 0);
        QCOMPARE(callOids(), (QStringList{first.OID, second.OID, third.OID}));
    }

    // Another program of the folder holds the journal's lock past an
    // append's wait (a rewrite on a slow disk, a program stopped in the
    // middle of one) while a program keeps three calls, and that program
    // ends (as the program ends) or is killed while the lock is still held.
    // Every call it was told kept is written once by the next start; a
    // replay while the killed program still ran left its calls to it.
    void keptPastTheLockWaitThenEndedWrittenAfter_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ended") << QStringLiteral("end");
        QTest::newRow("killed") << QStringLiteral("kill");
    }
    void keptPastTheLockWaitThenEndedWrittenAfter()
    {
        QFETCH(QString, how);
        CallJournalReplay::instance()->stop();
        int held =
            ::open(QFile::encodeName(call_journal::fileLockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        auto release = qScopeGuard([&held] {
            if (held >= 0)
                ::close(held);
        });
        QCOMPARE(::flock(held, LOCK_EX), 0);

        const QString prefix = QStringLiteral("left-") + how;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--keep-child"), prefix, QStringLiteral("3"), how});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        const auto told = [&said] {
            QStringList oids;
            for (const QByteArray &line : said.split('\n'))
                if (line.startsWith("left-"))
                    oids << QString::fromLatin1(line);
            return oids;
        };
        const QString count = QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID LIKE '%1:%'").arg(prefix);
        if (how == QLatin1String("kill")) {
            QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("all told"), 30000);
            // The lock goes while the program still runs: a replay of this
            // one leaves its calls where they wait, for it.
            ::close(held);
            held = -1;
            QSqlDatabase replayer = openOther(QStringLiteral("left_replayer"));
            const call_journal::ReplayResult r = call_journal::replay(replayer);
            replayer = QSqlDatabase();
            dropOther(QStringLiteral("left_replayer"));
            QCOMPARE(r.written, 0);
            QCOMPARE(m_server.rows(count), QStringList{QStringLiteral("0")});
            child.kill();
            QVERIFY(child.waitForFinished(30000));
        } else {
            QVERIFY(child.waitForFinished(60000));
            said += child.readAllStandardOutput();
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            ::close(held);
            held = -1;
        }
        QCOMPARE(told().size(), 3);

        // The next start.
        const LinkParams p = link_params(m_dm->db());
        QProcess next;
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        next.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--replay-child"), p.host,
                                                             QString::number(p.port), p.database, p.user, p.password});
        QVERIFY(next.waitForFinished(60000));
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(m_server.rows(count), QStringList{QStringLiteral("3")});
        for (const QString &oid : told())
            QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = '%1'").arg(oid)),
                     QStringList{QStringLiteral("1")});
        QVERIFY(call_journal::isEmpty());
    }

    // A call is dialled to a chosen member while the server is stopped; two
    // members share the number. The kept call is written with the member
    // dialled, not with the first member of the number.
    void keptCallToAChosenMemberKeepsThatMember()
    {
        QVERIFY2(m_server.sql(QStringLiteral(
                     "INSERT INTO addr (ID, OID, NAME, OFFICE, HPHONE) VALUES "
                     "(1, 'm-first-000001', '김첫째', '한빛협동조합', '010)5555-1234'), "
                     "(2, 'm-dialled-000002', '박둘째', '새빛협동조합', '010)5555-1234')")),
                 qPrintable(m_server.error()));
        TelephonyState &state = telephony_state(*m_dm);
        const QString number = QStringLiteral("010-5555-1234");
        state.dialTarget = CallRecord();
        state.dialTarget.TELNO = normalize_caller_number(digits_only(number)).trimmed();
        state.dialTarget.ADDROID = QStringLiteral("m-dialled-000002");
        auto clearTarget = qScopeGuard([&state] { state.dialTarget = CallRecord(); });
        RecordingCallView view;
        CallRecord rec;
        new_call_record(rec, kDirectionOutgoing, m_dm->settings().user);

        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        QString error;
        QVERIFY2(log_outgoing_call(*m_dm, state, view, number, rec, &error), qPrintable(error));
        QCOMPARE(view.kept.size(), 1);
        QCOMPARE(call_journal::entries().size(), 1);
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT ADDROID, NAME, OFFICE FROM cti")),
                 QStringList{QStringLiteral("m-dialled-000002\t박둘째\t새빛협동조합")});
    }

    // A member calls while the member table can't be read (being restored):
    // the notice lists the caller. With caller saving on, the call is kept
    // and the notice says it will be written with the member; once it is,
    // the caller's line goes (the notice with it). With caller saving off
    // nothing is written, and the notice promises nothing.
    void callerNotLookedUpNoticeSaysWhatHappens_data()
    {
        QTest::addColumn<int>("saving");
        QTest::newRow("caller saving on") << 1;
        QTest::newRow("caller saving off") << 0;
    }
    void callerNotLookedUpNoticeSaysWhatHappens()
    {
        QFETCH(int, saving);
        QVERIFY2(m_server.sql(QStringLiteral(
                     "INSERT INTO addr (ID, OID, NAME, OFFICE, HPHONE) VALUES "
                     "(1, 'm-kim', '김철수', '한빛협동조합', '010)2345-6780');"
                     "RENAME TABLE addr TO addr_restoring;")),
                 qPrintable(m_server.error()));
        auto restore = qScopeGuard([this] { m_server.sql(QStringLiteral("RENAME TABLE addr_restoring TO addr")); });
        TelephonyState &state = telephony_state(*m_dm);
        const int savedBefore = state.cti.is_info_save;
        state.cti.is_info_save = saving;
        auto resetSaving = qScopeGuard([&state, savedBefore] { state.cti.is_info_save = savedBefore; });
        const QString number = QStringLiteral("010)2345-6780");
        QByteArray cut = QByteArray(1, kStx) + "1I" + number.toLatin1().leftJustified(18, ' ') + QByteArray(1, kEtx);
        DeviceEventFrame frame = build_event_frame(cut, Clock::now());
        MainTelephony &telephony = main_telephony(*m_w);
        handle_incoming_call(*m_dm, state, telephony, frame, nullptr, nullptr);
        CallLog::runDeferredCallStart();
        auto notice = [this] {
            return m_w->findChild<QMessageBox *>(QStringLiteral("msgCallerNotLookedUp"), Qt::FindDirectChildrenOnly);
        };
        QTRY_VERIFY(notice() && notice()->isVisible());
        const QString text = notice()->text();
        QVERIFY2(text.contains(number) && text.contains(QStringLiteral("테이블이 없어")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("기록합니다")) == (saving == 1), qPrintable(text));
        QCOMPARE(call_journal::entries().size(), saving);

        restore.dismiss();
        QVERIFY2(m_server.sql(QStringLiteral("RENAME TABLE addr_restoring TO addr")), qPrintable(m_server.error()));
        if (saving == 1) {
            QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
            QCOMPARE(m_server.rows(QStringLiteral("SELECT ADDROID, NAME FROM cti WHERE TELNO = '%1'").arg(number)),
                     QStringList{QStringLiteral("m-kim\t김철수")});
            QTRY_VERIFY(!notice() || !notice()->isVisible() || !notice()->text().contains(number));
        } else {
            QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QStringLiteral("0")});
            QVERIFY(notice() && notice()->isVisible() && notice()->text().contains(number));
        }
        if (notice())
            notice()->close();
        close_caller_popups();
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--replay-child") {
        QCoreApplication app(argc, argv);
        return replay_child(app.arguments());
    }
    if (argc > 1 && QByteArray(argv[1]) == "--append-child") {
        QCoreApplication app(argc, argv);
        return append_child(app.arguments());
    }
    if (argc > 1 && QByteArray(argv[1]) == "--keep-child") {
        QCoreApplication app(argc, argv);
        return keep_child(app.arguments());
    }
    if (argc > 1 && QByteArray(argv[1]) == "--calls-child") {
        QCoreApplication app(argc, argv);
        return calls_child(app.arguments());
    }
    QApplication app(argc, argv);
    TestCallJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_call_journal.moc"
