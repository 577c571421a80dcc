#pragma once

#include <QDateTime>
#include <QSqlError>
#include <QString>

#include <functional>

class QSqlQuery;

namespace quorvic {

// The key of every new row (column OID): the time "yymmdd:hhnnss", a colon
// and a six-digit number, 20 characters in all. Each window that creates rows
// keeps its own OidText.
//
// Two workstations adding a row in the same second would make the same key
// when both counters started at 0, and one insert would be lost; so a counter
// starts at a random number, and an insert that hits a duplicate key tries
// again with the next number (insert_with_new_oid).
class OidText
{
public:
    static constexpr int Modulus = 1000000;

    OidText();                       // counter at a random value below 1,000,000
    explicit OidText(int start);     // counter at start (modulo 1,000,000)

    // Moves the counter on by one (modulo 1,000,000) and returns the key made
    // from Clock::now() and the new counter value.
    QString next();

    int counter() const { return m_counter; }
    void setCounter(int value);

    // "yymmdd:hhnnss:NNNNNN" for the moment and number (number modulo 1,000,000).
    static QString make(const QDateTime &when, int number);

private:
    int m_counter = 0;
};

// True for MariaDB's "duplicate entry for key" error (1062).
bool is_duplicate_key_error(const QSqlError &error);

// Runs insert(key) with a new key from oid; when the insert fails with a
// duplicate key it tries again with the next key, up to maxAttempts times.
// insert returns the error of its statement (an invalid QSqlError on success).
// Returns the key of the stored row, or an empty text when the insert failed
// (the last error in *error).
QString insert_with_new_oid(OidText &oid, const std::function<QSqlError(const QString &key)> &insert,
                            QSqlError *error = nullptr, int maxAttempts = 50);

// The same for a prepared INSERT: binds the key to placeholder (":OID" by
// default) and executes the query for each attempt; the other values stay bound.
QString exec_insert_with_new_oid(OidText &oid, QSqlQuery &prepared, const QString &placeholder = QStringLiteral(":OID"),
                                 QSqlError *error = nullptr, int maxAttempts = 50);

} // namespace quorvic
