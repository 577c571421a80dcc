#pragma once

#include "data/slot_list.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QSqlQuery;

namespace quorvic {

struct AsideLink;
namespace detail {
struct ReadEnd;
}

// What a record set is doing: the windows' buttons follow it.
enum class RecordState { Inactive, Browse, Edit, Insert };

// What the end of an edit found (a cancel, or a close or an open over the
// edit): a save of it whose answer was lost is settled first.
enum class EditEnd {
    Dropped,      // what was not saved is gone, and nothing of it was stored (or there was no edit)
    NeverStored,  // as Dropped, and a save of it whose answer was lost is known not to have landed
    Stored,       // a save of it had landed: the edit ended, and the row stays as it is stored
    DeletedSince, // a save of it had landed, and another workstation deleted the row since: it left the set
    Unsettled,    // whether a save of it landed can't be known now: the edit stays (lastError() says why)
};

// Why the last post or delete found no row to write.
enum class WriteConflict {
    None,
    Changed,    // another workstation changed the row since it was read
    Gone,       // the row was deleted since it was read
    OutOfScope, // the row lies outside the write scope (the user's data scope)
};

// A data set over one SELECT on a database connection, the way the windows
// work with their lists: browse the rows with a current row, edit the current
// row or add a new one in a buffer, and post it to its table by key with
// bound values.
//
// A result of a million rows opens after its first page, and browses in
// bounded memory: while the first page shows, the keys of the whole result
// are read in their order on a second connection (the index that serves the
// ORDER BY holds the key, so this is an index-only scan). Their number is
// known first (countKnown): from then on rowCount() is the whole result, the
// rows near either end are read by their place (the end in the reversed
// order), and the rows between them show empty until their keys are in
// (rowsNamed). Once the keys are in, a row anywhere is read with the rows of
// its page by key ("WHERE key IN (...)"), so a jump to the end or the middle
// costs one page. Nothing waits for the keys but the calls over the whole
// result (fetchAll, locate), and those wait in place at most the link's
// query timeout. Rows far from where the set was last read are dropped from
// the cache (setCacheRows) and read again when needed. Every statement runs
// in place on the set's connection: nothing else runs on the window's thread
// meanwhile, so nothing can open, refresh or close the set under a read or
// a write of its own.
// Statements that can't be read by key (their own LIMIT, GROUP BY,
// DISTINCT, UNION, a join that repeats the key) are read page by page and
// held whole.
//
// Handlers, called in this order:
//   append()/insert(): the row is added in Insert state, then newRecord fills it
//   post():            beforePost (may refuse), the write, afterPost
//   remove():          beforeDelete (may refuse), the delete, afterDelete
// A write MariaDB refuses returns false, keeps the row in its state and
// leaves the reason in lastError(); nothing is swallowed. Every save goes in
// one transaction with a key of its own (made at its first send and kept
// across its sends), written into the table of written rows under its
// primary key, so the database refuses a save that landed once to land
// again; the transaction and the row as stored go as one text, one round
// trip. A save whose answer was lost is decided by sending it again, with
// the values the user has now, under the same key: refused as a duplicate of
// the key, the earlier send landed and the row it wrote is this save's (what
// was typed since goes out as an update of it, unless another workstation
// changed what that send wrote, or deleted the row, meanwhile, which is
// told); written, it had not landed and no longer can. Until one of them
// answers, the save is not confirmed, and a cancel settles it first.
//
// An edit stays on its row by key: keys or a refresh that arrive during the
// edit never move it to another row, and a row that another workstation
// deleted meanwhile fails the post as deleted.
//
// Many workstations share the database, so a post changes a row only while
// it still holds the values it had when it was read (for the columns that
// changed) and while it lies in the write scope: a row that another
// workstation changed meanwhile fails the post (WriteConflict::Changed) and is
// read again as it now stands, a row deleted meanwhile fails it
// (WriteConflict::Gone) and leaves the set. A delete of a row already gone is
// reported the same way, never counted as done.
//
// A list window puts it together like this:
//   m_rs = new RecordSet(DataModule::instance()->db(), this);
//   m_rs->setTable("addr"); m_rs->setKeyColumn("ID");
//   m_rs->setNewRecordHandler([this](RecordSet &r) { stamp_new_row(r, m_oid, user, autoOwner); });
//   set_update_options(m_rs, user);              // WRITEOK, DELETEOK, data scope
//   rdgList->setRecordSet(m_rs);                 // DataGrid
//   dbeName->bind(m_rs, "NAME");                 // field editors
//   connect(m_rs, &RecordSet::stateChanged, this, &Window::dsStateChange);
//   if (!m_rs->open(sql, binds)) show_message(this, m_rs->lastError());
//   ... if (!m_rs->post()) show_message(this, m_rs->lastError());
class RecordSet : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(RecordSet &)>;
    // Returns false to stop the action; may set *error for the caller to show.
    using Guard = std::function<bool(RecordSet &, QString *error)>;
    using KeyMaker = std::function<QVariant()>;
    // The keys of a result as read aside (used by the reading code only).
    struct KeyList;

