/*
 * Drives the record editor's call tab against a test database that initTestCase fills with three
 * members and their cti rows, with the clock pinned so time-stamped defaults can be compared. The
 * pure helpers, the consultation number and the call-button layout, are checked through data rows.
 * The other tests open a RecordSet of members, hand it to a RecordEditor, wait for it to be
 * exposed, and read the editor's call set and its rdgCti grid. Settings a test changes live in the
 * shared data module, so init restores the access mode, and a test that sets recording paths
 * clears them before it ends.
 */
#include "member_fixture.h"

#include "support/program_stubs.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "members/member_rows.h"
#include "members/windows/member_call_tab.h"
#include "members/windows/record_editor.h"
#include "support/screenshots.h"
#include "telephony/call_log_rows.h"
#include "telephony/telephony_state.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_model.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The record editor's call tab: the member's call rows with their lengths
// and colours, new consultation rows and their defaults, the telephony
// buttons by the settings, and the detail grids' menu on the call row.
class TestMemberCallTab : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    // Opened over the program folder and the database in initTestCase and closed in
    // cleanupTestCase; it is declared after both, so it is destroyed before them.
    ConnectedDataModule m_dm;

    // A reference into the data module's settings, so assignments through it change the user the
    // editor sees.
    SessionUser &user() { return m_dm->settings().user; }
    // Reads the text the grid displays for a row, through its model, finding the column by field
    // name: the formatted text, such as "  :  " for a length, not the raw record value.
    QString grid_text(DataGrid *grid, int row, const QString &field)
    {
        GridModel *m = grid->gridModel();
        return m->data(m->index(row, m->columnOfField(field))).toString();
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        user().USERID = QStringLiteral("u01");
        user().NAME = user().ownerName = QStringLiteral("상담원");
        user().SOSOCK = QStringLiteral("1팀");
        user().WRITEOK = user().DELETEOK = user().READOK = 1;
        m_dm->settings().is_ddname_autoadd = 1;
        // Pins the clock so a new call row gets a known start time, 16:30:00, and an OID prefix
        // built from it, as newConsultationRows expects.
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(16, 30)));
        // m-calls' TEL2 '123' is too short, so TEL3 becomes its consultation number; every
        // member's USERID 'u07' differs from the session user's 'u01', so a row that copies it
        // shows it came from the member.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, USERID, AGE, HPHONE, TEL1, TEL2, TEL3) VALUES "
            "('m-calls', '김철수', '한빛협동조합', 'u07', 44, '', '02) 555-0101', '123', '031777121'), "
            "('m-new', '이영희', '', 'u07', NULL, '', '', '', ''), "
            "('m-lengths', '박영수', '', 'u07', NULL, '', '', '', '')")));
        // c4 belongs to a member never opened here and must not appear among m-calls' rows; l2's
        // end '10시' cannot be read as a time.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, ADDROID, SUBAL, GUBUN, CSTIME, CETIME, TELNO, RECFILE) VALUES "
            "('c1', 'm-calls', '수신', '통화', '2026-12-14 09:00:00', '2026-12-14 10:02:05', '02) 555-0101', ''), "
            "('c2', 'm-calls', '걸기', '부재', '2026-12-14 11:00:00', '2026-12-14 11:03:00', '02) 555-0101', ''), "
            "('c3', 'm-calls', '수신', '녹취', '2026-12-14 12:00:00', '2026-12-14 12:00:40', '02) 555-0101', "
            "'20261214_0003'), "
            "('c4', 'm-other', '수신', '', '2026-12-14 13:00:00', '2026-12-14 13:00:10', '', ''), "
            "('l1', 'm-lengths', '수신', '부재', '2026-12-14 09:00:00', '2026-12-14 09:01:00', '', ''), "
            "('l2', 'm-lengths', '수신', '통화', '2026-12-14 10:00:00', '2026-12-14 10시', '', ''), "
            "('l3', 'm-lengths', '수신', '통화', '2026-12-14 11:00:00', '2026-12-14 11:00:07', '', '')")));
    }
    void cleanupTestCase()
    {
        m_dm.close();
        Clock::clearOverride();
    }
    // Runs before each test: clears what the dialog helper recorded and restores full access,
    // which startTimeChangesOneCall narrows to AccessOwnRows.
    void init()
    {
        dialogs::reset();
        user().AccessMode = AccessAll;
    }

    void consultationNumber_data()
    {
        QTest::addColumn<QStringList>("phones"); // HPHONE TEL1 TEL2 TEL3
        QTest::addColumn<QString>("number");
        // TEL1 is valid here but loses to TEL3, and the short TEL2 is passed over.
        QTest::newRow("TEL3 after a short TEL2") << QStringList{"", "02) 555-0101", "123", "031777121"}
                                                 << format_phone(QStringLiteral("031777121"));
        // HPHONE wins over a valid TEL1.
        QTest::newRow("mobile first") << QStringList{"01012345678", "0255501010", "", ""}
                                      << format_phone(QStringLiteral("01012345678"));
        // TEL3 holds five digits padded with spaces and is passed over, so TEL1 is used.
        QTest::newRow("TEL1 last") << QStringList{"", "0255501010", "", "  12345  "}
                                   << format_phone(QStringLiteral("0255501010"));
        // HPHONE has six digits and TEL2 two, so no number qualifies and the result is an empty
        // string.
        QTest::newRow("none of 7") << QStringList{"123456", "", "12", ""} << QString();
    }
    void consultationNumber()
    {
        QFETCH(QStringList, phones);
        QFETCH(QString, number);
        QCOMPARE(consultation_row_number(phones.at(0), phones.at(1), phones.at(2), phones.at(3)), number);
    }

    void callButtons_data()
    {
        QTest::addColumn<int>("autorun");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("server");
        QTest::addColumn<bool>("dial");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("height");
        // As the rows read: without autorun nothing shows; with device kind 0 the server's
        // reported kind decides the dial buttons; a device with dial buttons gets a command panel
        // 55 high, one without gets 40, and no device gets 0.
        QTest::newRow("no autorun") << 0 << 4 << 0 << false << false << 0;
        QTest::newRow("no device, server reports the network telephone") << 1 << 0 << 13 << true << true << 0;
        QTest::newRow("no device, server reports a box") << 1 << 0 << 4 << false << true << 0;
        QTest::newRow("serial box 4") << 1 << 4 << 0 << true << true << 55;
        QTest::newRow("USB box 11") << 1 << 11 << 0 << true << true << 55;
        QTest::newRow("centrex") << 1 << 2 << 0 << true << true << 55;
        QTest::newRow("serial box 7") << 1 << 7 << 0 << false << true << 40;
        QTest::newRow("IP exchange 15") << 1 << 15 << 0 << false << true << 40;
    }
    void callButtons()
    {
        QFETCH(int, autorun);
        QFETCH(int, kind);
        QFETCH(int, server);
        QFETCH(bool, dial);
        QFETCH(bool, panel);
        QFETCH(int, height);
        const CallButtonsLayout l = call_buttons_layout(autorun, kind, server);
        QCOMPARE(l.dial, dial);
        QCOMPARE(l.ctiPanel, panel);
        QCOMPARE(l.commandHeight, height);
    }

    // A missed call and a call whose end can't be read show "  :  " as their
    // length in the editor's call grid.
    void callLengthsShown()
    {
        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID = 'm-lengths'")));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        RecordSet *calls = editor.callSet();
        QCOMPARE(calls->rowCount(), 3);
        auto *grid = editor.findChild<DataGrid *>(QStringLiteral("rdgCti"));
        QMap<QString, QString> shown;
        // Keyed by OID so the check holds whatever order the calls are listed in; l1 lasted a
        // minute yet shows blank as a missed call, l2 shows blank for its unreadable end, and l3
        // shows 00:07 for seven seconds.
        for (int r = 0; r < calls->rowCount(); ++r)
            shown.insert(calls->value(r, QStringLiteral("OID")).toString(), grid_text(grid, r, QStringLiteral("TIMES")));
        QCOMPARE(shown, (QMap<QString, QString>{{"l1", "  :  "}, {"l2", "  :  "}, {"l3", "00:07"}}));
    }

    void callRowsOfTheMember()
    {
        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID = 'm-calls' ORDER BY ID")));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        RecordSet *calls = editor.callSet();
        QVERIFY(calls->isOpen());
        // Three rows, not four: c4 belongs to another member.
        QCOMPARE(calls->rowCount(), 3);
        // The latest row is current.
        QCOMPARE(calls->text(QStringLiteral("OID")), QStringLiteral("c3"));
        auto *grid = editor.findChild<DataGrid *>(QStringLiteral("rdgCti"));
        // c1 ran one hour, two minutes and five seconds and shows 02:05; the hour does not appear.
        QCOMPARE(grid_text(grid, 0, QStringLiteral("TIMES")), QStringLiteral("02:05"));
        QCOMPARE(grid_text(grid, 1, QStringLiteral("TIMES")), QStringLiteral("  :  ")); // a missed call
        QCOMPARE(grid_text(grid, 2, QStringLiteral("TIMES")), QStringLiteral("00:40"));
        QVERIFY(editor.findChild<QToolButton *>(QStringLiteral("sbPlay"))->isVisible());
        QVERIFY(save_shot(&editor, QStringLiteral("record_editor_calls.png")));

        // The detail grids' menu plays the current call row's recording,
        // also from the course grid.
        auto *menu = editor.findChild<QMenu *>(QStringLiteral("pmMenu"));
        QVERIFY(menu);
        // Builds the file the menu looks for: rec_path, then a year folder, then c3's RECFILE with
        // ".wav".
        QTemporaryDir recordings;
        const QString recording = recordings.filePath(QStringLiteral("2026/20261214_0003.wav"));
        QVERIFY(QDir().mkpath(QFileInfo(recording).path()));
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString player = recordings.filePath(QStringLiteral("player"));
        // The player is a small program that records the arguments it is run with, read back by
        // stub_arguments.
        QVERIFY(write_arguments_stub(player));
        telephony_state(*m_dm).cti.rec_path = recordings.path();
        telephony_state(*m_dm).cti.cti_rec_player = player;
        menu->findChild<QAction *>(QStringLiteral("nnPlay"))->trigger();
        // Polls because the player runs apart from the test; the canonical path is compared since
        // the temporary folder's path can differ from its canonical form.
        QTRY_COMPARE(stub_arguments(player), (QStringList{"1", QFileInfo(recording).canonicalFilePath()}));
        // No message was shown, so the recording was found and played.
        QVERIFY(dialogs::messages().isEmpty());
        // Cleared so later tests do not find a player or recording folder.
        telephony_state(*m_dm).cti.rec_path.clear();
        telephony_state(*m_dm).cti.cti_rec_player.clear();
        auto *education = editor.findChild<DataGrid *>(QStringLiteral("rdgEducation"));
        // The course grid uses a custom context menu, the way it shares the detail grids' menu.
        QCOMPARE(education->contextMenuPolicy(), Qt::CustomContextMenu);

        // Without autorun the recording panel is hidden.
        telephony_state(*m_dm).cti.autorun = 0;
        // Called again after each settings change so the panel is laid out from the new values.
        editor.showCallButtons();
        QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("pnCti"))->isVisible());
        telephony_state(*m_dm).cti.autorun = 1;
        telephony_state(*m_dm).cti.device_offset = 4;
        editor.showCallButtons();
        QVERIFY(editor.findChild<QWidget *>(QStringLiteral("sbHangup"))->isVisible());
        // Device 4 with autorun gives 55, the same as the "serial box 4" row of callButtons.
        QCOMPARE(editor.findChild<QWidget *>(QStringLiteral("pnCommand"))->height(), 55);
        editor.close();
    }

    // "상담 일:시" changes the start time of the one row it was picked on:
    // not the other rows that share its OID (extension-call rows have an
    // empty one), not a row of a member outside the user's scope, and a
    // write the server refuses is told.
    void startTimeChangesOneCall_data()
    {
        QTest::addColumn<QString>("oid");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("message");
        QTest::newRow("OID shared") << "t-dup" << "상담원" << false << true << QString();
        QTest::newRow("OID empty") << "" << "상담원" << false << true << QString();
        // The member belongs to another name under AccessOwnRows, so no row moves and
        // kOtherOwnersMember is shown.
        QTest::newRow("member outside the scope") << "t-own" << "다른사람" << false << false << kOtherOwnersMember;
        QTest::newRow("write refused") << "t-ref" << "상담원" << true << false
                                       << QStringLiteral("상담 일시를 바꾸지 못했습니다.");
    }
    void startTimeChangesOneCall()
    {
        QFETCH(QString, oid);
        QFETCH(QString, owner);
        QFETCH(bool, refused);
        QFETCH(bool, changed);
        QFETCH(QString, message);
        user().AccessMode = AccessOwnRows;
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID = 'm-time'")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti WHERE ADDROID IN ('m-time', 'm-else')")));
        // The owner goes into DDNAME; it matters only because this test narrows access to the
        // user's own rows.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME) VALUES ('m-time', '박민수', '%1')")
                              .arg(owner)));
        // The member's two calls and another member's call, all under one OID.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, ADDROID, SUBAL, CSTIME, CETIME, DDNAME) VALUES "
            "('%1', 'm-time', '수신', '2026-12-14 09:00:00', '2026-12-14 09:01:00', '상담원'), "
            "('%1', 'm-time', '수신', '2026-12-14 10:00:00', '2026-12-14 10:01:00', '상담원'), "
            "('%1', 'm-else', '수신', '2026-12-14 11:00:00', '2026-12-14 11:01:00', '상담원')")
                              .arg(oid)));
        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID = 'm-time' ORDER BY ID")));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        RecordSet *calls = editor.callSet();
        QCOMPARE(calls->rowCount(), 2);
        QVERIFY(calls->first());
        // Picked by ID, since in every row of this test the three calls share one OID.
        const QString picked = calls->text(QStringLiteral("ID"));
        // Answers only the frmGetdate dialog, choosing the 10th of the month and pressing OK;
        // other modal windows are left alone.
        ModalAnswerer answer([](QWidget *w) {
            if (w->objectName() != QLatin1String("frmGetdate"))
                return;
            w->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 10));
            w->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        });
        if (refused)
            QVERIFY(m_db.exec(QStringLiteral("CREATE TRIGGER cti_time_refused BEFORE UPDATE ON cti FOR EACH ROW "
                                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")));
        // The next message box is answered with OK.
        dialogs::set_next_answer(QMessageBox::Ok);
        editor.findChild<MemberCallTab *>()->label3Click();
        if (refused)
            QVERIFY(m_db.exec(QStringLiteral("DROP TRIGGER cti_time_refused")));
        editor.close();
        QSqlQuery q(m_db.db());
        // Finds calls of both members moved to the chosen day; only the picked ID may be there.
        QVERIFY(q.exec(QStringLiteral("SELECT ID FROM cti WHERE ADDROID IN ('m-time', 'm-else') "
                                      "AND CSTIME LIKE '2026-12-10 %' ORDER BY ID")));
        QStringList moved;
        while (q.next())
            moved << q.value(0).toString();
        QCOMPARE(moved, changed ? QStringList{picked} : QStringList());
        // On failure the recorded messages are joined with "|" into the failure text.
        if (message.isEmpty())
            QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QLatin1Char('|'))));
        else
            QVERIFY2(dialogs::last_message().startsWith(message), qPrintable(dialogs::last_message()));
    }

    void newConsultationRows()
    {
        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID IN ('m-new', 'm-calls') ORDER BY ID")));
        // Makes m-new the current member before the editor opens.
        QVERIFY(members.locate(QStringLiteral("OID"), QStringLiteral("m-new")));
        // The phones change after the set was opened; refresh rereads it so the editor sees them.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET TEL2 = '123', TEL3 = '031777121' WHERE OID = 'm-new'")));
        members.refresh();
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        RecordSet *calls = editor.callSet();
        QCOMPARE(calls->rowCount(), 0);
        auto *append = editor.findChild<QPushButton *>(QStringLiteral("bcmdAppend_sub"));
        append->click();
        QCOMPARE(calls->state(), RecordState::Insert);
        // The first row has an empty SDGUBUN; the second, added once the member has a posted row,
        // gets '재상담'.
        QCOMPARE(calls->text(QStringLiteral("SUBAL")), QStringLiteral("일반"));
        QCOMPARE(calls->text(QStringLiteral("SDGUBUN")), QString());
        // TEL2 '123' is too short, so TEL3 is used.
        QCOMPARE(calls->text(QStringLiteral("TELNO")), format_phone(QStringLiteral("031777121")));
        QCOMPARE(calls->text(QStringLiteral("ADDROID")), QStringLiteral("m-new"));
        // Copied from the member ('u07'), not from the session user ('u01').
        QCOMPARE(calls->text(QStringLiteral("USERID")), QStringLiteral("u07"));
        // The session user's name, with is_ddname_autoadd turned on in initTestCase.
        QCOMPARE(calls->text(QStringLiteral("DDNAME")), QStringLiteral("상담원"));
        QCOMPARE(calls->text(QStringLiteral("CSTIME")), QStringLiteral("2026-12-14 16:30:00"));
        // Either OID form passes: one ending in the counter ":000001", or one beginning with the
        // pinned clock's time stamp.
        QVERIFY(calls->text(QStringLiteral("OID")).endsWith(QStringLiteral(":000001"))
                || calls->text(QStringLiteral("OID")).startsWith(QStringLiteral("261214:163000:")));
        QVERIFY2(calls->post(), qPrintable(calls->lastError()));
        append->click();
        QCOMPARE(calls->text(QStringLiteral("SDGUBUN")), QStringLiteral("재상담"));
        QVERIFY2(calls->post(), qPrintable(calls->lastError()));
        QSqlQuery q(m_db.db());
        // Two rows with two distinct OIDs: the second append did not reuse the first row's OID.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), count(DISTINCT OID) FROM cti WHERE ADDROID = 'm-new'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 2);
        editor.close();
    }
};

// QTEST_MAIN builds a full application object, since these tests show widgets.
QTEST_MAIN(TestMemberCallTab)
#include "tst_member_call_tab.moc"
