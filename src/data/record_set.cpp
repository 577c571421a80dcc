#include "data/record_set.h"

#include "base/clock.h"
#include "base/oid_text.h"
#include "data/db_link.h"
#include "data/field_types.h"
#include "data/session_user.h"

#include <QAtomicInt>
#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace quorvic {

namespace {

const QString kReadFailed = QStringLiteral("자료를 읽지 못했습니다.");
const QString kSaveFailed = QStringLiteral("자료를 저장하지 못했습니다.");
const QString kDeleteFailed = QStringLiteral("자료를 삭제하지 못했습니다.");
const QString kNoEditRight = QStringLiteral("자료를 수정할 권한이 없습니다.");
const QString kNoDeleteRight = QStringLiteral("자료를 삭제할 권한이 없습니다.");
const QString kChangedMeanwhile = QStringLiteral(
    "다른 사용자가 이 자료를 먼저 수정하여 저장하지 못했습니다.\n지금 저장되어 있는 내용을 다시 읽었습니다. "
    "확인하신 후 다시 수정하십시오.");
const QString kGoneOnSave =
    QStringLiteral("다른 사용자가 이 자료를 삭제하여 저장하지 못했습니다.\n삭제된 자료는 목록에서 뺐습니다.");
const QString kGoneOnDelete = QStringLiteral("이미 다른 사용자가 삭제한 자료입니다.\n목록에서 뺐습니다.");
const QString kOutOfScope = QStringLiteral("이 자료를 바꿀 권한이 없습니다.");
const QString kGoneOnEdit = QStringLiteral("다른 사용자가 이 자료를 삭제하여 수정할 수 없습니다.");
const QString kStillReading = QStringLiteral("자료를 읽는 중입니다. 잠시 후 다시 하십시오.");
const QString kDeleteUnknown = QStringLiteral(
    "삭제하는 중에 데이터베이스 연결이 끊어져 삭제되었는지 확인하지 못했습니다.\n연결이 돌아온 뒤 목록을 다시 "
    "읽어 확인하십시오.");
const QString kOutcomeUnknown = QStringLiteral(
    "저장하는 중에 데이터베이스 연결이 끊어져 저장되었는지 확인하지 못했습니다.\n수정한 내용은 그대로 "
    "있습니다. 연결이 돌아온 뒤 다시 저장하면 저장되었는지 먼저 확인하므로 두 번 저장되지 않습니다.");
// A set that was never told whose rows it may write writes none.
const QString kNoWriteScope =
    QStringLiteral("사용자의 권한과 자료 범위가 정해지지 않아 자료를 저장하거나 삭제할 수 없습니다.");

// Rows from either end of a result whose keys are still being read are read
// by their place (a LIMIT from the start, or in the reversed order from the
// end) up to this far; a place further in waits for the keys.
constexpr int kPlaceReach = 4000;

// Hands the memory of a large key list just dropped back to the system
// (freed blocks of the pool threads' heaps stay with the process otherwise).
void give_back_memory()
{
    malloc_trim(0);
}

// Table and column names come from the program's constants; they are still
// quoted so that a name that happens to be a keyword works.
QString ident(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

// A condition that a column still holds the value read earlier. Texts
// compare with NULL and '' alike (the driver may give either for an empty
// column), and byte for byte: the column's collation would take another
// user's change of case or of trailing blanks for no change at all.
// Floating-point columns compare within rounding of their text form.
QString unchanged_condition(const QString &column, const QVariant &read, QVariantList &binds)
{
    const QString c = ident(column);
    switch (read.typeId()) {
    case QMetaType::QString:
        binds << (read.isNull() ? QStringLiteral("") : read.toString());
        return QStringLiteral("CAST(CONVERT(COALESCE(%1, '') USING utf8mb4) AS BINARY) "
                              "= CAST(CONVERT(? USING utf8mb4) AS BINARY)")
            .arg(c);
    case QMetaType::Double:
    case QMetaType::Float:
        if (read.isNull())
            return QStringLiteral("%1 IS NULL").arg(c);
        binds << read << read;
        return QStringLiteral("ABS(%1 - ?) <= 1e-9 * GREATEST(1, ABS(?))").arg(c);
    default:
        binds << read;
        return QStringLiteral("%1 <=> ?").arg(c);
    }
}

} // namespace

RecordSet::RecordSet(const QSqlDatabase &db, QObject *parent) : QObject(parent), m_db(db)
{
    qRegisterMetaType<quorvic::RecordState>();
    connect(LinkMonitor::instance(), &LinkMonitor::linkChanged, this,
            [this](const QString &connection, bool up) { linkChanged(connection, up); });
}

// The set's link is back: rows that could not be read while it was down
// are read as they are shown again.
void RecordSet::linkChanged(const QString &connection, bool up)
{
    if (!up || connection != m_db.connectionName() || !m_readsHeld)
        return;
    m_readsHeld = false;
    if (isOpen())
        emit rowsNamed();
}


void RecordSet::setTable(const QString &table)
{
    m_table = table;
    m_tableInfoRead = false;
    m_tableColumns.clear();
    m_columnWidths.clear();
}

void RecordSet::setWriteScope(const QString &column, const QVariant &value)
{
    m_scopeColumn = column;
    m_scopeValue = value;
    m_writeScopeGiven = true;
}

bool RecordSet::refuseWithoutScope()
{
    if (m_writeScopeGiven)
        return false;
    setError(kNoWriteScope);
    return true;
}

bool RecordSet::scopeApplies()
{
    return !m_scopeColumn.isEmpty() && tableColumns().contains(m_scopeColumn, Qt::CaseInsensitive);
}

void RecordSet::setKeyColumn(const QString &column)
{
    m_keyColumn = column;
}

void RecordSet::setPageSize(int rows)
{
    m_pageSize = qMax(0, rows);
}

void RecordSet::setKeyMaker(KeyMaker maker, int attempts, const QString &column)
{
    m_keyMaker = std::move(maker);
    m_keyMakerColumn = column;
    m_keyAttempts = qMax(1, attempts);
}

void RecordSet::setState(RecordState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void RecordSet::setError(const QString &text, const QSqlError &e)
{
    m_lastError = text;
    m_lastSqlError = e;
}

bool RecordSet::isModified() const
{
    return isEditing() && m_dirty;
}

// ---------------------------------------------------------------- statement parts

namespace {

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

SelectParts split_select(const QString &statement)
{
    SelectParts parts;
    QString sql = statement.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    struct Word
    {
        QString text;
        int pos;
    };
    QList<Word> words;
    QList<int> marks;
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            int j = i + 1;
            for (; j < n; ++j) {
                if (c != QLatin1Char('`') && sql.at(j) == QLatin1Char('\\')) {
                    ++j;
                    continue;
                }
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j;
            continue;
        }
        if ((c == QLatin1Char('-') && i + 2 < n && sql.at(i + 1) == QLatin1Char('-') && sql.at(i + 2).isSpace())
            || c == QLatin1Char('#')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char('?')) {
            marks << i;
        } else if ((c.isLetter() || c == QLatin1Char('_'))
                   && (i == 0
                       || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_')
                            || sql.at(i - 1) == QLatin1Char('.') || sql.at(i - 1) == QLatin1Char('@')))) {
            int j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            if (depth == 0)
                words.append({sql.mid(i, j - i).toUpper(), i});
            i = j - 1;
        }
    }
    static const QStringList clauses = {
        QStringLiteral("FROM"),   QStringLiteral("WHERE"),     QStringLiteral("GROUP"),   QStringLiteral("HAVING"),
        QStringLiteral("ORDER"),  QStringLiteral("LIMIT"),     QStringLiteral("UNION"),   QStringLiteral("INTERSECT"),
        QStringLiteral("EXCEPT"), QStringLiteral("WINDOW"),    QStringLiteral("INTO"),    QStringLiteral("FOR"),
        QStringLiteral("LOCK"),   QStringLiteral("PROCEDURE"), QStringLiteral("OFFSET"),  QStringLiteral("FETCH")};
    if (words.isEmpty() || words.first().text != QLatin1String("SELECT") || words.first().pos != 0)
        return parts;
    QList<Word> found;
    for (const Word &w : std::as_const(words)) {
        if (clauses.contains(w.text))
            found.append(w);
        if (w.text == QLatin1String("LIMIT"))
            parts.ownLimit = true;
    }
    if (words.size() > 1
        && (words.at(1).text == QLatin1String("DISTINCT") || words.at(1).text == QLatin1String("DISTINCTROW")))
        return parts;
    // FROM, then WHERE and ORDER at most once each, in that order.
    if (found.isEmpty() || found.first().text != QLatin1String("FROM"))
        return parts;
    int fromPos = found.first().pos, wherePos = -1, orderPos = -1;
    for (int k = 1; k < found.size(); ++k) {
        const Word &w = found.at(k);
        if (w.text == QLatin1String("WHERE") && wherePos < 0 && orderPos < 0)
            wherePos = w.pos;
        else if (w.text == QLatin1String("ORDER") && orderPos < 0)
            orderPos = w.pos;
        else
            return parts;
    }
    const int fromEnd = wherePos >= 0 ? wherePos : (orderPos >= 0 ? orderPos : n);
    parts.list = sql.mid(6, fromPos - 6).trimmed();
    parts.from = sql.mid(fromPos + 4, fromEnd - fromPos - 4).trimmed();
    if (wherePos >= 0)
        parts.where = sql.mid(wherePos + 5, (orderPos >= 0 ? orderPos : n) - wherePos - 5).trimmed();
    if (orderPos >= 0)
        parts.order = sql.mid(orderPos).trimmed();
    for (int m : std::as_const(marks)) {
        if (m < fromPos)
            ++parts.bindsInList;
        if (orderPos < 0 || m < orderPos)
            ++parts.bindsBeforeOrder;
    }
    parts.plain = !parts.list.isEmpty() && !parts.from.isEmpty();
    return parts;
}

// The key column as the FROM clause names its table: bare for one table,
// qualified by the table's alias in a join; empty when the table is not found.
QString key_expression(const QString &from, const QString &table, const QString &keyColumn)
{
    static const QRegularExpression joined(QStringLiteral("\\bJOIN\\b|,"), QRegularExpression::CaseInsensitiveOption);
    const QString key = ident(keyColumn);
    if (!joined.match(from).hasMatch())
        return key;
    if (table.isEmpty())
        return {};
    const QRegularExpression named(QStringLiteral("(?:^|[\\s,(])`?%1`?(?:\\s+(?:AS\\s+)?`?(\\w+)`?)?")
                                       .arg(QRegularExpression::escape(table)),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = named.match(from);
    if (!m.hasMatch())
        return {};
    static const QStringList notAlias = {
        QStringLiteral("JOIN"),  QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),         QStringLiteral("INNER"),
        QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("NATURAL"),
        QStringLiteral("ON"),    QStringLiteral("USING"), QStringLiteral("USE"),           QStringLiteral("FORCE"),
        QStringLiteral("IGNORE")};
    const QString alias = m.captured(1);
    const QString qualifier = (alias.isEmpty() || notAlias.contains(alias.toUpper())) ? table : alias;
    return ident(qualifier) + QLatin1Char('.') + key;
}

// The ORDER BY clause with every item in the other direction; empty when
// there is none or it can't be told apart.
QString reversed_order(const QString &order)
{
    static const QRegularExpression head(QStringLiteral("^ORDER\\s+BY\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(order);
    if (!m.hasMatch())
        return {};
    const QString items = order.mid(m.capturedLength());
    QStringList parts;
    int depth = 0;
    int start = 0;
    QChar quote;
    for (int i = 0; i < items.size(); ++i) {
        const QChar c = items.at(i);
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts << items.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    if (!quote.isNull() || depth != 0)
        return {};
    parts << items.mid(start).trimmed();
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList flipped;
    for (QString item : std::as_const(parts)) {
        if (item.isEmpty())
            return {};
        const QRegularExpressionMatch d = direction.match(item);
        const bool descending = d.hasMatch() && d.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        if (d.hasMatch())
            item.chop(d.capturedLength());
        flipped << item + (descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return QStringLiteral("ORDER BY ") + flipped.join(QStringLiteral(", "));
}

struct ConnectionParams
{
    QString driver, host, database, user, password, options;
    int port = -1;
};

ConnectionParams params_of(const QSqlDatabase &db)
{
    return {db.driverName(), db.hostName(), db.databaseName(), db.userName(), db.password(), db.connectOptions(),
            db.port()};
}

// A statement on the set's own link, through the program's one statement
// path: a lost link is made again and a read run once more.
bool run_on_link(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, const QVariantList &binds,
                 StatementKind kind, QSqlError *error, bool *outcomeUnknown = nullptr)
{
    q.setForwardOnly(true);
    std::function<void(QSqlQuery &)> bind;
    if (!binds.isEmpty()) {
        bind = [&binds](QSqlQuery &query) {
            for (const QVariant &v : binds)
                query.addBindValue(v);
        };
    }
    return run_statement(db, q, sql, kind, bind, error, outcomeUnknown);
}

} // namespace

namespace detail {

// A statement run on a connection of its own in the thread pool, which the
// set can stop when its result is of no use any more: the server is asked
// to end the statement (KILL QUERY on the set's own connection; a user may
// end the statements of his own connections), so a search replaced by the
// next one does not hold the window until the server has finished it.
struct AsideLink
{
    std::mutex mutex;
    qint64 connectionId = 0;
    int socket = -1;
    QString connection;
    bool stopped = false;

    // Notes the server's id of the connection and its socket; false when
    // already stopped.
    bool attach(QSqlDatabase &db)
    {
        QSqlQuery q(db);
        const qint64 id =
            run_statement(db, q, QStringLiteral("SELECT CONNECTION_ID()"), StatementKind::Read) && q.next()
                ? q.value(0).toLongLong()
                : 0;
        const std::lock_guard lock(mutex);
        connectionId = id;
        socket = link_socket(db);
        connection = db.connectionName();
        return !stopped;
    }
    // Before the connection closes: its socket is no longer ours to stop.
    void detach()
    {
        const std::lock_guard lock(mutex);
        connectionId = 0;
        socket = -1;
        connection.clear();
    }
    // Ends the statement running aside without waiting for it: its socket is
    // shut down, so the thread that waits on it goes on at once, and the
    // server is asked to end the statement (KILL QUERY on the set's own
    // connection; a user may end the statements of his own connections)
    // unless that link is known down.
    void stop(const QSqlDatabase &own)
    {
        qint64 id = 0;
        {
            const std::lock_guard lock(mutex);
            stopped = true;
            id = connectionId;
            // Under the lock: the connection can't close (and its socket
            // number go to another link) meanwhile. Its statement is not
            // run again on a new link either.
            interrupt_link(connection, socket);
        }
        if (id > 0 && link_usable(own) && !link_known_down(own)) {
            QSqlQuery q(own);
            run_statement(own, q, QStringLiteral("KILL QUERY %1").arg(id), StatementKind::Write);
        }
    }
};

} // namespace detail

namespace {

// Runs work on a new connection with the parameters of the set's own;
// false when that connection could not be opened (the reason in *error).
bool run_aside(const ConnectionParams &params, detail::AsideLink &link,
               const std::function<void(QSqlDatabase &)> &work, QSqlError *error)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("quorvic_aside_%1").arg(counter.fetchAndAddRelaxed(1));
    bool connected = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(params.driver, name);
        db.setHostName(params.host);
        db.setPort(params.port);
        db.setDatabaseName(params.database);
        db.setUserName(params.user);
        db.setPassword(params.password);
        // It holds no window: a long read may take longer than the window's
        // own statements may.
        db.setConnectOptions(link_options(kAsideQueryTimeout));
        if (db.open()) {
            connected = true;
            if (link.attach(db))
                work(db);
            link.detach();
        } else if (error) {
            *error = db.lastError();
        }
        db.close();
        unwatch_link(db);
    }
    QSqlDatabase::removeDatabase(name);
    return connected;
}

} // namespace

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

namespace {

// The keys of a result in its order, a whole number key as a number; with
// checkRepeats, whether a key comes twice (a join that repeats rows of the
// keyed table). `counted` learns the number of keys as soon as the server
// has sent them, before they are taken one by one.
void read_keys(QSqlDatabase db, const QString &sql, const QString &wideSql, const QVariantList &binds,
               bool checkRepeats, RecordSet::KeyList *out, const std::function<void(int)> &counted)
{
    QSqlQuery q(db);
    out->ok = run_on_link(db, q, sql, binds, StatementKind::Read, &out->error);
    if (!out->ok && !wideSql.isEmpty() && !is_link_lost(out->error))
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
    if (checkRepeats)
        out->repeated = out->keys.hasRepeats();
}

} // namespace

namespace detail {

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

} // namespace detail

namespace {

using detail::ReadEnd;

// Milliseconds the window's thread may wait in place for a read aside: as
// long as one of its own statements may take.
int wait_in_place_ms(const QSqlDatabase &db)
{
    return 1000 * link_query_timeout(db);
}

} // namespace

// The key list being read on a connection of its own in the thread pool.
struct RecordSet::KeyJob
{
    QFuture<KeyList> future;
    QFutureWatcher<KeyList> *watcher = nullptr;
    std::shared_ptr<detail::AsideLink> link = std::make_shared<detail::AsideLink>();
    // The number of keys, once the server has sent them (-1 before); the
    // worker's progress report says when to look.
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(-1);
    std::shared_ptr<ReadEnd> end = std::make_shared<ReadEnd>();
};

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
}

void RecordSet::startFirstPageAside()
{
    auto link = std::make_shared<detail::AsideLink>();
    auto end = std::make_shared<ReadEnd>();
    m_openLink = link;
    m_openEnd = end;
    m_firstPagePending = true;
    const ConnectionParams params = params_of(m_db);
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
    watcher->setFuture(QtConcurrent::run([params, link, end, sql, binds] {
        // Told when the page is in, also to a wait in place (fetchAll).
        const std::unique_ptr<ReadEnd, void (*)(ReadEnd *)> done(end.get(), [](ReadEnd *e) { e->finish(); });
        FirstPage page;
        page.connected = run_aside(
            params, *link,
            [&page, &sql, &binds](QSqlDatabase &db) {
                QSqlQuery q(db);
                if (!run_on_link(db, q, sql, binds, StatementKind::Read, &page.error))
                    return;
                page.header = q.record();
                const int cols = page.header.count();
                while (q.next()) {
                    QList<QVariant> row;
                    row.reserve(cols);
                    for (int i = 0; i < cols; ++i)
                        row.append(q.value(i));
                    page.rows.append(std::move(row));
                }
                page.ok = true;
            },
            &page.error);
        return page;
    }));
}

// Waits in place for the first page read aside, at most as long as one
// statement of the set's own link may take; false when it is not in by then.
bool RecordSet::waitForFirstPage()
{
    if (!m_firstPagePending)
        return true;
    auto *watcher = static_cast<QFutureWatcher<FirstPage> *>(m_openWatcher);
    if (!watcher || !m_openEnd || !m_openEnd->waitFor(wait_in_place_ms(m_db))) {
        setError(kStillReading);
        return false;
    }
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

// ---------------------------------------------------------------- reading

QString RecordSet::pagedStatement(int offset, int limit) const
{
    QString sql = m_select.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    if (limit <= 0 && offset <= 0)
        return sql;
    // The rest of the result from offset on (MariaDB's way to say "no limit").
    if (limit <= 0)
        return sql + QStringLiteral(" LIMIT %1, 18446744073709551615").arg(offset);
    return sql + QStringLiteral(" LIMIT %1, %2").arg(offset).arg(limit);
}

bool RecordSet::runSelect(QSqlQuery &q, const QString &sql, QString *error)
{
    QSqlError e;
    const bool ok = run_on_link(m_db, q, sql, m_binds, StatementKind::Read, &e);
    if (!ok) {
        setError(error_with_detail(kReadFailed, e), e);
        if (error)
            *error = m_lastError;
    }
    return ok;
}

int RecordSet::takeRows(QSqlQuery &q, QList<QList<QVariant>> &out)
{
    const int cols = m_header.count();
    const int keyIdx = m_header.indexOf(m_keyColumn);
    int read = 0;
    while (q.next()) {
        ++read;
        QList<QVariant> row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        if (admitRow(row, keyIdx))
            out.append(std::move(row));
    }
    return read;
}

bool RecordSet::admitRow(const Row &row, int keyIndex)
{
    if (keyIndex < 0)
        return true;
    const QString key = row.at(keyIndex).toString();
    // A row added or moved by a write since the last page may come again at
    // the page boundary; it is held already.
    if (m_keysSeen.contains(key))
        return false;
    m_keysSeen.insert(key);
    return true;
}

QString RecordSet::newSlot(bool inserted)
{
    return QChar(inserted ? 2 : 1) + QString::number(++m_serial);
}

bool RecordSet::isOwnSlot(const QString &slot) const
{
    return !slot.isEmpty() && (slot.at(0) == QChar(1) || slot.at(0) == QChar(2));
}

void RecordSet::insertSlot(int pos, const QString &slot, const Row &row)
{
    m_slots.insert(pos, slot);
    m_cache.insert(slot, row);
}

void RecordSet::removeSlot(int pos)
{
    const QString slot = m_slots.at(pos);
    if (m_keysPending && !isOwnSlot(slot) && !slot.isEmpty())
        m_droppedKeys.insert(slot); // the key list being read may still hold it
    else if (m_keysPending && isOwnSlot(slot) && slot.at(0) == QChar(1))
        m_droppedKeys.insert(keyText(m_cache.value(slot)));
    m_cache.remove(slot);
    m_slots.removeAt(pos);
}

void RecordSet::putRow(int pos, const Row &row)
{
    const QString slot = m_slots.at(pos);
    if (m_windowed) {
        // A keyed result holds a row under its key; a new row gets its key
        // when it is posted.
        const QString key = keyText(row);
        if (!key.isEmpty() && key != slot) {
            m_cache.remove(slot);
            m_slots.set(pos, key);
            if (m_keysPending && isOwnSlot(slot))
                m_addedKeys.append(key); // a new row, after the key list being read
            m_cache.insert(key, row);
            m_batches.push_back(QStringList{key});
            ++m_batchedRows;
            return;
        }
    }
    m_cache.insert(slot, row);
}

RecordSet::Row RecordSet::rowAt(int pos) const
{
    if (pos < 0 || pos >= m_slots.size())
        return {};
    if (m_slots.isUnknown(pos) && !readByPlace(pos))
        return Row(fieldCount()); // shown empty until its key is in
    auto it = m_cache.constFind(m_slots.at(pos));
    if (it == m_cache.constEnd() && m_windowed) {
        readAround(pos);
        it = m_cache.constFind(m_slots.at(pos));
    }
    return it == m_cache.constEnd() ? Row(fieldCount()) : *it;
}

// Reads the page of rows around pos that are not held, by key, in one
// statement; rows another workstation deleted meanwhile read as empty.
void RecordSet::readAround(int pos) const
{
    // A read that failed is not tried again cell by cell: the rows show
    // empty until the link is back (rowsNamed) or the set is read again.
    if (m_readsHeld)
        return;
    const int page = m_pageSize > 0 ? m_pageSize : 200;
    const int first = pos - pos % page;
    const int end = qMin(first + page, int(m_slots.size()));
    QStringList keys;
    for (int i = first; i < end; ++i) {
        if (m_slots.isUnknown(i))
            continue;
        const QString slot = m_slots.at(i);
        if (!isOwnSlot(slot) && !m_cache.contains(slot))
            keys.append(slot);
    }
    if (keys.isEmpty())
        return;
    QString sql = m_rowSqlHead;
    sql += QStringLiteral("?");
    sql += QStringLiteral(", ?").repeated(keys.size() - 1);
    sql += QLatin1Char(')');
    QVariantList binds = m_rowBinds;
    for (const QString &k : std::as_const(keys))
        binds.append(k);
    QSqlQuery q(m_db);
    auto *self = const_cast<RecordSet *>(this);
    QSqlError e;
    if (!run_on_link(m_db, q, sql, binds, StatementKind::Read, &e)) {
        self->setError(error_with_detail(kReadFailed, e), e);
        m_readsHeld = true;
        return;
    }
    const int cols = m_header.count();
    QSet<QString> missing(keys.cbegin(), keys.cend());
    while (q.next()) {
        Row row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        const QString key = keyText(row);
        if (missing.remove(key))
            m_cache.insert(key, row);
    }
    for (const QString &k : std::as_const(missing))
        m_cache.insert(k, Row(cols));
    m_batches.push_back(keys);
    m_batchedRows += keys.size();
    trimCache();
}

// Drops the pages read longest ago while more rows than the cache allows are
// held; the page just read stays.
void RecordSet::trimCache() const
{
    while (m_batchedRows > m_cacheRows && m_batches.size() > 1) {
        for (const QString &k : std::as_const(m_batches.front()))
            m_cache.remove(k);
        m_batchedRows -= m_batches.front().size();
        m_batches.pop_front();
    }
}

bool RecordSet::readPage(int limit, QString *error)
{
    QSqlQuery q(m_db);
    if (!runSelect(q, pagedStatement(m_dbOffset, limit), error))
        return false;
    if (m_header.isEmpty())
        m_header = q.record();
    QList<QList<QVariant>> page;
    const int read = takeRows(q, page);
    m_dbOffset += read;
    if (limit <= 0 || read < limit)
        m_atEnd = true;
    if (!page.isEmpty()) {
        // A new row being inserted stays the last row shown.
        int at = int(m_slots.size());
        if (m_state == RecordState::Insert && m_current == at - 1)
            at = m_current;
        emit rowsAboutToBeInserted(at, at + int(page.size()) - 1);
        for (int i = 0; i < page.size(); ++i)
            insertSlot(at + i, newSlot(false), page.at(i));
        if (m_current >= at)
            m_current += int(page.size());
        emit rowsInserted();
    }
    return true;
}

bool RecordSet::open(const QString &select, const QVariantList &binds)
{
    return openStatement(select, binds, false, m_readAside);
}

bool RecordSet::openStatement(const QString &selectText, const QVariantList &bindValues, bool keepMarks, bool aside)
{
    // Copies: the caller may hand the set's own statement, which close() forgets.
    const QString select = selectText;
    const QVariantList binds = bindValues;
    const QSet<QString> marks = keepMarks ? m_marks : QSet<QString>();
    // An open still reading its first page aside is replaced by this one.
    stopFirstPage();
    close();
    emit aboutToReset();
    m_select = select;
    m_binds = binds;
    m_lastSelect = select;
    m_lastBinds = binds;
    m_marks = marks;
    const SelectParts parts = split_select(select);
    // A statement that limits itself is read whole: paging it would put a
    // second LIMIT behind its own.
    m_openPage = parts.ownLimit ? 0 : m_pageSize;
    forgetRows();
    m_dbOffset = 0;
    m_atEnd = false;
    m_reverseSqlHead.clear();
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    m_readsHeld = false;

    if (aside) {
        // Open and empty until the page is in; the window answers meanwhile.
        startFirstPageAside();
        m_current = -1;
        m_bof = m_eof = true;
        m_state = RecordState::Browse;
        emit resetDone();
        emit stateChanged(m_state);
        emit currentRowChanged(m_current);
        return true;
    }
    QSqlQuery q(m_db);
    QString err;
    if (!runSelect(q, pagedStatement(0, m_openPage), &err)) {
        m_select.clear();
        m_atEnd = true;
        emit resetDone();
        return false;
    }
    m_header = q.record();
    QList<QList<QVariant>> page;
    const int read = takeRows(q, page);
    for (const Row &row : std::as_const(page))
        insertSlot(int(m_slots.size()), newSlot(false), row);
    m_dbOffset = read;
    m_atEnd = m_openPage <= 0 || read < m_openPage;
    // A bound reset: the model learns the rows of the first page at reset.
    finishOpen(false);
    return true;
}

void RecordSet::takeFirstPage(FirstPage &page)
{
    if (!isOpen())
        return;
    if (!page.connected || !page.ok) {
        // Nothing to show: the set closes and says why.
        setError(error_with_detail(kReadFailed, page.error), page.error);
        const QString tried = m_lastSelect;
        const QVariantList triedBinds = m_lastBinds;
        close();
        m_lastSelect = tried;
        m_lastBinds = triedBinds;
        emit readFailed(m_lastError);
        return;
    }
    emit aboutToReset();
    m_header = page.header;
    const int keyIdx = m_header.indexOf(m_keyColumn);
    for (const Row &row : std::as_const(page.rows))
        if (admitRow(row, keyIdx))
            insertSlot(int(m_slots.size()), newSlot(false), row);
    m_dbOffset = int(page.rows.size());
    m_atEnd = m_openPage <= 0 || m_dbOffset < m_openPage;
    finishOpen(true);
}

void RecordSet::finishOpen(bool wasOpen)
{
    const SelectParts parts = split_select(m_select);
    // A full first page of a plain statement: the rest is read by key.
    m_keyable = false;
    // An ORDER BY by column position would mean another column in the key
    // statement, so such a statement is read page by page.
    static const QRegularExpression byPosition(QStringLiteral("(?:\\bBY|,)\\s*\\d+\\s*(?:ASC|DESC)?\\s*(?:,|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (parts.plain && parts.bindsInList == 0 && m_header.indexOf(m_keyColumn) >= 0
        && !byPosition.match(parts.order).hasMatch()) {
        m_keyExpr = key_expression(parts.from, m_table, m_keyColumn);
        m_keyable = !m_keyExpr.isEmpty();
    }
    if (m_keyable) {
        const QString tail = (parts.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.where)
                             + (parts.order.isEmpty() ? QString() : QLatin1Char(' ') + parts.order);
        m_keySql = QStringLiteral("SELECT %1 FROM %2%3").arg(m_keyExpr, parts.from, tail);
        m_keySqlWide = QStringLiteral("SELECT %1, %2 FROM %3%4").arg(m_keyExpr, parts.list, parts.from, tail);
        m_rowSqlHead = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 IN (")
                           .arg(parts.list, parts.from,
                                parts.where.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(parts.where),
                                m_keyExpr);
        m_rowBinds = m_binds.mid(0, parts.bindsBeforeOrder);
        const QString reversed = reversed_order(parts.order);
        if (!reversed.isEmpty())
            m_reverseSqlHead = QStringLiteral("SELECT %1 FROM %2%3 %4")
                                   .arg(parts.list, parts.from,
                                        parts.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.where,
                                        reversed);
        m_keysMayRepeat = m_keyExpr != ident(m_keyColumn);
    }
    if (!m_atEnd && m_keyable)
        startKeyRead();
    m_current = m_slots.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_slots.isEmpty();
    m_state = RecordState::Browse;
    emit resetDone();
    if (!wasOpen)
        emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    if (m_atEnd && !m_keysPending)
        emit countKnown(rowCount());
}

void RecordSet::startKeyRead()
{
    m_keysPending = true;
    m_keyJob = std::make_unique<KeyJob>();
    const ConnectionParams params = params_of(m_db);
    const QString sql = m_keySql;
    const QString wide = m_keySqlWide;
    const QVariantList binds = m_binds;
    const bool checkRepeats = m_keysMayRepeat;
    const std::shared_ptr<detail::AsideLink> link = m_keyJob->link;
    const std::shared_ptr<std::atomic<int>> counted = m_keyJob->count;
    const std::shared_ptr<ReadEnd> end = m_keyJob->end;
    m_keyJob->future = QtConcurrent::run([params, link, sql, wide, binds, checkRepeats, counted,
                                          end](QPromise<KeyList> &promise) {
        KeyList result;
        run_aside(
            params, *link,
            [&](QSqlDatabase &db) {
                read_keys(db, sql, wide, binds, checkRepeats, &result, [&promise, &counted, checkRepeats](int rows) {
                    // A count that may hold a key twice is no row count.
                    if (checkRepeats)
                        return;
                    counted->store(rows);
                    promise.setProgressRange(0, INT_MAX);
                    promise.setProgressValue(INT_MAX - 1);
                });
            },
            &result.error);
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

// Waits in place for the keys under way, at most as long as one statement
// of the set's own link may take; false (lastError() says so) when they are
// not in by then.
bool RecordSet::waitForKeys()
{
    if (!m_keysPending || !m_keyJob)
        return true;
    if (!m_keyJob->end->waitFor(wait_in_place_ms(m_db))) {
        setError(kStillReading);
        return false;
    }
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

bool RecordSet::isRowPending(int row) const
{
    return row >= 0 && row < m_slots.size() && m_slots.isUnknown(row);
}

// The rows held so far go under their keys, a page at a time in the cache
// so that they can be dropped like any page read later.
void RecordSet::nameHeldRows()
{
    const int page = qMax(1, m_pageSize);
    QStringList batch;
    const qsizetype held = m_slots.size();
    for (qsizetype i = 0; i < held; ++i) {
        if (m_slots.isUnknown(i))
            continue;
        const QString slot = m_slots.at(i);
        if (isOwnSlot(slot)) {
            const bool added = slot.at(0) == QChar(2);
            if (added && m_state == RecordState::Insert && i == m_current)
                continue; // a new row being inserted
            const QString key = keyText(m_cache.value(slot));
            if (key.isEmpty())
                continue;
            m_cache.insert(key, m_cache.take(slot));
            m_slots.set(i, key);
            if (added && m_keysPending)
                m_addedKeys.append(key); // posted after the key list was asked for
            batch.append(key);
        } else {
            batch.append(slot);
        }
        if (batch.size() == page) {
            m_batchedRows += batch.size();
            m_batches.push_back(std::move(batch));
            batch = QStringList();
        }
    }
    if (!batch.isEmpty()) {
        m_batchedRows += batch.size();
        m_batches.push_back(std::move(batch));
    }
    m_keysSeen.clear();
    m_windowed = true;
}

// The number of rows of the result, before their keys: the rows not read yet
// take their places (shown empty until read), so that the view spans the
// whole result and a jump to the end can be answered.
void RecordSet::keyCountRead(int count)
{
    if (!m_keysPending || m_countEarly >= 0 || !isOpen())
        return;
    nameHeldRows();
    const bool inserting = m_state == RecordState::Insert;
    int at = rowCount();
    if (inserting && m_current == at - 1)
        at = m_current; // a new row being inserted stays the last
    at -= m_tailRows;   // the last rows, read already, stay the last
    const int missing = count - (rowCount() - (inserting ? 1 : 0) - int(m_addedKeys.size()));
    if (missing > 0) {
        emit rowsAboutToBeInserted(at, at + missing - 1);
        m_slots.insertUnknown(at, missing);
        if (m_current >= at)
            m_current += missing;
        emit rowsInserted();
    }
    m_countEarly = count;
    m_tailRows = 0;
    m_atEnd = true;
    emit countKnown(rowCount());
    // A current row among the last rows moved down: the view follows.
    if (missing > 0 && m_current >= at)
        emit currentRowChanged(m_current);
    if (m_lastWanted) {
        m_lastWanted = false;
        last();
    }
}

// Before the count is known: the last page of the result, read in the
// reversed order, goes after the rows held (the rows between follow with the
// count). False when the end can't be read that way.
bool RecordSet::readTail()
{
    if (m_tailRows > 0)
        return true;
    if (m_reverseSqlHead.isEmpty() || m_keysMayRepeat || !m_addedKeys.isEmpty() || !m_droppedKeys.isEmpty())
        return false;
    const int page = m_pageSize > 0 ? m_pageSize : 200;
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q, m_reverseSqlHead + QStringLiteral(" LIMIT %1").arg(page), m_binds,
                     StatementKind::Read, &e)) {
        setError(error_with_detail(kReadFailed, e), e);
        return false;
    }
    const int cols = m_header.count();
    QList<Row> tail;
    while (q.next()) {
        Row row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        tail.prepend(std::move(row));
    }
    if (tail.isEmpty())
        return false;
    nameHeldRows();
    // Rows of the tail held already: the rows held and the tail are the
    // whole result.
    QList<Row> fresh;
    bool overlaps = false;
    for (Row &row : tail) {
        if (m_slots.indexOf(keyText(row)) >= 0)
            overlaps = true;
        else if (!keyText(row).isEmpty())
            fresh.append(std::move(row));
    }
    const bool inserting = m_state == RecordState::Insert;
    int at = rowCount();
    if (inserting && m_current == at - 1)
        at = m_current;
    if (!fresh.isEmpty()) {
        emit rowsAboutToBeInserted(at, at + int(fresh.size()) - 1);
        QStringList batch;
        for (int i = 0; i < fresh.size(); ++i) {
            const QString key = keyText(fresh.at(i));
            m_slots.insert(at + i, key);
            m_cache.insert(key, fresh.at(i));
            batch.append(key);
        }
        m_batchedRows += batch.size();
        m_batches.push_back(batch);
        if (m_current >= at)
            m_current += int(fresh.size());
        emit rowsInserted();
    }
    m_tailRows = int(fresh.size());
    m_atEnd = true; // the rows between come with the count
    if (overlaps) {
        m_tailRows = 0;
        m_countEarly = rowCount() - (inserting ? 1 : 0);
        emit countKnown(rowCount());
    }
    trimCache();
    return true;
}

// Reads the page of rows around pos by its place in the result (from the
// start, or from the end in the reversed order) while the keys are read;
// false when pos lies too far in for that.
bool RecordSet::readByPlace(int pos) const
{
    // Rows added or deleted here since the count moved the places.
    if (m_readsHeld || m_countEarly < 0 || m_state == RecordState::Insert || !m_keysPending
        || !m_addedKeys.isEmpty() || !m_droppedKeys.isEmpty())
        return false;
    const int rows = rowCount();
    const int page = m_pageSize > 0 ? m_pageSize : 200;
    QString sql;
    int first = 0; // place of the first row read
    int step = 1;  // +1 in the statement's order, -1 in the reversed one
    int count = 0;
    if (pos < kPlaceReach) {
        first = pos - pos % page;
        count = qMin(page, rows - first);
        sql = pagedStatement(first, count);
    } else if (rows - 1 - pos < kPlaceReach && !m_reverseSqlHead.isEmpty()) {
        const int fromEnd = rows - 1 - pos;
        const int skip = fromEnd - fromEnd % page;
        first = rows - 1 - skip;
        step = -1;
        count = qMin(page, first + 1);
        sql = m_reverseSqlHead + QStringLiteral(" LIMIT %1, %2").arg(skip).arg(count);
    } else {
        return false;
    }
    auto *self = const_cast<RecordSet *>(this);
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q, sql, m_binds, StatementKind::Read, &e)) {
        self->setError(error_with_detail(kReadFailed, e), e);
        m_readsHeld = true;
        return false;
    }
    const int cols = m_header.count();
    QStringList batch;
    for (int place = first; q.next() && place >= 0 && place < rows; place += step) {
        Row row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        const QString key = keyText(row);
        if (key.isEmpty() || !m_slots.isUnknown(place) || m_cache.contains(key))
            continue;
        self->m_slots.set(place, key);
        m_cache.insert(key, row);
        batch.append(key);
    }
    if (batch.isEmpty())
        return false;
    m_batchedRows += batch.size();
    m_batches.push_back(batch);
    trimCache();
    return true;
}

void RecordSet::takeKeys(KeyList &list)
{
    if (!list.ok || list.repeated || !isOpen()) {
        // Not readable by key: the rest is read page by page, from where the
        // rows read so far end.
        if ((m_countEarly >= 0 || m_tailRows > 0) && isOpen()) {
            // Places shown for rows that can't be read now: only the rows
            // from the start up to the first of them stay.
            qsizetype keep = 0;
            while (keep < m_slots.size() && !m_slots.isUnknown(keep))
                ++keep;
            if (m_countEarly < 0)
                keep = m_slots.size() - m_tailRows;
            // A row being edited or added among the places cut stays.
            const bool editing = isEditing() && m_current >= keep;
            const QString editSlot = editing ? m_slots.at(m_current) : QString();
            m_tailRows = 0;
            emit aboutToReset();
            while (m_slots.size() > keep) {
                if (editing && m_slots.size() - 1 == m_current) {
                    m_slots.removeAt(m_slots.size() - 1);
                    continue;
                }
                removeSlot(int(m_slots.size() - 1));
            }
            if (editing) {
                m_slots.insert(m_slots.size(), editSlot);
                m_current = int(m_slots.size()) - 1;
            } else {
                m_current = qMin(m_current, rowCount() - 1);
            }
            m_countEarly = -1;
            emit resetDone();
            emit currentRowChanged(m_current);
        }
        if (!list.ok && isOpen()) {
            // Told, and the rows read so far stay: more follow page by page.
            setError(error_with_detail(kReadFailed, list.error), list.error);
            m_atEnd = false;
            emit readFailed(m_lastError);
        }
        return;
    }
    if (!m_windowed)
        nameHeldRows();
    SlotList &keys = list.keys;
    // Rows this set deleted or added while the keys were read.
    keys.removeNames(m_droppedKeys);
    for (const QString &k : std::as_const(m_addedKeys))
        if (keys.indexOf(k) < 0)
            keys.append(k);
    m_droppedKeys.clear();
    m_addedKeys.clear();
    // A new row being inserted keeps its place (the last stays the last).
    const bool inserting = m_state == RecordState::Insert && m_current >= 0;
    const QString insertName = inserting ? m_slots.at(m_current) : QString();
    const bool insertLast = inserting && m_current == rowCount() - 1;
    if (inserting)
        keys.insert(insertLast ? keys.size() : qMin<qsizetype>(m_current, keys.size()), insertName);
    // A row being edited stays in the list and stays current, whatever the
    // keys say: one that another workstation deleted meanwhile then fails
    // its post as deleted, never lends its edit to another row.
    const bool editingRow = m_state == RecordState::Edit && !m_editKey.isEmpty();
    if (editingRow && keys.indexOf(m_editKey) < 0)
        keys.insert(qMin<qsizetype>(qMax(m_current, 0), keys.size()), m_editKey);

    const qsizetype held = m_slots.size();
    const qsizetype total = keys.size();
    // The places the set shows agree with the list: the same names there.
    const qsizetype compared = qMin(held - (insertLast ? 1 : 0), total);
    bool agrees = held <= total;
    for (qsizetype i = 0; agrees && i < compared; ++i)
        if (!m_slots.isUnknown(i) && !m_slots.sameName(i, keys, i))
            agrees = false;
    const bool hadPlaces = m_countEarly >= 0;
    // The current row read as empty until now: the windows read it again.
    const bool currentWasPending = m_current >= 0 && m_current < m_slots.size() && m_slots.isUnknown(m_current);
    const QString currentKey = editingRow               ? m_editKey
                               : !m_placeKey.isEmpty() ? m_placeKey
                               : m_current >= 0 && !m_slots.isUnknown(m_current) ? m_slots.at(m_current)
                                                                                 : QString();
    m_windowed = true;
    m_atEnd = true;
    m_keysSeen.clear();
    m_countEarly = -1;
    m_tailRows = 0;
    if (agrees && held == total) {
        m_slots = std::move(keys);
        emit rowsNamed();
        if (currentWasPending)
            emit currentRowChanged(m_current);
    } else if (agrees) {
        const int from = int(held - (insertLast ? 1 : 0));
        emit rowsAboutToBeInserted(from, from + int(total - held) - 1);
        m_slots = std::move(keys);
        if (insertLast)
            m_current = int(total) - 1;
        emit rowsInserted();
        if (hadPlaces)
            emit rowsNamed();
    } else {
        // The result changed between the first page and the key list (or
        // rows of equal sort values came in another order): show the key
        // list's order, on the same current row.
        emit aboutToReset();
        m_slots = std::move(keys);
        int at = currentKey.isEmpty() ? -1 : int(m_slots.indexOf(currentKey));
        if (at < 0 && m_current >= 0)
            at = qMin(m_current, int(m_slots.size()) - 1);
        m_current = at;
        emit resetDone();
        emit currentRowChanged(m_current);
    }
    if (editingRow) {
        // Where the edited row now stands (also when the places agreed).
        const int at = int(m_slots.indexOf(m_editKey));
        if (at >= 0 && at != m_current) {
            m_current = at;
            emit currentRowChanged(m_current);
        }
        m_placeKey.clear();
    } else if (!m_placeKey.isEmpty()) {
        const int at = int(m_slots.indexOf(m_placeKey));
        m_placeKey.clear();
        if (at >= 0 && at != m_current)
            setCurrentRow(at);
    }
    trimCache();
    if (!hadPlaces)
        emit countKnown(rowCount());
}

// The rows read, their keys and where the reading of them stood.
void RecordSet::forgetRows()
{
    m_header = QSqlRecord();
    m_slots.clear();
    m_cache = QHash<QString, Row>();
    m_batches.clear();
    m_batchedRows = 0;
    m_keysSeen.clear();
    m_windowed = false;
    m_keysPending = false;
    m_countEarly = -1;
    m_tailRows = 0;
    m_lastWanted = false;
    m_placeKey.clear();
    m_droppedKeys.clear();
    m_addedKeys.clear();
}

void RecordSet::close()
{
    stopFirstPage();
    // Closed on purpose: refresh() has nothing to open again.
    m_lastSelect.clear();
    m_lastBinds.clear();
    if (m_state == RecordState::Inactive)
        return;
    emit aboutToReset();
    dropKeyJob();
    forgetRows();
    m_marks.clear();
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    m_current = -1;
    m_bof = m_eof = true;
    m_atEnd = true;
    m_state = RecordState::Inactive;
    give_back_memory();
    emit resetDone();
    emit stateChanged(m_state);
    emit currentRowChanged(-1);
}

int RecordSet::fetchMore()
{
    // The first page read aside brings the first rows.
    if (!canFetchMore() || m_firstPagePending)
        return 0;
    const int before = rowCount();
    QString err;
    if (!m_atEnd && (!m_keysPending || m_dbOffset < 4 * qMax(1, m_openPage))) {
        // While the keys are read, the next few pages follow the first by
        // offset (cheap near the start); further on the keys are waited for.
        if (!readPage(m_openPage, &err))
            m_atEnd = true; // the error stays in lastError(); the rows held remain
    }
    // Further on, the rows come with their count or their keys.
    return rowCount() - before;
}

bool RecordSet::fetchAll()
{
    if (!waitForFirstPage() || !waitForKeys())
        return false;
    if (!canFetchMore())
        return true;
    QString err;
    if (!readPage(0, &err)) {
        m_atEnd = true;
        return false;
    }
    return true;
}

int RecordSet::totalCount()
{
    if (!isOpen())
        return 0;
    if (isCountKnown())
        return rowCount() - (m_state == RecordState::Insert ? 1 : 0);
    QSqlQuery q(m_db);
    QString sql = m_select.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    if (!runSelect(q, QStringLiteral("SELECT COUNT(*) FROM (%1) AS counted").arg(sql), nullptr) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool RecordSet::refresh()
{
    if (!isOpen()) {
        // The last open failed (or a first page read aside could not be
        // read): that statement is tried again, now.
        if (m_lastSelect.isEmpty() || m_firstPagePending)
            return false;
        return openStatement(m_lastSelect, m_lastBinds, false, m_readAside);
    }
    if (m_firstPagePending) // the page under way is the fresh one
        return true;
    if (!leaveRow())
        return false;
    m_readsHeld = false;
    const QString key = m_header.indexOf(m_keyColumn) >= 0 && m_current >= 0 ? rowKey(m_current) : QString();
    const int oldRow = m_current;
    const int oldCount = rowCount();
    if (m_windowed && m_keyable) {
        // The rows stay where they are, read again by key as they are
        // shown, while the new keys are read; then the set takes the new
        // order and returns to the row by its key.
        dropKeyJob();
        m_cache = QHash<QString, Row>();
        m_batches.clear();
        m_batchedRows = 0;
        m_droppedKeys.clear();
        m_addedKeys.clear();
        m_lastError.clear();
        m_lastSqlError = QSqlError();
        m_placeKey = key;
        startKeyRead();
        m_countEarly = rowCount(); // every place is shown already
        emit rowsNamed();
        emit currentRowChanged(m_current);
        return true;
    }
    // The rows shown are read again in place: a refresh keeps the user on
    // his row (a first page read aside would show an empty list meanwhile).
    if (!openStatement(m_select, m_binds, true, false))
        return false;
    if (!key.isEmpty()) {
        if (!m_keyable) {
            while (rowCount() < oldCount && canFetchMore())
                if (fetchMore() == 0 && !canFetchMore())
                    break;
        }
        const int at = rowOfKey(key);
        if (at >= 0)
            return setCurrentRow(at);
        if (m_keysPending)
            m_placeKey = key; // found when the keys are in
    }
    if (oldRow >= 0 && rowCount() > 0)
        return setCurrentRow(qMin(oldRow, rowCount() - 1));
    return true;
}

// ---------------------------------------------------------------- keys, bookmarks, marks

QString RecordSet::rowKey(int row) const
{
    if (row < 0 || row >= m_slots.size())
        return {};
    if (m_slots.isUnknown(row) && !readByPlace(row))
        return {};
    const QString slot = m_slots.at(row);
    if (m_windowed && !isOwnSlot(slot))
        return slot;
    if (m_header.indexOf(m_keyColumn) >= 0 && !(row == m_current && m_state == RecordState::Insert)) {
        const QString key = keyText(rowAt(row));
        if (!key.isEmpty())
            return key;
    }
    return slot;
}

int RecordSet::rowOfKey(const QString &key)
{
    if (!isOpen() || key.isEmpty())
        return -1;
    if (m_windowed || isOwnSlot(key)) {
        const qsizetype at = m_slots.indexOf(key);
        if (at >= 0)
            return int(at);
        if (m_windowed)
            return -1;
    }
    // The rows held whole, or the first pages before the keys are in.
    for (int r = 0; r < rowCount(); ++r)
        if (rowKey(r) == key)
            return r;
    return -1;
}

bool RecordSet::gotoBookmark(const QString &bookmark)
{
    const int at = rowOfKey(bookmark);
    if (at < 0) {
        setError(QStringLiteral("찾는 자료가 없습니다."));
        return false;
    }
    return setCurrentRow(at);
}

void RecordSet::setMarked(int row, bool on)
{
    const QString key = rowKey(row);
    if (key.isEmpty())
        return;
    if (on)
        m_marks.insert(key);
    else
        m_marks.remove(key);
}

bool RecordSet::isMarked(int row) const
{
    return !m_marks.isEmpty() && m_marks.contains(rowKey(row));
}

QStringList RecordSet::markedKeys() const
{
    QStringList keys;
    for (int r : markedRows())
        keys.append(rowKey(r));
    return keys;
}

QList<int> RecordSet::markedRows() const
{
    QList<int> rows;
    if (m_marks.isEmpty())
        return rows;
    if (m_windowed) {
        for (const QString &key : m_marks) {
            const qsizetype at = m_slots.indexOf(key);
            if (at >= 0)
                rows.append(int(at));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    for (int r = 0; r < rowCount() && rows.size() < m_marks.size(); ++r)
        if (m_marks.contains(rowKey(r)))
            rows.append(r);
    return rows;
}

void RecordSet::clearMarks()
{
    m_marks.clear();
}

// ---------------------------------------------------------------- navigation

bool RecordSet::leaveRow()
{
    if (!isEditing())
        return true;
    if (m_state == RecordState::Insert && !m_dirty) {
        cancel();
        return true;
    }
    return post();
}

bool RecordSet::setCurrentRow(int row)
{
    if (!isOpen() || row < 0)
        return false;
    while (row >= rowCount() && canFetchMore())
        if (fetchMore() == 0)
            break;
    if (row >= rowCount())
        return false;
    if (row == m_current) {
        m_bof = m_eof = false;
        return true;
    }
    // Leaving the row may drop an untouched new row before the target.
    const int target = (m_state == RecordState::Insert && !m_dirty && row > m_current) ? row - 1 : row;
    if (!leaveRow())
        return false;
    if (target < 0 || target >= rowCount())
        return false;
    // A move of the user's own replaces a move still waiting for the keys.
    m_lastWanted = false;
    m_placeKey.clear();
    m_current = target;
    m_bof = m_eof = false;
    emit currentRowChanged(m_current);
    return true;
}

bool RecordSet::first()
{
    if (!isOpen())
        return false;
    if (m_slots.isEmpty()) {
        m_bof = m_eof = true;
        return false;
    }
    const bool ok = m_current == 0 ? leaveRow() : setCurrentRow(0);
    if (ok)
        m_bof = true;
    return ok;
}

bool RecordSet::last()
{
    if (!isOpen())
        return false;
    if (!leaveRow())
        return false;
    if (m_keysPending && m_countEarly < 0 && !readTail()) {
        // Where the end is is known with the count, soon: the move follows.
        m_lastWanted = true;
        return true;
    }
    if (!m_keysPending)
        fetchAll();
    if (m_slots.isEmpty()) {
        m_bof = m_eof = true;
        return false;
    }
    const bool ok = setCurrentRow(rowCount() - 1);
    if (ok)
        m_eof = true;
    return ok;
}

bool RecordSet::next()
{
    if (!isOpen() || m_slots.isEmpty())
        return false;
    if (m_current + 1 >= rowCount() && canFetchMore())
        fetchMore();
    // A walk over the rows goes on past the first pages once the rest is
    // known (a report over the whole result), waited for in place.
    if (m_current + 1 >= rowCount() && canFetchMore() && !waitForKeys())
        return false;
    if (m_current + 1 >= rowCount()) {
        if (!leaveRow())
            return false;
        m_eof = true;
        return false;
    }
    return setCurrentRow(m_current + 1);
}

bool RecordSet::prior()
{
    if (!isOpen() || m_slots.isEmpty())
        return false;
    if (m_current <= 0) {
        if (!leaveRow())
            return false;
        m_bof = true;
        return false;
    }
    return setCurrentRow(m_current - 1);
}

// Asks the server which rows hold the value and moves to the first of them
// in the result's order; *found is false when the server could not be asked
// that way (the statement's columns are not unique names).
bool RecordSet::locateByServer(int col, const QString &wanted, bool *found)
{
    *found = false;
    QString sql = m_select.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    const QString column = QStringLiteral("w.") + ident(fieldName(col));
    QString cond = column + QStringLiteral(" = ?");
    if (wanted.isEmpty())
        cond = QStringLiteral("(%1 OR %2 IS NULL)").arg(cond, column);
    QVariantList binds = m_binds;
    binds.append(wanted);
    QSqlQuery q(m_db);
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT w.%1, %2 FROM (%3) AS w WHERE %4")
                         .arg(ident(m_keyColumn), column, sql, cond),
                     binds, StatementKind::Read, nullptr))
        return false;
    *found = true;
    QSet<QString> keys;
    while (q.next())
        if (q.value(1).toString() == wanted)
            keys.insert(q.value(0).toString());
    int first = -1;
    for (const QString &key : std::as_const(keys)) {
        const int at = int(m_slots.indexOf(key));
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first >= 0 && setCurrentRow(first);
}

bool RecordSet::locate(const QString &column, const QVariant &value)
{
    // The columns are known once the first page is in.
    if (!isOpen() || !waitForFirstPage() || !waitForKeys())
        return false;
    const int col = fieldIndex(column);
    if (col < 0)
        return false;
    const QString wanted = value.toString();
    if (m_windowed) {
        bool asked = false;
        const bool moved = locateByServer(col, wanted, &asked);
        if (asked)
            return moved;
    }
    int r = 0;
    for (;;) {
        for (; r < rowCount(); ++r) {
            if (this->value(r, col).toString() == wanted)
                return setCurrentRow(r);
        }
        if (!canFetchMore() || fetchMore() == 0)
            return false;
    }
}

// ---------------------------------------------------------------- values

QVariant RecordSet::value(int column) const
{
    if (m_current < 0 || column < 0 || column >= fieldCount())
        return {};
    if (isEditing())
        return m_buffer.value(column);
    return rowAt(m_current).value(column);
}

QVariant RecordSet::value(const QString &column) const
{
    return value(fieldIndex(column));
}

QVariant RecordSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        return {};
    if (row == m_current && isEditing())
        return m_buffer.value(column);
    return rowAt(row).value(column);
}

bool RecordSet::setValue(int column, const QVariant &value)
{
    if (!isEditing()) {
        setError(QStringLiteral("편집 중인 자료가 없습니다."));
        return false;
    }
    if (column < 0 || column >= fieldCount()) {
        setError(QStringLiteral("없는 항목입니다."));
        return false;
    }
    m_buffer[column] = value;
    m_modified[column] = true;
    m_dirty = true;
    emit rowChanged(m_current);
    return true;
}

bool RecordSet::setValue(const QString &column, const QVariant &value)
{
    const int idx = fieldIndex(column);
    if (idx < 0) {
        setError(QStringLiteral("없는 항목입니다: %1").arg(column));
        return false;
    }
    return setValue(idx, value);
}

// ---------------------------------------------------------------- editing

bool RecordSet::startInsert(int at)
{
    if (!isOpen() || refuseWithoutScope())
        return false;
    if (m_firstPagePending) {
        setError(kStillReading);
        return false;
    }
    if (!insertAllowed()) {
        setError(QStringLiteral("자료를 추가할 권한이 없습니다."));
        return false;
    }
    if (!leaveRow())
        return false;
    at = qBound(0, at, rowCount());
    m_insertedFrom = m_current;
    QList<QVariant> row(fieldCount());
    emit rowsAboutToBeInserted(at, at);
    insertSlot(at, newSlot(true), row);
    emit rowsInserted();
    m_current = at;
    m_bof = m_eof = false;
    m_buffer = row;
    m_modified = QList<bool>(fieldCount(), false);
    m_dirty = false;
    setState(RecordState::Insert);
    emit currentRowChanged(m_current);
    if (m_onNewRecord)
        m_onNewRecord(*this);
    // What the new-row handler filled is written, but an untouched new row
    // is still dropped when the user moves away from it.
    m_dirty = false;
    return true;
}

bool RecordSet::append()
{
    // A new row goes after the last row of the result known so far; it
    // stays the last when the rest comes.
    return startInsert(rowCount());
}

bool RecordSet::insert()
{
    return startInsert(m_current < 0 ? 0 : m_current);
}

bool RecordSet::edit()
{
    if (isEditing())
        return true;
    if (!isOpen() || m_current < 0) {
        setError(QStringLiteral("편집할 자료가 없습니다."));
        return false;
    }
    if (refuseWithoutScope())
        return false;
    if (!editAllowed()) {
        setError(kNoEditRight);
        return false;
    }
    if (m_slots.isUnknown(m_current) && !readByPlace(m_current)) {
        setError(kStillReading);
        return false;
    }
    const Row read = rowAt(m_current);
    if (m_windowed && keyText(read).isEmpty()) {
        // A row that could not be read (the link is down) is no row to
        // edit, nor one that reads as gone (another workstation deleted it).
        setError(m_readsHeld ? (m_lastError.isEmpty() ? kReadFailed : m_lastError) : kGoneOnEdit);
        return false;
    }
    m_buffer = read;
    m_editRead = read;
    m_editKey = keyText(read);
    m_modified = QList<bool>(fieldCount(), false);
    m_dirty = false;
    setState(RecordState::Edit);
    return true;
}

void RecordSet::cancel()
{
    if (!isEditing())
        return;
    if (m_state == RecordState::Insert) {
        const int row = m_current;
        // Out of the insert before the row goes: a view that moves its
        // current row while the row is removed must not post it.
        m_state = RecordState::Browse;
        m_buffer.clear();
        m_modified.clear();
        m_dirty = false;
        emit rowAboutToBeRemoved(row);
        removeSlot(row);
        emit rowRemoved();
        int back = m_insertedFrom;
        if (back >= row)
            back = row; // the row that was pushed down by the insert
        if (back >= rowCount())
            back = rowCount() - 1;
        m_current = back;
        emit stateChanged(m_state);
        emit currentRowChanged(m_current);
        return;
    }
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    endEdit();
    setState(RecordState::Browse);
    emit rowChanged(m_current);
}

void RecordSet::endEdit()
{
    m_editKey.clear();
    m_editRead.clear();
}

QStringList RecordSet::tableColumns()
{
    if (m_tableInfoRead)
        return m_tableColumns;
    QSqlQuery q(m_db);
    m_tableInfoError = QSqlError();
    m_tableColumns.clear();
    m_columnWidths.clear();
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                                    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                     {m_table}, StatementKind::Read, &m_tableInfoError)) {
        // m_tableInfoError says why
    } else {
        while (q.next()) {
            const QString name = q.value(0).toString();
            m_tableColumns.append(name);
            if (!q.value(1).isNull())
                m_columnWidths.insert(name.toUpper(), q.value(1).toInt());
        }
        if (q.lastError().isValid()) { // the link broke while reading
            m_tableInfoError = q.lastError();
            m_tableColumns.clear();
        }
        m_tableInfoRead = !m_tableColumns.isEmpty();
        if (!m_tableInfoRead && !m_tableInfoError.isValid())
            m_tableInfoError = QSqlError(QString(), QStringLiteral("no table %1").arg(m_table));
    }
    return m_tableColumns;
}

namespace {

bool is_number_column(const QSqlField &field)
{
    return is_whole_number(field) || is_fraction(field);
}

// Why a typed text can't go into a numeric column (empty when it can): a
// text of blanks is no number (it is stored as NULL), any other text must be
// one.
QString number_error(const QSqlField &field, const QVariant &v)
{
    if (!is_number_column(field) || v.typeId() != QMetaType::QString)
        return {};
    const QString text = v.toString().trimmed();
    bool ok = text.isEmpty();
    if (!ok)
        text.toDouble(&ok);
    return ok ? QString() : QStringLiteral("%1: 숫자로 입력해 주세요. (%2)").arg(field.name(), text);
}

} // namespace

QVariant RecordSet::boundValue(int column, const QVariant &v)
{
    if (!v.isValid())
        return v; // NULL
    // An emptied numeric field holds no number: NULL, never a text the
    // server's strict mode refuses.
    const QSqlField field = m_header.field(column);
    if (is_number_column(field) && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant(field.metaType());
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        if (s.isNull())
            s = QStringLiteral(""); // an empty text, not NULL
        if (m_cutToWidth) {
            const int width = m_columnWidths.value(fieldName(column).toUpper(), -1);
            if (width >= 0 && s.size() > width) {
                s.truncate(width);
                if (!s.isEmpty() && s.back().isHighSurrogate())
                    s.chop(1);
            }
        }
        return s;
    }
    return v;
}

QString RecordSet::keyText(const QList<QVariant> &row) const
{
    const int k = m_header.indexOf(m_keyColumn);
    return k >= 0 ? row.value(k).toString() : QString();
}

bool RecordSet::writeInsert(QString *error, QSqlError *sqlError, bool *unknown)
{
    const QStringList columns = tableColumns();
    if (columns.isEmpty()) {
        // Without the table's columns nothing could be written: never a
        // silent success.
        *error = error_with_detail(kSaveFailed, m_tableInfoError);
        *sqlError = m_tableInfoError;
        return false;
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    for (int attempt = 0;; ++attempt) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < fieldCount(); ++i) {
            if (!m_modified.value(i))
                continue;
            if (!columns.contains(fieldName(i), Qt::CaseInsensitive))
                continue; // a display-only column of the statement
            if (const QString bad = number_error(m_header.field(i), m_buffer.at(i)); !bad.isEmpty()) {
                *error = kSaveFailed + QLatin1Char('\n') + bad;
                return false;
            }
            names << ident(fieldName(i));
            marks << QStringLiteral("?");
            values << boundValue(i, m_buffer.at(i));
        }
        QSqlQuery q(m_db);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(ident(m_table), names.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", ")));
        QSqlError e;
        if (run_on_link(m_db, q, sql, values, StatementKind::Write, &e, unknown)) {
            if (keyIdx >= 0 && m_buffer.at(keyIdx).toString().isEmpty()) {
                const QVariant id = q.lastInsertId();
                if (id.isValid())
                    m_buffer[keyIdx] = id;
            }
            return true;
        }
        // Another workstation took the same key in the same second: make the
        // key again and retry, so that neither row is lost.
        const int madeIdx = m_header.indexOf(m_keyMakerColumn);
        const bool keyCollision = e.nativeErrorCode() == QLatin1String("1062") && m_keyMaker && madeIdx >= 0
                                  && m_modified.value(madeIdx)
                                  && e.databaseText().contains(QLatin1Char('\'') + m_buffer.at(madeIdx).toString()
                                                               + QLatin1Char('\''));
        if (keyCollision && !*unknown && attempt + 1 < m_keyAttempts) {
            m_buffer[madeIdx] = m_keyMaker();
            continue;
        }
        *error = error_with_detail(kSaveFailed, e);
        *sqlError = e;
        return false;
    }
}

bool RecordSet::writeUpdate(QString *error, QSqlError *sqlError, bool *noRow, bool *unknown)
{
    *noRow = false;
    const QStringList columns = tableColumns();
    if (columns.isEmpty()) {
        *error = error_with_detail(kSaveFailed, m_tableInfoError);
        *sqlError = m_tableInfoError;
        return false;
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx < 0) {
        *error = kSaveFailed + QStringLiteral("\n자료의 키(%1)가 없습니다.").arg(m_keyColumn);
        return false;
    }
    const Row read = readValues();
    QStringList sets;
    QStringList where{ident(m_keyColumn) + QStringLiteral(" = ?")};
    QVariantList values;
    QVariantList whereBinds{read.at(keyIdx)};
    for (int i = 0; i < fieldCount(); ++i) {
        if (!m_modified.value(i) || !columns.contains(fieldName(i), Qt::CaseInsensitive))
            continue;
        if (const QString bad = number_error(m_header.field(i), m_buffer.at(i)); !bad.isEmpty()) {
            *error = kSaveFailed + QLatin1Char('\n') + bad;
            return false;
        }
        sets << ident(fieldName(i)) + QStringLiteral(" = ?");
        values << boundValue(i, m_buffer.at(i));
        // Only while the row still holds what this workstation read: a
        // change made meanwhile elsewhere is never overwritten unseen.
        where << unchanged_condition(fieldName(i), read.at(i), whereBinds);
    }
    if (sets.isEmpty())
        return true; // nothing of the table changed
    if (scopeApplies()) {
        where << ident(m_scopeColumn) + QStringLiteral(" = ?");
        whereBinds << m_scopeValue;
    }
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                         .arg(ident(m_table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
                     values + whereBinds, StatementKind::Write, &e, unknown)) {
        *error = error_with_detail(kSaveFailed, e);
        *sqlError = e;
        return false;
    }
    // MariaDB counts the rows it changed, not the ones it matched: a row
    // that already held the new values also gives 0, so the caller looks.
    *noRow = q.numRowsAffected() == 0;
    return true;
}

bool RecordSet::explainUnchangedRow(QString *error)
{
    const QStringList columns = tableColumns();
    const int keyIdx = m_header.indexOf(m_keyColumn);
    const Row read = readValues();
    QStringList same;
    QVariantList binds;
    for (int i = 0; i < fieldCount(); ++i) {
        if (!m_modified.value(i) || !columns.contains(fieldName(i), Qt::CaseInsensitive))
            continue;
        // Still the values read: the UPDATE matched the row but changed
        // nothing, because the new values were the old ones. Anything else
        // (also a row that another workstation set to the same new values,
        // as two counters counting up would) was changed meanwhile.
        same << unchanged_condition(fieldName(i), read.at(i), binds);
    }
    const bool scoped = scopeApplies();
    QString inScope = QStringLiteral("1");
    if (scoped) {
        inScope = ident(m_scopeColumn) + QStringLiteral(" <=> ?");
        binds << m_scopeValue;
    }
    if (same.isEmpty())
        same << QStringLiteral("1");
    binds << read.at(keyIdx);
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT (%1) AS quorvic_same, (%2) AS quorvic_in_scope, t.* FROM %3 t WHERE t.%4 = ?")
                         .arg(same.join(QStringLiteral(" AND ")), inScope, ident(m_table), ident(m_keyColumn)),
                     binds, StatementKind::Read, &e)) {
        *error = error_with_detail(kSaveFailed, e);
        m_lastSqlError = e;
        return false;
    }
    if (!q.next()) {
        m_lastConflict = WriteConflict::Gone;
        *error = kGoneOnSave;
        return false;
    }
    if (q.value(1).toInt() != 1) {
        m_lastConflict = WriteConflict::OutOfScope;
        *error = kOutOfScope;
        return false;
    }
    // The row as it now stands replaces the one read earlier.
    const QSqlRecord rec = q.record();
    Row now = read;
    for (int i = 0; i < fieldCount(); ++i) {
        const int j = rec.indexOf(fieldName(i));
        if (j >= 2)
            now[i] = q.value(j);
    }
    if (q.value(0).toInt() == 1)
        return true; // the new values were the ones it held
    putRow(m_current, now);
    m_lastConflict = WriteConflict::Changed;
    *error = kChangedMeanwhile;
    return false;
}

