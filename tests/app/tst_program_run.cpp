// The program as its main runs it (the probe of program_probe.cpp acts
// inside it), on a program folder of this test with its own database: it
// ends only through its own close, whatever other window closes while the
// main window is hidden; the desktop shows every window's caption as the
// window gives it; Qt's own buttons and dialogs speak Korean on an English
// desktop.
#include "settings/user_registry.h"
#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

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

    // Reads the probe's lines that have come so far.
    static void readLines(QProcess &p, QStringList &lines)
    {
        while (p.canReadLine())
            lines << QString::fromUtf8(p.readLine()).trimmed();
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

    // On an X display (Xvfb), the caption the desktop shows for the main
    // window, a parentless window and an owned one is exactly their own.
    void captionsAsGiven()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(m_home, m_db));
        silentLogin();
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY2(xvfb.waitForStarted(10000), "Xvfb did not start");
        auto stopXvfb = qScopeGuard([&xvfb] {
            xvfb.terminate();
            xvfb.waitForFinished(10000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), 30000);
        const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed();

        QProcess p;
        QProcessEnvironment env = probeEnvironment(QStringLiteral("captions"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        // The X libraries keep caches to the end that LeakSanitizer would report.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(QUORVIC_PROGRAM_PROBE), {});
        QVERIFY(p.waitForStarted(10000));
        auto endProgram = qScopeGuard([&p] {
            if (p.state() != QProcess::NotRunning) {
                ::kill(pid_t(p.processId()), SIGTERM);
                if (!p.waitForFinished(60000))
                    p.kill();
            }
        });
        QStringList lines;
        QTRY_VERIFY_WITH_TIMEOUT((readLines(p, lines), lines.contains(QStringLiteral("ready"))), 180000);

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
