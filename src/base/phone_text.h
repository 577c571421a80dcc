#pragma once

#include <QString>

namespace quorvic {

// Telephone numbers in one layout: prefix, exchange and line number,
// "%3s%c%4s%c%4s" (prefix width 3) or "%4s%c%4s%c%4s" (width 4), with ')'
// after a prefix and '-' after an exchange, blanks where a part is missing:
// "010)1234-5678", "  02) 123-4567", " 031) 123-4567", "     1234-5678".
//
// The layout depends on the setting is_tel_autoform: 0 leaves every number as
// typed; 1 (the default) splits three-digit prefixes beginning "01" and the
// prefix "02" by rule; other values split by length alone. The functions
// without a mode argument use the mode set with set_phone_autoform, which the
// settings loader sets from the workstation's settings.
void set_phone_autoform(int mode);
int phone_autoform();

// A typed number laid out (the bare digits when it can't be laid out).
QString format_phone(const QString &text, int mode);
QString format_phone(const QString &text);

// Digits (up to the first '.', ',' or '~') laid out with prefix width 3 or 4;
// the input unchanged when it has fewer than 5 digits or more than 11 (width
// 3) or 12 (width 4). A non-empty default prefix stands in for a missing one.
QString format_phone_parts(const QString &digits, int width, const QString &defaultPrefix, int mode);
QString format_phone_parts(const QString &digits, int width, const QString &defaultPrefix = {});

// Personal identity numbers: six digits, '-', seven digits. A stored number
// may be kept shifted: its seventh character is then a key character k and
// every other character is the digit moved by (k - kIdNumberBase).
inline constexpr char16_t kIdNumberBase = u'A';

// The plain form of a stored number.
QString id_number_decode(const QString &text);

// The number for the screen or a printout: decoded, and unless showFull (the
// user's HIDDENSHOW right) every character from the seventh on is '*'.
QString id_number_display(const QString &text, bool showFull);

} // namespace quorvic
