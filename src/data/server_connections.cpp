#include "data/server_connections.h"

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace quorvic {

namespace {

const QString kServerStartNow = QStringLiteral(
    "UNIX_TIMESTAMP() - (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME')");

// The start read off the uptime may differ by a second between two reads.
bool same_run(qint64 a, qint64 b)
{
    return qAbs(a - b) <= 1;
}

} // namespace

qint64 server_start_of(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q(db);
    QSqlError e;
    if (run_statement(db, q, QStringLiteral("SELECT ") + kServerStartNow, StatementKind::Read, {}, &e) && q.next())
        return q.value(0).toLongLong();
    if (error)
        *error = e.isValid() ? e : q.lastError();
    return -1;
}

ServerConnection own_server_connection(const QSqlDatabase &db)
{
    ServerConnection known = link_server_connection(db);
    if (known.id > 0)
        return known;
    QSqlQuery q(db);
    if (run_statement(db, q, QStringLiteral("SELECT CONNECTION_ID(), ") + kServerStartNow, StatementKind::Read)
        && q.next())
        return {q.value(0).toLongLong(), q.value(1).toLongLong()};
    return {};
}

bool end_server_connections(const QSqlDatabase &db, const QList<ServerConnection> &connections, int waitMs,
                            QSqlError *error)
{
    auto fail = [error](const QSqlError &e) {
        if (error)
            *error = e;
        return false;
    };
    QList<ServerConnection> left;
    for (const ServerConnection &c : connections)
        if (c.id > 0)
            left.append(c);
    if (left.isEmpty())
        return true;
    QSqlError e;
    const qint64 started = server_start_of(db, &e);
    if (started < 0)
        return fail(e);
    const ServerConnection own = own_server_connection(db);
    QList<qint64> ids;
    for (const ServerConnection &c : std::as_const(left)) {
        if (!same_run(c.serverStart, started) || ids.contains(c.id))
            continue;
        if (c.id == own.id && same_run(own.serverStart, started))
            continue;
        ids.append(c.id);
    }
    // KILL only asks: a connection is gone once the server no longer knows
    // its id (1094). The same KILL asks again and looks: the process list
    // hides a connection from this account while it runs a trigger or
    // routine in its definer's name, and the server refuses to end it then
    // (1095); it ends with that statement, its client being gone.
    QSqlQuery q(db);
    QDeadlineTimer deadline(qMax(0, waitMs));
    while (!ids.isEmpty()) {
        QList<qint64> still;
        for (const qint64 id : std::as_const(ids)) {
            if (run_statement(db, q, QStringLiteral("KILL CONNECTION %1").arg(id), StatementKind::Write, {}, &e)
                || e.nativeErrorCode() == QLatin1String("1095")) {
                still.append(id);
                continue;
            }
            if (e.nativeErrorCode() != QLatin1String("1094"))
                return fail(e);
        }
        ids = still;
        if (ids.isEmpty())
            break;
        if (deadline.hasExpired())
            return fail(QSqlError(QStringLiteral("연결이 끊어진 작업이 데이터베이스 서버에서 아직 끝나지 않았습니다."),
                                  QString(), QSqlError::ConnectionError, QStringLiteral("2006")));
        QThread::msleep(10);
    }
    return true;
}

} // namespace quorvic
