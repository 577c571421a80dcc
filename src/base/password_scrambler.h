#pragma once

#include <QByteArray>
#include <QString>

namespace quorvic {

// The scrambled form of passwords kept in ini files: every byte of the text
// combined with one fixed mask byte by exclusive or. The stored bytes are a
// file format; keep them as bytes (ProfileFile::readRaw / writeRaw).
//
// The mask turns every ASCII byte into a byte of 0x80 or above, so no ASCII
// letter or digit scrambles into one: a stored value that begins with a
// letter or digit is therefore plain text (see looks_scrambled). 0xFF occurs
// in neither UTF-8 nor code page 949 text, so no character of a password ever
// scrambles into a zero byte, which would cut the stored value short.
inline constexpr unsigned char kScrambleMask = 0xFF;

// Each byte combined with the mask; same length, zero bytes included.
QByteArray scramble_bytes(const QByteArray &bytes);

// The text's UTF-8 bytes, scrambled.
QByteArray scramble_text(const QString &text);

// The stored bytes unscrambled over their full length, read as UTF-8 when
// valid, else as code page 949 (values written in the Korean code page).
QString unscramble_text(const QByteArray &stored);

// True when a stored password is in scrambled form: non-empty and its first
// byte neither an ASCII letter nor an ASCII digit.
bool looks_scrambled(const QByteArray &stored);

// A stored password as plain text: unscrambled when it looks scrambled,
// decoded as it stands otherwise; empty stays empty.
QString stored_password_text(const QByteArray &stored);

} // namespace quorvic
