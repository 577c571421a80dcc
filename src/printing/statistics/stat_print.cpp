/*
 * Turns a StatPrint into a report job. The job holds the page setup, a title band that paints the
 * caption and the chart, a column header, one detail band per counted row and a footer with the
 * office. The rows are copied into hashes with itemTitle and itemCount, and the detail band reads
 * these back by name through a list cursor. The band closures capture the print by value, so the
 * job does not depend on the caller's object.
 */
#include "printing/statistics/stat_print.h"

#include "printing/statistics/stat_chart.h"

#include <QPainter>

namespace quorvic {

namespace {

QList<QVariantHash> print_rows(const QList<StatRow> &rows)
{
    QList<QVariantHash> list;
    for (const StatRow &r : rows)
        list.append(QVariantHash{{QStringLiteral("itemTitle"), r.title}, {QStringLiteral("itemCount"), r.count}});
    return list;
}

// Columns of the table inside one report column, millimetres.
constexpr double kNoWidth = 12;
constexpr double kCountWidth = 22;

} // namespace

report::ReportJob stat_print_job(const StatPrint &print)
{
    using namespace report;
    ReportJob job;
    job.name = print.reportName.isEmpty() ? QStringLiteral("qrDoc") : print.reportName;
    ReportDefinition &d = job.definition;
    d.paper = QPageSize::A4;
    d.orientation = QPageLayout::Portrait;
    d.margins.top = 20;
    d.margins.bottom = 20;
    d.margins.left = 15;
    d.margins.right = 15;
    d.columns = 2;
    d.columnGap = 4;

    d.title.height = kStatTitleBandHeight;
    d.title.print = [print](BandContext &c) {
        const double w = c.bandMm().width();
        // The frame ends 4 mm above the band's bottom, leaving a gap before the column header.
        c.frame(0, 0, w, kStatTitleBandHeight - 4, 0.3);
        c.text(3, 2, w - 6, 9, print.caption, c.font(14, true), Qt::AlignCenter);
        const QRectF target = c.rect(3, kStatChartTop, w - 6, kStatChartHeight);
        // Laid out at about 96 pixels per inch of the page, so the chart's
        // fonts and spacing look as on screen.
        const QSizeF logical((w - 6) * 96 / kMmPerInch, kStatChartHeight * 96 / kMmPerInch);
        // save and restore keep the painter state the chart changes from affecting the bands drawn
        // after it.
        c.painter().save();
        StatChart::render(c.painter(), target, logical, print.rows, print.kind, print.marksMode, print.caption);
        c.painter().restore();
    };

    // The header and every detail row share one item alignment, so the heading lines up over the
    // titles.
    const int itemFlags = (print.itemLeftAligned ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
    d.columnHeader.height = 8;
    d.columnHeader.print = [print, itemFlags](BandContext &c) {
        const double w = c.bandMm().width();
        const QFont f = c.font(10, true);
        c.text(0, 1, kNoWidth, 6, QStringLiteral("No"), f, Qt::AlignCenter);
        c.text(kNoWidth + 1, 1, w - kNoWidth - kCountWidth - 2, 6, print.itemHeading, f, itemFlags);
        c.text(w - kCountWidth, 1, kCountWidth - 1, 6, QStringLiteral("집계"), f, Qt::AlignRight | Qt::AlignVCenter);
        c.line(0, 7.5, w, 7.5, 0.3);
    };
    d.detail.height = 6;
    d.detail.print = [itemFlags](BandContext &c) {
        const double w = c.bandMm().width();
        const QFont f = c.font(10);
        // The row number is printedRows() plus one, so the first row shows 1.
        c.text(0, 0, kNoWidth, 6, QString::number(c.printedRows() + 1), f, Qt::AlignCenter);
        // No takes 12 mm, the count takes 22 mm at the right, and the title takes the rest less
        // two 1 mm gaps. In an 88 mm column the title gets 88 − 12 − 22 − 2 = 52 mm.
        c.text(kNoWidth + 1, 0, w - kNoWidth - kCountWidth - 2, 6, c.field(QStringLiteral("itemTitle")), f, itemFlags);
        c.text(w - kCountWidth, 0, kCountWidth - 1, 6, c.field(QStringLiteral("itemCount")), f,
               Qt::AlignRight | Qt::AlignVCenter);
        c.line(0, 6, w, 6, 0.1);
    };
    d.pageFooter.height = 8;
    d.pageFooter.print = [print](BandContext &c) {
        const double w = c.bandMm().width();
        c.line(0, 1, w, 1, 0.2);
        c.text(0, 2, w, 6, print.office, c.font(10), Qt::AlignRight | Qt::AlignVCenter);
    };

    const QList<QVariantHash> rows = print_rows(print.rows);
    // Each call builds a new cursor over the same captured copy of the rows.
    job.rows = [rows](QString *) -> std::unique_ptr<RowCursor> { return std::make_unique<ListRowCursor>(rows); };
    return job;
}

} // namespace quorvic
