#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvic {

// Which date of a row picks the damaged rows to clear.
enum class ErrorClearDate { Wdate, Edate, Oid };

// The table list of the clearing dialog: an empty first entry, then the
// tables as the list names them.
QStringList error_clear_table_entries();

// The table of a list entry, lower case as the schema has it ("" for none).
QString error_clear_table_name(const QString &entry);

// The condition that selects one day's rows, or nothing when the date is not
// a "yyyy-mm-dd" date. The call log is chosen by its start time (both for the
// registration and the change date) or by the key's "yymmdd" prefix; other
// tables by WDATE, EDATE or the key. The date reaches the text as a literal.
std::optional<QString> error_clear_condition(const QSqlDatabase &db, const QString &entry, ErrorClearDate kind,
                                             const QString &date);

enum class ErrorClearOutcome {
    NoTable,  // no table chosen: nothing ran
    NoDate,   // no date chosen: nothing ran
    Deleted,  // the delete ran
    NoRight,  // the user may not delete: nothing ran
    Failed,   // the statement failed (no such table, lost connection...)
    Unconfirmed, // its answer was lost with the link and the rows can't tell yet
};

// Deletes the chosen day's rows of the chosen table through sql_delete (with
// the user's data scope and delete right).
ErrorClearOutcome clear_error_records(const QSqlDatabase &db, const QString &entry, ErrorClearDate kind,
                                      const QString &date);

// What the dialog tells the user about an outcome.
QString error_clear_message(ErrorClearOutcome outcome);

} // namespace quorvic