void RecordSet::dropCurrentRow()
{
    const int row = m_current;
    if (row < 0 || row >= rowCount())
        return;
    const QString gone = rowKey(row);
    m_keysSeen.remove(gone);
    m_marks.remove(gone);
    emit rowAboutToBeRemoved(row);
    removeSlot(row);
    // The rows after it in the statement moved up by one.
    if (m_dbOffset > 0)
        --m_dbOffset;
    emit rowRemoved();
    if (m_current >= rowCount() && canFetchMore())
        fetchMore();
    m_current = qMin(row, rowCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_slots.isEmpty();
    emit currentRowChanged(m_current);
}

void RecordSet::rereadRow(int row)
{
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx < 0 || row < 0 || row >= rowCount())
        return;
    QSqlQuery q(m_db);
    Row current = rowAt(row);
    if (!run_on_link(m_db, q, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn)),
                     {current.at(keyIdx)}, StatementKind::Read, nullptr)
        || !q.next())
        return;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < fieldCount(); ++i) {
        const int j = rec.indexOf(fieldName(i));
        if (j >= 0)
            current[i] = q.value(j);
    }
    putRow(row, current);
}

RecordSet::Row RecordSet::readValues() const
{
    if (m_state == RecordState::Edit && m_editRead.size() == fieldCount())
        return m_editRead;
    return rowAt(m_current);
}

