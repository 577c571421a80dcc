// The composer's Xroshot sends and its voice and fax pages, against the
// stand-in library (responses from its own thread) in a temp program folder:
// what each page puts into its requests, the end of a send, a response after
// the composer closed, the voice file and its playing, the fax cover file
// byte for byte, the document list and the keypad.
#include "base/codepage.h"
#include "composer_fixture.h"
#include "messaging/voice_player.h"
#include "messaging/windows/message_composer.h"
#include "standin_folder.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace quorvic;

namespace {

// What the send helper saw in the dialogs: whether the callback-number notice came up, and the
// texts of the result dialog's total, sent and failed labels, in that order. totals stays empty
// when no result dialog appeared.
struct SendSeen
{
    bool callbackNotice = false;
    QStringList totals; // total, sent, failed
};

// Reads an expected file from the test data folder in the source tree. It returns an empty array
// when the file can't be opened, which coverFile rejects with its non-empty check before it
// compares anything.
QByteArray golden(const char *name)
{
    QFile f(QStringLiteral(QUORVIC_SOURCE_DIR "/tests/messaging/data/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test starts from init. The dialogs are reset, smsclient.ini is rewritten in Xroshot mode 2
// with the account xr01, and the service script is reset to just that account. m_config is a
// private XDG config folder for the whole run.
class TestComposerXroshot : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Created in initTestCase, after XDG_CONFIG_HOME is set, and released in cleanupTestCase.
    // Every file, settings and call lookup goes through it, so no test can run before
    // initTestCase.
    std::unique_ptr<qtest::StandinFolder> m_folder;

    // Rewrites the whole file each time, so keys one test adds don't reach the next. extra goes
    // after the fixed keys and needs its own CR LF. The one-second XROSHOT_WAIT_SECONDS is what
    // lets responseAfterTheComposerClosed outlast the wait. RTEL1 and RFAX1 reappear in requests
    // with hyphens dropped, as 021234567 and 027654321.
    void writeSettings(const QByteArray &extra = {})
    {
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smsclient.ini"),
                                    "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=2\r\nXID=xr01\r\nXPWD=xpw\r\n"
                                    "RTEL1=02-123-4567\r\nRFAX1=02-765-4321\r\nXROSHOT_WAIT_SECONDS=1\r\n"
                                        + extra));
    }

    // The caller owns the composer. Tests that close it release it into a QPointer and wait for it
    // to be deleted.
    std::unique_ptr<MessageComposer> composer(ComposerPage page) { return qtest::open_composer(page); }

    void addRecipients(MessageComposer &c, int n) { qtest::add_numbered_recipients(c, n); }

    // Installs the modal answerer for this call only, clicks the named button, then waits for the
    // send to end. The check dialog is confirmed by its own send button, and the result dialog's
    // three labels are read before it is rejected. The callback notice is recorded and rejected.
    // Message boxes are left to the answers queued with dialogs.
    SendSeen send(MessageComposer &c, const char *button)
    {
        SendSeen seen;
        // The answerer captures seen by reference, so it must not outlive this function; it is
        // destroyed together with answer at the end of send.
        qtest::ModalAnswerer answer([&](QWidget *w) {
            const QString name = w->objectName();
            auto *dialog = qobject_cast<QDialog *>(w);
            if (name == QLatin1String("frmSms_mms_check")) {
                w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
            } else if (name == QLatin1String("frmSmsSendResult")) {
                for (const char *label : {"labTotal", "labSend_true", "labSend_false"})
                    seen.totals << w->findChild<QLabel *>(QLatin1String(label))->text();
                dialog->reject();
            } else if (name == QLatin1String("frmSms_callbacknum_check")) {
                seen.callbackNotice = true;
                dialog->reject();
            }
        });
        c.findChild<QPushButton *>(QLatin1String(button))->click();
        // The answers are awaited on a thread: the send ends after the click.
        [&c] { QVERIFY2(QTest::qWaitFor([&c] { return !c.isSending(); }, 60000), "the send did not end"); }();
        return seen;
    }

    // The submit calls the folder recorded for the xroshot script, in the order they came. There
    // is one per request, so a batched send gives one entry per batch.
    QList<QJsonObject> submits() const { return m_folder->calls("xroshot", QStringLiteral("submit")); }

    template<typename T>
    static T *child(QWidget &w, const char *name)
    {
        // findChild by object name; it gives nullptr when no child has that name.
        return w.findChild<T *>(QLatin1String(name));
    }

    // Makes a stereo, 16-bit, 8 kHz, 440 Hz sine of the given length with the sox program.
    // QProcess::execute returns -2 when sox can't be started and its exit code otherwise, so any
    // non-zero code gives an empty path, which callers check.
    QString makeWav(const QString &name, const char *seconds)
    {
        const QString path = m_folder->filePath(name);
        const int rc = QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"),
                                                                 QStringLiteral("8000"), QStringLiteral("-c"),
                                                                 QStringLiteral("2"), QStringLiteral("-b"),
                                                                 QStringLiteral("16"), path, QStringLiteral("synth"),
                                                                 QLatin1String(seconds), QStringLiteral("sine"),
                                                                 QStringLiteral("440")});
        return rc == 0 ? path : QString();
    }

