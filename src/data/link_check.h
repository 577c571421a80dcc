#pragma once

#include "data/db_link.h"

namespace quorvic {

// Seconds a check of the server on a connection of its own may take (its
// connect, and its answer to SELECT 1): a server that greets a new
// connection and answers within them is slow, not down.
int check_seconds(int queryTimeoutSeconds);

// Whether the server of `params` answers a check on a new connection made
// for it (in place, on the calling thread, within check_seconds).
bool server_answers_check(const LinkParams &params);

} // namespace quorvic
