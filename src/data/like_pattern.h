#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quorvic {

// An SQL literal that LIKE reads as "contains `text`": '%text%', quotes
// escaped by the driver, a backslash doubled so that LIKE takes it as a
// backslash and not as its escape character. '%' and '_' typed by the user
// keep their meaning.
QString like_contains(const QSqlDatabase &db, const QString &text);
// The same without the surrounding '%'.
QString like_literal(const QSqlDatabase &db, const QString &pattern);

} // namespace quorvic
