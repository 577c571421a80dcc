/*
 * Checks the schema and the Qt MySQL driver against the live test database. Bound values must
 * round-trip text holding quotes, backslashes, LIKE wildcards, four-byte characters and trailing
 * blanks, and default columns must come back as empty or 'F'. A duplicate OID and an overlong
 * value must be refused. The seed rows and the collation's matching rules are checked as well.
 * initTestCase skips the whole class through QTEST_REQUIRE_DB when no server is configured.
 */
#include "support/test_db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The schema and the driver round-trip: Korean text with quotes and
// backslashes survives bound values, keys stay unique, seed rows exist.
class TestDatabaseFoundation : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;

private slots:
    void initTestCase() { QTEST_REQUIRE_DB(m_db); }

    void boundValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("hangul quote backslash") << QStringLiteral("김'철\\수 \"조합\"");
        QTest::newRow("like wildcards") << QStringLiteral("100%_이름");
        QTest::newRow("four-byte") << QStringLiteral("회원 😀");
        QTest::newRow("trailing blanks") << QStringLiteral("T  ");
    }
    void boundValuesRoundTrip()
    {
        QFETCH(QString, name);
        // The counter persists across data rows, so each row inserts its own OID, zero-padded to
        // six digits: the third row uses "261213:120000:000003".
        static int n = 0;
        const QString oid = QStringLiteral("261213:120000:%1").arg(++n, 6, 10, QLatin1Char('0'));
        QSqlQuery ins(m_db.db());
        QVERIFY(ins.prepare(QStringLiteral("INSERT INTO addr (OID, NAME) VALUES (?, ?)")));
        ins.addBindValue(oid);
        ins.addBindValue(name);
        QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));

        QSqlQuery sel(m_db.db());
        QVERIFY(sel.prepare(QStringLiteral("SELECT NAME, SELEC, AGREEMENT1 FROM addr WHERE OID = ?")));
        sel.addBindValue(oid);
        QVERIFY(sel.exec());
        QVERIFY(sel.next());
        QCOMPARE(sel.value(0).toString(), name);
        QCOMPARE(sel.value(1).toString(), QString());          // never marked: empty, not NULL
        QCOMPARE(sel.value(2).toString(), QStringLiteral("F")); // consent denied by default
    }

    void duplicateOidRejected()
    {
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME) VALUES ('261213:130000:000001', 'a')")));
        QString err;
        // The same OID a second time must fail, and the server's message must carry "Duplicate".
        QVERIFY(!m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME) VALUES ('261213:130000:000001', 'b')"), &err));
        QVERIFY2(err.contains(QStringLiteral("Duplicate")), qPrintable(err));
    }

    void strictModeRejectsOverlongValues()
    {
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO cti (OID, TELNO) VALUES ('x', ?)")));
        // A 40-character number must make exec fail, not be stored cut short.
        q.addBindValue(QString(40, QLatin1Char('1')));
        QVERIFY(!q.exec());
    }

    void seedRows()
    {
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT USERID, NAME, ACCESSMOD, DUTY FROM userinfo WHERE OID = 'admin_oid'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("admin"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("관리자"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("0"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("T"));
        // 'T ' is stored with its blank but matches 'T' (PAD SPACE collation).
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM addrinfo WHERE FNAME = 'EXT2' AND ISTITLE = 'T'")));
        QVERIFY(q.next());
        // A count of 1 means the padded stored value matched the unpadded literal.
        QCOMPARE(q.value(0).toInt(), 1);
        // USERID matches exactly: 'Admin' is another user.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM userinfo WHERE USERID = 'Admin'")));
        QVERIFY(q.next());
        // A count of 0 means case matters in this comparison.
        QCOMPARE(q.value(0).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFoundation)
#include "tst_database.moc"
