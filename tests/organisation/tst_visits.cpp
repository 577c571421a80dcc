/*
 * Tests the visit scheduling module in two layers. The first layer covers the pure helpers that
 * lay out a month grid of bookings, move between months and build the visit-list SQL. The second
 * drives the VisitList and VisitCalendar windows against a test database. initTestCase opens the
 * data module, logs in a user with every right, pins the clock to 2026-12-14 10:00 and inserts one
 * address member. Each window test empties the visit table first, so it sees only its own rows,
 * and init clears recorded dialogs before every test. The helpers bookings and render turn compact
 * text into VisitBooking lists and grid rows back into comparable text.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"

#include "base/clock.h"
#include "data/record_set.h"
#include "organisation/case_queries.h"
#include "organisation/list_entry.h"
#include "organisation/member_picker.h"
#include "organisation/visit_month.h"
#include "organisation/windows/office_list.h"
#include "organisation/windows/visit_calendar.h"
#include "organisation/windows/visit_list.h"
#include "shell/view_registry.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

namespace {

// "pdate hh:mm name" into a booking (office "조합", counsellor "최").
QList<VisitBooking> bookings(const QStringList &lines)
{
    // Each line is split on spaces into date, time and name, and the time is split on ':' into
    // hour and minute; a missing piece becomes an empty string through value().
    QList<VisitBooking> out;
    // Numbers the bookings so OIDs run oid1, oid2, … in input order.
    int n = 0;
    for (const QString &line : lines) {
        const QStringList p = line.split(QLatin1Char(' '));
        const QStringList t = p.value(1).split(QLatin1Char(':'));
        // Field order is OID, name, office, counsellor, date, hour, minute. For example,
        // "2015-02-10 14:30 나" becomes {oid1, 나, 조합, 최, 2015-02-10, 14, 30}.
        out.append({QStringLiteral("oid%1").arg(++n), p.value(2), QStringLiteral("조합"), QStringLiteral("최"), p.value(0),
                    t.value(0), t.value(1)});
    }
    return out;
}

// The grid as text: one line per row, cells joined by '|', '~' for an unset cell.
QStringList render(const QList<MonthRow> &rows)
{
    // An unset cell renders as "~", but a cell set to an empty string renders as nothing. That
    // keeps blank leading cells of the first week ("D ||||||1") apart from unset cells after the
    // month's end.
    QStringList out;
    for (const MonthRow &row : rows) {
        QStringList cells;
        for (const auto &cell : row.text)
            cells << cell.value_or(QStringLiteral("~"));
        // Day-number rows get the prefix "D "; rows carrying bookings get two spaces, so the two
        // kinds can be told apart in expected grids.
        out << (row.isDayRow() ? QStringLiteral("D ") : QStringLiteral("  ")) + cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// The visit requests and the month calendar of reservations.
class TestVisits : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // Program folder handed to the data module when it opens.
    TempProgramFolder m_home;
    // Opened once in initTestCase and closed in cleanupTestCase; its settings hold the logged-in
    // user that the windows read.
    ConnectedDataModule m_dm;

    // Dates relative to the overridden clock, in the same yyyy-MM-dd text the PDATE column holds;
    // with the clock fixed, day(0) is 2026-12-14 and day(365) is 2027-12-14.
    static QString day(int offset) { return Clock::today().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        // The module must be open before its settings can be filled in below.
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        SessionUser &u = m_dm->settings().user;
        // Sets both names, because the saved visit's DDNAME is later expected to be 김철수.
        u.NAME = u.ownerName = QStringLiteral("김철수");
        u.USERID = QStringLiteral("kim");
        // All rights start on; the delete check in visitNewRowAndReservation turns DELETEOK off
        // and back on.
        u.READOK = u.WRITEOK = u.DELETEOK = 1;
        u.AccessMode = AccessOwnRows; // the visit list ignores the scope
        u.loggedIn = true;
        // Fixing the clock makes the default search period, WDATE and EDATE, and the time-based
        // OID prefix predictable.
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        // The member that the picker in visitNewRowAndReservation locates by this OID; its TEL1 is
        // the number expected to be copied onto the visit.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, HPHONE, TEL1, EMAIL, DDNAME) VALUES "
            "('m-hong-000000000001', '홍길동', '한빛협동조합', '010-1111-2222', '02-123-4567', 'hong@example.kr', '김철수')")));
    }
    void cleanupTestCase()
    {
        // Releases the fixed time so nothing after the test case still sees 2026-12-14.
        Clock::clearOverride();
        m_dm.close();
    }
    // Runs before every test, so dialogs::last_message and dialogs::messages only hold what the
    // current test produced.
    void init() { dialogs::reset(); }

    // ------------------------------------------------------------ month builder

    void monthRows_data()
    {
        // Each case gives a year, a month, booking lines in the bookings() format, and the
        // expected rendered grid.
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("grid");
        // A week lying wholly after the month's end is still emitted with every cell unset, so
        // each month shows six day rows.
        const QString none = QStringLiteral("D ~|~|~|~|~|~|~");
        // February 2015 begins on Sunday and has 28 days, so it fills exactly four weeks and
        // leaves two empty day rows.
        QTest::newRow("February 2015: Sunday start, 28 days")
            << 2015 << 2 << QStringList{}
            << QStringList{QStringLiteral("D 1|2|3|4|5|6|7"), QStringLiteral("D 8|9|10|11|12|13|14"),
                           QStringLiteral("D 15|16|17|18|19|20|21"), QStringLiteral("D 22|23|24|25|26|27|28"), none,
                           none};
        // March 2025 begins on Saturday (weekday 6), so six blank cells lead the first row and the
        // 30th and 31st fall in the sixth week.
        QTest::newRow("March 2025: Saturday start, 31 days")
            << 2025 << 3 << QStringList{}
            << QStringList{QStringLiteral("D ||||||1"),
                           QStringLiteral("D 2|3|4|5|6|7|8"), QStringLiteral("D 9|10|11|12|13|14|15"),
                           QStringLiteral("D 16|17|18|19|20|21|22"), QStringLiteral("D 23|24|25|26|27|28|29"),
                           QStringLiteral("D 30|31|~|~|~|~|~")};
        // The three bookings on Tuesday the 10th sit in column 2 under week 2's day row, one per
        // row and sorted by time regardless of input order. Thursday's single booking shares the
        // first of those rows. February 30 and the unparseable date produce no entry.
        QTest::newRow("three Tuesdays and a Thursday; times in order; out-of-month days skipped")
            << 2015 << 2
            << QStringList{QStringLiteral("2015-02-10 14:30 나"), QStringLiteral("2015-02-10 09:00 가"),
                           QStringLiteral("2015-02-12 10:00 목"), QStringLiteral("2015-02-10 16:00 다"),
                           QStringLiteral("2015-02-30 10:00 없음"), QStringLiteral("2015-02-xx 10:00 없음")}
            << QStringList{QStringLiteral("D 1|2|3|4|5|6|7"),
                           QStringLiteral("D 8|9|10|11|12|13|14"),
                           QStringLiteral("  ~|~|09:00 가 (조합), 최|~|10:00 목 (조합), 최|~|~"),
                           QStringLiteral("  ~|~|14:30 나 (조합), 최|~|~|~|~"),
                           QStringLiteral("  ~|~|16:00 다 (조합), 최|~|~|~|~"),
                           QStringLiteral("D 15|16|17|18|19|20|21"),
                           QStringLiteral("D 22|23|24|25|26|27|28"),
                           none,
                           none};
    }
    void monthRows()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, input);
        QFETCH(QStringList, grid);
        // Builds the grid directly from the helper, without any window or database.
        const QList<MonthRow> rows = build_month_rows(year, month, bookings(input));
        QCOMPARE(render(rows), grid);
        // Every row's tag1 must equal its own position in the list.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).tag1, i);
    }

    void monthHelpers()
    {
        QCOMPARE(days_in_month(2015, 2), 28);
        // 2024 is a leap year, so February has 29 days.
        QCOMPARE(days_in_month(2024, 2), 29);
        QCOMPARE(days_in_month(2026, 12), 31);
        // Weekdays count from Sunday as 0, so Saturday is 6.
        QCOMPARE(first_weekday_of_month(2015, 2), 0);
        QCOMPARE(first_weekday_of_month(2025, 3), 6);
        // Column widths for a total of 1000. The last column takes the remainder minus 24: 1000 -
        // 846 - 24 = 130.
        const std::array<int, 7> w = month_column_widths(1000);
        QCOMPARE(w[0], 141); // int((1000 - 7 + 0.5) / 7)
        QCOMPARE(w[6], 1000 - 6 * 141 - 24);
        // An entry longer than a cell is cut to 80 characters.
        VisitBooking b{QStringLiteral("o"), QString(100, QChar(0xAC00)), QString(), QString(), QString(),
                       QStringLiteral("09"), QStringLiteral("00")};
        QCOMPARE(visit_entry_text(b).size(), 80);
    }

    void monthNavigation()
    {
        // Going back from March 31 clamps the day to February 29 in a leap year.
        MonthDate d{2024, 3, 31};
        d.previousMonth();
        QCOMPARE((QList<int>{d.year, d.month, d.day}), (QList<int>{2024, 2, 29}));
        // Going forward keeps the clamped 29 rather than restoring 31.
        d.nextMonth();
        QCOMPARE((QList<int>{d.year, d.month, d.day}), (QList<int>{2024, 3, 29}));
        // Month steps wrap across the year boundary in both directions.
        MonthDate j{2025, 1, 15};
        j.previousMonth();
        QCOMPARE((QList<int>{j.year, j.month}), (QList<int>{2024, 12}));
        j.nextMonth();
        QCOMPARE((QList<int>{j.year, j.month}), (QList<int>{2025, 1}));
        QVERIFY(j.setYearText(QStringLiteral("2040")));
        QCOMPARE(j.year, 2040);
        // A rejected year text, whether out of range or not numeric, returns false and leaves the
        // year as it was.
        QVERIFY(!j.setYearText(QStringLiteral("1881")));
        QVERIFY(!j.setYearText(QStringLiteral("20x")));
        QCOMPARE(j.year, 2040);
    }

    // ------------------------------------------------------------ visit list

    void visitStatement_data()
    {
        // Each case gives the four filter inputs and the expected WHERE line and bind list. Values
        // are passed as binds, so the apostrophe in O'Brien never enters the SQL text.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("binds");
        QTest::newRow("nothing") << QString() << QString() << QString() << QString() << QString() << QVariantList{};
        QTest::newRow("kind 일반") << QString() << QStringLiteral("일반") << QString() << QString()
                                 << QStringLiteral("WHERE vmode = ?") << QVariantList{QStringLiteral("일반")};
        // The name is trimmed and wrapped in % and matched against both name and office with '!'
        // as escape. The end date "2026/12/31" is bound as 2026-12-31.
        QTest::newRow("name and period")
            << QStringLiteral(" O'Brien ") << QString() << QStringLiteral("2026-01-01") << QStringLiteral("2026/12/31")
            << QStringLiteral("WHERE ( name LIKE ? ESCAPE '!' OR office LIKE ? ESCAPE '!' ) "
                              "AND ( PDATE >= ? AND PDATE <= ? )")
            << QVariantList{QStringLiteral("%O'Brien%"), QStringLiteral("%O'Brien%"), QStringLiteral("2026-01-01"),
                            QStringLiteral("2026-12-31")};
    }
    void visitStatement()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, where);
        QFETCH(QVariantList, binds);
        const SqlCondition s = visit_statement({name, kind, start, end});
        // Statement lines are joined with CRLF; the ORDER BY line is always last.
        const QStringList lines = s.text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.last(), QStringLiteral("ORDER BY pdate, ptimeh, ptimem, id"));
        // A WHERE clause makes three lines, with the clause in the middle. Otherwise an empty
        // string is compared, which is what the "nothing" case expects.
        QCOMPARE(lines.size() == 3 ? lines.at(1).simplified() : QString(), where);
        QCOMPARE(s.binds, binds);
    }

    // The window opens on today to today + 365, the last current; the
    // period emptied lists everything; "일반" narrows by kind.
    void visitListSearch()
    {
        // Rows fall on yesterday, today, today + 365 and today + 366, relative to the fixed clock.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM visit")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO visit (OID, NAME, OFFICE, PDATE, PTIMEH, PTIMEM, VMODE, VNAME) VALUES "
            "('v1', '어제', '가', '%1', '10', '00', '일반', '최'), ('v2', '오늘', '나', '%2', '14', '30', '유형', '최'), "
            "('v3', '일년', '다', '%3', '09', '00', '일반', '정'), ('v4', '넘음', '라', '%4', '09', '00', '일반', '정')")
                              .arg(day(-1), day(0), day(365), day(366))));
        VisitList w;
        w.resize(1280, 720);
        w.show();
        // The default period includes both ends, so only v2 (today) and v3 (day 365) qualify.
        QCOMPARE(texts_of(w.fqrVisit(), QStringLiteral("OID")), (QStringList{QStringLiteral("v2"), QStringLiteral("v3")}));
        QCOMPARE(w.fqrVisit()->currentRow(), 1);
        // With both bounds empty, the period condition is dropped and all four rows return.
        child<QLineEdit>(&w, "edStart")->clear();
        child<QLineEdit>(&w, "edEnd")->clear();
        child<QPushButton>(&w, "bcmdSeek")->click();
        QCOMPARE(w.fqrVisit()->rowCount(), 4);
        // Narrows to the 일반 kind: v1, v3 and v4, with v2 (유형) left out.
        child<QComboBox>(&w, "cbVmode")->setCurrentIndex(1);
        child<QPushButton>(&w, "bcmdSeek")->click();
        QCOMPARE(texts_of(w.fqrVisit(), QStringLiteral("OID")),
                 (QStringList{QStringLiteral("v1"), QStringLiteral("v3"), QStringLiteral("v4")}));
        // The surrounding spaces are trimmed, and 다 matches v3 through its office, since name and
        // office are both searched.
        child<QLineEdit>(&w, "edName")->setText(QStringLiteral(" 다 "));
        child<QPushButton>(&w, "bcmdSeek")->click();
        QCOMPARE(texts_of(w.fqrVisit(), QStringLiteral("OID")), QStringList{QStringLiteral("v3")});
        // Resetting restores the today to today + 365 bounds.
        child<QPushButton>(&w, "bcmdSeekinitial")->click();
        QCOMPARE(child<QLineEdit>(&w, "edStart")->text(), day(0));
        QCOMPARE(child<QLineEdit>(&w, "edEnd")->text(), day(365));
        child<QPushButton>(&w, "bcmdSeek")->click();
        save_shot(&w, QStringLiteral("organisation_visits.png"));
    }

    // A new request: key, user, dates; the reservation date button sets 12:00
    // over a typed time; a typed date is normalised, a wrong one refused.
    void visitNewRowAndReservation()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM visit")));
        VisitList w;
        w.resize(1280, 720);
        w.show();
        // Append puts the record set into editing on a new row.
        child<QPushButton>(&w, "bcmdAppend")->click();
        RecordSet *rs = w.fqrVisit();
        QVERIFY(rs->isEditing());
        // A typed 09:30 that the reservation date button is expected to replace with 12:00.
        rs->setValue(QStringLiteral("PTIMEH"), QStringLiteral("09"));
        rs->setValue(QStringLiteral("PTIMEM"), QStringLiteral("30"));
        // The date dialog runs modally inside the click below, so this timer answers it. It picks
        // 2026-12-20 and confirms, and only acts if frmGetdate is set.
        QTimer::singleShot(100, this, [] {
            if (frmGetdate) {
                frmGetdate->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 12, 20));
                frmGetdate->bcmdOkClick();
            }
        });
        // Returns only after the timer has closed the dialog.
        child<QToolButton>(&w, "sbPdate")->click();
        QCOMPARE(rs->text(QStringLiteral("PDATE")), QStringLiteral("2026-12-20"));
        QCOMPARE(rs->text(QStringLiteral("PTIMEH")) + rs->text(QStringLiteral("PTIMEM")), QStringLiteral("1200"));
        // A loosely typed date that is expected to be stored as 2026-01-05 on save.
        rs->setValue(QStringLiteral("VDATE"), QStringLiteral("2026/1/5"));
        child<QPushButton>(&w, "bcmdSave")->click();
        QVERIFY2(!rs->isEditing(), qPrintable(w.entry()->lastError()));
        // USERID and DDNAME come from the session user, and WDATE and EDATE from the fixed clock.
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(PDATE, ' ', PTIMEH, ':', PTIMEM, '|', VDATE, '|', USERID, '|', DDNAME, "
                                    "'|', WDATE, '|', EDATE) FROM visit")),
                 QStringLiteral("2026-12-20 12:00|2026-01-05|kim|김철수|2026-12-14|2026-12-14"));
        // The generated key starts with the clock's yyMMdd:hhmmss.
        QVERIFY(m_db.value(QStringLiteral("SELECT OID FROM visit")).startsWith(QStringLiteral("261214:100000:")));

        child<QPushButton>(&w, "bcmdAppend")->click();
        // An impossible date keeps the row in editing and shows the date-format message, so
        // nothing is written.
        rs->setValue(QStringLiteral("PDATE"), QStringLiteral("2026-13-45"));
        child<QPushButton>(&w, "bcmdSave")->click();
        QVERIFY(rs->isEditing());
        QCOMPARE(dialogs::last_message(), QStringLiteral("날짜를 정확히 입력해 주세요. (예: 2026-01-31)"));
        // Undo drops the refused row, leaving only the first visit.
        child<QPushButton>(&w, "bcmdUndo")->click();
        QCOMPARE(m_db.value(QStringLiteral("SELECT count(*) FROM visit")), QStringLiteral("1"));

        // The member link stores at once.
        bool picked = false;
        // Called for each top-level modal widget. picked makes it act only once, on the first
        // MemberPicker it sees.
        ModalAnswerer answer([&](QWidget *top) {
            auto *p = qobject_cast<MemberPicker *>(top);
            if (!p || picked)
                return;
            picked = true;
            p->members()->locate(QStringLiteral("OID"), QStringLiteral("m-hong-000000000001"));
            child<QPushButton>(p, "bcmdSelect")->click();
            // If selection left the picker open, closing it lets the modal click below return.
            if (p->isVisible()) // nothing to pick: never hang
                child<QPushButton>(p, "bcmdClose")->click();
        });
        child<QPushButton>(&w, "sbGetmember")->click();
        QVERIFY(picked);
        // TEL receives the member's TEL1, not HPHONE.
        QCOMPARE(m_db.value(QStringLiteral("SELECT CONCAT(ADDROID, '|', NAME, '|', TEL) FROM visit")),
                 QStringLiteral("m-hong-000000000001|홍길동|02-123-4567"));

        // Without the delete right nothing is deleted.
        m_dm->settings().user.DELETEOK = 0;
        // A fresh window reads the lowered right.
        VisitList readOnly;
        readOnly.show();
        readOnly.bcmdDeleteClick();
        // Exactly one message is shown, and the row count below stays unchanged.
        QVERIFY(dialogs::messages().size() == 1);
        QCOMPARE(m_db.value(QStringLiteral("SELECT count(*) FROM visit")), QStringLiteral("1"));
        m_dm->settings().user.DELETEOK = 1;
    }

    // "예약일정 확인" opens the calendar on the current reservation's month,
    // with the month's bookings in their cells.
    void calendarShowsMonth()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM visit")));
        // v4 lies in April, so it must not appear in the March grid.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO visit (OID, NAME, OFFICE, PDATE, PTIMEH, PTIMEM, VNAME) VALUES "
            "('v1', '홍길동', '한빛협동조합', '2027-03-09', '14', '30', '최상담'), "
            "('v2', '이영희', '바다소비자조합', '2027-03-09', '09', '00', '정상담'), "
            "('v3', '박민수', '푸른조합', '2027-03-31', '10', '00', '최상담'), "
            "('v4', '다른달', '', '2027-04-01', '10', '00', '')")));
        VisitList w;
        w.show();
        child<QLineEdit>(&w, "edEnd")->setText(QStringLiteral("2027-12-31"));
        child<QPushButton>(&w, "bcmdSeek")->click();
        // Makes v1 current, so the calendar opens on its date, 2027-03-09.
        QVERIFY(w.fqrVisit()->locate(QStringLiteral("OID"), QStringLiteral("v1")));
        QStringList grid;
        MonthDate shown;
        // Captures the shown date and the grid on the first call only; a non-empty grid marks that
        // the capture has happened.
        ModalAnswerer answer([&](QWidget *top) {
            auto *c = qobject_cast<VisitCalendar *>(top);
            if (!c || !grid.isEmpty())
                return;
            shown = c->shownDate();
            grid = render(c->model()->rows());
            save_shot(c, QStringLiteral("organisation_visit_month.png"));
            // Back a month from the 9th, forward twice; a typed year.
            child<QToolButton>(c, "sbMonth_before")->click();
            QCOMPARE(c->shownDate().month, 2);
            child<QComboBox>(c, "cbYear")->setEditText(QStringLiteral("2040"));
            QCOMPARE(c->shownDate().year, 2040);
            // Out-of-range typed year is refused and 2040 stays shown.
            child<QComboBox>(c, "cbYear")->setEditText(QStringLiteral("1881"));
            QCOMPARE(c->shownDate().year, 2040);
            child<QPushButton>(c, "bcmdClose")->click();
        });
        child<QPushButton>(&w, "sbSeekpdate")->click();
        // The calendar keeps the reservation's day as well as its month.
        QCOMPARE((QList<int>{shown.year, shown.month, shown.day}), (QList<int>{2027, 3, 9}));
        // March 2027 starts on a Monday: the 9th is week 1's Tuesday, the 31st week 4's Wednesday.
        QCOMPARE(grid.value(1), QStringLiteral("D 7|8|9|10|11|12|13"));
        // Both bookings on the 9th follow week 1's day row, ordered by time, so v2 at 09:00 comes
        // before v1 at 14:30.
        QCOMPARE(grid.value(2), QStringLiteral("  ~|~|09:00 이영희 (바다소비자조합), 정상담|~|~|~|~"));
        QCOMPARE(grid.value(3), QStringLiteral("  ~|~|14:30 홍길동 (한빛협동조합), 최상담|~|~|~|~"));
        QCOMPARE(grid.value(6), QStringLiteral("D 28|29|30|31|~|~|~"));
        QCOMPARE(grid.value(7), QStringLiteral("  ~|~|~|10:00 박민수 (푸른조합), 최상담|~|~|~"));
        // Six day rows plus three booking rows; row 8 is the empty sixth week.
        QCOMPARE(grid.size(), 9);
    }

    // A caller's date that is no date shows the current month.
    void calendarBadDate()
    {
        VisitCalendar c;
        // An invalid date before showing makes the calendar fall back to the clock's month,
        // December 2026.
        c.setDateText(QStringLiteral("2026-13-45"));
        c.show();
        QCOMPARE(c.shownDate().year, 2026);
        QCOMPARE(c.shownDate().month, 12);
        // Six day rows and no booking rows, since the visit table left by calendarShowsMonth holds
        // only 2027 dates.
        QCOMPARE(c.model()->rowCount(), 6 + 0);
    }

    void viewRegistered()
    {
        // Registration must come before has_view and view_factory can find ViewVisit.
        register_organisation_views();
        QWidget panel;
        QVERIFY(has_view(ViewVisit));
        // The factory builds the view under panel; unique_ptr deletes it when the test ends.
        std::unique_ptr<QWidget> w(view_factory(ViewVisit)(&panel, ViewVisit));
        QCOMPARE(w->objectName(), QStringLiteral("frmVisit"));
    }
};

// Creates the application object and runs every private slot in declaration order; the moc include
// supplies the Q_OBJECT code for this class.
QTEST_MAIN(TestVisits)
#include "tst_visits.moc"
