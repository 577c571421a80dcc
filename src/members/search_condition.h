#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quorvic {

// The result of the member search dialog: a condition over table addr
// without the word WHERE (terms joined by " AND "; empty when no criterion
// was filled) and whether the user confirmed it.
struct SearchCondition
{
    QString text;
    bool ok = false;
};

// The criteria of the member search dialog, as typed.
struct MemberSearchInputs
{
    QString name, office, branch, duty, district, tel, email, dong, zip;
    QString birthFrom, birthTo;   // "yyyy-mm-dd"
    QString wdateFrom, wdateTo;   // registration date
    QString edateFrom, edateTo;   // edit date
    QString memo;
    int mask = 0; // 0 all rows, 1 marked rows only, 2 unmarked rows only
    int sex = 0;  // 0 both, 1 "남", 2 "여"
};

// Builds the condition of the filled criteria into *condition. Values are
// SQL literals of `db`; LIKE patterns keep the '%' and '_' typed. A birthday
// range given as a later date first is exchanged in the inputs. False when
// a birthday of the range is no date: *condition then holds the terms built
// before it.
bool build_search_condition(const QSqlDatabase &db, MemberSearchInputs &in, QString *condition);

} // namespace quorvic
