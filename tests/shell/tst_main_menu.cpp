// The main window's menu commands: hand-overs to stub sibling programs in a
// temp program folder, rights, shortcuts of hidden items, the update check's
// answers, the restructure marker, the system information dialog and the
// About box.
#include "support/screenshots.h"
#include "data/data_module.h"
#include "shell/main_window.h"
#include "shell/maintenance/system_info_dialog.h"
#include "base/clock.h"
#include "base/version.h"
#include "widgets/dialogs.h"
#include "shell/main_menu_actions.h"
#include "shell/maintenance/update_check.h"

#include "admin/error_clear_dialog.h"
#include "support/dm_fixture.h"
#include "support/ftp_fixture.h"
#include "support/temp_program_folder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quorvic;

namespace {

// A stub sibling program: writes its arguments, one a line, to "<name>.args"
// in the program folder.
bool write_stub(const qtest::TempProgramFolder &home, const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    const QByteArray script = "#!/bin/sh\n: > \"" + home.path().toUtf8() + "/" + base.toUtf8()
                              + ".args.part\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + home.path().toUtf8()
                              + "/" + base.toUtf8() + ".args.part\"; done\nmv \"" + home.path().toUtf8() + "/"
                              + base.toUtf8() + ".args.part\" \"" + home.path().toUtf8() + "/" + base.toUtf8()
                              + ".args\"\n";
    if (!home.writeFile(fileName, script))
        return false;
    return QFile::setPermissions(home.filePath(fileName),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                     | QFile::ExeUser);
}

// The arguments a stub received, waiting up to 5 s for it to run; nullopt
// when it never ran.
std::optional<QStringList> stub_args(const qtest::TempProgramFolder &home, const QString &base, int waitMs = 5000)
{
    const QString path = home.filePath(base + QStringLiteral(".args"));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < waitMs)
        QTest::qWait(50);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// One fixture serves every row. The program folder, its stubs and the DataModule live for the
// whole run, and each test opens its own MainWindow through openWindow, which records it in
// m_window.
class TestMainMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handOver_data();
    void handOver();
    void backupNeedsDutyAlsoByShortcut_data();
    void backupNeedsDutyAlsoByShortcut();
    void missingSiblingKeepsTheWindow_data();
    void missingSiblingKeepsTheWindow();
    void siblingWithoutExeSuffix();
    void userAdministrationOnlyForAdmin_data();
    void userAdministrationOnlyForAdmin();
    void upgradeAnswers_data();
    void upgradeAnswers();
    void checkAtFirstShowing_data();
    void checkAtFirstShowing();
    void clearErrorRecordOption();
    void restructureMarker();
    void systemInformation();
    void aboutShowsVersion();

private:
    // Removes only the "*.args" files. The ini files that tests write under system/ therefore stay
    // in the folder for the tests that run after them.
    void clearArgs();
    MainWindow *openWindow();

    // Created once. initTestCase writes the five stubs into it, and each test restores any stub it
    // renames, so later rows still find them.
    qtest::TempProgramFolder m_home;
    // Parented to the test object, so it lives until the run ends. init resets only its session
    // user.
    DataModule *m_dm = nullptr;
    // A QPointer becomes null once the window is deleted after closing (WA_DeleteOnClose).
    // QTRY_VERIFY(!m_window) relies on this to see that a window closed.
    QPointer<MainWindow> m_window;
};

void TestMainMenu::initTestCase()
{
    // The folder the system information shows, set while no thread of the
    // windows runs yet: adding a variable to the environment moves it, and a
    // thread reading it then (the client library does as it connects) can
    // crash. Later changes of the value happen in place.
    qputenv("APPDATA", QByteArray("/tmp/appdata-of-test"));
    // The stubs carry the ".exe" names the menu looks for. write_stub derives each ".args" file
    // name without that suffix.
    QVERIFY(m_home.isValid());
    for (const char *name : {"StoreKeep.exe", "DeskRelay_client.exe", "Sheetloom.exe", "PageLens.exe", "Renovo.exe"})
        QVERIFY(write_stub(m_home, QString::fromLatin1(name)));
    // The settings().user of this single instance is the session user that init resets and that
    // the tests change.
    m_dm = new DataModule(this);
    set_internet_connected_override(false); // no check reaches out in these tests
}

