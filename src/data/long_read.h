#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace quorvic::long_read {

// A read that may take long on a big or busy database (a statistic, the
// rows of a printout, the numbers of every member of a search). Its
// statement runs on a connection of its own on a pool thread, bounded like
// the reads aside (kAsideQueryTimeout, not the window's read timeout: a
// busy server is slow, not down). start() returns at once; the outcome
// comes later on the GUI thread, while the windows paint and their timers
// and sockets run. Nothing waits for the read in place and no event loop
// turns inside start().
//
// A read belongs to a window (its owner): when the owner goes, the read is
// stopped and its outcome is never reported; when the owner's window is
// closed or hidden, the read is stopped (Stopped), but not when it is hidden
// while minimised (into the tray): the read goes on. Esc in the owner stops the
// read: its connection is ended on the server (KILL CONNECTION), with the
// statement whether or not it has started yet, and Stopped is
// reported at once. A later read of the same kind for the same owner
// replaces the earlier one, which reports Stopped. When the program quits,
// every read is stopped and none is waited for.
//
// Each time a read has run as long as the window's read timeout, the server
// is checked on a connection of its own: a server that answers is busy, and
// the read goes on; one that fails the check is down: the link is marked so
// and the read fails with the link-down error (one wait, as for a statement
// of the window's own).

enum class Outcome {
    Done,    // work ran and returned true
    Failed,  // no connection, a failed statement, or the link known down (the error says)
    Stopped, // stopped by the user, replaced, or the program quits (stopped_error())
};

// What the owner's window lets the user do while the read runs.
enum class Hold {
    // The owner's window takes no clicks or keys (Esc stops the read):
    // nothing can start the same work again. Closing or hiding the window
    // (other than into the tray) stops the read. Other windows (a ringing caller's pop-up) stay usable.
    Window,
    // The window stays usable (a new read of the kind replaces this one);
    // Esc in the owner stops the read.
    None,
};

// The work runs on the read's own connection, on the pool thread. It keeps
// its result in what it captured by value (shared state: a stopped read's
// work may still be ending after its outcome was reported) and returns false
// with *error when its statement failed.
using Work = std::function<bool(QSqlDatabase &db, QSqlError *error)>;
// The outcome, on the GUI thread: called once, and never once the owner went.
using Finish = std::function<void(Outcome outcome, const QSqlError &error)>;

struct Request
{
    QSqlDatabase db;  // the window's link: the server, and the one that ends the statement
    QWidget *owner = nullptr; // null: a read of no window (never held or stopped by one)
    QString kind;     // a later read of the kind for the same owner replaces this one
    Hold hold = Hold::Window;
};

// Starts the read. While the link of `db` is known down (or `db` is no
// link) nothing is tried: Failed comes at once, still after start returned.
void start(const Request &request, const Work &work, const Finish &finish);

// Stops the reads of `owner` (every read when null), as Esc does: Stopped is
// reported before this returns.
void stop(const QObject *owner = nullptr);
// Whether a read runs (for `owner` only, when given), its outcome not yet
// reported.
bool running(const QObject *owner = nullptr);

// The error of a stopped read, and whether an error is that one.
QSqlError stopped_error();
bool is_stopped(const QSqlError &error);

} // namespace quorvic::long_read
