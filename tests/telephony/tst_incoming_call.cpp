#include "serial_box_peer.h"

#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/telephony_stubs.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "members/windows/member_list.h"
#include "shell/view_registry.h"
#include "members/windows/record_editor.h"
#include "messaging/auto_message.h"
#include "messaging/messaging_state.h"
#include "shell/main_window.h"
#include "telephony/call_log.h"
#include "telephony/cti_config.h"
#include "telephony/devices/callerid_serial.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/incoming_call.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/recent_calls.h"
#include "telephony/ring_lookup.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "telephony/windows/caller_popups.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace quorvic;
using qtest::text_of;

namespace {

// A member list as the telephony sees it: it records what it is asked.
class MemberListStub : public QWidget, public MemberListSink
{
public:
    QStringList calls;
    bool openMemberBySummary(const MemberSummary &s) override
    {
        calls << QStringLiteral("summary ") + s.OID;
        return true;
    }
    void appendUnknownCaller(const CallRecord &c, const MemberSummary &) override
    {
        calls << QStringLiteral("append ") + c.TELNO;
    }
    void findByPhone(const QString &number) override { calls << QStringLiteral("find ") + number; }
    void openMemberByOid(const QString &oid) override { calls << QStringLiteral("oid ") + oid; }
};

QWidget *popup(const char *name)
{
    return qtest::visible_windows(name).value(0);
}

// Keeps the caller pop-ups from painting while it holds: a desk whose
// screen has not shown the ring yet.
class PaintHold : public QObject
{
public:
    bool hold = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        return hold && e->type() == QEvent::Paint && o->isWidgetType()
               && static_cast<QWidget *>(o)->window()->objectName().startsWith(QLatin1String("frmCtiView"));
    }
};

} // namespace

