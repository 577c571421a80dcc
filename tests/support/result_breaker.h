#pragma once

#include "support/private_server.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <thread>

namespace qtest {

// Breaks the link of the statements whose text holds `marker` while their
// result is on its way: once such a statement has run `afterMs` on the
// server (a statement whose rows come slowly is then sending them), the
// server is frozen (SIGSTOP; its owner thaws it), or the statement's
// connection is ended with KILL, each such statement's until the breaker
// goes. Looks from a thread and a root connection of its own through the
// server's socket.
class ResultBreaker
{
public:
    enum class How { Freeze, Kill };

    ResultBreaker(PrivateServer &server, const QString &marker, How how, int afterMs = 300)
    {
        m_thread = std::thread([this, &server, marker, how, afterMs] {
            static QAtomicInt counter;
            const QString name = QStringLiteral("result_breaker_%1").arg(counter.fetchAndAddRelaxed(1));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
                db.setHostName(QStringLiteral("localhost"));
                db.setUserName(QStringLiteral("root"));
                db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + server.socketPath());
                if (!db.open())
                    qWarning("result breaker: %s", qPrintable(db.lastError().text()));
                QSqlQuery q(db);
                while (!m_stop && db.isOpen()) {
                    q.prepare(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE ? "
                                             "AND TIME_MS >= ? AND ID <> CONNECTION_ID()"));
                    q.addBindValue(QLatin1Char('%') + marker + QLatin1Char('%'));
                    q.addBindValue(afterMs);
                    QList<qint64> ids;
                    if (q.exec())
                        while (q.next())
                            ids << q.value(0).toLongLong();
                    if (!ids.isEmpty() && how == How::Freeze) {
                        ++m_broken;
                        if (!server.freeze())
                            qWarning("result breaker: %s", qPrintable(server.error()));
                        break;
                    }
                    // Counted before the KILL: its statement may fail before
                    // the KILL returns here. A connection gone meanwhile is
                    // unknown to KILL: ended all the same.
                    for (qint64 id : std::as_const(ids)) {
                        ++m_broken;
                        if (!q.exec(QStringLiteral("KILL CONNECTION %1").arg(id)))
                            qWarning("result breaker: %s", qPrintable(q.lastError().text()));
                    }
                    QThread::msleep(10);
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    ~ResultBreaker()
    {
        m_stop = true;
        m_thread.join();
    }
    ResultBreaker(const ResultBreaker &) = delete;
    ResultBreaker &operator=(const ResultBreaker &) = delete;

    // Statements whose server was frozen or whose connection was ended.
    int broken() const { return m_broken; }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_broken = 0;
    std::thread m_thread;
};

} // namespace qtest
