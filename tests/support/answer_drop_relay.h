#pragma once

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

namespace qtest {

// A TCP relay between the program and the database server, on a thread of
// its own (the program's statements wait for the server in place). Armed
// with a pattern, the first statement that matches it goes to the server,
// which does the work, but its answer never comes back: the relay closes
// that connection instead, as a link lost right after the server did it.
// Every other statement of every connection goes through as it is.
class AnswerDropRelay
{
public:
    AnswerDropRelay()
    {
        m_owner.moveToThread(&m_thread);
        m_thread.start();
    }
    ~AnswerDropRelay()
    {
        QMetaObject::invokeMethod(&m_owner, [this] { qDeleteAll(m_owner.children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    AnswerDropRelay(const AnswerDropRelay &) = delete;
    AnswerDropRelay &operator=(const AnswerDropRelay &) = delete;

    // Listens on 127.0.0.1 for connections to host:port; the port listened
    // on, 0 when none.
    quint16 listen(const QString &host, quint16 port)
    {
        quint16 own = 0;
        QMetaObject::invokeMethod(
            &m_owner,
            [&] {
                auto *server = new QTcpServer(&m_owner);
                if (!server->listen(QHostAddress::LocalHost, 0))
                    return;
                own = server->serverPort();
                QObject::connect(server, &QTcpServer::newConnection, &m_owner, [this, server, host, port] {
                    while (QTcpSocket *client = server->nextPendingConnection())
                        relay(client, host, port);
                });
            },
            Qt::BlockingQueuedConnection);
        return own;
    }

    // The answer to the next statement that matches is dropped.
    void dropAnswerTo(const QRegularExpression &statement)
    {
        QMetaObject::invokeMethod(&m_owner, [this, statement] { m_pattern = statement; },
                                  Qt::BlockingQueuedConnection);
    }
    // How many answers were dropped so far.
    int dropped() const { return m_dropped.load(); }

private:
    void relay(QTcpSocket *client, const QString &host, quint16 port)
    {
        client->setParent(&m_owner);
        auto *server = new QTcpSocket(client);
        auto early = std::make_shared<QByteArray>();
        m_dropping.insert(client, false);
        QObject::connect(server, &QTcpSocket::connected, client, [server, early] {
            server->write(*early);
            early->clear();
        });
        QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server, early] {
            const QByteArray bytes = client->readAll();
            if (!m_pattern.pattern().isEmpty() && m_pattern.match(QString::fromUtf8(bytes)).hasMatch()) {
                m_pattern = QRegularExpression();
                m_dropping[client] = true;
            }
            if (server->state() == QAbstractSocket::ConnectedState)
                server->write(bytes);
            else
                early->append(bytes);
        });
        QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
            const QByteArray bytes = server->readAll();
            if (!m_dropping.value(client)) {
                client->write(bytes);
                return;
            }
            // The server has answered: the answer is lost with the link.
            m_dropping[client] = false;
            ++m_dropped;
            server->abort();
            client->abort();
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, [this, client] {
            m_dropping.remove(client);
            client->deleteLater();
        });
        QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToHost(host, port);
    }

    QThread m_thread;
    QObject m_owner;
    QRegularExpression m_pattern;
    QHash<QTcpSocket *, bool> m_dropping;
    std::atomic<int> m_dropped{0};
};

} // namespace qtest
