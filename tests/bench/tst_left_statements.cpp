#include "left_statements.h"
#include "support/test_db.h"

#include <QtTest>

#include <QProcess>
#include <QScopeGuard>

// The start bench's rule for the statements an ended program left running:
// real clients (the mariadb client) on the test server, one standing for
// the program, another beside it as another desk would run one.
class TestLeftStatements : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;

    bench::Server server() const
    {
        bench::Server s(m_db.name());
        s.host = m_db.host();
        s.port = QString::number(m_db.port());
        s.user = m_db.user();
        s.password = m_db.password();
        return s;
    }

    // A mariadb client running `sql` on the test database, reached at `host`.
    QProcess *client(const QString &host, const QString &sql)
    {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("-N"), QStringLiteral("-B"),
                  QStringLiteral("-h"), host, QStringLiteral("-P"), QString::number(m_db.port()), QStringLiteral("-u"), m_db.user(),
                  QStringLiteral("-p") + m_db.password(), m_db.name(), QStringLiteral("-e"), sql});
        return p;
    }

    // Whether a statement with this text runs on the test database now.
    bool running(const QString &text) const
    {
        const QString sql = QStringLiteral(
            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' AND INFO = '%2'");
        return m_db.value(sql.arg(m_db.name(), text)).toInt() > 0;
    }

private slots:
    void initTestCase()
    {
        if (!m_db.available())
            QSKIP(qPrintable(m_db.skipReason()));
    }

    // Another client's statement, over an IPv6 socket (to ::ffff:127.0.0.1,
    // listed in /proc/net/tcp6 alone) or IPv4, is never taken for the ended
    // program's: it runs to its end. A statement the program really left
    // (its process killed mid-statement) is found and ended.
    void onlyTheProgramsStatementIsEnded_data()
    {
        QTest::addColumn<QString>("otherHost");
        QTest::addColumn<bool>("programLeaves");
        QTest::newRow("a program with no connection, another client over IPv6")
            << QStringLiteral("::ffff:127.0.0.1") << false;
        QTest::newRow("a program with no connection, another client over IPv4")
            << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("a program that left a statement, another client over IPv6")
            << QStringLiteral("::ffff:127.0.0.1") << true;
    }
    void onlyTheProgramsStatementIsEnded()
    {
        QFETCH(QString, otherHost);
        QFETCH(bool, programLeaves);
        const bench::Server s = server();
        const QSet<QString> before = bench::connections_on(s);

        // SLEEP's own text marks each statement.
        const QString otherSql = QStringLiteral("SELECT SLEEP(8) AS other_desk");
        QProcess *other = client(otherHost, otherSql + QStringLiteral("; SELECT 'still here'"));
        auto endOther = qScopeGuard([other] {
            other->kill();
            other->waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(running(otherSql), 20000);
        // A child inherits this test's own connection to the server (the
        // driver's socket is kept across exec): it stays live all along.
        const QSet<int> mine = bench::client_ports_of(QCoreApplication::applicationPid(), m_db.port());
        QList<bench::ClientSocket> otherSockets = bench::client_sockets_of(other->processId(), m_db.port());
        otherSockets.removeIf([&mine](const bench::ClientSocket &s) { return mine.contains(s.localPort); });
        QCOMPARE(otherSockets.size(), 1);
        QCOMPARE(otherSockets.first().ipv6, otherHost.contains(QLatin1Char(':')));

        const QString programSql = QStringLiteral("SELECT SLEEP(60) AS left_behind");
        QProcess *program = nullptr;
        if (programLeaves) {
            program = client(QStringLiteral("127.0.0.1"), programSql);
        } else {
            program = new QProcess(this);
            program->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        }
        QVERIFY(program->waitForStarted());
        if (programLeaves)
            QTRY_VERIFY_WITH_TIMEOUT(running(programSql), 20000);
        const QSet<int> ports = bench::client_ports_of(program->processId(), m_db.port());
        QCOMPARE((ports - mine).size(), programLeaves ? 1 : 0);
        program->kill();
        QVERIFY(program->waitForFinished());

        QCOMPARE(bench::end_left_statements(s, before, ports, 3000), programLeaves ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(!running(programSql), 10000);

        QVERIFY(other->waitForFinished(30000));
        const QByteArray said = other->readAll();
        QVERIFY2(other->exitStatus() == QProcess::NormalExit && other->exitCode() == 0, said.constData());
        QVERIFY2(said.contains("still here"), said.constData());
        endOther.dismiss();
    }
};

QTEST_MAIN(TestLeftStatements)
#include "tst_left_statements.moc"
