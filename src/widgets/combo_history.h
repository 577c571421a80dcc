#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace quorvic {

// The recent entries of a combo box in a plain text file: one item a line,
// lines ended by CR LF. Lines are read as UTF-8, or as code page 949 when a
// line is not valid UTF-8; written as UTF-8.

// The file's lines; nothing when the file does not exist.
bool read_history_lines(const QString &path, QStringList *lines);
// Replaces the file with the lines (no lines: an empty file); ownerOnly
// for lines that hold members' names or numbers: the file is owner-only
// (0600), also while it is being written.
bool write_history_lines(const QString &path, const QStringList &lines, bool ownerOnly = false);

// The path is relative to the program folder. When the file exists the combo's
// items become its lines; otherwise the combo is left as it is.
void load_combo_history(QComboBox *combo, const QString &relativePath);
bool save_combo_history(const QComboBox *combo, const QString &relativePath);

} // namespace quorvic
