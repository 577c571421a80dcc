/*
 * Puts the default password back on the built-in administrator row over a connection made just for
 * that, with an account the user typed in, and turns each outcome into a message. The program's
 * own account and an empty user are refused before anything is hashed or opened. The connection is
 * added under a unique name, used for one UPDATE, closed, and then removed.
 */
#include "data/admin_reset.h"

#include "data/db_link.h"
#include "data/login.h"
#include "settings/program_settings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace quorvic {

namespace {

QString parameter(const ConnectionParameters &params, const char *name)
{
    // Names match without regard to case, so "user_name" finds "User_Name"; the first match wins,
    // and a missing name gives an empty text.
    for (const auto &[key, value] : params)
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

} // namespace

AdminResetResult reset_admin_password_as(const ConnectionParameters &params, const QString &user,
                                         const QString &password, int timeoutSeconds)
{
    // The comparison with the program's account is case-sensitive.
    if (user.isEmpty() || user == parameter(params, "User_Name"))
        return AdminResetResult::ProgramAccount;
    // An empty hash is treated as failure before any connection is made.
    const QString hash = hash_password(admin_default_password());
    if (hash.isEmpty())
        return AdminResetResult::Failed;

    // A fresh UUID in the name keeps this connection from replacing the program's own connection
    // or any other registered one.
    const QString name = QStringLiteral("admin-reset-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    AdminResetResult result = AdminResetResult::Failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        apply_connection_parameters(params, db);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(link_options(timeoutSeconds));
        if (!open_session(db)) {
            result = AdminResetResult::NoConnection;
        } else {
            // A failing statement, or one that finds no admin_oid row, leaves the result at
            // Failed.
            QSqlQuery q(db);
            // A new hash always differs from the stored text, so a row that
            // is there is always counted.
            if (run_statement(db, q,
                              QStringLiteral("UPDATE userinfo SET userid = 'admin', userpwd = ? WHERE oid = 'admin_oid'"),
                              StatementKind::Write, [&hash](QSqlQuery &b) { b.addBindValue(hash); })
                && q.numRowsAffected() > 0)
                result = AdminResetResult::Done;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString admin_reset_message(AdminResetResult result)
{
    // Each enum value has its own case. The final return gives an empty text for a value outside
    // the enum.
    switch (result) {
    case AdminResetResult::Done:
        return QStringLiteral("admin 계정의 기본 password를 기본 값으로 바꿨습니다.");
    case AdminResetResult::ProgramAccount:
        return QStringLiteral("프로그램이 쓰는 데이터베이스 계정으로는 admin 계정의 비밀번호를 되돌릴 수 없습니다.\n"
                              "데이터베이스 서버 관리자의 계정을 입력해 주세요.");
    case AdminResetResult::NoConnection:
        return QStringLiteral("데이터베이스 서버 관리자 계정으로 연결하지 못했습니다.\n계정과 비밀번호를 확인해 주세요.");
    case AdminResetResult::Failed:
        return QStringLiteral("admin 계정의 비밀번호를 되돌리지 못했습니다.");
    }
    return {};
}

} // namespace quorvic
