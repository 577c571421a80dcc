#include "support/command_count.h"
#include "support/private_server.h"

#include "data/db_link.h"

#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <optional>

using namespace quorvic;
using namespace qtest;

namespace {

QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void keep_log(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log << text;
    }
    g_previousHandler(type, context, text);
}

// The lines logged since the last call that mention `what`.
int logged(const QString &what)
{
    QMutexLocker lock(&g_logMutex);
    const int n = int(g_log.filter(what).size());
    g_log.clear();
    return n;
}

} // namespace

// The session every link of the program sets up before anything runs on it:
// the same bounds whatever opens the link, and on a server that refuses one
// of its settings (a server without it, or whose administrator keeps
// sessions below a maximum) only that one missing, said in the log.
class TestLinkSession : public QObject
{
    Q_OBJECT
    PrivateServer m_server;
    LinkParams m_params;

    struct Session
    {
        int autocommit = -1;
        int rowLockWait = -1; // innodb_lock_wait_timeout
        int lockWait = -1;    // lock_wait_timeout
        int idle = -1;        // idle_write_transaction_timeout
    };

    // A link with this read timeout opened by open_link (else open_session)
    // through `count` (listening for the server), and its session as the
    // link itself reads it; the commands the set-up sent beyond the driver's
    // own open in *setUp.
    std::optional<Session> open(CommandCount &count, quint16 port, int readTimeout, bool byOpenLink,
                                QByteArray *setUp = nullptr)
    {
        const QString name = QStringLiteral("session_link");
        LinkParams params = m_params;
        params.port = port;
        params.options = link_options(readTimeout);
        count.reset();
        std::optional<Session> session;
        {
            QSqlDatabase db = add_link(name, params);
            // The driver's own open, for the difference.
            if (setUp && db.open()) {
                db.close();
                QTest::qWaitFor([&count] { return count.commands().endsWith(CommandCount::kQuit); }, 10000);
            }
            const QByteArray driversOwn = setUp ? count.commands().chopped(1) : QByteArray();
            count.reset();
            if (byOpenLink ? open_link(db) : open_session(db)) {
                if (setUp)
                    *setUp = count.commands().mid(driversOwn.size());
                QSqlQuery q(db);
                if (q.exec(QStringLiteral(
                            "SELECT @@SESSION.autocommit, @@SESSION.innodb_lock_wait_timeout, "
                            "@@SESSION.lock_wait_timeout, @@SESSION.idle_write_transaction_timeout"))
                    && q.next())
                    session = Session{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                                      q.value(3).toInt()};
            }
            unwatch_link(db);
            close_link(db);
        }
        QSqlDatabase::removeDatabase(name);
        // Its end counted here, not among the next link's commands.
        QTest::qWaitFor([&count] { return count.commands().endsWith(CommandCount::kQuit); }, 10000);
        return session;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.create(QStringLiteral("qsession"), QStringLiteral("qsession"),
                                 QStringLiteral("qsession pw")),
                 qPrintable(m_server.error()));
        m_params.driver = QStringLiteral("QMYSQL");
        m_params.host = QStringLiteral("127.0.0.1");
        m_params.port = m_server.port().toInt();
        m_params.database = m_params.user = QStringLiteral("qsession");
        m_params.password = QStringLiteral("qsession pw");
        g_previousHandler = qInstallMessageHandler(keep_log);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    // Whatever opens a link, and however long its reads may run (the long
    // reads', the phone index rebuild's), a write on it waits for another
    // desk's lock no longer than a window's does, and a transaction of it
    // left waiting by a program that is gone is ended by the server within
    // a window's bound. A link of shorter reads has shorter bounds.
    void everyLinkGetsTheSameBounds_data()
    {
        QTest::addColumn<bool>("byOpenLink");
        QTest::addColumn<int>("readTimeout");
        QTest::addColumn<int>("lockWait");
        QTest::addColumn<int>("idle");
        QTest::newRow("a window's link") << true << kDefaultQueryTimeout << 4 << 18;
        QTest::newRow("a link of long reads, opened aside") << false << kAsideQueryTimeout << 4 << 18;
        QTest::newRow("a link of long reads, watched") << true << kAsideQueryTimeout << 4 << 18;
        QTest::newRow("a check's link") << false << 2 << 1 << 6;
    }
    void everyLinkGetsTheSameBounds()
    {
        QFETCH(bool, byOpenLink);
        QFETCH(int, readTimeout);
        QFETCH(int, lockWait);
        QFETCH(int, idle);
        CommandCount count;
        const quint16 port = count.listen(m_params.host, quint16(m_params.port));
        QVERIFY(port > 0);
        const std::optional<Session> s = open(count, port, readTimeout, byOpenLink);
        QVERIFY(s);
        QCOMPARE(s->autocommit, 1);
        QCOMPARE(s->rowLockWait, lockWait);
        QCOMPARE(s->lockWait, lockWait);
        QCOMPARE(s->idle, idle);
    }

    // A server that refuses one setting of the session (kept below a
    // maximum its administrator set, in the strict mode that makes such a
    // value an error): every other setting is still made, the link commits,
    // and the log says which setting the server refused, once for that
    // server. The set-up stays one round trip when the refused setting is the
    // last of the text; one refused before others costs a second for them.
    void refusedSettingCostsOnlyItself_data()
    {
        QTest::addColumn<QString>("maximum"); // the server's option
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("roundTrips");
        QTest::newRow("idle bound") << QStringLiteral("--maximum-idle-write-transaction-timeout=5")
                                    << QStringLiteral("idle_write_transaction_timeout") << 1;
        QTest::newRow("lock wait") << QStringLiteral("--maximum-lock-wait-timeout=2")
                                   << QStringLiteral("lock_wait_timeout") << 2;
    }
    void refusedSettingCostsOnlyItself()
    {
        QFETCH(QString, maximum);
        QFETCH(QString, refused);
        QFETCH(int, roundTrips);
        m_server.setStartOptions(
                {QStringLiteral("--sql-mode=STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION"), maximum});
        const auto plain = qScopeGuard([this] {
            m_server.setStartOptions({});
            m_server.restart();
        });
        QVERIFY2(m_server.restart(), qPrintable(m_server.error()));
        const QStringList own = m_server.rows(QStringLiteral("SELECT @@GLOBAL.") + refused);
        QCOMPARE(own.size(), 1);
        logged(refused);
        // Every link through one address, as a program's links go to its
        // server.
        CommandCount count;
        const quint16 port = count.listen(m_params.host, quint16(m_params.port));
        QVERIFY(port > 0);
        for (const bool byOpenLink : {true, false}) {
            QByteArray setUp;
            const std::optional<Session> s = open(count, port, kDefaultQueryTimeout, byOpenLink, &setUp);
            QVERIFY2(s, byOpenLink ? "open_link" : "open_session");
            QCOMPARE(s->autocommit, 1);
            const int lockWait = lock_wait_seconds(kDefaultQueryTimeout);
            const int idle = idle_write_seconds(kDefaultQueryTimeout);
            QCOMPARE(s->rowLockWait, lockWait);
            QCOMPARE(s->lockWait,
                     refused == QLatin1String("lock_wait_timeout") ? own.first().toInt() : lockWait);
            QCOMPARE(s->idle,
                     refused == QLatin1String("idle_write_transaction_timeout") ? own.first().toInt() : idle);
            QCOMPARE(setUp.toHex(), QByteArray(roundTrips, CommandCount::kQuery).toHex());
            // Said once for this server, not at every link.
            QCOMPARE(logged(refused), byOpenLink ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestLinkSession)
#include "tst_link_session.moc"
