// The member lists and cards as the print command prints them from a member
// search on the tests' MariaDB, read back from PDF: the detail sheet (three
// members a page, the identity number masked without the right, the SEX and
// BIRTHCHK print rules, the Tahoma heading), the telephone list (title 1 and
// the office caption in the setup's font), the list with addresses, and the
// marked rows of every layout in query order.
#include "pdf_layout.h"
#include "pdf_reader.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "printing/list_layouts.h"
#include "printing/print_dispatch.h"
#include "printing/report/report_preview.h"
#include "settings/print_setup.h"
#include "widgets/dialogs.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvic;

namespace {

// Seven members: their codes for the print rules, and who is marked.
struct Member
{
    // The number builds each member's name, OID, identity number, phones, office and address line,
    // so the test can find a member's values again in any printed layout.
    int n;
    // The raw SEX and BIRTHCHK codes are stored as given, including empty, Latin and Hangul
    // values.
    const char *sex;
    const char *birthchk;
    bool marked;
    // These are the texts the detail sheet must print for the codes above. They follow the rules
    // printRules checks: only "+" and "남" give (남), and only "+" gives (양).
    const char *sexText;
    const char *calendarText;
};
// Members 2, 5 and 6 are marked. Seven members at three a page give pages of 3, 3 and 1, so member
// 7 stands alone on page 3.
constexpr Member kMembers[] = {
    {1, "+", "+", false, "(남)", "(양)"}, {2, "", "", true, "(여)", "(음)"},
    {3, "남", "-", false, "(남)", "(음)"}, {4, "여", "+", false, "(여)", "(양)"},
    {5, "F", "x", true, "(여)", "(음)"},  {6, "+", "", true, "(남)", "(음)"},
    {7, "-", "+", false, "(여)", "(양)"},
};

// Every name starts with 회원, which is what the search's LIKE '회원%' matches. The numbers are single
// digits, so ORDER BY NAME gives the order of n.
QString member_name(int n)
{
    return QStringLiteral("회원%1").arg(n);
}

// For n = 3 this gives "900103-1234567". The shared tail 1234567 is what must vanish when the
// number is masked.
QString id_number(int n)
{
    return QStringLiteral("90010%1-1234567").arg(n);
}

} // namespace

// All tests share one database, data module and program folder, set up once in initTestCase.
// Per-test state is reset in init and cleanup.
class TestListLayouts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void detailSheet_data();
    void detailSheet();
    void phoneListHeadingInSetupFont();
    void markedRowsInQueryOrder_data();
    void markedRowsInQueryOrder();
    void printRules_data();
    void printRules();

private:
    // mode picks the layout and target picks all or marked rows. tag names the PDF and its
    // screenshot.
    QString print(int mode, PrintTarget target, const QString &tag);
    void saveSetup(const QString &font, const QString &bottom);

    // Holds system/prnsetup.ini, which init deletes and saveSetup writes.
    qtest::TempProgramFolder m_home;
    qtest::TestDatabase m_db;
    qtest::ConnectedDataModule m_dm;
    QTemporaryDir m_dir;
    // Filled by the preview hook instead of showing a preview; print reads the single job it
    // expects here.
    QList<report::ReportJob> m_previews;
};

