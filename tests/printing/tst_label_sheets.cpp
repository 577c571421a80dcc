// A whole sheet of every kind of label as a new installation prints it (no
// print setup file yet): printed to PDF and read back with poppler's tools,
// every label of the sheet is on the one page and shows every one of its
// lines inside its own cell.
#include "pdf_reader.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "printing/labels/label_geometry.h"
#include "printing/labels/label_printouts.h"
#include "printing/labels/sender_labels.h"
#include "printing/print_dispatch.h"
#include "printing/report/report_preview.h"
#include "settings/print_setup.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace quorvic;

namespace {

double pt(double mm)
{
    return mm * 72.0 / 25.4;
}

// Drops blanks, control characters and every '?', so line breaks and layout spacing in pdftotext
// output do not affect the comparison. The expected lines are written without blanks for the same
// reason.
QString bare(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (!c.isSpace() && c.category() != QChar::Other_Control && c != QLatin1Char('?'))
            out.append(c);
    }
    return out;
}

// The text that lies in a rectangle of page 1 (points), without blanks.
QString text_in(const QString &pdf, const QRectF &box)
{
    // Runs pdftotext on page 1 only, at 72 dpi so that the crop's pixels are points. The crop
    // origin is rounded down and its size rounded up to whole points, and the text goes to
    // standard output.
    const QString text = qtest::run_tool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-r"),
         QStringLiteral("72"), QStringLiteral("-x"), QString::number(int(std::floor(box.left()))),
         QStringLiteral("-y"), QString::number(int(std::floor(box.top()))), QStringLiteral("-W"),
         QString::number(int(std::ceil(box.width()))), QStringLiteral("-H"),
         QString::number(int(std::ceil(box.height()))), pdf, QStringLiteral("-")});
    return bare(text);
}

// The int values of these kinds fill the kind data column and name each sheet's PDF and
// screenshot.
enum class Kind { Small, Large, Parcel, SenderSmall, SenderLarge };

} // namespace

class TestLabelSheets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholeSheet_data();
    void wholeSheet();

private:
    // Both helpers return the PDF path, or an empty string when any step fails.
    QString printMembers(int mode, int count, const QString &name);
    QString printSender(bool large, int count, const QString &name);

    // One database serves the whole test; init empties its addr table before each row.
    qtest::TestDatabase m_db;
    // Remade for each row, so every row starts in a program folder that has no print setup file.
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    QTemporaryDir m_dir;
    // Filled by the preview hook that initTestCase installs once.
    QList<report::ReportJob> m_previews;
};

void TestLabelSheets::initTestCase()
{
    QVERIFY(m_dir.isValid());
    register_label_printouts();
    // The hook stays for the whole test and appends each previewed job instead of showing it.
    report::set_preview_hook([this](const report::ReportJob &job) { m_previews.append(job); });
}

void TestLabelSheets::init()
{
    // A fresh folder for each row, so the setup each row loads is that of a new installation.
    m_home = std::make_unique<qtest::TempProgramFolder>();
    QVERIFY(m_home->isValid());
    m_previews.clear();
    // Sender rows run without a database, so the table is emptied only when there is one.
    if (m_db.available())
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
}

void TestLabelSheets::cleanup()
{
    // Drops the folder, so the next init starts again from nothing.
    m_home.reset();
}

