// Starts the real program on a temporary program folder with saved
// credentials (the silent login) and measures the time from starting the
// process until its main window has painted for the first time, as the
// median of several starts, with the program's memory at that moment. Each
// start is ended with SIGTERM (the end of a session: no exit question).
//
//   bench_startup [--runs 9] [--members 0,10000] [--program PATH]
//                 [--baseline PATH] [--keep] [--reopens 5]
//
// --keep keeps the database afterwards, and a later run with --keep starts
// on it: members already there in the number asked for are not made again.
// The bench writes only into a database it made (it marks it so when it
// makes it): a database of its name that it did not make is refused, and
// nothing in it is touched. Its members are its own only as it made them:
// their number and checksum are kept beside the database's mark after each
// fill, and a member table that holds anything else (a row added, changed
// or deleted since) is refused too, never refilled.
//
// The program reports its first painting with QUORVIC_REPORT_SHOWN set (one
// line on its standard output); the time is taken here, around the whole
// process, so that loading its libraries counts. Each program's median and
// 95th percentile (nearest rank) are printed, the baseline's beside them.
// The program runs on a display, as users see it: the one DISPLAY names,
// else a virtual display (Xvfb) that the bench starts and stops itself.
// QT_QPA_PLATFORM=offscreen measures without one (faster: no window
// system, no GL driver).
// --reopens N: in the first (uncounted) start of each size, once the
// server is quiet, the member list is opened again N times as a user does,
// by clicking its two index tabs "전체자료" by turns (a click on the tab
// already chosen does nothing), and the program's memory (VmRSS) is read
// after each reopen once the server is quiet again (its keys read). The
// clicks go through XTest to the places the tabs have on the bench's own
// 1920x1080 virtual display (--tab-points to give others); a click after
// which the program ran no statement fails the line.
// --baseline names a second program (an older build) started in turn with
// the first on the same data, so that both see the same load: each turn
// starts both, the one first that was second in the turn before. The
// program's time less the baseline's in each turn is summed up too (median,
// 95th percentile, the turns the program was earlier in), with the load
// average before and after the starts.
// After each counted start the bench looks for statements that the ended
// program left running on its database: any still running 3 s after the
// end are counted (the starts that left one, for each program) and their
// connections ended, so that every start meets a quiet server; only
// connections opened during that start from the program's own client ports
// (its sockets, IPv4 and IPv6, read before it was ended) that no socket of
// this machine holds any more.
// One more start of each program, after its warm one, goes to the server
// through a relay of the bench's own on the loopback, which counts the
// links the start opened and the commands it sent (and those the server
// answers: the round trips) until its first painting.
// Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER, _PASSWORD (default the
// QUORVIC_TEST_DB_* variables of scripts/test), database "qvr_bench_startup".
// A Release build gives the real figures.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>

#include <dlfcn.h>

#include "bench_display.h"
#include "bench_server.h"
#include "command_relay.h"
#include "left_statements.h"

namespace {

using bench::connections_on;
using bench::end_left_statements;
using bench::run_client;
using bench::Server;

const char *kMarker = "quorvic: main window shown";

struct Start
{
    bool ok = false;
    double shownMs = 0;
    double rssMb = 0;
    double peakMb = 0;
    double exitMs = 0;
    int exitCode = -1;
    QByteArray output;
    // The program's client ports on the server, read right before its end.
    QSet<int> clientPorts;
};

// VmRSS and VmHWM of a running process, in MiB.
void read_memory(qint64 pid, double *rss, double *peak)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts.at(0) == "VmRSS:")
            *rss = parts.at(1).toDouble() / 1024.0;
        else if (parts.at(0) == "VmHWM:")
            *peak = parts.at(1).toDouble() / 1024.0;
    }
}

// Waits (at most 60 s) until no statement runs on the database: a start
// that was ended leaves its reads aside (the keys of the member list) to
// end on the server, and the next start should meet a quiet server, as a
// user starting the program does.
void wait_for_quiet_server(const Server &server)
{
    QElapsedTimer waited;
    waited.start();
    const QString busy = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                                        "AND COMMAND = 'Query' AND ID <> CONNECTION_ID()")
                             .arg(server.database);
    while (waited.elapsed() < 60000 && bench::client_value(server, server.database, busy) != QLatin1String("0"))
        QThread::msleep(100);
}

constexpr int kLeftStatementGraceMs = 3000;

