#include "support/test_db.h"

#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "shell/connect_error_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace quorvic;

namespace {

QWidget *visible_window(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// A statement that takes a while on a server that answers: the window that
// says so, and what the user can and can't do meanwhile.
const QString kSlowTable = QStringLiteral("(SELECT SLEEP(4) AS s) AS slow");

} // namespace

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

    void cleanupTestCase()
    {
        set_link_wait_notice({});
        m_dm.reset();
    }

    // Left to run: the waiting window shows while it waits, the user's click
    // on another window is held back, and the window goes when it ends.
    void slowStatementShowsTheWaitingWindow()
    {
        QPushButton other(QStringLiteral("다른 창"));
        other.setObjectName(QStringLiteral("otherWindow"));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        int clicks = 0;
        connect(&other, &QPushButton::clicked, [&clicks] { ++clicks; });
        bool seen = false;
        QTimer look;
        look.setInterval(50);
        connect(&look, &QTimer::timeout, [&] {
            if (visible_window("frmDatabase_wait") && !seen) {
                seen = true;
                QTest::mouseClick(&other, Qt::LeftButton);
            }
        });
        look.start();
        const std::optional<int> n = count_rows(m_db.db(), kSlowTable);
        look.stop();
        QCOMPARE(n.value_or(-1), 1);
        QVERIFY(seen);
        QCOMPARE(clicks, 0);
        QVERIFY(!visible_window("frmDatabase_wait"));
        // Afterwards the click goes through again.
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // Given up in the waiting window: the statement fails at once, and the
    // next one runs on a new link.
    void stopWaiting()
    {
        QTimer look;
        look.setInterval(50);
        connect(&look, &QTimer::timeout, [] {
            if (QWidget *w = visible_window("frmDatabase_wait"))
                if (auto *stop = w->findChild<QPushButton *>(QStringLiteral("bcmdStop")); stop && stop->isEnabled())
                    QTest::mouseClick(stop, Qt::LeftButton);
        });
        look.start();
        QElapsedTimer clock;
        clock.start();
        QString why;
        const std::optional<int> n = count_rows(m_db.db(), kSlowTable, QString(), &why);
        look.stop();
        QVERIFY(!n.has_value());
        QVERIFY2(clock.elapsed() < 3800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(why.contains(QStringLiteral("연결이 끊어졌거나")), qPrintable(why));
        QCOMPARE(count_rows(m_db.db(), QStringLiteral("items"), QStringLiteral("WHERE 1 = 0")).value_or(-1), 0);
    }
};

QTEST_MAIN(TestLinkWait)
#include "tst_link_wait.moc"
