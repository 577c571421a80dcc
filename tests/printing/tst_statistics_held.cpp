// The statistics read their rows on a long read, on a MariaDB server of
// this test's own: the count returns before the rows are in; a statistic
// the server holds longer than the window's read timeout draws its rows when
// they come and leaves the link up while the window paints and its thread
// never stands still for long; Esc stops it on the server too; a new
// statistic replaces one still being read; a frozen server ends it with the
// link down in one wait.
#include "stat_fixture.h"
#include "support/held_read.h"

#include "data/long_read.h"
#include "printing/statistics/member_statistics.h"
#include "shell/view_registry.h"
#include "widgets/dialogs.h"
#include "support/thread_watch.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

using namespace quorvic;

namespace {

constexpr int kReadTimeout = 2;
const QString kNotRead = QStringLiteral("통계 자료를 읽지 못했습니다.");

// The condition of a statistic the server holds `seconds` on each member
// while the hold is on.
QString held_condition(double seconds)
{
    return QStringLiteral("WHERE held(%1) = 0 ").arg(seconds);
}

} // namespace

class TestStatisticsHeld : public QObject
{
    Q_OBJECT
    qtest::HeldReadServer m_held;

    // The member statistics in a host with the main window's count label,
    // its first statistic (today's members) read.
    MemberStatistics *openView(qtest::StatHost &host)
    {
        register_statistics_views();
        auto *view = qobject_cast<MemberStatistics *>(view_factory(ViewMemberReport)(&host.host, ViewMemberReport));
        if (!view)
            return nullptr;
        view->resize(980, 640);
        host.host.show();
        view->show();
        if (!QTest::qWaitForWindowExposed(&host.host) || !qtest::statistic_read(view))
            return nullptr;
        return view;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QVERIFY2(m_held.open(QStringLiteral("qstatheld"), kReadTimeout), qPrintable(m_held.error()));
        QVERIFY(m_held.server().sql(QStringLiteral(
            "INSERT INTO addr (OID, NAME, ADDR) VALUES ('s1', '가람', '서울특별시 중구'),"
            " ('s2', '나래', '서울특별시 동구'), ('s3', '다솜', '부산광역시 동구')")));
        qtest::set_stat_user(*m_held.dm(), 0);
    }
    void cleanupTestCase() { m_held.close(); }
    void init() { dialogs::reset(); }
    void cleanup() { QVERIFY2(m_held.bringBack(), qPrintable(m_held.error())); }

    void heldStatistic_data()
    {
        QTest::addColumn<double>("seconds");  // the server's hold on each of the 3 members
        QTest::addColumn<int>("stopAfterMs"); // Esc that long after the note shows; -1 none
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("past the read timeout") << 1.2 << -1 << QStringList{"서울=2", "부산=1"};
        QTest::newRow("stopped") << 20.0 << 300 << QStringList();
    }
    // The server holds the statistic longer than the window's read timeout
    // while it answers every other connection: the count returns at once,
    // the window paints under the note, the link stays up and the chart
    // shows the rows when they come; or Esc stops it: no rows, nothing said,
    // and the server no longer runs it.
    void heldStatistic()
    {
        QFETCH(double, seconds);
        QFETCH(int, stopAfterMs);
        QFETCH(QStringList, counts);
        qtest::StatHost host;
        MemberStatistics *view = openView(host);
        QVERIFY(view);
        QVERIFY(qtest::set_hold(m_held.server(), true));
        qtest::HeldReadProbe probe(&host.host, m_held.db(), stopAfterMs);
        view->setCondition(held_condition(seconds));
        view->RefreshChart();
        probe.restartThreadWatch();
        QVERIFY(view->reading());
        QVERIFY(long_read::running(view));
        QVERIFY(qtest::statistic_read(view));
        QVERIFY2(probe.longestStillMs() < qtest::kStillLimitMs, qPrintable(QString::number(probe.longestStillMs())));
        QCOMPARE(probe.deepestLoop(), 0);
        QCOMPARE(dialogs::messages(), QStringList());
        QCOMPARE(qtest::shown_counts(view), counts);
        QCOMPARE(host.count->text(), QStringLiteral(" %1 건").arg(counts.size()));
        QVERIFY(probe.noticeSeen());
        QVERIFY2(probe.paintsWhileHeld() > 0, "the window did not paint while the statistic was held");
        QVERIFY(!probe.linkDownSeen());
        QVERIFY(!link_known_down(m_held.db()));
        if (stopAfterMs >= 0) {
            QVERIFY(probe.escPressed());
            QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 0, 10000);
        } else {
            QVERIFY2(probe.heldMs() > kReadTimeout * 1000, qPrintable(QString::number(probe.heldMs())));
        }
        view->close();
    }

    // A new statistic while one is still being read replaces it: the server
    // no longer runs the first, and the chart shows the second's rows only.
    void newStatisticReplacesTheRead()
    {
        qtest::StatHost host;
        MemberStatistics *view = openView(host);
        QVERIFY(view);
        QVERIFY(qtest::set_hold(m_held.server(), true));
        view->setCondition(held_condition(20));
        view->RefreshChart();
        QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 1, 10000);
        view->setCondition(QStringLiteral("WHERE NAME <> '가람' "));
        view->RefreshChart();
        QVERIFY(qtest::statistic_read(view));
        QStringList counts = qtest::shown_counts(view); // a tie: the server's order
        counts.sort();
        QCOMPARE(counts, (QStringList{"부산=1", "서울=1"}));
        QCOMPARE(dialogs::messages(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 0, 10000);
        QVERIFY(!link_known_down(m_held.db()));
        view->close();
    }

    // The server freezes while it counts: the link is marked down at the
    // first read timeout's check and the statistic fails then, in one wait,
    // told in the program's words.
    void frozenServer()
    {
        qtest::StatHost host;
        MemberStatistics *view = openView(host);
        QVERIFY(view);
        QVERIFY(qtest::set_hold(m_held.server(), true));
        auto thaw = qScopeGuard([this] { m_held.server().thaw(); });
        dialogs::set_next_answer(QMessageBox::Ok);
        view->setCondition(held_condition(20));
        view->RefreshChart();
        QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 1, 10000);
        QVERIFY2(m_held.server().freeze(), qPrintable(m_held.server().error()));
        QElapsedTimer took;
        took.start();
        QVERIFY(qtest::statistic_read(view));
        QVERIFY2(took.elapsed() < kReadTimeout * 1000 + 2800, qPrintable(QString::number(took.elapsed())));
        QVERIFY(link_known_down(m_held.db()));
        QVERIFY(view->rows().isEmpty());
        QCOMPARE(dialogs::messages().size(), 1);
        QVERIFY2(dialogs::messages().first().startsWith(kNotRead), qPrintable(dialogs::messages().first()));
        view->close();
    }
};

QTEST_MAIN(TestStatisticsHeld)
#include "tst_statistics_held.moc"
