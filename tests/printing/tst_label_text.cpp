// The label texts and the sheet geometry without a printer: name spacing,
// postal-code spacing, the home/work choice of PRN_ADR, the sender-label
// cells with their byte cuts, and where the cells of a sheet fall.
#include "printing/labels/label_geometry.h"
#include "printing/labels/label_text.h"

#include "base/codepage.h"

#include <QTest>

#include <limits>

using namespace quorvic;

// Lets LabelAddress be used as a data column.
Q_DECLARE_METATYPE(quorvic::LabelAddress)

class TestLabelText : public QObject
{
    Q_OBJECT
private slots:
    void spaceName_data();
    void spaceName();
    void spacedZipcode_data();
    void spacedZipcode();
    void labelAddress_data();
    void labelAddress();
    void senderCells_data();
    void senderCells();
    void senderCutsNeverSplit();
    void sheetCells_data();
    void sheetCells();
    void bandPixels_data();
    void bandPixels();
};

// These rows expect spacing only for exactly three Hangul or hanja letters: two blanks after the
// first and one after the second. Three Latin letters, two or four syllables, a mixed name and a
// name that already has a blank stay as they are.
void TestLabelText::spaceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spaced");
    QTest::newRow("three syllables") << "홍길동" << "홍  길 동";
    QTest::newRow("two syllables") << "홍길" << "홍길";
    QTest::newRow("four syllables") << "남궁민수" << "남궁민수";
    QTest::newRow("latin six letters") << "Brenda" << "Brenda";
    QTest::newRow("latin three letters") << "Kim" << "Kim";
    QTest::newRow("two syllables and a letter") << "홍길A" << "홍길A";
    QTest::newRow("three hanja") << "洪吉童" << "洪  吉 童";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank between") << "홍 길" << "홍 길";
}

void TestLabelText::spaceName()
{
    QFETCH(QString, name);
    QFETCH(QString, spaced);
    QCOMPARE(space_name(name), spaced);
}

// Only digits count here. Six digits print as 3 + 3 around a spaced hyphen, any other count is
// spaced digit by digit, and a code with no digit gives an empty string; outer blanks are dropped.
void TestLabelText::spacedZipcode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("printed");
    QTest::newRow("six digits") << "123456" << "1 2 3 - 4 5 6";
    QTest::newRow("six with hyphen") << "123-456" << "1 2 3 - 4 5 6";
    QTest::newRow("stored default") << "000-000" << "0 0 0 - 0 0 0";
    QTest::newRow("five digits") << "12345" << "1 2 3 4 5";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letters only") << "abc" << "";
    QTest::newRow("seven digits") << "1234567" << "1 2 3 4 5 6 7";
    QTest::newRow("blanks around") << " 06236 " << "0 6 2 3 6";
}

void TestLabelText::spacedZipcode()
{
    QFETCH(QString, code);
    QFETCH(QString, printed);
    QCOMPARE(spaced_zipcode(code), printed);
}

// 집 and 집주소 both give Home and 직장 gives Work; anything else, including a leading blank or Latin
// text, gives None.
void TestLabelText::labelAddress_data()
{
    QTest::addColumn<QString>("prnAdr");
    QTest::addColumn<LabelAddress>("kind");
    QTest::newRow("집") << "집" << LabelAddress::Home;
    QTest::newRow("집주소") << "집주소" << LabelAddress::Home;
    QTest::newRow("직장") << "직장" << LabelAddress::Work;
    QTest::newRow("기타") << "기타" << LabelAddress::None;
    QTest::newRow("empty") << "" << LabelAddress::None;
    QTest::newRow("blank first") << " 집" << LabelAddress::None;
    QTest::newRow("latin") << "home" << LabelAddress::None;
}

void TestLabelText::labelAddress()
{
    QFETCH(QString, prnAdr);
    QFETCH(LabelAddress, kind);
    QCOMPARE(label_address_of(prnAdr), kind);
}

