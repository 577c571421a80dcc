#include "support/dm_fixture.h"
#include "support/export_watch.h"
#include "support/held_read.h"
#include "support/screenshots.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/profile_file.h"
#include "data/record_set.h"
#include "platform/program_folder.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/excel_export.h"
#include "widgets/grid_model.h"
#include "support/thread_watch.h"

#include <QCheckBox>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QLabel>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace quorvic;
using namespace qtest;

// The spreadsheet export: the file's bytes, the master/detail file, the
// walk's progress and cancel, the opening and its failure.
class TestExcelExport : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    ConnectedDataModule m_dm;
    QString m_opened; // what the stub spreadsheet program was given
    QString m_written; // the file of the last runExport
    QTemporaryDir m_userHome;

    void setProgram(const QString &program)
    {
        ProfileFile ini(system_path(QStringLiteral("address.ini")));
        ini.writeString(QStringLiteral("EXCEL_EXPORT"), QStringLiteral("spreadsheet_program"), program);
        QVERIFY(ini.save());
    }

    static QList<GridColumn> probeColumns()
    {
        return {GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80),
                GridColumn(QString(), QStringLiteral("계산"), 40),
                GridColumn(QStringLiteral("MEMO"), QStringLiteral("메모"), 80),
                GridColumn(QStringLiteral("AMOUNT"), QStringLiteral("금액"), 60),
                GridColumn(QStringLiteral("CNT"), QStringLiteral("건수"), 40),
                GridColumn(QStringLiteral("NOTE"), QStringLiteral("비고"), 80)};
    }

    // A grid over the probe table (or the detail table).
    std::unique_ptr<DataGrid> grid(const QString &sql, const QList<GridColumn> &columns)
    {
        auto g = std::make_unique<DataGrid>();
        auto *rs = new RecordSet(m_dm->db(), g.get());
        rs->setKeyColumn(QStringLiteral("ID"));
        g->setRecordSet(rs);
        g->gridModel()->setColumns(columns);
        if (!rs->open(sql))
            qWarning("%s", qPrintable(rs->lastError()));
        return g;
    }

    // Runs an opener with the dialog started by the answerer; the file written.
    QByteArray runExport(const std::function<void()> &opener, DataToExcelDialog **seen = nullptr)
    {
        QFile::remove(m_opened);
        m_written.clear();
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<DataToExcelDialog *>(w)) {
                if (seen)
                    *seen = d;
                d->setTempFolder(m_home.path());
                d->bcmdOkClick();
                m_written = d->fileName();
            }
        });
        opener();
        return read_file(m_written);
    }
    // Starts the export and waits for its end: whether its file was saved.
    static bool exportNow(DataToExcelDialog &d)
    {
        ExportWatch watch(&d);
        return d.bcmdOkClick() && watch.wait() && watch.saved;
    }
    static QByteArray read_file(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The files of a folder.
    static QStringList files_in(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }

    // The rows of a table the server holds while export_hold has a row:
    // each row it looks at takes a quarter of a second.
    bool makeHeldTable()
    {
        return m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS export_hold (ID INT PRIMARY KEY)"))
               && m_db.exec(QStringLiteral("DELETE FROM export_hold"))
               && m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS export_held (ID INT PRIMARY KEY, NAME VARCHAR(20))"))
               && m_db.exec(QStringLiteral("REPLACE INTO export_held SELECT seq, CONCAT('행 ', seq) FROM seq_1_to_40"));
    }
    static QString heldStatement(const QString &condition = QStringLiteral("1 = 1"))
    {
        return QStringLiteral("SELECT ID, NAME FROM export_held WHERE %1 AND "
                              "IF(EXISTS(SELECT 1 FROM export_hold), SLEEP(0.25), 0) = 0 ORDER BY ID DESC")
            .arg(condition);
    }
    // Statements of other connections that the server runs over the held table.
    int heldStatements() const
    {
        return m_db.value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                         "'%export_held%' AND ID <> CONNECTION_ID()"))
            .toInt();
    }
