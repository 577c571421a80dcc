#pragma once

namespace quorvic {

// Registers every part of the program with the shell: the main window's
// steps, menu commands and hosted views of the administration and each
// subsystem. Called once, before the main window is made; the member-list
// benchmark calls it too, so that it measures the window the program builds.
void register_program_parts();

} // namespace quorvic
