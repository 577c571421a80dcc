#pragma once

// The MariaDB server a benchmark fills and reads: QUORVIC_BENCH_DB_HOST,
// _PORT, _USER, _PASSWORD, else the tests' QUORVIC_TEST_DB_* values, else a
// local server as root.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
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

// Makes the benchmark's database anew from the program's schema, then runs
// `after` in it (when given); false with the client's error text.
inline bool create_database(const Server &s, const QByteArray &after, QString *error)
{
    QFile schema(QStringLiteral(QUORVIC_SOURCE_DIR "/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no schema.sql");
        return false;
    }
    const QByteArray create =
        QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET utf8mb4;").arg(s.database).toUtf8();
    return run_client(s, QString(), create, error) && run_client(s, s.database, schema.readAll(), error)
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
