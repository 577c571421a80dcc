#include "data/like_pattern.h"

#include "data/db_helpers.h"

namespace quorvic {

namespace {

// A character a name or a number rarely holds, the same in every character
// set the program meets, and one whose meaning in a quoted text no mode of
// the server changes.
constexpr QChar kEscape = u'!';

} // namespace

QString like_escape_clause()
{
    return QStringLiteral(" ESCAPE '!'");
}

QString like_escaped(const QString &pattern)
{
    QString p = pattern;
    p.replace(kEscape, QString(2, kEscape));
    return p;
}

QString like_contains_pattern(const QString &text)
{
    return like_escaped(QLatin1Char('%') + text + QLatin1Char('%'));
}

QString like_literal(const QSqlDatabase &db, const QString &pattern)
{
    return sql_literal(db, like_escaped(pattern)) + like_escape_clause();
}

QString like_contains(const QSqlDatabase &db, const QString &text)
{
    return like_literal(db, QLatin1Char('%') + text + QLatin1Char('%'));
}

} // namespace quorvic
