// Browsing a large member list through the record set: generates N members
// (Hangul names, quotes, formatted and bare phones, every column filled) in a
// database of their own, then measures for the name order and an unindexed
// order: the first screen, the whole count, Ctrl+End, a thumb drag to 73 %,
// page down there, and the peak memory after visiting the end and the middle.
//
//   bench_record_set [--rows N] [--screen ROWS] [--drop]
// The server is taken from QUORVIC_BENCH_DB_HOST/PORT/USER/PASSWORD, else from
// the test variables (QUORVIC_TEST_DB_*). The database quorvic_bench_N is
// made by the bench and reused when it holds N members already (one of that
// name that the bench did not make is refused); --drop removes it at the end.
//
//   bench_record_set --saves N [--delay MS] [--rounds R] [--baseline PATH]...
// Saves of members through the record set on a link with MS added to every
// round trip (30 unless given; a relay on the loopback, half each way), in a
// database of its own (quorvic_bench_saves, made anew and dropped at the
// end): a new member in a list that saved before, an edit there, and an edit
// in a set opened on the member (the set's first save); the time of each
// save (median and 95th percentile of N) and its round trips. Each
// --baseline is another build of this bench (an older program) run in turns
// with this one, R rounds of N/R saves each, so that both meet the same
// machine and server; its figures are printed beside.

#include "data/record_set.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#include "bench_server.h"
#include "command_relay.h"

using quorvic::RecordSet;

