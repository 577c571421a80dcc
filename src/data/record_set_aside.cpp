// Reads on connections of their own: the first page read aside and the key
// list of a long result, and how they are stopped and waited for.

#include "data/record_set_internal.h"

#include "data/field_types.h"
#include "data/link_check.h"
#include "data/read_watch.h"

#include <QAtomicInt>
#include <QSqlField>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>
#include <optional>

namespace quorvic {

namespace detail {

// Runs work on a new connection with the parameters of the set's own link
// `owner`; false when that connection could not be opened (the reason in
// *error). Nothing is tried while that link is known down: the read fails
// at once, as the link's own statements do. A read whose connection could
// not be made, or whose statement lost its link or ran out of time (not
// stopped on purpose), tells the owner's link as its own statement would.
bool run_aside(const QString &owner, const LinkParams &params, AsideLink &link,
               const std::function<void(QSqlDatabase &)> &work, QSqlError *error)
{
    QSqlError failure;
    if (link_known_down(owner, &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    static QAtomicInt counter;
    const QString name = QStringLiteral("quorvic_aside_%1").arg(counter.fetchAndAddRelaxed(1));
    bool connected = false;
    {
        // It holds no window: a long read may take longer than the window's
        // own statements may.
        QSqlDatabase db = add_link(name, params, link_options(kAsideQueryTimeout));
        if (open_session(db)) {
            connected = true;
            if (link.attach(db)) {
                work(db);
                if (error)
                    failure = *error;
            }
            link.detach();
        } else {
            failure = db.lastError();
            if (error)
                *error = failure;
        }
        db.close();
        unwatch_link(db);
    }
    QSqlDatabase::removeDatabase(name);
    bool stopped = false;
    {
        const std::lock_guard lock(link.mutex);
        stopped = link.stopped;
    }
    if (!stopped)
        note_lost_read(owner, params, failure, !connected);
    return connected;
}

bool read_rows(QSqlDatabase &db, const QString &sql, const QVariantList &binds, QSqlRecord *header,
               QList<QList<QVariant>> *rows, QSqlError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run_on_link(db, q, sql, binds, StatementKind::Read, error))
        return false;
    *header = q.record();
    const int cols = header->count();
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        rows->append(std::move(row));
    }
    if (q.lastError().isValid()) { // the link broke while the rows came
        *error = q.lastError();
        rows->clear();
        return false;
    }
    return true;
}

} // namespace detail

using namespace detail;

namespace {

// Keys of a result from which on the memory of its read is handed back to
// the system (a smaller one leaves little behind).
constexpr int kKeysWorthATrim = 50000;

// The keys of a result in its order, a whole number key as a number; with
// checkRepeats, whether a key comes twice (a join that repeats rows of the
// keyed table). `counted` learns the number of keys as soon as the server
// has sent them, before they are taken one by one.
void read_keys(QSqlDatabase db, const QString &sql, const QString &wideSql, const QVariantList &binds,
               bool checkRepeats, RecordSet::KeyList *out, const std::function<void(int)> &counted)
{
    QSqlQuery q(db);
    out->ok = run_on_link(db, q, sql, binds, StatementKind::Read, &out->error);
    // The wide statement is for an ORDER BY that names an alias of the select
    // list (unknown column 1054 without it); any other failure (a table gone,
    // a right refused) is the one the user is told, not the wide one's.
    if (!out->ok && !wideSql.isEmpty() && out->error.nativeErrorCode() == QLatin1String("1054"))
        out->ok = run_on_link(db, q, wideSql, binds, StatementKind::Read, &out->error);
    if (!out->ok)
        return;
    out->error = QSqlError();
    if (q.size() >= 0) {
        if (counted)
            counted(q.size());
        out->keys.reserve(q.size());
    }
    const bool numbers = is_whole_number(q.record().field(0));
    while (q.next()) {
        const QVariant v = q.value(0);
        bool number = numbers && !v.isNull();
        const qint64 n = number ? v.toLongLong(&number) : 0;
        if (number)
            out->keys.appendNumber(n);
        else
            out->keys.append(v.toString());
    }
    if (q.lastError().isValid()) { // the link broke while the keys came
        out->ok = false;
        out->error = q.lastError();
        out->keys.clear();
        return;
    }
    // The index of the keys is built here, not by the window's first lookup.
    const bool repeated = out->keys.hasRepeats();
    if (checkRepeats)
        out->repeated = repeated;
}

} // namespace

RecordSet::~RecordSet()
{
    // The reads aside end on their own threads; nothing waits for them.
    stopAsideReads();
}

void RecordSet::stopAsideReads()
{
    if (m_keyJob)
        m_keyJob->link->stop(m_db);
    if (m_openLink)
        m_openLink->stop(m_db);
    if (m_countJob)
        m_countJob->link->stop(m_db);
}

void RecordSet::startFirstPageAside()
{
    auto link = std::make_shared<AsideLink>();
    auto end = std::make_shared<ReadEnd>();
    m_openLink = link;
    m_openEnd = end;
    m_firstPagePending = true;
    const LinkParams params = link_params(m_db);
    const QString owner = m_db.connectionName();
    const QString sql = pagedStatement(0, m_openPage);
    const QVariantList binds = m_binds;
    auto *watcher = new QFutureWatcher<FirstPage>(this);
    m_openWatcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, link] {
        watcher->deleteLater();
        if (m_openWatcher != watcher)
            return; // replaced by a later open, or closed
        m_openWatcher = nullptr;
        m_openLink.reset();
        m_openEnd.reset();
        m_firstPagePending = false;
        FirstPage page = watcher->result();
        takeFirstPage(page);
    });
    // A first page that takes longer than a statement of the set's own link
    // may has met a busy server or a stalled one: the watch (a child of the
    // read's watcher, gone with it) tells them apart while the window
    // answers. A server that is down ends the read at the cost of one wait.
    auto *watch = new ReadWatch(m_db, watcher);
    connect(watch, &ReadWatch::serverDown, this, [this, watcher](const QSqlError &down) {
        if (m_openWatcher != watcher)
            return; // the page came, or the read was stopped or replaced
        stopFirstPage();
        endFirstPage(down, true);
    });
    watcher->setFuture(QtConcurrent::run([owner, params, link, end, sql, binds] {
        // Told when the page is in, also to a wait in place (fetchAll).
        const std::unique_ptr<ReadEnd, void (*)(ReadEnd *)> done(end.get(), [](ReadEnd *e) { e->finish(); });
        FirstPage page;
        page.connected = run_aside(
            owner, params, *link,
            [&page, &sql, &binds](QSqlDatabase &db) {
                page.ok = read_rows(db, sql, binds, &page.header, &page.rows, &page.error);
            },
            &page.error);
        return page;
    }));
}

