#pragma once

#include <QDate>
#include <QDateTime>

namespace quorvic {

// The one source of "now" for the program. Tests pin it to a fixed moment
// (setOverride) and move it forward (advance) to drive everything that
// decides by the time: new-row keys, "before today" checks, timers' verdicts.
class Clock
{
public:
    // The current local date and time, or the override when one is set.
    static QDateTime now();
    static QDate today() { return now().date(); }

    static void setOverride(const QDateTime &moment);
    static void clearOverride();
    static bool hasOverride();
    // Moves the override forward by the given milliseconds (no effect without one).
    static void advance(qint64 msecs);
};

} // namespace quorvic