namespace {

// Whether a value read back from the server is the one written.
bool same_value(const QVariant &stored, const QVariant &written)
{
    if (stored.isNull() || written.isNull())
        return stored.toString().isEmpty() == written.toString().isEmpty()
               && stored.toString() == written.toString();
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float) {
        bool ok = false;
        const double w = written.toString().trimmed().toDouble(&ok);
        return ok && qAbs(stored.toDouble() - w) <= 1e-9 * qMax(1.0, qAbs(w));
    }
    return stored.toString() == written.toString();
}

} // namespace

bool RecordSet::findOutcome(bool *written)
{
    *written = false;
    if (m_pendingOutcome == Pending::None)
        return true;
    const QStringList columns = tableColumns();
    if (columns.isEmpty() || m_pendingKeyColumn.isEmpty() || m_pendingKey.toString().isEmpty()) {
        // Nothing to find the row by: taken as not written.
        m_pendingOutcome = Pending::None;
        return true;
    }
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_pendingKeyColumn)),
                     {m_pendingKey}, StatementKind::Read, &e)) {
        m_lastSqlError = e;
        return false;
    }
    const bool found = q.next();
    Row stored = m_buffer;
    if (found) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < fieldCount(); ++i)
            if (const int j = rec.indexOf(fieldName(i)); j >= 0)
                stored[i] = q.value(j);
    }
    const Pending what = m_pendingOutcome;
    m_pendingOutcome = Pending::None;
    if (what == Pending::Insert) {
        // The new row is there: this workstation made its key.
        *written = found;
    } else {
        // The row holds the values written (for every column written).
        *written = found;
        for (int i = 0; found && i < fieldCount(); ++i)
            if (m_modified.value(i) && columns.contains(fieldName(i), Qt::CaseInsensitive)
                && !same_value(stored.at(i), boundValue(i, m_buffer.at(i))))
                *written = false;
    }
    if (!*written)
        return true;
    // What the server holds is now the row as read; what the user changed
    // since, if anything, is still to be written.
    m_state = RecordState::Edit;
    m_editRead = stored;
    m_editKey = keyText(stored);
    for (int i = 0; i < fieldCount(); ++i)
        m_modified[i] = m_modified.value(i) && !same_value(stored.at(i), boundValue(i, m_buffer.at(i)));
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx >= 0)
        m_buffer[keyIdx] = stored.at(keyIdx);
    return true;
}

