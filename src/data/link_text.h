#pragma once

#include <QString>

namespace quorvic {

// The one sentence for a link known down, wherever it shows (a statement's
// error, the state line, a connect that was not tried).
QString link_down_text();

} // namespace quorvic
