// Writing a record set's rows: insert, update and delete by key with bound
// values, each save under a key of its own that the database refuses twice,
// and what another workstation did meanwhile.

#include "data/record_set_internal.h"

#include "data/field_types.h"

#include <QSqlField>
#include <QUuid>

namespace quorvic {

using namespace detail;

QString written_rows_table_sql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n"
                          "  KEYID CHAR(32) CHARACTER SET ascii NOT NULL,\n"
                          "  TABLENAME VARCHAR(64) NOT NULL,\n"
                          "  ROWKEY VARCHAR(64) NULL,\n"
                          "  ROWSUM CHAR(32) CHARACTER SET ascii NULL,\n"
                          "  WRITTEN DATETIME NOT NULL,\n"
                          "  PRIMARY KEY (KEYID)\n"
                          ") ENGINE=InnoDB")
        .arg(kWrittenRowsTable);
}

QStringList RecordSet::tableColumns()
{
    if (m_tableInfoRead)
        return m_tableColumns;
    QSqlQuery q(m_db);
    m_tableInfoError = QSqlError();
    m_tableColumns.clear();
    m_columnWidths.clear();
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                                    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                     {m_table}, StatementKind::Read, &m_tableInfoError)) {
        // m_tableInfoError says why
    } else {
        while (q.next()) {
            const QString name = q.value(0).toString();
            m_tableColumns.append(name);
            if (!q.value(1).isNull())
                m_columnWidths.insert(name.toUpper(), q.value(1).toInt());
        }
        if (q.lastError().isValid()) { // the link broke while reading
            m_tableInfoError = q.lastError();
            m_tableColumns.clear();
        }
        m_tableInfoRead = !m_tableColumns.isEmpty();
        if (!m_tableInfoRead && !m_tableInfoError.isValid())
            m_tableInfoError = QSqlError(QString(), QStringLiteral("no table %1").arg(m_table));
    }
    return m_tableColumns;
}

