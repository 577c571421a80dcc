#pragma once

// A TCP relay on the loopback between the program and the bench's server,
// on a thread of its own: it counts the connections made through it and the
// commands sent on them (each packet of the client/server protocol that
// begins a command, sequence number 0), and can hold every piece it passes
// for a while each way, so that the server answers as one further away
// would.

#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

namespace bench {

class CommandRelay
{
public:
    // `roundTripMs`: added to every round trip, half each way.
    explicit CommandRelay(int roundTripMs = 0) : m_halfMs(roundTripMs / 2)
    {
        m_owner.moveToThread(&m_thread);
        m_thread.start();
    }
    ~CommandRelay()
    {
        run([this] { qDeleteAll(m_owner.children()); });
        m_thread.quit();
        m_thread.wait();
    }
    CommandRelay(const CommandRelay &) = delete;
    CommandRelay &operator=(const CommandRelay &) = delete;

    // Listens on 127.0.0.1 for connections to host:port; the port, 0 when none.
    quint16 listen(const QString &host, quint16 port)
    {
        quint16 own = 0;
        run([&] {
            auto *server = new QTcpServer(&m_owner);
            if (!server->listen(QHostAddress::LocalHost, 0))
                return;
            own = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, &m_owner, [this, server, host, port] {
                while (QTcpSocket *client = server->nextPendingConnection())
                    relay(client, host, port);
            });
        });
        return own;
    }

    struct Counts
    {
        int connections = 0;
        int commands = 0;
        int answered = 0; // less a prepared statement's close and the quit
    };
    Counts counts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_counts;
    }
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_counts = {};
    }

private:
    template<typename Work>
    void run(Work &&work)
    {
        QMetaObject::invokeMethod(&m_owner, std::forward<Work>(work), Qt::BlockingQueuedConnection);
    }

    // Passes `bytes` on to `to`, after the delay.
    void pass(QTcpSocket *to, const QByteArray &bytes)
    {
        if (m_halfMs <= 0) {
            to->write(bytes);
            return;
        }
        QPointer<QTcpSocket> target(to);
        QTimer::singleShot(m_halfMs, Qt::PreciseTimer, to, [target, bytes] {
            if (target)
                target->write(bytes);
        });
    }

    void relay(QTcpSocket *client, const QString &host, quint16 port)
    {
        {
            QMutexLocker lock(&m_mutex);
            ++m_counts.connections;
        }
        client->setParent(&m_owner);
        // Each piece goes on as it comes, as the server sends it (no wait
        // for the other end's acknowledgement of the last one).
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *server = new QTcpSocket(client);
        auto early = std::make_shared<QByteArray>();
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(server, &QTcpSocket::connected, client, [this, server, early] {
            server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            pass(server, *early);
            early->clear();
        });
        QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server, early, pending] {
            const QByteArray bytes = client->readAll();
            count(*pending, bytes);
            if (server->state() == QAbstractSocket::ConnectedState)
                pass(server, bytes);
            else
                early->append(bytes);
        });
        QObject::connect(server, &QTcpSocket::readyRead, client,
                         [this, client, server] { pass(client, server->readAll()); });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(server, &QTcpSocket::disconnected, client, [this, client] {
            QTimer::singleShot(m_halfMs, client, [client] { client->disconnectFromHost(); });
        });
        server->connectToHost(host, port);
    }

    // The packets of one connection's stream, which may come in pieces.
    void count(QByteArray &pending, const QByteArray &bytes)
    {
        pending += bytes;
        QMutexLocker lock(&m_mutex);
        while (pending.size() >= 4) {
            const qsizetype length = qsizetype(quint8(pending[0])) | (qsizetype(quint8(pending[1])) << 8)
                                     | (qsizetype(quint8(pending[2])) << 16);
            if (pending.size() < 4 + length)
                break;
            if (quint8(pending[3]) == 0 && length > 0) {
                ++m_counts.commands;
                const char command = pending[4];
                if (command != 0x19 && command != 0x01)
                    ++m_counts.answered;
            }
            pending.remove(0, 4 + length);
        }
    }

    const int m_halfMs;
    mutable QMutex m_mutex;
    Counts m_counts;
    QThread m_thread;
    QObject m_owner;
};

} // namespace bench
