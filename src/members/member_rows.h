#pragma once

#include "base/oid_text.h"
#include "data/member_scope.h"
#include "data/record_set.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace quorvic {

class DataModule;
struct SessionUser;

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
