/*
 * Builds the window shared by the two statistics views: a tab bar choosing the chart kind over one
 * StatChart, a side panel with the item list and six marks modes, and print and close buttons. On
 * the first showing it takes the subclass's start condition and runs the query. An item change or
 * a confirmed search runs it again through RefreshChart and BuildReportQuery, which builds the
 * lines with stat_query_lines and starts a long read. Each read takes a number from m_reads, and
 * only the callback whose number is still current reaches showRead. showRead puts the rows on the
 * chart and in m_rows, which printing copies.
 */
#include "printing/statistics/statistics_view.h"

#include "data/data_module.h"
#include "printing/report/report_preview.h"
#include "printing/statistics/stat_chart.h"
#include "printing/statistics/stat_print.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"

#include <QButtonGroup>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quorvic {

StatisticsView::StatisticsView(StatTable table, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
{
    // Closing deletes the window. closeEvent runs first, so a pending read is stopped and made
    // stale before the object goes.
    setAttribute(Qt::WA_DeleteOnClose);

    // tcGraphChange passes the tab index to setKind as it is, so the order of these three tabs is
    // the kind index the chart and the print receive.
    m_tcGraph = new QTabBar(this);
    m_tcGraph->setObjectName(QStringLiteral("tcGraph"));
    m_tcGraph->addTab(QStringLiteral("막대그래프"));
    m_tcGraph->addTab(QStringLiteral("라인그래프"));
    m_tcGraph->addTab(QStringLiteral("파이그래프"));
    m_tcGraph->setExpanding(false);

    m_chart = new StatChart;
    // The chart view takes ownership of the chart, which is why m_chart is created without a
    // parent.
    m_dcGraph = new QChartView(m_chart, this);
    m_dcGraph->setObjectName(QStringLiteral("dcGraph"));
    m_dcGraph->setRenderHint(QPainter::Antialiasing);
    m_dcGraph->setMinimumSize(360, 260);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(m_tcGraph);
    left->addWidget(m_dcGraph, 1);

    auto *heading = new QLabel(QStringLiteral("▒ 통계 결과 항목 ▒"), this);
    heading->setObjectName(QStringLiteral("labTitle"));
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    m_sbSeek = new QPushButton(QStringLiteral("자료 검색"), this);
    m_sbSeek->setObjectName(QStringLiteral("sbSeek"));
    m_sbSeek->setAutoDefault(false);

    auto *itemLabel = new QLabel(QStringLiteral("그래프 표시 항목"), this);
    m_cbItem = new QComboBox(this);
    m_cbItem->setObjectName(QStringLiteral("cbItem"));
    // The light yellow of the box would also become the selection colour of
    // its open list (drawn as menu entries, from the box's palette), under
    // the selection's white text: the list draws its entries as an item view
    // does, in the yellow, and marks the selected one dark.
    m_cbItem->setItemDelegate(new QStyledItemDelegate(m_cbItem));
    m_cbItem->setStyleSheet(QStringLiteral(
        "QComboBox { background-color: #FFFFDD; }"
        "QComboBox QAbstractItemView { background-color: #FFFFDD; color: black;"
        " selection-background-color: #2F5597; selection-color: white; }"));
    // The combo index is the item index that stat_query_lines receives, so the list must keep the
    // order of items().
    for (const StatItem &item : items())
        m_cbItem->addItem(item.caption);
    // Lets the open list show every item without a scroll bar.
    m_cbItem->setMaxVisibleItems(items().size());

    auto *marks = new QGroupBox(QStringLiteral("단위표시"), this);
    marks->setObjectName(QStringLiteral("rgValuemode"));
    auto *marksLayout = new QVBoxLayout(marks);
    m_rgValuemode = new QButtonGroup(marks);
    const QStringList modes{QStringLiteral("보이지 않음"), QStringLiteral("데이터 값"), QStringLiteral("점유 비율 (%)"),
                            QStringLiteral("항목 이름"), QStringLiteral("항목이름 + 데이터 값"),
                            QStringLiteral("항목이름 + 점유비율(%)")};
    // The button ids 0..5 are the ChartMarksMode values that rgValuemodeClick hands to the chart.
    for (int i = 0; i < modes.size(); ++i) {
        auto *radio = new QRadioButton(modes.at(i), marks);
        radio->setObjectName(QStringLiteral("rgValuemode_%1").arg(i));
        m_rgValuemode->addButton(radio, i);
        marksLayout->addWidget(radio);
    }
    // setChecked emits no idClicked, so showEvent calls rgValuemodeClick itself to pass mode 0 to
    // the chart.
    m_rgValuemode->button(0)->setChecked(true);

    // Subclasses add controls to this layout through sidePanel(). The stretch added below it keeps
    // them under the marks group.
    m_side = new QVBoxLayout;
    m_side->addWidget(heading);
    m_side->addWidget(m_sbSeek);
    m_side->addSpacing(8);
    m_side->addWidget(itemLabel);
    m_side->addWidget(m_cbItem);
    m_side->addSpacing(8);
    m_side->addWidget(marks);

    auto *sideBox = new QWidget(this);
    sideBox->setObjectName(QStringLiteral("pnRight"));
    sideBox->setFixedWidth(210);
    auto *sideOuter = new QVBoxLayout(sideBox);
    sideOuter->setContentsMargins(4, 0, 0, 0);
    sideOuter->addLayout(m_side);
    sideOuter->addStretch(1);

    m_bcmdClose = new QPushButton(QStringLiteral("닫기"), this);
    m_bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    m_bcmdClose->setAutoDefault(false);
    m_bcmdPrint = new QPushButton(QStringLiteral("프린트"), this);
    m_bcmdPrint->setObjectName(QStringLiteral("bcmdPrint"));
    m_bcmdPrint->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_bcmdPrint);
    buttons->addWidget(m_bcmdClose);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(sideBox);
    auto *top = new QVBoxLayout(this);
    top->addLayout(body, 1);
    top->addLayout(buttons);

    connect(m_tcGraph, &QTabBar::currentChanged, this, &StatisticsView::tcGraphChange);
    connect(m_cbItem, &QComboBox::currentIndexChanged, this, &StatisticsView::cbItemChange);
    // The clicked id is ignored; rgValuemodeClick reads checkedId itself.
    connect(m_rgValuemode, &QButtonGroup::idClicked, this, [this] { rgValuemodeClick(); });
    connect(m_sbSeek, &QPushButton::clicked, this, &StatisticsView::sbSeekClick);
    connect(m_bcmdClose, &QPushButton::clicked, this, &StatisticsView::bcmdCloseClick);
    connect(m_bcmdPrint, &QPushButton::clicked, this, &StatisticsView::bcmdPrintClick);
}

