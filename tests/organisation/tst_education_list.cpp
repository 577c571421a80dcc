/*
 * Drives the course list window and its enrolment grid against a test database, checking the
 * search filters, the registered and passed counts kept on each course, the delete and write
 * rights, the owner scope of enrolments, the stored edit panel height, arrow-key scrolling and
 * view registration. initTestCase opens the data module once, fixes the clock and seeds members
 * and item entries; init clears recorded dialogs and restores the login before each test. Most
 * tests empty the education tables they use and build a fresh EducationList, while the addr rows
 * are shared and restored where a test changes them. Member picks go through answerPicker, which
 * answers the modal picker as it opens.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"
#include "type_text.h"

#include "base/clock.h"
#include "base/profile_file.h"
#include "data/record_set.h"
#include "members/member_rows.h"
#include "organisation/case_queries.h"
#include "organisation/list_entry.h"
#include "organisation/member_picker.h"
#include "organisation/windows/education_list.h"
#include "organisation/windows/office_list.h"
#include "settings/program_settings.h"
#include "shell/view_registry.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The course list (view 3) and its enrolments against the test database.
class TestEducationList : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // Temporary program folder that the data module is opened on in initTestCase.
    TempProgramFolder m_home;
    // Data module bound to m_db; its settings hold the session user and the list settings the
    // window reads and writes.
    ConnectedDataModule m_dm;

    // Rewrites the session user in place so every test starts with read and write rights and,
    // unless remove is false, delete rights. Tests that change rights further do it after calling
    // this.
    void login(bool remove = true)
    {
        SessionUser &u = m_dm->settings().user;
        // The same name is stored as DDNAME on the seeded members, so with AccessOwnRows those
        // members count as the user's own and their enrolments may be written.
        u.NAME = u.ownerName = QStringLiteral("김철수");
        u.USERID = QStringLiteral("kim");
        u.READOK = u.WRITEOK = 1;
        u.DELETEOK = remove ? 1 : 0;
        u.AccessMode = AccessOwnRows; // courses ignore the scope, enrolments follow their member's
        u.loggedIn = true;
    }
    // Runs `open` while answering the member picker with the member `oid`
    // (empty: "닫기"); `meanwhile` runs after the member is found in the
    // picker and before it is chosen.
    static void answerPicker(const QString &oid, const std::function<void()> &open,
                             const std::function<void()> &meanwhile = {})
    {
        // The answerer may see other top-level widgets, so only the first MemberPicker is handled;
        // the QVERIFY after open fails the test if no picker ever appeared.
        bool done = false;
        ModalAnswerer answer([&](QWidget *top) {
            auto *p = qobject_cast<MemberPicker *>(top);
            if (!p || done)
                return;
            done = true;
            // An empty oid takes the cancel path, which enrolmentsKeepCounts uses to check what a
            // cancelled pick still stores.
            if (oid.isEmpty()) {
                child<QPushButton>(p, "bcmdClose")->click();
                return;
            }
            // Moving the picker's member set to the row comes before meanwhile, so a change made
            // there falls between the pick and the store.
            p->members()->locate(QStringLiteral("OID"), oid);
            if (meanwhile)
                meanwhile();
            child<QPushButton>(p, "bcmdSelect")->click();
        });
        // open must show the picker modally; the answer runs inside its event loop, so done is
        // already set when open returns.
        open();
        QVERIFY(done);
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        login();
        // Every WDATE and EDATE the tests expect is this overridden day; enrolmentsKeepCounts
        // moves it forward one day and back.
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        // All three members belong to the logged-in owner; m1's TEL1, not its mobile number, is
        // what an enrolment copies into TEL.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, HPHONE, TEL1, EMAIL, DDNAME) VALUES "
            "('m1', '가나다', '한빛협동조합', '010-1111-2222', '02-111-2222', 'a@example.kr', '김철수'), "
            "('m2', '홍길동', '푸른조합', '010-3333-4444', '', '', '김철수'), "
            "('m3', '이영희', '바다조합', '010-5555-6666', '', '', '김철수')")));
        // Seeds item entries; the two ISPASS values later set on enrolments are among them.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES "
                                         "('i1', 21, '이수완료', 1), ('i2', 21, '미이수', 2), ('i3', 17, '기초', 1)")));
    }
    void cleanupTestCase()
    {
        // Restores the real clock so nothing after this test class sees the fixed time.
        Clock::clearOverride();
        m_dm.close();
    }
    void init()
    {
        // Clears recorded messages and any queued answer, so messages() and last_message() only
        // see the current test.
        dialogs::reset();
        login();
    }

    // ------------------------------------------------------------ search

    void searchStatement_data()
    {
        // Three search inputs and the titles expected in grid order afterwards.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("courses");
        // With no input every course is listed, sorted by title; the Latin title sorts before the
        // Hangul ones.
        QTest::newRow("no input: all by title")
            << QString() << QString() << QString()
            << QStringList{QStringLiteral("O'Brien \\ 과정"), QStringLiteral("가 과정"), QStringLiteral("나 과정"),
                           QStringLiteral("다 과정")};
        // A start date keeps courses whose EDATE is on or after it: c3 on that very day and c1
        // after it.
        QTest::newRow("start alone") << QString() << QStringLiteral("2024-03-05") << QString()
                                     << QStringList{QStringLiteral("나 과정"), QStringLiteral("다 과정")};
        // Slashes in the end date are read as dashes and the end is inclusive, so c3 stays and
        // only c1 drops out.
        QTest::newRow("slashes normalised") << QString() << QString() << QStringLiteral("2024/03/05")
                                            << QStringList{QStringLiteral("O'Brien \\ 과정"), QStringLiteral("가 과정"),
                                                           QStringLiteral("나 과정")};
        // A one-digit month or day is not taken as a date, so the filter is dropped and all four
        // courses come back.
        QTest::newRow("one-digit month and day ignored")
            << QString() << QStringLiteral("2024-3-5") << QString()
            << QStringList{QStringLiteral("O'Brien \\ 과정"), QStringLiteral("가 과정"), QStringLiteral("나 과정"),
                           QStringLiteral("다 과정")};
        // A quote and a backslash in the title must be matched as text without breaking the
        // statement; only c4 matches.
        QTest::newRow("quote and backslash") << QStringLiteral("O'Brien \\") << QString() << QString()
                                             << QStringList{QStringLiteral("O'Brien \\ 과정")};
    }
    void searchStatement()
    {
        QFETCH(QString, title);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, courses);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM education")));
        // The doubled quote and the escaped backslash in this SQL literal store c4's title exactly
        // as the expected lists spell it.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO education (OID, ETITLE, EDATE) VALUES ('c1', '다 과정', '2024-04-01'), "
            "('c2', '가 과정', '2024-03-01'), ('c3', '나 과정', '2024-03-05'), ('c4', 'O''Brien \\\\ 과정', '2023-01-01')")));
        EducationList w;
        w.show();
        child<QLineEdit>(&w, "edEtitle")->setText(title);
        child<QLineEdit>(&w, "edStart")->setText(start);
        child<QLineEdit>(&w, "edEnd")->setText(end);
        QVERIFY(w.bcmdSeekClick());
        QCOMPARE(texts_of(w.fqrEducation(), QStringLiteral("ETITLE")), courses);
        // After a search the last row is current: index 3 for four results, 0 for the single
        // match.
        QCOMPARE(w.fqrEducation()->currentRow(), courses.size() - 1);
    }

    // ------------------------------------------------------------ enrolments

    void enrolmentsKeepCounts()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM education")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers")));
        // The course starts with a capacity of 20 and zero counts; the label shows REGCOUNT over
        // EDUCOUNT.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO education (OID, ETITLE, EGUBUN, EDUDATE, EDUTIMES, EDUCOUNT, "
                                         "REGCOUNT, PASSCOUNT, EDATE) VALUES ('c1', '협동조합 기초', '기초', "
                                         "'2026-12-20', '14:00', 20, 0, 0, '2026-01-01')")));
        EducationList w;
        w.resize(1280, 800);
        w.show();
        auto *count = child<QLabel>(&w, "labEdumember_count");
        QCOMPARE(count->text(), QStringLiteral("0/20"));

        // Enrolling one member.
        answerPicker(QStringLiteral("m1"), [&] { child<QPushButton>(&w, "sbAppend_member")->click(); });
        // Enrolling m1 raises REGCOUNT to 1, leaves PASSCOUNT at 0 and moves EDATE to the clock's
        // day.
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(REGCOUNT, '/', PASSCOUNT, '|', EDATE) FROM education")),
                 QStringLiteral("1/0|2026-12-14"));
        QCOMPARE(count->text(), QStringLiteral("1/20"));
        QCOMPARE(w.fqrEducation()->value(QStringLiteral("REGCOUNT")).toInt(), 1);
        // The enrolment copies the course's title, kind, date and time plus the member's name,
        // office and TEL1, and is stamped with today's date.
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(EDUCATIONOID, '|', ETITLE, '|', EGUBUN, '|', EDUDATE, '|', EDUTIME, "
                                    "'|', ADDROID, '|', NAME, '|', OFFICE, '|', TEL, '|', WDATE) FROM edumembers")),
                 QStringLiteral("c1|협동조합 기초|기초|2026-12-20|14:00|m1|가나다|한빛협동조합|02-111-2222|2026-12-14"));

        // "미이수" does not count, "이수완료" does.
        RecordSet *members = w.fqrEdumembers();
        // The enrolment row is put into edit directly; the save button then stores it and updates
        // the course counts.
        QVERIFY(members->edit());
        members->setValue(QStringLiteral("ISPASS"), QStringLiteral("미이수"));
        child<QPushButton>(&w, "sbSave_member")->click();
        QCOMPARE(m_db.value(QStringLiteral("SELECT PASSCOUNT FROM education")), QStringLiteral("0"));
        QVERIFY(members->edit());
        members->setValue(QStringLiteral("ISPASS"), QStringLiteral("이수완료"));
        child<QPushButton>(&w, "sbSave_member")->click();
        QCOMPARE(m_db.value(QStringLiteral("SELECT PASSCOUNT FROM education")), QStringLiteral("1"));
        QCOMPARE(w.fqrEducation()->value(QStringLiteral("PASSCOUNT")).toInt(), 1);

        // A second pick adds m2 and the label goes from 1/20 to 2/20.
        answerPicker(QStringLiteral("m2"), [&] { child<QPushButton>(&w, "sbAppend_member")->click(); });
        QCOMPARE(count->text(), QStringLiteral("2/20"));
        save_shot(&w, QStringLiteral("organisation_education.png"));

        // Deleting the completed enrolment lowers both.
        QVERIFY(members->locate(QStringLiteral("ADDROID"), QStringLiteral("m1")));
        // Queues Yes for the delete confirmation that the button asks for.
        dialogs::set_next_answer(QMessageBox::Yes);
        child<QPushButton>(&w, "sbDelete_member")->click();
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(REGCOUNT, '/', PASSCOUNT) FROM education")), QStringLiteral("1/0"));
        QCOMPARE(count->text(), QStringLiteral("1/20"));

        // A cancelled picker still stores the course with fresh counts and today.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE education SET REGCOUNT = 7, EDATE = '2026-01-01'")));
        Clock::setOverride(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        answerPicker(QString(), [&] { child<QPushButton>(&w, "sbAppend_member")->click(); });
        // Puts the clock back so later tests still expect the usual day.
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(REGCOUNT, '|', EDATE) FROM education")), QStringLiteral("1|2026-12-15"));

        // Deleting the course leaves its enrolments.
        dialogs::set_next_answer(QMessageBox::Yes);
        // The course row goes but its one remaining enrolment stays; with no current course the
        // label reads 0/0.
        child<QPushButton>(&w, "sbDelete")->click();
        QCOMPARE(m_db.value(QStringLiteral("SELECT count(*) FROM education")), QStringLiteral("0"));
        QCOMPARE(m_db.value(QStringLiteral("SELECT count(*) FROM edumembers")), QStringLiteral("1"));
        QCOMPARE(count->text(), QStringLiteral("0/0"));
    }

    // A user who writes only his own members: the enrolment of another
    // owner's member is neither changed nor deleted, and a member that
    // another workstation gives to another owner between the pick and the
    // store is not enrolled. The message says why; the counts stay true.
    void enrolmentsFollowTheMembersScope_data()
    {
        QTest::addColumn<QString>("attempt");
        QTest::newRow("delete") << "delete";
        QTest::newRow("change") << "change";
        QTest::newRow("enrol a member taken over meanwhile") << "enrol";
    }
    void enrolmentsFollowTheMembersScope()
    {
        QFETCH(QString, attempt);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM education")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers")));
        // Hands every member back to the logged-in owner, undoing changes from earlier tests or
        // rows.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET DDNAME = '김철수'")));
        // ON DUPLICATE KEY lets each data row reuse m-other, which stays with the other owner.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME) VALUES ('m-other', '박영수의 고객', "
                                         "'박영수') ON DUPLICATE KEY UPDATE DDNAME = '박영수'")));
        // REGCOUNT 1 matches the single enrolment, so the 1/0 check at the end shows the refused
        // attempt left the counts alone.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO education (OID, ETITLE, REGCOUNT, PASSCOUNT) VALUES "
                                         "('c1', '과정', 1, 0)")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO edumembers (OID, EDUCATIONOID, ADDROID, NAME, ISPASS) VALUES "
                                         "('e-other', 'c1', 'm-other', '박영수의 고객', '신청')")));
        const QString before = m_db.value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(OID, ADDROID, ISPASS) ORDER BY OID) "
                                                  "FROM edumembers"));
        EducationList w;
        w.show();
        RecordSet *enrolments = w.fqrEdumembers();
        QVERIFY(enrolments->locate(QStringLiteral("OID"), QStringLiteral("e-other")));
        if (attempt == QLatin1String("delete")) {
            dialogs::set_next_answer(QMessageBox::Yes);
            child<QPushButton>(&w, "sbDelete_member")->click();
        } else if (attempt == QLatin1String("change")) {
            QVERIFY(enrolments->edit());
            enrolments->setValue(QStringLiteral("ISPASS"), QStringLiteral("이수완료"));
            child<QPushButton>(&w, "sbSave_member")->click();
            // A refused save leaves the row in edit; cancelling it keeps the pending change from
            // being stored later.
            if (enrolments->isEditing())
                enrolments->cancel();
        } else {
            // A second connection plays the other workstation, so the owner change does not pass
            // through the data module's own connection.
            QSqlDatabase other = m_db.openExtraConnection(QStringLiteral("workstation2"));
            answerPicker(
                QStringLiteral("m3"), [&] { child<QPushButton>(&w, "sbAppend_member")->click(); },
                [&] {
                    QSqlQuery q(other);
                    // m3 goes to another owner after it was located in the picker and before it is
                    // selected, so the store must check the owner again.
                    QVERIFY(q.exec(QStringLiteral("UPDATE addr SET DDNAME = '박영수' WHERE OID = 'm3'")));
                });
            if (enrolments->isEditing())
                enrolments->cancel();
        }
        // The handle opened in the else branch is out of scope here, so the connection name can be
        // removed.
        QSqlDatabase::removeDatabase(QStringLiteral("workstation2"));
        // Every row must report the other-owner message; on failure all recorded messages are
        // printed.
        QVERIFY2(dialogs::messages().contains(kOtherOwnersMember),
                 qPrintable(dialogs::messages().join(QLatin1Char('|'))));
        QCOMPARE(m_db.value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(OID, ADDROID, ISPASS) ORDER BY OID) FROM edumembers")),
                 before);
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(REGCOUNT, '/', PASSCOUNT) FROM education")), QStringLiteral("1/0"));
        // Gives m3 back to the logged-in owner for later tests; in the delete and change rows
        // nothing changes.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET DDNAME = '김철수' WHERE OID = 'm3'")));
    }

    // A course without a title is refused and stays in edit; with one it is stored.
    void courseNeedsTitle()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM education")));
        EducationList w;
        w.show();
        // Appending puts a new, empty course into edit.
        child<QPushButton>(&w, "sbAppend")->click();
        QVERIFY(w.fqrEducation()->isEditing());
        child<QPushButton>(&w, "sbSave")->click();
        // Saving without a title shows this message, keeps the row in edit and inserts nothing.
        QCOMPARE(dialogs::last_message(), QStringLiteral("강의명은 필수 입력사항입니다."));
        QVERIFY(w.fqrEducation()->isEditing());
        QCOMPARE(m_db.value(QStringLiteral("SELECT count(*) FROM education")), QStringLiteral("0"));
        // type_text types the way a user does, so the field editor passes the title into the
        // record.
        type_text(child<FieldLineEdit>(&w, "dbeEtitle"), QStringLiteral("회계 실무"));
        // An empty capacity is stored as NULL, which the IFNULL below shows as the text null.
        child<FieldComboBox>(&w, "dbcbCount")->setCurrentText(QString());
        child<QPushButton>(&w, "sbSave")->click();
        QVERIFY2(!w.fqrEducation()->isEditing(), qPrintable(w.entry()->lastError()));
        // USERID comes from the login; WDATE and EDATE are both the clock's day for a new course.
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(ETITLE, '|', USERID, '|', WDATE, '|', EDATE, '|', "
                                    "IFNULL(EDUCOUNT, 'null')) FROM education")),
                 QStringLiteral("회계 실무|kim|2026-12-14|2026-12-14|null"));
        // With no capacity stored the label reads 0/0.
        QCOMPARE(child<QLabel>(&w, "labEdumember_count")->text(), QStringLiteral("0/0"));
    }

    // Without the delete right neither courses nor enrolments are deleted.
    void deletesNeedRight()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM education")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO education (OID, ETITLE) VALUES ('c1', '과정')")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO edumembers (OID, EDUCATIONOID, NAME) VALUES ('e1', 'c1', '가')")));
        // Only the delete right is taken away; reading and writing stay allowed.
        login(false);
        EducationList w;
        w.show();
        // The handlers are called directly, bypassing any button state; no confirmation or message
        // may appear.
        w.sbDeleteClick();
        w.sbDelete_memberClick();
        QVERIFY(dialogs::messages().isEmpty());
        // The two counts are joined as text, so 11 means one course and one enrolment remain.
        QCOMPARE(m_db.value(QStringLiteral("SELECT count(*) FROM education")) + m_db.value(QStringLiteral("SELECT count(*) FROM edumembers")),
                 QStringLiteral("11"));
    }

    // The counts are the table's: a user who may delete but not write
    // deletes an enrolment and the course's counts follow, its change date
    // stays; the count columns of the course grid can't be typed into.
    void countsFollowEveryDelete()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM education")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers")));
        // Counts of 2 and 1 with an old EDATE, to see which of them a delete changes.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO education (OID, ETITLE, REGCOUNT, PASSCOUNT, EDATE) VALUES "
                                         "('c1', '과정', 2, 1, '2020-01-02')")));
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO edumembers (OID, EDUCATIONOID, ADDROID, NAME, ISPASS) VALUES "
                           "('e1', 'c1', 'm1', '가나다', '이수'), ('e2', 'c1', 'm2', '홍길동', '신청')")));
        {
            // This window is destroyed at the end of the block, before the rights change, so the
            // second window is built with the new rights.
            EducationList w;
            w.show();
            auto *grid = child<DataGrid>(&w, "rdgEducation");
            // Reads the model flags of the first row's cell in the column bound to the given
            // field.
            const auto editable = [grid](const char *field) {
                const QModelIndex cell = grid->model()->index(0, grid->columnOfField(QLatin1String(field)));
                return bool(grid->model()->flags(cell) & Qt::ItemIsEditable);
            };
            QVERIFY(editable("ETITLE"));
            QVERIFY(!editable("REGCOUNT"));
            QVERIFY(!editable("PASSCOUNT"));
        }
        SessionUser &u = m_dm->settings().user;
        // Writing is refused but deleting is allowed, so the delete must still recount without
        // writing the course's other columns.
        u.WRITEOK = 0;
        u.DELETEOK = 1;
        EducationList w;
        w.show();
        QVERIFY(w.fqrEdumembers()->locate(QStringLiteral("OID"), QStringLiteral("e1")));
        dialogs::set_next_answer(QMessageBox::Yes);
        w.sbDelete_memberClick();
        QCOMPARE(m_db.value(QStringLiteral("SELECT count(*) FROM edumembers")), QStringLiteral("1"));
        // QTRY_COMPARE polls, so the recount may land after the handler returns.
        QTRY_COMPARE(m_db.value(QStringLiteral("SELECT CONCAT(REGCOUNT, '/', PASSCOUNT) FROM education")),
                     QStringLiteral("1/0"));
        // The label shows 1 registered over a capacity that was never set, so 0.
        QCOMPARE(child<QLabel>(&w, "labEdumember_count")->text(), QStringLiteral("1/0"));
        // The counts are derived; the course's change date needs the right
        // to write it.
        QCOMPARE(m_db.value(QStringLiteral("SELECT EDATE FROM education")), QStringLiteral("2020-01-02"));
    }

    // The edit panel's height round-trips through address.ini, never below 250.
    void panelHeightKept()
    {
        ProgramSettings &s = m_dm->settings();
        // The window applies this height when it opens and writes it back when it is destroyed at
        // the end of the block.
        s.list_education_pnbottom_height = 320;
        {
            EducationList w;
            w.resize(1280, 900);
            w.show();
            QCOMPARE(w.editPanelHeight(), 320);
        }
        // Settings read fresh from the file prove that closing the window stored 320.
        ProgramSettings reread;
        load_list_settings(reread);
        QCOMPARE(reread.list_education_pnbottom_height, 320);

        ProfileFile ini(address_ini_path());
        // Writes 180, below the floor, straight into the file; loading raises it to 250.
        ini.writeInt(QStringLiteral("USER_INFO"), QStringLiteral("list_education_pnbottom_height"), 180);
        QVERIFY(ini.save());
        load_list_settings(s);
        QCOMPARE(s.list_education_pnbottom_height, 250);
        EducationList w;
        w.resize(1280, 900);
        w.show();
        QCOMPARE(w.editPanelHeight(), 250);
    }

    // Left and Right scroll the course grid by a column, not before the first.
    void arrowsScrollColumns()
    {
        EducationList w;
        // A narrow window gives the grid a horizontal scroll range; the check below makes sure
        // there is one.
        w.resize(600, 700);
        w.show();
        QScrollBar *bar = w.rdgEducation()->horizontalScrollBar();
        QVERIFY(bar->maximum() >= 1);
        bar->setValue(0);
        // Right moves the bar by one step to 1; two Left presses then stop at 0 rather than going
        // below.
        QTest::keyClick(w.rdgEducation(), Qt::Key_Right);
        QCOMPARE(bar->value(), 1);
        QTest::keyClick(w.rdgEducation(), Qt::Key_Left);
        QTest::keyClick(w.rdgEducation(), Qt::Key_Left);
        QCOMPARE(bar->value(), 0);
    }

    void viewRegistered()
    {
        // Registration fills the view registry that has_view and view_factory read.
        register_organisation_views();
        QWidget panel;
        QVERIFY(has_view(ViewEducation));
        // w is declared after panel, so it is deleted first and leaves its parent before the panel
        // is destroyed.
        std::unique_ptr<QWidget> w(view_factory(ViewEducation)(&panel, ViewEducation));
        QCOMPARE(w->objectName(), QStringLiteral("frmListEducation"));
    }
};

// QTEST_MAIN supplies main with an application object; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestEducationList)
#include "tst_education_list.moc"
