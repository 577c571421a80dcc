#include "data/like_pattern.h"

#include "data/db_helpers.h"

namespace quorvic {

QString like_literal(const QSqlDatabase &db, const QString &pattern)
{
    QString p = pattern;
    p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return sql_literal(db, p);
}

QString like_contains(const QSqlDatabase &db, const QString &text)
{
    return like_literal(db, QLatin1Char('%') + text + QLatin1Char('%'));
}

} // namespace quorvic
