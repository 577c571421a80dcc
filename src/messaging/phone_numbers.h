#pragma once

#include <QString>

#include <array>

namespace quorvic {

// Telephone numbers as the messaging services take them. These differ from
// the workstation's phone format (format_phone): they always lay a number
// out, whatever the phone-format setting says, and they stop at other
// characters.

// The digits among the first characters of the text (length 0 or less: the
// whole text; at most 126 characters are looked at; a NUL ends the scan).
QString extract_digits(const QString &text, int length = 0);

// The three-part display form "%3s%c%4s%c%4s" (width 3) or "%4s%c%4s%c%4s"
// (width 4) of area, ')' (a blank without an area), exchange, '-' (a blank
// without an exchange) and the last four digits. The digits are taken up to
// the first '.', ',' or '~'; with fewer than 7 of them, or more than 11
// (width 3) or 12 (width 4), the input comes back unchanged. The area is the
// first three digits of a number beginning "01", "02" for Seoul, else found
// by the length of what precedes the line: up to 4 none, 5 one digit, 6 or 7
// three, 8 four. A default area stands in for a missing one.
QString format_phone_number(const QString &digits, int width, const QString &defaultArea = {});

// The number in the three-part form: its digits (at most 15, up to '.', ','
// or a second blank in a row from character 9 on), width 3 for a mobile
// number ("01..."), else 4.
QString normalise_phone_number(const QString &text);

// A number as three groups of at most four digits: normalised, then walked:
// blanks are skipped, a digit goes to the current group, any other
// character closes the group and starts the next. Digits that find no room
// (a group of five, a fourth group) are left out and `fits` is false.
struct PhoneGroups
{
    std::array<QString, 3> groups;
    bool fits = true;
};
PhoneGroups split_phone_groups(const QString &text);

} // namespace quorvic
