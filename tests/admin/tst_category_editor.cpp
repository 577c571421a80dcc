/*
 * Drives CategoryEditor and the item-category helpers against a test database. Each test checks
 * the stored rows through docs() and the editor's record set through shown(). Session users come
 * from user(): their mode, duty, team and write and delete rights decide what the editor allows
 * and which rows it lists. init() clears the recorded message boxes, so each test sees only its
 * own prompts. addValue repeats a user's steps: append, type, Enter.
 */
#include "widgets/grid_helpers.h"
#include "support/screenshots.h"
#include "data/data_module.h"
#include "admin/category_editor.h"
#include "widgets/data_grid.h"
#include "data/db_helpers.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_model.h"
#include "data/item_categories.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace quorvic;

// Item categories and their editor against the real server: the sort-number
// rules, moving values, the user scope of the lists and the DUTY rule.
class TestItemCategories : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;

    static SessionUser user(const QString &name, int mode, int duty = 1, const QString &team = QStringLiteral("1팀"))
    {
        SessionUser u;
        // The id comes from the name's hash modulo 1000, so two users made from the same name get
        // the same USERID; userScope relies on this when kim reopens the list.
        u.USERID = QStringLiteral("id_") + QString::number(qHash(name) % 1000);
        u.OFFICEID = QStringLiteral("office1");
        u.NAME = name;
        u.ownerName = name;
        u.SOSOCK = team;
        u.AccessMode = mode;
        u.DUTY = duty;
        u.WRITEOK = 1;
        u.DELETEOK = 1;
        return u;
    }

    static ItemCategory category(int number)
    {
        ItemCategory c;
        // Goes through init_item_category, so left, top and width come back at their reset values.
        init_item_category(c, number);
        return c;
    }

    QStringList docs(int number)
    {
        QStringList out;
        QSqlQuery q(m_db.db());
        // Rows come in SORTNO, then OID order, each as "DOC:SORTNO", so one list compares both
        // order and numbers.
        q.exec(QStringLiteral("SELECT DOC, SORTNO FROM items WHERE ITEMOID = %1 ORDER BY SORTNO, OID").arg(number));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    static QStringList shown(CategoryEditor &editor)
    {
        QStringList out;
        RecordSet *rs = editor.fqrItems();
        // Reads DOC for every row of the editor's set, which holds only the rows in the user's
        // scope.
        for (int r = 0; r < rs->rowCount(); ++r)
            out << rs->value(r, rs->fieldIndex(QStringLiteral("DOC"))).toString();
        return out;
    }

    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }

    void addValue(CategoryEditor &editor, const QString &text)
    {
        child<QPushButton>(editor, "sbAppend")->click();
        auto *doc = child<FieldLineEdit>(editor, "dbeDoc");
        doc->setText(text);
        // setText does not emit textEdited, so the signal is sent by hand as typing would send it;
        // elsewhere in this test the set enters Edit on this signal.
        emit doc->textEdited(text);
        QTest::keyClick(doc, Qt::Key_Return);
    }

