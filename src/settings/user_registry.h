#pragma once

#include <QString>

namespace quorvic {

struct ProgramSettings;

// The per-user values, kept in one settings file in the user's config folder
// ($XDG_CONFIG_HOME/quorvic/registry.conf). They are written for companion
// programs; the program itself reads none of them back.
QString user_registry_path();

// Sets is_network to 1; reads nothing.
void load_registry_flags(ProgramSettings &settings);
// Writes "QuorvicTivra/is_network" as decimal text.
bool save_registry_flags(const ProgramSettings &settings);
// Writes "QuorvicExtTivra/QuorvicExtInfo/ExePath": the program folder with a
// trailing separator.
bool register_exe_path();
// A value of the file, for tests and companion programs ("QuorvicTivra/is_network").
QString user_registry_value(const QString &key);

// Starting with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/Brindleway.desktop) that starts this program.
QString autostart_entry_path();
// Writes the entry when on, deletes it when off; deleting an absent entry
// does nothing. True when the entry is in the wanted state afterwards.
bool set_autostart(bool on);
bool autostart_enabled();
// The Exec value for a program path, quoted by the desktop-entry rules.
QString autostart_exec_line(const QString &programPath);

} // namespace quorvic
