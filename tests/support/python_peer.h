#pragma once

// A simulated peer written in python3 (tests/peers) on 127.0.0.1: it prints
// "READY port=<n>" once it listens, takes one command a line on its input
// and answers each with a line "OK ..." or "ERR ...", and reports what it
// received as further lines. Every wait is bounded.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

namespace qtest {

class PythonPeer
{
public:
    PythonPeer(const QString &script, const QStringList &arguments)
    {
        m_server.setProgram(QStringLiteral("/usr/bin/python3"));
        m_server.setArguments(QStringList{QStringLiteral(QUORVIC_PEERS_DIR "/") + script} + arguments);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted(30000))
            return;
        static const QRegularExpression ready(QStringLiteral("^READY port=(\\d+)$"));
        const bool readySeen = QTest::qWaitFor(
            [&] {
                pump();
                for (const QString &l : std::as_const(m_lines))
                    if (const auto m = ready.match(l); m.hasMatch())
                        m_port = m.captured(1).toInt();
                return m_port > 0;
            },
            30000);
        if (!readySeen)
            m_port = 0;
    }
    ~PythonPeer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.write("quit\n");
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished(3000);
            }
        }
    }
    PythonPeer(const PythonPeer &) = delete;
    PythonPeer &operator=(const PythonPeer &) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }

    // Sends a command and waits until the peer has done it.
    bool command(const QString &cmd, int timeoutMs = 20000)
    {
        pump();
        const int before = count(QStringLiteral("OK "));
        m_server.write(cmd.toUtf8() + '\n');
        return QTest::qWaitFor(
                   [&] {
                       pump();
                       return count(QStringLiteral("OK ")) > before || count(QStringLiteral("ERR ")) > 0;
                   },
                   timeoutMs)
               && count(QStringLiteral("ERR ")) == 0;
    }

protected:
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &l : m_lines)
            if (l.startsWith(prefix))
                ++n;
        return n;
    }
    void pump()
    {
        m_buffer += m_server.readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }

    QStringList m_lines;

private:
    QProcess m_server;
    QByteArray m_buffer;
    int m_port = 0;
};

} // namespace qtest
