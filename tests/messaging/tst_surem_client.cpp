/*
 * Tests the SMS and MMS client classes against scripted libraries that a StandinFolder places in
 * the program folder, driven by the JSON script built below. Each test keeps or replaces that
 * script, makes client calls, then reads back the calls the library recorded under "surem" and
 * checks every argument as it arrived there, along with the codes and out values the client
 * returned. The folder lives for the whole test case, and init restores the default script before
 * each test, so a script changed by one test never reaches the next.
 */
#include "base/codepage.h"
#include "messaging/surem_client.h"
#include "standin_folder.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

using namespace quorvic;

namespace {

// An account as the service knows it, with a registered callback number.
QJsonObject serviceScript()
{
    // One account, coop01, with a balance of 10000 and a price of 22; sends from the one
    // registered callback 021234567 (groups 02/123/4567) succeed. Any send to recipient
    // 01099990000 answers 67 instead, and any other callback answers 220.
    return {{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "비밀1"}, {"balance", 10000}}}}},
            {"price", 22},
            {"login_value", "LV-7781"},
            {"callback_groups", QJsonArray{"02", "123", "4567"}},
            {"callbacks", QJsonArray{"021234567"}},
            {"recipient_codes", QJsonObject{{"01099990000", 67}}}};
}

// Builds a short message whose id, login value and callback groups match the default script, so a
// send succeeds unless a test changes a field; shortMessages checks that messages 2, index 1 and
// sequence 1 reach the library unchanged.
SuremShortMessage shortMessage(const QString &number1, const QString &number2, const QString &number3)
{
    SuremShortMessage m;
    m.messages = 2;
    m.index = 1;
    m.sequence = 1;
    m.id = QStringLiteral("coop01");
    m.loginValue = "LV-7781";
    m.accessCode = QStringLiteral("QD-R3T-K7");
    m.companyCode = QStringLiteral("KZQ");
    m.numberGroups = {number1, number2, number3};
    m.name = QStringLiteral("홍길동");
    m.callbackGroups = {QStringLiteral("02"), QStringLiteral("123"), QStringLiteral("4567")};
    m.text = QStringLiteral("안녕하세요 홍길동님, 총회 안내입니다.");
    return m;
}

// Builds a long message from the registered callback; its text holds a CRLF and an emoji that has
// no code page 949 form, so longMessageAlone can see whether the text arrived whole.
SuremLongMessage longMessage(const QString &recipient)
{
    SuremLongMessage m;
    m.sequence = QStringLiteral("0");
    m.id = QStringLiteral("coop01");
    m.accessCode = QStringLiteral("QD-R3T-K7");
    m.recipient = recipient;
    m.callback = QStringLiteral("021234567");
    m.title = QStringLiteral("정기총회 안내");
    m.text = QStringLiteral("조합원 여러분께,\r\n정기총회가 열립니다 🙂");
    m.dateTime = QStringLiteral("20250301093000");
    return m;
}

} // namespace

class TestSuremClient : public QObject
{
    Q_OBJECT
private:
    // Created once in initTestCase and shared by every test; the clients find their libraries
    // through it.
    std::unique_ptr<qtest::StandinFolder> m_folder;

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanupTestCase() { m_folder.reset(); }
    // Tests that replace the script call setScript again themselves, so the default only has to be
    // restored here.
    void init() { QVERIFY(m_folder->setScript("surem", serviceScript())); }

