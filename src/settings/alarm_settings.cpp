/*
 * Reads and writes the clock alarm in the [ALRAM_TIME_INFO] section of timealram.ini in the system
 * folder. read_alarm_settings fills an AlarmSettings from the file and falls back to noon and the
 * bundled sound for missing keys. write_alarm_settings stores every field back and reports through
 * save_file whether the file could be written.
 */
#include "settings/alarm_settings.h"

#include "base/profile_file.h"
#include "settings/settings_io.h"
#include "platform/program_folder.h"

namespace quorvic {

using namespace settings_io;

namespace {
const QString kSection = QStringLiteral("ALRAM_TIME_INFO");
}

QString alarm_ini_path()
{
    return system_path(QStringLiteral("timealram.ini"));
}

QString default_alarm_sound()
{
    return system_path(QStringLiteral("alram01.wav"));
}

void read_alarm_settings(AlarmSettings &a)
{
    const ProfileFile f(alarm_ini_path());
    // The file keeps a sound of the program folder relative to it.
    a.sound_file =
        program_stored_path_read(fit(f.readString(kSection, "alram_sound_filename", default_alarm_sound()).trimmed(), 128));
    a.doc = read_text(f, kSection, "alram_doc", QString(), 128);
    // The alram_isalram key is never read back, so an alarm saved as on still loads as off.
    a.isalram = 0;
    a.si = f.readInt(kSection, "alram_sound_si", 12);
    a.bun = f.readInt(kSection, "alram_sound_bun", 0);
    a.cho = f.readInt(kSection, "alram_sound_cho", 0);
    a.isloop = f.readInt(kSection, "alram_isloop", 0);
}

bool write_alarm_settings(const AlarmSettings &a, QString *error)
{
    ProfileFile f(alarm_ini_path());
    f.writeString(kSection, "alram_sound_filename", program_stored_path(a.sound_file));
    f.writeString(kSection, "alram_doc", a.doc);
    f.writeInt(kSection, "alram_isalram", a.isalram);
    f.writeInt(kSection, "alram_sound_si", a.si);
    f.writeInt(kSection, "alram_sound_bun", a.bun);
    f.writeInt(kSection, "alram_sound_cho", a.cho);
    f.writeInt(kSection, "alram_isloop", a.isloop);
    return save_file(f, error, false);
}

} // namespace quorvic
