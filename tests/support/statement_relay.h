#pragma once

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <memory>

namespace qtest {

// A TCP relay between the program and the database server, on a thread of
// its own (the program's statements wait for the server in place). What it
// does with the bytes is its user's: `fromProgram` sees each piece the
// program sends before it goes on to the server (unless `pass`, when given,
// says no: the user keeps the piece and writes it to the server itself, or
// never); `fromServer` gets each
// piece of the server's answer and passes it on to the program (or not);
// `closed` hears of a program's connection that ended. All three run on the
// relay's thread, as does what run() is given.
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

    StatementRelay(FromProgram fromProgram, FromServer fromServer, Closed closed, Pass pass = {})
        : m_fromProgram(std::move(fromProgram))
        , m_fromServer(std::move(fromServer))
        , m_closed(std::move(closed))
        , m_pass(std::move(pass))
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

private:
    void relay(QTcpSocket *client, const QString &host, quint16 port)
    {
        client->setParent(&m_owner);
        auto *server = new QTcpSocket(client);
        // What the program sends before the server's end is connected.
        auto early = std::make_shared<QByteArray>();
        QObject::connect(server, &QTcpSocket::connected, client, [server, early] {
            server->write(*early);
            early->clear();
        });
        QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server, early] {
            const QByteArray bytes = client->readAll();
            m_fromProgram(client, bytes);
            if (m_pass && !m_pass(client, server, bytes))
                return;
            if (server->state() == QAbstractSocket::ConnectedState)
                server->write(bytes);
            else
                early->append(bytes);
        });
        QObject::connect(server, &QTcpSocket::readyRead, client,
                         [this, client, server] { m_fromServer(client, server, server->readAll()); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [this, client] {
            m_closed(client);
            client->deleteLater();
        });
        QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToHost(host, port);
    }

    FromProgram m_fromProgram;
    FromServer m_fromServer;
    Closed m_closed;
    Pass m_pass;
    QThread m_thread;
    QObject m_owner;
};

} // namespace qtest
