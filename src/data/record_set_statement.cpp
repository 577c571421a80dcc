// The statement's text: its parts, the key and the reversed order, the
// conditions of a write, and the one path its statements run on.

#include "data/record_set_internal.h"

#include "data/memory_aside.h"

#include <QRegularExpression>

#include <malloc.h>

namespace quorvic::detail {

// Hands the memory of a large key list just dropped back to the system
// (freed blocks of the pool threads' heaps stay with the process otherwise).
// Trimmed aside, after the list's own arrays freed there: the walk over the
// heaps grows with what was freed.
void give_back_memory()
{
    release_aside([] { malloc_trim(0); });
}

// Table and column names come from the program's constants; they are still
// quoted so that a name that happens to be a keyword works.
QString ident(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// A condition that a column still holds the value read earlier. Texts
// compare with NULL and '' alike (the driver may give either for an empty
// column), and byte for byte: the column's collation would take another
// user's change of case or of trailing blanks for no change at all.
// Floating-point columns compare within rounding of their text form.
QString unchanged_condition(const QString &column, const QVariant &read, QVariantList &binds)
{
    const QString c = ident(column);
    switch (read.typeId()) {
    case QMetaType::QString:
        binds << (read.isNull() ? QStringLiteral("") : read.toString());
        return QStringLiteral("CAST(CONVERT(COALESCE(%1, '') USING utf8mb4) AS BINARY) "
                              "= CAST(CONVERT(? USING utf8mb4) AS BINARY)")
            .arg(c);
    case QMetaType::Double:
    case QMetaType::Float:
        if (read.isNull())
            return QStringLiteral("%1 IS NULL").arg(c);
        binds << read << read;
        return QStringLiteral("ABS(%1 - ?) <= 1e-9 * GREATEST(1, ABS(?))").arg(c);
    default:
        binds << read;
        return QStringLiteral("%1 <=> ?").arg(c);
    }
}

SelectParts split_select(const QString &statement, bool backslashEscapes)
{
    SelectParts parts;
    QString sql = statement.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    struct Word
    {
        QString text;
        int pos;
    };
    QList<Word> words;
    QList<int> marks;
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            int j = i + 1;
            for (; j < n; ++j) {
                if (backslashEscapes && c != QLatin1Char('`') && sql.at(j) == QLatin1Char('\\')) {
                    ++j;
                    continue;
                }
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j;
            continue;
        }
        if ((c == QLatin1Char('-') && i + 2 < n && sql.at(i + 1) == QLatin1Char('-') && sql.at(i + 2).isSpace())
            || c == QLatin1Char('#')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char('?')) {
            marks << i;
        } else if ((c.isLetter() || c == QLatin1Char('_'))
                   && (i == 0
                       || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_')
                            || sql.at(i - 1) == QLatin1Char('.') || sql.at(i - 1) == QLatin1Char('@')))) {
            int j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            if (depth == 0)
                words.append({sql.mid(i, j - i).toUpper(), i});
            i = j - 1;
        }
    }
    static const QStringList clauses = {
        QStringLiteral("FROM"),   QStringLiteral("WHERE"),     QStringLiteral("GROUP"),   QStringLiteral("HAVING"),
        QStringLiteral("ORDER"),  QStringLiteral("LIMIT"),     QStringLiteral("UNION"),   QStringLiteral("INTERSECT"),
        QStringLiteral("EXCEPT"), QStringLiteral("WINDOW"),    QStringLiteral("INTO"),    QStringLiteral("FOR"),
        QStringLiteral("LOCK"),   QStringLiteral("PROCEDURE"), QStringLiteral("OFFSET"),  QStringLiteral("FETCH")};
    if (words.isEmpty() || words.first().text != QLatin1String("SELECT") || words.first().pos != 0)
        return parts;
    QList<Word> found;
    for (const Word &w : std::as_const(words)) {
        if (clauses.contains(w.text))
            found.append(w);
        if (w.text == QLatin1String("LIMIT"))
            parts.ownLimit = true;
    }
    if (words.size() > 1
        && (words.at(1).text == QLatin1String("DISTINCT") || words.at(1).text == QLatin1String("DISTINCTROW")))
        return parts;
    // FROM, then WHERE and ORDER at most once each, in that order.
    if (found.isEmpty() || found.first().text != QLatin1String("FROM"))
        return parts;
    int fromPos = found.first().pos, wherePos = -1, orderPos = -1;
    for (int k = 1; k < found.size(); ++k) {
        const Word &w = found.at(k);
        if (w.text == QLatin1String("WHERE") && wherePos < 0 && orderPos < 0)
            wherePos = w.pos;
        else if (w.text == QLatin1String("ORDER") && orderPos < 0)
            orderPos = w.pos;
        else
            return parts;
    }
    const int fromEnd = wherePos >= 0 ? wherePos : (orderPos >= 0 ? orderPos : n);
    parts.list = sql.mid(6, fromPos - 6).trimmed();
    parts.from = sql.mid(fromPos + 4, fromEnd - fromPos - 4).trimmed();
    if (wherePos >= 0)
        parts.where = sql.mid(wherePos + 5, (orderPos >= 0 ? orderPos : n) - wherePos - 5).trimmed();
    if (orderPos >= 0)
        parts.order = sql.mid(orderPos).trimmed();
    for (int m : std::as_const(marks)) {
        if (m < fromPos)
            ++parts.bindsInList;
        if (orderPos < 0 || m < orderPos)
            ++parts.bindsBeforeOrder;
    }
    parts.plain = !parts.list.isEmpty() && !parts.from.isEmpty();
    return parts;
}

