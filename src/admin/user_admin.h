#pragma once

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <QVariant>

namespace quorvic {

struct ProgramSettings;
struct SessionUser;

// ---- who may do what in the user administration

// The built-in administrator account.
inline constexpr const char *kSuperAdminId = "admin";

// Exactly "admin": only this account may grant the administrator right,
// choose the scope of all rows, keep the team list and edit other teams.
bool is_super_admin(const QString &userId);
// "admin" in any case: the account that cannot be deleted without MASTER, and
// the IDs that may open the user administration at all.
bool is_admin_account(const QString &userId);
// The upper-cased first start argument equals "MASTER" (`arguments` as
// QCoreApplication::arguments(), taken from the application when empty).
bool has_master_option(const QStringList &arguments = QStringList());

// ---- the user list's search

struct UserQuery
{
    QString statement; // SELECT with '?' placeholders
    QVariantList binds;
};

// All users whose ID or name is exactly `nameOrId` (when given) and whose
// team is `team` (when given), ordered by name. No data scope applies.
UserQuery user_search_query(const QString &nameOrId, const QString &team);

// ---- the editor

// The scope choices (texts and stored values of ACCESSMOD) the logged-in
// user may give: "admin" all three, every other user own rows or team rows.
struct ScopeChoices
{
    QStringList items;
    QStringList values;
};
ScopeChoices scope_choices(const QString &loggedInUserId);

// Columns and values of a new userinfo row (without OID): every right but the
// administrator's, no own-rows flag, empty team and owner name, the scope of
// all rows when "admin" creates the user and own rows otherwise, the
// 20-character share flags and today's dates.
QList<QPair<QString, QVariant>> new_user_values(const QString &loggedInUserId);

enum class UserEntryError {
    None,
    ShortId,       // 3 characters or fewer
    ShortName,     // 3 code-page bytes or fewer
    ShortPassword, // a password is needed (new row) or typed, and has 3 characters or fewer
    Duplicate,     // a new row whose ID or name is taken
    CheckFailed,   // the duplicate check could not run
};
// The message the editor shows for an error (empty for None).
QString user_entry_message(UserEntryError error);

// The length rules of the editor. The password field holds a new password;
// empty keeps the stored one, which only an existing row has.
UserEntryError check_user_entry(const QString &userId, const QString &name, const QString &newPassword, bool isNew);

// Number of users with this ID or this name; -1 when the query failed.
int count_users_with(const QSqlDatabase &db, const QString &userId, const QString &name);

// Whether the row of this user ID holds (a hash of) this password.
bool stored_password_matches(const QSqlDatabase &db, const QString &userId, const QString &password);

// After the logged-in user's own row was stored: the session takes the row's
// rights, team, scope and profile at once. The check runs with the password
// just typed, or, when none was typed, with the session's own password; a new
// password is also saved for the next silent login. False when the row could
// not be read back with that password (the session is then left as it was).
bool refresh_own_session(ProgramSettings &settings, const QString &typedPassword);

// ---- the settings dialog

// The choices of the member list's size at start.
QStringList max_list_items();
// Item to select for a stored value: the equal item, else the first ("전체자료").
int max_list_index(const QString &stored);
// Font sizes offered, "6" to "20".
QStringList font_size_items();
// Item of a stored size; -1 when the size is not offered.
int font_size_index(int size);

enum class PasswordChange {
    Keep,     // both fields empty: the password stays
    Change,   // both the same, at least 4 bytes
    Mismatch, // the two fields differ
    TooShort, // under 4 bytes
};
PasswordChange check_password_change(const QString &password, const QString &confirmation);
QString password_change_message(PasswordChange result);

// A validator that turns every letter typed into lower case, as the login
// dialog only takes lower case.
class LowerCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};

} // namespace quorvic
