#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvic {

// A write that the program may have to send twice (its answer lost with the
// link), decided by a key of its own rather than by anything read back: the
// key is made once for the write and goes into rows_written (its primary
// key) in the same transaction as the write, so the database takes it once.
// The whole transaction goes as one text, one round trip however far the
// server is: START TRANSACTION, the key, the write's statements, COMMIT, and
// a read of what the write recorded under its key.
//
// A send whose answer is lost is sent again at once, under the same key, on
// the link made again. Refused as a duplicate of the key, an earlier send
// landed: the write is done, and what it recorded is read. Written, no
// earlier send landed, and none can now (the key is taken). A lock wait on
// the key (an earlier send that the server still holds open: the server
// ends it within the link's idle bound and lets its key go), or an answer
// lost again, leaves it not confirmed; so does a refusal of the resend that
// can't be made final by writing the key alone. Nothing is asked of other
// connections on the server, and nothing is ended there.
//
// For one-shot writes (a command on rows, a field set, a delete): a write
// the user starts again later is another write with a key of its own.
class KeyedWrite
{
public:
    enum class Outcome {
        Done,        // committed: by this send, or by an earlier one whose key the resend met
        Refused,     // the server refused it: nothing of it landed, and nothing can now
        Unconfirmed, // sent, and whether it landed can't be told now
    };

    KeyedWrite();

    // The key as a literal of a statement: 32 hex digits, quoted.
    QString key() const;

    // A statement of the write that notes, under its key, that it wrote to
    // `table` when `condition` holds (TABLENAME, empty while it has not);
    // `condition` may name ROW_COUNT(), the rows the statement before it
    // changed. The value noted reads back from noted().
    QString noteIf(const QSqlDatabase &link, const QString &table, const QString &condition) const;
    // A read, after the write, of whether it noted anything: one row, 1 or 0.
    QString noted() const;

    // A statement of the write that records, under its key, the value of
    // `keyColumn` of every row of `table` that `where` (" WHERE ...")
    // selects, and locks those rows for the rest of the transaction: a
    // delete of the same rows that follows removes exactly those recorded.
    // Each row gets an entry of its own in rows_written (ROWKEY the row's
    // key, ROWSUM the write's key), under a key that begins as the write's.
    QString recordRows(const QSqlDatabase &link, const QString &table, const QString &keyColumn,
                       const QString &where) const;
    // A read, after the write, of the row keys it recorded.
    QString recorded() const;

    // Sends the write on `db`: `statements` makes its own statements (those
    // between the key and COMMIT) on the link they go on, with values that
    // link escapes; empty when they can't be made. `record` (optional) is a
    // read of what the write recorded under its key: once Done, *answer
    // holds its rows, whichever send landed. The reason of a refusal, or of
    // an outcome not confirmed, is in *error. Inside a LinkTransaction the
    // write is part of that transaction, which decides it as a whole: Done
    // then means sent in it, to be committed with it.
    Outcome run(const QSqlDatabase &db, const std::function<QStringList(const QSqlDatabase &)> &statements,
                const QString &record = QString(), QSqlQuery *answer = nullptr, QSqlError *error = nullptr);

private:
    QString m_key; // 32 hex digits
};

// Why a write is not confirmed while its key waits for an earlier send of
// it that the server still holds open: never the lock wait's own sentence,
// which says that the write was not done.
QSqlError write_key_held_error();

} // namespace quorvic
