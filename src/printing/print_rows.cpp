/*
 * Turns the member list's search into the rows a printout prints. member_search_of copies the
 * record set's statement, binds, key column and selected keys. read_print_rows runs the statement
 * again on a long read and fills a shared PrintRows with the rows the target keeps.
 * read_print_rows_told reports failures and passes the rows on, and held_rows gives each report
 * pass a fresh PrintRowCursor over them.
 */
#include "printing/print_rows.h"

#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/record_set.h"
#include "widgets/dialogs.h"
#include "widgets/reading_notice.h"

#include <QPointer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

namespace quorvic {

MemberSearch member_search_of(RecordSet &records, const QList<int> &selectedRows)
{
    MemberSearch search;
    search.db = records.database();
    search.statement = records.statement();
    search.binds = records.binds();
    search.keyColumn = records.keyColumn();
    // With no selected rows the search carries no keys, so a Selected printout of it reads no
    // rows: its read loop stops at once.
    if (selectedRows.isEmpty())
        return search;
    if (const std::optional<QStringList> keys = records.keysOfRows(selectedRows)) {
        for (const QString &key : *keys)
            search.selectedKeys.append(key);
    } else {
        search.selectionUnread = records.lastError();
    }
    return search;
}

// ---------------------------------------------------------------- PrintRows

void PrintRows::setFields(const QSqlRecord &record)
{
    // Only the names are cleared, not m_rows or m_ends, so the fields are set once, before the
    // first append; every row's cell ends are counted by fieldCount.
    m_fields.clear();
    m_index.clear();
    for (int i = 0; i < record.count(); ++i) {
        m_fields << record.fieldName(i);
        // The first of two fields of one name wins, as a record's lookup does.
        if (!m_index.contains(m_fields.last().toUpper()))
            m_index.insert(m_fields.last().toUpper(), i);
    }
}

void PrintRows::append(const QList<QVariant> &cells)
{
    // With three fields and the cells "Kim", NULL, "Seoul", the text becomes "KimSeoul" and the
    // ends 3, 3, 8. A cell missing past cells.size() ends where the last one did, so it reads
    // empty, and cells beyond fieldCount are dropped.
    QString text;
    for (int i = 0; i < fieldCount(); ++i) {
        if (i < cells.size())
            text += cells.at(i).toString();
        m_ends.push_back(quint32(text.size()));
    }
    m_rows.append(text);
}

QString PrintRows::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return QString();
    // m_ends is flat, with fieldCount entries a row. With three fields, row 1 field 2 sits at 5,
    // starts at m_ends[4] and spans m_ends[5] minus that.
    const size_t at = size_t(row) * size_t(fieldCount()) + size_t(field);
    const quint32 start = field == 0 ? 0 : m_ends[at - 1];
    return m_rows.at(row).mid(start, m_ends[at] - start);
}

QVariant PrintRowCursor::value(const QString &field) const
{
    if (!m_rows || m_at < 0 || m_at >= m_rows->rowCount())
        return QVariant();
    // An unknown field or a position outside the rows gives an invalid QVariant; a known one gives
    // the cell as text, whatever the column's type was.
    const int column = m_rows->fieldIndex(field);
    if (column < 0)
        return QVariant();
    return m_rows->value(m_at, column);
}

// ---------------------------------------------------------------- reading

void read_print_rows(QWidget *over, const MemberSearch &search, PrintTarget target, const PrintRowsRead &then)
{
    // Filled on the read's own thread; a stopped read may still be ending
    // there after its outcome was told, so it holds the rows as well.
    auto read = std::make_shared<PrintRows>();
    // Keys compare as text, and a key selected twice counts once, so the count checked in the loop
    // matches the rows that can print.
    QSet<QString> selected;
    for (const QVariant &key : std::as_const(search.selectedKeys))
        selected.insert(key.toString());
    // The lambda holds its own copies of the search, target and key set because it runs on the
    // read's thread, after this function has returned.
    const long_read::Work work = [read, search, target, selected](QSqlDatabase &own, QSqlError *failure) {
        QSqlQuery q(own);
        q.setForwardOnly(true);
        if (!run_statement(own, q, search.statement, StatementKind::Read, bind_in_order(search.binds), failure))
            return false;
        const QSqlRecord record = q.record();
        read->setFields(record);
        const int mark = record.indexOf(QStringLiteral("SELEC"));
        const int key = record.indexOf(search.keyColumn);
        QSet<QString> printed;
        QList<QVariant> cells(record.count());
        // For Selected the read ends as soon as every selected key has printed, leaving the rest
        // of the result unread; the other targets read to the end.
        while (target != PrintTarget::Selected || printed.size() < selected.size()) {
            if (!q.next())
                break;
            // Without a SELEC column no row counts as marked, so Marked prints nothing.
            if (target == PrintTarget::Marked && (mark < 0 || q.value(mark).toString() != kSelectionMark))
                continue;
            if (target == PrintTarget::Selected) {
                // The selection only narrows the search: each selected row
                // prints once, in query order.
                const QString k = key >= 0 ? q.value(key).toString() : QString();
                if (!selected.contains(k) || printed.contains(k))
                    continue;
                printed.insert(k);
            }
            for (int i = 0; i < cells.size(); ++i)
                cells[i] = q.value(i);
            read->append(cells);
        }
        // next() also returns false on a fetch error, so the error is checked here: the read fails
        // rather than handing on a cut list.
        if (q.lastError().isValid()) {
            *failure = q.lastError();
            return false;
        }
        return true;
    };
    long_read::Request request;
    request.db = search.db;
    request.owner = over;
    request.kind = QStringLiteral("print rows");
    start_read_with_notice(request, work, [read, then](long_read::Outcome outcome, const QSqlError &e) {
        if (!then)
            return;
        if (outcome == long_read::Outcome::Done)
            then(outcome, read, QString());
        else
            then(outcome, nullptr, outcome == long_read::Outcome::Failed ? error_with_detail(QString(), e) : QString());
    });
}

std::function<std::unique_ptr<report::RowCursor>(QString *error)> held_rows(std::shared_ptr<const PrintRows> rows)
{
    // Each call starts a new cursor before the first row, over the same held rows, so the preview
    // and the print walk the same data; the error text is never set.
    return [rows](QString *) -> std::unique_ptr<report::RowCursor> { return std::make_unique<PrintRowCursor>(rows); };
}

void read_print_rows_told(QWidget *owner, const MemberSearch &search, PrintTarget target,
                          const std::function<void(std::shared_ptr<const PrintRows> rows)> &then)
{
    read_print_rows(owner, search, target,
                    [owner = QPointer<QWidget>(owner), then](long_read::Outcome outcome,
                                                             std::shared_ptr<const PrintRows> rows,
                                                             const QString &error) {
                        if (outcome == long_read::Outcome::Failed)
                            show_message(owner, kPrintRowsNotRead + QLatin1Char('\n') + error, QStringLiteral("확인"),
                                         QMessageBox::Ok, QMessageBox::Warning);
                        if (outcome == long_read::Outcome::Done && then)
                            then(std::move(rows));
                    });
}

} // namespace quorvic
