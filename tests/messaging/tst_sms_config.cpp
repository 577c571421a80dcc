// The messaging settings dialog on its own copy of smsclient.ini, the
// services' pages opened in a stub viewer that records its arguments, the
// Xroshot log-in around them, the Surem balance query, and the settings
// steps of the send road; against the stand-in libraries.
#include "composer_fixture.h"
#include "messaging/messaging_settings.h"
#include "messaging/messaging_state.h"
#include "messaging/windows/message_composer.h"
#include "messaging/windows/sms_config_dialog.h"
#include "standin_folder.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace quorvic;

namespace {

// The Xroshot password is built from characters that would stand out in any argument list, so
// pageHandlers can check that no viewer start carries it.
const QByteArray kPassword = "Secr3t!xp";
// The Surem password likewise differs from every other value the tests write, so its absence from
// the viewer arguments can be checked.
const QByteArray kSuremPassword = "Sur3m!pw";

// A viewer that appends one line per start: its arguments, each followed
// by a tab.
const char kViewerScript[] = "#!/bin/sh\nline=$(printf '%s\\t' \"$@\")\nprintf '%s\\n' \"$line\" >> \"$0.calls\"\n";

// Turns the viewer's journal into one argument list per start, in start order. Each argument was
// written followed by a tab, so splitting a line on tabs leaves one empty piece at the end:
// "a\tb\t" splits to "a", "b", "" and becomes ["a", "b"].
QList<QStringList> parse_calls(const QByteArray &journal)
{
    QList<QStringList> calls;
    for (const QByteArray &line : journal.split('\n')) {
        // The journal ends with a newline, so splitting it yields a final empty piece; skipping
        // empty lines keeps that piece from counting as a start.
        if (line.isEmpty())
            continue;
        QStringList args = QString::fromUtf8(line).split(u'\t');
        args.removeLast(); // after the last tab
        calls << args;
    }
    return calls;
}

} // namespace

