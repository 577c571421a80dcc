#pragma once

#include "organisation/list_entry.h"

#include <QSqlDatabase>
#include <QString>

namespace quorvic {

struct SessionUser;

// The statements of the region and district lists. Both lists show only the
// rows of the user's data scope; a condition with OR is bracketed before the
// scope is added, so the scope holds for every term.

// "SELECT * FROM area1", the user's scope, ordered by region name.
QString region_list_statement(const SessionUser &user, const QSqlDatabase &db);

// The districts of one region: with no region row (regionListEmpty) none at
// all; for a region whose name is empty (trimmed) those of no region (AREA1
// null or empty); otherwise those whose AREA1 equals the region's name as
// stored.
SqlCondition district_list_statement(bool regionListEmpty, const QString &region, const SessionUser &user,
                                     const QSqlDatabase &db);

// The condition of the orphan delete: districts whose region is null or empty.
inline const QString kOrphanDistricts = QStringLiteral("WHERE area1 IS NULL OR area1 = ''");

} // namespace quorvic
