/*
 * Adapts a RecordSet to Qt's item views. The constructor turns each reset, insert, remove and
 * change signal of the set into the matching model notice. data() reads cells through a per-column
 * list of field indexes, built by rebuildDefaultColumns or bindFields, and setData edits the set's
 * current row. m_changing is true between each begin and end notice, so canFetchMore refuses a new
 * page while a view is still reacting. Rows read before their values arrived are kept as a blank
 * range in m_blankFirst/m_blankLast and are repainted on their own when the set reports rowsNamed.
 */
#include "widgets/grid_model.h"

#include "data/record_set.h"

#include <limits>


namespace quorvic {

GridModel::GridModel(RecordSet *records, QObject *parent) : QAbstractTableModel(parent), m_records(records)
{
    // Only a debug check; the methods still test m_records because it is cleared when the set is
    // destroyed.
    Q_ASSERT(records);
    connect(records, &RecordSet::aboutToReset, this, [this] {
        m_changing = true;
        // A reset drops the blank range: after it, no row is known to be shown empty.
        m_blankFirst = m_blankLast = -1;
        beginResetModel();
    });
    connect(records, &RecordSet::resetDone, this, [this] {
        // Columns that still follow the set are rebuilt from its new fields. A fixed column list
        // only has its field indexes looked up again, because the new result may order its fields
        // differently or lack some.
        if (m_autoColumns)
            rebuildDefaultColumns();
        else
            bindFields();
        endResetModel();
        // Cleared only after endResetModel, so a fetch that a view starts during the end notice is
        // refused.
        m_changing = false;
    });
    connect(records, &RecordSet::rowsAboutToBeInserted, this,
            [this](int first, int last) {
                m_changing = true;
                // The blank range is widened before the rows shift, while it still describes the
                // old row numbers.
                blankRowsMove(first);
                beginInsertRows({}, first, last);
            });
    connect(records, &RecordSet::rowsInserted, this, [this] {
        endInsertRows();
        m_changing = false;
    });
    connect(records, &RecordSet::rowAboutToBeRemoved, this, [this](int row) {
        m_changing = true;
        blankRowsMove(row);
        beginRemoveRows({}, row, row);
    });
    connect(records, &RecordSet::rowRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
    connect(records, &RecordSet::rowChanged, this, [this](int row) {
        // A row outside the model, or a grid without columns, gets no notice, since index() would
        // not give valid corners.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Rows shown empty while their keys were read: their values now. Only
    // those: a change over every row repaints the whole list, which at a
    // million rows is felt, for rows that show what they showed.
    connect(records, &RecordSet::rowsNamed, this, [this] {
        // After a move m_blankLast can be INT_MAX, so it is clamped to the last row. For example,
        // with first 5, last INT_MAX and 100 rows, rows 5..99 are repainted.
        const int last = qMin(m_blankLast, rowCount() - 1);
        if (m_blankFirst >= 0 && last >= m_blankFirst && columnCount() > 0)
            emit dataChanged(index(m_blankFirst, 0), index(last, columnCount() - 1));
        m_blankFirst = m_blankLast = -1;
    });
    // A set that goes away before its grid leaves an empty grid behind.
    connect(records, &QObject::destroyed, this, [this] {
        m_records = nullptr; // already half destroyed: never called again
        // With m_records null, rowCount returns 0 and the columns are gone, so views show an empty
        // grid.
        beginResetModel();
        m_columns.clear();
        m_fieldIndex.clear();
        endResetModel();
    });
    // The first columns are the set's fields as they stand now; m_autoColumns stays true until
    // setColumns.
    rebuildDefaultColumns();
}

void GridModel::blankRowsMove(int from)
{
    // Rows from `from` on move: every row from there counts as shown empty.
    if (m_blankFirst < 0)
        return;
    // Only an existing range is widened. With blank rows 10..12, a change at row 5 gives
    // 5..INT_MAX and a change at row 20 gives 10..INT_MAX, because every row below the change may
    // now hold a different record.
    m_blankFirst = qMin(m_blankFirst, from);
    m_blankLast = std::numeric_limits<int>::max();
}

void GridModel::rebuildDefaultColumns()
{
    m_columns.clear();
    m_fieldIndex.clear();
    if (!m_records)
        return;
    // Column i shows field i, so m_fieldIndex becomes 0..n-1 and each title is the field name.
    for (int i = 0; i < m_records->fieldCount(); ++i) {
        GridColumn c;
        c.field = m_records->fieldName(i);
        c.title = c.field;
        m_columns.append(c);
        m_fieldIndex.append(i);
    }
}

void GridModel::bindFields()
{
    m_fieldIndex.clear();
    // There is one entry per column: -1 for a field the set doesn't have, or for any field when
    // there is no set. data, setData and flags treat -1 as an unbound column.
    for (const GridColumn &c : std::as_const(m_columns))
        m_fieldIndex.append(m_records ? m_records->fieldIndex(c.field) : -1);
}

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    // No page is fetched from inside the reset's notice.
    m_changing = true;
    beginResetModel();
    // From here on a reset keeps this list and only rebinds it.
    m_autoColumns = false;
    m_columns = columns;
    bindFields();
    endResetModel();
    m_changing = false;
}

int GridModel::columnOfField(const QString &field) const
{
    // The comparison is case-sensitive and the first matching column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field == field)
            return i;
    return -1;
}

QString GridModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).field : QString();
}

void GridModel::setPickList(int column, const QStringList &values)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // No model notice is sent: data() never reads the pick list.
    m_columns[column].pickList = values;
}

