#pragma once

#include "data/db_link.h"

#include <QSqlError>
#include <QString>

namespace quorvic {

// Whether the watched link `connection` is known down, from any thread;
// *error then holds the error its statements fail with.
bool link_known_down(const QString &connection, QSqlError *error);

// Seconds a check of the server on a connection of its own may take (its
// connect, and its answer to SELECT 1): a server that greets a new
// connection and answers within them is slow, not down.
int check_seconds(int queryTimeoutSeconds);

// Whether the server of `params` answers a check on a new connection made
// for it (in place, on the calling thread, within check_seconds).
bool server_answers_check(const LinkParams &params);

// The error of a read that the server did not answer within its time.
QSqlError server_stalled_error();

// A read on a connection of its own to the server of the watched link
// `connection` (a read aside) lost its link or ran out of time: the watched
// link is down, as when a statement of its own fails so, unless the server
// answers a check (a slow server is not a down one). `connectFailed`: the
// read's own connection could not be made, which is that check failed
// already. Any thread; true when the link is down now.
bool note_lost_read(const QString &connection, const LinkParams &params, const QSqlError &why, bool connectFailed);

} // namespace quorvic
