/*
 * Loads and saves the program-wide settings kept in address.ini in the system folder, and provides
 * account lookups and colour conversion. load_program_settings reads in a fixed order: version
 * settings first, then the main file, then registry flags, list keys and photograph paths.
 * save_program_settings writes the main file owner-only, then the version settings, then the
 * registry flags. Smaller load and save pairs reread or rewrite a single group of keys; each opens
 * the file again and saves it through save_address_ini. A probe that can be replaced decides
 * whether the program runs from an external drive, and that answer changes some defaults.
 */
#include "settings/program_settings.h"

#include "base/clock.h"
#include "base/password_scrambler.h"
#include "base/phone_text.h"
#include "base/profile_file.h"
#include "settings/settings_io.h"
#include "settings/user_registry.h"
#include "settings/version_ini.h"
#include "platform/drive_kind.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace quorvic {

using namespace settings_io;

namespace {

const QString kUser = QStringLiteral("USER_INFO");
const QString kFields = QStringLiteral("USER_FIELD_INFO");
const QString kMenu = QStringLiteral("MENU_TOOLS");
const QString kForm = QStringLiteral("FORM_INFO");
const QString kCid = QStringLiteral("CID_INFO");
const QString kGrid = QStringLiteral("GRID_FONT");
const QString kLinks = QStringLiteral("LINK_TOOLS");
const QString kPhoto = QStringLiteral("PHOTO_PATH_INFO");
const QString kGraph = QStringLiteral("GRAPH_REPORT_INFO");
const QString kSeek = QStringLiteral("SEEK_STARTDATE");
const QString kAdmin = QStringLiteral("ADMIN_INFO");

// Addresses of outside services, to be configured per installation.
const QString kHomepage = QStringLiteral("https://www.quorvic.example/");
const QString kWebMail = QStringLiteral("https://mail.quorvic.example/");

// Keeps the probe installed by set_external_drive_probe in a function-local static, so it exists
// on first use and stays empty until one is set.
std::function<bool()> &drive_probe()
{
    static std::function<bool()> probe;
    return probe;
}

// A default folder of "C:\" (the drive root) stands for the user's home.
QString root_folder_default()
{
    return QDir::homePath();
}

int default_photo_width()
{
    // Without a GUI application or a primary screen the narrow width 113 is used. A screen wider
    // than 1024 pixels, such as 1280, gives 170, and a screen of exactly 1024 gives 113.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *screen = app->primaryScreen())
            return screen->geometry().width() > 1024 ? 170 : 113;
    }
    return 113;
}

