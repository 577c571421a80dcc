// Starts the real program on a temporary program folder with saved
// credentials (the silent login) and measures the time from starting the
// process until its main window has painted for the first time, as the
// median of several starts, with the program's memory at that moment. Each
// start is ended with SIGTERM (the end of a session: no exit question).
//
//   bench_startup [--runs 9] [--members 0,10000] [--program PATH] [--keep]
//
// The program reports its first painting with QUORVIC_REPORT_SHOWN set (one
// line on its standard output); the time is taken here, around the whole
// process, so that loading its libraries counts. Without DISPLAY the
// program runs offscreen (QT_QPA_PLATFORM=offscreen); set QT_QPA_PLATFORM
// or DISPLAY (Xvfb) to choose. Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER,
// _PASSWORD (default the QUORVIC_TEST_DB_* variables of scripts/test),
// database "qvr_bench_startup". A Release build gives the real figures.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "bench_server.h"

namespace {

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

Start run_once(const QString &program, const QProcessEnvironment &env, const QString &home)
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
            break;
        }
    }
    if (s.ok)
        read_memory(p.processId(), &s.rssMb, &s.peakMb);
    QElapsedTimer e;
    e.start();
    if (p.state() == QProcess::Running) {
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

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

QByteArray fill_members(int count)
{
    // Generated rows through the sequence engine: names, phones, offices
    // and addresses of realistic lengths, in Hangul.
    return QStringLiteral(
               "DELETE FROM addr;\n"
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
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Measured starts per size."),
                               QStringLiteral("n"), QStringLiteral("9"));
    QCommandLineOption membersOpt(QStringLiteral("members"), QStringLiteral("Member counts, comma-separated."),
                                  QStringLiteral("list"), QStringLiteral("0,10000"));
    QCommandLineOption programOpt(QStringLiteral("program"), QStringLiteral("The program to start."),
                                  QStringLiteral("path"), QStringLiteral(QUORVIC_PROGRAM));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("Keep the database afterwards."));
    parser.addOptions({runsOpt, membersOpt, programOpt, keepOpt});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    // The program starts in its program folder: a relative path is made whole first.
    const QString program = QFileInfo(parser.value(programOpt)).absoluteFilePath();

    const Server server(QStringLiteral("qvr_bench_startup"));
    QString error;
    const QByteArray create = QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET utf8mb4;")
                                  .arg(server.database)
                                  .toUtf8();
    QFile schema(QStringLiteral(QUORVIC_SOURCE_DIR "/db/schema.sql"));
    QFile seed(QStringLiteral(QUORVIC_SOURCE_DIR "/db/seed.sql"));
    if (!schema.open(QIODevice::ReadOnly) || !seed.open(QIODevice::ReadOnly)
        || !run_client(server, QString(), create, &error)
        || !run_client(server, server.database, schema.readAll() + "\n" + seed.readAll(), &error)) {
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
    write(QStringLiteral("system/__MYSQL_CONNECT.inf"),
          QStringLiteral("Server=%1\nPort=%2\nDatabase=%3\nUser_Name=%4\nPassword=%5\n")
              .arg(server.host, server.port, server.database, server.user, server.password)
              .toUtf8());
    // "Save the password" keeps them there after each start.
    write(QStringLiteral("system/address.ini"),
          "[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=quillmop\r\nshow_save_pwd=1\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVIC_HOME"), home.path());
    env.insert(QStringLiteral("QUORVIC_REPORT_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::printf("program %s, platform %s, %d starts per size\n", qPrintable(program),
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"),
                                     QStringLiteral("xcb on ") + env.value(QStringLiteral("DISPLAY")))),
                runs);
    std::printf("%8s  %10s  %8s  %8s  %10s  %10s  %8s\n", "members", "median ms", "min ms", "max ms", "RSS MiB",
                "peak MiB", "exit ms");
    int failures = 0;
    for (const QString &size : parser.value(membersOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int members = size.trimmed().toInt();
        const QByteArray fill = members > 0 ? fill_members(members) : QByteArray("DELETE FROM addr;\n");
        if (!run_client(server, server.database, fill, &error)) {
            std::fprintf(stderr, "bench_startup: could not fill the members: %s\n", qPrintable(error));
            return 1;
        }
        // One start first, not counted: the password row gets its hash, the
        // files and the server are warm.
        const Start warm = run_once(program, env, home.path());
        if (!warm.ok) {
            std::fprintf(stderr, "bench_startup: the program did not show its window:\n%s\n",
                         warm.output.constData());
            return 1;
        }
        QList<double> shown, rss, peak, exit;
        for (int i = 0; i < runs; ++i) {
            const Start s = run_once(program, env, home.path());
            if (!s.ok) {
                ++failures;
                std::fprintf(stderr, "bench_startup: start %d failed (exit %d):\n%s\n", i, s.exitCode,
                             s.output.constData());
                continue;
            }
            shown << s.shownMs;
            rss << s.rssMb;
            peak << s.peakMb;
            exit << s.exitMs;
        }
        if (shown.isEmpty())
            continue;
        std::printf("%8d  %10.1f  %8.1f  %8.1f  %10.1f  %10.1f  %8.1f\n", members, median(shown),
                    *std::min_element(shown.cbegin(), shown.cend()), *std::max_element(shown.cbegin(), shown.cend()),
                    median(rss), median(peak), median(exit));
        std::fflush(stdout);
    }
    if (!parser.isSet(keepOpt))
        run_client(server, QString(), QStringLiteral("DROP DATABASE IF EXISTS %1;").arg(server.database).toUtf8(),
                   &error);
    return failures == 0 ? 0 : 1;
}
