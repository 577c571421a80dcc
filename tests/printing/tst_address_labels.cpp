// The address labels of members in the tests' MariaDB, printed to PDF through
// the print command and read back with poppler's tools: the start cell and
// the cell flow of each family, page counts by the sheet geometry, rows that
// print no label, the five arrangements (company alone, name first), the
// office option, name and postal-code spacing, the parcel contact number;
// page pictures of every family and arrangement.
#include "pdf_reader.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "members/member_query.h"
#include "printing/labels/address_labels.h"
#include "printing/labels/label_geometry.h"
#include "printing/labels/label_printouts.h"
#include "printing/print_dispatch.h"
#include "printing/report/report_preview.h"
#include "settings/print_setup.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include "widgets/dialogs.h"

#include <functional>

using namespace quorvic;

namespace {

// Converts millimetres to PDF points at 72 points and 25.4 mm an inch, the unit pdftotext gives
// boxes in; for example, a 10 mm margin is about 28.35 pt.
double pt(double mm)
{
    return mm * 72.0 / 25.4;
}
// Converts a label design's pixels, at 96 an inch, to points by way of millimetres; for example,
// 96 px is 72 pt and the 146 px name edge is 109.5 pt.
double px_pt(double px)
{
    return pt(px * 25.4 / 96.0);
}

// Picks the PrintSetup entry that holds a mode's sheet geometry: mode 2 uses entry 1, mode 3 entry
// 2, and any other mode (8 in these tests) entry 3. Entry 0 carries the options the tests set for
// all families.
int entry_of(int mode)
{
    return mode == 2 ? 1 : mode == 3 ? 2 : 3;
}
// Column count passed to label_sheet so the test rebuilds the sheet the printout used: three for
// mode 2 and two for every other mode.
int columns_of(int mode)
{
    return mode == 2 ? 3 : 2;
}

using Member = QVariantHash;

// A member with PRN_ADR "집" and only home fields filled (ADD11, ADD12, ZIP1), so its label can
// only come from the home address.
Member home_member(const QString &name)
{
    return {{QStringLiteral("NAME"), name},
            {QStringLiteral("PRN_ADR"), QStringLiteral("집")},
            {QStringLiteral("ADD11"), QStringLiteral("서울 중구 세종대로")},
            {QStringLiteral("ADD12"), QStringLiteral("110번지")},
            {QStringLiteral("ZIP1"), QStringLiteral("04524")}};
}

// A work member that fills both home and work fields with different values, so a test can tell
// which side printed. ADD21 carries single quotes, which companyAlone compares verbatim, and ZIP2
// is expected back as "123-456".
Member work_member()
{
    return {{QStringLiteral("NAME"), QStringLiteral("홍길동")},
            {QStringLiteral("PRN_ADR"), QStringLiteral("직장")},
            {QStringLiteral("OFFICE"), QStringLiteral("한빛협동조합")},
            {QStringLiteral("BRANCH"), QStringLiteral("기획팀")},
            {QStringLiteral("DUTY"), QStringLiteral("과장")},
            {QStringLiteral("JONCHING"), QStringLiteral("님")},
            {QStringLiteral("ADD11"), QStringLiteral("집주소")},
            {QStringLiteral("ADD21"), QStringLiteral("대전 유성구 '대학로' 99")},
            {QStringLiteral("ADD22"), QStringLiteral("창업관 3층")},
            {QStringLiteral("ZIP1"), QStringLiteral("999999")},
            {QStringLiteral("ZIP2"), QStringLiteral("123456")},
            {QStringLiteral("HPHONE"), QStringLiteral("010-2222-3333")},
            {QStringLiteral("TEL1"), QStringLiteral("02-111-1111")},
            {QStringLiteral("TEL2"), QStringLiteral("042-222-2222")},
            {QStringLiteral("TEL3"), QStringLiteral("042-333-3333")}};
}

// A word's text without the blanks and control characters that embedded
// font subsets give for blanks: a spaced text comes back as one word.
QString bare(const QString &text)
{
    // Example: "김 유 신" becomes "김유신". This is how find_bare matches a name printed with blanks
    // between its syllables.
    QString out;
    for (QChar c : text) {
        if (!c.isSpace() && c.category() != QChar::Other_Control && c != QLatin1Char('?'))
            out.append(c);
    }
    return out;
}

// Returns the first word whose bare text equals `text`, or nullptr. `text` must already be bare,
// or it can never match.
const qtest::PdfWord *find_bare(const QList<qtest::PdfWord> &words, const QString &text)
{
    for (const qtest::PdfWord &w : words) {
        if (bare(w.text) == text)
            return &w;
    }
    return nullptr;
}

} // namespace