// Programs of this desktop standing in for the link entries' word
// processor, spreadsheet, web browser, file manager and text editor: the first
// that exists is taken.
QString first_existing(const QStringList &candidates)
{
    // Candidates are checked in order and only regular files count, so a directory at one of these
    // paths is skipped. If none is found the result is an empty string.
    for (const QString &path : candidates) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString default_link(int index)
{
    // Indexes 0 to 4 look for installed desktop programs, and 5 gives the fixed web-mail address.
    // Any other index gives an empty string, so links 6 to 19 have no default.
    switch (index) {
    case 0:
        return first_existing({"/usr/bin/lowriter", "/usr/bin/abiword"});
    case 1:
        return first_existing({"/usr/bin/localc", "/usr/bin/gnumeric"});
    case 2:
        return first_existing({"/usr/bin/firefox-esr", "/usr/bin/firefox", "/usr/bin/chromium"});
    case 3:
        return first_existing({"/usr/bin/nautilus", "/usr/bin/thunar", "/usr/bin/pcmanfm",
                               "/usr/bin/dolphin", "/usr/bin/caja", "/usr/bin/nemo"});
    case 4:
        return first_existing({"/usr/bin/gedit", "/usr/bin/mousepad", "/usr/bin/kate",
                               "/usr/bin/xed", "/usr/bin/pluma", "/usr/bin/leafpad"});
    case 5:
        return kWebMail;
    default:
        return QString();
    }
}

QString program_subfolder(const QString &name)
{
    return program_folder() + QLatin1Char('/') + name;
}

// Writes the [USER_INFO] switches. Because set_phone_autoform is called here, phone formatting
// changes as soon as these keys are written, before the file save and whether or not that save
// succeeds.
void write_is_keys(ProfileFile &f, const ProgramSettings &s)
{
    f.writeInt(kUser, "is_tel_autoform", s.is_tel_autoform);
    set_phone_autoform(s.is_tel_autoform); // a saved change takes effect at once
    f.writeInt(kUser, "is_excel_export_mode", s.is_excel_export_mode);
    f.writeInt(kUser, "is_zipmode", s.is_zipmode);
    f.writeInt(kUser, "is_autoupgrade", s.is_autoupgrade);
    f.writeInt(kUser, "is_shownotice", s.is_shownotice);
    f.writeInt(kUser, "is_end_autobackup", s.is_end_autobackup);
    f.writeInt(kUser, "is_pic_preview", s.is_pic_preview);
    f.writeInt(kUser, "is_daily_grid_line_view", s.is_daily_grid_line_view);
    f.writeInt(kUser, "is_daily_show_month", s.is_daily_show_month);
    f.writeInt(kUser, "is_daily_show_marryday", s.is_daily_show_marryday);
    f.writeInt(kUser, "is_daily_show_birthday", s.is_daily_show_birthday);
    f.writeInt(kUser, "is_daily_show_specialday", s.is_daily_show_specialday);
    f.writeInt(kUser, "is_daily_show_familyday", s.is_daily_show_familyday);
    f.writeInt(kUser, "is_daily_show_specdate", s.is_daily_show_specdate);
    f.writeInt(kUser, "is_daily_show_userday0", s.is_daily_show_userday0);
    f.writeInt(kUser, "is_daily_show_userday1", s.is_daily_show_userday1);
    f.writeInt(kUser, "is_daily_dayfinder_birthday", s.is_daily_dayfinder_birthday);
    f.writeInt(kUser, "is_daily_dayfinder_marryday", s.is_daily_dayfinder_marryday);
    f.writeInt(kUser, "is_daily_dayfinder_userday", s.is_daily_dayfinder_userday);
    f.writeInt(kUser, "is_daily_dayfinder_show", s.is_daily_dayfinder_show);
    f.writeInt(kUser, "is_ddname_autoadd", s.is_ddname_autoadd);
}

// Each switch defaults to 1, except the export mode, the zip mode and the day-finder display,
// which default to 0.
void read_is_keys(const ProfileFile &f, ProgramSettings &s)
{
    s.is_tel_autoform = f.readInt(kUser, "is_tel_autoform", 1);
    set_phone_autoform(s.is_tel_autoform); // format_phone follows the loaded setting
    s.is_excel_export_mode = f.readInt(kUser, "is_excel_export_mode", 0);
    s.is_zipmode = f.readInt(kUser, "is_zipmode", 0);
    s.is_autoupgrade = f.readInt(kUser, "is_autoupgrade", 1);
    s.is_shownotice = f.readInt(kUser, "is_shownotice", 1);
    s.is_end_autobackup = f.readInt(kUser, "is_end_autobackup", 1);
    s.is_pic_preview = f.readInt(kUser, "is_pic_preview", 1);
    s.is_daily_grid_line_view = f.readInt(kUser, "is_daily_grid_line_view", 1);
    s.is_daily_show_month = f.readInt(kUser, "is_daily_show_month", 1);
    s.is_daily_show_marryday = f.readInt(kUser, "is_daily_show_marryday", 1);
    s.is_daily_show_birthday = f.readInt(kUser, "is_daily_show_birthday", 1);
    s.is_daily_show_specialday = f.readInt(kUser, "is_daily_show_specialday", 1);
    s.is_daily_show_familyday = f.readInt(kUser, "is_daily_show_familyday", 1);
    s.is_daily_show_specdate = f.readInt(kUser, "is_daily_show_specdate", 1);
    s.is_daily_show_userday0 = f.readInt(kUser, "is_daily_show_userday0", 1);
    s.is_daily_show_userday1 = f.readInt(kUser, "is_daily_show_userday1", 1);
    s.is_daily_dayfinder_birthday = f.readInt(kUser, "is_daily_dayfinder_birthday", 1);
    s.is_daily_dayfinder_marryday = f.readInt(kUser, "is_daily_dayfinder_marryday", 1);
    s.is_daily_dayfinder_userday = f.readInt(kUser, "is_daily_dayfinder_userday", 1);
    s.is_daily_dayfinder_show = f.readInt(kUser, "is_daily_dayfinder_show", 0);
    s.is_ddname_autoadd = f.readInt(kUser, "is_ddname_autoadd", 1);
}

// Links a [GRID_FONT] key to the int member of ProgramSettings that it fills and to that member's
// default, so kColours drives both the load loop and the save loop.
struct ColourKey
{
    const char *key;
    int ProgramSettings::*member;
    int def;
};

// Colours are stored as 0x00BBGGRR integers: 0 decodes to black and 16777215 (0xFFFFFF) to white,
// so each pair defaults to black text on white.
const ColourKey kColours[] = {
    {"NAME_FCOLOR", &ProgramSettings::NAME_FCOLOR, 0},
    {"NAME_BCOLOR", &ProgramSettings::NAME_BCOLOR, 16777215},
    {"CONCERN_FCOLOR", &ProgramSettings::CONCERN_FCOLOR, 0},
    {"CONCERN_BCOLOR", &ProgramSettings::CONCERN_BCOLOR, 16777215},
    {"OFFICE_FCOLOR", &ProgramSettings::OFFICE_FCOLOR, 0},
    {"OFFICE_BCOLOR", &ProgramSettings::OFFICE_BCOLOR, 16777215},
    {"HPHONE_FCOLOR", &ProgramSettings::HPHONE_FCOLOR, 0},
    {"HPHONE_BCOLOR", &ProgramSettings::HPHONE_BCOLOR, 16777215},
    {"TELH_FCOLOR", &ProgramSettings::TELH_FCOLOR, 0},
    {"TELH_BCOLOR", &ProgramSettings::TELH_BCOLOR, 16777215},
    {"TELO_FCOLOR", &ProgramSettings::TELO_FCOLOR, 0},
    {"TELO_BCOLOR", &ProgramSettings::TELO_BCOLOR, 16777215},
};

// Writes the list-view and memo layout keys. Both the full save and save_list_settings use it, so
// both stay in step with read_list_keys.
void write_list_keys(ProfileFile &f, const ProgramSettings &s)
{
    f.writeString(kUser, "list_starting_maxlist", s.list_starting_maxlist);
    f.writeInt(kUser, "list_pnbottom_height", s.list_pnbottom_height);
    f.writeInt(kUser, "list_photo_width", s.list_photo_width);
    f.writeInt(kUser, "list_education_pnbottom_height", s.list_education_pnbottom_height);
    f.writeInt(kUser, "list_pc_mode", s.list_pc_mode);
    f.writeInt(kUser, "list_fixed_col", s.list_fixed_col);
    f.writeInt(kUser, "list_sort_mode", s.list_sort_mode);
    f.writeString(kUser, "working_photo_path", s.working_photo_path);
    f.writeInt(kUser, "zipcode_seekmode", s.zipcode_seekmode);
    f.writeInt(kUser, "precedent_memo1_height", s.precedent_memo1_height);
    f.writeInt(kUser, "precedent_memo2_height", s.precedent_memo2_height);
    f.writeInt(kUser, "precedent_memo3_height", s.precedent_memo3_height);
}

void read_list_keys(const ProfileFile &f, ProgramSettings &s)
{
    s.list_starting_maxlist = read_text(f, kUser, "list_starting_maxlist", QStringLiteral("전체자료"), 20);
    // Both panel heights have floors of 150 and 250: a stored 90 reads as 150, so a stored value
    // below the floor never takes effect.
    s.list_pnbottom_height = qMax(150, f.readInt(kUser, "list_pnbottom_height", 150));
    s.list_photo_width = f.readInt(kUser, "list_photo_width", default_photo_width());
    s.list_education_pnbottom_height = qMax(250, f.readInt(kUser, "list_education_pnbottom_height", 250));
    s.list_pc_mode = f.readInt(kUser, "list_pc_mode", 0);
    s.list_fixed_col = f.readInt(kUser, "list_fixed_col", 0);
    s.list_sort_mode = f.readInt(kUser, "list_sort_mode", 1);
    s.working_photo_path = read_text(f, kUser, "working_photo_path", root_folder_default(), 255);
    s.zipcode_seekmode = f.readInt(kUser, "zipcode_seekmode", 1);
    s.precedent_memo1_height = f.readInt(kUser, "precedent_memo1_height", 110);
    s.precedent_memo2_height = f.readInt(kUser, "precedent_memo2_height", 110);
    s.precedent_memo3_height = f.readInt(kUser, "precedent_memo3_height", 110);
}

// The photograph folders live in [PHOTO_PATH_INFO]. Both the full save and save_photo_paths write
// them through this function.
void write_photo_keys(ProfileFile &f, const ProgramSettings &s)
{
    f.writeString(kPhoto, "photo_path_man", s.photo_path_man);
    f.writeString(kPhoto, "photo_path_man_etc", s.photo_path_man_etc);
}

// address.ini holds the saved login password and the database account, so it
// is always written owner-only.
bool save_address_ini(ProfileFile &f, QString *error = nullptr)
{
    return save_file(f, error, true);
}

} // namespace

