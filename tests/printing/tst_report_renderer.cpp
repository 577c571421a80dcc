// The report renderer on PDF files read back with poppler's tools: page
// count and the place of each column's first row by the millimetre
// arithmetic, page numbers and print date in the footer, title and summary
// once, suppressed bands, landscape paper and the font substitutions.
#include "pdf_reader.h"

#include "base/clock.h"
#include "printing/report/report.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvic;
using namespace quorvic::report;

namespace {

// Builds count rows, each with one NAME field zero-padded to two digits: i = 7 gives "R07". This
// lets find_word match whole words such as "R01" without also matching "R010". A count of 0 yields
// an empty list.
QList<QVariantHash> numbered_rows(int count)
{
    QList<QVariantHash> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({{QStringLiteral("NAME"), QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'))}});
    return rows;
}

// Two columns on A4 portrait: margins 20/15/15/20 mm, a 10 mm page header,
// 8 mm rows, a 10 mm page footer, 5 mm between the columns. A column holds
// (297 - 20 - 10 - 10 - 20) / 8 = 29 rows, a page 58.
ReportDefinition two_column_report()
{
    ReportDefinition r;
    r.margins = {20, 15, 15, 20};
    r.columns = 2;
    r.columnGap = 5;
    r.pageHeader.height = 10;
    // The header title spans the full band width, so it appears once on each page.
    r.pageHeader.print = [](BandContext &c) {
        c.text(0, 0, c.bandMm().width(), 10, QStringLiteral("회원목록"), c.font(12, true));
    };
    r.detail.height = 8;
    // Each detail row prints one NAME word at the band's top-left. The word's box then gives the
    // row's position in the PDF.
    r.detail.print = [](BandContext &c) {
        c.text(0, 0, c.bandMm().width(), 8, c.field(QStringLiteral("NAME")), c.font(10),
               Qt::AlignLeft | Qt::AlignTop);
    };
    r.pageFooter.height = 10;
    // The print date sits at the left and the page number is right-aligned in the last 40 mm. The
    // tests look for both without spaces, in the form pdf_text returns them.
    r.pageFooter.print = [](BandContext &c) {
        const QFont f = c.font(9);
        c.text(0, 2, 80, 6, QStringLiteral("출력일자: ") + c.printDate().toString(QStringLiteral("yyyy-MM-dd")), f);
        c.text(c.bandMm().width() - 40, 2, 40, 6, QStringLiteral("Page No. %1").arg(c.pageNumber()), f,
               Qt::AlignRight | Qt::AlignVCenter);
    };
    return r;
}

} // namespace

// One temp directory serves every test, and the clock is fixed for the whole run, so the footer's
// print date is known in advance.
class TestReportRenderer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Setting QUORVIC_KEEP_PDF keeps the generated PDFs after the run for inspection.
        m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("QUORVIC_KEEP_PDF"));
        Clock::setOverride(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    }
    // Clears the fixed clock after the last test so the override does not outlive this test
    // object.
    void cleanupTestCase() { Clock::clearOverride(); }

    // 60 rows at 29 per column fill page 1 with rows 1 to 58, down the first column then the
    // second. Rows 59 and 60 start page 2 in its first column.
    void twoColumnsFillDownThenAcross()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("columns.pdf"));
        ListRowCursor rows(numbered_rows(60));
        const RenderResult result = render_report_pdf(two_column_report(), rows, pdf);
        QVERIFY(result.ok);
        QCOMPARE(result.pages, 2);
        QCOMPARE(result.detailBands, 60);
        QCOMPARE(qtest::pdf_pages(pdf), 2);

