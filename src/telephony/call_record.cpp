/*
 * Creates and fills CallRecord values. It covers the log's time text, whole seconds from a stored
 * time to a moment, new row keys, a fresh record for a new call, and copying a member's values
 * onto a call.
 */
#include "telephony/call_record.h"

#include "base/clock.h"
#include "base/oid_text.h"
#include "data/member_summary.h"
#include "data/session_user.h"

#include <QRandomGenerator>
#include <QTimeZone>

namespace quorvic {

QString call_time_text(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

int whole_seconds_between(const QString &startText, const QDateTime &end)
{
    QDateTime start = QDateTime::fromString(startText.trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!start.isValid())
        return 0;
    // The stored text carries no zone, so it is placed in end's zone and both sides count on one
    // clock.
    start.setTimeZone(end.timeZone());
    const qint64 ms = start.msecsTo(end);
    // Integer division truncates toward zero: 1999 ms gives 1, and -1500 ms gives -1.
    return static_cast<int>(ms / 1000);
}

QString new_call_oid(const QDateTime &now)
{
    // bounded yields a number from 0 up to OidText::Modulus - 1.
    return OidText::make(now, QRandomGenerator::global()->bounded(OidText::Modulus));
}

void new_call_record(CallRecord &record, const QString &direction, const SessionUser &user)
{
    record.clear();
    const QDateTime now = Clock::now();
    record.OID = new_call_oid(now);
    record.SUBAL = direction;
    record.LINE = QStringLiteral("1");
    record.NAME = kNameUnknown;
    // Any other direction leaves GUBUN empty after clear().
    if (direction == kDirectionIncoming || direction == kDirectionOutgoing)
        record.GUBUN = kStateMissed;
    // The owner's name, when set, takes the place of the user's own.
    record.DDNAME = user.ownerName.isEmpty() ? user.NAME : user.ownerName;
    record.SOSOCK = user.SOSOCK;
    record.CSTIME = call_time_text(now);
    // Equal start and end make the length zero until the call's end is set.
    record.CETIME = record.CSTIME;
}

void take_member_summary(CallRecord &record, const MemberSummary &summary)
{
    record.NAME = summary.NAME;
    record.OFFICE = summary.OFFICE;
    record.DDNAME = summary.DDNAME;
    record.SOSOCK = summary.SOSOCK;
    record.ADDR = summary.ADDR;
    record.AGE = summary.AGE;
    record.ADDROID = summary.OID;
}

} // namespace quorvic
