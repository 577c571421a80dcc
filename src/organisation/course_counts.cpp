/*
 * Recomputes a course's enrolment and pass counts in one UPDATE whose subqueries count edumembers
 * rows, and optionally sets its EDATE.
 */
#include "organisation/course_counts.h"

#include "data/db_link.h"

#include <QSqlError>
#include <QSqlQuery>

namespace quorvic {

bool recount_course(const QSqlDatabase &db, const QString &courseOid, const QString &editDate, QString *error)
{
    QSqlQuery q(db);
    QSqlError e;
    if (run_statement(db, q,
                      QStringLiteral("UPDATE education SET "
                                     "REGCOUNT = (SELECT count(*) FROM edumembers WHERE EDUCATIONOID = ?), "
                                     "PASSCOUNT = (SELECT count(*) FROM edumembers WHERE EDUCATIONOID = ? "
                                     "AND ISPASS LIKE '이수%'), "
                                     "EDATE = IF(? = '', EDATE, ?) WHERE OID = ?"),
                      StatementKind::Write,
                      [&](QSqlQuery &b) {
                          // There are five placeholders in statement order: the OID for each count
                          // subquery, the edit date twice for the IF, then the row's OID. A null
                          // text is bound as '' so that an absent editDate takes the IF branch
                          // that keeps EDATE.
                          for (const QString &v : {courseOid, courseOid, editDate, editDate, courseOid})
                              b.addBindValue(v.isNull() ? QStringLiteral("") : v);
                      },
                      &e))
        return true;
    // error may be null. When given, it receives the server's text with no leading message.
    if (error)
        *error = error_with_detail(QString(), e);
    return false;
}

} // namespace quorvic
