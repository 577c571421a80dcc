// Fills a MariaDB database with generated members (Hangul names, formatted
// phones, every column of addr that the list shows) and measures the member
// list on it as the user sees it, in the program's own main window (every
// part of the program registered, the list opened by the window's first
// showing): the first painted screen of "전체자료" with rows, the record count, the
// keys of the whole list (beside the plain mariadb client reading the same
// keys), what the viewport shows after Ctrl+End and after a thumb drag to
// 73 % (the rows on screen, not the current row), the same right after
// opening again while the keys are still read, a thumb drag to 73 % released
// as soon as the first rows show, refresh() on a middle row, "등록" on a list just
// opened, a repaint of rows read beside one of rows whose read failed (the
// member table renamed away meanwhile), the record editor's duplicate
// checks, the first rows on screen
// after a click on "전체자료" and Enter in the quick searches, with the
// longest a mouse moving over the rows waited for the window meanwhile (the
// pointer moved every 4 ms through XTest, see hover_probe.h), the thumb
// dragged with the display's pointer and let go 100, 200 and 300 ms after the
// click (the thumb checked against the pointer, the rows and marks), and the
// program's memory (RSS) after its
// first screen and after each of five reopens. "stall" elsewhere is the
// longest time the window's thread did not run its timers. The window
// opens on a display: the one DISPLAY names, else a virtual display (Xvfb)
// of the bench's own; QT_QPA_PLATFORM=offscreen measures without one.
//
//   bench_member_list [--sizes 10000,100000,1000000] [--keep]
// Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER, _PASSWORD (default the
// QUORVIC_TEST_DB_* variables of scripts/test), database "qvr_bench_members",
// made by the bench (a database of that name it did not make is refused;
// --keep reuses only one it made). A line that cannot measure what it names
// says so, and the bench then ends with status 1.

#include "app/program_parts.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/member_summary.h"
#include "data/record_set.h"
#include "members/member_query.h"
#include "members/windows/member_list.h"
#include "members/windows/record_editor.h"
#include "shell/main_window.h"
#include "shell/maintenance/update_check.h"
#include "widgets/data_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench_display.h"
#include "hover_probe.h"
#include "bench_server.h"

using namespace quorvic;

namespace {

using bench::create_database;
using bench::point_program_folder;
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

class PaintWatch : public QObject
{
public:
    qint64 at = -1;
    QElapsedTimer *clock = nullptr;
    const QAbstractItemModel *model = nullptr; // the first painting with rows counts
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && at < 0 && (!model || model->rowCount() > 0))
            at = clock->elapsed();
        return QObject::eventFilter(o, e);
    }
};