void TestMainMenu::clearArgs()
{
    // entryList returns bare names, so each one is joined to the folder path before removal.
    for (const QString &f : QDir(m_home.path()).entryList({QStringLiteral("*.args")}, QDir::Files))
        QFile::remove(m_home.filePath(f));
}

MainWindow *TestMainMenu::openWindow()
{
    // No parent is given; the window deletes itself when closed. The QPointer set below then turns
    // null, whether the window closed from a hand-over or from cleanup.
    auto *w = new MainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setQuitOnClose(false);
    m_window = w;
    w->show();
    // Gives the event loop time to run the show and the work done at the first showing before the
    // test goes on.
    QTest::qWait(50);
    return w;
}

void TestMainMenu::init()
{
    // Clears the messages recorded by earlier tests, so every test counts from zero and can
    // compare against an empty list.
    dialogs::reset();
    clearArgs();
    // Starts from a fresh SessionUser with the ID "admin" and DUTY 1. Tests that need a plain user
    // lower DUTY or change the ID themselves.
    m_dm->settings().user = SessionUser();
    m_dm->settings().user.USERID = QStringLiteral("admin");
    m_dm->settings().user.DUTY = 1;
}

void TestMainMenu::cleanup()
{
    // Only a window still open is closed. setCloseWithoutAsking keeps an exit question from
    // blocking cleanup.
    if (m_window) {
        m_window->setCloseWithoutAsking(true);
        m_window->close();
    }
    // A self-deleting window is removed through a deferred delete, which this short wait lets run
    // before the next test opens its own.
    QTest::qWait(20);
    dialogs::reset();
    // Undoes the fixed time that checkAtFirstShowing sets.
    Clock::clearOverride();
}

void TestMainMenu::handOver_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    // Each row gives the menu action's object name, the stub's base name (its ".args" file) and
    // the single argument the stub must receive.
    QTest::newRow("backup") << "nnBackup" << "StoreKeep" << "BACKUP";
    QTest::newRow("restore") << "nnRestore" << "StoreKeep" << "RESTORE";
    QTest::newRow("database path") << "nnDbchange" << "DeskRelay_client" << "DBCHANGE";
    QTest::newRow("spreadsheet import") << "MsExcel1" << "Sheetloom" << "RECALL";
}

void TestMainMenu::handOver()
{
    QFETCH(QString, item);
    QFETCH(QString, program);
    QFETCH(QString, argument);
    MainWindow *w = openWindow();
    // The working directory is moved away first, so the check at the end shows the hand-over
    // itself switched into the program folder. canonicalPath makes the comparison hold where the
    // temp folder is reached through a symlink.
    QDir::setCurrent(QDir::tempPath());
    QAction *action = w->menuAction(item);
    QVERIFY(action);
    action->trigger();
    // The sibling got its argument, the window closed without the exit question.
    QCOMPARE(stub_args(m_home, program).value_or(QStringList{"never ran"}), QStringList{argument});
    QTRY_VERIFY(!m_window);
    // An empty list means no message was shown, the exit question included.
    QCOMPARE(dialogs::messages(), QStringList());
    QCOMPARE(QDir::currentPath(), QDir(m_home.path()).canonicalPath());
}

void TestMainMenu::backupNeedsDutyAlsoByShortcut_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("argument");
    // The key is stored as int and cast back to Qt::Key for the click. Both rows press it with
    // Control.
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << "BACKUP";
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << "RESTORE";
}

