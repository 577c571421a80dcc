#pragma once

// What the parts of the record set share (the set's own files only):
// the program's words, the statement's parts, the reads on connections of
// their own and how the window's thread waits for them.

#include "data/db_link.h"
#include "data/record_set.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvic {

namespace detail {

inline const QString kReadFailed = QStringLiteral("자료를 읽지 못했습니다.");
inline const QString kSaveFailed = QStringLiteral("자료를 저장하지 못했습니다.");
inline const QString kDeleteFailed = QStringLiteral("자료를 삭제하지 못했습니다.");
inline const QString kNoEditRight = QStringLiteral("자료를 수정할 권한이 없습니다.");
inline const QString kNoDeleteRight = QStringLiteral("자료를 삭제할 권한이 없습니다.");
inline const QString kChangedMeanwhile = QStringLiteral(
    "다른 사용자가 이 자료를 먼저 수정하여 저장하지 못했습니다.\n지금 저장되어 있는 내용을 다시 읽었습니다. "
    "확인하신 후 다시 수정해 주세요.");
inline const QString kGoneOnSave =
    QStringLiteral("다른 사용자가 이 자료를 삭제하여 저장하지 못했습니다.\n삭제된 자료는 목록에서 뺐습니다.");
inline const QString kGoneOnDelete = QStringLiteral("이미 다른 사용자가 삭제한 자료입니다.\n목록에서 뺐습니다.");
inline const QString kOutOfScope = QStringLiteral("이 자료를 바꿀 권한이 없습니다.");
inline const QString kGoneOnEdit = QStringLiteral("다른 사용자가 이 자료를 삭제하여 수정할 수 없습니다.");
inline const QString kGoneSince = QStringLiteral("다른 사용자가 이 자료를 삭제했습니다.");
inline const QString kStillReading = QStringLiteral("자료를 읽는 중입니다. 잠시 후 다시 해 주세요.");
inline const QString kDeleteUnknown = kDeleteUnconfirmed;
inline const QString kOutcomeUnknown = QStringLiteral(
    "저장하는 중에 데이터베이스 연결이 끊어져 저장되었는지 확인하지 못했습니다.\n수정한 내용은 그대로 "
    "있습니다. 연결이 돌아온 뒤 다시 저장하면 저장되었는지 먼저 확인하므로 두 번 저장되지 않습니다.");
// A send of a save whose earlier send lost its answer, given up by the
// server for a lock or another write (the earlier one may still land): not
// known, told with why, never as not saved.
inline const QString kOutcomeHeld = QStringLiteral(
    "%1 연결이 끊어졌던 앞의 저장이 저장되었는지 확인하지 못했습니다.\n수정한 내용은 그대로 있습니다. 잠시 후 다시 "
    "저장하면 저장되었는지 먼저 확인하므로 두 번 저장되지 않습니다.");
inline const QString kHeldByLock = QStringLiteral("같은 자료가 데이터베이스 서버에서 잠겨 있어 기다리다가 그만두었습니다.");
inline const QString kHeldByConflict = QStringLiteral("다른 저장과 겹쳐 데이터베이스 서버가 이번 저장을 받지 않았습니다.");
// An earlier send of the save landed, and what was typed since could not
// be written (the reason follows).
inline const QString kSavedNotSince = QStringLiteral(
    "연결이 끊어졌던 앞의 저장은 저장되어 있었습니다. 그 뒤에 고친 내용은 저장하지 못했습니다.");
inline const QString kSavedBeforeCancel = QStringLiteral(
    "저장되었는지 확인하지 못했던 자료가 저장되어 있었습니다.\n저장된 내용을 그대로 두었습니다.");
inline const QString kNotSavedBeforeCancel =
    QStringLiteral("저장되었는지 확인하지 못했던 자료는 저장되지 않았습니다.\n필요하면 다시 입력해 주세요.");
inline const QString kDeletedBeforeCancel =
    QStringLiteral("저장되었는지 확인하지 못했던 자료는 저장되어 있었으나, 다른 사용자가 이 자료를 삭제했습니다.\n"
                   "삭제된 자료는 목록에서 뺐습니다.");
inline const QString kCancelUnconfirmed = QStringLiteral(
    "저장하는 중에 데이터베이스 연결이 끊어져 저장되었는지 아직 확인하지 못한 자료라 취소하지 않았습니다.\n연결이 "
    "돌아온 뒤 다시 저장하거나 취소해 주세요.");
// A set that was never told whose rows it may write writes none.
inline const QString kNoWriteScope =
    QStringLiteral("사용자의 권한과 자료 범위가 정해지지 않아 자료를 저장하거나 삭제할 수 없습니다.");

// Rows from either end of a result whose keys are still being read are read
// by their place (a LIMIT from the start, or in the reversed order from the
// end) up to this far; a place further in waits for the keys.
inline constexpr int kPlaceReach = 4000;

// Hands the memory of a large key list just dropped back to the system
// (freed blocks of the pool threads' heaps stay with the process otherwise).
void give_back_memory();

// A table or column name of the program's constants, quoted so that a name
// that happens to be a keyword works.
QString ident(const QString &name);

// A condition that a column still holds the value read earlier (texts byte
// for byte, NULL and '' alike; floating-point within rounding).
QString unchanged_condition(const QString &column, const QVariant &read, QVariantList &binds);

// The top level of a SELECT: where its clauses start. Quoted texts, quoted
// names, comments and parentheses are stepped over, so that a keyword in a
// value or a subquery does not count.
struct SelectParts
{
    bool plain = false;   // SELECT list FROM from [WHERE where] [ORDER BY ...] and nothing else
    bool ownLimit = false;
    QString list, from, where, order; // order with its "ORDER BY"
    int bindsInList = 0;
    int bindsBeforeOrder = 0;
};
// Quoted texts end as the server of the statement's link reads them: a
// backslash escapes the next character only with `backslashEscapes`
// (backslash_escapes of the link).
SelectParts split_select(const QString &statement, bool backslashEscapes = true);

// The key column as the FROM clause names its table: bare for one table,
// qualified by the table's alias in a join; empty when the table is not found.
QString key_expression(const QString &from, const QString &table, const QString &keyColumn);

// The ORDER BY clause with every item in the other direction; empty when
// there is none or it can't be told apart.
QString reversed_order(const QString &order);

// A statement on the set's own link, through the program's one statement
// path: a lost link is made again and a read run once more.
bool run_on_link(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, const QVariantList &binds,
                 StatementKind kind, QSqlError *error, bool *outcomeUnknown = nullptr);

// The end of a read aside, for a wait in place that gives up after a time.
struct ReadEnd
{
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;

