#pragma once

#include <QSqlDatabase>
#include <QSqlError>

#include <functional>

namespace quorvic::long_read {

// A read that may take long on a big or busy database (a list's search, a
// statistic, the rows of a printout). Its statement runs on a connection of
// its own on a pool thread, bounded like the reads aside (kAsideQueryTimeout,
// not the window's read timeout: a busy server is slow, not down), while the
// calling (GUI) thread waits with its event loop turning: the windows paint,
// timers and sockets run. Meanwhile the user's clicks and keys reach no
// window; Esc stops the read: the statement is ended on the server (KILL
// QUERY) and the wait ends at once. Nothing of the caller's runs under it.
//
// A long read started while another one is waited for replaces it (as a
// new search replaces the last): the earlier one is stopped.

enum class Outcome {
    Done,    // work ran and returned true
    Failed,  // no connection, a failed statement, or the link known down (*error)
    Stopped, // stopped by the user or replaced (*error is stopped_error())
};

// The work runs on the read's own connection, on the pool thread. It keeps
// its result in what it captured by value (shared state: a stopped read's
// work may still be ending after run() returned) and returns false with
// *error when its statement failed. While the link of `db` is known down
// nothing is tried: the read fails at once.
using Work = std::function<bool(QSqlDatabase &db, QSqlError *error)>;
Outcome run(const QSqlDatabase &db, const Work &work, QSqlError *error = nullptr);

// Stops the long read being waited for (the innermost), as Esc does.
void stop();
// Whether a long read is being waited for.
bool running();

// The error of a stopped read, and whether an error is that one.
QSqlError stopped_error();
bool is_stopped(const QSqlError &error);

} // namespace quorvic::long_read
