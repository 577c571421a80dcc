/*
 * Lays out telephone numbers and shows identity numbers. format_phone gathers the digits of a
 * typed number and passes them to format_phone_parts. That function splits off the last four
 * digits as the line number, divides the rest into prefix and exchange by rule or by length, and
 * right-aligns each part. The layout mode is a process-wide atomic, so calls on any thread read
 * the mode last set.
 */
#include "base/phone_text.h"

#include <atomic>

namespace quorvic {

namespace {

std::atomic<int> g_autoform{1};

bool is_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "%*s": right-aligned in width, longer texts whole.
QString right_aligned(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

} // namespace

void set_phone_autoform(int mode)
{
    g_autoform = mode;
}

int phone_autoform()
{
    return g_autoform;
}

QString format_phone(const QString &text)
{
    return format_phone(text, phone_autoform());
}

QString format_phone(const QString &text, int mode)
{
    if (mode == 0)
        return text;
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Digits after a '.' or ',' are dropped: "010-1234-5678, home" stops at the comma.
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            break;
        // Two blanks in a row from the tenth character on end the number
        // (a note typed after it).
        if (c == QLatin1Char(' ') && i >= 9 && text.at(i - 1) == QLatin1Char(' '))
            break;
        if (is_digit(c)) {
            digits += c;
            // At most 15 digits are collected; with more than 12, format_phone_parts returns these
            // bare digits unformatted.
            if (digits.size() >= 15)
                break;
        }
    }
    // Numbers beginning "01" get a three-character prefix field, all others a four-character one.
    const int width = digits.startsWith(QLatin1String("01")) ? 3 : 4;
    return format_phone_parts(digits, width, QString(), mode);
}

QString format_phone_parts(const QString &digits, int width, const QString &defaultPrefix)
{
    return format_phone_parts(digits, width, defaultPrefix, phone_autoform());
}

QString format_phone_parts(const QString &input, int width, const QString &defaultPrefix, int mode)
{
    if (mode == 0)
        return input;
    QString digits;
    for (const QChar c : input) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('~'))
            break;
        if (is_digit(c))
            digits += c;
    }
    const qsizetype n = digits.size();
    // A width other than 3 or 4 takes the 12-digit limit; "1234" (four digits) comes back as
    // typed.
    if (n < 5 || (width == 3 && n > 11) || (width == 4 && n > 12) || (width != 3 && width != 4 && n > 12))
        return input;

    // Trace in mode 1: "0212345678" gives line "5678" and rest "021234", then prefix "02" and
    // exchange "1234", giving "  02)1234-5678".
    const QString line = digits.right(4);
    const QString rest = digits.left(n - 4);
    QString prefix;
    QString exchange;
    bool ruled = false;
    if (mode == 1) {
        if (rest.startsWith(QLatin1String("01"))) {
            prefix = rest.left(3);
            exchange = rest.mid(3);
            ruled = true;
        } else if (rest.startsWith(QLatin1String("02"))) {
            prefix = QStringLiteral("02");
            exchange = rest.mid(2);
            ruled = true;
        }
    }
    if (!ruled) {
        const qsizetype r = rest.size();
        // Split by length: a rest of up to 4 digits is all exchange; 5 digits give a one-digit
        // prefix; 6 or 7 a three-digit prefix; 8 a four-digit prefix. In mode 2, "0311234567"
        // gives " 031) 123-4567".
        if (r <= 4) {
            exchange = rest;
        } else if (r == 5) {
            prefix = rest.left(1);
            exchange = rest.mid(1);
        } else if (r <= 7) {
            prefix = rest.left(3);
            exchange = rest.mid(3);
        } else {
            prefix = rest.left(4);
            exchange = rest.mid(4);
        }
    }
    // The default prefix is used only when the split left no prefix.
    if (prefix.isEmpty() && !defaultPrefix.isEmpty())
        prefix = defaultPrefix;

    return right_aligned(prefix, width == 3 ? 3 : 4) + (prefix.isEmpty() ? QLatin1Char(' ') : QLatin1Char(')'))
           + right_aligned(exchange, 4) + (exchange.isEmpty() ? QLatin1Char(' ') : QLatin1Char('-'))
           + right_aligned(line, 4);
}

QString id_number_decode(const QString &text)
{
    // Text of six characters or fewer, or text already showing '-' as the seventh character, is
    // returned as it stands.
    if (text.size() <= 6 || text.at(6) == QLatin1Char('-'))
        return text;
    const QChar key = text.at(6);
    if (is_digit(key)) {
        // Thirteen digits typed without the hyphen: a plain number, not a
        // shifted one (a shift key is never a digit).
        return text.left(6) + QLatin1Char('-') + text.mid(6);
    }
    // Example: a key of 'C' gives a shift of 2, so every other character's code is lowered by 2,
    // and the seventh character becomes '-'.
    const int shift = int(key.unicode()) - int(kIdNumberBase);
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i == 6)
            out[i] = QLatin1Char('-');
        else
            out[i] = QChar(char16_t(int(out.at(i).unicode()) - shift));
    }
    return out;
}

QString id_number_display(const QString &text, bool showFull)
{
    if (text.isEmpty())
        return {};
    QString out = id_number_decode(text);
    if (!showFull) {
        // Masking starts at index 6, so the hyphen is starred as well and only the first six
        // characters stay readable.
        for (qsizetype i = 6; i < out.size(); ++i)
            out[i] = QLatin1Char('*');
    }
    return out;
}

} // namespace quorvic
