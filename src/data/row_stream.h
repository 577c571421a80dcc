#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <functional>

namespace quorvic {

// One row of a streamed result: its cells as the server sent them (text in
// the connection's character set), a null pointer for NULL.
struct StreamedRow
{
    int columns = 0;
    const char *const *cells = nullptr;
    const unsigned long *lengths = nullptr;

    bool isNull(int column) const { return !cells[column]; }
    QByteArray bytes(int column) const
    {
        return isNull(column) ? QByteArray() : QByteArray(cells[column], qsizetype(lengths[column]));
    }
    QString text(int column) const
    {
        return isNull(column) ? QString() : QString::fromUtf8(cells[column], qsizetype(lengths[column]));
    }
};

// Runs a SELECT on `db` (a connection of the calling thread) and hands its
// rows to `row` one at a time, as the server sends them: the client holds
// one row, never the whole result, so a read of a million rows costs the
// memory of one. The values bound to the statement's '?' placeholders go in
// as literals made with the driver's own escaping. `row` returns false to
// end the read early. *columns (when given) gets the number of columns
// before the first row. False, with *error, when the statement failed or
// the link broke while the rows came (a read ended early is no failure).
using RowSink = std::function<bool(const StreamedRow &row)>;
bool stream_rows(QSqlDatabase &db, const QString &select, const QVariantList &binds, const RowSink &row,
                 QSqlError *error, int *columns = nullptr);

// The statement with its '?' placeholders (those outside quoted texts,
// quoted names and comments, as the server of `db` reads them) replaced by
// the bound values as literals of `db`; false when the number of values
// does not match.
bool inline_binds(const QSqlDatabase &db, const QString &select, const QVariantList &binds, QString *out);

} // namespace quorvic
