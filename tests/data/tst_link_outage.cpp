#include "support/private_data_module.h"
#include "support/private_server.h"
#include "support/temp_program_folder.h"
#include "support/widget_lookup.h"

#include "data/data_module.h"
#include "data/db_link.h"
#include "data/link_check.h"
#include "data/login.h"
#include "data/record_set.h"
#include "members/member_rows.h"
#include "members/windows/member_list.h"
#include "organisation/list_entry.h"
#include "organisation/windows/area_editor.h"
#include "settings/program_settings.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/excel_export.h"
#include "widgets/grid_model.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quorvic;
using namespace qtest;

// The reads of frozenServerReadFailsInOneWait.
enum FrozenRead { Export, Locate, MemberExport };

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

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QString error;
        m_dm = open_private_data_module(m_server, m_home, QStringLiteral("qoutage"), QStringLiteral("qoutage pw"),
                                        &error, 3);
        QVERIFY2(m_dm, qPrintable(error));
    }
    void cleanupTestCase() { m_dm.reset(); }
    void init() { dialogs::reset(); }
    void cleanup()
    {
        m_server.thaw();
        serverBack();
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
    // read timeout and a check of the server on a connection of its own):
    // the export of a long list, a locate in a list still reading its first
    // page, and the member list's export. No export writes a file. The link
    // is then known down, and the same read again fails at once.
    void frozenServerReadFailsInOneWait_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("told"); // what the message says of the server
        QTest::newRow("export") << int(Export) << QStringLiteral("연결할 수 없습니다");
        QTest::newRow("locate") << int(Locate) << QString();
        // The list is read again in place first: its own statement finds
        // the server silent.
        QTest::newRow("member list export") << int(MemberExport) << QStringLiteral("응답하지 않습니다");
    }
    void frozenServerReadFailsInOneWait()
    {
        QFETCH(int, what);
        QFETCH(QString, told);
        const bool members = what == MemberExport;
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
            DataToExcelDialog d;
            d.setGrids(members ? list->grid() : &grid);
            d.setTempFolder(folder.path());
            dialogs::set_next_answer(QMessageBox::Ok);
            return d.bcmdOkClick();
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
        m_server.thaw();
    }
};

QTEST_MAIN(TestLinkOutage)
#include "tst_link_outage.moc"
