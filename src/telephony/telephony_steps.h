#pragma once

namespace quorvic {

// Adds telephony's steps to the main window: the telephony settings and
// outside lines read into the data module at the first showing.
void register_telephony_steps();

} // namespace quorvic
