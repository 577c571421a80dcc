#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace quorvic {

// Window messages between this program's instances and its sibling programs.
// A window that takes messages listens on a local socket named after its
// window class in the user's private runtime folder (user_runtime_folder(),
// mode 0700), so only the same user can reach it; the listener also checks
// the peer's user id. One message is its number as a decimal line; the
// listener answers "ok" after it has handed the message on.
enum WindowMessage : int {
    MessageRestore = 1134, // bring the running instance to the front
    MessageClose = 1234,   // close the running instance without asking
};

// Path of the socket of the window class `windowClass` ("TfrmAddrmain"), empty
// when the runtime folder cannot be used.
QString window_channel_path(const QString &windowClass);

// Sends `message` to the window of class `windowClass` when one is listening.
// True once the listener confirmed it; false at once when nobody listens (the
// window does not exist), or after timeoutMs without an answer.
bool send_window_message(const QString &windowClass, int message, int timeoutMs = 2000);

// The listening side, owned by the window that takes the messages.
class InstanceChannelServer : public QObject
{
    Q_OBJECT
public:
    explicit InstanceChannelServer(QObject *parent = nullptr);
    ~InstanceChannelServer() override;

    // Listens for `windowClass`. A socket file left by an instance that ended
    // without closing it is replaced; call this only while holding the
    // instance lock. False with errorString() when the socket can't be made.
    bool listen(const QString &windowClass);
    bool isListening() const;
    void close();
    QString errorString() const { return m_error; }
    QString socketPath() const { return m_path; }

signals:
    void messageReceived(int message);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    QString m_path;
    QString m_error;
};

} // namespace quorvic
