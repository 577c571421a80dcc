// The eight dialogs around a send: their texts, result fields (also when
// closed with the close box), the progress window's place, the totals
// dialog that doesn't take the focus, and the help page started in a stub
// viewer that records its argument.
#include "messaging/windows/balance_dialog.h"
#include "messaging/windows/callback_help.h"
#include "messaging/windows/callback_number_notice.h"
#include "messaging/windows/found_numbers_dialog.h"
#include "messaging/windows/send_progress.h"
#include "messaging/windows/send_rules_dialog.h"
#include "messaging/windows/send_target_dialog.h"
#include "messaging/windows/send_totals_dialog.h"
#include "messaging/windows/settings_missing_notice.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/widget_lookup.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace quorvic;

namespace {

using DialogMaker = std::function<QDialog *()>;
using ResultReader = std::function<int(QDialog *)>;

// A stub document viewer: writes its arguments, one a line, to PageLens.args.
bool write_viewer_stub(const qtest::TempProgramFolder &home)
{
    // The stub empties a .part file, appends each argument on its own line, then renames it. The
    // finished file therefore appears in one step, so viewer_args never reads a half-written list.
    const QByteArray out = home.path().toUtf8() + "/PageLens.args";
    const QByteArray script = "#!/bin/sh\n: > \"" + out + ".part\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \""
                              + out + ".part\"; done\nmv \"" + out + ".part\" \"" + out + "\"\n";
    // The stub takes the file name the dialogs start from the program folder.
    // missingViewerIsReported removes it to provoke the error.
    if (!home.writeFile(QStringLiteral("PageLens.exe"), script))
        return false;
    // The owner execute bit lets the system run the script through its #! line. Failure here, like
    // failure of the write above, makes the whole setup return false.
    return QFile::setPermissions(home.filePath(QStringLiteral("PageLens.exe")),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Starting the viewer does not wait for it to finish, so this polls every 20 ms for up to 30
// seconds. If the file never appears, the open fails and the result is nullopt. SkipEmptyParts
// drops the empty piece after the last line break.
std::optional<QStringList> viewer_args(const qtest::TempProgramFolder &home)
{
    const QString path = home.filePath(QStringLiteral("PageLens.args"));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < 30000)
        QTest::qWait(20);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Runs the dialog modally; once it shows, `act` closes it one way or another.
void run_modal(QDialog *dialog, const std::function<void(QDialog *)> &act)
{
    // A zero-time single shot fires only once exec's event loop runs, so the dialog is already
    // shown when act closes it. Using the dialog as context ties the call to the dialog's
    // lifetime.
    QTimer::singleShot(0, dialog, [dialog, act] {
        QVERIFY(dialog->isVisible());
        act(dialog);
    });
    // exec blocks until act has closed the dialog.
    dialog->exec();
}

} // namespace

// Registering the std::function aliases lets them serve as QTest data columns.
Q_DECLARE_METATYPE(DialogMaker)
Q_DECLARE_METATYPE(ResultReader)

class TestSendDialogs : public QObject
{
    Q_OBJECT

    qtest::TempProgramFolder m_home;

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }
    // Resets the dialogs helper and deletes any arguments file left by an earlier test, so
    // viewer_args only sees a run started by the current test.
    void init()
    {
        dialogs::reset();
        QFile::remove(m_home.filePath(QStringLiteral("PageLens.args")));
    }

    void results_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<ResultReader>("read");
        // An empty name means d->close() is used instead of a button, as the title-bar close box
        // would.
        QTest::addColumn<QString>("button"); // empty: the close box
        QTest::addColumn<int>("expected");
        const DialogMaker target = [] { return new SendTargetDialog; };
        const ResultReader targetResult = [](QDialog *d) { return static_cast<SendTargetDialog *>(d)->resultFlag(); };
        const DialogMaker found = [] { return new FoundNumbersDialog; };
        const ResultReader foundResult = [](QDialog *d) { return static_cast<FoundNumbersDialog *>(d)->resultFlag(); };
        const DialogMaker totals = [] { return new SendTotalsDialog; };
        const ResultReader totalsResult = [](QDialog *d) { return static_cast<SendTotalsDialog *>(d)->resultFlag(); };
        const DialogMaker rules = [] { return new SendRulesDialog; };
        // This reader casts to int because the rules dialog's resultFlag is a quint8, as the
        // comparison in helpPageInTheViewer shows.
        const ResultReader rulesResult = [](QDialog *d) { return int(static_cast<SendRulesDialog *>(d)->resultFlag()); };

        QTest::newRow("target: close box") << target << targetResult << "" << 0;
        QTest::newRow("target: 보내기") << target << targetResult << "bcmdStart" << 1;
        QTest::newRow("target: 취소") << target << targetResult << "bcmdCancel" << 0;
        // For the found-numbers dialog, the close box and cancel both leave -1; only the register
        // button gives 0.
        QTest::newRow("found numbers: close box") << found << foundResult << "" << -1;
        QTest::newRow("found numbers: 등록") << found << foundResult << "bcmdSend" << 0;
        QTest::newRow("found numbers: 취소") << found << foundResult << "bcmdCancel" << -1;
        QTest::newRow("totals: close box") << totals << totalsResult << "" << -1;
        // For the totals dialog, its own close button leaves -1 just like the close box; only the
        // results-lookup button gives 1.
        QTest::newRow("totals: 닫기") << totals << totalsResult << "bcmdClose" << -1;
        QTest::newRow("totals: 전송 결과 조회") << totals << totalsResult << "bcmdSeek" << 1;
        QTest::newRow("rules: close box") << rules << rulesResult << "" << 0;
        QTest::newRow("rules: confirm") << rules << rulesResult << "bcmdSend" << 1;
        QTest::newRow("rules: 취소") << rules << rulesResult << "bcmdClose" << 0;
    }
    void results()
    {
        QFETCH(DialogMaker, make);
        QFETCH(ResultReader, read);
        QFETCH(QString, button);
        QFETCH(int, expected);
        // Made on the heap by the row's maker and owned here, so each row gets a fresh dialog.
        std::unique_ptr<QDialog> dialog(make());
        run_modal(dialog.get(), [button](QDialog *d) {
            if (button.isEmpty())
                d->close();
            else
                d->findChild<QPushButton *>(button)->click();
        });
        // However it was closed, the dialog must be hidden once exec returns, and only then is its
        // flag read.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(read(dialog.get()), expected);
    }

