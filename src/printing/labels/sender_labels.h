#pragma once

#include "printing/report/report_preview.h"
#include "settings/print_setup.h"

class QWidget;

namespace quorvic {

// The sender's own label printed `copys` times on a small (3 columns, label
// size 0) or large (2 columns, any other size) label sheet, after the
// sheet's start cell - 1 empty cells. Margins, column gap, band height,
// border and font name come from print-setup entry 1 (small) or 2 (large);
// the texts keep their design sizes.
report::ReportDefinition sender_label_report(bool large);

// The printout of a label with the print setup as it stands: its report and
// its cells (empty cells before the start cell, then the copies).
report::ReportJob sender_label_job(const SenderLabel &label, const PrintSetup &setup);

// The member list's sender labels: reads the print setup and the stored
// sender label and previews them. Nothing of the member list is printed.
void print_sender_labels(QWidget *owner);

} // namespace quorvic
