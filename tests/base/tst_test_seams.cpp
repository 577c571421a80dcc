// The clock, the dialog wrappers, new-row keys and the password scrambler:
// the small seams every other window leans on.
#include "base/clock.h"
#include "widgets/dialogs.h"
#include "data/oid_insert.h"
#include "base/password_scrambler.h"
#include "base/profile_file.h"
#include "support/test_db.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvic;

// Qt Test case for the clock override, the scripted dialog wrappers, the OidText key maker and the
// password scrambler. Each private slot runs as a separate test function, and cleanup runs after
// every one.
class TestCoreSeams : public QObject
{
    Q_OBJECT
private:
    // Test database for the run. Only duplicateKeyRetriesOnRealDatabase uses it, and that slot
    // checks it through QTEST_REQUIRE_DB before any statement.
    qtest::TestDatabase m_db;

private slots:
    // Qt Test calls this after every test function, so a clock override or dialog answers left
    // queued by one test cannot leak into the next.
    void cleanup()
    {
        Clock::clearOverride();
        dialogs::reset();
    }

    void clockOverrideAndAdvance()
    {
        // This is the last second of a leap day, so advancing past midnight must land on 1 March
        // rather than on a 30 February or on 29 February again.
        const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 59));
        Clock::setOverride(fixed);
        QVERIFY(Clock::hasOverride());
        QCOMPARE(Clock::now(), fixed);
        Clock::advance(1000);
        QCOMPARE(Clock::today(), QDate(2024, 3, 1));
        Clock::clearOverride();
        QVERIFY(!Clock::hasOverride());
        // Once cleared, now() must follow the real clock again. Five seconds of slack allows for a
        // slow run.
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void queuedAnswersAreTakenInOrder()
    {
        // Queued answers are used first in, first out: Yes goes to the first ask_yes_no call and
        // No to the second.
        dialogs::set_next_answer(QMessageBox::Yes);
        dialogs::set_next_answer(QMessageBox::No);
        QVERIFY(ask_yes_no(nullptr, QStringLiteral("삭제하시겠습니까?"), QStringLiteral("확인")));
        QVERIFY(!ask_yes_no(nullptr, QStringLiteral("두 번째")));
        // last_message holds the text of the most recent dialog, and messages() keeps one entry
        // for each dialog shown.
        QCOMPARE(dialogs::last_message(), QStringLiteral("두 번째"));
        QCOMPARE(dialogs::messages().size(), 2);
        // Both queued answers were used up.
        QCOMPARE(dialogs::pending_answers(), 0);
    }

    void unansweredDialogsDoNotBlockOffscreen()
    {
        // Nothing queued: the wrappers must return at once, as Escape would.
        QCOMPARE(show_message(nullptr, QStringLiteral("x"), {}, QMessageBox::Ok | QMessageBox::Cancel),
                 QMessageBox::Cancel);
        // With no button set given, the plain message returns Ok.
        QCOMPARE(show_message(nullptr, QStringLiteral("y")), QMessageBox::Ok);
        QVERIFY(!ask_yes_no(nullptr, QStringLiteral("z")));
        // File pickers likewise return an empty path when nothing is queued.
        QVERIFY(pick_open_file(nullptr, QStringLiteral("열기")).isEmpty());
    }

    void queuedFiles()
    {
        // File answers share one queue across the save, open and folder pickers and are used in
        // call order.
        dialogs::set_next_file(QStringLiteral("/tmp/a.txt"));
        dialogs::set_next_file(QString()); // cancelled
        dialogs::set_next_file(QStringLiteral("/tmp"));
        QCOMPARE(pick_save_file(nullptr, QStringLiteral("저장")), QStringLiteral("/tmp/a.txt"));
        QVERIFY(pick_open_file(nullptr, QStringLiteral("열기")).isEmpty());
        QCOMPARE(pick_folder(nullptr, QStringLiteral("폴더")), QStringLiteral("/tmp"));
        // picker_captions records every picker's caption in order, the cancelled one included.
        QCOMPARE(dialogs::picker_captions(),
                 QStringList({QStringLiteral("저장"), QStringLiteral("열기"), QStringLiteral("폴더")}));
    }

    // A key is the date as yymmdd, the time as hhmmss and the counter as six zero-padded digits.
    // For example, 2006-06-07 17:47:34 with 574 gives 060607:174734:000574.
    void oidFormat_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << QDateTime(QDate(2006, 6, 7), QTime(17, 47, 34)) << 574
                               << QStringLiteral("060607:174734:000574");
        // A counter wider than six digits keeps only its low part, so 1000001 is written as
        // 000001.
        QTest::newRow("wraps") << QDateTime(QDate(2031, 12, 31), QTime(0, 0, 9)) << 1000001
                               << QStringLiteral("311231:000009:000001");
        // 999999 is the largest counter that stays unchanged. The year 2000 gives the year digits
        // 00.
        QTest::newRow("max") << QDateTime(QDate(2000, 1, 1), QTime(9, 5, 0)) << 999999
                             << QStringLiteral("000101:090500:999999");
    }
    void oidFormat()
    {
        QFETCH(QDateTime, when);
        QFETCH(int, number);
        QFETCH(QString, key);
        QCOMPARE(OidText::make(when, number), key);
        // The length is 6+1+6+1+6 = 20, which fits the VARCHAR(20) key column used below.
        QCOMPARE(key.size(), 20);
    }

    void oidCounterStepsAndWraps()
    {
        // next() stamps its keys with the clock, so the override fixes the date and time parts.
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 6)));
        // next() steps the counter before formatting. From 999998 it gives 999999, and then it
        // wraps to 000000.
        OidText oid(999998);
        QCOMPARE(oid.next(), QStringLiteral("261213:140506:999999"));
        QCOMPARE(oid.next(), QStringLiteral("261213:140506:000000"));
        // A counter of 0 yields 000001 first, because the step comes before use.
        OidText fresh(0);
        QCOMPARE(fresh.next(), QStringLiteral("261213:140506:000001"));
        // Random starts: two windows opened together rarely share a counter.
        QSet<int> starts;
        for (int i = 0; i < 20; ++i)
            starts.insert(OidText().counter());
        // Requiring more than 15 distinct starts out of 20 tolerates a few chance collisions.
        QVERIFY(starts.size() > 15);
    }

    void duplicateKeyRetriesOnRealDatabase()
    {
        QTEST_REQUIRE_DB(m_db);
        // OID is the primary key, so a clash raises a duplicate-key error. DOC is 40 wide for the
        // overflow case below.
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE oidprobe (OID VARCHAR(20) NOT NULL PRIMARY KEY, "
                                         "DOC VARCHAR(40) NOT NULL DEFAULT '')")));
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 6)));
        // Another workstation already took the next two keys of this second.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO oidprobe VALUES ('261213:140506:000011','a'),"
                                         "('261213:140506:000012','b')")));
        // From 10 the helper tries 000011 and 000012, both of which are taken, then stores 000013.
        OidText oid(10);
        const QString insert = QStringLiteral("INSERT INTO oidprobe (OID, DOC) VALUES (:OID, :DOC)");
        QSqlError err;
        // The callback binds every other placeholder, and the helper binds the key to the
        // placeholder named here. On success the helper returns the stored key and leaves err
        // invalid.
        QCOMPARE(exec_insert_with_new_oid(
                     oid, m_db.db(), insert,
                     [](QSqlQuery &q) { q.bindValue(QStringLiteral(":DOC"), QStringLiteral("우리 것 'quoted'")); },
                     QStringLiteral(":OID"), &err),
                 QStringLiteral("261213:140506:000013"));
        QVERIFY(!err.isValid());
        QSqlQuery count(m_db.db());
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM oidprobe")));
        QVERIFY(count.next());
        // The two seeded rows plus this one make three: the refused attempts added nothing.
        QCOMPARE(count.value(0).toInt(), 3);

        // Another kind of failure is not retried and yields no key.
        const int before = oid.counter();
        // A 41-character DOC overflows VARCHAR(40). The error is not a duplicate key, so the
        // helper makes one attempt and returns an empty key.
        QVERIFY(exec_insert_with_new_oid(
                    oid, m_db.db(), insert,
                    [](QSqlQuery &q) {
                        q.bindValue(QStringLiteral(":DOC"), QString(41, QLatin1Char('x'))); // wider than the column
                    },
                    QStringLiteral(":OID"), &err)
                    .isEmpty());
        QVERIFY(err.isValid());
        QVERIFY(!is_duplicate_key_error(err));
        // The single failed attempt used exactly one counter step, wrapping at OidText::Modulus.
        QCOMPARE(oid.counter(), (before + 1) % OidText::Modulus);
    }

    void duplicateKeyGivesUpAfterBoundedTries()
    {
        OidText oid(0);
        int calls = 0;
        QSqlError err;
        // This form takes an attempt callback that returns the error for each candidate key, plus
        // a limit on tries. Here every attempt reports a duplicate.
        const QString key = insert_with_new_oid(
            oid,
            [&](const QString &) {
                ++calls;
                // The error is a statement error with a duplicate-entry text and native code 1062,
                // which is_duplicate_key_error is expected to recognise.
                return QSqlError(QStringLiteral("Duplicate entry"), QString(), QSqlError::StatementError,
                                 QStringLiteral("1062"));
            },
            &err, 5);
        QVERIFY(key.isEmpty());
        // The limit of 5 is held to exactly. After five attempts the key is empty and err keeps
        // the last duplicate error.
        QCOMPARE(calls, 5);
        QVERIFY(is_duplicate_key_error(err));
    }

    void scramblerRoundTripsEveryByte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // Every byte value goes through, including those that scramble to zero.
        const QByteArray s = scramble_bytes(all);
        QCOMPARE(s.size(), 256); // a byte that scrambles to zero does not cut the value short
        for (int b = 0; b < 256; ++b)
            QCOMPARE(static_cast<unsigned char>(s.at(b)), static_cast<unsigned char>(b ^ kScrambleMask));
        // Scrambling twice restores the input, since XOR with the same mask undoes itself.
        QCOMPARE(scramble_bytes(s), all);
    }

    void scramblerNeverMakesLettersOrDigits()
    {
        for (int c = 0; c < 128; ++c) {
            const QByteArray s = scramble_bytes(QByteArray(1, char(c)));
            // Every 7-bit input must scramble to bytes that looks_scrambled accepts. The failing
            // code is printed when one does not.
            QVERIFY2(looks_scrambled(s), qPrintable(QString::number(c)));
        }
    }

    // The rows cover ASCII, digits, characters an INI parser treats specially, multi-byte Hangul
    // and the empty password.
    void storedPasswords_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("default") << QStringLiteral("quillmop");
        QTest::newRow("digits") << QStringLiteral("1234");
        QTest::newRow("symbols") << QStringLiteral("a=b;c d\\e");
        QTest::newRow("hangul") << QStringLiteral("비밀번호12");
        QTest::newRow("empty") << QString();
    }
    void storedPasswords()
    {
        QFETCH(QString, password);
        // The stored length equals the UTF-8 length, so the scrambler works byte for byte on the
        // UTF-8 form, where each Hangul syllable takes three bytes.
        const QByteArray stored = scramble_text(password);
        QCOMPARE(stored.size(), password.toUtf8().size());
        // No NUL, LF or CR may appear, so the value fits on one line of a text profile.
        QVERIFY(!stored.contains('\0'));
        QVERIFY(!stored.contains('\n'));
        QVERIFY(!stored.contains('\r'));
        QCOMPARE(unscramble_text(stored), password);
        QCOMPARE(stored_password_text(stored), password);
        // Only passwords that start with an ASCII letter or digit are checked as hand-edited plain
        // values.
        if (!password.isEmpty() && password.at(0).isLetterOrNumber() && password.at(0).unicode() < 128) {
            // A hand-edited plain value is taken as it stands.
            QCOMPARE(stored_password_text(password.toUtf8()), password);
        }
    }

    void scrambledPasswordsSurviveTheIniFile()
    {
        // Stored bytes must come back whole through a saved and re-read file:
        // no line break, blank or quote may appear at an end of the value.
        QTemporaryDir dir;
        // The file lives in a temporary folder that QTemporaryDir removes when dir goes out of
        // scope.
        const QString path = dir.filePath(QStringLiteral("address.ini"));
        // Leading and trailing blanks, quotes and Hangul test the ends of the value and multi-byte
        // text.
        const QStringList passwords{QStringLiteral("quillmop"), QStringLiteral("가나다라마바사"),
                                    QStringLiteral(" spaced "), QStringLiteral("\"q\""), QStringLiteral("비번1234")};
        {
            // The inner scope ends f before g opens the path, so g reads what save wrote to disk.
            ProfileFile f(path);
            for (int i = 0; i < passwords.size(); ++i)
                f.writeRaw(QStringLiteral("USER_INFO"), QStringLiteral("pwd%1").arg(i), scramble_text(passwords.at(i)));
            QVERIFY(f.save(nullptr, true));
        }
        const ProfileFile g(path);
        for (int i = 0; i < passwords.size(); ++i) {
            const QByteArray stored = g.readRaw(QStringLiteral("USER_INFO"), QStringLiteral("pwd%1").arg(i));
            // readRaw hands back the stored bytes, and stored_password_text turns them back into
            // each original.
            QCOMPARE(stored_password_text(stored), passwords.at(i));
        }
    }

    void oldCodePageValueUnscrambles()
    {
        // A value written in the Korean code page holds its bytes.
        const QByteArray cp = QByteArray::fromHex("bcadbfef"); // "서울" in code page 949
        // unscramble_text must turn these non-UTF-8 bytes back into the right text.
        QCOMPARE(unscramble_text(scramble_bytes(cp)), QStringLiteral("서울"));
    }
};

// Generates main(), which creates the application object and runs each private slot of
// TestCoreSeams.
QTEST_MAIN(TestCoreSeams)
#include "tst_test_seams.moc"