StatisticsView::~StatisticsView() = default;

const QList<StatItem> &StatisticsView::items() const
{
    return m_table == StatTable::Members ? member_stat_items() : call_stat_items();
}

QString StatisticsView::itemCaption() const
{
    const int index = m_cbItem->currentIndex();
    // Gives an empty caption when the combo has no current entry (index -1).
    return index >= 0 && index < items().size() ? items().at(index).caption : QString();
}

void StatisticsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Setup and the first query run only once, not on every later show event such as a restore.
    if (m_shown)
        return;
    m_shown = true;
    {
        // Blocking the combo stops setCurrentIndex from calling cbItemChange, which would run a
        // query before m_condition is set.
        const QSignalBlocker block(m_cbItem);
        m_cbItem->setCurrentIndex(0);
    }
    m_condition = startCondition();
    rgValuemodeClick();
    formShow();
    // formShow and itemChanged run before RefreshChart, so whatever the subclass sets there is in
    // place when the first query lines are built.
    itemChanged(0);
    RefreshChart();
}

void StatisticsView::closeEvent(QCloseEvent *event)
{
    // A statistic still being read is of no use any more, and its rows must
    // not come to the main window under the view that follows.
    ++m_reads;
    long_read::stop(this);
    m_rows.clear();
    QWidget::closeEvent(event);
}

void StatisticsView::RefreshChart()
{
    // The caption changes at once; the rows follow when the read ends.
    m_chart->setCaption(itemCaption());
    BuildReportQuery(m_condition);
}

