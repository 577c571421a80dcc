/*
 * Drives the telephony settings dialog end to end with Qt Test over a fresh temporary program
 * folder, a new TelephonyState and the shared test database. Each test writes settings entries
 * into the settings file, opens the dialog, works its widgets by object name and checks the
 * visible pages, the saved file, the database rows and the message boxes recorded by dialogs::.
 * init clears the phonelist and items tables and the message-box log, so no test sees another's
 * rows or answers. Answers for message boxes are queued with dialogs::set_next_answer before the
 * click that raises them, and picker results with set_next_file.
 */
#include "serial_box_peer.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"
#include "support/widget_lookup.h"

#include "base/profile_file.h"
#include "base/phone_text.h"
#include "data/record_set.h"
#include "platform/instance_channel.h"
#include "telephony/cti_config.h"
#include "telephony/cti_settings.h"
#include "telephony/exchange_profiles.h"
#include "telephony/outside_lines.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/cti_config_dialog.h"
#include "telephony/windows/port_search_window.h"
#include "telephony/devices/serial_port_search.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

using Values = QList<QPair<QString, QString>>; // "SECTION/key" -> value

// Splits each path at its first slash: section(..., 0, 0) is the text before it and section(...,
// 1) is everything after, so "CTI_INFO/device_offset" writes key device_offset in section
// CTI_INFO, and a key that holds further slashes keeps them. Callers run this before open() so the
// dialog loads these values.
void write_cti_ini(const Values &values)
{
    ProfileFile f(cti_settings_path());
    for (const auto &[path, value] : values) {
        const QString section = path.section(QLatin1Char('/'), 0, 0);
        const QString key = path.section(QLatin1Char('/'), 1);
        f.writeString(section, key, value);
    }
    // QVERIFY returns only from this helper on failure; Qt Test still records the failure, and the
    // calling test goes on to its next line.
    QVERIFY(f.save(nullptr, true));
}

// Collects tab titles in index order and skips tabs hidden with setTabVisible(false), so a hidden
// page leaves no gap in the comma-joined list that deviceTabs compares.
QStringList visible_pages(QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            out << tabs->tabText(i);
    return out;
}

