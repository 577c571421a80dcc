/*
 * Checks how program settings, database location, sort choices and colours are loaded from and
 * saved to the program folder's address.ini, its version.ini and a user registry file. Every test
 * runs on a fresh temporary program folder, while the user configuration directory, a fixed clock
 * and a switchable external-drive probe are set once for the whole run. Tests write raw file
 * content, call the load functions and compare fields; save tests read the files back byte for
 * byte, by key, by permission bits or by inode. The shared address.ini must keep the sections that
 * other records own.
 */
#include "base/clock.h"
#include "base/codepage.h"
#include "settings/database_location.h"
#include "base/password_scrambler.h"
#include "base/profile_file.h"
#include "base/version.h"
#include "settings/program_settings.h"
#include "settings/sort_settings.h"
#include "settings/user_registry.h"
#include "support/temp_program_folder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace quorvic;

namespace {


// Returns only the permission bits so 0600 can be compared directly; a failed stat returns 0,
// which fails any comparison with 0600.
mode_t file_mode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace

// m_folder is recreated in init and dropped in cleanup, m_config lives for the whole run, and
// m_external is the answer the drive probe gives.
class TestProgramSettings : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qtest::TempProgramFolder> m_folder;
    QTemporaryDir m_config;
    // Read by the probe lambda on each load, so a test can flip it between loads; init sets it
    // back to false.
    bool m_external = false;