QDeadlineTimer RecordSet::inPlaceDeadline() const
{
    return QDeadlineTimer(wait_in_place_ms(m_db));
}

// Waits in place for a read aside until the deadline; false, with the
// reason in lastError(), when it is not in by then. While the set's link is
// known down nothing is waited for. A wait that runs out leaves the read
// going, unless the server does not answer a check on a connection of its
// own either (made while the wait lasts): then the set's link is down, as
// after a statement of its own that ran out of time, and the reads aside
// end.
bool RecordSet::waitForRead(ReadEnd &end, const QDeadlineTimer &deadline)
{
    QSqlError down;
    const bool known = link_known_down(m_db.connectionName(), &down);
    const qint64 waitMs = known ? 0 : qMax<qint64>(0, deadline.remainingTime());
    // The server is checked aside while the wait lasts: when it runs out,
    // whether the server is busy or down is known without a second wait.
    std::optional<CheckAhead> ahead;
    if (waitMs > 0)
        ahead.emplace(link_params(m_db), check_ahead_ms(waitMs, link_query_timeout(m_db)));
    if (end.waitFor(int(waitMs)))
        return true;
    if (!known) {
        setError(kStillReading);
        // No time left to check (an earlier wait took it): the read aside
        // goes on, and its own watch tells a down server.
        if (!ahead || ahead->answered(QDeadlineTimer(kCheckGraceMs)))
            return false;
        if (!note_lost_read(m_db.connectionName(), link_params(m_db), server_stalled_error(), true))
            return false;
        link_known_down(m_db.connectionName(), &down);
        stopAsideReads();
    }
    setError(error_with_detail(kReadFailed, down), down);
    return false;
}

