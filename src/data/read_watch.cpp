#include "data/read_watch.h"

#include "data/db_link.h"
#include "data/link_check.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvic {

ReadWatch::ReadWatch(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
    , m_connection(db.connectionName())
    , m_interval(new QTimer(this))
    , m_check(new QFutureWatcher<bool>(this))
{
    const LinkParams params = link_params(db);
    // Counted from the end of the last check: checks never overlap, and a
    // slow check does not crowd the next one.
    m_interval->setSingleShot(true);
    m_interval->setInterval(1000 * qMax(1, link_query_timeout(db)));
    connect(m_interval, &QTimer::timeout, this, [this, params] {
        m_check->setFuture(QtConcurrent::run([params] { return server_answers_check(params); }));
    });
    connect(m_check, &QFutureWatcherBase::finished, this, [this, params] {
        if (m_check->result()) {
            m_interval->start(); // busy: the read goes on
            return;
        }
        // The check's connection failed, which is the check that
        // note_lost_read would make: the link is down at the cost of one wait.
        const QSqlError why = server_stalled_error();
        note_lost_read(m_connection, params, why, true);
        QSqlError down;
        if (!link_known_down(m_connection, &down))
            down = why;
        emit serverDown(down);
    });
    m_interval->start();
}

} // namespace quorvic
