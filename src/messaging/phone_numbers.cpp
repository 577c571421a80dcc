/*
 * Lays out telephone numbers in the three-part form the messaging services take.
 * normalise_phone_number gathers the digits of a typed text and picks the width,
 * format_phone_number splits them into area, exchange and line, and split_phone_groups walks that
 * laid-out text back into three digit groups. extract_digits only passes the text on to
 * digits_only.
 */
#include "messaging/phone_numbers.h"

#include "base/text_functions.h"

namespace quorvic {

namespace {

bool is_digit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// printf's "%Ns": right-aligned in at least N characters.
QString right(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '), false);
}

} // namespace

QString extract_digits(const QString &text, int length)
{
    return digits_only(text, length);
}

QString format_phone_number(const QString &digits, int width, const QString &defaultArea)
{
    QString d;
    for (const QChar ch : digits) {
        if (ch == QLatin1Char('.') || ch == QLatin1Char(',') || ch == QLatin1Char('~'))
            break;
        if (is_digit(ch))
            d += ch;
    }
    // Example: "01012345678" has 11 digits, which width 3 allows. Twelve digits at width 3 return
    // the input unchanged, and that input still holds any separators.
    const int most = width == 3 ? 11 : 12;
    if (d.size() < 7 || d.size() > most)
        return digits;

    // Example: "0212345678" gives line "5678" and rest "021234". The "02" branch makes area "02"
    // and exchange "1234", so width 4 gives "  02)1234-5678".
    const QString line = d.right(4);
    const QString rest = d.left(d.size() - 4);
    QString area;
    QString exchange;
    if (rest.startsWith(QStringLiteral("01"))) {
        area = rest.left(3);
        exchange = rest.mid(3);
    } else if (rest.startsWith(QStringLiteral("02"))) {
        area = QStringLiteral("02");
        exchange = rest.mid(2);
    } else if (rest.size() <= 4) {
        exchange = rest;
    } else if (rest.size() == 8) {
        area = rest.left(4);
        exchange = rest.right(4);
    } else if (rest.size() == 6 || rest.size() == 7) {
        area = rest.left(3);
        exchange = rest.mid(3);
    } else { // 5
        area = rest.left(1);
        exchange = rest.right(4);
    }
    if (area.isEmpty() && !defaultArea.isEmpty())
        area = defaultArea;
    // A missing part leaves blanks and a blank separator, so every result has the same width for
    // its width setting.
    return right(area, width == 3 ? 3 : 4) + (area.isEmpty() ? QLatin1Char(' ') : QLatin1Char(')'))
           + right(exchange, 4) + (exchange.isEmpty() ? QLatin1Char(' ') : QLatin1Char('-')) + right(line, 4);
}

QString normalise_phone_number(const QString &text)
{
    QString d;
    for (qsizetype i = 0; i < text.size() && d.size() < 15; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('.') || ch == QLatin1Char(','))
            break;
        // From character 9 on, a double blank ends the number, and nothing typed after such a gap
        // is taken.
        if (i >= 9 && ch == QLatin1Char(' ') && text.at(i - 1) == QLatin1Char(' '))
            break;
        if (is_digit(ch))
            d += ch;
    }
    return format_phone_number(d, d.startsWith(QStringLiteral("01")) ? 3 : 4);
}

PhoneGroups split_phone_groups(const QString &text)
{
    PhoneGroups out;
    int group = 0;
    for (const QChar ch : normalise_phone_number(text)) {
        if (ch == QLatin1Char(' '))
            continue;
        if (is_digit(ch)) {
            // Example: "12345678" is laid out as "    1234-5678". The blanks are skipped, so
            // "1234" lands in group 0 and "5678" in group 1, and group 2 stays empty.
            if (group < 3 && out.groups[size_t(group)].size() < 4)
                out.groups[size_t(group)] += ch;
            else
                out.fits = false;
        } else {
            // The ')' and '-' move to the next group. An unchanged input of other characters may
            // open extra groups, and its digits then clear fits.
            ++group;
        }
    }
    return out;
}

} // namespace quorvic
