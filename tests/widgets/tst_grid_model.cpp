#include "support/screenshots.h"
#include "widgets/data_grid.h"
#include "widgets/grid_model.h"
#include "data/record_set.h"
#include "support/test_db.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>

using quorvic::DataGrid;
using quorvic::GridColumn;
using quorvic::GridModel;
using quorvic::RecordSet;

// The grid model over a record set: model rules (QAbstractItemModelTester)
// through paging, edits and removals; a big list opens after one page; the
// grid follows the record set and draws the row colours.
class TestGridModel : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;

    void fill(int category, int count)
    {
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) "
                                         "SELECT CONCAT('g%1:', LPAD(seq, 8, '0')), %1, CONCAT('항목 ', seq), seq "
                                         "FROM seq_1_to_%2")
                              .arg(category)
                              .arg(count)));
    }

    // Items read 50 rows a page, their number asked for at once, in a grid
    // on screen.
    static void showCountingAtOnce(RecordSet &rs, DataGrid &grid)
    {
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(50);
        rs.setCountAtOnce(true);
        grid.setRecordSet(&rs);
        grid.resize(420, 300);
        grid.show();
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        fill(1, 100000);
        fill(2, 20);
        fill(4, 3000);
        // The middle of this list is farther from both ends than a read by
        // place reaches: its rows show empty until their keys come.
        fill(5, 12000);
    }

    void modelRulesWithFetchMore()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(5000);
        GridModel model(&rs);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(rs.open(QStringLiteral("SELECT OID, DOC, SORTNO FROM items WHERE ITEMOID = 1 ORDER BY SORTNO")));
        QCOMPARE(model.columnCount(), 3);
        QVERIFY(model.rowCount() >= 5000); // the tester itself fetches on reset
        // The view fetches the first pages; the rest comes with the count in
        // the event loop, never by a fetch that waits for it.
        for (int i = 0; i < 20 && model.canFetchMore({}); ++i)
            model.fetchMore({});
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 100000, 120000);
        QVERIFY(!model.canFetchMore({}));
        QCOMPARE(model.index(99999, 1).data().toString(), QStringLiteral("항목 100000"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, GridModel::FieldNameRole).toString(), QStringLiteral("DOC"));
        // Edits, inserts and removals keep the model consistent too.
        model.setEditable(true);
        QVERIFY(model.setData(model.index(10, 1), QStringLiteral("고친 값")));
        QVERIFY(rs.isEditing());
        QCOMPARE(model.index(10, 1).data().toString(), QStringLiteral("고친 값"));
        QVERIFY(rs.post());
        QVERIFY(rs.append());
        QCOMPARE(model.rowCount(), 100001);
        rs.cancel();
        QVERIFY(rs.setCurrentRow(3));
        QVERIFY(rs.remove());
        QCOMPARE(model.rowCount(), 99999);
        QVERIFY(rs.refresh());
        QCOMPARE(model.rowCount(), 99999);
        rs.close();
        QCOMPARE(model.rowCount(), 0);
    }

    void recordSetGoesFirst()
    {
        auto *rs = new RecordSet(m_db.db());
        DataGrid grid;
        grid.setRecordSet(rs);
        QVERIFY(rs->open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 2")));
        grid.show();
        QCOMPARE(grid.model()->rowCount(), 20);
        delete rs;
        QCOMPARE(grid.model()->rowCount(), 0);
        QCOMPARE(grid.model()->columnCount(), 0);
        grid.viewport()->repaint();
    }

    // A list of a million rows opens after its first page, in far less time
    // than reading every row takes.
    void millionRowsOpenFast()
    {
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE big_list (OID VARCHAR(20) NOT NULL PRIMARY KEY, "
                                         "NAME VARCHAR(60), N INT) ENGINE=InnoDB")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO big_list SELECT CONCAT('b', seq), CONCAT('이름', seq), seq "
                                         "FROM seq_1_to_1000000")));
        RecordSet rs(m_db.db());
        rs.setTable(QStringLiteral("big_list"));
        GridModel model(&rs);
        QElapsedTimer t;
        t.start();
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM big_list ORDER BY OID")));
        const qint64 opened = t.elapsed();
        QCOMPARE(model.rowCount(), rs.pageSize());
        QVERIFY(model.canFetchMore({}));
        QVERIFY2(opened < 2000, qPrintable(QString::number(opened)));
        t.restart();
        QCOMPARE(rs.totalCount(), 1000000);
        qInfo("first page %lld ms, count %lld ms", opened, t.elapsed());
        QVERIFY(m_db.exec(QStringLiteral("DROP TABLE big_list")));
    }

    // A keyed result in a grid: the count arrives after the first page and
    // the scroll bar then covers every row; rows far away are read by key
    // as the grid shows them; the multi-row selection is held by key and
    // survives a refresh and a walk of the set.
    void windowedResultInAGrid()
    {
        fill(3, 10000);
        RecordSet rs(m_db.db());
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(50);
        rs.setCacheRows(200);
        DataGrid grid;
        grid.setRecordSet(&rs);
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.resize(420, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.gridModel()->setColumns({{QStringLiteral("DOC"), QStringLiteral("계정(분류)")},
                                      {QStringLiteral("SORTNO"), QStringLiteral("순서")}});
        QVERIFY(rs.open(QStringLiteral("SELECT DOC, SORTNO, OID FROM items WHERE ITEMOID = 3 ORDER BY SORTNO")));
        QVERIFY(grid.model()->rowCount() < 10000);
        QTRY_COMPARE(grid.model()->rowCount(), 10000);
        QVERIFY(rs.isWindowed());
        const int visible = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
        QTRY_VERIFY(grid.verticalScrollBar()->maximum() >= 10000 - visible - 1);

        // Ctrl+End, and a thumb drag to 73 %.
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(rs.currentRow(), 9999);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("항목 10000"));
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() * 73 / 100);
        const QModelIndex top = grid.indexAt(QPoint(5, 5));
        QVERIFY(top.row() > 7000 && top.row() < 7400);
        // (read with the keys when they are not in yet)
        QTRY_COMPARE(top.data().toString(), QStringLiteral("항목 %1").arg(top.row() + 1));
        grid.viewport()->repaint();
        QVERIFY(rs.heldRowCount() <= 250);
        grid.grab().save(qtest::shot_path(QStringLiteral("grid_windowed.png")));

        // Marks by key: Ctrl-clicks at 73 %, then a refresh after another
        // workstation deleted a row before them.
        const QModelIndex a = grid.indexAt(QPoint(5, 25));
        const QModelIndex b = grid.indexAt(QPoint(5, 85));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(a).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, grid.visualRect(b).center());
        QCOMPARE(grid.selectedRows(), (QList<int>{a.row(), b.row()}));
        QCOMPARE(rs.markedRows(), (QList<int>{a.row(), b.row()}));
        // A report walks the set and comes back to its bookmark; the
        // selection is left as it was.
        const QString mark = rs.bookmark();
        for (bool more = rs.first(); more; more = rs.next()) {
        }
        QVERIFY(rs.gotoBookmark(mark));
        QCOMPARE(grid.selectedRows(), (QList<int>{a.row(), b.row()}));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE OID = 'g3:00000005'")));
        QVERIFY(rs.refresh());
        QTRY_COMPARE(grid.model()->rowCount(), 9999); // with the new keys
        QCOMPARE(grid.selectedRows(), (QList<int>{a.row() - 1, b.row() - 1}));
        QCOMPARE(rs.currentRow(), b.row() - 1);
        QCOMPARE(grid.currentIndex().row(), b.row() - 1);
    }

    // Rows moved to by the scroll thumb stay on screen when the keys of the
    // list come in afterwards (after a refresh, or after opening), also
    // when rows are marked: the marks come back without moving the view.
    void thumbPlaceSurvivesTheKeys_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::newRow("current row only") << false;
        QTest::newRow("two rows marked") << true;
    }
    void thumbPlaceSurvivesTheKeys()
    {
        QFETCH(bool, marked);
        RecordSet rs(m_db.db());
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(50);
        DataGrid grid;
        grid.setRecordSet(&rs);
        grid.resize(420, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Only the key read, on a connection of its own, is slowed down.
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next());
        const QString own = q.value(0).toString();
        QVERIFY(rs.open(QStringLiteral("SELECT DOC, SORTNO, OID FROM items WHERE ITEMOID = ? AND "
                                       "(CONNECTION_ID() = ? OR SLEEP(0.0005) = 0) ORDER BY SORTNO"),
                        {4, own}));
        QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 60000);
        QCOMPARE(grid.model()->rowCount(), 3000);
        if (marked) {
            const QModelIndex a = grid.indexAt(QPoint(5, 25));
            const QModelIndex b = grid.indexAt(QPoint(5, 65));
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(a).center());
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, grid.visualRect(b).center());
            QCOMPARE(rs.markedRows(), (QList<int>{a.row(), b.row()}));
        }
        const QList<int> marks = rs.markedRows();
        const int current = rs.currentRow();

        QVERIFY(rs.refresh());
        QVERIFY(rs.areKeysPending());
        QScrollBar *bar = grid.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        bar->setSliderDown(false);
        const int top = grid.rowAt(0);
        QVERIFY2(top > 1400 && top < 1600, qPrintable(QString::number(top)));
        QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 60000);
        QCoreApplication::processEvents();
        QCOMPARE(grid.rowAt(0), top);
        QCOMPARE(grid.model()->index(top, 0).data().toString(), QStringLiteral("항목 %1").arg(top + 1));
        QCOMPARE(rs.currentRow(), current);
        QCOMPARE(grid.selectedRows(), marks);
    }

    // When the keys of a list come, the rows a view showed empty meanwhile
    // are painted again with their values; a view that showed every row's
    // values is not painted again for it (at a million rows a needless
    // paint of the list is a stall the user feels).
    void keysRepaintTheRowsShownEmpty_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("first rows on screen") << false;
        QTest::newRow("thumb moved while the keys are read") << true;
    }
    void keysRepaintTheRowsShownEmpty()
    {
        QFETCH(bool, moved);
        RecordSet rs(m_db.db());
        DataGrid grid;
        showCountingAtOnce(rs, grid);
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        struct PaintLog : QObject
        {
            QRegion painted;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent *>(e)->region();
                return false;
            }
        } log;
        grid.viewport()->installEventFilter(&log);
        // Only the key read is slowed down: the set's own connection sorts
        // without it, and the count does not sort.
        QVERIFY(m_db.exec(QStringLiteral("SET @quick = 1")));
        QVERIFY(rs.open(QStringLiteral("SELECT DOC, SORTNO, OID FROM items WHERE ITEMOID = ? "
                                       "ORDER BY SORTNO, IF(@quick IS NULL, SLEEP(0.0005), 0)"),
                        {5}));
        QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), 12000, 60000);
        QVERIFY(rs.areKeysPending());
        int top = 0;
        if (moved) {
            grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
            top = grid.rowAt(0);
            QVERIFY(rs.isRowPending(top));
        }
        QCoreApplication::processEvents();
        grid.viewport()->repaint();
        QCOMPARE(grid.model()->index(top, 0).data().toString(), moved ? QString() : QStringLiteral("항목 1"));
        QVERIFY(rs.areKeysPending());
        log.painted = QRegion();
        QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 60000);
        QCoreApplication::processEvents();
        QCOMPARE(grid.rowAt(0), top);
        QCOMPARE(grid.model()->index(top, 0).data().toString(), QStringLiteral("항목 %1").arg(top + 1));
        const int bottom = grid.rowAt(grid.viewport()->height() - 1);
        const QRect rows = grid.visualRect(grid.model()->index(top, 0))
                               .united(grid.visualRect(grid.model()->index(bottom, 0)));
        if (moved)
            QVERIFY(log.painted.contains(rows));
        else
            QVERIFY2(log.painted.isEmpty(), "the rows on screen were painted again for nothing");
        rs.close();
        QVERIFY(m_db.exec(QStringLiteral("SET @quick = NULL")));
    }

    // A set that asks for its number of rows at open shows its first page at
    // once, whatever that number does (here every connection but the set's
    // own is slowed), and Ctrl+End pressed meanwhile waits for nothing: the
    // move is kept, and goes to the end of the whole result when the number
    // comes with the rest.
    void rowsShownBeforeTheCount_data()
    {
        QTest::addColumn<bool>("endKey");
        QTest::newRow("count too slow") << false;
        QTest::newRow("Ctrl+End") << true;
    }
    void rowsShownBeforeTheCount()
    {
        QFETCH(bool, endKey);
        RecordSet rs(m_db.db());
        DataGrid grid;
        showCountingAtOnce(rs, grid);
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next());
        QVERIFY(rs.open(QStringLiteral("SELECT DOC, SORTNO, OID FROM items WHERE ITEMOID = ? AND "
                                       "(CONNECTION_ID() = ? OR SLEEP(0.002) = 0) ORDER BY SORTNO"),
                        {4, q.value(0).toString()}));
        QCOMPARE(rs.rowCount(), 50);
        QVERIFY(rs.isCountPending());
        QCOMPARE(grid.model()->rowCount(), 50);
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("항목 1"));
        QCOMPARE(grid.rowAt(0), 0);
        if (endKey) {
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
            QVERIFY(rs.isCountPending());
            QCOMPARE(grid.currentIndex().row(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), 3000, 60000);
        if (endKey) {
            QTRY_COMPARE(grid.currentIndex().row(), 2999);
            QCOMPARE(rs.currentRow(), 2999);
            QCOMPARE(grid.model()->index(2999, 0).data().toString(), QStringLiteral("항목 3000"));
        }
        rs.close();
    }

    void columnsAndPickLists()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        GridModel model(&rs);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns({{QStringLiteral("DOC"), QStringLiteral("계정(분류)")},
                          {QStringLiteral("SORTNO"), QStringLiteral("순서")},
                          {QStringLiteral("NOPE"), QStringLiteral("없음")}});
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 2 ORDER BY SORTNO")));
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("계정(분류)"));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("항목 1"));
        QCOMPARE(model.index(0, 2).data(), QVariant());
        QCOMPARE(model.columnOfField(QStringLiteral("SORTNO")), 1);
        QCOMPARE(model.columnOfField(QStringLiteral("sortno")), -1); // exact names
        model.setPickList(0, {QStringLiteral("가"), QStringLiteral("나")});
        QCOMPARE(model.pickList(0).size(), 2);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        model.setEditable(true);
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
        rs.setReadOnly(true);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        rs.setReadOnly(false);

        // In a grid, a column with a pick list is edited with a drop-down.
        DataGrid grid;
        grid.setRecordSet(&rs);
        grid.gridModel()->setColumns({{QStringLiteral("DOC"), QStringLiteral("계정(분류)")}});
        grid.gridModel()->setEditable(true);
        grid.gridModel()->setPickList(0, {QStringLiteral("가"), QStringLiteral("나")});
        grid.show();
        const QModelIndex cell = grid.gridModel()->index(1, 0);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto *combo = grid.viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        combo->setCurrentIndex(1);
        grid.itemDelegate()->setModelData(combo, grid.model(), cell);
        QCOMPARE(rs.state(), quorvic::RecordState::Edit);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("나"));
        rs.cancel();
        QCOMPARE(cell.data().toString(), QStringLiteral("항목 2"));
    }

    void gridFollowsRecordSetAndDrawsRowColours()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        DataGrid grid;
        grid.setRecordSet(&rs);
        grid.resize(420, 300);
        QVERIFY(rs.open(QStringLiteral("SELECT DOC, SORTNO, OID FROM items WHERE ITEMOID = 2 ORDER BY SORTNO")));
        grid.gridModel()->setColumns({{QStringLiteral("DOC"), QStringLiteral("계정(분류)")},
                                      {QStringLiteral("SORTNO"), QStringLiteral("순서")}});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.currentIndex().row(), 0);

        // The record set moves: the grid follows.
        QVERIFY(rs.setCurrentRow(4));
        QCOMPARE(grid.currentIndex().row(), 4);
        // A click moves the record set.
        const QRect r7 = grid.visualRect(grid.gridModel()->index(7, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r7.center());
        QCOMPARE(rs.currentRow(), 7);
        // Ctrl-clicks build the multi-row selection.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          grid.visualRect(grid.gridModel()->index(2, 0)).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          grid.visualRect(grid.gridModel()->index(5, 0)).center());
        QCOMPARE(grid.selectedRows(), (QList<int>{2, 5, 7}));
        QCOMPARE(rs.currentRow(), 5);

        grid.rowDelegate()->setFocusColors(Qt::white, quorvic::color_from_bgr(0x408A4F));
        QColor text, back;
        grid.rowDelegate()->cellColors(grid.gridModel()->index(5, 1), &text, &back);
        QCOMPARE(back, QColor(0x4F, 0x8A, 0x40));
        QCOMPARE(text, QColor(Qt::white));
        grid.rowDelegate()->cellColors(grid.gridModel()->index(2, 0), &text, &back);
        QCOMPARE(back, QColor(0xFF, 0xFF, 0x80));
        QCOMPARE(text, QColor(Qt::black));
        grid.rowDelegate()->cellColors(grid.gridModel()->index(3, 0), &text, &back);
        QCOMPARE(back, QColor(Qt::white));

        // The picture shows the same colours.
        const QImage shot = grid.grab().toImage();
        const QRect r2 = grid.visualRect(grid.gridModel()->index(2, 1));
        const QPoint off = grid.viewport()->mapTo(&grid, QPoint(0, 0));
        QCOMPARE(QColor(shot.pixel(off + QPoint(r2.right() - 3, r2.center().y()))), QColor(0xFF, 0xFF, 0x80));
        const QRect r5 = grid.visualRect(grid.gridModel()->index(5, 1));
        QCOMPARE(QColor(shot.pixel(off + QPoint(r5.right() - 3, r5.center().y()))), QColor(0x4F, 0x8A, 0x40));
        shot.save(qtest::shot_path(QStringLiteral("grid_rows.png")));

        // A new row dropped by cancel is never posted by the grid moving on.
        const int rows = grid.model()->rowCount();
        QVERIFY(rs.setCurrentRow(rows - 1));
        QVERIFY(rs.append());
        QVERIFY(rs.setValue(QStringLiteral("DOC"), QStringLiteral("버림")));
        QCOMPARE(grid.currentIndex().row(), rows);
        rs.cancel();
        QCOMPARE(grid.model()->rowCount(), rows);
        QCOMPARE(rs.state(), quorvic::RecordState::Browse);
        QCOMPARE(rs.currentRow(), rows - 1);
        QCOMPARE(grid.currentIndex().row(), rows - 1);
        QVERIFY(rs.setCurrentRow(5));

        // A post the server refuses keeps the grid on the row.
        QVERIFY(rs.edit());
        rs.setValue(QStringLiteral("DOC"), QString(300, QLatin1Char('x')));
        grid.setCurrentIndex(grid.gridModel()->index(1, 0));
        QCOMPARE(rs.currentRow(), 5);
        QCOMPARE(grid.currentIndex().row(), 5);
        rs.cancel();
    }
};

QTEST_MAIN(TestGridModel)
#include "tst_grid_model.moc"
