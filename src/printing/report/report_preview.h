#pragma once

#include "printing/report/report.h"

#include <QString>

#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace quorvic::report {

// A printout ready for its preview: the report and where its rows come from.
// The rows are read again for every render (the preview draws again when
// its page setup changes, and once more when the user prints).
struct ReportJob
{
    QString name; // the report's name ("qrPrnmode3addr")
    ReportDefinition definition;
    // Opens the rows; null with *error set when they can't be read.
    std::function<std::unique_ptr<RowCursor>(QString *error)> rows;
};

// Renders the job on a printer (the preview's, a real one, a PDF file).
RenderResult render_job(const ReportJob &job, QPrinter &printer);
RenderResult render_job_pdf(const ReportJob &job, const QString &path);

// The preview window over the job, not yet shown (the caller owns it).
QPrintPreviewDialog *create_preview_dialog(QWidget *owner, const ReportJob &job, QPrinter *printer);

// Every printout is previewed first: opens the rows once to check them (a
// failure is told and nothing opens), then shows the modal preview, from
// which the user prints; returns when it closes. False when the rows could
// not be read.
bool preview_report(QWidget *owner, const ReportJob &job);

// Tests: when a hook is set, preview_report hands the job to it instead of
// showing the preview.
using PreviewHook = std::function<void(const ReportJob &job)>;
void set_preview_hook(PreviewHook hook);

} // namespace quorvic::report
