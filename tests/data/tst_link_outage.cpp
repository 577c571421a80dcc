#include "support/dm_fixture.h"
#include "support/export_watch.h"
#include "support/held_read.h"
#include "support/other_desk.h"
#include "support/private_data_module.h"
#include "support/private_server.h"
#include "support/result_breaker.h"
#include "support/temp_program_folder.h"
#include "support/thread_watch.h"
#include "support/widget_lookup.h"

#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "data/link_check.h"
#include "data/long_read.h"
#include "data/login.h"
#include "data/record_set.h"
#include "members/member_rows.h"
#include "members/windows/member_list.h"
#include "members/windows/record_editor.h"
#include "members/windows/small_dialogs.h"
#include "organisation/list_entry.h"
#include "organisation/windows/area_editor.h"
#include "printing/print_rows.h"
#include "settings/program_settings.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/call_log_window.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/excel_export.h"
#include "widgets/field_editors.h"
#include "widgets/grid_model.h"
#include "base/codepage.h"
#include "base/profile_file.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace quorvic;
using namespace qtest;

// The reads of frozenServerReadFailsInOneWait.
enum FrozenRead { Export, Locate, MemberExport, MemberSearch };
// The stops of stopOnAFrozenServerReturnsAtOnce.
enum FrozenStop { EscOnARead, CloseItsWindow, Quit, EscOnASearch, NewSearch };
// The member list's commands of commandsWaitForTheSearch.
enum ListCommand { Print, Send, Delete, MarkAll, MarkRow, ToExcel, Edit, Add };

// Statements of other connections whose text is like `pattern` (and not
// like `unlike`, when given), counted on `link`.
static int statements_on(const QSqlDatabase &link, const QString &pattern, const QString &unlike = QString())
{
    QSqlQuery q(link);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE ? AND ID <> "
                             "CONNECTION_ID()")
              + (unlike.isEmpty() ? QString() : QStringLiteral(" AND INFO NOT LIKE ?")));
    q.addBindValue(pattern);
    if (!unlike.isEmpty())
        q.addBindValue(unlike);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// A timer of the window's thread from its making: the longest gap between
// its ticks is the longest the window did not answer (while `counts` holds
// at the tick that ends the gap, when given). A gap counts what the thread
// did and waited on, not the time a busy machine kept it from a processor.
class StallWatch
{
public:
    explicit StallWatch(std::function<bool()> counts = {})
    {
        m_tick.setInterval(20);
        QObject::connect(&m_tick, &QTimer::timeout, [this, counts] {
            const qint64 still = m_still.restart();
            if ((!counts || counts()) && still > m_longest) {
                m_longest = still;
                m_longestQueued = m_still.lastQueuedMs();
            }
        });
        m_clock.start();
        m_tick.start();
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    qint64 longest() const { return m_longest; }
    // The failure's words: the longest stall, and the machine's part beside it.
    QString said() const
    {
        return QStringLiteral("the window stalled for %1 ms (and waited %2 ms more for a processor)")
            .arg(m_longest)
            .arg(m_longestQueued);
    }

private:
    QElapsedTimer m_clock;
    StillClock m_still;
    QTimer m_tick;
    qint64 m_longest = 0;
    qint64 m_longestQueued = 0;
};

// Work that meets a database server stopped or restarted under it, on a
// MariaDB server of this test's own (the shared one can't be stopped): a
// transaction loses its link between two statements, a scope check can't
// ask the server.
class TestLinkOutage : public QObject
{
    Q_OBJECT
    PrivateServer m_server;
    TempProgramFolder m_home;
    std::unique_ptr<DataModule> m_dm;
    std::unique_ptr<CountedView> m_host;

    void loginAs(const QString &name, int accessMode)
    {
        SessionUser &u = m_dm->settings().user;
        u = SessionUser();
        u.NAME = name;
        u.ownerName = name;
        u.USERID = QStringLiteral("kim");
        u.OFFICEID = QStringLiteral("ofc1");
        u.AccessMode = accessMode;
        u.READOK = 1;
        u.WRITEOK = 1;
        u.DELETEOK = 1;
        u.loggedIn = true;
        m_dm->settings().is_ddname_autoadd = 1;
    }

    // The server answers again and the data module's link is back.
    void serverBack()
    {
        if (!m_server.pid() || !m_server.sql(QStringLiteral("SELECT 1")))
            QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 30000);
    }

    // The member list in a window of this test's own, the input focus in
    // its grid, showing its two members once the window's own search is in.
    MemberList *shownMemberList()
    {
        if (!m_server.sql(QStringLiteral(
                "DELETE FROM addr;"
                "INSERT INTO addr (OID, NAME, DDNAME) VALUES ('h1', '느린 검색', '김철수'),"
                " ('h2', '느린 검색 둘', '김철수');")))
            return nullptr;
        loginAs(QStringLiteral("김철수"), AccessAll);
        m_dm->settings().user.DUTY = 1;
        m_host = std::make_unique<CountedView>(QSize(900, 600));
        auto *list = m_host->add(new MemberList);
        m_host->window.show();
        m_host->window.activateWindow();
        if (!QTest::qWaitForWindowActive(&m_host->window))
            return nullptr;
        list->grid()->setFocus();
        if (!QTest::qWaitFor([list] { return list->grid()->model()->rowCount() == 2; }, 30000))
            return nullptr;
        dialogs::reset();
        return list;
    }

    // The member list of a user who sees his own members (the data scope),
    // searched for the names that start with "검색"; `extra` is more of the
    // condition (a hold on the server, not in force while the list opens).
    MemberList *scopedMemberList(const QString &extra)
    {
        if (!m_server.sql(QStringLiteral(
                "DELETE FROM addr;"
                "INSERT INTO addr (OID, NAME, DDNAME, HPHONE) VALUES"
                " ('s1', '검색 가람', '김철수', '010-1000-0001'),"
                " ('s2', '검색 O''Neil <나래> & \"별\"', '김철수', '010-1000-0002'),"
                " ('s3', '검색 다온', '이영희', '010-1000-0003'), ('s4', '다른 이름', '김철수', '010-1000-0004'),"
                " ('s5', '검색 라온', '김철수', NULL), ('s6', '검색 마루', '이영희', '010-1000-0006');")))
            return nullptr;
        loginAs(QStringLiteral("김철수"), AccessOwnRows);
        m_dm->settings().user.DUTY = 1;
        m_host = std::make_unique<CountedView>(QSize(900, 600));
        auto *list = m_host->add(new MemberList);
        m_host->window.show();
        if (!QTest::qWaitForWindowExposed(&m_host->window)
            || !QTest::qWaitFor([list] { return list->grid()->model()->rowCount() == 4; }, 30000)
            || !list->openMembers(QStringLiteral(" NAME LIKE '검색%' ") + extra)
            || !QTest::qWaitFor([list] { return !list->isSearching() && list->grid()->model()->rowCount() == 3; },
                                30000))
            return nullptr;
        dialogs::reset();
        return list;
    }

