/*
 * Drives the serial caller-ID box path end to end. A SerialBoxPeer plays the box on one end of a
 * pty pair, and the program's CallerIdSerialPort opens the other end and feeds a DeviceDispatcher.
 * Each test builds a fresh Rig with makeRig, has the peer send frames, and then checks four
 * things: the commands the dispatcher sent back, the signals it raised, the settings it changed
 * and, after useCallLog, the cti rows the call log wrote. Some tests build a bare dispatcher with
 * no ports and call onIncomingCall or sendDeviceCommand directly. cleanup drops the rig and resets
 * the clock override and the dialog recorder between rows.
 */
#include "serial_box_peer.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "widgets/dialogs.h"
#include "data/session_user.h"
#include "telephony/call_log.h"
#include "telephony/devices/callerid_serial.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/device_dispatch.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace quorvic;

// The serial caller-ID box road over a real pty pair with the simulated box:
// the program's reader, the dispatch, the commands it sends and the call log
// rows that hook changes and missed calls close.
class TestSerialBoxEvents : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;

    // Everything one test needs, so cleanup can drop it with one reset. Members are destroyed in
    // reverse order of declaration, so the dispatcher goes before the port it was attached to and
    // before the settings and records it was built from.
    struct Rig
    {
        CtiSettings settings;
        CallRecord current;
        CallRecord dialTarget;
        LineMonitor lines;
        // The simulated box; its programEnd is the pty name the program's port opens, and received
        // lists the commands it decoded.
        std::unique_ptr<qtest::SerialBoxPeer> box;
        std::unique_ptr<CallerIdSerialPort> in;
        std::unique_ptr<DeviceDispatcher> dispatch;
        // Filled by the incoming-call handler that makeRig installs; a test reads it to see how
        // often, and with which numbers, the incoming handling ran.
        QStringList incoming; // numbers that reached the incoming-call handling
    };
    std::unique_ptr<Rig> m_r;

    // Replaces any previous rig. Returns false when the peer did not start or the port did not
    // open, so every caller wraps it in QVERIFY.
    bool makeRig(const QStringList &boxArgs = {})
    {
        m_r = std::make_unique<Rig>();
        m_r->settings.device_offset = 3;
        // These values come back in initBurst's expected commands: reflash_time 40 gives "H 22
        // 40", and the on and off times 8 and 9 give "t 22 0809", two digits each.
        m_r->settings.reflash_time = 40;
        m_r->settings.dtmf_gain = 5;
        m_r->settings.dial_ontime = 8;
        m_r->settings.dial_offtime = 9;
        m_r->settings.cti_keyphone_cid_mode = 1;
        m_r->box = std::make_unique<qtest::SerialBoxPeer>(boxArgs);
        if (!m_r->box->ok())
            return false;
        m_r->in = std::make_unique<CallerIdSerialPort>();
        m_r->in->setPortName(m_r->box->programEnd());
        m_r->dispatch = std::make_unique<DeviceDispatcher>(m_r->settings, m_r->current, m_r->dialTarget, m_r->lines);
        // Only the caller-ID side is attached; the dialling port is null until diallingBoxInit
        // attaches the same port there.
        m_r->dispatch->attachPorts(m_r->in.get(), nullptr);
        // Records only the number, so the tests can check how many times the handling ran and with
        // what.
        m_r->dispatch->setIncomingCallHandler([this](DeviceEventFrame &f, CallerInfoFrame *, const ExchangeCallEvent *) {
            m_r->incoming << f.number();
        });
        return m_r->in->open();
    }

    void useCallLog()
    {
        // Each write opens a new CallLog on the test database under user "u01", so the
        // dispatcher's writes land where row() reads them.
        m_r->dispatch->setCallLogWriter([this](CallRecord &rec, int mode) {
            CallLog(m_db.db(), QStringLiteral("u01"), QString()).writeCallLog(rec, mode);
        });
    }

    // Reads GUBUN, CSTIME, CETIME and CTIMES of one cti row by OID. If the query fails or finds no
    // row, the map comes back empty and the comparisons fail on invalid values instead of
    // crashing.
    QVariantMap row(const QString &oid)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT GUBUN, CSTIME, CETIME, CTIMES FROM cti WHERE OID = ?"));
        q.addBindValue(oid);
        QVariantMap m;
        if (q.exec() && q.next())
            for (int i = 0; i < 4; ++i)
                m.insert(q.record().fieldName(i), q.value(i));
        return m;
    }

