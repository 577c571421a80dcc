#pragma once

#include "support/statement_relay.h"

#include <QHash>
#include <QRegularExpression>

#include <atomic>

namespace qtest {

// A relay between the program and the database server. Armed with a
// pattern, the first statement that matches it goes to the server, which
// does the work, but its answer never comes back: the relay closes that
// connection instead, as a link lost right after the server did it. Every
// other statement of every connection goes through as it is.
class AnswerDropRelay
{
public:
    // Listens on 127.0.0.1 for connections to host:port; the port listened
    // on, 0 when none.
    quint16 listen(const QString &host, quint16 port) { return m_relay.listen(host, port); }

    // The answer to the next statement that matches is dropped.
    void dropAnswerTo(const QRegularExpression &statement)
    {
        m_relay.run([this, statement] { m_pattern = statement; });
    }
    // How many answers were dropped so far.
    int dropped() const { return m_dropped.load(); }

private:
    void fromProgram(QTcpSocket *client, const QByteArray &bytes)
    {
        if (!m_pattern.pattern().isEmpty() && m_pattern.match(QString::fromUtf8(bytes)).hasMatch()) {
            m_pattern = QRegularExpression();
            m_dropping[client] = true;
        }
    }
    void fromServer(QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes)
    {
        if (!m_dropping.value(client)) {
            client->write(bytes);
            return;
        }
        // The server has answered: the answer is lost with the link.
        m_dropping[client] = false;
        ++m_dropped;
        server->abort();
        client->abort();
    }

    QRegularExpression m_pattern;
    QHash<QTcpSocket *, bool> m_dropping;
    std::atomic<int> m_dropped{0};
    // Last: its thread ends before the state above goes.
    StatementRelay m_relay{[this](QTcpSocket *c, const QByteArray &b) { fromProgram(c, b); },
                           [this](QTcpSocket *c, QTcpSocket *s, const QByteArray &b) { fromServer(c, s, b); },
                           [this](QTcpSocket *c) { m_dropping.remove(c); }};
};

} // namespace qtest