    QByteArray addressIni() const { return m_folder->readFile("system/address.ini"); }
    bool writeAddressIni(const QByteArray &b) const { return m_folder->writeFile("system/address.ini", b); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Set before any settings code runs, so configuration written under XDG_CONFIG_HOME lands
        // in the temporary directory.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // 14:30 on 15 March 2024.
        Clock::setOverride(QDateTime(QDate(2024, 3, 15), QTime(14, 30)));
        // The lambda captures this, which stays valid because the test object outlives every test.
        set_external_drive_probe([this] { return m_external; });
    }
    void init()
    {
        m_folder = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_folder->isValid());
        m_external = false;
    }
    void cleanup() { m_folder.reset(); }
    void cleanupTestCase() { Clock::clearOverride(); }

    // "Ten days before" counts calendar days: across the change to summer
    // time it keeps the time of day.
    void noticeDateAcrossDaylightSaving()
    {
        // The clock is put in a zone with daylight saving, some days after its spring change, so
        // the ten-day step crosses it; stepping by calendar days keeps 10:00, while a step of 240
        // hours would land one hour earlier.
        const QTimeZone berlin("Europe/Berlin");
        QVERIFY(berlin.isValid());
        Clock::setOverride(QDateTime(QDate(2024, 4, 2), QTime(10, 0), berlin));
        ProgramSettings s;
        load_program_settings(s);
        // The case-wide clock is restored before the compare, so a failing QCOMPARE cannot leave
        // the zoned override for later tests.
        Clock::setOverride(QDateTime(QDate(2024, 3, 15), QTime(14, 30)));
        QCOMPARE(s.notice_lastcheckdate, QStringLiteral("202403231000"));
    }

    // The user ID that always gets the administrator right is read from no
    // file.
    void alwaysAdministratorIsBuiltIn()
    {
        // A key in the file naming another ID must be ignored.
        QVERIFY(writeAddressIni("[ADMIN_INFO]\r\nadmin_always_userid=mallory\r\n"));
        QCOMPARE(admin_always_userid(), QStringLiteral("tavo9"));
    }

    // With no files at all every key with a rule loads its default.
    void defaultsWithoutFiles_data()
    {
        // Data functions get no init or cleanup, so this calls them itself to build every row from
        // one load of an empty folder. Actual and expected values are turned into strings through
        // QVariant, so numbers and booleans compare as text.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        init();
        ProgramSettings s;
        load_program_settings(s);
        load_seek_start_dates(s);
        load_graph_range(s);
        DatabaseLocation d;
        load_database_location(d);
        const QString home = m_folder->path();
        auto row = [](const char *name, const QVariant &actual, const QVariant &expected) {
            QTest::newRow(name) << actual.toString() << expected.toString();
        };
        row("user_id", s.user.USERID, "admin");
        row("user_pwd", s.user.USERPWD, "quillmop");
        row("no right from the file: DUTY", s.user.DUTY, 0);
        row("no right from the file: WRITEOK", s.user.WRITEOK, 0);
        row("db_accessmod", s.user.AccessMode, 0);
        row("is_autostart", s.is_autostart, 1);
        row("FONT_NAME", s.FONT_NAME, QStringLiteral("맑은 고딕"));
        row("FONT_SIZE", s.FONT_SIZE, 10);
        row("NAME_BCOLOR", s.NAME_BCOLOR, 16777215);
        row("TELO_FCOLOR", s.TELO_FCOLOR, 0);
        // A negative colour value names a system colour rather than an RGB value; the colours
        // check maps this one to the palette's button colour.
        row("toolbar_batang_color", s.toolbar_batang_color, -2147483633);
        row("prn_label_default", s.prn_label_default, QStringLiteral("집"));
        row("prn_jonching_default", s.prn_jonching_default, QStringLiteral("귀하"));
        row("version", s.version, QString(QStringLiteral("Ver:") + QString::fromUtf8(program_version())));
        row("userid", s.userid, "QuorvicId");
        row("userpwd", s.userpwd, "Plimbrowet");
        row("port", s.port, "2002");
        row("backup_lastdate", s.backup_lastdate, "2024-03-15");
        row("upgrade_lastcheckdate", s.upgrade_lastcheckdate, "2024-03-15");
        row("day_finder_lastdate", s.day_finder_lastdate, "2010-01-01");
        // The stamp is date then hour and minute with no separators, ten calendar days before the
        // fixed clock.
        row("notice_lastcheckdate ten days back", s.notice_lastcheckdate, "202403051430");
        row("phonebook_name", s.phonebook_name, home + "/Database/phonebook.trv");
        row("dbchange_show off a fixed drive", s.dbchange_show, 0);
        row("show_tbbase", s.show_tbbase, 1);
        row("is_network", s.is_network, 1);
        row("is_tel_autoform", s.is_tel_autoform, 1);
        row("is_daily_dayfinder_show", s.is_daily_dayfinder_show, 0);
        row("is_ddname_autoadd", s.is_ddname_autoadd, 1);
        row("form_edit_position", s.form_edit_position, 1);
        row("list_pnbottom_height", s.list_pnbottom_height, 150);
        row("list_education_pnbottom_height", s.list_education_pnbottom_height, 250);
        row("list_photo_width (offscreen screen)", s.list_photo_width, 113);
        row("list_sort_mode", s.list_sort_mode, 1);
        row("list_starting_maxlist", s.list_starting_maxlist, QStringLiteral("전체자료"));
        row("precedent_memo3_height", s.precedent_memo3_height, 110);
        row("default_ddd", s.default_ddd, "02");
        // Photo folders default to the user's home directory, not the program folder.
        row("working_photo_path", s.working_photo_path, QDir::homePath());
        row("photo_path_man_etc", s.photo_path_man_etc, QDir::homePath());
        row("graph_addr_start", s.graph_addr_start, "1");
        row("graph_addr_gugan", s.graph_addr_gugan, "2");
        row("seek_cti_startdate", s.seek_cti_startdate, "2024-03-15");
        // Only whether link 5 is empty is compared, so its text can change without breaking this
        // row.
        row("tb_link_5 web mail", s.tb_link[5].isEmpty(), false);
        row("tb_link_6", s.tb_link[6], QString());
        row("clientserver_mode", d.clientserver_mode, 1);
        row("database_server_port", d.database_server_port, 3306);
        row("database_name", d.database_name, "qvr");
        row("database_server_domain", d.database_server_domain, QString());
        row("database_address_path", d.database_address_path, home + "/Database");
        row("databasecs_address_path", d.databasecs_address_path, home + "/Database");
        row("database_zip_path", d.database_zip_path, home + "/Database");
        row("photo_path", d.photo_path, home + "/Photo");
        row("doc_path", d.doc_path, home + "/Doc");
        row("voice_path", d.voice_path, home + "/Data_Voice");
        // The account functions give their defaults when the file holds no DATABASE_PATH keys.
        row("database account user", database_account_user(), "qvr_db");
        row("database account password", database_account_password(), "kov%^&*");
        row("administrator default password", admin_default_password(), "quillmop");
        // Loading alone must not create address.ini.
        row("nothing was written", QFile::exists(address_ini_path()), false);
        // Drops the folder used to build the rows; defaultsWithoutFiles compares only the stored
        // strings.
        cleanup();
    }
    void defaultsWithoutFiles()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Each row writes one fragment and reads one value by name. Heights below their minimum rise
    // to 150 for the bottom panel and 250 for the course panel while larger ones stay; an empty or
    // three-character domain is replaced by the server address; colours may be hex; an unreadable
    // number falls back to its default; 30 digits of zip are cut to 9.
    void clampsAndDerivedValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bottom panel raised") << QByteArray("[USER_INFO]\nlist_pnbottom_height=90\n")
                                             << "list_pnbottom_height" << "150";
        QTest::newRow("bottom panel kept") << QByteArray("[USER_INFO]\nlist_pnbottom_height=300\n")
                                           << "list_pnbottom_height" << "300";
        QTest::newRow("course panel raised")
            << QByteArray("[USER_INFO]\nlist_education_pnbottom_height=100\n")
            << "list_education_pnbottom_height" << "250";
        QTest::newRow("course panel kept")
            << QByteArray("[USER_INFO]\nlist_education_pnbottom_height=251\n")
            << "list_education_pnbottom_height" << "251";
        QTest::newRow("domain empty takes the address")
            << QByteArray("[DATABASE_PATH]\ndatabase_server_ip=10.1.2.3\n") << "domain" << "10.1.2.3";
        QTest::newRow("domain of three characters takes the address")
            << QByteArray("[DATABASE_PATH]\ndatabase_server_ip=10.1.2.3\ndatabase_server_domain=abc\n")
            << "domain" << "10.1.2.3";
        QTest::newRow("domain kept")
            << QByteArray("[DATABASE_PATH]\ndatabase_server_ip=10.1.2.3\ndatabase_server_domain=db.lan\n")
            << "domain" << "db.lan";
        // With only the data folder set, the server data folder takes the same path.
        QTest::newRow("server folder follows the data folder")
            << QByteArray("[DATABASE_PATH]\ndatabase_address_path=/srv/qdata\n") << "databasecs_address_path"
            << "/srv/qdata";
        QTest::newRow("colour in hex") << QByteArray("[GRID_FONT]\nNAME_FCOLOR=0x0000FF\n") << "NAME_FCOLOR"
                                       << "255";
        QTest::newRow("unreadable number") << QByteArray("[GRID_FONT]\nFONT_SIZE=big\n") << "FONT_SIZE" << "10";
        QTest::newRow("over-long text cut to its field")
            << QByteArray("[USER_INFO]\nzip=") + QByteArray(30, '1') + "\n" << "zip" << QString(9, '1');
        // A saved admin login grants no right; the four rights are summed and must stay 0.
        QTest::newRow("saved admin grants nothing")
            << QByteArray("[USER_INFO]\nuser_id=admin\nuser_pwd=abcd\n") << "DUTY" << "0";
    }
    void clampsAndDerivedValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, member);
        QFETCH(QString, expected);
        QVERIFY(writeAddressIni(content));
        ProgramSettings s;
        load_program_settings(s);
        DatabaseLocation d;
        load_database_location(d);
        // DUTY maps to the sum of all four rights, so one row covers them together.
        const QMap<QString, QString> values = {
            {"list_pnbottom_height", QString::number(s.list_pnbottom_height)},
            {"list_education_pnbottom_height", QString::number(s.list_education_pnbottom_height)},
            {"domain", d.database_server_domain},
            {"databasecs_address_path", d.databasecs_address_path},
            {"NAME_FCOLOR", QString::number(s.NAME_FCOLOR)},
            {"FONT_SIZE", QString::number(s.FONT_SIZE)},
            {"zip", s.user.ZIP1},
            {"DUTY", QString::number(s.user.DUTY + s.user.READOK + s.user.WRITEOK + s.user.DELETEOK)},
        };
        QCOMPARE(values.value(member), expected);
    }

    // Local folders move to the program folder only when the probe reports an external drive and
    // the database is local, mode 0; only then is the file rewritten.
    void portableDriveMovesLocalFolders_data()
    {
        QTest::addColumn<bool>("external");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("usb, local database") << true << 0 << true;
        QTest::newRow("usb, server database") << true << 1 << false;
        QTest::newRow("fixed drive, local database") << false << 0 << false;
    }
    void portableDriveMovesLocalFolders()
    {
        QFETCH(bool, external);
        QFETCH(int, mode);
        QFETCH(bool, rewritten);
        const QByteArray content = "[DATABASE_PATH]\nclientserver_mode=" + QByteArray::number(mode)
                                   + "\ndatabase_address_path=/media/old/Database\nphoto_path=/media/old/Photo\n";
        QVERIFY(writeAddressIni(content));
        m_external = external;
        DatabaseLocation d;
        load_database_location(d);
        const QString home = m_folder->path();
        QCOMPARE(d.photo_path, rewritten ? home + "/Photo" : QStringLiteral("/media/old/Photo"));
        QCOMPARE(d.database_address_path,
                 rewritten ? home + "/Database" : QStringLiteral("/media/old/Database"));
        // The rewrite is detected by comparing the file's bytes with what was written.
        QCOMPARE(addressIni() != content, rewritten);
        // A second load of the rewritten file on a fixed drive still finds the voice folder under
        // the program folder.
        if (rewritten) {
            DatabaseLocation again;
            m_external = false;
            load_database_location(again);
            QCOMPARE(again.voice_path, home + "/Data_Voice");
        }
        // dbchange_show follows the probe in every row: 1 on an external drive, 0 on a fixed one,
        // whatever the mode.
        ProgramSettings s;
        m_external = external;
        load_program_settings(s);
        QCOMPARE(s.dbchange_show, external ? 1 : 0);
    }

    // A complete address.ini in its stored form (CRLF, code page
    // 949 text, comments, sections and keys this program does not know)
    // comes back byte for byte when nothing changed.
    void addressIniRoundTripsByteForByte()
    {
        // One load and save of every record first gives a file in this program's own layout to
        // start from.
        ProgramSettings first;
        load_program_settings(first);
        first.show_save_pwd = 1;
        first.user.USERPWD = QStringLiteral("secret1");
        QVERIFY(save_program_settings(first));
        DatabaseLocation loc;
        load_database_location(loc);
        QVERIFY(save_database_location(loc));
        QVERIFY(write_sort_setting(kSortSectionAddress, "NAME", false));
        load_seek_start_dates(first);
        QVERIFY(save_seek_start_dates(first));

        QByteArray fixture = addressIni();
        // The saved file is turned into CRLF and seeded with an office in code page 949, an addr1
        // in UTF-8, a comment and unknown key inside a known section, and unknown sections before
        // and after.
        fixture.replace("\n", "\r\n");
        fixture.replace("office=\r\n", "office=" + to_cp949(QStringLiteral("한빛협동조합")) + "\r\n");
        fixture.replace("addr1=\r\n", "addr1=" + QStringLiteral("서울시 중구").toUtf8() + "\r\n");
        fixture.replace("[GRID_FONT]\r\n", "[GRID_FONT]\r\n; set by hand\r\nUNKNOWN_KEY=7\r\n");
        fixture.prepend("; workstation settings\r\n[VENDOR_EXTRA]\r\nfoo = bar baz\r\n\r\n");
        fixture += "[ANOTHER]\r\nx=1\r\n";
        // With show_save_pwd set the password is stored scrambled, so the fixture carries that
        // form through the round trip.
        QVERIFY(fixture.contains(scramble_text("secret1")));
        QVERIFY(writeAddressIni(fixture));

        // The load must read both encodings and unscramble the password; saving every record again
        // unchanged must reproduce the fixture exactly and leave the file readable and writable by
        // its owner only.
        ProgramSettings s;
        load_program_settings(s);
        QCOMPARE(s.office, QStringLiteral("한빛협동조합"));
        QCOMPARE(s.user.ADD11, QStringLiteral("서울시 중구"));
        QCOMPARE(s.user.USERPWD, QStringLiteral("secret1"));
        QVERIFY(save_program_settings(s));
        load_database_location(loc);
        QVERIFY(save_database_location(loc));
        QString column;
        read_sort_setting(kSortSectionAddress, &column, "NAME");
        QVERIFY(write_sort_setting(kSortSectionAddress, column, false));
        QVERIFY(save_list_settings(s));
        load_seek_start_dates(s);
        QVERIFY(save_seek_start_dates(s));
        QCOMPARE(addressIni(), fixture);
        QCOMPARE(file_mode(address_ini_path()), mode_t(0600));
    }

    // A plain stored password is read as it is; a remembered one is always saved scrambled. With
    // show_save_pwd 0 the loaded password is still returned but an empty value is saved, so the
    // next load gets nothing.
    void savedPassword_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("savePwd");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QByteArray>("storedAfterSave");
        QTest::newRow("plain, remembered") << QByteArray("abcd") << 1 << "abcd" << scramble_text("abcd");
        QTest::newRow("scrambled, remembered") << scramble_text("pass9") << 1 << "pass9" << scramble_text("pass9");
        QTest::newRow("scrambled hangul") << scramble_text(QStringLiteral("비번")) << 1 << QStringLiteral("비번")
                                          << scramble_text(QStringLiteral("비번"));
        QTest::newRow("not remembered") << scramble_text("pass9") << 0 << "pass9" << QByteArray();
        QTest::newRow("empty stays empty") << QByteArray() << 1 << "" << QByteArray();
    }
    void savedPassword()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, savePwd);
        QFETCH(QString, loaded);
        QFETCH(QByteArray, storedAfterSave);
        QVERIFY(writeAddressIni("[USER_INFO]\nuser_id=kim\nuser_pwd=" + stored + "\nshow_save_pwd="
                                + QByteArray::number(savePwd) + "\n"));
        ProgramSettings s;
        load_program_settings(s);
        QCOMPARE(s.user.USERPWD, loaded);
        QVERIFY(save_program_settings(s));
        const ProfileFile f(address_ini_path());
        QCOMPARE(f.readRaw("USER_INFO", "user_pwd"), storedAfterSave);
        QCOMPARE(file_mode(address_ini_path()), mode_t(0600));
        ProgramSettings again;
        load_program_settings(again);
        QCOMPARE(again.user.USERPWD, savePwd ? loaded : QString());
    }

    // Once logged in, a second load takes the profile texts from the file but
    // never identity, team, scope or rights.
    void secondLoadKeepsTheLogin_data()
    {
        // In both rows the identity, team, access mode and rights held in memory survive the load,
        // while zip is taken from the file.
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("flag not set: scope still kept") << false;
    }
    void secondLoadKeepsTheLogin()
    {
        QFETCH(bool, loggedIn);
        QVERIFY(writeAddressIni("[USER_INFO]\nuser_id=kim\nsosock=Other\ndb_accessmod=0\nzip=12345\n"));
        ProgramSettings s;
        s.user.loggedIn = loggedIn;
        s.user.USERID = "kim";
        s.user.SOSOCK = QStringLiteral("영업팀");
        s.user.AccessMode = AccessTeamRows;
        s.user.WRITEOK = 1;
        // When logged in, the file names a different user, who must not replace the one in memory.
        if (loggedIn)
            QVERIFY(writeAddressIni("[USER_INFO]\nuser_id=admin\nsosock=Other\ndb_accessmod=0\nzip=12345\n"));
        load_program_settings(s);
        QCOMPARE(s.user.USERID, QStringLiteral("kim"));
        QCOMPARE(s.user.SOSOCK, QStringLiteral("영업팀"));
        QCOMPARE(s.user.AccessMode, int(AccessTeamRows));
        QCOMPARE(s.user.DUTY, 0);
        QCOMPARE(s.user.WRITEOK, 1);
        QCOMPARE(s.user.ZIP1, QStringLiteral("12345"));
    }

    // Saving writes keys such as name, version and show_tbbase but leaves out debug mode,
    // homepage, notice date and the database password; version.ini gets version and host but no
    // password.
    void savingWritesWhatIsNeverRead()
    {
        ProgramSettings s;
        load_program_settings(s);
        s.user.NAME = QStringLiteral("홍길동");
        s.show_tbbase = 1;
        QVERIFY(save_program_settings(s));
        const ProfileFile f(address_ini_path());
        QCOMPARE(f.readString("USER_INFO", "name"), QStringLiteral("홍길동"));
        QCOMPARE(f.readString("USER_INFO", "version"), s.version);
        QCOMPARE(f.readInt("USER_INFO", "show_tbbase", 0), 1);
        QVERIFY(!f.hasKey("RUN_MODE", "IS_DEBUG_MODE"));
        QVERIFY(!f.hasKey("PROGRAM_INFO", "homepage"));
        QVERIFY(!f.hasKey("USER_INFO", "notice_lastcheckdate"));
        QVERIFY(!f.hasKey("DATABASE_PATH", "database_password"));
        // version.ini: version and host only.
        const ProfileFile v(systemPathForTest("version.ini"));
        QVERIFY(v.hasKey("VERSION", "version"));
        QVERIFY(v.hasKey("UPGRADE", "host"));
        QVERIFY(!v.hasKey("UPGRADE", "userpwd"));
        // is_network goes to the user registry file as the text 1.
        QCOMPARE(user_registry_value("QuorvicTivra/is_network"), QStringLiteral("1"));
    }

    // The main window saves the settings at every start: a save that changes
    // nothing replaces none of the files (each replacement is a flush to
    // disk before the window paints).
    void unchangedSaveReplacesNoFile()
    {
        ProgramSettings s;
        load_program_settings(s);
        s.show_save_pwd = 1;
        s.user.USERPWD = QStringLiteral("secret1");
        QVERIFY(save_program_settings(s));
        const QStringList files{address_ini_path(), systemPathForTest("version.ini"), user_registry_path()};
        // Inodes tell whether a file was replaced: writing a new file and renaming it over the old
        // one gives a new inode, an untouched file keeps its own. A missing file gives 0, which
        // the check below rules out.
        auto inodes = [&files] {
            QList<quint64> result;
            for (const QString &path : files) {
                struct stat st;
                result << (::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0);
            }
            return result;
        };
        const QList<quint64> before = inodes();
        QVERIFY(!before.contains(0));

        ProgramSettings again;
        load_program_settings(again);
        QVERIFY(save_program_settings(again));
        QCOMPARE(inodes(), before);

        // A real change must replace address.ini and store the new date.
        again.upgrade_lastcheckdate = QStringLiteral("2024-03-16");
        QVERIFY(save_program_settings(again));
        QVERIFY(inodes().at(0) != before.at(0));
        QCOMPARE(ProfileFile(address_ini_path()).readString("USER_INFO", "upgrade_lastcheckdate"),
                 QStringLiteral("2024-03-16"));
    }

    // Each record's save leaves the keys of the others in the shared file.
    void sharedFileKeepsOtherRecords()
    {
        // Seeds sections owned by other records: an office sort, a database password and mode, and
        // a graph start.
        QVERIFY(writeAddressIni("[SORT_SECTION_OFFICE]\nSORT_FILED_NAME=ADDR\nSORT_DESC_MODE=1\n"
                                "[DATABASE_PATH]\ndatabase_password=other%pw\nclientserver_mode=0\n"
                                "[GRAPH_REPORT_INFO]\ngraph_addr_start=3\n"));
        // Program settings, location, toolbar, graph range and address sort are saved in turn;
        // afterwards the seeded keys and every saved value must still read back.
        ProgramSettings s;
        load_program_settings(s);
        s.jamoon_gubun_name[0] = QStringLiteral("법률");
        QVERIFY(save_program_settings(s));
        DatabaseLocation d;
        load_database_location(d);
        QCOMPARE(d.clientserver_mode, 0);
        d.database_server_ip = "127.0.0.1";
        QVERIFY(save_database_location(d));
        QVERIFY(save_toolbar_settings(2, "/tmp/x.png", 255));
        load_graph_range(s);
        QCOMPARE(s.graph_addr_start, QStringLiteral("3"));
        s.graph_addr_gugan = "4";
        QVERIFY(save_graph_range(s));
        QVERIFY(write_sort_setting(kSortSectionAddress, "HPHONE", true));

        QString column;
        QVERIFY(read_sort_setting(kSortSectionOffice, &column, "OFFICE"));
        QCOMPARE(column, QStringLiteral("ADDR"));
        // The account password comes from the seeded DATABASE_PATH key, which survived the
        // location save.
        QCOMPARE(database_account_password(), QStringLiteral("other%pw"));
        ProgramSettings again;
        load_program_settings(again);
        load_graph_range(again);
        QCOMPARE(again.jamoon_gubun_name[0], QStringLiteral("법률"));
        QCOMPARE(again.toolbar_batang_mode, 2);
        QCOMPARE(again.toolbar_batang_color, 255);
        QCOMPARE(again.graph_addr_start, QStringLiteral("3"));
        QCOMPARE(again.graph_addr_gugan, QStringLiteral("4"));
        DatabaseLocation d2;
        load_database_location(d2);
        QCOMPARE(d2.database_server_ip, QStringLiteral("127.0.0.1"));
        QVERIFY(read_sort_setting(kSortSectionAddress, &column, "NAME"));
        QCOMPARE(column, QStringLiteral("HPHONE"));
    }

    // read_sort_setting returns the descending flag and writes the column through the pointer. The
    // column is trimmed, section and key names match regardless of case, a known list gives the
    // column the list's spelling, and a column not in the list yields the default.
    void sortSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::newRow("no section") << QByteArray() << QStringList() << "NAME" << false;
        QTest::newRow("trimmed") << QByteArray("[SORT_SECTION_ADDRESS]\nSORT_FILED_NAME= OFFICE \nSORT_DESC_MODE=1\n")
                                 << QStringList() << "OFFICE" << true;
        QTest::newRow("known column, list spelling")
            << QByteArray("[sort_section_address]\nsort_filed_name=office\n") << QStringList({"NAME", "OFFICE"})
            << "OFFICE" << false;
        QTest::newRow("unknown column gives the default")
            << QByteArray("[SORT_SECTION_ADDRESS]\nSORT_FILED_NAME=NAME; DROP TABLE addr\n")
            << QStringList({"NAME", "OFFICE"}) << "NAME" << false;
    }
    void sortSettings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, known);
        QFETCH(QString, column);
        QFETCH(bool, descending);
        QVERIFY(writeAddressIni(content));
        QString got;
        QCOMPARE(read_sort_setting(kSortSectionAddress, &got, "NAME", known), descending);
        QCOMPARE(got, column);
    }

    // Stored colour numbers hold blue in the high byte and red in the low one, so 0x0000FF is red
    // and 0xCAFFFF has blue at CA; negative values name system colours.
    void colours_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
        QTest::newRow("red is $0000FF") << 0x0000FF << QColor(255, 0, 0);
        QTest::newRow("light yellow $CAFFFF") << 0xCAFFFF << QColor(0xFF, 0xFF, 0xCA);
        QTest::newRow("button face") << -2147483633 << QPalette().color(QPalette::Button);
    }
    void colours()
    {
        QFETCH(int, value);
        QFETCH(QColor, colour);
        QCOMPARE(color_from_setting(value), colour);
        // Only non-negative values round-trip; a system colour resolves to a palette colour and
        // loses its code.
        if (value >= 0)
            QCOMPARE(setting_from_color(colour), value);
    }

private:
    // Builds a path in the system folder under the QUORVIC_HOME environment variable, read at call
    // time.
    static QString systemPathForTest(const QString &name)
    {
        return QString::fromLocal8Bit(qgetenv("QUORVIC_HOME")) + "/system/" + name;
    }
};

QTEST_GUILESS_MAIN(TestProgramSettings)
#include "tst_program_settings.moc"
