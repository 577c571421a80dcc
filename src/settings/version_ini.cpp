#include "settings/version_ini.h"

#include "base/profile_file.h"
#include "base/version.h"
#include "settings/program_settings.h"
#include "settings/settings_io.h"
#include "platform/program_folder.h"

namespace quorvic {

using namespace settings_io;

QString version_ini_path()
{
    return system_path(QStringLiteral("version.ini"));
}

QString default_update_host()
{
    return QStringLiteral("update.quorvic.example");
}

void load_version_settings(ProgramSettings &s)
{
    const ProfileFile f = read_password_profile(version_ini_path());
    // The installed version is the one this program was built as: a file
    // left by an earlier installation, or none at all, would show another
    // one beside the About box's. The file is written with it at the next
    // save, so that what reads it (the update check) reads this one too.
    s.version = QStringLiteral("Ver:") + QString::fromUtf8(program_version());
    s.host = read_text(f, "UPGRADE", "host", default_update_host(), 81);
    s.userid = read_text(f, "UPGRADE", "userid", QStringLiteral("QuorvicId"), 23);
    s.userpwd = read_text(f, "UPGRADE", "userpwd", QStringLiteral("Plimbrowet"), 23);
    s.port = read_text(f, "UPGRADE", "port", QStringLiteral("2002"), 10);
}

bool save_version_settings(const ProgramSettings &s, QString *error)
{
    ProfileFile f(version_ini_path());
    f.writeString("VERSION", "version", s.version);
    f.writeString("UPGRADE", "host", s.host);
    return save_file(f, error, true);
}

} // namespace quorvic
