/*
 * Scrambles passwords by XOR with the mask. XOR is its own inverse, so scramble_bytes also
 * unscrambles. stored_password_text picks the form by the first byte and decodes with the
 * UTF-8-or-949 fallback.
 */
#include "base/password_scrambler.h"

#include "base/codepage.h"

namespace quorvic {

QByteArray scramble_bytes(const QByteArray &bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(static_cast<unsigned char>(bytes.at(i)) ^ kScrambleMask);
    return out;
}

QByteArray scramble_text(const QString &text)
{
    // Writing always produces UTF-8, while reading also accepts code page 949 bytes.
    return scramble_bytes(text.toUtf8());
}

QString unscramble_text(const QByteArray &stored)
{
    return decode_utf8_or_cp949(scramble_bytes(stored));
}

bool looks_scrambled(const QByteArray &stored)
{
    if (stored.isEmpty())
        return false;
    const unsigned char c = static_cast<unsigned char>(stored.at(0));
    const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return !letterOrDigit;
}

QString stored_password_text(const QByteArray &stored)
{
    if (stored.isEmpty())
        return {};
    if (looks_scrambled(stored))
        return unscramble_text(stored);
    return decode_utf8_or_cp949(stored);
}

} // namespace quorvic