    explicit RecordSet(const QSqlDatabase &db, QObject *parent = nullptr);
    ~RecordSet() override;

    QSqlDatabase database() const { return m_db; }

    // The table that post and delete write to (a program constant) and its
    // key column ("OID" unless set, "ID" for the tables keyed by number).
    void setTable(const QString &table);
    QString table() const { return m_table; }
    void setKeyColumn(const QString &column);
    QString keyColumn() const { return m_keyColumn; }

    // Reads the first page of open() and refresh() on a connection of its
    // own, on a thread of its own, for statements that may scan many rows
    // before their first page is complete: open() returns at once with the
    // set open and empty (isReadingFirstPage()), the window answers
    // meanwhile, and the rows come with a reset (aboutToReset/resetDone).
    // A first page that can't be read closes the set and says why
    // (readFailed). refresh() of the rows shown reads them in place.
    void setReadFirstPageAside(bool on) { m_readAside = on; }
    // Opens as open() does with the first page read aside, whatever
    // setReadFirstPageAside says: a search the user starts and waits for,
    // which a busy server may hold for long. refresh() of the set, also
    // after a failed or stopped open, reads in place as the set's own
    // setting says.
    bool openAside(const QString &select, const QVariantList &binds = {});
    // The first page of the statement is being read aside. While it is
    // longer under way than a statement of the set's own link may take, the
    // server is checked on a connection of its own at each such interval:
    // a server that fails the check is down, the link is marked so and the
    // read fails (readFailed); one that answers is busy, and the read goes
    // on (as long as a read aside may take).
    bool isReadingFirstPage() const { return m_firstPagePending; }
    // Ends the first page being read aside, on the server too (its
    // connection is ended there, KILL CONNECTION):
    // the set closes empty and says nothing; refresh() tries the statement
    // again. False when no first page was being read.
    bool stopReading();
    // Asks the server for the number of rows of a long result when it is
    // opened, on a connection of its own once the first page is in, so that
    // a view learns it before the keys have all come; the rows read show
    // meanwhile (a view waits for nothing).
    void setCountAtOnce(bool on) { m_countAtOnce = on; }
    // The number of rows is still to come (from that count or the keys).
    bool isCountPending() const;