// Mouse clicks on the display of DISPLAY through XTest, on a connection of
// the bench's own (libX11 and libXtst loaded at run time, as the hover
// probe of the other benches does).
class Clicker
{
public:
    Clicker()
    {
        void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void *xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst)
            return;
        auto open = reinterpret_cast<void *(*)(const char *)>(dlsym(x11, "XOpenDisplay"));
        m_close = reinterpret_cast<int (*)(void *)>(dlsym(x11, "XCloseDisplay"));
        m_flush = reinterpret_cast<int (*)(void *)>(dlsym(x11, "XFlush"));
        m_motion = reinterpret_cast<int (*)(void *, int, int, int, unsigned long)>(dlsym(xtst, "XTestFakeMotionEvent"));
        m_button = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (open && m_close && m_flush && m_motion && m_button)
            m_display = open(qgetenv("DISPLAY").constData());
    }
    ~Clicker()
    {
        if (m_display)
            m_close(m_display);
    }
    Clicker(const Clicker &) = delete;
    Clicker &operator=(const Clicker &) = delete;

    bool ok() const { return m_display != nullptr; }

    void click(int x, int y)
    {
        m_motion(m_display, -1, x, y, 0);
        m_flush(m_display);
        QThread::msleep(50);
        m_button(m_display, 1, 1, 0);
        m_flush(m_display);
        QThread::msleep(30);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
    }

private:
    void *m_display = nullptr;
    int (*m_close)(void *) = nullptr;
    int (*m_flush)(void *) = nullptr;
    int (*m_motion)(void *, int, int, int, unsigned long) = nullptr;
    int (*m_button)(void *, unsigned, int, unsigned long) = nullptr;
};

struct Reopens
{
    QList<double> rssMb; // after each reopen
    double beforeMb = 0;  // keys of the first open in
    double peakMb = 0;
    QString failure;      // why the line measured nothing
};

// SELECT statements the server has run so far, this one included.
qint64 statements_run(const Server &server)
{
    return bench::client_value(server, server.database,
                               QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                              "WHERE VARIABLE_NAME = 'COM_SELECT'"))
        .toLongLong();
}

// The member list of the running program opened again `count` times by
// clicking its two "전체자료" index tabs by turns; the memory after each.
Reopens reopen_members(qint64 pid, const Server &server, int count, const QList<QPoint> &tabs)
{
    Reopens r;
    double peak = 0;
    QThread::msleep(300); // see below
    read_memory(pid, &r.beforeMb, &peak);
    Clicker clicker;
    if (!clicker.ok()) {
        r.failure = QStringLiteral("XTest or the display could not be had");
        return r;
    }
    for (int i = 0; i < count; ++i) {
        // Each look counts itself: more than one more is the program's.
        qint64 last = statements_run(server);
        const QPoint at = tabs.at(i % tabs.size());
        clicker.click(at.x(), at.y());
        QElapsedTimer waited;
        waited.start();
        bool opened = false;
        while (!opened && waited.elapsed() < 5000) {
            QThread::msleep(20);
            const qint64 now = statements_run(server);
            opened = now - last > 1;
            last = now;
        }
        if (!opened) {
            r.failure = QStringLiteral("a click at %1,%2 opened nothing (the tabs are elsewhere: --tab-points)")
                            .arg(at.x())
                            .arg(at.y());
            return r;
        }
        wait_for_quiet_server(server);
        // The driver's memory of the keys is given back on a thread of the
        // program's own, right after the read.
        QThread::msleep(300);
        double rss = 0;
        read_memory(pid, &rss, &r.peakMb);
        r.rssMb << rss;
    }
    return r;
}

// One start; with `linger` the program runs on after its first painting
// until the server is quiet (its checks at start-up done), as a session of
// a user would, and is then opened again `reopens` times (reopen_members).
// The program's client ports on `serverPort` are read before it is ended.
// `atShown` runs as soon as the first painting is reported.
Start run_once(const QString &program, const QProcessEnvironment &env, const QString &home, int serverPort,
               const Server *linger = nullptr, int reopens = 0, const QList<QPoint> &tabs = {},
               Reopens *reopened = nullptr, const std::function<void()> &atShown = {})
{
    Start s;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForStarted(30000)) {
        s.output = "did not start";
        return s;
    }
    QByteArray out;
    while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(5);
        out += p.readAllStandardOutput();
        if (out.contains(kMarker)) {
            s.shownMs = double(t.nsecsElapsed()) / 1e6;
            s.ok = true;
            if (atShown)
                atShown();
            break;
        }
    }
    if (s.ok)
        read_memory(p.processId(), &s.rssMb, &s.peakMb);
    if (s.ok && linger)
        wait_for_quiet_server(*linger);
    if (s.ok && linger && reopens > 0 && reopened)
        *reopened = reopen_members(p.processId(), *linger, reopens, tabs);
    QElapsedTimer e;
    e.start();
    if (p.state() == QProcess::Running) {
        s.clientPorts = bench::client_ports_of(p.processId(), serverPort);
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            s.ok = false;
        }
    }
    s.exitMs = double(e.nsecsElapsed()) / 1e6;
    s.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.output = out + p.readAllStandardOutput() + p.readAllStandardError();
    return s;
}

