/*
 * Qt Test suite that checks the member list's query and list window against a MariaDB test
 * database. initTestCase opens the data module and inserts the fixture members once, and every
 * later slot shares that database. labelAddresses and insertAndPost delete the addr rows they add,
 * because later slots count the nine fixture names. setUser fixes the session identity and scope
 * before a list is built. init clears recorded dialog messages and removes address.ini, which
 * scopesAndSearches writes. cleanupTestCase clears any clock override and closes the module.
 */
#include "member_fixture.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "base/profile_file.h"
#include "data/login.h"
#include "members/member_query.h"
#include "printing/labels/label_printouts.h"
#include "printing/pdf_reader.h"
#include "printing/print_dispatch.h"
#include "printing/print_rows.h"
#include "printing/report/report_preview.h"
#include "settings/print_setup.h"
#include "members/windows/member_list.h"
#include "platform/program_folder.h"
#include "shell/view_registry.h"
#include "telephony/telephony_state.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_model.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The member list's query on MariaDB: data scope, quick search, index tabs
// (Hangul ranges by the server's collation), the first-rows limit, sorting
// by title, and the rules of new and stored member rows.
class TestMemberQuery : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // Program folder the data module is opened with in initTestCase.
    TempProgramFolder m_home;
    // Data module shared by all slots; its settings, forms and telephony state are changed through
    // it.
    ConnectedDataModule m_dm;

    // Sets a fixed session user with the given access mode. The owner name, team, user id and
    // office id set here are the values insertAndPost later expects on a posted row.
    void setUser(int mode)
    {
        SessionUser &u = m_dm->settings().user;
        u.NAME = QStringLiteral("김철수");
        // The owner name follows NAME, so owner-scoped conditions filter on the same text as the
        // DDNAME checks.
        u.ownerName = u.NAME;
        u.SOSOCK = QStringLiteral("1팀");
        u.USERID = QStringLiteral("kcs");
        u.OFFICEID = QStringLiteral("office1");
        u.AccessMode = mode;
        u.WRITEOK = u.DELETEOK = u.READOK = 1;
        u.DUTY = 1;
    }

