#include "support/dm_fixture.h"
#include "platform/instance_channel.h"
#include "platform/instance_lock.h"
#include "support/temp_program_folder.h"

#include <QDir>
#include <QLocalSocket>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// One instance per user, with real processes: the program binary started
// twice, and a listener of our own standing in for the main window.
class TestSingleInstance : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;
    QByteArray m_closedPortFile;
    QString m_program;
    QList<QProcess *> m_started;

    // `readErrors`: its standard error is kept for the test to read. With
    // `probe`, the program with the probe (program_probe.cpp) runs that
    // scenario.
    QProcess *startProgram(const QStringList &args = {}, bool readErrors = false,
                           const QString &probe = QString())
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!probe.isEmpty())
            env.insert(QStringLiteral("QUORVIC_PROBE"), probe);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QUORVIC_HOME"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(readErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        p->start(probe.isEmpty() ? m_program : QStringLiteral(QUORVIC_PROGRAM_PROBE), args);
        m_started << p;
        return p;
    }

    // The holder writes its process id into the lock file once it has the
    // lock. (Probing with a lock attempt of our own would race with it.)
    static qint64 lockHolderPid()
    {
        QFile f(quorvic::InstanceLock().lockFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split(' ').value(0).toLongLong() : 0;
    }

    // The child the probe's "forkhung" said it forked, 0 until it has.
    static qint64 forkedChild(QProcess *p)
    {
        while (p->canReadLine()) {
            const QByteArray line = p->readLine().trimmed();
            if (line.startsWith("forked "))
                return line.mid(7).toLongLong();
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(m_home.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_program = qEnvironmentVariable("QUORVIC_PROGRAM",
                                         QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/quorvic"));
        QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));

        // The database of this program folder is a loopback port nobody
        // listens on, so a first instance waits in its connection-error dialog.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        m_closedPortFile = QStringLiteral("Server=127.0.0.1\nPort=%1\nDatabase=none\nUser_Name=nobody\nPassword=x\n")
                               .arg(closedPort)
                               .toUtf8();
        QVERIFY(m_home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"), m_closedPortFile));
    }

    void cleanup()
    {
        for (QProcess *p : std::as_const(m_started)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
            delete p;
        }
        m_started.clear();
    }

    void runtimeFolderIsPrivate()
    {
        const QString folder = quorvic::user_runtime_folder();
        QCOMPARE(folder, m_runtime.path() + QStringLiteral("/quorvic"));
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        // Opened up by someone: closed again before it is used.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QCOMPARE(quorvic::user_runtime_folder(), folder);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(QFileInfo(quorvic::window_channel_path(QStringLiteral("TfrmAddrmain"))).absolutePath(), folder);
    }

    // Without a session runtime folder the lock lives under the user's own
    // home: a folder another user made in /tmp can't take it over.
    void runtimeFolderWithoutXdgIsUnderHome()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldXdg = qgetenv("XDG_RUNTIME_DIR");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        const QString folder = quorvic::user_runtime_folder();
        qputenv("HOME", oldHome);
        qputenv("XDG_RUNTIME_DIR", oldXdg);
        QCOMPARE(folder, home.path() + QStringLiteral("/.cache/quorvic-run"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(st.st_uid, ::getuid());
    }

    void lockIsExclusive()
    {
        quorvic::InstanceLock first;
        QCOMPARE(first.tryLock(), quorvic::InstanceLock::Result::Acquired);
        quorvic::InstanceLock second;
        QCOMPARE(second.tryLock(), quorvic::InstanceLock::Result::HeldElsewhere);
        first.unlock();
        QCOMPARE(second.tryLock(), quorvic::InstanceLock::Result::Acquired);
    }

    void nobodyListeningMeansNoDelivery()
    {
        QElapsedTimer t;
        t.start();
        QVERIFY(!quorvic::send_window_message(QStringLiteral("TfrmAddrmain"), quorvic::MessageRestore, 3000));
        QVERIFY(t.elapsed() < 2000); // no waiting for a window that isn't there
    }

    // Only a message number is taken; anything else is dropped unanswered.
    void listenerIgnoresJunk()
    {
        quorvic::InstanceChannelServer channel;
        QVERIFY(channel.listen(QStringLiteral("TfrmJunkTest")));
        QSignalSpy spy(&channel, &quorvic::InstanceChannelServer::messageReceived);
        for (const QByteArray &junk : {QByteArray("restore\n"), QByteArray(200, 'x'), QByteArray("1134")}) {
            QLocalSocket client;
            client.connectToServer(channel.socketPath());
            QVERIFY(client.waitForConnected(3000));
            client.write(junk);
            client.flush();
            QTest::qWait(200);
            QCOMPARE(client.readAll(), QByteArray());
            client.abort();
        }
        QCOMPARE(spy.count(), 0);
        channel.close();
        QVERIFY(!QFileInfo::exists(channel.socketPath()));
    }

    // While we hold the lock and listen as the main window would, the program
    // started a second time ends at once and hands over 1134 exactly once.
    void secondStartDeliversRestoreOnce()
    {
        quorvic::InstanceLock lock;
        QCOMPARE(lock.tryLock(), quorvic::InstanceLock::Result::Acquired);
        // A socket file left over by a crashed instance does not get in the way.
        QFile stale(quorvic::window_channel_path(QStringLiteral("TfrmAddrmain")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        quorvic::InstanceChannelServer channel;
        QVERIFY2(channel.listen(QStringLiteral("TfrmAddrmain")), qPrintable(channel.errorString()));
        QSignalSpy spy(&channel, &quorvic::InstanceChannelServer::messageReceived);

        QProcess *second = startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 30000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTest::qWait(300); // room for a duplicate, which must not come
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1134);
        // It took none of the start's steps: no marker from a connect attempt.
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("restruct.rbd"))));
    }

    // A real first instance (waiting in its connection-error dialog, with no
    // main window yet) holds the lock and answers nobody: the second start
    // ends without effect, and says why instead of ending silently: the
    // first one is still starting, not one that stands still.
    void secondStartWhileFirstHasNoWindow()
    {
        QProcess *first = startProgram();
        QTRY_COMPARE_WITH_TIMEOUT(lockHolderPid(), first->processId(), 60000);
        QCOMPARE(quorvic::InstanceLock().tryLock(), quorvic::InstanceLock::Result::HeldElsewhere);
        QProcess *second = startProgram({}, true);
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 30000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        const QString said = QString::fromUtf8(second->readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("프로그램이 이미 시작되었지만 아직 주 화면이 열리지 않았습니다.")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("응답하지 않습니다")), qPrintable(said));
        QCOMPARE(first->state(), QProcess::Running);

        // The first one's end frees the lock, even when it is killed.
        first->kill();
        QVERIFY(first->waitForFinished(10000));
        quorvic::InstanceLock again;
        QCOMPARE(again.tryLock(), quorvic::InstanceLock::Result::Acquired);
    }

    // A child the program forked (a library's helper) that hangs before its
    // exec holds nothing of the program's lock: while the program runs, a
    // second start is refused as ever; once the program has ended (killed
    // here, as a hung one is), the next start is not refused while that
    // child lives on.
    void lockNotHeldByAForkedChild()
    {
        QProcess *first = startProgram({}, false, QStringLiteral("forkhung"));
        qint64 child = 0;
        const auto forked = [&] {
            if (child == 0)
                child = forkedChild(first);
            return child > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(forked() || first->state() == QProcess::NotRunning, 60000);
        QVERIFY(child > 0);
        // A handle on the child while its parent still holds its number.
        const int handle = int(::syscall(SYS_pidfd_open, pid_t(child), 0U));
        QVERIFY(handle >= 0);
        const auto endChild = qScopeGuard([handle] {
            ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0U);
            ::close(handle);
        });
        QTRY_COMPARE_WITH_TIMEOUT(lockHolderPid(), first->processId(), 60000);

        QProcess *second = startProgram({}, true);
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 30000);
        QCOMPARE(second->exitCode(), 1);
        QVERIFY(QString::fromUtf8(second->readAllStandardError())
                    .contains(QStringLiteral("프로그램이 이미 시작되었지만")));

        first->kill();
        QVERIFY(first->waitForFinished(10000));
        pollfd ended{handle, POLLIN, 0};
        QCOMPARE(::poll(&ended, 1, 0), 0); // the child lives on

        QProcess *next = startProgram({}, true);
        QTRY_VERIFY_WITH_TIMEOUT(
            lockHolderPid() == next->processId() || next->state() == QProcess::NotRunning, 60000);
        QVERIFY2(next->state() == QProcess::Running,
                 qPrintable(QString::fromUtf8(next->readAllStandardError())));
        QCOMPARE(lockHolderPid(), next->processId());
    }

    // The whole road: a first instance logged in with its main window up; a
    // second start brings it to the front and ends; 1234 closes it without
    // asking, and its process ends normally.
    void runningMainWindowTakesMessages()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home, m_db));
        QProcess *first = startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(quorvic::window_channel_path(QStringLiteral("TfrmAddrmain"))), 30000);
        QProcess *second = startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 30000);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        QVERIFY(quorvic::send_window_message(QStringLiteral("TfrmAddrmain"), quorvic::MessageClose, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(first->state() == QProcess::NotRunning, 30000);
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(m_home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"), m_closedPortFile));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
