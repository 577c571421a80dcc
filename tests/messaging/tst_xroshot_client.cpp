#include "base/codepage.h"
#include "messaging/xroshot_client.h"
#include "standin_folder.h"

#include <QJsonArray>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace quorvic;
using namespace std::chrono_literals;

// Registers XroshotKind so it can serve as a QTest data column.
Q_DECLARE_METATYPE(XroshotKind)

namespace {

// This is the only callback listed in the default script. Send uses it unless told otherwise, so
// its requests pass the callback check.
const QString kCallbackNumber = QStringLiteral("021234567");

// Defines one account with its password, one registered callback, and "01000000000" as a number
// the service answers as failed. Tests copy this object and add switches to the copy.
QJsonObject serviceScript()
{
    return {{"accounts", QJsonObject{{"kt_coop", "크로샷비번"}}},
            {"callbacks", QJsonArray{kCallbackNumber}},
            {"fail_numbers", QJsonArray{"01000000000"}}};
}

// One request with the memory it points to.
struct Send
{
    // The request holds raw pointers into the members below, so a Send must stay alive and unmoved
    // until its request has been handed over.
    XroshotRequest request{};
    // request.recipients points at this vector's buffer. It is resized only in the constructor,
    // before data() is taken; resizing later would leave that pointer dangling.
    std::vector<XroshotRecipient> recipients;
    // Only the content record matching the kind is pointed to by request.content. The others stay
    // zeroed and unused.
    XroshotShortText shortText{};
    XroshotLongText longText{};
    XroshotSpoken spoken{};
    XroshotVoiceFile voiceFile{};
    XroshotFax fax{};
    // Backs the pictures or documents array that a test points a content record at.
    std::unique_ptr<XroshotPath[]> paths;

    // Recipients are named "조합원1", "조합원2" and so on, in the order the numbers are given, which
    // contentOfEveryKind checks.
    explicit Send(XroshotKind kind, const QStringList &numbers = {"01011112222"},
                  const QString &callback = kCallbackNumber)
    {
        request.kind = std::int32_t(kind);
        xroshot_put_text(request.title, QStringLiteral("총회 안내"));
        xroshot_put_text(request.callback, callback);
        recipients.resize(size_t(numbers.size()));
        for (int i = 0; i < numbers.size(); ++i) {
            xroshot_put_text(recipients[size_t(i)].name, QStringLiteral("조합원%1").arg(i + 1));
            xroshot_put_text(recipients[size_t(i)].number, numbers[i]);
        }
        // The count must match the buffer set on the next line.
        request.recipientCount = std::int32_t(numbers.size());
        request.recipients = recipients.data();
        switch (kind) {
        case XroshotKind::ShortText:
            request.content = &shortText;
            break;
        case XroshotKind::LongText:
            request.content = &longText;
            break;
        case XroshotKind::Spoken:
            request.content = &spoken;
            break;
        case XroshotKind::VoiceFile:
            request.content = &voiceFile;
            break;
        case XroshotKind::Fax:
            request.content = &fax;
            break;
        }
    }

    // This replaces any earlier array, which makes pointers taken from paths.get() before the call
    // invalid. Callers take paths.get() afterwards, as contentOfEveryKind does.
    void setPaths(const QStringList &files)
    {
        paths = std::make_unique<XroshotPath[]>(size_t(files.size()));
        for (int i = 0; i < files.size(); ++i)
            xroshot_put_text(paths[size_t(i)], files[i]);
    }
};

} // namespace