    void targetDialog()
    {
        SendTargetDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("frmSmsmode"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("대상 선택"));
        // Before any choice, both the result flag and the send mode read 0.
        QCOMPARE(dialog.resultFlag(), 0);
        QCOMPARE(dialog.sendMode(), 0);
        auto *cbAfter = qtest::child<QCheckBox>(&dialog, "cbAfter");
        QCOMPARE(cbAfter->text(), QStringLiteral("현재 위치 부터 나머지 자료에 대해서만 적용"));
        QCOMPARE(qtest::child<QRadioButton>(&dialog, "rgSendmode_1")->text(), QStringLiteral("(☞) 표시된 자료만"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // The marked rows keep "from the current row on"; choosing the
        // selected rows unticks it.
        cbAfter->setChecked(true);
        // Choosing item 1 (the marked rows) keeps the from-current-row tick.
        qtest::child<QRadioButton>(&dialog, "rgSendmode_1")->click();
        QCOMPARE(dialog.sendMode(), 1);
        QVERIFY(cbAfter->isChecked());
        // Choosing item 2 switches the mode to 2 and clears the tick.
        qtest::child<QRadioButton>(&dialog, "rgSendmode_2")->click();
        QCOMPARE(dialog.sendMode(), 2);
        QVERIFY(!cbAfter->isChecked());
        QVERIFY(!dialog.fromCurrentRow());
        // Ticked again while item 2 stands, it stays as the user set it.
        cbAfter->setChecked(true);
        QVERIFY(dialog.fromCurrentRow());
        QVERIFY(qtest::save_shot(&dialog, QStringLiteral("frmSmsmode.png")));
    }

    void foundNumbersDialog()
    {
        FoundNumbersDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("문자발송 전화번호 등록"));
        auto *cbHome = qtest::child<QCheckBox>(&dialog, "cbHome");
        QCOMPARE(cbHome->text(), QStringLiteral("집 전화 번호에 휴대폰 번호가 입력된 경우 함께 전송"));
        // The check boxes are set inside the modal loop, and the flags are read only after exec
        // returns.
        run_modal(&dialog, [](QDialog *d) {
            d->findChild<QCheckBox *>(QStringLiteral("cbAfter"))->setChecked(true);
            d->findChild<QCheckBox *>(QStringLiteral("cbHome"))->setChecked(true);
            QVERIFY(qtest::save_shot(d, QStringLiteral("frmSmsSend_mode.png")));
            d->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
        });
        QCOMPARE(dialog.resultFlag(), 0);
        QVERIFY(dialog.fromCurrentRow());
        QVERIFY(dialog.withHomeNumbers());
        // Shown again, it starts from -1.
        run_modal(&dialog, [](QDialog *d) { d->close(); });
        QCOMPARE(dialog.resultFlag(), -1);
    }

    // Wherever its opener stands, the progress window's right and bottom
    // edges lie on those of the screen's work area.
    void progressAtBottomRight_data()
    {
        QTest::addColumn<QPoint>("openerAt");
        QTest::newRow("top left") << QPoint(0, 0);
        QTest::newRow("middle") << QPoint(300, 200);
        // (-1, -1) stands for no opener, so the progress window gets a null parent.
        QTest::newRow("no opener") << QPoint(-1, -1);
    }
    void progressAtBottomRight()
    {
        QFETCH(QPoint, openerAt);
        QWidget opener;
        opener.resize(900, 640);
        // The opener is moved and shown only when one is wanted, so the window's place cannot
        // follow the opener.
        if (openerAt.x() >= 0) {
            opener.move(openerAt);
            opener.show();
        }
        SendProgress progress(openerAt.x() >= 0 ? &opener : nullptr);
        QCOMPARE(progress.objectName(), QStringLiteral("frmSmsSending"));
        QCOMPARE(progress.windowTitle(), QStringLiteral("자료전송중 ..."));
        QCOMPARE(progress.labSendname()->text(), QStringLiteral("전송 준비중"));
        QVERIFY(progress.labCallback()->text().isEmpty());
        QCOMPARE(progress.pbIng()->value(), 0);
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        // The window is shown with show() and must not be modal.
        QVERIFY(!progress.isModal());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Frame geometry includes the window decorations. right() and bottom() are the last pixels
        // inside, so both edges must coincide with the primary screen's available area.
        QCOMPARE(progress.frameGeometry().right(), area.right());
        QCOMPARE(progress.frameGeometry().bottom(), area.bottom());
        // Fills the labels as a send in progress would: a maximum of 2 and a value of 1 draws the
        // bar half full for the screenshot.
        progress.lab()->setText(QStringLiteral("SMS 문자 발송"));
        progress.labState()->setText(QStringLiteral("[1~2] / 2"));
        progress.labSendname()->setText(QStringLiteral("홍길동    :010-1234-5678"));
        progress.pbIng()->setMaximum(2);
        progress.pbIng()->setValue(1);
        QVERIFY(qtest::save_shot(&progress, QStringLiteral("frmSmsSending.png")));
    }

    void totalsStayOnTopWithoutFocus()
    {
        // A window with a focused line edit is made active first, so the totals dialog can be
        // checked for leaving that focus alone.
        QWidget worker;
        auto *edit = new QLineEdit(&worker);
        edit->setFocus();
        worker.show();
        worker.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&worker));

