#pragma once

namespace quorvic {

// The whole program as `main` runs it: the application object, Qt's Korean
// texts, the single-instance guard, every subsystem's registrations and the
// start-up to the main window's end. Returns the exit code.
int run_program(int argc, char *argv[]);

} // namespace quorvic
