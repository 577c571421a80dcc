#include "data/db_link.h"
#include "data/client_library.h"
#include "data/link_check.h"
#include "data/link_text.h"
#include "data/server_connections.h"

#include "platform/close_on_exec.h"
#include "platform/left_threads.h"
#include "platform/program_end.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorvic {

namespace {

// A link that dies answers at once (the socket is closed); one that waits
// this long ran into the read timeout of a server that has stalled.
constexpr qint64 kStalledAfterMs = 1000;

std::atomic<int> g_checkIntervalMs{2000};

// Native codes of the errors this file makes itself. Both count as a lost
// link (is_link_lost), so callers treat them like the driver's.
const QString kGoneCode = QStringLiteral("2006");

// When the server started, in seconds since the epoch: connection ids
// start again from 1 after a restart, so an id is only the same
// connection's on the same run of the server.
const QString kServerStart = server_start_sql();

} // namespace

// The socket of the driver's link, read from the client library. -1 when
// unknown.
int link_socket(const QSqlDatabase &db)
{
    void *mysql = client_handle(db);
    const ClientLibrary &library = client_library();
    return mysql && library.getSocket ? library.getSocket(mysql) : -1;
}

namespace {

// The lost link that the client library holds for the statement just run on
// `db`, whatever the driver made of it (invalid when the link is not known
// lost). The driver stores a result whole while its statement runs; when
// the link is lost while the rows come, the library drops the result's
// columns with the link, and the driver takes the statement for one without
// a result: success, no rows, no error. The library's own error number
// tells.
QSqlError lost_under_statement(const QSqlDatabase &db)
{
    const ClientLibrary &library = client_library();
    void *mysql = client_handle(db);
    if (!mysql || !library.found())
        return QSqlError();
    const unsigned int code = library.errorNumber(mysql);
    if (code == 0)
        return QSqlError();
    const QSqlError e(QStringLiteral("QMYSQL: Unable to store result"), QString::fromUtf8(library.errorText(mysql)),
                      QSqlError::StatementError, QString::number(code));
    return is_link_lost(e) ? e : QSqlError();
}

} // namespace

// Tries the server of a link that is down, every few seconds, with a
// connection of its own on its own thread; reports the first answer.
class LinkWatch : public QThread, public std::enable_shared_from_this<LinkWatch>
{
public:
    LinkWatch(const QString &connection, const LinkParams &params)
        : m_connection(connection), m_params(params)
    {
    }
    ~LinkWatch() override
    {
        ask_stop();
        wait();
    }

    // Ends the watch without waiting for a check under way: with the server
    // frozen its connect and statement last the link's timeouts, and a
    // log-out or the program's end must not. Such a watch is kept until its
    // thread has ended, and counted as left to the process's end meanwhile.
    void stop()
    {
        ask_stop();
        if (wait(QDeadlineTimer(kStopWaitMs)))
            return;
        {
            QMutexLocker lock(&m_mutex);
            if (m_ran)
                return;
            m_left = true;
            add_left_thread();
        }
        keep_until_ended(shared_from_this());
    }

protected:
    void run() override
    {
        const auto done = qScopeGuard([this] { ran(); });
        static QAtomicInt counter;
        const QString name = QStringLiteral("quorvic_watch_%1").arg(counter.fetchAndAddRelaxed(1));
        for (;;) {
            {
                QMutexLocker lock(&m_mutex);
                if (!m_stopped)
                    m_wake.wait(&m_mutex, QDeadlineTimer(g_checkIntervalMs.load()));
                if (m_stopped)
                    break;
            }
            // Whoever keeps the server acts before each try (it starts a
            // server that has gone).
            QMetaObject::invokeMethod(
                LinkMonitor::instance(),
                [tried = m_connection] { emit LinkMonitor::instance()->downLinkTried(tried); }, Qt::QueuedConnection);
            bool answered = false;
            {
                QSqlDatabase db = add_link(name, m_params);
                answered = open_session(db) && link_takes_writes(db);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            if (answered && !stopped()) {
                const QString connection = m_connection;
                QMetaObject::invokeMethod(LinkMonitor::instance(), [connection] { server_answers(connection); },
                                          Qt::QueuedConnection);
                break;
            }
        }
    }

private:
    static constexpr int kStopWaitMs = 200;
    static void server_answers(const QString &connection);
    static void keep_until_ended(std::shared_ptr<LinkWatch> watch);

    void ask_stop()
    {
        QMutexLocker lock(&m_mutex);
        m_stopped = true;
        m_wake.wakeAll();
    }
    bool stopped()
    {
        QMutexLocker lock(&m_mutex);
        return m_stopped;
    }
    void ran()
    {
        QMutexLocker lock(&m_mutex);
        m_ran = true;
        if (m_left)
            remove_left_thread();
    }

    QString m_connection;
    LinkParams m_params;
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stopped = false;
    bool m_ran = false;  // run() has returned
    bool m_left = false; // stop() did not wait for it
};

namespace {

struct LinkInfo
{
    bool interrupted = false; // stopped on purpose from another thread
    bool lost = false;    // broke: made again by the next statement
    bool watched = false; // kept by the program: known down until the monitor finds it
    bool down = false;
    QString downText;
    bool inTransaction = false;
    bool transactionBroken = false;
    std::shared_ptr<LinkWatch> watch;
    // The stop of a statement run aside on this link (AsideLink::attach):
    // told of each socket and connection the link is made on, from the
    // link's own thread, which alone sets and clears it.
    AsideLink *aside = nullptr;
    // The server's id of the link's connection and when that server started
    // (seconds since the epoch), read at connect.
    qint64 serverId = 0;
    qint64 serverStart = 0;
    // Who that server is and the connection's client there (ServerConnection).
    QString serverName;
    QString clientName;
    QString serverAddress;

