#pragma once

// The MariaDB server a benchmark fills and reads: QUORVIC_BENCH_DB_HOST,
// _PORT, _USER, _PASSWORD, else the tests' QUORVIC_TEST_DB_* values, else a
// local server as root.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace bench {

inline QString env(const char *bench, const char *test, const QString &def)
{
    QString v = qEnvironmentVariable(bench);
    if (v.isEmpty())
        v = qEnvironmentVariable(test);
    return v.isEmpty() ? def : v;
}

struct Server
{
    explicit Server(const QString &db)
        : database(db)
    {
    }
    QString host = env("QUORVIC_BENCH_DB_HOST", "QUORVIC_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    QString port = env("QUORVIC_BENCH_DB_PORT", "QUORVIC_TEST_DB_PORT", QStringLiteral("3306"));
    QString user = env("QUORVIC_BENCH_DB_USER", "QUORVIC_TEST_DB_USER", QStringLiteral("root"));
    QString password = env("QUORVIC_BENCH_DB_PASSWORD", "QUORVIC_TEST_DB_PASSWORD", QString());
    QString database;
};

// Feeds SQL to the mariadb client (bulk fills are far faster that way);
// false with the client's error text when it fails.
inline bool run_client(const Server &s, const QString &database, const QByteArray &input, QString *error)
{
    QProcess p;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-h"), s.host, QStringLiteral("-P"), s.port,
                     QStringLiteral("-u"), s.user};
    if (!s.password.isEmpty())
        args << QStringLiteral("-p") + s.password;
    if (!database.isEmpty())
        args << database;
    p.start(QStringLiteral("mariadb"), args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("mariadb client did not start");
        return false;
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

// The first value of the first row a query gives through the mariadb
// client, or an empty text when it fails (a missing database included).
inline QString client_value(const Server &s, const QString &database, const QString &sql)
{
    QProcess p;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-h"),
                     s.host, QStringLiteral("-P"), s.port, QStringLiteral("-u"), s.user};
    if (!s.password.isEmpty())
        args << QStringLiteral("-p") + s.password;
    args << database << QStringLiteral("-e") << sql;
    p.start(QStringLiteral("mariadb"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\t'), 0, 0);
}

// The first row a query gives through the mariadb client, its values
// split; false with the client's error text when it fails.
inline bool client_row(const Server &s, const QString &sql, QStringList *row, QString *error)
{
    QProcess p;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-h"),
                     s.host, QStringLiteral("-P"), s.port, QStringLiteral("-u"), s.user};
    if (!s.password.isEmpty())
        args << QStringLiteral("-p") + s.password;
    args << QStringLiteral("-e") << sql;
    p.start(QStringLiteral("mariadb"), args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError()).trimmed();
        if (error->isEmpty())
            *error = QStringLiteral("the mariadb client failed");
        return false;
    }
    *row = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'));
    return true;
}

// A bench writes only into a database it made itself. Making one, it first
// writes its own name into the table quorvic_bench_made there; a database of
// the same name without that row (someone's data, another bench's) is
// refused before anything in it is written, changed or dropped.
enum class Owner { NoDatabase, ThisBench, Other, NotAsked };

inline Owner owner_of(const Server &s, const QString &bench, QString *error)
{
    // Names of the benches' own making: letters, digits and _ only.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(s.database).hasMatch() || !plain.match(bench).hasMatch()) {
        *error = QStringLiteral("unexpected database or bench name");
        return Owner::NotAsked;
    }
    QStringList row;
    if (!client_row(s,
                    QStringLiteral("SELECT (SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'), "
                                   "(SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' "
                                   "AND TABLE_NAME = 'quorvic_bench_made')")
                        .arg(s.database),
                    &row, error))
        return Owner::NotAsked;
    if (row.value(0) == QLatin1String("0"))
        return Owner::NoDatabase;
    if (row.value(1) != QLatin1String("1"))
        return Owner::Other;
    if (!client_row(s, QStringLiteral("SELECT COUNT(*) FROM `%1`.quorvic_bench_made WHERE bench = '%2'").arg(s.database, bench),
                    &row, error))
        return Owner::NotAsked;
    return row.value(0) == QLatin1String("1") ? Owner::ThisBench : Owner::Other;
}

inline QString refusal(const Server &s, const QString &bench)
{
    return QStringLiteral("the database %1 on %2:%3 was not made by %4: refused, nothing in it was touched "
                          "(drop it, or run the bench on a server of its own)")
        .arg(s.database, s.host, s.port, bench);
}

// The database is this bench's own (made by an earlier run, for --keep);
// false with the reason otherwise.
inline bool require_own_database(const Server &s, const QString &bench, QString *error)
{
    switch (owner_of(s, bench, error)) {
    case Owner::ThisBench:
        return true;
    case Owner::NoDatabase:
        *error = QStringLiteral("there is no database %1 of an earlier run to keep").arg(s.database);
        return false;
    case Owner::Other:
        *error = refusal(s, bench);
        return false;
    case Owner::NotAsked:
        return false;
    }
    return false;
}

// Drops the bench's database, only when the bench made it.
inline bool drop_own_database(const Server &s, const QString &bench, QString *error)
{
    return require_own_database(s, bench, error)
           && run_client(s, QString(), QStringLiteral("DROP DATABASE `%1`;").arg(s.database).toUtf8(), error);
}

// Makes the bench's database anew from the program's schema (one it made
// before is dropped first; any other of that name is refused), then runs
// `after` in it (when given); false with the reason.
inline bool create_database(const Server &s, const QString &bench, const QByteArray &after, QString *error,
                            const QByteArray &extra = QByteArray())
{
    QFile schema(QStringLiteral(QUORVIC_SOURCE_DIR "/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no schema.sql");
        return false;
    }
    switch (owner_of(s, bench, error)) {
    case Owner::NotAsked:
        return false;
    case Owner::Other:
        *error = refusal(s, bench);
        return false;
    case Owner::ThisBench:
        if (!drop_own_database(s, bench, error))
            return false;
        break;
    case Owner::NoDatabase:
        break;
    }
    // CREATE DATABASE without IF NOT EXISTS: one made meanwhile by someone
    // else fails it. The mark comes before anything else.
    const QByteArray create = QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4; USE `%1`; "
                                             "CREATE TABLE quorvic_bench_made (bench VARCHAR(64) PRIMARY KEY, "
                                             "made DATETIME NOT NULL); "
                                             "INSERT INTO quorvic_bench_made VALUES ('%2', NOW());")
                                  .arg(s.database, bench)
                                  .toUtf8();
    return run_client(s, QString(), create, error)
           && run_client(s, s.database, schema.readAll() + "\n" + extra, error)
           && (after.isEmpty() || run_client(s, s.database, after, error));
}

// Makes `home` the program folder (QUORVIC_HOME) with a connection file for
// the benchmark's database.
inline bool point_program_folder(const QString &home, const Server &s)
{
    qputenv("QUORVIC_HOME", home.toUtf8());
    QDir().mkpath(home + QStringLiteral("/system"));
    QFile inf(home + QStringLiteral("/system/__MYSQL_CONNECT.inf"));
    if (!inf.open(QIODevice::WriteOnly))
        return false;
    inf.write(QStringLiteral("Server=%1\r\nPort=%2\r\nDatabase=%3\r\nUser_Name=%4\r\nPassword=%5\r\n")
                  .arg(s.host, s.port, s.database, s.user, s.password)
                  .toUtf8());
    return inf.flush();
}

} // namespace bench
