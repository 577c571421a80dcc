// Writing a record set's rows: insert, update and delete by key with bound
// values, what another workstation did meanwhile, and a write whose answer
// was lost found out by key.

#include "data/record_set_internal.h"

#include "data/field_types.h"

#include <QSqlField>

namespace quorvic {

using namespace detail;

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

// Whether the server refused an insert because a row holds `key` already.
bool key_taken(const QSqlError &e, const QVariant &key)
{
    return e.nativeErrorCode() == QLatin1String("1062")
           && e.databaseText().contains(QLatin1Char('\'') + key.toString() + QLatin1Char('\''));
}

} // namespace

bool RecordSet::readUniqueColumns(QSqlError *error)
{
    if (m_uniqueColumnsRead)
        return true;
    // A unique key of one whole column: a key of several columns, or of a
    // column's first characters, lets the same value in twice elsewhere.
    QSqlQuery q(m_db);
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT MAX(COLUMN_NAME) FROM information_schema.STATISTICS "
                                    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND NON_UNIQUE = 0 "
                                    "GROUP BY INDEX_NAME HAVING COUNT(*) = 1 AND MAX(SUB_PART) IS NULL"),
                     {m_table}, StatementKind::Read, error))
        return false;
    QSet<QString> unique;
    while (q.next())
        unique.insert(q.value(0).toString().toUpper());
    if (q.lastError().isValid()) { // the link broke while reading
        *error = q.lastError();
        return false;
    }
    m_uniqueColumns = unique;
    m_uniqueColumnsRead = true;
    return true;
}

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

bool RecordSet::writeInsert(QString *error, QSqlError *sqlError, bool *unknown)
{
    const QStringList columns = tableColumns();
    if (columns.isEmpty()) {
        // Without the table's columns nothing could be written: never a
        // silent success.
        *error = error_with_detail(kSaveFailed, m_tableInfoError);
        *sqlError = m_tableInfoError;
        return false;
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    const int madeIdx = m_header.indexOf(m_keyMakerColumn);
    // Whether a made key is one the table refuses twice is known before
    // the insert goes: once its answer is lost, the link may be too.
    if (m_keyMaker && madeIdx >= 0 && m_modified.value(madeIdx) && !readUniqueColumns(sqlError)) {
        *error = error_with_detail(kSaveFailed, *sqlError);
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        QStringList names;
        QVariantList values;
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
            values << boundValue(i, m_buffer.at(i));
        }
        QSqlQuery q(m_db);
        QSqlError e;
        if (run_on_link(m_db, q, insert_sql(m_table, names), values, StatementKind::Write, &e, unknown)) {
            if (keyIdx >= 0 && m_buffer.at(keyIdx).toString().isEmpty()) {
                const QVariant id = q.lastInsertId();
                if (id.isValid())
                    m_buffer[keyIdx] = id;
            }
            return true;
        }
        // Another workstation took the same key in the same second: make the
        // key again and retry, so that neither row is lost.
        const bool keyCollision = m_keyMaker && madeIdx >= 0 && m_modified.value(madeIdx)
                                  && key_taken(e, m_buffer.at(madeIdx));
        if (keyCollision && !*unknown && attempt + 1 < m_keyAttempts) {
            m_buffer[madeIdx] = m_keyMaker();
            continue;
        }
        *error = error_with_detail(kSaveFailed, e);
        *sqlError = e;
        return false;
    }
}