// Each call resolves the path again through system_path; no path is cached.
QString address_ini_path()
{
    return system_path(QStringLiteral("address.ini"));
}

void set_external_drive_probe(std::function<bool()> probe)
{
    // A new probe affects every later settings_on_external_drive call, and an empty function
    // brings back the platform check.
    drive_probe() = std::move(probe);
}

bool settings_on_external_drive()
{
    const auto &probe = drive_probe();
    // An installed probe decides; without one, runs_from_external_drive does.
    return probe ? probe() : runs_from_external_drive();
}

void load_program_settings(ProgramSettings &s)
{
    // load_version_settings runs before address.ini is read, so any field that both of them fill
    // ends with the value from address.ini.
    load_version_settings(s);
    const ProfileFile f = read_password_profile(address_ini_path());
    SessionUser &u = s.user;

    s.IS_DEBUG_MODE = f.readInt("RUN_MODE", "IS_DEBUG_MODE", 0);
    s.is_autostart = f.readInt(kUser, "is_autostart", 1);
    s.homepage = read_text(f, "PROGRAM_INFO", "homepage", kHomepage, 82);
    s.office = read_text(f, kUser, "office", QString(), 41);
    s.regno = read_text(f, kUser, "regno", QString(), 23);
    u.ZIP1 = read_text(f, kUser, "zip", QString(), SessionUser::Zip1Size);
    s.ddd = read_text(f, kUser, "ddd", QString(), 7);
    u.ADD11 = read_text(f, kUser, "addr1", QString(), SessionUser::Add11Size);
    u.ADD12 = read_text(f, kUser, "addr2", QString(), SessionUser::Add12Size);
    u.TEL1 = read_text(f, kUser, "utel", QString(), SessionUser::Tel1Size);
    u.HPHONE = read_text(f, kUser, "uphon", QString(), SessionUser::HphoneSize);
    s.ufax = read_text(f, kUser, "ufax", QString(), 17);

    // The saved login: from the file only until the user has logged in;
    // after that it is the user's row's.
    if (!u.loggedIn) {
        u.USERID = read_text(f, kUser, "user_id", QStringLiteral("admin"), SessionUser::UserIdSize);
        // A user_pwd key that is present, even when empty, is decoded by stored_password_text from
        // its raw bytes and cut to UserPwdSize. Only an absent key falls back to
        // admin_default_password, which reads address.ini again.
        if (f.hasKey(kUser, "user_pwd"))
            u.USERPWD = fit(stored_password_text(f.readRaw(kUser, "user_pwd")), SessionUser::UserPwdSize);
        else
            u.USERPWD = admin_default_password();
    }
    // Team and data scope (sosock, db_accessmod) and the rights come only
    // from the user's row at login: the file's values are written for the
    // record but never read back, so no edit of the file widens the scope.

    s.www = read_text(f, kUser, "www", QString(), 82);
    u.EMAIL = read_text(f, kUser, "email", QString(), SessionUser::EmailSize);
    s.batang = read_text(f, kUser, "batang", QString(), 85);
    s.prn_label_default = read_text(f, kUser, "prn_label_default", QStringLiteral("집"), 10);
    s.prn_jonching_default = read_text(f, kUser, "prn_jonching_default", QStringLiteral("귀하"), 21);
    // The category keys are numbered from 1 (jamoon_gubun_name1 to 5), while the array is indexed
    // from 0.
    for (int i = 0; i < 5; ++i)
        s.jamoon_gubun_name[i] =
            read_text(f, kUser, QStringLiteral("jamoon_gubun_name%1").arg(i + 1), QString(), 42);
    s.default_ddd = read_text(f, kUser, "default_ddd", QStringLiteral("02"), 6);
    read_is_keys(f, s);
    // The user date and field keys are numbered from 0, unlike the category names.
    for (int i = 0; i < 2; ++i)
        s.userdate[i] = read_text(f, kFields, QStringLiteral("userdate_%1").arg(i), QString(), 42);
    for (int i = 0; i < 5; ++i)
        s.userfield[i] = read_text(f, kFields, QStringLiteral("userfield_%1").arg(i), QString(), 82);
    s.toolbar_batang_mode = f.readInt(kMenu, "toolbar_batang_mode", 1);
    s.toolbar_batang_img = read_text(f, kMenu, "toolbar_batang_img", QString(), 82);
    // The default -2147483633 is 0x8000000F as an unsigned value. In color_from_setting its top
    // byte 0x80 marks a palette colour, and its low byte 0x0F picks the button face.
    s.toolbar_batang_color = f.readInt(kMenu, "toolbar_batang_color", -2147483633);
    s.form_edit_position = f.readInt(kForm, "form_edit_position", 1);
    s.newdata_point = f.readInt(kForm, "newdata_point", 0);
    load_registry_flags(s);
    read_list_keys(f, s);

    s.is_cid = f.readInt(kCid, "is_cid", 0);
    // A missing dbchange_show defaults to 1 on an external drive and to 0 otherwise.
    s.dbchange_show = f.readInt(kUser, "dbchange_show", settings_on_external_drive() ? 1 : 0);
    // show_tbbase is always 1 after loading; whatever value the file holds is ignored.
    s.show_tbbase = 1;
    s.show_tbsystem = f.readInt(kUser, "show_tbsystem", 0);
    s.show_commode = f.readInt(kUser, "show_commode", 0);
    s.show_save_id = f.readInt(kUser, "show_save_id", 0);
    s.show_save_pwd = f.readInt(kUser, "show_save_pwd", 0);
    s.show_login_pwd = f.readInt(kUser, "show_login_pwd", 0);
    s.show_config_pwd = f.readInt(kUser, "show_config_pwd", 0);
    s.show_tongjang_pwd = f.readInt(kUser, "show_tongjang_pwd", 0);
    s.show_daily_birthday = f.readInt(kUser, "show_daily_birthday", 1);
    s.listmemo_sort_index = f.readInt(kUser, "listmemo_sort_index", 1);

    const QDateTime now = Clock::now();
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Missing backup and upgrade-check dates default to today's date from Clock::now, in
    // yyyy-MM-dd form.
    s.backup_lastdate = read_text(f, kUser, "backup_lastdate", today, 20);
    s.upgrade_lastcheckdate = read_text(f, kUser, "upgrade_lastcheckdate", today, 20);
    s.day_finder_lastdate = read_text(f, kUser, "day_finder_lastdate", QStringLiteral("2010-01-01"), 20);
    // Ten calendar days back at the same time of day (a change to or from
    // daylight saving time in between moves no hour).
    s.notice_lastcheckdate = read_text(f, kUser, "notice_lastcheckdate",
                                       now.addDays(-10).toString(QStringLiteral("yyyyMMddhhmm")), 20);
    // The phone book defaults to phonebook.trv in the Database folder under the program folder,
    // cut to 226.
    s.phonebook_name = read_text(f, kUser, "phonebook_name",
                                 program_subfolder(QStringLiteral("Database")) + QStringLiteral("/phonebook.trv"),
                                 226);

    // Each colour is read through its member pointer: if NAME_BCOLOR is missing from the file,
    // NAME_BCOLOR gets 16777215.
    for (const ColourKey &c : kColours)
        s.*(c.member) = f.readInt(kGrid, QString::fromLatin1(c.key), c.def);
    s.FONT_NAME = read_text(f, kGrid, "FONT_NAME", QStringLiteral("맑은 고딕"), 40);
    s.FONT_SIZE = f.readInt(kGrid, "FONT_SIZE", 10);
    s.FONT_BOLD = f.readInt(kGrid, "FONT_BOLD", 0);

    // Twenty toolbar links are read, and only the first six get a default when empty. For example,
    // an empty tb_link_2 becomes the first browser found among the candidates, cut to 100.
    for (int i = 0; i < 20; ++i) {
        s.tb_link[i] = read_text(f, kLinks, QStringLiteral("tb_link_%1").arg(i), QString(), 100);
        if (i < 6 && s.tb_link[i].isEmpty())
            s.tb_link[i] = fit(default_link(i), 100);
    }

    // The photograph paths are read last, through a ProfileFile of their own, after all keys of
    // the main file.
    load_photo_paths(s);
}

