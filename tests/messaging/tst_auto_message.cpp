// Automatic messages after calls against the Surem stand-in libraries: what
// is sent for each provider mode, callback number, text length and picture,
// what the service's refusals leave in smspay.ini, the order and the thread
// of the queued sends, and the start-up notice of a failed message.
#include "standin_folder.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"

#include "base/profile_file.h"
#include "data/data_module.h"
#include "messaging/auto_message.h"
#include "messaging/messaging_state.h"
#include "messaging/windows/sms_auto_result.h"
#include "platform/left_threads.h"
#include "shell/main_window.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

// Recipient of most rows: an SMSSend entry splits it into "010", "2345" and "6789", and an MMSSend
// entry carries it as "01023456789".
const QString kCaller = QStringLiteral("010-2345-6789");

QJsonObject serviceScript(int balance, int delayMs = 0)
{
    QJsonObject s{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "비밀1"}, {"balance", balance}}}}},
                  {"login_value", "LV-7781"}};
    if (delayMs > 0)
        s.insert(QStringLiteral("delay_ms"), delayMs);
    return s;
}

// Settings as a centre has them: Surem account, a Seoul callback number and
// the first-ring message on.
MessagingSettings baseSettings()
{
    MessagingSettings s;
    s.SMS_CORPORATION_MODE = int(ProviderMode::Surem);
    s.XID_SUREM = QStringLiteral("coop01");
    s.XPWD_SUREM = QStringLiteral("비밀1");
    s.autosend_callback_tel = QStringLiteral("02-123-4567");
    s.autosend_callring.on = 1;
    s.autosend_callring.text = QStringLiteral("전화 주셔서 감사합니다.\r\n한빛협동조합 상담실");
    // An empty title here; sends() replaces it with "안내", and switchesAndTitle covers an empty
    // title on the missed-call message.
    s.autosend_callring.title = QString();
    return s;
}

} // namespace

// Every test function, and every data row, starts from init(): no smspay.ini and a fresh Surem
// script with a balance of 10000.
class TestAutoMessage : public QObject
{
    Q_OBJECT
private:
    // Set as XDG_CONFIG_HOME in initTestCase, so the program's own configuration goes to a folder
    // that lives only as long as the test object.
    QTemporaryDir m_config;
    // Shared by all tests. It is created after XDG_CONFIG_HOME is set and released in
    // cleanupTestCase.
    std::unique_ptr<qtest::StandinFolder> m_folder;

    QString storedDoc() const
    {
        const ProfileFile f(smspay_ini_path());
        return f.readString(QStringLiteral("SMS_INFO"), QStringLiteral("autosend_last_result_doc"), QStringLiteral("<none>"));
    }
    // The default 99 stands for "no result written"; switchesAndTitle compares against it after
    // messages that are switched off.
    int storedCode() const
    {
        const ProfileFile f(smspay_ini_path());
        return f.readInt(QStringLiteral("SMS_INFO"), QStringLiteral("autosend_last_result"), 99);
    }
    // Removing the file means a stored result can only come from the current test. This must match
    // the system/smspay.ini that sends() and the notice tests write into the folder.
    void resetStored()
    {
        QFile::remove(smspay_ini_path());
    }
    // Lists the function names in journal order, so comparisons check the order of the calls and
    // not only which calls were made. The journal restarts with each setScript.
    QStringList calledFunctions() const
    {
        QStringList out;
        for (const QJsonObject &c : m_folder->calls("surem"))
            out << c.value(QStringLiteral("fn")).toString();
        return out;
    }

private slots:
    // A failed QVERIFY here stops the whole run. The environment variable must be set before
    // anything reads the configuration.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanupTestCase() { m_folder.reset(); }
    // Rewriting the script also removes the Surem journal, so calls recorded by one row never leak
    // into the next.
    void init()
    {
        resetStored();
        QVERIFY(m_folder->setScript("surem", serviceScript(10000)));
    }

