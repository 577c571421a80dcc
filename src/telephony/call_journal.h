#pragma once

#include "data/db_link.h"
#include "data/member_summary.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <memory>

class QThread;
class QTimer;

namespace quorvic {

// Values bound to a statement's named placeholders, in order.
using NamedBinds = QList<QPair<QString, QVariant>>;

// Call-log writes that the database did not take when they were made (its
// link lost or down, the server read-only, a row lock held by another desk,
// a cluster node cut off, ...), kept in order in a file of the program folder
// that only its owner can read, and written in that order when the server
// takes them (also after a restart of the program): a call's row is never
// lost to a bad day of the database.
namespace call_journal {

struct Entry
{
    QString sql;
    NamedBinds binds;
    // The write's own key (32 hex digits of a random 128-bit value), made
    // once before the write first goes out and kept with it: the write and
    // its key go to the server in one transaction against the unique key of
    // the table of written keys (kWrittenTable), so the server refuses the
    // same write twice, whichever connection or node sends it.
    QString key;
    // A statement whose row, when it finds one, says that the write reached
    // the server already. Only entries kept by an earlier version (no key of
    // their own) are looked up so before they are written.
    QString checkSql;
    NamedBinds checkBinds;
    // The caller's number when the call came while the member records could
    // not be read: the caller is looked up when the row is written, and the
    // member's key, name and the rest go into the row as at the call.
    QString lookupNumber;
    // The key of the member dialled, for such a call to a chosen member: the
    // member is looked up by it, not by the number (others may share it).
    QString lookupKey;
    // Kept by an earlier version without a key, its write perhaps still on
    // its way to a server (that version noted the connection it went out
    // on): held from `heldSince` (UTC) for kEarlierWriteWaitSeconds, then
    // looked up by `checkSql` and written, the user told that it may be in
    // the call log twice.
    bool earlierInDoubt = false;
    QDateTime heldSince;
};

// A new write key: 32 hex digits of a random 128-bit value.
QString newKey();

// The table of written keys, and the statement that makes it where it is
// missing (a keyed write finds it missing when its key is refused so).
inline const QString kWrittenTable = QStringLiteral("cti_written");
QString writtenTableSql();

// An update of one call's row that must find its row writes its first
// value through this mark (rowFoundMark(":g") in "SET GUBUN = ..."): the
// value is set aside on the link as the server changes the row, so its
// keyed write can tell a row found, even one left as it was, from none.
// The value must never be NULL.
QString rowFoundMark(const QString &value);

// What became of one keyed write.
enum class Written { Now, Already, NoRow, Failed };
// Writes `entry` under its key in one transaction on `db` (in place, on the
// calling thread), sent as one text in one round trip: its key into the
// table of written keys, the write, and for a call row the row's ID beside
// the key, then COMMIT. Where the server says that table is missing, it is
// made (once a process: an account that may not make it is not asked
// again) and the text sent again. Already: the
// server refused the key as one written before (the write is there).
// NoRow: an update written with rowFoundMark found no row; nothing of it
// was written, its key included. Failed: the reason in *error;
// *outcomeUnknown when the transaction's end
// was sent and its answer lost (it may have landed: the same key decides
// when it is written again); *keyHeld when the key itself waited out the
// lock wait (1205): an earlier send of this very write still holds it open
// on the server, and ends one way or the other.
Written writeKeyed(const QSqlDatabase &db, const Entry &entry, QSqlError *error, bool *outcomeUnknown = nullptr,
                   bool *keyHeld = nullptr);

// "<program folder>/system/call_journal.jsonl".
QString path();
// Held by the program that replays this program folder's journal, for the
// whole replay: "<program folder>/system/call_journal.lock".
QString lockPath();
// Held, briefly, by every append to the journal and every rewrite of it, by
// whichever program of the folder makes it, so that no line appended by one
// is lost to another's rewrite: "<program folder>/system/call_journal.file.lock".
// A rewrite holds it only to read the file and to put the new one in place.
QString fileLockPath();
// How long an append waits for the journal's file lock before its line goes
// to this program's own file instead (ownPath).
inline constexpr int kFileLockWaitMs = 2000;
// This program's own file beside the journal, made at its first need:
// "<program folder>/system/call_journal.own-<process>-<random>.jsonl". Lines
// that could not have the journal in time wait there, on the disk, until
// they can be appended to it; the file is held locked (flock) for as long as
// the program runs, so that a replay tells a live program's file from one a
// program left (ended or killed), whose lines it takes into the journal.
// Empty until made.
QString ownPath();
// How many kept writes wait in this program's own file.
int waitingInOwnFile();
// How long an entry of an earlier version whose write may still be on its
// way is held before it is written (see Entry::earlierInDoubt).
inline constexpr int kEarlierWriteWaitSeconds = 300;
// Writes the server refused for good (a value no retry changes), set aside
// with the server's reason: "<program folder>/system/call_journal.refused.jsonl".
QString refusedPath();

// The writes kept, oldest first: the journal's, then those waiting in this
// program's own file and in the own files that ended programs of the folder
// left (none when there are none). A line cut off by a crash is passed over.
QList<Entry> entries();
// True when nothing is kept: the journal holds nothing (not even a cut
// line), and neither does this program's own file nor one that an ended
// program of the folder left.
bool isEmpty();

// Keeps one more write at the end, on a line of its own, synced to the disk
// before it returns; the file is made owner-only as it is created. When
// another program of the folder holds the file lock past kFileLockWaitMs
// (or writes wait in this program's own file already: this one goes behind
// them at once), the write goes to this program's own file (ownPath, made
// owner-only and synced the same way), *inOwnFile set and the lock's file
// in *error; the lines there reach the journal, in order, ahead of any later
// one of this program's, as soon as its lock can be had (by an append, by
// the replay, or by the next replay of any program of the folder once this
// one has ended). False when neither could be written (the write is then
// lost and the caller says so), with the reason in *error: a link or
// another user's file at the journal's path is never written through.
bool append(const Entry &entry, QString *error = nullptr, bool *inOwnFile = nullptr);
// At the program's end: the lines waiting in this program's own file go to
// the journal if its lock is free now (no wait); what is left stays in the
// own file, on the disk, for the next replay of any program of the folder.
void keepAtEnd();
// Sets one write aside into refusedPath() with the server's reason.
bool setAside(const Entry &entry, const QSqlError &why);
// The key of the inserted row that an update (a call's or a recording's
// end) changes, empty for any other write.
QString rowKeyOf(const Entry &entry);
// The keys of the inserts set aside into refusedPath().
QSet<QString> setAsideKeys();
// Why an update is set aside with the row it changes.
QSqlError rowSetAsideError();

// What becomes of a write the server refused with this error: kept (tried
// again later: the link, a read-only server, a lock, a deadlock, a node not
// ready, missing rights, ... anything a retry may pass) or set aside (the
// server refuses the row itself: a value too long, a wrong value, a key that
// exists, a statement it can't read).
enum class Disposition { Keep, SetAside };
Disposition disposition(const QSqlError &error);

// True for a refusal that the program knows to pass with time (the link, a
// read-only or cut-off server, a lock, missing rights, a full server): the
// state line says it while it lasts. Any other code (a missing table, a
// trigger's SIGNAL, a collation mismatch, ...) is told to the user when it
// comes again, since the calls behind it wait until someone mends it.
bool knownWait(const QString &nativeCode);

// The program's words for why the database did not take a call's row (kept
// to be written later, or set aside), the server's text as the detail: what
// the user can make of it. A kept call is written by itself once the server
// takes it: nothing here asks to do it again or says it was not saved.
QString reasonText(const QSqlError &error);
// `sentence`, and the server's or driver's text of `error` as its detail on
// a line of its own (left out when there is none, or it is the sentence).
QString withDetail(const QString &sentence, const QSqlError &error);

// A kept call whose caller was looked up when it was written.
struct LinkedCall
{
    QString oid;
    QString number;
    bool found = false;      // a member has the number
    MemberSummary summary;   // the member (when found)
};

struct ReplayResult
{
    int written = 0;     // written now (or found written already)
    int setAside = 0;    // refused for good, moved to refusedPath()
    int remaining = 0;   // still kept: the first of them failed
    bool fileError = false; // the journal could not be rewritten
    QString error;       // why the first remaining one failed (the program's words)
    QString errorCode;   // the server's code for it (empty when it gave none)
    bool linkLost = false; // it failed for the link
    int repeated = 0;    // replays in a row that failed for this very reason (set aside)
    // Calls of an earlier version written after their wait without proof
    // that they were not written before: each may be in the call log twice.
    int mayBeDoubled = 0;
    QList<LinkedCall> linked; // calls written with their caller looked up
    // The first kept call's key, when an earlier send of the call still held
    // it on the server (its lock wait ran out), and the seconds within which
    // the server ends such a send that lost its program (idle_write_seconds,
    // with this replay's own lock wait).
    QString heldKey;
    int heldBoundSeconds = 0;
    // How long that call has waited, from this program's send of it whose
    // answer was lost; -1 when the send was not this program's (an earlier
    // run's): CallJournalReplay then counts from the first replay that met it.
    int heldSeconds = -1;
    // Updates that found no row to change (their call's row is not in the
    // call log): not written, and not counted written.
    int unmatched = 0;
};

// Writes the kept entries in order on `db`, on the calling thread. Stops at
// the first that fails for a reason a retry may mend: it and the rest stay
// kept. One the server refuses for good is set aside. Entries appended
// meanwhile (from another thread) stay behind the rest. The lines waiting
// in this program's own file, and in those of programs of the folder that
// have ended, are taken into the journal first.
ReplayResult replay(const QSqlDatabase &db);

} // namespace call_journal

// Writes the journal on a thread and a connection of its own, so that no
// window waits for it. Asked again while it runs, it runs once more after;
// while entries stay kept it tries again every few seconds (the link
// monitor's interval). Lives on the GUI thread.
class CallJournalReplay : public QObject
{
    Q_OBJECT
public:
    static CallJournalReplay *instance();
    ~CallJournalReplay() override;