// Each test writes print options, fills the addr table, prints through print_members and inspects
// the PDF rendered from the previewed job.
class TestAddressLabels : public QObject
{
    Q_OBJECT
private slots:
    // Runs once: it needs a usable temporary folder for the PDFs, registers the label printouts
    // and catches previews instead of showing them.
    void initTestCase();
    void init();
    void cleanup();
    void startCellAndFlow_data();
    void startCellAndFlow();
    void companyAlone_data();
    void companyAlone();
    void officeOption_data();
    void officeOption();
    void nameFirst();
    void spacing_data();
    void spacing();
    void parcelContact_data();
    void parcelContact();
    void pagePictures();
    void nothingToPrint_data();
    void nothingToPrint();

private:
    void setup(const std::function<void(PrintSetup &)> &change);
    void insert(const QList<Member> &members);
    QString print(int mode, const QString &name, PrintRoute *route = nullptr);

    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    QTemporaryDir m_dir;
    QList<report::ReportJob> m_previews;
    int m_oid = 0;
};

void TestAddressLabels::initTestCase()
{
    QVERIFY(m_dir.isValid());
    register_label_printouts();
    // Every previewed job lands in m_previews; print() renders the only one it expects.
    report::set_preview_hook([this](const report::ReportJob &job) { m_previews.append(job); });
}

// Each test starts with a new TempProgramFolder and, when the database is reachable, an empty addr
// table. The tests themselves begin with QTEST_REQUIRE_DB.
void TestAddressLabels::init()
{
    m_home = std::make_unique<qtest::TempProgramFolder>();
    m_previews.clear();
    if (m_db.available())
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
}

void TestAddressLabels::cleanup()
{
    // Drops the folder, and with it the print options that setup() saved.
    m_home.reset();
}

// Load, change, save: options the change leaves alone keep their stored values. QVERIFY here only
// leaves this helper, so a failed save is logged while the calling test keeps running.
void TestAddressLabels::setup(const std::function<void(PrintSetup &)> &change)
{
    PrintSetup s;
    load_print_setup(s);
    change(s);
    QVERIFY(save_print_setup(s));
}

