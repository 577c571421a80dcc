#pragma once

#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

namespace quorvic::report {

// Report geometry is given in millimetres and in report pixels of 1/96 inch
// (label heights); fonts in points.
inline constexpr double kMmPerInch = 25.4;
inline constexpr double kMmPerReportPixel = 25.4 / 96.0; // 0.26458 mm
inline double report_pixels_to_mm(double pixels)
{
    return pixels * kMmPerReportPixel;
}
inline double mm_to_points(double mm)
{
    return mm * 72.0 / kMmPerInch;
}

// Maps the font names that settings files store to fonts installed here:
// 굴림체 -> NanumGothicCoding, 돋움체 -> NanumGothic, 바탕체 and 궁서체 ->
// NanumMyeongjo, Tahoma -> DejaVu Sans. Safe to call more than once.
void install_font_substitutions();

// The rows a report walks, from the first to the last, one detail band each.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    // Moves to the next row; false after the last one.
    virtual bool next() = 0;
    // A field of the current row by name (invalid when there is no such field).
    virtual QVariant value(const QString &field) const = 0;
    QString text(const QString &field) const { return value(field).toString(); }
};

// Rows held in memory (a fixed list, the rows of a test).
class ListRowCursor : public RowCursor
{
public:
    explicit ListRowCursor(QList<QVariantHash> rows)
        : m_rows(std::move(rows))
    {}
    bool next() override { return ++m_at < m_rows.size(); }
    QVariant value(const QString &field) const override
    {
        return m_at >= 0 && m_at < m_rows.size() ? m_rows.at(m_at).value(field) : QVariant();
    }

private:
    QList<QVariantHash> m_rows;
    qsizetype m_at = -1;
};

struct ReportDefinition;

// What a band's handlers see: the painter on the printer, the band's place,
// the current row (detail band), the page number and the print date.
class BandContext
{
public:
    BandContext(QPainter &painter, const ReportDefinition &report, double dotsPerMm);

    QPainter &painter() const { return m_painter; }
    const ReportDefinition &report() const { return m_report; }
    // The band's rectangle on the page, millimetres from the paper's corner.
    QRectF bandMm() const { return m_bandMm; }
    int pageNumber() const { return m_page; }
    int columnIndex() const { return m_column; }
    QDate printDate() const { return m_date; }
    // The row of a detail band (null in the other bands).
    const RowCursor *row() const { return m_row; }
    QString field(const QString &name) const { return m_row ? m_row->text(name) : QString(); }
    // Detail bands printed so far, this one not counted.
    int printedRows() const { return m_printed; }

    // Device units of a length in millimetres.
    double dots(double mm) const { return mm * m_dotsPerMm; }
    // A rectangle relative to the band's top-left corner, in millimetres,
    // in device units.
    QRectF rect(double left, double top, double width, double height) const;
    // The report's font (its family, or the one given) at a size in points.
    QFont font(double points, bool bold = false, const QString &family = QString()) const;

    // Text in a rectangle relative to the band (millimetres), clipped to it.
    void text(double left, double top, double width, double height, const QString &text, const QFont &font,
              int flags = Qt::AlignLeft | Qt::AlignVCenter) const;
    // A frame around a rectangle relative to the band; a pen width in mm.
    void frame(double left, double top, double width, double height, double penMm = 0.2) const;
    void line(double x1, double y1, double x2, double y2, double penMm = 0.2) const;

private:
    friend class Renderer;
    friend bool prints_anything(const ReportDefinition &report, RowCursor &rows);
    QPainter &m_painter;
    const ReportDefinition &m_report;
    double m_dotsPerMm;
    QRectF m_bandMm;
    int m_page = 1;
    int m_column = 0;
    QDate m_date;
    const RowCursor *m_row = nullptr;
    int m_printed = 0;
};

// One band: its height in millimetres, a before-print handler that may
// suppress it (return false) and the handler that draws it. A band with no
// height and no handler is absent.
struct Band
{
    double height = 0;
    std::function<bool(BandContext &)> beforePrint;
    std::function<void(BandContext &)> print;

    bool present() const { return height > 0 || print; }
};

struct Margins
{
    double top = 15;
    double left = 15;
    double right = 15;
    double bottom = 15;
};

// A banded report on one paper: the page header on every page, the title on
// the first page under it, the column header at the top of every column, one
// detail band per row filled top to bottom in each column and the columns
// left to right, the summary after the last row and the page footer at the
// bottom of every page.
struct ReportDefinition
{
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    Margins margins;
    int columns = 1;
    double columnGap = 0; // mm between columns
    QString fontFamily = QStringLiteral("굴림체");

    Band pageHeader;
    Band title;
    Band columnHeader;
    Band detail;
    Band summary;
    Band pageFooter;

    // Detail cells left empty before the first row, so that labels can be
    // fed on a partly used sheet: they take their places in the column flow
    // when the rows hold at least one row, use up no row and print nothing.
    int leadingEmptyCells = 0;

    // Why nothing prints when there are rows but the detail's before-print
    // handler suppresses every one (labels: none of the members has an
    // address), in the words the user is told; empty when the report has
    // no such reason to give.
    QString noRowPrintsReason;

    // Runs at the start of every render, before the first band (the layout
    // reloads its print setup here and applies it to the definition).
    std::function<void(ReportDefinition &)> beforeReport;

    // The paper in millimetres, in its orientation.
    QSizeF paperMm() const;
    double columnWidthMm() const;
};

struct RenderResult
{
    bool ok = false;
    int pages = 0;
    int detailBands = 0;
};

// Draws the report on the printer (a PDF file, a real printer or the
// preview's pages): sets the paper and orientation, full page with our own
// margins. `report` is copied, so its start handler may change the copy.
RenderResult render_report(const ReportDefinition &report, RowCursor &rows, QPrinter &printer);

// Whether the report puts anything on paper: a band besides the detail (a
// heading, a summary), or a detail band for at least one of the rows (a row
// that the detail's before-print handler suppresses prints none), after its
// start handler ran on a copy. Walks the rows until the first that prints;
// nothing is drawn.
bool prints_anything(const ReportDefinition &report, RowCursor &rows);

// Renders into a PDF file at high resolution (tests, saving).
RenderResult render_report_pdf(const ReportDefinition &report, RowCursor &rows, const QString &path);

} // namespace quorvic::report
