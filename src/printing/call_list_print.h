#pragma once

#include "printing/print_rows.h"
#include "printing/report/report_preview.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>

class QWidget;

namespace quorvic {

// The call query a call list prints: its statement with the bound values.
// Every row prints, in the statement's order; the row's columns SUBAL,
// TELNO, NAME, OFFICE, CSTIME, TIMES and DOC fill the seven columns (TIMES
// as the statement gives it).
struct CallListQuery
{
    QSqlDatabase db;
    QString statement;
    QVariantList binds;
};

// A point of the period as the call list shows it: "yyyy-mm-dd hh:nn:ss".
QString call_list_time_text(const QDateTime &time);
// The period line: "<start> 부터 <end> 까지"; empty when both are empty.
QString call_list_period_text(const QString &start, const QString &end);

// The call list (report "qrPrn"): A4 landscape, entry 0 of the print setup
// (margins and the font of every text, headings included, reloaded at every
// render); the heading "통화내역" with the period, the column titles, one
// line a call, and the footer, over the calls read.
report::ReportJob call_list_job(std::shared_ptr<const PrintRows> rows, const QString &periodStart,
                                const QString &periodEnd);

// The call log window's print: reads the calls of the query on a long read
// (the window paints, Esc stops it) and, once they are in, previews the call
// list over `owner`; a read that fails is told, and nothing opens. Returns
// at once.
void print_call_list(QWidget *owner, const CallListQuery &query, const QString &periodStart,
                     const QString &periodEnd);

} // namespace quorvic
