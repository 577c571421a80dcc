/*
 * Qt Test cases for the program's settings-file readers and writers: print setup and titles, the
 * sender label, alarm, browser links, the version file, per-user values, autostart entries and
 * combo-box history. Each test gets a fresh temporary program folder, created in init and
 * destroyed in cleanup, so files written by one test never reach the next. XDG_CONFIG_HOME points
 * at one temporary directory for the whole run, so per-user files land there. Tests typically load
 * with no file to see defaults, write a fixture through the folder helper, reload, save and
 * compare the bytes on disk.
 */
#include "settings/alarm_settings.h"
#include "settings/browser_links.h"
#include "base/codepage.h"
#include "widgets/combo_history.h"
#include "settings/print_setup.h"
#include "base/profile_file.h"
#include "settings/program_settings.h"
#include "settings/user_registry.h"
#include "settings/version_ini.h"
#include "base/version.h"
#include "support/temp_program_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quorvic;

class TestSettingsFiles : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so init can build a new folder per test and cleanup can drop it; helpers
    // that read it are valid only between the two.
    std::unique_ptr<qtest::TempProgramFolder> m_folder;
    // Lives as long as the test object, so per-user files from one test can still be present in
    // later ones.
    QTemporaryDir m_config;

    // Raw bytes exactly as stored, line endings and encoding included, so tests can compare files
    // byte for byte.
    QByteArray prnsetup() const { return m_folder->readFile("system/prnsetup.ini"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Set before any per-user path is computed; perUserValuesAndAutostart relies on those
        // paths starting with this directory.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void init()
    {
        m_folder = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanup() { m_folder.reset(); }

    void printSetupDefaults_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QList<float>>("geometry"); // top bottom left right space height
        QTest::addColumn<QList<int>>("fontSizes");  // addr office branch duty name
        // Entries 0 and 4 share these margins and heights; only the label and parcel entries
        // differ.
        const QList<float> normal = {15, 15, 15, 15, 1, 22.5f};
        QTest::newRow("entry 0") << 0 << normal << QList<int>{11, 11, 11, 11, 11};
        // The label entries fit their sheets: small 3 x 9, large 2 x 8.
        QTest::newRow("entry 1 small labels") << 1 << QList<float>{14, 13, 7, 7, 2.5f, 113} << QList<int>{10, 9, 9, 8, 10};
        QTest::newRow("entry 2 large labels") << 2 << QList<float>{13, 12, 5, 5, 2, 128} << QList<int>{11, 11, 10, 10, 14};
        // Parcel height 255 is the same value parcelCorrection expects when a stored height is
        // replaced.
        QTest::newRow("entry 3 parcel") << 3 << QList<float>{15, 10, 5, 5, 2, 255} << QList<int>{11, 11, 11, 11, 11};
        QTest::newRow("entry 4") << 4 << normal << QList<int>{11, 11, 11, 11, 11};
    }
    void printSetupDefaults()
    {
        QFETCH(int, entry);
        QFETCH(QList<float>, geometry);
        QFETCH(QList<int>, fontSizes);
        // With no file on disk both sections must yield the same built-in defaults for every
        // entry.
        for (auto section : {PrintSetupSection::Normal, PrintSetupSection::Default}) {
            PrintSetup setup;
            load_print_setup(setup, section);
            const PrintModeSetup &e = setup.entries[entry];
            QCOMPARE((QList<float>{e.pg_top, e.pg_bottom, e.pg_left, e.pg_right, e.lab_space, e.lab_height}),
                     geometry);
            QCOMPARE((QList<int>{e.font_size_addr, e.font_size_office, e.font_size_branch, e.font_size_duty,
                                 e.font_size_name}),
                     fontSizes);
            QVERIFY(e.lab_box);
            QVERIFY(e.name_space);
            QVERIFY(!e.font_bold && !e.no_officeinfo);
            QCOMPARE(e.zipcode_position, 4);
            QCOMPARE(e.skip_labels, 1);
            QCOMPARE(e.jonching_office, QStringLiteral("귀하"));
            QCOMPARE(e.lab_font_name, QStringLiteral("굴림체"));
            QCOMPARE(e.prn_bottom_txt, QStringLiteral("Pellridge"));
        }
        // Loading defaults must not create the file as a side effect.
        QVERIFY(!QFile::exists(prnsetup_ini_path()));
    }

    void parcelCorrection_data()
    {
        QTest::addColumn<QByteArray>("height");
        QTest::addColumn<float>("loadedHeight");
        QTest::addColumn<float>("loadedTop");
        QTest::newRow("120 kept") << QByteArray("120") << 120.0f << 7.0f;
        // A stored height under 100, like 99.5, is replaced by the parcel default 255 and the top
        // margin reset to 15, while 100 itself is kept; an unparsable height also gives 255 but
        // leaves the stored top of 7 alone.
        QTest::newRow("99.5 corrected") << QByteArray("99.5") << 255.0f << 15.0f;
        QTest::newRow("100 kept") << QByteArray("100") << 100.0f << 7.0f;
        QTest::newRow("unparsable gives the parcel height") << QByteArray("tall") << 255.0f << 7.0f;
    }
    void parcelCorrection()
    {
        QFETCH(QByteArray, height);
        QFETCH(float, loadedHeight);
        QFETCH(float, loadedTop);
        // Only three keys of entry 3 are present; every other value must come from the defaults.
        QVERIFY(m_folder->writeFile("system/prnsetup.ini", "[PRINT_SETUP_NORMAL]\nmode3_pg_top=7\nmode3_lab_height="
                                                               + height + "\nmode3_lab_font_name=돋움\n"));
        PrintSetup setup;
        load_print_setup(setup);
        QCOMPARE(setup.entries[3].lab_height, loadedHeight);
        QCOMPARE(setup.entries[3].pg_top, loadedTop);
        QCOMPARE(setup.entries[3].lab_font_name, QStringLiteral("돋움")); // the rest stays as read
    }

    void printSetupKeyOrderAndForms()
    {
        PrintSetup setup;
        load_print_setup(setup);
        setup.entries[1].lab_height = 33.75f;
        setup.entries[1].font_bold = true;
        QVERIFY(save_print_setup(setup));
        // A freshly written file uses bare newlines, so splitting on LF yields one element per
        // line.
        const QList<QByteArray> lines = prnsetup().split('\n');
        QCOMPARE(lines.at(0), QByteArray("[PRINT_SETUP_NORMAL]"));
        // Per entry, 20 keys in a fixed order; margins go top, left, right, bottom, not in struct
        // order. Floats are written in their short form (22.5) and booleans as 0 or 1. The last
        // element checks that entry 1 follows directly after entry 0.
        const QList<QByteArray> expected = {
            "mode0_pg_top=15", "mode0_pg_left=15", "mode0_pg_right=15", "mode0_pg_bottom=15",
            "mode0_lab_space=1", "mode0_lab_height=22.5", "mode0_lab_box=1", "mode0_zipcode_position=4",
            "mode0_skip_labels=1", "mode0_jonching_office=" + QStringLiteral("귀하").toUtf8(),
            "mode0_lab_font_name=" + QStringLiteral("굴림체").toUtf8(), "mode0_prn_bottom_txt=Pellridge",
            "mode0_font_size_addr=11", "mode0_font_size_office=11", "mode0_font_size_branch=11",
            "mode0_font_size_duty=11", "mode0_font_size_name=11", "mode0_font_bold=0",
            "mode0_no_officeinfo=0", "mode0_name_space=1", "mode1_pg_top=14"};
        QCOMPARE(lines.mid(1, expected.size()), expected);
        QVERIFY(lines.contains("mode1_lab_height=33.75"));
        QVERIFY(lines.contains("mode1_font_bold=1"));
        QVERIFY(lines.contains("mode3_lab_height=255"));
        // One section header plus 5 entries of 20 keys, plus the empty element after the final
        // newline: 102. No default section and no blank lines are written.
        QCOMPARE(lines.count(), 1 + 5 * 20 + 1);
        PrintSetup again;
        // Reloading the saved file must bring back the edited float and boolean.
        load_print_setup(again);
        QCOMPARE(again.entries[1].lab_height, 33.75f);
        QVERIFY(again.entries[1].font_bold);
    }

    // prnsetup.ini in its stored form, its texts in code page 949,
    // with a section nobody here knows: loading and saving every record
    // changes no byte; saving one record keeps the other records' sections.
    void prnsetupRoundTripAndSharing()
    {
        // Saving each record into the empty folder produces the stored form that the fixture is
        // built from.
        PrintSetup setup;
        load_print_setup(setup);
        QVERIFY(save_print_setup(setup));
        PrintTitles titles;
        load_print_titles(titles);
        QVERIFY(save_print_titles(titles));
        SenderLabel label;
        ProgramSettings settings;
        read_my_label(label, settings);
        QVERIFY(write_my_label(label));

        QByteArray fixture = prnsetup();
        // The fixture uses CRLF, so the final comparison shows that saving keeps the file's own
        // line endings.
        fixture.replace("\n", "\r\n");
        // The fresh label was written with an empty dm_name; the fixture gives it text in code
        // page 949 bytes.
        fixture.replace("dm_name=\r\n", "dm_name=" + to_cp949(QStringLiteral("한빛센터")) + "\r\n");
        fixture.replace("mode2_prn_title=" + QStringLiteral("우편라벨 (소)").toUtf8(),
                        "mode2_prn_title=" + to_cp949(QStringLiteral("작은 라벨")));
        // A default section ahead of the normal one, holding a single key.
        fixture.prepend("[PRINT_SETUP_DEFAULT]\r\nmode0_pg_top=20\r\n\r\n");
        fixture += "[OTHER_PROGRAM]\r\nkey=value\r\n";
        QVERIFY(m_folder->writeFile("system/prnsetup.ini", fixture));

        // Reload all three records from the fixture so their saves start from its content.
        load_print_setup(setup);
        load_print_titles(titles);
        read_my_label(label, settings);
        QCOMPARE(label.name, QStringLiteral("한빛센터"));
        QCOMPARE(titles.titles[2], QStringLiteral("작은 라벨"));
        PrintSetup defaults;
        load_print_setup(defaults, PrintSetupSection::Default);
        QCOMPARE(defaults.entries[0].pg_top, 20.0f);
        // Keys absent from the stored default section fall back to the built-in value for that
        // entry.
        QCOMPARE(defaults.entries[1].pg_top, 14.0f); // the small-label default
        QVERIFY(save_print_setup(setup));
        QVERIFY(save_print_titles(titles));
        QVERIFY(write_my_label(label));
        // Byte-identical: CRLF endings, code page 949 texts, section order and the unknown section
        // all survive a load and save of every record.
        QCOMPARE(prnsetup(), fixture);

        // Changing one value and saving only the print setup must leave the title, label and
        // unknown sections readable as before.
        setup.entries[0].pg_left = 9.5f;
        QVERIFY(save_print_setup(setup));
        const ProfileFile f(prnsetup_ini_path());
        QCOMPARE(f.readString("PRN_TITLE", "mode2_prn_title"), QStringLiteral("작은 라벨"));
        QCOMPARE(f.readString("PRINT_MY_LABEL", "dm_name"), QStringLiteral("한빛센터"));
        QCOMPARE(f.readString("OTHER_PROGRAM", "key"), QStringLiteral("value"));
        // readRaw returns the stored bytes, showing the float is written as 9.5.
        QCOMPARE(f.readRaw("PRINT_SETUP_NORMAL", "mode0_pg_left"), QByteArray("9.5"));
    }

    void printTitleDefaults()
    {
        PrintTitles titles;
        load_print_titles(titles);
        // Default titles are compared verbatim, inner runs of spaces included; indexes reach 10,
        // so there are at least 11.
        QCOMPARE(titles.titles[0], QStringLiteral("등록자 상세 리스트    ( 3명씩 )"));
        QCOMPARE(titles.titles[1], QStringLiteral("전화번호 및  FAX 번호만    출력"));
        QCOMPARE(titles.titles[7], QStringLiteral("고객 리스트(주소 포함))"));
        QCOMPARE(titles.titles[10], QStringLiteral("등록자 상세 리스트    ( 1명씩 )"));
    }

    void senderLabel()
    {
        ProgramSettings settings;
        // With no label section in the file, name and address come from these user settings.
        settings.user.NAME = QStringLiteral("홍길동");
        settings.user.ADD11 = QStringLiteral("서울시");
        settings.user.ADD12 = QStringLiteral("1층");
        SenderLabel label;
        read_my_label(label, settings);
        QCOMPARE(label.name, QStringLiteral("홍길동"));
        QCOMPARE(label.addr1, QStringLiteral("서울시"));
        QCOMPARE(label.addr2, QStringLiteral("1층"));
        QCOMPARE(label.sosok, QString());
        QCOMPARE(label.jonching, QStringLiteral("보냄"));
        // Built-in placeholder used when neither the file nor the settings give a postcode.
        QCOMPARE(label.zipcode, QStringLiteral("000-000"));
        QCOMPARE(label.mode, 0);
        QCOMPARE(label.copys, 1);

        // Values longer than their field are cut, never splitting a character.
        QVERIFY(m_folder->writeFile("system/prnsetup.ini",
                                    "[PRINT_MY_LABEL]\ndm_zipcode=123-456789\ndm_jonching="
                                        + QStringLiteral("올림올림올림").toUtf8() + "\ndm_copys=3\n"));
        read_my_label(label, settings);
        // The 10-character stored postcode is cut to 8 characters.
        QCOMPARE(label.zipcode, QStringLiteral("123-4567"));
        // Five of the six stored syllables are kept.
        QCOMPARE(label.jonching, QStringLiteral("올림올림올"));
        QCOMPARE(label.copys, 3);
    }

    void alarm()
    {
        AlarmSettings a;
        // Set to a non-default value to show that reading overwrites it with the default 12.
        a.si = 7;
        read_alarm_settings(a);
        // With no file, the sound file defaults to a name under the program folder's system
        // directory.
        QCOMPARE(a.sound_file, m_folder->path() + "/system/alram01.wav");
        QCOMPARE(a.si, 12);
        QCOMPARE(a.bun, 0);
        QCOMPARE(a.cho, 0);
        QCOMPARE(a.isloop, 0);
        QCOMPARE(a.isalram, 0);

        // Surrounding blanks are written as given but stripped when read back.
        a.sound_file = QStringLiteral("  /snd/벨.wav  ");
        a.doc = QStringLiteral("회의");
        a.isalram = 1;
        a.si = 9;
        a.bun = 45;
        a.cho = 30;
        a.isloop = 1;
        QVERIFY(write_alarm_settings(a));
        // The saved section holds exactly these seven keys, in this order.
        QCOMPARE(ProfileFile(alarm_ini_path()).keys("ALRAM_TIME_INFO"),
                 QStringList({"alram_sound_filename", "alram_doc", "alram_isalram", "alram_sound_si",
                              "alram_sound_bun", "alram_sound_cho", "alram_isloop"}));
        AlarmSettings b;
        read_alarm_settings(b);
        QCOMPARE(b.isalram, 0); // off after every start
        QCOMPARE(b.sound_file, QStringLiteral("/snd/벨.wav"));
        QCOMPARE(b.doc, QStringLiteral("회의"));
        QCOMPARE((QList<int>{b.si, b.bun, b.cho, b.isloop}), (QList<int>{9, 45, 30, 1}));
    }

    void browserLinks()
    {
        BrowserLinks l;
        // Loading must leave this field untouched; it is not stored in the file.
        l.current_page = "keep";
        load_browser_links(l);
        QCOMPARE(l.show_url, 0);
        QCOMPARE(l.www_home, QStringLiteral("about:blank"));
        // The local pages are built under a base path, so only the fixed suffix is checked.
        QVERIFY(l.www_notice.endsWith("/etc_html/notice/ledgerline/notice.html"));
        QVERIFY(l.www_upgradeinfo.endsWith("/etc_html/upgrade_history/ledgerline/upgrade_history.html"));
        QVERIFY(l.www_db_not_connect.endsWith("/etc_html/db_not_connect/db_not_connect.html"));
        QCOMPARE(l.current_page, QStringLiteral("keep"));
        // show_url and www_home are read from separate sections; the other links keep their
        // defaults.
        QVERIFY(m_folder->writeFile("system/Browse.INI", "[show_mode]\nshow_url=1\n[WEB_LINK]\nwww_home=http://intra.lan/\n"));
        load_browser_links(l);
        QCOMPARE(l.show_url, 1);
        QCOMPARE(l.www_home, QStringLiteral("http://intra.lan/"));
    }

    void versionIniWritesOnlyVersionAndHost()
    {
        // An older stored version that loading must not take over.
        QVERIFY(m_folder->writeFile("system/version.ini", "[VERSION]\nversion=Ver:02.10_2024/01/01:3\n"));
        ProgramSettings s;
        load_version_settings(s);
        // The installed version is the build's, whatever an older file says;
        // the save writes it there.
        QCOMPARE(s.version, QString(QStringLiteral("Ver:") + QString::fromUtf8(program_version())));
        QCOMPARE(s.host, default_update_host());
        // Present with no file, so these come from built-in values.
        QCOMPARE(s.userid, QStringLiteral("QuorvicId"));
        QCOMPARE(s.userpwd, QStringLiteral("Plimbrowet"));
        QCOMPARE(s.port, QStringLiteral("2002"));
        // Changed only to show it is not written: UPGRADE gets host alone, so a reload brings back
        // the built-in password.
        s.userpwd = "changed";
        QVERIFY(save_version_settings(s));
        const ProfileFile f(version_ini_path());
        QCOMPARE(f.keys("UPGRADE"), QStringList({"host"}));
        QCOMPARE(f.readString("VERSION", "version"), QString(QStringLiteral("Ver:") + QString::fromUtf8(program_version())));
        ProgramSettings again;
        load_version_settings(again);
        QCOMPARE(again.userpwd, QStringLiteral("Plimbrowet"));
    }

    void perUserValuesAndAutostart()
    {
        ProgramSettings s;
        s.is_network = 1;
        // Both calls write under the temporary config directory set in initTestCase.
        QVERIFY(save_registry_flags(s));
        QVERIFY(register_exe_path());
        QVERIFY(user_registry_path().startsWith(m_config.path()));
        QCOMPARE(user_registry_value("QuorvicTivra/is_network"), QStringLiteral("1"));
        // The stored executable path is the program folder with a trailing slash.
        QCOMPARE(user_registry_value("QuorvicExtTivra/QuorvicExtInfo/ExePath"), m_folder->path() + "/");

        // Disabling when no entry exists still succeeds.
        QVERIFY(set_autostart(false)); // absent: nothing to do, no complaint
        QVERIFY(!autostart_enabled());
        QVERIFY(set_autostart(true));
        QVERIFY(autostart_enabled());
        QVERIFY(autostart_entry_path().startsWith(m_config.path() + "/autostart/"));
        QFile entry(autostart_entry_path());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // The Exec line quotes the running executable's path.
        QVERIFY(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
        QVERIFY(set_autostart(false));
        QVERIFY(!autostart_enabled());
        // A second disable after removal also succeeds.
        QVERIFY(set_autostart(false));
    }

    void autostartQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/q/quorvic" << "\"/opt/q/quorvic\"";
        QTest::newRow("blank") << "/opt/my q/quorvic" << "\"/opt/my q/quorvic\"";
        // Inside the quotes, a dollar sign or double quote is escaped with a backslash, and that
        // backslash is doubled again by the desktop-entry string escaping, so two backslashes
        // reach the file before each.
        QTest::newRow("dollar and quote") << "/opt/a$b\"c" << "\"/opt/a\\\\$b\\\\\"c\"";
        // A percent sign is doubled so it is not read as a field code.
        QTest::newRow("percent") << "/opt/100%/q" << "\"/opt/100%%/q\"";
    }
    void autostartQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(autostart_exec_line(path), exec);
    }

    void comboHistory()
    {
        QComboBox combo;
        combo.addItems({"keep"});
        // The name is passed as System/... while the helper writes system/...; once that file
        // exists, the load below finds it.
        load_combo_history(&combo, "System/history_temp.txt");
        // A missing file leaves the existing items in place.
        QCOMPARE(combo.count(), 1); // no file: unchanged

        QVERIFY(m_folder->writeFile("system/history_temp.txt",
                                    "010-1234-5678\r\n" + to_cp949(QStringLiteral("홍길동 02-555-1234")) + "\r\n\r\n"));
        load_combo_history(&combo, "System/history_temp.txt");
        // The file's lines replace the existing item rather than being appended to it.
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(0), QStringLiteral("010-1234-5678"));
        QCOMPARE(combo.itemText(1), QStringLiteral("홍길동 02-555-1234"));
        QCOMPARE(combo.itemText(2), QString());

        combo.clear();
        combo.addItems({QStringLiteral("김철수"), "031"});
        QVERIFY(save_combo_history(&combo, "System/history_temp.txt"));
        // Saving writes UTF-8 with CRLF after every item, whatever encoding the file was loaded
        // from.
        QCOMPARE(m_folder->readFile("system/history_temp.txt"), QStringLiteral("김철수\r\n031\r\n").toUtf8());
        combo.clear();
        QVERIFY(save_combo_history(&combo, "System/history_temp.txt"));
        // An empty combo box writes an empty file; the file is kept rather than removed.
        QCOMPARE(m_folder->readFile("system/history_temp.txt"), QByteArray());
        QVERIFY(QFile::exists(m_folder->filePath("system/history_temp.txt")));
    }
};

int main(int argc, char **argv)
{
    // An explicitly chosen platform is kept; otherwise offscreen lets widgets be created without a
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication rather than QCoreApplication, because comboHistory creates a QComboBox.
    QApplication app(argc, argv);
    TestSettingsFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_files.moc"