// Inserts each member under a new OID, with one column per hash key. Columns and values are
// appended in the same loop, so they stay paired whatever order the hash yields.
void TestAddressLabels::insert(const QList<Member> &members)
{
    for (const Member &m : members) {
        QStringList columns{QStringLiteral("OID")};
        // m_oid is never reset, so OIDs stay unique over the whole run; for example, the seventh
        // member inserted gets "t:000007".
        QVariantList values{QStringLiteral("t:%1").arg(++m_oid, 6, 10, QLatin1Char('0'))};
        for (auto it = m.begin(); it != m.end(); ++it) {
            columns << it.key();
            values << it.value();
        }
        QSqlQuery q(m_db.db());
        // One placeholder for each column; for example, three columns give "INSERT INTO addr
        // (OID,NAME,ZIP1) VALUES (?,?,?)".
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO addr (%1) VALUES (%2)")
                              .arg(columns.join(QLatin1Char(',')),
                                   QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')))));
        for (const QVariant &v : std::as_const(values))
            q.addBindValue(v);
        // A failed insert returns from the helper and skips the remaining members.
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

// Prints every member of the table in name order with the print command and
// renders the previewed job into a PDF.
QString TestAddressLabels::print(int mode, const QString &name, PrintRoute *route)
{
    // Ordering by NAME, then OID, fixes the label order that startCellAndFlow relies on: "회원002a"
    // sorts between "회원002" and "회원003".
    MemberSearch search;
    search.db = m_db.db();
    search.statement = QStringLiteral("SELECT * FROM addr ORDER BY NAME, OID");
    m_previews.clear();
    // The whole table is printed without a parent widget; the route is handed back for tests that
    // check which report was chosen.
    const PrintRoute r = print_members(nullptr, search, mode, PrintTarget::All);
    // The preview opens once the rows are in.
    QTest::qWaitFor([] { return !long_read::running(); }, 60000);
    if (route)
        *route = r;
    // Exactly one preview must have been caught; otherwise, like a failed render, the empty path
    // tells the caller that nothing printed.
    if (m_previews.size() != 1)
        return QString();
    // The PDF is named after the caller's tag, so every data row keeps its own file in the
    // temporary folder.
    const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
    if (!report::render_job_pdf(m_previews.first(), path).ok)
        return QString();
    return path;
}

// Each row gives a family, a label height in mm, one margin for all four sides, the gap between
// labels, the start cell written as skip_labels, and a member count. The 22.5 mm row with 100
// members spans several pages.
void TestAddressLabels::startCellAndFlow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("members");
    QTest::newRow("small, start 5, height 113, margins 10") << 2 << 113.0 << 10.0 << 1.0 << 5 << 30;
    QTest::newRow("small, fresh height 22.5") << 2 << 22.5 << 15.0 << 1.0 << 1 << 100;
    QTest::newRow("large, start 3, height 128") << 3 << 128.0 << 8.0 << 2.0 << 3 << 20;
    QTest::newRow("parcel, start 2") << 8 << 255.0 << 5.0 << 2.0 << 2 << 9;
    QTest::newRow("small, start 27 is the last cell") << 2 << 113.0 << 10.0 << 1.0 << 27 << 2;
}

void TestAddressLabels::startCellAndFlow()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(int, mode);
    QFETCH(double, height);
    QFETCH(double, margin);
    QFETCH(double, gap);
    QFETCH(int, start);
    QFETCH(int, members);
    // Only the entry of the printed family gets the row's geometry.
    const int entry = entry_of(mode);
    setup([&](PrintSetup &s) {
        PrintModeSetup &e = s.entries[entry];
        e.pg_top = e.pg_bottom = e.pg_left = e.pg_right = float(margin);
        e.lab_height = float(height);
        e.lab_space = float(gap);
        e.skip_labels = start;
    });
    // Members named in print order; one whose PRN_ADR is "기타" prints nothing
    // and takes no cell.
    QList<Member> rows;
    for (int i = 1; i <= members; ++i)
        rows << home_member(QStringLiteral("회원%1").arg(i, 3, 10, QLatin1Char('0')));
    // Sorts between 회원002 and 회원003 with PRN_ADR "기타". The test expects it to take no cell, so
    // 회원003 must still land in cell start + 2.
    Member other = home_member(QStringLiteral("회원002a"));
    other[QStringLiteral("PRN_ADR")] = QStringLiteral("기타");
    rows << other;
    insert(rows);
    const QString pdf = print(mode, QStringLiteral("flow-%1").arg(QTest::currentDataTag()));
    QVERIFY(!pdf.isEmpty());

    // The options are read back so the LabelSheet is built from the same stored values the
    // printout used.
    PrintSetup s;
    load_print_setup(s);
    const LabelSheet sheet = label_sheet(s.entries[entry], columns_of(mode));
    // Skipped cells plus printed members, with the "기타" row left out; for example, start 5 with 30
    // members needs room for 34 cells.
    QCOMPARE(qtest::pdf_pages(pdf), sheet.pagesFor(start - 1 + members));
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    QVERIFY(!qtest::pdf_text(pdf).contains(QStringLiteral("회원002a")));
    // The name of member i ends where the arrangement's design puts it in cell
    // start - 1 + i (address-first: 146 pixels, large 223, parcel base 253),
    // and its top keeps one distance from the top of its cell.
    const double nameRight = mode == 2 ? 146 : mode == 3 ? 223 : 253;
    double nameDrop = -1;
    // At most three pages' worth of cells are checked, which keeps the 100-member row short.
    const int checked = std::min(members, 3 * sheet.cellsPerPage());
    for (int i = 1; i <= checked; ++i) {
        const QString name = QStringLiteral("회원%1").arg(i, 3, 10, QLatin1Char('0'));
        const int cell = start - 1 + i;
        const qtest::PdfWord *w = qtest::find_word(words, name);
        // Band height is converted from pixels to mm; under 20 mm, each name is expected to be
        // absent rather than placed.
        if (sheet.bandHeightPx * 25.4 / 96 < 20) {
            // Bands lower than the name's top clip it away: nothing to find.
            QVERIFY2(!w, qPrintable(name));
            continue;
        }
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->page, sheet.pageOf(cell));
        // The name's right edge must be within 1 pt of the cell's left edge plus the design's name
        // edge; for example, in mode 2, pt(corner.x()) + 109.5 pt.
        const QPointF corner = sheet.cellTopLeftMm(cell);
        QVERIFY2(qAbs(w->box.right() - (pt(corner.x()) + px_pt(nameRight))) < 1.0,
                 qPrintable(QStringLiteral("%1: right %2").arg(name).arg(w->box.right())));
        // The first name found sets the reference drop; every later label must keep it within 0.5
        // pt, whatever its page or column.
        const double drop = w->box.top() - pt(corner.y());
        if (nameDrop < 0)
            nameDrop = drop;
        QVERIFY2(qAbs(drop - nameDrop) < 0.5, qPrintable(QStringLiteral("%1: drop %2").arg(name).arg(drop)));
    }
    // nameDrop stays at -1 when every name was clipped, and then there is no position to check.
    if (nameDrop >= 0) {
        // The first label is where the start cell is: its name sits below the
        // cell's top by the design's name top.
        const double nameTop = mode == 2 ? 65 : mode == 3 ? 70 : 105;
        // For mode 2, 65 px is 48.75 pt, so the accepted drop runs from 45.75 to 54.75 pt.
        QVERIFY2(nameDrop > px_pt(nameTop) - 3 && nameDrop < px_pt(nameTop) + 6, qPrintable(QString::number(nameDrop)));
    }
}