namespace {

bool is_number_column(const QSqlField &field)
{
    return is_whole_number(field) || is_fraction(field);
}

// Why a typed text can't go into a numeric column (empty when it can): a
// text of blanks is no number (it is stored as NULL), any other text must be
// one.
QString number_error(const QSqlField &field, const QVariant &v)
{
    if (!is_number_column(field) || v.typeId() != QMetaType::QString)
        return {};
    const QString text = v.toString().trimmed();
    bool ok = text.isEmpty();
    if (!ok)
        text.toDouble(&ok);
    return ok ? QString() : QStringLiteral("%1: 숫자로 입력해 주세요. (%2)").arg(field.name(), text);
}

// An insert of the columns, their values bound in the same order.
QString insert_sql(const QString &table, const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names << ident(column);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(ident(table), names.join(QStringLiteral(", ")),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

// A sum of a row as it is stored: every column of the table as the server
// quotes it (NULL apart from the text 'NULL'), taken as bytes so that no
// collations meet.
QString row_sum_sql(const QString &alias, const QStringList &columns)
{
    QStringList parts;
    for (const QString &column : columns)
        parts << QStringLiteral("CAST(QUOTE(%1.%2) AS BINARY)").arg(alias, ident(column));
    return QStringLiteral("MD5(CONCAT_WS(',', %1))").arg(parts.join(QStringLiteral(", ")));
}

// Whether the server refused an insert because a row holds `key` already.
bool key_taken(const QSqlError &e, const QVariant &key)
{
    return e.nativeErrorCode() == QLatin1String("1062")
           && e.databaseText().contains(QLatin1Char('\'') + key.toString() + QLatin1Char('\''));
}

} // namespace

QVariant RecordSet::boundValue(int column, const QVariant &v)
{
    if (!v.isValid())
        return v; // NULL
    // An emptied numeric field holds no number: NULL, never a text the
    // server's strict mode refuses.
    const QSqlField field = m_header.field(column);
    if (is_number_column(field) && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant(field.metaType());
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        if (s.isNull())
            s = QStringLiteral(""); // an empty text, not NULL
        if (m_cutToWidth) {
            const int width = m_columnWidths.value(fieldName(column).toUpper(), -1);
            if (width >= 0 && s.size() > width) {
                s.truncate(width);
                if (!s.isEmpty() && s.back().isHighSurrogate())
                    s.chop(1);
            }
        }
        return s;
    }
    return v;
}

QString RecordSet::keyText(const QList<QVariant> &row) const
{
    const int k = m_header.indexOf(m_keyColumn);
    return k >= 0 ? row.value(k).toString() : QString();
}

bool RecordSet::rowStatement(QString *sql, QVariantList *binds, QString *error)
{
    sql->clear();
    binds->clear();
    const QStringList columns = tableColumns();
    if (m_state == RecordState::Insert) {
        QStringList names;
        for (int i = 0; i < fieldCount(); ++i) {
            if (!m_modified.value(i))
                continue;
            if (!columns.contains(fieldName(i), Qt::CaseInsensitive))
                continue; // a display-only column of the statement
            if (const QString bad = number_error(m_header.field(i), m_buffer.at(i)); !bad.isEmpty()) {
                *error = kSaveFailed + QLatin1Char('\n') + bad;
                return false;
            }
            names << fieldName(i);
            *binds << boundValue(i, m_buffer.at(i));
        }
        *sql = insert_sql(m_table, names);
        return true;
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx < 0) {
        *error = kSaveFailed + QStringLiteral("\n자료의 키(%1)가 없습니다.").arg(m_keyColumn);
        return false;
    }
    const Row read = readValues();
    QStringList sets;
    QStringList where{ident(m_keyColumn) + QStringLiteral(" = ?")};
    QVariantList values;
    QVariantList whereBinds{read.at(keyIdx)};
    for (int i = 0; i < fieldCount(); ++i) {
        if (!m_modified.value(i) || !columns.contains(fieldName(i), Qt::CaseInsensitive))
            continue;
        if (const QString bad = number_error(m_header.field(i), m_buffer.at(i)); !bad.isEmpty()) {
            *error = kSaveFailed + QLatin1Char('\n') + bad;
            return false;
        }
        sets << ident(fieldName(i)) + QStringLiteral(" = ?");
        values << boundValue(i, m_buffer.at(i));
        // Only while the row still holds what this workstation read: a
        // change made meanwhile elsewhere is never overwritten unseen.
        where << unchanged_condition(fieldName(i), read.at(i), whereBinds);
    }
    if (sets.isEmpty())
        return true; // nothing of the table changed
    if (scopeApplies()) {
        where << ident(m_scopeColumn) + QStringLiteral(" = ?");
        whereBinds << m_scopeValue;
    }
    *sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
               .arg(ident(m_table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    *binds = values + whereBinds;
    return true;
}

bool RecordSet::prepareWrittenRows(QSqlError *error)
{
    if (m_writtenRowsReady)
        return true;
    // Looked for first: making it, even where it exists, would wait for a
    // backup's global read lock that a save of a row does not wait for.
    QSqlQuery q(m_db);
    if (!run_on_link(m_db, q, QStringLiteral("SELECT 1 FROM %1 LIMIT 0").arg(kWrittenRowsTable), {},
                     StatementKind::Read, error)) {
        if (error->nativeErrorCode() != QLatin1String("1146"))
            return false;
        // A database made before the table: made now, as the schema has it.
        if (!run_on_link(m_db, q, written_rows_table_sql(), {}, StatementKind::Write, error))
            return false;
    }
    m_writtenRowsReady = true;
    return true;
}

RecordSet::Sent RecordSet::sendKeyed(bool rowToo, QString *error, QSqlError *sqlError, bool *noRow)
{
    *noRow = false;
    *sqlError = QSqlError();
    const bool inserting = m_state == RecordState::Insert;
    const auto refused = [&](const QSqlError &e, const QString &head = kSaveFailed) {
        *error = error_with_detail(head, e);
        *sqlError = e;
        return Sent::Refused;
    };
    const auto unknown = [&](const QSqlError &e) {
        *error = error_with_detail(kOutcomeUnknown, e);
        *sqlError = e;
        return Sent::Unknown;
    };
    // Nothing of this send went out: a send before it whose answer was lost
    // is still not known.
    const auto notSent = [&](const QSqlError &e) { return m_saveUnconfirmed ? unknown(e) : refused(e); };
    const QStringList columns = tableColumns();
    QString sql;
    QVariantList binds;
    if (rowToo) {
        // Without the table's columns nothing could be written: never a
        // silent success.
        if (columns.isEmpty())
            return notSent(m_tableInfoError);
        if (!rowStatement(&sql, &binds, error))
            return Sent::Refused;
        if (sql.isEmpty())
            return Sent::Written;
    }
    QSqlError e;
    // A table that can't be made here is told by the save that needs it.
    if (!prepareWrittenRows(&e) && is_link_lost(e))
        return notSent(e);
    if (m_saveKey.isEmpty())
        m_saveKey = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
    LinkTransaction t(m_db);
    if (!t.begin(&e))
        return notSent(e);
    QSqlQuery q(m_db);
    // The key first: a second send of it waits here for the first one's
    // lock, and is refused once that one committed. The key alone names no
    // table.
    if (!run_on_link(m_db, q,
                     QStringLiteral("INSERT INTO %1 (KEYID, TABLENAME, WRITTEN) VALUES (?, ?, NOW())")
                         .arg(kWrittenRowsTable),
                     {m_saveKey, rowToo ? m_table : QStringLiteral("")}, StatementKind::Write, &e)) {
        if (is_link_lost(e))
            return unknown(e);
        t.rollback();
        if (e.nativeErrorCode() == QLatin1String("1062"))
            return Sent::Landed;
        // An earlier send of this save that the server still runs holds
        // the key: it ends one way or the other.
        if (m_saveUnconfirmed && e.nativeErrorCode() == QLatin1String("1205"))
            return unknown(e);
        if (e.nativeErrorCode() == QLatin1String("1146"))
            return refused(e, kSaveFailed + QStringLiteral("\n저장한 자료를 기록하는 테이블(%1)이 없습니다. 관리자에게 "
                                                           "알려 주세요.")
                                                .arg(kWrittenRowsTable));
        return refused(e);
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    const int madeIdx = m_header.indexOf(m_keyMakerColumn);
    QVariant rowKey;
    QVariant madeId; // a key the server made for the new row
    if (rowToo) {
        for (int attempt = 0;; ++attempt) {
            if (run_on_link(m_db, q, sql, binds, StatementKind::Write, &e))
                break;
            // Lost, or held by a lock while a send before it is not known
            // (a lock wait decides nothing of that one).
            if (is_link_lost(e)
                || (m_saveUnconfirmed
                    && (e.nativeErrorCode() == QLatin1String("1205") || e.nativeErrorCode() == QLatin1String("1213"))))
                return unknown(e);
            // Another workstation took the same made key in the same
            // second: made again and tried again, so that neither row is
            // lost (this save's own earlier send would have met its key).
            const bool collision = inserting && m_keyMaker && madeIdx >= 0 && m_modified.value(madeIdx)
                                   && key_taken(e, m_buffer.at(madeIdx));
            if (collision && attempt + 1 < m_keyAttempts) {
                m_buffer[madeIdx] = m_keyMaker();
                if (rowStatement(&sql, &binds, error))
                    continue;
            }
            t.rollback();
            return refused(e);
        }
        if (inserting) {
            rowKey = keyIdx >= 0 && m_modified.value(keyIdx) ? boundValue(keyIdx, m_buffer.at(keyIdx)) : QVariant();
            if (rowKey.toString().isEmpty())
                rowKey = madeId = q.lastInsertId();
        } else {
            *noRow = q.numRowsAffected() == 0;
            rowKey = m_modified.value(keyIdx) ? boundValue(keyIdx, m_buffer.at(keyIdx)) : readValues().at(keyIdx);
        }
        // Which row the save wrote and a sum of it as the save left it: a
        // later send of the same save, refused for its key, reads the row by
        // them, and whether anyone changed it since. An update that changed
        // nothing (the row no longer holds what was read, or held the new
        // values already) wrote no row: its key names none, and a later send
        // of it goes out again under the usual check.
        const QString alias = QStringLiteral("quorvic_row");
        const bool wroteRow = inserting || !*noRow;
        if (!run_on_link(m_db, q,
                         wroteRow ? QStringLiteral("UPDATE %1 SET ROWKEY = ?, ROWSUM = (SELECT %2 FROM %3 %4 "
                                                   "WHERE %4.%5 = ?) WHERE KEYID = ?")
                                        .arg(kWrittenRowsTable, row_sum_sql(alias, columns), ident(m_table), alias,
                                             ident(m_keyColumn))
                                  : QStringLiteral("UPDATE %1 SET TABLENAME = '' WHERE KEYID = ?").arg(kWrittenRowsTable),
                         wroteRow ? QVariantList{rowKey, rowKey, m_saveKey} : QVariantList{m_saveKey},
                         StatementKind::Write, &e)) {
            if (is_link_lost(e))
                return unknown(e);
            t.rollback();
            return refused(e);
        }
    }
    bool lost = false;
    if (!t.commit(&e, &lost)) {
        if (lost || is_link_lost(e))
            return unknown(e);
        return refused(e);
    }
    if (keyIdx >= 0 && m_buffer.at(keyIdx).toString().isEmpty() && madeId.isValid())
        m_buffer[keyIdx] = madeId;
    // Written: the next save is another one, with a key of its own.
    m_saveKey.clear();
    return Sent::Written;
}

RecordSet::Landed RecordSet::takeLandedRow(QSqlError *error)
{
    *error = QSqlError();
    QSqlQuery q(m_db);
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT ROWKEY, ROWSUM, TABLENAME FROM %1 WHERE KEYID = ?").arg(kWrittenRowsTable),
                     {m_saveKey}, StatementKind::Read, error)
        || !q.next())
        return Landed::Unread;
    const QVariant rowKey = q.value(0);
    const QVariant sum = q.value(1);
    if (q.value(2).toString().isEmpty()) {
        // The key alone was written (to settle the save, or by an update
        // that changed nothing): no row is the save's, and none of its sends
        // can land now. The save goes again as new.
        m_saveKey.clear();
        m_saveUnconfirmed = false;
        return Landed::Nothing;
    }
    const QStringList columns = tableColumns();
    // Without the table's columns, or a key to read the row by, the row
    // can't be taken: the save stays not confirmed.
    if (columns.isEmpty() || rowKey.isNull()) {
        *error = m_tableInfoError;
        return Landed::Unread;
    }
    const QString alias = QStringLiteral("t");
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT (%1 <=> ?) AS quorvic_same, t.* FROM %2 t WHERE t.%3 = ?")
                         .arg(row_sum_sql(alias, columns), ident(m_table), ident(m_keyColumn)),
                     {sum, rowKey}, StatementKind::Read, error))
        return Landed::Unread;
    const bool inserting = m_state == RecordState::Insert;
    m_saveKey.clear();
    m_saveUnconfirmed = false;
    if (!q.next())
        return Landed::Gone;
    // The row is this save's: it takes its place in the set as it is now.
    const QSqlRecord rec = q.record();
    Row now = m_buffer;
    for (int i = 0; i < fieldCount(); ++i)
        if (const int j = rec.indexOf(fieldName(i)); j >= 1)
            now[i] = q.value(j);
    const bool same = q.value(0).toInt() == 1;
    putRow(m_current, now);
    if (inserting)
        m_keysSeen.insert(keyText(now));
    if (!same)
        return Landed::Changed;
    // As the send left it: what the user has now goes out as an edit of it,
    // its key as stored.
    m_editRead = now;
    m_editKey = keyText(now);
    for (const int k : {m_header.indexOf(m_keyColumn), m_header.indexOf(m_keyMakerColumn)}) {
        if (k < 0)
            continue;
        m_buffer[k] = now.at(k);
        m_modified[k] = false;
    }
    setState(RecordState::Edit);
    return Landed::Same;
}

void RecordSet::endLandedConflict(Landed landed)
{
    const bool inserting = m_state == RecordState::Insert;
    endEdit();
    if (landed == Landed::Gone) {
        if (inserting) {
            dropNewRow(); // its place goes, as a cancel takes it
        } else {
            m_buffer.clear();
            m_modified.clear();
            m_dirty = false;
            setState(RecordState::Browse);
            dropCurrentRow();
        }
        setError(kGoneOnSave);
        m_lastConflict = WriteConflict::Gone;
        return;
    }
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    setState(RecordState::Browse);
    emit rowChanged(m_current);
    setError(kChangedMeanwhile);
    m_lastConflict = WriteConflict::Changed;
}

EditEnd RecordSet::settleBeforeCancel()
{
    // Whatever the lost connection still holds is let go first, so that
    // the key is not waited for.
    QString err;
    QSqlError e;
    if (!settle_lost_writes(m_db, &e)) {
        setError(error_with_detail(kCancelUnconfirmed, e), e);
        return EditEnd::Unsettled;
    }
    bool noRow = false;
    const Sent sent = sendKeyed(false, &err, &e, &noRow);
    if (sent == Sent::Written)
        return EditEnd::NeverStored; // the key is written: no send of the save can land now
    if (sent == Sent::Landed) {
        switch (takeLandedRow(&e)) {
        case Landed::Nothing:
            return EditEnd::NeverStored;
        case Landed::Gone: {
            // Stored, and deleted by another workstation since: the row
            // leaves the set, as a save that finds it so tells.
            const bool inserting = m_state == RecordState::Insert;
            endEdit();
            if (inserting) {
                dropNewRow();
            } else {
                m_buffer.clear();
                m_modified.clear();
                m_dirty = false;
                setState(RecordState::Browse);
                dropCurrentRow();
            }
            setError(kDeletedBeforeCancel);
            m_lastConflict = WriteConflict::Gone;
            return EditEnd::DeletedSince;
        }
        case Landed::Same:
        case Landed::Changed:
            // Saved after all: the row stays, as it is stored.
            m_buffer.clear();
            m_modified.clear();
            m_dirty = false;
            endEdit();
            setState(RecordState::Browse);
            emit rowChanged(m_current);
            setError(kSavedBeforeCancel);
            return EditEnd::Stored;
        case Landed::Unread:
            break;
        }
    }
    setError(error_with_detail(kCancelUnconfirmed, e), e);
    return EditEnd::Unsettled;
}

bool RecordSet::explainUnchangedRow(QString *error)
{
    const QStringList columns = tableColumns();
    const int keyIdx = m_header.indexOf(m_keyColumn);
    const Row read = readValues();
    QStringList same;
    QVariantList binds;
    for (int i = 0; i < fieldCount(); ++i) {
        if (!m_modified.value(i) || !columns.contains(fieldName(i), Qt::CaseInsensitive))
            continue;
        // Still the values read: the UPDATE matched the row but changed
        // nothing, because the new values were the old ones. Anything else
        // (also a row that another workstation set to the same new values,
        // as two counters counting up would) was changed meanwhile.
        same << unchanged_condition(fieldName(i), read.at(i), binds);
    }
    const bool scoped = scopeApplies();
    QString inScope = QStringLiteral("1");
    if (scoped) {
        inScope = ident(m_scopeColumn) + QStringLiteral(" <=> ?");
        binds << m_scopeValue;
    }
    if (same.isEmpty())
        same << QStringLiteral("1");
    binds << read.at(keyIdx);
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT (%1) AS quorvic_same, (%2) AS quorvic_in_scope, t.* FROM %3 t WHERE t.%4 = ?")
                         .arg(same.join(QStringLiteral(" AND ")), inScope, ident(m_table), ident(m_keyColumn)),
                     binds, StatementKind::Read, &e)) {
        *error = error_with_detail(kSaveFailed, e);
        m_lastSqlError = e;
        return false;
    }
    if (!q.next()) {
        m_lastConflict = WriteConflict::Gone;
        *error = kGoneOnSave;
        return false;
    }
    if (q.value(1).toInt() != 1) {
        m_lastConflict = WriteConflict::OutOfScope;
        *error = kOutOfScope;
        return false;
    }
    // The row as it now stands replaces the one read earlier.
    const QSqlRecord rec = q.record();
    Row now = read;
    for (int i = 0; i < fieldCount(); ++i) {
        const int j = rec.indexOf(fieldName(i));
        if (j >= 2)
            now[i] = q.value(j);
    }
    if (q.value(0).toInt() == 1)
        return true; // the new values were the ones it held
    putRow(m_current, now);
    m_lastConflict = WriteConflict::Changed;
    *error = kChangedMeanwhile;
    return false;
}

