#include "support/screenshots.h"
#include "support/dm_fixture.h"
#include "support/thread_watch.h"
#include "data/data_module.h"
#include "shell/login_dialog.h"
#include "base/clock.h"
#include "widgets/dialogs.h"
#include "data/login.h"
#include "data/password_hash.h"
#include "data/record_set.h"
#include "base/oid_text.h"
#include "shell/server_admin_dialog.h"
#include "shell/startup.h"
#include "data/admin_reset.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

#include <sodium.h>

#include <cstring>

#include <sys/resource.h>

using namespace quorvic;
using namespace qtest;

namespace {

// The process's peak resident memory in KiB since the last peak_reset().
qint64 peak_kib()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool peak_reset()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A hash made by the program's own rounds before new hashes were made by
// libsodium, of "묵은암호pw".
const char *const kOwnRoundsHash
    = "$argon2id$v=19$m=65536,t=2,p=1$z6jqhmVe7PyRmRPI/pozJQ$E2jWZMf9NQL9AdVSJmEjzcAR3LNno74SNnBNBKThIzs";

} // namespace

// Login against the real database: hashed passwords, the legacy plain row,
// the rights read from the row, the data scope and the login dialog.
class TestLogin : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    qtest::ConnectedDataModule m_dm;

    QString storedPassword(const QString &userId)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT USERPWD FROM userinfo WHERE USERID = ?"));
        q.addBindValue(userId);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    void addUser(const QString &id, const QString &pwd, const QMap<QString, QString> &cols)
    {
        QStringList names{QStringLiteral("OID"), QStringLiteral("USERID"), QStringLiteral("USERPWD")};
        QVariantList values{QStringLiteral("oid_") + id, id, pwd};
        for (auto it = cols.begin(); it != cols.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO userinfo (%1) VALUES (%2)")
                              .arg(names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')))));
        for (const QVariant &v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
    }
    void cleanupTestCase() { m_dm.close(); }
    void init() { dialogs::reset(); }

    void quoteInjectionRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::newRow("password") << QStringLiteral("admin") << QStringLiteral("x' or 'a'='a");
        QTest::newRow("id") << QStringLiteral("x' or 'a'='a") << QStringLiteral("x' or 'a'='a");
        QTest::newRow("comment") << QStringLiteral("admin' -- ") << QStringLiteral("anything");
        QTest::newRow("backslash") << QStringLiteral("admin\\") << QStringLiteral("\\' or 1=1 #");
        QTest::newRow("empty") << QStringLiteral("admin") << QString();
    }
    void quoteInjectionRefused()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        ProgramSettings s;
        QVERIFY(!check_login(id, password, s));
        QCOMPARE(s.user.NAME, QString());
    }

    // The seeded administrator logs in with the default password once in its
    // plain form; the row then holds a salted hash, which keeps working.
    void seededAdminIsRehashed()
    {
        QCOMPARE(storedPassword(QStringLiteral("admin")), QStringLiteral("quillmop"));
        ProgramSettings s;
        QVERIFY(check_login(QStringLiteral("admin"), QStringLiteral("quillmop"), s));
        const QString stored = storedPassword(QStringLiteral("admin"));
        QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(stored));
        QVERIFY(!stored.contains(QLatin1String("quillmop")));
        QCOMPARE(s.user.USERID, QStringLiteral("admin"));
        QCOMPARE(s.user.USERPWD, QStringLiteral("quillmop"));
        QCOMPARE(s.user.NAME, QStringLiteral("관리자"));
        QCOMPARE(s.user.DUTY, 1);
        QCOMPARE(s.user.AccessMode, 0);

        ProgramSettings again;
        QVERIFY(check_login(QStringLiteral("admin"), QStringLiteral("quillmop"), again));
        QCOMPARE(storedPassword(QStringLiteral("admin")), stored); // not rehashed at every login
        QVERIFY(!check_login(QStringLiteral("admin"), QStringLiteral("quillmoq"), again));
        QVERIFY(!check_login(QStringLiteral("admin"), stored, again)); // the hash itself is no password
        QVERIFY(!check_login(QStringLiteral("Admin"), QStringLiteral("quillmop"), again)); // exact ID
    }

    // Hashes kept in the rows by earlier builds (libsodium's own, argon2id and
    // argon2i) keep verifying; a damaged or foreign text matches nothing.
    void storedHashesKeepVerifying_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("matches");
        // Made by the program's hash before its work area was its own.
        const QString kept = QStringLiteral(
            "$argon2id$v=19$m=65536,t=2,p=1$d2KLMo4v6qKlX5j3OA41UA$y8wLfM4yJu2sIsLoF6AVca79cOhzf8vckI0IhtJaLsg");
        // Each algorithm with libsodium's "interactive" costs for it (argon2i
        // takes no fewer than three passes).
        auto sodium = [](const char *password, int algorithm) {
            const bool i = algorithm == crypto_pwhash_ALG_ARGON2I13;
            char out[crypto_pwhash_STRBYTES];
            if (crypto_pwhash_str_alg(out, password, strlen(password),
                                      i ? crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                      i ? crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                      algorithm)
                != 0)
                return QString();
            return QString::fromLatin1(out);
        };
        // libsodium's "moderate" costs, the most a stored hash may have.
        auto moderate = [](const char *password, int algorithm) {
            const bool i = algorithm == crypto_pwhash_ALG_ARGON2I13;
            char out[crypto_pwhash_STRBYTES];
            if (crypto_pwhash_str_alg(
                    out, password, strlen(password),
                    i ? crypto_pwhash_argon2i_OPSLIMIT_MODERATE : crypto_pwhash_OPSLIMIT_MODERATE,
                    i ? crypto_pwhash_argon2i_MEMLIMIT_MODERATE : crypto_pwhash_MEMLIMIT_MODERATE, algorithm)
                != 0)
                return QString();
            return QString::fromLatin1(out);
        };
        QTest::newRow("kept hash") << kept << QStringLiteral("quillmop") << true;
        QTest::newRow("own rounds' hash")
            << QString::fromLatin1(kOwnRoundsHash) << QStringLiteral("묵은암호pw") << true;
        QTest::newRow("own rounds' hash, wrong password")
            << QString::fromLatin1(kOwnRoundsHash) << QStringLiteral("묵은암호pW") << false;
        QTest::newRow("libsodium argon2id moderate")
            << moderate("비밀pw12", crypto_pwhash_ALG_ARGON2ID13) << QStringLiteral("비밀pw12") << true;
        QTest::newRow("libsodium argon2i moderate")
            << moderate("pass1234", crypto_pwhash_ALG_ARGON2I13) << QStringLiteral("pass1234") << true;
        QTest::newRow("kept hash, wrong password") << kept << QStringLiteral("quillmoq") << false;
        QTest::newRow("libsodium argon2id") << sodium("비밀pw12", crypto_pwhash_ALG_ARGON2ID13)
                                            << QStringLiteral("비밀pw12") << true;
        QTest::newRow("libsodium argon2i") << sodium("pass1234", crypto_pwhash_ALG_ARGON2I13)
                                           << QStringLiteral("pass1234") << true;
        QTest::newRow("libsodium argon2i, wrong password")
            << sodium("pass1234", crypto_pwhash_ALG_ARGON2I13) << QStringLiteral("pass1235") << false;
        QString changed = kept;
        changed[changed.size() - 5] = QLatin1Char(changed.at(changed.size() - 5) == QLatin1Char('A') ? 'B' : 'A');
        QTest::newRow("hash changed") << changed << QStringLiteral("quillmop") << false;
        QTest::newRow("hash cut") << kept.chopped(4) << QStringLiteral("quillmop") << false;
        QTest::newRow("salt cut") << QString(kept).remove(QStringLiteral("d2KLMo4v")) << QStringLiteral("quillmop")
                                  << false;
        QTest::newRow("fewer passes") << QString(kept).replace(QStringLiteral("t=2"), QStringLiteral("t=1"))
                                      << QStringLiteral("quillmop") << false;
        QTest::newRow("older version") << QString(kept).replace(QStringLiteral("v=19"), QStringLiteral("v=16"))
                                       << QStringLiteral("quillmop") << false;
        QTest::newRow("text after the hash") << kept + QStringLiteral("$x") << QStringLiteral("quillmop") << false;
        QTest::newRow("argon2d") << QString(kept).replace(QStringLiteral("argon2id"), QStringLiteral("argon2d"))
                                 << QStringLiteral("quillmop") << false;
    }
    void storedHashesKeepVerifying()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QFETCH(bool, matches);
        QVERIFY(!stored.isEmpty());
        QCOMPARE(verify_password(password, stored), matches);
    }

    // A new hash (libsodium's) is salted anew each time, with the program's
    // costs, and both libsodium's check and the program's own read it.
    void newHashesReadByEitherLibrary()
    {
        const QString first = hash_password(QStringLiteral("새암호pw"));
        const QString second = hash_password(QStringLiteral("새암호pw"));
        QVERIFY2(first.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")), qPrintable(first));
        QVERIFY(first != second);
        QVERIFY(verify_password(QStringLiteral("새암호pw"), first));
        QVERIFY(!verify_password(QStringLiteral("새암호pW"), first));
        const QByteArray pw = QStringLiteral("새암호pw").toUtf8();
        QCOMPARE(crypto_pwhash_str_verify(first.toLatin1().constData(), pw.constData(), quint64(pw.size())), 0);
        QCOMPARE(crypto_pwhash_str_verify(second.toLatin1().constData(), "other", 5), -1);
    }

    // A stored hash with a cost beyond any the program or libsodium makes, or
    // a salt or hash shorter than Argon2 takes, is refused as damaged at
    // once: no work area is mapped for it and no round run, whether it is
    // checked alone or by the silent login. Today's hash with one part
    // changed; its password is the right one.
    void costsBeyondBoundsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("costs");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("hash");
        const QString salt = QStringLiteral("z6jqhmVe7PyRmRPI/pozJQ");
        const QString hash = QStringLiteral("E2jWZMf9NQL9AdVSJmEjzcAR3LNno74SNnBNBKThIzs");
        QTest::newRow("memory just over 256 MiB") << "m=262145,t=1,p=1" << salt << hash;
        QTest::newRow("memory 1 GiB") << "m=1048576,t=1,p=1" << salt << hash;
        QTest::newRow("memory 2^32-1 KiB") << "m=4294967295,t=1,p=1" << salt << hash;
        QTest::newRow("17 passes") << "m=65536,t=17,p=1" << salt << hash;
        QTest::newRow("2,000,000 passes on the least memory") << "m=8,t=2000000,p=1" << salt << hash;
        QTest::newRow("17 lanes") << "m=65536,t=2,p=17" << salt << hash;
        QTest::newRow("lanes 2^32-1") << "m=65536,t=2,p=4294967295" << salt << hash;
        QTest::newRow("memory times passes over 1 GiB") << "m=262144,t=5,p=1" << salt << hash;
        QTest::newRow("salt of 7 bytes") << "m=65536,t=2,p=1"
                                         << "z6jqhmVe7A" << hash;
        QTest::newRow("hash of 15 bytes") << "m=65536,t=2,p=1" << salt << "E2jWZMf9NQL9AdVSJmEj";
    }
    void costsBeyondBoundsRefusedAtOnce()
    {
        QFETCH(QString, costs);
        QFETCH(QString, salt);
        QFETCH(QString, hash);
        const QString stored = QStringLiteral("$argon2id$v=19$%1$%2$%3").arg(costs, salt, hash);
        const QString password = QStringLiteral("묵은암호pw");
        if (!peak_reset())
            QSKIP("this kernel does not reset the peak memory");
        const qint64 before = peak_kib();
        QElapsedTimer took;
        took.start();
        QVERIFY(!verify_password(password, stored));
        const qint64 ms = took.elapsed();
        QVERIFY2(ms < kStillLimitMs, qPrintable(QStringLiteral("refused after %1 ms").arg(ms)));
        // The program's own area is 64 MiB: any area mapped and written here
        // is at least that.
        QVERIFY2(peak_kib() - before < 32 * 1024,
                 qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(peak_kib() - before)));

        // The silent login: refused as a wrong password is, the user's row
        // left as it was.
        static int n = 0;
        const QString id = QStringLiteral("bound%1").arg(++n);
        addUser(id, stored, {{QStringLiteral("NAME"), QStringLiteral("한도밖")}});
        auto closeEarly = qScopeGuard([] { close_early_password_check(30000); });
        QVERIFY(peak_reset());
        const qint64 loginBefore = peak_kib();
        begin_early_password_check(m_dm->lastConnectionParameters(), 6, id, password);
        QVERIFY(early_password_check_read(QDeadlineTimer(30000)));
        ProgramSettings s;
        QVERIFY(!check_login(id, password, s, [] {}));
        QVERIFY(!s.user.loggedIn);
        QCOMPARE(storedPassword(id), stored);
        // It makes the program's own 64 MiB area beside its read, before the
        // stored costs are known, and nothing more.
        QVERIFY2(peak_kib() - loginBefore < (64 + 32) * 1024,
                 qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(peak_kib() - loginBefore)));
    }

    // A work area made ahead of the check (as the silent login makes it
    // beside its read) serves a hash of the program's costs, and is let go
    // for one of other costs, the check making its own: the verdict is the
    // same either way.
    void preparedAreaServesOnlyItsCosts_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("matches");
        const QByteArray own(kOwnRoundsHash);
        QTest::newRow("program's costs") << own << QByteArray("묵은암호pw") << true;
        QTest::newRow("program's costs, wrong password") << own << QByteArray("묵은암호pW") << false;
        QTest::newRow("new hash") << make_password_hash("새암호pw") << QByteArray("새암호pw") << true;
        char out[crypto_pwhash_STRBYTES];
        QVERIFY(crypto_pwhash_str_alg(out, "pass1234", 8, crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE,
                                      crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2I13)
                == 0);
        QTest::newRow("smaller area (argon2i, 32 MiB)") << QByteArray(out) << QByteArray("pass1234") << true;
        QTest::newRow("beyond the bounds")
            << QByteArray(kOwnRoundsHash).replace("t=2", "t=17") << QByteArray("묵은암호pw") << false;
        QTest::newRow("no hash") << QByteArray("묵은암호pw") << QByteArray("묵은암호pw") << false;
    }
    void preparedAreaServesOnlyItsCosts()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, password);
        QFETCH(bool, matches);
        HashWorkAreaHandle area = prepare_hash_work_area();
        QVERIFY(area);
        QCOMPARE(password_matches_hash(password, stored, std::move(area)), matches);
        // Given up before its writing ended, it is let go all the same.
        prepare_hash_work_area().reset();
    }

    // The check of a password writes the hash's 64 MiB work area in a
    // handful of page faults (huge pages), not one per 4 KiB page (16384):
    // on a virtual machine that shadows the page tables those faults cost
    // more than the hash itself, and the silent login waits for them. The
    // faults of the whole process count: the area is written by threads
    // beside the one that checks.
    void hashWorkAreaOnHugePages()
    {
        QFile thp(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        if (!thp.open(QIODevice::ReadOnly) || thp.readAll().contains("[never]"))
            QSKIP("this machine gives no transparent huge pages");
        const QString stored = hash_password(QStringLiteral("pass1234"));
        QVERIFY(!stored.isEmpty());
        rusage before{};
        rusage after{};
        getrusage(RUSAGE_SELF, &before);
        QVERIFY(verify_password(QStringLiteral("pass1234"), stored));
        getrusage(RUSAGE_SELF, &after);
        const long faults = after.ru_minflt - before.ru_minflt;
        QVERIFY2(faults < 4096, qPrintable(QStringLiteral("%1 page faults").arg(faults)));
    }

    // The silent login's check begun before the windows: its verdict counts
    // only for the very user, password and stored text that the login reads
    // on the program's connection. The row is changed (another workstation
    // sets a new password) only once the early check has read it.
    void earlyCheckCountsOnlyForTheRowRead_data()
    {
        QTest::addColumn<QString>("early");    // the saved password checked early
        QTest::addColumn<QString>("typed");    // the password the login checks
        QTest::addColumn<QString>("newPass");  // the row's password set after the early read
        QTest::addColumn<bool>("reachable");   // the early check reaches the server
        QTest::addColumn<bool>("passes");
        QTest::newRow("right password") << "pass1234" << "pass1234" << QString() << true << true;
        QTest::newRow("wrong saved password") << "wrongpass" << "wrongpass" << QString() << true << false;
        QTest::newRow("password changed after the early read")
            << "pass1234" << "pass1234" << "newpass1" << true << false;
        QTest::newRow("new password, early check of the old")
            << "pass1234" << "newpass1" << "newpass1" << true << true;
        QTest::newRow("another password at the login") << "pass1234" << "wrongpass" << QString() << true << false;
        QTest::newRow("early check could not connect") << "pass1234" << "pass1234" << QString() << false << true;
    }
    void earlyCheckCountsOnlyForTheRowRead()
    {
        QFETCH(QString, early);
        QFETCH(QString, typed);
        QFETCH(QString, newPass);
        QFETCH(bool, reachable);
        QFETCH(bool, passes);
        static int n = 0;
        const QString id = QStringLiteral("early%1").arg(++n);
        addUser(id, hash_password(QStringLiteral("pass1234")), {{QStringLiteral("NAME"), QStringLiteral("이른확인")}});
        auto closeEarly = qScopeGuard([] { close_early_password_check(30000); });

        ConnectionParameters params = m_dm->lastConnectionParameters();
        if (!reachable) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 closed = probe.serverPort();
            probe.close();
            for (auto &[name, value] : params) {
                if (name.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0)
                    value = QString::number(closed);
            }
        }
        begin_early_password_check(params, 6, id, early);
        QVERIFY(early_password_check_read(QDeadlineTimer(30000)));
        if (!newPass.isEmpty()) {
            QSqlQuery q(m_db.db());
            QVERIFY(q.prepare(QStringLiteral("UPDATE userinfo SET USERPWD = ? WHERE USERID = ?")));
            q.addBindValue(hash_password(newPass));
            q.addBindValue(id);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        ProgramSettings s;
        int built = 0;
        QCOMPARE(check_login(id, typed, s, [&built] { ++built; }), passes);
        QCOMPARE(s.user.loggedIn, passes);
        QCOMPARE(s.user.NAME, passes ? QStringLiteral("이른확인") : QString());
        // What was built beside a check that passed is what the user gets.
        if (passes)
            QCOMPARE(built, 1);
    }

    void rightsFromTheRow_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("duty");
        QTest::addColumn<QString>("deleteok");
        QTest::addColumn<QString>("hiddenshow");
        QTest::addColumn<QString>("mydata");
        QTest::addColumn<QString>("accessmod");
        QTest::addColumn<int>("expDuty");
        QTest::addColumn<int>("expDelete");
        QTest::addColumn<int>("expHidden");
        QTest::addColumn<int>("expMode");
        QTest::newRow("T grants") << "usr1" << "T" << "T" << "T" << "F" << "2" << 1 << 1 << 1 << 2;
        QTest::newRow("only F denies") << "usr2" << "F" << "F" << "F" << "F" << "1" << 0 << 0 << 0 << 1;
        QTest::newRow("lower f and empty grant") << "usr3" << "f" << "" << "t" << "Y" << "0" << 1 << 1 << 0 << 0;
        QTest::newRow("1 sets hiddenshow") << "usr4" << "F" << "T" << "1" << "F" << "7" << 0 << 1 << 1 << 7;
        QTest::newRow("mydata forces own rows") << "usr5" << "F" << "T" << "F" << "T" << "2" << 0 << 1 << 0 << 1;
        QTest::newRow("always-admin id") << "tavo9" << "F" << "T" << "F" << "F" << "0" << 1 << 1 << 0 << 0;
    }
    void rightsFromTheRow()
    {
        QFETCH(QString, id);
        QFETCH(QString, duty);
        QFETCH(QString, deleteok);
        QFETCH(QString, hiddenshow);
        QFETCH(QString, mydata);
        QFETCH(QString, accessmod);
        Clock::setOverride(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        addUser(id, hash_password(QStringLiteral("pass") + id),
                {{QStringLiteral("NAME"), QStringLiteral("홍길동 ") + id},
                 {QStringLiteral("DUTY"), duty},
                 {QStringLiteral("DELETEOK"), deleteok},
                 {QStringLiteral("HIDDENSHOW"), hiddenshow},
                 {QStringLiteral("MYDATA"), mydata},
                 {QStringLiteral("ACCESSMOD"), accessmod},
                 {QStringLiteral("SHARE"), QStringLiteral("1111")},
                 {QStringLiteral("EDATE"), QStringLiteral("2001-01-01")}});
        ProgramSettings s;
        QVERIFY(check_login(id, QStringLiteral("pass") + id, s));
        Clock::clearOverride();
        QTEST(s.user.DUTY, "expDuty");
        QTEST(s.user.DELETEOK, "expDelete");
        QTEST(s.user.HIDDENSHOW, "expHidden");
        QTEST(s.user.AccessMode, "expMode");
        QCOMPARE(s.user.MYDATA, 0);
        QCOMPARE(s.user.SHARE, QStringLiteral("1111") + QString(21, QLatin1Char(' ')));
        QCOMPARE(s.user.ownerName, s.user.NAME);
        QSqlQuery q(m_db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT EDATE, USERPWD FROM userinfo WHERE USERID = '%1'").arg(id)));
        QVERIFY(q.next());
        // Only the own-rows user's profile is written back (EDATE = today).
        QCOMPARE(q.value(0).toString(),
                 mydata == QLatin1String("T") ? QStringLiteral("2026-03-04") : QStringLiteral("2001-01-01"));
        QVERIFY(verify_password(QStringLiteral("pass") + id, q.value(1).toString()));
    }

    // New rows are stamped with the name the scopes compare: a user whose
    // name fills its field (13 syllables, 26 bytes) sees and edits the
    // member he entered.
    void longNameOwnsItsRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << QStringLiteral("김상담");
        QTest::newRow("26 bytes") << QStringLiteral("가나다라마바사아자차카타파");
    }
    void longNameOwnsItsRows()
    {
        QFETCH(QString, name);
        const QString id = QStringLiteral("own%1").arg(name.size());
        addUser(id, hash_password(QStringLiteral("pass1")),
                {{QStringLiteral("NAME"), name}, {QStringLiteral("ACCESSMOD"), QStringLiteral("1")}});
        ProgramSettings s;
        QVERIFY(check_login(id, QStringLiteral("pass1"), s));
        QCOMPARE(s.user.NAME, name);

        RecordSet rs(m_dm->db());
        rs.setTable(QStringLiteral("addr"));
        rs.setKeyColumn(QStringLiteral("ID"));
        OidText oid;
        rs.setNewRecordHandler([&](RecordSet &r) { stamp_new_row(r, oid, s.user, true); });
        set_update_options(&rs, s.user);
        const QString select = QStringLiteral("SELECT * FROM addr %1 ORDER BY ID")
                                   .arg(where_in_scope(s.user, QString(), m_dm->db()));
        QVERIFY(rs.open(select));
        QVERIFY(rs.append());
        QVERIFY(rs.setValue(QStringLiteral("NAME"), QStringLiteral("새 회원 ") + id));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
        QVERIFY(rs.refresh());
        QVERIFY(rs.locate(QStringLiteral("NAME"), QStringLiteral("새 회원 ") + id));
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue(QStringLiteral("DUTY"), QStringLiteral("이사")));
        QVERIFY2(rs.post(), qPrintable(rs.lastError()));
    }

    void scopeWhere_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("expected");
        // As the client library quotes for the link (the server's default
        // mode: a quote and a backslash escaped by a backslash).
        const QString w1 = QStringLiteral(" WHERE DDNAME = 'O\\'Neil \\\\ 김' ");
        const QString a1 = QStringLiteral(" AND DDNAME = 'O\\'Neil \\\\ 김' ");
        const QString w2 = QStringLiteral(" WHERE SOSOCK = '1팀' ");
        const QString a2 = QStringLiteral(" AND SOSOCK = '1팀' ");
        QTest::newRow("0 none") << 0 << QString() << QString();
        QTest::newRow("0 condition") << 0 << QStringLiteral(" WHERE itemoid = 3 ") << QString();
        QTest::newRow("1 none") << 1 << QString() << w1;
        QTest::newRow("1 empty") << 1 << QStringLiteral("") << w1;
        QTest::newRow("1 condition") << 1 << QStringLiteral(" WHERE itemoid = 3 ") << a1;
        QTest::newRow("1 star") << 1 << QStringLiteral("*no condition") << w1;
        QTest::newRow("2 none") << 2 << QString() << w2;
        QTest::newRow("2 condition") << 2 << QStringLiteral("WHERE x = 1") << a2;
        QTest::newRow("2 star") << 2 << QStringLiteral("*") << w2;
        QTest::newRow("7 like 0") << 7 << QStringLiteral("WHERE x = 1") << QString();
    }
    void scopeWhere()
    {
        QFETCH(int, mode);
        QFETCH(QString, condition);
        SessionUser u;
        u.AccessMode = mode;
        u.NAME = QStringLiteral("O'Neil \\ 김");
        u.SOSOCK = QStringLiteral("1팀");
        QTEST(scope_where(u, condition, m_dm->db()), "expected");
    }

    // A condition joined with the data scope can't reach another owner's
    // rows: every comment opener ("--" whatever follows, "#", "/*") and ";"
    // outside quotes is refused, since the server reads "--" before a
    // control character (DEL too) as a comment that hides the closing
    // bracket. The same characters inside quoted values, in LIKE patterns,
    // and a minus apart from another still pass. Run on the database: a
    // refused condition reaches no row, a sound one the owner's rows.
    void conditionsStayInsideTheScope_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("sound");
        const QStringList own{QStringLiteral("cond-a")};
        auto refused = [](const char *name, const QString &condition) {
            QTest::newRow(name) << condition << false;
        };
        auto sound = [](const char *name, const QString &condition) { QTest::newRow(name) << condition << true; };
        refused("dashes, DEL, two brackets", QStringLiteral("1=1 --\x7f '\n)) OR 1=1 #'"));
        refused("dashes, DEL", QStringLiteral("1=1 --\x7f '\n) OR 1=1 #'"));
        refused("dashes, control character", QStringLiteral("1=1 --\x01 '\n) OR 1=1 #'"));
        refused("dashes, vertical tab", QStringLiteral("1=1 --\x0b '\n) OR 1=1 #'"));
        refused("dashes, tab", QStringLiteral("1=1 --\t'\n) OR 1=1 #'"));
        refused("dashes at the end", QStringLiteral("NAME = 'cond-b') OR (1 = 1) --"));
        refused("dashes before a letter", QStringLiteral("ID > 0 --x"));
        refused("hash", QStringLiteral("NAME = 'cond-b' OR 1 = 1) #"));
        refused("block comment", QStringLiteral("1=1 /* ) OR 1=1 */"));
        refused("executable comment", QStringLiteral("1=1 /*!) OR (1=1*/"));
        refused("second statement", QStringLiteral("1=1; DELETE FROM addr"));
        refused("quote left open", QStringLiteral("NAME = 'cond-a"));
        sound("dashes in a value", QStringLiteral("MEMO LIKE '%--%'"));
        sound("hash in a value", QStringLiteral("MEMO LIKE '%#%'"));
        sound("semicolon and comment opener in values", QStringLiteral("MEMO LIKE '%;%' AND MEMO LIKE '%/*%'"));
        sound("double-quoted value", QStringLiteral("MEMO = \"메모 -- # ; /* */\""));
        sound("doubled quote", QStringLiteral("'it''s -- #' <> NAME"));
        sound("backslash quote", QStringLiteral("NAME <> 'x\\' -- #'"));
        sound("OR of two owners", QStringLiteral("NAME = 'cond-a' OR NAME = 'cond-b'"));
        sound("minus apart from a minus", QStringLiteral("ID - -1 > 0"));
        sound("brackets", QStringLiteral("(NAME LIKE 'cond-%') AND (ID > 0)"));
    }
    void conditionsStayInsideTheScope()
    {
        QFETCH(QString, condition);
        QFETCH(bool, sound);
        // Two owners' members, each with a memo full of comment openers.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT IGNORE INTO addr (OID, NAME, DDNAME, MEMO) VALUES "
            "('cond:a', 'cond-a', '조건검사', '메모 -- # ; /* */'), "
            "('cond:b', 'cond-b', '다른담당', '메모 -- # ; /* */')")));
        SessionUser u;
        u.AccessMode = AccessOwnRows;
        u.NAME = QStringLiteral("조건검사");
        QSqlQuery q(m_db.db());
        const QString select = QStringLiteral("SELECT NAME FROM addr %1 ORDER BY NAME")
                                   .arg(where_in_scope(u, QStringLiteral("WHERE ") + condition, m_dm->db()));
        QVERIFY2(q.exec(select), qPrintable(select + QLatin1Char('\n') + q.lastError().text()));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        QCOMPARE(names, sound ? QStringList{QStringLiteral("cond-a")} : QStringList());
        QCOMPARE(is_sound_condition(condition), sound);
    }

    void recallOption_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("recall");
        QTest::newRow("none") << QStringList{QStringLiteral("quorvic")} << false;
        QTest::newRow("lower recall") << QStringList{QStringLiteral("q"), QStringLiteral("recall")} << true;
        QTest::newRow("inside") << QStringList{QStringLiteral("q"), QStringLiteral("xRECALLx")} << true;
        QTest::newRow("param_today lower") << QStringList{QStringLiteral("q"), QStringLiteral("param_today")} << true;
        QTest::newRow("second argument") << QStringList{QStringLiteral("q"), QStringLiteral("x"), QStringLiteral("RECALL")}
                                         << false;
    }
    void recallOption()
    {
        QFETCH(QStringList, args);
        QTEST(has_recall_option(args), "recall");
    }

    // The dialog: short texts use up an attempt and stay; a wrong password
    // empties the boxes; three failures close it with false.
    void loginDialogAttempts()
    {
        LoginDialog dlg;
        dlg.allowedTries = 3;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!dlg.Label1->text().contains(QLatin1String("quillmop")));
        QTest::keyClicks(dlg.edId, QStringLiteral("ADM"));
        QCOMPARE(dlg.edId->text(), QStringLiteral("adm")); // lower case only
        QTest::keyClicks(dlg.edPassword, QStringLiteral("secret"));
        dlg.grab().save(qtest::shot_path(QStringLiteral("login_dialog.png")));
        dlg.sbGo->click();
        QCOMPARE(dialogs::last_message(), QStringLiteral("아이디 및 비밀번호는 최소 4자리 이상입니다"));
        QCOMPARE(dlg.triesMade, 1);
        QCOMPARE(dlg.edId->text(), QStringLiteral("adm"));
        QVERIFY(dlg.isVisible());

        dlg.edId->setText(QStringLiteral("admin"));
        dlg.edPassword->setText(QStringLiteral("x' or 'a'='a"));
        dlg.sbGo->click();
        QCOMPARE(dialogs::last_message(), QStringLiteral("등록되지 않은 ID 이거나 비밀번호가 맞지 않습니다"));
        QCOMPARE(dlg.edId->text(), QString());
        QCOMPARE(dlg.edPassword->text(), QString());
        QCOMPARE(dlg.triesMade, 2);
        QVERIFY(dlg.isVisible());

        dlg.sbGo->click(); // empty boxes: the third attempt
        QCOMPARE(dlg.triesMade, 3);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.loginResult, 0);
    }

    void loginDialogRemembersIdAndMissingTool()
    {
        m_dm->settings().show_save_id = 1;
        m_dm->settings().user.USERID = QStringLiteral("saved01");
        LoginDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.edId->text(), QStringLiteral("saved01"));
        QVERIFY(dlg.cbSaveid->isChecked());
        QVERIFY(dlg.edPassword->text().isEmpty());
        dlg.sbDbchangeClick();
        QCOMPARE(dialogs::last_message(), QStringLiteral("해당 작업 파일을 찾을 수 없습니다. [DeskRelay_client.exe]"));
        QVERIFY(dlg.isVisible());
        m_dm->settings().show_save_id = 0;
    }

    void loginDialogSucceedsAndSavesId()
    {
        bool answered = false;
        ModalAnswerer answer([&](QWidget *w) {
            auto *dlg = qobject_cast<LoginDialog *>(w);
            if (!dlg || answered)
                return;
            answered = true;
            dlg->edId->setText(QStringLiteral("admin"));
            dlg->edPassword->setText(QStringLiteral("quillmop"));
            dlg->cbSaveid->setChecked(true);
            QMetaObject::invokeMethod(dlg->sbGo, &QToolButton::click, Qt::QueuedConnection);
        });
        m_dm->settings().user = SessionUser();
        QVERIFY(show_login_dialog(QStringLiteral("ignored"), QStringLiteral("ignored"), 3));
        QCOMPARE(m_dm->settings().user.USERID, QStringLiteral("admin"));
        QCOMPARE(m_dm->settings().show_save_id, 1);
        // The settings were saved: the file has the ID.
        QVERIFY(m_home.readFile(QStringLiteral("system/address.ini")).contains("user_id=admin"));
    }

    // RESETPWD takes the database server administrator's account, asked for
    // at the start and used for that one statement: cancelled, the program's
    // own account (every workstation holds it) or a wrong password leave the
    // administrator's password as it was, and the start says so before it
    // goes on to the login.
    void resetAdminPassword_data()
    {
        QTest::addColumn<QString>("user");     // empty: the dialog is cancelled
        QTest::addColumn<QString>("password"); // "*program*": the program's own account
        QTest::addColumn<QString>("message");
        const QString adminAccount = QStringLiteral("server admin");
        QTest::newRow("cancelled") << QString() << QString() << QString();
        QTest::newRow("program account") << "*program*" << QString()
                                         << admin_reset_message(AdminResetResult::ProgramAccount) + kResetNotDoneGoesOn;
        QTest::newRow("wrong password") << adminAccount << "wrong"
                                        << admin_reset_message(AdminResetResult::NoConnection) + kResetNotDoneGoesOn;
        QTest::newRow("server administrator") << adminAccount << "s3rv'er"
                                              << admin_reset_message(AdminResetResult::Done);
    }
    void resetAdminPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        const QString admin = QStringLiteral("adm_%1").arg(QCoreApplication::applicationPid());
        const QString account = QStringLiteral("'%1'@'127.0.0.1'").arg(admin);
        QVERIFY(m_db.exec(QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY 's3rv''er'").arg(account)));
        QVERIFY(m_db.exec(QStringLiteral("GRANT SELECT, UPDATE ON `%1`.userinfo TO %2").arg(m_db.name(), account)));
        auto dropAccount = qScopeGuard([&] { m_db.exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account)); });
        if (user == QLatin1String("server admin"))
            user = admin;
        if (user == QLatin1String("*program*")) {
            user = m_db.user();
            password = m_db.password();
        }
        QVERIFY(m_db.exec(QStringLiteral("UPDATE userinfo SET USERID = 'admin', USERPWD = 'forgotten' WHERE OID = 'admin_oid'")));
        bool asked = false;
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<ServerAdminDialog *>(w);
            if (!d || asked)
                return;
            asked = true;
            QCOMPARE(d->objectName(), QStringLiteral("frmServerAdmin"));
            QCOMPARE(d->edPassword->echoMode(), QLineEdit::Password);
            d->edUser->setText(user);
            d->edPassword->setText(password);
            QMetaObject::invokeMethod(user.isEmpty() ? d->bcmdCancel : d->bcmdOk, &QPushButton::click,
                                      Qt::QueuedConnection);
        });
        const bool done = reset_admin_password({QStringLiteral("quorvic"), QStringLiteral("resetpwd")});
        QVERIFY(asked);
        QCOMPARE(done, message == admin_reset_message(AdminResetResult::Done));
        QCOMPARE(dialogs::last_message(), message);
        QCOMPARE(verify_password(QStringLiteral("quillmop"), storedPassword(QStringLiteral("admin"))), done);
        QCOMPARE(storedPassword(QStringLiteral("admin")) == QLatin1String("forgotten"), !done);
        QVERIFY(m_dm->connectDatabase(false)); // it disconnected after its work
    }

    // Without the option nothing is asked and nothing changes.
    void noResetWithoutTheOption()
    {
        QVERIFY(m_db.exec(QStringLiteral("UPDATE userinfo SET USERPWD = 'forgotten' WHERE OID = 'admin_oid'")));
        QVERIFY(reset_admin_password({QStringLiteral("quorvic"), QStringLiteral("recall")}));
        QCOMPARE(storedPassword(QStringLiteral("admin")), QStringLiteral("forgotten"));
        QVERIFY(dialogs::messages().isEmpty());
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