void TestAddressLabels::companyAlone_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("small") << 2;
    QTest::newRow("large") << 3;
    QTest::newRow("parcel") << 8;
}

// Position 3 in entry 0 is the arrangement that prints the company alone; the route's report name
// must end in "office".
void TestAddressLabels::companyAlone()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(int, mode);
    setup([&](PrintSetup &s) {
        s.entries[0].zipcode_position = 3;
        // Heights of 255 mm for parcels and 128 mm otherwise are used wherever a test reads a full
        // label.
        s.entries[entry_of(mode)].lab_height = mode == 8 ? 255 : 128;
    });
    insert({work_member()});
    PrintRoute route;
    const QString pdf = print(mode, QStringLiteral("alone-%1").arg(mode), &route);
    QVERIFY(!pdf.isEmpty());
    QVERIFY(route.report.endsWith(QLatin1String("office")));
    const QString text = qtest::pdf_text(pdf);
    // No contact person: neither the name nor the department nor the title.
    QVERIFY2(!text.contains(QStringLiteral("홍")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("기획팀")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("과장")), qPrintable(text));
    // pdf_text drops all whitespace, so "대전 유성구 '대학로' 99" compares as "대전유성구'대학로'99".
    QVERIFY(text.contains(QStringLiteral("대전유성구'대학로'99")));
    // "귀하" follows the company name on its line.
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    // pdftotext may return the company and "귀하" as one word; if not, the two must touch within 1
    // pt, with the honorific's top inside the company's height.
    const qtest::PdfWord *merged = qtest::find_word(words, QStringLiteral("한빛협동조합귀하"));
    if (!merged) {
        const qtest::PdfWord *office = qtest::find_word(words, QStringLiteral("한빛협동조합"));
        const qtest::PdfWord *honorific = qtest::find_word(words, QStringLiteral("귀하"));
        QVERIFY2(office && honorific, qPrintable(text));
        QVERIFY2(qAbs(honorific->box.left() - office->box.right()) < 1.0,
                 qPrintable(QStringLiteral("%1 / %2").arg(office->box.right()).arg(honorific->box.left())));
        QVERIFY(honorific->box.top() > office->box.top() - 1);
        QVERIFY(honorific->box.top() < office->box.bottom());
    }
}

