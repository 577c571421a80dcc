// Measures the incoming-call road on generated members: from the last byte
// of a caller-ID frame written to the box's end of a pty pair to the caller
// pop-up showing the caller, and to its first painting done (100 calls:
// median and 95th percentile), and the caller lookup alone beside the same
// statements run straight through the driver and in the plain mariadb
// client (its own times, in 1 ms steps), for 10,000, 100,000 and 1,000,000
// members. Each frame comes `--gap` ms after the last pop-up painted, the
// program idle meanwhile, as rings come to a desk; --gap 0 rings back to
// back.
//
//   bench_incoming_call [--sizes 10000,100000,1000000] [--calls 100] [--gap 250] [--keep]
// The pop-ups open on a display, as users see them: the one DISPLAY names,
// else a virtual display (Xvfb) of the bench's own; QT_QPA_PLATFORM=offscreen
// measures without one. Server: QUORVIC_BENCH_DB_HOST, _PORT, _USER,
// _PASSWORD (default the QUORVIC_TEST_DB_* variables of scripts/test),
// database "qvr_bench_incoming" (made by the bench: one of that name it did
// not make is refused, --keep reuses only its own). Needs socat. Every number the calls use is
// checked against the plain LIKE over the five telephone columns: the lookup
// must find the same rows.
// --delay MS puts a relay on the loopback between the program and the
// server that adds MS to every round trip (half each way), as a distant
// server would; before the rings, the bench then writes call rows through
// the call log (the window's own write of a ring) and opens links as the
// program does, and prints their times and the commands each sent.

#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "shell/main_window.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/call_log.h"
#include "telephony/call_record.h"
#include "telephony/incoming_call.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_state.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "bench_display.h"
#include "bench_server.h"
#include "command_relay.h"
#include "member_fill.h"

using namespace quorvic;

namespace {

using bench::run_client;
using bench::Server;

struct Figures
{
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures figures(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Figures f;
    if (ms.isEmpty())
        return f;
    f.median = ms.at(ms.size() / 2);
    f.p95 = ms.at(std::min<int>(ms.size() - 1, int(ms.size() * 95 / 100)));
    f.max = ms.last();
    return f;
}

// The member rows the plain LIKE finds, by key, in key order.
QStringList plain_like_rows(QSqlDatabase &db, const QString &number)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT OID FROM addr IGNORE INDEX (ix_addr_phones) WHERE ( HPHONE LIKE ? OR TEL1 LIKE ? "
                             "OR TEL2 LIKE ? OR TEL3 LIKE ? OR FAX2 LIKE ? ) ORDER BY ID"));
    const QString p = QLatin1Char('%') + number + QLatin1Char('%');
    for (int i = 0; i < 5; ++i)
        q.addBindValue(p);
    QStringList out;
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// A member list as the telephony sees it, so that the pop-ups open.
class ListStandIn : public QWidget, public MemberListSink
{
public:
    bool openMemberBySummary(const MemberSummary &) override { return true; }
    void appendUnknownCaller(const CallRecord &, const MemberSummary &) override {}
};

// The moment a caller pop-up's first painting is done: its window's first
// paint event starts the pass that paints its children and flushes it to
// the screen; a zero timer runs after that pass.
class PaintWatch : public QObject
{
public:
    QElapsedTimer *clock = nullptr;
    qint64 paintedNs = -1;
    QPointer<QWidget> window;