void TestMainMenu::backupNeedsDutyAlsoByShortcut()
{
    QFETCH(int, key);
    QFETCH(QString, argument);

    // Without the administrator right the items are hidden, the shortcuts
    // still answer, and they start nothing.
    m_dm->settings().user.DUTY = 0;
    MainWindow *w = openWindow();
    QVERIFY(!w->menuAction(QStringLiteral("nnBackup"))->isVisible());
    QVERIFY(!w->menuAction(QStringLiteral("nnRestore"))->isVisible());
    w->activateWindow();
    // The refused shortcut shows one message. The queued Ok answers it so the test does not block.
    dialogs::set_next_answer(QMessageBox::Ok);
    QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier);
    // The shortcut may be handled after the click returns, so the count is retried until it
    // reaches 1 or the timeout passes.
    QTRY_COMPARE(dialogs::messages().size(), 1);
    // 500 ms is enough to show that StoreKeep never wrote its ".args" file.
    QVERIFY(!stub_args(m_home, QStringLiteral("StoreKeep"), 500));
    QVERIFY(m_window && m_window->isVisible());
    // The first window is closed quietly and confirmed gone before a second one is opened for the
    // administrator.
    w->setCloseWithoutAsking(true);
    w->close();
    QTRY_VERIFY(!m_window);

    // An administrator's shortcut hands over, also for the hidden restore item.
    m_dm->settings().user.DUTY = 1;
    w = openWindow();
    QVERIFY(w->menuAction(QStringLiteral("nnBackup"))->isVisible());
    // Restore stays hidden even for an administrator, yet Ctrl+R must still hand over with
    // RESTORE.
    QVERIFY(!w->menuAction(QStringLiteral("nnRestore"))->isVisible());
    w->activateWindow();
    QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(stub_args(m_home, QStringLiteral("StoreKeep")).value_or(QStringList{"never ran"}), QStringList{argument});
    QTRY_VERIFY(!m_window);
}

// The sibling programs are not supplied: each item that starts one says
// which program is missing, and the window stays.
void TestMainMenu::missingSiblingKeepsTheWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("program");
    // Program names keep ".exe" here because the message is expected to name the missing file as
    // the menu looks for it.
    QTest::newRow("backup") << "nnBackup" << "StoreKeep.exe";
    QTest::newRow("restore") << "nnRestore" << "StoreKeep.exe";
    QTest::newRow("database path") << "nnDbchange" << "DeskRelay_client.exe";
    QTest::newRow("spreadsheet import") << "MsExcel1" << "Sheetloom.exe";
    QTest::newRow("update information") << "nnUpgradeinfo" << "PageLens.exe";
}

void TestMainMenu::missingSiblingKeepsTheWindow()
{
    QFETCH(QString, item);
    QFETCH(QString, program);
    const QString away = program + QStringLiteral(".off");
    QVERIFY(QFile::rename(m_home.filePath(program), m_home.filePath(away)));
    MainWindow *w = openWindow();
    dialogs::set_next_answer(QMessageBox::Ok);
    w->menuAction(item)->trigger();
    // Taken at once and kept in a bool, because the assertions come only after the stub is renamed
    // back.
    const bool named = dialogs::messages().size() == 1 && dialogs::last_message().contains(program);
    // Leaves time for a hand-over close to happen, in case the item wrongly closed the window.
    QTest::qWait(100);
    // closeWithoutAsking still false shows the window was not set to close quietly.
    const bool stayed = m_window && m_window->isVisible() && !w->closeWithoutAsking();
    QVERIFY(QFile::rename(m_home.filePath(away), m_home.filePath(program)));
    QVERIFY2(named, qPrintable(dialogs::messages().join(QLatin1Char('|'))));
    QVERIFY(stayed);
}

void TestMainMenu::siblingWithoutExeSuffix()
{
    MainWindow *w = openWindow();
    // A stub without ".exe" is found by its bare name too.
    QVERIFY(QFile::rename(m_home.filePath(QStringLiteral("Sheetloom.exe")), m_home.filePath(QStringLiteral("Sheetloom"))));
    w->menuAction(QStringLiteral("MsExcel1"))->trigger();
    // The default for a stub that never ran is an empty list, which differs from {"RECALL"}.
    QCOMPARE(stub_args(m_home, QStringLiteral("Sheetloom")).value_or(QStringList()), QStringList{"RECALL"});
    // Restores the ".exe" name that the other tests expect.
    QVERIFY(QFile::rename(m_home.filePath(QStringLiteral("Sheetloom")), m_home.filePath(QStringLiteral("Sheetloom.exe"))));
}

