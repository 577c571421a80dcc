// The composer's send road and the Surem engines against the stand-in
// libraries in a temp program folder: which service and kind each mode,
// page, length and picture take, the balance check, the callback refusal,
// the batch flags of long messages, the picture size rule, the log, the
// totals, and the window held while a slow send runs.
#include "composer_fixture.h"
#include "data/data_module.h"
#include "messaging/auto_message.h"
#include "messaging/send_activity.h"
#include "platform/instance_channel.h"
#include "messaging/windows/message_composer.h"
#include "shell/main_window.h"
#include "shell/view_registry.h"
#include "standin_folder.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/window_close.h"
#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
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

// The first-ring message on, through the Surem account of the stand-in.
MessagingSettings automaticMessageSettings()
{
    MessagingSettings s;
    s.SMS_CORPORATION_MODE = int(ProviderMode::Surem);
    s.XID_SUREM = QStringLiteral("coop01");
    s.XPWD_SUREM = QStringLiteral("pw1");
    s.autosend_callback_tel = QStringLiteral("02-123-4567");
    s.autosend_callring.on = 1;
    s.autosend_callring.text = QStringLiteral("전화 주셔서 감사합니다.");
    return s;
}

// Acts once while a composer sends: when its progress window is up with at
// least `sent` recipients on its gauge (and `ready` holds, when given), `act`
// gets the window. It looks every 20 ms from start() to stop() (or its end).
class WhileSending
{
public:
    WhileSending(const QPointer<MessageComposer> &composer, int sent, std::function<void(QDialog *)> act,
                 std::function<bool()> ready = {})
        : m_composer(composer), m_sent(sent), m_act(std::move(act)), m_ready(std::move(ready))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *window = m_composer ? m_composer->findChild<QDialog *>(QStringLiteral("frmSmsSending")) : nullptr;
            auto *gauge = window ? window->findChild<QProgressBar *>(QStringLiteral("pbIng")) : nullptr;
            if (m_acted || !window || !m_composer->isSending() || !window->isVisible() || gauge->value() < m_sent
                || (m_ready && !m_ready()))
                return;
            m_acted = true;
            m_act(window);
        });
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    bool acted() const { return m_acted; }

private:
    QPointer<MessageComposer> m_composer;
    int m_sent;
    std::function<void(QDialog *)> m_act;
    std::function<bool()> m_ready;
    QTimer m_timer;
    bool m_acted = false;
};

// A main window with its composer hosted on the text page, as a user opens
// it; the window doesn't end the test application when it closes.
struct HostedComposer
{
    HostedComposer()
    {
        register_composer_views();
        window.setQuitOnClose(false);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the main window was not shown");
        window.openHostedForm(ViewSms);
        composer = window.viewPanel()->findChild<MessageComposer *>();
    }
    DataModule dm;
    MainWindow window;
    QPointer<MessageComposer> composer;
};

} // namespace

