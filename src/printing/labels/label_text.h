#pragma once

#include "settings/print_setup.h"

#include <QList>
#include <QString>
#include <QVariantHash>

namespace quorvic {

// A name of exactly three double-byte characters of the Korean code page
// (three Hangul syllables) spaced as "%s  %s %s": two blanks after the
// family name, one between the given name's syllables. Any other name is
// returned as it is.
QString space_name(const QString &name);

// A postal code as the labels print it: its digits only, a "-" after the
// third of exactly six digits, every character followed by a blank and the
// blanks at both ends removed ("123456" -> "1 2 3 - 4 5 6", "12345" ->
// "1 2 3 4 5", "" -> "").
QString spaced_zipcode(const QString &code);

// Which address a member's label carries, from the first two code-page
// bytes of PRN_ADR: "집" home, "직" work; anything else prints no label.
enum class LabelAddress { None, Home, Work };
LabelAddress label_address_of(const QString &prnAdr);

// The cells of a sender-label sheet: skip - 1 empty cells (none when skip is
// 1 or less), then one cell per copy (none when copies is 0 or less). Each
// cell's texts are cut to the widths of the label's cell fields, in bytes of
// the Korean code page, never splitting a character: name 20, honorific 10,
// address lines 55 each, organisation 30, postal code 7.
struct SenderCellWidths
{
    static constexpr int Name = 20;
    static constexpr int Jonching = 10;
    static constexpr int Addr = 55;
    static constexpr int Sosok = 30;
    static constexpr int Zipcode = 7;
};
QList<QVariantHash> sender_label_cells(const SenderLabel &label, int skip);

} // namespace quorvic