    ServerConnection connection() const { return {serverId, serverStart, serverName, clientName, serverAddress}; }
};

QMutex g_linksMutex;
QHash<QString, LinkInfo> &links()
{
    static QHash<QString, LinkInfo> map;
    return map;
}

LinkInfo info_of(const QString &name)
{
    QMutexLocker lock(&g_linksMutex);
    return links().value(name);
}

void set_lost(const QString &name, bool lost)
{
    QMutexLocker lock(&g_linksMutex);
    links()[name].lost = lost;
}

void mark_interrupted(const QString &name)
{
    if (name.isEmpty())
        return;
    QMutexLocker lock(&g_linksMutex);
    links()[name].interrupted = true;
}

QSqlError interrupted_error()
{
    return QSqlError(QStringLiteral("읽기를 그만두었습니다."), QString(), QSqlError::ConnectionError, kGoneCode);
}

QSqlError not_connected_error()
{
    return QSqlError(QStringLiteral("데이터베이스에 연결되어 있지 않습니다."), QString(),
                     QSqlError::ConnectionError, kGoneCode);
}

QSqlError down_error(const QString &why)
{
    return QSqlError(link_down_text(), why, QSqlError::ConnectionError, kGoneCode);
}

QSqlError transaction_lost_error()
{
    return QSqlError(QStringLiteral("작업 도중 데이터베이스 연결이 끊어져 작업 전체를 취소했습니다."), QString(),
                     QSqlError::TransactionError, kGoneCode);
}

QString driver_detail(const QSqlError &e)
{
    QString detail = e.databaseText().trimmed();
    if (detail.isEmpty())
        detail = e.driverText().trimmed();
    return detail;
}

// The query timeout (seconds) that connect options name.
int query_timeout_of(const QString &options)
{
    static const QRegularExpression read(QStringLiteral("MYSQL_OPT_READ_TIMEOUT=(\\d+)"));
    const QRegularExpressionMatch m = read.match(options);
    return m.hasMatch() ? m.captured(1).toInt() : kDefaultQueryTimeout;
}

// The watched link `name` is down: its statements fail at once, and the
// watch tries the server until it answers.
void mark_down(const QString &name, const LinkParams &params, const QSqlError &why)
{
    QString text;
    {
        QMutexLocker lock(&g_linksMutex);
        LinkInfo &info = links()[name];
        info.lost = true;
        if (!info.watched)
            return;
        info.downText = driver_detail(why);
        if (info.down)
            return;
        info.down = true;
        text = info.downText;
        info.watch = std::make_shared<LinkWatch>(name, params);
        info.watch->start();
    }
    const QString sentence = link_lost_text(why.isValid() ? why : not_connected_error());
    QMetaObject::invokeMethod(
        LinkMonitor::instance(),
        [name, sentence, text] { emit LinkMonitor::instance()->linkChanged(name, false, sentence + QLatin1Char('\n') + text); },
        Qt::QueuedConnection);
}

void mark_down(const QSqlDatabase &db, const QSqlError &why)
{
    mark_down(db.connectionName(), link_params(db), why);
}

// The link is up: no longer down, its watch (if any) ended.
void mark_up(const QString &name)
{
    std::shared_ptr<LinkWatch> watch;
    bool wasDown = false;
    {
        QMutexLocker lock(&g_linksMutex);
        LinkInfo &info = links()[name];
        info.lost = false;
        wasDown = info.down;
        info.down = false;
        info.downText.clear();
        watch = std::move(info.watch);
    }
    if (watch && watch.get() != QThread::currentThread())
        watch->stop();
    // Told from the event loop, never from inside the statement that found
    // the link again: a listener may run statements of its own.
    if (wasDown)
        QMetaObject::invokeMethod(
            LinkMonitor::instance(), [name] { emit LinkMonitor::instance()->linkChanged(name, true, QString()); },
            Qt::QueuedConnection);
}

AsideLink *aside_of(const QString &name)
{
    QMutexLocker lock(&g_linksMutex);
    const auto it = links().constFind(name);
    return it == links().cend() ? nullptr : it->aside;
}

// Closes the link in place. The socket number of a link whose statement
// can be stopped aside is forgotten first, under the lock the stop takes:
// once closed, the number may be another link's.
void close_in_place(QSqlDatabase &db)
{
    if (AsideLink *aside = aside_of(db.connectionName())) {
        const std::lock_guard lock(aside->mutex);
        aside->socket = -1;
        aside->socketInode = 0;
    }
    db.close();
}

// The link was made again: its stop aside ends the new socket and
// connection from now on, and a stop that came while it was made ends them
// at once.
void note_remade(const QSqlDatabase &db, const ServerConnection &self)
{
    AsideLink *aside = aside_of(db.connectionName());
    if (!aside)
        return;
    const std::lock_guard lock(aside->mutex);
    aside->noteSocket(db);
    aside->connectionId = self.id;
    aside->serverStart = self.serverStart;
    if (aside->stopped)
        aside->interruptNoted();
}

} // namespace

QString autocommit_refused_text()
{
    return QStringLiteral("데이터베이스 서버가 이 연결의 자동 커밋(autocommit)을 켜지 못하게 합니다. "
                          "저장한 내용이 기록되지 않을 수 있어 이 연결은 쓰지 않습니다.\n"
                          "서버 관리자에게 autocommit과 init_connect 설정을 확인해 달라고 해 주세요.");
}

namespace {

// A setting of the session that the program asks for but can do without:
// a server that refuses it (one that does not know it, or whose
// administrator keeps sessions below a maximum) still gives a link that
// commits, and its other settings.
struct OptionalSetting
{
    const char *name;
    int value;
};

// Says once for each server and setting that the server refused it.
void note_refused_setting(const QSqlDatabase &db, const char *name, const QSqlError &e)
{
    static QMutex mutex;
    static QSet<QString> said;
    const QString key = QStringLiteral("%1:%2 %3").arg(db.hostName()).arg(db.port()).arg(QLatin1String(name));
    {
        QMutexLocker lock(&mutex);
        if (said.contains(key))
            return;
        said.insert(key);
    }
    qWarning("the database server %s:%d refused the session setting %s (%s %s): its links go without it",
             qPrintable(db.hostName()), db.port(), name, qPrintable(e.nativeErrorCode()),
             qPrintable(e.databaseText()));
}

// Sets up the session of a link just opened, the same for every link the
// program opens, in one round trip: its statements go to the server in one
// text (the driver's links take several at once), the commit mode read back
// in the same answer. With `self`, who the connection is on the server is
// read in it too.
//
// The server runs the statements in turn and stops at the first it
// refuses. The commit mode comes first: a server that keeps it from being
// set gives no link. Each optional setting is a statement of its own, after
// it, the one a server is most likely not to know last: one refused costs
// only itself (the log says so), and those after it go in a second text.
bool set_up_session(QSqlDatabase &db, QSqlError *error, ServerConnection *self)
{
    auto refuse = [&db, error](const QSqlError &e) {
        if (error)
            *error = e;
        close_in_place(db);
        return false;
    };
    // Made by the client library without close-on-exec: a program started
    // from here would hold the connection, and what it locks, after this
    // process has ended.
    set_close_on_exec(link_socket(db));
    const int queryTimeout = link_query_timeout(db);
    const int lockWait = lock_wait_seconds(queryTimeout);
    // A write held by another workstation's lock is given up by the server
    // before the program gives up waiting for the answer: it is then known
    // not written. Row locks and metadata locks alike (a backup's global
    // read lock, a table locked or altered elsewhere). A transaction of this
    // link whose program is gone (its link cut where the server never saw it
    // close) is ended by the server, and its locks let go.
    const OptionalSetting optional[] = {
        {"innodb_lock_wait_timeout", lockWait},
        {"lock_wait_timeout", lockWait},
        {"idle_write_transaction_timeout", idle_write_seconds(queryTimeout)},
    };
    // Every statement outside a transaction the program began is committed
    // as it runs; a server whose global setting or init_connect (which has
    // run by now) turns that off would have writes told saved rolled back
    // when the link closes. Read back: a session that does not take it is
    // not used.
    QStringList statements{QStringLiteral("SET SESSION autocommit = 1"),
                           QStringLiteral("SELECT @@autocommit")};
    const int commitMode = 1;
    // Who the connection is on the server, so that a long read the user
    // stops can be ended there, and only there. A server that refuses to say
    // still gives a link.
    const int identity = self ? int(statements.size()) : -1;
    if (self)
        statements << QStringLiteral("SELECT ") + connection_columns_sql();
    const int firstOptional = int(statements.size());
    for (const OptionalSetting &s : optional)
        statements << QStringLiteral("SET SESSION %1 = %2").arg(QLatin1String(s.name)).arg(s.value);

    int next = 0;
    while (next < statements.size()) {
        QSqlQuery q(db);
        int at = next;
        bool ok = q.exec(statements.mid(next).join(QStringLiteral("; ")));
        while (ok) {
            if (at == commitMode) {
                if (!q.next() || q.value(0).toInt() != 1) {
                    const QSqlError lost = lost_under_statement(db);
                    return refuse(lost.isValid() ? lost
                                                 : QSqlError(autocommit_refused_text(), QString(),
                                                             QSqlError::ConnectionError));
                }
            } else if (at == identity && q.next()) {
                *self = connection_of_row(q);
            }
            if (++at == statements.size())
                break;
            ok = q.nextResult();
        }
        const QSqlError lost = lost_under_statement(db);
        if (lost.isValid())
            return refuse(lost);
        if (ok)
            return true;
        const QSqlError e = q.lastError();
        if (is_link_lost(e))
            return refuse(e);
        if (at < firstOptional && at != identity)
            return refuse(QSqlError(autocommit_refused_text(), e.databaseText(), QSqlError::ConnectionError,
                                    e.nativeErrorCode()));
        if (at >= firstOptional)
            note_refused_setting(db, optional[at - firstOptional].name, e);
        next = at + 1;
    }
    return true;
}

} // namespace

bool open_session(QSqlDatabase &db, QSqlError *error)
{
    if (!db.open()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return set_up_session(db, error, nullptr);
}

namespace {

// Opens the link in place and sets up its session. `refused` is set when
// the server answered but keeps the session from committing its writes.
bool open_in_place(QSqlDatabase &db, QSqlError *refused = nullptr)
{
    if (db.isOpen())
        close_in_place(db);
    if (!db.open())
        return false;
    QSqlError why;
    ServerConnection self;
    if (!set_up_session(db, &why, &self)) {
        if (refused && why.isValid() && !is_link_lost(why))
            *refused = why;
        return false;
    }
    if (self.id > 0 && self.address.isEmpty())
        self.address = address_text(db.hostName(), db.port());
    {
        QMutexLocker lock(&g_linksMutex);
        LinkInfo &info = links()[db.connectionName()];
        info.serverId = self.id;
        info.serverStart = self.serverStart;
        info.serverName = self.server;
        info.clientName = self.client;
        info.serverAddress = self.address;
    }
    note_remade(db, self);
    return true;
}

} // namespace

void interrupt_link(const QString &connection, int socket)
{
    mark_interrupted(connection);
    abandon_link_socket(socket);
}

void abandon_link_socket(int socket)
{
    if (socket < 0)
        return;
    const linger reset{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::shutdown(socket, SHUT_RDWR);
}

void LinkWatch::keep_until_ended(std::shared_ptr<LinkWatch> watch)
{
    static QMutex mutex;
    static std::vector<std::shared_ptr<LinkWatch>> kept;
    LinkWatch *raw = watch.get();
    {
        QMutexLocker lock(&mutex);
        kept.push_back(std::move(watch));
    }
    const auto release = [raw] {
        std::shared_ptr<LinkWatch> last; // freed after the lock
        QMutexLocker lock(&mutex);
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->get() == raw) {
                last = std::move(*it);
                kept.erase(it);
                break;
            }
        }
    };
    // Freed on the monitor's (the GUI) thread once the check has returned.
    QObject::connect(raw, &QThread::finished, LinkMonitor::instance(), release, Qt::QueuedConnection);
    if (raw->isFinished())
        release();
}

void LinkWatch::server_answers(const QString &connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const LinkInfo info = info_of(connection);
    if (!db.isValid() || !info.down)
        return;
    // The server answers the watch: the link is made again here, on its own
    // thread. Should it fail all the same, the watch goes on.
    if (open_in_place(db)) {
        mark_up(connection);
        return;
    }
    std::shared_ptr<LinkWatch> watch;
    {
        QMutexLocker lock(&g_linksMutex);
        LinkInfo &i = links()[connection];
        if (!i.down)
            return;
        i.watch = std::make_shared<LinkWatch>(connection, link_params(db));
        watch = i.watch;
    }
    watch->start();
}

LinkMonitor::LinkMonitor(QObject *parent) : QObject(parent) {}

LinkMonitor *LinkMonitor::instance()
{
    static QPointer<LinkMonitor> monitor;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!monitor) {
        monitor = new LinkMonitor;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            monitor->moveToThread(app->thread());
            monitor->setParent(app);
        }
    }
    return monitor;
}

