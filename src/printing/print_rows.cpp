#include "printing/print_rows.h"

#include "data/db_link.h"
#include "data/record_set.h"

#include <QSqlError>

namespace quorvic {

MemberSearch member_search_of(const RecordSet &records, const QList<int> &selectedRows)
{
    MemberSearch search;
    search.db = records.database();
    search.statement = records.statement();
    search.binds = records.binds();
    search.keyColumn = records.keyColumn();
    const int keyField = records.fieldIndex(search.keyColumn);
    if (keyField >= 0) {
        for (int row : selectedRows) {
            if (row >= 0 && row < records.rowCount())
                search.selectedKeys.append(records.value(row, keyField));
        }
    }
    return search;
}

MemberRowCursor::MemberRowCursor(MemberSearch search, PrintTarget target)
    : m_search(std::move(search))
    , m_target(target)
{
    for (const QVariant &key : std::as_const(m_search.selectedKeys))
        m_selected.insert(key.toString());
}

bool MemberRowCursor::open(QString *error)
{
    m_printed.clear();
    m_query = std::make_unique<QSqlQuery>(m_search.db);
    m_query->setForwardOnly(true);
    std::function<void(QSqlQuery &)> bind;
    if (!m_search.binds.isEmpty()) {
        bind = [this](QSqlQuery &q) {
            for (const QVariant &value : std::as_const(m_search.binds))
                q.addBindValue(value);
        };
    }
    QSqlError e;
    if (!run_statement(m_search.db, *m_query, m_search.statement, StatementKind::Read, bind, &e)) {
        if (error)
            *error = error_with_detail(QString(), e);
        m_query.reset();
        return false;
    }
    m_record = m_query->record();
    return true;
}

bool MemberRowCursor::admits() const
{
    switch (m_target) {
    case PrintTarget::All:
        return true;
    case PrintTarget::Marked:
        return m_query->value(QStringLiteral("SELEC")).toString() == kSelectionMark;
    case PrintTarget::Selected: {
        const QString key = m_query->value(m_search.keyColumn).toString();
        return m_selected.contains(key) && !m_printed.contains(key);
    }
    }
    return false;
}

bool MemberRowCursor::next()
{
    if (!m_query)
        return false;
    // The selection can only shrink what is printed: once every selected row
    // has printed, the rest of the search is not read.
    if (m_target == PrintTarget::Selected && m_printed.size() >= m_selected.size())
        return false;
    while (m_query->next()) {
        if (!admits())
            continue;
        if (m_target == PrintTarget::Selected)
            m_printed.insert(m_query->value(m_search.keyColumn).toString());
        return true;
    }
    return false;
}

QVariant MemberRowCursor::value(const QString &field) const
{
    if (!m_query || m_record.indexOf(field) < 0)
        return QVariant();
    return m_query->value(field);
}

} // namespace quorvic
