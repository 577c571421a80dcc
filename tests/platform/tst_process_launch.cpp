// Starting sibling programs and documents: a stub program in a temporary
// program folder records the arguments and the folder it was started in.
#include "data/db_link.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"
#include "telephony/cti_settings.h"
#include "telephony/recording_playback.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvic;

// Stands in for the desktop: records what would have been opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
    // Descriptors from 3 up that were not close-on-exec when a URL came:
    // what the desktop's opener, started next, would have been handed.
    QList<int> inheritable;
public slots:
    void open(const QUrl &url)
    {
        urls << url;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &entry : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const int fd = entry.toInt();
            const int flags = ::fcntl(fd, F_GETFD);
            if (fd > 2 && flags >= 0 && !(flags & FD_CLOEXEC))
                inheritable << fd;
        }
    }
};

// The sockets among the descriptors of a process, by their inode text
// ("socket:[123]"), from 3 up.
QSet<QString> sockets_in(const QString &fdFolder)
{
    QSet<QString> found;
    const QDir fds(fdFolder);
    for (const QString &entry : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.toInt() <= 2)
            continue;
        const QString target = QFile::symLinkTarget(fds.filePath(entry));
        if (target.contains(QLatin1String("socket:")))
            found << target.mid(target.indexOf(QLatin1String("socket:")));
    }
    return found;
}

class TestProcessLaunch : public QObject
{
    Q_OBJECT
private:
    qtest::TempProgramFolder m_home;
    UrlRecorder m_recorder;

    QString argsFile() const { return m_home.filePath(QStringLiteral("args.txt")); }
    QString fdsFile() const { return m_home.filePath(QStringLiteral("fds.txt")); }

    // A socket to the database server opened the way a library may open
    // one: without close-on-exec. -1 when it can't be made.
    static int plain_socket_to(const qtest::TestDatabase &db)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(db.port()));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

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
        // Lists the sockets among its descriptors from 3 up, one "N target"
        // line each, into fds.txt beside itself.
        const QByteArray lister = "#!/bin/sh\n"
                                  "out=\"$(dirname \"$0\")/fds\"\n"
                                  "[ -n \"$QUORVIC_FD_OUT\" ] && out=\"$QUORVIC_FD_OUT\"\n"
                                  "for f in /proc/$$/fd/*; do\n"
                                  "  printf '%s %s\\n' \"${f##*/}\" \"$(readlink \"$f\")\"\n"
                                  "done > \"$out.tmp\"\n"
                                  "mv \"$out.tmp\" \"$out.txt\"\n";
        QVERIFY(m_home.writeFile(QStringLiteral("FdLister"), lister));
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("FdLister")),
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
        QFile::remove(fdsFile());
        m_recorder.urls.clear();
        m_recorder.inheritable.clear();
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

    // A program started from here gets none of the program's sockets: not
    // its database links (a player kept open would keep their connections
    // and locks after the program ended), nor one a library opened without
    // close-on-exec.
    void startedProgramsGetNoSocketOfTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sibling, not waited for") << "detached";
        QTest::newRow("sibling, waited for") << "waited";
        QTest::newRow("recording player on the search path") << "player";
    }
    void startedProgramsGetNoSocketOfTheProgram()
    {
        QFETCH(QString, how);
        qtest::TestDatabase testDb;
        if (!testDb.available())
            QSKIP(qPrintable(testDb.skipReason()));
        const LinkParams params = link_params(testDb.db());
        const QString name = QStringLiteral("launch_link");
        {
            QSqlDatabase link = add_link(name, params);
            QVERIFY(open_link(link));
            QSqlDatabase aside = add_link(name + QStringLiteral("_aside"), params);
            QVERIFY(open_session(aside));
            const int plain = plain_socket_to(testDb);
            QVERIFY(plain >= 0);
            const auto closePlain = qScopeGuard([plain] { ::close(plain); });
            const QSet<QString> own = sockets_in(QStringLiteral("/proc/self/fd"));
            QVERIFY(own.size() >= 3);

            if (how == QLatin1String("player")) {
                // Not a sibling program: found on the search path.
                QTemporaryDir bin;
                QVERIFY(bin.isValid());
                QVERIFY(QFile::copy(m_home.filePath(QStringLiteral("FdLister")), bin.filePath(QStringLiteral("quorvic-test-player"))));
                QVERIFY(QFile::setPermissions(bin.filePath(QStringLiteral("quorvic-test-player")),
                                              QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                const QByteArray path = qgetenv("PATH");
                qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
                qputenv("QUORVIC_FD_OUT", QFile::encodeName(m_home.filePath(QStringLiteral("fds"))));
                const auto restore = qScopeGuard([path] {
                    qputenv("PATH", path);
                    qunsetenv("QUORVIC_FD_OUT");
                });
                CtiSettings cti;
                cti.cti_rec_player = QStringLiteral("quorvic-test-player");
                RecordingPlayback playback(cti);
                QVERIFY(playback.runRecordingPlayer(m_home.filePath(QStringLiteral("notes.txt")), nullptr));
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fdsFile()), 20000);
            } else {
                QVERIFY(launch_program(QStringLiteral("FdLister"), QStringList(), how == QLatin1String("waited")).started);
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fdsFile()), 20000);
            }
            QFile f(fdsFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QSet<QString> handed;
            for (const QByteArray &line : f.readAll().split('\n')) {
                const int space = line.indexOf(' ');
                if (space > 0 && line.left(space).toInt() > 2 && line.contains("socket:"))
                    handed << QString::fromUtf8(line.mid(line.indexOf("socket:")));
            }
            const QSet<QString> shared = handed & own;
            QVERIFY2(shared.isEmpty(), qPrintable(QStringList(shared.values()).join(QLatin1Char(' '))));
            close_link(link);
            aside.close();
        }
        QSqlDatabase::removeDatabase(name);
        QSqlDatabase::removeDatabase(name + QStringLiteral("_aside"));
    }

    // The desktop starts its opener from this process: by the time it is
    // asked, no descriptor of the program is left to be inherited.
    void documentsOpenWithNothingInheritable()
    {
        qtest::TestDatabase testDb;
        if (!testDb.available())
            QSKIP(qPrintable(testDb.skipReason()));
        const int plain = plain_socket_to(testDb);
        QVERIFY(plain >= 0);
        const auto closePlain = qScopeGuard([plain] { ::close(plain); });
        QVERIFY(open_document(m_home.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(open_document(QStringLiteral("https://127.0.0.1/help.htm")));
        QCOMPARE(m_recorder.urls.size(), 2);
        QCOMPARE(m_recorder.inheritable, QList<int>());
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
