/*
 * Inserts a row under a fresh key from OidText and tries the next key only when the database
 * reports a duplicate key, so a taken key costs one more attempt while any other failure ends at
 * once. exec_insert_with_new_oid turns one INSERT, run through run_statement, into the per-key
 * callback that insert_with_new_oid drives.
 */
#include "data/oid_insert.h"

#include "data/db_link.h"

#include <QSqlQuery>

namespace quorvic {

bool is_duplicate_key_error(const QSqlError &error)
{
    return error.type() != QSqlError::NoError && error.nativeErrorCode() == QLatin1String("1062");
}

QString insert_with_new_oid(OidText &oid, const std::function<QSqlError(const QString &key)> &insert,
                            QSqlError *error, int maxAttempts)
{
    QSqlError last;
    // qMax makes a zero or negative maxAttempts still try once.
    for (int attempt = 0; attempt < qMax(1, maxAttempts); ++attempt) {
        const QString key = oid.next();
        last = insert(key);
        if (last.type() == QSqlError::NoError) {
            if (error)
                *error = QSqlError();
            return key;
        }
        // Two duplicate-key errors, then a success, return the third key.
        if (!is_duplicate_key_error(last))
            break;
    }
    // After every attempt collided, the last duplicate-key error is reported.
    if (error)
        *error = last;
    return {};
}

QString exec_insert_with_new_oid(OidText &oid, const QSqlDatabase &db, const QString &sql,
                                 const std::function<void(QSqlQuery &)> &bind, const QString &placeholder,
                                 QSqlError *error, int maxAttempts)
{
    return insert_with_new_oid(
        oid,
        [&](const QString &key) {
            QSqlQuery q(db);
            QSqlError e;
            if (run_statement(db, q, sql, StatementKind::Write,
                              [&](QSqlQuery &b) {
                                  if (bind)
                                      bind(b);
                                  // The key is bound after bind, so it wins over any value that
                                  // bind put on the placeholder.
                                  b.bindValue(placeholder, key);
                              },
                              &e))
                return QSqlError();
            // Without this, an empty error would read as success and the unstored key would be
            // returned.
            if (e.type() == QSqlError::NoError) // a failed exec always reports something
                e = QSqlError(QString(), QStringLiteral("insert failed"), QSqlError::StatementError);
            return e;
        },
        error, maxAttempts);
}

} // namespace quorvic
