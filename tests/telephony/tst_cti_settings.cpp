/*
 * Checks the telephony settings file system/cti.ini and the exchange profile file inside a
 * temporary program folder. init creates the folder and cleanup deletes it, so every test starts
 * with no files. load_cti_file fills a CtiSettings from cti.ini, taking missing values from
 * cti_default_settings and the exchange profile that load_pbx_defaults reads. save_cti_file and
 * save_transfer_settings write the settings back. The tests cover defaults, values that a load
 * clamps or cuts, the exact section and key order, code page 949 text, paths kept relative to the
 * program folder, owner-only permissions, and the scrambled exchange profile with its
 * text-to-number port reading.
 */
#include "base/codepage.h"
#include "base/password_scrambler.h"
#include "base/profile_file.h"
#include "settings/alarm_settings.h"
#include "support/temp_program_folder.h"
#include "telephony/cti_settings.h"
#include "telephony/exchange_profiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtTest>

#include <memory>

using namespace quorvic;

// The telephony settings file cti.ini and the exchange profile file
// cti_defaultinfo.ini, on real files in a temporary program folder.
class TestCtiSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<qtest::TempProgramFolder> m_home;

    QString home() const { return m_home->path(); }

    // Builds a fresh ProfileFile from the path on each call, so every use sees the latest save.
    ProfileFile savedCti() const { return ProfileFile(m_home->filePath(QStringLiteral("system/cti.ini"))); }

    // True only when the owner may read and write and no group or other permission bit is set.
    static bool ownerOnly(const QString &path)
    {
        const QFile::Permissions p = QFile::permissions(path);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        return (p & QFile::ReadOwner) && (p & QFile::WriteOwner) && !(p & others);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_home->isValid());
    }
    void cleanup() { m_home.reset(); }

    void noFileGivesDefaults()
    {
        CtiSettings s;
        // The point is the main window's position, left 40 and top 70; it seeds the pop-up
        // position checked below.
        load_cti_file(s, QPoint(40, 70)); // main window at left 40, top 70
        QCOMPARE(s.device_offset, 0);
        QCOMPARE(s.deviceKind(), DeviceKind::None);
        QCOMPARE(s.autorun, 0);
        QCOMPARE(s.cti_popup_mode, 1);
        QCOMPARE(s.view_time, 12);
        QCOMPARE(s.main_ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.main_port, 3060);
        QCOMPARE(s.cti_ddd, QStringLiteral("02"));
        QCOMPARE(s.cti_keyphone_cid_mode, 1);
        QCOMPARE(s.top_show, 1);
        QCOMPARE(s.cti_use_record, 1);
        QCOMPARE(s.cti_codec, QStringLiteral("ul"));
        QCOMPARE(s.cti_callme, QStringLiteral("**"));
        QCOMPARE(s.com_speed, QStringLiteral("19200"));
        QCOMPARE(s.cti_device_in_model, QStringLiteral("NO"));
        QCOMPARE(s.recording_room_free_mbyte, 300);
        QCOMPARE(s.dtmf_gain, 99);
        QCOMPARE(s.reflash_time_out, 5);
        QCOMPARE(s.view_main_fontname, QStringLiteral("Tahoma"));
        QCOMPARE(s.view_main_fontsize, 30);
        QCOMPARE(s.view_sub_fontsize, 10);
        // Sounds, recordings and the player lie under the program folder
        // (the "System" of the names matches the folder "system").
        QCOMPARE(s.cti_connect_sound_file, home() + QStringLiteral("/system/cti_bell_00.wav"));
        QCOMPARE(s.cti_connect_sound_file2, home() + QStringLiteral("/system/cti_bell_03.wav"));
        QCOMPARE(s.cti_connect_sound2_file, home() + QStringLiteral("/system/cti_dingdong_00.wav"));
        QCOMPARE(s.rec_path, home() + QStringLiteral("/Data_Voice"));
        QCOMPARE(s.cti_rec_player, home() + QStringLiteral("/SoundDesk.exe"));
        // The exchange keys default to the main exchange profile.
        QCOMPARE(s.cti_mypbx_ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.cti_mypbx_port, 5038);
        QCOMPARE(s.cti_mypbx_id, QStringLiteral("admin"));
        QCOMPARE(s.cti_mypbx_pwd, QStringLiteral("vintuble"));
        QCOMPARE(s.cti_mypbx_ftp_port, 21);
        QCOMPARE(s.cti_mypbx_ftp_id, QStringLiteral("root"));
        QCOMPARE(s.cti_mypbx_ftp_pwd, QStringLiteral("qd709135"));
        QCOMPARE(int(s.voip_ftp_upload_mode), 0);
        // Network telephone.
        QCOMPARE(int(s.voip_moimstone_model), 1);
        QCOMPARE(s.voip_moimstone_port, QStringLiteral("7531"));
        QCOMPARE(s.voip_moimstone_password, QStringLiteral("7396"));
        QCOMPARE(int(s.voip_moimstone_vol_rington), 8);
        QCOMPARE(int(s.voip_moimstone_mic_speaker), 8);
        QCOMPARE(s.voip_moimstone_auto_recording_skiptime, QStringLiteral("2.0"));
        QCOMPARE(s.voip_moimstone_earpiece_mode, QStringLiteral("A"));
        // Every channel of every device defaults to 1.
        for (const auto &device : s.device_channels)
            for (int c : device)
                QCOMPARE(c, 1);
        // The remembered pop-up position: x from the top edge, y from the left.
        QCOMPARE(s.cti_view_form_position_x, 70);
        QCOMPARE(s.cti_view_form_position_y, 40);
        QCOMPARE(s.transfer_mode, 0);
        QVERIFY(s.transfer_telno.isEmpty());

        // The load without a file equals cti_default_settings built from the same profile and
        // window position.
        QVERIFY(s == cti_default_settings(load_pbx_defaults(), QPoint(40, 70)));
    }

    void recordableMarker_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("expected");
        // With no marker file, cti_use_record defaults to 1. The marker alone turns the default to
        // 0, and a key of 1 in the file wins over the marker.
        QTest::newRow("no marker, no key") << false << QByteArray() << 1;
        QTest::newRow("marker, no key") << true << QByteArray() << 0;
        QTest::newRow("marker, key 1") << true << QByteArray("[CTI_INFO]\ncti_use_record=1\n") << 1;
    }
    void recordableMarker()
    {
        QFETCH(bool, marker);
        QFETCH(QByteArray, file);
        QFETCH(int, expected);
        if (marker)
            QVERIFY(m_home->writeFile(QStringLiteral("system/CTI_RECORDABLE_CHECK"), QByteArray()));
        if (!file.isEmpty())
            QVERIFY(m_home->writeFile(QStringLiteral("system/cti.ini"), file));
        CtiSettings s;
        load_cti_file(s);
        QCOMPARE(s.cti_use_record, expected);
    }

    // A file written in code page 949 with CRLF line ends with a
    // Korean recording folder loads, and survives a save and a second load.
    void legacyFileRoundTrip()
    {
        const QString korean = QStringLiteral("/자료/녹취 파일/상담실");
        const QString title = QStringLiteral("조합지원센터");
        QByteArray ini;
        ini += "[CTI_INFO]\r\n";
        ini += "device_offset=4\r\n";
        ini += "com_port=COM3\r\n";
        // to_cp949 gives the bytes as the code page stores them, so the load must decode them, not
        // read them as UTF-8.
        ini += "rec_path=" + to_cp949(korean) + "\r\n";
        ini += "cti_mypbx_ftp_id=" + to_cp949(QStringLiteral("녹음")) + "\r\n";
        ini += "[LG_INFO]\r\n";
        ini += "cti_lg_id=" + to_cp949(title) + "\r\n";
        ini += "[OTHER_TOOL]\r\nkeep_me=" + to_cp949(QStringLiteral("그대로")) + "\r\n";
        QVERIFY(ini.contains(char(0xB3))); // really code-page bytes, not UTF-8
        QVERIFY(m_home->writeFile(QStringLiteral("system/cti.ini"), ini));

        CtiSettings first;
        load_cti_file(first);
        QCOMPARE(first.rec_path, korean);
        QCOMPARE(first.cti_lg_id, title);
        QCOMPARE(first.device_offset, 4);
        QCOMPARE(first.com_port, QStringLiteral("COM3"));
        QCOMPARE(first.cti_mypbx_ftp_id, QStringLiteral("녹음"));

        QString error;
        // On failure the error text is filled and printed by QVERIFY2.
        QVERIFY2(save_cti_file(first, &error), qPrintable(error));
        CtiSettings second;
        load_cti_file(second);
        // A save then a second load gives back the same settings, Korean text included.
        QVERIFY(second == first);

        // Keys of other tools and the never-written exchange keys stay as the
        // file held them; passwords live in the file, so only its owner may read it.
        const ProfileFile saved = savedCti();
        QCOMPARE(saved.readString(QStringLiteral("OTHER_TOOL"), QStringLiteral("keep_me")), QStringLiteral("그대로"));
        QCOMPARE(saved.readString(QStringLiteral("CTI_INFO"), QStringLiteral("cti_mypbx_ftp_id")),
                 QStringLiteral("녹음"));
        QVERIFY(!saved.hasKey(QStringLiteral("CTI_INFO"), QStringLiteral("cti_mypbx_ftp_port")));
        QVERIFY(ownerOnly(m_home->filePath(QStringLiteral("system/cti.ini"))));
    }

    // Every key is written, in its section, in the file
    // format's order; the sections follow in the same way.
    void savedFileLayout()
    {
        // Default settings are written with no outside lines and an invalid database.
        QVERIFY(save_cti_settings(cti_default_settings(load_pbx_defaults()), OutsideLines{}, QSqlDatabase(),
                                  QString(), QString())
                == false); // no database: the lines fail, but the file is written
        const ProfileFile f = savedCti();
        QStringList sections = {QStringLiteral("CTI_INFO"), QStringLiteral("LG_INFO"),
                                QStringLiteral("MOIMSTONE_INFO")};
        // Ten device sections, CTI_DEVICE_0 to CTI_DEVICE_9, follow the three named sections.
        for (int d = 0; d < 10; ++d)
            sections << QStringLiteral("CTI_DEVICE_%1").arg(d);
        QCOMPARE(f.sections(), sections);

        const QString ctiInfo = QStringLiteral(
            "recording_room_free_mbyte cti_is_rec_downpath cti_rec_downpath cti_view_form_position_x "
            "cti_view_form_position_y is_open autorun is_open_out autorun_out auto_recording cti_phone_view "
            "cti_use_record cti_popup_mode cti_popup_mykeyno cti_recall_popup cti_download_delete "
            "cti_is_in2in_skip is_info_save mm_volum cti_is_memory top_show device_offset device_offset_out "
            "com_port com_speed cti_device_in_model com_port_out com_speed_out cti_device_out_model pabx_mode "
            "intel_head intel_tail cti_ddd cti_keyphoneno cti_intel_middle cti_intel_tail cti_prenum cti_mode "
            "cti_callme cti_codec cti_sox_effect redial_num redial_waittime dtmf_gain reflash_time view_time "
            "dial_ontime dial_offtime redial_num_out redial_waittime_out dtmf_gain_out reflash_time_out "
            "dial_ontime_out dial_offtime_out maninfo_mode cti_keyphone_cid_mode cti_connect_sound_file "
            "cti_connect_sound_file2 cti_connect_sound cti_connect_sound2_file cti_connect_sound2 rec_path "
            "cti_rec_player is_sound_zip limit_sound limit_stop_record is_public is_autoip main_ip main_port "
            "mm_input_format cti_mypbx_ip cti_mypbx_port cti_mypbx_id cti_mypbx_pwd voip_ftp_upload_mode "
            "voip_ftp_upload_domain voip_ftp_upload_port voip_ftp_upload_id voip_ftp_upload_password "
            "voip_ftp_upload_url view_main_fontname view_main_fontsize view_main_fontbold view_sub_fontname "
            "view_sub_fontsize view_sub_fontbold response_innum");
        // Keys are compared in file order, joined by spaces, so any missing, extra or moved key
        // fails.
        QCOMPARE(f.keys(QStringLiteral("CTI_INFO")).join(QLatin1Char(' ')), ctiInfo);
        QCOMPARE(f.keys(QStringLiteral("LG_INFO")).join(QLatin1Char(' ')),
                 QStringLiteral("cti_lg_ip cti_lg_id cti_lg_070id cti_lg_pwd lg_uplus_admin_url"));
        const QString moimstone = QStringLiteral(
            "voip_moimstone_type voip_moimstone_model voip_moimstone_phone_version voip_moimstone_macaddress "
            "voip_moimstone_ip voip_moimstone_sm voip_moimstone_gw voip_moimstone_port voip_moimstone_id "
            "voip_moimstone_password voip_moimstone_telno voip_moimstone_vol_rington voip_moimstone_vol_handset "
            "voip_moimstone_vol_headset voip_moimstone_vol_speaker voip_moimstone_mic_handset "
            "voip_moimstone_mic_headset voip_moimstone_mic_speaker voip_moimstone_earpiece_mode "
            "voip_moimstone_url voip_moimstone_cfa_number voip_moimstone_auto_recording_skiptime "
            "cti_remotecall_firstring");
        QCOMPARE(f.keys(QStringLiteral("MOIMSTONE_INFO")).join(QLatin1Char(' ')), moimstone);
        // Each device section holds four channel keys.
        QCOMPARE(f.keys(QStringLiteral("CTI_DEVICE_7")),
                 QStringList({"channel_0", "channel_1", "channel_2", "channel_3"}));

        // The whole save writes TRANSFER_INFO last, when the lines were saved.
        QVERIFY(save_transfer_settings(CtiSettings{}));
        QCOMPARE(savedCti().keys(QStringLiteral("TRANSFER_INFO")).join(QLatin1Char(' ')),
                 QStringLiteral("transfer_mode transfer_telno transfer_start transfer_end transfer_start_time "
                                "transfer_end_time"));
    }

    // Values that a load forces, cuts or clamps.
    void loadedValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Any stored codec is replaced by "ul" on load.
        QTest::newRow("codec forced") << QByteArray("[CTI_INFO]\ncti_codec=al\n") << "cti_codec" << "ul";
        // The old intel_tail key alone is not read into cti_intel_tail, which stays empty.
        QTest::newRow("intel_tail alone")
            << QByteArray("[CTI_INFO]\nintel_tail=123\n") << "cti_intel_tail" << "";
        QTest::newRow("cti_intel_tail wins")
            << QByteArray("[CTI_INFO]\nintel_tail=123\ncti_intel_tail=456\n") << "cti_intel_tail" << "456";
        // The area code is cut to its first 5 bytes: 0212345 becomes 02123.
        QTest::newRow("area code cut to 5 bytes")
            << QByteArray("[CTI_INFO]\ncti_ddd=0212345\n") << "cti_ddd" << "02123";
        // 29 bytes for the font name: 14 Hangul syllables, never half of one.
        QTest::newRow("Korean cut whole")
            << QByteArray("[CTI_INFO]\nview_main_fontname=") + QString(20, QChar(0xB098)).toUtf8() + "\n"
            << "view_main_fontname" << QString(14, QChar(0xB098));
        // The byte field wraps: 300 - 256 = 44.
        QTest::newRow("byte key 300") << QByteArray("[MOIMSTONE_INFO]\nvoip_moimstone_vol_rington=300\n")
                                      << "voip_moimstone_vol_rington" << "44";
        // Read as a signed byte, 200 becomes 200 - 256 = -56.
        QTest::newRow("byte key 200 is signed")
            << QByteArray("[MOIMSTONE_INFO]\nvoip_moimstone_mic_speaker=200\n") << "voip_moimstone_mic_speaker"
            << "-56";
        // 257 wraps to 1.
        QTest::newRow("upload mode is a byte")
            << QByteArray("[CTI_INFO]\nvoip_ftp_upload_mode=257\n") << "voip_ftp_upload_mode" << "1";
        // A value that is not a number falls back to the default 12.
        QTest::newRow("int not a number") << QByteArray("[CTI_INFO]\nview_time=abc\n") << "view_time" << "12";
        // An int field, so 300 is kept without wrapping.
        QTest::newRow("firstring is an int")
            << QByteArray("[MOIMSTONE_INFO]\ncti_remotecall_firstring=300\n") << "cti_remotecall_firstring"
            << "300";
        // A key present with an empty value loads as empty, not as the default address.
        QTest::newRow("empty key is empty, not default")
            << QByteArray("[CTI_INFO]\nmain_ip=\n") << "main_ip" << "";
    }
    void loadedValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QVERIFY(m_home->writeFile(QStringLiteral("system/cti.ini"), file));
        CtiSettings s;
        load_cti_file(s);
        // Maps each field name to its loaded value as text, so one table of rows checks fields of
        // different types.
        const QMap<QString, QString> got = {
            {"cti_codec", s.cti_codec},
            {"cti_intel_tail", s.cti_intel_tail},
            {"cti_ddd", s.cti_ddd},
            {"view_main_fontname", s.view_main_fontname},
            {"voip_moimstone_vol_rington", QString::number(s.voip_moimstone_vol_rington)},
            {"voip_moimstone_mic_speaker", QString::number(s.voip_moimstone_mic_speaker)},
            {"voip_ftp_upload_mode", QString::number(s.voip_ftp_upload_mode)},
            {"view_time", QString::number(s.view_time)},
            {"cti_remotecall_firstring", QString::number(s.cti_remotecall_firstring)},
            {"main_ip", s.main_ip},
        };
        // Guards against a row naming a field the map lacks, which would otherwise compare an
        // empty value.
        QVERIFY(got.contains(field));
        QCOMPARE(got.value(field), expected);
    }

    // What a save writes for forced and shared keys, and how a signed byte
    // comes back.
    void savedValues()
    {
        QVERIFY(m_home->writeFile(QStringLiteral("system/cti.ini"),
                                  "[CTI_INFO]\ncti_codec=al\nintel_tail=123\n"
                                  "[MOIMSTONE_INFO]\nvoip_moimstone_vol_speaker=200\n"));
        CtiSettings s;
        load_cti_file(s);
        // Both intel_tail and cti_intel_tail are written from this one field.
        s.cti_intel_tail = QStringLiteral("77");
        s.cti_ddd = QStringLiteral("0311234"); // set in memory beyond its field
        QVERIFY(save_cti_file(s));
        const ProfileFile f = savedCti();
        const QString C = QStringLiteral("CTI_INFO");
        // The stored "al" comes back as "ul" on save as well.
        QCOMPARE(f.readString(C, QStringLiteral("cti_codec")), QStringLiteral("ul"));
        QCOMPARE(f.readString(C, QStringLiteral("intel_tail")), QStringLiteral("77"));
        QCOMPARE(f.readString(C, QStringLiteral("cti_intel_tail")), QStringLiteral("77"));
        // The save cuts the area code to 5 bytes: 0311234 becomes 03112.
        QCOMPARE(f.readString(C, QStringLiteral("cti_ddd")), QStringLiteral("03112"));
        // The byte is written as signed text, -56, and a load reads it back as -56.
        QCOMPARE(f.readString(QStringLiteral("MOIMSTONE_INFO"), QStringLiteral("voip_moimstone_vol_speaker")),
                 QStringLiteral("-56"));
        CtiSettings again;
        load_cti_file(again);
        QCOMPARE(int(again.voip_moimstone_vol_speaker), -56);
    }

    // Save then load gives every field back, except the runtime flags and
    // mm_volum (never read: a load keeps what memory holds) and the exchange
    // file-transfer keys (never written).
    void saveLoadRoundTrip()
    {
        CtiSettings s = cti_default_settings(load_pbx_defaults());
        s.cti_keyphone_cid_mode = 0;
        s.cti_lg_ip = QStringLiteral("10.1.2.3");
        // Quotes, ';', '#' and '=' in a value must survive the file's syntax.
        s.cti_lg_pwd = QStringLiteral("p'w\"d;#=x");
        s.cti_mypbx_pwd = QStringLiteral("비밀");
        s.cti_mypbx_port = 6038;
        s.cti_remotecall_firstring = 1;
        s.cti_keyphoneno = QStringLiteral("301");
        s.com_port = QStringLiteral("/dev/ttyUSB0");
        s.rec_path = QStringLiteral("/srv/녹취");
        s.device_offset = int(DeviceKind::VoipPbx);
        s.view_time = 25;
        s.top_show = 0;
        // Channels away from the default 1, at both ends of the table.
        s.device_channels[9][3] = 0;
        s.device_channels[2][1] = 7;
        // A negative position must survive the round trip.
        s.cti_view_form_position_x = -5;
        s.view_sub_fontname = QStringLiteral("나눔고딕");
        s.transfer_mode = 2;
        s.transfer_telno = QStringLiteral("010-1234-5678");
        s.transfer_end_time = QStringLiteral("18");
        // A URL with a query string, '&' and '=' included.
        s.lg_uplus_admin_url = QStringLiteral("https://example.invalid/admin?a=1&b=2");
        s.voip_moimstone_type = -3;
        s.voip_moimstone_earpiece_mode = QStringLiteral("E");
        s.voip_moimstone_ip = QStringLiteral("192.168.0.20");
        s.voip_ftp_upload_mode = 1;
        s.voip_ftp_upload_password = QStringLiteral("up");
        s.response_innum = 4;
        s.cti_mypbx_ftp_id = QStringLiteral("changed in memory");
        // Runtime flag and volume set in memory; the file records mm_volum but a load does not
        // read it.
        s.device_ready = 1;
        s.mm_volum = 9;

        QVERIFY(save_cti_file(s));
        QVERIFY(save_transfer_settings(s));
        // is_open is written as 1.
        QCOMPARE(savedCti().readInt(QStringLiteral("CTI_INFO"), QStringLiteral("is_open"), -1), 1);
        QCOMPARE(savedCti().readInt(QStringLiteral("CTI_INFO"), QStringLiteral("mm_volum"), -1), 9);

        CtiSettings loaded;
        // The loaded object starts with other runtime values; the load must leave them as they
        // are.
        loaded.device_ready = 0;
        loaded.out_device_ready = 1;
        loaded.mm_volum = 3;
        load_cti_file(loaded);
        CtiSettings expected = s;
        expected.cti_mypbx_ftp_id = QStringLiteral("root"); // from the profile defaults
        expected.device_ready = 0;
        expected.out_device_ready = 1;
        expected.mm_volum = 3;
        // Checked on their own first, so a failure names the field before the whole comparison.
        QCOMPARE(loaded.cti_lg_pwd, s.cti_lg_pwd);
        QCOMPARE(loaded.device_channels, expected.device_channels);
        QCOMPARE(loaded.transfer_telno, s.transfer_telno);
        QVERIFY(loaded == expected);
    }

    void failedWriteReported()
    {
        // A folder where the file should be: the write can't succeed.
        QVERIFY(QDir(m_home->systemPath()).mkpath(QStringLiteral("cti.ini")));
        QString error;
        // The save fails and reports a non-empty error.
        QVERIFY(!save_cti_file(cti_default_settings(ExchangeProfileDefaults()), &error));
        QVERIFY(!error.isEmpty());
        // The transfer save fails on the same folder and returns false.
        QVERIFY(!save_transfer_settings(CtiSettings{}, &error));
    }

    // The files and folders the user chooses are kept relative to the
    // program folder when they lie under it, as they stand otherwise, and a
    // load gives each the full path back (a player's bare name as it is).
    void pathsUnderTheProgramFolder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("chosen"); // "~" stands for the program folder
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("known caller's ring") << "cti_connect_sound_file" << "~/system/cti_bell_00.wav"
                                             << "system/cti_bell_00.wav" << "~/system/cti_bell_00.wav";
        QTest::newRow("unknown caller's ring") << "cti_connect_sound_file2" << "~/system/벨 소리/내 벨.wav"
                                               << "system/벨 소리/내 벨.wav" << "~/system/벨 소리/내 벨.wav";
        QTest::newRow("ring window's sound") << "cti_connect_sound2_file" << "~/system/cti_dingdong_00.wav"
                                             << "system/cti_dingdong_00.wav" << "~/system/cti_dingdong_00.wav";
        QTest::newRow("recording folder") << "rec_path" << "~/Data_Voice" << "Data_Voice" << "~/Data_Voice";
        // The program folder itself is stored as ".".
        QTest::newRow("the program folder itself") << "rec_path" << "~" << "." << "~";
        // The trailing slash is dropped when the path is stored.
        QTest::newRow("download folder") << "cti_rec_downpath" << "~/Data_Voice/RecDownload/"
                                         << "Data_Voice/RecDownload" << "~/Data_Voice/RecDownload";
        QTest::newRow("player in a subfolder") << "cti_rec_player" << "~/tools/play" << "tools/play"
                                               << "~/tools/play";
        // A player directly in the folder is stored as "./name", which keeps it apart from a bare
        // name looked up on the search path.
        QTest::newRow("player in the folder") << "cti_rec_player" << "~/SoundDesk.exe" << "./SoundDesk.exe"
                                              << "~/SoundDesk.exe";
        // A bare name is stored and loaded unchanged, not joined to the program folder.
        QTest::newRow("player on the search path") << "cti_rec_player" << "mpv" << "mpv" << "mpv";
        QTest::newRow("no player") << "cti_rec_player" << "" << "" << "";
        QTest::newRow("sound elsewhere") << "cti_connect_sound_file" << "/usr/share/sounds/ring.wav"
                                         << "/usr/share/sounds/ring.wav" << "/usr/share/sounds/ring.wav";
        // A sibling folder whose path starts with the program folder's path is not under it, so it
        // is kept as it stands.
        QTest::newRow("folder beside it, its name longer") << "cti_connect_sound_file" << "~-old/system/a.wav"
                                                           << "~-old/system/a.wav" << "~-old/system/a.wav";
        // A drive-letter path is not under the folder and is kept as it stands.
        QTest::newRow("recordings on a drive") << "rec_path" << "D:\\녹취" << "D:\\녹취" << "D:\\녹취";
    }
    void pathsUnderTheProgramFolder()
    {
        QFETCH(QString, key);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        // Replaces a leading '~' with the program folder's path; other text is returned unchanged.
        const auto home = [this](QString text) {
            return text.startsWith(QLatin1Char('~')) ? text.replace(0, 1, m_home->path()) : text;
        };
        // Member pointers let one test body set and read any of the six path fields by key.
        const QMap<QString, QString CtiSettings::*> fields = {
            {"cti_connect_sound_file", &CtiSettings::cti_connect_sound_file},
            {"cti_connect_sound_file2", &CtiSettings::cti_connect_sound_file2},
            {"cti_connect_sound2_file", &CtiSettings::cti_connect_sound2_file},
            {"rec_path", &CtiSettings::rec_path},
            {"cti_rec_downpath", &CtiSettings::cti_rec_downpath},
            {"cti_rec_player", &CtiSettings::cti_rec_player},
        };
        QVERIFY(fields.contains(key));
        CtiSettings s = cti_default_settings(load_pbx_defaults());
        s.*fields.value(key) = home(chosen);
        QVERIFY(save_cti_file(s));
        QCOMPARE(savedCti().readString(QStringLiteral("CTI_INFO"), key), home(stored));
        CtiSettings again;
        load_cti_file(again);
        QCOMPARE(again.*fields.value(key), home(loaded));
    }

    // A program folder copied to another place rings with its own sound
    // files and records into its own folder: the paths the file keeps are
    // read under the folder it is in, names matched without regard to case
    // (also a text written by hand, with "\"); the alarm's sound likewise.
    void movedFolderUsesItsOwnFiles()
    {
        CtiSettings s = cti_default_settings(load_pbx_defaults());
        // A sound under the program folder, stored relative to it.
        s.cti_connect_sound_file = m_home->filePath(QStringLiteral("system/cti_bell_00.wav"));
        QVERIFY(save_cti_file(s));
        AlarmSettings alarm;
        read_alarm_settings(alarm);
        // The alarm's default sound lies under system in the program folder.
        QCOMPARE(alarm.sound_file, m_home->filePath(QStringLiteral("system/alram01.wav")));
        QVERIFY(write_alarm_settings(alarm));
        const QByteArray cti = m_home->readFile(QStringLiteral("system/cti.ini"));
        const QByteArray alarmFile = m_home->readFile(QStringLiteral("system/timealram.ini"));
        // Neither saved file contains the folder's absolute path, so both can be copied elsewhere.
        QVERIFY(!cti.contains(QFile::encodeName(m_home->path())));
        QVERIFY(!alarmFile.contains(QFile::encodeName(m_home->path())));

        qtest::TempProgramFolder moved; // the program folder while it lives
        QVERIFY(moved.writeFile(QStringLiteral("system/cti.ini"), cti));
        QVERIFY(moved.writeFile(QStringLiteral("system/timealram.ini"), alarmFile));
        // Only a differently cased copy of the bell file exists in the new folder, and the load
        // must find it.
        QVERIFY(moved.writeFile(QStringLiteral("system/CTI_Bell_00.WAV"), "RIFF"));
        QVERIFY(moved.writeFile(QStringLiteral("Data_Voice/.keep"), ""));
        CtiSettings there;
        load_cti_file(there);
        // The load resolves the stored path to the file as it is actually named.
        QCOMPARE(there.cti_connect_sound_file, moved.filePath(QStringLiteral("system/CTI_Bell_00.WAV")));
        QVERIFY(QFileInfo(there.cti_connect_sound_file).isFile());
        // A path to a file not present in the new folder is still resolved under the new folder.
        QCOMPARE(there.cti_connect_sound_file2, moved.filePath(QStringLiteral("system/cti_bell_03.wav")));
        QCOMPARE(there.rec_path, moved.filePath(QStringLiteral("Data_Voice")));
        AlarmSettings alarmThere;
        read_alarm_settings(alarmThere);
        QCOMPARE(alarmThere.sound_file, moved.filePath(QStringLiteral("system/alram01.wav")));

        ProfileFile byHand(moved.filePath(QStringLiteral("system/cti.ini")));
        // An upper-case folder name with a backslash separator resolves to the same existing bell
        // file.
        byHand.writeString(QStringLiteral("CTI_INFO"), QStringLiteral("cti_connect_sound_file2"),
                           QStringLiteral("SYSTEM\\cti_bell_00.wav"));
        QVERIFY(byHand.save());
        load_cti_file(there);
        QCOMPARE(there.cti_connect_sound_file2, moved.filePath(QStringLiteral("system/CTI_Bell_00.WAV")));
    }

    void deviceKindNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        // Only 0, 4, 12, 16 and 18 have names of their own; 0 gives "Not DEVICE". Every other
        // value shown, negative included, gives "Not ETC".
        QTest::newRow("0") << 0 << "Not DEVICE";
        QTest::newRow("4") << 4 << "CTIWORLD_READWRITE";
        QTest::newRow("12") << 12 << "SUNPO_READ";
        QTest::newRow("13") << 13 << "Not ETC";
        QTest::newRow("16") << 16 << "VoIP PBX (*)";
        QTest::newRow("17") << 17 << "Not ETC";
        QTest::newRow("18") << 18 << "VoIP Management system";
        QTest::newRow("5") << 5 << "Not ETC";
        QTest::newRow("-1") << -1 << "Not ETC";
    }
    void deviceKindNames()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QCOMPARE(device_kind_name(kind), name);
    }

    // --- exchange profiles -------------------------------------------------

    void profileDefaultsAndScrambledPassword()
    {
        // A file written by hand: a plain port, a scrambled manager password,
        // no file-transfer password, an empty scrambled second password.
        QByteArray ini = "[CTI_INFO]\r\nmypbx_port=6038\r\nmypbx_password=" + scramble_text(QStringLiteral("s3cret"))
                         + "\r\ntarvel_password=\r\nvoip_ftp_upload_mode=1\r\nvoip_ftp_upload_domain=x.invalid\r\n";
        // The profile file is written by hand, without save_pbx_defaults.
        QVERIFY(m_home->writeFile(QStringLiteral("System/cti_defaultinfo.ini"), ini));
        const ExchangeProfileDefaults p = load_pbx_defaults();
        // The profile keeps the port as text.
        QCOMPARE(p.mypbx_port, QStringLiteral("6038"));
        // The scrambled password is read back in clear.
        QCOMPARE(p.mypbx_password, QStringLiteral("s3cret"));
        // Keys missing from the file take the built-in defaults.
        QCOMPARE(p.mypbx_id, QStringLiteral("admin"));
        QCOMPARE(p.mypbx_ftp_password, QStringLiteral("qd709135"));
        QCOMPARE(p.tarvel_port, QStringLiteral("9000"));
        // An empty scrambled value loads as empty.
        QCOMPARE(p.tarvel_password, QString());
        QCOMPARE(int(p.voip_ftp_upload_mode), 1);
        QVERIFY(p.voip_ftp_upload_domain.isEmpty()); // read from cti.ini, not from here

        // cti.ini takes its exchange defaults from the profile.
        CtiSettings s;
        load_cti_file(s);
        // CtiSettings holds the profile's text port as the number 6038.
        QCOMPARE(s.cti_mypbx_port, 6038);
        QCOMPARE(s.cti_mypbx_pwd, QStringLiteral("s3cret"));
        QCOMPARE(int(s.voip_ftp_upload_mode), 1);
    }

    void profileRoundTrip()
    {
        ExchangeProfileDefaults p;
        p.tarvel_port = QStringLiteral("9100");
        p.tarvel_id = QStringLiteral("second");
        p.tarvel_password = QStringLiteral("비번2");
        p.tarvel_ftp_port = QStringLiteral("2121");
        p.tarvel_ftp_id = QStringLiteral("ftp2");
        p.tarvel_ftp_password = QStringLiteral("fp2");
        p.mypbx_port = QStringLiteral("5039");
        p.mypbx_id = QStringLiteral("manager");
        p.mypbx_password = QStringLiteral("mgr'pw");
        p.mypbx_ftp_port = QStringLiteral("990");
        p.mypbx_ftp_id = QStringLiteral("rec");
        p.mypbx_ftp_password = QStringLiteral("recpw");
        p.voip_ftp_upload_mode = 1;
        p.voip_ftp_upload_domain = QStringLiteral("files.invalid");
        p.voip_ftp_upload_password = QStringLiteral("uppw");
        QString error;
        // The error text is printed if the save fails.
        QVERIFY2(save_pbx_defaults(p, &error), qPrintable(error));

        const QString path = exchange_profile_path();
        // The profile sits under system in the program folder.
        QCOMPARE(path, home() + QStringLiteral("/system/cti_defaultinfo.ini"));
        QVERIFY(ownerOnly(path));
        const ProfileFile f(path);
        // The profile's CTI_INFO section holds 18 keys.
        QCOMPARE(f.keys(QStringLiteral("CTI_INFO")).size(), 18);
        // Scrambled in the file: neither the password nor the FTP values in clear.
        const QByteArray raw = m_home->readFile(QStringLiteral("system/cti_defaultinfo.ini"));
        QVERIFY(!raw.contains("mgr'pw"));
        QVERIFY(!raw.contains("recpw"));
        QVERIFY(!raw.contains("=990"));
        // The port and the upload domain are written in clear.
        QVERIFY(raw.contains("mypbx_port=5039"));
        QVERIFY(raw.contains("voip_ftp_upload_domain=files.invalid"));

        // The load leaves the upload domain empty, as the last check shows; the expected copy
        // drops it and the upload password.
        ExchangeProfileDefaults expected = p;
        expected.voip_ftp_upload_domain.clear();
        expected.voip_ftp_upload_password.clear();
        const ExchangeProfileDefaults back = load_pbx_defaults();
        QCOMPARE(back.tarvel_password, expected.tarvel_password);
        QCOMPARE(back.mypbx_ftp_port, expected.mypbx_ftp_port);
        QCOMPARE(back.mypbx_password, expected.mypbx_password);
        QCOMPARE(back.tarvel_port, expected.tarvel_port);
        QCOMPARE(back.tarvel_ftp_password, expected.tarvel_ftp_password);
        QCOMPARE(back.mypbx_ftp_id, expected.mypbx_ftp_id);
        QCOMPARE(int(back.voip_ftp_upload_mode), 1);
        QVERIFY(back.voip_ftp_upload_domain.isEmpty());
    }

    void portTextNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << "5038" << 5038;
        // Leading digits are read and the rest is ignored.
        QTest::newRow("trailing text") << "21x" << 21;
        // With no leading digits, the number is 0, including for empty text.
        QTest::newRow("none") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void portTextNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(port_text_number(text), number);
    }
};

// No windows are needed, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestCtiSettings)
#include "tst_cti_settings.moc"
