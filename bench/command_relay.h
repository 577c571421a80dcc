#pragma once

// The benches' relay to their server is the tests' own: it counts the
// connections and commands through it, and adds a round trip's delay when
// asked (see tests/support/statement_relay.h).

#include "../tests/support/command_count.h"

namespace bench {

using CommandRelay = qtest::CommandCount;

} // namespace bench
