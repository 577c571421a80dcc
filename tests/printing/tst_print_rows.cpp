// The rows of a member printout and of the call list are read on a long
// read, on a MariaDB server of this test's own: the print returns before
// the rows are in; a read the server holds longer than the window's read
// timeout prints all its rows and leaves the link up while the window
// paints and its thread never stands still for long; Esc or the note's
// button stops it on the server too and nothing opens; with the link known
// down it fails at once and says so; a frozen server ends it with the link
// down in one wait.
#include "support/held_read.h"

#include "data/link_text.h"
#include "data/record_set.h"
#include "printing/call_list_print.h"
#include "printing/print_dispatch.h"
#include "printing/report/report_preview.h"
#include "widgets/dialogs.h"
#include "support/thread_watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QSqlError>
#include <QTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace quorvic;

namespace {

// The printout of the tests: the names it printed, one detail band a row.
report::ReportDefinition names_report(QStringList *printed)
{
    report::ReportDefinition r;
    r.detail.height = 7;
    r.detail.print = [printed](report::BandContext &c) {
        printed->append(c.field(QStringLiteral("NAME")));
        c.text(0, 0, 60, 7, c.field(QStringLiteral("NAME")), c.font(10));
    };
    return r;
}

constexpr int kReadTimeout = 2;

// The printouts wait for their rows: until no long read runs.
bool read_ended(int ms = 60000)
{
    return QTest::qWaitFor([] { return !long_read::running(); }, ms);
}

} // namespace

class TestPrintRows : public QObject
{
    Q_OBJECT
    qtest::HeldReadServer m_held;
    QList<report::ReportJob> m_previews;
    QStringList m_printed;
    QWidget m_window;

    // Prints with the printout of the member list (mode 7) or the call
    // list, over the members of `statement`; `hold` runs once the member
    // list's search is open, before the printout reads.
    void print(const QString &which, const QString &statement, const std::function<void()> &hold)
    {
        if (which == QLatin1String("call list")) {
            hold();
            CallListQuery query;
            query.db = m_held.db();
            query.statement = statement;
            print_call_list(&m_window, query, QString(), QString());
            return;
        }
        // The list's search, opened while the server answers at once.
        RecordSet members(m_held.db());
        members.setTable(QStringLiteral("addr"));
        QVERIFY(members.open(statement));
        hold();
        print_members(&m_window, member_search_of(members, {}), 7, PrintTarget::All);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QVERIFY2(m_held.open(QStringLiteral("qprintrows"), kReadTimeout), qPrintable(m_held.error()));
        QVERIFY(m_held.server().sql(QStringLiteral(
            "INSERT INTO addr (OID, SELEC, NAME, HPHONE) VALUES ('p1', '', '가람', '010-1000-0001'),"
            " ('p2', '☞', '나래', '010-1000-0002'), ('p3', '', 'O''Neil', '010-1000-0003')")));
        report::set_preview_hook([this](const report::ReportJob &job) { m_previews.append(job); });
        register_member_layout(QStringLiteral("frmPrnmode7"),
                               [this](const MemberPrintContext &) { return names_report(&m_printed); });
        m_window.resize(640, 480);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }
    void cleanupTestCase()
    {
        report::set_preview_hook({});
        m_held.close();
    }
    void init()
    {
        dialogs::reset();
        m_previews.clear();
        m_printed.clear();
    }
    void cleanup() { QVERIFY2(m_held.bringBack(), qPrintable(m_held.error())); }

