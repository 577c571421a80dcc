#pragma once

#include "data/db_link.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace quorvic {

// When the server started, in seconds since the epoch, as an expression of a
// SELECT. It is the difference of two readings of one clock taken in one
// statement (the time of the statement and the server's uptime at it), so a
// clock set back after the start, the server's or the session's, changes
// neither; it is counted signed, so that an uptime the server then shows
// below zero does not wrap.
QString server_start_sql();

// The columns "connection id, server start, server, client, address" of a
// SELECT (ServerConnection), and those columns of the current row of `q`
// from `first` on. The start of a row that is no time (zero or less) reads
// 0; the address is empty unless the server names its own (a cluster
// node's address for clients).
QString connection_columns_sql();
ServerConnection connection_of_row(const QSqlQuery &q, int first = 0);

// "host:port" ("[host]:port" for an IPv6 address), and back: false when the
// text names no port.
QString address_text(const QString &host, int port);
bool split_address(const QString &address, QString *host, int *port);

} // namespace quorvic