class TestComposerSend : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<qtest::StandinFolder> m_folder;

    // The accounts of both services; `password` the Surem password, `xid`
    // the Xroshot account.
    void writeSettings(int mode, const QByteArray &password = "pw1", const QByteArray &xid = "xr01",
                       const qtest::TempProgramFolder *folder = nullptr, int xroshotWaitSeconds = 1)
    {
        QVERIFY((folder ? *folder : m_folder->folder())
                    .writeFile(QStringLiteral("system/smsclient.ini"),
                               "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=" + QByteArray::number(mode) + "\r\nXID="
                                   + xid + "\r\nXPWD=xpw\r\nXID_SUREM=coop01\r\nXPWD_SUREM=" + password
                                   + "\r\nRTEL1=02-123-4567\r\nXROSHOT_WAIT_SECONDS="
                                   + QByteArray::number(xroshotWaitSeconds) + "\r\n"));
    }

    std::unique_ptr<MessageComposer> composer(ComposerPage page) { return qtest::open_composer(page); }

    // The script of the service the mode sends through (1 Surem, else Xroshot).
    void setServiceScript(int mode, QJsonObject script)
    {
        if (mode == 1) {
            QVERIFY(m_folder->setScript("surem", suremScript(100000, script)));
        } else {
            script.insert(QStringLiteral("accounts"), QJsonObject{{"xr01", "xpw"}});
            QVERIFY(m_folder->setScript("xroshot", script));
        }
    }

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
        waitForSendEnd(c);
        return seen;
    }

    // A send may go on after its button returned (its answers awaited on a
    // thread): it has ended when the composer sends no more.
    static void waitForSendEnd(MessageComposer &c)
    {
        QVERIFY2(QTest::qWaitFor([&c] { return !c.isSending(); }, 60000), "the send did not end");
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
        QFile::remove(m_folder->filePath(QStringLiteral("standin_waiting.log")));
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

    // A callback number the service refuses ends the send with the callback
    // notice; the recipients after it, never tried, count as failed, so that
    // sent and failed still make every recipient, in the counters and the log.
    void callbackRefusedKeepsTotals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("bytes"); // of the text
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("sendCall");
        QTest::addColumn<int>("tried"); // recipients handed to the service
        QTest::addColumn<int>("sent");
        const QJsonObject third{{"recipient_codes", QJsonObject{{"01010000003", 220}}}};
        QTest::newRow("surem short, refused on the third") << 1 << 20 << third << "SMSSend" << 3 << 2;
        QTest::newRow("surem long, refused on the third") << 1 << 95 << third << "MMSSendDongbo" << 3 << 2;
        QTest::newRow("xroshot, refused on the second request")
            << 2 << 20
            << QJsonObject{{"answers", QJsonObject{{"2", QJsonObject{{"code", -1}, {"text", "등록되지 않은 회신번호입니다."}}}}}}
            << "submit" << 2 << 1;
    }
    void callbackRefusedKeepsTotals()
    {
        QFETCH(int, mode);
        QFETCH(int, bytes);
        QFETCH(QJsonObject, script);
        QFETCH(QString, sendCall);
        QFETCH(int, tried);
        QFETCH(int, sent);
        writeSettings(mode);
        setServiceScript(mode, script);
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 5);
        // The placeholder sends one recipient a request through Xroshot.
        setText(*c, QStringLiteral("{받는분}님") + QString(bytes - 4, QLatin1Char('a')));
        const SendSeen seen = send(*c);
        QVERIFY(seen.callbackNotice);
        QVERIFY(seen.totals.isEmpty());
        const char *service = mode == 1 ? "surem" : "xroshot";
        QCOMPARE(m_folder->calls(service, sendCall).size(), tried);
        QCOMPARE(c->message().successes, sent);
        QCOMPARE(c->message().failures, 5 - sent);
        const QString log = c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))->toPlainText();
        QVERIFY2(log.contains(QStringLiteral("보내지 않은 %1 명은 전송실패로 셉니다").arg(5 - tried)), qPrintable(log));
        if (sendCall == QLatin1String("SMSSend")) {
            QVERIFY(log.startsWith(QStringLiteral("fail no: 1,  error num: 220\n")));
            QVERIFY2(log.contains(QStringLiteral("성공:     2 개,   실패:     3 개 \n 마지막 전송 : 010)1000-0002   ( 회원2 )")),
                     qPrintable(log));
        } else if (sendCall == QLatin1String("MMSSendDongbo")) {
            QVERIFY2(log.contains(QStringLiteral("성공:     2 개,   실패:     3 개")), qPrintable(log));
        }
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
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1")}));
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
        bool closed = true;
        bool sendEnabled = true;
        // Once the engine runs: its progress window is up.
        WhileSending probe(c.get(), 0, [&](QDialog *) {
            sendEnabled = sbSend->isEnabled() || c->findChild<QPushButton *>(QStringLiteral("sbResult"))->isEnabled();
            c->sbSendClick(); // a second send: refused
            closed = c->close();
            c->findChild<QPushButton *>(QStringLiteral("bcmdClose"))->click();
        });
        probe.start();
        const SendSeen seen = send(*c);
        probe.stop();
        QVERIFY(probe.acted());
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

    // The progress window closed while a send runs (its close box or Esc):
    // it asks whether to stop; Yes ends the send after the recipient being
    // sent, the others counted failed and logged; No lets it run to the end.
    // The window stays until the send ends.
    void progressClosedMidSend_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("longText");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("stop");
        QTest::newRow("surem short, close box, stop") << 1 << false << false << true;
        QTest::newRow("surem long, escape, stop") << 1 << true << true << true;
        QTest::newRow("xroshot, escape, stop") << 2 << false << true << true;
        QTest::newRow("surem short, escape, go on") << 1 << false << true << false;
        QTest::newRow("xroshot, close box, go on") << 2 << false << false << false;
    }
    void progressClosedMidSend()
    {
        QFETCH(int, mode);
        QFETCH(bool, longText);
        QFETCH(bool, escape);
        QFETCH(bool, stop);
        writeSettings(mode);
        QVERIFY(m_folder->setScript("surem", suremScript(100000, {{"delay_ms", 100}})));
        QVERIFY(m_folder->setScript(
            "xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}, {"delay_ms", 100}}));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 4);
        // The placeholder makes the Xroshot road send one recipient a request.
        setText(*c,
                QStringLiteral("{받는분}님 총회 안내입니다") + QString(longText ? 80 : 0, QLatin1Char('.')));
        QPointer<QWidget> progress;
        bool stayed = false;
        WhileSending probe(c.get(), 1, [&](QDialog *window) {
            progress = window;
            dialogs::set_next_answer(stop ? QMessageBox::Yes : QMessageBox::No);
            if (escape)
                QTest::keyClick(window, Qt::Key_Escape);
            else
                window->close();
            QCoreApplication::processEvents();
            stayed = progress && progress->isVisible();
        });
        probe.start();
        const SendSeen seen = send(*c);
        probe.stop();
        QVERIFY(probe.acted());
        QVERIFY(stayed);
        QCOMPARE(dialogs::messages().value(0),
                 QStringLiteral("발송을 중지할까요?\n지금 보내고 있는 수신자까지 보내고 중지합니다."));
        const int sent = mode == 2  ? int(m_folder->calls("xroshot", QStringLiteral("submit")).size())
                         : longText ? int(m_folder->calls("surem", QStringLiteral("MMSSendDongbo")).size())
                                    : int(m_folder->calls("surem", QStringLiteral("SMSSend")).size());
        const QString log = c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))->toPlainText();
        if (stop) {
            QVERIFY2(sent >= 1 && sent < 4, qPrintable(QString::number(sent)));
            QCOMPARE(seen.totals,
                     (QStringList{QStringLiteral("4"), QString::number(sent), QString::number(4 - sent)}));
            QVERIFY2(log.contains(
                         QStringLiteral("발송 중지 : 보내지 않은 %1 명은 전송실패로 셉니다").arg(4 - sent)),
                     qPrintable(log));
        } else {
            QCOMPARE(sent, 4);
            QCOMPARE(seen.totals,
                     (QStringList{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("0")}));
            QVERIFY(!log.contains(QStringLiteral("발송 중지")));
        }
        // Gone with the send's end; the composer stays and sends again.
        QTRY_VERIFY(!progress);
        QVERIFY(!c->isSending());
        QVERIFY(c->findChild<QPushButton *>(QStringLiteral("sbSend"))->isEnabled());
    }

    // While one composer sends through Xroshot, nothing else reaches a
    // service: in it and in a second composer the send, result and service
    // buttons and the whole settings page are off, and so is the main
    // window's messaging-settings item; the second composer's service page
    // asked for anyway does nothing. The send keeps its log-in and its
    // responses to the end; afterwards everything is on again.
    void serviceHeldDuringSend()
    {
        writeSettings(2);
        QVERIFY(m_folder->setScript(
            "xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}, {"delay_ms", 150}}));
        register_composer_views();
        DataModule dm;
        MainWindow window;
        window.setQuitOnClose(false);
        window.setCloseWithoutAsking(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction *menuItem = window.menuAction(QStringLiteral("nnSmsconfig"));
        QVERIFY(menuItem && menuItem->isEnabled());

        auto sender = composer(ComposerPage::Sms);
        auto other = composer(ComposerPage::Fax);
        addRecipients(*sender, 3);
        setText(*sender, QStringLiteral("{받는분}님 총회 안내입니다"));
        const char *serviceButtons[]
            = {"sbSend",       "sbSend1",    "sbSendfax",       "sbResult",     "sbResult1", "sbResult2",
               "sbGetfaxinfo", "sbShow_web", "sbShow_webimage", "sbSeekcharge", "sbCharge"};
        // Every service control of a composer, with whether it is on.
        auto serviceControls = [&](MessageComposer &c) {
            QStringList on;
            for (const char *name : serviceButtons) {
                auto *b = c.findChild<QPushButton *>(QLatin1String(name));
                if (!b)
                    on << QStringLiteral("missing %1").arg(QLatin1String(name));
                else if (b->isEnabled())
                    on << QLatin1String(name);
            }
            QWidget *settingsPage = c.pcSms()->widget(int(ComposerPage::Config));
            for (QAbstractButton *b : settingsPage->findChildren<QAbstractButton *>())
                if (b->isEnabled())
                    on << b->objectName();
            return on;
        };
        QStringList onDuringSend;
        bool menuOnDuringSend = true;
        WhileSending probe(sender.get(), 0, [&](QDialog *) {
            onDuringSend = serviceControls(*sender) + serviceControls(*other);
            menuOnDuringSend = menuItem->isEnabled();
            // Reached another way than by the buttons: nothing happens.
            other->sbFaxClick();
            other->sbSendClick();
            other->sbResultClick();
            other->sbGetJangumClick();
        });
        probe.start();
        const SendSeen seen = send(*sender);
        probe.stop();
        QVERIFY(probe.acted());
        QVERIFY2(onDuringSend.isEmpty(), qPrintable(onDuringSend.join(u' ')));
        QVERIFY(!menuOnDuringSend);
        QStringList calls = fns("xroshot");
        calls.removeAll(QStringLiteral("delivered"));
        QCOMPARE(calls, (QStringList{"login", "set_callback", "set_callback", "submit", "submit", "submit",
                                     "logout"}));
        QVERIFY(fns("surem").isEmpty());
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("0")}));

        QVERIFY(serviceControls(*sender).size() > 10);
        QVERIFY(serviceControls(*other).contains(QStringLiteral("sbGetfaxinfo")));
        QVERIFY(menuItem->isEnabled());
    }

    // The main window closed while its composer sends, after its first
    // recipient: the exit question is asked once (the progress window
    // doesn't ask again), the send stops between recipients, its totals are
    // shown and its log holds every recipient; only then does the window
    // close, with its closing steps after the send. Closed by the close
    // message (a sibling program, the session's end) nobody is asked and no
    // totals wait for an answer.
    void mainWindowClosedDuringSend_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("asked");
        QTest::newRow("surem") << 1 << true;
        QTest::newRow("xroshot") << 2 << true;
        QTest::newRow("surem, close message") << 1 << false;
        QTest::newRow("xroshot, close message") << 2 << false;
    }
    void mainWindowClosedDuringSend()
    {
        QFETCH(int, mode);
        QFETCH(bool, asked);
        writeSettings(mode);
        // The first recipient goes at once; the service holds the second
        // until the close has been asked (at most 30 s): the window's
        // thread sees the send under way however slowly it runs, and the
        // close comes between recipients, never after the last.
        const QString goAhead = m_folder->filePath(QStringLiteral("close_asked"));
        QFile::remove(goAhead);
        const char *held = mode == 1 ? "delay_ms" : "hang_ms";
        setServiceScript(mode, {{QLatin1String(held), 30000},
                                {QLatin1String(held) + QStringLiteral("_from"), 2},
                                {QLatin1String(held) + QStringLiteral("_until"), goAhead}});
        HostedComposer hosted;
        MainWindow &window = hosted.window;
        const QPointer<MessageComposer> c = hosted.composer;
        QVERIFY(c);
        addRecipients(*c, 4);
        setText(*c, QStringLiteral("{받는분}님 총회 안내입니다"));

        // What the send had done when the closing steps ran.
        bool sendingAtClose = true;
        QString logAtClose;
        auto steps = qScopeGuard([] { clear_main_window_steps(); });
        register_main_window_step(CloseStopTelephony, [&](MainWindow &) {
            sendingAtClose = c && c->isSending();
            logAtClose = c ? c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))->toPlainText() : QString();
        });

        int exitQuestions = 0;
        QStringList totals;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            const QString name = w->objectName();
            if (name == QLatin1String("frmSms_mms_check")) {
                w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
            } else if (name == QLatin1String("frmExit_program")) {
                ++exitQuestions;
                w->findChild<QPushButton *>(QStringLiteral("bcmdExit"))->click();
            } else if (name == QLatin1String("frmSmsSendResult")) {
                for (const char *label : {"labTotal", "labSend_true", "labSend_false"})
                    totals << w->findChild<QLabel *>(QLatin1String(label))->text();
                qobject_cast<QDialog *>(w)->reject();
            }
        });
        WhileSending probe(c, 1, [&](QDialog *) {
            if (asked)
                window.close();
            else
                window.dispatch(MessageClose);
            QFile f(goAhead);
            QVERIFY(f.open(QIODevice::WriteOnly));
        });
        probe.start();
        c->findChild<QPushButton *>(QStringLiteral("sbSend"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);
        probe.stop();
        QVERIFY(probe.acted());
        QCOMPARE(exitQuestions, asked ? 1 : 0);
        QVERIFY2(!dialogs::messages().contains(
                     QStringLiteral("발송을 중지할까요?\n지금 보내고 있는 수신자까지 보내고 중지합니다.")),
                 qPrintable(dialogs::messages().join(u'\n')));
        // Stopped between recipients: those not sent counted failed.
        const int sent = mode == 1 ? int(m_folder->calls("surem", QStringLiteral("SMSSend")).size())
                                   : int(m_folder->calls("xroshot", QStringLiteral("submit")).size());
        QVERIFY2(sent >= 1 && sent < 4, qPrintable(QString::number(sent)));
        if (asked)
            QCOMPARE(totals, (QStringList{QStringLiteral("4"), QString::number(sent), QString::number(4 - sent)}));
        else
            QVERIFY(totals.isEmpty());
        QVERIFY(!sendingAtClose);
        QVERIFY2(logAtClose.contains(QStringLiteral("발송 중지 : 보내지 않은 %1 명은 전송실패로 셉니다").arg(4 - sent)),
                 qPrintable(logAtClose));
        if (mode == 1)
            QVERIFY2(logAtClose.contains(QStringLiteral("성공: %1 개,   실패: %2 개").arg(sent, 5).arg(4 - sent, 5)),
                     qPrintable(logAtClose));
    }

    // While the hosted composer sends, the home page button leaves it where
    // it is and opens no browser view beside it; once the send has ended the
    // button works again.
    void browserHeldBesideSendingComposer()
    {
        qputenv("QUORVIC_BROWSER_ENGINE", QFile::encodeName(m_folder->filePath(QStringLiteral("no-engine.so"))));
        writeSettings(1);
        QVERIFY(m_folder->setScript("surem", suremScript(100000, {{"delay_ms", 150}})));
        HostedComposer hosted;
        MainWindow &window = hosted.window;
        window.setCloseWithoutAsking(true);
        const QPointer<MessageComposer> c = hosted.composer;
        QVERIFY(c);
        addRecipients(*c, 3);
        setText(*c, QStringLiteral("총회 안내입니다"));
        QStringList viewsDuringSend;
        WhileSending probe(c, 0, [&](QDialog *) {
            window.findChild<QToolButton *>(QStringLiteral("tbMainbrowse"))->click();
            for (QWidget *v : window.hostedViews())
                viewsDuringSend << v->objectName();
            for (QWidget *v : window.viewPanel()->findChildren<QWidget *>(QStringLiteral("frmMainBrowse")))
                viewsDuringSend << v->objectName();
        });
        probe.start();
        const SendSeen seen = send(*c);
        probe.stop();
        QVERIFY(probe.acted());
        QCOMPARE(viewsDuringSend, QStringList{QStringLiteral("frmSmsMain")});
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("0")}));

        window.findChild<QToolButton *>(QStringLiteral("tbMainbrowse"))->click();
        QTRY_VERIFY(!c);
        QStringList after;
        for (QWidget *v : window.hostedViews())
            after << v->objectName();
        QCOMPARE(after, QStringList{QStringLiteral("frmMainBrowse")});
    }

    // A stop asked while a request's answer is pending is taken at once, the
    // window working meanwhile; the answer that comes afterwards is counted
    // for its request, and the recipients not sent as failed.
    void xroshotStopAnsweredWithinASecond()
    {
        writeSettings(2, "pw1", "xr01", nullptr, 20);
        // An answer that comes within the stop's grace.
        QVERIFY(m_folder->setScript(
            "xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}, {"delay_ms", 1200}}));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 3);
        setText(*c, QStringLiteral("{받는분}님 총회 안내입니다"));
        QElapsedTimer sinceShown;
        qint64 stopTakenAt = -1;
        qsizetype answersAtStop = -1;
        QString stopText;
        WhileSending probe(c.get(), 0, [&](QDialog *progress) {
            sinceShown.start();
            QPointer<QDialog> window(progress);
            QTimer::singleShot(300, this, [&, window] {
                if (!window)
                    return;
                dialogs::set_next_answer(QMessageBox::Yes);
                window->close();
                stopTakenAt = sinceShown.elapsed();
                answersAtStop = m_folder->calls("xroshot", QStringLiteral("delivered")).size();
                stopText = window->findChild<QLabel *>(QStringLiteral("labCallback"))->text();
            });
        });
        probe.start();
        const SendSeen seen = send(*c);
        probe.stop();
        QVERIFY(probe.acted());
        QVERIFY2(stopTakenAt >= 0 && stopTakenAt < 1000, qPrintable(QString::number(stopTakenAt)));
        QCOMPARE(answersAtStop, 0);
        QCOMPARE(stopText, QStringLiteral("발송을 중지하는 중입니다 ..."));
        QCOMPARE(m_folder->calls("xroshot", QStringLiteral("submit")).size(), 1);
        QCOMPARE(c->message().responses, 1);
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
        const QString log = c->findChild<QPlainTextEdit *>(QStringLiteral("mmLog"))->toPlainText();
        QVERIFY2(log.contains(QStringLiteral("발송 중지 : 보내지 않은 2 명은 전송실패로 셉니다")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("응답없음")), qPrintable(log));
    }

    // A stop whose call never comes back in time (the service hangs): the
    // send ends as the user sees it within seconds of the progress window's
    // close box (Yes), its totals saying it was stopped and what is unknown;
    // the call is left to its thread. The service stays held until that call
    // returns: a composer opened meanwhile is refused a send, a balance check
    // or a service page on it, and told why. Once the call has returned the
    // same send goes through.
    void stoppedCallHoldsItsService_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("surem") << 1;
        QTest::newRow("xroshot") << 2;
    }
    void stoppedCallHoldsItsService()
    {
        QFETCH(int, mode);
        const bool surem = mode == 1;
        writeSettings(mode);
        // Every Surem call, or the Xroshot log-in and hand-over, takes 6 s.
        if (surem)
            QVERIFY(m_folder->setScript("surem", suremScript(100000, {{"delay_ms", 6000}})));
        else
            setServiceScript(mode, {{"hang_ms", 6000}});
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 3);
        setText(*c, QStringLiteral("{받는분}님 총회 안내입니다"));
        QElapsedTimer sinceStop;
        // Stopped once the library is in its call.
        WhileSending probe(
            c.get(), 0,
            [&](QDialog *progress) {
                dialogs::set_next_answer(QMessageBox::Yes);
                QVERIFY(!qtest::close_by_window_system(progress));
                sinceStop.start();
            },
            [this] { return QFileInfo::exists(m_folder->filePath(QStringLiteral("standin_waiting.log"))); });
        probe.start();
        QString note;
        qtest::ModalAnswerer totals([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmSmsSendResult"))
                note = w->findChild<QLabel *>(QStringLiteral("labStopped"))->text();
        });
        const SendSeen seen = send(*c);
        probe.stop();
        QVERIFY(probe.acted());
        const qint64 took = sinceStop.elapsed();
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("3")}));
        QVERIFY2(note.startsWith(QStringLiteral("발송을 중지했습니다. 보내지 않은 수신자는 발송 기록 파일")), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("그 응답이 올 때까지 이 서비스로는 보낼 수 없으니 잠시 후 다시 보내 주세요.")),
                 qPrintable(note));
        const QString sendLog = QString::fromUtf8(m_folder->readFile(QStringLiteral("Log/send_log.txt")));
        QVERIFY2(sendLog.contains(QStringLiteral("사용자가 발송 중지")), qPrintable(sendLog));
        QVERIFY2(sendLog.contains(QStringLiteral("총 3 명 : 성공 0 / 실패 3")), qPrintable(sendLog));

        // The user closes that composer and opens another.
        QPointer<MessageComposer> first(c.release());
        QVERIFY(qtest::close_by_window_system(first));
        QTRY_VERIFY(!first);
        auto again = composer(ComposerPage::Sms);
        addRecipients(*again, 3);
        setText(*again, QStringLiteral("{받는분}님 총회 안내입니다"));
        const qsizetype callsBefore = m_folder->calls(surem ? "surem" : "xroshot").size();
        const MessagingService service = surem ? MessagingService::Surem : MessagingService::Xroshot;
        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Ok);
        const SendSeen refused = send(*again);
        QVERIFY(refused.totals.isEmpty());
        dialogs::set_next_answer(QMessageBox::Ok);
        if (surem)
            again->findChild<QPushButton *>(QStringLiteral("sbGetJangum"))->click();
        else
            again->findChild<QPushButton *>(QStringLiteral("sbUserinfo"))->click();
        QCOMPARE(dialogs::messages(), (QStringList{SendActivity::heldText(service), SendActivity::heldText(service)}));
        QVERIFY(SendActivity::heldText(service).endsWith(QStringLiteral("잠시 후 다시 해 주세요.")));
        QCOMPARE(m_folder->calls(surem ? "surem" : "xroshot").size(), callsBefore);
        // The controls stay on: a click is what tells why.
        QVERIFY(again->findChild<QPushButton *>(QStringLiteral("sbSend"))->isEnabled());

        // Once the left call has returned (and its send ended on the
        // library's side), the same send goes through, alone in the library.
        QTRY_VERIFY_WITH_TIMEOUT(!SendActivity::isHeld(service), 20000);
        if (surem)
            QVERIFY(m_folder->setScript("surem", suremScript(100000)));
        else
            setServiceScript(mode, {});
        dialogs::reset();
        const SendSeen sent = send(*again);
        QCOMPARE(sent.totals, (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("0")}));
        QVERIFY(dialogs::messages().isEmpty());
        for (const QJsonObject &call : m_folder->calls(surem ? "surem" : "xroshot"))
            QVERIFY(!call.value(QStringLiteral("overlap")).toBool());
    }

    // A composer closed while its service page logs in (a slow log-in): the
    // call is not waited for, but the service stays held until it returns;
    // a composer opened meanwhile is told why it can't send, and once the
    // old call has logged out the new send logs in and goes whole.
    void closedDuringAServicePageLogIn()
    {
        writeSettings(2);
        setServiceScript(2, {{"hang_ms", 4000}});
        QPointer<MessageComposer> first(composer(ComposerPage::Sms).release());
        first->findChild<QPushButton *>(QStringLiteral("sbUserinfo"))->click();
        QTRY_VERIFY(QFileInfo::exists(m_folder->filePath(QStringLiteral("standin_waiting.log"))));
        QVERIFY(qtest::close_by_window_system(first));
        QTRY_VERIFY(!first);

        auto again = composer(ComposerPage::Sms);
        addRecipients(*again, 2);
        setText(*again, QStringLiteral("{받는분}님 총회 안내입니다"));
        dialogs::set_next_answer(QMessageBox::Ok);
        const SendSeen refused = send(*again);
        QVERIFY(refused.totals.isEmpty());
        QCOMPARE(dialogs::messages(), QStringList{SendActivity::heldText(MessagingService::Xroshot)});

        QVERIFY(!fns("xroshot").contains(QStringLiteral("submit")));

        QTRY_VERIFY_WITH_TIMEOUT(!SendActivity::isHeld(MessagingService::Xroshot), 20000);
        QVERIFY(fns("xroshot").contains(QStringLiteral("logout")));
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}}));
        const SendSeen sent = send(*again);
        QCOMPARE(sent.totals, (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0")}));
        QStringList calls = fns("xroshot");
        calls.removeAll(QStringLiteral("delivered"));
        calls.removeAll(QStringLiteral("set_callback"));
        QCOMPARE(calls, (QStringList{"login", "submit", "submit", "logout"}));
    }

    // A close that reaches the composer while its totals are open (the
    // close box is blocked by the modal totals; a view switch closes
    // anyway): the composer stays until the totals have been answered, and
    // nothing is freed under them; afterwards it closes.
    void closeDuringTheTotals()
    {
        writeSettings(1);
        QPointer<MessageComposer> c(composer(ComposerPage::Sms).release());
        addRecipients(*c, 2);
        setText(*c, QStringLiteral("총회 안내입니다"));
        bool boxRefused = false;
        bool closeRefused = false;
        QStringList totals;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmSms_mms_check")) {
                w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
            } else if (w->objectName() == QLatin1String("frmSmsSendResult")) {
                QPointer<QWidget> dialog(w);
                boxRefused = !qtest::close_by_window_system(c);
                closeRefused = c && !c->close();
                // Deferred deletes run in this loop: a composer freed now
                // would take the totals with it.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (!c || !dialog)
                    return;
                for (const char *label : {"labTotal", "labSend_true", "labSend_false"})
                    totals << dialog->findChild<QLabel *>(QLatin1String(label))->text();
                qobject_cast<QDialog *>(dialog.data())->reject();
            }
        });
        c->findChild<QPushButton *>(QStringLiteral("sbSend"))->click();
        QTRY_VERIFY(!totals.isEmpty() || !c);
        QVERIFY(c);
        QVERIFY(boxRefused);
        QVERIFY(closeRefused);
        QCOMPARE(totals, (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0")}));
        QTRY_VERIFY(!c->isSending());
        QVERIFY(qtest::close_by_window_system(c));
        QTRY_VERIFY(!c);
    }

    // The free composer's own close box during a send asks whether to stop
    // it; No leaves the send and the window; Yes stops the send, whose
    // totals show, and the window closes once they are answered.
    void composerClosedDuringASend_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("stop");
        QTest::newRow("surem, no") << 1 << false;
        QTest::newRow("surem, yes") << 1 << true;
        QTest::newRow("xroshot, yes") << 2 << true;
    }
    void composerClosedDuringASend()
    {
        QFETCH(int, mode);
        QFETCH(bool, stop);
        writeSettings(mode);
        setServiceScript(mode, {{"delay_ms", 300}});
        QPointer<MessageComposer> c(composer(ComposerPage::Sms).release());
        addRecipients(*c, 4);
        setText(*c, QStringLiteral("{받는분}님 총회 안내입니다"));
        bool accepted = true;
        WhileSending probe(c, 1, [&](QDialog *) {
            dialogs::set_next_answer(stop ? QMessageBox::Yes : QMessageBox::No);
            accepted = qtest::close_by_window_system(c);
        });
        probe.start();
        QStringList totals;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmSms_mms_check")) {
                w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
            } else if (w->objectName() == QLatin1String("frmSmsSendResult")) {
                for (const char *label : {"labTotal", "labSend_true", "labSend_false"})
                    totals << w->findChild<QLabel *>(QLatin1String(label))->text();
                qobject_cast<QDialog *>(w)->reject();
            }
        });
        c->findChild<QPushButton *>(QStringLiteral("sbSend"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!totals.isEmpty(), 30000);
        probe.stop();
        QVERIFY(probe.acted());
        QVERIFY(!accepted);
        QCOMPARE(dialogs::messages().value(0), QStringLiteral("문자를 보내는 중입니다.\n발송을 중지하고 창을 닫을까요?"));
        const int sent = totals.value(1).toInt();
        if (stop) {
            QVERIFY2(sent >= 1 && sent < 4, qPrintable(totals.join(u' ')));
            QTRY_VERIFY(!c);
        } else {
            QCOMPARE(totals, (QStringList{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("0")}));
            QTRY_VERIFY(!c->isSending());
            QVERIFY(c->isVisible());
            delete c.data();
        }
    }

    // The free composer's close question during a send names the kind of
    // send under way, as its progress window does; No leaves the send.
    void closeQuestionNamesTheSend_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("sending");
        const QString text = QStringLiteral("문자를 보내는 중입니다.");
        QTest::newRow("text, surem") << 1 << int(ComposerPage::Sms) << text;
        QTest::newRow("text, xroshot") << 2 << int(ComposerPage::Sms) << text;
        QTest::newRow("voice") << 2 << int(ComposerPage::Voice) << QStringLiteral("음성 메시지를 보내는 중입니다.");
        QTest::newRow("fax") << 2 << int(ComposerPage::Fax) << QStringLiteral("팩스를 보내는 중입니다.");
    }
    void closeQuestionNamesTheSend()
    {
        QFETCH(int, mode);
        QFETCH(int, page);
        QFETCH(QString, sending);
        writeSettings(mode);
        setServiceScript(mode, {{"delay_ms", 300}});
        QPointer<MessageComposer> c(composer(ComposerPage(page)).release());
        const char *button = "sbSend";
        if (page == int(ComposerPage::Voice)) {
            addRecipients(*c, 2);
            setText(*c, QStringLiteral("{받는분}님, 총회에 오시면 1번을 누르세요"), "mmData1");
            c->findChild<QLineEdit *>(QStringLiteral("edTitle1"))->setText(QStringLiteral("참석 조사"));
            button = "sbSend1";
        } else if (page == int(ComposerPage::Fax)) {
            c->addFaxRecipient(QStringLiteral("사무국"), QStringLiteral("02-555-0101"), false);
            c->addFaxRecipient(QStringLiteral("지원센터"), QStringLiteral("02-555-0102"), false);
            c->findChild<QCheckBox *>(QStringLiteral("cbCover"))->click();
            c->findChild<QLineEdit *>(QStringLiteral("edSendName"))->setText(QStringLiteral("한빛협동조합 사무국"));
            c->findChild<QLineEdit *>(QStringLiteral("edSendTitle"))->setText(QStringLiteral("총회 자료 송부"));
            button = "sbSendfax";
        } else {
            addRecipients(*c, 4);
            setText(*c, QStringLiteral("{받는분}님 총회 안내입니다"));
        }
        bool accepted = true;
        WhileSending probe(c, 0, [&](QDialog *) {
            dialogs::set_next_answer(QMessageBox::No);
            accepted = qtest::close_by_window_system(c);
        });
        probe.start();
        const SendSeen seen = send(*c, button);
        probe.stop();
        QVERIFY(probe.acted());
        QVERIFY(!accepted);
        QCOMPARE(dialogs::messages().value(0), sending + QStringLiteral("\n발송을 중지하고 창을 닫을까요?"));
        QVERIFY(!seen.totals.isEmpty());
        QVERIFY(c);
        QVERIFY(c->isVisible());
        delete c.data();
    }

    // One session of the Surem account at a time: an automatic message asked
    // for while the composer sends goes after the send, once; a composer send
    // started while an automatic message goes waits for it.
    void autoMessageAndComposerTakeTurns_data()
    {
        QTest::addColumn<bool>("autoFirst");
        QTest::newRow("automatic message during a send") << false;
        QTest::newRow("send during an automatic message") << true;
    }
    void autoMessageAndComposerTakeTurns()
    {
        QFETCH(bool, autoFirst);
        writeSettings(1);
        QVERIFY(m_folder->setScript("surem", suremScript(100000, {{"delay_ms", 150}})));
        DataModule dm; // the automatic messages' queue lives in it
        const MessagingSettings automatic = automaticMessageSettings();
        const QString caller = QStringLiteral("010-2345-6789");

        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 2);
        setText(*c, QStringLiteral("총회 안내입니다"));
        WhileSending probe(c.get(), 0, [&](QDialog *) { send_ring_message(automatic, caller); });
        if (autoFirst) {
            send_ring_message(automatic, caller);
            // The automatic message is on its way (logged in) when the send starts.
            QTRY_COMPARE_WITH_TIMEOUT(m_folder->calls("surem", QStringLiteral("UserLogin")).size(), 1, 20000);
        } else {
            probe.start();
        }
        const SendSeen seen = send(*c);
        probe.stop();
        QVERIFY(autoFirst || probe.acted());
        QCOMPARE(seen.totals, (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0")}));
        QTRY_COMPARE_WITH_TIMEOUT(AutoMessageQueue::instance()->pending(), 0, 30000);

        const QStringList composerCalls{"UserCashCheck", "UserLogin", "SMSConnect", "SMSSend", "SMSSend", "SMSClose"};
        const QStringList automaticCalls{"UserLogin", "SMSConnect", "SMSSend", "SMSClose"};
        QCOMPARE(fns("surem"), autoFirst ? automaticCalls + composerCalls : composerCalls + automaticCalls);
        QStringList sentTo;
        for (const QJsonObject &call : m_folder->calls("surem", QStringLiteral("SMSSend"))) {
            QStringList groups;
            for (const QJsonValue &g : call.value(QStringLiteral("numbers")).toArray())
                groups << g.toString();
            sentTo << groups.join(u'-');
            QVERIFY(!call.value(QStringLiteral("overlap")).toBool());
        }
        QCOMPARE(sentTo.count(QStringLiteral("010-2345-6789")), 1);
    }

    // An automatic message that doesn't end within the composer's bounded
    // wait (a service that hangs): the send says why and starts nothing; the
    // automatic message still goes.
    void composerGivesUpOnAStuckAutomaticMessage()
    {
        writeSettings(1);
        QVERIFY(m_folder->setScript("surem", suremScript(100000, {{"delay_ms", 4500}})));
        DataModule dm;
        send_ring_message(automaticMessageSettings(), QStringLiteral("010-2345-6789"));
        QTRY_VERIFY_WITH_TIMEOUT(AutoMessageQueue::instance()->pending() == 1, 5000);
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 1);
        setText(*c, QStringLiteral("총회 안내입니다"));
        dialogs::set_next_answer(QMessageBox::Ok);
        QElapsedTimer waited;
        waited.start();
        const SendSeen seen = send(*c);
        QVERIFY2(waited.elapsed() >= 9900, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("자동 알림 문자를 보내는 중입니다.\n잠시 후 다시 보내 주세요.")});
        QVERIFY(seen.totals.isEmpty());
        QVERIFY(c->findChild<QPushButton *>(QStringLiteral("sbSend"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(AutoMessageQueue::instance()->pending(), 0, 30000);
        QCOMPARE(fns("surem"), (QStringList{"UserLogin", "SMSConnect", "SMSSend", "SMSClose"}));
    }

    // ------------------------------------------------------------ the totals

    // Every recipient is counted once: sent, or failed (a number refused
    // before sending, a request the library refused or never answered), so
    // that sent and failed make the total. On one long-message connection
    // the first and last flags go on the first and last recipient sent.
    void everyRecipientCounted_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<int>("bytes"); // of the text
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QJsonObject>("script"); // added to the service's
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("flags"); // first and last flag of each long message sent
        const QString tooLong = QStringLiteral("01012345678901");
        const QString a = QStringLiteral("010-1000-0001"), b = QStringLiteral("010-1000-0002"),
                      c = QStringLiteral("010-1000-0003");
        QTest::newRow("surem short, a number refused before sending")
            << 1 << QStringList{a, tooLong, b} << 20 << false << QJsonObject() << QStringList{"3", "2", "1"}
            << "";
        QTest::newRow("surem long, the first number refused")
            << 1 << QStringList{tooLong, a, b} << 95 << false << QJsonObject() << QStringList{"3", "2", "1"}
            << "10 01";
        QTest::newRow("surem long, the last number refused")
            << 1 << QStringList{a, b, tooLong} << 95 << false << QJsonObject() << QStringList{"3", "2", "1"}
            << "10 01";
        QTest::newRow("surem picture, refused before and by the service")
            << 1 << QStringList{a, tooLong, b, c} << 20 << true
            << QJsonObject{{"recipient_codes", QJsonObject{{"01010000002", 90}}}}
            << QStringList{"4", "2", "2"} << "10 00 01";
        QTest::newRow("xroshot, a request refused")
            << 2 << QStringList{a, b, c} << 20 << false << QJsonObject{{"refuse", QJsonArray{2}}}
            << QStringList{"3", "2", "1"} << "";
        QTest::newRow("xroshot, a request never answered")
            << 2 << QStringList{a, b, c} << 20 << false << QJsonObject{{"lose", QJsonArray{1}}}
            << QStringList{"3", "2", "1"} << "";
    }
    void everyRecipientCounted()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, numbers);
        QFETCH(int, bytes);
        QFETCH(bool, picture);
        QFETCH(QJsonObject, script);
        QFETCH(QStringList, totals);
        QFETCH(QString, flags);
        writeSettings(mode);
        setServiceScript(mode, script);
        auto c = composer(ComposerPage::Sms);
        for (int i = 0; i < numbers.size(); ++i)
            c->addRecipient(QStringLiteral("회원%1").arg(i + 1), numbers.at(i), true);
        QCOMPARE(c->recipientList(ComposerPage::Sms)->count(), numbers.size());
        // The placeholder sends one recipient a request through Xroshot.
        setText(*c, QStringLiteral("{받는분}님") + QString(bytes - 4, QLatin1Char('a')));
        if (picture) {
            QVERIFY(m_folder->writeFile(QStringLiteral("pic.jpg"), QByteArray(2000, 'j')));
            c->findChild<QLabel *>(QStringLiteral("labJpg"))
                ->setText(m_folder->filePath(QStringLiteral("pic.jpg")));
        }
        const SendSeen seen = send(*c);
        QCOMPARE(seen.totals, totals);
        QStringList sentFlags;
        for (const QJsonObject &call : m_folder->calls("surem", QStringLiteral("MMSSendDongbo")))
            sentFlags
                << QStringLiteral("%1%2").arg(call.value("first").toInt()).arg(call.value("last").toInt());
        QCOMPARE(sentFlags.join(u' '), flags);
    }

    // A member's name holding a colon and digits stays a name: the number
    // sent to is the member's number.
    void nameWithColonAndDigits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("bytes");
        QTest::newRow("surem short") << 1 << 20;
        QTest::newRow("surem long") << 1 << 95;
        QTest::newRow("xroshot") << 2 << 20;
    }
    void nameWithColonAndDigits()
    {
        QFETCH(int, mode);
        QFETCH(int, bytes);
        writeSettings(mode);
        auto c = composer(ComposerPage::Sms);
        c->addRecipient(QStringLiteral("a:123456"), QStringLiteral("010-1000-0001"), true);
        c->addRecipient(QStringLiteral("b:7"), QStringLiteral("010-1000-0002"), true);
        setText(*c, QString(bytes, QLatin1Char('a')));
        const SendSeen seen = send(*c);
        QCOMPARE(seen.totals, (QStringList{"2", "2", "0"}));
        QStringList sentTo;
        if (mode == 2) {
            for (const QJsonObject &s : m_folder->calls("xroshot", QStringLiteral("submit")))
                for (const QJsonValue &r : s.value("recipients").toArray())
                    sentTo << r.toObject().value("name").toString() + u'>'
                                  + r.toObject().value("number").toString();
        } else if (bytes <= 90) {
            for (const QJsonObject &s : m_folder->calls("surem", QStringLiteral("SMSSend"))) {
                QString digits;
                for (const QJsonValue &g : s.value("numbers").toArray())
                    digits += g.toString();
                sentTo << s.value("name").toString() + u'>' + digits;
            }
        } else {
            for (const QJsonObject &s : m_folder->calls("surem", QStringLiteral("MMSSendDongbo")))
                sentTo << u'>' + s.value("recipient").toString();
        }
        const QString nameA = bytes > 90 ? QString() : QStringLiteral("a:123456");
        const QString nameB = bytes > 90 ? QString() : QStringLiteral("b:7");
        QCOMPARE(sentTo, (QStringList{nameA + QStringLiteral(">01010000001"),
                                      nameB + QStringLiteral(">01010000002")}));
    }

    // ------------------------------------------------------------ a library missing

    // A service's library that isn't in the program folder is named, with
    // the folder it goes into, by the send and by the balance query.
    void missingLibrary_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("file"); // the one missing
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("button");
        QTest::newRow("surem short") << 1 << "libappsmscall.so" << 20 << "sbSend";
        QTest::newRow("surem long") << 1 << "libappmmscall.so" << 95 << "sbSend";
        QTest::newRow("xroshot") << 2 << "libxroshotsdk.so" << 20 << "sbSend";
        QTest::newRow("balance query") << 1 << "libappsmscall.so" << 20 << "sbGetJangum";
    }
    void missingLibrary()
    {
        QFETCH(int, mode);
        QFETCH(QString, file);
        QFETCH(int, bytes);
        QFETCH(QString, button);
        qtest::StandinFolder bare;
        QVERIFY(bare.isValid());
        QVERIFY(QFile::remove(bare.filePath(file)));
        QVERIFY(bare.setScript("surem", suremScript(100000)));
        writeSettings(mode, "pw1", "xr01", &bare.folder());
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 2);
        setText(*c, QString(bytes, QLatin1Char('a')));
        dialogs::set_next_answer(QMessageBox::Ok);
        const SendSeen seen = send(*c, qPrintable(button));
        QCOMPARE(dialogs::messages().size(), 1);
        const QString message = dialogs::messages().first();
        QVERIFY2(message.contains(file) && message.contains(bare.path()), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("네트워크")) && !message.contains(QStringLiteral("Code")),
                 qPrintable(message));
        QVERIFY(seen.totals.isEmpty());
        QVERIFY(bare.calls("surem", QStringLiteral("SMSSend")).isEmpty());
        QVERIFY(bare.calls("surem", QStringLiteral("MMSSend")).isEmpty());
    }

    // A new installation has none of the services' libraries: the send
    // names the missing file first, before it asks for an account or has
    // the message confirmed.
    void missingLibraryToldFirst_data()
    {
        QTest::addColumn<QByteArray>("settings"); // smsclient.ini; empty: none at all
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("file");
        QTest::newRow("new installation") << QByteArray() << QByteArray("sbSend") << QStringLiteral("libappsmscall.so");
        QTest::newRow("Xroshot without an account") << QByteArray("[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=2\r\n")
                                                     << QByteArray("sbSend") << QStringLiteral("libxroshotsdk.so");
        QTest::newRow("balance query, new installation") << QByteArray() << QByteArray("sbGetJangum")
                                                         << QStringLiteral("libappsmscall.so");
    }
    void missingLibraryToldFirst()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, button);
        QFETCH(QString, file);
        qtest::TempProgramFolder fresh;
        QVERIFY(fresh.isValid());
        if (!settings.isEmpty())
            QVERIFY(fresh.writeFile(QStringLiteral("system/smsclient.ini"), settings));
        auto c = composer(ComposerPage::Sms);
        addRecipients(*c, 1);
        setText(*c, QStringLiteral("안내 문자"));
        dialogs::set_next_answer(QMessageBox::Ok);
        const SendSeen seen = send(*c, button.constData());
        QVERIFY(!seen.rules);
        QVERIFY(!seen.settingsNotice);
        QCOMPARE(dialogs::messages().size(), 1);
        const QString message = dialogs::messages().first();
        QVERIFY2(message.contains(file) && message.contains(fresh.path()), qPrintable(message));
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
        // Found missing before the service is reached.
        QVERIFY(fns("xroshot").isEmpty());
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
