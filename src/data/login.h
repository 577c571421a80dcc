#pragma once

#include "data/session_user.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvic {

struct ProgramSettings;

// The logged-in user (the data module's), or an empty user with no rights
// and scope 0 when there is no data module.
const SessionUser &session_user();

// The clause of the user's data scope to append after a statement's own
// condition: mode 1 " WHERE DDNAME = '<name>' ", mode 2 " WHERE SOSOCK =
// '<team>' ", in their " AND ..." form when `condition` is not empty and does
// not begin with '*' (which stands for no condition); every other mode gives
// the empty text. The value is an escaped literal of `db`.
QString scope_where(const SessionUser &user, const QString &condition, const QSqlDatabase &db);
// The same for the data module's user and connection.
QString scope_where(const QString &condition = QString());
// Only for a condition the program made of constants alone: any other must
// go through where_in_scope, or an OR in it, or a bracket it closes, would
// take the rows past the scope.

// The user's data scope as a bare condition ("DDNAME = '<name>'", "SOSOCK =
// '<team>'"), empty for every other mode.
QString scope_condition(const SessionUser &user, const QSqlDatabase &db);
// The statement's whole WHERE clause: the caller's condition (" WHERE ...";
// empty or beginning with '*' for none) joined with the user's data scope as
// " WHERE (<condition>) AND <scope> ", so that an OR in the condition never
// reaches past the scope. A condition that is not sound (see
// is_sound_condition) gives " WHERE 1 = 0 ": no row. Without a scope the
// condition stays as given (none for '*').
QString where_in_scope(const SessionUser &user, const QString &condition, const QSqlDatabase &db);
QString where_in_scope(const QString &condition);
// True when the condition's brackets pair up outside its quoted values and
// names (never closing one it did not open), every quote is closed, and it
// holds no statement separator and no comment: put in brackets, it can't
// reach past them. Its quoted values read as a server reads them that takes
// a backslash as an escape (`backslashEscapes`, backslash_escapes of the
// link it goes to) or as a character.
bool is_sound_condition(const QString &condition, bool backslashEscapes = true);

// Passwords of table userinfo are kept as salted hashes (Argon2id, in the
// libsodium "$argon2id$..." text form). hash_password gives an empty text only
// when hashing failed (out of memory).
QString hash_password(const QString &password);
bool is_password_hash(const QString &stored);
// True when `password` matches the stored text: a hash is verified, an old
// plain row is compared exactly. An empty password never matches.
bool verify_password(const QString &password, const QString &stored);

// Checks the user ID and password against table userinfo (connecting first,
// with the connection-error dialog on failure) and fills the SessionUser of
// `settings` from the user's row. A row that still holds its password in
// plain text is rewritten with the hash on this successful login. False when
// no connection could be made, no row has this ID, the password does not
// match, or a database error occurred. `beside`, when given, runs on this
// thread while the password is verified on another (or while the early
// check's verification ends); it runs only when the user's row was read, and
// before the result is known.
bool check_login(const QString &userId, const QString &password, ProgramSettings &settings,
                 const std::function<void()> &beside = {});

// The connection parameters, one Name=Value pair each (data_module.h).
using ConnectionParameters = QList<QPair<QString, QString>>;

// The silent login's password check, begun before the windows are built:
// on a thread and connection of its own, the user's stored password is
// read with `params` and, when it is a hash, verified against `password`
// (the hash takes its time and memory by design). check_login takes the
// verdict only for the very user ID, password and stored text that it reads
// itself on the program's connection, and checks anew in every other case
// (the row changed meanwhile, the early read failed or is still under way).
// A second begin replaces the first.
void begin_early_password_check(const ConnectionParameters &params, int queryTimeoutSeconds, const QString &userId,
                                const QString &password);
// Ends the early check that check_login did not take: its verdict is no
// longer wanted; its thread is freed once it has ended.
void end_early_password_check();
// The same at the end of the start: the thread is waited for at most
// `waitMs`; one still held by a server that does not answer (within the
// link's timeouts) is left to the process's end.
void close_early_password_check(int waitMs);
// True once the early check has read the stored password (or failed to),
// waiting at most until `deadline`.
bool early_password_check_read(QDeadlineTimer deadline);

// Writes the user's own profile (password as a new hash when one is held in
// memory, name, phones, address, e-mail, EDATE today) into the user's row.
// Errors are ignored.
void update_own_user(const ProgramSettings &settings);

// The first command-line argument (empty when none) of `arguments`
// (QCoreApplication::arguments() when empty), upper-cased.
QString start_option(const QStringList &arguments = QStringList());
// True when the upper-cased first argument contains "RECALL" or "PARAM_TODAY".
bool has_recall_option(const QStringList &arguments = QStringList());

// The administrator placeholder name with which a new database holds the
// built-in "admin" account.
inline constexpr const char *kAdminPlaceholderName = "관리자";

} // namespace quorvic