void LinkMonitor::setCheckInterval(int ms)
{
    g_checkIntervalMs.store(qMax(50, ms));
}

int LinkMonitor::checkInterval()
{
    return g_checkIntervalMs.load();
}

QString link_options(int queryTimeoutSeconds, int connectTimeoutSeconds)
{
    const int query = qMax(1, queryTimeoutSeconds);
    return QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
        .arg(qBound(1, connectTimeoutSeconds, query))
        .arg(query);
}

LinkParams link_params(const QSqlDatabase &db)
{
    return {db.driverName(), db.hostName(), db.databaseName(), db.userName(), db.password(), db.connectOptions(),
            db.port()};
}

QSqlDatabase add_link(const QString &name, const LinkParams &params, const QString &options)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(params.driver, name);
    db.setHostName(params.host);
    db.setPort(params.port);
    db.setDatabaseName(params.database);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setConnectOptions(options.isEmpty() ? params.options : options);
    return db;
}

int link_query_timeout(const QSqlDatabase &db)
{
    return query_timeout_of(db.connectOptions());
}

namespace {

// The read timeout that a link's lock waits and idle bound follow: its own,
// but never more than the windows'. A longer one says how long a result may
// take to come (a long read, a rebuild of many rows), not how long its
// writes may hold up the other desks'.
int bounding_timeout(int queryTimeoutSeconds)
{
    return qBound(1, queryTimeoutSeconds, kDefaultQueryTimeout);
}

} // namespace