    // Rows read per page; 0 reads the whole result at once.
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }
    // Rows read by key that are kept at most (at least one page is kept).
    void setCacheRows(int rows) { m_cacheRows = qMax(1, rows); }
    int cacheRows() const { return m_cacheRows; }
    // Rows held in memory right now (the cache of a keyed result).
    int heldRowCount() const { return int(m_cache.size()); }
    // Rows are read by key on demand (the result's keys are known, or are
    // being read and their number is known).
    bool isWindowed() const { return m_windowed; }
    // The whole result's row count is known (rowCount() is all of it).
    bool isCountKnown() const { return isOpen() && !canFetchMore(); }
    // The keys of the whole result are being read.
    bool areKeysPending() const { return m_keysPending; }
    // Whether the row's key is not known yet (its values read as empty).
    bool isRowPending(int row) const;
    // Bytes the set holds for the keys of its rows (for the benchmarks).
    qint64 keyBytes() const { return m_slots.bytes(); }
    // Lists of keys built so far to read rows by key (for the benchmarks: a
    // paint of rows whose read failed builds none).
    qint64 keyListsBuilt() const { return m_keyListsBuilt; }
    // The statement that reads the keys of the whole result, with the
    // statement's binds; empty when the set is not read by key (for the
    // benchmarks).
    QString keyStatement() const { return m_keyable ? m_keySql : QString(); }

    // Cut text values to their column's width before they are written
    // (strict mode would refuse them). Off unless a window asks for it.
    void setCutToColumnWidth(bool on) { m_cutToWidth = on; }

    // Rights of the window on this data (set_update_options). A read-only
    // set refuses edit, insert, post and delete; without the edit right
    // (WRITEOK) it refuses edit, insert and post, and shows as read-only.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly || !m_editAllowed || !m_writeScopeGiven; }
    void setEditAllowed(bool on) { m_editAllowed = on; }
    void setInsertAllowed(bool on) { m_insertAllowed = on; }
    void setDeleteAllowed(bool on) { m_deleteAllowed = on; }
    bool editAllowed() const { return m_editAllowed && !m_readOnly; }
    bool insertAllowed() const { return m_insertAllowed && editAllowed(); }
    bool deleteAllowed() const { return m_deleteAllowed && !m_readOnly; }

    // Rows the set may change or delete: only those whose `column` holds
    // `value` (the user's data scope: DDNAME or SOSOCK). Applied to every
    // UPDATE and DELETE when the table has that column; an empty column
    // lets every row of the table be written.
    //
    // A set refuses every write (edit, insert, post, delete) until its scope
    // is given: set_update_options gives the user's rights and scope. A set
    // whose rows no user's scope governs (the user's own settings row, the
    // accounts of the user administration) says so with
    // allowWritesWithoutUserScope().
    void setWriteScope(const QString &column, const QVariant &value);
    void allowWritesWithoutUserScope() { setWriteScope(QString(), QVariant()); }
    QString writeScopeColumn() const { return m_scopeColumn; }
    bool writeScopeGiven() const { return m_writeScopeGiven; }

    void setNewRecordHandler(Handler h) { m_onNewRecord = std::move(h); }
    void setBeforePost(Guard g) { m_beforePost = std::move(g); }
    void setAfterPost(Handler h) { m_afterPost = std::move(h); }
    void setBeforeDelete(Guard g) { m_beforeDelete = std::move(g); }
    void setAfterDelete(Handler h) { m_afterDelete = std::move(h); }
    // When an insert collides on the value of `column` (two workstations
    // adding a row in the same second), that key is made again by the maker
    // and the insert retried, up to `attempts` times.
    void setKeyMaker(KeyMaker maker, int attempts = 5, const QString &column = QStringLiteral("OID"));

    // Opens the SELECT (values bound to its '?' placeholders) and reads the
    // first page (a statement ending in its own LIMIT is read whole). Pages
    // follow the statement's ORDER BY; rows of equal sort keys could cross a
    // page boundary, so list statements end their ORDER BY with a unique column.
    // An open over an edit whose save can't be settled (see close()) opens
    // nothing: false, the set as it was, lastError() says why.
    bool open(const QString &select, const QVariantList &binds = {});
    // Closes the set. An edit is dropped; a save of it whose answer was lost
    // is settled first, as a cancel settles it, and what that found is
    // returned: while it can't be known (Unsettled), the set stays open and
    // editing, and lastError() says why.
    EditEnd close();
    // Reads the statement again and returns to the row with the same key
    // (or the same position when that row is gone). A keyed result keeps
    // its rows in place, read again by key, until the new keys are in. A set
    // whose last open failed (the server could not be reached) opens that
    // statement again.
    bool refresh();
    bool isOpen() const { return m_state != RecordState::Inactive; }
    QString statement() const { return m_select; }
    // The values bound to the statement's placeholders.
    QVariantList binds() const { return m_binds; }

    RecordState state() const { return m_state; }
    bool isEditing() const { return m_state == RecordState::Edit || m_state == RecordState::Insert; }
    bool isModified() const;

    // Rows of the result known so far; more may follow (canFetchMore) until
    // the keys of the whole result are in.
    int rowCount() const { return int(m_slots.size()); }
    bool isEmpty() const { return m_slots.isEmpty() && !canFetchMore(); }
    bool canFetchMore() const { return isOpen() && (!m_atEnd || (m_keysPending && m_countEarly < 0)); }
    int fetchMore();
    // Makes every row of the result reachable: waits for the first page and
    // the keys (in place, at most the link's query timeout for both: false,
    // with the reason in lastError(), when they are not in by then), or
    // reads the rest of a result that is held whole. False on a closed set.
    bool fetchAll();
    // Whether rows read by their keys could not be read and are held: they
    // read as empty (lastError() says why; readFailed told it).
    bool rowReadsFailed() const { return m_readsHeld; }
    // A view shows the rows [first, last] now (it scrolled): the pages whose
    // read failed and that it no longer shows are read again when it shows
    // them again, from whichever side it comes back. A view that only paints
    // again asks for nothing again: a failed page is sent once until the
    // view leaves it or the link's state changes.
    void rowsShown(int first, int last);
    // Rows of the whole result (a COUNT over the statement); -1 on error.
    int totalCount();

    // Fields of the result.
    QSqlRecord record() const { return m_header; }
    int fieldCount() const { return m_header.count(); }
    int fieldIndex(const QString &column) const { return m_header.indexOf(column); }
    QString fieldName(int index) const { return m_header.fieldName(index); }

    // Navigation. Leaving a row that is being edited posts it first (an
    // untouched new row is dropped); when that post fails the row stays.
    int currentRow() const { return m_current; }
    bool setCurrentRow(int row);
    bool first();
    bool last();
    // Moves to the last row as last() does, but never waits in place for
    // rows (a key the user pressed): while the first page or the number of
    // rows is still to come, the move is kept and made once the number is
    // known; a move of the user's own meanwhile drops it.
    bool lastWithoutWait();
    // Drops that kept move (the user went elsewhere first).
    void dropKeptLast() { m_lastWanted = false; }
    bool next();  // reads the next page when needed
    bool prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    // Moves to the first row whose column equals the value (text compared
    // exactly); a keyed result asks the server where such rows are. False
    // with lastError() empty when no row holds the value; false with the
    // reason in lastError() when the rows could not be read (then nothing
    // is known of where the value is).
    bool locate(const QString &column, const QVariant &value);

    // The key of a row as text (the key column's value; a row of a set
    // without a key column gets a key of its own for the set's life).
    QString rowKey(int row) const;
    // The row holding the key, -1 when the set does not hold it.
    int rowOfKey(const QString &key);
    // The values of `columns` of the given rows, in that order, for a
    // command on them: a row not held is read (a page by key, as a view
    // reads it), and rows held back by a failed read are asked for again
    // unless the link is known down. Nothing (the reason in lastError())
    // when any of the rows could not be read, never a shorter list; the
    // first failed read ends it, so a server that stopped answering costs
    // one read timeout at most.
    std::optional<QList<QVariantList>> valuesOfRows(const QList<int> &rows, const QStringList &columns);
    // The keys of the given rows, in that order, for a command on them
    // (a row whose key is known is not read for it). Nothing (the reason in
    // lastError()) when the key of any of them could not be read.
    std::optional<QStringList> keysOfRows(const QList<int> &rows);
    // A bookmark of the current row, and the move back to it: false (and
    // the current row unchanged) when the set no longer holds that row.
    QString bookmark() const { return m_current >= 0 ? rowKey(m_current) : QString(); }
    bool gotoBookmark(const QString &bookmark);

    // Marks of the multi-row selection, held by key: they survive the cache
    // and a refresh (rows gone from the result lose theirs).
    void setMarked(int row, bool on);
    bool isMarked(int row) const;
    int markCount() const { return int(m_marks.size()); }
    QStringList markedKeys() const;
    QList<int> markedRows() const; // ascending, rows of the result only
    void clearMarks();

    // Values. Of the current row, the edit buffer while editing.
    QVariant value(const QString &column) const;
    QVariant value(int column) const;
    QString text(const QString &column) const { return value(column).toString(); }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const { return value(row, fieldIndex(column)); }
    // Changes a field of the row being edited; false when not editing or
    // the field does not exist.
    bool setValue(const QString &column, const QVariant &value);
    bool setValue(int column, const QVariant &value);

    bool append();
    bool insert();
    bool edit();
    bool post();
    // Ends the edit, dropping what was not saved. A save of it that is not
    // confirmed (its answer was lost) is settled first: when it had landed,
    // the row stays in the set as it is stored (or leaves it, deleted since
    // by another workstation); when the server can't tell now, the edit
    // stays, and the set keeps that the user gave it up: leaving the row
    // settles it again as a cancel (the move is refused while it can't be
    // settled), never writes it; a value set or a post makes it an edit
    // again. lastError() says what was found.
    EditEnd cancelEdit();
    // cancelEdit() as a yes or no: true when the edit is gone and nothing of
    // it was stored.
    bool cancel()
    {
        const EditEnd end = cancelEdit();
        return end == EditEnd::Dropped || end == EditEnd::NeverStored;
    }
    // Ends the edit before the window goes on to something else with the
    // set (a search, its close): posted as post() posts it, unless the user
    // gave it up (a cancel that could not settle its save), which is settled
    // as a cancel and never written. A save the user asks for is post().
    // False while the edit stays, and when a given-up edit turned out
    // stored (the edit ended; lastError() says which).
    bool finishEdit();
    bool remove();
    // A save of the row being edited lost its answer and nothing has told
    // yet whether it landed.
    bool isSaveUnconfirmed() const { return isEditing() && m_saveUnconfirmed; }
    // Whether the current row's values are there to use (a window fills its
    // panels from them, or names the row by them): the row being edited or
    // added, or a row read (its page is read now when it is not held).
    // False, the reason in lastError(), for a row whose read failed, whose
    // key is still to come, or that another workstation deleted since it
    // was listed: it shows empty, and nothing is to be taken from it. False
    // also with no current row.
    bool readCurrentRow();
    // The user moved to the row in a view (a click, a key): when its read
    // failed, it is read once more as it is next asked for (unless the link
    // is known down), and a read that still fails is told again
    // (readFailed), also one not sent again.
    void rowChosen(int row);

    QString lastError() const { return m_lastError; }
    QSqlError lastSqlError() const { return m_lastSqlError; }
    // What the last failed post or delete found instead of the row it read.
    WriteConflict lastConflict() const { return m_lastConflict; }

