#pragma once

#include <QDateTime>
#include <QString>

namespace quorvic {

// What the main window's clock panels show for a time of day: the hour on a
// 12-hour dial without a leading zero (0 at midnight, 12 at noon) and the
// "AM:"/"PM:" label.
struct ClockFace
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    QString ampm;
};
ClockFace clock_face(const QTime &time);

// When the alarm rings. With the repeat flag the hour is ignored and the
// alarm rings at the same minute and second of every hour.
struct AlarmTime
{
    bool on = false;
    bool repeat = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
bool alarm_rings_at(const AlarmTime &alarm, const QTime &time);

// The clock is read once a second by a timer that can be late; a second it
// skipped would lose an alarm. True when the alarm rings at any second after
// `previous` up to and including `now` (at most a minute is looked back; a
// clock set backwards or a first reading only looks at `now`).
bool alarm_rings_between(const AlarmTime &alarm, const QDateTime &previous, const QDateTime &now);

} // namespace quorvic