// The longest the GUI thread went without running its timers: a 5 ms timer
// notes the gaps between its turns (a call that blocks shows as one gap).
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        reset();
    }
    void reset()
    {
        m_clock.start();
        m_last = 0;
        m_worst = 0;
    }
    // The worst gap since reset, the time up to now included.
    qint64 worst()
    {
        tick();
        return m_worst;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_worst = qMax(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Runs the event loop until the condition holds or the time is up; the
// milliseconds it took, -1 when it never held. The window's thread sleeps
// between events as in the program (a 1 ms tick looks at the condition):
// a loop that spun would take a core from the server and the reads aside.
qint64 wait_for(const std::function<bool()> &condition, qint64 limitMs = 120000)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (!condition()) {
        if (t.elapsed() > limitMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return t.elapsed();
}

// The last row whose cells the viewport shows.
int last_shown_row(const QTableView *view)
{
    for (int y = view->viewport()->height() - 1; y >= 0; --y)
        if (view->rowAt(y) >= 0)
            return view->rowAt(y);
    return -1;
}

QString shown_name(DataGrid *grid, int row)
{
    return grid->model()->index(row, grid->columnOfField(QStringLiteral("NAME"))).data().toString();
}

// The NAME at a place of the list's statement, as the server orders it.
QString name_at(RecordSet *rs, int row)
{
    // Only the name after the statement's FROM: an index-only scan to the place.
    const QString sql = rs->statement();
    const qsizetype from = sql.indexOf(QStringLiteral("\r\nFROM "));
    QSqlQuery q(rs->database());
    if (from < 0 || !q.exec(QStringLiteral("SELECT NAME") + sql.mid(from) + QStringLiteral(" LIMIT %1, 1").arg(row))
        || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// The screens the viewport painted after an action: when, of which
// statement, and the row and name at its top.
class ScreenLog : public QObject
{
public:
    struct Screen
    {
        qint64 ms;
        QString statement;
        int top;
        QString name;
    };
    DataGrid *grid = nullptr;
    RecordSet *rs = nullptr;
    QElapsedTimer clock;
    QList<Screen> screens;
    bool on = false;

    void start()
    {
        screens.clear();
        on = true;
        clock.start();
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (on && e->type() == QEvent::Paint && grid->model()->rowCount() > 0) {
            const int top = grid->rowAt(0);
            screens.append({clock.elapsed(), rs->statement(), top, top >= 0 ? shown_name(grid, top) : QString()});
        }
        return QObject::eventFilter(o, e);
    }
    // The first painting of the statement's first rows, right (ms), or -1.
    qint64 firstRight(const QString &statement, const QString &firstName) const
    {
        for (const Screen &s : screens)
            if (s.statement == statement && s.top == 0 && s.name == firstName)
                return s.ms;
        return -1;
    }
};

// A QScrollBar's style option (the geometry of its thumb and groove).
struct ScrollBarOption : QScrollBar
{
    static QStyleOptionSlider of(const QScrollBar *bar)
    {
        QStyleOptionSlider opt;
        static_cast<const ScrollBarOption *>(bar)->initStyleOption(&opt);
        return opt;
    }
};

QRect bar_part(const QScrollBar *bar, QStyle::SubControl part)
{
    const QStyleOptionSlider opt = ScrollBarOption::of(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

QString median_range(QList<qint64> ms)
{
    if (ms.isEmpty())
        return QStringLiteral("-");
    std::sort(ms.begin(), ms.end());
    QStringList all;
    for (qint64 v : std::as_const(ms))
        all << (v < 0 ? QStringLiteral("never") : QString::number(v));
    return QStringLiteral("median %1 (%2)").arg(ms.at(ms.size() / 2)).arg(all.join(QStringLiteral(", ")));
}

// The whole run of the plain mariadb client over a statement (its start and
// connect included), its rows written to nowhere; -1 when it failed.
qint64 plain_client_ms(const Server &s, const QString &sql)
{
    QProcess p;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-h"), s.host, QStringLiteral("-P"), s.port,
                     QStringLiteral("-u"), s.user, s.database, QStringLiteral("-e"), sql};
    if (!s.password.isEmpty())
        args << QStringLiteral("-p") + s.password;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return t.elapsed();
}

void line(const char *what, const QString &figures)
{
    std::printf("  %-44s %s\n", what, qPrintable(figures));
    std::fflush(stdout);
}

// The lines that could not measure what they name: the bench fails with
// them (exit status 1), and says which.
QStringList g_unmeasured;

void unmeasured(const QString &what, const QString &why)
{
    const QString text = what + QStringLiteral(": ") + why;
    g_unmeasured << text;
    std::printf("  CANNOT MEASURE %s\n", qPrintable(text));
    std::fflush(stdout);
}

// A time that a wait gave (-1: what it waited for never came).
qint64 need(const char *what, qint64 ms, const char *waitedFor)
{
    if (ms < 0)
        unmeasured(QString::fromUtf8(what), QStringLiteral("%1 never came").arg(QString::fromUtf8(waitedFor)));
    return ms;
}

void measure(const Server &server)
{
    StallWatch stall;
    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    // The program's main window: its first showing loads the settings, runs
    // every part's steps and opens the member list in its view panel.
    MainWindow window;
    window.setCloseWithoutAsking(true);
    MemberList *list = nullptr;
    QObject::connect(&window, &MainWindow::firstShown, [&] {
        if (DataModule *dm = DataModule::instance())
            list = qobject_cast<MemberList *>(dm->forms().frmListdata.data());
        if (list) {
            watch.model = list->grid()->model();
            list->grid()->viewport()->installEventFilter(&watch);
        }
    });
    auto *count = window.findChild<QLabel *>(QStringLiteral("labTotalcount"));
    clock.start();
    stall.reset();
    window.show();
    if (!list || !count) {
        unmeasured(QStringLiteral("every line"), QStringLiteral("the main window opened no member list"));
        return;
    }
    RecordSet *rs = list->records();
    DataGrid *grid = list->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    // The key read begins once the first page is in: its start is noted
    // at the first turn of the event loop that finds it under way.
    const bool keysAtShow = rs->areKeysPending();
    qint64 keysStarted = -1;
    auto noteKeys = [&] {
        if (keysStarted < 0 && rs->areKeysPending())
            keysStarted = clock.elapsed();
    };
    need("open: first screen", wait_for([&] {
        noteKeys();
        return watch.at >= 0;
    }), "a painting with rows");
    const qint64 openStall = stall.worst();
    const double firstScreenMb = current_mb();
    // A number: "읽는 중..." while the first rows are read is none.
    need("open: count", wait_for([&] {
        noteKeys();
        return count->text().contains(QRegularExpression(QStringLiteral("[0-9]")));
    }), "the record count");
    const qint64 countMs = clock.elapsed();
    need("open: keys in", wait_for([&] {
        noteKeys();
        return keysStarted >= 0 && !rs->areKeysPending();
    }), "the keys");
    const qint64 keysMs = clock.elapsed();
    line("open: first screen / count / keys in (ms)",
         QStringLiteral("%1 / %2 (%3) / %4").arg(watch.at).arg(countMs).arg(count->text().trimmed()).arg(keysMs));
    line("open: worst GUI stall (ms)", QString::number(openStall));
    line("RSS at the first screen / keys in (MB)",
         QStringLiteral("%1 / %2").arg(firstScreenMb, 0, 'f', 0).arg(current_mb(), 0, 'f', 0));
    // The record set's key read, from its start to its keys taken, beside
    // the plain client's run of the very statement it read them with.
    const char *keyRead = "key read: plain client / record set (ms)";
    const QString keySql = rs->keyStatement();
    if (keySql.isEmpty() || !rs->binds().isEmpty() || keysAtShow || keysStarted < 0) {
        unmeasured(QString::fromUtf8(keyRead),
                   keySql.isEmpty()           ? QStringLiteral("the list was not read by key")
                   : !rs->binds().isEmpty()   ? QStringLiteral("the key statement has binds the plain client can't take")
                                              : QStringLiteral("the key read's start was not seen"));
    } else {
        const qint64 plain = need(keyRead, plain_client_ms(server, keySql), "the plain client's end");
        line(keyRead, QStringLiteral("%1 / %2 (%3)").arg(plain).arg(keysMs - keysStarted).arg(keySql.simplified()));
    }

    const int rows = rs->rowCount();
    const QString lastName = name_at(rs, rows - 1);
    const int at73 = int(qint64(rows) * 73 / 100);
    // A jump: how long until the viewport shows the rows asked for (named),
    // and the worst stall meanwhile.
    auto ctrlEnd = [&](const char *what) {
        grid->setFocus();
        stall.reset();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        // The last member at the bottom of the screen, then at its place
        // in the whole list (the rows before it counted).
        const qint64 shown = need(what, wait_for([&] { return shown_name(grid, last_shown_row(grid)) == lastName; }, 60000),
                                  "the last member on screen");
        const qint64 ms = need(what, wait_for([&] {
            const int row = last_shown_row(grid);
            return row == rs->rowCount() - 1 && rs->rowCount() >= rows && !shown_name(grid, row).isEmpty();
        }, 60000), "the last row at its place");
        const int row = last_shown_row(grid);
        line(what, QStringLiteral("last member shown %1 ms, at its place %2 ms, stall %3 ms, last row shown %4 (%5), "
                                  "end: %6")
                       .arg(shown)
                       .arg(shown + ms)
                       .arg(stall.worst())
                       .arg(row)
                       .arg(shown_name(grid, row))
                       .arg(row == rows - 1 && shown_name(grid, row) == lastName ? QStringLiteral("yes")
                                                                                 : QStringLiteral("no")));
    };
    // The thumb dragged to 73 % of its track and released there.
    auto dragThumbTo73 = [&] {
        bar->setSliderDown(true);
        bar->setSliderPosition(int(qint64(bar->maximum()) * 73 / 100));
        bar->setSliderDown(false);
    };
    auto thumb73 = [&](const char *what) {
        wait_for([&] { return bar->maximum() >= (rows - 60) * grid->rowHeight(0); });
        stall.reset();
        dragThumbTo73();
        const qint64 ms = need(what, wait_for([&] {
            const int top = grid->rowAt(0);
            return top >= 0 && !shown_name(grid, top).isEmpty();
        }, 60000), "rows on screen");
        const int top = grid->rowAt(0);
        const bool near = qAbs(top - at73) <= 60;
        line(what, QStringLiteral("%1 ms, stall %2 ms, first row shown %3 (%4), middle: %5")
                       .arg(ms)
                       .arg(stall.worst())
                       .arg(top)
                       .arg(shown_name(grid, top))
                       .arg(near && shown_name(grid, top) == name_at(rs, top) ? QStringLiteral("yes")
                                                                               : QStringLiteral("no")));
    };
    ctrlEnd("Ctrl+End, keys in");
    thumb73("thumb to 73 %, keys in");

    // A middle row, refreshed: the same member stays current.
    rs->setCurrentRow(rows / 2);
    const QString key = rs->rowKey(rows / 2);
    stall.reset();
    QElapsedTimer t;
    t.start();
    rs->refresh();
    const qint64 call = t.elapsed();
    const qint64 placed = need("refresh() on the middle row", wait_for([&] { return !rs->areKeysPending(); }), "the new keys");
    line("refresh() on the middle row",
         QStringLiteral("call %1 ms, new keys in %2 ms, stall %3 ms, same member: %4")
             .arg(call)
             .arg(placed)
             .arg(stall.worst())
             .arg(rs->rowKey(rs->currentRow()) == key ? QStringLiteral("yes") : QStringLiteral("no")));

    // A repaint of rows read, beside one of rows whose read failed (the
    // member table renamed away while the view goes there, and back after):
    // the second should cost about the first, and build no key list.
    {
        auto repaintMs = [&] {
            QElapsedTimer took;
            took.start();
            for (int i = 0; i < 20; ++i)
                grid->viewport()->repaint();
            return took.elapsed() / 20.0;
        };
        const char *what = "repaint: rows read / rows whose read failed (ms)";
        grid->scrollTo(grid->model()->index(rows / 3, 0), QAbstractItemView::PositionAtTop);
        need(what, wait_for([&] { return !shown_name(grid, grid->rowAt(0)).isEmpty(); }), "the rows read");
        const double readMs = repaintMs();
        QSqlQuery q(rs->database());
        if (!q.exec(QStringLiteral("RENAME TABLE addr TO addr_away"))) {
            unmeasured(QString::fromUtf8(what), q.lastError().text());
        } else {
            grid->scrollTo(grid->model()->index(rows * 2 / 3, 0), QAbstractItemView::PositionAtTop);
            grid->viewport()->repaint();
            const bool failed = rs->rowReadsFailed() && shown_name(grid, grid->rowAt(0)).isEmpty();
            const qint64 lists = rs->keyListsBuilt();
            const double failedMs = repaintMs();
            const qint64 built = rs->keyListsBuilt() - lists;
            if (!q.exec(QStringLiteral("RENAME TABLE addr_away TO addr"))) {
                std::fprintf(stderr, "bench_member_list: the member table stays renamed: %s\n",
                             qPrintable(q.lastError().text()));
                std::exit(2);
            }
            if (!failed)
                unmeasured(QString::fromUtf8(what), QStringLiteral("the read did not fail"));
            else
                line(what, QStringLiteral("%1 / %2, key lists built over the failed rows' repaints: %3")
                               .arg(readMs, 0, 'f', 1)
                               .arg(failedMs, 0, 'f', 1)
                               .arg(built));
        }
    }

    // Open again and jump at once (within the first 100 ms).
    stall.reset();
    t.restart();
    list->openMembers();
    const qint64 reopenCall = t.elapsed();
    const bool pendingAtJump = rs->areKeysPending();
    ctrlEnd(pendingAtJump ? "reopen, Ctrl+End at once (keys pending)" : "reopen, Ctrl+End at once (keys in)");
    line("  reopen call (ms)", QString::number(reopenCall));
    // Open again and drag the thumb to 73 % of its track as soon as the
    // first rows show (before the keys are in): once they are, the viewport
    // should show the rows at 73 % of the list.
    {
        list->openMembers();
        wait_for([&] { return grid->model()->rowCount() > 0 && bar->maximum() > 0; }, 60000);
        const bool countKnown = rs->isCountKnown();
        const int readAtDrag = rs->rowCount();
        // A track of the rows read so far places the thumb less finely:
        // 1 % of the list is a pixel or so of the whole track.
        const int near73 = countKnown ? 60 : qMax(60, rows / 100);
        stall.reset();
        dragThumbTo73();
        const qint64 middle = wait_for([&] {
            const int top = grid->rowAt(0);
            return qAbs(top - at73) <= near73 && !shown_name(grid, top).isEmpty();
        }, 10000);
        wait_for([&] { return !rs->areKeysPending(); });
        QCoreApplication::processEvents();
        const int top = grid->rowAt(0);
        const bool near = qAbs(top - at73) <= near73;
        line(countKnown ? "reopen, thumb to 73 % at the first rows (count known)"
                        : "reopen, thumb to 73 % at the first rows (count not known)",
             QStringLiteral("%1 rows read at the drag, middle shown after %2, stall %3 ms, first row shown %4 (%5), "
                            "middle: %6")
                 .arg(readAtDrag)
                 .arg(middle < 0 ? QStringLiteral("never (10 s)") : QStringLiteral("%1 ms").arg(middle))
                 .arg(stall.worst())
                 .arg(top)
                 .arg(shown_name(grid, top))
                 .arg(near && shown_name(grid, top) == name_at(rs, top) ? QStringLiteral("yes")
                                                                         : QStringLiteral("no")));
    }

    // Open again, the thumb to 73 % as soon as the count is known.
    list->openMembers();
    wait_for([&] { return rs->rowCount() >= rows && bar->maximum() >= (rows - 60) * grid->rowHeight(0); });
    thumb73(rs->areKeysPending() ? "reopen, thumb to 73 % (keys pending)" : "reopen, thumb to 73 % (keys in)");

    // "등록" on a list just opened, clicked as soon as it is taken (it is
    // refused while the first rows are read): how long that was, and the
    // stall until the editor shows.
    auto *appendButton = list->findChild<QAbstractButton *>(QStringLiteral("sbAppend"));
    if (!appendButton) {
        unmeasured(QStringLiteral("등록 and every line after it"), QStringLiteral("the member list has no button sbAppend"));
        return;
    }
    list->openMembers();
    const qint64 addable = need("등록", wait_for([&] { return !rs->isReadingFirstPage(); }, 60000),
                                "the end of the first rows' read");
    const bool pendingAtAdd = rs->areKeysPending();
    qint64 editorAt = -1;
    QTimer closer;
    closer.setInterval(5);
    QElapsedTimer addClock;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *editor = qobject_cast<RecordEditor *>(modal)) {
            if (editorAt < 0)
                editorAt = addClock.elapsed();
            editor->cancelAll();
            editor->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->reject();
        }
    });
    closer.start();
    stall.reset();
    addClock.restart();
    QTest::mouseClick(appendButton, Qt::LeftButton);
    closer.stop();
    const char *addLine = pendingAtAdd ? "등록 (keys pending): taken after, editor shown after, stall"
                                       : "등록 (keys in): taken after, editor shown after, stall";
    if (editorAt < 0)
        unmeasured(QString::fromUtf8(addLine), QStringLiteral("the record editor did not open"));
    line(addLine, QStringLiteral("%1 ms, %2 ms, %3 ms").arg(addable).arg(editorAt).arg(stall.worst()));
    wait_for([&] { return !rs->areKeysPending(); });

    // The editor's duplicate checks: the statements it runs on leaving the
    // name, the mobile phone and the e-mail of a new member.
    struct Check
    {
        const char *what;
        const char *field;
        int kind;
        QString value;
    };
    // The values of a member in the middle of the table, as the server
    // holds them (each is found at least once: that member).
    QStringList member;
    {
        QSqlQuery q(rs->database());
        if (q.exec(QStringLiteral("SELECT NAME, HPHONE, EMAIL FROM addr ORDER BY ID LIMIT 1 OFFSET %1").arg(rows / 3))
            && q.next())
            member = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }
    const Check checks[] = {
        {"duplicate check NAME =", "NAME", MatchEquals, member.value(0)},
        {"duplicate check HPHONE ends with", "HPHONE", MatchEndsWith, member.value(1)},
        {"duplicate check EMAIL =", "EMAIL", MatchEquals, member.value(2)},
    };
    for (const Check &c : checks) {
        MemberSummary summary;
        QString statement;
        QString error;
        t.restart();
        const auto found = find_rows_by_field(rs->database(), QStringLiteral("addr"), QString::fromLatin1(c.field),
                                              &statement, c.kind, summary, c.value, &error);
        const qint64 ms = t.elapsed();
        const int matched = found ? int(found->size()) + 1 : 0;
        if (c.value.trimmed().isEmpty())
            unmeasured(QString::fromUtf8(c.what), QStringLiteral("no value to look for"));
        else if (matched == 0)
            unmeasured(QString::fromUtf8(c.what), QStringLiteral("\"%1\", a member's own value, not found %2")
                                                      .arg(c.value, error));
        line(c.what, QStringLiteral("%1 ms (\"%2\": %3 found)").arg(ms).arg(c.value).arg(matched));
    }

    // What the user sees after a click: the first rows of "전체자료" (the
    // tab) and of the quick searches "민" (name or office contains it) and
    // "강남구" (district), Enter in their box, from the click or the key to
    // the first painting of the result's first rows (checked against the
    // server's order); the worst stall of the window meanwhile, to the keys.
    {
        auto *tabs = list->findChild<QTabBar *>(QStringLiteral("tsIndex"));
        auto *edName = list->findChild<QLineEdit *>(QStringLiteral("edName"));
        auto *cbGu = list->findChild<QComboBox *>(QStringLiteral("cbGu"));
        if (!tabs || !edName || !cbGu) {
            unmeasured(QStringLiteral("first rows after a click"),
                       QStringLiteral("the member list lacks its tabs or quick-search boxes"));
            return;
        }
        ScreenLog log;
        log.grid = grid;
        log.rs = rs;
        grid->viewport()->installEventFilter(&log);
        auto settle = [&] {
            wait_for([&] { return !rs->areKeysPending() && rs->isCountKnown(); });
            QCoreApplication::processEvents();
        };
        auto allRows = [&] {
            cbGu->setCurrentText(QString());
            tabs->setCurrentIndex(kIndexTabBlank); // opens nothing
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kIndexTabAll).center());
        };
        // The box filled in (entering it empties the others), then Enter.
        auto fill = [&](QWidget *box, const QString &text) {
            box->setFocus();
            QCoreApplication::processEvents();
            edName->setText(box == edName ? text : QString());
            cbGu->setCurrentText(box == cbGu ? text : QString());
            QCoreApplication::processEvents();
        };
        auto enter = [&](QWidget *box) { QTest::keyClick(box == cbGu ? cbGu->lineEdit() : box, Qt::Key_Return); };
        struct Trial
        {
            const char *what;
            std::function<void()> prepare, act;
            QList<qint64> firstRows, stalls;
        };
        QList<Trial> trials{
            {"reopen 전체자료: first rows on screen (ms)", [] {}, allRows, {}, {}},
            {"quick search 민: first rows on screen (ms)", [&] { fill(edName, QStringLiteral("민")); },
             [&] { enter(edName); }, {}, {}},
            {"quick search 강남구: first rows on screen (ms)", [&] { fill(cbGu, QStringLiteral("강남구")); },
             [&] { enter(cbGu); }, {}, {}},
        };
        // The pointer kept moving over the rows meanwhile: the longest a
        // move waited for the window, from the click or the key to the keys
        // in (and, for comparison, over two idle seconds first).
        bench::HoverProbe hover;
        const bool probing = hover.start(grid->viewport());
        QList<qint64> idle;
        if (probing) {
            for (int i = 0; i < 5; ++i) {
                hover.reset();
                QElapsedTimer quiet;
                quiet.start();
                wait_for([&] { return quiet.elapsed() >= 400; });
                idle << hover.worst();
            }
        }
        for (int run = 0; run < 5; ++run) {
            for (Trial &trial : trials) {
                settle();
                trial.prepare();
                hover.reset();
                log.start();
                trial.act();
                wait_for([&] { return !rs->areKeysPending() && rs->isCountKnown(); });
                log.on = false;
                trial.stalls << (probing ? hover.worst() : -1);
                trial.firstRows << log.firstRight(rs->statement(), name_at(rs, 0));
            }
        }
        hover.stop();
        if (probing)
            line("pointer moved over the rows, idle: worst wait (ms)", median_range(idle));
        else
            unmeasured(QStringLiteral("pointer's worst wait"), QStringLiteral("no display with XTest"));
        for (const Trial &trial : trials) {
            line(trial.what, median_range(trial.firstRows));
            if (trial.firstRows.contains(-1))
                unmeasured(QString::fromUtf8(trial.what), QStringLiteral("the first rows never painted right"));
            line(probing ? "  pointer's worst wait to the keys in (ms)" : "  pointer's worst wait: no XTest display",
                 median_range(trial.stalls));
        }

        // The thumb pressed, dragged to 73 % of the track with the mouse and
        // let go 100, 200 and 300 ms after the click on "전체자료", as a
        // user's hand does it: the display's pointer moved, pressed and let
        // go at those times from a thread of its own (XTest), whatever the
        // window's thread is doing then. Pressed 5 px below the top of the
        // thumb (at the top of its track: the list opens at its first row).
        // Once the keys are in, the thumb should be under the pointer where
        // it was let go (at the place along the thumb where it was pressed),
        // the viewport should show the rows of that place of the whole list,
        // and no row should be marked.
        allRows();
        settle();
        grid->scrollToTop();
        QCoreApplication::processEvents();
        bench::PointerScript hand;
        if (!hand.open()) {
            unmeasured(QStringLiteral("thumb released 100/200/300 ms after the open"),
                       QStringLiteral("no display with XTest to move the pointer"));
        } else {
            const QRect groove = bar_part(bar, QStyle::SC_ScrollBarGroove);
            const QRect fullThumb = bar_part(bar, QStyle::SC_ScrollBarSlider);
            const QPoint press(fullThumb.center().x(), groove.top() + 5);
            const QPoint release(press.x(), groove.top() + int(groove.height() * 0.73));
            const int total = rs->rowCount();
            // What the scroll bar met: the press (on the thumb or not, and
            // where along it) and the release.
            struct BarWatch : QObject
            {
                QScrollBar *bar = nullptr;
                bool pressed = false, onThumb = false, released = false;
                double grab = 0;
                qint64 releasedAt = 0; // steady-clock ms
                bool eventFilter(QObject *o, QEvent *e) override
                {
                    if (o == bar && e->type() == QEvent::MouseButtonPress) {
                        const QRect thumb = bar_part(bar, QStyle::SC_ScrollBarSlider);
                        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
                        pressed = true;
                        onThumb = bar->maximum() > 0 && thumb.contains(at);
                        grab = thumb.height() > 0 ? double(at.y() - thumb.top()) / thumb.height() : 0;
                    } else if (o == bar && e->type() == QEvent::MouseButtonRelease) {
                        released = true;
                        releasedAt = bench::PointerScript::now_ms();
                    }
                    return QObject::eventFilter(o, e);
                }
            } watchBar;
            watchBar.bar = bar;
            bar->installEventFilter(&watchBar);
            QStringList results;
            int right = 0;
            int runs = 0;
            int missed = 0;
            qint64 late = 0; // the most the hand let go after the time named
            for (int delay : {100, 200, 300}) {
                int measuredAtDelay = 0;
                for (int run = 0; run < 2; ++run) {
                    settle();
                    grid->scrollToTop();
                    QCoreApplication::processEvents();
                    watchBar.pressed = watchBar.onThumb = watchBar.released = false;
                    // The plan, on the clock of the click.
                    const qint64 click = bench::PointerScript::now_ms();
                    QList<bench::PointerScript::Step> steps;
                    const QPoint from = bar->mapToGlobal(press);
                    const QPoint to = bar->mapToGlobal(release);
                    steps.append({click + delay - 60, from, bench::PointerScript::Act::Move});
                    steps.append({click + delay - 50, from, bench::PointerScript::Act::Press});
                    for (int step = 1; step <= 4; ++step)
                        steps.append({click + delay - 50 + step * 10, from + (to - from) * step / 4,
                                      bench::PointerScript::Act::Move});
                    steps.append({click + delay, to, bench::PointerScript::Act::Release});
                    hand.play(steps);
                    allRows();
                    wait_for([&] { return hand.done(); }, 10000);
                    hand.wait();
                    const qint64 letGo = hand.sent().isEmpty() ? -1 : hand.sent().last() - click;
                    wait_for([&] { return watchBar.released || !watchBar.pressed; }, 10000);
                    QCoreApplication::processEvents();
                    settle();
                    wait_for([&] {
                        const int top = grid->rowAt(0);
                        return top >= 0 && !shown_name(grid, top).isEmpty();
                    }, 10000);
                    QList<int> marked = rs->markedRows();
                    marked.removeAll(rs->currentRow());
                    if (!watchBar.pressed || !watchBar.onThumb) {
                        // Pressed before the thumb showed: the user pressed
                        // on something else; nothing to judge the thumb by.
                        ++missed;
                        results << QStringLiteral("let go at %1 ms: pressed before the thumb showed (not counted)%2")
                                       .arg(letGo)
                                       .arg(marked.isEmpty() ? QString()
                                                             : QStringLiteral(", %1 rows marked WRONG").arg(marked.size()));
                        if (!marked.isEmpty())
                            grid->clearSelection();
                        continue;
                    }
                    ++measuredAtDelay;
                    const QRect thumb = bar_part(bar, QStyle::SC_ScrollBarSlider);
                    const int span = qMax(1, groove.height() - thumb.height());
                    // The thumb's place that puts the pointer where it was
                    // pressed along it, and the rows there.
                    const double share = qBound(0.0,
                                                (release.y() - watchBar.grab * thumb.height() - groove.top()) / span,
                                                1.0);
                    const int visible = last_shown_row(grid) - grid->rowAt(0) + 1;
                    const int wanted = int(std::lround(share * (total - visible)));
                    const int top = grid->rowAt(0);
                    const int bottom = last_shown_row(grid);
                    const double off = thumb.top() + watchBar.grab * thumb.height() - release.y();
                    const bool underPointer = thumb.contains(release) && qAbs(off) <= 2;
                    const bool there = qAbs(top - wanted) <= qMax(60, 2 * (total / span + 1))
                                       && shown_name(grid, top) == name_at(rs, top)
                                       && shown_name(grid, bottom) == name_at(rs, bottom);
                    late = qMax(late, letGo - delay);
                    const bool ok = underPointer && there && marked.isEmpty();
                    right += ok ? 1 : 0;
                    ++runs;
                    results << QStringLiteral("let go at %1 ms (taken by the window at %2 ms): rows %3-%4, wanted %5; "
                                              "pointer at %6 % of the track, thumb at %7 % (%8 px from the pointer's "
                                              "place on it)%9%10")
                                   .arg(letGo)
                                   .arg(watchBar.releasedAt - click)
                                   .arg(top)
                                   .arg(bottom)
                                   .arg(wanted)
                                   .arg(share * 100, 0, 'f', 1)
                                   .arg(100.0 * (thumb.top() - groove.top()) / span, 0, 'f', 1)
                                   .arg(off, 0, 'f', 0)
                                   .arg(marked.isEmpty() ? QString()
                                                         : QStringLiteral(", %1 rows marked").arg(marked.size()))
                                   .arg(ok ? QString() : QStringLiteral(" WRONG"));
                    // Marks left by a drag go before the next run.
                    if (!marked.isEmpty())
                        grid->clearSelection();
                }
                if (measuredAtDelay == 0)
                    unmeasured(QStringLiteral("thumb released %1 ms after the open").arg(delay),
                               QStringLiteral("the thumb never showed at the press"));
            }
            bar->removeEventFilter(&watchBar);
            // The hand itself late (a machine too busy to wake its thread
            // on time): the runs are not those the line names.
            if (late > 10)
                unmeasured(QStringLiteral("thumb released 100/200/300 ms after the open"),
                           QStringLiteral("the pointer was let go up to %1 ms late").arg(late));
            // Only the drags that could be judged count: a press that came
            // before the thumb showed is no drag of the thumb.
            line("thumb released 100/200/300 ms after the open",
                 QStringLiteral("right %1 of %2 judged drags, let go at most %3 ms late; %4 of %5 not judged "
                                "(pressed before the thumb showed)")
                     .arg(right)
                     .arg(runs)
                     .arg(late)
                     .arg(missed)
                     .arg(runs + missed));
            for (const QString &r : std::as_const(results))
                line("  ", r);
        }
        grid->viewport()->removeEventFilter(&log);
    }

    // Five reopens of the whole list: the memory after each, once its first
    // page, count and keys are in (right after the call none of them is).
    QStringList rss;
    for (int i = 0; i < 5; ++i) {
        list->openMembers();
        const qint64 in = wait_for([&] {
            return !rs->isReadingFirstPage() && !rs->areKeysPending() && rs->isCountKnown()
                   && rs->rowCount() >= rows;
        });
        if (in < 0) {
            unmeasured(QStringLiteral("program RSS after each of five reopens"),
                       QStringLiteral("the keys of reopen %1 never came").arg(i + 1));
            return;
        }
        QCoreApplication::processEvents();
        rss << QString::number(current_mb(), 'f', 0);
    }
    line("program RSS after each of five reopens (MB)", rss.join(QStringLiteral(", ")));
    line("peak RSS (MB)", QString::number(peak_mb(), 'f', 0));
    // A list read by key holds at least a number of 8 bytes for each row.
    const qint64 keyBytes = rs->keyBytes();
    if (!rs->keyStatement().isEmpty() && keyBytes < qint64(rs->rowCount()) * qint64(sizeof(quint64)))
        unmeasured(QStringLiteral("key list held"),
                   QStringLiteral("%1 bytes for %2 keys").arg(keyBytes).arg(rs->rowCount()));
    line("key list held (MB)", QStringLiteral("%1 for %2 keys")
                                   .arg(double(keyBytes) / (1024.0 * 1024.0), 0, 'f', 1)
                                   .arg(rs->rowCount()));
}

} // namespace