        const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
        // (210 - 15 - 15 - 5) / 2 = 87.5 mm, so the second column's left edge is 15 + 87.5 + 5 =
        // 107.5 mm. R30, the first row after the 29 of column one, should start there.
        const double columnWidth = (210.0 - 15 - 15 - 5) / 2; // 87.5 mm
        // The first row's top is the top margin plus the header: 20 + 10 = 30 mm, converted to
        // points for comparison with word boxes.
        const double firstTop = mm_to_points(20 + 10);
        const struct
        {
            const char *name;
            int page;
            double xMm;
        } expected[] = {
            {"R01", 1, 15},
            {"R30", 1, 15 + columnWidth + 5},
            {"R59", 2, 15},
            {"R60", 2, 15},
        };
        for (const auto &e : expected) {
            const qtest::PdfWord *w = qtest::find_word(words, QString::fromLatin1(e.name), e.page);
            QVERIFY2(w, e.name);
            // Horizontal tolerance is 1 pt; the vertical checks allow 1.5 pt for the font's ascent
            // inside the 8 mm row.
            QVERIFY2(qAbs(w->box.left() - mm_to_points(e.xMm)) <= 1.0, qPrintable(QStringLiteral("%1 x %2")
                                                                                       .arg(e.name)
                                                                                       .arg(w->box.left())));
            // R60 is the second row of page 2, so its top is checked separately below, one row
            // lower.
            if (QLatin1String(e.name) != QLatin1String("R60"))
                QVERIFY2(qAbs(w->box.top() - firstTop) <= 1.5,
                         qPrintable(QStringLiteral("%1 y %2 expected %3").arg(e.name).arg(w->box.top()).arg(firstTop)));
        }
        // Row 29 is the last of the first column, 8 mm rows below row 1.
        const qtest::PdfWord *r29 = qtest::find_word(words, QStringLiteral("R29"), 1);
        QVERIFY(r29);
        // R29 is 28 rows below R01: 30 + 28 × 8 = 254 mm.
        QVERIFY(qAbs(r29->box.top() - (firstTop + mm_to_points(28 * 8))) <= 1.5);
        QVERIFY(qAbs(r29->box.left() - mm_to_points(15)) <= 1.0);
        const qtest::PdfWord *r60 = qtest::find_word(words, QStringLiteral("R60"), 2);
        // R60 follows R59 in the same column, one 8 mm row lower at 38 mm.
        QVERIFY(r60 && qAbs(r60->box.top() - (firstTop + mm_to_points(8))) <= 1.5);

