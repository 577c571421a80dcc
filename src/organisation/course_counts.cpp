#include "organisation/course_counts.h"

#include <QSqlError>
#include <QSqlQuery>

namespace quorvic {

bool recount_course(const QSqlDatabase &db, const QString &courseOid, const QString &editDate, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "UPDATE education SET "
        "REGCOUNT = (SELECT count(*) FROM edumembers WHERE EDUCATIONOID = ?), "
        "PASSCOUNT = (SELECT count(*) FROM edumembers WHERE EDUCATIONOID = ? AND ISPASS LIKE '이수%'), "
        "EDATE = IF(? = '', EDATE, ?) WHERE OID = ?"));
    for (const QString &v : {courseOid, courseOid, editDate, editDate, courseOid})
        q.addBindValue(v.isNull() ? QStringLiteral("") : v);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace quorvic
