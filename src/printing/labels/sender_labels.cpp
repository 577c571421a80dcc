/*
 * Builds the sender-label printout. A SenderDesign fixes text positions for the small or large
 * sheet, and sender_label_report turns it into a report definition whose beforeReport reloads
 * print-setup entry 1 or 2. sender_label_job pairs that report with the cells from
 * sender_label_cells. A border flag shared through a shared_ptr is set from lab_box in
 * beforeReport and read by the detail print, so beforeReport has to run before any cell is
 * painted. print_sender_labels reads the stored label and previews the job.
 */
#include "printing/labels/sender_labels.h"

#include "data/data_module.h"
#include "printing/labels/label_drawing.h"
#include "printing/labels/label_geometry.h"
#include "printing/labels/label_text.h"
#include "printing/print_dispatch.h"
#include "settings/program_settings.h"

#include <algorithm>

namespace quorvic {

namespace {

using Anchor = LabelCanvas::Anchor;

// Design of one sender-label report: texts in report pixels from the cell's
// top-left corner, sizes in points.
struct SenderDesign
{
    // Index into the print setup's entries; the margins, gap, band height and border come from
    // that entry.
    int entry;
    int columns;
    // Number of cells on one sheet, the upper bound for the start cell.
    int sheetCells;
    // Subtracted from the cell's size for the border, so its right and bottom edges stay inside
    // the band's clip.
    int borderShrinkWidth;
    int borderShrinkHeight;
    double addrLeft, addr1Top, addr2Top, addrWidth, addrSize;
    double sosokRight, sosokTop, sosokSize;
    double nameRight, nameTop, nameSize;
    double jonchingLeft, jonchingTop, jonchingSize;
    double zipRight, zipTop, zipSize;
};

// The fields follow the struct's order: kSmall uses entry 1, 3 columns and 27 cells, with address
// lines at x 5, tops 8 and 24, and width 225.
constexpr SenderDesign kSmall{1, 3, 27, 8, 8, 5, 8, 24, 225, 8, 158, 47, 10, 158, 64, 11, 166, 67, 9, 207, 85, 11};
constexpr SenderDesign kLarge{2, 2, 16, 2, 6, 10, 11, 29, 356, 10, 269, 51, 11, 269, 69, 14, 276, 73, 9, 329, 92, 14};

// Both designs give the honorific a 64-pixel slot.
constexpr double kJonchingWidth = 64;

void paint_cell(report::BandContext &c, const SenderDesign &d, bool border)
{
    LabelCanvas canvas(c);
    // The outline starts 1 px in, so a small cell 250 px wide gets a border 242 px wide.
    if (border)
        canvas.rectangle(1, 1, canvas.widthPx() - d.borderShrinkWidth, canvas.heightPx() - d.borderShrinkHeight,
                         Qt::black);
    const QFont addr = canvas.font(d.addrSize, false);
    canvas.line(d.addrLeft, d.addr1Top, d.addrWidth, c.field(QStringLiteral("rxmdbAddr1")), addr);
    canvas.line(d.addrLeft, d.addr2Top, d.addrWidth, c.field(QStringLiteral("rxmdbAddr2")), addr);
    // Organisation, name and postal code are right-anchored so their right edges line up at the
    // design's x; the address lines and honorific are left slots cut at their width.
    canvas.text(d.sosokRight, d.sosokTop, Anchor::Right, c.field(QStringLiteral("rxmdbSosok")),
                canvas.font(d.sosokSize, true));
    canvas.text(d.nameRight, d.nameTop, Anchor::Right, c.field(QStringLiteral("rxmdbName")),
                canvas.font(d.nameSize, true));
    canvas.line(d.jonchingLeft, d.jonchingTop, kJonchingWidth, c.field(QStringLiteral("rxmdbJonching")),
                canvas.font(d.jonchingSize, false));
    canvas.text(d.zipRight, d.zipTop, Anchor::Right, spaced_zipcode(c.field(QStringLiteral("rxmdbZipcode"))),
                canvas.font(d.zipSize, true));
}

ProgramSettings current_settings()
{
    // Without a DataModule instance, default settings are used.
    if (DataModule *dm = DataModule::instance())
        return dm->settings();
    return ProgramSettings{};
}

} // namespace

report::ReportDefinition sender_label_report(bool large)
{
    const SenderDesign &d = large ? kLarge : kSmall;
    auto border = std::make_shared<bool>(true);
    report::ReportDefinition r;
    r.columns = d.columns;
    // d refers to a namespace-scope constant, so capturing it by reference stays valid after this
    // function returns.
    r.beforeReport = [border, &d](report::ReportDefinition &report) {
        PrintSetup setup;
        load_print_setup(setup, PrintSetupSection::Normal);
        const PrintModeSetup &e = setup.entries[d.entry];
        setup_layout(report, e);
        report.columnGap = e.lab_space;
        // The band is whole report pixels of lab_height, converted to millimetres, so it matches
        // label_band_pixels elsewhere.
        report.detail.height = report::report_pixels_to_mm(label_band_pixels(e.lab_height));
        *border = e.lab_box;
    };
    r.detail.print = [border, &d](report::BandContext &c) { paint_cell(c, d, *border); };
    return r;
}

report::ReportJob sender_label_job(const SenderLabel &label, const PrintSetup &setup)
{
    const bool large = label.mode != 0;
    const SenderDesign &d = large ? kLarge : kSmall;
    // A start cell beyond the sheet counts as its last cell, and the copies
    // stay within what the dialog lets users enter: a hand-edited file can
    // hold any number.
    const int skip = std::clamp(setup.entries[d.entry].skip_labels, 1, d.sheetCells);
    SenderLabel bounded = label;
    // Negative copy counts pass through and produce no copies in sender_label_cells.
    bounded.copys = std::min(label.copys, 999);
    const QList<QVariantHash> cells = sender_label_cells(bounded, skip);
    report::ReportJob job;
    job.name = large ? QStringLiteral("qrPrnmode4") : QStringLiteral("qrPrnmode3");
    job.definition = sender_label_report(large);
    // The cell list is captured by value, so each call gets a new cursor over the same cells; the
    // QString pointer is ignored.
    job.rows = [cells](QString *) -> std::unique_ptr<report::RowCursor> {
        return std::make_unique<report::ListRowCursor>(cells);
    };
    return job;
}

void print_sender_labels(QWidget *owner)
{
    PrintSetup setup;
    load_print_setup(setup, PrintSetupSection::Normal);
    SenderLabel label;
    read_my_label(label, current_settings());
    report::preview_report(owner, sender_label_job(label, setup));
}

} // namespace quorvic
