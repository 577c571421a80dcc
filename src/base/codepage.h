#pragma once

#include <QByteArray>
#include <QString>

namespace quorvic {

// Text as bytes of the Korean code page (code page 949), in which the
// program counts lengths and cuts fields (in files, on the wire, on screen):
// a Hangul syllable is two bytes, an ASCII character one.
QByteArray to_cp949(const QString &text);
QString from_cp949(const QByteArray &bytes);

// Length of the text in code-page bytes.
int cp949_length(const QString &text);

// The longest prefix of the text that fits in max_bytes code-page bytes,
// never splitting a character.
QString cp949_left(const QString &text, int max_bytes);

// Bytes as text: UTF-8 when they are valid UTF-8, else code page 949 (files
// written in the Korean code page).
QString decode_utf8_or_cp949(const QByteArray &bytes);

} // namespace quorvic
