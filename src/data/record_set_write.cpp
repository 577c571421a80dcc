// Writing a record set's rows: insert, update and delete by key, each save
// under a key of its own that the database refuses twice, sent with its row
// as one text, and what another workstation did meanwhile.

#include "data/record_set_internal.h"

#include "data/field_types.h"
#include "data/keyed_write.h"
#include "data/keyed_text.h"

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
    // The table of written rows is looked for in the same read (never made
    // blindly: making it, even where it exists, would wait for a backup's
    // global read lock that a save of a row does not wait for).
    if (!read_with_literals(m_db, q,
                            QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH "
                                           "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                           "AND TABLE_NAME IN (?, ?) ORDER BY ORDINAL_POSITION"),
                            {m_table, kWrittenRowsTable}, &m_tableInfoError))
        return m_tableColumns; // m_tableInfoError says why
    bool writtenRows = false;
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (q.value(0).toString() != m_table) {
            writtenRows = true;
            continue;
        }
        m_tableColumns.append(name);
        if (!q.value(2).isNull())
            m_columnWidths.insert(name.toUpper(), q.value(2).toInt());
    }
    if (q.lastError().isValid()) { // the link broke while reading
        m_tableInfoError = q.lastError();
        m_tableColumns.clear();
        return m_tableColumns;
    }
    m_writtenRowsReady = m_writtenRowsReady || writtenRows;
    m_tableInfoRead = !m_tableColumns.isEmpty();
    if (!m_tableInfoRead)
        m_tableInfoError = QSqlError(QString(), QStringLiteral("no table %1").arg(m_table),
                                     QSqlError::StatementError, QStringLiteral("1146"));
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