// Each row gives a family, a zipcode_position, the no-office flag, the parts expected in order
// separated by '|', and texts that must not appear. "123-456" is work_member's ZIP2 of 123456 as
// printed.
void TestAddressLabels::officeOption_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("noOffice");
    QTest::addColumn<QString>("expected"); // texts in order, without whitespace
    QTest::addColumn<QStringList>("absent");
    const QStringList none;
    QTest::newRow("small base") << 2 << 0 << false << "123-456|대전유성구'대학로'99창업관3층|한빛협동조합기획팀|홍길동|과장님"
                                << none;
    QTest::newRow("small base, no office") << 2 << 0 << true << "123-456|대전유성구|홍길동|님"
                                           << QStringList{QStringLiteral("한빛"), QStringLiteral("기획"),
                                                          QStringLiteral("과장")};
    QTest::newRow("small company first") << 2 << 2 << false << "한빛협동조합|기획팀|대전유성구|홍길동|과장님|123-456"
                                         << none;
    QTest::newRow("small address first, no office") << 2 << 4 << true << "대전유성구|홍길동|님|123-456"
                                                    << QStringList{QStringLiteral("한빛"), QStringLiteral("기획")};
    QTest::newRow("large address first") << 3 << 4 << false << "대전유성구|창업관3층|한빛협동조합|기획팀|홍길동|과장님"
                                         << none;
    QTest::newRow("large base, no office") << 3 << 0 << true << "123-456|대전유성구|창업관3층|홍길동|님"
                                           << QStringList{QStringLiteral("한빛"), QStringLiteral("과장")};
    // Parcel labels have no office option and print the name unspaced.
    QTest::newRow("parcel base, option ignored") << 8 << 0 << true << "123456|대전유성구|한빛협동조합기획팀|홍길동|과장님"
                                                 << none;
}

void TestAddressLabels::officeOption()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(int, mode);
    QFETCH(int, position);
    QFETCH(bool, noOffice);
    QFETCH(QString, expected);
    QFETCH(QStringList, absent);
    setup([&](PrintSetup &s) {
        s.entries[0].zipcode_position = position;
        s.entries[0].no_officeinfo = noOffice;
        s.entries[entry_of(mode)].lab_height = mode == 8 ? 255 : 128;
    });
    // Built now but inserted only after the first printout, which holds work_member alone.
    Member home = home_member(QStringLiteral("이순신"));
    home[QStringLiteral("OFFICE")] = QStringLiteral("집회사");
    home[QStringLiteral("JONCHING")] = QStringLiteral("선생님");
    insert({work_member()});
    const QString pdf = print(mode, QStringLiteral("office-%1").arg(QTest::currentDataTag()));
    QVERIFY(!pdf.isEmpty());
    const QString text = qtest::pdf_text(pdf);
    // Ordered search: each part is looked for after the end of the previous match; for example,
    // "123-456" found at p makes the next search start at p + 7.
    int at = 0;
    for (const QString &part : expected.split(QLatin1Char('|'))) {
        const int found = text.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("%1 in %2").arg(part, text)));
        at = found + int(part.size());
    }
    for (const QString &part : absent)
        QVERIFY2(!text.contains(part), qPrintable(QStringLiteral("%1 in %2").arg(part, text)));

    // A home label never shows the company (small and large labels).
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
    insert({home});
    const QString homePdf = print(mode, QStringLiteral("office-home-%1").arg(QTest::currentDataTag()));
    const QString homeText = qtest::pdf_text(homePdf);
    QVERIFY2(homeText.contains(QStringLiteral("선생님")), qPrintable(homeText));
    QVERIFY2(homeText.contains(QStringLiteral("서울중구세종대로")), qPrintable(homeText));
    // Parcel rows with a non-zero position skip the company check.
    if (mode != 8 || position == 0)
        QCOMPARE(homeText.contains(QStringLiteral("집회사")), mode == 8 && position != 0);
}

