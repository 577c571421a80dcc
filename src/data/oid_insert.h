#pragma once

#include "base/oid_text.h"

#include <QSqlError>
#include <QString>

#include <functional>

class QSqlDatabase;
class QSqlQuery;

namespace quorvic {

// True for MariaDB's "duplicate entry for key" error (1062).
bool is_duplicate_key_error(const QSqlError &error);

// Runs insert(key) with a new key from oid; when the insert fails with a
// duplicate key it tries again with the next key, up to maxAttempts times.
// insert returns the error of its statement (an invalid QSqlError on success).
// Returns the key of the stored row, or an empty text when the insert failed
// (the last error in *error).
QString insert_with_new_oid(OidText &oid, const std::function<QSqlError(const QString &key)> &insert,
                            QSqlError *error = nullptr, int maxAttempts = 50);

// The same for the INSERT `sql` on `db`, run through the statement path for
// each attempt: `bind` binds every value but the key, which is bound to
// `placeholder` (":OID" by default). An insert whose answer was lost with
// the link is not tried again: it fails (inside a transaction nothing of it
// stays).
QString exec_insert_with_new_oid(OidText &oid, const QSqlDatabase &db, const QString &sql,
                                 const std::function<void(QSqlQuery &)> &bind,
                                 const QString &placeholder = QStringLiteral(":OID"), QSqlError *error = nullptr,
                                 int maxAttempts = 50);

} // namespace quorvic
