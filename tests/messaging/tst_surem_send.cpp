// The pieces of a send without a window: the services' number layout and
// groups, Surem result texts, recipients taken apart, reservation strings,
// log lines byte for byte, the balance dialog's lines, the picture size rule
// and the choices of the send road.
#include "messaging/outgoing_message.h"
#include "messaging/phone_numbers.h"
#include "messaging/send_road.h"
#include "messaging/surem_send.h"

#include <QtTest>

using namespace quorvic;

using Groups = std::array<QString, 3>;
// Registers the three-string array with Qt's meta-type system, so QTest::addColumn<Groups> and
// QFETCH can carry it as a data column.
Q_DECLARE_METATYPE(Groups)

class TestSuremSend : public QObject
{
    Q_OBJECT
private slots:
    // Every expected string ends in a four-digit group and puts a ")" after the area. "010" stays
    // three wide, so the mobile row is 13 characters; other areas are padded on the left to four,
    // so those rows are 14. A three-digit local part gets a leading blank: "0311234567" gives "
    // 031) 123-4567". Inputs too short or too long for the layout come back unchanged.
    void normalise_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("mobile, width 3") << QStringLiteral("01012345678") << QStringLiteral("010)1234-5678");
        QTest::newRow("Seoul, width 4") << QStringLiteral("0212345678") << QStringLiteral("  02)1234-5678");
        QTest::newRow("031") << QStringLiteral("0311234567") << QStringLiteral(" 031) 123-4567");
        QTest::newRow("six digits unchanged") << QStringLiteral("123456") << QStringLiteral("123456");
        QTest::newRow("laid out already") << QStringLiteral("02-123-4567") << QStringLiteral("  02) 123-4567");
        // With no area digits, the area slot and its ")" both become blanks: five spaces before
        // "1234-5678".
        QTest::newRow("no area") << QStringLiteral("1234-5678") << QStringLiteral("     1234-5678");
        // Only the text before the comma is read, so the trailing "02" is not taken as part of the
        // number.
        QTest::newRow("stops at a comma") << QStringLiteral("010-1234-5678,02") << QStringLiteral("010)1234-5678");
        // The two blanks end the number, so the "99" after them is dropped and the result equals
        // the plain Seoul row.
        QTest::newRow("stops at two blanks from 9 on")
            << QStringLiteral("0212345678  99") << QStringLiteral("  02)1234-5678");
        // Twelve digits starting with "010" don't fit the three-wide area, so the input is
        // returned as it came. The next row shows that twelve digits starting with "0505" do fit a
        // four-digit area.
        QTest::newRow("too long for width 3") << QStringLiteral("010123456789") << QStringLiteral("010123456789");
        QTest::newRow("four-digit area") << QStringLiteral("050512345678") << QStringLiteral("0505)1234-5678");
    }
    void normalise()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QCOMPARE(normalise_phone_number(text), normalised);
    }

    // With 4 and the default area "02", a seven-digit number with no area of its own gets "  02)"
    // put before it, padded to four like normalise_phone_number does.
    void formatWithDefaultArea()
    {
        QCOMPARE(format_phone_number(QStringLiteral("1234567"), 4, QStringLiteral("02")),
                 QStringLiteral("  02) 123-4567"));
        // Without a default area the area slot and ")" are blanks, and the "~8" after the local
        // number is not kept.
        QCOMPARE(format_phone_number(QStringLiteral("123-4567~8"), 4), QStringLiteral("      123-4567"));
        // extract_digits, given 4, here returns the digits inside the parentheses and not the
        // digits after them.
        QCOMPARE(extract_digits(QStringLiteral("(02) 123-4567"), 4), QStringLiteral("02"));
    }

    // Besides the three groups, split_phone_groups reports whether the number fitted the layout.
    // Only inputs whose groups all came out are expected to fit.
    void groups_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Groups>("groups");
        QTest::addColumn<bool>("fits");
        QTest::newRow("Seoul callback") << QStringLiteral("02-123-4567")
                                        << Groups{QStringLiteral("02"), QStringLiteral("123"), QStringLiteral("4567")}
                                        << true;
        QTest::newRow("mobile") << QStringLiteral("010)1234-5678")
                                << Groups{QStringLiteral("010"), QStringLiteral("1234"), QStringLiteral("5678")}
                                << true;
        // Digits with no separators are cut 3-3-4: "0111110003" gives "011", "111", "0003".
        QTest::newRow("digits only") << QStringLiteral("0111110003")
                                     << Groups{QStringLiteral("011"), QStringLiteral("111"), QStringLiteral("0003")}
                                     << true;
        // Left as it was by the layout: one group of four, the rest dropped.
        QTest::newRow("thirteen digits") << QStringLiteral("0101234567890")
                                         << Groups{QStringLiteral("0101"), QString(), QString()} << false;
        // Six digits also fit no layout, so only "1234" is kept as the first group and fits is
        // false.
        QTest::newRow("six digits") << QStringLiteral("123456") << Groups{QStringLiteral("1234"), QString(), QString()}
                                    << false;
    }
    void groups()
    {
        QFETCH(QString, text);
        QFETCH(Groups, groups);
        QFETCH(bool, fits);
        const PhoneGroups split = split_phone_groups(text);
        QCOMPARE(split.groups, groups);
        QCOMPARE(split.fits, fits);
        // split_callback_number must give the same groups as split_phone_groups for every row,
        // including the ones that don't fit.
        QCOMPARE(split_callback_number(text), groups);
    }

    // Listed codes get "[ Code = n ], " before their text. Codes with no text of their own, such
    // as 220 and 0, get only the generic text and no code prefix.
    void resultTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("67") << 67 << QStringLiteral("[ Code = 67 ], 잔액 부족");
        QTest::newRow("1") << 1 << QStringLiteral("[ Code = 1 ], SMS 단보전송성공");
        QTest::newRow("-1") << -1 << QStringLiteral("[ Code = -1 ], SMS 단보전송 연결 실패");
        QTest::newRow("21") << 21 << QStringLiteral("[ Code = 21 ], 네트워크 오류 [서버 연결 실패]");
        QTest::newRow("99") << 99 << QStringLiteral("[ Code = 99 ], 데이터 포맷 오류, 기타 오류");
        QTest::newRow("220") << 220 << QStringLiteral("기타오류");
        QTest::newRow("0") << 0 << QStringLiteral("기타오류");
    }
    void resultTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(sms_result_text(code), text);
    }

    // The name and number a list item was made from, as the service takes
    // them.
    void recipients_data()
    {
        QTest::addColumn<QString>("given"); // the recipient's name
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("text");
        QTest::newRow("name and placeholder twice")
            << QStringLiteral("홍길동") << QStringLiteral("01012345678") << QStringLiteral("홍길동")
            << QStringLiteral("01012345678") << true
            << QStringLiteral("홍길동님 안녕하세요. 홍길동님의 총회");
        // Twelve syllables at two bytes each are 24 bytes. Nine syllables (18 bytes) fit under 19,
        // while a tenth would reach 20, so the cut falls between characters and never inside one.
        QTest::newRow("name of 24 bytes cut at 19")
            << QStringLiteral("가나다라마바사아자차카타") << QStringLiteral("01012345678")
            << QStringLiteral("가나다라마바사아자") << QStringLiteral("01012345678") << true
            << QStringLiteral("가나다라마바사아자님 안녕하세요. 가나다라마바사아자님의 총회");
        // A Latin name is one byte per letter, so 21 letters are cut to the first 19.
        QTest::newRow("a Latin name of 21 bytes")
            << QStringLiteral("ABCDEFGHIJKLMNOPQRSTU") << QStringLiteral("0212345678")
            << QStringLiteral("ABCDEFGHIJKLMNOPQRS") << QStringLiteral("0212345678") << true
            << QStringLiteral("ABCDEFGHIJKLMNOPQRS님 안녕하세요. ABCDEFGHIJKLMNOPQRS님의 총회");
        // Fourteen digits give digits() only "0101" and fits false, the same as the thirteen-digit
        // row of groups_data. The name and the text are still prepared.
        QTest::newRow("fourteen digits")
            << QStringLiteral("김") << QStringLiteral("01012345678901") << QStringLiteral("김")
            << QStringLiteral("0101") << false << QStringLiteral("김님 안녕하세요. 김님의 총회");
        // A colon and digits inside a name are kept as they are.
        QTest::newRow("a name with a colon and digits")
            << QStringLiteral("a:1") << QStringLiteral("01012345678") << QStringLiteral("a:1")
            << QStringLiteral("01012345678") << true << QStringLiteral("a:1님 안녕하세요. a:1님의 총회");
    }
    void recipients()
    {
        QFETCH(QString, given);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, digits);
        QFETCH(bool, fits);
        QFETCH(QString, text);
        // The first field is left empty. The name and the number are the only inputs the checks
        // depend on.
        const Recipient recipient{QString(), given, number};
        const SuremRecipient r
            = prepare_recipient(QStringLiteral("{받는분}님 안녕하세요. {받는분}님의 총회"), recipient);
        QCOMPARE(r.name, name);
        QCOMPARE(r.digits(), digits);
        QCOMPARE(r.number.fits, fits);
        QCOMPARE(r.text, text);
        // A text without the placeholder goes unchanged.
        QCOMPARE(prepare_recipient(QStringLiteral("총회 안내"), recipient).text, QStringLiteral("총회 안내"));
    }

    void reservation()
    {
        // With false, the date and time are all zeros whatever fields are given.
        const SuremReservation now = surem_reservation(false, QStringLiteral("26"), QStringLiteral("12"),
                                                       QStringLiteral("14"), QStringLiteral("09"), QStringLiteral("05"));
        QCOMPARE(now.date, QStringLiteral("00000000"));
        QCOMPARE(now.time, QStringLiteral("000000"));
        QCOMPARE(now.joined(), QStringLiteral("00000000000000"));
        // With true, the date is "20" followed by year, month and day. The time pads the hour to
        // two digits ("9" gives "09"), then adds the minute and "00" seconds. joined() puts date
        // and time together as 14 characters.
        const SuremReservation later = surem_reservation(true, QStringLiteral("26"), QStringLiteral("12"),
                                                         QStringLiteral("14"), QStringLiteral("9"), QStringLiteral("05"));
        QCOMPARE(later.date, QStringLiteral("20261214"));
        QCOMPARE(later.time, QStringLiteral("090500"));
        QCOMPARE(later.joined(), QStringLiteral("20261214090500"));
    }

    // The log lines byte for byte.
    void logLines()
    {
        // The lines are padded to fixed widths. SMS and MMS done lines right-align counts in five
        // places ("    2"), while 12345 fills all five. The MMS ordinal is zero-filled ("00001"),
        // and the MMS sent line spaces the groups as "010) 1234 - 5678" and ends in a blank.
        const Groups g{QStringLiteral("010"), QStringLiteral("1234"), QStringLiteral("5678")};
        QCOMPARE(surem_sms_fail_line(3, 220), QStringLiteral("fail no: 3,  error num: 220"));
        QCOMPARE(surem_last_sent_line(g, QStringLiteral("홍길동")),
                 QStringLiteral("마지막 전송 : 010)1234-5678   ( 홍길동 )"));
        // The done line carries the last-sent line after " \n ", so the two show on separate
        // lines.
        QCOMPARE(surem_sms_done_line(2, 1, QStringLiteral("마지막 전송 : 010)1234-5678   ( 홍길동 )")),
                 QStringLiteral("문자 발송 완료]    성공:     2 개,   실패:     1 개 \n 마지막 전송 : 010)1234-5678   ( 홍길동 )"));
        QCOMPARE(surem_mms_sent_line(1, g, QStringLiteral("홍길동")),
                 QStringLiteral("[O]  00001 번째 보내기에 성공.  010) 1234 - 5678 : 홍길동 "));
        QCOMPARE(surem_mms_fail_line(3, 1, 67), QStringLiteral("send: 3,  fail no: 1,  error num: 67"));
        QCOMPARE(surem_mms_done_line(12345, 0), QStringLiteral("MMS 발송 완료]   성공: 12345 개,   실패:     0 개"));
        // The rule line is 71 copies of whatever character is passed.
        QCOMPARE(surem_rule_line(QLatin1Char('=')), QString(71, QLatin1Char('=')));
    }

    void balanceLines()
    {
        // Five sends at 22 each need 110. With 109 left, the change line asks for the 1 that is
        // missing.
        const BalanceTexts t = balance_texts(109, 5, 22, false);
        QCOMPARE(t.jangum, QStringLiteral("현재 남은 잔액은 109 원 이며"));
        QCOMPARE(t.need, QStringLiteral("문자 발송에 필요한 금액은 = 110 원 입니다."));
        QCOMPARE(t.cal, QStringLiteral("( 총 발송건수 5 건 * 22 원 = 110 원 )."));
        QCOMPARE(t.change, QStringLiteral("발송을 위해서는 잔액 충전( 1 원 )이 필요합니다."));
        // The last argument only swaps the prefix of the need line to "MMS". Two sends at 55 again
        // need 110.
        QCOMPARE(balance_texts(0, 2, 55, true).need, QStringLiteral("MMS 발송에 필요한 금액은 = 110 원 입니다."));
    }

    void pictureSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("rule");
        // These rows are the exact boundaries: up to 103,423 bytes a picture is sent, from 103,424
        // to 205,823 the user is asked, and from 205,824 it is refused.
        QTest::newRow("103,423") << qint64(103423) << int(PictureSizeRule::Send);
        QTest::newRow("103,424") << qint64(103424) << int(PictureSizeRule::Ask);
        QTest::newRow("205,823") << qint64(205823) << int(PictureSizeRule::Ask);
        QTest::newRow("205,824") << qint64(205824) << int(PictureSizeRule::Refuse);
    }
    void pictureSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, rule);
        QCOMPARE(int(picture_size_rule(bytes)), rule);
    }

    void preparedTexts()
    {
        // The memo has blanks and CRLF on both sides of the text.
        const QString memo = QStringLiteral("  \r\n 안녕하세요 \r\n ");
        // surem_prepared_text trims blanks and line breaks on both ends, while
        // xroshot_prepared_text trims only the trailing ones.
        QCOMPARE(surem_prepared_text(memo), QStringLiteral("안녕하세요"));
        QCOMPARE(xroshot_prepared_text(memo), QStringLiteral("  \r\n 안녕하세요"));
        // Up to 90 characters is short and 91 is long. A true second argument makes even one
        // character long.
        QCOMPARE(prepared_message_kind(QString(90, QLatin1Char('a')), false), int(ShortMessageKind));
        QCOMPARE(prepared_message_kind(QString(91, QLatin1Char('a')), false), int(LongMessageKind));
        QCOMPARE(prepared_message_kind(QStringLiteral("a"), true), int(LongMessageKind));
    }

    // The rows show page 0 giving kind 1 or 2 by the text kind, page 1 giving 4 with a voice file
    // and 3 without, and page 2 giving 5. The batch drops to 1 only when a memo holding {받는분} goes
    // out as text or speech; the voice-file row keeps 200 despite the placeholder.
    void xroshotChoice_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("voiceFile");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("xkind");
        QTest::addColumn<int>("batch");
        QTest::newRow("short text") << 0 << 0 << false << QStringLiteral("안녕") << 1 << 200;
        QTest::newRow("long text, personal") << 0 << 1 << false << QStringLiteral("{받는분}님") << 2 << 1;
        QTest::newRow("voice file") << 1 << 0 << true << QStringLiteral("{받는분}") << 4 << 200;
        QTest::newRow("spoken, personal") << 1 << 0 << false << QStringLiteral("{받는분}님") << 3 << 1;
        QTest::newRow("spoken") << 1 << 0 << false << QStringLiteral("안녕") << 3 << 200;
        QTest::newRow("fax") << 2 << 0 << false << QString() << 5 << 200;
    }
    void xroshotChoice()
    {
        QFETCH(int, page);
        QFETCH(int, kind);
        QFETCH(bool, voiceFile);
        QFETCH(QString, memo);
        QFETCH(int, xkind);
        QFETCH(int, batch);
        // The last argument, 200, is the batch handed back whenever a row does not force a batch
        // of 1.
        const XroshotChoice c = choose_xroshot_request(page, kind, voiceFile, memo, 200);
        QCOMPARE(int(c.kind), xkind);
        QCOMPARE(c.batch, batch);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI objects.
QTEST_GUILESS_MAIN(TestSuremSend)
#include "tst_surem_send.moc"