bool RecordSet::writeUpdate(QString *error, QSqlError *sqlError, bool *noRow, bool *unknown)
{
    *noRow = false;
    const QStringList columns = tableColumns();
    if (columns.isEmpty()) {
        *error = error_with_detail(kSaveFailed, m_tableInfoError);
        *sqlError = m_tableInfoError;
        return false;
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
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                         .arg(ident(m_table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
                     values + whereBinds, StatementKind::Write, &e, unknown)) {
        *error = error_with_detail(kSaveFailed, e);
        *sqlError = e;
        return false;
    }
    // MariaDB counts the rows it changed, not the ones it matched: a row
    // that already held the new values also gives 0, so the caller looks.
    *noRow = q.numRowsAffected() == 0;
    return true;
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

namespace {

// Whether a value read back from the server is the one written.
bool same_value(const QVariant &stored, const QVariant &written)
{
    if (stored.isNull() || written.isNull())
        return stored.toString().isEmpty() == written.toString().isEmpty()
               && stored.toString() == written.toString();
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float) {
        bool ok = false;
        const double w = written.toString().trimmed().toDouble(&ok);
        return ok && qAbs(stored.toDouble() - w) <= 1e-9 * qMax(1.0, qAbs(w));
    }
    return stored.toString() == written.toString();
}

} // namespace

namespace {

// A condition that a column holds the value an insert wrote, compared as
// the server stored it: texts byte for byte (trailing blanks aside, as a
// CHAR column gives them back), floating-point within its precision, other
// values (numbers, dates typed as text) converted by the server as the
// insert converted them.
QString written_condition(const QSqlField &field, const QString &column, const QVariant &written, QVariantList &binds)
{
    const QString c = ident(column);
    if (is_fraction(field) && field.metaType().id() != QMetaType::QString) {
        if (written.isNull())
            return QStringLiteral("%1 IS NULL").arg(c);
        binds << written << written;
        return QStringLiteral("ABS(%1 - ?) <= 1e-6 * GREATEST(1, ABS(?))").arg(c);
    }
    if (field.metaType().id() == QMetaType::QString) {
        binds << (written.isNull() ? QStringLiteral("") : written.toString());
        return QStringLiteral("CONVERT(COALESCE(%1, '') USING utf8mb4) COLLATE utf8mb4_bin "
                              "= CONVERT(? USING utf8mb4) COLLATE utf8mb4_bin")
            .arg(c);
    }
    binds << written;
    return QStringLiteral("%1 <=> ?").arg(c);
}

} // namespace

RecordSet::Resent RecordSet::resendInsert(QSqlError *error, Row *stored)
{
    QStringList columns;
    QVariantList values;
    for (const auto &[i, value] : std::as_const(m_pendingValues)) {
        columns << fieldName(i);
        values << value;
        (*stored)[i] = value;
    }
    QSqlQuery q(m_db);
    bool unknown = false;
    if (run_on_link(m_db, q, insert_sql(m_table, columns), values, StatementKind::Write, error, &unknown)) {
        const int keyIdx = m_header.indexOf(m_keyColumn);
        if (keyIdx >= 0 && stored->at(keyIdx).toString().isEmpty()) {
            const QVariant id = q.lastInsertId();
            if (id.isValid())
                (*stored)[keyIdx] = id;
        }
        return Resent::Written;
    }
    // Refused as a duplicate of its key: a row holds it, this one's (the
    // lost insert landed) or another's. Anything else (a lock held on the
    // key by the lost insert still running, the answer lost again) leaves
    // the outcome open.
    return !unknown && key_taken(*error, m_pendingKey) ? Resent::Taken : Resent::Unknown;
}

bool RecordSet::findOutcome(bool *written)
{
    *written = false;
    if (m_pendingOutcome == Pending::None)
        return true;
    const QStringList columns = tableColumns();
    if (columns.isEmpty() || m_pendingKeyColumn.isEmpty() || m_pendingKey.toString().isEmpty()) {
        // Nothing to find the row by: taken as not written.
        m_pendingOutcome = Pending::None;
        return true;
    }
    // What was sent on the lost connection may still be running on the
    // server (held by a lock): it is ended there first, so that the row
    // looked at is the outcome and nothing lands after the look. Whether
    // an insert sent there can still land is no sign that the server
    // gives, though (its bytes may be on their way yet): an insert whose
    // key the table refuses twice is decided by the database, by sending
    // it again; the lost connection is ended first only so that what it
    // holds is let go sooner.
    const bool resend = m_pendingOutcome == Pending::Insert && m_pendingResend;
    QSqlError e;
    if (resend)
        settle_lost_writes(m_db);
    else if (!settle_lost_writes(m_db, &e)) {
        m_lastSqlError = e;
        return false;
    }
    Row stored = m_buffer;
    const Resent resent = resend ? resendInsert(&e, &stored) : Resent::Taken;
    if (resent == Resent::Unknown) {
        m_lastSqlError = e;
        return false;
    }
    // An insert's row is found by every value it wrote: a row with its key
    // and other values is another workstation's, made meanwhile.
    QVariantList binds;
    QStringList same;
    if (m_pendingOutcome == Pending::Insert)
        for (const auto &[i, value] : std::as_const(m_pendingValues))
            same << written_condition(m_header.field(i), fieldName(i), value, binds);
    if (same.isEmpty())
        same << QStringLiteral("1");
    binds << m_pendingKey;
    QSqlQuery q(m_db);
    bool found = false;
    bool ours = false;
    if (run_on_link(m_db, q,
                    QStringLiteral("SELECT (%1) AS quorvic_ours, t.* FROM %2 t WHERE t.%3 = ?")
                        .arg(same.join(QStringLiteral(" AND ")), ident(m_table), ident(m_pendingKeyColumn)),
                    binds, StatementKind::Read, &e)) {
        found = q.next();
        ours = found && q.value(0).toInt() == 1;
        if (found) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < fieldCount(); ++i)
                if (const int j = rec.indexOf(fieldName(i)); j >= 1)
                    stored[i] = q.value(j);
        }
    } else if (resent != Resent::Written) {
        m_lastSqlError = e;
        return false;
    }
    if (resent == Resent::Written) {
        // Written now, once: the row as sent where it could not be read back.
        found = ours = true;
    } else if (resend && !found) {
        // Refused as taken, and gone when looked at: whose it was is not
        // known. Saved again, the insert is sent again.
        m_lastSqlError = QSqlError();
        return false;
    }
    const Pending what = m_pendingOutcome;
    m_pendingOutcome = Pending::None;
    m_pendingValues.clear();
    if (what == Pending::Insert) {
        // Not there, or another's: this one was not written. Saved again,
        // another's key makes this row a new key (or is refused as taken),
        // never an overwrite of the other row.
        *written = ours;
    } else {
        // The row holds the values written (for every column written).
        *written = found;
        for (int i = 0; found && i < fieldCount(); ++i)
            if (m_modified.value(i) && columns.contains(fieldName(i), Qt::CaseInsensitive)
                && !same_value(stored.at(i), boundValue(i, m_buffer.at(i))))
                *written = false;
    }
    if (!*written)
        return true;
    // What the server holds is now the row as read; what the user changed
    // since, if anything, is still to be written.
    m_state = RecordState::Edit;
    m_editRead = stored;
    m_editKey = keyText(stored);
    for (int i = 0; i < fieldCount(); ++i)
        m_modified[i] = m_modified.value(i) && !same_value(stored.at(i), boundValue(i, m_buffer.at(i)));
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx >= 0)
        m_buffer[keyIdx] = stored.at(keyIdx);
    return true;
}

