#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>

class QTimer;
template<typename T>
class QFutureWatcher;

namespace quorvic {

// Tells a busy server from a down one while a read runs on a connection of
// its own for the link `db` (a window's link). Each time the read has run as
// long as a statement of that link may take (its read timeout), the server
// is checked on a new connection, on a pool thread: one that answers is busy
// and the read goes on; one that fails is down: the link is marked so and
// serverDown() says what the read fails with, once, after which nothing is
// checked any more. The watch runs from its making until it goes; it lives
// on the GUI thread, whose statements it never waits for.
class ReadWatch : public QObject
{
    Q_OBJECT
public:
    explicit ReadWatch(const QSqlDatabase &db, QObject *parent = nullptr);

signals:
    // The link is down now (or was found so): `error` is its error.
    void serverDown(const QSqlError &error);

private:
    QString m_connection;
    QTimer *m_interval;
    QFutureWatcher<bool> *m_check;
};

} // namespace quorvic
