#pragma once

#include "base/profile_file.h"

#include <QString>

// Small helpers shared by the settings records' loaders and savers.
namespace quorvic::settings_io {

// The value cut to a field of `width` code-page bytes (terminator included),
// never splitting a character.
QString fit(const QString &value, int width);

// Reads a text key, cut to its field width.
QString read_text(const ProfileFile &file, const QString &section, const QString &key,
                  const QString &def, int width);

// Reads a number with a fraction ("22.5"); a value that does not parse gives def.
float read_float(const ProfileFile &file, const QString &section, const QString &key, float def);
// Shortest decimal text that reads back as the same float ("15", "22.5").
QByteArray float_text(float value);
void write_float(ProfileFile &file, const QString &section, const QString &key, float value);

// On/off: any integer other than 0 is on; written as 1 or 0.
bool read_flag(const ProfileFile &file, const QString &section, const QString &key, bool def);
void write_flag(ProfileFile &file, const QString &section, const QString &key, bool on);

// Saves the file, passing the reason on; ownerOnly for files holding a password.
bool save_file(ProfileFile &file, QString *error, bool ownerOnly);

// Today as "yyyy-MM-dd" from the program's clock.
QString today_text();

} // namespace quorvic::settings_io
