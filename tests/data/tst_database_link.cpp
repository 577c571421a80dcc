#include "base/clock.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/record_set.h"
#include "data/row_stream.h"
#include "platform/left_threads.h"
#include "shell/main_window.h"
#include "support/held_execution.h"
#include "support/lost_write_answer.h"
#include "support/private_data_module.h"
#include "support/command_count.h"
#include "support/private_server.h"
#include "support/result_breaker.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "telephony/call_journal.h"
#include "telephony/call_log.h"
#include "telephony/devices/device_frames.h"
#include "telephony/incoming_call.h"
#include "telephony/telephony_state.h"
#include "widgets/grid_model.h"

#include <QScopeGuard>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <memory>
#include <future>
#include <thread>

using namespace quorvic;

// A lost, stalled and restarted database, on a MariaDB server of this test's
// own (it is stopped, restarted and frozen here, so it can't be the shared
// one). The program's link has a read timeout of two seconds.
class TestDatabaseLink : public QObject
{
    Q_OBJECT
    qtest::PrivateServer m_server;
    qtest::TempProgramFolder m_home;
    std::unique_ptr<DataModule> m_dm;
    static constexpr int kTimeout = 2;

    // A second workstation: a connection of its own to the same database.
    // Inserts of a row whose DOC is "느린 저장" take longer than the link
    // waits, though the server goes on and writes them; those of "느린 거절"
    // too, and then the server refuses the row (on); or no longer (off).
    // False, the reason in *error, when the trigger could not be made.
    bool slowInserts(QString *error, bool on = true, int seconds = kTimeout + 2)
    {
        bool ok = false;
        {
            QSqlDatabase admin = other(QStringLiteral("trigger"));
            QSqlQuery t(admin);
            ok = on ? t.exec(QStringLiteral("CREATE TRIGGER slow_item AFTER INSERT ON items FOR EACH ROW BEGIN "
                                            "SET @slept = IF(NEW.DOC IN ('느린 저장', '느린 거절'), SLEEP(%1), 0); "
                                            "IF NEW.DOC = '느린 거절' THEN "
                                            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused after a while'; "
                                            "END IF; END")
                                 .arg(seconds))
                    : t.exec(QStringLiteral("DROP TRIGGER IF EXISTS slow_item"));
            if (!ok && error)
                *error = t.lastError().text();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
        return ok;
    }

    // Until no save that the slow trigger holds runs on the server (nor
    // what follows the insert in its text).
    void waitForSlowInsertsToEnd()
    {
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                        "WHERE INFO LIKE '%`items`%' AND ID <> CONNECTION_ID()")),
                                  QStringLiteral("0"), 20000);
    }

    QSqlDatabase other(const QString &name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_server.port().toInt());
        db.setDatabaseName(QStringLiteral("qlink"));
        db.setUserName(QStringLiteral("qlink"));
        db.setPassword(QStringLiteral("qlink's pw"));
        db.setConnectOptions(link_options(30));
        db.open();
        return db;
    }

    // Read on a connection of its own, whatever state the program's link is in.
    QString scalar(const QString &sql)
    {
        QString result;
        {
            QSqlDatabase db = other(QStringLiteral("scalar"));
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                result = q.value(0).toString();
            else
                result = QStringLiteral("<error: %1>").arg(q.lastError().text());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("scalar"));
        return result;
    }

    void restart() { QVERIFY2(m_server.restart(), qPrintable(m_server.error())); }

    // Connections of this process to the test's server that the kernel
    // holds established (a frozen server's are accepted all the same).
    int connectionsToServer(int exceptLocalPort) const
    {
        int n = 0;
        const QString except = QStringLiteral(":%1").arg(exceptLocalPort, 4, 16, QLatin1Char('0')).toUpper();
        QFile tcp(QStringLiteral("/proc/self/net/tcp"));
        if (!tcp.open(QIODevice::ReadOnly))
            return -1;
        const QString remote = QStringLiteral(":%1").arg(m_server.port().toInt(), 4, 16, QLatin1Char('0')).toUpper();
        for (const QByteArray &line : tcp.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 3 && QString::fromLatin1(f.at(2)).endsWith(remote) && f.at(3) == "01"
                && !QString::fromLatin1(f.at(1)).endsWith(except))
                ++n;
        }
        return n;
    }

    // The link is made again by the monitor once the server answers.
    void waitForLinkBack()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 20000);
        QVERIFY(m_dm->db().isOpen());
    }

    // The set on the counter row, edited to the next number and posted.
    bool bump(RecordSet &rs, int to)
    {
        return rs.edit() && rs.setValue(QStringLiteral("SORTNO"), to) && rs.post();
    }

    // Another workstation on a thread (and connection) of its own: holds a
    // lock until it sees the program's statement `waitingFor` (a LIKE
    // pattern) running, waiting for the lock, and `armed` (when given) is
    // set (no pattern: as soon as it is set); then ends it with `endSql`
    // and its transaction.
    class LockHolder
    {
    public:
        LockHolder(const QString &port, const QString &lockSql, const QString &waitingFor = QStringLiteral("UPDATE %items%"),
                   const QString &endSql = QStringLiteral("ROLLBACK"), const std::atomic<bool> *armed = nullptr)
        {
            std::promise<bool> locked;
            m_locked = locked.get_future();
            m_thread = std::thread([port, lockSql, waitingFor, endSql, armed, p = std::move(locked)]() mutable {
                const QString name = QStringLiteral("lock_holder");
                {
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
                    db.setHostName(QStringLiteral("127.0.0.1"));
                    db.setPort(port.toInt());
                    db.setDatabaseName(QStringLiteral("qlink"));
                    db.setUserName(QStringLiteral("qlink"));
                    db.setPassword(QStringLiteral("qlink's pw"));
                    QSqlQuery q(db);
                    const bool ok = db.open() && q.exec(QStringLiteral("START TRANSACTION")) && q.exec(lockSql);
                    if (!ok)
                        qWarning("lock: %s", qPrintable(q.lastError().text()));
                    p.set_value(ok);
                    QElapsedTimer clock;
                    clock.start();
                    while (ok && clock.elapsed() < 20000) {
                        if (armed && armed->load() && waitingFor.isEmpty())
                            break;
                        if ((!armed || armed->load())
                            && q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                     "WHERE INFO LIKE '%1' AND ID <> CONNECTION_ID()")
                                          .arg(waitingFor))
                            && q.next() && q.value(0).toInt() > 0)
                            break;
                        QThread::msleep(20);
                    }
                    q.exec(endSql);
                    q.exec(QStringLiteral("ROLLBACK"));
                    db.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        ~LockHolder() { m_thread.join(); }
        bool locked() { return m_locked.wait_for(std::chrono::seconds(20)) == std::future_status::ready && m_locked.get(); }

    private:
        std::future<bool> m_locked;
        std::thread m_thread;
    };

    // The set on the items whose key begins with `prefix`, and a new row in
    // it: key "prefix:1", ITEMOID 30, DOC `doc`. With `remakeTakenKey`, a
    // key taken is made again as "prefix:2", "prefix:3"...
    bool appendItem(RecordSet &rs, const QString &prefix, const QString &doc, bool remakeTakenKey = true)
    {
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        auto made = std::make_shared<int>(1);
        if (remakeTakenKey)
            rs.setKeyMaker([prefix, made] { return QStringLiteral("%1:%2").arg(prefix).arg(++*made); });
        if (!rs.open(QStringLiteral("SELECT * FROM items WHERE OID LIKE '%1:%'").arg(prefix)) || !rs.append())
            return false;
        return rs.setValue(QStringLiteral("OID"), prefix + QStringLiteral(":1"))
               && rs.setValue(QStringLiteral("ITEMOID"), 30) && rs.setValue(QStringLiteral("DOC"), doc);
    }

    // Another desk's write, on a connection of its own: the rows it
    // changed, -1 when it failed.
    int deskWrites(const QString &sql)
    {
        int changed = -1;
        {
            QSqlDatabase desk = other(QStringLiteral("desk"));
            QSqlQuery q(desk);
            if (q.exec(sql))
                changed = q.numRowsAffected();
            else
                qWarning("desk: %s", qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("desk"));
        return changed;
    }

    int m_round = 0;

    // What the tests of a member's save whose answer is lost or held share:
    // a key prefix and a name of the round's own (the members of either are
    // deleted at the end); a desk's link to the server through `Relay` (one
    // of the tests' relays that lose or hold the save's answer); and a record
    // set of members on that link, keyed by the server's ID, that makes the
    // keys "prefix:2", "prefix:3"... when one is taken.
    template<typename Relay>
    class LostAnswerDesk
    {
    public:
        template<typename... RelayArgs>
        LostAnswerDesk(TestDatabaseLink &test, const QString &word, RelayArgs &&...relayArgs)
            : relay(std::forward<RelayArgs>(relayArgs)...)
            , prefix(QStringLiteral("d%1_%2").arg(QDateTime::currentSecsSinceEpoch()).arg(++test.m_round))
            , name(word + QLatin1Char(' ') + prefix)
            , m_test(test)
            , m_link(QStringLiteral("lost_answer_desk"))
        {
        }
        ~LostAnswerDesk()
        {
            rs.reset();
            if (db.isValid()) {
                unwatch_link(db);
                close_link(db);
            }
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_link);
            QSqlQuery q(m_test.m_dm->db());
            run_statement(m_test.m_dm->db(), q,
                          QStringLiteral("DELETE FROM addr WHERE NAME = '%1' OR OID LIKE '%2:%'").arg(name, prefix),
                          StatementKind::Write);
        }
        LostAnswerDesk(const LostAnswerDesk &) = delete;
        LostAnswerDesk &operator=(const LostAnswerDesk &) = delete;

        // The link through the relay (watched as the program's own is, when
        // asked) and the set on it, open on `select` (the members of the
        // round's name when none); false when either could not be opened.
        bool open(bool watched, QString select = {}, QVariantList binds = {})
        {
            LinkParams params = link_params(m_test.m_dm->db());
            params.port = relay.listen(params.host, quint16(params.port));
            if (params.port == 0)
                return false;
            db = add_link(m_link, params);
            if (!open_link(db))
                return false;
            if (watched)
                watch_link(db);
            rs = std::make_unique<RecordSet>(db);
            rs->allowWritesWithoutUserScope();
            rs->setTable(QStringLiteral("addr"));
            rs->setKeyColumn(QStringLiteral("ID"));
            rs->setKeyMaker([p = prefix, made = std::make_shared<int>(1)] { return QStringLiteral("%1:%2").arg(p).arg(++*made); });
            if (select.isEmpty()) {
                select = QStringLiteral("SELECT * FROM addr WHERE NAME = ?");
                binds = {name};
            }
            return rs->open(select, binds);
        }
        // A new member in the set: the key "prefix:1", the round's name and
        // a phone.
        bool appendMember()
        {
            return rs->append() && rs->setValue(QStringLiteral("OID"), prefix + QStringLiteral(":1"))
                   && rs->setValue(QStringLiteral("NAME"), name)
                   && rs->setValue(QStringLiteral("HPHONE"), QStringLiteral("010)3456-7890"));
        }
        // The members of the round's name, as the server has them.
        QString rows() const { return m_test.scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE NAME = '%1'").arg(name)); }
        // A column of the round's member, as the server has it.
        QString stored(const QString &column) const
        {
            return m_test.scalar(QStringLiteral("SELECT %1 FROM addr WHERE NAME = '%2'").arg(column, name));
        }

        Relay relay;
        const QString prefix;
        const QString name;
        QSqlDatabase db;
        std::unique_ptr<RecordSet> rs;

    private:
        TestDatabaseLink &m_test;
        const QString m_link;
    };

    // A link of a test's own for saves of items whose keys begin with
    // "prefix:" (deleted at the end, with the link), to the server as
    // `params` name it (through a relay, when they name the relay's port).
    class ItemsLink
    {
    public:
        ItemsLink(TestDatabaseLink &test, const QString &prefix, const LinkParams &params)
            : m_test(test)
            , m_prefix(prefix)
            , m_name(QStringLiteral("items_link"))
        {
            db = add_link(m_name, params);
        }
        ~ItemsLink()
        {
            close_link(db);
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_test.deskWrites(QStringLiteral("DELETE FROM items WHERE OID LIKE '%1:%'").arg(m_prefix));
        }
        ItemsLink(const ItemsLink &) = delete;
        ItemsLink &operator=(const ItemsLink &) = delete;

        // Opens `rs` on the link's items (those of `where` when given).
        bool openItems(RecordSet &rs, const QString &where = {})
        {
            rs.allowWritesWithoutUserScope();
            rs.setTable(QStringLiteral("items"));
            return rs.open(QStringLiteral("SELECT * FROM items WHERE ")
                           + (where.isEmpty() ? QStringLiteral("OID LIKE '%1:%' ORDER BY OID").arg(m_prefix) : where));
        }

        QSqlDatabase db;

    private:
        TestDatabaseLink &m_test;
        const QString m_prefix;
        const QString m_name;
    };

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QString error;
        m_dm = qtest::open_private_data_module(m_server, m_home, QStringLiteral("qlink"), QStringLiteral("qlink's pw"),
                                               &error, kTimeout);
        QVERIFY2(m_dm, qPrintable(error));
        // A backup's global read lock, as another workstation's connection.
        QVERIFY2(m_server.sql(QStringLiteral("GRANT RELOAD ON *.* TO 'qlink'@'127.0.0.1'")), qPrintable(m_server.error()));
        m_dm->settings().user.WRITEOK = 1;
        m_dm->settings().user.DELETEOK = 1;
        QSqlQuery q(m_dm->db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('link', 30, 'x', 0)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO addr (OID, NAME, HPHONE) VALUES ('link:m', '김연결', '010)2345-6789')")));
    }

    void init()
    {
        if (!m_server.running())
            QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        waitForLinkBack();
    }

    void cleanup() { m_server.thaw(); }

    // The server stops with the fixture, once the link is gone.
    void cleanupTestCase()
    {
        m_server.thaw();
        m_dm.reset();
    }

    // The session's lock wait is shorter than the link's read timeout, so
    // the server gives a held write up before the program stops waiting.
    void sessionLockWaitIsShorter()
    {
        QSqlQuery q(m_dm->db());
        QVERIFY(run_statement(m_dm->db(), q, QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout"),
                              StatementKind::Read));
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toInt() < kTimeout && q.value(0).toInt() >= 1, qPrintable(q.value(0).toString()));
        QVERIFY(lock_wait_seconds(kDefaultQueryTimeout) < kDefaultQueryTimeout);
    }

    // A link's session is set up in one round trip beyond the driver's own
    // open: its commit mode set and read back in the same answer and, for
    // open_link, its lock waits set and who it is on the server read too.
    void sessionSetUpIsOneRoundTrip_data()
    {
        QTest::addColumn<bool>("link"); // open_link, else open_session
        QTest::newRow("open_link") << true;
        QTest::newRow("open_session") << false;
    }
    void sessionSetUpIsOneRoundTrip()
    {
        QFETCH(bool, link);
        qtest::CommandCount count;
        LinkParams params = link_params(m_dm->db());
        params.port = count.listen(params.host, quint16(params.port));
        QVERIFY(params.port > 0);
        const QString name = QStringLiteral("counted_link");
        {
            QSqlDatabase db = add_link(name, params);
            // The driver's own open, for the difference.
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            db.close();
            QTRY_VERIFY(count.commands().endsWith(qtest::CommandCount::kQuit));
            const QByteArray driversOwn = count.commands().chopped(1);
            count.reset();
            QVERIFY(link ? open_link(db) : open_session(db));
            QCOMPARE(count.commands().toHex(), (driversOwn + qtest::CommandCount::kQuery).toHex());

            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT @@SESSION.autocommit, @@SESSION.innodb_lock_wait_timeout, "
                                          "@@SESSION.lock_wait_timeout, CONNECTION_ID()"))
                    && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            if (link) {
                QCOMPARE(q.value(1).toInt(), lock_wait_seconds(link_query_timeout(db)));
                QCOMPARE(q.value(2).toInt(), lock_wait_seconds(link_query_timeout(db)));
                const ServerConnection self = link_server_connection(db);
                QCOMPARE(self.id, q.value(3).toLongLong());
                QVERIFY(self.serverStart > 0);
                QVERIFY(!self.server.isEmpty());
                QVERIFY2(self.client.startsWith(QLatin1String("127.0.0.1:")), qPrintable(self.client));
            }
            close_link(db);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A save goes in one round trip however far the server is (a link of
    // 30 ms added here): its key, its row, what it records of the row, COMMIT
    // and the row as stored, in one text. A set's first save reads its
    // table's columns first (and whether the table of written rows is
    // there), in one round trip more. Before saves carried keys, a save took
    // 6 and a set's first 9.
    void saveRoundTrips()
    {
        qtest::CommandCount count(30);
        LinkParams params = link_params(m_dm->db());
        params.port = count.listen(params.host, quint16(params.port));
        QVERIFY(params.port > 0);
        ItemsLink link(*this, QStringLiteral("trip"), params);
        QVERIFY(open_link(link.db));
        // The commands of each save (a link's quit answers nothing and ends
        // the reads aside), all of them texts.
        QStringList sent;
        const auto post = [&count, &sent](RecordSet &rs) {
            QVERIFY(rs.fetchAll());
            count.reset();
            QVERIFY2(rs.post(), qPrintable(rs.lastError()));
            QByteArray commands = count.commands();
            commands.removeIf([](char c) { return c == qtest::CommandCount::kQuit; });
            sent << QString::fromLatin1(commands.toHex());
        };
        const QString keys = QStringLiteral("SELECT COUNT(*) FROM rows_written WHERE ROWKEY LIKE 'trip:%'");
        const int keysBefore = scalar(keys).toInt();
        RecordSet rs(link.db);
        QVERIFY(link.openItems(rs));
        for (const QString &oid : {QStringLiteral("trip:1"), QStringLiteral("trip:2")}) {
            QVERIFY(rs.append());
            rs.setValue(QStringLiteral("OID"), oid);
            rs.setValue(QStringLiteral("ITEMOID"), 30);
            rs.setValue(QStringLiteral("DOC"), QStringLiteral("새 항목"));
            post(rs);
        }
        QVERIFY(rs.edit());
        rs.setValue(QStringLiteral("DOC"), QStringLiteral("고친 항목"));
        post(rs);
        RecordSet onOne(link.db);
        QVERIFY(link.openItems(onOne, QStringLiteral("OID = 'trip:1'")));
        QVERIFY(onOne.edit());
        onOne.setValue(QStringLiteral("SORTNO"), 7);
        post(onOne);
        const QString text = QString::fromLatin1(QByteArray(1, qtest::CommandCount::kQuery).toHex());
        QCOMPARE(sent, (QStringList{text + text, text, text, text + text}));
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(OID, ' ', DOC, ' ', SORTNO ORDER BY OID) "
                                       "FROM items WHERE OID LIKE 'trip:%'")),
                 QStringLiteral("trip:1 새 항목 7,trip:2 고친 항목 0"));
        QCOMPARE(scalar(keys).toInt(), keysBefore + 4);
    }

    // A save's values reach the server as literals of the client library's
    // escaping for its link, which follows the session's quoting mode: texts
    // with quotes and backslashes are stored as typed, and the change of such
    // a row finds it unchanged, whatever the mode.
    void saveValuesStoredAsTyped_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("the server's mode") << "";
        QTest::newRow("no backslash escapes") << "NO_BACKSLASH_ESCAPES";
        QTest::newRow("ANSI quotes") << "ANSI_QUOTES";
    }
    void saveValuesStoredAsTyped()
    {
        QFETCH(QString, mode);
        const QStringList values{QStringLiteral("O'Neil \\ \"인용\" `x` ; --"), QStringLiteral("끝이 역슬래시\\"),
                                 QStringLiteral("\\'; DELETE FROM items; -- '")};
        ItemsLink link(*this, QStringLiteral("esc"), link_params(m_dm->db()));
        QVERIFY(open_link(link.db));
        if (!mode.isEmpty()) {
            QSqlQuery q(link.db);
            QVERIFY(run_statement(link.db, q,
                                  QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',%1')").arg(mode),
                                  StatementKind::Write));
        }
        const auto storedAsHex = [this](int i) {
            return scalar(QStringLiteral("SELECT HEX(DOC) FROM items WHERE OID = 'esc:%1'").arg(i));
        };
        const auto hex = [](const QString &v) { return QString::fromLatin1(v.toUtf8().toHex().toUpper()); };
        RecordSet rs(link.db);
        QVERIFY(link.openItems(rs));
        for (int i = 0; i < values.size(); ++i) {
            QVERIFY(rs.append());
            rs.setValue(QStringLiteral("OID"), QStringLiteral("esc:%1").arg(i));
            rs.setValue(QStringLiteral("ITEMOID"), 30);
            rs.setValue(QStringLiteral("DOC"), values.at(i));
            QVERIFY2(rs.post(), qPrintable(rs.lastError()));
            QCOMPARE(storedAsHex(i), hex(values.at(i)));
            QCOMPARE(rs.text(QStringLiteral("DOC")), values.at(i));
        }
        for (int i = 0; i < values.size(); ++i) {
            QVERIFY(rs.locate(QStringLiteral("OID"), QStringLiteral("esc:%1").arg(i)));
            QVERIFY(rs.edit());
            rs.setValue(QStringLiteral("DOC"), values.at(i) + QStringLiteral("2"));
            QVERIFY2(rs.post(), qPrintable(rs.lastError()));
            QCOMPARE(storedAsHex(i), hex(values.at(i) + QStringLiteral("2")));
        }
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID LIKE 'esc:%' OR OID = 'link'")),
                 QStringLiteral("4"));
    }

    // Every kind of link the program opens hands its socket to no program
    // the program starts: the data module's link (open_link), the links of
    // threads and aside statements (open_session), and a link a statement
    // made again after the server ended its connection.
    void linkSocketsAreCloseOnExec_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("opened by open_link") << "link";
        QTest::newRow("opened by open_session") << "session";
        QTest::newRow("made again by a statement") << "remade";
    }
    void linkSocketsAreCloseOnExec()
    {
        QFETCH(QString, kind);
        const QString name = QStringLiteral("cloexec_link");
        {
            QSqlDatabase db = add_link(name, link_params(m_dm->db()));
            QVERIFY(kind == QLatin1String("session") ? open_session(db) : open_link(db));
            if (kind == QLatin1String("remade")) {
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next());
                const QString id = q.value(0).toString();
                QVERIFY2(m_server.sql(QStringLiteral("KILL CONNECTION %1").arg(id)), qPrintable(m_server.error()));
                // The next statement finds the link ended, or meets its end,
                // and makes it again.
                QTRY_VERIFY_WITH_TIMEOUT(run_statement(db, q, QStringLiteral("SELECT CONNECTION_ID()"), StatementKind::Read)
                                             && q.next() && q.value(0).toString() != id,
                                         10000);
            }
            const int socket = link_socket(db);
            QVERIFY(socket > 2);
            QVERIFY(::fcntl(socket, F_GETFD) & FD_CLOEXEC);
            close_link(db);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A server whose sessions begin with autocommit off, by its global
    // setting or by init_connect (which runs for an account without SUPER,
    // as the program's is): a write through a link the program opened is
    // committed, seen from another session while the link is open and after
    // it has closed.
    void writesCommitWhereTheServerTurnsAutocommitOff_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("session"); // opened by open_session, else open_link
        for (const char *setting : {"autocommit = 0", "init_connect = 'SET autocommit = 0'"})
            for (const bool session : {false, true})
                QTest::addRow("global %s, %s", setting, session ? "open_session" : "open_link")
                    << QString::fromLatin1(setting) << session;
    }
    void writesCommitWhereTheServerTurnsAutocommitOff()
    {
        QFETCH(QString, setting);
        QFETCH(bool, session);
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL ") + setting), qPrintable(m_server.error()));
        const auto restore = qScopeGuard([this] {
            m_server.sql(QStringLiteral("SET GLOBAL autocommit = 1; SET GLOBAL init_connect = ''"));
        });
        static int round = 0;
        const QString oid = QStringLiteral("ac%1_%2").arg(QDateTime::currentSecsSinceEpoch()).arg(++round);
        const QString doc = QStringLiteral("autocommit ") + oid;
        const QString count = QStringLiteral("SELECT COUNT(*) FROM items WHERE DOC = '%1'").arg(doc);
        const QString name = QStringLiteral("autocommit_link");
        {
            QSqlDatabase db = add_link(name, link_params(m_dm->db()));
            QVERIFY(session ? open_session(db) : open_link(db));
            // The server's setting reached the session before it was set up.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT @@GLOBAL.autocommit, @@GLOBAL.init_connect")) && q.next());
            QVERIFY(q.value(0).toInt() == 0 || !q.value(1).toString().isEmpty());
            QSqlError error;
            QVERIFY2(run_statement(db, q,
                                   QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES (?, 30, ?, 0)"),
                                   StatementKind::Write,
                                   [&oid, &doc](QSqlQuery &b) {
                                       b.addBindValue(oid);
                                       b.addBindValue(doc);
                                   },
                                   &error),
                     qPrintable(error.text()));
            QCOMPARE(m_server.rows(count), QStringList{QStringLiteral("1")});
            close_link(db);
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(m_server.rows(count), QStringList{QStringLiteral("1")});
    }

    // Stopped and started again between statements: the next write of the
    // record set, of the query helpers and of the data module's Connect
    // finds the dead link and makes it again on the first try.
    void restartedServer()
    {
        RecordSet rs(m_dm->db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE OID = 'link'")));
        QVERIFY2(bump(rs, 1), qPrintable(rs.lastError()));

        restart();
        QVERIFY2(bump(rs, 2), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'link'")), QStringLiteral("2"));

        restart();
        const QString cond = QStringLiteral("WHERE OID = 'link'");
        QCOMPARE(sql_update_field(m_dm->db(), QStringLiteral("items"), cond, QStringLiteral("y"), QStringLiteral("DOC")),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'link'")), QStringLiteral("y"));
        restart();
        QCOMPARE(sql_update(m_dm->db(), QStringLiteral("items"), cond, QStringLiteral("SET SORTNO = SORTNO + 1")),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'link'")), QStringLiteral("3"));

        restart();
        QVERIFY(m_dm->db().isOpen());
        QVERIFY(m_dm->connectDatabase(false));
        QVERIFY(rs.refresh());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("y"));
        QVERIFY(!link_known_down(m_dm->db()));
    }

    // While the server is down every statement fails at once with the
    // program's words, never "no such caller" or a count of 0; the monitor
    // finds the server when it is back, and the statements work again.
    void downServerFailsFastAndComesBack()
    {
        const QString number = QStringLiteral("010)2345-6789");
        const QString condition = QStringLiteral("WHERE OID = 'link'");
        QSignalSpy states(m_dm.get(), &DataModule::linkStateChanged);
        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        QVERIFY(!count_rows(m_dm->db(), QStringLiteral("items"), condition).has_value());
        QVERIFY(link_known_down(m_dm->db()));
        QTRY_COMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).toBool(), false);

        QElapsedTimer clock;
        clock.start();
        MemberSummary summary;
        bool failed = false;
        bool lost = false;
        QString why;
        for (int i = 0; i < 20; ++i) {
            QVERIFY(!count_rows(m_dm->db(), QStringLiteral("items"), condition).has_value());
            QVERIFY(!find_caller_rows(m_dm->db(), number, summary, &failed, &why, &lost).has_value());
            QVERIFY(failed && lost);
        }
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(why.contains(QStringLiteral("연결할 수 없습니다")), qPrintable(why));
        QVERIFY2(!why.contains(QStringLiteral("QMYSQL")), qPrintable(why));

        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, 20000);
        QCOMPARE(states.at(1).at(0).toBool(), true);
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("items"), condition).value_or(-1), 1);
        QVERIFY(find_caller_rows(m_dm->db(), number, summary, &failed, &why).has_value());
        QCOMPARE(summary.NAME, QStringLiteral("김연결"));
    }

    // A frozen server (SIGSTOP) costs one wait of the read timeout, the
    // check whether the server is down included; every statement after it
    // fails at once, and the link comes back on its own
    // within seconds of the server running again.
    void frozenServerCostsOneWait()
    {
        const pid_t pid = m_server.pid();
        QVERIFY(pid > 0);
        // Stopped for certain before the statement begins.
        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        QElapsedTimer clock;
        clock.start();
        QString why;
        QVERIFY(!count_rows(m_dm->db(), QStringLiteral("items"), QString(), &why).has_value());
        const qint64 first = clock.elapsed();
        QVERIFY2(first >= kTimeout * 1000 - 300 && first < kTimeout * 1000 + 500, qPrintable(QString::number(first)));
        QVERIFY(link_known_down(m_dm->db()));
        clock.restart();
        for (int i = 0; i < 50; ++i)
            QVERIFY(!count_rows(m_dm->db(), QStringLiteral("items")).has_value());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // Connect, too, is not tried while the monitor is at it.
        clock.restart();
        QVERIFY(!m_dm->connectDatabase(false));
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(::kill(pid, SIGCONT), 0);
        clock.restart();
        waitForLinkBack();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("items"), QStringLiteral("WHERE OID = 'link'")).value_or(-1), 1);
    }

    // A log-out (the program's end) while the server is frozen and the watch
    // is in its check: it does not wait for the check's connect and
    // statement; the watch's thread ends on its own once the server answers.
    void logoutDuringAFrozenCheck()
    {
        const pid_t pid = m_server.pid();
        QVERIFY(pid > 0);
        // The data module's own link is not the watch's.
        sockaddr_in own{};
        socklen_t size = sizeof own;
        QVERIFY(::getsockname(link_socket(m_dm->db()), reinterpret_cast<sockaddr *>(&own), &size) == 0);
        const int ownPort = ntohs(own.sin_port);
        const int before = connectionsToServer(ownPort);
        // Stopped for certain before the statement begins.
        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        QVERIFY(!count_rows(m_dm->db(), QStringLiteral("items")).has_value());
        QVERIFY(link_known_down(m_dm->db()));
        // The watch has its own connection to the frozen server.
        QTRY_VERIFY_WITH_TIMEOUT(connectionsToServer(ownPort) > before, 10000);
        QElapsedTimer clock;
        clock.start();
        m_dm->disconnectDatabase();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(left_threads(), 1);

        QCOMPARE(::kill(pid, SIGCONT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(left_threads(), 0, 30000);
        QVERIFY2(m_dm->connectDatabase(false), qPrintable(m_dm->lastConnectError()));
    }

    // A list of 25 rows on screen whose rows are not read yet when the
    // server freezes: the window waits once, paints the rows empty without
    // asking again cell by cell, the state line says the database can't be
    // reached without widening the window; the server back, the rows come
    // and the line clears.
    void frozenServerUnderAList()
    {
        {
            QSqlQuery q(m_dm->db());
            QVERIFY(run_statement(m_dm->db(), q,
                                  QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) "
                                                 "SELECT CONCAT('row', LPAD(seq, 5, '0')), 31, CONCAT('줄 ', seq), seq "
                                                 "FROM seq_1_to_3000"),
                                  StatementKind::Write));
        }
        MainWindow window;
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int widthBefore = window.width();
        QLabel *labState = window.findChild<QLabel *>(QStringLiteral("labState"));
        QVERIFY(labState);
        labState->setText(QStringLiteral("COM1 연결됨"));

        RecordSet rs(m_dm->db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(50);
        rs.setCacheRows(100);
        QVERIFY(rs.open(QStringLiteral("SELECT OID, DOC, SORTNO FROM items WHERE ITEMOID = 31 ORDER BY OID")));
        QTRY_VERIFY(!rs.areKeysPending());
        QCOMPARE(rs.rowCount(), 3000);
        GridModel model(&rs);
        QTableView view;
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.resize(600, 25 * 20 + view.horizontalHeader()->height() + 4);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const pid_t pid = m_server.pid();
        // Stopped for certain before the statement begins.
        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        QElapsedTimer clock;
        clock.start();
        view.scrollTo(model.index(2000, 0), QAbstractItemView::PositionAtTop);
        view.grab(); // a paint of every cell on screen
        view.grab();
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < kTimeout * 1000 + 2000, qPrintable(QString::number(ms)));
        QCOMPARE(model.data(model.index(2000, 1)).toString(), QString());
        QTRY_COMPARE(labState->text(),
                     QStringLiteral("데이터베이스 서버에 연결할 수 없습니다. 서버가 응답하면 다시 연결합니다."));
        QVERIFY(labState->toolTip().contains(QStringLiteral("연결할 수 없습니다")));
        QCOMPARE(window.width(), widthBefore);
        QVERIFY(window.minimumSizeHint().width() <= widthBefore);

        QCOMPARE(::kill(pid, SIGCONT), 0);
        waitForLinkBack();
        QTRY_COMPARE(labState->text(), QStringLiteral("COM1 연결됨"));
        QTRY_COMPARE(model.data(model.index(2000, 1)).toString(), QStringLiteral("줄 2001"));
    }

    // A timer due while a slow statement runs on the same connection runs
    // its statement after it: both give their right results, one at a time.
    void timerDuringASlowStatement()
    {
        QStringList order;
        QString timerResult;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [&] {
            order << QStringLiteral("timer");
            QSqlQuery q(m_dm->db());
            if (run_statement(m_dm->db(), q, QStringLiteral("SELECT DOC FROM items WHERE OID = 'link'"),
                              StatementKind::Read)
                && q.next())
                timerResult = q.value(0).toString();
        });
        timer.start(400);
        QSqlQuery slow(m_dm->db());
        QVERIFY(run_statement(m_dm->db(), slow, QStringLiteral("SELECT SLEEP(1.35), 'slow'"), StatementKind::Read));
        order << QStringLiteral("slow");
        QVERIFY(slow.next());
        QCOMPARE(slow.value(1).toString(), QStringLiteral("slow"));
        QTRY_COMPARE(order, (QStringList{QStringLiteral("slow"), QStringLiteral("timer")}));
        QCOMPARE(timerResult, scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'link'")));
    }

    // A save held by another workstation's row lock, while a timer (a call
    // that opens the member in the list) would open the same set again: the
    // open waits for the save, the save lands on its row, nothing crashes.
    void reopenDuringAHeldSave()
    {
        RecordSet rs(m_dm->db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE OID = 'link'")));
        const int before = rs.value(QStringLiteral("SORTNO")).toInt();
        LockHolder holder(m_server.port(), QStringLiteral("SELECT * FROM items WHERE OID = 'link' FOR UPDATE"));
        QVERIFY(holder.locked());
        bool reopened = false;
        int rowsAtReopen = -1;
        QObject context;
        QTimer::singleShot(100, &context, [&] {
            reopened = rs.open(QStringLiteral("SELECT * FROM items WHERE OID = 'link'"));
            rowsAtReopen = rs.rowCount();
        });
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue(QStringLiteral("SORTNO"), before + 10));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QVERIFY(!reopened);
        QTRY_VERIFY(reopened);
        QCOMPARE(rowsAtReopen, 1);
        QCOMPARE(rs.value(QStringLiteral("SORTNO")).toInt(), before + 10);
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'link'")), QString::number(before + 10));
    }

    // A new row held by another workstation's gap lock longer than the
    // session waits: the server gives the insert up, the user is told that
    // it was not saved because of another user, and the save again after the
    // lock ends makes one row.
    void insertHeldByALock()
    {
        QSqlDatabase holder = other(QStringLiteral("gap"));
        QSqlQuery h(holder);
        QVERIFY(h.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY(h.exec(QStringLiteral("SELECT * FROM items WHERE OID > 'gap:a' AND OID < 'gap:z' FOR UPDATE")));

        RecordSet rs(m_dm->db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE OID LIKE 'gap:%'")));
        QVERIFY(rs.append());
        rs.setValue(QStringLiteral("OID"), QStringLiteral("gap:m"));
        rs.setValue(QStringLiteral("ITEMOID"), 30);
        rs.setValue(QStringLiteral("DOC"), QStringLiteral("새 항목"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rs.post());
        QVERIFY2(clock.elapsed() < kTimeout * 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(rs.lastError().contains(QStringLiteral("다른 사용자가 같은 자료를 쓰고 있어")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        QVERIFY(!link_known_down(m_dm->db()));

        QVERIFY(h.exec(QStringLiteral("ROLLBACK")));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID LIKE 'gap:%'")), QStringLiteral("1"));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("gap"));
    }

    // A new row held by a metadata lock (a backup's global read lock,
    // another connection's LOCK TABLES) longer than the session waits: the
    // server gives the insert up, so it is known not saved and told as
    // another user's lock; saved again once the lock ends, one row.
    void insertHeldByAMetadataLock_data()
    {
        QTest::addColumn<QString>("lockSql");
        QTest::newRow("global read lock") << "FLUSH TABLES WITH READ LOCK";
        QTest::newRow("table locked") << "LOCK TABLES items WRITE";
    }
    void insertHeldByAMetadataLock()
    {
        QFETCH(QString, lockSql);
        RecordSet rs(m_dm->db());
        QVERIFY(appendItem(rs, QStringLiteral("mdl"), QStringLiteral("잠긴 저장")));
        std::atomic<bool> armed{false};
        auto holder = std::make_unique<LockHolder>(m_server.port(), lockSql, QString(), QStringLiteral("UNLOCK TABLES"), &armed);
        QVERIFY(holder->locked());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rs.post());
        QVERIFY2(clock.elapsed() < kTimeout * 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(rs.lastError().contains(QStringLiteral("다른 사용자가 같은 자료를 쓰고 있어")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        QVERIFY(!link_known_down(m_dm->db()));
        // The lock ends; saved again, the row is saved once.
        armed = true;
        holder.reset();
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID LIKE 'mdl:%'")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE DOC = '잠긴 저장'")), QStringLiteral("1"));
        QVERIFY(m_dm->db().isOpen());
        QSqlQuery q(m_dm->db());
        QVERIFY(run_statement(m_dm->db(), q, QStringLiteral("DELETE FROM items WHERE OID LIKE 'mdl:%'"),
                              StatementKind::Write));
    }

    // A new row whose answer was lost, whose insert never landed, and whose
    // key another workstation took meanwhile: that row is another's (its
    // values are not the ones written) and keeps them; saved again, this
    // one is a new row with a new key.
    void lostInsertWhoseKeyAnotherTook()
    {
        QString why;
        QVERIFY2(slowInserts(&why, true, 60), qPrintable(why));
        auto endSlowInserts = qScopeGuard([this] { slowInserts(nullptr, false); });
        RecordSet rs(m_dm->db());
        QVERIFY(appendItem(rs, QStringLiteral("took"), QStringLiteral("느린 저장")));
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        // The server ends the insert (as a restart would): nothing of it
        // stays. Another workstation saves a row with the same key.
        const QString id = scalar(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                 "WHERE (INFO LIKE 'INSERT INTO%items%' OR INFO LIKE '%@slept%') "
                                                 "AND ID <> CONNECTION_ID()"));
        QVERIFY2(id.toLongLong() > 0, qPrintable(id));
        scalar(QStringLiteral("KILL CONNECTION %1").arg(id));
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id)),
            QStringLiteral("0"), 20000);
        QVERIFY(slowInserts(nullptr, false));
        endSlowInserts.dismiss();
        {
            QSqlDatabase desk = other(QStringLiteral("desk"));
            QSqlQuery q(desk);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC) VALUES ('took:1', 31, '다른 자리')")),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("desk"));
        waitForLinkBack();
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT CONCAT(ITEMOID, DOC) FROM items WHERE OID = 'took:1'")),
                 QStringLiteral("31다른 자리"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID LIKE 'took:%'")), QStringLiteral("2"));
        QCOMPARE(scalar(QStringLiteral("SELECT OID FROM items WHERE DOC = '느린 저장' AND OID LIKE 'took:%'")),
                 QStringLiteral("took:2"));
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("took:2"));
        QSqlQuery q(m_dm->db());
        QVERIFY(run_statement(m_dm->db(), q, QStringLiteral("DELETE FROM items WHERE OID LIKE 'took:%'"),
                              StatementKind::Write));
    }

    // A save whose answer doesn't come within the timeout, though the
    // server goes on with it: the user is told that it is not known whether
    // it was saved. The whole save reached the server, its COMMIT too: the
    // server ends it written, or rolled back where the lost connection was
    // ended first. Once the link is back, saving again makes the row once
    // (by its key, it finds it saved or writes it), and a change goes to
    // that row.
    void saveWhoseAnswerWasLost()
    {
        QString why;
        QVERIFY2(slowInserts(&why), qPrintable(why));
        auto endSlowInserts = qScopeGuard([this] { slowInserts(nullptr, false); });
        RecordSet rs(m_dm->db());
        QVERIFY(appendItem(rs, QStringLiteral("slow"), QStringLiteral("느린 저장"), false));
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        waitForSlowInsertsToEnd();
        QVERIFY(slowInserts(nullptr, false));
        endSlowInserts.dismiss();
        waitForLinkBack();
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE DOC = '느린 저장'")), QStringLiteral("1"));
        // Changed again and saved: the same row takes the change.
        QVERIFY(rs.edit());
        rs.setValue(QStringLiteral("SORTNO"), 7);
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'slow:1'")), QStringLiteral("7"));
    }

    // The same lost answer, of a save that the server then refuses, and the
    // user gives the new row up: while the server can't be asked, the cancel
    // says so and keeps the edit; once it can, the cancel settles the save
    // (its key written alone) and ends, and the next row saved is its own
    // row.
    void lostSaveGivenUpBelongsToItsRow()
    {
        QString why;
        QVERIFY2(slowInserts(&why), qPrintable(why));
        auto endSlowInserts = qScopeGuard([this] { slowInserts(nullptr, false); });
        RecordSet rs(m_dm->db());
        QVERIFY(appendItem(rs, QStringLiteral("given"), QStringLiteral("느린 거절"), false));
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        QVERIFY(link_known_down(m_dm->db()));
        QVERIFY(!rs.cancel());
        QVERIFY2(rs.lastError().contains(QStringLiteral("취소하지 않았습니다")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        QVERIFY(rs.isSaveUnconfirmed());
        waitForSlowInsertsToEnd();
        QVERIFY(slowInserts(nullptr, false));
        endSlowInserts.dismiss();
        waitForLinkBack();
        QVERIFY2(rs.cancel(), qPrintable(rs.lastError()));
        QVERIFY(!rs.isEditing());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID = 'given:1'")), QStringLiteral("0"));
        QVERIFY(rs.append());
        rs.setValue(QStringLiteral("OID"), QStringLiteral("given:2"));
        rs.setValue(QStringLiteral("ITEMOID"), 31);
        rs.setValue(QStringLiteral("DOC"), QStringLiteral("둘째"));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID = 'given:1'")), QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'given:2'")), QStringLiteral("둘째"));
    }

    // A new member saved over a link that flaps: the kernel still holds its
    // save (the relay keeps the text's bytes) while the desk's link is cut,
    // and so the save sent again at once; both reach the server before the
    // save is decided, after it, or never (the server's end of those links
    // closes without them). One that comes after the save was decided meets
    // the key that decided it and writes nothing. Whatever the order, the
    // member is stored once, and what the user is told is what happened:
    // told saved, one row; told that it is not known, saved again (changed
    // meanwhile or not) once the held sends have landed or gone, one row
    // that holds the values of that save.
    void heldInsertOfANewMember_data()
    {
        QTest::addColumn<bool>("landsAtOnce"); // reaches the server before the desk's link is cut
        QTest::addColumn<bool>("released");    // reaches it after the save was decided (else never)
        QTest::addColumn<bool>("changed");     // a value changed before the row is saved again
        QTest::newRow("lands before the decision") << true << false << false;
        QTest::newRow("lands after the decision") << false << true << false;
        QTest::newRow("never lands") << false << false << false;
        QTest::newRow("lands after the decision, saved again changed") << false << true << true;
        QTest::newRow("never lands, saved again changed") << false << false << true;
    }
    void heldInsertOfANewMember()
    {
        QFETCH(bool, landsAtOnce);
        QFETCH(bool, released);
        QFETCH(bool, changed);
        const QString memo = changed ? QStringLiteral("다시 저장") : QString();
        LostAnswerDesk<qtest::HeldExecution> desk(*this, QStringLiteral("보류"), "INSERT INTO `addr`", 2, landsAtOnce);
        QVERIFY(desk.open(false));
        RecordSet &rs = *desk.rs;
        QVERIFY(desk.appendMember());

        const bool saved = rs.post();
        QCOMPARE(desk.relay.heldCount(), 2);
        const bool unknown = !saved && rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다"));
        const auto toldHolds = [&] {
            if (saved)
                QCOMPARE(desk.rows(), QStringLiteral("1"));
            else if (!unknown)
                QCOMPARE(desk.rows(), QStringLiteral("0"));
        };
        toldHolds();
        if (released)
            desk.relay.release();
        else
            desk.relay.drop();
        toldHolds();
        if (QTest::currentTestFailed())
            return;
        if (!saved) {
            QVERIFY(rs.isEditing());
            if (changed)
                rs.setValue(QStringLiteral("MEMO"), memo);
            QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        }
        QVERIFY(!rs.isEditing());
        QCOMPARE(desk.rows(), QStringLiteral("1"));
        QCOMPARE(desk.stored(QStringLiteral("CONCAT(ID, '|', OID, '|', HPHONE, '|', COALESCE(MEMO, ''))")),
                 QStringLiteral("%1|%2|010)3456-7890|%3")
                     .arg(rs.text(QStringLiteral("ID")), rs.text(QStringLiteral("OID")), memo));
    }

    // A new member's save whose answer was lost (held on the way, with its
    // resend, and gone), decided while the server refuses rather than
    // answers: another desk holds the row's key in a transaction of its own
    // (the save sent again waits for its lock and is given up), the server
    // gives the row up as a deadlock (as a cluster's node does a write that
    // lost to another's), or the server is frozen (the link is known down
    // after one read timeout, and the save is not sent again then). The user
    // is told that it is not known whether it was saved, and why (never that
    // it was not saved, nor that another desk changed it), nothing is
    // written meanwhile, and the next save, once the server answers, makes
    // the member once: under its key when the other desk's row went, under a
    // new one when it stayed.
    void lostMemberInsertDecidedWhileTheServerRefuses_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("told"); // why it is not known
        QTest::newRow("another desk's key, rolled back") << "rollback" << "잠겨 있어";
        QTest::newRow("another desk's key, committed") << "commit" << "잠겨 있어";
        QTest::newRow("deadlock") << "deadlock" << "다른 저장과 겹쳐";
        QTest::newRow("server frozen") << "frozen" << "연결이 끊어져";
    }
    void lostMemberInsertDecidedWhileTheServerRefuses()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, told);
        const bool frozen = meanwhile == QLatin1String("frozen");
        LostAnswerDesk<qtest::HeldExecution> desk(*this, QStringLiteral("거절"), "INSERT INTO `addr`", 2);
        const QString key = desk.prefix + QStringLiteral(":1");
        const QString otherName = QStringLiteral("다른 책상 ") + desk.prefix;
        QSqlDatabase keyDesk = other(QStringLiteral("key desk"));
        auto cleanUp = qScopeGuard([&] {
            keyDesk.close();
            keyDesk = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("key desk"));
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS deadlocked_member"));
            deskWrites(QStringLiteral("DELETE FROM addr WHERE NAME = '%1'").arg(otherName));
        });
        QVERIFY(keyDesk.isOpen());
        QSqlQuery held(keyDesk);
        QVERIFY(desk.open(true));
        RecordSet &rs = *desk.rs;
        QVERIFY(desk.appendMember());

        const auto notKnown = [&rs, &told] {
            QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
            QVERIFY2(rs.lastError().contains(told), qPrintable(rs.lastError()));
            for (const char *wrong : {"저장되지 않았", "저장하지 못했", "먼저 수정"})
                QVERIFY2(!rs.lastError().contains(QString::fromUtf8(wrong)), qPrintable(rs.lastError()));
            QVERIFY(rs.isEditing());
        };
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        QCOMPARE(desk.relay.heldCount(), 2);
        QCOMPARE(desk.rows(), QStringLiteral("0"));
        // The held save and its resend never reach the server.
        desk.relay.drop();
        if (frozen) {
            const pid_t pid = m_server.pid();
            QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
            QElapsedTimer clock;
            clock.start();
            const bool posted = rs.post();
            const qint64 ms = clock.elapsed();
            QCOMPARE(::kill(pid, SIGCONT), 0);
            QVERIFY(!posted);
            QVERIFY2(ms < kTimeout * 1000 + 500, qPrintable(QString::number(ms)));
            notKnown();
            QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(desk.db), 20000);
        } else if (meanwhile == QLatin1String("deadlock")) {
            QVERIFY2(m_server.sql(QStringLiteral("DELIMITER //\n"
                                                 "CREATE TRIGGER deadlocked_member BEFORE INSERT ON addr FOR EACH ROW\n"
                                                 "IF NEW.NAME = '%1' THEN SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, "
                                                 "MESSAGE_TEXT = 'Deadlock found when trying to get lock'; END IF//\n"
                                                 "DELIMITER ;\n")
                                      .arg(desk.name)),
                     qPrintable(m_server.error()));
            QVERIFY(!rs.post());
            notKnown();
            QCOMPARE(desk.rows(), QStringLiteral("0"));
            QVERIFY(m_server.sql(QStringLiteral("DROP TRIGGER deadlocked_member")));
        } else {
            QVERIFY(held.exec(QStringLiteral("START TRANSACTION")));
            held.prepare(QStringLiteral("INSERT INTO addr (OID, NAME) VALUES (?, ?)"));
            held.addBindValue(key);
            held.addBindValue(otherName);
            QVERIFY2(held.exec(), qPrintable(held.lastError().text()));
            QVERIFY(!rs.post());
            notKnown();
            QCOMPARE(desk.rows(), QStringLiteral("0"));
            QVERIFY(held.exec(meanwhile == QLatin1String("commit") ? QStringLiteral("COMMIT")
                                                                    : QStringLiteral("ROLLBACK")));
        }
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QVERIFY(!rs.isEditing());
        QCOMPARE(desk.rows(), QStringLiteral("1"));
        const QString oid = desk.stored(QStringLiteral("OID"));
        if (meanwhile == QLatin1String("commit"))
            QVERIFY2(oid != key, qPrintable(oid));
        else
            QCOMPARE(oid, key);
        QCOMPARE(rs.text(QStringLiteral("OID")), oid);
    }

    // A new member whose save lost the answer to its end (the server refused
    // the row, or wrote it), while the desk could not reach the server again
    // to decide it; what happens before the next save, and what the user is
    // told then. The save is decided by its own key: a row the server
    // refused is not there, and the correction goes out; a row it wrote is
    // this save's, whatever values it holds (rounded, changed by a trigger),
    // and only what the user typed since goes out as a change of it (a
    // trigger's values stay), unless another desk changed or deleted what
    // the save wrote meanwhile, which is told and kept (another desk's mark,
    // a column the save never wrote, is no change of it). What was typed
    // since and can't be written now (another desk holds the row) stays, and
    // the user is told that the member was saved. A cancel keeps a row that
    // was written in the list.
    void lostAnswerOfANewMemberDecidedByItsKey_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("triggers"); // on the column: "insert", "insert, update" or ""
        // Before the next save: "correct <value>", "edit", "delete", "cancel", "mark", "type" (a memo), "lock" (the
        // row, by another desk, until the save is told) or "", a few with ", ".
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("outcome"); // "saved", "changed", "gone", "kept" (in the list), "dropped" or "held"
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("stored");
        QTest::newRow("refused for a value, corrected")
            << "AGE" << "99999999999" << "" << "correct 35" << "saved" << 1 << "35";
        QTest::newRow("refused for a value, cancelled")
            << "AGE" << "99999999999" << "" << "cancel" << "dropped" << 0 << "";
        QTest::newRow("stored rounded") << "AGE" << "35.5" << "" << "" << "saved" << 1 << "36";
        QTest::newRow("changed by triggers")
            << "EMAIL" << "Kim@Example.COM" << "insert, update" << "" << "saved" << 1 << "kim@example.com";
        QTest::newRow("changed by an insert's trigger, typed on")
            << "EMAIL" << "Kim@Example.COM" << "insert" << "type" << "saved" << 1 << "kim@example.com";
        QTest::newRow("written, then edited at another desk")
            << "HPHONE" << "010)3456-7890" << "" << "edit" << "changed" << 1 << "010)9999-0000";
        QTest::newRow("written, then deleted at another desk")
            << "HPHONE" << "010)3456-7890" << "" << "delete" << "gone" << 0 << "";
        QTest::newRow("written, then marked at another desk, typed on")
            << "HPHONE" << "010)3456-7890" << "" << "mark, type" << "saved" << 1 << "010)3456-7890";
        QTest::newRow("written, typed on, the row held by another desk")
            << "HPHONE" << "010)3456-7890" << "" << "type, lock" << "held" << 1 << "010)3456-7890";
        QTest::newRow("written, then cancelled")
            << "HPHONE" << "010)3456-7890" << "" << "cancel" << "kept" << 1 << "010)3456-7890";
    }
    void lostAnswerOfANewMemberDecidedByItsKey()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, triggers);
        QFETCH(QString, then);
        QFETCH(QString, outcome);
        QFETCH(int, rows);
        QFETCH(QString, stored);
        const QString memo = QStringLiteral("그 뒤에 적음");
        LostAnswerDesk<qtest::LostWriteAnswer> desk(*this, QStringLiteral("열쇠"), "INSERT INTO `addr`");
        const QString count = QStringLiteral("SELECT COUNT(*) FROM addr WHERE NAME = '%1'").arg(desk.name);
        QSqlDatabase lockDesk = other(QStringLiteral("lock desk"));
        auto cleanUp = qScopeGuard([&] {
            lockDesk.close();
            lockDesk = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("lock desk"));
            m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS lower_mail_in; DROP TRIGGER IF EXISTS lower_mail_up;"));
        });
        if (triggers.contains(QLatin1String("insert")))
            QVERIFY2(m_server.sql(QStringLiteral("CREATE TRIGGER lower_mail_in BEFORE INSERT ON addr FOR EACH ROW "
                                                 "SET NEW.EMAIL = LOWER(NEW.EMAIL)")),
                     qPrintable(m_server.error()));
        if (triggers.contains(QLatin1String("update")))
            QVERIFY2(m_server.sql(QStringLiteral("CREATE TRIGGER lower_mail_up BEFORE UPDATE ON addr FOR EACH ROW "
                                                 "SET NEW.EMAIL = LOWER(NEW.EMAIL)")),
                     qPrintable(m_server.error()));
        desk.relay.refuseAfterLoss();
        QVERIFY(desk.open(true));
        RecordSet &rs = *desk.rs;
        QVERIFY(desk.appendMember());
        rs.setValue(column, typed);

        QVERIFY(!rs.post());
        QCOMPARE(desk.relay.lost(), 1);
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        const QStringList steps = then.split(QStringLiteral(", "));
        if (steps.contains(QLatin1String("edit")))
            QCOMPARE(deskWrites(QStringLiteral("UPDATE addr SET HPHONE = '010)9999-0000' WHERE NAME = '%1'").arg(desk.name)), 1);
        if (steps.contains(QLatin1String("delete")))
            QCOMPARE(deskWrites(QStringLiteral("DELETE FROM addr WHERE NAME = '%1'").arg(desk.name)), 1);
        if (steps.contains(QLatin1String("mark")))
            QCOMPARE(deskWrites(QStringLiteral("UPDATE addr SET SELEC = '☞' WHERE NAME = '%1'").arg(desk.name)), 1);
        if (then.startsWith(QLatin1String("correct ")))
            rs.setValue(column, then.mid(8));
        if (steps.contains(QLatin1String("type")))
            rs.setValue(QStringLiteral("MEMO"), memo);
        QSqlQuery lock(lockDesk);
        if (steps.contains(QLatin1String("lock"))) {
            QVERIFY(lock.exec(QStringLiteral("START TRANSACTION")));
            QVERIFY(lock.exec(QStringLiteral("SELECT * FROM addr WHERE NAME = '%1' FOR UPDATE").arg(desk.name)));
        }
        desk.relay.acceptLinks();
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(desk.db), 20000);

        bool told = false;
        if (then == QLatin1String("cancel"))
            told = rs.cancel();
        else
            told = rs.post();
        if (outcome == QLatin1String("held")) {
            // The member is there; what was typed since is not, and stays.
            QVERIFY(!told);
            const QStringList lines = rs.lastError().split(QLatin1Char('\n'));
            QVERIFY2(lines.first().contains(QStringLiteral("저장되어 있었습니다")), qPrintable(rs.lastError()));
            QVERIFY2(rs.lastError().contains(QStringLiteral("다른 사용자가 같은 자료를 쓰고 있어")), qPrintable(rs.lastError()));
            QVERIFY(rs.isEditing());
            QVERIFY(!rs.isSaveUnconfirmed());
            QCOMPARE(rs.text(QStringLiteral("MEMO")), memo);
            QCOMPARE(scalar(count), QStringLiteral("1"));
            QCOMPARE(desk.stored(QStringLiteral("COALESCE(MEMO, '')")), QString());
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            told = rs.post();
            outcome = QStringLiteral("saved");
        }
        QVERIFY2(!rs.isEditing(), qPrintable(rs.lastError()));
        if (outcome == QLatin1String("saved")) {
            QVERIFY2(told, qPrintable(rs.lastError()));
        } else if (outcome == QLatin1String("dropped")) {
            QVERIFY2(told, qPrintable(rs.lastError()));
            QCOMPARE(rs.rowCount(), 0);
        } else {
            QVERIFY(!told);
            if (outcome == QLatin1String("changed")) {
                QCOMPARE(rs.lastConflict(), WriteConflict::Changed);
                QVERIFY2(rs.lastError().contains(QStringLiteral("다른 사용자가 이 자료를 먼저 수정")),
                         qPrintable(rs.lastError()));
            } else if (outcome == QLatin1String("gone")) {
                QCOMPARE(rs.lastConflict(), WriteConflict::Gone);
                QVERIFY2(rs.lastError().contains(QStringLiteral("다른 사용자가 이 자료를 삭제")), qPrintable(rs.lastError()));
                QCOMPARE(rs.rowCount(), 0);
            } else {
                QVERIFY2(rs.lastError().contains(QStringLiteral("저장되어 있었습니다")), qPrintable(rs.lastError()));
            }
        }
        QCOMPARE(scalar(count), QString::number(rows));
        if (rows == 1) {
            QCOMPARE(desk.stored(column), stored);
            if (steps.contains(QLatin1String("type")))
                QCOMPARE(desk.stored(QStringLiteral("MEMO")), memo);
            if (steps.contains(QLatin1String("mark")))
                QCOMPARE(desk.stored(QStringLiteral("SELEC")), QStringLiteral("☞"));
            // The list holds the row as it is stored.
            QCOMPARE(rs.rowCount(), 1);
            QCOMPARE(rs.text(QStringLiteral("ID")), desk.stored(QStringLiteral("ID")));
            QCOMPARE(rs.text(column), stored);
        }
        // Saved once more, nothing goes twice.
        if (rows == 1 && outcome != QLatin1String("gone")) {
            QVERIFY(rs.edit());
            rs.setValue(QStringLiteral("MEMO"), QStringLiteral("한 번 더"));
            QVERIFY2(rs.post(), qPrintable(rs.lastError()));
            QCOMPARE(scalar(count), QStringLiteral("1"));
        }
    }

    // A member's change whose save lost its answer, while the desk could not
    // reach the server again to decide it. Its key decides: the change is
    // there, unless the row held another desk's change already (then nothing
    // was written) or took one since of what the save wrote; either is told,
    // and the other desk's change stays. Another desk's mark of the member
    // (a column the save never wrote) is no change of it: what the user
    // typed since goes out.
    void lostAnswerOfAnEditDecidedByItsKey_data()
    {
        QTest::addColumn<QString>("otherDesk"); // "before" the save is sent, "after" it landed, "mark" after it, or ""
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("stored");
        QTest::newRow("written") << "" << true << "010)3333-4444";
        QTest::newRow("written, then edited at another desk") << "after" << false << "010)9999-0000";
        QTest::newRow("edited at another desk before it was sent") << "before" << false << "010)9999-0000";
        QTest::newRow("written, then marked at another desk, typed on") << "mark" << true << "010)3333-4444";
    }
    void lostAnswerOfAnEditDecidedByItsKey()
    {
        QFETCH(QString, otherDesk);
        QFETCH(bool, saved);
        QFETCH(QString, stored);
        LostAnswerDesk<qtest::LostWriteAnswer> desk(*this, QStringLiteral("고침"), "UPDATE `addr`");
        const QString oid = desk.prefix + QStringLiteral(":e");
        const QString memo = QStringLiteral("그 뒤에 적음");
        const QString otherEdit = QStringLiteral("UPDATE addr SET HPHONE = '010)9999-0000' WHERE OID = '%1'").arg(oid);
        QCOMPARE(deskWrites(QStringLiteral("INSERT INTO addr (OID, NAME, HPHONE) VALUES ('%1', '%2', '010)1111-2222')")
                                .arg(oid, desk.name)),
                 1);
        desk.relay.refuseAfterLoss();
        QVERIFY(desk.open(true));
        RecordSet &rs = *desk.rs;
        QVERIFY(rs.edit());
        rs.setValue(QStringLiteral("HPHONE"), QStringLiteral("010)3333-4444"));
        if (otherDesk == QLatin1String("before"))
            QCOMPARE(deskWrites(otherEdit), 1);

        QVERIFY(!rs.post());
        QCOMPARE(desk.relay.lost(), 1);
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        if (otherDesk == QLatin1String("after"))
            QCOMPARE(deskWrites(otherEdit), 1);
        if (otherDesk == QLatin1String("mark")) {
            QCOMPARE(deskWrites(QStringLiteral("UPDATE addr SET SELEC = '☞' WHERE OID = '%1'").arg(oid)), 1);
            rs.setValue(QStringLiteral("MEMO"), memo);
        }
        desk.relay.acceptLinks();
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(desk.db), 20000);

        QCOMPARE(rs.post(), saved);
        QVERIFY(!rs.isEditing());
        if (!saved) {
            QCOMPARE(rs.lastConflict(), WriteConflict::Changed);
            QVERIFY2(rs.lastError().contains(QStringLiteral("다른 사용자가 이 자료를 먼저 수정")), qPrintable(rs.lastError()));
        }
        QCOMPARE(desk.stored(QStringLiteral("HPHONE")), stored);
        QCOMPARE(rs.text(QStringLiteral("HPHONE")), stored);
        if (otherDesk == QLatin1String("mark")) {
            QCOMPARE(desk.stored(QStringLiteral("CONCAT(SELEC, ' ', MEMO)")), QStringLiteral("☞ ") + memo);
            QCOMPARE(rs.text(QStringLiteral("SELEC")), QStringLiteral("☞"));
        }
    }

    // A database made before the table of written rows: the first save of a
    // row makes it, and the save goes on under its key; an account that may
    // not make it is told which table is missing, and nothing is written.
    // While a backup holds the server's global read lock, the table can't be
    // made: the save is told as one held by a lock (not as a missing table),
    // nothing is written, and once the lock is gone the save goes.
    void writtenRowsTableMadeWhereMissing_data()
    {
        QTest::addColumn<bool>("mayCreate");
        QTest::addColumn<bool>("backupLock");
        QTest::newRow("the account may make it") << true << false;
        QTest::newRow("the account may not") << false << false;
        QTest::newRow("the account may make it, a backup's lock held") << true << true;
    }
    void writtenRowsTableMadeWhereMissing()
    {
        QFETCH(bool, mayCreate);
        QFETCH(bool, backupLock);
        auto remake = qScopeGuard([this] { m_server.sql(written_rows_table_sql()); });
        QVERIFY2(m_server.sql(QStringLiteral("DROP TABLE rows_written;\n"
                                             "CREATE USER IF NOT EXISTS 'qnarrow'@'127.0.0.1' IDENTIFIED BY 'qnarrow';\n"
                                             "GRANT SELECT, INSERT, UPDATE, DELETE ON qlink.* TO 'qnarrow'@'127.0.0.1';")),
                 qPrintable(m_server.error()));
        const QString tables = QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                              "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'rows_written'");
        QCOMPARE(scalar(tables), QStringLiteral("0"));
        LinkParams params = link_params(m_dm->db());
        if (!mayCreate)
            params.user = params.password = QStringLiteral("qnarrow");
        const QString link = QStringLiteral("upgrade_link");
        auto dropLink = qScopeGuard([&link] { QSqlDatabase::removeDatabase(link); });
        QSqlDatabase backup = other(QStringLiteral("backup"));
        auto endBackup = qScopeGuard([&backup] {
            backup.close();
            backup = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("backup"));
        });
        QSqlQuery lock(backup);
        {
            QSqlDatabase db = add_link(link, params);
            QVERIFY(open_link(db));
            auto closeLink = qScopeGuard([&db] { close_link(db); });
            RecordSet rs(db);
            QVERIFY(appendItem(rs, QStringLiteral("upgrade"), QStringLiteral("새 표")));
            if (backupLock) {
                QVERIFY2(lock.exec(QStringLiteral("FLUSH TABLES WITH READ LOCK")), qPrintable(lock.lastError().text()));
                QVERIFY(!rs.post());
                QVERIFY2(rs.lastError().contains(QStringLiteral("다른 사용자가 같은 자료를 쓰고 있어")),
                         qPrintable(rs.lastError()));
                QVERIFY2(!rs.lastError().contains(QStringLiteral("없습니다")), qPrintable(rs.lastError()));
                QVERIFY(rs.isEditing());
                QCOMPARE(scalar(tables), QStringLiteral("0"));
                QVERIFY(lock.exec(QStringLiteral("UNLOCK TABLES")));
            }
            const bool saved = rs.post();
            QCOMPARE(saved, mayCreate);
            QCOMPARE(scalar(tables), mayCreate ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID LIKE 'upgrade:%'")),
                     mayCreate ? QStringLiteral("1") : QStringLiteral("0"));
            if (mayCreate) {
                QCOMPARE(scalar(QStringLiteral("SELECT CONCAT(TABLENAME, ' ', ROWKEY) FROM rows_written "
                                               "WHERE ROWKEY = 'upgrade:1'")),
                         QStringLiteral("items upgrade:1"));
            } else {
                QVERIFY2(rs.lastError().contains(QStringLiteral("테이블(rows_written)이 없습니다")),
                         qPrintable(rs.lastError()));
                QVERIFY(rs.isEditing());
            }
        }
        QSqlQuery q(m_dm->db());
        QVERIFY(run_statement(m_dm->db(), q, QStringLiteral("DELETE FROM items WHERE OID LIKE 'upgrade:%'"),
                              StatementKind::Write));
    }

    // A save whose answer was lost while its insert runs on in a trigger,
    // which the server runs as the trigger's definer (another account), so
    // the user can't end that connection. Saved again while it runs on, the
    // save waits one read timeout at most and says in the program's words
    // that it is not known whether it was saved; once the insert has ended,
    // saved again, the save finds its row: the table holds it once.
    void resaveWhileTheLostInsertRunsInATrigger()
    {
        // The trigger sleeps while another desk holds a lock of its name.
        QVERIFY2(m_server.sql(QStringLiteral(
                     "CREATE USER IF NOT EXISTS 'qdefiner'@'localhost';\n"
                     "GRANT ALL PRIVILEGES ON qlink.* TO 'qdefiner'@'localhost';\n"
                     "DELIMITER //\n"
                     "CREATE DEFINER = 'qdefiner'@'localhost' TRIGGER held_item AFTER INSERT ON items FOR EACH ROW\n"
                     "BEGIN\n"
                     "  IF NEW.DOC = '트리거 저장' THEN\n"
                     "    WHILE IS_USED_LOCK('held_item') IS NOT NULL DO DO SLEEP(0.05); END WHILE;\n"
                     "  END IF;\n"
                     "END//\n"
                     "DELIMITER ;\n")),
                 qPrintable(m_server.error()));
        auto dropTrigger = qScopeGuard([this] { m_server.sql(QStringLiteral("DROP TRIGGER IF EXISTS held_item")); });
        QSqlDatabase desk = other(QStringLiteral("lock desk"));
        auto dropDesk = qScopeGuard([&desk] {
            desk.close();
            desk = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("lock desk"));
        });
        QSqlQuery lock(desk);
        QVERIFY(lock.exec(QStringLiteral("SELECT GET_LOCK('held_item', 0)")) && lock.next());
        QCOMPARE(lock.value(0).toInt(), 1);
        const auto insertRuns = [this] {
            return m_server.rows(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                "WHERE USER = 'qdefiner'"));
        };

        RecordSet rs(m_dm->db());
        QVERIFY(appendItem(rs, QStringLiteral("definer"), QStringLiteral("트리거 저장"), false));
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        waitForLinkBack();
        QCOMPARE(insertRuns(), QStringList{QStringLiteral("1")});

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rs.post());
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < kTimeout * 1000 + 500, qPrintable(QString::number(ms)));
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        // Nothing of the server's English.
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        QVERIFY2(!rs.lastError().contains(latin), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        QCOMPARE(insertRuns(), QStringList{QStringLiteral("1")});
        // Nor can it be given up meanwhile: the cancel says why, never that
        // the row was not saved.
        QVERIFY(!rs.cancel());
        QVERIFY2(rs.lastError().contains(QStringLiteral("취소하지 않았습니다")), qPrintable(rs.lastError()));
        QVERIFY2(!rs.lastError().contains(QStringLiteral("저장되지 않았")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());

        QVERIFY(lock.exec(QStringLiteral("SELECT RELEASE_LOCK('held_item')")));
        QTRY_COMPARE_WITH_TIMEOUT(insertRuns(), QStringList{QStringLiteral("0")}, 20000);
        waitForLinkBack();
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE DOC = '트리거 저장'")), QStringLiteral("1"));
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("definer:1"));
    }

    // A save whose answer was lost, saved again while the server is frozen:
    // the end of the lost insert is waited for one read timeout at most, the
    // user is told that it is not known whether it was saved, and the link
    // is known down. Once the server runs again, the save makes one row.
    void resaveOnAFrozenServer()
    {
        QString why;
        QVERIFY2(slowInserts(&why), qPrintable(why));
        auto endSlowInserts = qScopeGuard([this] { slowInserts(nullptr, false); });
        RecordSet rs(m_dm->db());
        QVERIFY(appendItem(rs, QStringLiteral("frozen"), QStringLiteral("느린 저장"), false));
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        waitForLinkBack();

        const pid_t pid = m_server.pid();
        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        QElapsedTimer clock;
        clock.start();
        const bool posted = rs.post();
        const qint64 ms = clock.elapsed();
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(!posted);
        QVERIFY2(ms < kTimeout * 1000 + 500, qPrintable(QString::number(ms)));
        QVERIFY2(rs.lastError().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(rs.lastError()));
        QVERIFY(link_known_down(m_dm->db()));
        QVERIFY(rs.isEditing());

        waitForSlowInsertsToEnd();
        QVERIFY(slowInserts(nullptr, false));
        endSlowInserts.dismiss();
        waitForLinkBack();
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID LIKE 'frozen:%'")), QStringLiteral("1"));
    }

    // Frozen (SIGSTOP): the post fails within the timeout with the message,
    // keeps the edit, and works once the server runs again.
    void frozenServerPost()
    {
        RecordSet rs(m_dm->db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE OID = 'link'")));
        const int before = rs.value(QStringLiteral("SORTNO")).toInt();
        const pid_t pid = m_server.pid();
        QVERIFY(pid > 0);
        // Stopped for certain before the statement begins.
        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        QElapsedTimer clock;
        clock.start();
        const bool posted = bump(rs, before + 1);
        const qint64 ms = clock.elapsed();
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(!posted);
        QVERIFY2(ms < kTimeout * 1000 + 2000, qPrintable(QString::number(ms)));
        // The statement is prepared first: the freeze stops it there, so it
        // is known not written.
        QVERIFY2(rs.lastError().contains(QStringLiteral("응답하지 않습니다")), qPrintable(rs.lastError()));
        QVERIFY(rs.isEditing());
        QCOMPARE(rs.value(QStringLiteral("SORTNO")).toInt(), before + 1);

        waitForLinkBack();
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'link'")), QString::number(before + 1));
    }

    // A call that rings while the server is stopped: its number shows at
    // once, the call goes on as an unknown caller and its row is kept; when
    // the server is back the kept row is written into the call log.
    void callWhileTheServerIsStopped()
    {
        TelephonyState &state = telephony_state(*m_dm);
        state.cti.is_info_save = 1;
        QFile::remove(call_journal::path());
        qtest::RecordingCallView view;
        const QString number = QStringLiteral("010)2345-6789");
        QByteArray cut = QByteArray(1, kStx) + "1I" + number.toLatin1().leftJustified(18, ' ') + QByteArray(1, kEtx);
        DeviceEventFrame frame = build_event_frame(cut, Clock::now());
        const QString before = scalar(QStringLiteral("SELECT COUNT(*) FROM cti WHERE TELNO = '%1'").arg(number));

        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        view.clock.start();
        QVERIFY(handle_incoming_call(*m_dm, state, view, frame, nullptr, nullptr));
        QVERIFY2(view.firstShownMs >= 0 && view.firstShownMs < 500, qPrintable(QString::number(view.firstShownMs)));
        QCOMPARE(view.shown.first(), number + QLatin1Char('|'));
        QCOMPARE(view.kept.size(), 1);
        QVERIFY(view.notLogged.isEmpty());
        QVERIFY(!call_journal::isEmpty());
        QCOMPARE(QFileInfo(call_journal::path()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
        // Its end, too, is kept in order.
        CallLog log(m_dm->db(), m_dm->settings().user.USERID, m_dm->settings().user.OFFICEID);
        QCOMPARE(log.writeCallLog(state.currentCall, CallLog::CloseCall), CallLog::Result::Kept);
        QCOMPARE(call_journal::entries().size(), 2);

        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        waitForLinkBack();
        // Written aside, on a connection of its own.
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM cti WHERE TELNO = '%1'").arg(number)),
                 QString::number(before.toInt() + 1));
        // Written once: a second replay finds nothing to do.
        QCOMPARE(log.writeKept(), 0);
    }

    // Also after a restart of the program: the journal is a file.
    void keptCallsSurviveARestart()
    {
        QFile::remove(call_journal::path());
        call_journal::Entry e;
        e.sql = QStringLiteral("INSERT INTO cti (OID, TELNO, CSTIME) VALUES (:o, :t, :s)");
        e.binds = {{QStringLiteral(":o"), QStringLiteral("kept:1")},
                   {QStringLiteral(":t"), QStringLiteral("02)555-0101")},
                   {QStringLiteral(":s"), QStringLiteral("2026-12-14 10:00:00")}};
        e.checkSql = QStringLiteral("SELECT 1 FROM cti WHERE OID = :o");
        e.checkBinds = {{QStringLiteral(":o"), QStringLiteral("kept:1")}};
        QVERIFY(call_journal::append(e));
        QVERIFY(call_journal::append(e)); // the same write twice: one row
        // Read back as another run of the program would.
        const QList<call_journal::Entry> read = call_journal::entries();
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.first().binds.at(1).second.toString(), QStringLiteral("02)555-0101"));
        CallLog log(m_dm->db(), QStringLiteral("tester"), QString());
        QCOMPARE(log.writeKept(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM cti WHERE OID = 'kept:1'")), QStringLiteral("1"));
        QVERIFY(call_journal::isEmpty());
    }

    // A transaction that loses its link fails whole: nothing of it stays,
    // and no statement of it runs on a new link in autocommit.
    void transactionAcrossARestart()
    {
        QSqlQuery q(m_dm->db());
        LinkTransaction t(m_dm->db());
        QVERIFY(t.begin());
        QVERIFY(run_statement(m_dm->db(), q,
                              QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC) VALUES ('tx:1', 30, 'a')"),
                              StatementKind::Write));
        restart();
        QSqlError e;
        QVERIFY(!run_statement(m_dm->db(), q,
                               QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC) VALUES ('tx:2', 30, 'b')"),
                               StatementKind::Write, {}, &e));
        QVERIFY(is_link_lost(e));
        QVERIFY(!t.commit(&e));
        QVERIFY2(database_error_text(e).contains(QStringLiteral("작업 전체를 취소")), qPrintable(e.text()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID LIKE 'tx:%'")), QStringLiteral("0"));
        // The next statement, outside the transaction, works on a new link.
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("items"), QStringLiteral("WHERE OID = 'link'")).value_or(-1), 1);
    }

    // The program's sentence first, the driver's text only as its detail.
    void errorsInTheProgramsWords_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("lost") << "2013" << false << "연결이 끊어졌거나";
        QTest::newRow("refused") << "2003" << false << "연결할 수 없습니다";
        QTest::newRow("lock wait") << "1205" << false << "다른 사용자가 같은 자료를 쓰고 있어 기다리다가 그만두었습니다. 저장되지";
        QTest::newRow("lock wait, delete") << "1205" << true << "다른 사용자가 같은 자료를 쓰고 있어 기다리다가 그만두었습니다. 삭제되지";
        QTest::newRow("cluster") << "1213" << false << "다른 사용자가 같은 자료를 먼저 바꾸어 저장하지 못했습니다. 자료를 다시 읽어";
        QTest::newRow("cluster, delete") << "1213" << true << "다른 사용자가 같은 자료를 먼저 바꾸어 삭제하지 못했습니다. 자료를 다시 읽어";
        QTest::newRow("duplicate") << "1062" << false << "같은 키의 자료가 이미 있어";
        QTest::newRow("node not ready") << "1047" << false << "다른 서버들과 연결되지 않아";
        QTest::newRow("read-only") << "1290" << false << "읽기 전용";
        QTest::newRow("read-only mode") << "1836" << true << "읽기 전용";
        QTest::newRow("trigger") << "1710" << false << "FLUSH TABLES";
        QTest::newRow("other") << "1054" << false << "";
    }
    void errorsInTheProgramsWords()
    {
        QFETCH(QString, code);
        QFETCH(bool, deleting);
        QFETCH(QString, sentence);
        const QSqlError e(QStringLiteral("QMYSQL: Unable to execute query"), QStringLiteral("driver words"),
                          QSqlError::StatementError, code);
        const QString head = deleting ? QStringLiteral("자료를 삭제하지 못했습니다.") : QStringLiteral("자료를 저장하지 못했습니다.");
        const QString text = error_with_detail(head, e, deleting ? Doing::Deleting : Doing::Saving);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), head);
        if (!sentence.isEmpty())
            QVERIFY2(lines.value(1).contains(sentence), qPrintable(text));
        if (deleting)
            QVERIFY2(!text.contains(QStringLiteral("저장")), qPrintable(text));
        QCOMPARE(lines.last(), QStringLiteral("driver words"));
        QVERIFY(!text.contains(QStringLiteral("QMYSQL")));
        // Without a head of the caller's, the program's sentence still
        // comes first: the server's words are only the detail.
        const QStringList bare = error_with_detail(QString(), e).split(QLatin1Char('\n'));
        QCOMPARE(bare.size(), 2);
        QVERIFY(!bare.first().contains(QStringLiteral("driver words")));
        QCOMPARE(bare.last(), QStringLiteral("driver words"));
    }

    // A server that can't be reached is told in the program's words; its
    // English is only the detail.
    void unreachableServerInTheProgramsWords()
    {
        const QString name = QStringLiteral("unreachable");
        {
            const QString port = m_server.freePort();
            QVERIFY2(!port.isEmpty(), qPrintable(m_server.error()));
            LinkParams params = link_params(m_dm->db());
            params.port = port.toInt();
            QSqlDatabase db = add_link(name, params);
            QVERIFY(!open_link(db));
            const QString text = error_with_detail(QString(), db.lastError());
            QVERIFY2(text.startsWith(QStringLiteral("데이터베이스 서버에 연결할 수 없습니다")), qPrintable(text));
            QVERIFY2(text.section(QLatin1Char('\n'), 1).contains(QStringLiteral("connect")), qPrintable(text));
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A read given up by a reader that fell behind (the member list's keys
    // of a large table when the program ends, a statistic stopped): the
    // server has filled the link's buffers and waits for room. Once the link
    // is closed the statement is gone from the server at once, not after the
    // server's write timeout (a minute) that an orderly end of the link
    // would leave it to wait out.
    void abandonedReadEndsOnTheServer_data()
    {
        QTest::addColumn<bool>("fromAnotherThread");
        QTest::newRow("the reader stops") << false;
        QTest::newRow("stopped from another thread") << true;
    }
    void abandonedReadEndsOnTheServer()
    {
        QFETCH(bool, fromAnotherThread);
        const QString marker = QStringLiteral("abandoned_%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString running = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                               "WHERE INFO LIKE '%%1%' AND ID <> CONNECTION_ID()")
                                    .arg(marker);
        const QString name = QStringLiteral("abandoned_read");
        {
            QSqlDatabase db = add_link(name, link_params(m_dm->db()));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            // About 200 MB: far more than the link's buffers hold.
            const QString select =
                QStringLiteral("SELECT REPEAT('x', 2000), seq, '%1' FROM seq_1_to_100000").arg(marker);
            const int socket = link_socket(db);
            QVERIFY(socket >= 0);
            QSqlError error;
            int rows = 0;
            // Busy with its first row while the server fills the buffers;
            // then it has all it wants, or the read is stopped from outside
            // (a window closed, the program's end) meanwhile.
            const bool read = stream_rows(
                db, select, {},
                [&](const StreamedRow &) {
                    if (++rows > 1)
                        return true; // what the link still held
                    QThread::msleep(1000);
                    if (fromAnotherThread) {
                        std::thread([&] { interrupt_link(name, socket); }).join();
                        return true;
                    }
                    return false;
                },
                &error);
            QCOMPARE(read, !fromAnotherThread);
            QVERIFY(rows < 100000);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QElapsedTimer sinceClose;
        sinceClose.start();
        QTRY_COMPARE_WITH_TIMEOUT(scalar(running), QStringLiteral("0"), 15000);
        QVERIFY2(sinceClose.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(sinceClose.elapsed())));
    }

    // Writes of members stopped halfway, while the server opens the table
    // and runs its triggers (the statement's socket shut down with KILL
    // QUERY, as a read aside is stopped, or its connection killed, as a
    // lost write is ended before its outcome is looked up), many times:
    // the table's triggers still work afterwards, for the program and for
    // any other connection.
    void interruptedTriggersStayUsable()
    {
        {
            // Filled on a connection with a long bound: the program's write
            // bound is not what this test is about, and a busy machine can
            // pass it over three thousand rows with their triggers.
            QSqlDatabase desk = other(QStringLiteral("trg_fill"));
            QSqlQuery o(desk);
            QVERIFY2(o.exec(QStringLiteral("INSERT INTO addr (OID, NAME, HPHONE) SELECT CONCAT('trg:', seq), "
                                           "CONCAT('트리거', seq), CONCAT('010)', 1000 + seq, '-5678') "
                                           "FROM seq_1_to_3000")),
                     qPrintable(o.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trg_fill"));
        const LinkParams params = link_params(m_dm->db());
        for (int round = 0; round < 24; ++round) {
            // The table is opened anew (its triggers loaded) by the write.
            scalar(QStringLiteral("FLUSH TABLES addr"));
            auto link = std::make_shared<AsideLink>();
            std::promise<void> attached;
            std::future<void> isAttached = attached.get_future();
            const QString name = QStringLiteral("trg_writer_%1").arg(round);
            std::thread writer([&, link, name] {
                {
                    QSqlDatabase db = add_link(name, params);
                    if (db.open()) {
                        link->attach(db);
                        attached.set_value();
                        QSqlQuery q(db);
                        run_statement(db, q,
                                      QStringLiteral("UPDATE addr SET HPHONE = CONCAT('010)', 2000 + %1, '-', RIGHT(OID, 4)), "
                                                     "TEL1 = HPHONE WHERE OID LIKE 'trg:%'")
                                          .arg(round),
                                      StatementKind::Write);
                        link->detach();
                    } else {
                        attached.set_value();
                    }
                    db.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
            QVERIFY(isAttached.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
            // A few milliseconds in, at another point of the work each round.
            QThread::usleep(unsigned(500 + (round * 1700) % 15000));
            qint64 id = 0;
            {
                const std::lock_guard lock(link->mutex);
                id = link->connectionId;
            }
            if (round % 2 == 0)
                link->stop(m_dm->db());
            else if (id > 0)
                scalar(QStringLiteral("KILL CONNECTION %1").arg(id));
            writer.join();
            // The server rolls the stopped update back before the connection
            // leaves; until then its row locks stand, and a busy machine can
            // take longer over that than a lock wait lasts.
            if (id > 0) {
                const QDeadlineTimer rolledBack(120000);
                QString left;
                while ((left = scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                                          .arg(id)))
                           != QLatin1String("0")
                       && !rolledBack.hasExpired())
                    QTest::qWait(50);
                QCOMPARE(left, QStringLiteral("0"));
            }
        }
        // The program's link and another connection write members again.
        // On a very busy machine the last stopped update's rollback can
        // still hold its rows for a moment after its connection has left:
        // a lock wait is tried again, any other failure is the test's.
        QSqlQuery q(m_dm->db());
        QSqlError e;
        const QDeadlineTimer unlocked(120000);
        bool updated = false;
        do {
            updated = run_statement(m_dm->db(), q,
                                    QStringLiteral("UPDATE addr SET HPHONE = '010)3333-4444' WHERE OID = 'trg:1'"),
                                    StatementKind::Write, {}, &e);
        } while (!updated && e.nativeErrorCode() == QLatin1String("1205") && !unlocked.hasExpired());
        QVERIFY2(updated, qPrintable(error_with_detail(QString(), e)));
        QVERIFY2(run_statement(m_dm->db(), q,
                               QStringLiteral("INSERT INTO addr (OID, NAME, HPHONE) VALUES ('trg:new', '새 회원', "
                                              "'010)5555-6666')"),
                               StatementKind::Write, {}, &e),
                 qPrintable(error_with_detail(QString(), e)));
        {
            QSqlDatabase desk = other(QStringLiteral("trg_other"));
            QSqlQuery o(desk);
            QVERIFY2(o.exec(QStringLiteral("UPDATE addr SET TEL2 = '02)555-0000' WHERE OID = 'trg:2'")),
                     qPrintable(o.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trg_other"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr_phone_gram g JOIN addr a ON a.ID = g.ADDRID "
                                       "WHERE a.OID = 'trg:new' AND g.GRAM = '5555'")),
                 QStringLiteral("1"));
        {
            QSqlDatabase desk = other(QStringLiteral("trg_fill"));
            QSqlQuery o(desk);
            QVERIFY2(o.exec(QStringLiteral("DELETE FROM addr WHERE OID LIKE 'trg:%'")), qPrintable(o.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trg_fill"));
    }

    // A read whose link is lost while its rows come (the server frozen, or
    // the statement's connection ended, 300 ms into a result that comes
    // slowly) fails as a lost link, whether its values are written into it
    // or bound, its result stored or streamed: never a success without its
    // rows. The frozen server's link is then known down until the server
    // answers again; a killed connection's link is made again by the next
    // statement.
    void readLosingItsLinkMidResult_data()
    {
        QTest::addColumn<bool>("freeze");
        QTest::addColumn<QString>("how"); // the values inline, bound, or the rows streamed
        for (const bool freeze : {true, false})
            for (const char *how : {"inline", "bound", "streamed"})
                QTest::addRow("%s, %s", freeze ? "frozen" : "killed", how) << freeze << QString::fromLatin1(how);
    }
    void readLosingItsLinkMidResult()
    {
        QFETCH(bool, freeze);
        QFETCH(QString, how);
        const QString marker = QStringLiteral("mid_result_%1").arg(QDateTime::currentMSecsSinceEpoch());
        // A row every 10 ms, each large enough that the server sends the
        // rows as they come.
        const QString sql =
            QStringLiteral("SELECT seq, REPEAT('x', 3000), SLEEP(0.01), '%1' FROM seq_1_to_2000 WHERE seq > %2")
                .arg(marker, how == QLatin1String("inline") ? QStringLiteral("0") : QStringLiteral("?"));
        const QString name = QStringLiteral("mid_result_stream");
        int rows = 0;
        bool ok = false;
        QSqlError error;
        {
            QElapsedTimer clock;
            clock.start();
            qtest::ResultBreaker breaker(m_server, marker,
                                         freeze ? qtest::ResultBreaker::How::Freeze : qtest::ResultBreaker::How::Kill);
            if (how == QLatin1String("streamed")) {
                QSqlDatabase db = add_link(name, link_params(m_dm->db()));
                QVERIFY2(db.open(), qPrintable(db.lastError().text()));
                ok = stream_rows(db, sql, {0}, [&rows](const StreamedRow &) { return ++rows > 0; }, &error);
                db.close();
            } else {
                QSqlQuery q(m_dm->db());
                std::function<void(QSqlQuery &)> bind;
                if (how == QLatin1String("bound"))
                    bind = [](QSqlQuery &query) { query.addBindValue(0); };
                ok = run_statement(m_dm->db(), q, sql, StatementKind::Read, bind, &error);
                while (q.next())
                    ++rows;
            }
            QVERIFY2(breaker.broken() > 0, qPrintable(error.text() + QStringLiteral(" after %1 ms, %2 rows").arg(clock.elapsed()).arg(rows)));
        }
        QSqlDatabase::removeDatabase(name);
        QVERIFY2(!ok, qPrintable(QStringLiteral("a success with %1 of 2000 rows").arg(rows)));
        QVERIFY2(is_link_lost(error), qPrintable(error.text()));
        QVERIFY2(!link_lost_text(error).isEmpty(), qPrintable(error.text()));
        if (how != QLatin1String("streamed"))
            QCOMPARE(link_known_down(m_dm->db()), freeze);
        m_server.thaw();
        if (freeze)
            waitForLinkBack();
        QSqlQuery q(m_dm->db());
        QVERIFY(run_statement(m_dm->db(), q, QStringLiteral("SELECT 1"), StatementKind::Read) && q.next());
    }

    // A statement run aside whose idle link the server ended: run_statement
    // makes the link again, and the number of its old socket is free for
    // another link (made certain here: the link made again takes a lower
    // number, and another link is given the old one). A stop then ends the
    // statement on the link it runs on, and leaves the other link alone.
    void stopAfterTheAsideLinkWasMadeAgain()
    {
        const LinkParams params = link_params(m_dm->db());
        auto link = std::make_shared<AsideLink>();
        // A free number below the aside link's, for the link made again.
        const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(placeholder >= 0);
        bool placeholderOpen = true;
        std::promise<void> attached;
        std::future<void> isAttached = attached.get_future();
        std::promise<void> go;
        std::shared_future<void> goNow = go.get_future().share();
        bool went = false;
        std::atomic<qint64> tookMs = -1;
        std::atomic<bool> read = true;
        const QString name = QStringLiteral("remade_aside");
        std::thread worker([&, link, goNow] {
            {
                QSqlDatabase db = add_link(name, params);
                if (db.open())
                    link->attach(db);
                attached.set_value();
                goNow.wait();
                QElapsedTimer clock;
                clock.start();
                QSqlQuery q(db);
                read = run_statement(db, q, QStringLiteral("SELECT SLEEP(6), 'remade_aside'"), StatementKind::Read);
                tookMs = clock.elapsed();
                link->detach();
                db.close();
                unwatch_link(db);
            }
            QSqlDatabase::removeDatabase(name);
        });
        int aliased = -1;
        const auto cleanup = qScopeGuard([&] {
            if (!went)
                go.set_value();
            worker.join();
            if (placeholderOpen)
                ::close(placeholder);
            if (aliased >= 0)
                ::close(aliased);
            QSqlDatabase::removeDatabase(QStringLiteral("remade_other"));
        });
        QVERIFY(isAttached.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        int oldSocket = -1;
        qint64 oldId = 0;
        {
            const std::lock_guard lock(link->mutex);
            oldSocket = link->socket;
            oldId = link->connectionId;
        }
        QVERIFY(oldId > 0);
        QVERIFY2(oldSocket > placeholder, qPrintable(QStringLiteral("%1 %2").arg(oldSocket).arg(placeholder)));

        // The server ends the idle link; the aside's next statement sees it
        // closed and makes it again, on the lower number.
        {
            QSqlDatabase admin = other(QStringLiteral("remade_kill"));
            QSqlQuery k(admin);
            QVERIFY2(k.exec(QStringLiteral("KILL CONNECTION %1").arg(oldId)), qPrintable(k.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("remade_kill"));
        const auto hungUp = [oldSocket] {
            pollfd p{oldSocket, short(POLLIN | POLLRDHUP), 0};
            return ::poll(&p, 1, 0) > 0;
        };
        QTRY_VERIFY(hungUp());
        ::close(placeholder);
        placeholderOpen = false;
        go.set_value();
        went = true;
        // Nothing of this thread opens a socket until the link made again
        // has taken the freed lower number.
        const auto taken = [placeholder] { return ::fcntl(placeholder, F_GETFD) != -1; };
        QTRY_VERIFY(taken());
        const QString running = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                               "WHERE INFO LIKE '%SLEEP(6), ''remade_aside''%' AND ID <> CONNECTION_ID()");
        QTRY_COMPARE_WITH_TIMEOUT(scalar(running), QStringLiteral("1"), 20000);

        // Another link, on the old number.
        QSqlDatabase second = add_link(QStringLiteral("remade_other"), params);
        QVERIFY2(second.open(), qPrintable(second.lastError().text()));
        const int secondSocket = link_socket(second);
        QVERIFY(secondSocket >= 0);
        if (secondSocket != oldSocket) {
            QVERIFY2(::fcntl(oldSocket, F_GETFD) == -1 && errno == EBADF,
                     "the link made again is on its old number");
            QVERIFY(::dup2(secondSocket, oldSocket) == oldSocket);
            aliased = oldSocket;
        }

        link->stop(m_dm->db());
        QTRY_VERIFY_WITH_TIMEOUT(tookMs >= 0, 10000);
        QVERIFY2(tookMs < 4000, qPrintable(QStringLiteral("%1 ms").arg(tookMs.load())));
        QVERIFY(!read);
        QSqlQuery q(second);
        QVERIFY2(q.exec(QStringLiteral("SELECT 1")) && q.next(), qPrintable(q.lastError().text()));
        second.close();
        second = QSqlDatabase();
        QTRY_COMPARE_WITH_TIMEOUT(scalar(running), QStringLiteral("0"), 10000);
    }
};

QTEST_MAIN(TestDatabaseLink)
#include "tst_database_link.moc"
