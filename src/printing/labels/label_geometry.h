#pragma once

#include "settings/print_setup.h"

#include <QPointF>

namespace quorvic {

// The cells of a label sheet on A4 portrait (210 x 297 mm) as one print-setup
// entry lays them out: the band height is the entry's lab_height in report
// pixels (1/96 inch) with the fraction dropped; the columns share the width
// between the margins less the gaps; a column holds as many bands as fit
// between the top and bottom margins; the cells fill down each column, then
// across, then the next page. The nominal "3 x 9" of a sheet is not used:
// the entry decides.
struct LabelSheet
{
    int columns = 1;
    double leftMm = 0;
    double topMm = 0;
    double gapMm = 0;
    double columnWidthMm = 0;
    int bandHeightPx = 0;
    double bandHeightMm = 0;
    int rowsPerColumn = 0;

    int cellsPerPage() const { return columns * rowsPerColumn; }
    // Page (from 1) and top-left corner in millimetres of cell n (from 1).
    int pageOf(int cell) const;
    QPointF cellTopLeftMm(int cell) const;
    // Pages that `cells` cells take (at least one).
    int pagesFor(int cells) const;
};

LabelSheet label_sheet(const PrintModeSetup &entry, int columns);

// A label height as the band takes it: whole report pixels, the fraction
// dropped. Heights a hand-edited file can hold beyond any sheet (or negative,
// or not a number) give 0 or a height far beyond the page rather than an
// undefined conversion.
int label_band_pixels(float labHeight);

} // namespace quorvic
