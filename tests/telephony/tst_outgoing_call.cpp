/*
 * Drives the outgoing-call code of the telephony layer against the test database and a simulated
 * box. The rules tests call build_dial_string, strip_outside_prefix and detect_multicid_model
 * directly with hand-built settings. The later tests go through one shared MainWindow and check
 * the cti table's newest row, the panel labels and the first line of the recent-calls list.
 * initTestCase opens the box once and waits for device_ready. init resets the shared CtiSettings,
 * the dial target and the box's received list before every test, so a test that changes
 * device_offset or cti_prenum does not carry that change into the next one.
 */
#include "serial_box_peer.h"

#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "members/windows/member_list.h"
#include "shell/main_window.h"
#include "telephony/call_journal.h"
#include "telephony/cti_settings.h"
#include "telephony/incoming_call.h"
#include "telephony/devices/device_frames.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/recent_calls.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/dial_window.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace quorvic;
using namespace qtest;

// Outgoing calls: the dial string of every device kind, the outgoing row
// of the call log with its member, and the whole road from the member
// list's dial command through the dial window to the 'O' frame that a
// serial caller-ID box (simulated on a socat pty) receives; the ring
// window's cancel command.
class TestOutgoingCall : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    TestDatabase m_db;
    std::unique_ptr<TempProgramFolder> m_home;
    ConnectedDataModule m_dm;
    // Created in initTestCase and reset in cleanupTestCase before the box; tel() and panel()
    // dereference it, so they work only between those two.
    std::unique_ptr<MainWindow> m_w;
    // Owns the simulated box: programEnd() is the port name the window's telephony opens, and
    // received() gathers what the window sent to it.
    std::unique_ptr<SerialBoxPeer> m_box;
    // Both numbers are kept in their format_phone form, so they compare directly with TELNO and
    // with the dial window's text.
    QString m_kimPhone;  // 김철수's mobile number as stored
    QString m_leePhone;  // 이영희's office number as stored

    // Both reach the program's shared telephony objects, so settings written through state() are
    // the ones the dial code reads.
    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }

    // Takes the cti row with the highest ID and turns each value into a string. The map is empty
    // when the query fails or the table has no rows, and lookups in it then give empty strings.
    QVariantMap lastRow()
    {
        QSqlQuery q(m_db.db());
        QVariantMap m;
        if (q.exec(QStringLiteral("SELECT OID, SUBAL, GUBUN, NAME, TELNO, CALLER, ADDROID, DDNAME, SOSOCK, USERID, "
                                  "OFFICE FROM cti ORDER BY ID DESC LIMIT 1"))
            && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i), q.value(i).toString());
        return m;
    }
    // Returns -1 when the count query fails, which keeps that case apart from an empty table's 0.
    int ctiCount()
    {
        QSqlQuery q(m_db.db());
        return q.exec(QStringLiteral("SELECT count(*) FROM cti")) && q.next() ? q.value(0).toInt() : -1;
    }
    // Text of the main window's label with that object name, such as labName, labTel or labState.
    QString panel(const char *name) { return m_w->findChild<QLabel *>(QLatin1String(name))->text(); }
    // Each logged outgoing call is expected to show up here, starting with "걸기 [" and naming the
    // party.
    QString firstRecentLine() { return tel().recentCalls()->itemText(0); }
    // The box's commands since the last look, without the identify burst.
    QStringList boxCommands() { return m_box->received(); }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        // The session user's fields reach the outgoing rows: USERID is checked as u01, and for
        // extension calls NAME and SOSOCK reappear as DDNAME and SOSOCK.
        SessionUser &u = m_dm->settings().user;
        u.USERID = QStringLiteral("u01");
        u.OFFICEID = QStringLiteral("o01");
        u.NAME = QStringLiteral("상담원");
        u.SOSOCK = QStringLiteral("상담팀");
        u.WRITEOK = u.READOK = u.DELETEOK = 1;
        m_kimPhone = format_phone(QStringLiteral("01012345678"));
        m_leePhone = format_phone(QStringLiteral("021234567"));
        // Three members: 김철수 is found by the mobile number in HPHONE, and 이영희 by the office number
        // in TEL1 or by her key. The insert-failure test blocks the name 기록실패 with a CHECK
        // constraint. In SQL, 'O''Neil' stores a single apostrophe.
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, HPHONE, TEL1, DDNAME, SOSOCK, ADDR, AGE) VALUES "
                                 "('m-kim', '김철수', '한빛협동조합', ?, '', '이담당', '1팀', '서울 종로', 41), "
                                 "('261201:090000:000001', '이영희', 'O''Neil 조합', '', ?, '박담당', '2팀', '', NULL), "
                                 "('m-fail', '기록실패', '', ?, '', '', '', '', NULL)"));
        q.addBindValue(m_kimPhone);
        q.addBindValue(m_leePhone);
        q.addBindValue(format_phone(QStringLiteral("01099990000")));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1100, 700);
        tel();

        // The peer poses as model QB-124; ok() reports whether it started.
        m_box = std::make_unique<SerialBoxPeer>(QStringList{QStringLiteral("--model"), QStringLiteral("QB-124")});
        QVERIFY(m_box->ok());
        CtiSettings &cti = state().cti;
        // With device_offset 4 and com_port pointing at the peer's end, openCtiDevice opens the
        // box. The test then waits for the box's first commands and for device_ready to become 1.
        cti.device_offset = 4;
        cti.com_port = m_box->programEnd();
        QVERIFY(tel().openCtiDevice());
        QVERIFY(m_box->waitForReceived(6));
        QTRY_COMPARE(state().cti.device_ready, 1);
        // The short pause lets late startup traffic arrive before the list is cleared, so the
        // first test sees only its own commands.
        QTest::qWait(100);
        m_box->clearReceived();
    }
    void cleanupTestCase()
    {
        m_w.reset();
        // The box peer is destroyed after the window that talks to it.
        m_box.reset();
        m_dm.close();
    }
    void init()
    {
        // Every test starts from kind 4, area code 02 and outside prefix 9, with no extension head
        // or tail, no memory frames and no connect sound.
        dialogs::reset();
        CtiSettings &cti = state().cti;
        cti.device_offset = 4;
        cti.device_offset_out = 0;
        cti.cti_ddd = QStringLiteral("02");
        cti.cti_prenum = QStringLiteral("9");
        cti.intel_head.clear();
        cti.cti_intel_tail.clear();
        cti.cti_is_memory = 0;
        cti.cti_connect_sound = 0;
        // An empty dial target stops logOutgoingCall from looking a member up by a key left over
        // from an earlier test.
        state().dialTarget.clear();
        m_box->clearReceived();
    }

    // ------------------------------------------------------------ pure rules

    void dialString_data()
    {
        // Each row gives the typed number and the settings, then the expected string sent to the
        // device (dial) and the digits kept for the log (logged).
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("ddd");
        QTest::addColumn<QString>("prenum");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("logged");
        // Worked example: the dashes go from 02-123-4567, the own area code 02 is dropped to leave
        // 1234567, and prefix 9 in front gives 91234567.
        QTest::newRow("own area code dropped") << "02-123-4567" << 4 << "02" << "9" << "" << "" << "91234567"
                                               << "1234567";
        QTest::newRow("mobile") << "010-1234-5678" << 4 << "02" << "9" << "" << "" << "901012345678" << "01012345678";
        // Head 8, 205 and tail # make 8205#; the row for kind 11 expects a leading & as well, and
        // the row for kind 12 with no head expects 205#. No outside prefix is added to these
        // three-digit numbers.
        QTest::newRow("extension, USB box") << "205" << 11 << "02" << "9" << "8" << "#" << "&8205#" << "205";
        QTest::newRow("extension, serial box") << "205" << 4 << "02" << "9" << "8" << "#" << "8205#" << "205";
        QTest::newRow("extension, USB box, no head") << "205" << 12 << "02" << "" << "" << "#" << "205#" << "205";
        // Without any digit both strings are empty, even with a head and a tail set.
        QTest::newRow("letters only") << "abc-defg" << 4 << "02" << "9" << "8" << "#" << "" << "";
        // The * and # characters are kept, and the 9 prefix is not put in front of this code.
        QTest::newRow("stars and hashes kept") << "*77#" << 4 << "02" << "9" << "" << "" << "*77#" << "*77#";
        // With empty ddd and prenum, only the brackets, space and dash are removed.
        QTest::newRow("no area code, no prefix") << "(031) 777-1212" << 4 << "" << "" << "" << "" << "0317771212"
                                                 << "0317771212";
        // ddd 02 leaves a 031 number alone, and an empty prenum adds nothing.
        QTest::newRow("other area code kept") << "031-777-1212" << 3 << "02" << "" << "" << "" << "0317771212"
                                              << "0317771212";
    }
    void dialString()
    {
        QFETCH(QString, number);
        QFETCH(int, kind);
        QFETCH(QString, ddd);
        QFETCH(QString, prenum);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(QString, dial);
        QFETCH(QString, logged);
        CtiSettings cti;
        cti.device_offset = kind;
        cti.cti_ddd = ddd;
        cti.cti_prenum = prenum;
        cti.intel_head = head;
        cti.cti_intel_tail = tail;
        const DialString ds = build_dial_string(number, cti);
        QCOMPARE(ds.dial, dial);
        QCOMPARE(ds.logged, logged);
    }

    void outsidePrefix_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("prenum");
        QTest::addColumn<QString>("rest");
        // The rows trace the rule. "9021234567" loses the whole "90", and "9912345678" loses only
        // its first 9. The four-character "9123" keeps its 9, and prefix "0" takes nothing from a
        // number that starts with 9.
        QTest::newRow("prefix 9") << "9021234567" << "9" << "021234567";
        QTest::newRow("prefix 0, nothing to drop") << "9021234567" << "0" << "9021234567";
        QTest::newRow("short number keeps its prefix") << "9123" << "90" << "9123";
        QTest::newRow("whole prefix") << "9021234567" << "90" << "21234567";
        QTest::newRow("first character only") << "9912345678" << "90" << "912345678";
        QTest::newRow("no prefix") << "0212345678" << "" << "0212345678";
    }
    void outsidePrefix()
    {
        QFETCH(QString, number);
        QFETCH(QString, prenum);
        QFETCH(QString, rest);
        QCOMPARE(strip_outside_prefix(number, prenum), rest);
    }

    void usbModel_data()
    {
        QTest::addColumn<QList<int>>("codes"); // per port; -99 raises an error
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("model");
        // Port 2 answers 19 and port 3 answers 54; the expected name belongs to 54, written 36h
        // because 54 is 0x36.
        QTest::newRow("later port wins") << QList<int>{0, 0, 19, 54} << true << "36h: SPCID-M2";
        QTest::newRow("one box") << QList<int>{3, 0, 0, 0} << true << "3: SPCID-M1";
        QTest::newRow("nothing") << QList<int>{0, -1, 0, 0} << false << "";
        QTest::newRow("unknown code") << QList<int>{77, 0, 0, 0} << false << "";
        // A valid code on port 0 does not help once a later port's probe fails.
        QTest::newRow("control error") << QList<int>{3, -99, 0, 0} << false << "";
    }
    void usbModel()
    {
        QFETCH(QList<int>, codes);
        QFETCH(bool, found);
        QFETCH(QString, model);
        // name starts non-empty, which shows that a failed detection blanks it instead of leaving
        // it as it was.
        QString name = QStringLiteral("old");
        const bool r = detect_multicid_model(
            [&](int port) -> std::optional<int> {
                if (codes.at(port) == -99)
                    return std::nullopt;
                return codes.at(port);
            },
            name);
        QCOMPARE(r, found);
        QCOMPARE(name, model);
    }

    // ------------------------------------------------------------ the outgoing row

    void startOutgoingCall_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("prenum");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("addroid");
        QTest::addColumn<QString>("ddname");
        QTest::addColumn<QString>("sosock");
        QTest::newRow("member by mobile") << "01012345678" << "" << "김철수" << "m-kim" << "이담당" << "1팀";
        // With prenum 9, the number 9021234567 becomes 021234567, which matches the office number
        // stored for 이영희.
        QTest::newRow("prefix dropped before the lookup")
            << "9021234567" << "9" << "이영희" << "261201:090000:000001" << "박담당" << "2팀";
        // An unmatched number logs 미확인 and leaves the member fields empty.
        QTest::newRow("unknown number") << "0319998888" << "9" << "미확인" << "" << "" << "";
        // The three-digit number logs 내선, with the session user's name and team as DDNAME and
        // SOSOCK.
        QTest::newRow("extension") << "205" << "9" << "내선" << "" << "상담원" << "상담팀";
    }
    void startOutgoingCall()
    {
        QFETCH(QString, number);
        QFETCH(QString, prenum);
        QFETCH(QString, name);
        QFETCH(QString, addroid);
        QFETCH(QString, ddname);
        QFETCH(QString, sosock);
        state().cti.cti_prenum = prenum;
        // The call must add exactly one cti row: outgoing (걸기), with GUBUN 부재, and its OID taken
        // over as the current call's.
        const int before = ctiCount();
        QVERIFY(tel().startOutgoingCall(number));
        QCOMPARE(ctiCount(), before + 1);
        const QVariantMap row = lastRow();
        QCOMPARE(row.value("SUBAL").toString(), QStringLiteral("걸기"));
        QCOMPARE(row.value("GUBUN").toString(), QStringLiteral("부재"));
        QCOMPARE(row.value("NAME").toString(), name);
        QCOMPARE(row.value("ADDROID").toString(), addroid);
        QCOMPARE(row.value("DDNAME").toString(), ddname);
        QCOMPARE(row.value("SOSOCK").toString(), sosock);
        QCOMPARE(row.value("USERID").toString(), QStringLiteral("u01"));
        // An outgoing row carries the same number in TELNO and CALLER.
        QCOMPARE(row.value("TELNO").toString(), row.value("CALLER").toString());
        QCOMPARE(row.value("OID").toString(), state().currentCall.OID);
        QCOMPARE(panel("labName"), name);
        QCOMPARE(panel("labTel"), row.value("TELNO").toString());
        QVERIFY2(firstRecentLine().startsWith(QStringLiteral("걸기 [")), qPrintable(firstRecentLine()));
        QVERIFY(firstRecentLine().contains(name));
    }

    void logOutgoingCall_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("targetTelno");
        QTest::addColumn<QString>("targetKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("addroid");
        // Dialled from 이영희's record: found by her key, whatever the number.
        QTest::newRow("by the dial target's key") << "0317771212" << "0317771212" << "261201:090000:000001"
                                                  << "이영희" << "261201:090000:000001";
        // With an empty target number, m-kim is found by the dialled number.
        QTest::newRow("short key: by the number") << "01012345678" << "" << "m-kim" << "김철수" << "m-kim";
        // A four-digit number is still logged as an extension, with no member.
        QTest::newRow("extension of 4 digits") << "1234" << "" << "" << "내선" << "";
        QTest::newRow("unknown") << "0319990000" << "" << "" << "미확인" << "";
    }
    void logOutgoingCall()
    {
        QFETCH(QString, number);
        QFETCH(QString, targetTelno);
        QFETCH(QString, targetKey);
        QFETCH(QString, name);
        QFETCH(QString, addroid);
        // The target's number is stored normalised; an empty column gives a null string.
        state().dialTarget.TELNO = targetTelno.isEmpty() ? QString() : normalize_caller_number(targetTelno);
        state().dialTarget.ADDROID = targetKey;
        CallRecord record;
        // new_call_record prepares a fresh outgoing record for the user, and the row that
        // logOutgoingCall writes keeps its OID.
        new_call_record(record, kDirectionOutgoing, m_dm->settings().user);
        QVERIFY(tel().logOutgoingCall(number, record));
        const QVariantMap row = lastRow();
        QCOMPARE(row.value("NAME").toString(), name);
        QCOMPARE(row.value("ADDROID").toString(), addroid);
        QCOMPARE(row.value("OID").toString(), record.OID);
        QVERIFY(firstRecentLine().startsWith(QStringLiteral("걸기 [")));
    }

    // The member records refuse the read (the table renamed away) as a call
    // is dialled or logged: the call is logged all the same, its party shown
    // and listed as not looked up, its row kept; once the table is back the
    // row is written once, with the member.
    void callWhosePartyCantBeLookedUpIsKept_data()
    {
        QTest::addColumn<bool>("dialled");
        QTest::newRow("dialled") << true;
        QTest::newRow("logged from the dial window") << false;
    }
    void callWhosePartyCantBeLookedUpIsKept()
    {
        QFETCH(bool, dialled);
        state().cti.cti_prenum.clear();
        const int before = ctiCount();
        QSqlQuery q(m_db.db());
        // With addr renamed, the member lookup's query fails. The scope guard renames the table
        // back if a check fails and returns early.
        QVERIFY2(q.exec(QStringLiteral("RENAME TABLE addr TO addr_away")), qPrintable(q.lastError().text()));
        auto back = qScopeGuard([this] { QSqlQuery(m_db.db()).exec(QStringLiteral("RENAME TABLE addr_away TO addr")); });
        CallRecord record;
        new_call_record(record, kDirectionOutgoing, m_dm->settings().user);
        QVERIFY(dialled ? tel().startOutgoingCall(QStringLiteral("01012345678"))
                        : tel().logOutgoingCall(QStringLiteral("01012345678"), record));
        QCOMPARE(panel("labName"), kCallerNotLookedUpName);
        QVERIFY2(firstRecentLine().startsWith(QStringLiteral("걸기 [")) && firstRecentLine().contains(kCallerNotLookedUpName),
                 qPrintable(firstRecentLine()));
        // The call waits in the call journal as one entry and adds no cti row.
        QCOMPARE(call_journal::entries().size(), 1);
        QCOMPARE(ctiCount(), before);

        // dismiss stops the guard, so the table is renamed back only once, on the next line.
        back.dismiss();
        QVERIFY(q.exec(QStringLiteral("RENAME TABLE addr_away TO addr")));
        // writeKeptCalls starts the replay. The wait lasts until the journal is empty and the
        // replay is no longer busy, for at most 30 s.
        tel().writeKeptCalls();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty() && !CallJournalReplay::instance()->busy(), 30000);
        QCOMPARE(ctiCount(), before + 1);
        const QVariantMap row = lastRow();
        QCOMPARE(row.value("ADDROID").toString(), QStringLiteral("m-kim"));
        QCOMPARE(row.value("NAME").toString(), QStringLiteral("김철수"));
        // The replayed row keeps the OID the call was given when it was first dialled.
        QCOMPARE(row.value("OID").toString(), state().currentCall.OID);
        QTRY_COMPARE(panel("labName"), QStringLiteral("김철수"));
        QVERIFY2(firstRecentLine().contains(QStringLiteral("김철수")), qPrintable(firstRecentLine()));
    }

    void failedInsertShowsOnTheStateLine()
    {
        // The constraint makes the insert of the 기록실패 row fail. It is dropped again before the
        // remaining checks, so later tests can insert rows.
        QVERIFY(m_db.exec(QStringLiteral("ALTER TABLE cti ADD CONSTRAINT no_fail CHECK (NAME <> '기록실패')")));
        const CallRecord before = state().currentCall;
        const int rows = ctiCount();
        QVERIFY(!tel().startOutgoingCall(QStringLiteral("01099990000")));
        QVERIFY(m_db.exec(QStringLiteral("ALTER TABLE cti DROP CONSTRAINT no_fail")));
        QCOMPARE(ctiCount(), rows);
        QVERIFY2(panel("labState").startsWith(QStringLiteral("발신 통화를 기록하지 못했습니다.")),
                 qPrintable(panel("labState")));
        // A failed insert leaves the current call as it was.
        QCOMPARE(state().currentCall.OID, before.OID);
    }

    // ------------------------------------------------------------ over the box

    void memberListDialsOverThePty_data()
    {
        QTest::addColumn<int>("memory");
        QTest::addColumn<QString>("form");
        // memory 1 changes the frame size in the box command from 22 to 30; the number sent stays
        // the same.
        QTest::newRow("22-byte frames") << 0 << "22";
        QTest::newRow("30-byte frames of a box with memory") << 1 << "30";
    }
    void memberListDialsOverThePty()
    {
        QFETCH(int, memory);
        QFETCH(QString, form);
        state().cti.cti_is_memory = memory;
        QWidget host;
        host.resize(1100, 700);
        auto *layout = new QVBoxLayout(&host);
        auto *list = new MemberList(&host);
        layout->addWidget(list);
        auto *total = new QLabel(&host);
        total->setObjectName(QStringLiteral("labTotalcount"));
        layout->addWidget(total);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The list is moved to 김철수's record, which makes him the member that the dial command
        // works on.
        QVERIFY(list->records()->locate(QStringLiteral("OID"), QStringLiteral("m-kim")));
        QString shown;
        // The frmCtiHangup dialog is answered from inside: its selected phone text is saved and
        // sbTel is clicked to dial.
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtiHangup"))
                return;
            shown = w->findChild<QComboBox *>(QStringLiteral("cbTel"))->currentText();
            w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        });
        const int before = ctiCount();
        list->nnHangupClick();
        // The combo offers the mobile number with the label "휴. " in front.
        QCOMPARE(shown, QStringLiteral("휴. ") + m_kimPhone);
        QVERIFY(m_box->waitForReceived(1));
        // One 'O' command goes out with the frame size and 9 + 01012345678: the outside prefix,
        // then the digits of the stored mobile number.
        QCOMPARE(boxCommands(), QStringList{QStringLiteral("O %1 901012345678").arg(form)});
        QCOMPARE(ctiCount(), before + 1);
        const QVariantMap row = lastRow();
        QCOMPARE(row.value("NAME").toString(), QStringLiteral("김철수"));
        QCOMPARE(row.value("ADDROID").toString(), QStringLiteral("m-kim"));
        QCOMPARE(row.value("TELNO").toString(), m_kimPhone);
        QCOMPARE(row.value("SUBAL").toString(), QStringLiteral("걸기"));
        QCOMPARE(panel("labName"), QStringLiteral("김철수"));
        QCOMPARE(panel("labTel"), m_kimPhone);
        QVERIFY(firstRecentLine().startsWith(QStringLiteral("걸기 [")));
        QVERIFY(firstRecentLine().contains(QStringLiteral("김철수")));
        // The box was initialised: the panel says the number is being dialled.
        QCOMPARE(panel("labState"), QStringLiteral("전화를 걸고 있습니다"));
        // The dialled member stays the dial target, and the dial window is closed afterwards.
        QCOMPARE(state().dialTarget.ADDROID, QStringLiteral("m-kim"));
        QVERIFY(!m_dm->forms().frmCtiHangup);
    }

    void unknownTypedNumber()
    {
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtiHangup"))
                return;
            auto *cb = w->findChild<QComboBox *>(QStringLiteral("cbTel"));
            // The combo's text is cleared and a new number is typed into its editor, as a user
            // would.
            cb->setEditText(QString());
            QTest::keyClicks(cb->lineEdit(), QStringLiteral("031-999-8888"));
            w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        });
        open_dial_window(QString(), nullptr);
        QVERIFY(m_box->waitForReceived(1));
        // 031-999-8888 loses its dashes and gains prefix 9.
        QCOMPARE(boxCommands(), QStringList{QStringLiteral("O 22 90319998888")});
        const QVariantMap row = lastRow();
        QCOMPARE(row.value("NAME").toString(), QStringLiteral("미확인"));
        QCOMPARE(row.value("DDNAME").toString(), QString());
        QCOMPARE(row.value("SOSOCK").toString(), QString());
        QCOMPARE(row.value("ADDROID").toString(), QString());
        QVERIFY(firstRecentLine().contains(QStringLiteral("미확인")));
    }

    void lettersOnlyDialNothing()
    {
        // Without digits, nothing is sent to the box and no row is written; the 200 ms wait gives
        // any stray command time to arrive.
        const int before = ctiCount();
        QCOMPARE(tel().dialNumber(QStringLiteral("abc-defg")), QString());
        QTest::qWait(200);
        QVERIFY(boxCommands().isEmpty());
        QCOMPARE(ctiCount(), before);
    }

    void ringWindowCancel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("sent");
        // Cancel sends F with the frame size for kinds 4 and 7. Kind 3 sends nothing, so the test
        // waits 300 ms and then expects an empty list.
        QTest::newRow("box kind 4 cancels") << 4 << QStringList{QStringLiteral("F 22")};
        QTest::newRow("box kind 7 cancels") << 7 << QStringList{QStringLiteral("F 22")};
        QTest::newRow("kind 3 without a dialling box") << 3 << QStringList{};
    }
    void ringWindowCancel()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, sent);
        state().cti.device_offset = kind;
        bool seen = false;
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtiHangup_ring"))
                return;
            seen = true;
            w->findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
        });
        show_ring_form();
        QVERIFY(seen);
        if (sent.isEmpty())
            QTest::qWait(300);
        else
            QVERIFY(m_box->waitForReceived(sent.size()));
        QCOMPARE(boxCommands(), sent);
        // No message box was raised, and the ring window is closed.
        QVERIFY(dialogs::messages().isEmpty());
        QVERIFY(!m_dm->forms().frmCtiHangup_ring);
    }

    void usbBoxOpensTheRingWindow()
    {
        CtiSettings &cti = state().cti;
        // Kind 11 with a model name set shows the ring window with &8205# instead of sending
        // anything to the serial box.
        cti.device_offset = 11;
        cti.cti_device_in_model = QStringLiteral("3: SPCID-M1");
        cti.intel_head = QStringLiteral("8");
        cti.cti_intel_tail = QStringLiteral("#");
        QString ringText;
        int rowsWhileRinging = -1;
        const int before = ctiCount();
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtiHangup_ring"))
                return;
            ringText = w->findChild<QLabel *>(QStringLiteral("labTel"))->text();
            // The row count is read while the ring window is open, which shows the call is not
            // logged until OK is clicked.
            rowsWhileRinging = ctiCount();
            w->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        });
        QCOMPARE(tel().dialNumber(QStringLiteral("205")), QStringLiteral("&8205#"));
        QCOMPARE(ringText, QStringLiteral("&8205#"));
        // The user dials by hand while the ring window waits; the call is
        // logged after it.
        QCOMPARE(rowsWhileRinging, before);
        QCOMPARE(ctiCount(), before + 1);
        QCOMPARE(lastRow().value("NAME").toString(), QStringLiteral("내선"));
        QCOMPARE(lastRow().value("TELNO").toString(), QStringLiteral("205"));
        QTest::qWait(100);
        QVERIFY(boxCommands().isEmpty());
    }
};

QTEST_MAIN(TestOutgoingCall)
#include "tst_outgoing_call.moc"
