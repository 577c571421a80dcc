#pragma once

#include <QDateTime>
#include <QString>

namespace quorvic {

struct MemberSummary;
struct SessionUser;

// One telephone call, incoming or outgoing, from any device, as the telephony
// code carries it and as it becomes a row of the call log table cti. Texts are
// kept whole here; they are cut to their column widths when written.
struct CallRecord
{
    QString CALLER;        // number of the calling side, normalised
    QString CALLEE;        // number or extension of the called side
    QString TRUNKNUM;      // trunk (outside line) that carried the call
    QString CALLERSID;     // call identifier of the calling leg
    QString CALLEESID;     // call identifier of the called leg
    QString CALLERCHANNEL; // channel of the calling leg
    QString CALLEECHANNEL; // channel of the called leg
    QString RECFILE;       // recording file name
    QString DDNAME;        // staff member in charge
    QString SOSOCK;        // team of that staff member
    QString SUBAL;         // direction: "수신" incoming, "걸기" outgoing
    QString NAME;          // other party; "미확인" unknown, "내선" extension
    QString GUBUN;         // state: "부재", "통화", "녹취", exchange texts
    QString OFFICE;
    QString ADDR;
    QString AGE;
    QString DOC;
    QString LINE;          // line character of the reporting device
    QString TELNO;         // the other party's number as shown and looked up
    QString TRUNKTITLE;
    QString OID;           // key of the call's row
    QString ADDROID;       // member key when known
    QString CIDOID;        // for a recording row: OID of its call row
    QString CSTIME;        // "yyyy-MM-dd hh:mm:ss"
    QString CETIME;
    QString RSTIME;
    QString RETIME;
    int CTIMES = 0;        // call length, whole seconds
    int RTIMES = 0;        // recording length, whole seconds
    int RFSIZE = 0;        // recording file size
    // The caller could not be looked up (the member records could not be
    // read at the call): the row is kept and the caller looked up when it is
    // written, so that it gets the member's key as a row written at the call.
    bool callerNotLookedUp = false;
    // Why, when the link was not the reason (the program's words).
    QString notLookedUpWhy;
    // The write keys of the call's row and of its recording row, made when
    // they were inserted: their ends find them by these keys (the table of
    // written keys holds each row's ID beside its key).
    QString rowKey;
    QString recordingRowKey;

    void clear() { *this = CallRecord(); }
    bool isEmpty() const { return OID.isEmpty() && CSTIME.isEmpty() && TELNO.isEmpty(); }
};

inline const QString kDirectionIncoming = QStringLiteral("수신");
inline const QString kDirectionOutgoing = QStringLiteral("걸기");
inline const QString kStateMissed = QStringLiteral("부재");
inline const QString kStateTalking = QStringLiteral("통화");
inline const QString kStateRecording = QStringLiteral("녹취");
inline const QString kNameUnknown = QStringLiteral("미확인");

// Time texts of the call log: "yyyy-MM-dd hh:mm:ss".
QString call_time_text(const QDateTime &t);
// Whole seconds from a call-log time text to a moment, truncated toward zero
// (0 when the text is not a time).
int whole_seconds_between(const QString &startText, const QDateTime &end);

// A new call row key: "yymmdd:hhmmss:" and six random digits. The whole
// six-digit range is used, so two workstations that log a call in the same
// second practically never share a key (the row is found again by key and
// start time).
QString new_call_oid(const QDateTime &now);

// Fills a record for a new call: every field cleared, a new key, the
// direction, line "1", name "미확인", state "부재" for "수신" and "걸기"
// (else empty), the user's name and team as staff member, start and end time
// now, lengths zero.
void new_call_record(CallRecord &record, const QString &direction, const SessionUser &user);

// The member's values on the call: name, cooperative, staff member, team,
// address, age and the member's key.
void take_member_summary(CallRecord &record, const MemberSummary &summary);

} // namespace quorvic
