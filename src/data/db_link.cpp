#include "data/db_link.h"

#include <QElapsedTimer>
#include <QSqlQuery>

namespace quorvic {

namespace {

// A link that dies answers at once (the socket is closed); one that waits
// this long ran into the read timeout of a server that has stalled.
constexpr qint64 kStalledAfterMs = 1000;

} // namespace

QString link_options(int queryTimeoutSeconds, int connectTimeoutSeconds)
{
    const int query = qMax(1, queryTimeoutSeconds);
    return QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
        .arg(qMax(1, connectTimeoutSeconds))
        .arg(query);
}

bool is_link_lost(const QSqlError &error)
{
    if (!error.isValid())
        return false;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    switch (code) {
    case 2002: // can't connect through the socket
    case 2003: // can't connect to the server
    case 2006: // server has gone away
    case 2013: // lost connection during the query (also a read timeout)
    case 2055: // lost connection, with the system error
    case 1053: // server shutdown in progress
    case 1927: // connection was killed
    case 4031: // the server closed an idle link
        return true;
    default:
        return false;
    }
}

QString link_lost_text(const QSqlError &error)
{
    if (!is_link_lost(error))
        return QString();
    return QStringLiteral("데이터베이스 서버와의 연결이 끊어졌거나 서버가 응답하지 않습니다.");
}

bool keep_link_alive(QSqlDatabase &db, QSqlError *error)
{
    if (!db.isValid())
        return false;
    if (db.isOpen()) {
        QElapsedTimer clock;
        clock.start();
        {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("DO 1")))
                return true;
            // "DO 1" fails only when the link does: at once when it is gone,
            // after the read timeout when the server stalled.
            const QSqlError e = q.lastError();
            if (clock.elapsed() >= kStalledAfterMs) {
                if (error)
                    *error = e;
                return false;
            }
        }
        db.close();
    }
    if (db.open())
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

} // namespace quorvic
