// The print command without the member list window: the dispatch table,
// the chooser (Esc, the title edits), "not available" for layouts not
// built yet, and the rows a printout gets from a member search on the
// tests' MariaDB (every row of the search, the marked, the selected in query
// order), printed to PDF through the preview hook; a picture of the preview.
#include "pdf_reader.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"
#include "support/widget_lookup.h"

#include "data/record_set.h"
#include "printing/print_dispatch.h"
#include "printing/report/report_preview.h"
#include "printing/windows/print_chooser.h"
#include "widgets/dialogs.h"

#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quorvic;
using qtest::child;

// The declaration lets PrintRoute::Kind serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(quorvic::PrintRoute::Kind)

namespace {

// The member printout of the tests: one line per row with its name.
report::ReportDefinition names_report(QStringList *printed)
{
    // With a null `printed` the report only draws. Otherwise each detail band appends its NAME
    // before drawing, so the list holds the names in band order.
    report::ReportDefinition r;
    r.beforeReport = load_setup_at_start(0);
    r.pageHeader.height = 12;
    // The header, detail and footer heights are 12, 7 and 8, in the units the band context works
    // in. The footer text spans the whole width of the band.
    r.pageHeader.print = [](report::BandContext &c) {
        c.text(0, 0, 120, 10, QStringLiteral("회원 명단"), c.font(14, true));
    };
    r.detail.height = 7;
    r.detail.print = [printed](report::BandContext &c) {
        if (printed)
            printed->append(c.field(QStringLiteral("NAME")));
        c.text(0, 0, 60, 7, c.field(QStringLiteral("NAME")), c.font(10));
        c.text(60, 0, 60, 7, c.field(QStringLiteral("HPHONE")), c.font(10));
    };
    r.pageFooter.height = 8;
    r.pageFooter.print = [](report::BandContext &c) {
        c.text(0, 0, c.bandMm().width(), 8, QStringLiteral("Page No. %1").arg(c.pageNumber()), c.font(9),
               Qt::AlignRight | Qt::AlignVCenter);
    };
    return r;
}

} // namespace

// m_home is built anew in init and dropped in cleanup, so each slot gets its own program folder
// and its own prnsetup.ini. m_previews collects the jobs the preview hook receives instead of
// showing them.
class TestPrintDispatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void routeTable_data();
    void routeTable();
    void chooserClosedPrintsNothing_data();
    void chooserClosedPrintsNothing();
    void titleEdit_data();
    void titleEdit();
    void layoutNotThereIsTold_data();
    void layoutNotThereIsTold();
    void rowsOfTheSearch_data();
    void rowsOfTheSearch();
    void previewPicture();

private:
    void fillMembers();

    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::TestDatabase m_db;
    QTemporaryDir m_dir;
    QStringList m_printed;
    QList<report::ReportJob> m_previews;
};

void TestPrintDispatch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The hook is set once for the whole run, and init empties the list before each slot.
    report::set_preview_hook([this](const report::ReportJob &job) { m_previews.append(job); });
}

void TestPrintDispatch::init()
{
    m_home = std::make_unique<qtest::TempProgramFolder>();
    dialogs::reset();
    m_previews.clear();
    m_printed.clear();
}

void TestPrintDispatch::cleanup()
{
    // A slot that registers the frmPrnmode7 layout is undone here, and the sender label print is
    // cleared as well, so the next slot starts with neither registered.
    register_member_layout(QStringLiteral("frmPrnmode7"), {});
    register_sender_label_print({});
    m_home.reset();
}

