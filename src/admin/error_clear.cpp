/*
 * Builds and runs the one-day delete behind the damaged-record clearing dialog. The dialog's table
 * text is mapped to a table name, and the date and date kind become a WHERE clause.
 * clear_error_records runs these checks in turn before it hands the clause to sql_delete. Each
 * stop is reported as an ErrorClearOutcome, which error_clear_message turns into the text that is
 * shown.
 */
#include "admin/error_clear.h"

#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"

#include <QDate>

namespace quorvic {

QStringList error_clear_table_entries()
{
    // The leading empty entry is the dialog's starting choice; it names no table and so yields
    // NoTable.
    return {QString(), QStringLiteral("CTI"), QStringLiteral("CASH"), QStringLiteral("ADDR"),
            QStringLiteral("ADDRMEMO")};
}

QString error_clear_table_name(const QString &entry)
{
    // Only the list's own entries name a table.
    if (entry.isEmpty() || !error_clear_table_entries().contains(entry))
        return QString();
    return entry.toLower();
}

std::optional<QString> error_clear_condition(const QSqlDatabase &db, const QString &entry, ErrorClearDate kind,
                                             const QString &date)
{
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    const QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    // Keys begin with the day as "yymmdd".
    const QString keyDay = day.toString(QStringLiteral("yyyyMMdd")).mid(2);
    // The key test comes first, so it also applies to the call log; only the two date kinds fall
    // through to the cstime test.
    if (kind == ErrorClearDate::Oid)
        return QStringLiteral("WHERE oid LIKE %1").arg(sql_literal(db, keyDay + u'%'));
    if (error_clear_table_name(entry) == QStringLiteral("cti"))
        return QStringLiteral("WHERE cstime LIKE %1").arg(sql_literal(db, text + u'%'));
    if (kind == ErrorClearDate::Edate)
        return QStringLiteral("WHERE edate = %1").arg(sql_literal(db, text));
    return QStringLiteral("WHERE wdate = %1").arg(sql_literal(db, text));
}

ErrorClearOutcome clear_error_records(const QSqlDatabase &db, const QString &entry, ErrorClearDate kind,
                                      const QString &date)
{
    const QString table = error_clear_table_name(entry);
    if (table.isEmpty())
        return ErrorClearOutcome::NoTable;
    const std::optional<QString> condition = error_clear_condition(db, entry, kind, date);
    if (!condition)
        return ErrorClearOutcome::NoDate;
    // Checked after the table and the date, so a missing choice is reported before a missing
    // right.
    if (session_user().DELETEOK != 1)
        return ErrorClearOutcome::NoRight;
    bool unconfirmed = false;
    if (sql_delete(db, table, *condition, &unconfirmed))
        return ErrorClearOutcome::Deleted;
    // sql_delete flags an answer that was lost with the link separately from a plain failure.
    return unconfirmed ? ErrorClearOutcome::Unconfirmed : ErrorClearOutcome::Failed;
}

QString error_clear_message(ErrorClearOutcome outcome)
{
    switch (outcome) {
    case ErrorClearOutcome::NoTable:
        return QStringLiteral("삭제할 테이블이 선택되지 않았습니다. ");
    case ErrorClearOutcome::NoDate:
        return QStringLiteral("삭제할 자료의 날짜가 선택되지 않았습니다. ");
    case ErrorClearOutcome::Deleted:
        return QStringLiteral("작업이 완료되었습니다. ");
    case ErrorClearOutcome::NoRight:
        return QStringLiteral("삭제 권한이 없어 자료를 삭제하지 않았습니다. ");
    case ErrorClearOutcome::Failed:
        return QStringLiteral("자료를 삭제하지 못했습니다. ");
    case ErrorClearOutcome::Unconfirmed:
        return kDeleteUnconfirmed;
    }
    // Only reached for a value outside the enumeration.
    return QString();
}

} // namespace quorvic
