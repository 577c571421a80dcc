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

// Why a write can't go where its table is missing and can't be made (an
// account without the right to make it).
QSqlError missing_table_error()
{
    return QSqlError(QString(),
                     QStringLiteral("작업한 자료를 기록하는 테이블(%1)이 없습니다. 관리자에게 알려 주세요.")
                         .arg(kWrittenRowsTable),
                     QSqlError::StatementError);
}

} // namespace

QSqlError write_key_held_error()
{
    return QSqlError(QString(), QStringLiteral("먼저 보낸 같은 작업이 데이터베이스 서버에서 아직 끝나지 않았습니다."),
                     QSqlError::StatementError);
}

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

namespace {

// The longest text a write goes in (characters), well within the packet a
// server takes by default (max_allowed_packet: 16 MB on MariaDB, 4 MB on
// older servers). A longer write (a command on a very long list of rows)
// goes in several texts, one transaction.
constexpr qsizetype kOneText = 1 << 20;

qsizetype length_of(const QStringList &parts)
{
    qsizetype n = 0;
    for (const QString &part : parts)
        n += part.size() + 2;
    return n;
}

// What became of one send of a write.
struct Send
{
    enum Kind {
        Committed,   // its COMMIT's answer came: done (its record read, when it came in the same text)
        Lost,        // its COMMIT (or what came with it) was sent and the answer lost: it may have landed
        NotLanded,   // nothing of it was sent, or its COMMIT never was: this send can't land
        RefusedKey,  // the server refused its key (nothing of it was written)
        Refused,     // the server refused a statement of it or its COMMIT (nothing of it was written)
        RefusedRead, // committed, but the read of what it recorded was refused
    } kind = NotLanded;
    QSqlError error;
    bool recordRead = false; // with Committed: the answer holds the record
};

// The write's statements in texts of kOneText at most, in the order given.
QList<QStringList> in_pieces(const QStringList &parts)
{
    QList<QStringList> pieces{{}};
    qsizetype size = 0;
    for (const QString &part : parts) {
        if (!pieces.last().isEmpty() && size + part.size() + 2 > kOneText) {
            pieces.append(QStringList());
            size = 0;
        }
        pieces.last() << part;
        size += part.size() + 2;
    }
    return pieces;
}

// Sends `parts` (the key first) on a transaction open on `db`, text by
// text. -1 when every text went; else the index in `parts` of the statement
// the server refused, or -2 when the link was lost (the transaction with it).
int send_pieces(const QSqlDatabase &db, const QStringList &parts, QSqlQuery &q, QSqlError *error)
{
    int before = 0;
    for (const QStringList &piece : in_pieces(parts)) {
        int failedAt = -1;
        if (!run_statements(db, q, [&piece](const QSqlDatabase &) { return piece; }, StatementKind::Write, error,
                            nullptr, &failedAt))
            return failedAt < 0 ? -2 : before + failedAt;
        before += int(piece.size());
    }
    return -1;
}

} // namespace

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
        const QStringList own = statements(db);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QSqlError e;
        if (own.isEmpty() || send_pieces(db, QStringList{keyRow} + own, q, &e) != -1)
            return outcome(Outcome::Refused, e.isValid() ? e : QSqlError(QString(), QString(), QSqlError::ConnectionError));
        if (!record.isEmpty() && !run_statement(db, q, record, StatementKind::Read, {}, &e))
            return outcome(Outcome::Refused, e);
        if (answer)
            *answer = std::move(q);
        return outcome(Outcome::Done, QSqlError());
    }

    // One send: as one text, START TRANSACTION, the key, the statements,
    // COMMIT and the read of the record; a write too long for one text in
    // several, in a transaction on the link (none of it goes on a link made
    // again), its COMMIT on its own.
    const auto send = [&](QSqlQuery &q) -> Send {
        bool tooLong = false;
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
            if (length_of(parts) > kOneText) {
                tooLong = true;
                return {};
            }
            return parts;
        };
        QSqlError e;
        bool lost = false;
        int failedAt = -1;
        if (run_statements(db, q, text, StatementKind::Write, &e, &lost, &failedAt))
            return {Send::Committed, QSqlError(), !record.isEmpty()};
        if (!tooLong) {
            if (lost)
                return {Send::Lost, e};
            // Refused after the COMMIT: only the read of the record.
            if (failedAt < 0 || (commitAt >= 0 && failedAt > commitAt))
                return {failedAt < 0 ? Send::NotLanded : Send::RefusedRead, e};
            // The transaction the text began is ended here, before anything
            // else runs on the link (the link's end would end it too).
            if (failedAt >= 1) {
                QSqlQuery rollback(db);
                run_statement(db, rollback, QStringLiteral("ROLLBACK"), StatementKind::Write);
            }
            return {failedAt == 1 ? Send::RefusedKey : Send::Refused, e};
        }
        LinkTransaction t(db);
        if (!t.begin(&e))
            return {Send::NotLanded, e};
        const QStringList own = statements(db);
        if (own.isEmpty())
            return {Send::NotLanded, e};
        const int failed = send_pieces(db, QStringList{keyRow} + own, q, &e);
        if (failed != -1) {
            t.rollback();
            return {failed == -2 ? Send::NotLanded : failed == 0 ? Send::RefusedKey : Send::Refused, e};
        }
        if (!t.commit(&e, &lost))
            return {lost ? Send::Lost : is_link_lost(e) ? Send::NotLanded : Send::Refused, e};
        return {Send::Committed, QSqlError(), false};
    };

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
        const Send sent = send(q);
        const QSqlError &e = sent.error;
        switch (sent.kind) {
        case Send::Committed:
            if (!sent.recordRead)
                return readRecord();
            if (answer)
                *answer = std::move(q);
            return outcome(Outcome::Done, QSqlError());
        case Send::RefusedRead:
            return readRecord();
        case Send::Lost:
            // Sent, and its answer lost with the link: sent again at once,
            // on the link made again (a server known down fails it at once).
            if (resent)
                return outcome(Outcome::Unconfirmed, e);
            resent = true;
            continue;
        case Send::NotLanded:
            // Nothing of this send can land: an earlier send, if any, is
            // still not known.
            return outcome(resent ? Outcome::Unconfirmed : Outcome::Refused, e);
        case Send::RefusedKey:
            if (is_duplicate(e))
                return readRecord();
            if (e.nativeErrorCode() == QLatin1String("1146") && !tableMade) {
                // A database made before the table: made now, as the schema
                // has it, and the write sent as it was (nothing of it landed).
                tableMade = true;
                QSqlQuery make(db);
                QSqlError made;
                if (!run_statement(db, make, written_rows_table_sql(), StatementKind::Write, {}, &made))
                    return outcome(resent ? Outcome::Unconfirmed : Outcome::Refused,
                                   is_link_lost(made) ? made : missing_table_error());
                continue;
            }
            // A lock wait on the key: an earlier send that the server still
            // holds open.
            if (resent && is_lock_wait(e))
                return outcome(Outcome::Unconfirmed, write_key_held_error());
            break;
        case Send::Refused:
            break;
        }
        if (!resent)
            return outcome(Outcome::Refused, e);
        // The resend was refused, but an earlier send may still be on its
        // way, or held open on the server: the key alone decides.
        QSqlQuery alone(db);
        QSqlError settled;
        if (run_statement(db, alone, keyRow, StatementKind::Write, {}, &settled))
            return outcome(Outcome::Refused, e); // no send of it can land now
        if (is_duplicate(settled))
            return readRecord();
        return outcome(Outcome::Unconfirmed, is_lock_wait(settled)   ? write_key_held_error()
                                             : is_link_lost(settled) ? settled
                                                                     : e);
    }
}

} // namespace quorvic