// skip is the cell to start in, so skip - 1 empty cells come first, none for 0 or 1. Then come
// copies filled cells, none for zero or negative copies. Starting at cell 3 with five copies gives
// 2 + 5 = 7 cells.
void TestLabelText::senderCells_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("empty");
    QTest::addColumn<int>("filled");
    QTest::newRow("start 1, one copy") << 1 << 1 << 0 << 1;
    QTest::newRow("start 3, five copies") << 3 << 5 << 2 << 5;
    QTest::newRow("start 0 counts as 1") << 0 << 2 << 0 << 2;
    QTest::newRow("no copies: only the empty cells") << 4 << 0 << 3 << 0;
    QTest::newRow("negative copies") << 2 << -3 << 1 << 0;
}

void TestLabelText::senderCells()
{
    QFETCH(int, skip);
    QFETCH(int, copies);
    QFETCH(int, empty);
    QFETCH(int, filled);
    SenderLabel label;
    label.name = QStringLiteral("가나다라마바사아자차카"); // 11 syllables, 22 bytes
    // Quotes, % and _ must come through unchanged.
    label.addr1 = QStringLiteral("서울 '중구' 세종대로 110");
    label.addr2 = QStringLiteral("3층 %_");
    label.sosok = QStringLiteral("협동조합지원센터");
    label.jonching = QStringLiteral("보냄");
    label.zipcode = QStringLiteral("000-000");
    label.copys = copies;
    const QList<QVariantHash> cells = sender_label_cells(label, skip);
    QCOMPARE(cells.size(), empty + filled);
    for (int i = 0; i < cells.size(); ++i) {
        const QVariantHash &cell = cells.at(i);
        // Every cell has the same seven keys, and rxmdbMode is always empty.
        QCOMPARE(cell.size(), 7);
        QCOMPARE(cell.value(QStringLiteral("rxmdbMode")).toString(), QString());
        // The leading empty cells hold only empty values.
        if (i < empty) {
            for (auto it = cell.begin(); it != cell.end(); ++it)
                QVERIFY2(it.value().toString().isEmpty(), qPrintable(it.key()));
            continue;
        }
        // The name is cut to 20 bytes: ten syllables.
        QCOMPARE(cell.value(QStringLiteral("rxmdbName")).toString(), QStringLiteral("가나다라마바사아자차"));
        QCOMPARE(cell.value(QStringLiteral("rxmdbAddr1")).toString(), label.addr1);
        QCOMPARE(cell.value(QStringLiteral("rxmdbAddr2")).toString(), label.addr2);
        QCOMPARE(cell.value(QStringLiteral("rxmdbSosok")).toString(), label.sosok);
        QCOMPARE(cell.value(QStringLiteral("rxmdbJonching")).toString(), label.jonching);
        QCOMPARE(cell.value(QStringLiteral("rxmdbZipcode")).toString(), label.zipcode);
    }
}

void TestLabelText::senderCutsNeverSplit()
{
    // Odd byte counts fall inside a syllable: the cut stops before it.
    SenderLabel label;
    label.name = QStringLiteral("a가나다라마바사아자차카"); // 1 + 22 bytes
    label.jonching = QStringLiteral("귀하귀하귀하"); // 12 bytes, field 10
    label.zipcode = QStringLiteral("우편번호"); // 8 bytes, field 7
    label.sosok = QString(31, QLatin1Char('x'));
    label.addr1 = QString(30, QChar(0xAC00)); // 60 bytes, field 55
    const QVariantHash cell = sender_label_cells(label, 1).first();
    // The name limit is 20 bytes: a plus nine syllables is 19 bytes, and a tenth syllable would
    // make 21.
    QCOMPARE(cell.value(QStringLiteral("rxmdbName")).toString(), QStringLiteral("a가나다라마바사아자"));
    // 12 bytes cut to fit 10 leave five whole syllables.
    QCOMPARE(cell.value(QStringLiteral("rxmdbJonching")).toString(), QStringLiteral("귀하귀하귀"));
    // A fourth syllable would need bytes 7 and 8 of a 7-byte field, so three syllables remain.
    QCOMPARE(cell.value(QStringLiteral("rxmdbZipcode")).toString(), QStringLiteral("우편번"));
    // Single-byte letters are cut exactly at 30.
    QCOMPARE(cell.value(QStringLiteral("rxmdbSosok")).toString(), QString(30, QLatin1Char('x')));
    // 55 bytes hold 27 whole syllables, which is 54 bytes.
    QCOMPARE(cp949_length(cell.value(QStringLiteral("rxmdbAddr1")).toString()), 54);
}

