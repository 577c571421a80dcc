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

// Whether a socket that a process of this machine still holds has `port`
// as its own port: the sockets of /proc/net/tcp and /proc/net/tcp6
// (IPv4-mapped addresses included), a listener and one that no process
// holds any more (closing, or waiting out its time) aside. True when the
// lists can't be read: a connection noted with that client port may then
// be a live client's.
bool client_port_held_here(quint16 port);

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
    // another client, noted without those, or its client port held by a
    // live socket of this machine): left as they are. Left is not over: a
    // write sent on one may still land (look_at_left_connections).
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
// definer's name the list shows the definer's host beside that port) while
// no live socket of this machine holds that port (the client that sent the
// write is gone: a port held is another client's, or the noted one still
// lives), or
// not listed to this account at all, where KILL tells a connection gone
// (1094) from one of this account in a definer's name (1095); anything else
// is left alone. It waits until the server no longer knows them, until
// `deadline` at most: a statement that was running rolls back first. The
// link's own connection is never ended. Ids are bound, never pasted. The
// statements run on `db`, in place: this is for a thread that may wait,
// never for the window's.
EndedConnections end_server_connections(const QSqlDatabase &db, const QList<ServerConnection> &connections,
                                        const QDeadlineTimer &deadline);

// What became of connections that were left (not ours to end) and whose
// write may still land.
struct LeftConnections
{
    // Nothing sent on them can land any more: not listed on their server
    // (or listed with another client), listed idle (the statement sent on
    // it has ended, whichever way), or their server started again since.
    QList<ServerConnection> over;
    // Still running a statement on their server: it may yet land.
    QList<ServerConnection> running;
    // Their server could not be asked: not reached at the address noted,
    // that address reaches another server now, or none was noted.
    QList<ServerConnection> unasked;
    // Why the first of `unasked` could not be asked.
    QSqlError error;
};

// Asks the very server each of `left` was noted on whether a write sent on
// it may still land. One noted on the server of the open link `db` (or
// noted without its server, by an earlier version: then only where the
// server of `db` runs on the noted start) is asked on `db`; one of another
// server at the address noted with it, reached directly with the
// account of `db` and connect and read timeouts of `seconds`. Ids are
// bound, never pasted. For a thread that may wait, never for the window's.
LeftConnections look_at_left_connections(const QSqlDatabase &db, const QList<ServerConnection> &left, int seconds);

} // namespace quorvic
