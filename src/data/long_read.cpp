#include "data/long_read.h"

#include "data/db_link.h"
#include "data/link_text.h"
#include "data/read_watch.h"
#include "data/record_set_internal.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <list>
#include <memory>

namespace quorvic::long_read {

namespace {

const QString kStoppedCode = QStringLiteral("stopped");

struct Result
{
    bool ok = false;
    QSqlError error;
};

// One read under way.
struct Job
{
    quint64 id = 0;
    QSqlDatabase db;
    QString kind;
    Hold hold = Hold::Window;
    bool owned = false;
    QPointer<QObject> owner;
    QPointer<QWidget> window; // the owner's window, held while the read runs
    QString connection;
    LinkParams params;
    std::shared_ptr<AsideLink> link = std::make_shared<AsideLink>();
    Finish finish;
    QFutureWatcher<Result> *watcher = nullptr;
    ReadWatch *watch = nullptr;
    QMetaObject::Connection ownerGone;

    // The statement's thread goes on at once; `onServer`: the server is
    // asked to end the statement too (not when it is down).
    void abort(bool onServer)
    {
        if (onServer) {
            link->stop(db);
            return;
        }
        link->cut();
    }
    // Its watchers go with the events already posted to them.
    void dispose()
    {
        QObject::disconnect(ownerGone);
        for (QObject *o : {static_cast<QObject *>(watcher), static_cast<QObject *>(watch)}) {
            if (o) {
                o->disconnect();
                o->deleteLater();
            }
        }
        watcher = nullptr;
        watch = nullptr;
    }
    bool ownerAlive() const { return !owned || owner; }
};

// The reads under way, on the GUI thread; also what the user's input meets
// while a window is held (an event filter of the application's).
class Reads : public QObject
{
public:
    static Reads &instance()
    {
        static Reads *reads = nullptr;
        if (!reads) {
            reads = new Reads;
            if (QCoreApplication *app = QCoreApplication::instance()) {
                reads->setParent(app);
                // At the end nothing is waited for: the pool threads must be
                // free before the program can end.
                QObject::connect(app, &QCoreApplication::aboutToQuit, reads, [] {
                    if (reads)
                        reads->abortAll();
                });
                QObject::connect(reads, &QObject::destroyed, [] { reads = nullptr; });
            }
        }
        return *reads;
    }

    std::list<std::unique_ptr<Job>> jobs;

    Job *find(quint64 id)
    {
        for (const auto &job : jobs) {
            if (job->id == id)
                return job.get();
        }
        return nullptr;
    }

    std::unique_ptr<Job> take(quint64 id)
    {
        for (auto it = jobs.begin(); it != jobs.end(); ++it) {
            if ((*it)->id == id) {
                std::unique_ptr<Job> job = std::move(*it);
                jobs.erase(it);
                job->dispose();
                updateFilter();
                return job;
            }
        }
        return nullptr;
    }

    // Ends the read with its outcome, told to its owner unless it went.
    void end(quint64 id, Outcome outcome, const QSqlError &error)
    {
        std::unique_ptr<Job> job = take(id);
        if (job && job->ownerAlive() && job->finish)
            job->finish(outcome, error);
    }

    // Stops the read; Stopped is told now, or posted (`later`).
    void stopRead(quint64 id, bool later)
    {
        Job *job = find(id);
        if (!job)
            return;
        job->abort(true);
        if (!later) {
            end(id, Outcome::Stopped, stopped_error());
            return;
        }
        std::unique_ptr<Job> gone = take(id);
        QMetaObject::invokeMethod(
            this, [owned = gone->owned, owner = gone->owner, finish = gone->finish] {
                if ((!owned || owner) && finish)
                    finish(Outcome::Stopped, stopped_error());
            },
            Qt::QueuedConnection);
    }

    // The program ends: every read is stopped and none is told.
    void abortAll()
    {
        while (!jobs.empty()) {
            std::unique_ptr<Job> job = take(jobs.front()->id);
            job->abort(true);
        }
    }

