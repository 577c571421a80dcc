/*
 * Text helpers for labels that measure and cut strings in bytes of the Korean code page through
 * cp949_length and cp949_left; they share no state.
 */
#include "printing/labels/label_text.h"

#include "base/codepage.h"
#include "base/text_functions.h"

namespace quorvic {

QString space_name(const QString &name)
{
    if (name.size() != 3 || cp949_length(name) != 6)
        return name;
    // A name of six bytes could still hold characters that are not two bytes each, so each
    // character is also checked alone, and surrogates are rejected.
    for (QChar c : name) {
        if (c.isSurrogate() || cp949_length(QString(c)) != 2)
            return name;
    }
    return QStringLiteral("%1  %2 %3").arg(name.at(0)).arg(name.at(1)).arg(name.at(2));
}

QString spaced_zipcode(const QString &code)
{
    // Non-digits are dropped first, so "123-456" becomes "123456" and then gets its dash back at
    // index 3.
    QString digits = digits_only(code);
    if (digits.size() == 6)
        digits.insert(3, QLatin1Char('-'));
    QString out;
    out.reserve(digits.size() * 2);
    for (QChar c : std::as_const(digits)) {
        out.append(c);
        out.append(QLatin1Char(' '));
    }
    // trimmed removes the blank that follows the last character.
    return out.trimmed();
}

LabelAddress label_address_of(const QString &prnAdr)
{
    // Only a value whose first two code-page bytes are exactly one of the two marks is recognised;
    // a prefix of one-byte characters gives None.
    const QString head = cp949_left(prnAdr, 2);
    if (head == QStringLiteral("집"))
        return LabelAddress::Home;
    if (head == QStringLiteral("직"))
        return LabelAddress::Work;
    return LabelAddress::None;
}

QList<QVariantHash> sender_label_cells(const SenderLabel &label, int skip)
{
    QList<QVariantHash> cells;
    // Every cell, filled or empty, holds the same seven keys; rxmdbMode stays empty in filled
    // cells too.
    const QVariantHash empty{{QStringLiteral("rxmdbName"), QString()},    {QStringLiteral("rxmdbMode"), QString()},
                             {QStringLiteral("rxmdbJonching"), QString()}, {QStringLiteral("rxmdbAddr1"), QString()},
                             {QStringLiteral("rxmdbAddr2"), QString()},    {QStringLiteral("rxmdbSosok"), QString()},
                             {QStringLiteral("rxmdbZipcode"), QString()}};
    // Counting from 1 gives skip - 1 blank cells, so skip 4 yields three.
    for (int i = 1; i < skip; ++i)
        cells.append(empty);
    QVariantHash filled = empty;
    filled[QStringLiteral("rxmdbName")] = cp949_left(label.name, SenderCellWidths::Name);
    filled[QStringLiteral("rxmdbJonching")] = cp949_left(label.jonching, SenderCellWidths::Jonching);
    filled[QStringLiteral("rxmdbAddr1")] = cp949_left(label.addr1, SenderCellWidths::Addr);
    filled[QStringLiteral("rxmdbAddr2")] = cp949_left(label.addr2, SenderCellWidths::Addr);
    filled[QStringLiteral("rxmdbSosok")] = cp949_left(label.sosok, SenderCellWidths::Sosok);
    filled[QStringLiteral("rxmdbZipcode")] = cp949_left(label.zipcode, SenderCellWidths::Zipcode);
    // Each copy appends the same filled hash, so all copies print identical text.
    for (int i = 0; i < label.copys; ++i)
        cells.append(filled);
    return cells;
}

} // namespace quorvic
