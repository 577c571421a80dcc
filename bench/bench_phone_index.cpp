// Measures the start's check of the caller lookup's phone index on
// generated members, as the main window's first showing runs it (a job on
// a thread and a connection of its own): when nothing changed since the
// index was last found whole, the stamp alone (read at every start), and
// when something did, the stamp and the count of the members the index
// misses. The median and the largest of --runs checks each, with the
// machine's load before and after.
//
//   bench_phone_index [--members 1000000] [--runs 5] [--keep]
//
// Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER, _PASSWORD (default the
// QUORVIC_TEST_DB_* variables of scripts/test), database
// "qvr_bench_phone_index" (made by the bench: one of that name it did not
// make is refused, --keep reuses only its own). A check that fails, or a
// stamp that can't be read, fails its line.

#include "data/data_module.h"
#include "data/phone_index.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "bench_server.h"
#include "member_fill.h"

using namespace quorvic;

namespace {

QString load_average()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

// One check as the start makes it, given the stamp of the last whole index
// (empty: none, the index is counted); its time in ms, -1 when it failed.
double check_ms(const QSqlDatabase &db, const QString &wholeStamp, PhoneIndexCount *result)
{
    PhoneIndexJob job;
    QEventLoop loop;
    QObject::connect(&job, &PhoneIndexJob::counted, &loop, [&](const PhoneIndexCount &c) {
        *result = c;
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    if (!job.count(db, wholeStamp))
        return -1;
    loop.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return result->ok && !result->stamp.isEmpty() ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption membersOpt(QStringLiteral("members"), QStringLiteral("Member count."), QStringLiteral("n"),
                                  QStringLiteral("1000000"));
    QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Checks of each kind."), QStringLiteral("n"),
                               QStringLiteral("5"));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("Keep the rows of an earlier run."));
    parser.addOptions({membersOpt, runsOpt, keepOpt});
    parser.process(app);
    const int members = parser.value(membersOpt).toInt();
    const int runs = std::max(1, parser.value(runsOpt).toInt());

    bench::Server s(QStringLiteral("qvr_bench_phone_index"));
    const QString bench = QStringLiteral("bench_phone_index");
    QString error;
    if (parser.isSet(keepOpt) ? !bench::require_own_database(s, bench, &error)
                              : !bench::create_database(s, bench, "DROP TRIGGER addr_phone_gram_ai;", &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    QTemporaryDir home;
    if (!bench::point_program_folder(home.path(), s)) {
        std::fprintf(stderr, "no program folder\n");
        return 2;
    }
    DataModule dm;
    if (!dm.connectDatabase(false)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(dm.lastConnectError()));
        return 2;
    }
    if (!bench::fill_members_to(s, dm.db(), members, &error)) {
        std::fprintf(stderr, "members: %s\n", qPrintable(error));
        return 2;
    }

    std::printf("load before: %s\n", qPrintable(load_average()));
    std::printf("%-10s %-28s %10s %10s\n", "members", "check", "median ms", "max ms");
    bool failed = false;
    PhoneIndexCount first;
    // The first check counts (no stamp yet) and gives the stamp of the
    // index found whole; the checks of an unchanged index are given it.
    const double firstMs = check_ms(dm.db(), QString(), &first);
    if (firstMs < 0 || first.missing != 0) {
        std::printf("%-10d %-28s %10s\n", members, "first check", "FAILED");
        std::fprintf(stderr, "%s\n", qPrintable(first.error));
        return 1;
    }
    for (const bool changed : {false, true}) {
        QList<double> ms;
        for (int i = 0; i < runs; ++i) {
            PhoneIndexCount c;
            const double t = check_ms(dm.db(), changed ? QString() : first.stamp, &c);
            if (t < 0 || c.counted != changed || c.missing != 0) {
                failed = true;
                std::fprintf(stderr, "check failed: %s\n", qPrintable(c.error));
                break;
            }
            ms << t;
        }
        const char *what = changed ? "stamp and count (changed)" : "stamp alone (unchanged)";
        if (ms.size() < runs) {
            std::printf("%-10d %-28s %10s\n", members, what, "FAILED");
            continue;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-10d %-28s %10.0f %10.0f\n", members, what, ms.at(ms.size() / 2), ms.last());
        std::fflush(stdout);
    }
    std::printf("load after: %s\n", qPrintable(load_average()));
    return failed ? 1 : 0;
}
