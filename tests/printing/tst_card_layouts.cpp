// The member cards' photographs: the file looked up in the photo folder
// without regard to case, the "_prn" file before the plain one, an empty
// frame for a member without a file, and a PICTURE that names another folder
// reaching nothing outside the photo folder; checked on the pixels of the
// printed PDF inside each card's photo frame.
#include "pdf_layout.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "data/data_module.h"
#include "printing/card_layouts.h"
#include "printing/list_layouts.h"
#include "printing/print_dispatch.h"
#include "printing/report/report_preview.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvic;

namespace {

// Writes a 60 x 80 JPEG of one solid colour at quality 95 and returns whether the save worked; a
// uniform fill keeps the colour close to its value after compression.
bool write_photo(const QString &path, const QColor &colour)
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPG", 95);
}

// True when every channel differs by less than 48, which leaves slack for JPEG and rasterising
// drift; red against white still fails, since green and blue then differ by 255.
bool close_to(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48
           && std::abs(a.blue() - b.blue()) < 48;
}

} // namespace

class TestCardLayouts : public QObject
{
    Q_OBJECT
private slots:
    void photoFile_data();
    void photoFile();
    void photoInFrame_data();
    void photoInFrame();

private:
    // One program folder for the whole object, so every row of photoInFrame opens its data module
    // in the same folder.
    qtest::TempProgramFolder m_home;
};

// The expected value is a file name inside the folder, or empty for no file. "kim" must find
// kim_prn.JPG although KIM.jpg also matches. The rows that name other folders expect only the name
// after the last slash or backslash to be looked up in the folder, or nothing at all.
void TestCardLayouts::photoFile_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");
    QTest::newRow("print file first") << "kim" << "kim_prn.JPG";
    QTest::newRow("any case") << "KIM" << "kim_prn.JPG";
    QTest::newRow("plain file, other case") << "lee" << "Lee.JPG";
    QTest::newRow("print file in lower case") << "only" << "only_prn.jpg";
    QTest::newRow("no file") << "park" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("parent folder") << "../lee" << "Lee.JPG";
    QTest::newRow("backslashes") << "..\\..\\etc\\lee" << "Lee.JPG";
    QTest::newRow("absolute") << "/etc/passwd" << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("folder only") << "sub/" << "";
}

