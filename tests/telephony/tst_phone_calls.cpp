#include "netphone_peer.h"

#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "messaging/messaging_state.h"
#include "shell/main_window.h"
#include "telephony/main_telephony.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_calls.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"

#include <QComboBox>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace quorvic;
using namespace qtest;

// The network telephone's call events against the simulated telephone on
// 127.0.0.10 and MariaDB: incoming calls through the INVITE "RECEIVE",
// dialled calls, talk and hang-up in the call log, the automatic messages
// after incoming calls, automatic recording after the skip time and the
// recording controls.
class TestPhoneCalls : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    TestDatabase m_db;
    std::unique_ptr<TempProgramFolder> m_home;
    ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<NetPhonePeer> m_phone;
    PhoneCalls *m_calls = nullptr;
    QStringList m_events;   // hooks and automatic messages in the order they came
    QStringList m_recorded; // the record command's kind-13 branch: the call's number
    std::unique_ptr<QSignalSpy> m_lines; // the state line since init
    QString m_endAtRecordStop;           // the call's end time when the recording was stopped
    const QDateTime m_t0{QDate(2026, 12, 14), QTime(10, 0, 0)};

    TelephonyState &state() { return telephony_state(*m_dm); }
    PhoneSession &session() { return state().phoneSession; }
    PhoneLink &link() { return *find_network_phone(*m_w); }

    // One request of the telephone ("CMD SUB field=value ..."), waited for
    // until the program has handled it.
    bool phoneEvent(const QString &line)
    {
        if (!m_phone->command(QStringLiteral("event ") + line))
            return false;
        const QStringList words = line.split(QLatin1Char(' '));
        QString seq;
        for (const PhoneDatagram &d : m_phone->datagrams())
            if (!d.received && d[QStringLiteral("cmd")] == words.value(0))
                seq = d[QStringLiteral("seq")];
        // Handled as soon as it is kept among the received messages (later
        // answers may already have replaced it as the last one).
        return QTest::qWaitFor(
            [&] {
                for (const PhoneMessage &m : session().received_ring)
                    if (m.sequence() == seq && m.command() == words.value(0))
                        return true;
                return false;
            },
            10000);
    }
    bool phoneEvents(const QStringList &lines)
    {
        for (const QString &l : lines)
            if (!phoneEvent(l))
                return false;
        return true;
    }

    int ctiCount(const QString &where = QStringLiteral("1=1"))
    {
        QSqlQuery q(m_db.db());
        return q.exec(QStringLiteral("SELECT count(*) FROM cti WHERE ") + where) && q.next() ? q.value(0).toInt() : -1;
    }
    QList<QVariantMap> rows(const QString &where = QStringLiteral("1=1"))
    {
        QSqlQuery q(m_db.db());
        QList<QVariantMap> out;
        if (!q.exec(QStringLiteral("SELECT ID, SUBAL, GUBUN, NAME, TELNO, CALLERSID, CALLEESID, CSTIME, CETIME, "
                                   "TRUNKNUM, APPENDMODE FROM cti WHERE %1 ORDER BY ID")
                        .arg(where)))
            return out;
        while (q.next()) {
            QVariantMap m;
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i), q.value(i).toString());
            out << m;
        }
        return out;
    }
    // Whether the state line showed the title and text since the last init.
    bool stateLineShown(const QString &title, const QString &text)
    {
        for (const QList<QVariant> &args : std::as_const(*m_lines))
            if (args.value(0).toString() == title && args.value(1).toString() == text)
                return true;
        return false;
    }
    QString firstRecentLine() { return main_telephony(*m_w).recentCalls()->itemText(0); }
    QToolButton *button(const char *name) { return m_w->findChild<QToolButton *>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        SessionUser &u = m_dm->settings().user;
        u.USERID = QStringLiteral("u01");
        u.OFFICEID = QStringLiteral("o01");
        u.NAME = QStringLiteral("상담원");
        u.SOSOCK = QStringLiteral("상담팀");
        u.WRITEOK = u.READOK = u.DELETEOK = 1;
        // 김철수 once and the number 010-2222-3333 twice: both callers are
        // known.
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, HPHONE) VALUES "
                                 "('m-kim', '김철수', '한빛협동조합', ?), ('m-park1', '박민수', '', ?), "
                                 "('m-park2', '박민수', '', ?)"));
        q.addBindValue(format_phone(QStringLiteral("01012345678")));
        q.addBindValue(format_phone(QStringLiteral("01022223333")));
        q.addBindValue(format_phone(QStringLiteral("01022223333")));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        m_phone = std::make_unique<NetPhonePeer>(QStringList{QStringLiteral("--password"), QStringLiteral("pw")});
        QVERIFY(m_phone->ok());
        CtiSettings &cti = state().cti;
        cti.device_offset = 13;
        cti.voip_moimstone_ip = QStringLiteral("127.0.0.10");
        cti.voip_moimstone_port = m_phone->portText();
        cti.voip_moimstone_password = QStringLiteral("pw");
        cti.cti_keyphoneno = QStringLiteral("2001");

        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1100, 700);
        network_phone(*m_w, state()).setLocalAddress(QHostAddress(QStringLiteral("127.0.0.1")));
        m_calls = &phone_calls(*m_w, state());
        m_calls->setSendRecordStop([this] {
            m_events << QStringLiteral("record stop [%1]").arg(link().stateText());
            m_endAtRecordStop = rows().value(0).value(QStringLiteral("CETIME")).toString();
        });
        m_calls->setStopPhoneRecording(
            [this] { m_events << QStringLiteral("record abort [%1]").arg(link().stateText()); });
        m_calls->setAutoMessageSender([this](AutoMoment moment, const MessagingSettings &, const QString &number) {
            m_events << (moment == AutoMoment::AfterCall ? QStringLiteral("after ") : QStringLiteral("missed "))
                            + number;
        });
        register_recording_branch(13, [this](MainWindow &) { m_recorded << session().incoming.number; });

        link().resetPhoneSession(1);
        QSignalSpy registered(&link(), &PhoneLink::registered);
        QVERIFY(link().connectPhone());
        QVERIFY(registered.wait(10000));
        QVERIFY(m_phone->waitForReceived(QStringLiteral("GET_CFG"), 7));
    }
    void cleanupTestCase()
    {
        Clock::clearOverride();
        register_recording_branch(13, {});
        m_w.reset();
        m_phone.reset();
        m_dm.close();
    }
    void init()
    {
        CtiSettings &cti = state().cti;
        cti.is_info_save = 1;
        cti.is_autoip = 0;
        cti.cti_popup_mode = 0;
        cti.auto_recording = 0;
        cti.cti_use_record = 1;
        cti.voip_moimstone_model = 1;
        cti.voip_moimstone_auto_recording_skiptime = QStringLiteral("2.0");
        MessagingSettings &m = messaging_settings(*m_dm);
        m.autosend_callring.on = 0;
        m.autosend_callafter.on = 1;
        m.autosend_ringafter.on = 1;
        m.autosend_firstcall = 1;
        m.autosend_already_seek_mode = 0;
        m_events.clear();
        m_recorded.clear();
        m_phone->clear();
        Clock::setOverride(m_t0);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
        // Between calls the telephone reports itself idle.
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY IDLE")));
        m_events.clear();
        m_lines = std::make_unique<QSignalSpy>(&link(), &PhoneLink::stateLineChanged);
    }

    // ------------------------------------------------------------ pure rules

    void notifyExplanation_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("text");
        QTest::newRow("talk") << "TALK" << "" << "통화 상태";
        QTest::newRow("cfa set 2") << "CFA_SET" << "2" << "착신전환 상태 : 통화중 착신";
        QTest::newRow("cfa set 3 with text") << "CFA_SET" << "3abc" << "착신전환 상태 : 무응답시 착신";
        QTest::newRow("cfa set no digits") << "CFA_SET" << "x" << "착신전환 상태 : 착신 않음";
        QTest::newRow("cfa set above") << "CFA_SET" << "4" << "착신전환 상태 알림";
        QTest::newRow("cfa set below") << "CFA_SET" << "-1" << "착신전환 상태 알림";
        QTest::newRow("auto answer 1") << "AUTO_ANSWER" << "1" << "착신 전환";
        QTest::newRow("auto answer 2") << "AUTO_ANSWER" << "2" << "착신 거부";
        QTest::newRow("auto answer other") << "AUTO_ANSWER" << "12" << "착신(전환/거부) 해제";
        QTest::newRow("exact comparison") << "talk" << "" << "알수 없는 명령어 ....";
        QTest::newRow("unknown") << "FOO" << "" << "알수 없는 명령어 ....";
    }
    void notifyExplanation()
    {
        QFETCH(QString, sub);
        QFETCH(QString, dial);
        QFETCH(QString, text);
        QCOMPARE(phone_notify_explanation(sub, dial), text);
    }

    void autoRecordingDelay_data()
    {
        QTest::addColumn<QString>("skipTime");
        QTest::addColumn<int>("ms");
        QTest::newRow("default") << "2.0" << 2000;
        QTest::newRow("fraction") << "1.5" << 1500;
        QTest::newRow("fraction of a millisecond cut") << "0.0019" << 1;
        QTest::newRow("not a number") << "abc" << 2000;
        QTest::newRow("empty") << "" << 2000;
        QTest::newRow("negative") << "-3" << 0;
    }
    void autoRecordingDelay()
    {
        QFETCH(QString, skipTime);
        QFETCH(int, ms);
        QCOMPARE(auto_recording_delay_ms(skipTime), ms);
    }

    // ------------------------------------------------------------ incoming calls

    // INVITE "RECEIVE", then talk or not, then hang-up: one row, and the
    // automatic message the hook state and the caller call for.
    void incomingCall_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("talk");
        QTest::addColumn<int>("firstOnly");
        QTest::addColumn<QString>("gubun");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("answered") << "01044445555" << true << 1 << "통화"
                                  << QStringList{"record stop []", "after 01044445555"};
        QTest::newRow("missed") << "01044445555" << false << 1 << "부재"
                                << QStringList{"record stop []", "missed 01044445555"};
        QTest::newRow("known caller, first-time only") << "01022223333" << true << 1 << "통화"
                                                       << QStringList{"record stop []"};
        QTest::newRow("one member's caller, first-time only") << "01012345678" << false << 1 << "부재"
                                                              << QStringList{"record stop []"};
        QTest::newRow("known caller, everyone") << "01022223333" << true << 0 << "통화"
                                                << QStringList{"record stop []", "after 01022223333"};
    }
    void incomingCall()
    {
        QFETCH(QString, number);
        QFETCH(bool, talk);
        QFETCH(int, firstOnly);
        QFETCH(QString, gubun);
        QFETCH(QStringList, events);
        messaging_settings(*m_dm).autosend_firstcall = quint8(firstOnly);

        QVERIFY(phoneEvent(QStringLiteral("INVITE RECEIVE dial=%1 callid=CALL-000123").arg(number)));
        QVERIFY(stateLineShown(QStringLiteral("Ring ..."), QStringLiteral("전화가 걸려 왔습니다.")));
        QCOMPARE(session().direction, 1);
        QCOMPARE(session().incoming.id, QStringLiteral("CALL-000123"));
        // The telephone's request was answered.
        QVERIFY(m_phone->waitForReceived(QStringLiteral("INVITE"), 1));
        QCOMPARE(m_phone->received(QStringLiteral("INVITE")).last()[QStringLiteral("reply")], QStringLiteral("OK"));
        QCOMPARE(ctiCount(), 1);
        const QVariantMap ringing = rows().value(0);
        QCOMPARE(ringing[QStringLiteral("SUBAL")].toString(), QStringLiteral("수신"));
        QCOMPARE(ringing[QStringLiteral("CALLERSID")].toString(), QStringLiteral("CALL-000123"));

        if (talk) {
            Clock::advance(60000);
            QVERIFY(phoneEvent(QStringLiteral("NOTIFY TALK dial=%1 callid=CALL-000123").arg(number)));
            QCOMPARE(session().hook_state, QStringLiteral("OFFHOOK"));
            QVERIFY(stateLineShown(QStringLiteral("TALK"), QStringLiteral("통화 상태")));
            QCOMPARE(rows().value(0)[QStringLiteral("GUBUN")].toString(), QStringLiteral("통화"));
        }
        Clock::setOverride(m_t0.addSecs(120));
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DISCONNECT dial=%1 callid=CALL-000123").arg(number)));
        QVERIFY(stateLineShown(QStringLiteral("DISCONNECT"), QStringLiteral("전화가(를) 끊긴(은) 상태")));
        // One row, closed by the hang-up; the recording was stopped first,
        // before the state line said anything of the hang-up.
        const QList<QVariantMap> all = rows();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0][QStringLiteral("GUBUN")].toString(), gubun);
        // Talk starts the call anew; the hang-up ends it.
        QCOMPARE(all[0][QStringLiteral("CSTIME")].toString(),
                 talk ? QStringLiteral("2026-12-14 10:01:00") : QStringLiteral("2026-12-14 10:00:00"));
        QCOMPARE(all[0][QStringLiteral("CETIME")].toString(), QStringLiteral("2026-12-14 10:02:00"));
        QCOMPARE(m_events, events);
        QVERIFY(m_endAtRecordStop != QStringLiteral("2026-12-14 10:02:00"));
    }

    // A 5-character CALLID is no call id: the workstation makes one up; a
    // withheld number rings as "000)0000-0000".
    void madeUpCallId()
    {
        QVERIFY(phoneEvent(QStringLiteral("INVITE RECEIVE dial=nobody callid=AB123")));
        QVERIFY(stateLineShown(QStringLiteral("Ring ..."), QStringLiteral("발신번호 확인 불가.")));
        static const QRegularExpression madeUp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d_\\d{6}$"));
        QVERIFY2(madeUp.match(session().incoming.id).hasMatch(), qPrintable(session().incoming.id));
        const QList<QVariantMap> all = rows();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0][QStringLiteral("CALLERSID")].toString(), session().incoming.id);
        QCOMPARE(all[0][QStringLiteral("CALLEESID")].toString(), session().incoming.id);
        QCOMPARE(all[0][QStringLiteral("TELNO")].toString(), QStringLiteral("000)0000-0000"));
        // The next made-up id counts on.
        const QString first = session().incoming.id;
        QVERIFY(phoneEvent(QStringLiteral("INVITE RECEIVE dial=01012345678")));
        QCOMPARE(session().incoming.id.right(6).toInt(), first.right(6).toInt() + 1);
    }

    // A call id longer than the log's column is cut the same way for the
    // ring's row and for the updates that follow; quotes and wildcards in
    // it are plain text.
    void longCallIdStillMatches()
    {
        const QString id = QStringLiteral("ID'%_") + QString(95, QLatin1Char('x'));
        QString encoded = id;
        encoded.replace(QLatin1Char('%'), QStringLiteral("%25")).replace(QLatin1Char('\''), QStringLiteral("%27"));
        QVERIFY(phoneEvent(QStringLiteral("INVITE RECEIVE dial=01012345678 callid=%1").arg(encoded)));
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY TALK dial=01012345678 callid=%1").arg(encoded)));
        const QList<QVariantMap> all = rows();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0][QStringLiteral("CALLERSID")].toString(), session().incoming.id);
        QVERIFY(id.startsWith(session().incoming.id) && session().incoming.id.size() >= 69);
        QCOMPARE(all[0][QStringLiteral("GUBUN")].toString(), QStringLiteral("통화"));
    }

    // Calls the telephone dials that turn out to be incoming ones: a "*"
    // code with a long number talking, or the directory service "114".
    void talkTurnsIncoming_data()
    {
        QTest::addColumn<QString>("dialled");
        QTest::addColumn<QString>("talk");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("star code, 11 digits") << "*77" << "010-1234-5678" << 1 << 1;
        QTest::newRow("star code, 4 digits") << "*77" << "2002" << -1 << 0;
        QTest::newRow("114 after a star code") << "*77" << "114" << 1 << 1;
    }
    void talkTurnsIncoming()
    {
        QFETCH(QString, dialled);
        QFETCH(QString, talk);
        QFETCH(int, direction);
        QFETCH(int, rowsAfter);
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DIALING dial=%1").arg(QString(dialled).replace('*', "%2A"))));
        QCOMPARE(session().direction, -1);
        QCOMPARE(ctiCount(), 0); // a feature code is not logged
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY TALK dial=%1 callid=TALK-0000001").arg(talk)));
        QCOMPARE(session().direction, direction);
        QCOMPARE(ctiCount(), rowsAfter);
        if (rowsAfter == 1) {
            const QVariantMap row = rows().value(0);
            QCOMPARE(row[QStringLiteral("SUBAL")].toString(), QStringLiteral("수신"));
            QCOMPARE(row[QStringLiteral("GUBUN")].toString(), QStringLiteral("통화"));
            QCOMPARE(row[QStringLiteral("CALLERSID")].toString(), QStringLiteral("TALK-0000001"));
        }
    }

    // ------------------------------------------------------------ dialled calls

    void dialledCall_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("callid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("telno");
        QTest::addColumn<bool>("ownId"); // the telephone's call id is taken
        QTest::newRow("extension") << "2002" << "" << "내선" << "2002" << false;
        QTest::newRow("member, telephone's id") << "010-1234-5678" << "CALLID-LONG-0001" << "김철수"
                                                << format_phone(QStringLiteral("01012345678")) << true;
        QTest::newRow("extension, long id") << "2003" << QString(80, QLatin1Char('L')) << "내선" << "2003" << true;
        QTest::newRow("unknown, short id") << "0311112222" << "SHORT" << "미확인"
                                           << format_phone(QStringLiteral("0311112222")) << false;
    }
    void dialledCall()
    {
        QFETCH(QString, dial);
        QFETCH(QString, callid);
        QFETCH(QString, name);
        QFETCH(QString, telno);
        QFETCH(bool, ownId);
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DIALING dial=%1%2")
                               .arg(dial, callid.isEmpty() ? QString() : QStringLiteral(" callid=") + callid)));
        QCOMPARE(session().direction, -1);
        QList<QVariantMap> all = rows();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0][QStringLiteral("SUBAL")].toString(), QStringLiteral("걸기"));
        QCOMPARE(all[0][QStringLiteral("NAME")].toString(), name);
        QCOMPARE(all[0][QStringLiteral("TELNO")].toString(), telno.trimmed());
        QCOMPARE(all[0][QStringLiteral("TRUNKNUM")].toString(), format_phone(QStringLiteral("2001")));
        const QString id = all[0][QStringLiteral("CALLERSID")].toString();
        if (ownId)
            QCOMPARE(id, callid.left(70)); // the column's width
        else
            QVERIFY2(id.contains(QLatin1Char('_')) && id.size() == 26, qPrintable(id));
        QCOMPARE(all[0][QStringLiteral("CALLEESID")].toString(), id);
        QCOMPARE(session().outgoing.id, id);
        QVERIFY(firstRecentLine().contains(name));

        // Talk and hang-up update the dialled call's row.
        Clock::advance(10000);
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY TALK dial=%1").arg(dial)));
        Clock::advance(50000);
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DISCONNECT dial=%1").arg(dial)));
        all = rows();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0][QStringLiteral("GUBUN")].toString(), QStringLiteral("통화"));
        QCOMPARE(all[0][QStringLiteral("CSTIME")].toString(), QStringLiteral("2026-12-14 10:00:10"));
        QCOMPARE(all[0][QStringLiteral("CETIME")].toString(), QStringLiteral("2026-12-14 10:01:00"));
        // No automatic message after a call the workstation made.
        QCOMPARE(m_events, QStringList{QStringLiteral("record stop []")});
    }

    // The updates never touch rows of the automatic server, and the
    // hang-up's only rows already marked; rows without a call id (other
    // devices) are never touched by a call that has none.
    void updatesSpareOtherRows()
    {
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, SUBAL, GUBUN, CALLERSID, CSTIME, CETIME, APPENDMODE) VALUES "
            "('a1', '수신', '통화', 'ID-77777777', '2026-01-01 10:00:00', '2026-01-01 10:00:00', 'AUTO'), "
            "('a2', '수신', '', 'ID-77777777', '2026-01-01 10:00:00', '2026-01-01 10:00:00', ''), "
            "('a3', '수신', '통화', '', '2026-01-01 10:00:00', '2026-01-01 10:00:00', ''), "
            "('a4', '걸기', '통화', 'PREV-CALL-01', '2026-01-01 10:00:00', '2026-01-01 10:00:00', '')")));
        session().outgoing.id = QStringLiteral("PREV-CALL-01"); // the call dialled before
        // The hang-up of a call with that id.
        QVERIFY(phoneEvent(QStringLiteral("INVITE RECEIVE dial=0311112222 callid=ID-77777777")));
        Clock::advance(30000);
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DISCONNECT dial=0311112222")));
        // A call without an id: a feature code talking to an extension.
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DIALING dial=%2A11")));
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY TALK dial=2002")));
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DISCONNECT dial=2002")));
        for (const char *oid : {"a1", "a2", "a3", "a4"}) {
            const QVariantMap row = rows(QStringLiteral("OID = '%1'").arg(QLatin1String(oid))).value(0);
            QCOMPARE(row[QStringLiteral("CSTIME")].toString(), QStringLiteral("2026-01-01 10:00:00"));
            QCOMPARE(row[QStringLiteral("CETIME")].toString(), QStringLiteral("2026-01-01 10:00:00"));
        }
        // The new ringing row got its end time.
        QCOMPARE(rows(QStringLiteral("OID NOT LIKE 'a_'")).value(0)[QStringLiteral("CETIME")].toString(),
                 QStringLiteral("2026-12-14 10:00:30"));
    }

    // With the automatic server (is_autoip) the workstation logs nothing;
    // the state line still follows the telephone.
    void autoIpLogsNothing()
    {
        state().cti.is_autoip = 1;
        // A feature code dialled before: even the talk that turns the call
        // into an incoming one logs nothing.
        session().outgoing.number = QStringLiteral("*77");
        QVERIFY(phoneEvents({QStringLiteral("INVITE RECEIVE dial=01012345678 callid=AUTO-00001"),
                             QStringLiteral("NOTIFY TALK dial=01012345678 callid=AUTO-00001"),
                             QStringLiteral("NOTIFY DISCONNECT dial=01012345678"),
                             QStringLiteral("NOTIFY DIALING dial=01012345678 callid=AUTO-DIAL-00001"),
                             QStringLiteral("NOTIFY TALK dial=01012345678")}));
        QVERIFY(stateLineShown(QStringLiteral("TALK"), QStringLiteral("통화 상태")));
        QCOMPARE(ctiCount(), 0);
        QVERIFY(session().incoming.id != QStringLiteral("AUTO-00001"));
    }

    // ------------------------------------------------------------ recording

    // Talk with automatic recording arms the timer with the skip time; when
    // it fires the record command runs for the telephone's kind.
    void autoRecordingAfterSkipTime()
    {
        state().cti.auto_recording = 1;
        state().cti.voip_moimstone_auto_recording_skiptime = QStringLiteral("0.35");
        QTimer *timer = m_w->findChild<QTimer *>(QStringLiteral("timeAutorecording"));
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        QVERIFY(phoneEvent(QStringLiteral("INVITE RECEIVE dial=01012345678 callid=REC-000001")));
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY TALK dial=01012345678 callid=REC-000001")));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 350);
        QVERIFY(m_recorded.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_recorded, QStringList{QStringLiteral("01012345678")}, 10000);
        QVERIFY(!timer->isActive());
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DISCONNECT dial=01012345678")));

        // Without the setting the timer stays off.
        state().cti.auto_recording = 0;
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY TALK dial=01012345678 callid=REC-000001")));
        QVERIFY(!timer->isActive());
    }

    // The telephone's abort stops the recording before the state line
    // tells of it.
    void recordAbort()
    {
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY RECORD_ABORT")));
        QCOMPARE(m_events, QStringList{QStringLiteral("record abort []")});
        QVERIFY(stateLineShown(QStringLiteral("RECORD_ABORT"), QStringLiteral("녹취 전송 중지")));
    }

    // Talk shows the record button of the recording model; the hang-up
    // hides both buttons and stops the blinking, on the open record
    // editor as well.
    void recordControls()
    {
        QWidget editor;
        auto *theirRecord = new QToolButton(&editor);
        theirRecord->setObjectName(QStringLiteral("sbRecord"));
        auto *theirStop = new QToolButton(&editor);
        theirStop->setObjectName(QStringLiteral("sbStop"));
        m_dm->forms().frmEditdata = &editor;
        QToolButton *sbRecord = button("sbRecord");
        QToolButton *sbStop = button("sbStop");
        QVERIFY(sbRecord && sbStop);
        sbStop->show();
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY EARLYMEDIA")));
        QVERIFY(sbRecord->isVisibleTo(sbRecord->parentWidget()));
        QVERIFY(!sbStop->isVisibleTo(sbStop->parentWidget()));
        QVERIFY(theirRecord->isVisibleTo(&editor));
        QVERIFY(!theirStop->isVisibleTo(&editor));

        QTimer *timeRec = m_w->findChild<QTimer *>(QStringLiteral("timeRec"));
        QVERIFY(timeRec);
        timeRec->start();
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY DISCONNECT")));
        QVERIFY(!timeRec->isActive());
        QVERIFY(!sbRecord->isVisibleTo(sbRecord->parentWidget()));
        QVERIFY(!sbStop->isVisibleTo(sbStop->parentWidget()));
        QVERIFY(!theirRecord->isVisibleTo(&editor));

        // The basic model shows no record button.
        state().cti.voip_moimstone_model = 0;
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY EARLYMEDIA")));
        QVERIFY(!sbRecord->isVisibleTo(sbRecord->parentWidget()));
        m_dm->forms().frmEditdata = nullptr;
    }

    // ------------------------------------------------------------ other notifications and BYE

    void otherNotifications()
    {
        // An error answer is shown after the explanation.
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY BUSY reply=ERROR err=Busy%20Here")));
        QVERIFY(stateLineShown(QStringLiteral("BUSY"), QStringLiteral("전화 걸기시 상대방이 Busy 상태")));
        QVERIFY(stateLineShown(QStringLiteral("Reply"), QStringLiteral("ERROR: [NOTIFY - BUSY] Busy Here")));
        QVERIFY(phoneEvent(QStringLiteral("NOTIFY CFA_SET dial=2")));
        QVERIFY(stateLineShown(QStringLiteral("CFA_SET"), QStringLiteral("착신전환 상태 : 통화중 착신")));

        // The basic model registers again when the user holds the call.
        state().cti.voip_moimstone_model = 0;
        const int registers = m_phone->received(QStringLiteral("REGISTER")).size();
        // (The answer to that registration follows at once: no waiting for
        // the notification's own handling.)
        QVERIFY(m_phone->command(QStringLiteral("event NOTIFY LHOLD")));
        QVERIFY(m_phone->waitForReceived(QStringLiteral("REGISTER"), registers + 1));

        // A telephone that started again is connected again.
        QTimer *connectTimer = m_w->findChild<QTimer *>(QStringLiteral("timeCtiConnecting"));
        QVERIFY(connectTimer);
        connectTimer->stop();
        QVERIFY(m_phone->command(QStringLiteral("event NOTIFY SYSBOOTUP")));
        QTRY_VERIFY_WITH_TIMEOUT(connectTimer->isActive(), 10000);
        connectTimer->stop();
    }

    void bye_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << "BYE _ reply=OK" << "" << "전화가(를) 끊긴(은) 상태";
        QTest::newRow("error") << "BYE _ reply=ERROR err=No%20call" << "Reply" << "ERROR: [BYE - ] No call";
        QTest::newRow("request") << "BYE _" << "" << "";
    }
    void bye()
    {
        QFETCH(QString, event);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(phoneEvent(event));
        if (text.isEmpty())
            QVERIFY(!stateLineShown(QString(), QStringLiteral("전화가(를) 끊긴(은) 상태")));
        else
            QVERIFY(stateLineShown(title, text));
    }

    // Another workstation took the telephone: the link is closed.
    void unregisteredClosesTheLink()
    {
        QVERIFY(link().serverActive());
        // The closing clears the messages: wait for the link instead.
        QVERIFY(m_phone->command(QStringLiteral("event NOTIFY UNREGISTERD")));
        QTRY_VERIFY_WITH_TIMEOUT(!link().serverActive(), 10000);
        QVERIFY(!link().clientActive());
        QTRY_VERIFY(stateLineShown(QStringLiteral("UNREGISTERD"), QStringLiteral("다른 Muc에서 등록 하여 연결이 끊어짐")));
    }
};

QTEST_MAIN(TestPhoneCalls)
#include "tst_phone_calls.moc"
