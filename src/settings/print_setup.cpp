/*
 * Stores the print layout of five printout groups, the eleven printout titles and the sender's own
 * label, all in prnsetup.ini in the system folder. The layout entries live in one of two sections,
 * chosen by PrintSetupSection, and each field's key starts with its entry index. Any key missing
 * from the file falls back to PrintModeSetup::defaults for that entry, and the load then forces
 * parcel geometry onto entry 3. Titles and the sender label have sections of their own and are
 * loaded and saved on their own, each save going through save_file without owner-only access.
 */
#include "settings/print_setup.h"

#include "base/profile_file.h"
#include "settings/program_settings.h"
#include "settings/settings_io.h"
#include "platform/program_folder.h"

namespace quorvic {

using namespace settings_io;

namespace {

QString section_name(PrintSetupSection section)
{
    // Only Normal maps to PRINT_SETUP_NORMAL; Default, and any other value, map to
    // PRINT_SETUP_DEFAULT.
    return section == PrintSetupSection::Normal ? QStringLiteral("PRINT_SETUP_NORMAL")
                                                : QStringLiteral("PRINT_SETUP_DEFAULT");
}

// Builds the key for one entry: index 3 with "pg_top" gives "mode3_pg_top".
QString key(int index, const char *field)
{
    return QStringLiteral("mode%1_").arg(index) + QLatin1String(field);
}

const QString kLabel = QStringLiteral("PRINT_MY_LABEL");

} // namespace

PrintModeSetup PrintModeSetup::defaults(int index)
{
    // Each call starts from the plain member defaults of PrintModeSetup. Entries 0 and 4, and any
    // other index, keep them unchanged. Only entries 1 to 3 get their own margins, and only
    // entries 1 and 2 get their own font sizes.
    PrintModeSetup e;
    // The label entries start with the geometry of the sheets they are made
    // for, so that a new installation prints whole labels: the designs are
    // 240 (small) and 366 (large, parcel) report pixels wide, and the band
    // height is what the print setup's hints give for a full sheet (small
    // 3 x 9: 113, large 2 x 8: 128). The margins leave exactly room for them
    // on A4.
    if (index == 1) {
        e.pg_top = 14;
        e.pg_bottom = 13;
        e.pg_left = 7;
        e.pg_right = 7;
        e.lab_space = 2.5f;
        e.lab_height = 113;
    } else if (index == 2) {
        e.pg_top = 13;
        e.pg_bottom = 12;
        e.pg_left = 5;
        e.pg_right = 5;
        e.lab_space = 2;
        e.lab_height = 128;
    } else if (index == 3) {
        // Parcel labels (2 x 4), as the correction below gives them.
        e.pg_top = 15;
        e.pg_bottom = 10;
        e.pg_left = 5;
        e.pg_right = 5;
        e.lab_space = 2;
        e.lab_height = 255;
    }
    if (index == 1) {
        e.font_size_addr = 10;
        e.font_size_office = 9;
        e.font_size_branch = 9;
        e.font_size_duty = 8;
        e.font_size_name = 10;
    } else if (index == 2) {
        e.font_size_addr = 11;
        e.font_size_office = 11;
        e.font_size_branch = 10;
        e.font_size_duty = 10;
        e.font_size_name = 14;
    }
    return e;
}

QString prnsetup_ini_path()
{
    return system_path(QStringLiteral("prnsetup.ini"));
}

void load_print_setup(PrintSetup &setup, PrintSetupSection which)
{
    const ProfileFile f(prnsetup_ini_path());
    const QString s = section_name(which);
    // Every field of each entry is assigned. A key missing from the file takes its value from
    // defaults(n), not from what setup held before, so the earlier contents of setup are always
    // replaced.
    for (int n = 0; n < 5; ++n) {
        const PrintModeSetup d = PrintModeSetup::defaults(n);
        PrintModeSetup &e = setup.entries[n];
        e.pg_top = read_float(f, s, key(n, "pg_top"), d.pg_top);
        e.pg_left = read_float(f, s, key(n, "pg_left"), d.pg_left);
        e.pg_right = read_float(f, s, key(n, "pg_right"), d.pg_right);
        e.pg_bottom = read_float(f, s, key(n, "pg_bottom"), d.pg_bottom);
        e.lab_space = read_float(f, s, key(n, "lab_space"), d.lab_space);
        e.lab_height = read_float(f, s, key(n, "lab_height"), d.lab_height);
        e.lab_box = read_flag(f, s, key(n, "lab_box"), d.lab_box);
        e.zipcode_position = f.readInt(s, key(n, "zipcode_position"), d.zipcode_position);
        e.skip_labels = f.readInt(s, key(n, "skip_labels"), d.skip_labels);
        e.jonching_office = read_text(f, s, key(n, "jonching_office"), d.jonching_office, 20);
        e.lab_font_name = read_text(f, s, key(n, "lab_font_name"), d.lab_font_name, 30);
        e.prn_bottom_txt = read_text(f, s, key(n, "prn_bottom_txt"), d.prn_bottom_txt, 102);
        e.font_size_addr = f.readInt(s, key(n, "font_size_addr"), d.font_size_addr);
        e.font_size_office = f.readInt(s, key(n, "font_size_office"), d.font_size_office);
        e.font_size_branch = f.readInt(s, key(n, "font_size_branch"), d.font_size_branch);
        e.font_size_duty = f.readInt(s, key(n, "font_size_duty"), d.font_size_duty);
        e.font_size_name = f.readInt(s, key(n, "font_size_name"), d.font_size_name);
        e.font_bold = read_flag(f, s, key(n, "font_bold"), d.font_bold);
        e.no_officeinfo = read_flag(f, s, key(n, "no_officeinfo"), d.no_officeinfo);
        e.name_space = read_flag(f, s, key(n, "name_space"), d.name_space);
    }
    // Parcel labels are far taller than address labels: an entry 3 that
    // still holds an address-label height gets the parcel geometry.
    PrintModeSetup &parcel = setup.entries[3];
    // For example, a stored mode3_lab_height of 22.5 gives margins 15/10/5/5, gap 2 and height
    // 255. The entry's fonts, texts and flags keep what was read, and a height of 100 or more is
    // left as read.
    if (parcel.lab_height < 100.0f) {
        parcel.pg_top = 15;
        parcel.pg_bottom = 10;
        parcel.pg_left = 5;
        parcel.pg_right = 5;
        parcel.lab_space = 2;
        parcel.lab_height = 255;
    }
}

bool save_print_setup(const PrintSetup &setup, PrintSetupSection which, QString *error)
{
    ProfileFile f(prnsetup_ini_path());
    const QString s = section_name(which);
    // Every field of every entry is written, whatever it holds, so the chosen section ends up
    // matching setup completely.
    for (int n = 0; n < 5; ++n) {
        const PrintModeSetup &e = setup.entries[n];
        write_float(f, s, key(n, "pg_top"), e.pg_top);
        write_float(f, s, key(n, "pg_left"), e.pg_left);
        write_float(f, s, key(n, "pg_right"), e.pg_right);
        write_float(f, s, key(n, "pg_bottom"), e.pg_bottom);
        write_float(f, s, key(n, "lab_space"), e.lab_space);
        write_float(f, s, key(n, "lab_height"), e.lab_height);
        write_flag(f, s, key(n, "lab_box"), e.lab_box);
        f.writeInt(s, key(n, "zipcode_position"), e.zipcode_position);
        f.writeInt(s, key(n, "skip_labels"), e.skip_labels);
        f.writeString(s, key(n, "jonching_office"), e.jonching_office);
        f.writeString(s, key(n, "lab_font_name"), e.lab_font_name);
        f.writeString(s, key(n, "prn_bottom_txt"), e.prn_bottom_txt);
        f.writeInt(s, key(n, "font_size_addr"), e.font_size_addr);
        f.writeInt(s, key(n, "font_size_office"), e.font_size_office);
        f.writeInt(s, key(n, "font_size_branch"), e.font_size_branch);
        f.writeInt(s, key(n, "font_size_duty"), e.font_size_duty);
        f.writeInt(s, key(n, "font_size_name"), e.font_size_name);
        write_flag(f, s, key(n, "font_bold"), e.font_bold);
        write_flag(f, s, key(n, "no_officeinfo"), e.no_officeinfo);
        write_flag(f, s, key(n, "name_space"), e.name_space);
    }
    // The false flag leaves prnsetup.ini without the owner-only treatment that address.ini gets.
    return save_file(f, error, false);
}

QString PrintTitles::defaultTitle(int mode)
{
    static const char *const titles[Count] = {
        "등록자 상세 리스트    ( 3명씩 )",
        "전화번호 및  FAX 번호만    출력",
        "우편라벨 (소)",
        "우편라벨 (대)",
        "전화번호(포켓용)",
        "우편라벨 (본인)",
        "명함 출력(주소포함)",
        "고객 리스트(주소 포함))",
        "우편라벨 (등기/소포용)",
        "명함 출력",
        "등록자 상세 리스트    ( 1명씩 )",
    };
    // A negative mode, or a mode of 11 or more, gives an empty title instead of reading past the
    // table.
    if (mode < 0 || mode >= Count)
        return QString();
    return QString::fromUtf8(titles[mode]);
}

void load_print_titles(PrintTitles &t)
{
    const ProfileFile f(prnsetup_ini_path());
    // The keys run from mode0_prn_title to mode10_prn_title. A missing key takes its built-in
    // title, and read_text cuts each title to Width.
    for (int m = 0; m < PrintTitles::Count; ++m)
        t.titles[m] = read_text(f, "PRN_TITLE", QStringLiteral("mode%1_prn_title").arg(m),
                                PrintTitles::defaultTitle(m), PrintTitles::Width);
}

// All eleven titles are written, including those that still equal their built-in defaults.
bool save_print_titles(const PrintTitles &t, QString *error)
{
    ProfileFile f(prnsetup_ini_path());
    for (int m = 0; m < PrintTitles::Count; ++m)
        f.writeString("PRN_TITLE", QStringLiteral("mode%1_prn_title").arg(m), t.titles[m]);
    return save_file(f, error, false);
}

void read_my_label(SenderLabel &l, const ProgramSettings &settings)
{
    const ProfileFile f(prnsetup_ini_path());
    // The name and both address lines fall back to the logged-in user's record in settings, and
    // the affiliation falls back to empty. The other fields fall back to fixed values that match
    // SenderLabel's own member defaults.
    l.name = read_text(f, kLabel, "dm_name", settings.user.NAME, 31);
    l.addr1 = read_text(f, kLabel, "dm_addr1", settings.user.ADD11, 81);
    l.addr2 = read_text(f, kLabel, "dm_addr2", settings.user.ADD12, 81);
    l.sosok = read_text(f, kLabel, "dm_sosok", QString(), 31);
    l.jonching = read_text(f, kLabel, "dm_jonching", QStringLiteral("보냄"), 11);
    l.zipcode = read_text(f, kLabel, "dm_zipcode", QStringLiteral("000-000"), 9);
    l.mode = f.readInt(kLabel, "dm_mode", 0);
    l.copys = f.readInt(kLabel, "dm_copys", 1);
}

bool write_my_label(const SenderLabel &l, QString *error)
{
    ProfileFile f(prnsetup_ini_path());
    f.writeString(kLabel, "dm_name", l.name);
    f.writeString(kLabel, "dm_addr1", l.addr1);
    f.writeString(kLabel, "dm_addr2", l.addr2);
    f.writeString(kLabel, "dm_sosok", l.sosok);
    f.writeString(kLabel, "dm_jonching", l.jonching);
    f.writeString(kLabel, "dm_zipcode", l.zipcode);
    f.writeInt(kLabel, "dm_mode", l.mode);
    f.writeInt(kLabel, "dm_copys", l.copys);
    return save_file(f, error, false);
}

} // namespace quorvic
