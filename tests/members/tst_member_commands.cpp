/*
 * Drives the member list window's commands end to end against a real test database, as a user
 * limited to his own rows. Before each slot init() rebuilds the addr table and resets the shared
 * session user's rights and access mode. The slot then opens a fresh list window through
 * openList() and acts on it by clicks or by the list's public calls. It checks the outcome with
 * direct SQL through count(), field() and keysWhere(). ModalAnswerer callbacks and the dialogs
 * helpers answer modal windows and message boxes, and relays placed between the data module and
 * the server hold or drop answers to test writes whose outcome the program cannot see.
 */
#include "member_fixture.h"
#include "support/answer_drop_relay.h"
#include "support/held_execution.h"

#include "data/db_helpers.h"
#include "data/data_module.h"
#include "data/long_read.h"
#include "members/windows/member_list.h"
#include "members/windows/record_editor.h"
#include "members/windows/small_dialogs.h"
#include "messaging/windows/message_composer.h"
#include "platform/program_folder.h"
#include "settings/program_settings.h"
#include "base/codepage.h"
#include "base/profile_file.h"
#include "support/screenshots.h"
#include "telephony/call_record.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/unregistered_number_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/excel_export.h"

#include <QAction>
#include <QCheckBox>
#include <QLCDNumber>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace quorvic;
using namespace qtest;

// The member list's commands (delete by scope, marks, messages, export,
// print, settings) and its telephony entries, against the test database as
// a user who sees only his own rows.
class TestMemberCommands : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // Folder passed to the data module on open and to point_at_test_db; exportCommand also writes
    // its stub program and its export file here.
    TempProgramFolder m_home;
    // Declared before m_host, so in reverse destruction order the list window goes before the data
    // module it works with.
    ConnectedDataModule m_dm;
    std::unique_ptr<MemberListHost> m_host;
    // Borrowed from m_host and never deleted here; set to null whenever m_host is reset outside
    // openList.
    MemberList *m_list = nullptr;

    // A reference into the shared settings, so rights changed through it take effect in the next
    // list window that is opened.
    SessionUser &user() { return m_dm->settings().user; }

    // Returns -1 when the query fails or gives no row, so a broken condition can never pass a
    // comparison with 0. The condition is pasted into the SQL as it stands, so callers pass only
    // fixed text.
    int count(const QString &where)
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM addr WHERE ") + where) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // Reads one column of one row: the key is bound as a value, while the column name is pasted
    // into the statement.
    QString field(const QString &oid, const QString &column)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT %1 FROM addr WHERE OID = ?").arg(column));
        q.addBindValue(oid);
        if (!q.exec() || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }

    // A fresh list window over the fixture rows.
    void openList()
    {
        // Destroys the old window before the new one is built, so two member lists never exist at
        // the same time.
        m_host.reset();
        m_host = std::make_unique<MemberListHost>(QSize(1200, 760), true);
        m_list = m_host->list;
        QVERIFY(QTest::qWaitForWindowExposed(&m_host->window));
        // Waits up to 30 s for the list's first search to end; every test reads the record set
        // only after this.
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QVERIFY(m_list->records()->isOpen());
    }

