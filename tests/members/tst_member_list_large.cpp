#include "member_fixture.h"
#include "support/statement_relay.h"

#include "data/db_link.h"
#include "data/long_read.h"
#include "data/session_user.h"
#include "members/windows/member_list.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/frozen_columns.h"
#include "support/thread_watch.h"

#include <QLabel>
#include <QElapsedTimer>
#include <QStyleOptionSlider>
#include <QWindow>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

namespace {

// A relay between the program and the server. Once held, the server's
// answer to a statement that matches the pattern is held back on that
// statement's connection until released; every other statement of every
// connection goes through at once.
class HoldingRelay
{
public:
    // Listens on 127.0.0.1 for connections to host:port; the port listened on, 0 when none.
    quint16 listen(const QString &host, quint16 port) { return m_relay.listen(host, port); }
    void hold(const QRegularExpression &statement)
    {
        m_relay.run([this, statement] { m_pattern = statement; });
    }
    // Whether an answer is being held back now.
    bool holding()
    {
        bool any = false;
        m_relay.run([&] { any = std::any_of(m_held.begin(), m_held.end(), [](const Held &h) { return h.on; }); });
        return any;
    }
    void release()
    {
        m_relay.run([this] {
            m_pattern = QRegularExpression();
            for (auto it = m_held.begin(); it != m_held.end(); ++it) {
                it->on = false;
                it.key()->write(it->bytes);
                it->bytes.clear();
            }
        });
    }

    // Once set, the next statement that matches is kept from the server,
    // with whatever its connection sends after it, until sendKept(): a
    // statement on its way, not yet there. The server's end of that
    // connection stays open when the program's end closes meanwhile.
    void keep(const QRegularExpression &statement)
    {
        m_relay.run([this, statement] { m_keepPattern = statement; });
    }
    bool keeping()
    {
        bool kept = false;
        m_relay.run([&] { kept = !m_keptBytes.isEmpty(); });
        return kept;
    }
    void sendKept()
    {
        m_relay.run([this] {
            if (m_keptServer)
                m_keptServer->write(m_keptBytes);
            m_keptBytes.clear();
            m_keptFrom = nullptr;
        });
    }
    // Whether the server ended the connection of the statement kept.
    bool keptConnectionEnded()
    {
        bool ended = false;
        m_relay.run([&] { ended = m_keptEnded; });
        return ended;
    }
    // Nothing kept any more; a connection kept open for it goes.
    void dropKept()
    {
        m_relay.run([this] {
            m_keepPattern = QRegularExpression();
            m_keptBytes.clear();
            m_keptFrom = nullptr;
            m_keptEnded = false;
            if (m_keptServer && !m_keptServer->parent())
                m_keptServer->deleteLater();
            m_keptServer.clear();
        });
    }

private:
    struct Held
    {
        bool on = false;
        QByteArray bytes;
    };

    void fromProgram(QTcpSocket *client, const QByteArray &bytes)
    {
        if (m_pattern.isValid() && !m_pattern.pattern().isEmpty()
            && m_pattern.match(QString::fromUtf8(bytes)).hasMatch())
            m_held[client].on = true;
    }
    void fromServer(QTcpSocket *client, const QByteArray &bytes)
    {
        // Not m_held[client]: the server may answer after the program's end
        // closed (a connection ended on the server says why), and an entry
        // made then would outlive the socket.
        const auto held = m_held.find(client);
        if (held != m_held.end() && held->on)
            held->bytes.append(bytes);
        else
            client->write(bytes);
    }

    bool pass(QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes)
    {
        if (client == m_keptFrom) {
            m_keptBytes.append(bytes);
            return false;
        }
        if (m_keepPattern.pattern().isEmpty() || !m_keepPattern.match(QString::fromUtf8(bytes)).hasMatch())
            return true;
        m_keepPattern = QRegularExpression();
        m_keptFrom = client;
        m_keptServer = server;
        m_keptBytes = bytes;
        m_keptEnded = false;
        QObject::connect(server, &QTcpSocket::disconnected, server, [this] { m_keptEnded = true; });
        return false;
    }
    void closed(QTcpSocket *client)
    {
        m_held.remove(client);
        // The server's end outlives the program's (it is the client's child).
        if (client != m_keptFrom)
            return;
        m_keptFrom = nullptr;
        if (m_keptServer)
            m_keptServer->setParent(nullptr);
    }

