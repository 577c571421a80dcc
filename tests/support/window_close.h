#pragma once

class QWidget;

namespace qtest {

// Closes the top-level window of `widget` as the window system does when the
// user clicks its close box: the close goes through the platform's event
// queue, so a window that a modal window blocks gets none (as on a desktop),
// and the window decides as for any close box. True when the window took
// the close (it is hidden or gone).
bool close_by_window_system(QWidget *widget);

} // namespace qtest
