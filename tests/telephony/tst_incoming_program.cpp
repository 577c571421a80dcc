#include "serial_box_peer.h"

#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The program itself, started as a user starts it, on a temporary program
// folder whose telephony settings name a serial caller-ID box on a pty: the
// box is opened about 3 s after the main window shows, a call is logged,
// and closing the program keeps the recent calls in history_temp.txt, those
// of the session before included.
class TestIncomingProgram : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;

    int ctiRows(const QString &telno)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT count(*) FROM cti WHERE TELNO = ? AND NAME = ?"));
        q.addBindValue(telno);
        q.addBindValue(QStringLiteral("김철수"));
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void startsTheBoxLogsACallAndKeepsTheRecentCalls()
    {
        QVERIFY(m_runtime.isValid() && m_config.isValid() && m_home.isValid());
        QVERIFY(qtest::point_at_test_db(m_home, m_db));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, HPHONE) "
                                         "VALUES ('m-kim', '김철수', '한빛협동조합', '010)1234-5678')")));
        qtest::SerialBoxPeer box({QStringLiteral("--model"), QStringLiteral("큐비 발신자표시")});
        QVERIFY(box.ok());
        QVERIFY(m_home.writeFile(QStringLiteral("system/cti.ini"),
                                 QStringLiteral("[CTI_INFO]\r\ndevice_offset=4\r\nautorun=1\r\nis_info_save=1\r\n"
                                                "cti_popup_mode=1\r\ncom_port=%1\r\n")
                                     .arg(box.programEnd())
                                     .toUtf8()));

        // The recent calls of the last session.
        const QString earlier = QStringLiteral("수신 [13 09:00] ☎ 02) 555-0101  。이영희  。새봄조합");
        QVERIFY(m_home.writeFile(QStringLiteral("system/history_temp.txt"),
                                 (earlier + QStringLiteral("\r\n")).toUtf8()));

        const QString program = qEnvironmentVariable(
            "QUORVIC_PROGRAM", QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/quorvic"));
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QUORVIC_HOME"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer started;
        started.start();
        p.start(program, {});
        QVERIFY(p.waitForStarted(10000));

        // The box is asked to identify itself once the connect step ran.
        QVERIFY(box.waitForReceived(1, 60000));
        QCOMPARE(box.received().first(), QStringLiteral("P 22"));
        QVERIFY2(started.elapsed() >= 3000, qPrintable(QString::number(started.elapsed())));

        QVERIFY(box.command(QStringLiteral("cid 01012345678")));
        QTRY_COMPARE_WITH_TIMEOUT(ctiRows(QStringLiteral("010)1234-5678")), 1, 20000);

        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QByteArray history = m_home.readFile(QStringLiteral("system/history_temp.txt"));
        QVERIFY2(QString::fromUtf8(history).contains(QStringLiteral("010)1234-5678")), history.constData());
        QVERIFY(QString::fromUtf8(history).contains(QStringLiteral("김철수")));
        // The list of the last session was loaded before anything saved it:
        // it is still there, below the new call.
        const QStringList lines =
            QString::fromUtf8(history).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(QStringLiteral("김철수")));
        QCOMPARE(lines.at(1), earlier);
    }
};

QTEST_MAIN(TestIncomingProgram)
#include "tst_incoming_program.moc"
