#include "data/memory_aside.h"

#include <QGlobalStatic>
#include <QThreadPool>

namespace quorvic {

namespace {

// One thread: the jobs keep their order (a trim after the frees before it).
struct ReleaseThread
{
    ReleaseThread() { pool.setMaxThreadCount(1); }
    QThreadPool pool;
};

Q_GLOBAL_STATIC(ReleaseThread, release_thread)

} // namespace

void release_aside(std::function<void()> job)
{
    ReleaseThread *thread = release_thread();
    if (!thread) { // the program is ending: nothing is left to run it
        job();
        return;
    }
    thread->pool.start(std::move(job));
}

void wait_released()
{
    if (ReleaseThread *thread = release_thread())
        thread->pool.waitForDone();
}

} // namespace quorvic
