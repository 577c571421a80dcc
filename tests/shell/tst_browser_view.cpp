/*
 * Drives the browser view against local HTTP servers: a Python http.server, started once, serves
 * three static pages from a temporary folder, and its port is read from the server's own startup
 * output, while two tests run their own QTcpServer to control what each request gets back. Most
 * tests set page kind, show_url and page address on a new view and then show it, which opens the
 * first page; waitLoaded then polls the page address and the stop button until the load has ended.
 * main prepares the Korean locale and installs Qt's Korean translations the way the program does,
 * which the page language and error text checks rely on.
 */
#include "support/screenshots.h"
#include "data/data_module.h"
#include "shell/main_window.h"
#include "shell/browser_view.h"
#include "shell/view_registry.h"
#include "support/temp_program_folder.h"
#include "shell/browser_rules.h"
#include "widgets/qt_translations.h"

#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

using quorvic::BrowserPageKind;
using quorvic::BrowserView;

// The browser view against a real HTTP server on 127.0.0.1 (Python's
// http.server serving a temporary folder).
class TestBrowser : public QObject
{
    Q_OBJECT

private:
    // Holds one.html, two.html and three.html for the Python server to serve.
    QTemporaryDir m_site;
    // The Python server, started in initTestCase and stopped in cleanupTestCase.
    QProcess m_server;
    // Stays 0 until the server's output names its port.
    int m_port = 0;