    void cashCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("accessCode");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("balance");
        QTest::newRow("account known") << "coop01"
                                       << "QD-R3T-K7" << 1 << 10000;
        QTest::newRow("unknown account") << "nobody"
                                         << "QD-R3T-K7" << 73 << 0;
        QTest::newRow("wrong access code") << "coop01"
                                           << "QD-R3T-K8" << 68 << 0;
    }
    void cashCheck()
    {
        QFETCH(QString, id);
        QFETCH(QString, accessCode);
        QFETCH(int, result);
        QFETCH(int, balance);
        // Seeded with -1 and checked only on success, since the failing rows make no claim about
        // the out values.
        int cash = -1, price = -1;
        QCOMPARE(SuremSmsClient().userCashCheck(id, accessCode, &cash, &price), result);
        if (result == surem::Success) {
            QCOMPARE(cash, balance);
            QCOMPARE(price, 22);
        }
        const QList<QJsonObject> calls = m_folder->calls("surem", "UserCashCheck");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].value("id").toString(), id);
        QCOMPARE(calls[0].value("access").toString(), accessCode);
        // The client sends service 83 whatever the row.
        QCOMPARE(calls[0].value("service").toInt(), 83);
    }

    void login_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::newRow("right password") << "비밀1" << 1;
        QTest::newRow("wrong password") << "비밀2" << 73;
        QTest::newRow("empty password") << "" << 73;
    }
    void login()
    {
        QFETCH(QString, password);
        QFETCH(int, result);
        SuremLogin login;
        // Seeded with a non-zero balance so the failure branch proves the client clears it to 0
        // instead of leaving it untouched.
        login.balance = 5;
        QCOMPARE(SuremSmsClient().userLogin(QStringLiteral("coop01"), password, login), result);
        // value(0) on an empty call list gives an empty object, so a failing row passes whether
        // the call was recorded unmatched or not at all.
        QCOMPARE(m_folder->calls("surem", "UserLogin").value(0).value("password_matched").toBool(),
                 result == surem::Success);
        if (result != surem::Success) {
            QCOMPARE(login.balance, 0);
            QVERIFY(login.loginValue.isEmpty());
            return;
        }
        QCOMPARE(login.loginValue, QByteArray("LV-7781"));
        QCOMPARE(login.callbackGroups, (std::array<QString, 3>{"02", "123", "4567"}));
        QCOMPARE(login.balance, 10000);
        QCOMPARE(login.price, 22);
    }

    // Out slots filled to their last byte by the library are read within
    // their size only.
    void fullOutSlotsStayInside()
    {
        QJsonObject script = serviceScript();
        // The library fills more than the slots hold: 40 characters arrive as 29, and "12345678"
        // in the first callback group arrives as "1234".
        script["login_value"] = QString(40, u'L');
        script["callback_groups"] = QJsonArray{"12345678", "9", "0"};
        QVERIFY(m_folder->setScript("surem", script));
        SuremLogin login;
        QCOMPARE(SuremSmsClient().userLogin(QStringLiteral("coop01"), QStringLiteral("비밀1"), login), 1);
        QCOMPARE(login.loginValue, QByteArray(29, 'L'));
        QCOMPARE(login.callbackGroups[0], QStringLiteral("1234"));
    }

    // A short message reaches the library in code page 949 with every
    // argument in place; answers follow the callback number and recipient.
    void shortMessages_data()
    {
        QTest::addColumn<QStringList>("number");
        QTest::addColumn<QStringList>("callback");
        QTest::addColumn<int>("result");
        QTest::newRow("sent") << QStringList{"010", "1234", "5678"} << QStringList{"02", "123", "4567"} << 1;
        QTest::newRow("callback not registered")
            << QStringList{"010", "1234", "5678"} << QStringList{"031", "555", "0000"} << 220;
        QTest::newRow("balance short for this recipient")
            << QStringList{"010", "9999", "0000"} << QStringList{"02", "123", "4567"} << 67;
    }
    void shortMessages()
    {
        QFETCH(QStringList, number);
        QFETCH(QStringList, callback);
        QFETCH(int, result);
        SuremSmsClient client;
        int handle = 0;
        // The handle set here must be the same one the library records for the send and the close.
        QCOMPARE(client.smsConnect(&handle), 1);
        QVERIFY(handle != surem::InvalidHandle);
        SuremShortMessage m = shortMessage(number[0], number[1], number[2]);
        m.callbackGroups = {callback[0], callback[1], callback[2]};
        m.date = QStringLiteral("20250301");
        m.time = QStringLiteral("093000");
        int balance = 0, price = 0;
        QCOMPARE(client.smsSend(handle, m, &balance, &price), result);
        // Balance is 10000 in every row, so it is filled in even when the send answers 220 or 67.
        QCOMPARE(balance, 10000);
        client.smsClose(handle);

        const QList<QJsonObject> sends = m_folder->calls("surem", "SMSSend");
        QCOMPARE(sends.size(), 1);
        const QJsonObject &s = sends[0];
        QCOMPARE(s.value("handle").toInt(), handle);
        QCOMPARE(s.value("messages").toInt(), 2);
        QCOMPARE(s.value("index").toInt(), 1);
        QCOMPARE(s.value("sequence").toInt(), 1);
        QCOMPARE(s.value("login_value").toString(), QStringLiteral("LV-7781"));
        QCOMPARE(s.value("company").toString(), QStringLiteral("KZQ"));
        QCOMPARE(s.value("numbers").toVariant().toStringList(), number);
        QCOMPARE(s.value("callbacks").toVariant().toStringList(), callback);
        QCOMPARE(s.value("name").toString(), m.name);
        QCOMPARE(s.value("text").toString(), m.text);
        // The byte count is the code page 949 length, not the QString size; each Hangul syllable
        // takes two bytes.
        QCOMPARE(s.value("text_bytes").toInt(), cp949_length(m.text));
        QCOMPARE(s.value("date").toString(), QStringLiteral("20250301"));
        QCOMPARE(s.value("time").toString(), QStringLiteral("093000"));
        // was_open shows that the send left the connection open, so only smsClose closed it.
        QCOMPARE(m_folder->calls("surem", "SMSClose").value(0).value("was_open").toBool(), true);
    }

    // Names and number groups longer than their slots are cut to fit,
    // never through a Hangul syllable.
    void fixedSlotsAreCut()
    {
        SuremSmsClient client;
        int handle = 0;
        QCOMPARE(client.smsConnect(&handle), 1);
        SuremShortMessage m
            = shortMessage(QStringLiteral("01012"), QStringLiteral("1234"), QStringLiteral("5678"));
        // Eleven syllables at two bytes each make 22 bytes; nine syllables give 18, and the tenth
        // would need 20, so the cut stops at a syllable boundary.
        m.name = QStringLiteral("가나다라마바사아자차카");
        int balance = 0, price = 0;
        client.smsSend(handle, m, &balance, &price);
        client.smsClose(handle);
        const QJsonObject s = m_folder->calls("surem", "SMSSend").value(0);
        QCOMPARE(s.value("name").toString(), QStringLiteral("가나다라마바사아자"));
        QCOMPARE(s.value("name_bytes").toInt(), 18);
        // The first number group holds four characters, so "01012" becomes "0101".
        QCOMPARE(s.value("numbers").toArray().at(0).toString(), QStringLiteral("0101"));
    }

    void connectFailure()
    {
        QJsonObject script = serviceScript();
        script["connect_code"] = 23;
        QVERIFY(m_folder->setScript("surem", script));
        int handle = 0;
        // With connect_code 23 both clients return 23 and set the handle to -1; resetting it to 0
        // between the two calls proves the MMS client wrote it too.
        QCOMPARE(SuremSmsClient().smsConnect(&handle), 23);
        QCOMPARE(handle, -1);
        handle = 0;
        QCOMPARE(SuremMmsClient().mmsConnect(&handle), 23);
        QCOMPARE(handle, -1);
    }

    // The picture library gets UTF-16: Hangul and characters outside code
    // page 949 arrive whole; the picture is the file the path names.
    void longMessageAlone()
    {
        // The name holds Hangul and a space; the 1500-byte size recorded later proves that the
        // library opened this exact file.
        const QString picture = m_folder->filePath(QStringLiteral("사진 1.jpg"));
        QVERIFY(m_folder->writeFile(QStringLiteral("사진 1.jpg"), QByteArray(1500, 'j')));
        SuremLongMessage m = longMessage(QStringLiteral("01012345678"));
        m.picture = picture;
        int out = 0;
        QCOMPARE(SuremMmsClient().mmsSend(m, &out), 1);
        QCOMPARE(out, 1);
        const QJsonObject s = m_folder->calls("surem", "MMSSend").value(0);
        QCOMPARE(s.value("text").toString(), m.text);
        // text_units counts UTF-16 units, so the emoji counts as two and still matches
        // m.text.size().
        QCOMPARE(s.value("text_units").toInt(), int(m.text.size()));
        QCOMPARE(s.value("title").toString(), m.title);
        QCOMPARE(s.value("mode").toString(), QStringLiteral("D"));
        QCOMPARE(s.value("datetime").toString(), QStringLiteral("20250301093000"));
        QCOMPARE(s.value("picture").toString(), picture);
        QCOMPARE(s.value("picture_size").toInt(), 1500);
        QCOMPARE(s.value("extra").toVariant().toStringList(), (QStringList{"", ""}));
    }

    // Several recipients on one connection: first and last flags, codes per
    // recipient, 220 for an unregistered callback number.
    void longMessagesOnOneConnection()
    {
        SuremMmsClient client;
        int handle = 0;
        QCOMPARE(client.mmsConnect(&handle), 1);
        const QStringList recipients{"01011110000", "01099990000", "01022220000"};
        QList<int> results;
        for (int i = 0; i < recipients.size(); ++i) {
            SuremLongMessage m = longMessage(recipients[i]);
            m.sequence = QString::number(i);
            if (i == 2)
                m.callback = QStringLiteral("0319999999");
            // first is set only for recipient 0 and last only for recipient 2; recipient 1 is
            // scripted to answer 67 and recipient 2 uses an unregistered callback, which answers
            // 220.
            results << client.mmsSendDongbo(handle, i == 0, i == recipients.size() - 1, m);
        }
        int out = -1;
        client.mmsClose(handle, &out);
        QCOMPARE(out, 1);
        QCOMPARE(results, (QList<int>{1, 67, 220}));
        const QList<QJsonObject> sends = m_folder->calls("surem", "MMSSendDongbo");
        QCOMPARE(sends.size(), 3);
        QList<int> firsts, lasts;
        for (const QJsonObject &s : sends) {
            QCOMPARE(s.value("handle").toInt(), handle);
            firsts << s.value("first").toInt();
            lasts << s.value("last").toInt();
        }
        QCOMPARE(firsts, (QList<int>{1, 0, 0}));
        QCOMPARE(lasts, (QList<int>{0, 0, 1}));
        QCOMPARE(sends[1].value("sequence").toString(), QStringLiteral("1"));
    }

    // Workers calling one library at once are let in one after another.
    void callsIntoOneLibraryNeverOverlap()
    {
        QJsonObject script = serviceScript();
        // Each library call lasts 20 ms, so calls that were not serialised would overlap, and the
        // library would record that.
        script["delay_ms"] = 20;
        QVERIFY(m_folder->setScript("surem", script));
        std::vector<std::thread> workers;
        for (int i = 0; i < 4; ++i)
            workers.emplace_back([] {
                int cash = 0, price = 0;
                SuremSmsClient().userCashCheck(QStringLiteral("coop01"), QStringLiteral("QD-R3T-K7"), &cash,
                                               &price);
                SuremMmsClient().mmsSend(longMessage(QStringLiteral("01011110000")));
            });
        for (std::thread &t : workers)
            t.join();
        const QList<QJsonObject> cash = m_folder->calls("surem", "UserCashCheck");
        const QList<QJsonObject> mms = m_folder->calls("surem", "MMSSend");
        QCOMPARE(cash.size(), 4);
        QCOMPARE(mms.size(), 4);
        for (const QJsonObject &c : cash + mms)
            QVERIFY(!c.value("overlap").toBool());
    }

    // Without the libraries every call answers that the library can't be
    // used, and the reason names the file and the folder it goes into; a
    // library put in place later is taken up.
    void missingLibraries()
    {
        // While this folder exists the clients look for their libraries in it; errorString must
        // name its path.
        qtest::TempProgramFolder empty;
        QVERIFY(empty.isValid());
        SuremSmsClient sms;
        SuremMmsClient mms;
        // Seeded with 7 so the checks below prove that handle becomes -1 and that nothing else is
        // assumed about cash and price.
        int cash = 7, price = 7, handle = 7;
        QCOMPARE(sms.userCashCheck(QStringLiteral("coop01"), QStringLiteral("QD-R3T-K7"), &cash, &price),
                 surem::LibraryUnusable);
        QVERIFY(!sms.usable());
        QVERIFY2(sms.errorString().contains(QStringLiteral("libappsmscall.so"))
                     && sms.errorString().contains(empty.path()),
                 qPrintable(sms.errorString()));
        // resultText for this code returns the same reason that errorString gives.
        QCOMPARE(sms.resultText(surem::LibraryUnusable), sms.errorString());
        SuremLogin login;
        QCOMPARE(sms.userLogin(QStringLiteral("coop01"), QStringLiteral("비밀1"), login),
                 surem::LibraryUnusable);
        QCOMPARE(sms.smsConnect(&handle), surem::LibraryUnusable);
        QCOMPARE(handle, -1);
        QCOMPARE(sms.smsSend(1, shortMessage("010", "1", "2"), &cash, &price), surem::LibraryUnusable);
        // Closing through an unusable library must just return.
        sms.smsClose(1);
        handle = 7;
        QCOMPARE(mms.mmsConnect(&handle), surem::LibraryUnusable);
        QCOMPARE(handle, -1);
        QCOMPARE(mms.mmsSend(longMessage("01011110000")), surem::LibraryUnusable);
        QCOMPARE(mms.mmsSendDongbo(1, true, true, longMessage("01011110000")), surem::LibraryUnusable);
        mms.mmsClose(1);
        QVERIFY2(mms.errorString().contains(QStringLiteral("libappmmscall.so")),
                 qPrintable(mms.errorString()));

        // A file that is no library fails the same way.
        QVERIFY(empty.writeFile(QStringLiteral("libappmmscall.so"), "not a library"));
        // A file that exists but cannot be loaded still gives this code, with a non-empty reason.
        QCOMPARE(mms.mmsSend(longMessage("01011110000")), surem::LibraryUnusable);
        QVERIFY(!mms.errorString().isEmpty());

        // Copying a working SMS library and its script file into the folder makes the same sms
        // object succeed, so a failed load is tried again on a later call.
        QVERIFY(QFile::copy(m_folder->filePath("libappsmscall.so"), empty.filePath("libappsmscall.so")));
        QVERIFY(
            empty.writeFile(QStringLiteral("surem_standin.json"), QJsonDocument(serviceScript()).toJson()));
        QCOMPARE(sms.userCashCheck(QStringLiteral("coop01"), QStringLiteral("QD-R3T-K7"), &cash, &price), 1);
        QCOMPARE(cash, 10000);
    }
};

// Runs without a GUI application, since the tests create no widgets.
QTEST_GUILESS_MAIN(TestSuremClient)
#include "tst_surem_client.moc"