private slots:
    void initTestCase()
    {
        // Requires a reachable test database before the data module is opened.
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        QString error;
        // Fixture rows are inserted once for the whole run, so each slot sees the same nine
        // members.
        QVERIFY2(insert_members(m_db.db(), fixture_members(), &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        // Clears the override here too, because a failed QVERIFY in insertAndPost returns before
        // its own clearOverride.
        Clock::clearOverride();
        m_dm.close();
    }
    void init()
    {
        // Resets recorded dialogs so quoteAndBackslash's empty-messages check sees only its own
        // messages.
        dialogs::reset();
        // Removes the settings file that scopesAndSearches writes, so a stored first-rows value
        // does not carry into the next slot.
        QFile::remove(system_path(QStringLiteral("address.ini")));
    }

    void statementLines()
    {
        // Checks the statement lines build returns, in order: select, from, where, order and an
        // optional limit.
        MemberQuery q(m_db.db());
        SessionUser u;
        u.NAME = QStringLiteral("김철수");
        u.AccessMode = AccessAll;
        const QString select = member_select_line(m_db.db());
        QVERIFY(select.startsWith(QStringLiteral("SELECT addr.ID, addr.OID, ")));
        // Without an open database the select line falls back to selecting every column.
        QCOMPARE(member_select_line(QSqlDatabase()), QStringLiteral("SELECT * "));
        // With all-rows access and a limit of 0 the where line is empty and no LIMIT line is
        // added.
        QCOMPARE(q.build(std::nullopt, std::nullopt, true, u, 0, 1),
                 (QStringList{select, "FROM addr ", "", "ORDER BY name, ID"}));
        u.AccessMode = AccessOwnRows;
        q.clearSearch(u);
        // Under own-rows access the cleared search filters on DDNAME using the user's NAME.
        QCOMPARE(q.build(std::nullopt, std::nullopt, true, u, 0, 1),
                 (QStringList{select, "FROM addr ", " WHERE (DDNAME = '김철수') AND DDNAME = '김철수' ",
                              "ORDER BY name, ID"}));
        // A condition replaces the current one; none keeps it.
        q.build(QStringLiteral(" NAME = 'x'"), QStringLiteral("ORDER BY OFFICE DESC"), false, u, 0, 1);
        // With the third argument false, the given condition is stored without the own-rows DDNAME
        // filter.
        QCOMPARE(q.conditionText(), QStringLiteral("WHERE (  NAME = 'x' ) "));
        // A later build with no condition or order reuses the stored ones. ID is appended in the
        // same direction as the tie-break, and limit 5 adds a "LIMIT 5" line.
        QCOMPARE(q.build(std::nullopt, std::nullopt, false, u, 5, 1),
                 (QStringList{select, "FROM addr ", "WHERE (  NAME = 'x' ) ", "ORDER BY OFFICE DESC, ID DESC",
                              "LIMIT 5"}));
        // Tab 2 is a closed range between two Hangul letters, while tab 15 is open-ended upward.
        QCOMPARE(index_tab_condition("NAME", 2), QStringLiteral(" NAME >= '가' AND NAME <= '나'"));
        QCOMPARE(index_tab_condition("NAME", 15), QStringLiteral(" NAME >= '하'"));
        // Tab 26 matches names starting with k in either case.
        QCOMPARE(index_tab_condition("NAME", 16 + 10), QStringLiteral(" NAME LIKE 'k%' OR NAME LIKE 'K%'"));
        // The tab list has kIndexTabCount entries for the argument given.
        QCOMPARE(member_index_tabs("100").size(), kIndexTabCount);
    }

    // Members entered in the program print on address labels: the label
    // columns come through the list's query, derived where the row leaves
    // them empty (home address, else the cooperative's with its postal
    // code); a stored label address wins; a member with no address at all
    // prints no label.
    void labelAddresses()
    {
        // All-rows access, so every label row below is visible.
        setUser(AccessAll);
        // Cooperative row whose postal code and address lab-2 must inherit on its label.
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO office (OID, OFFICE, ZIP, ADDR, ADDRETC) VALUES "
                           "('lab-o', '라벨조합', '34141', '대전 유성구 대학로 99', '창업관 3층')")));
        // lab-1 has a home address, lab-2 has only its cooperative, and lab-4 has neither, so
        // lab-4 prints no label.
        QVERIFY(
            m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, ADDR, ADDRETC, OFFICEOID, DDNAME) VALUES "
                                     "('lab-1', '라벨가정', '서울 마포구 월드컵로 10', '2층', '', '김철수'), "
                                     "('lab-2', '라벨직장', '', '', 'lab-o', '김철수'), "
                                     "('lab-4', '라벨없음', '', '', '', '김철수')")));
        // lab-3 has a home address plus stored label columns; the stored ones must win, so its
        // ADDR text must not print.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, ADDR, PRN_ADR, ADD11, ZIP1, DDNAME) VALUES "
            "('lab-3', '라벨옮김', '다른 주소', '집', '부산 해운대구 센텀로 5', '48058', '김철수')")));
        // The second print setup entry gets a label height of 113 and is saved before label
        // printouts are registered.
        PrintSetup setup;
        load_print_setup(setup);
        setup.entries[1].lab_height = 113;
        QVERIFY(save_print_setup(setup));
        register_label_printouts();
        QList<report::ReportJob> jobs;
        // Collects each report job sent to preview so it can be rendered to PDF below.
        report::set_preview_hook([&](const report::ReportJob &job) { jobs.append(job); });

        MemberList list;
        list.show();
        // Waits up to 30 seconds for the list's opening search before running a new one.
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        // Narrows the list to the four label rows.
        list.openMembers(QStringLiteral("NAME LIKE '라벨%'"), std::nullopt, true);
        QCOMPARE(names_of(list.records()).size(), 4);
        print_members(nullptr, member_search_of(*list.records(), {}), 2, PrintTarget::All);
        // Printing runs as a long read; waits up to 60 seconds for it to end.
        QVERIFY(QTest::qWaitFor([] { return !long_read::running(); }, 60000));
        // Removes the hook so later previews are not collected.
        report::set_preview_hook({});
        QCOMPARE(jobs.size(), 1);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        QVERIFY(report::render_job_pdf(jobs.first(), pdf).ok);
        QString text = pdf_text(pdf);
        // Strips all whitespace, so "서울 마포구 월드컵로 10" is found as "서울마포구월드컵로10", matching the
        // expected strings.
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const char *expected :
             {"라벨가정", "서울마포구월드컵로10", "2층", "라벨직장", "대전유성구대학로99", "창업관3층",
              "34141", "라벨옮김", "부산해운대구센텀로5", "48058"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // lab-3's own ADDR is absent because its stored label address was used.
        QVERIFY(!text.contains(QStringLiteral("다른주소")));
        // lab-4 has no address at all, so even its name is missing from the labels.
        QVERIFY(!text.contains(QStringLiteral("라벨없음")));
        // The stored row keeps its own columns empty.
        QCOMPARE(m_db.db().isOpen(), true);
        QSqlQuery q(m_db.db());
        // MariaDB's CONCAT yields NULL if any column is NULL, and a null value reads as an empty
        // string. The check therefore passes whether the columns are empty or NULL, but fails if
        // any value was written back.
        QVERIFY(q.exec(
            QStringLiteral("SELECT CONCAT(PRN_ADR, ADD11, ADD21, ZIP2) FROM addr WHERE OID = 'lab-2'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString());
        // A long list is read by key page by page: its far rows carry the
        // derived columns too.
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO addr (OID, NAME, ADDR, OFFICEOID) SELECT CONCAT('lab-x', seq), "
                           "CONCAT('라벨대량', LPAD(seq, 4, '0')), '', 'lab-o' FROM seq_1_to_900")));
        list.openMembers(QStringLiteral("NAME LIKE '라벨%'"), std::nullopt, true);
        // Waits for the row count of the now larger list.
        QTRY_VERIFY(list.records()->isCountKnown());
        // The list is read page by page rather than all at once.
        QVERIFY(list.records()->isWindowed());
        // Under name order the last row is 라벨직장, so moving there reads a far page.
        QVERIFY(list.records()->last());
        QCOMPARE(list.records()->text(QStringLiteral("NAME")), QStringLiteral("라벨직장"));
        // Row 0 is 라벨가정 and rows 1 to 900 are the bulk rows, so row 800 is a bulk row with only
        // the cooperative address to derive from.
        QVERIFY(list.records()->setCurrentRow(800));
        QCOMPARE(list.records()->text(QStringLiteral("PRN_ADR")), QStringLiteral("직"));
        QCOMPARE(list.records()->text(QStringLiteral("ADD21")), QStringLiteral("대전 유성구 대학로 99"));
        // Removes every row this slot added, so later slots see only the fixtures.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID LIKE 'lab-%'")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM office WHERE OID = 'lab-o'")));
    }

    // Rows of the list over the three scopes and the ways to search.
    void scopesAndSearches_data()
    {
        // Each row gives an access mode, an action, and the names the list must show.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        // Modes 0, 1 and 2 see the all, own and team lists respectively.
        const QStringList all{"가나다", "강감찬", "나비", "하늘", "홍길동", "kim", "Kang", "Lee", "O'Brien\\Jr"};
        const QStringList own{"가나다", "나비", "홍길동", "Kang", "O'Brien\\Jr"};
        const QStringList team{"가나다", "하늘", "홍길동", "Kang", "Lee", "O'Brien\\Jr"};
        auto row = [](int mode, const char *action, const QStringList &names) {
            QTest::addRow("mode %d %s", mode, action) << mode << QString::fromUtf8(action) << names;
        };
        row(0, "none", all);
        row(0, "quick", {"가나다", "나비", "Lee"});
        row(0, "ㄱ", {"가나다", "강감찬"});
        row(0, "ㅎ", {"하늘", "홍길동"});
        row(0, "K", {"kim", "Kang"});
        // Limited rows come in sort order, case-insensitive and Latin names before Hangul: Kang,
        // kim, Lee.
        row(0, "first3", {"Kang", "kim", "Lee"});
        row(1, "none", own);
        row(1, "quick", {"가나다", "나비"});
        row(1, "ㄱ", {"가나다"});
        row(1, "ㅎ", {"홍길동"});
        row(1, "K", {"Kang"});
        row(1, "first3", {"Kang", "O'Brien\\Jr", "가나다"});
        row(2, "none", team);
        row(2, "quick", {"가나다", "Lee"});
        row(2, "ㄱ", {"가나다"});
        row(2, "ㅎ", {"하늘", "홍길동"});
        row(2, "K", {"Kang"});
        row(2, "first3", {"Kang", "Lee", "O'Brien\\Jr"});
    }
    void scopesAndSearches()
    {
        QFETCH(int, mode);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        setUser(mode);
        // "first3" limits the opening list to three rows; every other action opens all rows.
        m_dm->settings().list_starting_maxlist = action == QLatin1String("first3") ? QStringLiteral("3") : kAllRowsTab;
        ProfileFile ini(system_path(QStringLiteral("address.ini")));
        // The same value is written to address.ini, which init removes before the next slot.
        ini.writeString(QStringLiteral("USER_INFO"), QStringLiteral("list_starting_maxlist"),
                        m_dm->settings().list_starting_maxlist);
        QVERIFY(ini.save());
        MemberList list;
        list.resize(1200, 800);
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->isOpen());
        auto *tabs = list.findChild<QTabBar *>(QStringLiteral("tsIndex"));
        QVERIFY(tabs);
        if (action == QLatin1String("quick")) {
            list.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("한빛"));
            // A quick search leaves the index tabs on the blank tab.
            list.searchByInputs();
            QCOMPARE(tabs->currentIndex(), kIndexTabBlank);
        } else if (action != QLatin1String("none") && action != QLatin1String("first3")) {
            // Finds the tab by its text; letter tabs come after the first two.
            const int tab = member_index_tabs(QString()).indexOf(action);
            QVERIFY(tab > 1);
            list.selectIndexTab(tab);
            QCOMPARE(tabs->currentIndex(), tab); // the clicked tab stays selected
        }
        QStringList names = names_of(list.records());
        // Only the limited list has a fixed order to compare; the others are sorted on both sides.
        if (action != QLatin1String("first3")) {
            std::sort(names.begin(), names.end());
            std::sort(expected.begin(), expected.end());
        } else {
            // The opening limit selects the first-rows tab, and its text is the limit.
            QCOMPARE(tabs->currentIndex(), kIndexTabFirstRows);
            QCOMPARE(tabs->tabText(kIndexTabFirstRows), QStringLiteral("3"));
            QCOMPARE(list.lastStatementLines().last(), QStringLiteral("LIMIT 3"));
        }
        QCOMPARE(names, expected);
        // Returns to all-rows access for the slots that follow.
        setUser(0);
    }

    // Quotes and backslashes typed into the search reach MariaDB as text.
    void quoteAndBackslash()
    {
        setUser(0);
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        list.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("o'brien\\j"));
        // Builds the quick-search condition from the typed text with the database connection. The
        // quote and backslash must match literally, found here as part of "O'Brien\Jr" regardless
        // of case.
        QVERIFY(list.openMembers(quick_search_condition(m_db.db(), {QStringLiteral("o'brien\\j"), {}, {}, {}})));
        QCOMPARE(names_of(list.records()), QStringList{QStringLiteral("O'Brien\\Jr")});
        // No error dialog was raised by the search.
        QVERIFY(dialogs::messages().isEmpty());
        // A '%' typed keeps its meaning.
        QVERIFY(list.openMembers(quick_search_condition(m_db.db(), {QStringLiteral("한%조합"), {}, {}, {}})));
        QCOMPARE(names_of(list.records()).size(), 3);
    }

    // Title clicks: the default sort field flips to descending first; another
    // column sorts in the direction last used; the marks follow.
    void sortToggle()
    {
        setUser(0);
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        GridModel *model = list.grid()->gridModel();
        const int name = model->columnOfField(QStringLiteral("NAME"));
        const int office = model->columnOfField(QStringLiteral("OFFICE"));
        // The default sort field starts ascending, marked ▲.
        QCOMPARE(model->headerData(name, Qt::Horizontal).toString(), QStringLiteral("이름 [▲]"));
        // Emits the header's click signal directly; the first click on the default field sorts
        // descending.
        list.grid()->horizontalHeader()->sectionClicked(name);
        QCOMPARE(model->headerData(name, Qt::Horizontal).toString(), QStringLiteral("이름 [▼]"));
        QCOMPARE(list.lastStatementLines().last(), QStringLiteral("ORDER BY NAME DESC, ID DESC"));
        // Descending by name puts the last Hangul name first.
        QCOMPARE(names_of(list.records()).first(), QStringLiteral("홍길동"));
        list.rdgDataTitleClick(name);
        QCOMPARE(model->headerData(name, Qt::Horizontal).toString(), QStringLiteral("이름 [▲]"));
        // Ascending puts the Latin names first, so Kang leads.
        QCOMPARE(names_of(list.records()).first(), QStringLiteral("Kang"));
        list.rdgDataTitleClick(office);
        // Sorting by another column removes the mark from NAME.
        QCOMPARE(model->headerData(name, Qt::Horizontal).toString(), QStringLiteral("이름"));
        // The new column starts in the direction last used, here ascending.
        QCOMPARE(model->headerData(office, Qt::Horizontal).toString(), QStringLiteral("소속 [▲]"));
        list.rdgDataTitleClick(office);
        QCOMPARE(model->headerData(office, Qt::Horizontal).toString(), QStringLiteral("소속 [▼]"));
        QCOMPARE(list.lastStatementLines().last(), QStringLiteral("ORDER BY OFFICE DESC, ID DESC"));
        // The stored sort comes back in a new list.
        MemberList again;
        again.show();
        QTRY_VERIFY_WITH_TIMEOUT(!again.isSearching(), 30000);
        QCOMPARE(again.lastStatementLines().last(), QStringLiteral("ORDER BY OFFICE DESC, ID DESC"));
        // A dragged column: the next title click only saves the layout.
        list.grid()->horizontalHeader()->moveSection(3, 5);
        list.rdgDataTitleClick(name);
        QCOMPARE(list.query().sortField(), QStringLiteral("OFFICE"));
        QVERIFY(QFile::exists(system_path(QStringLiteral("griddata.ini"))));
    }

    // A new row's defaults, the phone format and owner columns at post, and
    // the call log linked to the stored member.
    void insertAndPost()
    {
        setUser(0);
        // Fixes the clock, so the new row's OID and dates can be checked against known values.
        Clock::setOverride(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        // Enables call-log linking at post; reset at the end of the slot.
        telephony_state(*m_dm).cti.autorun = 1;
        m_dm->settings().is_ddname_autoadd = 1;
        // Two unlinked call-log rows; only c1's number matches the member posted below.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO cti (OID, TELNO, ADDROID, CSTIME) VALUES "
                                         "('c1', '010)9876-5432', '', '2026-03-01 10:00:00'), "
                                         "('c2', '010)5555-0000', '', '2026-03-01 11:00:00')")));
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        RecordSet *rs = list.records();
        // Appending fills the defaults checked next.
        QVERIFY(rs->append());
        const QString oid = rs->text(QStringLiteral("OID"));
        // The OID is the clock's date and time as two six-digit groups separated by colons,
        // followed by six more digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^260304:050607:\\d{6}$")).match(oid).hasMatch(), qPrintable(oid));
        QCOMPARE(rs->text(QStringLiteral("DDNAME")), QStringLiteral("김철수"));
        QCOMPARE(rs->text(QStringLiteral("SOSOCK")), QStringLiteral("1팀"));
        QCOMPARE(rs->text(QStringLiteral("WDATE")), QStringLiteral("2026-03-04"));
        rs->setValue(QStringLiteral("NAME"), QStringLiteral("새회원"));
        // Digits are typed; at post they are stored as format_phone's form, "010)9876-5432", which
        // is c1's TELNO.
        rs->setValue(QStringLiteral("HPHONE"), QStringLiteral("01098765432"));
        rs->setValue(QStringLiteral("TEL1"), QStringLiteral("0212345678"));
        rs->setValue(QStringLiteral("AGE"), 41);
        QVERIFY2(rs->post(), qPrintable(rs->lastError()));
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT HPHONE, TEL1, USERLV, USERID, OFFICEID, EDATE, DDNAME FROM addr WHERE OID = '%1'").arg(oid)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), format_phone(QStringLiteral("01098765432")));
        QCOMPARE(q.value(0).toString(), QStringLiteral("010)9876-5432"));
        QCOMPARE(q.value(1).toString(), format_phone(QStringLiteral("0212345678")));
        QCOMPARE(q.value(2).toString(), QStringLiteral("5"));
        // The user id and office id come from the session user at post.
        QCOMPARE(q.value(3).toString(), QStringLiteral("kcs"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("office1"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("2026-03-04"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("김철수"));
        // Ordered by OID so c1 is read first.
        QVERIFY(q.exec(QStringLiteral("SELECT OID, ADDROID, NAME, AGE FROM cti ORDER BY OID")));
        QVERIFY(q.next());
        // c1 now points to the new member and carries its name and age.
        QCOMPARE(q.value(1).toString(), oid);
        QCOMPARE(q.value(2).toString(), QStringLiteral("새회원"));
        QCOMPARE(q.value(3).toInt(), 41);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QString()); // another number stays unlinked

        // The mark toggles through a post of the row.
        QVERIFY(rs->locate(QStringLiteral("OID"), oid));
        // Each toggle posts the row: SELEC becomes "☞" and then two spaces.
        QVERIFY(list.toggleMark());
        QVERIFY(q.exec(QStringLiteral("SELECT SELEC FROM addr WHERE OID = '%1'").arg(oid)) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("☞"));
        QVERIFY(list.toggleMark());
        QVERIFY(q.exec(QStringLiteral("SELECT SELEC FROM addr WHERE OID = '%1'").arg(oid)) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("  "));
        // Removes the new member so later counts stay at nine.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID = '%1'").arg(oid)));
        telephony_state(*m_dm).cti.autorun = 0;
        Clock::clearOverride();
    }

    // The main window's refresh of an open list clears its search and
    // registers the list as the open member list.
    void viewRegistration()
    {
        setUser(0);
        // Registers the member views so the factory and refresher below can be looked up.
        register_member_views();
        QWidget panel;
        QWidget *view = view_factory(ViewMemberList)(&panel, ViewMemberList);
        QCOMPARE(view->objectName(), QStringLiteral("frmListdata"));
        // The data module keeps a pointer to the open list; it becomes null once the view is
        // deleted.
        QCOMPARE(m_dm->forms().frmListdata.data(), view);
        auto *list = qobject_cast<MemberList *>(view);
        list->show();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 30000);
        list->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("한빛"));
        // The quick search narrows the list to three rows.
        list->searchByInputs();
        QCOMPARE(names_of(list->records()).size(), 3);
        // The refresher clears the search, bringing back all nine rows and an empty name field.
        view_refresher(ViewMemberList)(view);
        QCOMPARE(names_of(list->records()).size(), 9);
        QCOMPARE(list->findChild<QLineEdit *>(QStringLiteral("edName"))->text(), QString());
        // A caller handed to the list by the data module.
        MemberSummary who;
        who.OID = QStringLiteral("m05");
        // Opening a caller by OID shows only that member in the list.
        m_dm->openMemberInList(who);
        QCOMPARE(names_of(list->records()), QStringList{QStringLiteral("홍길동")});
        // Deleting the view must clear the data module's pointer to it.
        delete view;
        QVERIFY(m_dm->forms().frmListdata.isNull());
    }
};

// Creates the application and runs the private slots in declaration order, which the shared
// database state relies on.
QTEST_MAIN(TestMemberQuery)
#include "tst_member_query.moc"