// The load average of the last minute, five and fifteen minutes.
QByteArray load_average()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? parts.at(0) + ' ' + parts.at(1) + ' ' + parts.at(2) : QByteArray("unknown");
}

// The nearest-rank percentile `p` (0-100) of the values.
double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype rank = qsizetype(std::ceil(p / 100.0 * double(v.size())));
    return v.at(std::clamp<qsizetype>(rank - 1, 0, v.size() - 1));
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

// The member table as it stands: its rows and the server's checksum of all
// of them (CHECKSUM TABLE reads every row: any row added, changed or
// deleted changes it).
struct MembersMark
{
    qint64 rows = 0;
    QString checksum;
    bool operator==(const MembersMark &) const = default;
};

bool members_now(const Server &server, MembersMark *mark, QString *error)
{
    QStringList row;
    if (!bench::client_row(server, QStringLiteral("CHECKSUM TABLE `%1`.addr").arg(server.database), &row, error))
        return false;
    mark->checksum = row.value(1);
    if (!bench::client_row(server, QStringLiteral("SELECT COUNT(*) FROM `%1`.addr").arg(server.database), &row, error))
        return false;
    bool ok = false;
    mark->rows = row.value(0).toLongLong(&ok);
    if (!ok || mark->checksum.isEmpty()) {
        *error = QStringLiteral("no count or checksum of the member table");
        return false;
    }
    return true;
}

// The mark of the members the bench made last, kept beside its own mark of
// the database; false (and no error) when none is kept.
bool members_made(const Server &server, MembersMark *mark, QString *error)
{
    error->clear();
    QStringList row;
    if (!bench::client_row(server,
                           QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' "
                                          "AND TABLE_NAME = 'quorvic_bench_members'")
                               .arg(server.database),
                           &row, error))
        return false;
    if (row.value(0) != QLatin1String("1"))
        return false;
    if (!bench::client_row(server,
                           QStringLiteral("SELECT COUNT(*), MAX(rows_made), MAX(checksum) FROM `%1`.quorvic_bench_members")
                               .arg(server.database),
                           &row, error))
        return false;
    if (row.value(0) != QLatin1String("1"))
        return false;
    mark->rows = row.value(1).toLongLong();
    mark->checksum = row.value(2);
    return true;
}

