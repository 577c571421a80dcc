#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace quorvic {

// The program's date conversion: year, month and day in this order,
// separated by '-' (runs of separators count as one, leading and trailing
// ones are ignored). A year of one or two digits is completed by the
// program's rule (30 to 99 become 19yy, 00 to 29 become 20yy); month and day
// alone take the current year.
std::optional<QDate> convert_date_text(const QString &text);

// A typed date as "yyyy-mm-dd": every character that is not a digit becomes
// '-' and the result is converted; the empty text when it is no valid date.
QString normalize_date(const QString &text);

// Year, month and day of a shown date (not range-checked).
struct ShownDate
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// The date-text helper shared by the windows: checks and normalises typed
// dates, splits date texts, expands two-digit years, knows leap years and
// month lengths.
class DateText
{
public:
    static constexpr QChar Separator = QLatin1Char('-');

    // The digits of the text in their order (the first 127 characters are
    // looked at, at most 19 digits kept).
    static QString digitsOf(const QString &text);

    // "yymmdd" -> "yy-mm-dd"; otherwise the first 4 characters, '-', the next
    // 2, '-', the next 2 ("yyyymmdd" -> "yyyy-mm-dd").
    static QString formatIsoDate(const QString &digits);

    // Digits only: unchanged (at most 19). Otherwise year, month and day
    // groups (at most 4, 2 and 2 digits, each ended by one non-digit) as
    // "yyyymmdd", a two-digit year completed by the 30 rule; missing groups 0.
    static QString expandYear(const QString &text);

    // Checks a typed date and normalises it in place. "mm/dd" (5 characters,
    // the third no digit) becomes "mm-dd" and passes; otherwise the expanded
    // and formatted text must convert (then it replaces the text), or contain
    // "0229" / "02-29" (then the text is left as typed).
    static bool validateDate(QString &text);

    // Year, month and day from the digits of the text: 6 digits get "20" in
    // front (always), 8 are used as they are; any other count gives today.
    static ShownDate splitDate(const QString &text);

    static bool isLeapYear(int year);
    // Days of the month (1-12) of the year; 0 for other months.
    static int monthDays(int year, int month);

private:
    static constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
};

} // namespace quorvic