bool save_program_settings(const ProgramSettings &s, QString *error)
{
    const SessionUser &u = s.user;
    {
        // The enclosing braces end f's lifetime once address.ini has been saved, before the
        // version settings and registry flags are written.
        ProfileFile f(address_ini_path());
        f.writeInt(kUser, "is_autostart", s.is_autostart);
        f.writeString(kUser, "name", u.NAME);
        f.writeString(kUser, "office", s.office);
        f.writeString(kUser, "regno", s.regno);
        f.writeString(kUser, "zip", u.ZIP1);
        f.writeString(kUser, "ddd", s.ddd);
        f.writeString(kUser, "addr1", u.ADD11);
        f.writeString(kUser, "addr2", u.ADD12);
        f.writeString(kUser, "utel", u.TEL1);
        f.writeString(kUser, "ufax", s.ufax);
        f.writeString(kUser, "uphon", u.HPHONE);
        f.writeString(kUser, "user_id", u.USERID);
        // The password is kept (scrambled) only while the user asked for it
        // to be remembered.
        if (s.show_save_pwd == 1 && !u.USERPWD.isEmpty())
            f.writeRaw(kUser, "user_pwd", scramble_text(u.USERPWD));
        else
            f.writeRaw(kUser, "user_pwd", QByteArray());
        f.writeString(kUser, "sosock", u.SOSOCK);
        f.writeInt(kUser, "db_accessmod", u.AccessMode);
        f.writeString(kUser, "www", s.www);
        f.writeString(kUser, "email", u.EMAIL);
        write_is_keys(f, s);
        f.writeString(kUser, "backup_lastdate", s.backup_lastdate);
        f.writeString(kUser, "upgrade_lastcheckdate", s.upgrade_lastcheckdate);
        f.writeString(kUser, "day_finder_lastdate", s.day_finder_lastdate);
        f.writeInt(kUser, "listmemo_sort_index", s.listmemo_sort_index);
        f.writeString(kUser, "default_ddd", s.default_ddd);
        f.writeString(kUser, "prn_label_default", s.prn_label_default);
        f.writeString(kUser, "prn_jonching_default", s.prn_jonching_default);
        for (int i = 0; i < 5; ++i)
            f.writeString(kUser, QStringLiteral("jamoon_gubun_name%1").arg(i + 1), s.jamoon_gubun_name[i]);
        f.writeInt(kCid, "is_cid", s.is_cid);
        for (int i = 0; i < 2; ++i)
            f.writeString(kFields, QStringLiteral("userdate_%1").arg(i), s.userdate[i]);
        for (int i = 0; i < 5; ++i)
            f.writeString(kFields, QStringLiteral("userfield_%1").arg(i), s.userfield[i]);
        f.writeInt(kMenu, "toolbar_batang_mode", s.toolbar_batang_mode);
        f.writeString(kMenu, "toolbar_batang_img", s.toolbar_batang_img);
        f.writeInt(kMenu, "toolbar_batang_color", s.toolbar_batang_color);
        f.writeString(kUser, "batang", s.batang);
        // load_program_settings does not read this key back from address.ini.
        f.writeString(kUser, "version", s.version);
        for (int i = 0; i < 20; ++i)
            f.writeString(kLinks, QStringLiteral("tb_link_%1").arg(i), s.tb_link[i]);
        f.writeInt(kUser, "dbchange_show", s.dbchange_show);
        f.writeInt(kUser, "show_tbbase", s.show_tbbase);
        f.writeInt(kUser, "show_tbsystem", s.show_tbsystem);
        f.writeInt(kUser, "show_commode", s.show_commode);
        f.writeInt(kUser, "show_save_id", s.show_save_id);
        f.writeInt(kUser, "show_save_pwd", s.show_save_pwd);
        f.writeInt(kUser, "show_login_pwd", s.show_login_pwd);
        f.writeInt(kUser, "show_config_pwd", s.show_config_pwd);
        f.writeInt(kUser, "show_tongjang_pwd", s.show_tongjang_pwd);
        f.writeInt(kUser, "show_daily_birthday", s.show_daily_birthday);
        f.writeInt(kForm, "form_edit_position", s.form_edit_position);
        f.writeInt(kForm, "newdata_point", s.newdata_point);
        f.writeString(kUser, "phonebook_name", s.phonebook_name);
        for (const ColourKey &c : kColours)
            f.writeInt(kGrid, QString::fromLatin1(c.key), s.*(c.member));
        f.writeString(kGrid, "FONT_NAME", s.FONT_NAME);
        f.writeInt(kGrid, "FONT_SIZE", s.FONT_SIZE);
        f.writeInt(kGrid, "FONT_BOLD", s.FONT_BOLD);
        // The list and photograph keys live in the same file.
        write_list_keys(f, s);
        write_photo_keys(f, s);
        // If address.ini cannot be saved the function returns at once, so neither the version
        // settings nor the registry flags are written.
        if (!save_address_ini(f, error))
            return false;
    }
    // From here both steps always run, and ok collects their results.
    bool ok = save_version_settings(s, error);
    // A registry failure puts user_registry_path into error only if the version save succeeded. If
    // the version save failed, error keeps whatever save_version_settings left in it.
    if (!save_registry_flags(s)) {
        if (ok && error)
            *error = user_registry_path();
        ok = false;
    }
    return ok;
}

