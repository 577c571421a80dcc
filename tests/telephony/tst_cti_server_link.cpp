/*
 * Drives the main window's link to the central telephony server against a simulated server peer
 * listening on loopback. Each test sets the CTI settings through the shared telephony state, fires
 * the link's connection-timer slot by hand, then checks three things: what the peer received, the
 * window's labels, and the caller pop-ups. init builds a fresh peer and member-list stub for every
 * test, and cleanup stops telephony and drops both, so each test starts unconnected. connectLink
 * is the common path to a registered link. frameReader checks the frame splitter alone, with no
 * window or socket.
 */
#include "cti_server_peer.h"

#include "support/dm_fixture.h"
#include "support/held_resolver.h"
#include "support/screenshots.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/cti_settings.h"
#include "telephony/incoming_call.h"
#include "telephony/devices/cti_server_link.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "telephony/windows/dial_window.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSet>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace quorvic;
using qtest::text_of;

// The link to the central telephony server over loopback with the simulated
// server: the registration, call events with and without the server's
// caller information, split frames and junk, the server's texts, dial
// requests from the dial window, and the reconnect after a restart.
class TestCtiServerLink : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    // Test database behind the data module; ctiRows and the addr check in callsFromTheServer query
    // it directly.
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<qtest::CtiServerPeer> m_server;
    std::unique_ptr<qtest::MemberListStub> m_list;

    // Telephony state lives in the data module, so settings changed here are the ones the link
    // reads on its next timer tick.
    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }
    // Dereferenced without a check; initTestCase calls tel() once after the window exists, before
    // any test uses the link.
    CtiServerLink &link() { return *tel().ctiServerLink(); }
    // Counts visible pop-ups of both kinds, with and without member information; the tests expect
    // exactly 0 or 1, so a duplicate pop-up shows up as 2.
    int callPopups() { return qtest::visible_windows("frmCtiViewManinfo").size() + qtest::visible_windows("frmCtiViewNoManinfo").size(); }
    int ctiRows(const QString &telno)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT count(*) FROM cti WHERE TELNO = ?"));
        q.addBindValue(telno);
        // Gives -1 when the query fails, so a failed query can never pass for a count of zero
        // rows.
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    // The program connected and registered with the server.
    bool connectLink(int cidMode = 1)
    {
        // Points the link at the peer's port with the extension 201 that the expected registration
        // lines carry as KEYNO:201.
        CtiSettings &cti = state().cti;
        cti.is_autoip = 1;
        cti.autorun = 1;
        cti.main_ip = QStringLiteral("127.0.0.1");
        cti.main_port = m_server->port();
        cti.cti_keyphoneno = QStringLiteral("201");
        cti.cti_keyphone_cid_mode = cidMode;
        // The registration is the next line the peer receives, so the count is taken before the
        // connect starts.
        const int before = m_server->received().size();
        // Calls the timer's slot directly instead of waiting for the timer to fire.
        link().timeCtireadconnectionTimer();
        // True only when the peer got one more line and the link reports active within 10 s.
        return m_server->waitForReceived(before + 1)
               && QTest::qWaitFor([&] { return link().isActive(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        // The user fields are set before the window is built.
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        // The telephony steps are registered before the main window is constructed.
        register_telephony_steps();
        m_w = std::make_unique<MainWindow>();
        // The window neither quits the application nor asks before closing, so resetting it in
        // cleanupTestCase cannot block on a prompt.
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        tel();
    }
    void cleanupTestCase()
    {
        // Teardown order: pop-ups, peer, stub, window. The data module closes last because the
        // window still reaches it through telephony_state.
        qtest::close_caller_popups();
        m_server.reset();
        m_list.reset();
        m_w.reset();
        m_dm.close();
    }
    void init()
    {
        // Baseline for every test; serverTextsAndDialling sets device_offset to 0 and
        // serverDeviceKind is set to 16 by a device text, so both are reset here.
        CtiSettings &cti = state().cti;
        cti.device_offset = 4;
        cti.cti_popup_mode = 1;
        cti.maninfo_mode = 0;
        cti.is_info_save = 1;
        cti.cti_is_in2in_skip = 1;
        cti.view_time = 0;
        cti.auto_recording = 0;
        state().serverDeviceKind = 0;
        // notConnected sets the link right to "F" or "T"; clearing it gives the unrestricted case
        // that callsFromTheServer checks for.
        m_dm->settings().user.ISLINKMERE.clear();
        m_list = std::make_unique<qtest::MemberListStub>();
        // The form registry keeps a raw pointer to the stub, so cleanup drops the stub only after
        // telephony has stopped.
        m_dm->forms().frmListdata = m_list.get();
        m_server = std::make_unique<qtest::CtiServerPeer>();
        // A peer that failed to listen would make every later wait time out, so the test stops
        // here instead.
        QVERIFY(m_server->ok());
        // Clears the recorded dialog messages that connectFailure expects to be empty.
        dialogs::reset();
    }
    void cleanup()
    {
        // Telephony stops before the peer is dropped, so the link is not left mid-connection to a
        // vanished server.
        tel().stopTelephony();
        qtest::close_caller_popups();
        m_server.reset();
        m_list.reset();
    }

    // The registration line names the own extension, the recording mode and
    // the caller-ID mode; the state line counts the sends.
    void registration_data()
    {
        // cidMode 0, 1 and 2 map to MYCID, ALLCID and NOCID. Mode 3 gives an empty CIDMODE value.
        // Recording 1 gives RECON, and 0 gives RECOFF.
        QTest::addColumn<int>("cidMode");
        QTest::addColumn<int>("recording");
        QTest::addColumn<QString>("line");
        QTest::newRow("own extension only") << 0 << 0 << QStringLiteral("KEYNO:201;RECMODE:RECOFF;CIDMODE:MYCID;");
        QTest::newRow("all calls, recording") << 1 << 1 << QStringLiteral("KEYNO:201;RECMODE:RECON;CIDMODE:ALLCID;");
        QTest::newRow("none") << 2 << 0 << QStringLiteral("KEYNO:201;RECMODE:RECOFF;CIDMODE:NOCID;");
        QTest::newRow("mode 3: empty") << 3 << 0 << QStringLiteral("KEYNO:201;RECMODE:RECOFF;CIDMODE:;");
    }
    void registration()
    {
        QFETCH(int, cidMode);
        QFETCH(int, recording);
        QFETCH(QString, line);
        state().cti.auto_recording = recording;
        // The count is read before connecting; the state line then shows this same number, so it
        // is the number the coming send uses.
        const int count = link().registrationCount();
        QVERIFY(connectLink(cidMode));
        // The peer's received lines carry no newline; the final check shows the built line ends in
        // '\n' and is Latin-1 bytes.
        QCOMPARE(m_server->received().constLast(), line);
        QCOMPARE(state().cti.device_ready, 1);
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labSockets"))->text(), QStringLiteral("S◈C [Ok]"));
        QCOMPARE(m_w->labState()->text(), QStringLiteral("CTI 연동 정보 Server에 전송중 [ %1 회]").arg(count));
        // Once registered, the retry timer is stopped.
        QVERIFY(!link().timer()->isActive());
        QCOMPARE(cti_server_registration_line(state().cti), (line + QLatin1Char('\n')).toLatin1());
    }

    // A call event marked 'E' waits for the server's caller information and
    // then makes one call with the server's member data; a number that
    // differs makes none; frames split over writes and junk around them are
    // joined into the same single call.
    void callsFromTheServer_data()
    {
        QTest::addColumn<QStringList>("commands");
        // Each row lists the peer commands to send in order, the number expected on the caller
        // panel, and the expected member name.
        QTest::addColumn<QString>("number"); // as shown, "" no call
        QTest::addColumn<QString>("name");
        // Caller information for the same number as the events, with percent-encoded member,
        // office and staff fields.
        const QString info = QStringLiteral("info 0212345678 oid=srv-77 name=%EC%84%9C%EB%B2%84%ED%9A%8C%EC%9B%90 "
                                            "office=%EC%83%88%EB%B4%84%EC%A1%B0%ED%95%A9 staff=%EC%9D%B4%EB%8B%B4%EB%8B%B9");
        // The panel formats 0212345678 with the area code in parentheses and a dash after four
        // digits.
        const QString shown = QStringLiteral("02)1234-5678");
        QTest::newRow("event, then its caller information")
            << QStringList{QStringLiteral("event 0212345678 mark=E"), info} << shown << QStringLiteral("서버회원");
        QTest::newRow("both in one write")
            << QStringList{QStringLiteral("batch event 0212345678 mark=E | ") + info} << shown
            << QStringLiteral("서버회원");
        // The information's number differs from the held event's, so no call is made and the held
        // event is not kept.
        QTest::newRow("mismatching number")
            << QStringList{QStringLiteral("event 0219998888 mark=E"), info} << QString() << QString();
        QTest::newRow("information without an event") << QStringList{info} << QString() << QString();
        // The first event is held, then replaced by the second; only the second matches the
        // information, so one call results.
        QTest::newRow("a second event replaces the held one")
            << QStringList{QStringLiteral("event 0319998888 mark=E"), QStringLiteral("event 0212345678 mark=E"), info}
            << shown << QStringLiteral("서버회원");
        QTest::newRow("event split over two writes")
            << QStringList{QStringLiteral("event 0212345678 mark=E split=200"), info + QStringLiteral(" split=1")}
            << shown << QStringLiteral("서버회원");
        // A stray STX and an overlong frame come before the good frame, which must still be found
        // whole.
        QTest::newRow("junk, a stray STX and an overlong frame first")
            << QStringList{QStringLiteral("junk ATZ%0D%0A%02garbage"), QStringLiteral("big 1500"),
                           QStringLiteral("batch event 0212345678 mark=E | ") + info}
            << shown << QStringLiteral("서버회원");
        // An event without mark=E is not held; the program looks the number up itself, and this
        // name with the no-member pop-up marks that no member was found.
        QTest::newRow("plain event: looked up by the program")
            << QStringList{QStringLiteral("event 0319990000 split=300")} << QStringLiteral("031) 999-0000")
            << QStringLiteral("미확인");
    }
    void callsFromTheServer()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, number);
        QFETCH(QString, name);
        m_w->show();
        // Lays out the caller panel whose labels labName, labTel and labOffice are read below.
        tel().layoutCallerPanel();
        QVERIFY(connectLink());
        QVERIFY(m_dm->settings().user.ISLINKMERE.isEmpty());
        for (const QString &c : commands) {
            QVERIFY2(m_server->command(c), qPrintable(c));
            // Between commands the test waits and checks no pop-up yet, proving the link holds the
            // event until the last frame.
            if (c != commands.constLast()) {
                // Nothing is shown before the last frame arrives.
                QTest::qWait(100);
                QCOMPARE(callPopups(), 0);
            }
        }
        if (number.isEmpty()) {
            // For rows without a call, 300 ms pass with no pop-up, and nothing may remain held.
            QTest::qWait(300);
            QCOMPARE(callPopups(), 0);
            QVERIFY(!link().hasHeldFrame());
            return;
        }
        // Waits up to QTRY's default timeout for the single pop-up, then for the panel's name.
        QTRY_COMPARE(callPopups(), 1);
        QTRY_COMPARE(text_of(m_w.get(), "labName"), name);
        QCOMPARE(text_of(m_w.get(), "labTel"), number);
        if (name == QStringLiteral("미확인"))
            QCOMPARE(qtest::visible_windows("frmCtiViewNoManinfo").size(), 1);
        // Null for the unknown-member row, which opens the other pop-up kind.
        QWidget *p = qtest::visible_windows("frmCtiViewManinfo").value(0);
        if (name == QStringLiteral("서버회원")) {
            // The member came from the server, not from addr (it has none).
            QSqlQuery q(m_db.db());
            // The addr table is empty, so the member shown can only have come from the server's
            // caller information.
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM addr")) && q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(p);
            QCOMPARE(text_of(p, "labName"), name);
            QCOMPARE(text_of(m_w.get(), "labOffice"), QStringLiteral("새봄조합"));
            // Screenshots are saved for the first row only.
            if (QTest::currentDataTag() == QLatin1String("event, then its caller information")) {
                QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("cti_server_caller_panel.png")));
                QVERIFY(qtest::save_shot(p, QStringLiteral("cti_server_caller_popup.png")));
            }
        }
        // After another 200 ms there is still one pop-up, so the same event did not also trigger a
        // second call, and nothing stays held.
        QTest::qWait(200);
        QCOMPARE(callPopups(), 1);
        QVERIFY(!link().hasHeldFrame());
    }

    // Without caller IDs the link reads the server's bytes and acts on none.
    void noCallerIdReadsNothing()
    {
        m_w->show();
        // Mode 2 registers with CIDMODE:NOCID.
        QVERIFY(connectLink(2));
        QVERIFY(m_server->command(QStringLiteral("text [CTISERVER_DEVICE:16]")));
        QVERIFY(m_server->command(QStringLiteral("event 0212345678")));
        QVERIFY(m_server->command(QStringLiteral("text [RECORD:<START>]")));
        QTest::qWait(300);
        QCOMPARE(callPopups(), 0);
        // The device text is ignored too, so the kind stays at the 0 set in init.
        QCOMPARE(state().serverDeviceKind, 0);
        // The bytes are still read off the socket, which ends with nothing left unread.
        QTRY_COMPARE(link().socket()->bytesAvailable(), qint64(0));
    }

    // The server's texts: its device kind chooses the panel's model text and
    // the dial window's road; recording notices give the indicator codes.
    void serverTextsAndDialling()
    {
        // With device_offset 0 the server's device text decides the model shown.
        state().cti.device_offset = 0;
        m_w->show();
        tel().layoutCallerPanel();
        QVERIFY(connectLink());
        // Spies on the recording indicator signal to collect the codes of the two notices below.
        QSignalSpy record(&link(), &CtiServerLink::recordState);
        QVERIFY(m_server->command(QStringLiteral("text [CTISERVER_DEVICE:16]")));
        // Kind 16 gives the state text that device_kind_name returns for 16.
        QTRY_COMPARE(state().serverDeviceKind, 16);
        QCOMPARE(m_w->labState()->text(), QStringLiteral("VoIP PBX (*)"));
        QCOMPARE(text_of(m_w.get(), "labSubcmd"), QStringLiteral("CTI-MODEL"));
        QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("cti_server_device_kind.png")));

        QVERIFY(m_server->command(QStringLiteral("text [RECORD:<START>]")));
        QVERIFY(m_server->command(QStringLiteral("text [RECORD:<STOP>]")));
        QTRY_COMPARE(record.count(), 2);
        // START gives code 12 and STOP gives 13, in arrival order.
        QCOMPARE(record.at(0).at(0).toInt(), 12);
        QCOMPARE(record.at(1).at(0).toInt(), 13);

        const int before = m_server->received().size();
        // Opens a dial window with the number in the second slot, selects index 1, and presses
        // sbTel. The window closes after the press.
        auto dial = [this](const QString &number) {
            DialWindow w(*m_dm, state());
            w.setNumbers({QString(), number}, 1);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
            QVERIFY(!w.isVisible());
        };
        dial(QStringLiteral("02-1234-5678"));
        QVERIFY(m_server->waitForReceived(before + 1));
        // Dashes are stripped from the number, and the extension and number are joined with '/'.
        QCOMPARE(m_server->received().constLast(), QStringLiteral("[CTISERVER_DIAL:201/0212345678"));
        // Fewer than 3 digits on either side: nothing is sent.
        state().cti.cti_keyphoneno = QStringLiteral("20");
        dial(QStringLiteral("02-1234-5678"));
        QTest::qWait(300);
        QCOMPARE(m_server->received().size(), before + 1);
        // Two digits in the called number likewise give an empty line.
        QVERIFY(cti_server_dial_line(QStringLiteral("201"), QStringLiteral("12")).isEmpty());
        // Non-digits are dropped before counting, so "2-0-1" gives 201 and "(02) 123" gives 02123,
        // and the line ends in '\n'.
        QCOMPARE(cti_server_dial_line(QStringLiteral("2-0-1"), QStringLiteral("(02) 123")),
                 QByteArray("[CTISERVER_DIAL:201/02123\n"));
    }

    // A restarted server: the link says it was closed, reconnects on its
    // timer and registers again with the next count.
    void serverRestart()
    {
        m_w->show();
        QVERIFY(connectLink());
        // The count before the restart is the one the re-registration shows.
        const int next = link().registrationCount();
        const int before = m_server->received().size();
        // The peer drops the connection and listens again on the same port.
        QVERIFY(m_server->command(QStringLiteral("restart")));
        QTRY_COMPARE(text_of(m_w.get(), "labSockets"), QStringLiteral("S◇C [No]"));
        QCOMPARE(m_w->labState()->text(), QStringLiteral("CTI-Server 시스템과 연결이 종료되었습니다."));
        QCOMPARE(text_of(m_w.get(), "labSubcmd"), QStringLiteral("종료"));
        QCOMPARE(state().cti.device_ready, 0);
        // After the close, the link's timer is running to retry.
        QVERIFY(link().timer()->isActive());
        // Waits up to 30 s for the timer to reconnect and send a new registration line.
        QVERIFY(m_server->waitForReceived(before + 1, 30000));
        QTRY_COMPARE(m_w->labState()->text(), QStringLiteral("CTI 연동 정보 Server에 전송중 [ %1 회]").arg(next));
        QCOMPARE(state().cti.device_ready, 1);
    }

    // No server: the texts alternate between the address and the failure,
    // and the timer retries every 5 s.
    void connectFailure()
    {
        // Listening then closing takes a free loopback port on which nothing listens, so the
        // connect is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        CtiSettings &cti = state().cti;
        cti.is_autoip = 1;
        cti.main_ip = QStringLiteral("127.0.0.1");
        cti.main_port = port;
        m_w->show();
        link().timeCtireadconnectionTimer();
        QTRY_VERIFY(link().timer()->isActive());
        // Retries are every 5000 ms.
        QCOMPARE(link().timer()->interval(), 5000);
        const QString first = m_w->labState()->text();
        // A second attempt alternates the label text. Comparing the set of both texts holds
        // whichever one came first.
        link().timeCtireadconnectionTimer();
        QTRY_VERIFY(link().timer()->isActive());
        const QString second = m_w->labState()->text();
        QCOMPARE(QSet<QString>({first, second}),
                 QSet<QString>({QStringLiteral("CTI-Server: 127.0.0.1 : %1").arg(port),
                                QStringLiteral("CTI-Server 연결 실패. 환경 확인")}));
        // A failed connect shows no dialog.
        QVERIFY(dialogs::messages().isEmpty());
    }

    // A server named by its host name: the name is looked up off the GUI
    // thread while the state line says so; a stop meanwhile drops the answer.
    void hostNameLookedUpInTheBackground()
    {
        qtest::HeldResolver resolver(QStringLiteral("127.0.0.1"));
        m_w->show(); // the first showing loads the settings file
        CtiSettings &cti = state().cti;
        cti.is_autoip = 1;
        cti.autorun = 1;
        cti.main_ip = QStringLiteral("ctiserver.test");
        cti.main_port = m_server->port();
        tel().layoutCallerPanel();
        // Until the answer arrives, the state line names the host and the peer sees no connection.
        link().timeCtireadconnectionTimer();
        QCOMPARE(m_w->labState()->text(), QStringLiteral("CTI-Server 주소를 찾는 중 : ctiserver.test"));
        QCOMPARE(m_server->connects(), 0);
        resolver.release();
        QTRY_VERIFY(link().isActive());
        QVERIFY(m_server->waitForReceived(1));

        // Firing the timer on an active link leaves it inactive and starts a second lookup, as
        // calls() below shows.
        link().timeCtireadconnectionTimer();
        QVERIFY(!link().isActive());
        tel().stopTelephony();
        // The second answer arrives after telephony has stopped; the link's socket stays
        // unconnected.
        QVERIFY(resolver.releaseAndDeliver());
        QCOMPARE(link().findChild<QTcpSocket *>(QStringLiteral("csCtiRead"))->state(),
                 QAbstractSocket::UnconnectedState);
        QCOMPARE(resolver.calls(), 2);
        // Neither lookup ran on the GUI thread.
        QVERIFY(!resolver.ranOnGuiThread());
    }

    // A user without the right to the server link is never connected; so is
    // a workstation that does not use it.
    void notConnected_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("autoip");
        // "F" denies the right even though the link is in use.
        QTest::newRow("right denied") << QStringLiteral("F") << 1;
        // "T" grants the right, but is_autoip 0 means the workstation does not use the link.
        QTest::newRow("link not used") << QStringLiteral("T") << 0;
    }
    void notConnected()
    {
        QFETCH(QString, right);
        QFETCH(int, autoip);
        m_dm->settings().user.ISLINKMERE = right;
        CtiSettings &cti = state().cti;
        cti.is_autoip = autoip;
        cti.main_ip = QStringLiteral("127.0.0.1");
        cti.main_port = m_server->port();
        link().timeCtireadconnectionTimer();
        // After 500 ms there is no connection and no retry timer.
        QTest::qWait(500);
        QCOMPARE(m_server->connects(), 0);
        QVERIFY(!link().timer()->isActive());
    }

    // The frame reader alone: frames joined across pieces, bounded buffer.
    void frameReader()
    {
        CtiServerFrameReader r;
        // A frame of 543 bytes: STX, 541 bytes, ETX.
        QByteArray frame = QByteArray(1, kStx) + QByteArray(541, 'a') + QByteArray(1, kEtx);
        // The first 10 bytes make no frame and are kept for the next feed.
        QVERIFY(r.feed(frame.left(10)).isEmpty());
        // The rest completes it; the returned frame includes STX and ETX.
        QCOMPARE(r.feed(frame.mid(10)), QList<QByteArray>{frame});
        QVERIFY(r.pending().isEmpty());
        // An endless start is bounded and dropped; the next frame still comes.
        QByteArray noise = QByteArray(1, kStx) + QByteArray(5000, 'n');
        // 5001 bytes with no ETX give no frame, and the buffer stays within MaxFrame.
        QVERIFY(r.feed(noise).isEmpty());
        QVERIFY(r.pending().size() <= CtiServerFrameReader::MaxFrame);
        // The next full frame comes back whole, not joined onto the noise.
        QCOMPARE(r.feed(frame), QList<QByteArray>{frame});
        // Exactly 1026 bytes pass; 1027 do not.
        const QByteArray max = QByteArray(1, kStx) + QByteArray(1024, 'm') + QByteArray(1, kEtx);
        // STX, 1024 bytes and ETX make 1026 bytes, the largest frame returned; one byte more is
        // dropped.
        QCOMPARE(r.feed(max), QList<QByteArray>{max});
        QVERIFY(r.feed(QByteArray(1, kStx) + QByteArray(1025, 'm') + QByteArray(1, kEtx)).isEmpty());
    }
};

// A full application, since the tests show windows and take screenshots.
QTEST_MAIN(TestCtiServerLink)
#include "tst_cti_server_link.moc"
