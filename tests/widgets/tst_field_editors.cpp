/*
 * Exercises the field-bound editors, the free helper functions and the grid setup against real
 * rows of an `items` table in a test database. Each test opens a `RecordSet` on one category of
 * rows. It then binds controls or calls helpers on that set and checks both the widgets and the
 * set's state (Browse, Edit or Insert). `initTestCase` seeds two rows in category 1, which the
 * later tests read by OID and order. A temporary program folder holds the files that the column
 * and file helpers read and write.
 */
#include "data/data_module.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "data/record_set.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QtTest>

using namespace quorvic;

// Field-bound controls and the grid and form helpers, on real rows.
class TestFieldEditors : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;

    // Opens the set on one category's rows, ordered by SORTNO, and gives it a handler that fills
    // OID and ITEMOID for appended rows.
    void openItems(RecordSet &rs, int category)
    {
        rs.setTable(QStringLiteral("items"));
        rs.setNewRecordHandler([category](RecordSet &r) {
            // The static belongs to the one lambda expression, so the counter is shared by every
            // set opened here, whatever the category; OIDs come out as f7:1, f8:2 and so on, and
            // never repeat within a run.
            static int n = 0;
            r.setValue(QStringLiteral("OID"), QStringLiteral("f%1:%2").arg(category).arg(++n));
            r.setValue(QStringLiteral("ITEMOID"), category);
        });
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? ORDER BY SORTNO"), {category}));
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        // Seeds category 1 in SORTNO order: e:1 is checked ('T') and has a date, while e:2 is
        // unchecked and has an empty date string; the tests below depend on these values.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO, EXT1TITLE, EXT1GUBUN) VALUES "
                                         "('e:1', 1, '첫째', 2, 'T', '2015-03-04'), "
                                         "('e:2', 1, '둘째', 3, 'F', '')")));
    }

    void controlsFollowAndWrite()
    {
        RecordSet rs(m_db.db());
        // The sets that edit or post call this first; columnFile only reads and skips it.
        rs.allowWritesWithoutUserScope();
        openItems(rs, 1);
        QWidget form;
        auto *doc = new FieldLineEdit(&form);
        auto *flag = new FieldCheckBox(QStringLiteral("사용"), &form);
        auto *combo = new FieldComboBox(&form);
        auto *date = new FieldDateEdit(&form);
        auto *memo = new FieldMemo(&form);
        doc->bind(&rs, QStringLiteral("DOC"));
        flag->bind(&rs, QStringLiteral("EXT1TITLE"));
        combo->bind(&rs, QStringLiteral("EXT1DOC"));
        date->bind(&rs, QStringLiteral("EXT1GUBUN"));
        // The memo shares DOC with the line edit, so it shows whatever the line edit types into
        // the buffer.
        memo->bind(&rs, QStringLiteral("DOC"));
        // The empty first entry gives index 0 to a blank value, so index 2 selects 방문.
        combo->setItems({QString(), QStringLiteral("전화"), QStringLiteral("방문")});
        QCOMPARE(doc->text(), QStringLiteral("첫째"));
        QVERIFY(flag->isChecked());
        QCOMPARE(date->lineEdit()->text(), QStringLiteral("2015-03-04"));
        QVERIFY(rs.next());
        QCOMPARE(doc->text(), QStringLiteral("둘째"));
        QVERIFY(!flag->isChecked());
        QCOMPARE(memo->toPlainText(), QStringLiteral("둘째"));

        // Typing puts the row into edit; the other controls show the buffer.
        doc->setFocus();
        doc->selectAll();
        QTest::keyClicks(doc, QStringLiteral("abc"));
        QCOMPARE(rs.state(), RecordState::Edit);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("abc"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("abc"));
        // Row e:2 starts unchecked ('F'), so one click stores 'T'.
        flag->click();
        QCOMPARE(rs.text(QStringLiteral("EXT1TITLE")), QStringLiteral("T"));
        combo->setCurrentIndex(2);
        QCOMPARE(rs.text(QStringLiteral("EXT1DOC")), QStringLiteral("방문"));
        // The injected picker stands in for the calendar dialog; e:2's date is empty, so it
        // returns the fixed date.
        date->setPicker([](QWidget *, const QString &initial, QString *out) {
            *out = initial.isEmpty() ? QStringLiteral("2026-12-13") : initial;
            return true;
        });
        QVERIFY(date->pick());
        QCOMPARE(rs.text(QStringLiteral("EXT1GUBUN")), QStringLiteral("2026-12-13"));
        QVERIFY(rs.post());
        QVERIFY(m_db.exec(QStringLiteral("SELECT 1"))); // connection still fine
        RecordSet check(m_db.db());
        QVERIFY(check.open(QStringLiteral("SELECT * FROM items WHERE OID = 'e:2'")));
        QCOMPARE(check.text(QStringLiteral("DOC")), QStringLiteral("abc"));
        QCOMPARE(check.text(QStringLiteral("EXT1TITLE")), QStringLiteral("T"));
        QCOMPARE(check.text(QStringLiteral("EXT1DOC")), QStringLiteral("방문"));
        QCOMPARE(check.text(QStringLiteral("EXT1GUBUN")), QStringLiteral("2026-12-13"));

        // Cancel shows the stored values again.
        QVERIFY(rs.edit());
        flag->click();
        QVERIFY(!flag->isChecked());
        rs.cancel();
        QVERIFY(flag->isChecked());

        // A read-only set takes no input; the control shows the row again,
        // and the user is told why.
        rs.setReadOnly(true);
        // Clears the recorded message so the comparison below sees only the refusal from this
        // keystroke.
        dialogs::reset();
        doc->setFocus();
        QTest::keyClicks(doc, QStringLiteral("x"));
        QCOMPARE(doc->text(), QStringLiteral("abc"));
        QCOMPARE(rs.state(), RecordState::Browse);
        QCOMPARE(dialogs::last_message(), QStringLiteral("자료를 수정할 권한이 없습니다."));
        rs.setReadOnly(false);

        // Typing into an empty set appends a row.
        RecordSet empty(m_db.db());
        empty.allowWritesWithoutUserScope();
        // Category 7 has no seeded rows, so the first keystroke must append a row through the
        // new-record handler.
        openItems(empty, 7);
        auto *doc7 = new FieldLineEdit(&form);
        doc7->bind(&empty, QStringLiteral("DOC"));
        doc7->setFocus();
        QTest::keyClicks(doc7, QStringLiteral("new"));
        QCOMPARE(empty.state(), RecordState::Insert);
        QVERIFY(empty.post());
        QCOMPARE(empty.rowCount(), 1);
    }

    // The date field opens the program's calendar picker on its date.
    void datePickerBinding()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        openItems(rs, 1);
        QVERIFY(rs.locate(QStringLiteral("OID"), QStringLiteral("e:1")));
        FieldDateEdit date;
        date.bind(&rs, QStringLiteral("EXT1GUBUN"));
        QCOMPARE(date.lineEdit()->text(), QStringLiteral("2015-03-04"));
        QDate seen;
        // Runs once `pick` has shown the modal calendar and its event loop is turning; it reads
        // the date the dialog opened on and then presses OK.
        QTimer::singleShot(0, this, [&seen] {
            if (frmGetdate) {
                seen = frmGetdate->calendarDate();
                frmGetdate->bcmdOkClick();
            }
        });
        QVERIFY(date.pick());
        QCOMPARE(seen, QDate(2015, 3, 4));
        QCOMPARE(rs.text(QStringLiteral("EXT1GUBUN")), QStringLiteral("2015-03-04"));
        // OK puts the row into Edit even though the chosen date equals the stored one.
        QCOMPARE(rs.state(), RecordState::Edit);
        rs.cancel();
        QTimer::singleShot(0, this, [] {
            if (frmGetdate)
                frmGetdate->bcmdCancelClick();
        });
        // Pressing Cancel makes `pick` return false and leaves the row in Browse.
        QVERIFY(!date.pick());
        QCOMPARE(rs.state(), RecordState::Browse);
    }

    void setFieldAndStamp()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        // Category 8 starts empty, so the first `set_field_text` appends a row.
        openItems(rs, 8);
        QVERIFY(set_field_text(&rs, QStringLiteral("DOC"), QStringLiteral("빈 목록")));
        QCOMPARE(rs.state(), RecordState::Insert);
        QVERIFY(set_field_int(&rs, QStringLiteral("SORTNO"), 5));
        QCOMPARE(rs.rowCount(), 1); // already editing: only the field changes
        QVERIFY(rs.post());
        QVERIFY(set_field_text(&rs, QStringLiteral("DOC"), QStringLiteral("고침")));
        QCOMPARE(rs.state(), RecordState::Edit);
        // An unknown field name makes the call return false.
        QVERIFY(!set_field_text(&rs, QStringLiteral("NOPE"), QStringLiteral("x")));
        rs.cancel();

        FieldMemo memo;
        memo.bind(&rs, QStringLiteral("DOC"));
        // An empty stamp returns false and does not start an edit.
        QVERIFY(!memo_insert_stamp(&memo, &rs, QString()));
        QCOMPARE(rs.state(), RecordState::Browse);
        // After the cancel DOC reads 빈 목록 again, so positions 2 to 4 cover the last two
        // characters.
        QTextCursor c = memo.textCursor();
        c.setPosition(2);
        c.setPosition(4, QTextCursor::KeepAnchor); // "목록" selected
        memo.setTextCursor(c);
        // The stamp is 51 characters: 11 for the date and space, plus 40 x. It replaces the
        // selection, and only 28 of the x survive, giving 41 characters in DOC.
        QVERIFY(memo_insert_stamp(&memo, &rs, QStringLiteral("2026-12-13 ") + QString(40, QLatin1Char('x'))));
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("빈 2026-12-13 ") + QString(28, QLatin1Char('x')));
        rs.cancel();
    }

    void editorReadOnlyTouchesOnlyBoundControls()
    {
        QWidget form;
        auto *e = new FieldLineEdit(&form);
        auto *cb = new FieldComboBox(&form);
        auto *m = new FieldMemo(&form);
        auto *ck = new FieldCheckBox(&form);
        auto *rg = new FieldRadioGroup(&form);
        auto *plain = new QLineEdit(&form);
        auto *button = new QPushButton(&form);
        // Judging by the checks, false makes the Field controls read-only and true clears it; the
        // plain QLineEdit and the button are left as they were.
        set_editor_readonly(&form, false);
        QVERIFY(e->isReadOnly() && cb->isReadOnly() && m->isReadOnly() && ck->isReadOnly() && rg->isReadOnly());
        QVERIFY(!plain->isReadOnly());
        QVERIFY(button->isEnabled());
        set_editor_readonly(&form, true);
        QVERIFY(!e->isReadOnly() && !cb->isReadOnly() && !m->isReadOnly() && !ck->isReadOnly());
    }

    void gridLookAndUndock()
    {
        QTableView grid;
        setup_grid(&grid, QStringLiteral("NanumGothic"), 11, true);
        // The row height stays 20 both for size 11 and, below, for size 12.
        QCOMPARE(grid.verticalHeader()->defaultSectionSize(), 20);
        QVERIFY(grid.font().bold());
        QVERIFY(grid.horizontalHeader()->font().bold());
        QCOMPARE(grid.font().pointSize(), 11);
        setup_grid(&grid, QStringLiteral("NanumGothic"), 9, false);
        QVERIFY(!grid.horizontalHeader()->font().bold());
        {
            // The configured font of the data module's settings.
            DataModule dm;
            dm.settings().FONT_NAME = QStringLiteral("NanumGothic");
            dm.settings().FONT_SIZE = 12;
            dm.settings().FONT_BOLD = 1;
            QTableView other;
            // With no font arguments, the grid takes its font, size and boldness from the live
            // DataModule's settings.
            setup_grid(&other);
            QVERIFY(other.font().bold());
            QVERIFY(other.horizontalHeader()->font().bold());
            QCOMPARE(other.font().pointSize(), 12);
            QCOMPARE(other.verticalHeader()->defaultSectionSize(), 20);
        }

        QWidget host;
        auto *view = new QWidget(&host);
        // The child is taken out of its host and becomes a top-level window of 900 by 640.
        undock_form(view);
        QVERIFY(view->isWindow());
        QCOMPARE(view->size(), QSize(900, 640));
    }

    void columnFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("hidden"); // fields hidden after loading, in column order
        // Each line is index|title|field|flag, and F hides the column. Columns without a matching
        // line are hidden too, while the blank column at index 2 never shows up as hidden.
        QTest::newRow("flags") << "field_count: 3\r\n0|값|DOC|T\r\n1|순서|SORTNO|F\r\n3|키|OID|T\r\n"
                               << "SORTNO";
        QTest::newRow("missing line is hidden") << "field_count: 1\r\n0|값|DOC|T\r\n" << "SORTNO,OID";
        // The field name must match case exactly, so doc leaves DOC hidden.
        QTest::newRow("case differs") << "field_count: 2\r\n0|값|doc|T\r\n1|순서|SORTNO|T\r\n" << "DOC,OID";
        // An extra bar shifts the fields, so the line no longer names DOC.
        QTest::newRow("title with bar") << "field_count: 2\r\n0|a|b|DOC|T\r\n1|순서|SORTNO|T\r\n" << "DOC,OID";
        QTest::newRow("fewer lines than said") << "field_count: 9\r\n0|값|OID|T\r\n" << "DOC,SORTNO";
        // A count of 0, like a missing count, leaves every column shown, whatever lines follow.
        QTest::newRow("count 0 changes nothing") << "field_count: 0\r\n0|값|DOC|F\r\n" << "";
        QTest::newRow("no number") << "field_count:\r\n0|값|DOC|F\r\n" << "";
        // A line with too few parts is skipped, so DOC stays hidden.
        QTest::newRow("short line") << "field_count: 2\r\n0|값\r\n1|x|OID|T\r\n" << "DOC,SORTNO";
    }
    void columnFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, hidden);
        RecordSet rs(m_db.db());
        openItems(rs, 1);
        DataGrid grid;
        grid.setRecordSet(&rs);
        grid.gridModel()->setColumns({{QStringLiteral("DOC"), QStringLiteral("값")},
                                      {QStringLiteral("SORTNO"), QStringLiteral("순서")},
                                      {QString(), QStringLiteral("빈칸")},
                                      {QStringLiteral("OID"), QStringLiteral("키")}});
        // The file goes into the system folder; `load_grid_columns` takes only the bare name and
        // finds it there.
        QFile f(m_home.systemPath() + QStringLiteral("/gridtest.fini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.toUtf8());
        f.close();
        QVERIFY(load_grid_columns(&grid, QStringLiteral("gridtest.fini")));
        QStringList gotHidden;
        for (int c = 0; c < 4; ++c)
            if (grid.isColumnHidden(c))
                gotHidden << grid.gridModel()->fieldOfColumn(c);
        QCOMPARE(gotHidden.join(QLatin1Char(',')), hidden);
        // A file that does not exist makes the load return false.
        QVERIFY(!load_grid_columns(&grid, QStringLiteral("nofile.fini")));
    }

    void smallFiles()
    {
        // Creates an empty file in the program folder, or truncates an existing one.
        QVERIFY(reset_file(QStringLiteral("restruct.rbd")));
        QVERIFY(QFile::exists(m_home.path() + QStringLiteral("/restruct.rbd")));
        QCOMPARE(QFileInfo(m_home.path() + QStringLiteral("/restruct.rbd")).size(), 0);
        // Fails when the folder in the path does not exist.
        QVERIFY(!reset_file(QStringLiteral("no/such/folder/x")));
        // The Windows-style relative folder resolves against the program's system path.
        QCOMPARE(program_subpath(QStringLiteral(".\\System"), QStringLiteral("timealram.ini")),
                 m_home.systemPath() + QStringLiteral("/timealram.ini"));
        // Only the call itself is run; nothing is checked afterwards.
        send_mail_to(QStringLiteral("a@b.c"));
    }
};

QTEST_MAIN(TestFieldEditors)
#include "tst_field_editors.moc"
