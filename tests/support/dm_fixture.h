#pragma once

#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "data/data_module.h"
#include "data/db_link.h"
#include "data/record_set.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace qtest {

// The values of `field` in every row of the set, in its order.
inline QStringList texts_of(quorvic::RecordSet *rs, const QString &field)
{
    rs->fetchAll();
    QStringList out;
    for (int r = 0; r < rs->rowCount(); ++r)
        out << rs->value(r, field).toString();
    return out;
}

// Points the program folder's connection file at the test database, so that
// DataModule::Connect reaches it exactly as a workstation reaches its server.
// `port`: another port on the test database's host to connect to (a relay
// of the test's own); 0 for the server's.
inline bool point_at_test_db(const TempProgramFolder &home, const TestDatabase &db, int port = 0)
{
    return home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                          QStringLiteral("Server=%1\r\nPort=%2\r\nDatabase=%3\r\nUser_Name=%4\r\nPassword=%5\r\n"
                                         "CharacterSet=utf8\r\nDriverID=MySQL\r\n")
                              .arg(db.host())
                              .arg(port > 0 ? port : db.port())
                              .arg(db.name(), db.user(), db.password())
                              .toUtf8());
}

// Links the data module to the test database through a relay of the
// test's own listening on `port` (0: it could not listen), as a workstation
// whose connection file names it. False when it could not.
inline bool link_through(quorvic::DataModule &dm, const TempProgramFolder &home, const TestDatabase &db, int port)
{
    if (port <= 0 || !point_at_test_db(home, db, port))
        return false;
    dm.disconnectDatabase();
    return dm.connectDatabase(false);
}

// Answers modal windows while a blocking call runs: every 50 ms the active
// modal widget (if any) is handed to `handler`. Stops with the object.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> handler)
        : m_handler(std::move(handler))
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // A handler may open a nested modal loop (a click that shows a
            // message); the timer keeps answering inside it.
            if (QWidget *w = QApplication::activeModalWidget())
                m_handler(w);
        });
        m_timer.start();
    }

private:
    std::function<void(QWidget *)> m_handler;
    QTimer m_timer;
};

// A data module connected to the test database the way a workstation
// connects: through the program folder's connection file. It is the one data
// module of the test while it is open.
class ConnectedDataModule
{
public:
    // Writes the connection file into home and connects; false (with the
    // driver's text in error()) when the database can't be reached.
    bool open(const TempProgramFolder &home, const TestDatabase &db, int port = 0)
    {
        if (!point_at_test_db(home, db, port)) {
            m_error = QStringLiteral("the connection file could not be written");
            return false;
        }
        m_dm = std::make_unique<quorvic::DataModule>();
        if (!m_dm->connectDatabase(false)) {
            m_error = m_dm->lastConnectError();
            return false;
        }
        return true;
    }
    void close() { m_dm.reset(); }
    QString error() const { return m_error; }

    quorvic::DataModule *get() const { return m_dm.get(); }
    quorvic::DataModule *operator->() const { return m_dm.get(); }
    quorvic::DataModule &operator*() const { return *m_dm; }

private:
    std::unique_ptr<quorvic::DataModule> m_dm;
    QString m_error;
};

// While it lives, the data module's link reads and writes within 2 s and
// is looked for every 200 ms, and the server holds an insert into `table`
// whose `column` is "느린 저장" for 5 s (a trigger): a save of it loses its
// answer and lands after. serverAnswersAgain() drops the trigger and waits
// until the held insert has ended and the link is up. At the end the
// trigger goes, `cleanup` runs and the link is as it was.
class SlowInsert
{
public:
    SlowInsert(quorvic::DataModule &dm, const TestDatabase &db, const QString &table, const QString &column,
               const QString &cleanup)
        : m_dm(dm), m_db(db), m_table(table), m_cleanup(cleanup), m_interval(quorvic::LinkMonitor::checkInterval())
    {
        quorvic::LinkMonitor::setCheckInterval(200);
        m_ready = relink(2)
                  && m_db.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW "
                                              "SET @slept = IF(NEW.%3 = '느린 저장', SLEEP(5), 0)")
                                   .arg(trigger(), table, column));
    }
    ~SlowInsert()
    {
        m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger()));
        quorvic::LinkMonitor::setCheckInterval(m_interval);
        if (!QTest::qWaitFor([this] { return relink(quorvic::kDefaultQueryTimeout); }, 20000))
            QTest::qFail("the link did not come back", __FILE__, __LINE__);
        m_db.exec(m_cleanup);
    }
    bool ready() const { return m_ready; }
    bool serverAnswersAgain()
    {
        if (!m_db.exec(QStringLiteral("DROP TRIGGER %1").arg(trigger())))
            return false;
        const QString held = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                            "WHERE INFO LIKE 'INSERT INTO%%1%' AND ID <> CONNECTION_ID()")
                                 .arg(m_table);
        return QTest::qWaitFor([&] { return m_db.value(held) == QLatin1String("0"); }, 20000)
               && QTest::qWaitFor([this] { return !quorvic::link_known_down(m_dm.db()); }, 20000);
    }

private:
    QString trigger() const { return QStringLiteral("slow_") + m_table; }
    bool relink(int seconds)
    {
        m_dm.disconnectDatabase();
        m_dm.setQueryTimeout(seconds);
        return m_dm.connectDatabase(false);
    }

    quorvic::DataModule &m_dm;
    const TestDatabase &m_db;
    QString m_table;
    QString m_cleanup;
    int m_interval;
    bool m_ready = false;
};

} // namespace qtest

// The start of a test on the program and its database: the per-user values
// under the temporary folder config, a fresh program folder made in home
// (a std::unique_ptr<TempProgramFolder>) and dm connected to db through it.
// The test is skipped when there is no database.
#define QTEST_OPEN_PROGRAM(config, home, db, dm)                                                   \
    do {                                                                                           \
        QVERIFY((config).isValid());                                                               \
        qputenv("XDG_CONFIG_HOME", (config).path().toLocal8Bit());                                 \
        (home) = std::make_unique<qtest::TempProgramFolder>();                                     \
        QVERIFY((home)->isValid());                                                                \
        QTEST_REQUIRE_DB(db);                                                                      \
        QVERIFY2((dm).open(*(home), (db)), qPrintable((dm).error()));                              \
    } while (0)