private slots:
    // XDG_CONFIG_HOME is set before the folder is made, so any settings the code under test writes
    // through the environment land in the temporary folder.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanupTestCase() { m_folder.reset(); }
    void init()
    {
        dialogs::reset();
        writeSettings();
        // The script's accounts map ID to password, matching XID and XPWD in the settings, so
        // requests are accepted unless a test changes the script.
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}}));
    }

    // ------------------------------------------------------------ text page

    // Batches of the setting with the text page's settings; the totals of
    // the responses; the log.
    void textPageBatches()
    {
        // Batches of two: five recipients go as 2, 2 and 1, which is the count checked for each
        // request below.
        writeSettings("XROSHOT_ONETIME_SENDDING=2\r\n");
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 5);
        // The memo's plain newline must arrive in the request as CR LF, as the content comparison
        // below shows.
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("총회 안내\n3시"));
        child<QLineEdit>(*c, "edTitle")->setText(QStringLiteral("정기총회"));
        child<QRadioButton>(*c, "rbPro")->setChecked(true);
        // The reservation boxes give the request's time as the full year, month, day, hour and
        // minute plus 00 seconds. Here 27, 01, 05, 09 and 30 become 20270105093000.
        for (const auto &[box, text] : {std::pair{"cbYear", "27"}, {"cbMonth", "01"}, {"cbDay", "05"}, {"cbSi", "09"},
                                        {"cbBun", "30"}}) {
            auto *combo = child<QComboBox>(*c, box);
            combo->setCurrentIndex(combo->findText(QLatin1String(text)));
        }
        const SendSeen seen = send(*c, "sbSend");
        const QList<QJsonObject> s = submits();
        QCOMPARE(s.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(s.at(i).value("kind").toInt(), 1);
            QCOMPARE(s.at(i).value("count").toInt(), i < 2 ? 2 : 1);
            QCOMPARE(s.at(i).value("title").toString(), QStringLiteral("정기총회"));
            QCOMPARE(s.at(i).value("callback").toString(), QStringLiteral("021234567"));
            QCOMPARE(s.at(i).value("reservation").toString(), QStringLiteral("20270105093000"));
            QCOMPARE(s.at(i).value("content").toObject().value("text").toString(), QStringLiteral("총회 안내\r\n3시"));
        }
        // The result dialog shows all five recipients as sent and none as failed, summed over the
        // three batches.
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("0")}));
        const QString log = child<QPlainTextEdit>(*c, "mmLog")->toPlainText();
        // The log's last line is the send summary, with padded totals and the last recipient
        // added. The whole log is printed on failure.
        QVERIFY2(log.endsWith(QStringLiteral("전송:      5    성공: 000005 / 실패: 000000       ■ 회원5   :010-1000-0005 외  ( 0 명)")),
                 qPrintable(log));
        QVERIFY(!c->isSending());
        c->setActivePage(ComposerPage::Log);
        // The log page is shown only for the screenshot, after the send has ended.
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsLog_xroshot.png")));
    }

    // An attached picture makes a long message that carries it; a picture
    // whose file is gone is not sent and the short text goes alone.
    void picture_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("attached") << true;
        QTest::newRow("file gone") << false;
    }
    // The label's text is the picture's path. In the file-gone row the path points at a file that
    // was never written.
    void picture()
    {
        QFETCH(bool, exists);
        const QString path = m_folder->filePath(exists ? QStringLiteral("사진.jpg") : QStringLiteral("gone.jpg"));
        if (exists)
            QVERIFY(m_folder->writeFile(QStringLiteral("사진.jpg"), QByteArray(3000, 'p')));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 2);
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("행사 사진입니다"));
        child<QLabel>(*c, "labJpg")->setText(path);
        send(*c, "sbSend");
        const QList<QJsonObject> s = submits();
        QCOMPARE(s.size(), 1);
        // Kind 2 carries the picture; when the file is missing the request falls back to kind 1,
        // text only.
        QCOMPARE(s.first().value("kind").toInt(), exists ? 2 : 1);
        if (exists) {
            QCOMPARE(s.first().value("content").toObject().value("pictures").toArray(),
                     (QJsonArray{QJsonObject{{"path", path}, {"size", 3000}}}));
        }
        // The composer's picture list keeps the path only when the file existed.
        QCOMPARE(c->pictureList(), exists ? QStringList{path} : QStringList());
    }

    // The service refuses the callback number: the notice, no totals, the
    // send ends after that request.
    void callbackRefused()
    {
        // Batches of two again, so a send that went through would make three requests; the refusal
        // must stop it after the first.
        writeSettings("XROSHOT_ONETIME_SENDDING=2\r\n");
        // The script's callback list holds a number other than the configured 021234567, so the
        // service refuses the first request.
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}},
                                                           {"callbacks", QJsonArray{"0299999999"}}}));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 5);
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("총회 안내"));
        const SendSeen seen = send(*c, "sbSend");
        QVERIFY(seen.callbackNotice);
        QVERIFY(seen.totals.isEmpty());
        QCOMPARE(submits().size(), 1);
        // The log records the refusal with the callback-number wording, although no result dialog
        // appeared.
        QVERIFY(child<QPlainTextEdit>(*c, "mmLog")->toPlainText().contains(QStringLiteral("회신번호")));
    }

    // A response that never came within the wait counts its recipient
    // failed; when it comes after the composer closed it changes nothing.
    void responseAfterTheComposerClosed()
    {
        // A delay of 4000 ms outlasts the one-second wait in the settings, so the send ends before
        // any delivery.
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}, {"delay_ms", 4000}}));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 1);
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("총회 안내"));
        const SendSeen seen = send(*c, "sbSend");
        // The wait ended at its bound, before the response.
        QVERIFY(m_folder->calls("xroshot", QStringLiteral("delivered")).isEmpty());
        // The one recipient whose response didn't come within the wait counts as failed: total 1,
        // sent 0, failed 1.
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
        QVERIFY(child<QPlainTextEdit>(*c, "mmLog")->toPlainText().contains(QStringLiteral("응답없음 : 1 초")));
        // Ownership passes to the window itself. Close must succeed and the composer must delete
        // itself, which the QPointer going null shows.
        QPointer<MessageComposer> alive(c.release());
        QVERIFY(alive->close());
        QTRY_VERIFY(!alive);
        // The delayed delivery still reaches the script within 8 s after the composer is gone. The
        // test only passes if that late response runs without touching the deleted window.
        QTRY_COMPARE_WITH_TIMEOUT(m_folder->calls("xroshot", QStringLiteral("delivered")).size(), 1, 8000);
    }

    // ------------------------------------------------------------ voice page

    void spoken_data()
    {
        QTest::addColumn<bool>("survey");
        QTest::addColumn<int>("keys");
        // With the survey ticked, the three keys chosen in the box go as answer_keys. Unticked,
        // the same choice gives 0.
        QTest::newRow("answers, 3 keys") << true << 3;
        QTest::newRow("no answers") << false << 0;
    }
    void spoken()
    {
        QFETCH(bool, survey);
        QFETCH(int, keys);
        auto c = composer(ComposerPage::Voice);
        addRecipients(*c, 2);
        child<QPlainTextEdit>(*c, "mmData1")->setPlainText(QStringLiteral("{받는분}님, 참석하시면 1번을 누르세요"));
        child<QLineEdit>(*c, "edTitle1")->setText(QStringLiteral("참석 조사"));
        child<QCheckBox>(*c, "cbSurvey")->setChecked(survey);
        auto *count = child<QComboBox>(*c, "cbSurveynum");
        // The answer-key box offers ten choices.
        QCOMPARE(count->count(), 10);
        count->setCurrentIndex(count->findText(QStringLiteral("3")));
        const SendSeen seen = send(*c, "sbSend1");
        const QList<QJsonObject> s = submits();
        // The placeholder is filled per recipient, so each one gets a request of its own.
        QCOMPARE(s.size(), 2); // one each: the text names its recipient
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(s.at(i).value("kind").toInt(), 3);
            QCOMPARE(s.at(i).value("title").toString(), QStringLiteral("참석 조사"));
            QCOMPARE(s.at(i).value("callback").toString(), QStringLiteral("021234567"));
            QCOMPARE(s.at(i).value("content").toObject(),
                     (QJsonObject{{"text", QStringLiteral("회원%1님, 참석하시면 1번을 누르세요").arg(i + 1)},
                                  {"text_bytes", cp949_length(QStringLiteral("회원1님, 참석하시면 1번을 누르세요"))},
                                  {"voice", "YUMI"},
                                  {"answer_keys", keys}}));
        }
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0")}));
    }

    // A chosen WAV file goes as kind 4 with its path; the text goes unused
    // (silver) until the file is forgotten.
    void voiceFile()
    {
        // sox does not create folders, so Data_Voice is made first.
        QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("Data_Voice"))));
        const QString wav = makeWav(QStringLiteral("Data_Voice/인사말.wav"), "0.2");
        QVERIFY(!wav.isEmpty());
        auto c = composer(ComposerPage::Voice);
        addRecipients(*c, 3);
        // The next file dialog answers with the generated WAV, so sbOpen puts its path into
        // labWav.
        dialogs::set_next_file(wav);
        child<QPushButton>(*c, "sbOpen")->click();
        QCOMPARE(child<QLabel>(*c, "labWav")->text(), wav);
        auto *memo = child<QPlainTextEdit>(*c, "mmData1");
        // While a file is chosen, the memo's text is drawn in silver, because the text won't be
        // used.
        QCOMPARE(memo->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
        child<QCheckBox>(*c, "cbSurvey")->setChecked(true);
        // Index 1 in the box becomes answer_keys 2, one more than the index.
        child<QComboBox>(*c, "cbSurveynum")->setCurrentIndex(1);
        send(*c, "sbSend1");
        const QList<QJsonObject> s = submits();
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.first().value("kind").toInt(), 4);
        // With no per-recipient text, one kind-4 request carries all three recipients.
        QCOMPARE(s.first().value("count").toInt(), 3);
        QCOMPARE(s.first().value("content").toObject(),
                 (QJsonObject{{"wav", wav}, {"wav_size", QFileInfo(wav).size()}, {"answer_keys", 2}}));

        // Deleting forgets the path but leaves the file on disk, and the memo returns to black.
        child<QPushButton>(*c, "sbWavdelete")->click();
        QVERIFY(child<QLabel>(*c, "labWav")->text().isEmpty());
        QVERIFY(QFileInfo::exists(wav));
        QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::black));
        c->setActivePage(ComposerPage::Voice);
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsVoice.png")));
    }

    // Play disables the record, open and delete buttons and shows "■"; the
    // player's stop, at the end of the file or by the button, enables them
    // again. The meters follow the file's samples. No sound device is
    // needed.
    void play()
    {
        // Long enough that a tick of the meter comes while it plays, however
        // late a loaded machine runs the window's timers.
        const QString wav = makeWav(QStringLiteral("short.wav"), "3");
        QVERIFY(!wav.isEmpty());
        auto c = composer(ComposerPage::Voice);
        child<QLabel>(*c, "labWav")->setText(wav);
        auto *sbPlay = child<QPushButton>(*c, "sbPlay");
        const QList<QPushButton *> held{child<QPushButton>(*c, "sbRecord"), child<QPushButton>(*c, "sbOpen"),
                                        child<QPushButton>(*c, "sbWavdelete")};
        int peak = 0;
        // The highest level of either channel seen over the whole play. The lambda captures peak
        // by reference and lives as long as the composer.
        connect(c->voicePlayer(), &VoicePlayer::levels, this, [&](int left, int right) { peak = qMax(peak, qMax(left, right)); });
        QSignalSpy stopped(c->voicePlayer(), &VoicePlayer::stopped);

        sbPlay->click();
        QCOMPARE(sbPlay->text(), QStringLiteral("■"));
        for (QPushButton *b : held)
            QVERIFY(!b->isEnabled());
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsVoice_playing.png")));
        // A full-scale sine must push the meter above 50 within 3 s. The peak is printed on
        // failure.
        QTRY_VERIFY2_WITH_TIMEOUT(peak > 50, qPrintable(QString::number(peak)), 3000); // a full-scale sine
        // The end of the file.
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 15000);
        QCOMPARE(sbPlay->text(), QStringLiteral("▶"));
        for (QPushButton *b : held)
            QVERIFY(b->isEnabled());
        // When playing stops, the meters drop back to 0.
        QCOMPARE(child<QProgressBar>(*c, "mmLebel_left")->value(), 0);

        // Stopped by the button.
        const QString longer = makeWav(QStringLiteral("long.wav"), "30");
        child<QLabel>(*c, "labWav")->setText(longer);
        sbPlay->click();
        QVERIFY(c->voicePlayer()->isPlaying());
        // A second click stops the player at once: stopped is emitted before click returns, with
        // no event loop in between.
        sbPlay->click();
        QCOMPARE(stopped.size(), 2);
        QCOMPARE(sbPlay->text(), QStringLiteral("▶"));
        for (QPushButton *b : held)
            QVERIFY(b->isEnabled());

        // A missing file does nothing; a file that isn't a WAV says so.
        child<QLabel>(*c, "labWav")->setText(m_folder->filePath(QStringLiteral("none.wav")));
        // A path with no file neither plays nor shows a message.
        sbPlay->click();
        QCOMPARE(sbPlay->text(), QStringLiteral("▶"));
        QVERIFY(dialogs::messages().isEmpty());
        QVERIFY(m_folder->writeFile(QStringLiteral("fake.wav"), "not a wave file"));
        child<QLabel>(*c, "labWav")->setText(m_folder->filePath(QStringLiteral("fake.wav")));
        // A file that isn't a WAV shows a message box, answered Ok here so that the click returns.
        dialogs::set_next_answer(QMessageBox::Ok);
        sbPlay->click();
        QCOMPARE(sbPlay->text(), QStringLiteral("▶"));
        QVERIFY(dialogs::last_message().startsWith(QStringLiteral("음성 파일을 재생할 수 없습니다.")));

        // Closing the window stops the playing.
        child<QLabel>(*c, "labWav")->setText(longer);
        sbPlay->click();
        QVERIFY(c->voicePlayer()->isPlaying());
        const int before = stopped.size();
        QPointer<MessageComposer> alive(c.release());
        QVERIFY(alive->close());
        // Closing stops the player during close itself, so stopped has grown by one before the
        // window is deleted.
        QCOMPARE(stopped.size(), before + 1);
        QTRY_VERIFY(!alive);
    }

    // The recorder is a sibling program, started without arguments; when it
    // isn't there the user is told.
    void recorder()
    {
        auto c = composer(ComposerPage::Voice);
        // No TapeMaker.exe is in the folder yet, so the click can only show the message; the
        // message box is answered Ok.
        dialogs::set_next_answer(QMessageBox::Ok);
        child<QPushButton>(*c, "sbRecord")->click();
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("녹음 프로그램(TapeMaker)을 실행할 수 없습니다.")});

        dialogs::reset();
        const QByteArray marker = m_folder->filePath(QStringLiteral("TapeMaker.ran")).toUtf8();
        // A shell script that writes its argument count to the marker. A content of 0 shows it was
        // started with no arguments. It runs because of the shebang and the owner-execute
        // permission set next.
        QVERIFY(m_folder->writeFile(QStringLiteral("TapeMaker.exe"), "#!/bin/sh\necho \"$#\" > \"" + marker + "\"\n"));
        QVERIFY(QFile::setPermissions(m_folder->filePath(QStringLiteral("TapeMaker.exe")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        child<QPushButton>(*c, "sbRecord")->click();
        QVERIFY(dialogs::messages().isEmpty());
        QTRY_VERIFY(QFile::exists(QString::fromUtf8(marker)));
        // The recorder is started without waiting for it, so both checks retry until the script
        // has written the file.
        QTRY_COMPARE(m_folder->readFile(QStringLiteral("TapeMaker.ran")), QByteArray("0\n"));
    }

    // ------------------------------------------------------------ fax page

    // The cover file byte for byte: 24 lines in windows-949 with CR LF, one
    // more for each further line of the text.
    void coverFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one line") << QStringLiteral("정기총회 자료를 보내드립니다.") << golden("faxcover_one_line.txt");
        QTest::newRow("two lines") << QStringLiteral("정기총회 자료를 보내드립니다.\n확인 후 회신 바랍니다.")
                                   << golden("faxcover_two_lines.txt");
    }
    void coverFile()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QVERIFY(!expected.isEmpty());
        // No Temp folder yet: it is made.
        QDir(m_folder->filePath(QStringLiteral("Temp"))).removeRecursively();
        auto c = composer(ComposerPage::Fax);
        addRecipients(*c, 1);
        // Ticking the cover fills the defaults from smsclient.ini. Init's settings have no fax
        // keys, so the fields are then set by hand.
        child<QCheckBox>(*c, "cbCover")->click();
        child<QLineEdit>(*c, "edSendName")->setText(QStringLiteral("한빛협동조합 사무국"));
        child<QLineEdit>(*c, "edSendTel")->setText(QStringLiteral("02-123-4567"));
        child<QLineEdit>(*c, "edSendTitle")->setText(QStringLiteral("총회 자료 송부"));
        child<QPlainTextEdit>(*c, "edSendMemo")->setPlainText(text);
        // A cover alone with one recipient passes the check.
        QVERIFY(c->validateFax());
        const QString cover = m_folder->filePath(QStringLiteral("Temp/faxcover.txt"));
        QCOMPARE(c->faxDocuments(), QStringList{cover});
        QCOMPARE(m_folder->readFile(QStringLiteral("Temp/faxcover.txt")), expected);
        // 24 lines for one line of text. Each further newline in the text adds one, so the
        // two-line row has 25.
        QCOMPARE(expected.count('\n'), text.count(u'\n') + 24);
        // The sender's phone line, with its padding and CR LF, is encoded in windows-949 inside
        // the file.
        QVERIFY(expected.contains(to_cp949(QStringLiteral("▣  연 락 처 :  02-123-4567 \r\n"))));
    }

    // Documents in fields 2 and 4 go after the cover, in order, under the
    // title "팩스발송"; missing ones are skipped; paths keep their case.
    void documents()
    {
        QVERIFY(m_folder->writeFile(QStringLiteral("Docs/PLAN.HWP"), QByteArray(1200, 'h')));
        QVERIFY(m_folder->writeFile(QStringLiteral("Docs/map.jpg"), QByteArray(800, 'j')));
        auto c = composer(ComposerPage::Fax);
        // The recipient's number goes out with hyphens dropped, as 025550101 in the request.
        c->addFaxRecipient(QStringLiteral("사무국"), QStringLiteral("02-555-0101"), false);
        child<QCheckBox>(*c, "cbCover")->click();
        dialogs::set_next_file(m_folder->filePath(QStringLiteral("Docs/PLAN.HWP")));
        // The document button takes its path from the queued file dialog answer.
        child<QToolButton>(*c, "sbSendDoc2")->click();
        QCOMPARE(child<QLineEdit>(*c, "edSendDoc2")->text(), m_folder->filePath(QStringLiteral("Docs/PLAN.HWP")));
        // Field 3 names a file that doesn't exist; it must be skipped, not sent.
        child<QLineEdit>(*c, "edSendDoc3")->setText(m_folder->filePath(QStringLiteral("Docs/gone.pdf")));
        // The leading spaces in field 4 are trimmed: the request's path has none.
        child<QLineEdit>(*c, "edSendDoc4")->setText(QStringLiteral("  ") + m_folder->filePath(QStringLiteral("Docs/map.jpg")));
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsFax.png")));
        const SendSeen seen = send(*c, "sbSendfax");
        const QList<QJsonObject> s = submits();
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.first().value("kind").toInt(), 5);
        QCOMPARE(s.first().value("title").toString(), QStringLiteral("팩스발송"));
        // A fax's callback comes from RFAX1, not RTEL1.
        QCOMPARE(s.first().value("callback").toString(), QStringLiteral("027654321"));
        QCOMPARE(s.first().value("recipients").toArray(),
                 (QJsonArray{QJsonObject{{"name", "사무국"}, {"number", "025550101"}}}));
        const QJsonArray docs = s.first().value("content").toObject().value("documents").toArray();
        // Three documents: the cover first, then field 2 and field 4. The missing field 3 is
        // skipped.
        QCOMPARE(docs.size(), 3);
        QCOMPARE(docs.at(0).toObject().value("path").toString(), m_folder->filePath(QStringLiteral("Temp/faxcover.txt")));
        QCOMPARE(docs.at(1).toObject().value("path").toString(), m_folder->filePath(QStringLiteral("Docs/PLAN.HWP")));
        QCOMPARE(docs.at(1).toObject().value("size").toInt(), 1200);
        QCOMPARE(docs.at(2).toObject().value("path").toString(), m_folder->filePath(QStringLiteral("Docs/map.jpg")));
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}));

        // The clear buttons and the layout step empty the fields.
        child<QToolButton>(*c, "sbSendDocClear2")->click();
        QVERIFY(child<QLineEdit>(*c, "edSendDoc2")->text().isEmpty());
        // Leaving the fax page and coming back empties the document and sender fields but keeps
        // the cover box ticked.
        c->setActivePage(ComposerPage::Sms);
        c->setActivePage(ComposerPage::Fax);
        QVERIFY(child<QLineEdit>(*c, "edSendDoc4")->text().isEmpty());
        QVERIFY(child<QLineEdit>(*c, "edSendName")->text().isEmpty());
        QVERIFY(child<QCheckBox>(*c, "cbCover")->isChecked());
    }

    // The check before a fax: documents first, then recipients; a cover
    // that can't be written stops the send with a message.
    void faxRefusals()
    {
        auto c = composer(ComposerPage::Fax);
        dialogs::set_next_answer(QMessageBox::Ok);
        // With nothing chosen, the document check comes first and is the only message.
        send(*c, "sbSendfax");
        QCOMPARE(dialogs::messages(),
                 QStringList{QStringLiteral("FAX 보낼 문서 또는 이미지 데이터를 올바르게 선택해 주셔야 합니다.")});

        dialogs::reset();
        // The cover alone is enough for the document check, so the next refusal is about
        // recipients.
        child<QCheckBox>(*c, "cbCover")->click();
        dialogs::set_next_answer(QMessageBox::Ok);
        send(*c, "sbSendfax");
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("FAX 보낼 대상이 없습니다.")});

        // "Temp" is a file: the cover can't be written.
        dialogs::reset();
        c->addFaxRecipient(QStringLiteral("사무국"), QStringLiteral("02-555-0101"), false);
        QDir(m_folder->filePath(QStringLiteral("Temp"))).removeRecursively();
        // A file named Temp stops the cover's folder from being made, so writing the cover fails.
        QVERIFY(m_folder->writeFile(QStringLiteral("Temp"), "not a folder"));
        QVERIFY(m_folder->writeFile(QStringLiteral("doc.pdf"), QByteArray(300, 'd')));
        child<QLineEdit>(*c, "edSendDoc1")->setText(m_folder->filePath(QStringLiteral("doc.pdf")));
        dialogs::set_next_answer(QMessageBox::Ok);
        send(*c, "sbSendfax");
        QCOMPARE(dialogs::messages().size(), 1);
        QVERIFY(dialogs::messages().first().startsWith(QStringLiteral("팩스 표지 파일을 만들 수 없습니다.")));
        QVERIFY(submits().isEmpty());
        // The refusal comes before any request, so the script has recorded no calls at all.
        QVERIFY(m_folder->calls("xroshot").isEmpty());
        // Later tests need Temp to be creatable, so the file is removed.
        QFile::remove(m_folder->filePath(QStringLiteral("Temp")));
    }

    // Ticking the cover box fills the defaults of smsclient.ini; unticking
    // empties the fields.
    void coverDefaults()
    {
        // The four FAX_ keys are what ticking the cover copies into the sender, phone, title and
        // memo fields.
        writeSettings("FAX_NAME=한빛협동조합\r\nFAX_TEL=02-123-4567\r\nFAX_TITLE=자료 송부\r\nFAX_MEMO=잘 받으셨는지 확인 바랍니다\r\n");
        auto c = composer(ComposerPage::Fax);
        auto *cbCover = child<QCheckBox>(*c, "cbCover");
        cbCover->click();
        QCOMPARE(child<QLineEdit>(*c, "edSendName")->text(), QStringLiteral("한빛협동조합"));
        QCOMPARE(child<QLineEdit>(*c, "edSendTel")->text(), QStringLiteral("02-123-4567"));
        QCOMPARE(child<QLineEdit>(*c, "edSendTitle")->text(), QStringLiteral("자료 송부"));
        QCOMPARE(child<QPlainTextEdit>(*c, "edSendMemo")->toPlainText(), QStringLiteral("잘 받으셨는지 확인 바랍니다"));
        cbCover->click();
        for (const char *field : {"edSendName", "edSendTel", "edSendTitle"})
            QVERIFY(child<QLineEdit>(*c, field)->text().isEmpty());
        QVERIFY(child<QPlainTextEdit>(*c, "edSendMemo")->toPlainText().isEmpty());
    }

    // The keypad appends digits and the hyphen to the fax number, and does
    // nothing once it holds 20 bytes.
    void keypad()
    {
        auto c = composer(ComposerPage::Fax);
        auto *edTel2 = child<QLineEdit>(*c, "edTel2");
        // These four keys give 1, 0, the hyphen and 9, appended in click order.
        for (const char *key : {"SpeedButton87", "SpeedButton97", "SpeedButton98", "SpeedButton95"})
            child<QToolButton>(*c, key)->click();
        QCOMPARE(edTel2->text(), QStringLiteral("10-9"));
        // Nineteen bytes, so one more key still fits.
        edTel2->setText(QStringLiteral("0212345678-12345678"));
        child<QToolButton>(*c, "SpeedButton88")->click();
        // The twentieth byte is accepted.
        QCOMPARE(edTel2->text(), QStringLiteral("0212345678-123456782"));
        child<QToolButton>(*c, "SpeedButton89")->click();
        child<QToolButton>(*c, "SpeedButton98")->click();
        // At 20 bytes both a digit key and the hyphen key are ignored.
        QCOMPARE(edTel2->text(), QStringLiteral("0212345678-123456782"));
    }
};

QTEST_MAIN(TestComposerXroshot)
#include "tst_composer_xroshot.moc"
