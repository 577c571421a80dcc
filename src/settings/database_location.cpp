/*
 * Loads and stores where the database lives and where its data folders are, in [DATABASE_PATH] of
 * address.ini. load_database_location reads the keys, with folders defaulting to places under the
 * program folder, and takes the server IP when the domain is missing or too short. On a portable
 * installation with a local database it may move the folders and then at once calls
 * save_database_location. That function rewrites all twelve keys through save_file with owner-only
 * access.
 */
#include "settings/database_location.h"

#include "base/codepage.h"
#include "base/profile_file.h"
#include "settings/program_settings.h"
#include "settings/settings_io.h"
#include "platform/program_folder.h"

#include <QFileInfo>

namespace quorvic {

using namespace settings_io;

namespace {

const QString kSection = QStringLiteral("DATABASE_PATH");

// Builds a folder path under the current program folder: "Photo" becomes the program folder
// followed by "/Photo".
QString under_program(const QString &name)
{
    return program_folder() + QLatin1Char('/') + name;
}

} // namespace

void load_database_location(DatabaseLocation &d)
{
    const ProfileFile f = read_password_profile(address_ini_path());
    d.clientserver_mode = f.readInt(kSection, "clientserver_mode", 1);
    d.database_server_port = f.readInt(kSection, "database_server_port", 3306);
    d.database_server_ip = read_text(f, kSection, "database_server_ip", QString(), 52);
    d.database_server_domain = read_text(f, kSection, "database_server_domain", QString(), 42);
    // An empty domain takes the IP, cut to the domain's 42 limit.
    if (d.database_server_domain.isEmpty() && !d.database_server_ip.isEmpty())
        d.database_server_domain = fit(d.database_server_ip, 42);
    d.database_name = read_text(f, kSection, "database_name", QStringLiteral("qvr"), 32);
    d.database_address_path = read_text(f, kSection, "database_address_path", under_program("Database"), 255);
    // Its default is the database_address_path just read, so this read must come after that one.
    d.databasecs_address_path =
        read_text(f, kSection, "databasecs_address_path", d.database_address_path, 255);
    d.databasecs_subid = read_text(f, kSection, "databasecs_subid", QString(), 30);
    d.database_zip_path = read_text(f, kSection, "database_zip_path", under_program("Database"), 255);
    d.photo_path = read_text(f, kSection, "photo_path", under_program("Photo"), 255);
    d.doc_path = read_text(f, kSection, "doc_path", under_program("Doc"), 255);
    d.voice_path = read_text(f, kSection, "voice_path", under_program("Data_Voice"), 255);

    // A domain shorter than 4 bytes in CP949 counts as no domain: a 2-byte "ab" is replaced by the
    // IP, and an empty IP leaves the domain empty.
    if (cp949_length(d.database_server_domain) < 4)
        d.database_server_domain = fit(d.database_server_ip, 42);

    // A portable installation follows its drive: its local database folders
    // are moved under wherever the program now runs from.
    if (settings_on_external_drive() && d.clientserver_mode == 0) {
        if (!QFileInfo(d.database_address_path).isDir()) {
            d.database_address_path = under_program("Database");
            d.database_zip_path = under_program("Database");
            d.photo_path = under_program("Photo");
            d.doc_path = under_program("Doc");
            d.voice_path = under_program("Data_Voice");
        }
        // The section is written back whenever the drive is external and the mode is local, even
        // when the folders were left as they were; the result of the save is not checked.
        save_database_location(d);
    }
}

bool save_database_location(const DatabaseLocation &d, QString *error)
{
    ProfileFile f(address_ini_path());
    f.writeInt(kSection, "clientserver_mode", d.clientserver_mode);
    f.writeString(kSection, "database_name", d.database_name);
    f.writeString(kSection, "database_server_ip", d.database_server_ip);
    f.writeString(kSection, "database_server_domain", d.database_server_domain);
    f.writeInt(kSection, "database_server_port", d.database_server_port);
    f.writeString(kSection, "database_address_path", d.database_address_path);
    f.writeString(kSection, "databasecs_address_path", d.databasecs_address_path);
    f.writeString(kSection, "databasecs_subid", d.databasecs_subid);
    f.writeString(kSection, "database_zip_path", d.database_zip_path);
    f.writeString(kSection, "doc_path", d.doc_path);
    f.writeString(kSection, "photo_path", d.photo_path);
    f.writeString(kSection, "voice_path", d.voice_path);
    return save_file(f, error, true);
}

} // namespace quorvic
