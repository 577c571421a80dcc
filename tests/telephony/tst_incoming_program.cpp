#include "serial_box_peer.h"

#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

    int ctiRows(const QString &telno, const QString &name = QStringLiteral("김철수"))
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT count(*) FROM cti WHERE TELNO = ? AND NAME = ?"));
        q.addBindValue(telno);
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // Starts the program as a user does, on the program folder `home`.
    void start(QProcess &p, const qtest::TempProgramFolder &home)
    {
        const QString program = qEnvironmentVariable(
            "QUORVIC_PROGRAM", QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/quorvic"));
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QUORVIC_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, {});
        QVERIFY(p.waitForStarted(10000));
    }
    // Ends it as the desktop's session end does.
    static void stop(QProcess &p)
    {
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    }

private slots:
    void initTestCase() { QTEST_REQUIRE_DB(m_db); }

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

        QProcess p;
        QElapsedTimer started;
        started.start();
        start(p, m_home);
        if (QTest::currentTestFailed())
            return;

        // The box is asked to identify itself once the connect step ran.
        QVERIFY(box.waitForReceived(1, 60000));
        QCOMPARE(box.received().first(), QStringLiteral("P 22"));
        QVERIFY2(started.elapsed() >= 3000, qPrintable(QString::number(started.elapsed())));

        QVERIFY(box.command(QStringLiteral("cid 01012345678")));
        QTRY_COMPARE_WITH_TIMEOUT(ctiRows(QStringLiteral("010)1234-5678")), 1, 20000);

        stop(p);
        if (QTest::currentTestFailed())
            return;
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

    // The telephony page's recipe for a call on the serial caller-ID box
    // without the box (docs/telephony.md), followed as written on a new
    // installation: the [CTI_INFO] keys it names, the simulator on the other
    // end of the pty, a number typed into it. The call is logged.
    void telephonyPageRecipeLogsACall()
    {
        QFile page(QStringLiteral(QUORVIC_SOURCE_DIR "/docs/telephony.md"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        const qsizetype from = text.indexOf(QStringLiteral("serial_cid_box.py --port"));
        QVERIFY(from > 0);
        const qsizetype to = text.indexOf(QStringLiteral("`system/cti.ini`"), from);
        QVERIFY(to > from);
        const QString recipe = text.mid(from, to - from);
        QVERIFY2(recipe.contains(QStringLiteral("[CTI_INFO]")), qPrintable(recipe));

        qtest::SerialBoxPeer box;
        QVERIFY(box.ok());
        QString ini = QStringLiteral("[CTI_INFO]\r\n");
        static const QRegularExpression key(QStringLiteral("`(\\w+)=([^`]*)`"));
        for (auto m = key.globalMatch(recipe); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            // The pty's name is this test's, not the link the recipe makes.
            const QString value = hit.captured(1) == QLatin1String("com_port") ? box.programEnd() : hit.captured(2);
            ini += hit.captured(1) + QLatin1Char('=') + value + QStringLiteral("\r\n");
        }
        QVERIFY2(ini.contains(QStringLiteral("com_port=")), qPrintable(ini));
        qtest::TempProgramFolder home;
        QVERIFY(home.isValid());
        QVERIFY(qtest::point_at_test_db(home, m_db));
        QVERIFY(home.writeFile(QStringLiteral("system/cti.ini"), ini.toUtf8()));

        QProcess p;
        start(p, home);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(box.waitForReceived(1, 60000));
        QVERIFY(box.command(QStringLiteral("cid 01055556666")));
        QTRY_COMPARE_WITH_TIMEOUT(ctiRows(QStringLiteral("010)5555-6666"), QStringLiteral("미확인")), 1, 20000);
        stop(p);
    }
};

QTEST_MAIN(TestIncomingProgram)
#include "tst_incoming_program.moc"
