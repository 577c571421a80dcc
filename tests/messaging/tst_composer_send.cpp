// The composer's send road and the Surem engines against the stand-in
// libraries in a temp program folder: which service and kind each mode,
// page, length and picture take, the balance check, the callback refusal,
// the batch flags of long messages, the picture size rule, the log, the
// totals, and the window held while a slow send runs.
#include "composer_fixture.h"
#include "messaging/windows/message_composer.h"
#include "standin_folder.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quorvic;

namespace {

QJsonObject suremScript(int balance, const QJsonObject &extra = {})
{
    QJsonObject s{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "pw1"}, {"balance", balance}}}}},
                  {"price", 22},
                  {"login_value", "LV-1"},
                  {"callback_groups", QJsonArray{"031", "555", "0001"}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s.insert(it.key(), it.value());
    return s;
}

// What the dialogs of one send showed.
struct SendSeen
{
    bool rules = false;
    bool callbackNotice = false;
    bool settingsNotice = false;
    QStringList totals;  // total, sent, failed
    QStringList balance; // the four lines
};

} // namespace

class TestComposerSend : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<qtest::StandinFolder> m_folder;

    // The accounts of both services; `password` the Surem password, `xid`
    // the Xroshot account.
    void writeSettings(int mode, const QByteArray &password = "pw1", const QByteArray &xid = "xr01")
    {
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smsclient.ini"),
                                    "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=" + QByteArray::number(mode) + "\r\nXID="
                                        + xid + "\r\nXPWD=xpw\r\nXID_SUREM=coop01\r\nXPWD_SUREM=" + password
                                        + "\r\nRTEL1=02-123-4567\r\n"));
    }

    std::unique_ptr<MessageComposer> composer(ComposerPage page) { return qtest::open_composer(page); }

    void addRecipients(MessageComposer &c, int n) { qtest::add_numbered_recipients(c, n); }

    void setText(MessageComposer &c, const QString &text, const char *memo = "mmData")
    {
        c.findChild<QPlainTextEdit *>(QLatin1String(memo))->setPlainText(text);
    }

    // Presses the page's send button with every dialog answered.
    SendSeen send(MessageComposer &c, const char *button = "sbSend", bool confirm = true)
    {
        SendSeen seen;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            const QString name = w->objectName();
            auto *dialog = qobject_cast<QDialog *>(w);
            if (name == QLatin1String("frmSms_mms_check")) {
                seen.rules = true;
                w->findChild<QPushButton *>(confirm ? QStringLiteral("bcmdSend") : QStringLiteral("bcmdClose"))
                    ->click();
            } else if (name == QLatin1String("frmSmsSendResult")) {
                for (const char *label : {"labTotal", "labSend_true", "labSend_false"})
                    seen.totals << w->findChild<QLabel *>(QLatin1String(label))->text();
                dialog->reject();
            } else if (name == QLatin1String("frmSmsCharge")) {
                for (const char *label : {"labJangum", "labNeed", "labCal", "labChange"})
                    seen.balance << w->findChild<QLabel *>(QLatin1String(label))->text();
                dialog->reject();
            } else if (name == QLatin1String("frmSms_callbacknum_check")) {
                seen.callbackNotice = true;
                dialog->reject();
            } else if (name == QLatin1String("frmSmsNotRegist")) {
                seen.settingsNotice = true;
                dialog->reject();
            }
        });
        c.findChild<QPushButton *>(QLatin1String(button))->click();
        return seen;
    }

    QStringList fns(const char *service)
    {
        QStringList out;
        for (const QJsonObject &call : m_folder->calls(service))
            out << call.value(QStringLiteral("fn")).toString();
        return out;
    }

