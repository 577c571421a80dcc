/*
 * Turns bound values into SQL literals and sends statement texts in one round trip. value_literal
 * renders one value for the link. fill_placeholders walks the text outside quoted parts and swaps
 * each placeholder for what a callback gives. with_literals feeds the binds to the '?' marks in
 * order. read_with_literals and send_keyed_text hand the built text to run_statements.
 * send_keyed_text frames a keyed write in START TRANSACTION and COMMIT, then maps the refused
 * statement's index back to the part it belongs to.
 */
#include "data/keyed_text.h"

#include "data/db_link.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTime>

namespace quorvic {

QString value_literal(const QSqlDatabase &db, const QVariant &value)
{
    // A closed link yields an empty text, which callers read as "no literal", so with_literals
    // fails.
    if (!db.isOpen())
        return {};
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"))
               + QLatin1Char('\'');
    case QMetaType::QDateTime: {
        // As bound: its own date and time, whatever its zone.
        const QDateTime t = value.toDateTime();
        return QLatin1Char('\'') + t.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
               + t.time().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char('\'');
    }
    // The hex form carries any bytes without escaping: for example, bytes 00 27 become X'0027'.
    case QMetaType::QByteArray:
        // Bytes as they are, whatever they hold.
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        // Texts, numbers and other types go through the link's own escaping. An empty result from
        // it propagates as failure.
        return escaped_value(db, value);
    }
}

QString fill_placeholders(const QString &sql, QChar mark, const std::function<QString(const QString &)> &literal)
{
    QString out;
    out.reserve(sql.size() + 64);
    // Holds the opening quote character while inside a quoted text or name, and is null outside
    // one.
    QChar quote;
    const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            // Inside ' or ", a backslash copies the next character too, so an escaped quote does
            // not end the text. Backticks have no backslash escape.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < sql.size())
                out += sql.at(++i);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            out += c;
            continue;
        }
        if (c != mark) {
            out += c;
            continue;
        }
        // For '?' the placeholder is one character. For ':' it runs over letters, digits and
        // underscores, so ":id2 " gives ":id2". A lone ':' is copied unchanged.
        qsizetype end = i + 1;
        if (mark == QLatin1Char(':')) {
            while (end < sql.size() && nameChar(sql.at(end)))
                ++end;
            if (end == i + 1) {
                out += c;
                continue;
            }
        }
        const QString value = literal(sql.mid(i, end - i));
        // An empty literal abandons the whole text, so no partly filled statement is returned.
        if (value.isEmpty())
            return {};
        out += value;
        // Moves i to the placeholder's last character, so the loop's ++i steps past it.
        i = end - 1;
    }
    return out;
}

QString with_literals(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    qsizetype next = 0;
    const QString out = fill_placeholders(sql, QLatin1Char('?'), [&](const QString &) {
        // next counts the binds used. More placeholders than binds gets an empty answer, which
        // ends fill_placeholders.
        return next < binds.size() ? value_literal(db, binds.at(next++)) : QString();
    });
    // Fewer placeholders than binds also fails: two '?' with three binds leaves next at 2.
    return next == binds.size() ? out : QString();
}

bool read_with_literals(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, const QVariantList &binds,
                        QSqlError *error)
{
    bool unmade = false;
    QSqlError e;
    // The text is built for the link actually used, which may be one made again. unmade tells a
    // build failure apart from a server refusal.
    const bool ok = run_statements(
        db, q,
        [&](const QSqlDatabase &link) -> QStringList {
            const QString text = with_literals(link, sql, binds);
            unmade = text.isEmpty();
            return unmade ? QStringList() : QStringList{text};
        },
        StatementKind::Read, &e, nullptr, nullptr);
    if (!ok && error)
        *error = unmade ? QSqlError(QString(), QStringLiteral("값을 문장에 넣을 수 없습니다."), QSqlError::StatementError)
                        : e;
    return ok;
}

KeyedAnswer send_keyed_text(const QSqlDatabase &db, const KeyedTextMaker &make, QSqlQuery *result)
{
    KeyedAnswer answer;
    KeyedText made;
    bool unmade = false;
    const auto statements = [&](const QSqlDatabase &link) -> QStringList {
        const std::optional<KeyedText> text = make(link);
        unmade = !text;
        if (!text)
            return {};
        // The statements are kept so that failedAt can be mapped to its part after the run.
        made = *text;
        return made.ahead + QStringList{QStringLiteral("START TRANSACTION"), made.key} + made.body
               + QStringList{QStringLiteral("COMMIT")} + made.after;
    };
    int failedAt = -1;
    QSqlQuery own(db);
    answer.ok = run_statements(db, result ? *result : own, statements, StatementKind::Write, &answer.error,
                               &answer.outcomeUnknown, &failedAt);
    if (answer.ok)
        return answer;
    if (unmade) {
        answer.stoppedIn = KeyedPart::Unmade;
        return answer;
    }
    if (failedAt < 0)
        return answer; // nothing went, or its answer was lost
    // The part the refused statement belongs to.
    const int key = int(made.ahead.size()) + 1;
    // Worked example: with 2 ahead statements and 3 in the body, START is 2, the key 3, the body
    // 4–6, COMMIT 7 and after 8 onward. So key is 3 and commit is 7, and failedAt 5 gives Body
    // with stoppedAt 1.
    const int commit = key + 1 + int(made.body.size());
    if (failedAt < key - 1) {
        answer.stoppedIn = KeyedPart::Ahead;
        answer.stoppedAt = failedAt;
    } else if (failedAt == key - 1) {
        answer.stoppedIn = KeyedPart::Start;
    } else if (failedAt == key) {
        answer.stoppedIn = KeyedPart::Key;
    } else if (failedAt < commit) {
        answer.stoppedIn = KeyedPart::Body;
        answer.stoppedAt = failedAt - key - 1;
    } else if (failedAt == commit) {
        answer.stoppedIn = KeyedPart::Commit;
    } else {
        // stoppedAt counts from 0 within after: in the example above, failedAt 9 gives 1.
        answer.stoppedIn = KeyedPart::After;
        answer.stoppedAt = failedAt - commit - 1;
    }
    // A refusal inside the transaction leaves it open on the link (the
    // server runs nothing after it): rolled back now, before anything else
    // goes on the link, so that none of it is committed by what comes next.
    if (answer.stoppedIn == KeyedPart::Key || answer.stoppedIn == KeyedPart::Body
        || answer.stoppedIn == KeyedPart::Commit) {
        // The rollback runs on a query of its own, leaving the caller's result query alone. Its
        // outcome is not checked.
        QSqlQuery q(db);
        run_statement(db, q, QStringLiteral("ROLLBACK"), StatementKind::Write);
    }
    return answer;
}

} // namespace quorvic
