/*
 * Checks the call log writer and its column updaters on the cti table of a live MariaDB test
 * database. Each test fills a CallRecord with new_call_record, writes it through
 * CallLog::writeCallLog or through an updater that finds its row by call id, channel pair, key or
 * member, then reads the stored row back through the row and count helpers and compares columns.
 * Clock overrides fix the time, so OIDs, start and end times and durations can be predicted to the
 * second, and cleanup drops the override after each test. Rows a test inserts by hand stay unless
 * it removes them, so later tests compare by their own OIDs or empty the table first.
 */
#include "support/test_db.h"

#include "base/clock.h"
#include "data/session_user.h"
#include "telephony/call_log.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace quorvic;

// The call log writer and the column updaters against a real MariaDB.
class TestCallLog : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;
    // Session user whose NAME and SOSOCK new_call_record copies into DDNAME and SOSOCK of a new
    // record; filled once in initTestCase and shared by every test.
    SessionUser m_user;

    // Reads the first row of cti that `where` selects into a map of column name to value. `where`
    // is pasted into the statement as it stands, and `binds` fill its ? placeholders in order. A
    // failed query or no matching row gives an empty map, so a later value() comparison fails on
    // an invalid value instead of the helper stopping the test.
    QVariantMap row(const QString &where, const QVariantList &binds = {})
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT * FROM cti WHERE ") + where);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        QVariantMap m;
        if (!q.exec() || !q.next())
            return m;
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i), q.value(i));
        return m;
    }
    // Counts the rows `where` selects, pasting it unbound into the statement; -1 comes back for a
    // failed query, which no real count can equal, so a comparison against 0 still fails when the
    // statement breaks.
    int count(const QString &where)
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM cti WHERE ") + where) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // A fresh writer per call, on the test connection with user id "u01" and office id "off1";
    // insertThenClose checks that these two land in USERID and OFFICEID.
    CallLog log() { return CallLog(m_db.db(), QStringLiteral("u01"), QStringLiteral("off1")); }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        m_user.NAME = QStringLiteral("상담원");
        m_user.ownerName = m_user.NAME;
        m_user.SOSOCK = QStringLiteral("1팀");
    }
    // Runs after every test function, so a time fixed by one test never reaches the next.
    void cleanup() { Clock::clearOverride(); }

    // Each row gives the direction passed in and the GUBUN expected back: incoming ("수신") and
    // outgoing ("걸기") both start as "부재", while any other direction, such as "저장", starts with an
    // empty state.
    void newRecord_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("gubun");
        QTest::newRow("incoming") << QStringLiteral("수신") << QStringLiteral("부재");
        QTest::newRow("outgoing") << QStringLiteral("걸기") << QStringLiteral("부재");
        QTest::newRow("other") << QStringLiteral("저장") << QString();
    }
    void newRecord()
    {
        QFETCH(QString, direction);
        QFETCH(QString, gubun);
        // At 2026-12-13 09:08:07 the OID must begin "261213:090807" (two-digit year, month, day,
        // then hour, minute, second) and end in six digits, and CSTIME reads "2026-12-13
        // 09:08:07".
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)));
        CallRecord r;
        // A stale number is set first, so the later check that TELNO comes back empty shows the
        // record is reset rather than partly overwritten.
        r.TELNO = QStringLiteral("old");
        new_call_record(r, direction, m_user);
        QVERIFY(QRegularExpression(QStringLiteral("^261213:090807:\\d{6}$")).match(r.OID).hasMatch());
        QCOMPARE(r.SUBAL, direction);
        QCOMPARE(r.GUBUN, gubun);
        QCOMPARE(r.NAME, QStringLiteral("미확인"));
        QCOMPARE(r.LINE, QStringLiteral("1"));
        QCOMPARE(r.DDNAME, m_user.NAME);
        QCOMPARE(r.SOSOCK, m_user.SOSOCK);
        QCOMPARE(r.CSTIME, QStringLiteral("2026-12-13 09:08:07"));
        QCOMPARE(r.CETIME, r.CSTIME);
        QVERIFY(r.TELNO.isEmpty());
        QCOMPARE(r.CTIMES + r.RTIMES + r.RFSIZE, 0);
    }

    // Call length is kept in whole seconds, cut rather than rounded: 59900 ms gives 59, 500 ms
    // gives 0, and 3600000 ms gives 3600.
    void insertThenClose_data()
    {
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("59.9 s is 59") << 59900 << 59;
        QTest::newRow("0.5 s is 0") << 500 << 0;
        QTest::newRow("an hour") << 3600000 << 3600;
    }
    void insertThenClose()
    {
        QFETCH(int, lengthMs);
        QFETCH(int, seconds);
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)));
        CallRecord r;
        new_call_record(r, QStringLiteral("수신"), m_user);
        // The record was made at 10:00:00; the insert stamps the time it runs, so two seconds
        // later CSTIME becomes "2026-12-13 10:00:02" both in the record and in the row, and CETIME
        // starts equal to it.
        Clock::advance(2000); // the insert takes its own start time
        // The padded number is stored trimmed, CALLEE is written from CALLER for this incoming
        // call (see the check below), and the text "3x" is stored as the number 3 in AGE.
        r.TELNO = QStringLiteral(" 02-123-4567 ");
        r.CALLER = QStringLiteral("021234567");
        r.CALLEE = QStringLiteral("02-123-4567");
        r.AGE = QStringLiteral("3x");
        CallLog cl = log();
        QCOMPARE(cl.writeCallLog(r, CallLog::InsertCall), CallLog::Result::Written);
        QCOMPARE(r.CSTIME, QStringLiteral("2026-12-13 10:00:02"));
        QVariantMap m = row(QStringLiteral("OID = ?"), {r.OID});
        QCOMPARE(m.value("CSTIME").toString(), r.CSTIME);
        QCOMPARE(m.value("CETIME").toString(), r.CSTIME);
        QCOMPARE(m.value("GUBUN").toString(), QStringLiteral("부재"));
        QCOMPARE(m.value("TELNO").toString(), QStringLiteral("02-123-4567"));
        QCOMPARE(m.value("CALLEE").toString(), QStringLiteral("021234567")); // same as TELNO: the caller
        QCOMPARE(m.value("AGE").toInt(), 3);
        QCOMPARE(m.value("USERID").toString(), QStringLiteral("u01"));
        QCOMPARE(m.value("OFFICEID").toString(), QStringLiteral("off1"));
        QCOMPARE(m.value("DDNAME").toString(), m_user.NAME);
        // An unset CIDOID is stored as an empty text, and the insert gives APPENDMODE a non-NULL
        // value.
        QCOMPARE(m.value("CIDOID").toString(), QString(""));
        QVERIFY(!m.value("APPENDMODE").isNull());

        // The close stamps CETIME at the advanced clock and sets CTIMES to the whole seconds since
        // CSTIME, in the record and in the row alike; the stored CSTIME stays the insert's time.
        Clock::advance(lengthMs);
        QCOMPARE(cl.writeCallLog(r, CallLog::CloseCall), CallLog::Result::Written);
        QCOMPARE(r.CTIMES, seconds);
        m = row(QStringLiteral("OID = ?"), {r.OID});
        QCOMPARE(m.value("CTIMES").toInt(), seconds);
        QCOMPARE(m.value("CETIME").toString(), r.CETIME);
        QCOMPARE(m.value("CSTIME").toString(), QStringLiteral("2026-12-13 10:00:02"));
    }

    // A default CallRecord was never inserted, so closing the call, closing a recording and a mode
    // of 7 all return Skipped. A writer on a default QSqlDatabase, which has no connection, skips
    // even an insert and reports updateCallStatus as not written.
    void closeNeedsInsertedRecord()
    {
        CallLog cl = log();
        CallRecord r;
        QCOMPARE(cl.writeCallLog(r, CallLog::CloseCall), CallLog::Result::Skipped);
        QCOMPARE(cl.writeCallLog(r, CallLog::CloseRecording), CallLog::Result::Skipped);
        QCOMPARE(cl.writeCallLog(r, 7), CallLog::Result::Skipped);
        CallLog closed(QSqlDatabase(), QStringLiteral("u"), QString());
        new_call_record(r, QStringLiteral("수신"), m_user);
        QCOMPARE(closed.writeCallLog(r, CallLog::InsertCall), CallLog::Result::Skipped);
        QVERIFY(!closed.updateCallStatus(r.OID, QString(), QStringLiteral("통화")));
    }

    // office is the text written and storedOffice what the row must hold: 45 Hangul syllables stay
    // whole, 100 Latin letters are cut to 84 characters, and quotes, a backslash and a
    // statement-like call id are stored character for character.
    void longAndQuotedValues_data()
    {
        QTest::addColumn<QString>("office");
        QTest::addColumn<QString>("storedOffice");
        QTest::addColumn<QString>("sid");
        const QString office45 = QString(45, QChar(0xD55C)); // 45 Hangul syllables
        QTest::newRow("office of 45 characters") << office45 << office45 << QStringLiteral("1700000000.12");
        QTest::newRow("office wider than its column is cut")
            << QString(100, QLatin1Char('o')) << QString(84, QLatin1Char('o')) << QStringLiteral("x");
        QTest::newRow("call id with quotes") << QStringLiteral("O'Brien \\ 조합") << QStringLiteral("O'Brien \\ 조합")
                                             << QStringLiteral("id'); DELETE FROM cti; --");
    }
    void longAndQuotedValues()
    {
        QFETCH(QString, office);
        QFETCH(QString, storedOffice);
        QFETCH(QString, sid);
        CallRecord r;
        new_call_record(r, QStringLiteral("수신"), m_user);
        r.OFFICE = office;
        r.CALLERSID = sid;
        // Over-long NAME (70), TELNO (30) and DOC (300) texts must not make the insert fail: it
        // still reports Written with no lastError, and NAME is stored cut to its first 60
        // characters.
        r.NAME = QString(70, QLatin1Char('n'));
        r.TELNO = QString(30, QLatin1Char('1'));
        r.DOC = QString(300, QLatin1Char('d'));
        CallLog cl = log();
        QCOMPARE(cl.writeCallLog(r, CallLog::InsertCall), CallLog::Result::Written);
        QVERIFY2(cl.lastError().isEmpty(), qPrintable(cl.lastError()));
        QVariantMap m = row(QStringLiteral("OID = ?"), {r.OID});
        QCOMPARE(m.value("OFFICE").toString(), storedOffice);
        QCOMPARE(m.value("CALLERSID").toString(), sid);
        QCOMPARE(m.value("NAME").toString().size(), 60);
        // The state update finds the row by the call id as it was stored, the quoted and
        // statement-like ids included.
        cl.setStatusByCallersid(sid, QStringLiteral("통화"));
        QCOMPARE(row(QStringLiteral("OID = ?"), {r.OID}).value("GUBUN").toString(), QStringLiteral("통화"));
        // The table still holds rows after the statement-like call id went through the insert and
        // the update.
        QVERIFY(count(QStringLiteral("1")) > 0);
    }

    // A recording row started without a call start: InsertRecording fills CSTIME from RSTIME and
    // sets GUBUN to "녹취". 12500 ms later CloseRecording stores RTIMES 12 in whole seconds, plus
    // the file name and size, and the row is looked up by its CIDOID.
    void recordingRows()
    {
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(11, 0, 0)));
        CallRecord r;
        new_call_record(r, QStringLiteral("수신"), m_user);
        // Clearing CSTIME is what makes the insert take the recording start as the call start.
        r.CSTIME.clear();
        r.CIDOID = QStringLiteral("261213:105959:000001");
        CallLog cl = log();
        QCOMPARE(cl.writeCallLog(r, CallLog::InsertRecording), CallLog::Result::Written);
        QCOMPARE(r.CSTIME, r.RSTIME); // no call start: the recording start stands for it
        QCOMPARE(r.GUBUN, QStringLiteral("녹취"));
        Clock::advance(12500);
        r.RECFILE = QStringLiteral("rec_0001.wav");
        r.RFSIZE = 4096;
        QCOMPARE(cl.writeCallLog(r, CallLog::CloseRecording), CallLog::Result::Written);
        const QVariantMap m = row(QStringLiteral("CIDOID = ?"), {r.CIDOID});
        QCOMPARE(m.value("RTIMES").toInt(), 12);
        QCOMPARE(m.value("RECFILE").toString(), r.RECFILE);
        QCOMPARE(m.value("RFSIZE").toInt(), 4096);
        QCOMPARE(m.value("GUBUN").toString(), QStringLiteral("녹취"));

        // refreshCallLogRow copies the stored row into the snapshot and returns 1; for an OID with
        // no row it returns 0 and leaves the snapshot empty, as the RECFILE check shows, although
        // the same snapshot had been filled just before.
        CallLogSnapshot s;
        QCOMPARE(cl.refreshCallLogRow(r.OID, s), 1);
        QCOMPARE(s.RECFILE, r.RECFILE);
        QCOMPARE(s.RFSIZE, 4096.0f);
        QCOMPARE(s.RSTIME, r.RSTIME);
        QCOMPARE(cl.refreshCallLogRow(QStringLiteral("no such"), s), 0);
        QVERIFY(s.RECFILE.isEmpty());
    }

    // Rows written by an older schema may hold NULL in APPENDMODE; they are
    // ordinary rows, only 'AUTO' rows are left alone.
    void nullAppendmodeStillUpdated()
    {
        // The column is made nullable for this test only; the last statement restores NOT NULL
        // DEFAULT ''.
        QVERIFY(m_db.exec(QStringLiteral("ALTER TABLE cti MODIFY APPENDMODE VARCHAR(10) NULL DEFAULT NULL")));
        // Both rows share call id "sid-n" and the channel pair SIP/1 and SIP/2; only APPENDMODE
        // differs, NULL in one and 'AUTO' in the other.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, USERID, CSTIME, CALLERSID, CALLERCHANNEL, CALLEECHANNEL, APPENDMODE) VALUES "
            "('nullrow', 'u', '2026-12-13 12:00:00', 'sid-n', 'SIP/1', 'SIP/2', NULL),"
            "('autorow', 'u', '2026-12-13 12:00:00', 'sid-n', 'SIP/1', 'SIP/2', 'AUTO')")));
        // 12:01:30 is 90 seconds after the rows' CSTIME of 12:00:00, which is the CTIMES the close
        // must write.
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(12, 1, 30)));
        CallLog cl = log();
        // Only the part after the last separator is stored, whether that separator is '/' or '\':
        // "C:\rec\a/b\f1.wav" gives "f1.wav".
        cl.setRecordingFile(QStringLiteral("sid-n"), QStringLiteral("SIP/1"), QStringLiteral("C:\\rec\\a/b\\f1.wav"));
        // The channels come in the reverse order of the row's CALLERCHANNEL and CALLEECHANNEL, and
        // the row is closed all the same.
        cl.closeCallByChannel(QStringLiteral("SIP/2"), QStringLiteral("SIP/1")); // swapped pair
        const QVariantMap n = row(QStringLiteral("OID = 'nullrow'"));
        QCOMPARE(n.value("RECFILE").toString(), QStringLiteral("f1.wav"));
        QCOMPARE(n.value("CETIME").toString(), QStringLiteral("2026-12-13 12:01:30"));
        QCOMPARE(n.value("CTIMES").toInt(), 90);
        // The 'AUTO' row, matching the same keys, gets neither the file nor the end.
        const QVariantMap a = row(QStringLiteral("OID = 'autorow'"));
        QCOMPARE(a.value("RECFILE").toString(), QString(""));
        QCOMPARE(a.value("CTIMES").toInt(), 0);
        // An empty file name leaves the stored RECFILE as it was.
        cl.setRecordingFile(QStringLiteral("sid-n"), QStringLiteral("SIP/1"), QString());
        QCOMPARE(row(QStringLiteral("OID = 'nullrow'")).value("RECFILE").toString(), QStringLiteral("f1.wav"));
        // The two rows are removed before the column is restored, so later tests don't see them.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti WHERE OID IN ('nullrow', 'autorow')")));
        QVERIFY(m_db.exec(QStringLiteral("ALTER TABLE cti MODIFY APPENDMODE VARCHAR(10) NOT NULL DEFAULT ''")));
    }

    // A channel pair names the open call, the latest of the pair (either
    // order) without an end yet: rows of the user "together" are left out,
    // and an earlier call of the pair keeps its state.
    void statusByChannelAndKey()
    {
        // ch1 (user u, 10:00) and ch2 (user "together", 10:06) hold the pair in caller, callee
        // order, and ch3 (10:05, key "k") holds it reversed; each row's end equals its start. At
        // 10:06:30 the newest row of the pair is ch2, but its user leaves it out, so the update
        // lands on ch3.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, CIDOID, USERID, CSTIME, CETIME, CALLERCHANNEL, CALLEECHANNEL) VALUES "
            "('ch1', '', 'u', '2026-12-13 10:00:00', '2026-12-13 10:00:00', 'A/1', 'B/1'), "
            "('ch2', '', 'together', '2026-12-13 10:06:00', '2026-12-13 10:06:00', 'A/1', 'B/1'), "
            "('ch3', 'k', 'u', '2026-12-13 10:05:00', '2026-12-13 10:05:00', 'B/1', 'A/1')")));
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(10, 6, 30)));
        CallLog cl = log();
        cl.updateStatusByChannel(QStringLiteral("A/1"), QStringLiteral("B/1"), QStringLiteral("종료"));
        QCOMPARE(row(QStringLiteral("OID = 'ch1'")).value("GUBUN").toString(), QString(""));
        QCOMPARE(row(QStringLiteral("OID = 'ch2'")).value("GUBUN").toString(), QString(""));
        QCOMPARE(row(QStringLiteral("OID = 'ch3'")).value("GUBUN").toString(), QStringLiteral("종료"));
        // updateCallStatus finds the row by OID together with CIDOID and returns true when it
        // wrote it; ch1 stays untouched.
        QVERIFY(cl.updateCallStatus(QStringLiteral("ch3"), QStringLiteral("k"), QStringLiteral("통화")));
        QCOMPARE(row(QStringLiteral("OID = 'ch3'")).value("GUBUN").toString(), QStringLiteral("통화"));
        QCOMPARE(row(QStringLiteral("OID = 'ch1'")).value("GUBUN").toString(), QString(""));
    }

    // A call id or channel longer than its column is stored cut; an update
    // that finds the row by it cuts it as the insert did and changes that
    // row, also when that leaves the row as it was. An update that finds no
    // row changes nothing and is never told written.
    void updatesFindTheRowTheirInsertCut_data()
    {
        // update picks the updater the apply lambda runs, column is the cti column it writes,
        // value is the text expected there, and foundAgain says whether a second, identical update
        // still finds the row.
        QTest::addColumn<int>("update");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("foundAgain");
        QTest::newRow("state by call id") << 0 << "GUBUN" << "통화" << true;
        QTest::newRow("state by channel pair") << 1 << "GUBUN" << "녹취" << true;
        // An ended call is no open call of its pair any more.
        QTest::newRow("end by channel pair") << 2 << "CETIME" << "2026-12-13 10:01:05" << false;
        QTest::newRow("recording file by call id and channel") << 3 << "RECFILE" << "long.wav" << true;
    }
    void updatesFindTheRowTheirInsertCut()
    {
        QFETCH(int, update);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, foundAgain);
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)));
        CallRecord r;
        new_call_record(r, QStringLiteral("수신"), m_user);
        // "1765000000." plus 64 digits is 75 characters, and the insert stores the first 70, as
        // the checks below show. The channels are "SIP/" plus 71 letters, also 75 characters cut
        // to 70.
        r.CALLERSID = QStringLiteral("1765000000.") + QString(64, QLatin1Char('7'));
        r.CALLEESID = r.CALLERSID;
        r.CALLERCHANNEL = QStringLiteral("SIP/") + QString(71, QLatin1Char('a'));
        r.CALLEECHANNEL = QStringLiteral("SIP/") + QString(71, QLatin1Char('b'));
        CallLog cl = log();
        QCOMPARE(cl.writeCallLog(r, CallLog::InsertCall), CallLog::Result::Written);
        const QVariantMap inserted = row(QStringLiteral("OID = ?"), {r.OID});
        QCOMPARE(inserted.value("CALLERSID").toString().size(), 70);
        QCOMPARE(inserted.value("CALLERCHANNEL").toString().size(), 70);
        // Deletes this test's row when the function returns, whether it passed or failed, so the
        // long-keyed row never reaches the next data row.
        auto removeRow =
            qScopeGuard([this, &r] { m_db.exec(QStringLiteral("DELETE FROM cti WHERE OID = '%1'").arg(r.OID)); });

        // The time an end by channel pair writes, 65 seconds after the call started.
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(10, 1, 5)));
        // Every case gets the full, uncut keys, so each updater has to cut them as the insert did
        // to find the row; case 1 passes the pair in reverse order.
        const auto apply = [&](const QString &sid, const QString &caller, const QString &callee) {
            switch (update) {
            case 0:
                return cl.setStatusByCallersid(sid, value);
            case 1:
                return cl.updateStatusByChannel(callee, caller, value); // either order
            case 2:
                return cl.closeCallByChannel(caller, callee);
            default:
                // The path prefix is dropped on storing, so RECFILE must read just value,
                // "long.wav".
                return cl.setRecordingFile(sid, caller, QStringLiteral("C:\\rec\\") + value);
            }
        };
        QCOMPARE(apply(r.CALLERSID, r.CALLERCHANNEL, r.CALLEECHANNEL), CallLog::Result::Written);
        QCOMPARE(row(QStringLiteral("OID = ?"), {r.OID}).value(column).toString(), value);
        // Repeating an update that leaves the row unchanged still counts as Written, except in
        // case 2, whose first run already ended the call.
        QCOMPARE(apply(r.CALLERSID, r.CALLERCHANNEL, r.CALLEECHANNEL),
                 foundAgain ? CallLog::Result::Written : CallLog::Result::Skipped);

        // Keys that match no row must report Skipped, set a lastError text, and leave this test's
        // row exactly as read here, with every column compared.
        const QVariantMap before = row(QStringLiteral("OID = ?"), {r.OID});
        const QString none = QStringLiteral("SIP/none-1");
        QCOMPARE(apply(QStringLiteral("no-such-call"), none, QStringLiteral("SIP/none-2")), CallLog::Result::Skipped);
        QVERIFY(!cl.lastError().isEmpty());
        QCOMPARE(row(QStringLiteral("OID = ?"), {r.OID}), before);
    }

    // A call's row deleted while the call went on (from the call log's
    // window): its end and its state change no row, and are not told
    // written.
    void updateOfADeletedRowIsNotWritten()
    {
        CallRecord r;
        new_call_record(r, QStringLiteral("수신"), m_user);
        CallLog cl = log();
        QCOMPARE(cl.writeCallLog(r, CallLog::InsertCall), CallLog::Result::Written);
        // The row is deleted behind the writer's back.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti WHERE OID = '%1'").arg(r.OID)));
        // Closing the call then finds no row and reports Skipped with an error text, and the state
        // update returns false; the final count shows that neither of them made the row again.
        QCOMPARE(cl.writeCallLog(r, CallLog::CloseCall), CallLog::Result::Skipped);
        QVERIFY(!cl.lastError().isEmpty());
        QVERIFY(!cl.updateCallStatus(r.OID, QString(), QStringLiteral("통화")));
        QCOMPARE(count(QStringLiteral("OID = '%1'").arg(r.OID)), 0);
    }

    // Rows of serial boxes, manual entries and network telephones carry no
    // call id and no channels, and extension-call rows may carry an empty
    // OID: an update that names none of these must leave
    // every such row of every user as it was.
    void emptyKeysUpdateNothing_data()
    {
        // Each case runs one updater with empty keys: state by call id, state by channel pair, end
        // by channel pair, state by OID and key, and a member backfill with an empty member key.
        QTest::addColumn<int>("update");
        QTest::newRow("state by empty call id") << 0;
        QTest::newRow("state by empty channel pair") << 1;
        QTest::newRow("end by empty channel pair") << 2;
        QTest::newRow("state by empty key") << 3;
        QTest::newRow("age of no member") << 4;
    }
    void emptyKeysUpdateNothing()
    {
        QFETCH(int, update);
        // The table is emptied, so the snapshot holds only these five rows, in the order ORDER BY
        // ID gives them.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
        // Four rows carry an empty call id and empty channels, one of them an empty OID as well;
        // only 'pbx-u2' has a call id, a channel pair and a member key.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, CIDOID, USERID, ADDROID, SUBAL, GUBUN, TELNO, CSTIME, CETIME, CTIMES, "
            "AGE, CALLERSID, CALLERCHANNEL, CALLEECHANNEL) VALUES "
            "('box-u1', '', 'u1', '', '수신', '부재', '02) 555-0101', '2026-12-13 09:00:00', "
            "'2026-12-13 09:00:00', 0, 0, '', '', ''),"
            "('manual-u2', '', 'u2', '', '저장', '', '031) 777-1212', '2026-12-13 09:10:00', "
            "'2026-12-13 09:12:00', 120, 0, '', '', ''),"
            "('phone-u3', '', 'u3', '', '수신', '통화', '010)1234-5678', '2026-12-13 09:20:00', "
            "'2026-12-13 09:21:00', 60, 0, '', '', ''),"
            "('', '', 'u1', '', '', '', '', '2026-12-13 09:30:00', '2026-12-13 09:30:00', 0, 0, '', '', ''),"
            "('pbx-u2', '', 'u2', 'm1', '수신', '통화', '02) 111-2222', '2026-12-13 09:40:00', "
            "'2026-12-13 09:40:00', 0, 7, '1765000000.1', 'SIP/100-1', 'SIP/200-1')")));
        // One line per row, with OID, GUBUN, CETIME, CTIMES and AGE joined by '|'; a failed query
        // yields its error text as the only line instead.
        auto snapshot = [this] {
            QSqlQuery q(m_db.db());
            QStringList rows;
            if (!q.exec(QStringLiteral("SELECT OID, GUBUN, CETIME, CTIMES, AGE FROM cti ORDER BY ID")))
                return QStringList{q.lastError().text()};
            while (q.next())
                rows << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString());
            return rows;
        };
        const QStringList before = snapshot();
        Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)));
        CallLog cl = log();
        // Keys read from devices are empty texts, never null ones.
        const QString none = QStringLiteral("");
        switch (update) {
        case 0:
            cl.setStatusByCallersid(none, QStringLiteral("종료"));
            break;
        case 1:
            cl.updateStatusByChannel(none, none, QStringLiteral("종료"));
            break;
        case 2:
            cl.closeCallByChannel(none, none);
            break;
        case 3:
            QVERIFY(!cl.updateCallStatus(none, none, QStringLiteral("종료")));
            break;
        case 4:
            // Even with the telephony flag set (last argument 1) and a number given, an empty
            // member key must change no AGE and no link.
            cl.backfillCallLogMember(none, QStringLiteral("x"), QStringLiteral("y"),
                                     {QStringLiteral("099-9999-9999")}, 55, 1);
            break;
        }
        // Compared in full: every row, the keyed exchange row included, is as before.
        QCOMPARE(snapshot(), before);
        // The row of the exchange call is still found by its own keys.
        cl.setStatusByCallersid(QStringLiteral("1765000000.1"), QStringLiteral("종료"));
        cl.closeCallByChannel(QStringLiteral("SIP/200-1"), QStringLiteral("SIP/100-1"));
        const QVariantMap pbx = row(QStringLiteral("OID = 'pbx-u2'"));
        QCOMPARE(pbx.value("GUBUN").toString(), QStringLiteral("종료"));
        QCOMPARE(pbx.value("CTIMES").toInt(), 20 * 60);
        // The first four lines are the rows without keys, which these keyed updates must leave as
        // they were.
        QCOMPARE(snapshot().mid(0, 4), before.mid(0, 4));
        // Emptied again so these rows don't reach later tests.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM cti")));
    }

    void backfillMember()
    {
        // b1 is unlinked, b2 is already linked to another member, b3 has a NULL link and a number
        // that matches only once trimmed, and b4 has a seven-character number.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, TELNO, ADDROID, AGE) VALUES "
            "('b1', '010-1234-5678', '', 0), ('b2', '010-1234-5678', 'other', 0), ('b3', '02-555-1234', NULL, 0),"
            "('b4', '1234567', '', 0)")));
        CallLog cl = log();
        // The list mixes null entries with a number padded by blanks, which matches b3's
        // "02-555-1234" once trimmed.
        const QStringList numbers = {QStringLiteral("010-1234-5678"), QStringLiteral("1234567"), QString(),
                                     QStringLiteral(" 02-555-1234 "), QString()};
        cl.backfillCallLogMember(QStringLiteral("m1"), QStringLiteral("김'회원"), QStringLiteral("조합"), numbers, 41, 0);
        QCOMPARE(count(QStringLiteral("ADDROID = 'm1'")), 0); // telephony off: nothing
        // With the flag at 1, b1 (empty link) and b3 (NULL link) are linked to m1 and take its
        // name, quote included, and age 41. b2 keeps the other member's link, and b4 stays
        // unlinked although its number is in the list.
        cl.backfillCallLogMember(QStringLiteral("m1"), QStringLiteral("김'회원"), QStringLiteral("조합"), numbers, 41, 1);
        QCOMPARE(row(QStringLiteral("OID = 'b1'")).value("NAME").toString(), QStringLiteral("김'회원"));
        QCOMPARE(row(QStringLiteral("OID = 'b1'")).value("AGE").toInt(), 41);
        QCOMPARE(row(QStringLiteral("OID = 'b2'")).value("ADDROID").toString(), QStringLiteral("other"));
        QCOMPARE(row(QStringLiteral("OID = 'b3'")).value("ADDROID").toString(), QStringLiteral("m1"));
        QCOMPARE(row(QStringLiteral("OID = 'b4'")).value("ADDROID").toString(), QString(""));
        // Only short numbers: no relinking, but the age of the member's rows is set.
        cl.backfillCallLogMember(QStringLiteral("m1"), QStringLiteral("x"), QStringLiteral("y"),
                                    {QStringLiteral("1234567")}, 42, 1);
        QCOMPARE(row(QStringLiteral("OID = 'b4'")).value("ADDROID").toString(), QString(""));
        QCOMPARE(row(QStringLiteral("OID = 'b1'")).value("AGE").toInt(), 41);
        // A number that matches no row: nothing relinked, the age still set.
        cl.backfillCallLogMember(QStringLiteral("m1"), QStringLiteral("x"), QStringLiteral("y"),
                                    {QStringLiteral("099-9999-9999")}, 43, 1);
        // The number matches no row, yet b1, already linked to m1, takes age 43, while its NAME is
        // not replaced by "x".
        QCOMPARE(row(QStringLiteral("OID = 'b1'")).value("AGE").toInt(), 43);
        QCOMPARE(row(QStringLiteral("OID = 'b1'")).value("NAME").toString(), QStringLiteral("김'회원"));
    }
};

// The tests run under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestCallLog)
#include "tst_call_log.moc"
