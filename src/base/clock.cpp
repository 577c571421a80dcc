/*
 * Keeps the process-wide time override behind one mutex: every Clock call takes it, so a thread
 * setting or advancing the override never races a reader of now().
 */
#include "base/clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace quorvic {

namespace {
QMutex g_mutex;
QDateTime g_override;
bool g_hasOverride = false;
} // namespace

QDateTime Clock::now()
{
    QMutexLocker lock(&g_mutex);
    if (g_hasOverride)
        return g_override;
    return QDateTime::currentDateTime();
}

void Clock::setOverride(const QDateTime &moment)
{
    QMutexLocker lock(&g_mutex);
    g_override = moment;
    g_hasOverride = true;
}

void Clock::clearOverride()
{
    QMutexLocker lock(&g_mutex);
    g_override = QDateTime();
    g_hasOverride = false;
}

bool Clock::hasOverride()
{
    QMutexLocker lock(&g_mutex);
    return g_hasOverride;
}

void Clock::advance(qint64 msecs)
{
    QMutexLocker lock(&g_mutex);
    // Without an override nothing moves: now() keeps following the real clock.
    if (g_hasOverride)
        g_override = g_override.addMSecs(msecs);
}

} // namespace quorvic
