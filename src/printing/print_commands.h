#pragma once

namespace quorvic {

// Registers the print setup as the command of the main menu's items "N7"
// ("프린트 용지 여백 설정") and "nnPrnconfig" ("프린트 환경설정"), and the
// printouts' layouts with the print command. The program's
// start-up calls it once.
void register_print_commands();

} // namespace quorvic