bool RecordSet::post()
{
    if (!isEditing())
        return true;
    m_lastConflict = WriteConflict::None;
    if (m_table.isEmpty()) {
        setError(kSaveFailed + QStringLiteral("\n저장할 테이블이 정해지지 않았습니다."));
        return false;
    }
    const bool inserting = m_state == RecordState::Insert;
    if (refuseWithoutScope())
        return false;
    // Rights may have been taken away while the row was being edited.
    if (!editAllowed() || (inserting && !insertAllowed())) {
        setError(inserting ? QStringLiteral("자료를 추가할 권한이 없습니다.") : kNoEditRight);
        return false;
    }
    // A save of this row whose answer was lost: what it did is found out
    // first, so that it is never made twice.
    bool written = false;
    if (m_pendingOutcome != Pending::None && !findOutcome(&written)) {
        setError(error_with_detail(kOutcomeUnknown, m_lastSqlError), m_lastSqlError);
        return false;
    }
    if (m_beforePost) {
        QString why;
        if (!m_beforePost(*this, &why)) {
            setError(why);
            return false;
        }
    }
    QString err;
    QSqlError sqlErr;
    bool noRow = false;
    bool unknown = false;
    bool ok = m_state == RecordState::Insert ? writeInsert(&err, &sqlErr, &unknown)
                                             : writeUpdate(&err, &sqlErr, &noRow, &unknown);
    if (!ok && unknown) {
        // Sent, but the answer was lost with the link: asked by key on a new
        // link before the user is told anything.
        const int madeIdx = m_header.indexOf(m_keyMakerColumn);
        const int keyIdx = m_header.indexOf(m_keyColumn);
        if (m_state == RecordState::Insert) {
            m_pendingOutcome = Pending::Insert;
            const bool made = madeIdx >= 0 && m_modified.value(madeIdx) && !m_buffer.at(madeIdx).toString().isEmpty();
            m_pendingKeyColumn = made ? m_keyMakerColumn : m_keyColumn;
            m_pendingKey = made ? m_buffer.at(madeIdx) : (keyIdx >= 0 ? m_buffer.at(keyIdx) : QVariant());
        } else {
            m_pendingOutcome = Pending::Update;
            m_pendingKeyColumn = m_keyColumn;
            m_pendingKey = keyIdx >= 0 ? readValues().at(keyIdx) : QVariant();
        }
        if (!findOutcome(&written)) {
            setError(error_with_detail(kOutcomeUnknown, sqlErr), sqlErr);
            emit rowChanged(m_current);
            return false;
        }
        ok = written;
    }
    if (!ok) {
        setError(err, sqlErr);
        emit rowChanged(m_current); // a retried key shows
        return false;
    }
    if (noRow && !explainUnchangedRow(&err)) {
        const WriteConflict conflict = m_lastConflict;
        if (conflict == WriteConflict::None) {
            setError(err, m_lastSqlError); // the look itself failed: the edit stays
            emit rowChanged(m_current);
            return false;
        }
        // Nothing was written: the edit ends and the set shows the row as it
        // now stands (or no longer shows it).
        m_buffer.clear();
        m_modified.clear();
        m_dirty = false;
        endEdit();
        setState(RecordState::Browse);
        if (conflict == WriteConflict::Gone)
            dropCurrentRow();
        else
            emit rowChanged(m_current);
        setError(err);
        m_lastConflict = conflict;
        return false;
    }
    putRow(m_current, m_buffer);
    if (inserting)
        m_keysSeen.insert(keyText(m_buffer));
    rereadRow(m_current);
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    endEdit();
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    setState(RecordState::Browse);
    emit rowChanged(m_current);
    if (m_afterPost)
        m_afterPost(*this);
    return true;
}