// Builds a fresh folder for each row and looks up that row's picture in it.
void TestCardLayouts::photoFile()
{
    QFETCH(QString, picture);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Empty files are enough because only names are looked up. passwd.JPG.txt checks that a file
    // merely starting with a matching name is not taken, and the folder sub must not count as a
    // photo.
    for (const char *name : {"kim_prn.JPG", "KIM.jpg", "Lee.JPG", "only_prn.jpg", "passwd.JPG.txt"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    PhotoFolder folder(dir.path());
    // The scan runs after every file and the folder exist.
    folder.rescan();
    // A photo that is found comes back as the full path in the folder, with the file's own case;
    // no file gives a null string.
    QCOMPARE(folder.photoFile(picture), expected.isEmpty() ? QString() : dir.filePath(expected));
}

void TestCardLayouts::photoInFrame_data()
{
    // mode is the print mode passed to print_members; the card height and the photo frame are
    // given in report pixels and converted to millimetres.
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("cardHeight"); // mm
    QTest::addColumn<QSizeF>("frame");      // mm
    QTest::newRow("card with addresses") << 6 << report::report_pixels_to_mm(202)
                                         << QSizeF(report::report_pixels_to_mm(107), report::report_pixels_to_mm(122));
    QTest::newRow("card") << 9 << report::report_pixels_to_mm(140)
                          << QSizeF(report::report_pixels_to_mm(103), report::report_pixels_to_mm(128));
}

// Prints five members as cards and checks the colour at the centre of each card's photo frame on
// page 1.
void TestCardLayouts::photoInFrame()
{
    QFETCH(int, mode);
    QFETCH(double, cardHeight);
    QFETCH(QSizeF, frame);
    qtest::TestDatabase db;
    QTEST_REQUIRE_DB(db);
    qtest::ConnectedDataModule dm;
    QVERIFY2(dm.open(m_home, db), qPrintable(dm.error()));
    register_list_and_card_layouts();
    // Clears the recorded messages, so the empty check after printing sees only this print.
    dialogs::reset();

    // The photo folder, and beside it a folder a stored name must not reach.
    const QString photos = m_home.path() + QStringLiteral("/사진 폴더");
    // These folder names use non-Latin letters, and the photo folder's name has a blank, so the
    // lookup must cope with such paths.
    const QString outside = m_home.path() + QStringLiteral("/밖");
    QVERIFY(QDir().mkpath(photos + QStringLiteral("/sub")) && QDir().mkpath(outside));
    dm->location().photo_path = photos;
    // kim_prn.JPG is red and KIM.jpg is blue, so a red frame shows that the print file won.
    QVERIFY(write_photo(photos + QStringLiteral("/kim_prn.JPG"), Qt::red));
    QVERIFY(write_photo(photos + QStringLiteral("/KIM.jpg"), Qt::blue));
    QVERIFY(write_photo(photos + QStringLiteral("/Lee.JPG"), Qt::green));
    // Every file that must not be reached is blue, so any blue frame means a stored name got out
    // of the folder or into sub.
    QVERIFY(write_photo(outside + QStringLiteral("/x.JPG"), Qt::blue));
    QVERIFY(write_photo(outside + QStringLiteral("/x_prn.JPG"), Qt::blue));
    QVERIFY(write_photo(photos + QStringLiteral("/sub/y.JPG"), Qt::blue));

    struct Row
    {
        const char *name;
        const char *picture;
        QColor inFrame;
    };
    // The names are in code point order, so ORDER BY NAME prints the rows in array order, one card
    // each. White is the bare page showing through an empty frame.
    const Row rows[] = {{"가", "kim", Qt::red},
                        {"나", "lee", Qt::green},
                        {"다", "park", Qt::white},
                        {"라", "../밖/x", Qt::white},
                        {"마", "sub/y", Qt::white}};
    QSqlQuery q(db.db());
    // OID and NAME both take the row's name, bound in the order of the placeholders.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO addr (OID, SELEC, NAME, PICTURE) VALUES (?, '', ?, ?)")));
    for (const Row &row : rows) {
        q.addBindValue(QString::fromUtf8(row.name));
        q.addBindValue(QString::fromUtf8(row.name));
        q.addBindValue(QString::fromUtf8(row.picture));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    QList<report::ReportJob> previews;
    // Catches the job instead of showing a preview. The hook holds the local list by reference, so
    // it is removed again before the list goes out of scope.
    report::set_preview_hook([&](const report::ReportJob &job) { previews.append(job); });
    MemberSearch search;
    search.db = db.db();
    search.statement = QStringLiteral("SELECT * FROM addr ORDER BY NAME");
    print_members(nullptr, search, mode, PrintTarget::All);
    // The print runs as a long read, so this waits up to a minute for it to end before the job is
    // used.
    QVERIFY(QTest::qWaitFor([] { return !long_read::running(); }, 60000));
    report::set_preview_hook({});
    QCOMPARE(previews.size(), 1);
    QVERIFY(dialogs::messages().isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    const report::RenderResult result = report::render_job_pdf(previews.first(), pdf);
    QVERIFY(result.ok);
    // One detail band for each member row.
    QCOMPARE(result.detailBands, 5);

    // At 72 dpi one pixel is one point.
    const int dpi = 72;
    const QImage page = qtest::pdf_page_image(pdf, 1, dpi);
    QVERIFY(!page.isNull());
    page.save(qtest::shot_path(QStringLiteral("cards-%1.png").arg(mode)));
    // The cards fill the first column top to bottom: margins 15 mm, the
    // frame 1.5 mm inside the card.
    for (int i = 0; i < int(std::size(rows)); ++i) {
        // The centre of the photo frame; for the third card, y = 15 + 2 * cardHeight + 1.5 + frame
        // height / 2.
        const double x = 15 + 1.5 + frame.width() / 2;
        const double y = 15 + i * cardHeight + 1.5 + frame.height() / 2;
        const QColor seen = qtest::pixel_at_mm(page, dpi, x, y);
        QVERIFY2(close_to(seen, rows[i].inFrame),
                 qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(rows[i].name), seen.name())));
    }
    // Leaves the addr table empty for the next data row.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM addr")));
}

QTEST_MAIN(TestCardLayouts)
#include "tst_card_layouts.moc"
