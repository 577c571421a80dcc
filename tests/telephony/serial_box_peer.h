#pragma once

// A pty pair (socat) with the simulated caller-ID box on one end; the
// program under test opens the other end. Every wait is bounded.

#include "support/pty_pair.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

namespace qtest {

class SerialBoxPeer
{
public:
    explicit SerialBoxPeer(const QStringList &boxArgs = {})
    {
        if (!m_pty.open())
            return;
        m_box.setProgram(QStringLiteral("/usr/bin/python3"));
        m_box.setArguments(QStringList{QStringLiteral(QUORVIC_PEERS_DIR "/serial_cid_box.py"),
                                       QStringLiteral("--port"), m_pty.deviceEnd(), QStringLiteral("--log"),
                                       m_pty.filePath(QStringLiteral("box.log"))} +
                           boxArgs);
        m_box.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_box.start();
        if (!m_box.waitForStarted(30000))
            return;
        m_ok = waitForLine(QStringLiteral("READY"), 60000);
    }
    ~SerialBoxPeer()
    {
        if (m_box.state() != QProcess::NotRunning) {
            m_box.write("quit\n");
            if (!m_box.waitForFinished(2000)) {
                m_box.kill();
                m_box.waitForFinished(2000);
            }
        }
    }

    bool ok() const { return m_ok; }
    // The end the program opens (an absolute path).
    QString programEnd() const { return m_pty.programEnd(); }

    // Sends a control command to the box and waits until it has written it.
    bool command(const QString &cmd, int timeoutMs = 30000)
    {
        m_box.write(cmd.toUtf8() + '\n');
        return waitForLine(QStringLiteral("OK ") + cmd.trimmed(), timeoutMs);
    }

    // Commands the box received so far: "letter len data" per frame, data
    // with its padding trimmed on the right.
    QStringList received()
    {
        pump();
        QStringList out;
        static const QRegularExpression rx(QStringLiteral("^RX (.) len=(\\d+) line='(.)' data='(.*)'$"));
        for (const QString &l : m_lines) {
            const auto m = rx.match(l);
            if (m.hasMatch()) {
                QString data = m.captured(4);
                while (data.endsWith(QLatin1Char(' ')))
                    data.chop(1);
                out << QStringLiteral("%1 %2 %3").arg(m.captured(1), m.captured(2), data).trimmed();
            }
        }
        return out;
    }
    // The box's own log lines of the received commands (with the line character).
    QStringList receivedRaw()
    {
        pump();
        return m_lines.filter(QRegularExpression(QStringLiteral("^RX ")));
    }
    bool waitForReceived(int count, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return received().size() >= count; }, timeoutMs);
    }
    void clearReceived()
    {
        pump();
        m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                     [](const QString &l) { return l.startsWith(QLatin1String("RX ")); }),
                      m_lines.end());
    }

private:
    void pump()
    {
        m_buffer += m_box.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }
    bool waitForLine(const QString &line, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                pump();
                const int i = m_lines.indexOf(line);
                if (i < 0)
                    return false;
                m_lines.removeAt(i);
                return true;
            },
            timeoutMs);
    }

    PtyPair m_pty;
    QProcess m_box;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_ok = false;
};

} // namespace qtest