void RecordSet::dropCurrentRow()
{
    const int row = m_current;
    if (row < 0 || row >= rowCount())
        return;
    const QString gone = rowKey(row);
    m_keysSeen.remove(gone);
    m_marks.remove(gone);
    emit rowAboutToBeRemoved(row);
    removeSlot(row);
    // The rows after it in the statement moved up by one.
    if (m_dbOffset > 0)
        --m_dbOffset;
    emit rowRemoved();
    if (m_current >= rowCount() && canFetchMore())
        fetchMore();
    m_current = qMin(row, rowCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_slots.isEmpty();
    emit currentRowChanged(m_current);
}

void RecordSet::rereadRow(int row)
{
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx < 0 || row < 0 || row >= rowCount())
        return;
    QSqlQuery q(m_db);
    Row current = rowAt(row);
    if (!run_on_link(m_db, q, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn)),
                     {current.at(keyIdx)}, StatementKind::Read, nullptr)
        || !q.next())
        return;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < fieldCount(); ++i) {
        const int j = rec.indexOf(fieldName(i));
        if (j >= 0)
            current[i] = q.value(j);
    }
    putRow(row, current);
}

RecordSet::Row RecordSet::readValues() const
{
    if (m_state == RecordState::Edit && m_editRead.size() == fieldCount())
        return m_editRead;
    return rowAt(m_current);
}

