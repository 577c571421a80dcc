#pragma once

namespace quorvic {

class MainWindow;

// Recordings left from an earlier run handed over; the centrex control moved
// out of sight. Each does what
// its link needs once that link is there.
void finish_leftover_recordings(MainWindow &window);
void place_centrex_control(MainWindow &window);

// Adds telephony's steps to the main window: the telephony settings and
// outside lines read into the data module at the first showing; the
// caller panel laid out and the links started (through the telephony
// hooks), the recent calls loaded, the network telephone started after them;
// at closing every link stopped and the recent calls saved, and saved once
// more when the window is destroyed.
void register_telephony_steps();

} // namespace quorvic
