#pragma once

// The simulated manager interface of an IP exchange (tests/peers/ami_server.py)
// on 127.0.0.1 and a free port: the actions the program sends come back as
// the exchange received them; commands make it send events, raw bytes and
// split or batched writes, or close its clients. Every wait is bounded.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QtTest>

namespace qtest {

class AmiServerPeer
{
public:
    AmiServerPeer(const QString &user, const QString &secret)
    {
        m_server.setProgram(QStringLiteral("/usr/bin/python3"));
        m_server.setArguments({QStringLiteral(QUORVIC_PEERS_DIR "/ami_server.py"), QStringLiteral("--user"), user,
                               QStringLiteral("--secret"), secret});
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
    ~AmiServerPeer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.write("quit\n");
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished(3000);
            }
        }
    }

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }

    // Sends a command and waits until the exchange has done it.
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
    // The actions the exchange received, bytes as sent, in order.
    QList<QByteArray> actions()
    {
        pump();
        QList<QByteArray> out;
        for (const QString &l : std::as_const(m_lines))
            if (l.startsWith(QLatin1String("ACTION ")))
                out << QByteArray::fromPercentEncoding(l.mid(7).toLatin1());
        return out;
    }
    bool waitForActions(int n, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return actions().size() >= n; }, timeoutMs);
    }
    int connects()
    {
        pump();
        return count(QStringLiteral("CONNECT"));
    }

private:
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

    QProcess m_server;
    QByteArray m_buffer;
    QStringList m_lines;
    int m_port = 0;
};

} // namespace qtest
