// The program's close ends the process within seconds whatever a send is
// doing, with the program as its main runs it (the probe of program_probe.cpp
// acts inside it) and the services' stand-in libraries in its folder: an
// automatic message whose library call does not come back, an Xroshot
// request whose answer never comes, a composer's Surem send in a slow or
// stuck library call, a send stopped by the user while its library call
// never returns; and SIGTERM ends it whatever question is on screen. Windows
// are closed by their close boxes as the window system delivers them. The
// instance lock is free at the end, a
// start during the close waits for it and shows its window, and the send log
// file names what was not sent.
#include "messaging/standin_folder.h"
#include "platform/instance_lock.h"
#include "support/dm_fixture.h"
#include "support/private_server.h"
#include "support/test_db.h"
#include "support/thread_watch.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <memory>

#include <time.h>

namespace {

// The longest a close may take from the close message to the process's end.
constexpr qint64 kCloseLimitMs = 5000;

qint64 monotonic_ms()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

class TestProgramClose : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::StandinFolder> m_home;

    // A run of the program with the probe's scenario; its lines are read as
    // they come.
    struct Run
    {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QStringList lines;

        bool said(const QString &line)
        {
            while (process->canReadLine())
                lines << QString::fromUtf8(process->readLine()).trimmed();
            return lines.contains(line);
        }
        ~Run()
        {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    };