// `count` members at work, label n with its own name and cooperative, printed
// in name order with the print command; the previewed job rendered to PDF.
QString TestLabelSheets::printMembers(int mode, int count, const QString &name)
{
    // Members are numbered from 1. OID, name and cooperative carry n, and every other field is the
    // same for all. PRN_ADR '직장' selects the work address, whose zip 123456 the member lines
    // expect as 123-456.
    for (int n = 1; n <= count; ++n) {
        QSqlQuery q(m_db.db());
        if (!q.prepare(QStringLiteral("INSERT INTO addr (OID, NAME, PRN_ADR, OFFICE, BRANCH, DUTY, JONCHING, ADD21, "
                                      "ADD22, ZIP2, HPHONE, TEL2) VALUES (?, ?, '직장', ?, '기획팀', '과장', '님', "
                                      "'대전 유성구 대학로 99', '창업관 3층', '123456', '010-2222-3333', "
                                      "'042-222-2222')")))
            return QString();
        // OID s:000001 and names 회원01 and so on are zero-padded, so name order is number order and
        // label n lands in cell n.
        q.addBindValue(QStringLiteral("s:%1").arg(n, 6, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("회원%1").arg(n, 2, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("조합%1").arg(n, 2, 10, QLatin1Char('0')));
        if (!q.exec()) {
            qWarning("%s", qPrintable(q.lastError().text()));
            return QString();
        }
    }
    MemberSearch search;
    search.db = m_db.db();
    search.statement = QStringLiteral("SELECT * FROM addr ORDER BY NAME, OID");
    // Drops earlier previews, so exactly this print's job is counted.
    m_previews.clear();
    print_members(nullptr, search, mode, PrintTarget::All);
    // The preview opens once the rows are in.
    QTest::qWaitFor([] { return !long_read::running(); }, 60000);
    if (m_previews.size() != 1)
        return QString();
    const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
    return report::render_job_pdf(m_previews.first(), path).ok ? path : QString();
}

// Builds a sender label printed count times, with no database or preview. The job comes straight
// from sender_label_job with the fresh folder's setup; large selects mode 1 and small selects mode
// 0.
QString TestLabelSheets::printSender(bool large, int count, const QString &name)
{
    SenderLabel label;
    label.name = QStringLiteral("김센터");
    label.addr1 = QStringLiteral("서울 중구 세종대로 110");
    label.addr2 = QStringLiteral("협동조합지원센터 3층");
    label.sosok = QStringLiteral("지원팀");
    label.jonching = QStringLiteral("보냄");
    label.zipcode = QStringLiteral("045245");
    label.mode = large ? 1 : 0;
    label.copys = count;
    PrintSetup setup;
    load_print_setup(setup);
    const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
    return report::render_job_pdf(sender_label_job(label, setup), path).ok ? path : QString();
}

void TestLabelSheets::wholeSheet_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("columns");
    // entry indexes the print setup's entries for the sheet geometry, columns is the sheet's
    // column count, and cells is the number of labels that fill one sheet.
    QTest::addColumn<int>("cells"); // labels of one sheet
    // The lines of label n ("%1": n in two digits), without blanks.
    QTest::addColumn<QStringList>("lines");
    const QStringList member{QStringLiteral("회원%1"), QStringLiteral("조합%1"), QStringLiteral("기획팀"),
                             QStringLiteral("과장님"), QStringLiteral("대전유성구대학로99"),
                             QStringLiteral("창업관3층"), QStringLiteral("123-456")};
    const QStringList sender{QStringLiteral("김센터"), QStringLiteral("서울중구세종대로110"),
                             QStringLiteral("협동조합지원센터3층"), QStringLiteral("지원팀"), QStringLiteral("보냄"),
                             QStringLiteral("045-245")};
    // Parcel labels print the zip without a hyphen and add a contact line built from the two phone
    // numbers.
    QStringList parcel = member;
    parcel.replace(parcel.indexOf(QStringLiteral("123-456")), QStringLiteral("123456"));
    parcel << QStringLiteral("연락번호:010-2222-3333/042-222-2222");
    QTest::newRow("small 3 x 9") << int(Kind::Small) << 1 << 3 << 27 << member;
    QTest::newRow("large 2 x 8") << int(Kind::Large) << 2 << 2 << 16 << member;
    QTest::newRow("parcel 2 x 4") << int(Kind::Parcel) << 3 << 2 << 8 << parcel;
    QTest::newRow("sender small 3 x 9") << int(Kind::SenderSmall) << 1 << 3 << 27 << sender;
    QTest::newRow("sender large 2 x 8") << int(Kind::SenderLarge) << 2 << 2 << 16 << sender;
}

// Prints one full sheet of the row's kind, then checks every cell's text and word boxes in the
// PDF.
void TestLabelSheets::wholeSheet()
{
    QFETCH(int, kind);
    QFETCH(int, entry);
    QFETCH(int, columns);
    QFETCH(int, cells);
    QFETCH(QStringList, lines);
    const Kind k = Kind(kind);
    // Sender sheets need no database.
    const bool sender = k == Kind::SenderSmall || k == Kind::SenderLarge;
    if (!sender)
        QTEST_REQUIRE_DB(m_db);
    // No print setup file may exist yet, so the row prints with a new installation's setup.
    QVERIFY(!QFile::exists(prnsetup_ini_path()));

    const QString name = QStringLiteral("sheet-%1").arg(kind);
    // Small prints in mode 2, Large in mode 3 and Parcel in mode 8; the sender kinds do not use
    // the mode.
    const int mode = k == Kind::Small ? 2 : k == Kind::Large ? 3 : 8;
    // Exactly one sheet of labels, so the expected result is a single page.
    const QString pdf = sender ? printSender(k == Kind::SenderLarge, cells, name) : printMembers(mode, cells, name);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(qtest::pdf_pages(pdf), 1);

    PrintSetup setup;
    load_print_setup(setup);
    // The geometry comes from the same setup the printout loaded, and it must agree on the number
    // of cells.
    const LabelSheet sheet = label_sheet(setup.entries[entry], columns);
    QCOMPARE(sheet.cellsPerPage(), cells);
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    QVERIFY(!words.isEmpty());
    for (int n = 1; n <= cells; ++n) {
        const QPointF corner = sheet.cellTopLeftMm(n);
        // Cell n in points, numbered from 1, built from the sheet's top-left corners, column width
        // and band height.
        const QRectF cell(pt(corner.x()), pt(corner.y()), pt(sheet.columnWidthMm), pt(sheet.bandHeightMm));
        // Every cell must lie on an A4 page of 210 x 297 mm.
        QVERIFY2(cell.right() <= pt(210) && cell.bottom() <= pt(297), qPrintable(QString::number(n)));
        // Every line of the label is read back from its cell...
        const QString text = text_in(pdf, cell);
        for (const QString &line : lines) {
            // Label 7, for example, expects 회원07 and 조합07.
            const QString expected = line.contains(QLatin1String("%1")) ? line.arg(n, 2, 10, QLatin1Char('0')) : line;
            QVERIFY2(text.contains(expected),
                     qPrintable(QStringLiteral("label %1: %2 not in %3").arg(n).arg(expected, text)));
        }
        // ... and none of its words runs over the cell's edges.
        for (const qtest::PdfWord &w : words) {
            // A word belongs to the cell that holds its centre, and it may reach at most one point
            // past each edge.
            if (!cell.contains(w.box.center()))
                continue;
            QVERIFY2(cell.adjusted(-1, -1, 1, 1).contains(w.box),
                     qPrintable(QStringLiteral("label %1: \"%2\" at %3,%4-%5,%6 leaves the cell %7,%8-%9,%10")
                                    .arg(n)
                                    .arg(w.text)
                                    .arg(w.box.left())
                                    .arg(w.box.top())
                                    .arg(w.box.right())
                                    .arg(w.box.bottom())
                                    .arg(cell.left())
                                    .arg(cell.top())
                                    .arg(cell.right())
                                    .arg(cell.bottom())));
        }
    }
    // Also writes a 70 dpi PNG of the sheet to the screenshot path; if pdftoppm fails, the row
    // fails.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                         QStringLiteral("-singlefile"), pdf, qtest::shot_path(name)});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

QTEST_MAIN(TestLabelSheets)
#include "tst_label_sheets.moc"
