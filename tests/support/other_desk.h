#pragma once

#include "data/db_link.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qtest {

// Another workstation on the same server: its statements run on a thread and
// a connection of its own, as another desk's would. A statement that a test
// runs on the window's thread holds that thread for its whole round trip (on
// a busy machine a look at the server's process list has taken seconds):
// while a test measures how long the window's thread stands still, its own
// statements go through a desk, and the window's thread turns its events
// meanwhile.
class OtherDesk
{
public:
    explicit OtherDesk(const quorvic::LinkParams &params, const QString &name = QStringLiteral("other desk"))
        : m_params(params)
        , m_name(name)
        , m_context(new QObject)
    {
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }
    ~OtherDesk()
    {
        // The connection goes on the thread that made it.
        QMetaObject::invokeMethod(
            m_context,
            [name = m_name] {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    OtherDesk(const OtherDesk &) = delete;
    OtherDesk &operator=(const OtherDesk &) = delete;

    // Runs `work` on the desk's connection and waits for its end, the
    // calling thread's events going on; nullopt when it did not end in `ms`.
    template<typename T>
    std::optional<T> run(std::function<T(QSqlDatabase &)> work, int ms = 60000)
    {
        struct Shared
        {
            std::optional<T> result;
            std::atomic<bool> done{false};
        };
        auto shared = std::make_shared<Shared>();
        post([work, shared](QSqlDatabase &db) {
            shared->result = work(db);
            shared->done = true;
        });
        if (!QTest::qWaitFor([&shared] { return shared->done.load(); }, ms))
            return std::nullopt;
        return shared->result;
    }

    // Runs `work` on the desk's connection without waiting for it.
    void post(std::function<void(QSqlDatabase &)> work)
    {
        QMetaObject::invokeMethod(
            m_context,
            [this, work] {
                QSqlDatabase db = link();
                work(db);
            },
            Qt::QueuedConnection);
    }

    // One statement, waited for; false with the server's words in *error.
    bool exec(const QString &statement, QString *error = nullptr)
    {
        const auto outcome = run<QString>([statement](QSqlDatabase &db) {
            QSqlQuery q(db);
            return q.exec(statement) ? QString() : q.lastError().text() + QStringLiteral(" ");
        });
        if (error)
            *error = outcome ? outcome->trimmed() : QStringLiteral("the statement did not end");
        return outcome && outcome->isEmpty();
    }
    void post(const QString &statement)
    {
        post([statement](QSqlDatabase &db) { QSqlQuery(db).exec(statement); });
    }

    // The first column of the first row of a query; nullopt when it failed.
    std::optional<QString> value(const QString &query, const QVariantList &binds = {})
    {
        const auto outcome = run<std::optional<QString>>([query, binds](QSqlDatabase &db) -> std::optional<QString> {
            QSqlQuery q(db);
            q.prepare(query);
            for (const QVariant &v : binds)
                q.addBindValue(v);
            if (!q.exec() || !q.next())
                return std::nullopt;
            return q.value(0).toString();
        });
        return outcome ? *outcome : std::nullopt;
    }

    // Statements of other connections whose text is like `pattern` (and not
    // like `unlike`, when given); -1 when the server could not be asked.
    int statementsLike(const QString &pattern, const QString &unlike = QString())
    {
        QVariantList binds{pattern};
        if (!unlike.isEmpty())
            binds << unlike;
        const auto count = value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE ? "
                                                "AND ID <> CONNECTION_ID()")
                                     + (unlike.isEmpty() ? QString() : QStringLiteral(" AND INFO NOT LIKE ?")),
                                 binds);
        return count ? count->toInt() : -1;
    }

private:
    // On the desk's thread: its connection, made at the first statement.
    QSqlDatabase link()
    {
        if (!QSqlDatabase::contains(m_name))
            quorvic::add_link(m_name, m_params).open();
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (!db.isOpen())
            db.open();
        return db;
    }

    quorvic::LinkParams m_params;
    QString m_name;
    QThread m_thread;
    QObject *m_context;
};

} // namespace qtest
