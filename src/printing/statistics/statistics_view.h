#pragma once

#include "printing/statistics/stat_query.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace quorvic {

class StatChart;

// What the two statistics windows share: the chart tabs "막대그래프",
// "라인그래프", "파이그래프" over one chart, the item list "그래프 표시 항목",
// the marks group "단위표시", the search button, "닫기" and "프린트"; the
// statistics query under the window's condition, run when shown, on an item
// change and after a search, with its row count on the main window.
class StatisticsView : public QWidget
{
    Q_OBJECT
public:
    ~StatisticsView() override;

    StatChart *chart() const { return m_chart; }
    const QList<StatRow> &rows() const { return m_rows; }
    QString condition() const { return m_condition; }
    // Replaces the condition (a text beginning with "WHERE ") without
    // running the query.
    void setCondition(const QString &condition) { m_condition = condition; }
    // The last statement run, lines joined with CR LF.
    QString lastStatement() const { return m_lastStatement; }
    // Number of statements run so far.
    int queryRuns() const { return m_queryRuns; }
    // Whether a statistic is being read (the chart shows its rows once in).
    bool reading() const { return m_reading; }

    void RefreshChart();
    void BuildReportQuery(const QString &condition);

    void bcmdCloseClick();
    void tcGraphChange(int tab);
    void cbItemChange(int index);
    void rgValuemodeClick();
    void bcmdPrintClick();
    void sbSeekClick();

protected:
    StatisticsView(StatTable table, QWidget *parent);

    // Called at the first showing, before the first query.
    virtual void formShow() {}
    // The condition the window starts with.
    virtual QString startCondition() const = 0;
    // Shows the search dialog; the criteria text when the user confirmed it.
    virtual std::optional<QString> runSearch() = 0;
    // The district range of the query (members only).
    virtual DistrictRange districtRange() const { return {}; }
    virtual QString printName() const = 0;
    virtual bool printItemLeftAligned() const { return false; }
    virtual void itemChanged(int) {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    const QList<StatItem> &items() const;
    // The statistic's outcome: its rows on the chart and their number on
    // the main window; a failure is told.
    void showRead(bool ok, const QList<StatRow> &rows, const QString &error);
    QString itemCaption() const;
    // The right-hand panel, for the window's own controls below the marks.
    QVBoxLayout *sidePanel() const { return m_side; }

    StatTable m_table;
    QString m_condition;

private:
    StatChart *m_chart;
    QChartView *m_dcGraph;
    QTabBar *m_tcGraph;
    QComboBox *m_cbItem;
    QButtonGroup *m_rgValuemode;
    QPushButton *m_sbSeek;
    QPushButton *m_bcmdClose;
    QPushButton *m_bcmdPrint;
    QVBoxLayout *m_side;
    QList<StatRow> m_rows;
    QString m_lastStatement;
    int m_queryRuns = 0;
    int m_reads = 0;
    bool m_reading = false;
    bool m_shown = false;
};

} // namespace quorvic
