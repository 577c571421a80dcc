#include "support/private_data_module.h"
#include "support/private_server.h"
#include "support/pty_pair.h"
#include "support/result_breaker.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "messaging/auto_message.h"
#include "messaging/messaging_settings.h"
#include "messaging/messaging_state.h"
#include "shell/main_window.h"
#include "telephony/call_journal.h"
#include "telephony/call_log.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/incoming_call.h"
#include "telephony/main_telephony.h"
#include "telephony/ring_lookup.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <memory>

using namespace quorvic;
using namespace qtest;

namespace {

// The first painting of a caller pop-up or toast, on the test's clock: the
// first of all, and each kind's own.
class PaintWatch : public QObject
{
public:
    QElapsedTimer clock;
    qint64 paintedMs = -1;
    QPointer<QWidget> window;
    // objectName -> when the first window of that name painted.
    QHash<QString, qint64> firstPaint;

    void start()
    {
        clock.start();
        paintedMs = -1;
        window = nullptr;
        firstPaint.clear();
    }
    bool painted(const char *form) const { return firstPaint.contains(QLatin1String(form)); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || !o->isWidgetType() || !clock.isValid())
            return false;
        // The window or, where its children cover it whole, a child.
        QWidget *w = static_cast<QWidget *>(o)->window();
        if (!w->objectName().startsWith(QLatin1String("frmCti")) || firstPaint.contains(w->objectName()))
            return false;
        firstPaint.insert(w->objectName(), clock.elapsed());
        if (!window) {
            window = w;
            paintedMs = clock.elapsed();
        }
        return false;
    }
};

QWidget *shown(const char *name)
{
    return visible_windows(name).value(0);
}

} // namespace

