/*
 * Builds the call-log search from the search panel's values and turns it into SQL. The pieces are
 * a condition, its stored WHERE form, the calculated length columns, the full SELECT with the
 * user's scope, and the ORDER BY; call_times_text computes the same length text in C++ for rows
 * already held in memory. A caller passes call_log_condition's result through call_log_where,
 * builds the ORDER BY with call_log_order_by, then hands both to call_log_statement. Typed values
 * reach SQL only through sql_literal or like_contains, and column names come only from fixed
 * lists.
 */
#include "telephony/call_log_query.h"

#include "base/phone_text.h"
#include "data/db_helpers.h"
#include "data/like_pattern.h"
#include "data/login.h"
#include "data/session_user.h"

namespace quorvic {

namespace {

// Formats a moment the way CSTIME is stored, so the text comparison of the period bounds it, then
// quotes it for the driver.
QString time_literal(const QSqlDatabase &db, const QDateTime &t)
{
    return sql_literal(db, t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

} // namespace

QString call_log_condition(const QSqlDatabase &db, const CallLogSearchInputs &in)
{
    // The period is always part of the condition, so the result is never empty and call_log_where
    // always wraps it.
    QString c = QStringLiteral(" ( CSTIME >= %1 AND CSTIME <= %2 ) ")
                    .arg(time_literal(db, in.start), time_literal(db, in.end));
    // "전체" is the panel's all-directions item and adds no term.
    if (!in.subal.isEmpty() && in.subal != QStringLiteral("전체"))
        c += QStringLiteral(" AND SUBAL = %1").arg(sql_literal(db, in.subal));
    // These three boxes compare exactly, on their trimmed text; a blank box adds nothing.
    const std::pair<const char *, QString> lists[3] = {
        {"SDMODE", in.sdmode.trimmed()}, {"SDSTEP", in.sdstep.trimmed()}, {"SDYOOHUNG", in.sdyoohung.trimmed()}};
    for (const auto &[column, value] : lists)
        if (!value.isEmpty())
            c += QStringLiteral(" AND %1 = %2 ").arg(QLatin1String(column), sql_literal(db, value));
    if (!in.name.trimmed().isEmpty())
        c += QStringLiteral(" AND ( NAME LIKE %1 OR OFFICE LIKE %2 ) ")
                 .arg(like_contains(db, in.name.trimmed()), like_contains(db, in.name));
    const QString tel = in.tel.trimmed();
    if (!tel.isEmpty()) {
        // A number starting "01" is passed 3 and any other 4, and the LIKE looks for the laid-out
        // text.
        const QString laid = format_phone_parts(tel, tel.startsWith(QStringLiteral("01")) ? 3 : 4).trimmed();
        c += QStringLiteral("AND TELNO LIKE %1 ").arg(like_contains(db, laid));
    }
    if (!in.damdang.trimmed().isEmpty())
        c += QStringLiteral(" AND DDNAME = %1 ").arg(sql_literal(db, in.damdang.trimmed()));
    if (!in.doc.isEmpty()) {
        // One pattern serves all three memo columns through the repeated %1.
        const QString like = like_contains(db, in.doc);
        c += QStringLiteral(" AND ( MEMO1 LIKE %1 OR MEMO2 LIKE %1 OR MEMO3 LIKE %1 ) ").arg(like);
    }
    return c;
}

QString call_log_where(const QString &condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral("WHERE ( %1 ) ").arg(condition);
}

QString call_times_columns()
{
    // The length is read from the two time texts; a text that is no time
    // (empty, a zero date, words) gives no difference, which counts as no
    // length and shows as "  :  ".
    static const QString diff = QStringLiteral(
        "TIMESTAMPDIFF(SECOND, STR_TO_DATE(NULLIF(CSTIME, ''), '%Y-%m-%d %H:%i:%s'), "
        "STR_TO_DATE(NULLIF(CETIME, ''), '%Y-%m-%d %H:%i:%s'))");
    // A missed call or a time that can't be read gives the "  :  " text and a zero value.
    static const QString none = QStringLiteral("GUBUN = '부재' OR %1 IS NULL").arg(diff);
    // Example: a difference of 3725 seconds gives MOD 3600 = 125, so FLOOR(125 / 60) = 2 and MOD
    // 60 = 5, shown as "02:05", with the hour dropped. TIMES uses the absolute difference, while
    // TIMESVALUE divides the signed difference by 86400.
    static const QString s =
        QStringLiteral("CASE WHEN %1 THEN '  :  ' ELSE CONCAT(LPAD(FLOOR(MOD(ABS(%2), 3600) / 60), 2, '0'), ':', "
                       "LPAD(MOD(ABS(%2), 60), 2, '0')) END AS TIMES, "
                       "CASE WHEN %1 THEN 0 ELSE %2 / 86400 END AS TIMESVALUE")
            .arg(none, diff);
    return s;
}

QString call_log_statement(const QSqlDatabase &db, const SessionUser &user, const QString &where,
                           const QString &orderBy)
{
    // The SELECT line, the scoped WHERE text and the ORDER BY text are joined with CRLF, one per
    // line.
    return QStringLiteral("SELECT cti.*, %1 FROM cti \r\n").arg(call_times_columns()) + where_in_scope(user, where, db)
           + QStringLiteral("\r\n") + orderBy;
}

const QStringList &call_log_sort_columns()
{
    static const QStringList columns{
        QStringLiteral("cstime"),   QStringLiteral("SUBAL"),    QStringLiteral("GUBUN"),   QStringLiteral("TELNO"),
        QStringLiteral("NAME"),     QStringLiteral("OFFICE"),   QStringLiteral("SDMODE"),  QStringLiteral("SDSTEP"),
        QStringLiteral("SDYOOHUNG"), QStringLiteral("SDLEVEL"), QStringLiteral("CETIME"),  QStringLiteral("DDNAME"),
        QStringLiteral("RECFILE"),  QStringLiteral("ADDR"),     QStringLiteral("AGE"),     QStringLiteral("TRUNKNUM"),
        QStringLiteral("CTIMES"),   QStringLiteral("SOSOCK"),   QStringLiteral("USERID"),  QStringLiteral("ID")};
    return columns;
}

QString call_log_order_by(const QString &field, bool descending)
{
    // An empty field means no ORDER BY text at all, not the cstime fallback.
    if (field.isEmpty())
        return QString();
    // Any name not in the sortable list keeps cstime; a match takes the list's own spelling, so
    // "subal" becomes SUBAL.
    QString column = QStringLiteral("cstime");
    for (const QString &c : call_log_sort_columns())
        if (c.compare(field, Qt::CaseInsensitive) == 0)
            column = c;
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    QString text = QStringLiteral("ORDER BY %1%2").arg(column, dir);
    // ID follows as a tie-breaker in the same direction, e.g. "ORDER BY SUBAL DESC, ID DESC";
    // sorting by ID itself needs none.
    if (column != QLatin1String("ID"))
        text += QStringLiteral(", ID%1").arg(dir);
    return text;
}

QString call_times_text(const QString &gubun, const QString &cstime, const QString &cetime)
{
    static const QString none = QStringLiteral("  :  ");
    // A missed call shows no length, whatever its times say.
    if (gubun == QStringLiteral("부재"))
        return none;
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QDateTime s = QDateTime::fromString(cstime.trimmed(), format);
    QDateTime e = QDateTime::fromString(cetime.trimmed(), format);
    if (!s.isValid() || !e.isValid())
        return none;
    // Both times are read as UTC, so a local clock change between them doesn't enter the
    // difference.
    s.setTimeSpec(Qt::UTC);
    e.setTimeSpec(Qt::UTC);
    // qAbs shows an end before the start as a positive length. 3725 seconds gives "02:05", as the
    // SQL column does.
    const qint64 seconds = qAbs(s.secsTo(e));
    return QStringLiteral("%1:%2")
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace quorvic
