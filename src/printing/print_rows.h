#pragma once

#include "printing/report/report.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>

namespace quorvic {

class RecordSet;

// Which rows a member printout covers (the chooser's "프린트 대상 자료").
enum class PrintTarget {
    All = 0,      // "검색된 모든 자료": every row of the current search
    Marked = 1,   // "(☞) 표시된 자료만": rows whose SELEC holds "☞"
    Selected = 2, // "부분 표시된 자료만": the rows selected in the grid
};

// The mark of a member row in SELEC.
inline const QString kSelectionMark = QStringLiteral("☞");

// The member list's search as a printout reads it: its statement with the
// bound values, the key column and the keys of the rows selected in the grid.
// A printout runs the statement again on its own, so it reaches every row of
// the search (also those the grid has not fetched) in the statement's order,
// and the list's current row and selection stay as they are.
struct MemberSearch
{
    QSqlDatabase db;
    QString statement;
    QVariantList binds;
    QString keyColumn = QStringLiteral("OID");
    QVariantList selectedKeys; // any order; printed in query order, each once
};

// The search of a record set, with the keys of the given rows (the grid's
// selected rows) as the selection.
MemberSearch member_search_of(const RecordSet &records, const QList<int> &selectedRows);

// The rows of a member printout: the search's rows in query order, filtered
// by the target.
class MemberRowCursor : public report::RowCursor
{
public:
    MemberRowCursor(MemberSearch search, PrintTarget target);
    // Runs the statement; false with the driver's text when it fails.
    bool open(QString *error = nullptr);
    bool next() override;
    QVariant value(const QString &field) const override;

private:
    bool admits() const;

    MemberSearch m_search;
    PrintTarget m_target;
    QSet<QString> m_selected;
    QSet<QString> m_printed;
    std::unique_ptr<QSqlQuery> m_query;
    QSqlRecord m_record;
};

} // namespace quorvic
