/*
 * Drives the call log window end to end against MariaDB through a connected data module. It covers
 * the search filters, the user's access scope, sorting by column titles and its stored setting,
 * the edit panel's saves and undo, the link between call rows and member records, the deletion of
 * rows with their recording files, and the cell colours and length texts. init makes the session
 * user an administrator with every right, stores the search start date and sort setting, and
 * reloads the six fixture rows, so each test starts from the same table; openLog then builds a
 * host widget holding the window and a total-count label, and waits for the first page. Modal
 * dialogs are answered by ModalAnswerer callbacks matched on object name, and message boxes go
 * through the dialogs helpers, whose recorded messages the tests compare. Some tests route the
 * connection through a HeldExecution relay that holds chosen statements, and directLinkAtEnd
 * restores the direct link afterwards.
 */
#include "support/dm_fixture.h"
#include "support/held_execution.h"
#include "support/program_stubs.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "base/profile_file.h"
#include "data/db_helpers.h"
#include "data/data_module.h"
#include "data/member_scope.h"
#include "data/record_set.h"
#include "members/windows/record_editor.h"
#include "settings/program_settings.h"
#include "settings/sort_settings.h"
#include "telephony/call_log_query.h"
#include "telephony/call_log_rows.h"
#include "telephony/cti_settings.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/call_log_window.h"
#include "telephony/windows/call_row_delegate.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_model.h"

#include <QScopeGuard>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace quorvic;
using namespace qtest;

namespace {

// One call row as plain texts, in the column order insertRows binds them; USERID is not among them
// because insertRows always writes 'u01'.
struct LogRow
{
    QString oid, cstime, cetime, subal, gubun, name, office, telno, ddname, memo1, addroid, recfile;
};

// Calls of one day (and one a second before it) by two staff members, with
// Hangul, quotes, '%' and '_' in the texts.
QList<LogRow> fixture_rows()
{
    // The search period starts on 2026-12-14, a second after midnight as the tests show:
    // r-midnight at 00:00:00 falls outside it, while r-kim at 00:00:01 and r-late at 23:59:59 fall
    // inside. r-other and r-late belong to staff member "다른사람", so a user limited to his own rows
    // sees neither; r-quote and r-other carry the recording names the deletion tests use.
    return {
        {"r-midnight", "2026-12-14 00:00:00", "2026-12-14 00:01:00", "수신", "통화", "자정", "", "02) 555-0000", "상담원", "", "", ""},
        {"r-kim", "2026-12-14 00:00:01", "2026-12-14 01:02:06", "수신", "통화", "김철수", " 한빛 ", "010)1234-5678", "상담원", "상담  요청", "", ""},
        {"r-quote", "2026-12-14 09:00:00", "2026-12-14 09:03:00", "걸기", "부재", "O'Neil", "100%_조합", "02) 777-1212", "상담원", "", "", "20261214_0001"},
        {"r-pct", "2026-12-14 10:00:00", "2026-12-14 10:00:30", "일반", "", "100점", "한빛협동조합", "01012345678", "상담원", "", "", ""},
        {"r-other", "2026-12-14 11:00:00", "2026-12-14 11:00:10", "기타", "녹취", "박영희", "다른조합", "031) 999-0000", "다른사람", "a  b", "", "20261214_0002"},
        {"r-late", "2026-12-14 23:59:59", "2026-12-14 23:59:59", "수신", "", "한빛", "", "02) 111-2222", "다른사람", "", "", ""},
    };
}

} // namespace