// Position 1 is the name-first arrangement, tested on small labels (mode 2, entry 1) with 10 mm
// margins and a 113 mm height.
void TestAddressLabels::nameFirst()
{
    QTEST_REQUIRE_DB(m_db);
    setup([](PrintSetup &s) {
        s.entries[0].zipcode_position = 1;
        PrintModeSetup &e = s.entries[1];
        e.pg_top = e.pg_bottom = e.pg_left = e.pg_right = 10;
        e.lab_height = 113;
    });
    Member m = home_member(QStringLiteral("김유신"));
    m[QStringLiteral("JONCHING")] = QStringLiteral("귀하");
    m[QStringLiteral("ZIP1")] = QStringLiteral("654321");
    insert({m});
    const QString pdf = print(2, QStringLiteral("name-first"));
    QVERIFY(!pdf.isEmpty());
    PrintSetup s;
    load_print_setup(s);
    // Three columns match mode 2, so columnWidthMm gives the first cell's right edge.
    const LabelSheet sheet = label_sheet(s.entries[1], 3);
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    // The spaced name top left at 8 pixels, the honorific right after it.
    const qtest::PdfWord *name = find_bare(words, QStringLiteral("김유신"));
    const qtest::PdfWord *honorific = find_bare(words, QStringLiteral("귀하"));
    // When the name and honorific come back as one word, the same word stands for both, and the
    // adjacency check below is skipped.
    if (!name) {
        name = find_bare(words, QStringLiteral("김유신귀하"));
        honorific = name;
    }
    QVERIFY(name && honorific);
    // A spaced three-syllable name is longer than three characters once pdftotext returns its
    // blanks.
    QVERIFY2(name->text.size() > 3, "the name is spaced");
    // Left edge at the 10 mm margin plus 8 px: 28.35 + 6 = 34.35 pt, within 1 pt.
    QVERIFY2(qAbs(name->box.left() - (pt(10) + px_pt(8))) < 1.0, qPrintable(QString::number(name->box.left())));
    if (honorific != name)
        QVERIFY2(qAbs(honorific->box.left() - name->box.right()) < 1.0, "honorific after the name");
    // The top must lie within the cell's first 30 px, above 28.35 + 22.5 = 50.85 pt.
    QVERIFY(honorific->box.top() < pt(10) + px_pt(30));
    // The postal code bottom right, 15 pixels from the cell's right edge.
    const qtest::PdfWord *zip = find_bare(words, QStringLiteral("654-321"));
    QVERIFY(zip);
    // The first cell starts at the 10 mm left margin, so its right edge is the margin plus one
    // column width.
    const double cellRight = pt(10 + sheet.columnWidthMm);
    QVERIFY2(qAbs(zip->box.right() - (cellRight - px_pt(15))) < 1.0, qPrintable(QString::number(zip->box.right())));
    // The postal code sits below 75 px into the cell, at more than 28.35 + 56.25 = 84.6 pt.
    QVERIFY(zip->box.top() > pt(10) + px_pt(75));
    QVERIFY(qtest::pdf_text(pdf).contains(QStringLiteral("654-321")));
}

// Each row gives a family, the name_space option, the stored name and ZIP1, whether the printed
// name should be longer (spaced), and the expected postal text. "123456" becomes "123-456" on
// small and large labels, while "12345" and "000-000" print as stored. An empty zipText skips the
// postal check.
void TestAddressLabels::spacing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("nameSpace");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<bool>("spacedName");
    QTest::addColumn<QString>("zipText");
    QTest::newRow("small, three syllables spaced") << 2 << true << "홍길동" << "123456" << true << "123-456";
    QTest::newRow("small, name_space 0 prints as stored") << 2 << false << "홍길동" << "123456" << false
                                                           << "123-456";
    QTest::newRow("large, three syllables spaced") << 3 << true << "홍길동" << "000-000" << true << "000-000";
    QTest::newRow("large, four syllables unchanged") << 3 << true << "남궁민수" << "12345" << false << "12345";
    QTest::newRow("small, latin unchanged") << 2 << true << "Kim" << "" << false << "";
    QTest::newRow("parcel, never spaced") << 8 << true << "홍길동" << "123456" << false << "123456";
}

