#pragma once

namespace quorvic {

class MainWindow;

// The telephony settings command of the main window (menu item
// "nnCticonfig" and the caller panel's button "sbCticonfig"): stops the
// telephony links, runs the settings dialog modally, reloads the telephone
// list, lays out the caller panel and starts the links again. A save sets
// the window's phone_config_pending.
void open_cti_config(MainWindow &window);

// Puts the button "sbCticonfig" ("환경설정") on the main window's state panel
// beside the caller panel (once).
void install_cti_config_button(MainWindow &window);

// Registers the menu command and, at the main window's first showing, the
// button and the first telephony start (caller panel layout, start). Call
// before the main window is created.
void register_cti_config_commands();

} // namespace quorvic
