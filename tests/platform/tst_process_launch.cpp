// Starting sibling programs and documents: a stub program in a temporary
// program folder records the arguments and the folder it was started in.
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "support/temp_program_folder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace quorvic;

// Stands in for the desktop: records what would have been opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class TestProcessLaunch : public QObject
{
    Q_OBJECT
private:
    qtest::TempProgramFolder m_home;
    UrlRecorder m_recorder;

    QString argsFile() const { return m_home.filePath(QStringLiteral("args.txt")); }

    QStringList recorded(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(argsFile()) && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        QFile f(argsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The stub writes the folder it runs in and its arguments, then moves
        // the file into place so a reader never sees half of it.
        const QByteArray stub = "#!/bin/sh\n"
                                "dir=$(dirname \"$0\")\n"
                                "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$dir/args.tmp\"\n"
                                "mv \"$dir/args.tmp\" \"$dir/args.txt\"\n"
                                "exit 3\n";
        QVERIFY(m_home.writeFile(QStringLiteral("StubTool"), stub));
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("StubTool")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(m_home.writeFile(QStringLiteral("notes.txt"), "not a program"));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Photo"))));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &m_recorder, "open");
    }
    void cleanupTestCase()
    {
        for (const char *s : {"file", "https", "http", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
    void init()
    {
        QFile::remove(argsFile());
        m_recorder.urls.clear();
    }

    void findsSiblingByNameWithOrWithoutExe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("exe, other case") << "stubtool.EXE";
        QTest::newRow("plain") << "StubTool";
        QTest::newRow("windows path") << ".\\STUBTOOL.exe";
    }
    void findsSiblingByNameWithOrWithoutExe()
    {
        QFETCH(QString, name);
        QCOMPARE(find_sibling_program(name), m_home.filePath(QStringLiteral("StubTool")));
        QVERIFY(find_sibling_program(QStringLiteral("notes.txt")).isEmpty()); // not executable
        QVERIFY(find_sibling_program(QStringLiteral("..")).isEmpty());
    }

    void argumentsArriveAsGiven()
    {
        QDir::setCurrent(QDir::rootPath());
        const LaunchResult r = launch_program(QStringLiteral("stubtool.exe"),
                                              QStringList{QStringLiteral("a b"), QStringLiteral("c;rm -rf x"),
                                                          QStringLiteral("$HOME"), QStringLiteral("한글")},
                                              true);
        QVERIFY(r.started);
        QVERIFY(r.pid > 0);
        QCOMPARE(r.exitCode, 3);
        // Waited for: the record is already there.
        QVERIFY(QFile::exists(argsFile()));
        const QStringList lines = recorded(0);
        QCOMPARE(lines, QStringList({QDir(program_folder()).canonicalPath(), QStringLiteral("[a b]"),
                                     QStringLiteral("[c;rm -rf x]"), QStringLiteral("[$HOME]"), QStringLiteral("[한글]")}));
    }

    void detachedWithParameterText()
    {
        const QString program = program_folder() + QStringLiteral("\\STUBTOOL.EXE");
        const LaunchResult r = launch_program(program, QStringLiteral("\"x y\" url:http://127.0.0.1/a?b=c"));
        QVERIFY(r.started);
        QCOMPARE(recorded(10000), QStringList({QDir(program_folder()).canonicalPath(), QStringLiteral("[x y]"),
                                               QStringLiteral("[url:http://127.0.0.1/a?b=c]")}));
    }

    void missingProgramIsNotStarted()
    {
        QVERIFY(find_sibling_program(QStringLiteral("DeskRelay_client.exe")).isEmpty());
        const LaunchResult r = launch_program(QStringLiteral("DeskRelay_client.exe"), QStringList(), true);
        QVERIFY(!r.started);
        QCOMPARE(r.pid, 0);
        QVERIFY(!launch_program(program_folder() + QStringLiteral("/TapeMaker.exe")).started);
        QVERIFY(m_recorder.urls.isEmpty());
        QVERIFY(!QFile::exists(argsFile()));
    }

    void documentsOpenWithTheDesktop()
    {
        QVERIFY(launch_program(QStringLiteral("notes.txt")).started);
        QVERIFY(open_document(QStringLiteral("https://127.0.0.1/help.htm")));
        QVERIFY(launch_program(QStringLiteral("EXPLORER.EXE"), m_home.filePath(QStringLiteral("Photo"))).started);
        QCOMPARE(m_recorder.urls,
                 QList<QUrl>({QUrl::fromLocalFile(m_home.filePath(QStringLiteral("notes.txt"))),
                              QUrl(QStringLiteral("https://127.0.0.1/help.htm")),
                              QUrl::fromLocalFile(m_home.filePath(QStringLiteral("Photo")))}));
    }

    void unsafeLinksAreRefused_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("missing file") << "/no/such/file.doc";
        QTest::newRow("custom scheme") << "smb://127.0.0.1/share";
        QTest::newRow("empty") << "";
        QTest::newRow("no host") << "http:///x";
    }
    void unsafeLinksAreRefused()
    {
        QFETCH(QString, link);
        QVERIFY(!open_document(link));
        QVERIFY(m_recorder.urls.isEmpty());
    }

    void enterProgramFolder()
    {
        QDir::setCurrent(QDir::rootPath());
        QVERIFY(enter_program_folder());
        QCOMPARE(QDir::current().canonicalPath(), QDir(program_folder()).canonicalPath());
    }
};

QTEST_MAIN(TestProcessLaunch)
#include "tst_process_launch.moc"
