#pragma once

// The logged-in user's record lives with the settings records, which fill it
// from address.ini; the data layer's login fills it from the user's row.
#include "settings/session_user.h"
