#pragma once

// Beside it: the benches include this file by its path.
#include "statement_relay.h"

namespace qtest {

// A relay that only counts (and, given a round trip to add, delays): every
// packet goes through as it is. The commands, connections and round trips
// are the relay's counts.
class CommandCount : public StatementRelay
{
public:
    explicit CommandCount(int roundTripMs = 0) : StatementRelay({}, {}, {}, {}, roundTripMs) {}

    // The round trips since the last reset.
    int answered() const { return counts().answered; }
};

} // namespace qtest
