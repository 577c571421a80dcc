// The first-ring message end to end: a caller-ID box on a pty rings the
// main window, the caller is looked up in MariaDB, the pop-up shows, and the
// message goes to the Surem stand-in off the GUI thread; smspay.ini keeps
// the outcome. A ring is shown while a composer's send waits for the
// account's turn.
#include "composer_fixture.h"
#include "standin_folder.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/telephony_stubs.h"
#include "support/test_db.h"
#include "telephony/serial_box_peer.h"

#include "base/profile_file.h"
#include "data/data_module.h"
#include "messaging/auto_message.h"
#include "messaging/messaging_state.h"
#include "shell/main_window.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_state.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

QWidget *visible_popup(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestAutoMessageRing : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::StandinFolder> m_folder;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<qtest::MemberListStub> m_list;

    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }

    int storedCode() const
    {
        return ProfileFile(smspay_ini_path()).readInt(QStringLiteral("SMS_INFO"), QStringLiteral("autosend_last_result"), 99);
    }
    QString storedDoc() const
    {
        return ProfileFile(smspay_ini_path())
            .readString(QStringLiteral("SMS_INFO"), QStringLiteral("autosend_last_result_doc"));
    }
    int calls(const char *fn) const { return int(m_folder->calls("surem", QLatin1String(fn)).size()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_folder->folder(), m_db), qPrintable(m_dm.error()));
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        m_list = std::make_unique<qtest::MemberListStub>();
        m_dm->forms().frmListdata = m_list.get();

        CtiSettings &cti = state().cti;
        cti.device_offset = 4;
        cti.autorun = 1;
        cti.is_info_save = 1;
        cti.cti_popup_mode = 1;
        cti.maninfo_mode = 0;
        cti.view_time = 0;
        cti.cti_connect_sound = 0;
        cti.cti_keyphone_cid_mode = 1;

        MessagingSettings &m = messaging_settings(*m_dm);
        m.SMS_CORPORATION_MODE = int(ProviderMode::Surem);
        m.XID_SUREM = QStringLiteral("coop01");
        m.XPWD_SUREM = QStringLiteral("비밀1");
        m.autosend_callback_tel = QStringLiteral("02-123-4567");
        m.autosend_firstcall = 1;
        m.autosend_already_seek_mode = 0;
        m.autosend_callring.on = 1;
        m.autosend_callring.text = QStringLiteral("전화 주셔서 감사합니다. 곧 연락드리겠습니다.");

        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        tel();
    }
    void cleanupTestCase()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frmCti")))
                w->close();
        if (m_dm.get()) // none when the start was skipped
            m_dm->forms().frmListdata = nullptr;
        m_list.reset();
        m_w.reset();
        m_dm.close();
        m_folder.reset();
    }

    // A Seoul caller and then a mobile caller ring while the service takes
    // 2 s a call: each pop-up shows at once, only the mobile caller gets a
    // message, with the number and callback in their groups.
    void ringMessageOverTheSerialBox()
    {
        QVERIFY(m_folder->setScript(
            "surem", QJsonObject{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "비밀1"},
                                                                                {"balance", 10000}}}}},
                                 {"login_value", "LV-7781"},
                                 {"delay_ms", 2000}}));
        qtest::SerialBoxPeer box({QStringLiteral("--model"), QStringLiteral("큐비 발신자표시")});
        QVERIFY(box.ok());
        state().cti.com_port = box.programEnd();
        m_w->show();
        tel().layoutCallerPanel();
        QVERIFY(tel().openCidDevice());
        QTRY_COMPARE(m_w->labState()->text(), QStringLiteral("큐비 발신자표시"));

        QVERIFY(box.command(QStringLiteral("cid 0255501010")));
        QTRY_VERIFY(visible_popup("frmCtiViewNoManinfo"));
        QVERIFY(box.command(QStringLiteral("cid 01023456789")));
        QTRY_COMPARE(state().currentCall.TELNO, QStringLiteral("010)2345-6789"));
        QTRY_VERIFY(visible_popup("frmCtiViewNoManinfo"));
        // The pop-up is there while the service is still working.
        QCOMPARE(calls("SMSSend"), 0);
        QVERIFY(qtest::save_shot(visible_popup("frmCtiViewNoManinfo"), QStringLiteral("auto_message_ring_popup.png")));

        QTRY_COMPARE_WITH_TIMEOUT(calls("SMSClose"), 1, 60000);
        QStringList order;
        for (const QJsonObject &c : m_folder->calls("surem"))
            order << c.value(QStringLiteral("fn")).toString();
        // The Seoul caller was never sent to: one log-in, for the mobile caller.
        QCOMPARE(order, (QStringList{"UserLogin", "SMSConnect", "SMSSend", "SMSClose"}));
        const QJsonObject sent = m_folder->calls("surem", QStringLiteral("SMSSend")).first();
        QCOMPARE(sent.value("numbers").toArray(), (QJsonArray{"010", "2345", "6789"}));
        QCOMPARE(sent.value("callbacks").toArray(), (QJsonArray{"02", "123", "4567"}));
        QCOMPARE(sent.value("text").toString(), QStringLiteral("전화 주셔서 감사합니다. 곧 연락드리겠습니다."));
        QCOMPARE(sent.value("id").toString(), QStringLiteral("coop01"));
        QCOMPARE(sent.value("result").toInt(), 1);
        QTRY_COMPARE(storedCode(), 0);
        QCOMPARE(storedDoc(), QStringLiteral("전송 성공"));
        // The data module's record keeps its own values.
        QCOMPARE(messaging_settings(*m_dm).autosend_last_result, 1);
        tel().stopTelephony();
    }

    // A ring while a composer's send waits for the account's turn (an
    // automatic message is in the service's library): its pop-up shows at
    // once, while the send still waits.
    void ringShownWhileTheComposerWaitsItsTurn()
    {
        // The automatic message's calls are held in the service until the
        // test has looked (at most a minute each): on a busy machine the
        // composer's setting up may take longer than any fixed delay, and
        // the send must still be waiting when the ring comes.
        const QString released = m_folder->filePath(QStringLiteral("standin_release"));
        QFile::remove(released);
        const auto letGo = [&released] { return QFile(released).open(QIODevice::WriteOnly); };
        auto release = qScopeGuard(letGo);
        QVERIFY(m_folder->setScript(
            "surem", QJsonObject{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "비밀1"},
                                                                                {"balance", 10000}}}}},
                                 {"delay_ms", 60000},
                                 {"delay_ms_until", released}}));
        QFile::remove(m_folder->filePath(QStringLiteral("standin_waiting.log")));
        qtest::SerialBoxPeer box({QStringLiteral("--model"), QStringLiteral("큐비 발신자표시")});
        QVERIFY(box.ok());
        state().cti.com_port = box.programEnd();
        m_w->show();
        tel().layoutCallerPanel();
        QVERIFY(tel().openCidDevice());
        QVERIFY(box.command(QStringLiteral("cid 01023456789")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folder->filePath(QStringLiteral("standin_waiting.log"))), 20000);

        // The composer reads the account from the settings file.
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smsclient.ini"),
                                    QStringLiteral("[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=1\r\nXID_SUREM=coop01\r\n"
                                                   "XPWD_SUREM=비밀1\r\nRTEL1=02-123-4567\r\n")
                                        .toUtf8()));
        auto settings
            = qScopeGuard([this] { QFile::remove(m_folder->filePath(QStringLiteral("system/smsclient.ini"))); });
        auto c = qtest::open_composer(ComposerPage::Sms);
        qtest::add_numbered_recipients(*c, 1);
        c->findChild<QPlainTextEdit *>(QStringLiteral("mmData"))->setPlainText(QStringLiteral("총회 안내입니다"));
        // The send rules confirmed; the totals (the send goes once the
        // automatic message has ended) closed.
        qtest::ModalAnswerer answer([](QWidget *w) {
            if (w->objectName() == QLatin1String("frmSms_mms_check"))
                w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
            else if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        });
        QPointer<MessageComposer> composer(c.get());
        QTimer::singleShot(0, c.get(), [composer] { composer->findChild<QPushButton *>(QStringLiteral("sbSend"))->click(); });
        QTRY_VERIFY(c->isSending());

        QVERIFY(box.command(QStringLiteral("cid 0255501010")));
        QTRY_VERIFY_WITH_TIMEOUT(state().currentCall.TELNO.contains(QStringLiteral("5550"))
                                     && visible_popup("frmCtiViewNoManinfo"),
                                 3000);
        // The send is still waiting for its turn: the composer has made no
        // call of its own yet.
        QVERIFY(c->isSending());
        QCOMPARE(calls("UserCashCheck"), 0);
        // Nor is one in the library: the automatic message's held call is
        // the only one that began its wait there.
        QCOMPARE(m_folder->readFile(QStringLiteral("standin_waiting.log")).count('\n'), 1);

        QVERIFY(letGo()); // the automatic message ends, and the send goes
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSending(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(AutoMessageQueue::instance()->pending(), 0, 60000);
        tel().stopTelephony();
    }
};

QTEST_MAIN(TestAutoMessageRing)
#include "tst_auto_message_ring.moc"
