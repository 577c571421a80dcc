#include "support/dm_fixture.h"
#include "support/held_execution.h"

#include "data/data_module.h"
#include "data/db_link.h"
#include "data/record_set.h"
#include "shell/main_menu_actions.h"
#include "data/phone_index.h"
#include "platform/program_folder.h"
#include "shell/main_window.h"
#include "shell/maintenance/update_check.h"
#include "telephony/devices/device_frames.h"
#include "telephony/incoming_call.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace quorvic;
using qtest::HeldExecution;

// The caller lookup's phone index (table addr_phone_gram) against the
// members, as after a restore of the member table with the server's own
// tools: "DATABASE TABLE 재구성" rebuilds it and says what it did, and a
// start that finds members missing from it says so and offers it.
class TestCallerIndex : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    QStringList m_index; // the index as the member rows' own writes left it

    QString scalar(const QString &sql)
    {
        QSqlQuery q(m_db.db());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<failed>");
    }
    QStringList index()
    {
        QSqlQuery q(m_db.db());
        QStringList rows;
        if (q.exec(QStringLiteral("SELECT GRAM, ADDRID FROM addr_phone_gram ORDER BY ADDRID, GRAM")))
            while (q.next())
                rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return rows;
    }
    // The name the caller lookup gives a number as a box sends it.
    QString caller(const QString &number)
    {
        MemberSummary summary;
        bool failed = false;
        find_caller_rows(m_dm->db(), normalize_caller_number(number), summary, &failed);
        return failed ? QStringLiteral("<failed>") : summary.NAME;
    }
    // A restore that brought the members back but not their index, and an
    // index row of a member that is no more.
    void restoreWithoutIndex()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr_phone_gram WHERE ADDRID <> 2")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr_phone_gram (GRAM, ADDRID) VALUES ('0101', 999)")));
        QCOMPARE(caller(QStringLiteral("01012345678")), QStringLiteral("미확인"));
    }
    // The member table dumped and loaded back with the server's own
    // tools: the dump makes the table anew and loads its rows before it
    // makes its triggers.
    void restoreMembersFromDump()
    {
        QProcess dump;
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-h"), m_db.host(), QStringLiteral("-P"),
                         QString::number(m_db.port()), QStringLiteral("-u"), m_db.user()};
        if (!m_db.password().isEmpty())
            args << QStringLiteral("-p") + m_db.password();
        args << m_db.name() << QStringLiteral("addr");
        dump.start(QStringLiteral("mariadb-dump"), args);
        QVERIFY(dump.waitForFinished(60000));
        QCOMPARE(dump.exitCode(), 0);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("addr.sql")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(dump.readAllStandardOutput());
        file.close();
        QString error;
        QVERIFY2(m_db.runSqlFile(file.fileName(), &error), qPrintable(error));
    }
    std::unique_ptr<MainWindow> window()
    {
        auto w = std::make_unique<MainWindow>();
        w->setQuitOnClose(false);
        w->setCloseWithoutAsking(true);
        return w;
    }
    // The job that counts and rebuilds the index for the window, once it
    // has finished.
    static bool jobDone(MainWindow &w)
    {
        QObject *job = w.findChild<QObject *>(QStringLiteral("phoneIndexJob"));
        return job && !job->property("running").toBool();
    }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        m_dm->settings().user.USERID = QStringLiteral("admin");
        m_dm->settings().user.DUTY = m_dm->settings().user.WRITEOK = 1;
        // Numbers of every length the columns take, and members without.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (ID, OID, NAME, HPHONE, TEL1, TEL2, TEL3, FAX2) VALUES "
            "(1, 'm1', '김철수', '010)1234-5678', '02) 555-0101', '', NULL, '031) 777-1212'), "
            "(2, 'm2', '이영희', '', '', '', '', ''), "
            "(3, 'm3', '박민수', NULL, NULL, '1588-1234 내선 12', '02)1234-5678', NULL), "
            "(7, 'm7', 'O''Brien %_', '011) 222-3333', '', '', '', '')")));
        m_index = index();
        QVERIFY(m_index.size() > 10);
        set_internet_connected_override(false); // the update check of the first showing stays here
    }
    void cleanupTestCase()
    {
        clear_main_window_steps();
        m_dm.close();
    }
    void init() { dialogs::reset(); }

    // The menu command rebuilds the index as the members' own writes make
    // it (the row of a member that is no more goes), says what it did, and
    // the caller is found again.
    void rebuildFindsTheCallerAgain()
    {
        QCOMPARE(caller(QStringLiteral("01012345678")), QStringLiteral("김철수"));
        restoreWithoutIndex();
        auto w = window();
        dialogs::set_next_answer(QMessageBox::Ok);
        w->menuAction(QStringLiteral("resturctrbdMake1"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs::messages().size(), 1, 20000);
        const QString report = dialogs::messages().first();
        QVERIFY2(report.contains(QStringLiteral("재구성")) && report.contains(QStringLiteral("고객 4명")),
                 qPrintable(report));
        QCOMPARE(index(), m_index);
        QCOMPARE(caller(QStringLiteral("01012345678")), QStringLiteral("김철수"));
        QCOMPARE(caller(QStringLiteral("0317771212")), QStringLiteral("김철수"));
        QCOMPARE(caller(QStringLiteral("0212345678")), QStringLiteral("박민수"));
        QCOMPARE(caller(QStringLiteral("0112223333")), QStringLiteral("O'Brien %_"));
    }

    // A start after one that found the index whole counts nothing while
    // nothing changed; after the member table was restored with the
    // server's own tools, with the index emptied, or with a member's index
    // rows deleted in the middle (also when rows left of a member that is
    // gone make up their number), it counts again, finds what is missing
    // and offers the rebuild.
    void startCountsAgainOnlyAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("missing");
        QTest::newRow("nothing changed") << QString() << false << 0;
        QTest::newRow("members restored from a dump") << QStringLiteral("dump") << true << 1;
        QTest::newRow("index emptied") << QStringLiteral("emptied") << true << 4;
        QTest::newRow("index rows of a member in the middle deleted") << QStringLiteral("hole") << true << 1;
        QTest::newRow("a member's index rows deleted, another's left of one gone")
            << QStringLiteral("balanced") << true << 1;
    }
    void startCountsAgainOnlyAfterAChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, counted);
        QFETCH(int, missing);
        clear_main_window_steps();
        register_main_tools_steps();
        // A start on this workstation's first check finds the index whole.
        QFile::remove(system_path(QStringLiteral("phone_index.ini")));
        {
            auto w = window();
            w->show();
            QTRY_VERIFY_WITH_TIMEOUT(jobDone(*w), 20000);
            QCOMPARE(dialogs::messages(), QStringList());
        }
        if (change == QLatin1String("dump")) {
            // Member 3's index rows lost to a restore: neither the first
            // nor the last member's.
            QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr_phone_gram WHERE ADDRID = 3")));
            restoreMembersFromDump();
        } else if (change == QLatin1String("emptied")) {
            QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr_phone_gram")));
        } else if (change == QLatin1String("hole")) {
            // Neither the first nor the last member's: the index's ends
            // and its tables stay as they were.
            QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr_phone_gram WHERE ADDRID = 3")));
        } else if (change == QLatin1String("balanced")) {
            // As many members in the index as before: member 3 is missing,
            // and rows of a member 5 that is no more stand in its place.
            QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr_phone_gram WHERE ADDRID = 3")));
            QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr_phone_gram (GRAM, ADDRID) VALUES ('0105', 5), ('5555', 5)")));
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(DISTINCT ADDRID) FROM addr_phone_gram")),
                     scalar(QStringLiteral("SELECT COUNT(*) FROM addr")));
        }
        dialogs::set_next_answer(QMessageBox::No);
        auto w = window();
        // The first showing starts the check; its answer comes through the
        // event loop, after the spy is in place.
        w->show();
        auto *job = w->findChild<PhoneIndexJob *>(QStringLiteral("phoneIndexJob"));
        QVERIFY(job);
        QSignalSpy answers(job, &PhoneIndexJob::counted);
        QVERIFY(answers.wait(20000));
        QTRY_VERIFY_WITH_TIMEOUT(jobDone(*w), 20000);
        const auto result = answers.first().first().value<PhoneIndexCount>();
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.counted, counted);
        QCOMPARE(result.missing, missing);
        QCOMPARE(dialogs::messages().size(), missing > 0 ? 1 : 0);
        if (missing > 0)
            QVERIFY(dialogs::messages().first().contains(QStringLiteral("고객 %1명").arg(missing)));
        QCOMPARE(caller(QStringLiteral("01012345678")), missing == 4 ? QStringLiteral("미확인") : QStringLiteral("김철수"));
        // Whole again for the next case.
        QVERIFY(rebuild_phone_index(m_db.db()).ok);
        QCOMPARE(index(), m_index);
    }

    // A count under way when its job goes away (the main window closes at
    // the end of the program) ends at once, on the server too: the end of
    // the program doesn't wait for a count over every member. Here the
    // count waits for a table lock that another session holds.
    void countEndsWithItsJob()
    {
        QSqlDatabase other = m_db.openExtraConnection(QStringLiteral("locker"));
        {
            QSqlQuery lock(other);
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLES addr WRITE")));
            auto *job = new PhoneIndexJob;
            QVERIFY(job->count(m_dm->db()));
            // (the job's statement: its first reads the index table too; of
            // this test's database only, as other tests use the server too)
            const QString waiting = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                   "WHERE INFO LIKE '%FROM addr_phone_gram%' AND ID <> CONNECTION_ID() "
                                                   "AND DB = DATABASE()");
            QTRY_COMPARE(scalar(waiting), QStringLiteral("1"));
            QElapsedTimer ended;
            ended.start();
            delete job;
            QVERIFY(QThreadPool::globalInstance()->waitForDone(3000));
            QVERIFY2(ended.elapsed() < 3000, qPrintable(QString::number(ended.elapsed())));
            QTRY_COMPARE(scalar(waiting), QStringLiteral("0"));
            QVERIFY(lock.exec(QStringLiteral("UNLOCK TABLES")));
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }

    // A rebuild whose link is cut where the server never sees it close,
    // after a chunk's DELETE and before its INSERT: the server ends that
    // transaction within the idle bound every link's session sets, so
    // another desk's save of a member of the chunk, refused meanwhile
    // because of the rebuild's locks, is written once that bound has passed,
    // not hours later when the server's wait_timeout would end the link.
    void rebuildCutHalfOpenHoldsNoMemberLong()
    {
        HeldExecution relay("INSERT IGNORE INTO addr_phone_gram");
        LinkParams params = link_params(m_dm->db());
        params.port = relay.listen(params.host, quint16(params.port));
        QVERIFY(params.port > 0);
        const QString likeName = QStringLiteral("rebuild_through_relay");
        {
            QSqlDatabase like = add_link(likeName, params);
            PhoneIndexJob job;
            QSignalSpy rebuilt(&job, &PhoneIndexJob::rebuilt);
            QVERIFY(job.rebuild(like));
            QTRY_VERIFY_WITH_TIMEOUT(relay.held(), 20000);
            QElapsedTimer sinceCut;
            sinceCut.start();
            QTRY_COMPARE_WITH_TIMEOUT(rebuilt.size(), 1, 20000);
            QVERIFY(!rebuilt.first().first().value<PhoneIndexRebuild>().ok);

            // Another desk changes the number of a member of that chunk, and
            // saves again after each refusal, as its user would.
            RecordSet rs(m_dm->db());
            rs.allowWritesWithoutUserScope();
            rs.setTable(QStringLiteral("addr"));
            QVERIFY2(rs.open(QStringLiteral("SELECT * FROM addr WHERE ID = 1")), qPrintable(rs.lastError()));
            QVERIFY(rs.edit() && rs.setValue(QStringLiteral("HPHONE"), QStringLiteral("010)9999-0000")));
            // The bound of a writing link, whatever its read timeout: three
            // times the windows' read timeout.
            const int bound = 3 * kDefaultQueryTimeout;
            const int lockWait = lock_wait_seconds(kDefaultQueryTimeout);
            bool written = false;
            QString refused;
            while (!written && sinceCut.elapsed() < 1000 * (bound + 2 * lockWait + 10)) {
                written = rs.post();
                if (!written)
                    refused = rs.lastError();
            }
            QVERIFY2(written, qPrintable(refused));
            // It met the rebuild's locks first.
            QVERIFY(!refused.isEmpty());
            QVERIFY2(sinceCut.elapsed() < 1000 * (bound + lockWait + 4),
                     qPrintable(QString::number(sinceCut.elapsed())));
            QCOMPARE(scalar(QStringLiteral("SELECT HPHONE FROM addr WHERE ID = 1")),
                     QStringLiteral("010)9999-0000"));
            QCOMPARE(caller(QStringLiteral("01099990000")), QStringLiteral("김철수"));
        }
        QSqlDatabase::removeDatabase(likeName);
        relay.drop();
        // As it was for the next case.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET HPHONE = '010)1234-5678' WHERE ID = 1")));
        QCOMPARE(index(), m_index);
    }

    // The first showing counts the members the index misses: none, no
    // question; some, the question, and the rebuild when it is accepted.
    void startOffersTheRebuild_data()
    {
        QTest::addColumn<bool>("restored"); // the members restored without their index
        QTest::addColumn<bool>("accepted");
        QTest::newRow("index whole") << false << false;
        QTest::newRow("members missing, rebuilt") << true << true;
        QTest::newRow("members missing, declined") << true << false;
    }
    void startOffersTheRebuild()
    {
        QFETCH(bool, restored);
        QFETCH(bool, accepted);
        if (restored)
            restoreWithoutIndex();
        const QStringList before = index();
        clear_main_window_steps();
        register_main_tools_steps();
        dialogs::set_next_answer(accepted ? QMessageBox::Yes : QMessageBox::No);
        dialogs::set_next_answer(QMessageBox::Ok); // the rebuild's report
        auto w = window();
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(jobDone(*w), 20000);
        const QStringList messages = dialogs::messages();
        if (!restored) {
            QCOMPARE(messages, QStringList());
            QCOMPARE(index(), m_index);
            return;
        }
        QVERIFY(!messages.isEmpty());
        // Three members have no index row left (the fourth kept its own).
        QVERIFY2(messages.first().contains(QStringLiteral("고객 3명")), qPrintable(messages.first()));
        if (accepted) {
            QCOMPARE(messages.size(), 2);
            QCOMPARE(index(), m_index);
            QCOMPARE(caller(QStringLiteral("01012345678")), QStringLiteral("김철수"));
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(index(), before);
        }
        // Whole again for the next case.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr_phone_gram")));
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("INSERT INTO addr_phone_gram (GRAM, ADDRID) VALUES (?, ?)"));
        for (const QString &row : std::as_const(m_index)) {
            // An empty block is a text, never NULL.
            const QString gram = row.section(QLatin1Char('|'), 0, 0);
            q.bindValue(0, gram.isEmpty() ? QStringLiteral("") : gram);
            q.bindValue(1, row.section(QLatin1Char('|'), 1, 1).toInt());
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QCOMPARE(index(), m_index);
    }
};

QTEST_MAIN(TestCallerIndex)
#include "tst_caller_index.moc"
