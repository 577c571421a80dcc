/*
 * Turns typed date text into dates and canonical strings. convert_date_text is the core check:
 * normalize_date and validateDate both reduce the text to digit groups joined by '-' before
 * calling it, while splitDate reads the digits directly. Two-digit years go through one cutoff,
 * except in splitDate, which always puts "20" in front. Clock::today supplies the year, or the
 * whole date, when the text lacks one.
 */
#include "base/date_helpers.h"

#include "base/clock.h"

namespace quorvic {

namespace {

bool is_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int complete_two_digit_year(int yy)
{
    // Cutoff example: 29 gives 2029, 30 gives 1930.
    return yy >= 30 ? 1900 + yy : 2000 + yy;
}

} // namespace

std::optional<QDate> convert_date_text(const QString &text)
{
    // "2024--3-5" splits into 2024, 3 and 5 because empty parts are skipped; one part, or more
    // than three, is rejected.
    const QStringList parts = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    for (const QString &p : parts) {
        // Groups of more than four characters are rejected, which keeps every value at most 9999.
        if (p.size() > 4)
            return std::nullopt;
        for (const QChar c : p) {
            if (!is_digit(c))
                return std::nullopt;
        }
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (parts.size() == 2) {
        year = Clock::today().year();
        month = parts.at(0).toInt();
        day = parts.at(1).toInt();
    } else {
        year = parts.at(0).toInt();
        // Only a year typed with one or two digits is completed: "05-3-1" gives 2005-03-01, while
        // "0005-3-1" keeps year 5.
        if (parts.at(0).size() <= 2)
            year = complete_two_digit_year(year);
        month = parts.at(1).toInt();
        day = parts.at(2).toInt();
    }
    // A three- or four-digit year of zeros such as "000" is not completed and is rejected here.
    if (year < 1)
        return std::nullopt;
    // QDate rejects month 13, 31 April, and 29 February outside leap years, so all of these give
    // nullopt.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString normalize_date(const QString &text)
{
    // Non-digits become separators, so "2024.3.5" and "2024/03/05" both convert; characters past
    // the 127th are ignored.
    QString work = text.left(127);
    for (QChar &c : work) {
        if (!is_digit(c))
            c = QLatin1Char('-');
    }
    const std::optional<QDate> date = convert_date_text(work);
    if (!date)
        return {};
    return date->toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateText::digitsOf(const QString &text)
{
    QString out;
    const qsizetype n = qMin<qsizetype>(text.size(), 127);
    for (qsizetype i = 0; i < n && out.size() < 19; ++i) {
        if (is_digit(text.at(i)))
            out += text.at(i);
    }
    return out;
}

QString DateText::formatIsoDate(const QString &digits)
{
    // "240305" gives "24-03-05", which convert_date_text completes to 2024-03-05. A short input
    // such as "2024" gives "2024--", a single part that convert_date_text rejects.
    if (digits.size() == 6)
        return digits.left(2) + Separator + digits.mid(2, 2) + Separator + digits.mid(4, 2);
    return digits.left(4) + Separator + digits.mid(4, 2) + Separator + digits.mid(6, 2);
}

QString DateText::expandYear(const QString &text)
{
    bool allDigits = true;
    for (const QChar c : text) {
        if (!is_digit(c)) {
            allDigits = false;
            break;
        }
    }
    if (allDigits)
        return text.left(19);

    const int maxDigits[3] = {4, 2, 2};
    int values[3] = {0, 0, 0};
    int yearDigits = 0;
    qsizetype i = 0;
    for (int g = 0; g < 3; ++g) {
        int count = 0;
        int value = 0;
        while (i < text.size() && is_digit(text.at(i)) && count < maxDigits[g]) {
            value = value * 10 + text.at(i).digitValue();
            ++count;
            ++i;
        }
        if (g == 0)
            yearDigits = count;
        values[g] = value;
        // The group ends at a non-digit, which is skipped. A group that
        // reached its width ends there; the next digit starts the next group.
        if (i < text.size() && !is_digit(text.at(i)))
            ++i;
    }
    // Example: "24.3.5" reads year 24 (two digits, ended by '.'), month 3 and day 5, so the 30
    // rule gives "20240305".
    if (yearDigits > 2)
        return QString::asprintf("%04d%02d%02d", values[0], values[1], values[2]);
    return QString::asprintf("%04d%02d%02d", complete_two_digit_year(values[0]), values[1], values[2]);
}

bool DateText::validateDate(QString &text)
{
    if (text.size() == 5 && !is_digit(text.at(2))) {
        text[2] = Separator;
        return true;
    }
    // For example, "24.3.5" expands to "20240305", is formatted as "2024-03-05", converts, and
    // replaces the typed text.
    const QString formatted = formatIsoDate(expandYear(text));
    if (convert_date_text(formatted)) {
        text = formatted;
        return true;
    }
    return formatted.contains(QLatin1String("0229")) || formatted.contains(QLatin1String("02-29"));
}

ShownDate DateText::splitDate(const QString &text)
{
    QString digits = digitsOf(text);
    // "240305" becomes "20240305", giving 2024, 3 and 5; the 30 cutoff is not applied here, so
    // "990101" gives 2099.
    if (digits.size() == 6)
        digits.prepend(QLatin1String("20"));
    if (digits.size() != 8) {
        const QDate today = Clock::today();
        return {today.year(), today.month(), today.day()};
    }
    return {digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt()};
}

bool DateText::isLeapYear(int year)
{
    // Example: 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateText::monthDays(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    if (month == 2)
        return isLeapYear(year) ? 29 : 28;
    // kMonthDays is indexed by month number, and slot 0 is unused.
    return kMonthDays[month];
}

} // namespace quorvic
