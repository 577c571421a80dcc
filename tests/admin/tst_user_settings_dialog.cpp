#include "support/screenshots.h"
#include "base/clock.h"
#include "support/dm_fixture.h"
#include "data/data_module.h"
#include "admin/user_settings_dialog.h"
#include "widgets/dialogs.h"
#include "data/login.h"
#include "admin/user_admin.h"
#include "settings/user_registry.h"
#include "support/widget_lookup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The user settings dialog with the real data module, settings files,
// autostart entry and database: what it shows for stored values, what it
// saves, the password rules and the captions reloaded on every close.
class TestUserConfig : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    TestDatabase m_db;
    TempProgramFolder m_home;
    qtest::ConnectedDataModule m_dm;
    const QString m_id = QStringLiteral("cfg1");

    QString column(const QString &name)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT %1 FROM userinfo WHERE USERID = ?").arg(name));
        q.addBindValue(m_id);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    static void type(QWidget *dialog, const char *name, const QString &text)
    {
        auto *e = child<QLineEdit>(dialog, name);
        e->clear();
        QInputMethodEvent im;
        im.setCommitString(text);
        QCoreApplication::sendEvent(e, &im);
    }

    static QRadioButton *radio(QWidget *dialog, const char *group, int index)
    {
        return child<QGroupBox>(dialog, group)->findChildren<QRadioButton *>().value(index);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO userinfo (OID, USERID, USERPWD, NAME, SOSOCK, ACCESSMOD) "
                                         "VALUES ('oid_cfg1', ?, ?, '설정사용자', '영업팀', '1')")));
        q.addBindValue(m_id);
        q.addBindValue(hash_password(QStringLiteral("firstpw")));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    void cleanupTestCase() { m_dm.close(); }
    void init()
    {
        dialogs::reset();
        QFile::remove(m_home.filePath(QStringLiteral("system/address.ini")));
        // Every test starts from the row as made, with the first password.
        QVERIFY(m_db.exec(QStringLiteral("INSERT IGNORE INTO userinfo (OID, USERID, NAME, SOSOCK, ACCESSMOD) "
                                         "VALUES ('oid_cfg1', 'cfg1', '설정사용자', '영업팀', '1')")));
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("UPDATE userinfo SET USERPWD = ?, TEL1 = '', HPHONE = '', EMAIL = '', "
                                         "ZIP1 = '', ADD11 = '', ADD12 = '' WHERE USERID = ?")));
        q.addBindValue(hash_password(QStringLiteral("firstpw")));
        q.addBindValue(m_id);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        m_dm->settings() = ProgramSettings();
        QVERIFY(check_login(m_id, QStringLiteral("firstpw"), m_dm->settings()));
        m_dm->settings().user.loggedIn = true;
        m_dm->settings().show_save_pwd = 1;
    }

    // Stored values outside the lists, and the flags whose stored values
    // are read loosely: what the dialog shows and what a save writes back.
    void quirks_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<QString>("maxList");
        QTest::addColumn<int>("ddname");
        QTest::addColumn<int>("bold");
        QTest::addColumn<int>("telAuto");
        QTest::addColumn<QString>("shownSize");
        QTest::addColumn<QString>("shownMax");
        QTest::addColumn<bool>("shownDdname");
        QTest::addColumn<int>("savedSize");
        QTest::addColumn<QString>("savedMax");
        QTest::addColumn<int>("savedDdname");
        QTest::addColumn<int>("savedBold");
        QTest::addColumn<int>("savedTelAuto");
        QTest::newRow("in the lists") << 12 << "500" << 1 << 0 << 0 << "12" << "500" << true << 12 << "500" << 1
                                      << 0 << 0;
        QTest::newRow("outside the lists") << 25 << "123" << 2 << 5 << 2 << "" << "전체자료" << false << 0
                                           << "전체자료" << 0 << 1 << 1;
        QTest::newRow("off") << 5 << "100000" << 0 << 0 << 1 << "" << "100000" << false << 0 << "100000" << 0 << 0
                             << 1;
    }
    void quirks()
    {
        QFETCH(int, fontSize);
        QFETCH(QString, maxList);
        QFETCH(int, ddname);
        QFETCH(int, bold);
        QFETCH(int, telAuto);
        ProgramSettings &s = m_dm->settings();
        s.FONT_SIZE = fontSize;
        s.list_starting_maxlist = maxList;
        s.is_ddname_autoadd = ddname;
        s.FONT_BOLD = bold;
        s.is_tel_autoform = telAuto;
        UserSettingsDialog dialog;
        dialog.show();
        auto *size = child<QComboBox>(&dialog, "cbFsize");
        QTEST(size->currentIndex() < 0 ? QString() : size->currentText(), "shownSize");
        QTEST(child<QComboBox>(&dialog, "cbMaxlist")->currentText(), "shownMax");
        QTEST(child<QCheckBox>(&dialog, "cbDdname_autoadd")->isChecked(), "shownDdname");
        QCOMPARE(child<QCheckBox>(&dialog, "ckFontbold")->isChecked(), bold != 0);
        QCOMPARE(child<QCheckBox>(&dialog, "cbAutotel")->isChecked(), telAuto != 0);
        QVERIFY(dialog.bcmdSaveClick());

        ProgramSettings fromFile;
        load_program_settings(fromFile);
        for (const ProgramSettings *saved : {static_cast<const ProgramSettings *>(&s), static_cast<const ProgramSettings *>(&fromFile)}) {
            QTEST(saved->FONT_SIZE, "savedSize");
            QTEST(saved->list_starting_maxlist, "savedMax");
            QTEST(saved->is_ddname_autoadd, "savedDdname");
            QTEST(saved->FONT_BOLD, "savedBold");
            QTEST(saved->is_tel_autoform, "savedTelAuto");
        }
    }

    // The box shows whether the desktop starts the program (its autostart
    // entry is there), whatever address.ini holds, on a new installation
    // too; a save makes the entry and the stored flag follow the box.
    void autostartBoxShowsTheEntry_data()
    {
        QTest::addColumn<bool>("entry"); // before the dialog opens
        QTest::addColumn<int>("stored"); // is_autostart of address.ini
        QTest::addColumn<bool>("tick");  // the box when saved
        QTest::newRow("new installation, left as shown") << false << 1 << false;
        QTest::newRow("new installation, ticked") << false << 1 << true;
        QTest::newRow("entry, stored off, left") << true << 0 << true;
        QTest::newRow("entry, stored -1, unticked") << true << -1 << false;
    }
    void autostartBoxShowsTheEntry()
    {
        QFETCH(bool, entry);
        QFETCH(int, stored);
        QFETCH(bool, tick);
        QVERIFY(set_autostart(entry));
        const auto removeEntry = qScopeGuard([] { set_autostart(false); });
        m_dm->settings().is_autostart = stored;
        {
            UserSettingsDialog dialog;
            dialog.show();
            auto *box = child<QCheckBox>(&dialog, "cbAutostart");
            QCOMPARE(box->isChecked(), entry);
            box->setChecked(tick);
            QVERIFY(dialog.bcmdSaveClick());
        }
        QCOMPARE(autostart_enabled(), tick);
        QCOMPARE(m_dm->settings().is_autostart, tick ? 1 : 0);
        UserSettingsDialog again;
        again.show();
        QCOMPARE(child<QCheckBox>(&again, "cbAutostart")->isChecked(), tick);
    }

    // Every save stamps the user's row with today's date, also one that
    // changed none of its fields.
    void saveStampsTheChangeDate_data()
    {
        QTest::addColumn<QByteArray>("field"); // typed into, or nothing
        QTest::newRow("nothing changed") << QByteArray();
        QTest::newRow("e-mail typed") << QByteArray("edEmail");
        QTest::newRow("new password") << QByteArray("edUserpassword");
    }
    void saveStampsTheChangeDate()
    {
        QFETCH(QByteArray, field);
        QVERIFY(m_db.exec(QStringLiteral("UPDATE userinfo SET EDATE = '2020-01-02' WHERE USERID = 'cfg1'")));
        UserSettingsDialog dialog;
        dialog.show();
        if (field == "edUserpassword") {
            type(&dialog, "edUserpassword", QStringLiteral("newpw1"));
            type(&dialog, "edUserpassword2", QStringLiteral("newpw1"));
        } else if (!field.isEmpty()) {
            type(&dialog, field.constData(), QStringLiteral("stamp@example.kr"));
        }
        QVERIFY(dialog.bcmdSaveClick());
        QCOMPARE(column(QStringLiteral("EDATE")), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    }

    // The password fields start empty and never show the stored password;
    // empty keeps it; a typed one must match its confirmation and have at
    // least 4 bytes, and arrives in lower case.
    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("loginWith"); // the password that works afterwards
        const QString mismatch = QStringLiteral("비밀번호 입력이 잘못되었습니다. 다시 입력해 주세요!");
        const QString tooShort = QStringLiteral("비밀번호 입력은 최소 4자리 이상입니다. 다시 입력해 주세요!");
        QTest::newRow("empty keeps") << "" << "" << "" << "firstpw";
        QTest::newRow("mismatch") << "newpass" << "newpasz" << mismatch << "firstpw";
        QTest::newRow("only confirmation") << "" << "newpass" << mismatch << "firstpw";
        QTest::newRow("three") << "abc" << "abc" << tooShort << "firstpw";
        QTest::newRow("one syllable") << "가" << "가" << tooShort << "firstpw";
        QTest::newRow("two syllables") << "가나" << "가나" << "" << "가나";
        QTest::newRow("upper case") << "NewPass" << "NEWPASS" << "" << "newpass";
    }
    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, loginWith);
        QSqlQuery q(m_db.db());
        const QString hashBefore = column(QStringLiteral("USERPWD"));

        UserSettingsDialog dialog;
        dialog.show();
        QCOMPARE(child<QLineEdit>(&dialog, "edUserpassword")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dialog, "edUserpassword2")->text(), QString());
        QCOMPARE(child<QLineEdit>(&dialog, "edUserpassword")->echoMode(), QLineEdit::Password);
        type(&dialog, "edUserpassword", password);
        type(&dialog, "edUserpassword2", confirmation);
        type(&dialog, "edUtel", QStringLiteral("02-555-0101"));
        const bool saved = dialog.bcmdSaveClick();
        QCOMPARE(saved, message.isEmpty());
        QCOMPARE(dialogs::last_message(), message);
        if (!saved) {
            // Nothing stored anywhere, and the dialog stays open.
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_dm->settings().user.TEL1, QString());
            QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("system/address.ini"))));
            QCOMPARE(column(QStringLiteral("USERPWD")), hashBefore);
            QCOMPARE(column(QStringLiteral("TEL1")), QString());
        } else {
            QCOMPARE(column(QStringLiteral("TEL1")), QStringLiteral("02-555-0101"));
            if (password.isEmpty())
                QCOMPARE(column(QStringLiteral("USERPWD")), hashBefore); // not even rehashed
            QVERIFY(is_password_hash(column(QStringLiteral("USERPWD"))));
        }
        QCOMPARE(m_dm->settings().user.USERPWD, loginWith);
        ProgramSettings s;
        QVERIFY(check_login(m_id, loginWith, s));
        if (saved) {
            ProgramSettings fromFile;
            load_program_settings(fromFile);
            QCOMPARE(fromFile.user.USERPWD, loginWith);
        }
        // Reset the row's phone for the next row.
        QVERIFY(q.exec(QStringLiteral("UPDATE userinfo SET TEL1 = '' WHERE USERID = 'cfg1'")));
    }

    void setColumns(const QString &sets)
    {
        QVERIFY(m_db.exec(QStringLiteral("UPDATE userinfo SET %1 WHERE USERID = 'cfg1'").arg(sets)));
    }

    // The profile in the row is shared with the user administration and
    // other workstations: a save writes only the fields typed here, and only
    // while the row still holds what the dialog showed. Others' values,
    // written before the dialog opened (the session still holding the older
    // ones from address.ini) or while it was open, stay.
    void othersEditsKept_data()
    {
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("before the dialog opened") << false;
        QTest::newRow("while it was open") << true;
    }
    void othersEditsKept()
    {
        QFETCH(bool, whileOpen);
        setColumns(QStringLiteral("TEL1 = '02-100-0001', EMAIL = 'old@mail.kr', ADD11 = '옛 주소'"));
        QVERIFY(check_login(m_id, QStringLiteral("firstpw"), m_dm->settings()));
        const QString others = QStringLiteral("EMAIL = 'new@mail.kr', ADD11 = '새 주소', HPHONE = '010-9999-0000'");
        if (!whileOpen)
            setColumns(others);
        UserSettingsDialog dialog;
        dialog.show();
        if (whileOpen)
            setColumns(others);
        type(&dialog, "edUtel", QStringLiteral("02-100-0002"));
        QVERIFY(dialog.bcmdSaveClick());
        QCOMPARE(column(QStringLiteral("TEL1")), QStringLiteral("02-100-0002"));
        QCOMPARE(column(QStringLiteral("EMAIL")), QStringLiteral("new@mail.kr"));
        QCOMPARE(column(QStringLiteral("ADD11")), QStringLiteral("새 주소"));
        QCOMPARE(column(QStringLiteral("HPHONE")), QStringLiteral("010-9999-0000"));
        // The session and address.ini hold what the row holds now.
        ProgramSettings fromFile;
        load_program_settings(fromFile);
        for (const SessionUser *u : {&m_dm->settings().user, &fromFile.user}) {
            QCOMPARE(u->TEL1, QStringLiteral("02-100-0002"));
            QCOMPARE(u->EMAIL, QStringLiteral("new@mail.kr"));
            QCOMPARE(u->ADD11, QStringLiteral("새 주소"));
        }
    }

    // A field typed here that another workstation changed since the dialog
    // showed it, or a row deleted meanwhile: the save is refused and told,
    // nothing is stored, the dialog stays open and shows the row as it is.
    void conflictTold_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shownPhone");
        QTest::newRow("changed") << "UPDATE userinfo SET TEL1 = '02-300-0003' WHERE USERID = 'cfg1'"
                                 << "다른 사용자가" << "02-300-0003";
        QTest::newRow("deleted") << "DELETE FROM userinfo WHERE USERID = 'cfg1'"
                                 << "사용자 정보" << "02-200-0002";
    }
    void conflictTold()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        QFETCH(QString, shownPhone);
        UserSettingsDialog dialog;
        dialog.show();
        QVERIFY(m_db.exec(meanwhile));
        type(&dialog, "edUtel", QStringLiteral("02-200-0002"));
        type(&dialog, "edUserpassword", QStringLiteral("otherpw"));
        type(&dialog, "edUserpassword2", QStringLiteral("otherpw"));
        child<QCheckBox>(&dialog, "ckFontbold")->setChecked(true);
        QVERIFY(!dialog.bcmdSaveClick());
        QVERIFY(dialog.isVisible());
        QVERIFY2(dialogs::last_message().contains(message), qPrintable(dialogs::last_message()));
        QCOMPARE(child<QLineEdit>(&dialog, "edUtel")->text(), shownPhone);
        QCOMPARE(m_dm->settings().user.TEL1, QString());
        QCOMPARE(m_dm->settings().user.USERPWD, QStringLiteral("firstpw"));
        QCOMPARE(m_dm->settings().FONT_BOLD, 0);
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("system/address.ini"))));
        if (!meanwhile.startsWith(QLatin1String("DELETE"))) {
            QCOMPARE(column(QStringLiteral("TEL1")), QStringLiteral("02-300-0003"));
            QVERIFY(verify_password(QStringLiteral("firstpw"), column(QStringLiteral("USERPWD"))));
        }
    }

    // Without the user's row (here: not found) the details can't be written:
    // a change of them is refused and told, the other settings still save.
    void unreadRowKeepsDetails()
    {
        m_dm->settings().user.USERID = QStringLiteral("nobody");
        UserSettingsDialog dialog;
        dialog.show();
        type(&dialog, "edUtel", QStringLiteral("02-400-0004"));
        QVERIFY(!dialog.bcmdSaveClick());
        QVERIFY(dialog.isVisible());
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("읽지 못해")), qPrintable(dialogs::last_message()));
        QCOMPARE(m_dm->settings().user.TEL1, QString());
        type(&dialog, "edUtel", QString());
        child<QCheckBox>(&dialog, "ckFontbold")->setChecked(true);
        QVERIFY(dialog.bcmdSaveClick());
        QCOMPARE(m_dm->settings().FONT_BOLD, 1);
        QCOMPARE(column(QStringLiteral("TEL1")), QString());
    }

    // A settings file or autostart entry that can't be written is told, and
    // the dialog stays open for another try or a cancel.
    void failedWritesTold_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("message");
        QTest::newRow("address.ini") << "address.ini" << "address.ini";
        QTest::newRow("autostart entry") << "autostart" << "자동 실행";
    }
    void failedWritesTold()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, message);
        // A folder where the file must go: no write can replace it.
        const QString path = blocked == QLatin1String("autostart")
                                 ? autostart_entry_path()
                                 : m_home.filePath(QStringLiteral("system/address.ini"));
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        auto unblock = qScopeGuard([&] { QDir(path).removeRecursively(); });
        UserSettingsDialog dialog;
        dialog.show();
        child<QCheckBox>(&dialog, "cbAutostart")->setChecked(true);
        QVERIFY(!dialog.bcmdSaveClick());
        QVERIFY(dialog.isVisible());
        QVERIFY2(dialogs::last_message().contains(message), qPrintable(dialogs::last_message()));
        QCOMPARE(dialogs::last_icon(), QMessageBox::Warning);
        unblock.dismiss();
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(dialog.bcmdSaveClick());
        QVERIFY(autostart_enabled());
        QVERIFY(set_autostart(false));
    }

    // The user's own name is shown, not edited: the row, the session and the
    // owner name new rows receive keep it. The profile goes to the row.
    void ownDetails()
    {
        UserSettingsDialog dialog;
        dialog.show();
        QCOMPARE(child<QLabel>(&dialog, "labId")->text(), m_id);
        auto *name = child<QLineEdit>(&dialog, "edName");
        QCOMPARE(name->text(), QStringLiteral("설정사용자"));
        QVERIFY(name->isReadOnly());
        type(&dialog, "edAddr1", QStringLiteral("서울시 O'Neil \\ 로"));
        type(&dialog, "edAddr2", QStringLiteral("3층"));
        type(&dialog, "edUphon", QStringLiteral("010-1111-2222"));
        type(&dialog, "edEmail", QStringLiteral("a@b.kr"));
        child<QCheckBox>(&dialog, "cbLoginPwdchk")->setChecked(true);
        radio(&dialog, "rgForm_edit_position", 2)->setChecked(true);
        radio(&dialog, "rgNewpoint", 1)->setChecked(true);
        QVERIFY(dialog.bcmdSaveClick());
        QCOMPARE(column(QStringLiteral("NAME")), QStringLiteral("설정사용자"));
        QCOMPARE(column(QStringLiteral("ADD11")), QStringLiteral("서울시 O'Neil \\ 로"));
        QCOMPARE(column(QStringLiteral("ADD12")), QStringLiteral("3층"));
        QCOMPARE(column(QStringLiteral("HPHONE")), QStringLiteral("010-1111-2222"));
        QCOMPARE(column(QStringLiteral("EMAIL")), QStringLiteral("a@b.kr"));
        const ProgramSettings &s = m_dm->settings();
        QCOMPARE(s.user.NAME, QStringLiteral("설정사용자"));
        QCOMPARE(s.user.ownerName, QStringLiteral("설정사용자"));
        QCOMPARE(s.show_login_pwd, 1);
        QCOMPARE(s.form_edit_position, 2);
        QCOMPARE(s.newdata_point, 1);
        // Rights, team and scope are untouched by this dialog.
        QCOMPARE(s.user.SOSOCK, QStringLiteral("영업팀"));
        QCOMPARE(s.user.AccessMode, 1);
    }

    // Colours: the colour dialog's choice is saved in the stored colour
    // numbering ($BBGGRR); a colour not touched keeps its stored value, also
    // a system colour. A font that is not installed shows a Korean font but
    // stays stored until the user picks another.
    void coloursAndFont()
    {
        ProgramSettings &s = m_dm->settings();
        s.NAME_BCOLOR = int(0x80000005u); // a system colour
        s.FONT_NAME = QStringLiteral("맑은 고딕");
        UserSettingsDialog dialog;
        dialog.show();
        auto *font = child<QFontComboBox>(&dialog, "fcbFont");
        if (!QFontDatabase::families().contains(QStringLiteral("맑은 고딕")))
            QVERIFY2(font->currentFont().family().startsWith(QLatin1String("Nanum")), qPrintable(font->currentFont().family()));
        auto *box = child<ColorBox>(&dialog, "cbName_fcolor");
        bool seen = false;
        ModalAnswerer answer([&](QWidget *w) {
            auto *colours = qobject_cast<QColorDialog *>(w);
            if (!colours || seen)
                return;
            seen = true;
            colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
            colours->accept();
        });
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(box->color(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(s.NAME_FCOLOR, 0); // nothing stored before "저장"
        QVERIFY(dialog.bcmdSaveClick());
        QCOMPARE(s.NAME_FCOLOR, 0x563412);
        QCOMPARE(s.NAME_BCOLOR, int(0x80000005u));
        QCOMPARE(s.FONT_NAME, QStringLiteral("맑은 고딕"));

        UserSettingsDialog again;
        again.show();
        child<QFontComboBox>(&again, "fcbFont")->setCurrentFont(QFont(QStringLiteral("NanumMyeongjo")));
        QVERIFY(again.bcmdSaveClick());
        QCOMPARE(s.FONT_NAME, QStringLiteral("NanumMyeongjo"));
    }

    // Cancel stores nothing, and the member-field captions are read again
    // all the same.
    void cancelReloadsCaptions()
    {
        ProgramSettings &s = m_dm->settings();
        s.fieldCaptions = FieldCaptionTable();
        s.fieldCaptions.entries[0].FNAME = QStringLiteral("stale");
        const int before = s.FONT_BOLD;
        UserSettingsDialog dialog;
        dialog.show();
        child<QCheckBox>(&dialog, "ckFontbold")->setChecked(before == 0);
        type(&dialog, "edUtel", QStringLiteral("02-999-9999"));
        QTest::mouseClick(child<QPushButton>(&dialog, "bcmdCancel"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(s.FONT_BOLD, before);
        QCOMPARE(s.user.TEL1, QString());
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("system/address.ini"))));
        QCOMPARE(s.fieldCaptions.entries[0].FNAME, QStringLiteral("EXT2"));
    }

    // With "ask for the password" on, the dialog opens only after a login.
    void askForLoginFirst()
    {
        m_dm->settings().show_config_pwd = 1;
        bool loginShown = false;
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *exit = w->findChild<QAbstractButton *>(QStringLiteral("sbExit"))) {
                loginShown = true;
                exit->click();
            } else if (qobject_cast<UserSettingsDialog *>(w)) {
                QFAIL("the settings opened without a login");
            }
        });
        QVERIFY(!open_config_dialog(nullptr));
        QVERIFY(loginShown);
    }

    void screenshot()
    {
        UserSettingsDialog dialog;
        dialog.show();
        dialog.grab().save(qtest::shot_path(QStringLiteral("config_user.png")));
        child<QTabWidget>(&dialog, "pcConfig")->setCurrentIndex(2);
        dialog.grab().save(qtest::shot_path(QStringLiteral("config_other.png")));
        dialog.reject();
    }
};

QTEST_MAIN(TestUserConfig)
#include "tst_user_settings_dialog.moc"
