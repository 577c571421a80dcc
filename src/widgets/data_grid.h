#pragma once

#include <QColor>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>

namespace quorvic {

class GridModel;
class RecordSet;

// A colour as the settings store it, $BBGGRR (blue in the high byte).
QColor color_from_bgr(quint32 bgr);

// Draws a grid's rows: rows of the multi-row selection black on $80FFFF,
// other rows black on white, the focused cell (the current row when whole
// rows are selected) in the colours the window gives. Columns with a pick
// list are edited with a drop-down of its values.
class GridRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridRowDelegate(QTableView *view);

    void setFocusColors(const QColor &text, const QColor &background);
    QColor focusText() const { return m_focusText; }
    QColor focusBackground() const { return m_focusBackground; }

    // The colours a cell is drawn in (also what tests check).
    void cellColors(const QModelIndex &index, QColor *text, QColor *background) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QTableView *m_view;
    QColor m_focusText = Qt::black;
    QColor m_focusBackground = color_from_bgr(0xD1EFE2);
};

// The data grid of the windows: a table view on a GridModel that follows
// the record set's current row both ways, selects whole rows and keeps a
// multi-row selection (Ctrl/Shift click) apart from the current row. The
// selection is kept in the record set as marks by key, so it outlives a
// refresh; a move of the record set by the program (a report walking it)
// leaves a selection of more than one row as it is.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    // Shows the record set (the grid owns the model it makes for it).
    void setRecordSet(RecordSet *records);
    RecordSet *recordSet() const;
    GridModel *gridModel() const { return m_model; }
    GridRowDelegate *rowDelegate() const { return m_delegate; }

    // Rows of the multi-row selection, ascending.
    QList<int> selectedRows() const;
    bool isRowSelected(int row) const;
    // Column showing the field (exact name), -1 when none.
    int columnOfField(const QString &field) const;

protected:
    // Follows a drag of the vertical thumb begun while the number of rows
    // was still to come (see m_thumbDrag).
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // The selection is the record set's marks (held by key there).
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void verticalScrollbarValueChanged(int value) override;
    // Tells the record set which rows show now that the view moved.
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void followRecordSet(int row);
    // After a reset the view goes to the current row; when rows only got
    // their keys or their count it stays where the user scrolled it.
    enum class View { FollowCurrent, StayPut };
    void restoreMarks(View view);
    // Takes a thumb released before the number of rows was known to its
    // place in the whole result.
    void placeKeptThumb();

    GridModel *m_model = nullptr;
    GridRowDelegate *m_delegate;
    bool m_syncing = false;
    double m_keptThumb = -1; // place of the thumb on its track (0..1), -1 none
    int m_keptThumbValue = 0;
    // ... and where the pointer let it go: its y on the scroll bar and its
    // place along the thumb (0..1), -1 when it was not let go by the mouse.
    int m_keptPointer = -1;
    double m_keptGrab = 0;
    // A drag of the vertical thumb with the mouse, begun while the number
    // of rows was still to come: the thumb then stood for the rows read so
    // far and was larger than the whole list's. The thumb follows the
    // pointer at the place along it where it was grabbed (m_grab), on
    // whatever track it has when the number comes, so that it stays under
    // the pointer.
    // A thumb pressed and not moved is not dragged anywhere: it keeps its
    // share of the track as the bar's own.
    bool m_thumbDrag = false;
    double m_grab = 0;
    int m_pressY = 0;   // on the scroll bar
    int m_pointerY = 0; // on the scroll bar
    bool thumbDraggedByMouse() const;
    bool m_pressHeld = false;    // the left button is down on the grid
    bool m_pressOnNoRow = false; // ... and was pressed before the rows shown now came
};

} // namespace quorvic