private slots:
    // Every test needs the server; without one the whole case stops here.
    void initTestCase() { QTEST_REQUIRE_DB(m_db); }
    void init() { dialogs::reset(); }

    void categoryDefaults_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("longTitle");
        QTest::addColumn<int>("maxLength");
        // Each row gives the category number, its short and long titles and the maximum length of
        // a value.
        QTest::newRow("1") << 1 << "상담방식" << "상담방식" << 10;
        QTest::newRow("5") << 5 << "상담유형" << "상담유형" << 30;
        QTest::newRow("7") << 7 << "상담경로" << "상담경로" << 16;
        QTest::newRow("8") << 8 << "통화구분" << "통화구분" << 8;
        QTest::newRow("10") << 10 << "소속 그룹" << "소속 그룹명" << 16;
        QTest::newRow("14") << 14 << "조합업태" << "조합업태" << 40;
        QTest::newRow("21") << 21 << "이수구분" << "이수 구분" << 10;
        QTest::newRow("24") << 24 << QString::fromUtf8(kDistrictCityName) + " 지역구"
                            << QString::fromUtf8(kDistrictCityName) + " 지역구" << 40;
        QTest::newRow("25") << 25 << "방문상담" << "방문상담자" << 10;
        QTest::newRow("29") << 29 << "자문" << "자문" << 10;
        QTest::newRow("32") << 32 << "조합구분" << "조합 구분" << 30;
        // Number 9 gets the generic titles and 40, like an unknown number such as 77, yet its slot
        // in the filled table stays untitled.
        QTest::newRow("9 has none") << 9 << "구분" << "구분 항목" << 40;
        QTest::newRow("other") << 77 << "구분" << "구분 항목" << 40;
    }
    void categoryDefaults()
    {
        QFETCH(int, number);
        QFETCH(QString, title);
        QFETCH(QString, longTitle);
        QFETCH(int, maxLength);
        ItemCategory c;
        c.left = 10;
        // The values are set beforehand so the test can show that init resets left and top to -1
        // and width to 0.
        c.width = 99; // a place left by an earlier editing is forgotten
        init_item_category(c, number);
        QCOMPARE(c.number, number);
        QCOMPARE(c.title, title);
        QCOMPARE(c.longTitle, longTitle);
        QCOMPARE(c.maxLength, maxLength);
        QCOMPARE(c.left, -1);
        QCOMPARE(c.top, -1);
        QCOMPARE(c.width, 0);

        ItemCategoryTable table;
        init_item_categories(table);
        // Slot 0 keeps number 0 and no title.
        QCOMPARE(table[0].number, 0);
        QVERIFY(table[0].title.isEmpty());
        QVERIFY(table[9].title.isEmpty());
        // For each listed number inside the table except 9, the table entry matches what
        // init_item_category gives alone.
        if (number > 0 && number < ItemCategoryTable::Count && number != 9)
            QCOMPARE(table[number].title, title);
    }

    void widthRule_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("formWidth");
        // The form is 7 × maxLength + 40 pixels wide, raised to at least 250, unless the category
        // gives its own width (width + 40). A negative width keeps the design width + 40. For
        // example, 10 gives 110, raised to 250, and 30 gives exactly 250.
        QTest::newRow("7 x 10 + 40 raised to 250") << 10 << 0 << 250;
        QTest::newRow("7 x 40 + 40") << 40 << 0 << 320;
        QTest::newRow("7 x 30 + 40 is 250") << 30 << 0 << 250;
        QTest::newRow("own width + 40") << 10 << 300 << 340;
        QTest::newRow("negative keeps the form's") << 40 << -1 << CategoryEditor::DesignWidth + 40;
    }
    void widthRule()
    {
        QFETCH(int, maxLength);
        QFETCH(int, width);
        QFETCH(int, formWidth);
        ItemCategory c = category(14);
        c.maxLength = maxLength;
        c.width = width;
        CategoryEditor editor(c, user(QStringLiteral("관리자"), 0), m_db.db());
        editor.show();
        QCOMPARE(editor.width(), formWidth);
        // The grid's only column is the form width minus 78; e.g. a 320-pixel form gives 242.
        QCOMPARE(child<DataGrid>(editor, "rxdbgItems")->columnWidth(0), formWidth - 78);
        QCOMPARE(child<QLabel>(editor, "labTitle")->text(), QStringLiteral("조합업태"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("조합업태"));
        // The edit field takes its length limit from the category's maxLength.
        QCOMPARE(child<FieldLineEdit>(editor, "dbeDoc")->maxLength(), maxLength);

        // A given place is used as it stands.
        ItemCategory placed = category(14);
        placed.left = 12;
        placed.top = 34;
        CategoryEditor there(placed, user(QStringLiteral("관리자"), 0), m_db.db());
        there.show();
        // A category with a left and top opens at exactly that point instead of its default place.
        QCOMPARE(there.pos(), QPoint(12, 34));
    }

    void firstValueGetsThreeThenFour()
    {
        const SessionUser admin = user(QStringLiteral("김관리"), 0);
        CategoryEditor editor(category(1), admin, m_db.db());
        editor.show();
        QCOMPARE(editor.fqrItems()->rowCount(), 0);
        // An empty list reports 2 as the next sort number; the first stored value gets 3, as the
        // docs() check below shows.
        QCOMPARE(editor.nextSortNo(), 2);

        // While a value is being added the buttons follow.
        child<QPushButton>(editor, "sbAppend")->click();
        // While a row is being added, Append and Delete are off, Save is on, and Close reads 취소.
        QVERIFY(!child<QPushButton>(editor, "sbAppend")->isEnabled());
        QVERIFY(!child<QPushButton>(editor, "sbDelete")->isEnabled());
        QVERIFY(child<QPushButton>(editor, "sbSave")->isEnabled());
        QCOMPARE(child<QPushButton>(editor, "bcmdClose")->text(), QStringLiteral("취소"));
        // An empty value is not stored; the row stays being added.
        QTest::keyClick(child<FieldLineEdit>(editor, "dbeDoc"), Qt::Key_Return);
        QCOMPARE(editor.fqrItems()->state(), RecordState::Insert);
        // Close while adding drops the row and keeps the window.
        child<QPushButton>(editor, "bcmdClose")->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.fqrItems()->rowCount(), 0);
        QCOMPARE(child<QPushButton>(editor, "bcmdClose")->text(), QStringLiteral("닫기"));

        addValue(editor, QStringLiteral("전화"));
        QCOMPARE(editor.fqrItems()->state(), RecordState::Browse);
        addValue(editor, QStringLiteral("방'문"));
        // The two values get 3 and 4, and the apostrophe in 방'문 is stored as typed.
        QCOMPARE(docs(1), (QStringList{QStringLiteral("전화:3"), QStringLiteral("방'문:4")}));
        QVERIFY(editor.changed());

        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT OID, OFFICEID, USERID, DDNAME, SOSOCK FROM items WHERE ITEMOID = 1 "
                                      "ORDER BY SORTNO")));
        QVERIFY(q.next());
        // OID is three groups of six digits joined by colons; OFFICEID, USERID, DDNAME and SOSOCK
        // are taken from the session user.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}:\\d{6}:\\d{6}$")).match(q.value(0).toString()).hasMatch());
        QCOMPARE(q.value(1).toString(), admin.OFFICEID);
        QCOMPARE(q.value(2).toString(), admin.USERID);
        QCOMPARE(q.value(3).toString(), admin.NAME);
        QCOMPARE(q.value(4).toString(), admin.SOSOCK);

        // Changing a value keeps its place.
        QVERIFY(editor.fqrItems()->first());
        auto *doc = child<FieldLineEdit>(editor, "dbeDoc");
        doc->setText(QStringLiteral("전화상담"));
        emit doc->textEdited(doc->text());
        QCOMPARE(editor.fqrItems()->state(), RecordState::Edit);
        child<QPushButton>(editor, "sbSave")->click();
        // The edited value keeps its sort number 3.
        QCOMPARE(docs(1), (QStringList{QStringLiteral("전화상담:3"), QStringLiteral("방'문:4")}));

        // Delete asks first.
        dialogs::set_next_answer(QMessageBox::No);
        // With No answered, both rows stay.
        child<QPushButton>(editor, "sbDelete")->click();
        QCOMPARE(dialogs::last_message(), QStringLiteral("삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?"));
        QCOMPARE(dialogs::last_title(), QStringLiteral("확인"));
        QCOMPARE(docs(1).size(), 2);
        dialogs::set_next_answer(QMessageBox::Yes);
        child<QPushButton>(editor, "sbDelete")->click();
        // With Yes, the current first row goes and the remaining value keeps its number 4.
        QCOMPARE(docs(1), QStringList{QStringLiteral("방'문:4")});

        child<QPushButton>(editor, "bcmdClose")->click();
        // Close in browse state hides the window, unlike the close while adding.
        QVERIFY(!editor.isVisible());
    }

    void allZerosAreNumbered()
    {
        // Two zeros and a 1. On opening they are renumbered in SORTNO, OID order to 2, 3, 4;
        // nextSortNo then reports 4, and the next value added takes 5.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES "
                                         "('z:1', 3, '접수', 0), ('z:2', 3, '진행', 0), ('z:3', 3, '완료', 1)")));
        CategoryEditor editor(category(3), user(QStringLiteral("관리자"), 0), m_db.db());
        editor.show();
        QCOMPARE(docs(3), (QStringList{QStringLiteral("접수:2"), QStringLiteral("진행:3"), QStringLiteral("완료:4")}));
        QCOMPARE(shown(editor), (QStringList{QStringLiteral("접수"), QStringLiteral("진행"), QStringLiteral("완료")}));
        QCOMPARE(editor.nextSortNo(), 4);
        addValue(editor, QStringLiteral("보류"));
        QCOMPARE(docs(3).last(), QStringLiteral("보류:5"));
    }

    void moveUpAndDown()
    {
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES "
                                         "('m:1', 5, 'a', 2), ('m:2', 5, 'b', 3), ('m:3', 5, 'c', 4)")));
        // A user without the administrator right may still reorder.
        CategoryEditor editor(category(5), user(QStringLiteral("직원"), 0, 0), m_db.db());
        editor.show();
        RecordSet *rs = editor.fqrItems();
        auto *up = child<QToolButton>(editor, "sbUp");
        auto *down = child<QToolButton>(editor, "sbDown");

        // Up on the first value (also just opened) and down on the last change nothing.
        up->click();
        QVERIFY(rs->setCurrentRow(2));
        QVERIFY(rs->setCurrentRow(0));
        up->click();
        QVERIFY(rs->setCurrentRow(2));
        down->click();
        QCOMPARE(docs(5), (QStringList{"a:2", "b:3", "c:4"}));
        // Refused moves leave changed() false.
        QVERIFY(!editor.changed());

        QVERIFY(rs->setCurrentRow(1));
        // Moving swaps the sort numbers of the two rows, and the current row follows the moved
        // value: b goes from 3 to 2 and becomes row 0. Two moves down then take b to 3 and then 4,
        // ending at row 2.
        up->click();
        QCOMPARE(docs(5), (QStringList{"b:2", "a:3", "c:4"}));
        QCOMPARE(rs->text(QStringLiteral("DOC")), QStringLiteral("b"));
        QCOMPARE(rs->currentRow(), 0);
        down->click();
        down->click();
        QCOMPARE(docs(5), (QStringList{"a:2", "c:3", "b:4"}));
        QCOMPARE(rs->text(QStringLiteral("DOC")), QStringLiteral("b"));
        QCOMPARE(rs->currentRow(), 2);
        QVERIFY(editor.changed());
    }

    void withoutDutyReadOnly()
    {
        CategoryEditor editor(category(6), user(QStringLiteral("직원"), 0, 0), m_db.db());
        editor.show();
        // Without duty the menu panel and the select button are hidden and the field is read-only,
        // while the move buttons stay visible.
        QVERIFY(!child<QWidget>(editor, "pnMenu")->isVisible());
        QVERIFY(child<FieldLineEdit>(editor, "dbeDoc")->isReadOnly());
        QVERIFY(child<QToolButton>(editor, "sbUp")->isVisible());
        QVERIFY(!child<QPushButton>(editor, "bcmdSelect")->isVisible());
    }

    // Without the administrator right the values can't be added, changed
    // or deleted, also when the handlers or the record set are reached
    // without the hidden buttons (Enter in the field, a direct call); they
    // can still be moved.
    void withoutDutyNoValueChanges()
    {
        // Cleared first, so the expected list holds only these two rows whatever earlier tests
        // stored.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID = 13")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES "
                                         "('d:1', 13, 'a', 2), ('d:2', 13, 'b', 3)")));
        const QStringList before{QStringLiteral("a:2"), QStringLiteral("b:3")};
        CategoryEditor editor(category(13), user(QStringLiteral("직원"), 0, 0), m_db.db());
        editor.show();
        auto *doc = child<FieldLineEdit>(editor, "dbeDoc");
        RecordSet *rs = editor.fqrItems();

        // The handlers are called directly, without the hidden buttons, to show the rule holds
        // there too.
        editor.sbAppendClick();
        doc->setText(QStringLiteral("new"));
        emit doc->textEdited(QStringLiteral("new"));
        QTest::keyClick(doc, Qt::Key_Return);
        editor.sbSaveClick();
        // cancel drops whatever state the refused steps left open.
        rs->cancel();
        QCOMPARE(docs(13), before);
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("관리자 권한")), qPrintable(dialogs::last_message()));

        QVERIFY(rs->setCurrentRow(0));
        QVERIFY(rs->edit());
        // The set accepts the edit and the value, but neither the save handler nor post stores it.
        QVERIFY(rs->setValue(QStringLiteral("DOC"), QStringLiteral("changed")));
        editor.sbSaveClick();
        QVERIFY(!rs->post());
        rs->cancel();
        QCOMPARE(docs(13), before);

        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Yes);
        editor.sbDeleteClick();
        // The set itself refuses the delete even with Yes answered.
        QVERIFY(!rs->remove());
        QCOMPARE(docs(13), before);
        QVERIFY(dialogs::last_message().contains(QStringLiteral("관리자 권한")));

        QVERIFY(rs->setCurrentRow(0));
        editor.sbDownClick();
        // Moving still works: a and b swap their numbers.
        QCOMPARE(docs(13), (QStringList{QStringLiteral("b:2"), QStringLiteral("a:3")}));
    }

    // Adding, changing and moving values need WRITEOK, deleting needs
    // DELETEOK, besides the administrator right: the buttons follow, and the
    // editor's record set refuses the write even when asked directly.
    void rightsOnEveryWrite_data()
    {
        QTest::addColumn<int>("writeOk");
        QTest::addColumn<int>("deleteOk");
        QTest::newRow("both") << 1 << 1;
        QTest::newRow("no WRITEOK") << 0 << 1;
        QTest::newRow("no DELETEOK") << 1 << 0;
        QTest::newRow("neither") << 0 << 0;
    }
    void rightsOnEveryWrite()
    {
        QFETCH(int, writeOk);
        QFETCH(int, deleteOk);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID = 12")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES "
                                         "('k:1', 12, 'a', 2), ('k:2', 12, 'b', 3)")));
        SessionUser u = user(QStringLiteral("관리자"), 0);
        u.WRITEOK = writeOk;
        u.DELETEOK = deleteOk;
        CategoryEditor editor(category(12), u, m_db.db());
        editor.show();
        // Append, Up and Delete are enabled, and the field is writable, exactly as WRITEOK and
        // DELETEOK allow.
        QCOMPARE(child<QPushButton>(editor, "sbAppend")->isEnabled(), writeOk == 1);
        QCOMPARE(child<QToolButton>(editor, "sbUp")->isEnabled(), writeOk == 1);
        QCOMPARE(child<QPushButton>(editor, "sbDelete")->isEnabled(), deleteOk == 1);
        QCOMPARE(child<FieldLineEdit>(editor, "dbeDoc")->isReadOnly(), writeOk != 1);

        RecordSet *rs = editor.fqrItems();
        // On the set directly, append and edit follow WRITEOK and remove follows DELETEOK.
        QCOMPARE(rs->append(), writeOk == 1);
        rs->cancel();
        QVERIFY(rs->setCurrentRow(1));
        QCOMPARE(rs->edit(), writeOk == 1);
        rs->cancel();
        QCOMPARE(rs->remove(), deleteOk == 1);
        // Only with DELETEOK does remove on row 1 take away b, leaving one row.
        QCOMPARE(docs(12).size(), deleteOk == 1 ? 1 : 2);
    }

    void userScope()
    {
        // kim and lee share mode 1 and team 1팀; park has mode 2 and team 2팀.
        const SessionUser kim = user(QStringLiteral("김철수"), 1);
        const SessionUser lee = user(QStringLiteral("이영희"), 1);
        const SessionUser park = user(QStringLiteral("박팀원"), 2, 1, QStringLiteral("2팀"));
        {
            CategoryEditor editor(category(7), kim, m_db.db());
            editor.show();
            // Each block destroys its editor before the next one opens.
            addValue(editor, QStringLiteral("A"));
        }
        {
            CategoryEditor editor(category(7), lee, m_db.db());
            editor.show();
            // In mode 1 lee sees none of kim's values, only his own after adding one.
            QVERIFY(shown(editor).isEmpty());
            addValue(editor, QStringLiteral("B"));
            QCOMPARE(shown(editor), QStringList{QStringLiteral("B")});
        }
        {
            CategoryEditor editor(category(7), kim, m_db.db());
            editor.show();
            QCOMPARE(shown(editor), QStringList{QStringLiteral("A")});
        }
        {
            CategoryEditor editor(category(7), user(QStringLiteral("관리자"), 0), m_db.db());
            editor.show();
            // Both took the same sort number (each saw an empty list): the
            // server's order decides between them.
            QStringList both = shown(editor);
            both.sort();
            QCOMPARE(both, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        }
        {
            CategoryEditor editor(category(7), park, m_db.db());
            editor.show();
            // In mode 2 the list follows the team, and park is in 2팀.
            QVERIFY(shown(editor).isEmpty()); // both values belong to 1팀
        }
    }

    // The drop-down lists of the windows, through the data module.
    void listsThroughTheDataModule()
    {
        DataModule dm;
        // db() gives an assignable connection, so the module works on the test database.
        dm.db() = m_db.db();
        dm.settings().user = user(QStringLiteral("김철수"), 1);
        QStringList values;
        // The list starts with an empty entry and, for kim, holds his A. Another mode-1 user gets
        // only the empty entry.
        QVERIFY(fill_item_values(dm.db(), values, 7, QString()));
        QCOMPARE(values, (QStringList{QString(), QStringLiteral("A")}));
        dm.settings().user = user(QStringLiteral("정다른"), 1);
        QVERIFY(fill_item_values(dm.db(), values, 7, QString()));
        QCOMPARE(values, QStringList{QString()});

        // pick_item_value opens the editor modally on the data module's user.
        dm.settings().user = user(QStringLiteral("정다른"), 1);
        ItemCategory &slot = dm.itemCategories()[7];
        QCOMPARE(slot.title, QStringLiteral("상담경로"));
        QStringList seen;
        // pick_item_value runs the editor modally, so the editor is driven from a zero timer that
        // fires inside the modal loop: it records the shown list, adds C and closes.
        QTimer::singleShot(0, this, [&] {
            auto *editor = qobject_cast<CategoryEditor *>(QApplication::activeModalWidget());
            if (!editor)
                return;
            seen = shown(*editor);
            addValue(*editor, QStringLiteral("C"));
            child<QPushButton>(*editor, "bcmdClose")->click();
        });
        QVERIFY(pick_item_value(slot, 0));
        // The new user saw an empty list before adding C, and afterwards C is the only value
        // listed for him.
        QVERIFY(seen.isEmpty());
        QVERIFY(fill_item_values(dm.db(), values, 7, QString()));
        QCOMPARE(values, (QStringList{QString(), QStringLiteral("C")}));

        dm.settings().user = user(QStringLiteral("관리자"), 0);
        RecordSet rs(m_db.db());
        DataGrid grid;
        grid.setRecordSet(&rs);
        // Column 1 shows SDPATH, so the pick list lands there: the empty entry first, then A, B
        // and C in the server's order, hence the sort before comparing.
        QVERIFY(rs.open(QStringLiteral("SELECT OID, SDPATH, NAME FROM addr")));
        QVERIFY(fill_grid_picklist(&grid, QStringLiteral("SDPATH"), 7));
        QStringList picks = grid.gridModel()->pickList(1);
        QCOMPARE(picks.size(), 4);
        QCOMPARE(picks.first(), QString());
        picks.sort();
        QCOMPARE(picks, (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        // Field names match exactly: the lower-case name finds no column, yet the call still
        // returns true and column 0 gets no list.
        QVERIFY(fill_grid_picklist(&grid, QStringLiteral("sdpath"), 7)); // no column: nothing
        QVERIFY(grid.gridModel()->pickList(0).isEmpty());
    }

    void screenshot()
    {
        // Four values of category 11 with sort numbers 2 to 5, some long enough to fill the grid's
        // column.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES "
                                         "('s:1', 11, '협동조합', 2), ('s:2', 11, '사회적협동조합', 3), "
                                         "('s:3', 11, '협동조합연합회', 4), ('s:4', 11, '사회적협동조합연합회', 5)")));
        CategoryEditor editor(category(11), user(QStringLiteral("관리자"), 0), m_db.db());
        editor.show();
        // Row 1 is made current, so the picture shows a selected row other than the first.
        QVERIFY(editor.fqrItems()->setCurrentRow(1));
        const QImage shot = editor.grab().toImage();
        QVERIFY(!shot.isNull());
        shot.save(qtest::shot_path(QStringLiteral("getgubun.png")));
    }
};

// QTEST_MAIN supplies the application object the editors and the modal loop need.
QTEST_MAIN(TestItemCategories)
#include "tst_category_editor.moc"
