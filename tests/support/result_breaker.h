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

// A table's rows sent slowly (`slow`), or as fast as ever again: the table
// becomes a view over its rows (table <table>_rows) whose text column
// `column` is made as each row is sent (20 ms at least), large enough that
// the server sends the rows as they come. False with the reason in
// server.error().
inline bool slow_rows(PrivateServer &server, const QString &table, const QString &column, bool slow)
{
    if (!slow)
        return server.sql(QStringLiteral("DROP VIEW IF EXISTS %1; RENAME TABLE %1_rows TO %1").arg(table));
    QString columns;
    return server.sql(QStringLiteral("SELECT GROUP_CONCAT(IF(COLUMN_NAME = '%2', 'IF(SLEEP(0.02) = 0, "
                                     "CONCAT(IFNULL(%2, ''''), REPEAT('' '', 3000)), %2) AS %2', "
                                     "CONCAT('`', COLUMN_NAME, '`')) ORDER BY ORDINAL_POSITION) FROM "
                                     "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1'")
                          .arg(table, column),
                      &columns)
           && server.sql(
               QStringLiteral("RENAME TABLE %1 TO %1_rows; CREATE VIEW %1 AS SELECT %2 FROM %1_rows").arg(table, columns));
}

// The member table's rows sent slowly (their e-mail made as each is sent).
inline bool slow_member_rows(PrivateServer &server, bool slow)
{
    return slow_rows(server, QStringLiteral("addr"), QStringLiteral("EMAIL"), slow);
}

// The call log's rows sent slowly (their notes made as each is sent).
inline bool slow_call_rows(PrivateServer &server, bool slow)
{
    return slow_rows(server, QStringLiteral("cti"), QStringLiteral("DOC"), slow);
}

} // namespace qtest
