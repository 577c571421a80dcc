#include "base/clock.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/record_set.h"
#include "support/temp_program_folder.h"
#include "telephony/call_log.h"
#include "telephony/devices/device_frames.h"
#include "telephony/incoming_call.h"
#include "telephony/telephony_state.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace quorvic;

namespace {

// What the caller panel and the pop-ups were given, in order.
class RecordingCallView : public IncomingCallView
{
public:
    QStringList shown;     // "number|name" per showCallOnMain
    QStringList notLogged; // reasons
    QElapsedTimer clock;
    qint64 firstShownMs = -1;

    void showCallOnMain(const CallRecord &record) override
    {
        if (firstShownMs < 0)
            firstShownMs = clock.elapsed();
        shown << record.TELNO + QLatin1Char('|') + record.NAME;
    }
    void addRecentCall(int, const QString &) override {}
    void playSound(const QString &) override {}
    bool trayActive() const override { return false; }
    void showMemberPopup(const QString &, const QString &, const QString &, const MemberSummary &,
                         const QStringList &) override
    {
    }
    void showUnknownCallerPopup(const QString &, const QString &, const QString &, const MemberSummary &) override {}
    void showMiniPopup(const MemberSummary &, const CallRecord &) override {}
    void reportCallNotLogged(const QString &, const QString &reason) override { notLogged << reason; }
};

// Counts the turns of the event loop (a window that keeps painting).
struct Ticker
{
    QTimer timer;
    int ticks = 0;
    Ticker()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
};

} // namespace

// A lost and a stalled database, on a MariaDB server of this test's own (it
// is stopped, restarted and frozen here, so it can't be the shared one).
class TestDatabaseLink : public QObject
{
    Q_OBJECT
    QTemporaryDir m_data;
    qtest::TempProgramFolder m_home;
    QString m_datadir;
    QString m_port;
    bool m_serverUp = false;
    std::unique_ptr<DataModule> m_dm;
    static constexpr int kTimeout = 2;

    static QString dbScript() { return QStringLiteral(QUORVIC_SOURCE_DIR "/scripts/db"); }

