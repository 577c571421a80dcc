#include "support/test_db.h"

#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "shell/connect_error_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace quorvic;

namespace {

// A statement that takes a while on a server that answers.
const QString kSlowTable = QStringLiteral("(SELECT SLEEP(1.5) AS s) AS slow");

QWidget *visible_window(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// What the user meets while a statement of the window's thread takes a
// while: nothing runs under it (no timer, no other statement, no waiting
// window), and what the user did meanwhile is taken afterwards, none of it
// thrown away.
class TestLinkWait : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;
    std::unique_ptr<DataModule> m_dm;

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        m_dm = std::make_unique<DataModule>();
        install_connect_error_dialog(*m_dm);
    }

    void cleanupTestCase() { m_dm.reset(); }

    void inputDuringAStatementIsKept()
    {
        QPushButton button(QStringLiteral("다른 창"));
        button.setObjectName(QStringLiteral("otherWindow"));
        QLineEdit edit;
        edit.setObjectName(QStringLiteral("edName"));
        button.show();
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(50);
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start();

        // The user clicks and types while the statement runs: the events
        // reach the queue from outside the window's thread, as the window
        // system's would.
        std::atomic<bool> sent{false};
        // The devices the window system's events come from (made here, on
        // the window's thread).
        const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();
        const QInputDevice *keyboard = QInputDevice::primaryKeyboard();
        const QPointF centre = button.rect().center();
        const QPointF globalCentre = button.mapToGlobal(button.rect().center());
        const QString host = m_db.host(), name = m_db.name(), userName = m_db.user(), password = m_db.password();
        const int port = m_db.port();
        std::thread user([&] {
            // Once the statement is seen running on the server.
            {
                QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("look"));
                look.setHostName(host);
                look.setPort(port);
                look.setDatabaseName(name);
                look.setUserName(userName);
                look.setPassword(password);
                QElapsedTimer waited;
                waited.start();
                while (look.open() && waited.elapsed() < 10000) {
                    QSqlQuery q(look);
                    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                              "WHERE INFO LIKE '%SLEEP(1.5)%' AND ID <> CONNECTION_ID()"))
                        && q.next() && q.value(0).toInt() > 0)
                        break;
                    QThread::msleep(10);
                }
                look.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("look"));
            const QPointF global = globalCentre;
            QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, mouse));
            QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier, mouse));
            auto key = [&](QEvent::Type type, int code, const QString &text) {
                QCoreApplication::postEvent(&edit, new QKeyEvent(type, code, Qt::NoModifier, 0, 0, 0, text, false, 1,
                                                                 keyboard));
            };
            for (const QChar c : QStringLiteral("김a")) {
                key(QEvent::KeyPress, 0, QString(c));
                key(QEvent::KeyRelease, 0, QString(c));
            }
            key(QEvent::KeyPress, Qt::Key_Backspace, QString());
            sent = true;
        });
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> n = count_rows(m_db.db(), kSlowTable);
        const qint64 ms = clock.elapsed();
        user.join();
        QCOMPARE(n.value_or(-1), 1);
        QVERIFY(ms >= 1400);
        QVERIFY(sent);
        // Nothing ran under the statement: no timer, no input, no window.
        QCOMPARE(ticks, 0);
        QCOMPARE(clicks, 0);
        QVERIFY(edit.text().isEmpty());
        QVERIFY(!visible_window("frmDatabase_wait"));
        // Afterwards everything the user did is taken, in order.
        QTRY_COMPARE(clicks, 1);
        QTRY_COMPARE(edit.text(), QStringLiteral("김"));
        QTRY_VERIFY(ticks > 0);
    }
};

QTEST_MAIN(TestLinkWait)
#include "tst_link_wait.moc"