// The call log as view 7: its search against MariaDB, the user's scope, the
// sort by titles and its setting, the edit panel's writes, the member link,
// the deletion of rows with their recording files, and its colours.
class TestCallLogWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    // Folder of fake recordings; tests point the telephony rec_path at it after the window opens.
    QTemporaryDir m_recordings;
    TestDatabase m_db;
    // Program folder that the data module opens and that point_at_test_db points back at the
    // server.
    std::unique_ptr<TempProgramFolder> m_home;
    ConnectedDataModule m_dm;
    // Parent of the log window: resetting it destroys the window, which is why cleanup also nulls
    // m_log.
    std::unique_ptr<QWidget> m_host;
    CallLogWindow *m_log = nullptr;

    // The session user lives in the data module's settings, so whatever init and the tests set
    // here is what a window opened afterwards sees.
    SessionUser &user() { return m_dm->settings().user; }

    // One prepared INSERT per row, bound in LogRow's field order with USERID fixed to 'u01'; a
    // failing row is reported with the server's error text.
    void insertRows(const QList<LogRow> &rows)
    {
        QSqlQuery q(m_db.db());
        for (const LogRow &r : rows) {
            q.prepare(QStringLiteral("INSERT INTO cti (OID, CSTIME, CETIME, SUBAL, GUBUN, NAME, OFFICE, TELNO, DDNAME, "
                                     "MEMO1, ADDROID, RECFILE, USERID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'u01')"));
            for (const QString &v : {r.oid, r.cstime, r.cetime, r.subal, r.gubun, r.name, r.office, r.telno,
                                     r.ddname, r.memo1, r.addroid, r.recfile})
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }
    // Both tables are emptied, so rows and members added by one test never reach the next; the
    // fixture rows then go back in.
    void resetRows()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
        insertRows(fixture_rows());
    }
    QString column(const QString &oid, const QString &col)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT %1 FROM cti WHERE OID = ?").arg(col));
        q.addBindValue(oid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // fetchAll runs first, so rows past the first page count too; the list is sorted, so
    // comparisons don't depend on the grid's order.
    QStringList oids()
    {
        RecordSet *rs = m_log->fqrLog();
        rs->fetchAll();
        QStringList out;
        for (int r = 0; r < rs->rowCount(); ++r)
            out << rs->value(r, QStringLiteral("OID")).toString();
        out.sort();
        return out;
    }
    // Closes the log and links the program straight to the server again
    // when the test ends, after it went through a relay.
    [[nodiscard]] auto directLinkAtEnd()
    {
        // The window goes first, then the program folder is pointed back at the test database and
        // the module reconnects over it, so the next test talks to the server directly. The guard
        // only acts while the caller keeps it in a variable, hence [[nodiscard]].
        return qScopeGuard([this] {
            m_host.reset();
            point_at_test_db(*m_home, m_db);
            m_dm->disconnectDatabase();
            m_dm->connectDatabase(false);
        });
    }

    // Any earlier window is destroyed before a new one is built. The total label sits beside the
    // window under the name labTotalcount, and the search tests read the " N 건" count from it.
    void openLog()
    {
        m_host.reset();
        m_host = std::make_unique<QWidget>();
        m_host->resize(1250, 760);
        auto *layout = new QVBoxLayout(m_host.get());
        m_log = new CallLogWindow(m_host.get());
        layout->addWidget(m_log);
        auto *total = new QLabel(m_host.get());
        total->setObjectName(QStringLiteral("labTotalcount"));
        layout->addWidget(total);
        m_host->show();
        // The window must be shown before the set is checked, and readIn then waits for the first
        // page of the default search.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QVERIFY(m_log->fqrLog()->isOpen());
        readIn();
    }
    // The rows of a search are read on a thread of their own: the window
    // answers at once and shows them when they are in.
    void readIn() { QTRY_VERIFY(!m_log->fqrLog()->isReadingFirstPage()); }
    // Finds a descendant of the window by object name; the result is null when none has that name.
    template<class T> T *child(const char *name) { return m_log->findChild<T *>(QLatin1String(name)); }
    // "삭제" as an administrator, answering the scope question with `choice`.
    void deleteWithScope(const QString &choice)
    {
        // Every other modal is left alone; on the scope dialog the radio named choice (rbAlone,
        // rbBlock or rbSelect in these tests) is checked and its delete button pressed.
        ModalAnswerer answer([choice](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtilogdelete_mode"))
                return;
            w->findChild<QRadioButton *>(choice)->setChecked(true);
            w->findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
        });
        // For an administrator (DUTY 1) the delete command opens that scope dialog;
        // nonAdministratorDeletesTheCurrentRowOnly shows that DUTY 0 gets a yes/no question
        // instead.
        m_log->bcmdCtideleteClick();
    }
    // "상담 일:시" on the current row, the date picked.
    void pickStartDate(const QDate &date)
    {
        // Answers only the date dialog: it selects date on the calendar and confirms with bcmdOk.
        ModalAnswerer answer([date](QWidget *w) {
            if (w->objectName() != QLatin1String("frmGetdate"))
                return;
            w->findChild<QCalendarWidget *>()->setSelectedDate(date);
            w->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        });
        m_log->label1Click();
    }
    // The OIDs of the rows in the call log table.
    QStringList storedOids()
    {
        // Reads the table itself, with rows of every user and date, unlike oids(), which lists
        // what the window's set shows.
        QSqlQuery q(m_db.db());
        QStringList out;
        if (q.exec(QStringLiteral("SELECT OID FROM cti ORDER BY OID")))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }
    // Makes the row with that OID current in the window's set; returns false when no shown row has
    // it.
    bool locate(const QString &oid) { return m_log->fqrLog()->locate(QStringLiteral("OID"), oid); }
    QString recordingPath(const QString &name)
    {
        // A name's first four characters become a folder: "20261214_0001" lies at
        // <recordings>/2026/20261214_0001.wav.
        return m_recordings.filePath(name.left(4) + QLatin1Char('/') + name + QStringLiteral(".wav"));
    }
    void makeRecording(const QString &name)
    {
        QDir().mkpath(QFileInfo(recordingPath(name)).path());
        QFile f(recordingPath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content doesn't matter; the tests only check whether the file still exists.
        f.write("RIFF");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        QVERIFY(m_recordings.isValid());
        // Set before the program folder and the data module exist, so whatever they write under
        // the user's configuration folder goes to the temporary one.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_home = std::make_unique<TempProgramFolder>();
        QVERIFY(m_home->isValid());
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(*m_home, m_db), qPrintable(m_dm.error()));
        // Fixed at 15:00 on the fixture day for the whole run; manualRow expects its OID to begin
        // with 261214:150000.
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        // The member records give the call log their record editor.
        register_member_dialogs();
    }
    // The window goes before the data module closes, then the clock override is dropped.
    void cleanupTestCase()
    {
        m_host.reset();
        m_dm.close();
        Clock::clearOverride();
    }
    // Each test starts as user u01, an administrator (DUTY 1) with write, delete and read rights
    // and access to all rows. The search starts on 2026-12-14, the log is sorted by cstime
    // ascending, numbers are formatted, and the fixture rows are back in place.
    void init()
    {
        // Clears the messages the previous test left, so last_message() only reflects this test.
        dialogs::reset();
        user() = SessionUser();
        user().USERID = QStringLiteral("u01");
        user().NAME = QStringLiteral("상담원");
        user().ownerName = QStringLiteral("상담원");
        user().SOSOCK = QStringLiteral("1팀");
        user().WRITEOK = user().DELETEOK = user().READOK = user().DUTY = 1;
        user().AccessMode = AccessAll;
        m_dm->settings().seek_cti_startdate = QStringLiteral("2026-12-14");
        save_seek_start_dates(m_dm->settings());
        write_sort_setting(kSortSectionCtiLog, QStringLiteral("cstime"), false);
        set_phone_autoform(1);
        m_dm->location().clientserver_mode = 1;
        resetRows();
    }
    void cleanup()
    {
        // The window is destroyed after every test; phone formatting is set back to on because one
        // data row of search turns it off.
        m_host.reset();
        m_log = nullptr;
        set_phone_autoform(1);
    }

    // ------------------------------------------------------------ search

    void search_data()
    {
        // Index n checks the radio "rgSubal<n>"; expected is the sorted OID list the search must
        // show.
        QTest::addColumn<int>("direction"); // rgSubal item
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("doc");
        QTest::addColumn<int>("phoneFormat");
        QTest::addColumn<QStringList>("expected");
        // Every fixture row except r-midnight, which lies a second before the period.
        const QStringList inPeriod{"r-kim", "r-late", "r-other", "r-pct", "r-quote"};
        QTest::newRow("전체: 00:00:00 outside, 00:00:01 and 23:59:59 inside") << 0 << "" << "" << "" << 1 << inPeriod;
        QTest::newRow("수신") << 1 << "" << "" << "" << 1 << QStringList{"r-kim", "r-late"};
        QTest::newRow("걸기") << 2 << "" << "" << "" << 1 << QStringList{"r-quote"};
        QTest::newRow("기타 is a direction of its own") << 4 << "" << "" << "" << 1 << QStringList{"r-other"};
        QTest::newRow("name with a quote") << 0 << "O'Neil" << "" << "" << 1 << QStringList{"r-quote"};
        // NAME is searched for the trimmed word, OFFICE for the word with its blanks.
        QTest::newRow("blanks around the name") << 0 << " 한빛 " << "" << "" << 1 << QStringList{"r-kim", "r-late"};
        // A typed '%' works as a wildcard: "100%" matches NAME "100점" of r-pct and OFFICE
        // "100%_조합" of r-quote.
        QTest::newRow("typed % keeps its meaning") << 0 << "100%" << "" << "" << 1 << QStringList{"r-pct", "r-quote"};
        // A typed '_' stands for one character: "%_조" matches any OFFICE with a character before
        // "조", as in "100%_조합", "한빛협동조합" and "다른조합".
        QTest::newRow("typed _ keeps its meaning") << 0 << "%_조" << "" << "" << 1
                                                   << QStringList{"r-other", "r-pct", "r-quote"};
        // With formatting on, the typed 01012345678 is matched in its formatted form and finds
        // r-kim's "010)1234-5678"; with formatting off, only r-pct is found, since it stores the
        // digits as typed.
        QTest::newRow("mobile number, format on") << 0 << "" << "01012345678" << "" << 1 << QStringList{"r-kim"};
        QTest::newRow("mobile number, format off") << 0 << "" << "01012345678" << "" << 0 << QStringList{"r-pct"};
        // Memo blanks are not trimmed: two blanks find only the memos that contain two blanks in a
        // row, "상담  요청" and "a  b".
        QTest::newRow("memo of blanks") << 0 << "" << "" << "  " << 1 << QStringList{"r-kim", "r-other"};
        QTest::newRow("memo word") << 0 << "" << "" << "요청" << 1 << QStringList{"r-kim"};
    }
    void search()
    {
        QFETCH(int, direction);
        QFETCH(QString, name);
        QFETCH(QString, tel);
        QFETCH(QString, doc);
        QFETCH(int, phoneFormat);
        QFETCH(QStringList, expected);
        set_phone_autoform(phoneFormat);
        openLog();
        m_log->findChild<QRadioButton *>(QStringLiteral("rgSubal%1").arg(direction))->setChecked(true);
        child<QLineEdit>("edName")->setText(name);
        child<QLineEdit>("edTel")->setText(tel);
        child<QLineEdit>("edDoc")->setText(doc);
        child<QPushButton>("bcmdSeek")->click();
        readIn();
        QCOMPARE(oids(), expected);
        // The label is written once the rows are in, so the test polls it.
        QTRY_COMPARE(m_host->findChild<QLabel *>(QStringLiteral("labTotalcount"))->text(),
                     QStringLiteral(" %1 건").arg(expected.size()));
    }

    void defaultSearchMakesTheNewestCurrent()
    {
        openLog();
        // Sorted ascending by start, the default search ends on the newest row, r-late, and the
        // WHERE text it built starts with "WHERE ( ".
        QCOMPARE(m_log->fqrLog()->text(QStringLiteral("OID")), QStringLiteral("r-late"));
        QVERIFY(m_log->whereText().startsWith(QStringLiteral("WHERE ( ")));
        // "검색 초기화" keeps the consultation mode, type and the period.
        child<QComboBox>("cbSdmode")->setEditText(QStringLiteral("전화"));
        child<QLineEdit>("edName")->setText(QStringLiteral("김"));
        child<QPushButton>("bcmdClear")->click();
        readIn();
        QCOMPARE(child<QComboBox>("cbSdmode")->currentText(), QStringLiteral("전화"));
        QVERIFY(child<QLineEdit>("edName")->text().isEmpty());
        QVERIFY(m_log->whereText().contains(QStringLiteral("SDMODE = '전화'")));
        // The start date is kept for the next opening.
        ProgramSettings s;
        load_seek_start_dates(s);
        QCOMPARE(s.seek_cti_startdate, QStringLiteral("2026-12-14"));
    }

    void longResultShowsAtOnceAndEndsOnTheNewest()
    {
        // More rows than a page: the first page shows while the keys are
        // read, and the newest call becomes current once they are in.
        QStringList rows;
        // Rows from 10:00:00 on, one per second: row i gets minute i/60 and second i%60, so
        // many-449 lies at 10:07:29, inside the period and before r-late.
        for (int i = 0; i < 450; ++i)
            rows << QStringLiteral("('many-%1','u01','수신','통화','010-1111-2222','다수','상담원',"
                                   "'2026-12-14 10:%2:%3','1팀')")
                        .arg(i)
                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO cti (OID, USERID, SUBAL, GUBUN, TELNO, NAME, DDNAME, CSTIME, "
                                         "SOSOCK) VALUES ")
                          + rows.join(QLatin1Char(','))));
        openLog();
        RecordSet *rs = m_log->fqrLog();
        // The key count arrives after the first page, and only once it is known does the newest
        // row, the last one, become current.
        QTRY_VERIFY(rs->isCountKnown());
        QTRY_COMPARE(rs->currentRow(), rs->rowCount() - 1);
        QCOMPARE(rs->text(QStringLiteral("OID")), QStringLiteral("r-late"));

        child<QLineEdit>("edName")->setText(QStringLiteral("다수"));
        child<QPushButton>("bcmdSeek")->click();
        // The rows arrive through the event loop: the search has returned
        // before any of them was read, and says it is reading.
        QVERIFY(rs->isReadingFirstPage());
        QVERIFY(!rs->isCountKnown());
        QCOMPARE(rs->rowCount(), 0);
        // While reading, the label shows " 읽는 중... " instead of a count.
        QCOMPARE(m_host->findChild<QLabel *>(QStringLiteral("labTotalcount"))->text(), QStringLiteral(" 읽는 중... "));
        QTRY_COMPARE(m_host->findChild<QLabel *>(QStringLiteral("labTotalcount"))->text(), QStringLiteral(" 450 건"));
        // Index 449 is the last of the 450 rows, many-449, the newest call of the search.
        QTRY_COMPARE(rs->currentRow(), 449);
        QCOMPARE(rs->text(QStringLiteral("OID")), QStringLiteral("many-449"));

        // A row the user moved to meanwhile stays current.
        child<QPushButton>("bcmdSeek")->click();
        readIn();
        QVERIFY(rs->setCurrentRow(5));
        QTRY_VERIFY(rs->isCountKnown());
        QCoreApplication::processEvents();
        QCOMPARE(rs->currentRow(), 5);
    }

    void ownRowsOnly()
    {
        // With own-rows access, only rows whose DDNAME is the user's name are shown; r-midnight
        // matches as well but lies outside the period.
        user().AccessMode = AccessOwnRows;
        openLog();
        QCOMPARE(oids(), (QStringList{"r-kim", "r-pct", "r-quote"}));
        // A name that reads as SQL text finds nothing, so it is matched as plain text.
        child<QLineEdit>("edName")->setText(QStringLiteral("' OR '1'='1"));
        child<QPushButton>("bcmdSeek")->click();
        readIn();
        QCOMPARE(oids(), QStringList());
    }

    // ------------------------------------------------------------ sorting

    void doctoredSortColumnFallsBack()
    {
        // The stored sort field is an SQL fragment and the stored direction is descending; the
        // window falls back to cstime, keeps the stored direction, and adds ID as the tie-breaker
        // in the same direction.
        ProfileFile ini(address_ini_path());
        ini.writeString(kSortSectionCtiLog, QStringLiteral("SORT_FILED_NAME"), QStringLiteral("cstime; DROP TABLE cti"));
        ini.writeString(kSortSectionCtiLog, QStringLiteral("SORT_DESC_MODE"), QStringLiteral("1"));
        QVERIFY(ini.save());
        openLog();
        QCOMPARE(m_log->orderByText(), QStringLiteral("ORDER BY cstime DESC, ID DESC"));
        QCOMPARE(oids().size(), 5);
        // Descending: the first row (the newest) is current.
        QCOMPARE(m_log->fqrLog()->currentRow(), 0);
        QCOMPARE(m_log->fqrLog()->text(QStringLiteral("OID")), QStringLiteral("r-late"));
        // call_log_order_by maps the known name "name" to its column NAME, and anything else to
        // ascending cstime.
        QCOMPARE(call_log_order_by(QStringLiteral("name"), false), QStringLiteral("ORDER BY NAME, ID"));
        QCOMPARE(call_log_order_by(QStringLiteral("NAME`, (SELECT 1)"), false), QStringLiteral("ORDER BY cstime, ID"));
    }

    void titleClicksToggleAndPersist()
    {
        openLog();
        GridModel *model = m_log->rdgLog()->gridModel();
        // TIMES is a calculated column, not one the table can sort by.
        const int nameColumn = model->columnOfField(QStringLiteral("NAME"));
        const int timesColumn = model->columnOfField(QStringLiteral("TIMES"));
        // The sorted column's title carries "[▲]" for ascending.
        QCOMPARE(model->headerData(model->columnOfField(QStringLiteral("CSTIME")), Qt::Horizontal).toString(),
                 QStringLiteral("통화/등록일 [▲]"));
        m_log->rdgLogTitleClick(timesColumn); // calculated: no sort
        QVERIFY(m_log->orderByText().startsWith(QStringLiteral("ORDER BY cstime")));
        m_log->rdgLogTitleClick(nameColumn); // a first click keeps the direction
        QCOMPARE(m_log->orderByText(), QStringLiteral("ORDER BY NAME, ID"));
        // The arrow moves to the new sort column and leaves the old one.
        QCOMPARE(model->headerData(nameColumn, Qt::Horizontal).toString(), QStringLiteral("이름 [▲]"));
        QCOMPARE(model->headerData(model->columnOfField(QStringLiteral("CSTIME")), Qt::Horizontal).toString(),
                 QStringLiteral("통화/등록일"));
        // A second click on the same title turns the direction to descending, for the tie-breaker
        // too.
        m_log->rdgLogTitleClick(nameColumn);
        QCOMPARE(m_log->orderByText(), QStringLiteral("ORDER BY NAME DESC, ID DESC"));
        QCOMPARE(model->headerData(nameColumn, Qt::Horizontal).toString(), QStringLiteral("이름 [▼]"));
        m_log->fqrLog()->fetchAll();
        // Sorted by name descending, "한빛" (r-late) comes first.
        QCOMPARE(m_log->fqrLog()->value(0, QStringLiteral("NAME")).toString(), QStringLiteral("한빛"));
        QString field;
        // The stored field is the column name in upper case, as the grid gave it.
        QVERIFY(read_sort_setting(kSortSectionCtiLog, &field, QStringLiteral("cstime")));
        QCOMPARE(field, QStringLiteral("NAME"));
    }

    // ------------------------------------------------------------ times and colours

    void callTimes_data()
    {
        // The length shows only minutes and seconds: 1:02:05, between 00:00:01 and 01:02:06, shows
        // "02:05". A missed call ("부재"), a missing end and a start that is not a time all show "
        // :  ".
        QTest::addColumn<QString>("gubun");
        QTest::addColumn<QString>("cstime");
        QTest::addColumn<QString>("cetime");
        QTest::addColumn<QString>("times");
        QTest::newRow("1:02:05 shows 02:05") << "통화" << "2026-12-14 00:00:01" << "2026-12-14 01:02:06" << "02:05";
        QTest::newRow("missed") << "부재" << "2026-12-14 09:00:00" << "2026-12-14 09:03:00" << "  :  ";
        QTest::newRow("no end") << "" << "2026-12-14 09:00:00" << "" << "  :  ";
        QTest::newRow("not a time") << "" << "2026-12-14 9시" << "2026-12-14 09:03:00" << "  :  ";
        QTest::newRow("30 seconds") << "" << "2026-12-14 10:00:00" << "2026-12-14 10:00:30" << "00:30";
    }
    void callTimes()
    {
        QFETCH(QString, gubun);
        QFETCH(QString, cstime);
        QFETCH(QString, cetime);
        QFETCH(QString, times);
        QCOMPARE(call_times_text(gubun, cstime, cetime), times);
        // The database's calculation agrees.
        QSqlQuery q(m_db.db());
        // The three values are bound as a one-row derived table named cti0, and "SELECT TIMES" is
        // swapped for the columns call_times_columns returns, so the server computes the text from
        // the same values the C++ function got.
        q.prepare(QStringLiteral("SELECT TIMES FROM (SELECT ? AS GUBUN, ? AS CSTIME, ? AS CETIME) AS cti0 "
                                 "CROSS JOIN (SELECT 1) AS one")
                      .replace(QStringLiteral("SELECT TIMES"), QStringLiteral("SELECT ") + call_times_columns()));
        q.addBindValue(gubun);
        q.addBindValue(cstime);
        q.addBindValue(cetime);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), times);
    }

    // The grid's length column as it shows: a missed call and a call whose
    // end can't be read show "  :  ".
    void callTimesOnScreen()
    {
        // r-badend has an end that is not a time ("12시").
        resetRows();
        insertRows({{"r-badend", "2026-12-14 12:00:00", "2026-12-14 12시", "수신", "통화", "끝 모름", "", "02) 555-0001",
                     "상담원", "", "", ""}});
        openLog();
        RecordSet *rs = m_log->fqrLog();
        rs->fetchAll();
        GridModel *model = m_log->rdgLog()->gridModel();
        const int times = model->columnOfField(QStringLiteral("TIMES"));
        QVERIFY(times >= 0);
        QMap<QString, QString> shown;
        // Keyed by OID, since the grid's rows follow the sort and not the insert order.
        for (int r = 0; r < model->rowCount(); ++r)
            shown.insert(rs->value(r, QStringLiteral("OID")).toString(), model->data(model->index(r, times)).toString());
        QCOMPARE(shown.value(QStringLiteral("r-quote")), QStringLiteral("  :  ")); // missed
        QCOMPARE(shown.value(QStringLiteral("r-badend")), QStringLiteral("  :  "));
        QCOMPARE(shown.value(QStringLiteral("r-kim")), QStringLiteral("02:05"));
        resetRows();
    }

    void cellColours_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("subal");
        QTest::addColumn<QString>("gubun");
        QTest::addColumn<QString>("recfile");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        // style picks the call log grid or the member-calls tab; each row gives the text colour
        // and the background expected.
        const int log = int(CallGridStyle::CallLog), tab = int(CallGridStyle::MemberCalls);
        const QColor yellow(255, 255, 128), green(0, 217, 0), rose(223, 130, 151), white(Qt::white),
            black(Qt::black);
        // In the log's SUBAL column, incoming is black on yellow, saved ("저장") black on grey,
        // outgoing white on green and manual ("일반") black on white.
        QTest::newRow("incoming") << log << "SUBAL" << "수신" << "" << "" << false << false << black << yellow;
        QTest::newRow("saved") << log << "SUBAL" << "저장" << "" << "" << false << false << black << QColor(192, 192, 192);
        QTest::newRow("outgoing") << log << "SUBAL" << "걸기" << "" << "" << false << false << white << green;
        QTest::newRow("manual") << log << "SUBAL" << "일반" << "" << "" << false << false << black << white;
        // The GUBUN column is white on rose when the row has a recording file or its state is
        // "녹취"; other columns, such as NAME, stay black on white.
        QTest::newRow("recorded state") << log << "GUBUN" << "수신" << "" << "x" << false << false << white << rose;
        QTest::newRow("state 녹취") << log << "GUBUN" << "수신" << "녹취" << "" << false << false << white << rose;
        QTest::newRow("other column") << log << "NAME" << "수신" << "녹취" << "x" << false << false << black << white;
        // A marked row is black on yellow whatever its direction, and the current row is white on
        // dark green even when it is also marked.
        QTest::newRow("marked row") << log << "SUBAL" << "걸기" << "" << "" << true << false << black << yellow;
        QTest::newRow("current row") << log << "GUBUN" << "수신" << "녹취" << "" << true << true << white
                                     << QColor(79, 138, 64);
        // In the member-calls tab, the direction "기타" gives white on white, the number column
        // gives blue on white, and the current row gives black on light green.
        QTest::newRow("tab: other direction") << tab << "SUBAL" << "기타" << "" << "" << false << false << white << white;
        QTest::newRow("tab: number") << tab << "TELNO" << "수신" << "" << "" << false << false << QColor(Qt::blue)
                                     << white;
        QTest::newRow("tab: current row") << tab << "SUBAL" << "걸기" << "" << "" << false << true << black
                                          << QColor(0xE2, 0xEF, 0xD1);
    }
    void cellColours()
    {
        QFETCH(int, style);
        QFETCH(QString, field);
        QFETCH(QString, subal);
        QFETCH(QString, gubun);
        QFETCH(QString, recfile);
        QFETCH(bool, marked);
        QFETCH(bool, current);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const CallCellColours c =
            call_cell_colours(CallGridStyle(style), field, subal, gubun, recfile, marked, current);
        QCOMPARE(c.text, text);
        QCOMPARE(c.background, background);
    }

    void screenshot()
    {
        openLog();
        QVERIFY(locate(QStringLiteral("r-kim")));
        RecordSet *rs = m_log->fqrLog();
        // The key of position 2 turned back into a row index gives the row selected for the shot.
        const int marked = rs->rowOfKey(rs->rowKey(2));
        m_log->rdgLog()->selectionModel()->select(m_log->rdgLog()->model()->index(marked, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // A short wait lets the selection paint before the grab.
        QTest::qWait(50);
        QVERIFY(save_shot(m_host.get(), QStringLiteral("call_log.png")));
    }

    // ------------------------------------------------------------ edit panel

    void memoKeepsTheEndTimeWrittenMeanwhile()
    {
        openLog();
        QVERIFY(locate(QStringLiteral("r-kim")));
        // Typing into the memo puts the set into editing: save is enabled and append disabled
        // until the row is saved.
        auto *memo = child<FieldMemo>("dbmmMemo2");
        memo->setFocus();
        memo->insertPlainText(QStringLiteral("답변했습니다"));
        QVERIFY(m_log->fqrLog()->isEditing());
        QVERIFY(child<QPushButton>("bcmdCtisave")->isEnabled());
        QVERIFY(!child<QPushButton>("bcmdCtiappend")->isEnabled());
        // The telephony side closes the call meanwhile.
        QVERIFY(m_db.exec(QStringLiteral(
            "UPDATE cti SET CETIME = '2026-12-14 01:30:00', CTIMES = 5399 WHERE OID = 'r-kim'")));
        // The save writes MEMO2 and keeps the CETIME written meanwhile, both in the table and in
        // the set; append is enabled again afterwards.
        child<QPushButton>("bcmdCtisave")->click();
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("MEMO2")), QStringLiteral("답변했습니다"));
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("CETIME")), QStringLiteral("2026-12-14 01:30:00"));
        QCOMPARE(m_log->fqrLog()->text(QStringLiteral("CETIME")), QStringLiteral("2026-12-14 01:30:00"));
        QVERIFY(child<QPushButton>("bcmdCtiappend")->isEnabled());
    }

    // A consultation's answer saved while every send of it is lost on the
    // way (its key held before the server, the save's resend and the
    // undo's settling too), then undone: the undo can't tell yet whether
    // the save landed, and says so. What the user undid is never written:
    // neither when he moves to another call, nor when he undoes again; the
    // second undo, which can tell, says that it was not saved.
    void undoOfASaveThatCannotBeSettled_data()
    {
        // true moves the current row to another call after the undo, false presses "취소" a second
        // time.
        QTest::addColumn<bool>("moveAway"); // to another call, else "취소" again
        QTest::newRow("another call") << true;
        QTest::newRow("undone again") << false;
    }
    void undoOfASaveThatCannotBeSettled()
    {
        QFETCH(bool, moveAway);
        // The relay is set to hold statements containing "INSERT INTO rows_written"; the counts
        // below show two held after the save and a third after the undo.
        HeldExecution relay("INSERT INTO rows_written", 3);
        // link_through points the data module at the relay's port instead of the server.
        QVERIFY(link_through(*m_dm, *m_home, m_db, relay.listen(m_db.host(), quint16(m_db.port()))));
        const auto direct = directLinkAtEnd();
        openLog();
        QVERIFY(locate(QStringLiteral("r-kim")));
        auto *memo = child<FieldMemo>("dbmmMemo2");
        memo->setFocus();
        memo->insertPlainText(QStringLiteral("되돌린 답변"));
        // The save can't be confirmed, so the user is told that whether it was saved is unknown.
        child<QPushButton>("bcmdCtisave")->click();
        QCOMPARE(relay.heldCount(), 2);
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되었는지 확인하지 못했습니다")),
                 qPrintable(dialogs::last_message()));
        dialogs::reset();
        // The undo reports that it didn't undo, since the save's fate is still open.
        child<QPushButton>("bcmdUndo")->click();
        QCOMPARE(relay.heldCount(), 3);
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("취소하지 않았습니다")),
                 qPrintable(dialogs::last_message()));
        dialogs::reset();
        RecordSet *rs = m_log->fqrLog();
        if (moveAway) {
            DataGrid *grid = m_log->rdgLog();
            // Row 0 or 1, whichever isn't current, is clicked in its NAME cell as a user would.
            const int other = rs->currentRow() == 0 ? 1 : 0;
            const int nameColumn = grid->columnOfField(QStringLiteral("NAME"));
            const QRect cell = grid->visualRect(grid->model()->index(other, nameColumn));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(rs->currentRow(), other);
            // Moving away brings no message and doesn't write the undone answer.
            QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
        } else {
            child<QPushButton>("bcmdUndo")->click();
            QVERIFY2(dialogs::last_message().contains(QStringLiteral("저장되지 않았습니다")),
                     qPrintable(dialogs::last_message()));
        }
        QVERIFY(!rs->isEditing());
        // The held sends never reach the server.
        relay.drop();
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("MEMO2")), QString());
        // Saved again, the call takes what the user saves then, once.
        QVERIFY(rs->locate(QStringLiteral("OID"), QStringLiteral("r-kim")));
        // Back on the call, the memo shows nothing of the undone text, and a fresh save writes the
        // new text once.
        QCOMPARE(memo->toPlainText(), QString());
        memo->setFocus();
        memo->insertPlainText(QStringLiteral("새 답변"));
        child<QPushButton>("bcmdCtisave")->click();
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("MEMO2")), QStringLiteral("새 답변"));
    }

    void startTimePicker()
    {
        openLog();
        QVERIFY(locate(QStringLiteral("r-pct")));
        pickStartDate(QDate(2026, 12, 10));
        // Only the date is checked: the stored start must begin with 2026-12-10.
        QVERIFY2(column(QStringLiteral("r-pct"), QStringLiteral("CSTIME")).startsWith(QStringLiteral("2026-12-10 ")),
                 qPrintable(column(QStringLiteral("r-pct"), QStringLiteral("CSTIME"))));
    }

    // The start time of the row it was picked on, and of no other row that
    // shares its OID (extension-call rows have an empty one).
    void startTimeChangesOneRow_data()
    {
        // The two rows share one OID, either a duplicate or an empty one, and differ in NAME and
        // staff member.
        QTest::addColumn<QString>("oid");
        QTest::newRow("OID shared") << "r-dup";
        QTest::newRow("OID empty") << "";
    }
    void startTimeChangesOneRow()
    {
        QFETCH(QString, oid);
        insertRows({{oid, "2026-12-14 12:00:00", "2026-12-14 12:00:10", "수신", "", "갑", "", "02) 1", "상담원", "",
                     "", ""},
                    {oid, "2026-12-14 12:30:00", "2026-12-14 12:30:10", "수신", "", "을", "", "02) 2", "다른사람", "",
                     "", ""}});
        openLog();
        RecordSet *rs = m_log->fqrLog();
        // The first row is made current by its NAME, since its OID doesn't tell the two rows
        // apart.
        QVERIFY(rs->locate(QStringLiteral("NAME"), QStringLiteral("갑")));
        pickStartDate(QDate(2026, 12, 10));
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT NAME FROM cti WHERE CSTIME LIKE '2026-12-10 %'")));
        QStringList moved;
        while (q.next())
            moved << q.value(0).toString();
        // Only the picked row moved to 2026-12-10.
        QCOMPARE(moved, QStringList{QStringLiteral("갑")});
    }

    void manualRow()
    {
        // With is_ddname_autoadd on, a new row takes the user's name as DDNAME.
        user().WRITEOK = 1;
        m_dm->settings().is_ddname_autoadd = 1;
        openLog();
        // "추가" starts an insert with the manual direction "일반", the length "00:00" and an OID from
        // the fixed clock.
        child<QPushButton>("bcmdCtiappend")->click();
        RecordSet *rs = m_log->fqrLog();
        QCOMPARE(rs->state(), RecordState::Insert);
        QCOMPARE(rs->text(QStringLiteral("SUBAL")), QStringLiteral("일반"));
        QCOMPARE(rs->text(QStringLiteral("TIMES")), QStringLiteral("00:00"));
        QCOMPARE(rs->text(QStringLiteral("DDNAME")), QStringLiteral("상담원"));
        const QString oid = rs->text(QStringLiteral("OID"));
        QVERIFY(QRegularExpression(QStringLiteral("^261214:150000:\\d{6}$")).match(oid).hasMatch());
        // Quotes in the memo reach the table unchanged.
        child<FieldMemo>("dbmmMemo1")->setPlainText(QStringLiteral("방문 상담 '예약'"));
        child<QPushButton>("bcmdCtisave")->click();
        QCOMPARE(column(oid, QStringLiteral("SUBAL")), QStringLiteral("일반"));
        QCOMPARE(column(oid, QStringLiteral("MEMO1")), QStringLiteral("방문 상담 '예약'"));
        // OFFICEID stays empty for a row added in the window.
        QCOMPARE(column(oid, QStringLiteral("OFFICEID")), QString());
        // "추가" on an empty result does nothing.
        child<QLineEdit>("edName")->setText(QStringLiteral("없는 이름"));
        child<QPushButton>("bcmdSeek")->click();
        readIn();
        child<QPushButton>("bcmdCtiappend")->click();
        QCOMPARE(rs->state(), RecordState::Browse);
    }

    // ------------------------------------------------------------ member link

    void memberLink_data()
    {
        // A TELNO of six characters counts as no linked member at all; seven characters is long
        // enough to be looked up and reported as not found.
        QTest::addColumn<QString>("telno");
        QTest::addColumn<QString>("message");
        QTest::newRow("6 characters") << "123456" << kNoLinkedMember;
        QTest::newRow("7 characters") << "1234567" << kMemberNotFound;
    }
    void memberLink()
    {
        QFETCH(QString, telno);
        QFETCH(QString, message);
        insertRows({{"r-short", "2026-12-14 12:00:00", "2026-12-14 12:00:10", "수신", "", "미확인", "", telno, "상담원",
                     "", "", ""}});
        openLog();
        QVERIFY(locate(QStringLiteral("r-short")));
        // "No" declines the offer to add a member, so no editor opens.
        dialogs::set_next_answer(QMessageBox::No);
        m_log->rdgLogDblClick();
        QCOMPARE(dialogs::last_message(), message);
    }

    void staleKeyIsClearedBeforeANewMember()
    {
        // Both rows carry a member key that matches no member, because resetRows emptied addr;
        // r-stale2 lies outside the period.
        insertRows({{"r-stale1", "2026-12-14 12:00:00", "2026-12-14 12:00:10", "수신", "", "홍길동", "", "010)5555-6666",
                     "상담원", "", "261201:000000:000009", ""},
                    {"r-stale2", "2026-12-01 12:00:00", "2026-12-01 12:00:10", "수신", "", "홍길동", "",
                     "02) 123-0000", "상담원", "", "261201:000000:000009", ""}});
        openLog();
        QVERIFY(locate(QStringLiteral("r-stale1")));
        QString editorPhone;
        bool editorSeen = false;
        // Runs when the record editor opens: by then the stale key is already gone from r-stale2,
        // and the new member's HPHONE holds the call's mobile number.
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmEditdata"))
                return;
            editorSeen = true;
            // The stale key is gone from every row before the member is offered.
            editorPhone = m_log->fqrData()->text(QStringLiteral("HPHONE"));
            QCOMPARE(column(QStringLiteral("r-stale2"), QStringLiteral("ADDROID")), QString());
            w->close();
        });
        // "Yes" accepts the offer to add a member, which comes after the gone-member message.
        dialogs::set_next_answer(QMessageBox::Yes);
        m_log->rdgLogDblClick();
        QCOMPARE(dialogs::messages().value(0), kLinkedMemberGone);
        QVERIFY(editorSeen);
        QCOMPARE(editorPhone, QStringLiteral("010)5555-6666"));
        QCOMPARE(column(QStringLiteral("r-stale1"), QStringLiteral("ADDROID")), QString());
        QCOMPARE(column(QStringLiteral("r-stale2"), QStringLiteral("ADDROID")), QString());
        // A short key neither opens an editor nor offers a member.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE cti SET ADDROID = 'm-short' WHERE OID = 'r-stale1'")));
        m_log->fqrLog()->refresh();
        QVERIFY(locate(QStringLiteral("r-stale1")));
        dialogs::reset();
        editorSeen = false;
        m_log->rdgLogDblClick();
        QVERIFY(!editorSeen);
        QVERIFY(dialogs::messages().isEmpty());
        QCOMPARE(m_log->openLinkedMember(QStringLiteral("m-short")), 0);
    }

    // The member a call row links to, opened from the log for a user who
    // writes only his own members: another owner's member is shown, but
    // neither changed nor deleted through the log's member set, in the
    // record editor or without it.
    void linkedMemberOfAnotherOwnerStaysAsItIs()
    {
        // Own-rows access, while the member inserted below belongs to "다른사람".
        user().AccessMode = AccessOwnRows;
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME) VALUES "
                                         "('261201:000000:000077', '남의 고객', '다른사람')")));
        QVERIFY(m_db.exec(
            QStringLiteral("UPDATE cti SET ADDROID = '261201:000000:000077' WHERE OID = 'r-kim'")));
        openLog();
        QStringList attempts;
        // Tries to rename the member and to delete it, recording whether each try succeeded; a
        // failed edit is cancelled so the set leaves editing.
        const auto tryWrites = [&attempts](RecordSet *members) {
            QCOMPARE(members->text(QStringLiteral("NAME")), QStringLiteral("남의 고객"));
            const bool edited = members->edit()
                                && members->setValue(QStringLiteral("NAME"), QStringLiteral("바뀐 이름"))
                                && members->post();
            if (members->isEditing())
                members->cancel();
            attempts << QStringLiteral("edit %1").arg(edited);
            attempts << QStringLiteral("delete %1").arg(members->remove());
        };
        // The set as the window keeps it, opened on the member by its key.
        RecordSet *members = m_log->fqrData();
        // The set is opened directly on the member by its key, as the window opens it for a call
        // row.
        QVERIFY(members->open(QStringLiteral("SELECT * FROM addr WHERE oid = ? ORDER BY ID"),
                              {QStringLiteral("261201:000000:000077")}));
        tryWrites(members);
        members->close();
        // The same set in the record editor, from a double click on the row.
        QVERIFY(locate(QStringLiteral("r-kim")));
        bool editorSeen = false;
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmEditdata") || editorSeen)
                return;
            editorSeen = true;
            // The same tries inside the record editor opened by the double click; editorSeen keeps
            // the answer from running twice.
            tryWrites(m_log->fqrData());
            w->close();
        });
        m_log->rdgLogDblClick();
        QVERIFY(editorSeen);
        // In both places neither the edit nor the delete succeeds, and the member's name in addr
        // is unchanged.
        QCOMPARE(attempts, (QStringList{"edit 0", "delete 0", "edit 0", "delete 0"}));
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT NAME FROM addr WHERE OID = '261201:000000:000077'")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("남의 고객"));
    }

    // A call of another owner's member is that member's detail: a user of
    // his own rows neither changes it, nor its time, nor deletes it; his own
    // member's calls he may. The found-rows delete leaves it, and says so.
    void callsFollowTheirMembersScope()
    {
        user().AccessMode = AccessOwnRows;
        // With DUTY 0 the delete command asks only about the current row.
        user().DUTY = 0;
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, DDNAME) VALUES "
                                         "('261201:000000:000078', '남의 고객', '다른사람'), "
                                         "('261201:000000:000079', '내 고객', '상담원')")));
        // r-kim links to another owner's member, r-pct to the user's own member.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE cti SET ADDROID = '261201:000000:000078' WHERE OID = 'r-kim'")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE cti SET ADDROID = '261201:000000:000079' WHERE OID = 'r-pct'")));
        openLog();
        RecordSet *rs = m_log->fqrLog();
        const QString kimStart = column(QStringLiteral("r-kim"), QStringLiteral("CSTIME"));

        QVERIFY(locate(QStringLiteral("r-kim")));
        QVERIFY(rs->edit());
        QVERIFY(rs->setValue(QStringLiteral("MEMO2"), QStringLiteral("남의 고객 메모")));
        // Posting a memo on r-kim fails with kOtherOwnersMember.
        QVERIFY(!rs->post());
        QCOMPARE(rs->lastError(), kOtherOwnersMember);
        rs->cancel();
        dialogs::reset();
        // Picking a new start date is refused with the same message, and the stored start stays.
        pickStartDate(QDate(2026, 12, 10));
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("CSTIME")), kimStart);
        QCOMPARE(dialogs::last_message(), kOtherOwnersMember);
        // The delete question is answered yes, yet r-kim stays and its MEMO2 is still empty.
        dialogs::set_next_answer(QMessageBox::Yes);
        m_log->bcmdCtideleteClick();
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("OID")), QStringLiteral("r-kim"));
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("MEMO2")), QString());

        // The same edit on the call of the user's own member goes through.
        QVERIFY(locate(QStringLiteral("r-pct")));
        QVERIFY(rs->edit());
        QVERIFY(rs->setValue(QStringLiteral("MEMO2"), QStringLiteral("내 고객 메모")));
        QVERIFY2(rs->post(), qPrintable(rs->lastError()));
        QCOMPARE(column(QStringLiteral("r-pct"), QStringLiteral("MEMO2")), QStringLiteral("내 고객 메모"));

        // As an administrator the user now deletes every found row: r-pct and r-quote go, r-kim
        // stays, and the closing message says that calls of another owner's member were left.
        user().DUTY = 1;
        ModalAnswerer answer([](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtilogdelete_mode"))
                return;
            w->findChild<QRadioButton *>(QStringLiteral("rbSelect"))->setChecked(true);
            w->findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
        });
        dialogs::set_next_answer(QMessageBox::Ok);
        m_log->bcmdCtideleteClick();
        QCOMPARE(column(QStringLiteral("r-kim"), QStringLiteral("OID")), QStringLiteral("r-kim"));
        QCOMPARE(column(QStringLiteral("r-pct"), QStringLiteral("OID")), QStringLiteral("<none>"));
        QCOMPARE(column(QStringLiteral("r-quote"), QStringLiteral("OID")), QStringLiteral("<none>"));
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("다른 담당자의 고객의 통화")),
                 qPrintable(dialogs::last_message()));
    }

    void newMemberLinksEarlierRows()
    {
        // The same number sits on a row in the period and on an older row of another staff member
        // outside the period.
        insertRows({{"r-new1", "2026-12-14 12:00:00", "2026-12-14 12:00:10", "수신", "", "미확인", "", "031) 444-5555",
                     "상담원", "", "", ""},
                    {"r-new0", "2026-11-30 12:00:00", "2026-11-30 12:00:10", "수신", "", "미확인", "", "031) 444-5555",
                     "다른사람", "", "", ""}});
        openLog();
        // The window reads the telephony settings when it opens.
        telephony_state(*m_dm).cti.autorun = 1;
        QVERIFY(locate(QStringLiteral("r-new1")));
        QString newOid;
        // The editor offers the call's number in TEL2 and leaves HPHONE empty for this number; the
        // member is named and posted there.
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmEditdata"))
                return;
            RecordSet *members = m_log->fqrData();
            QCOMPARE(members->text(QStringLiteral("TEL2")), QStringLiteral("031) 444-5555"));
            QCOMPARE(members->text(QStringLiteral("HPHONE")), QString());
            members->setValue(QStringLiteral("NAME"), QStringLiteral("새 회원"));
            newOid = members->text(QStringLiteral("OID"));
            QVERIFY(members->post());
            w->close();
        });
        dialogs::set_next_answer(QMessageBox::Yes);
        m_log->rdgLogDblClick();
        QCOMPARE(dialogs::messages().value(0), kMemberNotFound);
        QVERIFY(!newOid.isEmpty());
        // Both rows with the number are linked to the new member, including r-new0, which lies
        // outside the period and belongs to another staff member, and r-new0 takes the member's
        // name.
        QCOMPARE(column(QStringLiteral("r-new1"), QStringLiteral("ADDROID")), newOid);
        QCOMPARE(column(QStringLiteral("r-new0"), QStringLiteral("ADDROID")), newOid);
        QCOMPARE(column(QStringLiteral("r-new0"), QStringLiteral("NAME")), QStringLiteral("새 회원"));
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT USERLV, SEX FROM addr WHERE OID = '%1'").arg(newOid)) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("5"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("+"));
        // autorun is shared telephony state, so it is set back to off.
        telephony_state(*m_dm).cti.autorun = 0;
    }

    // ------------------------------------------------------------ deletion

    void deleteAllFoundRows()
    {
        // Own-rows access, so every found row means r-kim, r-pct, r-quote and the added r-escape,
        // whose recording name climbs out of the folder.
        user().AccessMode = AccessOwnRows;
        makeRecording(QStringLiteral("20261214_0001")); // r-quote, in scope
        makeRecording(QStringLiteral("20261214_0002")); // r-other, another's row
        insertRows({{"r-escape", "2026-12-14 13:00:00", "2026-12-14 13:00:10", "수신", "", "x", "", "02) 1", "상담원",
                     "", "", "../escape"}});
        openLog();
        // The recording folder is set after the window opens and is still used by the delete.
        telephony_state(*m_dm).cti.rec_path = m_recordings.path();
        deleteWithScope(QStringLiteral("rbSelect"));
        QCOMPARE(dialogs::last_message(), kDeleteDone);
        // The three rows left are r-midnight, outside the period, and r-late and r-other, another
        // staff member's; r-quote's recording is gone, r-other's stays, and the window shows no
        // row.
        QCOMPARE(storedOids(), (QStringList{"r-late", "r-midnight", "r-other"}));
        QVERIFY(!QFile::exists(recordingPath(QStringLiteral("20261214_0001"))));
        QVERIFY(QFile::exists(recordingPath(QStringLiteral("20261214_0002"))));
        QCOMPARE(oids(), QStringList());
    }

    // "Every found row" while the link flaps: the text that ends the delete
    // is held on its way and the desk's link cut, so its answer is lost. It
    // reaches the server at once, or only once the program has decided. The
    // user is told the rows are deleted, and they are, each with its
    // recording; another owner's row and its recording stay.
    void foundRowsWhoseCommitIsHeld_data()
    {
        QTest::addColumn<bool>("landsAtOnce");
        QTest::newRow("lands after the decision") << false;
        QTest::newRow("lands at once") << true;
    }
    void foundRowsWhoseCommitIsHeld()
    {
        QFETCH(bool, landsAtOnce);
        user().AccessMode = AccessOwnRows;
        makeRecording(QStringLiteral("20261214_0001")); // r-quote, in scope
        makeRecording(QStringLiteral("20261214_0002")); // r-other, another's row
        // The relay holds the statement containing "DELETE FROM cti"; heldCount shows it was held
        // when the done message came, and release then lets it go on.
        HeldExecution relay("DELETE FROM cti", 1, landsAtOnce, true);
        QVERIFY(link_through(*m_dm, *m_home, m_db, relay.listen(m_db.host(), quint16(m_db.port()))));
        const auto direct = directLinkAtEnd();
        openLog();
        telephony_state(*m_dm).cti.rec_path = m_recordings.path();
        deleteWithScope(QStringLiteral("rbSelect"));
        QCOMPARE(relay.heldCount(), 1);
        QCOMPARE(dialogs::last_message(), kDeleteDone);
        relay.release();
        // Once released, the table and the recordings end as in deleteAllFoundRows.
        QCOMPARE(storedOids(), (QStringList{"r-late", "r-midnight", "r-other"}));
        QVERIFY(!QFile::exists(recordingPath(QStringLiteral("20261214_0001"))));
        QVERIFY(QFile::exists(recordingPath(QStringLiteral("20261214_0002"))));
    }

    // Another workstation logs a call that matches the search and changes a
    // shown row after the search: "every found row" deletes the rows shown
    // (the changed one too), keeps the new call and its recording, and
    // removes a recording only with its row.
    void foundRowsAreTheRowsShown()
    {
        makeRecording(QStringLiteral("20261214_0001")); // r-quote
        makeRecording(QStringLiteral("20261214_0002")); // r-other
        makeRecording(QStringLiteral("20261214_0003")); // the call logged since
        openLog();
        telephony_state(*m_dm).cti.rec_path = m_recordings.path();
        QCOMPARE(oids().size(), 5); // the period starts a second after midnight
        {
            // A second connection acts as the other workstation: it adds an in-period call of user
            // u02 with its own recording, and moves r-other out of the period.
            QSqlDatabase other = m_db.openExtraConnection(QStringLiteral("workstation2"));
            QVERIFY(other.isOpen());
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO cti (OID, CSTIME, CETIME, SUBAL, NAME, TELNO, DDNAME, RECFILE, USERID) VALUES "
                "('r-since', '2026-12-14 14:00:00', '2026-12-14 14:00:30', '수신', '새 전화', '02) 333-4444', "
                "'상담원', '20261214_0003', 'u02')")));
            QVERIFY(q.exec(QStringLiteral("UPDATE cti SET CSTIME = '2026-12-01 11:00:00' WHERE OID = 'r-other'")));
        }
        // The connection name is removed after the braces, once other and q are gone, as
        // QSqlDatabase::removeDatabase requires.
        QSqlDatabase::removeDatabase(QStringLiteral("workstation2"));
        deleteWithScope(QStringLiteral("rbSelect"));
        QCOMPARE(dialogs::last_message(), kDeleteDone);
        // Only r-midnight, which was never shown, and r-since, logged after the search, remain;
        // r-other is deleted although it no longer matches, and its recording goes with it.
        QCOMPARE(storedOids(), (QStringList{"r-midnight", "r-since"}));
        QVERIFY(!QFile::exists(recordingPath(QStringLiteral("20261214_0001"))));
        QVERIFY(!QFile::exists(recordingPath(QStringLiteral("20261214_0002"))));
        QVERIFY(QFile::exists(recordingPath(QStringLiteral("20261214_0003"))));
    }

    // "Every found row" over more rows than one statement takes is all or
    // none: when the server refuses a row of the last statement, every row
    // stays, the recording of a row of the first statement too, and the user
    // is told why.
    void foundRowsAllOrNone()
    {
        // seq_1_to_5100 is MariaDB's sequence table of the numbers 1 to 5100, giving 5100 extra
        // rows, bulk1 to bulk5100, inside the period.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, CSTIME, CETIME, SUBAL, NAME, TELNO, DDNAME) SELECT CONCAT('bulk', seq), "
            "'2026-12-14 15:00:00', '2026-12-14 15:00:10', '수신', '대량', '02) 555-0000', '상담원' "
            "FROM seq_1_to_5100")));
        openLog();
        telephony_state(*m_dm).cti.rec_path = m_recordings.path();
        RecordSet *rs = m_log->fqrLog();
        QVERIFY(rs->fetchAll());
        const int shown = rs->rowCount();
        // More rows than kKeysPerStatement, so the delete needs more than one statement.
        QVERIFY(shown > kKeysPerStatement);
        const QString first = rs->value(0, QStringLiteral("OID")).toString();
        const QString last = rs->value(shown - 1, QStringLiteral("OID")).toString();
        {
            QSqlQuery q(m_db.db());
            // The first row shown gets a recording, so its file shows whether anything of the
            // first statement stayed deleted.
            q.prepare(QStringLiteral("UPDATE cti SET RECFILE = '20261214_0009' WHERE OID = ?"));
            q.addBindValue(first);
            QVERIFY(q.exec());
        }
        makeRecording(QStringLiteral("20261214_0009"));
        // The trigger is dropped when the test returns, pass or fail.
        const auto dropTrigger = qScopeGuard([this] { m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS cti_refused")); });
        // The trigger refuses only the last row's delete, which falls in the last statement.
        QVERIFY(m_db.exec(QStringLiteral("CREATE TRIGGER cti_refused BEFORE DELETE ON cti FOR EACH ROW "
                                         "IF OLD.OID = '%1' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                                         "'refused'; END IF")
                              .arg(last)));
        const QStringList before = storedOids();
        deleteWithScope(QStringLiteral("rbSelect"));
        // Every row remains, the first row's recording too, and the message starts with the
        // failure text.
        QCOMPARE(storedOids(), before);
        QVERIFY(QFile::exists(recordingPath(QStringLiteral("20261214_0009"))));
        QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("자료를 삭제하지 못했습니다.\n")),
                 qPrintable(dialogs::last_message()));
    }

    void nonAdministratorDeletesTheCurrentRowOnly()
    {
        // Without DUTY, the delete command asks kDeleteQuestion and removes the current row only.
        user().DUTY = 0;
        makeRecording(QStringLiteral("20261214_0001"));
        openLog();
        telephony_state(*m_dm).cti.rec_path = m_recordings.path();
        QVERIFY(locate(QStringLiteral("r-quote")));
        // recordingFileOfRow gives the canonical path of the current row's file under the
        // recording folder.
        QCOMPARE(m_log->recordingFileOfRow(), QFileInfo(recordingPath(QStringLiteral("20261214_0001"))).canonicalFilePath());
        dialogs::set_next_answer(QMessageBox::Yes);
        m_log->bcmdCtideleteClick();
        QCOMPARE(dialogs::last_message(), kDeleteQuestion);
        QCOMPARE(column(QStringLiteral("r-quote"), QStringLiteral("OID")), QStringLiteral("<none>"));
        QCOMPARE(oids().size(), 4);
        // After this delete the row is gone, but its recording file is still there.
        QVERIFY(QFile::exists(recordingPath(QStringLiteral("20261214_0001"))));
    }

    void markedRowsWithNoneMarked()
    {
        openLog();
        // With no marks, the marked-rows scope reports kNothingMarked and deletes nothing.
        m_log->fqrLog()->clearMarks();
        deleteWithScope(QStringLiteral("rbBlock"));
        QCOMPARE(dialogs::last_message(), kNothingMarked);
        QCOMPARE(oids().size(), 5);
    }

    void markedRowsAndTheCurrentRow()
    {
        makeRecording(QStringLiteral("20261214_0002"));
        openLog();
        telephony_state(*m_dm).cti.rec_path = m_recordings.path();
        RecordSet *rs = m_log->fqrLog();
        rs->fetchAll();
        // Row 0 and r-other are marked, so two rows go, and r-other's recording goes with its row.
        rs->setMarked(rs->rowOfKey(rs->rowKey(0)), true);
        QVERIFY(locate(QStringLiteral("r-other")));
        rs->setMarked(rs->currentRow(), true);
        deleteWithScope(QStringLiteral("rbBlock"));
        QCOMPARE(dialogs::last_message(), kDeleteDone);
        QCOMPARE(oids().size(), 3);
        QVERIFY(!QFile::exists(recordingPath(QStringLiteral("20261214_0002"))));
    }

    // A row the database refuses to delete keeps its recording, in each of
    // the three scopes; once the delete goes through, the file goes too.
    void recordingStaysWhenItsRowDoes_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::newRow("current row") << "rbAlone";
        QTest::newRow("marked rows") << "rbBlock";
        QTest::newRow("found rows") << "rbSelect";
    }
    void recordingStaysWhenItsRowDoes()
    {
        QFETCH(QString, scope);
        makeRecording(QStringLiteral("20261214_0001")); // r-quote
        openLog();
        telephony_state(*m_dm).cti.rec_path = m_recordings.path();
        // fetchAll and clearMarks leave r-quote as the only marked row, and it is current too, so
        // each of the three scopes includes it.
        RecordSet *rs = m_log->fqrLog();
        rs->fetchAll();
        rs->clearMarks();
        QVERIFY(locate(QStringLiteral("r-quote")));
        rs->setMarked(rs->currentRow(), true);
        ModalAnswerer answer([scope](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtilogdelete_mode"))
                return;
            w->findChild<QRadioButton *>(scope)->setChecked(true);
            w->findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
        });
        // The trigger refuses every delete on cti, so the delete fails in whichever scope was
        // chosen.
        QVERIFY(m_db.exec(QStringLiteral("CREATE TRIGGER cti_refused BEFORE DELETE ON cti FOR EACH ROW "
                                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")));
        dialogs::set_next_answer(QMessageBox::Ok);
        m_log->bcmdCtideleteClick();
        QVERIFY(m_db.exec(QStringLiteral("DROP TRIGGER cti_refused")));
        // After the refusal the message isn't kDeleteDone, and the row keeps its RECFILE and its
        // file.
        QVERIFY(dialogs::last_message() != kDeleteDone);
        QCOMPARE(column(QStringLiteral("r-quote"), QStringLiteral("RECFILE")),
                 QStringLiteral("20261214_0001"));
        QVERIFY(QFile::exists(recordingPath(QStringLiteral("20261214_0001"))));

        // With the trigger gone, the same scope deletes the row and then its file; the mark is set
        // again first, and the answerer still answers this second scope dialog.
        QVERIFY(locate(QStringLiteral("r-quote")));
        rs->setMarked(rs->currentRow(), true);
        dialogs::set_next_answer(QMessageBox::Ok);
        m_log->bcmdCtideleteClick();
        QCOMPARE(column(QStringLiteral("r-quote"), QStringLiteral("OID")), QStringLiteral("<none>"));
        QVERIFY(!QFile::exists(recordingPath(QStringLiteral("20261214_0001"))));
    }

    void recordingPaths_data()
    {
        // Only a plain name resolves to a file under the folder; a name with '/', '\', a leading
        // ".." or no characters does not, and no name resolves when the folder is empty.
        QTest::addColumn<QString>("recfile");
        QTest::addColumn<bool>("found");
        QTest::newRow("plain name") << "20261214_0009" << true;
        QTest::newRow("separator") << "2026/20261214_0009" << false;
        QTest::newRow("backslash") << "2026\\20261214_0009" << false;
        QTest::newRow("dot dot") << "..20261214_0009" << false;
        QTest::newRow("empty") << "" << false;
    }
    void recordingPaths()
    {
        QFETCH(QString, recfile);
        QFETCH(bool, found);
        makeRecording(QStringLiteral("20261214_0009"));
        // "20261214_0009" resolves through the 2026/ layout that makeRecording used.
        QCOMPARE(!recording_file_of_row(m_recordings.path(), recfile).isEmpty(), found);
        QVERIFY(recording_file_of_row(QString(), recfile).isEmpty());
    }

    // ------------------------------------------------------------ row actions

    void dialFromARow()
    {
        openLog();
        QVERIFY(locate(QStringLiteral("r-kim")));
        QString seen;
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtiHangup"))
                return;
            // The dial dialog's number list holds an empty first item and the row's number second,
            // with the second selected; the dialog is closed without dialing.
            auto *cb = w->findChild<QComboBox *>(QStringLiteral("cbTel"));
            seen = QStringLiteral("%1|%2 @%3").arg(cb->itemText(0), cb->itemText(1)).arg(cb->currentIndex());
            w->findChild<QPushButton *>(QStringLiteral("sbClose"))->click();
        });
        m_log->findChild<QAction *>(QStringLiteral("nnHangup"))->trigger();
        QCOMPARE(seen, QStringLiteral("|010)1234-5678 @1"));
        // The dial target takes the row's name and the outgoing direction "걸기".
        QCOMPARE(telephony_state(*m_dm).dialTarget.NAME, QStringLiteral("김철수"));
        QCOMPARE(telephony_state(*m_dm).dialTarget.SUBAL, QStringLiteral("걸기"));
        // "듣기" shows on a recorded row (playing: playFromARow).
        QVERIFY(locate(QStringLiteral("r-quote")));
        // "듣기" (sbPlay) is visible on r-quote, which has a RECFILE, and hidden on r-pct, which has
        // none.
        QVERIFY(child<QWidget>("sbPlay")->isVisible());
        QVERIFY(locate(QStringLiteral("r-pct")));
        QVERIFY(!child<QWidget>("sbPlay")->isVisible());
        // An empty result has nothing to dial.
        child<QLineEdit>("edName")->setText(QStringLiteral("없는 이름"));
        child<QPushButton>("bcmdSeek")->click();
        readIn();
        // On an empty result the dial command reports kNoRowToDial.
        m_log->sbHangupClick();
        QCOMPARE(dialogs::last_message(), kNoRowToDial);
    }

    // "듣기" plays the row's recording: the player gets the file as one
    // argument, whatever blanks and quotes the name holds; a name that points
    // out of the recording folder plays nothing.
    void playFromARow_data()
    {
        // played is the path under the inner folder that the player must receive, and an empty
        // value means the player must not run. The first name differs in case from the file on
        // disk and still finds it; "../escape" would reach escape.wav one folder above, so nothing
        // plays.
        QTest::addColumn<QString>("recfile");
        QTest::addColumn<QString>("played"); // under the recording folder, "" nothing
        QTest::newRow("blank and quote") << "O'Neil \"call\" 0001.WAV" << "o'neil \"call\" 0001.wav";
        QTest::newRow("stored layout") << "20261214_0001" << "2026/20261214_0001.wav";
        QTest::newRow("parent folder") << "../escape" << "";
    }
    void playFromARow()
    {
        QFETCH(QString, recfile);
        QFETCH(QString, played);
        QTemporaryDir tools;
        const QString player = tools.filePath(QStringLiteral("player"));
        // The player written here records the arguments it is started with, which stub_arguments
        // reads back.
        QVERIFY(write_arguments_stub(player));
        const QString folder = m_recordings.filePath(QStringLiteral("inner"));
        // Three files: the quoted lower-case name and the stored layout inside the inner folder,
        // and escape.wav outside it.
        for (const QString &name : {QStringLiteral("inner/o'neil \"call\" 0001.wav"),
                                    QStringLiteral("inner/2026/20261214_0001.wav"), QStringLiteral("escape.wav")}) {
            QDir().mkpath(QFileInfo(m_recordings.filePath(name)).path());
            QFile f(m_recordings.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("UPDATE cti SET RECFILE = ? WHERE OID = 'r-quote'"));
        q.addBindValue(recfile);
        QVERIFY(q.exec());
        openLog();
        CtiSettings &cti = telephony_state(*m_dm).cti;
        cti.rec_path = folder;
        cti.cti_rec_player = player;
        cti.voip_ftp_upload_mode = 0;
        QVERIFY(locate(QStringLiteral("r-quote")));
        child<QToolButton>("sbPlay")->click();
        // With nothing to play, a short wait gives a wrongly started player time to write before
        // its arguments are checked to be empty.
        if (played.isEmpty()) {
            QTest::qWait(300);
            QCOMPARE(stub_arguments(player), QStringList());
        } else {
            // The second argument is the file's canonical path in one piece, blanks and quotes
            // included.
            QTRY_COMPARE(stub_arguments(player),
                         (QStringList{"1", QFileInfo(folder + QLatin1Char('/') + played).canonicalFilePath()}));
        }
        // No message shows either way.
        QVERIFY(dialogs::messages().isEmpty());
        // The telephony settings outlive the window, so they are cleared for later tests.
        cti.rec_path.clear();
        cti.cti_rec_player.clear();
    }

    void rightsHideCommands()
    {
        // With neither duty nor delete right, the export and delete buttons and the delete action
        // are hidden, and calling the delete handler directly still deletes nothing.
        user().DUTY = 0;
        user().DELETEOK = 0;
        openLog();
        QVERIFY(!child<QWidget>("bcmdExcel")->isVisible());
        QVERIFY(!child<QWidget>("bcmdCtidelete")->isVisible());
        QVERIFY(!m_log->findChild<QAction *>(QStringLiteral("nnDelete"))->isVisible());
        QVERIFY(locate(QStringLiteral("r-kim")));
        m_log->bcmdCtideleteClick();
        QCOMPARE(oids().size(), 5);
    }
};

// QTEST_MAIN gives a widget application, which the tests need because they show windows.
QTEST_MAIN(TestCallLogWindow)
#include "tst_call_log_window.moc"
