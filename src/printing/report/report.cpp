/*
 * Lays out banded reports on a QPrinter. render_report copies the definition, runs its start
 * handler, sets a full-page layout with zero printer margins, and then drives a Renderer over the
 * rows. Renderer keeps a millimetre cursor, m_y, for the current column and page. It flows detail
 * bands down each column, then across the columns, then onto new pages. It shares one BandContext
 * with every band handler and sets that context's rectangle, column, row, page and printed count
 * before each call. BandContext turns band-relative millimetres into device units for the
 * handlers' drawing, and prints_anything repeats the start-handler and before-print checks without
 * touching a printer.
 */
#include "printing/report/report.h"

#include "base/clock.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <algorithm>

namespace quorvic::report {

// The function-local flag fills QFont's process-wide substitution table on the first call only,
// and later calls return at once.
void install_font_substitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("굴림체"), {QStringLiteral("NanumGothicCoding")});
    QFont::insertSubstitutions(QStringLiteral("굴림"), {QStringLiteral("NanumGothic")});
    QFont::insertSubstitutions(QStringLiteral("돋움체"), {QStringLiteral("NanumGothic")});
    QFont::insertSubstitutions(QStringLiteral("돋움"), {QStringLiteral("NanumGothic")});
    QFont::insertSubstitutions(QStringLiteral("바탕체"), {QStringLiteral("NanumMyeongjo")});
    QFont::insertSubstitutions(QStringLiteral("바탕"), {QStringLiteral("NanumMyeongjo")});
    QFont::insertSubstitutions(QStringLiteral("궁서체"), {QStringLiteral("NanumMyeongjo")});
    QFont::insertSubstitutions(QStringLiteral("궁서"), {QStringLiteral("NanumMyeongjo")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans")});
}

BandContext::BandContext(QPainter &painter, const ReportDefinition &report, double dotsPerMm)
    : m_painter(painter)
    , m_report(report)
    , m_dotsPerMm(dotsPerMm)
{}

QRectF BandContext::rect(double left, double top, double width, double height) const
{
    // Offsets are added to the band's corner in millimetres before scaling. For example, left 2 in
    // a band at x 15 with 4 dots per mm lands at (15 + 2) * 4 = 68 dots.
    return QRectF(dots(m_bandMm.left() + left), dots(m_bandMm.top() + top), dots(width), dots(height));
}

QFont BandContext::font(double points, bool bold, const QString &family) const
{
    // An empty family falls back to the report's fontFamily, which the substitution table may map
    // to an installed font.
    QFont f(family.isEmpty() ? m_report.fontFamily : family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void BandContext::text(double left, double top, double width, double height, const QString &text,
                       const QFont &font, int flags) const
{
    const QRectF r = rect(left, top, width, height);
    // save/restore keeps this call's font, pen and clip from leaking into the next drawing, and
    // the clip to r cuts off text that overflows its cell.
    m_painter.save();
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    m_painter.setClipRect(r);
    m_painter.drawText(r, flags, text);
    m_painter.restore();
}

void BandContext::frame(double left, double top, double width, double height, double penMm) const
{
    m_painter.save();
    QPen pen(Qt::black);
    // The pen width is converted from millimetres, so a line keeps the same thickness at any
    // printer resolution.
    pen.setWidthF(dots(penMm));
    m_painter.setPen(pen);
    // With no brush only the outline is drawn, and whatever is inside the rectangle stays visible.
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(rect(left, top, width, height));
    m_painter.restore();
}

void BandContext::line(double x1, double y1, double x2, double y2, double penMm) const
{
    m_painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(dots(penMm));
    m_painter.setPen(pen);
    m_painter.drawLine(QPointF(dots(m_bandMm.left() + x1), dots(m_bandMm.top() + y1)),
                       QPointF(dots(m_bandMm.left() + x2), dots(m_bandMm.top() + y2)));
    m_painter.restore();
}

QSizeF ReportDefinition::paperMm() const
{
    // QPageSize gives the portrait size, and landscape swaps it. For example, A4 at 210 x 297
    // becomes 297 x 210.
    const QSizeF s = QPageSize(paper).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

double ReportDefinition::columnWidthMm() const
{
    // A column count below 1 is treated as 1, so the division below never divides by zero.
    const int n = std::max(1, columns);
    // For A4 portrait with 15 mm margins, 3 columns and a 5 mm gap: (210 - 30 - 2 * 5) / 3 ≈ 56.67
    // mm. A negative result is clamped to 0.
    const double width = paperMm().width() - margins.left - margins.right - (n - 1) * columnGap;
    return std::max(0.0, width / n);
}

// The band flow over the pages of one render.
class Renderer
{
public:
    // Fixes the page geometry once. m_footerTop is the limit every fit test compares against: the
    // top of the page footer, or the bottom margin line when there is no footer. For example, A4
    // portrait with a 15 mm bottom margin and a 10 mm footer gives 297 - 15 - 10 = 272 mm.
    Renderer(const ReportDefinition &report, QPainter &painter, QPrinter &printer, double dotsPerMm)
        : m_report(report)
        , m_printer(printer)
        , m_ctx(painter, report, dotsPerMm)
    {
        m_ctx.m_date = Clock::today();
        m_paper = report.paperMm();
        m_columns = std::max(1, report.columns);
        m_columnWidth = report.columnWidthMm();
        m_footerTop = m_paper.height() - report.margins.bottom
                      - (report.pageFooter.present() ? report.pageFooter.height : 0);
    }

    // The first page is started before any row is read, so headers and the title print even when
    // the cursor is empty. m_lowest tracks the deepest y reached in any column, so the summary
    // lands below all of them.
    RenderResult run(RowCursor &rows)
    {
        startPage();
        bool first = true;
        while (rows.next()) {
            m_ctx.m_row = &rows;
            const Band &detail = m_report.detail;
            // Without a detail band, the rows are still consumed but take no space.
            if (!detail.present())
                continue;
            if (first) {
                first = false;
                // Leading empty cells go through placeDetail, so they can wrap to the next column
                // or page. They are not drawn or counted. For example, 2 cells of a 30 mm band
                // move m_y down 60 mm before the first real row.
                for (int i = 0; i < m_report.leadingEmptyCells; ++i) {
                    placeDetail(detail);
                    m_y += detail.height;
                    m_lowest = std::max(m_lowest, m_y);
                }
            }
            // A suppressed row takes no space and is not counted.
            if (!admit(detail))
                continue;
            placeDetail(detail);
            draw(detail, columnX(m_column), m_y, m_columnWidth);
            // The count rises after the draw, so printedRows() inside a print handler excludes the
            // band being drawn.
            ++m_ctx.m_printed;
            m_y += detail.height;
            m_lowest = std::max(m_lowest, m_y);
        }
        m_ctx.m_row = nullptr;
        const Band &summary = m_report.summary;
        if (summary.present() && admit(summary)) {
            double y = std::max(m_lowest, m_y);
            // The 1e-6 tolerance lets a band that fits exactly stay in place. The m_columnTop test
            // keeps a summary that is too tall on an otherwise empty page from being moved to yet
            // another page.
            if (y + summary.height > m_footerTop + 1e-6 && y > m_columnTop + 1e-6) {
                newPage();
                y = m_y;
            }
            // The summary spans the full width between the margins, not just one column.
            draw(summary, m_report.margins.left, y, fullWidth());
        }
        // Draws the last page's footer. The page itself is finished by painter.end() in
        // render_report.
        endPage();
        RenderResult r;
        r.ok = true;
        // m_page starts at 1 and rises once per newPage, so it equals the number of pages used.
        r.pages = m_ctx.m_page;
        r.detailBands = m_ctx.m_printed;
        return r;
    }

private:
    double fullWidth() const { return m_paper.width() - m_report.margins.left - m_report.margins.right; }
    double columnX(int column) const
    {
        // With left 15, width 56.67 and gap 5, column 2 starts at 15 + 2 * 61.67 = 138.33 mm.
        return m_report.margins.left + column * (m_columnWidth + m_report.columnGap);
    }

    // Moves to the next column or page when the detail band no longer fits.
    void placeDetail(const Band &detail)
    {
        // The m_columnTop test lets a band taller than the column print at the column's top
        // instead of moving on again, since it would not fit anywhere.
        if (m_y + detail.height > m_footerTop + 1e-6 && m_y > m_columnTop + 1e-6) {
            if (m_column + 1 < m_columns) {
                ++m_column;
                m_y = m_columnTop;
                columnHeader();
            } else {
                newPage();
            }
        }
    }

    bool admit(const Band &band)
    {
        // A band without a before-print handler is always admitted.
        return !band.beforePrint || band.beforePrint(m_ctx);
    }

    void draw(const Band &band, double x, double y, double width)
    {
        // Sets the shared context's band rectangle and column before the handler runs, so the
        // handler's rect, text, frame and line calls are relative to this band. A band with a
        // height but no print handler only takes up space.
        m_ctx.m_bandMm = QRectF(x, y, width, band.height);
        m_ctx.m_column = m_column;
        if (band.print)
            band.print(m_ctx);
    }

    // Order matters here: the page header prints on every page, the title only on page 1, and
    // m_columnTop is taken after both. Every column restarts at m_columnTop, so on page 1 all
    // columns begin below the title.
    void startPage()
    {
        m_column = 0;
        m_y = m_report.margins.top;
        const Band &header = m_report.pageHeader;
        if (header.present() && admit(header)) {
            draw(header, m_report.margins.left, m_y, fullWidth());
            m_y += header.height;
        }
        const Band &title = m_report.title;
        if (m_ctx.m_page == 1 && title.present() && admit(title)) {
            draw(title, m_report.margins.left, m_y, fullWidth());
            m_y += title.height;
        }
        m_columnTop = m_y;
        m_lowest = m_y;
        columnHeader();
    }

    // Draws at m_y in the current column. startPage calls it for column 0, and placeDetail calls
    // it when the flow moves to the next column.
    void columnHeader()
    {
        const Band &band = m_report.columnHeader;
        if (band.present() && admit(band)) {
            draw(band, columnX(m_column), m_y, m_columnWidth);
            m_y += band.height;
            m_lowest = std::max(m_lowest, m_y);
        }
    }

    // Footer handlers see a context with no row and column 0. Both are restored afterwards,
    // because newPage can be called in the middle of the row loop, which then continues with the
    // same row.
    void endPage()
    {
        const Band &footer = m_report.pageFooter;
        const RowCursor *row = m_ctx.m_row;
        m_ctx.m_row = nullptr;
        if (footer.present() && admit(footer)) {
            const int column = m_column;
            m_column = 0;
            draw(footer, m_report.margins.left, m_footerTop, fullWidth());
            m_column = column;
        }
        m_ctx.m_row = row;
    }

    void newPage()
    {
        endPage();
        // The footer goes onto the old page first, and the page number rises before startPage, so
        // the new header sees the new number.
        m_printer.newPage();
        ++m_ctx.m_page;
        startPage();
    }

    const ReportDefinition &m_report;
    QPrinter &m_printer;
    BandContext m_ctx;
    QSizeF m_paper;
    int m_columns = 1;
    double m_columnWidth = 0;
    double m_footerTop = 0;
    double m_columnTop = 0;
    double m_y = 0;
    double m_lowest = 0;
    int m_column = 0;
};

RenderResult render_report(const ReportDefinition &source, RowCursor &rows, QPrinter &printer)
{
    install_font_substitutions();
    // Working on a copy lets beforeReport change the definition without altering the caller's.
    ReportDefinition report = source;
    if (report.beforeReport)
        report.beforeReport(report);

    // Full page: the painter's origin is the paper's corner and the margins
    // are the report's own.
    printer.setFullPage(true);
    // Zero printer margins on a full page put the painter's origin at the paper corner, so the
    // definition's margins are the only ones applied.
    printer.setPageLayout(QPageLayout(QPageSize(report.paper), report.orientation, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    QPainter painter;
    // If the painter cannot start, the default result is returned, with ok false and 0 pages.
    if (!painter.begin(&printer))
        return {};
    // For example, 1200 dpi / 25.4 ≈ 47.24 dots per mm.
    const double dotsPerMm = printer.resolution() / kMmPerInch;
    Renderer renderer(report, painter, printer, dotsPerMm);
    RenderResult result = renderer.run(rows);
    painter.end();
    return result;
}

// Reads rows from the given cursor, so a render afterwards needs a freshly opened cursor. Any
// present band other than the detail counts, and its before-print handler is not asked.
bool prints_anything(const ReportDefinition &source, RowCursor &rows)
{
    ReportDefinition report = source;
    if (report.beforeReport)
        report.beforeReport(report);
    for (const Band *band : {&report.pageHeader, &report.title, &report.columnHeader, &report.summary,
                             &report.pageFooter})
        if (band->present())
            return true;
    if (!report.detail.present())
        return false;
    // The handlers only decide here; they get a painter all the same.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    BandContext ctx(painter, report, 1.0);
    ctx.m_date = Clock::today();
    while (rows.next()) {
        ctx.m_row = &rows;
        // Returns at the first row that the handler lets through, and reads no rows after it.
        // leadingEmptyCells plays no part in this check.
        if (!report.detail.beforePrint || report.detail.beforePrint(ctx))
            return true;
    }
    return false;
}

RenderResult render_report_pdf(const ReportDefinition &report, RowCursor &rows, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return render_report(report, rows, printer);
}

} // namespace quorvic::report
