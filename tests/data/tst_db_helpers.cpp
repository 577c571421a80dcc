/*
 * Exercises the program's SQL helpers against a live database: literal quoting, LIKE patterns,
 * placeholder inlining, row lookups, value lists, scoped updates and deletes, counts and record
 * loads. Most slots seed rows through m_db's own link, set the session user through setUser to
 * choose the access mode and rights, call a helper on the data module's link or on a dedicated
 * link, then read the tables back directly to judge the outcome. init runs before every slot and
 * empties addr and items, so each slot seeds its own rows. Several slots route a link through a
 * relay that drops or holds server traffic, to check that a write whose answer was lost is still
 * reported and applied exactly once.
 */
#include "support/answer_drop_relay.h"
#include "support/held_execution.h"
#include "support/dm_fixture.h"
#include "data/db_link.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/like_pattern.h"
#include "data/office_record.h"
#include "data/record_set.h"
#include "data/row_stream.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The query helpers against the real database, with values that break naive
// quoting: quotes, backslashes, LIKE wildcards and Hangul.
class TestDbHelpers : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // Passed with m_db to m_dm.open in initTestCase; it lives as long as the test object, so it
    // lasts across every slot.
    TempProgramFolder m_home;
    // The data module under test: its db() link is what most helpers are handed, and its
    // settings().user is what setUser rewrites.
    qtest::ConnectedDataModule m_dm;
    // Counter behind addMember's OIDs; init never resets it, so OIDs stay distinct across slots
    // even though addr is emptied each time.
    int m_oid = 0;

    static QStringList nastyValues()
    {
        // The list mixes a quote, backslashes (one at the very end, which a naive quoter would
        // turn into an escaped closing quote), statement and comment markers, double quotes and
        // Hangul. Slots compare values read back against this same list, so its order matters
        // where fillItemValues reverses it.
        return {QStringLiteral("O'Neil"), QStringLiteral("back\\slash"), QStringLiteral("끝에\\"),
                QStringLiteral("'; DELETE FROM addr; -- "), QStringLiteral("김\"철수\" 조합"),
                QStringLiteral("\\' OR 1=1 #")};
    }

    // Inserts one addr row through m_db's link with bound values, so the seed data never depends
    // on the helpers under test; the columns it doesn't take get fixed values, among them AGE 42,
    // which several slots count on.
    QString addMember(const QString &name, const QString &hphone, const QString &ddname = QString(),
                      const QString &sosock = QString(), const QString &office = QString())
    {
        // The suffix is the counter padded to six digits with zeros: the first call ends the OID
        // in 000001, the twelfth in 000012.
        const QString oid = QStringLiteral("261213:100000:%1").arg(++m_oid, 6, 10, QLatin1Char('0'));
        QSqlQuery q(m_db.db());
        // In the C++ text the ADDR literal holds two backslashes; the server reads them as one,
        // which findRowsByField expects back as a single backslash.
        q.prepare(QStringLiteral("INSERT INTO addr (OID, NAME, HPHONE, DDNAME, SOSOCK, OFFICE, TEL1, EMAIL, ADDR, AGE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, '02-123', 'a@b', '서울 \\\\ 1', 42)"));
        for (const QString &v : {oid, name, hphone, ddname, sosock, office})
            q.addBindValue(v);
        // A failed insert is only logged; the slot then fails on its own later checks of counts or
        // values.
        if (!q.exec())
            qWarning() << q.lastError().text();
        return oid;
    }

    // Runs one statement on m_db's link and returns the first column of its first row as an int,
    // or -1 when the statement fails or yields no row, so a failure never passes for a count of 0.
    int scalar(const QString &sql)
    {
        QSqlQuery q(m_db.db());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    // Modes as the test data name them: 0 reaches all rows, 1 only the user's own, 2 the user's
    // team. writeOk defaults to 1, so most calls grant writing and pass only the delete right.
    void setUser(int mode, const QString &name, const QString &team, int deleteOk, int writeOk = 1)
    {
        // Changes the user record in place, so every helper called afterward on m_dm sees these
        // rights until the next setUser or init.
        SessionUser &u = m_dm->settings().user;
        u.AccessMode = mode;
        u.NAME = name;
        u.SOSOCK = team;
        u.DELETEOK = deleteOk;
        u.WRITEOK = writeOk;
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        // Opens the data module once for the whole run; its error text becomes the failure
        // message.
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
    }
    void cleanupTestCase() { m_dm.close(); }
    void init()
    {
        // Every slot starts as an all-rows user with no name, no delete right and the write right,
        // on empty addr and items tables; other tables such as cti and addrinfo are not emptied
        // here.
        setUser(0, QString(), QString(), 0);
        m_db.exec(QStringLiteral("DELETE FROM addr"));
        m_db.exec(QStringLiteral("DELETE FROM items"));
    }

    // A link of its own whose session quotes as a server set with
    // NO_BACKSLASH_ESCAPES does (a backslash is a character like any
    // other), or as one in the default mode.
    QSqlDatabase quotingLink(bool noBackslashEscapes)
    {
        // One connection name per mode, so both links can stay open together and each keeps its
        // session setting across data rows.
        const QString name
                = noBackslashEscapes ? QStringLiteral("no_backslash_escapes") : QStringLiteral("escapes");
        // false asks for the registered connection without opening it; an unknown name gives an
        // invalid handle, and only then is a link added with the data module's parameters.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid())
            db = add_link(name, link_params(m_dm->db()));
        // The mode is appended only right after the link opens, so once per connection. A link
        // already open keeps the mode set earlier, and a link that fails to open comes back closed
        // for the caller's isOpen check.
        if (!db.isOpen() && open_link(db) && noBackslashEscapes) {
            QSqlQuery q(db);
            // CONCAT keeps the session's existing modes and adds the one that makes a backslash an
            // ordinary character inside quoted text.
            if (!q.exec(QStringLiteral(
                        "SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')")))
                qWarning() << q.lastError().text();
        }
        return db;
    }

    void literalRoundTrip_data()
    {
        QTest::addColumn<bool>("noBackslashEscapes");
        QTest::addColumn<QString>("value");
        // Every value is tried under both quoting modes, and each row name starts with its mode.
        for (const bool noBackslashEscapes : {false, true}) {
            const char *mode = noBackslashEscapes ? "NO_BACKSLASH_ESCAPES" : "default mode";
            for (const QString &v : nastyValues())
                QTest::addRow("%s, %s", mode, qPrintable(v)) << noBackslashEscapes << v;
            QTest::addRow("%s, wildcards", mode) << noBackslashEscapes << QStringLiteral("100%_");
            QTest::addRow("%s, line breaks", mode) << noBackslashEscapes << QStringLiteral("a\r\nb\tc");
            // A null QString; literalRoundTrip compares it as an empty text.
            QTest::addRow("%s, empty", mode) << noBackslashEscapes << QString();
        }
    }
    void literalRoundTrip()
    {
        QFETCH(bool, noBackslashEscapes);
        QFETCH(QString, value);
        // A null value is expected back as the empty string, the value an empty literal selects.
        const QString text = value.isNull() ? QStringLiteral("") : value;
        QSqlDatabase link = quotingLink(noBackslashEscapes);
        QVERIFY(link.isOpen());
        // Through the client library of the link the literal goes to: the
        // value itself in either mode.
        QSqlQuery q(link);
        const QString literal = sql_literal(link, value);
        QVERIFY2(q.exec(QStringLiteral("SELECT ") + literal), qPrintable(literal));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), text);
        // One column and no second result show the literal stayed one value and closed its quote,
        // rather than spilling into more columns or a second statement.
        QCOMPARE(q.record().count(), 1);
        QVERIFY(!q.nextResult());
        // Without a link to ask, the literal is one value in either mode,
        // and the value itself unless a backslash reads as two there.
        const QString fallback = sql_literal(QSqlDatabase(), value);
        QVERIFY2(q.exec(QStringLiteral("SELECT ") + fallback), qPrintable(fallback));
        QVERIFY(q.next());
        // Where backslashes are plain characters, a literal made without asking the link comes
        // back with each backslash doubled: back\slash reads as back\\slash. In the default mode
        // the text returns as it was.
        QCOMPARE(q.value(0).toString(),
                 noBackslashEscapes ? QString(text).replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                                    : text);
        QCOMPARE(q.record().count(), 1);
        QVERIFY(!q.nextResult());
    }

    // A text typed for a LIKE search matches the texts holding it in either
    // quoting mode: a backslash and the program's escaping character are
    // characters of it, '%' and '_' typed keep their meaning.
    void likeContains_data()
    {
        QTest::addColumn<bool>("noBackslashEscapes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // One expected outcome per case; each case is added once per quoting mode.
        struct Case
        {
            const char *name;
            QString text, typed;
            bool matches;
        };
        // '!' is the escaping character these cases probe. 'a!%z' matches 'a!xyz' because '!'
        // stays a character and '%' still spans 'xy', while '!%' finds no '!' in 'a%c' and so
        // fails.
        QList<Case> cases{
                {"backslash", QStringLiteral("back\\slash"), QStringLiteral("k\\s"), true},
                {"backslash at the end", QStringLiteral("끝에\\"), QStringLiteral("에\\"), true},
                {"backslash is no escape", QStringLiteral("abc"), QStringLiteral("a\\bc"), false},
                {"backslash before a wildcard", QStringLiteral("a\\xyz"), QStringLiteral("a\\%z"), true},
                {"quote", QStringLiteral("O'Neil"), QStringLiteral("O'N"), true},
                {"percent typed", QStringLiteral("abc"), QStringLiteral("a%c"), true},
                {"underscore typed", QStringLiteral("abc"), QStringLiteral("a_c"), true},
                {"escaping character", QStringLiteral("a!c"), QStringLiteral("a!c"), true},
                {"escaping character is no escape", QStringLiteral("a%c"), QStringLiteral("!%"), false},
                {"escaping character before a wildcard", QStringLiteral("a!xyz"), QStringLiteral("a!%z"),
                 true},
        };
        // Every nasty value must also match itself, so a quote or a trailing backslash in the
        // typed text can't end the pattern early.
        for (const QString &v : nastyValues())
            cases.append({"itself", v, v, true});
        for (const bool noBackslashEscapes : {false, true})
            for (const Case &c : cases)
                QTest::addRow("%s, %s: %s", noBackslashEscapes ? "NO_BACKSLASH_ESCAPES" : "default mode",
                              c.name, qPrintable(c.typed))
                        << noBackslashEscapes << c.text << c.typed << c.matches;
    }
    void likeContains()
    {
        QFETCH(bool, noBackslashEscapes);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QSqlDatabase link = quotingLink(noBackslashEscapes);
        QVERIFY(link.isOpen());
        // The text as it is (bound), the pattern as the program makes it.
        QSqlQuery q(link);
        const QString sql = QStringLiteral("SELECT ? LIKE ") + like_contains(link, typed);
        // A prepare that fails here would mean the generated pattern left a quote open; the
        // message shows the statement and the server's error.
        QVERIFY2(q.prepare(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
        q.addBindValue(text);
        QVERIFY2(q.exec(), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
        QVERIFY(q.next());
        // toBool turns the server's 1 or 0 from LIKE into the expected match.
        QCOMPARE(q.value(0).toBool(), matches);
    }

    // A statement read row by row gets its values put in for its
    // placeholders, those outside its quoted texts as the server reads them:
    // a text of the condition holding a backslash before a quote, or a
    // question mark, stays as it is in either mode.
    void placeholdersOutsideQuotedTexts_data()
    {
        QTest::addColumn<bool>("noBackslashEscapes");
        QTest::addColumn<QString>("text");
        for (const bool noBackslashEscapes : {false, true}) {
            const char *mode = noBackslashEscapes ? "NO_BACKSLASH_ESCAPES" : "default mode";
            // In the C++ text this is a, backslash, quote, question mark, b. A scanner that read
            // the backslash as an escape in the wrong mode would misplace the end of the literal
            // and take its '?' for a placeholder.
            QTest::addRow("%s, backslash before a quote", mode)
                    << noBackslashEscapes << QStringLiteral("a\\'?b");
            // A text ending in a backslash tests where the literal's closing quote is read.
            QTest::addRow("%s, backslash at the end", mode) << noBackslashEscapes << QStringLiteral("끝\\");
            // Question marks on both sides of a quote, all inside the literal.
            QTest::addRow("%s, question mark", mode) << noBackslashEscapes << QStringLiteral("?'?");
        }
    }
    void placeholdersOutsideQuotedTexts()
    {
        QFETCH(bool, noBackslashEscapes);
        QFETCH(QString, text);
        QSqlDatabase link = quotingLink(noBackslashEscapes);
        QVERIFY(link.isOpen());
        // The bound value itself holds a quote, a backslash and a question mark, so it must be
        // quoted for the link's mode, and its own '?' must not be taken for another placeholder.
        const QString bound = QStringLiteral("bound ' \\ ?");
        // The same literal stands on both sides of the only placeholder, so a misread literal
        // would shift which '?' receives the value.
        const QString select = QStringLiteral("SELECT %1 AS a, ? AS b, %1 AS c").arg(sql_literal(link, text));
        QString sql;
        // inline_binds writes the finished text to sql and returns false when it can't build it;
        // that text then runs as a plain exec, without prepare.
        QVERIFY2(inline_binds(link, select, {bound}, &sql), qPrintable(select));
        QSqlQuery q(link);
        QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
        QVERIFY(q.next());
        // Three columns, with the literal unchanged twice and the bound value in the middle, show
        // that exactly one '?' was replaced.
        QCOMPARE(q.record().count(), 3);
        QCOMPARE(q.value(0).toString(), text);
        QCOMPARE(q.value(1).toString(), bound);
        QCOMPARE(q.value(2).toString(), text);
    }

    void findRowsByField()
    {
        const QStringList nasty = nastyValues();
        // Each nasty name gets a phone built from its length; only NAME is searched below.
        for (const QString &v : nasty)
            addMember(v, QStringLiteral("010-1111-") + QString::number(v.size()));
        // hong is the first of three rows with the same name, and the one expected to fill the
        // summary below.
        const QString hong = addMember(QStringLiteral("홍길동"), QStringLiteral("010-2222-3333"), QStringLiteral("담당"),
                                       QStringLiteral("1팀"), QStringLiteral("행복조합"));
        addMember(QStringLiteral("홍길동"), QStringLiteral("011-9999-0000"), {}, {}, QStringLiteral("두번째 조합"));
        addMember(QStringLiteral("홍길동"), QStringLiteral("02-555-0101"));

        MemberSummary s;
        // Exact match, one row each: an empty list and the summary filled.
        for (const QString &v : nasty) {
            // Each exact search must find its one row; the summary's ADDR and AGE come from
            // addMember's fixed columns.
            auto more = find_rows_by_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("NAME"), nullptr,
                                           MatchEquals, s, v);
            QVERIFY2(more.has_value(), qPrintable(v));
            QVERIFY(more->isEmpty());
            QCOMPARE(s.NAME, v);
            QCOMPARE(s.ADDR, QStringLiteral("서울 \\ 1"));
            QCOMPARE(s.AGE, QStringLiteral("42"));
        }
        // The row count shows that no searched value ran as a statement of its own: the value
        // holding a DELETE left every row in place.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr")), nasty.size() + 3);

        // Three rows: the first fills the summary, the two others are lines.
        QString sql;
        // hong's row fills the summary, and the first line is the row with the second office and
        // its 011 phone.
        auto more = find_rows_by_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("NAME"), &sql, MatchEquals, s,
                                       QStringLiteral("홍길동"));
        QVERIFY(more.has_value());
        QCOMPARE(more->size(), 2);
        QCOMPARE(s.OID, hong);
        QCOMPARE(s.DDNAME, QStringLiteral("담당"));
        QCOMPARE(s.SOSOCK, QStringLiteral("1팀"));
        // Each line is name, office and phone; the first two are padded with blanks and followed
        // by two more blanks as separators.
        QCOMPARE(more->at(0), QStringLiteral("홍길동") + QString(14, QLatin1Char(' ')) + QStringLiteral("  ")
                                  + QStringLiteral("두번째 조합") + QString(15, QLatin1Char(' ')) + QStringLiteral("  ")
                                  + QStringLiteral("011-9999-0000"));
        // The text handed back shows the value quoted inline, with a CR LF before WHERE and a
        // trailing blank.
        QCOMPARE(sql, QStringLiteral("SELECT * FROM addr \r\nWHERE NAME = '홍길동' "));

        // Begins and ends with.
        more = find_rows_by_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("HPHONE"), nullptr, MatchBeginsWith,
                                  s, QStringLiteral("011"));
        // 011 begins only the second row's phone and 0101 ends only the third's, so each search
        // fills the summary and leaves no extra lines.
        QVERIFY(more && more->isEmpty());
        QCOMPARE(s.HPHONE, QStringLiteral("011-9999-0000"));
        more = find_rows_by_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("HPHONE"), nullptr, MatchEndsWith,
                                  s, QStringLiteral("0101"));
        QVERIFY(more && more->isEmpty());
        QCOMPARE(s.HPHONE, QStringLiteral("02-555-0101"));
        // A quote in a LIKE value matches nothing instead of breaking out.
        more = find_rows_by_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("HPHONE"), nullptr, MatchBeginsWith,
                                  s, QStringLiteral("x' OR '1'='1"));
        // Finding no row gives an empty optional, as an error does; the summary's NAME is then the
        // helper's fixed not-found text.
        QVERIFY(!more);
        QCOMPARE(s.NAME, QStringLiteral("미확인"));

        // A whole condition in the field argument.
        more = find_rows_by_field(m_dm->db(), QStringLiteral("addr"),
                                  QStringLiteral("OFFICE = ") + sql_literal(QStringLiteral("행복조합")), &sql,
                                  MatchCondition, s, std::nullopt);
        // With MatchCondition the value is std::nullopt and the field text is the whole condition;
        // the returned statement then has no trailing blank, unlike the equals form.
        QVERIFY(more && more->isEmpty());
        QCOMPARE(s.OID, hong);
        QCOMPARE(sql, QStringLiteral("SELECT * FROM addr \r\nWHERE OFFICE = '행복조합'"));

        // An empty value: nothing, and the summary stays all empty.
        QVERIFY(!find_rows_by_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("NAME"), nullptr, MatchEquals, s,
                                    QStringLiteral("")));
        // The summary is cleared rather than keeping the last row found.
        QVERIFY(s.isEmpty());
        // A database error is reported.
        QString error;
        // The optional error out-parameter receives the server's text, which tells this failure
        // apart from a search that found nothing.
        QVERIFY(!find_rows_by_field(m_dm->db(), QStringLiteral("no_table"), QStringLiteral("NAME"), nullptr, MatchEquals,
                                    s, QStringLiteral("a"), &error));
        QVERIFY(!error.isEmpty());
    }

    // "Ends with" on a telephone column (the record editor's duplicate check
    // of a new member's phone) finds exactly the members whose column ends
    // with the number, at every place the number can lie against the
    // stored value, without reading every member row.
    void phoneEndsWith_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("found");
        // Against the seeded phones: 가 and 나 hold 010)1234-5678, 다 holds 011)1234-5678 and 라
        // 02)34-5678; 마's phone starts with a blank; 바's has one more digit at the end and its
        // TEL1 holds 02)777-8888.
        QTest::newRow("whole number") << QStringLiteral("010)1234-5678") << QStringList{"가", "나"};
        QTest::newRow("its last eight") << QStringLiteral("1234-5678") << QStringList{"가", "나", "다"};
        QTest::newRow("seven, another alignment") << QStringLiteral("34-5678") << QStringList{"가", "나", "다", "라"};
        // 010)1234-567 lies inside 바's 010)1234-56789 but not at its end, so nothing is found.
        QTest::newRow("inside, not at the end") << QStringLiteral("010)1234-567") << QStringList{};
        QTest::newRow("only in another column") << QStringLiteral("02)777-8888") << QStringList{};
        QTest::newRow("a blank before it") << QStringLiteral(" 031)555-0000") << QStringList{"마"};
        // The quote makes the number match no stored phone, and the statement must still run.
        QTest::newRow("a quote") << QStringLiteral("1234'-5678") << QStringList{};
    }
    void phoneEndsWith()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, found);
        addMember(QStringLiteral("가"), QStringLiteral("010)1234-5678"));
        addMember(QStringLiteral("나"), QStringLiteral("010)1234-5678"));
        addMember(QStringLiteral("다"), QStringLiteral("011)1234-5678"));
        addMember(QStringLiteral("라"), QStringLiteral("02)34-5678"));
        addMember(QStringLiteral("마"), QStringLiteral(" 031)555-0000"));
        addMember(QStringLiteral("바"), QStringLiteral("010)1234-56789"));
        // 바's TEL1 gets a number that no HPHONE ends with, for the 'only in another column' case.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET TEL1 = ' 02)777-8888' WHERE NAME = '바'")));
        // Members enough that reading them all shows.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME, HPHONE) SELECT CONCAT('fill', seq), '채움', "
                                         "CONCAT('010)', LPAD(seq, 4, '0'), '-', LPAD(seq * 7 % 10000, 4, '0')) "
                                         "FROM seq_1_to_3000")));
        // Handler_read_rnd_next counts the rows this session has read by scanning. It is read on
        // m_dm's link, the one the search runs on, because session status is per connection. With
        // 3000 filler rows (seq 12 gives 010)0012-0084), a scan would read thousands of rows.
        auto rowsRead = [this] {
            QSqlQuery q(m_dm->db());
            // value(1) is the Value column of the SHOW STATUS row; -1 stands for a failed read.
            return q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Handler_read_rnd_next'")) && q.next()
                       ? q.value(1).toLongLong()
                       : -1;
        };
        const qint64 before = rowsRead();
        MemberSummary s;
        QString sql;
        const auto more = find_rows_by_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("HPHONE"), &sql,
                                             MatchEndsWith, s, number);
        // The difference is the rows read between the two readings, which brackets the search.
        const qint64 read = rowsRead() - before;
        QStringList names;
        if (more) {
            names << s.NAME;
            for (const QString &line : *more)
                names << line.section(QLatin1Char(' '), 0, 0);
        }
        names.sort();
        QCOMPARE(names, found);
        // Fewer than 300 rows read means the search did not scan the table of more than 3000 rows.
        QVERIFY2(read < 300, qPrintable(QStringLiteral("%1 rows read").arg(read)));
        // The statement, opened again as the member list's condition, finds
        // the same members.
        const qsizetype where = sql.indexOf(QStringLiteral("WHERE"));
        QVERIFY(where > 0);
        // mid(where + 6) skips 'WHERE' and the blank after it. The rest is bracketed and counted
        // on m_db's link, and the count must equal the number of members found.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE ( %1 )").arg(sql.mid(where + 6).trimmed())),
                 found.size());
    }

    void fillValuesWithScope()
    {
        // Offices are named so that their sort order differs from insertion order; O'Neil owns a
        // and b, and the owner name ending in a backslash owns c.
        addMember(QStringLiteral("a"), QString(), QStringLiteral("O'Neil"), QStringLiteral("1팀"), QStringLiteral("나조합"));
        addMember(QStringLiteral("b"), QString(), QStringLiteral("O'Neil"), QStringLiteral("2팀"), QStringLiteral("가조합"));
        addMember(QStringLiteral("c"), QString(), QStringLiteral("남\\"), QStringLiteral("2팀"), QStringLiteral("다조합"));

        QStringList list;
        // A leading entry of "" puts an empty string first, followed by the distinct offices in
        // sorted order.
        QVERIFY(fill_distinct_values(m_dm->db(), QStringLiteral("addr"), QStringLiteral("OFFICE"), list, QStringLiteral("")));
        QCOMPARE(list, (QStringList{QString(), QStringLiteral("가조합"), QStringLiteral("나조합"), QStringLiteral("다조합")}));
        // O'Neil's own rows are a and b, so only their offices remain, and with no leading entry
        // the list has none.
        setUser(1, QStringLiteral("O'Neil"), QStringLiteral("2팀"), 0);
        QVERIFY(fill_distinct_values(m_dm->db(), QStringLiteral("addr"), QStringLiteral("OFFICE"), list));
        QCOMPARE(list, (QStringList{QStringLiteral("가조합"), QStringLiteral("나조합")}));
        setUser(2, QStringLiteral("O'Neil"), QStringLiteral("2팀"), 0);
        // Team 2팀 covers b and c whatever their owner; descending order puts c before b, after the
        // leading entry.
        QVERIFY(fill_query_values(m_dm->db(), QStringLiteral("SELECT NAME FROM addr "), QStringLiteral("WHERE NAME <> 'zz'"),
                                  QStringLiteral("ORDER BY NAME DESC"), QStringLiteral("전체"), list,
                                  QStringLiteral("NAME")));
        QCOMPARE(list, (QStringList{QStringLiteral("전체"), QStringLiteral("c"), QStringLiteral("b")}));
        // An owner name ending in a backslash still matches c exactly; the field is passed in
        // lower case here.
        setUser(1, QStringLiteral("남\\"), QString(), 0);
        QVERIFY(fill_query_values(m_dm->db(), QStringLiteral("SELECT NAME FROM addr "), QString(), QString(), std::nullopt, list,
                                  QStringLiteral("name")));
        QCOMPARE(list, QStringList{QStringLiteral("c")});

        QString error;
        QVERIFY(!fill_distinct_values(m_dm->db(), QStringLiteral("no_table"), QStringLiteral("x"), list, std::nullopt, &error));
        QVERIFY(!error.isEmpty());
    }

    void fillItemValues()
    {
        QSqlQuery q(m_db.db());
        int n = 0;
        for (const QString &v : nastyValues()) {
            // Each item gets SORTNO 10 - n, so the first value inserted sorts last: n from 1 to 6
            // gives 9 down to 4, and the list comes out reversed.
            q.prepare(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO, DDNAME, SOSOCK) VALUES (?, 3, ?, ?, ?, '')"));
            q.addBindValue(QStringLiteral("it%1").arg(++n));
            q.addBindValue(v);
            q.addBindValue(10 - n);
            // Odd n gives one owner: values 0, 2 and 4 of the list, which sit at 5, 3 and 1 once
            // reversed.
            q.addBindValue(n % 2 ? QStringLiteral("나") : QStringLiteral("너"));
            QVERIFY(q.exec());
        }
        // An item with ITEMOID 4 must stay out of the list asked for ITEMOID 3.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('other', 4, 'x', 0)")));
        QStringList list;
        QVERIFY(quorvic::fill_item_values(m_dm->db(), list, 3));
        QStringList expected = nastyValues();
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(list, expected);
        setUser(1, QStringLiteral("나"), QString(), 0);
        // Mode 1 keeps the owner's three items in SORTNO order, after the empty leading entry.
        QVERIFY(quorvic::fill_item_values(m_dm->db(), list, 3, QStringLiteral("")));
        QCOMPARE(list, (QStringList{QString(), expected.at(1), expected.at(3), expected.at(5)}));
    }

    void updateField()
    {
        const QString a = addMember(QStringLiteral("a"), QString(), QStringLiteral("나"));
        const QString b = addMember(QStringLiteral("b"), QString(), QStringLiteral("너"));
        for (const QString &v : nastyValues()) {
            // Writing every nasty value into MEMO by key and reading it back checks how the value
            // is quoted in the SET part.
            QCOMPARE(sql_update_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("WHERE OID = ") + sql_literal(a), v,
                                      QStringLiteral("MEMO")),
                     WriteResult::Written);
            QSqlQuery q(m_db.db());
            QVERIFY(q.exec(QStringLiteral("SELECT MEMO FROM addr WHERE OID = '%1'").arg(a)));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), v);
        }
        // Own rows only: the other owner's row is out of reach.
        setUser(1, QStringLiteral("나"), QString(), 0);
        // '*all' asks for every row, and mode 1 narrows that to the owner's row a; the two counts
        // below show a changed and b untouched.
        QCOMPARE(sql_update_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("*all"), QStringLiteral("새 값"),
                                  QStringLiteral("MEMO")),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE MEMO = '새 값'")), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE MEMO = '새 값' AND OID = '%1'").arg(a)), 1);
        // A bare WHERE is a statement the server refuses: the result is Failed, not NoRowMatched.
        QCOMPARE(sql_update_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("WHERE"), QStringLiteral("x"),
                                  QStringLiteral("MEMO")),
                 WriteResult::Failed);
        Q_UNUSED(b);
    }

    // A command on more rows than the server takes in one packet (the rows
    // shown of a very long search, named by their keys) is still one write,
    // all or none: it goes in several texts of one transaction, and its
    // COMMIT's answer, lost, is decided by its key like any other's.
    void writeLongerThanOnePacket()
    {
        const QString mine = addMember(QStringLiteral("긴 목록"), QString(), QStringLiteral("나"));
        const QString other = addMember(QStringLiteral("목록 밖"), QString(), QStringLiteral("나"));
        setUser(0, QStringLiteral("나"), QString(), 1);
        // The server's packet limit; the key lists below are built to exceed it in total.
        const int packet = scalar(QStringLiteral("SELECT @@max_allowed_packet"));
        QVERIFY(packet > 0);
        // Each key is named twice, by the update and by its note of the rows
        // it reached.
        QStringList lists;
        // The real row's ID leads the key list, so the one row the write should reach sits in the
        // first text.
        QStringList keys{QString::number(scalar(QStringLiteral("SELECT ID FROM addr WHERE OID = '%1'").arg(mine)))};
        // Filler keys are added until the counted length reaches the packet size: each ten-digit
        // key adds 2 * (10 + 1) = 22, its text twice plus a separator. Every kKeysPerStatement
        // keys close one WHERE text.
        for (qint64 length = 0, n = 0; length < packet; ++n) {
            keys << QString::number(2000000000 + n);
            length += 2 * (keys.last().size() + 1);
            if (keys.size() == kKeysPerStatement) {
                lists << QStringLiteral("WHERE ID IN (%1) ").arg(keys.join(QLatin1Char(',')));
                keys.clear();
            }
        }
        // Leftover keys form the last text.
        if (!keys.isEmpty())
            lists << QStringLiteral("WHERE ID IN (%1) ").arg(keys.join(QLatin1Char(',')));
        AnswerDropRelay relay;
        LinkParams params = link_params(m_dm->db());
        // The relay sits between the new link and the server; its port replaces the one in the
        // copied link parameters.
        params.port = relay.listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(params.port > 0);
        {
            QSqlDatabase lost = add_link(QStringLiteral("lost_answer"), params);
            QVERIFY(open_link(lost));
            // Only the answer to COMMIT is dropped, after the statements themselves have reached
            // the server.
            relay.dropAnswerTo(QRegularExpression(QStringLiteral("COMMIT")));
            QString error;
            // Written despite the lost answer; dropped() equal to 1 confirms that exactly one
            // answer went missing, so the result was decided without it.
            QCOMPARE(sql_update_field(lost, QStringLiteral("addr"), lists, QStringLiteral("긴 값"),
                                      QStringLiteral("MEMO"), &error),
                     WriteResult::Written);
            QCOMPARE(relay.dropped(), 1);
            close_link(lost);
        }
        // removeDatabase comes after the handle's scope has closed, so no QSqlDatabase copy is
        // alive when the connection is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("lost_answer"));
        // mine received the value once, and other, named by no key, kept its MEMO.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE MEMO = '긴 값' AND OID = '%1'").arg(mine)), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE MEMO = '긴 값' AND OID = '%1'").arg(other)), 0);
    }

    // A database made before the table of written keys: the first keyed
    // write makes it, and is written.
    void keyedWriteMakesItsTableWhereMissing()
    {
        const QString mine = addMember(QStringLiteral("오래된"), QString(), QStringLiteral("나"));
        setUser(0, QStringLiteral("나"), QString(), 1);
        // The table is dropped through m_db's link; the helper's own write must bring it back.
        QVERIFY(m_db.exec(QStringLiteral("DROP TABLE rows_written")));
        QCOMPARE(sql_update_field(m_dm->db(), QStringLiteral("addr"), QStringLiteral("WHERE OID = ") + sql_literal(mine),
                                  QStringLiteral("새 값"), QStringLiteral("MEMO")),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE MEMO = '새 값'")), 1);
        // One row in the new table: the key recorded for this single write.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM rows_written")), 1);
    }

    void updateCallLogWithoutScope()
    {
        // The cti rows belong to two owners; init does not empty cti.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO cti (OID, DDNAME, GUBUN) VALUES ('c1', '남', ''), ('c2', '나', '')")));
        setUser(1, QStringLiteral("나"), QString(), 0);
        // An empty condition on cti reaches both rows although the user is in mode 1: the count of
        // 2 shows that no owner scope applies to this table.
        QCOMPARE(sql_update(m_dm->db(), QStringLiteral("cti"), QString(),
                            QStringLiteral("SET GUBUN = ") + sql_literal(QStringLiteral("부재"))),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM cti WHERE GUBUN = '부재'")), 2);
        addMember(QStringLiteral("a"), QString(), QStringLiteral("나"));
        addMember(QStringLiteral("b"), QString(), QStringLiteral("남"));
        // On addr the same user reaches only its own row of the two with AGE 42.
        QCOMPARE(sql_update(m_dm->db(), QStringLiteral("addr"), QStringLiteral("WHERE AGE = 42"), QStringLiteral("SET AGE = 43")),
                 WriteResult::Written);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE AGE = 43")), 1);
    }

    // An update that ran tells whether it reached a row: a row that already
    // held the value counts as reached, a row outside the scope does not.
    void updateTellsNoRowMatched_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<WriteResult>("result");
        // Each condition is tried through both update helpers.
        for (const char *helper : {"update_field", "update"}) {
            auto row = [&](const char *what, const char *condition, WriteResult result) {
                QTest::addRow("%s: %s", helper, what)
                    << QString::fromLatin1(helper) << QString::fromUtf8(condition) << result;
            };
            row("no such row", "WHERE NAME = 'nobody'", WriteResult::NoRowMatched);
            // 'theirs' exists but belongs to another owner, so a mode 1 user reaches no row.
            row("another owner's row", "WHERE NAME = 'theirs'", WriteResult::NoRowMatched);
            row("own row", "WHERE NAME = 'mine'", WriteResult::Written);
            // 'same' already holds the value set below and still counts as written.
            row("value already there", "WHERE NAME = 'same'", WriteResult::Written);
            row("statement refused", "WHERE NAME =", WriteResult::Failed);
        }
    }
    void updateTellsNoRowMatched()
    {
        QFETCH(QString, helper);
        QFETCH(QString, condition);
        addMember(QStringLiteral("mine"), QString(), QStringLiteral("나"));
        addMember(QStringLiteral("theirs"), QString(), QStringLiteral("남"));
        addMember(QStringLiteral("same"), QString(), QStringLiteral("나"));
        // Set beforehand so the update changes nothing in that row.
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET MEMO = '바뀜' WHERE NAME = 'same'")));
        setUser(1, QStringLiteral("나"), QString(), 1);
        const WriteResult result =
            helper == QLatin1String("update_field")
                ? sql_update_field(m_dm->db(), QStringLiteral("addr"), condition, QStringLiteral("바뀜"),
                                   QStringLiteral("MEMO"))
                : sql_update(m_dm->db(), QStringLiteral("addr"), condition, QStringLiteral("SET MEMO = '바뀜'"));
        // QTEST compares the value against the data column named result.
        QTEST(result, "result");
    }

    // A write whose answer is lost while the link flaps: what ends it is
    // held on its way and the desk's link cut. It reaches the server at once,
    // or only once the program has decided (and sent it again). Either way
    // the write is told done and is done once: a count goes up by one, a
    // value set is there as typed, a row deleted is gone, and another
    // owner's row is untouched where the scope applies.
    void writeWhoseAnswerWasLost_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("landsAtOnce");
        for (const char *write : {"update field", "update field, scoped", "update field named in its condition",
                                  "counting update", "delete", "delete giving its keys, scoped", "record set delete"})
            for (const bool atOnce : {true, false})
                QTest::addRow("%s, %s", write, atOnce ? "lands at once" : "lands after the decision")
                    << QString::fromLatin1(write) << atOnce;
    }
    void writeWhoseAnswerWasLost()
    {
        QFETCH(QString, write);
        QFETCH(bool, landsAtOnce);
        const QString mine = addMember(QStringLiteral("분실"), QString(), QStringLiteral("나"));
        const QString theirs = addMember(QStringLiteral("분실"), QString(), QStringLiteral("남"));
        // Mode 1 applies to the writes whose names end in scoped and to the record set delete; the
        // others run as an all-rows user.
        const bool scoped = write.endsWith(QLatin1String("scoped")) || write == QLatin1String("record set delete");
        const QString myId = QString::number(scalar(QStringLiteral("SELECT ID FROM addr WHERE OID = '%1'").arg(mine)));
        setUser(scoped ? 1 : 0, QStringLiteral("나"), QString(), 1);
        // A value with a quote, a backslash and a non-ASCII symbol, so a resent text must be
        // quoted exactly as the first one was.
        const QString value = QStringLiteral("O'Neil \\ ☞");
        const QString byKey = QStringLiteral("WHERE OID = ") + sql_literal(mine);
        // The relay is told which statement text to hold (DELETE FROM for deletes, otherwise
        // UPDATE addr), one such statement, and whether it lands at once, taken from the data row.
        HeldExecution relay(write.contains(QLatin1String("delete")) ? "DELETE FROM" : "UPDATE addr", 1, landsAtOnce);
        LinkParams params = link_params(m_dm->db());
        params.port = relay.listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(params.port > 0);
        {
            QSqlDatabase lost = add_link(QStringLiteral("lost_answer"), params);
            QVERIFY(open_link(lost));
            if (write.startsWith(QLatin1String("update field"))) {
                // Setting NAME, the column its own condition selects on, means a resend with the
                // same condition would match no row once the first text has landed.
                const bool named = write.endsWith(QLatin1String("condition"));
                QCOMPARE(sql_update_field(lost, QStringLiteral("addr"), QStringLiteral("WHERE NAME = '분실'"), value,
                                          named ? QStringLiteral("NAME") : QStringLiteral("MEMO")),
                         WriteResult::Written);
            } else if (write == QLatin1String("counting update")) {
                // AGE starts at 42, so a write that landed twice would show 44 instead of 43.
                QCOMPARE(sql_update(lost, QStringLiteral("addr"), byKey, QStringLiteral("SET AGE = AGE + 1")),
                         WriteResult::Written);
            } else if (write == QLatin1String("delete")) {
                bool unconfirmed = true;
                // unconfirmed starts true, so the check afterward shows the helper cleared it.
                QVERIFY(sql_delete(lost, QStringLiteral("addr"), byKey, &unconfirmed));
                QVERIFY(!unconfirmed);
            } else if (write.startsWith(QLatin1String("delete giving its keys"))) {
                // Both rows named; the other owner's is not deleted, and not
                // among the keys.
                QString error;
                bool unconfirmed = true;
                const std::optional<QStringList> gone =
                    sql_delete_keys(lost, QStringLiteral("addr"), QStringLiteral("ID"),
                                    {QStringLiteral("WHERE OID IN (%1, %2)").arg(sql_literal(mine), sql_literal(theirs))},
                                    &error, &unconfirmed);
                QVERIFY2(gone, qPrintable(error));
                // Only mine's ID comes back; theirs lies outside mode 1's reach.
                QCOMPARE(*gone, QStringList{myId});
                QVERIFY(!unconfirmed);
            } else {
                RecordSet rs(lost);
                rs.setTable(QStringLiteral("addr"));
                // set_update_options hands the record set the session user's rules, so its remove
                // is scoped like the helpers' writes.
                set_update_options(&rs, m_dm->settings().user);
                QVERIFY(rs.open(QStringLiteral("SELECT * FROM addr WHERE NAME = '분실' ORDER BY OID")));
                QVERIFY(rs.locate(QStringLiteral("OID"), mine));
                QVERIFY2(rs.remove(), qPrintable(rs.lastError()));
                // Two rows were opened and one is left after the remove.
                QCOMPARE(rs.rowCount(), 1);
            }
            // Exactly one statement is held when the helper returns; releasing it lets it reach
            // the server before the link closes.
            QCOMPARE(relay.heldCount(), 1);
            relay.release();
            close_link(lost);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("lost_answer"));
        const QString of = QStringLiteral("SELECT %1 FROM addr WHERE OID = '%2'");
        if (write.startsWith(QLatin1String("update field"))) {
            const QString field = write.endsWith(QLatin1String("condition")) ? QStringLiteral("NAME") : QStringLiteral("MEMO");
            // Unscoped, the condition reaches both rows that share the name; scoped, only mine.
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE %1 = %2").arg(field, sql_literal(value))),
                     scoped ? 1 : 2);
        } else if (write == QLatin1String("counting update")) {
            QCOMPARE(scalar(of.arg(QStringLiteral("AGE"), mine)), 43);
            QCOMPARE(scalar(of.arg(QStringLiteral("AGE"), theirs)), 42);
        } else {
            // Both delete variants and the record set leave mine gone and theirs in place.
            QCOMPARE(scalar(of.arg(QStringLiteral("COUNT(*)"), mine)), 0);
            QCOMPARE(scalar(of.arg(QStringLiteral("COUNT(*)"), theirs)), 1);
        }
    }

    // Another desk holds a lock on the row while a delete's answer is lost.
    // Where the lost send waits on it, and so holds the delete's key on the
    // server, the resend meets a lock wait on that key: not confirmed, never
    // "not deleted". Where the lost send never got there, the resend is the
    // one held: told as the lock wait it met, not deleted, and the lost send
    // that reaches the server later can't land, its key being taken.
    void deleteHeldByAnotherDesksLock_data()
    {
        QTest::addColumn<bool>("lostSendWaits");
        QTest::newRow("the lost send waits on the lock") << true;
        QTest::newRow("the resend waits on the lock") << false;
    }
    void deleteHeldByAnotherDesksLock()
    {
        QFETCH(bool, lostSendWaits);
        const QString mine = addMember(QStringLiteral("잠김"), QString(), QStringLiteral("나"));
        setUser(0, QStringLiteral("나"), QString(), 1);
        HeldExecution relay("DELETE FROM", 1, lostSendWaits);
        LinkParams params = link_params(m_dm->db());
        params.port = relay.listen(m_db.host(), quint16(m_db.port()));
        QVERIFY(params.port > 0);
        {
            // A second connection from the test's database object plays the other desk.
            QSqlDatabase desk = m_db.openExtraConnection(QStringLiteral("other_desk"));
            QVERIFY(desk.isOpen());
            QSqlQuery lock(desk);
            QVERIFY(lock.exec(QStringLiteral("START TRANSACTION")));
            // FOR UPDATE inside the open transaction keeps mine's row locked until the ROLLBACK
            // below.
            QVERIFY(lock.exec(QStringLiteral("SELECT * FROM addr WHERE OID = '%1' FOR UPDATE").arg(mine)));
            QSqlDatabase lost = add_link(QStringLiteral("lost_answer"), params);
            QVERIFY(open_link(lost));
            QString error;
            // unconfirmed starts at the opposite of the expected value, so the comparison shows
            // that the helper wrote it in both cases.
            bool unconfirmed = !lostSendWaits;
            QVERIFY(!sql_delete_keys(lost, QStringLiteral("addr"), QStringLiteral("ID"),
                                     {QStringLiteral("WHERE OID = ") + sql_literal(mine)}, &error, &unconfirmed));
            QCOMPARE(unconfirmed, lostSendWaits);
            // kDeleteUnconfirmed leads the error only where the delete may still have happened.
            QCOMPARE(error.startsWith(kDeleteUnconfirmed), lostSendWaits);
            // A lock wait's own sentence says "not deleted": only where it is so.
            QCOMPARE(error.contains(QStringLiteral("기다리다가 그만두었습니다. 삭제되지 않았으니")), !lostSendWaits);
            QCOMPARE(relay.heldCount(), 1);
            relay.release();
            close_link(lost);
            // The lock is released only after the lost link is closed.
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("lost_answer"));
        QSqlDatabase::removeDatabase(QStringLiteral("other_desk"));
        // The row survives in both cases.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addr WHERE OID = '%1'").arg(mine)), 1);
    }

    void deleteNeedsTheRight()
    {
        addMember(QStringLiteral("O'Neil"), QString(), QStringLiteral("나"));
        addMember(QStringLiteral("O'Neil"), QString(), QStringLiteral("남"));
        const QString cond = QStringLiteral("WHERE NAME = ") + sql_literal(QStringLiteral("O'Neil"));
        // Without the delete right nothing is deleted, even for an all-rows user.
        setUser(0, QStringLiteral("나"), QString(), 0);
        QVERIFY(!sql_delete(m_dm->db(), QStringLiteral("addr"), cond));
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("addr"), cond).value_or(-1), 2);
        setUser(1, QStringLiteral("나"), QString(), 1);
        // Mode 1 with the right deletes only the user's own row of the two that share the name.
        QVERIFY(sql_delete(m_dm->db(), QStringLiteral("addr"), cond));
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("addr"), cond).value_or(-1), 1);
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("addr"), QStringLiteral("WHERE DDNAME = ") + sql_literal(QStringLiteral("남"))).value_or(-1), 1);
    }

    // Restricted users try every changing helper on four rows: two owners
    // (나, 남) in two teams (1팀, 2팀). The condition names rows of both
    // owners through OR, which must not carry past the scope.
    void restrictedUsersReachOnlyTheirRows_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("writeOk");
        QTest::addColumn<int>("deleteOk");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("expected"); // names of the rows changed or deleted
        // Names a, owned by 나, and b, owned by 남: the OR must stay inside the scope's bracket.
        const QString both = QStringLiteral("WHERE NAME = 'a' OR NAME = 'b'");
        const QStringList none;
        const QStringList all{"a", "b", "c", "d"};
        for (const char *helper : {"update_field", "update", "delete"}) {
            const bool del = QByteArray(helper) == "delete";
            // Adds one row per case and helper; the last column lists the names expected to change
            // or disappear.
            auto row = [&](const char *what, int mode, int w, int d, const QString &cond, const QStringList &exp) {
                QTest::addRow("%s: %s", helper, what) << QString::fromLatin1(helper) << mode << w << d << cond << exp;
            };
            row("all rows, both rights, OR", 0, 1, 1, both, {"a", "b"});
            row("own rows, OR", 1, 1, 1, both, {"a"});
            row("team rows, OR", 2, 1, 1, both, {"a"});
            // No condition, '*' and '*all' mean every row in reach: own rows a and c, team 1팀's
            // rows a and d, or all four.
            row("own rows, no condition", 1, 1, 1, QString(), {"a", "c"});
            row("own rows, '*'", 1, 1, 1, QStringLiteral("*all"), {"a", "c"});
            row("team rows, '*'", 2, 1, 1, QStringLiteral("*"), {"a", "d"});
            row("all rows, '*'", 0, 1, 1, QStringLiteral("*"), all);
            // Rights are checked per helper: without the write right the updates are refused while
            // the delete still runs, and the reverse holds without the delete right.
            row("no write right", 0, 0, 1, both, del ? QStringList{"a", "b"} : none);
            row("no delete right", 0, 1, 0, both, del ? none : QStringList{"a", "b"});
            row("own rows, no rights", 1, 0, 0, QStringLiteral("*"), none);
            // Brackets balanced inside the condition keep it whole, so OR (1 = 1) still reaches
            // only own rows.
            row("own rows, OR with a bracket", 1, 1, 1, QStringLiteral("WHERE (NAME = 'b') OR (1 = 1)"), {"a", "c"});
            // Brackets inside quoted values count as text, not as brackets.
            row("own rows, bracket in a value", 1, 1, 1, QStringLiteral("WHERE NAME = ')' OR NAME <> ')'"), {"a", "c"});
            // Crafted to close the scope's bracket early: such a condition
            // reaches no row at all.
            row("own rows, unbalanced bracket", 1, 1, 1, QStringLiteral("WHERE NAME = 'b') OR (1 = 1"), none);
            row("team rows, unbalanced bracket", 2, 1, 1, QStringLiteral("WHERE NAME = 'b') OR (1 = 1"), none);
            row("own rows, bracket and comment", 1, 1, 1, QStringLiteral("WHERE NAME = 'b' OR 1 = 1) #"), none);
            row("own rows, bracket and dashes", 1, 1, 1, QStringLiteral("WHERE NAME = 'b' OR 1 = 1) -- x"), none);
        }
    }
    void restrictedUsersReachOnlyTheirRows()
    {
        QFETCH(QString, helper);
        QFETCH(int, mode);
        QFETCH(int, writeOk);
        QFETCH(int, deleteOk);
        QFETCH(QString, condition);
        QFETCH(QStringList, expected);
        // a is 나 of 1팀, b 남 of 2팀, c 나 of 2팀 and d 남 of 1팀; the user below is 나 of 1팀.
        addMember(QStringLiteral("a"), QString(), QStringLiteral("나"), QStringLiteral("1팀"));
        addMember(QStringLiteral("b"), QString(), QStringLiteral("남"), QStringLiteral("2팀"));
        addMember(QStringLiteral("c"), QString(), QStringLiteral("나"), QStringLiteral("2팀"));
        addMember(QStringLiteral("d"), QString(), QStringLiteral("남"), QStringLiteral("1팀"));
        setUser(mode, QStringLiteral("나"), QStringLiteral("1팀"), deleteOk, writeOk);
        // A helper refused by the rights reports it; an update tells whether
        // it reached a row.
        const bool refused = helper == QLatin1String("delete") ? deleteOk != 1 : writeOk != 1;
        // sql_delete returns true whenever it ran, including unbalanced conditions that reach no
        // row, and false only when the right is missing.
        if (helper == QLatin1String("delete")) {
            QCOMPARE(sql_delete(m_dm->db(), QStringLiteral("addr"), condition), !refused);
        } else {
            const WriteResult result =
                helper == QLatin1String("update_field")
                    ? sql_update_field(m_dm->db(), QStringLiteral("addr"), condition, QStringLiteral("바뀜"),
                                       QStringLiteral("MEMO"))
                    : sql_update(m_dm->db(), QStringLiteral("addr"), condition, QStringLiteral("SET MEMO = '바뀜'"));
            // Not refused with an empty expectation means the update ran and matched nothing.
            QCOMPARE(result, refused ? WriteResult::Refused
                                     : expected.isEmpty() ? WriteResult::NoRowMatched : WriteResult::Written);
        }
        QStringList touched;
        QSqlQuery q(m_db.db());
        // For deletes the touched names are those among a to d no longer in addr; for updates, the
        // rows whose MEMO was set.
        QVERIFY(q.exec(helper == QLatin1String("delete")
                           ? QStringLiteral("SELECT n.v FROM (SELECT 'a' v UNION SELECT 'b' UNION SELECT 'c' UNION "
                                            "SELECT 'd') n WHERE n.v NOT IN (SELECT NAME FROM addr) ORDER BY 1")
                           : QStringLiteral("SELECT NAME FROM addr WHERE MEMO = '바뀜' ORDER BY NAME")));
        while (q.next())
            touched << q.value(0).toString();
        QCOMPARE(touched, expected);
    }

    void countRows()
    {
        for (const QString &v : nastyValues())
            addMember(v, QString());
        // Each nasty name is found exactly once by its quoted literal.
        for (const QString &v : nastyValues())
            QCOMPARE(count_rows(m_dm->db(), QStringLiteral("addr"), QStringLiteral("WHERE NAME = ") + sql_literal(v)).value_or(-1), 1);
        QCOMPARE(count_rows(m_dm->db(), QStringLiteral("addr")).value_or(-1), nastyValues().size());
        // A count that failed is no count of 0.
        QVERIFY(!count_rows(m_dm->db(), QStringLiteral("no_such_table")).has_value());
    }

    void officeRecord()
    {
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO office (OID, OFFICE, REGNO, MEMBERS, EXECUTIVES, ADDR, AREA0, ORGMONEY) "
                                         "VALUES ('of1', ?, '123-45', 12, 3, ?, '서울', 1.5)")));
        q.addBindValue(QStringLiteral("O'Neil \\ 조합"));
        // 130 Hangul syllables, more than the record's field holds.
        q.addBindValue(QString(130, QChar(0xAC00))); // wider than the record's field
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        OfficeRecord r;
        // A stale value that the load must clear.
        r.AREA1 = QStringLiteral("stale");
        QVERIFY(load_office_record(m_dm->db(), r, QStringLiteral("WHERE OFFICE = ") + sql_literal(QStringLiteral("O'Neil \\ 조합"))));
        QCOMPARE(r.OID, QStringLiteral("of1"));
        QCOMPARE(r.OFFICE, QStringLiteral("O'Neil \\ 조합"));
        QCOMPARE(r.MEMBERS, 12);
        QCOMPARE(r.EXECUTIVES, 3);
        QCOMPARE(r.ADDR, QString(60, QChar(0xAC00))); // 120 bytes of the 121-byte field
        QCOMPARE(r.AREA0, QString());
        QCOMPARE(r.AREA1, QString());
        // A load that finds no row fails and leaves the record's OID empty.
        QVERIFY(!load_office_record(m_dm->db(), r, QStringLiteral("WHERE OID = 'none'")));
        QCOMPARE(r.OID, QString());
    }

    void educationKinds()
    {
        // For m1, e1 (B) and e2, e3 (A) pass the LIKE prefix test; e4's ISPASS starts differently
        // and e5 belongs to m2.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO edumembers (OID, ADDROID, EGUBUN, ISPASS) VALUES "
                                         "('e1', 'm1', 'B', '이수'), ('e2', 'm1', 'A', '이수함'), ('e3', 'm1', 'A', '이수'),"
                                         "('e4', 'm1', 'C', '미이수'), ('e5', 'm2', 'D', '이수')")));
        const QString cond = QStringLiteral("WHERE ADDROID = %1 AND ISPASS LIKE %2")
                                 .arg(sql_literal(QStringLiteral("m1")), sql_literal(QStringLiteral("이수%")));
        // Distinct kinds joined with ', ' in sorted order: the two A rows give one A.
        QCOMPARE(join_education_kinds(m_dm->db(), QStringLiteral("edumembers"), cond), QStringLiteral("A, B"));
        // No matching row gives an empty string.
        QCOMPARE(join_education_kinds(m_dm->db(), QStringLiteral("edumembers"), QStringLiteral("WHERE ADDROID = 'none'")), QString());
    }

    void fieldCaptions()
    {
        FieldCaptionTable table;
        // On the first load the first entry is EXT2, whose caption is '...'.
        load_field_captions(table);
        QCOMPARE(table.entries[0].FNAME, QStringLiteral("EXT2"));
        QCOMPARE(field_caption(table, QStringLiteral("EXT2")), QStringLiteral("..."));
        QString place = QStringLiteral("old");
        // The default caption gets the suffix appended, and the place out-parameter is cleared.
        QCOMPARE(field_caption(table, QStringLiteral("DDNAME"), &place, QStringLiteral(" :"), QStringLiteral("담당자")),
                 QStringLiteral("담당자 :"));
        QCOMPARE(place, QString());
        // Without a default the caption for DDNAME is empty.
        QCOMPARE(field_caption(table, QStringLiteral("DDNAME")), QString());

        // Twenty titled rows before it: the first fifteen by FDOC are kept and
        // the missing EXT2 definition is created again.
        for (int i = 0; i < 20; ++i)
            QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addrinfo (OID, FNAME, FDOC, FTITLE, ISTITLE) VALUES "
                                             "('f%1', 'F%1', '%2)', '제목 %1', 'T')")
                                  .arg(i)
                                  .arg(i + 10)));
        // The FDOC texts 10) to 29) sort as text in the same order as i, so F0 comes first and F14
        // fifteenth, and entry 15 stays empty.
        setUser(0, QString(), QString(), 1);
        // Removing the EXT2 row makes the next load create it again as a titled row, which the
        // last count checks.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addrinfo WHERE FNAME = 'EXT2'")));
        load_field_captions(table);
        QCOMPARE(table.entries[0].FNAME, QStringLiteral("F0"));
        QCOMPARE(table.entries[14].FTITLE, QStringLiteral("제목 14"));
        QCOMPARE(table.entries[15].FNAME, QString());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM addrinfo WHERE FNAME = 'EXT2' AND ISTITLE = 'T'")), 1);
    }
};

// QTEST_MAIN builds a main that runs the private slots in order, calling init before each; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestDbHelpers)
#include "tst_db_helpers.moc"
