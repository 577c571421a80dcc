#include "cti_server_peer.h"

#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "members/windows/record_editor.h"
#include "shell/main_window.h"
#include "telephony/call_log_rows.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/cti_server_link.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"
#include "telephony/telephony_steps.h"
#include "widgets/dialogs.h"

#include <QLabel>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace quorvic;

// The record command's own checks and the device branches it hands over to,
// the recording indicator of the caller panel driven by its codes and by the
// central server's notices, and its copy on the record editor.
class TestRecording : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;

    TelephonyState &state() { return telephony_state(*m_dm); }
    SessionUser &user() { return m_dm->settings().user; }
    MainRecording &rec() { return main_recording(*m_w); }
    template <typename T> T *child(QWidget *w, const char *name) { return w->findChild<T *>(QLatin1String(name)); }
    bool shown(QWidget *w, const char *name)
    {
        QWidget *c = child<QWidget>(w, name);
        return c && c->isVisibleTo(c->parentWidget());
    }
    QString indicator(QWidget *w)
    {
        QString s;
        for (const char *name : {"labRec", "sbRecord", "sbStop"})
            s += shown(w, name) ? QLatin1Char('1') : QLatin1Char('0');
        return s + QLatin1Char(' ') + child<QLabel>(w, "labRec")->text();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_home = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_home->isValid());
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(*m_home, m_db), qPrintable(m_dm.error()));
        user().USERID = QStringLiteral("u01");
        user().NAME = QStringLiteral("상담원");
        user().WRITEOK = user().DELETEOK = user().READOK = 1;
        register_telephony_steps();
        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1200, 700);
        // The first showing reads the telephony settings: the tests set
        // theirs after it.
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        main_telephony(*m_w);
    }
    void cleanupTestCase()
    {
        register_recording_branch(16, {});
        register_exchange_link_probe({});
        m_w.reset();
        m_dm.close();
        Clock::clearOverride();
    }
    void init()
    {
        CtiSettings &cti = state().cti;
        cti.autorun = 1;
        cti.is_autoip = 0;
        cti.cti_use_record = 1;
        cti.device_offset = 16;
        user().ISREC.clear();
        user().ISRECREAD.clear();
        register_recording_branch(16, {});
        register_exchange_link_probe({});
        main_telephony(*m_w).layoutCallerPanel();
        rec().showRecordState(22);
        dialogs::reset();
    }

    // ------------------------------------------------------------ indicator codes

    void indicatorCodes_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<bool>("autoip");
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<QString>("shown"); // labRec sbRecord sbStop, then the label's text
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("blinking");
        QTest::newRow("12 recording") << QList<int>{12} << false << false << "101 Rec ON" << -1 << true;
        QTest::newRow("13 stopped") << QList<int>{12, 13} << false << false << "010 Rec Off" << 1 << false;
        QTest::newRow("14 link ready") << QList<int>{14} << false << false << "010 Rec Off" << 1 << false;
        QTest::newRow("13 with is_autoip") << QList<int>{12, 13} << true << false << "000 Rec Off" << 1 << false;
        QTest::newRow("21 keeps the record button") << QList<int>{12, 21} << false << false << "010 Rec Off" << 0
                                                    << false;
        QTest::newRow("21 with is_autoip") << QList<int>{12, 21} << true << false << "000 Rec Off" << 0 << false;
        QTest::newRow("22 after a recording") << QList<int>{12, 22} << false << false << "000 Rec Off" << 0
                                              << false;
        QTest::newRow("22 with the exchange linked") << QList<int>{12, 22} << false << true << "010 Rec Off" << 0
                                                     << false;
        QTest::newRow("other code as 22") << QList<int>{12, 99} << false << false << "000 Rec Off" << 0 << false;
    }
    void indicatorCodes()
    {
        QFETCH(QList<int>, codes);
        QFETCH(bool, autoip);
        QFETCH(bool, exchange);
        QFETCH(QString, shown);
        QFETCH(int, state);
        QFETCH(bool, blinking);
        this->state().cti.is_autoip = autoip ? 1 : 0;
        register_exchange_link_probe([exchange](MainWindow &) { return exchange; });
        for (int code : codes)
            rec().showRecordState(code);
        QCOMPARE(indicator(m_w.get()), shown);
        QCOMPARE(child<QToolButton>(m_w.get(), "sbRecord")->property("tag").toInt(), state);
        QCOMPARE(recording_state(*m_w), state);
        QCOMPARE(record_blinking(*m_w), blinking);
        if (!blinking)
            QCOMPARE(child<QLabel>(m_w.get(), "labRec")->property("fontColour").value<QColor>(),
                     QColor(0xc0, 0xc0, 0xc0));
    }

    // ------------------------------------------------------------ the record command

    void recordCommandChecks_data()
    {
        QTest::addColumn<int>("autoip");
        QTest::addColumn<int>("useRecord");
        QTest::addColumn<QString>("isrec");
        QTest::addColumn<bool>("recording"); // the indicator already blinks
        QTest::addColumn<int>("branchCalls");
        QTest::addColumn<QString>("message");
        QTest::newRow("recorded") << 0 << 1 << "" << false << 1 << "";
        QTest::newRow("is_autoip: the server records") << 1 << 0 << "F" << false << 0 << "";
        QTest::newRow("licence not accepted") << 0 << 0 << "T" << false << 0 << kRecordLicenceText;
        QTest::newRow("no recording right") << 0 << 1 << "F" << false << 0 << kNoRecordRight;
        QTest::newRow("already recording") << 0 << 1 << "T" << true << 0 << "";
    }
    void recordCommandChecks()
    {
        QFETCH(int, autoip);
        QFETCH(int, useRecord);
        QFETCH(QString, isrec);
        QFETCH(bool, recording);
        QFETCH(int, branchCalls);
        QFETCH(QString, message);
        int calls = 0;
        register_recording_branch(16, [&calls](MainWindow &) { ++calls; });
        state().cti.is_autoip = autoip;
        state().cti.cti_use_record = useRecord;
        user().ISREC = isrec;
        if (recording)
            rec().showRecordState(12);
        // The panel's record button and the editor's both lead here.
        child<QToolButton>(m_w.get(), "sbRecord")->click();
        start_recording(m_w.get());
        QCOMPARE(calls, 2 * branchCalls);
        QCOMPARE(dialogs::last_message(), message);
    }

    // Kinds 7 and 11 record by themselves: only the state is told; a kind
    // whose link registered no branch says so on the state line.
    void recordCommandByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<QString>("stateText");
        QTest::newRow("box, not recordable") << 7 << -1 << kNotRecordableText;
        QTest::newRow("box, ready") << 11 << 1 << "";
        QTest::newRow("centrex without its link") << 1 << 1 << kRecordingKindNotAvailable;
        QTest::newRow("network telephone without its link") << 13 << 1 << kRecordingKindNotAvailable;
        QTest::newRow("serial box that records nothing") << 4 << 1 << "";
    }
    void recordCommandByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, stateBefore);
        QFETCH(QString, stateText);
        state().cti.device_offset = kind;
        m_w->labState()->clear();
        child<QToolButton>(m_w.get(), "sbRecord")->setProperty("tag", stateBefore);
        rec().startRecording(m_w.get());
        QCOMPARE(m_w->labState()->text(), stateText);
        QVERIFY(dialogs::messages().isEmpty());
    }

    // ------------------------------------------------------------ the server's notices

    // "[RECORD:<START>]" and "<STOP>" from the central server drive the
    // indicator, which blinks red and yellow; an open record editor shows
    // the same.
    void serverNoticesDriveIndicatorAndEditor()
    {
        qtest::CtiServerPeer server;
        QVERIFY(server.ok());
        CtiSettings &cti = state().cti;
        cti.is_autoip = 1;
        cti.device_offset = 16;
        cti.main_ip = QStringLiteral("127.0.0.1");
        cti.main_port = server.port();
        cti.cti_keyphoneno = QStringLiteral("201");
        cti.cti_keyphone_cid_mode = 1;
        main_telephony(*m_w).layoutCallerPanel();
        // With is_autoip the layout shows the controls; the link is ready.
        rec().showRecordState(14);
        cti.is_autoip = 0;
        rec().showRecordState(14);
        cti.is_autoip = 1;

        RecordSet members(m_dm->db());
        QVERIFY(members.open(QStringLiteral("SELECT * FROM addr ORDER BY ID")));
        RecordEditor editor;
        editor.setMemberSet(&members);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(m_dm->forms().frmEditdata.data(), &editor);

        CtiServerLink &link = *main_telephony(*m_w).ctiServerLink();
        link.timeCtireadconnectionTimer();
        QVERIFY(server.waitForReceived(1));
        QTRY_VERIFY(link.isActive());
        QVERIFY(server.command(QStringLiteral("text [RECORD:<START>]")));
        QTRY_COMPARE(indicator(m_w.get()), QStringLiteral("101 Rec ON"));
        QCOMPARE(indicator(&editor), QStringLiteral("101 Rec ON"));
        QCOMPARE(recording_state(*m_w), -1);
        // The blink flips the colour on both.
        auto *labRec = child<QLabel>(m_w.get(), "labRec");
        auto *theirs = child<QLabel>(&editor, "labRec");
        rec().timeRecTimer();
        const QColor first = labRec->property("fontColour").value<QColor>();
        QVERIFY(first == QColor(Qt::yellow) || first == QColor(Qt::red));
        QCOMPARE(theirs->property("fontColour").value<QColor>(), first);
        QTRY_VERIFY(labRec->property("fontColour").value<QColor>() != first);
        QCOMPARE(theirs->property("fontColour").value<QColor>(), labRec->property("fontColour").value<QColor>());
        QCOMPARE(theirs->property("tag"), labRec->property("tag"));
        QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("recording_indicator_main.png")));
        QVERIFY(qtest::save_shot(&editor, QStringLiteral("recording_indicator_editor.png")));
        // While it records, the record command does nothing more.
        int calls = 0;
        cti.is_autoip = 0;
        register_recording_branch(16, [&calls](MainWindow &) { ++calls; });
        child<QToolButton>(&editor, "sbRecord")->click();
        QCOMPARE(calls, 0);
        cti.is_autoip = 1;

        QVERIFY(server.command(QStringLiteral("text [RECORD:<STOP>]")));
        QTRY_VERIFY(!record_blinking(*m_w));
        QCOMPARE(indicator(m_w.get()), QStringLiteral("000 Rec Off"));
        QCOMPARE(indicator(&editor), QStringLiteral("000 Rec Off"));
        QCOMPARE(theirs->property("fontColour").value<QColor>(), QColor(0xc0, 0xc0, 0xc0));
        main_telephony(*m_w).stopTelephony();
        editor.close();
    }
};

QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
