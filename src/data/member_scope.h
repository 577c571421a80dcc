#pragma once

#include "data/record_set.h"

#include <QSqlDatabase>
#include <QString>

namespace quorvic {

struct SessionUser;

// Why a member's detail row (enrolment, case, call, attachment) is not
// written: the member lies outside the user's write scope.
inline const QString kOtherOwnersMember = QStringLiteral(
    "다른 담당자의 고객입니다.\n이 고객의 상세 자료는 추가하거나 고치거나 삭제할 수 없습니다.");

// Why a member's detail row is not written when the scope could not be checked.
inline const QString kMemberScopeUnchecked =
    QStringLiteral("고객의 담당자 범위를 확인하지 못했습니다. 잠시 후 다시 해 주세요.");

// Whether the user may write the detail rows of the member with that key:
// the member lies in the user's write scope (for a user without a data
// scope every member does), or the key is empty (a row of no member).
// Otherwise false with the reason in *why: kOtherOwnersMember, or
// kMemberScopeUnchecked with the database's text when the check failed.
bool member_details_writable(const QSqlDatabase &db, const SessionUser &user, const QString &memberOid,
                             QString *why);

// Makes the set refuse to store or delete a detail row of a member (its
// ADDROID) outside the logged-in user's write scope, with the reason of
// member_details_writable; a row being changed is checked for the member
// it was read with, too, so that no row is taken from another owner's
// member. A row that belongs to no member is not refused. `beforePost`, when
// given, is the window's own check, run after this one.
void guard_member_details(RecordSet &details, RecordSet::Guard beforePost = {});

} // namespace quorvic