bool RecordSet::post()
{
    if (!isEditing())
        return true;
    m_lastConflict = WriteConflict::None;
    // Saved on purpose: no longer an edit given up.
    m_cancelWanted = false;
    if (m_table.isEmpty()) {
        setError(kSaveFailed + QStringLiteral("\n저장할 테이블이 정해지지 않았습니다."));
        return false;
    }
    const bool inserting = m_state == RecordState::Insert;
    if (refuseWithoutScope())
        return false;
    // Rights may have been taken away while the row was being edited.
    if (!editAllowed() || (inserting && !insertAllowed())) {
        setError(inserting ? QStringLiteral("자료를 추가할 권한이 없습니다.") : kNoEditRight);
        return false;
    }
    if (m_beforePost) {
        QString why;
        if (!m_beforePost(*this, &why)) {
            setError(why);
            return false;
        }
    }
    QString err;
    QSqlError sqlErr;
    bool noRow = false;
    bool sentAgain = false;
    // A send of this save whose answer was lost may still be held open on
    // the server by its connection: ended first, so that its key is let go.
    // While it can't be (the server does not answer, or the write runs on),
    // the key is not free either: not known, without a second wait.
    const auto unsettled = [this] {
        QSqlError e;
        if (settle_lost_writes(m_db, &e))
            return false;
        setError(error_with_detail(kOutcomeUnknown, e), e);
        emit rowChanged(m_current);
        return true;
    };
    if (m_saveUnconfirmed && unsettled())
        return false;
    for (;;) {
        const bool wasUnconfirmed = m_saveUnconfirmed;
        const Sent sent = sendKeyed(true, &err, &sqlErr, &noRow);
        if (sent == Sent::Written)
            break;
        if (sent == Sent::Refused) {
            // Told with its reason; a send of the save still unconfirmed is
            // decided by the next save, under the same key.
            setError(err, sqlErr);
            emit rowChanged(m_current); // a retried key shows
            return false;
        }
        if (sent == Sent::Unknown) {
            m_saveUnconfirmed = true;
            if (wasUnconfirmed || sentAgain) {
                setError(err, sqlErr);
                emit rowChanged(m_current);
                return false;
            }
            // Sent, but the answer was lost with the link: sent again at
            // once on a new link under the same key, after what the lost
            // connection still holds was let go. A server that stopped
            // answering is known down by now, and the second send fails at
            // once.
            sentAgain = true;
            if (unsettled())
                return false;
            continue;
        }
        QSqlError e;
        const Landed landed = takeLandedRow(&e);
        if (landed == Landed::Same || landed == Landed::Nothing)
            continue; // the rest goes out as an edit of that row, or anew
        if (landed == Landed::Unread) {
            setError(error_with_detail(kOutcomeUnknown, e), e);
            emit rowChanged(m_current);
            return false;
        }
        endLandedConflict(landed);
        return false;
    }
    if (noRow && !explainUnchangedRow(&err)) {
        const WriteConflict conflict = m_lastConflict;
        if (conflict == WriteConflict::None) {
            setError(err, m_lastSqlError); // the look itself failed: the edit stays
            emit rowChanged(m_current);
            return false;
        }
        // Nothing was written: the edit ends and the set shows the row as it
        // now stands (or no longer shows it).
        m_buffer.clear();
        m_modified.clear();
        m_dirty = false;
        endEdit();
        setState(RecordState::Browse);
        if (conflict == WriteConflict::Gone)
            dropCurrentRow();
        else
            emit rowChanged(m_current);
        setError(err);
        m_lastConflict = conflict;
        return false;
    }
    putRow(m_current, m_buffer);
    if (inserting)
        m_keysSeen.insert(keyText(m_buffer));
    rereadRow(m_current);
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    endEdit();
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    setState(RecordState::Browse);
    emit rowChanged(m_current);
    if (m_afterPost)
        m_afterPost(*this);
    return true;
}