    bool script(const QStringList &args, QString *output = nullptr)
    {
        QProcess p;
        p.start(dbScript(), args);
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        if (output)
            *output = out;
        if (p.exitCode() != 0)
            qWarning("db %s: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(out));
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    pid_t serverPid() const
    {
        QFile f(m_datadir + QStringLiteral("/mariadbd.pid"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return pid_t(f.readAll().trimmed().toLong());
    }

    bool startServer() { return m_serverUp = script({QStringLiteral("start"), m_datadir, m_port}); }
    bool stopServer()
    {
        m_serverUp = false;
        return script({QStringLiteral("stop"), m_datadir});
    }

    QString scalar(const QString &sql)
    {
        QSqlQuery q(m_dm->db());
        if (q.exec(sql) && q.next())
            return q.value(0).toString();
        return QStringLiteral("<error: %1>").arg(q.lastError().text());
    }

    static char processState(pid_t pid)
    {
        QFile st(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!st.open(QIODevice::ReadOnly))
            return '?';
        const QByteArray line = st.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    }

    void freeze(pid_t pid)
    {
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        // Stopped for certain before the statement begins.
        QTRY_VERIFY(processState(pid) == 'T');
    }

    void restart()
    {
        QVERIFY(stopServer());
        QVERIFY(startServer());
    }

    // The set on the counter row, edited to the next number and posted.
    bool bump(RecordSet &rs, int to)
    {
        return rs.edit() && rs.setValue(QStringLiteral("SORTNO"), to) && rs.post();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QVERIFY(m_data.isValid());
        m_datadir = m_data.path() + QStringLiteral("/mariadb");
        QVERIFY(script({QStringLiteral("port")}, &m_port));
        m_port = m_port.trimmed();
        QVERIFY(startServer());
        QVERIFY(script({QStringLiteral("create"), m_datadir, QStringLiteral("qlink"), QStringLiteral("qlink"),
                        QStringLiteral("qlink's pw")}));
        QVERIFY(m_home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                                 QStringLiteral("Server=127.0.0.1\r\nPort=%1\r\nDatabase=qlink\r\nUser_Name=qlink\r\n"
                                                "Password=qlink's pw\r\n")
                                     .arg(m_port)
                                     .toUtf8()));
        m_dm = std::make_unique<DataModule>();
        m_dm->setQueryTimeout(kTimeout);
        QVERIFY2(m_dm->connectDatabase(false), qPrintable(m_dm->lastConnectError()));
        m_dm->settings().user.WRITEOK = 1;
        QSqlQuery q(m_dm->db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('link', 30, 'x', 0)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO addr (OID, NAME, HPHONE) VALUES ('link:m', '김연결', '010)2345-6789')")));
    }

    void cleanup()
    {
        set_link_wait_notice({});
        if (const pid_t pid = serverPid())
            ::kill(pid, SIGCONT);
    }

    void cleanupTestCase()
    {
        if (const pid_t pid = serverPid())
            ::kill(pid, SIGCONT);
        m_dm.reset();
        if (m_serverUp || QFile::exists(m_datadir + QStringLiteral("/mariadbd.pid")))
            stopServer();
    }

    // Stopped and started again: the next write of the record set, of the
    // query helpers and of the data module's Connect works on a new link.
    void restartedServer()
    {
        RecordSet rs(m_dm->db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE OID = 'link'")));
        QVERIFY2(bump(rs, 1), qPrintable(rs.lastError()));

        QVERIFY(stopServer());
        QVERIFY(startServer());
        QVERIFY2(bump(rs, 2), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'link'")), QStringLiteral("2"));

        // The helpers' writes find the dead link and make it again.
        QVERIFY(stopServer());
        QVERIFY(startServer());
        const QString cond = QStringLiteral("WHERE OID = 'link'");
        QCOMPARE(sql_update_field(m_dm->db(), QStringLiteral("items"), cond, QStringLiteral("y"), QStringLiteral("DOC")),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'link'")), QStringLiteral("y"));
        QVERIFY(stopServer());
        QVERIFY(startServer());
        QCOMPARE(sql_update(m_dm->db(), QStringLiteral("items"), cond, QStringLiteral("SET SORTNO = SORTNO + 1")),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'link'")), QStringLiteral("3"));

        // Connect finds the open but dead link and makes it again.
        QVERIFY(stopServer());
        QVERIFY(startServer());
        QVERIFY(m_dm->db().isOpen());
        QVERIFY(m_dm->connectDatabase(false));
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'link'")), QStringLiteral("y"));
        QVERIFY(rs.refresh());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("y"));
    }

    // After a restart the caller lookup, the call-log writer and the
    // counting helper work on the first try; while the server is down each
    // says that it failed, never "no such caller" or a count of 0.
    void everyStatementAfterARestart()
    {
        const QString number = QStringLiteral("010)2345-6789");
        restart();
        MemberSummary summary;
        bool failed = true;
        QString why;
        const std::optional<QStringList> further = find_caller_rows(m_dm->db(), number, summary, &failed, &why);
        QVERIFY2(!failed, qPrintable(why));
        QVERIFY(further.has_value());
        QCOMPARE(summary.NAME, QStringLiteral("김연결"));

        restart();
        CallRecord call;
        new_call_record(call, kDirectionIncoming, m_dm->settings().user);
        call.OID = QStringLiteral("link:c1");
        call.TELNO = number;
        CallLog log(m_dm->db(), QStringLiteral("tester"), QString());
        QCOMPARE(log.writeCallLog(call, CallLog::InsertCall), CallLog::Result::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = 'link:c1'")), QStringLiteral("1"));

        restart();
        const QString condition = QStringLiteral("WHERE OID = 'link:c1'");
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("cti"), condition).value_or(-1), 1);

        QVERIFY(stopServer());
        QVERIFY(!count_rows(m_dm->db(), QStringLiteral("cti"), condition).has_value());
        QVERIFY(!find_caller_rows(m_dm->db(), number, summary, &failed, &why).has_value());
        QVERIFY(failed);
        QVERIFY2(why.contains(QStringLiteral("연결이 끊어졌거나")), qPrintable(why));
        call.OID = QStringLiteral("link:c2");
        QCOMPARE(log.writeCallLog(call, CallLog::InsertCall), CallLog::Result::Failed);
        QVERIFY(!log.lastError().isEmpty());

        // Back: the next statement makes the link again.
        QVERIFY(startServer());
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("cti"), condition).value_or(-1), 1);
        QCOMPARE(log.writeCallLog(call, CallLog::InsertCall), CallLog::Result::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = 'link:c2'")), QStringLiteral("1"));
    }

    // A statement on a frozen server: the event loop keeps running, the
    // user is told after a moment, and either the server answers again
    // (the statement ends well) or the user stops waiting (it fails at
    // once, and the link is made again for the next one).
    void frozenServerStatementWaitsVisibly()
    {
        // A link whose read timeout is longer than the notice's delay.
        {
            QSqlDatabase slow = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("slow_link"));
            slow.setHostName(QStringLiteral("127.0.0.1"));
            slow.setPort(m_port.toInt());
            slow.setDatabaseName(QStringLiteral("qlink"));
            slow.setUserName(QStringLiteral("qlink"));
            slow.setPassword(QStringLiteral("qlink's pw"));
            slow.setConnectOptions(link_options(20));
            QVERIFY(slow.open());
            const pid_t pid = serverPid();
            QVERIFY(pid > 0);

            int notices = 0;
            int ticksAtNotice = -1;
            Ticker ticker;
            set_link_wait_notice([&](const std::function<void()> &) {
                ++notices;
                ticksAtNotice = ticker.ticks;
                ::kill(pid, SIGCONT); // the server answers again
                return new QObject;
            });
            freeze(pid);
            QElapsedTimer clock;
            clock.start();
            QString why;
            const std::optional<int> n = count_rows(slow, QStringLiteral("items"), QString(), &why);
            QVERIFY2(n.has_value(), qPrintable(why));
            QCOMPARE(notices, 1);
            // Not at once, but after the delay (a coarse timer may fire up to 5 % early).
            QVERIFY2(clock.elapsed() >= kLinkWaitNoticeMs * 95 / 100,
                     qPrintable(QString::number(clock.elapsed())));
            // The loop turned while it waited (ticks every 50 ms).
            QVERIFY2(ticksAtNotice >= 10, qPrintable(QString::number(ticksAtNotice)));

            set_link_wait_notice([&](const std::function<void()> &stopWaiting) {
                ++notices;
                stopWaiting();
                return new QObject;
            });
            freeze(pid);
            clock.restart();
            QVERIFY(!count_rows(slow, QStringLiteral("items")).has_value());
            // Given up at the notice, long before the 20 s read timeout.
            QVERIFY2(clock.elapsed() < kLinkWaitNoticeMs + 5000, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(notices, 2);
            QCOMPARE(::kill(pid, SIGCONT), 0);
            QCOMPARE(count_rows(slow, QStringLiteral("items"), QStringLiteral("WHERE OID = 'link'")).value_or(-1), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("slow_link"));
    }

    // The data module's Connect on a frozen server: an open link is taken as
    // it is at once (the next statement finds the freeze), and a new connect
    // waits at most the connect timeout with the event loop running.
    void frozenServerConnect()
    {
        const pid_t pid = serverPid();
        QVERIFY(pid > 0);
        QVERIFY(m_dm->connectDatabase(false));
        Ticker ticker;
        int notices = 0;
        set_link_wait_notice([&](const std::function<void()> &) {
            ++notices;
            return new QObject;
        });
        freeze(pid);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(m_dm->connectDatabase(false));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

        m_dm->disconnectDatabase();
        ticker.ticks = 0;
        clock.restart();
        QVERIFY(!m_dm->connectDatabase(false));
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < kConnectTimeout * 1000 + 3000, qPrintable(QString::number(ms)));
        QVERIFY2(ticker.ticks >= 10, qPrintable(QString::number(ticker.ticks)));
        QCOMPARE(notices, 1);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY2(m_dm->connectDatabase(false), qPrintable(m_dm->lastConnectError()));
        QCOMPARE(scalar(QStringLiteral("SELECT OID FROM items WHERE OID = 'link'")), QStringLiteral("link"));
    }

    // A call that rings while the server is frozen: its number shows at
    // once, the lookup's failure is told, and the loop ran meanwhile.
    void callOnAFrozenServerShowsTheNumber()
    {
        const pid_t pid = serverPid();
        QVERIFY(pid > 0);
        QVERIFY(m_dm->connectDatabase(false));
        TelephonyState &state = telephony_state(*m_dm);
        state.cti.is_info_save = 1;
        RecordingCallView view;
        const QString number = QStringLiteral("010)2345-6789");
        QByteArray cut = QByteArray(1, kStx) + "1I" + number.toLatin1().leftJustified(18, ' ') + QByteArray(1, kEtx);
        DeviceEventFrame frame = build_event_frame(cut, Clock::now());
        Ticker ticker;
        freeze(pid);
        view.clock.start();
        QVERIFY(!handle_incoming_call(*m_dm, state, view, frame, nullptr, nullptr));
        const qint64 ms = view.clock.elapsed();
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QCOMPARE(view.shown, QStringList{number + QLatin1Char('|')});
        QVERIFY2(view.firstShownMs >= 0 && view.firstShownMs < 500, qPrintable(QString::number(view.firstShownMs)));
        QVERIFY2(ms >= kTimeout * 1000 - 500, qPrintable(QString::number(ms)));
        QVERIFY2(ticker.ticks >= 10, qPrintable(QString::number(ticker.ticks)));
        QCOMPARE(view.notLogged.size(), 1);

        // Running again: the same call is looked up and shown by name.
        view.shown.clear();
        view.notLogged.clear();
        QVERIFY(handle_incoming_call(*m_dm, state, view, frame, nullptr, nullptr));
        QCOMPARE(view.shown.last(), number + QStringLiteral("|김연결"));
        QVERIFY(view.notLogged.isEmpty());
    }

    // Frozen (SIGSTOP): the post fails within the timeout with the message,
    // keeps the edit, and works once the server runs again.
    void frozenServer()
    {
        RecordSet rs(m_dm->db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE OID = 'link'")));
        const int before = rs.value(QStringLiteral("SORTNO")).toInt();
        const pid_t pid = serverPid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        // Stopped for certain before the post begins.
        QTRY_VERIFY(processState(pid) == 'T');
        QElapsedTimer clock;
        clock.start();
        const bool posted = bump(rs, before + 1);
        const qint64 ms = clock.elapsed();
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(!posted);
        qInfo("the post on the frozen server failed after %lld ms (timeout %d s)", ms, kTimeout);
        // Read or write timeout, with room for a loaded machine; never the
        // minutes of a link without timeouts.
        QVERIFY2(ms < 3 * kTimeout * 1000 + 3000, qPrintable(QString::number(ms)));
        QVERIFY2(rs.lastError().contains(QStringLiteral("응답하지 않습니다")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        QCOMPARE(rs.value(QStringLiteral("SORTNO")).toInt(), before + 1);

        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'link'")), QString::number(before + 1));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLink)
#include "tst_database_link.moc"