// Waits in place for the first page read aside, until the deadline at
// most; false when it is not in by then.
bool RecordSet::waitForFirstPage(const QDeadlineTimer &deadline)
{
    if (!m_firstPagePending)
        return true;
    auto *watcher = static_cast<QFutureWatcher<FirstPage> *>(m_openWatcher);
    if (!watcher || !m_openEnd) {
        setError(kStillReading);
        return false;
    }
    if (!waitForRead(*m_openEnd, deadline))
        return false;
    // Taken here; the watcher's own report of the end is ignored.
    FirstPage page = watcher->future().result();
    m_openWatcher = nullptr;
    m_openLink.reset();
    m_openEnd.reset();
    m_firstPagePending = false;
    takeFirstPage(page);
    return isOpen();
}

// Ends the first page being read aside (if any); its rows belong to no
// open statement any more.
void RecordSet::stopFirstPage()
{
    if (!m_firstPagePending)
        return;
    if (m_openLink)
        m_openLink->stop(m_db);
    m_openLink.reset();
    m_openEnd.reset();
    m_openWatcher = nullptr; // its end is ignored
    m_firstPagePending = false;
}

void RecordSet::startKeyRead()
{
    m_keysPending = true;
    m_keyJob = std::make_unique<KeyJob>();
    const LinkParams params = link_params(m_db);
    const QString owner = m_db.connectionName();
    const QString sql = m_keySql;
    const QString wide = m_keySqlWide;
    const QVariantList binds = m_binds;
    const bool checkRepeats = m_keysMayRepeat;
    const std::shared_ptr<AsideLink> link = m_keyJob->link;
    const std::shared_ptr<std::atomic<int>> counted = m_keyJob->count;
    const std::shared_ptr<ReadEnd> end = m_keyJob->end;
    m_keyJob->future = QtConcurrent::run([owner, params, link, sql, wide, binds, checkRepeats, counted,
                                          end](QPromise<KeyList> &promise) {
        KeyList result;
        int served = 0;
        run_aside(
            owner, params, *link,
            [&](QSqlDatabase &db) {
                read_keys(db, sql, wide, binds, checkRepeats, &result,
                          [&promise, &counted, &served, checkRepeats](int rows) {
                    served = rows;
                    // A count that may hold a key twice is no row count.
                    if (checkRepeats)
                        return;
                    counted->store(rows);
                    promise.setProgressRange(0, INT_MAX);
                    promise.setProgressValue(INT_MAX - 1);
                });
            },
            &result.error);
        // The driver held the whole result while the keys were taken from
        // it (tens of MiB at a million rows); freed by now, that memory
        // stays with this pool thread's heap unless it is handed back, and
        // every reopen of a long list would leave the program that much
        // larger.
        if (served >= kKeysWorthATrim)
            give_back_memory();
        promise.addResult(std::move(result));
        end->finish();
    });
    m_keyJob->watcher = new QFutureWatcher<KeyList>(this);
    KeyJob *job = m_keyJob.get();
    connect(m_keyJob->watcher, &QFutureWatcherBase::progressValueChanged, this, [this, job] {
        if (m_keyJob.get() == job && job->count->load() >= 0)
            keyCountRead(job->count->load());
    });
    connect(m_keyJob->watcher, &QFutureWatcherBase::finished, this, [this, job] {
        if (m_keyJob.get() == job)
            settleKeys();
    });
    m_keyJob->watcher->setFuture(m_keyJob->future);
}

// Ends the key read under way (if any); its keys are of no use any more:
// the server ends the statement, and the worker's connection goes with it,
// on the worker's thread: nothing waits for it here.
void RecordSet::dropKeyJob()
{
    if (!m_keyJob)
        return;
    m_keyJob->link->stop(m_db);
    m_keyJob->watcher->disconnect(this);
    m_keyJob->watcher->deleteLater();
    m_keyJob.reset();
}