    QRegularExpression m_pattern;
    QHash<QTcpSocket *, Held> m_held;
    QRegularExpression m_keepPattern;
    QTcpSocket *m_keptFrom = nullptr; // the program's end of the kept statement, while it lasts
    QPointer<QTcpSocket> m_keptServer;
    QByteArray m_keptBytes;
    bool m_keptEnded = false;
    // Last: its thread ends before the state above goes.
    StatementRelay m_relay{[this](QTcpSocket *c, const QByteArray &b) { fromProgram(c, b); },
                           [this](QTcpSocket *c, QTcpSocket *, const QByteArray &b) { fromServer(c, b); },
                           [this](QTcpSocket *c) { closed(c); },
                           [this](QTcpSocket *c, QTcpSocket *s, const QByteArray &b) { return pass(c, s, b); }};
};

} // namespace

// The member list over a large result, judged by the rows its viewport
// shows: a jump to the end or a drag of the scroll thumb must bring those
// rows on screen, with and without the frozen columns, once the keys of the
// list are in and right after it opened, while they are still being read.
class TestMemberListLarge : public QObject
{
    Q_OBJECT
    static constexpr int kMembers = 50000;
    // A statement that runs long once the server has it.
    static constexpr const char *kLongSleep = "SLEEP(20)";
    TestDatabase m_db;
    TempProgramFolder m_home;
    // Declared before the data module: its connections close first.
    HoldingRelay m_relay;
    ConnectedDataModule m_dm;