// The position only changes the report for modes 2, 3 and 8. For those modes any position other
// than 0 to 3 acts as 4: mode 2 at 7 gets qrPrnmode3addr, the same as at 4. Mode 8 at 4 or 6 gets
// qrPrnmode8, the same as at 0. Modes 4, 10, 11, 127 and 255 give Nothing with empty names. Mode 9
// shares report qrPrnmode6 with mode 6 but uses another layout.
void TestPrintDispatch::routeTable_data()
{
    using Kind = PrintRoute::Kind;
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("position");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("report");
    QTest::newRow("0 detail sheet") << 0 << 4 << Kind::Layout << "frmPrnmode1" << "qrPrnmode1";
    QTest::newRow("1 telephone list") << 1 << 0 << Kind::Layout << "frmPrnmode2" << "qrPrnMode2";
    QTest::newRow("2 pos 0") << 2 << 0 << Kind::Layout << "frmPrnmode3" << "qrPrnmode3";
    QTest::newRow("2 pos 1") << 2 << 1 << Kind::Layout << "frmPrnmode3" << "qrPrnmode3";
    QTest::newRow("2 pos 2") << 2 << 2 << Kind::Layout << "frmPrnmode3" << "qrPrnmode3office";
    QTest::newRow("2 pos 3") << 2 << 3 << Kind::Layout << "frmPrnmode3" << "qrPrnmode3office";
    QTest::newRow("2 pos 4") << 2 << 4 << Kind::Layout << "frmPrnmode3" << "qrPrnmode3addr";
    QTest::newRow("2 pos 7 counts as 4") << 2 << 7 << Kind::Layout << "frmPrnmode3" << "qrPrnmode3addr";
    QTest::newRow("2 pos -1 counts as 4") << 2 << -1 << Kind::Layout << "frmPrnmode3" << "qrPrnmode3addr";
    QTest::newRow("3 pos 0") << 3 << 0 << Kind::Layout << "frmPrnmode4" << "qrPrnmode4";
    QTest::newRow("3 pos 1") << 3 << 1 << Kind::Layout << "frmPrnmode4" << "qrPrnmode4";
    QTest::newRow("3 pos 2") << 3 << 2 << Kind::Layout << "frmPrnmode4" << "qrPrnmode4office";
    QTest::newRow("3 pos 3") << 3 << 3 << Kind::Layout << "frmPrnmode4" << "qrPrnmode4office";
    QTest::newRow("3 pos 4") << 3 << 4 << Kind::Layout << "frmPrnmode4" << "qrPrnmode4addr";
    QTest::newRow("3 pos 99 counts as 4") << 3 << 99 << Kind::Layout << "frmPrnmode4" << "qrPrnmode4addr";
    QTest::newRow("5 sender labels") << 5 << 4 << Kind::SenderLabels << "frmPrnmode34_mylabel" << "";
    QTest::newRow("6 card") << 6 << 4 << Kind::Layout << "frmPrnmode6" << "qrPrnmode6";
    QTest::newRow("7 list") << 7 << 4 << Kind::Layout << "frmPrnmode7" << "qrPrnmode7";
    QTest::newRow("8 pos 0") << 8 << 0 << Kind::Layout << "frmPrnmode8" << "qrPrnmode8";
    QTest::newRow("8 pos 2") << 8 << 2 << Kind::Layout << "frmPrnmode8" << "qrPrnmode8office";
    QTest::newRow("8 pos 3") << 8 << 3 << Kind::Layout << "frmPrnmode8" << "qrPrnmode8office";
    QTest::newRow("8 pos 4") << 8 << 4 << Kind::Layout << "frmPrnmode8" << "qrPrnmode8";
    QTest::newRow("8 pos 6 counts as 4") << 8 << 6 << Kind::Layout << "frmPrnmode8" << "qrPrnmode8";
    QTest::newRow("9 card without address") << 9 << 4 << Kind::Layout << "frmPrnmode6_office" << "qrPrnmode6";
    QTest::newRow("4 pocket list") << 4 << 4 << Kind::Nothing << "" << "";
    QTest::newRow("10 one per page") << 10 << 4 << Kind::Nothing << "" << "";
    QTest::newRow("255 nothing chosen") << 255 << 4 << Kind::Nothing << "" << "";
    QTest::newRow("11") << 11 << 4 << Kind::Nothing << "" << "";
    QTest::newRow("127") << 127 << 4 << Kind::Nothing << "" << "";
}

void TestPrintDispatch::routeTable()
{
    QFETCH(int, mode);
    QFETCH(int, position);
    QFETCH(PrintRoute::Kind, kind);
    QFETCH(QString, layout);
    QFETCH(QString, report);
    // route_print_mode needs no window and no data, so every row checks the table alone. The
    // strings are compared exactly, case included.
    const PrintRoute route = route_print_mode(mode, position);
    QCOMPARE(route.kind, kind);
    QCOMPARE(route.layout, layout);
    QCOMPARE(route.report, report);
}

