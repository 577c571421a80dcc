#include "telephony/ring_lookup.h"

#include "data/db_link.h"
#include "telephony/call_record.h"
#include "telephony/incoming_call.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quorvic {

namespace {

// The lookup's own connection: a lookup given up is cut off at once, so
// these bound only a connect, which can't be cut off, and a thread that
// nobody waits for.
constexpr int kLookupConnectSeconds = 2;
constexpr int kLookupQuerySeconds = 3;

struct LookupJob
{
    LinkParams params;
    QString number; // empty: the connection is only made
    MemberSummary summary;
    std::optional<QStringList> further;
    bool failed = false;
    bool linkLost = false;
    QString error;
    bool done = false;
};

bool same_server(const LinkParams &a, const LinkParams &b)
{
    return a.driver == b.driver && a.host == b.host && a.port == b.port && a.database == b.database
           && a.user == b.user && a.password == b.password;
}

// One thread with one connection that looks the ringing callers up, one at
// a time; the window's thread hands it a job and waits for it, bounded.
class LookupThread
{
public:
    static LookupThread &instance()
    {
        // Never destroyed: the thread is ended by the application's end.
        static LookupThread *thread = new LookupThread;
        return *thread;
    }

    // Queues the job; one queued before and not yet taken is replaced
    // (nobody waits for it any more).
    void submit(const std::shared_ptr<LookupJob> &job)
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread) {
            m_thread = QThread::create([this] { run(); });
            m_thread->setObjectName(QStringLiteral("ringLookup"));
            m_thread->start();
            qAddPostRoutine([] { LookupThread::instance().shutdown(); });
        }
        m_next = job;
        m_cv.notify_all();
    }

    // True when the job finished within `ms`; otherwise it is given up, and
    // its statement cut off when it runs.
    bool wait(const std::shared_ptr<LookupJob> &job, int ms)
    {
        std::unique_lock lock(m_mutex);
        if (m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&job] { return job->done; }))
            return true;
        if (m_next == job)
            m_next.reset();
        if (m_running == job)
            cutOff();
        return false;
    }

private:
    LookupThread() = default;

    // Under the mutex: the link can't be dropped meanwhile; the link's own
    // stop holds the socket it is on now, also after run_statement made it
    // again.
    void cutOff()
    {
        if (!m_link || m_cut)
            return;
        m_link->cut();
        m_cut = true;
    }

    void shutdown()
    {
        QThread *thread = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            cutOff();
            m_cv.notify_all();
            thread = m_thread;
            m_thread = nullptr;
        }
        if (thread) {
            thread->wait();
            delete thread;
        }
    }

    void run()
    {
        int made = 0;
        QString name;
        LinkParams current;
        auto drop = [&] {
            if (name.isEmpty())
                return;
            std::shared_ptr<AsideLink> link;
            {
                std::lock_guard lock(m_mutex);
                link = std::move(m_link);
            }
            if (link)
                link->detach();
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
                unwatch_link(db);
            }
            QSqlDatabase::removeDatabase(name);
            name.clear();
        };
        for (;;) {
            std::shared_ptr<LookupJob> job;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_quit || m_next; });
                if (m_quit)
                    break;
                job = std::move(m_next);
                m_running = job;
            }
            if (!name.isEmpty() && !same_server(current, job->params))
                drop();
            if (name.isEmpty()) {
                name = QStringLiteral("quorvic_ring_lookup_%1").arg(++made);
                QSqlDatabase db =
                    add_link(name, job->params, link_options(kLookupQuerySeconds, kLookupConnectSeconds));
                if (open_session(db)) {
                    current = job->params;
                    // The server is not asked who the connection is: one
                    // round trip while the phone rings.
                    auto link = std::make_shared<AsideLink>();
                    link->attach(db, false);
                    std::lock_guard lock(m_mutex);
                    m_link = std::move(link);
                    m_cut = false;
                } else {
                    // A server that can't be reached, or one that refuses
                    // the connection (the account, too many connections):
                    // told apart, as a refused read is.
                    const QSqlError refused = db.lastError();
                    job->failed = true;
                    job->linkLost = is_link_lost(refused) || refused.nativeErrorCode().isEmpty();
                    job->error = caller_lookup_error(refused);
                    db = QSqlDatabase();
                    drop();
                }
            }
            if (!name.isEmpty() && !job->number.isEmpty()) {
                job->further = find_caller_rows(QSqlDatabase::database(name, false), job->number, job->summary,
                                                &job->failed, &job->error, &job->linkLost);
            }
            bool cut = false;
            {
                std::lock_guard lock(m_mutex);
                cut = m_cut;
            }
            // A link cut off or lost is made anew for the next ring.
            if (cut || (job->failed && job->linkLost))
                drop();
            {
                std::lock_guard lock(m_mutex);
                job->done = true;
                m_running.reset();
            }
            m_cv.notify_all();
        }
        drop();
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::shared_ptr<LookupJob> m_next;
    std::shared_ptr<LookupJob> m_running;
    std::shared_ptr<AsideLink> m_link; // the lookup's link, while it is made
    bool m_cut = false;
    bool m_quit = false;
    QThread *m_thread = nullptr;
};

std::atomic<int> g_wait = kRingLookupWaitMs;

} // namespace

int ring_lookup_wait()
{
    return g_wait;
}

void set_ring_lookup_wait(int ms)
{
    g_wait = ms > 0 ? ms : kRingLookupWaitMs;
}

RingLookupAnswer ring_lookup(const QSqlDatabase &db, const QString &number, MemberSummary &summary)
{
    RingLookupAnswer a;
    summary.clear();
    summary.NAME = kNameUnknown;
    if (!link_usable(db)) {
        // Closed on purpose (or never opened): it fails at once, in place.
        a.further = find_caller_rows(db, number, summary, &a.failed, &a.error, &a.unreachable);
        return a;
    }
    if (link_known_down(db)) {
        a.failed = true;
        a.unreachable = true;
        a.error = QStringLiteral("데이터베이스에 연결할 수 없습니다.");
        return a;
    }
    auto job = std::make_shared<LookupJob>();
    job->params = link_params(db);
    job->number = number;
    LookupThread &thread = LookupThread::instance();
    thread.submit(job);
    if (!thread.wait(job, ring_lookup_wait())) {
        a.failed = true;
        a.unreachable = true;
        a.unanswered = true;
        a.error = QStringLiteral("데이터베이스 서버가 응답하지 않습니다.");
        return a;
    }
    summary = job->summary;
    a.further = job->further;
    a.failed = job->failed;
    a.unreachable = job->linkLost;
    a.error = job->error;
    return a;
}

void prepare_ring_lookup(const QSqlDatabase &db)
{
    if (!link_usable(db) || link_known_down(db))
        return;
    auto job = std::make_shared<LookupJob>();
    job->params = link_params(db);
    LookupThread::instance().submit(job);
}

} // namespace quorvic
