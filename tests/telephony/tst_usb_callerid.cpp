/*
 * Drives the USB caller-ID path end to end with a simulated control in place of the box. The frame
 * builders usb_caller_id_frame, usb_hook_state_frame and usb_dtmf_frame are checked directly
 * against their byte layouts. The other tests feed scripted control events through ControlScript
 * and watch how the main window, the telephony state and the cti table react. initTestCase
 * registers a control factory before the MainWindow exists, so each control the window's link
 * obtains is a SimulatedUsbCallerIdControl, recorded in m_control. The window and data module are
 * shared across test functions, so init resets the CTI settings, member list stub, dialog log,
 * script log and pending ring number before each one.
 */
#include "support/dm_fixture.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/devices/control_script.h"
#include "telephony/devices/usb_callerid_control.h"
#include "telephony/devices/usb_callerid_link.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "widgets/dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

// Fixed time passed to the frame builders; in every expected frame header its month, day, hour and
// minute follow the kind letter.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 5));

} // namespace

// The USB caller-ID box against its simulated control: the frames of its
// messages, the model search of the connect step, calls and hook states in
// the dispatch, and dialling through phoneCall, at once or when the box
// reports readiness.
class TestUsbCallerId : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<qtest::MemberListStub> m_list;
    // QPointer because the control belongs to the parent passed to the factory and can be deleted
    // elsewhere; it then reads as null.
    QPointer<SimulatedUsbCallerIdControl> m_control;

    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }
    UsbCallerIdLink &link() { return usb_callerid_link(*m_w); }
    // link() is called first so the link exists before m_control is dereferenced.
    ControlScript &script()
    {
        link();
        return m_control->script();
    }
    // Appends event lines to the script and waits up to ten seconds for the simulated control to
    // play them all; it returns false on timeout.
    bool play(const QString &lines)
    {
        script().append(lines);
        return QTest::qWaitFor([&] { return script().finished(); }, 10000);
    }
    QString labState() { return m_w->findChild<QLabel *>(QStringLiteral("labState"))->text(); }
    // Counts cti rows for one formatted telephone number, or returns -1 if the query fails.
    int rows(const QString &telno)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT count(*) FROM cti WHERE TELNO = ?"));
        q.addBindValue(telno);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        // Gives the caller number used below a member entry. Calls from 01012345678 are then
        // counted under the formatted '010)1234-5678'.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, HPHONE) "
                                         "VALUES ('m-kim', '김철수', '한빛협동조합', '010)1234-5678')")));
        // Registered before the main window is built, so its link gets a simulated control; the
        // lambda keeps the newest control in m_control.
        register_usb_callerid_control_factory([this](const QString &, QObject *parent) -> UsbCallerIdControl * {
            m_control = new SimulatedUsbCallerIdControl(parent);
            return m_control;
        });
        register_telephony_steps();
        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        tel();
    }
    void cleanupTestCase()
    {
        qtest::close_caller_popups();
        // An empty function replaces the factory, whose lambda captures this test object.
        register_usb_callerid_control_factory({});
        clear_main_window_steps();
        m_list.reset();
        m_w.reset();
        m_dm.close();
    }
    void init()
    {
        CtiSettings &cti = state().cti;
        cti = CtiSettings();
        // Offset 11 lets caller-ID messages make calls; callAndHookStates shows that offset 0 does
        // not.
        cti.device_offset = 11;
        cti.autorun = 1;
        cti.cti_popup_mode = 1;
        cti.is_info_save = 1;
        cti.cti_keyphone_cid_mode = 1;
        m_list = std::make_unique<qtest::MemberListStub>();
        // Each test gets a fresh member list stub handed to the forms; cleanup unhooks it before
        // freeing it.
        m_dm->forms().frmListdata = m_list.get();
        dialogs::reset();
        script().clearLog();
        // No pending ring number or state text carries over from the previous test.
        tel().clearRingNumber();
        tel().setStateText(QString(), Qt::white);
    }
    void cleanup()
    {
        qtest::close_caller_popups();
        m_dm->forms().frmListdata = nullptr;
        m_list.reset();
    }

    // ------------------------------------------------------------ frames

    void callerIdFrame_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("made");
        QTest::addColumn<char>("line");
        QTest::addColumn<QByteArray>("number");
        // A message is a port digit, a kind digit, one further byte, a length byte, then the
        // number. The frame's line is the port plus one, so "20\x02\x0b..." is port 2 on line '3'
        // with 11 number bytes.
        QTest::newRow("port 2") << QByteArray("20\x02\x0b" "01012345678") << true << '3' << QByteArray("01012345678");
        QTest::newRow("port 0") << QByteArray("00\x02\x03" "114") << true << '1' << QByteArray("114");
        // A withheld number arrives as "P". A message that stops after the kind digit also gives
        // "P", while one that stops before the length byte gives an empty number.
        QTest::newRow("withheld") << QByteArray("10\x04P") << true << '2' << QByteArray("P");
        QTest::newRow("no number byte") << QByteArray("10") << true << '2' << QByteArray("P");
        // The length byte limits the read: 4 takes "0101" out of eleven digits, and a length past
        // the end takes only what is there.
        QTest::newRow("shorter length reads less") << QByteArray("20\x02\x04" "01012345678") << true << '3'
                                                   << QByteArray("0101");
        QTest::newRow("length beyond the message") << QByteArray("20\x02\x7f" "0212345678") << true << '3'
                                                   << QByteArray("0212345678");
        QTest::newRow("length byte missing") << QByteArray("20\x02") << true << '3' << QByteArray();
        // A 25-digit number is cut to the 18 characters of the number field.
        QTest::newRow("number cut to 18") << QByteArray("20\x02\x19" "0123456789012345678901234") << true << '3'
                                          << QByteArray("012345678901234567");
        // Only kind digit '0' makes a caller-ID frame; kind '1' and a one-byte message make none.
        QTest::newRow("other message kind") << QByteArray("21\x02\x03" "114") << false << ' ' << QByteArray();
        QTest::newRow("one byte") << QByteArray("2") << false << ' ' << QByteArray();
    }
    void callerIdFrame()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, made);
        QFETCH(char, line);
        QFETCH(QByteArray, number);
        const std::optional<DeviceEventFrame> f = usb_caller_id_frame(message, kNow);
        QCOMPARE(f.has_value(), made);
        if (!made)
            return;
        // Every frame has the fixed size and starts with 0x02, the line character, kind letter 'I'
        // and the kNow stamp. It ends with kEtx and carries the number space-padded to the field
        // width.
        QCOMPARE(f->bytes.size(), DeviceEventFrame::Size);
        QCOMPARE(f->bytes.left(11), QByteArray("\x02") + line + "I12140905");
        QCOMPARE(f->rawField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth),
                 number.leftJustified(DeviceEventFrame::NumberWidth, ' '));
        QCOMPARE(f->bytes.at(DeviceEventFrame::EtxOffset), kEtx);
    }

    void hookAndDtmfFrames_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("states");
        // The message is pairs of port digit and state character, and lines with no pair show '-'.
        // "1120" gives "10--": port 1 shows '1', port 2 shows '0'.
        QTest::newRow("two pairs") << QByteArray("1120") << QByteArray("10--");
        QTest::newRow("four pairs") << QByteArray("11203141") << QByteArray("1011");
        QTest::newRow("other state characters are on hook") << QByteArray("1x2 ") << QByteArray("00--");
        QTest::newRow("odd length: the last pair is incomplete") << QByteArray("112") << QByteArray("1---");
        QTest::newRow("empty") << QByteArray() << QByteArray("----");
    }
    void hookAndDtmfFrames()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, states);
        const DeviceEventFrame f = usb_hook_state_frame(message, kNow);
        // Hook frames have line '1', kind 'Z' and the kNow stamp. Their number field holds ten
        // spaces, the four states and four spaces.
        QCOMPARE(f.bytes.left(11), QByteArray("\x02" "1Z12140905"));
        QCOMPARE(f.rawField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth),
                 QByteArray(10, ' ') + states + QByteArray(4, ' '));

        // DTMF: the digit code as the box sends it.
        const QList<QPair<char, char>> digits{{10, '0'}, {11, '*'}, {12, '#'}, {7, '7'}};
        for (const auto &[code, digit] : digits) {
            const std::optional<DeviceEventFrame> d = usb_dtmf_frame(QByteArray("1") + code, kNow);
            QVERIFY(d);
            QCOMPARE(d->bytes.left(12), QByteArray("\x02" "2D12140905") + digit);
        }
        // Without a digit byte, no DTMF frame is made.
        QVERIFY(!usb_dtmf_frame(QByteArray("1"), kNow));
    }

    // ------------------------------------------------------------ the box in the main window

    // The connect step asks every port for its model: a later port's model
    // wins; an error or no known model leaves the box closed with the message.
    void modelSearch_data()
    {
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("model");
        // Each answer is a port and the code the box returns; the default answer 0 for every port
        // is listed before them.
        QTest::newRow("19 on port 2, 54 on port 3") << "2 19|3 54" << "36h: SPCID-M2";
        QTest::newRow("SPCID-M1 on port 0") << "0 3|1 -1" << "3: SPCID-M1";
        QTest::newRow("unknown code") << "1 99" << "";
        QTest::newRow("no box") << "" << "";
        QTest::newRow("control error on port 1") << "0 3|1 error" << "";
    }
    void modelSearch()
    {
        QFETCH(QString, answers);
        QFETCH(QString, model);
        QStringList lines;
        for (int port = 0; port < 4; ++port)
            lines << QStringLiteral("answer GetDialerType %1 0").arg(port);
        for (const QString &a : answers.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            lines << QStringLiteral("answer GetDialerType ") + a;
        script().append(lines.join(QLatin1Char('\n')));
        // Pre-answers the failure message box so the rows without a model don't block on it.
        dialogs::set_next_answer(QMessageBox::Ok);
        tel().timeCtiConnectingTimer();
        // The model is checked right after timeCtiConnectingTimer returns, so the search completes
        // within that call.
        QCOMPARE(state().cti.cti_device_in_model, model);
        if (model.isEmpty()) {
            QCOMPARE(dialogs::last_message(), kCidDeviceFailedText);
        } else {
            QVERIFY(dialogs::messages().isEmpty());
            QCOMPARE(labState(), model);
            // A found model leaves four logged control calls, one question per port.
            QCOMPARE(script().log().size(), 4);
        }
        // A device change searches again and shows the model.
        script().append(QStringLiteral("answer GetDialerType 1 0\nanswer GetDialerType 3 35\nOnDeviceChange"));
        QTRY_VERIFY(script().finished());
        QCOMPARE(labState(), QStringLiteral("23h: SPCID-M4"));
    }

    // A caller ID on port 2 is a call on line 3 with its pop-up and row; a
    // hook message with two pairs changes lines 1 and 2 and keeps 3 and 4.
    void callAndHookStates()
    {
        QVERIFY(play(QStringLiteral("OnCidMsgRx 20\\x02\\x0b01012345678")));
        QCOMPARE(rows(QStringLiteral("010)1234-5678")), 1);
        QCOMPARE(state().currentCall.LINE, QStringLiteral("3"));
        QCOMPARE(qtest::visible_windows("frmCtiViewManinfo").size(), 1);
        QCOMPARE(state().cti.cti_is_memory, 1);
        // A message of another kind, and any message without a device kind,
        // makes no call.
        QVERIFY(play(QStringLiteral("OnCidMsgRx 21\\x02\\x0b01012345678")));
        state().cti.device_offset = 0;
        QVERIFY(play(QStringLiteral("OnCidMsgRx 20\\x02\\x0b01012345678")));
        // Still one row: neither message above made a call.
        QCOMPARE(rows(QStringLiteral("010)1234-5678")), 1);
        state().cti.device_offset = 12;

        // Four pairs with state '1' set all four lines to '1'.
        QVERIFY(play(QStringLiteral("OnHookStateChange 11213141")));
        const char *all = state().lineStatus.current().line;
        QCOMPARE(QByteArray(all, 4), QByteArray("1111"));
        QVERIFY(play(QStringLiteral("OnHookStateChange 1020\nOnDtmfDetect 2\\x0b\nOnRingEvent")));
        QCOMPARE(QByteArray(state().lineStatus.current().line, 4), QByteArray("0011"));
    }

    void handsetTimeout()
    {
        // The box's wait-for-handset timeout shows its message through the dialog layer.
        QVERIFY(play(QStringLiteral("OnHookOffWaitTimeOut")));
        QCOMPARE(dialogs::last_message(), kHandsetTimeoutText);
    }

    // Dialling an extension: the SPCID-M2 dials at once through phoneCall;
    // an SPCID-M1 keeps the number until the box is ready; other models
    // keep it pending.
    void dialling_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("readyDuringRing");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("pendingAfter");
        QTest::newRow("SPCID-M2 dials at once") << "13h: SPCID-M2" << false
                                                << QStringList{"phoneCall(\"&8205#\")"} << "";
        QTest::newRow("SPCID-M1 waits for dial-ready") << "3: SPCID-M1" << true
                                                       << QStringList{"phoneCall(\"&8205#\")"} << "";
        QTest::newRow("other model stays pending") << "1: SPD-01" << true << QStringList{} << "&8205#";
    }
    void dialling()
    {
        QFETCH(QString, model);
        QFETCH(bool, readyDuringRing);
        QFETCH(QStringList, calls);
        QFETCH(QString, pendingAfter);
        CtiSettings &cti = state().cti;
        cti.cti_device_in_model = model;
        // With head "8" and tail "#", extension 205 becomes "&8205#".
        cti.intel_head = QStringLiteral("8");
        cti.cti_intel_tail = QStringLiteral("#");
        QStringList seenInRing;
        QString pendingInRing;
        // Answers the ring dialog when it opens. It records the number pending at that moment, and
        // optionally lets the box report dial-ready while the dialog is up. It then records the
        // control calls made so far and closes the dialog with OK.
        qtest::ModalAnswerer answer([&](QWidget *m) {
            if (m->objectName() != QLatin1String("frmCtiHangup_ring"))
                return;
            pendingInRing = tel().ringNumber();
            if (readyDuringRing) {
                script().append(QStringLiteral("OnDialReady"));
                QVERIFY(QTest::qWaitFor([&] { return script().finished(); }, 5000));
            }
            seenInRing = script().log();
            m->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        });
        QCOMPARE(tel().dialNumber(QStringLiteral("205")), QStringLiteral("&8205#"));
        QCOMPARE(script().log(), calls);
        QCOMPARE(seenInRing, calls);
        // Only the SPCID-M2 dials before the ring dialog opens, so only it has nothing pending
        // there.
        QCOMPARE(pendingInRing, model.contains(QLatin1String("SPCID-M2")) ? QString() : QStringLiteral("&8205#"));
        // A number dialled on dial-ready is cleared by the time the dialog closes; for the other
        // model the number stays pending.
        QCOMPARE(tel().ringNumber(), pendingAfter);
        // Dial-ready without a pending number does nothing.
        tel().clearRingNumber();
        script().clearLog();
        QVERIFY(play(QStringLiteral("OnDialReady")));
        QVERIFY(script().log().isEmpty());
    }

    // The demonstration script of tests/peers through the program's link.
    void peersScript()
    {
        // QUORVIC_PEERS_DIR is set at build time; the .expect file lists, one per line, the
        // control calls the script must cause.
        QFile file(QStringLiteral(QUORVIC_PEERS_DIR "/controls/mcidPort_call.script"));
        QFile expect(QStringLiteral(QUORVIC_PEERS_DIR "/controls/mcidPort_call.expect"));
        QVERIFY(file.open(QIODevice::ReadOnly) && expect.open(QIODevice::ReadOnly));
        script().append(QString::fromUtf8(file.readAll()));
        // The script's first answers serve the model search started here.
        tel().timeCtiConnectingTimer();
        QCOMPARE(state().cti.cti_device_in_model, QStringLiteral("36h: SPCID-M2"));
        QTRY_VERIFY_WITH_TIMEOUT(script().finished(), 10000);
        QCOMPARE(rows(QStringLiteral("010)1234-5678")), 2);
        // By the script's end, all four lines are back to state '0'.
        QCOMPARE(QByteArray(state().lineStatus.current().line, 4), QByteArray("0000"));
        QCOMPARE(script().log(), QString::fromUtf8(expect.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
};

// QTEST_MAIN builds a full QApplication, which the main window and its dialogs need.
QTEST_MAIN(TestUsbCallerId)
#include "tst_usb_callerid.moc"
