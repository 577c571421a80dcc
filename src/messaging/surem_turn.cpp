#include "messaging/surem_turn.h"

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
    static Turns t;
    return t;
}

} // namespace

ComposerSuremTurn::ComposerSuremTurn(std::chrono::milliseconds timeout)
{
    Turns &t = turns();
    std::unique_lock<std::mutex> guard(t.lock);
    m_taken = t.changed.wait_for(guard, timeout, [&t] { return !t.automatic && !t.composer; });
    if (m_taken)
        t.composer = true;
}

ComposerSuremTurn::~ComposerSuremTurn()
{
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