void TestMainMenu::userAdministrationOnlyForAdmin_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("opens");
    // The three spellings of admin all count as the administrator; "kim" does not.
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("ADMIN") << "ADMIN" << true;
    QTest::newRow("Admin") << "Admin" << true;
    QTest::newRow("kim") << "kim" << false;
}

void TestMainMenu::userAdministrationOnlyForAdmin()
{
    QFETCH(QString, userId);
    QFETCH(bool, opens);
    int opened = 0;
    // Puts a counter in place of the nnUser command, so the test sees whether the command ran. An
    // empty function is registered at the end to undo it.
    register_menu_command(QStringLiteral("nnUser"), [&opened](MainWindow &) { ++opened; });
    // The first showing reads the user ID back from address.ini.
    m_dm->settings().user.USERID = userId;
    // The setting alone would be replaced when the first showing reads address.ini, so the file
    // carries the same user ID.
    QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"), "[USER_INFO]\r\nuser_id=" + userId.toUtf8() + "\r\n"));
    MainWindow *w = openWindow();
    dialogs::set_next_answer(QMessageBox::Ok);
    w->menuAction(QStringLiteral("nnUser"))->trigger();
    QCOMPARE(opened, opens ? 1 : 0);
    // A refused user gets exactly this message and the command never runs.
    if (!opens)
        QCOMPARE(dialogs::last_message(),
                 QStringLiteral("이 메뉴는 관리자 [admin]로 접속했을 경우만 사용 할 수 있습니다."));
    register_menu_command(QStringLiteral("nnUser"), {});
}

void TestMainMenu::upgradeAnswers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("upgrades");
    QTest::addColumn<bool>("viewer");
    // Going by the row names, code 1 offers an upgrade, 2 brings only a notice, 3 both and -1
    // nothing. An answer of -1 means no message is expected, so none is queued.
    QTest::newRow("new version, OK") << 1 << int(QMessageBox::Ok) << true << false;
    QTest::newRow("new version, Cancel") << 1 << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("notice only") << 2 << -1 << false << true;
    QTest::newRow("both, OK") << 3 << int(QMessageBox::Ok) << true << true;
    QTest::newRow("both, Cancel") << 3 << int(QMessageBox::Cancel) << false << true;
    QTest::newRow("nothing new") << -1 << -1 << false << false;
}

void TestMainMenu::upgradeAnswers()
{
    QFETCH(int, code);
    QFETCH(int, answer);
    QFETCH(bool, upgrades);
    QFETCH(bool, viewer);
    // The viewer's "url:" argument is taken from www_notice here.
    QVERIFY(m_home.writeFile(QStringLiteral("system/browse.ini"),
                             "[WEB_LINK]\r\nwww_notice=http://127.0.0.1/notice.html\r\n"));
    MainWindow *w = openWindow();
    if (answer >= 0)
        dialogs::set_next_answer(QMessageBox::StandardButton(answer));
    // handle_update_result is called directly with a prepared result, so no FTP server is needed.
    // The notice value comes back as the viewer's "newnotice:" argument.
    UpdateCheckResult result;
    result.code = code;
    result.version = QStringLiteral("0101201607010");
    result.notice = QStringLiteral("202612101000");
    handle_update_result(*w, result);

    QCOMPARE(dialogs::messages().size(), answer >= 0 ? 1 : 0);
    // Rows in which the stub must not run wait only 300 ms instead of 5 s.
    const auto upgrade = stub_args(m_home, QStringLiteral("Renovo"), upgrades ? 5000 : 300);
    QCOMPARE(upgrade.has_value(), upgrades);
    if (upgrade)
        QCOMPARE(*upgrade, QStringList());
    const auto shown = stub_args(m_home, QStringLiteral("PageLens"), viewer ? 5000 : 300);
    QCOMPARE(shown.has_value(), viewer);
    if (shown)
        QCOMPARE(*shown, (QStringList{"url:http://127.0.0.1/notice.html", "newnotice:202612101000"}));
    // Accepting the upgrade ends the program without the exit question.
    if (upgrades)
        QTRY_VERIFY(!m_window);
    else
        QVERIFY(m_window && m_window->isVisible());
}