int lock_wait_seconds(int queryTimeoutSeconds)
{
    // A second or two under the query timeout, at least one second.
    const int t = bounding_timeout(queryTimeoutSeconds);
    return qMax(1, t >= 4 ? t - 2 : t - 1);
}

int idle_write_seconds(int queryTimeoutSeconds)
{
    // Far more than the program ever leaves between two statements of a
    // transaction (it sends them one after another and waits on nothing
    // else), and a few of a window's waits for one answer. The server
    // counts only the time it waits for the link's next statement, never
    // the time it runs one: a long statement is not cut by it.
    return 3 * bounding_timeout(queryTimeoutSeconds);
}

bool is_link_lost(const QSqlError &error)
{
    if (!error.isValid())
        return false;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    switch (code) {
    case 2002: // can't connect through the socket
    case 2003: // can't connect to the server
    case 2006: // server has gone away
    case 2013: // lost connection during the query (also a read timeout)
    case 2055: // lost connection, with the system error
    case 1053: // server shutdown in progress
    case 1927: // connection was killed
    case 4031: // the server closed an idle link
        return true;
    default:
        return false;
    }
}

QString link_down_text()
{
    return QStringLiteral("데이터베이스 서버에 연결할 수 없습니다. 서버가 응답하면 다시 연결합니다.");
}

QString link_lost_text(const QSqlError &error)
{
    if (!is_link_lost(error))
        return QString();
    switch (error.nativeErrorCode().toInt()) {
    case 2002:
    case 2003:
        return QStringLiteral("데이터베이스 서버에 연결할 수 없습니다. 서버가 켜져 있는지, 네트워크에 연결되어 있는지 "
                              "확인해 주세요.");
    default:
        return QStringLiteral("데이터베이스 서버와의 연결이 끊어졌거나 서버가 응답하지 않습니다.");
    }
}

namespace {

// The errors this file makes itself carry the program's sentence as their
// driver text; any other error's texts are the server's or the driver's.
bool is_own_error(const QSqlError &error)
{
    const QString text = error.driverText();
    for (const QSqlError &own : {interrupted_error(), not_connected_error(), down_error(QString()),
                                 transaction_lost_error()})
        if (text == own.driverText())
            return true;
    return false;
}

} // namespace

QString database_error_text(const QSqlError &error, Doing doing)
{
    if (!error.isValid())
        return QString();
    if (is_own_error(error))
        return error.driverText();
    if (is_link_lost(error))
        return link_lost_text(error);
    const QString what = doing == Doing::Deleting ? QStringLiteral("삭제") : QStringLiteral("저장");
    switch (error.nativeErrorCode().toInt()) {
    case 1205: // lock wait timeout, a row lock or a metadata lock
        return QStringLiteral("다른 사용자가 같은 자료를 쓰고 있어 기다리다가 그만두었습니다. %1되지 않았으니 잠시 후 "
                              "다시 해 주세요.")
            .arg(what);
    case 1213: // deadlock, or a commit that lost to another node's write
        return QStringLiteral("다른 사용자가 같은 자료를 먼저 바꾸어 %1하지 못했습니다. 자료를 다시 읽어 지금의 "
                              "내용을 확인해 주세요.")
            .arg(what);
    case 1062: // duplicate key
        return QStringLiteral("같은 키의 자료가 이미 있어 저장하지 못했습니다.");
    case 1047: // a cluster node cut off from the others
        return QStringLiteral("데이터베이스 서버(클러스터의 한 서버)가 다른 서버들과 연결되지 않아 요청을 받지 "
                              "않습니다. 아무것도 바뀌지 않았습니다. 잠시 후 다시 하시거나 관리자에게 알려 주세요.");
    case 1290: // --read-only
    case 1836: // read-only mode
        return QStringLiteral("데이터베이스 서버가 읽기 전용으로 설정되어 있어 자료를 바꿀 수 없습니다. %1되지 "
                              "않았습니다. 관리자에게 알려 주세요.")
            .arg(what);
    case 1710: // a trigger the server can't use
        return QStringLiteral("데이터베이스 서버가 이 테이블의 트리거를 쓰지 못하여 %1되지 않았습니다. 서버 관리자가 "
                              "서버의 테이블 캐시를 비우면(FLUSH TABLES) 다시 됩니다.")
            .arg(what);
    default:
        return QString();
    }
}

QString error_with_detail(const QString &head, const QSqlError &error, Doing doing)
{
    QStringList lines;
    if (!head.isEmpty())
        lines << head;
    QString sentence = database_error_text(error, doing);
    // Never the server's words alone: a sentence of the program's first.
    if (sentence.isEmpty() && head.isEmpty() && error.isValid())
        sentence = QStringLiteral("데이터베이스 서버가 요청을 처리하지 못했습니다.");
    if (!sentence.isEmpty())
        lines << sentence;
    const QString detail = driver_detail(error);
    if (!detail.isEmpty() && detail != sentence)
        lines << detail;
    return lines.join(QLatin1Char('\n'));
}