int main(int argc, char *argv[])
{
    // On a display, as the program runs: its window's size, backing store
    // and fonts are part of the memory it holds.
    bench::VirtualDisplay xvfb;
    if (!bench::ensure_display(xvfb)) {
        std::fprintf(stderr, "no DISPLAY and Xvfb did not start (QT_QPA_PLATFORM=offscreen measures without one)\n");
        return 2;
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOpt(QStringLiteral("sizes"), QStringLiteral("Member counts, ascending."), QStringLiteral("list"),
                                QStringLiteral("10000,100000,1000000"));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("Keep the rows of an earlier run."));
    parser.addOptions({sizesOpt, keepOpt});
    parser.process(app);

    Server s(QStringLiteral("qvr_bench_members"));
    QString error;
    const QString bench = QStringLiteral("bench_member_list");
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
    // Logged in as an administrator: the window's settings loads keep it.
    SessionUser &u = dm.settings().user;
    u.USERID = QStringLiteral("admin");
    u.READOK = u.WRITEOK = u.DELETEOK = u.DUTY = 1;
    u.AccessMode = AccessAll;
    u.loggedIn = true;
    // The main window's first showing asks an update server when a network
    // is up: the bench stays on this machine.
    set_internet_connected_override(false);
    register_program_parts();

    for (const QString &text : parser.value(sizesOpt).split(QLatin1Char(','))) {
        const int n = text.toInt();
        QElapsedTimer fill;
        fill.start();
        if (!fill_to(dm.db(), n, &error)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(error));
            return 2;
        }
        QFile load(QStringLiteral("/proc/loadavg"));
        load.open(QIODevice::ReadOnly);
        std::printf("%d members (filled in %.1f s), load average %s", n, fill.elapsed() / 1000.0,
                    load.readAll().constData());
        std::fflush(stdout);
        measure(s);
    }
    if (!g_unmeasured.isEmpty()) {
        std::fprintf(stderr, "bench_member_list: %lld lines could not measure what they name:\n  %s\n",
                     qlonglong(g_unmeasured.size()), qPrintable(g_unmeasured.join(QStringLiteral("\n  "))));
        return 1;
    }
    return 0;
}
