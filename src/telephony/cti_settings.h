#pragma once

#include "data/session_user.h"
#include "telephony/exchange_profiles.h"
#include "telephony/outside_lines.h"

#include <QPoint>
#include <QSqlDatabase>
#include <QString>

#include <array>

namespace quorvic {

// The device family of the workstation (cti.ini key device_offset).
enum class DeviceKind : int {
    None = 0,               // no device; the central server link alone may run
    LgPhone = 1,            // carrier centrex through its open-API control
    LgDcs = 2,              // the same centrex behind a DCS exchange
    CtiworldRead = 3,       // serial caller-ID box, caller ID only
    CtiworldReadWrite = 4,  // serial caller-ID box that also dials
    CtiworldPhone = 7,      // serial box telephone
    SunpoReadWrite = 11,    // USB caller-ID box that also dials
    SunpoRead = 12,         // USB caller-ID box, caller ID only
    Moimstone = 13,         // network telephone over UDP
    KtOpenApi = 14,         // KT open API
    VoipPbx = 16,           // IP exchange through its manager interface
    CentralServer = 17,     // central telephony server
    VoipManagement = 18,    // VoIP management system
};

// The name the caller panel shows for a device_offset value ("Not ETC" for
// values without a family of their own).
QString device_kind_name(int kind);

// Every telephony setting of the workstation, kept in system/cti.ini. Members
// bear the names of their ini keys (except the runtime flags device_ready and
// out_device_ready, and device_channels). Texts are cut to their field's
// capacity in code-page bytes where they enter the record (load and save).
// "byte" members hold the low 8 bits of their key, as signed values.
struct CtiSettings
{
    int cti_keyphone_cid_mode = 0;  // 0 own extension only, 1 all, 2 none
    QString cti_lg_ip;              // DCS exchange of the carrier centrex
    QString cti_lg_id;              // centrex extension ID
    QString cti_lg_070id;           // centrex telephone number
    QString cti_lg_pwd;             // centrex password
    QString cti_mypbx_ip;           // IP exchange address or host name
    QString cti_mypbx_id;           // manager-interface user
    QString cti_mypbx_pwd;          // manager-interface password
    QString cti_mypbx_ftp_id;       // read only: the dialog's save never writes it
    QString cti_mypbx_ftp_pwd;      // read only, as above
    int cti_mypbx_port = 0;         // manager-interface TCP port
    int cti_mypbx_ftp_port = 0;     // read only, as above
    int cti_remotecall_firstring = 0;
    QString cti_ddd;                // own area code
    QString cti_prenum;             // outside-line prefix
    QString cti_keyphoneno;         // own extension
    QString cti_callme;
    QString cti_mode;
    QString cti_codec;              // always "ul" after a load
    QString cti_sox_effect;
    QString cti_device_in_model;
    QString cti_connect_sound_file;  // known caller's ring sound
    QString cti_connect_sound_file2; // unknown caller's ring sound
    QString main_ip;                 // central telephony server
    QString cti_intel_middle;
    QString com_port;
    QString com_speed;
    QString cti_device_out_model;
    QString pabx_mode;
    QString cti_connect_sound2_file; // ring window's sound
    QString intel_head;
    QString cti_intel_tail;          // keys intel_tail and cti_intel_tail
    QString com_port_out;
    QString com_speed_out;
    QString cti_rec_downpath;
    QString rec_path;                // recording folder
    QString cti_rec_player;          // program that plays a recording
    int cti_phone_view = 0;
    int main_port = 0;
    int cti_popup_mykeyno = 0;
    int cti_popup_mode = 0;          // 0 never, 1 always, 2 only while hidden
    int cti_recall_popup = 0;
    int cti_use_record = 0;
    int device_ready = 0;            // runtime: box initialised or socket link up
    int cti_is_memory = 0;
    int autorun = 0;
    int is_info_save = 0;
    int cti_is_in2in_skip = 0;
    int device_offset = 0;           // a DeviceKind
    int redial_num = 0;
    int redial_waittime = 0;
    int dtmf_gain = 0;
    int reflash_time = 0;
    int view_time = 0;               // seconds a caller pop-up stays open
    int dial_ontime = 0;
    int dial_offtime = 0;
    int cti_connect_sound = 0;
    int out_device_ready = 0;        // runtime: the dialling box was asked to identify itself
    int autorun_out = 0;
    int device_offset_out = 0;
    int redial_num_out = 0;
    int redial_waittime_out = 0;
    int dtmf_gain_out = 0;
    int reflash_time_out = 0;
    int dial_ontime_out = 0;
    int dial_offtime_out = 0;
    int cti_connect_sound2 = 0;
    int top_show = 0;
    int maninfo_mode = 0;
    int is_sound_zip = 0;
    int limit_sound = 0;
    int limit_stop_record = 0;
    int auto_recording = 0;
    int cti_download_delete = 0;
    int mm_volum = 0;                // never set; written, never read
    int is_public = 0;
    int is_autoip = 0;
    std::array<std::array<int, 4>, 10> device_channels{}; // [device][channel]
    int response_innum = 0;
    int cti_view_form_position_x = 0;
    int cti_view_form_position_y = 0;
    QString mm_input_format;
    QString view_main_fontname;
    QString view_sub_fontname;
    int view_main_fontsize = 0;
    int view_sub_fontsize = 0;
    int view_main_fontbold = 0;
    int view_sub_fontbold = 0;
    int cti_is_rec_downpath = 0;
    int recording_room_free_mbyte = 0;
    int transfer_mode = 0;
    QString transfer_telno;
    QString transfer_start;
    QString transfer_end;
    QString transfer_start_time;
    QString transfer_end_time;
    QString lg_uplus_admin_url;
    qint8 voip_moimstone_type = 0;
    qint8 voip_moimstone_model = 0;  // 0 basic, 1 recording model
    qint8 voip_moimstone_vol_rington = 0;
    qint8 voip_moimstone_vol_handset = 0;
    qint8 voip_moimstone_vol_headset = 0;
    qint8 voip_moimstone_vol_speaker = 0;
    qint8 voip_moimstone_mic_handset = 0;
    qint8 voip_moimstone_mic_headset = 0;
    qint8 voip_moimstone_mic_speaker = 0;
    QString voip_moimstone_auto_recording_skiptime;
    QString voip_moimstone_phone_version;
    QString voip_moimstone_macaddress;
    QString voip_moimstone_telno;
    QString voip_moimstone_ip;
    QString voip_moimstone_port;
    QString voip_moimstone_sm;
    QString voip_moimstone_gw;
    QString voip_moimstone_id;
    QString voip_moimstone_password;
    QString voip_moimstone_url;
    QString voip_moimstone_cfa_number;
    QString voip_moimstone_earpiece_mode; // "E" headset, otherwise handset
    qint8 voip_ftp_upload_mode = 0;       // 0 shared folder (rec_path), 1 recording server
    QString voip_ftp_upload_domain;
    QString voip_ftp_upload_port;
    QString voip_ftp_upload_id;
    QString voip_ftp_upload_password;
    QString voip_ftp_upload_url;

