#pragma once

#include "organisation/list_entry.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvic {

// What the search panel of the cooperative list holds.
struct OfficeSearchInputs
{
    QString office;      // edOffice: part of the name
    QString officegubun; // cbOfficegubun
    QString yoohung;     // cbYoohung
    QString mkgubun;     // cbMkgubun
    QString mkstep;      // cbMkstep
    QString uptae;       // cbUptae
    QString upjong;      // cbUpjong
};

// The search condition: the name clause " office LIKE ? " ("%name%"), then
// " <join> officegubun = ?", yoohung, mkgubun, mkstep, uptae and upjong in
// this order, each for an input whose trimmed text is not empty, joined by
// " AND " (nothing before the first term). Values are the trimmed inputs,
// bound.
SqlCondition office_search_condition(const OfficeSearchInputs &in);

// The statement of the cooperative list and what it keeps between loads:
// the last search's condition (so a sort keeps the search) and the order
// (so a search keeps the sort). The list is not limited to the user's data
// scope.
class OfficeListQuery
{
public:
    // A passed condition replaces the kept one (an empty one clears it); a
    // passed non-empty order replaces the kept one, and an empty kept order
    // becomes "ORDER BY office". Returns the three lines of the statement
    // (the key column ends the order, so that pages of equal values never
    // overlap) with the condition's values.
    SqlCondition build(const std::optional<SqlCondition> &condition = std::nullopt,
                       const std::optional<QString> &order = std::nullopt);

    // "ORDER BY <field>" with " DESC" while descending; with toggle, the
    // direction flips when the field is the current sort field (compared
    // exactly). The field becomes the current sort field.
    QString makeOrderBy(const QString &field, bool toggle);

    SqlCondition keptCondition() const { return m_condition; }
    QString keptOrder() const { return m_order; }
    void setKeptOrder(const QString &order) { m_order = order; }
    QString sortField() const { return m_sortField; }
    bool descending() const { return m_descending; }
    void setDescending(bool on) { m_descending = on; }

    // A column title with the sort mark: "title [▼]" descending, "title [▲]"
    // ascending; plain_title cuts a title at its first " [".

private:
    SqlCondition m_condition; // "WHERE ( ... ) " or empty
    QString m_order;
    QString m_sortField;
    bool m_descending = false;
};

// The members of a cooperative: rows of addr whose OFFICEOID is the key
// (the value "__EMPTY__", which matches none, for an empty list), by name.
SqlCondition office_members_statement(const std::optional<QString> &officeOid);

// The district list of a region combo: the condition " WHERE area1 = '<region>' "
// (an escaped literal of db) for a region text, none without one;
// fill_query_values adds the user's scope.
QString district_combo_condition(const QSqlDatabase &db, const QString &region);

} // namespace quorvic
