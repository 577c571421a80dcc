/*
 * Drives the member record editor against a live test database through Qt Test. Each slot opens a
 * member list, or a one-row record set built by hand, and puts a RecordEditor on it. It presses
 * the editor's buttons or sends it keys and input-method events, and answers the modal dialogs
 * that come up through ModalAnswerer callbacks. Results are checked on the widgets and also
 * straight in the tables, through the count and text helpers, which read over the test database's
 * own connection. Shared state is the session user's rights and access mode, the data module's
 * settings and the recorded dialog messages. init resets these before every slot, and each slot
 * removes or restores the rows it added so that the next one sees the data initTestCase left.
 */
#include "member_fixture.h"

#include "admin/category_editor.h"
#include "base/clock.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "members/attachments.h"
#include "members/member_rows.h"
#include "members/windows/attachment_dialogs.h"
#include "members/windows/duplicate_dialog.h"
#include "members/windows/member_list.h"
#include "members/windows/record_editor.h"
#include "members/windows/small_dialogs.h"
#include "organisation/education_picker.h"
#include "organisation/office_picker.h"
#include "organisation/windows/case_list.h"
#include "support/lost_write_answer.h"
#include "support/screenshots.h"
#include "support/statement_relay.h"
#include "support/widget_lookup.h"
#include "support/window_close.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/call_log_window.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

using namespace quorvic;
using namespace qtest;

// The record editor on the member list's set and on a caller's one-row
// query: the save rule, cancel and close, rights, duplicate checks, the
// cooperative picker, enrolments and cases, attachments.
class TestRecordEditor : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // Program folder the data module is opened from; moduleThrough rewrites its link settings to
    // point at a relay's port and back.
    TempProgramFolder m_home;
    // Data module whose link the windows use. The helpers count and text read over m_db instead,
    // so they see what reached the server, not what a window holds.
    ConnectedDataModule m_dm;
    // Holds the Doc and Photo folders set in initTestCase and the source files the attachment
    // slots create, so every copied or deleted file stays inside it.
    QTemporaryDir m_files;

    // Reads the first column of the first row as an int. A failed query or an empty result gives
    // -1, which fails any comparison against a real count instead of passing as zero.
    int count(const QString &sql)
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    QString text(const QString &sql)
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }
    // QLineEdit::setText does not emit textEdited. Emitting it here sends the value down the same
    // path as the user's typing, so the record set enters Edit or Insert and the field's own
    // handlers run.
    static void type(FieldLineEdit *edit, const QString &value)
    {
        edit->setText(value);
        emit edit->textEdited(value);
    }
    // Returns a reference into the data module's settings. Changes made through it hold for every
    // window opened afterwards, until init or the slot itself restores them.
    SessionUser &user() { return m_dm->settings().user; }

    // The data module's link goes through `port` (a relay of the test's
    // own) until the guard returned goes.
    auto moduleThrough(quint16 port)
    {
        // Rewrites the program folder's link settings to the relay's port. Then it drops the
        // connection and makes it again, so the new link goes through the relay.
        point_at_test_db(m_home, m_db, port);
        m_dm->disconnectDatabase();
        m_dm->connectDatabase(false);
        // The guard undoes this when it is destroyed, so callers must keep it in a named variable
        // for as long as the relay should sit in between. A temporary would reconnect directly at
        // once.
        return qScopeGuard([this] {
            point_at_test_db(m_home, m_db);
            m_dm->disconnectDatabase();
            m_dm->connectDatabase(false);
        });
    }

    // The member list on a member and the record editor opened from it, on
    // its attachment page.
    struct AttachmentPage
    {
        // Declared before editor, so it is destroyed after it: the editor, which works on this
        // list's set, goes first.
        MemberList list;
        std::unique_ptr<RecordEditor> editor;
        explicit AttachmentPage(const QString &member)
        {
            list.show();
            // Waits up to 30 seconds for the list's first search to end. The list's set must be
            // filled before the locate can find the member.
            QTest::qWaitFor([this] { return !list.isSearching(); }, 30000);
            list.records()->locate(QStringLiteral("OID"), member);
            // Built on the list, so the editor works on the list's current row, the one just
            // located.
            editor = std::make_unique<RecordEditor>(&list);
            editor->show();
            // Page 1 of pcEdit holds the attachment grid that rdgPicDblClick and
            // bcmdPicdeleteClick act on.
            child<QTabWidget>(editor.get(), "pcEdit")->setCurrentIndex(1);
        }
    };

