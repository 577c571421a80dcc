#pragma once

#include "widgets/data_grid.h"

#include <QHash>

namespace quorvic {

// The grid look of the organisation lists with cell colours per column: a
// column given a colour is drawn on it, except in the focused row and in the
// rows of the multi-row selection, which keep the grid's colours.
class ColumnColourDelegate : public GridRowDelegate
{
    Q_OBJECT
public:
    explicit ColumnColourDelegate(DataGrid *grid);

    void setColumnBackground(int column, const QColor &colour) { m_backgrounds.insert(column, colour); }
    // The colours a cell is drawn in.
    void columnCellColors(const QModelIndex &index, QColor *text, QColor *background) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QHash<int, QColor> m_backgrounds;
};

// Puts a ColumnColourDelegate on the grid, with the focus colours given, and
// returns it.
ColumnColourDelegate *use_column_colours(DataGrid *grid, const QColor &focusText, const QColor &focusBackground);

} // namespace quorvic