QStringList GridModel::pickList(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).pickList : QStringList();
}

void GridModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].title = title;
    // Only this title's section is announced to the views.
    emit headerDataChanged(Qt::Horizontal, column, column);
}

bool GridModel::validIndex(const QModelIndex &index) const
{
    // Rejects an index of another model, a child index, and an index left over from before the
    // rows or columns shrank.
    return index.isValid() && index.model() == this && !index.parent().isValid() && m_records
           && index.row() < rowCount() && index.column() < columnCount();
}

int GridModel::fieldIndex(int column) const
{
    return column >= 0 && column < m_fieldIndex.size() ? m_fieldIndex.at(column) : -1;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_records)
        return 0;
    return m_records->rowCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!validIndex(index))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const int field = fieldIndex(index.column());
        // With field -1 the row is never recorded as blank, whatever the set returns.
        const QVariant v = m_records->value(index.row(), field);
        if (!v.isValid() && field >= 0) {
            // A column read from the server has a type even when NULL: no
            // value at all is a row without its values yet.
            m_blankFirst = m_blankFirst < 0 ? index.row() : qMin(m_blankFirst, index.row());
            m_blankLast = qMax(m_blankLast, index.row());
        }
        if (!v.isValid() || v.isNull())
            return role == Qt::EditRole ? QVariant(QString()) : QVariant();
        return v;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns.at(index.column()).alignment);
    case FieldNameRole:
        return m_columns.at(index.column()).field;
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() already rejects an invalid index, an unbound column, a read-only set or column, and
    // a model with editing switched off.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int field = fieldIndex(index.column());
    if (field < 0)
        return false;
    // The set only edits its current row, so the cell's row is made current first. Any refusal
    // from the set ends the edit with false.
    if (m_records->currentRow() != index.row() && !m_records->setCurrentRow(index.row()))
        return false;
    if (!m_records->isEditing() && !m_records->edit())
        return false;
    // Unchanged text on a field that holds a value counts as success without a write; e.g. a
    // stored 5 and an entered "5". The isValid check still writes an empty entry into a field
    // without a value.
    if (m_records->value(field).toString() == value.toString() && m_records->value(field).isValid())
        return true;
    return m_records->setValue(field, value);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns.at(section).title;
        if (role == FieldNameRole)
            return m_columns.at(section).field;
        return {};
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!validIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Every condition must hold: the model switch, a set that allows editing, a writable column
    // and a field the set has.
    if (m_editable && m_records && !m_records->isReadOnly() && !m_columns.at(index.column()).readOnly
        && fieldIndex(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    // Not while rows are being added: a view reacting to the new rows must
    // not start the next page inside the notice of this one.
    return !parent.isValid() && m_records && !m_changing && m_records->canFetchMore();
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    // Rechecked here because a view may call fetchMore without asking first, or while a notice is
    // still open.
    if (canFetchMore(parent))
        m_records->fetchMore();
}

} // namespace quorvic
