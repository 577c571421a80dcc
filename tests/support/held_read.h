#pragma once

#include "support/private_data_module.h"
#include "support/private_server.h"
#include "support/temp_program_folder.h"
#include "support/thread_watch.h"

#include "data/data_module.h"
#include "data/db_link.h"

#include <QSqlQuery>

#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace qtest {

// Statements the server holds: a statement that calls held(seconds) in its
// condition sleeps that long for each row it looks at, while the table
// hold_flag has a row; the server answers every other statement meanwhile.
// The function runs with the rights of the statement's user, not of the
// account that made it: a statement sleeping in it stays that user's, whom
// the server lets end it (KILL).
inline bool install_hold(PrivateServer &server)
{
    return server.sql(QStringLiteral(
        "CREATE TABLE hold_flag (ID INT PRIMARY KEY);\n"
        "CREATE FUNCTION held(secs DOUBLE) RETURNS INT NOT DETERMINISTIC READS SQL DATA SQL SECURITY INVOKER\n"
        "  RETURN IF(EXISTS(SELECT 1 FROM hold_flag), SLEEP(secs), 0);\n"));
}

inline bool set_hold(PrivateServer &server, bool on)
{
    return server.sql(on ? QStringLiteral("INSERT IGNORE INTO hold_flag VALUES (1)")
                         : QStringLiteral("DELETE FROM hold_flag"));
}

// Statements the server is running whose text is LIKE `pattern` (other
// than this look).
inline int statements_like(PrivateServer &server, const QString &pattern)
{
    const QStringList rows = server.rows(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%1' AND ID <> CONNECTION_ID()")
            .arg(pattern));
    return rows.size() == 1 ? rows.first().toInt() : -1;
}

// Statements the server is running that call held().
inline int held_statements(PrivateServer &server)
{
    return statements_like(server, QStringLiteral("%held(%"));
}

// A server of the test's own with the hold installed, and a data module
// connected to it whose window link reads for `readTimeout` seconds.
class HeldReadServer
{
public:
    bool open(const QString &name, int readTimeout)
    {
        m_dm = open_private_data_module(m_server, m_home, name, name + QStringLiteral(" pw"), &m_error, readTimeout);
        if (!m_dm)
            return false;
        return install_hold(m_server) || fail(m_server.error());
    }
    void close() { m_dm.reset(); }

    PrivateServer &server() { return m_server; }
    quorvic::DataModule *dm() const { return m_dm.get(); }
    QSqlDatabase db() const { return m_dm->db(); }
    const TempProgramFolder &home() const { return m_home; }
    QString error() const { return m_error; }

    // The server stops, and a statement of the window's link finds it gone:
    // the link is known down.
    bool takeLinkDown()
    {
        if (!m_server.stop())
            return fail(m_server.error());
        QSqlQuery q(db());
        quorvic::run_statement(db(), q, QStringLiteral("SELECT 1"), quorvic::StatementKind::Read);
        return quorvic::link_known_down(db()) || fail(QStringLiteral("the link was not taken for down"));
    }
    // The server answers again (started when stopped), the hold is off and
    // the window's link is back.
    bool bringBack()
    {
        if (!m_server.pid() || !m_server.sql(QStringLiteral("SELECT 1"))) {
            if (!m_server.start())
                return fail(m_server.error());
        }
        if (!set_hold(m_server, false))
            return fail(m_server.error());
        QElapsedTimer waited;
        waited.start();
        while (quorvic::link_known_down(db()) && waited.elapsed() < 30000)
            QTest::qWait(50);
        return !quorvic::link_known_down(db()) || fail(QStringLiteral("the link did not come back"));
    }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    PrivateServer m_server;
    TempProgramFolder m_home;
    std::unique_ptr<quorvic::DataModule> m_dm;
    QString m_error;
};

// Watches a window while a held read runs for it: once the reading note
// ("labReading") shows, it asks the window to paint every 50 ms and counts
// the paints that come, notes whether the link of `db` was ever taken for
// down, and, when `stopAfterMs` is not negative, presses Esc that long after
// the note showed. From its making it also notes the longest the window's
// thread stood still between two of its ticks, and the deepest event loop a
// tick ran in (a loop turned inside a call of the thread is one deeper than
// the test's own).
class HeldReadProbe : public QObject
{
public:
    HeldReadProbe(QWidget *window, const QSqlDatabase &db, int stopAfterMs)
        : m_window(window)
        , m_db(db)
        , m_stopAfter(stopAfterMs)
    {
        m_window->installEventFilter(this);
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // What the thread did or waited on between two ticks, not the
            // time a busy machine kept it from a processor.
            m_longestStill = qMax(m_longestStill, m_sinceTick.restart());
            m_deepestLoop = qMax(m_deepestLoop, QThread::currentThread()->loopLevel());
            look();
        });
        m_timer.start();
    }

    qint64 longestStillMs() const { return m_longestStill; }
    // The longest stand-still and the deepest loop count from now on (what
    // the test did itself before, a modal dialog it answered, is not the
    // read's).
    void restartThreadWatch()
    {
        m_longestStill = 0;
        m_deepestLoop = 0;
        m_sinceTick.restart();
    }
    int deepestLoop() const { return m_deepestLoop; }

    bool noticeSeen() const { return m_noticeSeen; }
    int paintsWhileHeld() const { return m_paints; }
    bool linkDownSeen() const { return m_linkDown; }
    bool escPressed() const { return m_escPressed; }
    // Milliseconds the note showed, as far as the probe saw.
    qint64 heldMs() const { return m_held.isValid() ? m_lastSeen : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && noticeShows())
            ++m_paints;
        return false;
    }

private:
    bool noticeShows() const
    {
        auto *label = m_window ? m_window->findChild<QLabel *>(QStringLiteral("labReading")) : nullptr;
        return label && label->isVisible();
    }

    void look()
    {
        if (!m_window || !noticeShows())
            return;
        if (!m_noticeSeen) {
            m_noticeSeen = true;
            m_held.start();
        }
        m_lastSeen = m_held.elapsed();
        if (quorvic::link_known_down(m_db))
            m_linkDown = true;
        m_window->update();
        if (m_stopAfter >= 0 && !m_escPressed && m_held.elapsed() >= m_stopAfter) {
            m_escPressed = true;
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.data();
            QTest::keyClick(target, Qt::Key_Escape);
        }
    }

    QPointer<QWidget> m_window;
    QSqlDatabase m_db;
    int m_stopAfter;
    QTimer m_timer;
    QElapsedTimer m_held;
    StillClock m_sinceTick;
    qint64 m_longestStill = 0;
    int m_deepestLoop = 0;
    qint64 m_lastSeen = 0;
    bool m_noticeSeen = false;
    bool m_linkDown = false;
    bool m_escPressed = false;
    int m_paints = 0;
};

} // namespace qtest
