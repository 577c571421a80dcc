/*
 * Builds the SELECT texts of the region (area1) and district (area2) lists, each passing its own
 * condition through where_in_scope before the ORDER BY; the district statement returns its bind
 * values with the text.
 */
#include "organisation/area_lists.h"

#include "data/login.h"

namespace quorvic {

QString region_list_statement(const SessionUser &user, const QSqlDatabase &db)
{
    // OID ends the order: pages of equal names never overlap.
    return QStringLiteral("SELECT * FROM area1\r\n%1\r\nORDER BY AREA1, OID ").arg(where_in_scope(user, QString(), db));
}

SqlCondition district_list_statement(bool regionListEmpty, const QString &region, const SessionUser &user,
                                     const QSqlDatabase &db)
{
    SqlCondition c;
    QString condition;
    // With no region row, the literal "NO-DATA" is bound as the region name, so the statement
    // keeps a condition instead of listing every district.
    if (regionListEmpty) {
        condition = QStringLiteral("WHERE AREA1 = ? ");
        c.binds << QStringLiteral("NO-DATA");
    } else if (region.trimmed().isEmpty()) {
        // This branch binds nothing, so c.binds stays empty.
        condition = QStringLiteral("WHERE AREA1 IS NULL OR AREA1 = '' ");
    } else {
        condition = QStringLiteral("WHERE AREA1 = ? ");
        c.binds << region;
    }
    c.text = QStringLiteral("SELECT * FROM area2\r\n%1\r\nORDER BY AREA2, OID ").arg(where_in_scope(user, condition, db));
    return c;
}

} // namespace quorvic
