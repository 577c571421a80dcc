#include "data/phone_index.h"

#include "data/db_link.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvic {

namespace {

// The blocks of the five telephone columns of each member of a range of
// IDs, as the member table's triggers write them: four characters from
// every fourth one of the first twenty, an empty block for a column too
// short to reach it.
const QString kInsertBlocks = QStringLiteral(
    "INSERT IGNORE INTO addr_phone_gram (GRAM, ADDRID)\n"
    "SELECT COALESCE(SUBSTRING(CASE c.n WHEN 1 THEN a.HPHONE WHEN 2 THEN a.TEL1 WHEN 3 THEN a.TEL2 "
    "WHEN 4 THEN a.TEL3 ELSE a.FAX2 END, p.s, 4), ''), a.ID\n"
    "FROM addr a\n"
    "CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) c\n"
    "CROSS JOIN (SELECT 1 AS s UNION ALL SELECT 5 UNION ALL SELECT 9 UNION ALL SELECT 13 UNION ALL SELECT 17) p\n"
    "WHERE a.ID > ? AND a.ID <= ?");

QString error_text(const QSqlError &e)
{
    const QString lost = link_lost_text(e);
    return lost.isEmpty() ? e.text() : lost + QLatin1Char('\n') + e.text();
}

// Runs one statement with its values; false with the reason in *error.
bool run(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, StatementKind kind, const QVariantList &values,
         QString *error)
{
    QSqlError e;
    const bool ok = run_statement(
        db, q, sql, kind,
        [&values](QSqlQuery &query) {
            for (const QVariant &v : values)
                query.addBindValue(v);
        },
        &e);
    if (!ok && error)
        *error = error_text(e);
    return ok;
}

// The first row's values of a read; nothing when it failed.
std::optional<QVariantList> read_row(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                     QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(db, q, sql, StatementKind::Read, values, error))
        return std::nullopt;
    QVariantList row;
    if (q.next()) {
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
    }
    return row;
}

// One range of member IDs, (after, upTo], in a transaction of its own: a
// link lost between its statements fails the range whole, never half done.
bool rebuild_range(const QSqlDatabase &db, qint64 after, qint64 upTo, PhoneIndexRebuild &result)
{
    QSqlQuery q(db);
    QString error;
    const QVariantList range{after, upTo};
    LinkTransaction transaction(db);
    QSqlError e;
    if (!transaction.begin(&e)) {
        result.error = error_with_detail(QString(), e);
        return false;
    }
    const auto fail = [&](const QString &why) {
        transaction.rollback();
        result.error = why;
        return false;
    };
    if (!run(db, q, QStringLiteral("DELETE FROM addr_phone_gram WHERE ADDRID > ? AND ADDRID <= ?"),
             StatementKind::Write, range, &error))
        return fail(error);
    if (!run(db, q, kInsertBlocks, StatementKind::Write, range, &error))
        return fail(error);
    const int rows = q.numRowsAffected();
    const std::optional<QVariantList> members =
        read_row(db, QStringLiteral("SELECT COUNT(*) FROM addr WHERE ID > ? AND ID <= ?"), range, &error);
    if (!members)
        return fail(error);
    if (!transaction.commit(&e))
        return fail(error_with_detail(QString(), e));
    result.rows += qMax(0, rows);
    result.members += members->value(0).toInt();
    return true;
}

