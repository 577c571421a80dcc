/*
 * Tests the telephone-list and outside-line functions against a live database through the
 * qtest::TestDatabase fixture. Rows go straight into the items and phonelist tables through
 * addItem and direct inserts. The functions under test then read or rewrite those rows, and
 * count() checks what remains with plain SQL. All outside-line tests share one items table, so
 * each test uses its own user id to keep its rows apart. A clock override set by a test is cleared
 * in cleanup after every test function.
 */
#include "base/clock.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"
#include "telephony/cti_settings.h"
#include "telephony/outside_lines.h"
#include "telephony/phone_list.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace quorvic;

// The telephone list and the user's outside lines against a real MariaDB.
class TestTelephonyTables : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;

    // Counts items rows that match a raw SQL condition. It returns -1 when the query fails or
    // yields no row. No expected count here is -1, so a broken query fails the comparison instead
    // of passing as zero.
    int count(const QString &where) const
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM items WHERE ") + where) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // Inserts one outside-line row, with category bound into ITEMOID. The other columns are
    // derived from sortno, so a load can be checked without storing each value. For sortno 5 this
    // gives DOC "305", EXT1GUBUN "070-1234-0005", EXT1DOC "pw5" and EXT1NUM 1 (5 % 2).
    void addItem(const QString &oid, const QString &user, int category, int sortno, const QString &title)
    {
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO items (OID, USERID, ITEMOID, SORTNO, DOC, EXT1GUBUN, "
                                         "EXT1TITLE, EXT1DOC, EXT1NUM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        q.addBindValue(oid);
        q.addBindValue(user);
        q.addBindValue(category);
        q.addBindValue(sortno);
        q.addBindValue(QStringLiteral("30%1").arg(sortno));
        q.addBindValue(QStringLiteral("070-1234-%1").arg(sortno, 4, 10, QLatin1Char('0')));
        q.addBindValue(title);
        q.addBindValue(QStringLiteral("pw%1").arg(sortno));
        q.addBindValue(sortno % 2);
        // A failing QVERIFY here returns only from this helper. QtTest still records the failure,
        // but the calling test goes on with its own checks.
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Fills slots 1 to 5 with titles and passwords that carry quotes, a backslash, '%' and '_', so
    // these values must survive a save and load unchanged. Only slot 2 has EXT1NUM 1, and slots 6
    // to 9 stay default-constructed.
    static OutsideLines sampleLines()
    {
        OutsideLines lines;
        for (int slot = 1; slot <= 5; ++slot) {
            OutsideLine &l = lines[std::size_t(slot)];
            l.EXT1TITLE = QStringLiteral("%1번 '회선' 100%_").arg(slot);
            l.EXT1GUBUN = QStringLiteral("070-7777-000%1").arg(slot);
            l.EXT1DOC = QStringLiteral("p\\w'%1").arg(slot);
            l.DOC = QStringLiteral("20%1").arg(slot);
            l.EXT1NUM = slot == 2 ? 1 : 0;
        }
        return lines;
    }

private slots:
    void initTestCase() { QTEST_REQUIRE_DB(m_db); }
    // QtTest calls cleanup after every test function, so a time fixed with Clock::setOverride
    // never reaches the next test.
    void cleanup() { Clock::clearOverride(); }

    // Writes 150 rows with zero-padded OIDs and numbers 0001 to 0150, each with leading spaces.
    // They check the cap on the list, its order, trimming and title lookup.
    void phoneListLoadsFirstHundred()
    {
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO phonelist (OID, PHONENUM, TITLE, DOC, ACTIONPHONES) "
                                         "VALUES (?, ?, ?, ?, ?)")));
        // Inserted in reverse so that the order must come from the query.
        for (int i = 150; i >= 1; --i) {
            // Six-digit zero padding keeps the OIDs in numeric order even when they are compared
            // as text.
            q.addBindValue(QStringLiteral("261213:100000:%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("  02)555-%1").arg(i, 4, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("대표 '%1'").arg(i));
            q.addBindValue(QStringLiteral("memo"));
            q.addBindValue(QStringLiteral("301,302"));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // A row without a number sorts first; it must not end the list.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO phonelist (OID, PHONENUM, TITLE) "
                                         "VALUES ('261213:100000:999999', '', 'blank')")));

        QString error;
        const QList<PhoneListEntry> list = load_phone_list(m_db.db(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The list is cut at PhoneListCapacity: entries 0001 to 0100 fill it, and the blank-number
        // row takes no place.
        QCOMPARE(list.size(), PhoneListCapacity);
        QCOMPARE(list.first().PHONENUM, QStringLiteral("02)555-0001")); // trimmed
        QCOMPARE(list.last().PHONENUM, QStringLiteral("02)555-0100"));
        QCOMPARE(list.first().TITLE, QStringLiteral("대표 '1'"));
        QCOMPARE(list.first().ACTIONPHONES, QStringLiteral("301,302"));
        QVERIFY(list.first().activeChannel.isEmpty());

        // The lookup trims the number it is given, so " 02)555-0042  " finds entry 42. A number
        // stored in the table but beyond the capacity, or an empty number, gives an empty title.
        QCOMPARE(phone_list_title(list, QStringLiteral(" 02)555-0042  ")), QStringLiteral("대표 '42'"));
        QCOMPARE(phone_list_title(list, QStringLiteral("02)555-0120")), QString()); // beyond the first 100
        QCOMPARE(phone_list_title(list, QString()), QString());
    }

    void phoneListErrorKeepsWhatWasRead()
    {
        // A default-constructed QSqlDatabase is invalid, so the load must fail and report a
        // reason.
        QSqlDatabase closed; // no connection at all
        QString error;
        const QList<PhoneListEntry> list = load_phone_list(closed, &error);
        QVERIFY(list.isEmpty());
        QVERIFY(!error.isEmpty());
    }

    // Rows with sort numbers 0, 5, 9 and 12: 0 fills the unused slot 0, 5 and
    // 9 their slots, 12 is skipped; slots without a row keep what they held.
    void outsideLinesLoadBySortNumber()
    {
        const QString user = QStringLiteral("loader");
        addItem(QStringLiteral("261213:110000:000001"), user, 9, 12, QStringLiteral("twelve"));
        addItem(QStringLiteral("261213:110000:000002"), user, 9, 9, QStringLiteral("아홉"));
        addItem(QStringLiteral("261213:110000:000003"), user, 9, 5, QStringLiteral("five"));
        addItem(QStringLiteral("261213:110000:000004"), user, 9, 0, QStringLiteral("zero"));
        // Rows of another user and of another category both use sort number 3. Neither may reach
        // slot 3, which keeps the "kept" title set before loading.
        addItem(QStringLiteral("261213:110000:000005"), QStringLiteral("other"), 9, 3, QStringLiteral("not mine"));
        addItem(QStringLiteral("261213:110000:000006"), user, 8, 3, QStringLiteral("other category"));

        OutsideLines lines;
        lines[3].EXT1TITLE = QStringLiteral("kept");
        QString error;
        // Loads only this user's rows with ITEMOID 9 into the slots already present; on failure
        // the error text becomes the test's message.
        QVERIFY2(load_outside_lines(lines, m_db.db(), user, 9, &error), qPrintable(error));
        QCOMPARE(lines[0].EXT1TITLE, QStringLiteral("zero"));
        QCOMPARE(lines[5].EXT1TITLE, QStringLiteral("five"));
        // Every column of the matched row is copied into slot 5, including its key, sort number
        // and category, with the values addItem derived from sort number 5.
        QCOMPARE(lines[5].OID, QStringLiteral("261213:110000:000003"));
        QCOMPARE(lines[5].SORTNO, 5);
        QCOMPARE(lines[5].ITEMOID, 9);
        QCOMPARE(lines[5].DOC, QStringLiteral("305"));
        QCOMPARE(lines[5].EXT1GUBUN, QStringLiteral("070-1234-0005"));
        QCOMPARE(lines[5].EXT1DOC, QStringLiteral("pw5"));
        QCOMPARE(lines[5].EXT1NUM, 1);
        QCOMPARE(lines[9].EXT1TITLE, QStringLiteral("아홉"));
        QCOMPARE(lines[3].EXT1TITLE, QStringLiteral("kept"));
        QVERIFY(lines[1].EXT1TITLE.isEmpty());
        // No slot, slot 0 included, may hold the row with sort number 12.
        for (const OutsideLine &l : lines)
            QVERIFY(l.EXT1TITLE != QStringLiteral("twelve"));
    }

    // Two saves leave the user's nine rows (slot 0 and the stray row 12 go),
    // and touch nobody else's rows.
    void twoSavesLeaveNineRows()
    {
        const QString user = QStringLiteral("saver");
        // Slot 0 and sort number 12 are stale rows of this user that the save must remove. The
        // neighbour's row and the user's category-4 row must survive.
        addItem(QStringLiteral("261213:120000:000001"), user, 9, 0, QStringLiteral("zero"));
        addItem(QStringLiteral("261213:120000:000002"), user, 9, 12, QStringLiteral("twelve"));
        addItem(QStringLiteral("261213:120000:000003"), QStringLiteral("neighbour"), 9, 1, QStringLiteral("n"));
        addItem(QStringLiteral("261213:120000:000004"), user, 4, 1, QStringLiteral("category 4"));

        const OutsideLines lines = sampleLines();
        QString error;
        QVERIFY2(save_outside_lines(lines, m_db.db(), user, QStringLiteral("office1"), 9, &error),
                 qPrintable(error));
        // The second save must replace the rows of the first rather than add nine more.
        QVERIFY2(save_outside_lines(lines, m_db.db(), user, QStringLiteral("office1"), 9, &error),
                 qPrintable(error));
        // All nine slots are written even though sampleLines fills only five, and every row takes
        // the office passed to the save.
        QCOMPARE(count(QStringLiteral("userid = 'saver' AND itemoid = 9")), 9);
        QCOMPARE(count(QStringLiteral("userid = 'saver' AND itemoid = 9 AND sortno BETWEEN 1 AND 9")), 9);
        QCOMPARE(count(QStringLiteral("userid = 'saver' AND itemoid = 9 AND officeid = 'office1'")), 9);
        QCOMPARE(count(QStringLiteral("userid = 'neighbour'")), 1);
        QCOMPARE(count(QStringLiteral("userid = 'saver' AND itemoid = 4")), 1);

        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT OID FROM items WHERE userid = 'saver' AND itemoid = 9")));
        // Each generated key must be six digits, a colon, six digits, a colon and six digits, the
        // same form addItem uses.
        const QRegularExpression form(QStringLiteral("^\\d{6}:\\d{6}:\\d{6}$"));
        while (q.next())
            QVERIFY2(form.match(q.value(0).toString()).hasMatch(), qPrintable(q.value(0).toString()));

        // Reading back must return the saved slots unchanged, except for the fields the load fills
        // in: the key the save generated, the category and the slot's sort number.
        OutsideLines back;
        QVERIFY(load_outside_lines(back, m_db.db(), user, 9, &error));
        for (int slot = 1; slot <= 9; ++slot) {
            OutsideLine expected = lines[std::size_t(slot)];
            expected.OID = back[std::size_t(slot)].OID;
            expected.ITEMOID = 9;
            expected.SORTNO = slot;
            QVERIFY2(back[std::size_t(slot)] == expected, qPrintable(QString::number(slot)));
        }
        // Slot 0 comes back default-constructed because its stale row is gone.
        QVERIFY(back[0] == OutsideLine());
    }

    // Keys made from the slot number alone would collide: two users saving in the same second
    // made equal keys and the second save failed.
    void twoUsersInTheSameSecond()
    {
        // Both saves see this one fixed time, and cleanup removes the override afterwards.
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(15, 0, 0)));
        QString error;
        QVERIFY2(save_outside_lines(sampleLines(), m_db.db(), QStringLiteral("first"), QString(), 9, &error),
                 qPrintable(error));
        QVERIFY2(save_outside_lines(sampleLines(), m_db.db(), QStringLiteral("second"), QString(), 9, &error),
                 qPrintable(error));
        QCOMPARE(count(QStringLiteral("userid = 'first' AND itemoid = 9")), 9);
        QCOMPARE(count(QStringLiteral("userid = 'second' AND itemoid = 9")), 9);
    }

    // A failure while appending leaves the old rows in place.
    void failedSaveKeepsOldRows()
    {
        const QString user = QStringLiteral("failing");
        addItem(QStringLiteral("261213:130000:000001"), user, 9, 1, QStringLiteral("old one"));
        addItem(QStringLiteral("261213:130000:000002"), user, 9, 2, QStringLiteral("old two"));
        QString error;
        // The trigger refuses only this user's insert of sort number 7, so the save fails partway
        // through its inserts. Where the server won't create the trigger, the test is skipped.
        if (!m_db.exec(QStringLiteral("CREATE TRIGGER items_refuse BEFORE INSERT ON items FOR EACH ROW "
                                      "IF NEW.USERID = 'failing' AND NEW.SORTNO = 7 THEN "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF"),
                       &error))
            QSKIP(qPrintable(QStringLiteral("no trigger: ") + error));
        const bool saved = save_outside_lines(sampleLines(), m_db.db(), user, QString(), 9, &error);
        // The trigger is dropped before any check, so a failed check cannot leave it refusing
        // inserts in later tests.
        QVERIFY(m_db.exec(QStringLiteral("DROP TRIGGER items_refuse")));
        QVERIFY(!saved);
        // The database's own message must reach the caller's error text.
        QVERIFY(error.contains(QStringLiteral("refused")));
        // Exactly the two old rows remain: the failed save leaves no new rows and removes none of
        // the old ones.
        QCOMPARE(count(QStringLiteral("userid = 'failing' AND itemoid = 9")), 2);
        QCOMPARE(count(QStringLiteral("userid = 'failing' AND ext1title = 'old two'")), 1);
    }

    void saveRefusesWithoutUserOrConnection()
    {
        QString error;
        // An empty user id is refused, and no row with an empty USERID is written.
        QVERIFY(!save_outside_lines(sampleLines(), m_db.db(), QString(), QString(), 9, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(count(QStringLiteral("userid = '' AND itemoid = 9")), 0);
        // An invalid connection is refused as well.
        QVERIFY(!save_outside_lines(sampleLines(), QSqlDatabase(), QStringLiteral("x"), QString(), 9, &error));
    }

    // The whole save and load: file, outside lines and TRANSFER_INFO; a file
    // that can't be written saves neither lines nor transfer settings.
    void wholeSaveAndLoad()
    {
        // The temporary program folder gives save_cti_settings a place for its settings file.
        qtest::TempProgramFolder home;
        CtiSettings s = cti_default_settings(load_pbx_defaults());
        s.device_offset = 3;
        s.transfer_telno = QStringLiteral("010-9999-0000");
        SessionUser user;
        user.USERID = QStringLiteral("whole");
        user.OFFICEID = QStringLiteral("office9");
        QString error;
        // The session user's id and office are stored with the nine rows.
        QVERIFY2(save_cti_settings(s, sampleLines(), m_db.db(), user, &error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("userid = 'whole' AND itemoid = 9 AND officeid = 'office9'")), 9);
        CtiSettings loaded;
        OutsideLines lines;
        // Loading must return the device offset, the transfer number and the outside lines saved
        // above.
        QVERIFY2(load_cti_settings(loaded, lines, m_db.db(), user, QPoint(), &error), qPrintable(error));
        QCOMPARE(loaded.device_offset, 3);
        QCOMPARE(loaded.transfer_telno, QStringLiteral("010-9999-0000"));
        QCOMPARE(lines[2].EXT1TITLE, sampleLines()[2].EXT1TITLE);

        qtest::TempProgramFolder broken;
        // A directory named cti.ini in the system path makes the settings file unwritable. The
        // save must then fail and write no rows for that user.
        QVERIFY(QDir(broken.systemPath()).mkpath(QStringLiteral("cti.ini")));
        // This call passes the user id and office as plain strings.
        QVERIFY(!save_cti_settings(s, sampleLines(), m_db.db(), QStringLiteral("notsaved"), QString(), &error));
        QCOMPARE(count(QStringLiteral("userid = 'notsaved'")), 0);
    }
};

// QTEST_GUILESS_MAIN creates only a core application, which is enough for SQL with no widgets.
QTEST_GUILESS_MAIN(TestTelephonyTables)
#include "tst_telephony_tables.moc"