private slots:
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
        QVERIFY(m_folder->setScript("surem", suremScript(100000)));
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}}));
    }

    // ------------------------------------------------------------ the road

    void decisionTable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("engine"); // "", "SMSSend", "MMSSend", "xroshot"
        QTest::addColumn<int>("kind");       // message kind, or the Xroshot kind
        for (int mode : {0, 1, 2, 3}) {
            for (int page : {0, 1, 2}) {
                if (mode == 1 && page != 0)
                    continue; // the voice and fax pages are hidden in mode 1
                for (int bytes : {90, 91}) {
                    for (bool picture : {false, true}) {
                        if (page != 0 && picture)
                            continue;
                        QString engine;
                        int kind = 0;
                        if (mode == 0) {
                            engine.clear();
                        } else if (page != 0 || mode == 2) {
                            engine = QStringLiteral("xroshot");
                            kind = page == 1 ? 3 : page == 2 ? 5 : (bytes > 90 || picture) ? 2 : 1;
                        } else {
                            const bool longer = bytes > 90 || picture;
                            engine = longer ? QStringLiteral("MMSSend") : QStringLiteral("SMSSend");
                            kind = longer ? 1 : 0;
                        }
                        QTest::addRow("mode %d page %d %d bytes%s", mode, page, bytes, picture ? " picture" : "")
                            << mode << page << bytes << picture << engine << kind;
                    }
                }
            }
        }
    }
    void decisionTable()
    {
        QFETCH(int, mode);
        QFETCH(int, page);
        QFETCH(int, bytes);
        QFETCH(bool, picture);
        QFETCH(QString, engine);
        QFETCH(int, kind);
        writeSettings(mode);
        QVERIFY(m_folder->writeFile(QStringLiteral("pic.jpg"), QByteArray(2000, 'j')));
        auto c = composer(ComposerPage(page));
        addRecipients(*c, 1);
        // Leading blanks: the Surem road trims them before it counts (the
        // Xroshot road keeps them, so its rows go without).
        const QString lead = mode == 2 ? QString() : QStringLiteral("  ");
        if (page != 2)
            setText(*c, lead + QString(bytes, QLatin1Char('a')), page == 1 ? "mmData1" : "mmData");
        if (picture)
            c->findChild<QLabel *>(QStringLiteral("labJpg"))->setText(m_folder->filePath(QStringLiteral("pic.jpg")));
        if (page == 2) {
            // A fax needs a document.
            QVERIFY(m_folder->writeFile(QStringLiteral("doc.pdf"), QByteArray(300, 'd')));
            c->findChild<QLineEdit *>(QStringLiteral("edSendDoc1"))->setText(m_folder->filePath(QStringLiteral("doc.pdf")));
        }
        if (mode == 0)
            dialogs::set_next_answer(QMessageBox::No);
        static const char *buttons[] = {"sbSend", "sbSend1", "sbSendfax"};
        const SendSeen seen = send(*c, buttons[page]);

        const QStringList surem = fns("surem");
        const QStringList xroshot = fns("xroshot");
        if (engine.isEmpty()) {
            QVERIFY(surem.isEmpty() && xroshot.isEmpty());
            QVERIFY(dialogs::messages().value(0).startsWith(QStringLiteral("발송을 위한 환경설정이 되어 있지 않습니다.")));
            QCOMPARE(c->activePage(), ComposerPage(page));
            return;
        }
        // Text messages are confirmed first; voice and fax go without.
        QCOMPARE(seen.rules, page == 0);
        if (engine == QLatin1String("xroshot")) {
            QVERIFY(surem.isEmpty());
            QCOMPARE(xroshot.first(), QStringLiteral("login"));
            // "delivered" is journaled by the library's own thread after the
            // callback returned, so it may come after the log-out.
            QStringList calls = xroshot;
            calls.removeAll(QStringLiteral("delivered"));
            QCOMPARE(calls.last(), QStringLiteral("logout"));
            QCOMPARE(int(c->lastXroshotChoice().kind), kind);
            const QList<QJsonObject> submits = m_folder->calls("xroshot", QStringLiteral("submit"));
            QCOMPARE(submits.size(), 1);
            QCOMPARE(submits.first().value(QStringLiteral("kind")).toInt(), kind);
            QCOMPARE(seen.totals, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}));
            return;
        }
        QVERIFY(xroshot.isEmpty());
        QCOMPARE(c->message().kind, kind);
        const QList<QJsonObject> sent = m_folder->calls("surem", engine);
        QCOMPARE(sent.size(), 1);
        if (engine == QLatin1String("SMSSend")) {
            // The short message goes from the trimmed text.
            QCOMPARE(sent.first().value(QStringLiteral("text")).toString(), QString(bytes, QLatin1Char('a')));
        } else {
            // The long message goes as typed.
            QCOMPARE(sent.first().value(QStringLiteral("text")).toString(),
                     QStringLiteral("  ") + QString(bytes, QLatin1Char('a')));
            QCOMPARE(sent.first().value(QStringLiteral("picture_size")).toInt(), picture ? 2000 : -1);
        }
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}));
    }

    // "No" in the confirmation: no library call, nothing in the log.
    void confirmationRefused()
    {
        writeSettings(1);
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 2);
        setText(*c, QStringLiteral("총회 안내입니다"));
        const SendSeen seen = send(*c, "sbSend", false);
        QVERIFY(seen.rules);
        QVERIFY(fns("surem").isEmpty());
        QVERIFY(c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))->toPlainText().isEmpty());
        QVERIFY(seen.totals.isEmpty());
    }

    // The check before a send runs after the confirmation and stops it.
    void refusedByTheCheck()
    {
        writeSettings(1);
        auto c = composer(ComposerPage::Sms);
        setText(*c, QStringLiteral("총회 안내입니다"));
        dialogs::set_next_answer(QMessageBox::Ok);
        send(*c);
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("문자를 보낼 대상이 없습니다.")});
        QVERIFY(fns("surem").isEmpty());
    }

    // ------------------------------------------------------------ short messages

    void balance_data()
    {
        QTest::addColumn<int>("balance");
        QTest::addColumn<bool>("sends");
        QTest::newRow("exactly n x price") << 5 * 22 << true;
        QTest::newRow("one won less") << 5 * 22 - 1 << false;
    }
    void balance()
    {
        QFETCH(int, balance);
        QFETCH(bool, sends);
        writeSettings(1);
        QVERIFY(m_folder->setScript("surem", suremScript(balance)));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 5);
        setText(*c, QStringLiteral("{받는분}님 총회 안내입니다"));
        const SendSeen seen = send(*c);
        const QList<QJsonObject> calls = m_folder->calls("surem", QStringLiteral("SMSSend"));
        if (!sends) {
            QVERIFY(calls.isEmpty());
            QCOMPARE(seen.balance, (QStringList{QStringLiteral("현재 남은 잔액은 109 원 이며"),
                                                QStringLiteral("문자 발송에 필요한 금액은 = 110 원 입니다."),
                                                QStringLiteral("( 총 발송건수 5 건 * 22 원 = 110 원 )."),
                                                QStringLiteral("발송을 위해서는 잔액 충전( 1 원 )이 필요합니다.")}));
            QCOMPARE(fns("surem"), QStringList{QStringLiteral("UserCashCheck")});
            return;
        }
        QCOMPARE(calls.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const QJsonObject &call = calls.at(i);
            QCOMPARE(call.value(QStringLiteral("messages")).toInt(), 5);
            QCOMPARE(call.value(QStringLiteral("index")).toInt(), i + 1);
            QCOMPARE(call.value(QStringLiteral("sequence")).toInt(), i + 1);
            QCOMPARE(call.value(QStringLiteral("login_value")).toString(), QStringLiteral("LV-1"));
            QCOMPARE(call.value(QStringLiteral("numbers")).toArray(),
                     (QJsonArray{"010", "1000", QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'))}));
            QCOMPARE(call.value(QStringLiteral("name")).toString(), QStringLiteral("회원%1").arg(i + 1));
            QCOMPARE(call.value(QStringLiteral("text")).toString(), QStringLiteral("회원%1님 총회 안내입니다").arg(i + 1));
            // The callback box holds more than 7 characters: its groups.
            QCOMPARE(call.value(QStringLiteral("callbacks")).toArray(), (QJsonArray{"02", "123", "4567"}));
            QCOMPARE(call.value(QStringLiteral("date")).toString(), QStringLiteral("00000000"));
            QCOMPARE(call.value(QStringLiteral("time")).toString(), QStringLiteral("000000"));
        }
        QCOMPARE(fns("surem").last(), QStringLiteral("SMSClose"));
        c->setActivePage(ComposerPage::Log);
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsLog_sent.png")));
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("0")}));
        QCOMPARE(c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))->toPlainText(),
                 QString(71, QLatin1Char('=')) + QStringLiteral("\n문자 발송 완료]    성공:     5 개,   실패:     0 개 \n 마지막 전송 : 010)1000-0005   ( 회원5 )\n")
                     + QString(71, QLatin1Char('-')));
    }

    // 220 on the third of five: two sent, one failed, the callback notice,
    // the fourth and fifth never tried.
    void callbackRefusedOnTheThird()
    {
        writeSettings(1);
        QVERIFY(m_folder->setScript("surem", suremScript(100000, {{"recipient_codes", QJsonObject{{"01010000003", 220}}}})));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 5);
        setText(*c, QStringLiteral("총회 안내입니다"));
        const SendSeen seen = send(*c);
        QVERIFY(seen.callbackNotice);
        QVERIFY(seen.totals.isEmpty());
        QCOMPARE(m_folder->calls("surem", QStringLiteral("SMSSend")).size(), 3);
        QCOMPARE(c->message().successes, 2);
        QCOMPARE(c->message().failures, 1);
        const QString log = c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))->toPlainText();
        QVERIFY(log.startsWith(QStringLiteral("fail no: 1,  error num: 220\n")));
        QVERIFY(log.contains(QStringLiteral("성공:     2 개,   실패:     1 개 \n 마지막 전송 : 010)1000-0002   ( 회원2 )")));
    }

    // A callback box of 7 characters or fewer: the groups of the log-in; a
    // reservation: its date and time.
    void callbackFromTheLoginAndReservation()
    {
        writeSettings(3);
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 1);
        setText(*c, QStringLiteral("총회 안내입니다"));
        c->findChild<QComboBox *>(QStringLiteral("cbSendtel"))->setEditText(QStringLiteral("1234567"));
        c->findChild<QRadioButton *>(QStringLiteral("rbPro"))->setChecked(true);
        for (const auto &[box, text] : {std::pair{"cbYear", "27"}, {"cbMonth", "01"}, {"cbDay", "05"}, {"cbSi", "09"},
                                        {"cbBun", "30"}}) {
            auto *combo = c->findChild<QComboBox *>(QLatin1String(box));
            combo->setCurrentIndex(combo->findText(QLatin1String(text)));
        }
        send(*c);
        const QJsonObject call = m_folder->calls("surem", QStringLiteral("SMSSend")).value(0);
        QCOMPARE(call.value(QStringLiteral("callbacks")).toArray(), (QJsonArray{"031", "555", "0001"}));
        QCOMPARE(call.value(QStringLiteral("date")).toString(), QStringLiteral("20270105"));
        QCOMPARE(call.value(QStringLiteral("time")).toString(), QStringLiteral("093000"));
    }

    // A number that doesn't fit three groups of four digits is not sent to
    // (cut, it would reach someone else): counted failed and logged.
    void unsplittableNumberRefused()
    {
        writeSettings(1);
        auto c = composer(ComposerPage::Sms);
        c->addRecipient(QStringLiteral("긴번호"), QStringLiteral("01012345678901"), true);
        addRecipients(*c, 1);
        setText(*c, QStringLiteral("총회 안내입니다"));
        const SendSeen seen = send(*c);
        const QList<QJsonObject> calls = m_folder->calls("surem", QStringLiteral("SMSSend"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().value(QStringLiteral("numbers")).toArray(), (QJsonArray{"010", "1000", "0001"}));
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
        QVERIFY(c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("fail no: 1,  wrong number: 긴번호  :01012345678901\n")));
    }

    void loginFailures_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QByteArray("nope") << QJsonObject()
                                        << QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요.\n아이디 / "
                                                          "비밀번호 확인\n[ Code = 73 ], 미등록 회원 또는 기본료 미납");
        QTest::newRow("no connection") << QByteArray("pw1") << QJsonObject{{"connect_code", 21}}
                                       << QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요.\n[ Code = 21 ], "
                                                         "네트워크 오류 [서버 연결 실패]");
    }
    void loginFailures()
    {
        QFETCH(QByteArray, password);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, message);
        writeSettings(1, password);
        QVERIFY(m_folder->setScript("surem", suremScript(1000, extra)));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 2);
        setText(*c, QStringLiteral("총회 안내입니다"));
        dialogs::set_next_answer(QMessageBox::Ok);
        const SendSeen seen = send(*c);
        QCOMPARE(dialogs::messages(), QStringList{message});
        QVERIFY(m_folder->calls("surem", QStringLiteral("SMSSend")).isEmpty());
        QVERIFY(seen.totals.isEmpty());
    }

    // ------------------------------------------------------------ long messages

    // Three recipients on one connection: first and last flags, a close.
    void longMessageBatch()
    {
        writeSettings(1);
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 3);
        setText(*c, QString(95, QLatin1Char('b')));
        c->findChild<QLineEdit *>(QStringLiteral("edTitle"))->setText(QStringLiteral("정기총회"));
        const SendSeen seen = send(*c);
        QCOMPARE(fns("surem"), (QStringList{QStringLiteral("UserLogin"), QStringLiteral("MMSConnect"),
                                            QStringLiteral("MMSSendDongbo"), QStringLiteral("MMSSendDongbo"),
                                            QStringLiteral("MMSSendDongbo"), QStringLiteral("MMSClose")}));
        const QList<QJsonObject> calls = m_folder->calls("surem", QStringLiteral("MMSSendDongbo"));
        const QList<QPair<int, int>> flags{{1, 0}, {0, 0}, {0, 1}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(calls.at(i).value(QStringLiteral("first")).toInt(), flags.at(i).first);
            QCOMPARE(calls.at(i).value(QStringLiteral("last")).toInt(), flags.at(i).second);
            QCOMPARE(calls.at(i).value(QStringLiteral("sequence")).toString(), QString::number(i));
            QCOMPARE(calls.at(i).value(QStringLiteral("recipient")).toString(), QStringLiteral("0101000000%1").arg(i + 1));
            QCOMPARE(calls.at(i).value(QStringLiteral("callback")).toString(), QStringLiteral("021234567"));
            QCOMPARE(calls.at(i).value(QStringLiteral("title")).toString(), QStringLiteral("정기총회"));
            QCOMPARE(calls.at(i).value(QStringLiteral("datetime")).toString(), QStringLiteral("00000000000000"));
        }
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("0")}));
        QVERIFY(c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("[O]  00001 번째 보내기에 성공.  010) 1000 - 0001 : 회원1 \n")));
    }

    void pictureSizes_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("asked");   // the question or refusal shown
        QTest::addColumn<bool>("sent");
        const QString ask = QStringLiteral("첨부 파일의 사이즈가 100Kbyte 이상일 경우 \n통신사 및 사용자 폰에 따라 표시되지 않을 수 "
                                           "있습니다.\n크기를 무시하고 전송 할 까요 !");
        QTest::newRow("103,423 sends") << 103423 << QString() << true;
        QTest::newRow("103,424 asks") << 103424 << ask << true;
        QTest::newRow("205,823 asks") << 205823 << ask << true;
        QTest::newRow("205,824 refuses") << 205824
                                          << QStringLiteral("첨부 파일의 사이즈는 200Kbyte 미만 이어야 합니다. \n크기를 줄인 후 다시 "
                                                            "시작해 주세요 ")
                                          << false;
    }
    void pictureSizes()
    {
        QFETCH(int, bytes);
        QFETCH(QString, asked);
        QFETCH(bool, sent);
        writeSettings(1);
        QVERIFY(m_folder->writeFile(QStringLiteral("big.jpg"), QByteArray(bytes, 'p')));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 1);
        setText(*c, QStringLiteral("사진 보냅니다"));
        c->findChild<QLabel *>(QStringLiteral("labJpg"))->setText(m_folder->filePath(QStringLiteral("big.jpg")));
        if (!asked.isEmpty())
            dialogs::set_next_answer(sent ? QMessageBox::Yes : QMessageBox::Ok);
        send(*c);
        QCOMPARE(dialogs::messages(), asked.isEmpty() ? QStringList() : QStringList{asked});
        const QList<QJsonObject> calls = m_folder->calls("surem", QStringLiteral("MMSSend"));
        QCOMPARE(calls.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(calls.first().value(QStringLiteral("picture_size")).toInt(), bytes);
    }

    // The picture's price, and a picture that is gone goes as a long text.
    void longMessagePrices()
    {
        writeSettings(1);
        QVERIFY(m_folder->setScript("surem", suremScript(274)));
        QVERIFY(m_folder->writeFile(QStringLiteral("small.jpg"), QByteArray(500, 'p')));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 1);
        setText(*c, QStringLiteral("사진 보냅니다"));
        c->findChild<QLabel *>(QStringLiteral("labJpg"))->setText(m_folder->filePath(QStringLiteral("small.jpg")));
        SendSeen seen = send(*c);
        QCOMPARE(seen.balance.value(1), QStringLiteral("MMS 발송에 필요한 금액은 = 275 원 입니다."));
        QVERIFY(m_folder->calls("surem", QStringLiteral("MMSSend")).isEmpty());

        c->findChild<QLabel *>(QStringLiteral("labJpg"))->setText(m_folder->filePath(QStringLiteral("gone.jpg")));
        seen = send(*c);
        QVERIFY(seen.balance.isEmpty());
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("labJpg"))->text().isEmpty());
        const QList<QJsonObject> calls = m_folder->calls("surem", QStringLiteral("MMSSend"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().value(QStringLiteral("picture")).toString(), QString());
    }

    // ------------------------------------------------------------ a send that runs

    // With a service that answers slowly, a second send and a close are
    // refused while the first runs; afterwards both work again.
    void heldWhileSending()
    {
        writeSettings(1);
        QVERIFY(m_folder->setScript("surem", suremScript(100000, {{"delay_ms", 150}})));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 4);
        setText(*c, QStringLiteral("총회 안내입니다"));
        auto *sbSend = c->findChild<QPushButton *>(QStringLiteral("sbSend"));
        bool triedDuringSend = false;
        bool closed = true;
        bool sendEnabled = true;
        QTimer probe;
        probe.setInterval(20);
        connect(&probe, &QTimer::timeout, this, [&] {
            // Once the engine runs: its progress window is up.
            auto *progress = c->findChild<QWidget *>(QStringLiteral("frmSmsSending"));
            if (!c->isSending() || triedDuringSend || !progress || !progress->isVisible())
                return;
            triedDuringSend = true;
            sendEnabled = sbSend->isEnabled() || c->findChild<QPushButton *>(QStringLiteral("sbResult"))->isEnabled();
            c->sbSendClick(); // a second send: refused
            closed = c->close();
            c->findChild<QPushButton *>(QStringLiteral("bcmdClose"))->click();
        });
        probe.start();
        const SendSeen seen = send(*c);
        probe.stop();
        QVERIFY(triedDuringSend);
        QVERIFY(!sendEnabled);
        QVERIFY(!closed);
        QVERIFY(c->isVisible());
        // One send of four, never two overlapping.
        QCOMPARE(m_folder->calls("surem", QStringLiteral("UserCashCheck")).size(), 1);
        QCOMPARE(m_folder->calls("surem", QStringLiteral("SMSSend")).size(), 4);
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("0")}));
        QVERIFY(sbSend->isEnabled());
        QVERIFY(!c->isSending());
        QPointer<MessageComposer> alive(c.release());
        QVERIFY(alive->close());
        QTRY_VERIFY(!alive);
    }

    // ------------------------------------------------------------ Xroshot road

    void xroshotRoad()
    {
        // Without an Xroshot account: the notice, no log-in.
        writeSettings(2, "pw1", "");
        auto c = composer(ComposerPage::Fax);
        SendSeen seen = send(*c, "sbSendfax");
        QVERIFY(seen.settingsNotice);
        QVERIFY(fns("xroshot").isEmpty());

        // A failed log-in shows the service's text; -3 counts as logged in.
        writeSettings(3);
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"login", QJsonObject{{"return", 1}, {"code", 1001}, {"text", "<b>잘못된</b> 계정"}}}}));
        c = composer(ComposerPage::Fax);
        QVERIFY(m_folder->writeFile(QStringLiteral("doc.pdf"), QByteArray(300, 'd')));
        c->findChild<QLineEdit *>(QStringLiteral("edSendDoc1"))->setText(m_folder->filePath(QStringLiteral("doc.pdf")));
        addRecipients(*c, 1);
        dialogs::set_next_answer(QMessageBox::Ok);
        send(*c, "sbSendfax");
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("<b>잘못된</b> 계정")});
        QCOMPARE(fns("xroshot"), QStringList{QStringLiteral("login")});

        dialogs::reset();
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"login", QJsonObject{{"return", 1}, {"code", -3}, {"text", "이미 로그인"}}}}));
        c = composer(ComposerPage::Voice);
        addRecipients(*c, 1);
        c->findChild<QLabel *>(QStringLiteral("labWav"))->setText(m_folder->filePath(QStringLiteral("none.wav")));
        dialogs::set_next_answer(QMessageBox::Ok);
        send(*c, "sbSend1");
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("전송할 음성 파일을 찾을 수 없습니다. ")});
        // Logged out again whatever happened.
        QCOMPARE(fns("xroshot"), (QStringList{QStringLiteral("login"), QStringLiteral("set_callback"), QStringLiteral("logout")}));
    }

    // Mode 0 on the result button asks for the settings; Yes shows them.
    void resultButtonWithoutService()
    {
        writeSettings(0);
        auto c = composer(ComposerPage::Sms);
        dialogs::set_next_answer(QMessageBox::Yes);
        c->findChild<QPushButton *>(QStringLiteral("sbResult"))->click();
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("문자발송(FAX)를 위한 환경설정을 해주세요")});
        QCOMPARE(c->activePage(), ComposerPage::Config);
    }
};

QTEST_MAIN(TestComposerSend)
#include "tst_composer_send.moc"