    DeviceKind deviceKind() const { return static_cast<DeviceKind>(device_offset); }

    bool operator==(const CtiSettings &) const = default;
};

// "<program folder>/system/cti.ini".
QString cti_settings_path();

// Capacity (code-page bytes, terminator included) of the text field that the
// key fills; 0 for a key that is not a text key of cti.ini.
int cti_text_capacity(const QString &key);

// The record that a load gives when cti.ini is missing: every key's default.
// The exchange keys default to the main profile of the exchange profiles; the
// remembered pop-up position defaults to the main window's position
// (x from its top edge, y from its left edge, as the file keeps it);
// cti_use_record is 0 when the marker file System/CTI_RECORDABLE_CHECK exists.
// The runtime flags and mm_volum are 0.
CtiSettings cti_default_settings(const ExchangeProfileDefaults &profile, QPoint mainWindowPos = {});

// Fills the record from cti.ini (including TRANSFER_INFO); a missing file or
// key gives its default. device_ready, out_device_ready and mm_volum keep
// their values. The exchange profile file is read for the exchange defaults.
// The sound files, the recording folders and the player, which the file
// keeps relative to the program folder when they lie under it, are read as
// full paths under the program folder (names matched without regard to
// case); a player named by a bare name keeps it.
void load_cti_file(CtiSettings &settings, QPoint mainWindowPos = {});

// Writes every key but TRANSFER_INFO (owner-only: the file holds passwords).
// The three cti_mypbx_ftp_ keys are not written, so the file keeps them.
// The sound files, the recording folders and the player are written relative
// to the program folder when they lie under it ("system/cti_bell_03.wav"),
// as they stand otherwise.
bool save_cti_file(CtiSettings copy, QString *error = nullptr);

// TRANSFER_INFO alone.
void load_transfer_settings(CtiSettings &settings);
bool save_transfer_settings(CtiSettings copy, QString *error = nullptr);

// The whole load: cti.ini, TRANSFER_INFO, then the user's outside lines
// (category 9) from the database into lines. The file is loaded also when the
// lines can't be; false (with the reason in *error) when they could not be read.
bool load_cti_settings(CtiSettings &settings, OutsideLines &lines, const QSqlDatabase &db,
                       const QString &userId, QPoint mainWindowPos = {}, QString *error = nullptr);

// The whole save: cti.ini, the user's outside lines, TRANSFER_INFO. Stops at
// the first failure (a failed file write saves neither the lines nor
// TRANSFER_INFO) and returns false with the reason in *error.
bool save_cti_settings(CtiSettings copy, const OutsideLines &lines, const QSqlDatabase &db,
                       const QString &userId, const QString &officeId, QString *error = nullptr);

// The same for the logged-in user (USERID, and OFFICEID for new rows).
bool load_cti_settings(CtiSettings &settings, OutsideLines &lines, const QSqlDatabase &db, const SessionUser &user,
                       QPoint mainWindowPos = {}, QString *error = nullptr);
bool save_cti_settings(CtiSettings copy, const OutsideLines &lines, const QSqlDatabase &db, const SessionUser &user,
                       QString *error = nullptr);

} // namespace quorvic
