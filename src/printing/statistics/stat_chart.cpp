/*
 * Draws statistic rows as one of three series that share the same data. rebuild refills the
 * stacked bars, the line and the pie from m_rows whenever the rows or the mark mode change.
 * setKind only swaps which series is attached to the chart. Bar and line marks are separate text
 * items owned by the chart, and placeMarks moves them whenever the plot area changes; pie marks
 * are slice labels. render builds a throwaway chart in a local scene to paint the same picture
 * onto a page.
 */
#include "printing/statistics/stat_chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace quorvic {

namespace {

// Bars are stacked sets, one per colour of the palette: point i lives in set
// i % palette size and is 0 in every other set, so each bar takes its own
// colour while the number of bar items stays a small multiple of the points.
const QList<QColor> &point_palette()
{
    static const QList<QColor> colours{
        QColor(255, 0, 0),     QColor(0, 128, 0),   QColor(255, 204, 0), QColor(0, 0, 255),   QColor(128, 128, 128),
        QColor(255, 0, 255),   QColor(0, 128, 128), QColor(0, 0, 128),   QColor(128, 0, 0),   QColor(0, 200, 0),
        QColor(128, 128, 0),   QColor(128, 0, 128), QColor(0, 200, 255), QColor(255, 128, 0), QColor(64, 64, 64)};
    return colours;
}

// Axis categories must differ: a repeated title (an empty text and a NULL
// both read as "") gets trailing blanks.
QStringList unique_titles(const QList<StatRow> &rows)
{
    QStringList titles;
    for (const StatRow &r : rows) {
        QString t = r.title;
        // Two empty titles become "" and " ", and a third becomes "  ", so the category count
        // still matches the row count.
        while (titles.contains(t))
            t += QLatin1Char(' ');
        titles.append(t);
    }
    return titles;
}

double total_of(const QList<StatRow> &rows)
{
    double total = 0;
    for (const StatRow &r : rows)
        total += r.count;
    return total;
}

constexpr double kMarkArrow = 8; // pixels between a point and its mark

} // namespace

StatChart::StatChart(QGraphicsItem *parent)
    : QChart(parent)
    , m_bar(new QStackedBarSeries)
    , m_line(new QLineSeries)
    , m_pie(new QPieSeries)
    , m_axisX(new QBarCategoryAxis)
    , m_axisY(new QValueAxis)
{
    setObjectName(QStringLiteral("dcGraph"));
    m_bar->setObjectName(QStringLiteral("sBar"));
    m_line->setObjectName(QStringLiteral("sLine"));
    m_pie->setObjectName(QStringLiteral("sPie"));
    m_line->setPointsVisible(false);
    m_bar->setBarWidth(0.6);
    setBackgroundBrush(Qt::white);
    QFont heading = QChart::titleFont();
    heading.setPointSizeF(11);
    heading.setBold(true);
    setTitleFont(heading);
    setPlotAreaBackgroundVisible(false);
    setAnimationOptions(QChart::NoAnimation);
    legend()->setAlignment(Qt::AlignRight);
    m_axisY->setLabelFormat(QStringLiteral("%d"));
    addAxis(m_axisX, Qt::AlignBottom);
    addAxis(m_axisY, Qt::AlignLeft);
    // Fifteen sets, one per palette colour, are created once here; rebuild only refills their
    // values.
    for (int i = 0; i < point_palette().size(); ++i) {
        auto *set = new QBarSet(QString());
        set->setColor(point_palette().at(i));
        set->setBorderColor(point_palette().at(i).darker(130));
        m_bar->append(set);
    }
    // The marks are plain graphics items, not part of any series, so they must be moved each time
    // the plot area is resized.
    connect(this, &QChart::plotAreaChanged, this, [this] { placeMarks(); });
    // Only the bar series starts in the chart; the line and pie series stay outside it until
    // setKind adds them.
    addSeries(m_bar);
    m_bar->attachAxis(m_axisX);
    m_bar->attachAxis(m_axisY);
    rebuild();
}