// Waits in place for the keys under way, until the deadline at most; false
// (lastError() says so) when they are not in by then.
bool RecordSet::waitForKeys(const QDeadlineTimer &deadline)
{
    if (!m_keysPending || !m_keyJob)
        return true;
    if (!waitForRead(*m_keyJob->end, deadline))
        return false;
    settleKeys();
    return true;
}

// Takes the key list once it is read (the read's end, or waitForKeys).
void RecordSet::settleKeys()
{
    if (!m_keysPending || !m_keyJob || !m_keyJob->end->waitFor(0))
        return;
    std::unique_ptr<KeyJob> job = std::move(m_keyJob);
    job->watcher->disconnect(this);
    job->watcher->deleteLater();
    KeyList keys = job->future.takeResult();
    job.reset();
    m_keysPending = false;
    takeKeys(keys);
    if (m_lastWanted) {
        m_lastWanted = false;
        last();
    }
}

bool RecordSet::isCountPending() const
{
    return isOpen() && m_keysPending && m_countEarly < 0;
}

// The number of rows of the statement being opened, read beside its first
// page: a COUNT(*) is answered long before the keys of a large result have
// all crossed the wire.
void RecordSet::startCountRead(const QString &sql, const QVariantList &binds)
{
    dropCountJob();
    m_countJob = std::make_unique<CountJob>();
    const LinkParams params = link_params(m_db);
    const QString owner = m_db.connectionName();
    const std::shared_ptr<AsideLink> link = m_countJob->link;
    const std::shared_ptr<ReadEnd> end = m_countJob->end;
    // Places for the rows beyond those read so far: slack for the rows a
    // set may hold beside them (a row being added, rows added meanwhile).
    const int slack = qMax(1024, 2 * m_pageSize);
    m_countJob->future = QtConcurrent::run([owner, params, link, end, sql, binds, slack] {
        int rows = -1;
        QSqlError error;
        run_aside(
            owner, params, *link,
            [&](QSqlDatabase &db) {
                QSqlQuery q(db);
                if (!run_on_link(db, q, sql, binds, StatementKind::Read, &error) || !q.next())
                    return;
                bool ok = false;
                const qlonglong n = q.value(0).toLongLong(&ok);
                if (ok && n >= 0 && n <= INT_MAX)
                    rows = int(n);
            },
            &error);
        CountJob::Answer answer;
        answer.rows = rows;
        // The memory of a million places is touched here, not on the
        // window's thread (where faulting it in can take a tenth of a
        // second on a busy machine).
        if (rows > 0)
            answer.room.appendUnknown(qsizetype(rows) + slack);
        end->finish();
        return answer;
    });
    m_countJob->watcher = new QFutureWatcher<CountJob::Answer>(this);
    CountJob *job = m_countJob.get();
    connect(m_countJob->watcher, &QFutureWatcherBase::finished, this, [this, job] {
        if (m_countJob.get() == job)
            takeCount();
    });
    m_countJob->watcher->setFuture(m_countJob->future);
}

// Takes the number once it is read: the rows not read yet take their
// places. One that could not be read changes nothing (the keys tell it).
void RecordSet::takeCount()
{
    if (!m_countJob || !m_countJob->end->waitFor(0))
        return;
    std::unique_ptr<CountJob> job = std::move(m_countJob);
    job->watcher->disconnect(this);
    job->watcher->deleteLater();
    CountJob::Answer answer = job->future.takeResult();
    job.reset();
    if (answer.rows >= 0 && m_keysPending && !m_keysMayRepeat)
        keyCountRead(answer.rows, std::move(answer.room));
    emit countReadEnded();
}

void RecordSet::dropCountJob()
{
    if (!m_countJob)
        return;
    m_countJob->link->stop(m_db);
    m_countJob->watcher->disconnect(this);
    m_countJob->watcher->deleteLater();
    m_countJob.reset();
}

} // namespace quorvic
