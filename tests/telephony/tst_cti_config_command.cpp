/*
 * Checks the telephony settings command inside a shown main window, with test hooks recording each
 * link step by name. Setup opens a connected data module on a test database, sets the user id and
 * write flag, registers the recording hooks and the config commands, then shows the window. The
 * first test checks the sequence run by the first showing. The data-driven test opens the dialog
 * by button or menu, answers it through a modal answerer, then checks the recorded calls, the
 * reloaded phone list and the pending flag.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/telephony_hooks.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/cti_config_command.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace quorvic;

// The telephony settings command in the running main window: the menu item
// and the caller panel's button open the dialog between the stop and the
// restart of the links; the telephone list is reloaded afterwards.
class TestCtiConfigCommand : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;
    qtest::ConnectedDataModule m_dm;
    QPointer<MainWindow> m_window;
    // Hook names appended in firing order; tests clear it before acting and compare the whole
    // list.
    QStringList m_calls;

private slots:
    void initTestCase()
    {
        // Without a reachable database the whole case is skipped rather than failed.
        if (!m_db.available())
            QSKIP(qPrintable(m_db.skipReason()));
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.WRITEOK = 1;
        // The links record what they were asked to do.
        const std::pair<TelephonyHook, QString> hooks[] = {{TelephonyHook::StopTelephony, "stop"},
                                                           {TelephonyHook::LayoutCallerPanel, "layout"},
                                                           {TelephonyHook::StartTelephony, "start"},
                                                           {TelephonyHook::AfterStartTelephony, "after"}};
        for (const auto &[hook, name] : hooks) {
            // Copies the bound name so each lambda captures its own string.
            const QString n = name;
            register_telephony_hook(hook, [this, n](MainWindow &) { m_calls << n; });
        }
        // Registered before the window is built; the first test expects the button and menu item
        // to exist.
        register_cti_config_commands();
        m_window = new MainWindow;
        // Closing the window neither quits the test application nor asks, so cleanup can delete it
        // directly.
        m_window->setQuitOnClose(false);
        m_window->setCloseWithoutAsking(true);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase()
    {
        delete m_window;
        for (auto hook : {TelephonyHook::StopTelephony, TelephonyHook::LayoutCallerPanel, TelephonyHook::StartTelephony,
                          TelephonyHook::AfterStartTelephony})
            register_telephony_hook(hook, {});
        m_dm.close();
    }

    void firstShowingStartsTheLinks()
    {
        // Polls, since the button may only appear after events run following the show.
        QTRY_VERIFY(m_window->findChild<QToolButton *>(QStringLiteral("sbCticonfig")));
        // The first showing lays out and starts the links without a stop.
        QCOMPARE(m_calls, (QStringList{"layout", "start", "after"}));
        auto *button = m_window->findChild<QToolButton *>(QStringLiteral("sbCticonfig"));
        QVERIFY(button->isVisible());
        QVERIFY(button->isEnabled());
        QAction *item = m_window->menuAction(QStringLiteral("nnCticonfig"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        qtest::save_shot(m_window, QStringLiteral("frmAddrmain_sbCticonfig.png"));
    }

    // Cancel from the button, save from the menu: both stop and restart the
    // links around the dialog and reload the list; only the save asks the
    // network telephone for its settings.
    void openFromButtonAndMenu_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("save");
        QTest::newRow("button, cancel") << false << false;
        QTest::newRow("menu, save") << true << true;
    }
    void openFromButtonAndMenu()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, save);
        // Exactly one row, so the reload must yield size 1 with this title; the state list is
        // emptied first so only the reload can fill it.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM phonelist")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO phonelist (OID, PHONENUM, TITLE) VALUES ('p1', '0212345678', "
                                         "'대표번호')")));
        TelephonyState &state = telephony_state(*m_dm.get());
        state.phoneList.clear();
        // Zeroed so the save row's expected 1 comes from this run alone.
        m_window->phone_config_pending = 0;
        m_calls.clear();
        dialogs::reset();
        bool seen = false;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            // The seen flag stops a repeat callback for the same dialog from clicking again.
            if (w->objectName() != QLatin1String("frmCtiConfig") || seen)
                return;
            seen = true;
            // The links are stopped while the dialog is open.
            QCOMPARE(m_calls, QStringList{"stop"});
            if (save) {
                // Queues an Ok answer for a message box the save may raise.
                dialogs::set_next_answer(QMessageBox::Ok);
                w->findChild<QPushButton *>(QStringLiteral("bcmdSave"))->click();
            } else {
                w->findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
            }
        });
        if (fromMenu)
            m_window->menuAction(QStringLiteral("nnCticonfig"))->trigger();
        else
            m_window->findChild<QToolButton *>(QStringLiteral("sbCticonfig"))->click();
        QVERIFY(seen);
        // In both rows the stop is followed by the same restart sequence as the first showing.
        QCOMPARE(m_calls, (QStringList{"stop", "layout", "start", "after"}));
        QCOMPARE(state.phoneList.size(), 1);
        QCOMPARE(state.phoneList.at(0).TITLE, QStringLiteral("대표번호"));
        QCOMPARE(int(m_window->phone_config_pending), save ? 1 : 0);
    }
};

QTEST_MAIN(TestCtiConfigCommand)
#include "tst_cti_config_command.moc"
