#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace qtest {

// The longest a test lets the window's thread stand still between two ticks
// of its own timer while a read or a send goes on elsewhere. A thread held by
// the read itself stands still for the whole hold (1.2 s and up in every test
// that uses this); a busy machine alone delays a tick by a few hundred ms.
inline constexpr int kStillLimitMs = 1000;

// Nanoseconds the calling thread has spent, since it started, ready to run
// but waiting for a processor that other work had (the kernel's run-queue
// wait, /proc/thread-self/schedstat); -1 when the system does not tell.
inline qint64 run_queue_wait_ns()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    // "<ns on a processor> <ns waiting for one> <time slices>"
    char *end = nullptr;
    std::strtoll(text, &end, 10);
    char *const waited = end;
    const long long ns = std::strtoll(waited, &end, 10);
    return end == waited ? -1 : qint64(ns);
}

// How long a thread stood still for its own reasons between two looks: the
// time that passed, less the time it was ready to run while a busy machine
// (other builds and tests beside this one) gave the processors to other
// work. What the thread did and everything it waited on (a lock, a socket, a
// sleep, a statement) counts whole, so a window held by its own work or waits
// measures the same on a quiet machine and on a loaded one. Made and looked
// at on the thread it measures; where the system does not tell the run-queue
// wait, the whole time counts.
class StillClock
{
public:
    StillClock()
    {
        m_clock.start();
        restart();
    }

    // Milliseconds the thread stood still of its own since the last restart
    // (or since it was made); measures from now on.
    qint64 restart()
    {
        // The time and the wait are taken as one look: a wait that comes
        // between the two (the thread put off right there, as it leaves the
        // read) is looked at again, so that no span is given another's wait.
        qint64 waited = run_queue_wait_ns();
        qint64 now = m_clock.nsecsElapsed();
        for (int look = 0; look < 3 && waited >= 0; ++look) {
            const qint64 again = run_queue_wait_ns();
            if (again == waited)
                break;
            waited = again;
            now = m_clock.nsecsElapsed();
        }
        const qint64 passedNs = now - m_at;
        const qint64 queuedNs = waited >= 0 && m_waited >= 0 ? qBound<qint64>(0, waited - m_waited, passedNs) : 0;
        m_at = now;
        m_waited = waited;
        m_lastQueuedMs = queuedNs / 1000000;
        return (passedNs - queuedNs) / 1000000;
    }
    // Of the span the last restart() measured: the milliseconds the thread
    // waited for a processor, which it did not count.
    qint64 lastQueuedMs() const { return m_lastQueuedMs; }

private:
    QElapsedTimer m_clock;
    qint64 m_at = 0;
    qint64 m_waited = -1;
    qint64 m_lastQueuedMs = 0;
};

} // namespace qtest
