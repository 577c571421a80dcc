/*
 * Turns a time of day into the main window's 12-hour clock display and decides whether an alarm
 * rings. It also checks every second that a late timer skipped.
 */
#include "shell/main_clock.h"

namespace quorvic {

ClockFace clock_face(const QTime &time)
{
    ClockFace face;
    const int h = time.hour();
    if (h < 12) {
        face.hour = h;
        face.ampm = QStringLiteral("AM:");
    } else {
        // Noon stays 12 and later hours drop by 12, so 13:05 shows 1 PM while midnight shows hour
        // 0 AM.
        face.hour = h == 12 ? 12 : h - 12;
        face.ampm = QStringLiteral("PM:");
    }
    face.minute = time.minute();
    face.second = time.second();
    return face;
}

bool alarm_rings_at(const AlarmTime &alarm, const QTime &time)
{
    if (!alarm.on)
        return false;
    if (alarm.repeat)
        return alarm.minute == time.minute() && alarm.second == time.second();
    return alarm.hour == time.hour() && alarm.minute == time.minute() && alarm.second == time.second();
}

bool alarm_rings_between(const AlarmTime &alarm, const QDateTime &previous, const QDateTime &now)
{
    if (!alarm.on || !now.isValid())
        return false;
    // An invalid previous reading counts as a gap of one second, so only now is looked at.
    qint64 gap = previous.isValid() ? previous.secsTo(now) : 1;
    if (gap == 0)
        return false; // the same second again: already looked at
    // A clock set backwards or a gap over a minute also falls back to now alone.
    if (gap < 0 || gap > 60)
        gap = 1;
    // For a gap of 3 seconds this checks now minus 2, now minus 1 and now, in that order.
    for (qint64 back = gap - 1; back >= 0; --back) {
        if (alarm_rings_at(alarm, now.addSecs(-back).time()))
            return true;
    }
    return false;
}

} // namespace quorvic
