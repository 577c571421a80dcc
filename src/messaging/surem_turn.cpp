/*
 * Keeps one process-wide pair of flags under a mutex, so the composer and the automatic sender
 * never hold the Surem account at the same time. ComposerSuremTurn waits a bounded time, watches a
 * stop flag, and may give up; AutomaticSuremTurn waits with no limit. Each destructor of a taken
 * turn clears its flag and wakes every waiter, so the other side can take the account.
 */
#include "messaging/surem_turn.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace quorvic {

namespace {

struct Turns
{
    std::mutex lock;
    std::condition_variable changed;
    bool composer = false;
    bool automatic = false;
};

Turns &turns()
{
    // A function-local static, created on first use; its initialization is thread-safe in C++11
    // and later.
    static Turns t;
    return t;
}

} // namespace

ComposerSuremTurn::ComposerSuremTurn(std::chrono::milliseconds timeout, const std::atomic<bool> *stop)
{
    Turns &t = turns();
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> guard(t.lock);
    const auto free = [&t] { return !t.automatic && !t.composer; };
    // The stop is looked at every 50 ms: nobody notifies the turns of it.
    while (!free() && std::chrono::steady_clock::now() < until && !(stop && stop->load())) {
        // Each wait lasts 50 ms or until the deadline, whichever comes first, and returns early
        // when notified and the turn is free.
        const auto slice = std::min<std::chrono::steady_clock::time_point>(
            until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
        t.changed.wait_until(guard, slice, free);
    }
    // A stop wins even when the turn became free at the last moment.
    m_taken = free() && !(stop && stop->load());
    if (m_taken)
        t.composer = true;
}

ComposerSuremTurn::~ComposerSuremTurn()
{
    // A turn that gave up never set the flag, so clearing it here would release a turn held by
    // another composer.
    if (!m_taken)
        return;
    Turns &t = turns();
    {
        const std::lock_guard<std::mutex> guard(t.lock);
        t.composer = false;
    }
    t.changed.notify_all();
}

AutomaticSuremTurn::AutomaticSuremTurn()
{
    Turns &t = turns();
    std::unique_lock<std::mutex> guard(t.lock);
    // No timeout and no stop flag: the automatic sender waits until the composer's turn ends.
    t.changed.wait(guard, [&t] { return !t.composer && !t.automatic; });
    t.automatic = true;
}

AutomaticSuremTurn::~AutomaticSuremTurn()
{
    Turns &t = turns();
    {
        const std::lock_guard<std::mutex> guard(t.lock);
        t.automatic = false;
    }
    t.changed.notify_all();
}

} // namespace quorvic
