// Fills a MariaDB database with generated call-log rows spread evenly over
// the year before today (Hangul names, formatted numbers, every column the
// call log shows) and measures the call log window on it: the default search
// (today's calls) from creating the view to its first painted screen and to
// the shown count, and a one-month search by name: the time until its first
// page is shown, the longest time the window stood still meanwhile (no timer
// ran), the time until the count is known and until the newest call is
// current, and the rows found.
//
//   bench_call_log [--sizes 100000,1000000] [--keep]
// Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER, _PASSWORD (default the
// QUORVIC_TEST_DB_* variables of scripts/test), database "qvr_bench_calls",
// made by the bench (one of that name it did not make is refused; --keep
// reuses only its own). A figure that can't be measured fails the bench.

#include "base/clock.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "settings/program_settings.h"
#include "telephony/windows/call_log_window.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <cstdio>

#include "bench_server.h"

using namespace quorvic;

namespace {

using bench::create_database;
using bench::point_program_folder;
using bench::run_client;
using bench::Server;

const QStringList kFamily{"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
const QStringList kGiven{"민", "서", "지", "현", "우", "준", "영", "수", "하", "은"};
const QStringList kSubal{"수신", "걸기", "일반", "수신"};

double peak_mb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QString lit(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool fill_to(QSqlDatabase &db, int target, const QDateTime &end, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM cti")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    int have = q.value(0).toInt();
    QRandomGenerator rng(777 + have);
    const QDateTime start = end.addDays(-365);
    const qint64 span = start.secsTo(end);
    while (have < target) {
        QStringList rows;
        const int n = qMin(2000, target - have);
        for (int i = 0; i < n; ++i) {
            const QDateTime t = start.addSecs(qint64(rng.bounded(quint32(span))));
            const QString cs = t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            const QString ce = t.addSecs(rng.bounded(600)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            const QString name = kFamily.at(rng.bounded(kFamily.size())) + kGiven.at(rng.bounded(kGiven.size()))
                                 + kGiven.at(rng.bounded(kGiven.size()));
            rows << QStringLiteral("(%1,'bench',%2,'통화',%3,%4,'상담원',%5,%6,%7,'한빛협동조합','상담 내용')")
                        .arg(lit(QStringLiteral("b%1").arg(have + i)), lit(kSubal.at((have + i) % 4)),
                             lit(QStringLiteral("010)%1-%2").arg(rng.bounded(1000, 9999)).arg(rng.bounded(1000, 9999))),
                             lit(name), lit(cs), lit(ce), QString::number(rng.bounded(600)));
        }
        if (!q.exec(QStringLiteral("INSERT INTO cti (OID, USERID, SUBAL, GUBUN, TELNO, NAME, DDNAME, CSTIME, CETIME, "
                                   "CTIMES, OFFICE, MEMO1) VALUES ")
                    + rows.join(QLatin1Char(',')))) {
            *error = q.lastError().text();
            return false;
        }
        have += n;
    }
    return true;
}

// The count label shows a number of rows ("읽는 중..." while the first
// rows are read is none).
bool counted(const QLabel *label)
{
    return label->text().contains(QRegularExpression(QStringLiteral("[0-9]")));
}

// Runs the events until done() or the time is up; whether it was done.
bool wait_until(const std::function<bool()> &done, qint64 limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOpt(QStringLiteral("sizes"), QStringLiteral("Row counts, ascending."), QStringLiteral("list"),
                                QStringLiteral("100000,1000000"));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("Keep the rows of an earlier run."));
    parser.addOptions({sizesOpt, keepOpt});
    parser.process(app);

    Server s(QStringLiteral("qvr_bench_calls"));
    const QString bench = QStringLiteral("bench_call_log");
    QString error;
    if (parser.isSet(keepOpt) ? !bench::require_own_database(s, bench, &error)
                              : !create_database(s, bench, QByteArray(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    QTemporaryDir home;
    if (!point_program_folder(home.path(), s)) {
        std::fprintf(stderr, "no program folder\n");
        return 2;
    }

    DataModule dm;
    if (!dm.connectDatabase(false)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(dm.lastConnectError()));
        return 2;
    }
    SessionUser &u = dm.settings().user;
    u.READOK = u.WRITEOK = u.DELETEOK = u.DUTY = 1;
    u.AccessMode = AccessAll;
    const QDateTime now = Clock::now();

    std::printf("%9s %7s | %9s %9s %7s | %9s %9s %9s %9s %9s %9s | %7s\n", "rows", "fill s", "paint ms", "count ms",
                "today", "shown ms", "stall ms", "count ms", "newest ms", "month", "current", "peak MB");
    for (const QString &text : parser.value(sizesOpt).split(QLatin1Char(','))) {
        const int n = text.toInt();
        QElapsedTimer fill;
        fill.start();
        if (!fill_to(dm.db(), n, now, &error)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(error));
            return 2;
        }
        const double fillS = fill.elapsed() / 1000.0;
        dm.settings().seek_cti_startdate = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        save_seek_start_dates(dm.settings());

        QWidget host;
        host.resize(1280, 800);
        auto *layout = new QVBoxLayout(&host);
        auto *count = new QLabel(&host);
        count->setObjectName(QStringLiteral("labTotalcount"));
        QElapsedTimer clock;
        PaintWatch watch;
        watch.clock = &clock;
        clock.start();
        auto *log = new CallLogWindow(&host);
        layout->addWidget(log);
        layout->addWidget(count);
        log->rdgLog()->viewport()->installEventFilter(&watch);
        host.show();
        // A figure whose moment never came is not a figure: the bench fails
        // and says which.
        QStringList unmeasured;
        if (!wait_until([&] { return watch.at >= 0; }, 600000))
            unmeasured << QStringLiteral("today: no painting with rows");
        const qint64 paintMs = watch.at;
        if (!wait_until([&] { return counted(count); }, 600000))
            unmeasured << QStringLiteral("today: no count");
        const qint64 countMs = clock.elapsed();
        const QString today = count->text().trimmed();

        // One month by name.
        count->clear();
        log->findChild<QDateTimeEdit *>(QStringLiteral("dtpStart"))->setDateTime(now.addMonths(-1));
        log->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("김민"));
        // The window answers as long as its timers run: the longest gap
        // between the ticks of a 5 ms timer is how long it stood still.
        QElapsedTimer tick;
        qint64 stallMs = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stallMs = qMax(stallMs, tick.restart());
        });
        QElapsedTimer search;
        search.start();
        tick.start();
        ticker.start();
        log->bcmdSeekClick();
        const qint64 shownMs = search.elapsed();
        if (!wait_until([&] { return counted(count); }, 600000))
            unmeasured << QStringLiteral("month by name: no count");
        const qint64 monthCountMs = search.elapsed();
        RecordSet *rs = log->fqrLog();
        // In ascending order the newest call becomes current once the keys are in.
        // The newest call current (none when the month found no call).
        if (!wait_until(
                [&] {
                    if (rs->rowCount() == 0)
                        return counted(count);
                    return rs->currentRow() == (log->descending() ? 0 : rs->rowCount() - 1);
                },
                600000))
            unmeasured << QStringLiteral("month by name: the newest call never became current");
        const qint64 newestMs = search.elapsed();
        ticker.stop();
        stallMs = qMax(stallMs, tick.elapsed());
        const QString current = rs->currentRow() >= 0 ? rs->text(QStringLiteral("CSTIME")).left(10) : QString("-");
        std::printf("%9d %7.1f | %9lld %9lld %7s | %9lld %9lld %9lld %9lld %9s %9s | %7.0f\n", n, fillS, paintMs,
                    countMs, qPrintable(today), shownMs, stallMs, monthCountMs, newestMs, qPrintable(count->text().trimmed()),
                    qPrintable(current), peak_mb());
        std::fflush(stdout);
        if (!unmeasured.isEmpty()) {
            std::fprintf(stderr, "bench_call_log: %d rows: could not measure: %s\n", n,
                         qPrintable(unmeasured.join(QStringLiteral("; "))));
            return 1;
        }
    }
    return 0;
}