// The key column as the FROM clause names its table: bare for one table,
// qualified by the table's alias in a join; empty when the table is not found.
QString key_expression(const QString &from, const QString &table, const QString &keyColumn)
{
    static const QRegularExpression joined(QStringLiteral("\\bJOIN\\b|,"), QRegularExpression::CaseInsensitiveOption);
    const QString key = ident(keyColumn);
    if (!joined.match(from).hasMatch())
        return key;
    if (table.isEmpty())
        return {};
    const QRegularExpression named(QStringLiteral("(?:^|[\\s,(])`?%1`?(?:\\s+(?:AS\\s+)?`?(\\w+)`?)?")
                                       .arg(QRegularExpression::escape(table)),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = named.match(from);
    if (!m.hasMatch())
        return {};
    static const QStringList notAlias = {
        QStringLiteral("JOIN"),  QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),         QStringLiteral("INNER"),
        QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("NATURAL"),
        QStringLiteral("ON"),    QStringLiteral("USING"), QStringLiteral("USE"),           QStringLiteral("FORCE"),
        QStringLiteral("IGNORE")};
    const QString alias = m.captured(1);
    const QString qualifier = (alias.isEmpty() || notAlias.contains(alias.toUpper())) ? table : alias;
    return ident(qualifier) + QLatin1Char('.') + key;
}

// The ORDER BY clause with every item in the other direction; empty when
// there is none or it can't be told apart.
QString reversed_order(const QString &order)
{
    static const QRegularExpression head(QStringLiteral("^ORDER\\s+BY\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(order);
    if (!m.hasMatch())
        return {};
    const QString items = order.mid(m.capturedLength());
    QStringList parts;
    int depth = 0;
    int start = 0;
    QChar quote;
    for (int i = 0; i < items.size(); ++i) {
        const QChar c = items.at(i);
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts << items.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    if (!quote.isNull() || depth != 0)
        return {};
    parts << items.mid(start).trimmed();
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList flipped;
    for (QString item : std::as_const(parts)) {
        if (item.isEmpty())
            return {};
        const QRegularExpressionMatch d = direction.match(item);
        const bool descending = d.hasMatch() && d.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        if (d.hasMatch())
            item.chop(d.capturedLength());
        flipped << item + (descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return QStringLiteral("ORDER BY ") + flipped.join(QStringLiteral(", "));
}

// A statement on the set's own link, through the program's one statement
// path: a lost link is made again and a read run once more.
bool run_on_link(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, const QVariantList &binds,
                 StatementKind kind, QSqlError *error, bool *outcomeUnknown)
{
    q.setForwardOnly(true);
    std::function<void(QSqlQuery &)> bind;
    if (!binds.isEmpty()) {
        bind = [&binds](QSqlQuery &query) {
            for (const QVariant &v : binds)
                query.addBindValue(v);
        };
    }
    return run_statement(db, q, sql, kind, bind, error, outcomeUnknown);
}

} // namespace quorvic::detail
