// The print setup's menu items in the main window and the chooser's
// "프린트 환경 설정": enabled once registered, each opening the dialog.
#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/widget_lookup.h"

#include "data/data_module.h"
#include "printing/print_commands.h"
#include "printing/windows/print_chooser.h"
#include "shell/main_menu_actions.h"
#include "shell/main_window.h"
#include "shell/maintenance/update_check.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace quorvic;
using qtest::child;

// Each slot runs on the one DataModule that initTestCase builds, with the user set to admin with
// DUTY 1 and the internet check overridden to false; no slot changes these settings afterwards.
class TestPrintCommands : public QObject
{
    Q_OBJECT
private slots:
    // A failed QVERIFY here ends the whole run, so no slot runs without a temporary program folder
    // to work in.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The test object is the DataModule's parent, so it lives through every slot and is
        // deleted with the test object.
        m_dm = new DataModule(this);
        set_internet_connected_override(false);
        m_dm->settings().user.USERID = QStringLiteral("admin");
        m_dm->settings().user.DUTY = 1;
    }

    void menuItemsOpenThePrintSetup_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("N7") << "N7";
        QTest::newRow("nnPrnconfig") << "nnPrnconfig";
    }
    void menuItemsOpenThePrintSetup()
    {
        QFETCH(QString, item);
        // This runs again for each data row, so registering a second time in one process must
        // leave the menu items working.
        register_print_commands();
        auto *w = new MainWindow;
        // The window deletes itself on close, so only the QPointer below says whether it is still
        // there at the end.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setQuitOnClose(false);
        QPointer<MainWindow> window(w);
        w->show();
        QAction *action = w->menuAction(item);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        QString caption;
        // The answerer ignores every dialog but frmPrnCfg and closes that one with its own button,
        // which lets the trigger below come back.
        qtest::ModalAnswerer answer([&](QWidget *dialog) {
            if (dialog->objectName() != QLatin1String("frmPrnCfg"))
                return;
            caption = dialog->windowTitle();
            QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(w));
            child<QPushButton>(dialog, "bcmdClose")->click();
        });
        action->trigger();
        // An empty caption here means the dialog never opened.
        QCOMPARE(caption, QStringLiteral("프린트 용지 여백설정"));
        if (window) {
            // The window is closed without asking, so no question is left open when the slot ends.
            window->setCloseWithoutAsking(true);
            window->close();
        }
    }

    void chooserOpensThePrintSetup()
    {
        PrintChooser chooser;
        chooser.show();
        int opened = 0;
        qtest::ModalAnswerer answer([&](QWidget *dialog) {
            if (dialog->objectName() != QLatin1String("frmPrnCfg"))
                return;
            ++opened;
            child<QPushButton>(dialog, "bcmdClose")->click();
        });
        child<QPushButton>(&chooser, "sbPrncfg")->click();
        QCOMPARE(opened, 1);
        // The chooser stays open.
        QVERIFY(chooser.isVisible());
        // 255 is the mode that routes to nothing, so opening the setup leaves no print mode
        // chosen.
        QCOMPARE(chooser.printMode(), 255);
    }

private:
    qtest::TempProgramFolder m_home;
    DataModule *m_dm = nullptr;
};

QTEST_MAIN(TestPrintCommands)
#include "tst_print_commands.moc"
