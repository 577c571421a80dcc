// The program as its main runs it (the probe of program_probe.cpp acts
// inside it), on a program folder of this test with its own database: it
// ends only through its own close, whatever other window closes while the
// main window is hidden; the desktop shows every window's caption as the
// window gives it; Qt's own buttons and dialogs speak Korean on an English
// desktop; the sound module is loaded at the first sound.
#include "settings/user_registry.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

bool has_hangul(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    }
    return false;
}

// The caption the X server holds for a window, as the desktop shows it.
QString x_window_caption(const QString &display, const QString &window)
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(30000) || xprop.exitCode() != 0)
        return QStringLiteral("xprop failed: ") + QString::fromLocal8Bit(xprop.readAllStandardError());
    // _NET_WM_NAME(UTF8_STRING) = "caption"
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype first = out.indexOf(QLatin1Char('"'));
    const qsizetype last = out.lastIndexOf(QLatin1Char('"'));
    return first >= 0 && last > first ? out.mid(first + 1, last - first - 1) : out;
}

// Ends a program still running as the session's end does.
void end_by_session(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(60000))
        p.kill();
}

// A virtual display of the test's own (Xvfb, whose GL is software), with a
// window manager when asked for.
class VirtualDisplay
{
public:
    ~VirtualDisplay()
    {
        for (QProcess *p : {&m_windowManager, &m_xvfb}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000))
                    p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    // Waits in place for the server to say its display number.
    bool start(bool withWindowManager)
    {
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_xvfb.canReadLine() && clock.elapsed() < 30000)
            m_xvfb.waitForReadyRead(1000);
        if (!m_xvfb.canReadLine())
            return false;
        m_name = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine()).trimmed();
        if (withWindowManager) {
            m_windowManager.setProcessEnvironment(environment());
            m_windowManager.setStandardOutputFile(QProcess::nullDevice());
            m_windowManager.setStandardErrorFile(QProcess::nullDevice());
            m_windowManager.start(QStringLiteral("openbox"), {});
            if (!m_windowManager.waitForStarted(10000))
                return false;
        }
        return true;
    }

    QString name() const { return m_name; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        return env;
    }

    // What the X server shows, read back from its screen.
    QImage grab() const
    {
        QProcess import;
        import.setProcessEnvironment(environment());
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        if (!import.waitForFinished(30000) || import.exitCode() != 0)
            return {};
        return QImage::fromData(import.readAllStandardOutput(), "PNG");
    }

private:
    QProcess m_xvfb;
    QProcess m_windowManager;
    QString m_name;
};

// How many pixels of `area` of `image` hold what `match` looks for.
int count_pixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &match)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    return count;
}

bool red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool dark(QRgb c) { return qGray(c) < 120; }

} // namespace