void load_list_settings(ProgramSettings &s)
{
    // Rereads only the list keys, with the same floors and defaults as the full load.
    read_list_keys(ProfileFile(address_ini_path()), s);
}

bool save_list_settings(const ProgramSettings &s)
{
    // save_address_ini is called without an error pointer, so callers only learn whether the save
    // succeeded.
    ProfileFile f(address_ini_path());
    write_list_keys(f, s);
    return save_address_ini(f);
}

void load_photo_paths(ProgramSettings &s)
{
    const ProfileFile f(address_ini_path());
    // Both photograph folders default to the home directory and are cut to 255.
    s.photo_path_man = read_text(f, kPhoto, "photo_path_man", root_folder_default(), 255);
    s.photo_path_man_etc = read_text(f, kPhoto, "photo_path_man_etc", root_folder_default(), 255);
}

bool save_photo_paths(const ProgramSettings &s)
{
    ProfileFile f(address_ini_path());
    write_photo_keys(f, s);
    return save_address_ini(f);
}

void load_seek_start_dates(ProgramSettings &s)
{
    const ProfileFile f(address_ini_path());
    // All three search start dates fall back to the same today_text value, which is taken once.
    const QString today = today_text();
    s.seek_cash_startdate = read_text(f, kSeek, "seek_cash_startdate", today, 12);
    s.seek_cti_startdate = read_text(f, kSeek, "seek_cti_startdate", today, 12);
    s.seek_memo_startdate = read_text(f, kSeek, "seek_memo_startdate", today, 12);
}

