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

#include "data/record_set.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

#include "bench_server.h"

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    int screen = 40;
    bool drop = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows") && i + 1 < args.size())
            rows = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--screen") && i + 1 < args.size())
            screen = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--drop"))
            drop = true;
    }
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
