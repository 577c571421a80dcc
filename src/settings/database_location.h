#pragma once

#include <QString>

namespace quorvic {

// Where the database and the data folders are: [DATABASE_PATH] of
// system/address.ini, read before every connection.
struct DatabaseLocation
{
    int clientserver_mode = 1;          // 0 local database, 1 on a server
    int database_server_port = 3306;
    QString database_server_ip;         // 52
    QString database_server_domain;     // 42; the address when shorter than 4 bytes
    QString database_name = QStringLiteral("qvr"); // 32; used up to its first '.'
    QString database_address_path;      // 255
    QString databasecs_address_path;    // 255, stored only
    QString database_zip_path;          // 255, stored only
    QString databasecs_subid;           // 30, stored only
    QString doc_path;                   // 255
    QString photo_path;                 // 255
    QString voice_path;                 // 255, stored only
};

// Reads [DATABASE_PATH]. On a USB or IEEE 1394 drive with a local database it
// moves the folders under the current program folder when the data folder is
// missing, and writes the section back.
void load_database_location(DatabaseLocation &location);
// Writes the twelve keys; the file stays owner-only.
bool save_database_location(const DatabaseLocation &location, QString *error = nullptr);

} // namespace quorvic