bool link_closed_by_server(const QSqlDatabase &db)
{
    const int fd = link_socket(db);
    if (fd < 0)
        return false;
    pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
    // Between statements the server sends nothing: anything to read is its
    // farewell (an error packet, the end of the stream).
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

bool link_takes_writes(const QSqlDatabase &db, QString *why)
{
    auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A node of a cluster takes rows only once it is part of the primary
    // component and synced; a server that does not replicate has wsrep off.
    if (!q.exec(QStringLiteral("SHOW GLOBAL VARIABLES LIKE 'wsrep_on'")))
        return refuse(q.lastError().text());
    if (q.next() && q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0) {
        if (!q.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE 'wsrep_ready'")))
            return refuse(q.lastError().text());
        if (!q.next() || q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0)
            return refuse(QStringLiteral("wsrep_ready OFF"));
    }
    if (!q.exec(QStringLiteral("SELECT @@global.read_only")) || !q.next())
        return refuse(q.lastError().text());
    if (q.value(0).toInt() != 0)
        return refuse(QStringLiteral("read_only"));
    // A read of a real table: a node that is not ready refuses it (1047)
    // though it answers a statement without one. A database that has no
    // call table (1146) answers the question all the same.
    if (!q.exec(QStringLiteral("SELECT 1 FROM cti LIMIT 1")) && q.lastError().nativeErrorCode() != QLatin1String("1146"))
        return refuse(q.lastError().text());
    if (const QSqlError lost = lost_under_statement(db); lost.isValid())
        return refuse(lost.text());
    return true;
}

bool link_usable(const QSqlDatabase &db)
{
    if (!db.isValid())
        return false;
    const LinkInfo info = info_of(db.connectionName());
    return !info.down && (db.isOpen() || info.lost);
}

bool link_known_down(const QSqlDatabase &db)
{
    return db.isValid() && info_of(db.connectionName()).down;
}

bool link_known_down(const QString &connection, QSqlError *error)
{
    const LinkInfo info = info_of(connection);
    if (info.down && error)
        *error = down_error(info.downText);
    return info.down;
}

int check_seconds(int queryTimeoutSeconds)
{
    return qBound(1, queryTimeoutSeconds / 3, 2);
}

bool server_answers_check(const LinkParams &params)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("quorvic_check_%1").arg(counter.fetchAndAddRelaxed(1));
    const int seconds = check_seconds(query_timeout_of(params.options));
    bool answered = false;
    {
        QSqlDatabase db = add_link(name, params, link_options(seconds, seconds));
        if (open_session(db)) {
            QSqlQuery q(db);
            answered = q.exec(QStringLiteral("SELECT 1")) && q.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return answered;
}

namespace {

// The threads of run_aside_thread. Never destroyed: a thread may still end
// while the process's statics go.
struct AsideThreads
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    int asking = 0;        // of them, those that ask the server to end a statement
    int left = 0;          // of them, counted as left to the process's end
    bool quitting = false; // the program's end was waited for: a new one is left at once
};

AsideThreads &aside_threads()
{
    static AsideThreads *threads = new AsideThreads;
    return *threads;
}

// The application object's end, told once.
void hook_program_end()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // The end begins with the quit; what it stops on its way out (the
        // reads of the windows that go) is waited for once all of it is
        // stopped (end_aside_threads), whoever was told of the quit first.
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { begin_program_end(); });
        // Otherwise (a program that ends without its own end, a test) the
        // threads are given the few seconds of their own timeouts before
        // what they use goes; a KILL that is asked again stops asking at
        // the end's bound.
        qAddPostRoutine([] {
            begin_program_end();
            AsideThreads &t = aside_threads();
            std::unique_lock lock(t.mutex);
            t.ended.wait_for(lock, std::chrono::seconds(3 * kConnectTimeout),
                             [&t] { return t.running == 0; });
        });
    });
}

} // namespace

void end_aside_threads()
{
    AsideThreads &t = aside_threads();
    const QDeadlineTimer deadline = program_end_deadline();
    std::unique_lock lock(t.mutex);
    // A statement the program stopped on its way out is ended on the server
    // too, unless the server does not answer within the end's bound.
    t.ended.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())),
                     [&t] { return t.asking == 0; });
    // What still runs is left to the end of the process, which then does
    // not wait for it (left_threads), and so is what starts after.
    t.quitting = true;
    for (; t.left < t.running; ++t.left)
        add_left_thread();
}

void run_aside_thread(std::function<void()> work, bool asksToEnd)
{
    hook_program_end();
    AsideThreads &t = aside_threads();
    {
        const std::lock_guard lock(t.mutex);
        ++t.running;
        t.asking += asksToEnd ? 1 : 0;
        if (t.quitting) {
            ++t.left;
            add_left_thread();
        }
    }
    std::thread([work = std::move(work), asksToEnd] {
        work();
        AsideThreads &t = aside_threads();
        const std::lock_guard lock(t.mutex);
        --t.running;
        t.asking -= asksToEnd ? 1 : 0;
        if (t.left > t.running) {
            --t.left;
            remove_left_thread();
        }
        t.ended.notify_all();
    }).detach();
}

struct CheckAhead::Check
{
    LinkParams params;
    enum { Running, Answered, Failed } state = Running;
};

// The clock of the checks ahead: one thread that waits until the first is
// due and starts it on a thread of its own. A wait that ends sooner (most
// statements take milliseconds) only takes its check off the list.
class CheckClock
{
public:
    static CheckClock &instance()
    {
        static CheckClock *clock = [] {
            auto *c = new CheckClock; // never destroyed, as its thread
            std::thread([c] { c->run(); }).detach();
            return c;
        }();
        return *clock;
    }

    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void arm(CheckAhead *ahead)
    {
        const std::lock_guard lock(mutex);
        armed.push_back(ahead);
        ahead->m_armed = true;
        // A clock asleep until a later time (or for good) is told.
        if (ahead->m_due < wakeAt)
            wake.notify_one();
    }
    void disarm(CheckAhead *ahead)
    {
        const std::lock_guard lock(mutex);
        takeOff(ahead);
    }
    // Under the lock: the check of `ahead` starts now.
    void startLocked(CheckAhead *ahead)
    {
        takeOff(ahead);
        auto check = std::make_shared<CheckAhead::Check>();
        check->params = ahead->m_params;
        ahead->m_check = check;
        run_aside_thread([this, check] {
            const bool ok = server_answers_check(check->params);
            const std::lock_guard lock(mutex);
            check->state = ok ? CheckAhead::Check::Answered : CheckAhead::Check::Failed;
            checked.notify_all();
        });
    }

