#pragma once

#include "support/temp_program_folder.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QDeadlineTimer>

#include <csignal>

namespace qtest {

// A MariaDB server of one test's own on 127.0.0.1 (scripts/db), which the
// test may stop, start again and freeze without touching the server that
// the other tests share. Stopped when the object goes.
//
// The calls wait for scripts/db in place (no event loop turns), so a test
// may stop the server from inside a slot that runs between two statements.
class PrivateServer
{
public:
    PrivateServer() = default;
    ~PrivateServer()
    {
        if (const pid_t server = pid())
            ::kill(server, SIGCONT);
        if (m_started || pid())
            stop();
    }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Starts a new server with database `db` (schema and seed rows) and its
    // account `user`/`password`; false with the reason in error().
    bool create(const QString &db, const QString &user, const QString &password)
    {
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        m_datadir = m_dir.path() + QStringLiteral("/mariadb");
        m_port = freePort();
        if (m_port.isEmpty())
            return false;
        m_db = db;
        m_user = user;
        m_password = password;
        return start() && script({QStringLiteral("create"), m_datadir, db, user, password});
    }

    // Options given to the server at each start from here on (after the
    // script's own); "{port}" in them stands for the server's port.
    void setStartOptions(const QStringList &options) { m_startOptions = options; }

    bool start()
    {
        QStringList args{QStringLiteral("start"), m_datadir, m_port};
        for (QString option : m_startOptions)
            args << option.replace(QStringLiteral("{port}"), m_port);
        return m_started = script(args);
    }
    bool stop()
    {
        m_started = false;
        return script({QStringLiteral("stop"), m_datadir});
    }
    bool restart() { return stop() && start(); }
    // Started by this object and not stopped since (it may be frozen).
    bool running() const { return m_started; }

    QString port() const { return m_port; }
    // The server's socket, where root connects without a password, and the
    // test's database.
    QString socketPath() const { return m_datadir + QStringLiteral("/sock"); }
    QString database() const { return m_db; }
    // A port on 127.0.0.1 that nothing listens on; empty with the reason
    // in error() when none was found.
    QString freePort()
    {
        QString port;
        return script({QStringLiteral("port")}, &port) ? port.trimmed() : QString();
    }

    // The connection file of `home` points at this server's database.
    bool pointAt(const TempProgramFolder &home) const
    {
        return home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                              QStringLiteral("Server=127.0.0.1\r\nPort=%1\r\nDatabase=%2\r\nUser_Name=%3\r\n"
                                             "Password=%4\r\n")
                                  .arg(m_port, m_db, m_user, m_password)
                                  .toUtf8());
    }

    // Runs SQL on the server as root through the client (not through the
    // program's links), in the test's database.
    bool sql(const QString &statements, QString *output = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=socket"),
                                            QStringLiteral("--socket=") + m_datadir + QStringLiteral("/sock"),
                                            QStringLiteral("-uroot"), QStringLiteral("-N"),
                                            QStringLiteral("--default-character-set=utf8mb4"), m_db});
        p.write(statements.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return fail(QStringLiteral("mariadb did not finish"));
        }
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (output)
            *output = out;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(QString::fromUtf8(p.readAllStandardError()));
        return true;
    }
    // The rows of a query, one line each, columns joined by tabs.
    QStringList rows(const QString &query)
    {
        QString out;
        if (!sql(query, &out))
            return {QStringLiteral("<error: %1>").arg(m_error)};
        return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
    }

    pid_t pid() const
    {
        QFile f(m_datadir + QStringLiteral("/mariadbd.pid"));
        if (m_datadir.isEmpty() || !f.open(QIODevice::ReadOnly))
            return 0;
        return pid_t(f.readAll().trimmed().toLong());
    }

    // Stops the server's process (SIGSTOP): it takes connections but answers
    // nothing until thaw(). True once the process is seen stopped.
    bool freeze()
    {
        const pid_t server = pid();
        if (!server || ::kill(server, SIGSTOP) != 0)
            return fail(QStringLiteral("no server to freeze"));
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QFile st(QStringLiteral("/proc/%1/stat").arg(server));
            if (!st.open(QIODevice::ReadOnly))
                break;
            const QByteArray line = st.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'T')
                return true;
            QThread::msleep(5);
        }
        return fail(QStringLiteral("the server did not stop"));
    }
    void thaw()
    {
        if (const pid_t server = pid())
            ::kill(server, SIGCONT);
    }

    QString error() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    bool script(const QStringList &args, QString *output = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(QUORVIC_SOURCE_DIR "/scripts/db"), args);
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return fail(QStringLiteral("scripts/db %1 did not finish").arg(args.join(QLatin1Char(' '))));
        }
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (output)
            *output = out;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(QStringLiteral("scripts/db %1: %2")
                            .arg(args.join(QLatin1Char(' ')), out + QString::fromUtf8(p.readAllStandardError())));
        return true;
    }

    QTemporaryDir m_dir;
    QString m_datadir, m_port, m_db, m_user, m_password, m_error;
    QStringList m_startOptions;
    bool m_started = false;
};

} // namespace qtest