namespace {

QString env(const char *bench, const char *test, const QString &fallback)
{
    const QString b = qEnvironmentVariable(bench);
    if (!b.isEmpty())
        return b;
    const QString t = qEnvironmentVariable(test);
    return t.isEmpty() ? fallback : t;
}

long peak_kb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

bool exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Members seq first..last: every column filled; names are three Hangul
// syllables, every 97th with a quote; phones alternate formatted and bare.
QString member_rows(int first, int last)
{
    return QStringLiteral(
               "INSERT INTO addr (OID, USERID, OFFICEID, USERLV, SELEC, NAME, SEX, BIRTHDAY, AGE, HPHONE, TEL1, TEL2, "
               "TEL3, FAX2, OFFICE, OFFICEOID, OFFICEREG, BRANCH, DUTY, ADDR, EMAIL, HPAGE, SDPATH, SDSTEP, SDUSER, "
               "MEMO, PICPATH, DDNAME, SOSOCK, DDID, AGREEMENT1, AGREEMENT2, IPIN, EDATE, WDATE, ADDRETC, ZIP1, ZIP2, "
               "PRN_ADR, JONCHING, ADD11, ADD12, ADD21, ADD22, NAMECODE, CONCERN1, CONCERN2, JUMINNO, MARRYDAY, "
               "BIRTHCHK, UPMOO, TEL301, SEEKSTR, EXTSTR1, EXTSTR2, EXTSTR3, EXTSTR4, EXTSTR5, EXT1, EXT2, PICTURE) "
               "SELECT CONCAT('b', LPAD(seq, 12, '0')), 'user1', 'off1', '5', IF(seq % 10 = 0, '√', ''), "
               "CONCAT(IF(seq % 97 = 0, 'O''', ''), ELT(1 + seq % 20, '김','이','박','최','정','강','조','윤','장',"
               "'임','한','오','서','신','권','황','안','송','류','홍'), "
               "CONVERT(CHAR(44032 + (seq * 7919) % 11172 USING ucs2) USING utf8mb4), "
               "CONVERT(CHAR(44032 + (seq * 104729) % 11172 USING ucs2) USING utf8mb4)), "
               "IF(seq % 2, '남', '여'), DATE_FORMAT(DATE '1950-01-01' + INTERVAL (seq * 37) % 20000 DAY, '%Y-%m-%d'), "
               "20 + seq % 60, "
               "IF(seq % 2, CONCAT('010-', LPAD((seq * 31) % 10000, 4, '0'), '-', LPAD(seq % 10000, 4, '0')), "
               "CONCAT('010', LPAD((seq * 31) % 10000, 4, '0'), LPAD(seq % 10000, 4, '0'))), "
               "CONCAT('02-', LPAD((seq * 17) % 10000, 4, '0'), '-', LPAD(seq % 10000, 4, '0')), '031-123-4567', "
               "'0311234567', '02-555-1234', "
               "CONCAT(ELT(1 + seq % 5, '행복', '희망', '\"나눔\"', '함께', '살림'), ' 협동조합 ', seq % 5000), "
               "CONCAT('o', seq % 5000), '123-45-67890', '본점', ELT(1 + seq % 4, '이사장', '조합원', '이사', '감사'), "
               "CONCAT('서울특별시 ', ELT(1 + seq % 5, '강남구', '마포구', '종로구', '노원구', '송파구'), ' 테헤란로 ', "
               "seq % 500, '길 ', seq % 97, '-', seq % 13), "
               "CONCAT('member', seq, '@example.org'), 'https://coop.example.org/', "
               "ELT(1 + seq % 3, '전화', '방문', '메일'), '1단계', ELT(1 + seq % 3, '본인', '가족', '기관'), "
               "CONCAT('상담 메모 ', (seq * 7919) % 1000003, ': 설립 절차와 정관 작성에 관한 문의. ''따옴표'' 포함, 100% 확인'), "
               "'', ELT(1 + seq % 6, '김상담', '이상담', '박상담', '최상담', '정상담', '강상담'), "
               "ELT(1 + seq % 3, '상담팀', '교육팀', '지원팀'), 'dd1', IF(seq % 3, 'T', 'F'), 'F', '', "
               "DATE_FORMAT(DATE '2020-01-01' + INTERVAL seq % 2500 DAY, '%Y-%m-%d'), "
               "DATE_FORMAT(DATE '2015-01-01' + INTERVAL seq % 3000 DAY, '%Y-%m-%d'), '3층 301호', "
               "LPAD(seq % 100000, 5, '0'), '', '집', '조합원', '서울특별시 강남구', '테헤란로 1', '경기도 성남시', "
               "'분당구 판교로 2', CONCAT('N', seq % 1000), '교육', '컨설팅', '', '', '', '협동조합 운영', '', '', "
               "'확장1', '확장2', '확장3', '확장4', '확장5', 'e1', 'e2', '' FROM seq_%1_to_%2")
        .arg(first)
        .arg(last);
}

struct Server
{
    QString host, user, password;
    int port = 0;
};

// Reads the cells of `screen` rows from `top` as a grid would paint them.
void show_rows(RecordSet &rs, int top, int screen)
{
    const int cols = rs.fieldCount();
    for (int r = top; r < qMin(top + screen, rs.rowCount()); ++r)
        for (int c = 0; c < cols; ++c)
            (void)rs.value(r, c);
}

double ms(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

void measure(QSqlDatabase &db, const QString &title, const QString &sql, int screen)
{
    RecordSet rs(db);
    rs.setTable(QStringLiteral("addr"));
    rs.setKeyColumn(QStringLiteral("ID"));
    QElapsedTimer t;
    t.start();
    if (!rs.open(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(rs.lastError()));
        return;
    }
    show_rows(rs, 0, screen);
    const double first = ms(t);
    const int total = rs.totalCount();
    const double count = ms(t);
#ifndef QUORVIC_BENCH_LEGACY
    // The keys of the whole result (read aside while the first screen shows).
    rs.fetchAll();
#endif
    const double keys = ms(t);
    rs.last();
    show_rows(rs, qMax(0, rs.rowCount() - screen), screen);
    const double end = ms(t);
    const int at73 = int(qint64(rs.rowCount()) * 73 / 100);
    show_rows(rs, at73, screen);
    const double thumb = ms(t);
    show_rows(rs, at73 + screen, screen);
    const double pageDown = ms(t);
    // Page down through a stretch in the middle: the slowest page counts.
    double worstPage = 0;
    const int middle = rs.rowCount() / 2;
    for (int p = 0; p < 20; ++p) {
        show_rows(rs, middle + p * screen, screen);
        worstPage = qMax(worstPage, ms(t));
    }
#ifdef QUORVIC_BENCH_LEGACY
    const int held = rs.rowCount(); // a set that holds every row it read
#else
    const int held = rs.heldRowCount();
#endif
    std::printf("%-22s rows %8d  first screen %8.1f ms  count %8.1f ms  keys in %8.1f ms  Ctrl+End %8.1f ms  "
                "thumb 73%% %8.1f ms  page down %6.1f ms (worst of 20: %6.1f)  held rows %7d  peak %6ld MB\n",
                qPrintable(title), total, first, count, keys, end, thumb, pageDown, worstPage, held,
                peak_kb() / 1024);
    std::fflush(stdout);
}

// The saves: what each one measured.
struct Save
{
    QString line;
    double ms = 0;
    int roundTrips = 0;
};

const QString kSavesDatabase = QStringLiteral("quorvic_bench_saves");
const QString kSavesBench = QStringLiteral("bench_record_set");
const QStringList kSaveLines{QStringLiteral("new member in a list"), QStringLiteral("edit in a list"),
                             QStringLiteral("edit, the set's first save")};

// A member set on `db` as the lists keep one: keyed by the server's ID,
// every write allowed.
void member_set(RecordSet &rs)
{
    rs.allowWritesWithoutUserScope();
    rs.setTable(QStringLiteral("addr"));
    rs.setKeyColumn(QStringLiteral("ID"));
}

// One post, timed and counted; false (said) when it failed.
bool timed_post(RecordSet &rs, bench::CommandRelay &relay, const QString &line, QList<Save> &out)
{
    // Reads aside of the set (its keys) are done first: they are not the save's.
    if (!rs.fetchAll()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(line), qPrintable(rs.lastError()));
        return false;
    }
    relay.reset();
    QElapsedTimer t;
    t.start();
    const bool ok = rs.post();
    const double ms = t.nsecsElapsed() / 1e6;
    if (!ok) {
        std::fprintf(stderr, "%s not saved: %s\n", qPrintable(line), qPrintable(rs.lastError()));
        return false;
    }
    out << Save{line, ms, relay.counts().answered};
    return true;
}

// `count` saves of each line on a link through a relay that adds `delayMs`
// to every round trip; members named by `tag`, which no other batch uses.
bool measure_saves(const bench::Server &s, int count, int delayMs, const QString &tag, QList<Save> &out)
{
    bench::CommandRelay relay(delayMs);
    const quint16 port = relay.listen(s.host, quint16(s.port.toInt()));
    if (port == 0) {
        std::fprintf(stderr, "the relay did not listen\n");
        return false;
    }
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("saves"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(s.database);
        if (!db.open()) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(db.lastError().text()));
            return false;
        }
        const QString name = QStringLiteral("저장 %1").arg(tag);
        RecordSet list(db);
        member_set(list);
        ok = list.open(QStringLiteral("SELECT * FROM addr WHERE NAME LIKE ? ORDER BY ID"), {name + QLatin1Char('%')});
        // The list has saved once before what is measured.
        for (int i = 0; ok && i <= count; ++i) {
            ok = list.append() && list.setValue(QStringLiteral("OID"), QStringLiteral("%1:%2").arg(tag).arg(i))
                 && list.setValue(QStringLiteral("NAME"), QStringLiteral("%1 %2").arg(name).arg(i))
                 && list.setValue(QStringLiteral("HPHONE"), QStringLiteral("010)%1-5678").arg(1000 + i))
                 && list.setValue(QStringLiteral("ADDR"), QStringLiteral("서울특별시 마포구 \"협동\" 길 %1").arg(i));
            QList<Save> first;
            ok = ok && timed_post(list, relay, kSaveLines.at(0), i == 0 ? first : out);
            ok = ok && list.edit()
                 && list.setValue(QStringLiteral("MEMO"), QStringLiteral("상담 메모 '%1' 100% 확인").arg(i));
            ok = ok && timed_post(list, relay, kSaveLines.at(1), i == 0 ? first : out);
            if (!ok || i == 0)
                continue;
            RecordSet one(db);
            member_set(one);
            ok = one.open(QStringLiteral("SELECT * FROM addr WHERE ID = ?"), {list.value(QStringLiteral("ID"))})
                 && one.edit() && one.setValue(QStringLiteral("EMAIL"), QStringLiteral("m%1@example.org").arg(i))
                 && timed_post(one, relay, kSaveLines.at(2), out);
        }
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(list.lastError()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saves"));
    return ok;
}

double percentile(QList<double> v, int p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const qsizetype rank = qMax<qsizetype>(1, (p * v.size() + 99) / 100);
    return v.at(rank - 1);
}

// The saves of the bench's own program, and of each baseline by turns.
int run_saves(const QStringList &args, int count, int delayMs, int rounds, const QStringList &baselines,
              bool child)
{
    const bench::Server s(kSavesDatabase);
    QString error;
    if (child) {
        // The baseline's turn: the database is its parent's.
        if (!bench::require_own_database(s, kSavesBench, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        QList<Save> saves;
        if (!measure_saves(s, count, delayMs, args.value(args.indexOf(QStringLiteral("--tag")) + 1), saves))
            return 1;
        for (const Save &save : saves)
            std::printf("save\t%s\t%.3f\t%d\n", qPrintable(save.line), save.ms, save.roundTrips);
        return 0;
    }
    if (!bench::create_database(s, kSavesBench, QByteArray(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    const QStringList programs = QStringList{QStringLiteral("this build")} + baselines;
    QMap<QString, QList<Save>> saves; // by program
    const int perRound = qMax(1, count / qMax(1, rounds));
    int status = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        // By turns, the one that went first in the last round last.
        for (int k = 0; k < programs.size() && status == 0; ++k) {
            const int p = (k + round) % programs.size();
            const QString tag = QStringLiteral("b%1_%2").arg(round).arg(p);
            if (p == 0) {
                if (!measure_saves(s, perRound, delayMs, tag, saves[programs.at(0)]))
                    status = 1;
                continue;
            }
            QProcess baseline;
            baseline.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            baseline.start(programs.at(p), {QStringLiteral("--saves-child"), QString::number(perRound),
                                            QStringLiteral("--delay"), QString::number(delayMs),
                                            QStringLiteral("--tag"), tag});
            if (!baseline.waitForFinished(-1) || baseline.exitStatus() != QProcess::NormalExit
                || baseline.exitCode() != 0) {
                std::fprintf(stderr, "the baseline %s failed\n", qPrintable(programs.at(p)));
                status = 1;
                continue;
            }
            for (const QByteArray &line : baseline.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> f = line.split('\t');
                if (f.size() == 4 && f.at(0) == "save")
                    saves[programs.at(p)] << Save{QString::fromUtf8(f.at(1)), f.at(2).toDouble(), f.at(3).toInt()};
            }
        }
    }
    std::printf("saves on a link with %d ms added to every round trip, %d rounds of %d saves a line each\n",
                delayMs, rounds, perRound);
    std::printf("%-12s %-28s %10s %10s %12s %6s\n", "program", "save", "median ms", "p95 ms", "round trips", "saves");
    for (int p = 0; p < programs.size(); ++p) {
        const QString label = p == 0 ? programs.at(0) : QStringLiteral("baseline %1").arg(p);
        if (p > 0)
            std::printf("%s: %s\n", qPrintable(label), qPrintable(QFileInfo(programs.at(p)).absoluteFilePath()));
        for (const QString &line : kSaveLines) {
            QList<double> ms;
            QList<int> trips;
            for (const Save &save : saves.value(programs.at(p)))
                if (save.line == line) {
                    ms << save.ms;
                    trips << save.roundTrips;
                }
            if (ms.isEmpty()) {
                std::printf("%-12s %-28s measured nothing\n", qPrintable(label), qPrintable(line));
                status = 1;
                continue;
            }
            const auto [least, most] = std::minmax_element(trips.cbegin(), trips.cend());
            const QString tripText = *least == *most ? QString::number(*least)
                                                     : QStringLiteral("%1-%2").arg(*least).arg(*most);
            std::printf("%-12s %-28s %10.1f %10.1f %12s %6lld\n", qPrintable(label), qPrintable(line),
                        percentile(ms, 50), percentile(ms, 95), qPrintable(tripText), qlonglong(ms.size()));
        }
    }
    std::fflush(stdout);
    if (!bench::drop_own_database(s, kSavesBench, &error)) {
        std::fprintf(stderr, "the database was not dropped: %s\n", qPrintable(error));
        return 2;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    int screen = 40;
    bool drop = false;
    int saves = 0;
    bool savesChild = false;
    int delayMs = 30;
    int rounds = 5;
    QStringList baselines;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows") && i + 1 < args.size())
            rows = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--screen") && i + 1 < args.size())
            screen = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--drop"))
            drop = true;
        else if ((args.at(i) == QLatin1String("--saves") || args.at(i) == QLatin1String("--saves-child"))
                 && i + 1 < args.size()) {
            savesChild = args.at(i) == QLatin1String("--saves-child");
            saves = args.at(++i).toInt();
        } else if (args.at(i) == QLatin1String("--delay") && i + 1 < args.size())
            delayMs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--baseline") && i + 1 < args.size())
            baselines << args.at(++i);
    }
    if (saves > 0)
        return run_saves(args, saves, delayMs, rounds, baselines, savesChild);
    Server s;
    s.host = env("QUORVIC_BENCH_DB_HOST", "QUORVIC_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    s.port = env("QUORVIC_BENCH_DB_PORT", "QUORVIC_TEST_DB_PORT", QStringLiteral("3306")).toInt();
    s.user = env("QUORVIC_BENCH_DB_USER", "QUORVIC_TEST_DB_USER", QStringLiteral("root"));
    s.password = env("QUORVIC_BENCH_DB_PASSWORD", "QUORVIC_TEST_DB_PASSWORD", QString());
    const QString database = QStringLiteral("quorvic_bench_%1").arg(rows);

    // Only a database of the bench's own making is filled, emptied or
    // dropped: one of that name that it did not make is refused.
    const bench::Server own(database);
    const QString bench = QStringLiteral("bench_record_set");
    QString error;
    const bench::Owner owner = bench::owner_of(own, bench, &error);
    if (owner == bench::Owner::NotAsked) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(error));
        return 2;
    }
    if (owner == bench::Owner::Other) {
        std::fprintf(stderr, "%s\n", qPrintable(bench::refusal(own, bench)));
        return 2;
    }
    const int have = owner == bench::Owner::ThisBench
                         ? bench::client_value(own, database, QStringLiteral("SELECT COUNT(*) FROM addr")).toInt()
                         : -1;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench"));
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(database);
    if (have != rows) {
        QElapsedTimer t;
        t.start();
        std::printf("generating %d members in %s ...\n", rows, qPrintable(database));
        std::fflush(stdout);
        if (!bench::create_database(own, bench, QByteArray(), &error)) {
            std::fprintf(stderr, "database: %s\n", qPrintable(error));
            return 2;
        }
        if (!db.open()) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(db.lastError().text()));
            return 2;
        }
        for (int first = 1; first <= rows; first += 100000)
            if (!exec(db, member_rows(first, qMin(rows, first + 99999))))
                return 2;
        exec(db, QStringLiteral("ANALYZE TABLE addr"));
        std::printf("generated in %.1f s\n", t.elapsed() / 1000.0);
    } else if (!db.open()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(db.lastError().text()));
        return 2;
    }
    measure(db, QStringLiteral("ORDER BY NAME, ID"), QStringLiteral("SELECT * FROM addr ORDER BY NAME, ID"), screen);
    measure(db, QStringLiteral("ORDER BY NAME DESC"), QStringLiteral("SELECT * FROM addr ORDER BY NAME DESC"), screen);
    measure(db, QStringLiteral("ORDER BY MEMO (no index)"), QStringLiteral("SELECT * FROM addr ORDER BY MEMO"), screen);
    db.close();
    if (drop && !bench::drop_own_database(own, bench, &error)) {
        std::fprintf(stderr, "the database was not dropped: %s\n", qPrintable(error));
        return 2;
    }
    return 0;
}
