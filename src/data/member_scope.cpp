#include "data/member_scope.h"

#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"
#include "data/session_user.h"

#include <QSqlError>
#include <QSqlQuery>

namespace quorvic {

bool member_details_writable(const QSqlDatabase &db, const SessionUser &user, const QString &memberOid,
                             QString *why)
{
    if (memberOid.isEmpty() || scope_condition(user, db).isEmpty())
        return true;
    const QString key = QStringLiteral("WHERE OID = %1 ").arg(sql_literal(db, memberOid));
    QString error;
    const std::optional<int> rows =
        count_rows(db, QStringLiteral("addr"), where_in_scope(user, key, db), &error);
    if (rows && *rows > 0)
        return true;
    // A member that could not be counted is not known to be the user's,
    // nor known to be another's.
    if (why)
        *why = rows ? kOtherOwnersMember : kMemberScopeUnchecked + QLatin1Char('\n') + error;
    return false;
}

void guard_member_details(RecordSet &details, RecordSet::Guard beforePost)
{
    const auto inScope = [](RecordSet &rows, QString *error) {
        const QSqlDatabase db = rows.database();
        const SessionUser &user = session_user();
        if (!member_details_writable(db, user, rows.text(QStringLiteral("ADDROID")), error))
            return false;
        if (rows.state() == RecordState::Insert || rows.currentRow() < 0
            || scope_condition(user, db).isEmpty())
            return true;
        // A stored row is written only while the member it belongs to now
        // (another workstation may have moved it) is the user's as well.
        const QString key = rows.rowKey(rows.currentRow());
        QSqlQuery q(db);
        QSqlError e;
        const QString sql =
            QStringLiteral("SELECT ADDROID FROM %1 WHERE %2 = ?").arg(rows.table(), rows.keyColumn());
        if (!run_statement(db, q, sql, StatementKind::Read, [&key](QSqlQuery &b) { b.addBindValue(key); }, &e)) {
            *error = error_with_detail(kMemberScopeUnchecked, e);
            return false;
        }
        // A row gone meanwhile is reported by the write itself.
        return !q.next() || member_details_writable(db, user, q.value(0).toString(), error);
    };
    details.setBeforePost([inScope, beforePost](RecordSet &rows, QString *error) {
        return inScope(rows, error) && (!beforePost || beforePost(rows, error));
    });
    details.setBeforeDelete(inScope);
}

} // namespace quorvic