bool save_seek_start_dates(const ProgramSettings &s)
{
    ProfileFile f(address_ini_path());
    f.writeString(kSeek, "seek_cash_startdate", s.seek_cash_startdate);
    f.writeString(kSeek, "seek_cti_startdate", s.seek_cti_startdate);
    f.writeString(kSeek, "seek_memo_startdate", s.seek_memo_startdate);
    return save_address_ini(f);
}

void load_graph_range(ProgramSettings &s)
{
    const ProfileFile f(address_ini_path());
    // Both graph values are kept as text, defaulting to "1" and "2" and cut to 4.
    s.graph_addr_start = read_text(f, kGraph, "graph_addr_start", QStringLiteral("1"), 4);
    s.graph_addr_gugan = read_text(f, kGraph, "graph_addr_gugan", QStringLiteral("2"), 4);
}

bool save_graph_range(const ProgramSettings &s)
{
    ProfileFile f(address_ini_path());
    f.writeString(kGraph, "graph_addr_start", s.graph_addr_start);
    f.writeString(kGraph, "graph_addr_gugan", s.graph_addr_gugan);
    return save_address_ini(f);
}

// Writes the same three toolbar background keys that the full save writes from
// toolbar_batang_mode, toolbar_batang_img and toolbar_batang_color, without needing a
// ProgramSettings.
bool save_toolbar_settings(int mode, const QString &picture, int colour)
{
    ProfileFile f(address_ini_path());
    f.writeInt(kMenu, "toolbar_batang_mode", mode);
    f.writeString(kMenu, "toolbar_batang_img", picture);
    f.writeInt(kMenu, "toolbar_batang_color", colour);
    return save_address_ini(f);
}