    void reset(QElapsedTimer *c)
    {
        clock = c;
        paintedNs = -1;
        window = nullptr;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || !clock || window || !o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (!w->isWindow() || (w->objectName() != QLatin1String("frmCtiViewManinfo")
                               && w->objectName() != QLatin1String("frmCtiViewNoManinfo")))
            return false;
        window = w;
        QTimer::singleShot(0, this, [this] { paintedNs = clock->nsecsElapsed(); });
        return false;
    }
};

// The client's own times (1 ms steps) for the statements, one per line.
QList<double> plain_client_ms(const Server &s, const QStringList &statements)
{
    QProcess p;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-vvv"), QStringLiteral("-h"), s.host,
                     QStringLiteral("-P"), s.port, QStringLiteral("-u"), s.user, s.database};
    if (!s.password.isEmpty())
        args << QStringLiteral("-p") + s.password;
    p.start(QStringLiteral("mariadb"), args);
    if (!p.waitForStarted(10000))
        return {};
    p.write((statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(600000);
    QList<double> ms;
    static const QRegularExpression took(QStringLiteral("\\(([0-9.]+) sec\\)"));
    for (auto m = took.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); m.hasNext();)
        ms << m.next().captured(1).toDouble() * 1000.0;
    return ms;
}

QWidget *shown_popup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if ((w->objectName() == QLatin1String("frmCtiViewManinfo")
             || w->objectName() == QLatin1String("frmCtiViewNoManinfo"))
            && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::VirtualDisplay xvfb;
    if (!bench::ensure_display(xvfb)) {
        std::fprintf(stderr, "no DISPLAY and Xvfb did not start (QT_QPA_PLATFORM=offscreen measures without one)\n");
        return 2;
    }
    QApplication app(argc, argv);
    PaintWatch paints;
    app.installEventFilter(&paints);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOpt(QStringLiteral("sizes"), QStringLiteral("Member counts."), QStringLiteral("list"),
                                QStringLiteral("10000,100000,1000000"));
    QCommandLineOption callsOpt(QStringLiteral("calls"), QStringLiteral("Calls per size."), QStringLiteral("n"),
                                QStringLiteral("100"));
    QCommandLineOption gapOpt(QStringLiteral("gap"),
                              QStringLiteral("Milliseconds between a pop-up painted and the next frame."),
                              QStringLiteral("ms"), QStringLiteral("250"));
    QCommandLineOption keepOpt(QStringLiteral("keep"), QStringLiteral("Keep the rows of an earlier run."));
    QCommandLineOption delayOpt(QStringLiteral("delay"),
                                QStringLiteral("Milliseconds a relay adds to every round trip to the server."),
                                QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({sizesOpt, callsOpt, gapOpt, keepOpt, delayOpt});
    parser.process(app);
    const int calls = parser.value(callsOpt).toInt();
    const int gapMs = parser.value(gapOpt).toInt();
    const int delayMs = parser.value(delayOpt).toInt();

    // A database of its own: the call log bench's is another.
    Server s(QStringLiteral("qvr_bench_incoming"));
    const QString bench = QStringLiteral("bench_incoming_call");
    QString error;
    if (parser.isSet(keepOpt) ? !bench::require_own_database(s, bench, &error)
                              : !bench::create_database(s, bench, "DROP TRIGGER addr_phone_gram_ai;", &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    QTemporaryDir home;
    qputenv("QUORVIC_HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/system"));
    QFile inf(home.path() + QStringLiteral("/system/__MYSQL_CONNECT.inf"));
    inf.open(QIODevice::WriteOnly);
    // The program's link through the relay, which counts its commands.
    bench::CommandRelay relay(delayMs);
    const quint16 relayPort = relay.listen(s.host, quint16(s.port.toInt()));
    if (relayPort == 0) {
        std::fprintf(stderr, "the relay did not listen\n");
        return 2;
    }
    inf.write(QStringLiteral("Server=%1\r\nPort=%2\r\nDatabase=%3\r\nUser_Name=%4\r\nPassword=%5\r\n")
                  .arg(QStringLiteral("127.0.0.1"), QString::number(relayPort), s.database, s.user, s.password)
                  .toUtf8());
    inf.close();

    DataModule dm;
    if (!dm.connectDatabase(false)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(dm.lastConnectError()));
        return 2;
    }
    dm.settings().user.USERID = QStringLiteral("bench");

    {
        // A call row written as a ring writes it, on the window's link; and
        // a link opened as the program opens its own.
        constexpr int kWrites = 20;
        std::printf("round trip added by the relay: %d ms\n", delayMs);
        QList<double> writeMs;
        int writeCommands = 0, writeAnswered = 0;
        for (int i = 0; i < kWrites; ++i) {
            CallRecord rec;
            new_call_record(rec, kDirectionIncoming, dm.settings().user);
            rec.TELNO = QStringLiteral("02)555-%1").arg(i, 4, 10, QLatin1Char('0'));
            rec.CALLER = rec.TELNO;
            CallLog log(dm.db(), dm.settings().user.USERID, dm.settings().user.OFFICEID);
            relay.reset();
            QElapsedTimer timer;
            timer.start();
            const CallLog::Result r = log.writeCallLog(rec, CallLog::InsertCall);
            writeMs << timer.nsecsElapsed() / 1e6;
            if (r != CallLog::Result::Written) {
                std::fprintf(stderr, "call row not written: %s\n", qPrintable(log.lastError()));
                return 2;
            }
            writeCommands = relay.counts().commands;
            writeAnswered = relay.counts().answered;
        }
        QList<double> openMs;
        int openCommands = 0, openAnswered = 0;
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("bench_open_%1").arg(i);
            {
                QSqlDatabase link = add_link(name, link_params(dm.db()));
                relay.reset();
                QElapsedTimer timer;
                timer.start();
                if (!open_link(link)) {
                    std::fprintf(stderr, "link not opened: %s\n", qPrintable(link.lastError().text()));
                    return 2;
                }
                openMs << timer.nsecsElapsed() / 1e6;
                openCommands = relay.counts().commands;
                openAnswered = relay.counts().answered;
                close_link(link);
            }
            QSqlDatabase::removeDatabase(name);
        }
        const Figures write = figures(writeMs);
        const Figures open = figures(openMs);
        std::printf("%-41s %10.1f %10.1f %10.1f  commands %d, answered %d\n", "call row written (window's link)",
                    write.median, write.p95, write.max, writeCommands, writeAnswered);
        std::printf("%-41s %10.1f %10.1f %10.1f  commands %d, answered %d\n", "link opened (open_link)", open.median,
                    open.p95, open.max, openCommands, openAnswered);
        std::fflush(stdout);
    }

    // The pty pair: the program's reader on one end, the frames written to
    // the other here.
    QProcess socat;
    const QString hostEnd = home.path() + QStringLiteral("/host");
    const QString boxEnd = home.path() + QStringLiteral("/box");
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + hostEnd,
                                          QStringLiteral("pty,raw,echo=0,link=") + boxEnd});
    for (int i = 0; i < 100 && !(QFileInfo::exists(hostEnd) && QFileInfo::exists(boxEnd)); ++i)
        QThread::msleep(50);
    const int boxFd = ::open(QFile::encodeName(boxEnd).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (boxFd < 0) {
        std::fprintf(stderr, "no pty (is socat installed?)\n");
        return 2;
    }
    termios t{};
    if (tcgetattr(boxFd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(boxFd, TCSANOW, &t);
    }

    MainWindow w;
    w.setQuitOnClose(false);
    w.setCloseWithoutAsking(true);
    w.resize(1200, 700);
    w.show();
    MainTelephony &tel = main_telephony(w);
    TelephonyState &state = telephony_state(dm);
    state.cti.device_offset = 4;
    state.cti.autorun = 1;
    state.cti.is_info_save = 1;
    state.cti.cti_popup_mode = 1;
    state.cti.cti_keyphone_cid_mode = 1;
    state.cti.view_time = 0;
    state.cti.com_port = hostEnd;
    if (!tel.openCtiDevice()) {
        std::fprintf(stderr, "the pty did not open\n");
        return 2;
    }
    ListStandIn list;
    dm.forms().frmListdata = &list;

    std::printf("frames %d ms after the last pop-up painted\n", gapMs);
    std::printf("%-10s %-30s %10s %10s %10s\n", "members", "measure", "median ms", "p95 ms", "max ms");
    for (const QString &sizeText : parser.value(sizesOpt).split(QLatin1Char(','))) {
        const int size = sizeText.toInt();
        if (!bench::fill_members_to(s, dm.db(), size, &error)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(error));
            return 2;
        }
        QSqlQuery analyze(dm.db());
        analyze.exec(QStringLiteral("ANALYZE TABLE addr"));

        // The numbers: three of four are members' mobile numbers, the rest
        // numbers nobody has.
        QRandomGenerator rng(size);
        QStringList digits;
        QStringList shown;
        for (int i = 0; i < calls; ++i) {
            QString number;
            if (i % 4 != 3) {
                QSqlQuery q(dm.db());
                q.exec(QStringLiteral("SELECT HPHONE FROM addr WHERE ID = %1").arg(1 + rng.bounded(size)));
                number = q.next() ? q.value(0).toString() : QString();
                if (number.isEmpty()) {
                    std::fprintf(stderr, "no member's mobile number to ring with: %s\n", qPrintable(q.lastError().text()));
                    return 2;
                }
            } else {
                number = QStringLiteral("019)%1-%2").arg(rng.bounded(1000, 9999)).arg(rng.bounded(1000, 9999));
            }
            shown << number;
            QString d;
            for (QChar c : number)
                if (c.isDigit())
                    d += c;
            digits << d;
        }

        // The lookup's rows against the plain LIKE first: its scans of the
        // whole table go before the timed passes, so that these all find
        // the server's cache alike.
        QStringList statements;
        int mismatches = 0;
        for (const QString &number : std::as_const(shown)) {
            statements << caller_lookup_statement(number, !phone_blocks(number).isEmpty(),
                                                  [&dm](const QString &v) { return sql_literal(dm.db(), v); });
            MemberSummary summary;
            bool failed = false;
            const auto further = find_caller_rows(dm.db(), number, summary, &failed, &error);
            if (failed) {
                std::fprintf(stderr, "lookup: %s\n", qPrintable(error));
                return 2;
            }
            const QStringList expected = plain_like_rows(dm.db(), number);
            const int found = further ? int(further->size()) + 1 : 0;
            if (found != expected.size() || (found > 0 && summary.OID != expected.first()))
                ++mismatches;
        }
        // The lookup alone.
        QList<double> lookupMs;
        for (const QString &number : std::as_const(shown)) {
            MemberSummary summary;
            QElapsedTimer timer;
            timer.start();
            find_caller_rows(dm.db(), number, summary);
            lookupMs << timer.nsecsElapsed() / 1e6;
        }

        const QList<double> plainMs = plain_client_ms(s, statements);
        if (plainMs.size() != statements.size()) {
            std::fprintf(stderr, "same statements, plain client: %lld times for %lld statements (the client failed)\n",
                         qlonglong(plainMs.size()), qlonglong(statements.size()));
            return 2;
        }
        // The same text statements straight through the driver on the
        // lookup's connection: what the lookup costs with nothing around it.
        QList<double> bareMs;
        for (const QString &sql : std::as_const(statements)) {
            QSqlQuery q(dm.db());
            q.setForwardOnly(true);
            QElapsedTimer timer;
            timer.start();
            if (q.exec(sql))
                while (q.next()) {
                }
            bareMs << timer.nsecsElapsed() / 1e6;
        }

        // The whole road: frame bytes on the pty to the pop-up with the
        // caller, and to its first painting done.
        QList<double> roadMs;
        QList<double> paintedMs;
        for (int i = 0; i < calls; ++i) {
            // The desk idle between rings, its events handled; the bench
            // sleeps in the event loop as the program does (a loop that
            // polls takes a core from the server and the lookup's thread).
            if (gapMs > 0) {
                QEventLoop idle;
                QTimer::singleShot(gapMs, &idle, &QEventLoop::quit);
                idle.exec();
            }
            const QByteArray frame = QByteArray(1, kStx) + "1I" + digits.at(i).toLatin1().leftJustified(18, ' ')
                                     + QByteArray(1, kEtx);
            char drain[256];
            while (::read(boxFd, drain, sizeof drain) > 0) {
            }
            QElapsedTimer timer;
            if (::write(boxFd, frame.constData(), size_t(frame.size())) != frame.size()) {
                std::fprintf(stderr, "pty write failed\n");
                return 2;
            }
            timer.start();
            paints.reset(&timer);
            QWidget *p = nullptr;
            qint64 shownNs = -1;
            // Woken by the events of the road itself (the pty, the window
            // system); the timer only bounds a wait for one that never comes.
            QTimer tick;
            tick.start(50);
            while (timer.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (shownNs < 0) {
                    QWidget *candidate = shown_popup();
                    auto *tel = candidate ? candidate->findChild<QLabel *>(QStringLiteral("mmledTel")) : nullptr;
                    if (tel && tel->text() == shown.at(i)) {
                        p = candidate;
                        shownNs = timer.nsecsElapsed();
                    }
                }
                if (p && paints.window == p && paints.paintedNs >= 0)
                    break;
            }
            if (!p || paints.window != p || paints.paintedNs < 0) {
                std::fprintf(stderr, "no pop-up painted for %s\n", qPrintable(shown.at(i)));
                return 2;
            }
            roadMs << shownNs / 1e6;
            paintedMs << paints.paintedNs / 1e6;
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName().startsWith(QLatin1String("frmCti")))
                top->close();

        const Figures road = figures(roadMs);
        const Figures painted = figures(paintedMs);
        const Figures lookup = figures(lookupMs);
        const Figures plain = figures(plainMs);
        const Figures bare = figures(bareMs);
        std::printf("%-10d %-30s %10.1f %10.1f %10.1f\n", size, "pty frame to pop-up shown", road.median, road.p95,
                    road.max);
        std::printf("%-10d %-30s %10.1f %10.1f %10.1f\n", size, "pty frame to pop-up painted", painted.median,
                    painted.p95, painted.max);
        std::printf("%-10d %-30s %10.1f %10.1f %10.1f\n", size, "caller lookup", lookup.median, lookup.p95,
                    lookup.max);
        std::printf("%-10d %-30s %10.1f %10.1f %10.1f\n", size, "same statements, bare driver", bare.median,
                    bare.p95, bare.max);
        std::printf("%-10d %-30s %10.1f %10.1f %10.1f\n", size, "same statements, plain client", plain.median,
                    plain.p95, plain.max);
        std::printf("%-10d %-30s %10d\n", size, "rows unlike the plain LIKE", mismatches);
        std::fflush(stdout);
    }
    ::close(boxFd);
    socat.terminate();
    socat.waitForFinished(3000);
    return 0;
}