    std::mutex mutex;
    std::condition_variable checked;

private:
    void takeOff(CheckAhead *ahead)
    {
        if (!ahead->m_armed)
            return;
        ahead->m_armed = false;
        armed.erase(std::find(armed.begin(), armed.end(), ahead));
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            CheckAhead *first = nullptr;
            for (CheckAhead *a : armed)
                if (!first || a->m_due < first->m_due)
                    first = a;
            if (!first) {
                wakeAt = std::numeric_limits<qint64>::max();
                wake.wait(lock);
                continue;
            }
            if (first->m_due > now()) {
                wakeAt = first->m_due;
                const std::chrono::steady_clock::time_point at{std::chrono::milliseconds(wakeAt)};
                wake.wait_until(lock, at);
                continue;
            }
            startLocked(first);
        }
    }

    std::condition_variable wake;
    std::vector<CheckAhead *> armed;
    qint64 wakeAt = std::numeric_limits<qint64>::max();
};

CheckAhead::CheckAhead(const LinkParams &params, int startMs) : m_params(params)
{
    m_due = CheckClock::now() + qMax(0, startMs);
    CheckClock::instance().arm(this);
}

CheckAhead::~CheckAhead()
{
    CheckClock::instance().disarm(this);
}

bool CheckAhead::answered(const QDeadlineTimer &deadline)
{
    CheckClock &clock = CheckClock::instance();
    std::unique_lock lock(clock.mutex);
    if (!m_check)
        clock.startLocked(this);
    const std::shared_ptr<Check> check = m_check;
    clock.checked.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())),
                           [&check] { return check->state != Check::Running; });
    return check->state == Check::Answered;
}

int check_ahead_ms(qint64 waitMs, int queryTimeoutSeconds)
{
    // Half the wait, or the check's own time and a margin, whichever is longer.
    const qint64 forCheck = qMax(waitMs / 2, qint64(1000) * check_seconds(queryTimeoutSeconds) + 500);
    return int(qBound(qint64(0), waitMs - forCheck, qint64(INT_MAX)));
}

QSqlError server_stalled_error()
{
    return QSqlError(QString(), QStringLiteral("서버가 제한 시간 안에 답하지 않았습니다."), QSqlError::ConnectionError,
                     QStringLiteral("2013"));
}

bool note_lost_read(const QString &connection, const LinkParams &params, const QSqlError &why, bool connectFailed)
{
    if (!is_link_lost(why) || connection.isEmpty())
        return false;
    if (info_of(connection).down)
        return true;
    if (!connectFailed && server_answers_check(params))
        return false;
    mark_down(connection, params, why);
    return info_of(connection).down;
}

bool open_link(QSqlDatabase &db, QSqlError *refused)
{
    if (!db.isValid())
        return false;
    QSqlError why;
    if (open_in_place(db, &why)) {
        mark_up(db.connectionName());
        return true;
    }
    if (why.isValid()) {
        if (refused)
            *refused = why;
        return false;
    }
    set_lost(db.connectionName(), true);
    mark_down(db, db.lastError());
    return false;
}

void close_link(QSqlDatabase &db)
{
    if (!db.isValid())
        return;
    std::shared_ptr<LinkWatch> watch;
    {
        QMutexLocker lock(&g_linksMutex);
        LinkInfo &info = links()[db.connectionName()];
        info.lost = false;
        info.down = false;
        info.inTransaction = false;
        info.transactionBroken = false;
        watch = std::move(info.watch);
    }
    if (watch)
        watch->stop();
    if (db.isOpen())
        close_in_place(db);
}

void watch_link(const QSqlDatabase &db)
{
    LinkMonitor::instance(); // made on this (the GUI) thread
    QMutexLocker lock(&g_linksMutex);
    links()[db.connectionName()].watched = true;
}

void unwatch_link(const QSqlDatabase &db)
{
    std::shared_ptr<LinkWatch> watch;
    {
        QMutexLocker lock(&g_linksMutex);
        auto it = links().find(db.connectionName());
        if (it == links().end())
            return;
        watch = std::move(it->watch);
        links().erase(it);
    }
    if (watch)
        watch->stop();
}