private slots:
    void initTestCase()
    {
        // The data module opens once for the whole run on the test folder and database; every slot
        // shares it and its session user.
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        // Grants every right and limits rows to the user's own. The delete tests' counts match
        // ownership on DDNAME against this owner name.
        user().WRITEOK = user().DELETEOK = user().DUTY = user().READOK = 1;
        user().NAME = QStringLiteral("김철수");
        user().ownerName = QStringLiteral("김철수");
        user().USERID = QStringLiteral("kcs");
        user().AccessMode = AccessOwnRows;
    }
    void cleanupTestCase()
    {
        m_host.reset();
        m_dm.close();
    }
    void init()
    {
        // Forgets message boxes recorded and answers queued by an earlier slot, so last_message()
        // and messages() see only this slot's.
        dialogs::reset();
        m_host.reset();
        m_list = nullptr;
        // Slots lower DUTY and DELETEOK and switch AccessMode; they are restored here, while
        // READOK keeps its value from initTestCase.
        user().DUTY = user().DELETEOK = user().WRITEOK = 1;
        user().AccessMode = AccessOwnRows;
        // commandsActOnShownRows stores other first-rows counts; saving the all-rows tab back
        // makes every later slot open on its whole scope.
        m_dm->settings().list_starting_maxlist = kAllRowsTab;
        save_list_settings(m_dm->settings());
        // The table is rebuilt before every slot, so one slot's deletes and marks never reach the
        // next.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
        QString error;
        QList<MemberRow> rows = fixture_members();
        // Adds x0..x29 with two-digit numbered names. Even i belong to the session user (15 rows)
        // and odd i to another owner; i divisible by 3 carries the mark ☞ (10 rows, 5 of them the
        // user's: x0, x6, x12, x18, x24). Phones run from 010)7000-1000 to 010)7000-1029.
        for (int i = 0; i < 30; ++i)
            rows.append({QStringLiteral("x%1").arg(i), QStringLiteral("회원%1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("새싹협동조합"), i % 2 ? "이영희" : "김철수", "1팀",
                         QStringLiteral("010)7000-%1").arg(1000 + i), i % 3 == 0 ? QStringLiteral("☞") : QString()});
        QVERIFY2(insert_members(m_db.db(), rows, &error), qPrintable(error));
        // Gives m02 a TEL2 and m04 a TEL3 ending in 555-1234, which findByPhoneMatches must find
        // outside the mobile column.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET TEL2 = '02)555-1234' WHERE OID = 'm02'")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET TEL3 = '031)555-1234' WHERE OID = 'm04'")));
        // Runs only when the data module holds an object; clears any caller an earlier slot left
        // remembered.
        if (m_dm.get())
            telephony_state(*m_dm).pendingCaller = PendingCaller();
    }
    void cleanup()
    {
        // The list window goes after each slot, so no window or timer of one slot survives into
        // the next.
        m_host.reset();
        m_list = nullptr;
    }

    // ------------------------------------------------------------ telephony

    // A number found among several members' numbers, also outside the
    // user's scope: the list holds the matches only, the blank index tab.
    void findByPhoneMatches()
    {
        openList();
        // The editor opens at once on the first match; it is closed unchanged.
        QString edited;
        // The editor is modal and opens inside findByPhone, so this callback reads the current
        // row's name while it is up and closes it unchanged.
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *editor = qobject_cast<RecordEditor *>(w)) {
                edited = m_list->records()->text(QStringLiteral("NAME"));
                editor->bcmdCloseClick();
            }
        });
        // The fragment matches the TEL2 and TEL3 numbers set in init, so the search looks beyond
        // HPHONE and beyond the own-rows scope.
        m_list->findByPhone(QStringLiteral("555-1234"));
        QCOMPARE(edited, QStringLiteral("강감찬"));
        RecordSet *rs = m_list->records();
        // Both matches in this order; the first is the current row and the one the editor opened
        // on.
        QCOMPARE(names_of(rs), (QStringList{QStringLiteral("강감찬"), QStringLiteral("하늘")}));
        QCOMPARE(rs->currentRow(), 0);
        QCOMPARE(m_list->findChild<QTabBar *>(QStringLiteral("tsIndex"))->currentIndex(), kIndexTabBlank);
        // A known number never brings up the unregistered-number dialog.
        QVERIFY(!DataModule::instance()->forms().frmCtiNew);
    }

    // No member has the number: the unregistered-number dialog shows it; a
    // quote in the number is only text.
    void findByPhoneUnknown_data()
    {
        // The quote and backslash rows must neither break the search statement nor widen it; the
        // backslash is one literal character in the C++ string.
        QTest::addColumn<QString>("number");
        QTest::newRow("plain") << QStringLiteral("0299990000");
        QTest::newRow("quote") << QStringLiteral("02'9) OR 1=1 -- ");
        QTest::newRow("backslash") << QStringLiteral("02\\'99");
    }
    void findByPhoneUnknown()
    {
        QFETCH(QString, number);
        openList();
        m_list->findByPhone(number);
        RecordSet *rs = m_list->records();
        // An open, empty record set shows the number was taken as text: a broken statement would
        // leave an error, and OR 1=1 would return rows.
        QVERIFY2(rs->isOpen(), qPrintable(rs->lastError()));
        QVERIFY(rs->isEmpty());
        // QPointer follows the dialog and turns null once it is deleted after Cancel.
        QPointer<QWidget> dialog = DataModule::instance()->forms().frmCtiNew;
        QVERIFY(dialog);
        auto *cti = qobject_cast<UnregisteredNumberDialog *>(dialog.data());
        QVERIFY(cti && cti->isVisible() && !cti->isModal());
        QCOMPARE(cti->number(), number);
        cti->findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
        QTRY_VERIFY(!dialog);
        // Besides deleting the dialog, the data module forgets it.
        QVERIFY(!DataModule::instance()->forms().frmCtiNew);
    }

    // While any widget is registered as the open editor, findByPhone refuses with a message and
    // runs no search, so the statement stays the same.
    void findByPhoneWhileEditorOpen()
    {
        openList();
        QWidget editor;
        // Registers a local widget as the open editor.
        DataModule::instance()->forms().frmEditdata = &editor;
        const QString before = m_list->records()->statement();
        m_list->findByPhone(QStringLiteral("555"));
        // Cleared right after the call, before any check can return early, so the data module
        // never keeps a pointer to the local widget.
        DataModule::instance()->forms().frmEditdata = nullptr;
        QCOMPARE(dialogs::last_message(), QStringLiteral("현재 고객의 상세정보가 열려 있습니다. \n상세 화면을 종료 하신 "
                                                         "후 다시 사용해 주세요 ! "));
        QCOMPARE(m_list->records()->statement(), before);
    }

    // "신규등록" twice: two rows named from the counter, the number in TEL2
    // or HPHONE by its first digits, the caller remembered for the editor.
    void unregisteredNumberAppends()
    {
        openList();
        RecordSet *rs = m_list->records();
        // Each step: the number dialled, the name the counter gives, and the column the number's
        // prefix picks, 02 for TEL2 and 010 for HPHONE.
        struct Step { QString number, name, column; };
        const QList<Step> steps{{QStringLiteral("0299990000"), QStringLiteral("미확인_0001"), QStringLiteral("TEL2")},
                                {QStringLiteral("01099990000"), QStringLiteral("미확인_0002"), QStringLiteral("HPHONE")}};
        for (const Step &step : steps) {
            m_list->findByPhone(step.number);
            auto *cti = qobject_cast<UnregisteredNumberDialog *>(DataModule::instance()->forms().frmCtiNew.data());
            QVERIFY(cti);
            // Only the first pass saves a screenshot of the dialog.
            if (step.name.endsWith(QLatin1Char('1')))
                QVERIFY(qtest::save_shot(cti, QStringLiteral("frmCtiNew.png")));
            // New starts an insert in the list's own record set instead of saving a row directly.
            cti->findChild<QPushButton *>(QStringLiteral("bcmdNew"))->click();
            QCOMPARE(rs->state(), RecordState::Insert);
            QCOMPARE(rs->text(QStringLiteral("NAME")), step.name);
            QCOMPARE(rs->text(step.column), step.number);
            // The caller is remembered with the new row's key, so the editor opened later can
            // match the call to that row.
            const PendingCaller &pending = telephony_state(*m_dm).pendingCaller;
            QCOMPARE(pending.TELNO, step.number);
            QCOMPARE(pending.OID, rs->text(QStringLiteral("OID")));
            // A 100 ms single-shot timer is armed to open the editor. Stopping it and cancelling
            // the insert keeps the editor shut and the row unsaved, while the counter still
            // advances.
            QVERIFY(m_list->editTimer()->isActive());
            QVERIFY(m_list->editTimer()->isSingleShot());
            QCOMPARE(m_list->editTimer()->interval(), 100);
            m_list->editTimer()->stop();
            rs->cancel();
        }
        // Both appends count even though both inserts were cancelled.
        QCOMPARE(m_list->callerCounter(), 2);
    }

    // Without a member list the dialog only closes.
    void unregisteredNumberWithoutList()
    {
        // No list window is open, because init reset m_host, so frmListdata is null.
        QPointer<UnregisteredNumberDialog> cti = show_unregistered_number(QStringLiteral("0299990000"));
        QVERIFY(!DataModule::instance()->forms().frmListdata);
        // New must only close the dialog here; no row named from the counter reaches the table.
        cti->findChild<QPushButton *>(QStringLiteral("bcmdNew"))->click();
        QTRY_VERIFY(!cti);
        QCOMPARE(count(QStringLiteral("NAME LIKE '미확인%'")), 0);
    }

    // A number of up to 6 characters still fills the row but leaves the
    // caller unremembered.
    void appendCallerNumber_data()
    {
        // Up to six characters fill the row's column but set no pending caller; a single digit
        // fills neither column, so both must stay empty.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("pending");
        QTest::newRow("area 02") << QStringLiteral("0234567890") << QStringLiteral("TEL2") << true;
        QTest::newRow("mobile") << QStringLiteral("01012345678") << QStringLiteral("HPHONE") << true;
        QTest::newRow("short") << QStringLiteral("123456") << QStringLiteral("TEL2") << false;
        QTest::newRow("short mobile") << QStringLiteral("0101") << QStringLiteral("HPHONE") << false;
        QTest::newRow("one digit") << QStringLiteral("7") << QString() << false;
    }
    void appendCallerNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, column);
        QFETCH(bool, pending);
        openList();
        // Only TELNO is set; every other field of the call keeps its default.
        CallRecord call;
        call.TELNO = number;
        m_list->appendCallerNumber(call);
        RecordSet *rs = m_list->records();
        QCOMPARE(rs->state(), RecordState::Insert);
        // The counter starts again at 0001 in every fresh list window, which every data row relies
        // on.
        QCOMPARE(rs->text(QStringLiteral("NAME")), QStringLiteral("미확인_0001"));
        // Each of the two columns must hold the number only if it is the expected column, and be
        // empty otherwise.
        for (const QString &c : {QStringLiteral("HPHONE"), QStringLiteral("TEL2")})
            QCOMPARE(rs->text(c), c == column ? number : QString());
        QCOMPARE(telephony_state(*m_dm).pendingCaller.TELNO, pending ? number : QString());
        // Stopping the timer before cancelling keeps the editor from opening over a row that no
        // longer exists.
        m_list->editTimer()->stop();
        rs->cancel();
    }

    // The unknown-caller pop-up through the data module: the summary's
    // mobile number and its third telephone as TEL2; stored by a post.
    void appendUnknownCallerThroughDataModule()
    {
        openList();
        CallRecord call;
        // The spaces around the number are trimmed before it is remembered, as the pending check
        // further down shows.
        call.TELNO = QStringLiteral(" 0312345678 ");
        MemberSummary summary;
        summary.HPHONE = QStringLiteral("010-2222-3333");
        summary.TEL2 = QStringLiteral("02-000-0000");
        summary.TEL3 = QStringLiteral("031-234-5678");
        DataModule::instance()->appendCallerToList(call, summary);
        RecordSet *rs = m_list->records();
        QCOMPARE(rs->text(QStringLiteral("NAME")), QStringLiteral("미확인_0001"));
        QCOMPARE(rs->text(QStringLiteral("HPHONE")), summary.HPHONE);
        // The new row's TEL2 takes the summary's TEL3, not its TEL2.
        QCOMPARE(rs->text(QStringLiteral("TEL2")), summary.TEL3);
        QCOMPARE(telephony_state(*m_dm).pendingCaller.TELNO, QStringLiteral("0312345678"));
        const QString oid = rs->text(QStringLiteral("OID"));
        QCOMPARE(telephony_state(*m_dm).pendingCaller.OID, oid);
        // Timer stopped first, so no editor opens while the row is posted.
        m_list->editTimer()->stop();
        // The post stores the counter-named row under the key remembered with the caller.
        QVERIFY2(rs->post(), qPrintable(rs->lastError()));
        QCOMPARE(field(oid, QStringLiteral("NAME")), QStringLiteral("미확인_0001"));
        // A post forgets the caller.
        QVERIFY(telephony_state(*m_dm).pendingCaller.TELNO.isEmpty());
    }

    // By key, also outside the scope; the editor is opened by the timer.
    void openMemberByKey_data()
    {
        // Lookups ignore the own-rows scope. The quote row must match nothing rather than every
        // row; an unknown key also matches nothing.
        QTest::addColumn<QString>("oid");
        QTest::addColumn<bool>("bySummary");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("summary, other owner") << QStringLiteral("m02") << true << QStringList{QStringLiteral("강감찬")};
        QTest::newRow("oid") << QStringLiteral("m05") << false << QStringList{QStringLiteral("홍길동")};
        QTest::newRow("oid with quote") << QStringLiteral("m0' OR '1'='1") << false << QStringList();
        QTest::newRow("unknown") << QStringLiteral("zz") << true << QStringList();
    }
    void openMemberByKey()
    {
        QFETCH(QString, oid);
        QFETCH(bool, bySummary);
        QFETCH(QStringList, names);
        openList();
        // Two ways in: through the data module with a summary carrying only OID, or straight to
        // the list's key lookup.
        if (bySummary) {
            MemberSummary summary;
            summary.OID = oid;
            DataModule::instance()->openMemberInList(summary);
        } else {
            DataModule::instance()->memberList()->openMemberByOid(oid);
        }
        // The record set stays open even for the quoted key, so the key never broke the statement.
        QVERIFY2(m_list->records()->isOpen(), qPrintable(m_list->records()->lastError()));
        QCOMPARE(names_of(m_list->records()), names);
        // The timer is armed only when a member was found, and never for an empty result.
        QCOMPARE(m_list->editTimer()->isActive(), !names.isEmpty());
        if (!names.isEmpty()) {
            // The timer opens the editor on the member; it is closed unchanged.
            QString edited;
            // The callback is installed after the timer was armed; the timer fires only while QTRY
            // spins the event loop, so the editor cannot open unanswered.
            ModalAnswerer answer([&](QWidget *w) {
                if (auto *editor = qobject_cast<RecordEditor *>(w)) {
                    edited = m_list->records()->text(QStringLiteral("NAME"));
                    editor->bcmdCloseClick();
                }
            });
            QTRY_COMPARE_WITH_TIMEOUT(edited, names.first(), 30000);
        }
    }

    // ------------------------------------------------------------ deletes

    // Another workstation's connection to the same database.
    QSqlDatabase secondWorkstation()
    {
        const QString name = QStringLiteral("workstation2");
        // Reuses the named connection opened by an earlier slot instead of opening a second one
        // under the same name.
        return QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : m_db.openExtraConnection(name);
    }

    // The OIDs of the rows the list shows.
    QStringList shownKeys()
    {
        RecordSet *rs = m_list->records();
        // fetchAll first, so rowCount counts every row and not only the batch fetched so far.
        rs->fetchAll();
        QStringList keys;
        for (int r = 0; r < rs->rowCount(); ++r)
            keys << rs->value(r, QStringLiteral("OID")).toString();
        // Sorted to compare directly with keysWhere, which sorts the same way.
        keys.sort();
        return keys;
    }
    // A failing query gives an empty list; the condition "1" selects every row.
    QStringList keysWhere(const QString &where)
    {
        QSqlQuery q(m_db.db());
        QStringList keys;
        if (q.exec(QStringLiteral("SELECT OID FROM addr WHERE ") + where))
            while (q.next())
                keys << q.value(0).toString();
        keys.sort();
        return keys;
    }
    // A quick search the way a user runs it: the name typed, Enter.
    void quickSearch(const QString &name)
    {
        auto *edName = m_list->findChild<QLineEdit *>(QStringLiteral("edName"));
        edName->setText(name);
        // Enter in the name box starts the search as it would for a user; the wait covers its end.
        QTest::keyClick(edName, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
    }
    // A click into a quick-search box.
    void focusSearchBox(const char *name)
    {
        // The window is activated first so that setFocus can take effect in it.
        m_host->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_host->window));
        QWidget *box = m_list->findChild<QWidget *>(QLatin1String(name));
        // A combo box takes the focus in its line edit, which is what a click reaches.
        if (auto *combo = qobject_cast<QComboBox *>(box))
            box = combo->lineEdit();
        box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(box->hasFocus());
    }

    // Deleting and marking "every searched row" act on exactly the rows the
    // grid shows: a search box taking the focus afterwards changes nothing,
    // and the first-rows tab's rows are its first rows, not the whole scope.
    // Neither are members that another workstation enters between the
    // search and the command, one matching the search and one that sorts in
    // before the first rows; the question gives the number of rows shown.
    void commandsActOnShownRows_data()
    {
        // Columns: first-rows setting, whether to search, box to focus, whether to switch to the
        // first-rows tab, delete or mark, whether another desk inserts rows, rows expected on
        // screen.
        QTest::addColumn<QString>("firstRows");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QByteArray>("focusBox");
        QTest::addColumn<bool>("firstRowsTab");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("othersEnter");
        QTest::addColumn<int>("shown");
        // A search on the generated name prefix shows the user's 15 generated rows; focusing a box
        // afterwards must not change what the command acts on.
        QTest::newRow("search, phone box, delete")
            << kAllRowsTab << true << QByteArray("edTel") << false << true << false << 15;
        QTest::newRow("search, district box, mark")
            << kAllRowsTab << true << QByteArray("cbGu") << false << false << false << 15;
        QTest::newRow("search, staff box, delete")
            << kAllRowsTab << true << QByteArray("cbUser") << false << true << false << 15;
        // Without a search the first-rows tab shows 5 rows of the whole scope, and only those may
        // go.
        QTest::newRow("first rows, delete")
            << QStringLiteral("5") << false << QByteArray() << false << true << false << 5;
        QTest::newRow("first rows, mark")
            << QStringLiteral("5") << false << QByteArray() << false << false << false << 5;
        // The tab switch after the search wins: 7 first rows, not the 15 found.
        QTest::newRow("search, then first-rows tab, mark")
            << QStringLiteral("7") << true << QByteArray("edName") << true << false << false << 7;
        // Second workstation inserts after the grid was read; the command must still act on the
        // shown keys only.
        QTest::newRow("search, others enter, delete")
            << kAllRowsTab << true << QByteArray() << false << true << true << 15;
        QTest::newRow("search, others enter, mark")
            << kAllRowsTab << true << QByteArray() << false << false << true << 15;
        QTest::newRow("first rows, others enter, delete")
            << QStringLiteral("5") << false << QByteArray() << false << true << true << 5;
        QTest::newRow("first rows, others enter, mark")
            << QStringLiteral("5") << false << QByteArray() << false << false << true << 5;
    }
    void commandsActOnShownRows()
    {
        QFETCH(QString, firstRows);
        QFETCH(bool, search);
        QFETCH(QByteArray, focusBox);
        QFETCH(bool, firstRowsTab);
        QFETCH(bool, deleting);
        QFETCH(bool, othersEnter);
        QFETCH(int, shown);
        // Saved so the next list opens with this first-rows count; init writes the all-rows
        // default back.
        m_dm->settings().list_starting_maxlist = firstRows;
        QVERIFY(save_list_settings(m_dm->settings()));
        // All marks cleared, so every mark afterwards is the command's.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET SELEC = ''")));
        openList();
        if (search)
            quickSearch(QStringLiteral("회원"));
        if (!focusBox.isEmpty())
            focusSearchBox(focusBox.constData());
        if (firstRowsTab)
            m_list->selectIndexTab(kIndexTabFirstRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        // Taken before anyone else inserts, so it is exactly the set the grid shows.
        const QStringList keys = shownKeys();
        QCOMPARE(keys.size(), shown);
        if (othersEnter) {
            QString error;
            // new1 matches the search and belongs to the user; new2 has a name meant to sort
            // before the first rows. Neither is shown, so neither may be touched.
            QVERIFY2(insert_members(secondWorkstation(),
                                    {{"new1", "회원99", "새싹협동조합", "김철수", "1팀", "", ""},
                                     {"new2", "가가가", "", "김철수", "1팀", "", ""}},
                                    &error),
                     qPrintable(error));
        }
        // Every key before the command; what the command deleted is this list minus what remains.
        const QStringList before = keysWhere(QStringLiteral("1"));
        if (deleting) {
            // Yes is queued for the confirmation the searched-rows delete asks.
            dialogs::set_next_answer(QMessageBox::Yes);
            m_list->deleteRows(DeleteSearchedRows);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            // The question names the count shown, not the count a fresh query would find after the
            // inserts.
            QVERIFY2(dialogs::messages().value(0).contains(QStringLiteral(" %1건").arg(shown)),
                     qPrintable(dialogs::messages().value(0)));
            // Removing each remaining key leaves the deleted ones, which must be the shown keys
            // exactly.
            QStringList gone = before;
            for (const QString &k : keysWhere(QStringLiteral("1")))
                gone.removeOne(k);
            QCOMPARE(gone, keys);
        } else {
            // By the checks that follow, true marks the shown rows with ☞ and false clears them.
            m_list->N6Click(true);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            QCOMPARE(keysWhere(QStringLiteral("SELEC = '☞'")), keys);
            // With no rows added, unmarking must clear every mark the command set.
            if (!othersEnter) {
                m_list->N6Click(false);
                QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
                QVERIFY(keysWhere(QStringLiteral("SELEC = '☞'")).isEmpty());
            }
        }
        // Both rows entered by the other desk survive either command.
        if (othersEnter)
            QCOMPARE(keysWhere(QStringLiteral("OID LIKE 'new%'")), (QStringList{"new1", "new2"}));
    }

    // A completion mark set in the list's course page is counted in the
    // course's PASSCOUNT once it is stored, as the course window and the
    // record editor count it.
    void completionMarkInTheCoursePageRecountsTheCourse()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM education")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers")));
        // One course with 2 registered and 1 passed: m01 is enrolled with one ISPASS value, m02
        // already with the value written to m01 below.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO education (OID, ETITLE, REGCOUNT, PASSCOUNT) "
                                         "VALUES ('course1', '협동조합 기초', 2, 1)")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO edumembers (OID, ADDROID, EDUCATIONOID, ETITLE, ISPASS, EDATE) VALUES "
            "('en1', 'm01', 'course1', '협동조합 기초', '신청', '2026-01-02'), "
            "('en2', 'm02', 'course1', '협동조합 기초', '이수', '2026-01-02')")));
        openList();
        RecordSet *rs = m_list->records();
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("m01")));
        // Page 1 of pcMode shows the current member's enrolments, here m01's single one.
        m_list->findChild<QTabWidget *>(QStringLiteral("pcMode"))->setCurrentIndex(1);
        auto *grid = m_list->findChild<DataGrid *>(QStringLiteral("rdgEducation"));
        RecordSet *enrolments = grid->recordSet();
        QCOMPARE(names_of(enrolments).size(), 1);
        const QModelIndex cell = grid->model()->index(0, grid->columnOfField(QStringLiteral("ISPASS")));
        // Writes the same ISPASS value m02 holds, through the grid's model as an edit would.
        QVERIFY(grid->model()->setData(cell, QStringLiteral("이수"), Qt::EditRole));
        QVERIFY2(enrolments->post(), qPrintable(enrolments->lastError()));
        QSqlQuery q(m_db.db());
        // CONCAT gives REGCOUNT/PASSCOUNT; the post must raise PASSCOUNT from 1 to 2.
        QVERIFY(q.exec(QStringLiteral("SELECT CONCAT(REGCOUNT, '/', PASSCOUNT) FROM education WHERE OID = 'course1'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2/2"));
    }

    // Scope 3 says how many rows it deletes and deletes nothing when the
    // answer is no; yes deletes only the user's rows of the search.
    void deleteSearchedRowsAsksCount()
    {
        openList();
        // The condition selects all 30 generated names; the own-rows scope leaves the user's 15.
        m_list->openMembers(QStringLiteral("NAME LIKE '회원%'"), std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(names_of(m_list->records()).size(), 15);
        // No is queued first: the question must show 15, and nothing may go.
        dialogs::set_next_answer(QMessageBox::No);
        m_list->deleteRows(DeleteSearchedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QVERIFY2(dialogs::messages().value(0).contains(QStringLiteral("15건")),
                 qPrintable(dialogs::messages().value(0)));
        // All 30 generated rows are still there after No.
        QCOMPARE(count(QStringLiteral("NAME LIKE '회원%'")), 30);
        dialogs::set_next_answer(QMessageBox::Yes);
        m_list->deleteRows(DeleteSearchedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(dialogs::last_message(), QStringLiteral("자료 삭제를 완료 했습니다. "));
        // Yes removes the user's 15 and keeps the other owner's 15 and the 9 other rows the
        // assertion counts.
        QCOMPARE(count(QStringLiteral("NAME LIKE '회원%' AND DDNAME = '김철수'")), 0);
        QCOMPARE(count(QStringLiteral("NAME LIKE '회원%' AND DDNAME = '이영희'")), 15);
        QCOMPARE(count(QStringLiteral("NAME NOT LIKE '회원%'")), 9);
        // The list is emptied after the delete.
        QVERIFY(m_list->records()->isEmpty());
    }

    // Scope 3 without a search and with access to all rows: every row.
    void deleteEverySearchedRowForAll()
    {
        // With access to every row and no search, scope 3 covers the whole table.
        user().AccessMode = AccessAll;
        openList();
        dialogs::set_next_answer(QMessageBox::Yes);
        m_list->deleteRows(DeleteSearchedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        // count("1") counts every row; 0 means rows of every owner went.
        QCOMPARE(count(QStringLiteral("1")), 0);
    }

    // A shown row that another workstation gave to another owner since the
    // search is no longer the user's and stays; the user is told how many of
    // the rows shown went and how many stayed.
    void deleteSearchedRowsSaysWhatStayed()
    {
        openList();
        m_list->openMembers(QStringLiteral("NAME LIKE '회원%'"), std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(names_of(m_list->records()).size(), 15);
        {
            // x0 is one of the user's shown rows; another connection hands it to the other owner
            // after the search.
            QSqlQuery q(secondWorkstation());
            QVERIFY(q.exec(QStringLiteral("UPDATE addr SET DDNAME = '이영희' WHERE OID = 'x0'")));
        }
        dialogs::set_next_answer(QMessageBox::Yes);
        m_list->deleteRows(DeleteSearchedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        const QString told = dialogs::last_message();
        // The message must name 14 deleted and 1 kept.
        QVERIFY2(told.contains(QStringLiteral("14건을 삭제했습니다")) && told.contains(QStringLiteral("1건은")),
                 qPrintable(told));
        QCOMPARE(keysWhere(QStringLiteral("NAME LIKE '회원%' AND DDNAME = '김철수'")), QStringList());
        // x0 still exists under its new owner.
        QCOMPARE(count(QStringLiteral("OID = 'x0'")), 1);
    }

    // The rows shown go, or are marked, in statements of a few thousand keys,
    // all or none: when the server refuses a row of the last statement, no
    // row of the earlier ones has changed either, and the user is told.
    void searchedRowsAllOrNone_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << true;
        QTest::newRow("mark") << false;
    }
    void searchedRowsAllOrNone()
    {
        QFETCH(bool, deleting);
        // 5100 more rows of the user, b1 to b5100, using MariaDB's sequence table; with them the
        // shown rows exceed kKeysPerStatement and need more than one statement.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, DDNAME, SOSOCK, WDATE, EDATE) SELECT CONCAT('b', seq), "
            "CONCAT('대량', seq), '김철수', '1팀', '2026-01-02', '2026-01-03' FROM seq_1_to_5100")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET SELEC = ''")));
        openList();
        RecordSet *rs = m_list->records();
        QVERIFY(rs->fetchAll());
        // The last shown row lies in the last statement, which is the one made to fail.
        const int shown = rs->rowCount();
        QVERIFY(shown > kKeysPerStatement);
        const QString last = rs->value(shown - 1, QStringLiteral("OID")).toString();
        // Drops the trigger when the slot returns, also after a failed check, so it never outlives
        // this slot.
        const auto dropTrigger = qScopeGuard([this] { m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS addr_refused")); });
        // The trigger fails any DELETE or UPDATE of that one row with SQLSTATE 45000; OLD is
        // defined for both.
        QVERIFY(m_db.exec(QStringLiteral("CREATE TRIGGER addr_refused BEFORE %1 ON addr FOR EACH ROW "
                                         "IF OLD.OID = '%2' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                                         "'refused'; END IF")
                              .arg(deleting ? QStringLiteral("DELETE") : QStringLiteral("UPDATE"), last)));
        const QStringList before = keysWhere(QStringLiteral("1"));
        if (deleting) {
            dialogs::set_next_answer(QMessageBox::Yes);
            m_list->deleteRows(DeleteSearchedRows);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            QVERIFY2(dialogs::last_message().contains(QStringLiteral("실패")), qPrintable(dialogs::last_message()));
            // Every row still exists: the earlier statements did not stay applied after the last
            // one was refused.
            QCOMPARE(keysWhere(QStringLiteral("1")), before);
        } else {
            m_list->N6Click(true);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            // Only the leading part of the message is compared; the rest may carry the server's
            // error.
            QCOMPARE(dialogs::last_message().left(15), QStringLiteral("자료를 저장하지 못했습니다."));
            // Not one mark stayed, from any statement.
            QCOMPARE(keysWhere(QStringLiteral("SELEC = '☞'")), QStringList());
        }
    }

    // The rows shown deleted or marked, and the COMMIT's answer lost after
    // the server did it: the rows tell, and the user is told it was done,
    // never that nothing was.
    void searchedRowsWhoseAnswerWasLost_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << true;
        QTest::newRow("mark") << false;
    }
    void searchedRowsWhoseAnswerWasLost()
    {
        QFETCH(bool, deleting);
        AnswerDropRelay relay;
        // The data module now reaches the server only through the relay, which forwards the
        // traffic and can drop chosen answers.
        QVERIFY(link_through(*m_dm, m_home, m_db, relay.listen(m_db.host(), quint16(m_db.port()))));
        // Restores the direct link on exit: the list window goes first, then the settings point
        // back at the server and the data module reconnects.
        const auto direct = qScopeGuard([this] {
            m_host.reset();
            point_at_test_db(m_home, m_db);
            m_dm->disconnectDatabase();
            m_dm->connectDatabase(false);
        });
        openList();
        m_list->openMembers(QStringLiteral("NAME LIKE '회원%'"), std::nullopt, true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(names_of(m_list->records()).size(), 15);
        // All shown rows are read before the relay starts dropping, so no read is affected.
        QVERIFY(m_list->records()->fetchAll());
        // From here the relay swallows the server's answer to COMMIT while the server still
        // commits.
        relay.dropAnswerTo(QRegularExpression(QStringLiteral("COMMIT")));
        if (deleting) {
            dialogs::set_next_answer(QMessageBox::Yes);
            m_list->deleteRows(DeleteSearchedRows);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            // The user hears of success, and the rows agree: the user's 15 went, the other owner's
            // 15 stayed.
            QCOMPARE(dialogs::last_message(), QStringLiteral("자료 삭제를 완료 했습니다. "));
            QCOMPARE(count(QStringLiteral("NAME LIKE '회원%' AND DDNAME = '김철수'")), 0);
            QCOMPARE(count(QStringLiteral("NAME LIKE '회원%' AND DDNAME = '이영희'")), 15);
        } else {
            // Marks cleared first, so exactly the 15 shown rows must carry one afterwards.
            QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET SELEC = ''")));
            m_list->N6Click(true);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            QCOMPARE(dialogs::last_message(), QStringLiteral("작업을 완료 했습니다. "));
            QCOMPARE(count(QStringLiteral("NAME LIKE '회원%' AND DDNAME = '김철수' AND SELEC = '☞'")), 15);
            QCOMPARE(count(QStringLiteral("SELEC = '☞'")), 15);
        }
        // Exactly one COMMIT answer was dropped during the command.
        QCOMPARE(relay.dropped(), 1);
    }

    // The marked members deleted, or the rows shown marked, while the link
    // flaps: the text that ends the write is held on its way and the desk's
    // link cut, so its answer is lost. It reaches the server at once, or only
    // once the program has decided (the desk sent the write again meanwhile).
    // The user is told it was done, and every row is deleted or marked once,
    // also after the held text has reached the server.
    void markedRowsWhoseCommitIsHeld_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("landsAtOnce");
        QTest::newRow("delete, lands after the decision") << true << false;
        QTest::newRow("delete, lands at once") << true << true;
        QTest::newRow("mark, lands after the decision") << false << false;
        QTest::newRow("mark, lands at once") << false << true;
    }
    void markedRowsWhoseCommitIsHeld()
    {
        QFETCH(bool, deleting);
        QFETCH(bool, landsAtOnce);
        // The relay holds the write whose text begins as given; landsAtOnce, from the data row,
        // picks whether the held text reaches the server at once or only on release().
        HeldExecution relay(deleting ? "DELETE FROM addr" : "UPDATE addr", 1, landsAtOnce, true);
        QVERIFY(link_through(*m_dm, m_home, m_db, relay.listen(m_db.host(), quint16(m_db.port()))));
        const auto direct = qScopeGuard([this] {
            m_host.reset();
            point_at_test_db(m_home, m_db);
            m_dm->disconnectDatabase();
            m_dm->connectDatabase(false);
        });
        openList();
        // Preconditions from init: other owners have marks, and the user has more than one marked
        // row.
        const int othersMarked = count(QStringLiteral("SELEC = '☞' AND DDNAME <> '김철수'"));
        QVERIFY(othersMarked > 0);
        QVERIFY(count(QStringLiteral("SELEC = '☞' AND DDNAME = '김철수'")) > 1);
        if (deleting) {
            m_list->deleteRows(DeleteMarkedRows);
        } else {
            // For marking, the 15 shown rows are the search's, and every mark is cleared first.
            m_list->openMembers(QStringLiteral("NAME LIKE '회원%'"), std::nullopt, true);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            QCOMPARE(names_of(m_list->records()).size(), 15);
            QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET SELEC = ''")));
            m_list->N6Click(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        // The write was held exactly once before the program decided.
        QCOMPARE(relay.heldCount(), 1);
        QCOMPARE(dialogs::last_message(),
                 deleting ? QStringLiteral("자료 삭제를 완료 했습니다. ") : QStringLiteral("작업을 완료 했습니다. "));
        // After release the held text has reached the server; the counts show each row deleted or
        // marked once and nothing else touched.
        relay.release();
        if (deleting) {
            QCOMPARE(count(QStringLiteral("SELEC = '☞' AND DDNAME = '김철수'")), 0);
            QCOMPARE(count(QStringLiteral("SELEC = '☞'")), othersMarked);
        } else {
            QCOMPARE(count(QStringLiteral("NAME LIKE '회원%' AND DDNAME = '김철수' AND SELEC = '☞'")), 15);
            QCOMPARE(count(QStringLiteral("SELEC = '☞'")), 15);
        }
    }

    // The same while another desk holds a lock on one of the rows: the
    // lost send waits on it, and so holds the write's key on the server, and
    // the resend meets a lock wait on that key. The user is told that it is
    // not known whether it was done, never that it was not; nothing of it
    // lands once the lost send's link is gone.
    void markedRowsWhoseKeyIsStillHeld_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << true;
        QTest::newRow("mark") << false;
    }
    void markedRowsWhoseKeyIsStillHeld()
    {
        QFETCH(bool, deleting);
        // Same hold as above, with the held text reaching the server at once.
        HeldExecution relay(deleting ? "DELETE FROM addr" : "UPDATE addr", 1, true, true);
        QVERIFY(link_through(*m_dm, m_home, m_db, relay.listen(m_db.host(), quint16(m_db.port()))));
        const auto direct = qScopeGuard([this] {
            m_host.reset();
            point_at_test_db(m_home, m_db);
            m_dm->disconnectDatabase();
            m_dm->connectDatabase(false);
        });
        openList();
        // For marking, marks are cleared after the search, so the marked count starts at 0.
        if (!deleting) {
            m_list->openMembers(QStringLiteral("NAME LIKE '회원%'"), std::nullopt, true);
            QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
            QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET SELEC = ''")));
        }
        const QString marked = QStringLiteral("SELEC = '☞' AND DDNAME = '김철수'");
        // Marked rows of the user before the command; they must still number the same at the end.
        const int before = count(marked);
        // x0 is one of the user's marked rows and in the search; locking it makes the lost write
        // wait on the server.
        QSqlQuery lock(secondWorkstation());
        QVERIFY(lock.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY(lock.exec(QStringLiteral("SELECT * FROM addr WHERE OID = 'x0' FOR UPDATE")));
        if (deleting)
            m_list->deleteRows(DeleteMarkedRows);
        else
            m_list->N6Click(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(relay.heldCount(), 1);
        // Starts with the unconfirmed text, never a failure or a success message.
        QVERIFY2(dialogs::last_message().startsWith(deleting ? kDeleteUnconfirmed : kSaveUnconfirmed),
                 qPrintable(dialogs::last_message()));
        // Release, then end the other desk's lock; the marked count must be unchanged, so nothing
        // of the write landed.
        relay.release();
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(count(marked), before);
    }

    // Only the user's marked rows go; other owners' marks stay and m05 is expected to survive.
    void deleteMarkedRows()
    {
        openList();
        const int otherMarked = count(QStringLiteral("SELEC = '☞' AND DDNAME <> '김철수'"));
        QVERIFY(otherMarked > 0);
        m_list->deleteRows(DeleteMarkedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(count(QStringLiteral("SELEC = '☞' AND DDNAME = '김철수'")), 0);
        QCOMPARE(count(QStringLiteral("SELEC = '☞'")), otherMarked);
        QCOMPARE(count(QStringLiteral("OID = 'm05'")), 1);
    }

    void deleteSelectedRows()
    {
        openList();
        RecordSet *rs = m_list->records();
        const int before = count(QStringLiteral("1"));
        // With nothing selected, the command ends with a different message and deletes nothing.
        m_list->grid()->clearSelection();
        m_list->deleteRows(DeleteSelectedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(dialogs::last_message(), QStringLiteral("작업이 완료 되었습니다."));
        QCOMPARE(count(QStringLiteral("1")), before);
        // Ctrl+click on two rows.
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("m05")));
        const int first = rs->currentRow();
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("m07")));
        const int second = rs->currentRow();
        // Selecting through the selection model adds both rows as Ctrl+click does, without moving
        // the current row.
        for (int row : {first, second})
            m_list->grid()->selectionModel()->select(m_list->grid()->model()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(m_list->grid()->selectedRows().size(), 2);
        m_list->deleteRows(DeleteSelectedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(dialogs::last_message(), QStringLiteral("자료 삭제를 완료 했습니다. "));
        QCOMPARE(count(QStringLiteral("OID IN ('m05', 'm07')")), 0);
        // Exactly those two rows went.
        QCOMPARE(count(QStringLiteral("1")), before - 2);
    }

    void deleteCurrentRow()
    {
        openList();
        RecordSet *rs = m_list->records();
        // Locating m03 makes it the current row, which DeleteCurrentRow then deletes.
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("m03")));
        m_list->deleteRows(DeleteCurrentRow);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(count(QStringLiteral("OID = 'm03'")), 0);
    }

    // The command asks for the scope; without the administrator right the
    // searched-rows choice is hidden; without the delete right nothing.
    void deleteCommandAsks()
    {
        // Without DUTY the scope dialog hides the searched-rows choice.
        user().DUTY = 0;
        openList();
        bool searchedHidden = false;
        // The scope dialog is modal; this callback records whether rbSelect is hidden, then picks
        // rbMask and deletes.
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<DeleteScopeDialog *>(w)) {
                searchedHidden = !d->findChild<QRadioButton *>(QStringLiteral("rbSelect"))->isVisible();
                d->findChild<QRadioButton *>(QStringLiteral("rbMask"))->setChecked(true);
                d->findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
            }
        });
        m_list->findChild<QToolButton *>(QStringLiteral("sbDelete"))->click();
        QVERIFY(searchedHidden);
        // rbMask deleted the user's marked rows, as the count shows.
        QCOMPARE(count(QStringLiteral("SELEC = '☞' AND DDNAME = '김철수'")), 0);

        // Without the delete right, both the toolbar slot and a direct searched-rows delete with
        // Yes queued must leave every row.
        user().DELETEOK = 0;
        const int before = count(QStringLiteral("1"));
        m_list->sbDeleteClick();
        dialogs::set_next_answer(QMessageBox::Yes);
        m_list->deleteRows(DeleteSearchedRows);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->isSearching(), 30000);
        QCOMPARE(count(QStringLiteral("1")), before);
    }

    // ------------------------------------------------------------ hand-overs

    // Marked rows with a mobile number of 10 characters or more go to the
    // composer's text page.
    void messagesToMarkedRows()
    {
        // m03's mobile number gets seven characters, under ten, so m03 must drop out even if
        // marked.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET HPHONE = '0101234' WHERE OID = 'm03'")));
        openList();
        QStringList items;
        bool targetAsked = false;
        // Two modal windows come in turn: the send-mode question, then the composer, whose SMS
        // recipients are read before closing.
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmSmsmode")) {
                targetAsked = true;
                // Picks the second send mode and starts.
                w->findChild<QRadioButton *>(QStringLiteral("rgSendmode_1"))->setChecked(true);
                w->findChild<QPushButton *>(QStringLiteral("bcmdStart"))->click();
            } else if (auto *composer = qobject_cast<MessageComposer *>(w)) {
                QListWidget *list = composer->recipientList(ComposerPage::Sms);
                for (int i = 0; i < list->count(); ++i)
                    items << list->item(i)->text();
                composer->close();
            }
        });
        m_list->findChild<QToolButton *>(QStringLiteral("tbSms"))->click();
        QVERIFY(targetAsked);
        // The composer opens once the members are read.
        QTRY_VERIFY_WITH_TIMEOUT(!long_read::running(), 60000);
        // m01 and the marked generated rows of the user with their numbers.
        QStringList expected{QStringLiteral("가나다  :010)1234-5678")};
        // The user's marked generated rows are x0, x6, x12, x18 and x24, i from 0 in steps of 6,
        // each with its own number.
        for (int i = 0; i < 30; i += 6)
            expected << QStringLiteral("회원%1  :010)7000-%2").arg(i, 2, 10, QLatin1Char('0')).arg(1000 + i);
        QCOMPARE(items, expected);
    }

    void exportCommand()
    {
        // A shell script that writes its first argument to opened.txt, so the export's launch can
        // be seen without a spreadsheet program.
        const QString stub = m_home.filePath(QStringLiteral("open_sheet.sh"));
        const QString record = m_home.filePath(QStringLiteral("opened.txt"));
        QVERIFY(m_home.writeFile(QStringLiteral("open_sheet.sh"),
                                 QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(record).toUtf8()));
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            // Registered in address.ini under EXCEL_EXPORT; the scope ends the profile object
            // after the save.
            ProfileFile ini(system_path(QStringLiteral("address.ini")));
            ini.writeString(QStringLiteral("EXCEL_EXPORT"), QStringLiteral("spreadsheet_program"), stub);
            QVERIFY(ini.save());
        }
        openList();
        QString file;
        bool titles = true;
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<DataToExcelDialog *>(w)) {
                // The titles box must start unchecked, as checked further down.
                titles = d->cbTitle()->isChecked();
                // Export files land in the program folder, so the name check below can use its
                // path.
                d->setTempFolder(m_home.path());
                d->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
                file = d->fileName();
            }
        });
        m_list->findChild<QToolButton *>(QStringLiteral("tbToExcel"))->click();
        QVERIFY(!titles);
        // A file of this export's own, named for the list.
        QVERIFY2(file.startsWith(m_home.filePath(QStringLiteral("주소 리스트_")))
                     && file.endsWith(QStringLiteral(".htm")),
                 qPrintable(file));
        // The stub wrote its argument, so the program was launched on the export.
        QTRY_VERIFY(QFile::exists(record));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is read back from CP949.
        const QString html = from_cp949(f.readAll());
        QVERIFY(html.contains(QStringLiteral("<title>주소 리스트</title>")));
        // A value with a quote and a backslash appears as it stands in a cell.
        QVERIFY(html.contains(QStringLiteral("<td>O'Brien\\Jr</td>")));
        // Counts 5 + 15 table rows.
        QCOMPARE(html.count(QStringLiteral("<tr>")), 5 + 15);
        // The MEMO column is left out of the export.
        QVERIFY(!html.contains(QStringLiteral(">MEMO<")));
        // Without the administrator right there is no export.
        user().DUTY = 0;
        openList();
        QVERIFY(!m_list->findChild<QToolButton *>(QStringLiteral("tbToExcel"))->isVisibleTo(m_list));
    }

    // The hidden print item: the button and Alt+P in the grid open the
    // print chooser.
    void printOpensChooser()
    {
        openList();
        int chooserSeen = 0;
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmPrnmode")) {
                ++chooserSeen;
                w->close();
            }
        });
        // Both the toolbar button and the N19 action are hidden.
        QVERIFY(!m_list->findChild<QToolButton *>(QStringLiteral("sbPrint"))->isVisibleTo(m_list));
        QVERIFY(!m_list->findChild<QAction *>(QStringLiteral("N19"))->isVisible());
        // click() still works on a hidden button, so the chooser opens once.
        m_list->findChild<QToolButton *>(QStringLiteral("sbPrint"))->click();
        QCOMPARE(chooserSeen, 1);
        // The window is activated and the grid focused so Alt+P reaches the grid.
        m_host->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_host->window));
        m_list->grid()->setFocus();
        QTRY_VERIFY(m_list->grid()->hasFocus());
        QTest::keyClick(m_list->grid(), Qt::Key_P, Qt::AltModifier);
        // The shortcut opens the chooser a second time.
        QTRY_COMPARE(chooserSeen, 2);
    }

    void settingsAndDial()
    {
        openList();
        bool configSeen = false;
        QStringList dialItems;
        QString dialCurrent;
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmConfig")) {
                configSeen = true;
                w->findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
            } else if (w->objectName() == QLatin1String("frmCtiHangup")) {
                auto *cb = w->findChild<QComboBox *>(QStringLiteral("cbTel"));
                for (int i = 0; i < cb->count(); ++i)
                    dialItems << cb->itemText(i);
                dialCurrent = cb->currentText();
                w->findChild<QPushButton *>(QStringLiteral("sbClose"))->click();
            }
        });
        // The settings window opens as a modal and is cancelled, so nothing is saved.
        m_list->findChild<QToolButton *>(QStringLiteral("sbConfig"))->click();
        QVERIFY(configSeen);
        // The dial window lists the current member's numbers after the
        // (empty) given number and shows the first of them.
        QVERIFY(m_list->records()->locate(QStringLiteral("OID"), QStringLiteral("m01")));
        // With m01 current, the dial window lists an empty given number first, then m01's mobile
        // number, which is shown selected.
        m_list->nnHangupClick();
        QCOMPARE(dialItems, (QStringList{QString(), QStringLiteral("휴. 010)1234-5678")}));
        QCOMPARE(dialCurrent, QStringLiteral("휴. 010)1234-5678"));
    }
};

QTEST_MAIN(TestMemberCommands)
#include "tst_member_commands.moc"
