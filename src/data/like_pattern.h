#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quorvic {

// The LIKE patterns the program makes from typed text. '%' and '_' typed by
// the user keep their meaning; every other character stands for itself.
// LIKE's escaping character is named in each pattern's ESCAPE clause, and it
// is not the backslash: what a backslash means in a quoted text depends on
// the server's mode (NO_BACKSLASH_ESCAPES), so a pattern that relied on it
// would find other rows on another server.

// What follows "LIKE ?" (or a quoted pattern) so that the server reads the
// pattern with the program's escaping character.
QString like_escape_clause();
// `pattern` as LIKE with that clause reads it: its escaping character
// doubled, to be bound or quoted.
QString like_escaped(const QString &pattern);

// The pattern that matches `text` anywhere in a value ("%text%"), to be
// bound after "LIKE ?" and like_escape_clause().
QString like_contains_pattern(const QString &text);

// "'%text%' ESCAPE ..." for a condition's text: what follows LIKE so that it
// reads as "contains `text`", quoted by the client library of `db` for its
// server's mode.
QString like_contains(const QSqlDatabase &db, const QString &text);
// The same for a pattern of the caller's, without the surrounding '%'.
QString like_literal(const QSqlDatabase &db, const QString &pattern);

} // namespace quorvic