namespace {

// run_statement, and run_statements when `statements` is given: the text is
// then made on the link it goes on, its statements' answers read in turn,
// and *failedAt names the first one the server refused.
bool run_in_place(const QSqlDatabase &database, QSqlQuery &q, const QString &sql, StatementKind kind,
                  const std::function<void(QSqlQuery &)> &bind, QSqlError *error, bool *outcomeUnknown,
                  const std::function<QStringList(const QSqlDatabase &)> &statements = {}, int *failedAt = nullptr)
{
    QSqlDatabase db(database);
    if (failedAt)
        *failedAt = -1;
    const bool forwardOnly = q.isForwardOnly();
    if (outcomeUnknown)
        *outcomeUnknown = false;
    auto fail = [error](const QSqlError &e) {
        if (error)
            *error = e;
        return false;
    };
    if (!db.isValid())
        return fail(not_connected_error());
    const QString name = db.connectionName();
    const LinkInfo info = info_of(name);
    if (info.interrupted)
        return fail(interrupted_error());
    if (info.inTransaction && info.transactionBroken)
        return fail(transaction_lost_error());
    if (info.down)
        return fail(down_error(info.downText));
    // A link closed on purpose stays closed; one that broke is made again.
    if (!db.isOpen() && !info.lost)
        return fail(not_connected_error());
    auto breakTransaction = [&name] {
        QMutexLocker lock(&g_linksMutex);
        links()[name].transactionBroken = true;
    };
    for (int attempt = 0;; ++attempt) {
        if (!db.isOpen() || link_closed_by_server(db)) {
            if (info.inTransaction) {
                // What the transaction wrote so far went with the old link.
                breakTransaction();
                set_lost(name, true);
                close_in_place(db);
                return fail(transaction_lost_error());
            }
            QSqlError refused;
            if (!open_in_place(db, &refused)) {
                set_lost(name, true);
                if (refused.isValid()) {
                    q = QSqlQuery(db);
                    return fail(refused);
                }
                const QSqlError e = db.lastError().isValid() ? db.lastError() : not_connected_error();
                mark_down(db, e);
                q = QSqlQuery(db);
                return fail(e);
            }
            mark_up(name);
        }
        q = QSqlQuery(db);
        q.setForwardOnly(forwardOnly);
        const LinkInfo sentOn = info_of(name);
        bool sent = true;
        QElapsedTimer clock;
        clock.start();
        // A read of a watched link that runs long has the server checked on
        // a connection of its own while it waits: when its time runs out,
        // whether the server is busy or down is known without a second wait.
        const int timeoutMs = 1000 * link_query_timeout(db);
        std::optional<CheckAhead> ahead;
        if (kind == StatementKind::Read && sentOn.watched && !sentOn.interrupted)
            ahead.emplace(link_params(db), check_ahead_ms(timeoutMs, timeoutMs / 1000));
        bool ok = false;
        int failed = -1;
        if (statements) {
            // Made now: its values are escaped by this very link.
            const QStringList parts = statements(db);
            if (parts.isEmpty())
                return fail(not_connected_error());
            ok = q.exec(parts.join(QStringLiteral(";\n")));
            if (!ok)
                failed = 0;
            // The answers come in the order of the statements; the server
            // runs none after one it refused.
            for (qsizetype i = 1; ok && i < parts.size(); ++i) {
                if (!q.nextResult()) {
                    ok = false;
                    failed = int(i);
                }
            }
        } else if (!bind) {
            ok = q.exec(sql);
        } else if (!q.prepare(sql)) {
            sent = false;
        } else {
            bind(q);
            ok = q.exec();
        }
        // A result whose link was lost while it came is no result.
        const QSqlError lostUnder = ok ? lost_under_statement(db) : QSqlError();
        if (ok && !lostUnder.isValid())
            return true;
        const QSqlError e = ok ? lostUnder : q.lastError();
        if (ok)
            q = QSqlQuery(db); // none of its rows are to be read
        if (!is_link_lost(e)) {
            if (failedAt)
                *failedAt = failed;
            return fail(e);
        }
        // The client library reports a command it could not send as "gone
        // away" (2006) and one whose answer did not come as "lost" (2013).
        if (e.nativeErrorCode() == kGoneCode && failed <= 0)
            sent = false;
        set_lost(name, true);
        close_in_place(db);
        // A transaction goes with the link; a server that stopped answering
        // under one is down all the same.
        if (info.inTransaction)
            breakTransaction();
        else if (kind == StatementKind::Write && sent && outcomeUnknown)
            *outcomeUnknown = true;
        // A server that stopped answering is not waited for a second time.
        // A read that ran out of time on a server that still answers a check
        // on a connection of its own met a busy server, not a down one: the
        // link stays up. A write is not tried that way.
        if (clock.elapsed() >= kStalledAfterMs) {
            const LinkInfo now = info_of(name);
            const QDeadlineTimer until(qMax<qint64>(timeoutMs - clock.elapsed(), 0) + kCheckGraceMs);
            if (kind == StatementKind::Write || !now.watched || now.interrupted || !ahead
                || !ahead->answered(until))
                mark_down(db, e);
            return fail(e);
        }
        if (info.inTransaction)
            return fail(e);
        const bool safe = kind == StatementKind::Read || !sent;
        if (attempt > 0 || !safe || info_of(name).interrupted)
            return fail(e);
    }
}

} // namespace

bool run_statement(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, StatementKind kind,
                   const std::function<void(QSqlQuery &)> &bind, QSqlError *error, bool *outcomeUnknown)
{
    return run_in_place(db, q, sql, kind, bind, error, outcomeUnknown);
}

bool run_statements(const QSqlDatabase &db, const std::function<QStringList(const QSqlDatabase &)> &statements,
                    StatementKind kind, QSqlError *error, bool *outcomeUnknown, int *failedAt)
{
    QSqlQuery q(db);
    return run_in_place(db, q, QString(), kind, {}, error, outcomeUnknown, statements, failedAt);
}

bool run_statements(const QSqlDatabase &db, QSqlQuery &q,
                    const std::function<QStringList(const QSqlDatabase &)> &statements, StatementKind kind,
                    QSqlError *error, bool *outcomeUnknown, int *failedAt)
{
    return run_in_place(db, q, QString(), kind, {}, error, outcomeUnknown, statements, failedAt);
}

QString escaped_value(const QSqlDatabase &db, const QVariant &value)
{
    if (!db.isOpen() || !db.driver())
        return {};
    const int type = value.typeId();
    // Null as a bound value is: a null text or bytes included.
    if (value.isNull() || (type == QMetaType::QString && value.toString().isNull())
        || (type == QMetaType::QByteArray && value.toByteArray().isNull()))
        return QStringLiteral("NULL");
    switch (type) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return {};
        // A whole number as one (a count kept in a file comes back a
        // double), any other with every digit it has.
        if (d == std::trunc(d) && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default: {
        // Texts through the client library's own escaping, for the
        // character set and quoting mode of this link.
        QSqlField field(QString(), QMetaType(QMetaType::QByteArray));
        field.setValue(value.toString().toUtf8());
        return db.driver()->formatValue(field);
    }
    }
}

bool backslash_escapes(const QSqlDatabase &db)
{
    // One backslash comes back doubled, or as it is.
    const QString one = escaped_value(db, QStringLiteral("\\"));
    return one.isEmpty() || one != QStringLiteral("'\\'");
}

bool AsideLink::attach(QSqlDatabase &db, bool askId)
{
    {
        // Told of the link made again from now on (the statement below may
        // make it again already).
        QMutexLocker lock(&g_linksMutex);
        links()[db.connectionName()].aside = this;
    }
    QSqlQuery q(db);
    const bool read = askId
                      && run_statement(db, q, QStringLiteral("SELECT CONNECTION_ID(), ") + kServerStart,
                                       StatementKind::Read)
                      && q.next();
    const std::lock_guard lock(mutex);
    connectionId = read ? q.value(0).toLongLong() : 0;
    serverStart = read ? q.value(1).toLongLong() : 0;
    connection = db.connectionName();
    noteSocket(db);
    params = link_params(db);
    return !stopped;
}

void AsideLink::detach()
{
    QString name;
    {
        const std::lock_guard lock(mutex);
        name = connection;
        connectionId = 0;
        socket = -1;
        socketInode = 0;
        connection.clear();
    }
    if (name.isEmpty())
        return;
    QMutexLocker lock(&g_linksMutex);
    const auto it = links().find(name);
    if (it != links().end() && it->aside == this)
        it->aside = nullptr;
}

