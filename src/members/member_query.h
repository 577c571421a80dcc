#pragma once

#include "data/like_pattern.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvic {

struct SessionUser;

// The member table and the text of the index tab that lists every row.
inline const QString kMemberTable = QStringLiteral("addr");
inline const QString kAllRowsTab = QStringLiteral("전체자료");

// What the quick-search bar of the member list holds.
struct QuickSearchInputs
{
    QString name;     // edName: name or cooperative
    QString tel;      // edTel: part of a telephone number
    QString district; // cbGu
    QString user;     // cbUser: person in charge (DDNAME)
};

// The condition (without WHERE) of the filled quick-search inputs, terms
// joined by " AND "; empty when every input is empty. The telephone text is
// laid out by the phone format first.
QString quick_search_condition(const QSqlDatabase &db, const QuickSearchInputs &in);

// The 44 index tabs: "전체자료", the first-rows tab (its text set from the
// setting list_starting_maxlist), the fourteen initial consonants, "A" to
// "Z", "(" and a blank last tab.
QStringList member_index_tabs(const QString &firstRowsText);
inline constexpr int kIndexTabCount = 44;
inline constexpr int kIndexTabAll = 0;
inline constexpr int kIndexTabFirstRows = 1;
inline constexpr int kIndexTabBlank = kIndexTabCount - 1;

// The condition of an index tab from 2 to 42 over `field`: the consonant tabs
// take the range of their syllable ("가" <= field <= "나", "하" and above
// for the last), the letter tabs and "(" the names that begin with the
// character in either case. Empty for other tabs.
QString index_tab_condition(const QString &field, int tab);

// The number of rows that the first-rows tab limits to: 0 (no limit) for
// "전체자료" or a text that is no positive number.
int first_rows_limit(const QString &tabText);

// The select line of the member list's statement: every column of table
// addr, the label columns (PRN_ADR, ADD11, ADD12, ADD21, ADD22, ZIP2)
// derived where the row leaves them empty: PRN_ADR "집" when the member has
// an address, else "직" when the member's cooperative has one; ADD11/ADD12
// the member's ADDR/ADDRETC; ADD21/ADD22/ZIP2 the cooperative's address,
// rest and postal code. A value stored in a label column wins. "SELECT * "
// when the table's columns can't be read.
QString member_select_line(const QSqlDatabase &db);

// The member list's query and its state: the current condition text, the
// current order text, the sort field and direction. Every search of the list
// goes through build(), which returns the statement to open.
class MemberQuery
{
public:
    explicit MemberQuery(const QSqlDatabase &db) : m_db(db) {}

    // "WHERE ( <condition> ) ", the scope clause of no condition, or empty.
    QString conditionText() const { return m_condition; }
    void setConditionText(const QString &text) { m_condition = text; }
    // "ORDER BY <field>[ DESC]" or empty.
    QString orderText() const { return m_order; }
    void setOrderText(const QString &text) { m_order = text; }
    QString sortField() const { return m_sortField; }
    bool descending() const { return m_descending; }
    void setDescending(bool on) { m_descending = on; }

    // The current condition becomes the user's scope clause of no condition.
    void clearSearch(const SessionUser &user);

    // The statement's lines: the select line (member_select_line), "FROM addr ", the condition text
    // (a new condition replaces it; none keeps it), with scope the user's
    // scope clause after it, the order text (with sortMode 1 "ORDER BY name"
    // when none was ever set), and "LIMIT n" when firstRows > 0. The order
    // line ends with the key ID so that the rows of equal names keep one
    // order from page to page.
    QStringList build(const std::optional<QString> &condition, const std::optional<QString> &order,
                      bool withScope, const SessionUser &user, int firstRows, int sortMode);
    // The lines as one statement.
    static QString statement(const QStringList &lines);

    // "ORDER BY <field>[ DESC]": with toggle the direction flips when the
    // field is the sort field already; the field becomes the sort field. An
    // empty field gives an empty text and changes nothing.
    QString makeOrderBy(const QString &field, bool toggle);

private:
    QSqlDatabase m_db;
    QString m_select;
    QString m_condition;
    QString m_order;
    QString m_sortField;
    bool m_descending = false;
};

} // namespace quorvic