class TestXroshotClient : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qtest::StandinFolder> m_folder;

    QList<QJsonObject> submits() const { return m_folder->calls("xroshot", "submit"); }

    // Logs in with the scripted credentials and expects 0, so the tests that call it start from a
    // working session.
    void logIn()
    {
        XroshotResult result;
        QCOMPARE(XroshotClient().login(QStringLiteral("kt_coop"), QStringLiteral("크로샷비번"), result), 0);
    }

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanupTestCase() { m_folder.reset(); }
    // Rewrites the default script before each test, so switches such as refuse or lose set by a
    // previous test don't apply.
    void init() { QVERIFY(m_folder->setScript("xroshot", serviceScript())); }
    // Logs out after each test, so login state doesn't carry over and missingLibrary starts with
    // no session.
    void cleanup() { XroshotClient().logout(); }

    void login_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // the script's "login", or none
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("right password") << QJsonObject() << "크로샷비번" << 0 << 0 << "로그인 성공";
        QTest::newRow("wrong password")
            << QJsonObject() << "틀린비번" << 1 << 1001 << "아이디 또는 비밀번호가 틀립니다. (\"kt_coop\")";
        QTest::newRow("already logged in")
            << QJsonObject{{"return", 1}, {"code", -3}, {"text", "이미 접속 중입니다"}} << "아무거나" << 1
            << -3 << "이미 접속 중입니다";
    }
    void login()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(int, code);
        QFETCH(QString, text);
        QJsonObject script = serviceScript();
        if (!answer.isEmpty())
            script["login"] = answer;
        QVERIFY(m_folder->setScript("xroshot", script));
        XroshotResult r;
        // The bytes are filled with a pattern so that a field login failed to reset would not read
        // as 0; successes must still come back 0.
        std::memset(&r, 0x55, sizeof r); // the login clears it first
        QCOMPARE(XroshotClient().login(QStringLiteral("kt_coop"), password, r), result);
        QCOMPARE(r.code, code);
        QCOMPARE(xroshot_text(r.text), text);
        QCOMPARE(r.successes, 0);

        // -3 counts as logged in: a request is then accepted.
        Send send(XroshotKind::ShortText);
        XroshotResponses responses;
        XroshotClient().deliverResultsTo(&responses);
        // A request is accepted only when login returned 0 or reported xroshot::LoggedInAlready
        // (-3); the wrong-password row must see it refused.
        QCOMPARE(XroshotClient().submit(send.request) == 0, result == 0 || code == xroshot::LoggedInAlready);
        if (result == 0 || code == xroshot::LoggedInAlready)
            QVERIFY(responses.waitFor(1, 5s));
    }

    // Each accepted request gets exactly one response, from the library's
    // own thread; successes and failures add up; a refused request gets
    // none, and a later accepted one still gets its own.
    void oneResponsePerAcceptedRequest()
    {
        QJsonObject script = serviceScript();
        // refuse [2] makes the second submit fail at once. delay_ms holds every response back by
        // 30 ms, so responses come after their submits return.
        script["refuse"] = QJsonArray{2};
        script["delay_ms"] = 30;
        QVERIFY(m_folder->setScript("xroshot", script));
        logIn();
        XroshotResponses responses;
        XroshotClient client;
        client.deliverResultsTo(&responses);

        // "01000000000" is scripted to fail. The first request gives 2 successes and 1 failure,
        // the third gives 1 and 1, so the totals are 3 and 2.
        Send first(XroshotKind::ShortText, {"01011112222", "01000000000", "01033334444"});
        Send refused(XroshotKind::ShortText, {"01055556666"});
        Send third(XroshotKind::ShortText, {"01077778888", "01000000000"});
        QCOMPARE(client.submit(first.request), 0);
        QCOMPARE(client.submit(refused.request), 3005);
        QCOMPARE(client.submit(third.request), 0);
        QVERIFY(responses.waitFor(2, 5s));
        // Responses come in order: by the time the third's has come, one for
        // the refused request would have come too.
        const XroshotResponses::Totals t = responses.totals();
        QCOMPARE(t.responses, 2);
        QCOMPARE(t.successes, 3);
        QCOMPARE(t.failures, 2);
        QCOMPARE(t.lastCode, 0);
        // The text names request 3, which shows that requests are numbered counting the refused
        // hand-over too.
        QCOMPARE(t.lastText, QStringLiteral("요청 3 처리 완료"));
        // Responses are delivered on a thread other than the test's own.
        QVERIFY(t.lastThread != std::this_thread::get_id());
        QCOMPARE(submits().size(), 3);
    }

    // A lost response ends the wait at its bound; what came is still there.
    void lostResponseEndsTheWait()
    {
        QJsonObject script = serviceScript();
        script["lose"] = QJsonArray{2};
        QVERIFY(m_folder->setScript("xroshot", script));
        logIn();
        XroshotResponses responses;
        XroshotClient client;
        client.deliverResultsTo(&responses);
        Send send(XroshotKind::ShortText);
        QCOMPARE(client.submit(send.request), 0);
        QVERIFY(responses.waitFor(1, 5s));
        QCOMPARE(client.submit(send.request), 0);
        QElapsedTimer timer;
        timer.start();
        // waitFor returns false once its bound passes without the count being reached. The elapsed
        // check allows 10 ms slack below the 200 ms bound.
        QVERIFY(!responses.waitFor(2, 200ms));
        QVERIFY(timer.elapsed() >= 190);
        QCOMPARE(responses.totals().responses, 1);
        QCOMPARE(responses.totals().successes, 1);
    }

    // A response may come before the hand-over returns.
    void responseBeforeSubmitReturns()
    {
        QJsonObject script = serviceScript();
        // before_return [1] answers the first request inside submit, so the totals already show it
        // with no waitFor.
        script["before_return"] = QJsonArray{1};
        QVERIFY(m_folder->setScript("xroshot", script));
        logIn();
        XroshotResponses responses;
        XroshotClient client;
        client.deliverResultsTo(&responses);
        Send send(XroshotKind::ShortText);
        QCOMPARE(client.submit(send.request), 0);
        QCOMPARE(responses.totals().responses, 1);
        QVERIFY(responses.totals().lastThread != std::this_thread::get_id());
    }

    // The service refuses an unregistered callback number with code -1 and
    // a text that names it.
    void unregisteredCallbackNumber()
    {
        // This uses the default script, where "0319998888" is not a registered callback.
        logIn();
        XroshotResponses responses;
        XroshotClient client;
        client.deliverResultsTo(&responses);
        Send send(XroshotKind::ShortText, {"01011112222", "01033334444"}, QStringLiteral("0319998888"));
        QCOMPARE(client.submit(send.request), 0);
        QVERIFY(responses.waitFor(1, 5s));
        const XroshotResponses::Totals t = responses.totals();
        QCOMPARE(t.lastCode, -1);
        QVERIFY2(t.lastText.contains(QStringLiteral("회신번호")), qPrintable(t.lastText));
        // Both recipients count as failures when the callback is refused.
        QCOMPARE(t.failures, 2);
    }

    // With the do-nothing callback registered, or with no receiver left,
    // responses are dropped.
    void ignoredAndOrphanedResponses()
    {
        // Requests 2 and 3 are answered before their hand-over returns, so
        // they are answered while the do-nothing callback, then a receiver
        // that has ended, stands registered.
        QJsonObject script = serviceScript();
        // Request 1 goes to kept by the normal road. Requests 2 and 3 are answered while they are
        // being handed over, so they meet the receiver registered at that moment.
        script["before_return"] = QJsonArray{2, 3};
        QVERIFY(m_folder->setScript("xroshot", script));
        logIn();
        XroshotClient client;
        XroshotResponses kept;
        client.deliverResultsTo(&kept);
        Send send(XroshotKind::ShortText);
        QCOMPARE(client.submit(send.request), 0);
        QVERIFY(kept.waitFor(1, 5s));

        // From here the do-nothing callback drops request 2's response.
        client.ignoreResults();
        QCOMPARE(client.submit(send.request), 0);
        {
            // The receiver is destroyed while still registered, and request 3's response must be
            // dropped without reaching it.
            auto gone = std::make_unique<XroshotResponses>();
            client.deliverResultsTo(gone.get());
        } // the receiver ends while registered
        QCOMPARE(client.submit(send.request), 0);
        XroshotResponses marker;
        client.deliverResultsTo(&marker);
        QCOMPARE(client.submit(send.request), 0);
        // Only request 4 reaches marker, and kept still counts 1, so neither dropped response was
        // delivered late to a live receiver.
        QVERIFY(marker.waitFor(1, 5s));
        QCOMPARE(marker.totals().responses, 1);
        QCOMPARE(marker.totals().lastText, QStringLiteral("요청 4 처리 완료"));
        QCOMPARE(kept.totals().responses, 1);
    }

    // Every kind of content reaches the library through its record: texts
    // in code page 949, the voice name and answer keys, the files named.
    void contentOfEveryKind_data()
    {
        QTest::addColumn<XroshotKind>("kind");
        QTest::newRow("short text") << XroshotKind::ShortText;
        QTest::newRow("long text with pictures") << XroshotKind::LongText;
        QTest::newRow("spoken") << XroshotKind::Spoken;
        QTest::newRow("voice file") << XroshotKind::VoiceFile;
        QTest::newRow("fax") << XroshotKind::Fax;
    }
    void contentOfEveryKind()
    {
        QFETCH(XroshotKind, kind);
        logIn();
        XroshotResponses responses;
        XroshotClient client;
        client.deliverResultsTo(&responses);
        // The text mixes Hangul, Latin letters, digits and punctuation, so text_bytes checks the
        // code page 949 length rather than a character count.
        const QString text = QStringLiteral("안녕하세요, 조합원님! 회의는 3시입니다.");
        const QString picture = m_folder->filePath(QStringLiteral("그림.jpg"));
        const QString cover = m_folder->filePath(QStringLiteral("표지.tif"));
        const QString document = m_folder->filePath(QStringLiteral("문서.tif"));
        QVERIFY(m_folder->writeFile(QStringLiteral("그림.jpg"), QByteArray(2048, 'p')));
        QVERIFY(m_folder->writeFile(QStringLiteral("표지.tif"), QByteArray(300, 'c')));
        QVERIFY(m_folder->writeFile(QStringLiteral("문서.tif"), QByteArray(4000, 'd')));
        QVERIFY(m_folder->writeFile(QStringLiteral("음성.wav"), QByteArray(777, 'w')));

        Send send(kind, {"01011112222", "0212345678"});
        // The reservation string is expected to arrive exactly as put in.
        xroshot_put_text(send.request.reservation, QStringLiteral("20250301093000"));
        QJsonObject expected;
        switch (kind) {
        case XroshotKind::ShortText:
            xroshot_put_text(send.shortText.text, text);
            expected = {{"text", text}, {"text_bytes", cp949_length(text)}};
            break;
        case XroshotKind::LongText:
            xroshot_put_text(send.longText.text, text);
            send.setPaths({picture});
            // pictureCount must agree with the single path set just before.
            send.longText.pictureCount = 1;
            send.longText.pictures = send.paths.get();
            expected = {{"text", text},
                        {"text_bytes", cp949_length(text)},
                        {"pictures", QJsonArray{QJsonObject{{"path", picture}, {"size", 2048}}}}};
            break;
        case XroshotKind::Spoken:
            xroshot_put_text(send.spoken.text, text);
            xroshot_put_text(send.spoken.voice, QStringLiteral("YUMI"));
            send.spoken.answerKeys = 3;
            expected
                = {{"text", text}, {"text_bytes", cp949_length(text)}, {"voice", "YUMI"}, {"answer_keys", 3}};
            break;
        case XroshotKind::VoiceFile:
            xroshot_put_text(send.voiceFile.wavPath, m_folder->filePath(QStringLiteral("음성.wav")));
            // answer_keys is expected to be 0 because the voiceFile record's key count is left
            // zeroed by Send.
            expected = {{"wav", m_folder->filePath(QStringLiteral("음성.wav"))},
                        {"wav_size", 777},
                        {"answer_keys", 0}};
            break;
        case XroshotKind::Fax:
            send.setPaths({cover, document});
            send.fax.documentCount = 2;
            send.fax.documents = send.paths.get();
            expected = {{"documents", QJsonArray{QJsonObject{{"path", cover}, {"size", 300}},
                                                 QJsonObject{{"path", document}, {"size", 4000}}}}};
            break;
        }
        QCOMPARE(client.submit(send.request), 0);
        QVERIFY(responses.waitFor(1, 5s));
        // value(0) gives an empty object if nothing was recorded, so the checks below fail instead
        // of reading out of range.
        const QJsonObject s = submits().value(0);
        QCOMPARE(s.value("kind").toInt(), int(kind));
        // Fields "a" and "b" are never set by Send, so the zeroed request must deliver 0 for both.
        QCOMPARE(s.value("a").toInt(), 0);
        QCOMPARE(s.value("b").toInt(), 0);
        QCOMPARE(s.value("title").toString(), QStringLiteral("총회 안내"));
        QCOMPARE(s.value("callback").toString(), kCallbackNumber);
        QCOMPARE(s.value("reservation").toString(), QStringLiteral("20250301093000"));
        QCOMPARE(s.value("count").toInt(), 2);
        QCOMPARE(s.value("recipients").toArray(),
                 (QJsonArray{QJsonObject{{"name", "조합원1"}, {"number", "01011112222"}},
                             QJsonObject{{"name", "조합원2"}, {"number", "0212345678"}}}));
        QCOMPARE(s.value("content").toObject(), expected);
    }

    // Fixed fields take what fits without splitting a character.
    void textFieldsAreCut()
    {
        XroshotRecipient r{};
        // Filling with 'x' shows any byte that xroshot_put_text leaves alone.
        std::memset(&r, 'x', sizeof r);
        // Forty two-byte syllables are 80 bytes. The 51-byte field holds 25 of them (50 bytes)
        // plus the terminator, since a 26th would need 52.
        xroshot_put_text(r.name, QString(40, u'가')); // 80 bytes into 51
        QCOMPARE(xroshot_text(r.name), QString(25, u'가'));
        QCOMPARE(int(strnlen(r.name, sizeof r.name)), 50);
        QCOMPARE(r.name[50], '\0');
        QCOMPARE(r.number[0], 'x'); // the next field is untouched
    }

    // Workers handing over at once are let in one after another.
    void callsNeverOverlap()
    {
        QJsonObject script = serviceScript();
        QVERIFY(m_folder->setScript("xroshot", script));
        logIn();
        XroshotResponses responses;
        // The receiver is registered through one temporary client, and the workers submit through
        // their own temporaries.
        XroshotClient().deliverResultsTo(&responses);
        std::vector<std::thread> workers;
        for (int i = 0; i < 4; ++i)
            workers.emplace_back([] {
                Send send(XroshotKind::ShortText);
                XroshotClient().submit(send.request);
            });
        for (std::thread &t : workers)
            t.join();
        QVERIFY(responses.waitFor(4, 5s));
        QCOMPARE(submits().size(), 4);
        for (const QJsonObject &s : submits())
            QVERIFY(!s.value("overlap").toBool());
    }

    // Without the library the log-in fails with a text that names the file
    // and the folder it goes into; nothing else crashes or pretends to work.
    void missingLibrary()
    {
        // Uses a program folder without the library file, so loading it fails and the error text
        // must name both the file and this folder's path.
        qtest::TempProgramFolder empty;
        QVERIFY(empty.isValid());
        XroshotClient client;
        XroshotResult r;
        const int rc = client.login(QStringLiteral("kt_coop"), QStringLiteral("크로샷비번"), r);
        QVERIFY(rc != 0);
        // The failure must not carry -3, since callers treat that code as a working login (see
        // login).
        QVERIFY(r.code != xroshot::LoggedInAlready);
        const QString text = xroshot_text(r.text);
        QVERIFY2(text.contains(QStringLiteral("libxroshotsdk.so")) && text.contains(empty.path()),
                 qPrintable(text));
        QVERIFY(client.errorString().contains(QStringLiteral("libxroshotsdk.so")));
        XroshotResponses responses;
        client.deliverResultsTo(&responses);
        client.ignoreResults();
        Send send(XroshotKind::ShortText);
        // Without the library a submit returns xroshot::LibraryUnusable, even after a receiver and
        // the do-nothing callback were registered.
        QCOMPARE(client.submit(send.request), xroshot::LibraryUnusable);
        client.logout();
        // No response ever arrives, even after logout.
        QVERIFY(!responses.waitFor(1, 50ms));
    }
};

// Runs TestXroshotClient under a QCoreApplication, with no GUI objects.
QTEST_GUILESS_MAIN(TestXroshotClient)
#include "tst_xroshot_client.moc"
