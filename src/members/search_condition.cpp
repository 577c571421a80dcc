/*
 * Builds the WHERE text of the member search from the dialog's inputs, one term per filled
 * criterion, in a fixed order: name, office, branch, duty, district, sex, phone, e-mail, dong,
 * zip, mark, birthday, registration date, edit date, memo. Every term is prefixed through joiner,
 * so the first has no leading AND, and the two date ranges built by date_range are joined the same
 * way. Typed values reach the text only through sql_literal or like_contains of the given
 * database.
 */
#include "members/search_condition.h"

#include "base/date_helpers.h"
#include "base/phone_text.h"
#include "data/db_helpers.h"
#include "members/member_query.h"

namespace quorvic {

namespace {

// Empty while nothing has been built yet, so the first term starts without " AND " and each later
// one is joined; after the name term, for example, the office term begins " AND ".
QString joiner(const QString &condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" AND ");
}

// One of the two date ranges that are left out when they are no dates.
void date_range(const QSqlDatabase &db, const QString &column, const QString &fromText, const QString &toText,
                QString *c)
{
    // Only texts of exactly 10 characters are tried as dates; any other length counts as not
    // given, so "2020-1-1" leaves that end of the range open.
    const QString from = fromText.size() == 10 ? normalize_date(fromText) : QString();
    const QString to = toText.size() == 10 ? normalize_date(toText) : QString();
    // A 10-character text that is no date drops out of the range.
    if (!from.isEmpty() && !to.isEmpty())
        *c += QStringLiteral(" %1 ( %2 >= %3 AND %2 <= %4 ) ")
                  .arg(joiner(*c), column, sql_literal(db, from), sql_literal(db, to));
    else if (!from.isEmpty())
        *c += QStringLiteral(" %1 %2 >= %3 ").arg(joiner(*c), column, sql_literal(db, from));
    else if (!to.isEmpty())
        *c += QStringLiteral(" %1 %2 <= %3 ").arg(joiner(*c), column, sql_literal(db, to));
}

} // namespace

bool build_search_condition(const QSqlDatabase &db, MemberSearchInputs &in, QString *condition)
{
    QString &c = *condition;
    c.clear();
    if (!in.name.trimmed().isEmpty())
        c += QStringLiteral(" %1 UPPER(NAME) LIKE %2").arg(joiner(c), like_contains(db, in.name.trimmed().toUpper()));
    if (!in.office.trimmed().isEmpty())
        c += QStringLiteral(" %1 UPPER(OFFICE) LIKE %2 ").arg(joiner(c), like_contains(db, in.office.toUpper()));
    if (!in.branch.trimmed().isEmpty())
        c += QStringLiteral(" %1 UPPER(BRANCH) LIKE %2 ").arg(joiner(c), like_contains(db, in.branch.toUpper()));
    if (!in.duty.trimmed().isEmpty())
        c += QStringLiteral(" %1 DUTY LIKE %2 ").arg(joiner(c), like_contains(db, in.duty));
    if (!in.district.trimmed().isEmpty())
        c += QStringLiteral(" %1 ADDR LIKE %2 ").arg(joiner(c), like_contains(db, in.district));
    // Any other sex value, 0 included, adds no term.
    if (in.sex == 1 || in.sex == 2)
        c += QStringLiteral(" %1 SEX = '%2' ").arg(joiner(c), in.sex == 1 ? QStringLiteral("남") : QStringLiteral("여"));
    if (!in.tel.trimmed().isEmpty()) {
        // The typed number goes through format_phone first, and that one pattern is matched
        // against all five phone columns, because arg fills %2 at every place it appears.
        const QString like = like_contains(db, format_phone(in.tel).trimmed());
        c += QStringLiteral(" %1 ( HPHONE LIKE %2 OR TEL1 LIKE %2 OR TEL2 LIKE %2 OR TEL3 LIKE %2 OR FAX2 LIKE %2 ) ")
                 .arg(joiner(c), like);
    }
    if (!in.email.trimmed().isEmpty())
        c += QStringLiteral(" %1 EMAIL LIKE %2").arg(joiner(c), like_contains(db, in.email.trimmed()));
    if (!in.dong.trimmed().isEmpty())
        c += QStringLiteral(" %1 ( ADDR LIKE %2 OR ADDRETC LIKE %2 ) ").arg(joiner(c), like_contains(db, in.dong.trimmed()));
    if (!in.zip.trimmed().isEmpty())
        c += QStringLiteral(" %1 ( ZIP1 LIKE %2  ) ").arg(joiner(c), like_contains(db, in.zip.trimmed()));
    // Any other mask value adds nothing, so 0 finds marked and unmarked rows alike.
    if (in.mask == 1)
        c += QStringLiteral(" %1 SELEC = '☞' ").arg(joiner(c));
    else if (in.mask == 2)
        c += QStringLiteral(" %1 SELEC <> '☞' ").arg(joiner(c));
    // Unlike the two date ranges below, the birthday term needs both ends at 10 characters; a
    // single end is ignored.
    if (in.birthFrom.size() == 10 && in.birthTo.size() == 10) {
        QString from = in.birthFrom;
        QString to = in.birthTo;
        // Returning here also leaves out the registration, edit and memo terms that would follow.
        if (!DateText::validateDate(from) || !DateText::validateDate(to))
            return false;
        // For "yyyy-mm-dd" texts byte order is date order: "2001-05-03" against "1999-12-31" is
        // swapped, so the term reads from the earlier date to the later one.
        if (in.birthFrom.toUtf8() > in.birthTo.toUtf8())
            std::swap(in.birthFrom, in.birthTo);
        c += QStringLiteral(" %1 ( BIRTHDAY >= %2 AND BIRTHDAY <= %3 ) ")
                 .arg(joiner(c), sql_literal(db, in.birthFrom), sql_literal(db, in.birthTo));
    }
    date_range(db, QStringLiteral("WDATE"), in.wdateFrom, in.wdateTo, &c);
    date_range(db, QStringLiteral("EDATE"), in.edateFrom, in.edateTo, &c);
    if (!in.memo.isEmpty())
        c += QStringLiteral(" %1 MEMO LIKE %2 ").arg(joiner(c), like_contains(db, in.memo));
    return true;
}

} // namespace quorvic
