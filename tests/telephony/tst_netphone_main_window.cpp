#include "netphone_peer.h"

#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "shell/main_window.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/telephony_state.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_steps.h"
#include "telephony/windows/cti_config_command.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace quorvic;

// The network telephone in the main window, started by the telephony steps
// from the settings file the way the program starts it: the connect step
// 3 s after the first showing registers, the state line shows it, the
// telephone's calls reach the call events and the recorder, closing stops
// the link.
class TestNetPhoneMainWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;

    bool writeCtiIni(int port, int kind = 13, int autorun = 1)
    {
        return m_home->writeFile(QStringLiteral("system/cti.ini"),
                                 QStringLiteral("[CTI_INFO]\r\ndevice_offset=%2\r\nautorun=%3\r\n"
                                                "cti_keyphoneno=2001\r\n"
                                                "[MOIMSTONE_INFO]\r\nvoip_moimstone_ip=127.0.0.10\r\n"
                                                "voip_moimstone_port=%1\r\nvoip_moimstone_password=s3cret\r\n"
                                                "voip_moimstone_vol_rington=3\r\n")
                                     .arg(port)
                                     .arg(kind)
                                     .arg(autorun)
                                     .toUtf8());
    }
    // The telephony settings command, left with "취소": the links stop and
    // start again from the settings file.
    static void restartFromSettingsDialog(MainWindow &w)
    {
        bool seen = false;
        qtest::ModalAnswerer answer([&](QWidget *dialog) {
            if (dialog->objectName() != QLatin1String("frmCtiConfig") || seen)
                return;
            seen = true;
            dialog->findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
        });
        open_cti_config(w);
        QVERIFY(seen);
    }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        // As the program registers them: the settings command's step lays
        // the panel out and starts the telephony.
        register_cti_config_commands();
        register_telephony_steps();
    }
    void cleanupTestCase()
    {
        clear_main_window_steps();
        m_dm.close();
    }

    void registersFromTheSettingsFile()
    {
        qtest::NetPhonePeer phone({QStringLiteral("--password"), QStringLiteral("s3cret")});
        QVERIFY(phone.ok());
        // The state line keeps the registration: the settings' answers stay out.
        QVERIFY(phone.command(QStringLiteral("drop SET_CFG -1")));
        QVERIFY(writeCtiIni(phone.port()));

        MainWindow w;
        w.setQuitOnClose(false);
        w.setCloseWithoutAsking(true);
        w.phone_config_pending = 1; // the telephony settings were saved
        TelephonyState &state = telephony_state(*m_dm);
        // The telephone has its own loopback address on the same port.
        network_phone(w, state).setLocalAddress(QHostAddress(QStringLiteral("127.0.0.1")));
        w.resize(1100, 700);
        w.show();

        PhoneLink *link = find_network_phone(w);
        QVERIFY(link);
        QCOMPARE(state.cti.device_offset, 13);
        QVERIFY(state.mtUTPOpen);
        QVERIFY(!link->serverActive()); // connected by the one-shot step
        QVERIFY(phone.waitForReceived(QStringLiteral("REGISTER"), 2, 8000));
        QVERIFY(phone.waitForReceived(QStringLiteral("SET_CFG"), 7));
        QCOMPARE(phone.received(QStringLiteral("SET_CFG")).first()[QStringLiteral("dial")], QStringLiteral("3"));
        QCOMPARE(int(w.phone_config_pending), 0);

        auto *labState = w.findChild<QLabel *>(QStringLiteral("labState"));
        auto *labSubcmd = w.findChild<QLabel *>(QStringLiteral("labSubcmd"));
        QVERIFY(labState && labSubcmd);
        QCOMPARE(labState->text(), QStringLiteral("전화기 등록 완료"));
        QCOMPARE(labSubcmd->text(), QString());
        QVERIFY(qtest::save_shot(&w, QStringLiteral("netphone_registered.png")));

        // A telephone request shows its sub-command as the title; the call
        // events explain a notification they don't know as such.
        QVERIFY(phone.command(QStringLiteral("request NOTIFY RING")));
        QTRY_COMPARE_WITH_TIMEOUT(labSubcmd->text(), QStringLiteral("RING"), 5000);
        QCOMPARE(labState->text(), QStringLiteral("알수 없는 명령어 ...."));

        // The telephone's calls reach the call events: a ringing call is
        // announced on the state line.
        QVERIFY(w.findChild<QTimer *>(QStringLiteral("timeAutorecording")));
        QVERIFY(phone.command(QStringLiteral("event INVITE RECEIVE dial=01012345678 callid=WIRED-000001")));
        QTRY_COMPARE_WITH_TIMEOUT(labSubcmd->text(), QStringLiteral("Ring ..."), 5000);
        QCOMPARE(labState->text(), QStringLiteral("전화가 걸려 왔습니다."));
        QCOMPARE(state.phoneSession.incoming.id, QStringLiteral("WIRED-000001"));
        QVERIFY(qtest::save_shot(&w, QStringLiteral("netphone_ringing.png")));

        // Talk with automatic recording: after the skip time the recorder
        // asks the telephone for the voice on the control port + 5; the
        // hang-up stops it.
        state.cti.auto_recording = 1;
        state.cti.cti_use_record = 1;
        state.cti.voip_moimstone_auto_recording_skiptime = QStringLiteral("0.2");
        QVERIFY(phone.command(QStringLiteral("event NOTIFY TALK dial=01012345678 callid=WIRED-000001")));
        QVERIFY(phone.waitForReceived(QStringLiteral("RECORD"), 1, 10000));
        QCOMPARE(phone.received(QStringLiteral("RECORD")).first()[QStringLiteral("sub")],
                 QString::number(phone.port() + 5));
        QVERIFY(phone.command(QStringLiteral("event NOTIFY DISCONNECT dial=01012345678 callid=WIRED-000001")));
        QVERIFY(phone.waitForReceived(QStringLiteral("RECORD"), 2, 10000));
        QCOMPARE(phone.received(QStringLiteral("RECORD")).last()[QStringLiteral("sub")], QStringLiteral("0"));

        w.close();
        QVERIFY(!link->serverActive());
        QVERIFY(!link->clientActive());
    }

    // Without autorun the telephone is never connected; the settings
    // dialog's restart connects it once the file says so, and a restart with
    // another device kind takes it down, leaving the shared connect timer to
    // that kind.
    void followsAutorunAndTheSettingsDialog()
    {
        qtest::NetPhonePeer phone({QStringLiteral("--password"), QStringLiteral("s3cret")});
        QVERIFY(phone.ok());
        QVERIFY(writeCtiIni(phone.port(), 13, 0));
        MainWindow w;
        w.setQuitOnClose(false);
        w.setCloseWithoutAsking(true);
        TelephonyState &state = telephony_state(*m_dm);
        network_phone(w, state).setLocalAddress(QHostAddress(QStringLiteral("127.0.0.1")));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        MainTelephony &tel = main_telephony(w);
        QVERIFY(!tel.connectTimer()->isActive());
        tel.timeCtiConnectingTimer(); // the connect step, run anyway
        PhoneLink *link = find_network_phone(w);
        QVERIFY(link);
        QVERIFY(!link->serverActive());

        // Switched on in the settings: no restart of the program needed.
        QVERIFY(writeCtiIni(phone.port(), 13, 1));
        restartFromSettingsDialog(w);
        QVERIFY(phone.waitForReceived(QStringLiteral("REGISTER"), 2, 10000));
        QTRY_VERIFY(link->serverActive());

        // Another device kind: the link goes down at once and the connect
        // timer's next run is that kind's alone.
        QVERIFY(writeCtiIni(phone.port(), 16, 1));
        restartFromSettingsDialog(w);
        QVERIFY(!link->serverActive());
        QVERIFY(!link->clientActive());
        QSignalSpy fired(tel.connectTimer(), &QTimer::timeout);
        tel.connectTimer()->start(0);
        QVERIFY(fired.wait(5000));
        QVERIFY(!link->serverActive());
        w.close();
    }
};

QTEST_MAIN(TestNetPhoneMainWindow)
#include "tst_netphone_main_window.moc"
