/*
 * Tests the main window's centrex link against simulated controls, which a registered factory
 * creates and keeps by name. Each test feeds scripted event lines to a control and waits until the
 * script has finished. It then checks the window's labels, the shared line state in LgEvent and
 * TelephonyState, the calls the control logged and the rows written to the cti table. initTestCase
 * registers the factory, steps and message senders before the window is built. init resets
 * settings, line state and logs before every test, and cleanup waits for the call journal and its
 * replay so that rows never carry over into the next test.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "messaging/auto_message.h"
#include "messaging/messaging_settings.h"
#include "messaging/messaging_state.h"
#include "shell/main_window.h"
#include "shell/maintenance/update_check.h"
#include "telephony/call_journal.h"
#include "telephony/devices/centrex_control.h"
#include "telephony/devices/centrex_link.h"
#include "telephony/devices/control_script.h"
#include "telephony/devices/lg_event.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "telephony/windows/dial_window.h"
#include "widgets/dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

// Builds a ring event's text in the pipe-separated KEY:value form the control raises. isdial "1"
// marks a call this line makes (outgoingRing) and "0" an incoming one. The default channels are
// the pair that later channel-list and channel-out events name, so tests that keep them can answer
// and hang up without passing them. AGENT is fixed at 0201 and INEXTEN at 07011112222, which shows
// up formatted as the row's TRUNKNUM.
QString ring_text(const QString &isdial, const QString &unique, const QString &callerid,
                  const QString &channel = QStringLiteral("SIP/201-0001"),
                  const QString &rechannel = QStringLiteral("SIP/trunk-0002"))
{
    // The arguments fill %1 to %5 in this order, which differs from the parameter order: isdial,
    // channel, unique, rechannel, callerid. So UNIQUEID takes the third placeholder and CALLERID
    // the fifth.
    return QStringLiteral("ISDIAL:%1|CHANNEL:%2|UNIQUEID:%3|RECHANNEL:%4|INEXTEN:07011112222|AGENT:0201|ATXFER:|"
                          "CALLERID:%5")
        .arg(isdial, channel, unique, rechannel, callerid);
}

} // namespace

// The carrier centrex link of the main window against the simulated
// control: the login with its texts and retries, rings as incoming calls
// and outgoing rows, answer, recording and hang-up in the call log, the
// automatic messages after a call, and the dial window's commands.
class TestCentrexLink : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    // Test database whose connection row(), setOutsideLine() and the raw statements of several
    // tests use directly, beside the program's own data module.
    qtest::TestDatabase m_db;
    // Program folder of the run; cleanup removes the no-rejoin marker from it, and networkError
    // writes that marker there.
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    // The window lives for the whole test case. cleanupTestCase resets it before closing m_dm, so
    // it is gone before the data module it was built on is closed.
    std::unique_ptr<MainWindow> m_w;
    // A new member-list stub for each test. init hooks it into frmListdata, and cleanup clears
    // that pointer before destroying the stub.
    std::unique_ptr<qtest::MemberListStub> m_list;
    // Filled by the factory registered in initTestCase, keyed by the name the link asks for.
    // QPointer reads as null once a control is deleted.
    QHash<QString, QPointer<SimulatedCentrexControl>> m_controls;
    QStringList m_sent; // automatic messages: "after|missed number"

    // Shortcuts into the program's shared objects; event() is the line state (ringing, in_call,
    // logged_in, remote call) that the tests set and check.
    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }
    CentrexLink &link() { return centrex_link(*m_w); }
    LgEvent &event() { return state().lgEvent; }
    // Reaching the link, or its remote side for any other name, makes the factory create the
    // control before the map is read. The name must therefore be one the factory was asked for:
    // "lgPhone" for the main line, "lgPhone_remote" for the outside-line control in
    // dialWindowCommands.
    SimulatedCentrexControl &control(const QString &name = QStringLiteral("lgPhone"))
    {
        if (name == QLatin1String("lgPhone"))
            link();
        else
            link().lgPhoneRemote();
        return *m_controls.value(name);
    }
    // Both labels are found by object name on each call. Tests join them as "labSubcmd|labState",
    // the title and the text, to compare both at once.
    QString labState() { return m_w->findChild<QLabel *>(QStringLiteral("labState"))->text(); }
    QString labSubcmd() { return m_w->findChild<QLabel *>(QStringLiteral("labSubcmd"))->text(); }
    // Plays script lines and waits until the control has raised them all.
    bool play(const QString &lines, const QString &name = QStringLiteral("lgPhone"))
    {
        // Lines go after anything still queued in the script. qWaitFor keeps processing events for
        // up to 10000 ms and returns false on timeout, so callers wrap play() in QVERIFY.
        control(name).script().append(lines);
        return QTest::qWaitFor([&] { return control(name).script().finished(); }, 10000);
    }
    // Reads the call-log row whose CALLERSID matches, with the thirteen columns the tests check.
    // The map is empty when the query fails or no row matches, which autoIpOnlyRecordsTheIds
    // relies on. Only the first match is read.
    QVariantMap row(const QString &callersid)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT SUBAL, GUBUN, TELNO, NAME, CALLEE, TRUNKNUM, CALLERSID, CALLEESID, "
                                 "CALLERCHANNEL, CALLEECHANNEL, CSTIME, CETIME, CTIMES FROM cti WHERE CALLERSID = ?"));
        q.addBindValue(callersid);
        QVariantMap m;
        if (q.exec() && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i), q.value(i));
        return m;
    }
    // Inserts an items row with ITEMOID 9 for user u01 in office o1, with OID "line-<slot>" and
    // SORTNO slot. The bind order follows the placeholders: OID, SORTNO, DOC, EXT1TITLE, EXT1DOC,
    // EXT1NUM. In dialWindowCommands, doc "02-301-7777" becomes the remote login's first argument,
    // 023017777.
    void setOutsideLine(int slot, const QString &title, const QString &doc, const QString &ext1doc, int ext1num)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("INSERT INTO items (OID, USERID, OFFICEID, ITEMOID, SORTNO, DOC, EXT1GUBUN, "
                                 "EXT1TITLE, EXT1DOC, EXT1NUM) VALUES (?, 'u01', 'o1', 9, ?, ?, '', ?, ?, ?)"));
        for (const QVariant &v : QVariantList{QStringLiteral("line-%1").arg(slot), slot, doc, title, ext1doc, ext1num})
            q.addBindValue(v);
        // QVERIFY2 inside a helper returns only from the helper. The failure is recorded and the
        // error text printed, but the calling test keeps running.
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

private slots:
    // The order matters. The control factory, telephony steps and message senders are registered
    // before MainWindow is built, so the window's link creates simulated controls and sends no
    // real messages.
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        // Makes the number 01012345678 a known caller, stored formatted as 010)1234-5678. Rows and
        // the pop-up for that number then show this name in NAME and labName.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, HPHONE) "
                                         "VALUES ('m-kim', '김철수', '한빛협동조합', '010)1234-5678')")));
        // Each control created is stored under the name the link asked for, so control() can reach
        // it. The parent the link passes is given to the control.
        register_centrex_control_factory([this](const QString &name, QObject *parent) -> CentrexControl * {
            auto *c = new SimulatedCentrexControl(parent);
            m_controls.insert(name, c);
            return c;
        });
        register_telephony_steps();
        // Both senders only append "after <number>" or "missed <number>" to m_sent, so tests
        // compare what would have gone out.
        register_call_end_message_sender(CallEndMessage::AfterCall, [this](const MessagingSettings &, const QString &n) {
            m_sent << QStringLiteral("after ") + n;
        });
        register_call_end_message_sender(CallEndMessage::MissedCall,
                                         [this](const MessagingSettings &, const QString &n) {
                                             m_sent << QStringLiteral("missed ") + n;
                                         });
        // Login checks the internet first. The override lets that check pass without a network;
        // loginChecks switches it off for one row, and init sets it back.
        set_internet_connected_override(true);
        m_w = std::make_unique<MainWindow>();
        // The window must neither quit the application nor ask before closing, so resetting it in
        // cleanupTestCase does not block.
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        tel();
    }
    // Undoes every registration made in initTestCase, then destroys the list stub and the window
    // before closing the data module.
    void cleanupTestCase()
    {
        qtest::close_caller_popups();
        register_centrex_control_factory({});
        register_call_end_message_sender(CallEndMessage::AfterCall, {});
        register_call_end_message_sender(CallEndMessage::MissedCall, {});
        set_internet_connected_override(std::nullopt);
        clear_main_window_steps();
        m_list.reset();
        m_w.reset();
        m_dm.close();
    }
    // Every test starts from default CtiSettings plus these values. device_offset is the
    // connect-step kind that failedLoginRetries varies between 1 and 2. All automatic messages
    // start off; only tests that switch them on see any.
    void init()
    {
        CtiSettings &cti = state().cti;
        cti = CtiSettings();
        cti.device_offset = 1;
        cti.autorun = 1;
        cti.cti_popup_mode = 1;
        cti.is_info_save = 1;
        cti.cti_keyphone_cid_mode = 1;
        // These login values let the connect step reach LoginServer. The password's characters
        // never appear in labState, as loginChecks verifies.
        cti.cti_lg_070id = QStringLiteral("070-1234-5678");
        cti.cti_lg_id = QStringLiteral("201");
        cti.cti_lg_pwd = QStringLiteral("pa$$wd");
        cti.cti_lg_ip = QStringLiteral("lgdcs.example");
        // Clears the line flags a previous test left behind, such as ringing, in_call or
        // remote_call.
        event().clear();
        state().phoneSession.direction = 0;
        state().currentCall.clear();
        MessagingSettings &m = messaging_settings(*m_dm);
        m.autosend_callring.on = 0;
        m.autosend_callafter.on = 0;
        m.autosend_ringafter.on = 0;
        m.autosend_firstcall = 1;
        m_sent.clear();
        m_list = std::make_unique<qtest::MemberListStub>();
        m_dm->forms().frmListdata = m_list.get();
        set_internet_connected_override(true);
        dialogs::reset();
        // Each test's control log starts empty, so comparisons of log() see only that test's
        // calls.
        control().script().clearLog();
        // The timer is stopped and its interval set back to 3000 ms. failedLoginRetries can then
        // see it switch to 5000 after a failed login, and no retry fires during other tests.
        tel().connectTimer()->stop();
        tel().connectTimer()->setInterval(3000);
        // The state text starts empty, so tests that expect an event to leave the text alone
        // compare against an empty labState.
        tel().setStateText(QString(), Qt::white);
    }
    // Stops the recording indicator and drops the clock override a test may have left. It also
    // removes the no-rejoin marker, so networkError's marker row cannot stop reconnects in later
    // tests.
    void cleanup()
    {
        qtest::close_caller_popups();
        m_dm->forms().frmListdata = nullptr;
        m_list.reset();
        if (QTimer *t = m_w->findChild<QTimer *>(QStringLiteral("timeRec")))
            t->stop();
        Clock::clearOverride();
        QFile::remove(m_home->filePath(kCentrexNoRejoinMarker));
        // A call row kept by a test (its table away) reaches the call log
        // before the next test's calls, and the replay that wrote it has
        // ended: while it runs a new row goes behind it.
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty() && !CallJournalReplay::instance()->busy(), 30000);
    }

    // ------------------------------------------------------------ login

    void loginChecks_data()
    {
        QTest::addColumn<bool>("internet");
        QTest::addColumn<QString>("id070");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("state"); // title|text
        // The 070 number has its dashes removed (07012345678) and is sent with the server address
        // as a third argument. The log masks the password as "***", and every login starts with
        // DisconnectServer().
        QTest::newRow("the 070 number") << true << "070-1234-5678" << "201" << "pw" << "lgdcs.example"
                                        << "DisconnectServer()|LoginServer(\"07012345678\", \"***\", \"lgdcs.example\")"
                                        << "LG U+|접속 성공";
        // "0-7" has only two digits, so the line id is used instead, with its dashes removed
        // ("2-0-1" becomes 201). The five-character address "1.2.3" is not passed, while the next
        // row shows that a seven-character one is.
        QTest::newRow("070 number of 2 digits: the line id") << true << "0-7" << "2-0-1" << "pw" << "1.2.3"
                                                             << "DisconnectServer()|LoginServer(\"201\", \"***\")"
                                                             << "LG U+|접속 성공";
        QTest::newRow("address of 7 characters is passed") << true << "" << "201" << "pw" << "1.2.3.4"
                                                           << "DisconnectServer()|LoginServer(\"201\", \"***\", \"1.2.3.4\")"
                                                           << "LG U+|접속 성공";
        // "2a1" does not give three digits, so the link disconnects but never calls LoginServer,
        // and both labels stay empty.
        QTest::newRow("no id of 3 digits") << true << "07" << "2a1" << "pw" << "" << "DisconnectServer()" << "|";
        // Without a password, or without both ids, nothing reaches the control and the login-info
        // message is shown under the login title.
        QTest::newRow("no password") << true << "07012345678" << "201" << "" << "" << ""
                                     << "로그인|LG U+ Server 로그인 정보를 확인 !!!.";
        QTest::newRow("no ids") << true << "" << "" << "pw" << "" << "" << "로그인|LG U+ Server 로그인 정보를 확인 !!!.";
        QTest::newRow("no internet") << false << "07012345678" << "201" << "pw" << "" << ""
                                     << "|인터넷 연결을 확인해 주세요!";
    }
    // The expected state text doubles as the expected result: only the success text means
    // lgLogin() returns true and logged_in becomes 1. remote_call is set beforehand to show that
    // every login path, even a refused one, zeroes it.
    void loginChecks()
    {
        QFETCH(bool, internet);
        QFETCH(QString, id070);
        QFETCH(QString, id);
        QFETCH(QString, pwd);
        QFETCH(QString, ip);
        QFETCH(QString, log);
        QFETCH(QString, state);
        set_internet_connected_override(internet);
        CtiSettings &cti = this->state().cti;
        cti.cti_lg_070id = id070;
        cti.cti_lg_id = id;
        cti.cti_lg_pwd = pwd;
        cti.cti_lg_ip = ip;
        event().remote_call = 1;
        const bool ok = link().lgLogin();
        QCOMPARE(ok, state == QStringLiteral("LG U+|접속 성공"));
        QCOMPARE(control().script().log().join(QLatin1Char('|')), log);
        QCOMPARE(labSubcmd() + QLatin1Char('|') + labState(), state);
        QCOMPARE(int(event().logged_in), ok ? 1 : 0);
        QCOMPARE(int(event().remote_call), 0); // the login zeroes the line state
        // The password is never shown.
        QVERIFY(!labState().contains(QLatin1String("pa$$")));
    }

    // A refused or failed login is said and retried by the connect step
    // every 5000 ms; the connect step logs kinds 1 and 2 in.
    void failedLoginRetries_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("answer");
        QTest::newRow("refused") << 1 << "0";
        QTest::newRow("control error") << 2 << "error";
    }
    void failedLoginRetries()
    {
        QFETCH(int, kind);
        QFETCH(QString, answer);
        // device_offset selects the kind the connect step logs in with. Both kinds must fail and
        // retry the same way.
        state().cti.device_offset = kind;
        // The script line sets the control's answer to its next LoginServer call: "0" is a
        // refusal, "error" a control error.
        control().script().append(QStringLiteral("answer LoginServer ") + answer);
        // Runs the connect step directly instead of waiting for the timer. It logs two calls,
        // DisconnectServer and LoginServer.
        tel().timeCtiConnectingTimer();
        QCOMPARE(control().script().log().size(), 2);
        QCOMPARE(labSubcmd(), QStringLiteral("LG U+"));
        QCOMPARE(labState(), QStringLiteral("접속 실패"));
        QVERIFY(tel().connectTimer()->isActive());
        QCOMPARE(tel().connectTimer()->interval(), 5000);
        // The retry logs in again and succeeds.
        control().script().append(QStringLiteral("answer LoginServer 1"));
        // The retry adds a second DisconnectServer/LoginServer pair, making four entries. The 8000
        // ms wait covers one 5000 ms interval, and success then stops the timer.
        QTRY_COMPARE_WITH_TIMEOUT(control().script().log().size(), 4, 8000);
        QCOMPARE(labState(), QStringLiteral("접속 성공"));
        QVERIFY(!tel().connectTimer()->isActive());
    }

    // Status 1 logs in and turns the glyph green. -1 and -2 leave the line logged out with a red
    // glyph and their own texts. Any other status gives the generic failure text; its invalid
    // QColor means the glyph is expected to keep the grey set before the event.
    void loginResult_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("loggedIn");
        QTest::addColumn<QColor>("glyph");
        QTest::newRow("1") << "1" << "시스템과 연결됨" << 1 << QColor(0x00, 0x80, 0x00);
        QTest::newRow("-1") << "-1" << "연결 실패. (아이디 오류)" << 0 << QColor(Qt::red);
        QTest::newRow("-2") << "-2" << "연결 실패. (비밀번호 오류)" << 0 << QColor(Qt::red);
        QTest::newRow("other") << "3" << "연결 실패 (기타오류)" << 0 << QColor();
    }
    void loginResult()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(int, loggedIn);
        QFETCH(QColor, glyph);
        QFrame *spState = m_w->findChild<QFrame *>(QStringLiteral("spState"));
        // Sets a grey glyph first, so the "other" row can show that its status leaves the colour
        // alone. ringing and in_call are set to show that every login result clears them.
        tel().setStateGlyph(QStringLiteral("tel_off_black_28x28.bmp"), QColor(0xc0, 0xc0, 0xc0));
        event().ringing = 1;
        event().in_call = 1;
        // On success, the own number is taken from the event's CALLERID and formatted: 07011112222
        // becomes 070)1111-2222. On failure the 201 set here remains.
        state().cti.cti_keyphoneno = QStringLiteral("201");
        QVERIFY(play(QStringLiteral("OnSendLoginResultEvent STATUS:%1|EXTEN:201|CALLERID:07011112222|DOMAIN:d|MSG:a")
                         .arg(status)));
        QCOMPARE(labSubcmd(), QStringLiteral("LG U+"));
        QCOMPARE(labState(), text);
        QCOMPARE(int(event().logged_in), loggedIn);
        QCOMPARE(int(event().ringing), 0);
        QCOMPARE(int(event().in_call), 0);
        QCOMPARE(spState->property("stateColour").value<QColor>(),
                 glyph.isValid() ? glyph : QColor(0xc0, 0xc0, 0xc0));
        // The own number comes from the login, in memory only.
        QCOMPARE(state().cti.cti_keyphoneno,
                 loggedIn ? QStringLiteral("070)1111-2222") : QStringLiteral("201"));
        if (loggedIn)
            QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("centrex_logged_in.png")));
    }

    // The first three rows spell the command as LOGIN, login and Login, and each is handled as a
    // login error. A wrong password or an unknown id gets a fixed text under the carrier title.
    // Another login error is shown as the raw title and text, and an error of another command
    // leaves both labels empty.
    void commandErrors_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("state");
        QTest::newRow("password") << "LOGIN|PASSWORD INCORRECT!" << "LG U+|접속 실패 (비밀번호 오류)";
        QTest::newRow("id") << "login|DATA NOT FOUND!" << "LG U+|접속 실패 (로그인 ID 오류)";
        QTest::newRow("other login error") << "Login|SERVER BUSY" << "Login|SERVER BUSY";
        QTest::newRow("other command") << "CLICK2CALL|BUSY" << "|";
    }
    void commandErrors()
    {
        QFETCH(QString, message);
        QFETCH(QString, state);
        QVERIFY(play(QStringLiteral("OnSendCmdErrorEvent ") + message));
        QCOMPARE(labSubcmd() + QLatin1Char('|') + labState(), state);
    }

    // The marker file in the program folder is what stops reconnecting after a network error. Its
    // content is empty; only its presence is tested.
    void networkError_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::newRow("reconnects") << false;
        QTest::newRow("marker file stops it") << true;
    }
    void networkError()
    {
        QFETCH(bool, marker);
        if (marker)
            QVERIFY(m_home->writeFile(kCentrexNoRejoinMarker, QByteArray()));
        QVERIFY(play(QStringLiteral("OnSendNetworkErrorEvent socket closed")));
        QCOMPARE(labSubcmd(), QStringLiteral("LG U+"));
        // With the marker, the error is only shown and the connect timer stays off. Without it,
        // the reconnect text appears and the timer starts.
        QCOMPARE(labState(), marker ? QStringLiteral("확인:네트워크 오류)") : QStringLiteral("재접속( 사유:네트워크 오류)"));
        QCOMPARE(tel().connectTimer()->isActive(), !marker);
    }

    // ------------------------------------------------------------ calls

    void ringFrame_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("callerid");
        QTest::addColumn<QString>("called");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("agent 0123") << "0123" << "010-1234-5678" << "123" << "01012345678" << "010)1234-5678";
        QTest::newRow("agent 12345") << "12345" << "0212345678" << "2345" << "0212345678" << "02)1234-5678";
        QTest::newRow("agent SIP0201") << "SIP0201" << "0212345678" << "201" << "0212345678" << "02)1234-5678";
        QTest::newRow("agent 2-01, non-digits") << "2-01" << "0212345678" << "201" << "0212345678" << "02)1234-5678";
        QTest::newRow("short agent") << "7a1" << "12" << "71" << "P" << "12";
        QTest::newRow("no caller") << "" << "anonymous" << "" << "P" << "";
    }
    // Builds the fixed-size ring frame from an LgEvent and a time. The frame starts with STX, the
    // text "1I" and the month, day, hour and minute of the time passed, 12140905 here. It ends
    // with ETX at its fixed offset. Fields are trimmed before the number is read.
    void ringFrame()
    {
        QFETCH(QString, agent);
        QFETCH(QString, callerid);
        QFETCH(QString, called);
        QFETCH(QString, number);
        QFETCH(QString, formatted);
        LgEvent e;
        e.agent = agent;
        e.callerid = callerid;
        e.inexten = QStringLiteral("07011112222");
        e.uniqueid = QStringLiteral("1702.5");
        e.channel = QStringLiteral("SIP/201-1");
        e.rechannel = QStringLiteral("SIP/trunk-2");
        DeviceEventFrame f = centrex_ring_frame(e, QDateTime(QDate(2026, 12, 14), QTime(9, 5)));
        QCOMPARE(f.bytes.size(), DeviceEventFrame::Size);
        QCOMPARE(f.bytes.left(11), QByteArray("\x02" "1I12140905"));
        QCOMPARE(f.bytes.at(DeviceEventFrame::EtxOffset), kEtx);
        trim_frame_fields(f);
        QCOMPARE(f.number(), number);
        QCOMPARE(f.text(DeviceEventFrame::FormattedOffset, DeviceEventFrame::FormattedWidth).trimmed(), formatted);
        QCOMPARE(f.calledExtension(), called);
        // INEXTEN 07011112222 lands in the trunk field formatted as 070)1111-2222, and the unique
        // id lands in the caller-sid field. Both channels keep their full text because they fit
        // their widths.
        QCOMPARE(f.text(DeviceEventFrame::TrunkOffset, DeviceEventFrame::TrunkWidth), QStringLiteral("070)1111-2222"));
        QCOMPARE(f.text(DeviceEventFrame::CallerSidOffset, DeviceEventFrame::CallerSidWidth), QStringLiteral("1702.5"));
        QCOMPARE(f.text(DeviceEventFrame::CallerChannelOffset, DeviceEventFrame::CallerChannelWidth).trimmed(),
                 QStringLiteral("SIP/201-1"));
        QCOMPARE(f.text(DeviceEventFrame::CalleeChannelOffset, DeviceEventFrame::CalleeChannelWidth).trimmed(),
                 QStringLiteral("SIP/trunk-2"));
    }

    // An incoming call: announced and logged; the answer marks it talking by
    // its channel pair in either order; the carrier's recording marks it and
    // drives the indicator; the hang-up stops the recording and closes the
    // row with its end time and length.
    void incomingCallAnsweredRecordedAndHungUp()
    {
        // auto_recording makes the answer send StartRecord(). The remote-call mark and target are
        // set to show that an incoming ring clears them. The clock is fixed at 10:00:00, so the
        // hang-up at 10:01:05 gives CTIMES 65 (one minute and five seconds).
        state().cti.auto_recording = 1;
        event().remote_call = 1;
        event().remote_target = QStringLiteral("0299998888");
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text("0", "1702.10", "01012345678")));
        QCOMPARE(int(event().ringing), 1);
        QCOMPARE(int(event().remote_call), 0);
        QVERIFY(event().remote_target.isEmpty());
        QCOMPARE(state().phoneSession.direction, 1);
        QCOMPARE(state().phoneSession.incoming.id, QStringLiteral("1702.10"));
        QCOMPARE(state().phoneSession.incoming.channel, QStringLiteral("SIP/201-0001"));
        QCOMPARE(state().phoneSession.incoming.number, QStringLiteral("01012345678"));
        QVariantMap r = row(QStringLiteral("1702.10"));
        QCOMPARE(r.value("SUBAL").toString(), QStringLiteral("수신"));
        QCOMPARE(r.value("TELNO").toString(), QStringLiteral("010)1234-5678"));
        QCOMPARE(r.value("NAME").toString(), QStringLiteral("김철수"));
        // CALLEE is 201, taken from ring_text's AGENT 0201 with its first digit dropped, as in
        // ringFrame. TELNO is the caller number formatted, and NAME comes from the addr row
        // inserted in initTestCase.
        QCOMPARE(r.value("CALLEE").toString(), QStringLiteral("201"));
        QCOMPARE(r.value("CALLERCHANNEL").toString(), QStringLiteral("SIP/201-0001"));
        QCOMPARE(r.value("CALLEECHANNEL").toString(), QStringLiteral("SIP/trunk-0002"));
        QCOMPARE(qtest::visible_windows("frmCtiViewManinfo").size(), 1);
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labName"))->text(), QStringLiteral("김철수"));

        // The answer names the trunk first and the own channel second, the reverse of the ring,
        // and its unique ids differ from the row's. The row 1702.10 is still marked talking,
        // because the pair is matched by channels in either order.
        QVERIFY(play(QStringLiteral("OnSendChannelListEvent CHANNEL1:SIP/trunk-0002|CHANNEL2:SIP/201-0001|"
                                    "UNIQUEID1:1702.11|UNIQUEID2:1702.10")));
        QCOMPARE(int(event().in_call), 1);
        QCOMPARE(int(event().ringing), 0);
        // recordState is compared with the values the link reports at each step: 21 once
        // StartRecord() is sent, 12 after the monitor start result, 22 once StopRecord() is sent
        // at hang-up, and 13 after the monitor stop result.
        QCOMPARE(link().recordState(), 21);
        QCOMPARE(labState(), QStringLiteral("통화중 ..."));
        QCOMPARE(state().currentCall.GUBUN, QStringLiteral("통화"));
        QCOMPARE(row(QStringLiteral("1702.10")).value("GUBUN").toString(), QStringLiteral("통화"));
        QCOMPARE(control().script().log(), QStringList{QStringLiteral("StartRecord()")});

        QTimer *timeRec = m_w->findChild<QTimer *>(QStringLiteral("timeRec"));
        QVERIFY(timeRec);
        // The carrier's monitor-start result is what starts the timeRec indicator and switches the
        // row's GUBUN from talking to the recording text.
        QVERIFY(play(QStringLiteral("OnSendCommandResultEvent CMD:MONITOR|ACT:START|RES:OK")));
        QVERIFY(timeRec->isActive());
        QCOMPARE(link().recordState(), 12);
        QCOMPARE(row(QStringLiteral("1702.10")).value("GUBUN").toString(), QStringLiteral("녹취"));

        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 1, 5)));
        // The hang-up sends StopRecord() and closes the row. CETIME becomes the overridden clock
        // time, and CTIMES is its distance from CSTIME in seconds: 10:01:05 minus 10:00:00 is 65.
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0001|RECHANNEL:SIP/trunk-0002|"
                                    "UNIQUEID:1702.10|HCAUSE:16")));
        QCOMPARE(control().script().log(), (QStringList{"StartRecord()", "StopRecord()"}));
        QCOMPARE(link().recordState(), 22);
        QCOMPARE(labState(), QStringLiteral("..."));
        r = row(QStringLiteral("1702.10"));
        QCOMPARE(r.value("CETIME").toString(), QStringLiteral("2026-12-14 10:01:05"));
        QCOMPARE(r.value("CTIMES").toInt(), 65);
        QCOMPARE(int(event().in_call), 0);
        QCOMPARE(int(event().ringing), 0);

        QVERIFY(play(QStringLiteral("OnSendCommandResultEvent CMD:MONITOR|ACT:STOP|RES:OK")));
        QVERIFY(!timeRec->isActive());
        QCOMPARE(link().recordState(), 13);
    }

    // An unanswered call leaves the row open, and without automatic
    // recording nothing is recorded or stopped.
    void unansweredCallIsNotClosed()
    {
        // init leaves auto_recording off, so neither StartRecord() nor StopRecord() is sent. The
        // hang-up event carries no UNIQUEID, and the row is never marked answered.
        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text("0", "1702.20", "0311112222")));
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0001|RECHANNEL:SIP/trunk-0002")));
        QVERIFY(control().script().log().isEmpty());
        // The row keeps the end time it was written with (its start).
        const QVariantMap r = row(QStringLiteral("1702.20"));
        QCOMPARE(r.value("CETIME").toString(), r.value("CSTIME").toString());
        // 0311112222 is not in addr, so the row's NAME holds the unknown-caller text.
        QCOMPARE(row(QStringLiteral("1702.20")).value("NAME").toString(), QStringLiteral("미확인"));
    }

    void autoIpOnlyRecordsTheIds()
    {
        // With is_autoip, the ring still stores the direction and the incoming id in the phone
        // session, but writes no call row and shows no caller pop-up.
        state().cti.is_autoip = 1;
        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text("0", "1702.30", "01012345678")));
        QCOMPARE(state().phoneSession.direction, 1);
        QCOMPARE(state().phoneSession.incoming.id, QStringLiteral("1702.30"));
        QVERIFY(row(QStringLiteral("1702.30")).isEmpty());
        QVERIFY(qtest::visible_windows("frmCtiViewManinfo").isEmpty());
    }

    // A ring of a call this line makes logs an outgoing row, not answered
    // yet, without a pop-up; its answer marks it talking.
    void outgoingRing()
    {
        // The own number is set to the ring's INEXTEN. isdial "1" makes this an outgoing ring:
        // direction becomes -1 and the outgoing number is kept as received, dashes included.
        state().cti.cti_keyphoneno = QStringLiteral("07011112222");
        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text("1", "1702.40", "010-1234-5678", "SIP/201-0041",
                                                                    "SIP/trunk-0042")));
        QCOMPARE(state().phoneSession.direction, -1);
        QCOMPARE(state().phoneSession.outgoing.id, QStringLiteral("1702.40"));
        QCOMPARE(state().phoneSession.outgoing.number, QStringLiteral("010-1234-5678"));
        const QVariantMap r = row(QStringLiteral("1702.40"));
        QCOMPARE(r.value("SUBAL").toString(), QStringLiteral("걸기"));
        QCOMPARE(r.value("GUBUN").toString(), QStringLiteral("부재"));
        QCOMPARE(r.value("TELNO").toString(), QStringLiteral("010)1234-5678"));
        QCOMPARE(r.value("NAME").toString(), QStringLiteral("김철수"));
        // The row holds the unique id in both CALLERSID, which row() looks up, and CALLEESID.
        // GUBUN starts as the not-answered text until the channel list arrives.
        QCOMPARE(r.value("CALLEESID").toString(), QStringLiteral("1702.40"));
        QCOMPARE(r.value("CALLERCHANNEL").toString(), QStringLiteral("SIP/201-0041"));
        QCOMPARE(r.value("CALLEECHANNEL").toString(), QStringLiteral("SIP/trunk-0042"));
        QCOMPARE(r.value("TRUNKNUM").toString().trimmed(), QStringLiteral("070)1111-2222"));
        QVERIFY(qtest::visible_windows("frmCtiViewManinfo").isEmpty() && qtest::visible_windows("frmCtiViewNoManinfo").isEmpty());
        // This answer names the channels in the same order as the ring. Together with the reversed
        // order in the incoming test, it covers both orders.
        QVERIFY(play(QStringLiteral("OnSendChannelListEvent CHANNEL1:SIP/201-0041|CHANNEL2:SIP/trunk-0042")));
        QCOMPARE(row(QStringLiteral("1702.40")).value("GUBUN").toString(), QStringLiteral("통화"));
        // An outgoing call gets no automatic message.
        messaging_settings(*m_dm).autosend_ringafter.on = 1;
        messaging_settings(*m_dm).autosend_callafter.on = 1;
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0041|RECHANNEL:SIP/trunk-0042")));
        QVERIFY(m_sent.isEmpty());
    }

    // Only the forwarding results IFW (set) and DFW (cleared) write a title and text. Any other
    // forwarding answer, a hold, or a failed monitor start leaves the labels empty. None of these
    // rows changes recordState.
    void commandResults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        QTest::newRow("forward set") << "CMD:SETFORWARD|ACT:SET|RES:IFW 01012345678" << "착신전환|<완료 되었습니다.>";
        QTest::newRow("forward cleared") << "CMD:SETFORWARD|ACT:DEL|RES:DFW" << "착신전환|<해제 되었습니다.>";
        QTest::newRow("forward other") << "CMD:SETFORWARD|ACT:SET|RES:NO" << "|";
        QTest::newRow("hold") << "CMD:MONITOR|ACT:HOLD|RES:OK" << "|";
        QTest::newRow("monitor failed") << "CMD:MONITOR|ACT:START|RES:FAIL" << "|";
    }
    void commandResults()
    {
        QFETCH(QString, text);
        QFETCH(QString, state);
        const int before = link().recordState();
        QVERIFY(play(QStringLiteral("OnSendCommandResultEvent ") + text));
        QCOMPARE(labSubcmd() + QLatin1Char('|') + labState(), state);
        QCOMPARE(link().recordState(), before);
    }

    // ------------------------------------------------------------ automatic messages

    void callEndMessage_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("missed");
        QTest::addColumn<int>("firstOnly");
        QTest::addColumn<QString>("known");
        QTest::addColumn<int>("result");
        const int none = int(CallEndMessage::None);
        const int afterCall = int(CallEndMessage::AfterCall);
        const int missedCall = int(CallEndMessage::MissedCall);
        QTest::newRow("answered, after-call on") << true << 1 << 0 << 1 << "NOTFOUND" << afterCall;
        QTest::newRow("answered, only missed on") << true << 0 << 1 << 1 << "NOTFOUND" << none;
        QTest::newRow("missed, missed on") << false << 0 << 1 << 1 << "NOTFOUND" << missedCall;
        QTest::newRow("missed, only after-call on") << false << 1 << 0 << 1 << "NOTFOUND" << none;
        QTest::newRow("known caller, first-time only") << false << 1 << 1 << 1 << "FOUND" << none;
        QTest::newRow("known caller, everyone") << true << 1 << 1 << 0 << "FOUND" << afterCall;
        QTest::newRow("not counted, first-time only") << false << 0 << 1 << 1 << "" << none;
        QTest::newRow("not counted, everyone") << true << 1 << 1 << 0 << "" << afterCall;
    }
    void callEndMessage()
    {
        QFETCH(bool, answered);
        QFETCH(int, after);
        QFETCH(int, missed);
        QFETCH(int, firstOnly);
        QFETCH(QString, known);
        QFETCH(int, result);
        // Built locally rather than taken from the data module, so only the three switches set
        // here decide the result.
        MessagingSettings m;
        m.autosend_callafter.on = quint8(after);
        m.autosend_ringafter.on = quint8(missed);
        m.autosend_firstcall = quint8(firstOnly);
        QCOMPARE(int(call_end_message(answered, m, known)), result);
    }

    // End to end: the hang-up of an incoming call sends the message to the
    // caller's number.
    void messagesAfterIncomingCalls_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("callerid");
        QTest::addColumn<QString>("sent");
        QTest::newRow("missed, first-time caller") << false << "0311112222" << "missed 0311112222";
        QTest::newRow("answered, first-time caller") << true << "0311113333" << "after 0311113333";
    }
    void messagesAfterIncomingCalls()
    {
        QFETCH(bool, answer);
        QFETCH(QString, callerid);
        QFETCH(QString, sent);
        MessagingSettings &m = messaging_settings(*m_dm);
        m.autosend_callafter.on = 1;
        m.autosend_ringafter.on = 1;
        // The unique id takes the caller number's last two digits, giving 1702.522 and 1702.533,
        // so the two rows do not share an id. init leaves first-time-only on, and both numbers
        // have no earlier call, hence NOTFOUND.
        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text("0", "1702.5" + callerid.right(2), callerid)));
        QCOMPARE(state().phoneSession.caller_known_result, QStringLiteral("NOTFOUND"));
        if (answer)
            QVERIFY(play(QStringLiteral("OnSendChannelListEvent CHANNEL1:SIP/201-0001|CHANNEL2:SIP/trunk-0002")));
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0001|RECHANNEL:SIP/trunk-0002")));
        QCOMPARE(m_sent, QStringList{sent});
    }

    // With "first-time callers only", a ring whose earlier calls can't be
    // counted (the call log can't be read) is no first call: neither the
    // ring message nor the message after the hang-up goes out, and the user
    // is told why.
    void failedCountSendsNothing()
    {
        // autosend_already_seek_mode is not reset by init, so the test clears it itself at the
        // end, along with the ring switch. The ring-message tap is removed before asserting.
        MessagingSettings &m = messaging_settings(*m_dm);
        m.autosend_callring.on = 1;
        m.autosend_callafter.on = 1;
        m.autosend_ringafter.on = 1;
        m.autosend_already_seek_mode = 1;
        QStringList rings;
        qtest::collect_ring_messages(rings);
        // The cti table is renamed away only while the ring is played, so the count of earlier
        // calls fails there. The play result is checked only after the table is back, so a failed
        // play does not leave the table renamed.
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE cti TO cti_away")));
        const bool rang = play(QStringLiteral("OnSendRingEvent ") + ring_text("0", "1702.80", "0317778888"));
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE cti_away TO cti")));
        QVERIFY(rang);
        QVERIFY(play(QStringLiteral("OnSendChannelListEvent CHANNEL1:SIP/201-0001|CHANNEL2:SIP/trunk-0002")));
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0001|RECHANNEL:SIP/trunk-0002")));
        AutoMessageQueue::setTap({});
        m.autosend_callring.on = 0;
        m.autosend_already_seek_mode = 0;
        QCOMPARE(rings, QStringList());
        QCOMPARE(m_sent, QStringList());
        bool told = false;
        // Any shown message containing the not-sent text counts. On failure, all messages are
        // printed joined by "|".
        for (const QString &text : dialogs::messages())
            told = told || text.contains(QStringLiteral("자동 문자를 보내지 않았습니다"));
        QVERIFY2(told, qPrintable(dialogs::messages().join(QLatin1Char('|'))));
    }

    // Channels longer than the ring's frame holds (the carrier's events
    // carry up to 41 characters): a call's row keeps what the frame holds,
    // incoming or outgoing alike, and the answer, the recording and the
    // hang-up, whose events name the channels whole, reach that row.
    void longChannelsReachTheirRow_data()
    {
        QTest::addColumn<QString>("isdial");
        QTest::newRow("incoming") << QStringLiteral("0");
        QTest::newRow("outgoing") << QStringLiteral("1");
    }
    void longChannelsReachTheirRow()
    {
        QFETCH(QString, isdial);
        state().cti.cti_keyphoneno = QStringLiteral("07011112222");
        // "SIP/201-" has 8 characters and "SIP/trunk-" has 10, so both padded channels are 41
        // characters long. The row keeps their first 40 characters, yet the later events, which
        // name all 41, still find it.
        const QString own = QStringLiteral("SIP/201-") + QString(33, QLatin1Char('c'));
        const QString trunk = QStringLiteral("SIP/trunk-") + QString(31, QLatin1Char('t'));
        QCOMPARE(own.size(), 41);
        // The id ends in the isdial digit, 1702.70 for incoming and 1702.71 for outgoing, so the
        // two rows are kept apart.
        const QString sid = QStringLiteral("1702.7") + isdial;
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text(isdial, sid, "01012345678", own, trunk)));
        QVariantMap r = row(sid);
        QCOMPARE(r.value("CALLERCHANNEL").toString(), own.left(40));
        QCOMPARE(r.value("CALLEECHANNEL").toString(), trunk.left(40));

        QVERIFY(play(QStringLiteral("OnSendChannelListEvent CHANNEL1:%1|CHANNEL2:%2").arg(trunk, own)));
        QCOMPARE(row(sid).value("GUBUN").toString(), QStringLiteral("통화"));
        QVERIFY(play(QStringLiteral("OnSendCommandResultEvent CMD:MONITOR|ACT:START|RES:OK")));
        QCOMPARE(row(sid).value("GUBUN").toString(), QStringLiteral("녹취"));
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 1, 5)));
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:%1|RECHANNEL:%2").arg(own, trunk)));
        r = row(sid);
        QCOMPARE(r.value("CETIME").toString(), QStringLiteral("2026-12-14 10:01:05"));
        QCOMPARE(r.value("CTIMES").toInt(), 65);
    }

    // The exchange numbers its channels anew after a restart: a pair of an
    // earlier call comes again. Answer and hang-up change only the call
    // that is open now (no end yet, started lately, the latest), not a
    // closed call of yesterday, a row left open two days ago or an
    // unanswered call of this morning.
    void reusedChannelPairChangesOnlyTheOpenCall()
    {
        // Three earlier rows use the same channel pair: one closed the day before, one left open
        // two days before with the pair reversed, and one unanswered at 09:00 the same day.
        // Reversal alone therefore cannot exclude any of them.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, SUBAL, GUBUN, CSTIME, CETIME, CTIMES, CALLERSID, CALLERCHANNEL, CALLEECHANNEL) "
            "VALUES ('old-closed', '수신', '통화', '2026-12-13 09:00:00', '2026-12-13 09:05:00', 300, 'old.1', "
            "'SIP/201-0091', 'SIP/trunk-0092'), "
            "('old-open', '수신', '부재', '2026-12-12 16:00:00', '2026-12-12 16:00:00', 0, 'old.2', "
            "'SIP/trunk-0092', 'SIP/201-0091'), "
            "('morning', '수신', '부재', '2026-12-14 09:00:00', '2026-12-14 09:00:00', 0, 'old.3', "
            "'SIP/201-0091', 'SIP/trunk-0092')")));
        // Snapshots OID, GUBUN, CETIME and CTIMES of the seeded rows in OID order. If answer or
        // hang-up had touched any of them, the two snapshots would differ.
        const auto earlier = [this] {
            QSqlQuery q(m_db.db());
            QStringList rows;
            if (q.exec(QStringLiteral("SELECT CONCAT(OID, '|', GUBUN, '|', CETIME, '|', CTIMES) FROM cti "
                                      "WHERE CALLERSID LIKE 'old.%' ORDER BY OID")))
                while (q.next())
                    rows << q.value(0).toString();
            return rows;
        };
        const QStringList before = earlier();
        QCOMPARE(before.size(), 3);
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        QVERIFY(play(QStringLiteral("OnSendRingEvent ")
                     + ring_text("0", "1702.90", "01012345678", "SIP/201-0091", "SIP/trunk-0092")));
        QVERIFY(play(QStringLiteral("OnSendChannelListEvent CHANNEL1:SIP/trunk-0092|CHANNEL2:SIP/201-0091")));
        QCOMPARE(row(QStringLiteral("1702.90")).value("GUBUN").toString(), QStringLiteral("통화"));
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 1, 5)));
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0091|RECHANNEL:SIP/trunk-0092")));
        QCOMPARE(row(QStringLiteral("1702.90")).value("CTIMES").toInt(), 65);
        QCOMPARE(earlier(), before);
        // The seeded rows are deleted so later tests never match a call against them.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti WHERE CALLERSID LIKE 'old.%'")));
    }

    // ------------------------------------------------------------ the dial window

    // The dial window's commands reach the control: click-to-call with the
    // digits (nothing while the line rings), the four hang-up calls, and a
    // remote call from an outside line on the second control, whose ring
    // then clears the remote-call mark.
    void dialWindowCommands()
    {
        // Each dial uses a new window that the unique_ptr destroys when the lambda returns. The
        // number goes into the second slot, selected by index 1. A line above 0 picks the outside
        // line's radio button before sbTel dials.
        auto dialWith = [this](const QString &number, int line) {
            auto w = std::make_unique<DialWindow>(*m_dm, state());
            w->setNumbers({QString(), number}, 1);
            w->show();
            if (line > 0)
                w->findChild<QRadioButton *>(QStringLiteral("rbTel%1").arg(line))->click();
            w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        };
        dialWith(QStringLiteral("02-9999-8888"), 0);
        // Click2Call gets the digits without dashes and two empty arguments.
        QCOMPARE(control().script().log(), QStringList{QStringLiteral("Click2Call(\"0299998888\", \"\", \"\")")});

        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text("1", "1702.60", "0299998888")));
        dialWith(QStringLiteral("0311112222"), 0); // the line rings: nothing is sent
        QVERIFY(play(QStringLiteral("OnSendChannelListEvent CHANNEL1:SIP/201-0061|CHANNEL2:SIP/trunk-0062")));
        control().script().clearLog();
        {
            // The cancel button sends all four hang-up calls, with both channels taken from the
            // answered channel list, and leaves the window open.
            DialWindow w(*m_dm, state());
            w.show();
            w.findChild<QPushButton *>(QStringLiteral("sbCancel"))->click();
            QVERIFY(w.isVisible());
        }
        QCOMPARE(control().script().log(),
                 (QStringList{"HangUp()", "HangUpDst()", "HangUpChannel(\"SIP/201-0061\")",
                              "HangUpChannel(\"SIP/trunk-0062\")"}));
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0061|RECHANNEL:SIP/trunk-0062")));

        setOutsideLine(2, QStringLiteral("본사"), QStringLiteral("02-301-7777"), QStringLiteral("line-pw"), 1);
        state().cti.cti_lg_070id = QStringLiteral("07012345");
        state().cti.cti_remotecall_firstring = 0;
        control().script().clearLog();
        dialWith(QStringLiteral("010-1234-5678"), 2);
        QVERIFY(control().script().log().isEmpty());
        QCOMPARE(control(QStringLiteral("lgPhone_remote")).script().log(),
                 (QStringList{"LoginServer(\"023017777\", \"***\", \"lgdcs.example\")",
                              "RemoteCall(\"07012345\", \"RNUM\", \"\", \"01012345678\")"}));
        // The remote call marks the line and stores the target. The outgoing ring that follows
        // clears both, and its default channels are then hung up.
        QCOMPARE(int(event().remote_call), 1);
        QCOMPARE(event().remote_target, QStringLiteral("01012345678"));
        QVERIFY(play(QStringLiteral("OnSendRingEvent ") + ring_text("1", "1702.70", "01012345678")));
        QCOMPARE(int(event().remote_call), 0);
        QVERIFY(event().remote_target.isEmpty());
        QVERIFY(play(QStringLiteral("OnSendChannelOutEvent CHANNEL:SIP/201-0001|RECHANNEL:SIP/trunk-0002")));

        // A refused remote login is said; nothing is called.
        control(QStringLiteral("lgPhone_remote")).script().clearLog();
        // Scripts a refusal for the next remote LoginServer. The log then holds only that one
        // call, the outside-line failure message is shown, and the remote-call mark stays 0.
        control(QStringLiteral("lgPhone_remote")).script().append(QStringLiteral("answer LoginServer 0"));
        dialWith(QStringLiteral("010-1234-5678"), 2);
        QCOMPARE(control(QStringLiteral("lgPhone_remote")).script().log().size(), 1);
        QCOMPARE(dialogs::last_message(), kOutsideLineFailed);
        QCOMPARE(int(event().remote_call), 0);
    }

    // ------------------------------------------------------------ the peers' script

    // The demonstration script of tests/peers played through the program's
    // link: the control's calls match the expected log.
    void peersScript()
    {
        state().cti.auto_recording = 1;
        // QUORVIC_PEERS_DIR is joined to the file names by literal concatenation at compile time.
        // Both files must open or the test stops at once.
        QFile script(QStringLiteral(QUORVIC_PEERS_DIR "/controls/lgPhone_call.script"));
        QFile expect(QStringLiteral(QUORVIC_PEERS_DIR "/controls/lgPhone_call.expect"));
        QVERIFY(script.open(QIODevice::ReadOnly) && expect.open(QIODevice::ReadOnly));
        // The whole script is queued before the connect step runs, so login, the scripted incoming
        // call and its recording are played in one go.
        control().script().append(QString::fromUtf8(script.readAll()));
        tel().timeCtiConnectingTimer();
        QTRY_COMPARE_WITH_TIMEOUT(labState(), QStringLiteral("시스템과 연결됨"), 5000);
        // Waits until row 1702512000.101 has a CTIMES, that is, until its call is closed. Then it
        // waits for StopRecord() and checks that the dialer reports the line free before
        // click-to-call.
        QTRY_COMPARE_WITH_TIMEOUT(row(QStringLiteral("1702512000.101")).value("CTIMES").isNull(), false, 10000);
        CentrexDialer *dialer = centrex_dialer(m_w.get());
        QVERIFY(dialer);
        QTRY_VERIFY_WITH_TIMEOUT(control().script().log().contains(QStringLiteral("StopRecord()")), 10000);
        QVERIFY(!dialer->lineBusy());
        dialer->clickToCall(QStringLiteral("02-9999-8888"));
        QTRY_VERIFY_WITH_TIMEOUT(control().script().finished(), 10000);
        QCOMPARE(row(QStringLiteral("1702512100.201")).value("SUBAL").toString(), QStringLiteral("걸기"));
        // The expected log is split on newlines with empty parts skipped, so a trailing newline in
        // the file adds no empty entry.
        QCOMPARE(control().script().log(),
                 QString::fromUtf8(expect.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
};

// QTEST_MAIN provides main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestCentrexLink)
#include "tst_centrex_link.moc"
