/*
 * Tests the course picker and the cooperative picker against the test database. initTestCase seeds
 * the data once for the whole run: three courses dated from today's Clock value, two enrolments on
 * today's course, two course kinds, and three cooperatives. The tests share these rows, so a test
 * that adds a row cancels it or deletes it before it ends. open_education_picker runs modally and
 * is driven by ModalAnswerer handlers, while OfficePicker is shown without a modal loop and driven
 * through its slots and child widgets.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"

#include "base/clock.h"
#include "data/record_set.h"
#include "organisation/education_picker.h"
#include "organisation/office_edit_panel.h"
#include "organisation/office_picker.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The course picker and the cooperative picker against the test database.
class TestPickers : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    ConnectedDataModule m_dm;

    // Dates are relative to today, so "from today on" gives the same result on any day: offset -1
    // is the course that must be left out, and 7 is the one a week ahead.
    QString day(int offset) const { return Clock::today().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        SessionUser &u = m_dm->settings().user;
        // Full rights, so the pickers' append and save are enabled.
        u.WRITEOK = u.DELETEOK = u.READOK = 1;
        u.USERID = QStringLiteral("kim");
        u.NAME = u.ownerName = QStringLiteral("김철수");
        // %1 to %3 become today, yesterday and next week. The cooperative insert below is a
        // separate string without arg(), so its '%' is left as it is.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO education (OID, EGUBUN, EDUDATE, EDUTIMES, ETITLE, EINSTRUCTOR, EWHERE, EDUCOUNT, REGCOUNT, "
            "PASSCOUNT, EDATE) VALUES "
            "('c-today', '기초', '%1', '14:00~17:00', '협동조합 기초 과정', '박강사', '3층 강의실', 30, 4, 1, '2026-01-01'), "
            "('c-old', '기초', '%2', '10:00', '지난 과정', '', '', 20, 20, 0, '2026-01-02'), "
            "('c-next', '심화', '%3', '10:00', '회계 실무', '이강사', '2층', 15, 0, 0, '2026-01-03')")
                              .arg(day(0), day(-1), day(7))));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO edumembers (OID, EDUCATIONOID, ADDROID, NAME, OFFICE) VALUES "
            "('em1', 'c-today', 'm1', '가나다', '한빛협동조합'), ('em2', 'c-today', 'm2', '홍길동', '')")));
        // Category 17 holds the two course kinds that fill the picker's kind combo.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('i1', 17, '기초', 1), ('i2', 17, '심화', 2)")));
        // o3's name has a quote and a '%' for the search rows. Only o2 is of the second kind,
        // which the kind row uses.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO office (OID, OFFICE, OFFICEGUBUN, YOOHUNG, MKGUBUN, MKSTEP, MEMBERS, MKDATE, REGNO, TEL) VALUES "
            "('o1', '한빛협동조합', '일반', '사업자', '신규', '준비', 12, '2026-06-01', '123-45-67890', '02)123-4567'), "
            "('o2', '푸른 사회적협동조합', '사회적', '소비자', '전환', '설립', 40, '2025-03-01', '222-22-22222', ''), "
            "('o3', 'O''Brien 50% 조합', '일반', '사업자', '신규', '준비', 3, '', '', '')")));
    }
    void cleanupTestCase() { m_dm.close(); }
    // Only the dialog stub is reset; the seeded rows persist across tests.
    void init() { dialogs::reset(); }

    // Courses from today on, the enrolled members beside them; a double click
    // hands the course back with result 1.
    void educationPickerPicksByDoubleClick()
    {
        EducationPick pick;
        int rows = -1, members = -1;
        QStringList titles;
        ModalAnswerer answer([&](QWidget *w) {
            auto *p = qobject_cast<EducationPicker *>(w);
            // The rows >= 0 guard makes the handler act only on the first picker it sees, even if
            // it is called again.
            if (!p || rows >= 0)
                return;
            rows = p->courses()->rowCount();
            for (int r = 0; r < rows; ++r)
                titles << p->courses()->value(r, QStringLiteral("ETITLE")).toString();
            // Locating today's course fills the member grid with its two enrolments.
            p->courses()->locate(QStringLiteral("OID"), QStringLiteral("c-today"));
            members = p->members()->rowCount();
            save_shot(p, QStringLiteral("organisation_education_picker.png"));
            auto *grid = child<DataGrid>(p, "rdgSeek");
            // Emits the grid's double-click on the current row, which picks the course and closes
            // the dialog with 1.
            emit grid->doubleClicked(grid->currentIndex());
        });
        QCOMPARE(open_education_picker(pick), 1);
        // Only today's course and next week's are listed; yesterday's course is not.
        QCOMPARE(rows, 2);
        QVERIFY(!titles.contains(QStringLiteral("지난 과정")));
        QCOMPARE(members, 2);
        QCOMPARE(pick.OID, QStringLiteral("c-today"));
        QCOMPARE(pick.ETITLE, QStringLiteral("협동조합 기초 과정"));
        QCOMPARE(pick.EGUBUN, QStringLiteral("기초"));
        QCOMPARE(pick.EDUDATE, day(0));
        QCOMPARE(pick.EDUTIMES, QStringLiteral("14:00~17:00"));
        QCOMPARE(pick.REGCOUNT, 4);
        QCOMPARE(pick.EDUCOUNT, 30);
    }

    // The kind narrows the list; closing leaves the flag 0 and the record untouched.
    void educationPickerKindAndClose()
    {
        EducationPick pick;
        pick.OID = QStringLiteral("untouched");
        QStringList kinds;
        ModalAnswerer answer([&](QWidget *w) {
            auto *p = qobject_cast<EducationPicker *>(w);
            // The guard runs the handler once, on the first picker seen.
            if (!p || !kinds.isEmpty())
                return;
            // Changing the kind re-queries the course list at once, before the rows are read.
            child<QComboBox>(p, "cbEgubun")->setCurrentText(QStringLiteral("심화"));
            for (int r = 0; r < p->courses()->rowCount(); ++r)
                kinds << p->courses()->value(r, QStringLiteral("EGUBUN")).toString();
            child<QPushButton>(p, "bcmdClose")->click();
        });
        // Closing gives result 0 and leaves the target record as it was.
        QCOMPARE(open_education_picker(pick), 0);
        QCOMPARE(kinds, QStringList{QStringLiteral("심화")});
        QCOMPARE(pick.OID, QStringLiteral("untouched"));
    }

    // A double click on an empty list keeps the picker open.
    void educationPickerEmptyListStaysOpen()
    {
        EducationPicker p;
        EducationPick pick;
        // Without the modal call, the target is set by hand and the picker is shown.
        p.setTarget(&pick);
        p.show();
        child<QComboBox>(&p, "cbEgubun")->setCurrentText(QStringLiteral("없는 구분"));
        QVERIFY(p.courses()->isEmpty());
        QCOMPARE(p.members()->rowCount(), 0);
        // With no current course there is nothing to hand back, so the picker stays visible and
        // the flag stays 0.
        p.rdgSeekDblClick();
        QVERIFY(p.isVisible());
        QCOMPARE(p.resultFlag(), 0);
    }

    // Select copies the current cooperative into the target record.
    void officePickerSelects()
    {
        OfficeRecord record;
        OfficePicker p;
        p.setTarget(&record);
        // The select button is shown only after setSelectVisible(true);
        // officePickerCancelCloseAndRules relies on it being hidden otherwise.
        p.setSelectVisible(true);
        p.show();
        QCOMPARE(p.records()->rowCount(), 3);
        QVERIFY(p.records()->locate(QStringLiteral("OID"), QStringLiteral("o2")));
        save_shot(&p, QStringLiteral("organisation_office_picker.png"));
        // Select copies the current row's fields into the target, sets the flag to 1 and hides the
        // picker.
        child<QPushButton>(&p, "bcmdSelect")->click();
        QCOMPARE(p.resultFlag(), 1);
        QVERIFY(!p.isVisible());
        QCOMPARE(record.OID, QStringLiteral("o2"));
        QCOMPARE(record.OFFICE, QStringLiteral("푸른 사회적협동조합"));
        QCOMPARE(record.REGNO, QStringLiteral("222-22-22222"));
        QCOMPARE(record.MEMBERS, 40);
        QCOMPARE(record.MKSTEP, QStringLiteral("설립"));
    }

    // A whole phone number fits the contact and fax columns in the grid's
    // font: the cell's text room (its width less the margins an item view
    // keeps) holds "010)1234-5678".
    void officePickerPhoneColumnsFit()
    {
        OfficePicker p;
        p.show();
        auto *grid = child<DataGrid>(&p, "rdgOffice");
        const QFontMetrics metrics(grid->font());
        // An item view keeps a margin on each side of a cell, taken here as the focus-frame margin
        // plus one pixel, so twice that margin is subtracted from the column width.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        const int needed = metrics.horizontalAdvance(QStringLiteral("010)1234-5678"));
        for (const char *field : {"TEL", "FAX"}) {
            // columnOfField returns a negative number when the field is not in the grid, which the
            // next check rejects.
            const int column = grid->columnOfField(QLatin1String(field));
            QVERIFY(column >= 0);
            QVERIFY2(grid->columnWidth(column) - 2 * margin >= needed,
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(field).arg(grid->columnWidth(column)).arg(needed)));
        }
        p.reject();
    }

    // The search: name with quotes and %, the kind combo ignored.
    void officePickerSearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("yoohung");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name part") << QStringLiteral("협동") << QString() << QString()
                                   << QStringList{QStringLiteral("o2"), QStringLiteral("o1")};
        // Both the quote and the '%' must match literally, so only o3 is found.
        QTest::newRow("quote and percent") << QStringLiteral("O'Brien 50%") << QString() << QString()
                                           << QStringList{QStringLiteral("o3")};
        // The kind combo is set but does not filter, so all three rows come back.
        QTest::newRow("kind does not narrow") << QString() << QStringLiteral("사회적") << QString()
                                              << QStringList{QStringLiteral("o3"), QStringLiteral("o2"), QStringLiteral("o1")};
        QTest::newRow("type") << QString() << QString() << QStringLiteral("사업자")
                              << QStringList{QStringLiteral("o3"), QStringLiteral("o1")};
    }
    void officePickerSearch()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, yoohung);
        QFETCH(QStringList, expected);
        OfficePicker p;
        p.show();
        child<QLineEdit>(&p, "edOffice")->setText(name);
        child<QComboBox>(&p, "cbOfficegubun")->setCurrentText(kind);
        child<QComboBox>(&p, "cbYoohung")->setCurrentText(yoohung);
        p.bcmdSeekClick();
        QStringList oids;
        for (int r = 0; r < p.records()->rowCount(); ++r)
            oids << p.records()->value(r, QStringLiteral("OID")).toString();
        // Ordered by name: Latin before Hangul.
        std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            return oids.indexOf(a) < oids.indexOf(b);
        });
        // The count together with the containment check means exactly the expected rows came back.
        QCOMPARE(oids.size(), expected.size());
        for (const QString &oid : expected)
            QVERIFY2(oids.contains(oid), qPrintable(oid));
    }

    // "취소" drops a new row and keeps the window; "닫기" then closes with 0.
    // Select is refused while hidden; an empty name is not stored.
    void officePickerCancelCloseAndRules()
    {
        OfficeRecord record;
        OfficePicker p;
        p.setTarget(&record);
        p.show();
        p.sbAppendClick();
        QCOMPARE(p.records()->state(), RecordState::Insert);
        auto *close = child<QPushButton>(&p, "bcmdClose");
        // While a row is being inserted, the close button reads 취소 and cancels instead of closing.
        QCOMPARE(close->text(), QStringLiteral("취소"));
        // The empty name is refused with its message, and the row stays in insert.
        p.sbSaveClick();
        QCOMPARE(dialogs::last_message(), QStringLiteral("회사명은 필수 입력사항입니다."));
        QCOMPARE(p.records()->state(), RecordState::Insert);
        close->click();
        QVERIFY(p.isVisible());
        // Cancelling dropped the new row and left the window open; the button reads 닫기 again.
        QCOMPARE(p.records()->state(), RecordState::Browse);
        QCOMPARE(close->text(), QStringLiteral("닫기"));
        p.bcmdSelectClick(); // hidden: nothing
        QVERIFY(p.isVisible());
        // In browse, the same button closes with flag 0 and leaves the target empty.
        close->click();
        QVERIFY(!p.isVisible());
        QCOMPARE(p.resultFlag(), 0);
        QVERIFY(record.OID.isEmpty());
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM office")) && q.next());
        // Nothing was stored: the table still holds three rows.
        QCOMPARE(q.value(0).toInt(), 3);
    }

    // A cooperative added in the picker and selected while still being
    // edited is stored first, with its numbers laid out and today's EDATE.
    void officePickerStoresEditBeforeSelect()
    {
        OfficeRecord record;
        OfficePicker p;
        p.setTarget(&record);
        p.setSelectVisible(true);
        p.show();
        p.sbAppendClick();
        auto *name = child<QLineEdit>(p.editPanel(), "dbeOffice");
        name->setText(QStringLiteral("새벽협동조합"));
        // setText does not emit textEdited, which Qt sends only for edits made by the user, so the
        // signal is emitted by hand to mark the field changed.
        emit name->textEdited(name->text());
        auto *tel = child<QLineEdit>(p.editPanel(), "dbeTel");
        tel->setText(QStringLiteral("0212345678"));
        emit tel->textEdited(tel->text());
        auto *members = child<QLineEdit>(p.editPanel(), "dbeMembers");
        members->setText(QStringLiteral("7"));
        emit members->textEdited(members->text());
        // Selecting while the row is being inserted stores the row first, then copies it into the
        // target.
        p.bcmdSelectClick();
        QCOMPARE(p.resultFlag(), 1);
        QCOMPARE(record.OFFICE, QStringLiteral("새벽협동조합"));
        // The phone number is stored formatted, with two leading spaces and the area code in
        // "02)".
        QCOMPARE(record.TEL, QStringLiteral("  02)1234-5678"));
        QCOMPARE(record.EDATE, day(0));
        QCOMPARE(record.MEMBERS, 7);
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT TEL, EDATE, USERID FROM office WHERE OFFICE = '새벽협동조합'")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("  02)1234-5678"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("kim"));
        // The row is removed so the other tests still see three cooperatives.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM office WHERE OFFICE = '새벽협동조합'")));
    }

    // Enter in the address box: a short address asks the lookup, which says
    // so while it is not there; a lookup that answers fills ZIP and ADDR.
    void officeAddressLookup()
    {
        OfficePicker p;
        p.show();
        QVERIFY(p.records()->locate(QStringLiteral("OID"), QStringLiteral("o1")));
        auto *addr = child<QLineEdit>(p.editPanel(), "dbeAddr");
        addr->setFocus();
        addr->setText(QStringLiteral("마포구"));
        // With no lookup installed, Enter shows the message that postal lookup is not available
        // yet.
        set_office_zip_lookup({});
        QTest::keyClick(addr, Qt::Key_Return);
        QCOMPARE(dialogs::last_message(), QStringLiteral("우편번호 검색은 아직 사용할 수 없습니다."));
        QString word;
        set_office_zip_lookup([&](QWidget *, const QString &w) {
            word = w;
            return std::optional<ZipChoice>(ZipChoice{QStringLiteral("04001"), QStringLiteral("서울 마포구 합정동"), {}});
        });
        QTest::keyClick(addr, Qt::Key_Return);
        // The stub is removed before the checks, so a failing QCOMPARE, which returns early,
        // cannot leave it installed.
        set_office_zip_lookup({});
        QCOMPARE(word, QStringLiteral("마포구"));
        QCOMPARE(p.records()->text(QStringLiteral("ZIP")), QStringLiteral("04001"));
        // The chosen address is written with a trailing space, just as in the list window.
        QCOMPARE(p.records()->text(QStringLiteral("ADDR")), QStringLiteral("서울 마포구 합정동 "));
        // The filled row is cancelled so the seeded o1 stays unchanged.
        p.records()->cancel();
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
