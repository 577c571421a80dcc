// The call list from a call query on the tests' MariaDB, read back from
// PDF: landscape pages, the period line, every row in the query's order
// with TIMES as the query gives it, the column titles on every page, the
// footer; an empty query prints the headers only; the print setup's font
// reaches every text; a query that fails is told and previews nothing.
#include "pdf_layout.h"
#include "pdf_reader.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "printing/call_list_print.h"
#include "printing/report/report_preview.h"
#include "settings/print_setup.h"
#include "widgets/dialogs.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvic;

namespace {

// Both CSTIME bounds are bound from the period strings. TIMES is built by the server from CTIMES
// as minutes and seconds, so CTIMES 854 gives "14분 14초". Rows come newest first, with ID breaking
// ties.
const QString kStatement = QStringLiteral(
    "SELECT SUBAL, TELNO, NAME, OFFICE, CSTIME, CONCAT(CTIMES DIV 60, '분 ', CTIMES MOD 60, '초') AS TIMES, DOC "
    "FROM cti WHERE CSTIME BETWEEN ? AND ? ORDER BY CSTIME DESC, ID");

// The header row as one extracted PDF line, with no spaces between the bracketed titles; callList
// expects it exactly once per page.
QString column_titles()
{
    return QStringLiteral("[수/발][전화번호][이름][회사][통화시각][통화시간]주요내용");
}

} // namespace

// Every slot reads the calls inserted once in initTestCase. Previews are caught by the hook into
// m_previews instead of being shown, and the print setup file is removed before each slot.
class TestCallListPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void callList_data();
    void callList();
    void setupFontOnEveryText();
    void failedQueryIsTold();
    void periodText();

private:
    QString print(const QString &from, const QString &to, const QString &tag, int *rows = nullptr);

    // Program folder holding system/prnsetup.ini, which init deletes and setupFontOnEveryText
    // writes.
    qtest::TempProgramFolder m_home;
    qtest::TestDatabase m_db;
    QTemporaryDir m_dir;
    // Jobs handed to the preview hook, cleared by init; print expects exactly one per call.
    QList<report::ReportJob> m_previews;
};

