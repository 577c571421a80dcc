#pragma once

namespace quorvic {

// Adds telephony's steps to the main window: the telephony settings and
// outside lines read into the data module at the first showing; the
// network telephone started after them and stopped when the window closes.
void register_telephony_steps();

} // namespace quorvic
