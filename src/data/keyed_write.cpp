#include "data/keyed_write.h"

#include "data/db_link.h"
#include "data/record_set.h"

#include <QUuid>

#include <utility>

namespace quorvic {

namespace {

bool is_duplicate(const QSqlError &e)
{
    // By its unique key (1062), or by an engine that reads and writes
    // another server's table (1022, "can't write; duplicate key").
    return e.nativeErrorCode() == QLatin1String("1062") || e.nativeErrorCode() == QLatin1String("1022");
}

bool is_lock_wait(const QSqlError &e)
{
    // A lock wait, or a deadlock (on a cluster also a write that lost to
    // another node's): nothing the key can tell.
    return e.nativeErrorCode() == QLatin1String("1205") || e.nativeErrorCode() == QLatin1String("1213");
}

// Why a write is not confirmed while its key waits: an earlier send of it
// that the server still holds. Never the lock wait's own sentence, which
// says that the write was not done.
QSqlError key_held_error(const QSqlError &e)
{
    return QSqlError(QString(),
                     QStringLiteral("먼저 보낸 같은 작업이 데이터베이스 서버에서 아직 끝나지 않았습니다. (%1)")
                         .arg(e.databaseText().trimmed()),
                     QSqlError::StatementError);
}

QSqlError missing_table_error(const QSqlError &e)
{
    return QSqlError(QStringLiteral("작업한 자료를 기록하는 테이블(%1)이 없습니다. 관리자에게 알려 주세요.")
                         .arg(kWrittenRowsTable),
                     e.databaseText(), QSqlError::StatementError, e.nativeErrorCode());
}

} // namespace

KeyedWrite::KeyedWrite() : m_key(QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex())) {}

QString KeyedWrite::key() const
{
    return QLatin1Char('\'') + m_key + QLatin1Char('\'');
}

QString KeyedWrite::noteIf(const QSqlDatabase &link, const QString &table, const QString &condition) const
{
    return QStringLiteral("UPDATE %1 SET TABLENAME = %2 WHERE KEYID = %3 AND (%4)")
        .arg(kWrittenRowsTable, escaped_value(link, table), key(), condition);
}

QString KeyedWrite::noted() const
{
    return QStringLiteral("SELECT TABLENAME <> '' FROM %1 WHERE KEYID = %2").arg(kWrittenRowsTable, key());
}

QString KeyedWrite::recordRows(const QSqlDatabase &link, const QString &table, const QString &keyColumn,
                               const QString &where) const
{
    // The row's entry: the first half of the write's key, and half of a
    // hash of the write's key and the row's, so that the write's entries are
    // found together by the primary key.
    return QStringLiteral("INSERT INTO %1 (KEYID, TABLENAME, ROWKEY, ROWSUM, WRITTEN) "
                          "SELECT CONCAT('%2', LEFT(MD5(CONCAT(%3, '/', %5)), 16)), %4, %5, %3, NOW() "
                          "FROM %6 %7 FOR UPDATE")
        .arg(kWrittenRowsTable, m_key.left(16), key(), escaped_value(link, table), keyColumn, table, where);
}

QString KeyedWrite::recorded() const
{
    return QStringLiteral("SELECT ROWKEY FROM %1 WHERE KEYID LIKE '%2%' AND ROWSUM = %3")
        .arg(kWrittenRowsTable, m_key.left(16), key());
}

