// Fills a MariaDB database with generated members (Hangul names, formatted
// phones, every column of addr that the list shows) and measures the member
// list on it: the time from creating the view to its first painted screen
// of "전체자료", the time until the record count is shown, and scrolling to
// the end of the list (rows reached, time, peak memory).
//
//   bench_member_list [--sizes 10000,100000,1000000] [--scroll-seconds 120]
//                     [--memory-limit-mb 1500] [--keep]
// Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER, _PASSWORD (default the
// QUORVIC_TEST_DB_* variables of scripts/test), database "qvr_bench_members".

#include "data/data_module.h"
#include "data/record_set.h"
#include "members/windows/member_list.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "bench_server.h"

using namespace quorvic;

namespace {

using bench::run_client;
using bench::Server;

double peak_mb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

double current_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

const QStringList kFamily{"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신", "권",
                          "황", "안", "송", "류", "홍"};
const QStringList kGiven{"민", "서", "지", "현", "우", "준", "영", "수", "하", "은", "도", "윤", "진", "예", "성",
                         "호", "연", "주", "아", "태"};
const QStringList kDistricts{"마포구", "종로구", "강남구", "서초구", "중구", "용산구", "성북구", "은평구"};
const QStringList kOffices{"한빛협동조합", "푸른사회적협동조합", "새싹마을기업", "나눔협동조합", "O'Hara Coop"};

// One generated member row as a VALUES tuple.
QString member_values(QSqlDatabase &db, int n, QRandomGenerator &rng)
{
    auto lit = [&db](const QString &v) {
        QString s = v;
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        Q_UNUSED(db);
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    };
    const QString name = kFamily.at(rng.bounded(kFamily.size())) + kGiven.at(rng.bounded(kGiven.size()))
                         + kGiven.at(rng.bounded(kGiven.size()));
    const QString hphone = QStringLiteral("010)%1-%2").arg(rng.bounded(1000, 9999)).arg(rng.bounded(1000, 9999));
    const QString tel = QStringLiteral(" 02)%1-%2").arg(rng.bounded(100, 999)).arg(rng.bounded(1000, 9999));
    const QString oid = QStringLiteral("250101:%1:%2").arg(n / 1000000, 6, 10, QLatin1Char('0')).arg(n % 1000000, 6, 10, QLatin1Char('0'));
    return QStringLiteral("(%1,%2,'bench','office1','5',%3,%4,'1980-01-01',%5,%6,%7,%8,'',%9,'이사',%10,%11,%12,%13,"
                          "'','','2025-01-01','2025-01-01','전화','본인')")
        .arg(lit(oid), lit(n % 7 == 0 ? QStringLiteral("☞") : QString()), lit(name),
             lit(n % 2 ? QStringLiteral("남") : QStringLiteral("여")))
        .arg(rng.bounded(20, 80))
        .arg(lit(hphone), lit(tel), lit(QStringLiteral("m%1@example.kr").arg(n)), lit(kOffices.at(n % kOffices.size())),
             lit(kDistricts.at(n % kDistricts.size())), lit(QStringLiteral("담당%1").arg(n % 5)),
             lit(QStringLiteral("%1팀").arg(n % 3)), lit(QStringLiteral("메모 %1").arg(n)));
}

bool fill_to(QSqlDatabase &db, int target, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM addr")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    int have = q.value(0).toInt();
    QRandomGenerator rng(12345 + have);
    const int batch = 1000;
    while (have < target) {
        QStringList rows;
        const int n = qMin(batch, target - have);
        for (int i = 0; i < n; ++i)
            rows << member_values(db, have + i, rng);
        const QString sql = QStringLiteral(
                                "INSERT INTO addr (OID, SELEC, USERID, OFFICEID, USERLV, NAME, SEX, BIRTHDAY, AGE, HPHONE, "
                                "TEL1, EMAIL, OFFICEOID, OFFICE, DUTY, ADDR, DDNAME, SOSOCK, MEMO, TEL2, TEL3, WDATE, EDATE, "
                                "SDPATH, SDUSER) VALUES ")
                            + rows.join(QLatin1Char(','));
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return false;
        }
        have += n;
    }
    return true;
}

struct Figures
{
    qint64 firstScreenMs = -1;
    qint64 countMs = -1;
    QString count;
    int rowsReached = 0;
    qint64 scrollMs = 0;
    bool reachedEnd = false;
    double peakMb = 0;
    double afterMb = 0;
};

class PaintWatch : public QObject
{
public:
    qint64 at = -1;
    QElapsedTimer *clock = nullptr;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && at < 0)
            at = clock->elapsed();
        return QObject::eventFilter(o, e);
    }
};