void TestPrintDispatch::chooserClosedPrintsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("닫 기") << "bcmdClose";
    QTest::newRow("detail button, mode 10") << "sbPrnDetail_1";
}

void TestPrintDispatch::chooserClosedPrintsNothing()
{
    QFETCH(QString, how);
    // Every layout is there, so only the choice decides.
    register_member_layout(QStringLiteral("frmPrnmode7"),
                           [this](const MemberPrintContext &) { return names_report(&m_printed); });
    int seen = 0;
    int target = -1;
    qtest::ModalAnswerer answer([&](QWidget *w) {
        // `seen++` lets the answerer act on the first chooser only, so a second chooser opening
        // would show up as seen staying at 1 while nothing else is answered.
        if (w->objectName() != QLatin1String("frmPrnmode") || seen++)
            return;
        // The target starts at "검색된 모든 자료" whatever was chosen before.
        target = child<QRadioButton>(w, "rgPrnmode_0")->isChecked() ? 0 : -1;
        // The answerer picks another target before closing, so a chooser that kept this choice
        // would start a later run at target 1.
        child<QRadioButton>(w, "rgPrnmode_1")->setChecked(true);
        if (how == QLatin1String("Esc"))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            child<QPushButton>(w, how.toLatin1().constData())->click();
    });
    // The call comes back only after the answerer has dealt with the chooser, so `seen` and
    // `target` are set when they are checked.
    print_member_list(nullptr, MemberSearch{});
    QCOMPARE(seen, 1);
    QCOMPARE(target, 0);
    QVERIFY(m_previews.isEmpty());
    // Closing the chooser, or choosing mode 10 with the detail button, shows no message, whereas a
    // missing layout does.
    QVERIFY(dialogs::messages().isEmpty());
}

void TestPrintDispatch::titleEdit_data()
{
    // Each row pairs the button that edits a title with the button whose caption shows it.
    // SpeedButton13 edits title 1, shown on sbPrnPhone, and sbConfig1 edits title 10, shown on
    // sbPrnDetail_1.
    QTest::addColumn<QString>("editButton");
    QTest::addColumn<QString>("captionButton");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("title 1 confirmed") << "SpeedButton13" << "sbPrnPhone" << 1 << true;
    QTest::newRow("title 1 cancelled") << "SpeedButton13" << "sbPrnPhone" << 1 << false;
    QTest::newRow("title 10 confirmed") << "sbConfig1" << "sbPrnDetail_1" << 10 << true;
}

void TestPrintDispatch::titleEdit()
{
    QFETCH(QString, editButton);
    QFETCH(QString, captionButton);
    QFETCH(int, index);
    QFETCH(bool, confirm);
    // The file holds only the title for mode 0, so a confirmed edit must keep that title and leave
    // every other title at its default.
    const QByteArray before = "[PRN_TITLE]\r\nmode0_prn_title=상세\r\n";
    QVERIFY(m_home->writeFile(QStringLiteral("system/prnsetup.ini"), before));
    const QString old = PrintTitles::defaultTitle(index);
    // The typed string is 55 characters: 15 characters of words, quotes, % and _ followed by 40
    // digits. With the limit of 40, the kept text is those 15 characters plus the first 25 digits.
    const QString typed = QStringLiteral("거래처 '전화' 목록 %_ 1234567890123456789012345678901234567890");

    PrintChooser chooser;
    chooser.show();
    QVERIFY(qtest::save_shot(&chooser, QStringLiteral("frmPrnmode.png")));
    QCOMPARE(child<QPushButton>(&chooser, captionButton.toLatin1().constData())->text(), old);
    QString shownText;
    int maxLength = 0;
    qtest::ModalAnswerer answer([&](QWidget *w) {
        if (w->objectName() != QLatin1String("frmGetdoc"))
            return;
        auto *edit = child<QLineEdit>(w, "edDoc");
        shownText = edit->text();
        maxLength = edit->maxLength();
        edit->clear();
        edit->insert(typed); // as typed: the length limit holds
        child<QPushButton>(w, confirm ? "bcmdOk" : "bcmdCancel")->click();
    });
    child<QToolButton>(&chooser, editButton.toLatin1().constData())->click();
    QCOMPARE(shownText, old);
    QCOMPARE(maxLength, 40);
    const QString expected = confirm ? typed.left(40) : old;
    QCOMPARE(child<QPushButton>(&chooser, captionButton.toLatin1().constData())->text(), expected);
    // A cancelled edit must leave the file byte for byte as it was written.
    if (!confirm) {
        QCOMPARE(m_home->readFile(QStringLiteral("system/prnsetup.ini")), before);
        return;
    }
    PrintTitles stored;
    // The titles are read back from the file, not from the chooser, which proves the edit was
    // saved.
    load_print_titles(stored);
    QCOMPARE(stored.titles[index], expected);
    QCOMPARE(stored.titles[0], QStringLiteral("상세"));
    QCOMPARE(stored.titles[3], PrintTitles::defaultTitle(3));
    // A chooser opened later shows the new title.
    PrintChooser later;
    later.show();
    QCOMPARE(child<QPushButton>(&later, captionButton.toLatin1().constData())->text(), expected);
}

