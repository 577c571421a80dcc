#include "base/clock.h"
#include "base/oid_text.h"
#include "data/record_set.h"
#include "data/session_user.h"
#include "support/test_db.h"

#include <QProcess>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cstdio>

using quorvic::RecordSet;
using quorvic::RecordState;
using quorvic::WriteConflict;

namespace {

// One workstation of the counter test: `rounds` times it reads the counter
// row through a record set, adds one and posts. Prints "ok N failed M
// silent S": a failed post must carry a message and a conflict.
int increment_worker(const QStringList &args)
{
    const QString dbName = args.value(2);
    const int rounds = args.value(3).toInt();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("worker"));
    db.setHostName(qEnvironmentVariable("QUORVIC_TEST_DB_HOST"));
    db.setPort(qEnvironmentVariableIntValue("QUORVIC_TEST_DB_PORT"));
    db.setUserName(qEnvironmentVariable("QUORVIC_TEST_DB_USER"));
    db.setPassword(qEnvironmentVariable("QUORVIC_TEST_DB_PASSWORD"));
    db.setDatabaseName(dbName);
    if (!db.open()) {
        std::fprintf(stderr, "worker: %s\n", qPrintable(db.lastError().text()));
        return 2;
    }
    int ok = 0, failed = 0, silent = 0;
    {
        RecordSet rs(db);
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        if (!rs.open(QStringLiteral("SELECT * FROM items WHERE OID = 'counter'")))
            return 3;
        for (int i = 0; i < rounds; ++i) {
            if (i > 0 && !rs.refresh())
                return 4;
            if (!rs.edit() || !rs.setValue(QStringLiteral("SORTNO"), rs.value(QStringLiteral("SORTNO")).toInt() + 1))
                return 5;
            if (rs.post()) {
                ++ok;
            } else {
                ++failed;
                if (rs.lastError().isEmpty() || (rs.lastConflict() == WriteConflict::None && !rs.lastSqlError().isValid()))
                    ++silent;
                rs.cancel();
            }
        }
    }
    std::printf("ok %d failed %d silent %d\n", ok, failed, silent);
    return 0;
}

} // namespace

// The record set against the real server: handlers in order, posts by key
// with bound values, refusals kept in edit with the server's reason, paging.
class TestRecordSet : public QObject
{
    Q_OBJECT
    qtest::TestDatabase m_db;

    QString scalar(const QString &sql)
    {
        QSqlQuery q(m_db.db());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<error>");
        return q.value(0).toString();
    }

    void fillItems(int category, int count)
    {
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) "
                                         "SELECT CONCAT('c%1:', LPAD(seq, 8, '0')), %1, CONCAT('값', seq), seq "
                                         "FROM seq_1_to_%2")
                              .arg(category)
                              .arg(count)));
    }

    // A record set on items of one category with a logging new-row handler.
    void setUpItems(RecordSet &rs, QStringList &log, int category)
    {
        rs.setTable(QStringLiteral("items"));
        rs.setNewRecordHandler([&log, category](RecordSet &r) {
            static int counter = 0;
            log << QStringLiteral("new:%1").arg(int(r.state()));
            r.setValue(QStringLiteral("OID"), QStringLiteral("n%1:%2").arg(category).arg(++counter));
            r.setValue(QStringLiteral("ITEMOID"), category);
        });
        rs.setBeforePost([&log](RecordSet &r, QString *) {
            log << QStringLiteral("before:%1").arg(int(r.state()));
            return true;
        });
        rs.setAfterPost([&log](RecordSet &r) { log << QStringLiteral("after:%1").arg(int(r.state())); });
        rs.setBeforeDelete([&log](RecordSet &, QString *) {
            log << QStringLiteral("beforeDelete");
            return true;
        });
        rs.setAfterDelete([&log](RecordSet &) { log << QStringLiteral("afterDelete"); });
    }

