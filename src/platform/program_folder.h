#pragma once

#include <QString>
#include <QStringList>

namespace quorvic {

// The program folder: QUORVIC_HOME when set (tests, scripts/run), else the
// folder of the executable. Settings live in its "system" subfolder.
QString program_folder();

// "<program folder>/<relative>", with "\" turned into "/". Each part of the
// relative path is matched without regard to case against what exists on disk
// (settings and data files keep their names in any case); parts that don't
// exist yet keep the spelling given.
QString program_path(const QString &relative);

// "<program folder>/system/<name>", matched as program_path does.
QString system_path(const QString &name);

// Paths under the program folder. Windows-style texts ("\" separators,
// ".\system\address.ini") are accepted; names below the program folder are
// matched without regard to case.

// A path with a drive letter ("C:\data\x.ini") or an absolute path is
// returned as it stands; any other path (also one that begins with "\") is
// put under the program folder.
QString program_relative_path(const QString &path);

// How a settings file keeps a path the user chose: one under the program
// folder relative to it ("system/cti_bell_03.wav", "." for the folder
// itself), so that a program folder copied or moved to another place keeps
// naming its own files; any other path (and an empty one) as it stands.
QString program_stored_path(const QString &path);

// The path a settings file's text names: empty stays empty, a relative text
// is put under the program folder as program_relative_path does (names
// matched without regard to case), an absolute one or one with a drive
// letter is returned as it stands.
QString program_stored_path_read(const QString &stored);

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

} // namespace quorvic