void TestCallListPrint::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QTEST_REQUIRE_DB(m_db);
    // The hook captures this, so each preview job lands in m_previews, where print renders it to
    // PDF instead of opening a window.
    report::set_preview_hook([this](const report::ReportJob &job) { m_previews.append(job); });
    // 40 calls in March, one a day and hour, inserted in no particular order.
    QSqlQuery q(m_db.db());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO cti (OID, USERID, SUBAL, TELNO, NAME, OFFICE, CSTIME, CTIMES, DOC) "
                                     "VALUES (?, 'admin', ?, ?, ?, ?, ?, ?, ?)")));
    for (int i = 0; i < 40; ++i) {
        // Since 17 and 40 share no factor, n runs through 1..40 once each in a scrambled order: i
        // = 0, 1, 2, 3 give n = 1, 18, 35, 12.
        const int n = (i * 17) % 40 + 1;
        // Because n never exceeds 40, n % 60 is n itself, so each OID differs by n.
        q.addBindValue(QStringLiteral("260301:1000%1:%2").arg(n % 60, 2, 10, QLatin1Char('0')).arg(n, 6, 10, QLatin1Char('0')));
        q.addBindValue(n % 2 ? QStringLiteral("수신") : QStringLiteral("발신"));
        q.addBindValue(QStringLiteral("02-700-%1").arg(n, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("통화자%1").arg(n, 2, 10, QLatin1Char('0')));
        // OFFICE holds single quotes, which must reach the print unchanged.
        q.addBindValue(QStringLiteral("조합 '%1'").arg(n));
        // Day (n + 1) / 2, hour 9 for odd n and 15 for even n: n = 1 is day 1 at 09:00, n = 14 is
        // day 7 at 15:00. CSTIME therefore rises with n, and newest first means n descending.
        q.addBindValue(QStringLiteral("2026-03-%1 %2:00:00").arg((n + 1) / 2, 2, 10, QLatin1Char('0')).arg(n % 2 ? 9 : 15, 2, 10, QLatin1Char('0')));
        // n * 61 seconds is n minutes and n seconds for n below 60, so TIMES reads "n분 n초".
        q.addBindValue(n * 61);
        // DOC carries % and _, which are SQL LIKE wildcards; the print must show them literally.
        q.addBindValue(QStringLiteral("문의 %_ 내용 %1").arg(n));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

void TestCallListPrint::init()
{
    // Resets the captured dialog messages and answers, and drops any saved print setup so each
    // slot starts from the default one.
    dialogs::reset();
    m_previews.clear();
    QFile::remove(m_home.filePath(QStringLiteral("system/prnsetup.ini")));
}

// Builds a CallListQuery over kStatement bound to the two period strings, prints it, and renders
// the single captured preview to a PDF named after tag. It returns an empty string when there is
// no single preview or the render fails, so each caller's QVERIFY(!pdf.isEmpty()) catches both
// cases.
QString TestCallListPrint::print(const QString &from, const QString &to, const QString &tag, int *rows)
{
    CallListQuery query;
    query.db = m_db.db();
    query.statement = kStatement;
    query.binds = {from, to};
    print_call_list(nullptr, query, from, to);
    // The preview opens once the rows are in.
    QTest::qWaitFor([] { return !long_read::running(); }, 60000);
    // Anything but one preview, none on a failed read or two from a leftover, counts as a failure.
    if (m_previews.size() != 1)
        return {};
    const QString pdf = m_dir.filePath(tag + QStringLiteral(".pdf"));
    const report::RenderResult result = report::render_job_pdf(m_previews.first(), pdf);
    if (!result.ok)
        return {};
    if (rows)
        *rows = result.detailBands;
    // Keeps a picture of page 1 as a screenshot for each tag.
    qtest::pdf_page_image(pdf, 1, 70).save(qtest::shot_path(tag + QStringLiteral(".png")));
    return pdf;
}

// first and last bound the printed n range, rows expected = first - last + 1, or 0 when first is
// 0. A week covers days 1 to 7, which hold n = 1..14.
void TestCallListPrint::callList_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("first"); // calls n = first down to last print
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("pages");
    QTest::newRow("every call") << "2026-03-01 00:00:00" << "2026-03-31 23:59:59" << 40 << 1 << 2;
    QTest::newRow("a week") << "2026-03-01 00:00:00" << "2026-03-07 23:59:59" << 14 << 1 << 1;
    QTest::newRow("no call") << "2026-04-01 00:00:00" << "2026-04-30 23:59:59" << 0 << 1 << 1;
}

void TestCallListPrint::callList()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, pages);
    int rows = -1;
    const QString pdf = print(from, to, QStringLiteral("qrPrn-%1").arg(first), &rows);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(m_previews.first().name, QStringLiteral("qrPrn"));
    // For "no call", first is 0, so no detail bands are expected even though last is 1.
    QCOMPARE(rows, first ? first - last + 1 : 0);
    QCOMPARE(qtest::pdf_pages(pdf), pages);
    // 842 x 595 points is an A4 page laid landscape.
    QVERIFY(qtest::pdf_info(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595 pts")));

    const QStringList lines = qtest::pdf_lines(pdf);
    QCOMPARE(lines.count(column_titles()), pages);
    QCOMPARE(lines.count(QStringLiteral("Ondalis고객(상세정보)")), pages);
    // Spaces are removed because the extracted lines are compared without them, as the column
    // titles are.
    const QString period = QStringLiteral("기간:%1부터%2까지").arg(from, to).remove(u' ');
    QCOMPARE(lines.count(period), pages);
    for (int page = 1; page <= pages; ++page) {
        const QString text = qtest::pdf_text(pdf, page);
        QVERIFY(text.contains(QStringLiteral("통화내역")));
        QVERIFY(text.contains(QStringLiteral("PageNo.%1").arg(page)));
    }
    // One line a call, newest first as the query orders them.
    QStringList calls;
    for (const QString &line : lines) {
        // Every inserted NAME starts with "통화자", so these lines are exactly the detail rows.
        if (line.contains(QStringLiteral("통화자")))
            calls << line;
    }
    QCOMPARE(calls.size(), rows);
    for (int i = 0; i < calls.size(); ++i) {
        // The query orders by CSTIME descending and CSTIME grows with n, so row i holds call first
        // - i.
        const int n = first - i;
        // For n = 14: 발신, 02-700-0014, 통화자14, 조합'14', day 07 at 15:00:00, 14분14초, 문의%_내용14, all
        // run together without spaces.
        const QString expected = (n % 2 ? QStringLiteral("수신") : QStringLiteral("발신"))
                                 + QStringLiteral("02-700-%1").arg(n, 4, 10, QLatin1Char('0'))
                                 + QStringLiteral("통화자%1").arg(n, 2, 10, QLatin1Char('0'))
                                 + QStringLiteral("조합'%1'").arg(n)
                                 + QStringLiteral("2026-03-%1%2:00:00")
                                       .arg((n + 1) / 2, 2, 10, QLatin1Char('0'))
                                       .arg(n % 2 ? 9 : 15, 2, 10, QLatin1Char('0'))
                                 + QStringLiteral("%1분%2초").arg(n * 61 / 60).arg(n * 61 % 60)
                                 + QStringLiteral("문의%_내용%1").arg(n);
        QCOMPARE(calls.at(i), expected);
    }
}

void TestCallListPrint::setupFontOnEveryText()
{
    QTEST_REQUIRE_DB(m_db);
    PrintSetup setup;
    load_print_setup(setup);
    // Only entry 0 is changed: its label font and a 30 mm left margin. The print must use that
    // entry for every text.
    setup.entries[0].lab_font_name = QStringLiteral("바탕체");
    setup.entries[0].pg_left = 30;
    QVERIFY(save_print_setup(setup));
    const QString pdf = print(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-02 23:59:59"),
                              QStringLiteral("qrPrn-font"));
    QVERIFY(!pdf.isEmpty());
    // The first two lines of the font listing are skipped; every remaining line must name the
    // family that the chosen font resolves to.
    const QStringList fontLines = qtest::pdf_fonts(pdf).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fontLines.isEmpty());
    for (const QString &line : fontLines)
        QVERIFY2(line.contains(QStringLiteral("NanumMyeongjo")), qPrintable(line));
    // Entry 0's left margin: the first column starts 30 mm in.
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    const qtest::PdfWord *title = qtest::find_word(words, QStringLiteral("[수/발]"));
    QVERIFY(title);
    // The first column title must start within 2 points of 30.5 mm from the page's left edge.
    QVERIFY2(std::abs(title->box.left() - report::mm_to_points(30.5)) < 2,
             qPrintable(QString::number(title->box.left())));
}

void TestCallListPrint::failedQueryIsTold()
{
    QTEST_REQUIRE_DB(m_db);
    CallListQuery query;
    query.db = m_db.db();
    query.statement = QStringLiteral("SELECT * FROM no_such_table");
    // Queues the answer for the single message box so it closes without a user.
    dialogs::set_next_answer(QMessageBox::Ok);
    print_call_list(nullptr, query, QString(), QString());
    QVERIFY(QTest::qWaitFor([] { return !long_read::running(); }, 60000));
    QVERIFY(m_previews.isEmpty());
    QCOMPARE(dialogs::messages().size(), 1);
    // Exactly one message, starting with the read-failure text, and no preview at all.
    QVERIFY(dialogs::messages().first().startsWith(QStringLiteral("출력할 자료를 읽지 못했습니다.")));
}

void TestCallListPrint::periodText()
{
    QCOMPARE(call_list_time_text(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))), QStringLiteral("2026-03-01 09:05:07"));
    QCOMPARE(call_list_period_text(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a 부터 b 까지"));
    // Empty bounds give an empty period text rather than " 부터  까지".
    QCOMPARE(call_list_period_text(QString(), QString()), QString());
}

QTEST_MAIN(TestCallListPrint)
#include "tst_call_list_print.moc"
