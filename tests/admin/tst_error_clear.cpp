// The damaged-record clearing dialog against MariaDB.
#include "support/screenshots.h"
#include "data/data_module.h"
#include "admin/error_clear_dialog.h"
#include "widgets/calendar_dialog.h"
#include "base/clock.h"
#include "widgets/dialogs.h"
#include "admin/error_clear.h"

#include "support/dm_fixture.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace quorvic;

// Tests the error-clearing condition builder, the delete itself and the dialog, each starting from
// the same seeded rows in `cti` and `addr`.
class TestErrorClear : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void conditions_data();
    void conditions();
    void deletesTheChosenDay_data();
    void deletesTheChosenDay();
    void refusedOrFailedIsNeverSuccess_data();
    void refusedOrFailedIsNeverSuccess();
    void dialogAsksForTableAndDate();
    void dialogPicksTheDateAndDeletes();

private:
    // Runs one scalar query on the data module's connection; -1 on a failed query or no row, so a
    // broken count fails the comparison against 4 rather than passing.
    int count(const QString &sql);
    void seed();

    qtest::TempProgramFolder m_home;
    qtest::TestDatabase m_db;
    qtest::ConnectedDataModule m_dm;
};

int TestErrorClear::count(const QString &sql)
{
    QSqlQuery q(m_dm->db());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Empties both tables and inserts four rows in each, so every test function and every data row
// sees the same eight rows whatever an earlier test deleted; the `addr` rows are chosen so that
// key, registration and change dates point to different rows.
void TestErrorClear::seed()
{
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr")));
    // Call rows: two of the 13th by start time; one keyed on the 13th that
    // started on the 14th (a row written across midnight); one of the 14th.
    QVERIFY(m_db.exec(QStringLiteral(
        "INSERT INTO cti (OID, CSTIME, NAME) VALUES "
        "('261213:100000:000001', '2026-12-13 10:00:00', '홍길동'),"
        "('261213:235959:000002', '2026-12-13 23:59:59', 'O''Brien'),"
        "('261213:235960:000003', '2026-12-14 00:00:01', '자정'),"
        "('261214:090000:000004', '2026-12-14 09:00:00', '다음날')")));
    // Member rows with their registration and change dates.
    QVERIFY(m_db.exec(QStringLiteral(
        "INSERT INTO addr (OID, NAME, WDATE, EDATE) VALUES "
        "('261213:100000:000001', '가', '2026-12-13', '2026-12-14'),"
        "('261212:100000:000002', '나', '2026-12-12', '2026-12-13'),"
        "('261214:100000:000003', '다', '2026-12-14', '2026-12-14'),"
        "('261213:110000:000004', '라', '2026-12-15', '2026-12-15')")));
}

void TestErrorClear::initTestCase()
{
    // The data module is opened once for all tests, and its error text is printed if the open
    // fails.
    QTEST_REQUIRE_DB(m_db);
    QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
}

void TestErrorClear::init()
{
    dialogs::reset();
    // The delete right and all-rows access are granted again before each test because
    // `refusedOrFailedIsNeverSuccess` lowers `DELETEOK` to 0 for one of its rows.
    m_dm->settings().user.DELETEOK = 1;
    m_dm->settings().user.AccessMode = AccessAll;
    seed();
}

void TestErrorClear::cleanup()
{
    // Drops the fixed clock that `dialogPicksTheDateAndDeletes` sets, so later tests see the real
    // time.
    Clock::clearOverride();
    dialogs::reset();
}

void TestErrorClear::conditions_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // For `cti` both date kinds match the start time by prefix, while for `addr` each kind
    // compares its own date column; the key kind turns 2026-12-13 into the prefix "261213".
    QTest::newRow("cti wdate") << "CTI" << int(ErrorClearDate::Wdate) << "WHERE cstime LIKE '2026-12-13%'";
    QTest::newRow("cti edate") << "CTI" << int(ErrorClearDate::Edate) << "WHERE cstime LIKE '2026-12-13%'";
    QTest::newRow("cti oid") << "CTI" << int(ErrorClearDate::Oid) << "WHERE oid LIKE '261213%'";
    QTest::newRow("addr wdate") << "ADDR" << int(ErrorClearDate::Wdate) << "WHERE wdate = '2026-12-13'";
    QTest::newRow("addr edate") << "ADDR" << int(ErrorClearDate::Edate) << "WHERE edate = '2026-12-13'";
    QTest::newRow("addr oid") << "ADDR" << int(ErrorClearDate::Oid) << "WHERE oid LIKE '261213%'";
}