void TestMainMenu::checkAtFirstShowing_data()
{
    QTest::addColumn<int>("autoUpgrade");
    QTest::addColumn<int>("showNotice");
    QTest::addColumn<bool>("checks");
    // The check runs when either setting is 1 and is skipped only when both are 0.
    QTest::newRow("both settings") << 1 << 1 << true;
    QTest::newRow("notice setting alone") << 0 << 1 << true;
    QTest::newRow("upgrade setting alone") << 1 << 0 << true;
    QTest::newRow("neither") << 0 << 0 << false;
}

void TestMainMenu::checkAtFirstShowing()
{
    QFETCH(int, autoUpgrade);
    QFETCH(int, showNotice);
    QFETCH(bool, checks);
    // The whole road: the first showing asks the FTP server on 127.0.0.1,
    // offers the newer version, starts the upgrade tool and the viewer with
    // the due notice, and ends without the exit question.
    qtest::FtpServer server;
    // A version newer than this build's.
    QVERIFY(server.start({"last_9901201607010.zip", "notice_202612101000.htm", "notice_202612131500.htm"}));
    QVERIFY(m_home.writeFile(QStringLiteral("system/browse.ini"),
                             "[WEB_LINK]\r\nwww_notice=http://127.0.0.1/notice.html\r\n"));
    // Fixes the time, so which notice counts as due does not depend on the day the test runs.
    Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(14, 30)));
    // The first showing loads the settings from the files.
    QVERIFY(m_home.writeFile(QStringLiteral("system/version.ini"),
                             "[VERSION]\r\nversion=Ver:01.00_2015/01/01:0\r\n[UPGRADE]\r\nhost=127.0.0.1\r\nport="
                                 + QByteArray::number(server.port())
                                 + "\r\nuserid=QuorvicId\r\nuserpwd=Plimbrowet\r\n"));
    QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"),
                             QStringLiteral("[USER_INFO]\r\nuser_id=admin\r\nnotice_lastcheckdate=202612031200\r\n"
                                            "is_autoupgrade=%1\r\nis_shownotice=%2\r\n")
                                 .arg(autoUpgrade)
                                 .arg(showNotice)
                                 .toUtf8()));
    // This test alone allows the check to go out. The override is set back to false at the end.
    set_internet_connected_override(true);
    // Registered here and cleared again by clear_main_window_steps near the end.
    register_main_tools_steps();
    dialogs::set_next_answer(QMessageBox::Ok);

    m_window = nullptr;
    openWindow();
    if (checks) {
        // The whole chain runs here, the FTP exchange included, so the wait for the upgrade tool
        // is longer.
        QCOMPARE(stub_args(m_home, QStringLiteral("Renovo"), 15000).value_or(QStringList{"never ran"}), QStringList());
        QCOMPARE(stub_args(m_home, QStringLiteral("PageLens")).value_or(QStringList()),
                 (QStringList{"url:http://127.0.0.1/notice.html", "newnotice:202612101000"}));
        QCOMPARE(dialogs::last_message(),
                 QStringLiteral("새로운 버젼이 확인 되었습니다.\n새로운 버젼으로 업그레이드 하시겠습니까 ? "));
        QTRY_VERIFY(!m_window);
    } else {
        // One second gives a check the time to start if it wrongly would. No UpdateChecker child
        // and no message then show it never began.
        QTest::qWait(1000);
        QVERIFY(!m_window->findChild<UpdateChecker *>());
        QCOMPARE(dialogs::messages(), QStringList());
        QVERIFY(m_window->isVisible());
    }
    clear_main_window_steps();
    set_internet_connected_override(false);
}

void TestMainMenu::clearErrorRecordOption()
{
    MainWindow *w = openWindow();
    // Without "x_clear_error_record" among the options, nothing opens.
    open_error_clear_if_asked(*w, {QStringLiteral("quorvic"), QStringLiteral("recall")});
    QVERIFY(!w->findChild<ErrorClearDialog *>());
    bool shown = false;
    // The dialog is modal, so the next call blocks until it closes. A timer queued beforehand
    // finds it as the active modal widget, checks it belongs to the window and rejects it, which
    // lets the call return.
    QTimer::singleShot(100, this, [&] {
        if (auto *dlg = qobject_cast<ErrorClearDialog *>(QApplication::activeModalWidget())) {
            shown = dlg->parentWidget() == m_window.data();
            dlg->reject();
        }
    });
    open_error_clear_if_asked(*w, {QStringLiteral("quorvic"), QStringLiteral("x_clear_error_record")});
    QVERIFY(shown);
}

