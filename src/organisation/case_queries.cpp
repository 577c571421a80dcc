/*
 * Builds the SQL texts and bind lists of the member picker and of the precedent, trace, visit and
 * education searches. Each search collects its terms in a SearchTerms, turns them into a WHERE
 * clause appended after the select, and ends with a fixed ORDER BY whose last column is an ID or
 * OID. Period inputs become date bounds through add_period_terms, which skips an input that is not
 * ten characters long.
 */
#include "organisation/case_queries.h"

#include "base/codepage.h"
#include "base/date_helpers.h"
#include "data/login.h"

namespace quorvic {

namespace {

// A period input counts only with exactly 10 characters that make a date.
QString period_date(const QString &text)
{
    // A 9- or 11-character input gives an empty string, which add_period_terms treats as no bound.
    return text.size() == 10 ? normalize_date(text) : QString();
}

// The calculated case-kind column, made by the server for every row shown.
const QString kPrecedentSelect =
    QStringLiteral("SELECT *, CONCAT(IF(PGUBUN3 = 'T', '제도이슈. ', ''), IF(PGUBUN4 = 'T', '자문의뢰', '')) "
                   "AS VGUBUNSTR FROM precedent ");

} // namespace

QString term_join(const SearchTerms &terms)
{
    // Empty while no term is held, so the first term starts bare and every later one starts with "
    // AND ".
    return terms.isEmpty() ? QString() : QStringLiteral(" AND ");
}

void add_period_terms(SearchTerms &terms, const QString &column, const QString &start, const QString &end)
{
    // Both bounds give one inclusive range in brackets, with the column put in twice through %2;
    // one bound gives a single comparison; neither adds no term.
    const QString from = period_date(start);
    const QString to = period_date(end);
    const QString join = term_join(terms);
    if (!from.isEmpty() && !to.isEmpty())
        terms.addTerm(QStringLiteral(" %1 ( %2 >= ? AND %2 <= ? ) ").arg(join, column), {from, to});
    else if (!from.isEmpty())
        terms.addTerm(QStringLiteral(" %1 %2 >= ? ").arg(join, column), {from});
    else if (!to.isEmpty())
        terms.addTerm(QStringLiteral(" %1 %2 <= ? ").arg(join, column), {to});
}

SqlCondition member_picker_statement(const SessionUser &user, const QSqlDatabase &db, const QString &text)
{
    SqlCondition s;
    s.text = QStringLiteral("SELECT * from addr \r\n");
    QString condition;
    if (!text.isEmpty()) {
        // Name and office are matched against the same pattern, so it is bound twice, and the
        // escape clause follows each placeholder.
        condition = QStringLiteral("WHERE (name LIKE ?%1 OR office LIKE ?%1)").arg(like_escape_clause());
        const QString pattern = like_contains_pattern(text);
        s.binds << pattern << pattern;
    }
    // The scope starts the WHERE when there is no text condition, else joins with AND; the
    // brackets around the LIKE pair make that AND hold for both of them.
    const QString scope = scope_condition(user, db);
    if (!scope.isEmpty())
        condition += condition.isEmpty() ? QStringLiteral(" WHERE %1 ").arg(scope)
                                         : QStringLiteral(" AND %1 ").arg(scope);
    if (!condition.isEmpty())
        s.text += condition + QStringLiteral("\r\n");
    // ID last: members of one name keep one order across pages.
    s.text += QStringLiteral("ORDER BY name, ID");
    return s;
}

QString precedent_kind_text(const QString &pgubun3, const QString &pgubun4)
{
    QString text;
    // Gives the same strings, in the same order, as the VGUBUNSTR column that kPrecedentSelect has
    // the server compute.
    if (pgubun3 == QLatin1String("T"))
        text += QStringLiteral("제도이슈. ");
    if (pgubun4 == QLatin1String("T"))
        text += QStringLiteral("자문의뢰");
    return text;
}

QString precedent_memo60(const QString &question)
{
    // The question cut to at most 60 code-page bytes.
    return cp949_left(question, 60);
}

SqlCondition precedent_all_statement()
{
    return {kPrecedentSelect + QStringLiteral("ORDER BY ID"), {}};
}

SqlCondition precedent_statement(const PrecedentSearch &search)
{
    SearchTerms terms;
    // Kind 1 tests PGUBUN3 and kind 2 PGUBUN4, so kind 2 gives " PGUBUN4 = 'T'"; any other kind
    // adds no term.
    if (search.kind == 1 || search.kind == 2)
        terms.addTerm(QStringLiteral(" %1 PGUBUN%2 = 'T'").arg(term_join(terms)).arg(search.kind == 1 ? 3 : 4));
    // Areas 1 to 5 name a column, so area 3 requires JM3NAME <> ''; other values add nothing.
    if (search.area >= 1 && search.area <= 5)
        terms.addTerm(QStringLiteral(" %1 JM%2NAME <> ''").arg(term_join(terms)).arg(search.area));
    add_period_terms(terms, QStringLiteral("WDATE"), search.start, search.end);
    const SqlCondition where = terms.where();
    // The binds come from the terms in the order they were added; the WHERE text is added only
    // when a term exists.
    SqlCondition s{kPrecedentSelect, where.binds};
    if (!where.isEmpty())
        s.text += QStringLiteral("\r\n") + where.text;
    s.text += QStringLiteral("\r\nORDER BY wdate, ID");
    return s;
}

SqlCondition trace_all_statement()
{
    return {QStringLiteral("select * from trace ORDER BY OID"), {}};
}

SqlCondition trace_statement(const TraceSearch &search)
{
    SearchTerms terms;
    const QString title = search.title.trimmed();
    // Only the title is trimmed; person and kind are tested as given, so a blank but non-empty
    // value still adds an equality term.
    if (!title.isEmpty())
        terms.addContains(QStringLiteral("ttitle"), title);
    if (!search.person.isEmpty())
        terms.addEquals(QStringLiteral("TMAN"), search.person);
    if (!search.kind.isEmpty())
        terms.addEquals(QStringLiteral("TGUBUN"), search.kind);
    add_period_terms(terms, QStringLiteral("WDATE"), search.start, search.end);
    const SqlCondition where = terms.where();
    SqlCondition s{QStringLiteral("SELECT * FROM trace "), where.binds};
    if (!where.isEmpty())
        s.text += QStringLiteral("\r\n") + where.text;
    s.text += QStringLiteral("\r\nORDER BY wdate, OID");
    return s;
}

SqlCondition visit_statement(const VisitSearch &search)
{
    SearchTerms terms;
    const QString name = search.name.trimmed();
    if (!name.isEmpty()) {
        const QString pattern = like_contains_pattern(name);
        // As the first possible term it needs no join; vmode below then gets " AND " only when
        // this term was added.
        terms.addTerm(QStringLiteral(" ( name LIKE ?%1 OR office LIKE ?%1 )").arg(like_escape_clause()),
                      {pattern, pattern});
    }
    if (!search.kind.isEmpty())
        terms.addTerm(QStringLiteral(" %1 vmode = ?").arg(term_join(terms)), {search.kind});
    add_period_terms(terms, QStringLiteral("PDATE"), search.start, search.end);
    const SqlCondition where = terms.where();
    SqlCondition s{QStringLiteral("SELECT * FROM visit "), where.binds};
    if (!where.isEmpty())
        s.text += QStringLiteral("\r\n") + where.text;
    // id last: reservations of one moment keep one order across pages.
    s.text += QStringLiteral("\r\nORDER BY pdate, ptimeh, ptimem, id");
    return s;
}

SqlCondition education_statement(const EducationSearch &search)
{
    SearchTerms terms;
    const QString title = search.title.trimmed();
    if (!title.isEmpty())
        terms.addContains(QStringLiteral("etitle"), title);
    // Each value is trimmed and skipped when empty; the binds follow this table's order.
    const std::pair<const char *, QString> equals[] = {{"einstructor", search.instructor.trimmed()},
                                                       {"egubun", search.kind.trimmed()},
                                                       {"emode", search.mode.trimmed()},
                                                       {"ewhere", search.place.trimmed()}};
    for (const auto &[column, value] : equals)
        if (!value.isEmpty())
            terms.addEquals(QString::fromLatin1(column), value);
    add_period_terms(terms, QStringLiteral("EDATE"), search.start, search.end);
    const SqlCondition where = terms.where();
    SqlCondition s{QStringLiteral("SELECT * FROM education "), where.binds};
    if (!where.isEmpty())
        s.text += QStringLiteral("\r\n") + where.text;
    // OID last: courses of one title keep one order across pages.
    s.text += QStringLiteral("\r\nORDER BY etitle , OID");
    return s;
}

} // namespace quorvic