    // One message per row: the settings, the service's answer, what was
    // called and what smspay.ini holds afterwards (nothing for -11).
    void sends_data()
    {
        // Columns: the settings and the message (mode, recipient, callback, text length in bytes,
        // picture size), the service's state (balance, password, connect failure) and the
        // expectations (return code, call sequence, and whether the result reaches smspay.ini).
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("callback");
        QTest::addColumn<int>("textBytes");
        QTest::addColumn<int>("pictureBytes"); // 0: no picture file
        QTest::addColumn<int>("balance");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("connectFails");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stored");

        // The password the script's account holds; any other value gets -10 after UserLogin.
        const QString ok = QStringLiteral("비밀1");
        // A short message logs in, connects, sends and closes. A long message or a picture message
        // goes through MMSSend alone after log-in.
        const QStringList sms{"UserLogin", "SMSConnect", "SMSSend", "SMSClose"};
        const QStringList mms{"UserLogin", "MMSSend"};
        QTest::newRow("mode 1 short message") << 1 << kCaller << "02-123-4567" << 40 << 0 << 10000 << ok << false
                                              << 0 << sms << true;
        // Modes 0 and 2 call nothing and return -1, which is still stored. Mode 3 sends exactly
        // like mode 1.
        QTest::newRow("mode 2 sends nothing") << 2 << kCaller << "02-123-4567" << 40 << 0 << 10000 << ok << false
                                              << -1 << QStringList() << true;
        QTest::newRow("mode 0 sends nothing") << 0 << kCaller << "02-123-4567" << 40 << 0 << 10000 << ok << false
                                              << -1 << QStringList() << true;
        QTest::newRow("mode 3 sends through Surem") << 3 << kCaller << "02-123-4567" << 40 << 0 << 10000 << ok
                                                    << false << 0 << sms << true;
        // A 7-character callback is still accepted and split as "02", "1", "2345". With 6
        // characters the message is refused with -6 before any call.
        QTest::newRow("callback of 7 characters") << 1 << kCaller << "0212345" << 40 << 0 << 10000 << ok << false
                                                  << 0 << sms << true;
        QTest::newRow("callback of 6 characters") << 1 << kCaller << "021234" << 40 << 0 << 10000 << ok << false
                                                  << -6 << QStringList() << true;
        // These three recipients give -11 with no call at all, and the seeded -9/"earlier" result
        // must survive.
        QTest::newRow("Seoul caller") << 1 << "02-555-0101" << "02-123-4567" << 40 << 0 << 10000 << ok << false
                                      << -11 << QStringList() << false;
        QTest::newRow("ten digits") << 1 << "010-234-5678" << "02-123-4567" << 40 << 0 << 10000 << ok << false
                                    << -11 << QStringList() << false;
        QTest::newRow("twelve digits don't fit the groups") << 1 << "010-2345-67890" << "02-123-4567" << 40 << 0
                                                            << 10000 << ok << false << -11 << QStringList()
                                                            << false;
        // The balances pair up as limits: a 91-byte text sends with 55 and fails with -9 after
        // UserLogin at 54. A 90-byte text sends as a short message with 22, and at 21 it fails
        // after SMSConnect, with SMSClose still called.
        QTest::newRow("91 bytes go long") << 1 << kCaller << "02-123-4567" << 91 << 0 << 55 << ok << false << 0
                                          << mms << true;
        QTest::newRow("91 bytes priced as long") << 1 << kCaller << "02-123-4567" << 91 << 0 << 54 << ok << false
                                                 << -9 << QStringList{"UserLogin"} << true;
        QTest::newRow("90 bytes stay short") << 1 << kCaller << "02-123-4567" << 90 << 0 << 22 << ok << false << 0
                                             << sms << true;
        // A picture needs 275 to go and fails at 274, again after UserLogin only.
        QTest::newRow("100 KB picture") << 1 << kCaller << "02-123-4567" << 40 << 100 * 1024 << 275 << ok << false
                                        << 0 << mms << true;
        QTest::newRow("picture priced as picture") << 1 << kCaller << "02-123-4567" << 40 << 100 * 1024 << 274
                                                   << ok << false << -9 << QStringList{"UserLogin"} << true;
        // 257023 bytes still goes; 257024 bytes returns -4 before log-in, with no call recorded.
        QTest::newRow("250 KB picture still goes") << 1 << kCaller << "02-123-4567" << 40 << 257023
                                                   << 10000 << ok << false << 0 << mms << true;
        QTest::newRow("257,024 bytes refused") << 1 << kCaller << "02-123-4567" << 40 << 257024 << 10000 << ok
                                               << false << -4 << QStringList() << true;
        QTest::newRow("short balance") << 1 << kCaller << "02-123-4567" << 40 << 0 << 21 << ok << false << -9
                                       << QStringList{"UserLogin", "SMSConnect", "SMSClose"} << true;
        QTest::newRow("wrong password") << 1 << kCaller << "02-123-4567" << 40 << 0 << 10000 << "틀림" << false
                                        << -10 << QStringList{"UserLogin"} << true;
        // connect_code in the script makes SMSConnect fail; the result is -12, and SMSClose is not
        // called.
        QTest::newRow("no connection") << 1 << kCaller << "02-123-4567" << 40 << 0 << 10000 << ok << true << -12
                                       << QStringList{"UserLogin", "SMSConnect"} << true;
    }
    void sends()
    {
        QFETCH(int, mode);
        QFETCH(QString, number);
        QFETCH(QString, callback);
        QFETCH(int, textBytes);
        QFETCH(int, pictureBytes);
        QFETCH(int, balance);
        QFETCH(QString, password);
        QFETCH(bool, connectFails);
        QFETCH(int, result);
        QFETCH(QStringList, calls);
        QFETCH(bool, stored);

        // The script carries this row's balance. setScript below also empties the journal.
        QJsonObject script = serviceScript(balance);
        if (connectFails)
            script.insert(QStringLiteral("connect_code"), 21);
        QVERIFY(m_folder->setScript("surem", script));
        // A result of an earlier message that a -11 must leave alone.
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smspay.ini"),
                                    "[SMS_INFO]\r\nautosend_last_result=-9\r\nautosend_last_result_doc=earlier\r\n"));

        MessagingSettings s = baseSettings();
        s.SMS_CORPORATION_MODE = mode;
        s.XPWD_SUREM = password;
        s.autosend_callback_tel = callback;
        // Hangul counts two bytes a syllable; an odd length ends in a digit.
        QString text = QString(textBytes / 2, QChar(0xC548)) + QString(textBytes % 2, QLatin1Char('7'));
        // For 91 bytes: 45 syllables and one '7'. For 90: 45 syllables alone.
        s.autosend_callring.text = text;
        s.autosend_callring.title = QStringLiteral("안내");
        // Stays empty without a picture, and the MMSSend check then expects an empty picture with
        // picture_size -1.
        QString picture;
        if (pictureBytes > 0) {
            picture = m_folder->filePath(QStringLiteral("MmsSample/약도.jpg"));
            QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/약도.jpg"), QByteArray(pictureBytes, 'j')));
            s.autosend_callring.picture = picture;
        }
        // Snapshot of everything before the call, for the comparison after it.
        const MessagingSettings before = s;

        // run_auto_message takes the settings by reference and returns the same code it stores.
        QCOMPARE(run_auto_message(AutoMoment::Ring, s, number), result);
        QCOMPARE(calledFunctions(), calls);
        // A stored result writes both the code and its text from autosend_result_text into the
        // file and into the copy.
        if (stored) {
            QCOMPARE(storedCode(), result);
            QCOMPARE(storedDoc(), autosend_result_text(result));
            QCOMPARE(s.autosend_last_result, result);
        } else {
            // A -11 writes nothing, so the seeded values are still there.
            QCOMPARE(storedCode(), -9);
            QCOMPARE(storedDoc(), QStringLiteral("earlier"));
        }
        // Only the copy's counter and result change.
        MessagingSettings rest = s;
        rest.sendCounter = before.sendCounter;
        rest.autosend_last_result = before.autosend_last_result;
        rest.autosend_last_result_doc = before.autosend_last_result_doc;
        QCOMPARE(rest, before);

        const QList<QJsonObject> sent = m_folder->calls("surem", QStringLiteral("SMSSend"));
        if (calls.contains(QStringLiteral("SMSSend"))) {
            QCOMPARE(sent.size(), 1);
            const QJsonObject m = sent.first();
            // Recipient and callback go to the library as three digit groups, without dashes.
            QCOMPARE(m.value("numbers").toArray(), (QJsonArray{"010", "2345", "6789"}));
            QCOMPARE(m.value("callbacks").toArray(),
                     callback == QLatin1String("0212345") ? (QJsonArray{"02", "1", "2345"})
                                                          : (QJsonArray{"02", "123", "4567"}));
            QCOMPARE(m.value("text").toString(), text);
            QCOMPARE(m.value("login_value").toString(), QStringLiteral("LV-7781"));
            QCOMPARE(m.value("access").toString(), QStringLiteral("QD-R3T-K7"));
            QCOMPARE(m.value("company").toString(), QStringLiteral("KZQ"));
            QCOMPARE(m.value("id").toString(), QStringLiteral("coop01"));
            QCOMPARE(m.value("name").toString(), QString());
            QCOMPARE(m.value("messages").toInt(), 1);
            QCOMPARE(m.value("index").toInt(), 1);
            QCOMPARE(m.value("sequence").toInt(), 3); // the counter from 1, advanced twice
            QCOMPARE(m.value("date").toString(), QStringLiteral("00000000"));
            QCOMPARE(m.value("time").toString(), QStringLiteral("000000"));
            // SMSClose reports the connection it closed as having been open.
            QCOMPARE(m_folder->calls("surem", QStringLiteral("SMSClose")).first().value("was_open").toBool(), true);
        }
        // Entries of the long/picture path. Here the numbers go unsplit and undashed, and the
        // sequence is a string.
        const QList<QJsonObject> long_ = m_folder->calls("surem", QStringLiteral("MMSSend"));
        if (calls.contains(QStringLiteral("MMSSend"))) {
            QCOMPARE(long_.size(), 1);
            const QJsonObject m = long_.first();
            QCOMPARE(m.value("sequence").toString(), QStringLiteral("2"));
            QCOMPARE(m.value("mode").toString(), QStringLiteral("D"));
            QCOMPARE(m.value("recipient").toString(), QStringLiteral("01023456789"));
            QCOMPARE(m.value("callback").toString(), QStringLiteral("021234567"));
            QCOMPARE(m.value("title").toString(), QStringLiteral("안내"));
            QCOMPARE(m.value("text").toString(), text);
            QCOMPARE(m.value("datetime").toString(), QStringLiteral("00000000000000"));
            QCOMPARE(m.value("picture").toString(), picture);
            QCOMPARE(m.value("picture_size").toInteger(), pictureBytes > 0 ? qint64(pictureBytes) : qint64(-1));
        }
    }

    // The switch of each moment; an empty title goes as "제목없음".
    void switchesAndTitle()
    {
        MessagingSettings s = baseSettings();
        // With the ring message off, Ring and AfterCall both return 0 and neither calls the
        // library nor writes smspay.ini.
        s.autosend_callring.on = 0;
        QCOMPARE(run_auto_message(AutoMoment::Ring, s, kCaller), 0);
        QCOMPARE(run_auto_message(AutoMoment::AfterCall, s, kCaller), 0);
        QVERIFY(calledFunctions().isEmpty());
        QCOMPARE(storedCode(), 99); // nothing written

        // MissedCall is governed by autosend_ringafter.
        s.autosend_ringafter.on = 1;
        s.autosend_ringafter.text = QString(50, QChar(0xBD80)); // 100 bytes: a long message
        s.autosend_ringafter.title = QString();
        QCOMPARE(run_auto_message(AutoMoment::MissedCall, s, kCaller), 0);
        const QList<QJsonObject> sent = m_folder->calls("surem", QStringLiteral("MMSSend"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("title").toString(), QStringLiteral("제목없음"));
        QCOMPARE(sent.first().value("text").toString(), s.autosend_ringafter.text);
        // A picture named but missing: a long message without a picture.
        QVERIFY(m_folder->setScript("surem", serviceScript(10000)));
        s.autosend_callafter.on = 1;
        s.autosend_callafter.text = QStringLiteral("상담 감사합니다");
        s.autosend_callafter.picture = m_folder->filePath(QStringLiteral("MmsSample/없음.jpg"));
        QCOMPARE(run_auto_message(AutoMoment::AfterCall, s, kCaller), 0);
        // The text is 15 bytes, so the missing picture leaves an ordinary short message.
        QCOMPARE(calledFunctions(), (QStringList{"UserLogin", "SMSConnect", "SMSSend", "SMSClose"}));
        QCOMPARE(storedCode(), 0);
        QCOMPARE(storedDoc(), QStringLiteral("전송 성공"));
    }

    // The entry points return at once; a slow service sends in the
    // background, one message after the other, in the order asked.
    void queuedInOrderOffTheGuiThread()
    {
        // Each service call is slowed, so the 500 ms bound on the three entry calls shows they
        // return without waiting for the sends.
        QVERIFY(m_folder->setScript("surem", serviceScript(10000, 700)));
        // The queue instance is tied to a live DataModule.
        DataModule dm;
        AutoMessageQueue *queue = AutoMessageQueue::instance();
        QVERIFY(queue);
        QSignalSpy done(queue, &AutoMessageQueue::finished);

        MessagingSettings s = baseSettings();
        s.autosend_callafter.on = 1;
        s.autosend_callafter.text = QStringLiteral("통화 후");
        s.autosend_ringafter.on = 1;
        s.autosend_ringafter.text = QStringLiteral("부재중");
        QElapsedTimer t;
        t.start();
        // Each entry point gets its own copy of the settings.
        send_ring_message(copy_sms_settings(s), QStringLiteral("010-1111-2222"));
        send_missed_call_message(copy_sms_settings(s), QStringLiteral("010-3333-4444"));
        send_after_call_message(copy_sms_settings(s), QStringLiteral("010-5555-6666"));
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        // At least one message must still be waiting when the entry calls have all returned.
        QVERIFY(queue->pending() >= 1);

        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 3, 60000);
        QCOMPARE(queue->pending(), 0);
        const QList<QJsonObject> sent = m_folder->calls("surem", QStringLiteral("SMSSend"));
        QCOMPARE(sent.size(), 3);
        QStringList texts;
        for (const QJsonObject &m : sent) {
            texts << m.value("text").toString();
            QVERIFY(!m.value("overlap").toBool());
        }
        // Order of arrival: ring, missed call, after call, the same order the entry points were
        // called in.
        QCOMPARE(texts, (QStringList{s.autosend_callring.text, QStringLiteral("부재중"), QStringLiteral("통화 후")}));
        // The first signal argument is the moment. The third argument of the last signal is 0,
        // matching the stored code.
        QCOMPARE(done.at(0).at(0).toInt(), int(AutoMoment::Ring));
        QCOMPARE(done.at(1).at(0).toInt(), int(AutoMoment::MissedCall));
        QCOMPARE(done.at(2).at(2).toInt(), 0);
        QCOMPARE(storedCode(), 0);
    }

    // What is still queued when the program ends (the data module goes with
    // its queue) is sent first, within the end's time.
    void queuedMessagesSentBeforeTheEnd()
    {
        // Leaving the block destroys the DataModule and with it the queue. Both queued messages
        // must be sent before that destruction finishes.
        QVERIFY(m_folder->setScript("surem", serviceScript(10000, 100)));
        {
            DataModule dm;
            send_ring_message(copy_sms_settings(baseSettings()), QStringLiteral("010-7777-8888"));
            send_ring_message(copy_sms_settings(baseSettings()), QStringLiteral("010-7777-9999"));
        }
        const QList<QJsonObject> sent = m_folder->calls("surem", QStringLiteral("SMSSend"));
        QCOMPARE(sent.size(), 2);
        // The last send is the second number, so the order survives the end.
        QCOMPARE(sent.last().value("numbers").toArray(), (QJsonArray{"010", "7777", "9999"}));
    }

    // The end does not wait for a library call that is slow to come back:
    // the queue goes within its time; the message in the library and the
    // one still queued are named in the send log file, the queued one is
    // counted failed; the worker left in the library ends on its own later,
    // touching nothing that went with the queue.
    void endLeavesAHangingCallBehind()
    {
        // Both files are removed so that finding them later proves this run wrote them.
        QFile::remove(m_folder->filePath(QStringLiteral("Log/send_log.txt")));
        QFile::remove(m_folder->filePath(QStringLiteral("standin_waiting.log")));
        // 1500 ms per call keeps the first message inside the library while the end runs.
        QVERIFY(m_folder->setScript("surem", serviceScript(10000, 1500)));
        resetStored();
        QElapsedTimer ending;
        {
            DataModule dm;
            send_ring_message(copy_sms_settings(baseSettings()), QStringLiteral("010-7777-1111"));
            MessagingSettings other = baseSettings();
            other.autosend_callring.text = QStringLiteral("두 번째 안내");
            send_ring_message(other, QStringLiteral("010-7777-2222"));
            // standin_waiting.log appears once the first message is inside the library. The timer
            // starts only then, so it measures the end alone.
            QTRY_VERIFY(QFileInfo::exists(m_folder->filePath(QStringLiteral("standin_waiting.log"))));
            ending.start();
        }
        const qint64 took = ending.elapsed();
        // The end may take the queue's grace time plus one second of slack.
        QVERIFY2(took < AutoMessageQueue::kEndGrace.count() + 1000, qPrintable(QString::number(took)));
        // One worker is still inside the library.
        QCOMPARE(left_threads(), 1);
        const QString log = QString::fromUtf8(m_folder->readFile(QStringLiteral("Log/send_log.txt")));
        QVERIFY2(log.contains(QStringLiteral("받는분 010-7777-1111 : 발송 모듈이 응답하지 않아 결과를 모름 (전송실패) : "
                                             "전화 주셔서 감사합니다. 한빛협동조합 상담실")),
                 qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("받는분 010-7777-2222 : 보내지 못함 (전송실패) : 두 번째 안내")),
                 qPrintable(log));
        // The queued message counts as failed, and that is the stored result.
        QCOMPARE(storedCode(), int(AutoSendFailed));
        // The worker comes back from the library, finishes its message and ends.
        QTRY_COMPARE_WITH_TIMEOUT(left_threads(), 0, 60000);
        // Only the first message ever reached SMSSend; the queued one was dropped, not sent late.
        QCOMPARE(m_folder->calls("surem", QStringLiteral("SMSSend")).size(), 1);
        // Removed so a later run of this test waits for a fresh marker.
        QFile::remove(m_folder->filePath(QStringLiteral("standin_waiting.log")));
    }

    // A stored failure brings the notice at the main window's first
    // showing; its check box and "확인" clear it, and it stays away.
    void noticeAtStart()
    {
        // A stored -1 next to an unrelated key, which must survive the clearing.
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smspay.ini"),
                                    "[SMS_INFO]\r\nSUREM_PAY=22\r\nautosend_last_result=-1\r\n"
                                    "autosend_last_result_doc=기타 오류\r\n"));
        // Registers the messaging start-up step for the main window; it is cleared again at the
        // end so later tests start without it.
        clear_main_window_steps();
        register_messaging_steps();
        DataModule dm;
        QString code, doc;
        bool delivered = false;
        {
            // Answers every modal widget that opens and ignores those that are not the notice.
            qtest::ModalAnswerer answer([&](QWidget *w) {
                auto *notice = qobject_cast<SmsAutoResult *>(w);
                if (!notice)
                    return;
                code = notice->findChild<QLabel *>(QStringLiteral("labCode"))->text();
                doc = notice->findChild<QLabel *>(QStringLiteral("labDoc"))->text();
                QVERIFY(qtest::save_shot(notice, QStringLiteral("sms_auto_result.png")));
                // Ticking the check box before 확인 is what clears the stored result.
                notice->findChild<QCheckBox *>(QStringLiteral("cbDelete"))->setChecked(true);
                notice->findChild<QPushButton *>(QStringLiteral("sbOk"))->click();
                delivered = true;
            });
            MainWindow window;
            window.setQuitOnClose(false);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The notice comes from the window's first showing; wait up to 10 s for the answer.
            QTRY_VERIFY_WITH_TIMEOUT(delivered, 10000);
        }
        QCOMPARE(code, QStringLiteral("-1"));
        QCOMPARE(doc, QStringLiteral("기타 오류"));
        QCOMPARE(storedCode(), 0);
        QCOMPARE(storedDoc(), QString());
        // The other keys of the file stay.
        QVERIFY(QString::fromUtf8(m_folder->folder().readFile(QStringLiteral("system/smspay.ini")))
                    .contains(QStringLiteral("SUREM_PAY=22")));

        // Next start: no notice.
        int shown = 0;
        {
            // Counts any notice and closes it. The 200 ms wait gives a notice the time to appear
            // before the window goes.
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (qobject_cast<SmsAutoResult *>(w)) {
                    ++shown;
                    w->close();
                }
            });
            MainWindow window;
            window.setQuitOnClose(false);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::qWait(200);
        }
        QCOMPARE(shown, 0);
        clear_main_window_steps();
    }

    // Without the Surem library the automatic sender records that the file
    // is missing (not a refused log-in), and the notice at the next start
    // says which file and where it goes, once: later starts stay quiet while
    // it is still missing, and a message sent once it is back is recorded
    // as ever.
    void missingLibraryToldOnce_data()
    {
        QTest::addColumn<bool>("ticked"); // "이 메시지는 더 이상 알리지 않습니다."
        QTest::newRow("closed") << false;
        QTest::newRow("check box ticked") << true;
    }
    void missingLibraryToldOnce()
    {
        QFETCH(bool, ticked);
        // A folder of its own, so removing the library does not affect the shared folder.
        qtest::StandinFolder bare;
        QVERIFY(bare.isValid());
        const QString library = bare.filePath(QStringLiteral("libappsmscall.so"));
        // The library's bytes are read before removal so they can be put back later.
        const QByteArray standin = bare.readFile(QStringLiteral("libappsmscall.so"));
        QVERIFY(QFile::remove(library));
        QVERIFY(bare.setScript("surem", serviceScript(10000)));
        clear_main_window_steps();
        register_messaging_steps();
        DataModule dm;
        MessagingSettings copy = baseSettings();
        // The failure is AutoSendNoLibrary, and the stored text names the missing file.
        QCOMPARE(run_auto_message(AutoMoment::Ring, copy, kCaller), int(AutoSendNoLibrary));
        QVERIFY2(storedDoc().contains(QStringLiteral("libappsmscall.so")), qPrintable(storedDoc()));
        QCOMPARE(storedCode(), int(AutoSendNoLibrary));

        // A start: the notice names the file and the folder it goes into.
        QStringList docs;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (auto *notice = qobject_cast<SmsAutoResult *>(w)) {
                docs << notice->labDoc()->text();
                QVERIFY(qtest::save_shot(notice, QStringLiteral("sms_auto_result_no_library.png")));
                notice->findChild<QCheckBox *>(QStringLiteral("cbDelete"))->setChecked(ticked);
                notice->findChild<QPushButton *>(QStringLiteral("sbOk"))->click();
            }
        });
        // Does what a start does for the notice, without a main window: it reloads the settings
        // into the data module and shows the notice.
        auto start = [&] {
            read_sms_settings(messaging_settings(dm));
            show_auto_send_result_notice(nullptr);
        };
        // Kept so the unticked row can be checked against the text as it was.
        const QString recorded = storedDoc();
        start();
        // The check box does what it says, for this result as for any:
        // ticked, no result is kept; left, the result stays as it was.
        QCOMPARE(storedCode(), ticked ? 0 : int(AutoSendNoLibrary));
        QCOMPARE(storedDoc(), ticked ? QString() : recorded);
        QCOMPARE(docs.size(), 1);
        QVERIFY2(docs.first().contains(QStringLiteral("libappsmscall.so"))
                     && docs.first().contains(bare.path()),
                 qPrintable(docs.first()));
        // The notice must not read as a refused log-in.
        QVERIFY(!docs.first().contains(autosend_result_text(AutoSendLoginFailed)));

        // Still missing: more calls, more starts, no second notice. A call's
        // copy holds the session's last result as the notice left it.
        auto callCopy = [&] {
            MessagingSettings c = baseSettings();
            c.autosend_last_result = messaging_settings(dm).autosend_last_result;
            c.autosend_last_result_doc = messaging_settings(dm).autosend_last_result_doc;
            return c;
        };
        MessagingSettings again = callCopy();
        // Another message still fails with AutoSendNoLibrary.
        QCOMPARE(run_auto_message(AutoMoment::Ring, again, kCaller), int(AutoSendNoLibrary));
        start();
        start();
        // Still one notice in both rows, ticked or not.
        QCOMPARE(docs.size(), 1);

        // The library is back: the next message goes and is recorded.
        QVERIFY(bare.writeFile(QStringLiteral("libappsmscall.so"), standin));
        again = callCopy();
        // The message now goes, the stored code becomes 0, and exactly one SMSSend is recorded.
        QCOMPARE(run_auto_message(AutoMoment::Ring, again, kCaller), 0);
        QCOMPARE(storedCode(), 0);
        QCOMPARE(bare.calls("surem", QStringLiteral("SMSSend")).size(), 1);
        clear_main_window_steps();
    }

    // Without the check box the notice only closes: it comes again.
    void noticeKeptWithoutTheCheckBox()
    {
        // The file is seeded with -10 and its text.
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smspay.ini"),
                                    "[SMS_INFO]\r\nautosend_last_result=-10\r\n"
                                    "autosend_last_result_doc=사용자 정보가 일치 하지 않습니다.\r\n"));
        DataModule dm;
        read_sms_settings(messaging_settings(dm));
        // A notice that has not yet been given a result shows "0" and an empty text.
        SmsAutoResult notice;
        QCOMPARE(notice.labCode()->text(), QStringLiteral("0"));
        QCOMPARE(notice.labDoc()->text(), QString());
        notice.setResult(-10, messaging_settings(dm).autosend_last_result_doc);
        notice.show();
        // Closing without the check box hides the notice and leaves -10 both in the file and in
        // the loaded settings.
        notice.findChild<QPushButton *>(QStringLiteral("sbOk"))->click();
        QVERIFY(!notice.isVisible());
        QCOMPARE(storedCode(), -10);
        QCOMPARE(messaging_settings(dm).autosend_last_result, -10);
    }
};

// Builds the application object the widgets need and runs each private slot in turn.
QTEST_MAIN(TestAutoMessage)
#include "tst_auto_message.moc"