bool RecordSet::remove()
{
    m_lastConflict = WriteConflict::None;
    if (m_state == RecordState::Insert) {
        cancel();
        return true;
    }
    if (!isOpen() || m_current < 0) {
        setError(QStringLiteral("삭제할 자료가 없습니다."));
        return false;
    }
    if (refuseWithoutScope())
        return false;
    if (!deleteAllowed()) {
        setError(kNoDeleteRight);
        return false;
    }
    if (m_state == RecordState::Edit)
        cancel();
    if (m_slots.isUnknown(m_current)) {
        setError(kStillReading);
        return false;
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (m_table.isEmpty() || keyIdx < 0) {
        setError(kDeleteFailed + QStringLiteral("\n자료의 키(%1)가 없습니다.").arg(m_keyColumn));
        return false;
    }
    if (m_beforeDelete) {
        QString why;
        if (!m_beforeDelete(*this, &why)) {
            setError(why);
            return false;
        }
    }
    const QVariant key = rowAt(m_current).at(keyIdx);
    const bool scoped = scopeApplies();
    QSqlQuery q(m_db);
    QVariantList binds{key};
    if (scoped)
        binds << m_scopeValue;
    QSqlError e;
    bool unknown = false;
    bool deleted = run_on_link(m_db, q,
                               QStringLiteral("DELETE FROM %1 WHERE %2 = ?%3")
                                   .arg(ident(m_table), ident(m_keyColumn),
                                        scoped ? QStringLiteral(" AND %1 = ?").arg(ident(m_scopeColumn)) : QString()),
                               binds, StatementKind::Write, &e, &unknown);
    if (!deleted && unknown) {
        // Sent, but the answer was lost with the link: the row is looked for.
        QSqlQuery look(m_db);
        QSqlError lookErr;
        if (!run_on_link(m_db, look,
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn)),
                         {key}, StatementKind::Read, &lookErr)) {
            setError(error_with_detail(kDeleteUnknown, e), e);
            return false;
        }
        deleted = !look.next();
    }
    if (!deleted) {
        setError(error_with_detail(kDeleteFailed, e), e);
        return false;
    }
    if (!unknown && q.numRowsAffected() == 0) {
        // Nothing deleted: the row is gone already, or not the user's to delete.
        QSqlQuery look(m_db);
        if (!run_on_link(m_db, look,
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn)),
                         {key}, StatementKind::Read, &e)) {
            setError(error_with_detail(kDeleteFailed, e), e);
            return false;
        }
        if (look.next()) {
            setError(kOutOfScope);
            m_lastConflict = WriteConflict::OutOfScope;
            return false;
        }
        dropCurrentRow();
        setError(kGoneOnDelete);
        m_lastConflict = WriteConflict::Gone;
        return false;
    }
    dropCurrentRow();
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    if (m_afterDelete)
        m_afterDelete(*this);
    return true;
}

