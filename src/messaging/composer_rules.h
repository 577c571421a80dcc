#pragma once

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace quorvic {

// ---- message texts in bytes

// The bytes a message text goes out as: windows-949, each line break as
// CR LF (an editor holds "\n"), and every character the code page cannot
// hold as one "?". Counters, limits and cuts all measure these bytes.
QByteArray message_bytes(const QString &text);
// Their number.
int message_length(const QString &text);
// The longest prefix of the text whose message_length is at most maxBytes,
// never splitting a character or a line break.
QString message_left(const QString &text, int maxBytes);

// The text page's counter: blue up to 90 bytes (a short message), fuchsia
// from 91 to 1000 (a long message), red above 1000.
QColor text_counter_colour(int bytes);
// The voice page's counter: blue up to 1000 bytes, red above.
QColor voice_counter_colour(int bytes);
// "%d/%d".
QString counter_text(int bytes, int maxBytes);

// ---- reservation boxes

// Two-digit years from "03" on, through 2020 and at least through the year
// after today, so that the current year is always offered.
QStringList reservation_year_items(const QDate &today);
// "01" .. "12".
QStringList reservation_month_items();
// "01" up to the number of days of that month.
QStringList reservation_day_items(int year, int month);
// "00" .. "23".
QStringList reservation_hour_items();
// "00", "05", ..., "55".
QStringList reservation_minute_items();
// The next full hour as two digits; "00" from 23:00 on (the date stays).
QString reservation_hour_text(const QTime &time);
// The day lowered to the month's last day when it lies beyond it.
int clamp_reservation_day(int year, int month, int day);

// ---- service choice

// What the composer shows for a provider mode: the Surem panel, the balance
// and charge buttons and the automatic-message page (surem), and the Xroshot
// panel with the voice and fax pages (xroshot). Nothing for an unknown mode.
struct ProviderControls
{
    bool surem = false;
    bool xroshot = false;
    bool operator==(const ProviderControls &) const = default;
};
std::optional<ProviderControls> provider_controls(int mode);

// The callback numbers the boxes offer: those longer than 7 bytes, in order.
QStringList offered_callback_numbers(const QStringList &numbers);

// ---- the help page of the send dialogs

// The path of the page that explains how a callback number is registered,
// on the program maker's web host.
inline constexpr const char *kCallbackHelpPath = "/etc_html/smsinfo/sms_sendtel_regist.htm";
// The viewer's one argument for a page: "url:" and the address.
QString viewer_url_argument(const QString &address);

} // namespace quorvic
