#pragma once

#include <QHash>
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

#include <functional>
#include <memory>

namespace qtest {

// A TCP relay on the loopback between the program and the database server,
// on a thread of its own (the program's statements wait for the server in
// place), for the tests and the benches alike.
//
// It counts the connections made through it and the commands sent on them
// (each packet of the client/server protocol that begins a command,
// sequence number 0, read from each connection's stream on its own), and
// can hold every piece it passes for a while each way, so that the server
// answers as one further away would. Each piece goes on as it comes (Nagle
// off both ways): no wait for the other end's acknowledgement of the last.
//
// What else it does with the bytes is its user's: `fromProgram` sees each
// piece the program sends before it goes on to the server (unless `pass`,
// when given, says no: the user keeps the piece and writes it to the server
// itself, or never); `fromServer`, when given, gets each piece of the
// server's answer and passes it on to the program (or not), else the relay
// passes it on; `closed` hears of a program's connection that ended. All of
// them run on the relay's thread, as does what run() is given.
//
// A user that keeps state for the hooks declares its relay after that state:
// the relay's thread ends, and its connections close, before the state goes.
class StatementRelay
{
public:
    using FromProgram = std::function<void(QTcpSocket *program, const QByteArray &bytes)>;
    using FromServer = std::function<void(QTcpSocket *program, QTcpSocket *server, const QByteArray &bytes)>;
    using Closed = std::function<void(QTcpSocket *program)>;
    using Pass = std::function<bool(QTcpSocket *program, QTcpSocket *server, const QByteArray &bytes)>;

    // What the server answers nothing to: a prepared statement's close and
    // the link's quit; and a statement sent as text.
    static constexpr char kStatementClose = 0x19;
    static constexpr char kQuit = 0x01;
    static constexpr char kQuery = 0x03;

    struct Counts
    {
        int connections = 0;
        int commands = 0;
        int answered = 0; // less a prepared statement's close and the quit: the round trips
    };

    // `roundTripMs`: added to every round trip, half each way.
    StatementRelay(FromProgram fromProgram = {}, FromServer fromServer = {}, Closed closed = {}, Pass pass = {},
                   int roundTripMs = 0)
        : m_fromProgram(std::move(fromProgram))
        , m_fromServer(std::move(fromServer))
        , m_closed(std::move(closed))
        , m_pass(std::move(pass))
        , m_halfMs(roundTripMs / 2)
    {
        m_owner.moveToThread(&m_thread);
        m_thread.start();
    }
    ~StatementRelay()
    {
        run([this] { qDeleteAll(m_owner.children()); });
        m_thread.quit();
        m_thread.wait();
    }
    StatementRelay(const StatementRelay &) = delete;
    StatementRelay &operator=(const StatementRelay &) = delete;

    // Listens on 127.0.0.1 for connections to host:port; the port listened
    // on, 0 when none.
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

    // Runs `work` on the relay's thread and waits for it.
    template<typename Work>
    void run(Work &&work)
    {
        QMetaObject::invokeMethod(&m_owner, std::forward<Work>(work), Qt::BlockingQueuedConnection);
    }

    // Passes `bytes` on to `to` after the relay's delay (on its thread).
    void send(QTcpSocket *to, const QByteArray &bytes)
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

    // What was counted since the last reset.
    Counts counts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_counts;
    }
    // The command bytes sent since the last reset, in order.
    QByteArray commands() const
    {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_counts = {};
        m_commands.clear();
    }

private:
    void relay(QTcpSocket *client, const QString &host, quint16 port)
    {
        {
            QMutexLocker lock(&m_mutex);
            ++m_counts.connections;
        }
        client->setParent(&m_owner);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *server = new QTcpSocket(client);
        // What the program sends before the server's end is connected.
        auto early = std::make_shared<QByteArray>();
        QObject::connect(server, &QTcpSocket::connected, client, [this, server, early] {
            server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            send(server, *early);
            early->clear();
        });
        QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server, early] {
            const QByteArray bytes = client->readAll();
            count(client, bytes);
            if (m_fromProgram)
                m_fromProgram(client, bytes);
            if (m_pass && !m_pass(client, server, bytes))
                return;
            if (server->state() == QAbstractSocket::ConnectedState)
                send(server, bytes);
            else
                early->append(bytes);
        });
        QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
            const QByteArray bytes = server->readAll();
            if (m_fromServer)
                m_fromServer(client, server, bytes);
            else
                send(client, bytes);
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, [this, client] {
            if (m_closed)
                m_closed(client);
            m_pending.remove(client);
            client->deleteLater();
        });
        QObject::connect(server, &QTcpSocket::disconnected, client, [this, client] {
            if (m_halfMs <= 0)
                client->disconnectFromHost();
            else
                QTimer::singleShot(m_halfMs, client, [client] { client->disconnectFromHost(); });
        });
        server->connectToHost(host, port);
    }

    // The packets of one connection's stream, which may come in pieces.
    void count(QTcpSocket *client, const QByteArray &bytes)
    {
        QByteArray &pending = m_pending[client];
        pending += bytes;
        QMutexLocker lock(&m_mutex);
        while (pending.size() >= 4) {
            const qsizetype length = qsizetype(quint8(pending[0])) | (qsizetype(quint8(pending[1])) << 8)
                                     | (qsizetype(quint8(pending[2])) << 16);
            if (pending.size() < 4 + length)
                break;
            if (quint8(pending[3]) == 0 && length > 0) {
                const char command = pending[4];
                ++m_counts.commands;
                if (command != kStatementClose && command != kQuit)
                    ++m_counts.answered;
                m_commands += command;
            }
            pending.remove(0, 4 + length);
        }
    }

    FromProgram m_fromProgram;
    FromServer m_fromServer;
    Closed m_closed;
    Pass m_pass;
    const int m_halfMs;
    mutable QMutex m_mutex;
    Counts m_counts;
    QByteArray m_commands;
    QHash<QTcpSocket *, QByteArray> m_pending; // the relay's thread only
    QThread m_thread;
    QObject m_owner;
};

} // namespace qtest
