#include "data/server_connections.h"

#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace quorvic {

namespace {

// The native code of the errors made here, which callers treat as a lost
// link (the server could not be asked, or did not end a connection in time).
const QString kGoneCode = QStringLiteral("2006");

// Who the server is: host name, port, data folder, server id and, on a node
// of a cluster, the node's name (left out where the server has none).
const QString kServerName = QStringLiteral(
    "CONCAT_WS(' ', @@hostname, @@port, @@datadir, @@server_id, (SELECT VARIABLE_VALUE FROM "
    "information_schema.GLOBAL_VARIABLES WHERE VARIABLE_NAME = 'WSREP_NODE_NAME' AND VARIABLE_VALUE <> ''))");

// The client of this connection as the process list shows it.
const QString kClient =
    QStringLiteral("(SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID())");

// The port of a process list's host text ("127.0.0.1:53422"), empty for one
// without (a connection through the socket).
QString port_of(const QString &host)
{
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : host.mid(colon + 1);
}

// Whether the process list's host text of a connection shows the client
// noted: the same port over TCP (a connection running in a definer's name is
// shown with the definer's host and its own port), the same text otherwise.
bool client_matches(const QString &listed, const QString &noted)
{
    const QString port = port_of(noted);
    if (!port.isEmpty())
        return port_of(listed) == port;
    return listed == noted;
}

} // namespace

QString server_start_sql()
{
    return QStringLiteral("CAST(UNIX_TIMESTAMP() AS SIGNED) - CAST(CAST((SELECT VARIABLE_VALUE FROM "
                          "information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME') AS UNSIGNED) AS SIGNED)");
}

QString connection_columns_sql()
{
    return QStringLiteral("CONNECTION_ID(), ") + server_start_sql() + QStringLiteral(", ") + kServerName
           + QStringLiteral(", ") + kClient;
}

ServerConnection connection_of_row(const QSqlQuery &q, int first)
{
    ServerConnection c;
    c.id = q.value(first).toLongLong();
    c.serverStart = qMax<qint64>(0, q.value(first + 1).toLongLong());
    c.server = q.value(first + 2).toString();
    c.client = q.value(first + 3).toString();
    return c;
}

ServerConnection read_server_connection(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q(db);
    QSqlError e;
    if (!run_statement(db, q, QStringLiteral("SELECT ") + connection_columns_sql(), StatementKind::Read, {}, &e)
        || !q.next()) {
        if (error)
            *error = e.isValid() ? e : q.lastError();
        return {};
    }
    const ServerConnection c = connection_of_row(q);
    if (c.serverStart <= 0 || c.server.isEmpty()) {
        if (error)
            *error = QSqlError(QStringLiteral("데이터베이스 서버가 언제 시작했는지, 어느 서버인지 읽지 못했습니다."),
                               QStringLiteral("server start %1").arg(q.value(1).toString()),
                               QSqlError::StatementError);
        return {};
    }
    return c;
}

bool same_server_run(const ServerConnection &a, const ServerConnection &b)
{
    return !a.server.isEmpty() && a.server == b.server && a.serverStart > 0 && b.serverStart > 0
           && qAbs(a.serverStart - b.serverStart) <= 1;
}

EndedConnections end_server_connections(const QSqlDatabase &db, const QList<ServerConnection> &connections,
                                        const QDeadlineTimer &deadline)
{
    EndedConnections out;
    QList<ServerConnection> asked;
    for (const ServerConnection &c : connections)
        if (c.id > 0 && !asked.contains(c))
            asked.append(c);
    if (asked.isEmpty()) {
        out.asked = true;
        return out;
    }
    const ServerConnection own = read_server_connection(db, &out.error);
    if (own.id <= 0) {
        if (!out.error.isValid())
            out.error = QSqlError(QStringLiteral("데이터베이스 서버에 연결을 물어보지 못했습니다."), QString(),
                                  QSqlError::ConnectionError, kGoneCode);
        return out;
    }
    out.asked = true;
    QList<ServerConnection> left;
    for (const ServerConnection &c : std::as_const(asked)) {
        // Noted without who it is, or on another server: nothing here is it.
        if (c.server.isEmpty() || c.client.isEmpty() || c.server != own.server)
            out.leftAlone.append(c);
        // The server started again since: the connection went with that run.
        else if (!same_server_run(c, own))
            out.ended.append(c);
        else if (c.id != own.id)
            left.append(c);
    }

    // KILL only asks: a connection is gone once the server no longer knows
    // its id (1094). The same KILL asks again and looks: the process list
    // hides a connection from this account while it runs a trigger or
    // routine in its definer's name, and the server refuses to end it then
    // (1095); it ends with that statement, its client being gone.
    QSqlQuery q(db);
    QSqlError e;
    const auto bindId = [](qint64 id) {
        return [id](QSqlQuery &query) { query.bindValue(QStringLiteral(":id"), id); };
    };
    while (!left.isEmpty()) {
        QList<ServerConnection> still;
        for (qsizetype i = 0; i < left.size(); ++i) {
            const ServerConnection &c = left.at(i);
            const bool looked = run_statement(
                db, q, QStringLiteral("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = :id"),
                StatementKind::Read, bindId(c.id), &e);
            if (looked && q.next() && !client_matches(q.value(0).toString(), c.client)) {
                out.leftAlone.append(c);
                continue;
            }
            if (looked
                && (run_statement(db, q, QStringLiteral("KILL CONNECTION :id"), StatementKind::Write, bindId(c.id), &e)
                    || e.nativeErrorCode() == QLatin1String("1095"))) {
                still.append(c);
                continue;
            }
            if (!looked || e.nativeErrorCode() != QLatin1String("1094")) {
                out.error = e;
                out.running = still + left.mid(i);
                return out;
            }
            out.ended.append(c);
        }
        left = still;
        if (left.isEmpty() || deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
    out.running = left;
    return out;
}

} // namespace quorvic