// The incoming-call road of the main window: a real caller-ID box on a pty,
// the caller looked up in MariaDB, the caller panel, the call-log row, the
// ring sounds and the pop-ups that the settings and the open windows call
// for; the panel's layout, the connect timer and the recent-call list.
class TestIncomingCall : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<MemberListStub> m_list;
    PaintHold m_paints;

    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }

    void exec(const QString &sql)
    {
        QSqlQuery q(m_db.db());
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    int ctiRows()
    {
        QSqlQuery q(m_db.db());
        return q.exec(QStringLiteral("SELECT count(*) FROM cti")) && q.next() ? q.value(0).toInt() : -1;
    }
    int ctiRows(const QString &telno)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT count(*) FROM cti WHERE TELNO = ?"));
        q.addBindValue(telno);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    // The call's row by its key: start, end, length, state, name, member.
    QString ctiRow(const QString &oid)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT CONCAT_WS('|', CSTIME, CETIME, CTIMES, GUBUN, NAME, ADDROID) FROM cti "
                                 "WHERE OID = ?"));
        q.addBindValue(oid);
        QStringList rows;
        if (q.exec())
            while (q.next())
                rows << q.value(0).toString();
        return rows.join(QLatin1Char('\n'));
    }
    // The box of `box` opened as the caller-ID device, the pop-ups held
    // from painting: the steps after a ring's pop-up wait (as long as a
    // minute) until the test lets it paint.
    void openBoxWithPaintHeld(qtest::SerialBoxPeer &box)
    {
        QVERIFY(box.ok());
        state().cti.com_port = box.programEnd();
        m_w->show();
        tel().layoutCallerPanel();
        QVERIFY(tel().openCidDevice());
        m_paints.hold = true;
        tel().ringStepsTimer()->setInterval(60000);
    }
    QString ctiName(const QString &telno)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT NAME FROM cti WHERE TELNO = ? ORDER BY CSTIME DESC LIMIT 1"));
        q.addBindValue(telno);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // The settings a call reads, fresh for each case.
    void baseSettings()
    {
        CtiSettings &cti = state().cti;
        cti.device_offset = 4;
        cti.autorun = 1;
        cti.is_info_save = 1;
        cti.cti_is_in2in_skip = 1;
        cti.is_autoip = 0;
        cti.auto_recording = 0;
        cti.cti_popup_mode = 1;
        cti.maninfo_mode = 0;
        cti.top_show = 1;
        cti.view_time = 0;
        cti.cti_connect_sound = 1;
        cti.cti_connect_sound_file = QStringLiteral("/snd/known.wav");
        cti.cti_connect_sound_file2 = QStringLiteral("/snd/unknown.wav");
        cti.cti_keyphone_cid_mode = 1;
        cti.view_main_fontname = QStringLiteral("NanumGothic");
        cti.view_main_fontsize = 28;
        cti.view_main_fontbold = 1;
        cti.view_sub_fontname = QStringLiteral("NanumGothic");
        cti.view_sub_fontsize = 12;
    }
    // An 'I' frame as the box reader builds it, through the device's gate
    // (the box's acknowledgement is left out: no port is open here).
    // untilLogged: returns once the call's row, count and message are made
    // (after the pop-up's first painting, which takes event turns); without
    // it, the ring returns as the handling does, no event handled.
    void ring(const QString &number, bool untilLogged = true)
    {
        QByteArray cut = QByteArray(1, kStx) + "1I" + number.toLatin1().leftJustified(18, ' ') + QByteArray(1, kEtx);
        DeviceEventFrame frame = build_event_frame(cut, Clock::now());
        tel().handleIncoming(frame, nullptr, nullptr);
        if (untilLogged)
            QTRY_VERIFY(!CallLog::callStartDeferred());
    }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        // The shared server answers, however slowly a busy machine lets it:
        // the rings here are looked up, never given up as unanswered.
        set_ring_lookup_wait(30000);
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        exec(QStringLiteral(
            "INSERT INTO addr (ID, OID, NAME, OFFICE, HPHONE, TEL1, TEL2, TEL3, FAX2, DDNAME, ADDR, AGE) VALUES "
            "(1, 'm-kim', '김철수', '한빛협동조합', '010)1234-5678', '', '', '', '', '이담당', '서울시 종로구 1', 41),"
            "(2, 'm-lee', '이영희', '새봄조합', '', '02) 555-0101', '', '', '', '', '', NULL),"
            "(3, 'm-park', '박민수', '들녘조합', '', '', '02) 555-0101', '', '', '', '', NULL),"
            "(4, 'm-choi', '최지우', '바다조합', '', '', '', '02) 555-0101', '', '', '', NULL),"
            "(5, 'm-114', '안내센터', '', '', '', '02) 114-0000', '', '', '', '', NULL),"
            "(6, 'm-q', 'O''Brien %_', '', '', '', '', '', '031) 777-1212', '', '', NULL)"));
        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        tel();
        qApp->installEventFilter(&m_paints);
    }
    void cleanupTestCase()
    {
        qApp->removeEventFilter(&m_paints);
        qtest::close_caller_popups();
        m_list.reset();
        m_w.reset();
        m_dm.close();
    }
    void init()
    {
        baseSettings();
        m_list = std::make_unique<MemberListStub>();
        m_dm->forms().frmListdata = m_list.get();
        dialogs::reset();
    }
    void cleanup()
    {
        m_paints.hold = false;
        tel().ringStepsTimer()->setInterval(MainTelephony::kRingStepsAtLatestMs);
        QTRY_VERIFY(!CallLog::callStartDeferred());
        qtest::close_caller_popups();
        m_list.reset();
        Clock::clearOverride();
        if (QSystemTrayIcon *tray = m_w->findChild<QSystemTrayIcon *>())
            tray->hide();
        messaging_settings(*m_dm) = MessagingSettings();
        AutoMessageQueue::setTap({});
    }

    // ------------------------------------------------------------ pure rules

    void popupMatrix_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("maninfo");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<bool>("ctiNew");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("choice");
        const int None = int(PopupChoice::None), Mini = int(PopupChoice::Mini), Unknown = int(PopupChoice::Unknown),
                  Member = int(PopupChoice::Member), InList = int(PopupChoice::OpenInList);
        QTest::newRow("mode 0") << 0 << 0 << false << true << false << false << true << None;
        QTest::newRow("known, list open") << 1 << 0 << false << true << false << false << true << Member;
        QTest::newRow("unknown, list open") << 1 << 0 << false << true << false << false << false << Unknown;
        QTest::newRow("maninfo 1") << 1 << 1 << false << true << false << false << true << InList;
        QTest::newRow("maninfo 1, unknown") << 1 << 1 << false << true << false << false << false << Unknown;
        QTest::newRow("maninfo 1, list rows being edited")
            << 1 << 1 << false << true << false << false << true << Member;
        QTest::newRow("maninfo 2") << 1 << 2 << false << true << false << false << true << None;
        QTest::newRow("no list") << 1 << 0 << false << false << false << false << true << None;
        QTest::newRow("editor open") << 1 << 0 << false << true << true << false << true << None;
        QTest::newRow("unregistered dialog open") << 1 << 0 << false << true << false << true << false << None;
        QTest::newRow("mode 2, list open") << 2 << 0 << false << true << false << false << true << None;
        QTest::newRow("tray, no list") << 1 << 0 << true << false << false << false << false << Mini;
        QTest::newRow("tray, no list, mode 2") << 2 << 0 << true << false << false << false << true << Mini;
        QTest::newRow("tray and list") << 1 << 0 << true << true << false << false << true << Member;
        QTest::newRow("tray, mode 0") << 0 << 0 << true << false << false << false << true << None;
    }
    void popupMatrix()
    {
        QFETCH(int, mode);
        QFETCH(int, maninfo);
        QFETCH(bool, tray);
        QFETCH(bool, list);
        QFETCH(bool, editor);
        QFETCH(bool, ctiNew);
        QFETCH(bool, known);
        QFETCH(int, choice);
        PopupInputs in{mode, maninfo, tray, list, editor, ctiNew, known};
        in.listEditing = QByteArray(QTest::currentDataTag()).contains("edited");
        QCOMPARE(int(choose_popup(in)), choice);
    }

    void panelLayout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("autorun");
        QTest::addColumn<int>("autoip");
        QTest::addColumn<QString>("expected"); // callerInfo sockets subcmd record download meters serverLine
        QTest::newRow("serial box") << 4 << 1 << 0 << QStringLiteral("1||0|0|0|0|0");
        QTest::newRow("serial box, central server") << 3 << 1 << 1 << QStringLiteral("1|S◈C|0|0|0|0|0");
        QTest::newRow("serial box, no autorun") << 4 << 0 << 1 << QStringLiteral("0||0|0|0|0|0");
        QTest::newRow("box telephone") << 7 << 1 << 0 << QStringLiteral("1||0|1|0|1|0");
        QTest::newRow("box telephone, no autorun") << 7 << 0 << 0 << QStringLiteral("0||0|0|0|1|0");
        QTest::newRow("USB box") << 11 << 1 << 0 << QStringLiteral("1||0|1|0|1|0");
        QTest::newRow("USB box read") << 12 << 1 << 0 << QStringLiteral("1||0|0|0|0|0");
        QTest::newRow("centrex") << 1 << 1 << 0 << QStringLiteral("1||1|0|0|0|0");
        QTest::newRow("network telephone") << 13 << 1 << 1 << QStringLiteral("1|S◈C|1|0|0|0|0");
        QTest::newRow("IP exchange") << 16 << 1 << 0 << QStringLiteral("1||1|1|1|0|0");
        QTest::newRow("IP exchange, no autorun") << 16 << 0 << 0 << QStringLiteral("0||1|0|0|0|0");
        QTest::newRow("no device, central server") << 0 << 1 << 1 << QStringLiteral("1|S◈C|1|0|0|0|1");
        QTest::newRow("unknown kind") << 99 << 1 << 0 << QStringLiteral("1||1|0|0|0|1");
    }
    void panelLayout()
    {
        QFETCH(int, kind);
        QFETCH(int, autorun);
        QFETCH(int, autoip);
        QFETCH(QString, expected);
        const CallerPanelLayout l = caller_panel_layout(kind, autorun, autoip);
        auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
        const QString got = QStringList{b(l.callerInfo), l.sockets, b(l.subcmd), b(l.record), b(l.download),
                                        b(l.meters), b(l.serverKindLine)}
                                .join(QLatin1Char('|'));
        QCOMPARE(got, expected);
        QVERIFY(l.cticonfig);

        // The window follows the table.
        state().cti.device_offset = kind;
        state().cti.autorun = autorun;
        state().cti.is_autoip = autoip;
        state().serverDeviceKind = 13;
        m_w->show();
        tel().layoutCallerPanel();
        auto visible = [this](const char *name) {
            QWidget *w = m_w->findChild<QWidget *>(QLatin1String(name));
            return w && w->isVisibleTo(m_w.get());
        };
        QCOMPARE(visible("pnCallerinfo"), l.callerInfo);
        QCOMPARE(visible("sbRecord"), l.record);
        // Nothing records yet: the recording label waits hidden, off.
        QVERIFY(!visible("labRec"));
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labRec"))->text(), QStringLiteral("Rec Off"));
        QCOMPARE(visible("cgDownload"), l.download);
        QCOMPARE(visible("mmlLeft"), l.meters);
        QCOMPARE(visible("labSubcmd"), l.subcmd);
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labSockets"))->text(), l.sockets);
        if (l.serverKindLine) {
            QCOMPARE(m_w->labSubcmd()->text(), QStringLiteral("CTI-MODEL"));
            QCOMPARE(m_w->labState()->text(), QStringLiteral("Not ETC"));
        }
    }

    void recentLineNumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("number");
        QTest::newRow("known caller") << QStringLiteral("수신 [13 10:00] ☎ 010-1234-5678  。김철수  。한빛")
                                      << 13 << QStringLiteral("010-1234-5678");
        QTest::newRow("unknown caller") << QStringLiteral("미확 [13 10:00] ☎  02-555-0101  。   。 ") << 11
                                        << QStringLiteral("02-555-0101");
        QTest::newRow("short line") << QStringLiteral("수신 ☎ 12") << -1 << QString();
        QTest::newRow("no telephone sign") << QStringLiteral("수신 [13 10:00] 010-1234-5678") << -1 << QString();
        QTest::newRow("no end mark") << QStringLiteral("걸기 [13 10:00] ☎ 1234") << 4 << QStringLiteral("1234");
    }
    void recentLineNumber()
    {
        QFETCH(QString, line);
        QFETCH(int, result);
        QFETCH(QString, number);
        QString n;
        QCOMPARE(recent_line_number(line, &n), result);
        QCOMPARE(n, number);
    }

    // ------------------------------------------------------------ the calls, over a pty

    void callsOverSerialBox_data()
    {
        QTest::addColumn<QString>("sent");      // what the box sends
        QTest::addColumn<QString>("number");    // the number as shown
        QTest::addColumn<QString>("popup");     // the pop-up that opens ("" none)
        QTest::addColumn<QString>("name");      // caller panel's name
        QTest::addColumn<QString>("etc");       // labEtc_number ("" hidden)
        QTest::addColumn<QString>("sound");
        QTest::addColumn<int>("logRows");
        QTest::newRow("known caller") << QStringLiteral("01012345678") << QStringLiteral("010)1234-5678")
                                      << QStringLiteral("frmCtiViewManinfo") << QStringLiteral("김철수")
                                      << QString() << QStringLiteral("/snd/known.wav") << 1;
        QTest::newRow("three members") << QStringLiteral("025550101") << QStringLiteral("02) 555-0101")
                                       << QStringLiteral("frmCtiViewManinfo") << QStringLiteral("이영희")
                                       << QStringLiteral("(외 2명)") << QStringLiteral("/snd/known.wav") << 1;
        QTest::newRow("unknown caller") << QStringLiteral("0319998888") << QStringLiteral("031) 999-8888")
                                        << QStringLiteral("frmCtiViewNoManinfo") << QStringLiteral("미확인")
                                        << QString() << QStringLiteral("/snd/unknown.wav") << 1;
        QTest::newRow("114 is looked up") << QStringLiteral("114") << QStringLiteral("114")
                                          << QStringLiteral("frmCtiViewManinfo") << QStringLiteral("안내센터")
                                          << QString() << QStringLiteral("/snd/known.wav") << 1;
        QTest::newRow("withheld number") << QStringLiteral("anonymous") << QStringLiteral("000)0000-0000")
                                         << QStringLiteral("frmCtiViewNoManinfo") << QStringLiteral("미확인")
                                         << QString() << QStringLiteral("/snd/unknown.wav") << 1;
        QTest::newRow("extension") << QStringLiteral("1234") << QStringLiteral("1234") << QString()
                                   << QStringLiteral("내선") << QString() << QStringLiteral("/snd/known.wav") << 0;
        QTest::newRow("quotes and wildcards stay text") << QStringLiteral("0317771212")
                                                        << QStringLiteral("031) 777-1212")
                                                        << QStringLiteral("frmCtiViewManinfo")
                                                        << QStringLiteral("O'Brien %_") << QString()
                                                        << QStringLiteral("/snd/known.wav") << 1;
    }
    void callsOverSerialBox()
    {
        QFETCH(QString, sent);
        QFETCH(QString, number);
        QFETCH(QString, popup);
        QFETCH(QString, name);
        QFETCH(QString, etc);
        QFETCH(QString, sound);
        QFETCH(int, logRows);

        qtest::SerialBoxPeer box({QStringLiteral("--model"), QStringLiteral("큐비 발신자표시")});
        QVERIFY(box.ok());
        state().cti.com_port = box.programEnd();
        m_w->show();
        tel().layoutCallerPanel();
        QVERIFY(tel().openCidDevice());
        QVERIFY(dialogs::messages().isEmpty());
        // The box names itself in the Korean code page; the state line shows it.
        QTRY_COMPARE(m_w->labState()->text(), QStringLiteral("큐비 발신자표시"));
        const int recentBefore = tel().recentCalls()->count();

        QVERIFY(box.command(QStringLiteral("cid ") + sent));
        QTRY_COMPARE(text_of(m_w.get(), "labTel"), number);
        QTRY_VERIFY(!CallLog::callStartDeferred());
        QCOMPARE(text_of(m_w.get(), "labName"), name);
        QCOMPARE(tel().lastSound(), sound);
        QCOMPARE(state().currentCall.TELNO, number);
        QCOMPARE(ctiRows(number), logRows);
        if (logRows)
            QCOMPARE(ctiName(number), name);
        if (popup.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(!::popup("frmCtiViewManinfo") && !::popup("frmCtiViewNoManinfo"));
            QCOMPARE(tel().recentCalls()->count(), recentBefore);
        } else {
            QWidget *p = ::popup(popup.toLatin1().constData());
            QVERIFY(p);
            QCOMPARE(text_of(p, "mmledTel"), number);
            QCOMPARE(tel().recentCalls()->count(), recentBefore + 1);
            QVERIFY(tel().recentCalls()->itemText(0).contains(number));
            if (popup == QStringLiteral("frmCtiViewManinfo")) {
                QCOMPARE(text_of(p, "labName"), name);
                auto *labEtc = p->findChild<QLabel *>(QStringLiteral("labEtc_number"));
                QCOMPARE(labEtc->isVisibleTo(p), !etc.isEmpty());
                if (!etc.isEmpty())
                    QCOMPARE(labEtc->text(), etc);
            }
            // The pop-up never took the keyboard from the window.
            QVERIFY(QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != p);
            if (name == QStringLiteral("김철수")) {
                QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("incoming_caller_panel.png")));
                QVERIFY(qtest::save_shot(p, QStringLiteral("incoming_known_caller_popup.png")));
            }
            if (popup == QStringLiteral("frmCtiViewNoManinfo"))
                QVERIFY(qtest::save_shot(p, QStringLiteral("incoming_unknown_caller_popup.png")));
        }
        tel().stopTelephony();
    }

    // A call-start row the database refuses for good (a column it can't
    // fill): the caller is still shown, rung and announced, the state line
    // and a notice say the call was not logged, and the row is set aside
    // rather than kept, so the next call is logged at once.
    void callThatCannotBeLoggedIsStillShown_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("sound");
        QTest::newRow("known caller") << QStringLiteral("01012345678") << QStringLiteral("frmCtiViewManinfo")
                                      << QStringLiteral("/snd/known.wav");
        QTest::newRow("unknown caller") << QStringLiteral("0319998888")
                                        << QStringLiteral("frmCtiViewNoManinfo")
                                        << QStringLiteral("/snd/unknown.wav");
        QTest::newRow("extension") << QStringLiteral("1234") << QString() << QStringLiteral("/snd/known.wav");
    }
    void callThatCannotBeLoggedIsStillShown()
    {
        QFETCH(QString, sent);
        QFETCH(QString, popup);
        QFETCH(QString, sound);
        state().cti.cti_is_in2in_skip = 0;
        m_w->show();
        tel().layoutCallerPanel();
        const int rowsBefore = ctiRows();
        exec(QStringLiteral("ALTER TABLE cti ADD COLUMN refused_for_good INT NOT NULL"));
        ring(sent);
        exec(QStringLiteral("ALTER TABLE cti DROP COLUMN refused_for_good"));
        QCOMPARE(text_of(m_w.get(), "labTel"), state().currentCall.TELNO);
        QVERIFY(!state().currentCall.TELNO.isEmpty());
        QCOMPARE(tel().lastSound(), sound);
        if (!popup.isEmpty())
            QVERIFY(::popup(popup.toLatin1().constData()));
        QVERIFY2(m_w->labState()->text().contains(QStringLiteral("기록하지 못했습니다")),
                 qPrintable(m_w->labState()->text()));
        QVERIFY(!dialogs::messages().isEmpty());
        QVERIFY(dialogs::last_message().contains(QStringLiteral("기록하지 못했습니다")));
        QVERIFY(dialogs::last_message().contains(state().currentCall.TELNO));
        QCOMPARE(ctiRows(), rowsBefore);
        // The next call that can be logged is logged, with no notice.
        dialogs::reset();
        ring(QStringLiteral("0557776666"));
        QCOMPARE(ctiRows(), rowsBefore + 1);
        QVERIFY(dialogs::messages().isEmpty());
    }

    // The caller-ID right: only exactly "F" keeps the connect step from
    // opening the device, and the state line says why.
    void callerIdRight_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("opened");
        QTest::newRow("denied") << "F" << false;
        QTest::newRow("granted") << "T" << true;
        QTest::newRow("not set") << "" << true;
    }
    void callerIdRight()
    {
        QFETCH(QString, right);
        QFETCH(bool, opened);
        qtest::SerialBoxPeer box;
        QVERIFY(box.ok());
        state().cti.com_port = box.programEnd();
        m_dm->settings().user.ISCID = right;
        m_w->show();
        tel().layoutCallerPanel();
        tel().timeCtiConnectingTimer();
        m_dm->settings().user.ISCID.clear();
        QCOMPARE(tel().inPort()->isOpen(), opened);
        QVERIFY(dialogs::messages().isEmpty());
        if (opened)
            QVERIFY(box.waitForReceived(1));
        else
            QCOMPARE(m_w->labState()->text(), kNoCallerIdRightText);
        tel().stopTelephony();
    }

    // top_show 1: both caller pop-ups stay on top of every window, not only
    // of the main window; 0: neither does.
    void popupsStayOnTop_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("topShow");
        QTest::newRow("known caller, on top") << "01012345678" << "frmCtiViewManinfo" << 1;
        QTest::newRow("unknown caller, on top") << "0319998888" << "frmCtiViewNoManinfo" << 1;
        QTest::newRow("known caller, normal") << "01012345678" << "frmCtiViewManinfo" << 0;
        QTest::newRow("unknown caller, normal") << "0319998888" << "frmCtiViewNoManinfo" << 0;
    }
    void popupsStayOnTop()
    {
        QFETCH(QString, sent);
        QFETCH(QString, form);
        QFETCH(int, topShow);
        state().cti.top_show = topShow;
        m_w->show();
        ring(sent);
        QWidget *p = popup(form.toLatin1().constData());
        QVERIFY(p);
        QCOMPARE(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint), topShow == 1);
        QVERIFY(p->isWindow());
    }

    // maninfo_mode 1: the list opens the member instead of a pop-up.
    void maninfoModeOpensTheMemberInTheList()
    {
        state().cti.maninfo_mode = 1;
        ring(QStringLiteral("01012345678"));
        QCOMPARE(m_list->calls, QStringList{QStringLiteral("oid m-kim")});
        QVERIFY(!popup("frmCtiViewManinfo"));
    }

    // "Open in list" while the member list's rows are being edited: the
    // rows are never read again under the edit (the caller is shown by the
    // pop-up instead, or by the panel alone while the record editor is
    // open), and what was typed is saved when the user saves.
    void openInListKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("inEditor");
        QTest::newRow("record editor open, name typed") << true;
        QTest::newRow("caller's new member, editor about to open") << false;
    }
    void openInListKeepsTheEdit()
    {
        QFETCH(bool, inEditor);
        m_list.reset();
        state().cti.maninfo_mode = 1;
        SessionUser &user = m_dm->settings().user;
        const auto rights = qScopeGuard([&user, writeOk = user.WRITEOK] { user.WRITEOK = writeOk; });
        user.WRITEOK = 1;
        const auto restore = qScopeGuard([this] {
            exec(QStringLiteral("UPDATE addr SET NAME = '이영희' WHERE OID = 'm-lee'"));
            exec(QStringLiteral("DELETE FROM addr WHERE NAME = '새 고객님'"));
            exec(QStringLiteral("DELETE FROM cti"));
        });
        MemberList list;
        list.show();
        RecordSet *members = list.records();
        QVERIFY(list.openMembers(QStringLiteral(" ( OID = 'm-lee' ) "), QString(), false));
        QTRY_VERIFY(!list.isSearching());
        members->first();
        const QString typed = inEditor ? QStringLiteral("이영희님") : QStringLiteral("새 고객님");
        QString during;
        RecordState stateDuring = RecordState::Inactive;
        bool saved = false;
        auto ringNow = [&] {
            ring(QStringLiteral("01012345678"), false); // a known member, opened in the list in this mode
            during = members->text(QStringLiteral("NAME"));
            stateDuring = members->state();
        };
        qtest::ModalAnswerer answer([&](QWidget *w) {
            auto *editor = qobject_cast<RecordEditor *>(w);
            if (!editor || saved)
                return;
            if (inEditor) {
                auto *name = editor->findChild<QLineEdit *>(QStringLiteral("dbeName"));
                QVERIFY(name);
                // Typed as the input method commits Korean text.
                name->selectAll();
                QInputMethodEvent commit;
                commit.setCommitString(typed);
                QApplication::sendEvent(name, &commit);
                ringNow();
                QCOMPARE(name->text(), typed);
            }
            editor->bcmdSaveClick();
            saved = true;
            editor->close();
        });
        if (inEditor) {
            list.sbEditClick();
        } else {
            // "신규등록" of an earlier caller: the new row is being added and
            // the editor opens on it a moment later; the ring comes first.
            CallRecord call;
            call.TELNO = QStringLiteral("031) 999-7777");
            MemberSummary summary;
            summary.TEL3 = call.TELNO;
            list.appendUnknownCaller(call, summary);
            members->setValue(QStringLiteral("NAME"), typed);
            ringNow();
            QVERIFY(popup("frmCtiViewManinfo"));
            QCOMPARE(text_of(popup("frmCtiViewManinfo"), "labName"), QStringLiteral("김철수"));
        }
        QCOMPARE(during, typed);
        QCOMPARE(int(stateDuring), int(inEditor ? RecordState::Edit : RecordState::Insert));
        QTRY_VERIFY_WITH_TIMEOUT(saved, 10000);
        QSqlQuery q(m_db.db());
        if (inEditor) {
            QVERIFY(q.exec(QStringLiteral("SELECT NAME FROM addr WHERE OID = 'm-lee'")) && q.next());
            QCOMPARE(q.value(0).toString(), typed);
        } else {
            QVERIFY(q.exec(QStringLiteral("SELECT TEL2 FROM addr WHERE NAME = '새 고객님'")) && q.next());
            QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("031) 999-7777"));
            QVERIFY(!q.next());
        }
    }

    // A user who sees only his own rows, rung by members of other owners,
    // clicks "상세화면" on the pop-up: the member opens in the editor of the
    // member list the main window hosts, outside the scope too; "신규등록"
    // on an unknown caller's adds him there. Where they can't (the member
    // list closed since the ring, the member deleted at another desk since,
    // a new member of the list's not saved yet, no right to add) the user is
    // told why over the pop-up, which stays above every other window, and
    // the known caller's pop-up stays with its caller.
    void popupButtonsOpenTheMemberOrSayWhy_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("stays");
        const QString details = QStringLiteral("bcmdView");
        const QString add = QStringLiteral("bcmdNew");
        QTest::newRow("details: member outside the scope")
            << "list" << details << "김철수" << QString() << false;
        QTest::newRow("details: member list closed since the ring")
            << "no list" << details << QString() << kNoMemberListForDetails << true;
        QTest::newRow("details: member gone since the ring")
            << "gone" << details << QString() << kMemberOfCallerGone << true;
        QTest::newRow("details: the list's new member not saved, kept")
            << "editing" << details << QString() << QStringLiteral("편집 중인 자료가 있습니다. 저장하시겠습니까?") << true;
        QTest::newRow("new member: member list closed since the ring")
            << "no list" << add << QString() << kNoMemberListForNew << true;
        QTest::newRow("new member: no right to add")
            << "no right" << add << QString() << QStringLiteral("자료를 추가할 권한이 없습니다.") << false;
    }
    void popupButtonsOpenTheMemberOrSayWhy()
    {
        QFETCH(QString, road);
        QFETCH(QString, button);
        QFETCH(QString, edited);
        QFETCH(QString, told);
        QFETCH(bool, stays);
        m_list.reset();
        SessionUser &user = m_dm->settings().user;
        QPointer<MemberList> list;
        const auto restore = qScopeGuard([this, &user, &list, mode = user.AccessMode,
                                          writeOk = user.WRITEOK] {
            if (list && list->records()->isEditing())
                list->records()->cancel();
            user.AccessMode = mode;
            user.WRITEOK = writeOk;
            m_w->closeHostedForms(ViewNone);
            exec(QStringLiteral("DELETE FROM addr WHERE OID = 'm-gone'"));
        });
        user.AccessMode = AccessOwnRows; // 상담원's own rows: none of the callers here
        user.WRITEOK = road == QLatin1String("editing") ? 1 : 0;
        state().cti.cti_connect_sound = 0; // nothing said of the rings' sound files
        exec(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, HPHONE, DDNAME) VALUES "
                            "('m-gone', '정다운', '누리조합', '010)4444-7777', '이담당')"));
        m_w->show();
        register_member_views();
        m_w->openHostedForm(ViewMemberList);
        list = m_w->viewPanel()->findChild<MemberList *>();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 30000);
        if (road == QLatin1String("editing")) {
            // A member being entered in the list when the phone rings.
            QVERIFY(list->records()->append());
            QVERIFY(list->records()->setValue(QStringLiteral("NAME"), QStringLiteral("입력 중")));
        }
        const bool known = button == QLatin1String("bcmdView");
        const QString number = road == QLatin1String("gone") ? QStringLiteral("01044447777")
                               : known                       ? QStringLiteral("01012345678")
                                                             : QStringLiteral("0319998888");
        const QString name = road == QLatin1String("gone") ? QStringLiteral("정다운")
                             : known                       ? QStringLiteral("김철수")
                                                           : QStringLiteral("미등록 전화번호");
        const char *form = known ? "frmCtiViewManinfo" : "frmCtiViewNoManinfo";
        ring(number);
        QPointer<QWidget> pop = popup(form);
        QVERIFY(pop);
        QCOMPARE(text_of(pop, "labName"), name);
        if (road == QLatin1String("gone"))
            exec(QStringLiteral("DELETE FROM addr WHERE OID = 'm-gone'"));
        if (road == QLatin1String("no list")) {
            // The user went on to another view, the pop-up left up.
            QVERIFY(m_w->closeHostedForms(ViewNone));
            QTRY_VERIFY(!list && !m_dm->forms().frmListdata);
        }

        QString opened;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (auto *editor = qobject_cast<RecordEditor *>(w)) {
                opened = list ? list->records()->text(QStringLiteral("NAME")) : QStringLiteral("?");
                editor->bcmdCloseClick();
            }
        });
        // The user keeps what he was entering.
        if (road == QLatin1String("editing"))
            dialogs::set_next_answer(QMessageBox::Cancel);
        auto *click = pop->findChild<QPushButton *>(button);
        QVERIFY(click && click->isVisible());
        QTest::mouseClick(click, Qt::LeftButton);
        if (!edited.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(opened, edited, 10000);
            QVERIFY(!popup(form));
            QCOMPARE(dialogs::messages(), QStringList());
            return;
        }
        QCOMPARE(dialogs::messages(), QStringList{told});
        if (road == QLatin1String("no list")) {
            // A notice, which waits for no one: a window of the pop-up's,
            // which the window system keeps above it.
            auto *notice = pop->findChild<QMessageBox *>(QStringLiteral("msgNoMemberList"));
            QVERIFY(notice && notice->isVisible());
            QCOMPARE(notice->text(), told);
            QVERIFY(notice->windowHandle());
            QCOMPARE(notice->windowHandle()->transientParent(), pop->windowHandle());
        } else {
            // A box that waits for the answer, over the pop-up rather than
            // over the main window under it.
            QCOMPARE(dialogs::last_message_window(), pop.data());
        }
        if (!stays) {
            QTRY_VERIFY(!popup(form));
            return;
        }
        // The pop-up stays as it was, with its caller.
        QVERIFY(pop && pop->isVisible());
        QCOMPARE(text_of(pop, "labName"), name);
        if (known)
            QCOMPARE(text_of(pop, "labOid"),
                     road == QLatin1String("gone") ? QStringLiteral("m-gone") : QStringLiteral("m-kim"));
        QVERIFY(opened.isEmpty());
        if (road == QLatin1String("editing")) {
            QCOMPARE(int(list->records()->state()), int(RecordState::Insert));
            QCOMPARE(list->records()->text(QStringLiteral("NAME")), QStringLiteral("입력 중"));
        }
        qtest::close_caller_popups();
    }

    // The main window in the tray and no member list: the toast.
    void trayWithoutListShowsTheToast()
    {
        m_dm->forms().frmListdata = nullptr;
        auto *tray = m_w->findChild<QSystemTrayIcon *>();
        QVERIFY(tray);
        tray->setIcon(QIcon(QPixmap(16, 16)));
        tray->show();
        QVERIFY(m_w->trayActive());
        ring(QStringLiteral("01012345678"));
        QWidget *toast = popup("frmCtiCallmini");
        QVERIFY(toast);
        QCOMPARE(text_of(toast, "labName"), QStringLiteral("김철수"));
        QCOMPARE(text_of(toast, "labTel"), QStringLiteral("010)1234-5678"));
        QCOMPARE(text_of(toast, "labChannel"), QStringLiteral("1"));
        QVERIFY(qtest::save_shot(toast, QStringLiteral("incoming_toast.png")));
        // A later call leaves the toast (it is no registered pop-up).
        ring(QStringLiteral("0319998888"));
        QCOMPARE(qtest::visible_windows("frmCtiCallmini").size(), 2);
    }

    // A second call closes the first call's pop-up before it opens its own.
    void nextCallClosesThePreviousPopup()
    {
        ring(QStringLiteral("01012345678"));
        QPointer<QWidget> first = popup("frmCtiViewManinfo");
        QVERIFY(first);
        QCOMPARE(m_dm->forms().frmCtiViewManinfo.data(), first.data());
        ring(QStringLiteral("0319998888"));
        // Off the screen and no open pop-up at once; freed a moment later.
        QVERIFY(!first || !first->isVisible());
        QVERIFY(!m_dm->forms().frmCtiViewManinfo);
        QTRY_VERIFY(first.isNull());
        QVERIFY(!m_dm->forms().frmCtiViewManinfo);
        QVERIFY(m_dm->forms().frmCtiViewNoManinfo);
        // "신규등록" hands the caller to the open list.
        auto *bcmdNew = popup("frmCtiViewNoManinfo")->findChild<QPushButton *>(QStringLiteral("bcmdNew"));
        bcmdNew->click();
        QCOMPARE(m_list->calls, QStringList{QStringLiteral("append 031) 999-8888")});
        QTRY_VERIFY(!m_dm->forms().frmCtiViewNoManinfo);
    }

    // A ring takes the pop-up made ready ahead and shows its own caller in
    // it, nothing of an earlier one; a ring that comes before the next one
    // is ready (two rings at once, the same caller twice) gets a pop-up of
    // its own, never the one on the screen; the next ones are made ready
    // after the painting, and the closed pop-up is freed.
    void preparedPopupServesOneRing_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("form"); // the second call's pop-up
        QTest::addColumn<QString>("name"); // its labName
        QTest::addColumn<QString>("etc");  // its labEtc_number ("" hidden)
        const QString known = QStringLiteral("frmCtiViewManinfo"), unknown = QStringLiteral("frmCtiViewNoManinfo");
        const QString noMember = QStringLiteral("미등록 전화번호");
        QTest::newRow("same caller twice") << "01012345678" << "01012345678" << known << "김철수" << "";
        QTest::newRow("three members, then one") << "025550101" << "01012345678" << known << "김철수" << "";
        QTest::newRow("one member, then three") << "01012345678" << "025550101" << known << "이영희" << "(외 2명)";
        QTest::newRow("unknown twice") << "0319998888" << "0317776666" << unknown << noMember << "";
        QTest::newRow("member, then unknown") << "025550101" << "0319998888" << unknown << noMember << "";
        QTest::newRow("unknown, then member") << "0319998888" << "0317771212" << known << "O'Brien %_" << "";
    }
    void preparedPopupServesOneRing()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(QString, etc);
        CallerPopupSpares *spares = tel().callerPopups();
        QVERIFY(spares);
        m_w->show();
        spares->prepareNow();
        const QList<QPointer<QWidget>> prepared{spares->preparedMemberPopup(), spares->preparedUnknownPopup()};
        QVERIFY(prepared[0] && prepared[1]);
        QVERIFY(!prepared[0]->isVisible() && !prepared[1]->isVisible());

        ring(first);
        QPointer<QWidget> one = popup("frmCtiViewManinfo") ? popup("frmCtiViewManinfo") : popup("frmCtiViewNoManinfo");
        QVERIFY(one);
        QVERIFY(prepared.contains(one));
        ring(second);
        QWidget *two = popup(form.toLatin1().constData());
        QVERIFY(two);
        QVERIFY(two != one);
        QVERIFY(!one->isVisible());
        QCOMPARE(qtest::visible_windows("frmCtiViewManinfo").size() + qtest::visible_windows("frmCtiViewNoManinfo").size(),
                 1);
        QCOMPARE(text_of(two, "mmledTel"), state().currentCall.TELNO);
        QCOMPARE(text_of(two, "labName"), name);
        if (form == QStringLiteral("frmCtiViewManinfo")) {
            auto *labEtc = two->findChild<QLabel *>(QStringLiteral("labEtc_number"));
            QCOMPARE(labEtc->isVisibleTo(two), !etc.isEmpty());
            if (!etc.isEmpty())
                QCOMPARE(labEtc->text(), etc);
            QCOMPARE(static_cast<CallerInfoPopup *>(two)->summary().NAME, name);
        } else {
            QVERIFY(two->findChild<QPushButton *>(QStringLiteral("bcmdNew"))->isVisibleTo(two));
            QCOMPARE(static_cast<UnknownCallerPopup *>(two)->call().TELNO, state().currentCall.TELNO);
        }

        // Made ready again once the pop-up painted: new ones, hidden.
        QTRY_VERIFY(spares->preparedMemberPopup() && spares->preparedUnknownPopup());
        for (QWidget *next : {static_cast<QWidget *>(spares->preparedMemberPopup()),
                              static_cast<QWidget *>(spares->preparedUnknownPopup())}) {
            QVERIFY(next != one && next != two);
            QVERIFY(!next->isVisible());
        }
        QTRY_VERIFY(one.isNull());
        QVERIFY(two->isVisible());
    }

    // The pop-ups' own windows are made ahead, and the main window's panels
    // stay parts of the main window: a panel given a window of its own
    // takes the pointer's moves from the window around it and is painted
    // and flushed apart from it. Checked after the first making and after
    // the making that follows a ring.
    void preparedPopupsLeaveTheMainWindowsPanels()
    {
        CallerPopupSpares *spares = tel().callerPopups();
        QVERIFY(spares);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        const auto nativePanels = [this] {
            QStringList found;
            for (QWidget *w : m_w->findChildren<QWidget *>())
                if (!w->isWindow() && (w->testAttribute(Qt::WA_NativeWindow) || w->internalWinId()))
                    found << w->objectName() + QLatin1Char('/') + QLatin1String(w->metaObject()->className());
            return found;
        };
        // Made afresh: the cleanup between the cases closes the hidden ones
        // too, and a close takes a window's native window with it.
        delete spares->preparedMemberPopup();
        delete spares->preparedUnknownPopup();
        spares->prepareNow();
        QVERIFY(spares->preparedMemberPopup() && spares->preparedUnknownPopup());
        QVERIFY(spares->preparedMemberPopup()->internalWinId() && spares->preparedUnknownPopup()->internalWinId());
        QVERIFY(spares->preparedMemberPopup()->backingStore());
        QCOMPARE(nativePanels(), QStringList());

        QPointer<QWidget> before = spares->preparedMemberPopup();
        ring(QStringLiteral("01012345678"));
        QTRY_VERIFY(popup("frmCtiViewManinfo") && popup("frmCtiViewManinfo")->isVisible());
        QTRY_VERIFY(spares->preparedMemberPopup() && spares->preparedMemberPopup() != before.data());
        QVERIFY(spares->preparedMemberPopup()->internalWinId());
        QCOMPARE(nativePanels(), QStringList());
    }

    // The settings as they are at the ring, whenever the pop-up was made
    // ready: fonts, close time and the staff member's caption are read at
    // the showing; one made for another on-top setting is dropped (and
    // freed) and a new one shows instead.
    void preparedPopupFollowsTheSettings_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("onTopChanged");
        QTest::newRow("known caller, fonts changed") << "01012345678" << "frmCtiViewManinfo" << false;
        QTest::newRow("known caller, on top and fonts changed") << "01012345678" << "frmCtiViewManinfo" << true;
        QTest::newRow("unknown caller, fonts changed") << "0319998888" << "frmCtiViewNoManinfo" << false;
        QTest::newRow("unknown caller, on top and fonts changed") << "0319998888" << "frmCtiViewNoManinfo" << true;
    }
    void preparedPopupFollowsTheSettings()
    {
        QFETCH(QString, sent);
        QFETCH(QString, form);
        QFETCH(bool, onTopChanged);
        const bool known = form == QStringLiteral("frmCtiViewManinfo");
        CtiSettings &cti = state().cti;
        FieldCaptionTable &captions = m_dm->settings().fieldCaptions;
        const auto restore = qScopeGuard([&captions, kept = captions] { captions = kept; });
        cti.top_show = 0;
        cti.view_main_fontsize = 12;
        cti.view_main_fontbold = 0;
        cti.view_sub_fontsize = 9;
        CallerPopupSpares *spares = tel().callerPopups();
        spares->prepareNow();
        QPointer<QWidget> prepared = known ? static_cast<QWidget *>(spares->preparedMemberPopup())
                                           : static_cast<QWidget *>(spares->preparedUnknownPopup());
        QVERIFY(prepared);

        if (onTopChanged)
            cti.top_show = 1;
        cti.view_main_fontsize = 30;
        cti.view_main_fontbold = 1;
        cti.view_sub_fontsize = 14;
        cti.view_time = 7;
        captions.entries[3].FNAME = QStringLiteral("DDNAME");
        captions.entries[3].FTITLE = QStringLiteral("상담자");
        m_w->show();
        ring(sent);
        QWidget *p = popup(form.toLatin1().constData());
        QVERIFY(p);
        QCOMPARE(p == prepared.data(), !onTopChanged);
        if (onTopChanged)
            QVERIFY(prepared.isNull());
        QCOMPARE(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTopChanged);
        const QFont number = p->findChild<QLabel *>(QStringLiteral("mmledTel"))->font();
        QCOMPARE(number.pointSize(), 30);
        QVERIFY(number.bold());
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("labTrunknumtitle"))->font().pointSize(), 14);
        const PopupCloseTimer *closing = known ? static_cast<CallerInfoPopup *>(p)->closeTimer()
                                               : static_cast<UnknownCallerPopup *>(p)->closeTimer();
        QCOMPARE(closing->seconds(), 7);
        QVERIFY(closing->isActive());
        if (known)
            QCOMPARE(text_of(p, "labDdnametitle"), QStringLiteral("상담자"));
        // The next one is made for the settings of now.
        QTRY_VERIFY(spares->preparedMemberPopup() && spares->preparedUnknownPopup());
        QCOMPARE(spares->preparedMemberPopup()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTopChanged);
    }

    // The pop-ups made ready belong to the window they are made for and go
    // with it, shown or not; a close while one waits leaves it ready; none
    // is made while the rings show no pop-up.
    void preparedPopupsGoWithTheirOwner()
    {
        auto owner = std::make_unique<QWidget>();
        auto *spares = new CallerPopupSpares(state().cti, owner.get());
        state().cti.cti_popup_mode = 0;
        spares->prepareNow();
        QVERIFY(!spares->preparedMemberPopup() && !spares->preparedUnknownPopup());
        state().cti.cti_popup_mode = 1;
        spares->prepareNow();
        QPointer<CallerInfoPopup> member = spares->preparedMemberPopup();
        QPointer<UnknownCallerPopup> unknown = spares->preparedUnknownPopup();
        QVERIFY(member && unknown);
        QCOMPARE(member->parentWidget(), owner.get());
        qtest::close_caller_popups();
        QVERIFY(member && unknown);
        QCOMPARE(spares->preparedMemberPopup(), member.data());
        // Not the data module's pop-up before it shows.
        QVERIFY(m_dm->forms().frmCtiViewManinfo != member.data());
        QPointer<CallerInfoPopup> taken = spares->takeMemberPopup(*m_dm);
        QCOMPARE(taken.data(), member.data());
        QVERIFY(!spares->preparedMemberPopup());
        taken->show();
        QCOMPARE(m_dm->forms().frmCtiViewManinfo.data(), taken.data());
        owner.reset();
        QVERIFY(taken.isNull());
        QVERIFY(unknown.isNull());
        QVERIFY(!m_dm->forms().frmCtiViewManinfo);
    }

    // A ring that opens the record editor shows the ringing call in the
    // editor's call list: the member list opening a known caller, and an
    // unknown caller's new member ("신규등록") once it is saved.
    // After a call on a serial box with its record buttons (kind 7), when
    // nothing records, a record editor opened then shows the main window's
    // lamp: its text, colour and visibility, never a red "Rec ON"; a
    // recording that starts and ends while it is open shows on both lamps.
    // So with an editor of its own and with one hosted in the main window,
    // which holds the editor's controls of the same names below its own.
    void recordingLampAfterASerialCall_data()
    {
        QTest::addColumn<bool>("hosted");
        QTest::newRow("editor of its own") << false;
        QTest::newRow("editor hosted in the main window") << true;
    }
    void recordingLampAfterASerialCall()
    {
        QFETCH(bool, hosted);
        qtest::SerialBoxPeer box;
        QVERIFY(box.ok());
        state().cti.device_offset = 7;
        state().cti.com_port = box.programEnd();
        m_w->show();
        tel().layoutCallerPanel();
        QVERIFY(tel().openCidDevice());
        QVERIFY(box.command(QStringLiteral("cid 01012345678")));
        QTRY_COMPARE(text_of(m_w.get(), "labTel"), QStringLiteral("010)1234-5678"));
        QVERIFY(box.command(QStringLiteral("hook off")));
        QVERIFY(box.command(QStringLiteral("hook on")));
        QTRY_VERIFY(state().currentCall.OID.isEmpty());
        qtest::close_caller_popups();

        QWidget *pnState = m_w->callerPanel()->parentWidget();
        auto *mine = pnState->findChild<QLabel *>(QStringLiteral("labRec"), Qt::FindDirectChildrenOnly);
        QVERIFY(mine);
        QVERIFY(pnState->findChild<QWidget *>(QStringLiteral("sbRecord"), Qt::FindDirectChildrenOnly)
                    ->isVisibleTo(m_w.get()));
        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr WHERE OID = 'm-kim'")));
        // The main window's member list, its view, hosts the editor.
        std::unique_ptr<MemberList> list;
        if (hosted) {
            list = std::make_unique<MemberList>(m_w->viewPanel());
            list->show();
        }
        const auto restoreList = qScopeGuard([this] { m_dm->forms().frmListdata = m_list.get(); });
        RecordEditor editor(list.get());
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *theirs = editor.findChild<QLabel *>(QStringLiteral("labRec"));
        QVERIFY(theirs);
        QCOMPARE(theirs->text(), mine->text());
        QCOMPARE(theirs->text(), QStringLiteral("Rec Off"));
        QCOMPARE(theirs->property("fontColour").value<QColor>(), mine->property("fontColour").value<QColor>());
        QCOMPARE(theirs->styleSheet(), mine->styleSheet());
        QCOMPARE(theirs->isVisibleTo(&editor), mine->isVisibleTo(m_w.get()));
        QVERIFY(!theirs->isVisibleTo(&editor));
        QVERIFY(editor.findChild<QWidget *>(QStringLiteral("sbRecord"))->isVisibleTo(&editor));

        // A recording starts and ends while the editor is open.
        MainRecording &recording = main_recording(*m_w);
        recording.showRecordState(12);
        QCOMPARE(mine->text(), QStringLiteral("Rec ON"));
        QVERIFY(mine->isVisibleTo(m_w.get()));
        QCOMPARE(recording.state(), -1);
        QCOMPARE(theirs->text(), QStringLiteral("Rec ON"));
        QVERIFY(theirs->isVisibleTo(&editor));
        QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("sbRecord"))->isVisibleTo(&editor));
        recording.showRecordState(13);
        for (QLabel *lamp : {mine, theirs}) {
            QCOMPARE(lamp->text(), QStringLiteral("Rec Off"));
            QVERIFY(!lamp->isVisibleTo(lamp->window()));
        }
        QCOMPARE(recording.state(), 1);
        QVERIFY(editor.findChild<QWidget *>(QStringLiteral("sbRecord"))->isVisibleTo(&editor));
        editor.close();
        tel().stopTelephony();
        exec(QStringLiteral("DELETE FROM cti"));
    }

    void ringOpensTheEditorWithTheCall_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("number");
        QTest::newRow("known caller, opened in the list") << QStringLiteral("01012345678")
                                                          << QStringLiteral("010)1234-5678");
        QTest::newRow("unknown caller, new member") << QStringLiteral("0319998877")
                                                    << QStringLiteral("031) 999-8877");
    }
    void ringOpensTheEditorWithTheCall()
    {
        QFETCH(QString, sent);
        QFETCH(QString, number);
        m_list.reset();
        exec(QStringLiteral("DELETE FROM cti"));
        state().cti.maninfo_mode = 1;
        SessionUser &user = m_dm->settings().user;
        const auto rights = qScopeGuard([&user, writeOk = user.WRITEOK] { user.WRITEOK = writeOk; });
        user.WRITEOK = 1; // a new member may be added
        MemberList list; // the member list of the main window
        list.show();
        QCOMPARE(m_dm->forms().frmListdata.data(), static_cast<QWidget *>(&list));
        QStringList calls; // the editor's call rows, when it was seen
        int step = 0;
        int waited = 0;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            auto *editor = qobject_cast<RecordEditor *>(w);
            if (!editor || step > 1)
                return;
            RecordSet *members = list.records();
            if (step == 0 && members->state() == RecordState::Insert) {
                // The unknown caller's row: named and saved.
                members->setValue(QStringLiteral("NAME"), QStringLiteral("새 고객"));
                editor->bcmdSaveClick();
                step = 1;
                return;
            }
            // The stored member's list may come a moment later; the editor
            // is closed in any case, so a fault never hangs the test.
            if (step == 1 && editor->callSet()->rowCount() == 0 && ++waited < 100)
                return;
            calls.clear();
            RecordSet *rows = editor->callSet();
            for (int r = 0; r < rows->rowCount(); ++r)
                calls << rows->value(r, QStringLiteral("TELNO")).toString();
            step = 2;
            editor->close();
        });
        ring(sent, false);
        if (QWidget *p = popup("frmCtiViewNoManinfo"))
            p->findChild<QPushButton *>(QStringLiteral("bcmdNew"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(step, 2, 10000);
        QCOMPARE(calls, QStringList{number});
        exec(QStringLiteral("DELETE FROM addr WHERE NAME = '새 고객'"));
        exec(QStringLiteral("DELETE FROM cti"));
    }

    // view_time on the program's clock: 10 s closes it, 0 never does; a box
    // over the pop-up that waits for the user's answer holds the closing (the
    // box would go with it) until it is answered.
    void popupClosesOnTheClock_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("form");
        QTest::newRow("known caller") << QStringLiteral("01012345678") << QStringLiteral("frmCtiViewManinfo");
        QTest::newRow("unknown caller") << QStringLiteral("0319998888") << QStringLiteral("frmCtiViewNoManinfo");
    }
    void popupClosesOnTheClock()
    {
        QFETCH(QString, sent);
        QFETCH(QString, form);
        Clock::setOverride(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        state().cti.view_time = 10;
        ring(sent);
        QPointer<QWidget> p = popup(form.toLatin1().constData());
        QVERIFY(p);
        Clock::advance(9500);
        QTest::qWait(600);
        QVERIFY(p && p->isVisible());
        Clock::advance(500);
        QTRY_VERIFY(p.isNull());

        ring(sent);
        p = popup(form.toLatin1().constData());
        QVERIFY(p);
        QPointer<QMessageBox> box =
            new QMessageBox(QMessageBox::Question, QStringLiteral("확인"), QStringLiteral("저장하시겠습니까?"),
                            QMessageBox::Yes | QMessageBox::No, p);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        QCOMPARE(QApplication::activeModalWidget(), box.data());
        auto *closing = p->findChild<PopupCloseTimer *>();
        QVERIFY(closing);
        QSignalSpy looked(closing->findChild<QTimer *>(), &QTimer::timeout);
        Clock::advance(60 * 1000);
        // The clock looked at twice past the time (or the pop-up gone).
        QTRY_VERIFY(looked.count() >= 2 || !p);
        QVERIFY(p && p->isVisible());
        QVERIFY(box && box->isVisible());
        box->done(QMessageBox::No);
        QTRY_VERIFY(p.isNull());

        state().cti.view_time = 0;
        ring(sent);
        p = popup(form.toLatin1().constData());
        QVERIFY(p);
        Clock::advance(3600 * 1000);
        QTest::qWait(600);
        QVERIFY(p && p->isVisible());
    }

    // Three toasts stand one panel above the other; each stands still for 60
    // ticks, then slides 2 pixels a tick and closes below the work area.
    void toastsStackAndSlide()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QList<QPointer<CallToast>> toasts;
        for (int i = 0; i < 3; ++i) {
            auto *t = new CallToast(state().cti);
            t->show();
            t->timer()->stop(); // ticks driven here
            toasts << t;
        }
        QCOMPARE(toasts[0]->y(), area.y() + area.height() - 120);
        QCOMPARE(toasts[1]->y(), area.y() + area.height() - 240);
        QCOMPARE(toasts[2]->y(), area.y() + area.height() - 360);
        QCOMPARE(toasts[2]->x(), area.x() + area.width() - 237);
        CallToast *top = toasts[2];
        const int y0 = top->y();
        for (int i = 0; i < 60; ++i)
            top->timTimeTimer();
        QCOMPARE(top->y(), y0);
        top->timTimeTimer();
        QCOMPARE(top->y(), y0 + 2);
        for (int i = 0; i < 1000 && toasts[0]; ++i)
            toasts[0]->timTimeTimer();
        QTRY_VERIFY(toasts[0].isNull());
        for (auto &t : toasts)
            if (t)
                t->close();
    }

    // The toasts stand in the work area, whichever edge the task bar takes.
    void toastPlacement_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<int>("open");
        QTest::addColumn<QPoint>("at");
        const int w = CallToast::PanelWidth, h = CallToast::PanelHeight;
        QTest::newRow("no task bar") << QRect(0, 0, 1280, 1024) << 1 << QPoint(1280 - w, 1024 - h);
        QTest::newRow("task bar below") << QRect(0, 0, 1280, 984) << 1 << QPoint(1280 - w, 984 - h);
        QTest::newRow("task bar below, third") << QRect(0, 0, 1280, 984) << 3
                                               << QPoint(1280 - w, 984 - 3 * h);
        QTest::newRow("task bar above") << QRect(0, 40, 1280, 984) << 1 << QPoint(1280 - w, 1024 - h);
        QTest::newRow("task bar left") << QRect(60, 0, 1220, 1024) << 1 << QPoint(1280 - w, 1024 - h);
        QTest::newRow("task bar right") << QRect(0, 0, 1220, 1024) << 1 << QPoint(1220 - w, 1024 - h);
    }
    void toastPlacement()
    {
        QFETCH(QRect, workArea);
        QFETCH(int, open);
        QFETCH(QPoint, at);
        QCOMPARE(CallToast::placement(workArea, open), at);
    }

    // A number that has called before: by the member records (one member
    // is enough) or by an earlier call in the log (the ringing call's own
    // row never counts).
    void callerKnown_data()
    {
        QTest::addColumn<int>("seekMode");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("ringing"); // the ringing call's row
        QTest::addColumn<QString>("result");
        const char *logged = "055) 100-2000";
        QTest::newRow("three members") << 0 << "" << "02) 555-0101" << "" << "FOUND";
        QTest::newRow("one member") << 0 << "" << "010)1234-5678" << "" << "FOUND";
        QTest::newRow("no member") << 0 << "" << "099) 000-0000" << "" << "NOTFOUND";
        QTest::newRow("log, an earlier call in 60 days") << 1 << "60" << logged << "k2" << "FOUND";
        QTest::newRow("log, only its own row in 5 days") << 1 << "5" << logged << "k2" << "NOTFOUND";
        QTest::newRow("log, an earlier call, no own row") << 1 << "5" << logged << "" << "FOUND";
        QTest::newRow("log, no period") << 1 << "x" << logged << "k2" << "FOUND";
        QTest::newRow("log, never called") << 1 << "" << "099) 000-0000" << "k9" << "NOTFOUND";
    }
    void callerKnown()
    {
        QFETCH(int, seekMode);
        QFETCH(QString, days);
        QFETCH(QString, number);
        QFETCH(QString, ringing);
        QFETCH(QString, result);
        QSqlQuery q(m_db.db());
        q.exec(QStringLiteral("DELETE FROM cti WHERE TELNO = '055) 100-2000'"));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO cti (OID, TELNO, CSTIME) VALUES "
                                      "('k1', '055) 100-2000', '2026-02-20 10:00:00'),"
                                      "('k2', '055) 100-2000', '2026-03-02 09:00:00')")));
        MessagingSettings m;
        m.autosend_already_seek_mode = quint8(seekMode);
        m.autosend_already_seek_days = days;
        QCOMPARE(caller_known(m_db.db(), number, m, QDate(2026, 3, 2), ringing), result);
    }

    // The first-ring message: first-time callers only, or every caller.
    void ringMessage_data()
    {
        QTest::addColumn<int>("firstCall");
        QTest::addColumn<int>("seekMode");
        QTest::addColumn<int>("infoSave");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("earlier"); // an earlier call of the number in the log
        QTest::addColumn<bool>("expected");
        QTest::newRow("first-time only, three members") << 1 << 0 << 1 << "025550101" << false << false;
        QTest::newRow("first-time only, one member") << 1 << 0 << 1 << "01012345678" << false << false;
        QTest::newRow("first-time only, new caller") << 1 << 0 << 1 << "0319998888" << false << true;
        QTest::newRow("every caller, known member") << 0 << 0 << 1 << "025550101" << false << true;
        QTest::newRow("first-time only, first call in the log")
            << 1 << 1 << 1 << "0613334444" << false << true;
        QTest::newRow("first-time only, called before") << 1 << 1 << 1 << "0615556666" << true << false;
        QTest::newRow("called before, no call-start rows") << 1 << 1 << 0 << "0617778888" << true << false;
    }
    void ringMessage()
    {
        QFETCH(int, firstCall);
        QFETCH(int, seekMode);
        QFETCH(int, infoSave);
        QFETCH(QString, sent);
        QFETCH(bool, earlier);
        state().cti.is_info_save = infoSave;
        QFETCH(bool, expected);
        if (earlier)
            exec(QStringLiteral("INSERT INTO cti (OID, TELNO, CSTIME) VALUES "
                                "('before-%1', '%2', '2026-01-02 10:00:00')")
                     .arg(sent.right(4), format_phone(sent)));
        MessagingSettings &m = messaging_settings(*m_dm);
        m.autosend_callring.on = 1;
        m.autosend_firstcall = quint8(firstCall);
        m.autosend_already_seek_mode = quint8(seekMode);
        m.autosend_already_seek_days = QString();
        QStringList numbers;
        qtest::collect_ring_messages(numbers);
        ring(sent);
        QCOMPARE(!numbers.isEmpty(), expected);
        QCOMPARE(state().phoneSession.caller_known_result,
                 expected == (firstCall == 1) ? QStringLiteral("NOTFOUND") : QStringLiteral("FOUND"));
    }

    // A port that cannot be opened: the message once, no retry.
    void unopenablePortShowsTheMessageOnce()
    {
        state().cti.com_port = m_home->filePath(QStringLiteral("no-such-port"));
        QVERIFY(m_home->writeFile(QStringLiteral("system/cti.ini"),
                                  QStringLiteral("[CTI_INFO]\r\ndevice_offset=4\r\nautorun=1\r\ncom_port=%1\r\n")
                                      .arg(state().cti.com_port)
                                      .toUtf8()));
        dialogs::set_next_answer(QMessageBox::Ok);
        tel().startTelephony();
        QVERIFY(tel().connectTimer()->isActive());
        QCOMPARE(tel().connectTimer()->interval(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs::messages().size(), 1, 6000);
        QCOMPARE(dialogs::messages().first(), kCidDeviceFailedText);
        QVERIFY(!tel().connectTimer()->isActive());
        QTest::qWait(3500);
        QCOMPARE(dialogs::messages().size(), 1);
        QFile::remove(m_home->filePath(QStringLiteral("system/cti.ini")));
    }

    // No port chosen: the connect step says so on the state line, no
    // message box (the settings dialog warned at the save).
    void noPortChosen()
    {
        state().cti.com_port.clear();
        m_w->show();
        tel().layoutCallerPanel();
        tel().timeCtiConnectingTimer();
        QVERIFY(dialogs::messages().isEmpty());
        QCOMPARE(m_w->labState()->text(), kNoComPortText);
        QVERIFY(!tel().inPort()->isOpen());
    }

    // "▶": the list searches by the selected line's number; with the record
    // editor open it only says where it works.
    void searchButton()
    {
        tel().addRecentCall(0, format_caller_line(QStringLiteral("010)1234-5678"), QStringLiteral("김철수")));
        auto *sbGo = m_w->findChild<QToolButton *>(QStringLiteral("sbGo"));
        QVERIFY(sbGo);
        sbGo->click();
        QCOMPARE(m_list->calls, QStringList{QStringLiteral("find 010)1234-5678")});
        QWidget editor;
        m_dm->forms().frmEditdata = &editor;
        dialogs::set_next_answer(QMessageBox::Ok);
        sbGo->click();
        m_dm->forms().frmEditdata = nullptr;
        QCOMPARE(dialogs::messages(), QStringList{QStringLiteral("고객리스트에서 만 사용이 가능합니다")});
        QCOMPARE(m_list->calls.size(), 1);
        // The menu's delete commands.
        tel().addRecentCall(1, format_caller_line(QStringLiteral("031) 999-8888")));
        const int n = tel().recentCalls()->count();
        tel().nnCti_deleteClick();
        QCOMPARE(tel().recentCalls()->count(), n - 1);
        QCOMPARE(tel().recentCalls()->currentIndex(), 0);
        tel().nnCti_delete_allClick();
        QCOMPARE(tel().recentCalls()->count(), 0);
    }

    // The sharing server counts its clients on the link label, also after
    // one of three leaves, and a stop with clients still there ends them all.
    void sharingServerCountsClients()
    {
        qtest::SerialBoxPeer box;
        QVERIFY(box.ok());
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        state().cti.com_port = box.programEnd();
        state().cti.is_public = 1;
        state().cti.main_port = port;
        QVERIFY(tel().openCidDevice());
        QVERIFY(tel().shareServer()->isListening());
        auto *labSockets = m_w->findChild<QLabel *>(QStringLiteral("labSockets"));
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 1; i <= 3; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(clients.back()->waitForConnected(3000));
            QTRY_COMPARE(labSockets->text(), QStringLiteral("S◀C [%1]").arg(i));
        }
        clients.front()->disconnectFromHost();
        QTRY_COMPARE(labSockets->text(), QStringLiteral("S◀C [2]"));

        tel().stopTelephony();
        QVERIFY(!tel().shareServer()->isListening());
        for (size_t i = 1; i < clients.size(); ++i)
            QTRY_COMPARE(clients[i]->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(labSockets->text(), QString());
        state().cti.is_public = 0;
    }

    void phoneBlocks_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("blocks");
        QTest::newRow("mobile") << QStringLiteral("010)1234-5678")
                                << QStringList{QStringLiteral("-567"), QStringLiteral("5678"), QStringLiteral("34-5"),
                                               QStringLiteral("4-56")};
        QTest::newRow("seven characters") << QStringLiteral("1234567")
                                          << QStringList{QStringLiteral("1234"), QStringLiteral("2345"),
                                                         QStringLiteral("3456"), QStringLiteral("4567")};
        QTest::newRow("six characters") << QStringLiteral("123456") << QStringList();
        QTest::newRow("114") << QStringLiteral("114") << QStringList();
        QTest::newRow("wildcard") << QStringLiteral("010)1234_5678") << QStringList();
        QTest::newRow("percent") << QStringLiteral("010%1234-5678") << QStringList();
    }
    void phoneBlocks()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, blocks);
        QCOMPARE(phone_blocks(number), blocks);
    }

    // The narrowed lookup finds exactly the rows of the plain LIKE: numbers
    // at every offset inside the stored values, values changed and members
    // deleted after they were stored, Hangul and blanks in the values.
    void lookupFindsWhatThePlainLikeFinds()
    {
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (ID, OID, NAME, HPHONE, TEL1, TEL2, TEL3, FAX2) VALUES "
            "(101, 'g1', 'g1', '010)2222-3333', '', '', '', ''),"
            "(102, 'g2', 'g2', '', 'x010)2222-3333', '', '', ''),"
            "(103, 'g3', 'g3', '', '', '집 010)2222-3333 ', '', ''),"
            "(104, 'g4', 'g4', '', '', '', '  010)2222-3333', ''),"
            "(105, 'g5', 'g5', '', '', '', '', '010)2222-33339'),"
            "(106, 'g6', 'g6', '010)2222-3334', NULL, NULL, NULL, NULL),"
            "(107, 'g7', 'g7', '0010)2222-3333', '', '', '', ''),"
            "(108, 'g8', 'g8', '055)444-5555', '', '', '', ''),"
            "(109, 'g9', 'g9', '055)444-5555', '', '', '', ''),"
            "(110, 'g10', 'g10', '010)2\\'22-3333', '', '', '', ''),"
            "(111, 'g11', 'g11', '', '02)5\\\\55-1234', '', '', '')")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET HPHONE = '055)444-6666' WHERE ID = 108")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET TEL2 = '(02)010)2222-3333' WHERE ID = 106")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE ID = 109")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET OFFICE = 'moved' WHERE ID = 107")));
        const QStringList numbers{QStringLiteral("010)2222-3333"), QStringLiteral("10)2222-33"),
                                  QStringLiteral("0)2222-3"),      QStringLiteral(")2222-3333"),
                                  QStringLiteral("055)444-5555"),  QStringLiteral("055)444-6666"),
                                  QStringLiteral("2222-3334"),     QStringLiteral("010)2222-33339"),
                                  QStringLiteral("집 010)2222"),   QStringLiteral("  010)2222"),
                                  // Quotes and backslashes reach the server as the values they are.
                                  QStringLiteral("010)2'22-3333"), QStringLiteral("2'22-3"),
                                  QStringLiteral("02)5\\\\55-1234"), QStringLiteral("'), ('")};
        for (const QString &number : numbers) {
            QSqlQuery q(m_db.db());
            q.prepare(QStringLiteral("SELECT OID FROM addr WHERE ( HPHONE LIKE ? OR TEL1 LIKE ? OR TEL2 LIKE ? "
                                     "OR TEL3 LIKE ? OR FAX2 LIKE ? ) ORDER BY ID"));
            for (int i = 0; i < 5; ++i)
                q.addBindValue(QLatin1Char('%') + number + QLatin1Char('%'));
            QVERIFY(q.exec());
            QStringList expected;
            while (q.next())
                expected << q.value(0).toString();
            MemberSummary summary;
            bool failed = true;
            const auto further = find_caller_rows(m_db.db(), number, summary, &failed);
            QVERIFY(!failed);
            QStringList got;
            if (further) {
                got << summary.OID;
                for (const QString &line : *further)
                    got << line.left(20).trimmed();
            }
            QVERIFY2(got == expected, qPrintable(number + QStringLiteral(": ") + got.join(QLatin1Char(','))
                                                 + QStringLiteral(" / ") + expected.join(QLatin1Char(','))));
        }
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE ID > 100")));
    }

    // The withheld number runs no query: even without a database it is
    // simply an unknown caller.
    void withheldNumberIsNotLookedUp()
    {
        DeviceEventFrame frame;
        frame.setLine('1');
        frame.setLetter('I');
        frame.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, "anonymous");
        trim_frame_fields(frame);
        CallerLookup r = lookup_caller(QSqlDatabase(), frame, nullptr, nullptr, {}, m_dm->settings().user);
        QVERIFY(!r.failed);
        QVERIFY(!r.further);
        QCOMPARE(r.record.TELNO, QStringLiteral("000)0000-0000"));
        QCOMPARE(r.recentKind, 1);
        // Any other number needs the database.
        frame.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, "01012345678");
        trim_frame_fields(frame);
        r = lookup_caller(QSqlDatabase(), frame, nullptr, nullptr, {}, m_dm->settings().user);
        QVERIFY(r.failed);
    }

    void knownCallerWithCallerInfo()
    {
        DeviceEventFrame frame;
        frame.setLine('1');
        frame.setLetter('I');
        frame.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, "01098765432");
        CallerInfoFrame info;
        info.setField(CallerInfoFrame::NumberOffset, CallerInfoFrame::NumberWidth, "01098765432");
        info.setField(CallerInfoFrame::AddrOidOffset, CallerInfoFrame::AddrOidWidth, "srv-1");
        info.setField(CallerInfoFrame::NameOffset, CallerInfoFrame::NameWidth, "N");
        trim_frame_fields(frame, &info);
        CallerLookup r = lookup_caller(m_db.db(), frame, &info, nullptr, {}, m_dm->settings().user);
        QVERIFY(r.further);
        QVERIFY(r.further->isEmpty());
        QCOMPARE(r.summary.OID, QStringLiteral("srv-1"));
        QCOMPARE(r.record.ADDROID, QStringLiteral("srv-1"));
    }

    // ------------------------------------------------------------ after the pop-up painted

    // A call that ends before its pop-up painted, while its row waits for
    // that painting: the row goes in first, with the start the call
    // carries, and the end then closes it. Unanswered (the box's 'A'), or
    // picked up and put down; with automatic recording the pick-up marks
    // the row as talking, which must reach the row too.
    void endBeforeThePopupPaintedClosesTheRow_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("autoRecording");
        QTest::addColumn<QString>("gubun");
        QTest::newRow("unanswered") << QStringList{QStringLiteral("missed")} << 0 << kStateMissed;
        QTest::newRow("picked up, put down")
            << QStringList{QStringLiteral("hook off"), QStringLiteral("hook on")} << 0 << kStateMissed;
        QTest::newRow("picked up with recording, put down")
            << QStringList{QStringLiteral("hook off"), QStringLiteral("hook on")} << 1 << kStateTalking;
    }
    void endBeforeThePopupPaintedClosesTheRow()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, autoRecording);
        QFETCH(QString, gubun);
        state().cti.auto_recording = autoRecording;
        qtest::SerialBoxPeer box;
        openBoxWithPaintHeld(box);
        if (QTest::currentTestFailed())
            return;
        const QDateTime start(QDate(2026, 12, 15), QTime(10, 0, 0));
        Clock::setOverride(start);

        QVERIFY(box.command(QStringLiteral("cid 01012345678")));
        QTRY_VERIFY(popup("frmCtiViewManinfo"));
        const QString oid = state().currentCall.OID;
        QCOMPARE(state().currentCall.CSTIME, call_time_text(start));
        // The pop-up has not painted: nothing is written yet.
        QVERIFY(CallLog::callStartDeferred());
        QCOMPARE(ctiRow(oid), QString());

        Clock::advance(65000);
        for (const QString &command : std::as_const(commands))
            QVERIFY(box.command(command));
        QTRY_VERIFY(state().currentCall.OID.isEmpty());
        QVERIFY(!CallLog::callStartDeferred());
        QCOMPARE(ctiRow(oid), QStringLiteral("%1|%2|65|%3|김철수|m-kim")
                                  .arg(call_time_text(start), call_time_text(start.addSecs(65)), gubun));
        tel().stopTelephony();
    }

    // Two rings in one read of the box, the first pop-up not painted yet:
    // the second ring writes the first one's row, count and message before
    // its own; each row has its own caller, each count is its own, and the
    // pop-up on the screen is the second caller's.
    void twoRingsBackToBack()
    {
        qtest::SerialBoxPeer box;
        openBoxWithPaintHeld(box);
        if (QTest::currentTestFailed())
            return;
        exec(QStringLiteral("DELETE FROM cti WHERE TELNO IN ('010)1234-5678', '031) 999-8888')"));
        MessagingSettings &m = messaging_settings(*m_dm);
        m.autosend_callring.on = 1;
        m.autosend_firstcall = 1;
        m.autosend_already_seek_mode = 0;
        QStringList messaged;
        qtest::collect_ring_messages(messaged);

        QVERIFY(box.command(QStringLiteral("pair I 01012345678 I 0319998888")));
        QTRY_COMPARE(text_of(m_w.get(), "labTel"), QStringLiteral("031) 999-8888"));
        QWidget *second = popup("frmCtiViewNoManinfo");
        QVERIFY(second);
        QCOMPARE(text_of(second, "mmledTel"), QStringLiteral("031) 999-8888"));
        QVERIFY(!popup("frmCtiViewManinfo"));
        // The first call's row and count are made, the second's wait for
        // its pop-up.
        QCOMPARE(ctiRows(QStringLiteral("010)1234-5678")), 1);
        QCOMPARE(ctiRows(QStringLiteral("031) 999-8888")), 0);
        QVERIFY(CallLog::callStartDeferred());
        QVERIFY(messaged.isEmpty());

        m_paints.hold = false;
        second->update();
        QTRY_VERIFY(!CallLog::callStartDeferred());
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT CONCAT_WS('|', TELNO, NAME, ADDROID), OID FROM cti "
                                      "WHERE TELNO IN ('010)1234-5678', '031) 999-8888') ORDER BY ID")));
        QStringList rows;
        QStringList oids;
        while (q.next()) {
            rows << q.value(0).toString();
            oids << q.value(1).toString();
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("010)1234-5678|김철수|m-kim"),
                                    QStringLiteral("031) 999-8888|미확인|")}));
        QCOMPARE(oids.value(1), state().currentCall.OID);
        QVERIFY(oids.value(0) != oids.value(1));
        // The member holds the first number: the first-time callers' message
        // goes to the second caller only.
        QCOMPARE(messaged, QStringList{QStringLiteral("031) 999-8888")});
        QCOMPARE(state().phoneSession.caller_known_result, QStringLiteral("NOTFOUND"));
        tel().stopTelephony();
    }

    // The program closed right after a ring, its pop-up not painted yet:
    // the call's row is written before the database goes. (Last: the close
    // ends the connection the other cases use.)
    void closeRightAfterARingKeepsTheRow()
    {
        register_telephony_steps();
        qtest::SerialBoxPeer box;
        openBoxWithPaintHeld(box);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(box.command(QStringLiteral("cid 01012345678")));
        QTRY_VERIFY(popup("frmCtiViewManinfo"));
        QVERIFY(CallLog::callStartDeferred());
        const CallRecord call = state().currentCall;

        QVERIFY(m_w->close());
        QVERIFY(!CallLog::callStartDeferred());
        QCOMPARE(ctiRow(call.OID), QStringLiteral("%1|%1|0|부재|김철수|m-kim").arg(call.CSTIME));
        QVERIFY(m_dm->connectDatabase(false));
    }
};

QTEST_MAIN(TestIncomingCall)
#include "tst_incoming_call.moc"
