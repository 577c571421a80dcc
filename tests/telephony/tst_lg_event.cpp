/*
 * Tests the text parsers, the command builders and the script player behind the simulated centrex
 * control. The data-driven rows feed eventValue and splitItems through QFETCH. The parser tests
 * write into one LgEvent several times in a row, so each one also checks that a parser leaves
 * other events' fields as they were. The command and script tests drive a SimulatedCentrexControl:
 * its script log records each call as text, and QSignalSpy objects catch the events the script
 * raises.
 */
#include "base/codepage.h"
#include "telephony/devices/centrex_control.h"
#include "telephony/devices/control_script.h"
#include "telephony/devices/lg_event.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quorvic;

// The centrex event texts: reading a field, cutting the login message into
// its items, the five parsers with their field widths, and the two commands
// as the simulated control logs them; the script player behind the
// simulated controls.
class TestLgEvent : public QObject
{
    Q_OBJECT

private slots:
    // The rows show that the key is upper-cased and its colon is optional. The key is found as a
    // plain substring, so the order of fields in the text decides which one a short key hits. The
    // value runs to the next '|' or to the end of the text.
    void eventValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("lower-case key upper-cased") << "STATUS:1|EXTEN:12" << "status" << "1";
        QTest::newRow("last field runs to the end") << "STATUS:1|EXTEN:12" << "exten" << "12";
        QTest::newRow("key with its colon") << "CMD:MONITOR|ACT:START" << "ACT:" << "START";
        QTest::newRow("missing key") << "CMD:MONITOR" << "res" << "";
        QTest::newRow("empty value") << "ACT:|RES:OK" << "act" << "";
        QTest::newRow("value after an empty one") << "ACT:|RES:OK" << "res" << "OK";
        // "CHANNEL:" is found inside "RECHANNEL:x" before the real CHANNEL field, so the lookup
        // returns x, not y.
        QTest::newRow("RECHANNEL first: CHANNEL reads its tail")
            << "RECHANNEL:x|CHANNEL:y" << "CHANNEL:" << "x";
        QTest::newRow("CHANNEL first reads its own") << "CHANNEL:y|RECHANNEL:x" << "CHANNEL:" << "y";
        QTest::newRow("RECHANNEL reads its own") << "RECHANNEL:x|CHANNEL:y" << "RECHANNEL:" << "x";
        // "EXTEN:" matches inside "INEXTEN:5", which comes first, so the result is 5, not 7.
        QTest::newRow("INEXTEN first: exten reads its tail") << "INEXTEN:5|EXTEN:7" << "exten" << "5";
        // Only the key is upper-cased, never the text, so "STATUS:" is not found in "status:1" and
        // the value is empty.
        QTest::newRow("lower-case keys in the text") << "status:1|exten:12" << "status" << "";
        QTest::newRow("colon inside the value") << "MSG:a:b|X:1" << "msg" << "a:b";
        QTest::newRow("Hangul value") << "MSG:상담실|X:1" << "msg" << "상담실";
        QTest::newRow("249 characters kept") << "MSG:" + QString(249, QLatin1Char('a')) << "msg"
                                             << QString(249, QLatin1Char('a'));
        // At 250 characters the value is not cut: the marker text "TOO BIG SIZE VALUE" comes back
        // instead.
        QTest::newRow("250 characters too big") << "MSG:" + QString(250, QLatin1Char('a')) << "msg"
                                                << "TOO BIG SIZE VALUE";
    }
    void eventValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(lg_event_value(text, key), value);
    }

    // Items beyond the third are dropped, and missing ones come out empty. A segment followed by a
    // separator is cut to 59 code-page bytes. A final segment of 60 bytes or more is left empty,
    // while one of 59 is kept whole.
    void splitItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        const QString long60(60, QLatin1Char('z'));
        const QString long59(59, QLatin1Char('z'));
        QTest::newRow("three") << "a,b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("two leave the third empty") << "a,b" << QStringList{"a", "b", ""};
        QTest::newRow("a fourth is dropped") << "a,b,c,d" << QStringList{"a", "b", "c"};
        QTest::newRow("empty text") << "" << QStringList{"", "", ""};
        QTest::newRow("empty middle") << "a,,c" << QStringList{"a", "", "c"};
        QTest::newRow("last segment of 60 left empty") << "a," + long60 << QStringList{"a", "", ""};
        QTest::newRow("last segment of 59 kept") << "a," + long59 << QStringList{"a", long59, ""};
        QTest::newRow("long segment before a separator cut") << long60 + ",b" << QStringList{long59, "b", ""};
        // 30 Hangul syllables are 60 code-page bytes.
        QTest::newRow("last Hangul segment of 60 bytes left empty")
            << "a," + QString(30, QChar(0xAC00)) << QStringList{"a", "", ""};
    }
    void splitItems()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        // Each slot starts as "old", so every row also proves that all three slots are
        // overwritten, even with an empty item.
        QString out[3] = {QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old")};
        split_fixed_items(text, out, 3, QLatin1Char(','));
        QCOMPARE((QStringList{out[0], out[1], out[2]}), items);
    }

    // The login parser fills the login fields and also splits MSG on commas into msg_items.
    void loginResult()
    {
        LgEvent e;
        e.isdial = QStringLiteral("1"); // other events' fields stay
        parse_lg_login_result(e, QStringLiteral("STATUS:1|EXTEN:12|CALLERID:070|DOMAIN:x|MSG:a,b,c"));
        QCOMPARE(e.status, QStringLiteral("1"));
        QCOMPARE(e.exten, QStringLiteral("12"));
        QCOMPARE(e.login_callerid, QStringLiteral("070"));
        QCOMPARE(e.domain, QStringLiteral("x"));
        QCOMPARE(e.msg, QStringLiteral("a,b,c"));
        QCOMPARE((QStringList{e.msg_items[0], e.msg_items[1], e.msg_items[2]}), (QStringList{"a", "b", "c"}));
        QCOMPARE(e.isdial, QStringLiteral("1"));
    }

    // The ring, channel-list, channel-out and command parsers run in turn on one event. Each
    // writes only its own fields; an empty value such as ATXFER gives an empty string.
    void ringChannelsAndCommand()
    {
        LgEvent e;
        parse_lg_ring_event(e, QStringLiteral("ISDIAL:0|CHANNEL:SIP/201-0a|UNIQUEID:1700.12|RECHANNEL:SIP/trunk-0b|"
                                              "INEXTEN:07011112222|AGENT:0201|ATXFER:|CALLERID:01012345678"));
        QCOMPARE(e.isdial, QStringLiteral("0"));
        QCOMPARE(e.channel, QStringLiteral("SIP/201-0a"));
        QCOMPARE(e.uniqueid, QStringLiteral("1700.12"));
        QCOMPARE(e.rechannel, QStringLiteral("SIP/trunk-0b"));
        QCOMPARE(e.inexten, QStringLiteral("07011112222"));
        QCOMPARE(e.agent, QStringLiteral("0201"));
        QCOMPARE(e.atxfer, QString());
        QCOMPARE(e.callerid, QStringLiteral("01012345678"));

        parse_lg_channel_list(e, QStringLiteral("CHANNEL1:SIP/a|CHANNEL2:SIP/b|UNIQUEID1:u1|UNIQUEID2:u2|"
                                                "CALLER1ID:201|CALLER2ID:0101|INEXTEN:070"));
        QCOMPARE((QStringList{e.channel1, e.channel2, e.uniqueid1, e.uniqueid2, e.caller1id, e.caller2id,
                              e.list_inexten}),
                 (QStringList{"SIP/a", "SIP/b", "u1", "u2", "201", "0101", "070"}));
        QCOMPARE(e.channel, QStringLiteral("SIP/201-0a")); // the ring's fields stay

        parse_lg_channel_out(e, QStringLiteral("CHANNEL:SIP/a|RECHANNEL:SIP/b|UNIQUEID:u1|SRCUNIQUEID:s|HCAUSE:16"));
        QCOMPARE((QStringList{e.out_channel, e.out_rechannel, e.out_uniqueid, e.srcuniqueid, e.hcause}),
                 (QStringList{"SIP/a", "SIP/b", "u1", "s", "16"}));
        QCOMPARE(e.channel1, QStringLiteral("SIP/a")); // kept for the hang-up

        parse_lg_command_result(e, QStringLiteral("CMD:MONITOR|ACT:START|RES:OK"));
        QCOMPARE((QStringList{e.cmd, e.act, e.res}), (QStringList{"MONITOR", "START", "OK"}));
    }

    // Values are cut to their field (width - 1 code-page bytes), never into
    // the next one, and never through a Hangul syllable.
    void fieldWidths()
    {
        // The numbers give the field widths: 8 digits of ISDIAL keep 5, and 100 characters keep 41
        // for CHANNEL, 71 for UNIQUEID and 21 for CALLERID. Of 15 Hangul syllables, each 2
        // code-page bytes, AGENT keeps 10.
        LgEvent e;
        const QString longText(100, QLatin1Char('9'));
        parse_lg_ring_event(e, QStringLiteral("ISDIAL:12345678|CHANNEL:%1|UNIQUEID:%1|CALLERID:%1|AGENT:%2")
                                   .arg(longText, QString(15, QChar(0xAC00))));
        QCOMPARE(e.isdial, QStringLiteral("12345"));
        QCOMPARE(e.channel.size(), 41);
        QCOMPARE(e.uniqueid.size(), 71);
        QCOMPARE(e.callerid.size(), 21);
        QCOMPARE(e.agent, QString(10, QChar(0xAC00))); // 20 bytes: the 11th syllable would need 22
        // STATUS keeps 5 of 7 characters, and MSG keeps 79 of 100.
        parse_lg_login_result(e, QStringLiteral("STATUS:1234567|MSG:%1").arg(longText));
        QCOMPARE(e.status, QStringLiteral("12345"));
        QCOMPARE(e.msg.size(), 79);
        // CMD keeps 39 of 100 characters, while RES keeps all 100, so RES has no cut this short.
        parse_lg_command_result(e, QStringLiteral("CMD:%1|RES:%1").arg(longText));
        QCOMPARE(e.cmd.size(), 39);
        QCOMPARE(e.res, longText);
    }

    // The two commands as the control receives them.
    void commands()
    {
        // Of the three dial attempts only the first, with both ringing and in_call at 0, reaches
        // the control. The ')' and '-' of the number are dropped before sending.
        SimulatedCentrexControl c;
        LgEvent e;
        lg_click_to_call(c, e, QStringLiteral("010)1234-5678"));
        e.ringing = 1;
        lg_click_to_call(c, e, QStringLiteral("0299998888"));
        e.ringing = 0;
        e.in_call = 1;
        lg_click_to_call(c, e, QStringLiteral("0299998888"));
        QCOMPARE(c.script().log(), QStringList{QStringLiteral("Click2Call(\"01012345678\", \"\", \"\")")});
        c.script().clearLog();

        // Before any channel list the channels are sent empty.
        lg_hang_up(c, e);
        // After the channel list, the hang-up names CHANNEL1 and CHANNEL2. The one before it sent
        // empty channels even with in_call at 1, so the hang-up is sent whatever the flags are.
        parse_lg_channel_list(e, QStringLiteral("CHANNEL1:SIP/201-1|CHANNEL2:SIP/trunk-2"));
        e.in_call = 0;
        lg_hang_up(c, e);
        QCOMPARE(c.script().log(),
                 (QStringList{"HangUp()", "HangUpDst()", "HangUpChannel(\"\")", "HangUpChannel(\"\")", "HangUp()",
                              "HangUpDst()", "HangUpChannel(\"SIP/201-1\")", "HangUpChannel(\"SIP/trunk-2\")"}));
        // After a channel-out (both flags 0) it dials again.
        c.script().clearLog();
        // in_call was set back to 0 before the second hang-up, so both flags are 0 here.
        lg_click_to_call(c, e, QStringLiteral("201"));
        QCOMPARE(c.script().log(), QStringList{QStringLiteral("Click2Call(\"201\", \"\", \"\")")});
    }

    // The script player: escapes, answers, waits for calls, the log without
    // secrets, and events raised from the event loop one at a time.
    void scriptPlayer()
    {
        // \xNN becomes one byte, and a doubled backslash becomes one backslash, so the x after it
        // stays a plain character.
        QCOMPARE(ControlScript::unescape(QStringLiteral("20\\x02\\x0b0101\\\\x")),
                 QByteArray("20\x02\x0b" "0101\\x"));
        // Text outside the escapes is converted to code-page bytes before the escaped byte is
        // appended.
        QCOMPARE(ControlScript::unescape(QStringLiteral("상\\x7f")), to_cp949(QStringLiteral("상")) + '\x7f');

        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("c.script"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The answers for LoginServer are used in call order: 0, then the one marked error, which
        // the 0701 call gets as no value, then 1. Each "after LoginServer" holds the lines below
        // it until the next LoginServer call. The script's '#' line and its empty line are
        // skipped.
        f.write("# login refused first\n"
                "answer LoginServer 0\n"
                "answer LoginServer 0701 error\n"
                "\n"
                "after LoginServer\n"
                "OnSendLoginResultEvent STATUS:-2|MSG:\xeb\xb9\x84\xeb\xb2\x88\n"
                "answer LoginServer 1\n"
                "after LoginServer\n"
                "OnSendCmdErrorEvent LOGIN|PASSWORD INCORRECT!\n"
                "OnSendEtcEvent ignored\n"
                "wait 50\n"
                "OnSendNetworkErrorEvent X\n");
        f.close();
        SimulatedCentrexControl c;
        c.script().load(script, dir.filePath(QStringLiteral("c.log")));
        QSignalSpy login(&c, &CentrexControl::sendLoginResultEvent);
        QSignalSpy cmdError(&c, &CentrexControl::sendCmdErrorEvent);
        QSignalSpy network(&c, &CentrexControl::sendNetworkErrorEvent);
        // The quote in the password would show if the password were written out; the log keeps
        // "***" in its place.
        QCOMPARE(c.loginServer(QStringLiteral("0702"), QStringLiteral("s3cr\"et"), std::nullopt), qint16(0));
        // Events wait for the event loop.
        QCOMPARE(login.count(), 0);
        QTRY_COMPARE(login.count(), 1);
        QCOMPARE(login.at(0).at(0).toString(), QStringLiteral("STATUS:-2|MSG:비번"));
        QTest::qWait(50);
        QCOMPARE(cmdError.count(), 0); // waits for the next login
        QCOMPARE(c.loginServer(QStringLiteral("0701"), QStringLiteral("s3cret"), QStringLiteral("10.0.0.1")),
                 std::optional<qint16>());
        // The second LoginServer call releases the second block, whose command-error text is split
        // at '|' into its two arguments.
        QTRY_COMPARE(cmdError.count(), 1);
        QCOMPARE(cmdError.at(0).at(0).toString(), QStringLiteral("LOGIN"));
        QCOMPARE(cmdError.at(0).at(1).toString(), QStringLiteral("PASSWORD INCORRECT!"));
        QCOMPARE(c.loginServer(QStringLiteral("0702"), QStringLiteral("x"), std::nullopt), qint16(1));
        QTRY_COMPARE(network.count(), 1);
        // The network error comes after "wait 50", the last line, so the script counts as finished
        // once it has arrived.
        QVERIFY(c.script().finished());
        const QStringList expected{QStringLiteral("LoginServer(\"0702\", \"***\")"),
                                   QStringLiteral("LoginServer(\"0701\", \"***\", \"10.0.0.1\")"),
                                   QStringLiteral("LoginServer(\"0702\", \"***\")")};
        QCOMPARE(c.script().log(), expected);
        QFile log(dir.filePath(QStringLiteral("c.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        QCOMPARE(QString::fromUtf8(written).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        // Neither password reaches the log file.
        QVERIFY(!written.contains("s3cr"));
        // Group and others get no read right on the log file.
        QCOMPARE(log.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    }
};

QTEST_MAIN(TestLgEvent)
#include "tst_lg_event.moc"
