#pragma once

#include "data/db_link.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QString>

#include <functional>
#include <memory>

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

// Runs `work` on a thread of its own, which nothing waits for: a KILL, a
// check of the server, the end of a lost write. Such work is bounded by the
// timeouts of its own connection. At the program's end, work that asks the
// server to end a statement (`asksToEnd`) is given the end's bound to do so
// (end_aside_threads), and a thread still at it then is left to the
// process's end (left_threads); at the application object's end the others
// are given the few seconds of their timeouts to end.
void run_aside_thread(std::function<void()> work, bool asksToEnd = false);

// The program's end, once its windows have gone and every statement they
// ran aside was stopped (on the way out, by whichever window or handler):
// the threads that ask the server to end a statement, whenever they started,
// are waited for within what is left of the end's bound
// (program_end_deadline); what still runs then, and what starts after, is
// left to the process's end.
void end_aside_threads();

// A check of the server of `params` on a connection of its own that starts
// by itself on a thread of its own once `startMs` have passed (unless the
// check is given up first): a wait in place on that server (a statement, a
// read aside) knows when its time runs out whether the server answered
// meanwhile, without a check after it. Nothing is started while the wait
// is shorter; the check is given up with the object.
class CheckAhead
{
public:
    CheckAhead(const LinkParams &params, int startMs);
    ~CheckAhead();
    CheckAhead(const CheckAhead &) = delete;
    CheckAhead &operator=(const CheckAhead &) = delete;

    // Whether the server answered the check: one not started yet starts
    // now, and a check under way is waited for until `deadline` at most
    // (false when it is not in by then).
    bool answered(const QDeadlineTimer &deadline);

    struct Check;

private:
    LinkParams m_params;
    qint64 m_due = 0; // on the steady clock, in ms
    std::shared_ptr<Check> m_check; // once it has started
    bool m_armed = false;
    friend class CheckClock;
};

// When a check ahead of a wait of `waitMs` on a link whose statements wait
// `queryTimeoutSeconds` starts: late enough that a short wait starts none,
// early enough that the check (check_seconds) is over when the wait is.
int check_ahead_ms(qint64 waitMs, int queryTimeoutSeconds);

// Milliseconds a wait in place gives a check ahead that is still running
// when the wait's time is out.
inline constexpr int kCheckGraceMs = 200;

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
