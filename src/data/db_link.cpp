#include "data/db_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <memory>

namespace quorvic {

namespace {

// A link that dies answers at once (the socket is closed); one that waits
// this long ran into the read timeout of a server that has stalled.
constexpr qint64 kStalledAfterMs = 1000;
// A statement on the GUI thread that ends within this long runs as if it
// ran there: nothing else happens meanwhile.
constexpr int kQuietMs = 150;

LinkWaitNotice g_waitNotice;

QMutex g_linksMutex;
QSet<QString> g_busyLinks; // a statement of theirs runs on a thread of its own
QSet<QString> g_lostLinks; // closed here because the link broke: opened again on use

// The socket of the driver's link, read from the client library that the
// driver loaded (it is never linked in for this alone). -1 when unknown.
int link_socket(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return -1;
    const QVariant handle = db.driver()->handle();
    // The driver's handle type, by its typedef or by its struct's name.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return -1;
    void *mysql = *static_cast<void *const *>(handle.constData());
    if (!mysql)
        return -1;
    using GetSocket = int (*)(void *);
    static const GetSocket getSocket = []() -> GetSocket {
        for (const char *lib : {"libmariadb.so.3", "libmysqlclient.so.21"}) {
            if (void *l = ::dlopen(lib, RTLD_LAZY | RTLD_NOLOAD)) {
                if (void *f = ::dlsym(l, "mysql_get_socket"))
                    return reinterpret_cast<GetSocket>(f);
            }
        }
        return nullptr;
    }();
    return getSocket ? getSocket(mysql) : -1;
}

bool on_gui_thread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QThreadPool &link_threads()
{
    static QThreadPool pool;
    return pool;
}

bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Holds the user's input back while a statement waits, except what goes to
// the waiting notice, and keeps the windows from being closed meanwhile.
class InputHold : public QObject
{
public:
    QPointer<QObject> notice;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool input = is_user_input(event->type());
        const bool close = event->type() == QEvent::Close && event->spontaneous();
        if (!input && !close)
            return false;
        if (QWidget *n = qobject_cast<QWidget *>(notice.data())) {
            if (QWidget *w = qobject_cast<QWidget *>(watched); w && (w == n || n->isAncestorOf(w)))
                return false;
            if (QWindow *win = qobject_cast<QWindow *>(watched); win && win == n->windowHandle())
                return false;
        }
        return true;
    }
};

struct Waiting
{
    QMutex mutex;
    QWaitCondition ended;
    bool done = false;
    bool result = false;
    bool waiting = false; // the GUI thread waits in its event loop
    QEventLoop *loop = nullptr;
};

// Waits until no statement of an outer wait runs on the link any more (a
// timer or socket that fired during that wait came here), and claims the
// link for a statement of its own when `claim`. Only the GUI thread starts
// such statements, so once this returns none runs until it starts one.
void wait_for_link(const QString &name, bool claim)
{
    if (!on_gui_thread())
        return;
    for (;;) {
        {
            QMutexLocker lock(&g_linksMutex);
            if (!g_busyLinks.contains(name)) {
                if (claim)
                    g_busyLinks.insert(name);
                return;
            }
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// Runs `work` (a statement or a connect on the link) and returns its
// result. On the GUI thread it runs on a thread of its own once it takes
// longer than a moment, the window painting meanwhile, with the waiting
// notice after kLinkWaitNoticeMs; `stop` (may be empty) gives it up.
bool run_waiting(const QSqlDatabase &db, const std::function<bool()> &work, const std::function<void()> &stop)
{
    if (!on_gui_thread())
        return work();
    const QString name = db.connectionName();
    wait_for_link(name, true);
    auto state = std::make_shared<Waiting>();
    QEventLoop loop;
    state->loop = &loop;
    // `work` lives in this frame, which waits until it has run.
    link_threads().start([state, &work, name] {
        const bool result = work();
        {
            QMutexLocker lock(&g_linksMutex);
            g_busyLinks.remove(name);
        }
        QMutexLocker lock(&state->mutex);
        state->result = result;
        state->done = true;
        state->ended.wakeAll();
        if (state->waiting)
            QMetaObject::invokeMethod(state->loop, "quit", Qt::QueuedConnection);
    });
    {
        QMutexLocker lock(&state->mutex);
        if (!state->done)
            state->ended.wait(&state->mutex, kQuietMs);
        if (state->done)
            return state->result;
        state->waiting = true;
    }
    InputHold hold;
    QCoreApplication::instance()->installEventFilter(&hold);
    QTimer notice;
    notice.setSingleShot(true);
    QObject::connect(&notice, &QTimer::timeout, &loop, [&hold, &stop] {
        if (g_waitNotice)
            hold.notice = g_waitNotice(stop ? stop : std::function<void()>());
    });
    notice.start(kLinkWaitNoticeMs - kQuietMs);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&hold);
    delete hold.notice.data();
    QMutexLocker lock(&state->mutex);
    while (!state->done)
        state->ended.wait(&state->mutex);
    state->waiting = false;
    return state->result;
}

void note_lost(const QSqlDatabase &db, bool lost)
{
    QMutexLocker lock(&g_linksMutex);
    if (lost)
        g_lostLinks.insert(db.connectionName());
    else
        g_lostLinks.remove(db.connectionName());
}

bool was_lost(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_linksMutex);
    return g_lostLinks.contains(db.connectionName());
}

QSqlError not_connected_error()
{
    return QSqlError(QStringLiteral("데이터베이스에 연결되어 있지 않습니다."), QString(),
                     QSqlError::ConnectionError, QStringLiteral("2006"));
}

} // namespace

QString link_options(int queryTimeoutSeconds, int connectTimeoutSeconds)
{
    const int query = qMax(1, queryTimeoutSeconds);
    return QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
        .arg(qMax(1, connectTimeoutSeconds))
        .arg(query);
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

QString link_lost_text(const QSqlError &error)
{
    if (!is_link_lost(error))
        return QString();
    return QStringLiteral("데이터베이스 서버와의 연결이 끊어졌거나 서버가 응답하지 않습니다.");
}

bool link_closed_by_server(const QSqlDatabase &db)
{
    // Not while a statement's answer may be on its way.
    wait_for_link(db.connectionName(), false);
    const int fd = link_socket(db);
    if (fd < 0)
        return false;
    pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
    // Between statements the server sends nothing: anything to read is its
    // farewell (an error packet, the end of the stream).
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

bool link_usable(const QSqlDatabase &db)
{
    return db.isValid() && (db.isOpen() || was_lost(db));
}

bool open_link(QSqlDatabase &db)
{
    if (!db.isValid())
        return false;
    wait_for_link(db.connectionName(), false);
    if (db.isOpen())
        db.close();
    const bool ok = run_waiting(db, [&db] { return db.open(); }, {});
    note_lost(db, !ok);
    return ok;
}

void close_link(QSqlDatabase &db)
{
    if (!db.isValid())
        return;
    wait_for_link(db.connectionName(), false);
    note_lost(db, false);
    if (db.isOpen())
        db.close();
}

bool keep_link_alive(QSqlDatabase &db, QSqlError *error)
{
    if (!db.isValid())
        return false;
    wait_for_link(db.connectionName(), false);
    if (db.isOpen()) {
        if (link_socket(db) >= 0) {
            if (!link_closed_by_server(db))
                return true;
        } else {
            // No socket to look at: the server is asked to answer.
            QElapsedTimer clock;
            clock.start();
            QSqlQuery q(db);
            if (run_waiting(db, [&q] { return q.exec(QStringLiteral("DO 1")); }, {}))
                return true;
            if (clock.elapsed() >= kStalledAfterMs) {
                if (error)
                    *error = q.lastError();
                return false;
            }
        }
        db.close();
    }
    if (open_link(db))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

bool run_statement(const QSqlDatabase &database, QSqlQuery &q, const QString &sql, StatementKind kind,
                   const std::function<void(QSqlQuery &)> &bind, QSqlError *error)
{
    QSqlDatabase db(database);
    const bool forwardOnly = q.isForwardOnly();
    auto fail = [error](const QSqlError &e) {
        if (error)
            *error = e;
        return false;
    };
    if (!db.isValid())
        return fail(not_connected_error());
    // A link closed on purpose stays closed; one that broke is made again.
    if (!db.isOpen() && !was_lost(db))
        return fail(not_connected_error());
    for (int attempt = 0;; ++attempt) {
        QSqlError linkError;
        if (!keep_link_alive(db, &linkError)) {
            q = QSqlQuery(db);
            return fail(linkError.isValid() ? linkError : not_connected_error());
        }
        q = QSqlQuery(db);
        q.setForwardOnly(forwardOnly);
        bool prepared = true;
        bool stopped = false;
        const int socket = link_socket(db);
        QElapsedTimer clock;
        clock.start();
        const bool ok = run_waiting(
            db,
            [&] {
                if (!bind)
                    return q.exec(sql);
                if (!q.prepare(sql)) {
                    prepared = false;
                    return false;
                }
                bind(q);
                return q.exec();
            },
            socket < 0 ? std::function<void()>() : [&stopped, socket] {
                stopped = true;
                ::shutdown(socket, SHUT_RDWR);
            });
        if (ok)
            return true;
        const QSqlError e = q.lastError();
        if (!is_link_lost(e))
            return fail(e);
        // The link is broken: it is made again for the next statement.
        note_lost(db, true);
        db.close();
        const bool stalled = stopped || clock.elapsed() >= kStalledAfterMs;
        const bool safe = kind == StatementKind::Read || !prepared;
        if (attempt > 0 || stalled || !safe)
            return fail(e);
    }
}

void set_link_wait_notice(LinkWaitNotice notice)
{
    g_waitNotice = std::move(notice);
}

} // namespace quorvic
