#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/telephony_stubs.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "members/windows/member_list.h"
#include "messaging/windows/message_composer.h"
#include "shell/main_window.h"
#include "shell/view_registry.h"
#include "telephony/call_log.h"
#include "telephony/devices/device_frames.h"
#include "telephony/devices/exchange_link.h"
#include "telephony/exchange_steps.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/recording_playback.h"
#include "telephony/ring_lookup.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/call_log_window.h"
#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

// Every control under `root` as the user meets it: its name and kind,
// whether it shows, its colours and style, its text, a button's picture
// and check, a gauge's range and value; and every timer, whether it runs.
QStringList controls_of(QWidget *root)
{
    QStringList out;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        QString line = QStringLiteral("%1 %2 shown=%3 fg=%4 bg=%5 style=%6")
                           .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
                           .arg(w->isVisibleTo(root))
                           .arg(w->palette().color(QPalette::WindowText).name(),
                                w->palette().color(QPalette::Window).name(), w->styleSheet());
        if (auto *l = qobject_cast<QLabel *>(w))
            line += QStringLiteral(" text=") + l->text();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            line += QStringLiteral(" text=%1 icon=%2 checked=%3")
                        .arg(b->text())
                        .arg(b->icon().cacheKey())
                        .arg(b->isChecked());
        if (auto *e = qobject_cast<QLineEdit *>(w))
            line += QStringLiteral(" text=") + e->text();
        if (auto *c = qobject_cast<QComboBox *>(w))
            line += QStringLiteral(" text=%1 items=%2").arg(c->currentText()).arg(c->count());
        if (auto *g = qobject_cast<QProgressBar *>(w))
            line += QStringLiteral(" range=%1-%2 value=%3").arg(g->minimum()).arg(g->maximum()).arg(g->value());
        if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            line += QStringLiteral(" text=") + t->toPlainText();
        out << line;
    }
    for (QTimer *t : root->findChildren<QTimer *>())
        out << QStringLiteral("%1 timer running=%2").arg(t->objectName()).arg(t->isActive());
    return out;
}

// The lines of `after` that differ from `before`, for the failure message.
QString changes(const QStringList &before, const QStringList &after)
{
    QStringList out;
    for (qsizetype i = 0; i < qMax(before.size(), after.size()); ++i) {
        if (before.value(i) != after.value(i))
            out << QStringLiteral("  was: %1\n  now: %2").arg(before.value(i), after.value(i));
    }
    return out.join(QLatin1Char('\n'));
}

// A view whose form uses the very names of the main window's own controls
// (the forms of the program repeat them: a composer's labTel and labName,
// a list's labOffice, a send window's labState, an editor's labRec).
QWidget *namesake_view(QWidget *host)
{
    auto *view = new QWidget(host);
    view->setObjectName(QStringLiteral("frmNamesake"));
    auto *column = new QVBoxLayout(view);
    for (const char *name : {"labTel", "labName", "labOffice", "labDamdang", "labTrunktitle", "labDoc", "labSubcmd",
                             "labState", "labSockets", "labRec"}) {
        auto *l = new QLabel(QStringLiteral("the view's %1").arg(QLatin1String(name)), view);
        l->setObjectName(QLatin1String(name));
        column->addWidget(l);
    }
    for (const char *name : {"sbCticonfig", "sbRecord", "sbStop"}) {
        auto *b = new QToolButton(view);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("the view's %1").arg(QLatin1String(name)));
        column->addWidget(b);
    }
    for (const char *name : {"spState", "pnCallerinfo", "pnState", "pnDebug", "mmlLeft"}) {
        auto *panel = new QWidget(view);
        panel->setObjectName(QLatin1String(name));
        panel->setLayout(new QVBoxLayout);
        column->addWidget(panel);
    }
    auto *gauge = new QProgressBar(view);
    gauge->setObjectName(QStringLiteral("cgDownload"));
    gauge->setRange(0, 10);
    gauge->setValue(3);
    column->addWidget(gauge);
    auto *box = new QCheckBox(QStringLiteral("the view's cbFsave"), view);
    box->setObjectName(QStringLiteral("cbFsave"));
    column->addWidget(box);
    for (const char *name : {"timeRec", "timeCtiConnecting"}) {
        auto *t = new QTimer(view);
        t->setObjectName(QLatin1String(name));
    }
    return view;
}

} // namespace

