#include "messaging/service_call.h"

#include "platform/left_threads.h"

#include <mutex>

namespace quorvic {

struct ServiceCall::Shared
{
    std::mutex lock;
    bool finished = false;
    bool left = false;
    ServiceCall *owner = nullptr;
};

ServiceCall::ServiceCall(QObject *owner, std::function<void()> then)
    : QObject(owner), m_shared(std::make_shared<Shared>()), m_then(std::move(then))
{
    m_shared->owner = this;
    connect(this, &ServiceCall::threadDone, this, &ServiceCall::finish, Qt::QueuedConnection);
}

void ServiceCall::start(QObject *owner, MessagingService service, std::function<void()> work,
                        std::function<void()> then)
{
    auto *call = new ServiceCall(owner, std::move(then));
    call->m_hold = new SendActivity::ThreadHold(service);
    call->m_thread = std::thread([shared = call->m_shared, work = std::move(work), hold = call->m_hold] {
        work();
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->finished = true;
        // A call left by its owner has its hold given back now; otherwise
        // the owner ends it once it has joined the thread.
        if (shared->left) {
            remove_left_thread();
            SendActivity::giveBack(hold);
        }
        // Queued to the call's own thread, while the call is there.
        if (shared->owner)
            emit shared->owner->threadDone(QPrivateSignal());
    });
}

ServiceCall::~ServiceCall()
{
    if (!m_thread.joinable())
        return;
    bool left = false;
    {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->owner = nullptr;
        if (!m_shared->finished) {
            m_shared->left = true;
            add_left_thread();
            left = true;
        }
    }
    if (left) {
        m_thread.detach();
        // Still inside the library: the service stays held until it returns.
        m_hold->leave();
    } else {
        m_thread.join();
        delete m_hold;
    }
    m_hold = nullptr;
}

void ServiceCall::finish()
{
    if (!m_thread.joinable())
        return;
    m_thread.join();
    // The service is free before the answer is told (it may open a page
    // that needs it).
    delete m_hold;
    m_hold = nullptr;
    deleteLater();
    if (const std::function<void()> then = std::move(m_then))
        then();
}

} // namespace quorvic
