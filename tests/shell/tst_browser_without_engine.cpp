#include "shell/browser_view.h"
#include "shell/browser_engine.h"
#include "support/temp_program_folder.h"

#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using quorvic::BrowserPageKind;
using quorvic::BrowserView;

// The browser view when its page engine plugin can't be loaded (a damaged
// or partial installation): the view still opens, says in the page's place
// what is missing, and its page commands are off. The engine is looked up
// once per process, so this runs in a process of its own.
class TestBrowserWithoutEngine : public QObject
{
    Q_OBJECT

private slots:
    void missingEngineIsShownInThePagesPlace()
    {
        qtest::TempProgramFolder home;
        // A file in the plugin's place that is no plugin at all.
        QVERIFY(home.writeFile(QStringLiteral("broken.so"), "not a shared library"));
        qputenv("QUORVIC_BROWSER_ENGINE", QFile::encodeName(home.filePath(QStringLiteral("broken.so"))));

        QString error;
        QVERIFY(!quorvic::browser_engine(&error));
        QVERIFY2(error.contains(home.filePath(QStringLiteral("broken.so"))), qPrintable(error));

        BrowserView view;
        view.setPageKind(BrowserPageKind::HomeLink);
        view.setShowUrl(1);
        view.setPageAddress(QStringLiteral("http://127.0.0.1:9/none.html"));
        QSignalSpy opened(&view, &BrowserView::currentPageChanged);
        view.resize(800, 600);
        view.show();
        QCOMPARE(opened.count(), 1);
        QVERIFY(!view.hasPage());
        auto *note = view.findChild<QLabel *>(QStringLiteral("labNoBrowser"));
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QLatin1String(quorvic::kBrowserEngineFile)), qPrintable(note->text()));
        QVERIFY(note->text().contains(QStringLiteral("불러오지 못했습니다")));
        for (const char *name : {"tbBack", "tbBefore", "tbStop", "tbRefresh", "tbHome", "tbPrint", "sbHome"}) {
            auto *b = view.findChild<QToolButton *>(QLatin1String(name));
            QVERIFY2(b && !b->isEnabled(), name);
        }
        QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("sbGo"))->isEnabled());
        // Typed addresses and Enter change nothing and break nothing.
        auto *box = view.findChild<QComboBox *>(QStringLiteral("cbUrl"));
        QTest::keyClicks(box->lineEdit(), QStringLiteral("http://127.0.0.1:9/two.html"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        view.navigate(QStringLiteral("http://127.0.0.1:9/three.html"));
        QVERIFY(view.pageUrl().isEmpty());
    }
};

QTEST_MAIN(TestBrowserWithoutEngine)
#include "tst_browser_without_engine.moc"