signals:
    void stateChanged(quorvic::RecordState state);
    void currentRowChanged(int row);
    // Begin/end pairs, so that a model can follow.
    void aboutToReset();
    void resetDone();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted();
    void rowAboutToBeRemoved(int row);
    void rowRemoved();
    void rowChanged(int row);
    // The whole result's row count is known (after the first page).
    void countKnown(int rows);
    // Rows that showed empty while their keys were read (or while the
    // server could not be reached) can be read now.
    void rowsNamed();
    // Rows of the result could not be read (the keys of a long result, a
    // first page read aside, a page of rows read by key or by place as a
    // view shows it): the set keeps the rows it holds; `text` says why, in
    // the program's words.
    void readFailed(const QString &text);
    // The number asked for at open (setCountAtOnce) came, or could not be
    // read (the keys then tell it); countKnown came first when it did.
    void countReadEnded();

private:
    using Row = QList<QVariant>;
    struct KeyJob;
    struct CountJob;
    struct FirstPage;

    bool openStatement(const QString &select, const QVariantList &binds, bool keepMarks, bool aside);
    bool readPage(int limit, QString *error);
    // Appends the rows of the query not held yet; returns the rows read.
    int takeRows(QSqlQuery &q, QList<QList<QVariant>> &out);
    // Whether a row read is new to the set (its key not held yet); notes it.
    bool admitRow(const Row &row, int keyIndex);
    void startFirstPageAside();
    void startCountRead(const QString &sql, const QVariantList &binds);
    void takeCount();
    void dropCountJob();
    void takeFirstPage(FirstPage &page);
    // Closes the set after its first page could not be read (told by
    // readFailed with the reason) or was stopped (nothing told); the
    // statement stays for refresh().
    void endFirstPage(const QSqlError &error, bool tell);
    // The number of rows asked for beside a first page that is in.
    void startEarlyCount(bool keepMarks);
    void stopFirstPage();
    // Sets up reading by key once the first page is in, and ends the open.
    void finishOpen(bool keepMarksOnly);
    void stopAsideReads();
    // What became of one send of the save under its key.
    enum class Sent {
        Written, // the transaction committed: this send wrote it
        Landed,  // refused as a duplicate of its key: an earlier send landed
        Refused, // the server refused it (or it never went): nothing landed
        Unknown, // the answer was lost, or an earlier send holds the key open
    };
    // Sends the save as the buffer holds it now under the save's key, in one
    // transaction sent as one text with the row as stored read back in it
    // (`rowToo` false: the key alone, to settle a save given up). *noRow
    // when an update matched no row (m_readBack says why).
    Sent sendKeyed(bool rowToo, QString *error, QSqlError *sqlError, bool *noRow);
    // After a send refused as a duplicate of its key: the row the earlier
    // send wrote, read by the key's row into the set.
    enum class Landed {
        Same,    // as that send left it: the edit goes on as an edit of it
        Changed, // changed by another workstation since (shown as it is now)
        Gone,    // deleted by another workstation since
        Nothing, // the key alone landed (a cancel's settling, an update that changed nothing)
        Unread,  // could not be read (*error says why)
    };
    Landed takeLandedRow(QSqlError *error);
    // Ends the edit of a save that another workstation changed or deleted
    // after it landed.
    void leaveGoneRow();
    void endLandedConflict(Landed landed);
    // A cancel of a save that is not confirmed: NeverStored once it is
    // known that no send of it landed; Stored or DeletedSince (the edit
    // ended, the reason in lastError()) when one had; Unsettled when that
    // can't be known now.
    EditEnd settleBeforeCancel();
    // Makes the table of written rows where it is missing (looked for with
    // the table's columns, once per set); false, the reason in *error, when
    // that could not be asked or made.
    bool prepareWrittenRows(QSqlError *error);
    // What one send of the save wrote (the fields and the values as they
    // went), kept while the save's key is the same: a later send refused
    // for that key finds which send landed by the sum of what it wrote.
    struct KeyedSend
    {
        QList<int> fields;
        QVariantList values;
    };
    // What the text of a save read back after its COMMIT.
    struct ReadBack
    {
        bool read = false;
        qint64 rowsChanged = 0;
        QVariant made;        // a key the server made for a new row
        bool found = false;   // the row is there
        bool same = false;    // it still holds the values read (for an update that matched none)
        bool inScope = false; // it lies in the write scope
        // The row as stored, by field; stored[i] false for a field that is
        // no column of the table (nothing read for it).
        QList<QVariant> row;
        QList<bool> stored;
        // `values` with what was read of the row over them.
        QList<QVariant> over(QList<QVariant> values) const
        {
            for (int i = 0; i < values.size() && i < stored.size(); ++i)
                if (stored.at(i))
                    values[i] = row.at(i);
            return values;
        }
    };
    // The reads aside waited for in place share one deadline: a call that
    // waits for both waits at most once (inPlaceDeadline()).
    QDeadlineTimer inPlaceDeadline() const;
    bool waitForKeys(const QDeadlineTimer &deadline);
    bool waitForFirstPage(const QDeadlineTimer &deadline);
    bool waitForRead(detail::ReadEnd &end, const QDeadlineTimer &deadline);
    void endEdit();
    // Takes the new row being inserted out of the set, and its place.
    void dropNewRow();
    // The values of the row being written as it was read: the edit's
    // snapshot, or the current row's.
    Row readValues() const;
    void linkChanged(const QString &connection, bool up);
    bool runSelect(QSqlQuery &q, const QString &sql, QString *error);
    QString pagedStatement(int offset, int limit) const;
    void setState(RecordState s);
    void setError(const QString &text, const QSqlError &e = {});
    bool leaveRow();
    bool startInsert(int at);
    // The statement that writes the buffer: an INSERT of the new row, or an
    // UPDATE of the row read, only while it still holds what was read (for
    // the columns that changed) and lies in the write scope. False, the
    // reason in *error, when a value can't go; an empty *sql when nothing of
    // the table changed. *fields: the fields it writes.
    bool rowStatement(QString *sql, QVariantList *binds, QString *error, QList<int> *fields = nullptr);
    // After an UPDATE that matched no row: why, from what its text read
    // back. Puts the row as it stands into the set; true when it still holds
    // the values read (the new values were the same).
    bool explainUnchangedRow(QString *error);
    void dropCurrentRow();
    QVariant deleteKey(int keyIndex);
    bool scopeApplies();
    // True (with the reason as the error) while no write scope was given.
    bool refuseWithoutScope();
    QStringList tableColumns();
    QVariant boundValue(int column, const QVariant &v);
    QString keyText(const QList<QVariant> &row) const;
    // Rows by position: the cache of the slot, read with its page when gone.
    Row rowAt(int pos) const;
    void putRow(int pos, const Row &row);
    void insertSlot(int pos, const QString &slot, const Row &row);
    void removeSlot(int pos);
    QString newSlot(bool inserted);
    bool isOwnSlot(const QString &slot) const;
    void readAround(int pos) const;
    // A failed read of the rows at places [from, to): told, and held.
    void holdReads(int from, int to, const QSqlError &e);
    bool readsHeldAt(int pos) const;
    // Every held page is asked for again at its next read.
    void releaseHeldReads();
    // What a row not read shows: no values (an empty list shared by all).
    const Row &blankRow() const;
    void trimCache() const;
    void startKeyRead();
    void settleKeys();
    void forgetRows();
    void takeKeys(KeyList &keys);
    // The room, when given, is the places for the rows made aside
    // (SlotList::insertUnknown).
    void keyCountRead(int count, SlotList room = {});
    void nameHeldRows();
    bool readByPlace(int pos) const;
    bool readTail();
    void dropKeyJob();
    bool locateByServer(int col, const QString &wanted, bool *asked);
    bool rowIsRead(int pos) const;

    QSqlDatabase m_db;
    QString m_table;
    QString m_keyColumn = QStringLiteral("OID");
    int m_pageSize = 200;
    int m_openPage = 200; // page size of the statement open
    bool m_cutToWidth = false;
    bool m_readOnly = false;
    bool m_editAllowed = true;
    bool m_insertAllowed = true;
    bool m_deleteAllowed = true;
    QString m_scopeColumn;
    QVariant m_scopeValue;
    bool m_writeScopeGiven = false;

    Handler m_onNewRecord;
    Guard m_beforePost;
    Handler m_afterPost;
    Guard m_beforeDelete;
    Handler m_afterDelete;
    KeyMaker m_keyMaker;
    int m_keyAttempts = 5;
    QString m_keyMakerColumn = QStringLiteral("OID");

    QString m_select;
    QVariantList m_binds;
    QSqlRecord m_header;
    // Per position of the result the slot of its row: the row's key when
    // the result is keyed, else a key of the set's own ("\x01n"; "\x02n"
    // for a new row not posted yet).
    SlotList m_slots;
    mutable QHash<QString, Row> m_cache;       // slot -> row
    mutable std::deque<QStringList> m_batches; // keyed pages read, oldest first
    mutable qsizetype m_batchedRows = 0;
    int m_cacheRows = 2000;
    quint64 m_serial = 0;
    QSet<QString> m_keysSeen;        // keys of rows held, to skip repeats across pages
    int m_dbOffset = 0;             // rows of the statement read so far
    bool m_atEnd = true;
    // Reading by key: the statement's parts rebuilt around the key.
    bool m_windowed = false;
    bool m_keysPending = false;
    bool m_keyable = false;
    QString m_keyExpr;          // the key column as the statement's FROM names it
    QString m_keySql;           // the result's keys in its order
    QString m_keySqlWide;       // the same with the select list (an ORDER BY on its aliases)
    QString m_reverseSqlHead;   // the same in the reversed order, empty when not known
    QString m_rowSqlHead;       // the statement's rows, ending in "key IN ("
    QVariantList m_rowBinds;    // binds before the key list
    bool m_keysMayRepeat = false;
    int m_countEarly = -1;         // the result's rows, known before its keys
    int m_tailRows = 0;            // the last rows of the result, read before the count
    bool m_lastWanted = false;     // last() asked before the count was known
    QString m_placeKey;            // the current row's key, to return to when the keys are in
    QSet<QString> m_droppedKeys;   // rows deleted while the keys were read
    QStringList m_addedKeys;       // rows added while the keys were read
    std::unique_ptr<KeyJob> m_keyJob;
    std::unique_ptr<CountJob> m_countJob; // the number of rows, asked for at open
    bool m_countAtOnce = false;
    bool m_readAside = false;
    bool m_firstPagePending = false;
    std::shared_ptr<AsideLink> m_openLink; // the first page being read aside
    std::shared_ptr<detail::ReadEnd> m_openEnd;    // and its end, for a wait in place
    QObject *m_openWatcher = nullptr;
    // The statement of the last open, also when it failed (refresh tries it again).
    QString m_lastSelect;
    QVariantList m_lastBinds;
    // Reads of rows by key or place failed: the rows of the pages that
    // failed are not asked for again until a view no longer shows them
    // (rowsShown), a command asks for them, the link is back (when it is
    // known down) or the set is read again.
    bool m_readsHeld = false;
    QList<std::pair<int, int>> m_heldPages; // the places [from, to) of each page that failed
    QString m_heldReadError;                 // why the last of them failed
    bool m_tellHeldRead = false;             // the user chose a row whose read failed: told again
    mutable Row m_blankRow;
    mutable qint64 m_keyListsBuilt = 0;
    // Counts the statements the set was opened with (and its closes): a
    // failed read's notice, told from the event loop, is told only while
    // the set still shows that statement's rows.
    quint64 m_openRound = 0;
    // The row being edited: its key and its values as read when the edit
    // began. The write goes to this row whatever arrives meanwhile.
    QString m_editKey;
    Row m_editRead;
    // The key of the save under way: made at its first send and kept across
    // its sends (whatever the user changes in between) until one of them
    // committed or was found landed.
    QString m_saveKey;
    // A send under that key lost its answer, and no later send has told
    // whether it landed.
    bool m_saveUnconfirmed = false;
    // The sends under m_keyedSendsKey, in order (a send's place is its
    // number in the sum of what it wrote).
    QString m_keyedSendsKey;
    QList<KeyedSend> m_keyedSends;
    ReadBack m_readBack;
    // The user gave up that save's edit (a cancel that could not settle
    // it): the next leave of the row settles it as a cancel, never posts it.
    bool m_cancelWanted = false;
    bool m_writtenRowsReady = false;
    QSet<QString> m_marks;

    RecordState m_state = RecordState::Inactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    QList<QVariant> m_buffer;
    QList<bool> m_modified;
    bool m_dirty = false;     // changed since edit()/append() (not by the new-row handler)
    int m_insertedFrom = -1;  // current row before an insert, to return to on cancel

    QStringList m_tableColumns;
    QHash<QString, int> m_columnWidths; // upper-case column -> characters
    bool m_tableInfoRead = false;
    QSqlError m_tableInfoError;

    QString m_lastError;
    QSqlError m_lastSqlError;
    WriteConflict m_lastConflict = WriteConflict::None;
};