// The key a delete of the current row names: the one the set holds for the
// row when it is read by key, whatever became of the read of its values (a
// row whose read failed reads as empty, and NULL names no row); else the
// key among the values read. Null, with the reason as the error, when
// there is none: a row that could not be read is never taken for a row
// that is gone.
QVariant RecordSet::deleteKey(int keyIndex)
{
    const QString slot = m_slots.at(m_current);
    if (m_windowed && !isOwnSlot(slot))
        return slot;
    const QVariant key = rowAt(m_current).value(keyIndex);
    if (!key.isNull())
        return key;
    if (!rowIsRead(m_current))
        setError(m_lastError.isEmpty() ? kReadFailed : m_lastError);
    else
        setError(kDeleteFailed + QStringLiteral("\n자료의 키(%1)가 없습니다.").arg(m_keyColumn));
    return {};
}

bool RecordSet::remove()
{
    m_lastConflict = WriteConflict::None;
    if (m_state == RecordState::Insert)
        return cancel();
    if (!isOpen() || m_current < 0) {
        setError(QStringLiteral("삭제할 자료가 없습니다."));
        return false;
    }
    if (refuseWithoutScope())
        return false;
    if (!deleteAllowed()) {
        setError(kNoDeleteRight);
        return false;
    }
    if (m_state == RecordState::Edit && !cancel())
        return false;
    if (m_slots.isUnknown(m_current) && !readByPlace(m_current)) {
        // No key known for the row yet: its read failed (told why), or its
        // key is still to come.
        setError(readsHeldAt(m_current) && !m_lastError.isEmpty() ? m_lastError : kStillReading);
        return false;
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (m_table.isEmpty() || keyIdx < 0) {
        setError(kDeleteFailed + QStringLiteral("\n자료의 키(%1)가 없습니다.").arg(m_keyColumn));
        return false;
    }
    const QVariant key = deleteKey(keyIdx);
    if (key.isNull())
        return false;
    if (m_beforeDelete) {
        QString why;
        if (!m_beforeDelete(*this, &why)) {
            setError(why);
            return false;
        }
    }
    const bool scoped = scopeApplies();
    QSqlQuery q(m_db);
    QVariantList binds{key};
    if (scoped)
        binds << m_scopeValue;
    QSqlError e;
    bool unknown = false;
    bool deleted = run_on_link(m_db, q,
                               QStringLiteral("DELETE FROM %1 WHERE %2 = ?%3")
                                   .arg(ident(m_table), ident(m_keyColumn),
                                        scoped ? QStringLiteral(" AND %1 = ?").arg(ident(m_scopeColumn)) : QString()),
                               binds, StatementKind::Write, &e, &unknown);
    if (!deleted && unknown) {
        // Sent, but the answer was lost with the link: once the lost
        // connection is ended on the server, the row is looked for.
        QSqlQuery look(m_db);
        QSqlError lookErr;
        if (!settle_lost_writes(m_db, &lookErr)
            || !run_on_link(m_db, look,
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn)),
                         {key}, StatementKind::Read, &lookErr)) {
            setError(error_with_detail(kDeleteUnknown, e, Doing::Deleting), e);
            return false;
        }
        deleted = !look.next();
    }
    if (!deleted) {
        setError(error_with_detail(kDeleteFailed, e, Doing::Deleting), e);
        return false;
    }
    if (!unknown && q.numRowsAffected() == 0) {
        // Nothing deleted: the row is gone already, or not the user's to delete.
        QSqlQuery look(m_db);
        if (!run_on_link(m_db, look,
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn)),
                         {key}, StatementKind::Read, &e)) {
            setError(error_with_detail(kDeleteFailed, e, Doing::Deleting), e);
            return false;
        }
        if (look.next()) {
            setError(kOutOfScope);
            m_lastConflict = WriteConflict::OutOfScope;
            return false;
        }
        dropCurrentRow();
        setError(kGoneOnDelete);
        m_lastConflict = WriteConflict::Gone;
        return false;
    }
    dropCurrentRow();
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    if (m_afterDelete)
        m_afterDelete(*this);
    return true;
}

} // namespace quorvic
