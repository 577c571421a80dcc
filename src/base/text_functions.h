#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvic {

// The text after the last "\" or "/"; the whole text when it has neither;
// empty when it is empty or ends with a separator.
QString file_name_of(const QString &path);

// Removes blanks and control characters (codes up to 32) from both ends.
QString trim_copy(const QString &text);

// Cuts the text to at most max_bytes bytes of the Korean code page without
// splitting a character, then trims blanks and control characters at both
// ends. Texts of any length are served (the messaging windows cut at 2000).
QString truncate_dbcs(const QString &text, int max_bytes);

// The fixed-width field copy: at most width - 1 code-page bytes of the source
// (the last byte of the field holds the terminator), trimmed, into the
// destination. A width of 0 or less leaves the destination as it was.
void copy_trimmed(QString &destination, const QString &source, int width);

// Copies the text's bytes over the start of a fixed-width field without a
// terminator; the rest of the field is kept. The field keeps its width: bytes
// beyond it are not written.
void overwrite_text(QByteArray &destination, const QByteArray &text);

// The digits among the first characters of the text (length 0 or less: the
// whole text; never more than 126 are looked at; a NUL ends the scan).
QString digits_only(const QString &text, int length = 0);

// The digits, '*' and '#' among the first 126 characters, in order.
QString dial_digits_only(const QString &text);

// The caption of a list's count label: " 25 건".
QString record_count_text(int count);

} // namespace quorvic
