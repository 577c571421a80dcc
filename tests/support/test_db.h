#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace qtest {

// A freshly created database of its own for one test executable, on the
// private MariaDB server that scripts/test starts. The schema and the seed
// rows are loaded; the database is dropped again when the object goes.
//
// Outside scripts/test there is no server: available() is false and
// skipReason() says why, so the test is skipped, never passed silently.
// Where a server is named (QUORVIC_TEST_DB_*) but its database can't be
// made, the test executable ends at once with the reason: a run whose
// server is gone would otherwise pass with its database tests skipped.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool available() const { return m_ok; }
    QString skipReason() const { return m_reason; }

    QString name() const { return m_name; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // The connection (opened on this database) that the test should use.
    QSqlDatabase db() const;
    QString connectionName() const { return m_connection; }

    // Opens another connection to the same database (a second workstation).
    QSqlDatabase openExtraConnection(const QString &connectionName) const;

    // Runs a file of SQL statements through the mariadb client.
    bool runSqlFile(const QString &path, QString *error = nullptr) const;
    // Runs one statement on the connection and fails loudly on error.
    bool exec(const QString &sql, QString *error = nullptr) const;
    // The first column of a query's rows, a NULL as "<null>"; the error is
    // warned of (the rows are then none).
    QStringList column(const QString &sql) const;
    // The first value of a query's first row, empty when there is none or
    // it is NULL; the error is warned of.
    QString value(const QString &sql) const;

private:
    bool runClient(const QStringList &args, const QByteArray &input, QString *error) const;

    bool m_ok = false;
    QString m_reason;
    QString m_name;
    QString m_host;
    int m_port = 0;
    QString m_user;
    QString m_password;
    QString m_connection;
};

// Skips the calling test function when there is no database.
#define QTEST_REQUIRE_DB(tdb)                                                                      \
    do {                                                                                           \
        if (!(tdb).available())                                                                    \
            QSKIP(qPrintable((tdb).skipReason()));                                                 \
    } while (0)

} // namespace qtest
