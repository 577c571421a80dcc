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
    QSqlQuery q(db);
    for (const qint64 id : std::as_const(ids)) {
        // 1094: no such connection, it has ended already. 1095: the
        // connection runs a trigger or routine in its definer's name just
        // now, which this account may not end: it ends with that statement
        // (its client is gone), and is waited for like any other.
        if (!run_statement(db, q, QStringLiteral("KILL CONNECTION %1").arg(id), StatementKind::Write, {}, &e)
            && e.nativeErrorCode() != QLatin1String("1094") && e.nativeErrorCode() != QLatin1String("1095"))
            return fail(e);
    }
    if (ids.isEmpty())
        return true;
    QStringList list;
    for (const qint64 id : std::as_const(ids))
        list << QString::number(id);
    // KILL only asks: a connection is gone once the server no longer lists it.
    const QString listed =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID IN (%1)").arg(list.join(u','));
    QDeadlineTimer deadline(qMax(0, waitMs));
    for (;;) {
        if (!run_statement(db, q, listed, StatementKind::Read, {}, &e) || !q.next())
            return fail(e.isValid() ? e : q.lastError());
        if (q.value(0).toInt() == 0)
            return true;
        if (deadline.hasExpired())
            return fail(QSqlError(QStringLiteral("연결이 끊어진 작업이 데이터베이스 서버에서 아직 끝나지 않았습니다."),
                                  QString(), QSqlError::ConnectionError, QStringLiteral("2006")));
        QThread::msleep(10);
    }
}

} // namespace quorvic
