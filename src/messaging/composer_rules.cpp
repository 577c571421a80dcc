/*
 * Measures and cuts message texts by the bytes they go out as, and supplies the composer's small
 * rules: counter colours and text, the reservation boxes' two-digit items, which controls a
 * provider mode shows, and which callback numbers are offered. Before counting or cutting, every
 * text goes through editor_form, so a text with CR LF and the same text with "\n" give equal
 * lengths and cuts.
 */
#include "messaging/composer_rules.h"

#include "base/codepage.h"

namespace quorvic {

namespace {

QString two_digits(int n)
{
    // Zero-padded to at least two digits: 5 gives "05"; a number with more digits, such as 123,
    // stays whole.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Both ends are included when the steps land on `to`: numbered(0, 55, 5) gives the twelve items
// "00" to "55".
QStringList numbered(int from, int to, int step = 1)
{
    QStringList items;
    for (int n = from; n <= to; n += step)
        items << two_digits(n);
    return items;
}

// A text as the editor would hold it: every line break a single "\n".
QString editor_form(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

QByteArray message_bytes(const QString &text)
{
    // The encoder puts one "?" for each character the code page lacks, so
    // the count and the bytes sent agree.
    QByteArray bytes = to_cp949(editor_form(text));
    // The replacement comes after encoding, so each line break adds one byte to the count: "a\nb"
    // is 4 bytes.
    bytes.replace("\n", "\r\n");
    return bytes;
}

int message_length(const QString &text)
{
    return int(message_bytes(text).size());
}

QString message_left(const QString &text, int maxBytes)
{
    const QString s = editor_form(text);
    // A text that fits comes back whole, but in its editor form.
    if (message_length(s) <= maxBytes)
        return s;
    int used = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        // A high surrogate with a unit after it is taken together with that unit, so a pair is
        // measured and kept or dropped as one piece.
        const qsizetype len = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        // Pieces are measured one by one and their bytes add up; a "\n" counts as 2 here. With
        // maxBytes 3, "ab\nc" keeps "a" and "b" (2 bytes), then the break needs 2 more, so the
        // result is "ab".
        const int bytes = message_length(s.mid(i, len));
        // The loop stops at the first piece that does not fit, even when a narrower piece after it
        // would, so the result is always a prefix.
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += len;
    }
    return s.left(i);
}

QColor text_counter_colour(int bytes)
{
    if (bytes <= 90)
        return QColor(0, 0, 255);
    if (bytes <= 1000)
        return QColor(255, 0, 255);
    return QColor(255, 0, 0);
}

QColor voice_counter_colour(int bytes)
{
    return bytes <= 1000 ? QColor(0, 0, 255) : QColor(255, 0, 0);
}

QString counter_text(int bytes, int maxBytes)
{
    return QStringLiteral("%1/%2").arg(bytes).arg(maxBytes);
}

QStringList reservation_year_items(const QDate &today)
{
    // With today in 2024 the items run from "03" to "25"; an invalid date stops them at "20".
    const int last = qMax(2020, today.isValid() ? today.year() + 1 : 2020);
    QStringList items;
    for (int year = 2003; year <= last; ++year)
        items << two_digits(year % 100);
    return items;
}

QStringList reservation_month_items()
{
    return numbered(1, 12);
}

QStringList reservation_day_items(int year, int month)
{
    // The month is held to 1..12; an invalid date, such as year 0, gives 31 days. February 2024
    // gives "01" to "29".
    const QDate first(year, qBound(1, month, 12), 1);
    return numbered(1, first.isValid() ? first.daysInMonth() : 31);
}

QStringList reservation_hour_items()
{
    return numbered(0, 23);
}

QStringList reservation_minute_items()
{
    return numbered(0, 55, 5);
}

QString reservation_hour_text(const QTime &time)
{
    const int hour = time.hour();
    // At 14:30 this gives "15"; at 23:10 it gives "00".
    return hour >= 23 ? QStringLiteral("00") : two_digits(hour + 1);
}

int clamp_reservation_day(int year, int month, int day)
{
    const QDate first(year, qBound(1, month, 12), 1);
    const int days = first.isValid() ? first.daysInMonth() : 31;
    // clamp_reservation_day(2023, 2, 31) gives 28; a day below 1 is left as it is.
    return qMin(day, days);
}

std::optional<ProviderControls> provider_controls(int mode)
{
    // Modes 0 and 3 show the same controls.
    switch (mode) {
    case 0:
        return ProviderControls{true, true};
    case 1:
        return ProviderControls{true, false};
    case 2:
        return ProviderControls{false, true};
    case 3:
        return ProviderControls{true, true};
    default:
        return std::nullopt;
    }
}

QStringList offered_callback_numbers(const QStringList &numbers)
{
    QStringList offered;
    for (const QString &n : numbers) {
        // cp949_length counts bytes, so a 7-digit number is left out and an 8-digit one is kept.
        if (cp949_length(n) > 7)
            offered << n;
    }
    return offered;
}

QString viewer_url_argument(const QString &address)
{
    // The address is put after "url:" as it is, unencoded.
    return QStringLiteral("url:") + address;
}

} // namespace quorvic
