#pragma once

#include "base/version.h"
#include "settings/session_user.h"

#include <QColor>
#include <QString>

#include <array>
#include <functional>

namespace quorvic {

// One member field's caption, filled from table addrinfo.
struct FieldCaption
{
    static constexpr int FieldNameSize = 16;
    static constexpr int CaptionSize = 30;
    QString FNAME;  // member field name
    QString FTITLE; // its caption
};

// Captions of the member fields: room for 16 entries, at most 15 filled.
struct FieldCaptionTable
{
    static constexpr int Capacity = 16;
    static constexpr int MaxFilled = 15;
    std::array<FieldCaption, Capacity> entries{};
};

// The workstation's and its user's settings, kept in system/address.ini
// (with the version and update account from system/version.ini). Members are
// named after their ini keys; the members that describe the logged-in user
// live in `user` (zip, addr1, addr2, utel, uphon, user_id, user_pwd, email,
// sosock, db_accessmod and name are that record's ZIP1, ADD11, ADD12, TEL1,
// HPHONE, USERID, USERPWD, EMAIL, SOSOCK, AccessMode and NAME).
//
// Each text member has a width in code-page bytes, terminator included (the
// numbers beside the members); values read from the file are cut to it.
struct ProgramSettings
{
    FieldCaptionTable fieldCaptions;
    int IS_DEBUG_MODE = 0;   // [RUN_MODE], never saved
    int is_autostart = 1;
    SessionUser user;        // rights, identity and scope of the logged-in user
    QString homepage;        // [PROGRAM_INFO], never saved (82)
    QString office;          // 41
    QString regno;           // 23, stored only
    QString ddd;             // 7, stored only
    QString ufax;            // 17, stored only
    QString www;             // 82
    QString batang;          // 85, stored only
    QString FONT_NAME = QStringLiteral("맑은 고딕"); // 40
    QString toolbar_batang_img;                     // 82, stored only
    std::array<QString, 20> tb_link{};              // 100 each, stored only
    QString prn_label_default = QStringLiteral("집");      // 10
    QString prn_jonching_default = QStringLiteral("귀하"); // 21
    std::array<QString, 2> userdate{};   // 42 each
    std::array<QString, 5> userfield{};  // 82 each
    std::array<QString, 5> jamoon_gubun_name{}; // 42 each; keys jamoon_gubun_name1..5
    QString version = QStringLiteral("Ver:") + QString::fromUtf8(program_version()); // 81, the build's
    QString host;                                   // 81, from version.ini
    QString userid = QStringLiteral("QuorvicId");   // 23, from version.ini
    QString userpwd = QStringLiteral("Plimbrowet"); // 23, from version.ini
    QString port = QStringLiteral("2002");          // 10, from version.ini
    QString backup_lastdate;       // 20, "yyyy-mm-dd"
    QString upgrade_lastcheckdate; // 20, "yyyy-mm-dd"
    QString day_finder_lastdate = QStringLiteral("2010-01-01"); // 20
    QString notice_lastcheckdate;  // 20, "yyyymmddhhnn", never saved
    QString phonebook_name;        // 226, stored only
    int dbchange_show = 0;
    int show_tbbase = 1;
    int show_tbsystem = 0;
    int toolbar_batang_mode = 1;
    int toolbar_batang_color = -2147483633; // 0x8000000F: the system's button-face colour
    int show_commode = 0;
    int show_save_id = 0;
    int show_save_pwd = 0;
    int show_login_pwd = 0;
    int show_config_pwd = 0;
    int show_tongjang_pwd = 0;
    int show_daily_birthday = 1;
    int listmemo_sort_index = 1;
    int NAME_FCOLOR = 0, NAME_BCOLOR = 16777215;
    int CONCERN_FCOLOR = 0, CONCERN_BCOLOR = 16777215;
    int OFFICE_FCOLOR = 0, OFFICE_BCOLOR = 16777215;
    int HPHONE_FCOLOR = 0, HPHONE_BCOLOR = 16777215;
    int TELH_FCOLOR = 0, TELH_BCOLOR = 16777215;
    int TELO_FCOLOR = 0, TELO_BCOLOR = 16777215;
    int FONT_SIZE = 10;
    int FONT_BOLD = 0;
    int form_edit_position = 1;
    int newdata_point = 0;
    int is_network = 1;
    int is_cid = 0;
    int is_tel_autoform = 1;
    int is_excel_export_mode = 0;
    int is_zipmode = 0;
    int is_autoupgrade = 1;
    int is_shownotice = 1;
    int is_end_autobackup = 1;
    int is_pic_preview = 1;
    int is_daily_grid_line_view = 1;
    int is_daily_show_month = 1;
    int is_daily_show_marryday = 1;
    int is_daily_show_birthday = 1;
    int is_daily_show_specialday = 1;
    int is_daily_show_familyday = 1;
    int is_daily_show_specdate = 1;
    int is_daily_show_userday0 = 1;
    int is_daily_show_userday1 = 1;
    int is_daily_dayfinder_birthday = 1;
    int is_daily_dayfinder_marryday = 1;
    int is_daily_dayfinder_userday = 1;
    int is_daily_dayfinder_show = 0;
    int is_ddname_autoadd = 1;
    // List keys of [USER_INFO] (load_list_settings / save_list_settings).
    int list_pnbottom_height = 150;           // never below 150
    int list_education_pnbottom_height = 250; // never below 250
    int list_photo_width = 113;               // 170 on screens wider than 1024 pixels
    int list_pc_mode = 0;
    int list_fixed_col = 0;
    int list_sort_mode = 1;
    int zipcode_seekmode = 1;
    int precedent_memo1_height = 110;
    int precedent_memo2_height = 110;
    int precedent_memo3_height = 110;
    QString default_ddd = QStringLiteral("02");              // 6
    QString working_photo_path;                              // 255
    QString list_starting_maxlist = QStringLiteral("전체자료"); // 20
    // [PHOTO_PATH_INFO]
    QString photo_path_man;     // 255
    QString photo_path_man_etc; // 255
    // [GRAPH_REPORT_INFO]
    QString graph_addr_start = QStringLiteral("1"); // 4
    QString graph_addr_gugan = QStringLiteral("2"); // 4
    // [SEEK_STARTDATE], "yyyy-mm-dd"
    QString seek_cash_startdate; // 12
    QString seek_cti_startdate;  // 12
    QString seek_memo_startdate; // 12
};

// system/address.ini
QString address_ini_path();

// Whether the program runs from a USB or IEEE 1394 drive: the drive-kind
// layer's answer (no when the drive cannot be queried), unless a probe of
// one's own is installed (tests).
void set_external_drive_probe(std::function<bool()> probe);
bool settings_on_external_drive();

// Fills the record from address.ini, version.ini, the list and photograph
// keys. Rights, team and scope never come from the file (they are the user's
// row's, set at login); once the user has logged in (user.loggedIn) the saved
// user ID and password in the file no longer replace the login's.
void load_program_settings(ProgramSettings &settings);
// Writes every member that has a key, then version.ini, the per-user flag,
// the list and photograph keys. address.ini is written owner-only, since it
// holds the saved password. False when a file could not be written.
bool save_program_settings(const ProgramSettings &settings, QString *error = nullptr);

void load_list_settings(ProgramSettings &settings);
bool save_list_settings(const ProgramSettings &settings);
void load_photo_paths(ProgramSettings &settings);
bool save_photo_paths(const ProgramSettings &settings);
void load_seek_start_dates(ProgramSettings &settings);
bool save_seek_start_dates(const ProgramSettings &settings);
void load_graph_range(ProgramSettings &settings);
bool save_graph_range(const ProgramSettings &settings);
// Writes the three tool-bar keys of [MENU_TOOLS]; the record is not touched.
bool save_toolbar_settings(int mode, const QString &picture, int colour);

// Built-in secrets, kept as keys of address.ini with the built-in values as
// defaults. The program never writes these keys.
// [DATABASE_PATH] database_user / database_password
QString database_account_user();
QString database_account_password();
// [ADMIN_INFO] admin_default_pwd: the built-in administrator's default password.
QString admin_default_password();
// The user ID that always gets the administrator right. Built in and read
// from no file: a settings key would let anyone who can edit address.ini make
// himself administrator.
QString admin_always_userid();

// Colours are stored as colour numbers: $00BBGGRR, or
// $80000000 + index for one of the system's colours.
QColor color_from_setting(int value);
int setting_from_color(const QColor &color);

} // namespace quorvic
