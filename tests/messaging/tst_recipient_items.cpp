// Recipient items without a window: their format and byte limits, the
// compact and split forms the send road works with, the check before a send
// and the quick search's bound pattern.
#include "base/codepage.h"
#include "messaging/recipient_items.h"

#include <QtTest>

using namespace quorvic;

class TestRecipientItems : public QObject
{
    Q_OBJECT
private slots:
    // Each Hangul syllable counts two bytes in CP949. So these rows expect the name to be cut or
    // padded with blanks to an 8-byte field, then a colon, then the number, with the whole item
    // held within kRecipientItemBytes.
    void itemFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("item");
        // 가나다라마 is 10 bytes, so only the first four syllables (8 bytes) fit the name field and no
        // padding is needed.
        QTest::newRow("five syllables keep four")
            << QStringLiteral("가나다라마") << QStringLiteral("010-1234-5678") << QStringLiteral("가나다라:010-1234-5678");
        // AB is 2 bytes, so six blanks bring the name field up to 8 bytes before the colon.
        QTest::newRow("two letters get six blanks")
            << QStringLiteral("AB") << QStringLiteral("01012345678") << QStringLiteral("AB      :01012345678");
        // The placeholder typed as a name is treated like any other name: 6 bytes plus two blanks.
        // The rows below show it unpadded when the name is missing.
        QTest::newRow("placeholder name") << QStringLiteral("수신자") << QStringLiteral("010)1234-5678")
                                          << QStringLiteral("수신자  :010)1234-5678");
        // A null name yields the placeholder followed directly by the colon, with no padding to 8
        // bytes.
        QTest::newRow("no name") << QString() << QStringLiteral("01012345678") << QStringLiteral("수신자:01012345678");
        // A name of blanks only counts as no name and gets the same unpadded placeholder.
        QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("01012345678")
                                    << QStringLiteral("수신자:01012345678");
        // A syllable that would straddle byte 8 stays out whole; the blank
        // before it goes with the trim.
        QTest::newRow("cut before a straddling syllable")
            << QStringLiteral("ABCDEF 가") << QStringLiteral("01012345678") << QStringLiteral("ABCDEF  :01012345678");
        // 홍길동 is 6 bytes, plus two blanks and the colon makes 9. That leaves 50 of the 60 digits
        // for a 59-byte item.
        QTest::newRow("long number cut at 59 bytes")
            << QStringLiteral("홍길동") << QString(60, QLatin1Char('1'))
            << QStringLiteral("홍길동  :") + QString(50, QLatin1Char('1'));
    }
    void itemFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, item);
        const QString made = recipient_item(name, number);
        QCOMPARE(made, item);
        // Whatever the cut produced, every row must also respect the byte limit.
        QVERIFY(cp949_length(made) <= kRecipientItemBytes);
    }

    // A name of Hangul and a number of Hangul: the 59-byte cut never splits
    // a character.
    void itemCutNeverSplits()
    {
        // A is padded to 8 bytes, then the colon and 1 bring it to 10. Each 가 adds 2, so 24
        // syllables reach 58, and a 25th would overshoot 59 by needing half a character.
        const QString item = recipient_item(QStringLiteral("A"), QStringLiteral("1") + QStringLiteral("가").repeated(40));
        QCOMPARE(cp949_length(item), 58);
        QVERIFY(item.endsWith(QStringLiteral("가")));
    }

    void compactAndSplit_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<bool>("splits");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        // The compact form drops every blank and every non-digit after the first colon. Split
        // returns that same compact form and hands back its two halves.
        QTest::newRow("two-word name, bracket and hyphen")
            << QStringLiteral("홍 길동  :010)1234-5678") << QStringLiteral("홍길동:01012345678") << true
            << QStringLiteral("홍길동") << QStringLiteral("01012345678");
        QTest::newRow("no name") << QStringLiteral("수신자:02-123-4567") << QStringLiteral("수신자:021234567") << true
                                 << QStringLiteral("수신자") << QStringLiteral("021234567");
        // The split happens at the first colon only; the second colon counts as a non-digit of the
        // number and is dropped, leaving 012.
        QTest::newRow("second colon is not a digit")
            << QStringLiteral("A B:01:2") << QStringLiteral("AB:012") << true << QStringLiteral("AB")
            << QStringLiteral("012");
        // Without a colon only the blanks go. The expected outputs equal the sentinel values set
        // in the test, so nothing is written to them.
        QTest::newRow("no colon") << QStringLiteral("김 철수 010") << QStringLiteral("김철수010") << false
                                  << QStringLiteral("unchanged") << QStringLiteral("unchanged too");
    }
    void compactAndSplit()
    {
        QFETCH(QString, item);
        QFETCH(QString, compact);
        QFETCH(bool, splits);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QCOMPARE(compact_recipient_item(item), compact);
        // Sentinels that show whether split_recipient_item wrote to the outputs at all.
        QString outName = QStringLiteral("unchanged");
        QString outNumber = QStringLiteral("unchanged too");
        QCOMPARE(split_recipient_item(item, &outName, &outNumber), compact);
        QCOMPARE(outName, name);
        QCOMPARE(outNumber, number);
        Q_UNUSED(splits);
    }

    void sendChecks_data()
    {
        // Modes 1 and 3 need at least 5 CP949 bytes of text. Mode 2 also accepts a picture
        // instead. Zero recipients gives its own refusal.
        QTest::addColumn<int>("page"); // 0 text, 1 voice
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("attachment"); // picture (text page) or voice file
        QTest::addColumn<int>("recipients");
        QTest::addColumn<QString>("refusal");
        const QString tooShort = QStringLiteral("전송할 문자가 최소한 5자 이상 이어야 합니다.");
        const QString noOne = QStringLiteral("문자를 보낼 대상이 없습니다.");
        QTest::newRow("surem 5 bytes") << 0 << 1 << QStringLiteral("abcde") << false << 1 << QString();
        // 가나 is only 4 bytes, and in mode 1 the picture cannot make up for it, as the next row
        // shows.
        QTest::newRow("surem 4 bytes") << 0 << 1 << QStringLiteral("가나") << false << 1 << tooShort;
        QTest::newRow("surem picture doesn't stand in") << 0 << 1 << QStringLiteral("abc") << true << 1 << tooShort;
        // ab, c and the line break are four characters, but the break counts two bytes, giving 5
        // and passing.
        QTest::newRow("surem line break counts 2") << 0 << 3 << QStringLiteral("ab\nc") << false << 1 << QString();
        QTest::newRow("surem nobody") << 0 << 3 << QStringLiteral("abcde") << false << 0 << noOne;
        QTest::newRow("xroshot 3 bytes and picture") << 0 << 2 << QStringLiteral("abc") << true << 1 << QString();
        QTest::newRow("xroshot 3 bytes")
            << 0 << 2 << QStringLiteral("abc") << false << 1
            << QStringLiteral("전송할 문자가 최소한 5자 이상 이거나, 이미지가 있어야 합니다.");
        QTest::newRow("xroshot nobody") << 0 << 2 << QStringLiteral("abcde") << false << 0
                                        << QStringLiteral("문자(이미지)를 보낼 대상이 없습니다.");
        // Mode 0 and an unknown mode such as 7 come back with an empty refusal even with no text
        // and nobody to send to.
        QTest::newRow("mode 0 never refused here") << 0 << 0 << QString() << false << 0 << QString();
        QTest::newRow("unknown mode") << 0 << 7 << QString() << false << 0 << QString();
        // On the voice page a voice file lets empty text through. Without the file, 4 bytes of
        // text is refused.
        QTest::newRow("voice file, no text") << 1 << 2 << QString() << true << 1 << QString();
        QTest::newRow("voice 4 bytes, no file")
            << 1 << 2 << QStringLiteral("가나") << false << 1
            << QStringLiteral("전송할 문자가 최소한 5자 이상 이거나 음성파일이 있어야 합니다.");
        // 안녕하세요 is 10 bytes and passes the length check, yet zero recipients still refuses.
        QTest::newRow("voice text, nobody") << 1 << 2 << QStringLiteral("안녕하세요") << false << 0 << noOne;
    }
    void sendChecks()
    {
        QFETCH(int, page);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(bool, attachment);
        QFETCH(int, recipients);
        QFETCH(QString, refusal);
        // Only the text page passes the mode on; voice_send_refusal takes none, so the mode column
        // is ignored for page 1.
        if (page == 0)
            QCOMPARE(sms_send_refusal(mode, text, attachment, recipients), refusal);
        else
            QCOMPARE(voice_send_refusal(text, attachment, recipients), refusal);
    }

    // The pattern wraps the typed text in %. Only the escape character ! is doubled, so typed _
    // and % still act as wildcards. Quotes and backslashes pass through because the value is
    // bound, not spliced.
    void quickSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("quote") << QStringLiteral("O'Neil") << QStringLiteral("%O'Neil%");
        QTest::newRow("wildcards keep their meaning") << QStringLiteral("김_%") << QStringLiteral("%김_%%");
        QTest::newRow("backslash is itself") << QStringLiteral("a\\b") << QStringLiteral("%a\\b%");
        QTest::newRow("escaping character doubled") << QStringLiteral("a!b") << QStringLiteral("%a!!b%");
    }
    void quickSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        const BoundCondition c = composer_quick_search(typed);
        // The SQL text is fixed. The same pattern is bound twice, once for name and once for
        // office.
        QCOMPARE(c.text, QStringLiteral(" name LIKE ? ESCAPE '!' OR office LIKE ? ESCAPE '!' "));
        QCOMPARE(c.binds, (QVariantList{pattern, pattern}));
        // The typed text must reach the query only through the binds, never through the SQL text.
        QVERIFY(!c.text.contains(typed));
        // Empty input yields an empty condition rather than a match-everything pattern.
        QVERIFY(composer_quick_search(QString()).text.isEmpty());
    }
};

// The GUI-less main is enough because recipient items need no window.
QTEST_GUILESS_MAIN(TestRecipientItems)
#include "tst_recipient_items.moc"