void TestErrorClear::conditions()
{
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // The builder's result must be present for a real date; month 13 or a string carrying quotes
    // yields no condition at all.
    QCOMPARE(error_clear_condition(m_dm->db(), entry, ErrorClearDate(kind), QStringLiteral("2026-12-13")).value(),
             expected);
    // Only a real date is ever put into the statement.
    QVERIFY(!error_clear_condition(m_dm->db(), entry, ErrorClearDate(kind), QStringLiteral("2026-13-01")));
    QVERIFY(!error_clear_condition(m_dm->db(), entry, ErrorClearDate(kind), QStringLiteral("x' OR '1'='1")));
    QCOMPARE(error_clear_table_name(entry), entry.toLower());
}

void TestErrorClear::deletesTheChosenDay_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("remaining"); // OIDs left in the table
    // Start time removes 000001 and 000002; 000003 is keyed on the 13th but started on the 14th,
    // so it stays.
    QTest::newRow("cti by start time") << "CTI" << int(ErrorClearDate::Wdate)
                                       << QStringList{"261213:235960:000003", "261214:090000:000004"};
    // The key prefix "261213" removes the three rows keyed on the 13th, leaving only 000004.
    QTest::newRow("cti by key") << "CTI" << int(ErrorClearDate::Oid) << QStringList{"261214:090000:000004"};
    // Registration date 2026-12-13 matches only 000001; change date matches only 000002; the key
    // prefix matches 000001 and 000004, although 000004 was registered on the 15th.
    QTest::newRow("addr by registration")
        << "ADDR" << int(ErrorClearDate::Wdate)
        << QStringList{"261212:100000:000002", "261213:110000:000004", "261214:100000:000003"};
    QTest::newRow("addr by change") << "ADDR" << int(ErrorClearDate::Edate)
                                    << QStringList{"261213:100000:000001", "261213:110000:000004",
                                                   "261214:100000:000003"};
    QTest::newRow("addr by key") << "ADDR" << int(ErrorClearDate::Oid)
                                 << QStringList{"261212:100000:000002", "261214:100000:000003"};
}

void TestErrorClear::deletesTheChosenDay()
{
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QFETCH(QStringList, remaining);
    QCOMPARE(clear_error_records(m_dm->db(), entry, ErrorClearDate(kind), QStringLiteral("2026-12-13")),
             ErrorClearOutcome::Deleted);
    QSqlQuery q(m_dm->db());
    // Rows are read back ordered by `OID`, so the list compares directly with the expected one.
    QVERIFY(q.exec(QStringLiteral("SELECT OID FROM %1 ORDER BY OID").arg(entry.toLower())));
    QStringList left;
    while (q.next())
        left << q.value(0).toString();
    QCOMPARE(left, remaining);
    // The other table is untouched.
    const QString other = entry == QStringLiteral("CTI") ? QStringLiteral("addr") : QStringLiteral("cti");
    // Four is the seeded row count, so any row removed from the other table fails here.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(other)), 4);
}

void TestErrorClear::refusedOrFailedIsNeverSuccess_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("deleteOk");
    QTest::addColumn<int>("outcome");
    // Without the delete right the outcome is `NoRight`; with it, the tables "CASH" and "ADDRMEMO"
    // end as `Failed`.
    QTest::newRow("no delete right") << "CTI" << 0 << int(ErrorClearOutcome::NoRight);
    QTest::newRow("table CASH") << "CASH" << 1 << int(ErrorClearOutcome::Failed);
    QTest::newRow("table ADDRMEMO") << "ADDRMEMO" << 1 << int(ErrorClearOutcome::Failed);
}

