/*
 * Exercises PhoneLink against a simulated network telephone, qtest::NetPhonePeer, which records
 * every datagram it sends and receives and is steered by text commands such as request, drop,
 * fail, size, proto, foreign and seq. Each test builds a fresh Rig through makeRig, which starts
 * the peer, fills the CTI settings and creates the link with spies on its state line and notify
 * signals. Tests then drive the link and compare the peer's records and the emitted signals with
 * the expected protocol. marker() is the synchronisation point: once its round trip completes,
 * counts taken afterwards include everything sent before it.
 */
#include "netphone_peer.h"

#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/telephony_state.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using namespace quorvic;

// The link to the simulated network telephone over loopback UDP: the
// program on 127.0.0.1, the telephone on 127.0.0.10, one port.
class TestNetPhoneLink : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // The link is built on this object, and the tests change cti after construction and read
        // phoneSession back. The tests rely on the link seeing later changes rather than a
        // snapshot.
        TelephonyState state;
        // Members are destroyed in reverse order. The spies go first, then the link, then the
        // peer, and the state the link uses goes last.
        std::unique_ptr<qtest::NetPhonePeer> phone;
        std::unique_ptr<PhoneLink> link;
        std::unique_ptr<QSignalSpy> lines;  // stateLineChanged
        std::unique_ptr<QSignalSpy> notify; // phoneNotify
    };
    // Holds one rig per test function or data row. cleanup() resets it so sockets and ports are
    // released before the next test binds them again.
    std::unique_ptr<Rig> m_r;

    // The telephone and a link set up for it, not yet connected.
    bool makeRig(const QStringList &phoneArgs = {QStringLiteral("--password"), QStringLiteral("s3cret")})
    {
        m_r = std::make_unique<Rig>();
        // The arguments go to the peer. The default password matches voip_moimstone_password
        // below, so registration succeeds unless a test passes another one.
        m_r->phone = std::make_unique<qtest::NetPhonePeer>(phoneArgs);
        // ok() false means the peer could not start. The caller's QVERIFY(makeRig()) then fails
        // the test before any link exists.
        if (!m_r->phone->ok())
            return false;
        CtiSettings &cti = m_r->state.cti;
        cti.device_offset = 13;
        cti.voip_moimstone_ip = QStringLiteral("127.0.0.10");
        // Both ends use this one port. They differ only by address, which is why the link's local
        // address is set below.
        cti.voip_moimstone_port = m_r->phone->portText();
        cti.voip_moimstone_password = QStringLiteral("s3cret");
        // The dashes are dropped when registering. registration() expects "2001" as the dial field
        // and as own_number.
        cti.cti_keyphoneno = QStringLiteral("20-01");
        // The outside-line prefix, put in front of dialled numbers of 8 or more characters (see
        // invitePrefix).
        cti.cti_prenum = QStringLiteral("9");
        m_r->link = std::make_unique<PhoneLink>(m_r->state);
        m_r->link->setLocalAddress(QHostAddress(QStringLiteral("127.0.0.1")));
        // The spies are attached before anything starts, so every emission from connectPhone
        // onward is recorded.
        m_r->lines = std::make_unique<QSignalSpy>(m_r->link.get(), &PhoneLink::stateLineChanged);
        m_r->notify = std::make_unique<QSignalSpy>(m_r->link.get(), &PhoneLink::phoneNotify);
        return true;
    }
    bool connectAndRegister()
    {
        // Registration counts as done when the glyph turns to the "on" bitmap. The default
        // settingsChangedFlag of 0 then leads to seven GET_CFG requests, whose arrival this waits
        // for. The && short-circuits, so a failed connect or a missing glyph skips the later
        // waits.
        m_r->link->startTelephony();
        if (!m_r->link->connectPhone())
            return false;
        return QTest::qWaitFor([&] { return m_r->link->stateGlyph() == QLatin1String("tel_on_color_28x28.bmp"); },
                               5000)
            && m_r->phone->waitForReceived(QStringLiteral("GET_CFG"), 7);
    }
    // The telephone sends a NOTIFY "MARK" and the program's answer to it has
    // come back: everything the program did before it has reached the
    // telephone too (one socket each way, handled in order).
    bool marker()
    {
        // The count is taken first so that an answer to an earlier MARK cannot satisfy the wait.
        const int before = answersTo(QStringLiteral("MARK"));
        if (!m_r->phone->command(QStringLiteral("request NOTIFY MARK")))
            return false;
        return QTest::qWaitFor([&] { return answersTo(QStringLiteral("MARK")) > before; }, 5000);
    }
    // The program's "OK" answers to the telephone's requests with this sub-command.
    int answersTo(const QString &sub)
    {
        int n = 0;
        // Adding a bool adds 0 or 1. Only the program's answers are counted: datagrams the peer
        // received, with this sub-command and reply "OK".
        for (const auto &d : m_r->phone->received(QStringLiteral("NOTIFY")))
            n += d[QStringLiteral("sub")] == sub && d[QStringLiteral("reply")] == QLatin1String("OK");
        return n;
    }
    QStringList notified() const
    {
        QStringList subs;
        // The first argument of phoneNotify is a PhoneMessage. The spy can hold it only because
        // initTestCase registers the type.
        for (const QList<QVariant> &args : *m_r->notify)
            subs << args.at(0).value<PhoneMessage>().subCommand();
        return subs;
    }
    bool stateShown(const QString &title, const QString &text, const QColor &colour) const
    {
        // The arguments are title, text and colour. A match anywhere in the history counts, not
        // just in the latest line, so transient states can be checked after the fact.
        for (const QList<QVariant> &args : *m_r->lines) {
            if (args.at(0).toString() == title && args.at(1).toString() == text
                && args.at(2).value<QColor>() == colour)
                return true;
        }
        return false;
    }

