// Starting sibling programs and documents: a stub program in a temporary
// program folder records the arguments and the folder it was started in.
#include "data/db_link.h"
#include "members/attachments.h"
#include "platform/close_on_exec.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"
#include "telephony/cti_settings.h"
#include "telephony/recording_playback.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <deque>
#include <thread>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvic;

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

// The sockets a listing of the lister programs below names among the
// descriptors from 3 up ("N target" lines), by their inode text.
QSet<QString> sockets_listed(const QByteArray &listing)
{
    QSet<QString> found;
    for (const QByteArray &line : listing.split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0 && line.left(space).toInt() > 2 && line.contains("socket:"))
            found << QString::fromUtf8(line.mid(line.indexOf("socket:")));
    }
    return found;
}

// Opens sockets without close-on-exec, as a library on another thread may,
// one after another for as long as it lives (a few held at a time).
class SocketOpener
{
public:
    SocketOpener()
        : m_thread([this] {
              std::deque<int> open;
              while (!m_stop.load()) {
                  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                  if (fd >= 0)
                      open.push_back(fd);
                  if (open.size() > 16) {
                      ::close(open.front());
                      open.pop_front();
                  }
                  m_opened.fetch_add(1);
              }
              for (int fd : open)
                  ::close(fd);
          })
    {
    }
    ~SocketOpener()
    {
        m_stop = true;
        m_thread.join();
    }
    int opened() const { return m_opened.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

class TestProcessLaunch : public QObject
{
    Q_OBJECT
private:
    qtest::TempProgramFolder m_home;
    // The desktop's opener, first on the search path: each open lists its
    // argument and its descriptors into a file of its own in "opened".
    QTemporaryDir m_bin;
    QByteArray m_path;

    QString argsFile() const { return m_home.filePath(QStringLiteral("args.txt")); }
    QString fdsFile() const { return m_home.filePath(QStringLiteral("fds.txt")); }
    QString openedFolder() const { return m_bin.filePath(QStringLiteral("opened")); }

    // The listings of the opens so far, their argument line first; waits
    // until there are `count`.
    QList<QByteArray> opened(int count)
    {
        const QDir dir(openedFolder());
        QElapsedTimer waited;
        waited.start();
        while (dir.entryList({QStringLiteral("*.txt")}, QDir::Files).size() < count && waited.elapsed() < 20000)
            QTest::qWait(20);
        QList<QByteArray> listings;
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                listings << f.readAll();
            f.remove();
        }
        return listings;
    }
    QStringList openedTargets(int count)
    {
        QStringList targets;
        for (const QByteArray &listing : opened(count))
            targets << QString::fromUtf8(listing.left(listing.indexOf('\n')));
        targets.sort();
        return targets;
    }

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
                                  "{ echo \"pid $$\"; for f in /proc/$$/fd/*; do\n"
                                  "  printf '%s %s\\n' \"${f##*/}\" \"$(readlink \"$f\")\"\n"
                                  "done; } > \"$out.tmp\"\n"
                                  "mv \"$out.tmp\" \"$out.txt\"\n";
        QVERIFY(m_home.writeFile(QStringLiteral("FdLister"), lister));
        QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("FdLister")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Writes the signals it ignores and blocks into $QUORVIC_SIG_OUT.txt.
        QVERIFY(QFile::copy(QStringLiteral(QUORVIC_SIGNAL_LISTER),
                            m_home.filePath(QStringLiteral("SigLister"))));
        QVERIFY(m_home.writeFile(QStringLiteral("notes.txt"), "not a program"));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Photo"))));
        QVERIFY(m_bin.isValid());
        QVERIFY(QDir().mkpath(openedFolder()));
        QFile opener(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\n"
                     "out=\"$(dirname \"$0\")/opened/$$\"\n"
                     "{ printf '%s\\n' \"$*\"; for f in /proc/$$/fd/*; do\n"
                     "  printf '%s %s\\n' \"${f##*/}\" \"$(readlink \"$f\")\"\n"
                     "done; } > \"$out.tmp\"\n"
                     "mv \"$out.tmp\" \"$out.txt\"\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    }
    void cleanupTestCase()
    {
        qputenv("PATH", m_path);
        // The notices of failed opens are windows of their own, closed by
        // the user: the ones still open go with the test.
        qDeleteAll(findTopLevelBoxes());
    }
    static QList<QMessageBox *> findTopLevelBoxes()
    {
        QList<QMessageBox *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && !box->parent())
                boxes << box; // with those it owns
        return boxes;
    }
    void init()
    {
        QFile::remove(argsFile());
        QFile::remove(fdsFile());
        opened(0);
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
        QVERIFY(opened(0).isEmpty());
        QVERIFY(!QFile::exists(argsFile()));
    }

    void documentsOpenWithTheDesktop()
    {
        QVERIFY(launch_program(QStringLiteral("notes.txt")).started);
        QVERIFY(open_document(QStringLiteral("https://127.0.0.1/help.htm")));
        QVERIFY(launch_program(QStringLiteral("EXPLORER.EXE"), m_home.filePath(QStringLiteral("Photo"))).started);
        QStringList wanted{QStringLiteral("https://127.0.0.1/help.htm"), m_home.filePath(QStringLiteral("Photo")),
                           m_home.filePath(QStringLiteral("notes.txt"))};
        wanted.sort();
        QCOMPARE(openedTargets(3), wanted);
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

    // What a started program keeps is decided in its own process: a
    // socket another thread of the program opens while programs are
    // started and documents opened reaches none of them.
    void startsWhileSocketsOpenHandNoneOn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sibling, not waited for") << "detached";
        QTest::newRow("sibling, waited for") << "waited";
        QTest::newRow("web address") << "address";
        QTest::newRow("document") << "document";
    }
    void startsWhileSocketsOpenHandNoneOn()
    {
        QFETCH(QString, how);
        const int starts = 40;
        SocketOpener sockets;
        QTRY_VERIFY(sockets.opened() > 100);
        QStringList held;
        for (int i = 0; i < starts; ++i) {
            QByteArray listing;
            if (how == QLatin1String("detached") || how == QLatin1String("waited")) {
                const LaunchResult r = launch_program(QStringLiteral("FdLister"), QStringList(),
                                                      how == QLatin1String("waited"));
                QVERIFY(r.started);
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fdsFile()), 20000);
                QFile f(fdsFile());
                QVERIFY(f.open(QIODevice::ReadOnly));
                listing = f.readAll();
                f.remove();
                // The number told is the started program's own.
                QCOMPARE(listing.left(listing.indexOf('\n')), "pid " + QByteArray::number(r.pid));
            } else {
                QVERIFY(how == QLatin1String("address") ? open_document(QStringLiteral("https://127.0.0.1/help.htm"))
                                                        : open_document(m_home.filePath(QStringLiteral("notes.txt"))));
                const QList<QByteArray> listings = opened(1);
                QCOMPARE(listings.size(), 1);
                listing = listings.first();
            }
            const QSet<QString> handed = sockets_listed(listing);
            if (!handed.isEmpty())
                held << QStringLiteral("%1: %2").arg(i).arg(QStringList(handed.values()).join(QLatin1Char(' ')));
        }
        QVERIFY2(held.isEmpty(), qPrintable(held.join(QLatin1String("; "))));
    }

    // A program started from here begins as one started from the desktop
    // does: no signal ignored and none blocked, whatever the program ignores
    // (a broken pipe: the client library; a file past its size limit: the
    // whole-file writes) or blocks on the thread that starts it. A player
    // that ignores a broken pipe would write on into a closed pipe for ever.
    void startedProgramsGetDefaultSignals_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sibling, not waited for") << "detached";
        QTest::newRow("sibling, waited for") << "waited";
        QTest::newRow("recording player on the search path") << "player";
        QTest::newRow("document, the desktop's opener") << "document";
        QTest::newRow("web address, the desktop's opener") << "address";
    }
    void startedProgramsGetDefaultSignals()
    {
        QFETCH(QString, how);
        const QString out = m_home.filePath(QStringLiteral("sigs"));
        QFile::remove(out + QStringLiteral(".txt"));
        qputenv("QUORVIC_SIG_OUT", QFile::encodeName(out));
        // The desktop's opener, for this test, is the lister itself.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        for (const QString &name : {QStringLiteral("xdg-open"), QStringLiteral("quorvic-test-player")})
            QVERIFY(QFile::copy(m_home.filePath(QStringLiteral("SigLister")), bin.filePath(name)));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction pipeBefore = {};
        struct sigaction sizeBefore = {};
        QCOMPARE(::sigaction(SIGPIPE, &ignore, &pipeBefore), 0);
        QCOMPARE(::sigaction(SIGXFSZ, &ignore, &sizeBefore), 0);
        sigset_t blocked;
        sigset_t maskBefore;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        sigaddset(&blocked, SIGHUP);
        QCOMPARE(::pthread_sigmask(SIG_BLOCK, &blocked, &maskBefore), 0);
        const auto restore = qScopeGuard([&] {
            ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
            ::sigaction(SIGPIPE, &pipeBefore, nullptr);
            ::sigaction(SIGXFSZ, &sizeBefore, nullptr);
            qputenv("PATH", path);
            qunsetenv("QUORVIC_SIG_OUT");
        });

        qint64 pid = 0;
        if (how == QLatin1String("detached") || how == QLatin1String("waited")) {
            const LaunchResult r = launch_program(QStringLiteral("SigLister"), QStringList(),
                                                  how == QLatin1String("waited"));
            QVERIFY(r.started);
            pid = r.pid;
        } else if (how == QLatin1String("player")) {
            CtiSettings cti;
            cti.cti_rec_player = QStringLiteral("quorvic-test-player");
            RecordingPlayback playback(cti);
            QVERIFY(playback.runRecordingPlayer(m_home.filePath(QStringLiteral("notes.txt")), nullptr));
        } else {
            QVERIFY(how == QLatin1String("address") ? open_document(QStringLiteral("https://127.0.0.1/help.htm"))
                                                    : open_document(m_home.filePath(QStringLiteral("notes.txt"))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out + QStringLiteral(".txt")), 20000);
        QFile f(out + QStringLiteral(".txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        if (pid > 0)
            QCOMPARE(lines.value(0), "pid " + QByteArray::number(pid));
        QStringList got;
        for (const QByteArray &line : lines)
            if (line.startsWith("Sig"))
                got << QString::fromLatin1(line.simplified());
        got.sort();
        QCOMPARE(got, QStringList({QStringLiteral("SigBlk: 0000000000000000"),
                                   QStringLiteral("SigIgn: 0000000000000000")}));
    }

    // The desktop's opener that finds no program for what it was handed (or
    // whose program fails) says so only when it ends, after the road that
    // started it has told nothing: every road that hands it a file, a folder
    // or an address tells the user then, naming what was not opened.
    void openerFailureIsTold_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("status"); // the opener's exit status
        QTest::newRow("document") << "document" << 3;
        QTest::newRow("web address") << "address" << 3;
        QTest::newRow("recording played with the desktop's program") << "recording" << 3;
        QTest::newRow("attached file") << "attachment" << 3;
        QTest::newRow("attached link") << "link" << 4;
        QTest::newRow("folder") << "folder" << 3;
        QTest::newRow("picture printed") << "picture" << 4;
    }
    void openerFailureIsTold()
    {
        QFETCH(QString, road);
        QFETCH(int, status);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(status).toUtf8());
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
        tell_open_failures(); // as the program's start does
        dialogs::reset();

        const QString notes = m_home.filePath(QStringLiteral("notes.txt"));
        QString target = notes;
        if (road == QLatin1String("document")) {
            QVERIFY(open_document(notes));
        } else if (road == QLatin1String("address")) {
            target = QStringLiteral("https://127.0.0.1/help.htm");
            QVERIFY(open_document(target));
        } else if (road == QLatin1String("recording")) {
            CtiSettings cti; // no player named: the desktop's program plays it
            RecordingPlayback playback(cti);
            QVERIFY(playback.runRecordingPlayer(notes, nullptr));
        } else if (road == QLatin1String("attachment")) {
            QVERIFY(open_attachment_target(notes, false));
        } else if (road == QLatin1String("link")) {
            target = QStringLiteral("https://127.0.0.1/stored.htm");
            QVERIFY(open_attachment_target(target, true));
        } else if (road == QLatin1String("folder")) {
            target = m_home.filePath(QStringLiteral("Photo"));
            QVERIFY(launch_program(QStringLiteral("EXPLORER.EXE"), QStringList{target}).started);
        } else {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QVERIFY(print_image(picture));
            target = program_subpath(QStringLiteral("Temp"), QStringLiteral("prn_image.jpg"));
        }
        QVERIFY(dialogs::messages().isEmpty()); // nothing known yet
        QTRY_COMPARE_WITH_TIMEOUT(dialogs::messages().size(), 1, 20000);
        QVERIFY2(dialogs::last_message().contains(target), qPrintable(dialogs::last_message()));
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("열")), qPrintable(dialogs::last_message()));
    }

    // A detached start that does not run is told as not started, not as
    // started: no such program, a file that is no program, a working folder
    // that is not there.
    void detachedStartThatFailsIsNotTold_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("folder");
        QTest::newRow("not on the search path") << "quorvic-no-such-program" << "";
        QTest::newRow("not executable") << "notes.txt" << "";
        QTest::newRow("no working folder") << "StubTool" << "gone";
    }
    void detachedStartThatFailsIsNotTold()
    {
        QFETCH(QString, program);
        QFETCH(QString, folder);
        const QString path = program.contains(QLatin1Char('-')) ? program : m_home.filePath(program);
        qint64 pid = -1;
        QVERIFY(!start_detached(path, QStringList(), folder.isEmpty() ? QString() : m_home.filePath(folder), &pid));
        QCOMPARE(pid, -1);
        QVERIFY(!QFile::exists(argsFile()));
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
        QVERIFY(opened(0).isEmpty());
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