class OidText;
struct SessionUser;

// Whether the user's data scope limits the rows a set writes.
enum class DataScope {
    User, // the user's scope is the set's write scope
    None, // no scope: rows shared by every user, or rows reached through a
          // row that carries the scope itself (a member's details)
};

// The window's rights on the set, from the user's row: without WRITEOK the
// set is read-only (no edit, insert or post), without DELETEOK it deletes
// nothing; and, unless the window says DataScope::None, the user's data
// scope is the set's write scope (own rows: DDNAME = name; team rows:
// SOSOCK = team).
void set_update_options(RecordSet *records, const SessionUser &user, DataScope scope = DataScope::User);

// What the windows' new-row handlers write into every new row: OID from the
// window's key counter, USERID and OFFICEID of the logged-in user, WDATE and
// EDATE today ("yyyy-mm-dd"), and, when ownerColumns is true (the setting
// is_ddname_autoadd is 1), DDNAME and SOSOCK with the user's owner name and
// team. Columns the statement does not have are skipped. Also makes the set
// take the next key of the same counter when an insert collides.
void stamp_new_row(RecordSet &records, OidText &oid, const SessionUser &user, bool ownerColumns);

// The table of written rows: the key of every save of a record set, with
// the table and key of the row it wrote and a sum of what it wrote, as the
// row stores it; and the statement that makes it where it is missing.
inline const QString kWrittenRowsTable = QStringLiteral("rows_written");
QString written_rows_table_sql();

} // namespace quorvic

Q_DECLARE_METATYPE(quorvic::RecordState)