KeyedWrite::Outcome KeyedWrite::run(const QSqlDatabase &db,
                                    const std::function<QStringList(const QSqlDatabase &)> &statements,
                                    const QString &record, QSqlQuery *answer, QSqlError *error)
{
    const auto outcome = [error](Outcome o, const QSqlError &e) {
        if (error)
            *error = e;
        return o;
    };
    const QString keyRow = QStringLiteral("INSERT INTO %1 (KEYID, TABLENAME, WRITTEN) VALUES (%2, '', NOW())")
                               .arg(kWrittenRowsTable, key());
    // Inside a transaction of the caller's, the write is part of it: its key
    // and statements commit, or not, with it (a link lost inside it fails it
    // whole, and nothing of it is sent again), and what it recorded is read
    // in it.
    if (in_link_transaction(db)) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QSqlError e;
        const auto within = [&](const QSqlDatabase &link) -> QStringList {
            const QStringList own = statements(link);
            if (own.isEmpty())
                return {};
            QStringList parts{keyRow};
            parts += own;
            if (!record.isEmpty())
                parts << record;
            return parts;
        };
        if (!run_statements(db, q, within, StatementKind::Write, &e))
            return outcome(Outcome::Refused, e);
        if (answer)
            *answer = std::move(q);
        return outcome(Outcome::Done, QSqlError());
    }
    // Where the text's COMMIT stands, once it is made.
    int commitAt = -1;
    const auto text = [&](const QSqlDatabase &link) -> QStringList {
        const QStringList own = statements(link);
        if (own.isEmpty())
            return {};
        QStringList parts{QStringLiteral("START TRANSACTION"), keyRow};
        parts += own;
        commitAt = int(parts.size());
        parts << QStringLiteral("COMMIT");
        if (!record.isEmpty())
            parts << record;
        return parts;
    };
    constexpr int keyAt = 1;
    // The write is done: what it recorded is read on its own.
    const auto readRecord = [&] {
        if (record.isEmpty())
            return outcome(Outcome::Done, QSqlError());
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QSqlError e;
        if (!run_statement(db, q, record, StatementKind::Read, {}, &e))
            return outcome(Outcome::Unconfirmed, e);
        if (answer)
            *answer = std::move(q);
        return outcome(Outcome::Done, QSqlError());
    };
    bool resent = false;
    bool tableMade = false;
    for (;;) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QSqlError e;
        bool lost = false;
        int failedAt = -1;
        commitAt = -1;
        if (run_statements(db, q, text, StatementKind::Write, &e, &lost, &failedAt)) {
            if (answer)
                *answer = std::move(q);
            return outcome(Outcome::Done, QSqlError());
        }
        if (lost) {
            // Sent, and its answer lost with the link: sent again at once,
            // on the link made again (a server known down fails it at once).
            if (resent)
                return outcome(Outcome::Unconfirmed, e);
            resent = true;
            continue;
        }
        // Nothing of this send went out (the link is down, or could not be
        // made): an earlier send, if any, is still not known.
        if (failedAt < 0)
            return outcome(resent ? Outcome::Unconfirmed : Outcome::Refused, e);
        // Refused by the server after the COMMIT: only the read of the
        // record failed, the write is done.
        if (commitAt >= 0 && failedAt > commitAt)
            return readRecord();
        // The transaction the text began is ended here, before anything
        // else runs on the link (the link's end would end it too).
        if (failedAt >= keyAt) {
            QSqlQuery rollback(db);
            run_statement(db, rollback, QStringLiteral("ROLLBACK"), StatementKind::Write);
        }
        if (failedAt == keyAt && is_duplicate(e))
            return readRecord();
        if (failedAt == keyAt && e.nativeErrorCode() == QLatin1String("1146") && !tableMade) {
            // A database made before the table: made now, as the schema has
            // it, and the write sent as it was (nothing of it landed).
            tableMade = true;
            QSqlQuery make(db);
            QSqlError made;
            if (!run_statement(db, make, written_rows_table_sql(), StatementKind::Write, {}, &made))
                return outcome(resent ? Outcome::Unconfirmed : Outcome::Refused,
                               is_link_lost(made) ? made : missing_table_error(made));
            continue;
        }
        if (!resent)
            return outcome(Outcome::Refused, e);
        // The resend was refused, but an earlier send may still be on its
        // way, or held open on the server: the key alone decides. A lock
        // wait on the key itself is such an earlier send still held.
        if (failedAt == keyAt && is_lock_wait(e))
            return outcome(Outcome::Unconfirmed, key_held_error(e));
        QSqlQuery alone(db);
        QSqlError settled;
        if (run_statement(db, alone, keyRow, StatementKind::Write, {}, &settled))
            return outcome(Outcome::Refused, e); // no send of it can land now
        if (is_duplicate(settled))
            return readRecord();
        return outcome(Outcome::Unconfirmed, is_lock_wait(settled)   ? key_held_error(settled)
                                             : is_link_lost(settled) ? settled
                                                                     : e);
    }
}

} // namespace quorvic
