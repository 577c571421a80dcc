#include "data/server_connections.h"

#include <QSqlQuery>
#include <QVariant>

namespace quorvic {

namespace {

// Who the server is: host name, port, data folder, server id and, on a node
// of a cluster, the node's name (left out where the server has none).
const QString kServerName = QStringLiteral(
    "CONCAT_WS(' ', @@hostname, @@port, @@datadir, @@server_id, (SELECT VARIABLE_VALUE FROM "
    "information_schema.GLOBAL_VARIABLES WHERE VARIABLE_NAME = 'WSREP_NODE_NAME' AND VARIABLE_VALUE <> ''))");

// The client of this connection as the process list shows it.
const QString kClient =
    QStringLiteral("(SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID())");

// The address the server gives its clients as its own, where it names one
// (a node of a cluster: the other nodes' clients reach this very node
// there), and its port (for an address named without one).
const QString kOwnAddress = QStringLiteral(
    "(SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_VARIABLES WHERE VARIABLE_NAME = "
    "'WSREP_NODE_INCOMING_ADDRESS' AND VARIABLE_VALUE NOT IN ('', 'AUTO')), @@port");

} // namespace

QString address_text(const QString &host, int port)
{
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return port > 0 ? h + QLatin1Char(':') + QString::number(port) : h;
}

bool split_address(const QString &address, QString *host, int *port)
{
    const QString a = address.trimmed();
    qsizetype colon = -1;
    if (a.startsWith(QLatin1Char('['))) {
        const qsizetype close = a.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        *host = a.mid(1, close - 1);
        colon = a.indexOf(QLatin1Char(':'), close);
    } else {
        colon = a.lastIndexOf(QLatin1Char(':'));
        if (colon < 0 || a.indexOf(QLatin1Char(':')) != colon)
            return false;
        *host = a.left(colon);
    }
    bool ok = false;
    *port = colon < 0 ? 0 : a.mid(colon + 1).toInt(&ok);
    return ok && *port > 0 && *port < 65536 && !host->isEmpty();
}

QString server_start_sql()
{
    return QStringLiteral("CAST(UNIX_TIMESTAMP() AS SIGNED) - CAST(CAST((SELECT VARIABLE_VALUE FROM "
                          "information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME') AS UNSIGNED) AS SIGNED)");
}

QString connection_columns_sql()
{
    return QStringLiteral("CONNECTION_ID(), ") + server_start_sql() + QStringLiteral(", ") + kServerName
           + QStringLiteral(", ") + kClient + QStringLiteral(", ") + kOwnAddress;
}

ServerConnection connection_of_row(const QSqlQuery &q, int first)
{
    ServerConnection c;
    c.id = q.value(first).toLongLong();
    c.serverStart = qMax<qint64>(0, q.value(first + 1).toLongLong());
    c.server = q.value(first + 2).toString();
    c.client = q.value(first + 3).toString();
    // An address named without its port is at the server's own.
    const QString own = q.value(first + 4).toString().trimmed();
    QString host;
    int port = 0;
    if (!own.isEmpty())
        c.address = split_address(own, &host, &port) ? own : address_text(own, q.value(first + 5).toInt());
    return c;
}

} // namespace quorvic
