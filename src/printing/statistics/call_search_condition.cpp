/*
 * Builds the WHERE fragment for the call search by appending one term per filled input. joiner
 * puts " AND " before every term except the first, so nothing filled gives an empty string. Values
 * are quoted with sql_literal, or turned into contains patterns by like_contains, for the given
 * database. The direction index selects its literal from call_directions.
 */
#include "printing/statistics/call_search_condition.h"

#include "base/date_helpers.h"
#include "data/db_helpers.h"
#include "data/like_pattern.h"

namespace quorvic {

namespace {

QString joiner(const QString &condition)
{
    // The first term gets no prefix, and every later term is preceded by " AND ".
    return condition.isEmpty() ? QString() : QStringLiteral(" AND ");
}

bool filled(const QString &text)
{
    // Input made only of whitespace counts as not filled.
    return !text.trimmed().isEmpty();
}

} // namespace

const QStringList &call_directions()
{
    static const QStringList directions{QStringLiteral("전체"), QStringLiteral("수신"), QStringLiteral("걸기"),
                                        QStringLiteral("일반"), QStringLiteral("기타")};
    return directions;
}

QString build_call_search_condition(const QSqlDatabase &db, const CallSearchInputs &in)
{
    QString c;
    if (filled(in.name)) {
        // One upper-cased pattern is matched against both NAME and OFFICE. The parentheses keep
        // the OR from binding with the neighbouring ANDs.
        const QString like = like_contains(db, in.name.trimmed().toUpper());
        c += QStringLiteral("( UPPER(NAME) LIKE %1 OR UPPER(OFFICE) LIKE %1 ) ").arg(like);
    }
    if (filled(in.staff))
        c += QStringLiteral(" %1 UPPER(DDNAME) LIKE %2 ").arg(joiner(c), like_contains(db, in.staff.trimmed().toUpper()));
    const std::pair<const char *, const QString *> equals[] = {
        {"SDMODE", &in.sdmode}, {"SDGUBUN", &in.sdgubun},     {"SDSTEP", &in.sdstep}, {"SDUSER", &in.sduser},
        {"SDYOOHUNG", &in.sdyoohung}, {"SDLEVEL", &in.sdlevel}, {"SDPATH", &in.sdpath}};
    // These columns compare the trimmed text for exact equality.
    for (const auto &[column, value] : equals) {
        if (filled(*value))
            c += QStringLiteral(" %1 %2 = %3 ").arg(joiner(c), QLatin1String(column), sql_literal(db, value->trimmed()));
    }
    const std::pair<const char *, const QString *> numbers[] = {
        {"TELNO", &in.tel}, {"TRUNKNUM", &in.tel1}, {"CALLEE", &in.tel2}};
    for (const auto &[column, value] : numbers) {
        // Numbers are matched as trimmed contains patterns, without upper-casing.
        if (filled(*value))
            c += QStringLiteral(" %1 %2 LIKE %3").arg(joiner(c), QLatin1String(column), like_contains(db, value->trimmed()));
    }
    // A period input counts only as a whole valid date of 10 characters.
    const QString from = in.dateFrom.size() == 10 ? normalize_date(in.dateFrom) : QString();
    // Only 10-character inputs reach normalize_date, and an empty result adds no bound. With both
    // dates set, the range includes both days whole. For example, equal from and to dates cover
    // 00:00:00 through 23:59:59 of that day.
    const QString to = in.dateTo.size() == 10 ? normalize_date(in.dateTo) : QString();
    if (!from.isEmpty() && !to.isEmpty())
        c += QStringLiteral(" %1 ( CSTIME >= %2 AND CSTIME <= %3 ) ")
                 .arg(joiner(c), sql_literal(db, from + QStringLiteral(" 00:00:00")),
                      sql_literal(db, to + QStringLiteral(" 23:59:59")));
    else if (!from.isEmpty())
        c += QStringLiteral(" %1 CSTIME >= %2 ").arg(joiner(c), sql_literal(db, from + QStringLiteral(" 00:00:00")));
    else if (!to.isEmpty())
        c += QStringLiteral(" %1 CSTIME <= %2 ").arg(joiner(c), sql_literal(db, to + QStringLiteral(" 23:59:59")));
    // doc and memo are used untrimmed; gubun below is trimmed.
    if (filled(in.doc))
        c += QStringLiteral(" %1 DOC LIKE %2 ").arg(joiner(c), like_contains(db, in.doc));
    if (filled(in.memo))
        c += QStringLiteral(" %1 ( MEMO1 LIKE %2 ) ").arg(joiner(c), like_contains(db, in.memo));
    if (filled(in.gubun))
        c += QStringLiteral(" %1 GUBUN LIKE %2").arg(joiner(c), like_contains(db, in.gubun.trimmed()));
    // Index 0 and out-of-range indices add no term. For example, index 1 gives SUBAL equal to the
    // literal of the second entry.
    if (in.direction > 0 && in.direction < call_directions().size())
        c += QStringLiteral(" %1 SUBAL = %2").arg(joiner(c), sql_literal(db, call_directions().at(in.direction)));
    return c;
}

} // namespace quorvic