    void updateFilter()
    {
        const bool wanted = !jobs.empty();
        if (wanted == m_filtering || !QCoreApplication::instance())
            return;
        m_filtering = wanted;
        if (wanted)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    // While a window is held, the user's clicks and keys don't reach it; Esc
    // in the owner's window stops its reads. What the program does itself is
    // not the user's and goes on. A close can't be told apart from the
    // program's own (both come from the window system), so it is not held:
    // the window's read ends with it (its hiding, above).
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // The program quits: its windows are closed next, and no read may
        // hold them, nor the pool thread it runs on.
        if (event->type() == QEvent::Quit && receiver == QCoreApplication::instance()) {
            abortAll();
            return false;
        }
        // The window of a read closed or hidden: what the read was for won't
        // be shown there, and the read ends as if stopped. A window hidden
        // while minimised (into the tray) is still the user's: its reads go
        // on, and what they bring is there when it is shown again.
        if (event->type() == QEvent::Hide && !event->spontaneous()) {
            auto *hidden = qobject_cast<QWidget *>(receiver);
            if (hidden && hidden->isWindow() && hidden->isMinimized())
                return false;
            QList<quint64> ending;
            for (const auto &job : jobs) {
                if (hidden && job->window == hidden)
                    ending.append(job->id);
            }
            for (quint64 id : std::as_const(ending))
                stopRead(id, false);
            return false;
        }
        if (!event->spontaneous())
            return false;
        // A shortcut goes to the active window's shortcut or action.
        if (event->type() == QEvent::Shortcut) {
            for (const auto &job : jobs) {
                if (job->hold == Hold::Window && job->window && job->window == QApplication::activeWindow())
                    return true;
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(receiver);
        auto *window = qobject_cast<QWindow *>(receiver);
        if (!widget && !window)
            return false;

        // A control the read's notice offers (its stop button) takes clicks.
        if (widget && widget->property("quorvicLongReadStop").toBool())
            return false;
        QList<quint64> stopping;
        bool held = false;
        for (const auto &job : jobs) {
            const bool inWindow = job->window && (widget ? widget->window() == job->window
                                                         : job->window->windowHandle() == window);
            if (!inWindow)
                continue;
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                stopping.append(job->id);
                held = true;
            } else if (job->hold == Hold::Window) {
                held = true;
            }
        }
        for (quint64 id : std::as_const(stopping))
            stopRead(id, false);
        return held;
    }

private:
    bool m_filtering = false;
};

quint64 next_id()
{
    static quint64 id = 0;
    return ++id;
}

} // namespace

void start(const Request &request, const Work &work, const Finish &finish)
{
    Reads &reads = Reads::instance();
    // A later read of the kind replaces the owner's earlier one.
    QList<quint64> replaced;
    for (const auto &job : reads.jobs) {
        if (job->owned && job->owner == request.owner && job->kind == request.kind)
            replaced.append(job->id);
    }
    for (quint64 id : std::as_const(replaced))
        reads.stopRead(id, true);

    auto job = std::make_unique<Job>();
    job->id = next_id();
    job->db = request.db;
    job->kind = request.kind;
    job->hold = request.hold;
    job->owned = request.owner != nullptr;
    job->owner = request.owner;
    job->window = request.owner ? request.owner->window() : nullptr;
    job->finish = finish;
    const quint64 id = job->id;
    if (request.owner) {
        job->ownerGone = QObject::connect(request.owner, &QObject::destroyed, &reads, [id] {
            Reads &all = Reads::instance();
            if (std::unique_ptr<Job> gone = all.take(id))
                gone->abort(true);
        });
    }

    // No read is tried while nothing can answer it; the caller still hears
    // of it after start returned, as of every outcome.
    QSqlError refused;
    if (!request.db.isValid())
        refused = QSqlError(QStringLiteral("데이터베이스에 연결되어 있지 않습니다."), QString(),
                            QSqlError::ConnectionError);
    else if (link_known_down(request.db))
        refused = QSqlError(link_down_text(), QString(), QSqlError::ConnectionError);
    if (refused.isValid()) {
        reads.jobs.push_back(std::move(job));
        reads.updateFilter();
        QMetaObject::invokeMethod(
            &reads, [id, refused] { Reads::instance().end(id, Outcome::Failed, refused); }, Qt::QueuedConnection);
        return;
    }

    job->connection = request.db.connectionName();
    job->params = link_params(request.db);
    const LinkParams params = job->params;
    const std::shared_ptr<AsideLink> link = job->link;
    job->watcher = new QFutureWatcher<Result>(&reads);
    QObject::connect(job->watcher, &QFutureWatcherBase::finished, &reads, [id] {
        Reads &all = Reads::instance();
        Job *done = all.find(id);
        if (!done || !done->watcher)
            return;
        const Result r = done->watcher->result();
        all.end(id, r.ok ? Outcome::Done : Outcome::Failed, r.ok ? QSqlError() : r.error);
    });

    // A read that runs past the window's read timeout has met a busy server
    // or a stalled one: the watch tells them apart. A server that is down
    // ends the read with the link-down error, at the cost of one wait.
    job->watch = new ReadWatch(request.db, &reads);
    QObject::connect(job->watch, &ReadWatch::serverDown, &reads, [id](const QSqlError &down) {
        std::unique_ptr<Job> gone = Reads::instance().take(id);
        if (!gone)
            return;
        gone->abort(false);
        if (gone->ownerAlive() && gone->finish)
            gone->finish(Outcome::Failed, down);
    });

    const QString connection = job->connection;
    job->watcher->setFuture(QtConcurrent::run([connection, params, link, work] {
        // A read that loses its link (not one stopped on purpose) takes the
        // link down as the window's own statement would, unless the server
        // answers a check; the check waits there, not on the window's thread.
        Result r;
        detail::run_aside(
            connection, params, *link, [&r, &work](QSqlDatabase &own) { r.ok = work(own, &r.error); }, &r.error);
        return r;
    }));
    reads.jobs.push_back(std::move(job));
    reads.updateFilter();
}

void stop(const QObject *owner)
{
    Reads &reads = Reads::instance();
    QList<quint64> ids;
    for (const auto &job : reads.jobs) {
        if (!owner || job->owner == owner)
            ids.append(job->id);
    }
    for (quint64 id : std::as_const(ids))
        reads.stopRead(id, false);
}

bool running(const QObject *owner)
{
    for (const auto &job : Reads::instance().jobs) {
        if (!owner || job->owner == owner)
            return true;
    }
    return false;
}

QSqlError stopped_error()
{
    return QSqlError(QStringLiteral("자료 읽기를 그만두었습니다."), QString(), QSqlError::StatementError, kStoppedCode);
}

bool is_stopped(const QSqlError &error)
{
    return error.nativeErrorCode() == kStoppedCode;
}

} // namespace quorvic::long_read
