#pragma once

#include "printing/print_rows.h"
#include "printing/report/report.h"
#include "settings/print_setup.h"

#include <QString>

#include <functional>

class QWidget;

namespace quorvic {

// Which printout (the index of its title in PrintTitles); the chooser
// returns kPrintModeNone when nothing was chosen.
inline constexpr int kPrintModeNone = 255;

// A zipcode position outside 0 to 4 counts as 4 (address top left), the
// value the print setup dialog shows for it.
int effective_zipcode_position(int position);

// What the print command does for a mode.
struct PrintRoute
{
    enum class Kind { Nothing, Layout, SenderLabels };
    Kind kind = Kind::Nothing;
    QString layout; // the layout window ("frmPrnmode3")
    QString report; // its report ("qrPrnmode3addr")

    bool operator==(const PrintRoute &) const = default;
};

// The dispatch table: a mode (read as a signed byte, 255 is -1) and the
// zipcode position of print-setup entry 0 give the layout and report.
// Modes 2 and 3: position 4 the address-first report, 2 or 3 the
// company-first report, else the base report; mode 8: 2 or 3 the
// company-first report, else the base. 5 prints the sender labels; 4, 10,
// -1 and every other value print nothing.
PrintRoute route_print_mode(int mode, int zipcodePosition);

// What a member layout is handed when it builds its report.
struct MemberPrintContext
{
    int mode = 0;
    PrintTarget target = PrintTarget::All;
    QString report;
    QString officeCaption; // mode 1: the caption of the member field OFFICE
    PrintTitles titles;
};

// Each layout window registers how it builds its reports; a layout that is
// not registered yet is "not available" to the print command.
using MemberLayoutFactory = std::function<report::ReportDefinition(const MemberPrintContext &context)>;
void register_member_layout(const QString &layout, MemberLayoutFactory factory);
bool has_member_layout(const QString &layout);

// Mode 5: the sender labels of the member list (they print the user's own
// label, not the member rows).
using SenderLabelPrint = std::function<void(QWidget *owner)>;
void register_sender_label_print(SenderLabelPrint print);
// The sender-label dialog the chooser shows for mode 5; returns its OK flag.
using SenderLabelDialog = std::function<bool(QWidget *owner)>;
void register_sender_label_dialog(SenderLabelDialog dialog);
SenderLabelDialog sender_label_dialog();

// The start of every member report: reload the print setup from
// [PRINT_SETUP_NORMAL] and apply entry `entry` (margins and font name).
void setup_layout(report::ReportDefinition &report, const PrintModeSetup &entry);
std::function<void(report::ReportDefinition &)> load_setup_at_start(int entry);

// Texts the print command shows.
inline const QString kLayoutNotAvailable = QStringLiteral("이 출력물은 아직 준비되지 않았습니다.");
inline const QString kNothingToPrint = QStringLiteral("출력할 자료가 없습니다.");

// Prints the members of the search with the chosen mode and target: routes
// the mode, reads the search's rows on a long read (print_rows) and, when
// they are in, builds the layout's report over them and opens its preview;
// when none of the rows would print (no label has an address), the user is
// told so and nothing opens. Returns at once the route it took (Nothing
// also when the layout is not there; the user is told).
PrintRoute print_members(QWidget *owner, const MemberSearch &search, int mode, PrintTarget target);

// The member list's print command: the print chooser over `owner`, then
// print_members with its choice. The list's rows, current row and selection
// are left as they are.
void print_member_list(QWidget *owner, const MemberSearch &search);

} // namespace quorvic