Figures measure(int scrollSeconds, double memoryLimitMb)
{
    Figures f;
    QWidget host;
    host.resize(1280, 800);
    auto *layout = new QVBoxLayout(&host);
    auto *count = new QLabel(&host);
    count->setObjectName(QStringLiteral("labTotalcount"));
    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    clock.start();
    auto *list = new MemberList(&host);
    layout->addWidget(list);
    layout->addWidget(count);
    list->grid()->viewport()->installEventFilter(&watch);
    host.show();
    while (watch.at < 0 && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    f.firstScreenMs = watch.at;
    while (count->text().isEmpty() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    f.countMs = clock.elapsed();
    f.count = count->text().trimmed();

    RecordSet *rs = list->records();
    QElapsedTimer scroll;
    scroll.start();
    DataGrid *grid = list->grid();
    while (scroll.elapsed() < qint64(scrollSeconds) * 1000 && current_mb() < memoryLimitMb) {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        if (!rs->canFetchMore() && grid->verticalScrollBar()->value() == grid->verticalScrollBar()->maximum()) {
            f.reachedEnd = true;
            break;
        }
    }
    f.scrollMs = scroll.elapsed();
    f.rowsReached = rs->rowCount();
    f.peakMb = peak_mb();
    f.afterMb = current_mb();
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOpt(QStringLiteral("sizes"), QStringLiteral("Member counts, ascending."), QStringLiteral("list"),
                                QStringLiteral("10000,100000,1000000"));
    QCommandLineOption scrollOpt(QStringLiteral("scroll-seconds"), QStringLiteral("Time allowed to scroll to the end."),
                                 QStringLiteral("s"), QStringLiteral("120"));
    QCommandLineOption memOpt(QStringLiteral("memory-limit-mb"), QStringLiteral("Stop scrolling above this memory."),
                              QStringLiteral("mb"), QStringLiteral("1500"));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("Keep the rows of an earlier run."));
    parser.addOptions({sizesOpt, scrollOpt, memOpt, keepOpt});
    parser.process(app);

    Server s(QStringLiteral("qvr_bench_members"));
    QString error;
    if (!parser.isSet(keepOpt)) {
        QFile schema(QStringLiteral(QUORVIC_SOURCE_DIR "/db/schema.sql"));
        if (!schema.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no schema.sql\n");
            return 2;
        }
        const QByteArray create = QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET utf8mb4;")
                                      .arg(s.database)
                                      .toUtf8();
        if (!run_client(s, QString(), create, &error) || !run_client(s, s.database, schema.readAll(), &error)) {
            std::fprintf(stderr, "database: %s\n", qPrintable(error));
            return 2;
        }
    }
    QTemporaryDir home;
    qputenv("QUORVIC_HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/system"));
    QFile inf(home.path() + QStringLiteral("/system/__MYSQL_CONNECT.inf"));
    inf.open(QIODevice::WriteOnly);
    inf.write(QStringLiteral("Server=%1\r\nPort=%2\r\nDatabase=%3\r\nUser_Name=%4\r\nPassword=%5\r\n")
                  .arg(s.host, s.port, s.database, s.user, s.password)
                  .toUtf8());
    inf.close();

    DataModule dm;
    if (!dm.connectDatabase(false)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(dm.lastConnectError()));
        return 2;
    }
    SessionUser &u = dm.settings().user;
    u.READOK = u.WRITEOK = u.DELETEOK = u.DUTY = 1;
    u.AccessMode = AccessAll;

    std::printf("%10s %10s %12s %10s %10s %12s %10s %10s %10s\n", "members", "fill s", "first ms", "count ms", "count",
                "rows seen", "scroll s", "peak MB", "end");
    for (const QString &text : parser.value(sizesOpt).split(QLatin1Char(','))) {
        const int n = text.toInt();
        QElapsedTimer fill;
        fill.start();
        if (!fill_to(dm.db(), n, &error)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(error));
            return 2;
        }
        const double fillS = fill.elapsed() / 1000.0;
        const Figures f = measure(parser.value(scrollOpt).toInt(), parser.value(memOpt).toDouble());
        std::printf("%10d %10.1f %12lld %10lld %10s %12d %10.1f %10.0f %10s\n", n, fillS, f.firstScreenMs, f.countMs,
                    qPrintable(f.count), f.rowsReached, f.scrollMs / 1000.0, f.peakMb,
                    f.reachedEnd ? "yes" : "no");
        std::fflush(stdout);
    }
    return 0;
}
