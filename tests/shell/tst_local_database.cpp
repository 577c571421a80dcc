#include "data/admin_reset.h"
#include "platform/instance_channel.h"
#include "platform/instance_lock.h"
#include "platform/program_end.h"
#include "settings/user_registry.h"
#include "shell/connect_error_dialog.h"
#include "shell/local_database.h"
#include "shell/login_dialog.h"
#include "shell/startup.h"
#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "widgets/dialogs.h"

#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QToolButton>

#include <csignal>
#include <unistd.h>

using namespace quorvic;

namespace {

// The desktop's reading of an Exec value: the string escapes of the entry
// first, then the quoting of the command line.
QStringList exec_arguments(const QString &value)
{
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar c = value.at(++i);
            text += c == QLatin1Char('s') ? QChar(u' ') : c == QLatin1Char('n') ? QChar(u'\n') : c;
        } else {
            text += value.at(i);
        }
    }
    QStringList args;
    QString current;
    bool quoted = false;
    bool any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted && c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any)
                args << current;
            current.clear();
            any = false;
        } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%')) {
            current += c;
            ++i;
            any = true;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

qint64 parent_of(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold spaces, the last ')' ends it.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 1 ? rest.at(1).toLongLong() : 0;
}

bool alive(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Stops the process (SIGSTOP) as a debugger or a hung machine would; true
// once it is seen stopped.
bool stop_process(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    QDeadlineTimer until(10000);
    while (!until.hasExpired()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'T')
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace

// The program folder's own database server, with real processes: a program
// folder prepared by scripts/db as scripts/run prepares it (its own
// Database/mysql, stopped), the program copied into it and started there.
class TestLocalDatabase : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;
    // Beside the build, so that the program can be linked in rather than copied.
    QTemporaryDir m_folder{QStringLiteral(QUORVIC_BUILD_DIR "/localdb-XXXXXX")};
    QString m_program;
    QString m_probe; // the program with the probe (program_probe.cpp), in the same folder
    QString m_dataDir;
    QList<QProcess *> m_started;

    QString script() const { return QStringLiteral(QUORVIC_SOURCE_DIR "/scripts/db"); }

    bool runScript(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(script(), args);
        return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The program as the desktop starts it: no QUORVIC_HOME, the program
    // folder is the program's own; the probe's scenario when given.
    QProcess *startProgram(const QStringList &command, const QString &workingFolder,
                           const QString &probe = QString())
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUORVIC_HOME"));
        if (!probe.isEmpty())
            env.insert(QStringLiteral("QUORVIC_PROBE"), probe);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(workingFolder);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(command.first(), command.mid(1));
        m_started << p;
        return p;
    }

    // The main window listens on its channel (a killed one leaves the file).
    static bool mainWindowUp()
    {
        QLocalSocket probe;
        probe.connectToServer(window_channel_path(QStringLiteral("TfrmAddrmain")));
        return probe.waitForConnected(1000);
    }

    qint64 serverPid() const
    {
        QFile f(m_dataDir + QStringLiteral("/mariadbd.pid"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }

    int port() const
    {
        QFile f(m_folder.path() + QStringLiteral("/Database/port"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }

    // A value of an option file's lines ("Name=value").
    static QString fileValue(const QString &path, const QByteArray &name)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(name + '='))
                return QString::fromUtf8(line.mid(name.size() + 1)).trimmed();
        return {};
    }

    QString adminFile() const { return m_folder.path() + QStringLiteral("/Database/admin.cnf"); }
    QString connectionFile() const { return m_folder.path() + QStringLiteral("/system/__MYSQL_CONNECT.inf"); }
    // The program account's password, as the program reads it.
    QString connectionPassword() const { return fileValue(connectionFile(), "Password"); }
    QString adminPassword() const { return fileValue(adminFile(), "password"); }

    static bool ownerOnly(const QString &path)
    {
        return (QFileInfo(path).permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                   | QFile::ExeOther))
               == QFileDevice::Permissions();
    }

    // The processes of the folder's server, however they were started (one
    // that listens on its socket alone, one that skips its grant tables,
    // one that has not opened its socket yet).
    QList<qint64> serverProcesses() const
    {
        const QByteArray option = "--datadir=" + QFile::encodeName(m_dataDir);
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QList<qint64> found;
        for (const QString &pid : pids) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(option))
                found << pid.toLongLong();
        }
        return found;
    }
    bool serverProcessLeft() const { return !serverProcesses().isEmpty(); }

    // Statements as the server's administrator, through its socket.
    bool adminSql(const QString &sql) const
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--defaults-file=") + adminFile(), QStringLiteral("--protocol=socket"),
                      QStringLiteral("--socket=") + m_dataDir + QStringLiteral("/sock"), QStringLiteral("-e"), sql});
        return client.waitForFinished(60000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    }

    // The first value of a statement run as the program's account over TCP
    // (with the connection file's password unless another is given);
    // invalid when the account is not let in or the statement fails.
    QVariant programValue(const QString &sql, const QString &password = QString()) const
    {
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("program"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port());
            db.setDatabaseName(QStringLiteral("qvr"));
            db.setUserName(QStringLiteral("qvr_db"));
            db.setPassword(password.isNull() ? connectionPassword() : password);
            db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    value = q.value(0);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("program"));
        return value;
    }

    // The folder's server's folder for temporary tables, as the server says.
    QString serverTmpdir() const { return programValue(QStringLiteral("SELECT @@tmpdir")).toString(); }

    // What the main window's user meets: the program's own account reads
    // the users' table through the folder's server.
    bool databaseServes() const { return programValue(QStringLiteral("SELECT COUNT(*) FROM userinfo")).isValid(); }

    // Whether the folder's server lets the account in over TCP.
    bool connectsOverTcp(const QString &user, const QString &password) const
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("tcp-probe"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port());
            db.setUserName(user);
            db.setPassword(password);
            db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
            ok = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tcp-probe"));
        return ok;
    }

    // The server's log says so at the end of each clean shutdown.
    int cleanShutdowns() const
    {
        QFile log(m_dataDir + QStringLiteral("/error.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("Shutdown complete\n")) : -1;
    }

    // Closes the main window as a sibling program does, and waits for the end.
    static bool closeProgram(QProcess *p)
    {
        if (!send_window_message(QStringLiteral("TfrmAddrmain"), MessageClose, 5000))
            return false;
        return p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    // The probe's lines (program_probe.cpp), read as they come.
    struct ProbeLines
    {
        QProcess *p;
        QStringList lines;
        void read()
        {
            while (p->canReadLine())
                lines << QString::fromUtf8(p->readLine()).trimmed();
        }
        // The lines that start with `start`, as they are so far.
        QStringList said(const QString &start)
        {
            read();
            QStringList found;
            for (const QString &line : std::as_const(lines))
                if (line.startsWith(start))
                    found << line;
            return found;
        }
        bool ended() const { return p->state() == QProcess::NotRunning; }
    };

    // Makes a file in the program folder, for the probe.
    bool mark(const QString &name) const
    {
        QFile file(m_folder.path() + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly);
    }

    // The program with the probe's "serverdown" scenario, its main window
    // shown; its folder's server started by it.
    QProcess *startServerDown(ProbeLines &probe, const QString &go)
    {
        for (const QString &name : {go, go + QStringLiteral(".again")})
            QFile::remove(m_folder.path() + QLatin1Char('/') + name);
        QProcess *p = startProgram({m_probe}, m_folder.path(), QStringLiteral("serverdown ") + go);
        probe.p = p;
        QElapsedTimer waited;
        waited.start();
        while (probe.said(QStringLiteral("shown")).isEmpty() && !probe.ended() && waited.elapsed() < 90000)
            QTest::qWait(50);
        return probe.said(QStringLiteral("shown")).isEmpty() ? nullptr : p;
    }

    // How often the folder's server has begun a start, as its log says.
    int serverStarts() const
    {
        QFile log(m_dataDir + QStringLiteral("/error.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("] Starting MariaDB")) : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(m_folder.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        const QString built = QStringLiteral(QUORVIC_PROGRAM);
        QVERIFY2(QFileInfo(built).isExecutable(), qPrintable(built));
        m_program = m_folder.path() + QStringLiteral("/quorvic");
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(m_program).constData()) != 0)
            QVERIFY(QFile::copy(built, m_program));
        const QString probe = QStringLiteral(QUORVIC_PROGRAM_PROBE);
        QVERIFY2(QFileInfo(probe).isExecutable(), qPrintable(probe));
        m_probe = m_folder.path() + QStringLiteral("/quorvic_probe");
        if (::link(QFile::encodeName(probe).constData(), QFile::encodeName(m_probe).constData()) != 0)
            QVERIFY(QFile::copy(probe, m_probe));

        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        m_dataDir = QFileInfo(m_folder.path() + QStringLiteral("/Database/mysql")).canonicalFilePath();
        QVERIFY(QFileInfo(m_dataDir + QStringLiteral("/qvr")).isDir());
        QVERIFY2(!local_server_answers(m_dataDir), "the prepared folder's server is left stopped");
        // No update check from these starts: nothing leaves the machine. The
        // password is kept, so that every start, not the first alone, logs
        // in without the dialog.
        QFile ini(m_folder.path() + QStringLiteral("/system/address.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[USER_INFO]\r\nis_autoupgrade=0\r\nis_shownotice=0\r\nshow_save_pwd=1\r\n");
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
        runScript({QStringLiteral("stop"), m_dataDir});
    }

    // A start that finds another one running hands over and ends; the
    // database of the first one stays up until the first one ends, and the
    // first one stops the server it started.
    void secondStartLeavesTheServerUp()
    {
        QProcess *first = startProgram({m_program}, m_folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 90000);
        QVERIFY(local_server_answers(m_dataDir));
        const qint64 server = serverPid();
        QCOMPARE(parent_of(server), first->processId());

        QProcess *second = startProgram({m_program}, m_folder.path());
        QVERIFY(second->waitForFinished(60000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(alive(server));
        QVERIFY(databaseServes());

        QVERIFY(closeProgram(first));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(server), 60000);
        QVERIFY(!local_server_answers(m_dataDir));
    }

    // A MariaDB server that starts removes every "#sql" file of the
    // temporary folder it is given, the live temporary tables of other
    // servers on the machine among them, when they share /tmp. The folder's
    // server, started by the program or by the set-up script, keeps them in
    // a folder of its own, reached by its owner alone.
    void temporaryTablesInAFolderOfTheirOwn_data()
    {
        QTest::addColumn<bool>("byTheProgram");
        QTest::newRow("started by the program") << true;
        QTest::newRow("started by the script") << false;
    }
    void temporaryTablesInAFolderOfTheirOwn()
    {
        QFETCH(bool, byTheProgram);
        QProcess *program = nullptr;
        if (byTheProgram) {
            program = startProgram({m_program}, m_folder.path());
            QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 90000);
        } else {
            QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        }
        const QString tmpdir = QFileInfo(serverTmpdir()).canonicalFilePath();
        const QString folder = QFileInfo(m_folder.path()).canonicalFilePath();
        QVERIFY2(!tmpdir.isEmpty() && tmpdir.startsWith(folder + QStringLiteral("/Database/")),
                 qPrintable(tmpdir));
        QCOMPARE(QFile::permissions(tmpdir) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther
                                               | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
                 QFile::Permissions());
        if (program)
            QVERIFY(closeProgram(program));
    }

    // At the next desktop login the autostart entry's command line starts
    // the bare program: it starts its server, reaches the main window, and
    // stops the server at its end.
    void autostartEntryStartsItsServer()
    {
        const QStringList command = exec_arguments(autostart_exec_line(m_program));
        QCOMPARE(command, QStringList{m_program});
        QProcess *p = startProgram(command, m_folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 90000);
        const qint64 server = serverPid();
        QCOMPARE(parent_of(server), p->processId());
        QVERIFY(databaseServes());

        QVERIFY(closeProgram(p));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(server), 60000);
    }

    // A program that ends without its own end (killed, or ended by the
    // session before its main window listens) takes its server down with
    // it, cleanly: the next start finds it stopped and starts its own.
    void serverEndsWithAKilledProgram()
    {
        QProcess *p = startProgram({m_program}, m_folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 90000);
        const qint64 server = serverPid();
        QVERIFY(alive(server));
        const int shutdowns = cleanShutdowns();
        p->kill();
        QVERIFY(p->waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(server), 60000);
        QCOMPARE(cleanShutdowns(), shutdowns + 1);
    }

    // A server that was running before the program started (another
    // user's start, one started by hand) is used and left running.
    void serverStartedElsewhereOutlivesTheProgram()
    {
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        const qint64 server = serverPid();
        QProcess *p = startProgram({m_program}, m_folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 90000);
        QCOMPARE(serverPid(), server);
        QVERIFY(closeProgram(p));
        QVERIFY(alive(server));
        QVERIFY(local_server_answers(m_dataDir));
    }

    // A server that can't start (its port taken by another program) is
    // told at once with the server's own reason, not after the whole wait,
    // and leaves no process behind.
    void serverThatCannotStartIsTold()
    {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(port())));
        LocalDatabaseServer server(LocalServerPlace{m_dataDir, port()});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(server.start(120000), LocalDatabaseServer::Outcome::Failed);
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(server.errorString().contains(QStringLiteral("[ERROR]")), qPrintable(server.errorString()));
        QVERIFY(!server.startedHere());
        QVERIFY(!local_server_answers(m_dataDir));
    }

    // While the folder's server runs, no account of it is reached over TCP
    // without a password: not root, not an anonymous user, not the
    // program's account. Its administrator is root with the generated
    // password of Database/admin.cnf, readable by its owner only, which
    // resets the program's administrator (RESETPWD). A folder prepared
    // before (root open over TCP, no admin.cnf) is closed by the next
    // preparation.
    void noAccountWithoutAPassword()
    {
        const QString cnf = m_folder.path() + QStringLiteral("/Database/admin.cnf");
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        // The state an earlier preparation left.
        {
            // Through the socket, as its administrator.
            const QStringList login = QFileInfo::exists(cnf)
                                          ? QStringList{QStringLiteral("--defaults-file=") + cnf}
                                          : QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-uroot")};
            QProcess client;
            client.setProcessChannelMode(QProcess::ForwardedChannels);
            client.start(QStringLiteral("mariadb"),
                         login + QStringList{QStringLiteral("--protocol=socket"),
                                             QStringLiteral("--socket=") + m_dataDir + QStringLiteral("/sock"),
                                             QStringLiteral("-e"),
                                             QStringLiteral("CREATE USER IF NOT EXISTS 'root'@'127.0.0.1'; "
                                                            "ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY ''; "
                                                            "GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' "
                                                            "WITH GRANT OPTION; "
                                                            "ALTER USER 'root'@'localhost' IDENTIFIED BY '';")});
            QVERIFY(client.waitForFinished(60000));
            QCOMPARE(client.exitCode(), 0);
        }
        QFile::remove(cnf);
        QVERIFY(connectsOverTcp(QStringLiteral("root"), QString()));
        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        QVERIFY2(local_server_answers(m_dataDir), "a running server is left running");

        for (const QString &user : {QStringLiteral("root"), QString(), QStringLiteral("mysql"),
                                    QStringLiteral("mariadb.sys"), QStringLiteral("qvr_db")})
            QVERIFY2(!connectsOverTcp(user, QString()), qPrintable(user));
        QCOMPARE(QFileInfo(cnf).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(m_dataDir).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());
        QString password;
        {
            QFile f(cnf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.startsWith("password="))
                    password = QString::fromUtf8(line.mid(9)).trimmed();
        }
        QVERIFY(password.size() >= 20);
        QVERIFY(connectsOverTcp(QStringLiteral("root"), password));
        const ConnectionParameters params{{QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
                                          {QStringLiteral("Port"), QString::number(port())},
                                          {QStringLiteral("Database"), QStringLiteral("qvr")},
                                          {QStringLiteral("User_Name"), QStringLiteral("qvr_db")}};
        QCOMPARE(reset_admin_password_as(params, QStringLiteral("root"), password, 10), AdminResetResult::Done);
        // The program's own account still serves, and a new preparation of
        // the prepared folder changes nothing.
        QVERIFY(databaseServes());
        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        QVERIFY(connectsOverTcp(QStringLiteral("root"), password));
        QVERIFY(!connectsOverTcp(QStringLiteral("root"), QString()));
        QVERIFY(databaseServes());
    }

    // The program's account has a password made for the folder, kept in
    // the owner-only connection file alone: the built-in password of the
    // connection setting lets nobody in over TCP, and the program, reading
    // the file, logs in and shows its main window.
    void programAccountHasAPasswordOfItsOwn()
    {
        const QString password = connectionPassword();
        QVERIFY2(password.size() >= 32 && password != QStringLiteral("kov%^&*"), qPrintable(password));
        QVERIFY(ownerOnly(connectionFile()));
        QProcess *p = startProgram({m_program}, m_folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 90000);
        QVERIFY(!connectsOverTcp(QStringLiteral("qvr_db"), QStringLiteral("kov%^&*")));
        QVERIFY(connectsOverTcp(QStringLiteral("qvr_db"), password));
        QVERIFY(databaseServes());
        QVERIFY(closeProgram(p));
        // A new preparation keeps it.
        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        QCOMPARE(connectionPassword(), password);
    }

    // The preparation writes its password files only as new files of its own
    // renamed into place: a link put under a name beside them (a file's old
    // temporary name, a pending admin file) is never written through, and
    // the file it points to is neither changed nor made.
    void passwordFilesNeverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("planted"); // beside which file, and its suffix
        QTest::addColumn<bool>("targetThere");
        QTest::newRow("connection file's .new, to a file") << QStringLiteral("connection.new") << true;
        QTest::newRow("connection file's .new, dangling") << QStringLiteral("connection.new") << false;
        QTest::newRow("admin file's .pending, dangling, admin file lost") << QStringLiteral("admin.pending") << false;
    }
    void passwordFilesNeverWrittenThroughALink()
    {
        QFETCH(QString, planted);
        QFETCH(bool, targetThere);
        const QString account = connectionPassword();
        QVERIFY(!account.isEmpty());
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("someone-elses"));
        const QByteArray bytes = "not the program's\n";
        if (targetThere) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const bool admin = planted.startsWith(QLatin1String("admin"));
        const QString link = admin ? adminFile() + QStringLiteral(".pending") : connectionFile() + QStringLiteral(".new");
        if (admin)
            QVERIFY(QFile::remove(adminFile()));
        QVERIFY(QFile::link(target, link));
        auto unplant = qScopeGuard([&] {
            if (QFileInfo(link).isSymLink())
                QFile::remove(link);
        });
        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        if (targetThere) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        } else {
            QVERIFY2(!QFileInfo::exists(target), "a file was made through the link");
        }
        for (const QString &file : {connectionFile(), adminFile()}) {
            QVERIFY2(!QFileInfo(file).isSymLink() && QFileInfo(file).isFile(), qPrintable(file));
            QVERIFY(ownerOnly(file));
        }
        QCOMPARE(connectionPassword(), account);
        QVERIFY(adminPassword().size() >= 20);
        QVERIFY(!serverProcessLeft());
    }

    // A folder prepared while the account had the built-in password (its
    // connection file says so too) is moved to a password of its own at its
    // next preparation, with its data.
    void builtInPasswordIsReplaced()
    {
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        QVERIFY(adminSql(QStringLiteral("ALTER USER 'qvr_db'@'127.0.0.1' IDENTIFIED BY 'kov%^&*';"
                                        "ALTER USER 'qvr_db'@'localhost' IDENTIFIED BY 'kov%^&*';"
                                        "INSERT INTO qvr.userinfo (OID, USERID, NAME) VALUES ('KEPT1', 'kept', 'kept');")));
        {
            QFile f(connectionFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray text = f.readAll();
            text.replace(connectionPassword().toUtf8(), "kov%^&*");
            f.close();
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        QCOMPARE(connectionPassword(), QStringLiteral("kov%^&*"));
        QVERIFY(connectsOverTcp(QStringLiteral("qvr_db"), QStringLiteral("kov%^&*")));
        QVERIFY(runScript({QStringLiteral("stop"), m_dataDir}));

        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        QVERIFY(!serverProcessLeft());
        const QString password = connectionPassword();
        QVERIFY2(password.size() >= 32, qPrintable(password));
        QVERIFY(ownerOnly(connectionFile()));
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        QVERIFY(!connectsOverTcp(QStringLiteral("qvr_db"), QStringLiteral("kov%^&*")));
        const QString kept =
            programValue(QStringLiteral("SELECT NAME FROM userinfo WHERE OID = 'KEPT1'"), password).toString();
        QCOMPARE(kept, QStringLiteral("kept"));
    }

    // A lost or wrong Database/admin.cnf locks nobody out: the next
    // preparation gives root a new password through a server of its own on
    // the owner-only socket, writes it down owner-only, and leaves no server
    // running; the program's account and the data are as they were.
    void lostAdminFileIsMade_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("deleted") << QByteArray();
        QTest::newRow("a wrong password") << QByteArray("[client]\nuser=root\npassword=notTheRightOne\n");
    }
    void lostAdminFileIsMade()
    {
        QFETCH(QByteArray, content);
        const QString before = adminPassword();
        const QString account = connectionPassword();
        QVERIFY(!before.isEmpty());
        QVERIFY(QFile::remove(adminFile()));
        if (!content.isEmpty()) {
            QFile f(adminFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        QVERIFY(!serverProcessLeft());
        const QString after = adminPassword();
        QVERIFY2(after.size() >= 20 && after != before, qPrintable(after));
        QVERIFY(ownerOnly(adminFile()));
        QCOMPARE(connectionPassword(), account);

        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        QVERIFY(connectsOverTcp(QStringLiteral("root"), after));
        QVERIFY(!connectsOverTcp(QStringLiteral("root"), before));
        QVERIFY(databaseServes());
        const ConnectionParameters params{{QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
                                          {QStringLiteral("Port"), QString::number(port())},
                                          {QStringLiteral("Database"), QStringLiteral("qvr")},
                                          {QStringLiteral("User_Name"), QStringLiteral("qvr_db")}};
        QCOMPARE(reset_admin_password_as(params, QStringLiteral("root"), after, 10), AdminResetResult::Done);
    }

    // A preparation that fails, wherever it fails, stops every server it
    // started: the one with the grant tables skipped, the one that listens
    // on its socket alone. The next one finishes the work.
    void failedPreparationLeavesNoServer_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<bool>("connectionFileBlocked");
        QTest::newRow("while root gets its password") << "root-reset" << false;
        QTest::newRow("after the account's password") << "account" << false;
        QTest::newRow("connection file can't be written") << "" << true;
    }
    void failedPreparationLeavesNoServer()
    {
        QFETCH(QString, failAt);
        QFETCH(bool, connectionFileBlocked);
        // With admin.cnf lost, root's new password is set on the way.
        QVERIFY(QFile::remove(adminFile()));
        QByteArray connection;
        if (connectionFileBlocked) {
            QFile f(connectionFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            connection = f.readAll();
            f.close();
            QVERIFY(f.remove());
            QVERIFY(QDir().mkdir(connectionFile()));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!failAt.isEmpty())
            env.insert(QStringLiteral("QUORVIC_DB_FAIL_AT"), failAt);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(script(), {QStringLiteral("folder"), m_folder.path()});
        QVERIFY(p.waitForFinished(300000));
        QVERIFY(p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0);
        QVERIFY(!serverProcessLeft());
        QVERIFY(!local_server_answers(m_dataDir));

        if (connectionFileBlocked) {
            QVERIFY(QDir().rmdir(connectionFile()));
            QFile f(connectionFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(connection);
        }
        QVERIFY(runScript({QStringLiteral("folder"), m_folder.path()}));
        QVERIFY(!serverProcessLeft());
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        QVERIFY(connectsOverTcp(QStringLiteral("root"), adminPassword()));
        QVERIFY(databaseServes());
    }

    // The folder's server is stopped (SIGSTOP: a hung machine, a debugger)
    // when the user closes the main window: the process ends within seconds
    // all the same (the server it started is killed; InnoDB recovers at the
    // next start) and frees its lock; a start right after starts the server
    // again, the only one on the data folder, and shows the main window.
    void quitWithItsServerStopped()
    {
        const QString go = QStringLiteral("probe_close");
        QFile::remove(m_folder.path() + QLatin1Char('/') + go);
        QProcess *p = startProgram({m_probe}, m_folder.path(), QStringLiteral("quitwhen ") + go);
        QStringList lines;
        const auto said = [p, &lines](const QString &line) {
            while (p->canReadLine())
                lines << QString::fromUtf8(p->readLine()).trimmed();
            return lines.contains(line);
        };
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("shown")) || p->state() == QProcess::NotRunning, 90000);
        QVERIFY2(said(QStringLiteral("shown")), qPrintable(lines.join(u'\n')));
        const qint64 server = serverPid();
        QCOMPARE(parent_of(server), p->processId());
        QVERIFY(stop_process(server));
        auto goOn = qScopeGuard([server] { ::kill(pid_t(server), SIGCONT); });

        QElapsedTimer sinceClose;
        sinceClose.start();
        QFile mark(m_folder.path() + QLatin1Char('/') + go);
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        p->waitForFinished(30000);
        const qint64 took = sinceClose.elapsed();
        qInfo("the process ended %lld ms after the close", took);
        QVERIFY2(said(QStringLiteral("close asked")), qPrintable(lines.join(u'\n')));
        QVERIFY2(p->state() == QProcess::NotRunning && took < 5000,
                 qPrintable(QStringLiteral("the process ran on %1 ms after the close").arg(took)));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QVERIFY(!alive(server));
        InstanceLock lock;
        QCOMPARE(lock.tryLock(), InstanceLock::Result::Acquired);
        lock.unlock();

        QProcess *next = startProgram({m_program}, m_folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp() || next->state() == QProcess::NotRunning, 90000);
        QVERIFY(mainWindowUp());
        QVERIFY(databaseServes());
        const QList<qint64> servers = serverProcesses();
        QCOMPARE(servers.size(), 1);
        QCOMPARE(parent_of(servers.first()), next->processId());
        QVERIFY(closeProgram(next));
        QTRY_VERIFY_WITH_TIMEOUT(!serverProcessLeft(), 60000);
    }

    // The folder's server ends while the program runs (its process killed,
    // as a crash or the machine's memory killer would): the program starts
    // it again as at its start, once it finds its link down, the only server
    // on the data folder, and tells the user; the next save is written to
    // it. At the program's end that server stops with it.
    void killedServerIsStartedAgain()
    {
        ProbeLines probe{};
        QProcess *p = startServerDown(probe, QStringLiteral("probe_down"));
        QVERIFY2(p, qPrintable(probe.lines.join(u'\n')));
        const qint64 server = serverPid();
        QCOMPARE(parent_of(server), p->processId());
        QVERIFY(::kill(pid_t(server), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!serverProcessLeft(), 30000);
        QVERIFY(mark(QStringLiteral("probe_down")));

        // Told once it is back: the link is up again.
        QTRY_VERIFY_WITH_TIMEOUT(
            !probe.said(QStringLiteral("told")).filter(QStringLiteral("다시 시작했습니다")).isEmpty() || probe.ended(),
            120000);
        QVERIFY2(!probe.said(QStringLiteral("told")).filter(QStringLiteral("다시 시작했습니다")).isEmpty(),
                 qPrintable(probe.lines.join(u'\n')));
        const QList<qint64> servers = serverProcesses();
        QCOMPARE(servers.size(), 1);
        QCOMPARE(parent_of(servers.first()), p->processId());
        QVERIFY(mark(QStringLiteral("probe_down.again")));
        QTRY_VERIFY_WITH_TIMEOUT(!probe.said(QStringLiteral("second")).isEmpty() || probe.ended(), 60000);
        QCOMPARE(probe.said(QStringLiteral("second")), QStringList{QStringLiteral("second saved")});
        QCOMPARE(programValue(QStringLiteral("SELECT COUNT(*) FROM addr WHERE OID = 'p%1:second'")
                                  .arg(p->processId())),
                 QVariant(1));

        QVERIFY(closeProgram(p));
        QTRY_VERIFY_WITH_TIMEOUT(!serverProcessLeft(), 60000);
    }

    // The folder's server is stopped (SIGSTOP: a debugger, a hung machine)
    // while the program runs: its link is down and tried again and again,
    // but no second server is started beside it, nothing is said of one;
    // once the server goes on, the next save is written to it.
    void stoppedServerIsNotJoined()
    {
        ProbeLines probe{};
        QProcess *p = startServerDown(probe, QStringLiteral("probe_stopped"));
        QVERIFY2(p, qPrintable(probe.lines.join(u'\n')));
        const qint64 server = serverPid();
        QVERIFY(stop_process(server));
        auto goOn = qScopeGuard([server] { ::kill(pid_t(server), SIGCONT); });
        QVERIFY(mark(QStringLiteral("probe_stopped")));
        QTRY_VERIFY_WITH_TIMEOUT(!probe.said(QStringLiteral("first")).isEmpty() || probe.ended(), 120000);
        QVERIFY2(probe.said(QStringLiteral("first")).value(0).startsWith(QStringLiteral("first failed")),
                 qPrintable(probe.lines.join(u'\n')));
        // Tried three times since the save failed, with the server still there.
        const int tries = int(probe.said(QStringLiteral("tried")).size());
        QTRY_VERIFY_WITH_TIMEOUT(probe.said(QStringLiteral("tried")).size() >= tries + 3 || probe.ended(),
                                 120000);
        QCOMPARE(serverProcesses(), QList<qint64>{server});
        QVERIFY2(probe.said(QStringLiteral("told")).filter(QStringLiteral("다시 시작")).isEmpty(),
                 qPrintable(probe.lines.join(u'\n')));

        goOn.dismiss();
        const int ups = int(probe.said(QStringLiteral("up")).size());
        QVERIFY(::kill(pid_t(server), SIGCONT) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(probe.said(QStringLiteral("up")).size() > ups || probe.ended(), 60000);
        QVERIFY(mark(QStringLiteral("probe_stopped.again")));
        QTRY_VERIFY_WITH_TIMEOUT(!probe.said(QStringLiteral("second")).isEmpty() || probe.ended(), 60000);
        QCOMPARE(probe.said(QStringLiteral("second")), QStringList{QStringLiteral("second saved")});
        QCOMPARE(serverProcesses(), QList<qint64>{server});
        QVERIFY(closeProgram(p));
        QTRY_VERIFY_WITH_TIMEOUT(!serverProcessLeft(), 60000);
    }

    // The server started again can't start (its port taken meanwhile by
    // another program): the user is told why, with its log, and it is not
    // started again at every try of the link that follows.
    void restartThatFailsIsTold()
    {
        ProbeLines probe{};
        QProcess *p = startServerDown(probe, QStringLiteral("probe_failed"));
        QVERIFY2(p, qPrintable(probe.lines.join(u'\n')));
        const qint64 server = serverPid();
        const int starts = serverStarts();
        // The program is held meanwhile, so that it finds the port taken
        // whenever it first looks at its server.
        QVERIFY(stop_process(p->processId()));
        auto goOn = qScopeGuard([p] { ::kill(pid_t(p->processId()), SIGCONT); });
        QVERIFY(::kill(pid_t(server), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!serverProcessLeft(), 30000);
        QTcpServer squatter;
        QTRY_VERIFY_WITH_TIMEOUT(
            squatter.isListening() || squatter.listen(QHostAddress::LocalHost, quint16(port())), 30000);
        goOn.dismiss();
        QVERIFY(::kill(pid_t(p->processId()), SIGCONT) == 0);
        QVERIFY(mark(QStringLiteral("probe_failed")));

        const auto failure = [&probe] {
            return probe.said(QStringLiteral("told")).filter(QStringLiteral("시작 중에 끝났습니다"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(!failure().isEmpty() || probe.ended(), 120000);
        QVERIFY2(!failure().isEmpty(), qPrintable(probe.lines.join(u'\n')));
        QVERIFY2(failure().first().contains(m_dataDir + QStringLiteral("/error.log")),
                 qPrintable(failure().first()));
        const int tries = int(probe.said(QStringLiteral("tried")).size());
        QTRY_VERIFY_WITH_TIMEOUT(probe.said(QStringLiteral("tried")).size() >= tries + 3 || probe.ended(),
                                 60000);
        QCOMPARE(serverStarts(), starts + 1);
        QVERIFY(!serverProcessLeft());
        QVERIFY(closeProgram(p));
    }

    // A server of the folder that is stopped (SIGSTOP) and so does not
    // answer is never joined by a second server on the same data: the
    // program's start and scripts/db (start, folder) say at once which
    // process it is and what to do, and start nothing; the stopped server
    // is left as it is and serves once it goes on.
    void noSecondServerBesideAStoppedOne_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("the program's start") << QStringLiteral("program");
        QTest::newRow("scripts/db start") << QStringLiteral("start");
        QTest::newRow("scripts/db folder") << QStringLiteral("folder");
    }
    void noSecondServerBesideAStoppedOne()
    {
        QFETCH(QString, road);
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        const qint64 server = serverPid();
        QVERIFY(stop_process(server));
        auto goOn = qScopeGuard([server] { ::kill(pid_t(server), SIGCONT); });

        QElapsedTimer clock;
        clock.start();
        QString told;
        if (road == QLatin1String("program")) {
            LocalDatabaseServer own(LocalServerPlace{m_dataDir, port()});
            QCOMPARE(own.start(120000), LocalDatabaseServer::Outcome::Failed);
            QVERIFY(!own.startedHere());
            QCOMPARE(own.failure(), LocalDatabaseServer::Failure::OtherServerStopped);
            // Its command line names the folder: the start may offer to end it.
            QCOMPARE(own.stoppedServer(), server);
            QVERIFY(!own.reasonInLog());
            told = own.errorString();
            QVERIFY2(told.contains(QStringLiteral("멈춘")), qPrintable(told));
        } else {
            QProcess run;
            run.start(script(), road == QLatin1String("start")
                                    ? QStringList{QStringLiteral("start"), m_dataDir, QString::number(port())}
                                    : QStringList{QStringLiteral("folder"), m_folder.path()});
            QVERIFY(run.waitForFinished(300000));
            told = QString::fromUtf8(run.readAllStandardError());
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() != 0, qPrintable(told));
            // In the program's words too, beside the command that ends it.
            QVERIFY2(told.contains(QStringLiteral("is stopped")) && told.contains(QStringLiteral("멈춘 채"))
                         && told.contains(QStringLiteral("db stop ") + m_dataDir),
                     qPrintable(told));
        }
        QVERIFY2(told.contains(QString::number(server)), qPrintable(told));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(serverProcesses(), QList<qint64>{server});

        goOn.dismiss();
        ::kill(pid_t(server), SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(local_server_answers(m_dataDir), 30000);
        QVERIFY(databaseServes());
    }

    // scripts/db stop ends only a process that serves the data folder: the
    // pid file a killed server left behind names, after a while, any
    // process (after a reboot, one of another command). That one keeps
    // running, the stop does not wait on it, and a server that runs is
    // still stopped.
    void stopEndsOnlyTheFoldersServer_data()
    {
        QTest::addColumn<bool>("serverRunning");
        QTest::newRow("no server, a stale pid file") << false;
        QTest::newRow("the server runs, its pid file names another process") << true;
    }
    void stopEndsOnlyTheFoldersServer()
    {
        QFETCH(bool, serverRunning);
        QProcess other;
        other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(other.waitForStarted());
        auto endOther = qScopeGuard([&other] {
            other.kill();
            other.waitForFinished();
        });
        if (serverRunning)
            QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        QVERIFY(serverRunning == serverProcessLeft());
        {
            QFile pidFile(m_dataDir + QStringLiteral("/mariadbd.pid"));
            QVERIFY(pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            pidFile.write(QByteArray::number(other.processId()) + '\n');
        }

        QElapsedTimer clock;
        clock.start();
        QVERIFY(runScript({QStringLiteral("stop"), m_dataDir}));
        QCOMPARE(other.state(), QProcess::Running);
        QVERIFY(alive(other.processId()));
        // The stop waits 30 s for a server that does not end; it has none to wait for.
        QVERIFY2(clock.elapsed() < 25000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!serverProcessLeft());
        QVERIFY(!local_server_answers(m_dataDir));
    }

    // scripts/db stop, the remedy the script names for a folder whose server
    // is stopped (SIGSTOP: a hung machine, a debugger), says what it does
    // and lets the server go on to its clean shutdown, within seconds: it
    // is not killed.
    void stopEndsAStoppedServerCleanly()
    {
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        const qint64 server = serverPid();
        QVERIFY(stop_process(server));
        auto goOn = qScopeGuard([server] { ::kill(pid_t(server), SIGCONT); });
        const int shutdowns = cleanShutdowns();

        QElapsedTimer clock;
        clock.start();
        QProcess run;
        run.start(script(), {QStringLiteral("stop"), m_dataDir});
        QVERIFY(run.waitForFinished(120000));
        const qint64 took = clock.elapsed();
        const QString said = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(said));
        // Ended (its parent, gone, may leave it unreaped a while).
        QVERIFY2(!serverProcesses().contains(server), qPrintable(said));
        goOn.dismiss();
        QVERIFY2(said.contains(QStringLiteral("is stopped")) && said.contains(QString::number(server)),
                 qPrintable(said));
        QCOMPARE(cleanShutdowns(), shutdowns + 1);
        // Ended cleanly before the bound that kills a server that does not
        // end (20 s on).
        QVERIFY2(took < 20000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QVERIFY(!serverProcessLeft());
    }

    // A start that finds its folder's server left stopped can't reach its
    // database. It says so, naming the process, and offers with a button to
    // end it (checked again then to be the folder's server) and to start a
    // server of its own; declined, the start ends there, without a login
    // that could not work, and leaves the stopped server as it is. Its
    // message sends the user to no log: nothing of this was written to one.
    void startBesideAStoppedServer_data()
    {
        QTest::addColumn<bool>("endIt");
        // Ended first: the end of this process's start counts once.
        QTest::newRow("the user ends the stopped server") << true;
        QTest::newRow("the user declines") << false;
    }
    void startBesideAStoppedServer()
    {
        QFETCH(bool, endIt);
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        const qint64 server = serverPid();
        QVERIFY(stop_process(server));
        auto goOn = qScopeGuard([server] { ::kill(pid_t(server), SIGCONT); });
        const int shutdowns = cleanShutdowns();

        // The login asks for the password: no silent check goes to the
        // stopped server meanwhile, and the start that goes on shows the
        // login dialog.
        QFile ini(m_folder.path() + QStringLiteral("/system/address.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray settings = ini.readAll();
        ini.close();
        auto restoreSettings = qScopeGuard([&ini, settings] {
            if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
                ini.write(settings);
            ini.close();
        });
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[USER_INFO]\r\nis_autoupgrade=0\r\nis_shownotice=0\r\nshow_login_pwd=1\r\n");
        ini.close();

        const QByteArray home = qgetenv("QUORVIC_HOME");
        qputenv("QUORVIC_HOME", QFile::encodeName(m_folder.path()));
        auto restoreHome = qScopeGuard([home] {
            if (home.isNull())
                qunsetenv("QUORVIC_HOME");
            else
                qputenv("QUORVIC_HOME", home);
        });
        dialogs::reset();
        dialogs::set_next_answer(endIt ? QMessageBox::Yes : QMessageBox::No);
        int loginDialogs = 0;
        int connectErrors = 0;
        qtest::ModalAnswerer answer([&loginDialogs, &connectErrors](QWidget *w) {
            if (auto *error = qobject_cast<ConnectErrorDialog *>(w)) {
                ++connectErrors;
                error->bcmdClose->click();
                return;
            }
            auto *login = qobject_cast<LoginDialog *>(w);
            if (!login || login->property("givenUp").toBool())
                return;
            login->setProperty("givenUp", true);
            ++loginDialogs;
            QTimer::singleShot(0, login, [login] { login->sbExit->click(); });
        });
        // A main window stand-in ends the event loop once it shows.
        struct ShowWatch : QObject
        {
            int shown = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Show && shown++ == 0)
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return false;
            }
        } watch;
        StartupHooks hooks;
        hooks.createMainWindow = [&watch]() -> QWidget * {
            auto *w = new QWidget;
            w->installEventFilter(&watch);
            return w;
        };
        int rc = -1;
        {
            InstanceLock lock;
            rc = run_startup({QStringLiteral("quorvic")}, lock, hooks);
        }

        const QStringList told = dialogs::messages();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("멈춘")) && told.first().contains(QString::number(server))
                     && told.first().contains(QStringLiteral("끝내고 서버를 다시 시작할까요?")),
                 qPrintable(told.first()));
        // One question: nothing has failed before the user chose, and no
        // refusal to start a server comes before the offer to start one.
        QVERIFY2(!told.first().contains(QStringLiteral("못했습니다"))
                     && !told.first().contains(QStringLiteral("하나 더 시작하지 않습니다"))
                     && told.first().count(QLatin1Char('?')) == 1,
                 qPrintable(told.first()));
        QVERIFY2(!told.first().contains(QStringLiteral("error.log")), qPrintable(told.first()));
        QCOMPARE(rc, 0);
        QCOMPARE(connectErrors, 0);
        if (!endIt) {
            QCOMPARE(loginDialogs, 0);
            QCOMPARE(watch.shown, 0);
            QCOMPARE(serverProcesses(), QList<qint64>{server});
            return;
        }
        // Ended with its clean shutdown; the start went on with a server of
        // its own to the login, and its end stopped that server.
        QVERIFY(!serverProcesses().contains(server));
        QVERIFY2(cleanShutdowns() > shutdowns, qPrintable(QString::number(cleanShutdowns())));
        QCOMPARE(loginDialogs, 1);
        QCOMPARE(watch.shown, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!serverProcessLeft(), 30000);
    }

    // The end of a program whose folder's server is busy with many small
    // writes, as an import makes them, while two sends are in library calls
    // that never come back: the process ends within seconds, and the
    // server, healthy, gets the time of its clean shutdown within the end's
    // bound: its next start has nothing to recover.
    void endStopsABusyServerCleanly()
    {
        const QStringList libraries{QStringLiteral("libappsmscall.so"), QStringLiteral("libappmmscall.so"),
                                    QStringLiteral("libxroshotsdk.so")};
        const QString go = QStringLiteral("probe_close");
        const QStringList made{go,
                               QStringLiteral("surem_standin.json"),
                               QStringLiteral("xroshot_standin.json"),
                               QStringLiteral("surem_standin.log"),
                               QStringLiteral("xroshot_standin.log"),
                               QStringLiteral("standin_waiting.log")};
        auto removeMade = [this, libraries, made] {
            for (const QString &name : libraries + made)
                QFile::remove(m_folder.path() + QLatin1Char('/') + name);
        };
        removeMade();
        auto removeAfter = qScopeGuard(removeMade);
        for (const QString &name : libraries)
            QVERIFY(QFile::copy(QStringLiteral(QUORVIC_MESSAGING_STANDINS "/") + name,
                                m_folder.path() + QLatin1Char('/') + name));
        const auto writeScript = [this](const char *name, const QByteArray &json) {
            QFile f(m_folder.path() + QLatin1Char('/') + QLatin1String(name));
            return f.open(QIODevice::WriteOnly) && f.write(json) == json.size();
        };
        QVERIFY(writeScript("surem_standin.json",
                            R"({"accounts": {"coop01": {"password": "pw1", "balance": 100000}},)"
                            R"( "delay_ms": 600000})"));
        QVERIFY(writeScript("xroshot_standin.json", R"({"accounts": {"xr01": "xpw"}, "hang_ms": 600000})"));

        QProcess *p = startProgram({m_probe}, m_folder.path(), QStringLiteral("hungsends ") + go);
        QStringList lines;
        const auto said = [p, &lines](const QString &line) {
            while (p->canReadLine())
                lines << QString::fromUtf8(p->readLine()).trimmed();
            return lines.contains(line);
        };
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("in library")) || p->state() == QProcess::NotRunning,
                                 90000);
        QVERIFY2(said(QStringLiteral("in library")), qPrintable(lines.join(u'\n')));
        const qint64 server = serverPid();
        QCOMPARE(parent_of(server), p->processId());

        // Small commits one after another, until the server goes.
        auto *load = new QProcess(this);
        m_started << load;
        load->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        load->setStandardOutputFile(QProcess::nullDevice());
        load->start(QStringLiteral("mariadb"), {QStringLiteral("--defaults-file=") + adminFile(),
                                                QStringLiteral("--protocol=socket"),
                                                QStringLiteral("--socket=") + m_dataDir + QStringLiteral("/sock"),
                                                QStringLiteral("qvr")});
        QVERIFY(load->waitForStarted(10000));
        load->write("CREATE OR REPLACE TABLE end_load (ID INT AUTO_INCREMENT PRIMARY KEY, T VARCHAR(400)) "
                    "ENGINE=InnoDB;\n"
                    "DELIMITER //\n"
                    "CREATE OR REPLACE PROCEDURE end_load_run() BEGIN LOOP "
                    "INSERT INTO end_load (T) SELECT REPEAT('가', 300) FROM seq_1_to_50; END LOOP; END //\n"
                    "DELIMITER ;\n"
                    "CALL end_load_run();\n");
        load->closeWriteChannel();
        const auto written = [this] {
            return programValue(QStringLiteral("SELECT MAX(ID) FROM end_load")).toLongLong();
        };
        QTRY_VERIFY_WITH_TIMEOUT(written() >= 20000 || load->state() == QProcess::NotRunning, 120000);
        QVERIFY2(load->state() == QProcess::Running, "the writes run until the server goes");
        const int shutdowns = cleanShutdowns();

        QElapsedTimer sinceClose;
        sinceClose.start();
        QFile mark(m_folder.path() + QLatin1Char('/') + go);
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        p->waitForFinished(30000);
        const qint64 took = sinceClose.elapsed();
        qInfo("the process ended %lld ms after the close", took);
        QVERIFY2(said(QStringLiteral("close asked")), qPrintable(lines.join(u'\n')));
        QVERIFY2(p->state() == QProcess::NotRunning && took < 5000,
                 qPrintable(QStringLiteral("the process ran on %1 ms after the close").arg(took)));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QVERIFY(!serverProcesses().contains(server));
        QCOMPARE(cleanShutdowns(), shutdowns + 1);

        // Its next start recovers nothing.
        const QString logPath = m_dataDir + QStringLiteral("/error.log");
        const qint64 before = QFileInfo(logPath).size();
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(before));
        const QByteArray started = log.readAll();
        QVERIFY2(!started.contains("crash recovery"), started.constData());
        QVERIFY(adminSql(QStringLiteral("DROP PROCEDURE qvr.end_load_run; DROP TABLE qvr.end_load")));
    }

    // The buffer pool of the folder's server: its tables with room to
    // spare, at most a quarter of the machine's memory, never below 256 MiB.
    void bufferPoolForTheTables_data()
    {
        QTest::addColumn<qint64>("tablesMiB");
        QTest::addColumn<qint64>("memoryMiB");
        QTest::addColumn<qint64>("poolMiB");
        QTest::newRow("a new folder") << qint64(0) << qint64(16384) << qint64(256);
        QTest::newRow("a small office") << qint64(100) << qint64(16384) << qint64(256);
        QTest::newRow("just past the default") << qint64(120) << qint64(16384) << qint64(384);
        QTest::newRow("a million members") << qint64(750) << qint64(16384) << qint64(1152);
        QTest::newRow("a quarter of the memory at most") << qint64(750) << qint64(2048) << qint64(512);
        QTest::newRow("a small machine keeps the default") << qint64(750) << qint64(512) << qint64(256);
        QTest::newRow("memory not known") << qint64(750) << qint64(0) << qint64(256);
        QTest::newRow("large tables, large machine") << qint64(20000) << qint64(65536) << qint64(16384);
    }
    void bufferPoolForTheTables()
    {
        QFETCH(qint64, tablesMiB);
        QFETCH(qint64, memoryMiB);
        QFETCH(qint64, poolMiB);
        QCOMPARE(buffer_pool_bytes(tablesMiB << 20, memoryMiB << 20), poolMiB << 20);
    }

    // The server the program starts for its folder, and the one scripts/db
    // starts on the same data, have the pool of the folder's tables as they
    // are on this machine: the least one for a folder just prepared, a
    // larger one once the tables have grown past it.
    void startedServerHoldsItsTables()
    {
        const qint64 memory = machine_memory_bytes();
        QVERIFY(memory > 0);
        const LocalServerPlace place{m_dataDir, port()};
        auto pool = [this] { return programValue(QStringLiteral("SELECT @@innodb_buffer_pool_size")).toLongLong(); };
        {
            LocalDatabaseServer server(place);
            QCOMPARE(server.start(), LocalDatabaseServer::Outcome::Started);
            QCOMPARE(pool(), qint64(256) << 20);
            // About 200 MB of member rows.
            QVERIFY(adminSql(QStringLiteral(
                "USE qvr; CREATE TABLE pool_probe (ID INT PRIMARY KEY, T VARCHAR(400)) ENGINE=InnoDB; "
                "INSERT INTO pool_probe SELECT seq, REPEAT('가', 300) FROM seq_1_to_200000;")));
            server.stop();
        }
        const qint64 tables = database_table_bytes(m_dataDir);
        QVERIFY2(tables > (qint64(180) << 20), qPrintable(QString::number(tables)));
        const qint64 wanted = buffer_pool_bytes(tables, memory);
        QVERIFY2(wanted >= tables || wanted == memory / 4 / (qint64(128) << 20) * (qint64(128) << 20),
                 qPrintable(QString::number(wanted)));
        if (memory / 4 > (qint64(512) << 20))
            QVERIFY2(wanted > (qint64(256) << 20), qPrintable(QString::number(wanted)));
        {
            LocalDatabaseServer server(place);
            QCOMPARE(server.start(), LocalDatabaseServer::Outcome::Started);
            QCOMPARE(pool(), wanted);
            server.stop();
        }
        QVERIFY(runScript({QStringLiteral("start"), m_dataDir, QString::number(port())}));
        QCOMPARE(pool(), wanted);
        QVERIFY(adminSql(QStringLiteral("DROP TABLE qvr.pool_probe")));
    }

    // Which connections are the folder's own server's. A program folder that
    // points at another server (the tests' own, a central one) starts nothing.
    void ownServerOnlyForTheFolders_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QByteArray>("portFile");
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<bool>("own");
        QTest::newRow("loopback, the folder's port") << "127.0.0.1" << "3417" << QByteArray("3417\n") << true << true;
        QTest::newRow("surrounding blanks") << " 127.0.0.1 " << "3417" << QByteArray("3417") << true << true;
        // The server listens on 127.0.0.1 alone, and the driver takes
        // localhost to the system's default socket: none of these reach it.
        QTest::newRow("another loopback address") << "127.0.0.2" << "3417" << QByteArray("3417") << true << false;
        QTest::newRow("IPv6 loopback") << "::1" << "3417" << QByteArray("3417") << true << false;
        QTest::newRow("localhost") << "localhost" << "3417" << QByteArray("3417") << true << false;
        QTest::newRow("no port: the driver's default") << "127.0.0.1" << "" << QByteArray("3306") << true << true;
        QTest::newRow("another port (a test server)") << "127.0.0.1" << "3418" << QByteArray("3417") << true << false;
        QTest::newRow("another machine") << "192.0.2.7" << "3417" << QByteArray("3417") << true << false;
        QTest::newRow("no server named") << "" << "3417" << QByteArray("3417") << true << false;
        QTest::newRow("no port file") << "127.0.0.1" << "3417" << QByteArray() << true << false;
        QTest::newRow("data folder never initialised") << "127.0.0.1" << "3417" << QByteArray("3417") << false << false;
    }

    void ownServerOnlyForTheFolders()
    {
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QByteArray, portFile);
        QFETCH(bool, initialised);
        QFETCH(bool, own);
        qtest::TempProgramFolder home;
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkpath(home.filePath(initialised ? QStringLiteral("Database/mysql/mysql")
                                                        : QStringLiteral("Database/mysql"))));
        if (!portFile.isEmpty())
            QVERIFY(home.writeFile(QStringLiteral("Database/port"), portFile));
        const ConnectionParameters params{{QStringLiteral("Server"), server},
                                          {QStringLiteral("Port"), port},
                                          {QStringLiteral("Database"), QStringLiteral("qvr")}};
        const std::optional<LocalServerPlace> place = own_database_server(params);
        QCOMPARE(place.has_value(), own);
        if (place) {
            QCOMPARE(place->dataDir, QFileInfo(home.filePath(QStringLiteral("Database/mysql"))).canonicalFilePath());
            QCOMPARE(place->port, portFile.trimmed().toInt());
        }
    }
};

QTEST_MAIN(TestLocalDatabase)
#include "tst_local_database.moc"