// A stub program that writes its arguments to "<name>.args" in the program folder.
bool write_stub(const qtest::TempProgramFolder &home, const QString &fileName)
{
    // completeBaseName drops only the last suffix: "Tool.exe" gives "Tool" and "a.b.exe" gives
    // "a.b", so the record file is "<folder>/Tool.args".
    const QString base = QFileInfo(fileName).completeBaseName();
    const QByteArray out = home.path().toUtf8() + "/" + base.toUtf8() + ".args";
    // The script first truncates "<out>.part", appends each argument on its own line and only then
    // renames it to "<out>", so a poller never sees a half-written file. A run with no arguments
    // leaves an empty file, which centralServerButton checks for.
    const QByteArray script = "#!/bin/sh\n: > \"" + out + ".part\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \""
                              + out + ".part\"; done\nmv \"" + out + ".part\" \"" + out + "\"\n";
    if (!home.writeFile(fileName, script))
        return false;
    // setPermissions replaces every bit, so group and others get no access and the owner can read,
    // write and run the script. It returns false when the permissions cannot be set.
    return QFile::setPermissions(home.filePath(fileName), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// The telephony settings dialog against real files and the test database.
class TestCtiConfigDialog : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;
    // Recreated in init for each test function and each data row, so every test starts with an
    // empty program folder; cleanup destroys it.
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    // The dialog keeps a reference to this state. Each test holds its dialog in a local unique_ptr
    // that is destroyed when the test function returns, which happens before cleanup resets this
    // pointer.
    std::unique_ptr<TelephonyState> m_state;
    // Reset in init to user u01 of office o01 with write and delete rights. Tests that change
    // rights or the key phone do so before open(), because the dialog receives the user when it is
    // built.
    SessionUser m_user;
    // Lives for the whole run. initTestCase points XDG_RUNTIME_DIR at it before any dialog opens.
    QTemporaryDir m_runtime;

    // The default argument list holds only the program name, which the masterProfile rows show
    // means no exchange profile is written. Passing an empty list to setSystemPorts leaves the
    // port list empty, so only ports from the settings file or a port search appear. show() makes
    // isVisible and focus checks meaningful. The caller owns the returned dialog.
    std::unique_ptr<CtiConfigDialog> open(const QStringList &args = {QStringLiteral("quorvic")})
    {
        auto d = std::make_unique<CtiConfigDialog>(*m_state, m_db.db(), m_user, args);
        d->setSystemPorts({});
        d->show();
        return d;
    }
    // Shorthand for qtest::child, finding a descendant of the dialog by object name and type.
    template<typename T>
    static T *c(CtiConfigDialog *d, const char *name)
    {
        return qtest::child<T>(d, name);
    }
    // Yields -1 when the query fails or returns no row, so a broken query cannot pass a comparison
    // against a real count such as 0 or 1.
    int phoneRows()
    {
        QSqlQuery q(m_db.db());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM phonelist")) && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    // QSKIP here skips every test in the class when the test database is unavailable.
    void initTestCase()
    {
        if (!m_db.available())
            QSKIP(qPrintable(m_db.skipReason()));
        QVERIFY(m_runtime.isValid());
        // Set before the first dialog opens, so everything the dialog starts in this process sees
        // the temporary runtime directory.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void init()
    {
        // Clears queued answers, recorded messages and picker results that an earlier test may
        // have left behind.
        dialogs::reset();
        m_home = std::make_unique<qtest::TempProgramFolder>();
        m_state = std::make_unique<TelephonyState>();
        m_user = SessionUser{};
        m_user.USERID = QStringLiteral("u01");
        m_user.OFFICEID = QStringLiteral("o01");
        m_user.WRITEOK = 1;
        m_user.DELETEOK = 1;
        // Both tables are emptied before each test, so the counts returned by phoneRows depend
        // only on the current test.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM phonelist")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items")));
    }
    void cleanup()
    {
        // The state goes first, then the folder that holds its files; dialogs::reset then drops
        // answers the test queued but did not use.
        m_state.reset();
        m_home.reset();
        dialogs::reset();
    }

    // What a device kind shows, with and without the automatic server
    // connection, and by the kind the central server reported.
    void deviceTabs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ipAuto");
        QTest::addColumn<int>("serverKind");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<bool>("portGroup");
        QTest::addColumn<bool>("autorun");
        QTest::addColumn<bool>("saveInfo");
        // Every kind shows these two leading pages. Each row appends the pages that follow them,
        // ending with the last tab.
        const QString base = QStringLiteral("기본환경,수신장치,");
        QTest::newRow("none") << 0 << false << 0 << base + "기타" << false << false << false;
        // With no device of its own, a central server that reports kind 13 adds the recording and
        // phone list pages. The next row reports kind 3 and adds neither.
        QTest::newRow("none, server with network phone") << 0 << false << 13 << base + "통화녹음,폰리스트,기타" << false
                                                         << false << false;
        QTest::newRow("none, server with serial box") << 0 << false << 3 << base + "기타" << false << false << false;
        // The automatic server connection alone adds the recording page to kind 0.
        QTest::newRow("none, auto server") << 0 << true << 0 << base + "통화녹음,기타" << false << false << false;
        QTest::newRow("centrex") << 1 << false << 0 << base + "LG U+,통화녹음,폰리스트,기타" << false << true << true;
        QTest::newRow("centrex DCS") << 2 << false << 0 << base + "LG U+,통화녹음,폰리스트,기타" << false << true << true;
        QTest::newRow("network phone") << 13 << false << 0 << base + "모임스톤,통화녹음,폰리스트,기타" << false << true
                                       << true;
        QTest::newRow("IP exchange") << 16 << false << 0 << base + "IP-PBX,통화녹음,폰리스트,기타" << false << true
                                     << true;
        // Only the serial rows (kinds 3, 4 and 7) expect the port group. Among the device rows,
        // only 1, 2, 13 and 16 expect the info-save box to be ticked.
        QTest::newRow("serial box") << 3 << false << 0 << base + "폰리스트,기타" << true << true << false;
        QTest::newRow("serial box, auto server") << 4 << true << 16 << base + "통화녹음,폰리스트,기타" << true << true
                                                 << false;
        QTest::newRow("serial phone") << 7 << false << 0 << base + "통화녹음,폰리스트,기타" << true << true << false;
        QTest::newRow("USB box") << 11 << false << 0 << base + "통화녹음,폰리스트,기타" << false << true << false;
        QTest::newRow("USB box, read only") << 12 << false << 0 << base + "폰리스트,기타" << false << true << false;
        // Kind 17 ticks neither box, even though the server kind gives it the recording and phone
        // list pages.
        QTest::newRow("central server, its exchange") << 17 << false << 16 << base + "통화녹음,폰리스트,기타" << false
                                                      << false << false;
    }
    // Both boxes are cleared before showDeviceTabs, so the autorun and saveInfo columns check what
    // choosing the kind ticks, not what opening the dialog loaded.
    void deviceTabs()
    {
        QFETCH(int, kind);
        QFETCH(bool, ipAuto);
        QFETCH(int, serverKind);
        QFETCH(QString, pages);
        QFETCH(bool, portGroup);
        QFETCH(bool, autorun);
        QFETCH(bool, saveInfo);
        // Set before open(), so the dialog sees the server kind from the moment it is built.
        m_state->serverDeviceKind = serverKind;
        auto d = open();
        c<QCheckBox>(d.get(), "cbCtiipauto")->setChecked(ipAuto);
        c<QCheckBox>(d.get(), "cbAutorun")->setChecked(false);
        c<QCheckBox>(d.get(), "cbSavectiinfo")->setChecked(false);
        d->showDeviceTabs(kind);
        QCOMPARE(visible_pages(c<QTabWidget>(d.get(), "pcCticonfig")).join(QLatin1Char(',')), pages);
        QCOMPARE(c<QWidget>(d.get(), "gbPort")->isHidden() == false, portGroup);
        // The port search button follows its own rule, not the portGroup column: it is shown for
        // kinds 3 and 4 only, so kind 7 has the port group but no search button.
        QCOMPARE(c<QWidget>(d.get(), "sbSeekport")->isHidden() == false, kind == 3 || kind == 4);
        QCOMPARE(c<QCheckBox>(d.get(), "cbAutorun")->isChecked(), autorun);
        QCOMPARE(c<QCheckBox>(d.get(), "cbSavectiinfo")->isChecked(), saveInfo);
        QCOMPARE(d->chosenKind(), kind);
        // The free function device_tabs must agree with the dialog on the port group for the same
        // inputs.
        QCOMPARE(device_tabs(kind, ipAuto, serverKind).portGroup, portGroup);
    }

    // The stored kind decides at opening: an IP exchange, and a serial box
    // that starts with the program whatever autorun held.
    void openingByStoredKind()
    {
        // Kind 16 is stored with no autorun entry, yet the box is expected to be ticked.
        // is_info_save 0 is expected to show as an unticked box.
        write_cti_ini({{"CTI_INFO/device_offset", "16"}, {"CTI_INFO/is_info_save", "0"}});
        auto d = open();
        QCOMPARE(visible_pages(c<QTabWidget>(d.get(), "pcCticonfig")),
                 (QStringList{"기본환경", "수신장치", "IP-PBX", "통화녹음", "폰리스트", "기타"}));
        QVERIFY(c<QRadioButton>(d.get(), "rbVoip_mypbx")->isChecked());
        QVERIFY(c<QCheckBox>(d.get(), "cbAutorun")->isChecked());
        QVERIFY(!c<QCheckBox>(d.get(), "cbSavectiinfo")->isChecked()); // shows is_info_save
        // Opening the dialog lands on the phone list page rather than the first tab.
        QCOMPARE(c<QTabWidget>(d.get(), "pcCticonfig")->currentWidget()->objectName(), QStringLiteral("tsPhonelist"));
        QVERIFY(c<QWidget>(d.get(), "pnMypbx_info")->isHidden());
        // The three password fields stay masked.
        QCOMPARE(c<QLineEdit>(d.get(), "edMypbxPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(c<QLineEdit>(d.get(), "edLgpwd")->echoMode(), QLineEdit::Password);
        QCOMPARE(c<QLineEdit>(d.get(), "edTel_pwd3")->echoMode(), QLineEdit::Password);
        // The first dialog is destroyed before the file is rewritten, so the second open reads
        // only the new entry.
        d.reset();

        // A kind without a button still opens and is named.
        write_cti_ini({{"CTI_INFO/device_offset", "18"}});
        // Kind 18 is expected to be kept as chosenKind and named in labKind, even though no radio
        // button is expected for it.
        d = open();
        QVERIFY(c<QLabel>(d.get(), "labKind")->text().contains(QStringLiteral("VoIP Management system")));
        QCOMPARE(d->chosenKind(), 18);
    }

    // Every page changed and saved: cti.ini holds what the loader reads back,
    // the outside lines are in the database, the save is announced.
    void roundTrip()
    {
        write_cti_ini({{"CTI_INFO/device_offset", "4"}, {"CTI_INFO/autorun", "0"}, {"CTI_INFO/com_port", "COM3"}});
        // Set before open(). The key phone field shows the session user's value read-only and
        // saves it as cti_keyphoneno.
        m_user.KPHONE = QStringLiteral("201");
        auto d = open();
        int saved = 0;
        d->setOnSaved([&saved] { ++saved; });
        CtiConfigDialog *w = d.get();
        QVERIFY(c<QCheckBox>(w, "cbAutorun")->isChecked());
        QCOMPARE(c<QComboBox>(w, "combPort")->currentText(), QStringLiteral("COM3"));
        auto *kp = c<QLineEdit>(w, "edKeyphoneno");
        QCOMPARE(kp->text(), QStringLiteral("201"));
        QVERIFY(kp->isReadOnly());

        c<QComboBox>(w, "cbDdd")->setCurrentText(QStringLiteral("031"));
        c<QLineEdit>(w, "edTel_middle")->setText(QStringLiteral("123"));
        c<QLineEdit>(w, "edTel_tail")->setText(QStringLiteral(" 4567 "));
        c<QLineEdit>(w, "edCtimainip")->setText(QStringLiteral("10.0.0.9"));
        c<QLineEdit>(w, "edCtimainport")->setText(QStringLiteral("30"));
        c<QLineEdit>(w, "edPrenum")->setText(QStringLiteral("9,"));
        c<QLineEdit>(w, "edCallme")->setText(QStringLiteral("*8"));
        c<QRadioButton>(w, "gbCidmode_2")->click();
        c<QCheckBox>(w, "cbIn2inskip")->setChecked(false);
        c<QComboBox>(w, "combPort")->setCurrentText(QStringLiteral("COM7"));
        c<QCheckBox>(w, "cbInsound")->setChecked(true);
        c<QLineEdit>(w, "edLgip")->setText(QStringLiteral("192.168.0.1"));
        c<QLineEdit>(w, "edLg070id")->setText(QStringLiteral("07012345678"));
        c<QLineEdit>(w, "edLgid")->setText(QStringLiteral("1001"));
        // The quotes, percent and underscore must reach the file and the settings unchanged.
        c<QLineEdit>(w, "edLgpwd")->setText(QStringLiteral("pw'\"%_"));
        c<QLineEdit>(w, "edTel_title2")->setText(QStringLiteral("본사'회선"));
        c<QLineEdit>(w, "edTel_no2")->setText(QStringLiteral("070-111-2222"));
        c<QLineEdit>(w, "edTel_pwd2")->setText(QStringLiteral("sec%_"));
        c<QLineEdit>(w, "edTel_keyno2")->setText(QStringLiteral("202"));
        c<QCheckBox>(w, "cbDcs2")->setChecked(true);
        c<QRadioButton>(w, "rbFirst_you")->click();
        c<QLineEdit>(w, "edVoipip")->setText(QStringLiteral("192.168.0.50"));
        c<QLineEdit>(w, "edVoipport")->setText(QStringLiteral("7600"));
        c<QLineEdit>(w, "edVoippassword")->setText(QStringLiteral("7777"));
        c<QRadioButton>(w, "rgModel_0")->click();
        // The slider value becomes voip_moimstone_mic_speaker 3. The ringtone volume is not
        // touched and is expected to load back as 8.
        c<QSlider>(w, "rsbSpeaker_mic")->setValue(3);
        c<QLineEdit>(w, "edCfa_number")->setText(QStringLiteral("01099998888"));
        c<QLineEdit>(w, "edMypbxIp")->setText(QStringLiteral("pbx.local"));
        c<QLineEdit>(w, "edMypbxport")->setText(QStringLiteral("5039"));
        c<QLineEdit>(w, "edMypbxId")->setText(QStringLiteral("mgr"));
        c<QLineEdit>(w, "edMypbxPassword")->setText(QStringLiteral("secret"));
        c<QCheckBox>(w, "cbAutorecording")->setChecked(true);
        c<QComboBox>(w, "cbSkiptime")->setCurrentText(QStringLiteral("3.5"));
        c<QLineEdit>(w, "edRecpath")->setText(QStringLiteral("/srv/rec"));
        // Choosing upload by FTP must show the FTP panel before its fields are filled.
        c<QRadioButton>(w, "rbFtpdir")->click();
        QVERIFY(c<QWidget>(w, "pnFtpdir")->isHidden() == false);
        c<QLineEdit>(w, "edFtpdir_ip")->setText(QStringLiteral("rec.example"));
        c<QLineEdit>(w, "edFtpdir_pwd")->setText(QStringLiteral("ftppw"));
        c<QCheckBox>(w, "cbRecord_checkup")->setChecked(false);
        c<QComboBox>(w, "view_main_fontsize")->setCurrentText(QStringLiteral("24"));
        c<QCheckBox>(w, "view_sub_fontbold")->setChecked(true);
        c<QRadioButton>(w, "rgPopup_mode_2")->click();
        c<QRadioButton>(w, "rgManinfo_1")->click();
        c<QComboBox>(w, "cbViewtimes")->setCurrentText(QStringLiteral("25"));

        // One answer is queued, for the box that announces the save.
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(w, "bcmdSave")->click();
        QCOMPARE(dialogs::last_message(),
                 kCtiSavedText);
        QCOMPARE(saved, 1);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(c<QLineEdit>(w, "edCtimainport")->text(), QStringLiteral("3060"));
        // After the save, the settings file must have no group or other read or write bits.
        QCOMPARE(QFileInfo(cti_settings_path()).permissions()
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());

        CtiSettings s;
        load_cti_file(s);
        QCOMPARE(s.device_offset, 4);
        QCOMPARE(s.autorun, 1);
        QCOMPARE(s.cti_keyphoneno, QStringLiteral("201"));
        QCOMPARE(s.main_port, 3060);
        QCOMPARE(s.main_ip, QStringLiteral("10.0.0.9"));
        QCOMPARE(s.cti_ddd, QStringLiteral("031"));
        QCOMPARE(s.cti_intel_middle, QStringLiteral("123"));
        QCOMPARE(s.cti_intel_tail, QStringLiteral("4567"));
        QCOMPARE(s.cti_prenum, QStringLiteral("9,"));
        QCOMPARE(s.cti_callme, QStringLiteral("*8"));
        QCOMPARE(s.cti_keyphone_cid_mode, 2);
        QCOMPARE(s.cti_is_in2in_skip, 0);
        QCOMPARE(s.com_port, QStringLiteral("COM7"));
        QCOMPARE(s.cti_connect_sound, 1);
        QCOMPARE(s.cti_lg_ip, QStringLiteral("192.168.0.1"));
        QCOMPARE(s.cti_lg_070id, QStringLiteral("07012345678"));
        QCOMPARE(s.cti_lg_id, QStringLiteral("1001"));
        QCOMPARE(s.cti_lg_pwd, QStringLiteral("pw'\"%_"));
        QCOMPARE(s.cti_remotecall_firstring, 1);
        QCOMPARE(s.voip_moimstone_ip, QStringLiteral("192.168.0.50"));
        QCOMPARE(s.voip_moimstone_port, QStringLiteral("7600"));
        QCOMPARE(s.voip_moimstone_password, QStringLiteral("7777"));
        QCOMPARE(int(s.voip_moimstone_model), 0);
        QCOMPARE(int(s.voip_moimstone_mic_speaker), 3);
        QCOMPARE(int(s.voip_moimstone_vol_rington), 8);
        QCOMPARE(s.voip_moimstone_cfa_number, QStringLiteral("01099998888"));
        QCOMPARE(s.cti_mypbx_ip, QStringLiteral("pbx.local"));
        QCOMPARE(s.cti_mypbx_port, 5039);
        QCOMPARE(s.cti_mypbx_id, QStringLiteral("mgr"));
        QCOMPARE(s.cti_mypbx_pwd, QStringLiteral("secret"));
        QCOMPARE(s.auto_recording, 1);
        QCOMPARE(s.voip_moimstone_auto_recording_skiptime, QStringLiteral("3.5"));
        QCOMPARE(s.rec_path, QStringLiteral("/srv/rec"));
        QCOMPARE(int(s.voip_ftp_upload_mode), 1);
        QCOMPARE(s.voip_ftp_upload_domain, QStringLiteral("rec.example"));
        QCOMPARE(s.voip_ftp_upload_password, QStringLiteral("ftppw"));
        QCOMPARE(s.cti_use_record, 0);
        QCOMPARE(s.view_main_fontsize, 24);
        QCOMPARE(s.view_sub_fontbold, 1);
        QCOMPARE(s.cti_popup_mode, 2);
        QCOMPARE(s.maninfo_mode, 1);
        QCOMPARE(s.view_time, 25);
        // Saving also updates the in-memory settings to match the file. Five fields are copied
        // from the state into the expected value, so the comparison leaves out the two
        // device-ready flags and the exchange's three FTP fields.
        QCOMPARE(m_state->cti, [&] {
            CtiSettings mem = s;
            mem.device_ready = m_state->cti.device_ready;
            mem.out_device_ready = m_state->cti.out_device_ready;
            mem.cti_mypbx_ftp_port = m_state->cti.cti_mypbx_ftp_port;
            mem.cti_mypbx_ftp_id = m_state->cti.cti_mypbx_ftp_id;
            mem.cti_mypbx_ftp_pwd = m_state->cti.cti_mypbx_ftp_pwd;
            return mem;
        }());

        OutsideLines lines;
        QVERIFY(load_outside_lines(lines, m_db.db(), QStringLiteral("u01")));
        QCOMPARE(lines[2].EXT1TITLE, QStringLiteral("본사'회선"));
        QCOMPARE(lines[2].EXT1GUBUN, QStringLiteral("070-111-2222"));
        QCOMPARE(lines[2].EXT1DOC, QStringLiteral("sec%_"));
        QCOMPARE(lines[2].DOC, QStringLiteral("202"));
        QCOMPARE(lines[2].EXT1NUM, 1);
        // Without MASTER the exchange profile file is not written.
        QVERIFY(!QFileInfo::exists(exchange_profile_path()));
    }

    // Warnings: only one, the centrex one before the IP exchange's; the
    // save goes on.
    void saveWarnings()
    {
        write_cti_ini({{"CTI_INFO/device_offset", "1"}, {"CTI_INFO/autorun", "1"}, {"CTI_INFO/cti_mypbx_ip", ""}});
        auto d = open();
        c<QRadioButton>(d.get(), "rbVoip_mypbx")->click();
        // With both the centrex password and the exchange address cleared, either warning could
        // apply. The expected messages show only the centrex warning, followed by the saved
        // notice.
        c<QLineEdit>(d.get(), "edLgpwd")->clear();
        c<QLineEdit>(d.get(), "edMypbxIp")->clear();
        QVERIFY(c<QCheckBox>(d.get(), "cbAutorun")->isChecked());
        dialogs::set_next_answer(QMessageBox::Ok);
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "bcmdSave")->click();
        QCOMPARE(dialogs::messages(),
                 (QStringList{QStringLiteral("LG 인터넷전화를 위한 환경 설정이 되어 있지 않습니다."),
                              kCtiSavedText}));
        CtiSettings s;
        load_cti_file(s);
        QCOMPARE(s.device_offset, 16);

        // cti_save_warning is also checked directly. Kind 13 with autorun still warns even though
        // it has an IP and a password; the same inputs without autorun give None.
        CtiSaveInputs phone;
        phone.autorun = true;
        phone.loadedKind = phone.chosenKind = 13;
        phone.voipIp = QStringLiteral("1.2.3.4");
        phone.voipPassword = QStringLiteral("pw");
        QCOMPARE(cti_save_warning_text(cti_save_warning(phone)),
                 QStringLiteral("모임스톤 PHONE 연결을 위한 환경 설정이 되어 있지 않습니다."));
        phone.autorun = false;
        QCOMPARE(cti_save_warning(phone), CtiSaveWarning::None);
        CtiSaveInputs server;
        server.autorun = true;
        // Kind 17 with autorun and a main IP gives the CentralServer warning.
        server.loadedKind = server.chosenKind = 17;
        server.mainIp = QStringLiteral("1.2.3.4");
        QCOMPARE(cti_save_warning(server), CtiSaveWarning::CentralServer);
    }

    // A serial box switched on without a port: the dialog says so before
    // the telephony restarts with it, and says the settings are applied now
    // (nothing asks for a restart of the program).
    void boxWithoutPortWarns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("autorun");
        QTest::addColumn<bool>("warned");
        QTest::newRow("box, no port") << 4 << "" << true << true;
        QTest::newRow("box telephone, no port") << 7 << "" << true << true;
        QTest::newRow("box, a port") << 4 << "COM3" << true << false;
        QTest::newRow("box, not run") << 4 << "" << false << false;
        QTest::newRow("USB box needs no port") << 11 << "" << true << false;
    }
    void boxWithoutPortWarns()
    {
        QFETCH(int, kind);
        QFETCH(QString, port);
        QFETCH(bool, autorun);
        QFETCH(bool, warned);
        // autorun is stored as 0 and then ticked or cleared on the dialog for each row, so the
        // warning depends on the box at save time.
        write_cti_ini({{"CTI_INFO/device_offset", QString::number(kind)},
                       {"CTI_INFO/autorun", "0"},
                       {"CTI_INFO/com_port", port}});
        auto d = open();
        QCOMPARE(c<QComboBox>(d.get(), "combPort")->currentText(), port);
        c<QCheckBox>(d.get(), "cbAutorun")->setChecked(autorun);
        dialogs::set_next_answer(QMessageBox::Ok);
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "bcmdSave")->click();
        // For "box, no port" the expected messages are the serial-port warning and then the saved
        // notice. For "USB box needs no port" only the saved notice is expected.
        QStringList expected{kCtiSavedText};
        if (warned)
            expected.prepend(cti_save_warning_text(CtiSaveWarning::SerialPort));
        QCOMPARE(dialogs::messages(), expected);
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    // A font size that is no number stops the save before anything changes.
    void badInputChangesNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::newRow("main font size") << "view_main_fontsize" << "x";
        QTest::newRow("sub font size") << "view_sub_fontsize" << "1x";
        QTest::newRow("server port") << "edCtimainport" << "30a0";
    }
    void badInputChangesNothing()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        // The file's bytes are read before the dialog opens, so any write during the rejected save
        // shows up as a byte difference.
        write_cti_ini({{"CTI_INFO/device_offset", "3"}, {"CTI_INFO/cti_prenum", "0"}});
        const QByteArray before = m_home->readFile(QStringLiteral("system/cti.ini"));
        auto d = open();
        int saved = 0;
        d->setOnSaved([&saved] { ++saved; });
        // A copy of the in-memory settings taken before any edit, compared again after the refused
        // save.
        const CtiSettings inMemory = m_state->cti;
        // Valid changes to other pages are made first, so a save that wrote partway would show in
        // the file or the state.
        c<QLineEdit>(d.get(), "edPrenum")->setText(QStringLiteral("8"));
        c<QRadioButton>(d.get(), "rbLg")->click();
        // The font sizes are combo boxes and the server port is a line edit; findChild decides
        // which kind of control receives the bad text.
        if (auto *combo = d->findChild<QComboBox *>(control))
            combo->setCurrentText(value);
        else
            c<QLineEdit>(d.get(), qPrintable(control))->setText(value);
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "bcmdSave")->click();
        // "1x" and "30a0" are refused like "x": a value that only starts or ends with digits is
        // still rejected. The dialog stays open and the save callback never runs.
        QVERIFY(dialogs::last_message().contains(QStringLiteral("숫자로 입력해 주세요")));
        QVERIFY(d->isVisible());
        QCOMPARE(saved, 0);
        QCOMPARE(m_home->readFile(QStringLiteral("system/cti.ini")), before);
        QCOMPARE(m_state->cti, inMemory);
    }

    // With MASTER the exchange profile is written (owner-only), else it stays.
    void masterProfile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("written");
        QTest::newRow("MASTER") << QStringList{"quorvic", "master"} << true;
        QTest::newRow("no option") << QStringList{"quorvic"} << false;
        QTest::newRow("other option") << QStringList{"quorvic", "MASTERX"} << false;
    }
    void masterProfile()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, written);
        QVERIFY(m_home->writeFile(QStringLiteral("System/cti_defaultinfo.ini"),
                                  "[CTI_INFO]\r\ntarvel_id=keep\r\nmypbx_id=old\r\n"));
        const QByteArray before = m_home->readFile(QStringLiteral("System/cti_defaultinfo.ini"));
        auto d = open(args);
        // The row with lowercase "master" passes and "MASTERX" does not: the option is recognised
        // without regard to case but must be the whole argument. The info panel is shown only when
        // it is recognised.
        QCOMPARE(c<QWidget>(d.get(), "pnMypbx_info")->isHidden() == false, written);
        c<QLineEdit>(d.get(), "edMypbxport")->setText(QStringLiteral("5040"));
        c<QLineEdit>(d.get(), "edMypbxId")->setText(QStringLiteral("boss"));
        c<QLineEdit>(d.get(), "edMypbxPassword")->setText(QStringLiteral("pw1"));
        c<QLineEdit>(d.get(), "edMypbxFtpPort")->setText(QStringLiteral("2121"));
        c<QLineEdit>(d.get(), "edMypbxFtpId")->setText(QStringLiteral("ftpu"));
        c<QLineEdit>(d.get(), "edMypbxFtpPassword")->setText(QStringLiteral("ftpp"));
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "bcmdSave")->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        const QString path = exchange_profile_path();
        if (!written) {
            // Without the option, the profile file must keep its exact bytes even though its
            // fields were edited.
            QCOMPARE(m_home->readFile(QStringLiteral("System/cti_defaultinfo.ini")), before);
            return;
        }
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                                   | QFile::WriteOther),
                 QFileDevice::Permissions());
        const PbxDefaults p = load_pbx_defaults();
        QCOMPARE(p.mypbx_port, QStringLiteral("5040"));
        QCOMPARE(p.mypbx_id, QStringLiteral("boss"));
        QCOMPARE(p.mypbx_password, QStringLiteral("pw1"));
        QCOMPARE(p.mypbx_ftp_port, QStringLiteral("2121"));
        QCOMPARE(p.mypbx_ftp_id, QStringLiteral("ftpu"));
        QCOMPARE(p.mypbx_ftp_password, QStringLiteral("ftpp"));
        QCOMPARE(p.tarvel_id, QString()); // the other fields are written empty
        // load_pbx_defaults returns pw1, yet the raw bytes of this file must not contain that
        // text.
        QVERIFY(!m_home->readFile(QStringLiteral("System/cti_defaultinfo.ini")).contains("pw1"));
    }

    // The telephone list: rows shown at opening, new rows with their key and
    // formatted number, deletion asked and by right, no adding without the
    // write right, an unsaved row dropped when the page is left.
    void phoneList()
    {
        // The row belongs to user x, not u01, yet it is expected among the rows shown at opening.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO phonelist (OID, USERID, PHONENUM, TITLE) "
                                         "VALUES ('a1', 'x', '0299990000', '대표')")));
        write_cti_ini({{"CTI_INFO/device_offset", "3"}});
        auto d = open();
        auto *tabs = c<QTabWidget>(d.get(), "pcCticonfig");
        // With kind 3 stored, the dialog opens on the phone list page, and both the record set and
        // the grid show the one row.
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsPhonelist"));
        QCOMPARE(d->phoneList()->rowCount(), 1);
        QCOMPARE(c<DataGrid>(d.get(), "rdgCti")->model()->rowCount(), 1);

        auto *append = c<QPushButton>(d.get(), "bcmdAppend");
        QCOMPARE(append->text(), QStringLiteral("신 규"));
        // While a new row is being entered, the append button reads as cancel and delete is
        // disabled.
        append->click();
        QCOMPARE(append->text(), QStringLiteral("취 소"));
        QVERIFY(!c<QPushButton>(d.get(), "bcmdDelete")->isEnabled());
        QTest::keyClicks(c<QLineEdit>(d.get(), "dbePhone"), QStringLiteral("0312345678"));
        c<QLineEdit>(d.get(), "dbeCalltitle")->insert(QStringLiteral("지점'%"));
        c<QPushButton>(d.get(), "bcmdSave2")->click();
        QCOMPARE(d->phoneList()->state(), RecordState::Browse);
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT OID, PHONENUM, TITLE, USERID, OFFICEID FROM phonelist WHERE OID <> 'a1'")));
        QVERIFY(q.next());
        // The new key is three groups of six digits joined by colons. The number is stored as
        // format_phone_parts gives it for the typed digits, and the user and office come from the
        // session user.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}:\\d{6}:\\d{6}$")).match(q.value(0).toString()).hasMatch());
        QCOMPARE(q.value(1).toString(), format_phone_parts(QStringLiteral("0312345678"), 4, QString()));
        QCOMPARE(q.value(2).toString(), QStringLiteral("지점'%"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("u01"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("o01"));
        QCOMPARE(phoneRows(), 2);

        // Delete asks; No keeps the row, Yes removes it.
        QVERIFY(d->phoneList()->locate(QStringLiteral("OID"), QStringLiteral("a1")));
        dialogs::set_next_answer(QMessageBox::No);
        c<QPushButton>(d.get(), "bcmdDelete")->click();
        QCOMPARE(dialogs::last_message(),
                 QStringLiteral("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구할수 없습니다."));
        QCOMPARE(phoneRows(), 2);
        dialogs::set_next_answer(QMessageBox::Yes);
        c<QPushButton>(d.get(), "bcmdDelete")->click();
        QCOMPARE(phoneRows(), 1);

        // Leaving the page drops a row that was not saved.
        append->click();
        QTest::keyClicks(c<QLineEdit>(d.get(), "dbePhone"), QStringLiteral("0211112222"));
        tabs->setCurrentWidget(d->findChild<QWidget *>(QStringLiteral("tsEtc")));
        QVERIFY(!d->phoneList()->isOpen());
        QCOMPARE(phoneRows(), 1);
        tabs->setCurrentWidget(d->findChild<QWidget *>(QStringLiteral("tsPhonelist")));
        QCOMPARE(d->phoneList()->rowCount(), 1);
    }

    void phoneListRights_data()
    {
        QTest::addColumn<int>("writeOk");
        QTest::addColumn<int>("deleteOk");
        QTest::newRow("no write right") << 0 << 1;
        QTest::newRow("no delete right") << 1 << 0;
    }
    void phoneListRights()
    {
        QFETCH(int, writeOk);
        QFETCH(int, deleteOk);
        m_user.WRITEOK = writeOk;
        m_user.DELETEOK = deleteOk;
        // The pre-existing row has no USERID, yet it is still loaded.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO phonelist (OID, PHONENUM, TITLE) VALUES ('a1', '021', 't')")));
        auto d = open();
        // Queued for the box that refuses the append, or left unused when append is allowed.
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "bcmdAppend")->click();
        if (!writeOk) {
            QCOMPARE(dialogs::last_message(), QStringLiteral("자료를 추가할 권한이 없습니다."));
            QCOMPARE(d->phoneList()->state(), RecordState::Browse);
            // Nor can a shown row be changed: the set refuses the edit.
            QVERIFY(!d->phoneList()->edit());
            QCOMPARE(d->phoneList()->lastError(), QStringLiteral("자료를 수정할 권한이 없습니다."));
            QVERIFY(!d->phoneList()->setValue(QStringLiteral("TITLE"), QStringLiteral("changed")));
            dialogs::set_next_answer(QMessageBox::Ok);
            c<QPushButton>(d.get(), "bcmdSave2")->click();
            QSqlQuery q(m_db.db());
            QVERIFY(q.exec(QStringLiteral("SELECT TITLE FROM phonelist")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("t"));
            QCOMPARE(phoneRows(), 1);
            return;
        }
        // With the write right, append has started a new row. cancel drops it and reset clears the
        // log, so the only recorded message is the delete refusal.
        d->phoneList()->cancel();
        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "bcmdDelete")->click();
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("자료를 삭제할 권한이 없습니다.")});
        QCOMPARE(phoneRows(), 1);
    }

    // The central server button: a running server program is woken with
    // 1134; without one the program is started from the program folder.
    void centralServerButton_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("server program running") << true;
        QTest::newRow("server program started") << false;
    }
    void centralServerButton()
    {
        QFETCH(bool, running);
        // The record script is named as the program the button starts from the program folder.
        QVERIFY(write_stub(*m_home, QStringLiteral("Linkmere.exe")));
        // The stand-in server program listens on its own thread, as another
        // process would: the sender waits for its answer.
        QThread thread;
        auto *server = new InstanceChannelServer;
        server->moveToThread(&thread);
        // deleteLater on finished destroys the server on its own thread once the event loop stops.
        connect(&thread, &QThread::finished, server, &QObject::deleteLater);
        thread.start();
        QList<int> received;
        if (running) {
            bool listening = false;
            // listen runs on the server's thread while the test blocks until it returns, so
            // capturing listening by reference cannot outlive the call.
            QMetaObject::invokeMethod(
                server, [&] { listening = server->listen(QStringLiteral("TfrmLinkmere")); },
                Qt::BlockingQueuedConnection);
            QVERIFY(listening);
            // The server lives on another thread, so this connection is queued; messages reach
            // received when QTRY_COMPARE spins the test thread's event loop.
            connect(server, &InstanceChannelServer::messageReceived, this, [&received](int m) { received << m; });
        }
        // Stops and joins the thread on every later exit, including a failed check.
        auto stopThread = qScopeGuard([&thread] {
            thread.quit();
            thread.wait();
        });
        // Kind 3 is stored with an empty main IP and is_public 1. The button resets these: kind 0,
        // autorun and automatic connection ticked, public and info-save cleared, and the local
        // address 127.0.0.1.
        write_cti_ini({{"CTI_INFO/device_offset", "3"}, {"CTI_INFO/main_ip", ""}, {"CTI_INFO/is_public", "1"}});
        auto d = open();
        c<QPushButton>(d.get(), "sbKtline")->click();
        QVERIFY(c<QRadioButton>(d.get(), "rbNone")->isChecked());
        QCOMPARE(d->chosenKind(), 0);
        QVERIFY(c<QCheckBox>(d.get(), "cbAutorun")->isChecked());
        QVERIFY(c<QCheckBox>(d.get(), "cbCtiipauto")->isChecked());
        QVERIFY(!c<QCheckBox>(d.get(), "cbCtipublic")->isChecked());
        QVERIFY(!c<QCheckBox>(d.get(), "cbSavectiinfo")->isChecked());
        QCOMPARE(c<QLineEdit>(d.get(), "edCtimainip")->text(), QStringLiteral("127.0.0.1"));
        const QString args = m_home->filePath(QStringLiteral("Linkmere.args"));
        if (running) {
            QTRY_COMPARE(received, QList<int>{MessageRestore});
            // The wait gives a wrongly started program time to write its record before the check
            // that none was written.
            QTest::qWait(200);
            QVERIFY(!QFileInfo::exists(args));
        } else {
            // The started program must write its record within 5 seconds, and an empty record
            // means it was started with no arguments.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(args), 5000);
            QCOMPARE(m_home->readFile(QStringLiteral("Linkmere.args")), QByteArray());
        }
    }

    // The port search from the device page: the found port is selected and
    // the memory flag taken into the record at once.
    void portSearchFromDialog()
    {
        // The peer imitates a serial box of the given model; its programEnd is the port name the
        // search should find.
        qtest::SerialBoxPeer box({QStringLiteral("--model"), QStringLiteral("ABCDEFCTI-424")});
        QVERIFY(box.ok());
        write_cti_ini({{"CTI_INFO/device_offset", "0"}});
        auto d = open();
        dialogs::set_next_answer(QMessageBox::Ok);
        // Kind 0 is stored, so the search is refused with a message even though the button is
        // clicked directly.
        c<QPushButton>(d.get(), "sbSeekport")->click(); // hidden for kind 0, but the handler refuses
        QCOMPARE(dialogs::last_message(),
                 QStringLiteral("선택된 수신장치가 없습니다. [수신장치] 에서 장치를 먼져 선택해 주세요 "));
        c<QRadioButton>(d.get(), "rbCtiwordl_readonly")->click();
        QString models;
        // The setup runs on the search window before it is shown. It records the offered models,
        // limits the search to the peer's port, closes the window when the search ends and starts
        // the search on the next turn of the event loop.
        d->setPortSearchSetup([&](PortSearchWindow &w) {
            models = w.search()->modelList();
            w.search()->setPorts({box.programEnd()});
            w.search()->setTickInterval(1000);
            connect(w.search(), &SerialPortSearch::finished, &w, [&w] { w.accept(); });
            QTimer::singleShot(0, &w, [&w] { w.bcmdSeekClick(); });
        });
        // The memory flag is 0 before the search and 1 after it, taken into the state without
        // pressing save.
        QCOMPARE(m_state->cti.cti_is_memory, 0);
        c<QPushButton>(d.get(), "sbSeekport")->click();
        QCOMPARE(models, QString::fromLatin1(kSerialBoxModels));
        QCOMPARE(c<QComboBox>(d.get(), "combPort")->currentText(), box.programEnd());
        QCOMPARE(m_state->cti.cti_is_memory, 1);
    }

    // The sounds, the recording folder and the player chosen under the
    // program folder are saved relative to it, so that a copy of the folder
    // on another desk names its own files; others as chosen. The dialog
    // shows them as full paths when it opens again.
    void savedPathsUnderTheProgramFolder()
    {
        write_cti_ini({{"CTI_INFO/device_offset", "0"}});
        auto d = open();
        const QString ring = m_home->filePath(QStringLiteral("system/벨소리/Ring.wav"));
        // The sound file is created first, so a real file exists under the program folder.
        QVERIFY(m_home->writeFile(QStringLiteral("system/벨소리/Ring.wav"), "RIFF"));
        dialogs::set_next_file(ring);
        c<QToolButton>(d.get(), "sbSound_find")->click();
        dialogs::set_next_file(QStringLiteral("/usr/share/sounds/bell.wav"));
        c<QToolButton>(d.get(), "sbSound_notfind")->click();
        dialogs::set_next_file(m_home->filePath(QStringLiteral("Data_Voice")));
        c<QToolButton>(d.get(), "sbRecpath")->click();
        dialogs::set_next_file(m_home->filePath(QStringLiteral("tools/player")));
        c<QToolButton>(d.get(), "sbPlayer")->click();
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "bcmdSave")->click();
        QCOMPARE(dialogs::last_message(), kCtiSavedText);

        const QByteArray file = m_home->readFile(QStringLiteral("system/cti.ini"));
        // No saved value may contain the program folder's path; QVERIFY2 prints the file on
        // failure.
        QVERIFY2(!file.contains(QFile::encodeName(m_home->path())), file.constData());
        const ProfileFile saved(cti_settings_path());
        const QString C = QStringLiteral("CTI_INFO");
        QCOMPARE(saved.readString(C, QStringLiteral("cti_connect_sound_file")), QStringLiteral("system/벨소리/Ring.wav"));
        QCOMPARE(saved.readString(C, QStringLiteral("cti_connect_sound_file2")),
                 QStringLiteral("/usr/share/sounds/bell.wav"));
        // A sound that was never chosen keeps its default, also relative.
        QCOMPARE(saved.readString(C, QStringLiteral("cti_connect_sound2_file")),
                 QStringLiteral("system/cti_dingdong_00.wav"));
        QCOMPARE(saved.readString(C, QStringLiteral("rec_path")), QStringLiteral("Data_Voice"));
        QCOMPARE(saved.readString(C, QStringLiteral("cti_rec_player")), QStringLiteral("tools/player"));

        d.reset();
        d = open();
        // Reopening turns the relative entries back into full paths under the program folder.
        QCOMPARE(c<QLabel>(d.get(), "labInsound_found")->text(), ring);
        QCOMPARE(c<QLineEdit>(d.get(), "edRecpath")->text(), m_home->filePath(QStringLiteral("Data_Voice")));
    }

    // Pickers keep the chosen path as it is spelled; numbers are laid out
    // when their field is left; Enter moves on to the next field.
    void pickersAndEntryFields()
    {
        // No settings file is written first, so the dialog opens with its defaults.
        auto d = open();
        // The uppercase extension is expected back exactly as chosen.
        const QString sound = m_home->filePath(QStringLiteral("Sounds/Ring.WAV"));
        dialogs::set_next_file(sound);
        c<QToolButton>(d.get(), "sbSound_find")->click();
        QCOMPARE(c<QLabel>(d.get(), "labInsound_found")->text(), sound);
        // An empty result is a cancelled picker, which leaves the label as it was.
        dialogs::set_next_file(QString()); // cancelled: unchanged
        const QString before = c<QLabel>(d.get(), "labInsound_notfound")->text();
        c<QToolButton>(d.get(), "sbSound_notfind")->click();
        QCOMPARE(c<QLabel>(d.get(), "labInsound_notfound")->text(), before);
        dialogs::set_next_file(QStringLiteral("/srv/Recordings"));
        c<QToolButton>(d.get(), "sbRecpath")->click();
        QCOMPARE(c<QLineEdit>(d.get(), "edRecpath")->text(), QStringLiteral("/srv/Recordings"));
        dialogs::set_next_file(QStringLiteral("/usr/bin/Player"));
        c<QToolButton>(d.get(), "sbPlayer")->click();
        QCOMPARE(c<QLabel>(d.get(), "labPlayer")->text(), QStringLiteral("/usr/bin/Player"));
        // One caption is recorded per picker in click order, and the two sound pickers share one
        // caption.
        QCOMPARE(dialogs::picker_captions(),
                 (QStringList{"연결 알림 사운드", "연결 알림 사운드", "녹취 자료 저장을 위한 폴더 선택", "사운드 플레이어"}));

        auto *no = c<QLineEdit>(d.get(), "edTel_no4");
        no->setText(QStringLiteral("07012345678"));
        // Emitting editingFinished directly does what leaving the field would, and the text
        // becomes format_phone of the digits.
        emit no->editingFinished();
        QCOMPARE(no->text(), format_phone(QStringLiteral("07012345678")));

        // The carrier's registration page opens only as a web address.
        m_state->cti.lg_uplus_admin_url = QStringLiteral("file:///etc/passwd");
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "sbLgRegist")->click();
        QVERIFY(dialogs::last_message().contains(QStringLiteral("lg_uplus_admin_url")));

        // Without the discovery window the telephone search says so.
        dialogs::set_next_answer(QMessageBox::Ok);
        c<QPushButton>(d.get(), "sbSeek_moimstones")->click();
        QVERIFY(dialogs::last_message().startsWith(QStringLiteral("전화기 검색 기능은 아직 사용할 수 없습니다.")));

        auto *tabs = c<QTabWidget>(d.get(), "pcCticonfig");
        // The page is hidden for the default kind, so it is made visible before its field can take
        // focus.
        tabs->setTabVisible(tabs->indexOf(d->findChild<QWidget *>(QStringLiteral("tsLg"))), true);
        tabs->setCurrentWidget(d->findChild<QWidget *>(QStringLiteral("tsLg")));
        // Focus is only given to a field in the active window; QTRY_VERIFY waits for the focus
        // events.
        QApplication::setActiveWindow(d.get());
        auto *ip = c<QLineEdit>(d.get(), "edLgip");
        ip->setFocus();
        QTRY_VERIFY(ip->hasFocus());
        // Return must move focus to another field and must not close the dialog.
        QTest::keyClick(ip, Qt::Key_Return);
        QTRY_VERIFY(!ip->hasFocus());
        QVERIFY(d->isVisible());
    }

    void screenshots()
    {
        write_cti_ini({{"CTI_INFO/device_offset", "16"}, {"CTI_INFO/autorun", "1"}});
        // The numbers are stored with leading spaces and two rows, so the images show a populated
        // list.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO phonelist (OID, PHONENUM, TITLE, ACTIONPHONES, DOC) VALUES "
                                         "('a1', '  02) 123-4567', '대표번호', '201,202', '본사'), "
                                         "('a2', ' 031) 222-3333', '지점 상담실', '301', '')")));
        // Uppercase MASTER shows the exchange info panel in the images.
        auto d = open({QStringLiteral("quorvic"), QStringLiteral("MASTER")});
        auto *tabs = c<QTabWidget>(d.get(), "pcCticonfig");
        // Every tab is made visible and shown in turn, and one image is saved per tab, named by
        // its index and the page's object name.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabVisible(i, true);
            tabs->setCurrentIndex(i);
            QVERIFY(qtest::save_shot(d.get(), QStringLiteral("frmCtiConfig_%1_%2.png")
                                                  .arg(i)
                                                  .arg(tabs->widget(i)->objectName())));
        }
    }
};

// Supplies main with the application object that widgets and the event loop need, then runs every
// private slot in declaration order.
QTEST_MAIN(TestCtiConfigDialog)
#include "tst_cti_config_dialog.moc"
