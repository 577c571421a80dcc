#pragma once

// A host-name resolver for tests that never asks a name server: every name
// is answered with one address, but only once the test releases it, so a
// test can see what the program does while a lookup is still under way. It
// records whether a lookup ran on the GUI thread. Every wait is bounded.

#include "platform/host_info.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace qtest {

class HeldResolver
{
public:
    explicit HeldResolver(const QString &address, int holdMs = 5000)
        : m_address(address), m_holdMs(holdMs)
    {
        quorvic::set_host_resolver([this](const QString &) {
            m_running.fetch_add(1);
            m_calls.fetch_add(1);
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                m_onGuiThread.store(true);
            (void)m_release.tryAcquire(1, m_holdMs);
            m_running.fetch_sub(1);
            return QList<QHostAddress>{QHostAddress(m_address)};
        });
    }
    ~HeldResolver()
    {
        quorvic::set_host_resolver({});
        m_release.release(1000);
        QThreadPool::globalInstance()->waitForDone(10000);
        while (m_running.load() > 0)
            QThread::msleep(1);
    }

    // Lets one held lookup (or one still to come) answer.
    void release() { m_release.release(); }
    // Lets one lookup answer and hands its answer to whoever still waits
    // for it; false when the lookup did not end in time.
    bool releaseAndDeliver()
    {
        release();
        if (!QThreadPool::globalInstance()->waitForDone(10000))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }
    int calls() const { return m_calls.load(); }
    bool ranOnGuiThread() const { return m_onGuiThread.load(); }

private:
    QString m_address;
    int m_holdMs;
    QSemaphore m_release;
    std::atomic<int> m_calls{0};
    std::atomic<int> m_running{0};
    std::atomic<bool> m_onGuiThread{false};
};

} // namespace qtest
