#include "support/screenshots.h"
#include "support/dm_fixture.h"
#include "data/client_library.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "shell/connect_error_dialog.h"
#include "shell/login_dialog.h"
#include "shell/splash_screen.h"
#include "widgets/dialogs.h"
#include "shell/startup.h"
#include "platform/drive_kind.h"
#include "platform/instance_lock.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace quorvic;
using namespace qtest;

// The start sequence in this process, against the real database or a
// closed loopback port, with a stand-in for the main window.
class TestStartup : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    QTemporaryDir m_runtime;
    quint16 m_closedPort = 0;

    struct Run
    {
        int mainWindows = 0;      // built
        int shownWindows = 0;     // shown to the user
        int leftOver = 0;         // built and still there after the start
        int connectErrors = 0;
        QStringList connectErrorDetails; // the detail under each dialog's text
        int loginDialogs = 0;
        bool splashSeen = false;
        bool builtWhileChecking = false;
        QString userAtShow;       // the logged-in user when a window showed
    };

    // Counts the showings of a stand-in main window; the first ends the
    // event loop.
    struct ShowWatch : QObject
    {
        Run *run;
        explicit ShowWatch(Run *r, QObject *parent) : QObject(parent), run(r) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show) {
                if (run->shownWindows++ == 0) {
                    if (DataModule *dm = DataModule::instance())
                        run->userAtShow = dm->settings().user.USERID;
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                }
            }
            return false;
        }
    };

    // Runs the start; the main window stand-in ends the event loop once it
    // is shown. Login dialogs are answered with `id`/`password`, or given up
    // when id is empty.
    Run start(const QStringList &args, const QString &id = QString(), const QString &password = QString())
    {
        Run run;
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<ConnectErrorDialog *>(w)) {
                if (run.connectErrors++ == 0)
                    d->grab().save(qtest::shot_path(QStringLiteral("startup_connect_error.png")));
                run.connectErrorDetails << (d->labDetail->isVisibleTo(d) ? d->labDetail->text() : QString());
                d->bcmdClose->click();
            } else if (auto *k = qobject_cast<LoginDialog *>(w)) {
                if (k->property("pending").toBool())
                    return;
                k->setProperty("pending", true);
                if (!k->property("counted").toBool()) {
                    k->setProperty("counted", true);
                    ++run.loginDialogs;
                }
                QPointer<LoginDialog> guard(k);
                QTimer::singleShot(0, k, [guard, id, password] {
                    if (!guard)
                        return;
                    if (id.isEmpty()) {
                        guard->sbExit->click();
                        return;
                    }
                    guard->edId->setText(id);
                    guard->edPassword->setText(password);
                    guard->sbGo->click();
                    if (guard)
                        guard->setProperty("pending", false);
                });
            }
        });
        QList<QPointer<QWidget>> built;
        StartupHooks hooks;
        hooks.createMainWindow = [&run, &built]() -> QWidget * {
            ++run.mainWindows;
            run.splashSeen = startup_splash() != nullptr;
            // The password check runs on a pool thread meanwhile.
            run.builtWhileChecking = QThreadPool::globalInstance()->activeThreadCount() > 0;
            auto *w = new QWidget;
            w->installEventFilter(new ShowWatch(&run, w));
            built << w;
            return w;
        };
        InstanceLock lock;
        const int rc = run_startup(args, lock, hooks);
        if (rc != 0)
            qWarning("run_startup returned %d", rc);
        for (const QPointer<QWidget> &w : built)
            run.leftOver += w ? 1 : 0;
        return run;
    }

    // Runs the test `name` alone in a process of its own with the variable
    // `variable` set; it must pass there.
    void runInChild(const char *name, const char *variable, const char *value)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(variable), QLatin1String(value));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(name)});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(300000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestStartup::%1").arg(QLatin1String(name))),
                 qPrintable(output));
    }

    void writeSettings(const QByteArray &userInfo)
    {
        QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"), "[USER_INFO]\r\n" + userInfo));
    }

    void pointAtClosedPort()
    {
        QVERIFY(m_home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                                 QStringLiteral("Server=127.0.0.1\nPort=%1\nDatabase=x\nUser_Name=y\nPassword=z\n")
                                     .arg(m_closedPort)
                                     .toUtf8()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_closedPort = probe.serverPort();
        probe.close();
    }
    void init()
    {
        dialogs::reset();
        QFile::remove(m_home.filePath(QStringLiteral("restruct.rbd")));
        QFile::remove(m_home.filePath(QStringLiteral("system/address.ini")));
        QFile::remove(m_home.filePath(QStringLiteral("system/__MYSQL_CONNECT.inf")));
    }

    // The database is unreachable: the silent login and every attempt in the
    // login dialog show the connection-error dialog; no main window; the
    // marker stays for the next start.
    void unreachableDatabase()
    {
        pointAtClosedPort();
        const Run run = start({QStringLiteral("quorvic")}, QStringLiteral("admin"), QStringLiteral("quillmop"));
        QCOMPARE(run.shownWindows, 0);
        QCOMPARE(run.loginDialogs, 1);
        QCOMPARE(run.connectErrors, 4); // the silent check, then three attempts
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("restruct.rbd"))));
        QVERIFY(!DataModule::instance());
        QVERIFY(!startup_splash());
    }

    // A start while the program runs hands over to the running one; with
    // RESETPWD it says that the password was not reset. Here the running one
    // holds the lock but takes no message: the start says so too, rather
    // than ending without a word, and says what is known: the running one
    // is still starting (no main window yet: its login, a question about the
    // connection), or its main window is up and does not answer.
    void resetWhileRunningIsTold_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("windowUp");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("RESETPWD, still starting")
            << QStringLiteral("resetpwd") << false << QStringList{kResetWhileRunning, kStillStarting};
        QTest::newRow("still starting") << QString() << false << QStringList{kStillStarting};
        QTest::newRow("RESETPWD, window up, not answering")
            << QStringLiteral("resetpwd") << true << QStringList{kResetWhileRunning, kRunningNotAnswering};
        QTest::newRow("window up, not answering") << QString() << true << QStringList{kRunningNotAnswering};
    }
    void resetWhileRunningIsTold()
    {
        QFETCH(QString, option);
        QFETCH(bool, windowUp);
        QFETCH(QStringList, messages);
        InstanceLock running;
        QCOMPARE(running.tryLock(), InstanceLock::Result::Acquired);
        if (windowUp)
            InstanceLock::markHeldRunning();
        QStringList args{QStringLiteral("quorvic")};
        if (!option.isEmpty())
            args << option;
        const Run run = start(args);
        QCOMPARE(run.mainWindows, 0);
        QCOMPARE(run.loginDialogs, 0);
        QCOMPARE(dialogs::messages(), messages);
        if (!messages.isEmpty())
            QCOMPARE(dialogs::last_icon(), QMessageBox::Warning);
        // Nothing of the start ran: no connect, no marker.
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("restruct.rbd"))));
    }

    // A start after a failed one (its marker left), with the server still
    // down: every connection-error dialog gives the reason of the connect
    // that failed, never a promise to reconnect, since the start then ends.
    void failedStartTellsWhy()
    {
        pointAtClosedPort();
        QVERIFY(m_home.writeFile(QStringLiteral("restruct.rbd"), QByteArray()));
        writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\n");
        const Run run = start({QStringLiteral("quorvic")}, QString());
        QCOMPARE(run.shownWindows, 0);
        QVERIFY2(run.connectErrors >= 2, qPrintable(QString::number(run.connectErrors)));
        QCOMPARE(run.connectErrorDetails.size(), run.connectErrors);
        const QString first = run.connectErrorDetails.first();
        QVERIFY2(first.contains(QStringLiteral("127.0.0.1")), qPrintable(first));
        for (const QString &detail : run.connectErrorDetails) {
            QCOMPARE(detail, first);
            QVERIFY2(!detail.contains(QStringLiteral("다시 연결합니다")), qPrintable(detail));
        }
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("restruct.rbd"))));
    }

    // Saved credentials that pass: straight to the main window; the splash
    // is still up for the main window to free.
    void silentLoginReachesMainWindow()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\n");
        QVERIFY(m_home.writeFile(QStringLiteral("restruct.rbd"), ""));
        const Run run = start({QStringLiteral("quorvic")});
        QCOMPARE(run.mainWindows, 1);
        QCOMPARE(run.shownWindows, 1);
        QCOMPARE(run.leftOver, 0);
        QCOMPARE(run.loginDialogs, 0);
        QCOMPARE(run.connectErrors, 0);
        QVERIFY(run.splashSeen);
        // The window is built while the password is checked, and shown once
        // the check passed, to the user it let in.
        QVERIFY(run.builtWhileChecking);
        QCOMPARE(run.userAtShow, QStringLiteral("admin"));
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("restruct.rbd")))); // consumed
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT USERPWD FROM userinfo WHERE USERID = 'admin'")) && q.next());
        QVERIFY(q.value(0).toString().startsWith(QLatin1String("$argon2id$")));
    }

    // After the start, a document that the desktop's opener can't open is
    // told once the opener has ended, though nothing that opened it waits.
    void openerFailureToldAfterStart()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\n");
        set_open_failure_teller({});
        QCOMPARE(start({QStringLiteral("quorvic")}).shownWindows, 1);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 3\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
        QVERIFY(m_home.writeFile(QStringLiteral("notes.txt"), "a document"));
        dialogs::reset();
        QVERIFY(open_document(m_home.filePath(QStringLiteral("notes.txt"))));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs::messages().size(), 1, 20000);
        QVERIFY2(dialogs::last_message().contains(m_home.filePath(QStringLiteral("notes.txt"))),
                 qPrintable(dialogs::last_message()));
    }

    // Saved credentials whose check fails: the window built beside the check
    // is never shown and is gone before the login dialog asks; given up
    // there, the start ends without a window; answered right, one window is
    // shown, for that user.
    void failedSilentCheckShowsNoWindow_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("wrong password") << QByteArray("user_id=admin\r\nuser_pwd=wrongpass\r\n")
                                        << QStringList{QStringLiteral("quorvic")};
        QTest::newRow("unknown user") << QByteArray("user_id=nobody\r\nuser_pwd=quillmop\r\n")
                                      << QStringList{QStringLiteral("quorvic")};
        QTest::newRow("recall, wrong password") << QByteArray("user_id=admin\r\nuser_pwd=wrongpass\r\n")
                                                << QStringList{QStringLiteral("quorvic"), QStringLiteral("RECALL")};
    }
    void failedSilentCheckShowsNoWindow()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QStringList, args);
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings(saved);
        Run run = start(args);
        QCOMPARE(run.loginDialogs, 1);
        QCOMPARE(run.shownWindows, 0);
        QCOMPARE(run.leftOver, 0);
        QVERIFY(!DataModule::instance());

        run = start(args, QStringLiteral("admin"), QStringLiteral("quillmop"));
        QCOMPARE(run.loginDialogs, 1);
        QCOMPARE(run.shownWindows, 1);
        QCOMPARE(run.leftOver, 0);
        QCOMPARE(run.userAtShow, QStringLiteral("admin"));
    }

    // The instance lock's folder is refused (a link to somewhere else, or a
    // folder of another user): the start says so and ends, even with saved
    // credentials that would log in, rather than run unguarded.
    void refusedLockFolderEndsTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << "link";
        QTest::newRow("other owner") << "owner";
    }
    void refusedLockFolderEndsTheStart()
    {
        QFETCH(QString, kind);
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\n");
        const QString folder = m_runtime.path() + QStringLiteral("/quorvic");
        QVERIFY(QDir(folder).removeRecursively());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else {
            QVERIFY(QDir().mkdir(folder));
            if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
                QSKIP("only the superuser can give a folder to another user");
        }
        const Run run = start({QStringLiteral("quorvic")});
        QVERIFY(QFile::remove(folder) || QDir(folder).removeRecursively());
        QCOMPARE(run.shownWindows, 0);
        QCOMPARE(run.loginDialogs, 0);
        QVERIFY2(dialogs::last_message().contains(folder), qPrintable(dialogs::last_message()));
        QCOMPARE(dialogs::last_icon(), QMessageBox::Critical);
        QVERIFY(!DataModule::instance());
    }

    // Without the client library's calls the program can't tell a result
    // cut off with its link from a whole one: the start says so and ends
    // before any login. Run in a process of its own, whose one look for the
    // library finds nothing.
    void startEndsWithoutTheClientLibrary()
    {
        QTEST_REQUIRE_DB(m_db);
        if (qEnvironmentVariableIsSet("QUORVIC_TEST_NO_CLIENT_LIBRARY")) {
            QVERIFY(point_at_test_db(m_home, m_db));
            writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\n");
            const Run run = start({QStringLiteral("quorvic")});
            QCOMPARE(run.mainWindows, 0);
            QCOMPARE(run.loginDialogs, 0);
            QCOMPARE(run.connectErrors, 0);
            QCOMPARE(dialogs::messages(), QStringList{client_library_missing_text()});
            QCOMPARE(dialogs::last_icon(), QMessageBox::Critical);
            return;
        }
        runInChild("startEndsWithoutTheClientLibrary", "QUORVIC_TEST_NO_CLIENT_LIBRARY", "1");
    }

    // A client library without mysql_get_socket (MySQL's own has none):
    // the start goes on, the silent login's statements run through the
    // driver, and the library is said once, in the log. Run in a process of
    // its own, whose one look finds the library without that call.
    void startRunsWithoutTheSocketCall()
    {
        QTEST_REQUIRE_DB(m_db);
        if (qEnvironmentVariableIsSet("QUORVIC_TEST_CLIENT_CALLS_MISSING")) {
            QVERIFY(point_at_test_db(m_home, m_db));
            writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\n");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has no mysql_get_socket")));
            const Run run = start({QStringLiteral("quorvic")});
            QCOMPARE(run.shownWindows, 1);
            QCOMPARE(run.loginDialogs, 0);
            QCOMPARE(run.connectErrors, 0);
            QCOMPARE(dialogs::messages(), QStringList());
            QCOMPARE(run.userAtShow, QStringLiteral("admin"));
            QVERIFY(client_library().found());
            QVERIFY(!client_library().getSocket);
            // The features of the socket are off: a link's socket is not
            // seen, and the link works all the same.
            QSqlDatabase db = add_link(QStringLiteral("without_socket_call"), link_params(m_db.db()));
            QVERIFY2(open_link(db), qPrintable(db.lastError().text()));
            QCOMPARE(link_socket(db), -1);
            QVERIFY(!link_closed_by_server(db));
            QSqlQuery q(db);
            QVERIFY(run_statement(db, q, QStringLiteral("SELECT USERID FROM userinfo WHERE USERID = ?"),
                                  StatementKind::Read, [](QSqlQuery &b) { b.addBindValue(QStringLiteral("admin")); }));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("admin"));
            q = QSqlQuery();
            db.close();
            return;
        }
        runInChild("startRunsWithoutTheSocketCall", "QUORVIC_TEST_CLIENT_CALLS_MISSING", "mysql_get_socket");
    }

    // RECALL with saved credentials that fail goes to the login dialog, never
    // into the program; given up there, the start ends.
    void recallWithWrongCredentials()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings("user_id=admin\r\nuser_pwd=wrongpass\r\n");
        Run run = start({QStringLiteral("quorvic"), QStringLiteral("recall")});
        QCOMPARE(run.loginDialogs, 1);
        QCOMPARE(run.shownWindows, 0);
        // Through the dialog with the right password it goes on.
        run = start({QStringLiteral("quorvic"), QStringLiteral("RECALL")}, QStringLiteral("admin"),
                    QStringLiteral("quillmop"));
        QCOMPARE(run.loginDialogs, 1);
        QCOMPARE(run.shownWindows, 1);
    }

    void askAlwaysShowsDialog()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\nshow_login_pwd=1\r\n");
        const Run run = start({QStringLiteral("quorvic")});
        QCOMPARE(run.loginDialogs, 1);
        QCOMPARE(run.shownWindows, 0);
    }

    // The day-events finder is due. Present, it starts with "PARAM_TODAY"
    // and this start ends after the login; its own restart with exactly
    // "PARAM_TODAY" goes on. Missing, or failing to start, the user is told
    // and the start goes on to the main window.
    void dayFinderDue()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\nis_daily_dayfinder_show=1\r\n"
                      "day_finder_lastdate=2010-01-01\r\n");
        // Missing.
        dialogs::set_next_answer(QMessageBox::Ok);
        Run run = start({QStringLiteral("quorvic")});
        QCOMPARE(run.shownWindows, 1);
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("DayFinder")), qPrintable(dialogs::last_message()));

        // There but not a program that can run.
        QVERIFY(m_home.writeFile(QStringLiteral("dayfinder"), "not a program"));
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("dayfinder")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Ok);
        run = start({QStringLiteral("quorvic")});
        QCOMPARE(run.shownWindows, 1);
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("실행하지 못했습니다")), qPrintable(dialogs::last_message()));
        QVERIFY(QFile::remove(m_home.filePath(QStringLiteral("dayfinder"))));

        // Present (found without ".exe"): it starts and this start ends.
        const QString args = m_home.filePath(QStringLiteral("dayfinder.args"));
        QVERIFY(m_home.writeFile(QStringLiteral("DayFinder"),
                                 QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(args).toUtf8()));
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("DayFinder")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        dialogs::reset();
        run = start({QStringLiteral("quorvic")});
        QCOMPARE(run.shownWindows, 0);
        QVERIFY(dialogs::messages().isEmpty());
        QTRY_COMPARE(m_home.readFile(QStringLiteral("dayfinder.args")).trimmed(), QByteArray("PARAM_TODAY"));
        run = start({QStringLiteral("quorvic"), QStringLiteral("PARAM_TODAY")});
        QCOMPARE(run.shownWindows, 1);
        run = start({QStringLiteral("quorvic"), QStringLiteral("param_today")});
        QCOMPARE(run.shownWindows, 0);
        QVERIFY(QFile::remove(m_home.filePath(QStringLiteral("DayFinder"))));
    }

    // The database-change button of the login dialog finds its sibling
    // program with or without ".exe"; one that is missing or can't start
    // leaves the dialog open with a message.
    void databaseChangeButton()
    {
        LoginDialog missing;
        missing.show();
        dialogs::set_next_answer(QMessageBox::Ok);
        missing.sbDbchange->click();
        QVERIFY(dialogs::last_message().contains(QStringLiteral("DeskRelay_client.exe")));
        QVERIFY(missing.isVisible());

        const QString args = m_home.filePath(QStringLiteral("relay.args"));
        QVERIFY(m_home.writeFile(QStringLiteral("DeskRelay_client"),
                                 QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(args).toUtf8()));
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("DeskRelay_client")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        LoginDialog found;
        found.show();
        dialogs::reset();
        found.sbDbchange->click();
        QVERIFY(dialogs::messages().isEmpty());
        QVERIFY(!found.isVisible());
        QCOMPARE(found.loginResult, 0);
        QTRY_COMPARE(m_home.readFile(QStringLiteral("relay.args")).trimmed(), QByteArray("started"));
        QVERIFY(QFile::remove(m_home.filePath(QStringLiteral("DeskRelay_client"))));
    }

    // From a USB drive the password is always asked, even with saved
    // credentials that would pass.
    void externalDriveAlwaysAsks()
    {
        QTEST_REQUIRE_DB(m_db);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(program_folder()).constData(), &st), 0);
        if (major(st.st_dev) == 0)
            QSKIP("the temporary folder has no block device here");
        QTemporaryDir sys;
        const QString device = QStringLiteral("pci0000:00/usb2/2-1/host6/target6:0:0/6:0:0:0/block/sdb/sdb1");
        QVERIFY(QDir().mkpath(sys.path() + QStringLiteral("/devices/") + device));
        QVERIFY(QDir().mkpath(sys.path() + QStringLiteral("/dev/block")));
        QVERIFY(QFile::link(QStringLiteral("../../devices/") + device,
                            sys.path() + QStringLiteral("/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev))));
        set_sys_root(sys.path());
        QVERIFY(point_at_test_db(m_home, m_db));
        writeSettings("user_id=admin\r\nuser_pwd=quillmop\r\nshow_save_pwd=1\r\n");
        const Run run = start({QStringLiteral("quorvic")});
        set_sys_root(QString());
        reset_external_drive_cache();
        QCOMPARE(run.loginDialogs, 1);
        QCOMPARE(run.shownWindows, 0);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