class TestProgramRun : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;

    QProcessEnvironment probeEnvironment(const QString &scenario) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QUORVIC_HOME"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVIC_PROBE"), scenario);
        return env;
    }

    // Starts the probe on the X display `display`.
    static bool startOnDisplay(QProcess &p, QProcessEnvironment env, const QString &display)
    {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(QUORVIC_PROGRAM_PROBE), {});
        return p.waitForStarted(10000);
    }

    // Reads the probe's lines that have come so far.
    static void readLines(QProcess &p, QStringList &lines)
    {
        while (p.canReadLine())
            lines << QString::fromUtf8(p.readLine()).trimmed();
    }

    // Waits at most `ms` for `done`, reading the probe's lines meanwhile. A
    // failure names the lines that came, so that a start stuck on a busy
    // machine tells where; the bound stays inside the test function's own.
    static QByteArray waitForProbe(QProcess &p, QStringList &lines, const std::function<bool()> &done, int ms)
    {
        if (QTest::qWaitFor([&] { return readLines(p, lines), done(); }, ms))
            return {};
        readLines(p, lines);
        return QStringLiteral("not within %1 s; the probe said: %2; the program %3")
            .arg(ms / 1000)
            .arg(lines.isEmpty() ? QStringLiteral("nothing") : lines.join(QStringLiteral(" | ")))
            .arg(p.state() == QProcess::NotRunning ? QStringLiteral("ended with %1").arg(p.exitCode())
                                                   : QStringLiteral("still runs"))
            .toUtf8();
    }

    // Saved credentials: the start logs in silently and shows the main window.
    void silentLogin()
    {
        QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"),
                                 "[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=quillmop\r\nshow_save_pwd=1\r\n"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid() && m_config.isValid() && m_home.isValid());
        // The per-user values the program writes, read here where it wrote them.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY2(QFileInfo(QStringLiteral(QUORVIC_PROGRAM_PROBE)).isExecutable(), QUORVIC_PROGRAM_PROBE);
    }
    void init()
    {
        QFile::remove(m_home.filePath(QStringLiteral("system/address.ini")));
        QFile::remove(m_home.filePath(QStringLiteral("system/history_temp.txt")));
        QFile::remove(quorvic::user_registry_path());
    }

    // With the main window hidden (as in the tray), a parentless window that
    // closes leaves the program running; it ends when it is closed, through
    // its closing steps: the recent calls written back, the program folder
    // registered for the companion programs.
    void endsOnlyThroughItsClose_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("unregistered-number dialog") << QStringLiteral("unregistered");
        QTest::newRow("About box") << QStringLiteral("about");
    }
    void endsOnlyThroughItsClose()
    {
        QFETCH(QString, window);
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home, m_db));
        silentLogin();
        const QString earlier = QStringLiteral("수신 [13 09:00] ☎ 02) 555-0101  。이영희  。새봄조합");
        QVERIFY(m_home.writeFile(QStringLiteral("system/history_temp.txt"), (earlier + QStringLiteral("\r\n")).toUtf8()));

        QProcess p;
        p.setProcessEnvironment(probeEnvironment(QStringLiteral("close ") + window));
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setReadChannel(QProcess::StandardOutput);
        connect(&p, &QProcess::readyReadStandardError, this,
                [&p] { std::fputs(p.readAllStandardError().constData(), stderr); });
        p.start(QStringLiteral(QUORVIC_PROGRAM_PROBE), {});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY2(p.waitForFinished(180000), "the program did not end");
        QStringList lines;
        readLines(p, lines);
        qInfo("the probe said: %s", qPrintable(lines.join(QStringLiteral(", "))));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(lines, (QStringList{QStringLiteral("shown"), QStringLiteral("hidden"),
                                     QStringLiteral("closed ") + window, QStringLiteral("alive"),
                                     QStringLiteral("closing"), QStringLiteral("quit")}));
        // The closing steps ran.
        QCOMPARE(QString::fromUtf8(m_home.readFile(QStringLiteral("system/history_temp.txt"))).trimmed(), earlier);
        QSettings registry(quorvic::user_registry_path(), QSettings::NativeFormat);
        QCOMPARE(registry.value(QStringLiteral("QuorvicExtTivra/QuorvicExtInfo/ExePath")).toString(),
                 m_home.path() + QLatin1Char('/'));
    }

    // The main window plays the alarm's and the rings' sound files through
    // the sound module, loaded at the first sound: the media library is not
    // in the process before it and is after it. Without the module no sound
    // is heard, the user is told once (not at every sound) and the log says
    // why, and the program goes on and ends through its close as ever.
    void soundModuleAtFirstSound_data()
    {
        QTest::addColumn<bool>("module");
        QTest::newRow("module of this build") << true;
        QTest::newRow("module missing") << false;
    }
    void soundModuleAtFirstSound()
    {
        QFETCH(bool, module);
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home, m_db));
        silentLogin();
        // 0.1 s of 8 kHz mono 16-bit silence.
        QByteArray wav;
        QDataStream out(&wav, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        const quint32 samples = 800;
        out.writeRawData("RIFF", 4);
        out << quint32(36 + samples * 2);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
        out.writeRawData("data", 4);
        out << quint32(samples * 2);
        out.writeRawData(QByteArray(int(samples * 2), '\0').constData(), int(samples * 2));
        QVERIFY(m_home.writeFile(QStringLiteral("ring.wav"), wav));

        QProcessEnvironment env = probeEnvironment(QStringLiteral("sound ") + m_home.filePath(QStringLiteral("ring.wav")));
        if (!module)
            env.insert(QStringLiteral("QUORVIC_SOUND_MODULE"), m_home.filePath(QStringLiteral("gone/libquorvic_sound.so")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setReadChannel(QProcess::StandardOutput);
        QByteArray errors;
        connect(&p, &QProcess::readyReadStandardError, this, [&p, &errors] {
            const QByteArray e = p.readAllStandardError();
            errors += e;
            std::fputs(e.constData(), stderr);
        });
        p.start(QStringLiteral(QUORVIC_PROGRAM_PROBE), {});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY2(p.waitForFinished(180000), "the program did not end");
        errors += p.readAllStandardError();
        QStringList lines;
        readLines(p, lines);
        qInfo("the probe said: %s", qPrintable(lines.join(QStringLiteral(", "))));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QStringList expected{QStringLiteral("before 0"), module ? QStringLiteral("after 1") : QStringLiteral("after 0"),
                                   module ? QStringLiteral("module loaded") : QStringLiteral("module missing"),
                                   module ? QStringLiteral("told 0") : QStringLiteral("told 1"),
                                   QStringLiteral("close asked"), QStringLiteral("quit")};
        QCOMPARE(lines, expected);
        QCOMPARE(errors.contains("sounds are not played: the sound module did not load"), !module);
    }

    // On an X display (Xvfb), the caption the desktop shows for the main
    // window, a parentless window and an owned one is exactly their own.
    void captionsAsGiven()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home, m_db));
        silentLogin();
        VirtualDisplay xvfb;
        QVERIFY2(xvfb.start(false), "Xvfb did not start");
        const QString display = xvfb.name();

        QProcess p;
        auto endProgram = qScopeGuard([&p] { end_by_session(p); });
        QProcessEnvironment env = probeEnvironment(QStringLiteral("captions"));
        // The X libraries keep caches to the end that LeakSanitizer would report.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QVERIFY(startOnDisplay(p, env, display));
        QStringList lines;
        const QByteArray ready =
            waitForProbe(p, lines, [&lines] { return lines.contains(QStringLiteral("ready")); }, 180000);
        QVERIFY2(ready.isEmpty(), ready.constData());

        static const QRegularExpression windowLine(QStringLiteral("^window (\\d+) (.*)$"));
        QStringList captions;
        for (const QString &line : std::as_const(lines)) {
            const QRegularExpressionMatch m = windowLine.match(line);
            if (!m.hasMatch())
                continue;
            captions << m.captured(2);
            QCOMPARE(x_window_caption(display, m.captured(1)), m.captured(2));
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("Quorvic (Pellridge)"), QStringLiteral("확인"),
                                        QStringLiteral("예약 시간")}));
        // It ends by the session's end as ever.
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    }

    // On a virtual display (Xvfb, software GL, a window manager), as offices
    // meet it over remote desktops and in virtual machines, "홈페이지" shows
    // its page, read back from the screen; an address that can't be reached
    // ends in an error page within a bounded time: the engine's own for a
    // refused connection, the view's for a server that never answers.
    void homepageOnAVirtualDisplay_data()
    {
        QTest::addColumn<QString>("site");
        QTest::newRow("local page") << QStringLiteral("page");
        QTest::newRow("closed port") << QStringLiteral("closed");
        QTest::newRow("server that never answers") << QStringLiteral("silent");
    }
    void homepageOnAVirtualDisplay()
    {
        QFETCH(QString, site);
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home, m_db));

        // The site, on 127.0.0.1: a page with a big red block, a server that
        // takes the connection and says nothing, or a port closed again.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        if (site == QLatin1String("closed"))
            server.close();
        connect(&server, &QTcpServer::newConnection, this, [&server, site] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                if (site != QLatin1String("page"))
                    continue; // held open, unanswered, until the server goes
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    const bool page = request.startsWith("GET /block.html ");
                    const QByteArray body =
                        page ? QByteArray("<html><body style='margin:0;background:#fff'>"
                                          "<div style='margin:40px;width:400px;height:300px;background:#f00'></div>"
                                          "</body></html>")
                             : QByteArray();
                    socket->write((page ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                                  + QByteArray("Content-Type: text/html\r\nConnection: close\r\nContent-Length: ")
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"),
                                 QStringLiteral("[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=quillmop\r\nshow_save_pwd=1\r\n"
                                                "is_autoupgrade=0\r\nis_shownotice=0\r\n"
                                                "[PROGRAM_INFO]\r\nhomepage=http://127.0.0.1:%1/block.html\r\n")
                                     .arg(port)
                                     .toUtf8()));

        VirtualDisplay display;
        QVERIFY2(display.start(true), "Xvfb or its window manager did not start");
        QProcess p;
        auto endProgram = qScopeGuard([&p] { end_by_session(p); });
        QProcessEnvironment env = probeEnvironment(QStringLiteral("browser"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        // The page engine's own code trips these checks (see the browser
        // view's tests).
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QVERIFY(startOnDisplay(p, env, display.name()));
        QStringList lines;
        const auto lineOf = [&lines](const QString &key) {
            for (const QString &line : std::as_const(lines))
                if (line.startsWith(key + QLatin1Char(' ')))
                    return line.mid(key.size() + 1);
            return QString();
        };
        const QByteArray opened =
            waitForProbe(p, lines, [&lineOf] { return !lineOf(QStringLiteral("opened")).isEmpty(); }, 180000);
        QVERIFY2(opened.isEmpty(), opened.constData());
        const QStringList place = lineOf(QStringLiteral("opened")).split(QLatin1Char(' '));
        QCOMPARE(place.size(), 4);
        // The page's place, less a margin for a frame that moves once.
        const QRect page = QRect(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt()).adjusted(8, 8, -8, -8);
        QVERIFY2(page.width() > 500 && page.height() > 400, qPrintable(lineOf(QStringLiteral("opened"))));

        QImage screen;
        if (site == QLatin1String("page")) {
            QTRY_VERIFY_WITH_TIMEOUT((screen = display.grab(), count_pixels(screen, page, red) > 100000), 60000);
        } else {
            // The error page: dark text on the page's white, in a bounded
            // time (the view waits kAnswerWaitMs for a server's first answer).
            QTRY_VERIFY_WITH_TIMEOUT((screen = display.grab(), count_pixels(screen, page, dark) > 300), 60000);
            QCOMPARE(count_pixels(screen, page, red), 0);
        }
        if (site == QLatin1String("silent")) {
            QTRY_VERIFY_WITH_TIMEOUT((readLines(p, lines), !lineOf(QStringLiteral("unanswered")).isEmpty()), 10000);
            const QString said = lineOf(QStringLiteral("unanswered"));
            QVERIFY2(said.contains(QStringLiteral("페이지를 열 수 없습니다")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(said));
        } else {
            QVERIFY(lineOf(QStringLiteral("unanswered")).isEmpty());
        }
        screen.save(qtest::shot_path(QStringLiteral("homepage_on_xvfb_%1.png").arg(site)));
    }

    // An English desktop: the program's locale and Qt's texts are Korean all
    // the same (the file dialog names a folder's kind and writes its date in
    // Korean); the desktop's locale stays for the programs it starts.
    void qtTextsInKorean()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home, m_db));
        // No saved password: the login dialog asks.
        QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"), "[USER_INFO]\r\nuser_id=admin\r\nshow_login_pwd=1\r\n"));
        QProcess p;
        QProcessEnvironment env = probeEnvironment(QStringLiteral("translations"));
        for (const char *name : {"LANG", "LC_ALL", "LC_MESSAGES"})
            env.insert(QLatin1String(name), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(QUORVIC_PROGRAM_PROBE), {});
        QVERIFY(p.waitForStarted(10000));
        const bool ended = p.waitForFinished(180000);
        QStringList lines;
        readLines(p, lines);
        QVERIFY2(ended, qPrintable(QStringLiteral("the program did not end: ") + lines.join(u'\n')));
        QCOMPARE(p.exitCode(), 0);
        // The login dialog asked (no saved password), and Qt's texts were read there.
        QVERIFY2(lines.contains(QStringLiteral("login frmGetKey")), qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(QStringLiteral("locale ko KR")));
        QVERIFY(lines.contains(QStringLiteral("env LC_ALL en_US.UTF-8")));
        QStringList read;
        QStringList english;
        QHash<QString, QString> shown;
        for (const QString &line : std::as_const(lines)) {
            if (!line.startsWith(QLatin1String("text ")))
                continue;
            const QString what = line.section(u' ', 1, 1);
            read << what;
            shown.insert(what, line.section(u' ', 2));
            if (what != QLatin1String("file-date") && !has_hangul(line.section(u' ', 2)))
                english << line;
        }
        QCOMPARE(read, (QStringList{"Yes", "No", "OK", "Cancel", "Save", "Close", "message-box-yes",
                                    "message-box-no", "file-dialog", "print-dialog-title", "print-dialog",
                                    "file-name", "file-kind", "file-date"}));
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
        QCOMPARE(shown.value(QStringLiteral("file-name")), QStringLiteral("문서"));
        QCOMPARE(shown.value(QStringLiteral("file-kind")), QStringLiteral("폴더"));
        QVERIFY(lines.contains(QStringLiteral("expect file-date ") + shown.value(QStringLiteral("file-date"))));
    }
};

QTEST_MAIN(TestProgramRun)
#include "tst_program_run.moc"
