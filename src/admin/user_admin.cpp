/*
 * Holds the rules and queries of the user administration and its settings dialog, kept apart from
 * the widgets. The account checks decide who counts as the built-in administrator, and the search
 * and default-value helpers build what the user list opens and appends. The entry and password
 * checks return enums that the matching message functions turn into text. The database helpers
 * count clashing users, compare a stored password and refresh the logged-in session after its own
 * row is saved.
 */
#include "admin/user_admin.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "data/db_link.h"
#include "data/login.h"
#include "settings/program_settings.h"

#include <QSqlQuery>

namespace quorvic {

bool is_super_admin(const QString &userId)
{
    // Case-sensitive, unlike is_admin_account: "ADMIN" passes that test but not this one.
    return userId == QLatin1String(kSuperAdminId);
}

bool is_admin_account(const QString &userId)
{
    return userId.toUpper() == QLatin1String("ADMIN");
}

bool has_master_option(const QStringList &arguments)
{
    return start_option(arguments) == QLatin1String("MASTER");
}

UserQuery user_search_query(const QString &nameOrId, const QString &team)
{
    UserQuery q;
    QString where;
    // Each filter adds its '?' placeholders and its binds in the same order; with neither, the
    // statement has no WHERE and lists every user. For example, a name plus a team gives three
    // binds: the name twice, then the team.
    if (!nameOrId.isEmpty() && !team.isEmpty()) {
        where = QStringLiteral(" WHERE (USERID = ? OR NAME = ?) AND SOSOCK = ?");
        q.binds << nameOrId << nameOrId << team;
    } else if (!nameOrId.isEmpty()) {
        where = QStringLiteral(" WHERE USERID = ? OR NAME = ?");
        q.binds << nameOrId << nameOrId;
    } else if (!team.isEmpty()) {
        where = QStringLiteral(" WHERE SOSOCK = ?");
        q.binds << team;
    }
    q.statement = QStringLiteral("SELECT * FROM userinfo") + where + QStringLiteral(" ORDER BY NAME");
    return q;
}

ScopeChoices scope_choices(const QString &loggedInUserId)
{
    ScopeChoices c;
    // Only the super administrator gets the all-rows choice, placed first; items and values stay
    // parallel by index.
    if (is_super_admin(loggedInUserId)) {
        c.items << QStringLiteral("전체 자료");
        c.values << QStringLiteral("0");
    }
    c.items << QStringLiteral("본인 자료만") << QStringLiteral("소속팀 자료만");
    c.values << QStringLiteral("1") << QStringLiteral("2");
    return c;
}

QList<QPair<QString, QVariant>> new_user_values(const QString &loggedInUserId)
{
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    const QString t = QStringLiteral("T");
    const QString f = QStringLiteral("F");
    // Right flags are stored as "T"/"F" text, ACCESSMOD uses the scope values of scope_choices,
    // and both dates are today's as yyyy-MM-dd.
    return {
        {QStringLiteral("READOK"), t},
        {QStringLiteral("WRITEOK"), t},
        {QStringLiteral("DELETEOK"), t},
        {QStringLiteral("DUTY"), f},
        {QStringLiteral("MYDATA"), f},
        {QStringLiteral("DDNAME"), QString()},
        {QStringLiteral("SOSOCK"), QString()},
        {QStringLiteral("ACCESSMOD"), is_super_admin(loggedInUserId) ? QStringLiteral("0") : QStringLiteral("1")},
        {QStringLiteral("SHARE"), QString(20, QLatin1Char('1'))},
        {QStringLiteral("WDATE"), today},
        {QStringLiteral("EDATE"), today},
    };
}

QString user_entry_message(UserEntryError error)
{
    switch (error) {
    case UserEntryError::None:
        return {};
    case UserEntryError::ShortId:
        return QStringLiteral("사용자 아이디는 4자리 이상, 반드시 입력되어야 합니다.");
    case UserEntryError::ShortName:
        return QStringLiteral("사용자 이름을 입력해 주세요. (한글3자리 이상)");
    case UserEntryError::ShortPassword:
        return QStringLiteral("비밀번호는 4자리 이상, 반드시 입력되어야 합니다.");
    case UserEntryError::Duplicate:
        return QStringLiteral("같은 이름의 아이디 또는 사용자 이름이 이미 있습니다. \r\n확인 후 다시 입력해주세요 !");
    case UserEntryError::CheckFailed:
        return QStringLiteral("사용자 정보를 확인하지 못했습니다. 데이터베이스 연결을 확인해 주세요.");
    }
    return {};
}

UserEntryError check_user_entry(const QString &userId, const QString &name, const QString &newPassword, bool isNew)
{
    // Checks run in the order ID, name, password, so only the first broken rule is reported. The
    // ID counts characters: "abc" fails and "abcd" passes.
    if (userId.size() <= 3)
        return UserEntryError::ShortId;
    // The name is measured in code-page bytes rather than characters.
    if (cp949_length(name) <= 3)
        return UserEntryError::ShortName;
    // An existing row keeps its stored password when the field stays empty.
    if ((isNew || !newPassword.isEmpty()) && newPassword.size() <= 3)
        return UserEntryError::ShortPassword;
    return UserEntryError::None;
}

int count_users_with(const QSqlDatabase &db, const QString &userId, const QString &name)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Binds follow the placeholders, the ID and then the name; a failed statement and a missing
    // result row both give -1.
    if (!run_statement(db, q, QStringLiteral("SELECT COUNT(*) FROM userinfo WHERE USERID = ? OR NAME = ?"),
                       StatementKind::Read,
                       [&](QSqlQuery &b) {
                           b.addBindValue(userId);
                           b.addBindValue(name);
                       })
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool stored_password_matches(const QSqlDatabase &db, const QString &userId, const QString &password)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run_statement(db, q, QStringLiteral("SELECT USERPWD FROM userinfo WHERE USERID = ?"), StatementKind::Read,
                       [&](QSqlQuery &b) { b.addBindValue(userId); })
        || !q.next())
        return false;
    // False when the statement fails or no row has this ID; otherwise verify_password compares the
    // password against the stored text.
    return verify_password(password, q.value(0).toString());
}

