#pragma once

#include "members/column_file.h"

#include <QDialog>

class QTableView;
class QTableWidget;

namespace quorvic {

// The column-visibility editor ("필드 정보 설정"): one row per field-bound
// column of a grid with a tick for "shown"; "적용" writes the column file.
class FieldInfoDialog : public QDialog
{
    Q_OBJECT
public:
    FieldInfoDialog(QTableView *grid, const QString &fileName, QWidget *parent = nullptr);

    // 1 after "적용" wrote the file, else 0.
    int okFlag() const { return m_ok; }
    QList<ColumnFileRow> rows() const { return m_rows; }

    void bcmdOkClick();
    void bcmdCancelClick();
    void rdgFinfoCellClick(int row, int column);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill();

    QTableView *m_grid;
    QString m_fileName;
    QList<ColumnFileRow> m_rows;
    QTableWidget *m_rdgFinfo;
    int m_ok = 0;
};

} // namespace quorvic
