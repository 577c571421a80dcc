#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

class QObject;
class QSqlQuery;

namespace quorvic {

// Seconds a query may wait for the server to take or answer a packet before
// it fails (MYSQL_OPT_READ_TIMEOUT and MYSQL_OPT_WRITE_TIMEOUT): a stalled
// server gives an error within them instead of waiting for ever.
inline constexpr int kDefaultQueryTimeout = 30;
// Seconds a connect may take (a server that can't be reached, or one that
// takes the connection but never greets).
inline constexpr int kConnectTimeout = 5;

// The driver's connect options with these timeouts.
QString link_options(int queryTimeoutSeconds, int connectTimeoutSeconds = kConnectTimeout);

// True when the error says that the link to the server is gone or broken
// (the server went away, was restarted, closed an idle link, or stopped
// answering within the timeout), as opposed to a statement the server refused.
bool is_link_lost(const QSqlError &error);

// True when the open link of `db` was closed by the server since its last
// statement (a restart, an idle timeout, a killed connection): seen on the
// socket without asking the server, so it never waits. False for a link
// that looks alive (a frozen server looks alive: only a statement finds it)
// and for one whose socket can't be seen.
bool link_closed_by_server(const QSqlDatabase &db);

// Makes sure `db` has a link before a statement, without waiting on the
// server: an open link that the server closed (link_closed_by_server) is
// closed and opened again, and a closed one is opened (within the connect
// timeout). False with the reason in *error when no link could be made.
bool keep_link_alive(QSqlDatabase &db, QSqlError *error = nullptr);

// True when a statement can run on `db`: its link is open, or it broke and
// is made again at the next statement (a link closed on purpose is not).
bool link_usable(const QSqlDatabase &db);

// The program's words for an error of a lost or stalled link (empty for
// other errors).
QString link_lost_text(const QSqlError &error);

// What a statement does, for the question whether it may run again on a
// new link after the old one was lost.
enum class StatementKind {
    Read,  // changes nothing: it may always run again
    Write, // runs again only when it never reached the server
};

// The one way the program runs a statement on a link.
//
// `q` is made anew on `db` (forward-only when it was); `sql` is prepared and
// `bind` binds its values when `bind` is given, else it runs as text.
// Before it is sent, a link that the server closed since the last statement
// is opened again, so the statement goes to the new link. A link that breaks
// under the statement is opened again too, and the statement runs once more
// when that is safe: a read, or a write that never reached the server (its
// prepare failed). A write that may have reached it is reported failed and
// never run twice; so is a statement on a server that stopped answering
// (the timeout is not waited for a second time).
//
// On the GUI thread a statement that takes longer than a moment runs on a
// thread of its own while the window keeps painting (the user's input waits
// for it, timers and sockets run); after kLinkWaitNoticeMs the waiting
// notice (set_link_wait_notice) shows until it ends.
//
// False when the statement failed: the error is in q.lastError() and *error.
bool run_statement(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, StatementKind kind,
                   const std::function<void(QSqlQuery &)> &bind = {}, QSqlError *error = nullptr);

// Opens `db` (closing it first when it is open) the way run_statement runs a
// statement: on the GUI thread the window keeps painting and the waiting
// notice shows while the server is slow to take it.
bool open_link(QSqlDatabase &db);

// Closes `db` on purpose: statements then fail as not connected until it is
// opened again (a link that broke is made again by the next statement).
void close_link(QSqlDatabase &db);

// Milliseconds a statement may take before the user is told that it waits.
inline constexpr int kLinkWaitNoticeMs = 2000;

// Shows that a statement waits for the database server and returns the
// window that says so (deleted when the statement ends). `stopWaiting`
// gives the statement up: it fails at once as on a lost link (a write then
// counts as not done), and the link is opened again for the next one.
using LinkWaitNotice = std::function<QObject *(const std::function<void()> &stopWaiting)>;
void set_link_wait_notice(LinkWaitNotice notice);

} // namespace quorvic
