#pragma once

#include <QString>

namespace quorvic {

// The IP exchange profiles kept in system/cti_defaultinfo.ini (section
// CTI_INFO): the ports and accounts of the main exchange profile and of a
// second one, and the recording upload settings. The main profile's values
// are the defaults of the exchange keys of cti.ini.
//
// Members are named after their keys. Texts are plain in memory; the
// passwords (and the main profile's file-transfer port and user) are kept
// scrambled in the file. The file holds passwords, so it is written readable
// by its owner only.
struct ExchangeProfileDefaults
{
    // Field capacities in code-page bytes, terminator included; a value is
    // cut to capacity - 1 bytes where it enters the record.
    static constexpr int PortSize = 6;
    static constexpr int AccountSize = 22;
    static constexpr int UploadDomainSize = 41;
    static constexpr int UploadUrlSize = 82;

    QString tarvel_port;          // second profile: manager port
    QString tarvel_id;            // second profile: manager user
    QString tarvel_password;      // second profile: manager password (scrambled in the file)
    QString tarvel_ftp_port;      // second profile: file-transfer port
    QString tarvel_ftp_id;        // second profile: file-transfer user
    QString tarvel_ftp_password;  // second profile: file-transfer password (scrambled)
    QString mypbx_port;           // main profile: manager port
    QString mypbx_id;             // main profile: manager user
    QString mypbx_password;       // main profile: manager password (scrambled)
    QString mypbx_ftp_port;       // main profile: file-transfer port (scrambled)
    QString mypbx_ftp_id;         // main profile: file-transfer user (scrambled)
    QString mypbx_ftp_password;   // main profile: file-transfer password (scrambled)
    qint8 voip_ftp_upload_mode = 0; // 0 shared folder, 1 recording server
    // Written to the file but never read back from it (cti.ini holds them).
    QString voip_ftp_upload_domain;
    QString voip_ftp_upload_port;
    QString voip_ftp_upload_id;
    QString voip_ftp_upload_password;
    QString voip_ftp_upload_url;
};

// The name under which the telephony settings dialog knows the record.
using PbxDefaults = ExchangeProfileDefaults;

// "<program folder>/System/cti_defaultinfo.ini" (matched without regard to case).
QString exchange_profile_path();

// Reads the profile file; a missing file or key gives that key's default
// (main profile: port "5038", user "admin", password "vintuble", file-transfer
// port "21", user "root", password "qd709135"; second profile port "9000";
// upload mode 0). The upload texts stay empty: they are not read from here.
ExchangeProfileDefaults load_pbx_defaults();

// Writes all eighteen keys (the scrambled ones scrambled), owner-only.
// False with a reason in *error when the file could not be written; the old
// file then stays as it was.
bool save_pbx_defaults(ExchangeProfileDefaults profile, QString *error = nullptr);

// A port text as a number: its leading decimal digits, 0 when there are none.
int port_text_number(const QString &text);

} // namespace quorvic
