/*
 * Lets the user tick which columns of a grid are shown. Each show re-reads the grid's field-bound
 * columns into m_rows, clicks on the tick column flip entries of m_rows, and "적용" writes m_rows to
 * the column file derived from fileName. rows() hands the edited list back to the caller.
 */
#include "members/windows/field_info_dialog.h"

#include "widgets/grid_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quorvic {

FieldInfoDialog::FieldInfoDialog(QTableView *grid, const QString &fileName, QWidget *parent)
    : QDialog(parent), m_grid(grid), m_fileName(fileName)
{
    setObjectName(QStringLiteral("frmFieldinfo"));
    setWindowTitle(QStringLiteral("필드 정보 설정"));
    m_rdgFinfo = new QTableWidget(this);
    m_rdgFinfo->setObjectName(QStringLiteral("rdgFinfo"));
    m_rdgFinfo->setColumnCount(3);
    m_rdgFinfo->setHorizontalHeaderLabels({QStringLiteral("V"), QStringLiteral("필드 제목"), QStringLiteral("필드명")});
    m_rdgFinfo->setColumnWidth(0, 21);
    m_rdgFinfo->setColumnWidth(1, 175);
    m_rdgFinfo->setColumnWidth(2, 117);
    m_rdgFinfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rdgFinfo->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell is edited in place; the only change possible is the tick flip in rdgFinfoCellClick.
    m_rdgFinfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgFinfo->verticalHeader()->hide();
    m_rdgFinfo->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: #4F8A40; color: white; }"));
    connect(m_rdgFinfo, &QTableWidget::cellClicked, this, &FieldInfoDialog::rdgFinfoCellClick);

    auto *ok = new QPushButton(QStringLiteral("적용"), this);
    ok->setObjectName(QStringLiteral("bcmdOk"));
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    connect(ok, &QPushButton::clicked, this, &FieldInfoDialog::bcmdOkClick);
    connect(cancel, &QPushButton::clicked, this, &FieldInfoDialog::bcmdCancelClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_rdgFinfo);
    v->addLayout(buttons);
    resize(360, 460);
}

void FieldInfoDialog::showEvent(QShowEvent *event)
{
    // Runs on every show, so ticks changed but not applied are replaced by the grid's current
    // state the next time the dialog opens.
    setup_grid(m_rdgFinfo);
    fill();
    QDialog::showEvent(event);
}

void FieldInfoDialog::fill()
{
    m_rows = grid_column_rows(m_grid);
    m_rdgFinfo->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        auto *tick = new QTableWidgetItem;
        // Not user-checkable, so Qt never toggles the tick on its own; the shown tick and m_rows
        // change together only in rdgFinfoCellClick.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(m_rows.at(r).visible ? Qt::Checked : Qt::Unchecked);
        m_rdgFinfo->setItem(r, 0, tick);
        m_rdgFinfo->setItem(r, 1, new QTableWidgetItem(m_rows.at(r).title));
        auto *name = new QTableWidgetItem(m_rows.at(r).field);
        name->setForeground(QColor(192, 192, 192));
        m_rdgFinfo->setItem(r, 2, name);
    }
    // Starts on the title column of the first row; an empty grid leaves no current cell.
    if (!m_rows.isEmpty())
        m_rdgFinfo->setCurrentCell(0, 1);
}

void FieldInfoDialog::rdgFinfoCellClick(int row, int column)
{
    // Clicks on the title or name column, or outside the rows, change nothing.
    if (column != 0 || row < 0 || row >= m_rows.size())
        return;
    m_rows[row].visible = !m_rows.at(row).visible;
    m_rdgFinfo->item(row, 0)->setCheckState(m_rows.at(row).visible ? Qt::Checked : Qt::Unchecked);
}

void FieldInfoDialog::bcmdOkClick()
{
    // accept runs whether or not the save worked, so the caller has to check okFlag rather than
    // exec's result; rows() still holds the edits after a failed save.
    m_ok = save_column_file(column_file_path(m_fileName), m_rows) ? 1 : 0;
    accept();
}

void FieldInfoDialog::bcmdCancelClick()
{
    m_ok = 0;
    reject();
}

} // namespace quorvic
