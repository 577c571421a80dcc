#pragma once

#include "support/statement_relay.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

namespace qtest {

// A relay that counts the commands the program sends the server: each
// packet of the client/server protocol that begins a command (sequence
// number 0), by its command byte. Its answer and every other packet go
// through as they are.
class CommandCount
{
public:
    // What the server answers nothing to: a prepared statement's close and
    // the link's quit.
    static constexpr char kStatementClose = 0x19;
    static constexpr char kQuit = 0x01;
    static constexpr char kQuery = 0x03;

    CommandCount()
        : m_relay([this](QTcpSocket *, const QByteArray &bytes) { take(bytes); },
                  [](QTcpSocket *program, QTcpSocket *, const QByteArray &bytes) { program->write(bytes); },
                  [](QTcpSocket *) {})
    {
    }

    // Listens on 127.0.0.1 for connections to host:port; 0 when it can't.
    quint16 listen(const QString &host, quint16 port) { return m_relay.listen(host, port); }

    // The command bytes sent since the last reset, in order.
    QByteArray commands() const
    {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }
    // Those the server answers: the round trips.
    int answered() const
    {
        int n = 0;
        for (const char c : commands())
            n += (c != kStatementClose && c != kQuit) ? 1 : 0;
        return n;
    }
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_commands.clear();
    }

private:
    // One connection at a time is counted: the bytes of a packet may come in
    // pieces, so the stream is read packet by packet.
    void take(const QByteArray &bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_pending += bytes;
        while (m_pending.size() >= 4) {
            const auto length = qsizetype(quint8(m_pending[0])) | (qsizetype(quint8(m_pending[1])) << 8)
                                | (qsizetype(quint8(m_pending[2])) << 16);
            if (m_pending.size() < 4 + length)
                break;
            if (quint8(m_pending[3]) == 0 && length > 0)
                m_commands += m_pending[4];
            m_pending.remove(0, 4 + length);
        }
    }

    mutable QMutex m_mutex;
    QByteArray m_commands;
    QByteArray m_pending;
    StatementRelay m_relay; // last: its thread ends before the counts go
};

} // namespace qtest