QString database_account_user()
{
    // Each account lookup reads address.ini again, so a change to the file is seen on the next
    // call.
    return ProfileFile(address_ini_path()).readString("DATABASE_PATH", "database_user", QStringLiteral("qvr_db"));
}

QString database_account_password()
{
    return ProfileFile(address_ini_path())
        .readString("DATABASE_PATH", "database_password", QStringLiteral("kov%^&*"));
}

QString admin_default_password()
{
    return ProfileFile(address_ini_path()).readString(kAdmin, "admin_default_pwd", QStringLiteral("quillmop"));
}

QString admin_always_userid()
{
    return QStringLiteral("tavo9");
}

QColor color_from_setting(int value)
{
    // The value is read as unsigned, so that the 0x80 marker in the top byte can be tested on a
    // negative int.
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0x80000000u) {
        // Without a GUI application, a default-constructed QPalette supplies the colours.
        const QPalette palette = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                     ? QGuiApplication::palette()
                                     : QPalette();
        // The low byte selects a palette role: 0x80000005 gives Base. An index with no case, such
        // as 0x80000001, falls back to Button just as 0x0F does.
        switch (v & 0xFFu) {
        case 0x05: return palette.color(QPalette::Base);          // window background
        case 0x08: return palette.color(QPalette::Text);          // window text
        case 0x0D: return palette.color(QPalette::Highlight);
        case 0x0E: return palette.color(QPalette::HighlightedText);
        case 0x10: return palette.color(QPalette::Dark);          // button shadow
        case 0x11: return palette.color(QPalette::PlaceholderText); // grey text
        case 0x12: return palette.color(QPalette::ButtonText);
        case 0x14: return palette.color(QPalette::Light);         // button highlight
        case 0x17: return palette.color(QPalette::ToolTipText);
        case 0x18: return palette.color(QPalette::ToolTipBase);
        case 0x0F:                                                // button face
        default: return palette.color(QPalette::Button);
        }
    }
    // Any other value is read as 0x00BBGGRR, and its top byte is ignored: 0x0000FF gives red 255,
    // green 0, blue 0, and 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int setting_from_color(const QColor &color)
{
    // Packs the colour back into 0x00BBGGRR, the reverse of the plain branch above: red 255 gives
    // 255 and blue 255 gives 16711680. Alpha is dropped, and a palette colour comes back as its
    // current RGB, not as its 0x80 index.
    return (color.blue() << 16) | (color.green() << 8) | color.red();
}

} // namespace quorvic
