#pragma once

// The simulated network telephone (tests/peers/netphone.py) on 127.0.0.10,
// on a free port that the program then uses on 127.0.0.1. Every datagram it
// sends or receives comes back as a parsed line with its time. Every wait is
// bounded.

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace qtest {

struct PhoneDatagram
{
    bool received = false; // received by the telephone (sent by the program)
    double t = 0;          // seconds since the telephone started
    QString peer;          // address:port
    int len = 0;
    QHash<QString, QString> f; // cmd, sub, reply, err, seq, dial, disp, sms, callid (hex)

    QString operator[](const QString &name) const { return f.value(name); }
};

class NetPhonePeer
{
public:
    explicit NetPhonePeer(const QStringList &args = {})
    {
        m_phone.setProgram(QStringLiteral("/usr/bin/python3"));
        m_phone.setArguments(QStringList{QStringLiteral(QUORVIC_PEERS_DIR "/netphone.py"), QStringLiteral("--log"),
                                         m_dir.filePath(QStringLiteral("phone.log"))} +
                             args);
        m_phone.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_phone.start();
        if (!m_phone.waitForStarted(30000))
            return;
        static const QRegularExpression ready(QStringLiteral("^READY port=(\\d+)$"));
        // A telephone that never says READY keeps port 0, which the tests check.
        (void)QTest::qWaitFor(
            [&] {
                pump();
                for (const QString &l : std::as_const(m_lines)) {
                    const auto m = ready.match(l);
                    if (m.hasMatch())
                        m_port = m.captured(1).toInt();
                }
                return m_port > 0;
            },
            60000);
    }
    ~NetPhonePeer()
    {
        if (m_phone.state() != QProcess::NotRunning) {
            m_phone.write("quit\n");
            if (!m_phone.waitForFinished(3000)) {
                m_phone.kill();
                m_phone.waitForFinished(3000);
            }
        }
    }

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }

    // Sends a control command and waits until the telephone has done it.
    bool command(const QString &cmd, int timeoutMs = 30000)
    {
        m_phone.write(cmd.toUtf8() + '\n');
        const QString done = QStringLiteral("OK ") + cmd.trimmed();
        return QTest::qWaitFor(
            [&] {
                pump();
                return m_lines.contains(done);
            },
            timeoutMs);
    }

    // Every datagram the telephone has reported so far, in order. Its lines
    // come through a pipe and may trail what the program already saw: read
    // after waiting for a datagram (waitForReceived) or for a later answer.
    QList<PhoneDatagram> datagrams()
    {
        pump();
        QList<PhoneDatagram> out;
        static const QRegularExpression head(QStringLiteral("^(RX|TX) t=([0-9.]+) (?:from|to)=(\\S+) len=(\\d+)(.*)$"));
        for (const QString &l : std::as_const(m_lines)) {
            const auto m = head.match(l);
            if (!m.hasMatch())
                continue;
            PhoneDatagram d;
            d.received = m.captured(1) == QLatin1String("RX");
            d.t = m.captured(2).toDouble();
            d.peer = m.captured(3);
            d.len = m.captured(4).toInt();
            const QStringList parts = m.captured(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &p : parts) {
                const qsizetype eq = p.indexOf(QLatin1Char('='));
                if (eq > 0)
                    d.f.insert(p.left(eq), QUrl::fromPercentEncoding(p.mid(eq + 1).toUtf8()));
            }
            out << d;
        }
        return out;
    }
    // What the program sent, optionally only one command.
    QList<PhoneDatagram> received(const QString &cmd = {})
    {
        QList<PhoneDatagram> out;
        for (const PhoneDatagram &d : datagrams()) {
            if (d.received && (cmd.isEmpty() || d[QStringLiteral("cmd")] == cmd))
                out << d;
        }
        return out;
    }
    bool waitForReceived(const QString &cmd, int count, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return received(cmd).size() >= count; }, timeoutMs);
    }
    // Forgets the datagrams seen so far.
    void clear()
    {
        pump();
        m_lines.clear();
    }

private:
    void pump()
    {
        m_buffer += m_phone.readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }

    QTemporaryDir m_dir;
    QProcess m_phone;
    QByteArray m_buffer;
    QStringList m_lines;
    int m_port = 0;
};

} // namespace qtest
