/*
 * Reads and writes cti.ini, the workstation's telephony settings, through tables of KeyDef rows.
 * Each row ties a section and key to one CtiSettings field, with its kind, capacity, direction and
 * path handling. read_key and write_key do the per-row work. load_cti_file and save_cti_file walk
 * main_keys, then the per-device channel sections and response_innum; TRANSFER_INFO has its own
 * table, load and save. Loads fall back to cti_default_settings, and the outer save writes the
 * file, then the outside lines to the database, then the transfer keys.
 */
#include "telephony/cti_settings.h"

#include "base/codepage.h"
#include "base/profile_file.h"
#include "platform/program_folder.h"

#include <QFileInfo>

#include <vector>

namespace quorvic {

namespace {

using S = CtiSettings;

// Section names of the file; KeyDef keeps their addresses, so they have to outlive the key tables
// built from them.
const QString kCtiInfo = QStringLiteral("CTI_INFO");
const QString kLgInfo = QStringLiteral("LG_INFO");
const QString kMoimstoneInfo = QStringLiteral("MOIMSTONE_INFO");
const QString kTransferInfo = QStringLiteral("TRANSFER_INFO");

// Paths here may be longer than 255 bytes, and a
// serial port is named by its device path (/dev/ttyUSB0, a pty link) rather
// than "COMn"; a cut path would name another file, so these fields hold up to
// PATH_MAX.
constexpr int kPathSize = 4096;
// Capacity of the carrier's administration page address.
constexpr int kUrlSize = 1024;

// load_cti_file never reads WriteOnly rows and save_cti_file never writes ReadOnly rows; the
// transfer save writes all of its rows.
enum class Access { ReadWrite, ReadOnly, WriteOnly };

// A text key that names a file or folder the user chose is kept relative to
// the program folder when it lies under it (program_stored_path), so that a
// folder copied to another desk rings with its own sounds; in memory it is
// the full path. A program's path may also be a bare name, which is looked
// for among the program folder's programs and then on the search path: a
// bare name is read as it stands, and a program of the program folder
// itself is written as "./name".
enum class Stored { Text, Path, Program };

// One key of cti.ini and the field it fills. Exactly one member pointer is set.
struct KeyDef
{
    // Points at one of the section constants above.
    const QString *section;
    const char *key;
    // read_key and write_key test text first, then number, and treat any other row as a byte.
    QString S::*text = nullptr;
    int S::*number = nullptr;
    qint8 S::*byte = nullptr;
    // Example: a size of 12 keeps at most 11 bytes of text.
    int size = 0; // text capacity in code-page bytes, terminator included
    Access access = Access::ReadWrite;
    // Only text rows use this; P sets it, while T leaves Text.
    Stored stored = Stored::Text;
};

// A text row with its capacity, ReadWrite unless told otherwise.
KeyDef T(const QString &section, const char *key, QString S::*m, int size, Access a = Access::ReadWrite)
{
    KeyDef d{&section, key};
    d.text = m;
    d.size = size;
    d.access = a;
    return d;
}

// A path row with kPathSize capacity; Program rows also get the bare-name handling of read_key and
// write_key.
KeyDef P(const QString &section, const char *key, QString S::*m, Stored stored = Stored::Path)
{
    KeyDef d = T(section, key, m, kPathSize);
    d.stored = stored;
    return d;
}

// An integer row, ReadWrite unless told otherwise.
KeyDef I(const QString &section, const char *key, int S::*m, Access a = Access::ReadWrite)
{
    KeyDef d{&section, key};
    d.number = m;
    d.access = a;
    return d;
}

// A signed byte row, always both read and written.
KeyDef B(const QString &section, const char *key, qint8 S::*m)
{
    KeyDef d{&section, key};
    d.byte = m;
    return d;
}

// Every key but the device channels and TRANSFER_INFO, in the order in which
// the file is written.
const std::vector<KeyDef> &main_keys()
{
    // Built once on first use; the order of rows is the order in which keys are written.
    static const std::vector<KeyDef> keys = [] {
        // C, L and M name the CTI_INFO, LG_INFO and MOIMSTONE_INFO sections.
        const QString &C = kCtiInfo;
        const QString &L = kLgInfo;
        const QString &M = kMoimstoneInfo;
        return std::vector<KeyDef>{
            I(C, "recording_room_free_mbyte", &S::recording_room_free_mbyte),
            I(C, "cti_is_rec_downpath", &S::cti_is_rec_downpath),
            P(C, "cti_rec_downpath", &S::cti_rec_downpath),
            I(C, "cti_view_form_position_x", &S::cti_view_form_position_x),
            I(C, "cti_view_form_position_y", &S::cti_view_form_position_y),
            I(C, "is_open", &S::device_ready, Access::WriteOnly),
            I(C, "autorun", &S::autorun),
            I(C, "is_open_out", &S::out_device_ready, Access::WriteOnly),
            I(C, "autorun_out", &S::autorun_out),
            I(C, "auto_recording", &S::auto_recording),
            I(C, "cti_phone_view", &S::cti_phone_view),
            I(C, "cti_use_record", &S::cti_use_record),
            I(C, "cti_popup_mode", &S::cti_popup_mode),
            I(C, "cti_popup_mykeyno", &S::cti_popup_mykeyno),
            I(C, "cti_recall_popup", &S::cti_recall_popup),
            I(C, "cti_download_delete", &S::cti_download_delete),
            I(C, "cti_is_in2in_skip", &S::cti_is_in2in_skip),
            I(C, "is_info_save", &S::is_info_save),
            I(C, "mm_volum", &S::mm_volum, Access::WriteOnly),
            I(C, "cti_is_memory", &S::cti_is_memory),
            I(C, "top_show", &S::top_show),
            I(C, "device_offset", &S::device_offset),
            I(C, "device_offset_out", &S::device_offset_out),
            T(C, "com_port", &S::com_port, kPathSize),
            T(C, "com_speed", &S::com_speed, 12),
            T(C, "cti_device_in_model", &S::cti_device_in_model, 40),
            T(C, "com_port_out", &S::com_port_out, kPathSize),
            T(C, "com_speed_out", &S::com_speed_out, 12),
            T(C, "cti_device_out_model", &S::cti_device_out_model, 40),
            T(C, "pabx_mode", &S::pabx_mode, 8),
            T(C, "intel_head", &S::intel_head, 12),
            // Two keys hold the one field; the second read wins.
            T(C, "intel_tail", &S::cti_intel_tail, 12),
            T(C, "cti_ddd", &S::cti_ddd, 6),
            T(C, "cti_keyphoneno", &S::cti_keyphoneno, 22),
            T(C, "cti_intel_middle", &S::cti_intel_middle, 12),
            T(C, "cti_intel_tail", &S::cti_intel_tail, 12),
            T(C, "cti_prenum", &S::cti_prenum, 8),
            T(C, "cti_mode", &S::cti_mode, 8),
            T(C, "cti_callme", &S::cti_callme, 6),
            T(C, "cti_codec", &S::cti_codec, 20),
            T(C, "cti_sox_effect", &S::cti_sox_effect, 40),
            I(C, "redial_num", &S::redial_num),
            I(C, "redial_waittime", &S::redial_waittime),
            I(C, "dtmf_gain", &S::dtmf_gain),
            I(C, "reflash_time", &S::reflash_time),
            I(C, "view_time", &S::view_time),
            I(C, "dial_ontime", &S::dial_ontime),
            I(C, "dial_offtime", &S::dial_offtime),
            I(C, "redial_num_out", &S::redial_num_out),
            I(C, "redial_waittime_out", &S::redial_waittime_out),
            I(C, "dtmf_gain_out", &S::dtmf_gain_out),
            I(C, "reflash_time_out", &S::reflash_time_out),
            I(C, "dial_ontime_out", &S::dial_ontime_out),
            I(C, "dial_offtime_out", &S::dial_offtime_out),
            I(C, "maninfo_mode", &S::maninfo_mode),
            I(C, "cti_keyphone_cid_mode", &S::cti_keyphone_cid_mode),
            P(C, "cti_connect_sound_file", &S::cti_connect_sound_file),
            P(C, "cti_connect_sound_file2", &S::cti_connect_sound_file2),
            I(C, "cti_connect_sound", &S::cti_connect_sound),
            P(C, "cti_connect_sound2_file", &S::cti_connect_sound2_file),
            I(C, "cti_connect_sound2", &S::cti_connect_sound2),
            P(C, "rec_path", &S::rec_path),
            P(C, "cti_rec_player", &S::cti_rec_player, Stored::Program),
            I(C, "is_sound_zip", &S::is_sound_zip),
            I(C, "limit_sound", &S::limit_sound),
            I(C, "limit_stop_record", &S::limit_stop_record),
            I(C, "is_public", &S::is_public),
            I(C, "is_autoip", &S::is_autoip),
            T(C, "main_ip", &S::main_ip, 42),
            I(C, "main_port", &S::main_port),
            T(C, "mm_input_format", &S::mm_input_format, 80),

            T(L, "cti_lg_ip", &S::cti_lg_ip, 42),
            T(L, "cti_lg_id", &S::cti_lg_id, 42),
            T(L, "cti_lg_070id", &S::cti_lg_070id, 42),
            T(L, "cti_lg_pwd", &S::cti_lg_pwd, 42),
            T(L, "lg_uplus_admin_url", &S::lg_uplus_admin_url, kUrlSize),

            T(C, "cti_mypbx_ip", &S::cti_mypbx_ip, 42),
            I(C, "cti_mypbx_port", &S::cti_mypbx_port),
            T(C, "cti_mypbx_id", &S::cti_mypbx_id, 22),
            T(C, "cti_mypbx_pwd", &S::cti_mypbx_pwd, 22),
            // Read, never written: the file keeps what it holds.
            I(C, "cti_mypbx_ftp_port", &S::cti_mypbx_ftp_port, Access::ReadOnly),
            T(C, "cti_mypbx_ftp_id", &S::cti_mypbx_ftp_id, 22, Access::ReadOnly),
            T(C, "cti_mypbx_ftp_pwd", &S::cti_mypbx_ftp_pwd, 22, Access::ReadOnly),
            B(C, "voip_ftp_upload_mode", &S::voip_ftp_upload_mode),
            T(C, "voip_ftp_upload_domain", &S::voip_ftp_upload_domain, 41),
            T(C, "voip_ftp_upload_port", &S::voip_ftp_upload_port, 6),
            T(C, "voip_ftp_upload_id", &S::voip_ftp_upload_id, 22),
            T(C, "voip_ftp_upload_password", &S::voip_ftp_upload_password, 22),
            T(C, "voip_ftp_upload_url", &S::voip_ftp_upload_url, 82),

            B(M, "voip_moimstone_type", &S::voip_moimstone_type),
            B(M, "voip_moimstone_model", &S::voip_moimstone_model),
            T(M, "voip_moimstone_phone_version", &S::voip_moimstone_phone_version, 25),
            T(M, "voip_moimstone_macaddress", &S::voip_moimstone_macaddress, 20),
            T(M, "voip_moimstone_ip", &S::voip_moimstone_ip, 32),
            T(M, "voip_moimstone_sm", &S::voip_moimstone_sm, 20),
            T(M, "voip_moimstone_gw", &S::voip_moimstone_gw, 20),
            T(M, "voip_moimstone_port", &S::voip_moimstone_port, 12),
            T(M, "voip_moimstone_id", &S::voip_moimstone_id, 22),
            T(M, "voip_moimstone_password", &S::voip_moimstone_password, 22),
            T(M, "voip_moimstone_telno", &S::voip_moimstone_telno, 20),
            B(M, "voip_moimstone_vol_rington", &S::voip_moimstone_vol_rington),
            B(M, "voip_moimstone_vol_handset", &S::voip_moimstone_vol_handset),
            B(M, "voip_moimstone_vol_headset", &S::voip_moimstone_vol_headset),
            B(M, "voip_moimstone_vol_speaker", &S::voip_moimstone_vol_speaker),
            B(M, "voip_moimstone_mic_handset", &S::voip_moimstone_mic_handset),
            B(M, "voip_moimstone_mic_headset", &S::voip_moimstone_mic_headset),
            B(M, "voip_moimstone_mic_speaker", &S::voip_moimstone_mic_speaker),
            T(M, "voip_moimstone_earpiece_mode", &S::voip_moimstone_earpiece_mode, 2),
            T(M, "voip_moimstone_url", &S::voip_moimstone_url, 82),
            T(M, "voip_moimstone_cfa_number", &S::voip_moimstone_cfa_number, 20),
            T(M, "voip_moimstone_auto_recording_skiptime", &S::voip_moimstone_auto_recording_skiptime, 5),
            I(M, "cti_remotecall_firstring", &S::cti_remotecall_firstring),

            T(C, "view_main_fontname", &S::view_main_fontname, 30),
            I(C, "view_main_fontsize", &S::view_main_fontsize),
            I(C, "view_main_fontbold", &S::view_main_fontbold),
            T(C, "view_sub_fontname", &S::view_sub_fontname, 30),
            I(C, "view_sub_fontsize", &S::view_sub_fontsize),
            I(C, "view_sub_fontbold", &S::view_sub_fontbold),
        };
    }();
    return keys;
}

const std::vector<KeyDef> &transfer_keys()
{
    // Kept apart from main_keys: save_cti_file doesn't write these, save_transfer_settings does,
    // and read_transfer reads them.
    static const std::vector<KeyDef> keys = [] {
        const QString &X = kTransferInfo;
        return std::vector<KeyDef>{
            I(X, "transfer_mode", &S::transfer_mode),
            T(X, "transfer_telno", &S::transfer_telno, 20),
            T(X, "transfer_start", &S::transfer_start, 12),
            T(X, "transfer_end", &S::transfer_end, 12),
            T(X, "transfer_start_time", &S::transfer_start_time, 3),
            T(X, "transfer_end_time", &S::transfer_end_time, 3),
        };
    }();
    return keys;
}

// Not in the tables; load_cti_file and save_cti_file read and write it by name.
const QString kResponseInnum = QStringLiteral("response_innum");

// Device 0 is section "CTI_DEVICE_0".
QString device_section(int device)
{
    return QStringLiteral("CTI_DEVICE_%1").arg(device);
}

// Channel 3 is key "channel_3".
QString channel_key(int channel)
{
    return QStringLiteral("channel_%1").arg(channel);
}

qint8 low_byte(int value)
{
    // Keeps the low eight bits as a signed byte: 300 gives 44, and 200 gives -56.
    return static_cast<qint8>(static_cast<quint8>(value & 0xFF));
}

QString cut(const QString &text, int size)
{
    // The capacity counts a terminator, so one byte less is kept.
    return cp949_left(text, size - 1);
}

void read_key(const ProfileFile &file, const KeyDef &k, CtiSettings &s, const CtiSettings &def)
{
    const QString key = QLatin1String(k.key);
    if (k.text) {
        // The default's field is the fallback for a missing key, and the text is cut before any
        // path conversion.
        const QString text = cut(file.readString(*k.section, key, def.*k.text), k.size);
        // A program given as a bare name such as "player" stays as read, to be looked for later;
        // "./player" has a separator and goes through the path conversion.
        const bool bareName = k.stored == Stored::Program && !text.contains(QLatin1Char('/'))
                              && !text.contains(QLatin1Char('\\'));
        // Plain text rows and bare program names are kept as read; other stored paths are turned
        // back into full paths.
        s.*k.text = k.stored == Stored::Text || bareName ? text : program_stored_path_read(text);
    } else if (k.number)
        s.*k.number = file.readInt(*k.section, key, def.*k.number);
    else
        s.*k.byte = low_byte(file.readInt(*k.section, key, def.*k.byte));
}

void write_key(ProfileFile &file, const KeyDef &k, const CtiSettings &s)
{
    const QString key = QLatin1String(k.key);
    if (k.text) {
        QString text = s.*k.text;
        // Path and program rows are stored in the form program_stored_path gives, relative when
        // under the program folder.
        if (k.stored != Stored::Text) {
            text = program_stored_path(text);
            // If conversion turned the program's path into a plain name, "./" is put before it.
            // The next read then finds a separator and takes it as a file of the program folder
            // rather than a bare name to search for.
            if (k.stored == Stored::Program && text != s.*k.text && !text.contains(QLatin1Char('/')))
                text.prepend(QLatin1String("./"));
        }
        // Cut after conversion, so the capacity limits the stored form.
        file.writeString(*k.section, key, cut(text, k.size));
    } else if (k.number)
        file.writeInt(*k.section, key, s.*k.number);
    else
        file.writeInt(*k.section, key, int(s.*k.byte));
}

void read_transfer(const ProfileFile &file, CtiSettings &s)
{
    const CtiSettings def{}; // 0 and empty texts
    // Transfer keys fall back to 0 and empty texts, not to cti_default_settings.
    for (const KeyDef &k : transfer_keys())
        read_key(file, k, s, def);
}

} // namespace

// Kinds without a case of their own, such as 5, also return "Not ETC".
QString device_kind_name(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("Not DEVICE");
    case 1: return QStringLiteral("LG_PHONE");
    case 2: return QStringLiteral("LG_DCS");
    case 3: return QStringLiteral("CTIWORLD_READ");
    case 4: return QStringLiteral("CTIWORLD_READWRITE");
    case 7: return QStringLiteral("CTIWORLD_PHONE");
    case 11: return QStringLiteral("SUNPO_READWRITE");
    case 12: return QStringLiteral("SUNPO_READ");
    case 14: return QStringLiteral("KT_OPENAPI");
    case 16: return QStringLiteral("VoIP PBX (*)");
    case 18: return QStringLiteral("VoIP Management system");
    default: return QStringLiteral("Not ETC"); // 13 and 17 show this too
    }
}

