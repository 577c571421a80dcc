#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvic {

class RecordSet;

// One column of a grid: the field it shows, its title, width and pick list.
struct GridColumn
{
    GridColumn(const QString &field = {}, const QString &title = {}, int width = 0)
        : field(field), title(title), width(width)
    {
    }

    QString field;
    QString title;
    int width = 0;         // pixels; 0 lets the view decide
    bool readOnly = false;
    QStringList pickList;  // values offered by the cell editor
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A table model over a RecordSet: one row per row of the set, read from the
// database page by page as the view scrolls (canFetchMore/fetchMore), so a
// list of a million rows opens after its first page. Editing a cell puts the
// set's current row into edit; the set posts it when the row is left.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The field name of a column, for helpers that look columns up by field.
    static constexpr int FieldNameRole = Qt::UserRole + 1;

    explicit GridModel(RecordSet *records, QObject *parent = nullptr);

    RecordSet *records() const { return m_records; }

    // Columns shown; without any, every field of the set in statement order.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const { return m_columns; }
    int columnOfField(const QString &field) const; // -1 when no column shows it (exact name)
    QString fieldOfColumn(int column) const;
    void setPickList(int column, const QStringList &values);
    QStringList pickList(int column) const;
    void setColumnTitle(int column, const QString &title);
    // Cells can be edited in place (the set must allow it too).
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }
    // Rows are being added, removed or reset right now.
    bool isChanging() const { return m_changing; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void rebuildDefaultColumns();
    void bindFields();
    void blankRowsMove(int from);
    int fieldIndex(int column) const;
    bool validIndex(const QModelIndex &index) const;

    RecordSet *m_records; // cleared when the set is destroyed
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex; // per column: index of its field in the set, -1 when missing
    bool m_autoColumns = true;
    bool m_editable = false;
    bool m_changing = false;
    // The rows a view asked for while they had no values yet (read before
    // their key, or while reads were held): the ones to show again when
    // their keys come. -1 when none.
    mutable int m_blankFirst = -1;
    mutable int m_blankLast = -1;
};

} // namespace quorvic
