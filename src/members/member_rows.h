#pragma once

#include "base/oid_text.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace quorvic {

class DataModule;
class RecordSet;
struct SessionUser;

// Why a member's detail row (enrolment, case, call, attachment) is not
// written: the member lies outside the user's write scope.
inline const QString kOtherOwnersMember = QStringLiteral(
    "다른 담당자의 고객입니다.\n이 고객의 상세 자료는 추가하거나 고치거나 삭제할 수 없습니다.");

// Why a member's detail row is not written: whether the member lies in the
// user's write scope could not be asked (the database did not answer).
inline const QString kScopeNotChecked = QStringLiteral(
    "이 고객이 담당 범위에 있는지 확인하지 못해 상세 자료를 추가하거나 고치거나 삭제하지 않았습니다.\n"
    "잠시 후 다시 하십시오.");

// Whether the member row with that key lies in the user's write scope (for
// a user without a data scope every row does). False when it does not, and
// when the database could not tell: *why then says which (kOtherOwnersMember,
// or kScopeNotChecked with the database's reason).
bool member_in_write_scope(const QSqlDatabase &db, const SessionUser &user, const QString &memberOid,
                           QString *why = nullptr);

// Makes the set refuse to store or delete a detail row whose member (its
// ADDROID) lies outside the logged-in user's write scope, with
// kOtherOwnersMember, or whose member's scope could not be checked, with
// kScopeNotChecked. A row that belongs to no member is not refused.
void guard_member_details(RecordSet &details);

// The rules of every member row written through a record set on table addr,
// whichever window holds the set (the member list, the call log):
// - a new row gets its key OID (yymmdd:hhnnss:NNNNNN from the window's own
//   counter, made again when another workstation took it), USERID and
//   OFFICEID of the logged-in user, DDNAME and SOSOCK of the user when the
//   setting is_ddname_autoadd is 1 (else empty), WDATE and EDATE today,
//   SEX and MEMO empty;
// - before a post the five telephone columns are laid out by the phone
//   format, EDATE becomes today, USERID and OFFICEID the user's and USERLV
//   "5"; texts are cut to their column's width;
// - after a post the call log's unlinked rows of the member's numbers are
//   linked to the member (only once the row is really stored, so that a
//   failed post links nothing), then the window's own after-post step runs.
class MemberRowRules
{
public:
    explicit MemberRowRules(DataModule *dm);

    // Installs the rules as the set's handlers; afterPost (may be empty)
    // runs after a stored row and after a delete.
    void attach(RecordSet &records, std::function<void()> afterWrite = {});

    void newRecord(RecordSet &records);
    bool beforePost(RecordSet &records, QString *error);
    // Links the call log to the current (stored) member row.
    void linkCallLog(RecordSet &records);

    OidText &oid() { return m_oid; }

private:
    DataModule *m_dm;
    OidText m_oid;
};

} // namespace quorvic