void TestPrintDispatch::layoutNotThereIsTold_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("detail sheet") << 0;
    QTest::newRow("large labels") << 3;
    QTest::newRow("sender labels") << 5;
    QTest::newRow("card") << 9;
}

// None of modes 0, 3, 5 or 9 has a layout registered here, so print_members must return Nothing
// and show the one message without reading any rows.
void TestPrintDispatch::layoutNotThereIsTold()
{
    QFETCH(int, mode);
    const PrintRoute route = print_members(nullptr, MemberSearch{}, mode, PrintTarget::All);
    QCOMPARE(route.kind, PrintRoute::Kind::Nothing);
    QCOMPARE(dialogs::messages(), QStringList{kLayoutNotAvailable});
    QVERIFY(m_previews.isEmpty());
}

void TestPrintDispatch::fillMembers()
{
    // addr is emptied first, so each slot that fills it sees exactly these 26 rows.
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
    // Inserted out of name order; the search orders them by name.
    QSqlQuery q(m_db.db());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO addr (OID, SELEC, NAME, HPHONE) VALUES (?, ?, ?, ?)")));
    for (int i = 0; i < 25; ++i) {
        // 7 and 25 share no factor, so n takes every value from 1 to 25 exactly once. For example,
        // i = 4 gives 28 % 25 + 1 = 4.
        const int n = (i * 7) % 25 + 1; // 1, 8, 15, 22, 4, ...
        q.addBindValue(QStringLiteral("260305:0900%1:%2").arg(n % 60, 2, 10, QLatin1Char('0')).arg(n, 6, 10, QLatin1Char('0')));
        // Only members 3 and 17 carry the mark that target 1 selects.
        q.addBindValue(n == 3 || n == 17 ? QStringLiteral("☞") : QStringLiteral("  "));
        // Names are zero-padded, so name order matches member number order, and no name is the
        // beginning of another name.
        q.addBindValue(QStringLiteral("회원%1").arg(n, 2, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("010-1234-%1").arg(n, 4, 10, QLatin1Char('0')));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Someone outside the search: the statement's bound condition leaves him out.
    QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, SELEC, NAME) VALUES ('x1', '☞', 'O''Brien')")));
}

// selectedRows holds 0-based row numbers in name order, and expected holds member numbers. Rows
// {6, 1, 4, 1} are members 7, 2, 5 and 2 again, so the printout has 2, 5 and 7 once each, in query
// order.
void TestPrintDispatch::rowsOfTheSearch_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<QList<int>>("expected"); // member numbers
    QList<int> all;
    for (int n = 1; n <= 25; ++n)
        all << n;
    QTest::newRow("all, beyond the first fetch") << 0 << QList<int>{} << all;
    QTest::newRow("marked") << 1 << QList<int>{} << QList<int>{3, 17};
    QTest::newRow("selected, nothing chosen") << 2 << QList<int>{} << QList<int>{};
    QTest::newRow("selected out of order, twice") << 2 << QList<int>{6, 1, 4, 1} << QList<int>{2, 5, 7};
}

