#include "data/long_read.h"

#include "data/db_link.h"
#include "data/link_text.h"
#include "data/record_set_internal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <vector>

namespace quorvic::long_read {

namespace {

const QString kStoppedCode = QStringLiteral("stopped");

struct Result
{
    bool ok = false;
    QSqlError error;
};

// One read being waited for.
struct Wait
{
    QSqlDatabase db; // the caller's link, which asks the server to end the statement
    std::shared_ptr<AsideLink> link = std::make_shared<AsideLink>();
    QPointer<QEventLoop> loop;
    bool stopped = false;

    void stop()
    {
        if (stopped)
            return;
        stopped = true;
        link->stop(db);
        if (loop)
            loop->quit();
    }
};

// The reads being waited for, the innermost last.
std::vector<Wait *> &waits()
{
    static std::vector<Wait *> list;
    return list;
}

// While a read is waited for, the user's input reaches no window (nothing
// the user does can start work on the sets the read is for, or close the
// window that waits); Esc stops the read. Events the program makes itself
// are not the user's.
class InputGate : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // What the program does itself (a pop-up closed by its timer) goes on.
        if (!event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                long_read::stop();
            return true;
        }
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close:
        case QEvent::TouchBegin:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

Outcome run(const QSqlDatabase &db, const Work &work, QSqlError *error)
{
    auto fail = [error](Outcome outcome, const QSqlError &e) {
        if (error)
            *error = e;
        return outcome;
    };
    if (!db.isValid())
        return fail(Outcome::Failed, QSqlError(QStringLiteral("데이터베이스에 연결되어 있지 않습니다."), QString(),
                                               QSqlError::ConnectionError));
    if (link_known_down(db))
        return fail(Outcome::Failed, QSqlError(link_down_text(), QString(), QSqlError::ConnectionError));
    // A later read replaces the ones waited for.
    for (Wait *outer : waits())
        outer->stop();

    Wait wait;
    wait.db = db;
    QEventLoop loop;
    wait.loop = &loop;
    const LinkParams params = link_params(db);
    const QString owner = db.connectionName();
    const std::shared_ptr<AsideLink> link = wait.link;
    QFutureWatcher<Result> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([owner, params, link, work] {
        Result r;
        detail::run_aside(
            owner, params, *link, [&r, &work](QSqlDatabase &own) { r.ok = work(own, &r.error); }, &r.error);
        return r;
    }));

    waits().push_back(&wait);
    InputGate gate;
    QCoreApplication *app = QCoreApplication::instance();
    if (app && waits().size() == 1)
        app->installEventFilter(&gate);
    const bool cursor = qobject_cast<QGuiApplication *>(app) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    if (!watcher.isFinished())
        loop.exec();
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    if (app)
        app->removeEventFilter(&gate);
    std::erase(waits(), &wait);

    if (wait.stopped)
        return fail(Outcome::Stopped, stopped_error());
    const Result r = watcher.result();
    if (!r.ok)
        return fail(Outcome::Failed, r.error);
    return Outcome::Done;
}

void stop()
{
    if (!waits().empty())
        waits().back()->stop();
}

bool running()
{
    return !waits().empty();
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
