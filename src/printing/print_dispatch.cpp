#include "printing/print_dispatch.h"

#include "data/data_module.h"
#include "data/db_helpers.h"
#include "printing/report/report_preview.h"
#include "printing/windows/print_chooser.h"
#include "widgets/dialogs.h"

#include <QHash>
#include <QPointer>

namespace quorvic {

namespace {

QHash<QString, MemberLayoutFactory> &layouts()
{
    static QHash<QString, MemberLayoutFactory> table;
    return table;
}

SenderLabelPrint &sender_print()
{
    static SenderLabelPrint print;
    return print;
}

SenderLabelDialog &sender_dialog()
{
    static SenderLabelDialog dialog;
    return dialog;
}

void tell(QWidget *owner, const QString &text)
{
    show_message(owner, text, QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Information);
}

PrintTitles current_titles()
{
    if (DataModule *dm = DataModule::instance())
        return dm->printTitles();
    PrintTitles titles;
    load_print_titles(titles);
    return titles;
}

} // namespace

int effective_zipcode_position(int position)
{
    return position >= 0 && position <= 4 ? position : 4;
}

PrintRoute route_print_mode(int mode, int zipcodePosition)
{
    using Kind = PrintRoute::Kind;
    // The mode is one byte read as a signed value.
    const int m = static_cast<signed char>(static_cast<unsigned char>(mode));
    const int position = effective_zipcode_position(zipcodePosition);
    const bool company = position == 2 || position == 3;
    switch (m) {
    case 0:
        return {Kind::Layout, QStringLiteral("frmPrnmode1"), QStringLiteral("qrPrnmode1")};
    case 1:
        return {Kind::Layout, QStringLiteral("frmPrnmode2"), QStringLiteral("qrPrnMode2")};
    case 2:
    case 3: {
        const QString base = m == 2 ? QStringLiteral("qrPrnmode3") : QStringLiteral("qrPrnmode4");
        const QString layout = m == 2 ? QStringLiteral("frmPrnmode3") : QStringLiteral("frmPrnmode4");
        if (position == 4)
            return {Kind::Layout, layout, base + QStringLiteral("addr")};
        return {Kind::Layout, layout, company ? base + QStringLiteral("office") : base};
    }
    case 5:
        return {Kind::SenderLabels, QStringLiteral("frmPrnmode34_mylabel"), QString()};
    case 6:
        return {Kind::Layout, QStringLiteral("frmPrnmode6"), QStringLiteral("qrPrnmode6")};
    case 7:
        return {Kind::Layout, QStringLiteral("frmPrnmode7"), QStringLiteral("qrPrnmode7")};
    case 8:
        return {Kind::Layout, QStringLiteral("frmPrnmode8"),
                company ? QStringLiteral("qrPrnmode8office") : QStringLiteral("qrPrnmode8")};
    case 9:
        return {Kind::Layout, QStringLiteral("frmPrnmode6_office"), QStringLiteral("qrPrnmode6")};
    default:
        return {};
    }
}

void register_member_layout(const QString &layout, MemberLayoutFactory factory)
{
    if (factory)
        layouts().insert(layout, std::move(factory));
    else
        layouts().remove(layout);
}

bool has_member_layout(const QString &layout)
{
    return layouts().contains(layout);
}

void register_sender_label_print(SenderLabelPrint print)
{
    sender_print() = std::move(print);
}

void register_sender_label_dialog(SenderLabelDialog dialog)
{
    sender_dialog() = std::move(dialog);
}

SenderLabelDialog sender_label_dialog()
{
    return sender_dialog();
}

void setup_layout(report::ReportDefinition &report, const PrintModeSetup &entry)
{
    report.margins.top = entry.pg_top;
    report.margins.left = entry.pg_left;
    report.margins.right = entry.pg_right;
    report.margins.bottom = entry.pg_bottom;
    report.fontFamily = entry.lab_font_name;
}

std::function<void(report::ReportDefinition &)> load_setup_at_start(int entry)
{
    return [entry](report::ReportDefinition &report) {
        PrintSetup setup;
        load_print_setup(setup, PrintSetupSection::Normal);
        setup_layout(report, setup.entries[std::clamp(entry, 0, 4)]);
    };
}

PrintRoute print_members(QWidget *owner, const MemberSearch &search, int mode, PrintTarget target)
{
    PrintSetup setup;
    load_print_setup(setup, PrintSetupSection::Normal);
    const PrintRoute route = route_print_mode(mode, setup.entries[0].zipcode_position);
    switch (route.kind) {
    case PrintRoute::Kind::Nothing:
        return route;
    case PrintRoute::Kind::SenderLabels:
        if (!sender_print()) {
            tell(owner, kLayoutNotAvailable);
            return {};
        }
        sender_print()(owner);
        return route;
    case PrintRoute::Kind::Layout:
        break;
    }
    // A selection some of whose rows could not be read prints none of it.
    if (target == PrintTarget::Selected && !search.selectionUnread.isEmpty()) {
        tell(owner, QStringLiteral("%1\n%2").arg(kSelectedNotRead, search.selectionUnread));
        return {};
    }
    const MemberLayoutFactory factory = layouts().value(route.layout);
    if (!factory) {
        tell(owner, kLayoutNotAvailable);
        return {};
    }
    MemberPrintContext context;
    context.mode = mode;
    context.target = target;
    context.report = route.report;
    context.titles = current_titles();
    if (mode == 1) {
        if (DataModule *dm = DataModule::instance()) {
            QString caption;
            field_caption(dm->settings().fieldCaptions, QStringLiteral("OFFICE"), &caption);
            context.officeCaption = caption;
        }
    }
    // The rows are read once, on a long read the user can stop: the preview
    // and the print show the same rows, and a search over many members on
    // a busy server neither freezes the window nor takes the link down. The
    // preview opens when the rows are in.
    const QPointer<QWidget> over(owner);
    read_print_rows_told(owner, search, target, [over, context, factory, route](std::shared_ptr<const PrintRows> rows) {
        report::ReportJob job;
        job.name = route.report;
        job.definition = factory(context);
        job.rows = held_rows(rows);
        // A printout that would put nothing on paper (address labels for
        // members none of whom has an address) would preview a blank sheet:
        // the user is told instead, as a list tells by its heading alone,
        // and why when members were found but none of them prints.
        if (PrintRowCursor cursor(rows); !report::prints_anything(job.definition, cursor)) {
            const QString &reason = job.definition.noRowPrintsReason;
            tell(over, rows->rowCount() > 0 && !reason.isEmpty() ? reason : kNothingToPrint);
            return;
        }
        report::preview_report(over, job);
    });
    return route;
}

void print_member_list(QWidget *owner, const MemberSearch &search)
{
    int mode = kPrintModeNone;
    PrintTarget target = PrintTarget::All;
    {
        PrintChooser chooser(owner);
        chooser.exec();
        mode = chooser.printMode();
        target = chooser.printTarget();
    }
    print_members(owner, search, mode, target);
}

} // namespace quorvic
