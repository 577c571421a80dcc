// The memo print read back from PDF: a memo over three pages keeps every
// line once and in order under the header repeated on each page, with the
// name block once; an empty memo prints the header and the name block.
#include "pdf_layout.h"
#include "pdf_reader.h"
#include "support/screenshots.h"

#include "printing/memo_print.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvic;

class TestMemoPrint : public QObject
{
    Q_OBJECT
private slots:
    void memoOverPages_data();
    void memoOverPages();
    void emptyMemo();

private:
    QTemporaryDir m_dir;
};

void TestMemoPrint::memoOverPages_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("newline");
    QTest::addColumn<int>("pages");
    QTest::newRow("one page") << 20 << "\n" << 1;
    QTest::newRow("three pages") << 170 << "\n" << 3;
    QTest::newRow("three pages, CR LF") << 170 << "\r\n" << 3;
}

void TestMemoPrint::memoOverPages()
{
    QFETCH(int, lines);
    QFETCH(QString, newline);
    QFETCH(int, pages);
    QStringList memo;
    for (int i = 1; i <= lines; ++i)
        memo << QStringLiteral("상담 L%1 내용 <b>&'%'</b>").arg(i, 3, 10, QLatin1Char('0'));
    const QString pdf = m_dir.filePath(QStringLiteral("memo-%1.pdf").arg(lines));
    const report::ReportJob job =
        memo_print_job(QStringLiteral("홍길동"), QStringLiteral("한빛 협동조합"), memo.join(newline));
    QCOMPARE(job.name, QStringLiteral("qrMemo"));
    QVERIFY(report::render_job_pdf(job, pdf).ok);
    QCOMPARE(qtest::pdf_pages(pdf), pages);
    QVERIFY(qtest::pdf_info(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842 pts")));
    if (pages == 3)
        qtest::pdf_page_image(pdf, 2, 60).save(qtest::shot_path(QStringLiteral("qrMemo-page2.png")));

    const QString all = qtest::pdf_text(pdf);
    QCOMPARE(all.count(QStringLiteral("홍길동")), 1);
    QCOMPARE(all.count(QStringLiteral("한빛협동조합")), 1);
    for (int page = 1; page <= pages; ++page)
        QVERIFY(qtest::pdf_text(pdf, page).contains(QStringLiteral("메모사항")));
    const QStringList printed = qtest::pdf_lines(pdf);
    QVERIFY(printed.size() > 2);
    QCOMPARE(printed.at(0), QStringLiteral("메모사항"));
    QCOMPARE(printed.at(1), QStringLiteral("이름:홍길동소속:한빛협동조합"));
    QCOMPARE(printed.count(QStringLiteral("메모사항")), pages);
    // Every line once, in order, never cut at a page break; the text is
    // plain, so markup prints as typed.
    int expected = 1;
    for (const QString &line : printed) {
        if (!line.startsWith(QStringLiteral("상담L")))
            continue;
        QCOMPARE(line, QStringLiteral("상담L%1내용<b>&'%'</b>").arg(expected, 3, 10, QLatin1Char('0')));
        ++expected;
    }
    QCOMPARE(expected, lines + 1);
}

void TestMemoPrint::emptyMemo()
{
    const QString pdf = m_dir.filePath(QStringLiteral("empty.pdf"));
    const report::RenderResult result =
        report::render_job_pdf(memo_print_job(QStringLiteral("김 '철수'"), QString(), QString()), pdf);
    QVERIFY(result.ok);
    QCOMPARE(result.detailBands, 1);
    QCOMPARE(qtest::pdf_pages(pdf), 1);
    QCOMPARE(qtest::pdf_text(pdf), QStringLiteral("메모사항이름:김'철수'소속:"));
    qtest::pdf_page_image(pdf, 1, 60).save(qtest::shot_path(QStringLiteral("qrMemo-empty.png")));
}

QTEST_MAIN(TestMemoPrint)
#include "tst_memo_print.moc"