// Column widths follow (210 - left - right - (columns - 1) * gap) / columns, for example (210 - 16
// - 2) / 2 = 96. rows counts the whole bands that fit between the top and bottom margins.
void TestLabelText::sheetCells_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("columnWidth");
    // (297 - 20) / (113 * 0.26458) = 9.26
    QTest::newRow("small 3 x 9 at 113") << 3 << 10.0 << 10.0 << 10.0 << 10.0 << 1.0 << 113.0 << 9 << (190.0 - 2) / 3;
    // (297 - 30) / (128 * 0.26458) = 7.88: the nominal 8 rows need smaller margins
    QTest::newRow("large at 128, margins 15") << 2 << 15.0 << 15.0 << 15.0 << 15.0 << 1.0 << 128.0 << 7 << 89.5;
    // (297 - 16) / (128 * 0.26458) = 8.30, so 8 rows fit.
    QTest::newRow("large at 128, margins 8") << 2 << 8.0 << 8.0 << 8.0 << 8.0 << 2.0 << 128.9 << 8 << 96.0;
    // 22 pixels are 5.82 mm, and (297 - 30) / 5.82 = 45.9, so 45 rows fit.
    QTest::newRow("fresh 22.5 is 22 pixels") << 3 << 15.0 << 15.0 << 15.0 << 15.0 << 1.0 << 22.5 << 45 << 178.0 / 3;
    // 255 pixels are 67.47 mm, and (297 - 25) / 67.47 = 4.03, so 4 rows fit.
    QTest::newRow("parcel 255") << 2 << 15.0 << 10.0 << 5.0 << 5.0 << 2.0 << 255.0 << 4 << 99.0;
}

void TestLabelText::sheetCells()
{
    QFETCH(int, columns);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, gap);
    QFETCH(double, height);
    QFETCH(int, rows);
    QFETCH(double, columnWidth);
    PrintModeSetup e;
    e.pg_top = float(top);
    e.pg_bottom = float(bottom);
    e.pg_left = float(left);
    e.pg_right = float(right);
    e.lab_space = float(gap);
    e.lab_height = float(height);
    const LabelSheet s = label_sheet(e, columns);
    QCOMPARE(s.rowsPerColumn, rows);
    QVERIFY(qAbs(s.columnWidthMm - columnWidth) < 1e-4);
    QCOMPARE(s.bandHeightPx, int(height));
    // The band height is a whole number of pixels at 96 to the inch.
    const double band = int(height) * 25.4 / 96;
    // Down the first column, then the top of the next, then the next page.
    QCOMPARE(s.cellTopLeftMm(1), QPointF(left, top));
    QVERIFY(qAbs(s.cellTopLeftMm(rows).y() - (top + (rows - 1) * band)) < 1e-6);
    QVERIFY(qAbs(s.cellTopLeftMm(rows + 1).x() - (left + columnWidth + gap)) < 1e-4);
    QCOMPARE(s.cellTopLeftMm(rows + 1).y(), top);
    // The last cell of a sheet is on page 1; the next cell starts page 2 at the first cell's
    // corner.
    QCOMPARE(s.pageOf(rows * columns), 1);
    QCOMPARE(s.pageOf(rows * columns + 1), 2);
    QCOMPARE(s.cellTopLeftMm(rows * columns + 1), QPointF(left, top));
    // Even no labels take one page, and two full sheets plus one label take three.
    QCOMPARE(s.pagesFor(0), 1);
    QCOMPARE(s.pagesFor(rows * columns * 2 + 1), 3);
}

// Heights are truncated to whole pixels. Zero, negative and NaN heights give 0, and very large
// heights stop at 1000000.
void TestLabelText::bandPixels_data()
{
    QTest::addColumn<float>("height");
    QTest::addColumn<int>("pixels");
    QTest::newRow("fresh 22.5") << 22.5f << 22;
    QTest::newRow("113") << 113.0f << 113;
    QTest::newRow("zero") << 0.0f << 0;
    QTest::newRow("negative") << -5.0f << 0;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("beyond any sheet") << 1.0e30f << 1000000;
}

void TestLabelText::bandPixels()
{
    QFETCH(float, height);
    QFETCH(int, pixels);
    QCOMPARE(label_band_pixels(height), pixels);
}

QTEST_MAIN(TestLabelText)
#include "tst_label_text.moc"