    void heldRead_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("hold");    // "sleep": on each row; "lock": another desk locks the table
        QTest::addColumn<double>("seconds");  // how long (for each of the 3 rows when sleeping)
        QTest::addColumn<int>("stopAfterMs"); // Esc that long after the note shows; -1 none
        QTest::addColumn<bool>("button");     // the note's button instead of Esc
        for (const char *which : {"members", "call list"}) {
            QTest::addRow("%s, sleep past the read timeout", which) << which << "sleep" << 1.2 << -1 << false;
            QTest::addRow("%s, sleep, stopped", which) << which << "sleep" << 20.0 << 300 << false;
        }
        QTest::newRow("members, lock past the read timeout") << "members" << "lock" << 3.5 << -1 << false;
        QTest::newRow("members, lock, stopped") << "members" << "lock" << 20.0 << 300 << false;
        QTest::newRow("call list, sleep, stopped by the button") << "call list" << "sleep" << 20.0 << -1 << true;
    }
    // The server holds the read longer than the window's read timeout while
    // it answers every other connection: the window paints under the note,
    // the link stays up, and the printout previews every row; or Esc stops
    // it: nothing previews, nothing is said, the server no longer runs it
    // and the window's link answers at once.
    void heldRead()
    {
        QFETCH(QString, which);
        QFETCH(QString, hold);
        QFETCH(double, seconds);
        QFETCH(int, stopAfterMs);
        QFETCH(bool, button);
        const bool stopped = stopAfterMs >= 0 || button;
        const bool sleeping = hold == QLatin1String("sleep");
        const QString statement =
            QStringLiteral("SELECT OID, SELEC, NAME, HPHONE FROM addr %1 ORDER BY NAME, OID")
                .arg(sleeping ? QStringLiteral("WHERE held(%1) = 0").arg(seconds) : QString());
        // Another desk's connection, which locks the member table until it
        // lets go after `seconds`.
        const QString lockerName = QStringLiteral("locker");
        auto dropLocker = qScopeGuard([&] { QSqlDatabase::removeDatabase(lockerName); });
        QSqlDatabase locker = add_link(lockerName, link_params(m_held.db()));
        QVERIFY(locker.open());
        QTimer release;
        release.setSingleShot(true);
        connect(&release, &QTimer::timeout, &m_window, [&locker] { QSqlQuery(locker).exec(QStringLiteral("UNLOCK TABLES")); });
        auto holdNow = [&] {
            if (sleeping) {
                QVERIFY(qtest::set_hold(m_held.server(), true));
                return;
            }
            QSqlQuery lock(locker);
            QVERIFY2(lock.exec(QStringLiteral("LOCK TABLES addr WRITE")), qPrintable(lock.lastError().text()));
            release.start(int(seconds * 1000));
        };
        qtest::HeldReadProbe probe(&m_window, m_held.db(), stopAfterMs);
        QElapsedTimer took;
        took.start();
        print(which, statement, holdNow);
        // The print returns before the rows are in (the server holds them
        // for seconds), and nothing opens yet.
        probe.restartThreadWatch();
        QVERIFY(long_read::running(&m_window));
        QVERIFY(m_previews.isEmpty());
        if (button) {
            auto *stop = m_window.findChild<QPushButton *>(QStringLiteral("bcmdStopReading"));
            QVERIFY(stop && stop->isVisible());
            QTest::qWait(300);
            QTest::mouseClick(stop, Qt::LeftButton);
        }
        QVERIFY(read_ended());
        const qint64 ms = took.elapsed();
        // The window's thread never stood still for long, and no loop turned
        // inside the print.
        QVERIFY2(probe.longestStillMs() < qtest::kStillLimitMs, qPrintable(QString::number(probe.longestStillMs())));
        QCOMPARE(probe.deepestLoop(), 0);
        QCOMPARE(dialogs::messages(), QStringList());
        QCOMPARE(m_previews.size(), stopped ? 0 : 1);
        QVERIFY(probe.noticeSeen());
        QVERIFY2(probe.paintsWhileHeld() > 0, "the window did not paint while the read was held");
        QVERIFY(!probe.linkDownSeen());
        QVERIFY(!link_known_down(m_held.db()));
        QVERIFY(!m_window.findChild<QLabel *>(QStringLiteral("labReading")));
        if (stopped) {
            QVERIFY(probe.escPressed() || button);
            QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
            QTRY_COMPARE_WITH_TIMEOUT(
                qtest::statements_like(m_held.server(), QStringLiteral("%HPHONE FROM addr%")), 0, 10000);
        } else {
            QVERIFY2(probe.heldMs() > kReadTimeout * 1000, qPrintable(QString::number(probe.heldMs())));
            QVERIFY(report::render_job_pdf(m_previews.first(), QDir::temp().filePath(
                        QStringLiteral("qprintrows-%1.pdf").arg(QCoreApplication::applicationPid()))).ok);
            if (which == QLatin1String("members")) {
                QCOMPARE(m_printed, (QStringList{QStringLiteral("O'Neil"), QStringLiteral("가람"),
                                                 QStringLiteral("나래")}));
            }
        }
        locker.close();
        // The window's link answers at once.
        QSqlQuery q(m_held.db());
        took.restart();
        QVERIFY(run_statement(m_held.db(), q, QStringLiteral("SELECT COUNT(*) FROM addr"), StatementKind::Read));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        QVERIFY(took.elapsed() < 1000);
    }

    void linkKnownDown_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("member printout") << "members";
        QTest::newRow("call list") << "call list";
    }
    // While the link is known down a printout fails at once, says so in the
    // program's words and opens nothing.
    void linkKnownDown()
    {
        QFETCH(QString, which);
        qtest::HeldReadProbe probe(&m_window, m_held.db(), -1);
        dialogs::set_next_answer(QMessageBox::Ok);
        QElapsedTimer took;
        print(which, QStringLiteral("SELECT OID, SELEC, NAME, HPHONE FROM addr ORDER BY NAME, OID"), [&] {
            QVERIFY2(m_held.takeLinkDown(), qPrintable(m_held.error()));
            took.start();
        });
        QVERIFY(read_ended());
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(m_previews.isEmpty());
        QCOMPARE(dialogs::messages().size(), 1);
        const QString message = dialogs::messages().first();
        QVERIFY2(message.startsWith(kPrintRowsNotRead) && message.contains(link_down_text()), qPrintable(message));
    }

    // The server freezes while it runs the read: a check on a connection of
    // its own finds it gone at the first read timeout, the link is marked
    // down and the read fails then, in one wait (not the long read's bound),
    // told in the program's words; nothing opens.
    void frozenServer()
    {
        QVERIFY(qtest::set_hold(m_held.server(), true));
        auto thaw = qScopeGuard([this] { m_held.server().thaw(); });
        dialogs::set_next_answer(QMessageBox::Ok);
        QElapsedTimer took;
        print(QStringLiteral("call list"), QStringLiteral("SELECT OID, NAME FROM addr WHERE held(20) = 0"), [] {});
        QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 1, 10000);
        QVERIFY2(m_held.server().freeze(), qPrintable(m_held.server().error()));
        took.start();
        QVERIFY(read_ended());
        const qint64 ms = took.elapsed();
        QVERIFY2(ms < kReadTimeout * 1000 + 2800, qPrintable(QString::number(ms)));
        QVERIFY(link_known_down(m_held.db()));
        QVERIFY(m_previews.isEmpty());
        QCOMPARE(dialogs::messages().size(), 1);
        QVERIFY2(dialogs::messages().first().startsWith(kPrintRowsNotRead), qPrintable(dialogs::messages().first()));
    }
};

QTEST_MAIN(TestPrintRows)
#include "tst_print_rows.moc"
