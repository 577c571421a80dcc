#pragma once

#include "support/dm_fixture.h"
#include "support/telephony_stubs.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/call_log.h"
#include "telephony/cti_settings.h"
#include "telephony/exchange_profiles.h"
#include "telephony/main_telephony.h"
#include "telephony/ring_lookup.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace qtest {

// A desk that hears its rings: a program folder holding the sounds the
// build made (as the run script puts them there), the main window with its
// telephony, a member list open (a ring shows its caller's pop-up in the
// middle of the screen) and the settings of a serial box with the ring
// sound on. open() in initTestCase, close() in cleanupTestCase.
class SoundDesk
{
public:
    QTemporaryDir config;
    TestDatabase db;
    std::unique_ptr<TempProgramFolder> home;
    ConnectedDataModule dm;
    std::unique_ptr<quorvic::MainWindow> w;
    std::unique_ptr<MemberListStub> list;

    quorvic::TelephonyState &state() { return quorvic::telephony_state(*dm); }
    quorvic::MainTelephony &tel() { return quorvic::main_telephony(*w); }

    void open()
    {
        QTEST_OPEN_PROGRAM(config, home, db, dm);
        const QDir made(QStringLiteral(QUORVIC_DEFAULT_SOUNDS_DIR));
        const QStringList sounds = made.entryList({QStringLiteral("*.wav")}, QDir::Files);
        QVERIFY(!sounds.isEmpty());
        for (const QString &name : sounds)
            QVERIFY(QFile::copy(made.filePath(name), home->filePath(QStringLiteral("system/") + name)));
        quorvic::set_ring_lookup_wait(30000);
        dm->settings().user.USERID = QStringLiteral("u01");
        QVERIFY(db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, HPHONE) VALUES ('m-kim', '김철수', '한빛협동조합', '010)1234-5678')")));
        w = std::make_unique<quorvic::MainWindow>();
        w->setQuitOnClose(false);
        w->setCloseWithoutAsking(true);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        tel();
    }
    void close()
    {
        close_caller_popups();
        list.reset();
        w.reset();
        dm.close();
    }
    // Before each case: the list open, the settings fresh, nothing told.
    void ready()
    {
        list = std::make_unique<MemberListStub>();
        dm->forms().frmListdata = list.get();
        quorvic::CtiSettings &cti = state().cti;
        cti = quorvic::cti_default_settings(quorvic::load_pbx_defaults());
        cti.device_offset = 4;
        cti.autorun = 1;
        cti.cti_popup_mode = 1;
        cti.top_show = 1;
        cti.view_time = 0;
        cti.cti_connect_sound = 1;
        quorvic::dialogs::reset();
    }
    // After each case: no pop-up, notice or sound left.
    void clear()
    {
        close_caller_popups();
        for (QMessageBox *box : w->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly))
            box->close();
        w->stopSound();
        list.reset();
    }
    // A ring of the box, returned once its row and count are made.
    void ring(const QString &number)
    {
        qtest::ring(tel(), number);
        QTRY_VERIFY(!quorvic::CallLog::callStartDeferred());
    }
    // The notice shown on the main window under this name, null when none.
    QMessageBox *notice(const char *name) const
    {
        auto *box = w->findChild<QMessageBox *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        return box && box->isVisible() ? box : nullptr;
    }
};

// Where a notice stands and where the caller's pop-up does, for a failure.
inline QString places(const QWidget *notice, const QWidget *popup)
{
    auto at = [](const QWidget *w) {
        const QRect r = w->frameGeometry();
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("notice %1, pop-up %2").arg(at(notice), at(popup));
}

// Runs the test on an offscreen screen of a desk's size (the offscreen one
// is 800x600 unless told), where a caller's pop-up leaves room around it.
template<typename Test>
int run_on_desk_screen(int argc, char *argv[])
{
    QTemporaryDir config;
    if (qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")) == QLatin1String("offscreen")) {
        const QString screens = config.filePath(QStringLiteral("screens.json"));
        QFile f(screens);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1280, "height": 1024,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    }
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace qtest