void set_update_options(RecordSet *records, const SessionUser &user, DataScope scope)
{
    if (!records)
        return;
    records->setEditAllowed(user.WRITEOK == 1);
    records->setInsertAllowed(user.WRITEOK == 1);
    records->setDeleteAllowed(user.DELETEOK == 1);
    switch (scope == DataScope::User ? user.AccessMode : AccessAll) {
    case AccessOwnRows:
        records->setWriteScope(QStringLiteral("DDNAME"), user.NAME);
        break;
    case AccessTeamRows:
        records->setWriteScope(QStringLiteral("SOSOCK"), user.SOSOCK);
        break;
    default:
        records->setWriteScope(QString(), QVariant());
        break;
    }
}

void stamp_new_row(RecordSet &records, OidText &oid, const SessionUser &user, bool ownerColumns)
{
    auto put = [&records](const char *column, const QVariant &value) {
        const QString name = QString::fromLatin1(column);
        if (records.fieldIndex(name) >= 0)
            records.setValue(name, value);
    };
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    put("OID", oid.next());
    put("USERID", user.USERID);
    put("OFFICEID", user.OFFICEID);
    put("WDATE", today);
    put("EDATE", today);
    if (ownerColumns) {
        put("DDNAME", user.ownerName);
        put("SOSOCK", user.SOSOCK);
    }
    records.setKeyMaker([&oid] { return QVariant(oid.next()); });
}

} // namespace quorvic
