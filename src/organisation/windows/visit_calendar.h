#pragma once

#include "organisation/visit_month.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>

class QCheckBox;
class QComboBox;
class QTableView;

namespace quorvic {

// The calendar grid's rows as a table model: seven day columns, Sunday first.
class MonthModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<MonthRow> &rows);
    const QList<MonthRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<MonthRow> m_rows;
};

// Draws the calendar's cells in their colours (month_cell_colours).
class MonthCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    MonthCellDelegate(QTableView *view, MonthModel *model);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QTableView *m_view;
    MonthModel *m_model;
};

// "방문 일정 보기": the visits reserved in one month, read-only, moved by month
// and year. Shown modally on a caller's date ("yyyy-mm-dd"; anything else
// shows the current month).
class VisitCalendar : public QDialog
{
    Q_OBJECT
public:
    explicit VisitCalendar(QWidget *parent = nullptr);

    // The caller's date, at most 19 characters kept.
    void setDateText(const QString &text) { m_dateText = text.left(19); }
    MonthDate shownDate() const { return m_date; }
    MonthModel *model() const { return m_model; }
    QTableView *grid() const { return m_rdgMonth; }

    void showMonth();
    void sbYearBeforeClick();
    void sbMonthBeforeClick();
    void sbMonthNextClick();
    void sbYearNextClick();
    void cbYearChange();
    void cbMonthChange();
    void cbHLineClick();
    void sizeColumns();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void selectLists();
    QList<VisitBooking> loadMonthVisits(const QString &month);

    MonthDate m_date;
    QString m_dateText;
    bool m_yearEnabled = true;
    bool m_shown = false;
    QComboBox *m_cbYear;
    QComboBox *m_cbMonth;
    QCheckBox *m_cbHLine;
    QTableView *m_rdgMonth;
    MonthModel *m_model;
};

} // namespace quorvic