    void finish()
    {
        const std::lock_guard lock(mutex);
        done = true;
        cv.notify_all();
    }
    bool waitFor(int ms)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }
};

// Runs work on a new connection with the parameters of the set's own link
// `owner`; false when that connection could not be opened, or was not tried
// because that link is known down (the reason in *error, where work leaves
// its own). A lost or stalled read tells the owner's link.
bool run_aside(const QString &owner, const LinkParams &params, AsideLink &link,
               const std::function<void(QSqlDatabase &)> &work, QSqlError *error);

// Runs a read on `db` (a connection of a read aside) and takes its rows
// whole; false, with *error, when it failed.
bool read_rows(QSqlDatabase &db, const QString &sql, const QVariantList &binds, QSqlRecord *header,
               QList<QList<QVariant>> *rows, QSqlError *error);

// Milliseconds the window's thread may wait in place for a read aside: as
// long as one of its own statements may take.
inline int wait_in_place_ms(const QSqlDatabase &db)
{
    return 1000 * link_query_timeout(db);
}

} // namespace detail

struct RecordSet::FirstPage
{
    bool connected = false; // false: no second connection, nothing was read
    bool ok = false;
    QSqlRecord header;
    QList<QList<QVariant>> rows;
    QSqlError error;
};

struct RecordSet::KeyList
{
    bool ok = false;
    bool repeated = false;
    SlotList keys;
    QSqlError error;
};

// The key list being read on a connection of its own in the thread pool.
struct RecordSet::KeyJob
{
    QFuture<KeyList> future;
    QFutureWatcher<KeyList> *watcher = nullptr;
    std::shared_ptr<AsideLink> link = std::make_shared<AsideLink>();
    // The number of keys, once the server has sent them (-1 before); the
    // worker's progress report says when to look.
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(-1);
    std::shared_ptr<detail::ReadEnd> end = std::make_shared<detail::ReadEnd>();
};

// The number of rows of a result being read on a connection of its own.
struct RecordSet::CountJob
{
    struct Answer
    {
        int rows = -1; // -1 when it could not be read
        SlotList room; // places without a name for the rows, made aside
    };
    QFuture<Answer> future;
    QFutureWatcher<Answer> *watcher = nullptr;
    std::shared_ptr<AsideLink> link = std::make_shared<AsideLink>();
    std::shared_ptr<detail::ReadEnd> end = std::make_shared<detail::ReadEnd>();
};

} // namespace quorvic
