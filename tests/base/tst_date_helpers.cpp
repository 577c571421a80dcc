// Typed dates: checking, normalising, splitting, two-digit years, leap years
// and month lengths.
#include "base/clock.h"
#include "base/date_helpers.h"

#include <QtTest>

using namespace quorvic;

class TestDateHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Each test sees the clock fixed at 13 Dec 2026, 14:30, so rows that fall back to today or to
    // this year have fixed answers; cleanup lifts the override.
    void init() { Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(14, 30, 0))); }
    void cleanup() { Clock::clearOverride(); }

    void validateDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("after");
        QTest::newRow("short month and day") << "2016-6-2" << true << "2016-06-02";
        QTest::newRow("eight digits") << "20160602" << true << "2016-06-02";
        QTest::newRow("two-digit year 16") << "16.6.2" << true << "2016-06-02";
        // Two-digit years 00 to 29 become 20xx and 30 to 99 become 19xx, as the rows for 16, 29,
        // 30 and 45 show.
        QTest::newRow("two-digit year 45") << "45/6/2" << true << "1945-06-02";
        QTest::newRow("year 29 is 2029") << "29-1-1" << true << "2029-01-01";
        QTest::newRow("year 30 is 1930") << "30-1-1" << true << "1930-01-01";
        // Six digits are only split with hyphens and keep their two-digit year.
        QTest::newRow("six digits keep two-digit year") << "160602" << true << "16-06-02";
        // A 29 February in a common year is accepted here, while 30 February and month 13 are not.
        QTest::newRow("29 Feb of a common year passes") << "2015-02-29" << true << "2015-02-29";
        QTest::newRow("29 Feb digits pass as typed") << "20150229" << true << "20150229";
        QTest::newRow("29 Feb leap year") << "2016-2-29" << true << "2016-02-29";
        QTest::newRow("30 Feb") << "2015-02-30" << false << "2015-02-30";
        QTest::newRow("month 13") << "2015-13-01" << false << "2015-13-01";
        // A rejected date keeps the text exactly as typed, with no zero padding.
        QTest::newRow("31 April") << "2015-4-31" << false << "2015-4-31";
        // Two groups are read as month and day and joined with a hyphen without any check, even
        // when they are letters.
        QTest::newRow("month-day") << "06/02" << true << "06-02";
        QTest::newRow("month-day not checked") << "ab/cd" << true << "ab-cd";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("words") << "yesterday" << false << "yesterday";
    }
    void validateDate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, after);
        // validateDate rewrites its argument, so it works on a copy and both the verdict and the
        // rewritten text are compared.
        QString text = typed;
        QCOMPARE(DateText::validateDate(text), valid);
        QCOMPARE(text, after);
    }

    void expandAndFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        QTest::addColumn<QString>("iso");
        QTest::newRow("digits unchanged") << "20160602" << "20160602" << "2016-06-02";
        QTest::newRow("six digits") << "160602" << "160602" << "16-06-02";
        QTest::newRow("groups") << "2016-6-2" << "20160602" << "2016-06-02";
        QTest::newRow("two-digit 99") << "99.12.31" << "19991231" << "1999-12-31";
        // Groups become YYYYMMDD with month and day zero-padded; year 0 becomes 2000 by the
        // two-digit rule.
        QTest::newRow("two-digit 00") << "0/1/2" << "20000102" << "2000-01-02";
        // A missing day comes out as 00.
        QTest::newRow("missing day") << "2016-6" << "20160600" << "2016-06-00";
        // Over-long groups do not keep their own digits in place: "20161-123-4" expands to
        // 20160112.
        QTest::newRow("long groups cut") << "20161-123-4" << "20160112" << "2016-01-12";
        // More than 19 digits are cut to 19, and formatIsoDate builds the date from the first
        // eight.
        QTest::newRow("many digits kept to 19") << QString(25, QLatin1Char('1')) << QString(19, QLatin1Char('1'))
                                                << "1111-11-11";
    }
    void expandAndFormat()
    {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        QFETCH(QString, iso);
        QCOMPARE(DateText::expandYear(text), expanded);
        QCOMPARE(DateText::formatIsoDate(DateText::expandYear(text)), iso);
    }

    void digitsOf()
    {
        QCOMPARE(DateText::digitsOf(QStringLiteral("2016-06-02 12:30")), QStringLiteral("201606021230"));
        // digitsOf keeps at most 19 digits, whatever the length of the input.
        QCOMPARE(DateText::digitsOf(QString(40, QLatin1Char('9'))).size(), 19);
    }

    void splitDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("iso") << "2016-06-02" << 2016 << 6 << 2;
        QTest::newRow("six digits 16") << "160602" << 2016 << 6 << 2;
        // splitDate reads any six digits as 20yy, so 45 gives 2045 here, unlike validateDate's
        // 1945.
        QTest::newRow("six digits 45 no 30 rule") << "450602" << 2045 << 6 << 2;
        // The parts are returned without any range check.
        QTest::newRow("not range checked") << "2015-13-45" << 2015 << 13 << 45;
        // Five digits, like empty text, give today's date from the fixed clock: 2026-12-13.
        QTest::newRow("five digits: today") << "2016-6" << 2026 << 12 << 13;
        QTest::newRow("empty: today") << "" << 2026 << 12 << 13;
    }
    void splitDate()
    {
        QFETCH(QString, text);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        const ShownDate d = DateText::splitDate(text);
        QCOMPARE(d.year, year);
        QCOMPARE(d.month, month);
        QCOMPARE(d.day, day);
    }

    void leapYearsAndMonthLengths_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("leap");
        QTest::newRow("1900 Feb") << 1900 << 2 << 28 << false;
        QTest::newRow("2000 Feb") << 2000 << 2 << 29 << true;
        QTest::newRow("2016 Feb") << 2016 << 2 << 29 << true;
        QTest::newRow("2015 Feb") << 2015 << 2 << 28 << false;
        QTest::newRow("2100 Feb") << 2100 << 2 << 28 << false;
        QTest::newRow("Jan") << 2015 << 1 << 31 << false;
        QTest::newRow("Apr") << 2016 << 4 << 30 << true;
        QTest::newRow("Jun") << 2016 << 6 << 30 << true;
        QTest::newRow("Jul") << 2016 << 7 << 31 << true;
        QTest::newRow("Sep") << 2016 << 9 << 30 << true;
        QTest::newRow("Nov") << 2016 << 11 << 30 << true;
        QTest::newRow("Dec") << 2016 << 12 << 31 << true;
    }
    void leapYearsAndMonthLengths()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(bool, leap);
        QCOMPARE(DateText::monthDays(year, month), days);
        QCOMPARE(DateText::isLeapYear(year), leap);
        // Each row is also checked against QDate's own month length, so 1900 and 2100 stay common
        // years and 2000 a leap year.
        QCOMPARE(days, QDate(year, month, 1).daysInMonth());
    }

    void normalizeDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("dots") << "2015.3.4" << "2015-03-04";
        QTest::newRow("korean spacing") << "2015. 3. 4." << "2015-03-04";
        QTest::newRow("iso") << "2015-03-04" << "2015-03-04";
        // normalize_date gives empty text for any date it rejects.
        QTest::newRow("month 13") << "2015-13-01" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two-digit year") << "15/3/4" << "2015-03-04";
        // Month and day alone take the year from the fixed clock, 2026.
        QTest::newRow("month and day: this year") << "3/4" << "2026-03-04";
        // Unlike validateDate, this rejects 29 February in a common year.
        QTest::newRow("29 Feb common year") << "2015-02-29" << "";
        // Eight bare digits are rejected here, although validateDate accepts them.
        QTest::newRow("no separators") << "20150304" << "";
        QTest::newRow("words") << "today" << "";
    }
    void normalizeDate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QCOMPARE(normalize_date(typed), result);
    }
};

QTEST_MAIN(TestDateHelpers)
#include "tst_date_helpers.moc"
