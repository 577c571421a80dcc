#pragma once

namespace qtest {

// The longest a test lets the window's thread stand still between two ticks
// of its own timer while a read or a send goes on elsewhere. A thread held by
// the read itself stands still for the whole hold (1.2 s and up in every test
// that uses this); a busy machine alone delays a tick by a few hundred ms.
inline constexpr int kStillLimitMs = 1000;

} // namespace qtest