private slots:
    // Without registration, the spies could not store or unpack PhoneMessage arguments.
    void initTestCase() { qRegisterMetaType<PhoneMessage>(); }
    void cleanup() { m_r.reset(); }

    // The first REGISTER has an empty call id; the challenge gets the raw MD5
    // of "address:password:nonce"; the OK answer shows the registration with
    // the green glyph and asks for the seven settings.
    void registration_data()
    {
        // The value is written into the link's one-byte settings-changed flag. Zero makes the link
        // ask for the settings with GET_CFG, and one makes it push them with SET_CFG.
        QTest::addColumn<int>("settingsChanged");
        QTest::newRow("settings unchanged: GET_CFG") << 0;
        QTest::newRow("settings saved: SET_CFG") << 1;
    }
    void registration()
    {
        QFETCH(int, settingsChanged);
        QVERIFY(makeRig());
        CtiSettings &cti = m_r->state.cti;
        // Seven distinct values, one negative, so that both the order of the seven messages and
        // the sign handling are visible in the dial fields.
        cti.voip_moimstone_vol_rington = 1;
        cti.voip_moimstone_vol_handset = 2;
        cti.voip_moimstone_vol_headset = 3;
        cti.voip_moimstone_vol_speaker = 4;
        cti.voip_moimstone_mic_handset = 5;
        cti.voip_moimstone_mic_headset = 6;
        cti.voip_moimstone_mic_speaker = -7;
        // settingsChangedFlag() returns a writable reference, so the test sets the flag directly.
        m_r->link->settingsChangedFlag() = quint8(settingsChanged);
        QSignalSpy glyph(m_r->link.get(), &PhoneLink::stateGlyphChanged);
        QSignalSpy registered(m_r->link.get(), &PhoneLink::registered);

        m_r->link->startTelephony();
        QVERIFY(m_r->link->connectPhone());
        QTRY_COMPARE_WITH_TIMEOUT(registered.size(), 1, 5000);
        // Two REGISTERs are expected. The first has no credentials and draws the challenge, and
        // the second answers it.
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("REGISTER"), 2));

        const auto registers = m_r->phone->received(QStringLiteral("REGISTER"));
        QCOMPARE(registers.size(), 2);
        QCOMPARE(registers[0][QStringLiteral("callid")], QString());
        QCOMPARE(registers[0][QStringLiteral("dial")], QStringLiteral("2001"));
        QCOMPARE(registers[0][QStringLiteral("seq")], QStringLiteral("1"));
        QCOMPARE(registers[1][QStringLiteral("seq")], QStringLiteral("2"));
        QString nonce;
        // A datagram with received false is one the peer sent. Its ERROR answer carries the nonce
        // hex-encoded in the callid field, which is decoded here to rebuild the expected digest.
        for (const auto &d : m_r->phone->datagrams()) {
            if (!d.received && d[QStringLiteral("err")] == QLatin1String("Authentication Required"))
                nonce = QString::fromLatin1(QByteArray::fromHex(d[QStringLiteral("callid")].toLatin1()));
        }
        QVERIFY(!nonce.isEmpty());
        const QByteArray digest =
            QCryptographicHash::hash(QStringLiteral("127.0.0.10:s3cret:%1").arg(nonce).toLatin1(), QCryptographicHash::Md5);
        QCOMPARE(registers[1][QStringLiteral("digest")].toLatin1(), digest.toHex());
        // Zero bytes follow the 16 digest bytes.
        QVERIFY(digest.toHex().startsWith(registers[1][QStringLiteral("callid")].toLatin1()));

        QVERIFY(stateShown(QString(), QStringLiteral("전화기 등록 완료"), Qt::white));
        QCOMPARE(glyph.size(), 1);
        QCOMPARE(glyph[0][0].toString(), QStringLiteral("tel_on_color_28x28.bmp"));
        // Green, with the 0x80 component, marks a successful registration.
        QCOMPARE(glyph[0][1].value<QColor>(), QColor(0, 0x80, 0));
        QCOMPARE(m_r->state.phoneSession.own_number, QStringLiteral("2001"));
        QCOMPARE(m_r->state.phoneSession.register_errors, 0);

        // The flag chooses which of the two commands carries the seven settings.
        const QString config = settingsChanged ? QStringLiteral("SET_CFG") : QStringLiteral("GET_CFG");
        QVERIFY(m_r->phone->waitForReceived(config, 7));
        // The marker ensures no stray configuration datagram is still in flight. The exact count
        // of 7, and the zero count of the other command, are therefore final.
        QVERIFY(marker());
        const auto sent = m_r->phone->received(config);
        QCOMPARE(sent.size(), 7);
        const QStringList names{"RINGTONE_VOL",     "HANDSET_VOL",      "HEADSET_VOL",     "SPEAKER_VOL",
                                "HANDSET_MIC_GAIN", "HEADSET_MIC_GAIN", "SPEAKER_MIC_GAIN"};
        const QStringList values{"1", "2", "3", "4", "5", "6", "-7"};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(sent[i][QStringLiteral("sub")], names[i]);
            QCOMPARE(sent[i][QStringLiteral("dial")], settingsChanged ? values[i] : QString());
            // The sequence goes 3 to 9, because the two REGISTERs took 1 and 2. The counter
            // advances by one for each request the link sends.
            QCOMPARE(sent[i][QStringLiteral("seq")], QString::number(3 + i));
        }
        QCOMPARE(m_r->phone->received(settingsChanged ? QStringLiteral("GET_CFG") : QStringLiteral("SET_CFG")).size(), 0);
        // The link clears the flag once it has handled the configuration, so a later registration
        // would ask rather than push.
        QCOMPARE(int(m_r->link->settingsChangedFlag()), 0);
    }

    // A wrong password: four ERROR answers, three REGISTERs with a digest,
    // and after the fourth nothing more.
    void wrongPassword()
    {
        // The peer's password differs from the link's, so every digest is rejected.
        QVERIFY(makeRig({QStringLiteral("--password"), QStringLiteral("other")}));
        m_r->link->startTelephony();
        QVERIFY(m_r->link->connectPhone());
        // The link stops after the fourth error. The wait ends there, and the marker then shows
        // that no fifth REGISTER was pending.
        QTRY_COMPARE_WITH_TIMEOUT(m_r->state.phoneSession.register_errors, 4, 5000);
        QVERIFY(marker());
        const auto registers = m_r->phone->received(QStringLiteral("REGISTER"));
        // Four REGISTERs were sent: the unauthenticated first one and three digest attempts, each
        // answered with ERROR.
        QCOMPARE(registers.size(), 4);
        QCOMPARE(registers[0][QStringLiteral("callid")], QString());
        for (int i = 1; i < 4; ++i) {
            QVERIFY(!registers[i][QStringLiteral("callid")].isEmpty());
            QVERIFY(registers[i][QStringLiteral("callid")].size() <= 32); // 16 raw bytes
        }
        int errors = 0;
        for (const auto &d : m_r->phone->datagrams())
            errors += !d.received && d[QStringLiteral("reply")] == QLatin1String("ERROR");
        QCOMPARE(errors, 4);
        QVERIFY(stateShown(QStringLiteral("ERROR"), QStringLiteral("전화기 등록 (등록정보 요청)"), Qt::white));
        QVERIFY(stateShown(QStringLiteral("ERROR : "), QStringLiteral("Password가 맞지 않은 경우"), Qt::yellow));
        // There is no glyph because registration never succeeded. The server side stays open
        // nonetheless.
        QVERIFY(m_r->link->stateGlyph().isEmpty());
        QVERIFY(m_r->link->serverActive()); // the link stays on
    }

    // Unusable settings open nothing.
    void connectRefusesSettings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("ownNumber");
        QTest::addColumn<bool>("accepted");
        // The rows pin both boundaries. A 9-character address and a 2-digit own number are
        // refused, while 10 characters and 3 digits are accepted.
        QTest::newRow("9-character address") << "127.0.0.1" << "2001" << false;
        QTest::newRow("2-digit own number") << "127.0.0.10" << "2-1" << false;
        QTest::newRow("empty own number") << "127.0.0.10" << "" << false;
        QTest::newRow("10 characters, 3 digits") << "127.0.0.10" << "201" << true;
    }
    void connectRefusesSettings()
    {
        QFETCH(QString, address);
        QFETCH(QString, ownNumber);
        QFETCH(bool, accepted);
        QVERIFY(makeRig());
        m_r->state.cti.voip_moimstone_ip = address;
        m_r->state.cti.cti_keyphoneno = ownNumber;
        m_r->link->startTelephony();
        QCOMPARE(m_r->link->connectPhone(), accepted);
        QCOMPARE(m_r->link->serverActive(), accepted);
        QCOMPARE(m_r->link->clientActive(), accepted);
        if (accepted)
            QVERIFY(m_r->phone->waitForReceived(QStringLiteral("REGISTER"), 1));
        // The sequence moves above zero only if a REGISTER was actually built. A refused connect
        // consumes no number.
        QCOMPARE(m_r->state.phoneSession.sequence > 0, accepted);
    }

    // A port another socket holds: the state line says so and nothing opens.
    void portInUse()
    {
        QVERIFY(makeRig());
        QUdpSocket holder;
        // Port 0 lets the system pick a free port. The holder keeps it bound on the same address
        // the link uses, so the link's bind on that port fails.
        QVERIFY(holder.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        m_r->state.cti.voip_moimstone_port = QString::number(holder.localPort());
        m_r->link->startTelephony();
        QVERIFY(!m_r->link->connectPhone());
        QCOMPARE(m_r->link->stateTitle(), QStringLiteral("확인"));
        QCOMPARE(m_r->link->stateText(), QStringLiteral("접속 실패 ( IP와 Port 번호를 다시 확인 )"));
        // After the server bind fails, the client is never opened either.
        QVERIFY(!m_r->link->clientActive());
    }

    // What the receive filter drops, as one table; a request that passes is
    // answered "OK" and handed on.
    void receiveFilter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<bool>("accepted");
        // The size rows fix the accepted length range at 524 to 2047 bytes. One byte outside
        // either end is dropped.
        QTest::newRow("523 bytes") << "size 523" << "SIZE523" << false;
        QTest::newRow("524 bytes") << "size 524" << "SIZE524" << true;
        QTest::newRow("2047 bytes") << "size 2047" << "SIZE2047" << true;
        QTest::newRow("2048 bytes") << "size 2048" << "SIZE2048" << false;
        // A BC_NOTIFY has no sub-command to look for. Only the dispatch count below shows that it
        // was dropped.
        QTest::newRow("BC_NOTIFY") << "bcnotify" << "" << false;
        QTest::newRow("wrong protocol") << "proto Mux_inter_protocol" << "PROTO" << false;
        QTest::newRow("other maker's name") << "proto StoneMate_inter_protocol" << "PROTO" << true;
        // The peer sends this one from a different source address than the telephone's.
        QTest::newRow("foreign sender") << "foreign NOTIFY FOREIGN" << "FOREIGN" << false;
    }
    void receiveFilter()
    {
        QFETCH(QString, command);
        QFETCH(QString, sub);
        QFETCH(bool, accepted);
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        QSignalSpy bc(m_r->link.get(), &PhoneLink::phoneNotify);
        // Underscores in the table become spaces, so a multi-word protocol name reaches the peer
        // as separate words.
        QVERIFY(m_r->phone->command(command.replace(QLatin1Char('_'), QLatin1Char(' '))));
        QVERIFY(marker());
        const QStringList subs = notified();
        // With an empty sub both sides are false, so this check only matters for rows that name a
        // sub-command.
        QCOMPARE(subs.contains(sub) && !sub.isEmpty(), accepted && !sub.isEmpty());
        if (!sub.isEmpty())
            QCOMPARE(answersTo(sub), accepted ? 1 : 0);
        // Only the marker (and the accepted request) reached the dispatch.
        QCOMPARE(subs.size(), accepted ? 2 : 1);
        // Every datagram the program sent in the test is 524 bytes, registration and configuration
        // included. That is the smallest size the filter accepts.
        for (const auto &d : m_r->phone->received())
            QCOMPARE(d.len, 524);
    }

    // A foreign sender is dropped also while the client is off.
    void foreignWhileClosed()
    {
        QVERIFY(makeRig());
        m_r->link->startTelephony();
        // Only the server side is opened. There is no client socket, so no answers can go out, yet
        // the filter still applies.
        QVERIFY(m_r->link->openPhoneServer(m_r->phone->portText(), false));
        QVERIFY(!m_r->link->clientActive());
        QVERIFY(m_r->phone->command(QStringLiteral("foreign NOTIFY FOREIGN")));
        QVERIFY(m_r->phone->command(QStringLiteral("request NOTIFY HOME")));
        // Only HOME reaches dispatch. The foreign NOTIFY sent before it never appears.
        QTRY_COMPARE_WITH_TIMEOUT(notified(), QStringList{QStringLiteral("HOME")}, 5000);
    }

    // Sequence numbers: the first is "1"; an answer to the telephone carries
    // its sequence and does not advance ours; a NOTIFY sent twice is handled
    // and answered once; the numbers survive a reset of the link.
    void sequenceAndDuplicates()
    {
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        const int sequence = m_r->state.phoneSession.sequence;
        QCOMPARE(sequence, 9); // 2 REGISTERs, 7 GET_CFGs
        // "dup" makes the peer send the same NOTIFY twice. Dispatch and the answer must each
        // happen once.
        QVERIFY(m_r->phone->command(QStringLiteral("request NOTIFY RING dup")));
        QVERIFY(marker());
        QCOMPARE(notified().count(QStringLiteral("RING")), 1);
        QCOMPARE(answersTo(QStringLiteral("RING")), 1);
        // Answering the telephone's request does not consume one of the link's sequence numbers.
        QCOMPARE(m_r->state.phoneSession.sequence, sequence);

        QString requestSeq, answerSeq;
        for (const auto &d : m_r->phone->datagrams()) {
            if (d[QStringLiteral("sub")] == QLatin1String("RING"))
                (d.received ? answerSeq : requestSeq) = d[QStringLiteral("seq")];
        }
        QVERIFY(!requestSeq.isEmpty());
        QCOMPARE(answerSeq, requestSeq);

        // After the reset the counter continues. With sequence 9, the next REGISTER carries "10".
        m_r->link->resetPhoneSession(1);
        QVERIFY(m_r->link->connectPhone());
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("REGISTER"), 3));
        QCOMPARE(m_r->phone->received(QStringLiteral("REGISTER")).last()[QStringLiteral("seq")],
                 QString::number(sequence + 1));
    }

    // Replies need the found-telephone table open: before the first reset
    // nothing is answered.
    void noReplyBeforeReset()
    {
        QVERIFY(makeRig());
        // The found-telephone table is not yet open because no reset has happened on this rig.
        QVERIFY(!m_r->state.mtUTPOpen);
        QVERIFY(m_r->link->openPhoneServer(m_r->phone->portText(), false));
        QVERIFY(m_r->link->openPhoneClient(QStringLiteral("127.0.0.10"), m_r->phone->portText(), false));
        QVERIFY(m_r->phone->command(QStringLiteral("request NOTIFY EARLY")));
        QTRY_COMPARE_WITH_TIMEOUT(notified(), QStringList{QStringLiteral("EARLY")}, 5000);
        // A default PhoneMessage means no reply was ever built, not merely that none was sent.
        QCOMPARE(m_r->state.phoneSession.send_message, PhoneMessage()); // no reply was built
        QCOMPARE(m_r->phone->received().size(), 0);
    }

    // An unanswered INVITE goes out three times, the resends 0.5 s and 1 s
    // after the one before, then a REGISTER 2 s after the last resend.
    void inviteSupervision()
    {
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        // A count of -1 makes the peer leave every INVITE unanswered, so the link runs its whole
        // resend schedule.
        QVERIFY(m_r->phone->command(QStringLiteral("drop INVITE -1")));
        // The number has 11 characters, so the prefix "9" is added and the dial becomes
        // "901012345678".
        m_r->link->sendInvite(QStringLiteral("01012345678"));
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("INVITE"), 3, 5000));
        // The third REGISTER is the one following the INVITE supervision, since the first two came
        // from registration.
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("REGISTER"), 3, 6000));
        const auto invites = m_r->phone->received(QStringLiteral("INVITE"));
        const auto reg = m_r->phone->received(QStringLiteral("REGISTER")).at(2);
        QCOMPARE(invites.size(), 3);
        for (const auto &d : invites) {
            QCOMPARE(d[QStringLiteral("sub")], QStringLiteral("SEND"));
            QCOMPARE(d[QStringLiteral("dial")], QStringLiteral("901012345678"));
            QCOMPARE(d[QStringLiteral("sms")], QStringLiteral("HANDSET"));
            // Resends reuse the first INVITE's sequence number rather than taking new ones.
            QCOMPARE(d[QStringLiteral("seq")], invites[0][QStringLiteral("seq")]);
        }
        // Timers may fire a little early (coarse timers) and late on a busy machine.
        const auto near = [](double gap, double expected) { return gap > expected - 0.15 && gap < expected + 0.4; };
        QVERIFY2(near(invites[1].t - invites[0].t, 0.5), qPrintable(QString::number(invites[1].t - invites[0].t)));
        QVERIFY2(near(invites[2].t - invites[1].t, 1.0), qPrintable(QString::number(invites[2].t - invites[1].t)));
        QVERIFY2(near(reg.t - invites[2].t, 2.0), qPrintable(QString::number(reg.t - invites[2].t)));
        // The state line counts the resends as "1" and "2".
        QVERIFY(stateShown(QStringLiteral("INVITE"), QStringLiteral("1"), Qt::white));
        QVERIFY(stateShown(QStringLiteral("INVITE"), QStringLiteral("2"), Qt::white));
        // After giving up, the resend count and the send timer are back at their starting values.
        // The next INVITE therefore begins again at the 0.5 s step.
        QCOMPARE(m_r->state.phoneSession.resend_count, 0);
        QCOMPARE(m_r->link->timeSend()->interval(), 500);
    }

    // Answered after its second resend, the next INVITE still goes out.
    void inviteAnsweredAfterSecondResend()
    {
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        // The peer drops two INVITEs and answers the third, which is the second resend.
        QVERIFY(m_r->phone->command(QStringLiteral("drop INVITE 2")));
        m_r->link->sendInvite(QStringLiteral("1234567"));
        // An answered INVITE shows SEND / OK in white.
        QTRY_VERIFY_WITH_TIMEOUT(stateShown(QStringLiteral("SEND"), QStringLiteral("OK"), Qt::white), 5000);
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("INVITE"), 3));
        QCOMPARE(m_r->phone->received(QStringLiteral("INVITE")).size(), 3);
        m_r->link->sendInvite(QStringLiteral("7654321"));
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("INVITE"), 4));
        const auto last = m_r->phone->received(QStringLiteral("INVITE")).last();
        QCOMPARE(last[QStringLiteral("dial")], QStringLiteral("7654321"));
        // The new INVITE takes a fresh sequence number. The number has 7 characters, so no prefix
        // is added.
        QVERIFY(last[QStringLiteral("seq")] != m_r->phone->received(QStringLiteral("INVITE")).first()[QStringLiteral("seq")]);
    }

    // The outside-line prefix goes in front of numbers of 8 or more characters.
    void invitePrefix_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("dial");
        QTest::newRow("11 digits, prefix 9") << "01012345678" << "9" << "901012345678";
        // The prefix is any configured string, not necessarily "9".
        QTest::newRow("8 characters") << "12345678" << "0" << "012345678";
        QTest::newRow("7 characters") << "1234567" << "9" << "1234567";
        QTest::newRow("no prefix") << "01012345678" << "" << "01012345678";
    }
    void invitePrefix()
    {
        QFETCH(QString, number);
        QFETCH(QString, prefix);
        QFETCH(QString, dial);
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        // The prefix is changed after connecting. The expected dial shows that it is read when the
        // INVITE is built.
        m_r->state.cti.cti_prenum = prefix;
        m_r->link->sendInvite(number);
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("INVITE"), 1));
        QCOMPARE(m_r->phone->received(QStringLiteral("INVITE")).first()[QStringLiteral("dial")], dial);
        // A BYE carries none of the INVITE's fields: its sub, dial and sms are all empty.
        m_r->link->sendBye();
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("BYE"), 1));
        const auto bye = m_r->phone->received(QStringLiteral("BYE")).first();
        QCOMPARE(bye[QStringLiteral("sub")], QString());
        QCOMPARE(bye[QStringLiteral("dial")], QString());
        QCOMPARE(bye[QStringLiteral("sms")], QString());
    }

    // An INVITE answered "ERROR" shows the error's explanation in yellow.
    void inviteError()
    {
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        // No underscore replacement happens here, so the peer sends the error name exactly as
        // written.
        QVERIFY(m_r->phone->command(QStringLiteral("fail INVITE Restrict_Sending_Call")));
        m_r->link->sendInvite(QStringLiteral("01012345678"));
        QTRY_VERIFY_WITH_TIMEOUT(
            stateShown(QStringLiteral("SEND"), QStringLiteral("전화기에 발신잠금 설정 후, 통화 시도시 패스워드 요구"), Qt::yellow),
            5000);
        // The error title replaces the SEND title once the explanation is shown.
        QCOMPARE(m_r->link->stateTitle(), QStringLiteral("ERROR : "));
    }

    // The telephone's TIMEOUT is answered and followed by a REGISTER; the
    // telephone's INVITE is answered and handed on only for "RECEIVE".
    void telephoneRequests()
    {
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        QSignalSpy invites(m_r->link.get(), &PhoneLink::phoneInvite);
        // The third REGISTER is the one the link sends in response to the telephone's TIMEOUT.
        QVERIFY(m_r->phone->command(QStringLiteral("request TIMEOUT _")));
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("REGISTER"), 3));
        QVERIFY(m_r->phone->command(QStringLiteral("request INVITE RECEIVE")));
        QVERIFY(m_r->phone->command(QStringLiteral("request INVITE OTHER")));
        QVERIFY(marker());
        // Both INVITEs are answered, but only the RECEIVE one is emitted as phoneInvite.
        QCOMPARE(invites.size(), 1);
        QCOMPARE(invites[0][0].value<PhoneMessage>().subCommand(), QStringLiteral("RECEIVE"));
        int okInvites = 0;
        // The program sent no INVITE of its own in this test, so every INVITE the peer received is
        // an answer.
        for (const auto &d : m_r->phone->received(QStringLiteral("INVITE")))
            okInvites += d[QStringLiteral("reply")] == QLatin1String("OK");
        QCOMPARE(okInvites, 2);
        QCOMPARE(m_r->phone->received(QStringLiteral("TIMEOUT")).size(), 1);
    }

    // The telephone numbers its requests with its own counter, which can
    // meet the workstation's: its BYE carrying the number of the
    // workstation's BYE is still a request, answered and handed on, whether
    // the telephone had answered the workstation's BYE or not.
    void requestWithTheWorkstationsSequence_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("workstation's BYE answered") << true;
        QTest::newRow("workstation's BYE unanswered") << false;
    }
    void requestWithTheWorkstationsSequence()
    {
        QFETCH(bool, answered);
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        // The peer drops one BYE, so the workstation's BYE gets no answer.
        if (!answered)
            QVERIFY(m_r->phone->command(QStringLiteral("drop BYE 1")));
        m_r->link->sendBye();
        // Read right after sendBye, this is the number the BYE went out with.
        const QString sequence = QString::number(m_r->state.phoneSession.sequence);
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("BYE"), 1));
        QVERIFY(marker()); // the telephone's answer, if any, was handled
        // Created here so that only the telephone's BYE, not the answer to the workstation's, is
        // counted.
        QSignalSpy byes(m_r->link.get(), &PhoneLink::phoneBye);
        // Sets the peer's next request number to the workstation's BYE number.
        QVERIFY(m_r->phone->command(QStringLiteral("seq ") + sequence));
        QVERIFY(m_r->phone->command(QStringLiteral("request BYE _")));
        QVERIFY(marker());
        QCOMPARE(byes.size(), 1);
        // An empty reply marks it as a request. It was handed on as such, not matched as the
        // answer to the workstation's BYE.
        QCOMPARE(byes[0][0].value<PhoneMessage>().reply(), QString());
        QStringList answers;
        for (const auto &d : m_r->phone->received(QStringLiteral("BYE")))
            if (d[QStringLiteral("reply")] == QLatin1String("OK"))
                answers << d[QStringLiteral("seq")];
        // Exactly one OK answer, carrying the shared number.
        QCOMPARE(answers, QStringList{sequence});
    }

    // Re-registration: nothing arms the timer; fired by hand it registers
    // only while the title reads "RECEIVE"; a received datagram stops it.
    void reregistration()
    {
        QVERIFY(makeRig());
        QVERIFY(connectAndRegister());
        // Successful registration does not start the re-registration timer. Its interval is 30 s.
        QVERIFY(!m_r->link->timeReregist()->isActive());
        QCOMPARE(m_r->link->timeReregist()->interval(), 30000);
        const int before = m_r->phone->received(QStringLiteral("REGISTER")).size();
        // Called directly as the timeout slot. The title does not read "RECEIVE", so no REGISTER
        // follows, and the marker shows that none is pending.
        m_r->link->timeReregistTimer();
        QVERIFY(marker());
        QCOMPARE(m_r->phone->received(QStringLiteral("REGISTER")).size(), before);

        // Started by hand so the test can see the incoming datagram stop it.
        m_r->link->timeReregist()->start();
        QVERIFY(m_r->phone->command(QStringLiteral("request NOTIFY RECEIVE")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_r->link->timeReregist()->isActive(), 5000);
        // The NOTIFY's sub-command becomes the state title, which now permits re-registration.
        QCOMPARE(m_r->link->stateTitle(), QStringLiteral("RECEIVE"));
        m_r->link->timeReregistTimer();
        QVERIFY(m_r->phone->waitForReceived(QStringLiteral("REGISTER"), before + 1));
    }

    // Nothing is sent while the client is off.
    void clientOff()
    {
        QVERIFY(makeRig());
        m_r->link->startTelephony();
        // No connectPhone was called, so the client socket is closed and the INVITE is refused
        // before anything is built.
        m_r->link->sendInvite(QStringLiteral("01012345678"));
        QCOMPARE(m_r->link->stateTitle(), QStringLiteral("오류"));
        QCOMPARE(m_r->link->stateText(), QStringLiteral("idudpClient->Active == false"));
        // No sequence number is consumed and no resend supervision is armed for the refused
        // INVITE.
        QCOMPARE(m_r->state.phoneSession.sequence, 0);
        QVERIFY(!m_r->link->timeSend()->isActive());
    }
};

// Runs with a core application and event loop. The QTRY macros and qWaitFor spin that loop so
// socket and timer events are delivered while the tests wait.
QTEST_GUILESS_MAIN(TestNetPhoneLink)
#include "tst_netphone_link.moc"
