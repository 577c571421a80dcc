/*
 * Drives the cooperative list window end to end against a real test database, through its public
 * slots, its child widgets found by object name, and stubbed message boxes and modal dialogs.
 * Before every test, init resets the dialog stub, logs in a user with full rights, deletes the
 * grid layout and sort profile files, and reseeds the office, addr and items tables. Each test
 * therefore starts from five cooperatives, three members and four category values, whatever
 * earlier tests changed. Each list is built inside a Host, whose top widget also carries the
 * total-count label the tests read. The tests cover the search SQL and its bound values, sorting
 * and the stored sort, the member grid, Enter in the address box, adding, saving and deleting with
 * and without rights, the category and region editors, column layout and export, view registration
 * and a screenshot.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"
#include "type_text.h"

#include "base/profile_file.h"
#include "data/record_set.h"
#include "members/windows/field_info_dialog.h"
#include "organisation/list_entry.h"
#include "organisation/office_edit_panel.h"
#include "organisation/office_list_query.h"
#include "organisation/windows/area_editor.h"
#include "organisation/windows/office_list.h"
#include "platform/program_folder.h"
#include "shell/view_registry.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/excel_export.h"
#include "widgets/grid_model.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The cooperative list (view 1) against the test database.
class TestOfficeList : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // The layout file that columnsAndLayout reads back through this folder
    // ("system/gridoffice.ini") is the one that init deletes by name, so each test begins with the
    // default grid layout.
    TempProgramFolder m_home;
    // Opened on m_home and m_db in initTestCase and shared by every test. Its settings hold the
    // session user that login() rewrites and the phone auto-format flag that addAndSave turns on
    // and back off.
    ConnectedDataModule m_dm;

    // Assigns a fresh SessionUser before setting any field, so no flag from an earlier call
    // survives. write and remove become WRITEOK and DELETEOK as 1 or 0; deleteAndRights passes
    // false for both to check that append and delete are disabled.
    void login(bool write = true, bool remove = true)
    {
        SessionUser &u = m_dm->settings().user;
        u = SessionUser();
        u.NAME = QStringLiteral("김철수");
        u.ownerName = u.NAME;
        u.USERID = QStringLiteral("kim");
        u.OFFICEID = QStringLiteral("ofc1");
        u.AccessMode = AccessOwnRows; // the cooperative list ignores the scope
        u.READOK = 1;
        u.WRITEOK = write ? 1 : 0;
        u.DELETEOK = remove ? 1 : 0;
        u.loggedIn = true;
    }

    // A host with the main window's total-count label, as the view panel has.
    struct Host
    {
        // Owns the layout. count and list are its children, so both are destroyed when the Host
        // goes out of scope, which ends the list's session before a later block reads its stored
        // profile.
        QWidget top;
        QLabel *count;
        OfficeList *list;
        Host()
        {
            top.resize(1100, 760);
            auto *v = new QVBoxLayout(&top);
            count = new QLabel(&top);
            // Tests read the total through this label as " N 건"; for example, the five seeded rows
            // give " 5 건".
            count->setObjectName(QStringLiteral("labTotalcount"));
            // Added after the count label and given stretch factor 1, so the list takes all the
            // remaining height of the 1100x760 window.
            list = new OfficeList(&top);
            v->addWidget(count);
            v->addWidget(list, 1);
        }
    };

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        // The data module is opened once for the whole run; if the open fails, its error text is
        // shown in the failure.
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
    }
    void cleanupTestCase() { m_dm.close(); }
    void init()
    {
        dialogs::reset();
        login();
        // The layout files and address.ini, which holds the sort, are deleted so each test starts
        // with default columns and the name sort; sorting and columnsAndLayout write these files.
        QFile::remove(system_path(QStringLiteral("gridoffice.ini")));
        QFile::remove(system_path(QStringLiteral("gridoffice.fini")));
        QFile::remove(system_path(QStringLiteral("address.ini")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM office")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
        // Only item categories 11 and 32 are cleared and reseeded, two values each. They fill the
        // type combos (11) and the kind combo (32).
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID IN (11, 32)")));
        // The names cover a quote, a backslash and an underscore. The C++ literal holds two
        // backslashes, which the SQL string literal reads as one, so the stored name has a single
        // backslash. o3 and o4 are the only cooperatives of the second kind, which the kind rows
        // expect.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO office (OID, OFFICE, OFFICEGUBUN, YOOHUNG, MKSTEP, TEL, MEMBERS, ADDR, DDNAME, EDATE, WDATE) "
            "VALUES ('o1', '한빛협동조합', '일반', '사업자', '준비', '02)123-4567', 12, '서울 마포구', '이영희', "
            "'2020-01-01', '2020-01-01'), "
            "('o2', '푸른협동조합', '일반', '소비자', '설립', '', 30, '부산', '이영희', '2020-01-01', '2020-01-01'), "
            "('o3', 'O''Brien\\\\Jr 조합', '사회적', '사업자', '', '', 5, '', '', '2020-01-01', '2020-01-01'), "
            "('o4', 'O''Brien조합', '사회적', '사업자', '', '', 7, '', '', '2020-01-01', '2020-01-01'), "
            "('o5', '새싹_협동조합', '일반', '직원', '', '', 3, '', '', '2020-01-01', '2020-01-01')")));
        // Members m1 and m2 belong to o1 and m3 to o2. memberGridFollows expects them ordered by
        // NAME.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, OFFICEOID, HPHONE, DDNAME) VALUES "
            "('m1', '홍길동', '한빛협동조합', 'o1', '010)1234-5678', '이영희'), "
            "('m2', '가나다', '한빛협동조합', 'o1', '', '김철수'), ('m3', '강감찬', '푸른협동조합', 'o2', '', '')")));
        // These are the category rows that labelsAndLists counts: two type values (11) and two
        // kind values (32).
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO items (OID, ITEMOID, DOC, SORTNO, DDNAME) VALUES ('i1', 11, '사업자', 1, '김철수'), "
            "('i2', 11, '소비자', 2, '김철수'), ('i3', 32, '일반', 1, '김철수'), ('i4', 32, '사회적', 2, '김철수')")));
    }

    // Each row gives search inputs and the exact condition text and binds expected. Spaces in the
    // text matter, because QCOMPARE compares the strings exactly.
    void searchConditionShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("binds");
        // The name is wrapped in % and bound, and '!' is declared as the LIKE escape, so no value
        // is ever spliced into the SQL.
        QTest::newRow("name") << "한빛" << "" << " office LIKE ? ESCAPE '!' " << QVariantList{"%한빛%"};
        QTest::newRow("type only") << "" << "사업자" << "  yoohung = ?" << QVariantList{"사업자"};
        // Surrounding spaces are trimmed: " 한빛 " becomes "%한빛%". The two parts are joined with
        // AND, the name first.
        QTest::newRow("name and type") << " 한빛 " << "사업자" << " office LIKE ? ESCAPE '!'   AND  yoohung = ?"
                                       << QVariantList{"%한빛%", "사업자"};
        // A backslash is not the escape character, so it passes through unchanged.
        QTest::newRow("backslash as itself") << "a\\b" << "" << " office LIKE ? ESCAPE '!' " << QVariantList{"%a\\b%"};
        // Because '!' is the escape character, an input "a!b" is bound as "%a!!b%" so it matches a
        // literal '!'.
        QTest::newRow("escaping character doubled")
            << "a!b" << "" << " office LIKE ? ESCAPE '!' " << QVariantList{"%a!!b%"};
    }
    void searchConditionShape()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QVariantList, binds);
        OfficeSearchInputs in;
        in.office = name;
        in.yoohung = type;
        // office_search_condition only builds text and binds; no query runs here.
        const SqlCondition c = office_search_condition(in);
        QCOMPARE(c.text, text);
        QCOMPARE(c.binds, binds);
        OfficeListQuery q;
        const SqlCondition s = q.build(c);
        // build puts the condition in parentheses after WHERE, with CRLF line breaks, and adds the
        // default order by office and then OID.
        QCOMPARE(s.text, QStringLiteral("SELECT * FROM office \r\nWHERE ( %1 ) \r\nORDER BY office, OID").arg(text));
    }

    // Name plus type; quotes and backslashes neither fail nor widen; '_'
    // keeps its meaning; the reset keeps the cooperative kind.
    void search_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("offices");
        // All five offices, in the default name order: the Latin names come before the Hangul
        // ones.
        QTest::newRow("everything") << "" << "" << "" << QStringList{"O'Brien\\Jr 조합", "O'Brien조합", "새싹_협동조합", "푸른협동조합", "한빛협동조합"};
        QTest::newRow("name and type") << "협동" << "사업자" << "" << QStringList{"한빛협동조합"};
        QTest::newRow("quote and backslash") << "O'Brien\\Jr" << "" << "" << QStringList{"O'Brien\\Jr 조합"};
        // The type filter keeps both O'Brien names because both are of that type; the name part
        // must match literally despite the quote.
        QTest::newRow("quote") << "O'Brien" << "사업자" << "" << QStringList{"O'Brien\\Jr 조합", "O'Brien조합"};
        // The input is bound as a LIKE pattern, so it only matches a name that contains it as
        // text, and none does.
        QTest::newRow("injection stays text") << "' OR '1'='1" << "" << "" << QStringList{};
        // '_' is not escaped, so it still acts as the one-character wildcard; only one seeded name
        // fits.
        QTest::newRow("underscore wildcard") << "싹_협" << "" << "" << QStringList{"새싹_협동조합"};
        QTest::newRow("kind") << "" << "" << "사회적" << QStringList{"O'Brien\\Jr 조합", "O'Brien조합"};
    }
    void search()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(QStringList, offices);
        Host host;
        host.top.show();
        OfficeList *list = host.list;
        child<QLineEdit>(list, "edOffice")->setText(name);
        child<QComboBox>(list, "cbYoohung")->setCurrentText(type);
        child<QComboBox>(list, "cbOfficegubun")->setCurrentText(kind);
        // Clicking the search button runs the search from the three boxes together.
        child<QPushButton>(list, "bcmdSeek")->click();
        QCOMPARE(texts_of(list->fqrOffice(), "OFFICE"), offices);
        // The list writes the row count into the Host's label after every search.
        QCOMPARE(host.count->text(), QStringLiteral(" %1 건").arg(offices.size()));
        // No message box appeared, so neither quotes nor backslashes made the SQL fail.
        QVERIFY(dialogs::messages().isEmpty());

        // The reset clears the name and type but keeps the kind, then searches again: five rows
        // with no kind, two with the second kind.
        child<QPushButton>(list, "bcmdSeekinitial")->click();
        QVERIFY(child<QLineEdit>(list, "edOffice")->text().isEmpty());
        QVERIFY(child<QComboBox>(list, "cbYoohung")->currentText().isEmpty());
        QCOMPARE(child<QComboBox>(list, "cbOfficegubun")->currentText(), kind);
        QCOMPARE(list->fqrOffice()->rowCount(), kind.isEmpty() ? 5 : 2);
    }

    // The title toggles the direction, moves the mark, keeps the search, and
    // the next opening uses the stored sort.
    void sorting()
    {
        {
            Host host;
            host.top.show();
            OfficeList *list = host.list;
            GridModel *model = list->rdgOffice()->gridModel();
            const int office = model->columnOfField(QStringLiteral("OFFICE"));
            const int members = model->columnOfField(QStringLiteral("MEMBERS"));
            // When it opens, the list sorts by OFFICE ascending, and the header marks that column
            // with [▲].
            QCOMPARE(model->headerData(office, Qt::Horizontal).toString(), QStringLiteral("조합명 [▲]"));
            child<QComboBox>(list, "cbOfficegubun")->setCurrentText(QStringLiteral("일반"));
            // With kind 일반 the search returns o1 (12 members), o2 (30) and o5 (3).
            list->bcmdSeekClick();
            // The first click on a new column sorts ascending: 3, 12, 30 gives o5, o1, o2. The
            // mark moves off OFFICE.
            list->rdgOfficeTitleClick(members);
            QCOMPARE(texts_of(list->fqrOffice(), "OFFICE"), (QStringList{"새싹_협동조합", "한빛협동조합", "푸른협동조합"}));
            QCOMPARE(model->headerData(members, Qt::Horizontal).toString(), QStringLiteral("조합원수 [▲]"));
            QCOMPARE(model->headerData(office, Qt::Horizontal).toString(), QStringLiteral("조합명"));
            // A second click on the same column flips to descending: 30, 12, 3.
            list->rdgOfficeTitleClick(members);
            QCOMPARE(texts_of(list->fqrOffice(), "OFFICE"), (QStringList{"푸른협동조합", "한빛협동조합", "새싹_협동조합"}));
            QCOMPARE(model->headerData(members, Qt::Horizontal).toString(), QStringLiteral("조합원수 [▼]"));
            // Another column keeps the direction.
            list->rdgOfficeTitleClick(office);
            // Because the direction is kept, OFFICE is now sorted descending, so 한빛 comes before
            // 푸른, which comes before 새싹.
            QCOMPARE(texts_of(list->fqrOffice(), "OFFICE"), (QStringList{"한빛협동조합", "푸른협동조합", "새싹_협동조합"}));
            QCOMPARE(model->headerData(office, Qt::Horizontal).toString(), QStringLiteral("조합명 [▼]"));
            // The first click carries the descending direction over to MEMBERS and the second
            // flips it to ascending, so the stored mode below is "0".
            list->rdgOfficeTitleClick(members);
            list->rdgOfficeTitleClick(members);
        }
        // The list has been destroyed by this point, and its sort field and direction are read
        // from address.ini. The key name SORT_FILED_NAME is spelled exactly as stored.
        ProfileFile ini(system_path(QStringLiteral("address.ini")));
        QCOMPARE(ini.readString(QStringLiteral("SORT_SECTION_OFFICE"), QStringLiteral("SORT_FILED_NAME")),
                 QStringLiteral("MEMBERS"));
        QCOMPARE(ini.readString(QStringLiteral("SORT_SECTION_OFFICE"), QStringLiteral("SORT_DESC_MODE")),
                 QStringLiteral("0"));
        {
            // A new list takes the stored sort: ascending by MEMBERS with all five rows, so o5,
            // with 3 members, comes first.
            Host host;
            host.top.show();
            GridModel *model = host.list->rdgOffice()->gridModel();
            QCOMPARE(model->headerData(model->columnOfField(QStringLiteral("MEMBERS")), Qt::Horizontal).toString(),
                     QStringLiteral("조합원수 [▲]"));
            QCOMPARE(texts_of(host.list->fqrOffice(), "OFFICE").first(), QStringLiteral("새싹_협동조합"));
        }
        // A stored field that is no column of the grid is not used.
        ProfileFile bad(system_path(QStringLiteral("address.ini")));
        // Writes a field value that is not a column name and also carries SQL text.
        bad.writeString(QStringLiteral("SORT_SECTION_OFFICE"), QStringLiteral("SORT_FILED_NAME"),
                        QStringLiteral("OFFICE; DROP TABLE office"));
        QVERIFY(bad.save());
        Host host;
        host.top.show();
        // The list still opens, and the order falls back to plain ORDER BY OFFICE; the stored text
        // is never used.
        QVERIFY(host.list->fqrOffice()->isOpen());
        QCOMPARE(host.list->query().keptOrder(), QStringLiteral("ORDER BY OFFICE"));
    }

    // The member grid follows the current cooperative and is empty on an
    // empty list.
    void memberGridFollows()
    {
        Host host;
        host.top.show();
        OfficeList *list = host.list;
        // Moving the current cooperative re-queries the member grid: o1 has two members, listed by
        // name.
        QVERIFY(list->fqrOffice()->locate(QStringLiteral("OID"), QStringLiteral("o1")));
        QCOMPARE(texts_of(list->fqrMember(), "NAME"), (QStringList{"가나다", "홍길동"}));
        QVERIFY(list->fqrOffice()->locate(QStringLiteral("OID"), QStringLiteral("o2")));
        QCOMPARE(texts_of(list->fqrMember(), "NAME"), QStringList{"강감찬"});
        // A name that matches nothing empties the cooperative list.
        child<QLineEdit>(list, "edOffice")->setText(QStringLiteral("없는조합"));
        list->bcmdSeekClick();
        QVERIFY(list->fqrOffice()->isEmpty());
        QVERIFY(list->fqrMember()->isEmpty());
        // With no current cooperative, the member query binds the value __EMPTY__ instead of being
        // skipped, and it returns no rows.
        QCOMPARE(list->fqrMember()->binds(), QVariantList{QStringLiteral("__EMPTY__")});
        QCOMPARE(host.count->text(), QStringLiteral(" 0 건"));
        // Delete on an empty list asks nothing.
        list->sbDeleteClick();
        QVERIFY(dialogs::messages().isEmpty());
    }

    // Six Hangul syllables (12 bytes) in the address box go to the postal
    // lookup; seven (14 bytes) move on.
    void addressEnter_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("lookup");
        // Hangul syllables count as two bytes and ASCII as one, with 12 bytes as the limit:
        // "서울시마포구" is 6×2=12 and goes to the lookup, while 7×2=14 does not.
        QTest::newRow("6 syllables") << "서울시마포구" << true;
        QTest::newRow("7 syllables") << "서울시마포구청" << false;
        QTest::newRow("12 ascii") << "abcdefghijkl" << true;
        QTest::newRow("13 ascii") << "abcdefghijklm" << false;
    }
    void addressEnter()
    {
        QFETCH(QString, address);
        QFETCH(bool, lookup);
        Host host;
        host.top.show();
        // The window must be exposed before focus and key events reach the box.
        QVERIFY(QTest::qWaitForWindowExposed(&host.top));
        auto *box = child<FieldLineEdit>(host.list, "dbeAddr");
        box->setFocus();
        box->selectAll();
        // The text is typed into the box, so it goes into the row's ADDR field through the editor.
        type_text(box, address);
        QString asked;
        bool take = true;
        // Installs a stub lookup that records the word asked and returns a fixed choice, or
        // nothing while take is false.
        set_office_zip_lookup([&](QWidget *, const QString &word) -> std::optional<ZipChoice> {
            asked = word;
            if (!take)
                return std::nullopt;
            return ZipChoice{QStringLiteral("04001"), QStringLiteral("서울 마포구 합정동"), QStringLiteral("02")};
        });
        // The lookup is installed only after typing, so it is Enter alone that calls it.
        QTest::keyClick(box, Qt::Key_Return);
        if (lookup) {
            QCOMPARE(asked, address);
            QVERIFY(dialogs::messages().isEmpty());
            // Taking a choice puts the row into edit.
            QVERIFY(host.list->fqrOffice()->isEditing());
            QCOMPARE(host.list->fqrOffice()->text(QStringLiteral("ZIP")), QStringLiteral("04001"));
            // The chosen address is written with a trailing space after it. Focus stays in the box
            // with the caret at the end, ready for the house number.
            QCOMPARE(host.list->fqrOffice()->text(QStringLiteral("ADDR")), QStringLiteral("서울 마포구 합정동 "));
            QCOMPARE(QApplication::focusWidget(), box);
            QCOMPARE(box->cursorPosition(), box->text().size());
            // Nothing taken: the row keeps what it had, the caret goes to the end.
            host.list->fqrOffice()->cancel();
            take = false;
            box->setFocus();
            box->setCursorPosition(0);
            QTest::keyClick(box, Qt::Key_Return);
            // With no choice taken, the row is not put into edit, and the caret still moves from 0
            // to the end.
            QVERIFY(!host.list->fqrOffice()->isEditing());
            QCOMPARE(box->cursorPosition(), box->text().size());
        } else {
            QVERIFY(asked.isEmpty());
            QVERIFY(dialogs::messages().isEmpty());
            // An address over 12 bytes skips the lookup and moves focus to the address-detail box.
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("dbeAddretc"));
        }
        host.list->fqrOffice()->cancel();
        // Clears the stub so later tests see no lookup installed.
        set_office_zip_lookup({});
    }

    // Adding and saving: the empty name is refused with its message, a new
    // row gets its key, user and dates only; a save keeps EDATE; TEL is
    // formatted when its box is left; Enter moves on.
    void addAndSave()
    {
        // Turns on phone auto-formatting in the shared settings; it is turned off again at the
        // end, since init does not reset it.
        m_dm->settings().is_tel_autoform = 1;
        Host host;
        host.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.top));
        OfficeList *list = host.list;
        auto *append = child<QPushButton>(list, "sbAppend");
        auto *save = child<QPushButton>(list, "sbSave");
        auto *undo = child<QPushButton>(list, "bcmdUndo");
        QVERIFY(append->isEnabled());
        QVERIFY(!save->isEnabled());
        // The undo button is hidden in browse and is shown only while a row is being inserted.
        QVERIFY(!undo->isVisible());
        append->click();
        QCOMPARE(list->fqrOffice()->state(), RecordState::Insert);
        QVERIFY(undo->isVisible());
        QVERIFY(!append->isEnabled());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("dbeOffice"));
        // Queues the answer that the stubbed message box returns when the save refuses the empty
        // name.
        dialogs::set_next_answer(QMessageBox::Ok);
        save->click();
        QCOMPARE(dialogs::last_message(), QStringLiteral("조합명은 필수 입력사항입니다."));
        QCOMPARE(list->fqrOffice()->state(), RecordState::Insert);
        // The refused save wrote nothing: the table still holds the five seeded rows.
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM office"), QStringList{"5"});

        type_text(child<FieldLineEdit>(list, "dbeOffice"), QStringLiteral("새 협동조합"));
        // Enter moves focus on instead of saving.
        QTest::keyClick(child<FieldLineEdit>(list, "dbeOffice"), Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != child<FieldLineEdit>(list, "dbeOffice"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // swallowed: the row stays
        QCOMPARE(list->fqrOffice()->state(), RecordState::Insert);
        auto *tel = child<FieldLineEdit>(list, "dbeTel");
        tel->setFocus();
        type_text(tel, QStringLiteral("0212345678"));
        child<QLineEdit>(list, "dbeAddretc")->setFocus();
        // Formatting happens when the phone box loses focus: "0212345678" becomes "
        // 02)1234-5678", with two leading spaces and the two-digit area code.
        QCOMPARE(list->fqrOffice()->text(QStringLiteral("TEL")), QStringLiteral("  02)1234-5678"));
        type_text(child<QLineEdit>(list, "dbeMembers"), QStringLiteral("25"));
        type_text(child<QLineEdit>(list, "rxdbcPrice"), QStringLiteral("1500000"));
        save->click();
        QCOMPARE(list->fqrOffice()->state(), RecordState::Browse);
        // CONCAT_WS skips NULLs but keeps empty strings, so "kim////25/1500000/20" means USERID
        // kim, three empty fields (OFFICEID, DDNAME, SOSOCK), 25 members, 1500000 as ORGMONEY and
        // a 20-character OID.
        QCOMPARE(m_db.column("SELECT CONCAT_WS('/', USERID, OFFICEID, DDNAME, SOSOCK, MEMBERS, ORGMONEY, LENGTH(OID)) "
                        "FROM office WHERE OFFICE = '새 협동조합'"),
                 QStringList{"kim////25/1500000/20"});
        // After the save, the price box shows thousands separators.
        QCOMPARE(child<QLineEdit>(list, "rxdbcPrice")->text(), QStringLiteral("1,500,000"));
        // QTRY_COMPARE keeps retrying until the label reads six rows or its timeout ends.
        QTRY_COMPARE(host.count->text(), QStringLiteral(" 6 건"));

        // A search while a changed row is pending stores it first; an
        // unnamed one stays in edit with the message and the list stays.
        append->click();
        type_text(child<FieldLineEdit>(list, "dbeOffice"), QStringLiteral("검색 전 조합"));
        // A search while a named row is pending saves that row before it re-queries.
        list->bcmdSeekClick();
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM office WHERE OFFICE = '검색 전 조합'"), QStringList{"1"});
        append->click();
        type_text(child<FieldLineEdit>(list, "dbeAddretc"), QStringLiteral("주소만"));
        dialogs::set_next_answer(QMessageBox::Ok);
        // An unnamed pending row cannot be saved, so openOffices returns false and the list is not
        // re-queried; close is refused for the same reason.
        QVERIFY(!list->openOffices(SqlCondition{}));
        QCOMPARE(dialogs::last_message(), QStringLiteral("조합명은 필수 입력사항입니다."));
        QCOMPARE(list->fqrOffice()->state(), RecordState::Insert);
        dialogs::set_next_answer(QMessageBox::Ok);
        QVERIFY(!list->close());
        // Undo drops the pending row, so the locate below runs in browse.
        list->bcmdUndoClick();

        // An edit keeps EDATE.
        QVERIFY(list->fqrOffice()->locate(QStringLiteral("OID"), QStringLiteral("o2")));
        type_text(child<FieldLineEdit>(list, "dbeAddretc"), QStringLiteral("해운대"));
        save->click();
        // Saving an edit leaves EDATE at its seeded value.
        QCOMPARE(m_db.column("SELECT CONCAT(ADDRETC, '/', EDATE) FROM office WHERE OID = 'o2'"),
                 QStringList{"해운대/2020-01-01"});
        m_dm->settings().is_tel_autoform = 0;
    }

    void deleteAndRights()
    {
        {
            Host host;
            host.top.show();
            OfficeList *list = host.list;
            QVERIFY(list->fqrOffice()->locate(QStringLiteral("OID"), QStringLiteral("o5")));
            // Answering No keeps the row. The confirmation text is compared exactly, including its
            // spacing.
            dialogs::set_next_answer(QMessageBox::No);
            list->sbDeleteClick();
            QCOMPARE(dialogs::last_message(),
                     QStringLiteral("거래처 자료를삭제 합니다.\n삭제된 자료는 복구되지 않습니다. 삭제하시겠습니까 ? "));
            QCOMPARE(m_db.column("SELECT COUNT(*) FROM office"), QStringList{"5"});
            dialogs::set_next_answer(QMessageBox::Yes);
            // Answering Yes deletes o5, and the count label drops to four.
            list->sbDeleteClick();
            QCOMPARE(m_db.column("SELECT COUNT(*) FROM office WHERE OID = 'o5'"), QStringList{"0"});
            QCOMPARE(host.count->text(), QStringLiteral(" 4 건"));
        }
        // Logs in again without write or delete rights; the new Host reads these rights when it is
        // built.
        login(false, false);
        Host host;
        host.top.show();
        OfficeList *list = host.list;
        QVERIFY(!child<QPushButton>(list, "sbAppend")->isEnabled());
        QVERIFY(!child<QPushButton>(list, "sbDelete")->isEnabled());
        dialogs::set_next_answer(QMessageBox::Yes);
        // Both slots do nothing without rights, so the queued Yes is never used and stays pending.
        list->sbDeleteClick();
        list->sbAppendClick();
        QCOMPARE(dialogs::pending_answers(), 1);
        // Typing into the name box does not start an edit either, and nothing is added.
        type_text(child<FieldLineEdit>(list, "dbeOffice"), QStringLiteral("x"));
        QCOMPARE(list->fqrOffice()->state(), RecordState::Browse);
        QCOMPARE(m_db.column("SELECT COUNT(*) FROM office"), QStringList{"4"});
    }

    // Category labels open the value editor and refill the edit and search
    // lists; the region label opens the region editor and refills regions;
    // the district list follows the region.
    void labelsAndLists()
    {
        // The region tables are cleared and seeded only here, because init does not touch them.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM area1")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM area2")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO area1 (OID, DDNAME, AREA1) VALUES ('r1', '김철수', '서울')")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO area2 (OID, DDNAME, AREA1, AREA2) VALUES ('d1', '김철수', '서울', '마포구'), "
            "('d2', '김철수', '서울', '마포구'), ('d3', '이영희', '서울', '강남구'), ('d4', '김철수', '부산', '중구')")));
        Host host;
        host.top.show();
        OfficeList *list = host.list;
        auto *edit = child<FieldComboBox>(list, "dbcbYoohung");
        auto *search = child<QComboBox>(list, "cbYoohung");
        // Both combos hold three entries while category 11 has two values.
        QCOMPARE(edit->count(), 3);
        QCOMPARE(search->count(), 3);
        // The new value is inserted directly; the editor opened below is closed at once, so this
        // row is what the refill must pick up.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO, DDNAME) VALUES ('i9', 11, '협회', 3, '김철수')")));
        {
            // Closes every modal window that opens while the handler is in scope; the inner block
            // ends the handler before the region part begins.
            ModalAnswerer closeEditor([](QWidget *w) { w->close(); });
            list->categoryLabelClick(11);
        }
        QCOMPARE(edit->count(), 4);
        QCOMPARE(search->itemText(3), QStringLiteral("협회"));

        auto *region = child<FieldComboBox>(list, "dbcArea1");
        QCOMPARE(region->count(), 2);
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO area1 (OID, DDNAME, AREA1) VALUES ('r2', '김철수', '부산')")));
        bool sawEditor = false;
        // Records that the modal that opened was the region editor, by its object name, and then
        // closes it.
        ModalAnswerer closeArea([&sawEditor](QWidget *w) {
            if (w->objectName() == QLatin1String("frmArea"))
                sawEditor = true;
            w->close();
        });
        list->labArea1Click();
        QVERIFY(sawEditor);
        QCOMPARE(region->count(), 3);
        // Choosing a region refills the district list from area2.
        region->setCurrentText(QStringLiteral("서울"));
        auto *district = child<FieldComboBox>(list, "dbcArea2");
        QStringList items;
        for (int i = 0; i < district->count(); ++i)
            items << district->itemText(i);
        // The two identical 마포구 rows show as one entry, 부산's district is left out, and so is the
        // row with a different DDNAME; the list starts with an empty entry.
        QCOMPARE(items, (QStringList{"", "마포구"}));
        // Choosing a region may have put the row into edit, so the edit is cancelled to leave no
        // pending change.
        list->fqrOffice()->cancel();
    }

    // The column editor and the layout file; the export says it is not there.
    void columnsAndLayout()
    {
        {
            Host host;
            host.top.show();
            OfficeList *list = host.list;
            QHeaderView *h = list->rdgOffice()->horizontalHeader();
            // Moving MEMBERS to the first visual position writes the layout file at once; the next
            // line checks for its section.
            h->moveSection(h->visualIndex(list->rdgOffice()->gridModel()->columnOfField(QStringLiteral("MEMBERS"))), 0);
            QVERIFY(m_home.readFile(QStringLiteral("system/gridoffice.ini")).contains("[NORMAL_DATA]"));
            // In the column editor, the handler clicks the first cell of the row whose third
            // column reads FAX, which toggles that column, and then confirms with OK.
            ModalAnswerer answer([](QWidget *w) {
                auto *d = qobject_cast<FieldInfoDialog *>(w);
                if (!d)
                    return;
                auto *table = d->findChild<QTableWidget *>(QStringLiteral("rdgFinfo"));
                for (int r = 0; r < table->rowCount(); ++r)
                    if (table->item(r, 2)->text() == QLatin1String("FAX"))
                        d->rdgFinfoCellClick(r, 0);
                d->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
            });
            list->nnVisibleClick();
            QVERIFY(list->rdgOffice()->isColumnHidden(list->rdgOffice()->gridModel()->columnOfField(QStringLiteral("FAX"))));
            // "자료변환" opens the export dialog on the cooperative grid.
            bool seen = false;
            // Starts at the opposite of the expected values, so the asserts show the handler
            // really read the dialog.
            bool memo = true;
            bool titles = false;
            ModalAnswerer exportAnswer([&](QWidget *w) {
                if (auto *d = qobject_cast<DataToExcelDialog *>(w)) {
                    seen = true;
                    memo = d->cbTomemo()->isChecked();
                    titles = d->cbTitle()->isChecked();
                    // Cancelling means nothing is exported.
                    d->bcmdCancelClick();
                }
            });
            list->bcmdExcelClick();
            QVERIFY(seen);
            QVERIFY(!memo);
            QVERIFY(titles);
        }
        Host host;
        host.top.show();
        DataGrid *grid = host.list->rdgOffice();
        // A new list restores the stored layout: MEMBERS is at visual position 0 and FAX is
        // hidden.
        QCOMPARE(grid->horizontalHeader()->logicalIndex(0), grid->gridModel()->columnOfField(QStringLiteral("MEMBERS")));
        QVERIFY(grid->isColumnHidden(grid->gridModel()->columnOfField(QStringLiteral("FAX"))));
    }

    void registeredAsView1()
    {
        // Registering adds the view under ViewOffices; it is removed at the end so no other code
        // sees the registration.
        register_organisation_views();
        QVERIFY(has_view(ViewOffices));
        QWidget panel;
        // The factory builds the view as a child of panel, and unique_ptr deletes it before panel
        // goes away.
        std::unique_ptr<QWidget> view(view_factory(ViewOffices)(&panel, ViewOffices));
        QCOMPARE(view->objectName(), view_object_name(ViewOffices));
        unregister_view(ViewOffices);
    }

    void screenshot()
    {
        Host host;
        host.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.top));
        // Selects o1 so the edit panel shows a filled row in the picture.
        QVERIFY(host.list->fqrOffice()->locate(QStringLiteral("OID"), QStringLiteral("o1")));
        QVERIFY(save_shot(&host.top, QStringLiteral("organisation_office_list.png")));
    }
};

QTEST_MAIN(TestOfficeList)
#include "tst_office_list.moc"
