#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <memory>

namespace quorvic {

struct AsideLink;

// The caller lookup's phone index (table addr_phone_gram, see
// phone_blocks.h) is written by the member table's triggers with every
// member row. A member table restored with the server's own tools (a dump
// loads its rows before it makes its triggers) comes back without it, and
// its callers are no longer found by number. These functions find that and
// make the index again from the member rows.

// How many members the index misses: members without a single index row.
struct PhoneIndexCount
{
    bool ok = false;
    // False when the stamp showed nothing changed since the index was last
    // found whole: nothing was counted and nothing is missing.
    bool counted = true;
    int members = 0;
    int missing = 0;
    // The stamp read before the count (empty when it could not be read).
    QString stamp;
    QString error;
};

// What a rebuild did.
struct PhoneIndexRebuild
{
    bool ok = false;
    int members = 0; // the members whose numbers were indexed
    int rows = 0;    // the index rows written
    QString stamp;   // read after a rebuild that ended well
    QString error;
};

// On the connection given (the calling thread's own).
PhoneIndexCount count_unindexed_members(const QSqlDatabase &db);

// What tells, without reading every member, that the index can't have lost
// members since it was last found whole: the server and database, when the
// member table and the index table were made (a restore with the server's
// tools makes them anew) and when the member table's triggers were made
// (a dump loads the rows before it makes them). Empty (the index must be
// counted) when it can't be read, when the first or the last member by ID
// has no index row (an index emptied by hand), or when the members that
// have index rows are not the members (index rows deleted anywhere, rows
// left of members that are gone), as far as their count, the sum of their
// keys and a fingerprint of the keys tell.
QString phone_index_stamp(const QSqlDatabase &db, QString *error = nullptr);
// Makes the index again from the member rows, as the triggers write it,
// `chunk` members at a time, each in a transaction of its own, so the
// lookup keeps working meanwhile and another workstation's change to a
// member waits for one chunk at most. Index rows of members that are no
// more go too. A set `stop` ends it after the chunk under way (not ok).
PhoneIndexRebuild rebuild_phone_index(const QSqlDatabase &db, int chunk = 2000,
                                      const std::atomic_bool *stop = nullptr);

// Runs the count or the rebuild on a thread of its own, on a connection of
// its own made with the parameters of the one given (bounded like the other
// reads aside: at a million members the count takes far longer than a
// window's statement may), and answers by signal on the thread that asked.
// A count given the stamp of the last check that found the index whole
// counts nothing when the stamp is still the same. One at a time: a request while one runs is
// refused (false). A job that goes away stops a rebuild after its chunk
// under way, ends a count at once, and answers no more.
class PhoneIndexJob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running)

public:
    explicit PhoneIndexJob(QObject *parent = nullptr);
    ~PhoneIndexJob() override;

    bool count(const QSqlDatabase &like, const QString &wholeStamp = QString());
    bool rebuild(const QSqlDatabase &like);
    bool running() const;

signals:
    void counted(const quorvic::PhoneIndexCount &result);
    void rebuilt(const quorvic::PhoneIndexRebuild &result);

private:
    QFutureWatcher<PhoneIndexCount> m_count;
    QFutureWatcher<PhoneIndexRebuild> m_rebuild;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
    // The count under way, and the link that may stop it.
    std::shared_ptr<AsideLink> m_countLink;
    QSqlDatabase m_own;
    // From a request until its answer has been handled.
    bool m_busy = false;
};

} // namespace quorvic
