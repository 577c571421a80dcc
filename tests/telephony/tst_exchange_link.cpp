#include "ami_server_peer.h"

#include "support/dm_fixture.h"
#include "support/held_resolver.h"
#include "support/screenshots.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/exchange_link.h"
#include "telephony/exchange_steps.h"
#include "telephony/incoming_call.h"
#include "telephony/main_telephony.h"
#include "telephony/phone_list.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "telephony/windows/dial_window.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

const QString kUser = QStringLiteral("quorvic");
const QString kSecret = QStringLiteral("s3cr#t-Pw");

int visible_popups()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if ((w->objectName() == QLatin1String("frmCtiViewManinfo")
             || w->objectName() == QLatin1String("frmCtiViewNoManinfo"))
            && w->isVisible())
            ++n;
    return n;
}

// The header lines of an action, lower-cased keys.
QStringList action_keys(const QByteArray &action)
{
    QStringList keys;
    for (const QByteArray &line : action.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.isEmpty())
            keys << QString::fromUtf8(l.left(l.indexOf(':'))).toLower();
    }
    return keys;
}

} // namespace

// The IP exchange's manager interface over loopback with the simulated
// exchange and a real database: the login on the banner, incoming calls to
// the own extension, outgoing calls, call states, recording by Monitor and
// StopMonitor, dialling by Originate, the traffic log and reconnecting.
class TestExchangeLink : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<qtest::AmiServerPeer> m_pbx;
    std::unique_ptr<qtest::MemberListStub> m_list;

    TelephonyState &state() { return telephony_state(*m_dm); }
    ExchangeLink &link() { return exchange_link(*m_w); }
    QString stateText() { return m_w->labState()->text(); }

    QString rowValue(const QString &column, const QString &callersid)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT %1 FROM cti WHERE CALLERSID = ?").arg(column));
        q.addBindValue(callersid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    int rows()
    {
        QSqlQuery q(m_db.db());
        return q.exec(QStringLiteral("SELECT count(*) FROM cti")) && q.next() ? q.value(0).toInt() : -1;
    }
    // Connected and logged in with the given secret; the login's outcome is
    // left to the caller when expectAccepted is false.
    bool connectPbx(const QString &secret = kSecret, bool expectAccepted = true)
    {
        CtiSettings &cti = state().cti;
        cti.cti_mypbx_pwd = secret;
        const int before = m_pbx->actions().size();
        link().connectPbx();
        if (!m_pbx->waitForActions(before + 1))
            return false;
        return !expectAccepted || QTest::qWaitFor([&] { return link().loggedIn(); }, 10000);
    }
    bool ownSlotFree()
    {
        for (const ExtensionSlot &s : link().extensionSlots())
            if (s.key == QLatin1String("201") && !s.cleared())
                return false;
        return true;
    }
    bool send(const QString &cmd) { return m_pbx->command(cmd); }
    // A trunk call from 02-1234-5678 on the trunk line 070-1234-5678 ringing
    // at the own extension 201.
    bool trunkCallRings(const QString &uid = QStringLiteral("1700.1"))
    {
        const QString uid2 = uid + QStringLiteral("1");
        return send(QStringLiteral("event Newchannel chan=SIP/trunk-00000001 uid=%1 cid=0212345678 exten=07012345678 "
                                   "context=from-trunk").arg(uid))
               && send(QStringLiteral("event Dial sub=Begin chan=SIP/trunk-00000001 dest=%3 "
                                      "cid=0212345678 uid=%1 destuid=%2 dialstring=201").arg(uid, uid2, m_own));
    }
    bool trunkCallAnswered(const QString &uid = QStringLiteral("1700.1"))
    {
        const QString uid2 = uid + QStringLiteral("1");
        return send(QStringLiteral("event Bridge state=Link ch1=SIP/trunk-00000001 ch2=%3 "
                                   "uid1=%1 uid2=%2 cid1=0212345678 cid2=201").arg(uid, uid2, m_own));
    }
    bool trunkDialEnd(const QString &status, const QString &uid = QStringLiteral("1700.1"))
    {
        const QString uid2 = uid + QStringLiteral("1");
        return send(QStringLiteral("event Dial sub=End chan=SIP/trunk-00000001 dest=%4 uid=%1 "
                                   "destuid=%2 dialstring=201 status=%3").arg(uid, uid2, status, m_own));
    }
    // The own extension's channel in the calls above.
    QString m_own = QStringLiteral("SIP/201-00000002");

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        register_telephony_steps();
        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        main_telephony(*m_w);
    }
    void cleanupTestCase()
    {
        qtest::close_caller_popups();
        m_pbx.reset();
        m_list.reset();
        m_w.reset();
        m_dm.close();
    }
    void init()
    {
        Clock::clearOverride();
        m_own = QStringLiteral("SIP/201-00000002");
        // Shown first: the first showing loads the settings file over what
        // the test sets.
        m_w->show();
        CtiSettings &cti = state().cti;
        cti.device_offset = 16;
        cti.autorun = 1;
        cti.is_autoip = 0;
        cti.cti_popup_mode = 1;
        cti.maninfo_mode = 0;
        cti.is_info_save = 1;
        cti.cti_is_in2in_skip = 0;
        cti.cti_recall_popup = 0;
        cti.cti_keyphone_cid_mode = 1;
        cti.auto_recording = 0;
        cti.cti_is_rec_downpath = 0;
        cti.view_time = 0;
        cti.cti_keyphoneno = QStringLiteral("201");
        cti.cti_mypbx_ip = QStringLiteral("127.0.0.1");
        cti.cti_mypbx_id = kUser;
        PhoneListEntry trunk;
        trunk.PHONENUM = QStringLiteral("070)1234-5678");
        trunk.TITLE = QStringLiteral("대표번호");
        state().phoneList = {trunk};
        m_list = std::make_unique<qtest::MemberListStub>();
        m_dm->forms().frmListdata = m_list.get();
        m_pbx = std::make_unique<qtest::AmiServerPeer>(kUser, kSecret);
        QVERIFY(m_pbx->ok());
        cti.cti_mypbx_port = m_pbx->port();
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM cti")));
        dialogs::reset();
        main_telephony(*m_w).layoutCallerPanel();
    }
    void cleanup()
    {
        // The own extension's slot holds a call until its channel hangs up:
        // every call a test left up is hung up, so the next test's calls ring.
        if (link().loggedIn()) {
            for (const char *channel : {"00000002", "00000006", "00000032"})
                QVERIFY(send(QStringLiteral("event Hangup chan=SIP/201-%1").arg(QLatin1String(channel))));
            QVERIFY(send(QStringLiteral("event Hangup chan=") + m_own));
            QTRY_VERIFY(ownSlotFree());
        }
        main_telephony(*m_w).stopTelephony();
        qtest::close_caller_popups();
        m_pbx.reset();
        m_list.reset();
        Clock::clearOverride();
    }

    // Messages end at their blank line whatever lines they hold; values are
    // taken from whole header names only, cut at the exchange's markers.
    void splitMessages()
    {
        QByteArray buffer = "\r\nresponse: success\r\nmessage: originate successfully queued\r\n\r\n"
                            "event: dial\r\nsubevent: begin\r\nchannel: sip/201-1\r\ndestchannel: x\r\n"
                            "destination: sip/202-2<zombie>\r\ncalleridnum: 201\r\n\r\nevent: hangup\r\nchan";
        AmiMessage m;
        QVERIFY(split_ami_message(buffer, m));
        QCOMPARE(m.raw, QByteArray("response: success\r\nmessage: originate successfully queued\r\n\r\n"));
        QCOMPARE(m.response_kind, 3);
        QCOMPARE(m.message_kind, 0);
        QVERIFY(split_ami_message(buffer, m));
        QCOMPARE(m.message_kind, 3);
        QCOMPARE(m.field(AmiMessage::Event), QStringLiteral("dial"));
        QCOMPARE(m.field(AmiMessage::Channel), QStringLiteral("sip/201-1"));
        QCOMPARE(m.field(AmiMessage::Destination), QStringLiteral("sip/202-2"));
        QCOMPARE(m.field(AmiMessage::Calleridnum), QStringLiteral("201"));
        QCOMPARE(m.field(AmiMessage::Dialstatus), QString());
        // The unfinished message stays for the next read.
        QVERIFY(!split_ami_message(buffer, m));
        QCOMPARE(buffer, QByteArray("event: hangup\r\nchan"));
        buffer += "nel: " + QByteArray(200, 'c') + "\r\n\r\n";
        QVERIFY(split_ami_message(buffer, m));
        QCOMPARE(m.field(AmiMessage::Channel).size(), 80);
        QVERIFY(buffer.isEmpty());

        QByteArray auth = "response: error\r\nmessage: authentication failed\r\n\r\n"
                          "response: success\r\nmessage: authentication accepted\r\n\r\n";
        QVERIFY(split_ami_message(auth, m));
        QCOMPARE(m.message_kind, 1);
        QCOMPARE(m.status, QString());
        QVERIFY(split_ami_message(auth, m));
        QCOMPARE(m.response_kind, 0);
        QCOMPARE(m.status, QStringLiteral("200"));
    }

    // Outside text never ends a header line of an action; Originate gets
    // dial digits only; the traffic log never shows the secret.
    void actionTexts()
    {
        QCOMPARE(ami_originate_action(QStringLiteral("201"), QStringLiteral("010-1234-5678\r\nAction: Hangup")),
                 QByteArray("Action: Originate\r\nChannel: SIP/201\r\nExten: 01012345678\r\nPriority: 1\r\n"
                            "Timeout: 50000\r\nContext: DLPN_DialPlan201\r\n\r\n"));
        QVERIFY(ami_originate_action(QStringLiteral("201"), QStringLiteral("*#")).isEmpty());
        QCOMPARE(ami_monitor_action(QStringLiteral("sip/201-1\r\nAction: Hangup"), QStringLiteral("a\nb")),
                 QByteArray("Action: Monitor\r\nChannel: sip/201-1Action: Hangup\r\nFile: ab\r\nFormat: wav\r\n"
                            "Mix: 1\r\n\r\n"));
        QCOMPARE(ami_stop_monitor_action(QStringLiteral("sip/201-1\r\n")),
                 QByteArray("Action: StopMonitor\r\nChannel: sip/201-1\r\n\r\n"));
        const QByteArray login = ami_login_action(kUser, QStringLiteral("pw\r\nAction: x"));
        QCOMPARE(login, QByteArray("action: login\r\nusername: quorvic\r\nsecret: pwAction: x\r\n\r\n"));
        QCOMPARE(ami_log_text(login), QByteArray("action: login\r\nusername: quorvic\r\nsecret: ********\r\n\r\n"));
        QCOMPARE(ami_safe_name_part(QStringLiteral("../02\r\n12/34.5")), QStringLiteral("0212345"));
    }

    // The banner, whole or split over two writes, gets exactly the login;
    // an accepted login says so and makes the recording ready, a rejected
    // one says that it was rejected.
    void login_data()
    {
        QTest::addColumn<int>("split");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("whole banner") << 0 << kSecret << true;
        QTest::newRow("banner split inside its text") << 12 << kSecret << true;
        QTest::newRow("banner split before its line end") << 25 << kSecret << true;
        QTest::newRow("wrong secret") << 0 << QStringLiteral("wrong") << false;
    }
    void login()
    {
        QFETCH(int, split);
        QFETCH(QString, secret);
        QFETCH(bool, accepted);
        QVERIFY(send(QStringLiteral("banner split=%1").arg(split)));
        QSignalSpy record(&link(), &ExchangeLink::recordState);
        QSignalSpy rejected(&link(), &ExchangeLink::loginRejected);
        QVERIFY(connectPbx(secret, accepted));
        QCOMPARE(m_pbx->actions().constFirst(),
                 QByteArray("action: login\r\nusername: quorvic\r\nsecret: ") + secret.toUtf8() + "\r\n\r\n");
        QCOMPARE(state().cti.device_ready, 1);
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labSockets"))->text(), QStringLiteral("S◈C [Ok]"));
        if (accepted) {
            QTRY_COMPARE(stateText(), QStringLiteral("AMI IP-PBX 로그인 성공"));
            QCOMPARE(record.count(), 1);
            QCOMPARE(record.at(0).at(0).toInt(), 13);
            QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("exchange_login.png")));
        } else {
            QTRY_COMPARE(rejected.count(), 1);
            QCOMPARE(stateText(), QStringLiteral("AMI IP-PBX 로그인 거부 : 아이디와 비밀번호를 확인해 주세요."));
            QVERIFY(!link().loggedIn());
            QCOMPARE(record.count(), 0);
        }
        QCOMPARE(m_pbx->actions().size(), 1);
    }

    // A trunk call to the own extension is announced once, with the
    // trunk's number and title, logged by its caller id, and marked by the
    // dial end; a second dial begin while the extension's slot holds the
    // call announces nothing; the hang-up frees the slot.
    void trunkCallToOwnExtension()
    {
        QVERIFY(connectPbx());
        QSignalSpy announced(&link(), &ExchangeLink::callAnnounced);
        QVERIFY(trunkCallRings());
        QTRY_COMPARE(announced.count(), 1);
        QTRY_COMPARE(visible_popups(), 1);
        DeviceEventFrame frame;
        frame.bytes = announced.at(0).at(0).toByteArray();
        QCOMPARE(frame.line(), '1');
        QCOMPARE(frame.letter(), 'I');
        QCOMPARE(frame.number().trimmed(), QStringLiteral("0212345678"));
        QCOMPARE(frame.calledExtension().trimmed(), QStringLiteral("201"));
        QCOMPARE(frame.text(DeviceEventFrame::CallerSidOffset, DeviceEventFrame::CallerSidWidth).trimmed(),
                 QStringLiteral("1700.1"));
        QCOMPARE(frame.text(DeviceEventFrame::CalleeSidOffset, DeviceEventFrame::CalleeSidWidth).trimmed(),
                 QStringLiteral("1700.11"));
        QCOMPARE(frame.text(DeviceEventFrame::TrunkOffset, DeviceEventFrame::TrunkWidth).trimmed(),
                 QStringLiteral("070)1234-5678"));
        QCOMPARE(state().cti.cti_is_memory, 1);
        QTRY_COMPARE(rows(), 1);
        QCOMPARE(rowValue(QStringLiteral("TELNO"), QStringLiteral("1700.1")), QStringLiteral("02)1234-5678"));
        QCOMPARE(rowValue(QStringLiteral("CALLEESID"), QStringLiteral("1700.1")), QStringLiteral("1700.11"));
        QCOMPARE(rowValue(QStringLiteral("CALLEECHANNEL"), QStringLiteral("1700.1")),
                 QStringLiteral("sip/201-00000002"));
        QCOMPARE(rowValue(QStringLiteral("TRUNKNUM"), QStringLiteral("1700.1")).trimmed(), QStringLiteral("070)1234-5678"));
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labTrunktitle"))->text(), QStringLiteral("대표번호"));
        QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("exchange_incoming_call.png")));

        QVERIFY(trunkCallAnswered());
        QVERIFY(trunkDialEnd(QStringLiteral("ANSWER")));
        QTRY_COMPARE(rowValue(QStringLiteral("GUBUN"), QStringLiteral("1700.1")), QStringLiteral("통화"));
        QVERIFY(link().callState().active.channel.isEmpty());
        // The trunk line is free again.
        QVERIFY(state().phoneList.at(0).activeChannel.isEmpty());

        // Call waiting: a second call to 201 while the first is held in the
        // extension's slot is not announced.
        QVERIFY(send(QStringLiteral("event Dial sub=Begin chan=SIP/trunk-00000005 dest=SIP/201-00000006 "
                                    "cid=0319876543 uid=1800.1 destuid=1800.2 dialstring=201")));
        QTest::qWait(300);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(rows(), 1);
        // The dial end of that call clears nothing of the first; the hang-up
        // of the own channel frees the slot, and the next call rings.
        QVERIFY(send(QStringLiteral("event Dial sub=End chan=SIP/trunk-00000005 uid=1800.1 status=CANCEL")));
        QVERIFY(send(QStringLiteral("event Hangup chan=SIP/201-00000002 uid=1700.11")));
        QVERIFY(trunkCallRings(QStringLiteral("1900.1")));
        QTRY_COMPARE(announced.count(), 2);
        QTRY_COMPARE(rows(), 2);
    }

    // Outgoing calls of the own phone: a trunk call is logged once with the
    // dialled number and marked by its dial end; an extension call is
    // logged unless extension calls are skipped.
    void outgoingCalls_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("dialstring");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("telno"); // "" no row
        QTest::addColumn<QString>("callee");
        QTest::newRow("trunk") << QStringLiteral("SIP/trunk-00000010") << QStringLiteral("trunk/0311234567") << 1
                               << QStringLiteral("031) 123-4567") << QStringLiteral("0311234567");
        QTest::newRow("extension, skipped") << QStringLiteral("SIP/202-00000010") << QStringLiteral("202") << 1
                                            << QString() << QStringLiteral("202");
        QTest::newRow("extension, logged") << QStringLiteral("SIP/202-00000010") << QStringLiteral("202") << 0
                                           << QStringLiteral("202") << QStringLiteral("202");
    }
    void outgoingCalls()
    {
        QFETCH(QString, dest);
        QFETCH(QString, dialstring);
        QFETCH(int, skip);
        QFETCH(QString, telno);
        QFETCH(QString, callee);
        state().cti.cti_is_in2in_skip = skip;
        QVERIFY(connectPbx());
        QSignalSpy announced(&link(), &ExchangeLink::callAnnounced);
        QVERIFY(send(QStringLiteral("event Dial sub=Begin chan=SIP/201-00000009 dest=%1 cid=201 uid=2000.1 "
                                    "destuid=2000.2 dialstring=%2").arg(dest, dialstring)));
        if (telno.isEmpty()) {
            QTest::qWait(400);
            QCOMPARE(rows(), 0);
        } else {
            QTRY_COMPARE(rows(), 1);
            QCOMPARE(rowValue(QStringLiteral("TELNO"), QStringLiteral("2000.1")), telno);
            QCOMPARE(rowValue(QStringLiteral("SUBAL"), QStringLiteral("2000.1")), QStringLiteral("걸기"));
            QCOMPARE(rowValue(QStringLiteral("CALLERCHANNEL"), QStringLiteral("2000.1")),
                     QStringLiteral("sip/201-00000009"));
            QVERIFY(send(QStringLiteral("event Bridge state=Link ch1=SIP/201-00000009 ch2=%1 uid1=2000.1 uid2=2000.2 "
                                        "cid1=201 cid2=%2").arg(dest, callee)));
            QTRY_COMPARE(state().currentCall.GUBUN, QStringLiteral("통화"));
            QVERIFY(send(QStringLiteral("event Dial sub=End chan=SIP/201-00000009 uid=2000.1 status=NOANSWER")));
            QTRY_COMPARE(rowValue(QStringLiteral("GUBUN"), QStringLiteral("2000.1")), QStringLiteral("부재"));
        }
        QCOMPARE(announced.count(), 0);
        QCOMPARE(rows(), telno.isEmpty() ? 0 : 1);
    }

    // An outside call answered at extension 202 binds 202 to the outside
    // number; when 202 then calls the own phone, the call shows the outside
    // number (with cti_recall_popup 1) instead of the extension.
    void transferredCaller()
    {
        state().cti.cti_recall_popup = 1;
        QVERIFY(connectPbx());
        QSignalSpy announced(&link(), &ExchangeLink::callAnnounced);
        QVERIFY(send(QStringLiteral("event Dial sub=Begin chan=SIP/trunk-00000020 dest=SIP/202-00000021 "
                                    "cid=0212345678 uid=3000.1 destuid=3000.2 dialstring=202")));
        QVERIFY(send(QStringLiteral("event Dial sub=End chan=SIP/trunk-00000020 dest=SIP/202-00000021 uid=3000.1 "
                                    "destuid=3000.2 dialstring=202 cid=0212345678 status=ANSWER")));
        QTRY_COMPARE(link().boundNumber(QStringLiteral("202")), QStringLiteral("0212345678"));
        QCOMPARE(announced.count(), 0);
        QVERIFY(send(QStringLiteral("event Dial sub=Begin chan=SIP/202-00000021 dest=SIP/201-00000022 cid=202 "
                                    "uid=3000.2 destuid=3000.3 dialstring=201")));
        QTRY_COMPARE(announced.count(), 1);
        DeviceEventFrame frame;
        frame.bytes = announced.at(0).at(0).toByteArray();
        QCOMPARE(frame.number().trimmed(), QStringLiteral("202"));
        QCOMPARE(frame.text(DeviceEventFrame::FormattedOffset, DeviceEventFrame::FormattedWidth).trimmed(),
                 QStringLiteral("02)1234-5678"));
        // The hang-up of 202's channel unbinds it.
        QVERIFY(send(QStringLiteral("event Hangup chan=SIP/202-00000021 uid=3000.2")));
        QTRY_COMPARE(link().boundNumber(QStringLiteral("202")), QStringLiteral("202"));
    }

    // Automatic recording: the answered trunk call is monitored into
    // "<time>.<caller>.<callee>"; the dial end stops both channels; the
    // monitor's stop stores the file on the call's row and leaves the
    // download or merge request for the merge tool. An own channel longer
    // than the row keeps of it is found all the same.
    void autoRecording_data()
    {
        QTest::addColumn<int>("downpath");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("own");
        const QString own = QStringLiteral("SIP/201-00000002");
        QTest::newRow("download") << 0 << QStringLiteral("DOWN_") << own;
        QTest::newRow("merge") << 1 << QStringLiteral("MERGE_") << own;
        QTest::newRow("own channel of 42 characters")
            << 0 << QStringLiteral("DOWN_") << QStringLiteral("SIP/201-") + QString(34, QLatin1Char('2'));
    }
    void autoRecording()
    {
        QFETCH(int, downpath);
        QFETCH(QString, prefix);
        QFETCH(QString, own);
        m_own = own;
        const QByteArray ownChannel = own.toLower().toLatin1();
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 15, 40)));
        state().cti.auto_recording = 1;
        state().cti.cti_is_rec_downpath = downpath;
        QDir(m_home->filePath(QStringLiteral("Data_Voice/RecDownload"))).removeRecursively();
        QVERIFY(connectPbx());
        QSignalSpy record(&link(), &ExchangeLink::recordState);
        const int before = m_pbx->actions().size();
        QVERIFY(trunkCallRings());
        QTRY_COMPARE(rows(), 1);
        QVERIFY(trunkCallAnswered());
        QVERIFY(m_pbx->waitForActions(before + 1));
        const QString file = QStringLiteral("20261214_101540.0212345678.201");
        QCOMPARE(m_pbx->actions().at(before), "Action: Monitor\r\nChannel: " + ownChannel + "\r\nFile: "
                                                  + file.toLatin1() + "\r\nFormat: wav\r\nMix: 1\r\n\r\n");
        QTRY_VERIFY(record.count() > 0 && record.constLast().at(0).toInt() == 12);
        // While it records, a second Monitor is refused.
        QVERIFY(!link().startRecording());

        QVERIFY(trunkDialEnd(QStringLiteral("ANSWER")));
        QVERIFY(m_pbx->waitForActions(before + 3));
        QCOMPARE(m_pbx->actions().at(before + 1), "Action: StopMonitor\r\nChannel: " + ownChannel + "\r\n\r\n");
        QCOMPARE(m_pbx->actions().at(before + 2),
                 QByteArray("Action: StopMonitor\r\nChannel: sip/trunk-00000001\r\n\r\n"));
        QTRY_COMPARE(rowValue(QStringLiteral("RECFILE"), QStringLiteral("1700.1")), file + QStringLiteral(".wav"));
        QCOMPARE(record.constLast().at(0).toInt(), 22);
        const QStringList requests =
            QDir(m_home->filePath(QStringLiteral("Data_Voice/RecDownload"))).entryList(QDir::Files);
        QCOMPARE(requests, QStringList{prefix + QStringLiteral("20261214_101610__") + file});
        QCOMPARE(QFileInfo(m_home->filePath(QStringLiteral("Data_Voice/RecDownload/") + requests.value(0))).size(),
                 qint64(0));
    }

    // Recording by command: refused without is_info_save; a caller id with
    // CR LF and separators in it still gives one action with a safe file
    // name.
    void recordCommand()
    {
        QVERIFY(connectPbx());
        QVERIFY(trunkCallRings());
        QTRY_COMPARE(rows(), 1);
        const int before = m_pbx->actions().size();
        state().cti.is_info_save = 0;
        QVERIFY(!link().startRecording());
        state().cti.is_info_save = 1;
        QVERIFY(link().sendAmiMonitor(QStringLiteral("1700.11"), QStringLiteral("201\r\nAction: Hangup"),
                                      QStringLiteral("../02\r\n1234"), QStringLiteral("sip/201-2\r\nAction: Hangup")));
        QVERIFY(m_pbx->waitForActions(before + 1));
        QTest::qWait(200);
        QCOMPARE(m_pbx->actions().size(), before + 1);
        const QByteArray action = m_pbx->actions().constLast();
        QCOMPARE(action_keys(action), (QStringList{QStringLiteral("action"), QStringLiteral("channel"),
                                                   QStringLiteral("file"), QStringLiteral("format"),
                                                   QStringLiteral("mix")}));
        QVERIFY(action.contains(".021234.201ActionHangup\r\n"));
        QVERIFY(!action.contains(".."));
    }

    // The byte stream: an event behind a response in one write, a message
    // split across writes and a full buffer of noise are all survived.
    void byteStream()
    {
        QVERIFY(connectPbx());
        QSignalSpy announced(&link(), &ExchangeLink::callAnnounced);
        QVERIFY(send(QStringLiteral("raw ") + QString(25000, QLatin1Char('x'))));
        QVERIFY(send(QStringLiteral("raw %0D%0A%0D%0A")));
        QVERIFY(send(QStringLiteral("batch raw Response:%20Success%0D%0AMessage:%20Originate%20successfully%20queued"
                                    "%0D%0A%0D%0A | event Dial sub=Begin chan=SIP/trunk-00000031 "
                                    "dest=SIP/201-00000032 cid=0212345678 uid=4000.1 destuid=4000.2 dialstring=201")));
        QTRY_COMPARE(announced.count(), 1);
        QVERIFY(send(QStringLiteral("event Dial sub=End chan=SIP/trunk-00000031 uid=4000.1 status=ANSWER split=25")));
        QTRY_COMPARE(rowValue(QStringLiteral("GUBUN"), QStringLiteral("4000.1")), QStringLiteral("통화"));
    }

    // A dropped connection says so, reconnects every 5 s and logs in again
    // on the new banner.
    void reconnect()
    {
        QVERIFY(connectPbx());
        QVERIFY(send(QStringLiteral("close")));
        QTRY_COMPARE(stateText(), QStringLiteral("Ip-PBX 시스템과 연결이 종료되었습니다."));
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labSubcmd"))->text(), QStringLiteral("종료"));
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labSockets"))->text(), QStringLiteral("S◇C [No]"));
        QCOMPARE(state().cti.device_ready, 0);
        QTimer *timer = main_telephony(*m_w).connectTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), ExchangeLink::RetryInterval);
        QVERIFY(m_pbx->waitForActions(2, 30000));
        QCOMPARE(m_pbx->actions().at(1), m_pbx->actions().at(0));
        QTRY_VERIFY(link().loggedIn());
        QCOMPARE(m_pbx->connects(), 2);
    }

    // An exchange named by its host name: the name is looked up off the GUI
    // thread while the state line says so; a stop meanwhile drops the answer.
    void hostNameLookedUpInTheBackground()
    {
        qtest::HeldResolver resolver(QStringLiteral("127.0.0.1"));
        state().cti.cti_mypbx_ip = QStringLiteral("mypbx.test");
        state().cti.cti_mypbx_pwd = kSecret;
        link().connectPbx();
        QCOMPARE(stateText(), QStringLiteral("(*) IP-PBX 주소를 찾는 중 : mypbx.test"));
        QCOMPARE(m_pbx->connects(), 0);
        resolver.release();
        QTRY_VERIFY(link().loggedIn());
        QCOMPARE(m_pbx->connects(), 1);

        link().connectPbx();
        QVERIFY(!link().isActive());
        main_telephony(*m_w).stopTelephony();
        QVERIFY(resolver.releaseAndDeliver());
        QCOMPARE(link().findChild<QTcpSocket *>(QStringLiteral("csCtiClient"))->state(),
                 QAbstractSocket::UnconnectedState);
        QCOMPARE(resolver.calls(), 2);
        QVERIFY(!resolver.ranOnGuiThread());
    }

    // The dial window of the exchange sends Originate with the digits.
    void dialWindow()
    {
        QVERIFY(connectPbx());
        const int before = m_pbx->actions().size();
        DialWindow w(*m_dm, state());
        w.setNumbers({QString(), QStringLiteral("010-9876-5432")}, 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        QVERIFY(!w.isVisible());
        QVERIFY(m_pbx->waitForActions(before + 1));
        QCOMPARE(m_pbx->actions().constLast(),
                 QByteArray("Action: Originate\r\nChannel: SIP/201\r\nExten: 01098765432\r\nPriority: 1\r\n"
                            "Timeout: 50000\r\nContext: DLPN_DialPlan201\r\n\r\n"));
    }

    // The traffic log (cbFsave) and the debug file live in the program
    // folder's Log folder and never hold the secret.
    void trafficLog()
    {
        auto *box = m_w->findChild<QCheckBox *>(QStringLiteral("cbFsave"));
        QVERIFY(box);
        box->setChecked(true);
        m_dm->settings().IS_DEBUG_MODE = 1;
        QVERIFY(connectPbx());
        QVERIFY(trunkCallRings());
        QTRY_COMPARE(rows(), 1);
        QVERIFY(send(QStringLiteral("close")));
        QTRY_COMPARE(state().cti.device_ready, 0);
        main_telephony(*m_w).stopTelephony();
        box->setChecked(false);
        m_dm->settings().IS_DEBUG_MODE = 0;
        const QByteArray traffic = m_home->readFile(QStringLiteral("Log/voip_ami_log.txt"));
        const QByteArray debug = m_home->readFile(QStringLiteral("Log/com_tarvel_read.txt"));
        QVERIFY(traffic.contains("VoIP 연결됨 : "));
        QVERIFY(traffic.contains("VoIP 종료됨 : "));
        QVERIFY(traffic.contains("secret: ********"));
        QVERIFY(traffic.contains("event: dial"));
        QVERIFY(debug.contains("authentication accepted"));
        QVERIFY(!traffic.contains(kSecret.toUtf8()));
        QVERIFY(!debug.contains(kSecret.toUtf8()));
    }
};

QTEST_MAIN(TestExchangeLink)
#include "tst_exchange_link.moc"
