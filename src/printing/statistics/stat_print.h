#pragma once

#include "printing/report/report_preview.h"
#include "printing/statistics/stat_query.h"

#include <QList>
#include <QString>

namespace quorvic {

// What a statistics print shows: the chart as on screen and the table of
// the counts.
struct StatPrint
{
    QString reportName;     // "qrDoc"
    QString caption;        // the item's caption: title label and chart title
    QString itemHeading = QStringLiteral("구분");
    QList<StatRow> rows;
    int kind = 0;           // StatChart::Kind
    int marksMode = 0;      // ChartMarksMode
    QString office;         // the centre's name in the footer
    bool itemLeftAligned = false; // the call print's item column
};

// The print "데이타 (그래프)  출력": A4 portrait, margins 20/20/15/15 mm; a
// framed title band with the bold title and the chart; two columns 4 mm
// apart of "No", the item heading and "집계"; the office in the page footer.
report::ReportJob stat_print_job(const StatPrint &print);

// Geometry of the print, millimetres within its bands.
inline constexpr double kStatTitleBandHeight = 128;
inline constexpr double kStatChartTop = 12;
inline constexpr double kStatChartHeight = 112;

} // namespace quorvic
