/*
 * Computes the cell grid of an A4 label sheet from one print-setup entry and maps cell numbers to
 * pages and positions. label_sheet fills a LabelSheet once, and pageOf, cellTopLeftMm and pagesFor
 * then only read its fields.
 */
#include "printing/labels/label_geometry.h"

#include "printing/report/report.h"

#include <algorithm>
#include <cmath>

namespace quorvic {

namespace {
constexpr double kPaperWidthMm = 210;
constexpr double kPaperHeightMm = 297;
} // namespace

int label_band_pixels(float labHeight)
{
    // The negated test also rejects NaN, and heights above a million are capped so the cast stays
    // within int.
    if (!(labHeight > 0))
        return 0;
    return static_cast<int>(std::min(labHeight, 1.0e6f));
}

LabelSheet label_sheet(const PrintModeSetup &entry, int columns)
{
    LabelSheet s;
    s.columns = std::max(1, columns);
    s.leftMm = entry.pg_left;
    s.topMm = entry.pg_top;
    s.gapMm = entry.lab_space;
    s.columnWidthMm = std::max(
        0.0, (kPaperWidthMm - entry.pg_left - entry.pg_right - (s.columns - 1) * double(entry.lab_space)) / s.columns);
    s.bandHeightPx = label_band_pixels(entry.lab_height);
    s.bandHeightMm = report::report_pixels_to_mm(s.bandHeightPx);
    if (s.bandHeightMm > 0) {
        const double room = kPaperHeightMm - entry.pg_top - entry.pg_bottom;
        // A column always takes one band, also when it does not fit.
        s.rowsPerColumn = std::max(1, static_cast<int>(std::floor(room / s.bandHeightMm + 1e-9)));
    }
    return s;
}

int LabelSheet::pageOf(int cell) const
{
    const int perPage = std::max(1, cellsPerPage());
    // Cell numbers below 1 count as cell 1; with 27 cells per page, cell 28 is on page 2.
    return (std::max(1, cell) - 1) / perPage + 1;
}

QPointF LabelSheet::cellTopLeftMm(int cell) const
{
    const int perPage = std::max(1, cellsPerPage());
    const int onPage = (std::max(1, cell) - 1) % perPage;
    const int rows = std::max(1, rowsPerColumn);
    // Cells fill down first: with 9 rows, cell 10 has onPage 9, which is column 1, row 0.
    const int column = onPage / rows;
    const int row = onPage % rows;
    return QPointF(leftMm + column * (columnWidthMm + gapMm), topMm + row * bandHeightMm);
}

int LabelSheet::pagesFor(int cells) const
{
    // Zero or negative cell counts still take one page.
    return cells <= 0 ? 1 : pageOf(cells);
}

} // namespace quorvic
