#pragma once

#include <QString>

#include <array>

namespace quorvic {

struct ProgramSettings;

// Layout settings of one group of printouts.
struct PrintModeSetup
{
    float pg_top = 15;
    float pg_bottom = 15;
    float pg_left = 15;
    float pg_right = 15;
    float lab_space = 1.0f;
    float lab_height = 22.5f;
    bool lab_box = true;
    int zipcode_position = 4;
    int skip_labels = 1;
    bool no_officeinfo = false;
    bool font_bold = false;
    int font_size_addr = 11;
    int font_size_office = 11;
    int font_size_branch = 11;
    int font_size_duty = 11;
    int font_size_name = 11;
    bool name_space = true;
    QString jonching_office = QStringLiteral("귀하");  // 20
    QString lab_font_name = QStringLiteral("굴림체");  // 30
    QString prn_bottom_txt = QStringLiteral("Pellridge"); // 102

    // The defaults of entry `index` (the label entries have their own sheet
    // geometry and font sizes).
    static PrintModeSetup defaults(int index);
};

// Five entries: 0 lists, cards and options shared by all labels; 1 small
// labels; 2 large labels; 3 registered-mail and parcel labels; 4 carried only.
struct PrintSetup
{
    std::array<PrintModeSetup, 5> entries{PrintModeSetup::defaults(0), PrintModeSetup::defaults(1),
                                          PrintModeSetup::defaults(2), PrintModeSetup::defaults(3),
                                          PrintModeSetup::defaults(4)};
};

enum class PrintSetupSection { Normal, Default }; // [PRINT_SETUP_NORMAL] / [PRINT_SETUP_DEFAULT]

QString prnsetup_ini_path();

// Reads the five entries from the chosen section, then corrects a parcel
// entry (3) lower than 100: margins 15/10/5/5, gap 2, height 255.
void load_print_setup(PrintSetup &setup, PrintSetupSection section = PrintSetupSection::Normal);
// Writes all five entries, each key in the order the print setup dialog keeps.
bool save_print_setup(const PrintSetup &setup, PrintSetupSection section = PrintSetupSection::Normal,
                      QString *error = nullptr);

// Titles of the eleven printouts, one per print mode 0 to 10 ([PRN_TITLE]).
struct PrintTitles
{
    static constexpr int Count = 11;
    static constexpr int Width = 101; // a title holds at most 100 bytes
    std::array<QString, Count> titles{};
    static QString defaultTitle(int mode);
};
void load_print_titles(PrintTitles &titles);
bool save_print_titles(const PrintTitles &titles, QString *error = nullptr);

// The sender's own label printed on envelopes ([PRINT_MY_LABEL]).
struct SenderLabel
{
    QString name;     // dm_name, 31
    QString addr1;    // dm_addr1, 81
    QString addr2;    // dm_addr2, 81
    QString sosok;    // dm_sosok, 31
    QString jonching = QStringLiteral("보냄");    // dm_jonching, 11
    QString zipcode = QStringLiteral("000-000");  // dm_zipcode, 9
    int mode = 0;     // dm_mode: 0 small envelope, otherwise large
    int copys = 1;    // dm_copys: labels to print
};
// Missing keys take the logged-in user's name and address from the settings.
void read_my_label(SenderLabel &label, const ProgramSettings &settings);
bool write_my_label(const SenderLabel &label, QString *error = nullptr);

} // namespace quorvic
