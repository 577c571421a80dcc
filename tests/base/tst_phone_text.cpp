// Telephone layouts for every phone-format setting, and identity numbers.
#include "base/phone_text.h"

#include <QtTest>

using namespace quorvic;

class TestPhoneText : public QObject
{
    Q_OBJECT
private slots:
    // The phone-format setting is global and formatPhone changes it on each row, so it is put back
    // to 1 after every test.
    void cleanup() { set_phone_autoform(1); }

    void formatPhone_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // In mode 1 an area prefix is right-aligned in four places, then ')', the exchange
        // right-aligned in four, '-' and the last four, giving 14 characters; a 010 prefix gets no
        // leading blank.
        QTest::newRow("1 mobile") << 1 << "010-1234-5678" << "010)1234-5678";
        QTest::newRow("1 mobile short") << 1 << "010 123 4567" << "010) 123-4567";
        QTest::newRow("1 seoul 3") << 1 << "02-123-4567" << "  02) 123-4567";
        QTest::newRow("1 seoul 4") << 1 << "02-1234-5678" << "  02)1234-5678";
        QTest::newRow("1 area") << 1 << "031-123-4567" << " 031) 123-4567";
        // Eleven digits split 3-4-4 by count, not at the typed hyphens, so 0505 yields "
        // 050)5123-4567".
        QTest::newRow("1 0505") << 1 << "0505-123-4567" << " 050)5123-4567";
        QTest::newRow("1 no prefix 8") << 1 << "1234-5678" << "     1234-5678";
        QTest::newRow("1 no prefix 7") << 1 << "123-4567" << "      123-4567";
        // Four digits come back unchanged, while five are laid out as "1-2345" right-aligned.
        QTest::newRow("1 four digits") << 1 << "1234" << "1234";
        QTest::newRow("1 five digits") << 1 << "12345" << "        1-2345";
        // Twelve digits starting with 01 come back as bare digits.
        QTest::newRow("1 twelve from 01") << 1 << "010-1234-56789" << "010123456789";
        QTest::newRow("1 comma ends") << 1 << "02-123-4567, 02-765-4321" << "  02) 123-4567";
        QTest::newRow("1 dot ends") << 1 << "031.123.4567" << "031"; // only the digits before the first '.'
        // Two blanks end the number in this row but are skipped in the next, where they follow
        // only the prefix.
        QTest::newRow("1 two blanks late end") << 1 << "031-123-4567  ext 12" << " 031) 123-4567";
        QTest::newRow("1 two blanks early kept") << 1 << "031  123-4567" << " 031) 123-4567";
        // At most 15 digits are kept, and they are not laid out.
        QTest::newRow("1 fifteen digits max") << 1 << "0123456789012345678" << "012345678901234";
        // Nine digits split 1-4-4 by length, ignoring that 031 is an area code.
        QTest::newRow("1 nine digits by length") << 1 << "031123456" << "   0)3112-3456";
        // Mode 2 has no rule for Seoul's 02, so ten digits split as 021, 234 and 5678.
        QTest::newRow("2 no seoul rule") << 2 << "02-1234-5678" << " 021) 234-5678";
        QTest::newRow("2 mobile by length") << 2 << "010-1234-5678" << "010)1234-5678";
        QTest::newRow("2 ten digits 010") << 2 << "010-123-4567" << "010) 123-4567";
        // Mode 0 returns the text as typed, outer blanks included.
        QTest::newRow("0 as typed") << 0 << "02-1234-5678" << "02-1234-5678";
        QTest::newRow("0 as typed odd") << 0 << " 010 1234 5678 " << " 010 1234 5678 ";
    }
    void formatPhone()
    {
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(format_phone(typed, mode), expected);
        // Without a mode argument, format_phone uses the global setting, so each row is checked
        // both ways.
        set_phone_autoform(mode);
        QCOMPARE(format_phone(typed), expected);
    }

    void formatParts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("defaultPrefix");
        QTest::addColumn<QString>("expected");
        // The width sets the prefix field: at width 4 "010" is padded to " 010", at width 3 "031"
        // keeps three places.
        QTest::newRow("width 4 mobile") << 1 << "01012345678" << 4 << "" << " 010)1234-5678";
        QTest::newRow("width 3 area") << 1 << "0311234567" << 3 << "" << "031) 123-4567";
        QTest::newRow("too few") << 1 << "12-34" << 4 << "" << "12-34";
        // Too many digits for the width (12 at width 3, 13 at width 4) come back as bare digits,
        // and too few come back as typed.
        QTest::newRow("width 3 too many") << 1 << "010123456789" << 3 << "" << "010123456789";
        QTest::newRow("width 4 twelve ok") << 1 << "050512345678" << 4 << "" << "0505)1234-5678";
        QTest::newRow("width 4 thirteen") << 1 << "0505123456789" << 4 << "" << "0505123456789";
        QTest::newRow("tilde ends") << 1 << "1234-5678~9" << 4 << "" << "     1234-5678";
        // The default prefix fills in only when no prefix is typed.
        QTest::newRow("default prefix") << 1 << "1234-5678" << 4 << "031" << " 031)1234-5678";
        QTest::newRow("default unused") << 1 << "02-1234-5678" << 4 << "031" << "  02)1234-5678";
        QTest::newRow("off") << 0 << "0212345678" << 4 << "" << "0212345678";
        QTest::newRow("length 5 rest") << 2 << "031234567" << 4 << "" << "   0)3123-4567";
    }
    void formatParts()
    {
        QFETCH(int, mode);
        QFETCH(QString, input);
        QFETCH(int, width);
        QFETCH(QString, defaultPrefix);
        QFETCH(QString, expected);
        QCOMPARE(format_phone_parts(input, width, defaultPrefix, mode), expected);
    }

    void idNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("shown");
        // A shifted number: key 'D' is three past the base 'A', so each digit is stored three higher.
        QString shifted = QStringLiteral("801231-1234567");
        // Position 6, the hyphen, holds the key, so decoding must lower every other character by
        // three and restore the hyphen.
        for (int i = 0; i < shifted.size(); ++i)
            shifted[i] = i == 6 ? QChar(u'D') : QChar(char16_t(shifted.at(i).unicode() + 3));
        QTest::newRow("plain") << "801231-1234567" << "801231-1234567" << "801231********" << "801231-1234567";
        QTest::newRow("shifted") << shifted << "801231-1234567" << "801231********" << "801231-1234567";
        // A number typed without a hyphen gains one, and the hidden form keeps the first six
        // digits and masks the remaining eight characters with '*'.
        QTest::newRow("no hyphen typed") << "8012311234567" << "801231-1234567" << "801231********"
                                         << "801231-1234567";
        // Text shorter than a full number is returned unchanged in all three forms.
        QTest::newRow("short") << "801231" << "801231" << "801231" << "801231";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void idNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, decoded);
        QFETCH(QString, hidden);
        QFETCH(QString, shown);
        QCOMPARE(id_number_decode(stored), decoded);
        QCOMPARE(id_number_display(stored, false), hidden);
        QCOMPARE(id_number_display(stored, true), shown);
    }
};

QTEST_MAIN(TestPhoneText)
#include "tst_phone_text.moc"
