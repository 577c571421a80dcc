#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace quorvic {

// Values bound to a statement's named placeholders, in order.
using NamedBinds = QList<QPair<QString, QVariant>>;

// Call-log writes that could not reach the database because its link was
// lost or down, kept in order in a file of the program folder that only its
// owner can read, and written when the link is back (also after a restart
// of the program): a call's row is never lost to an outage.
namespace call_journal {

struct Entry
{
    QString sql;
    NamedBinds binds;
    // A statement whose row, when it finds one, says that the write reached
    // the server already (an insert whose answer was lost): it is then not
    // written again. Empty for writes that may run twice.
    QString checkSql;
    NamedBinds checkBinds;
};

// "<program folder>/system/call_journal.jsonl".
QString path();

// The writes kept, oldest first (none when the file is missing or empty).
QList<Entry> entries();
bool isEmpty();

// Keeps one more write at the end; false when the file could not be
// written (the write is then lost and the caller says so).
bool append(const Entry &entry);

// Writes the kept entries in order on `db`. Stops at the first that fails
// because of the link (it and the rest stay kept); one the server refuses
// for itself is dropped with a warning, so that it can't hold up the rest.
// Returns the number written, -1 when the file could not be rewritten.
int replay(const QSqlDatabase &db);

} // namespace call_journal

} // namespace quorvic