        SendTotalsDialog totals;
        QCOMPARE(totals.windowTitle(), QStringLiteral("확인"));
        // The dialog must stay on top and have the show-without-activating attribute.
        QVERIFY(totals.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(totals.testAttribute(Qt::WA_ShowWithoutActivating));
        // The three count labels read "0" until setTotals is called.
        for (const char *name : {"labTotal", "labSend_true", "labSend_false"})
            QCOMPARE(qtest::child<QLabel>(&totals, name)->text(), QStringLiteral("0"));
        QCOMPARE(totals.resultFlag(), -1);
        // The third value, 2, is what labSendFalse shows.
        totals.setTotals(12, 10, 2);
        totals.show();
        QVERIFY(QTest::qWaitForWindowExposed(&totals));
        // Shown without a modal loop it leaves the worker's focus alone (the
        // offscreen platform activates every window it shows; a window
        // system such as Xvfb doesn't).
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            QTest::qWait(200); // a wrongly requested activation would arrive meanwhile
            QCOMPARE(QApplication::activeWindow(), &worker);
            QVERIFY(edit->hasFocus());
        }
        QCOMPARE(totals.labSendFalse()->text(), QStringLiteral("2"));
        QVERIFY(qtest::save_shot(&totals, QStringLiteral("frmSmsSendResult.png")));
    }

    void noticesAndBalance()
    {
        BalanceDialog balance;
        QCOMPARE(balance.objectName(), QStringLiteral("frmSmsCharge"));
        QCOMPARE(balance.windowTitle(), QStringLiteral("잔액충전이 필요합니다."));
        // The labels are filled by the test with worked figures: 10 sends at 22 each make 220, and
        // 220 minus the remaining 100 leaves 120 to charge.
        balance.labJangum()->setText(QStringLiteral("현재 남은 잔액은 100 원 이며"));
        balance.labNeed()->setText(QStringLiteral("문자 발송에 필요한 금액은 = 220 원 입니다."));
        balance.labCal()->setText(QStringLiteral("( 총 발송건수 10 건 * 22 원 = 220 원 )."));
        balance.labChange()->setText(QStringLiteral("발송을 위해서는 잔액 충전( 120 원 )이 필요합니다."));
        QCOMPARE(qtest::child<QPushButton>(&balance, "bcmdClose")->text(), QStringLiteral("확인"));
        balance.show();
        QVERIFY(qtest::save_shot(&balance, QStringLiteral("frmSmsCharge.png")));
        // The confirm button, named bcmdClose, hides the dialog.
        qtest::child<QPushButton>(&balance, "bcmdClose")->click();
        QVERIFY(!balance.isVisible());

        SettingsMissingNotice missing;
        QCOMPARE(missing.objectName(), QStringLiteral("frmSmsNotRegist"));
        QCOMPARE(missing.windowTitle(), QStringLiteral("MMS 발송 정보"));
        // The label text holds two literal line breaks, so the notice shows three lines.
        QCOMPARE(qtest::child<QLabel>(&missing, "Label1")->text(),
                 QStringLiteral("MMS (문자/이미지/팩스/설문] 발송을 위한 \n환경설정이 되어 있지 않습니다.\n"
                                "환경설정을 완료 후 사용해 주세요 !."));
        missing.show();
        QVERIFY(qtest::save_shot(&missing, QStringLiteral("frmSmsNotRegist.png")));

        SendRulesDialog rules;
        QCOMPARE(rules.objectName(), QStringLiteral("frmSms_mms_check"));
        QCOMPARE(qtest::child<QPushButton>(&rules, "bcmdSend")->text(),
                 QStringLiteral("주의 사항 확인 했으며 문자 발송을 시작합니다."));
        rules.show();
        QVERIFY(qtest::save_shot(&rules, QStringLiteral("frmSms_mms_check.png")));

        CallbackNumberNotice notice;
        QCOMPARE(notice.objectName(), QStringLiteral("frmSms_callbacknum_check"));
        QCOMPARE(notice.windowTitle(), QStringLiteral("문자발송"));
        notice.show();
        QVERIFY(qtest::save_shot(&notice, QStringLiteral("frmSms_callbacknum_check.png")));
    }

    // The help buttons start the viewer of the program folder with
    // "url:<page>" as one argument; the rules dialog stays open, the notice
    // closes.
    void helpPageInTheViewer()
    {
        QVERIFY(write_viewer_stub(m_home));
        // The viewer must receive exactly one argument: "url:" followed by the whole help address,
        // with an http scheme and the fixed page path.
        const QString expected = QStringLiteral("url:") + callback_help_address();
        QVERIFY(expected.startsWith(QStringLiteral("url:http")));
        QVERIFY(expected.endsWith(QStringLiteral("/etc_html/smsinfo/sms_sendtel_regist.htm")));

        SendRulesDialog rules;
        rules.show();
        qtest::child<QPushButton>(&rules, "sbCallbacknum_info")->click();
        std::optional<QStringList> args = viewer_args(m_home);
        QVERIFY(args);
        // The whole address arrives as one argument, not split at any character.
        QCOMPARE(*args, QStringList{expected});
        QVERIFY(rules.isVisible());
        // The help button neither closes the rules dialog nor touches its result flag.
        QCOMPARE(rules.resultFlag(), quint8(0));

        // Removing the first run's file makes the next wait see only the notice's run.
        QFile::remove(m_home.filePath(QStringLiteral("PageLens.args")));
        CallbackNumberNotice notice;
        notice.show();
        qtest::child<QPushButton>(&notice, "sbCallbacknum_info")->click();
        args = viewer_args(m_home);
        QVERIFY(args);
        QCOMPARE(*args, QStringList{expected});
        // Unlike the rules dialog, the notice closes itself after starting the viewer.
        QVERIFY(!notice.isVisible());
        // When the viewer is found, no message box is recorded.
        QVERIFY(dialogs::messages().isEmpty());
    }

    void missingViewerIsReported()
    {
        // QtTest runs the slots in declaration order, so the stub written by the previous test is
        // deleted here to make the viewer missing.
        QFile::remove(m_home.filePath(QStringLiteral("PageLens.exe")));
        // Queues the answer for the message box so it returns Ok without waiting for a click.
        dialogs::set_next_answer(QMessageBox::Ok);
        SendRulesDialog rules;
        rules.show();
        qtest::child<QPushButton>(&rules, "sbCallbacknum_info")->click();
        // The recorded message must start by naming the missing program. The rules dialog stays
        // open after the error.
        QVERIFY(dialogs::last_message().startsWith(QStringLiteral("PageLens.exe 프로그램을 찾을 수 없습니다.")));
        QVERIFY(rules.isVisible());
    }
};

// QTEST_MAIN with a full application, since these tests create and show widgets.
QTEST_MAIN(TestSendDialogs)
#include "tst_send_dialogs.moc"