void TestMainMenu::restructureMarker()
{
    const QString marker = m_home.filePath(QStringLiteral("restruct.rbd"));
    // Old content is written first, so a size of 0 shows the command empties the marker rather
    // than leaving an existing file as it was.
    QVERIFY(m_home.writeFile(QStringLiteral("restruct.rbd"), "old content"));
    MainWindow *w = openWindow();
    w->menuAction(QStringLiteral("resturctrbdMake1"))->trigger();
    QVERIFY(QFile::exists(marker));
    QCOMPARE(QFileInfo(marker).size(), 0);
    QCOMPARE(dialogs::messages(), QStringList());
}

void TestMainMenu::systemInformation()
{
    // The value set in initTestCase before any window thread ran.
    QCOMPARE(qgetenv("APPDATA"), QByteArray("/tmp/appdata-of-test"));
    SystemInfoDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("현재 시스템 정보 알아보기"));
    auto text = [&](const char *name) { return dialog.findChild<QLabel *>(QLatin1String(name))->text(); };
    QVERIFY(text("labSystem").startsWith(QStringLiteral("System:  ")));
    QVERIFY(text("labVersion").contains(QRegularExpression(QStringLiteral("^Version: \\d+\\.\\d+$"))));
    QVERIFY(text("labBuild").contains(QRegularExpression(QStringLiteral("^Build:  \\d+$"))));
    QVERIFY(text("labSysteminfo").startsWith(QStringLiteral("System Info:  '")));
    QVERIFY(text("labDrivetype").startsWith(QStringLiteral("Drive Type: ")));
    QCOMPARE(text("labAppdata"), QStringLiteral("/tmp/appdata-of-test"));
    // With the variable removed, the button reads the values again. The folder shown must then be
    // non-empty and different from the test value.
    qunsetenv("APPDATA");
    dialog.findChild<QPushButton *>(QStringLiteral("bcmdSysteminfo"))->click();
    QVERIFY(!text("labAppdata").isEmpty());
    QVERIFY(text("labAppdata") != QStringLiteral("/tmp/appdata-of-test"));
    dialog.show();
    // Shown before grabbing so the screenshot shows its laid-out state.
    dialog.grab().save(qtest::shot_path(QStringLiteral("SystemInfoDialog.png")));
}

// "Info" (F1) shows the About box with the version the project is built as.
void TestMainMenu::aboutShowsVersion()
{
    // version.ini names an older version. The last check shows the state line still follows
    // program_version.
    QVERIFY(m_home.writeFile(QStringLiteral("system/version.ini"), "[VERSION]\r\nversion=Ver:01.00_2015/01/01:0\r\n"));
    MainWindow *w = openWindow();
    QAction *action = w->menuAction(QStringLiteral("Info"));
    QVERIFY(action);
    QStringList texts;
    bool answered = false;
    // Handles only the About box, named frmLogo. It collects the visible label texts, saves a
    // screenshot and closes the box, so the blocking trigger returns.
    qtest::ModalAnswerer answer([&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("frmLogo"))
            return;
        for (const QLabel *label : modal->findChildren<QLabel *>()) {
            if (label->isVisible())
                texts << label->text();
        }
        modal->grab().save(qtest::shot_path(QStringLiteral("frmLogo_about.png")));
        modal->close();
        answered = true;
    });
    action->trigger();
    // False would mean the About box never appeared as a modal widget.
    QVERIFY(answered);
    const QString version = QString::fromUtf8(program_version());
    QVERIFY(!version.isEmpty());
    QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("버전 ") + version),
             qPrintable(texts.join(QLatin1Char('|'))));
    // One version: the state line shows the same, also where an older
    // version.ini says otherwise.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("labVersion"))->text(), QLatin1Char(' ') + version);
}

QTEST_MAIN(TestMainMenu)
#include "tst_main_menu.moc"
