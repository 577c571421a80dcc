#pragma once

#include "printing/statistics/stat_query.h"

#include <QChart>
#include <QList>
#include <QString>

class QAbstractSeries;
class QBarCategoryAxis;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QPainter;
class QPieSeries;
class QStackedBarSeries;
class QValueAxis;

namespace quorvic {

// The statistics chart: the counts as bars (one colour per point), as a line
// without point markers, or as a pie whose small slices join an "Other"
// slice; one of the three series is in the chart at a time. Each point can
// carry a mark (ChartMarksMode). The windows show it in a chart view, the
// prints render the same chart into the page.
class StatChart : public QChart
{
    Q_OBJECT
public:
    enum Kind : int { Bar = 0, Line = 1, Pie = 2 };

    explicit StatChart(QGraphicsItem *parent = nullptr);
    ~StatChart() override;

    // The counts; the series take their labels from the titles.
    void setRows(const QList<StatRow> &rows);
    const QList<StatRow> &rows() const { return m_rows; }
    // Makes the series of `kind` the only one in the chart.
    void setKind(int kind);
    int kind() const { return m_kind; }
    void setMarksMode(int mode);
    int marksMode() const { return m_marksMode; }
    // The chart's title and the active series' name.
    void setCaption(const QString &caption);

    QStackedBarSeries *barSeries() const { return m_bar; }
    QLineSeries *lineSeries() const { return m_line; }
    QPieSeries *pieSeries() const { return m_pie; }
    QAbstractSeries *activeSeries() const;
    // The category labels of the bottom axis (bar and line).
    QStringList categories() const;
    // The marks shown now, in point order (empty when hidden).
    QStringList markTexts() const;

    // The colour of point `index` of the bar and pie series.
    static QColor pointColour(int index);

    // Draws a chart of these settings into `target` of the painter (the
    // prints): laid out at `logicalSize` pixels and scaled into the target.
    static void render(QPainter &painter, const QRectF &target, const QSizeF &logicalSize, const QList<StatRow> &rows,
                       int kind, int marksMode, const QString &caption);

private:
    void rebuild();
    void placeMarks();

    QList<StatRow> m_rows;
    int m_kind = Bar;
    int m_marksMode = MarksHidden;
    QString m_caption;
    QStackedBarSeries *m_bar;
    QLineSeries *m_line;
    QPieSeries *m_pie;
    QBarCategoryAxis *m_axisX;
    QValueAxis *m_axisY;
    QList<QGraphicsSimpleTextItem *> m_marks;
};

} // namespace quorvic
