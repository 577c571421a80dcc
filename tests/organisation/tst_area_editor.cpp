/*
 * Tests the region and district editor and the shared list-and-entry behaviour against a real test
 * database, through a data module opened once over a temporary program folder. Before each test,
 * the dialog answers are cleared, both area tables are reseeded with two users' rows, and the
 * session is logged in as kim. Tests then drive the editor or a bare list-and-entry window through
 * clicks, typed text and keys. Any answer a dialog will need is queued beforehand, and each test
 * checks the database rows, the record states and the recorded dialog text.
 */
#include "support/dm_fixture.h"
#include "support/held_execution.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"
#include "type_text.h"

#include "data/db_link.h"
#include "data/login.h"
#include "data/record_set.h"
#include "organisation/area_lists.h"
#include "organisation/list_entry.h"
#include "organisation/windows/area_editor.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The region and district editor over two users' rows, and the shared
// behaviour of the list-and-entry windows.
class TestAreaEditor : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // Program folder that the data module opens in, and the one that the relay test points back at
    // the test database when it ends.
    TempProgramFolder m_home;
    // Opened over m_home and m_db in initTestCase; its settings hold the session user that loginAs
    // overwrites and that every editor reads when it is built.
    ConnectedDataModule m_dm;

    // Logs in as one of the two users of the fixture, own rows only.
    void loginAs(const QString &name, const QString &id, bool write = true, bool remove = true)
    {
        // Writes into the data module's own session user, so an editor created after this call
        // lists rows for this login.
        SessionUser &u = m_dm->settings().user;
        // Starts from an empty user so no field or right from an earlier login carries over into
        // this one.
        u = SessionUser();
        u.NAME = name;
        u.ownerName = name;
        u.USERID = id;
        // Office and team are stamped onto new rows:
        // districtAddCancelsNewRegionAndKeysAreConsecutive expects "ofc1/kim/김철수/1팀/대구" on the
        // stored district.
        u.OFFICEID = QStringLiteral("ofc1");
        u.SOSOCK = QStringLiteral("1팀");
        // Own-rows access makes the lists filter on the user's name, as statements() shows with
        // the DDNAME clause.
        u.AccessMode = AccessOwnRows;
        u.READOK = 1;
        // rightsAreChecked passes false for both, which must disable the append and delete
        // commands.
        u.WRITEOK = write ? 1 : 0;
        u.DELETEOK = remove ? 1 : 0;
        u.loggedIn = true;
        m_dm->settings().is_ddname_autoadd = 1;
    }

    // Fixed rows: area1 has kim's 서울 and 부산 and lee's 서울 (3 rows); area2 has 7 rows, including
    // kim's orphans with an empty and a NULL region and lee's orphan, which the orphan delete must
    // tell apart.
    void seed()
    {
        // Emptying both tables first undoes whatever an earlier test stored or deleted, such as 광주
        // from closeSettlesTheEdit, so the row counts 3 and 7 hold in every test.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM area1")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM area2")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO area1 (OID, USERID, DDNAME, AREA1) VALUES "
            "('r1', 'kim', '김철수', '서울'), ('r2', 'lee', '이영희', '서울'), ('r3', 'kim', '김철수', '부산')")));
        // d5 ('') and d6 (NULL) both belong to kim, so the orphan delete and the blank-region list
        // must match both forms; d7 is lee's and must survive kim's orphan delete.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO area2 (OID, USERID, DDNAME, AREA1, AREA2) VALUES "
            "('d1', 'kim', '김철수', '서울', '마포구'), ('d2', 'kim', '김철수', '서울', '종로구'), "
            "('d3', 'lee', '이영희', '서울', '강남구'), ('d4', 'kim', '김철수', '부산', '해운대구'), "
            "('d5', 'kim', '김철수', '', '고아1'), ('d6', 'kim', '김철수', NULL, '고아2'), "
            "('d7', 'lee', '이영희', '', '고아3')")));
    }

    // Selects the region row with this name.
    static void selectRegion(AreaEditor &editor, const QString &name)
    {
        // Matches the name exactly as given, so "  " finds the blank region that
        // emptyNamesAndEmptyLists inserts.
        QVERIFY(editor.fqrArea1()->locate(QStringLiteral("AREA1"), name));
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        // The data module must open on the test database before any editor is built, because every
        // editor reads its connection and settings.
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
    }
    void cleanupTestCase() { m_dm.close(); }
    void init()
    {
        // Clears answers queued by an earlier test, so that pending_answers and the last recorded
        // message describe this test only.
        dialogs::reset();
        seed();
        // Tests that need lee or fewer rights call loginAs again before building their editor.
        loginAs(QStringLiteral("김철수"), QStringLiteral("kim"));
    }

    // Each user sees only his own regions and districts; the orphan delete
    // and a region delete remove only his rows.
    void deletesStayInTheUsersScope()
    {
        AreaEditor editor;
        editor.show();
        // kim sees only his own two regions (r1, r3), not lee's r2, even though lee's also reads
        // 서울.
        QCOMPARE(texts_of(editor.fqrArea1(), "AREA1"), (QStringList{"부산", "서울"}));
        selectRegion(editor, QStringLiteral("서울"));
        // Only kim's districts under 서울; lee's 강남구 shares the region name but is left out.
        QCOMPARE(texts_of(editor.fqrArea2(), "AREA2"), (QStringList{"마포구", "종로구"}));

        // Answers the confirmation that the orphan delete asks for.
        dialogs::set_next_answer(QMessageBox::Yes);
        editor.N11Click();
        QCOMPARE(dialogs::last_title(), QStringLiteral("확인"));
        // kim's d5 and d6 are gone, whether their region was empty or NULL; lee's 고아3 is left.
        QCOMPARE(m_db.column("SELECT AREA2 FROM area2 WHERE AREA1 IS NULL OR AREA1 = '' ORDER BY AREA2"),
                 QStringList{"고아3"});

        selectRegion(editor, QStringLiteral("서울"));
        dialogs::set_next_answer(QMessageBox::Yes);
        // Deletes kim's 서울 region (r1) together with his districts d1 and d2.
        editor.sbDelete1Click();
        QVERIFY(dialogs::last_message().startsWith(QStringLiteral("[관계1] 부분을 삭제할 경우")));
        // Ordered by OID, the remaining rows are r2 (lee's 서울) then r3 (kim's 부산).
        QCOMPARE(m_db.column("SELECT CONCAT(AREA1, '/', DDNAME) FROM area1 ORDER BY OID"),
                 (QStringList{"서울/이영희", "부산/김철수"}));
        QCOMPARE(m_db.column("SELECT AREA2 FROM area2 WHERE AREA1 = '서울'"), QStringList{"강남구"});
        QCOMPARE(texts_of(editor.fqrArea1(), "AREA1"), QStringList{"부산"});
        // After the delete, the lists move to kim's remaining region 부산 and its district 해운대구.
        QCOMPARE(texts_of(editor.fqrArea2(), "AREA2"), QStringList{"해운대구"});

        // The other user sees his region with his district.
        editor.close();
        // The second editor is built after the login switches, so it reads lee's scope.
        loginAs(QStringLiteral("이영희"), QStringLiteral("lee"));
        AreaEditor other;
        other.show();
        QCOMPARE(texts_of(other.fqrArea1(), "AREA1"), QStringList{"서울"});
        QCOMPARE(texts_of(other.fqrArea2(), "AREA2"), QStringList{"강남구"});
    }

    // A region delete whose COMMIT is held on its way while the desk's link
    // is cut: it lands at once, or only once the user has been told. It is
    // told as not confirmed, never as not deleted: it was.
    void regionDeleteWhoseCommitIsHeld_data()
    {
        QTest::addColumn<bool>("landsAtOnce");
        QTest::newRow("lands after the message") << false;
        QTest::newRow("lands at once") << true;
    }
    void regionDeleteWhoseCommitIsHeld()
    {
        QFETCH(bool, landsAtOnce);
        // The relay stands between the data module and the test server, so it can hold the
        // delete's traffic while the link is cut.
        HeldExecution relay("DELETE FROM `area1`", 1, landsAtOnce, true);
        // Routes the data module's connection through the relay instead of straight to the test
        // database.
        QVERIFY(link_through(*m_dm, m_home, m_db, relay.listen(m_db.host(), quint16(m_db.port()))));
        // Runs however the test ends, including an early return from a failed check, so that later
        // tests reconnect directly and never through the relay.
        const auto direct = qScopeGuard([this] {
            point_at_test_db(m_home, m_db);
            m_dm->disconnectDatabase();
            m_dm->connectDatabase(false);
        });
        {
            AreaEditor editor;
            editor.show();
            selectRegion(editor, QStringLiteral("부산"));
            // First answer confirms the delete; the second dismisses the message that follows it.
            dialogs::set_next_answer(QMessageBox::Yes);
            dialogs::set_next_answer(QMessageBox::Ok);
            editor.sbDelete1Click();
            // Exactly one piece of traffic was held, so the editor's message was shown while the
            // outcome was still unknown.
            QCOMPARE(relay.heldCount(), 1);
            // The user is told the delete was not confirmed, which is not the same as being told
            // it failed.
            QVERIFY2(dialogs::last_message().startsWith(kDeleteUnconfirmed), qPrintable(dialogs::last_message()));
            // Lets the held traffic through, in both rows of the table.
            relay.release();
        }
        // In both rows the region r3 and its district d4 end up deleted, which is why the message
        // may not say "not deleted".
        QCOMPARE(m_db.column("SELECT OID FROM area1 WHERE OID = 'r3'"), QStringList());
        QCOMPARE(m_db.column("SELECT OID FROM area2 WHERE OID = 'd4'"), QStringList());
    }

    // A district delete that fails takes the region delete back with it.
    void regionDeleteIsOneTransaction()
    {
        AreaEditor editor;
        editor.show();
        selectRegion(editor, QStringLiteral("서울"));
        // Another workstation deletes a listed district meanwhile: the set
        // reports it gone, and nothing of the region is deleted.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM area2 WHERE OID = 'd1'")));
        dialogs::set_next_answer(QMessageBox::Yes);
        dialogs::set_next_answer(QMessageBox::Ok);
        // The region delete tries to remove its listed districts, finds d1 already gone, and
        // undoes the whole delete.
        editor.sbDelete1Click();
        QCOMPARE(m_db.column("SELECT AREA2 FROM area2 WHERE DDNAME = '김철수' AND AREA1 = '서울' ORDER BY AREA2"),
                 QStringList{"종로구"});
        QCOMPARE(m_db.column("SELECT OID FROM area1 WHERE OID = 'r1'"), QStringList{"r1"});
        QVERIFY(!editor.regions()->lastError().isEmpty());
        // The region row stays current after the failure instead of moving to another region.
        QCOMPARE(editor.fqrArea1()->text(QStringLiteral("AREA1")), QStringLiteral("서울"));
    }

    // Renaming a region leaves its districts under the old name: they show
    // again under a region of that name, and the orphan delete keeps them.
    void renamedRegionLeavesItsDistricts()
    {
        AreaEditor editor;
        editor.show();
        selectRegion(editor, QStringLiteral("부산"));
        auto *box = child<FieldLineEdit>(&editor, "dbeArea1");
        box->setFocus();
        // Selecting all first makes the typed text replace 부산 instead of being added to it.
        box->selectAll();
        type_text(box, QStringLiteral("광역"));
        QCOMPARE(editor.fqrArea1()->state(), RecordState::Edit);
        // While the row is in edit, the district list follows the typed name 광역, and no district
        // has that region.
        QVERIFY(editor.fqrArea2()->isEmpty()); // districts of the typed name
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(editor.fqrArea1()->state(), RecordState::Browse);
        QCOMPARE(m_db.column("SELECT AREA1 FROM area1 WHERE OID = 'r3'"), QStringList{"광역"});
        // Districts are linked by region name and are not renamed with it, so d4 keeps 부산.
        QCOMPARE(m_db.column("SELECT AREA1 FROM area2 WHERE OID = 'd4'"), QStringList{"부산"});
        QVERIFY(editor.fqrArea2()->isEmpty());

        dialogs::set_next_answer(QMessageBox::Yes);
        // d4 has a non-empty region name, so the orphan delete leaves it even though no region 부산
        // exists now.
        editor.N11Click();
        QCOMPARE(m_db.column("SELECT AREA2 FROM area2 WHERE OID = 'd4'"), QStringList{"해운대구"});

        child<QPushButton>(&editor, "sbAppend1")->click();
        type_text(box, QStringLiteral("부산"));
        child<QPushButton>(&editor, "sbSave1")->click();
        QCOMPARE(editor.fqrArea1()->text(QStringLiteral("AREA1")), QStringLiteral("부산"));
        // A new region named 부산 shows d4 again, because the match is by name alone.
        QCOMPARE(texts_of(editor.fqrArea2(), "AREA2"), QStringList{"해운대구"});
    }

    // Adding a district while a new region is unsaved cancels the region and
    // adds the district under the current stored region; the keys of both
    // tables come from one counter, consecutive.
    void districtAddCancelsNewRegionAndKeysAreConsecutive()
    {
        AreaEditor editor;
        editor.show();
        selectRegion(editor, QStringLiteral("서울"));
        // The next key taken is 999999, so this test sees the wrap: 대전 999999 (dropped), 용산구
        // 000000, 대구 000001, 수성구 000002.
        editor.keyCounter().setCounter(999998);
        child<QPushButton>(&editor, "sbAppend1")->click();
        QCOMPARE(editor.fqrArea1()->state(), RecordState::Insert);
        type_text(child<FieldLineEdit>(&editor, "dbeArea1"), QStringLiteral("대전"));
        // Adding a district while the region is in Insert cancels the unsaved 대전 instead of
        // storing it.
        child<QPushButton>(&editor, "sbAppend2")->click();
        QCOMPARE(editor.fqrArea1()->state(), RecordState::Browse);
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM area1 WHERE AREA1 = '대전'"), QStringList{"0"});
        QCOMPARE(editor.fqrArea2()->state(), RecordState::Insert);
        // The new district takes its region from the selected stored region 서울, not from the
        // cancelled one.
        QCOMPARE(editor.fqrArea2()->text(QStringLiteral("AREA1")), QStringLiteral("서울"));
        type_text(child<FieldLineEdit>(&editor, "dbeArea2"), QStringLiteral("용산구"));
        child<QPushButton>(&editor, "sbSave2")->click();
        QCOMPARE(editor.fqrArea2()->state(), RecordState::Browse);

        child<QPushButton>(&editor, "sbAppend1")->click();
        type_text(child<FieldLineEdit>(&editor, "dbeArea1"), QStringLiteral("대구"));
        // Return stores 대구 and makes it current, so the district added next is placed under 대구.
        QTest::keyClick(child<FieldLineEdit>(&editor, "dbeArea1"), Qt::Key_Return);
        child<QPushButton>(&editor, "sbAppend2")->click();
        type_text(child<FieldLineEdit>(&editor, "dbeArea2"), QStringLiteral("수성구"));
        QTest::keyClick(child<FieldLineEdit>(&editor, "dbeArea2"), Qt::Key_Return);

        // UNION ALL keeps the branch order 대구, 용산구, 수성구, which is why the key suffixes below are
        // checked out of sequence.
        const QStringList keys = m_db.column(
            "SELECT OID FROM area1 WHERE AREA1 = '대구' UNION ALL SELECT OID FROM area2 WHERE AREA2 IN ('용산구') "
            "UNION ALL SELECT OID FROM area2 WHERE AREA2 = '수성구'");
        QCOMPARE(keys.size(), 3);
        // 대전 took 999999 and was dropped; the counter wraps to 000000.
        QCOMPARE(keys.at(1).right(6), QStringLiteral("000000"));
        QCOMPARE(keys.at(0).right(6), QStringLiteral("000001"));
        QCOMPARE(keys.at(2).right(6), QStringLiteral("000002"));
        // A stored district carries the login's office, user id, name and team, and the current
        // region.
        QCOMPARE(m_db.column("SELECT CONCAT(OFFICEID, '/', USERID, '/', DDNAME, '/', SOSOCK, '/', AREA1) FROM area2 "
                        "WHERE AREA2 = '수성구'"),
                 QStringList{"ofc1/kim/김철수/1팀/대구"});
    }

    // Typing into the district box while a region edit is pending drops both
    // edits: the two lists are never edited at once.
    void districtEditWhileRegionPendingDropsIt()
    {
        AreaEditor editor;
        editor.show();
        selectRegion(editor, QStringLiteral("서울"));
        auto *region = child<FieldLineEdit>(&editor, "dbeArea1");
        region->setFocus();
        // Typing into the region box puts the region row in edit.
        type_text(region, QStringLiteral("시"));
        QCOMPARE(editor.fqrArea1()->state(), RecordState::Edit);
        auto *district = child<FieldLineEdit>(&editor, "dbeArea2");
        district->setFocus();
        type_text(district, QStringLiteral("x"));
        // QTRY because both edits are dropped only after the focus change and typing have been
        // handled.
        QTRY_COMPARE(editor.fqrArea1()->state(), RecordState::Browse);
        QTRY_COMPARE(editor.fqrArea2()->state(), RecordState::Browse);
        QCOMPARE(editor.fqrArea1()->text(QStringLiteral("AREA1")), QStringLiteral("서울"));
        // The pending 서울시 never reached the database.
        QCOMPARE(m_db.column("SELECT AREA1 FROM area1 WHERE OID = 'r1'"), QStringList{"서울"});
        QCOMPARE(texts_of(editor.fqrArea2(), "AREA2"), (QStringList{"마포구", "종로구"}));
    }

    // An empty region name lists the districts of no region; with no region
    // at all the district list is empty and adding a district does nothing;
    // an empty name is not stored.
    void emptyNamesAndEmptyLists()
    {
        // Region name made of two spaces, with no USERID, listed under kim because of DDNAME.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO area1 (OID, DDNAME, AREA1) VALUES ('r9', '김철수', '  ')")));
        {
            AreaEditor editor;
            editor.show();
            selectRegion(editor, QStringLiteral("  "));
            // A blank name counts as no region: kim's orphans with '' and NULL are listed, and
            // lee's 고아3 is not.
            QCOMPARE(texts_of(editor.fqrArea2(), "AREA2"), (QStringList{"고아1", "고아2"}));
            child<QPushButton>(&editor, "sbAppend1")->click();
            // Saving a new row with an empty name stores nothing and keeps it in Insert, and so
            // does Return.
            child<QPushButton>(&editor, "sbSave1")->click();
            QTest::keyClick(child<FieldLineEdit>(&editor, "dbeArea1"), Qt::Key_Return);
            QCOMPARE(editor.fqrArea1()->state(), RecordState::Insert);
            // Escape here cancels the unnamed new row back to Browse.
            QTest::keyClick(child<FieldLineEdit>(&editor, "dbeArea1"), Qt::Key_Escape);
            QCOMPARE(editor.fqrArea1()->state(), RecordState::Browse);
        }
        // Removes r1, r3 and r9, leaving kim with no region at all.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM area1 WHERE DDNAME = '김철수'")));
        AreaEditor editor;
        editor.show();
        QVERIFY(editor.fqrArea1()->isEmpty());
        QVERIFY(editor.fqrArea2()->isEmpty());
        // With no region, the district query is bound to the literal "NO-DATA" instead of a name,
        // and it lists nothing.
        QCOMPARE(editor.fqrArea2()->binds(), QVariantList{QStringLiteral("NO-DATA")});
        // Adding a district without a region does nothing, and typing does not start an edit
        // either.
        child<QPushButton>(&editor, "sbAppend2")->click();
        QCOMPARE(editor.fqrArea2()->state(), RecordState::Browse);
        type_text(child<FieldLineEdit>(&editor, "dbeArea2"), QStringLiteral("구"));
        QTRY_COMPARE(editor.fqrArea2()->state(), RecordState::Browse);
        // The seeded seven districts are unchanged.
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM area2"), QStringList{"7"});
    }

    // Without the delete right nothing is deleted and the delete commands
    // are disabled; without the write right nothing is added.
    void rightsAreChecked()
    {
        // Logs in again without the write and delete rights, after init's full-rights login.
        loginAs(QStringLiteral("김철수"), QStringLiteral("kim"), false, false);
        AreaEditor editor;
        editor.show();
        selectRegion(editor, QStringLiteral("서울"));
        QVERIFY(!child<QPushButton>(&editor, "sbDelete1")->isEnabled());
        QVERIFY(!child<QPushButton>(&editor, "sbDelete2")->isEnabled());
        QVERIFY(!child<QPushButton>(&editor, "sbAppend1")->isEnabled());
        // Three Yes answers are queued, one for each delete command that follows.
        for (int i = 0; i < 3; ++i)
            dialogs::set_next_answer(QMessageBox::Yes);
        editor.sbDelete1Click();
        editor.sbDelete2Click();
        editor.N11Click();
        // All three answers are still queued, so not one command even asked before refusing.
        QCOMPARE(dialogs::pending_answers(), 3); // nothing was even asked
        editor.sbAppend1Click();
        QCOMPARE(editor.fqrArea1()->state(), RecordState::Browse);
        type_text(child<FieldLineEdit>(&editor, "dbeArea1"), QStringLiteral("x"));
        QCOMPARE(editor.fqrArea1()->state(), RecordState::Browse);
        // Both counts equal the seed, so nothing was added or deleted.
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM area1"), QStringList{"3"});
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM area2"), QStringList{"7"});
    }

    // Closing stores a named row still in edit and drops an unnamed one.
    void closeSettlesTheEdit()
    {
        {
            AreaEditor editor;
            editor.show();
            child<QPushButton>(&editor, "sbAppend1")->click();
            type_text(child<FieldLineEdit>(&editor, "dbeArea1"), QStringLiteral("광주"));
            // Closing with a named row still in Insert stores it, so 광주 is counted below.
            child<QPushButton>(&editor, "bcmdClose")->click();
            QVERIFY(!editor.isVisible());
        }
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM area1 WHERE AREA1 = '광주'"), QStringList{"1"});
        AreaEditor editor;
        editor.show();
        child<QPushButton>(&editor, "sbAppend1")->click();
        // Escape closes this window and drops the new unnamed row.
        QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
        // The 3 seeded regions plus 광주 make 4, so nothing was stored for the unnamed row.
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM area1"), QStringList{"4"});
    }

    void statements()
    {
        SessionUser u;
        // The apostrophe checks that the name is escaped when it is written into the statement
        // text.
        u.NAME = QStringLiteral("O'Brien");
        u.AccessMode = AccessOwnRows;
        // The one-space name is treated as empty: the statement matches NULL or '' regions, with
        // the user's name inlined as 'O\'Brien'.
        const SqlCondition orphans = district_list_statement(false, QStringLiteral(" "), u, m_db.db());
        QVERIFY2(orphans.text.contains(
                     QStringLiteral(" WHERE (AREA1 IS NULL OR AREA1 = '') AND DDNAME = 'O\\'Brien' ")),
                 qPrintable(orphans.text));
        const SqlCondition named = district_list_statement(false, QStringLiteral("서울"), u, m_db.db());
        // A real region name is passed as a bind value instead of being written into the text.
        QVERIFY2(named.text.contains(QStringLiteral(" WHERE (AREA1 = ?) AND DDNAME = ")), qPrintable(named.text));
        QCOMPARE(named.binds, QVariantList{QStringLiteral("서울")});
        u.AccessMode = AccessAll;
        // With access to all rows, the region list has no filter.
        QVERIFY(!region_list_statement(u, m_db.db()).contains(QStringLiteral("WHERE")));
    }

    void screenshot()
    {
        AreaEditor editor;
        editor.show();
        selectRegion(editor, QStringLiteral("서울"));
        // Saves an image of the editor with 서울 and its districts shown; the test fails if the
        // image can't be written.
        QVERIFY(save_shot(&editor, QStringLiteral("organisation_area_editor.png")));
    }

    // The shared behaviour of the list-and-entry windows, on one set: the
    // buttons follow the state and the rights, Enter moves on, Escape as the
    // window says, and a store that MariaDB refuses keeps the row in edit
    // with the reason shown.
    void listEntryBehaviour_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("escape");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("state");
        // Letters are read in a, d, s, c order, so "sc" means only save and cancel are enabled.
        QTest::addColumn<QString>("buttons"); // enabled: a(ppend) d(elete) s(ave) c(ancel)
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("error");
        // Enum values are stored as int columns, then cast back for setEscapeKey and for the state
        // comparison.
        const int swallow = int(EscapeKey::Swallow);
        const int cancel = int(EscapeKey::CancelEdit);
        const int browse = int(RecordState::Browse);
        const int insert = int(RecordState::Insert);
        const int edit = int(RecordState::Edit);
        QTest::newRow("browse") << true << true << swallow << "none" << browse << "ad" << "" << false;
        QTest::newRow("browse without rights") << false << false << swallow << "none" << browse << "" << "" << false;
        QTest::newRow("browse, delete only") << false << true << swallow << "none" << browse << "d" << "" << false;
        QTest::newRow("append") << true << true << swallow << "append" << insert << "sc" << "edA" << false;
        QTest::newRow("append without write") << false << true << swallow << "append" << browse << "d" << "" << false;
        QTest::newRow("typing edits") << true << true << swallow << "type" << edit << "sc" << "edA" << false;
        QTest::newRow("typing without write") << false << true << swallow << "type" << browse << "d" << "edA" << false;
        QTest::newRow("enter moves on") << true << true << swallow << "enter" << edit << "sc" << "edB" << false;
        QTest::newRow("escape swallowed") << true << true << swallow << "escape" << edit << "sc" << "edA" << false;
        QTest::newRow("escape cancels") << true << true << cancel << "escape" << browse << "ad" << "edA" << false;
        QTest::newRow("save") << true << true << swallow << "save" << browse << "ad" << "edA" << false;
        // The refused store leaves the row in edit with save and cancel enabled and an error
        // recorded.
        QTest::newRow("save refused") << true << true << swallow << "refused" << edit << "sc" << "edA" << true;
        QTest::newRow("delete") << true << true << swallow << "delete" << browse << "ad" << "" << false;
    }
    void listEntryBehaviour()
    {
        QFETCH(bool, write);
        QFETCH(bool, remove);
        QFETCH(int, escape);
        QFETCH(QString, action);
        QFETCH(int, state);
        QFETCH(QString, buttons);
        QFETCH(QString, focus);
        QFETCH(bool, error);

        QWidget window;
        auto *rs = new RecordSet(m_db.db(), &window);
        rs->setTable(QStringLiteral("area1"));
        OidText oid;
        // New rows get a key from oid and the fields of the session user logged in by init.
        rs->setNewRecordHandler([&oid](RecordSet &r) { stamp_new_row(r, oid, session_user(), false); });
        ListEntry entry(rs, &window);
        auto *edA = new FieldLineEdit(&window);
        edA->setObjectName(QStringLiteral("edA"));
        edA->bind(rs, QStringLiteral("AREA1"));
        auto *edB = new FieldLineEdit(&window);
        edB->setObjectName(QStringLiteral("edB"));
        // A second bound box gives Enter somewhere to move on to from edA.
        edB->bind(rs, QStringLiteral("SOSOCK"));
        auto *a = new QPushButton(QStringLiteral("추가"), &window);
        auto *d = new QPushButton(QStringLiteral("삭제"), &window);
        auto *s = new QPushButton(QStringLiteral("저장"), &window);
        auto *c = new QPushButton(QStringLiteral("취소"), &window);
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(edA), static_cast<QWidget *>(edB), static_cast<QWidget *>(a),
                           static_cast<QWidget *>(d), static_cast<QWidget *>(s), static_cast<QWidget *>(c)})
            layout->addWidget(w);
        entry.setButtons(a, d, s, c);
        SessionUser rights;
        rights.WRITEOK = write ? 1 : 0;
        rights.DELETEOK = remove ? 1 : 0;
        // Only the two rights flags are set, so the buttons depend on write and remove alone.
        entry.setRights(rights, DataScope::None);
        entry.setEscapeKey(EscapeKey(escape));
        // Entry controls are registered in order, and Enter moves from edA to edB as the "enter
        // moves on" row expects.
        entry.addEntryControl(edA);
        entry.addEntryControl(edB);
        window.show();
        // Waits until the window is exposed so that focus and key clicks reach its widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(rs->open(QStringLiteral("SELECT * FROM area1 ORDER BY OID")));
        // Works on r3, whose AREA1 is 부산, so typing 시 gives the 부산시 checked for the refused store.
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("r3")));
        edA->setFocus();

        if (action == QLatin1String("append")) {
            entry.append(edA);
        } else if (action == QLatin1String("type")) {
            type_text(edA, QStringLiteral("시"));
        } else if (action == QLatin1String("enter") || action == QLatin1String("escape")
                   || action == QLatin1String("save") || action == QLatin1String("refused")) {
            type_text(edA, QStringLiteral("시"));
            if (action == QLatin1String("enter"))
                QTest::keyClick(edA, Qt::Key_Return);
            if (action == QLatin1String("escape"))
                QTest::keyClick(edA, Qt::Key_Escape);
            if (action == QLatin1String("refused")) { // wider than the key column can hold
                // Thirty characters are more than the key column holds, so MariaDB refuses the
                // store; Ok dismisses the warning that follows.
                QVERIFY(rs->setValue(QStringLiteral("OID"), QString(30, QLatin1Char('k'))));
                dialogs::set_next_answer(QMessageBox::Ok);
            }
            if (action == QLatin1String("save") || action == QLatin1String("refused"))
                QCOMPARE(entry.save(), action == QLatin1String("save"));
        } else if (action == QLatin1String("delete")) {
            dialogs::set_next_answer(QMessageBox::Yes);
            // Yes confirms the delete; the row must really be gone from the table.
            QVERIFY(entry.removeCurrent(QStringLiteral("삭제?")));
            QCOMPARE(m_db.column("SELECT COUNT(*) FROM area1 WHERE OID = 'r3'"), QStringList{"0"});
        }

        QCOMPARE(int(rs->state()), state);
        QString enabled;
        // Collects the letters of the enabled buttons, in the same order the buttons column is
        // written in.
        for (const auto &[letter, button] :
             {std::pair{'a', a}, std::pair{'d', d}, std::pair{'s', s}, std::pair{'c', c}})
            if (button->isEnabled())
                enabled += QLatin1Char(letter);
        QCOMPARE(enabled, buttons);
        // An empty focus column means focus is not checked in that row.
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QCOMPARE(!entry.lastError().isEmpty(), error);
        if (error) {
            QCOMPARE(dialogs::last_icon(), QMessageBox::Warning);
            // The refused row keeps the typed value, so nothing of the user's edit is lost.
            QCOMPARE(rs->text(QStringLiteral("AREA1")), QStringLiteral("부산시"));
        }
        // Drops any edit still pending, such as the refused row, before the window and record set
        // are destroyed.
        rs->cancel();
    }
};

// Needs a full application object, because the tests build widgets and check focus.
QTEST_MAIN(TestAreaEditor)
#include "tst_area_editor.moc"
