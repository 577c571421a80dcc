/*
 * Describes the call list as a landscape A4 report: a page header with title, date, page and
 * period, and a shaded row of seven column titles. Below that come one detail band per call row,
 * holding the same columns with a rule beneath, and a shaded footer. print_call_list reads every
 * row of the given query and hands the finished job to the report preview. call_list_job can also
 * be built from rows already read.
 */
#include "printing/call_list_print.h"

#include "printing/layout_parts.h"
#include "printing/print_rows.h"

#include <QPointer>
#include <QWidget>

namespace quorvic {

using layout::px;
using report::BandContext;
using report::ReportDefinition;

namespace {

// The seven columns: widths in report pixels, titles, fields, alignment.
// The memo column is 325 pixels wide; the organisation column takes what
// the paper leaves beside the others.
struct CallColumn
{
    double pixels;
    const char *title;
    const char *field;
    bool bold;
    bool right;
};
// Only the organisation column has a zero width, which call_columns fills with the remaining
// space. Each detail cell shows the row's value for the field named here.
constexpr CallColumn kCallColumns[] = {
    {60, "[수/발]", "SUBAL", false, false},       {115, "[전화번호]", "TELNO", true, false},
    {90, "[이름]", "NAME", false, false},          {0, "[회사]", "OFFICE", false, false},
    {145, "[통화시각]", "CSTIME", false, false},   {75, "[통화시간]", "TIMES", false, true},
    {325, "주요내용", "DOC", false, false},
};

template<typename Each>
void call_columns(const BandContext &c, Each each)
{
    const double width = c.bandMm().width();
    // Zero adds nothing, so fixed sums px of the six nonzero widths (60, 115, 90, 145, 75 and
    // 325).
    double fixed = 0;
    for (const CallColumn &column : kCallColumns)
        fixed += px(column.pixels);
    double x = 0;
    for (const CallColumn &column : kCallColumns) {
        // The organisation column takes the band's width less fixed, but never less than 10. On a
        // narrow band the columns then run past the band rather than getting a negative width.
        const double w = column.pixels > 0 ? px(column.pixels) : std::max(10.0, width - fixed);
        each(column, x, w);
        x += w;
    }
}

} // namespace

QString call_list_time_text(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString call_list_period_text(const QString &start, const QString &end)
{
    // Only two empty bounds give no text. One empty bound still prints the phrase, with a blank on
    // that side.
    if (start.isEmpty() && end.isEmpty())
        return {};
    return QStringLiteral("%1 부터 %2 까지").arg(start, end);
}

report::ReportJob call_list_job(std::shared_ptr<const PrintRows> rows, const QString &periodStart,
                                const QString &periodEnd)
{
    ReportDefinition r;
    r.paper = QPageSize::A4;
    r.orientation = QPageLayout::Landscape;
    r.beforeReport = layout::setup_entry0([](const PrintModeSetup &) {});

    const QString period = call_list_period_text(periodStart, periodEnd);
    r.pageHeader.height = px(47);
    // The period text is captured by value because the band is printed later, once for each page.
    r.pageHeader.print = [period](BandContext &c) {
        const double w = c.bandMm().width();
        const double h = c.bandMm().height();
        c.text(0, 0, w, 8.5, QStringLiteral("통화내역"), c.font(22, true), Qt::AlignCenter);
        layout::date_and_page(c, 0, 8);
        const QFont f = c.font(9);
        c.text(0, 8.5, 12, h - 8.5, QStringLiteral("기간:"), f);
        c.text(12, 8.5, w / 2, h - 8.5, period, f);
    };

    r.columnHeader.height = px(22);
    r.columnHeader.print = [](BandContext &c) {
        const double h = c.bandMm().height();
        layout::shade(c, 0, 0, c.bandMm().width(), h);
        const QFont f = c.font(9, true);
        call_columns(c, [&](const CallColumn &column, double x, double width) {
            // The same inset and widths as the detail band keep each title above its values.
            c.text(x + 0.5, 0, width - (column.right ? 2.5 : 1), h, QString::fromUtf8(column.title), f,
                   (column.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        });
    };

    r.detail.height = px(21);
    r.detail.print = [](BandContext &c) {
        const double h = c.bandMm().height();
        const QFont plain = c.font(9);
        const QFont bold = c.font(9, true);
        call_columns(c, [&](const CallColumn &column, double x, double width) {
            // A right-aligned column keeps a gap before the next one.
            c.text(x + 0.5, 0, width - (column.right ? 2.5 : 1), h, c.field(QLatin1String(column.field)),
                   column.bold ? bold : plain,
                   (column.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        });
        // The rule is drawn just inside the band's bottom edge, beneath every detail row.
        c.line(0, h - 0.1, c.bandMm().width(), h - 0.1, 0.1);
    };

    r.pageFooter.height = px(19);
    r.pageFooter.print = [](BandContext &c) {
        const double w = c.bandMm().width();
        const double h = c.bandMm().height();
        layout::shade(c, 0, 0, w, h, QColor(0xC0, 0xC0, 0xC0));
        c.text(0, 0, w - 1, h, QStringLiteral("Ondalis 고객 (상세정보)"), c.font(9),
               Qt::AlignRight | Qt::AlignVCenter);
    };

    report::ReportJob job;
    job.name = QStringLiteral("qrPrn");
    job.definition = r;
    job.rows = held_rows(std::move(rows));
    return job;
}

void print_call_list(QWidget *owner, const CallListQuery &query, const QString &periodStart,
                     const QString &periodEnd)
{
    MemberSearch search;
    search.db = query.db;
    search.statement = query.statement;
    search.binds = query.binds;
    // Every row of the query, in its order, read once on a long read.
    // The preview opens when the rows are in.
    read_print_rows_told(owner, search, PrintTarget::All,
                         [over = QPointer<QWidget>(owner), periodStart, periodEnd](std::shared_ptr<const PrintRows> rows) {
                             // The owner is held as a QPointer because the rows arrive later. If
                             // the window is gone by then, the preview receives null instead of a
                             // dangling pointer.
                             report::preview_report(over, call_list_job(std::move(rows), periodStart, periodEnd));
                         });
}

} // namespace quorvic