void StatisticsView::BuildReportQuery(const QString &condition)
{
    DataModule *dm = DataModule::instance();
    const SessionUser user = dm ? dm->settings().user : SessionUser();
    const QSqlDatabase db = dm ? dm->db() : QSqlDatabase();
    // Without a DataModule the user and database are default-constructed, and the lines are still
    // built and recorded below.
    const QStringList lines = stat_query_lines(m_table, m_cbItem->currentIndex(), condition, user, db, districtRange());
    m_lastStatement = lines.join(QStringLiteral("\r\n"));
    // Counts every statement built, including those that then fail to connect.
    ++m_queryRuns;
    // A later statistic replaces one still being read: only the last one's
    // outcome is shown.
    const int read = ++m_reads;
    if (!dm || !dm->connectDatabase(false)) {
        // A failed connection goes through showRead like a failed read: the chart is emptied, the
        // count shown is 0 and the connect error is reported.
        showRead(false, {}, dm ? dm->lastConnectError() : QString());
        return;
    }
    // The window paints and stays usable meanwhile; the chart waits for the
    // rows under the hourglass and can't be printed until they are in.
    m_reading = true;
    m_dcGraph->setEnabled(false);
    m_dcGraph->setCursor(Qt::BusyCursor);
    m_bcmdPrint->setEnabled(false);
    start_stat_query(this, dm->db(), lines,
                     [this, read](long_read::Outcome outcome, const QList<StatRow> &rows, const QString &error) {
                         // Example: this read got 4, and the user then chose another item, which
                         // raised m_reads to 5. When read 4 finishes it returns here, and only
                         // read 5 reaches showRead.
                         if (read != m_reads)
                             return;
                         // A statistic the user stopped shows no rows and says nothing.
                         if (outcome == long_read::Outcome::Stopped)
                             showRead(true, {}, QString());
                         else
                             showRead(outcome == long_read::Outcome::Done, rows, error);
                     });
}

void StatisticsView::showRead(bool ok, const QList<StatRow> &rows, const QString &error)
{
    m_reading = false;
    // A failure clears the rows, so the chart, the count and a later print all show no data rather
    // than the previous statistic.
    m_rows = ok ? rows : QList<StatRow>();
    m_chart->setRows(m_rows);
    // The chart and the cursor come back also after a failed statement.
    m_dcGraph->setEnabled(true);
    m_dcGraph->unsetCursor();
    m_bcmdPrint->setEnabled(true);
    // The count is shown only when the host provides a label for it.
    if (QLabel *label = host_count_label(this))
        show_record_count(label, int(m_rows.size()));
    if (!ok)
        show_message(this, QStringLiteral("통계 자료를 읽지 못했습니다.\n%1").arg(error), QString(), QMessageBox::Ok,
                     QMessageBox::Warning);
}

void StatisticsView::bcmdCloseClick()
{
    close();
}

void StatisticsView::tcGraphChange(int tab)
{
    // No query runs: only the chart's kind changes, and its caption is set again.
    m_chart->setKind(tab);
    m_chart->setCaption(itemCaption());
}

void StatisticsView::cbItemChange(int index)
{
    // The subclass sees the new index before RefreshChart builds the query with it.
    itemChanged(index);
    RefreshChart();
}

void StatisticsView::rgValuemodeClick()
{
    // checkedId is -1 when no button is checked; that becomes mode 0 (hidden).
    m_chart->setMarksMode(qMax(0, m_rgValuemode->checkedId()));
}

void StatisticsView::sbSeekClick()
{
    const std::optional<QString> text = runSearch();
    // A cancelled search keeps the condition and runs nothing. A confirmed one always runs the
    // query again, even when searched_condition keeps the current condition.
    if (!text)
        return;
    m_condition = searched_condition(m_condition, *text);
    RefreshChart();
}

void StatisticsView::bcmdPrintClick()
{
    StatPrint print;
    print.reportName = printName();
    print.caption = itemCaption();
    // The print shows the rows last put on the chart, with the chart's current kind and marks
    // mode; the office is set only when a DataModule exists.
    print.rows = m_rows;
    print.kind = m_chart->kind();
    print.marksMode = m_chart->marksMode();
    print.itemLeftAligned = printItemLeftAligned();
    if (DataModule *dm = DataModule::instance())
        print.office = dm->settings().office;
    report::preview_report(this, stat_print_job(print));
}

} // namespace quorvic