// Each slot rewrites system/smsclient.ini in m_folder and then opens the dialog or a composer
// page. It checks three kinds of effect: the widgets, what the viewer journal recorded, and the
// calls the service libraries logged, as fns() and m_folder->calls() report them.
class TestSmsConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Owned here so that one folder serves every slot; it is released in cleanupTestCase.
    std::unique_ptr<qtest::StandinFolder> m_folder;

    // The same path that initTestCase fills with the recording script, so the handlers under test
    // start that script.
    QString viewerPath() const { return m_folder->filePath(QStringLiteral("PageLens.exe")); }

    // An empty list when the journal does not exist yet; init deletes the journal, so each slot
    // counts starts from zero.
    QList<QStringList> viewerCalls() const
    {
        QFile f(viewerPath() + QStringLiteral(".calls"));
        return f.open(QIODevice::ReadOnly) ? parse_calls(f.readAll()) : QList<QStringList>{};
    }

    // Waits until the viewer has been started `count` times in all.
    bool waitForViewer(int count) const
    {
        // Polls with QTest::qWait, which keeps the event loop running. Starts that depend on
        // queued work or on service answers can therefore still happen while the test waits, for
        // up to 30 seconds.
        QElapsedTimer t;
        t.start();
        while (viewerCalls().size() < count && t.elapsed() < 30000)
            QTest::qWait(20);
        // Checks again after the loop, so a timeout returns false rather than a stale true.
        return viewerCalls().size() >= count;
    }

    void writeIni(const QByteArray &body)
    {
        // Every file the tests write begins with the [EMAIL_INFO] header and uses CRLF line ends.
        // The body is only the key lines below that header.
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smsclient.ini"), "[EMAIL_INFO]\r\n" + body));
    }

    // Both accounts set up.
    void writeAccounts(int mode, const QByteArray &xid = "xr01", const QByteArray &xpwd = kPassword,
                       const QByteArray &suremId = "coop01")
    {
        // Mode 0 to 3 selects none, Surem, Xroshot or both, following the dialogShowsTheFileByMode
        // rows. RTEL1 gives one callback number; configPage relies on that when it counts
        // cbSendtel.
        writeIni("SMS_CORPORATION_MODE=" + QByteArray::number(mode) + "\r\nXID=" + xid + "\r\nXPWD=" + xpwd
                 + "\r\nXCHROSHOT_NO=070-8000-1234\r\nXID_SUREM=" + suremId + "\r\nXPWD_SUREM=" + kSuremPassword
                 + "\r\nRTEL1=02-123-4567\r\n");
    }

    QByteArray readIni() const
    {
        // Returns the raw bytes, or an empty array if the file is missing. Tests compare the bytes
        // from before and after to prove that a refused or cancelled save wrote nothing.
        QFile f(m_folder->filePath(QStringLiteral("system/smsclient.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The function names the service's library logged, in call order. pageHandlers compares the
    // whole sequence, so an added or reordered call fails the test.
    QStringList fns(const char *service) const
    {
        QStringList out;
        for (const QJsonObject &call : m_folder->calls(service))
            out << call.value(QStringLiteral("fn")).toString();
        return out;
    }

    std::unique_ptr<MessageComposer> composer(ComposerPage page) { return qtest::open_composer(page); }

    QPushButton *button(QWidget *w, const char *name)
    {
        // Warns on a missing button so a wrong objectName shows up in the output. Callers still
        // get null back.
        auto *b = w->findChild<QPushButton *>(QLatin1String(name));
        if (!b)
            qWarning("no button %s", name);
        return b;
    }

    QLineEdit *edit(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Points the user config location at m_config before the folder or any widget exists.
        // Settings written there then stay in the temporary folder and are not shared across runs.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
        // Each start of this executable appends its arguments to PageLens.exe.calls next to it,
        // because the script names its journal after its own path.
        QVERIFY(m_folder->writeFile(QStringLiteral("PageLens.exe"), kViewerScript));
        // The script runs only if it is executable; owner-only rights are enough for the test
        // process.
        QVERIFY(QFile::setPermissions(viewerPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void cleanupTestCase() { m_folder.reset(); }
    void init()
    {
        // Clears the recorded messages and any queued answers, so each slot's checks on
        // dialogs::messages() see only its own.
        dialogs::reset();
        QFile::remove(viewerPath() + QStringLiteral(".calls"));
        // Without smspay.ini the balance uses its default prices; only the "prices of 0" balance
        // row writes one.
        QFile::remove(m_folder->filePath(QStringLiteral("system/smspay.ini")));
        // Each slot starts with a Surem account whose password matches kSuremPassword, a balance
        // of 10000 and a short-message price of 22. Slots that need other answers replace this
        // script.
        QVERIFY(m_folder->setScript(
            "surem", QJsonObject{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", QString::fromLatin1(kSuremPassword)}, {"balance", 10000}}}}},
                                 {"price", 22}}));
        // The Xroshot account accepts only kPassword, so writeAccounts' defaults log in and
        // faxPageLogIn's "wrong" does not.
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", QString::fromLatin1(kPassword)}}}}));
    }

    // ------------------------------------------------------------ the dialog

    void dialogShowsTheFileByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("xroshot"); // Xroshot groups and the fax tab
        QTest::addColumn<bool>("surem");
        // Mode 0 shows the same groups as mode 3, so an unset mode hides neither service.
        QTest::newRow("0 none") << 0 << true << true;
        QTest::newRow("1 Surem") << 1 << false << true;
        QTest::newRow("2 Xroshot") << 2 << true << false;
        QTest::newRow("3 both") << 3 << true << true;
    }
    void dialogShowsTheFileByMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, xroshot);
        QFETCH(bool, surem);
        // EXAMTITLE2 and EXAMTITLE9 are set while the other titles are left out. This shows that
        // box edConvN reads EXAMTITLE(N-1): edConv3 shows EXAMTITLE2. Titles left out show the
        // dialog's own text, as edConv1 and edConv9 do.
        writeIni("SMS_CORPORATION_MODE=" + QByteArray::number(mode)
                 + "\r\nXID=xr01\r\nXPWD=" + kPassword + "\r\nXCHROSHOT_NO=070-8000-1234\r\nRTEL1=02-123-4567\r\n"
                 "RTEL4=010-9999-0000\r\nRFAX2=031-555-0001\r\nXID_SUREM=coop01\r\nXPWD_SUREM=" + kSuremPassword
                 + "\r\nFAX_NAME=조합지원센터\r\nFAX_MEMO=안내문\r\nEXAMTITLE2=생일\r\nEXAMTITLE9=그밖에\r\n");
        SmsConfigDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("frmSmsConfig"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("SMS 환경설정"));
        // Shown first because isVisible() on a child is false while its window is hidden. The
        // group checks below would fail in every mode otherwise.
        dialog.show();
        const QList<QPair<const char *, QString>> boxes{
            {"edId", "xr01"},           {"edPwd1", QString::fromLatin1(kPassword)},
            {"edPwd2", QString::fromLatin1(kPassword)}, {"edXroshot", "070-8000-1234"},
            {"edRtel1", "02-123-4567"}, {"edRtel2", ""},
            {"edRtel4", "010-9999-0000"}, {"edRfax1", ""},
            {"edRfax2", "031-555-0001"}, {"edId_surem", "coop01"},
            {"edPwd1_surem", QString::fromLatin1(kSuremPassword)}, {"edPwd2_surem", QString::fromLatin1(kSuremPassword)},
            {"edSendName", "조합지원센터"}, {"edSendMemo", "안내문"},
            {"edConv1", "사랑"},        {"edConv3", "생일"},
            {"edConv9", "종교"}};
        // Keys absent from the file, such as RTEL2 and RFAX1, must come up as empty boxes.
        for (const auto &[name, value] : boxes) {
            QLineEdit *e = edit(&dialog, name);
            QVERIFY2(e, name);
            QCOMPARE(e->text(), value);
        }
        for (const char *pwd : {"edPwd1", "edPwd2", "edPwd1_surem", "edPwd2_surem"})
            QCOMPARE(edit(&dialog, pwd)->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labConv3"))->text(), QStringLiteral("생일"));
        // Nine titles: the tenth is neither shown nor editable.
        QVERIFY(!edit(&dialog, "edConv10"));
        // EXAMTITLE9 is written to the file yet has no box or label; dialogSavesWholeRecord checks
        // that a save keeps it.
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("labConv10")));

        auto *pages = dialog.findChild<QTabWidget *>();
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("gbUseridpwd_xroshot"))->isVisible(), xroshot);
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("gbFax_xroshot"))->isVisible(), xroshot);
        QCOMPARE(pages->isTabVisible(pages->indexOf(dialog.findChild<QWidget *>(QStringLiteral("tsFax")))), xroshot);
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("gbUseridpwd_surem"))->isVisible(), surem);

        // Screenshots are taken only in modes 1 and 3, one per visible tab, each named after the
        // tab widget's objectName.
        if (mode == 3 || mode == 1) {
            for (int i = 0; i < pages->count(); ++i) {
                if (!pages->isTabVisible(i))
                    continue;
                pages->setCurrentIndex(i);
                QVERIFY(qtest::save_shot(&dialog, QStringLiteral("frmSmsConfig_mode%1_%2.png")
                                                      .arg(mode)
                                                      .arg(pages->widget(i)->objectName())));
            }
        }
    }

    // Saving in mode 1 keeps the hidden Xroshot values; a changed title is
    // written with the file's own values; the batch size, URL_MMS_INFO, the
    // tenth title and the automatic messages stay; the file stays the
    // owner's only; the session's record is not touched.
    void dialogSavesWholeRecord()
    {
        writeIni("SMS_CORPORATION_MODE=1\r\nXROSHOT_ONETIME_SENDDING=50\r\nXID=xr01\r\nXPWD=" + kPassword
                 + "\r\nXCHROSHOT_NO=070-8000-1234\r\nRFAX1=031-555-0001\r\nXID_SUREM=coop01\r\nXPWD_SUREM="
                 + kSuremPassword
                 + "\r\nURL_MMS_INFO=https://info.example/mms.htm\r\nEXAMTITLE9=그밖에\r\n[SMS_URLCALLBACK_INFO]\r\nautosend_callring=1\r\n"
                   "autosend_callring_0=전화 주셔서 감사합니다\r\nautosend_callring_1=END_OF_ITEM\r\n");
        // The record read before any edit is the expected result minus the one title change. The
        // whole-record comparison below therefore catches any other value the save dropped or
        // changed.
        MessagingSettings before;
        read_sms_settings(before);
        // Kept to prove that saving from the dialog alone leaves the session's record as it was.
        const MessagingSettings session = session_messaging_settings();

        SmsConfigDialog dialog;
        dialog.show();
        edit(&dialog, "edConv3")->setText(QStringLiteral("생일 축하"));
        button(&dialog, "bcmdSave")->click();
        QVERIFY(dialogs::messages().isEmpty());
        // A save sets savedFlag to 1 and hides the dialog; a refused or cancelled save leaves the
        // flag at 0, as the later slots check.
        QCOMPARE(dialog.savedFlag(), quint8(1));
        QVERIFY(!dialog.isVisible());

        MessagingSettings after;
        read_sms_settings(after);
        MessagingSettings expected = before;
        expected.EXAMTITLE[2] = QStringLiteral("생일 축하");
        QCOMPARE(after.EXAMTITLE, expected.EXAMTITLE);
        // Mode 1 hides the Xroshot boxes, yet their values (XPWD, RFAX1, the batch size) must come
        // back unchanged, as the single checks below spell out.
        QVERIFY(after == expected);
        QCOMPARE(after.XPWD, QString::fromLatin1(kPassword));
        QCOMPARE(after.RFAX1, QStringLiteral("031-555-0001"));
        QCOMPARE(after.XROSHOT_ONETIME_SENDDING, 50);
        QCOMPARE(after.URL_MMS_INFO, QStringLiteral("https://info.example/mms.htm"));
        QCOMPARE(after.EXAMTITLE[9], QStringLiteral("그밖에"));
        QCOMPARE(after.autosend_callring.text, QStringLiteral("전화 주셔서 감사합니다"));
        // The file holds both passwords, so the check requires read and write for the owner and no
        // group or other rights.
        const QFile::Permissions perms = QFile::permissions(smsclient_ini_path());
        QVERIFY(perms.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        QVERIFY(session_messaging_settings() == session);
    }

    void dialogRefusesMismatchedPasswords_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("xroshotCheck");
        QTest::addColumn<QString>("suremCheck");
        QTest::addColumn<QString>("focus");
        const QString x = QString::fromLatin1(kPassword);
        const QString s = QString::fromLatin1(kSuremPassword);
        QTest::newRow("Xroshot pair") << 3 << "other" << s << "edPwd1";
        QTest::newRow("Surem pair") << 3 << x << "other" << "edPwd1";
        // The Surem check is empty and the Xroshot check differs; the focus goes to edPwd1, so the
        // Xroshot pair is the one checked first.
        QTest::newRow("both pairs") << 3 << "other" << "" << "edPwd1";
        // The Xroshot group is hidden: its box can't take the focus.
        QTest::newRow("Surem pair, mode 1") << 1 << x << "other" << "edPwd1_surem";
    }
    void dialogRefusesMismatchedPasswords()
    {
        QFETCH(int, mode);
        QFETCH(QString, xroshotCheck);
        QFETCH(QString, suremCheck);
        QFETCH(QString, focus);
        // The accounts come from writeAccounts, so the matching password is already in edPwd1 and
        // edPwd1_surem. Only the check boxes are set to the row's values.
        writeAccounts(mode);
        const QByteArray file = readIni();
        SmsConfigDialog dialog;
        dialog.show();
        // QApplication::focusWidget() reports focus only inside the active window, so the dialog
        // is made active before the focus is checked.
        QApplication::setActiveWindow(&dialog);
        // An edited id makes any write differ from the saved bytes; the readIni comparison then
        // proves the refusal wrote nothing.
        edit(&dialog, "edId")->setText(QStringLiteral("changed"));
        edit(&dialog, "edPwd2")->setText(xroshotCheck);
        edit(&dialog, "edPwd2_surem")->setText(suremCheck);
        // The third tab is made current before saving. The focus the test then finds is set by the
        // refused save, not left over from showing the dialog.
        dialog.findChild<QTabWidget *>()->setCurrentIndex(2);
        button(&dialog, "bcmdSave")->click();
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("비밀번호 입력이 잘못 되었습니다.")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.savedFlag(), quint8(0));
        // QTRY because the focus may move only after queued events run.
        QTRY_COMPARE(QApplication::focusWidget(), edit(&dialog, focus.toLatin1().constData()));
        QCOMPARE(readIni(), file);
    }

    void dialogCancelAndEnter()
    {
        writeAccounts(3);
        const QByteArray file = readIni();
        SmsConfigDialog dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QLineEdit *id = edit(&dialog, "edId");
        id->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), id);
        id->setText(QStringLiteral("changed"));
        // Enter moves on and neither saves nor closes.
        QTest::keyClick(id, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit(&dialog, "edPwd1"));
        QTest::keyClick(edit(&dialog, "edPwd1"), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), edit(&dialog, "edPwd2"));
        QVERIFY(dialog.isVisible());
        // Cancel hides the dialog with savedFlag 0, and the file keeps its bytes despite the
        // edited id.
        button(&dialog, "bcmdCancel")->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.savedFlag(), quint8(0));
        QCOMPARE(readIni(), file);
    }

    // A file that can't be replaced is reported and the dialog stays open.
    void dialogReportsAFailedWrite()
    {
        writeAccounts(3);
        SmsConfigDialog dialog;
        dialog.show();
        // A folder in the file's place: the new file can't be renamed over it.
        const QString ini = m_folder->filePath(QStringLiteral("system/smsclient.ini"));
        QVERIFY(QFile::remove(ini));
        QVERIFY(QDir().mkdir(ini));
        button(&dialog, "bcmdSave")->click();
        // The folder is removed right after the click, so the slots that follow can write the file
        // again.
        QVERIFY(QDir().rmdir(ini));
        QCOMPARE(dialogs::messages().size(), 1);
        // The message begins with a fixed line; anything after its newline is not checked.
        QVERIFY(dialogs::messages().first().startsWith(QStringLiteral("환경설정을 저장하지 못했습니다.\n")));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.savedFlag(), quint8(0));
    }

    void dialogHelpPage()
    {
        writeAccounts(3);
        SmsConfigDialog dialog;
        dialog.show();
        // The help button starts the viewer with a single bare address, not the eight Xroshot
        // arguments, and leaves the dialog open.
        button(&dialog, "sbCallbacknum_info")->click();
        QVERIFY(waitForViewer(1));
        const QList<QStringList> calls = viewerCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(), QStringList{QStringLiteral("https://www.quorvic.example/etc_html/smsinfo/sms_sendtel_regist.htm")});
        QVERIFY(dialog.isVisible());
    }

    // ------------------------------------------------------------ service pages

    // Every handler's viewer arguments and its Xroshot calls. The Surem id
    // holds characters that must not change the address.
    void pageHandlers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("xroshot"); // library calls
        // Pages that need no log-in still register the callback and log out, with no login in
        // between.
        const QStringList noLogin{"set_callback", "logout"};
        const QStringList login{"set_callback", "login", "logout"};
        // Builds the eight viewer arguments of an Xroshot page, in the order payinfoWithoutAccount
        // indexes them. userpwd is always empty, so the password is never passed. telid is
        // XCHROSHOT_NO without its dashes: 070-8000-1234 becomes 07080001234. login reads LOGIN
        // only on pages that logged in first.
        const auto x = [](const QString &url, bool logIn) {
            return QStringList{"url:" + url, "code:58190427", "userid:xr01", "userpwd:", "username:",
                               "domain:xroshot.example", "telid:07080001234",
                               logIn ? QStringLiteral("login:LOGIN") : QStringLiteral("login:")};
        };
        const QString xr = QStringLiteral("https://www.xroshot.example/");
        QTest::newRow("sbXroshot_regist") << "sbXroshot_regist" << x(xr + "SignUp.jsp?bcode=58190427", false) << noLogin;
        QTest::newRow("sbUserinfo") << "sbUserinfo" << x(xr + "AccountConfirm.jsp", true) << login;
        QTest::newRow("sbPayinfo") << "sbPayinfo" << x(xr + "GuideFee.jsp", false) << noLogin;
        QTest::newRow("sbMoneyinfo") << "sbMoneyinfo" << x(xr + "MyUseList.jsp", true) << login;
        QTest::newRow("sbPassword") << "sbPassword" << x(xr + "SearchAccountF.jsp", false) << noLogin;
        QTest::newRow("sbSendinfo") << "sbSendinfo" << x(xr + "MessageList.jsp", true) << login;
        QTest::newRow("sbFax") << "sbFax" << x(xr + "MessageReceive.jsp", true) << login;
        QTest::newRow("sbGetfaxinfo") << "sbGetfaxinfo" << x(xr + "MessageReceive.jsp", true) << login;
        QTest::newRow("sbShow_web") << "sbShow_web" << x("https://image.quorvic.example/bd_image", false) << noLogin;
        QTest::newRow("cmdCallbacknum_xroshot") << "cmdCallbacknum_xroshot" << x(xr + "CallbackNumber.jsp", true) << login;
        QTest::newRow("sbProductcomp") << "sbProductcomp"
                                       << QStringList{"https://www.quorvic.example/etc_html/mms_info/mmsinfo.htm"}
                                       << QStringList();
        QTest::newRow("sbDoc") << "sbDoc" << QStringList{"https://www.quorvic.example/download/sms_written.html"}
                               << QStringList();
        // Surem and help pages take one address and make no Xroshot call at all.
        QTest::newRow("sbSmsMember") << "sbSmsMember"
                                     << QStringList{"https://www.surem.example/client/tarnquil/regist.asp"}
                                     << QStringList();
        // The Surem id "co op/1&x=#" appears percent-encoded: space %20, slash %2F, ampersand %26,
        // equals %3D and hash %23. Its characters cannot split or end the query.
        QTest::newRow("sbSmsCharge") << "sbSmsCharge"
                                     << QStringList{"https://www.surem.example/client/tarnquil/cash.asp?usercode=co%20op%2F1%26x%3D%23"}
                                     << QStringList();
        QTest::newRow("sbCharge") << "sbCharge"
                                  << QStringList{"https://www.surem.example/client/tarnquil/cash.asp?usercode=co%20op%2F1%26x%3D%23"}
                                  << QStringList();
        // mode=SMS because no long message was prepared in this composer; suremResultMode covers
        // the MMS case.
        QTest::newRow("sbSmsResult") << "sbSmsResult"
                                     << QStringList{"https://www.quorvic.example/etc_html/surem_result/surem_result.htm?gid=tarnquil&userid=co%20op%2F1%26x%3D%23&mode=SMS"}
                                     << QStringList();
        QTest::newRow("sbSms_cancel") << "sbSms_cancel" << QStringList{"https://www.surem.example/report/login/login.asp"}
                                      << QStringList();
        QTest::newRow("sbPassword_surem") << "sbPassword_surem"
                                          << QStringList{"https://www.quorvic.example/etc_html/surem_result/user_idpwd_find.htm"}
                                          << QStringList();
    }
    void pageHandlers()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, args);
        QFETCH(QStringList, xroshot);
        // The odd Surem id is written for every row, so each Surem address row checks its
        // encoding.
        writeAccounts(3, "xr01", kPassword, "co op/1&x=#");
        auto c = composer(ComposerPage::Config);
        QPushButton *b = this->button(c.get(), button.toLatin1().constData());
        QVERIFY(b);
        // These buttons sit on the text page and sbGetfaxinfo on the fax page; the page is
        // switched so the button is visible and clickable.
        if (button == QLatin1String("sbCharge") || button == QLatin1String("sbShow_web"))
            c->setActivePage(ComposerPage::Sms);
        if (button == QLatin1String("sbGetfaxinfo"))
            c->setActivePage(ComposerPage::Fax);
        QVERIFY(b->isVisible());
        b->click();
        QVERIFY(waitForViewer(1));
        const QList<QStringList> calls = viewerCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(), args);
        // No argument may carry either password, not even as part of another value.
        for (const QString &arg : calls.first()) {
            QVERIFY(!arg.contains(QString::fromLatin1(kPassword)));
            QVERIFY(!arg.contains(QString::fromLatin1(kSuremPassword)));
        }
        QCOMPARE(fns("xroshot"), xroshot);
        QVERIFY(dialogs::messages().isEmpty());
        // The do-nothing callback, never none.
        for (const QJsonObject &call : m_folder->calls("xroshot", QStringLiteral("set_callback")))
            QCOMPARE(call.value(QStringLiteral("null")).toBool(), false);
    }

    // Pages without a log-in open also without an account: empty id and
    // password arguments.
    void payinfoWithoutAccount()
    {
        // Mode 2 with no XID, XPWD or XCHROSHOT_NO.
        writeIni("SMS_CORPORATION_MODE=2\r\n");
        auto c = composer(ComposerPage::Config);
        button(c.get(), "sbPayinfo")->click();
        QVERIFY(waitForViewer(1));
        const QStringList args = viewerCalls().first();
        QCOMPARE(args.at(0), QStringLiteral("url:https://www.xroshot.example/GuideFee.jsp"));
        // The account values come through as empty values after their prefixes; the start is not
        // refused.
        QCOMPARE(args.at(2), QStringLiteral("userid:"));
        QCOMPARE(args.at(3), QStringLiteral("userpwd:"));
        QCOMPARE(args.at(6), QStringLiteral("telid:"));
        QCOMPARE(fns("xroshot"), (QStringList{"set_callback", "logout"}));
    }

    // A page that needs a log-in: a wrong password shows the service's text
    // as it came and starts nothing; -3 counts as logged in; a missing
    // password shows the notice and the settings page.
    void faxPageLogIn()
    {
        // The password "wrong" does not match the script's kPassword, so login is refused.
        writeAccounts(3, "xr01", "wrong");
        auto c = composer(ComposerPage::Sms);
        button(c.get(), "sbFax")->click();
        // The service answers on a thread of its own.
        QTRY_COMPARE(dialogs::messages(), QStringList{QStringLiteral("아이디 또는 비밀번호가 틀립니다. (\"xr01\")")});
        QCOMPARE(fns("xroshot"), (QStringList{"set_callback", "login", "logout"}));

        dialogs::reset();
        // A login that returns 1 with code -3 must still open the page with login:LOGIN, just like
        // a successful one.
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"login", QJsonObject{{"return", 1}, {"code", -3}, {"text", "이미 로그인"}}}}));
        button(c.get(), "sbFax")->click();
        QVERIFY(waitForViewer(1));
        QCOMPARE(viewerCalls().size(), 1);
        QCOMPARE(viewerCalls().first().at(0), QStringLiteral("url:https://www.xroshot.example/MessageReceive.jsp"));
        QCOMPARE(viewerCalls().first().at(7), QStringLiteral("login:LOGIN"));
        QVERIFY(dialogs::messages().isEmpty());

        // An empty password must not reach the library: the notice shows and no login call is
        // made.
        writeAccounts(3, "xr01", "");
        c = composer(ComposerPage::Sms);
        // The script is emptied, so any call the test did not expect would reach an account-less
        // service.
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{}));
        bool notice = false;
        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (w->objectName() == QLatin1String("frmSmsNotRegist")) {
                    notice = true;
                    static_cast<QDialog *>(w)->reject();
                }
            });
            button(c.get(), "sbFax")->click();
        }
        // Checked right after the click, without waiting, so the notice is already answered when
        // the click returns.
        QVERIFY(notice);
        QCOMPARE(c->activePage(), ComposerPage::Config);
        QVERIFY(!fns("xroshot").contains(QStringLiteral("login")));
        // Still 1 from the second phase, so this phase started no viewer.
        QCOMPARE(viewerCalls().size(), 1);
    }

    // Without a Surem id the charge, result and balance buttons only say so.
    void suremWithoutId()
    {
        // A password without an id: the three id-based buttons must refuse before any Surem call.
        writeIni("SMS_CORPORATION_MODE=1\r\nXPWD_SUREM=x\r\n");
        auto c = composer(ComposerPage::Config);
        for (const char *name : {"sbSmsCharge", "sbSmsResult", "sbGetJangum"})
            button(c.get(), name)->click();
        // One message per button, in click order, each naming the step that is missing.
        QCOMPARE(dialogs::messages(),
                 (QStringList{"환경설정이 완료 되지 않았습니다.\n충전을 위해서는 [ (1) 회원가입 ▶ (2) 가입정보저장 ]을 먼져해 주세요",
                              "환경설정이 완료 되지 않았습니다.\n전송결과 조회를 위해서는 [ (1) 회원가입 ▶ (2) 가입정보저장]을 먼져해 주세요",
                              "환경설정이 완료 되지 않았습니다.\n잔액조회를 위해서는 [ (1) 회원가입 ▶ (2) 가입정보저장 ]을 먼져해 주세요"}));
        QVERIFY(fns("surem").isEmpty());
        // The viewer was not started: a page that is opened afterwards is the
        // only one recorded.
        button(c.get(), "sbSms_cancel")->click();
        // sbSms_cancel needs no id; its start being the only one recorded shows the three earlier
        // clicks started none.
        QVERIFY(waitForViewer(1));
        QCOMPARE(viewerCalls().size(), 1);
    }

    // The Surem result page asks MMS after a long message was prepared in
    // this window, SMS in a fresh one.
    void suremResultMode()
    {
        writeAccounts(1);
        auto c = composer(ComposerPage::Sms);
        // A single checked recipient, so the send goes to that one number.
        c->addRecipient(QStringLiteral("회원"), QStringLiteral("010-1000-0001"), true);
        // A text of 100 characters. The check below expects an MMS-named Surem call to follow from
        // it.
        c->findChild<QPlainTextEdit *>(QStringLiteral("mmData"))->setPlainText(QString(100, u'가'));
        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                // The confirmation for a long message is answered with Send. The result window's
                // bcmdSeek opens the result page, which is the first viewer start here.
                if (w->objectName() == QLatin1String("frmSms_mms_check"))
                    button(w, "bcmdSend")->click();
                else if (w->objectName() == QLatin1String("frmSmsSendResult"))
                    button(w, "bcmdSeek")->click();
            });
            button(c.get(), "sbSend")->click();
            // The send goes on on a thread of its own; its end is awaited.
            QTRY_VERIFY_WITH_TIMEOUT(!c->isSending(), 30000);
        }
        QVERIFY(fns("surem").join(u',').contains(QStringLiteral("MMS")));
        QVERIFY(waitForViewer(1));
        // This window prepared a long message, so its result page asks for MMS.
        QVERIFY(viewerCalls().first().first().endsWith(QStringLiteral("&mode=MMS")));

        c.reset();
        // A new composer has prepared nothing, so its result page asks for SMS.
        c = composer(ComposerPage::Config);
        button(c.get(), "sbSmsResult")->click();
        QVERIFY(waitForViewer(2));
        QVERIFY(viewerCalls().at(1).first().endsWith(QStringLiteral("&mode=SMS")));
    }

    // ------------------------------------------------------------ balance

    void balance_data()
    {
        QTest::addColumn<QByteArray>("prices"); // smspay.ini
        QTest::addColumn<int>("price");         // the service's short-message price
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("message");
        // With no smspay.ini the default prices apply. Each count is the balance divided by the
        // price, rounded down: 10000/22 = 454, 10000/55 = 181, 10000/275 = 36.
        QTest::newRow("default prices") << QByteArray() << 22 << "coop01"
                                        << "      현재 남은 잔액( 10000 원)\n"
                                           "   90문자 단문 발송가능 건수 (건당   22원) : SMS 454 건\n"
                                           "1000문자 장문 발송가능 건수 (건당   55원) : LMS 181 건\n"
                                           "   이미지 장문 발송가능 건수 (건당  275원) : MMS 36 건";
        // A price of 0 gives a count of 0 rather than a division by zero. The MMS price comes from
        // the file: 10000/250 = 40.
        QTest::newRow("prices of 0") << QByteArray("[SMS_INFO]\r\nSUREM_LMS_PAY=0\r\nSUREM_MMS_PAY=250\r\n") << 0
                                     << "coop01"
                                     << "      현재 남은 잔액( 10000 원)\n"
                                        "   90문자 단문 발송가능 건수 (건당    0원) : SMS 0 건\n"
                                        "1000문자 장문 발송가능 건수 (건당    0원) : LMS 0 건\n"
                                        "   이미지 장문 발송가능 건수 (건당  250원) : MMS 40 건";
        // An id the script does not know: the service's refusal code and text are shown instead of
        // the balance.
        QTest::newRow("unknown account") << QByteArray() << 22 << "nobody"
                                         << "전송 실패\n[ Code = 73 ], 미등록 회원 또는 기본료 미납";
    }
    void balance()
    {
        QFETCH(QByteArray, prices);
        QFETCH(int, price);
        QFETCH(QString, account);
        QFETCH(QString, message);
        // The row's id is written as XID_SUREM in mode 1, and the request must send that same id.
        writeAccounts(1, "xr01", kPassword, account.toUtf8());
        if (!prices.isEmpty())
            QVERIFY(m_folder->writeFile(QStringLiteral("system/smspay.ini"), prices));
        // The script's password "x" differs from the file's kSuremPassword, and the balance is
        // still answered.
        QVERIFY(m_folder->setScript(
            "surem", QJsonObject{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "x"}, {"balance", 10000}}}}},
                                 {"price", price}}));
        auto c = composer(ComposerPage::Config);
        button(c.get(), "sbGetJangum")->click();
        // The service answers on a thread of its own.
        QTRY_COMPARE(dialogs::messages(), QStringList{message});
        const QList<QJsonObject> calls = m_folder->calls("surem", QStringLiteral("UserCashCheck"));
        QCOMPARE(calls.size(), 1);
        // The query goes out as one UserCashCheck call, carrying service 83 and the configured id.
        QCOMPARE(calls.first().value(QStringLiteral("service")).toInt(), 83);
        QCOMPARE(calls.first().value(QStringLiteral("id")).toString(), account);
        // The text page's balance button asks the same.
        dialogs::reset();
        // The text page's button reaches the same query and must give the same message.
        c->setActivePage(ComposerPage::Sms);
        button(c.get(), "sbSeekcharge")->click();
        QTRY_COMPARE(dialogs::messages(), QStringList{message});
    }

    // A slow service: the balance button returns at once, the controls that
    // reach the service stay off until the answer comes, and it is shown then.
    void balanceAnsweredAside()
    {
        writeAccounts(1, "xr01", kPassword, "coop01");
        // The service answers only after 2000 ms.
        QVERIFY(m_folder->setScript(
            "surem", QJsonObject{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "x"}, {"balance", 10000}}}}},
                                 {"delay_ms", 2000}}));
        auto c = composer(ComposerPage::Config);
        QElapsedTimer took;
        took.start();
        button(c.get(), "sbGetJangum")->click();
        // Returning in under a second shows that the query does not run on the GUI thread.
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(dialogs::messages().isEmpty());
        // While the answer is pending, the other control that queries the service is disabled, so
        // no second query can start.
        QVERIFY(!button(c.get(), "sbSeekcharge")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialogs::messages().size(), 1, 20000);
        QVERIFY2(!dialogs::messages().first().startsWith(QStringLiteral("전송 실패")), qPrintable(dialogs::messages().first()));
        // Enabled again once the answer has been shown.
        QVERIFY(button(c.get(), "sbSeekcharge")->isEnabled());
    }

    // ------------------------------------------------------------ send road

    // A Surem id without a password asks; Yes opens the dialog, and the send
    // goes on with what was saved there.
    void suremPasswordAskedOnSend()
    {
        // An id without XPWD_SUREM: the send asks first; dialogs::set_next_answer answers Yes to
        // the question.
        writeIni("SMS_CORPORATION_MODE=1\r\nXID_SUREM=coop01\r\nRTEL1=02-123-4567\r\n");
        auto c = composer(ComposerPage::Sms);
        c->addRecipient(QStringLiteral("회원"), QStringLiteral("010-1000-0001"), true);
        c->findChild<QPlainTextEdit *>(QStringLiteral("mmData"))->setPlainText(QStringLiteral("안내 문자"));
        bool dialogShown = false;
        dialogs::set_next_answer(QMessageBox::Yes);
        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                const QString name = w->objectName();
                if (name == QLatin1String("frmSmsConfig") && !dialogShown) {
                    dialogShown = true;
                    // The dialog opened from the send shows the id already in the file.
                    QCOMPARE(edit(w, "edId_surem")->text(), QStringLiteral("coop01"));
                    edit(w, "edPwd1_surem")->setText(QString::fromLatin1(kSuremPassword));
                    edit(w, "edPwd2_surem")->setText(QString::fromLatin1(kSuremPassword));
                    button(w, "bcmdSave")->click();
                } else if (name == QLatin1String("frmSms_mms_check")) {
                    button(w, "bcmdSend")->click();
                } else if (name == QLatin1String("frmSmsSendResult")) {
                    static_cast<QDialog *>(w)->reject();
                }
            });
            button(c.get(), "sbSend")->click();
            // The send goes on on a thread of its own; its end is awaited.
            QTRY_VERIFY_WITH_TIMEOUT(!c->isSending(), 30000);
        }
        QVERIFY(dialogShown);
        // The first message is the notice that asked the question; only its start is checked.
        QVERIFY(dialogs::messages().first().startsWith(QStringLiteral("환경설정이 완료 되지 않았습니다.\n (1) 문자 발송을 위한 회원가입")));
        // The script from init accepts kSuremPassword, so the saved password lets exactly one
        // SMSSend go out.
        QCOMPARE(m_folder->calls("surem", QStringLiteral("SMSSend")).size(), 1);
        // Unlike a save from the config page, a save on the send road updates the session's record
        // too.
        QCOMPARE(session_messaging_settings().XPWD_SUREM, QString::fromLatin1(kSuremPassword));

        // Cancelled with the id still set: the send goes on (and the
        // service refuses the missing password).
        writeIni("SMS_CORPORATION_MODE=1\r\nXID_SUREM=coop01\r\nRTEL1=02-123-4567\r\n");
        c = composer(ComposerPage::Sms);
        c->addRecipient(QStringLiteral("회원"), QStringLiteral("010-1000-0001"), true);
        c->findChild<QPlainTextEdit *>(QStringLiteral("mmData"))->setPlainText(QStringLiteral("안내 문자"));
        // The account's password "x" does not match the empty one that will be sent.
        QVERIFY(m_folder->setScript("surem", QJsonObject{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "x"}, {"balance", 10000}}}}}}));
        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Yes);
        // The answers are used in order: Yes opens the dialog, and Ok answers the next message
        // box.
        dialogs::set_next_answer(QMessageBox::Ok);
        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (w->objectName() == QLatin1String("frmSmsConfig"))
                    button(w, "bcmdCancel")->click();
                else if (w->objectName() == QLatin1String("frmSms_mms_check"))
                    button(w, "bcmdSend")->click();
            });
            button(c.get(), "sbSend")->click();
            // The send goes on on a thread of its own; its end is awaited.
            QTRY_VERIFY_WITH_TIMEOUT(!c->isSending(), 30000);
        }
        // The send checks the balance and tries to log in, then stops at the refusal: there is no
        // SMSSend.
        QCOMPARE(fns("surem"), (QStringList{"UserCashCheck", "UserLogin"}));

        // Cleared in the dialog: the send stops there.
        writeIni("SMS_CORPORATION_MODE=1\r\nXID_SUREM=coop01\r\nRTEL1=02-123-4567\r\n");
        c = composer(ComposerPage::Sms);
        c->addRecipient(QStringLiteral("회원"), QStringLiteral("010-1000-0001"), true);
        c->findChild<QPlainTextEdit *>(QStringLiteral("mmData"))->setPlainText(QStringLiteral("안내 문자"));
        // An empty script, so any Surem call would find no account.
        QVERIFY(m_folder->setScript("surem", QJsonObject{}));
        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Yes);
        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (w->objectName() == QLatin1String("frmSmsConfig")) {
                    edit(w, "edId_surem")->clear();
                    button(w, "bcmdSave")->click();
                } else if (w->objectName() == QLatin1String("frmSms_mms_check")) {
                    button(w, "bcmdSend")->click();
                }
            });
            button(c.get(), "sbSend")->click();
            // The send goes on on a thread of its own; its end is awaited.
            QTRY_VERIFY_WITH_TIMEOUT(!c->isSending(), 30000);
        }
        // A cleared id ends the send before any Surem call.
        QVERIFY(fns("surem").isEmpty());
    }

    // A missing Xroshot account on a send: the notice, then the settings page.
    void xroshotAccountMissingOnSend()
    {
        // XID is set without XPWD, so the fax send finds the account incomplete.
        writeIni("SMS_CORPORATION_MODE=2\r\nXID=xr01\r\n");
        auto c = composer(ComposerPage::Fax);
        bool notice = false;
        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (w->objectName() == QLatin1String("frmSmsNotRegist")) {
                    notice = true;
                    static_cast<QDialog *>(w)->reject();
                }
            });
            button(c.get(), "sbSendfax")->click();
        }
        QVERIFY(notice);
        QCOMPARE(c->activePage(), ComposerPage::Config);
        // The notice comes before any library call, so not even set_callback is logged.
        QVERIFY(fns("xroshot").isEmpty());
    }

    // The settings page in each service mode, and the dialog opened from it:
    // a save fills the callback numbers again.
    void configPage()
    {
        for (int mode : {1, 2, 3}) {
            writeAccounts(mode);
            auto c = composer(ComposerPage::Config);
            // pnSurem is hidden only in mode 2, and pnXroshot only in mode 1.
            QCOMPARE(c->findChild<QWidget *>(QStringLiteral("pnSurem"))->isVisible(), mode != 2);
            QCOMPARE(c->findChild<QWidget *>(QStringLiteral("pnXroshot"))->isVisible(), mode != 1);
            QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsConfig_mode%1.png").arg(mode)));
        }
        writeAccounts(3);
        auto c = composer(ComposerPage::Config);
        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (w->objectName() == QLatin1String("frmSmsConfig")) {
                    edit(w, "edRtel2")->setText(QStringLiteral("031-777-8888"));
                    button(w, "bcmdSave")->click();
                }
            });
            // sbSmsInfo opens the dialog as a modal window; the answerer fills RTEL2 and saves it.
            button(c.get(), "sbSmsInfo")->click();
        }
        auto *cbSendtel = c->findChild<QComboBox *>(QStringLiteral("cbSendtel"));
        QVERIFY(cbSendtel);
        // RTEL1 from writeAccounts plus the newly saved RTEL2: two numbers, the new one second.
        // This shows the save refilled the list.
        QCOMPARE(cbSendtel->count(), 2);
        QCOMPARE(cbSendtel->itemText(1), QStringLiteral("031-777-8888"));
    }
};

// QTEST_MAIN gives the QApplication that the dialog, the composer and the focus checks need.
QTEST_MAIN(TestSmsConfig)
#include "tst_sms_config.moc"