void TestListLayouts::initTestCase()
{
    // The data module is opened before layouts are registered and the preview hook is set.
    QVERIFY(m_dir.isValid());
    QTEST_REQUIRE_DB(m_db);
    QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
    register_list_and_card_layouts();
    report::set_preview_hook([this](const report::ReportJob &job) { m_previews.append(job); });

    // Clearing addr leaves only the seven members and the row added below.
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
    QSqlQuery q(m_db.db());
    // The fifteen ? placeholders are bound by position. The addBindValue calls in the loop must
    // follow the column order OID, SELEC, NAME, NAMECODE, SEX, BIRTHCHK, JUMINNO, HPHONE, TEL1,
    // TEL2, TEL3, FAX2, OFFICE, EMAIL, ADD12. EXTSTR1 holds LIKE wildcards and a doubled quote,
    // which read back as 메모%_'.
    QVERIFY(q.prepare(QStringLiteral(
        "INSERT INTO addr (OID, SELEC, NAME, NAMECODE, SEX, BIRTHDAY, BIRTHCHK, JUMINNO, HPHONE, TEL1, TEL2, TEL3, "
        "TEL301, FAX2, OFFICE, BRANCH, DUTY, EMAIL, ZIP1, ADD11, ADD12, ZIP2, ADD21, ADD22, EXTSTR1, WDATE) "
        "VALUES (?, ?, ?, ?, ?, '1990-01-01', ?, ?, ?, ?, ?, ?, '123', ?, ?, '기획부', '과장', ?, '04524', "
        "'서울 중구', ?, '06236', '서울 강남구', '테헤란로 1', '메모%_''', '2026-03-01')")));
    // Inserted backwards; the search orders them by name.
    for (int i = int(std::size(kMembers)) - 1; i >= 0; --i) {
        const Member &m = kMembers[i];
        // The number is zero-padded to six digits: n = 3 gives 260301:090000:000003.
        q.addBindValue(QStringLiteral("260301:090000:%1").arg(m.n, 6, 10, QLatin1Char('0')));
        // ☞ in SELEC marks a row for PrintTarget::Marked. Unmarked rows get an empty string.
        q.addBindValue(m.marked ? QStringLiteral("☞") : QStringLiteral(""));
        q.addBindValue(member_name(m.n));
        q.addBindValue(QStringLiteral("K-%1").arg(m.n));
        q.addBindValue(QString::fromUtf8(m.sex));
        q.addBindValue(QString::fromUtf8(m.birthchk));
        q.addBindValue(id_number(m.n));
        // n becomes the last digit, so member 3's mobile is 010-2000-0003.
        q.addBindValue(QStringLiteral("010-2000-000%1").arg(m.n));
        q.addBindValue(QStringLiteral("02-300-000%1").arg(m.n));
        q.addBindValue(QStringLiteral("02-400-000%1").arg(m.n));
        q.addBindValue(QStringLiteral("02-500-000%1").arg(m.n));
        q.addBindValue(QStringLiteral("02-600-000%1").arg(m.n));
        // The office value carries single quotes to check that quoting survives into print.
        q.addBindValue(QStringLiteral("조합%1 'A'").arg(m.n));
        q.addBindValue(QStringLiteral("m%1@example.org").arg(m.n));
        q.addBindValue(QStringLiteral("%1번지").arg(m.n));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Outside the search.
    QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, SELEC, NAME) VALUES ('x1', '☞', 'O''Brien')")));
}

void TestListLayouts::init()
{
    // Each test starts with no dialog messages, no previews, the default print setup and no right
    // to see full identity numbers. Titles are reloaded because the phone list test changes one.
    dialogs::reset();
    m_previews.clear();
    QFile::remove(m_home.filePath(QStringLiteral("system/prnsetup.ini")));
    m_dm->settings().user.HIDDENSHOW = 0;
    load_print_titles(m_dm->printTitles());
}

void TestListLayouts::cleanup()
{
    // Undoes the OFFICE caption that phoneListHeadingInSetupFont puts into entry 0.
    m_dm->settings().fieldCaptions = FieldCaptionTable();
}

void TestListLayouts::saveSetup(const QString &font, const QString &bottom)
{
    // The setup is loaded first so that only entry 0's label font and bottom text change. The
    // other entries keep their values.
    PrintSetup setup;
    load_print_setup(setup);
    setup.entries[0].lab_font_name = font;
    setup.entries[0].prn_bottom_txt = bottom;
    QVERIFY(save_print_setup(setup));
}

// Prints the search through the print command and renders its preview's
// job to a PDF; the path, or empty when nothing was previewed.
QString TestListLayouts::print(int mode, PrintTarget target, const QString &tag)
{
    // One search serves every test, which keeps the row order the same for every layout.
    MemberSearch search;
    search.db = m_db.db();
    search.statement = QStringLiteral("SELECT * FROM addr WHERE NAME LIKE ? ORDER BY NAME");
    search.binds = {QStringLiteral("회원%")};
    m_previews.clear();
    // No parent widget is given. When the route is not a layout print, the function returns an
    // empty path below.
    const PrintRoute route = print_members(nullptr, search, mode, target);
    // The preview opens once the rows are in.
    QTest::qWaitFor([] { return !long_read::running(); }, 60000);
    // Anything but exactly one preview counts as failure, so a second or missing job is caught.
    if (route.kind != PrintRoute::Kind::Layout || m_previews.size() != 1)
        return {};
    const QString pdf = m_dir.filePath(tag + QStringLiteral(".pdf"));
    if (!report::render_job_pdf(m_previews.first(), pdf).ok)
        return {};
    // A picture of the first page, to look at.
    qtest::pdf_page_image(pdf, 1, 100).save(qtest::shot_path(tag + QStringLiteral(".png")));
    return pdf;
}

