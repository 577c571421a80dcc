#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quorvic {

// Sets a course's counts from table edumembers in one statement: REGCOUNT
// its enrolments, PASSCOUNT those whose ISPASS begins with "이수"; EDATE
// too when `editDate` is given. A count is never moved from a number read
// earlier, so enrolments made meanwhile on other workstations are counted.
// False with the server's text in *error.
bool recount_course(const QSqlDatabase &db, const QString &courseOid, const QString &editDate,
                    QString *error);

} // namespace quorvic
