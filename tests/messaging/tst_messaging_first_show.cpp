/*
 * Shows a MainWindow over a temporary program folder and checks when and how messaging settings
 * reach the data module. The test writes smsclient.ini and smspay.ini, registers the messaging
 * steps plus a probe at the FirstShowTelephonySettings step, and compares the module's record
 * before and after the showing. The stored result -67 must raise a frmSmsAutoResult notice, which
 * the answerer reads and closes so the showing can finish. The probe and the window steps share
 * global registration, so they are cleared before and after.
 */
#include "data/data_module.h"
#include "messaging/messaging_state.h"
#include "shell/main_window.h"
#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"

#include <QLabel>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quorvic;

// The main window's first showing reads the messaging settings into the data
// module, before the telephony settings are read.
class TestMessagingFirstShow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // Per-user values go to a folder of this test, not the user's own.
        QVERIFY(m_config.isValid());
        // Set in initTestCase so the redirect is in place before anything in the run reads
        // per-user settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void settingsReadAtFirstShowing()
    {
        qtest::TempProgramFolder home;
        QVERIFY(home.isValid());
        QVERIFY(home.writeFile(QStringLiteral("system/smsclient.ini"),
                               "[EMAIL_INFO]\r\nXID=kt_coop\r\nRTEL1=02-123-4567\r\n"
                               "[SMS_URLCALLBACK_INFO]\r\nautosend_callafter=1\r\nautosend_firstcall=0\r\n"));
        QVERIFY(home.writeFile(QStringLiteral("system/smspay.ini"),
                               "[SMS_INFO]\r\nSUREM_PAY=19\r\nautosend_last_result=-67\r\n"
                               "autosend_last_result_doc=잔액 부족\r\n"));
        // Clearing first means only the steps registered here run; clearing again at the end drops
        // the probe, whose lambda holds a reference to a local of this function.
        clear_main_window_steps();
        register_messaging_steps();
        QString seenByTelephony;
        // The probe reads through DataModule::instance() rather than dm, so it sees whatever
        // record the window fills by the time the telephony step runs.
        register_main_window_step(FirstShowTelephonySettings, [&seenByTelephony](MainWindow &) {
            seenByTelephony = messaging_settings(*DataModule::instance()).XID;
        });

        DataModule dm;
        QCOMPARE(messaging_settings(dm), MessagingSettings()); // defaults until the window shows
        // The stored failure brings its notice later in the same showing.
        QString noticeCode;
        // Only the widget named frmSmsAutoResult is handled; any other widget is left alone.
        qtest::ModalAnswerer answer([&noticeCode](QWidget *w) {
            if (w->objectName() != QLatin1String("frmSmsAutoResult"))
                return;
            noticeCode = w->findChild<QLabel *>(QStringLiteral("labCode"))->text();
            // Closing the notice lets the rest of the showing go on.
            w->close();
        });
        {
            // The inner scope destroys the window before the checks below, so they show that the
            // record lives on in dm after the window is gone.
            MainWindow window;
            window.setQuitOnClose(false);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // QTRY_COMPARE keeps the event loop running until the notice has been answered.
            QTRY_COMPARE(noticeCode, QStringLiteral("-67"));
        }
        const MessagingSettings &s = messaging_settings(dm);
        QCOMPARE(s.XID, QStringLiteral("kt_coop"));
        // Only XID is set, so the mode is derived as Xroshot, matching the "Xroshot id only" row
        // of the settings test.
        QCOMPARE(s.providerMode(), ProviderMode::Xroshot);
        QCOMPARE(s.RTEL1, QStringLiteral("02-123-4567"));
        QCOMPARE(s.autosend_callafter.on, quint8(1));
        QCOMPARE(s.autosend_firstcall, quint8(0));
        QCOMPARE(s.SUREM_PAY, 19);
        QCOMPARE(s.autosend_last_result, -67);
        QCOMPARE(s.autosend_last_result_doc, QStringLiteral("잔액 부족"));
        // The counter reads as 1 after the settings are read.
        QCOMPARE(s.sendCounter, 1);
        QCOMPARE(seenByTelephony, QStringLiteral("kt_coop"));
        // One record for the whole session.
        QCOMPARE(&messaging_settings(dm), &s);
        clear_main_window_steps();
    }
};

// QTEST_MAIN, because the test creates and shows widgets.
QTEST_MAIN(TestMessagingFirstShow)
#include "tst_messaging_first_show.moc"
