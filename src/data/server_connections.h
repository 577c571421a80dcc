#pragma once

#include "data/db_link.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>

namespace quorvic {

// When the server of the open link `db` started (seconds since the epoch,
// read off its uptime, so it may differ by a second between two reads); -1
// with the reason in *error when it could not be read.
qint64 server_start_of(const QSqlDatabase &db, QSqlError *error = nullptr);

// The connection the open link `db` has on its server now, read from the
// server when the link does not know it; id 0 when it could not be read.
ServerConnection own_server_connection(const QSqlDatabase &db);

// Ends these connections on the server of `db` (KILL CONNECTION; one the
// server no longer knows has ended already) and waits until the server no
// longer knows any of them, at most `waitMs` in all: only then can nothing
// they sent land any more (a statement that was running rolls back first).
// A connection of an earlier run of the server is gone with that run, and
// the link's own connection is never ended. The statements run on `db`, in
// place: this is for a thread that may wait (a replay aside), never for the
// window's. False, the reason in *error, when the server could not be asked
// or a connection was still listed at the end of the wait.
bool end_server_connections(const QSqlDatabase &db, const QList<ServerConnection> &connections, int waitMs,
                            QSqlError *error = nullptr);

} // namespace quorvic
