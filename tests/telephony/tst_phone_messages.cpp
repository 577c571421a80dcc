/*
 * Unit tests for the network telephone's fixed 524-byte message record and the helpers around it:
 * field offsets and widths, code-page cutting of Korean text, the command-word table, error
 * explanations, MD5, broadcast addresses, protocol-name acceptance, and the session's sent and
 * received rings. Two static builders make the messages: a request sets command, sub-command and
 * sequence, and an answer adds a reply. Each data-driven test fills its table in the _data slot
 * and reads one row per run with QFETCH in the paired slot. The ring test runs its steps in order
 * on one PhoneSession, because each step relies on the slots that earlier steps stored.
 */
#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_message.h"
#include "telephony/netphone/phone_session.h"

#include <QtTest>

using namespace quorvic;

// The network telephone's message layout, command table, error texts, MD5,
// and the rings of sent and received messages with their matching.
class TestPhoneMessages : public QObject
{
    Q_OBJECT

    static PhoneMessage request(const char *command, const char *sub, const char *seq)
    {
        // Protocol and Version stay empty; only the three fields the rings match on are set.
        PhoneMessage m;
        m.setText(PhoneMessage::Command, QString::fromLatin1(command));
        m.setText(PhoneMessage::SubCommand, QString::fromLatin1(sub));
        m.setText(PhoneMessage::Sequence, QString::fromLatin1(seq));
        return m;
    }
    static PhoneMessage answer(const char *command, const char *sub, const char *seq)
    {
        // An answer is the request plus a non-empty Reply, and that reply is what lets
        // find_sent_message match it to a sent request.
        PhoneMessage m = request(command, sub, seq);
        m.setText(PhoneMessage::Reply, QStringLiteral("OK"));
        return m;
    }

private slots:
    void fieldLayout_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        // The offsets are cumulative, each being the previous offset plus its width: 0+32=32,
        // 32+4=36, and so on up to 464+60=524, the record size checked in fieldLayout.
        QTest::newRow("protocol") << int(PhoneMessage::Protocol) << 0 << 32;
        QTest::newRow("version") << int(PhoneMessage::Version) << 32 << 4;
        QTest::newRow("command") << int(PhoneMessage::Command) << 36 << 20;
        QTest::newRow("subcommand") << int(PhoneMessage::SubCommand) << 56 << 20;
        QTest::newRow("reply") << int(PhoneMessage::Reply) << 76 << 20;
        QTest::newRow("error") << int(PhoneMessage::Error) << 96 << 40;
        QTest::newRow("sequence") << int(PhoneMessage::Sequence) << 136 << 8;
        QTest::newRow("dial") << int(PhoneMessage::Dial) << 144 << 60;
        QTest::newRow("display") << int(PhoneMessage::Display) << 204 << 60;
        QTest::newRow("callid") << int(PhoneMessage::CallId) << 264 << 100;
        QTest::newRow("smsmessage") << int(PhoneMessage::SmsMessage) << 364 << 100;
        QTest::newRow("smssendnum") << int(PhoneMessage::SmsSendNum) << 464 << 60;
    }
    // A text longer than its field fills it to the last byte (no terminator)
    // and leaves the neighbours zero; a short one is zero-padded.
    void fieldLayout()
    {
        QFETCH(int, field);
        QFETCH(int, offset);
        QFETCH(int, width);
        // The column holds the field as an int, so it is cast back to the enum here.
        const auto f = PhoneMessage::Field(field);
        PhoneMessage m;
        // A fresh message is already the full 524 bytes and all zero, which the zero count further
        // down relies on.
        QCOMPARE(m.bytes().size(), 524);
        // The text is five characters longer than the field, so it must be cut to exactly the
        // width with no terminator.
        m.setText(f, QString(width + 5, QLatin1Char('x')));
        const QByteArray b = m.bytes();
        QCOMPARE(b.size(), 524);
        QCOMPARE(b.mid(offset, width), QByteArray(width, 'x'));
        // The count equals the width, which shows that nothing spilled into the neighbouring
        // fields.
        QCOMPARE(b.count('x'), width);
        QCOMPARE(m.text(f), QString(width, QLatin1Char('x')));

        m.setText(f, QStringLiteral("AB"));
        QCOMPARE(m.bytes().mid(offset, width), QByteArray("AB") + QByteArray(width - 2, '\0'));
        // 524 - 2 = 522: only "AB" is non-zero, so the earlier overlong text was cleared and not
        // just partly overwritten.
        QCOMPARE(m.bytes().count('\0'), 522);
        // Input longer than 524 bytes is read only up to the record size; the 100 trailing 'z'
        // bytes make no difference.
        QCOMPARE(PhoneMessage::fromBytes(m.bytes() + QByteArray(100, 'z')), m);
    }

    // Hangul is two code-page bytes: a cut never splits a syllable.
    void koreanCutAtCharacter()
    {
        PhoneMessage m;
        // The Display field is 60 bytes wide, so 40 two-byte syllables are cut to 30 of them.
        const QString hangul(40, QChar(0xAC00)); // 80 bytes
        m.setText(PhoneMessage::Display, hangul);
        QCOMPARE(m.text(PhoneMessage::Display), QString(30, QChar(0xAC00)));
        // With a one-byte "a" in front, 1 + 29×2 = 59 bytes fit; a 30th syllable would need 61, so
        // the field's last byte (204 + 59) stays zero.
        m.setText(PhoneMessage::Display, QStringLiteral("a") + hangul);
        QCOMPARE(m.text(PhoneMessage::Display), QStringLiteral("a") + QString(29, QChar(0xAC00)));
        QCOMPARE(m.bytes().at(204 + 59), '\0');
    }

    void commandCodes_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("code");
        // Codes 11 to 15 do not occur. Any word outside the table maps to 0, including a
        // lower-case name, a name with a trailing space and the empty word, so matching is exact.
        const QList<QPair<const char *, int>> table{
            {"QUERYALIVE", 1}, {"REGISTER", 2}, {"UNREGISTER", 3}, {"UNREGISTERD", 4}, {"INVITE", 5},
            {"ACK", 6},        {"DECLINE", 7},  {"BYE", 8},        {"RECORD", 9},       {"NOTIFY", 10},
            {"MESSAGE", 16},   {"OK", 17},      {"ERROR", 18},     {"TIMEOUT", 19},     {"BC_NOTIFY", 20},
            {"GET_CFG", 0},    {"SET_CFG", 0},  {"register", 0},   {"INVITE ", 0},      {"", 0}};
        for (const auto &[word, code] : table)
            QTest::newRow(*word ? word : "empty") << QString::fromLatin1(word) << code;
    }
    void commandCodes()
    {
        QFETCH(QString, word);
        QFETCH(int, code);
        QCOMPARE(phone_command_code(word), code);
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        // The lookup is case-sensitive: "unauthorized" in lower case gets the same fallback text
        // as the empty string.
        QTest::newRow("not found") << "Not Found" << "사용자 ID가 맞지 않는 경우";
        QTest::newRow("unauthorized") << "Unauthorized" << "Password가 맞지 않은 경우";
        QTest::newRow("bad request") << "Bad Request" << "잘못된 명령어 또는 Sub Command";
        QTest::newRow("not acceptable") << "Not Acceptable" << "수신중인 전화가 없는데 Ack전송등 허용되지 않는 명령";
        QTest::newRow("no call") << "Call Does Not Exist" << "존재하지 않는 호에 대한 명령에 대한 응답";
        QTest::newRow("auth") << "Authentication Required" << "Register시 암호화된 패스워드를 요구하는 응답";
        QTest::newRow("restrict") << "Restrict Sending Call" << "전화기에 발신잠금 설정 후, 통화 시도시 패스워드 요구";
        QTest::newRow("check") << "Check Password" << "패스워드 확인시 잘못된 값이 전송 되었음";
        QTest::newRow("other case") << "unauthorized" << "적절하지 않는 명령또는 응답 오류";
        QTest::newRow("empty") << "" << "적절하지 않는 명령또는 응답 오류";
    }
    void errorTexts()
    {
        QFETCH(QString, error);
        QFETCH(QString, text);
        QCOMPARE(phone_error_explanation(error), text);
    }

    // RFC 1321's test suite.
    void md5Vectors_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("hex");
        // The digest is 16 raw bytes and is compared as lower-case hex through toHex.
        QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QByteArray("message digest")
                                        << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("a-z") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                             << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("A-Za-z0-9") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                   << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("8 x 1234567890") << QByteArray("1234567890").repeated(8)
                                        << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void md5Vectors()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, hex);
        const QByteArray d = md5_digest(input);
        QCOMPARE(d.size(), 16);
        QCOMPARE(d.toHex(), hex);
    }

    void broadcastAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // The part after the last dot becomes 255. A text without a dot comes back unchanged, and
        // a trailing dot just gets 255 appended.
        QTest::newRow("a.b.c.d") << "192.168.10.37" << "192.168.10.255";
        QTest::newRow("no dot") << "telephone" << "telephone";
        QTest::newRow("trailing dot") << "10.0.0." << "10.0.0.255";
        QTest::newRow("empty") << "" << "";
        // 45 ones followed by ".5": the expected result is only the first 41 ones, with no 255
        // added.
        QTest::newRow("dot past 41") << QString(45, QLatin1Char('1')) + QStringLiteral(".5") << QString(41, QLatin1Char('1'));
    }
    void broadcastAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(broadcast_address(address), expected);
    }

    void protocolName_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("muc") << QByteArray("Muc inter protocol") << true;
        QTest::newRow("stonemate") << QByteArray("StoneMate inter protocol") << true;
        // The name is accepted anywhere before the first zero byte, even with text before and
        // after it.
        QTest::newRow("inside a longer text") << QByteArray("xxMuc inter protocol v2") << true;
        QTest::newRow("other") << QByteArray("Mux inter protocol") << false;
        // The explicit length keeps the embedded zero; without it the constructor would stop at
        // "x".
        QTest::newRow("after a zero byte") << QByteArray("x\0Muc inter protocol", 20) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void protocolName()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, accepted);
        // The head sits at the start of an otherwise zero 524-byte record, the shape of a received
        // datagram.
        QByteArray d(524, '\0');
        d.replace(0, head.size(), head);
        QCOMPARE(phone_protocol_accepted(d), accepted);
    }

    // The first stored message lands in slot 1, the twentieth in slot 0; an
    // answer (a message with a reply) is matched to the request of its
    // command, sub-command and sequence, a request of the telephone never
    // is; a received message equal in command, sub-command, sequence and
    // reply to one of the last twenty is a duplicate, another sequence or
    // reply is not.
    void ringsAndMatching()
    {
        PhoneSession s;
        s.protocol_name = QStringLiteral("Muc inter protocol");
        // The returned slot is i % 20: the first 19 stores land in slots 1 to 19 and the twentieth
        // wraps to 0.
        for (int i = 1; i <= 20; ++i) {
            s.send_message = request("INVITE", "SEND", QByteArray::number(i).constData());
            QCOMPARE(store_sent_message(s), i % 20);
        }
        QCOMPARE(s.sent_ring[0].sequence(), QStringLiteral("20"));
        QCOMPARE(s.sent_ring[1].sequence(), QStringLiteral("1"));

        s.received_message = answer("INVITE", "SEND", "7");
        // Sequence "7" was stored seventh, so it sits in slot 7.
        QCOMPARE(find_sent_message(s), 7);
        // reply_received checks only the last sent message, which is in slot 0 with sequence "20".
        QVERIFY(!reply_received(s)); // the last sent is "20"
        s.received_message = answer("INVITE", "SEND", "20");
        QVERIFY(reply_received(s));
        // Only the sub-command differs from a stored request, and that is enough to find no match.
        s.received_message = answer("INVITE", "RECEIVE", "7");
        QCOMPARE(find_sent_message(s), -1);
        // The telephone's own request that happens to carry a number of ours.
        s.received_message = request("INVITE", "SEND", "20");
        QCOMPARE(find_sent_message(s), -1);
        QVERIFY(!reply_received(s));

        s.received_message = request("NOTIFY", "RING", "5");
        // Nothing has been received yet, so there is no duplicate.
        QCOMPARE(is_duplicate_message(s), -1);
        // The received ring starts at slot 1, like the sent ring.
        QCOMPARE(store_received_message(s), 1);
        // The same message now matches the slot it was stored in.
        QCOMPARE(is_duplicate_message(s), 1);
        s.received_message = request("NOTIFY", "RING", "6");
        QCOMPARE(is_duplicate_message(s), -1);
        s.received_message = request("NOTIFY", "TALK", "5");
        QCOMPARE(is_duplicate_message(s), -1);
        // The reply "OK" differs from the stored request's empty reply, so this is not a
        // duplicate.
        s.received_message = answer("NOTIFY", "RING", "5");
        QCOMPARE(is_duplicate_message(s), -1);

        // Mode 4 copies received_message into received_ring[0]; mode 3 copies send_message into
        // sent_ring[0].
        keep_last_message(s, 4);
        QCOMPARE(s.received_ring[0], s.received_message);
        s.send_message = request("BYE", "", "99");
        keep_last_message(s, 3);
        QCOMPARE(s.sent_ring[0].sequence(), QStringLiteral("99"));
    }

    // An empty sent slot counts as answered.
    void replyReceivedOnEmptySlot()
    {
        PhoneSession s;
        s.received_message = request("REGISTER", "", "3");
        // A default session's slot 0 holds an empty message, which counts as answered.
        QVERIFY(reply_received(s));
    }

    void resetModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("sent0");
        QTest::addColumn<bool>("received0");
        QTest::addColumn<bool>("counters");
        // Mode 0 resets both messages, both slot-0 entries and both counters; modes 1 to 4 each
        // reset only their own single part and leave the counters alone.
        QTest::newRow("0") << 0 << true << true << true << true << true;
        QTest::newRow("1") << 1 << true << false << false << false << false;
        QTest::newRow("2") << 2 << false << true << false << false << false;
        QTest::newRow("3") << 3 << false << false << true << false << false;
        QTest::newRow("4") << 4 << false << false << false << true << false;
    }
    void resetModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, send);
        QFETCH(bool, received);
        QFETCH(bool, sent0);
        QFETCH(bool, received0);
        QFETCH(bool, counters);
        PhoneSession s;
        s.protocol_name = QStringLiteral("Muc inter protocol");
        const PhoneMessage full = request("INVITE", "SEND", "9");
        // The chained assignment puts the same full message in five places, so any place a mode
        // leaves alone still compares equal to full.
        s.send_message = s.received_message = s.sent_ring[0] = s.received_ring[0] = s.sent_ring[1] = full;
        s.found_count = 3;
        s.register_errors = 2;
        s.sequence = 9;
        s.resend_count = 1;
        reset_phone_messages(s, mode);

        // A reset working message is not all zero: it carries the session's protocol name and
        // version "001".
        PhoneMessage header;
        header.setText(PhoneMessage::Protocol, QStringLiteral("Muc inter protocol"));
        header.setText(PhoneMessage::Version, QStringLiteral("001"));
        QCOMPARE(s.send_message, send ? header : full);
        QCOMPARE(s.received_message, received ? header : full);
        QCOMPARE(s.sent_ring[0], sent0 ? PhoneMessage() : full);
        QCOMPARE(s.received_ring[0], received0 ? PhoneMessage() : full);
        QCOMPARE(s.sent_ring[1], full);
        QCOMPARE(s.found_count, counters ? 0 : 3);
        QCOMPARE(s.register_errors, counters ? 0 : 2);
        // No mode touches the sequence or the resend count.
        QCOMPARE(s.sequence, 9);
        QCOMPARE(s.resend_count, 1);
    }
};

QTEST_GUILESS_MAIN(TestPhoneMessages)
#include "tst_phone_messages.moc"