void AsideLink::cut()
{
    const std::lock_guard lock(mutex);
    stopped = true;
    interruptNoted();
}

void AsideLink::noteSocket(const QSqlDatabase &db)
{
    socket = link_socket(db);
    struct stat st{};
    socketInode = socket >= 0 && ::fstat(socket, &st) == 0 ? quint64(st.st_ino) : 0;
}

void AsideLink::interruptNoted()
{
    mark_interrupted(connection);
    struct stat st{};
    if (socket >= 0 && ::fstat(socket, &st) == 0 && S_ISSOCK(st.st_mode) && quint64(st.st_ino) == socketInode)
        abandon_link_socket(socket);
}

namespace {

// How soon a KILL is asked again of a server that refused its connection at
// once (one that is starting again); one that let the connect time run out
// (frozen) is asked again at once, so that a connection is waiting for its
// greeting whenever it runs again.
constexpr int kKillAgainMs = 250;

// Ends the connection `id` of the server of `params` that started at
// `started` (seconds since the epoch) with KILL CONNECTION, from connections
// of its own whose connect and answer take at most `seconds`. A server that
// does not answer is asked again until `until` has passed, or the bound of
// the program's end; one that answers ends the asking, whatever it says
// (done, the connection gone, a right refused), and so does one that started
// again since (every connection of its earlier run is gone, and the id may
// be another workstation's now).
void kill_connection(const LinkParams &params, int seconds, qint64 id, qint64 started,
                     const QDeadlineTimer &until)
{
    static QAtomicInt counter;
    for (;;) {
        QElapsedTimer tried;
        tried.start();
        bool answered = false;
        const QString name = QStringLiteral("quorvic_kill_%1").arg(counter.fetchAndAddRelaxed(1));
        {
            QSqlDatabase k = add_link(name, params, link_options(seconds, seconds));
            if (open_session(k)) {
                QSqlQuery q(k);
                if (q.exec(QStringLiteral("SELECT ") + kServerStart) && q.next()) {
                    answered = qAbs(q.value(0).toLongLong() - started) > 1
                               || q.exec(QStringLiteral("KILL CONNECTION %1").arg(id))
                               || !is_link_lost(q.lastError());
                } else {
                    answered = !is_link_lost(q.lastError()) && !lost_under_statement(k).isValid();
                }
            }
            k.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (answered || until.hasExpired() || (program_end_began() && program_end_deadline().hasExpired()))
            return;
        const qint64 pause = qMin<qint64>(kKillAgainMs - tried.elapsed(), until.remainingTime());
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

} // namespace

void AsideLink::stop(const QSqlDatabase &own)
{
    qint64 id = 0;
    qint64 started = 0;
    LinkParams server;
    {
        const std::lock_guard lock(mutex);
        stopped = true;
        id = connectionId;
        started = serverStart;
        server = params;
        // Under the lock: the link can't be closed or made again (and its
        // socket number go to another link) meanwhile. Its statement is not
        // run again on a new link either.
        interruptNoted();
    }
    if (id <= 0 || !own.isValid() || link_known_down(own))
        return;
    // The start time read off the uptime may differ by a second.
    const qint64 ownStart = info_of(own.connectionName()).serverStart;
    if (ownStart > 0 && qAbs(ownStart - started) > 1)
        return;
    // Asked from a thread and connections of its own: a server that does
    // not answer holds that thread, never the one that stops. Each try
    // takes a check's time at most (a server that greets answers at once),
    // and the tries go on for as long as the statement would have been
    // waited for.
    const int seconds = check_seconds(link_query_timeout(own));
    const QDeadlineTimer until(qint64(1000) * query_timeout_of(server.options));
    run_aside_thread(
        [server, seconds, id, started, until] { kill_connection(server, seconds, id, started, until); }, true);
}

LinkTransaction::LinkTransaction(const QSqlDatabase &db) : m_db(db) {}

LinkTransaction::~LinkTransaction()
{
    if (m_active)
        rollback();
}

bool LinkTransaction::begin(QSqlError *error)
{
    if (m_active)
        return true;
    QSqlQuery q(m_db);
    if (!run_statement(m_db, q, QStringLiteral("START TRANSACTION"), StatementKind::Write, {}, error))
        return false;
    QMutexLocker lock(&g_linksMutex);
    LinkInfo &info = links()[m_db.connectionName()];
    info.inTransaction = true;
    info.transactionBroken = false;
    m_active = true;
    return true;
}

bool LinkTransaction::commit(QSqlError *error, bool *outcomeUnknown)
{
    if (outcomeUnknown)
        *outcomeUnknown = false;
    if (!m_active) {
        if (error)
            *error = transaction_lost_error();
        return false;
    }
    if (info_of(m_db.connectionName()).transactionBroken) {
        rollback();
        if (error)
            *error = transaction_lost_error();
        return false;
    }
    QSqlQuery q(m_db);
    QSqlError e;
    const bool ok = run_statement(m_db, q, QStringLiteral("COMMIT"), StatementKind::Write, {}, &e);
    if (!ok) {
        // Sent and lost with the link: it may have committed.
        if (outcomeUnknown && is_link_lost(e) && e.nativeErrorCode() != kGoneCode)
            *outcomeUnknown = true;
        if (error)
            *error = e;
        rollback();
        return false;
    }
    {
        QMutexLocker lock(&g_linksMutex);
        LinkInfo &info = links()[m_db.connectionName()];
        info.inTransaction = false;
        info.transactionBroken = false;
    }
    m_active = false;
    return true;
}

void LinkTransaction::rollback()
{
    if (!m_active)
        return;
    const LinkInfo info = info_of(m_db.connectionName());
    {
        QMutexLocker lock(&g_linksMutex);
        LinkInfo &i = links()[m_db.connectionName()];
        i.inTransaction = false;
        i.transactionBroken = false;
    }
    m_active = false;
    // A link that broke took the transaction with it; an open one is told.
    if (!info.transactionBroken && m_db.isOpen()) {
        QSqlQuery q(m_db);
        run_statement(m_db, q, QStringLiteral("ROLLBACK"), StatementKind::Write);
    }
}

bool in_link_transaction(const QSqlDatabase &db)
{
    return db.isValid() && info_of(db.connectionName()).inTransaction;
}

ServerConnection link_server_connection(const QSqlDatabase &db)
{
    if (!db.isValid())
        return {};
    return info_of(db.connectionName()).connection();
}

} // namespace quorvic