    // The NAME at a position of the statement the list shows, as the server
    // orders it.
    QString nameAt(const RecordSet *rs, int row)
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(rs->statement() + QStringLiteral(" LIMIT %1, 1").arg(row)) || !q.next())
            return QStringLiteral("<none>");
        return q.value(QStringLiteral("NAME")).toString();
    }

    // The last row whose cells the viewport shows, -1 when none.
    static int lastShownRow(const QTableView *view)
    {
        for (int y = view->viewport()->height() - 1; y >= 0; --y) {
            const int row = view->rowAt(y);
            if (row >= 0)
                return row;
        }
        return -1;
    }

    // The list shown, its first open in and the keys of its rows read.
    static bool settled(MemberListHost &host)
    {
        return QTest::qWaitForWindowExposed(&host.window)
               && QTest::qWaitFor([&host] { return !host.list->isSearching(); }, 30000)
               && QTest::qWaitFor([&host] { return !host.list->records()->areKeysPending(); }, 60000);
    }

    // A part of a vertical scroll bar where its style paints it.
    static QRect barPart(const QScrollBar *bar, QStyle::SubControl part)
    {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Vertical;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.upsideDown = bar->invertedAppearance();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
    }

    static QString shownName(const DataGrid *grid, int row)
    {
        const int col = grid->columnOfField(QStringLiteral("NAME"));
        return grid->model()->index(row, col).data().toString();
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        // The list's connections go through the relay: one of them can be
        // held back.
        const quint16 relayPort = m_relay.listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(relayPort > 0);
        QVERIFY2(m_dm.open(m_home, m_db, relayPort), qPrintable(m_dm.error()));
        // Unique names whose order differs from the key's.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, DDNAME, SOSOCK, HPHONE, WDATE, EDATE) "
            "SELECT CONCAT('big', LPAD(seq, 6, '0')), "
            "CONCAT(ELT(1 + seq % 5, '김', '이', '박', '최', '정'), LPAD((seq * 7919) % %1, 5, '0')), "
            "'김철수', '1팀', CONCAT('010)', LPAD(seq % 10000, 4, '0'), '-1234'), '2026-01-02', '2026-01-02' "
            "FROM seq_1_to_%1")
                              .arg(kMembers)));
        SessionUser &u = m_dm->settings().user;
        u.WRITEOK = u.DELETEOK = u.DUTY = u.READOK = 1;
        u.AccessMode = AccessAll;
        u.NAME = QStringLiteral("김철수");
    }
    void cleanupTestCase() { m_dm.close(); }
    void init() { dialogs::reset(); }
    // Nothing stays held back for the next test, however this one ended, nor
    // left running on the server.
    void cleanup()
    {
        m_relay.release();
        m_relay.dropKept();
        QSqlQuery q(m_db.db());
        q.exec(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE '%%1%' AND ID <> CONNECTION_ID()")
                   .arg(kLongSleep));
        QStringList running;
        while (q.next())
            running << q.value(0).toString();
        for (const QString &id : std::as_const(running))
            QSqlQuery(m_db.db()).exec(QStringLiteral("KILL CONNECTION %1").arg(id));
    }

    void viewportFollowsJumps_data()
    {
        QTest::addColumn<int>("frozen");
        QTest::addColumn<bool>("keysFirst");
        // -1: two frozen columns, turned off again before the rows came.
        QTest::newRow("no frozen columns, keys in") << 0 << true;
        QTest::newRow("frozen columns turned off, keys in") << -1 << true;
        QTest::newRow("two frozen columns, keys in") << 2 << true;
        QTest::newRow("no frozen columns, at once") << 0 << false;
        QTest::newRow("two frozen columns, at once") << 2 << false;
    }
    void viewportFollowsJumps()
    {
        QFETCH(int, frozen);
        QFETCH(bool, keysFirst);
        MemberListHost host(QSize(1000, 700), true);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        MemberList *list = host.list;
        QTRY_VERIFY_WITH_TIMEOUT(!list->isSearching(), 30000);
        RecordSet *rs = list->records();
        if (frozen < 0) {
            list->setFixedColumns(2);
            QCoreApplication::processEvents();
        }
        list->setFixedColumns(qMax(0, frozen));
        DataGrid *grid = list->grid();
        QTableView *overlay = list->frozenColumns()->overlay();
        if (keysFirst)
            QTRY_VERIFY_WITH_TIMEOUT(!rs->areKeysPending(), 60000);

        // Ctrl+End: the last member at the bottom of the viewport.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        const QString lastName = nameAt(rs, kMembers - 1);
        QTRY_COMPARE_WITH_TIMEOUT(lastShownRow(grid), kMembers - 1, 60000);
        QTRY_COMPARE(shownName(grid, kMembers - 1), lastName);
        QCOMPARE(rs->rowCount(), kMembers);
        if (frozen > 0)
            QCOMPARE(lastShownRow(overlay), kMembers - 1);

        // The thumb dragged to the middle: the rows there, and they stay.
        QScrollBar *bar = grid->verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        bar->setSliderDown(false);
        QCoreApplication::processEvents();
        const int top = grid->rowAt(0);
        QVERIFY2(qAbs(top - kMembers / 2) < 60, qPrintable(QString::number(top)));
        const QString middleName = nameAt(rs, top);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(grid, top), middleName, 60000); // with the keys, when not in yet
        QCOMPARE(grid->rowAt(0), top);
        if (frozen > 0)
            QCOMPARE(overlay->rowAt(0), top);

        // Ctrl+Home and back to the end once more.
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QTRY_COMPARE(grid->rowAt(0), 0);
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE(lastShownRow(grid), kMembers - 1);
    }

    // The thumb dragged to the middle as soon as the list shows, long
    // before its keys are in (the server's answer to the key statement is
    // held back on its own connection): the viewport shows the middle of the
    // whole list, and the rows there come with the keys.
    void thumbReleasedBeforeTheKeys()
    {
        MemberListHost host(QSize(1000, 700), false);
        QVERIFY(settled(host));
        MemberList *list = host.list;
        RecordSet *rs = list->records();
        DataGrid *grid = list->grid();
        // The key statement: the key column alone, in the list's order.
        m_relay.hold(QRegularExpression(QStringLiteral("SELECT `?(addr`?\\.`?)?ID`? FROM"),
                                        QRegularExpression::CaseInsensitiveOption));
        QVERIFY(list->openMembers(QString(), std::nullopt, true));
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        // The key statement goes out on a thread of its own, on a busy
        // machine perhaps after the first rows show; its answer is held
        // from then on, so the keys are still to come at the drag.
        QTRY_VERIFY2_WITH_TIMEOUT(m_relay.holding(), "the key statement was not held back", 30000);
        QScrollBar *bar = grid->verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        bar->setSliderDown(false);
        // The count may come after the drag: the thumb goes to its place then.
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(grid->rowAt(0) - kMembers / 2) < 60,
                                  qPrintable(QStringLiteral("row %1 at the top of %2 rows, %3")
                                                 .arg(grid->rowAt(0))
                                                 .arg(rs->rowCount())
                                                 .arg(rs->isCountPending() ? "count pending" : "count known")),
                                  30000);
        QVERIFY(rs->areKeysPending());
        const int top = grid->rowAt(0);
        const QString middleName = nameAt(rs, top);
        m_relay.release();
        QTRY_COMPARE_WITH_TIMEOUT(shownName(grid, top), middleName, 60000);
        QCOMPARE(grid->rowAt(0), top);
        QCOMPARE(rs->rowCount(), kMembers);
        QVERIFY(!rs->areKeysPending());
    }

    // The first page shows as soon as it is read, while the number of rows
    // is still to come (the server's answers to the count and to the key
    // statement are held back), and a thumb released then, at a place of the
    // track, lands at that place of the whole list once the number comes.
    void firstPageBeforeTheCount_data()
    {
        QTest::addColumn<double>("place"); // of the thumb on its track
        QTest::addColumn<bool>("movedAfter");
        QTest::addColumn<bool>("heldWhileCounted");
        QTest::newRow("middle") << 0.5 << false << false;
        QTest::newRow("a quarter") << 0.25 << false << false;
        QTest::newRow("the end") << 1.0 << false << false;
        // A step of the scroll bar after the release: the view stays there.
        QTest::newRow("middle, then a step") << 0.5 << true << false;
        // Still held when the number comes: the thumb stays at its place of
        // the track (under the pointer), and the rows there show.
        QTest::newRow("held while the number comes") << 0.7 << false << true;
    }
    void firstPageBeforeTheCount()
    {
        QFETCH(double, place);
        QFETCH(bool, movedAfter);
        QFETCH(bool, heldWhileCounted);
        MemberListHost host(QSize(1000, 700), false);
        QVERIFY(settled(host));
        MemberList *list = host.list;
        RecordSet *rs = list->records();
        DataGrid *grid = list->grid();
        m_relay.hold(QRegularExpression(QStringLiteral("SELECT COUNT\\(\\*\\) FROM|SELECT `?(addr`?\\.`?)?ID`? FROM"),
                                        QRegularExpression::CaseInsensitiveOption));
        QVERIFY(list->openMembers(QString(), std::nullopt, true));
        // The first rows on screen, the number still held back.
        QTRY_VERIFY_WITH_TIMEOUT(m_relay.holding(), 30000);
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        QCOMPARE(grid->rowAt(0), 0);
        QCOMPARE(shownName(grid, 0), nameAt(rs, 0));
        const int bottom = lastShownRow(grid);
        QVERIFY(bottom > 10);
        QCOMPARE(shownName(grid, bottom), nameAt(rs, bottom));
        QVERIFY(rs->isCountPending());
        QVERIFY(rs->rowCount() < kMembers);

        QScrollBar *bar = grid->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setSliderDown(true);
        bar->setSliderPosition(int(bar->maximum() * place));
        if (heldWhileCounted) {
            QCoreApplication::processEvents();
            QVERIFY(rs->isCountPending());
            m_relay.release();
            QTRY_COMPARE_WITH_TIMEOUT(rs->rowCount(), kMembers, 30000);
            QVERIFY(bar->isSliderDown());
            QVERIFY2(qAbs(double(bar->sliderPosition()) / bar->maximum() - place) < 0.01,
                     qPrintable(QStringLiteral("thumb at %1 of the track").arg(double(bar->sliderPosition())
                                                                               / bar->maximum())));
        }
        bar->setSliderDown(false);
        QCoreApplication::processEvents();
        int stepped = -1;
        if (movedAfter) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCoreApplication::processEvents();
            stepped = grid->rowAt(0);
        }
        if (!heldWhileCounted) {
            QVERIFY(rs->isCountPending());
            m_relay.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(rs->rowCount(), kMembers, 30000);
        const int visible = bottom + 1;
        const int wanted = movedAfter ? stepped : int((kMembers - visible) * place);
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(grid->rowAt(0) - wanted) < 60,
                                  qPrintable(QStringLiteral("%1, not %2").arg(grid->rowAt(0)).arg(wanted)), 30000);
        const int top = grid->rowAt(0);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(grid, top), nameAt(rs, top), 60000);
        QCOMPARE(grid->rowAt(0), top);
        QTRY_VERIFY_WITH_TIMEOUT(!rs->areKeysPending(), 60000);
        QCOMPARE(grid->rowAt(0), top);
    }

    // The thumb pressed and dragged with the mouse while the number of rows
    // is still to come (the answers to the count and to the key statement
    // held back): it then stands for the rows read so far and is larger than
    // the whole list's. Let go before the number comes, or held while it
    // comes and dragged on: once the number is in, the thumb is under the
    // pointer where it let go, at the place along the thumb where it was
    // pressed, and the list shows the rows of that place of the whole list.
    void thumbDraggedBeforeTheCountLandsUnderThePointer_data()
    {
        QTest::addColumn<double>("grab"); // where along the thumb it is pressed
        QTest::addColumn<double>("to");   // the pointer's place on the groove when let go
        QTest::addColumn<bool>("heldWhileCounted");
        QTest::newRow("pressed a third down, let go at 73 % before the number") << 1.0 / 3 << 0.73 << false;
        QTest::newRow("pressed near its end, let go at 30 % before the number") << 0.9 << 0.30 << false;
        QTest::newRow("held while the number comes, let go at 60 %") << 1.0 / 3 << 0.60 << true;
        // Not moved: a press is no drag, the list stays at its first rows.
        QTest::newRow("let go where pressed") << 0.5 << -1.0 << false;
    }
    void thumbDraggedBeforeTheCountLandsUnderThePointer()
    {
        QFETCH(double, grab);
        QFETCH(double, to);
        QFETCH(bool, heldWhileCounted);
        // Tall: the thumb over the first rows read is large.
        MemberListHost host(QSize(1000, 1000), false);
        QVERIFY(settled(host));
        MemberList *list = host.list;
        RecordSet *rs = list->records();
        DataGrid *grid = list->grid();
        m_relay.hold(QRegularExpression(QStringLiteral("SELECT COUNT\\(\\*\\) FROM|SELECT `?(addr`?\\.`?)?ID`? FROM"),
                                        QRegularExpression::CaseInsensitiveOption));
        QVERIFY(list->openMembers(QString(), std::nullopt, true));
        QTRY_VERIFY_WITH_TIMEOUT(m_relay.holding(), 30000);
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        QScrollBar *bar = grid->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        QVERIFY(rs->isCountPending());

        // Pressed on the thumb, dragged in steps.
        const QRect groove = barPart(bar, QStyle::SC_ScrollBarGroove);
        const QRect early = barPart(bar, QStyle::SC_ScrollBarSlider);
        const QPoint press(early.center().x(), early.top() + int(early.height() * grab));
        grab = double(press.y() - early.top()) / early.height();
        const QPoint release = to < 0 ? press : QPoint(press.x(), groove.top() + int(groove.height() * to));
        QWindow *window = host.window.windowHandle();
        auto at = [&](const QPoint &onBar) { return bar->mapTo(&host.window, onBar); };
        QTest::mousePress(window, Qt::LeftButton, {}, at(press));
        // Held while the number comes: half the way before it, the rest after.
        const QPoint halfway = press + (release - press) / 2;
        const QPoint before = heldWhileCounted ? halfway : release;
        for (int step = 1; step <= 4 && to >= 0; ++step)
            QTest::mouseMove(window, at(press + (before - press) * step / 4));
        QVERIFY(bar->isSliderDown());
        QVERIFY(rs->isCountPending());
        if (heldWhileCounted) {
            m_relay.release();
            QTRY_COMPARE_WITH_TIMEOUT(rs->rowCount(), kMembers, 30000);
            QVERIFY(bar->isSliderDown());
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(window, at(halfway + (release - halfway) * step / 4));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(release));
        if (!heldWhileCounted) {
            QVERIFY(rs->isCountPending());
            m_relay.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(rs->rowCount(), kMembers, 30000);
        QVERIFY(!bar->isSliderDown());
        if (to < 0) {
            QTRY_VERIFY_WITH_TIMEOUT(!rs->areKeysPending(), 60000);
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), 0);
            QCOMPARE(grid->rowAt(0), 0);
            return;
        }

        // The thumb under the pointer, the pointer at the place along it
        // where it was pressed (a pixel or two for rounding).
        auto thumbText = [&] {
            const QRect thumb = barPart(bar, QStyle::SC_ScrollBarSlider);
            return QStringLiteral("pointer let go at y %1, thumb at y %2-%3, pressed %4 of the way down")
                .arg(release.y())
                .arg(thumb.top())
                .arg(thumb.bottom())
                .arg(grab, 0, 'f', 2);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                const QRect thumb = barPart(bar, QStyle::SC_ScrollBarSlider);
                return thumb.contains(release) && qAbs(thumb.top() + grab * thumb.height() - release.y()) <= 2;
            }(),
            qPrintable(thumbText()), 30000);
        // The rows of that place of the whole list: the share of the track
        // the thumb's top stands at, a pixel's worth of rows either way.
        const QRect thumb = barPart(bar, QStyle::SC_ScrollBarSlider);
        const int span = groove.height() - thumb.height();
        const double share = (release.y() - grab * thumb.height() - groove.top()) / span;
        const int visible = lastShownRow(grid) - grid->rowAt(0) + 1;
        const int wanted = int(share * (kMembers - visible));
        const int perPixel = kMembers / span + 1;
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(grid->rowAt(0) - wanted) <= 2 * perPixel,
                                  qPrintable(QStringLiteral("row %1 at the top, not %2 (%3)")
                                                 .arg(grid->rowAt(0))
                                                 .arg(wanted)
                                                 .arg(thumbText())),
                                  30000);
        const int top = grid->rowAt(0);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(grid, top), nameAt(rs, top), 60000);
        QCOMPARE(grid->rowAt(0), top);
        QVERIFY(rs->markedRows().size() <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rs->areKeysPending(), 60000);
        QCOMPARE(grid->rowAt(0), top);
    }

    // Ctrl+End pressed while the number of rows is still to come (the
    // server's answers to the count and to the key statement are held
    // back), right after the open or once the first rows show: the window's
    // thread never stands still for it, and once the number comes the last
    // member of the whole list shows at the bottom, the current row. A move
    // of the user's after it while the number is still held back (Ctrl+Home,
    // a click on a row, a step down) wins: once the number comes the list
    // stays on the row the user went to, its first rows at the top.
    void endBeforeTheCount_data()
    {
        // When Ctrl+End comes: "open" at once after the open, "shown" once
        // the first rows show, "coming" as they come, in the same turn of
        // the window's thread as the set takes them, before the list's own
        // steps after its first page have run (a user's keys handled first
        // on a busy machine).
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("then"); // the user's move after Ctrl+End
        QTest::addColumn<int>("row");      // the current row it leads to
        QTest::newRow("at once after the open") << QStringLiteral("open") << QString() << kMembers - 1;
        QTest::newRow("once the first rows show") << QStringLiteral("shown") << QString() << kMembers - 1;
        QTest::newRow("as the first rows come") << QStringLiteral("coming") << QString() << kMembers - 1;
        QTest::newRow("at once, then Ctrl+Home") << QStringLiteral("open") << QStringLiteral("home") << 0;
        QTest::newRow("once the first rows show, then Ctrl+Home")
            << QStringLiteral("shown") << QStringLiteral("home") << 0;
        QTest::newRow("once the first rows show, then a click on the third row")
            << QStringLiteral("shown") << QStringLiteral("click") << 2;
        QTest::newRow("as the first rows come, then a click on the third row")
            << QStringLiteral("coming") << QStringLiteral("click") << 2;
        QTest::newRow("once the first rows show, then a click on the first row")
            << QStringLiteral("shown") << QStringLiteral("click") << 0;
        QTest::newRow("once the first rows show, then Down") << QStringLiteral("shown") << QStringLiteral("down") << 1;
        QTest::newRow("as the first rows come, then Down") << QStringLiteral("coming") << QStringLiteral("down") << 1;
        QTest::newRow("once the first rows show, then Up on the first row")
            << QStringLiteral("shown") << QStringLiteral("up") << 0;
    }
    void endBeforeTheCount()
    {
        QFETCH(QString, moment);
        QFETCH(QString, then);
        QFETCH(int, row);
        MemberListHost host(QSize(1000, 700), false);
        QVERIFY(settled(host));
        MemberList *list = host.list;
        RecordSet *rs = list->records();
        DataGrid *grid = list->grid();
        QSqlQuery last(m_db.db());
        QVERIFY(last.exec(QStringLiteral("SELECT NAME FROM addr ORDER BY NAME DESC, ID DESC LIMIT 1")) && last.next());
        const QString lastName = last.value(0).toString();

        // The longest the window's thread stands still from here on.
        QElapsedTimer sinceTick;
        qint64 longestStill = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, this, [&] { longestStill = qMax(longestStill, sinceTick.restart()); });
        m_relay.hold(QRegularExpression(QStringLiteral("SELECT COUNT\\(\\*\\) FROM|SELECT `?(addr`?\\.`?)?ID`? FROM"),
                                        QRegularExpression::CaseInsensitiveOption));
        // Ctrl+End and the user's move after it.
        auto act = [&] {
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            if (then == QLatin1String("home")) {
                QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
            } else if (then == QLatin1String("down")) {
                QTest::keyClick(grid, Qt::Key_Down);
            } else if (then == QLatin1String("up")) {
                QTest::keyClick(grid, Qt::Key_Up);
            } else if (then == QLatin1String("click")) {
                const QModelIndex target = grid->model()->index(row, grid->columnOfField(QStringLiteral("NAME")));
                const QPoint at = grid->visualRect(target).center();
                QVERIFY(grid->viewport()->rect().contains(at));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            }
        };
        bool acted = false;
        if (moment == QLatin1String("coming")) {
            connect(rs, &RecordSet::resetDone, this, [&] {
                if (!acted && rs->rowCount() > 0) {
                    acted = true;
                    act();
                }
            });
        }
        QVERIFY(list->openMembers(QString()));
        sinceTick.start();
        tick.start();
        grid->setFocus();
        if (moment == QLatin1String("coming")) {
            QTRY_VERIFY_WITH_TIMEOUT(acted, 30000);
        } else {
            if (moment == QLatin1String("shown")) {
                QTRY_VERIFY(grid->model()->rowCount() > 0);
                QTRY_VERIFY_WITH_TIMEOUT(m_relay.holding(), 30000);
            }
            act();
        }
        // The number held back a while: the window goes on meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(m_relay.holding(), 30000);
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        QVERIFY(rs->isCountPending());
        m_relay.release();
        if (!then.isEmpty()) {
            // The first members in the list's order, as the server gives them.
            QSqlQuery first(m_db.db());
            QVERIFY(first.exec(QStringLiteral("SELECT NAME FROM addr ORDER BY NAME, ID LIMIT 5")));
            QStringList firstNames;
            while (first.next())
                firstNames << first.value(0).toString();
            QCOMPARE(firstNames.size(), 5);
            QTRY_COMPARE_WITH_TIMEOUT(rs->rowCount(), kMembers, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!rs->areKeysPending(), 60000);
            // The number and the keys are in: a kept move to the end would
            // have been made by now.
            QCOMPARE(rs->currentRow(), row);
            QCOMPARE(grid->currentIndex().row(), row);
            QCOMPARE(grid->rowAt(0), 0);
            for (int shown = 0; shown < firstNames.size(); ++shown)
                QCOMPARE(shownName(grid, shown), firstNames.at(shown));
            QCOMPARE(rs->text(QStringLiteral("NAME")), firstNames.at(row));
            tick.stop();
            QVERIFY2(longestStill < qtest::kStillLimitMs, qPrintable(QStringLiteral("the window stood still %1 ms").arg(longestStill)));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(lastShownRow(grid), kMembers - 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(grid, kMembers - 1), lastName, 30000);
        QCOMPARE(rs->currentRow(), row);
        QCOMPARE(rs->rowCount(), kMembers);
        tick.stop();
        QVERIFY2(longestStill < qtest::kStillLimitMs, qPrintable(QStringLiteral("the window stood still %1 ms").arg(longestStill)));
        QTRY_VERIFY_WITH_TIMEOUT(!rs->areKeysPending(), 60000);
        QCOMPARE(rs->currentRow(), kMembers - 1);
    }

    // Statements the server is running that sleep as kLongSleep does.
    int sleepingStatements()
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%%1%' "
                                   "AND ID <> CONNECTION_ID()")
                        .arg(kLongSleep))
            || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // A stop that reaches the server before the statement it stops (the
    // statement's bytes still on their way: the relay keeps them until after
    // the stop): the server ends the statement's connection, so the
    // statement never runs there, the link stays up, and nothing is told
    // but, in the count's place, that the search was stopped.
    void stopBeforeTheStatementStarts_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("the list's search, Esc") << true;
        QTest::newRow("a long read, stopped") << false;
    }
    void stopBeforeTheStatementStarts()
    {
        QFETCH(bool, search);
        MemberListHost host(QSize(1000, 700), true);
        QVERIFY(settled(host));
        MemberList *list = host.list;
        const QString condition = QStringLiteral(" OID = 'big000007' AND %1 = 0 ").arg(kLongSleep);
        m_relay.keep(QRegularExpression(QRegularExpression::escape(kLongSleep)));
        auto outcomes = std::make_shared<QList<long_read::Outcome>>();
        if (search) {
            QVERIFY(list->openMembers(condition));
            QTRY_VERIFY_WITH_TIMEOUT(m_relay.keeping(), 30000);
            QVERIFY(list->isSearching());
            list->grid()->setFocus();
            QTest::keyClick(list->grid(), Qt::Key_Escape);
            QTRY_VERIFY(!list->isSearching());
            QCOMPARE(list->grid()->model()->rowCount(), 0);
            QCOMPARE(host.count->text(), QStringLiteral(" 검색 중지 "));
        } else {
            long_read::Request request;
            request.db = m_dm->db();
            request.owner = list;
            request.kind = QStringLiteral("sleep");
            request.hold = long_read::Hold::None;
            long_read::start(
                request,
                [condition](QSqlDatabase &db, QSqlError *error) {
                    QSqlQuery q(db);
                    const bool ok = q.exec(QStringLiteral("SELECT NAME FROM addr WHERE") + condition);
                    *error = q.lastError();
                    return ok;
                },
                [outcomes](long_read::Outcome outcome, const QSqlError &) { outcomes->append(outcome); });
            QTRY_VERIFY_WITH_TIMEOUT(m_relay.keeping(), 30000);
            QVERIFY(long_read::running(list));
            long_read::stop(list);
            QCOMPARE(*outcomes, QList<long_read::Outcome>{long_read::Outcome::Stopped});
        }
        // The statement reaches the server only now: its connection is ended
        // there, with the statement if it has started (the stop asks the
        // server from a thread of its own, which may come after it).
        m_relay.sendKept();
        QTRY_VERIFY2_WITH_TIMEOUT(m_relay.keptConnectionEnded(), "the stopped statement's connection was not ended",
                                  10000);
        QTRY_COMPARE(sleepingStatements(), 0);
        QVERIFY(!link_known_down(m_dm->db()));
        QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(QLatin1Char('\n'))));
        if (!search)
            QCOMPARE(outcomes->size(), 1);
        // The list opens again as ever.
        QVERIFY(list->openMembers(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(list->grid()->model()->rowCount() > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(host.count->text().endsWith(QStringLiteral(" 건")), 30000);
    }

    // A press in the grid before its rows show, held while they come and
    // dragged over them, marks none of them and moves nothing (marks are what
    // the commands on the marked rows act on); so does a press on the rows of
    // a list that is opened again under it.
    void dragBeforeTheRowsMarksNothing_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::newRow("pressed on an empty grid") << true;
        QTest::newRow("pressed on the rows opened again") << false;
    }
    void dragBeforeTheRowsMarksNothing()
    {
        QFETCH(bool, emptyFirst);
        MemberListHost host(QSize(1000, 700), false);
        QVERIFY(settled(host));
        MemberList *list = host.list;
        RecordSet *rs = list->records();
        DataGrid *grid = list->grid();
        if (emptyFirst) {
            QVERIFY(list->openMembers(QStringLiteral(" NAME = '없는 이름' "), std::nullopt, true));
            QTRY_COMPARE(grid->model()->rowCount(), 0);
        }
        QWidget *viewport = grid->viewport();
        const QPoint from(viewport->width() / 3, 5);
        const QPoint to(viewport->width() / 3, viewport->height() - 10);
        auto send = [viewport](QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(list->openMembers(QString(), std::nullopt, true));
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        QCOMPARE(rs->currentRow(), 0);
        for (int y = from.y(); y <= to.y(); y += 20)
            send(QEvent::MouseMove, QPoint(from.x(), y), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        QCOMPARE(rs->currentRow(), 0);
        const QList<int> marked = rs->markedRows();
        QVERIFY2(marked.isEmpty() || marked == QList<int>{0},
                 qPrintable(QStringLiteral("%1 rows marked").arg(marked.size())));
        QVERIFY(grid->selectedRows().size() <= 1);
        // A press on a row of the rows shown marks as ever.
        const int row = grid->rowAt(to.y());
        QVERIFY(row > 0);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, to);
        QTRY_COMPARE(rs->currentRow(), row);
        QTRY_VERIFY_WITH_TIMEOUT(!rs->areKeysPending(), 60000);
    }
};

QTEST_MAIN(TestMemberListLarge)
#include "tst_member_list_large.moc"
