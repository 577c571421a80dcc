#pragma once

#include "data/db_link.h"

#include <QDeadlineTimer>
#include <QList>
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

// The columns "connection id, server start, server, client" of a SELECT
// (ServerConnection), and those columns of the current row of `q` from
// `first` on. The start of a row that is no time (zero or less) reads 0.
QString connection_columns_sql();
ServerConnection connection_of_row(const QSqlQuery &q, int first = 0);

// The connection of the open link `db` and its server now, read from the
// server; id 0, the reason in *error, when it could not be read or the
// server's start made no sense.
ServerConnection read_server_connection(const QSqlDatabase &db, QSqlError *error = nullptr);

// Whether `a` and `b` are on the same run of the same server: the same
// server by name and a start no more than a second apart (the start of an
// older server may be read a second off).
bool same_server_run(const ServerConnection &a, const ServerConnection &b);

// What became of connections asked to end.
struct EndedConnections
{
    // The server was asked (its start and name read).
    bool asked = false;
    // Seen gone from the server, or gone with an earlier run of it: nothing
    // they sent can land any more.
    QList<ServerConnection> ended;
    // Not told apart as the connection noted (of another server, shown with
    // another client, or noted without those): left as they are.
    QList<ServerConnection> leftAlone;
    // Still on the server when the time was out: a statement that runs in a
    // trigger or routine in its definer's name can't be ended by the user
    // (the server refuses, 1095) until it is back in his.
    QList<ServerConnection> running;
    // Why the server could not be asked, or why a KILL failed.
    QSqlError error;

    bool done() const { return asked && running.isEmpty() && !error.isValid(); }
};

// Ends those of `connections` that the server of the open link `db` shows
// as the very connections noted: on the same run of the same server, listed
// with the client noted (by its port, for one over TCP: while it runs in a
// definer's name the list shows the definer's host beside that port), or
// not listed to this account at all, where KILL tells a connection gone
// (1094) from one of this account in a definer's name (1095); anything else
// is left alone. It waits until the server no longer knows them, until
// `deadline` at most: a statement that was running rolls back first. The
// link's own connection is never ended. Ids are bound, never pasted. The
// statements run on `db`, in place: this is for a thread that may wait,
// never for the window's.
EndedConnections end_server_connections(const QSqlDatabase &db, const QList<ServerConnection> &connections,
                                        const QDeadlineTimer &deadline);

} // namespace quorvic
