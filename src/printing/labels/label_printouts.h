#pragma once

namespace quorvic {

// Makes the address labels (small, large, parcel), the sender labels and the
// sender-label dialog available to the print command. The program's
// start-up calls it once, through the print commands.
void register_label_printouts();

} // namespace quorvic