bool RecordSet::post()
{
    if (!isEditing())
        return true;
    m_lastConflict = WriteConflict::None;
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
    // A save of this row whose answer was lost: what it did is found out
    // first, so that it is never made twice.
    bool written = false;
    if (m_pendingOutcome != Pending::None && !findOutcome(&written)) {
        setError(error_with_detail(kOutcomeUnknown, m_lastSqlError), m_lastSqlError);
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
    bool unknown = false;
    bool ok = m_state == RecordState::Insert ? writeInsert(&err, &sqlErr, &unknown)
                                             : writeUpdate(&err, &sqlErr, &noRow, &unknown);
    if (!ok && unknown) {
        // Sent, but the answer was lost with the link: asked by key on a new
        // link before the user is told anything.
        const int madeIdx = m_header.indexOf(m_keyMakerColumn);
        const int keyIdx = m_header.indexOf(m_keyColumn);
        if (m_state == RecordState::Insert) {
            m_pendingOutcome = Pending::Insert;
            const bool made = madeIdx >= 0 && m_modified.value(madeIdx) && !m_buffer.at(madeIdx).toString().isEmpty();
            m_pendingKeyColumn = made ? m_keyMakerColumn : m_keyColumn;
            m_pendingKey = made ? m_buffer.at(madeIdx) : (keyIdx >= 0 ? m_buffer.at(keyIdx) : QVariant());
            m_pendingResend = made && m_keyMaker && m_uniqueColumnsRead
                              && m_uniqueColumns.contains(m_keyMakerColumn.toUpper());
            // The values as sent, whatever the user changes before the next
            // save: the row is found by them.
            const QStringList columns = tableColumns();
            m_pendingValues.clear();
            for (int i = 0; i < fieldCount(); ++i)
                if (m_modified.value(i) && columns.contains(fieldName(i), Qt::CaseInsensitive))
                    m_pendingValues.append({i, boundValue(i, m_buffer.at(i))});
        } else {
            m_pendingOutcome = Pending::Update;
            m_pendingKeyColumn = m_keyColumn;
            m_pendingKey = keyIdx >= 0 ? readValues().at(keyIdx) : QVariant();
        }
        if (!findOutcome(&written)) {
            setError(error_with_detail(kOutcomeUnknown, sqlErr), sqlErr);
            emit rowChanged(m_current);
            return false;
        }
        ok = written;
    }
    if (!ok) {
        setError(err, sqlErr);
        emit rowChanged(m_current); // a retried key shows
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
    if (m_state == RecordState::Insert) {
        cancel();
        return true;
    }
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
    if (m_state == RecordState::Edit)
        cancel();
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
