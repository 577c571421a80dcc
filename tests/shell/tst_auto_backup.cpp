// The backup zip at exit: real files, a real dump from MariaDB, checked with unzip -t.
#include "support/screenshots.h"
#include "shell/maintenance/backup_progress.h"
#include "shell/maintenance/auto_backup.h"
#include "data/data_module.h"
#include "base/clock.h"
#include "shell/main_menu_actions.h"

#include "support/dm_fixture.h"

#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quorvic;

namespace {

// Result of one unzip run; exitCode stays -1 when the process cannot start or does not finish
// within the wait, so any check against 0 fails instead of passing.
struct Unzip
{
    int exitCode = -1;
    QString out;
};

// Runs the unzip command and waits up to 60 seconds for it; on timeout it kills the process, waits
// briefly for it to go, and returns the default result (exitCode -1, empty output). Only standard
// output is kept, so callers see listings and extracted entries but never unzip's error messages.
Unzip run_unzip(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    Unzip r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(3000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

QStringList zip_names(const QString &zip)
{
    // With -Z1 unzip lists one entry name per line, so splitting on newlines gives the names,
    // folders included with their trailing slash ("qvr/", "qvr/sub/"); a failed run gives an empty
    // list.
    const Unzip r = run_unzip({QStringLiteral("-Z1"), zip});
    return r.out.split(u'\n', Qt::SkipEmptyParts);
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, which fails any comparison with the
    // nonempty content the tests expect.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries_in(const QString &folder)
{
    // Files only, sorted by name, with hidden and system entries included, so dot-named leftovers
    // and special entries beside a target are counted; subfolders are never listed.
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

bool write_file(const QString &path, const QByteArray &content)
{
    // Missing parent folders are made first; true only when the whole content was written, so an
    // empty content counts as success once the file opens.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

// Each slot works in one temporary program folder shared across the slots; the dump slots also
// need the test database and skip without it.
class TestAutoBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs after every test function, so a date fixed by one test never decides the target name in
    // the next.
    void cleanup() { Clock::clearOverride(); }
    void decision_data();
    void decision();
    void paths();
    void zipOfTheFolder();
    void sameDayReplacesAndFailureKeeps();
    void consistentDumpBeside();
    void dumpWithTheProgramsConnection();
    void twoBackupsToOneTarget();
    void namesBesideTheTarget_data();
    void namesBesideTheTarget();
    void windowPacksAndClosesItself();

private:
    // Backup targets resolve under this folder's path, whatever the current directory is.
    qtest::TempProgramFolder m_home;
    qtest::TestDatabase m_db;
    QString m_data; // the data folder (database_address_path)
};

void TestAutoBackup::initTestCase()
{
    // A fake database folder: six files under qvr, one of them in a subfolder, one empty, one with
    // a non-ASCII name; these give the count of 6 and the names that zipOfTheFolder checks.
    QVERIFY(m_home.isValid());
    m_data = m_home.filePath(QStringLiteral("Database"));
    QVERIFY(write_file(m_data + "/qvr/addr.frm", QByteArray(3000, 'a')));
    QVERIFY(write_file(m_data + "/qvr/addr.ibd", QByteArray(200000, '\x01')));
    QVERIFY(write_file(m_data + "/qvr/db.opt", "default-character-set=utf8mb4\n"));
    QVERIFY(write_file(m_data + "/qvr/사진.png", QByteArray(5000, 'p')));
    QVERIFY(write_file(m_data + "/qvr/sub/inner.MYD", "inner"));
    QVERIFY(write_file(m_data + "/qvr/empty.MYI", QByteArray()));
}

void TestAutoBackup::decision_data()
{
    // A backup runs only for an external drive, mode 0 and setting 1; each other row changes
    // exactly one of these and expects no run.
    QTest::addColumn<bool>("external");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("runs");
    QTest::newRow("usb, local, on") << true << 0 << 1 << true;
    QTest::newRow("setting off") << true << 0 << 0 << false;
    QTest::newRow("fixed drive") << false << 0 << 1 << false;
    QTest::newRow("server database") << true << 1 << 1 << false;
}

void TestAutoBackup::decision()
{
    QFETCH(bool, external);
    QFETCH(int, mode);
    QFETCH(int, setting);
    QFETCH(bool, runs);
    QCOMPARE(should_run_auto_backup(external, mode, setting), runs);
    // For the rows that do not run, run_auto_backup with no owner window gives no result, and the
    // backup folder is absent or empty.
    if (!runs) {
        // Nothing is shown and no file appears.
        QVERIFY(!run_auto_backup(nullptr, external, mode, setting, m_data, std::nullopt));
        QVERIFY(!QDir(auto_backup_folder()).exists() || QDir(auto_backup_folder()).isEmpty());
    }
}

void TestAutoBackup::paths()
{
    // The backup folder lies under the program folder whatever the current directory.
    const QString old = QDir::currentPath();
    // With the current directory moved elsewhere the target still lands under the program folder;
    // the name is Bak_auto_ plus yyyyMMdd plus .ZIP, so 2026-12-13 gives Bak_auto_20261213.ZIP.
    QDir::setCurrent(QDir::tempPath());
    QCOMPARE(auto_backup_target_file(QDate(2026, 12, 13)),
             m_home.path() + QStringLiteral("/Backup/Bak_auto_20261213.ZIP"));
    QDir::setCurrent(old);
    QCOMPARE(auto_backup_source_folder(m_data), m_data + QStringLiteral("/qvr"));
    // A trailing slash on the data folder gives the same source folder as without it.
    QCOMPARE(auto_backup_source_folder(m_data + QStringLiteral("/")), m_data + QStringLiteral("/qvr"));
    // The local server's own layout: the database folder inside its data folder.
    const QString serverData = m_home.filePath(QStringLiteral("Other"));
    // When the data folder holds mysql/qvr, that deeper folder is chosen as the source.
    QVERIFY(QDir().mkpath(serverData + QStringLiteral("/mysql/qvr")));
    QCOMPARE(auto_backup_source_folder(serverData), serverData + QStringLiteral("/mysql/qvr"));
}

void TestAutoBackup::zipOfTheFolder()
{
    const QString target = m_home.filePath(QStringLiteral("Backup/one.ZIP"));
    QList<BackupProgressKind> kinds;
    qint64 total = 0, progressed = 0;
    // The callback records every event kind in order and adds up the Progress sizes, so the totals
    // can be compared afterwards.
    const AutoBackupResult r = write_backup_zip(m_data + "/qvr", target, std::nullopt,
                                                [&](BackupProgressKind k, qint64 size, const QString &) {
                                                    kinds << k;
                                                    if (k == BackupProgressKind::TotalSize)
                                                        total = size;
                                                    if (k == BackupProgressKind::Progress)
                                                        progressed += size;
                                                });
    QVERIFY2(r.ok, qPrintable(r.error));
    // Six files; the two folder entries are in the zip but not in this count.
    QCOMPARE(r.files, 6);
    QVERIFY(!r.dumped);
    QCOMPARE(run_unzip({QStringLiteral("-tq"), target}).exitCode, 0);
    const QStringList names = zip_names(target);
    for (const char *n : {"qvr/", "qvr/addr.frm", "qvr/addr.ibd", "qvr/db.opt", "qvr/사진.png", "qvr/sub/",
                          "qvr/sub/inner.MYD", "qvr/empty.MYI"})
        QVERIFY2(names.contains(QString::fromUtf8(n)), n);
    QCOMPARE(kinds.first(), BackupProgressKind::TotalSize);
    QCOMPARE(kinds.last(), BackupProgressKind::EndOfBatch);
    // Every byte announced by TotalSize is reported through Progress before EndOfBatch, no more
    // and no less.
    QCOMPARE(progressed, total);
    // The picture is stored, the table file compressed.
    const Unzip v = run_unzip({QStringLiteral("-v"), target});
    for (const QString &line : v.out.split(u'\n')) {
        if (line.endsWith(QStringLiteral("qvr/사진.png")))
            QVERIFY2(line.contains(QStringLiteral("Stored")), qPrintable(line));
        if (line.endsWith(QStringLiteral("qvr/addr.ibd")))
            QVERIFY2(line.contains(QStringLiteral("Defl")), qPrintable(line));
    }
}

void TestAutoBackup::sameDayReplacesAndFailureKeeps()
{
    // A fixed clock gives both writes the same day's target name.
    Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(18, 0)));
    const QString target = auto_backup_target_file(Clock::today());
    // Removes a zip left by an earlier run, so the first write starts with no target.
    QFile::remove(target);

    QVERIFY(write_backup_zip(m_data + "/qvr", target).ok);
    QVERIFY(!zip_names(target).contains(QStringLiteral("qvr/later.frm")));

    // A later closing on the same day: one file, the later content.
    QVERIFY(write_file(m_data + "/qvr/later.frm", "later"));
    QVERIFY(write_backup_zip(m_data + "/qvr", target).ok);
    QVERIFY(zip_names(target).contains(QStringLiteral("qvr/later.frm")));
    // Two writes on one day leave one Bak_auto_ file, not two.
    QCOMPARE(QDir(auto_backup_folder()).entryList({QStringLiteral("Bak_auto_*")}, QDir::Files).size(), 1);
    QFile::remove(m_data + "/qvr/later.frm");

    // A failing backup leaves the day's zip exactly as it was, and no leftovers.
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // A source folder that does not exist makes the backup fail after the target already holds a
    // good zip.
    const AutoBackupResult failed = write_backup_zip(m_data + "/missing", target);
    QVERIFY(!failed.ok);
    QVERIFY(!failed.error.isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    // No .part or .tmp temporaries stay in the backup folder after the failure.
    QCOMPARE(QDir(auto_backup_folder()).entryList({QStringLiteral("*.part"), QStringLiteral("*.tmp*")}, QDir::Files)
                 .size(),
             0);
    QCOMPARE(run_unzip({QStringLiteral("-tq"), target}).exitCode, 0);
}

void TestAutoBackup::consistentDumpBeside()
{
    QTEST_REQUIRE_DB(m_db);
    // The doubled quote is an apostrophe in SQL; the Korean name checks that the dump keeps
    // non-ASCII text.
    QVERIFY(m_db.exec(QStringLiteral("INSERT INTO addr (OID, NAME) VALUES ('261213:180000:000001', '홍길동''s')")));
    BackupDumpAccount account{m_db.host(), m_db.port(), m_db.user(), m_db.password(), m_db.name()};
    const QString target = m_home.filePath(QStringLiteral("Backup/dump.ZIP"));
    AutoBackupResult r = write_backup_zip(m_data + "/qvr", target, account);
    QVERIFY2(r.ok && r.dumped, qPrintable(r.error));
    QCOMPARE(run_unzip({QStringLiteral("-tq"), target}).exitCode, 0);
    const QString sqlName = m_db.name() + QStringLiteral(".sql");
    QVERIFY(zip_names(target).contains(sqlName));
    // -p writes the named entry to standard output, so the dump text can be searched without
    // extracting it.
    const Unzip sql = run_unzip({QStringLiteral("-p"), target, sqlName});
    QVERIFY(sql.out.contains(QStringLiteral("CREATE TABLE `addr`")));
    QVERIFY(sql.out.contains(QStringLiteral("홍길동")));
    // The dump file is written beside the zip only while it is packed, and none is left there
    // afterwards.
    QCOMPARE(entries_in(QFileInfo(target).absolutePath()).filter(QStringLiteral(".sql")), QStringList());

    // A server that refuses the dump still gets the folder packed, and says why.
    account.password = QStringLiteral("wrong");
    r = write_backup_zip(m_data + "/qvr", target, account);
    QVERIFY(r.ok);
    QVERIFY(!r.dumped);
    QVERIFY(!r.error.isEmpty());
    // The refusal reason is reported, but the password itself never appears in it.
    QVERIFY(!r.error.contains(QStringLiteral("wrong")));
    QVERIFY(!zip_names(target).contains(sqlName));
}

void TestAutoBackup::dumpWithTheProgramsConnection()
{
    // The account comes from the data module's last connection, exactly as
    // the program connected (here through the connection file).
    QTEST_REQUIRE_DB(m_db);
    // Writes the connection file into the program folder; it is removed again once the dump has
    // been checked.
    QVERIFY(qtest::point_at_test_db(m_home, m_db));
    DataModule dm;
    QVERIFY2(dm.connectDatabase(false), qPrintable(dm.lastConnectError()));
    dm.disconnectDatabase(); // the main window has disconnected before the backup
    // The account is still built from the last connection's parameters after the disconnect.
    const auto account = backup_dump_account(dm.lastConnectionParameters());
    QVERIFY(account);
    QCOMPARE(account->database, m_db.name());
    const QString target = m_home.filePath(QStringLiteral("Backup/module.ZIP"));
    const AutoBackupResult r = write_backup_zip(m_data + "/qvr", target, account);
    QVERIFY2(r.ok && r.dumped, qPrintable(r.error));
    QVERIFY(zip_names(target).contains(m_db.name() + QStringLiteral(".sql")));
    QFile::remove(m_home.filePath(QStringLiteral("system/__MYSQL_CONNECT.inf")));

    // A map that names only a server is not enough for an account.
    QVERIFY(!backup_dump_account({{QStringLiteral("Server"), QStringLiteral("127.0.0.1")}}));
    // Lower-case "server" and upper-case "DATABASE" are both read, the ".fdb" ending is cut from
    // the database name, and with no port given 3306 is used.
    const auto cut = backup_dump_account({{QStringLiteral("server"), QStringLiteral("h")},
                                          {QStringLiteral("DATABASE"), QStringLiteral("qvr.fdb")}});
    QVERIFY(cut);
    QCOMPARE(cut->database, QStringLiteral("qvr"));
    QCOMPARE(cut->port, 3306);
}

// Two backups to the same file at once (two closings on the same day, from
// two desks): the first is inside its zip when the second starts. Each
// writes its own temporaries, both end well, the file is one of them whole,
// and nothing of either is left beside it.
void TestAutoBackup::twoBackupsToOneTarget()
{
    QTEST_REQUIRE_DB(m_db);
    const BackupDumpAccount account{m_db.host(), m_db.port(), m_db.user(), m_db.password(), m_db.name()};
    const QString folder = m_home.filePath(QStringLiteral("Backup-two"));
    const QString target = folder + QStringLiteral("/Bak_auto_20261215.ZIP");
    std::atomic<bool> firstInside{false};
    std::atomic<bool> secondInside{false};
    AutoBackupResult first;
    AutoBackupResult second;
    std::thread one([&] {
        // On its first NewFile the first backup marks itself inside and waits up to 6000 × 10 ms =
        // 60 s for the second to reach its own NewFile, so both are writing their zips at the same
        // time.
        first = write_backup_zip(m_data + "/qvr", target, account, [&](BackupProgressKind k, qint64, const QString &) {
            if (k != BackupProgressKind::NewFile || firstInside)
                return;
            firstInside = true;
            for (int i = 0; i < 6000 && !secondInside; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    });
    // The second thread starts only once the first is inside its zip.
    QVERIFY(QTest::qWaitFor([&] { return firstInside.load(); }, 60000));
    std::thread two([&] {
        second = write_backup_zip(m_data + "/qvr", target, account, [&](BackupProgressKind k, qint64, const QString &) {
            if (k == BackupProgressKind::NewFile)
                secondInside = true;
        });
    });
    one.join();
    two.join();
    QVERIFY2(first.ok && first.dumped, qPrintable(first.error));
    QVERIFY2(second.ok && second.dumped, qPrintable(second.error));
    QCOMPARE(run_unzip({QStringLiteral("-tq"), target}).exitCode, 0);
    const QStringList names = zip_names(target);
    for (const QString &n : {QStringLiteral("qvr/addr.ibd"), QStringLiteral("qvr/sub/inner.MYD"),
                             m_db.name() + QStringLiteral(".sql")})
        QVERIFY2(names.contains(n), qPrintable(n));
    QVERIFY(run_unzip({QStringLiteral("-p"), target, m_db.name() + QStringLiteral(".sql")})
                .out.contains(QStringLiteral("CREATE TABLE `addr`")));
    // Only the target itself is left in the folder: no temporaries or dump files of either backup.
    QCOMPARE(entries_in(folder), QStringList{QFileInfo(target).fileName()});
}

// Names beside the target that this backup did not make are not its own:
// another's file or a link under the names a backup used to take stays (the
// file a link points to untouched), and so does the temporary of a backup
// under way (held) or a link under a temporary's name; a temporary that a
// backup cut short left behind is removed.
void TestAutoBackup::namesBesideTheTarget_data()
{
    QTest::addColumn<QString>("name"); // beside the target, after its name
    QTest::addColumn<QString>("kind"); // file, link, held
    QTest::addColumn<bool>("stays");
    QTest::newRow("a file at .part") << QStringLiteral(".part") << QStringLiteral("file") << true;
    QTest::newRow("a link at .sql.part") << QStringLiteral(".sql.part") << QStringLiteral("link") << true;
    QTest::newRow("a cut backup's zip") << QStringLiteral(".tmp1x2y3z") << QStringLiteral("file") << false;
    QTest::newRow("a cut backup's dump") << QStringLiteral(".sql.tmpq0") << QStringLiteral("file") << false;
    QTest::newRow("a backup's under way") << QStringLiteral(".tmpab12") << QStringLiteral("held") << true;
    QTest::newRow("a link at a temporary's name") << QStringLiteral(".tmpzz") << QStringLiteral("link") << true;
}

void TestAutoBackup::namesBesideTheTarget()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, stays);
    QTEST_REQUIRE_DB(m_db);
    const BackupDumpAccount account{m_db.host(), m_db.port(), m_db.user(), m_db.password(), m_db.name()};
    // One folder per data row, named after its tag, so what one row plants or leaves never shows
    // in another row's listing.
    const QString folder = m_home.filePath(QStringLiteral("Backup-beside/") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/Bak_auto_20261215.ZIP");
    const QString planted = target + name;
    // The victim lies outside the backup folder; planted links point at it, and its bytes are
    // checked unchanged afterwards.
    const QString victim = m_home.filePath(QStringLiteral("victim-") + QString::fromLatin1(QTest::currentDataTag()));
    const QByteArray bytes = "someone else's\n";
    QVERIFY(write_file(victim, bytes));
    int held = -1;
    // Closes the held descriptor on every way out of the test, a failed QVERIFY's early return
    // included.
    auto unhold = qScopeGuard([&] {
        if (held >= 0)
            ::close(held);
    });
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(victim, planted));
    } else {
        QVERIFY(write_file(planted, bytes));
        if (kind == QLatin1String("held")) {
            // An exclusive, non-blocking flock on the planted file marks it as the temporary of a
            // backup under way; the lock must be granted (0) for the row to mean anything.
            held = ::open(QFile::encodeName(planted).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(held >= 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
    }
    const AutoBackupResult r = write_backup_zip(m_data + "/qvr", target, account);
    QVERIFY2(r.ok && r.dumped, qPrintable(r.error));
    QCOMPARE(run_unzip({QStringLiteral("-tq"), target}).exitCode, 0);
    QCOMPARE(read_file(victim), bytes);
    // The expected listing is the target plus the planted name when it stays, sorted to match
    // entries_in's order by name.
    QStringList expected{QFileInfo(target).fileName()};
    if (stays)
        expected << QFileInfo(planted).fileName();
    expected.sort();
    QCOMPARE(entries_in(folder), expected);
    if (stays) {
        // A link that stays is still a link, not a file written in its place.
        QCOMPARE(QFileInfo(planted).isSymLink(), kind == QLatin1String("link"));
        QCOMPARE(read_file(planted), bytes);
    }
}

void TestAutoBackup::windowPacksAndClosesItself()
{
    // The fixed date names the target Bak_auto_20261214.ZIP.
    Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    // Moving the current directory away lets the later check show that run_auto_backup changed it.
    QDir::setCurrent(QDir::tempPath());
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    bool sawWindow = false;
    // The timer can only fire while run_auto_backup handles events, so sawWindow being true
    // afterwards shows the window was up during the backup; without the dialog it returns and
    // leaves sawWindow false.
    QTimer::singleShot(300, this, [&] {
        auto *dlg = owner.findChild<BackupProgress *>(QStringLiteral("frmAutoBackup"));
        if (!dlg)
            return;
        sawWindow = dlg->isVisible() && dlg->windowTitle() == QStringLiteral("백업중입니다 .. 잠시만 <<< << <");
        // A failing QCOMPARE here ends only the lambda, but QTest still records the failure.
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("labIng"))->text(), QStringLiteral("[...]"));
        QVERIFY(dlg->findChild<QLabel *>(QStringLiteral("labBackuppath"))->text().endsWith(QStringLiteral("Backup")));
        dlg->grab().save(qtest::shot_path(QStringLiteral("BackupProgress.png")));
    });
    // The same arguments as the running row of the decision table: external drive, mode 0, setting
    // 1, no dump account.
    const auto result = run_auto_backup(&owner, true, 0, 1, m_data, std::nullopt);
    QVERIFY(sawWindow);
    QVERIFY(result && result->ok);
    // run_auto_backup enters the program folder first.
    QCOMPARE(QDir::currentPath(), QDir(m_home.path()).canonicalPath());
    QCOMPARE(run_unzip({QStringLiteral("-tq"), auto_backup_target_file(QDate(2026, 12, 14))}).exitCode, 0);
}

QTEST_MAIN(TestAutoBackup)
#include "tst_auto_backup.moc"