void TestAddressLabels::spacing()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(int, mode);
    QFETCH(bool, nameSpace);
    QFETCH(QString, name);
    QFETCH(QString, zip);
    QFETCH(bool, spacedName);
    QFETCH(QString, zipText);
    setup([&](PrintSetup &s) {
        s.entries[0].name_space = nameSpace;
        s.entries[0].zipcode_position = 0;
        s.entries[entry_of(mode)].lab_height = mode == 8 ? 255 : 128;
    });
    Member m = home_member(name);
    m[QStringLiteral("ZIP1")] = zip;
    insert({m});
    const QString pdf = print(mode, QStringLiteral("spacing-%1").arg(QTest::currentDataTag()));
    QVERIFY(!pdf.isEmpty());
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    QStringList all;
    for (const qtest::PdfWord &w : words)
        all << w.text;
    const QString seen = all.join(QLatin1Char('|'));
    const qtest::PdfWord *printedName = find_bare(words, bare(name));
    QVERIFY2(printedName, qPrintable(seen));
    // Spacing is detected by length only: the printed word is longer than the stored name when
    // blanks or control characters were set between the syllables.
    QCOMPARE(printedName->text.size() > name.size(), spacedName);
    if (zipText.isEmpty())
        return;
    const qtest::PdfWord *printedZip = find_bare(words, zipText);
    QVERIFY2(printedZip, qPrintable(seen));
    // The postal code is expected spaced on every family except parcels.
    QCOMPARE(printedZip->text.size() > zipText.size(), mode != 8);
}

// Each row gives PRN_ADR, TEL2, a zipcode_position and the number expected after the mobile
// number. The "직" row expects a TEL2 of only blanks to fall through to TEL3, like an empty one.
void TestAddressLabels::parcelContact_data()
{
    QTest::addColumn<QString>("prnAdr");
    QTest::addColumn<QString>("tel2");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("contact");
    QTest::newRow("work, TEL2") << "직장" << "042-222-2222" << 0 << "042-222-2222";
    QTest::newRow("work, empty TEL2 shows TEL3") << "직장" << "" << 0 << "042-333-3333";
    QTest::newRow("work, blank TEL2 shows TEL3") << "직" << "   " << 4 << "042-333-3333";
    QTest::newRow("work, company first") << "직장" << "" << 2 << "042-333-3333";
    QTest::newRow("home shows TEL1") << "집" << "042-222-2222" << 0 << "02-111-1111";
    QTest::newRow("home, company first") << "집" << "" << 2 << "02-111-1111";
    QTest::newRow("home, company alone") << "집" << "" << 3 << "02-111-1111";
}

// Parcel labels only: the contact line must read "연락번호:" then HPHONE, a slash and the expected
// number, with whitespace removed.
void TestAddressLabels::parcelContact()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(QString, prnAdr);
    QFETCH(QString, tel2);
    QFETCH(int, position);
    QFETCH(QString, contact);
    setup([&](PrintSetup &s) { s.entries[0].zipcode_position = position; });
    Member m = work_member();
    m[QStringLiteral("PRN_ADR")] = prnAdr;
    m[QStringLiteral("TEL2")] = tel2;
    insert({m});
    const QString pdf = print(8, QStringLiteral("parcel-%1").arg(QTest::currentDataTag()));
    QVERIFY(!pdf.isEmpty());
    const QString text = qtest::pdf_text(pdf);
    QVERIFY2(text.contains(QStringLiteral("연락번호:010-2222-3333/") + contact), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("MEMO")) || text.contains(QStringLiteral("M")));
    // A home label carries the member's honorific, also with the company alone.
    if (prnAdr == QLatin1String("집"))
        QVERIFY2(text.contains(QStringLiteral("님")), qPrintable(text));
}

