/*
 * Connects a ReportJob to printing. render_job opens a fresh row cursor from the job and passes it
 * to render_report. create_preview_dialog renders the job again on every paint request of a
 * QPrintPreviewDialog. preview_report first checks that the rows open, then either hands the job
 * to the test hook kept in a function-local static or runs the modal preview.
 */
#include "printing/report/report_preview.h"

#include "widgets/dialogs.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace quorvic::report {

namespace {

PreviewHook &preview_hook()
{
    // The one hook shared by set_preview_hook and preview_report; it is empty until it is set.
    static PreviewHook hook;
    return hook;
}

} // namespace

void set_preview_hook(PreviewHook hook)
{
    preview_hook() = std::move(hook);
}

RenderResult render_job(const ReportJob &job, QPrinter &printer)
{
    // A missing row source or a failed open gives the default result with ok false, and the error
    // text is not used here.
    if (!job.rows)
        return {};
    QString error;
    std::unique_ptr<RowCursor> rows = job.rows(&error);
    if (!rows)
        return {};
    return render_report(job.definition, *rows, printer);
}

RenderResult render_job_pdf(const ReportJob &job, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return render_job(job, printer);
}

QPrintPreviewDialog *create_preview_dialog(QWidget *owner, const ReportJob &job, QPrinter *printer)
{
    // The first layout the preview shows is the report's own paper.
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(QPageSize(job.definition.paper), job.definition.orientation,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    auto *dialog = new QPrintPreviewDialog(printer, owner);
    dialog->setObjectName(QStringLiteral("frmPreview"));
    dialog->setWindowTitle(QStringLiteral("미리보기"));
    // The job is captured by copy, so the lambda outlives the caller's job. Every repaint opens
    // the rows again.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [job](QPrinter *p) { render_job(job, *p); });
    return dialog;
}

bool preview_report(QWidget *owner, const ReportJob &job)
{
    QString error;
    // The cursor opened here is discarded; it only proves that the rows can be read.
    if (!job.rows || !job.rows(&error)) {
        show_message(owner, QStringLiteral("출력할 자료를 읽지 못했습니다.\n%1").arg(error), QStringLiteral("확인"),
                     QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    if (preview_hook()) {
        preview_hook()(job);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The dialog is deleted when exec returns. The printer was declared first, so it is destroyed
    // after the dialog.
    std::unique_ptr<QPrintPreviewDialog> dialog(create_preview_dialog(owner, job, &printer));
    dialog->resize(900, 1000);
    dialog->exec();
    return true;
}

} // namespace quorvic::report
