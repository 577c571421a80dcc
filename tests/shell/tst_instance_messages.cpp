#include "shell/main_window.h"
#include "platform/instance_channel.h"
#include "platform/instance_lock.h"
#include "support/temp_program_folder.h"

#include <QtTest>

#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvic;

// The running main window and other processes: a second start of the
// program and a sibling program's close request reach it through the
// per-user local channel.
class TestInstanceMessages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    qtest::TempProgramFolder *m_home = nullptr;
    InstanceLock *m_lock = nullptr;

    // Fails the test when the exit question shows up (and answers it, so
    // that nothing hangs).
    struct QuestionWatch
    {
        bool asked = false;
        void poll(int left)
        {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                asked = true;
                if (auto *b = modal->findChild<QPushButton *>(QStringLiteral("bcmdContinue")))
                    b->click();
                return;
            }
            if (left > 0)
                QTimer::singleShot(10, [this, left] { poll(left - 1); });
        }
    };

    // The window takes the channel's messages as the start-up hands them on.
    static bool listen(InstanceChannelServer &channel, MainWindow &w)
    {
        QObject::connect(&channel, &InstanceChannelServer::messageReceived, &w,
                         [&w](int message) { w.dispatch(message, 0); });
        if (!channel.listen(QStringLiteral("TfrmAddrmain"))) {
            qWarning() << channel.errorString();
            return false;
        }
        return true;
    }

    static int runProcess(const QString &program, const QStringList &args, QByteArray *output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForStarted(30000))
            return -1;
        // Keep our own event loop turning: the window answers the message.
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(20);
        }
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(2000);
            return -2;
        }
        if (output)
            *output = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }

private slots:
    void initTestCase()
    {
        // A runtime folder of this test alone, inherited by the processes it
        // starts, so that parallel tests never reach each other's windows.
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        m_home = new qtest::TempProgramFolder;
        m_lock = new InstanceLock;
        QCOMPARE(m_lock->tryLock(), InstanceLock::Result::Acquired);
    }
    void cleanupTestCase()
    {
        delete m_lock;
        delete m_home;
    }

    void onlyThisUserCanReachTheWindow()
    {
        MainWindow w;
        w.setQuitOnClose(false);
        InstanceChannelServer channel;
        QVERIFY(listen(channel, w));
        // The socket lies in a folder only its owner may enter: another user
        // cannot even connect, so a message from elsewhere is impossible.
        const QString path = window_channel_path(QStringLiteral("TfrmAddrmain"));
        QVERIFY(QFileInfo::exists(path));
        struct stat folder = {};
        QCOMPARE(::stat(QFileInfo(path).absolutePath().toLocal8Bit().constData(), &folder), 0);
        QCOMPARE(folder.st_uid, ::getuid());
        QCOMPARE(folder.st_mode & 077, 0u);
        w.setCloseWithoutAsking(true);
    }

    // A second start of the real program finds the lock taken, sends 1134
    // and ends; the minimised first window comes back.
    void secondStartRestores_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("second start of the program") << QStringLiteral(QUORVIC_PROGRAM) << QStringList();
        QTest::newRow("message 1134") << QStringLiteral(QUORVIC_MESSAGE_SENDER) << QStringList{"1134"};
    }
    void secondStartRestores()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        MainWindow w;
        w.setQuitOnClose(false);
        InstanceChannelServer channel;
        QVERIFY(listen(channel, w));
        w.show();
        w.showMinimized();
        QTRY_VERIFY(w.isMinimized() || !w.isVisible());

        QByteArray output;
        QCOMPARE(runProcess(program, arguments, &output), 0);
        QTRY_VERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
        QVERIFY(!w.trayActive());
        w.setCloseWithoutAsking(true);
    }

    void closeMessageEndsWithoutTheQuestion()
    {
        MainWindow w;
        w.setQuitOnClose(false);
        InstanceChannelServer channel;
        QVERIFY(listen(channel, w));
        w.show();
        QuestionWatch watch;
        watch.poll(2000);
        QCOMPARE(runProcess(QStringLiteral(QUORVIC_MESSAGE_SENDER), {QStringLiteral("1234")}), 0);
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!watch.asked);
    }

    void terminationSignalClosesWithoutTheQuestion()
    {
        MainWindow w;
        w.setQuitOnClose(false);
        w.show();
        QuestionWatch watch;
        watch.poll(2000);
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!watch.asked);
    }
};

QTEST_MAIN(TestInstanceMessages)
#include "tst_instance_messages.moc"