// A sum of what one send of a save wrote, as the row stores it: the
// columns it wrote as the server quotes them (NULL apart from the text
// 'NULL'), taken as bytes so that no collations meet, after the send's
// place among the sends of its key (which of them landed is told by it).
// Columns it did not write (another desk's mark) are no part of it.
QString written_sum_sql(const QString &alias, int send, const QStringList &columns)
{
    QStringList parts{QString::number(send)};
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

bool is_code(const QSqlError &e, const char *code)
{
    return e.nativeErrorCode() == QLatin1String(code);
}

// Why the server gave a send up that decides nothing of an earlier send:
// a lock it waited for (its key held by that send, or a row or table by
// another desk) or another write it lost to; empty for any other error.
QString held_reason(const QSqlError &e)
{
    if (is_code(e, "1205"))
        return kHeldByLock;
    if (is_code(e, "1213"))
        return kHeldByConflict;
    return {};
}

// The same value, as a save sends it: a null one only as null.
bool same_value(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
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


bool RecordSet::rowStatement(QString *sql, QVariantList *binds, QString *error, QList<int> *fields)
{
    sql->clear();
    binds->clear();
    QList<int> written;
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
            written << i;
        }
        *sql = insert_sql(m_table, names);
        if (fields)
            *fields = written;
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
        // The first counts the row it matched, for what the save records of
        // it: ROW_COUNT() is no measure there, as the server resets it when
        // it can't send the statement's answer (a link already cut), and goes
        // on with the rest of the text all the same.
        sets << ident(fieldName(i))
                    + (sets.isEmpty() ? QStringLiteral(" = IF((@quorvic_rows := 1) > 0, ?, NULL)")
                                      : QStringLiteral(" = ?"));
        values << boundValue(i, m_buffer.at(i));
        written << i;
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
    if (fields)
        *fields = written;
    return true;
}

bool RecordSet::prepareWrittenRows(QSqlError *error)
{
    if (m_writtenRowsReady)
        return true;
    // Looked for with the table's columns.
    tableColumns();
    if (m_writtenRowsReady)
        return true;
    if (m_tableInfoError.isValid() && !is_code(m_tableInfoError, "1146")) {
        *error = m_tableInfoError; // it could not be asked
        return false;
    }
    // A database made before the table: made now, as the schema has it.
    QSqlQuery q(m_db);
    if (!run_on_link(m_db, q, written_rows_table_sql(), {}, StatementKind::Write, error))
        return false;
    m_writtenRowsReady = true;
    return true;
}

RecordSet::Sent RecordSet::sendKeyed(bool rowToo, QString *error, QSqlError *sqlError, bool *noRow)
{
    *noRow = false;
    *sqlError = QSqlError();
    m_readBack = ReadBack();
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
    // Given up by the server for a lock or another write while an earlier
    // send may still land: that one is not known, and this is told as why.
    const auto held = [&](const QSqlError &e) {
        *error = kOutcomeHeld.arg(held_reason(e));
        *sqlError = e;
        return Sent::Unknown;
    };
    const auto heldOrRefused = [&](const QSqlError &e) {
        return m_saveUnconfirmed && !held_reason(e).isEmpty() ? held(e) : refused(e);
    };
    // Nothing of this send went out: a send before it whose answer was lost
    // is still not known.
    const auto notSent = [&](const QSqlError &e) { return m_saveUnconfirmed ? unknown(e) : refused(e); };
    const auto noWrittenRows = [&](const QSqlError &e) {
        return refused(e, kSaveFailed
                              + QStringLiteral("\n저장한 자료를 기록하는 테이블(%1)이 없습니다. 관리자에게 알려 주세요.")
                                    .arg(kWrittenRowsTable));
    };
    const QStringList columns = tableColumns();
    QString sql;
    QVariantList binds;
    QList<int> fields;
    if (rowToo) {
        // Without the table's columns nothing could be written: never a
        // silent success.
        if (columns.isEmpty())
            return notSent(m_tableInfoError);
        if (!rowStatement(&sql, &binds, error, &fields))
            return Sent::Refused;
        if (sql.isEmpty())
            return Sent::Written;
    }
    QSqlError e;
    if (!prepareWrittenRows(&e)) {
        // Refused the right to make it: the table is missing for good. Any
        // other reason (a backup's lock) is told as it is.
        if (is_code(e, "1142") || is_code(e, "1044"))
            return noWrittenRows(e);
        return notSent(e);
    }
    if (m_saveKey.isEmpty())
        m_saveKey = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
    if (m_keyedSendsKey != m_saveKey) {
        m_keyedSendsKey = m_saveKey;
        m_keyedSends.clear();
    }
    const int keyIdx = m_header.indexOf(m_keyColumn);
    const int madeIdx = m_header.indexOf(m_keyMakerColumn);
    const bool scoped = rowToo && scopeApplies();
    const Row read = readValues();
    for (int attempt = 0;; ++attempt) {
        // The row this send writes: its key as given, else the one the
        // server makes for it.
        QVariant givenKey;
        if (keyIdx >= 0 && m_modified.value(keyIdx))
            givenKey = boundValue(keyIdx, m_buffer.at(keyIdx));
        else if (!inserting && keyIdx >= 0)
            givenKey = read.at(keyIdx);
        if (inserting && givenKey.toString().isEmpty())
            givenKey = QVariant();
        // What it writes, kept while its outcome may not be known.
        const int send = int(m_keyedSends.size()) + 1;
        if (rowToo) {
            KeyedSend sent{fields, {}};
            for (const int f : fields)
                sent.values << boundValue(f, m_buffer.at(f));
            m_keyedSends << sent;
        }
        const auto text = [&](const QSqlDatabase &link) -> std::optional<KeyedText> {
            KeyedText t;
            const QString key = value_literal(link, m_saveKey);
            const QString table = value_literal(link, rowToo ? m_table : QString(QStringLiteral("")));
            t.key = QStringLiteral("INSERT INTO %1 (KEYID, TABLENAME, WRITTEN) VALUES (%2, %3, NOW())")
                        .arg(kWrittenRowsTable, key, table);
            if (!rowToo)
                return t;
            const QString row = with_literals(link, sql, binds);
            const QString rowKey =
                givenKey.isValid() ? value_literal(link, givenKey) : QStringLiteral("@quorvic_id");
            // The row read back: an update that matched none is looked for
            // under the key it was read with.
            const QString readKey = inserting || !m_modified.value(keyIdx)
                                        ? rowKey
                                        : QStringLiteral("IF(@quorvic_rows > 0, %1, %2)")
                                              .arg(rowKey, value_literal(link, read.at(keyIdx)));
            QStringList same;
            QVariantList sameBinds;
            if (!inserting) {
                for (const int f : fields)
                    same << unchanged_condition(fieldName(f), read.at(f), sameBinds);
            }
            const QString sameSql = same.isEmpty()
                                        ? QStringLiteral("1")
                                        : with_literals(link, same.join(QStringLiteral(" AND ")), sameBinds);
            const QString scope = scoped ? value_literal(link, m_scopeValue) : QStringLiteral("1");
            if (row.isEmpty() || rowKey.isEmpty() || readKey.isEmpty() || sameSql.isEmpty()
                || scope.isEmpty())
                return std::nullopt;
            const QString inScope = scoped ? ident(m_scopeColumn) + QStringLiteral(" <=> ") + scope : scope;
            QStringList written;
            for (const int f : fields)
                written << fieldName(f);
            const QString alias = QStringLiteral("quorvic_row");
            // The row; which row it wrote and a sum of what it wrote as the
            // row stores it, beside the key: a later send of the same save,
            // refused for its key, reads the row by them, and whether anyone
            // changed what it wrote since. An update that matched no row
            // (it no longer holds what was read, lies outside the scope, or
            // is gone) names none, and a later send of it goes out again
            // under the usual check.
            // Whether it wrote the row: an insert that ran did; an update
            // counts the row it matched itself (rowStatement).
            if (inserting)
                t.body << row << QStringLiteral("SET @quorvic_rows = 1, @quorvic_id = LAST_INSERT_ID()");
            else
                t.body << QStringLiteral("SET @quorvic_rows = 0, @quorvic_id = 0") << row;
            t.body << QStringLiteral("UPDATE %1 SET TABLENAME = IF(@quorvic_rows > 0, TABLENAME, ''), "
                                     "ROWKEY = IF(@quorvic_rows > 0, %2, NULL), ROWSUM = IF(@quorvic_rows > 0, "
                                     "(SELECT %3 FROM %4 %5 WHERE %5.%6 = %2), NULL) WHERE KEYID = %7")
                          .arg(kWrittenRowsTable, rowKey, written_sum_sql(alias, send, written),
                               ident(m_table), alias, ident(m_keyColumn), key);
            // The row as stored, and for an update that matched none why.
            t.after << QStringLiteral("SELECT @quorvic_rows AS quorvic_rows, @quorvic_id AS quorvic_made, "
                                      "(t.%1 IS NOT NULL) AS quorvic_found, (%2) AS quorvic_same, "
                                      "(%3) AS quorvic_in_scope, t.* FROM (SELECT 1) AS quorvic_one "
                                      "LEFT JOIN %4 t ON t.%1 = %5")
                           .arg(ident(m_keyColumn), sameSql, inScope, ident(m_table), readKey);
            return t;
        };
        QSqlQuery q(m_db);
        const KeyedAnswer answer = send_keyed_text(m_db, text, rowToo ? &q : nullptr);
        const QSqlError &ae = answer.error;
        if (answer.committed()) {
            if (answer.ok && rowToo && q.next()) {
                constexpr int kLead = 5; // the columns before the row's own
                m_readBack.read = true;
                m_readBack.rowsChanged = q.value(0).toLongLong();
                m_readBack.made = q.value(1);
                m_readBack.found = q.value(2).toInt() == 1;
                m_readBack.same = q.value(3).toInt() == 1;
                m_readBack.inScope = q.value(4).toInt() == 1;
                if (m_readBack.found) {
                    const QSqlRecord rec = q.record();
                    for (int i = 0; i < fieldCount(); ++i) {
                        const int j = rec.indexOf(fieldName(i));
                        m_readBack.row << (j >= kLead ? q.value(j) : QVariant());
                        m_readBack.stored << (j >= kLead);
                    }
                }
            }
            break;
        }
        // Its answer lost: this send may have landed, and stays one of the
        // sends a later one may find landed.
        if (answer.outcomeUnknown)
            return unknown(ae);
        // This send wrote nothing: no candidate.
        if (rowToo)
            m_keyedSends.removeLast();
        switch (answer.stoppedIn) {
        case KeyedPart::Key:
            if (answer.keyTaken())
                return Sent::Landed;
            // An earlier send of this save that the server still runs holds
            // the key: it ends one way or the other.
            if (m_saveUnconfirmed && answer.keyWaited())
                return held(ae);
            if (is_code(ae, "1146"))
                return noWrittenRows(ae);
            return refused(ae);
        case KeyedPart::Body:
            if (answer.stoppedAt == (inserting ? 0 : 1)) { // the row
                // Another workstation took the same made key in the same
                // second: made again and tried again, so that neither row
                // is lost (this save's own earlier send would have met its
                // key).
                const bool collision = inserting && m_keyMaker && madeIdx >= 0 && m_modified.value(madeIdx)
                                       && key_taken(ae, m_buffer.at(madeIdx));
                if (collision && attempt + 1 < m_keyAttempts) {
                    m_buffer[madeIdx] = m_keyMaker();
                    if (rowStatement(&sql, &binds, error, &fields))
                        continue;
                    return Sent::Refused;
                }
                // Held by a lock, or lost to another write, while a send
                // before it is not known (that decides nothing of that one).
                return heldOrRefused(ae);
            }
            return refused(ae);
        case KeyedPart::Commit:
            // On a cluster a commit that lost to another node's write (the
            // earlier send's own, through another node) decides nothing of
            // that send either.
            return heldOrRefused(ae);
        case KeyedPart::Unmade:
            *error = kSaveFailed + QStringLiteral("\n저장할 수 없는 값이 있습니다.");
            return Sent::Refused;
        default:
            return notSent(ae);
        }
    }
    if (inserting && keyIdx >= 0 && m_buffer.at(keyIdx).toString().isEmpty()
        && m_readBack.made.toLongLong() != 0)
        m_buffer[keyIdx] = m_readBack.made;
    *noRow = rowToo && !inserting && m_readBack.read && m_readBack.rowsChanged == 0;
    // Written: the next save is another one, with a key of its own.
    m_saveKey.clear();
    m_keyedSends.clear();
    return Sent::Written;
}

RecordSet::Landed RecordSet::takeLandedRow(QSqlError *error)
{
    *error = QSqlError();
    QSqlQuery q(m_db);
    if (!read_with_literals(m_db, q,
                            QStringLiteral("SELECT ROWKEY, ROWSUM, TABLENAME FROM %1 WHERE KEYID = ?")
                                .arg(kWrittenRowsTable),
                            {m_saveKey}, error)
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
    // Each send of this save that may have landed, by the sum of what it
    // wrote: the one whose sum the key's row holds landed, and the row still
    // holds what it wrote.
    const QList<KeyedSend> sends = m_keyedSendsKey == m_saveKey ? m_keyedSends : QList<KeyedSend>();
    QStringList sums;
    for (int s = 0; s < sends.size(); ++s) {
        QStringList written;
        for (const int f : sends.at(s).fields)
            written << fieldName(f);
        sums << written_sum_sql(QStringLiteral("t"), s + 1, written);
    }
    if (sums.isEmpty())
        sums << QStringLiteral("NULL");
    if (!read_with_literals(m_db, q,
                            QStringLiteral("SELECT %1, t.* FROM %2 t WHERE t.%3 = ?")
                                .arg(sums.join(QStringLiteral(", ")), ident(m_table), ident(m_keyColumn)),
                            {rowKey}, error))
        return Landed::Unread;
    const bool inserting = m_state == RecordState::Insert;
    m_saveKey.clear();
    m_saveUnconfirmed = false;
    if (!q.next())
        return Landed::Gone;
    // The row is this save's: it takes its place in the set as it is now.
    const QSqlRecord rec = q.record();
    const int lead = int(sums.size());
    Row now = m_buffer;
    for (int i = 0; i < fieldCount(); ++i)
        if (const int j = rec.indexOf(fieldName(i)); j >= lead)
            now[i] = q.value(j);
    int landed = -1;
    for (int s = 0; s < sends.size() && !sum.isNull(); ++s)
        if (q.value(s).toString() == sum.toString())
            landed = s;
    putRow(m_current, now);
    if (inserting)
        m_keysSeen.insert(keyText(now));
    if (landed < 0)
        return Landed::Changed;
    // As that send left it: only what the user typed since goes out, as an
    // edit of it; the rest stands as stored (what a trigger made of it
    // included), its key as stored.
    const KeyedSend &sent = sends.at(landed);
    for (int k = 0; k < sent.fields.size(); ++k) {
        const int f = sent.fields.at(k);
        if (same_value(boundValue(f, m_buffer.at(f)), sent.values.at(k)))
            m_modified[f] = false;
    }
    for (const int k : {m_header.indexOf(m_keyColumn), m_header.indexOf(m_keyMakerColumn)})
        if (k >= 0)
            m_modified[k] = false;
    for (int i = 0; i < fieldCount(); ++i)
        if (!m_modified.value(i))
            m_buffer[i] = now.at(i);
    m_editRead = now;
    m_editKey = keyText(now);
    setState(RecordState::Edit);
    return Landed::Same;
}

// The edit's row, stored and deleted by another workstation since, leaves
// the set: a new one's place goes, as a cancel takes it.
void RecordSet::leaveGoneRow()
{
    const bool inserting = m_state == RecordState::Insert;
    endEdit();
    if (inserting) {
        dropNewRow();
        return;
    }
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    setState(RecordState::Browse);
    dropCurrentRow();
}

void RecordSet::endLandedConflict(Landed landed)
{
    if (landed == Landed::Gone) {
        leaveGoneRow();
        setError(kGoneOnSave);
        m_lastConflict = WriteConflict::Gone;
        return;
    }
    endEdit();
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
    // The key alone decides: written, no send of the save can land now;
    // refused as there, one did; a lock wait on it (a send the server still
    // holds open, until its idle bound ends it) leaves it not confirmed.
    QString err;
    QSqlError e;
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
            leaveGoneRow();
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
    // A lock that held the key is told as such, never as a save not made.
    const QString held = held_reason(e);
    setError(held.isEmpty() ? error_with_detail(kCancelUnconfirmed, e) : kCancelUnconfirmed + QLatin1Char('\n') + held,
             e);
    return EditEnd::Unsettled;
}

bool RecordSet::explainUnchangedRow(QString *error)
{
    if (!m_readBack.found) {
        m_lastConflict = WriteConflict::Gone;
        *error = kGoneOnSave;
        return false;
    }
    if (!m_readBack.inScope) {
        m_lastConflict = WriteConflict::OutOfScope;
        *error = kOutOfScope;
        return false;
    }
    // Still the values read: the UPDATE matched the row but changed
    // nothing, because the new values were the old ones. Anything else
    // (also a row that another workstation set to the same new values, as
    // two counters counting up would) was changed meanwhile.
    if (m_readBack.same)
        return true;
    // The row as it now stands replaces the one read earlier.
    putRow(m_current, m_readBack.over(readValues()));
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
    // An earlier send of the save was found landed: what goes now is what
    // was typed since.
    bool landedBefore = false;
    for (;;) {
        const bool wasUnconfirmed = m_saveUnconfirmed;
        const Sent sent = sendKeyed(true, &err, &sqlErr, &noRow);
        if (sent == Sent::Written)
            break;
        if (sent == Sent::Refused) {
            // Told with its reason; a send of the save still unconfirmed is
            // decided by the next save, under the same key. After an earlier
            // send that landed, the member is saved: only what was typed
            // since was not.
            if (landedBefore)
                err = kSavedNotSince
                      + (err.startsWith(kSaveFailed) ? err.mid(kSaveFailed.size()) : QLatin1Char('\n') + err);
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
            // once on a new link under the same key. A send the server still
            // holds open keeps its key until the server ends it (the link's
            // idle bound): the resend's lock wait on the key leaves the save
            // not confirmed. A server that stopped answering is known down
            // by now, and the second send fails at once.
            sentAgain = true;
            continue;
        }
        QSqlError e;
        const Landed landed = takeLandedRow(&e);
        landedBefore = landedBefore || landed == Landed::Same;
        if (landed == Landed::Same || landed == Landed::Nothing)
            continue; // what was typed since goes out as an edit of that row, or all anew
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
    // The row as stored, read back with the save (the server's key, what a
    // trigger made of it).
    const Row stored = m_readBack.found ? m_readBack.over(m_buffer) : m_buffer;
    putRow(m_current, stored);
    if (inserting)
        m_keysSeen.insert(keyText(stored));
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
    // Under a key of its own, which decides a lost answer (KeyedWrite); it
    // notes whether it deleted the row.
    const bool scoped = scopeApplies();
    KeyedWrite write;
    const auto statements = [&](const QSqlDatabase &link) -> QStringList {
        const QString keyValue = escaped_value(link, key);
        const QString scopeValue = scoped ? escaped_value(link, m_scopeValue) : QStringLiteral("NULL");
        if (keyValue.isEmpty() || scopeValue.isEmpty())
            return {};
        return {QStringLiteral("DELETE FROM %1 WHERE %2 = %3%4")
                    .arg(ident(m_table), ident(m_keyColumn), keyValue,
                         scoped ? QStringLiteral(" AND %1 = %2").arg(ident(m_scopeColumn), scopeValue) : QString()),
                write.noteIf(link, m_table, QStringLiteral("ROW_COUNT() > 0"))};
    };
    QSqlQuery noted(m_db);
    QSqlError e;
    const KeyedWrite::Outcome outcome = write.run(m_db, statements, write.noted(), &noted, &e);
    if (outcome == KeyedWrite::Outcome::Refused) {
        setError(error_with_detail(kDeleteFailed, e, Doing::Deleting), e);
        return false;
    }
    if (outcome == KeyedWrite::Outcome::Unconfirmed || !noted.next()) {
        setError(error_with_detail(kDeleteUnknown, e, Doing::Deleting), e);
        return false;
    }
    if (noted.value(0).toInt() == 0) {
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
