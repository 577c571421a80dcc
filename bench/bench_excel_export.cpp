// Exports the member list's rows to the spreadsheet file through the export
// dialog, at the given sizes of generated members (Hangul names, phones,
// addresses, a memo): the time until the file is written whole, the memory
// the export added at its peak (the process's peak resident size from the
// start of the export less its size before), the longest time the window's
// thread stood still meanwhile (no timer ran), and the file's size.
//
//   bench_excel_export [--sizes 100000,1000000] [--keep]
// Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER, _PASSWORD (default the
// QUORVIC_TEST_DB_* variables of scripts/test), database "qvr_bench_export",
// made by the bench (one of that name it did not make is refused; --keep
// reuses only its own).

#include "bench_server.h"

#include "base/profile_file.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "platform/program_folder.h"
#include "settings/program_settings.h"
#include "widgets/data_grid.h"
#include "widgets/excel_export.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace quorvic;
using namespace bench;

namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// The peak resident size starts again from the present one.
void reset_peak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Fills the member table through the client, which waits as long as the
// fill takes (the program's link would give up after its read timeout).
bool fill_to(const Server &s, int n, QString *error)
{
    if (client_value(s, s.database, QStringLiteral("SELECT COUNT(*) FROM addr")).toInt() == n)
        return true;
    const QString fill = QStringLiteral(
        "DELETE FROM addr; "
        "INSERT INTO addr (OID, NAME, HPHONE, TEL1, ADDR, AGE, DDNAME, MEMO) "
        "SELECT CONCAT('x', LPAD(seq, 9, '0')), "
        "CONCAT(ELT(1 + seq % 5, '김', '이', '박', '최', 'O''정'), "
        "CONVERT(CHAR(44032 + (seq * 7919) % 11172 USING ucs2) USING utf8mb4), "
        "CONVERT(CHAR(44032 + (seq * 104729) % 11172 USING ucs2) USING utf8mb4)), "
        "CONCAT('010-', LPAD((seq * 31) % 10000, 4, '0'), '-', LPAD(seq % 10000, 4, '0')), "
        "CONCAT('02-', LPAD((seq * 17) % 10000, 4, '0'), '-', LPAD(seq % 10000, 4, '0')), "
        "CONCAT('서울시 \"강남구\" 역삼동 ', seq % 997, '번지 <', seq % 13, '>'), 20 + seq % 60, '김철수', "
        "REPEAT('메모 ', seq % 7) FROM seq_1_to_%1;")
                             .arg(n);
    return run_client(s, s.database, fill.toUtf8(), error);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOpt(QStringLiteral("sizes"), QStringLiteral("Row counts."), QStringLiteral("list"),
                                QStringLiteral("100000,1000000"));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("Keep the database of an earlier run."));
    parser.addOptions({sizesOpt, keepOpt});
    parser.process(app);

    Server s(QStringLiteral("qvr_bench_export"));
    QString error;
    // The member table's phone index is not what is measured: its trigger goes.
    const QString bench = QStringLiteral("bench_excel_export");
    if (parser.isSet(keepOpt) ? !bench::require_own_database(s, bench, &error)
                              : !create_database(s, bench, "DROP TRIGGER addr_phone_gram_ai;", &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    QTemporaryDir home;
    if (!point_program_folder(home.path(), s)) {
        std::fprintf(stderr, "no program folder\n");
        return 2;
    }
    // The file is handed to a program that does nothing with it.
    ProfileFile ini(system_path(QStringLiteral("address.ini")));
    ini.writeString(QStringLiteral("EXCEL_EXPORT"), QStringLiteral("spreadsheet_program"), QStringLiteral("true"));
    ini.save();

    DataModule dm;
    if (!dm.connectDatabase(false)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(dm.lastConnectError()));
        return 2;
    }
    std::printf("%9s | %9s %9s %9s %9s\n", "rows", "export ms", "added MB", "stall ms", "file MB");
    for (const QString &text : parser.value(sizesOpt).split(QLatin1Char(','))) {
        const int n = text.toInt();
        if (!fill_to(s, n, &error)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(error));
            return 2;
        }
        DataGrid grid;
        auto *rs = new RecordSet(dm.db(), &grid);
        rs->setTable(QStringLiteral("addr"));
        grid.setRecordSet(rs);
        grid.gridModel()->setColumns({GridColumn(QStringLiteral("NAME"), QStringLiteral("이름"), 80),
                                      GridColumn(QStringLiteral("HPHONE"), QStringLiteral("휴대폰"), 80),
                                      GridColumn(QStringLiteral("TEL1"), QStringLiteral("전화"), 80),
                                      GridColumn(QStringLiteral("ADDR"), QStringLiteral("주소"), 160),
                                      GridColumn(QStringLiteral("AGE"), QStringLiteral("나이"), 40),
                                      GridColumn(QStringLiteral("MEMO"), QStringLiteral("메모"), 80)});
        if (!rs->open(QStringLiteral("SELECT OID, NAME, HPHONE, TEL1, ADDR, AGE, MEMO FROM addr ORDER BY NAME, OID"))) {
            std::fprintf(stderr, "open: %s\n", qPrintable(rs->lastError()));
            return 2;
        }
        QTemporaryDir folder;
        DataToExcelDialog d;
        d.setGrids(&grid);
        d.cbTomemo()->setChecked(true);
        d.setTitles(QStringLiteral("주소 리스트"));
        d.setTempFolder(folder.path());
        d.show();
        bool saved = false;
        QEventLoop loop;
        QObject::connect(&d, &DataToExcelDialog::exportEnded, &loop, [&](bool ok) {
            saved = ok;
            loop.quit();
        });
        QElapsedTimer tick;
        qint64 stallMs = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { stallMs = qMax(stallMs, tick.restart()); });
        const long before = status_kb("VmRSS:");
        reset_peak();
        QElapsedTimer clock;
        clock.start();
        tick.start();
        ticker.start();
        if (!d.bcmdOkClick()) {
            std::fprintf(stderr, "the export did not start\n");
            return 2;
        }
        loop.exec();
        const qint64 ms = clock.elapsed();
        ticker.stop();
        const long peak = status_kb("VmHWM:");
        if (!saved) {
            std::fprintf(stderr, "the export failed\n");
            return 2;
        }
        std::printf("%9d | %9lld %9.1f %9lld %9.1f\n", n, ms, (peak - before) / 1024.0, stallMs,
                    QFileInfo(d.fileName()).size() / 1048576.0);
        std::fflush(stdout);
    }
    return 0;
}
