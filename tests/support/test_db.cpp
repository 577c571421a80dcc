/*
 * Gives each test executable a scratch MariaDB database. The constructor reads the server from the
 * QUORVIC_TEST_DB_* variables, creates a uniquely named database through the mariadb command-line
 * client, and loads the schema and seed files through that client too. It then opens a named
 * QMYSQL connection that db(), exec(), column() and value() share. The destructor closes that
 * connection and drops the database.
 */
#include "support/test_db.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace qtest {

namespace {
// A variable that is set but empty gets the fallback, the same as an unset one.
QString env_or(const char *name, const QString &fallback = {})
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromUtf8(v);
}
} // namespace

TestDatabase::TestDatabase()
{
    m_host = env_or("QUORVIC_TEST_DB_HOST");
    m_port = env_or("QUORVIC_TEST_DB_PORT").toInt();
    m_user = env_or("QUORVIC_TEST_DB_USER");
    m_password = env_or("QUORVIC_TEST_DB_PASSWORD");
    // The password may be empty. A missing host, user or positive port only leaves the object
    // unavailable, with a reason to skip.
    if (m_host.isEmpty() || m_port <= 0 || m_user.isEmpty()) {
        m_reason = QStringLiteral("no test database server: run the tests through scripts/test "
                                  "(QUORVIC_TEST_DB_HOST/PORT/USER/PASSWORD are not set)");
        return;
    }
    QString base = QCoreApplication::applicationName();
    if (base.isEmpty())
        base = QStringLiteral("test");
    // Keeps the name usable inside backquotes and below MariaDB's name length. For example
    // "tst_db-sync" becomes "tst_db_sync", and with pid 4242 and a random draw of 517 the name
    // becomes "t_tst_db_sync_4242_517".
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    m_name = QStringLiteral("t_%1_%2_%3")
                 .arg(base.left(30))
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->bounded(100000));
    m_connection = QStringLiteral("testdb_") + m_name;

    // The server is named: from here on, not reaching it is the run's
    // failure, never a skip.
    const auto unusable = qScopeGuard([this] {
        if (!m_ok)
            qFatal("the tests' database server %s:%d (QUORVIC_TEST_DB_*) can't be used: %s",
                   qPrintable(m_host), m_port, qPrintable(m_reason));
    });
    QString err;
    const QByteArray create = QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 "
                                             "COLLATE utf8mb4_general_ci;")
                                  .arg(m_name)
                                  .toUtf8();
    // Runs without a database argument, since the database does not exist yet.
    if (!runClient({}, create, &err)) {
        m_reason = QStringLiteral("cannot create the test database: ") + err;
        return;
    }
    const QString root = QStringLiteral(QUORVIC_SOURCE_DIR);
    // The schema must load before the seed rows. The || stops at the first failure, so err holds
    // that file's error.
    if (!runSqlFile(root + QStringLiteral("/db/schema.sql"), &err)
        || !runSqlFile(root + QStringLiteral("/db/seed.sql"), &err)) {
        m_reason = QStringLiteral("cannot load the schema: ") + err;
        // The half-loaded database is dropped here. The guard then ends the run, so the destructor
        // never gets to drop it.
        runClient({}, QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(m_name).toUtf8(), nullptr);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connection);
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setDatabaseName(m_name);
    if (!db.open()) {
        m_reason = QStringLiteral("cannot open the test database: ") + db.lastError().text();
        return;
    }
    m_ok = true;
}

TestDatabase::~TestDatabase()
{
    // The handle is closed inside its own block so that no QSqlDatabase copy is alive when
    // removeDatabase runs. Qt warns about connections still in use.
    if (!m_connection.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    // Dropped only when a name was made, which happens after the host check. An object that never
    // reached the server runs no client.
    if (!m_name.isEmpty() && !m_host.isEmpty())
        runClient({}, QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(m_name).toUtf8(), nullptr);
}

QSqlDatabase TestDatabase::db() const
{
    return QSqlDatabase::database(m_connection);
}

QSqlDatabase TestDatabase::openExtraConnection(const QString &connectionName) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setDatabaseName(m_name);
    db.open();
    return db;
}

bool TestDatabase::runSqlFile(const QString &path, QString *error) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read ") + path;
        return false;
    }
    // The database name is passed as the client's last argument, so the file's statements run in
    // that database.
    return runClient({m_name}, f.readAll(), error);
}

bool TestDatabase::exec(const QString &sql, QString *error) const
{
    QSqlQuery q(db());
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

QStringList TestDatabase::column(const QString &sql) const
{
    QStringList out;
    QSqlQuery q(db());
    // On failure the query is inactive, next() returns false, and the list comes back empty.
    if (!q.exec(sql))
        qWarning("%s", qPrintable(q.lastError().text()));
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

QString TestDatabase::value(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        qWarning("%s", qPrintable(q.lastError().text()));
    // A NULL first value converts to an empty string, the same as when there are no rows.
    return q.next() ? q.value(0).toString() : QString();
}

bool TestDatabase::runClient(const QStringList &args, const QByteArray &input, QString *error) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), m_password); // keeps it off the command line
    p.setProcessEnvironment(env);
    // --no-defaults keeps the client from reading option files, so only these arguments decide the
    // server, port and user.
    QStringList all{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=tcp"),
                    QStringLiteral("-h"), m_host, QStringLiteral("-P"), QString::number(m_port),
                    QStringLiteral("-u"), m_user, QStringLiteral("--default-character-set=utf8mb4")};
    all += args;
    p.start(QStringLiteral("mariadb"), all);
    if (!p.waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("the mariadb client did not start");
        return false;
    }
    // The statements go in on standard input. Closing the channel gives the client end-of-input,
    // so it finishes once they have run.
    p.write(input);
    p.closeWriteChannel();
    // A timeout, a crash or a nonzero exit all count as failure, and the client's standard error
    // becomes the message.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace qtest
