/*
 * Runs a Python FTP script as a child process over a temporary folder of one-byte files, learns
 * its listening port from the script's first output line, and gives tests an account that points
 * at it. port() and account() mean something only after start() returned true; the destructor ends
 * the process.
 */
#pragma once

// A real FTP server (pyftpdlib) on 127.0.0.1 serving a folder of fixture files.
#include "shell/maintenance/update_check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qtest {

// pyftpdlib serving one folder of fixture files to one account.
class FtpServer
{
public:
    bool start(const QStringList &files)
    {
        if (!m_root.isValid())
            return false;
        // Each name becomes a file holding the single byte "x"; a file that cannot be made fails
        // start().
        for (const QString &name : files) {
            QFile f(m_root.filePath(name));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write("x");
        }
        m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
        m_proc.setArguments({QStringLiteral(QUORVIC_SOURCE_DIR "/tests/support/ftp_server.py"),
                             m_root.path(), QStringLiteral("QuorvicId"), QStringLiteral("Plimbrowet")});
        m_proc.setStandardErrorFile(QProcess::nullDevice());
        m_proc.start();
        if (!m_proc.waitForStarted(30000))
            return false;
        QElapsedTimer t;
        t.start();
        // Waits up to 60 s for one whole line, checking every 200 ms.
        while (t.elapsed() < 60000 && !m_proc.canReadLine())
            m_proc.waitForReadyRead(200);
        const QByteArray line = m_proc.readLine().trimmed();
        // A first line "PORT 2121" gives port 2121; any other line fails.
        if (!line.startsWith("PORT "))
            return false;
        m_port = line.mid(5).toInt();
        return m_port > 0;
    }
    ~FtpServer()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            // Closing stdin lets the script end by itself; it is killed only if it is still
            // running after 3 s.
            m_proc.closeWriteChannel();
            if (!m_proc.waitForFinished(3000)) {
                m_proc.kill();
                m_proc.waitForFinished(3000);
            }
        }
    }
    int port() const { return m_port; }
    quorvic::UpdateServerAccount account(const QString &password = QStringLiteral("Plimbrowet")) const
    {
        return {QStringLiteral("127.0.0.1"), QString::number(m_port), QStringLiteral("QuorvicId"), password};
    }

private:
    QTemporaryDir m_root;
    QProcess m_proc;
    int m_port = 0;
};

} // namespace qtest