void TestListLayouts::detailSheet_data()
{
    QTest::addColumn<bool>("mayShowFull");
    // HIDDENSHOW is set from this column before printing.
    QTest::newRow("without the right") << false;
    QTest::newRow("with the right") << true;
}

void TestListLayouts::detailSheet()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(bool, mayShowFull);
    m_dm->settings().user.HIDDENSHOW = mayShowFull ? 1 : 0;
    saveSetup(QStringLiteral("굴림체"), QStringLiteral("센터 '하단' 문구"));
    const QString pdf = print(0, PrintTarget::All, mayShowFull ? QStringLiteral("qrPrnmode1_full")
                                                               : QStringLiteral("qrPrnmode1"));
    QVERIFY(!pdf.isEmpty());
    // Seven members at three a page: 3 + 3 + 1 = 3 pages.
    QCOMPARE(qtest::pdf_pages(pdf), 3);
    QVERIFY(dialogs::messages().isEmpty());

    const QString text = qtest::pdf_text(pdf);
    QVERIFY(!text.contains(QStringLiteral("O'Brien")));
    for (int page = 1; page <= 3; ++page) {
        const QString pageText = qtest::pdf_text(pdf, page);
        QVERIFY(pageText.contains(QStringLiteral("등록자상세리스트(3명씩)")));
        // The date is read from Clock, so an override of today would change the expected text.
        QVERIFY(pageText.contains(QStringLiteral("출력일자:") + Clock::today().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(pageText.contains(QStringLiteral("PageNo.%1").arg(page)));
        // The expected text is the saved bottom text with its spaces removed; the PDF text is
        // compared without them.
        QVERIFY(pageText.contains(QStringLiteral("센터'하단'문구")));
    }
    QVERIFY(qtest::pdf_text(pdf, 3).contains(member_name(7)));
    QVERIFY(!qtest::pdf_text(pdf, 3).contains(member_name(6)));

    // Each member's lines lie between his name and the next member's.
    const QString lines = qtest::pdf_lines(pdf).join(u'|');
    for (const Member &m : kMembers) {
        const qsizetype from = lines.indexOf(QStringLiteral("[이름]") + member_name(m.n));
        QVERIFY2(from >= 0, qPrintable(lines));
        // The last member's range runs to the end of the text.
        qsizetype to = m.n < 7 ? lines.indexOf(QStringLiteral("[이름]") + member_name(m.n + 1)) : lines.size();
        QVERIFY(to > from);
        const QString own = lines.mid(from, to - from);
        QVERIFY2(own.contains(QStringLiteral("성별:") + QString::fromUtf8(m.sexText)), qPrintable(own));
        QVERIFY2(own.contains(QStringLiteral("1990-01-01") + QString::fromUtf8(m.calendarText)), qPrintable(own));
        // The masked form comes from id_number_display itself, so this check follows that
        // function's masking.
        const QString shown = mayShowFull ? id_number(m.n) : id_number_display(id_number(m.n), false);
        QVERIFY2(own.contains(QStringLiteral("주민No") + shown), qPrintable(own));
        QVERIFY(own.contains(QStringLiteral("[관리번호]K-%1").arg(m.n)));
        QVERIFY(own.contains(QStringLiteral("04524,서울중구%1번지").arg(m.n)));
        QVERIFY(own.contains(QStringLiteral("대표02-500-000%1(교환)123").arg(m.n)));
        QVERIFY(own.contains(QStringLiteral("사용자메모%_'")));
    }
    // The full number never shows without the right.
    QCOMPARE(text.contains(QStringLiteral("1234567")), mayShowFull);
    // The heading is set in Tahoma's stand-in; the rest in the setup's font.
    const QString fonts = qtest::pdf_fonts(pdf);
    QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));
    QVERIFY2(fonts.contains(QStringLiteral("NanumGothicCoding")), qPrintable(fonts));
}