        // The page header and both footer fields must be on every page, with the page number
        // matching the page.
        for (int page = 1; page <= 2; ++page) {
            const QString text = qtest::pdf_text(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("PageNo.%1").arg(page)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("출력일자:2026-03-05")));
            QVERIFY(text.contains(QStringLiteral("회원목록")));
        }
    }

    // Title on the first page only, summary once after the last row, and
    // detail bands a before-print handler suppresses take no room.
    void titleSummaryAndSuppressedBands()
    {
        ReportDefinition r = two_column_report();
        // One column holds 29 rows. On page 1 the 20 mm title leaves (237 - 20) / 8 = 27.1, so 27
        // rows fit.
        r.columns = 1;
        r.title.height = 20;
        r.title.print = [](BandContext &c) { c.text(0, 0, 100, 10, QStringLiteral("TITLEBAND"), c.font(14)); };
        r.summary.height = 10;
        r.summary.print = [](BandContext &c) {
            c.text(0, 0, 100, 10, QStringLiteral("SUMMARY%1").arg(c.printedRows()), c.font(10));
        };
        // mid(1) drops the leading R before toInt, so "R07" gives 7, which is odd, and that row is
        // suppressed. Only the 30 even rows print.
        r.detail.beforePrint = [](BandContext &c) { return c.field(QStringLiteral("NAME")).mid(1).toInt() % 2 == 0; };
        int starts = 0;
        // beforeReport runs once per render with the definition it may change. The counter proves
        // it is called exactly once, and its left margin of 30 mm replaces 15.
        r.beforeReport = [&starts](ReportDefinition &def) {
            ++starts;
            def.margins.left = 30;
        };
        const QString pdf = m_dir.filePath(QStringLiteral("bands.pdf"));
        ListRowCursor rows(numbered_rows(60));
        const RenderResult result = render_report_pdf(r, rows, pdf);
        QCOMPARE(starts, 1);
        QCOMPARE(result.detailBands, 30);
        // Page 1 holds 27 rows under the 20 mm title, page 2 the other 3.
        QCOMPARE(result.pages, 2);
        const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
        QVERIFY(!qtest::find_word(words, QStringLiteral("R01")));
        const qtest::PdfWord *r02 = qtest::find_word(words, QStringLiteral("R02"), 1);
        const qtest::PdfWord *r04 = qtest::find_word(words, QStringLiteral("R04"), 1);
        QVERIFY(r02 && r04);
        // The start handler's margin applies; suppressed rows leave no gap.
        QVERIFY(qAbs(r02->box.left() - mm_to_points(30)) <= 1.0);
        QVERIFY(qAbs(r04->box.top() - r02->box.top() - mm_to_points(8)) <= 0.5);
        // R02 is the first printed row. It sits below the top margin, header and title: 20 + 10 +
        // 20 = 50 mm.
        QVERIFY(qAbs(r02->box.top() - mm_to_points(20 + 10 + 20)) <= 1.5);
        // Page 1 holds the 27 printed rows R02 to R54, so R56 opens page 2. Without a title there
        // it sits at 30 mm.
        const qtest::PdfWord *r56 = qtest::find_word(words, QStringLiteral("R56"), 2);
        QVERIFY(r56 && qAbs(r56->box.top() - mm_to_points(20 + 10)) <= 1.5);
        QCOMPARE(qtest::pdf_text(pdf, 1).count(QStringLiteral("TITLEBAND")), 1);
        QVERIFY(!qtest::pdf_text(pdf, 2).contains(QStringLiteral("TITLEBAND")));
        // The summary reports printedRows after the last row, which counts only the 30 rows not
        // suppressed. It appears on page 2 only.
        QVERIFY(qtest::pdf_text(pdf, 2).contains(QStringLiteral("SUMMARY30")));
        QVERIFY(!qtest::pdf_text(pdf, 1).contains(QStringLiteral("SUMMARY")));
    }

    // With no rows, the page header and footer still print on a single page, with zero detail
    // bands.
    void emptyRowsStillPrintThePage()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("empty.pdf"));
        ListRowCursor rows({});
        const RenderResult result = render_report_pdf(two_column_report(), rows, pdf);
        QVERIFY(result.ok);
        QCOMPARE(result.pages, 1);
        QCOMPARE(result.detailBands, 0);
        QVERIFY(qtest::pdf_text(pdf).contains(QStringLiteral("PageNo.1")));
    }

    // A4 landscape is 841.89 × 595.27 points. Both that exact form and the rounded 842 × 595 are
    // accepted from the info output.
    void landscapePaper()
    {
        ReportDefinition r = two_column_report();
        r.orientation = QPageLayout::Landscape;
        const QString pdf = m_dir.filePath(QStringLiteral("landscape.pdf"));
        ListRowCursor rows(numbered_rows(3));
        QVERIFY(render_report_pdf(r, rows, pdf).ok);
        const QString size = qtest::pdf_info(pdf, QStringLiteral("Page size"));
        QVERIFY2(size.startsWith(QStringLiteral("841.89 x 595.27")) || size.startsWith(QStringLiteral("842 x 595")),
                 qPrintable(size));
    }

    // The stored font names come out as the installed fonts.
    void fontSubstitutions_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("embedded");
        QTest::newRow("굴림체") << QStringLiteral("굴림체") << QStringLiteral("홍길동 Kim") << QStringLiteral("NanumGothicCoding");
        QTest::newRow("바탕체") << QStringLiteral("바탕체") << QStringLiteral("홍길동 Kim") << QStringLiteral("NanumMyeongjo");
        QTest::newRow("궁서체") << QStringLiteral("궁서체") << QStringLiteral("홍길동 Kim") << QStringLiteral("NanumMyeongjo");
        QTest::newRow("돋움체") << QStringLiteral("돋움체") << QStringLiteral("홍길동 Kim") << QStringLiteral("NanumGothic");
        QTest::newRow("Tahoma") << QStringLiteral("Tahoma") << QStringLiteral("Member list") << QStringLiteral("DejaVuSans");
    }
    void fontSubstitutions()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFETCH(QString, embedded);
        ReportDefinition r;
        r.fontFamily = family;
        r.detail.height = 10;
        r.detail.print = [](BandContext &c) { c.text(0, 0, 100, 10, c.field(QStringLiteral("NAME")), c.font(11)); };
        // Each data row writes its own file, named after its tag, so rows do not overwrite one
        // another.
        const QString pdf = m_dir.filePath(QStringLiteral("font-%1.pdf").arg(QTest::currentDataTag()));
        ListRowCursor rows({{{QStringLiteral("NAME"), text}}});
        QVERIFY(render_report_pdf(r, rows, pdf).ok);
        const QString fonts = qtest::pdf_fonts(pdf);
        // Every embedded font is the substitute itself (not a longer name
        // that begins with it).
        const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            // The name is the first column. section('+', -1) drops a subset prefix of the form
            // TAG+, and a style suffix after '-' is allowed.
            const QString name = line.section(u' ', 0, 0).section(u'+', -1);
            QVERIFY2(name == embedded || name.startsWith(embedded + QLatin1Char('-')), qPrintable(fonts));
        }
    }

private:
    // Shared output directory for every PDF the tests write; initTestCase decides whether it is
    // removed.
    QTemporaryDir m_dir;
};

// QTEST_MAIN provides main(); the .moc include is required for the Q_OBJECT class in this file.
QTEST_MAIN(TestReportRenderer)
#include "tst_report_renderer.moc"