StatChart::~StatChart()
{
    // The chart deletes the series it holds; the other two are ours.
    const QList<QAbstractSeries *> held = series();
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(m_bar), static_cast<QAbstractSeries *>(m_line),
                               static_cast<QAbstractSeries *>(m_pie)}) {
        if (!held.contains(s))
            delete s;
    }
}

QColor StatChart::pointColour(int index)
{
    return point_palette().at(index % point_palette().size());
}

void StatChart::setRows(const QList<StatRow> &rows)
{
    m_rows = rows;
    rebuild();
}

void StatChart::setKind(int kind)
{
    // Out-of-range kinds are clamped, so 5 becomes Pie. Asking for the same kind returns early, so
    // the series is not removed and added again.
    kind = qBound(0, kind, 2);
    if (kind == m_kind)
        return;
    if (QAbstractSeries *old = activeSeries())
        removeSeries(old);
    m_kind = kind;
    QAbstractSeries *now = activeSeries();
    addSeries(now);
    // The pie has no axes; bar and line must be attached to the axes again each time they are
    // added.
    if (m_kind != Pie) {
        now->attachAxis(m_axisX);
        now->attachAxis(m_axisY);
    }
    now->setName(m_caption);
    rebuild();
}

void StatChart::setMarksMode(int mode)
{
    m_marksMode = mode;
    rebuild();
}

void StatChart::setCaption(const QString &caption)
{
    m_caption = caption;
    setTitle(caption);
    if (QAbstractSeries *s = activeSeries())
        s->setName(caption);
}

QAbstractSeries *StatChart::activeSeries() const
{
    switch (m_kind) {
    case Line:
        return m_line;
    case Pie:
        return m_pie;
    default:
        return m_bar;
    }
}

QStringList StatChart::categories() const
{
    return m_axisX->categories();
}

QStringList StatChart::markTexts() const
{
    QStringList texts;
    // For the pie, the marks are the visible slice labels, including a merged "Other" slice, so
    // their count can differ from the row count.
    if (m_kind == Pie) {
        for (QPieSlice *slice : m_pie->slices()) {
            if (slice->isLabelVisible())
                texts.append(slice->label());
        }
        return texts;
    }
    for (QGraphicsSimpleTextItem *item : m_marks) {
        if (item->isVisible())
            texts.append(item->text());
    }
    return texts;
}