private slots:
    void initTestCase()
    {
        // Without a reachable test database the whole case is stopped here rather than failing
        // slot by slot.
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(m_files.isValid());
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        QString error;
        QList<MemberRow> rows = fixture_members();
        // Two rows share a name, one with an office and one without, and p1 carries the mobile
        // number the duplicate slots type in bare form.
        rows << MemberRow{"h1", "홍길동", "푸른조합", "김철수", "1팀", "010)1111-2222", ""}
             << MemberRow{"h2", "홍길동", "", "김철수", "1팀", "", ""}
             << MemberRow{"p1", "박영수", "", "김철수", "1팀", "010)5555-6666", ""};
        QVERIFY2(insert_members(m_db.db(), rows, &error), qPrintable(error));
        // Gives m02 and m03 the same e-mail address, so the e-mail check finds one match plus one
        // more.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET EMAIL = 'dup@example.kr' WHERE OID IN ('m02', 'm03')")));
        // One cooperative, o1, whose type, member count of 12, date and registration number the
        // picker and panel slots expect to see copied or shown.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO office (OID, OFFICE, OFFICEGUBUN, YOOHUNG, MKGUBUN, MKSTEP, MEMBERS, MKDATE, REGNO) VALUES "
            "('o1', '한빛협동조합', '일반', '사업자', '신규', '준비', 12, '2026-06-01', '123-45-67890')")));
        // Both courses are dated today. The REGCOUNT values of 4 and 2 have no matching edumembers
        // rows, and enrolmentCounts relies on that mismatch.
        const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO education (OID, EGUBUN, EDUDATE, EDUTIMES, ETITLE, EDUCOUNT, REGCOUNT) VALUES "
            "('c1', '기초', '%1', '14:00', '협동조합 기초', 30, 4), ('c2', '심화', '%1', '10:00', '회계 실무', 20, 2)")
                              .arg(today)));
        SessionUser &u = user();
        // Full rights for the whole case. init resets WRITEOK, DELETEOK and the access mode again
        // before every slot, because some slots lower them.
        u.WRITEOK = u.DELETEOK = u.DUTY = u.READOK = 1;
        // Becomes the NAME of every enrolment the editor adds; enrolmentCounts reads it back from
        // edumembers.
        u.USERID = QStringLiteral("kim");
        u.NAME = u.ownerName = QStringLiteral("김철수");
        // Five advisor names. newCase expects the first as JM1NAME and the fifth as JM5NAME of a
        // new case.
        m_dm->settings().jamoon_gubun_name = {QStringLiteral("법무법인 가"), QStringLiteral("세무사 나"),
                                              QStringLiteral("변호사 다"), QStringLiteral("노무사 라"),
                                              QStringLiteral("기타 마")};
        // Both folders sit inside m_files. Copied attachments land there, and the delete slots
        // check whether a file lies inside them.
        m_dm->location().doc_path = m_files.filePath(QStringLiteral("Doc"));
        m_dm->location().photo_path = m_files.filePath(QStringLiteral("Photo"));
    }
    void cleanupTestCase() { m_dm.close(); }
    // A slot that fails midway skips its own restoring steps. Resetting the recorded dialogs, the
    // rights, the access mode, any pending caller and the attachment opener here keeps one failure
    // from spreading to later slots.
    void init()
    {
        dialogs::reset();
        SessionUser &u = user();
        u.WRITEOK = u.DELETEOK = 1;
        u.AccessMode = AccessAll;
        telephony_state(*m_dm).pendingCaller = PendingCaller();
        // An empty opener drops whatever recording opener an attachment slot installed.
        set_attachment_opener({});
    }

    // Three placement modes against a 1280 span and a 1030-wide window. The spare width is 1280 −
    // 1030 = 250: the centre row expects half of it, 125, the right row expects 242, which is 8
    // short of it, and the left row expects 4.
    void placement_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("left");
        QTest::newRow("left") << 0 << 4;
        QTest::newRow("right") << 1 << 242;
        QTest::newRow("centre") << 2 << 125;
    }
    void placement()
    {
        QFETCH(int, mode);
        QFETCH(int, left);
        // Static and pure, so no window needs to be shown to check the arithmetic.
        QCOMPARE(RecordEditor::placedLeft(mode, 0, 1280, 1030), left);
    }

    // A new row needs a name or a cooperative name.
    void saveRule_data()
    {
        // Each row gives the name and office typed into a new row and whether the save must add it
        // to addr.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("office");
        QTest::addColumn<bool>("stored");
        QTest::newRow("neither") << QString() << QString() << false;
        QTest::newRow("name only") << QStringLiteral("새회원") << QString() << true;
        QTest::newRow("office only") << QString() << QStringLiteral("새조합") << true;
    }
    void saveRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, office);
        QFETCH(bool, stored);
        // A fresh list per row, so an Insert left over from one row cannot reach the next.
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        RecordEditor editor(&list);
        // The editor works on the list's own record set rather than a copy, which is why the
        // list's state is read below to see the editor's row.
        QCOMPARE(editor.memberSet(), list.records());
        editor.show();
        // Counted before the append, so a stored row shows as exactly one more.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM addr"));
        editor.bcmdAppendClick();
        QCOMPARE(list.records()->state(), RecordState::Insert);
        type(child<FieldLineEdit>(&editor, "dbeName"), name);
        type(child<FieldLineEdit>(&editor, "dbeOffice"), office);
        auto *close = child<QPushButton>(&editor, "bcmdClose");
        // While a new row is open, the close button carries the cancel caption; after a successful
        // save it switches to the close caption.
        QCOMPARE(close->text(), QStringLiteral("취소(&X)"));
        editor.bcmdSaveClick();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM addr")), before + (stored ? 1 : 0));
        if (stored) {
            QCOMPARE(list.records()->state(), RecordState::Browse);
            QCOMPARE(close->text(), QStringLiteral("닫기(&X)"));
            // changed() counts saves made through this editor; one successful save gives 1.
            QCOMPARE(editor.changed(), 1);
            // Removes the row by the values typed, since its generated OID is not known here.
            QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE NAME = '새회원' OR OFFICE = '새조합'")));
        } else {
            // When both fields are empty, the save is refused with this message and the row stays
            // in Insert.
            QCOMPARE(dialogs::last_message(), QStringLiteral("둘(이름과 회사명)중에 하나는 반드시 입력되어야 합니다."));
            QCOMPARE(list.records()->state(), RecordState::Insert);
            // The first click on the same button only cancels the open row and leaves the editor
            // shown; only a second click, with nothing open, closes it.
            editor.bcmdCloseClick(); // cancels
            QCOMPARE(list.records()->state(), RecordState::Browse);
            QVERIFY(editor.isVisible());
            editor.bcmdCloseClick(); // closes
            QVERIFY(!editor.isVisible());
        }
    }

    // The age list's blank item stores no age (NULL); a typed age that is
    // no number is refused with a message and the edit stays.
    void emptyAge()
    {
        // Works on m05, whose AGE is first set to 30 so that the blank item below is a real
        // change.
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m05")));
        RecordEditor editor(&list);
        editor.show();
        auto *age = child<FieldComboBox>(&editor, "dbcbAge");
        // findText looks up the item for 30, so the stored value is checked as a number written
        // from the list.
        age->setCurrentIndex(age->findText(QStringLiteral("30")));
        editor.bcmdSaveClick();
        // IFNULL turns a NULL into the text 'null', so the check can tell a NULL apart from an
        // empty string.
        QCOMPARE(text(QStringLiteral("SELECT IFNULL(AGE, 'null') FROM addr WHERE OID = 'm05'")),
                 QStringLiteral("30"));
        // Item 0 is the blank entry. Picking it puts the set into Edit, as the next line checks.
        age->setCurrentIndex(0);
        QCOMPARE(list.records()->state(), RecordState::Edit);
        editor.bcmdSaveClick();
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QCOMPARE(text(QStringLiteral("SELECT IFNULL(AGE, 'null') FROM addr WHERE OID = 'm05'")),
                 QStringLiteral("null"));
        // Text that is no number. The save must refuse it with a message containing the keyword,
        // keep the set in Edit and leave the typed text in place.
        age->setCurrentText(QStringLiteral("서른"));
        editor.bcmdSaveClick();
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("숫자")),
                 qPrintable(dialogs::last_message()));
        QCOMPARE(list.records()->state(), RecordState::Edit);
        QCOMPARE(age->currentText(), QStringLiteral("서른"));
        // Cancelled by hand, so the list is not destroyed with an open edit.
        list.records()->cancel();
    }

    // Every category caption, on the member fields and on the call tab,
    // opens the category editor of its list; a value added there is offered
    // by the list afterwards.
    void categoryCaptions_data()
    {
        // Each row names the caption label to click, the category number the editor must open, and
        // the combo box that must offer the new value.
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<int>("category");
        QTest::addColumn<QByteArray>("combo");
        QTest::newRow("district") << QByteArray("Label24") << 24 << QByteArray("dbcbGu");
        QTest::newRow("consultation way") << QByteArray("labSdmode") << 1 << QByteArray("dbcbSdmode");
        QTest::newRow("inquiry stage") << QByteArray("labSdstep") << 3 << QByteArray("dbcbSdstep");
        QTest::newRow("inquiry kind") << QByteArray("labSdyoohung") << 5 << QByteArray("dbcbSdyoohung");
    }
    void categoryCaptions()
    {
        QFETCH(QByteArray, label);
        QFETCH(int, category);
        QFETCH(QByteArray, combo);
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        RecordEditor editor(&list);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The added value carries the category number, so each row's item is distinct and its
        // delete below matches it alone.
        const QString added = QStringLiteral("새 값 %1").arg(category);
        int opened = -1;
        // Acts on the first CategoryEditor only: opened stays -1 until then and is set on the
        // first call, so later calls return at once. It adds the item straight to the table, as if
        // typed in the editor, and then closes it.
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<CategoryEditor *>(w);
            if (!d || opened >= 0)
                return;
            opened = d->category().number;
            QVERIFY(
                m_db.exec(QStringLiteral(
                              "INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('cat-%1', %1, '%2', 99)")
                              .arg(category)
                              .arg(added)));
            d->bcmdCloseClick();
        });
        auto *caption = child<QLabel>(&editor, label.constData());
        QVERIFY(caption);
        // A mouse click on the label is what opens the editor, the way the user reaches it.
        QTest::mouseClick(caption, Qt::LeftButton);
        // Polls until the answerer has run, because the dialog opens from the click's event
        // handling.
        QTRY_COMPARE(opened, category);
        auto *box = child<FieldComboBox>(&editor, combo.constData());
        // The combo must have reloaded its items after the editor closed; otherwise the new value
        // would not be found.
        QVERIFY(box->findText(added) >= 0);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE OID = 'cat-%1'").arg(category)));
    }

    // Every panel follows the member being edited: a new row (추가) shows
    // no cooperative and no calls, also after it is saved and when the
    // next one is added; cancelling a new row at the duplicate check
    // shows the member it returns to.
    void panelsFollowTheMember()
    {
        // m03 is linked to o1 and given two calls and one case, so every panel of its record shows
        // something.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET OFFICEOID = 'o1' WHERE OID = 'm03'")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO cti (OID, ADDROID, SUBAL, GUBUN, CSTIME) VALUES "
                                         "('follow-1', 'm03', '수신', '통화', '2026-03-01 10:00:00'), "
                                         "('follow-2', 'm03', '걸기', '통화', '2026-03-02 10:00:00')")));
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO precedent (OID, ADDROID, NAME) VALUES ('follow-p', 'm03', '나비')")));
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m03")));
        RecordEditor editor(&list);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Reads five things: the cooperative's type and member count, the case count, the call
        // set's rows and the call grid's rows.
        auto panels = [&] {
            return QStringList{child<QLabel>(&editor, "labYoohung")->text(),
                               child<QLabel>(&editor, "labMembers")->text(),
                               child<QLabel>(&editor, "labCase_count")->text(),
                               QString::number(editor.callSet()->rowCount()),
                               QString::number(child<DataGrid>(&editor, "rdgCti")->model()->rowCount())};
        };
        // Expected for m03: the type and member count of o1, one case, and two calls in both the
        // set and its grid.
        const QStringList nabi{QStringLiteral("사업자"), QStringLiteral("12"), QStringLiteral("1"),
                               QStringLiteral("2"), QStringLiteral("2")};
        // No cooperative: its zeroed record, whose member count is 0.
        const QStringList nobody{QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("0")};
        QCOMPARE(panels(), nabi);

        // Added, then cancelled at the duplicate check of its name.
        editor.bcmdAppendClick();
        QCOMPARE(list.records()->state(), RecordState::Insert);
        QCOMPARE(panels(), nobody);
        type(child<FieldLineEdit>(&editor, "dbeName"), QStringLiteral("나비"));
        // Chooses cancel in the duplicate dialog. That drops the new row, and the set returns to
        // the row it stood on before the append.
        ModalAnswerer cancel([](QWidget *w) {
            if (auto *d = qobject_cast<DuplicateDialog *>(w))
                d->bcmdCancelClick();
        });
        // Run by hand; the name "나비" matches a stored member, so the dialog opens.
        editor.alreadyChkName();
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QCOMPARE(list.records()->text(QStringLiteral("OID")), QStringLiteral("m03"));
        QCOMPARE(panels(), nabi);

        // Added and saved, then the next one added.
        editor.bcmdAppendClick();
        QCOMPARE(panels(), nobody);
        type(child<FieldLineEdit>(&editor, "dbeName"), QStringLiteral("새로운사람"));
        // The saved new member has no cooperative, calls or cases, so the panels must stay empty
        // rather than keep m03's.
        editor.bcmdSaveClick();
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QCOMPARE(list.records()->text(QStringLiteral("NAME")), QStringLiteral("새로운사람"));
        QCOMPARE(panels(), nobody);
        editor.bcmdAppendClick();
        QCOMPARE(panels(), nobody);
        // Cancelling the second new row returns the set to the member just saved, still with empty
        // panels.
        list.records()->cancel();
        QCOMPARE(list.records()->text(QStringLiteral("NAME")), QStringLiteral("새로운사람"));
        QCOMPARE(panels(), nobody);
        // Back on the member with the cooperative: its panels again.
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m03")));
        QCOMPARE(panels(), nabi);
        editor.close();
        // Removes everything the slot added and unlinks m03 from o1 again, since later slots
        // expect m03 without a cooperative.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE NAME = '새로운사람'")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti WHERE OID LIKE 'follow-%'")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM precedent WHERE OID = 'follow-p'")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET OFFICEOID = '' WHERE OID = 'm03'")));
    }

    // The member list's cooperative panel follows the editor's row too: a
    // row added after a save shows no cooperative, and cancelling it shows
    // the saved member's again.
    void listPanelFollowsTheEditor()
    {
        // m03 is linked to o1 so the list's cooperative panel has values to show.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET OFFICEOID = 'o1' WHERE OID = 'm03'")));
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m03")));
        auto panel = [&] {
            QStringList texts;
            // Reads the list's own panel labels, not the editor's, to see that the list follows
            // the row the editor moves to.
            for (const char *name : {"labOffice", "labYoohung", "labMembers", "labMkdate"})
                texts << child<QLabel>(&list, name)->text();
            return texts;
        };
        const QStringList nabi{QStringLiteral("한빛협동조합"), QStringLiteral("사업자"), QStringLiteral("12"),
                               QStringLiteral("2026-06-01")};
        // With no cooperative, the member count shows 0 and the other labels show nothing.
        const QStringList none{QString(), QString(), QStringLiteral("0"), QString()};
        QCOMPARE(panel(), nabi);
        RecordEditor editor(&list);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // A saved change to m03 leaves the set on m03, so the list panel keeps the cooperative.
        type(child<FieldLineEdit>(&editor, "dbeDuty"), QStringLiteral("총무"));
        editor.bcmdSaveClick();
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QCOMPARE(panel(), nabi);
        editor.bcmdAppendClick();
        QCOMPARE(list.records()->state(), RecordState::Insert);
        QCOMPARE(panel(), none);
        // The close button cancels the new row here, because a row is open; it does not close the
        // editor.
        editor.bcmdCloseClick(); // cancels the new row
        QCOMPARE(list.records()->text(QStringLiteral("OID")), QStringLiteral("m03"));
        QCOMPARE(panel(), nabi);
        editor.close();
        // Clears DUTY as well, since the save above stored it on m03.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET OFFICEOID = '', DUTY = '' WHERE OID = 'm03'")));
    }

    // The file choice of a new attachment starts in the user's home folder.
    void attachmentPickerStartsAtHome()
    {
        OpenDocumentDialog dialog;
        // An empty next file stands for a cancelled file choice, so no attachment is made. Only
        // the starting folder is recorded.
        dialogs::set_next_file(QString()); // cancelled
        dialog.sbOpenClick();
        // Exactly one picker opened, and it started in the home folder.
        QCOMPARE(dialogs::picker_folders(), QStringList{QDir::homePath()});
    }

    // A user who sees only his own rows, on another owner's member (reached
    // through the phone lookup): no enrolment, case, consultation or
    // attachment of that member is added or deleted, and no attachment's
    // file; on his own member the same commands work.
    void detailRowsFollowTheScope()
    {
        // The user now sees only his own rows. m02 belongs to another owner, while m01 is his.
        user().AccessMode = AccessOwnRows;
        // The file that an attachment of m02 points at. It must still exist after the deletes with
        // the file box ticked.
        const QString source = m_files.filePath(QStringLiteral("scope-source.pdf"));
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        // One row per detail table for m02. The sc- keys end in e, p, c and a, and the tab loop
        // below picks its row by the letter.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO edumembers (OID, ADDROID, EDUCATIONOID) VALUES ('sc-e', 'm02', 'c1')")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO precedent (OID, ADDROID) VALUES ('sc-p', 'm02')")));
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO cti (OID, ADDROID, SUBAL, CSTIME) VALUES ('sc-c', 'm02', '수신', "
                           "'2026-03-01 10:00:00')")));
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO pic (OID, ADDROID, TITLE, PICNAME, EXTNAME) VALUES ('sc-a', 'm02', "
                           "'문서', %1, '.PDF')")
                .arg(sql_literal(m_db.db(), source))));
        // The keys of the member's detail rows, per table.
        const auto details = [this](const QString &member) {
            QStringList rows;
            for (const char *t : {"edumembers", "precedent", "cti", "pic"})
                rows << text(
                    QStringLiteral(
                        "SELECT IFNULL(GROUP_CONCAT(OID ORDER BY OID), '') FROM %1 WHERE ADDROID = '%2'")
                        .arg(QLatin1String(t), member));
            return rows;
        };
        const auto tryEverything = [&](const QString &member) {
            // A one-row set on a single member, opened by hand as a caller's query would, with no
            // list behind the editor.
            RecordSet members(m_dm->db());
            members.setTable(QStringLiteral("addr"));
            members.setKeyColumn(QStringLiteral("ID"));
            QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID = ?"), {member}));
            RecordEditor editor;
            editor.setMemberSet(&members);
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            // Answers every dialog the commands open. The course picker enrols in c2, the document
            // dialog picks the source file and saves, and the delete question ticks the file box
            // and confirms.
            ModalAnswerer answer([&](QWidget *w) {
                if (auto *p = qobject_cast<EducationPicker *>(w)) {
                    if (p->courses()->locate(QStringLiteral("OID"), QStringLiteral("c2")))
                        p->rdgSeekDblClick();
                } else if (auto *d = qobject_cast<OpenDocumentDialog *>(w)) {
                    dialogs::set_next_file(source);
                    d->sbOpenClick();
                    d->bcmdSaveClick();
                } else if (auto *d = qobject_cast<CheckDeleteDialog *>(w)) {
                    child<QCheckBox>(d, "cbFile_delete")->setChecked(true);
                    d->bcmdOkClick();
                }
            });
            auto *pcMode = child<QTabWidget>(&editor, "pcMode");
            // Tab 0 holds calls, tab 1 enrolments and tab 2 cases; each gets an add, a save and,
            // when the seeded row is there, a delete.
            for (int tab : {0, 1, 2}) {
                pcMode->setCurrentIndex(tab);
                editor.bcmdAppendSubClick();
                editor.bcmdSaveSubClick();
                RecordSet *rs = tab == 0   ? editor.callSet()
                                : tab == 1 ? editor.educationSet()
                                           : editor.precedentSet();
                // A refused add or save may leave the detail set open. Cancelling it keeps the
                // next tab's commands from meeting an open row.
                if (rs->isEditing())
                    rs->cancel();
                // "cep"[tab] gives 'c', 'e' and 'p' for tabs 0, 1 and 2, so the keys are sc-c for
                // calls, sc-e for enrolments and sc-p for cases.
                if (rs->locate(QStringLiteral("OID"), QStringLiteral("sc-") + QLatin1Char("cep"[tab]))) {
                    // Answers the delete question with Yes, so only the scope rule can stop the
                    // delete.
                    dialogs::set_next_answer(QMessageBox::Yes);
                    editor.bcmdDeleteSubClick();
                }
            }
            child<QTabWidget>(&editor, "pcEdit")->setCurrentIndex(1);
            editor.bcmdDocappendClick();
            // Only m02 has sc-a, so for m01 the locate fails and nothing is deleted.
            if (editor.pictureSet()->locate(QStringLiteral("OID"), QStringLiteral("sc-a")))
                editor.bcmdPicdeleteClick();
            editor.close();
        };

        const QStringList before = details(QStringLiteral("m02"));
        // c2's registered count must not move either, since an enrolment in another owner's member
        // must not count.
        const int regcount = count(QStringLiteral("SELECT REGCOUNT FROM education WHERE OID = 'c2'"));
        tryEverything(QStringLiteral("m02"));
        QCOMPARE(details(QStringLiteral("m02")), before);
        QCOMPARE(count(QStringLiteral("SELECT REGCOUNT FROM education WHERE OID = 'c2'")), regcount);
        QVERIFY(QFileInfo::exists(source));
        // At least one of the refusals said that the member belongs to another owner.
        QVERIFY2(dialogs::messages().contains(kOtherOwnersMember),
                 qPrintable(dialogs::messages().join(" | ")));

        // His own member: a call, an enrolment, a case and a document are added.
        tryEverything(QStringLiteral("m01"));
        // For his own member, each table holds exactly one key: the one just added. An empty list
        // means an add failed, and a comma means a second row.
        for (const QString &keys : details(QStringLiteral("m01")))
            QVERIFY2(!keys.isEmpty() && !keys.contains(QLatin1Char(',')), qPrintable(keys));
        user().AccessMode = AccessAll;
        for (const char *t : {"edumembers", "precedent", "cti", "pic"})
            QVERIFY(m_db.exec(
                QStringLiteral("DELETE FROM %1 WHERE ADDROID IN ('m01', 'm02')").arg(QLatin1String(t))));
        // Also removes the pic rows whose ADDROID is not m01 or m02, so no attachment reaches the
        // later slots.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM pic")));
        QVERIFY(
            m_db.exec(QStringLiteral("UPDATE education SET REGCOUNT = %1 WHERE OID = 'c2'").arg(regcount)));
    }

    // Esc in a field cancels the member edit and a pending enrolment edit;
    // delete while editing only cancels.
    void escAndDeleteWhileEditing()
    {
        // The enrolment starts as '신청'. After the Esc below, it must read the same in the table.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO edumembers (OID, ADDROID, EDUCATIONOID, ETITLE, ISPASS, EDATE) "
                                         "VALUES ('en-esc', 'm01', 'c1', '협동조합 기초', '신청', '2026-01-01')")));
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m01")));
        RecordEditor editor(&list);
        editor.show();
        child<QTabWidget>(&editor, "pcMode")->setCurrentIndex(1);
        RecordSet *enrol = editor.educationSet();
        QCOMPARE(enrol->rowCount(), 1);
        // Leaves an unsaved change in the enrolment set while the member row is also edited.
        QVERIFY(set_field_text(enrol, QStringLiteral("ISPASS"), QStringLiteral("이수")));
        auto *name = child<FieldLineEdit>(&editor, "dbeName");
        type(name, QStringLiteral("바뀐이름"));
        QCOMPARE(list.records()->state(), RecordState::Edit);
        // Esc in a member field must cancel both the member edit and the pending enrolment edit.
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QCOMPARE(enrol->state(), RecordState::Browse);
        // The field shows the stored name again after the cancel.
        QCOMPARE(name->text(), QStringLiteral("가나다"));
        QCOMPARE(text(QStringLiteral("SELECT ISPASS FROM edumembers WHERE OID = 'en-esc'")), QStringLiteral("신청"));

        type(name, QStringLiteral("지울뻔"));
        // The delete question is answered Yes. Even so, a delete pressed while a row is being
        // edited only cancels the edit, and the row stays with its old name.
        dialogs::set_next_answer(QMessageBox::Yes);
        editor.bcmdDeleteClick();
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QCOMPARE(text(QStringLiteral("SELECT NAME FROM addr WHERE OID = 'm01'")), QStringLiteral("가나다"));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers WHERE OID = 'en-esc'")));
    }

    // Without WRITEOK nothing changes through any path of the editor.
    void noWriteRightChangesNothing()
    {
        user().WRITEOK = 0;
        // Counts six tables and adds m05's name, date, cooperative and photo path and the sum of
        // course counts, so any write by any path shows as a difference.
        const auto snapshot = [this] {
            QStringList s;
            for (const char *t : {"addr", "edumembers", "precedent", "pic", "office", "education"})
                s << QString::number(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))));
            s << text(QStringLiteral("SELECT CONCAT(NAME, '|', WDATE, '|', OFFICEOID, '|', PICPATH) FROM addr WHERE OID = 'm05'"));
            s << text(QStringLiteral("SELECT SUM(REGCOUNT) FROM education"));
            return s;
        };
        const QStringList before = snapshot();
        // Any dialog that would open anyway is closed at once.
        ModalAnswerer answer([](QWidget *w) {
            if (w->objectName() != QLatin1String("frmEditdata"))
                w->close();
        });
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m05")));
        RecordEditor editor(&list);
        editor.show();
        auto *name = child<FieldLineEdit>(&editor, "dbeName");
        // Without the right, the name field is read-only; the keystroke below must change nothing.
        QVERIFY(name->isReadOnly());
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("x"));
        // Every command that could write is pressed in turn. The snapshot below shows whether any
        // of them did.
        editor.bcmdAppendClick();
        editor.dbText2Click();
        editor.sbGetofficeClick();
        editor.sbPhotoPathOptionClick();
        auto *pcMode = child<QTabWidget>(&editor, "pcMode");
        for (int tab : {1, 2}) {
            pcMode->setCurrentIndex(tab);
            editor.bcmdAppendSubClick();
            editor.speedButton1Click();
        }
        child<QTabWidget>(&editor, "pcEdit")->setCurrentIndex(1);
        editor.bcmdDocappendClick();
        // No command put the list's set into an edit state.
        QVERIFY(!list.records()->isEditing());
        editor.bcmdSaveClick();
        editor.close();
        QCOMPARE(snapshot(), before);
        // The list's set itself refuses an append, not only the editor's buttons.
        QVERIFY(!list.records()->append()); // the list's set follows the right too
    }

    // The duplicate dialog: heights, the further matches and the three choices.
    void duplicates_data()
    {
        // Each row names the field typed into, the value, the button to press, the dialog height
        // expected, the first name shown and the count of further matches.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("more");
        // One match: the dialog is 310 high and shows no further list.
        QTest::newRow("one name, keep") << "dbeName" << QStringLiteral("박영수") << int(DuplicateKeep) << 310
                                        << QStringLiteral("박영수") << 0;
        // Three rows share this name. The first is shown, and the other two are listed under it in
        // the taller 360 dialog.
        QTest::newRow("three names, cancel") << "dbeName" << QStringLiteral("홍길동") << int(DuplicateCancel) << 360
                                             << QStringLiteral("홍길동") << 2;
        // A bare mobile number that, laid out, equals p1's stored 010)5555-6666.
        QTest::newRow("bare mobile, go to") << "dbePhone" << QStringLiteral("01055556666") << int(DuplicateGoTo)
                                            << 310 << QStringLiteral("박영수") << 0;
        QTest::newRow("e-mail, keep") << "dbeEmail" << QStringLiteral("dup@example.kr") << int(DuplicateKeep) << 360
                                      << QStringLiteral("강감찬") << 1;
    }
    void duplicates()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, choice);
        QFETCH(int, height);
        QFETCH(QString, firstName);
        QFETCH(int, more);
        // Turns on the phone layout, so the bare number is rewritten before it is looked up.
        m_dm->settings().is_tel_autoform = 1;
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        RecordEditor editor(&list);
        editor.show();
        editor.bcmdAppendClick();
        auto *edit = child<FieldLineEdit>(&editor, field.toLatin1().constData());
        type(edit, value);
        int shownHeight = -1, lines = -1;
        QString shownName, etc, message;
        // Records the first DuplicateDialog only, because shownHeight turns non-negative on the
        // first call.
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<DuplicateDialog *>(w);
            if (!d || shownHeight >= 0)
                return;
            shownHeight = d->height();
            shownName = child<QLabel>(d, "labName")->text();
            // A hidden list counts as 0 lines, so the one-match rows expect 0 even if the widget
            // holds items.
            lines = child<QListWidget>(d, "lbList")->isVisible() ? child<QListWidget>(d, "lbList")->count() : 0;
            etc = child<QLabel>(d, "labEtc")->text();
            message = child<QLabel>(d, "labMsg")->text();
            save_shot(d, QStringLiteral("member_duplicates_%1.png").arg(more));
            // Maps the chosen outcome to its button: keep goes to bcmdOk, go-to to bcmdMoveto, and
            // cancel to bcmdCancel.
            const char *button = choice == DuplicateKeep ? "bcmdOk" : choice == DuplicateGoTo ? "bcmdMoveto" : "bcmdCancel";
            child<QPushButton>(d, button)->click();
        });
        // The name and e-mail checks have their own entry points; the phone check takes the field
        // it reads.
        if (field == QLatin1String("dbeName"))
            editor.alreadyChkName();
        else if (field == QLatin1String("dbeEmail"))
            editor.alreadyChkEmail();
        else
            editor.alreadyChk(edit);
        QCOMPARE(shownHeight, height);
        QCOMPARE(shownName, firstName);
        QCOMPARE(lines, more);
        if (more > 0)
            QCOMPARE(etc, QStringLiteral("( 외 %1 명 )").arg(more));
        QVERIFY(message.startsWith(QStringLiteral("입력하신 ")));
        // Keep leaves the new row open with the typed value; cancel and go-to drop it and the set
        // returns to Browse.
        if (choice == DuplicateKeep) {
            QCOMPARE(list.records()->state(), RecordState::Insert);
            QCOMPARE(edit->text(), value);
            list.records()->cancel();
        } else {
            QCOMPARE(list.records()->state(), RecordState::Browse);
        }
        // Go-to starts a search for the match, so the slot waits for it before reading the list.
        if (choice == DuplicateGoTo) {
            QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
            QCOMPARE(edit->text(), QStringLiteral("010)5555-6666"));
            QCOMPARE(names_of(list.records()), QStringList{QStringLiteral("박영수")});
            // The search matches the laid-out number at the end of HPHONE, with the % in front.
            QVERIFY(editor.duplicateQuery().contains(QStringLiteral("HPHONE LIKE '%010)5555-6666'")));
        }
    }

    // No check while a caller's row is pending, for short numbers, or for an
    // existing member (whose number is still laid out).
    void duplicatesSkipped()
    {
        // Phone layout on, so the check on an existing member can be seen to lay the number out
        // even though it asks nothing.
        m_dm->settings().is_tel_autoform = 1;
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m02")));
        RecordEditor editor(&list);
        editor.show();
        bool shown = false;
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<DuplicateDialog *>(w)) {
                shown = true;
                d->bcmdCancelClick();
            }
        });
        auto *phone = child<FieldLineEdit>(&editor, "dbePhone");
        // m02 is an existing member. The number is laid out, no dialog is shown and the row stays
        // in Edit.
        type(phone, QStringLiteral("01055556666"));
        editor.alreadyChk(phone);
        QCOMPARE(phone->text(), QStringLiteral("010)5555-6666"));
        QCOMPARE(list.records()->state(), RecordState::Edit);
        list.records()->cancel();

        editor.bcmdAppendClick();
        // A number this short is not checked.
        type(phone, QStringLiteral("555-66"));
        editor.alreadyChk(phone);
        // A pending caller's row: the name and phone checks are skipped and the number is not laid
        // out, as the raw value below shows.
        telephony_state(*m_dm).pendingCaller = PendingCaller{QStringLiteral("x"), QStringLiteral("01055556666")};
        type(child<FieldLineEdit>(&editor, "dbeName"), QStringLiteral("박영수"));
        editor.alreadyChkName();
        type(phone, QStringLiteral("01055556666"));
        editor.alreadyChk(phone);
        QCOMPARE(phone->text(), QStringLiteral("01055556666"));
        // None of the three cases opened a dialog.
        QVERIFY(!shown);
        QCOMPARE(list.records()->state(), RecordState::Insert);
        list.records()->cancel();
    }

    // "자료입력 취소" and "찾아 가기" of the duplicate dialog, and Esc in a
    // field, drop the new row and leave the editor on an existing member
    // (the row it stood on, the row found) while the user may still be
    // typing the new person: no field keeps the typing cursor, so the next
    // key changes nothing, and the title names the member shown.
    void duplicateChoiceLeavesTheFields_data()
    {
        // -1 stands for no dialog; the row presses Esc in the name field instead.
        QTest::addColumn<int>("choice"); // -1: no dialog, Esc in the name
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("자료입력 취소") << int(DuplicateCancel) << QStringLiteral("박영수") << QStringLiteral("m03");
        // Go-to moves to p1, the match of the typed name, rather than back to m03.
        QTest::newRow("찾아 가기") << int(DuplicateGoTo) << QStringLiteral("박영수") << QStringLiteral("p1");
        QTest::newRow("Esc") << -1 << QStringLiteral("새사람") << QStringLiteral("m03");
    }
    void duplicateChoiceLeavesTheFields()
    {
        QFETCH(int, choice);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m03")));
        RecordEditor editor(&list);
        editor.show();
        // (A window shown over another counts as active with it: the
        // application's own word is asked.)
        editor.activateWindow();
        // Polled because activation arrives later from the window system.
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        // A real click, so focus moves the way it does for the user: to the name field, as the
        // next lines check.
        QTest::mouseClick(child<QPushButton>(&editor, "bcmdAppend"), Qt::LeftButton);
        QCOMPARE(list.records()->state(), RecordState::Insert);
        auto *name = child<FieldLineEdit>(&editor, "dbeName");
        QCOMPARE(QApplication::focusWidget(), name);
        // Hangul comes through the input method, as the user's typing does.
        QInputMethodEvent hangul;
        hangul.setCommitString(typed);
        QApplication::sendEvent(name, &hangul);
        QCOMPARE(list.records()->text(QStringLiteral("NAME")), typed);
        bool asked = false;
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<DuplicateDialog *>(w)) {
                asked = true;
                QTest::mouseClick(child<QPushButton>(d, choice == DuplicateCancel ? "bcmdCancel" : "bcmdMoveto"),
                                  Qt::LeftButton);
            }
        });
        // Tab leaves the field and starts the duplicate check; Esc cancels the new row without
        // one.
        QTest::keyClick(name, choice < 0 ? Qt::Key_Escape : Qt::Key_Tab);
        QCOMPARE(asked, choice >= 0);
        // Go-to starts a search, so the slot waits for it before reading the row.
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QCOMPARE(list.records()->text(QStringLiteral("OID")), shown);
        // The window system gives the editor back its activation once the
        // dialog is gone (the offscreen one leaves that to the test).
        editor.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        QWidget *focus = QApplication::focusWidget();
        // No field on the data pages may keep focus. If one does, the message names it; focus is
        // non-null whenever the check fails.
        QVERIFY2(!focus || !child<QTabWidget>(&editor, "pcEdit")->isAncestorOf(focus),
                 qPrintable(focus->objectName()));
        // The user goes on typing the new person's number.
        QTest::keyClicks(focus ? focus : &editor, QStringLiteral("9"));
        QCOMPARE(list.records()->state(), RecordState::Browse);
        QVERIFY(!child<QPushButton>(&editor, "bcmdSave")->isEnabled());
        // The title is the name, two spaces and the office in parentheses, all read from the row
        // now shown.
        QCOMPARE(editor.windowTitle(), QStringLiteral("%1  (%2)").arg(list.records()->text(QStringLiteral("NAME")),
                                                                       list.records()->text(QStringLiteral("OFFICE"))));
        editor.close();
    }

    // A user who sees only his own (or his team's) members: the check still
    // finds another user's member with the typed value, but the dialog only
    // says that another user's member has it, with nothing of that member,
    // and offers no "찾아 가기" when none of the rows is his to see. His own
    // matches are shown as ever, and "찾아 가기" shows them alone.
    void duplicatesOutsideTheScope_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // An empty string means no row of his own matches, so no go-to may be offered.
        QTest::addColumn<QString>("ownName"); // the first row shown; empty: none
        QTest::addColumn<QStringList>("unseen");
        // Values of a member owned by someone else, none of which may appear in the dialog.
        const QStringList secret{QStringLiteral("비밀손님"), QStringLiteral("감춤조합"),
                                 QStringLiteral("010)7777-8888")};
        QTest::newRow("own rows, another's mobile")
            << int(AccessOwnRows) << "dbePhone" << QStringLiteral("01077778888") << QString() << secret;
        QTest::newRow("team rows, another team's mobile")
            << int(AccessTeamRows) << "dbePhone" << QStringLiteral("01077778888") << QString() << secret;
        // The typed name itself is left out of the check (mid(1)), since the field the user typed
        // holds it anyway.
        QTest::newRow("own rows, another's name")
            << int(AccessOwnRows) << "dbeName" << QStringLiteral("비밀손님") << QString() << secret.mid(1);
        // Both m02 and m03 carry the shared e-mail. Only one is his to see: that one's name must
        // be shown, and the other's name and office must not.
        QTest::newRow("own rows, his and another's e-mail")
            << int(AccessOwnRows) << "dbeEmail" << QStringLiteral("dup@example.kr") << QStringLiteral("나비")
            << QStringList{QStringLiteral("강감찬"), QStringLiteral("푸른조합")};
    }
    void duplicatesOutsideTheScope()
    {
        QFETCH(int, access);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, ownName);
        QFETCH(QStringList, unseen);
        QString error;
        // x1 belongs to a user of team 2, outside both own rows and team 1's rows.
        QVERIFY2(insert_members(m_db.db(),
                                {MemberRow{"x1", "비밀손님", "감춤조합", "이영희", "2팀", "010)7777-8888", ""}}, &error),
                 qPrintable(error));
        // Restores the access mode and team and removes x1 even when a check below fails.
        auto cleanup = qScopeGuard([this] {
            user().AccessMode = AccessAll;
            user().SOSOCK.clear();
            m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID = 'x1'"));
        });
        m_dm->settings().is_tel_autoform = 1;
        user().AccessMode = access;
        // The user's team; AccessTeamRows rows see team 1 only.
        user().SOSOCK = QStringLiteral("1팀");
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        RecordEditor editor(&list);
        editor.show();
        editor.bcmdAppendClick();
        auto *edit = child<FieldLineEdit>(&editor, field.toLatin1().constData());
        type(edit, value);
        QStringList texts;
        bool moveto = false;
        // Gathers the title, every label and every list item of the first dialog. It presses go-to
        // when that is shown and enabled, and cancel otherwise.
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<DuplicateDialog *>(w);
            if (!d || !texts.isEmpty())
                return;
            texts << d->windowTitle();
            for (QLabel *l : d->findChildren<QLabel *>())
                texts << l->text();
            auto *more = child<QListWidget>(d, "lbList");
            for (int i = 0; i < more->count(); ++i)
                texts << more->item(i)->text();
            auto *goTo = child<QPushButton>(d, "bcmdMoveto");
            moveto = goTo->isVisible() && goTo->isEnabled();
            child<QPushButton>(d, moveto ? "bcmdMoveto" : "bcmdCancel")->click();
        });
        if (field == QLatin1String("dbeName"))
            editor.alreadyChkName();
        else if (field == QLatin1String("dbeEmail"))
            editor.alreadyChkEmail();
        else
            editor.alreadyChk(edit);
        QVERIFY(!texts.isEmpty());
        // Checks every hidden value against every text gathered, so a value leaking through any
        // label fails here.
        for (const QString &t : std::as_const(unseen))
            for (const QString &shownText : std::as_const(texts))
                QVERIFY2(!shownText.contains(t), qPrintable(shownText));
        // The dialog says only that another user's customer has this value.
        QVERIFY2(texts.join(QLatin1Char('\n')).contains(QStringLiteral("다른 사용자의 고객 정보")),
                 qPrintable(texts.join(QStringLiteral(" | "))));
        // Go-to is offered exactly when one of the matches is his own.
        QCOMPARE(moveto, !ownName.isEmpty());
        // Both buttons drop the new row, so the set is in Browse either way.
        QCOMPARE(list.records()->state(), RecordState::Browse);
        if (!ownName.isEmpty()) {
            QVERIFY(texts.contains(ownName));
            QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
            // After go-to the list shows only his own match, never the other owner's row.
            QCOMPARE(names_of(list.records()), QStringList{ownName});
            QCOMPARE(editor.windowTitle().section(QLatin1Char(' '), 0, 0), ownName);
        }
        editor.close();
    }

    // The cooperative picker fills OFFICEOID, OFFICE and OFFICEREG and the panel.
    void cooperativePicker()
    {
        // Two enrolments for m04, so the course panel shows a count of 2 and the first row's
        // course kind.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO edumembers (OID, ADDROID, EDUCATIONOID, EGUBUN, ISPASS) VALUES "
                                         "('en-p1', 'm04', 'c1', '기초', '이수'), ('en-p2', 'm04', 'c2', '심화', '신청')")));
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m04")));
        RecordEditor editor(&list);
        editor.show();
        // m04 starts with no cooperative, so its type label is empty.
        QCOMPARE(child<QLabel>(&editor, "labYoohung")->text(), QString());
        QCOMPARE(child<QLabel>(&editor, "labEducation_count")->text(), QStringLiteral("2"));
        QCOMPARE(child<QLabel>(&editor, "labEducation")->text(), QStringLiteral("기초"));
        // Selects o1 in the picker, the way a user picks a row and presses select.
        ModalAnswerer answer([](QWidget *w) {
            if (auto *p = qobject_cast<OfficePicker *>(w)) {
                if (p->records()->locate(QStringLiteral("OID"), QStringLiteral("o1")))
                    child<QPushButton>(p, "bcmdSelect")->click();
            }
        });
        editor.sbGetofficeClick();
        // All three columns are written to the table straight away, not left in an open edit.
        QCOMPARE(text(QStringLiteral("SELECT CONCAT(OFFICEOID, '|', OFFICE, '|', OFFICEREG) FROM addr WHERE OID = 'm04'")),
                 QStringLiteral("o1|한빛협동조합|123-45-67890"));
        QCOMPARE(child<QLabel>(&editor, "labYoohung")->text(), QStringLiteral("사업자"));
        QCOMPARE(child<QLabel>(&editor, "labMembers")->text(), QStringLiteral("12"));
        // The title picks up the new cooperative's name in parentheses.
        QCOMPARE(editor.windowTitle(), QStringLiteral("하늘  (한빛협동조합)"));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers WHERE OID IN ('en-p1', 'en-p2')")));
    }

    // The course tab counts a course's enrolments and completions from the
    // table after every enrolment, change of its state and delete: a count
    // gone wrong earlier, or an enrolment another workstation made
    // meanwhile, never leaves it off.
    void enrolmentCounts()
    {
        // A second connection stands in for another workstation that enrols a member of its own.
        QSqlDatabase other = m_db.openExtraConnection(QStringLiteral("second_workstation"));
        QVERIFY(other.isOpen());
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m06")));
        RecordEditor editor(&list);
        editor.show();
        child<QTabWidget>(&editor, "pcMode")->setCurrentIndex(1);
        // Reads a course's REGCOUNT and PASSCOUNT as "reg/pass".
        const auto counts = [this](const char *course) {
            return text(
                QStringLiteral("SELECT CONCAT(REGCOUNT, '/', PASSCOUNT) FROM education WHERE OID = '%1'")
                    .arg(QLatin1String(course)));
        };
        // Opens the course picker through the add button and enrols in the given course. When
        // asked, the other workstation enrols m07 in c1 first, as already completed.
        auto pickCourse = [&](const QString &course, bool otherEnrols) {
            bool done = false;
            ModalAnswerer answer([&](QWidget *w) {
                auto *p = qobject_cast<EducationPicker *>(w);
                if (!p || done)
                    return;
                done = true;
                QVERIFY(p->courses()->locate(QStringLiteral("OID"), course));
                if (otherEnrols) {
                    // The other workstation enrols its member after this
                    // picker read the count.
                    QSqlQuery q(other);
                    QVERIFY(q.exec(
                        QStringLiteral("INSERT INTO edumembers (OID, ADDROID, EDUCATIONOID, ISPASS) VALUES "
                                       "('other-1', 'm07', 'c1', '이수')")));
                }
                p->rdgSeekDblClick();
            });
            editor.bcmdAppendSubClick();
            // Fails when no course picker opened for the add.
            QVERIFY(done);
        };
        // c1 says 4 and c2 says 2 with no enrolment in the table.
        pickCourse(QStringLiteral("c1"), true);
        QCOMPARE(counts("c1"), QStringLiteral("2/1"));
        pickCourse(QStringLiteral("c2"), false);
        pickCourse(QStringLiteral("c1"), false);
        // A second c1 enrolment for m06 gives 3 rows, still with one completion, so 3/1. c2 went
        // from its stored 2 to 1/0 for m06's single enrolment.
        QCOMPARE(counts("c1"), QStringLiteral("3/1"));
        QCOMPARE(counts("c2"), QStringLiteral("1/0"));
        RecordSet *enrol = editor.educationSet();
        QCOMPARE(enrol->rowCount(), 3);
        // The stored enrolment carries the user's ID as NAME and the course's title and time
        // copied from c2.
        QCOMPARE(text(QStringLiteral("SELECT CONCAT(NAME, '|', ADDROID, '|', ETITLE, '|', EDUTIME) FROM edumembers "
                                     "WHERE ADDROID = 'm06' AND EDUCATIONOID = 'c2'")),
                 QStringLiteral("kim|m06|회계 실무|10:00"));
        save_shot(&editor, QStringLiteral("member_editor_courses.png"));
        // The enrolment in c2 (the middle one) completed, then removed.
        QVERIFY(enrol->setCurrentRow(1));
        QCOMPARE(enrol->text(QStringLiteral("EDUCATIONOID")), QStringLiteral("c2"));
        QVERIFY(set_field_text(enrol, QStringLiteral("ISPASS"), QStringLiteral("이수")));
        editor.bcmdSaveSubClick();
        // Completing it raises c2's completions: 1/1.
        QCOMPARE(counts("c2"), QStringLiteral("1/1"));
        dialogs::set_next_answer(QMessageBox::Yes);
        editor.bcmdDeleteSubClick();
        // After the delete c2 has no rows, so 0/0, while c1 keeps its 3/1.
        QCOMPARE(counts("c2"), QStringLiteral("0/0"));
        QCOMPARE(counts("c1"), QStringLiteral("3/1"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM edumembers WHERE ADDROID = 'm06'")), 2);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM edumembers WHERE ADDROID IN ('m06', 'm07')")));
        // Restores the stored counts of 4 and 2 that initTestCase set, so the mismatch holds for a
        // later run of this slot.
        QVERIFY(
            m_db.exec(QStringLiteral("UPDATE education SET REGCOUNT = 4, PASSCOUNT = 0 WHERE OID = 'c1'")));
        QVERIFY(
            m_db.exec(QStringLiteral("UPDATE education SET REGCOUNT = 2, PASSCOUNT = 0 WHERE OID = 'c2'")));
    }

    // A new case starts with every flag "F" and the default advisors.
    void newCase()
    {
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m08")));
        RecordEditor editor(&list);
        editor.show();
        child<QTabWidget>(&editor, "pcMode")->setCurrentIndex(2);
        editor.bcmdAppendSubClick();
        // After the add, the case set is in Insert with save enabled and add disabled until the
        // row is settled.
        QCOMPARE(editor.precedentSet()->state(), RecordState::Insert);
        QVERIFY(child<QPushButton>(&editor, "bcmdSave_sub")->isEnabled());
        QVERIFY(!child<QPushButton>(&editor, "bcmdAppend_sub")->isEnabled());
        save_shot(&editor, QStringLiteral("member_editor_cases.png"));
        editor.bcmdSaveSubClick();
        // All four flags read F. JM1NAME and JM5NAME are the first and fifth advisor names set in
        // initTestCase, and DDNAME is the session user's name.
        QCOMPARE(text(QStringLiteral("SELECT CONCAT(PGUBUN1, PGUBUN5, NECESSITY1, NECESSITY6, '|', JM1NAME, '|', "
                                     "JM5NAME, '|', NAME, '|', DDNAME) FROM precedent WHERE ADDROID = 'm08'")),
                 QStringLiteral("FFFF|법무법인 가|기타 마|Lee|김철수"));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM precedent WHERE ADDROID = 'm08'")));
    }

    // Two members attaching files of the same name keep both; a link keeps
    // its case; a protected document asks for its password (stored hashed);
    // a stored link to a local path that is no regular file is not opened;
    // deleting with the box ticked removes the copied file.
    void attachments()
    {
        QDir().mkpath(m_files.filePath(QStringLiteral("a")));
        QDir().mkpath(m_files.filePath(QStringLiteral("b")));
        // A directory whose name ends in .PDF, stored below as an attachment that must not be
        // opened.
        QDir().mkpath(m_files.filePath(QStringLiteral("Folder.PDF")));
        const QString first = m_files.filePath(QStringLiteral("a/Report.pdf"));
        const QString second = m_files.filePath(QStringLiteral("b/Report.pdf"));
        // Same file name in two folders with different contents, so the stored copies can be told
        // apart.
        for (const auto &[path, content] : {std::pair{first, QByteArray("first")}, std::pair{second, QByteArray("second")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QStringList opened;
        // Replaces the desktop opener with one that records targets, so nothing is really opened.
        set_attachment_opener([&](const QString &target, bool) {
            opened << target;
            return true;
        });
        // Adds an attachment through the document dialog. An empty file leaves no file chosen (a
        // link), an empty title keeps the dialog's own title, and copy decides whether the file is
        // copied into the document folder.
        auto attach = [&](RecordEditor &editor, const QString &file, const QString &title, const QString &password,
                          bool copy) {
            ModalAnswerer answer([&](QWidget *w) {
                auto *d = qobject_cast<OpenDocumentDialog *>(w);
                if (!d)
                    return;
                if (!file.isEmpty()) {
                    dialogs::set_next_file(file);
                    d->sbOpenClick();
                }
                if (!title.isEmpty())
                    child<QLineEdit>(d, "edTitle")->setText(title);
                child<QLineEdit>(d, "edPassword")->setText(password);
                child<QCheckBox>(d, "cbCopy")->setChecked(copy);
                d->bcmdSaveClick();
            });
            editor.bcmdDocappendClick();
        };
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QString storedFirst;
        for (const auto &[member, file] : {std::pair{QStringLiteral("m01"), first}, std::pair{QStringLiteral("m02"), second}}) {
            QVERIFY(list.records()->locate(QStringLiteral("OID"), member));
            RecordEditor editor(&list);
            editor.show();
            child<QTabWidget>(&editor, "pcEdit")->setCurrentIndex(1);
            // No title given, so the title comes from the file.
            attach(editor, file, QString(), QStringLiteral("pw12"), true);
            QCOMPARE(editor.pictureSet()->rowCount(), 1);
            const QString stored = editor.pictureSet()->text(QStringLiteral("PICNAME"));
            // The title is the file's base name and the extension is stored in upper case.
            QCOMPARE(editor.pictureSet()->text(QStringLiteral("TITLE")), QStringLiteral("Report"));
            QCOMPARE(editor.pictureSet()->text(QStringLiteral("EXTNAME")), QStringLiteral(".PDF"));
            // The password is kept as an Argon2id hash string, not as typed.
            QVERIFY(editor.pictureSet()->text(QStringLiteral("PASSWD")).startsWith(QStringLiteral("$argon2id$")));
            // With copy on, the stored name points into the document folder, not at the source.
            QVERIFY(stored.startsWith(m_dm->location().doc_path));
            QFile f(stored);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Each member's stored copy holds its own source's contents.
            QCOMPARE(f.readAll(), member == QLatin1String("m01") ? QByteArray("first") : QByteArray("second"));
            if (member == QLatin1String("m01")) {
                storedFirst = stored;
                continue;
            }
            // The second copy got a different stored name, and the first copy was not overwritten.
            QVERIFY(stored != storedFirst);
            QVERIFY(QFileInfo::exists(storedFirst));
            // The password is asked before the document opens.
            ModalAnswerer wrong([](QWidget *w) {
                if (auto *d = qobject_cast<TextInputDialog *>(w)) {
                    d->edDoc()->setText(QStringLiteral("nope"));
                    d->bcmdOkClick();
                }
            });
            editor.rdgPicDblClick();
            QCOMPARE(dialogs::last_message(), QStringLiteral("문서 열람을 위한 비밀번호가 맞지 않습니다."));
            QVERIFY(opened.isEmpty());
        }
        {
            QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m01")));
            RecordEditor editor(&list);
            editor.show();
            child<QTabWidget>(&editor, "pcEdit")->setCurrentIndex(1);
            // The right password this time, so the first member's copy is passed to the opener.
            ModalAnswerer right([](QWidget *w) {
                if (auto *d = qobject_cast<TextInputDialog *>(w)) {
                    d->edDoc()->setText(QStringLiteral("pw12"));
                    d->bcmdOkClick();
                }
            });
            editor.rdgPicDblClick();
            QCOMPARE(opened, QStringList{storedFirst});
            opened.clear();
            // A web link, kept as typed.
            attach(editor, QString(), QStringLiteral("http://Example.com/Doc/A.html"), QString(), false);
            QCOMPARE(editor.pictureSet()->text(QStringLiteral("EXTNAME")), QStringLiteral("URL"));
            QCOMPARE(editor.pictureSet()->text(QStringLiteral("PICNAME")), QString());
            editor.rdgPicDblClick();
            QCOMPARE(opened, QStringList{QStringLiteral("http://Example.com/Doc/A.html")});
            opened.clear();
            save_shot(&editor, QStringLiteral("member_editor_attachments.png"));
            // A stored file that is a folder is not opened.
            QVERIFY(m_db.exec(QStringLiteral("INSERT INTO pic (OID, ADDROID, TITLE, PICNAME, EXTNAME) VALUES "
                                             "('zz-dir', 'm01', 'folder', %1, '.PDF')")
                                  .arg(sql_literal(m_db.db(), m_files.filePath(QStringLiteral("Folder.PDF"))))));
            // Reloads the attachment set so the row added straight to the table is seen; the
            // editor then stands on it.
            editor.openPictures();
            QCOMPARE(editor.pictureSet()->text(QStringLiteral("OID")), QStringLiteral("zz-dir"));
            editor.rdgPicDblClick();
            // The folder row is refused: nothing is opened, lastOpened stays empty and the folder
            // is left as it was.
            QVERIFY(opened.isEmpty());
            QVERIFY(editor.lastOpened().isEmpty());
            QVERIFY(QFileInfo(m_files.filePath(QStringLiteral("Folder.PDF"))).isDir());
            // Delete the first document with its file.
            QVERIFY(editor.pictureSet()->locate(QStringLiteral("PICNAME"), storedFirst));
            ModalAnswerer confirm([](QWidget *w) {
                if (auto *d = qobject_cast<CheckDeleteDialog *>(w)) {
                    child<QCheckBox>(d, "cbFile_delete")->setChecked(true);
                    d->bcmdOkClick();
                }
            });
            editor.bcmdPicdeleteClick();
            QVERIFY(!QFileInfo::exists(storedFirst));
            // m01 keeps two rows, the link and the folder entry, and the copied file is gone.
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM pic WHERE ADDROID = 'm01'")), 2);
        }
        // The second member's attachment is untouched by deletes on the first.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM pic WHERE ADDROID = 'm02'")), 1);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM pic")));
    }

    // A stored attachment is opened only when it is a regular file that is
    // neither executable nor a desktop launcher (also behind a link); the
    // user is told why otherwise.
    void attachmentOpening_data()
    {
        // Names in angle brackets make a special entry rather than a file; "<missing>" makes
        // nothing at all.
        QTest::addColumn<QString>("name"); // "<folder>", "<fifo>", "<device>": not a regular file
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("linked");
        // An empty refusal means the file must open; otherwise the message must contain this
        // keyword.
        QTest::addColumn<QString>("refusal"); // empty: opened
        QTest::newRow("document") << "plan.pdf" << QByteArray("%PDF-1.4") << false << false << QString();
        QTest::newRow("document behind a link")
            << "plan.pdf" << QByteArray("%PDF-1.4") << false << true << QString();
        QTest::newRow("executable") << "report.pdf"
                                    << QByteArray("\x7f"
                                                  "ELF")
                                    << true << false << "실행";
        QTest::newRow("executable behind a link")
            << "tool.pdf" << QByteArray("#!/bin/sh\n") << true << true << "실행";
        // A launcher is refused both by a .desktop name and, in the next rows, by a [Desktop
        // Entry] group inside another name.
        QTest::newRow("launcher by name")
            << "open.desktop" << QByteArray("[Desktop Entry]\nExec=true\n") << false << false << "바탕화면";
        QTest::newRow("launcher by content")
            << "readme.txt" << QByteArray("# note\n\n[Desktop Entry]\nExec=true\n") << false << false
            << "바탕화면";
        QTest::newRow("launcher name, other case")
            << "Open.DESKTOP" << QByteArray("x") << false << true << "바탕화면";
        QTest::newRow("folder") << "<folder>" << QByteArray() << false << false << "폴더";
        QTest::newRow("folder behind a link") << "<folder>" << QByteArray() << false << true << "폴더";
        QTest::newRow("named pipe") << "<fifo>" << QByteArray() << false << false << "특수 파일";
        QTest::newRow("device behind a link") << "<device>" << QByteArray() << false << true << "장치";
        QTest::newRow("missing file") << "<missing>" << QByteArray() << false << false << "찾을 수 없습니다";
    }
    void attachmentOpening()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, linked);
        QFETCH(QString, refusal);
        // A folder per data row, named after its tag, so rows cannot meet each other's files.
        const QString folder = m_files.filePath(QStringLiteral("open-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // Special entries all take the name special.pdf, so the name alone cannot mark them.
        QString file = QDir(folder).filePath(name.startsWith(QLatin1Char('<')) ? QStringLiteral("special.pdf") : name);
        if (name == QLatin1String("<folder>")) {
            QVERIFY(QDir().mkpath(file));
        } else if (name == QLatin1String("<fifo>")) {
            // A named pipe, readable and writable by the owner only.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (name == QLatin1String("<device>")) {
            file = QStringLiteral("/dev/null");
        } else if (name != QLatin1String("<missing>")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Resolved before any link is made, so it is the real file the opener must receive. For
        // the missing row it is empty.
        const QString target = QFileInfo(file).canonicalFilePath();
        // Adds execute rights for owner and group to whatever was made, so the refusal does not
        // rest on content alone.
        if (executable)
            QVERIFY(
                QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeGroup));
        // The stored name becomes a link to the entry, so the checks must follow it.
        if (linked) {
            const QString link = QDir(folder).filePath(QStringLiteral("stored.pdf"));
            QVERIFY(QFile::link(file, link));
            file = link;
        }
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO pic (OID, ADDROID, TITLE, PICNAME, EXTNAME) VALUES "
                                         "('open-1', 'm04', 'doc', %1, '.PDF')")
                              .arg(sql_literal(m_db.db(), file))));
        QStringList opened;
        set_attachment_opener([&](const QString &target, bool) {
            opened << target;
            return true;
        });
        // Opens the list on m04 and the editor on its attachment page; the only pic row is open-1.
        AttachmentPage page(QStringLiteral("m04"));
        RecordEditor &editor = *page.editor;
        QCOMPARE(editor.pictureSet()->text(QStringLiteral("OID")), QStringLiteral("open-1"));
        editor.rdgPicDblClick();
        // Deleted before the checks so a failing check leaves no row for the next data row.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM pic")));
        if (refusal.isEmpty()) {
            // The desktop gets the file that was checked, not the link to it.
            QCOMPARE(opened, QStringList{target});
            QVERIFY(dialogs::messages().isEmpty());
            return;
        }
        QVERIFY(opened.isEmpty());
        QVERIFY(editor.lastOpened().isEmpty());
        // The refusal message tells why the file was not opened.
        QVERIFY2(dialogs::last_message().contains(refusal), qPrintable(dialogs::last_message()));
    }

    // Deleting an attachment with its source file names the whole path of
    // that file in the question.
    void attachmentDeleteNamesTheFile()
    {
        // A name with a space and non-Latin letters inside a subfolder of the document folder, so
        // the whole path must be quoted as stored.
        const QString file = QDir(m_dm->location().doc_path).filePath(QStringLiteral("named/계약서 2026.pdf"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO pic (OID, ADDROID, TITLE, PICNAME, EXTNAME) VALUES "
                                         "('del-1', 'm04', 'doc', %1, '.PDF')")
                              .arg(sql_literal(m_db.db(), file))));
        AttachmentPage page(QStringLiteral("m04"));
        RecordEditor &editor = *page.editor;
        QString question;
        // Collects every label of the delete question and then cancels, so the row must survive.
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<CheckDeleteDialog *>(w)) {
                for (QLabel *l : d->findChildren<QLabel *>())
                    question += l->text() + QLatin1Char('\n');
                d->bcmdCancelClick();
            }
        });
        editor.bcmdPicdeleteClick();
        // The question names the file by its full path.
        QVERIFY2(question.contains(file), qPrintable(question));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM pic WHERE OID = 'del-1'")), 1);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM pic")));
    }

    // "Delete with the source file" removes the file only when its stored
    // name leads into the photo or the document folder; a name that leads
    // out of them (a "..", a path elsewhere, a link) leaves the file where
    // it is. The attachment row goes in every case.
    void attachmentDeleteKeepsFilesOutsideTheirFolders_data()
    {
        // {files} is replaced below by the canonical temporary folder.
        QTest::addColumn<QString>("stored"); // {files}: the temporary folder
        QTest::addColumn<QString>("file");   // the file that the name reaches from the working folder
        QTest::addColumn<bool>("removed");
        // A bare picture name counts as lying in the photo folder and is removed.
        QTest::newRow("picture name in the photo folder") << "p-in.jpg" << "Photo/p-in.jpg" << true;
        QTest::newRow("document in the document folder") << "{files}/Doc/d-in.pdf" << "Doc/d-in.pdf" << true;
        QTest::newRow("picture name out of the photo folder") << "../outside/x.jpg" << "outside/x.jpg" << false;
        QTest::newRow("path elsewhere") << "{files}/outside/y.hwp" << "outside/y.hwp" << false;
        // Names that pass through a folder name before a .. are judged by where they end up, here
        // outside.
        QTest::newRow("relative name climbing out") << "Doc/../outside/z.hwp" << "outside/z.hwp" << false;
        QTest::newRow("document folder path climbing out")
            << "{files}/Doc/../outside/v.hwp" << "outside/v.hwp" << false;
        // A link inside the document folder whose target lies outside. The link's own place does
        // not count, and the target stays.
        QTest::newRow("link in the document folder") << "{files}/Doc/link.pdf" << "outside/w.pdf" << false;
    }
    void attachmentDeleteKeepsFilesOutsideTheirFolders()
    {
        QFETCH(QString, stored);
        QFETCH(QString, file);
        QFETCH(bool, removed);
        // Canonical form, so the stored names and the folders they are compared with give the same
        // real path.
        const QString files = QFileInfo(m_files.path()).canonicalFilePath();
        for (const char *folder : {"Doc", "Photo", "outside"})
            QVERIFY(QDir().mkpath(QDir(files).filePath(QLatin1String(folder))));
        // The real file the stored name reaches, filled with bytes so its existence can be checked
        // afterwards.
        const QString path = QDir(files).filePath(file);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        stored.replace(QStringLiteral("{files}"), files);
        // For the link row the stored name is made a link to the outside file.
        if (stored.endsWith(QLatin1String("link.pdf")))
            QVERIFY(QFile::link(path, stored));
        // Relative names were taken from the working folder.
        const QString workingFolder = QDir::currentPath();
        // Relative names are resolved against the working folder, so it is moved to the temporary
        // folder while the row is stored and deleted.
        QVERIFY(QDir::setCurrent(files));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO pic (OID, ADDROID, TITLE, PICNAME, EXTNAME) VALUES "
                                         "('out-1', 'm04', 'doc', %1, '.PDF')")
                              .arg(sql_literal(m_db.db(), stored))));
        {
            // Scoped so the list and editor are gone before the working folder is restored.
            AttachmentPage page(QStringLiteral("m04"));
            RecordEditor &editor = *page.editor;
            QCOMPARE(editor.pictureSet()->text(QStringLiteral("OID")), QStringLiteral("out-1"));
            ModalAnswerer confirm([](QWidget *w) {
                if (auto *d = qobject_cast<CheckDeleteDialog *>(w)) {
                    child<QCheckBox>(d, "cbFile_delete")->setChecked(true);
                    d->bcmdOkClick();
                }
            });
            editor.bcmdPicdeleteClick();
        }
        // Restored before any check, so a failed check does not leave later slots in the temporary
        // folder.
        QDir::setCurrent(workingFolder);
        // Removes the link made for the link row; the target is removed below.
        if (QFileInfo(stored).isSymLink())
            QFile::remove(stored);
        // The attachment row goes in every row of the data, whether or not the file is kept.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM pic WHERE OID = 'out-1'")), 0);
        QCOMPARE(QFileInfo::exists(path), !removed);
        QFile::remove(path);
    }

    // Another file takes the attachment's name while the question is up (the
    // user saves a new scan under the same name): the row goes, the new file
    // stays, and the user is told why it was not deleted.
    void attachmentDeleteLeavesAReplacedFile()
    {
        // A file in its own subfolder of the document folder, with known contents to compare after
        // the delete.
        const QString file = QDir(m_dm->location().doc_path).filePath(QStringLiteral("replaced/스캔.pdf"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the scan asked about");
        }
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO pic (OID, ADDROID, TITLE, PICNAME, EXTNAME) VALUES "
                                         "('rep-1', 'm04', 'doc', %1, '.PDF')")
                              .arg(sql_literal(m_db.db(), file))));
        // Clears earlier messages, so the last message read below comes from this delete.
        dialogs::reset();
        {
            AttachmentPage page(QStringLiteral("m04"));
            RecordEditor &editor = *page.editor;
            QCOMPARE(editor.pictureSet()->text(QStringLiteral("OID")), QStringLiteral("rep-1"));
            ModalAnswerer confirm([&](QWidget *w) {
                if (auto *d = qobject_cast<CheckDeleteDialog *>(w)) {
                    // While the question is up, a new file is written beside the old one and
                    // renamed over it, so the stored name now names another file.
                    QFile newer(file + QStringLiteral(".new"));
                    QVERIFY(newer.open(QIODevice::WriteOnly));
                    newer.write("a newer scan");
                    newer.close();
                    QCOMPARE(std::rename(QFile::encodeName(newer.fileName()).constData(),
                                         QFile::encodeName(file).constData()),
                             0);
                    // The file box is ticked, so only the check that the file changed can keep it.
                    child<QCheckBox>(d, "cbFile_delete")->setChecked(true);
                    d->bcmdOkClick();
                }
            });
            editor.bcmdPicdeleteClick();
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM pic WHERE OID = 'rep-1'")), 0);
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The newer contents are still there: the replaced file was left alone.
        QCOMPARE(kept.readAll(), QByteArray("a newer scan"));
        // The message names the path of the file that was not deleted.
        QVERIFY2(dialogs::last_message().contains(file), qPrintable(dialogs::last_message()));
        QFile::remove(file);
    }

    // A save that fails is told with the warning sign, never as a notice:
    // the member changed at another desk meanwhile, and a case added to
    // another owner's member.
    void failedSaveWarns_data()
    {
        // The detail row adds a case to another owner's member; the other row saves a member
        // changed meanwhile at another desk.
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("said");
        QTest::newRow("member changed at another desk") << false << QStringLiteral("먼저 수정하여 저장하지 못했습니다");
        QTest::newRow("case of another owner's member") << true << kOtherOwnersMember;
    }
    void failedSaveWarns()
    {
        QFETCH(bool, detail);
        QFETCH(QString, said);
        // m02 is another owner's member for the case row; m01 is used for the conflict row.
        const QString member = detail ? QStringLiteral("m02") : QStringLiteral("m01");
        // Read first so the name can be written back after the conflict.
        const QString name = text(QStringLiteral("SELECT NAME FROM addr WHERE OID = '%1'").arg(member));
        const int cases = count(QStringLiteral("SELECT COUNT(*) FROM precedent"));
        if (detail)
            user().AccessMode = AccessOwnRows;
        RecordSet members(m_dm->db());
        members.setTable(QStringLiteral("addr"));
        members.setKeyColumn(QStringLiteral("ID"));
        // Gives the set the update options for this session user before it opens, as a window's
        // set would have.
        set_update_options(&members, user());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID = ?"), {member}));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        if (detail) {
            child<QTabWidget>(&editor, "pcMode")->setCurrentIndex(2);
            editor.bcmdAppendSubClick();
            // The add may be refused before a row is opened; only an opened case row is saved.
            if (editor.precedentSet()->isEditing())
                editor.bcmdSaveSubClick();
        } else {
            // Opens an edit on the set and then changes the same row directly in the table, so the
            // editor's save meets a row changed since it was read.
            QVERIFY(members.edit());
            QVERIFY(members.setValue(QStringLiteral("NAME"), QStringLiteral("고친 이름")));
            QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET NAME = '다른 책상' WHERE OID = 'm01'")));
            editor.bcmdSaveClick();
        }
        QVERIFY2(dialogs::last_message().contains(said), qPrintable(dialogs::last_message()));
        // Both failures use the warning icon, not the notice one.
        QCOMPARE(dialogs::last_icon(), QMessageBox::Warning);
        if (editor.precedentSet()->isEditing())
            editor.precedentSet()->cancel();
        if (members.isEditing())
            members.cancel();
        editor.close();
        // Writes the original name back with quoted literals, since the names contain spaces and
        // non-Latin letters.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET NAME = %1 WHERE OID = %2")
                              .arg(sql_literal(m_db.db(), name), sql_literal(m_db.db(), member))));
        // No case was added by either row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM precedent")), cases);
    }

    // A new member whose save was written but lost its answer, while the
    // server could not be reached again to decide it: closing the editor
    // settles the save first, and the member stays in the list, said, never
    // dropped unsaid.
    void closeWhileASaveIsNotConfirmed()
    {
        const QString name = QStringLiteral("닫기 전 저장");
        auto deleteMember = qScopeGuard(
            [&] { m_db.exec(QStringLiteral("DELETE FROM addr WHERE NAME = %1").arg(sql_literal(m_db.db(), name))); });
        // The relay forwards the first INSERT into addr but drops its answer; refuseAfterLoss then
        // refuses new connections until acceptLinks.
        LostWriteAnswer relay("INSERT INTO `addr`");
        relay.refuseAfterLoss();
        // The data module's link settings, with the port replaced by the relay's.
        LinkParams params = link_params(m_dm->db());
        params.port = relay.listen(params.host, quint16(params.port));
        QVERIFY(params.port > 0);
        const QString link = QStringLiteral("editor_lost_answer");
        // Runs after the inner block has destroyed every QSqlDatabase copy of this connection, as
        // QSqlDatabase::removeDatabase requires.
        auto dropLink = qScopeGuard([&link] { QSqlDatabase::removeDatabase(link); });
        {
            QSqlDatabase db = add_link(link, params);
            QVERIFY(open_link(db));
            watch_link(db);
            auto closeLink = qScopeGuard([&db] {
                unwatch_link(db);
                close_link(db);
            });
            RecordSet members(db);
            members.setTable(QStringLiteral("addr"));
            members.setKeyColumn(QStringLiteral("ID"));
            QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE NAME = ?"), {name}));
            RecordEditor editor;
            editor.setMemberSet(&members);
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            // The row is appended on the set directly, not through the editor's add button.
            QVERIFY(members.append());
            members.setValue(QStringLiteral("OID"), QStringLiteral("lost-close"));
            members.setValue(QStringLiteral("NAME"), name);
            editor.bcmdSaveClick();
            // Exactly one answer was lost: the save reached the server but its result never came
            // back.
            QCOMPARE(relay.lost(), 1);
            QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")),
                     qPrintable(dialogs::last_message()));
            // The row stays open in Insert, because it cannot be told whether it was stored.
            QVERIFY(members.isEditing());
            relay.acceptLinks();
            // Waits up to 20 seconds for the link to be seen as up again once connections are
            // accepted.
            QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(db), 20000);
            dialogs::reset();
            // Closing settles the unknown save first. It finds the row stored and says so, and the
            // set ends on one stored row instead of dropping it.
            editor.close();
            QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되어 있었습니다")),
                     qPrintable(dialogs::last_message()));
            QVERIFY(!members.isEditing());
            QCOMPARE(members.rowCount(), 1);
            QCOMPARE(members.text(QStringLiteral("NAME")), name);
        }
        // One row in the table: the settled save did not insert a second one.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM addr WHERE NAME = '닫기 전 저장'")), 1);
    }

    // The record editor opened on a member from the call log or the case
    // list, whose change is saved while the answer is lost (it landed) and
    // the server can't be reached for a while, then closed through its
    // close box: the editor stays open and says why (its opener would drop
    // the member's row with it); closed again once the server answers, it
    // says that the change was stored, and closes: one member, changed. Or
    // that another desk deleted the member meanwhile: none.
    void editorOfAnOpenerClosedWhileItsSaveIsNotConfirmed_data()
    {
        QTest::addColumn<bool>("callLog");          // else the case list
        QTest::addColumn<bool>("deletedMeanwhile"); // by another desk, before the second close
        QTest::newRow("call log") << true << false;
        QTest::newRow("case list") << false << false;
        QTest::newRow("case list, the member deleted meanwhile") << false << true;
    }
    void editorOfAnOpenerClosedWhileItsSaveIsNotConfirmed()
    {
        QFETCH(bool, callLog);
        QFETCH(bool, deletedMeanwhile);
        // A fixed ID, so the cleanup and the checks find the member without a search.
        const QString oid = QStringLiteral("m-lost-0000000001");
        const QString changed = QStringLiteral("바뀐 이름");
        const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        // The member, a call at 09:00 today and a case, so both the call log and the case list can
        // reach the member.
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME) VALUES ('%1', '닫을 회원', '김철수')").arg(oid)));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO cti (OID, ADDROID, NAME, CSTIME, CETIME, USERID) VALUES "
                                         "('c-lost', '%1', '닫을 회원', '%2 09:00:00', '%2 09:01:00', 'kim')")
                              .arg(oid, today)));
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO precedent (OID, NAME, ADDROID) VALUES ('p-lost', '닫을 회원', '%1')").arg(oid)));
        // Deletes the three rows even when a check fails. It is declared before direct, so the
        // reconnect runs first when they are destroyed.
        const auto cleanUp = qScopeGuard([this, oid] {
            m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID = '%1'").arg(oid));
            m_db.exec(QStringLiteral("DELETE FROM cti WHERE OID = 'c-lost'"));
            m_db.exec(QStringLiteral("DELETE FROM precedent WHERE OID = 'p-lost'"));
        });
        // The first UPDATE of addr is forwarded but its answer is dropped; new connections are
        // then refused until acceptLinks.
        LostWriteAnswer relay("UPDATE `addr`");
        relay.refuseAfterLoss();
        const quint16 port = relay.listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(port > 0);
        const auto direct = moduleThrough(port);
        // The call log's search starts today, so the call made today is in its first page.
        m_dm->settings().seek_cti_startdate = today;
        // The call log opens the member records' editor through the registry.
        register_member_dialogs();

        // Steps of the editor's life: 0 not yet shown, 1 saved, 2 first close tried, 3 second
        // close done. Each call of the answerer moves it on by at most one step.
        int step = 0;
        bool stayed = false;
        QString savedTold, firstClose, secondClose;
        QElapsedTimer waited;
        ModalAnswerer answer([&](QWidget *w) {
            auto *editor = qobject_cast<RecordEditor *>(w);
            if (!editor)
                return;
            // First showing: change the name and save through the relay, which loses the answer.
            if (step == 0) {
                step = 1;
                type(child<FieldLineEdit>(editor, "dbeName"), changed);
                editor->bcmdSaveClick();
                savedTold = dialogs::last_message();
            } else if (step == 1) {
                step = 2;
                dialogs::reset();
                // close_by_window_system returns false while the editor stays open, which it must
                // while the save is unsettled. The relay then starts accepting again and the wait
                // is timed from here.
                stayed = !close_by_window_system(editor);
                firstClose = dialogs::last_message();
                relay.acceptLinks();
                waited.start();
            } else if (step == 2) {
                // The server answers again (or the test gives up on it).
                if (link_known_down(m_dm->db()) && waited.elapsed() < 30000)
                    return;
                step = 3;
                if (deletedMeanwhile)
                    m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID = '%1'").arg(oid));
                dialogs::reset();
                // If the window system's close is still refused, reject ends the modal run, so the
                // opener's call returns and the checks below can run.
                if (!close_by_window_system(editor))
                    editor->reject();
                secondClose = dialogs::last_message();
            }
        });
        // Owns the opener so it is destroyed when the slot ends, whichever opener was built.
        std::unique_ptr<QWidget> opener;
        if (callLog) {
            auto *log = new CallLogWindow;
            opener.reset(log);
            log->show();
            QTRY_VERIFY(!log->fqrLog()->isReadingFirstPage());
            QVERIFY(log->fqrLog()->locate(QStringLiteral("OID"), QStringLiteral("c-lost")));
            // A double-click on the call opens the member's editor modally; control returns here
            // only after it has closed.
            log->rdgLogDblClick();
        } else {
            auto *cases = new CaseList;
            opener.reset(cases);
            cases->show();
            QVERIFY(cases->fqrPrecedent()->locate(QStringLiteral("OID"), QStringLiteral("p-lost")));
            cases->rdgPrecedentDblClick();
        }
        // Reaching step 3 means both closes were tried while the editor was open.
        QCOMPARE(step, 3);
        QCOMPARE(relay.lost(), 1);
        QVERIFY2(savedTold.contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(savedTold));
        QVERIFY2(stayed, "the editor closed while its save was not confirmed");
        QVERIFY2(firstClose.contains(QStringLiteral("취소하지 않았습니다")), qPrintable(firstClose));
        // When another desk deleted the member, the second close says so and no row remains.
        if (deletedMeanwhile) {
            QVERIFY2(secondClose.contains(QStringLiteral("다른 사용자가 이 자료를 삭제")), qPrintable(secondClose));
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM addr WHERE OID = '%1'").arg(oid)), 0);
            return;
        }
        QVERIFY2(secondClose.contains(QStringLiteral("저장되어 있었습니다")), qPrintable(secondClose));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM addr WHERE OID = '%1'").arg(oid)), 1);
        // Otherwise the lost save had landed: one row, holding the changed name.
        QCOMPARE(text(QStringLiteral("SELECT NAME FROM addr WHERE OID = '%1'").arg(oid)), changed);
    }

    // A new member whose save's answer was lost (it landed) while the
    // server can't be reached for a while, and "삭제" or Esc in the editor:
    // the row is not dropped while it can't be told whether it was stored,
    // and the user is told so; once the server answers, the same key tells
    // that it was stored, the row stays in the list as stored (nothing is
    // deleted: "삭제" while editing only cancels), and the user is told; or
    // that another desk deleted it meanwhile: it leaves the list, told.
    void cancelWhileANewMembersSaveIsNotConfirmed_data()
    {
        QTest::addColumn<bool>("byDelete");         // else Esc in the name field
        QTest::addColumn<bool>("deletedMeanwhile"); // by another desk, before the second cancel
        QTest::newRow("삭제") << true << false;
        QTest::newRow("Esc") << false << false;
        QTest::newRow("Esc, the member deleted meanwhile") << false << true;
    }
    void cancelWhileANewMembersSaveIsNotConfirmed()
    {
        QFETCH(bool, byDelete);
        QFETCH(bool, deletedMeanwhile);
        // A different name per data row, so one row's cleanup cannot remove another's member.
        const QString name = deletedMeanwhile ? QStringLiteral("취소 전 삭제")
                             : byDelete       ? QStringLiteral("삭제로 취소")
                                              : QStringLiteral("Esc로 취소");
        const auto cleanUp = qScopeGuard(
            [&] { m_db.exec(QStringLiteral("DELETE FROM addr WHERE NAME = %1").arg(sql_literal(m_db.db(), name))); });
        // The INSERT is forwarded but its answer is lost, and new connections are refused until
        // acceptLinks.
        LostWriteAnswer relay("INSERT INTO `addr`");
        relay.refuseAfterLoss();
        const quint16 port = relay.listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(port > 0);
        const auto direct = moduleThrough(port);
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        RecordSet *members = list.records();
        RecordEditor editor(&list);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.bcmdAppendClick();
        QCOMPARE(members->state(), RecordState::Insert);
        auto *field = child<FieldLineEdit>(&editor, "dbeName");
        type(field, name);
        editor.bcmdSaveClick();
        QCOMPARE(relay.lost(), 1);
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")),
                 qPrintable(dialogs::last_message()));
        // Cancels the new row by the chosen key. For the delete button the question is answered
        // Yes, which for an open row only cancels.
        const auto cancel = [&] {
            dialogs::reset();
            if (byDelete) {
                dialogs::set_next_answer(QMessageBox::Yes);
                editor.bcmdDeleteClick();
            } else {
                QTest::keyClick(field, Qt::Key_Escape);
            }
        };
        // The first cancel is refused while the save is unsettled: the row stays in Insert with
        // the typed name.
        cancel();
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("취소하지 않았습니다")),
                 qPrintable(dialogs::last_message()));
        QCOMPARE(members->state(), RecordState::Insert);
        QCOMPARE(members->text(QStringLiteral("NAME")), name);
        relay.acceptLinks();
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 20000);
        // Taken before the second cancel, which must leave the count as it is or lower it by one.
        const int rows = members->rowCount();
        if (deletedMeanwhile) {
            // Another desk deletes the member between the two cancels.
            QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE NAME = %1").arg(sql_literal(m_db.db(), name))));
            cancel();
            QVERIFY2(dialogs::last_message().contains(QStringLiteral("다른 사용자가 이 자료를 삭제")),
                     qPrintable(dialogs::last_message()));
            QCOMPARE(members->state(), RecordState::Browse);
            // The member leaves the list, because it is no longer stored.
            QCOMPARE(members->rowCount(), rows - 1);
            return;
        }
        cancel();
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되어 있었습니다")),
                 qPrintable(dialogs::last_message()));
        QCOMPARE(members->state(), RecordState::Browse);
        // The row stays in the list as stored; nothing was deleted and nothing was added twice.
        QCOMPARE(members->rowCount(), rows);
        QCOMPARE(members->text(QStringLiteral("NAME")), name);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM addr WHERE NAME = %1").arg(sql_literal(m_db.db(), name))),
                 1);
    }

    // The member list with a new member whose save's answer was lost (it
    // landed) while the server can't be reached, the record editor it was
    // added in closed (the list keeps the row): the list's close, or a new
    // search whose question is answered "no" (don't save), keeps the row
    // and says why while it can't be told whether the member was stored;
    // once the server answers, they tell that it was, and go on. The member
    // looked for afterwards is there once.
    void listLeftWhileANewMembersSaveIsNotConfirmed_data()
    {
        QTest::addColumn<bool>("closed"); // else a new search
        QTest::newRow("list closed") << true;
        QTest::newRow("new search") << false;
    }
    void listLeftWhileANewMembersSaveIsNotConfirmed()
    {
        QFETCH(bool, closed);
        const QString name = closed ? QStringLiteral("목록 닫기 전") : QStringLiteral("새 검색 전");
        const QString condition = QStringLiteral("NAME = %1").arg(sql_literal(m_db.db(), name));
        const auto cleanUp =
            qScopeGuard([&] { m_db.exec(QStringLiteral("DELETE FROM addr WHERE %1").arg(condition)); });
        // The INSERT is forwarded but its answer is lost, and new connections are refused until
        // acceptLinks.
        LostWriteAnswer relay("INSERT INTO `addr`");
        relay.refuseAfterLoss();
        const quint16 port = relay.listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(port > 0);
        const auto direct = moduleThrough(port);
        // Hosted as the main window hosts its views: a closed one goes.
        auto host = std::make_unique<CountedView>(QSize(900, 600));
        QPointer<MemberList> list = host->add(new MemberList);
        list->setAttribute(Qt::WA_DeleteOnClose);
        host->window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 30000);
        QString savedTold, editorClosed;
        bool editorGone = false;
        // Handles the editor the list's add opens. It types the name, saves through the relay and
        // then closes the editor, which goes because the list keeps the unsettled row.
        ModalAnswerer answer([&](QWidget *w) {
            auto *editor = qobject_cast<RecordEditor *>(w);
            if (!editor || !savedTold.isEmpty())
                return;
            type(child<FieldLineEdit>(editor, "dbeName"), name);
            editor->bcmdSaveClick();
            savedTold = dialogs::last_message();
            dialogs::reset();
            editorGone = close_by_window_system(editor);
            editorClosed = dialogs::last_message();
        });
        list->sbAppendClick();
        QCOMPARE(relay.lost(), 1);
        QVERIFY2(savedTold.contains(QStringLiteral("저장되었는지 확인하지 못했습니다")), qPrintable(savedTold));
        QVERIFY2(editorGone, "the editor on the list's own row stayed open");
        QVERIFY2(editorClosed.contains(QStringLiteral("취소하지 않았습니다")), qPrintable(editorClosed));
        QCOMPARE(list->records()->state(), RecordState::Insert);
        // Either closes the list, or starts a new search and answers No to saving the open row;
        // both report whether they went ahead.
        const auto leave = [&] {
            dialogs::reset();
            if (closed)
                return list->close();
            dialogs::set_next_answer(QMessageBox::No); // save the row being edited?
            return list->openMembers(condition);
        };
        // The first attempt is refused and says why; the list stays shown with its row in Insert.
        QVERIFY(!leave());
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("취소하지 않았습니다")),
                 qPrintable(dialogs::last_message()));
        QVERIFY(list->isVisible());
        QCOMPARE(list->records()->state(), RecordState::Insert);
        relay.acceptLinks();
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 20000);
        // Once the server answers, the same step settles the save, says it was stored and goes
        // ahead.
        QVERIFY(leave());
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되어 있었습니다")),
                 qPrintable(dialogs::last_message()));
        // One row in the table, stored once.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM addr WHERE %1").arg(condition)), 1);
        if (closed) {
            // The list is gone; the member is looked for in a new one.
            QTRY_VERIFY(!list);
            list = host->add(new MemberList);
            list->show();
            QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 30000);
            QVERIFY(list->openMembers(condition));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 30000);
        // The search for the member finds it once.
        QCOMPARE(list->records()->rowCount(), 1);
        QCOMPARE(list->records()->text(QStringLiteral("NAME")), name);
    }

    // A scope check that can't be made (the database does not answer it)
    // says so, and is not taken for another owner's member.
    void failedScopeCheckSaysSo()
    {
        user().AccessMode = AccessOwnRows;
        RecordSet members(m_dm->db());
        members.setTable(QStringLiteral("addr"));
        members.setKeyColumn(QStringLiteral("ID"));
        // A one-row set on m01, the user's own member, so nothing here should be taken for another
        // owner's.
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID = 'm01'")));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        child<QTabWidget>(&editor, "pcMode")->setCurrentIndex(2);
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM precedent"));
        // The table is renamed away only around the add, so the scope check's query fails, and it
        // is renamed back straight after.
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE addr TO addr_away")));
        editor.bcmdAppendSubClick();
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE addr_away TO addr")));
        // A case row opened despite the failed check is cancelled so nothing is stored.
        if (editor.precedentSet()->isEditing())
            editor.precedentSet()->cancel();
        editor.close();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM precedent")), before);
        // A failed check must not show up as the other-owner message.
        QVERIFY(!dialogs::messages().contains(kOtherOwnersMember));
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("확인하지 못했습니다")),
                 qPrintable(dialogs::last_message()));
    }

    // The list's edit opens the editor on its current row; a caller's
    // one-row query opens it on that member, and none for an unknown key.
    void openers()
    {
        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QVERIFY(list.records()->locate(QStringLiteral("OID"), QStringLiteral("m01")));
        QString title;
        // Handles the first editor only: it records the title, takes shots of the data and consent
        // pages and closes it.
        ModalAnswerer answer([&](QWidget *w) {
            auto *e = qobject_cast<RecordEditor *>(w);
            if (!e || !title.isEmpty())
                return;
            title = e->windowTitle();
            auto *pages = child<QTabWidget>(e, "pcEdit");
            save_shot(e, QStringLiteral("member_editor_data.png"));
            pages->setCurrentIndex(2);
            save_shot(e, QStringLiteral("member_editor_consent.png"));
            e->bcmdCloseClick();
        });
        // Opens the editor on the list's current row, m01, and returns after it has closed.
        list.sbEditClick();
        QCOMPARE(title, QStringLiteral("가나다  (한빛협동조합)"));
        // The registry's slot for the editor is cleared once the editor has closed.
        QVERIFY(!m_dm->forms().frmEditdata);

        title.clear();
        // An unknown key returns -1 and no editor is shown, so the title stays empty.
        QCOMPARE(open_member_editor(nullptr, QStringLiteral("no-such-member")), -1);
        QVERIFY(title.isEmpty());
        QCOMPARE(open_member_editor(nullptr, QStringLiteral("m05")), 0);
        // m05 has no office, so its title ends in empty parentheses.
        QCOMPARE(title, QStringLiteral("홍길동  ()"));
    }

    // The server is gone while a new member is entered (every connection
    // cut, new ones refused): the save is told failed, and closing the
    // editor, which drops the new row, tells the call list that can't be
    // read once: one box for one failure.
    void serverGoneWhileANewMemberIsEntered()
    {
        // The third callback forwards every reply from the server to the client; the other two do
        // nothing with what they are given.
        auto relay = std::make_unique<StatementRelay>(
            [](QTcpSocket *, const QByteArray &) {},
            [](QTcpSocket *client, QTcpSocket *, const QByteArray &bytes) { client->write(bytes); },
            [](QTcpSocket *) {});
        const quint16 relayPort = relay->listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(relayPort > 0);
        // The data module's link goes through the relay for this test.
        const auto settings = m_dm->settings();
        const auto location = m_dm->location();
        m_dm.close();
        // Reopens the module without the relay when the slot ends and restores the same settings
        // and folders.
        const auto direct = qScopeGuard([&] {
            m_dm.close();
            QVERIFY(m_dm.open(m_home, m_db));
            m_dm->settings() = settings;
            m_dm->location() = location;
        });
        QVERIFY2(m_dm.open(m_home, m_db, relayPort), qPrintable(m_dm.error()));
        m_dm->settings() = settings;
        m_dm->location() = location;

        MemberList list;
        list.show();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        RecordEditor editor(&list);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.bcmdAppendClick();
        QCOMPARE(list.records()->state(), RecordState::Insert);
        type(child<FieldLineEdit>(&editor, "dbeName"), QStringLiteral("서버 없는 회원"));
        // Destroying the relay cuts every open connection and stops listening, so new connections
        // fail too.
        relay.reset();
        editor.bcmdSaveClick();
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장하지 못했습니다")),
                 qPrintable(dialogs::last_message()));
        // The failed save leaves the row in Insert.
        QCOMPARE(list.records()->state(), RecordState::Insert);

        dialogs::reset();
        editor.close();
        // What the close left queued has run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(list.records()->state(), RecordState::Browse);
        // Exactly one message box for the single failure, reporting the call list it could not
        // read.
        QCOMPARE(dialogs::messages().size(), 1);
        QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("자료를 읽지 못했습니다")),
                 qPrintable(dialogs::last_message()));
    }
};

// Builds the application object the widgets need and runs every private slot in declaration order,
// feeding each slot from its _data namesake.
QTEST_MAIN(TestRecordEditor)
#include "tst_record_editor.moc"