private slots:
    void initTestCase()
    {
        // The user's own folders (home, desktop, data) are this test's.
        QVERIFY(m_userHome.isValid());
        qputenv("HOME", QFile::encodeName(m_userHome.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_userHome.filePath(QStringLiteral(".local/share"))));
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE export_probe (ID INT PRIMARY KEY, NAME VARCHAR(40), MEMO TEXT, "
                                         "AMOUNT DOUBLE, CNT INT, NOTE VARCHAR(300))")));
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE export_detail (ID INT PRIMARY KEY, MASTER INT, TITLE VARCHAR(40))")));
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("INSERT INTO export_probe VALUES (?, ?, ?, ?, ?, ?)"));
        const QList<QVariantList> rows{
            {1, QStringLiteral("가나다"), QStringLiteral("메모 첫줄\n둘째 줄"), 1.5, 3, QStringLiteral("a < b & \"c\"")},
            {2, QStringLiteral("Snow ☃ 눈"), QVariant(), -2.25, 0, QString(150, QChar(0xAC00)) + QString(150, QLatin1Char('x'))}};
        for (const QVariantList &r : rows) {
            for (const QVariant &v : r)
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO export_detail VALUES (1, 1, '첫 과정 수강'), (2, 2, '둘째 수강 1'), "
                                         "(3, 2, '둘째 수강 2')")));
        m_opened = m_home.filePath(QStringLiteral("opened.txt"));
        QVERIFY(m_home.writeFile(QStringLiteral("open_sheet.sh"),
                                 QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(m_opened).toUtf8()));
        QFile::setPermissions(m_home.filePath(QStringLiteral("open_sheet.sh")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void cleanupTestCase() { m_dm.close(); }
    void init()
    {
        dialogs::reset();
        setProgram(m_home.filePath(QStringLiteral("open_sheet.sh")));
    }

    // One grid, no captions, no memo: the bytes of the file, in the Korean
    // code page, a character outside it as a reference, text escaped, 1.5
    // as 1.500000 right-aligned, a 300-character text whole; opened with
    // the spreadsheet program.
    void goldenFile()
    {
        auto g = grid(QStringLiteral("SELECT * FROM export_probe ORDER BY ID"), probeColumns());
        g->recordSet()->last();
        const QByteArray bytes =
            runExport([&] { export_grid_to_excel(g.get(), QStringLiteral("회원 <목록>"), false, false); });
        QFile golden(QStringLiteral(QUORVIC_SOURCE_DIR "/tests/widgets/data/excel_export_golden.htm"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(bytes, golden.readAll());
        QVERIFY(m_written.startsWith(m_home.path() + QLatin1Char('/')));
        QTRY_COMPARE(QString::fromUtf8(read_file(m_opened)), m_written);
        // The list's current row stays where it was.
        QCOMPARE(g->recordSet()->currentRow(), 1);

        // iconv reads it back as the text written.
        QProcess iconv;
        iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP949"),
                                              QStringLiteral("-t"), QStringLiteral("UTF-8"), m_written});
        QVERIFY(iconv.waitForFinished(10000));
        QCOMPARE(iconv.exitCode(), 0);
        const QString text = QString::fromUtf8(iconv.readAllStandardOutput());
        QVERIFY(text.contains(QStringLiteral("<td>가나다</td>")));
        QVERIFY(text.contains(QStringLiteral("<td>Snow &#9731; 눈</td>")));
        QCOMPARE(text, from_cp949(bytes));
    }

    // A number column without a value (an age not given) is an empty cell,
    // never 0; a stored 0 stays 0.
    void emptyNumbers()
    {
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE export_empty (ID INT PRIMARY KEY, AGE INT NULL, RATE DOUBLE NULL)")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO export_empty VALUES (1, NULL, NULL), (2, 0, 0)")));
        auto g = grid(QStringLiteral("SELECT * FROM export_empty ORDER BY ID"),
                      {GridColumn(QStringLiteral("AGE"), QStringLiteral("연령"), 40),
                       GridColumn(QStringLiteral("RATE"), QStringLiteral("비율"), 40)});
        const QString html = from_cp949(runExport([&] { export_grid_to_excel(g.get(), QString(), false, false); }));
        QVERIFY2(html.contains(QStringLiteral("<tr>\n<td align='Right'></td><td align='Right'></td></tr>")),
                 qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<tr>\n<td align='Right'>0</td><td align='Right'>0.000000</td></tr>")),
                 qPrintable(html));
    }

    // Captions and memo on: the captions row after the field names, the
    // memo column in both and in the rows.
    void captionsAndMemo()
    {
        auto g = grid(QStringLiteral("SELECT * FROM export_probe ORDER BY ID"), probeColumns());
        const QString html = from_cp949(runExport([&] { export_grid_to_excel(g.get(), QString(), true, true); }));
        const QString fields = QStringLiteral("<tr bgcolor='yellow'>\n<td align='Center'>NAME</td>\n<td align='Center'>MEMO</td>\n"
                                              "<td align='Center'>AMOUNT</td>\n");
        const QString captions = QStringLiteral("<tr bgcolor='yellow'>\n<td align='Center'>이름</td>\n<td align='Center'>메모</td>\n"
                                                "<td align='Center'>금액</td>\n");
        QVERIFY(html.indexOf(fields) > 0);
        QVERIFY(html.indexOf(captions) > html.indexOf(fields));
        QVERIFY(html.contains(QStringLiteral("<td>메모 첫줄\n둘째 줄</td>")));
        QVERIFY(!html.contains(QStringLiteral("계산")));
        QVERIFY(html.contains(QStringLiteral("<title></title>")));
    }

    // A master and its detail: one file, the master's current row only, no
    // field-name rows, the captions rows, head and end once.
    void masterAndDetail()
    {
        auto master = grid(QStringLiteral("SELECT * FROM export_probe ORDER BY ID"), probeColumns());
        auto detail = grid(QStringLiteral("SELECT * FROM export_detail WHERE MASTER = 2 ORDER BY ID"),
                           {GridColumn(QStringLiteral("TITLE"), QStringLiteral("수강"), 80),
                            GridColumn(QStringLiteral("ID"), QStringLiteral("번호"), 40)});
        QVERIFY(master->recordSet()->locate(QStringLiteral("ID"), 2));
        const QString html = from_cp949(runExport([&] {
            export_two_grids_to_excel(master.get(), QStringLiteral("과정"), detail.get(), QStringLiteral("수강생"));
        }));
        QCOMPARE(html.count(QStringLiteral("<html>")), 1);
        QCOMPARE(html.count(QStringLiteral("</html>")), 1);
        QVERIFY(html.endsWith(QStringLiteral("</table>\n</body>\n</html>\n")));
        QCOMPARE(html.count(QStringLiteral("<table ")), 2);
        QVERIFY(!html.contains(QStringLiteral("<td align='Center'>NAME</td>")));
        QVERIFY(html.contains(QStringLiteral("<td align='Center'>이름</td>")));
        QVERIFY(html.contains(QStringLiteral("<td align='Center'>수강</td>")));
        QVERIFY(html.contains(QStringLiteral("size=2.5>수강생</font>")));
        QVERIFY(!html.contains(QStringLiteral("가나다")));
        QVERIFY(html.contains(QStringLiteral("Snow &#9731; 눈")));
        QCOMPARE(html.count(QStringLiteral("<tr>")), 1 + 2);
        QVERIFY(html.contains(QStringLiteral("<td>둘째 수강 1</td>\n<td align='Right'>2</td></tr>")));
        QCOMPARE(master->recordSet()->currentRow(), 1);
    }

    // No rows: the headers and the table's end; the gauge stays at 0.
    void emptyList()
    {
        auto g = grid(QStringLiteral("SELECT * FROM export_probe WHERE ID < 0"), probeColumns());
        DataToExcelDialog *seen = nullptr;
        int gauge = -1;
        const QString html = from_cp949(runExport(
            [&] {
                DataToExcelDialog d;
                d.setGrids(g.get());
                d.setTitles(QStringLiteral("빈 목록"));
                d.setTempFolder(m_home.path());
                QVERIFY(exportNow(d));
                m_written = d.fileName();
                seen = &d;
                gauge = d.findChild<QProgressBar *>(QStringLiteral("cgIng"))->value();
            }));
        QVERIFY(seen);
        QCOMPARE(gauge, 0);
        QVERIFY(html.endsWith(QStringLiteral("<td align='Center'>NOTE</td>\n</tr>\n</table>\n</body>\n</html>\n")));
        QVERIFY(!html.contains(QStringLiteral("<tr>")));
    }

    // "취소", Esc or closing the dialog while the server holds the export's
    // read: the read ends at once, on the server too; no file stays, nothing
    // is opened or told, and the dialog is closed. The window's thread never
    // stood still meanwhile and no event loop turned inside the export.
    void stoppedExportLeavesNoFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("취소") << QStringLiteral("cancel");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("dialog closed") << QStringLiteral("close");
    }
    void stoppedExportLeavesNoFile()
    {
        QFETCH(QString, how);
        QVERIFY(makeHeldTable());
        auto g = grid(heldStatement(), {GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80)});
        QVERIFY(g->recordSet()->fetchAll());
        QCOMPARE(g->recordSet()->rowCount(), 40);
        const QString folder = m_home.filePath(QStringLiteral("stopped-") + how);
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(m_opened);
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO export_hold VALUES (1)")));
        auto unhold = qScopeGuard([this] { m_db.exec(QStringLiteral("DELETE FROM export_hold")); });
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(folder);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        qtest::HeldReadProbe probe(&d, m_dm->db(), -1);
        ExportWatch watch(&d);
        QElapsedTimer took;
        took.start();
        QVERIFY(d.bcmdOkClick());
        QVERIFY(d.isRunning());
        // The file is made at the start and the read is held on the server.
        QCOMPARE(files_in(folder).size(), 1);
        QTRY_COMPARE(heldStatements(), 1);
        QTest::qWait(300);
        QVERIFY(!watch.ended);
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("bcmdCancel")), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        QVERIFY(watch.ended);
        QVERIFY(!watch.saved);
        QVERIFY(!d.isRunning());
        QVERIFY(!d.isVisible());
        QCOMPARE(d.cancelled(), how == QLatin1String("cancel"));
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(files_in(folder), QStringList());
        QVERIFY(d.fileName().isEmpty());
        QCOMPARE(dialogs::messages(), QStringList());
        QVERIFY2(probe.longestStillMs() < qtest::kStillLimitMs, qPrintable(QString::number(probe.longestStillMs())));
        QCOMPARE(probe.deepestLoop(), 0);
        // Ended on the server as well.
        QTRY_COMPARE_WITH_TIMEOUT(heldStatements(), 0, 10000);
        QCOMPARE(files_in(folder), QStringList());
        QVERIFY(!QFile::exists(m_opened));
    }

    // The export's file is replaced at its name while the server holds the
    // read (the user saved another file there, a link was put there): the
    // stop leaves what stands there now, and the file a link points to.
    void replacedFileStays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("link");
        QTest::newRow("another file, 취소") << QStringLiteral("cancel") << false;
        QTest::newRow("a link, dialog closed") << QStringLiteral("close") << true;
    }
    void replacedFileStays()
    {
        QFETCH(QString, how);
        QFETCH(bool, link);
        QVERIFY(makeHeldTable());
        auto g = grid(heldStatement(), {GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80)});
        QVERIFY(g->recordSet()->fetchAll());
        const QString folder = m_home.filePath(QStringLiteral("replaced-") + how);
        QVERIFY(QDir().mkpath(folder));
        const QString other = m_home.filePath(QStringLiteral("other-") + how + QStringLiteral(".htm"));
        const QByteArray otherBytes = "<html>the user's own</html>\n";
        QVERIFY(m_home.writeFile(QFileInfo(other).fileName(), otherBytes));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO export_hold VALUES (1)")));
        auto unhold = qScopeGuard([this] { m_db.exec(QStringLiteral("DELETE FROM export_hold")); });
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(folder);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        ExportWatch watch(&d);
        QVERIFY(d.bcmdOkClick());
        const QString path = d.fileName();
        QCOMPARE(files_in(folder), QStringList{QFileInfo(path).fileName()});
        QTRY_COMPARE(heldStatements(), 1);
        if (link) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(other, path));
        } else {
            QVERIFY(QFile::copy(other, path + QStringLiteral(".new")));
            QCOMPARE(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                 QFile::encodeName(path).constData()),
                     0);
        }
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("bcmdCancel")), Qt::LeftButton);
        else
            d.close();
        QVERIFY(watch.wait());
        QVERIFY(!watch.saved);
        QVERIFY(d.fileName().isEmpty());
        QCOMPARE(QFileInfo(path).isSymLink(), link);
        QCOMPARE(read_file(path), otherBytes);
        QCOMPARE(read_file(other), otherBytes);
        QCOMPARE(files_in(folder), QStringList{QFileInfo(path).fileName()});
    }

    // "취소" once rows were written: the table ends after the row being
    // written, and the file is completed and still opened, as a whole
    // export's file is.
    void cancelDuringWalk()
    {
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS export_walk (ID INT PRIMARY KEY, NAME VARCHAR(20))")));
        QVERIFY(m_db.exec(QStringLiteral("REPLACE INTO export_walk SELECT seq, CONCAT('r', seq) FROM seq_1_to_100000")));
        auto g = grid(QStringLiteral("SELECT * FROM export_walk ORDER BY ID"),
                      {GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80)});
        const QString folder = m_home.filePath(QStringLiteral("cancelled"));
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(m_opened);
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(folder);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        ExportWatch watch(&d);
        QVERIFY(d.bcmdOkClick());
        auto *progress = d.findChild<QLabel *>(QStringLiteral("labIng"));
        QTRY_VERIFY(progress->text().section(QStringLiteral(" / "), 0, 0).toLongLong() > 0 || watch.ended);
        QVERIFY2(!watch.ended, "the export ended before it could be cancelled");
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("bcmdCancel")), Qt::LeftButton);
        QVERIFY(watch.wait());
        QVERIFY(watch.saved);
        QVERIFY(d.cancelled());
        QCOMPARE(files_in(folder).size(), 1);
        QFile f(d.fileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = from_cp949(f.readAll());
        QVERIFY(html.endsWith(QStringLiteral("</tr>\n</table>\n</body>\n</html>\n")));
        const int rows = int(html.count(QStringLiteral("<tr>")));
        QVERIFY2(rows > 1 && rows < 100000, qPrintable(QString::number(rows)));
        QTRY_VERIFY(QFile::exists(m_opened));
        QVERIFY(m_db.exec(QStringLiteral("DROP TABLE export_walk")));
    }

    // The export reads the list's own statement again with its bound values
    // (a '?' inside a quoted text is no placeholder, quotes, backslashes and
    // Hangul stay as they are) and writes its rows in its order, as the list
    // holds them.
    void rowsOfTheListsStatement()
    {
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE export_bound (ID INT PRIMARY KEY, NAME VARCHAR(40), CNT INT)")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO export_bound VALUES (1, '김 ''철수''', 5), (2, '이?영', 1), (3, '박\\\\민 <b>', 9),"
            " (4, '최 민', 7), (5, '정 영', NULL)")));
        auto g = grid(QStringLiteral("SELECT ID, NAME, CNT FROM export_bound WHERE ID < 0"),
                      {GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80),
                       GridColumn(QStringLiteral("CNT"), QStringLiteral("건수"), 40)});
        RecordSet *rs = g->recordSet();
        QVERIFY2(rs->open(QStringLiteral("SELECT ID, NAME, CNT FROM export_bound WHERE NAME <> ? AND (CNT > ? OR "
                                         "CNT IS NULL OR NAME LIKE '%?%') AND ID <> ? ORDER BY NAME DESC, ID"),
                          {QStringLiteral("최 민"), 4, 99}),
                 qPrintable(rs->lastError()));
        QVERIFY(rs->fetchAll());
        QCOMPARE(rs->rowCount(), 4);
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(m_home.path());
        QVERIFY(exportNow(d));
        QList<QStringList> expected;
        for (int row = 0; row < rs->rowCount(); ++row)
            expected << QStringList{rs->value(row, QStringLiteral("NAME")).toString().toHtmlEscaped(),
                                    rs->value(row, QStringLiteral("CNT")).isNull()
                                        ? QString()
                                        : rs->value(row, QStringLiteral("CNT")).toString()};
        QCOMPARE(export_file_rows(d.fileName()), expected);
        // The row that only the '?' of the quoted pattern lets in.
        QVERIFY(expected.contains(QStringList{QStringLiteral("이?영"), QStringLiteral("1")}));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("labIng"))->text(), QStringLiteral("4 / 4"));
    }

    // The list is searched again while its export is held by the server:
    // the file holds the rows of the search the export was started on.
    void listReopenedMeanwhile()
    {
        QVERIFY(makeHeldTable());
        auto g = grid(heldStatement(QStringLiteral("ID <= 3")),
                      {GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80)});
        RecordSet *rs = g->recordSet();
        QCOMPARE(rs->rowCount(), 3);
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO export_hold VALUES (1)")));
        auto unhold = qScopeGuard([this] { m_db.exec(QStringLiteral("DELETE FROM export_hold")); });
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(m_home.path());
        ExportWatch watch(&d);
        QVERIFY(d.bcmdOkClick());
        QTRY_COMPARE(heldStatements(), 1);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM export_hold")));
        QVERIFY(rs->open(QStringLiteral("SELECT ID, NAME FROM export_held WHERE ID > 30 ORDER BY ID")));
        QVERIFY(rs->fetchAll());
        QCOMPARE(rs->rowCount(), 10);
        QVERIFY(watch.wait());
        QVERIFY(watch.saved);
        QCOMPARE(export_file_rows(d.fileName()),
                 (QList<QStringList>{{QStringLiteral("행 3")}, {QStringLiteral("행 2")}, {QStringLiteral("행 1")}}));
    }

    // An export that fails half-way (the list can't be read again, the
    // disk takes no more) says so and leaves no partial file behind.
    void failedExportLeavesNoFile_data()
    {
        QTest::addColumn<bool>("tableGone");
        QTest::newRow("list can't be read") << true;
        QTest::newRow("file can't grow") << false;
    }
    void failedExportLeavesNoFile()
    {
        QFETCH(bool, tableGone);
        QVERIFY(m_db.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS export_fail (ID INT PRIMARY KEY, NAME VARCHAR(20))")));
        QVERIFY(m_db.exec(
            QStringLiteral("REPLACE INTO export_fail SELECT seq, CONCAT('행 ', seq) FROM seq_1_to_2000")));
        auto g = grid(QStringLiteral("SELECT * FROM export_fail ORDER BY ID"),
                      {GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80)});
        const QString folder = m_home.filePath(QStringLiteral("failed-%1").arg(tableGone));
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(m_opened);
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(folder);
        bool ok = true;
        if (tableGone) {
            // The list's own keys are read before the table goes: what fails
            // here is the export's read, not the list's.
            QTRY_VERIFY_WITH_TIMEOUT(!g->recordSet()->areKeysPending(), 30000);
            QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE export_fail TO export_fail_away")));
            ok = exportNow(d);
            QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE export_fail_away TO export_fail")));
        } else {
            // The file may grow to 4 KiB: the write past it fails (EFBIG).
            rlimit before{};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = before;
            small.rlim_cur = 4096;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            ok = exportNow(d);
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
        }
        QVERIFY(!ok);
        // A list that can't be read says why.
        if (tableGone)
            QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("엑셀저장이 실패했습니다\n자료를 읽지 못했습니다.")),
                     qPrintable(dialogs::last_message()));
        else
            QCOMPARE(dialogs::last_message(), QStringLiteral("엑셀저장이 실패했습니다"));
        QCOMPARE(files_in(folder), QStringList());
        QVERIFY(!QFile::exists(m_opened));
    }

    // Nothing could open the file (the configured program is missing, the
    // desktop has no opener, or its opener found no program for the file or
    // could not open it): a message says where the file is. The opener's
    // failure comes after the dialog has gone, told all the same.
    void openFails_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("opener"); // the desktop opener's exit status; -1: none
        QTest::newRow("configured program missing") << QStringLiteral("no-such-sheet-program") << -1;
        QTest::newRow("no desktop opener") << QString() << -1;
        QTest::newRow("the opener finds no program for it") << QString() << 3;
        QTest::newRow("the opener's action failed") << QString() << 4;
    }
    void openFails()
    {
        QFETCH(QString, program);
        QFETCH(int, opener);
        setProgram(program);
        // The search path holds no desktop opener (xdg-open), or one that
        // ends with that status.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        if (opener >= 0) {
            QFile stub(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(stub.open(QIODevice::WriteOnly));
            stub.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(opener).toUtf8());
            stub.close();
            QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
        if (program.isEmpty())
            qputenv("PATH", QFile::encodeName(bin.path()));
        auto g = grid(QStringLiteral("SELECT * FROM export_probe ORDER BY ID"), probeColumns());
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(m_home.path());
        QVERIFY(exportNow(d));
        QVERIFY(QFile::exists(d.fileName()));
        QTRY_VERIFY2(dialogs::last_message().contains(QDir::toNativeSeparators(d.fileName())),
                     qPrintable(dialogs::last_message()));
        QCOMPARE(dialogs::messages().size(), 1);
        QVERIFY(!dialogs::last_message().contains(QStringLiteral("실패")));
    }

    // Without a configured program the desktop's opener (xdg-open on the
    // search path) opens the file.
    void desktopHandlerOpens()
    {
        setProgram(QString());
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(m_opened).toUtf8());
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        QFile::remove(m_opened);
        auto g = grid(QStringLiteral("SELECT * FROM export_probe ORDER BY ID"), probeColumns());
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(m_home.path());
        QVERIFY(exportNow(d));
        QTRY_COMPARE(QString::fromUtf8(read_file(m_opened)), d.fileName());
        QVERIFY(dialogs::messages().isEmpty());
    }

    // The dialog offers the desktop folder when there is one, else home.
    void offeredFolder_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("no desktop") << false;
    }
    void offeredFolder()
    {
        QFETCH(bool, desktop);
        const QString desk = m_userHome.filePath(QStringLiteral("Desktop"));
        QDir(desk).removeRecursively();
        if (desktop)
            QVERIFY(QDir().mkpath(desk));
        DataToExcelDialog d;
        QCOMPARE(d.tempFolder(), desktop ? desk : m_userHome.path());
        QVERIFY(QFileInfo(d.tempFolder()).isDir());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("labTemppath"))->text(),
                 QDir::toNativeSeparators(d.tempFolder()));
        QDir(desk).removeRecursively();
    }

    // Every export writes a new file of its own: two in the same second
    // into one folder keep both, and a file or a link already standing
    // under the name (another user's, in a shared folder) is never written
    // through nor in the way.
    void uniqueFileNames()
    {
        Clock::setOverride(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
        const QString shared = m_home.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        auto g = grid(QStringLiteral("SELECT * FROM export_probe ORDER BY ID"), probeColumns());
        const auto exportOnce = [&] {
            DataToExcelDialog d;
            d.setGrids(g.get());
            d.setTitles(QStringLiteral("주소/리스트"));
            d.setTempFolder(shared);
            if (!exportNow(d))
                return QString();
            return d.fileName();
        };
        const QString first = exportOnce();
        QVERIFY(!first.isEmpty());
        QCOMPARE(QFileInfo(first).path(), shared);
        QVERIFY2(!QFileInfo(first).fileName().contains(QLatin1Char('/')), qPrintable(first));
        // Someone else's file takes the next name: a link to a file of his.
        const QString victim = m_home.filePath(QStringLiteral("victim.txt"));
        QVERIFY(m_home.writeFile(QStringLiteral("victim.txt"), "keep me"));
        const QString firstName = QFileInfo(first).completeBaseName();
        QVERIFY(QFile::link(victim, QDir(shared).filePath(firstName + QStringLiteral(" (2).htm"))));
        const QString second = exportOnce();
        const QString third = exportOnce();
        Clock::clearOverride();
        QVERIFY(!second.isEmpty() && !third.isEmpty());
        QCOMPARE(QSet<QString>({first, second, third}).size(), 3);
        QCOMPARE(read_file(victim), QByteArray("keep me"));
        for (const QString &file : {first, second, third})
            QVERIFY2(from_cp949(read_file(file)).endsWith(QStringLiteral("</html>\n")), qPrintable(file));
        QCOMPARE(files_in(shared).size(), 4);
    }

    // A chosen folder that is gone: the file goes to the user's own export
    // folder (made owner-only), and the message says where.
    void missingFolderGoesToOwnFolder()
    {
        auto g = grid(QStringLiteral("SELECT * FROM export_probe ORDER BY ID"), probeColumns());
        DataToExcelDialog d;
        d.setGrids(g.get());
        d.setTempFolder(m_home.filePath(QStringLiteral("gone/away")));
        QVERIFY(exportNow(d));
        const QFileInfo file(d.fileName());
        QVERIFY(file.isFile());
        QVERIFY(file.absoluteFilePath().startsWith(m_userHome.path() + QLatin1Char('/')));
        QCOMPARE(QFileInfo(file.path()).permissions() & QFileDevice::Permissions(0x7077),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("gone"))));
        QVERIFY2(dialogs::messages()
                     .join(QLatin1Char('\n'))
                     .contains(QDir::toNativeSeparators(file.absoluteFilePath())),
                 qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
        QTRY_VERIFY(QFile::exists(m_opened));
    }

    // The folder button takes the picker's folder; a cancelled picker
    // leaves it.
    void folderChoice()
    {
        DataToExcelDialog d;
        const QString before = d.tempFolder();
        dialogs::set_next_file(QString());
        d.sbPhoto_path_optionClick();
        QCOMPARE(d.tempFolder(), before);
        dialogs::set_next_file(m_home.path());
        d.sbPhoto_path_optionClick();
        QCOMPARE(d.tempFolder(), m_home.path());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("labTemppath"))->text(), m_home.path());
        QVERIFY(!d.cbTomemo()->isVisible());
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("labIng"))->text(), QStringLiteral("진행상태:"));
        QVERIFY(qtest::save_shot(&d, QStringLiteral("frmDataToExcel.png")));
    }
};

QTEST_MAIN(TestExcelExport)
#include "tst_excel_export.moc"
