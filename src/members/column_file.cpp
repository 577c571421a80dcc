/*
 * Collects a grid's field columns in on-screen order and writes them as a column file. The file is
 * UTF-8 with CRLF line ends: a "field_count: N" line, then one "sortNo|title|field|T or F" line
 * per column. Also opens the field info dialog for a grid.
 */
#include "members/column_file.h"

#include "base/profile_file.h"
#include "members/member_query.h"
#include "widgets/grid_helpers.h"
#include "members/windows/field_info_dialog.h"
#include "platform/program_folder.h"
#include "widgets/grid_model.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace quorvic {

QList<ColumnFileRow> grid_column_rows(QTableView *grid)
{
    QList<ColumnFileRow> rows;
    if (!grid || !grid->model())
        return rows;
    QAbstractItemModel *m = grid->model();
    QHeaderView *h = grid->horizontalHeader();
    for (int visual = 0; visual < m->columnCount(); ++visual) {
        const int logical = h->logicalIndex(visual);
        const QString field = m->headerData(logical, Qt::Horizontal, GridModel::FieldNameRole).toString();
        if (field.isEmpty())
            continue;
        ColumnFileRow r;
        // The visual position is taken before skipped columns are removed, so sort numbers can
        // have gaps where columns without a field name were left out.
        r.sortNo = visual;
        r.title = strip_sort_mark(m->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
        r.field = field;
        r.visible = !grid->isColumnHidden(logical);
        rows.append(r);
    }
    return rows;
}

bool save_column_file(const QString &path, const QList<ColumnFileRow> &rows)
{
    QByteArray out = QStringLiteral("field_count: %1\r\n").arg(rows.size()).toUtf8();
    for (const ColumnFileRow &r : rows) {
        out += QStringLiteral("%1|%2|%3|%4\r\n")
                   .arg(r.sortNo)
                   .arg(r.title.isEmpty() ? QStringLiteral(" ") : r.title, r.field,
                        r.visible ? QStringLiteral("T") : QStringLiteral("F"))
                   .toUtf8();
    }
    // The result of mkpath is not checked; a missing folder shows up as a failed write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return write_file_replacing(path, out);
}

QString column_file_path(const QString &fileName)
{
    return system_path(fileName);
}

int open_field_info(QTableView *grid, const QString &fileName, QWidget *parent)
{
    // The file name is cut to 39 characters. The dialog runs modally, and its okFlag is returned.
    FieldInfoDialog dialog(grid, fileName.left(39), parent);
    dialog.exec();
    return dialog.okFlag();
}

} // namespace quorvic