void TestPrintDispatch::rowsOfTheSearch()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(int, target);
    QFETCH(QList<int>, selectedRows);
    QFETCH(QList<int>, expected);
    fillMembers();
    RecordSet members(m_db.db());
    members.setTable(QStringLiteral("addr"));
    // With 10 rows to a fetch only the first 10 rows are in at open, as the check on rowCount
    // below shows, so the "all" row must read the rest of the search itself.
    members.setPageSize(10);
    QVERIFY(members.open(QStringLiteral("SELECT OID, SELEC, NAME, HPHONE FROM addr WHERE NAME LIKE ? ORDER BY NAME, OID"),
                         {QStringLiteral("회원%")}));
    QCOMPARE(members.rowCount(), 10);
    // Row 4 is 회원05. The slot checks after the print that it is still the current row.
    QVERIFY(members.setCurrentRow(4));

    register_member_layout(QStringLiteral("frmPrnmode7"),
                           [this](const MemberPrintContext &) { return names_report(&m_printed); });
    // The int column is cast to PrintTarget: 0 is every row of the search, 1 is the marked rows
    // and 2 is the selected rows.
    const PrintRoute route = print_members(nullptr, member_search_of(members, selectedRows), 7,
                                           static_cast<PrintTarget>(target));
    // The rows come in on a long read, so the slot waits up to a minute for it to end before
    // looking at the previews.
    QVERIFY(QTest::qWaitFor([] { return !long_read::running(); }, 60000));
    QCOMPARE(route.report, QStringLiteral("qrPrnmode7"));
    // A preview opens even when no row is selected, and it then renders with no detail band.
    QCOMPARE(m_previews.size(), 1);
    const QString pdf = m_dir.filePath(QStringLiteral("rows-%1.pdf").arg(QTest::currentDataTag()));
    // m_printed is filled only while the job renders here, one name per detail band.
    const report::RenderResult result = report::render_job_pdf(m_previews.first(), pdf);
    QVERIFY(result.ok);

    QStringList names;
    for (int n : expected)
        names << QStringLiteral("회원%1").arg(n, 2, 10, QLatin1Char('0'));
    QCOMPARE(m_printed, names);
    QCOMPARE(result.detailBands, int(names.size()));
    const QString text = qtest::pdf_text(pdf);
    QVERIFY(text.contains(QStringLiteral("회원명단")));
    QVERIFY(!text.contains(QStringLiteral("O'Brien")));
    // Each name is looked for after the end of the previous match, so any name out of order fails.
    int at = 0;
    for (const QString &name : names) {
        const int found = text.indexOf(name, at);
        QVERIFY2(found >= 0, qPrintable(name));
        at = found + int(name.size());
    }
    if (names.isEmpty())
        QVERIFY(!text.contains(QStringLiteral("회원0")) && !text.contains(QStringLiteral("회원1")));
    // The list keeps its rows and its current row (the window lives while
    // the printout's rows are read, so the keys of the whole search may
    // have come meanwhile).
    QVERIFY(members.rowCount() == 10 || members.rowCount() == 25);
    QCOMPARE(members.currentRow(), 4);
    QCOMPARE(members.text(QStringLiteral("NAME")), QStringLiteral("회원05"));
}

void TestPrintDispatch::previewPicture()
{
    // The statement has no condition, so O'Brien is read too, along with the 25 members.
    QTEST_REQUIRE_DB(m_db);
    fillMembers();
    report::ReportJob job;
    job.definition = names_report(nullptr);
    MemberSearch search;
    search.db = m_db.db();
    search.statement = QStringLiteral("SELECT OID, SELEC, NAME, HPHONE FROM addr ORDER BY NAME, OID");
    std::shared_ptr<const PrintRows> rows;
    read_print_rows(nullptr, search, PrintTarget::All,
                    [&rows](long_read::Outcome, std::shared_ptr<const PrintRows> read, const QString &) { rows = read; });
    QTRY_VERIFY_WITH_TIMEOUT(rows, 60000);
    job.rows = held_rows(rows);
    QPrinter printer(QPrinter::HighResolution);
    std::unique_ptr<QPrintPreviewDialog> preview(report::create_preview_dialog(nullptr, job, &printer));
    preview->resize(900, 1000);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
    // The short wait gives the preview time to paint its pages before the screenshot is taken.
    QTest::qWait(200);
    QVERIFY(qtest::save_shot(preview.get(), QStringLiteral("frmPreview.png")));
    preview->close();
}

QTEST_MAIN(TestPrintDispatch)
#include "tst_print_dispatch.moc"