void StatChart::rebuild()
{
    const QStringList titles = unique_titles(m_rows);
    const double total = total_of(m_rows);
    // highest starts at 0, so with no rows or only zero counts the axis falls back to its minimum
    // range below.
    int highest = 0;
    for (const StatRow &r : m_rows)
        highest = std::max(highest, r.count);

    // Bar and line over the same categories.
    const QList<QBarSet *> sets = m_bar->barSets();
    for (int s = 0; s < sets.size(); ++s) {
        QList<qreal> values(m_rows.size(), 0.0);
        // Set s gets the counts of rows s, s+15, s+30 and so on. With 3 rows, sets 0 to 2 each
        // hold one count and sets 3 to 14 hold only zeros.
        for (int i = s; i < m_rows.size(); i += int(sets.size()))
            values[i] = m_rows.at(i).count;
        sets.at(s)->remove(0, sets.at(s)->count());
        sets.at(s)->append(values);
    }
    QList<QPointF> points;
    for (int i = 0; i < m_rows.size(); ++i)
        points.append(QPointF(i, m_rows.at(i).count));
    m_line->replace(points);
    m_axisX->clear();
    m_axisX->append(titles);
    // Room above the highest point for its mark.
    const double top = highest <= 0 ? 1 : std::ceil(highest * 1.15);
    m_axisY->setRange(0, top);
    if (top <= 10) {
        // One tick per whole number, so the labels never repeat.
        m_axisY->setTickCount(int(top) + 1);
    } else {
        // Above 10, eleven ticks are requested and applyNiceNumbers rounds them, which may widen
        // the range.
        m_axisY->setTickCount(11);
        m_axisY->applyNiceNumbers();
    }

    // The pie with its "Other" slice.
    m_pie->clear();
    const QList<StatRow> slices = pie_slices(m_rows);
    for (int i = 0; i < slices.size(); ++i) {
        // Colours follow slice order, so an "Other" slice, which is always last, takes the next
        // palette colour.
        auto *slice = m_pie->append(slices.at(i).title, slices.at(i).count);
        slice->setColor(pointColour(i));
        slice->setBorderColor(Qt::white);
        slice->setLabelVisible(m_marksMode != MarksHidden);
        if (m_marksMode != MarksHidden)
            slice->setLabel(chart_mark_text(m_marksMode, slices.at(i).title, slices.at(i).count, total));
    }

    const bool axes = m_kind != Pie;
    m_axisX->setVisible(axes);
    m_axisY->setVisible(axes);
    legend()->setVisible(m_kind == Pie);
    if (m_kind == Pie) {
        // Legend entries are relabelled with the bare titles, because the slice labels may carry
        // the mark text.
        const QList<QLegendMarker *> markers = legend()->markers(m_pie);
        for (int i = 0; i < markers.size() && i < slices.size(); ++i)
            markers.at(i)->setLabel(slices.at(i).title);
    }

    // Marks of the bar and line points, drawn over the plot.
    while (m_marks.size() < m_rows.size()) {
        auto *item = new QGraphicsSimpleTextItem(this);
        item->setZValue(100);
        m_marks.append(item);
    }
    while (m_marks.size() > m_rows.size())
        delete m_marks.takeLast();
    for (int i = 0; i < m_rows.size(); ++i)
        m_marks.at(i)->setText(chart_mark_text(m_marksMode, m_rows.at(i).title, m_rows.at(i).count, total));
    placeMarks();
}

void StatChart::placeMarks()
{
    const bool shown = m_kind != Pie && m_marksMode != MarksHidden;
    QAbstractSeries *series = activeSeries();
    for (int i = 0; i < m_marks.size(); ++i) {
        QGraphicsSimpleTextItem *item = m_marks.at(i);
        // Hidden while the pie is shown or marks are off. An item whose text is empty, as
        // chart_mark_text gives for an unlisted mode, is hidden too.
        if (!shown || item->text().isEmpty()) {
            item->setVisible(false);
            continue;
        }
        // Each mark is centred over its point's position and sits kMarkArrow pixels above the
        // point.
        const QPointF at = mapToPosition(QPointF(i, m_rows.at(i).count), series);
        const QRectF box = item->boundingRect();
        item->setPos(at.x() - box.width() / 2, at.y() - box.height() - kMarkArrow);
        item->setVisible(true);
    }
}

void StatChart::render(QPainter &painter, const QRectF &target, const QSizeF &logicalSize, const QList<StatRow> &rows,
                       int kind, int marksMode, const QString &caption)
{
    QGraphicsScene scene;
    // The scene takes the chart once it is added, so the chart is deleted with the local scene at
    // return.
    auto *chart = new StatChart;
    scene.addItem(chart);
    chart->setKind(kind);
    chart->setMarksMode(marksMode);
    chart->setCaption(caption);
    chart->setRows(rows);
    chart->setGeometry(QRectF(QPointF(0, 0), logicalSize));
    // The layout is activated at once, so the plot area, and with it the mark positions, match
    // logicalSize before painting.
    if (chart->layout())
        chart->layout()->activate();
    chart->placeMarks();
    scene.setSceneRect(QRectF(QPointF(0, 0), logicalSize));
    // The chart is laid out at logicalSize and scaled into target with its aspect ratio kept, so
    // the print matches the screen layout whatever the printer's resolution.
    scene.render(&painter, target, QRectF(QPointF(0, 0), logicalSize), Qt::KeepAspectRatio);
}

} // namespace quorvic
