#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QLabel;

namespace quorvic {

// Paths under the program folder. Windows-style texts ("\" separators,
// ".\system\address.ini") are accepted; names below the program folder are
// matched without regard to case.

// A path with a drive letter ("C:\data\x.ini") or an absolute path is
// returned as it stands; any other path (also one that begins with "\") is
// put under the program folder.
QString program_relative_path(const QString &path);

// folder + "/" + file (no second separator when the folder ends with one);
// the folder is used unchanged, so a relative folder is relative to the
// current folder. Without a folder: program_relative_path(file).
QString join_path(const QString &folder, const QString &file);

// The program folder; with a folder below it; with a file, the file-name part
// of the file in that folder. Without a folder the file text is put under
// the program folder as it stands.
QString program_folder_file(const QString &folder, const QString &file = {});

// The first folder (up to the first empty text) that holds the file:
// folder + "/" + file. Empty when none does (the caller keeps its old value).
QString find_existing_file(const QStringList &folders, const QString &file);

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
// Sets the label's text to record_count_text(count) (does nothing without a label).
void show_record_count(QLabel *label, int count);

} // namespace quorvic
