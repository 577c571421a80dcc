#pragma once

#include "data/data_module.h"

#include <QString>

namespace quorvic {

// What resetting the built-in administrator's password came to.
enum class AdminResetResult {
    Done,
    ProgramAccount, // the account given is the program's own
    NoConnection,   // the server refused the account (or can't be reached)
    Failed,         // the statement failed, or there is no built-in administrator row
};

// Gives the built-in administrator row (key admin_oid) its user ID "admin"
// and the default password back, as a hash. The statement runs on a
// connection of its own to the server and database of `params` (the
// program's connection parameters), made with the database server
// administrator's account `user`/`password`, which serves this one statement
// and is kept nowhere. The program's own account (User_Name of `params`) is
// refused: every workstation holds it, so it proves nothing.
AdminResetResult reset_admin_password_as(const ConnectionParameters &params, const QString &user,
                                         const QString &password, int timeoutSeconds);

// The message the user gets for a result.
QString admin_reset_message(AdminResetResult result);

} // namespace quorvic