void TestListLayouts::phoneListHeadingInSetupFont()
{
    QTEST_REQUIRE_DB(m_db);
    saveSetup(QStringLiteral("바탕체"), QStringLiteral("하단"));
    // Title 1 is the telephone list's title; mode 1 prints that layout.
    m_dm->printTitles().titles[1] = QStringLiteral("조합원 연락처 (2026)");
    // Entry 0 maps OFFICE to 소속조합, which becomes the last column heading checked below.
    m_dm->settings().fieldCaptions.entries[0] = {QStringLiteral("OFFICE"), QStringLiteral("소속조합")};
    const QString pdf = print(1, PrintTarget::All, QStringLiteral("qrPrnMode2"));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(qtest::pdf_pages(pdf), 1);
    const QString text = qtest::pdf_lines(pdf).join(u'|');
    QVERIFY2(text.contains(QStringLiteral("조합원연락처(2026)")), qPrintable(text));
    // The column headings run together with no spaces, ending in the caption set above.
    QVERIFY2(text.contains(QStringLiteral("이름관리번호휴대폰전화(집)직통(회사)대표전화팩스소속조합")), qPrintable(text));
    // Member 1's row is name, code, mobile, home, direct, main, fax and office run together.
    QVERIFY2(text.contains(QStringLiteral("회원1K-1010-2000-000102-300-000102-400-000102-500-000102-600-0001조합1'A'")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("하단")));
    // Every text, the heading included, in the setup's font.
    const QString fonts = qtest::pdf_fonts(pdf);
    QVERIFY2(fonts.contains(QStringLiteral("NanumMyeongjo")), qPrintable(fonts));
    for (const char *other : {"NanumGothic", "DejaVu"})
        QVERIFY2(!fonts.contains(QLatin1String(other)), qPrintable(fonts));
    // The numbers stand at the right of their columns: the mobile number's
    // column ends 225 of 681 design pixels into the 180 mm band, 1 mm inset.
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    const qtest::PdfWord *mobile = qtest::find_word(words, QStringLiteral("010-2000-0001"));
    QVERIFY(mobile);
    // 225 × 180 / 681 ≈ 59.47 mm. From the band's left edge at 15 mm and with 1 mm inset, that is
    // 73.47 mm ≈ 208.3 pt.
    const double right = report::mm_to_points(15 + 225.0 * 180 / 681 - 1);
    // A 3 pt tolerance is about 1 mm.
    QVERIFY2(std::abs(mobile->box.right() - right) < 3, qPrintable(QString::number(mobile->box.right())));
}

void TestListLayouts::markedRowsInQueryOrder_data()
{
    QTest::addColumn<int>("mode");
    // Each printed member shows this text once. The telephone list has none, so its count is
    // skipped.
    QTest::addColumn<QString>("mark"); // a text each printed member shows
    QTest::newRow("detail sheet") << 0 << "[이름]";
    QTest::newRow("telephone list") << 1 << "";
    QTest::newRow("card with addresses") << 6 << "E-Mail:";
    QTest::newRow("list with addresses") << 7 << "FAX:";
    QTest::newRow("card") << 9 << "전화(자택)";
}

void TestListLayouts::markedRowsInQueryOrder()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(int, mode);
    QFETCH(QString, mark);
    const QString pdf = print(mode, PrintTarget::Marked, QStringLiteral("marked-%1").arg(mode));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(qtest::pdf_pages(pdf), 1);
    const QString text = qtest::pdf_text(pdf);
    // Each marked member must be found at or after the previous one. That holds 회원2, 회원5 and 회원6
    // to query order, and the unmarked members must be absent.
    qsizetype at = 0;
    for (const Member &m : kMembers) {
        const qsizetype found = text.indexOf(member_name(m.n));
        if (!m.marked) {
            QVERIFY2(found < 0, qPrintable(member_name(m.n)));
            continue;
        }
        QVERIFY2(found >= at, qPrintable(member_name(m.n)));
        at = found;
    }
    QVERIFY(!text.contains(QStringLiteral("O'Brien")));
    if (!mark.isEmpty())
        QCOMPARE(text.count(mark), 3);
}

void TestListLayouts::printRules_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("calendar");
    QTest::newRow("+") << "+" << "(남)" << "(양)";
    QTest::newRow("남") << "남" << "(남)" << "(음)";
    QTest::newRow("empty") << "" << "(여)" << "(음)";
    // A leading blank makes " +" fall back to (여) and (음), so values are not trimmed.
    QTest::newRow("blank plus") << " +" << "(여)" << "(음)";
    QTest::newRow("여") << "여" << "(여)" << "(음)";
}

void TestListLayouts::printRules()
{
    QFETCH(QString, value);
    QFETCH(QString, sex);
    QFETCH(QString, calendar);
    // The same value is fed to both rules; each row gives the expected sex text and calendar text.
    QCOMPARE(sex_print_text(value), sex);
    QCOMPARE(birth_calendar_print_text(value), calendar);
}

QTEST_MAIN(TestListLayouts)
#include "tst_list_layouts.moc"
