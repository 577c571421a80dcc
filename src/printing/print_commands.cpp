/*
 * Wires printing into the program's start-up: it installs the font substitutions and registers the
 * label printouts and the list and card layouts.
 */
#include "printing/print_commands.h"

#include "printing/labels/label_printouts.h"
#include "printing/list_layouts.h"
#include "printing/report/report.h"
#include "printing/windows/print_setup_dialog.h"
#include "shell/main_menu_actions.h"
#include "shell/main_window.h"

namespace quorvic {

void register_print_commands()
{
    report::install_font_substitutions();
    register_label_printouts();
    register_list_and_card_layouts();
    // One command serves both menu items and opens the print setup over the main window.
    const MenuCommand open = [](MainWindow &window) { open_print_setup(&window); };
    register_menu_command(QStringLiteral("N7"), open);
    register_menu_command(QStringLiteral("nnPrnconfig"), open);
}

} // namespace quorvic
