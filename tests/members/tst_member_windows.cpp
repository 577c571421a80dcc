/*
 * Exercises the member list window and its small dialogs against a test database: column
 * visibility files and their editor, phone column widths, frozen columns, cell colours and side
 * panels, delete-scope, fixed-column, text-input and folder dialogs, and the list after a failed
 * search or an unconfirmed save. initTestCase adds 40 generated members plus a cooperative, two
 * calls and one course for m01, and gives the session user every right; init removes both grid
 * files, so each test starts with the default columns and widths. Modal dialogs are driven by
 * ModalAnswerer callbacks as they open, and several tests save screenshots.
 */
#include "member_fixture.h"

#include "base/profile_file.h"
#include "base/text_functions.h"
#include "data/db_link.h"
#include "members/column_file.h"
#include "members/windows/field_info_dialog.h"
#include "members/windows/folder_dialogs.h"
#include "members/windows/member_list.h"
#include "members/windows/record_editor.h"
#include "members/windows/small_dialogs.h"
#include "platform/program_folder.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"
#include "widgets/data_grid.h"
#include "widgets/field_editors.h"
#include "widgets/dialogs.h"
#include "widgets/frozen_columns.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The member list as a user sees it, the column file and its editor, the
// frozen columns, and the small dialogs of the member screens.
class TestMemberWindows : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    ConnectedDataModule m_dm;

    // Collects the field names of the visible columns in the model's column order; the expected
    // lists in the tests rely on that order.
    static QStringList shownFields(DataGrid *grid)
    {
        QStringList fields;
        for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                fields << grid->gridModel()->fieldOfColumn(c);
        return fields;
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        QString error;
        QList<MemberRow> rows = fixture_members();
        // Forty rows x0 to x39, named with two-digit numbers; every third one, 14 in all (i = 0,
        // 3, ..., 39), carries the mark. With the fixture rows the list counts 49.
        for (int i = 0; i < 40; ++i)
            rows.append({QStringLiteral("x%1").arg(i), QStringLiteral("회원%1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("새싹협동조합"), "김철수", "1팀", QStringLiteral("010)7000-%1").arg(1000 + i),
                         i % 3 == 0 ? QStringLiteral("☞") : QString()});
        QVERIFY2(insert_members(m_db.db(), rows, &error), qPrintable(error));
        // m01 gets the cooperative o1 and full details, which the screenshot test reads back in
        // the side panel.
        QVERIFY(m_db.exec(QStringLiteral(
            "UPDATE addr SET SEX = '여', AGE = 34, TEL1 = ' 02)345-6789', EMAIL = 'gnd@example.kr', BIRTHDAY = '1992-04-01', "
            "DUTY = '이사', ADDR = '마포구', OFFICEOID = 'o1', SDPATH = '전화', SDUSER = '본인' WHERE OID = 'm01'")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO office (OID, OFFICE, OFFICEGUBUN, YOOHUNG, MKGUBUN, MKSTEP, MEMBERS, MKDATE) VALUES "
            "('o1', '한빛협동조합', '일반', '사업자', '신규', '준비', 12, '2026-06-01')")));
        // Two calls on m01: the call page must show exactly these two rows.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, ADDROID, SUBAL, GUBUN, CSTIME, SDMODE, SDLEVEL, SDYOOHUNG, MEMO1, MEMO2) VALUES "
            "('c1', 'm01', '수신', '녹취', '2026-02-01 10:00:00', '전화', '초급', '설립', '설립 절차 문의', '안내함'), "
            "('c2', 'm01', '걸기', '일반', '2026-02-03 15:30:00', '전화', '중급', '운영', '총회 문의', '자료 발송')")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO edumembers (OID, ADDROID, EGUBUN, ISPASS, ETITLE, EDUDATE) VALUES "
            "('e1', 'm01', '기초', '이수', '협동조합 기초 과정', '2026-01-10')")));
        SessionUser &u = m_dm->settings().user;
        // Every right is granted, so no test is stopped by a permission check.
        u.WRITEOK = u.DELETEOK = u.DUTY = u.READOK = 1;
        u.NAME = QStringLiteral("김철수");
        m_dm->settings().NAME_FCOLOR = 0x800000; // navy text on light blue
        m_dm->settings().NAME_BCOLOR = 0xFFF0E0;
    }
    void cleanupTestCase() { m_dm.close(); }
    void init()
    {
        dialogs::reset();
        // Removes the column visibility file and the saved widths, which tests write or the editor
        // changes.
        QFile::remove(system_path(QStringLiteral("griddata.fini")));
        QFile::remove(system_path(QStringLiteral("griddata.ini")));
    }

    // The editor writes the file where the grid reads it; unticking hides.
    void columnFileRoundTrip()
    {
        MemberList list;
        list.show();
        DataGrid *grid = list.grid();
        const QStringList before = shownFields(grid);
        QVERIFY(!before.contains(QStringLiteral("MEMO")));
        ModalAnswerer answer([](QWidget *w) {
            auto *d = qobject_cast<FieldInfoDialog *>(w);
            if (!d)
                return;
            auto *table = d->findChild<QTableWidget *>(QStringLiteral("rdgFinfo"));
            for (int r = 0; r < table->rowCount(); ++r) {
                const QString field = table->item(r, 2)->text();
                if (field == QLatin1String("EMAIL") || field == QLatin1String("MEMO"))
                    d->rdgFinfoCellClick(r, 0);
                if (field == QLatin1String("AGE"))
                    d->rdgFinfoCellClick(r, 1); // another column changes nothing
            }
            qtest::save_shot(d, QStringLiteral("member_field_info.png"));
            d->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        });
        // Opens the field info dialog modally, which the answerer above handles.
        list.nnVisibleClick();
        QStringList expected;
        // Every model column except EMAIL, in model order; MEMO is now among them.
        for (const GridColumn &c : grid->gridModel()->columns())
            if (c.field != QLatin1String("EMAIL"))
                expected << c.field;
        QCOMPARE(shownFields(grid), expected);
        const QByteArray file = m_home.readFile(QStringLiteral("system/griddata.fini"));
        // The file starts with the column count and then one CRLF-ended line per column: index,
        // title, field, and T or F for shown.
        QVERIFY2(file.startsWith("field_count: 16\r\n0|√|SELEC|T\r\n1|이름|NAME|T\r\n"), file.constData());
        QVERIFY(file.contains("|E-MAIL|EMAIL|F\r\n"));
        QVERIFY(file.contains("|MEMO|MEMO|T\r\n"));
        // A new list applies it at show.
        MemberList again;
        again.show();
        QCOMPARE(shownFields(again.grid()), expected);
    }

    // The phone columns hold a whole number in the grid's font, also in a
    // larger font; a width the user saved with "위치저장" stays as saved,
    // also when it is narrower, and a column the file does not name grows.
    void phoneColumnsFit_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<QByteArray>("placement");
        // A non-zero value is the width the file saved, which must come back exactly.
        QTest::addColumn<int>("savedHphone"); // 0: none saved, the column fits a number
        QTest::addColumn<int>("savedTel1");
        QTest::newRow("font 9") << 9 << QByteArray() << 0 << 0;
        QTest::newRow("large font") << 14 << QByteArray() << 0 << 0;
        QTest::newRow("saved narrow widths")
            << 11 << QByteArray("[NORMAL_DATA]\r\nHPHONE=4,60\r\nTEL1=5,70\r\n") << 60 << 70;
        QTest::newRow("one saved, one not") << 11 << QByteArray("[NORMAL_DATA]\r\nHPHONE=4,60\r\nNAME=1,90\r\n")
                                            << 60 << 0;
        // x is no number, so HPHONE counts as unsaved and must grow to fit a phone number.
        QTest::newRow("a width that is no width") << 11 << QByteArray("[NORMAL_DATA]\r\nHPHONE=4,x\r\n") << 0 << 0;
    }
    void phoneColumnsFit()
    {
        QFETCH(int, fontSize);
        QFETCH(QByteArray, placement);
        QFETCH(int, savedHphone);
        QFETCH(int, savedTel1);
        const int oldSize = m_dm->settings().FONT_SIZE;
        // Set before the list is made and restored right after it is shown, so the grid picks the
        // size up while the later checks leave the setting as it was.
        m_dm->settings().FONT_SIZE = fontSize;
        if (!placement.isEmpty())
            QVERIFY(m_home.writeFile(QStringLiteral("system/griddata.ini"), placement));
        MemberList list;
        list.show();
        DataGrid *grid = list.grid();
        m_dm->settings().FONT_SIZE = oldSize;
        QCOMPARE(grid->font().pointSize(), fontSize);
        const QFontMetrics metrics(grid->font());
        // The column must hold the text plus this margin on both sides; e.g. a frame margin of 2
        // gives 3, so width minus 6 must reach the text's advance.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        // A full-length phone number in the grid's font, the widest the fixture uses.
        const int needed = metrics.horizontalAdvance(QStringLiteral("010)1234-5678"));
        for (const auto &[field, saved] : {std::pair{"HPHONE", savedHphone}, std::pair{"TEL1", savedTel1}}) {
            const int column = grid->columnOfField(QLatin1String(field));
            QVERIFY(column >= 0);
            if (saved > 0) {
                QCOMPARE(grid->columnWidth(column), saved);
                continue;
            }
            QVERIFY2(grid->columnWidth(column) - 2 * margin >= needed,
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(field).arg(grid->columnWidth(column)).arg(needed)));
        }
    }

    void columnFileCases_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"SELEC", "NAME", "SEX", "AGE"};
        QTest::newRow("round trip") << QByteArray("field_count: 4\r\n0|√|SELEC|T\r\n1|이름|NAME|T\r\n2|성|SEX|F\r\n3|연령|AGE|T\r\n")
                                    << QStringList{"SELEC", "NAME", "AGE"};
        // selec does not name the SELEC column, so that line is skipped and SELEC, left out of the
        // file, ends up hidden.
        QTest::newRow("case-sensitive names") << QByteArray("field_count: 2\r\n0|x|selec|T\r\n1|이름|NAME|T\r\n")
                                              << QStringList{"NAME"};
        // An extra bar gives the line five parts, so it names no column and SELEC is hidden.
        QTest::newRow("bar in a title") << QByteArray("field_count: 2\r\n0|a|b|SELEC|T\r\n1|이름|NAME|T\r\n")
                                        << QStringList{"NAME"};
        // A count of 0 applies nothing; all four columns stay shown.
        QTest::newRow("count 0") << QByteArray("field_count: 0\r\n0|√|SELEC|F\r\n") << all;
        QTest::newRow("surplus line and missing line")
            << QByteArray("field_count: 3\r\n0|√|SELEC|T\r\n1|옛|GONE|T\r\n2|이름|NAME|T\r\n") << QStringList{"SELEC", "NAME"};
        // Only one line follows a count of 9, ending in a bare LF, and it is still read.
        QTest::newRow("fewer lines than announced") << QByteArray("field_count: 9\r\n0|√|SEX|T\n") << QStringList{"SEX"};
        QTest::newRow("no number") << QByteArray("field_count: x\r\n") << all;
        // A line with two parts is skipped; a flag starting with T and followed by more still
        // counts as shown.
        QTest::newRow("short line, flag with more") << QByteArray("field_count: 2\r\n0|t\r\n1|a|AGE|Tx\r\n")
                                                    << QStringList{"AGE"};
        // The reader takes at most 99 characters a read: the rest of a long
        // line counts as the next line.
        QTest::newRow("long line") << (QByteArray("field_count: 3\r\n") + QByteArray(300, 'x') + "|NAME|T\r\n1|a|AGE|T\r\n")
                                   << QStringList{};
    }
    void columnFileCases()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shown);
        RecordSet rs(m_db.db());
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM addr LIMIT 3")));
        DataGrid grid;
        grid.setRecordSet(&rs);
        grid.gridModel()->setColumns({GridColumn("SELEC", "√"), GridColumn("NAME", "이름"), GridColumn("SEX", "성"),
                                      GridColumn("AGE", "연령")});
        QVERIFY(m_home.writeFile(QStringLiteral("system/griddata.fini"), file));
        QVERIFY(load_grid_columns(&grid, QStringLiteral("griddata.fini")));
        QCOMPARE(shownFields(&grid), shown);
        // A missing file is reported as false.
        QVERIFY(!load_grid_columns(&grid, QStringLiteral("missing.fini")));
        // What the editor writes for this grid reads back the same.
        const QList<ColumnFileRow> rows = grid_column_rows(&grid);
        QVERIFY(save_column_file(column_file_path(QStringLiteral("again.fini")), rows));
        // Every column is shown again first, so the reload itself has to hide the right ones.
        for (int c = 0; c < 4; ++c)
            grid.setColumnHidden(c, false);
        QVERIFY(load_grid_columns(&grid, QStringLiteral("again.fini")));
        QCOMPARE(shownFields(&grid), shown);
    }

    // Two frozen columns stay where they are while the grid scrolls right.
    void frozenColumns()
    {
        // A 900-pixel-wide host leaves the grid narrow enough to scroll sideways.
        MemberListHost host(QSize(900, 700), false);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        MemberList *list = host.list;
        ModalAnswerer answer([](QWidget *w) {
            if (auto *d = qobject_cast<FixedColumnsDialog *>(w)) {
                d->findChild<QRadioButton *>(QStringLiteral("rbFixed2"))->click();
                d->close(); // the close box keeps the choice
            }
        });
        // Opens the fixed-columns dialog, which the answerer sets to two.
        list->N15Click();
        QCOMPARE(list->fixedColumns(), 2);
        FrozenColumns *frozen = list->frozenColumns();
        QTableView *overlay = frozen->overlay();
        QVERIFY(overlay->isVisible());
        DataGrid *grid = list->grid();
        const int name = grid->columnOfField(QStringLiteral("NAME"));
        QVERIFY(!overlay->isColumnHidden(0));
        QVERIFY(!overlay->isColumnHidden(name));
        QVERIFY(overlay->isColumnHidden(grid->columnOfField(QStringLiteral("AGE"))));
        const QRect where = overlay->geometry();
        // The overlay spans the two frozen columns plus 2 pixels.
        QCOMPARE(where.width(), grid->columnWidth(0) + grid->columnWidth(name) + 2);

        // Right arrow: one column at a time, never under the frozen ones.
        grid->setFocus();
        // The first scrolling column sits just after the two frozen ones.
        const int left = frozen->leftColumn();
        QCOMPARE(left, 2);
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(frozen->leftColumn(), 3);
        // Thirty more presses reach the scroll maximum, yet the overlay must not move.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(grid, Qt::Key_Right);
        QVERIFY(grid->horizontalScrollBar()->value() > 0);
        QCOMPARE(grid->horizontalScrollBar()->value(), grid->horizontalScrollBar()->maximum());
        QVERIFY(frozen->leftColumn() > 3);
        QCOMPARE(overlay->geometry(), where);
        // The frozen cells show the same rows as the grid.
        QTest::keyClick(grid, Qt::Key_PageDown);
        QCOMPARE(grid->horizontalScrollBar()->value(), grid->horizontalScrollBar()->maximum());
        QCOMPARE(overlay->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
        // The row at the overlay's top is the row the grid shows just to its right.
        QCOMPARE(overlay->indexAt(QPoint(5, 5)).row(), grid->indexAt(QPoint(where.width() + 5, 5)).row());
        QVERIFY(qtest::save_shot(&host.window, QStringLiteral("member_list_frozen.png")));
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(frozen->leftColumn(), 2);
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
        // With no fixed columns the overlay is hidden.
        list->setFixedColumns(0);
        QVERIFY(!overlay->isVisible());
    }

    // The list as a user sees it: Korean rows, marks, the sort mark, the
    // cooperative panel and the call page.
    void screenshot()
    {
        MemberListHost host(QSize(1280, 800), true);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        MemberList *list = host.list;
        QLabel *count = host.count;
        RecordSet *rs = list->records();
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("m01")));
        // 9 fixture rows plus the 40 added make 49; QTRY waits for the count label to update.
        QTRY_COMPARE(count->text(), QStringLiteral(" 49 건"));
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("labOffice"))->text(), QStringLiteral("한빛협동조합"));
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("labMembers"))->text(), QStringLiteral("12"));
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("labEducation"))->text(), QStringLiteral("기초"));
        RecordSet *calls = list->findChild<RecordSet *>(QStringLiteral("fqrCti"));
        QVERIFY(calls && calls->isOpen());
        QCOMPARE(names_of(calls).size(), 2);
        // Cell colours: the current row white on green; marked rows of the
        // selection light yellow; the name column in its colours.
        auto *delegate = qobject_cast<MemberCellDelegate *>(list->grid()->itemDelegate());
        QVERIFY(delegate);
        QColor text, back;
        const int nameCol = list->grid()->columnOfField(QStringLiteral("NAME"));
        // The current row is white on green.
        delegate->cellColors(list->grid()->model()->index(rs->currentRow(), nameCol), &text, &back);
        QCOMPARE(back, QColor(79, 138, 64));
        QCOMPARE(text, QColor(Qt::white));
        // Another row, whichever of the first two is not current.
        const int other = rs->currentRow() == 0 ? 1 : 0;
        delegate->cellColors(list->grid()->model()->index(other, nameCol), &text, &back);
        // An unselected row's name cell takes the configured colours, stored as BGR.
        QCOMPARE(back, color_from_bgr(0xFFF0E0));
        QCOMPARE(text, color_from_bgr(0x800000));
        // Selecting that row turns its name cell light yellow.
        list->grid()->selectionModel()->select(list->grid()->model()->index(other, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        delegate->cellColors(list->grid()->model()->index(other, nameCol), &text, &back);
        QCOMPARE(back, QColor(255, 255, 128));
        QVERIFY(qtest::save_shot(&host.window, QStringLiteral("member_list.png")));
        // Index 1 shows the course page, which holds m01's one course.
        list->findChild<QTabWidget *>(QStringLiteral("pcMode"))->setCurrentIndex(1);
        RecordSet *edu = list->findChild<RecordSet *>(QStringLiteral("fqrEducation"));
        QCOMPARE(names_of(edu).size(), 1);
        QVERIFY(qtest::save_shot(&host.window, QStringLiteral("member_list_courses.png")));
        // A member without a cooperative: empty panel.
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("m02")));
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("labOffice"))->text(), QString());
    }

    void deleteScope_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("viaDelete");
        QTest::addColumn<int>("result");
        // -1 for the close box or Cancel; Delete gives 0 for the default choice, 1 for rbMask, 2
        // for rbBlock, 3 for rbSelect.
        QTest::newRow("close box") << QString() << false << -1;
        QTest::newRow("cancel") << QStringLiteral("rbMask") << false << -1;
        QTest::newRow("current") << QString() << true << 0;
        QTest::newRow("marked") << QStringLiteral("rbMask") << true << 1;
        QTest::newRow("block") << QStringLiteral("rbBlock") << true << 2;
        QTest::newRow("searched") << QStringLiteral("rbSelect") << true << 3;
    }
    void deleteScope()
    {
        QFETCH(QString, choice);
        QFETCH(bool, viaDelete);
        QFETCH(int, result);
        DeleteScopeDialog d;
        // Acts only on this dialog; other windows that open are left alone.
        ModalAnswerer answer([&](QWidget *w) {
            if (w != &d)
                return;
            if (!choice.isEmpty())
                d.findChild<QRadioButton *>(choice)->setChecked(true);
            if (viaDelete)
                d.findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
            else if (!choice.isEmpty())
                d.findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
            else
                d.close();
        });
        // Blocks until the answerer ends the dialog, then the result is read.
        d.exec();
        QCOMPARE(d.result(), result);
    }

    void deleteScopeWithoutAdministrator()
    {
        DeleteScopeDialog d;
        d.hideSearchedChoice();
        d.show();
        // Checked after show, since a hidden choice is told apart from a visible one only once the
        // dialog is on screen.
        QVERIFY(!d.findChild<QRadioButton *>(QStringLiteral("rbSelect"))->isVisible());
        QVERIFY(!d.findChild<QLabel *>(QStringLiteral("labSelect"))->isVisible());
        QVERIFY(qtest::save_shot(&d, QStringLiteral("member_delete_scope.png")));
    }

    void fixedColumnsDialog()
    {
        FixedColumnsDialog d;
        // Even with 5 passed in, the choice for no fixed columns starts checked, and Save hands 5
        // back from columns().
        d.setColumns(5);
        d.show();
        QVERIFY(d.findChild<QRadioButton *>(QStringLiteral("rbFixed0"))->isChecked());
        d.findChild<QPushButton *>(QStringLiteral("bcmdSave"))->click();
        QCOMPARE(d.columns(), 5);
        QVERIFY(qtest::save_shot(&d, QStringLiteral("member_fixed_columns.png")));
    }

    void textInput()
    {
        TextInputDialog d;
        d.labHelp()->setText(QStringLiteral("프린트 출력물의 제목을 입력해 주세요"));
        d.edDoc()->setMaxLength(40);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::keyClicks(d.edDoc(), QStringLiteral("title"));
        // Return moves focus away from the field and leaves the dialog open.
        QTest::keyClick(d.edDoc(), Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(!d.edDoc()->hasFocus());
        QVERIFY(qtest::save_shot(&d, QStringLiteral("member_text_input.png")));
        // Cancel sets okFlag to 0; OK in the second dialog sets it to 1 and keeps the typed text.
        d.findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
        QCOMPARE(d.okFlag(), 0);
        TextInputDialog e;
        e.show();
        e.edDoc()->setText(QStringLiteral("암호"));
        e.findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        QCOMPARE(e.okFlag(), 1);
        QCOMPARE(e.edDoc()->text(), QStringLiteral("암호"));
    }

    // The default folder is stored at once, also when the dialog is then
    // cancelled; "적용" without a choice hands back the folder shown.
    void memberFolder()
    {
        const QString chosen = m_home.path();
        QDir().mkpath(m_home.path() + QStringLiteral("/members/m01"));
        ProfileFile ini(system_path(QStringLiteral("address.ini")));
        // Written beforehand so the later checks show that storing the default folder leaves this
        // key and the loaded setting in place.
        ini.writeString(QStringLiteral("USER_INFO"), QStringLiteral("list_pc_mode"), QStringLiteral("2"));
        QVERIFY(ini.save());
        {
            MemberFolderDialog d;
            d.labPicpath()->setText(QStringLiteral("/old/place"));
            // A second answerer: a timer is not run again while its own
            // handler waits in the picker's loop.
            ModalAnswerer picker([&](QWidget *w) {
                if (auto *p = qobject_cast<FolderPicker *>(w)) {
                    p->selectPath(chosen);
                    p->findChild<QPushButton *>(QStringLiteral("bcmdApply"))->click();
                }
            });
            // sbDefault opens the picker, which the answerer above fills; Cancel then closes the
            // dialog.
            ModalAnswerer answer([&](QWidget *w) {
                if (w == &d) {
                    d.findChild<QPushButton *>(QStringLiteral("sbDefault"))->click();
                    d.findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
                }
            });
            d.exec();
            QCOMPARE(d.okFlag(), 0);
            QCOMPARE(d.labDefault()->text(), chosen);
        }
        // The default folder was stored in the settings and in the file despite the cancel.
        QCOMPARE(m_dm->settings().working_photo_path, chosen);
        QCOMPARE(m_dm->settings().list_pc_mode, 2);
        QCOMPARE(ProfileFile(system_path(QStringLiteral("address.ini"))).readString(QStringLiteral("USER_INFO"),
                                                                                    QStringLiteral("working_photo_path")),
                 chosen);
        MemberFolderDialog e;
        e.labPicpath()->setText(QStringLiteral("/old/place"));
        e.show();
        // Apply with nothing picked hands back the folder the label shows.
        e.findChild<QPushButton *>(QStringLiteral("bcmdApply"))->click();
        QCOMPARE(e.okFlag(), 1);
        QCOMPARE(e.folder(), QStringLiteral("/old/place"));
        // The member's folder through the picker.
        MemberFolderDialog f;
        f.show();
        ModalAnswerer pick([&](QWidget *w) {
            if (auto *p = qobject_cast<FolderPicker *>(w)) {
                p->selectPath(m_home.path() + QStringLiteral("/members/m01"));
                qtest::save_shot(p, QStringLiteral("member_folder_picker.png"));
                p->findChild<QPushButton *>(QStringLiteral("bcmdApply"))->click();
            }
        });
        // Opens the picker for the member's folder, answered by pick above.
        f.sbSeekpicpathClick();
        QCOMPARE(f.labPicpath()->text(), m_home.path() + QStringLiteral("/members/m01"));
        QVERIFY(qtest::save_shot(&f, QStringLiteral("member_folder.png")));
    }

    // A search that fails (the member table can't be read) leaves a list
    // that says it holds nothing: no rows, no count, no calls of the member
    // shown before. Once the table reads again "등록" opens the editor on a
    // new member of the list, and the member is saved.
    void appendAfterAFailedSearch()
    {
        CountedView host(QSize(1000, 800));
        QLabel *total = host.total;
        auto *list = host.add(new MemberList);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        auto *calls = list->findChild<RecordSet *>(QStringLiteral("fqrCti"));
        auto *question = list->findChild<QPlainTextEdit *>(QStringLiteral("dbmMemo1"));
        QVERIFY(calls && question);
        list->findChild<QTabWidget *>(QStringLiteral("pcMode"))->setCurrentIndex(0); // the calls
        // An empty condition loads every member, so m01 and its two calls can be located.
        QVERIFY(list->openMembers(QString()));
        QVERIFY(list->records()->locate(QStringLiteral("OID"), QStringLiteral("m01")));
        QCOMPARE(calls->rowCount(), 2);
        QVERIFY(!question->toPlainText().isEmpty());
        QVERIFY(total->text().contains(QStringLiteral("건")));
        QVERIFY(total->text() != record_count_text(0));

        // With addr renamed, the next search cannot read the member table.
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE addr TO addr_away")));
        // Returns true here; the failure shows only once the search ends.
        QVERIFY(list->openMembers());
        QTRY_VERIFY(!list->isSearching());
        // Renamed back before the checks, so the later steps and tests have the table again.
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE addr_away TO addr")));
        QVERIFY(!list->records()->isOpen());
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("자료를 읽지 못했습니다")),
                 qPrintable(dialogs::last_message()));
        QCOMPARE(list->grid()->model()->rowCount(), 0);
        QCOMPARE(total->text(), record_count_text(0));
        QCOMPARE(calls->rowCount(), 0);
        QVERIFY(question->toPlainText().isEmpty());

        bool edited = false;
        ModalAnswerer answer([&](QWidget *w) {
            auto *editor = qobject_cast<RecordEditor *>(w);
            // Acts only once, on the first record editor that opens.
            if (!editor || edited)
                return;
            edited = true;
            QCOMPARE(list->records()->state(), RecordState::Insert);
            auto *name = editor->findChild<FieldLineEdit *>(QStringLiteral("dbeName"));
            QVERIFY(name);
            name->setText(QStringLiteral("실패 뒤 등록"));
            // setText does not emit textEdited, so the signal is sent by hand for the editor to
            // take the value.
            emit name->textEdited(name->text());
            editor->bcmdSaveClick();
            editor->bcmdCloseClick();
        });
        // Opens the record editor modally on a new row, which the answerer fills and saves.
        list->sbAppendClick();
        QVERIFY(edited);
        QCOMPARE(list->records()->state(), RecordState::Browse);
        QCOMPARE(list->records()->text(QStringLiteral("NAME")), QStringLiteral("실패 뒤 등록"));
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM addr WHERE NAME = '실패 뒤 등록'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(total->text() != record_count_text(0));
        // Removes the added member, so later tests see the 49 rows again.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE NAME = '실패 뒤 등록'")));
    }

    // A new member whose save lost its answer stays in the list, and may
    // well be stored: the count beside the list counts it, as the list shows
    // it; given up once the server answers again, the cancel finds it stored
    // (the insert ran to its end on the server), the row stays as stored, and
    // the count follows what became of it.
    void countOfANewMemberNotConfirmed()
    {
        const QString name = QStringLiteral("느린 저장");
        // The last argument is the statement that removes the held row.
        SlowInsert slow(*m_dm, m_db, QStringLiteral("addr"), QStringLiteral("NAME"),
                        QStringLiteral("DELETE FROM addr WHERE NAME = '느린 저장'"));
        QVERIFY(slow.ready());
        MemberListHost host(QSize(1280, 800), true);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        RecordSet *members = host.list->records();
        QAbstractItemModel *rows = host.list->grid()->model();
        // Joins the label and the row count, so one QTRY compares both at once.
        const auto shown = [&] {
            return QStringLiteral("%1 |%2 rows").arg(host.count->text()).arg(rows->rowCount());
        };
        QTRY_COMPARE(shown(), QStringLiteral(" 49 건 |49 rows"));

        RecordEditor editor;
        editor.setMemberSet(members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Appends a row in the editor's set and names it, then saves; the held insert makes the
        // save end without an answer.
        QVERIFY(members->append());
        QVERIFY(members->setValue(QStringLiteral("NAME"), name));
        editor.bcmdSaveClick();
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")),
                 qPrintable(dialogs::last_message()));
        QVERIFY(members->isSaveUnconfirmed());
        // The unconfirmed row is counted, 49 becoming 50, as the list shows it.
        QTRY_COMPARE(shown(), QStringLiteral(" 50 건 |50 rows"));

        // The server answers again, the insert that was held has ended.
        QVERIFY(slow.serverAnswersAgain());
        // The held insert has landed: the cancel keeps the row and says so.
        QCOMPARE(members->cancelEdit(), EditEnd::Stored);
        QVERIFY2(members->lastError().contains(QStringLiteral("저장되어 있었습니다")),
                 qPrintable(members->lastError()));
        QCOMPARE(members->state(), RecordState::Browse);
        QCOMPARE(members->text(QStringLiteral("NAME")), name);
        QCOMPARE(m_db.value(QStringLiteral("SELECT COUNT(*) FROM addr WHERE NAME = '느린 저장'")),
                 QStringLiteral("1"));
        // The count read from the server; the label and row count must follow it, e.g. 50 when the
        // held insert is the only row added to the 49.
        const int stored = m_db.value(QStringLiteral("SELECT COUNT(*) FROM addr")).toInt();
        QTRY_COMPARE(shown(), QStringLiteral(" %1 건 |%1 rows").arg(stored));
        editor.close();
    }
};

QTEST_MAIN(TestMemberWindows)
#include "tst_member_windows.moc"
