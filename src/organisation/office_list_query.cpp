/*
 * Builds the SQL text and bound values for the cooperative list and its related lookups.
 * office_search_condition turns the search inputs into a condition. OfficeListQuery::build wraps
 * it in a SELECT on table office and remembers the last condition and order. makeOrderBy produces
 * order clauses that build can reuse.
 */
#include "organisation/office_list_query.h"

#include "data/db_helpers.h"

namespace quorvic {

// Inputs that are blank after trimming add no term. The name matches by containment, the six
// combos by equality.
SqlCondition office_search_condition(const OfficeSearchInputs &in)
{
    SearchTerms terms;
    if (!in.office.trimmed().isEmpty())
        terms.addContains(QStringLiteral("office"), in.office.trimmed());
    const std::pair<const char *, const QString *> combos[] = {
        {"officegubun", &in.officegubun}, {"yoohung", &in.yoohung}, {"mkgubun", &in.mkgubun},
        {"mkstep", &in.mkstep},           {"uptae", &in.uptae},     {"upjong", &in.upjong},
    };
    for (const auto &[column, value] : combos) {
        if (!value->trimmed().isEmpty())
            terms.addEquals(QString::fromLatin1(column), value->trimmed());
    }
    return terms.condition();
}

// An absent condition keeps the stored one, and an empty one clears it. An absent or empty order
// keeps the stored one, which defaults to ORDER BY office. OID is always appended: "ORDER BY
// office DESC, OID".
SqlCondition OfficeListQuery::build(const std::optional<SqlCondition> &condition, const std::optional<QString> &order)
{
    if (condition) {
        m_condition = {};
        if (!condition->isEmpty())
            m_condition = {QStringLiteral("WHERE ( %1 ) ").arg(condition->text), condition->binds};
    }
    if (order && !order->isEmpty())
        m_order = *order;
    else if (m_order.isEmpty())
        m_order = QStringLiteral("ORDER BY office");
    return {QStringLiteral("SELECT * FROM office \r\n%1\r\n%2, OID").arg(m_condition.text, m_order), m_condition.binds};
}

QString OfficeListQuery::makeOrderBy(const QString &field, bool toggle)
{
    // Only a repeated field with toggle flips the direction; a new field keeps it. For example,
    // name then name gives "ORDER BY name DESC", and then office gives "ORDER BY office DESC".
    if (toggle && field == m_sortField)
        m_descending = !m_descending;
    m_sortField = field;
    QString order = QStringLiteral("ORDER BY %1").arg(field);
    if (m_descending)
        order += QStringLiteral(" DESC");
    return order;
}

SqlCondition office_members_statement(const std::optional<QString> &officeOid)
{
    return {QStringLiteral("SELECT * FROM addr \r\nWHERE officeoid = ? \r\nORDER BY name, ID"),
            {officeOid.value_or(QStringLiteral("__EMPTY__"))}};
}

QString district_combo_condition(const QSqlDatabase &db, const QString &region)
{
    // An empty region gives no WHERE clause at all.
    if (region.isEmpty())
        return {};
    return QStringLiteral(" WHERE area1 = %1 ").arg(sql_literal(db, region));
}

} // namespace quorvic
