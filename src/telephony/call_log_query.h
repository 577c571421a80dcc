#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace quorvic {

struct SessionUser;

// What the call log's search panel holds.
struct CallLogSearchInputs
{
    QDateTime start;   // dtpStart
    QDateTime end;     // dtpEnd
    QString subal;     // rgSubal's item; empty or "전체" for every direction
    QString sdmode;    // cbSdmode
    QString sdstep;    // cbSdstep
    QString sdyoohung; // cbSdyoohung
    QString name;      // edName, as typed
    QString tel;       // edTel, as typed
    QString damdang;   // cbDamdang
    QString doc;       // edDoc, as typed
};

// The search condition (without WHERE): the period always, then a term per
// filled box, each value a driver-escaped literal. Typed '%' and '_' keep
// their LIKE meaning; quotes and backslashes match themselves. The name box
// searches NAME with its trimmed text and OFFICE with the text as typed; the
// telephone is laid out as the phone-format setting says first; the memo
// box searches the three memos with its text as typed (blanks too).
QString call_log_condition(const QSqlDatabase &db, const CallLogSearchInputs &in);

// The stored WHERE text of a condition: "WHERE ( <condition> ) ", empty for
// an empty condition.
QString call_log_where(const QString &condition);

// The calculated columns of a call-log statement: TIMES, the call's length
// as "nn:ss" (minutes and seconds; whole hours wrap), "  :  " for a missed
// call ("부재") or a start or end that is not a time; TIMESVALUE, the length
// in days (0 in those cases).
QString call_times_columns();

// The log query: every column of cti and the calculated ones, the stored
// WHERE text, the user's data scope and the ORDER BY text, one line each.
QString call_log_statement(const QSqlDatabase &db, const SessionUser &user, const QString &where,
                           const QString &orderBy);

// The sortable columns of the log (the grid's fields without the
// calculated ones).
const QStringList &call_log_sort_columns();

// "ORDER BY <field>[ DESC]" and the key after it (so rows of equal values
// keep one order from page to page); empty for an empty field. Only a
// sortable column is used; any other name sorts by "cstime".
QString call_log_order_by(const QString &field, bool descending);

// The call length as the grid shows it, from the two time texts: "nn:ss",
// or "  :  " for a missed call or a time that can't be read.
QString call_times_text(const QString &gubun, const QString &cstime, const QString &cetime);

} // namespace quorvic
