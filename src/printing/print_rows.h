#pragma once

#include "data/long_read.h"
#include "printing/report/report.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlRecord;
class QWidget;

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

// What a printout says when its rows could not be read (the reason follows).
inline const QString kPrintRowsNotRead = QStringLiteral("출력할 자료를 읽지 못했습니다.");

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
    // Why the keys of some selected rows could not be read (a printout of
    // the selection then prints nothing); empty when every key is in.
    QString selectionUnread;
};

// The search of a record set, with the keys of the given rows (the grid's
// selected rows) as the selection, or why they could not be read.
MemberSearch member_search_of(RecordSet &records, const QList<int> &selectedRows);

// The rows a printout prints, read once and held as text: the preview, a
// new page setup and the print itself all show the same rows. A row keeps
// its cells one after another in one text, so that a printout of many
// thousand members costs little more than their text.
class PrintRows
{
public:
    void setFields(const QSqlRecord &record);
    int fieldCount() const { return int(m_fields.size()); }
    // The field's place by name, in any case as the driver's records find
    // it; -1 when the rows have no such field.
    int fieldIndex(const QString &name) const { return m_index.value(name.toUpper(), -1); }
    int rowCount() const { return int(m_rows.size()); }
    QString value(int row, int field) const;
    // Adds a row of the fields' cells (NULL reads as empty).
    void append(const QList<QVariant> &cells);

private:
    QStringList m_fields;
    QHash<QString, int> m_index;        // upper-case name -> place
    QList<QString> m_rows;              // each row's cells, joined
    std::vector<quint32> m_ends;        // where each cell of each row ends
};

// The rows held, from the first to the last.
class PrintRowCursor : public report::RowCursor
{
public:
    explicit PrintRowCursor(std::shared_ptr<const PrintRows> rows)
        : m_rows(std::move(rows))
    {}
    bool next() override { return m_rows && ++m_at < m_rows->rowCount(); }
    QVariant value(const QString &field) const override;

private:
    std::shared_ptr<const PrintRows> m_rows;
    int m_at = -1;
};

// Reads the rows of the search that the target prints, in query order, on
// a long read: a connection and thread of their own, bounded for a big or
// busy database rather than by the window's read timeout, while the window
// of `over` paints with a note that Esc stops the read (which ends the
// statement on the server too) and takes no other input. Returns at once;
// `then` hears the outcome later (never once `over` went): on Done the rows
// read, on Failed the reason in the program's words, on Stopped nothing.
// While the link is known down it fails at once.
using PrintRowsRead =
    std::function<void(long_read::Outcome outcome, std::shared_ptr<const PrintRows> rows, const QString &error)>;
void read_print_rows(QWidget *over, const MemberSearch &search, PrintTarget target, const PrintRowsRead &then);

// A printout's rows as its job hands them out: a cursor over rows read.
std::function<std::unique_ptr<report::RowCursor>(QString *error)> held_rows(std::shared_ptr<const PrintRows> rows);

// Reads the rows for a printout over `owner` and tells the user why when
// they could not be read; `then` gets the rows when they were read (not
// after a failure or a stop, which is the user's own and is not told, and
// not once `owner` went).
void read_print_rows_told(QWidget *owner, const MemberSearch &search, PrintTarget target,
                          const std::function<void(std::shared_ptr<const PrintRows> rows)> &then);

} // namespace quorvic
