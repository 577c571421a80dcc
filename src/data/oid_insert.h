#pragma once

#include "base/oid_text.h"

#include <QSqlError>
#include <QString>

#include <functional>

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

// The same for a prepared INSERT: binds the key to placeholder (":OID" by
// default) and executes the query for each attempt; the other values stay bound.
QString exec_insert_with_new_oid(OidText &oid, QSqlQuery &prepared, const QString &placeholder = QStringLiteral(":OID"),
                                 QSqlError *error = nullptr, int maxAttempts = 50);

} // namespace quorvic
