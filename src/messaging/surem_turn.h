#pragma once

#include <atomic>
#include <chrono>

namespace quorvic {

// One session of the Surem account at a time. The composer's sends and the
// automatic messages after calls (each on a thread of its own) log in to the
// same account; two sessions that send at once would interleave. Each side
// takes the turn for a whole send and gives it back at its end.

// The composer's turn, taken on its send's thread: waits at most `timeout`
// for an automatic message being sent, and no longer once `*stop` is set;
// taken() is false when it didn't end in time. Automatic messages asked for
// meanwhile wait for the turn's end.
class ComposerSuremTurn
{
public:
    explicit ComposerSuremTurn(std::chrono::milliseconds timeout, const std::atomic<bool> *stop = nullptr);
    ~ComposerSuremTurn();
    ComposerSuremTurn(const ComposerSuremTurn &) = delete;
    ComposerSuremTurn &operator=(const ComposerSuremTurn &) = delete;
    bool taken() const { return m_taken; }

private:
    bool m_taken = false;
};

// The automatic sender's turn: waits for as long as a composer send holds
// the account.
class AutomaticSuremTurn
{
public:
    AutomaticSuremTurn();
    ~AutomaticSuremTurn();
    AutomaticSuremTurn(const AutomaticSuremTurn &) = delete;
    AutomaticSuremTurn &operator=(const AutomaticSuremTurn &) = delete;
};

} // namespace quorvic
