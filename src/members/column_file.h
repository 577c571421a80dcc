#pragma once

#include <QList>
#include <QString>

class QTableView;
class QWidget;

namespace quorvic {

// One column line of a column file as the editor holds it.
struct ColumnFileRow
{
    int sortNo = 0;   // the column's position in the grid, columns without a field counted
    QString title;    // its title (" " when empty)
    QString field;    // the field it shows
    bool visible = true;
};

// The rows of a grid's field-bound columns, in the order the grid shows
// them, with their titles (without a sort mark) and whether they are shown.
QList<ColumnFileRow> grid_column_rows(QTableView *grid);

// Writes the rows as a column file: "field_count: n", then one line
// "sortno|title|field|T" or "...|F" per row, lines ended by CR LF. The file
// is replaced only once the new one is complete. False when it could not be
// written.
bool save_column_file(const QString &path, const QList<ColumnFileRow> &rows);

// The column file of that name: in the program's system folder, where
// load_grid_columns reads it.
QString column_file_path(const QString &fileName);

// Shows the column-visibility editor for the grid and the column file of
// that name; 1 when the user pressed "적용" and the file was written, else 0.
// The caller then applies the file with load_grid_columns.
int open_field_info(QTableView *grid, const QString &fileName, QWidget *parent = nullptr);

} // namespace quorvic
