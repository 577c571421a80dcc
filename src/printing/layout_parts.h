#pragma once

// Small drawing pieces shared by the member lists, the cards and the call
// list: lengths in report pixels, shaded areas, the print date and page
// number of a page header, and the print setup applied at a report's start.

#include "printing/print_dispatch.h"
#include "printing/report/report.h"
#include "settings/print_setup.h"

#include <QColor>
#include <QPainter>

namespace quorvic::layout {

// Millimetres of a length in report pixels (1/96 inch).
inline double px(double pixels)
{
    return report::report_pixels_to_mm(pixels);
}

// A filled rectangle relative to the band, in millimetres.
inline void shade(const report::BandContext &c, double left, double top, double width, double height,
                  const QColor &color = QColor(0xE0, 0xE0, 0xE0))
{
    c.painter().fillRect(c.rect(left, top, width, height), color);
}

// The print date as the page headers show it.
inline QString print_date_text(const report::BandContext &c)
{
    return QStringLiteral("출력일자: ") + c.printDate().toString(QStringLiteral("yyyy-MM-dd"));
}

inline QString page_number_text(const report::BandContext &c)
{
    return QStringLiteral("Page No. %1").arg(c.pageNumber());
}

// "출력일자:" at the left and "Page No." at the right of a line of the band.
inline void date_and_page(const report::BandContext &c, double top, double height, double points = 9)
{
    const QFont f = c.font(points);
    const double width = c.bandMm().width();
    c.text(0, top, width / 3, height, print_date_text(c), f, Qt::AlignLeft | Qt::AlignBottom);
    c.text(width * 2 / 3, top, width / 3, height, page_number_text(c), f, Qt::AlignRight | Qt::AlignBottom);
}

// The start of a report on entry 0 of the print setup: reloads
// [PRINT_SETUP_NORMAL], applies the entry's margins and font name and hands
// the whole entry to `keep` (texts such as prn_bottom_txt).
template<typename Keep>
std::function<void(report::ReportDefinition &)> setup_entry0(Keep keep)
{
    return [keep](report::ReportDefinition &report) {
        PrintSetup setup;
        load_print_setup(setup, PrintSetupSection::Normal);
        setup_layout(report, setup.entries[0]);
        keep(setup.entries[0]);
    };
}

} // namespace quorvic::layout