// A ring while the member records can't be reached, on a MariaDB server of
// this test's own that is stopped or frozen under the program, the frame
// written on a pty as the caller-ID box writes it: the caller is shown at
// once as one who could not be looked up, never as a stranger to register.
class TestRingOutage : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    PrivateServer m_server;
    TempProgramFolder m_home;
    std::unique_ptr<DataModule> m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<MemberListStub> m_list;
    PtyPair m_pty;
    int m_boxFd = -1;
    PaintWatch m_paints;

    MainTelephony &tel() { return main_telephony(*m_w); }
    TelephonyState &state() { return telephony_state(*m_dm); }

    // The caller-ID box's frame for a ring of `digits`, on the box's end.
    void ring(const QString &digits)
    {
        const QByteArray frame =
            QByteArray(1, kStx) + "1I" + digits.toLatin1().leftJustified(18, ' ') + QByteArray(1, kEtx);
        char drain[256];
        while (::read(m_boxFd, drain, sizeof drain) > 0) {
        }
        m_paints.start();
        QCOMPARE(::write(m_boxFd, frame.constData(), size_t(frame.size())), qsizetype(frame.size()));
    }


    void serverBack()
    {
        if (const pid_t pid = m_server.pid())
            ::kill(pid, SIGCONT);
        if (!m_server.pid() || !m_server.sql(QStringLiteral("SELECT 1")))
            QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QString error;
        m_dm = open_private_data_module(m_server, m_home, QStringLiteral("qring"), QStringLiteral("qring pw"), &error);
        QVERIFY2(m_dm, qPrintable(error));
        QVERIFY2(m_server.sql(QStringLiteral(
                     "INSERT INTO addr (ID, OID, NAME, OFFICE, HPHONE, DDNAME, ADDR) VALUES "
                     "(1, 'm-kim', '김철수', '한빛협동조합', '010)1234-5678', '이담당', '서울시 종로구 1');")),
                 qPrintable(m_server.error()));
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");

        QVERIFY(m_pty.open());
        m_boxFd = ::open(QFile::encodeName(m_pty.deviceEnd()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_boxFd >= 0);
        termios t{};
        if (tcgetattr(m_boxFd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_boxFd, TCSANOW, &t);
        }

        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        m_w->show();
        CtiSettings &cti = state().cti;
        cti.device_offset = 4;
        cti.autorun = 1;
        cti.is_info_save = 1;
        cti.cti_popup_mode = 1;
        cti.maninfo_mode = 0;
        cti.cti_keyphone_cid_mode = 1;
        cti.view_time = 0;
        cti.com_port = m_pty.programEnd();
        tel().layoutCallerPanel();
        QVERIFY(tel().openCtiDevice());
        qApp->installEventFilter(&m_paints);
    }
    void cleanupTestCase()
    {
        qApp->removeEventFilter(&m_paints);
        close_caller_popups();
        m_list.reset();
        m_w.reset();
        m_dm.reset();
        if (m_boxFd >= 0)
            ::close(m_boxFd);
    }
    void init()
    {
        dialogs::reset();
        m_list = std::make_unique<MemberListStub>();
        m_dm->forms().frmListdata = m_list.get();
    }
    void cleanup()
    {
        close_caller_popups();
        if (auto *tray = m_w->findChild<QSystemTrayIcon *>())
            tray->hide();
        m_list.reset();
        serverBack();
        QTRY_VERIFY_WITH_TIMEOUT(!link_known_down(m_dm->db()), 30000);
        // Calls a failed case left kept are written before the next case
        // counts the call log's rows.
        tel().writeKeptCalls();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
    }

    // A known member rings while the server is stopped or frozen: within a
    // second of the frame the pop-up (or, in the tray, the toast) and the
    // caller panel show the number and that the member records can't be
    // reached; no "신규등록" is offered, which would register him twice.
    void ringWhileTheMembersCantBeReached_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("tray");
        QTest::newRow("server stopped, pop-up") << false << false;
        QTest::newRow("server stopped, toast") << false << true;
        QTest::newRow("server frozen, pop-up") << true << false;
        QTest::newRow("server frozen, toast") << true << true;
    }
    void ringWhileTheMembersCantBeReached()
    {
        QFETCH(bool, frozen);
        QFETCH(bool, tray);
        // The member is found while the server answers, however slowly a
        // busy machine lets it (the lookup's connection is made again after
        // the last case's outage).
        set_ring_lookup_wait(30000);
        auto defaultWait = qScopeGuard([] { set_ring_lookup_wait(0); });
        ring(QStringLiteral("01012345678"));
        QTRY_VERIFY(shown("frmCtiViewManinfo"));
        set_ring_lookup_wait(0);
        QCOMPARE(text_of(shown("frmCtiViewManinfo"), "labName"), QStringLiteral("김철수"));
        // Its row written (after the pop-up painted) before the server goes.
        QTRY_VERIFY(!CallLog::callStartDeferred());
        close_caller_popups();

        if (tray) {
            m_dm->forms().frmListdata = nullptr;
            auto *icon = m_w->findChild<QSystemTrayIcon *>();
            QVERIFY(icon);
            icon->setIcon(QIcon(QPixmap(16, 16)));
            icon->show();
            QVERIFY(m_w->trayActive());
        }
        // A ring's row kept behind a replay still ending is written first.
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty() && !CallJournalReplay::instance()->busy(), 30000);
        const int rowsBefore = m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")).value(0).toInt();
        // Frozen: SIGSTOP takes the server's threads only once the one that
        // received it runs, which on a busy machine can be after the ring's
        // lookup was answered: the ring comes once the server is seen stopped.
        if (frozen)
            QVERIFY2(m_server.freeze(), qPrintable(m_server.error()));
        else
            QVERIFY2(m_server.stop(), qPrintable(m_server.error()));

        ring(QStringLiteral("01012345678"));
        const char *form = tray ? "frmCtiCallmini" : "frmCtiViewNoManinfo";
        QTRY_VERIFY2_WITH_TIMEOUT(m_paints.painted(form),
                                  qPrintable(QStringLiteral("painted: %1").arg(m_paints.firstPaint.keys().join(u' '))),
                                  15000);
        const qint64 paintedMs = m_paints.firstPaint.value(QLatin1String(form));
        QWidget *p = shown(form);
        QVERIFY(p);
        QVERIFY(!shown("frmCtiViewManinfo"));
        QVERIFY(!m_paints.painted("frmCtiViewManinfo"));
        qInfo("painted %lld ms after the frame", paintedMs);
        QVERIFY2(paintedMs < 1000, qPrintable(QStringLiteral("painted after %1 ms").arg(paintedMs)));
        if (tray) {
            QCOMPARE(text_of(p, "labTel"), QStringLiteral("010)1234-5678"));
            QCOMPARE(text_of(p, "labName"), kCallerNotLookedUpName);
            QCOMPARE(text_of(p, "labOffice"), kCallerNotLookedUpShort);
        } else {
            QCOMPARE(text_of(p, "mmledTel"), QStringLiteral("010)1234-5678"));
            QCOMPARE(text_of(p, "labName"), kCallerNotLookedUpTitle);
            QCOMPARE(text_of(p, "labMsg"), kCallerNotLookedUpText);
            auto *bcmdNew = p->findChild<QPushButton *>(QStringLiteral("bcmdNew"));
            QVERIFY(bcmdNew && !bcmdNew->isVisibleTo(p));
        }
        QCOMPARE(text_of(m_w.get(), "labTel"), QStringLiteral("010)1234-5678"));
        QCOMPARE(text_of(m_w.get(), "labName"), kCallerNotLookedUpName);
        QVERIFY(state().currentCall.callerNotLookedUp);
        // The call's row is kept, and written with its caller once the
        // server answers again.
        QTRY_VERIFY_WITH_TIMEOUT(!call_journal::isEmpty(), 15000);
        serverBack();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT ADDROID, NAME FROM cti ORDER BY ID DESC LIMIT 1")),
                 QStringList{QStringLiteral("m-kim\t김철수")});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QString::number(rowsBefore + 1)});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT OID) FROM cti")),
                 QStringList{QStringLiteral("0")});
    }

    // A member rings while the server answers but takes no writes (read
    // only, the program's account no administrator): the pop-up paints
    // with the member; then the call's row is kept, not written, and the
    // state line says so, with no notice of a call not logged; he holds the
    // number, so the message meant for first-time callers is not sent. Once
    // the server takes writes again the kept row is written, with him.
    void ringWhileTheServerTakesNoWrites()
    {
        MessagingSettings &messaging = messaging_settings(*m_dm);
        messaging.autosend_callring.on = 1;
        messaging.autosend_firstcall = 1;
        messaging.autosend_already_seek_mode = 0;
        QStringList messaged;
        qtest::collect_ring_messages(messaged);
        auto restore = qScopeGuard([this] {
            m_server.sql(QStringLiteral("SET GLOBAL read_only = 0"));
            messaging_settings(*m_dm) = MessagingSettings();
            AutoMessageQueue::setTap({});
        });
        // A ring's row kept behind a replay still ending is written first.
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty() && !CallJournalReplay::instance()->busy(), 30000);
        const int rowsBefore = m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")).value(0).toInt();
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 1")), qPrintable(m_server.error()));

        ring(QStringLiteral("01012345678"));
        QTRY_VERIFY(m_paints.window && m_paints.window->objectName() == QLatin1String("frmCtiViewManinfo"));
        QCOMPARE(text_of(m_paints.window, "labName"), QStringLiteral("김철수"));
        QTRY_VERIFY(!CallLog::callStartDeferred());
        QVERIFY(!call_journal::isEmpty());
        // Kept ("보관해 두었습니다", or the replay's count of calls still kept),
        // with no notice of a call that was not logged.
        QVERIFY2(m_w->labState()->text().contains(QStringLiteral("보관")), qPrintable(m_w->labState()->text()));
        QVERIFY(dialogs::messages().isEmpty());
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QString::number(rowsBefore)});
        QCOMPARE(state().phoneSession.caller_known_result, QStringLiteral("FOUND"));
        QVERIFY(messaged.isEmpty());

        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL read_only = 0")), qPrintable(m_server.error()));
        tel().writeKeptCalls();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT ADDROID, NAME FROM cti ORDER BY ID DESC LIMIT 1")),
                 QStringList{QStringLiteral("m-kim\t김철수")});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QString::number(rowsBefore + 1)});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT OID) FROM cti")),
                 QStringList{QStringLiteral("0")});
    }

    // The member records refuse the read (the table renamed away during a
    // maintenance) while two members ring, one after the other: neither
    // ring ends at the lookup. Each caller is shown as not looked up (no
    // stranger to register), each is told in the one notice (the second
    // never in place of the first), each call is on the recent calls and
    // kept. Once the table is back both are written once, with their
    // members; what the screen still shows of them (the caller panel, the
    // recent calls) names the members, and the box's model is back on the
    // state line.
    void ringWhoseLookupIsRefused()
    {
        QVERIFY2(m_server.sql(QStringLiteral("INSERT INTO addr (ID, OID, NAME, OFFICE, HPHONE, DDNAME) VALUES "
                                             "(2, 'm-lee', '이영희', '새솔협동조합', '010)2222-3333', '박담당')")),
                 qPrintable(m_server.error()));
        auto restore = qScopeGuard([this] {
            m_server.sql(QStringLiteral("RENAME TABLE addr_away TO addr"));
            m_server.sql(QStringLiteral("DELETE FROM addr WHERE ID = 2"));
        });
        tel().setStateText(QStringLiteral("SPCID-M2"), Qt::white);
        // A ring's row kept behind a replay still ending is written first.
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty() && !CallJournalReplay::instance()->busy(), 30000);
        const int rowsBefore = m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")).value(0).toInt();
        QVERIFY2(m_server.sql(QStringLiteral("RENAME TABLE addr TO addr_away")), qPrintable(m_server.error()));

        ring(QStringLiteral("01012345678"));
        QTRY_VERIFY(shown("frmCtiViewNoManinfo"));
        QWidget *p = shown("frmCtiViewNoManinfo");
        QCOMPARE(text_of(p, "labName"), kCallerNotLookedUpTitle);
        auto *bcmdNew = p->findChild<QPushButton *>(QStringLiteral("bcmdNew"));
        QVERIFY(bcmdNew && !bcmdNew->isVisibleTo(p));
        QTRY_VERIFY(!CallLog::callStartDeferred());
        close_caller_popups();
        ring(QStringLiteral("01022223333"));
        QTRY_VERIFY(shown("frmCtiViewNoManinfo"));
        QTRY_VERIFY(!CallLog::callStartDeferred());

        QCOMPARE(text_of(m_w.get(), "labTel"), QStringLiteral("010)2222-3333"));
        QCOMPARE(text_of(m_w.get(), "labName"), kCallerNotLookedUpName);
        QCOMPARE(text_of(m_w.get(), "labOffice"), kCallerNotReadShort);
        auto *recent = m_w->findChild<QComboBox *>(QStringLiteral("cbTel"));
        QVERIFY(recent && recent->count() >= 2);
        QVERIFY2(recent->itemText(0).contains(QStringLiteral("010)2222-3333"))
                     && recent->itemText(0).contains(kCallerNotLookedUpName),
                 qPrintable(recent->itemText(0)));
        QVERIFY2(recent->itemText(1).contains(QStringLiteral("010)1234-5678"))
                     && recent->itemText(1).contains(kCallerNotLookedUpName),
                 qPrintable(recent->itemText(1)));
        // Both callers in the notice, with the program's reason.
        const QString told = dialogs::last_message();
        QVERIFY2(told.contains(QStringLiteral("010)1234-5678")) && told.contains(QStringLiteral("010)2222-3333")),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("고객 정보 테이블이 없어")), qPrintable(told));
        QCOMPARE(call_journal::entries().size(), 2);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QString::number(rowsBefore)});

        QVERIFY2(m_server.sql(QStringLiteral("RENAME TABLE addr_away TO addr")), qPrintable(m_server.error()));
        restore.dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT CONCAT_WS('|', TELNO, ADDROID, NAME) FROM cti WHERE ID > "
                                              "(SELECT MAX(ID) FROM cti) - 2 ORDER BY ID")),
                 (QStringList{QStringLiteral("010)1234-5678|m-kim|김철수"),
                              QStringLiteral("010)2222-3333|m-lee|이영희")}));
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QString::number(rowsBefore + 2)});
        QTRY_COMPARE(text_of(m_w.get(), "labName"), QStringLiteral("이영희"));
        QCOMPARE(text_of(m_w.get(), "labOffice"), QStringLiteral("새솔협동조합"));
        QVERIFY2(recent->itemText(0).startsWith(QStringLiteral("수신 [")) && recent->itemText(0).contains(QStringLiteral("이영희")),
                 qPrintable(recent->itemText(0)));
        QVERIFY2(recent->itemText(1).startsWith(QStringLiteral("수신 [")) && recent->itemText(1).contains(QStringLiteral("김철수")),
                 qPrintable(recent->itemText(1)));
        QTRY_COMPARE(m_w->labState()->text(), QStringLiteral("SPCID-M2"));
        QVERIFY(m_server.sql(QStringLiteral("DELETE FROM addr WHERE ID = 2")));
    }

    // A member rings while the server is stopped: the state line says the
    // database is down, then that the call is kept. Once the server is back
    // and the call written with its member, the box's model is on the state
    // line again, and the caller panel names the member.
    void boxModelBackAfterAnOutage()
    {
        tel().setStateText(QStringLiteral("SPCID-M2"), Qt::white);
        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        ring(QStringLiteral("01012345678"));
        QTRY_VERIFY(shown("frmCtiViewNoManinfo"));
        QTRY_VERIFY(!CallLog::callStartDeferred());
        QTRY_VERIFY_WITH_TIMEOUT(!call_journal::isEmpty(), 15000);
        QVERIFY(m_w->labState()->text() != QStringLiteral("SPCID-M2"));
        serverBack();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QTRY_COMPARE(m_w->labState()->text(), QStringLiteral("SPCID-M2"));
        QTRY_COMPARE(text_of(m_w.get(), "labName"), QStringLiteral("김철수"));
        QCOMPARE(text_of(m_w.get(), "labOffice"), QStringLiteral("한빛협동조합"));
    }

    // A member rings while the lookup's result is on its way (his number is
    // also 200 other members', whose rows come slowly) and the server
    // freezes, or the lookup's connection is ended: the lookup fails as a
    // lost link, never as a caller not found. The pop-up says the caller
    // could not be looked up and offers no "신규등록"; no call row is written
    // on the strength of the empty answer; the call is kept and written
    // once, with its member, when the server answers again.
    void ringWhoseLookupLosesItsLinkMidResult_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::newRow("server frozen") << true;
        QTest::newRow("connection killed") << false;
    }
    void ringWhoseLookupLosesItsLinkMidResult()
    {
        QFETCH(bool, frozen);
        QVERIFY2(m_server.sql(QStringLiteral(
                     "INSERT INTO addr (ID, OID, NAME, HPHONE) SELECT 1000 + seq, CONCAT('slow-', seq),"
                     " CONCAT('느린 회원 ', seq), '010)1234-5678' FROM seq_1_to_200;")),
                 qPrintable(m_server.error()));
        auto restore = qScopeGuard([this] {
            m_server.thaw();
            slow_member_rows(m_server, false);
            m_server.sql(QStringLiteral("DELETE FROM addr WHERE ID > 1000"));
        });
        // The member rows come slowly.
        QVERIFY2(slow_member_rows(m_server, true), qPrintable(m_server.error()));
        // A ring's row kept behind a replay still ending is written first.
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty() && !CallJournalReplay::instance()->busy(), 30000);
        const int rowsBefore = m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")).value(0).toInt();
        // However long the lookup takes, the ring waits for its answer.
        set_ring_lookup_wait(60000);
        auto defaultWait = qScopeGuard([] { set_ring_lookup_wait(0); });
        {
            ResultBreaker breaker(m_server, QStringLiteral("OR TEL3 LIKE"),
                                  frozen ? ResultBreaker::How::Freeze : ResultBreaker::How::Kill);
            ring(QStringLiteral("01012345678"));
            QTRY_VERIFY_WITH_TIMEOUT(shown("frmCtiViewNoManinfo") || shown("frmCtiViewManinfo"), 30000);
            QVERIFY(breaker.broken() > 0);
        }
        QWidget *p = shown("frmCtiViewNoManinfo");
        QVERIFY(p);
        QCOMPARE(text_of(p, "labName"), kCallerNotLookedUpTitle);
        auto *bcmdNew = p->findChild<QPushButton *>(QStringLiteral("bcmdNew"));
        QVERIFY(bcmdNew && !bcmdNew->isVisibleTo(p));
        QCOMPARE(text_of(m_w.get(), "labName"), kCallerNotLookedUpName);
        QVERIFY(state().currentCall.callerNotLookedUp);
        QTRY_VERIFY(!CallLog::callStartDeferred());
        QTRY_VERIFY_WITH_TIMEOUT(!call_journal::isEmpty(), 15000);
        m_server.thaw();
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QString::number(rowsBefore)});

        // The server answers again, the members' rows come as fast as ever.
        restore.dismiss();
        QVERIFY2(slow_member_rows(m_server, false) && m_server.sql(QStringLiteral("DELETE FROM addr WHERE ID > 1000")),
                 qPrintable(m_server.error()));
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_server.rows(QStringLiteral("SELECT CONCAT_WS('|', TELNO, ADDROID, NAME) FROM cti ORDER BY ID DESC "
                                              "LIMIT 1")),
                 QStringList{QStringLiteral("010)1234-5678|m-kim|김철수")});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM cti")), QStringList{QString::number(rowsBefore + 1)});
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT OID) FROM cti")),
                 QStringList{QStringLiteral("0")});
    }
};

QTEST_MAIN(TestRingOutage)
#include "tst_ring_outage.moc"
