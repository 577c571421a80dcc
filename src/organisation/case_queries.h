#pragma once

#include "organisation/list_entry.h"

#include <QString>

namespace quorvic {

struct SessionUser;

// The statements of the centre's own lists (cases, follow-ups, visits,
// courses) and
// of the member picker. Every typed value is bound; the data scope clause is
// made from the user's row with the driver's escaping.

// " AND " before every term but the first.
QString term_join(const SearchTerms &terms);

// The period of a list: each input of exactly 10 characters that normalises
// to a date counts; both give "( col >= ? AND col <= ? )", one gives its half.
void add_period_terms(SearchTerms &terms, const QString &column, const QString &start, const QString &end);

// The member picker's statement: every member of the user's data scope whose
// name or cooperative holds the text (typed as it stands, not trimmed), by
// name. An empty text lists every member of the scope.
SqlCondition member_picker_statement(const SessionUser &user, const QSqlDatabase &db, const QString &text);

// The case-kind text of a case: "제도이슈. " when PGUBUN3 is "T", then
// "자문의뢰" when PGUBUN4 is "T".
QString precedent_kind_text(const QString &pgubun3, const QString &pgubun4);

// The first 60 bytes of the question in the Korean code page, never half a
// character (half a syllable would not be valid text in the column).
QString precedent_memo60(const QString &question);

// The case list's search: kind entry (0 none, 1 "제도이슈", 2 "자문의뢰"),
// advisory area entry (0 none, 1..5: cases whose advisor name of that area
// is filled), the registration period.
struct PrecedentSearch
{
    int kind = 0;
    int area = 0;
    QString start;
    QString end;
};
SqlCondition precedent_statement(const PrecedentSearch &search);
// The list as it opens: every case.
SqlCondition precedent_all_statement();

// The follow-up list's search: title (trimmed), person, kind, period.
struct TraceSearch
{
    QString title;
    QString person;
    QString kind;
    QString start;
    QString end;
};
SqlCondition trace_statement(const TraceSearch &search);
SqlCondition trace_all_statement();

// The visit list's search: name or cooperative (trimmed), kind (empty for
// none), the reservation period; by reservation date and time.
struct VisitSearch
{
    QString name;
    QString kind;
    QString start;
    QString end;
};
SqlCondition visit_statement(const VisitSearch &search);

// The course list's search: title (trimmed), instructor, kind, mode and
// place (each trimmed, when given), and the period of the courses' last
// change (EDATE); by title.
struct EducationSearch
{
    QString title;
    QString instructor;
    QString kind;
    QString mode;
    QString place;
    QString start;
    QString end;
};
SqlCondition education_statement(const EducationSearch &search);

} // namespace quorvic