// Makes `count` generated members (none for 0) in place of the bench's own
// earlier ones, and keeps their mark.
bool fill_members(const Server &server, int count, QString *error)
{
    // Generated rows through the sequence engine: names, phones, offices
    // and addresses of realistic lengths, in Hangul. The mark goes first:
    // a fill that stops half-way leaves rows that match no mark.
    QByteArray sql = "CREATE TABLE IF NOT EXISTS quorvic_bench_members (rows_made BIGINT NOT NULL, "
                     "checksum VARCHAR(32) NOT NULL);\n"
                     "DELETE FROM quorvic_bench_members;\n"
                     "DELETE FROM addr;\n";
    if (count > 0)
        sql += QStringLiteral(
                   "INSERT INTO addr (OID, NAME, HPHONE, TEL1, OFFICE, ADDR, EMAIL, SELEC, WDATE, EDATE)\n"
                   "SELECT CONCAT('b', seq), CONCAT(ELT(1 + seq %% 5, '김', '이', '박', '최', '정'), '회원', seq),\n"
                   "  CONCAT('010)', 1000 + seq %% 9000, '-', 1000 + (seq * 7) %% 9000),\n"
                   "  CONCAT('02)', 100 + seq %% 900, '-', 1000 + (seq * 3) %% 9000),\n"
                   "  CONCAT(ELT(1 + seq %% 4, '한빛', '푸른', '새싹', '나눔'), '협동조합'),\n"
                   "  CONCAT('서울시 마포구 월드컵로 ', seq %% 300, '길 ', seq %% 50),\n"
                   "  CONCAT('m', seq, '@example.kr'), '', '2026-01-02', '2026-01-02'\n"
                   "FROM seq_1_to_%1;\n")
                   .arg(count)
                   .replace(QStringLiteral("%%"), QStringLiteral("%"))
                   .toUtf8();
    MembersMark mark;
    if (!run_client(server, server.database, sql, error) || !members_now(server, &mark, error))
        return false;
    if (mark.rows != count) {
        *error = QStringLiteral("%1 members made where %2 were asked for").arg(mark.rows).arg(count);
        return false;
    }
    return run_client(server, server.database,
                      QStringLiteral("INSERT INTO quorvic_bench_members VALUES (%1, '%2');\n")
                          .arg(mark.rows)
                          .arg(mark.checksum)
                          .toUtf8(),
                      error);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::VirtualDisplay xvfb;
    if (!bench::ensure_display(xvfb)) {
        std::fprintf(stderr, "bench_startup: no DISPLAY and Xvfb did not start (QT_QPA_PLATFORM=offscreen "
                             "measures without a display)\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Measured starts per size."),
                               QStringLiteral("n"), QStringLiteral("9"));
    QCommandLineOption membersOpt(QStringLiteral("members"), QStringLiteral("Member counts, comma-separated."),
                                  QStringLiteral("list"), QStringLiteral("0,10000"));
    QCommandLineOption programOpt(QStringLiteral("program"), QStringLiteral("The program to start."),
                                  QStringLiteral("path"), QStringLiteral(QUORVIC_PROGRAM));
    QCommandLineOption baselineOpt(QStringLiteral("baseline"),
                                   QStringLiteral("A second program started in turn with the first."),
                                   QStringLiteral("path"));
    QCommandLineOption keepOpt(QStringLiteral("keep"),
                               QStringLiteral("Keep the database afterwards; start on a kept one."));
    QCommandLineOption reopensOpt(QStringLiteral("reopens"),
                                  QStringLiteral("Reopens of the member list in the first start (memory after each)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption tabsOpt(QStringLiteral("tab-points"),
                               QStringLiteral("Screen points of the two 전체자료 tabs, clicked by turns."),
                               QStringLiteral("x,y;x,y"), QStringLiteral("111,989;182,989"));
    parser.addOptions({runsOpt, membersOpt, programOpt, baselineOpt, keepOpt, reopensOpt, tabsOpt});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    const int reopens = std::max(0, parser.value(reopensOpt).toInt());
    QList<QPoint> tabs;
    for (const QString &point : parser.value(tabsOpt).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList xy = point.split(QLatin1Char(','));
        if (xy.size() == 2)
            tabs << QPoint(xy.at(0).toInt(), xy.at(1).toInt());
    }
    if (reopens > 0 && tabs.isEmpty()) {
        std::fprintf(stderr, "bench_startup: --tab-points names no point\n");
        return 2;
    }
    // The program starts in its program folder: a relative path is made whole first.
    QStringList programs{QFileInfo(parser.value(programOpt)).absoluteFilePath()};
    if (parser.isSet(baselineOpt))
        programs << QFileInfo(parser.value(baselineOpt)).absoluteFilePath();

    const Server server(QStringLiteral("qvr_bench_startup"));
    const QString bench = QStringLiteral("bench_startup");
    QString error;
    // Only a database of the bench's own making is written to, kept or
    // dropped: any other of that name is refused before anything is done.
    const bench::Owner owner = bench::owner_of(server, bench, &error);
    if (owner == bench::Owner::NotAsked) {
        std::fprintf(stderr, "bench_startup: the server was not reached: %s\n", qPrintable(error));
        return 1;
    }
    if (owner == bench::Owner::Other) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(bench::refusal(server, bench)));
        return 1;
    }
    QFile seed(QStringLiteral(QUORVIC_SOURCE_DIR "/db/seed.sql"));
    const bool reuse = parser.isSet(keepOpt) && owner == bench::Owner::ThisBench;
    if (!reuse
        && (!seed.open(QIODevice::ReadOnly) || !bench::create_database(server, bench, QByteArray(), &error, seed.readAll()))) {
        std::fprintf(stderr, "bench_startup: could not create the database: %s\n", qPrintable(error));
        return 1;
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir config;
    if (!home.isValid() || !runtime.isValid() || !config.isValid())
        return 1;
    QDir(home.path()).mkpath(QStringLiteral("system"));
    auto write = [&home](const QString &name, const QByteArray &text) {
        QFile f(home.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    // The connection file and saved credentials: the start logs in silently.
    const auto connectTo = [&write, &server](const QString &host, const QString &port) {
        return write(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                     QStringLiteral("Server=%1\nPort=%2\nDatabase=%3\nUser_Name=%4\nPassword=%5\n")
                         .arg(host, port, server.database, server.user, server.password)
                         .toUtf8());
    };
    connectTo(server.host, server.port);
    bench::CommandRelay relay;
    const quint16 relayPort = relay.listen(server.host, quint16(server.port.toInt()));
    if (relayPort == 0) {
        std::fprintf(stderr, "bench_startup: the counting relay did not listen\n");
        return 1;
    }
    // "Save the password" keeps them there after each start. No update
    // check: the bench asks no server but the database's.
    write(QStringLiteral("system/address.ini"), "[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=quillmop\r\nshow_save_pwd=1\r\n"
                                                "is_autoupgrade=0\r\nis_shownotice=0\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVIC_HOME"), home.path());
    env.insert(QStringLiteral("QUORVIC_REPORT_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"));

    for (int i = 0; i < programs.size(); ++i)
        std::printf("%s %s\n", i == 0 ? "program " : "baseline", qPrintable(programs.at(i)));
    std::printf("platform %s, %d starts per size and program\n",
                qPrintable(platform.isEmpty() ? QStringLiteral("xcb on ") + env.value(QStringLiteral("DISPLAY"))
                                              : platform),
                runs);
    std::printf("%8s  %-8s  %10s  %8s  %8s  %8s  %10s  %10s  %8s\n", "members", "program", "median ms", "p95 ms",
                "min ms", "max ms", "RSS MiB", "peak MiB", "exit ms");
    int failures = 0;
    for (const QString &size : parser.value(membersOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int members = size.trimmed().toInt();
        // The member table is refilled only when it holds the very members
        // this bench made last (or none): anything else in it is refused.
        MembersMark now;
        if (!members_now(server, &now, &error)) {
            std::fprintf(stderr, "bench_startup: the members could not be read: %s\n", qPrintable(error));
            return 1;
        }
        MembersMark made;
        const bool marked = members_made(server, &made, &error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_startup: the members' mark could not be read: %s\n", qPrintable(error));
            return 1;
        }
        if (now.rows > 0 && !(marked && now == made)) {
            std::fprintf(stderr,
                          "bench_startup: the member table of %s holds %lld rows that are not the members this bench "
                          "made last (checksum %s, made: %s): refused, nothing in it was touched\n",
                          qPrintable(server.database), now.rows, qPrintable(now.checksum),
                          marked ? qPrintable(QStringLiteral("%1 rows, checksum %2").arg(made.rows).arg(made.checksum))
                                 : "nothing marked");
            return 1;
        }
        const bool filled = reuse && marked && now == made && now.rows == members;
        if (!filled && !fill_members(server, members, &error)) {
            std::fprintf(stderr, "bench_startup: could not fill the members: %s\n", qPrintable(error));
            return 1;
        }
        // One start of each first, not counted, that runs until the server
        // is quiet: the password row gets its hash, the files and the
        // server are warm, the start-up checks have run once.
        for (int p = 0; p < programs.size(); ++p) {
            const QString &program = programs.at(p);
            wait_for_quiet_server(server);
            Reopens reopened;
            const Start warm =
                run_once(program, env, home.path(), server.port.toInt(), &server, reopens, tabs, &reopened);
            if (!warm.ok) {
                std::fprintf(stderr, "bench_startup: %s did not show its window:\n%s\n", qPrintable(program),
                             warm.output.constData());
                return 1;
            }
            {
                // Counted through the relay, to its first painting.
                wait_for_quiet_server(server);
                connectTo(QStringLiteral("127.0.0.1"), QString::number(relayPort));
                relay.reset();
                bench::CommandRelay::Counts atShown;
                const Start counted = run_once(program, env, home.path(), relayPort, nullptr, 0, {}, nullptr,
                                               [&relay, &atShown] { atShown = relay.counts(); });
                connectTo(server.host, server.port);
                if (!counted.ok) {
                    ++failures;
                    std::printf("%8d  %-8s  links and commands to the first painting: not counted (the start "
                                "failed)\n",
                                members, p == 0 ? "program" : "baseline");
                } else {
                    std::printf("%8d  %-8s  to the first painting: %d links opened, %d commands, %d answered\n",
                                members, p == 0 ? "program" : "baseline", atShown.connections, atShown.commands,
                                atShown.answered);
                }
                std::fflush(stdout);
            }
            if (reopens == 0)
                continue;
            if (!reopened.failure.isEmpty()) {
                ++failures;
                std::printf("%8d  %-8s  program RSS after %d reopens: not measured: %s\n", members,
                            p == 0 ? "program" : "baseline", reopens, qPrintable(reopened.failure));
                continue;
            }
            QStringList after;
            for (double mb : std::as_const(reopened.rssMb))
                after << QString::number(mb, 'f', 0);
            std::printf("%8d  %-8s  program RSS (MiB), keys in: %.0f, after each of %d reopens: %s, peak %.0f\n",
                        members, p == 0 ? "program" : "baseline", reopened.beforeMb, reopens,
                        qPrintable(after.join(QStringLiteral(", "))), reopened.peakMb);
            std::fflush(stdout);
        }
        struct Figures
        {
            QList<double> shown, rss, peak, exit;
            int startsThatLeftStatements = 0;
        };
        QList<Figures> figures(programs.size());
        // The program's time less the baseline's, of the two starts of a turn.
        QList<double> differences;
        const QByteArray loadBefore = load_average();
        for (int i = 0; i < runs; ++i) {
            // The two in turn, the first of a turn taking turns too: neither
            // always meets the machine as the other left it.
            double shown[2] = {-1, -1};
            for (int k = 0; k < programs.size(); ++k) {
                const int p = programs.size() == 2 && i % 2 == 1 ? 1 - k : k;
                wait_for_quiet_server(server);
                const QSet<QString> before = connections_on(server);
                const Start s = run_once(programs.at(p), env, home.path(), server.port.toInt());
                // Ended for a start that failed too; counted for the starts counted.
                const int left = end_left_statements(server, before, s.clientPorts, kLeftStatementGraceMs);
                if (!s.ok) {
                    ++failures;
                    std::fprintf(stderr, "bench_startup: start %d of %s failed (exit %d):\n%s\n", i,
                                 qPrintable(programs.at(p)), s.exitCode, s.output.constData());
                    continue;
                }
                if (left > 0)
                    ++figures[p].startsThatLeftStatements;
                shown[p] = s.shownMs;
                figures[p].shown << s.shownMs;
                figures[p].rss << s.rssMb;
                figures[p].peak << s.peakMb;
                figures[p].exit << s.exitMs;
            }
            if (programs.size() == 2 && shown[0] >= 0 && shown[1] >= 0)
                differences << shown[0] - shown[1];
        }
        std::printf("%8d  load average before the starts: %s, after them: %s\n", members, loadBefore.constData(),
                    load_average().constData());
        for (int p = 0; p < programs.size(); ++p) {
            const Figures &f = figures.at(p);
            if (f.shown.isEmpty())
                continue;
            std::printf("%8d  %-8s  %10.1f  %8.1f  %8.1f  %8.1f  %10.1f  %10.1f  %8.1f\n", members,
                        p == 0 ? "program" : "baseline", median(f.shown), percentile(f.shown, 95),
                        *std::min_element(f.shown.cbegin(), f.shown.cend()),
                        *std::max_element(f.shown.cbegin(), f.shown.cend()), median(f.rss), median(f.peak),
                        median(f.exit));
        }
        for (int p = 0; p < programs.size(); ++p) {
            std::printf("%8d  %-8s  starts that left a statement running on the server %.1f s after the program "
                        "ended: %d of %lld\n",
                        members, p == 0 ? "program" : "baseline", kLeftStatementGraceMs / 1000.0,
                        figures.at(p).startsThatLeftStatements, qlonglong(figures.at(p).shown.size()));
        }
        if (!differences.isEmpty()) {
            const qsizetype earlier = std::count_if(differences.cbegin(), differences.cend(), [](double d) { return d < 0; });
            std::printf("%8d  program less baseline, start by start: median %+.1f ms, p95 %+.1f ms; the program "
                        "earlier in %lld of %lld turns\n",
                        members, median(differences), percentile(differences, 95), qlonglong(earlier),
                        qlonglong(differences.size()));
        }
        std::fflush(stdout);
    }
    if (!parser.isSet(keepOpt) && !bench::drop_own_database(server, bench, &error)) {
        std::fprintf(stderr, "bench_startup: the database was not dropped: %s\n", qPrintable(error));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
