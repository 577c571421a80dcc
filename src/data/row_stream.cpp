#include "data/row_stream.h"

#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/client_library.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <sys/socket.h>

namespace quorvic {

namespace {

// The error of the link's last call, the way the driver reports one.
QSqlError client_error(const ClientLibrary &calls, void *mysql, const QString &what, QSqlError::ErrorType type)
{
    return QSqlError(QStringLiteral("QMYSQL: ") + what, QString::fromUtf8(calls.errorText(mysql)), type,
                     QString::number(calls.errorNumber(mysql)));
}

// A bound value as a literal of the statement: as the driver would bind it.
QString literal(const QSqlDatabase &db, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return bytes.isEmpty() ? QStringLiteral("''") : QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
    }
    case QMetaType::QDate:
        return sql_literal(db, v.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
        return sql_literal(db, v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    case QMetaType::QDateTime:
        return sql_literal(db, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    default:
        return sql_literal(db, v.toString());
    }
}

} // namespace

bool inline_binds(const QSqlDatabase &db, const QString &select, const QVariantList &binds, QString *out)
{
    out->clear();
    out->reserve(select.size());
    const qsizetype n = select.size();
    // Quoted texts end where the server ends them: a backslash escapes the
    // next character only where its mode makes it do so.
    const bool backslashes = backslash_escapes(db);
    qsizetype next = 0;
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = select.at(i);
        if (!quote.isNull()) {
            *out += c;
            if (backslashes && c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < n) {
                *out += select.at(++i);
            } else if (c == quote) {
                if (i + 1 < n && select.at(i + 1) == quote)
                    *out += select.at(++i); // a doubled quote stays inside
                else
                    quote = QChar();
            }
            continue;
        }
        const QChar after = i + 1 < n ? select.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            *out += c;
        } else if (c == QLatin1Char('#')
                   || (c == QLatin1Char('-') && after == QLatin1Char('-') && (i + 2 >= n || select.at(i + 2).isSpace()))) {
            const qsizetype end = select.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            *out += select.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('/') && after == QLatin1Char('*')) {
            const qsizetype end = select.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            *out += select.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            if (next >= binds.size())
                return false;
            *out += literal(db, binds.at(next++));
        } else {
            *out += c;
        }
    }
    return next == binds.size();
}

bool stream_rows(QSqlDatabase &db, const QString &select, const QVariantList &binds, const RowSink &row,
                 QSqlError *error, int *columns)
{
    auto fail = [error](const QSqlError &e) {
        if (error)
            *error = e;
        return false;
    };
    const ClientLibrary &calls = client_library();
    void *mysql = client_handle(db);
    if (!calls.found() || !mysql)
        return fail(QSqlError(QStringLiteral("데이터베이스에 연결되어 있지 않습니다."), QString(),
                              QSqlError::ConnectionError));
    QString sql;
    if (!inline_binds(db, select, binds, &sql))
        return fail(QSqlError(QStringLiteral("QMYSQL: Unable to bind value"),
                              QStringLiteral("the statement's placeholders and its values differ in number"),
                              QSqlError::StatementError));
    const QByteArray text = sql.toUtf8();
    if (calls.realQuery(mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        return fail(client_error(calls, mysql, QStringLiteral("Unable to execute query"), QSqlError::StatementError));
    void *result = calls.useResult(mysql);
    if (!result) {
        // No rows to give: not a SELECT, unless the link went with them.
        if (calls.fieldCount(mysql) == 0 && calls.errorNumber(mysql) == 0) {
            if (columns)
                *columns = 0;
            return true;
        }
        return fail(client_error(calls, mysql, QStringLiteral("Unable to store result"), QSqlError::StatementError));
    }
    StreamedRow r;
    r.columns = int(calls.numFields(result));
    if (columns)
        *columns = r.columns;
    bool wanted = true;
    while (wanted) {
        char **cells = calls.fetchRow(result);
        if (!cells)
            break;
        r.cells = cells;
        r.lengths = calls.fetchLengths(result);
        wanted = row(r);
    }
    QSqlError failure;
    if (wanted && calls.errorNumber(mysql) != 0)
        failure = client_error(calls, mysql, QStringLiteral("Unable to fetch data"), QSqlError::StatementError);
    // A read ended before its last row: the rest of the result would be read
    // and dropped before the link could be used again, as long as that may
    // take. The link is given up instead (its owner closes it); the server
    // ends the statement when its next write meets the reset.
    if (!wanted)
        abandon_link_socket(link_socket(db));
    calls.freeResult(result);
    if (failure.isValid())
        return fail(failure);
    return true;
}

} // namespace quorvic