    // A long list as the user meets it, its keys all in: the call log
    // window's calls of today ("쪽 통화 00001", ten seconds apart, in the
    // window's own search), or the member list's members ("쪽 회원 00001",
    // and the two of shownMemberList). Nothing when it did not show.
    struct LongList
    {
        RecordSet *rs = nullptr;
        DataGrid *grid = nullptr;
        MemberList *members = nullptr;
        CallLogWindow *calls = nullptr;
    };
    LongList showLongList(bool callLog, int rows)
    {
        LongList shown;
        if (callLog) {
            loginAs(QStringLiteral("김철수"), AccessAll);
            m_dm->settings().user.DUTY = 1;
            if (!m_server.sql(QStringLiteral("DELETE FROM cti;"
                                             "INSERT INTO cti (OID, USERID, CSTIME, CETIME, NAME, DOC) SELECT"
                                             " CONCAT('page', seq), 'kim', CONCAT(CURDATE(), ' ', SEC_TO_TIME(seq * 10)),"
                                             " CONCAT(CURDATE(), ' ', SEC_TO_TIME(seq * 10 + 5)),"
                                             " CONCAT('쪽 통화 ', LPAD(seq, 5, '0')), '메모' FROM seq_1_to_%1;")
                                  .arg(rows)))
                return {};
            m_host = std::make_unique<CountedView>(QSize(1250, 700));
            shown.calls = m_host->add(new CallLogWindow);
            m_host->window.show();
            if (!QTest::qWaitForWindowExposed(&m_host->window))
                return {};
            shown.rs = shown.calls->fqrLog();
            shown.grid = shown.calls->rdgLog();
        } else {
            shown.members = shownMemberList();
            if (!shown.members
                || !m_server.sql(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME, EMAIL) SELECT CONCAT('page', seq),"
                                                " CONCAT('쪽 회원 ', LPAD(seq, 5, '0')), '김철수', 'a@b.c'"
                                                " FROM seq_1_to_%1;")
                                     .arg(rows))
                || !shown.members->openMembers(QString())
                || !QTest::qWaitFor([&shown] { return !shown.members->isSearching(); }, 60000))
                return {};
            shown.rs = shown.members->records();
            shown.grid = shown.members->grid();
            rows += 2;
        }
        RecordSet *rs = shown.rs;
        if (!QTest::qWaitFor([rs] { return rs->isOpen() && !rs->isReadingFirstPage() && !rs->areKeysPending(); },
                             60000)
            || rs->rowCount() != rows)
            return {};
        dialogs::reset();
        return shown;
    }

    // Keeps the application from quitting for the event that asks it to.
    class QuitSwallower : public QObject
    {
    protected:
        bool eventFilter(QObject *receiver, QEvent *event) override
        {
            return event->type() == QEvent::Quit && receiver == QCoreApplication::instance();
        }
    };

    // The rows the list holds, as the export file writes them.
    static QList<QStringList> rows_of_list(MemberList *list)
    {
        const QList<ExportColumn> columns = export_columns(list->grid(), false);
        RecordSet *rs = list->records();
        QList<QStringList> rows;
        for (int row = 0; row < rs->rowCount(); ++row) {
            QStringList cells;
            for (const ExportColumn &c : columns) {
                const QVariant v = rs->value(row, c.field);
                if (c.kind == ExportColumn::Kind::Float)
                    cells << (v.isNull() ? QString() : QString::asprintf("%f", v.toDouble()));
                else if (c.kind == ExportColumn::Kind::Integer)
                    cells << (v.isNull() ? QString() : QString::number(v.toLongLong()));
                else
                    cells << v.toString().toHtmlEscaped();
            }
            rows << cells;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QString error;
        m_dm = open_private_data_module(m_server, m_home, QStringLiteral("qoutage"), QStringLiteral("qoutage pw"),
                                        &error, 3);
        QVERIFY2(m_dm, qPrintable(error));
        QVERIFY2(install_hold(m_server), qPrintable(m_server.error()));
    }
    void cleanupTestCase() { m_dm.reset(); }
    void init() { dialogs::reset(); }
    void cleanup()
    {
        m_host.reset();
        m_server.thaw();
        serverBack();
        QVERIFY2(set_hold(m_server, false), qPrintable(m_server.error()));
    }

    // The region delete of the area editor deletes the region's districts
    // and the region in one transaction. The server restarts after the
    // first district is deleted: nothing is deleted (the server dropped the
    // first delete with the link, the rest never runs on a new link), the
    // user is told, and the delete made again afterwards deletes them all.
    void regionDeleteAcrossARestart()
    {
        QVERIFY2(m_server.sql(QStringLiteral(
                     "DELETE FROM area1; DELETE FROM area2;"
                     "INSERT INTO area1 (OID, USERID, DDNAME, AREA1) VALUES ('r1', 'kim', '김철수', '서울'),"
                     " ('r2', 'kim', '김철수', '부산');"
                     "INSERT INTO area2 (OID, USERID, DDNAME, AREA1, AREA2) VALUES"
                     " ('d1', 'kim', '김철수', '서울', '마포구'), ('d2', 'kim', '김철수', '서울', '종로구'),"
                     " ('d3', 'kim', '김철수', '서울', '중구'), ('d4', 'kim', '김철수', '부산', '해운대구');")),
                 qPrintable(m_server.error()));
        loginAs(QStringLiteral("김철수"), AccessOwnRows);
        AreaEditor editor;
        editor.show();
        QVERIFY(editor.fqrArea1()->locate(QStringLiteral("AREA1"), QStringLiteral("서울")));
        editor.fqrArea2()->fetchAll();
        QCOMPARE(editor.fqrArea2()->rowCount(), 3);

        int removed = 0;
        bool restarted = false;
        const QMetaObject::Connection hook = connect(editor.fqrArea2(), &RecordSet::rowRemoved, this, [&] {
            if (++removed == 1)
                restarted = m_server.restart();
        });
        dialogs::set_next_answer(QMessageBox::Yes); // delete the region?
        dialogs::set_next_answer(QMessageBox::Ok);  // the failure
        editor.sbDelete1Click();
        disconnect(hook);
        QVERIFY2(restarted, qPrintable(m_server.error()));

        const QString regions = QStringLiteral("SELECT OID FROM area1 ORDER BY OID");
        const QString districts = QStringLiteral("SELECT OID FROM area2 ORDER BY OID");
        QCOMPARE(m_server.rows(regions), (QStringList{"r1", "r2"}));
        QCOMPARE(m_server.rows(districts), (QStringList{"d1", "d2", "d3", "d4"}));
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("삭제하지 못했습니다")),
                 qPrintable(dialogs::messages().join(QStringLiteral(" | "))));
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("작업 전체를 취소했습니다")),
                 qPrintable(dialogs::last_message()));
        QVERIFY(!editor.regions()->lastError().isEmpty() || !dialogs::messages().isEmpty());
        // The lists show what the database holds.
        QVERIFY(editor.fqrArea1()->locate(QStringLiteral("AREA1"), QStringLiteral("서울")));
        editor.fqrArea2()->fetchAll();
        QCOMPARE(editor.fqrArea2()->rowCount(), 3);

        // On the link made again, the same delete deletes all of it.
        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Yes);
        editor.sbDelete1Click();
        QCOMPARE(m_server.rows(regions), QStringList{"r2"});
        QCOMPARE(m_server.rows(districts), QStringList{"d4"});
        QCOMPARE(dialogs::messages().size(), 1); // the question alone
    }

    // A restricted user's detail row is checked against the member's owner
    // by a count. A count that can't be made (the server is stopped) is not
    // taken for "another owner's member": the user reads that the check
    // could not be made, and the row is not written.
    void scopeCountWithTheServerStopped()
    {
        QVERIFY2(m_server.sql(QStringLiteral(
                     "DELETE FROM addr; DELETE FROM precedent;"
                     "INSERT INTO addr (OID, NAME, DDNAME) VALUES ('m:own', '내 고객', '나'),"
                     " ('m:other', '남의 고객', '남');"
                     "INSERT INTO precedent (OID, ADDROID, PTITLE) VALUES ('p:own', 'm:own', '상담');")),
                 qPrintable(m_server.error()));
        loginAs(QStringLiteral("나"), AccessOwnRows);
        const SessionUser &user = m_dm->settings().user;
        QString why;
        QVERIFY(member_details_writable(m_dm->db(), user, QStringLiteral("m:own"), &why));
        QVERIFY(!member_details_writable(m_dm->db(), user, QStringLiteral("m:other"), &why));
        QCOMPARE(why, kOtherOwnersMember);

        RecordSet details(m_dm->db());
        details.setTable(QStringLiteral("precedent"));
        details.setKeyColumn(QStringLiteral("OID"));
        set_update_options(&details, user, DataScope::None);
        guard_member_details(details);
        QVERIFY(details.open(QStringLiteral("SELECT * FROM precedent ORDER BY OID")));
        QCOMPARE(details.rowCount(), 1);
        QVERIFY(details.edit());
        QVERIFY(details.setValue(QStringLiteral("PTITLE"), QStringLiteral("고친 상담")));

        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        why.clear();
        QVERIFY(!member_details_writable(m_dm->db(), user, QStringLiteral("m:own"), &why));
        QVERIFY2(why.startsWith(kMemberScopeUnchecked), qPrintable(why));
        QVERIFY(!why.contains(QStringLiteral("다른 담당자")));
        QVERIFY(!details.post());
        QVERIFY2(details.lastError().startsWith(kMemberScopeUnchecked), qPrintable(details.lastError()));

        // With the server back the same edit is the user's to save.
        serverBack();
        QVERIFY(member_details_writable(m_dm->db(), user, QStringLiteral("m:own"), &why));
        QVERIFY2(details.post(), qPrintable(details.lastError()));
        QCOMPARE(m_server.rows(QStringLiteral("SELECT PTITLE FROM precedent")), QStringList{"고친 상담"});
    }

    // A long read stopped with Esc while it is not waiting on its connection
    // (it is writing what it read). On the server it started on, the stop
    // ends the read's connection there. After the server restarted, that
    // connection went with the old server, and the ids of connections began
    // again from 1: another desk's connection that now has the read's old
    // id goes on answering. Either way the read is told stopped at once.
    void stopAfterARestartSparesOtherDesks_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("same server: the read's connection ends") << false;
        QTest::newRow("server restarted: another desk keeps its id") << true;
    }
    void stopAfterARestartSparesOtherDesks()
    {
        QFETCH(bool, restart);
        QSqlDatabase window = m_dm->db();
        QSqlQuery q(window);
        // A server just started: the read's connection gets one of its
        // first ids, which the next run of the server hands out again soon
        // (past the few that a server's own start takes).
        QVERIFY2(m_server.restart(), qPrintable(m_server.error()));
        QVERIFY(run_statement(window, q, QStringLiteral("SELECT 1"), StatementKind::Read));
        for (int n = 0; n < 40; ++n) {
            const QString name = QStringLiteral("early connection");
            qint64 got = 0;
            {
                QSqlDatabase early = add_link(name, link_params(window));
                QVERIFY(early.open());
                QSqlQuery id(early);
                QVERIFY(id.exec(QStringLiteral("SELECT CONNECTION_ID()")) && id.next());
                got = id.value(0).toLongLong();
                early.close();
            }
            QSqlDatabase::removeDatabase(name);
            if (got >= 20)
                break;
        }

        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        struct Shared
        {
            std::atomic<qint64> id{0};
            std::atomic<bool> ended{false};
            QSemaphore goOn;
        };
        auto shared = std::make_shared<Shared>();
        auto outcomes = std::make_shared<QList<long_read::Outcome>>();
        auto releaseRead = qScopeGuard([shared] { shared->goOn.release(); });
        long_read::Request request;
        request.db = window;
        request.owner = &owner;
        request.kind = QStringLiteral("restart");
        long_read::start(
            request,
            [shared](QSqlDatabase &db, QSqlError *error) {
                QSqlQuery id(db);
                const bool ok = id.exec(QStringLiteral("SELECT CONNECTION_ID()")) && id.next();
                if (ok)
                    shared->id = id.value(0).toLongLong();
                else
                    *error = id.lastError();
                // What it read is being written: nothing waits on the link.
                shared->goOn.tryAcquire(1, 60000);
                shared->ended = true;
                return ok;
            },
            [outcomes](long_read::Outcome outcome, const QSqlError &) { outcomes->append(outcome); });
        QTRY_VERIFY(shared->id > 0);
        const qint64 readId = shared->id;

        const QString otherPrefix = QStringLiteral("other desk ");
        QStringList others;
        auto dropOthers = qScopeGuard([&others] {
            for (const QString &name : std::as_const(others)) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
        });
        QString sameId; // the other desk's connection that has the read's id
        if (restart) {
            // The server's start is known to the second: the new run starts
            // seconds after the old one.
            QTRY_VERIFY_WITH_TIMEOUT(run_statement(window, q,
                                                   QStringLiteral("SELECT VARIABLE_VALUE FROM "
                                                                  "information_schema.GLOBAL_STATUS WHERE "
                                                                  "VARIABLE_NAME = 'UPTIME'"),
                                                   StatementKind::Read)
                                         && q.next() && q.value(0).toInt() >= 3,
                                     10000);
            QVERIFY2(m_server.restart(), qPrintable(m_server.error()));
            // The window's next statement makes its link again, on the new server.
            QVERIFY(run_statement(window, q, QStringLiteral("SELECT 1"), StatementKind::Read));
            // Desks connect until one of them is given the read's old id.
            for (int n = 0; n < 100 && sameId.isEmpty(); ++n) {
                const QString name = otherPrefix + QString::number(n);
                others << name;
                QSqlDatabase desk = add_link(name, link_params(window));
                QVERIFY2(desk.open(), qPrintable(desk.lastError().text()));
                QSqlQuery id(desk);
                QVERIFY(id.exec(QStringLiteral("SELECT CONNECTION_ID()")) && id.next());
                const qint64 got = id.value(0).toLongLong();
                QVERIFY2(got <= readId, qPrintable(QStringLiteral("id %1 passed by, none was %2").arg(got).arg(readId)));
                if (got == readId)
                    sameId = name;
            }
            QVERIFY2(!sameId.isEmpty(), "no connection got the read's old id");
        }

        QElapsedTimer took;
        took.start();
        QTest::keyClick(&owner, Qt::Key_Escape);
        QCOMPARE(*outcomes, QList<long_read::Outcome>{long_read::Outcome::Stopped});
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!long_read::running(&owner));

        QSqlQuery listed(window);
        const QString isListed = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1");
        if (restart) {
            // The other desk's connection was left alone: it answers, and
            // the server still lists it.
            QSqlQuery alive(QSqlDatabase::database(sameId, false));
            QVERIFY2(alive.exec(QStringLiteral("SELECT 1")) && alive.next(), qPrintable(alive.lastError().text()));
            QVERIFY(run_statement(window, listed, isListed.arg(readId), StatementKind::Read) && listed.next());
            QCOMPARE(listed.value(0).toInt(), 1);
        } else {
            // The read's own connection was ended on the server.
            QTRY_VERIFY(run_statement(window, listed, isListed.arg(readId), StatementKind::Read) && listed.next()
                        && listed.value(0).toInt() == 0);
        }
        QVERIFY(!link_known_down(window));
        // The read's thread goes on and ends; its end is told to no one.
        shared->goOn.release();
        releaseRead.dismiss();
        QTRY_VERIFY(shared->ended);
        QCOMPARE(outcomes->size(), 1);
        QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QStringLiteral(" | "))));
    }

    // A statement of the window's link that the server holds past the read
    // timeout while it answers every other connection: the statement fails,
    // but a busy server is not a down one: the link stays up and the next
    // statement runs at once.
    void slowStatementKeepsTheLinkUp()
    {
        const int timeout = link_query_timeout(m_dm->db());
        QSqlQuery q(m_dm->db());
        QVERIFY(!run_statement(m_dm->db(), q, QStringLiteral("SELECT SLEEP(%1)").arg(timeout + 2),
                               StatementKind::Read));
        QVERIFY(!link_known_down(m_dm->db()));
        QVERIFY(run_statement(m_dm->db(), q, QStringLiteral("SELECT 1"), StatementKind::Read) && q.next());
    }

    // With the server frozen, each read fails within one wait (the link's
    // read timeout and a check of the server on a connection of its own,
    // made meanwhile where the window waits in place):
    // the export of a long list, a locate in a list still reading its first
    // page, and the member list's export. No export writes a file. The link
    // is then known down, and the same read again fails at once.
    void frozenServerReadFailsInOneWait_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("told"); // what the message says of the server
        QTest::newRow("export") << int(Export) << QStringLiteral("연결할 수 없습니다");
        QTest::newRow("locate") << int(Locate) << QString();
        // Read on a connection of its own: the link is found down by a check.
        QTest::newRow("member list export") << int(MemberExport) << QStringLiteral("연결할 수 없습니다");
        // Read aside: the link is found down by a check of its own.
        QTest::newRow("member search") << int(FrozenRead::MemberSearch) << QStringLiteral("연결할 수 없습니다");
    }
    void frozenServerReadFailsInOneWait()
    {
        QFETCH(int, what);
        QFETCH(QString, told);
        const bool members = what == MemberExport || what == FrozenRead::MemberSearch;
        QVERIFY2(m_server.sql(QStringLiteral(
                     "DELETE FROM items WHERE ITEMOID = 77;"
                     "INSERT INTO items (OID, ITEMOID, DOC, SORTNO) SELECT CONCAT('row', LPAD(seq, 4, '0')), 77,"
                     " CONCAT('줄 ', seq), seq FROM seq_1_to_600;"
                     "DELETE FROM addr;"
                     "INSERT INTO addr (OID, NAME, DDNAME) SELECT CONCAT('m', seq), CONCAT('회원 ', seq), '김철수'"
                     " FROM seq_1_to_80;")),
                 qPrintable(m_server.error()));
        const QString sql = QStringLiteral("SELECT OID, DOC, SORTNO FROM items WHERE ITEMOID = 77 ORDER BY OID");
        DataGrid grid;
        auto *rs = new RecordSet(m_dm->db(), &grid);
        rs->setTable(QStringLiteral("items"));
        rs->setKeyColumn(QStringLiteral("OID"));
        rs->setPageSize(50);
        grid.setRecordSet(rs);
        grid.gridModel()->setColumns({GridColumn(QStringLiteral("DOC"), QStringLiteral("내용"), 80)});
        if (what == Export) {
            QVERIFY(rs->open(sql));
            QTRY_VERIFY(!rs->areKeysPending());
            QCOMPARE(rs->rowCount(), 600);
        }
        CountedView host(QSize(900, 600));
        MemberList *list = nullptr;
        if (members) {
            loginAs(QStringLiteral("김철수"), AccessAll);
            list = host.add(new MemberList);
            host.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host.window));
            QVERIFY(list->openMembers(QString()));
            QTRY_COMPARE(list->records()->rowCount(), 80);
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto read = [&] {
            if (what == Locate)
                return rs->locate(QStringLiteral("DOC"), QStringLiteral("줄 300"));
            if (what == FrozenRead::MemberSearch) {
                if (!list->openMembers(QString()))
                    return false;
                QTest::qWaitFor([list] { return !list->isSearching(); }, 60000);
                return list->records()->isOpen() || list->isSearching();
            }
            DataToExcelDialog d;
            d.setGrids(members ? list->grid() : &grid);
            d.setTempFolder(folder.path());
            dialogs::set_next_answer(QMessageBox::Ok);
            ExportWatch watch(&d);
            return d.bcmdOkClick() && watch.wait() && watch.saved;
        };

        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        if (what == Locate) {
            rs->setReadFirstPageAside(true);
            QVERIFY(rs->open(sql));
        }
        const int timeout = link_query_timeout(m_dm->db());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!read());
        const qint64 first = clock.elapsed();
        // A wait in place (the locate) holds the window one read timeout in
        // all, the check whether the server is down included; a read on a
        // connection of its own (the window goes on meanwhile) is checked
        // after it.
        if (what == Locate)
            QVERIFY2(first < 1000 * timeout + 500, qPrintable(QString::number(first)));
        else
            QVERIFY2(first < 1000 * (timeout + check_seconds(timeout)) + 1500, qPrintable(QString::number(first)));
        QVERIFY(link_known_down(m_dm->db()));
        if (what == Export || what == MemberExport)
            QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("엑셀저장이 실패했습니다\n")),
                     qPrintable(dialogs::last_message()));
        if (!told.isEmpty())
            QVERIFY2(dialogs::last_message().contains(told), qPrintable(dialogs::last_message()));
        clock.restart();
        QVERIFY(!read());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        if (what == FrozenRead::MemberSearch) {
            QCOMPARE(list->grid()->model()->rowCount(), 0);
            QCOMPARE(host.total->text(), record_count_text(0));
        }
        m_server.thaw();
    }

    // A read under way that the user stops while the server is frozen
    // (SIGSTOP): the window goes on at once, whatever the stop (Esc on a
    // long read, its window closed, the program's quit, Esc on a member
    // search, a new search in its place); the server is asked to end the
    // statement from elsewhere, and once it runs again the statement is
    // gone from it: within a second of its waking also when it stayed
    // frozen far longer than a connect may take (the KILL is asked again
    // until the server answers).
    void stopOnAFrozenServerReturnsAtOnce_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("frozenMs");
        QTest::newRow("Esc on a long read") << int(EscOnARead) << 0;
        QTest::newRow("its window closed") << int(CloseItsWindow) << 0;
        QTest::newRow("the program quits") << int(Quit) << 0;
        QTest::newRow("Esc on a member search") << int(EscOnASearch) << 0;
        QTest::newRow("a new search in its place") << int(NewSearch) << 0;
        QTest::newRow("Esc on a long read, frozen 9 s") << int(EscOnARead) << 9000;
        QTest::newRow("Esc on a member search, frozen 9 s") << int(EscOnASearch) << 9000;
    }
    void stopOnAFrozenServerReturnsAtOnce()
    {
        QFETCH(int, stop);
        QFETCH(int, frozenMs);
        const bool search = stop == EscOnASearch || stop == NewSearch;
        MemberList *list = search ? shownMemberList() : nullptr;
        QVERIFY(!search || list);
        QVERIFY2(set_hold(m_server, true), qPrintable(m_server.error()));
        QWidget owner;
        owner.resize(200, 100);
        QuitSwallower swallower;
        qApp->installEventFilter(&swallower); // before the read's own filter: it sees the quit first
        auto outcomes = std::make_shared<QList<long_read::Outcome>>();
        if (search) {
            QVERIFY(list->openMembers(QStringLiteral(" held(60) = 0 ")));
        } else {
            owner.show();
            owner.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&owner));
            long_read::Request request;
            request.db = m_dm->db();
            request.owner = &owner;
            request.kind = QStringLiteral("frozen stop");
            long_read::start(
                request,
                [](QSqlDatabase &db, QSqlError *error) {
                    // Many short holds, as a statistic over many rows: the
                    // server ends it when asked, not when its client goes
                    // (a single long sleep notices that by itself).
                    QSqlQuery q(db);
                    const bool ok = run_statement(
                        db, q, QStringLiteral("SELECT COUNT(*) FROM seq_1_to_600 WHERE held(0.5) = 0"),
                        StatementKind::Read);
                    if (!ok)
                        *error = q.lastError();
                    return ok;
                },
                [outcomes](long_read::Outcome outcome, const QSqlError &) { outcomes->append(outcome); });
        }
        QTRY_VERIFY_WITH_TIMEOUT(held_statements(m_server) >= 1, 20000);
        // The server's statements as a connection of the test's own sees
        // them (made before the freeze: it is there when the server wakes).
        const QString watcherName = QStringLiteral("frozen stop watcher");
        auto dropWatcher = qScopeGuard([&watcherName] { QSqlDatabase::removeDatabase(watcherName); });
        QSqlDatabase watcher = add_link(watcherName, link_params(m_dm->db()));
        QVERIFY2(watcher.open(), qPrintable(watcher.lastError().text()));
        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        auto thaw = qScopeGuard([this] { m_server.thaw(); });

        QElapsedTimer took;
        took.start();
        switch (stop) {
        case EscOnARead: QTest::keyClick(&owner, Qt::Key_Escape); break;
        case CloseItsWindow: owner.close(); break;
        case Quit: {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
            break;
        }
        case EscOnASearch: QTest::keyClick(list->grid(), Qt::Key_Escape); break;
        case NewSearch: QVERIFY(list->openMembers(QString())); break;
        }
        const qint64 ms = took.elapsed();
        QVERIFY2(ms < 100, qPrintable(QStringLiteral("the stop took %1 ms").arg(ms)));
        if (search) {
            QTRY_VERIFY(stop == NewSearch || !list->isSearching());
        } else {
            // At the program's end no read is told.
            QCOMPARE(*outcomes, stop == Quit ? QList<long_read::Outcome>()
                                             : QList<long_read::Outcome>{long_read::Outcome::Stopped});
            QVERIFY(!long_read::running(&owner));
        }

        // Frozen for as long as the row says, the window going on meanwhile.
        if (frozenMs > 0)
            QTest::qWait(frozenMs);
        m_server.thaw();
        QElapsedTimer woke;
        woke.start();
        QTRY_COMPARE_WITH_TIMEOUT(statements_on(watcher, QStringLiteral("%held(%")), 0, 20000);
        const qint64 gone = woke.elapsed();
        qInfo("the statement was gone %lld ms after the server woke", gone);
        if (frozenMs > 0)
            QVERIFY2(gone < 1000,
                     qPrintable(QStringLiteral("the statement ran on %1 ms after the server woke").arg(gone)));
        QCOMPARE(held_statements(m_server), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 10000);
        if (stop == NewSearch)
            QTRY_COMPARE(list->grid()->model()->rowCount(), 2);
        QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QStringLiteral(" | "))));
    }

    // A long read whose window is minimised and hidden into the tray goes
    // on and tells its outcome; a window hidden otherwise stops its read.
    void readWhileHiddenIntoTheTray_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<int>("outcome"); // long_read::Outcome
        QTest::newRow("hidden into the tray") << true << int(long_read::Outcome::Done);
        QTest::newRow("hidden") << false << int(long_read::Outcome::Stopped);
    }
    void readWhileHiddenIntoTheTray()
    {
        QFETCH(bool, minimised);
        QFETCH(int, outcome);
        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        struct Shared
        {
            std::atomic<bool> reading{false};
            QSemaphore goOn;
        };
        auto shared = std::make_shared<Shared>();
        auto outcomes = std::make_shared<QList<long_read::Outcome>>();
        auto releaseRead = qScopeGuard([shared] { shared->goOn.release(); });
        long_read::Request request;
        request.db = m_dm->db();
        request.owner = &owner;
        request.kind = QStringLiteral("tray");
        long_read::start(
            request,
            [shared](QSqlDatabase &db, QSqlError *error) {
                QSqlQuery q(db);
                const bool ok = run_statement(db, q, QStringLiteral("SELECT 1"), StatementKind::Read) && q.next();
                if (!ok)
                    *error = q.lastError();
                shared->reading = true;
                shared->goOn.tryAcquire(1, 60000);
                return ok;
            },
            [outcomes](long_read::Outcome outcome, const QSqlError &) { outcomes->append(outcome); });
        QTRY_VERIFY(shared->reading);
        // As the main window goes into the tray: minimised, then hidden.
        if (minimised)
            owner.showMinimized();
        owner.hide();
        QVERIFY(!owner.isVisible());
        shared->goOn.release();
        releaseRead.dismiss();
        QTRY_COMPARE(*outcomes, QList<long_read::Outcome>{long_read::Outcome(outcome)});
        QVERIFY(!long_read::running(&owner));
    }

    // A member search that the server holds longer than the window's read
    // timeout, while it answers every other connection: the window paints
    // and its timers fire meanwhile (no stall), the link stays up, and the
    // search either brings its rows once the server gives them or is
    // stopped with Esc, on the server too. A stopped search leaves the list
    // empty, tells nothing, and the next search shows the members.
    void heldSearch_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped with Esc") << true;
        QTest::newRow("waited for") << false;
    }
    void heldSearch()
    {
        QFETCH(bool, stop);
        MemberList *list = shownMemberList();
        QVERIFY(list);
        const int timeout = link_query_timeout(m_dm->db());
        // Each of the two rows is held: a search stopped is held for long,
        // one waited for a second longer than a statement of the window's
        // own may take.
        const double perRow = stop ? 60 : (timeout + 1) / 2.0;
        QVERIFY2(set_hold(m_server, true), qPrintable(m_server.error()));
        HeldReadProbe probe(&m_host->window, m_dm->db(), stop ? 1000 * (timeout + 1) : -1);
        StallWatch stalls;
        QVERIFY(list->openMembers(QStringLiteral(" held(%1) = 0 ").arg(perRow)));
        QVERIFY(list->isSearching());
        QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 1000 * (timeout + 20));
        const qint64 held = stalls.elapsed();
        const qint64 longest = stalls.longest();
        QVERIFY2(held > 1000 * timeout, qPrintable(QString::number(held)));
        QVERIFY(probe.noticeSeen());
        QVERIFY(!probe.linkDownSeen());
        QVERIFY(!link_known_down(m_dm->db()));
        QVERIFY2(longest < kStillLimitMs, qPrintable(stalls.said()));
        QVERIFY2(probe.paintsWhileHeld() >= 4 * timeout, qPrintable(QString::number(probe.paintsWhileHeld())));
        QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QStringLiteral(" | "))));
        QVERIFY(!m_host->window.findChild<QLabel *>(QStringLiteral("labReading")));
        if (!stop) {
            QCOMPARE(list->grid()->model()->rowCount(), 2);
            QCOMPARE(list->records()->text(QStringLiteral("OID")), QStringLiteral("h1"));
            return;
        }
        QVERIFY(probe.escPressed());
        QVERIFY2(held < 1000 * (timeout + 1) + 3000, qPrintable(QString::number(held)));
        QCOMPARE(list->grid()->model()->rowCount(), 0);
        QVERIFY(!list->records()->isOpen());
        // Ended on the server: nothing of the search runs there any more.
        QTRY_COMPARE(held_statements(m_server), 0);
        QVERIFY2(set_hold(m_server, false), qPrintable(m_server.error()));
        QVERIFY(list->openMembers(QString()));
        QTRY_COMPARE(list->grid()->model()->rowCount(), 2);
    }

    // While a search's first rows are still to come, the commands on its
    // rows refuse in the user's words and change nothing: no row is added,
    // marked or deleted and no window opens; the search goes on.
    void commandsWaitForTheSearch_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("print") << int(Print);
        QTest::newRow("send to all") << int(Send);
        QTest::newRow("delete") << int(Delete);
        QTest::newRow("mark every row") << int(MarkAll);
        QTest::newRow("mark the row") << int(MarkRow);
        QTest::newRow("export") << int(ToExcel);
        QTest::newRow("edit") << int(Edit);
        QTest::newRow("add") << int(Add);
    }
    void commandsWaitForTheSearch()
    {
        QFETCH(int, command);
        MemberList *list = shownMemberList();
        QVERIFY(list);
        QVERIFY2(set_hold(m_server, true), qPrintable(m_server.error()));
        QVERIFY(list->openMembers(QStringLiteral(" held(60) = 0 ")));
        QVERIFY(list->isSearching());
        dialogs::reset();
        switch (command) {
        case Print: list->sbPrintClick(); break;
        case Send: list->tbSmsClick(); break;
        case Delete: list->sbDeleteClick(); break;
        case MarkAll: list->N6Click(true); break;
        case MarkRow: QVERIFY(!list->toggleMark()); break;
        case ToExcel: list->nnToExcelClick(); break;
        case Edit: list->sbEditClick(); break;
        case Add: list->sbAppendClick(); break;
        }
        QCOMPARE(dialogs::messages().size(), 1);
        QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("검색한 자료를 읽는 중입니다.")),
                 qPrintable(dialogs::last_message()));
        QVERIFY(list->isSearching());
        QCOMPARE(list->records()->state(), RecordState::Browse);
        QVERIFY(!m_dm->forms().frmEditdata);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*), (SELECT COUNT(*) FROM addr WHERE SELEC = '☞') FROM addr")),
                 QStringList{QStringLiteral("2\t0")});
        QVERIFY(list->stopSearch());
        QVERIFY(!list->isSearching() || QTest::qWaitFor([list] { return !list->isSearching(); }, 5000));
        QCOMPARE(list->grid()->model()->rowCount(), 0);
        // Stopped this early, the statement may not have reached the server
        // yet: its connection is ended there, so it goes all the same.
        QTRY_COMPARE_WITH_TIMEOUT(held_statements(m_server), 0, 2000);
    }

    // The member list's export while the server holds its read longer than
    // a statement of the window's own may take (a SLEEP on each row, or the
    // member table locked by another desk), and answers every other
    // connection: the link stays up, the window's thread never stands still
    // (a 20 ms timer) and no event loop turns inside the export. Waited for,
    // the file holds the list's rows (its search and the user's data scope,
    // its order, its columns, the Korean text) and opens; stopped with Esc
    // or "취소", no file stays, nothing is told, and the server no longer
    // runs the read. Another desk that adds, changes and deletes members
    // of the list while the rows are read changes nothing in the file: it
    // holds the rows as they stood when the read began, each whole and once.
    void heldMemberExport_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("stop"); // "", "esc" or "cancel"
        QTest::addColumn<bool>("otherDesk");
        QTest::newRow("sleep, waited for") << "sleep" << "" << false;
        QTest::newRow("sleep, 취소") << "sleep" << "cancel" << false;
        QTest::newRow("lock, waited for") << "lock" << "" << false;
        QTest::newRow("lock, Esc") << "lock" << "esc" << false;
        QTest::newRow("lock, 취소") << "lock" << "cancel" << false;
        QTest::newRow("sleep, another desk writes meanwhile") << "sleep" << "" << true;
    }
    void heldMemberExport()
    {
        QFETCH(QString, hold);
        QFETCH(QString, stop);
        QFETCH(bool, otherDesk);
        const int timeout = link_query_timeout(m_dm->db());
        const bool sleeping = hold == QLatin1String("sleep");
        // Each of the three rows is held long enough that each statement of
        // the export runs past the read timeout.
        MemberList *list =
            scopedMemberList(sleeping ? QStringLiteral(" AND held(%1) = 0 ").arg((timeout + 1) / 3.0) : QString());
        QVERIFY(list);
        QVERIFY(list->records()->fetchAll());
        const QList<QStringList> expected = rows_of_list(list);
        QCOMPARE(expected.size(), 3);
        // The lock, the writes of another desk and the test's looks at the
        // server run on a desk of their own: run here, each would hold the
        // window's thread for its round trip, which is not the export's.
        OtherDesk desk(link_params(m_dm->db()));
        QTimer release;
        release.setSingleShot(true);
        connect(&release, &QTimer::timeout, this, [&desk] { desk.post(QStringLiteral("UNLOCK TABLES")); });
        QString error;
        if (sleeping) {
            QVERIFY2(set_hold(m_server, true), qPrintable(m_server.error()));
        } else {
            QVERIFY2(desk.exec(QStringLiteral("LOCK TABLES addr WRITE"), &error), qPrintable(error));
            if (stop.isEmpty())
                release.start(1000 * (timeout + 2));
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString opened = m_home.filePath(QStringLiteral("opened.txt"));
        QFile::remove(opened);
        QVERIFY(m_home.writeFile(QStringLiteral("open_sheet.sh"),
                                 QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(opened).toUtf8()));
        QFile::setPermissions(m_home.filePath(QStringLiteral("open_sheet.sh")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ProfileFile ini(system_path(QStringLiteral("address.ini")));
        ini.writeString(QStringLiteral("EXCEL_EXPORT"), QStringLiteral("spreadsheet_program"),
                        m_home.filePath(QStringLiteral("open_sheet.sh")));
        QVERIFY(ini.save());

        DataToExcelDialog d;
        d.setGrids(list->grid());
        // As the member list exports: its title, memo columns left out.
        d.setTitles(QStringLiteral("주소 리스트"));
        d.cbTomemo()->setChecked(false);
        d.setTempFolder(folder.path());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        ExportWatch watch(&d);
        HeldReadProbe probe(&d, m_dm->db(), -1);
        // While the rows are read (not the hand-over of the file to the
        // spreadsheet program, which starts a process).
        StallWatch stalls([&d] { return d.isRunning(); });
        QVERIFY(d.bcmdOkClick());
        QVERIFY(d.isRunning());
        const QString pattern = QStringLiteral("%검색%%");
        // Counted on the desk: a client process started and waited for here
        // would stall the window itself.
        QTRY_COMPARE_WITH_TIMEOUT(desk.statementsLike(pattern), 1, 30000);
        if (otherDesk) {
            // Once the rows are being read (the count before them is done),
            // another desk adds a member the search finds, changes two
            // fields of one in one statement, deletes one, and gives
            // another user's member to this user.
            QTRY_COMPARE_WITH_TIMEOUT(desk.statementsLike(pattern, QStringLiteral("SELECT COUNT(*) FROM (%")), 1,
                                      1000 * (timeout + 10));
            for (const QString &write :
                 {QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME, HPHONE) VALUES"
                                 " ('s7', '검색 가나', '김철수', '010-1000-0007')"),
                  QStringLiteral("UPDATE addr SET NAME = '검색 라온 고침', HPHONE = '010-2000-0005' WHERE OID = 's5'"),
                  QStringLiteral("DELETE FROM addr WHERE OID = 's2'"),
                  QStringLiteral("UPDATE addr SET DDNAME = '김철수' WHERE OID = 's6'")})
                QVERIFY2(desk.exec(write, &error), qPrintable(error));
            QVERIFY(d.isRunning());
        }
        if (!stop.isEmpty()) {
            QTest::qWait(1000 * timeout + 500);
            QVERIFY(!watch.ended);
            if (stop == QLatin1String("esc"))
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("bcmdCancel")), Qt::LeftButton);
            QVERIFY(watch.ended);
        } else {
            QVERIFY(watch.wait());
        }
        const qint64 took = stalls.elapsed();
        const qint64 longest = stalls.longest();
        QVERIFY2(took > 1000 * timeout, qPrintable(QString::number(took)));
        QVERIFY2(longest < kStillLimitMs, qPrintable(stalls.said()));
        QCOMPARE(probe.deepestLoop(), 0);
        QVERIFY(!link_known_down(m_dm->db()));
        QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QStringLiteral(" | "))));
        QVERIFY(!d.isVisible());
        if (stop.isEmpty()) {
            QVERIFY(watch.saved);
            QCOMPARE(export_file_rows(d.fileName()), expected);
            QTRY_COMPARE(QString::fromUtf8(m_home.readFile(QStringLiteral("opened.txt"))), d.fileName());
            if (otherDesk) {
                // The desk's writes are in: the same search now finds other rows.
                QCOMPARE(desk.value(QStringLiteral("SELECT GROUP_CONCAT(OID ORDER BY OID) FROM addr WHERE NAME LIKE "
                                                   "'검색%' AND DDNAME = '김철수'")),
                         std::optional<QString>(QStringLiteral("s1,s5,s6,s7")));
            }
        } else {
            QVERIFY(!watch.saved);
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
            QTRY_COMPARE_WITH_TIMEOUT(statements_like(m_server, pattern), 0, 10000);
            QVERIFY(!QFile::exists(opened));
        }
    }

    // The list is searched again (the quick search) while the server holds
    // its export: the file holds the rows of the search it was started on.
    void exportWhileTheListIsSearchedAgain()
    {
        const int timeout = link_query_timeout(m_dm->db());
        MemberList *list = scopedMemberList(QStringLiteral(" AND held(%1) = 0 ").arg((timeout + 1) / 3.0));
        QVERIFY(list);
        QVERIFY(list->records()->fetchAll());
        const QList<QStringList> expected = rows_of_list(list);
        QCOMPARE(expected.size(), 3);
        QVERIFY2(set_hold(m_server, true), qPrintable(m_server.error()));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        DataToExcelDialog d;
        d.setGrids(list->grid());
        d.cbTomemo()->setChecked(false);
        d.setTempFolder(folder.path());
        dialogs::set_next_answer(QMessageBox::Ok);
        ExportWatch watch(&d);
        QVERIFY(d.bcmdOkClick());
        QTRY_COMPARE(held_statements(m_server), 1);
        list->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("다른"));
        list->searchByInputs();
        QTRY_VERIFY(!list->isSearching() && list->grid()->model()->rowCount() == 1);
        QVERIFY(!watch.ended);
        QVERIFY(watch.wait());
        QVERIFY(watch.saved);
        QCOMPARE(export_file_rows(d.fileName()), expected);
        QCOMPARE(list->records()->text(QStringLiteral("OID")), QStringLiteral("s4"));
    }

    // A member search whose first page is on its way when the server
    // freezes, or the read's connection is ended (the members' rows come
    // slowly; the search condition is written into the statement): the
    // search fails and the user is told that the database link was lost;
    // the list never shows an empty result as if nothing matched. A frozen
    // server's link is then known down.
    void searchLosingItsLinkMidResult_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("told");
        QTest::newRow("server frozen") << true << QStringLiteral("연결할 수 없습니다");
        QTest::newRow("connection killed") << false << QStringLiteral("연결이 끊어졌거나");
    }
    void searchLosingItsLinkMidResult()
    {
        QFETCH(bool, frozen);
        QFETCH(QString, told);
        MemberList *list = shownMemberList();
        QVERIFY(list);
        QVERIFY2(m_server.sql(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME, EMAIL) SELECT CONCAT('slow', seq),"
                                             " CONCAT('느린 회원 ', seq), '김철수', 'a@b.c' FROM seq_1_to_200;")),
                 qPrintable(m_server.error()));
        auto restore = qScopeGuard([this] {
            m_server.thaw();
            slow_member_rows(m_server, false);
        });
        QVERIFY2(slow_member_rows(m_server, true), qPrintable(m_server.error()));
        {
            ResultBreaker breaker(m_server, QStringLiteral("느린 회원"),
                                  frozen ? ResultBreaker::How::Freeze : ResultBreaker::How::Kill);
            QVERIFY(list->openMembers(QStringLiteral(" NAME LIKE '느린 회원%' ")));
            QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 60000);
            QVERIFY(breaker.broken() > 0);
        }
        QVERIFY2(dialogs::last_message().contains(told), qPrintable(dialogs::last_message()));
        QVERIFY(!list->records()->isOpen());
        QCOMPARE(link_known_down(m_dm->db()), frozen);
    }

    // The member list scrolled far into a long list, whose page of rows is
    // read by key while the server freezes, or the read's connection is
    // ended (the members' rows come slowly; the same for the call log
    // window's calls): the user is told in the words a
    // failed search uses, the rows show empty meanwhile, also through ten
    // paints that send nothing again, and they come once the server answers
    // again: when the user scrolls back to them from rows read before,
    // above or below (a link that still answers is not held), or, for a
    // frozen server, when the link is known back. A frozen server is waited
    // for once.
    void pageReadLosingItsLinkMidResult_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("callLog"); // the call log window, else the member list
        QTest::addColumn<int>("away");     // rows read before, this far from the rows that fail
        QTest::newRow("server frozen") << true << QStringLiteral("응답하지 않습니다") << false << -700;
        QTest::newRow("connection killed, back from above") << false << QStringLiteral("연결이 끊어졌거나") << false
                                                            << -700;
        QTest::newRow("connection killed, back from below") << false << QStringLiteral("연결이 끊어졌거나") << false
                                                            << 400;
        QTest::newRow("call log, connection killed, back from above")
            << false << QStringLiteral("연결이 끊어졌거나") << true << -700;
        QTest::newRow("call log, connection killed, back from below")
            << false << QStringLiteral("연결이 끊어졌거나") << true << 400;
    }
    void pageReadLosingItsLinkMidResult()
    {
        QFETCH(bool, frozen);
        QFETCH(QString, told);
        QFETCH(bool, callLog);
        QFETCH(int, away);
        constexpr int kRows = 2000;
        constexpr int kFar = 1500;
        LongList shownList = showLongList(callLog, kRows);
        QVERIFY(shownList.rs);
        RecordSet *rs = shownList.rs;
        DataGrid *grid = shownList.grid;
        const int shown = rs->rowCount();
        auto slowRows = [this, callLog](bool slow) {
            return callLog ? slow_call_rows(m_server, slow) : slow_member_rows(m_server, slow);
        };
        QVERIFY(rs->binds().isEmpty());
        dialogs::reset();
        const int nameColumn = grid->columnOfField(QStringLiteral("NAME"));
        QVERIFY(nameColumn >= 0);
        auto shownName = [grid, nameColumn](int row) { return grid->model()->index(row, nameColumn).data().toString(); };
        auto nameAt = [this, rs](int row) {
            return m_server.rows(QStringLiteral("SELECT NAME FROM (%1) AS shown LIMIT %2, 1").arg(rs->statement()).arg(row))
                .value(0);
        };
        const QString farName = nameAt(kFar);
        const QString otherName = nameAt(kFar + away);
        QVERIFY(farName.startsWith(QStringLiteral("쪽 ")));
        // The rows the user comes back from are read before the failure.
        grid->scrollTo(grid->model()->index(kFar + away, nameColumn), QAbstractItemView::PositionAtTop);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(kFar + away), otherName, 30000);
        auto restore = qScopeGuard([this, slowRows] {
            m_server.thaw();
            slowRows(false);
        });
        QVERIFY2(slowRows(true), qPrintable(m_server.error()));
        const int timeout = link_query_timeout(m_dm->db());
        {
            ResultBreaker breaker(m_server, QStringLiteral(" IN ("),
                                  frozen ? ResultBreaker::How::Freeze : ResultBreaker::How::Kill);
            StallWatch stalls;
            grid->scrollTo(grid->model()->index(kFar, nameColumn), QAbstractItemView::PositionAtTop);
            QTRY_VERIFY_WITH_TIMEOUT(breaker.broken() > 0, 30000);
            QTRY_VERIFY2_WITH_TIMEOUT(dialogs::last_message().contains(told), qPrintable(dialogs::last_message()),
                                      30000);
            QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("자료를 읽지 못했습니다.")),
                     qPrintable(dialogs::last_message()));
            QCOMPARE(shownName(kFar), QString());
            QCOMPARE(rs->rowCount(), shown);
            // Shown again, the rows are not asked for again, cell by cell
            // or paint by paint.
            QCoreApplication::processEvents();
            const int notices = int(dialogs::messages().size());
            const int sent = breaker.broken();
            for (int i = 0; i < 10; ++i)
                grid->viewport()->repaint();
            QCoreApplication::processEvents();
            QCOMPARE(shownName(kFar), QString());
            QCOMPARE(int(dialogs::messages().size()), notices);
            QCOMPARE(breaker.broken(), sent);
            QVERIFY2(stalls.longest() < 2000 * timeout, qPrintable(QString::number(stalls.longest())));
        }
        m_server.thaw();
        restore.dismiss();
        QVERIFY2(slowRows(false), qPrintable(m_server.error()));
        if (frozen) {
            // The link comes back: the rows shown are read again.
            QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(shownName(kFar), farName, 30000);
            return;
        }
        QVERIFY(!link_known_down(m_dm->db()));
        // Scrolled away to the rows read and back: the rows there, then the
        // rows that failed.
        grid->scrollTo(grid->model()->index(kFar + away, nameColumn), QAbstractItemView::PositionAtTop);
        QCOMPARE(shownName(kFar + away), otherName);
        grid->scrollTo(grid->model()->index(kFar, nameColumn), QAbstractItemView::PositionAtTop);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(kFar), farName, 30000);
        QCOMPARE(rs->rowCount(), shown);
    }

    // A grid over the line between two pages of a list whose keys are still
    // being read (its rows are read by their place meanwhile), both pages'
    // reads ended on the server as they run: each page is sent once and the
    // user told once, however often the grid paints; scrolled away and back,
    // they are sent again, once.
    void failingPagesAcrossAPageLine()
    {
        QVERIFY2(m_server.sql(QStringLiteral("DELETE FROM items WHERE ITEMOID = 78;"
                                             "INSERT INTO items (OID, ITEMOID, DOC, SORTNO) SELECT"
                                             " CONCAT('line', LPAD(seq, 4, '0')), 78, CONCAT('줄 ', seq), seq"
                                             " FROM seq_1_to_2000;")),
                 qPrintable(m_server.error()));
        // The rows are sorted slowly where @quick is not set: the key read
        // (a connection of its own) and, once it is cleared, the reads by
        // place, which the breaker ends; the count does not sort.
        QSqlQuery own(m_dm->db());
        QVERIFY(own.exec(QStringLiteral("SET @quick = 1")));
        DataGrid grid;
        RecordSet rs(m_dm->db());
        rs.setTable(QStringLiteral("items"));
        rs.setKeyColumn(QStringLiteral("OID"));
        rs.setPageSize(200);
        rs.setCountAtOnce(true);
        grid.setRecordSet(&rs);
        grid.gridModel()->setColumns({GridColumn(QStringLiteral("DOC"), QStringLiteral("내용"), 80)});
        grid.resize(420, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY2(rs.open(QStringLiteral("SELECT OID, DOC, SORTNO FROM items WHERE ITEMOID = 78"
                                        " ORDER BY SORTNO, IF(@quick IS NULL, SLEEP(0.02), 0)")),
                 qPrintable(rs.lastError()));
        QTRY_COMPARE_WITH_TIMEOUT(rs.rowCount(), 2000, 30000);
        QVERIFY(rs.areKeysPending());
        QVERIFY(own.exec(QStringLiteral("SET @quick = NULL")));
        dialogs::reset();
        auto shownAt = [&grid](int row) { return grid.model()->index(row, 0).data().toString(); };
        ResultBreaker breaker(m_server, QStringLiteral(" LIMIT "), ResultBreaker::How::Kill);
        auto paintedTenTimes = [&] {
            QCoreApplication::processEvents();
            const int sent = breaker.broken();
            const qsizetype notices = dialogs::messages().size();
            for (int i = 0; i < 10; ++i)
                grid.viewport()->repaint();
            QCoreApplication::processEvents();
            QCOMPARE(breaker.broken(), sent);
            QCOMPARE(dialogs::messages().size(), notices);
        };
        grid.scrollTo(grid.model()->index(390, 0), QAbstractItemView::PositionAtTop);
        QVERIFY(grid.rowAt(0) < 400 && grid.rowAt(grid.viewport()->height() - 1) >= 400);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs::messages().isEmpty() && breaker.broken() >= 2, 30000);
        QCoreApplication::processEvents();
        QVERIFY2(dialogs::messages().size() == 1, qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
        QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("자료를 읽지 못했습니다.")),
                 qPrintable(dialogs::last_message()));
        QVERIFY(rs.areKeysPending());
        QCOMPARE(shownAt(399), QString());
        QCOMPARE(shownAt(400), QString());
        paintedTenTimes();
        if (QTest::currentTestFailed())
            return;

        const int before = breaker.broken();
        grid.scrollTo(grid.model()->index(0, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        QCOMPARE(shownAt(0), QStringLiteral("줄 1"));
        QCOMPARE(breaker.broken(), before);
        grid.scrollTo(grid.model()->index(390, 0), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY_WITH_TIMEOUT(breaker.broken() > before, 30000);
        paintedTenTimes();
        QVERIFY(rs.areKeysPending());
    }

    // The server frozen (SIGSTOP) under a long list that the user scrolls
    // to rows not read yet, and on, over rows whose read then fails: the
    // window waits for the server once, a read timeout at most, and paints
    // those rows as quickly as rows read (the call log window's and the
    // member list's).
    void frozenServerScrolled_data()
    {
        QTest::addColumn<bool>("callLog");
        QTest::newRow("call log") << true;
        QTest::newRow("member list") << false;
    }
    void frozenServerScrolled()
    {
        QFETCH(bool, callLog);
        const LongList shown = showLongList(callLog, 2000);
        QVERIFY(shown.rs);
        DataGrid *grid = shown.grid;
        const int timeout = link_query_timeout(m_dm->db());
        QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        auto thaw = qScopeGuard([this] { m_server.thaw(); });
        StallWatch stalls;
        grid->scrollTo(grid->model()->index(1500, 0), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY_WITH_TIMEOUT(link_known_down(m_dm->db()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs::messages().isEmpty(), 30000);
        QCoreApplication::processEvents();
        const qsizetype notices = dialogs::messages().size();
        const qint64 keyLists = shown.rs->keyListsBuilt();
        // On over rows whose read fails, paint by paint.
        for (int row = 1500; row >= 1000; row -= 25) {
            grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        qInfo("the window stood still %lld ms at most", stalls.longest());
        QVERIFY2(stalls.longest() < 1000 * timeout + 500, qPrintable(QString::number(stalls.longest())));
        QCOMPARE(grid->model()->index(1000, grid->columnOfField(QStringLiteral("NAME"))).data().toString(),
                 QString());
        QCOMPARE(dialogs::messages().size(), notices);
        QCOMPARE(shown.rs->keyListsBuilt(), keyLists);
    }

    // A delete of member rows whose read failed (their pages' reads ended on
    // the server; the members' rows come slowly): 1,000 selected rows never
    // read, 1,000 whose first rows were read before, one blank row
    // selected, the blank current row. Each goes by the key the list holds
    // for its row: every member deleted, the user never told that a member
    // that was there had been deleted by another user.
    void deleteOfRowsWhoseReadFailed_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("from");    // the first row deleted
        QTest::addColumn<int>("rows");    // rows deleted
        QTest::addColumn<int>("readTo");  // rows before it read before the failure (-1 none)
        QTest::addColumn<bool>("blank");  // the rows deleted show empty first
        QTest::newRow("1,000 selected, the first page read killed") << int(DeleteSelectedRows) << 800 << 1000 << -1 << false;
        QTest::newRow("1,000 selected, a later page read killed") << int(DeleteSelectedRows) << 800 << 1000 << 800 << false;
        QTest::newRow("one blank row selected") << int(DeleteSelectedRows) << 1500 << 1 << -1 << true;
        QTest::newRow("the blank current row") << int(DeleteCurrentRow) << 1500 << 1 << -1 << true;
    }
    void deleteOfRowsWhoseReadFailed()
    {
        QFETCH(int, scope);
        QFETCH(int, from);
        QFETCH(int, rows);
        QFETCH(int, readTo);
        QFETCH(bool, blank);
        const LongList shown = showLongList(false, 2000);
        QVERIFY(shown.rs);
        RecordSet *rs = shown.rs;
        DataGrid *grid = shown.grid;
        const int total = rs->rowCount();
        const int nameColumn = grid->columnOfField(QStringLiteral("NAME"));
        QVERIFY(nameColumn >= 0);
        auto shownName = [grid, nameColumn](int row) { return grid->model()->index(row, nameColumn).data().toString(); };
        if (readTo >= 0) {
            grid->scrollTo(grid->model()->index(readTo, nameColumn), QAbstractItemView::PositionAtTop);
            QTRY_VERIFY_WITH_TIMEOUT(shownName(readTo).startsWith(QStringLiteral("쪽 회원")), 30000);
            grid->scrollTo(grid->model()->index(0, nameColumn), QAbstractItemView::PositionAtTop);
        }
        QStringList keys;
        for (int row = from; row < from + rows; ++row)
            keys << rs->rowKey(row);
        QVERIFY(!keys.contains(QString()));
        const QString stored = QStringLiteral("SELECT COUNT(*) FROM addr WHERE ID IN (%1)").arg(keys.join(QLatin1Char(',')));
        QCOMPARE(m_server.rows(stored), QStringList{QString::number(rows)});
        auto restore = qScopeGuard([this] {
            m_server.thaw();
            slow_member_rows(m_server, false);
        });
        QVERIFY2(slow_member_rows(m_server, true), qPrintable(m_server.error()));
        {
            ResultBreaker breaker(m_server, QStringLiteral(" IN ("), ResultBreaker::How::Kill);
            if (blank) {
                grid->scrollTo(grid->model()->index(from, nameColumn), QAbstractItemView::PositionAtTop);
                QTRY_VERIFY_WITH_TIMEOUT(breaker.broken() > 0 && !dialogs::messages().isEmpty(), 30000);
                QCOMPARE(shownName(from), QString());
            }
            if (scope == DeleteCurrentRow)
                QVERIFY(rs->setCurrentRow(from));
            else
                grid->selectionModel()->select(QItemSelection(grid->model()->index(from, 0),
                                                              grid->model()->index(from + rows - 1, 0)),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            dialogs::reset();
            shown.members->deleteRows(scope);
            QVERIFY2(!dialogs::messages().join(QLatin1Char('\n')).contains(QStringLiteral("삭제한 자료")),
                     qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
            if (scope == DeleteSelectedRows)
                QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("자료 삭제를 완료")),
                         qPrintable(dialogs::last_message()));
            else
                QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
        }
        QCOMPARE(m_server.rows(stored), QStringList{QStringLiteral("0")});
        QTRY_VERIFY_WITH_TIMEOUT(!shown.members->isSearching() && !rs->areKeysPending(), 60000);
        QCOMPARE(rs->rowCount(), total - rows);
    }

    // A click on a row whose read failed (its page's reads ended on the
    // server; the rows come slowly), in the member list and the call log:
    // the row is read again for the click, and while it still can't be the
    // user is told and nothing is taken from its empty values: no statement
    // goes to the server with an empty member key, and the member list's
    // "교육 이수" does not show the course of a participant who is no member
    // (whose key is empty). Once the reads come back, a click on a row of
    // that page reads it and the window shows it.
    void clickOnARowWhoseReadFailed_data()
    {
        QTest::addColumn<bool>("callLog");
        QTest::newRow("member list") << false;
        QTest::newRow("call log") << true;
    }
    void clickOnARowWhoseReadFailed()
    {
        QFETCH(bool, callLog);
        constexpr int kFar = 1500;
        QVERIFY2(m_server.sql(QStringLiteral("DELETE FROM edumembers;"
                                             "INSERT INTO edumembers (OID, ADDROID, EGUBUN, ISPASS, ETITLE) VALUES"
                                             " ('guest', '', '비회원 과정', '이수', '공개 강좌');")),
                 qPrintable(m_server.error()));
        const LongList shown = showLongList(callLog, 2000);
        QVERIFY(shown.rs);
        RecordSet *rs = shown.rs;
        DataGrid *grid = shown.grid;
        const int nameColumn = grid->columnOfField(QStringLiteral("NAME"));
        QVERIFY(nameColumn >= 0);
        auto shownName = [grid, nameColumn](int row) {
            return grid->model()->index(row, nameColumn).data().toString();
        };
        auto clickRow = [grid, nameColumn](int row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, nameColumn));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        };
        auto nameAt = [this, rs](int row) {
            return m_server.rows(QStringLiteral("SELECT NAME FROM (%1) AS shown LIMIT %2, 1").arg(rs->statement()).arg(row))
                .value(0);
        };
        const QString nextName = nameAt(kFar + 1);
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL log_output = 'TABLE'; TRUNCATE mysql.general_log;"
                                             "SET GLOBAL general_log = 1;")),
                 qPrintable(m_server.error()));
        auto restore = qScopeGuard([this, callLog] {
            m_server.thaw();
            callLog ? slow_call_rows(m_server, false) : slow_member_rows(m_server, false);
            m_server.sql(QStringLiteral("SET GLOBAL general_log = 0; TRUNCATE mysql.general_log;"));
        });
        QVERIFY2(callLog ? slow_call_rows(m_server, true) : slow_member_rows(m_server, true),
                 qPrintable(m_server.error()));
        {
            ResultBreaker breaker(m_server, QStringLiteral(" IN ("), ResultBreaker::How::Kill);
            grid->scrollTo(grid->model()->index(kFar, nameColumn), QAbstractItemView::PositionAtTop);
            QTRY_VERIFY_WITH_TIMEOUT(breaker.broken() > 0 && !dialogs::messages().isEmpty(), 30000);
            QCOMPARE(shownName(kFar), QString());
            dialogs::reset();
            const int sent = breaker.broken();
            clickRow(kFar);
            QCOMPARE(rs->currentRow(), kFar);
            QVERIFY2(breaker.broken() > sent, "the row was not read again for the click");
            QCoreApplication::processEvents();
            QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("자료를 읽지 못했습니다.")),
                     qPrintable(dialogs::last_message()));
            QCOMPARE(shownName(kFar), QString());
            // Nothing is shown of it as if it were an empty row, nor typed
            // over it: the editor does not open on it, typing is undone and
            // the user told why.
            dialogs::reset();
            if (callLog) {
                auto *memo = child<FieldMemo>(shown.calls, "dbmmMemo2");
                memo->setFocus();
                memo->insertPlainText(QStringLiteral("빈 줄에 쓴 답변"));
                QCOMPARE(memo->toPlainText(), QString());
                QVERIFY(!rs->isEditing());
            } else {
                QCOMPARE(child<QLabel>(shown.members, "labEducation")->text(), QString());
                int editors = 0;
                ModalAnswerer answer([&editors](QWidget *w) {
                    if (auto *editor = qobject_cast<RecordEditor *>(w)) {
                        ++editors;
                        editor->reject();
                    }
                });
                shown.members->sbEditClick();
                QCOMPARE(editors, 0);
            }
            QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("자료를 읽지 못했습니다.")),
                     qPrintable(dialogs::last_message()));
        }
        const QString emptyKey =
            QStringLiteral("FROM mysql.general_log WHERE argument REGEXP \"(?i)addroid *= *(''|NULL)\"");
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) ") + emptyKey).value(0), QStringLiteral("0"));
        QVERIFY2(callLog ? slow_call_rows(m_server, false) : slow_member_rows(m_server, false),
                 qPrintable(m_server.error()));
        // The reads are back: a click on the next row of the page reads it.
        clickRow(kFar + 1);
        QCOMPARE(rs->currentRow(), kFar + 1);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(kFar + 1), nextName, 30000);
        if (callLog) {
            QVERIFY(!rs->text(QStringLiteral("CSTIME")).isEmpty());
            QCOMPARE(child<FieldLineEdit>(shown.calls, "dbtCtimes")->text(),
                     rs->text(QStringLiteral("CSTIME")));
        }
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) ") + emptyKey).value(0), QStringLiteral("0"));
    }

    // The call log's delete of marked calls, ten with recordings, whose
    // rows were never shown and whose reads are ended on the server (the
    // calls' rows come slowly): a recording is named by its row, so nothing
    // is deleted, every file stays, and the user is told that some of the
    // selection could not be read. With the reads back, the same delete
    // takes every call and its recording.
    void callLogDeleteOfMarkedRowsWhoseReadFailed()
    {
        constexpr int kFrom = 1500;
        constexpr int kMarked = 10;
        const LongList shown = showLongList(true, 2000);
        QVERIFY(shown.rs);
        RecordSet *rs = shown.rs;
        QTemporaryDir recordings;
        QVERIFY(recordings.isValid());
        telephony_state(*m_dm).cti.rec_path = recordings.path();
        QStringList keys;
        QStringList files;
        for (int row = kFrom; row < kFrom + kMarked; ++row) {
            const QString name = QStringLiteral("20261214_%1").arg(row);
            keys << rs->rowKey(row);
            files << recordings.filePath(QStringLiteral("2026/%1.wav").arg(name));
            QVERIFY(QDir().mkpath(recordings.filePath(QStringLiteral("2026"))));
            QFile f(files.last());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("RIFF") == 4);
            QVERIFY2(m_server.sql(QStringLiteral("UPDATE cti SET RECFILE = '%1' WHERE ID = %2").arg(name, keys.last())),
                     qPrintable(m_server.error()));
            rs->setMarked(row, true);
        }
        QVERIFY(!keys.contains(QString()));
        const QString stored = QStringLiteral("SELECT COUNT(*) FROM cti WHERE ID IN (%1)").arg(keys.join(QLatin1Char(',')));
        auto filesLeft = [&files] {
            return int(std::count_if(files.cbegin(), files.cend(), [](const QString &f) { return QFile::exists(f); }));
        };
        ModalAnswerer answer([](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtilogdelete_mode"))
                return;
            w->findChild<QRadioButton *>(QStringLiteral("rbBlock"))->setChecked(true);
            w->findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
        });
        auto restore = qScopeGuard([this] { slow_call_rows(m_server, false); });
        QVERIFY2(slow_call_rows(m_server, true), qPrintable(m_server.error()));
        {
            ResultBreaker breaker(m_server, QStringLiteral(" IN ("), ResultBreaker::How::Kill);
            dialogs::reset();
            shown.calls->bcmdCtideleteClick();
            QVERIFY(breaker.broken() > 0);
            QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("선택한 자료 중 읽지 못한 자료가 있어")),
                     qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
            QCOMPARE(m_server.rows(stored), QStringList{QString::number(kMarked)});
            QCOMPARE(filesLeft(), kMarked);
        }
        restore.dismiss();
        QVERIFY2(slow_call_rows(m_server, false), qPrintable(m_server.error()));
        dialogs::reset();
        shown.calls->bcmdCtideleteClick();
        QCOMPARE(dialogs::last_message(), kDeleteDone);
        QCOMPARE(m_server.rows(stored), QStringList{QStringLiteral("0")});
        QCOMPARE(filesLeft(), 0);
    }

    // A locate in a long list read by key, whose reads lose their link (the
    // server freezes, or their connections are ended; the rows come slowly):
    // the locate fails with the reason, in the words a failed page read
    // uses, never as "not found", and a row that could not be read is no
    // match for an empty value. The server asked where the value is, or,
    // for a statement naming a column twice (the server can't be asked that
    // way), the rows looked through. With the server back, a value no row
    // holds is "not found" with nothing to tell, and the value is found.
    void locateWhoseReadsFail_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("namedTwice");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("server frozen") << true << false << QStringLiteral("회원 250");
        QTest::newRow("connection killed") << false << false << QStringLiteral("회원 250");
        QTest::newRow("connection killed, an empty value") << false << false << QString();
        QTest::newRow("rows looked through, connection killed") << false << true << QStringLiteral("회원 250");
        QTest::newRow("rows looked through, server frozen, an empty value") << true << true << QString();
    }
    void locateWhoseReadsFail()
    {
        QFETCH(bool, frozen);
        QFETCH(bool, namedTwice);
        QFETCH(QString, wanted);
        QVERIFY2(m_server.sql(QStringLiteral("DELETE FROM addr WHERE OID LIKE 'loc%';"
                                             "INSERT INTO addr (OID, NAME, DDNAME) SELECT CONCAT('loc', LPAD(seq, 3, '0')),"
                                             " CONCAT('회원 ', seq), '김철수' FROM seq_1_to_300;")),
                 qPrintable(m_server.error()));
        // SLOWNAME comes 20 ms a row while the hold is set.
        const QString sql = QStringLiteral("SELECT OID, NAME, IF((SELECT COUNT(*) FROM hold_flag) = 0 OR SLEEP(0.02) = 0,"
                                           " NAME, NULL) AS SLOWNAME%1 FROM addr WHERE OID LIKE 'loc%' ORDER BY OID")
                                .arg(namedTwice ? QStringLiteral(", NAME") : QString());
        RecordSet rs(m_dm->db());
        rs.setTable(QStringLiteral("addr"));
        rs.setKeyColumn(QStringLiteral("OID"));
        rs.setPageSize(50);
        QVERIFY2(rs.open(sql), qPrintable(rs.lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 30000);
        QCOMPARE(rs.rowCount(), 300);
        QVERIFY2(set_hold(m_server, true), qPrintable(m_server.error()));
        {
            ResultBreaker breaker(m_server, QStringLiteral("SLEEP(0.02)"),
                                  frozen ? ResultBreaker::How::Freeze : ResultBreaker::How::Kill);
            QVERIFY(!rs.locate(QStringLiteral("SLOWNAME"), wanted));
            QVERIFY(breaker.broken() > 0);
            QVERIFY2(rs.lastError().startsWith(QStringLiteral("자료를 읽지 못했습니다.")), qPrintable(rs.lastError()));
            QCOMPARE(rs.currentRow(), 0);
        }
        m_server.thaw();
        QVERIFY2(set_hold(m_server, false), qPrintable(m_server.error()));
        serverBack();
        QVERIFY(!rs.locate(QStringLiteral("SLOWNAME"), QStringLiteral("없는 회원")));
        QVERIFY2(rs.lastError().isEmpty(), qPrintable(rs.lastError()));
        QVERIFY2(rs.locate(QStringLiteral("SLOWNAME"), QStringLiteral("회원 250")), qPrintable(rs.lastError()));
        QCOMPARE(rs.value(QStringLiteral("OID")).toString(), QStringLiteral("loc250"));
    }

    // A command on the rows selected in a long member list, a range the user
    // never scrolled to, while their reads lose their link (the server
    // freezes, or their connections are ended; the rows come slowly): the
    // message to the selected members goes to none of them, and the user is
    // told that some of the selection could not be read, after one read
    // timeout at most; a printout of the selection takes the rows' keys,
    // which need no read. With the server back, the message goes to every
    // member selected.
    void selectedRowsWhoseReadsFail_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("print"); // the printout's selection, else the message's recipients
        QTest::newRow("message, connection killed") << false << false;
        QTest::newRow("message, server frozen") << true << false;
        QTest::newRow("printout, connection killed") << false << true;
    }
    void selectedRowsWhoseReadsFail()
    {
        QFETCH(bool, frozen);
        QFETCH(bool, print);
        constexpr int kRows = 2000;
        constexpr int kFrom = 1400;
        constexpr int kSelected = 300;
        MemberList *list = shownMemberList();
        QVERIFY(list);
        QVERIFY2(m_server.sql(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME, HPHONE, EMAIL) SELECT"
                                             " CONCAT('sel', LPAD(seq, 5, '0')), CONCAT('고른 회원 ', LPAD(seq, 5, '0')),"
                                             " '김철수', CONCAT('010-2000-', LPAD(seq, 4, '0')), 'a@b.c'"
                                             " FROM seq_1_to_%1;")
                                  .arg(kRows)),
                 qPrintable(m_server.error()));
        QVERIFY(list->openMembers(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 60000);
        RecordSet *rs = list->records();
        DataGrid *grid = list->grid();
        QTRY_VERIFY_WITH_TIMEOUT(rs->isOpen() && !rs->isReadingFirstPage() && !rs->areKeysPending(), 60000);
        QCOMPARE(rs->rowCount(), kRows + 2);
        // The selected members, by the keys the list holds for their rows
        // (known without reading the rows), as the server stores them.
        QStringList keys;
        for (int row = kFrom; row < kFrom + kSelected; ++row)
            keys << rs->rowKey(row);
        QHash<QString, QString> stored;
        for (const QString &row : m_server.rows(QStringLiteral("SELECT %1, NAME, HPHONE FROM addr WHERE %1 IN (%2)")
                                                    .arg(rs->keyColumn(), keys.join(QLatin1Char(',')))))
            stored.insert(row.section(QLatin1Char('\t'), 0, 0), row.section(QLatin1Char('\t'), 1));
        QStringList members;
        for (const QString &key : std::as_const(keys))
            members << stored.value(key);
        QCOMPARE(members.size(), kSelected);
        QVERIFY2(members.first().startsWith(QStringLiteral("고른 회원")), qPrintable(members.first()));
        QVERIFY(!members.contains(QString()));
        grid->selectionModel()->select(QItemSelection(grid->model()->index(kFrom, 0),
                                                      grid->model()->index(kFrom + kSelected - 1, 0)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(grid->selectedRows().size(), kSelected);
        dialogs::reset();
        bool sent = false;
        QStringList recipients;
        auto send = [&] {
            sent = false;
            recipients.clear();
            list->messageRecipients(2, false, [&](const QList<QPair<QString, QString>> &to) {
                sent = true;
                for (const auto &member : to)
                    recipients << member.first + QLatin1Char('\t') + member.second;
            });
        };
        auto restore = qScopeGuard([this] {
            m_server.thaw();
            slow_member_rows(m_server, false);
        });
        QVERIFY2(slow_member_rows(m_server, true), qPrintable(m_server.error()));
        const int timeout = link_query_timeout(m_dm->db());
        {
            ResultBreaker breaker(m_server, QStringLiteral(" IN ("),
                                  frozen ? ResultBreaker::How::Freeze : ResultBreaker::How::Kill);
            if (print) {
                const auto search = member_search_of(*rs, grid->selectedRows());
                QVERIFY2(search.selectionUnread.isEmpty(), qPrintable(search.selectionUnread));
                QStringList selected;
                for (const QVariant &key : search.selectedKeys)
                    selected << key.toString();
                QCOMPARE(selected, keys);
                return;
            }
            QElapsedTimer clock;
            clock.start();
            send();
            QVERIFY2(clock.elapsed() < 2000 * timeout, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(breaker.broken() > 0);
            QVERIFY2(!sent, qPrintable(recipients.join(QLatin1Char('\n'))));
            QVERIFY2(!dialogs::messages().isEmpty()
                         && dialogs::messages().first().startsWith(QStringLiteral("선택한 자료 중 읽지 못한 자료가 있어")),
                     qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
        }
        m_server.thaw();
        restore.dismiss();
        QVERIFY2(slow_member_rows(m_server, false), qPrintable(m_server.error()));
        serverBack();
        send();
        QVERIFY(sent);
        QCOMPARE(recipients, members);
    }

    // A new member's telephone number whose duplicate check loses its read
    // (the server freezes, or the check's connection is ended; 200 members
    // hold that number and their rows come slowly): the user is told that
    // the check could not run, never "no duplicate", and chooses whether to
    // save without it. "예" lets the member be saved; "아니오" has the save
    // run the check again, and while it still can't run and the user again
    // does not save without it, nothing is saved and what he typed stays.
    void duplicateCheckLosingItsRead_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("saveWithout");
        QTest::newRow("server frozen, saved without the check") << true << true;
        QTest::newRow("server frozen, not saved") << true << false;
        QTest::newRow("connection killed, saved without the check") << false << true;
        QTest::newRow("connection killed, not saved") << false << false;
    }
    void duplicateCheckLosingItsRead()
    {
        QFETCH(bool, frozen);
        QFETCH(bool, saveWithout);
        const QString number = QStringLiteral("010)1234-5678");
        MemberList *list = shownMemberList();
        QVERIFY(list);
        QVERIFY2(m_server.sql(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME, HPHONE) SELECT CONCAT('same', seq),"
                                             " CONCAT('같은 번호 ', seq), '김철수', '%1' FROM seq_1_to_200;")
                                  .arg(number)),
                 qPrintable(m_server.error()));
        auto restore = qScopeGuard([this] {
            m_server.thaw();
            slow_member_rows(m_server, false);
        });
        QVERIFY2(slow_member_rows(m_server, true), qPrintable(m_server.error()));
        RecordEditor editor(list);
        editor.show();
        editor.bcmdAppendClick();
        RecordSet *rs = list->records();
        QCOMPARE(rs->state(), RecordState::Insert);
        auto type = [&editor](const char *name, const QString &text) {
            auto *field = child<FieldLineEdit>(&editor, name);
            field->setText(text);
            emit field->textEdited(text);
            return field;
        };
        type("dbeName", QStringLiteral("새 회원"));
        FieldLineEdit *phone = type("dbePhone", number);
        const QString notChecked = QStringLiteral("입력하신 전화번호와 동일한 자료가 이미 있는지 확인하지 못했습니다.");
        {
            ResultBreaker breaker(m_server, QStringLiteral("HPHONE LIKE"),
                                  frozen ? ResultBreaker::How::Freeze : ResultBreaker::How::Kill);
            dialogs::set_next_answer(saveWithout ? QMessageBox::Yes : QMessageBox::No);
            editor.alreadyChk(phone);
            QVERIFY(breaker.broken() > 0);
            QVERIFY2(dialogs::last_message().startsWith(notChecked), qPrintable(dialogs::last_message()));
            QVERIFY2(dialogs::last_message().contains(QStringLiteral("연결이 끊어졌거나")),
                     qPrintable(dialogs::last_message()));
            QCOMPARE(rs->state(), RecordState::Insert);
            if (!saveWithout) {
                // Saved while the check still can't run: asked again.
                const qsizetype asked = dialogs::messages().size();
                dialogs::set_next_answer(QMessageBox::No);
                editor.bcmdSaveClick();
                QCOMPARE(dialogs::messages().size(), asked + 1);
                QVERIFY2(dialogs::last_message().startsWith(notChecked), qPrintable(dialogs::last_message()));
                QCOMPARE(rs->state(), RecordState::Insert);
                QCOMPARE(phone->text(), number);
            }
        }
        m_server.thaw();
        restore.dismiss();
        QVERIFY2(slow_member_rows(m_server, false), qPrintable(m_server.error()));
        serverBack();
        const QString saved = QStringLiteral("SELECT COUNT(*) FROM addr WHERE NAME = '새 회원'");
        if (!saveWithout) {
            QCOMPARE(m_server.rows(saved), QStringList{QStringLiteral("0")});
            rs->cancel();
            return;
        }
        const qsizetype asked = dialogs::messages().size();
        editor.bcmdSaveClick();
        QVERIFY2(dialogs::messages().size() == asked, qPrintable(dialogs::last_message()));
        QCOMPARE(rs->state(), RecordState::Browse);
        QCOMPARE(m_server.rows(saved), QStringList{QStringLiteral("1")});
    }
};

QTEST_MAIN(TestLinkOutage)
#include "tst_link_outage.moc"