// The main window's own controls (the caller panel, the state line, the
// telephony's lamp, buttons, gauge and timers) are reached through its own
// panels: a ring, a state text, a recording or a download shows there, and
// no control of a view hosted in the window (or of an editor that view
// opened) changes, whatever the names of its controls.
class TestWindowOwnControls : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;

    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }

    // The main window's caller panel, as it shows a call.
    QString callerPanelText(const char *name) { return qtest::text_of(m_w->callerPanel(), name); }

    void ring(const QString &number) { qtest::ring(tel(), number); }

    // The view the user chose last, once it shows its rows' count.
    QWidget *hostedView()
    {
        const QList<QWidget *> views = m_w->hostedViews();
        return views.isEmpty() ? nullptr : views.last();
    }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        set_ring_lookup_wait(30000);
        SessionUser &u = m_dm->settings().user;
        u.USERID = QStringLiteral("admin");
        u.NAME = u.ownerName = QStringLiteral("관리자");
        u.READOK = u.WRITEOK = u.DELETEOK = u.DUTY = 1;
        u.AccessMode = AccessAll;
        u.loggedIn = true;
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, HPHONE, DDNAME) VALUES "
            "('m-kim', '김철수', '한빛협동조합', '010)1234-5678', '이담당'), "
            "('m-lee', '이영희', '새봄조합', '010)2222-3333', '')")));
        register_member_views();
        register_composer_views();
        register_call_log_view();
        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->show(); // the first showing opens the member list
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        CtiSettings &cti = state().cti;
        cti.device_offset = 4; // a serial caller-ID box
        cti.autorun = 1;
        cti.is_info_save = 1;
        cti.cti_popup_mode = 1;
        cti.maninfo_mode = 0;
        cti.top_show = 0;
        cti.view_time = 0;
        cti.cti_connect_sound = 0;
        tel().layoutCallerPanel();
        QVERIFY(m_w->callerPanel()->isVisibleTo(m_w.get()));
    }
    void cleanupTestCase()
    {
        qtest::close_caller_popups();
        m_w.reset();
        m_dm.close();
    }
    void cleanup()
    {
        QTRY_VERIFY(!CallLog::callStartDeferred());
        qtest::close_caller_popups();
        dialogs::reset();
    }

    // A ring with each view of the window open: the member list (and with
    // the member editor it opened), the message composer, the call log.
    void ringShowsOnTheWindowsOwnPanel_data()
    {
        QTest::addColumn<QByteArray>("control"); // what the user chose the view with
        QTest::addColumn<bool>("editor");        // the view's member editor open
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        struct View
        {
            const char *tag;
            const char *control;
            bool editor;
        };
        const View views[] = {{"member list", "tbData", false},
                              {"member list and its editor", "tbData", true},
                              {"composer", "tbSms", false},
                              {"call log", "tbCtilog", false}};
        for (const View &v : views) {
            QTest::addRow("%s, known caller", v.tag) << QByteArray(v.control) << v.editor << QStringLiteral("01012345678")
                                                     << QStringLiteral("010)1234-5678") << QStringLiteral("김철수");
            QTest::addRow("%s, unknown caller", v.tag)
                << QByteArray(v.control) << v.editor << QStringLiteral("0319998888") << QStringLiteral("031) 999-8888")
                << QStringLiteral("미확인");
        }
    }
    void ringShowsOnTheWindowsOwnPanel()
    {
        QFETCH(QByteArray, control);
        QFETCH(bool, editor);
        QFETCH(QString, sent);
        QFETCH(QString, number);
        QFETCH(QString, name);
        tel().clearCallerPanel();
        auto *button = m_w->findChild<QToolButton *>(QLatin1String(control));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(m_w->labTotalcount()->text().contains(QStringLiteral("건")));
        QWidget *view = hostedView();
        QVERIFY(view);

        QStringList before, after, editorBefore, editorAfter;
        QString shownNumber, shownName;
        auto ringAndLook = [&] {
            before = controls_of(view);
            ring(sent);
            after = controls_of(view);
            shownNumber = callerPanelText("labTel");
            shownName = callerPanelText("labName");
        };
        if (!editor) {
            ringAndLook();
        } else {
            // The editor waits in its own loop, as the user has it open.
            bool seen = false;
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (seen || w->objectName() != QLatin1String("frmEditdata"))
                    return;
                seen = true;
                editorBefore = controls_of(w);
                ringAndLook();
                editorAfter = controls_of(w);
                w->close();
            });
            auto *edit = view->findChild<QAbstractButton *>(QStringLiteral("sbEdit"));
            QVERIFY(edit);
            QTest::mouseClick(edit, Qt::LeftButton);
            QVERIFY(seen);
            QVERIFY(!editorBefore.isEmpty());
            QVERIFY2(editorAfter == editorBefore, qPrintable(changes(editorBefore, editorAfter)));
        }
        QCOMPARE(shownNumber, number);
        QCOMPARE(shownName, name);
        QVERIFY2(after == before, qPrintable(changes(before, after)));
    }

    // The telephony's other outputs with a view hosted whose form uses every
    // name of the window's own controls: the state line (the box's, the
    // network telephone's), the state glyph, the panel's layout, the
    // recording lamp and its blinking, the central server's and the
    // exchange's link count, a recording's download gauge, the exchange's
    // traffic switch.
    void namesakeViewKeepsItsControls()
    {
        QVERIFY(m_w->closeHostedForms(ViewNone));
        QWidget *view = namesake_view(m_w->viewPanel());
        view->setAttribute(Qt::WA_DeleteOnClose);
        m_w->viewPanel()->layout()->addWidget(view);
        view->show();
        const auto gone = qScopeGuard([view] { view->close(); });
        const QStringList before = controls_of(view);

        ring(QStringLiteral("01012345678"));
        QCOMPARE(callerPanelText("labTel"), QStringLiteral("010)1234-5678"));
        QCOMPARE(callerPanelText("labName"), QStringLiteral("김철수"));
        QCOMPARE(callerPanelText("labOffice"), QStringLiteral("한빛협동조합"));
        QTRY_VERIFY(!CallLog::callStartDeferred());
        qtest::close_caller_popups();

        tel().setSubStateText(QStringLiteral("통화 기록"), QStringLiteral("상태 글"), Qt::yellow);
        QCOMPARE(m_w->labSubcmd()->text(), QStringLiteral("통화 기록"));
        QCOMPARE(m_w->labState()->text(), QStringLiteral("상태 글"));
        show_state_line(*m_w, QStringLiteral("PHONE"), QStringLiteral("전화기 상태"), Qt::green);
        QCOMPARE(m_w->labSubcmd()->text(), QStringLiteral("PHONE"));
        QCOMPARE(m_w->labState()->text(), QStringLiteral("전화기 상태"));
        show_state_glyph(*m_w, QStringLiteral("tel_on_color_28x28.bmp"), Qt::green);
        tel().setStateGlyph(QStringLiteral("tel_off_black_28x28.bmp"), Qt::red);

        // A kind whose panel shows every control: the exchange's.
        state().cti.device_offset = 16;
        state().cti.autorun = 1;
        state().cti.is_autoip = 0;
        tel().layoutCallerPanel();
        QVERIFY(m_w->statePanelControl(QStringLiteral("cgDownload"))->isVisibleTo(m_w.get()));
        QVERIFY(m_w->statePanelControl(QStringLiteral("sbRecord"))->isVisibleTo(m_w.get()));
        MainRecording &recording = main_recording(*m_w);
        recording.showRecordState(12);
        QCOMPARE(recording_lamp(*m_w)->text(), QStringLiteral("Rec ON"));
        QVERIFY(recording.blinking());
        recording.timeRecTimer();
        RecordingPlayback &playback = recording_playback(state());
        emit playback.downloadBegin(1000);
        emit playback.downloadProgress(400);
        auto *gauge = qobject_cast<QProgressBar *>(m_w->statePanelControl(QStringLiteral("cgDownload")));
        QCOMPARE(gauge->value(), 400);
        QCOMPARE(gauge->maximum(), 1000);
        const QStringList during = controls_of(view);
        emit playback.downloadEnd();
        recording.showRecordState(13);
        QVERIFY(!recording.blinking());

        ExchangeLink &exchange = exchange_link(*m_w);
        QVERIFY(m_w->debugPanel()->findChild<QCheckBox *>(QStringLiteral("cbFsave"), Qt::FindDirectChildrenOnly));
        emit exchange.socketsText(QStringLiteral("PBX [2]"));
        QCOMPARE(qobject_cast<QLabel *>(m_w->statePanelControl(QStringLiteral("labSockets")))->text(),
                 QStringLiteral("PBX [2]"));

        const QStringList after = controls_of(view);
        QVERIFY2(during == before, qPrintable(changes(before, during)));
        QVERIFY2(after == before, qPrintable(changes(before, after)));

        state().cti.device_offset = 4;
        tel().layoutCallerPanel();
    }
};

QTEST_MAIN(TestWindowOwnControls)
#include "tst_window_own_controls.moc"