bool refresh_own_session(ProgramSettings &settings, const QString &typedPassword)
{
    // Work on a copy: a failed check may have filled some fields already.
    ProgramSettings fresh = settings;
    // An empty typed password means it was not changed, so the session's own password is used to
    // read the row back.
    const QString password = typedPassword.isEmpty() ? settings.user.USERPWD : typedPassword;
    if (!check_login(settings.user.USERID, password, fresh))
        return false;
    // Only a successful check replaces the session, so a failed one leaves every field as it was.
    settings = fresh;
    if (!typedPassword.isEmpty())
        save_program_settings(settings); // the saved login follows the new password
    return true;
}

QStringList max_list_items()
{
    // The first entry is the all-rows choice; the others are row counts kept as text.
    return {QStringLiteral("전체자료"), QStringLiteral("100"),   QStringLiteral("200"),   QStringLiteral("400"),
            QStringLiteral("500"),     QStringLiteral("1000"),  QStringLiteral("2000"),  QStringLiteral("3000"),
            QStringLiteral("4000"),    QStringLiteral("5000"),  QStringLiteral("6000"),  QStringLiteral("7000"),
            QStringLiteral("8000"),    QStringLiteral("9000"),  QStringLiteral("10000"), QStringLiteral("50000"),
            QStringLiteral("100000")};
}

int max_list_index(const QString &stored)
{
    const int i = max_list_items().indexOf(stored);
    // A stored value missing from the list, such as "300", falls back to index 0; "400" gives 3.
    return i < 0 ? 0 : i;
}

QStringList font_size_items()
{
    QStringList sizes;
    // Fifteen entries, so index = size - 6: size 6 gives 0 and size 20 gives 14.
    for (int s = 6; s <= 20; ++s)
        sizes << QString::number(s);
    return sizes;
}

int font_size_index(int size)
{
    // -1 for a size outside 6 to 20, for example 21.
    return font_size_items().indexOf(QString::number(size));
}

PasswordChange check_password_change(const QString &password, const QString &confirmation)
{
    // Compared first, so one empty field and one filled field is a mismatch, not Keep.
    if (password != confirmation)
        return PasswordChange::Mismatch;
    if (password.isEmpty())
        return PasswordChange::Keep;
    // Length in code-page bytes: "abc" is TooShort and "abcd" is a change.
    if (cp949_length(password) < 4)
        return PasswordChange::TooShort;
    return PasswordChange::Change;
}

QString password_change_message(PasswordChange result)
{
    switch (result) {
    case PasswordChange::Mismatch:
        return QStringLiteral("비밀번호 입력이 잘못되었습니다. 다시 입력해 주세요!");
    case PasswordChange::TooShort:
        return QStringLiteral("비밀번호 입력은 최소 4자리 이상입니다. 다시 입력해 주세요!");
    case PasswordChange::Keep:
    case PasswordChange::Change:
        break;
    }
    // Keep and Change need no message, so the caller gets empty text.
    return {};
}

QValidator::State LowerCaseValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Every input is accepted after lower-casing; the cursor position is left alone.
    input = input.toLower();
    return Acceptable;
}

void LowerCaseValidator::fixup(QString &input) const
{
    input = input.toLower();
}

} // namespace quorvic