    // Replays soon, on a connection with these parameters.
    void request(const LinkParams &params);
    // True while a replay runs or waits to run again: a new call's row goes
    // behind the kept ones then.
    bool busy() const;
    // Stops a replay that runs (its statement is cut off; what it wrote
    // stays written, the rest stays kept) and waits for its thread.
    void stop();
    // At the program's end, before the instance lock goes: the replay made,
    // if one was, is stopped as stop() does, but waited for kStopAtEndMs at
    // most, and never past the end's own bound (a connect to a server that
    // does not answer can't be cut off): a replay that has not ended by
    // then is left to the process's end, and writes nothing more. What it
    // had not written stays kept for the next start.
    static void stopAtEnd();
    static constexpr int kStopAtEndMs = 300;

signals:
    void finished(const quorvic::call_journal::ReplayResult &result);

private:
    explicit CallJournalReplay(QObject *parent = nullptr);
    void startThread();
    void done(quint64 run, const call_journal::ReplayResult &result);
    // Stops the replay and waits for its thread `waitMs` at most (-1: until
    // it ends); false when it was left running.
    bool stopWithin(int waitMs);

    LinkParams m_params;
    QThread *m_thread = nullptr;
    std::shared_ptr<AsideLink> m_link;
    QTimer *m_retry = nullptr;
    bool m_again = false;
    quint64 m_run = 0; // the run whose answer is awaited
    QString m_lastFailure; // the reason the last run stopped at, and how many in a row
    int m_failures = 0;
    QString m_heldKey; // the call that waits for its own earlier send, since when
    QElapsedTimer m_heldFor;
};

} // namespace quorvic

Q_DECLARE_METATYPE(quorvic::call_journal::ReplayResult)
