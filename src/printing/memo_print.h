#pragma once

#include "printing/report/report_preview.h"

#include <QString>

class QWidget;

namespace quorvic {

// The print of one member's memo (report "qrMemo"): A4 portrait with the
// margins 20 (top), 15, 15, 15 mm whatever the print setup holds; the page
// header "메모사항" on every page, the name block ("이름 :", "소속 :") once
// under it, and the memo as plain text flowing over as many pages as it
// needs, broken between lines.
report::ReportJob memo_print_job(const QString &name, const QString &office, const QString &memo);

// The memo window's print button: previews the memo print over `owner`.
void print_memo(QWidget *owner, const QString &name, const QString &office, const QString &memo);

} // namespace quorvic
