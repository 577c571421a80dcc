#pragma once

#include "printing/print_dispatch.h"
#include "printing/report/report.h"

#include <QString>

namespace quorvic {

// The member lists on A4 portrait, each on entry 0 of the print setup
// (margins and font name, reloaded at every render):
// - the detail sheet (layout "frmPrnmode1", report "qrPrnmode1"): three
//   members a page, line by line, under the heading title 0 in Tahoma;
// - the telephone and fax list ("frmPrnmode2", "qrPrnMode2"): one line a
//   member under the column titles, heading title 1 in the setup's font;
// - the list with addresses ("frmPrnmode7", "qrPrnmode7").
report::ReportDefinition detail_sheet_report(const MemberPrintContext &context);
report::ReportDefinition phone_list_report(const MemberPrintContext &context);
report::ReportDefinition address_list_report(const MemberPrintContext &context);

// Print rules of the detail sheet's coded columns.
// SEX: "남" or "+" prints "(남)", anything else "(여)".
QString sex_print_text(const QString &sex);
// BIRTHCHK: "+" (solar calendar) prints "(양)", anything else "(음)".
QString birth_calendar_print_text(const QString &birthchk);
// JUMINNO as a printout shows it: the stored text for a user with the right
// to see identity numbers, else id_number_display's masked form.
QString id_number_print_text(const QString &juminno, bool mayShowFull);

// Registers the detail sheet, the telephone list, the list with addresses
// and the two cards with the print command. The program's start-up calls it
// once.
void register_list_and_card_layouts();

} // namespace quorvic