// Runs work on a new connection of the calling thread's own with the
// parameters of another link, its statements stoppable through `link`;
// false (the reason in *error) when it could not be made.
template<typename Work>
bool with_own_link(const LinkParams &params, AsideLink &link, Work work, QString *error)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("quorvic_phone_index_%1").arg(counter.fetchAndAddRelaxed(1));
    bool connected = false;
    {
        QSqlDatabase db = add_link(name, params, link_options(kAsideQueryTimeout));
        connected = open_session(db);
        if (connected) {
            if (link.attach(db))
                work(db);
            else if (error)
                *error = QStringLiteral("중단되었습니다.");
            link.detach();
        } else if (error) {
            *error = QStringLiteral("데이터베이스에 연결하지 못했습니다.\n%1").arg(db.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return connected;
}

// Runs work on a thread of the pool, on a connection of its own, unless
// one runs already; the watcher answers on the caller's thread.
template<typename Result, typename Work>
bool start(bool &busy, QFutureWatcher<Result> &watcher, const QSqlDatabase &like,
           const std::shared_ptr<AsideLink> &link, Work work)
{
    if (busy)
        return false;
    busy = true;
    const LinkParams params = link_params(like);
    watcher.setFuture(QtConcurrent::run([params, link, work] {
        Result result;
        with_own_link(params, *link, [&](QSqlDatabase &db) { result = work(db); }, &result.error);
        return result;
    }));
    return true;
}

} // namespace

PhoneIndexCount count_unindexed_members(const QSqlDatabase &db)
{
    PhoneIndexCount result;
    const std::optional<QVariantList> row = read_row(
        db,
        QStringLiteral("SELECT COUNT(*), SUM(NOT EXISTS (SELECT 1 FROM addr_phone_gram g WHERE g.ADDRID = a.ID))\n"
                       "FROM addr a"),
        {}, &result.error);
    if (!row)
        return result;
    result.ok = true;
    result.members = row->value(0).toInt();
    result.missing = row->value(1).toInt();
    return result;
}

QString phone_index_stamp(const QSqlDatabase &db, QString *error)
{
    const std::optional<QVariantList> row = read_row(
        db,
        QStringLiteral(
            "SELECT @@hostname, @@port, DATABASE(),\n"
            "  (SELECT GROUP_CONCAT(TABLE_NAME, ' ', COALESCE(CREATE_TIME, '') ORDER BY TABLE_NAME)\n"
            "   FROM information_schema.TABLES\n"
            "   WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN ('addr', 'addr_phone_gram')),\n"
            "  (SELECT GROUP_CONCAT(TRIGGER_NAME, ' ', CREATED ORDER BY TRIGGER_NAME)\n"
            "   FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = DATABASE() AND EVENT_OBJECT_TABLE = 'addr'),\n"
            "  NOT EXISTS (SELECT 1 FROM addr)\n"
            "  OR (EXISTS (SELECT 1 FROM addr_phone_gram WHERE ADDRID = (SELECT MIN(ID) FROM addr))\n"
            "      AND EXISTS (SELECT 1 FROM addr_phone_gram WHERE ADDRID = (SELECT MAX(ID) FROM addr))),\n"
            // The index's members are the members: as many, with the same
            // sum and the same fingerprint (the XOR of a hash of each key).
            // Rows deleted anywhere in the index leave a member without any;
            // the count alone would take rows left of a deleted member for
            // the missing ones. All three are read from an index alone (the
            // index's members in key order), far less than the count's
            // look-up of every member.
            "  (SELECT COUNT(*), COALESCE(SUM(ID), 0), BIT_XOR(CRC32(ID)) FROM addr)\n"
            "  = (SELECT COUNT(*), COALESCE(SUM(ADDRID), 0), BIT_XOR(CRC32(ADDRID))\n"
            "     FROM (SELECT ADDRID FROM addr_phone_gram GROUP BY ADDRID) members)"),
        {}, error);
    if (!row || row->size() < 7 || !row->at(5).toBool() || !row->at(6).toBool())
        return {};
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        parts << row->at(i).toString();
    return parts.join(QLatin1Char('|'));
}

PhoneIndexRebuild rebuild_phone_index(const QSqlDatabase &db, int chunk, const std::atomic_bool *stop)
{
    PhoneIndexRebuild result;
    chunk = qMax(1, chunk);
    // The IDs of the members and of the index rows, so that rows of members
    // that are no more are reached too.
    const std::optional<QVariantList> bounds = read_row(
        db,
        QStringLiteral("SELECT LEAST(COALESCE((SELECT MIN(ID) FROM addr), 0), "
                       "COALESCE((SELECT MIN(ADDRID) FROM addr_phone_gram), 0)), "
                       "GREATEST(COALESCE((SELECT MAX(ID) FROM addr), 0), "
                       "COALESCE((SELECT MAX(ADDRID) FROM addr_phone_gram), 0))"),
        {}, &result.error);
    if (!bounds)
        return result;
    const qint64 last = bounds->value(1).toLongLong();
    qint64 after = bounds->value(0).toLongLong() - 1;
    const QString nextEnd =
        QStringLiteral("SELECT ID FROM addr WHERE ID > ? ORDER BY ID LIMIT 1 OFFSET %1").arg(chunk - 1);
    while (after < last) {
        if (stop && *stop) {
            result.error = QStringLiteral("중단되었습니다.");
            return result;
        }
        const std::optional<QVariantList> end = read_row(db, nextEnd, {after}, &result.error);
        if (!end)
            return result;
        const qint64 upTo = end->isEmpty() ? last : qMin(last, end->value(0).toLongLong());
        if (!rebuild_range(db, after, upTo, result))
            return result;
        after = upTo;
    }
    result.ok = true;
    result.stamp = phone_index_stamp(db);
    return result;
}

PhoneIndexJob::PhoneIndexJob(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("phoneIndexJob"));
    connect(&m_count, &QFutureWatcher<PhoneIndexCount>::finished, this, [this] {
        m_busy = false;
        m_countLink.reset();
        emit counted(m_count.result());
    });
    connect(&m_rebuild, &QFutureWatcher<PhoneIndexRebuild>::finished, this, [this] {
        m_busy = false;
        emit rebuilt(m_rebuild.result());
    });
}

PhoneIndexJob::~PhoneIndexJob()
{
    // The work holds nothing of this object but the stop flag and the link;
    // it ends on its own thread with its own connection, unwaited for. A
    // count is of no use any more: it ends at once, so that the end of the
    // program does not wait for a count over every member.
    *m_stop = true;
    if (m_countLink)
        m_countLink->stop(m_own);
}

bool PhoneIndexJob::running() const
{
    return m_busy;
}

bool PhoneIndexJob::count(const QSqlDatabase &like, const QString &wholeStamp)
{
    if (m_busy)
        return false;
    m_countLink = std::make_shared<AsideLink>();
    m_own = like;
    return start(m_busy, m_count, like, m_countLink, [wholeStamp](QSqlDatabase &db) {
        // Read before the count: a restore while it runs changes it, and the
        // next start counts again.
        PhoneIndexCount result;
        const QString stamp = phone_index_stamp(db, &result.error);
        // A stamp that can't be read (the link lost or stopped) ends the
        // job: the count would fail the same way, or run after a stop.
        if (stamp.isEmpty() && !result.error.isEmpty())
            return result;
        if (!stamp.isEmpty() && stamp == wholeStamp) {
            result.ok = true;
            result.counted = false;
        } else {
            result = count_unindexed_members(db);
        }
        result.stamp = stamp;
        return result;
    });
}

bool PhoneIndexJob::rebuild(const QSqlDatabase &like)
{
    return start(m_busy, m_rebuild, like, std::make_shared<AsideLink>(),
                 [stop = m_stop](QSqlDatabase &db) { return rebuild_phone_index(db, 2000, stop.get()); });
}

} // namespace quorvic