    std::unique_ptr<Run> start(const QString &scenario)
    {
        auto run = std::make_unique<Run>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QUORVIC_HOME"), m_home->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVIC_PROBE"), scenario);
        run->process->setProcessEnvironment(env);
        run->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run->process->start(QStringLiteral(QUORVIC_PROGRAM_PROBE), {});
        return run;
    }

    // Runs the scenario up to the close message it sends itself; null (the
    // test failed) when it ended before.
    std::unique_ptr<Run> startAndClose(const QString &scenario)
    {
        std::unique_ptr<Run> run = start(scenario);
        const bool started = run->process->waitForStarted(10000);
        [&] {
            QVERIFY(started);
            QTRY_VERIFY_WITH_TIMEOUT(run->said(QStringLiteral("close asked"))
                                         || run->process->state() == QProcess::NotRunning,
                                     180000);
            QVERIFY2(run->said(QStringLiteral("close asked")), qPrintable(run->lines.join(u'\n')));
        }();
        if (QTest::currentTestFailed())
            return nullptr;
        return run;
    }

    // The run ends normally within the limit of its close.
    static void endsInTime(Run &run, const QElapsedTimer &sinceClose)
    {
        QVERIFY(run.process->waitForFinished(90000));
        const qint64 took = sinceClose.elapsed();
        qInfo("the process ended %lld ms after the close", took);
        QVERIFY2(took < kCloseLimitMs, qPrintable(QStringLiteral("the process ended %1 ms after the close").arg(took)));
        QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process->exitCode(), 0);
    }

    // Every call of the message library takes 30 s.
    bool messageLibraryHangs() const
    {
        const QJsonObject account{{"password", "비밀1"}, {"balance", 10000}};
        return m_home->setScript("surem", QJsonObject{{"accounts", QJsonObject{{"coop01", account}}},
                                                      {"delay_ms", 30000}});
    }

    // The composer sends text through Surem.
    bool writeSuremSettings() const
    {
        return m_home->writeFile(QStringLiteral("system/smsclient.ini"),
                                 "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=1\r\nXID_SUREM=coop01\r\n"
                                 "XPWD_SUREM=pw1\r\nRTEL1=02-123-4567\r\n");
    }
    static QJsonObject suremScript(int delayMs)
    {
        const QJsonObject account{{"password", "pw1"}, {"balance", 100000}};
        return QJsonObject{{"accounts", QJsonObject{{"coop01", account}}}, {"delay_ms", delayMs}};
    }

    QString sendLog() const
    {
        return QString::fromUtf8(m_home->readFile(QStringLiteral("Log/send_log.txt")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid() && m_config.isValid());
        // The lock is looked at where the program takes it.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY2(QFileInfo(QStringLiteral(QUORVIC_PROGRAM_PROBE)).isExecutable(), QUORVIC_PROGRAM_PROBE);
        m_home = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_home->isValid());
    }
    void init()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home->folder(), m_db));
        // Saved credentials: the start logs in silently and shows the main window.
        QVERIFY(m_home->writeFile(QStringLiteral("system/address.ini"),
                                  "[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=quillmop\r\nshow_save_pwd=1\r\n"));
        QFile::remove(m_home->filePath(QStringLiteral("Log/send_log.txt")));
        QFile::remove(m_home->filePath(QStringLiteral("standin_waiting.log")));
    }

    // The message library takes 30 s a call: the close goes on without it,
    // the process ends within seconds, and the lock is free; the message
    // not sent is in the send log file; the next start shows its window.
    void closeWhileAnAutomaticMessageHangs()
    {
        QVERIFY(messageLibraryHangs());
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("automessage"));
        QVERIFY(first);
        QElapsedTimer sinceClose;
        sinceClose.start();
        endsInTime(*first, sinceClose);
        if (QTest::currentTestFailed())
            return;

        quorvic::InstanceLock lock;
        QCOMPARE(lock.tryLock(), quorvic::InstanceLock::Result::Acquired);
        lock.unlock();

        const QString log = sendLog();
        QVERIFY2(log.contains(QStringLiteral("프로그램 종료로 자동 알림 문자 발송 중지")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("받는분 010-2345-6789")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("상담 전화 감사합니다. 한빛협동조합")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("결과를 모름")), qPrintable(log));

        QVERIFY(m_home->setScript("surem", QJsonObject{}));
        std::unique_ptr<Run> second = start(QStringLiteral("shown"));
        QVERIFY(second->process->waitForStarted(10000));
        QVERIFY(second->process->waitForFinished(180000));
        QVERIFY2(second->said(QStringLiteral("shown")), qPrintable(second->lines.join(u'\n')));
        QCOMPARE(second->process->exitCode(), 0);
    }

    // A start while the close is ending waits for the end, then shows its
    // window (it neither hands its restore message to the closing window
    // nor ends without a window).
    void startDuringTheCloseWaitsForIt()
    {
        QVERIFY(messageLibraryHangs());
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("automessage"));
        QVERIFY(first);
        std::unique_ptr<Run> second = start(QStringLiteral("shown"));
        QVERIFY(second->process->waitForStarted(10000));
        QVERIFY(first->process->waitForFinished(60000));
        QCOMPARE(first->process->exitCode(), 0);
        QVERIFY(second->process->waitForFinished(180000));
        QVERIFY2(second->said(QStringLiteral("shown")), qPrintable(second->lines.join(u'\n')));
        QCOMPARE(second->process->exitCode(), 0);
    }

    // An Xroshot request whose answer never comes (the service waits 60 s
    // for it): the close does not wait for it; its recipients and those not
    // handed over are counted failed and named in the send log file.
    void closeWhileAnXroshotAnswerIsAwaited()
    {
        QVERIFY(m_home->writeFile(QStringLiteral("system/smsclient.ini"),
                                  "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=2\r\nXID=xr01\r\nXPWD=xpw\r\n"
                                  "RTEL1=02-123-4567\r\nXROSHOT_ONETIME_SENDDING=2\r\nXROSHOT_WAIT_SECONDS=60\r\n"));
        QVERIFY(m_home->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}},
                                                         {"lose", QJsonArray{1}}}));
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("xroshot"));
        QVERIFY(first);
        QElapsedTimer sinceClose;
        sinceClose.start();
        QTRY_VERIFY_WITH_TIMEOUT(first->said(QStringLiteral("quit")), 90000);
        qInfo("the event loop ended %lld ms after the close", sinceClose.elapsed());
        endsInTime(*first, sinceClose);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_home->calls("xroshot", QStringLiteral("submit")).size(), 1);

        const QString log = sendLog();
        QVERIFY2(log.contains(QStringLiteral("프로그램 종료로 발송 중지")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("총 3 명 : 성공 0 / 실패 3")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("결과 모름 (전송실패) : 회원1")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("결과 모름 (전송실패) : 회원2")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("보내지 않음 (전송실패) : 회원3")), qPrintable(log));
        QFile::remove(m_home->filePath(QStringLiteral("system/smsclient.ini")));
    }

    // A Surem send whose library takes 30 s a call, or never comes back:
    // SIGTERM or a confirmed close 2 s into it ends the process within
    // seconds, from the hosted composer as from the member list's modal one;
    // the window's thread went on meanwhile; the lock is free and the send
    // log names every recipient not sent.
    void closeDuringASuremSend_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("delay");
        for (const char *where : {"hosted", "free"}) {
            for (const char *how : {"sigterm", "close"}) {
                QTest::addRow("%s, %s, 30 s calls", where, how) << where << how << 30000;
                QTest::addRow("%s, %s, a call that never returns", where, how)
                    << where << how << std::numeric_limits<int>::max();
            }
        }
    }
    void closeDuringASuremSend()
    {
        QFETCH(QString, where);
        QFETCH(QString, how);
        QFETCH(int, delay);
        QVERIFY(writeSuremSettings());
        auto settings = qScopeGuard([this] { QFile::remove(m_home->filePath(QStringLiteral("system/smsclient.ini"))); });
        QVERIFY(m_home->setScript("surem", suremScript(delay)));
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("surem %1 %2").arg(where, how));
        QVERIFY(first);
        QElapsedTimer sinceClose;
        sinceClose.start();
        endsInTime(*first, sinceClose);
        if (QTest::currentTestFailed())
            return;
        const QStringList stalls = first->lines.filter(QRegularExpression(QStringLiteral("^stall \\d+$")));
        QCOMPARE(stalls.size(), 1);
        const int stall = stalls.first().mid(6).toInt();
        qInfo("the window's thread stood still at most %d ms during the send", stall);
        // The beat ticks every 100 ms; a thread held by the library call
        // would stand still for the whole 2 s.
        QVERIFY2(stall <= qtest::kStillLimitMs, qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(stall)));

        quorvic::InstanceLock lock;
        QCOMPARE(lock.tryLock(), quorvic::InstanceLock::Result::Acquired);
        lock.unlock();

        // The free composer is modal: the main window's close box does
        // nothing until the composer's own close (which stops the send) has
        // gone through.
        const bool byComposer = where == QLatin1String("free") && how == QLatin1String("close");
        QCOMPARE(first->said(QStringLiteral("main blocked")), byComposer);
        if (byComposer) {
            const QStringList closed
                = first->lines.filter(QRegularExpression(QStringLiteral("^composer closed \\d+$")));
            QCOMPARE(closed.size(), 1);
            const int took = closed.first().mid(16).toInt();
            qInfo("the composer closed %d ms after its close box", took);
            QVERIFY2(took < kCloseLimitMs, qPrintable(closed.first()));
        }

        const QString log = sendLog();
        QVERIFY2(log.contains(byComposer ? QStringLiteral("사용자가 발송 중지") : QStringLiteral("프로그램 종료로 발송 중지")),
                 qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("총 3 명 : 성공 0 / 실패 3")), qPrintable(log));
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(log.contains(QStringLiteral("보내지 않음 (전송실패) : 회원%1").arg(i)), qPrintable(log));
    }

    // A send whose service never answers a call, stopped by the user from
    // the progress window (its close box, Yes): the send ends as the user
    // sees it within seconds (the totals say it was stopped, what went and
    // what didn't), the call left to its thread; the composer and then the
    // main window close by their close boxes, each within seconds, and the
    // send log names every recipient not (surely) sent.
    void stopThenClose_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QStringList>("logLines");
        for (const char *where : {"hosted", "free"}) {
            // The second message never comes back.
            QTest::addRow("surem, %s", where)
                << QStringLiteral("surem") << QString::fromLatin1(where) << QStringList{"3", "1", "2"}
                << QStringList{"총 3 명 : 성공 1 / 실패 2", "결과 모름 (전송실패) : 회원2",
                               "보내지 않음 (전송실패) : 회원3"};
            // The first request of two recipients is never handed over.
            QTest::addRow("xroshot, %s", where)
                << QStringLiteral("xroshot") << QString::fromLatin1(where) << QStringList{"3", "0", "3"}
                << QStringList{"총 3 명 : 성공 0 / 실패 3", "결과 모름 (전송실패) : 회원1",
                               "결과 모름 (전송실패) : 회원2", "보내지 않음 (전송실패) : 회원3"};
        }
    }
    void stopThenClose()
    {
        QFETCH(QString, service);
        QFETCH(QString, where);
        QFETCH(QStringList, totals);
        QFETCH(QStringList, logLines);
        const int never = std::numeric_limits<int>::max();
        if (service == QLatin1String("surem")) {
            QVERIFY(writeSuremSettings());
            QJsonObject script = suremScript(never);
            script.insert(QStringLiteral("delay_ms_from"), 2);
            QVERIFY(m_home->setScript("surem", script));
        } else {
            QVERIFY(m_home->writeFile(QStringLiteral("system/smsclient.ini"),
                                      "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=2\r\nXID=xr01\r\nXPWD=xpw\r\n"
                                      "RTEL1=02-123-4567\r\nXROSHOT_ONETIME_SENDDING=2\r\n"));
            QVERIFY(m_home->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}},
                                                             {"hang_ms", never},
                                                             {"hang_ms_from", 1}}));
        }
        auto settings = qScopeGuard([this] { QFile::remove(m_home->filePath(QStringLiteral("system/smsclient.ini"))); });
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("stop %1 %2").arg(service, where));
        QVERIFY(first);
        QElapsedTimer sinceClose;
        sinceClose.start();
        endsInTime(*first, sinceClose);
        if (QTest::currentTestFailed())
            return;
        const QString said = first->lines.join(u'\n');

        // The stop ended the send within seconds; the totals say so.
        const QStringList shown = first->lines.filter(QRegularExpression(QStringLiteral("^totals \\d+ ")));
        QVERIFY2(shown.size() == 1, qPrintable(said));
        const QStringList figures = shown.first().split(u' ');
        qInfo("the totals showed %s ms after the stop", qPrintable(figures.value(1)));
        QVERIFY2(figures.value(1).toInt() < kCloseLimitMs, qPrintable(shown.first()));
        QCOMPARE(figures.mid(2), totals);
        QVERIFY2(first->said(QStringLiteral("note 발송을 중지했습니다. 보내지 않은 수신자는 발송 기록 파일(Log/send_log.txt)에 "
                                            "적었습니다. 서비스가 응답하지 않아 마지막 요청의 결과는 알 수 없습니다(전송실패로 "
                                            "셉니다). 그 응답이 올 때까지 이 서비스로는 보낼 수 없으니 잠시 후 다시 보내 주세요.")),
                 qPrintable(said));
        if (where == QLatin1String("free")) {
            const QStringList closed
                = first->lines.filter(QRegularExpression(QStringLiteral("^composer closed \\d+$")));
            QVERIFY2(closed.size() == 1, qPrintable(said));
            QVERIFY2(closed.first().mid(16).toInt() < kCloseLimitMs, qPrintable(closed.first()));
            QVERIFY(first->said(QStringLiteral("main blocked")));
        }

        quorvic::InstanceLock lock;
        QCOMPARE(lock.tryLock(), quorvic::InstanceLock::Result::Acquired);
        lock.unlock();

        const QString log = sendLog();
        QVERIFY2(log.contains(QStringLiteral("사용자가 발송 중지")), qPrintable(log));
        for (const QString &line : logLines)
            QVERIFY2(log.contains(line), qPrintable(log));
    }

    // SIGTERM while a send asks the user something: the send rules before
    // it, its totals after it, from either composer; or while the close asks
    // its exit question. Nobody answers; the process ends all the same.
    void sigtermWithAQuestionUp_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("where");
        for (const char *where : {"hosted", "free"}) {
            QTest::addRow("send rules, %s", where) << QStringLiteral("caution") << QString::fromLatin1(where);
            QTest::addRow("totals, %s", where) << QStringLiteral("totals") << QString::fromLatin1(where);
        }
        QTest::newRow("exit question") << QStringLiteral("exit") << QString();
    }
    void sigtermWithAQuestionUp()
    {
        QFETCH(QString, question);
        QFETCH(QString, where);
        QVERIFY(writeSuremSettings());
        auto settings = qScopeGuard([this] { QFile::remove(m_home->filePath(QStringLiteral("system/smsclient.ini"))); });
        QVERIFY(m_home->setScript("surem", suremScript(0)));
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("sendquestion %1 %2").arg(question, where));
        QVERIFY(first);
        QElapsedTimer sinceClose;
        sinceClose.start();
        endsInTime(*first, sinceClose);
        if (QTest::currentTestFailed())
            return;
        quorvic::InstanceLock lock;
        QCOMPARE(lock.tryLock(), quorvic::InstanceLock::Result::Acquired);
        lock.unlock();
        QCOMPARE(m_home->calls("surem", QStringLiteral("SMSSend")).size(), question == QLatin1String("totals") ? 3 : 0);
    }

    // A long read the server holds for minutes: the close stops it (on the
    // server too) instead of waiting for it, and it never tells rows or a
    // failure; the process ends within seconds.
    void closeWhileALongReadRuns()
    {
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("longread"));
        QVERIFY(first);
        QElapsedTimer sinceClose;
        sinceClose.start();
        endsInTime(*first, sinceClose);
        QVERIFY2(first->said(QStringLiteral("in read")), qPrintable(first->lines.join(u'\n')));
        QVERIFY(!first->said(QStringLiteral("read told")));
        const auto stillRuns = [this] {
            QSqlQuery q(m_db.db());
            return !q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                          "WHERE INFO LIKE 'SELECT SLEEP(300) AS probe_long_read%'")) ||
                   !q.next() || q.value(0).toInt() != 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!stillRuns(), 10000);
    }

    // The program is closed while its replay of kept calls connects to a
    // database server that has frozen (it takes the connection and answers
    // nothing): the process ends within a second of the close, the instance
    // lock is free, and the kept call is in the journal as it was, for the
    // next start; nothing of it reached the server.
    void closeWhileAReplayConnectsToAFrozenServer()
    {
        qtest::PrivateServer server;
        QVERIFY2(server.create(QStringLiteral("qfrozen"), QStringLiteral("qfrozen"), QStringLiteral("qfrozen pw")),
                 qPrintable(server.error()));
        QVERIFY(server.pointAt(m_home->folder()));
        const QString journal = QStringLiteral("system/call_journal.jsonl");
        QFile::remove(m_home->filePath(journal));
        auto cleanJournal = qScopeGuard([this, journal] { QFile::remove(m_home->filePath(journal)); });
        std::unique_ptr<Run> run = startAndClose(QStringLiteral("replayfrozen %1 %2").arg(server.pid()).arg(server.port()));
        QVERIFY(run);
        auto thaw = qScopeGuard([&server] { server.thaw(); });
        QVERIFY(run->process->waitForFinished(90000));
        const qint64 ended = monotonic_ms();
        qint64 closing = -1;
        for (const QString &line : std::as_const(run->lines))
            if (line.startsWith(QStringLiteral("closing ")))
                closing = line.mid(8).toLongLong();
        QVERIFY2(closing > 0, qPrintable(run->lines.join(u'\n')));
        qInfo("the process ended %lld ms after the close", ended - closing);
        QVERIFY2(ended - closing < 1000, qPrintable(QStringLiteral("ended %1 ms after the close").arg(ended - closing)));
        QCOMPARE(run->process->exitStatus(), QProcess::NormalExit);
        quorvic::InstanceLock lock;
        QCOMPARE(lock.tryLock(), quorvic::InstanceLock::Result::Acquired);
        lock.unlock();

        const QByteArray kept = m_home->readFile(journal);
        QCOMPARE(kept.count('\n'), 1);
        QVERIFY2(kept.contains("frozen:1"), kept.constData());
        thaw.dismiss();
        server.thaw();
        QCOMPARE(server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QStringLiteral("0")});
    }

    // The user closes the main window while a long read runs that the
    // server ends only when asked (alone, or after a member search he
    // stopped, whose ending on the server came first): the read is ended
    // on the server before the process ends, whatever part of the program's
    // end stopped it and whichever was told of the end first; the process
    // ends within seconds.
    void closeEndsTheReadOnTheServer_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("a long read") << QString();
        QTest::newRow("a long read after a stopped search") << QStringLiteral("search");
    }
    void closeEndsTheReadOnTheServer()
    {
        QFETCH(QString, before);
        const QString read = QStringLiteral("%probe_stopped_read%");
        const auto running = [this](const QString &pattern) {
            QSqlQuery q(m_db.db());
            q.prepare(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE ? "
                                     "AND ID <> CONNECTION_ID()"));
            q.addBindValue(pattern);
            QList<qint64> ids;
            if (q.exec())
                while (q.next())
                    ids << q.value(0).toLongLong();
            return ids;
        };
        // What a failed run left on the server goes with the test.
        auto leftOver = qScopeGuard([this, &running, read] {
            for (qint64 id : running(read))
                QSqlQuery(m_db.db()).exec(QStringLiteral("KILL CONNECTION %1").arg(id));
            m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID = 'probe:searched'"));
        });
        // A member for the search to look at: over no rows the server holds
        // nothing.
        if (!before.isEmpty())
            QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME) VALUES ('probe:searched', '검색 회원')")));
        std::unique_ptr<Run> first = startAndClose(QStringLiteral("stoppedread %1").arg(before));
        QVERIFY(first);
        QElapsedTimer sinceClose;
        sinceClose.start();
        endsInTime(*first, sinceClose);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(first->said(QStringLiteral("in read")), qPrintable(first->lines.join(u'\n')));
        QCOMPARE(first->said(QStringLiteral("search stopped")), !before.isEmpty());
        QVERIFY(!first->said(QStringLiteral("read told")));
        // Looked at from a connection of the test's own once the process
        // has ended: a statement it left would run on for minutes.
        QTRY_COMPARE_WITH_TIMEOUT(running(read), QList<qint64>(), 1000);
    }
};

QTEST_MAIN(TestProgramClose)
#include "tst_program_close.moc"