// Renders page pictures of four members (two work ones, one without a branch and with a five-digit
// ZIP2, and two home ones) for each family and arrangement, each starting at cell 2. Margins are
// set to 8 mm except on parcels.
void TestAddressLabels::pagePictures()
{
    QTEST_REQUIRE_DB(m_db);
    QList<Member> rows;
    rows << work_member();
    Member noBranch = work_member();
    noBranch[QStringLiteral("NAME")] = QStringLiteral("강감찬");
    noBranch[QStringLiteral("BRANCH")] = QString();
    noBranch[QStringLiteral("ZIP2")] = QStringLiteral("54321");
    rows << noBranch;
    Member home = home_member(QStringLiteral("유관순"));
    home[QStringLiteral("JONCHING")] = QStringLiteral("귀하");
    home[QStringLiteral("TEL1")] = QStringLiteral("031-555-5555");
    rows << home << home_member(QStringLiteral("을지문덕"));
    insert(rows);
    const struct
    {
        int mode;
        int positions;
        double height;
    } families[] = {{2, 5, 113}, {3, 5, 128}, {8, 4, 255}};
    for (const auto &f : families) {
        for (int position = 0; position < f.positions; ++position) {
            setup([&](PrintSetup &s) {
                s.entries[0].zipcode_position = position;
                PrintModeSetup &e = s.entries[entry_of(f.mode)];
                e.lab_height = float(f.height);
                e.skip_labels = 2;
                if (f.mode != 8)
                    e.pg_top = e.pg_bottom = e.pg_left = e.pg_right = 8;
            });
            const QString name = QStringLiteral("labels-mode%1-position%2").arg(f.mode).arg(position);
            const QString pdf = print(f.mode, name);
            QVERIFY(!pdf.isEmpty());
            QProcess p;
            // With -singlefile, pdftoppm appends ".png" to the stem, which is why the check below
            // looks for name + ".png".
            p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                                 QStringLiteral("-singlefile"), pdf, qtest::shot_path(name)});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
            QVERIFY(QFile::exists(qtest::shot_path(name + QStringLiteral(".png"))));
        }
    }
}

// Members none of whom has an address, through the member list's query
// (which gives no label address to a member without one, nor a cooperative
// with one), as a first member is typed (the name and the phones): no
// preview of an empty sheet, the user is told that no member has an
// address. A search that finds no member is told there is nothing to
// print; one member with an address is previewed.
void TestAddressLabels::nothingToPrint_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withoutAddress");
    QTest::addColumn<bool>("oneWithAddress");
    QTest::addColumn<QString>("told");
    // Each row gives a family, whether members without an address are stored, whether one member
    // with an address is added, and the single message expected; an empty message means one
    // preview and no message.
    QTest::newRow("small, none") << 2 << true << false << kNoMemberWithAddress;
    QTest::newRow("large, none") << 3 << true << false << kNoMemberWithAddress;
    QTest::newRow("parcel, none") << 8 << true << false << kNoMemberWithAddress;
    QTest::newRow("small, no member found") << 2 << false << false << kNothingToPrint;
    QTest::newRow("small, one of them") << 2 << true << true << QString();
}

void TestAddressLabels::nothingToPrint()
{
    QTEST_REQUIRE_DB(m_db);
    QFETCH(int, mode);
    QFETCH(bool, withoutAddress);
    QFETCH(bool, oneWithAddress);
    QFETCH(QString, told);
    // Clears the messages recorded so far, so the comparison sees only this print's.
    dialogs::reset();
    QList<Member> rows;
    // Two members with only a name and a mobile number; one name carries an apostrophe.
    if (withoutAddress)
        for (const QString &name : {QStringLiteral("주소없음"), QStringLiteral("O'Brien 없음")})
            rows << Member{{QStringLiteral("NAME"), name}, {QStringLiteral("HPHONE"), QStringLiteral("010)1234-5678")}};
    if (oneWithAddress)
        rows << Member{{QStringLiteral("NAME"), QStringLiteral("주소있음")},
                       {QStringLiteral("ADDR"), QStringLiteral("서울시 중구 세종대로 1")}};
    insert(rows);
    MemberSearch search;
    search.db = m_db.db();
    // Uses the member list's own select line instead of SELECT *, so the address columns are
    // whatever that query derives.
    search.statement = member_select_line(m_db.db()) + QStringLiteral("FROM addr ORDER BY NAME, OID");
    m_previews.clear();
    const PrintRoute route = print_members(nullptr, search, mode, PrintTarget::All);
    // The route is a layout print in every row; whether a preview appears is settled only once the
    // read ends.
    QCOMPARE(route.kind, PrintRoute::Kind::Layout);
    QVERIFY(QTest::qWaitFor([] { return !long_read::running(); }, 60000));
    if (told.isEmpty()) {
        QCOMPARE(m_previews.size(), 1);
        QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QLatin1Char('|'))));
    } else {
        QCOMPARE(m_previews.size(), 0);
        QCOMPARE(dialogs::messages(), QStringList{told});
    }
}

QTEST_MAIN(TestAddressLabels)
#include "tst_address_labels.moc"