private slots:
    void initTestCase() { QTEST_REQUIRE_DB(m_db); }

    void appendEditCancelDeleteInOrder()
    {
        QStringList log;
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        setUpItems(rs, log, 1);
        QSignalSpy states(&rs, &RecordSet::stateChanged);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 1 ORDER BY SORTNO")));
        QCOMPARE(rs.state(), RecordState::Browse);
        QVERIFY(rs.isEmpty());

        // Append: Insert state, then the new-row handler.
        QVERIFY(rs.append());
        QCOMPARE(rs.state(), RecordState::Insert);
        QCOMPARE(log, QStringList{QStringLiteral("new:3")});
        QVERIFY(!rs.isModified()); // what the handler filled does not count as typed
        const QString value = QStringLiteral("김'철\\수 100%_");
        QVERIFY(rs.setValue(QStringLiteral("DOC"), value));
        QVERIFY(rs.post());
        QCOMPARE(log, (QStringList{QStringLiteral("new:3"), QStringLiteral("before:3"), QStringLiteral("after:1")}));
        QCOMPARE(rs.state(), RecordState::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE ITEMOID = 1")), value);
        // Defaults of the table came back into the row.
        QCOMPARE(rs.value(QStringLiteral("SORTNO")).toInt(), 0);
        QCOMPARE(rs.text(QStringLiteral("EXT1TITLE")), QString());

        // Edit and cancel: nothing written, value restored.
        log.clear();
        QVERIFY(rs.edit());
        QCOMPARE(rs.state(), RecordState::Edit);
        QVERIFY(rs.setValue(QStringLiteral("DOC"), QStringLiteral("바뀜")));
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("바뀜"));
        rs.cancel();
        QCOMPARE(rs.text(QStringLiteral("DOC")), value);
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE ITEMOID = 1")), value);
        QVERIFY(log.isEmpty());

        // Edit and post: written by key.
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue(QStringLiteral("DOC"), QStringLiteral("상담")));
        QVERIFY(rs.post());
        QCOMPARE(log, (QStringList{QStringLiteral("before:2"), QStringLiteral("after:1")}));
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE ITEMOID = 1")), QStringLiteral("상담"));

        // Append then cancel: the row goes away, the current row comes back.
        QVERIFY(rs.append());
        QCOMPARE(rs.rowCount(), 2);
        rs.cancel();
        QCOMPARE(rs.rowCount(), 1);
        QCOMPARE(rs.currentRow(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE ITEMOID = 1")), QStringLiteral("1"));

        // Delete with its handlers.
        log.clear();
        QVERIFY(rs.remove());
        QCOMPARE(log, (QStringList{QStringLiteral("beforeDelete"), QStringLiteral("afterDelete")}));
        QCOMPARE(rs.rowCount(), 0);
        QCOMPARE(rs.currentRow(), -1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE ITEMOID = 1")), QStringLiteral("0"));

        // The buttons could follow every change.
        QList<RecordState> seen;
        for (const auto &args : states)
            seen << args.at(0).value<RecordState>();
        QCOMPARE(seen, (QList<RecordState>{RecordState::Browse, RecordState::Insert, RecordState::Browse,
                                           RecordState::Edit, RecordState::Browse, RecordState::Edit,
                                           RecordState::Browse, RecordState::Insert, RecordState::Browse}));
    }

    void refusedPostStaysInEdit_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QString>("reason");
        QTest::newRow("duplicate key on insert") << "OID" << "dup:1" << true << "Duplicate entry";
        QTest::newRow("too long on insert") << "DOC" << QString(104, QChar(0xAC00)) << true << "Data too long";
        QTest::newRow("too long on edit") << "DOC" << QString(200, QLatin1Char('x')) << false << "Data too long";
        QTest::newRow("null into not null") << "ITEMOID" << QString() << false << "cannot be null";
    }
    void refusedPostStaysInEdit()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, inserting);
        QFETCH(QString, reason);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID = 2")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC) VALUES ('dup:1', 2, 'old')")));
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        bool afterPostCalled = false;
        rs.setAfterPost([&](RecordSet &) { afterPostCalled = true; });
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = ?"), {2}));
        if (inserting) {
            QVERIFY(rs.append());
            QVERIFY(rs.setValue(QStringLiteral("OID"), QStringLiteral("new:1")));
            QVERIFY(rs.setValue(QStringLiteral("ITEMOID"), 2));
        } else {
            QVERIFY(rs.edit());
        }
        QVERIFY(rs.setValue(column, value.isNull() ? QVariant() : QVariant(value)));
        QVERIFY(!rs.post());
        QVERIFY2(rs.lastError().contains(reason), qPrintable(rs.lastError()));
        QVERIFY(rs.lastError().startsWith(QStringLiteral("자료를 저장하지 못했습니다.")));
        QCOMPARE(rs.state(), inserting ? RecordState::Insert : RecordState::Edit);
        QCOMPARE(rs.text(column), value);
        QVERIFY(!afterPostCalled);
        // A failed post also keeps the user on the row.
        QVERIFY(!rs.first() || rs.isEditing());
        QVERIFY(rs.isEditing());
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(DOC) FROM items WHERE ITEMOID = 2")),
                 QStringLiteral("old"));
        rs.cancel();
        QCOMPARE(rs.state(), RecordState::Browse);
    }

    // A blank text in a numeric column (an emptied field, a blank list
    // item) is stored as NULL, on insert and on edit; a number typed with
    // blanks is a number; a text that is no number is refused with a
    // message before it reaches the server, and the edit stays.
    void blankNumbersAreNull_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QString>("stored"); // "<null>" for NULL, empty when refused
        QTest::newRow("empty int, insert") << "N"
                                           << "" << true << "<null>";
        QTest::newRow("empty int, edit") << "N"
                                         << "" << false << "<null>";
        QTest::newRow("blanks double, edit") << "D"
                                             << "   " << false << "<null>";
        QTest::newRow("number with blanks") << "N"
                                            << " 42 " << false << "42";
        QTest::newRow("decimal") << "D"
                                 << "2.5" << true << "2.5";
        QTest::newRow("no number, int") << "N"
                                        << "4x" << false << "";
        QTest::newRow("no number, double") << "D"
                                           << "열" << true << "";
        QTest::newRow("text column keeps empty") << "T"
                                                 << "" << false << "";
    }
    void blankNumbersAreNull()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, inserting);
        QFETCH(QString, stored);
        QVERIFY(
            m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS number_probe (OID VARCHAR(20) PRIMARY KEY, "
                                     "N INT NULL, D DOUBLE NULL, T VARCHAR(10) DEFAULT 'x')")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM number_probe")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO number_probe VALUES ('old', 5, 1.25, 'x')")));
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("number_probe"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM number_probe ORDER BY OID")));
        const QString oid = inserting ? QStringLiteral("new") : QStringLiteral("old");
        if (inserting) {
            QVERIFY(rs.append());
            QVERIFY(rs.setValue(QStringLiteral("OID"), oid));
        } else {
            QVERIFY(rs.edit());
        }
        QVERIFY(rs.setValue(column, value));
        const bool refused = stored.isEmpty() && column != QLatin1String("T");
        if (refused) {
            QVERIFY(!rs.post());
            QVERIFY2(rs.lastError().contains(column) && rs.lastError().contains(QStringLiteral("숫자")),
                     qPrintable(rs.lastError()));
            QVERIFY(rs.isEditing());
            QCOMPARE(rs.text(column), value);
            rs.cancel();
            return;
        }
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(scalar(QStringLiteral("SELECT IFNULL(%1, '<null>') FROM number_probe WHERE OID = '%2'")
                            .arg(column, oid)),
                 stored);
        // The row as stored, so that the next edit of it is no conflict.
        QVERIFY(rs.edit());
        QVERIFY(
            rs.setValue(column, column == QLatin1String("T") ? QStringLiteral("y") : QStringLiteral("7")));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
    }

    void cutToColumnWidthWhenAsked()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setCutToColumnWidth(true);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 3")));
        QVERIFY(rs.append());
        rs.setValue(QStringLiteral("OID"), QStringLiteral("cut:1"));
        rs.setValue(QStringLiteral("ITEMOID"), 3);
        rs.setValue(QStringLiteral("DOC"), QString(120, QChar(0xD55C)));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(rs.text(QStringLiteral("DOC")), QString(103, QChar(0xD55C)));
    }

    void keyCollisionRetriesWithNextKey()
    {
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC) VALUES ('261213:120000:000001', 4, 'other')")));
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        int counter = 0;
        auto key = [&counter] { return QStringLiteral("261213:120000:%1").arg(++counter, 6, 10, QLatin1Char('0')); };
        rs.setKeyMaker(key);
        rs.setNewRecordHandler([&](RecordSet &r) {
            r.setValue(QStringLiteral("OID"), key());
            r.setValue(QStringLiteral("ITEMOID"), 4);
        });
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 4")));
        QVERIFY(rs.append());
        rs.setValue(QStringLiteral("DOC"), QStringLiteral("mine"));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("261213:120000:000002"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE ITEMOID = 4")), QStringLiteral("2"));
    }

    void stampedNewRows_data()
    {
        QTest::addColumn<bool>("ownerColumns");
        QTest::newRow("owner columns") << true;
        QTest::newRow("no owner columns") << false;
    }
    void stampedNewRows()
    {
        QFETCH(bool, ownerColumns);
        quorvic::Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)));
        quorvic::SessionUser user;
        user.USERID = QStringLiteral("kim1");
        user.OFFICEID = QStringLiteral("off'1");
        user.NAME = QStringLiteral("김철수");
        user.ownerName = QStringLiteral("김철수");
        user.SOSOCK = QStringLiteral("상담팀");
        quorvic::OidText oid(41);
        // Another workstation already used the next key of this second.
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM addr WHERE OID LIKE '261213:090807:%'")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME) VALUES ('261213:090807:000042', 'x')")));
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("addr"));
        rs.setKeyColumn(QStringLiteral("ID"));
        rs.setNewRecordHandler([&](RecordSet &r) { quorvic::stamp_new_row(r, oid, user, ownerColumns); });
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM addr WHERE 1 = 0")));
        QVERIFY(rs.append());
        rs.setValue(QStringLiteral("NAME"), QStringLiteral("새 회원"));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        quorvic::Clock::clearOverride();
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("261213:090807:000043"));
        QCOMPARE(rs.text(QStringLiteral("USERID")), QStringLiteral("kim1"));
        QCOMPARE(rs.text(QStringLiteral("OFFICEID")), QStringLiteral("off'1"));
        QCOMPARE(rs.text(QStringLiteral("WDATE")), QStringLiteral("2026-12-13"));
        QCOMPARE(rs.text(QStringLiteral("EDATE")), QStringLiteral("2026-12-13"));
        QCOMPARE(rs.text(QStringLiteral("DDNAME")), ownerColumns ? QStringLiteral("김철수") : QString());
        QCOMPARE(rs.text(QStringLiteral("SOSOCK")), ownerColumns ? QStringLiteral("상담팀") : QString());
    }

    void numberKeyFromTheServer()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("addr"));
        rs.setKeyColumn(QStringLiteral("ID"));
        QVERIFY(rs.open(QStringLiteral("SELECT ID, OID, NAME, SELEC FROM addr ORDER BY ID")));
        QVERIFY(rs.append());
        rs.setValue(QStringLiteral("OID"), QStringLiteral("261213:120000:100000"));
        rs.setValue(QStringLiteral("NAME"), QStringLiteral("홍길동"));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        const int id = rs.value(QStringLiteral("ID")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(rs.text(QStringLiteral("SELEC")), QString()); // the default came back
        QVERIFY(rs.edit());
        rs.setValue(QStringLiteral("NAME"), QStringLiteral("임꺽정"));
        QVERIFY(rs.post());
        QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM addr WHERE ID = %1").arg(id)), QStringLiteral("임꺽정"));
    }

    void leavingARow()
    {
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES "
                                         "('l:1', 5, 'a', 1), ('l:2', 5, 'b', 2), ('l:3', 5, 'c', 3)")));
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setNewRecordHandler([](RecordSet &r) {
            r.setValue(QStringLiteral("OID"), QStringLiteral("l:new"));
            r.setValue(QStringLiteral("ITEMOID"), 5);
        });
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 5 ORDER BY SORTNO")));
        QCOMPARE(rs.rowCount(), 3);
        QVERIFY(rs.bof());
        // An edited row is posted when the user moves on.
        QVERIFY(rs.edit());
        rs.setValue(QStringLiteral("DOC"), QStringLiteral("a2"));
        QVERIFY(rs.next());
        QCOMPARE(rs.state(), RecordState::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'l:1'")), QStringLiteral("a2"));
        // An untouched new row is dropped.
        QVERIFY(rs.insert());
        QCOMPARE(rs.rowCount(), 4);
        QCOMPARE(rs.currentRow(), 1);
        QVERIFY(rs.setCurrentRow(3));
        QCOMPARE(rs.rowCount(), 3);
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("l:3"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID = 'l:new'")), QStringLiteral("0"));
        // A row the server refuses keeps the user on it.
        QVERIFY(rs.edit());
        rs.setValue(QStringLiteral("DOC"), QString(300, QLatin1Char('z')));
        QVERIFY(!rs.prior());
        QCOMPARE(rs.currentRow(), 2);
        QVERIFY(rs.isEditing());
        rs.cancel();
        // bof/eof as the windows test them.
        QVERIFY(!rs.next());
        QVERIFY(rs.eof());
        QVERIFY(rs.first());
        QVERIFY(rs.bof());
        QVERIFY(!rs.prior());
        QVERIFY(rs.bof());
        QVERIFY(rs.locate(QStringLiteral("DOC"), QStringLiteral("b")));
        QCOMPARE(rs.currentRow(), 1);
        QVERIFY(!rs.bof() && !rs.eof());
    }

    // Users with and without the rights, with the scope of all rows, their
    // own rows or their team's, try every write of the record set on a set
    // that shows every row (as if the window had forgotten the scope).
    void rightsAndScopeOnEveryWrite_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("writeOk");
        QTest::addColumn<int>("deleteOk");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("row"); // mine: DDNAME 나/SOSOCK 1팀; other: 남/2팀
        QTest::addColumn<bool>("allowed");
        struct User { const char *name; int mode, w, d; };
        const User users[] = {{"all rights", 0, 1, 1}, {"no WRITEOK", 0, 0, 1}, {"no DELETEOK", 0, 1, 0},
                              {"own rows", 1, 1, 1}, {"team rows", 2, 1, 1}, {"own rows, read only", 1, 0, 0}};
        for (const User &u : users) {
            for (const char *action : {"edit", "append", "delete"}) {
                for (const char *row : {"mine", "other"}) {
                    const QByteArray a(action);
                    const bool inScope = u.mode == 0 || QByteArray(row) == "mine";
                    bool allowed = a == "delete" ? (u.d == 1 && inScope) : (u.w == 1 && (a == "append" || inScope));
                    if (a == "append" && QByteArray(row) == "other")
                        continue;
                    QTest::addRow("%s: %s %s", u.name, action, row)
                        << u.mode << u.w << u.d << QString::fromLatin1(action) << QString::fromLatin1(row) << allowed;
                }
            }
        }
    }
    void rightsAndScopeOnEveryWrite()
    {
        QFETCH(int, mode);
        QFETCH(int, writeOk);
        QFETCH(int, deleteOk);
        QFETCH(QString, action);
        QFETCH(QString, row);
        QFETCH(bool, allowed);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID = 20")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO, DDNAME, SOSOCK) VALUES "
                                         "('r:mine', 20, 'mine', 1, '나', '1팀'), ('r:other', 20, 'other', 2, '남', '2팀')")));
        quorvic::SessionUser user;
        user.AccessMode = mode;
        user.NAME = QStringLiteral("나");
        user.SOSOCK = QStringLiteral("1팀");
        user.WRITEOK = writeOk;
        user.DELETEOK = deleteOk;
        RecordSet rs(m_db.db());
        rs.setTable(QStringLiteral("items"));
        quorvic::set_update_options(&rs, user);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 20 ORDER BY SORTNO")));
        QVERIFY(rs.locate(QStringLiteral("DOC"), row));
        bool done = false;
        if (action == QLatin1String("edit")) {
            done = rs.edit() && rs.setValue(QStringLiteral("DOC"), QStringLiteral("바뀜")) && rs.post();
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE DOC = '바뀜'")),
                     allowed ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (action == QLatin1String("append")) {
            done = rs.append() && rs.setValue(QStringLiteral("OID"), QStringLiteral("r:new"))
                   && rs.setValue(QStringLiteral("ITEMOID"), 20) && rs.setValue(QStringLiteral("DOC"), QStringLiteral("새"))
                   && rs.post();
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID = 'r:new'")),
                     allowed ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            done = rs.remove();
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE ITEMOID = 20 AND DOC = '%1'").arg(row)),
                     allowed ? QStringLiteral("0") : QStringLiteral("1"));
        }
        QCOMPARE(done, allowed);
        if (!done) {
            QVERIFY(!rs.lastError().isEmpty());
            rs.cancel();
        }
        // The other owner's row is touched only by a write allowed on it.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE ITEMOID = 20 AND DDNAME = '남' AND DOC = 'other'")),
                 QStringLiteral("%1").arg(row == QLatin1String("other") && allowed ? 0 : 1));
        // A set made read-only while a row is being edited posts nothing.
        if (writeOk == 1 && mode == 0 && action == QLatin1String("edit")) {
            QVERIFY(rs.edit());
            QVERIFY(rs.setValue(QStringLiteral("DOC"), QStringLiteral("늦게")));
            rs.setReadOnly(true);
            QVERIFY(!rs.post());
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE DOC = '늦게'")), QStringLiteral("0"));
        }
    }

    // Two workstations edit one row: the second post fails with the message,
    // the row keeps the first's value and the set shows it as it now stands.
    void concurrentEditsNeverOverwrite()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID = 21")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO, EXT1DOC) VALUES "
                                         "('w:1', 21, '처음', 1, NULL), ('w:2', 21, '둘', 2, ''), ('w:3', 21, '셋', 3, '')")));
        QSqlDatabase other = m_db.openExtraConnection(QStringLiteral("second_workstation"));
        QVERIFY(other.isOpen());
        {
            RecordSet first(m_db.db());
            first.allowWritesWithoutUserScope();
            RecordSet second(other);
            second.allowWritesWithoutUserScope();
            for (RecordSet *rs : {&first, &second}) {
                rs->setTable(QStringLiteral("items"));
                QVERIFY(rs->open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 21 ORDER BY SORTNO")));
            }
            QVERIFY(first.edit() && first.setValue(QStringLiteral("DOC"), QStringLiteral("첫째 것")));
            QVERIFY(second.edit() && second.setValue(QStringLiteral("DOC"), QStringLiteral("둘째 것")));
            QVERIFY(first.post());
            QSignalSpy changed(&second, &RecordSet::rowChanged);
            QVERIFY(!second.post());
            QCOMPARE(second.lastConflict(), WriteConflict::Changed);
            QVERIFY2(second.lastError().contains(QStringLiteral("다른 사용자가 이 자료를 먼저 수정")), qPrintable(second.lastError()));
            QCOMPARE(second.state(), RecordState::Browse);
            QCOMPARE(second.text(QStringLiteral("DOC")), QStringLiteral("첫째 것"));
            QVERIFY(!changed.isEmpty());
            QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'w:1'")), QStringLiteral("첫째 것"));
            // Offered again as it stands, the row takes the second edit.
            QVERIFY(second.edit() && second.setValue(QStringLiteral("DOC"), QStringLiteral("둘째 것")));
            QVERIFY2(second.post(), qPrintable(second.lastError()));
            QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'w:1'")), QStringLiteral("둘째 것"));

            // Changes to other columns of the row don't collide; a NULL read
            // compares as empty; a value the row holds already is no conflict.
            QVERIFY(first.refresh());
            QVERIFY(first.edit() && first.setValue(QStringLiteral("SORTNO"), 7));
            QVERIFY(second.edit() && second.setValue(QStringLiteral("EXT1DOC"), QStringLiteral("메모")));
            QVERIFY2(first.post(), qPrintable(first.lastError()));
            QVERIFY2(second.post(), qPrintable(second.lastError()));
            QCOMPARE(scalar(QStringLiteral("SELECT CONCAT(SORTNO, '/', DOC, '/', EXT1DOC) FROM items WHERE OID = 'w:1'")),
                     QStringLiteral("7/둘째 것/메모"));
            QVERIFY(second.edit() && second.setValue(QStringLiteral("DOC"), QStringLiteral("둘째 것")));
            QVERIFY2(second.post(), qPrintable(second.lastError()));

            // Deleted by the other workstation: the post fails and the row
            // leaves the set; so does a delete of a row already gone.
            QVERIFY(second.locate(QStringLiteral("OID"), QStringLiteral("w:2")));
            QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE OID IN ('w:2', 'w:3')")));
            QVERIFY(second.edit() && second.setValue(QStringLiteral("DOC"), QStringLiteral("없는 것")));
            QVERIFY(!second.post());
            QCOMPARE(second.lastConflict(), WriteConflict::Gone);
            QVERIFY(second.lastError().contains(QStringLiteral("삭제")));
            QCOMPARE(second.state(), RecordState::Browse);
            QCOMPARE(second.rowCount(), 2);
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE OID = 'w:2'")), QStringLiteral("0"));
            QVERIFY(second.locate(QStringLiteral("OID"), QStringLiteral("w:3")));
            QVERIFY(!second.remove());
            QCOMPARE(second.lastConflict(), WriteConflict::Gone);
            QVERIFY(second.lastError().contains(QStringLiteral("이미 다른 사용자가 삭제한")));
            QCOMPARE(second.rowCount(), 1);
        }
        other.close();
    }

    // Another workstation's change that the column's collation takes for no
    // change (case, trailing blanks, a letter's accent) is still a change:
    // the post fails instead of overwriting it unseen.
    void conflictComparesBytes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("changedTo");
        QTest::newRow("case") << QStringLiteral("Kim") << QStringLiteral("KIM");
        QTest::newRow("trailing blank added") << QStringLiteral("Kim") << QStringLiteral("Kim ");
        QTest::newRow("trailing blank removed") << QStringLiteral("Kim  ") << QStringLiteral("Kim");
        QTest::newRow("accent") << QStringLiteral("Lee") << QStringLiteral("Lée");
        QTest::newRow("from empty to blank") << QString() << QStringLiteral(" ");
    }

    void conflictComparesBytes()
    {
        QFETCH(QString, read);
        QFETCH(QString, changedTo);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID = 22")));
        QSqlQuery put(m_db.db());
        QVERIFY(put.prepare(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('b:1', 22, ?, 1)")));
        put.addBindValue(read.isNull() ? QStringLiteral("") : read);
        QVERIFY(put.exec());
        {
            QSqlDatabase other = m_db.openExtraConnection(QStringLiteral("byte_workstation"));
            QVERIFY(other.isOpen());
            RecordSet rs(m_db.db());
            rs.allowWritesWithoutUserScope();
            rs.setTable(QStringLiteral("items"));
            QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 22")));
            QSqlQuery change(other);
            QVERIFY(change.prepare(QStringLiteral("UPDATE items SET DOC = ? WHERE OID = 'b:1'")));
            change.addBindValue(changedTo);
            QVERIFY(change.exec());
            QCOMPARE(change.numRowsAffected(), 1);

            QVERIFY(rs.edit() && rs.setValue(QStringLiteral("DOC"), QStringLiteral("mine")));
            QVERIFY(!rs.post());
            QCOMPARE(rs.lastConflict(), WriteConflict::Changed);
            QCOMPARE(rs.text(QStringLiteral("DOC")), changedTo);
            QCOMPARE(scalar(QStringLiteral("SELECT HEX(DOC) FROM items WHERE OID = 'b:1'")),
                     QString::fromLatin1(changedTo.toUtf8().toHex().toUpper()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("byte_workstation"));
    }

    // Twenty processes increment one counter through the record set: the
    // count is right for every post reported done, and every other post was
    // reported failed.
    void twentyWorkstationsCountRight()
    {
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE OID = 'counter'")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('counter', 22, 'n', 0)")));
        const int workers = 20, rounds = 10;
        QList<QProcess *> procs;
        for (int i = 0; i < workers; ++i) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--increment-worker"), m_db.name(), QString::number(rounds)});
            procs << p;
        }
        int ok = 0, failed = 0, silent = 0;
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(240000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            QVERIFY2(p->exitCode() == 0, qPrintable(out + QString::fromUtf8(p->readAllStandardError())));
            const QStringList w = out.split(QLatin1Char(' '));
            QCOMPARE(w.size(), 6);
            ok += w.at(1).toInt();
            failed += w.at(3).toInt();
            silent += w.at(5).toInt();
            delete p;
        }
        QCOMPARE(ok + failed, workers * rounds);
        QCOMPARE(silent, 0);
        QCOMPARE(scalar(QStringLiteral("SELECT SORTNO FROM items WHERE OID = 'counter'")), QString::number(ok));
        qInfo("%d of %d increments posted, %d reported as conflicts", ok, workers * rounds, failed);
    }

    // A set that a window never gave its user's rights and scope writes
    // nothing: every edit, insert, post and delete is refused with a
    // reason, and the grid shows it read-only. Once given, the same writes go.
    void noWritesBeforeTheUsersScope_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("action");
        for (const char *action : {"edit", "append", "delete"}) {
            QTest::addRow("not given: %s", action) << false << QString::fromLatin1(action);
            QTest::addRow("given: %s", action) << true << QString::fromLatin1(action);
        }
    }
    void noWritesBeforeTheUsersScope()
    {
        QFETCH(bool, given);
        QFETCH(QString, action);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE ITEMOID = 21")));
        QVERIFY(m_db.exec(
            QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('g:1', 21, 'one', 1)")));
        RecordSet rs(m_db.db());
        rs.setTable(QStringLiteral("items"));
        if (given) {
            quorvic::SessionUser user;
            user.WRITEOK = user.DELETEOK = 1;
            quorvic::set_update_options(&rs, user);
        }
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 21 ORDER BY SORTNO")));
        QCOMPARE(rs.isReadOnly(), !given);
        bool done = false;
        if (action == QLatin1String("edit"))
            done = rs.edit() && rs.setValue(QStringLiteral("DOC"), QStringLiteral("바뀜")) && rs.post();
        else if (action == QLatin1String("append"))
            done = rs.append() && rs.setValue(QStringLiteral("OID"), QStringLiteral("g:2"))
                   && rs.setValue(QStringLiteral("ITEMOID"), 21) && rs.post();
        else
            done = rs.remove();
        QCOMPARE(done, given);
        if (!given)
            QVERIFY(!rs.lastError().isEmpty());
        QCOMPARE(scalar(QStringLiteral(
                     "SELECT GROUP_CONCAT(CONCAT(OID, DOC) ORDER BY OID) FROM items WHERE ITEMOID = 21")),
                 !given ? QStringLiteral("g:1one")
                 : action == QLatin1String("edit")   ? QStringLiteral("g:1바뀜")
                 : action == QLatin1String("append") ? QStringLiteral("g:1one,g:2")
                                                     : QString());
    }

    void readOnlyAndRights()
    {
        RecordSet rs(m_db.db());
        rs.setTable(QStringLiteral("items"));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 5 ORDER BY SORTNO")));
        quorvic::SessionUser noRights;
        noRights.WRITEOK = 0;
        noRights.DELETEOK = 0;
        quorvic::set_update_options(&rs, noRights);
        QVERIFY(!rs.append());
        QVERIFY(!rs.lastError().isEmpty());
        QVERIFY(!rs.remove());
        QCOMPARE(rs.rowCount(), 3);
        rs.setReadOnly(true);
        QVERIFY(!rs.edit());
        QVERIFY(!rs.setValue(QStringLiteral("DOC"), QStringLiteral("x")));
    }

    void badStatementIsReported()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        QVERIFY(!rs.open(QStringLiteral("SELECT * FROM no_such_table")));
        QVERIFY(rs.lastError().startsWith(QStringLiteral("자료를 읽지 못했습니다.")));
        QVERIFY(rs.lastError().contains(QStringLiteral("no_such_table")));
        QCOMPARE(rs.state(), RecordState::Inactive);
    }

    // A keyed result of 10,000 rows read 50 at a time with at most 200
    // rows held: every operation works on rows far from the first page.
    void largeResultInAWindow()
    {
        fillItems(7, 10000);
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(50);
        rs.setCacheRows(200);
        QSignalSpy counted(&rs, &RecordSet::countKnown);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? ORDER BY SORTNO"), {7}));
        const int doc = rs.fieldIndex(QStringLiteral("DOC"));
        const int sortNo = rs.fieldIndex(QStringLiteral("SORTNO"));
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값1"));

        // Jump to the end and back: the rows there, not every row before.
        // The move waits for the count (not for the keys) and keeps the
        // window going meanwhile.
        QVERIFY(rs.last());
        QTRY_COMPARE(rs.currentRow(), 9999);
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted.first().first().toInt(), 10000);
        QVERIFY(rs.isWindowed());
        QCOMPARE(rs.currentRow(), 9999);
        QVERIFY(rs.eof());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값10000"));
        QVERIFY(rs.heldRowCount() <= 250);
        QVERIFY(rs.first());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값1"));
        // Rows in the middle come with the keys.
        QTRY_VERIFY(!rs.areKeysPending());
        QCOMPARE(counted.size(), 1);
        QCOMPARE(rs.value(4321, doc).toString(), QStringLiteral("값4322"));

        // Edit and post a row at 9,000.
        QVERIFY(rs.setCurrentRow(8999));
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue(QStringLiteral("DOC"), QStringLiteral("고친 '9000'")));
        QVERIFY(rs.first()); // leaving the row posts it
        QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = 'c7:00009000'")),
                 QStringLiteral("고친 '9000'"));
        QCOMPARE(rs.value(8999, doc).toString(), QStringLiteral("고친 '9000'"));

        // Insert and delete at the edge of a page.
        QVERIFY(rs.setCurrentRow(5000));
        QVERIFY(rs.insert());
        QCOMPARE(rs.currentRow(), 5000);
        QCOMPARE(rs.rowCount(), 10001);
        rs.setValue(QStringLiteral("OID"), QStringLiteral("c7:edge"));
        rs.setValue(QStringLiteral("ITEMOID"), 7);
        rs.setValue(QStringLiteral("DOC"), QStringLiteral("새 행"));
        rs.setValue(QStringLiteral("SORTNO"), 5000);
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(rs.rowKey(5000), QStringLiteral("c7:edge"));
        QVERIFY(rs.setCurrentRow(9000)); // the new row's page may be dropped
        QVERIFY(rs.setCurrentRow(0));
        QCOMPARE(rs.value(5000, doc).toString(), QStringLiteral("새 행"));
        QCOMPARE(rs.value(4999, doc).toString(), QStringLiteral("값5000"));
        QCOMPARE(rs.value(5001, doc).toString(), QStringLiteral("값5001"));
        QVERIFY(rs.setCurrentRow(5000));
        QVERIFY(rs.remove());
        QCOMPARE(rs.rowCount(), 10000);
        QCOMPARE(rs.currentRow(), 5000);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값5001"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE ITEMOID = 7")), QStringLiteral("10000"));
        QVERIFY(rs.setCurrentRow(4999));
        QVERIFY(rs.remove()); // the last row of a page
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값5001"));
        QCOMPARE(rs.value(4998, doc).toString(), QStringLiteral("값4999"));

        // Marks by key survive the cache dropping their rows.
        rs.setMarked(10, true);
        rs.setMarked(6000, true);
        rs.setMarked(9990, true);
        for (int r = 0; r < rs.rowCount(); r += 400)
            QVERIFY(!rs.value(r, doc).toString().isEmpty());
        QVERIFY(rs.heldRowCount() <= 250);
        QCOMPARE(rs.markedRows(), (QList<int>{10, 6000, 9990}));
        QVERIFY(rs.isMarked(6000) && !rs.isMarked(6001));

        // Another workstation changes a far row and deletes one before it;
        // refresh stays on the same row by key, marks follow their rows.
        const QString otherName = QStringLiteral("rs_other");
        {
            QSqlDatabase other = m_db.openExtraConnection(otherName);
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("UPDATE items SET DOC = '다른 곳' WHERE OID = 'c7:00007002'")));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM items WHERE OID = 'c7:00000100'")));
        }
        QSqlDatabase::removeDatabase(otherName);
        QVERIFY(rs.setCurrentRow(7000));
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("c7:00007002"));
        QVERIFY(rs.refresh());
        // The rows stay in place, read again, until the new keys are in.
        QCOMPARE(rs.currentRow(), 7000);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("다른 곳"));
        QTRY_COMPARE(rs.currentRow(), 6999);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("다른 곳"));
        QCOMPARE(rs.rowCount(), 9998);
        QCOMPARE(rs.markedRows(), (QList<int>{10, 5999, 9989}));

        // Locate far away, exactly.
        QVERIFY(rs.first());
        QVERIFY(rs.locate(QStringLiteral("DOC"), QStringLiteral("값9500")));
        QCOMPARE(rs.currentRow(), 9497);
        QVERIFY(!rs.locate(QStringLiteral("DOC"), QStringLiteral("값9500 ")));
        QCOMPARE(rs.currentRow(), 9497);

        // A bookmark restored after walking the whole set in order.
        QVERIFY(rs.setCurrentRow(1234));
        const QString mark = rs.bookmark();
        int walked = 0;
        int previous = -1;
        for (bool more = rs.first(); more; more = rs.next()) {
            const int n = rs.value(sortNo).toInt();
            QVERIFY(n > previous);
            previous = n;
            ++walked;
        }
        QCOMPARE(walked, 9998);
        QVERIFY(rs.eof());
        QVERIFY(rs.heldRowCount() <= 250);
        QVERIFY(rs.gotoBookmark(mark));
        QCOMPARE(rs.currentRow(), 1234);
        QCOMPARE(rs.bookmark(), mark);
        // A bookmark of a row that is gone leaves the current row alone.
        QVERIFY(rs.setCurrentRow(49));
        const QString goneMark = rs.bookmark();
        QCOMPARE(goneMark, QStringLiteral("c7:00000050"));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE OID = 'c7:00000050'")));
        QVERIFY(rs.refresh());
        QTRY_VERIFY(!rs.areKeysPending());
        QCOMPARE(rs.currentRow(), 49);
        QVERIFY(rs.setCurrentRow(300));
        QVERIFY(!rs.gotoBookmark(goneMark));
        QCOMPARE(rs.currentRow(), 300);
    }

    // Which statements are read by key, and that each reads the right rows
    // far from its first page.
    void statementKinds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("windowed");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("lastDoc");
        QTest::newRow("plain") << "SELECT * FROM items WHERE ITEMOID = 8 ORDER BY SORTNO DESC" << "OID" << true
                               << 3000 << "값1";
        QTest::newRow("quoted keywords") << "select OID, DOC from items where ITEMOID = 8 and DOC <> 'x ORDER BY y' "
                                            "and DOC not like '%;%' order by `SORTNO`;"
                                         << "OID" << true << 3000 << "값3000";
        QTest::newRow("join with alias")
            << "SELECT i.OID, i.DOC, u.NAME FROM items AS i LEFT JOIN userinfo u ON u.USERID = i.USERID "
               "WHERE i.ITEMOID = 8 ORDER BY i.SORTNO"
            << "OID" << true << 3000 << "값3000";
        QTest::newRow("join repeating the key")
            << "SELECT i.OID, i.DOC FROM items i JOIN seq_1_to_2 s WHERE i.ITEMOID = 8 ORDER BY i.SORTNO, s.seq"
            << "OID" << false << 3000 << "값3000"; // held, each key once
        QTest::newRow("group by") << "SELECT DOC, COUNT(*) AS n FROM items WHERE ITEMOID = 8 GROUP BY DOC ORDER BY DOC"
                                  << "DOC" << false << 3000 << "값999";
        QTest::newRow("own limit") << "SELECT * FROM items WHERE ITEMOID = 8 ORDER BY SORTNO LIMIT 2500"
                                   << "OID" << false << 2500 << "값2500";
        QTest::newRow("order by position") << "SELECT OID, DOC, SORTNO FROM items WHERE ITEMOID = 8 ORDER BY 3 DESC"
                                           << "OID" << false << 3000 << "값1";
        QTest::newRow("no key column") << "SELECT DOC, SORTNO FROM items WHERE ITEMOID = 8 ORDER BY SORTNO" << "OID"
                                       << false << 3000 << "값3000";
    }
    void statementKinds()
    {
        QFETCH(QString, sql);
        QFETCH(QString, key);
        QFETCH(bool, windowed);
        QFETCH(int, rows);
        QFETCH(QString, lastDoc);
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE ITEMOID = 8")) == QLatin1String("0"))
            fillItems(8, 3000);
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setKeyColumn(key);
        rs.setPageSize(100);
        rs.setCacheRows(300);
        QVERIFY2(rs.open(sql), qPrintable(rs.lastError()));
        QVERIFY(rs.last());
        QTRY_COMPARE(rs.currentRow(), rows - 1);
        QCOMPARE(rs.isWindowed(), windowed);
        QCOMPARE(rs.rowCount(), rows);
        QCOMPARE(rs.text(QStringLiteral("DOC")), lastDoc);
        QCOMPARE(rs.totalCount(), rows);
        QVERIFY(rs.setCurrentRow(rows / 2));
        const QString middle = rs.bookmark();
        QVERIFY(rs.first());
        QVERIFY(rs.gotoBookmark(middle));
        QCOMPARE(rs.currentRow(), rows / 2);
        if (windowed)
            QVERIFY(rs.heldRowCount() <= 400);
    }

    void firstPageReadAside()
    {
        // Read on a connection of its own on a thread of its own: open()
        // answers at once with the set open and empty, the rows come with a
        // reset; an open meanwhile replaces the one under way, a close ends
        // it without waiting for the server.
        fillItems(9, 3);
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setReadFirstPageAside(true);
        QSignalSpy resets(&rs, &RecordSet::resetDone);
        const QString slow = QStringLiteral("SELECT i.*, SLEEP(%1) AS pause FROM items i WHERE ITEMOID = ? ORDER BY SORTNO");
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(rs.open(slow.arg(QStringLiteral("0.3")), {9}), qPrintable(rs.lastError()));
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(rs.isOpen());
        QVERIFY(rs.isReadingFirstPage());
        QCOMPARE(rs.rowCount(), 0);
        QVERIFY(!rs.isCountKnown());
        QVERIFY(!rs.append()); // no row to add to a result not read yet
        QTRY_VERIFY(!rs.isReadingFirstPage());
        QCOMPARE(rs.rowCount(), 3);
        QVERIFY(rs.isCountKnown());
        QCOMPARE(rs.currentRow(), 0);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값1"));
        QVERIFY(rs.last());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값3"));

        // Replaced by a later open before its rows came: only the later
        // one's rows show.
        QVERIFY(rs.open(slow.arg(QStringLiteral("60")), {9}));
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? ORDER BY SORTNO DESC"), {9}));
        QTRY_VERIFY(!rs.isReadingFirstPage());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값3"));

        // Closed while its page is read: at once, and the server is told.
        QVERIFY(rs.open(slow.arg(QStringLiteral("60")), {9}));
        clock.restart();
        rs.close();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!rs.isOpen());
        QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                           "WHERE INFO LIKE '%SLEEP(60)%' AND ID <> CONNECTION_ID()")),
                     QStringLiteral("0"));

        // A first page that can't be read: the set closes and says why; a
        // refresh tries the statement again.
        QSignalSpy failed(&rs, &RecordSet::readFailed);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items_later WHERE ITEMOID = ?"), {9}));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!rs.isOpen());
        QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("자료를 읽지 못했습니다.")),
                 qPrintable(failed.at(0).at(0).toString()));
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE items_later LIKE items")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items_later SELECT * FROM items WHERE ITEMOID = 9")));
        QVERIFY(rs.refresh());
        QTRY_COMPARE(rs.rowCount(), 3);
        QVERIFY(m_db.exec(QStringLiteral("DROP TABLE items_later")));

        // fetchAll() waits for a first page that can't be read and says so,
        // also when asked again of the set that closed.
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items_gone WHERE ITEMOID = ?"), {9}));
        QVERIFY(!rs.fetchAll());
        QVERIFY(!rs.isOpen());
        QVERIFY(rs.lastError().startsWith(QStringLiteral("자료를 읽지 못했습니다.")));
        QVERIFY(!rs.fetchAll());
    }

    // A set whose open failed (here: its table didn't exist yet) opens the
    // same statement again on refresh, instead of repeating the old error.
    void refreshOpensAFailedStatementAgain()
    {
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items_soon"));
        QVERIFY(!rs.open(QStringLiteral("SELECT * FROM items_soon WHERE ITEMOID = ?"), {5}));
        QVERIFY(!rs.isOpen());
        QVERIFY(m_db.exec(QStringLiteral("CREATE TABLE items_soon LIKE items")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO items_soon (OID, ITEMOID, DOC) VALUES ('soon', 5, '곧')")));
        QVERIFY2(rs.refresh(), qPrintable(rs.lastError()));
        QCOMPARE(rs.rowCount(), 1);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("곧"));
        // Closed on purpose, it stays closed.
        rs.close();
        QVERIFY(!rs.refresh());
        QVERIFY(m_db.exec(QStringLiteral("DROP TABLE items_soon")));
    }

    // An edit stays on its row by key while a refresh's keys come in (only
    // the key read sleeps): the row another workstation deleted meanwhile is
    // refused as deleted and no other row takes the edit; a row that moved
    // (another row sorted in before it) takes the edit where it now stands.
    void editStaysOnItsRow_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted elsewhere") << true;
        QTest::newRow("moved by a new row") << false;
    }
    void editStaysOnItsRow()
    {
        QFETCH(bool, deleted);
        const int category = deleted ? 61 : 62;
        fillItems(category, 1000);
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(100);
        const QString own = scalar(QStringLiteral("SELECT CONNECTION_ID()"));
        const QString sql = QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? AND (CONNECTION_ID() = ? OR "
                                           "SLEEP(0.002) = 0) ORDER BY SORTNO");
        QVERIFY2(rs.open(sql, {category, own}), qPrintable(rs.lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 30000);
        QVERIFY(rs.setCurrentRow(5));
        const QString key = rs.bookmark();
        QCOMPARE(key, QStringLiteral("c%1:00000006").arg(category));

        QSqlDatabase second = m_db.openExtraConnection(QStringLiteral("second"));
        {
            QSqlQuery q(second);
            if (deleted)
                QVERIFY(q.exec(QStringLiteral("DELETE FROM items WHERE OID = '%1'").arg(key)));
            else
                QVERIFY(q.exec(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('new%1', %1, "
                                              "'새 줄', 0)")
                                   .arg(category)));
        }
        QVERIFY(rs.refresh());
        QVERIFY(rs.areKeysPending());
        if (deleted) {
            // The row reads as gone: there is nothing of it to edit, and the
            // keys that come leave no other row under the edit.
            QVERIFY(!rs.edit());
            QVERIFY2(rs.lastError().contains(QStringLiteral("삭제")), qPrintable(rs.lastError()));
            QVERIFY(!rs.isEditing());
            QVERIFY(!rs.setValue(QStringLiteral("DOC"), QStringLiteral("고친 값")));
            QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 30000);
            QVERIFY(!rs.post() || !rs.isModified());
        } else {
            QVERIFY(rs.edit());
            QVERIFY(rs.setValue(QStringLiteral("DOC"), QStringLiteral("고친 값")));
            QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 30000);
            QCOMPARE(rs.bookmark(), key);
            QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("고친 값"));
            QVERIFY2(rs.post(), qPrintable(rs.lastError()));
            QCOMPARE(rs.currentRow(), 6);
            QCOMPARE(scalar(QStringLiteral("SELECT DOC FROM items WHERE OID = '%1'").arg(key)),
                     QStringLiteral("고친 값"));
        }
        // No other row took the edit.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE DOC = '고친 값' AND OID <> '%1'").arg(key)),
                 QStringLiteral("0"));
        second.close();
        second = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("second"));
    }

    // The keys of a long result can't be read (here: the key statement fails
    // on every connection but the set's own): the user is told, the rows read
    // stay, and the rest follows page by page on the set's own connection.
    void failedKeyReadIsTold()
    {
        fillItems(23, 500);
        QVERIFY(m_db.exec(QStringLiteral("CREATE FUNCTION fail_elsewhere() RETURNS INT NOT DETERMINISTIC "
                                         "BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no keys here'; RETURN 0; END")));
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(100);
        QSignalSpy failed(&rs, &RecordSet::readFailed);
        const QString own = scalar(QStringLiteral("SELECT CONNECTION_ID()"));
        QVERIFY2(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? AND (CONNECTION_ID() = ? OR "
                                        "fail_elsewhere() = 0) ORDER BY SORTNO"),
                         {23, own}),
                 qPrintable(rs.lastError()));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("자료를 읽지 못했습니다.")),
                 qPrintable(failed.at(0).at(0).toString()));
        QVERIFY(!rs.areKeysPending());
        QCOMPARE(rs.rowCount(), 100);
        QVERIFY(rs.canFetchMore());
        while (rs.canFetchMore())
            QVERIFY(rs.fetchMore() > 0 || !rs.canFetchMore());
        QCOMPARE(rs.rowCount(), 500);
        QCOMPARE(rs.value(499, rs.fieldIndex(QStringLiteral("DOC"))).toString(), QStringLiteral("값500"));
        QVERIFY(m_db.exec(QStringLiteral("DROP FUNCTION fail_elsewhere")));
    }

    // A row read that fails is told from the event loop (it runs inside a
    // view's paint). A search begun before it is told, or the set closed,
    // drops it: it would come after the new search, about rows the list no
    // longer shows. With its own search still shown it is told once.
    void failedRowReadToldOnlyWithItsSearch_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("told");
        QTest::newRow("same search") << 71 << "nothing" << 1;
        QTest::newRow("new search") << 72 << "search" << 0;
        QTest::newRow("closed") << 73 << "close" << 0;
    }
    void failedRowReadToldOnlyWithItsSearch()
    {
        QFETCH(int, category);
        QFETCH(QString, then);
        QFETCH(int, told);
        fillItems(category, 500);
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(100);
        const QString sql = QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? ORDER BY SORTNO");
        QVERIFY2(rs.open(sql, {category}), qPrintable(rs.lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 30000);
        QSignalSpy failed(&rs, &RecordSet::readFailed);
        // The table away for a moment: the rows read by key as a view shows
        // them can't be read.
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE items TO items_away")));
        auto back = qScopeGuard([this] { m_db.exec(QStringLiteral("RENAME TABLE items_away TO items")); });
        QVERIFY(!rs.value(300, QStringLiteral("DOC")).isValid());
        QVERIFY(rs.rowReadsFailed());
        back.dismiss();
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE items_away TO items")));
        if (then == QLatin1String("search"))
            QVERIFY2(rs.open(sql + QStringLiteral(" DESC"), {category}), qPrintable(rs.lastError()));
        else if (then == QLatin1String("close"))
            rs.close();
        QCoreApplication::sendPostedEvents(&rs, QEvent::MetaCall);
        QCOMPARE(failed.size(), told);
        if (told)
            QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("자료를 읽지 못했습니다.")),
                     qPrintable(failed.at(0).at(0).toString()));
    }

    // While the keys of a large result are still being read nothing waits
    // for them: a jump to the end shows the last rows at once; a far key is
    // not found yet instead of being waited for; a new row appended
    // meanwhile stays the last row and keeps its values when the keys come.
    // (Only the key read sleeps: the set's own connection reads at once.)
    void nothingWaitsForTheKeys()
    {
        fillItems(12, 2000);
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(100);
        const QString own = scalar(QStringLiteral("SELECT CONNECTION_ID()"));
        const QString sql = QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? AND (CONNECTION_ID() = ? OR "
                                           "SLEEP(0.0008) = 0) ORDER BY SORTNO");
        QVERIFY2(rs.open(sql, {12, own}), qPrintable(rs.lastError()));
        QCOMPARE(rs.rowCount(), 100);
        QVERIFY(rs.areKeysPending());
        QCOMPARE(rs.rowOfKey(QStringLiteral("c12:00001500")), -1);
        QCOMPARE(rs.rowOfKey(QStringLiteral("c12:00000050")), 49);
        // The end at once: the last page in the reversed order, after the
        // first; the rows between take their places with the count.
        QVERIFY(rs.last());
        QVERIFY(rs.areKeysPending());
        QVERIFY(rs.eof());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값2000"));
        QCOMPARE(rs.value(rs.currentRow() - 99, rs.fieldIndex(QStringLiteral("DOC"))).toString(),
                 QStringLiteral("값1901"));
        QCOMPARE(rs.value(99, rs.fieldIndex(QStringLiteral("DOC"))).toString(), QStringLiteral("값100"));
        QTRY_COMPARE_WITH_TIMEOUT(rs.currentRow(), 1999, 30000);
        QCOMPARE(rs.rowCount(), 2000);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값2000"));
        QCOMPARE(rs.totalCount(), 2000);
        // Near either end the rows read by their place before the keys.
        if (rs.areKeysPending()) {
            QCOMPARE(rs.value(1500, rs.fieldIndex(QStringLiteral("DOC"))).toString(), QStringLiteral("값1501"));
            QCOMPARE(rs.value(300, rs.fieldIndex(QStringLiteral("DOC"))).toString(), QStringLiteral("값301"));
        }

        // "Add" while the keys are read: the new row goes last and stays.
        QVERIFY(rs.open(sql, {12, own}));
        QVERIFY(rs.areKeysPending());
        QVERIFY(rs.append());
        const int at = rs.currentRow();
        QVERIFY(rs.setValue(QStringLiteral("OID"), QStringLiteral("c12:new")));
        QVERIFY(rs.setValue(QStringLiteral("ITEMOID"), 12));
        QVERIFY(rs.setValue(QStringLiteral("DOC"), QStringLiteral("새 줄")));
        QVERIFY(rs.setValue(QStringLiteral("SORTNO"), 99999));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QCOMPARE(rs.rowOfKey(QStringLiteral("c12:new")), at);
        QTRY_VERIFY_WITH_TIMEOUT(!rs.areKeysPending(), 30000);
        QCOMPARE(rs.rowCount(), 2001);
        QCOMPARE(rs.rowOfKey(QStringLiteral("c12:new")), 2000);
        QCOMPARE(rs.rowOfKey(QStringLiteral("c12:00001500")), 1499);
        QCOMPARE(rs.value(2000, QStringLiteral("DOC")).toString(), QStringLiteral("새 줄"));
        QCOMPARE(rs.value(1999, QStringLiteral("DOC")).toString(), QStringLiteral("값2000"));
        QCOMPARE(rs.value(1000, QStringLiteral("DOC")).toString(), QStringLiteral("값1001"));
    }

    void pagesAndRefresh()
    {
        fillItems(6, 1000);
        RecordSet rs(m_db.db());
        rs.allowWritesWithoutUserScope();
        rs.setTable(QStringLiteral("items"));
        rs.setPageSize(100);
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 6 ORDER BY SORTNO")));
        QCOMPARE(rs.rowCount(), 100);
        QVERIFY(rs.canFetchMore());
        QCOMPARE(rs.totalCount(), 1000);
        // Once the count is known every row is there, read by key.
        QTRY_COMPARE(rs.rowCount(), 1000);
        QVERIFY(rs.isWindowed());
        QVERIFY(rs.setCurrentRow(99));
        QVERIFY(rs.next());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값101"));
        // Locate finds the row wherever it is.
        QVERIFY(rs.locate(QStringLiteral("DOC"), QStringLiteral("값555")));
        QCOMPARE(rs.currentRow(), 554);
        QCOMPARE(rs.rowCount(), 1000);
        // Deleting a row does not make the next page skip one.
        QVERIFY(rs.remove());
        QVERIFY(rs.setCurrentRow(598));
        QVERIFY(rs.next());
        QVERIFY(rs.next());
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값602"));
        QCOMPARE(rs.text(QStringLiteral("DOC")), rs.value(600, rs.fieldIndex(QStringLiteral("DOC"))).toString());
        for (int r = 1; r < rs.rowCount(); ++r)
            QVERIFY(rs.value(r, rs.fieldIndex(QStringLiteral("SORTNO"))).toInt()
                    > rs.value(r - 1, rs.fieldIndex(QStringLiteral("SORTNO"))).toInt());
        // Another workstation changes the row; refresh shows it and stays.
        QVERIFY(rs.locate(QStringLiteral("DOC"), QStringLiteral("값650")));
        const int row = rs.currentRow();
        QVERIFY(m_db.exec(QStringLiteral("UPDATE items SET DOC = '고침' WHERE OID = 'c6:00000650'")));
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM items WHERE OID = 'c6:00000010'")));
        QVERIFY(rs.refresh());
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("c6:00000650"));
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("고침"));
        QTRY_COMPARE(rs.currentRow(), row - 1);
        QCOMPARE(rs.text(QStringLiteral("OID")), QStringLiteral("c6:00000650"));
        QVERIFY(rs.last());
        QCOMPARE(rs.rowCount(), 998);
        QVERIFY(!rs.canFetchMore());
        QVERIFY(rs.eof());

        // A statement with its own LIMIT is read whole.
        QVERIFY2(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = 6 ORDER BY SORTNO LIMIT 250")),
                 qPrintable(rs.lastError()));
        QCOMPARE(rs.rowCount(), 250);
        QVERIFY(!rs.canFetchMore());
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM items WHERE ITEMOID = ? ORDER BY SORTNO LIMIT 5 OFFSET ?"), {6, 10}));
        QCOMPARE(rs.rowCount(), 5);
        QCOMPARE(rs.text(QStringLiteral("DOC")), QStringLiteral("값12")); // 값10 was deleted above
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--increment-worker")
        return increment_worker(app.arguments());
    TestRecordSet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_record_set.moc"
