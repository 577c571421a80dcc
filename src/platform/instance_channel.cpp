/*
 * Carries window messages over one local socket per window class. send_window_message connects to
 * the path from window_channel_path, writes the number as a decimal line and waits for a reply
 * starting with "ok", with a single deadline covering the connect, the write and the read.
 * InstanceChannelServer::listen replaces a leftover socket file and listens with user-only access.
 * onNewConnection drops peers of another user and arms a five-second abort for every socket it
 * keeps. onReadyRead takes the first full line, answers "ok" and emits messageReceived; a
 * "handled" property on the socket makes it ignore anything sent after that.
 */
#include "platform/instance_channel.h"

#include "platform/instance_lock.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace quorvic {

namespace {

// One message line is short; anything longer is not ours.
constexpr qsizetype kMaxLine = 32;

// SO_PEERCRED gives the user id of the connecting process; a socket without a descriptor, or a
// failed query, counts as another user.
bool peer_is_same_user(QLocalSocket *socket)
{
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return false;
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

QString window_channel_path(const QString &windowClass)
{
    const QString folder = user_runtime_folder();
    if (folder.isEmpty() || windowClass.isEmpty())
        return {};
    return folder + QLatin1Char('/') + windowClass + QStringLiteral(".sock");
}

bool send_window_message(const QString &windowClass, int message, int timeoutMs)
{
    const QString path = window_channel_path(windowClass);
    if (path.isEmpty())
        return false;
    // The same deadline covers every step: with timeoutMs 2000 and a connect that takes 300 ms,
    // 1700 ms are left for writing and reading.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(QByteArray::number(message) + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    // The reply may arrive in pieces, so reading goes on until a newline; a failed wait or an
    // expired deadline stops it, and what arrived by then decides the result.
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer.startsWith("ok");
}

InstanceChannelServer::InstanceChannelServer(QObject *parent)
    : QObject(parent)
{
}

InstanceChannelServer::~InstanceChannelServer()
{
    close();
}

bool InstanceChannelServer::listen(const QString &windowClass)
{
    close();
    m_error.clear();
    QString folderError;
    if (user_runtime_folder(&folderError).isEmpty()) {
        m_error = folderError;
        return false;
    }
    m_path = window_channel_path(windowClass);
    // Without this, listen would fail on a socket file left by an instance that ended without
    // closing.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannelServer::onNewConnection);
    return true;
}

bool InstanceChannelServer::isListening() const
{
    return m_server && m_server->isListening();
}

void InstanceChannelServer::close()
{
    if (m_server) {
        m_server->close(); // removes the socket file
        delete m_server;
        m_server = nullptr;
    }
}

void InstanceChannelServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Every accepted socket frees itself once it disconnects, whether the client leaves or it
        // is aborted here.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peer_is_same_user(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A client that connects and never says anything is dropped.
        QPointer<QLocalSocket> guard(socket);
        // The guard turns null once the socket is deleted, so the timer never touches a freed
        // socket; it also aborts a socket whose message was already handled, so no connection
        // lasts longer than five seconds.
        QTimer::singleShot(5000, this, [guard] {
            if (guard)
                guard->abort();
        });
        // Data that came before readyRead was connected raises no signal of its own, so it is read
        // now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void InstanceChannelServer::onReadyRead(QLocalSocket *socket)
{
    // Only the first line of a connection counts; anything later is read and thrown away.
    if (socket->property("handled").toBool()) {
        socket->readAll();
        return;
    }
    if (!socket->canReadLine()) {
        // A message is short, so more than kMaxLine bytes without a newline drops the connection;
        // fewer wait for more data.
        if (socket->bytesAvailable() > kMaxLine)
            socket->abort();
        return;
    }
    // For example "1134\n" becomes "1134", which toInt turns into 1134.
    const QByteArray line = socket->readLine(kMaxLine).trimmed();
    socket->setProperty("handled", true);
    bool ok = false;
    const int message = line.toInt(&ok);
    if (!ok) {
        socket->abort();
        return;
    }
    // The reply is written and flushed before the signal, so the sender's answer does not wait on
    // the message's handler.
    socket->write("ok\n");
    socket->flush();
    emit messageReceived(message);
}

} // namespace quorvic