QString cti_settings_path()
{
    return system_path(QStringLiteral("cti.ini"));
}

int cti_text_capacity(const QString &key)
{
    // Searches main_keys, then transfer_keys, ignoring case, and returns the first text row's
    // capacity. "COM_PORT" gives 4096, while "main_port", a number row, gives 0 just as an unknown
    // key does.
    for (const auto *list : {&main_keys(), &transfer_keys()})
        for (const KeyDef &k : *list)
            if (k.text && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
                return k.size;
    return 0;
}

CtiSettings cti_default_settings(const ExchangeProfileDefaults &profile, QPoint mainWindowPos)
{
    // Fields not set below keep CtiSettings' own initial values.
    CtiSettings s;
    s.recording_room_free_mbyte = 300;
    s.cti_is_rec_downpath = 0;
    // The stored pop-up position has x from the top edge, y from the left.
    s.cti_view_form_position_x = mainWindowPos.y();
    s.cti_view_form_position_y = mainWindowPos.x();
    s.autorun = 0;
    s.autorun_out = 0;
    s.auto_recording = 0;
    s.cti_phone_view = 1;
    // A CTI_RECORDABLE_CHECK file in the program's System folder turns recording use off by
    // default.
    s.cti_use_record =
        QFileInfo::exists(program_path(QStringLiteral("System/CTI_RECORDABLE_CHECK"))) ? 0 : 1;
    s.cti_popup_mode = 1;
    s.cti_popup_mykeyno = 0;
    s.cti_recall_popup = 1;
    s.cti_download_delete = 1;
    s.cti_is_in2in_skip = 1;
    s.is_info_save = 0;
    s.cti_is_memory = 0;
    s.top_show = 1;
    s.device_offset = 0;
    s.device_offset_out = 0;
    // Serial speeds are texts, as their rows in main_keys are.
    s.com_speed = QStringLiteral("19200");
    s.cti_device_in_model = QStringLiteral("NO");
    s.com_speed_out = QStringLiteral("19200");
    s.cti_device_out_model = QStringLiteral("NO");
    s.pabx_mode = QStringLiteral("A");
    s.cti_ddd = QStringLiteral("02");
    s.cti_mode = QStringLiteral("A");
    s.cti_callme = QStringLiteral("**");
    s.cti_codec = QStringLiteral("ul");
    s.cti_sox_effect = QStringLiteral("gain -n");
    s.redial_num = 1;
    s.redial_waittime = 30;
    s.dtmf_gain = 99;
    s.reflash_time = 5;
    s.view_time = 12;
    s.dial_ontime = 99;
    s.dial_offtime = 99;
    s.redial_num_out = 1;
    s.redial_waittime_out = 30;
    s.dtmf_gain_out = 99;
    s.reflash_time_out = 5;
    s.dial_ontime_out = 99;
    s.dial_offtime_out = 99;
    s.maninfo_mode = 0;
    s.cti_keyphone_cid_mode = 1;
    // Sounds, the recording folder and the player default to full paths under the program folder,
    // which write_key stores relative.
    s.cti_connect_sound_file = program_path(QStringLiteral("System/cti_bell_00.wav"));
    s.cti_connect_sound_file2 = program_path(QStringLiteral("System/cti_bell_03.wav"));
    s.cti_connect_sound = 0;
    s.cti_connect_sound2_file = program_path(QStringLiteral("System/cti_dingdong_00.wav"));
    s.cti_connect_sound2 = 0;
    s.rec_path = program_path(QStringLiteral("Data_Voice"));
    s.cti_rec_player = program_path(QStringLiteral("SoundDesk.exe"));
    s.is_sound_zip = 1;
    s.limit_sound = 10;
    s.limit_stop_record = 30;
    s.is_public = 0;
    s.is_autoip = 0;
    // The central server defaults to the local machine on port 3060.
    s.main_ip = QStringLiteral("127.0.0.1");
    s.main_port = 3060;
    s.cti_mypbx_ip = QStringLiteral("127.0.0.1");
    // The IP-PBX port, ids and passwords come from the exchange profile, with its port texts
    // turned into numbers.
    s.cti_mypbx_port = port_text_number(profile.mypbx_port);
    s.cti_mypbx_id = profile.mypbx_id;
    s.cti_mypbx_pwd = profile.mypbx_password;
    s.cti_mypbx_ftp_port = port_text_number(profile.mypbx_ftp_port);
    s.cti_mypbx_ftp_id = profile.mypbx_ftp_id;
    s.cti_mypbx_ftp_pwd = profile.mypbx_ftp_password;
    s.voip_ftp_upload_mode = profile.voip_ftp_upload_mode;
    s.view_main_fontname = QStringLiteral("Tahoma");
    s.view_main_fontsize = 30;
    s.view_main_fontbold = 0;
    s.view_sub_fontname = QStringLiteral("Tahoma");
    s.view_sub_fontsize = 10;
    s.view_sub_fontbold = 0;
    s.response_innum = 0;
    // The address of the carrier's administration page depends on the
    // installation's contract: empty until set in cti.ini.
    s.lg_uplus_admin_url.clear();
    s.voip_moimstone_type = 0;
    s.voip_moimstone_model = 1;
    s.voip_moimstone_port = QStringLiteral("7531");
    s.voip_moimstone_password = QStringLiteral("7396");
    // The network phone's volumes and microphone levels all start at 8.
    s.voip_moimstone_vol_rington = 8;
    s.voip_moimstone_vol_handset = 8;
    s.voip_moimstone_vol_headset = 8;
    s.voip_moimstone_vol_speaker = 8;
    s.voip_moimstone_mic_handset = 8;
    s.voip_moimstone_mic_headset = 8;
    s.voip_moimstone_mic_speaker = 8;
    s.voip_moimstone_earpiece_mode = QStringLiteral("A");
    s.voip_moimstone_auto_recording_skiptime = QStringLiteral("2.0");
    s.cti_remotecall_firstring = 0;
    // Every channel of every device starts at 1.
    for (auto &device : s.device_channels)
        device.fill(1);
    s.transfer_mode = 0;
    return s;
}

void load_cti_file(CtiSettings &settings, QPoint mainWindowPos)
{
    // The defaults depend on the exchange profile and the window position, so they are built on
    // each load.
    const CtiSettings def = cti_default_settings(load_pbx_defaults(), mainWindowPos);
    const ProfileFile file = read_password_profile(cti_settings_path());
    // WriteOnly rows (is_open, is_open_out, mm_volum) are skipped, so those fields keep what
    // settings held before the load.
    for (const KeyDef &k : main_keys()) {
        if (k.access != Access::WriteOnly)
            read_key(file, k, settings, def);
    }
    // Recordings are always taken in µ-law, whatever the file says.
    settings.cti_codec = QStringLiteral("ul");
    // Each device section is read channel by channel, with the default 1 for any missing key.
    for (int d = 0; d < int(settings.device_channels.size()); ++d)
        for (int c = 0; c < int(settings.device_channels[d].size()); ++c)
            settings.device_channels[d][c] =
                file.readInt(device_section(d), channel_key(c), def.device_channels[d][c]);
    settings.response_innum = file.readInt(kCtiInfo, kResponseInnum, def.response_innum);
    // TRANSFER_INFO is read last, with its own zero defaults.
    read_transfer(file, settings);
}

bool save_cti_file(CtiSettings copy, QString *error)
{
    // TRANSFER_INFO isn't written here; save_transfer_settings writes it.
    ProfileFile file(cti_settings_path());
    for (const KeyDef &k : main_keys()) {
        // ReadOnly rows (the IP-PBX FTP port, id and password) are skipped.
        if (k.access != Access::ReadOnly)
            write_key(file, k, copy);
    }
    for (int d = 0; d < int(copy.device_channels.size()); ++d)
        for (int c = 0; c < int(copy.device_channels[d].size()); ++c)
            file.writeInt(device_section(d), channel_key(c), copy.device_channels[d][c]);
    file.writeInt(kCtiInfo, kResponseInnum, copy.response_innum);
    return file.save(error, true);
}

void load_transfer_settings(CtiSettings &settings)
{
    // Reads only TRANSFER_INFO, with read_transfer's zero defaults.
    read_transfer(ProfileFile(cti_settings_path()), settings);
}

bool save_transfer_settings(CtiSettings copy, QString *error)
{
    ProfileFile file(cti_settings_path());
    // Every transfer row is written; none of them is ReadOnly.
    for (const KeyDef &k : transfer_keys())
        write_key(file, k, copy);
    return file.save(error, true);
}

bool load_cti_settings(CtiSettings &settings, OutsideLines &lines, const QSqlDatabase &db, const QString &userId,
                       QPoint mainWindowPos, QString *error)
{
    // The file load reports no failure, so the result is that of the outside-line load alone.
    load_cti_file(settings, mainWindowPos); // TRANSFER_INFO included
    return load_outside_lines(lines, db, userId, OutsideLineCategory, error);
}

bool save_cti_settings(CtiSettings copy, const OutsideLines &lines, const QSqlDatabase &db, const QString &userId,
                       const QString &officeId, QString *error)
{
    // Stops at the first failure: earlier steps stay written and later ones are not tried. If the
    // outside lines fail, cti.ini is already saved and TRANSFER_INFO is not.
    if (!save_cti_file(copy, error))
        return false;
    if (!save_outside_lines(lines, db, userId, officeId, OutsideLineCategory, error))
        return false;
    return save_transfer_settings(copy, error);
}

bool load_cti_settings(CtiSettings &settings, OutsideLines &lines, const QSqlDatabase &db, const SessionUser &user,
                       QPoint mainWindowPos, QString *error)
{
    // Takes the session user's USERID.
    return load_cti_settings(settings, lines, db, user.USERID, mainWindowPos, error);
}

bool save_cti_settings(CtiSettings copy, const OutsideLines &lines, const QSqlDatabase &db, const SessionUser &user,
                       QString *error)
{
    // Takes the session user's USERID and OFFICEID and moves the copy on.
    return save_cti_settings(std::move(copy), lines, db, user.USERID, user.OFFICEID, error);
}

} // namespace quorvic
