#pragma once

#include <QString>

namespace quorvic {

struct ProgramSettings;

// system/version.ini
QString version_ini_path();

// The update server's host when version.ini names none (to be configured per
// installation).
QString default_update_host();

// Reads [UPGRADE] host, userid, userpwd, port into the record; its version
// is the program's own ("Ver:" and the version of the build, in the form
// "Ver:01.00_2015/01/01:0"), whatever [VERSION] version holds.
void load_version_settings(ProgramSettings &settings);
// Writes version and host only; userid, userpwd and port are never written,
// so a file without them keeps reading the defaults. The file may hold the
// update account's password, so it is written owner-only.
bool save_version_settings(const ProgramSettings &settings, QString *error = nullptr);

} // namespace quorvic
