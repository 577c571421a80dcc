#pragma once

// A write that may be sent more than once, sent as one text: its key into a
// table of written keys (under that table's primary key), the write, COMMIT,
// and what must be read of what it left, all in one round trip however far
// the server is. Its values go in as literals of the client library's
// escaping for the very link the text goes on (which follows the session's
// quoting mode), never pasted raw.

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlQuery;

namespace quorvic {

// `value` as a literal for a statement on the open link `db`: the client
// library's escaping for texts (escaped_value), a date or time in the form
// the server reads back as the same value, bytes as a hexadecimal literal,
// NULL for a null value. Empty when the link is not open or the value has
// no literal (an infinite number).
QString value_literal(const QSqlDatabase &db, const QVariant &value);

// `sql` with each placeholder outside quoted texts and names (`mark`: '?',
// or ':' followed by a name) replaced by what `literal` gives for it (the
// placeholder's text). Empty when `literal` gives an empty text for one.
QString fill_placeholders(const QString &sql, QChar mark, const std::function<QString(const QString &)> &literal);

// `sql` with each '?' outside quoted texts and names replaced by the
// literal of the next of `binds` on `db` (value_literal). Empty when the
// numbers differ or a value has no literal.
QString with_literals(const QSqlDatabase &db, const QString &sql, const QVariantList &binds);

// A read of `sql` with its '?' as literals (with_literals), as one text on
// `db`: one round trip, where a prepared statement takes three. The rows
// are in `q`; false with the reason in *error.
bool read_with_literals(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, const QVariantList &binds,
                        QSqlError *error);

// The statements of one keyed write, made for the link it goes on.
struct KeyedText
{
    QStringList ahead; // before its transaction (a table made where missing)
    QString key;       // the INSERT of its key
    QStringList body;  // the write
    QStringList after; // after COMMIT: reads of what it left; the last one's rows are read
};

// Where a keyed text stopped.
enum class KeyedPart {
    None,   // it ran whole, or nothing of it is known (its answer was lost)
    Ahead,
    Start,  // the transaction's start
    Key,
    Body,
    Commit,
    After,  // a read after COMMIT: the write committed
    Unmade, // it could not be made (a value without a literal): nothing went
};

struct KeyedAnswer
{
    bool ok = false;
    // The answer was lost with the link: the write may have landed.
    bool outcomeUnknown = false;
    KeyedPart stoppedIn = KeyedPart::None;
    int stoppedAt = -1; // the statement of that part the server refused
    QSqlError error;

    // Refused as a duplicate of its key: an earlier send of it landed (by
    // the key's unique key, 1062, or by an engine that writes another
    // server's table, 1022).
    bool keyTaken() const
    {
        const QString code = error.nativeErrorCode();
        return stoppedIn == KeyedPart::Key && (code == QLatin1String("1062") || code == QLatin1String("1022"));
    }
    // The key waited out the lock wait: an earlier send of it still holds
    // it open on the server, or a lock on the table held it.
    bool keyWaited() const
    {
        return stoppedIn == KeyedPart::Key && error.nativeErrorCode() == QLatin1String("1205");
    }
    // The write committed (what was read after it may not have come).
    bool committed() const { return ok || stoppedIn == KeyedPart::After; }
};

// Sends the text `make` gives for the open link: `ahead`, START
// TRANSACTION, the key, the body, COMMIT, `after`, in one round trip
// (run_statements: a lost link is made again first, and `make` runs for the
// link the text goes on). A statement the server refuses ends the text
// there; one refused inside the transaction has it rolled back at once, so
// nothing of it stays open on the link. With `result`, the rows of the last
// read after COMMIT are in it when the text ran whole.
using KeyedTextMaker = std::function<std::optional<KeyedText>(const QSqlDatabase &link)>;
KeyedAnswer send_keyed_text(const QSqlDatabase &db, const KeyedTextMaker &make, QSqlQuery *result = nullptr);

} // namespace quorvic