private slots:
    void cleanup()
    {
        // Destroying the rig removes the dispatcher, port and peer, so each row starts on a new
        // pty pair.
        m_r.reset();
        Clock::clearOverride();
        dialogs::reset();
    }

    // The memory flag picks the frame form used in every burst command ("22" without memory, "30"
    // with it). The Korean row checks that a model name in the box's code page comes through
    // intact.
    void initBurst_data()
    {
        QTest::addColumn<bool>("memoryBox");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("modelName");
        QTest::newRow("box without memory") << false << QStringLiteral("22") << QStringLiteral("QB-124 CID");
        QTest::newRow("box with memory") << true << QStringLiteral("30") << QStringLiteral("QB-124 CID");
        // The boxes name themselves in the Korean code page.
        QTest::newRow("Korean model name") << false << QStringLiteral("22") << QStringLiteral("큐비 발신자표시");
    }
    void initBurst()
    {
        QFETCH(bool, memoryBox);
        QFETCH(QString, form);
        QFETCH(QString, modelName);
        QStringList boxArgs{QStringLiteral("--model"), modelName};
        if (memoryBox)
            boxArgs << QStringLiteral("--memory");
        QVERIFY(makeRig(boxArgs));
        // The spy is made before initInDevice so the single deviceModel emission cannot be missed.
        QSignalSpy model(m_r->dispatch.get(), &DeviceDispatcher::deviceModel);
        m_r->dispatch->initInDevice();
        // Six commands are the identify command plus the five of the burst. The 200 ms wait after
        // it lets any extra command arrive, so the exact comparison catches it.
        QVERIFY(m_r->box->waitForReceived(6));
        QTest::qWait(200); // nothing more may follow
        // Identify, then (after the box named itself) the burst in its order.
        const QStringList expected = {
            QStringLiteral("P 22"),
            QStringLiteral("H %1 40").arg(form),
            QStringLiteral("T %1 0").arg(form),
            QStringLiteral("C %1 0").arg(form),
            QStringLiteral("t %1 0809").arg(form),
            QStringLiteral("m %1").arg(form),
        };
        QCOMPARE(m_r->box->received(), expected);
        // Identification sets device_ready. It takes the memory flag and model from the box's
        // reply and emits the model exactly once.
        QCOMPARE(m_r->settings.device_ready, 1);
        QCOMPARE(m_r->settings.cti_is_memory, memoryBox ? 1 : 0);
        QCOMPARE(m_r->settings.cti_device_in_model, modelName);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.at(0).at(0).toString(), modelName);
    }

    void callerIdAcknowledgedAndHandledOnce_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("one write") << QStringList{QStringLiteral("cid 0212345678")};
        QTest::newRow("split after five bytes") << QStringList{QStringLiteral("cid 0212345678 split=5")};
        QTest::newRow("split after STX") << QStringList{QStringLiteral("cid 0212345678 split=1")};
        QTest::newRow("junk ahead") << QStringList{QStringLiteral("cid 0212345678 junk=ATZ\r")};
        QTest::newRow("zero byte ahead") << QStringList{QStringLiteral("cid 0212345678 zero")};
        QTest::newRow("overlong run first")
            << QStringList{QStringLiteral("overlong 1500"), QStringLiteral("cid 0212345678")};
        QTest::newRow("two frames in one write") << QStringList{QStringLiteral("pair I 0212345678 R _")};
    }
    void callerIdAcknowledgedAndHandledOnce()
    {
        QFETCH(QStringList, commands);
        QVERIFY(makeRig());
        // Marking the device ready skips first-contact initialisation, so the acknowledgement "I
        // 22" is the only command the box should receive.
        m_r->settings.device_ready = 1;
        QSignalSpy status(m_r->dispatch.get(), &DeviceDispatcher::callStatus);
        for (const QString &c : commands)
            QVERIFY(m_r->box->command(c));
        QVERIFY(QTest::qWaitFor([&] { return !m_r->incoming.isEmpty(); }, 5000));
        QVERIFY(m_r->box->waitForReceived(1));
        // Lets a duplicate handling or a second command show up before the exact comparisons: one
        // number, one acknowledgement.
        QTest::qWait(300);
        QCOMPARE(m_r->incoming, QStringList{QStringLiteral("0212345678")});
        QCOMPARE(m_r->box->received(), QStringList{QStringLiteral("I 22")});
        // In the paired row, the two frames together raise exactly one callStatus, and it carries
        // the ringing text.
        if (QTest::currentDataTag() == QLatin1String("two frames in one write")) {
            QCOMPARE(status.count(), 1);
            QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("전화벨이 울리고 있습니다"));
        }
    }

    // Mode 0 handles only calls for the own extension 201, or calls that name no extension. "
    // 2-01" is handled as 201, so blanks and dashes do not count. Mode 1 handles every extension.
    void ownExtensionGate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("called");
        QTest::addColumn<bool>("handled");
        QTest::newRow("own only, other extension") << 0 << QStringLiteral("202") << false;
        QTest::newRow("own only, own extension") << 0 << QStringLiteral(" 2-01") << true;
        QTest::newRow("own only, no called extension") << 0 << QString() << true;
        QTest::newRow("all extensions") << 1 << QStringLiteral("202") << true;
    }
    // No ports here. A hand-built 'I' frame goes straight to onIncomingCall, and each handled call
    // also emits callerInfoReset once.
    void ownExtensionGate()
    {
        QFETCH(int, mode);
        QFETCH(QString, called);
        QFETCH(bool, handled);
        CtiSettings s;
        s.cti_keyphone_cid_mode = mode;
        s.cti_keyphoneno = QStringLiteral("201");
        CallRecord cur, dial;
        LineMonitor lines;
        DeviceDispatcher d(s, cur, dial, lines);
        int calls = 0;
        d.setIncomingCallHandler([&](DeviceEventFrame &, CallerInfoFrame *, const ExchangeCallEvent *) { ++calls; });
        QSignalSpy reset(&d, &DeviceDispatcher::callerInfoReset);
        DeviceEventFrame f;
        f.setLetter('I');
        f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, "0212345678");
        f.setField(DeviceEventFrame::CalledOffset, DeviceEventFrame::CalledWidth, called.toLatin1());
        d.onIncomingCall(f);
        QCOMPARE(calls, handled ? 1 : 0);
        QCOMPARE(reset.count(), handled ? 1 : 0);

        // Caller information that names another number drops the call.
        CallerInfoFrame info;
        // The caller information names another number, so the call is dropped. The same number
        // with a trailing blank is handled, so the comparison ignores the padding.
        info.setField(CallerInfoFrame::NumberOffset, CallerInfoFrame::NumberWidth, "0299999999");
        d.onIncomingCall(f, &info);
        QCOMPARE(calls, handled ? 1 : 0);
        info.setField(CallerInfoFrame::NumberOffset, CallerInfoFrame::NumberWidth, "0212345678 ");
        d.onIncomingCall(f, &info);
        QCOMPARE(calls, handled ? 2 : 0);
    }

    // The handler throws on every call. The test only passes if onIncomingCall catches it, because
    // an escaping exception would end the test run.
    void handlerExceptionSwallowed()
    {
        CtiSettings s;
        CallRecord cur, dial;
        LineMonitor lines;
        DeviceDispatcher d(s, cur, dial, lines);
        d.setIncomingCallHandler(
            [](DeviceEventFrame &, CallerInfoFrame *, const ExchangeCallEvent *) { throw std::runtime_error("lookup"); });
        DeviceEventFrame f;
        // A default frame with empty fields is enough to reach the handler.
        d.onIncomingCall(f);
        d.onIncomingCall(f); // the flow goes on
    }

    // ready 0 means the box was never initialised. Before init, C answers with "T 22 0", M with "C
    // 22 0", and T with "G 22 5" (dtmf_gain 5) and then "t 22 0809". After init, C and T only
    // report status, showing the count 3 and the wait 015 as 15. 'm' is always answered with "I
    // 22".
    void firstContactAndLaterEvents_data()
    {
        QTest::addColumn<int>("ready");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("status");
        QTest::newRow("C before init") << 0 << QStringLiteral("event C 3") << QStringList{QStringLiteral("T 22 0")} << QString();
        QTest::newRow("C after init") << 1 << QStringLiteral("event C 3") << QStringList{}
                                      << QStringLiteral("다시 걸기 재 < 3 >회.");
        QTest::newRow("M before init") << 0 << QStringLiteral("event M _") << QStringList{QStringLiteral("C 22 0")} << QString();
        QTest::newRow("M after init") << 1 << QStringLiteral("event M _") << QStringList{} << QString();
        QTest::newRow("T before init") << 0 << QStringLiteral("event T 015")
                                       << QStringList{QStringLiteral("G 22 5"), QStringLiteral("t 22 0809")} << QString();
        QTest::newRow("T after init") << 1 << QStringLiteral("event T 015") << QStringList{QStringLiteral("t 22 0809")}
                                      << QStringLiteral("다시 걸기 대기시간  15 초");
        QTest::newRow("m") << 1 << QStringLiteral("event m _") << QStringList{QStringLiteral("I 22")} << QString();
    }
    void firstContactAndLaterEvents()
    {
        QFETCH(int, ready);
        QFETCH(QString, event);
        QFETCH(QStringList, sent);
        QFETCH(QString, status);
        QVERIFY(makeRig());
        m_r->settings.device_ready = ready;
        QSignalSpy st(m_r->dispatch.get(), &DeviceDispatcher::callStatus);
        QVERIFY(m_r->box->command(event));
        if (!sent.isEmpty())
            QVERIFY(m_r->box->waitForReceived(sent.size()));
        // wait returns false if the signal came before the call, so the count check accepts a
        // status that was already emitted.
        if (!status.isEmpty())
            QVERIFY(st.wait(3000) || st.count() > 0);
        // The extra 300 ms lets unexpected commands or statuses arrive before the exact
        // comparisons.
        QTest::qWait(300);
        QCOMPARE(m_r->box->received(), sent);
        QCOMPARE(st.isEmpty() ? QString() : st.last().at(0).toString(), status);
        // Only a T event leaves device_ready at 1; every other event keeps the value the row set.
        QCOMPARE(m_r->settings.device_ready, event.startsWith(QLatin1String("event T")) ? 1 : ready);
    }

    // The hang-up gives the call's row its end and length, for a call
    // dialled from the dial window and for a call that rang in.
    void hookOnClosesTheCall_data()
    {
        QTest::addColumn<bool>("dialled");
        QTest::newRow("dialled call") << true;
        QTest::newRow("incoming call") << false;
    }
    void hookOnClosesTheCall()
    {
        QFETCH(bool, dialled);
        // The hang-up closes a row that already exists, so the test inserts it itself at the
        // overridden time of 15:00:00.
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(makeRig());
        useCallLog();
        QSignalSpy icons(m_r->dispatch.get(), &DeviceDispatcher::lineIcon);
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(15, 0, 0)));
        SessionUser user;
        user.NAME = QStringLiteral("상담원");
        new_call_record(m_r->current, dialled ? QStringLiteral("걸기") : QStringLiteral("수신"), user);
        m_r->current.TELNO = QStringLiteral("010-2222-3333");
        // In the dialled row, the dial target is a copy of the current record, as for a call
        // started from the dial window; after the hang-up its CSTIME must be empty.
        if (dialled)
            m_r->dialTarget = m_r->current;
        CallLog log(m_db.db(), QStringLiteral("u01"), QString());
        QCOMPARE(log.writeCallLog(m_r->current, CallLog::InsertCall), CallLog::Result::Written);
        const QString oid = m_r->current.OID;

        QVERIFY(m_r->box->command(QStringLiteral("hook off")));
        // Going off hook records '1' for the line and sets the line icon to 1; going back on hook
        // sets it to 2.
        QVERIFY(QTest::qWaitFor([&] { return m_r->lines.lastOffHook() == '1'; }, 5000));
        QCOMPARE(icons.last().at(0).toInt(), 1);
        // 42700 ms later the hang-up writes CETIME 15:00:42 and CTIMES 42, so the 700 ms are
        // dropped, and it clears the current OID.
        Clock::advance(42700);
        QVERIFY(m_r->box->command(QStringLiteral("hook on")));
        QVERIFY(QTest::qWaitFor([&] { return m_r->current.OID.isEmpty(); }, 5000));
        QCOMPARE(icons.last().at(0).toInt(), 2);
        const QVariantMap m = row(oid);
        QCOMPARE(m.value("CETIME").toString(), QStringLiteral("2026-12-13 15:00:42"));
        QCOMPARE(m.value("CTIMES").toInt(), 42);
        QVERIFY(m_r->dialTarget.CSTIME.isEmpty());
    }

    void hookOnWithoutDialledCallWritesNothing()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(makeRig());
        int writes = 0;
        m_r->dispatch->setCallLogWriter([&](CallRecord &, int) { ++writes; });
        QSignalSpy ended(m_r->dispatch.get(), &DeviceDispatcher::callEnded);
        m_r->current.OID = QStringLiteral("x");
        QVERIFY(m_r->box->command(QStringLiteral("hook off 2")));
        QVERIFY(m_r->box->command(QStringLiteral("hook on 2")));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
        QCOMPARE(writes, 0);
        QCOMPARE(m_r->current.OID, QStringLiteral("x"));
    }

    void missedCallClosesRow()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(makeRig());
        useCallLog();
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(15, 30, 0)));
        // A stand-in for the incoming-call handling: log the call start.
        m_r->dispatch->setIncomingCallHandler([this](DeviceEventFrame &f, CallerInfoFrame *, const ExchangeCallEvent *) {
            new_call_record(m_r->current, QStringLiteral("수신"), SessionUser());
            m_r->current.TELNO = f.number();
            CallLog(m_db.db(), QStringLiteral("u01"), QString()).writeCallLog(m_r->current, CallLog::InsertCall);
        });
        QVERIFY(m_r->box->command(QStringLiteral("cid 0101234567")));
        QVERIFY(QTest::qWaitFor([&] { return !m_r->current.OID.isEmpty(); }, 5000));
        const QString oid = m_r->current.OID;
        Clock::advance(10000);
        QVERIFY(m_r->box->command(QStringLiteral("missed")));
        QVERIFY(QTest::qWaitFor([&] { return m_r->current.OID.isEmpty(); }, 5000));
        const QVariantMap m = row(oid);
        QCOMPARE(m.value("GUBUN").toString(), QStringLiteral("부재"));
        QCOMPARE(m.value("CETIME").toString(), QStringLiteral("2026-12-13 15:30:10"));
        QCOMPARE(m.value("CTIMES").toInt(), 10);
    }

    void closedPortOpenedAfterAsking_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("answer no") << false;
        QTest::newRow("answer yes") << true;
    }
    // With the port closed, sendDeviceCommand fails, and the dialog answer decides whether the
    // port is reopened. On yes the box receives the identify command first, and in neither case
    // does the 'O' command reach it.
    void closedPortOpenedAfterAsking()
    {
        QFETCH(bool, yes);
        QVERIFY(makeRig());
        m_r->in->close();
        dialogs::set_next_answer(yes ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(!m_r->dispatch->sendDeviceCommand(m_r->in.get(), kStx, ' ', ' ', kEtx, QStringLiteral("0212345678"), 'O'));
        QCOMPARE(m_r->in->isOpen(), yes);
        if (yes)
            QVERIFY(m_r->box->waitForReceived(1));
        QTest::qWait(300);
        // The box is initialised; the dial command itself is not sent.
        QCOMPARE(m_r->box->received().value(0), yes ? QStringLiteral("P 22") : QString());
        QVERIFY(!m_r->box->received().join(QLatin1Char(',')).contains(QLatin1String("O 22")));
    }

    // The out settings show up in the burst: reflash_time_out 30 gives "H 22 30", and the on and
    // off times 7 and 11 give "t 22 0711". The identify command carries line '1' and the following
    // commands a blank line. The model goes only to the out model, and a later K event emits
    // ringFormRequested.
    void diallingBoxInit()
    {
        QVERIFY(makeRig());
        // The same box now stands on the dialling port.
        m_r->dispatch->attachPorts(nullptr, m_r->in.get());
        m_r->settings.device_offset_out = 1;
        m_r->settings.reflash_time_out = 30;
        m_r->settings.dial_ontime_out = 7;
        m_r->settings.dial_offtime_out = 11;
        QSignalSpy ring(m_r->dispatch.get(), &DeviceDispatcher::ringFormRequested);
        m_r->dispatch->initOutDevice();
        QVERIFY(m_r->box->waitForReceived(5));
        QTest::qWait(200);
        // Identify with line '1', then the burst without 'm', always 22 bytes.
        QCOMPARE(m_r->box->received(), (QStringList{QStringLiteral("P 22"), QStringLiteral("H 22 30"),
                                                  QStringLiteral("T 22 0"), QStringLiteral("C 22 0"),
                                                  QStringLiteral("t 22 0711")}));
        const QStringList raw = m_r->box->receivedRaw();
        QVERIFY(raw.value(0).contains(QLatin1String("line='1'")));
        QVERIFY(raw.value(1).contains(QLatin1String("line=' '")));
        QCOMPARE(m_r->settings.out_device_ready, 1);
        QCOMPARE(m_r->settings.cti_device_out_model, QStringLiteral("QB-124 CID"));
        QVERIFY(m_r->settings.cti_device_in_model.isEmpty()); // not taken for the caller-ID box
        QVERIFY(m_r->box->command(QStringLiteral("event K _")));
        QVERIFY(ring.wait(3000) || ring.count() == 1);
    }

    // device_offset 4 with a port that has no name fails and shows the port-selection message,
    // answered with Ok. device_offset 13 fails with no message at all.
    void unconfiguredPortMessage()
    {
        CtiSettings s;
        s.device_offset = 4;
        CallRecord cur, dial;
        LineMonitor lines;
        CallerIdSerialPort port;
        DeviceDispatcher d(s, cur, dial, lines);
        d.attachPorts(&port, nullptr);
        dialogs::set_next_answer(QMessageBox::Ok);
        QVERIFY(!d.sendDeviceCommand(&port, kStx, ' ', ' ', kEtx, QString(), 'S'));
        QVERIFY(dialogs::last_message().startsWith(QStringLiteral("통신포트 선택이 되어 있지 않습니다.")));
        s.device_offset = 13; // not a serial box: nothing at all
        dialogs::reset();
        QVERIFY(!d.sendDeviceCommand(&port, kStx, ' ', ' ', kEtx, QString(), 'S'));
        QVERIFY(dialogs::messages().isEmpty());
    }
};

QTEST_MAIN(TestSerialBoxEvents)
#include "tst_serial_box_events.moc"