    QString url(const QString &page) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(page);
    }

    // Polls every 50 ms for up to 20 s; a load counts as done only when the page address equals
    // the expected one and tbStop is off again, and on timeout the address reached is printed
    // before false is returned.
    static bool waitLoaded(BrowserView &view, const QString &expectedUrl)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QTest::qWait(50);
            if (view.pageUrl().toString() == expectedUrl && !view.findChild<QToolButton *>("tbStop")->isEnabled())
                return true;
        }
        qWarning() << "still at" << view.pageUrl();
        return false;
    }

    // Looks a tool button up by object name; gives null when the view has no such button.
    static QToolButton *button(BrowserView &view, const char *name)
    {
        return view.findChild<QToolButton *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.isValid());
        // A failing QVERIFY inside the lambda returns from the lambda only; the failure is still
        // recorded.
        auto write = [this](const QString &name, const QByteArray &body) {
            QFile f(m_site.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(body);
        };
        // The first page carries UTF-8 Korean text for the screenshot and a link to two.html.
        write(QStringLiteral("one.html"),
              "<html><head><meta charset=utf-8><title>one</title></head>"
              "<body><h1>\xec\xb2\xab \xec\xa7\xb8 \xed\x8e\x98\xec\x9d\xb4\xec\xa7\x80</h1>"
              "<p>Quorvic local page</p><a href=two.html>two</a></body></html>");
        write(QStringLiteral("two.html"), "<html><body><h1>two</h1></body></html>");
        write(QStringLiteral("three.html"), "<html><body><h1>three</h1></body></html>");

        m_server.setProgram(QStringLiteral("/usr/bin/python3"));
        // Port 0 lets the system pick a free port, -u keeps Python's output unbuffered so the port
        // line arrives at once, and merged channels catch the line whichever stream it is printed
        // on.
        m_server.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                               QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--directory"), m_site.path()});
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        QVERIFY(m_server.waitForStarted(30000));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // Output is collected across reads because the port line can arrive in pieces; the search
        // runs on everything read so far and stops after 60 s or once a port is found.
        static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        while (t.elapsed() < 60000 && m_port == 0) {
            m_server.waitForReadyRead(200);
            out += m_server.readAll();
            const auto m = portLine.match(QString::fromUtf8(out));
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
        }
        // On failure the server's collected output is shown.
        QVERIFY2(m_port > 0, out.constData());
    }

    void cleanupTestCase()
    {
        // Asks the server to stop and kills it if it has not exited after 3 s.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished(3000);
        }
    }

    void shortAddresses_data()
    {
        // The rows mark the length rules: empty or 5 characters open a blank page, 6 characters
        // start as typed but navigate to a blank page, 7 characters and "mailto:" are used as
        // typed everywhere and kept in the history by Go.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("navigate");
        QTest::addColumn<bool>("goKeeps");
        const QString blank = QStringLiteral("about:blank");
        QTest::newRow("empty") << QString() << blank << blank << false;
        QTest::newRow("5 chars") << QStringLiteral("a.com") << blank << blank << false;
        QTest::newRow("6 chars") << QStringLiteral("ab.com") << QStringLiteral("ab.com") << blank << false;
        QTest::newRow("7 chars") << QStringLiteral("abc.com") << QStringLiteral("abc.com")
                                 << QStringLiteral("abc.com") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:") << QStringLiteral("mailto:")
                                << QStringLiteral("mailto:") << true;
    }
    void shortAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, start);
        QFETCH(QString, navigate);
        QFETCH(bool, goKeeps);
        QCOMPARE(quorvic::browser_start_address(address), start);
        QCOMPARE(quorvic::browser_navigate_address(address), navigate);
        QCOMPARE(quorvic::browser_go_keeps_in_history(address), goKeeps);
    }

    void showUrlTable_data()
    {
        // Kind 3 is a home link and 2 a homepage, as the row names say; the address bar shows only
        // for a home link with show_url 1, the home button for every home link.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("showUrl");
        QTest::addColumn<bool>("addressBar");
        QTest::addColumn<bool>("homeButton");
        QTest::newRow("home link, show_url 0") << 3 << 0 << false << true;
        QTest::newRow("home link, show_url 1") << 3 << 1 << true << true;
        QTest::newRow("home link, show_url 2") << 3 << 2 << false << true;
        QTest::newRow("homepage, show_url 0") << 2 << 0 << false << false;
        QTest::newRow("homepage, show_url 1") << 2 << 1 << false << false;
    }
    void showUrlTable()
    {
        QFETCH(int, kind);
        QFETCH(int, showUrl);
        QFETCH(bool, addressBar);
        QFETCH(bool, homeButton);
        BrowserView view;
        view.setPageKind(static_cast<BrowserPageKind>(kind));
        view.setShowUrl(showUrl);
        // A short page address still opens the view, on an empty page, with
        // the toolbar usable.
        view.setPageAddress(QStringLiteral("x.kr"));
        // The spy is made before show(), so its single signal shows the first page opens when the
        // view is shown, not when the address is set.
        QSignalSpy opened(&view, &BrowserView::currentPageChanged);
        view.resize(800, 600);
        view.show();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("about:blank"));
        QCOMPARE(view.findChild<QWidget *>("pnUrl")->isVisibleTo(&view), addressBar);
        QCOMPARE(view.findChild<QWidget *>("sbHome")->isVisibleTo(&view), homeButton);
        QVERIFY(view.findChild<QWidget *>("pnMenu")->isVisibleTo(&view));
        QVERIFY(view.findChild<QWidget *>("pnGopage")->isVisibleTo(&view));
        QVERIFY(button(view, "tbRefresh")->isEnabled());
    }

    void backAndForward()
    {
        BrowserView view;
        view.setPageKind(BrowserPageKind::HomeLink);
        view.setShowUrl(1);
        view.setHomeLink(url(QStringLiteral("three.html")));
        view.setPageAddress(url(QStringLiteral("one.html")));
        // The page comes from the engine plugin of this build.
        QVERIFY(view.hasPage());
        // labNoBrowser appears only when no engine could be loaded.
        QVERIFY(!view.findChild<QWidget *>("labNoBrowser"));
        view.resize(900, 600);
        view.show();
        QVERIFY(waitLoaded(view, url(QStringLiteral("one.html"))));
        // The address box follows the page the browser shows.
        QTRY_COMPARE_WITH_TIMEOUT(view.findChild<QComboBox *>("cbUrl")->currentText(), url(QStringLiteral("one.html")), 20000);
        // tbBefore stays off until tbBack has been used.
        QVERIFY(!button(view, "tbBefore")->isEnabled());

        view.navigate(url(QStringLiteral("two.html")));
        QVERIFY(waitLoaded(view, url(QStringLiteral("two.html"))));
        QTRY_VERIFY(button(view, "tbBack")->isEnabled());
        QVERIFY(!button(view, "tbBefore")->isEnabled());

        QTest::mouseClick(button(view, "tbBack"), Qt::LeftButton);
        QVERIFY(waitLoaded(view, url(QStringLiteral("one.html"))));
        QTRY_VERIFY(button(view, "tbBefore")->isEnabled());

        QTest::mouseClick(button(view, "tbBefore"), Qt::LeftButton);
        QVERIFY(waitLoaded(view, url(QStringLiteral("two.html"))));
        // Once tbBefore has brought back the latest page it turns off again, while tbBack stays
        // on.
        QTRY_VERIFY(!button(view, "tbBefore")->isEnabled());
        QVERIFY(button(view, "tbBack")->isEnabled());

        // The home buttons go to the home link.
        QTest::mouseClick(button(view, "sbHome"), Qt::LeftButton);
        QVERIFY(waitLoaded(view, url(QStringLiteral("three.html"))));

        // A picture of the view on a local page with Korean text, to look at.
        view.navigate(url(QStringLiteral("one.html")));
        QVERIFY(waitLoaded(view, url(QStringLiteral("one.html"))));
        // One second for the page to paint before the picture is taken.
        QTest::qWait(1000);
        view.grab().save(qtest::shot_path(QStringLiteral("browser_view.png")));
    }

    // The page engine speaks the program's language: its requests ask for
    // Korean first, and a page's language (the one the engine writes its
    // own error pages in) is Korean.
    void pageLanguage()
    {
        // A server of one page that shows what the request asked for and
        // what the page's language is, in its title.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray accepted;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &accepted] {
                    // A request can arrive over several readyRead events, so the bytes gathered so
                    // far are kept in a property of the socket until the blank line that ends the
                    // headers has arrived.
                    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    // Only GET /lang gets a page; any other request gets an empty 404.
                    const bool page = request.startsWith("GET /lang ");
                    for (const QByteArray &line : request.split('\n'))
                        if (page && line.toLower().startsWith("accept-language:"))
                            accepted = line.mid(16).trimmed();
                    // The script writes navigator.language into the title, so the view's title
                    // tells the page's language.
                    const QByteArray body = page ? QByteArray("<html><head><title>x</title></head><body><script>"
                                                              "document.title = 'lang:' + navigator.language;"
                                                              "</script></body></html>")
                                                 : QByteArray();
                    socket->write((page ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                                  + QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                                               "Content-Length: ")
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        BrowserView view;
        view.setPageKind(BrowserPageKind::HomeLink);
        view.setPageAddress(QStringLiteral("http://127.0.0.1:%1/lang").arg(server.serverPort()));
        QVERIFY(view.hasPage());
        view.resize(600, 400);
        view.show();
        QWidget *page = view.findChild<QWidget *>(QStringLiteral("wbWWW"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("title").toString().startsWith(QStringLiteral("lang:")), 30000);
        // Taking the first 7 characters lets both "ko" and "ko-KR" pass.
        QCOMPARE(page->property("title").toString().left(7), QStringLiteral("lang:ko"));
        QVERIFY2(accepted.startsWith("ko"), accepted.isEmpty() ? "(none)" : accepted.constData());
    }

    // A server that takes the connection and says nothing keeps the engine
    // waiting on a white page: the view gives the load up after a bounded
    // wait and says so in the page's place, in Korean, with the address;
    // "다시읽기" asks for that page again, and once the server answers it
    // shows.
    void unansweredPageIsTold()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        bool answering = false;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // Until answering is set, requests are read but never answered, so the engine
                // keeps waiting on an open connection.
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &answering] {
                    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!answering || !request.contains("\r\n\r\n"))
                        return;
                    const QByteArray body("<html><head><title>answered</title></head><body>ok</body></html>");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        const QString address = QStringLiteral("http://127.0.0.1:%1/slow.html").arg(server.serverPort());
        BrowserView view;
        view.setPageKind(BrowserPageKind::HomeLink);
        view.setShowUrl(1);
        view.setPageAddress(address);
        view.resize(800, 600);
        QElapsedTimer clock;
        clock.start();
        view.show();
        auto *error = view.findChild<QLabel *>(QStringLiteral("labPageError"));
        QWidget *page = view.findChild<QWidget *>(QStringLiteral("wbWWW"));
        QVERIFY(error && page);
        // Waits the view's answer limit plus 30 s of slack; the next check shows the error did not
        // come more than a second before that limit.
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), BrowserView::kAnswerWaitMs + 30000);
        QVERIFY2(clock.elapsed() >= BrowserView::kAnswerWaitMs - 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!page->isVisible());
        QVERIFY2(error->text().contains(QStringLiteral("페이지를 열 수 없습니다")), qPrintable(error->text()));
        QVERIFY2(error->text().contains(address), qPrintable(error->text()));
        QTRY_VERIFY(!button(view, "tbStop")->isEnabled());
        // The address box keeps the unanswered address, so reloading asks for the same page.
        QCOMPARE(view.findChild<QComboBox *>("cbUrl")->currentText(), address);
        view.grab().save(qtest::shot_path(QStringLiteral("browser_view_unanswered.png")));

        // From here the server answers, and tbRefresh requests the same address again.
        answering = true;
        QTest::mouseClick(button(view, "tbRefresh"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("title").toString() == QStringLiteral("answered"), 30000);
        QVERIFY(page->isVisible());
        QVERIFY(!error->isVisible());
        QCOMPARE(view.pageUrl().toString(), address);
    }

    void addressBar()
    {
        BrowserView view;
        view.setPageKind(BrowserPageKind::HomeLink);
        view.setShowUrl(1);
        view.setPageAddress(url(QStringLiteral("one.html")));
        view.resize(900, 600);
        view.show();
        QVERIFY(waitLoaded(view, url(QStringLiteral("one.html"))));
        auto *box = view.findChild<QComboBox *>("cbUrl");
        auto *go = view.findChild<QPushButton *>("sbGo");
        // The page opened with the view is not added to the address list.
        QCOMPARE(box->count(), 0);

        // Six characters and Go: an empty page, not kept in the list.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("ab.com"));
        QTest::mouseClick(go, Qt::LeftButton);
        QVERIFY(waitLoaded(view, QStringLiteral("about:blank")));
        QCOMPARE(box->count(), 0);

        // The same text with Enter is kept, whatever its length.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("ab.com"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), QStringLiteral("ab.com"));
        // Enter sets the view's Enter flag; typing clears it again.
        QVERIFY(view.enterFlag());

        // A long address with Go is kept and opened.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), url(QStringLiteral("two.html")));
        QVERIFY(!view.enterFlag()); // typing clears the Enter flag
        QTest::mouseClick(go, Qt::LeftButton);
        QVERIFY(waitLoaded(view, url(QStringLiteral("two.html"))));
        QTRY_COMPARE(box->count(), 2);
        // The address box accepts at most 80 characters.
        QCOMPARE(box->lineEdit()->maxLength(), 80);

        // After Enter the next change of the text navigates at once: choosing
        // another entry of the list opens it without Go.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), url(QStringLiteral("three.html")));
        // Return sent to the combo box itself, not to its line edit, also adds the text and
        // navigates.
        QTest::keyClick(box, Qt::Key_Return); // the key reaching the box itself
        QVERIFY(waitLoaded(view, url(QStringLiteral("three.html"))));
        QTRY_COMPARE(box->count(), 3);
        QVERIFY(view.enterFlag());
        box->setCurrentIndex(2);
        // Emitting textActivated stands for choosing a list entry; with the Enter flag set, the
        // view opens the text the signal carries and clears the flag.
        emit box->textActivated(box->itemText(1));
        QVERIFY(waitLoaded(view, url(QStringLiteral("two.html"))));
        QVERIFY(!view.enterFlag());
        // Without Enter before it, choosing an entry does not navigate.
        emit box->textActivated(url(QStringLiteral("one.html")));
        // Gives any navigation 300 ms to start before checking that the page did not change.
        QTest::qWait(300);
        QCOMPARE(view.pageUrl().toString(), url(QStringLiteral("two.html")));
    }

    // The main window opens the view on the home link (toolbar) or on the
    // homepage setting (menu), and a view switch closes it.
    void openedFromTheMainWindow()
    {
        QTemporaryDir config;
        // A separate config folder keeps the settings this test writes apart from the user's own.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qtest::TempProgramFolder home;
        // show_url=1 and the home link at one.html, read when the toolbar opens the view.
        QVERIFY(home.writeFile(QStringLiteral("system/browse.ini"),
                               QStringLiteral("[SHOW_MODE]\nshow_url=1\n[WEB_LINK]\nwww_home=%1\n")
                                   .arg(url(QStringLiteral("one.html")))
                                   .toUtf8()));
        quorvic::DataModule dm;
        quorvic::MainWindow w;
        w.setQuitOnClose(false);
        w.show();
        // The homepage setting, used by the Homepage1 menu action.
        dm.settings().homepage = url(QStringLiteral("two.html"));

        w.findChild<QToolButton *>("tbMainbrowse")->click();
        QList<BrowserView *> views = w.viewPanel()->findChildren<BrowserView *>();
        QCOMPARE(views.size(), 1);
        // A QPointer turns null once its view is deleted, which shows the view was closed.
        QPointer<BrowserView> first = views.first();
        QVERIFY(waitLoaded(*first, url(QStringLiteral("one.html"))));
        QCOMPARE(dm.browserLinks().current_page, url(QStringLiteral("one.html")));
        QVERIFY(first->findChild<QWidget *>("pnUrl")->isVisible());

        w.menuAction(QStringLiteral("Homepage1"))->trigger();
        QTRY_VERIFY(first.isNull());
        views = w.viewPanel()->findChildren<BrowserView *>();
        QCOMPARE(views.size(), 1);
        QVERIFY(waitLoaded(*views.first(), url(QStringLiteral("two.html"))));
        // A view opened from the homepage setting shows neither the address bar nor the home
        // button, as in showUrlTable.
        QVERIFY(!views.first()->findChild<QWidget *>("pnUrl")->isVisible());
        QVERIFY(!views.first()->findChild<QWidget *>("sbHome")->isVisible());

        // Any view closes the browser (here one that opens nothing).
        QPointer<BrowserView> second = views.first();
        w.openHostedForm(quorvic::ViewOffices);
        QTRY_VERIFY(second.isNull());
        // Lets the window close without asking when it is destroyed at the end of the test.
        w.setCloseWithoutAsking(true);
    }
};

int main(int argc, char *argv[])
{
    // Turns QtWebEngine's sandbox off for this process; it is set before the application and the
    // engine exist.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As in the program: no shared GL contexts from the start; the browser
    // view makes them when it loads its engine.
    // The program's locale, set up as its start does it.
    quorvic::prepare_korean_locale();
    QApplication app(argc, argv);
    // Installed once the application exists, so Qt's own texts appear in Korean as they do in the
    // program.
    quorvic::install_qt_korean_translations(&app);
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser_view.moc"
