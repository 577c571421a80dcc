// The composer's rules without a window: message bytes, counters,
// reservation lists, the service choice and the callback numbers offered.
#include "messaging/composer_rules.h"

#include <QtTest>

using namespace quorvic;

// Each test feeds fixed inputs to the composer rule functions and compares the results, so no
// window, database or service is needed. Most tests pair a _data slot that names its rows with a
// slot that fetches one row at a time.
class TestComposerRules : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a text, its expected byte count and the exact bytes sent. In every row the
    // count equals the size of the wire bytes. For example, "a\nb" counts 4 because it goes out as
    // "a\r\nb", and each Hangul syllable takes two bytes.
    void messageBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("ascii") << QStringLiteral("abc") << 3 << QByteArray("abc");
        QTest::newRow("hangul") << QStringLiteral("가나") << 4 << QByteArray("\xb0\xa1\xb3\xaa");
        // A lone editor LF is widened to CR LF, so it costs two bytes. That makes "a\nb" 4 bytes
        // rather than 3.
        QTest::newRow("editor line break") << QStringLiteral("a\nb") << 4 << QByteArray("a\r\nb");
        // A CR LF that is already there is sent as it stands and not widened again, so this row is
        // also 4 bytes.
        QTest::newRow("CR LF stays one break") << QStringLiteral("a\r\nb") << 4 << QByteArray("a\r\nb");
        QTest::newRow("placeholder") << QStringLiteral("{받는분}") << 8 << QByteArray("{\xb9\xde\xb4\xc2\xba\xd0}");
        // Characters the code page lacks go as one "?" each, counted alike.
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600b") << 3 << QByteArray("a?b");
        // The accented letter is one character outside the code page, so "ça" becomes "?a", which
        // is 2 bytes.
        QTest::newRow("latin accent") << QStringLiteral("ça") << 2 << QByteArray("?a");
        // A null QString counts 0 and gives an empty byte array.
        QTest::newRow("empty") << QString() << 0 << QByteArray();
    }
    void messageBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QFETCH(QByteArray, wire);
        QCOMPARE(message_length(text), bytes);
        QCOMPARE(message_bytes(text), wire);
    }

    // message_left cuts the text to a byte limit and only at whole characters.
    void messageLeftNeverSplits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        // The two syllables "가나" take 4 bytes, and adding "다" would make 6, which is over 5. The
        // cut therefore stops at "가나" instead of splitting a syllable.
        QTest::newRow("inside a syllable") << QStringLiteral("가나다") << 5 << QStringLiteral("가나");
        // The line break costs 2 bytes as CR LF, so "ab" plus the break is 4, over the limit of 3,
        // and the break is dropped.
        QTest::newRow("before a line break") << QStringLiteral("ab\ncd") << 3 << QStringLiteral("ab");
        // With a limit of 4 the break fits. The result keeps the editor's "\n" rather than the CR
        // LF that was counted.
        QTest::newRow("after a line break") << QStringLiteral("ab\ncd") << 4 << QStringLiteral("ab\n");
        // The emoji counts as one "?" byte, so "a" plus the emoji is 2 bytes and fits. Its two
        // UTF-16 units stay together.
        QTest::newRow("emoji kept whole") << QStringLiteral("a\U0001F600") << 2 << QStringLiteral("a\U0001F600");
        QTest::newRow("fits") << QStringLiteral("abc") << 10 << QStringLiteral("abc");
        // A limit of 0 leaves nothing, and the result compares equal to an empty QString.
        QTest::newRow("nothing") << QStringLiteral("abc") << 0 << QString();
    }
    void messageLeftNeverSplits()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(message_left(text, limit), expected);
    }

    // The text counter is blue up to 90 bytes, fuchsia from 91 to 1000 and red above 1000. The
    // voice counter only changes, from blue to red, above 1000.
    void counters_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("voice");
        const QColor blue(0, 0, 255), fuchsia(255, 0, 255), red(255, 0, 0);
        QTest::newRow("0") << 0 << blue << blue;
        QTest::newRow("90 short") << 90 << blue << blue;
        QTest::newRow("91 long") << 91 << fuchsia << blue;
        QTest::newRow("1000") << 1000 << fuchsia << blue;
        QTest::newRow("1001") << 1001 << red << red;
    }
    void counters()
    {
        QFETCH(int, bytes);
        QFETCH(QColor, text);
        QFETCH(QColor, voice);
        QCOMPARE(text_counter_colour(bytes), text);
        QCOMPARE(voice_counter_colour(bytes), voice);
        // The label reads "bytes/limit" whatever the colour, so it even shows "1001/1000" past the
        // limit.
        QCOMPARE(counter_text(bytes, 1000), QStringLiteral("%1/1000").arg(bytes));
    }

    // The offered hour is always the next whole hour, even when the time is exactly on the hour.
    // 23:00 and 23:40 both give "00" with no change of date, and 00:00 gives "01".
    void reservationHour_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("hour");
        QTest::newRow("23:40 gives 00 of the same day") << QTime(23, 40) << "00";
        QTest::newRow("23:00") << QTime(23, 0) << "00";
        QTest::newRow("22:59") << QTime(22, 59) << "23";
        QTest::newRow("09:15") << QTime(9, 15) << "10";
        QTest::newRow("midnight") << QTime(0, 0) << "01";
    }
    void reservationHour()
    {
        QFETCH(QTime, time);
        QFETCH(QString, hour);
        QCOMPARE(reservation_hour_text(time), hour);
    }

    // The year items are two-digit strings. For a date in 2010 they run from "03" to "20", which
    // is 2003–2020 or 18 items. For a date in 2026 they reach "27", the year after the given date.
    void reservationLists()
    {
        // Up to 2020 as before, and always through next year.
        QStringList old = reservation_year_items(QDate(2010, 5, 1));
        QCOMPARE(old.first(), QStringLiteral("03"));
        QCOMPARE(old.last(), QStringLiteral("20"));
        QCOMPARE(old.size(), 18);
        const QStringList now = reservation_year_items(QDate(2026, 12, 31));
        QVERIFY(now.contains(QStringLiteral("26")));
        QCOMPARE(now.last(), QStringLiteral("27"));

        // Months run "01" to "12", hours run "00" to "23" (24 items), and minutes go in steps of
        // five.
        QCOMPARE(reservation_month_items().size(), 12);
        QCOMPARE(reservation_month_items().first(), QStringLiteral("01"));
        QCOMPARE(reservation_hour_items().size(), 24);
        QCOMPARE(reservation_hour_items().last(), QStringLiteral("23"));
        QCOMPARE(reservation_minute_items(),
                 (QStringList{"00", "05", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55"}));

        // Day counts follow the leap-year rules. 2024 has 29 days in February and 2025 has 28.
        // 2100 also has 28, because a century year is a leap year only when divisible by 400.
        QCOMPARE(reservation_day_items(2024, 2).size(), 29);
        QCOMPARE(reservation_day_items(2025, 2).size(), 28);
        QCOMPARE(reservation_day_items(2100, 2).size(), 28);
        QCOMPARE(reservation_day_items(2026, 1).last(), QStringLiteral("31"));
        QCOMPARE(reservation_day_items(2026, 4).last(), QStringLiteral("30"));
        // A day beyond the month's length is lowered to the month's last day, for example 31
        // February 2025 becomes 28. A day that fits, such as 31 March, is kept.
        QCOMPARE(clamp_reservation_day(2025, 2, 31), 28);
        QCOMPARE(clamp_reservation_day(2024, 2, 31), 29);
        QCOMPARE(clamp_reservation_day(2024, 3, 31), 31);
    }

    // provider_controls maps the corporation mode to two flags. Modes 0 and 3 both enable both
    // controls. Any mode outside 0–3 gives no value, so the caller leaves its controls as they
    // are.
    void providerControls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("surem");
        QTest::addColumn<bool>("xroshot");
        QTest::newRow("0 no service") << 0 << true << true << true;
        QTest::newRow("1 Surem only") << 1 << true << true << false;
        QTest::newRow("2 Xroshot only") << 2 << true << false << true;
        QTest::newRow("3 both") << 3 << true << true << true;
        QTest::newRow("4 changes nothing") << 4 << false << false << false;
        QTest::newRow("-1 changes nothing") << -1 << false << false << false;
    }
    void providerControls()
    {
        QFETCH(int, mode);
        QFETCH(bool, known);
        QFETCH(bool, surem);
        QFETCH(bool, xroshot);
        const std::optional<ProviderControls> shown = provider_controls(mode);
        QCOMPARE(shown.has_value(), known);
        // The optional is dereferenced only when the row expects a value, because an empty
        // optional must not be read.
        if (known)
            QCOMPARE(*shown, (ProviderControls{surem, xroshot}));
    }

    // Only numbers longer than seven bytes are offered, and their order is kept. "1234567",
    // "0212345" (both 7 bytes) and "" are dropped, while "02-123-4567" (11) and "12345678" (8)
    // stay.
    void callbackNumbersLongerThanSevenBytes()
    {
        QCOMPARE(offered_callback_numbers({"1234567", "02-123-4567", "", "12345678", "0212345"}),
                 (QStringList{"02-123-4567", "12345678"}));
        QVERIFY(offered_callback_numbers({"1234567", ""}).isEmpty());
    }

    // The URL is prefixed with "url:" and is otherwise passed unchanged, with the space left
    // unescaped.
    void viewerArgument()
    {
        QCOMPARE(viewer_url_argument(QStringLiteral("https://x.example/a b.htm")),
                 QStringLiteral("url:https://x.example/a b.htm"));
    }
};

// No widget is created here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestComposerRules)
#include "tst_composer_rules.moc"
