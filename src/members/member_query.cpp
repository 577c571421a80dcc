/*
 * Builds the member list's SQL over table addr: quick_search_condition and index_tab_condition
 * give bare condition terms, member_select_line gives the column list, and MemberQuery::build
 * joins select, FROM, condition, order and limit into lines for statement(). MemberQuery keeps the
 * last condition, order text, sort field and direction between calls. A build call that passes no
 * condition or order therefore reuses what an earlier call, a setter or makeOrderBy left.
 */
#include "members/member_query.h"

#include "base/phone_text.h"
#include "data/db_helpers.h"
#include "data/login.h"
#include "data/session_user.h"

#include <QHash>
#include <QSqlRecord>

namespace quorvic {

namespace {

// " AND " between terms, nothing before the first.
QString joiner(const QString &condition)
{
    // Decided from the text built so far, so only the first filled input goes in without " AND ".
    return condition.isEmpty() ? QString() : QStringLiteral(" AND ");
}

// The five telephone columns of a member row, each matched by one pattern.
QString phone_term(const QString &join, const QString &like)
{
    return QStringLiteral(" %1 ( HPHONE LIKE %2 OR TEL1 LIKE %2 OR TEL2 LIKE %2 OR TEL3 LIKE %2 OR FAX2 LIKE %2 ) ")
        .arg(join, like);
}

const QStringList kConsonants{
    QStringLiteral("ㄱ"), QStringLiteral("ㄴ"), QStringLiteral("ㄷ"), QStringLiteral("ㄹ"), QStringLiteral("ㅁ"),
    QStringLiteral("ㅂ"), QStringLiteral("ㅅ"), QStringLiteral("ㅇ"), QStringLiteral("ㅈ"), QStringLiteral("ㅊ"),
    QStringLiteral("ㅋ"), QStringLiteral("ㅌ"), QStringLiteral("ㅍ"), QStringLiteral("ㅎ")};
const QStringList kSyllables{
    QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("다"), QStringLiteral("라"), QStringLiteral("마"),
    QStringLiteral("바"), QStringLiteral("사"), QStringLiteral("아"), QStringLiteral("자"), QStringLiteral("차"),
    QStringLiteral("카"), QStringLiteral("타"), QStringLiteral("파"), QStringLiteral("하")};

} // namespace

QString quick_search_condition(const QSqlDatabase &db, const QuickSearchInputs &in)
{
    QString c;
    if (!in.name.isEmpty()) {
        // Upper-cased here and compared with UPPER() columns, so the name match ignores letter
        // case; district and person in charge match as typed.
        const QString like = like_contains(db, in.name.toUpper());
        c += QStringLiteral(" %1 ( UPPER(NAME) LIKE %2 OR UPPER(OFFICE) LIKE %2 ) ").arg(joiner(c), like);
    }
    if (!in.district.isEmpty())
        c += QStringLiteral(" %1 ADDR LIKE %2").arg(joiner(c), like_contains(db, in.district));
    if (!in.user.isEmpty())
        c += QStringLiteral(" %1 DDNAME LIKE %2").arg(joiner(c), like_contains(db, in.user));
    if (!in.tel.isEmpty()) {
        // Trimmed, laid out by format_phone and trimmed again: the same layout beforePost gives
        // the stored telephone columns.
        const QString number = format_phone(in.tel.trimmed()).trimmed();
        c += phone_term(joiner(c), like_contains(db, number));
    }
    return c;
}

// The 2 fixed tabs, 14 consonants, 26 letters, "(" and a blank make 44; index_tab_condition's
// arithmetic depends on this order.
QStringList member_index_tabs(const QString &firstRowsText)
{
    QStringList tabs{kAllRowsTab, firstRowsText};
    tabs += kConsonants;
    for (char ch = 'A'; ch <= 'Z'; ++ch)
        tabs << QString(QLatin1Char(ch));
    tabs << QStringLiteral("(") << QStringLiteral(" ");
    return tabs;
}

QString index_tab_condition(const QString &field, int tab)
{
    if (tab < 2 || tab >= kIndexTabBlank)
        return {};
    const int consonant = tab - 2;
    // Example: tab 3 is consonant 1 and gives " NAME >= '나' AND NAME <= '다'"; tab 15, the last
    // consonant, gives only " NAME >= '하'".
    if (consonant < kSyllables.size()) {
        if (consonant == kSyllables.size() - 1)
            return QStringLiteral(" %1 >= '%2'").arg(field, kSyllables.at(consonant));
        return QStringLiteral(" %1 >= '%2' AND %1 <= '%3'")
            .arg(field, kSyllables.at(consonant), kSyllables.at(consonant + 1));
    }
    // Tab 16 gives letter 0, 'A'; tab 41 gives 'Z'; tab 42 gives 26, which falls to '('.
    const int letter = tab - 2 - int(kSyllables.size());
    const QChar ch = letter < 26 ? QChar(QLatin1Char(char('A' + letter))) : QChar(QLatin1Char('('));
    return QStringLiteral(" %1 LIKE '%2%' OR %1 LIKE '%3%'").arg(field, ch.toLower(), ch);
}

// Example: " 500" gives 500 because the text is trimmed; "abc" or "-5" give 0.
int first_rows_limit(const QString &tabText)
{
    if (tabText.trimmed() == kAllRowsTab)
        return 0;
    bool ok = false;
    const int n = tabText.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QString member_select_line(const QSqlDatabase &db)
{
    const QSqlRecord columns = db.isValid() ? db.record(kMemberTable) : QSqlRecord();
    if (columns.isEmpty())
        return QStringLiteral("SELECT * ");
    // A stored label column wins; else the member's own address, else the
    // cooperative's.
    const auto stored = [](const char *column, const QString &derived) {
        return QStringLiteral("COALESCE(NULLIF(addr.%1, ''), %2, '') AS %1")
            .arg(QLatin1String(column), derived);
    };
    const auto office = [](const char *column) {
        return QStringLiteral("(SELECT o.%1 FROM office o WHERE o.OID = addr.OFFICEOID)")
            .arg(QLatin1String(column));
    };
    // Keys are upper-case and each field name is upper-cased for the lookup; every other column
    // passes as addr.<name>. Example: ADD21 becomes COALESCE(NULLIF(addr.ADD21, ''), (SELECT
    // o.ADDR FROM office o WHERE o.OID = addr.OFFICEOID), '') AS ADD21.
    const QHash<QString, QString> derived{
        {QStringLiteral("PRN_ADR"),
         QStringLiteral("CASE WHEN addr.PRN_ADR <> '' THEN addr.PRN_ADR WHEN addr.ADDR <> '' THEN '집' "
                        "WHEN %1 <> '' THEN '직' ELSE '' END AS PRN_ADR")
             .arg(office("ADDR"))},
        {QStringLiteral("ADD11"), stored("ADD11", QStringLiteral("addr.ADDR"))},
        {QStringLiteral("ADD12"), stored("ADD12", QStringLiteral("addr.ADDRETC"))},
        {QStringLiteral("ADD21"), stored("ADD21", office("ADDR"))},
        {QStringLiteral("ADD22"), stored("ADD22", office("ADDRETC"))},
        {QStringLiteral("ZIP2"), stored("ZIP2", office("ZIP"))}};
    QStringList list;
    for (int i = 0; i < columns.count(); ++i) {
        const QString name = columns.fieldName(i);
        list << derived.value(name.toUpper(), QStringLiteral("addr.") + name);
    }
    return QStringLiteral("SELECT %1 ").arg(list.join(QStringLiteral(", ")));
}

void MemberQuery::clearSearch(const SessionUser &user)
{
    m_condition = scope_where(user, QString(), m_db);
}

QStringList MemberQuery::build(const std::optional<QString> &condition, const std::optional<QString> &order,
                               bool withScope, const SessionUser &user, int firstRows, int sortMode)
{
    // Read from the database once per object and cached for later calls.
    if (m_select.isEmpty())
        m_select = member_select_line(m_db);
    QStringList lines;
    lines << m_select;
    lines << QStringLiteral("FROM %1 ").arg(kMemberTable);
    // Any given condition, even an empty one, replaces the stored text; an empty one leaves no
    // WHERE. std::nullopt keeps the stored text.
    if (condition) {
        m_condition.clear();
        if (!condition->isEmpty())
            m_condition = QStringLiteral("WHERE ( %1 ) ").arg(*condition);
    }
    // The scoped text from where_in_scope goes only into the lines, not into m_condition.
    lines << (withScope ? where_in_scope(user, m_condition, m_db) : m_condition);
    // A given but empty order keeps the stored one. The name default needs no order passed,
    // sortMode 1 and nothing stored. Example: "ORDER BY TEL1 DESC" yields "ORDER BY TEL1 DESC, ID
    // DESC".
    if (order && !order->isEmpty())
        m_order = *order;
    else if (!order && sortMode == 1 && m_order.isEmpty())
        m_order = QStringLiteral("ORDER BY name");
    // The key last: rows of equal sort values keep one order across pages.
    if (m_order.isEmpty())
        lines << QStringLiteral("ORDER BY ID");
    else
        lines << m_order + (m_order.endsWith(QStringLiteral(" DESC")) ? QStringLiteral(", ID DESC") : QStringLiteral(", ID"));
    if (firstRows > 0)
        lines << QStringLiteral("LIMIT %1").arg(firstRows);
    return lines;
}

QString MemberQuery::statement(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// The direction is shared by all fields. Only repeating the current field with toggle flips it, so
// moving to another field keeps " DESC". From a fresh state, "NAME" with toggle gives "ORDER BY
// NAME", and a second call gives "ORDER BY NAME DESC".
QString MemberQuery::makeOrderBy(const QString &field, bool toggle)
{
    if (field.isEmpty())
        return {};
    if (toggle && field == m_sortField)
        m_descending = !m_descending;
    m_sortField = field;
    return QStringLiteral("ORDER BY %1").arg(field) + (m_descending ? QStringLiteral(" DESC") : QString());
}

} // namespace quorvic
