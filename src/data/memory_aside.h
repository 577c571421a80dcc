#pragma once

#include <functional>

namespace quorvic {

// Memory given back on a thread of its own: unmapping the pages of a
// million-key list takes milliseconds that the window's thread should not
// spend. The jobs run one after another in the order they were handed over,
// so a heap trim asked after a free comes after that free.
void release_aside(std::function<void()> job);

// Waits until every job handed over so far is done (for a count of the
// memory held right after a release).
void wait_released();

} // namespace quorvic
