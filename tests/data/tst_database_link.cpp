#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/record_set.h"
#include "support/temp_program_folder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace quorvic;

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
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<error>");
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

    // Frozen (SIGSTOP): the post fails within the timeout with the message,
    // keeps the edit, and works once the server runs again.
    void frozenServer()
    {
        RecordSet rs(m_dm->db());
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