void TestErrorClear::refusedOrFailedIsNeverSuccess()
{
    QFETCH(QString, entry);
    QFETCH(int, deleteOk);
    QFETCH(int, outcome);
    m_dm->settings().user.DELETEOK = deleteOk;

    // The dialog is driven only through its widgets' object names, as a user would, without
    // calling the delete function directly.
    ErrorClearDialog dialog;
    dialog.findChild<QLineEdit *>(QStringLiteral("edDay"))->setText(QStringLiteral("2026-12-13"));
    auto *table = dialog.findChild<QComboBox *>(QStringLiteral("cbTable"));
    table->setCurrentIndex(table->findText(entry));
    dialog.findChild<QRadioButton *>(QStringLiteral("rbWdate"))->setChecked(true);
    // The answer is queued before the click because the confirmation is modal and would otherwise
    // wait for a user.
    dialogs::set_next_answer(QMessageBox::Ok);
    dialog.findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();

    QCOMPARE(int(dialog.lastOutcome()), outcome);
    // Every refused or failed case must show its own message with a warning icon, never the
    // success message, and leave both tables at four rows.
    QVERIFY(dialogs::last_message() != error_clear_message(ErrorClearOutcome::Deleted));
    QCOMPARE(dialogs::last_message(), error_clear_message(ErrorClearOutcome(outcome)));
    QCOMPARE(dialogs::last_icon(), QMessageBox::Warning);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM cti")), 4);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addr")), 4);
}

void TestErrorClear::dialogAsksForTableAndDate()
{
    ErrorClearDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("오류 레코드 삭제"));
    auto *day = dialog.findChild<QLineEdit *>(QStringLiteral("edDay"));
    auto *table = dialog.findChild<QComboBox *>(QStringLiteral("cbTable"));
    // The date can't be typed, only picked, and is at most 10 characters; no table is chosen at
    // first and the key radio is the default.
    QVERIFY(day->isReadOnly());
    QCOMPARE(day->maxLength(), 10);
    QCOMPARE(table->currentText(), QString());
    QCOMPARE(table->count(), 5);
    QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("rbOid"))->isChecked());
    auto *del = dialog.findChild<QPushButton *>(QStringLiteral("bcmdDelete"));

    // With neither table nor date set, the missing table is reported first; choosing `ADDR` then
    // reports the missing date, and nothing is deleted.
    dialogs::set_next_answer(QMessageBox::Ok);
    del->click();
    QCOMPARE(dialogs::last_message(), QStringLiteral("삭제할 테이블이 선택되지 않았습니다. "));

    table->setCurrentIndex(table->findText(QStringLiteral("ADDR")));
    dialogs::set_next_answer(QMessageBox::Ok);
    del->click();
    QCOMPARE(dialogs::last_message(), QStringLiteral("삭제할 자료의 날짜가 선택되지 않았습니다. "));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM addr")), 4);

    // The dialog is shown before grabbing so the screenshot has its real layout.
    dialog.show();
    dialog.grab().save(qtest::shot_path(QStringLiteral("ErrorClearDialog.png")));
}

void TestErrorClear::dialogPicksTheDateAndDeletes()
{
    // The fixed clock makes the picker open on 2026-12-13.
    Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    ErrorClearDialog dialog;
    dialog.show();
    // The picker button blocks in the picker's modal loop, so OK is pressed from a timer 200 ms
    // later; the null check covers a picker that isn't open yet.
    QTimer::singleShot(200, this, [] {
        if (frmGetdate)
            frmGetdate->bcmdOkClick();
    });
    dialog.findChild<QToolButton *>(QStringLiteral("sbMarryday"))->click();
    auto *day = dialog.findChild<QLineEdit *>(QStringLiteral("edDay"));
    QCOMPARE(day->text(), QStringLiteral("2026-12-13"));

    auto *table = dialog.findChild<QComboBox *>(QStringLiteral("cbTable"));
    // With the default key radio, deleting `CTI` by "261213" removes three of the four rows.
    table->setCurrentIndex(table->findText(QStringLiteral("CTI")));
    dialogs::set_next_answer(QMessageBox::Ok);
    dialog.findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
    QCOMPARE(dialogs::last_message(), QStringLiteral("작업이 완료되었습니다. "));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM cti")), 1); // by key: only the 14th's row stays

    // Cancelling the picker keeps the date.
    QTimer::singleShot(200, this, [] {
        if (frmGetdate)
            frmGetdate->bcmdCancelClick();
    });
    dialog.findChild<QToolButton *>(QStringLiteral("sbMarryday"))->click();
    QCOMPARE(day->text(), QStringLiteral("2026-12-13"));
}

// `QTEST_MAIN` supplies `main`, and the `.moc` include is needed because the `Q_OBJECT` class is
// defined in this `.cpp`.
QTEST_MAIN(TestErrorClear)
#include "tst_error_clear.moc"
