#pragma once

#include "telephony/call_journal.h"
#include "telephony/call_record.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvic {

// What the state line says of a call kept because the database did not take
// its row (`error`: why, an invalid one while the link is known down): that
// it is kept, that it will be written by itself, and why; never that it was
// not saved or that the call is to be made again.
QString kept_call_text(const QSqlError &error);
// The same of a call kept behind calls kept earlier, and of one kept until
// its caller can be looked up.
QString kept_behind_text();
QString kept_for_lookup_text();

// The columns of one call-log row that must survive an edit of the row.
struct CallLogSnapshot
{
    QString SUBAL;
    QString GUBUN;
    QString CSTIME;
    QString CETIME;
    QString RSTIME;
    QString RETIME;
    float RFSIZE = 0;
    QString RECFILE;
};

// The call log (table cti) on one database connection, written in the name
// of one user. Every value is bound; texts are cut to their column's width
// so that a long value never makes strict mode reject the row, and a value
// an update looks a row up by is cut as its insert cut it.
class CallLog
{
public:
    enum Mode { InsertCall = 0, CloseCall = 1, InsertRecording = 2, CloseRecording = 3 };
    // Kept: the link is lost or down; the write is kept in the call
    // journal and made when the link is back (writeKept).
    enum class Result { Written, Kept, Skipped, Failed };

    CallLog(const QSqlDatabase &db, const QString &userId, const QString &officeId);

    // Mode 0 inserts the call row at call start, 1 closes it (end time and
    // length), 2 inserts a recording row, 3 closes the recording row. The
    // record's times, lengths and state are updated as the row is written.
    // Skipped: no connection (closed on purpose), an unknown mode, or
    // (modes 1 and 3) a record that was never inserted or whose row is no
    // longer in the call log (lastError() says so). Kept: the database
    // can't be reached now; the write is made, in order, when it can
    // (lastError() says so). Failed: the statement failed; the caller
    // abandons its remaining steps (lastError() says why). `at`: the
    // moment a call row inserted by mode 0 starts (now when not given).
    Result writeCallLog(CallRecord &record, int mode, const QDateTime &at = QDateTime());
    // Makes the kept writes in order, in place on this connection; the number
    // made (-1 when the journal could not be rewritten). The program replays
    // them aside (CallJournalReplay): this is for a thread of its own.
    int writeKept();

    // Makes one write of a call's row, or keeps it in the call journal when
    // the database does not take it now (or earlier writes are still kept:
    // it goes behind them) and has the journal replayed aside. Skipped: no
    // connection (closed on purpose), or an update of one call's row found
    // no such row and changed nothing (lastError() says so). Failed: the
    // server refused the row for good; it is set aside (lastError() says
    // why and where).
    Result writeOrKeep(const call_journal::Entry &entry);

    // GUBUN of the row with this OID and CIDOID (kept while the database
    // does not take it); false when not connected, the OID is empty or the
    // server refused it.
    bool updateCallStatus(const QString &oid, const QString &cidoid, const QString &gubun);
    // The updates below (the exchange's, and the linking of a member's
    // calls) are made like the call rows (writeOrKeep): kept in order while
    // the database does not take them, so that they reach their rows after
    // the rows themselves. Skipped: nothing to update (as said of each), no
    // row found to update (never Written then), or no connection (closed on
    // purpose).

    // GUBUN of the rows of one call identifier; nothing for an empty one.
    Result setStatusByCallersid(const QString &callersid, const QString &gubun);
    // The file name (after the last "\" or "/") of a recording, on the rows
    // of one leg; nothing when the identifier or the path is empty.
    Result setRecordingFile(const QString &callersid, const QString &channel, const QString &path);
    // GUBUN of the open call of one channel pair (either order), rows of the
    // user "together" excepted. The exchange reuses its channel numbers
    // after a restart, so only the pair's latest row without an end yet,
    // started within the longest call (12 hours) before the event, is the
    // open call; earlier calls of the pair keep their rows. A pair of two
    // empty channels updates nothing: the rows of every other device have
    // none.
    Result updateStatusByChannel(const QString &callerchannel, const QString &calleechannel,
                                 const QString &gubun);
    // End time (the event's) and length of the open call of one channel pair
    // (either order, as above); nothing for a pair of two empty channels.
    Result closeCallByChannel(const QString &callerchannel, const QString &calleechannel);
    // Links earlier unlinked rows whose number contains one of the member's
    // numbers (those longer than 7 characters) to the member, then sets the
    // age on every row of the member. Only when autorun is 1 and the member
    // has a key.
    Result backfillCallLogMember(const QString &addroid, const QString &name, const QString &office,
                                 const QStringList &numbers, int age, int autorun);
    // Reads the snapshot of one row; 1 when the row was found, else 0.
    int refreshCallLogRow(const QString &oid, CallLogSnapshot &snapshot);

    // A ring's call-start row put off until its pop-up is on the screen,
    // with the steps that follow it (one ring's at a time). Every write of
    // the call log on the window's thread makes them first, so that no end,
    // state or member update of the call reaches the server before the row
    // it updates; the next ring and the end of telephony make them too.
    static void deferCallStart(std::function<void()> steps);
    // Makes the steps put off now, once; false when there were none.
    static bool runDeferredCallStart();
    static bool callStartDeferred();

    QString lastError() const { return m_lastError; }

    // The width (characters) of a cti text column, 0 for an unknown name.
    static int columnWidth(const QString &column);
    // The member's values (key, name, cooperative, staff member, team,
    // address, age) into the binds of a kept write that has those columns.
    static void takeMember(NamedBinds &binds, const MemberSummary &summary);

private:
    bool connected() const;
    // Keeps the write in the journal under its key and has it replayed;
    // `text` is what the user is told, `why` why it was not written now
    // (told should the journal itself fail).
    Result keep(const call_journal::Entry &entry, const QString &text, const QString &why);
    // Sets the write aside for `why` (Failed); lastError() says where.
    Result setAside(const call_journal::Entry &entry, const QSqlError &why);

    QSqlDatabase m_db;
    QString m_userId;
    QString m_officeId;
    QString m_lastError;
};

} // namespace quorvic
