#pragma once

#include "data/member_summary.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvic {

// The longest a ring waits for its caller's lookup (milliseconds): the
// number and the pop-up are on screen within a second whatever the server
// does, so the wait stays well under the statements' read timeout.
inline constexpr int kRingLookupWaitMs = 500;

// What a ring's caller lookup found.
struct RingLookupAnswer
{
    std::optional<QStringList> further; // nullopt: no member has the number (or it failed)
    bool failed = false;     // the member records were not read
    bool unreachable = false; // because they can't be reached: the link is down or lost, or
                              // the server did not answer within the wait
    bool unanswered = false;  // the server did not answer within the wait: it may be frozen, so the
                              // ring runs no statement on the window's link either
    QString error;
};

// Looks the ringing number up (find_caller_rows) on a connection and a
// thread of the lookup's own, with the parameters of `db`, and waits for the
// answer in place at most ring_lookup_wait() milliseconds (no event loop
// turns meanwhile). Nothing is asked while `db` is known down. A lookup that
// did not answer in time is cut off; its connection is made again for the
// next ring.
RingLookupAnswer ring_lookup(const QSqlDatabase &db, const QString &number, MemberSummary &summary);

// The wait, kRingLookupWaitMs unless a test set another (a test machine
// under heavy load is no frozen server).
int ring_lookup_wait();
void set_ring_lookup_wait(int ms);

// Opens the lookup's connection ahead of the first ring, without waiting
// for it.
void prepare_ring_lookup(const QSqlDatabase &db);

} // namespace quorvic
