#include "data/record_set.h"

#include "base/clock.h"
#include "base/oid_text.h"
#include "data/session_user.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>

namespace quorvic {

namespace {

const QString kReadFailed = QStringLiteral("자료를 읽지 못했습니다.");
const QString kSaveFailed = QStringLiteral("자료를 저장하지 못했습니다.");
const QString kDeleteFailed = QStringLiteral("자료를 삭제하지 못했습니다.");

QString with_detail(const QString &head, const QSqlError &e)
{
    QString detail = e.databaseText().trimmed();
    if (detail.isEmpty())
        detail = e.text().trimmed();
    return detail.isEmpty() ? head : head + QLatin1Char('\n') + detail;
}

// Table and column names come from the program's constants; they are still
// quoted so that a name that happens to be a keyword works.
QString ident(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

bool same_text(const QVariant &a, const QVariant &b)
{
    return a.toString() == b.toString();
}

} // namespace

RecordSet::RecordSet(const QSqlDatabase &db, QObject *parent) : QObject(parent), m_db(db)
{
    qRegisterMetaType<quorvic::RecordState>();
}

RecordSet::~RecordSet() = default;

void RecordSet::setTable(const QString &table)
{
    m_table = table;
    m_tableInfoRead = false;
    m_tableColumns.clear();
    m_columnWidths.clear();
}

void RecordSet::setKeyColumn(const QString &column)
{
    m_keyColumn = column;
}

void RecordSet::setPageSize(int rows)
{
    m_pageSize = qMax(0, rows);
}

void RecordSet::setKeyMaker(KeyMaker maker, int attempts, const QString &column)
{
    m_keyMaker = std::move(maker);
    m_keyMakerColumn = column;
    m_keyAttempts = qMax(1, attempts);
}

void RecordSet::setState(RecordState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void RecordSet::setError(const QString &text, const QSqlError &e)
{
    m_lastError = text;
    m_lastSqlError = e;
}

bool RecordSet::isModified() const
{
    return isEditing() && m_dirty;
}

// ---------------------------------------------------------------- reading

QString RecordSet::pagedStatement(int offset, int limit) const
{
    QString sql = m_select.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    if (limit <= 0)
        return sql;
    return sql + QStringLiteral(" LIMIT %1, %2").arg(offset).arg(limit);
}

bool RecordSet::runSelect(QSqlQuery &q, const QString &sql, QString *error)
{
    q.setForwardOnly(true);
    bool ok;
    if (m_binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : std::as_const(m_binds))
                q.addBindValue(v);
            ok = q.exec();
        }
    }
    if (!ok) {
        setError(with_detail(kReadFailed, q.lastError()), q.lastError());
        if (error)
            *error = m_lastError;
    }
    return ok;
}

int RecordSet::takeRows(QSqlQuery &q, QList<QList<QVariant>> &out)
{
    const int cols = m_header.count();
    const int keyIdx = m_header.indexOf(m_keyColumn);
    int read = 0;
    while (q.next()) {
        ++read;
        QList<QVariant> row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        if (keyIdx >= 0) {
            const QString key = row.at(keyIdx).toString();
            // A row added or moved by a write since the last page may come
            // again at the page boundary; it is held already.
            if (m_keysSeen.contains(key))
                continue;
            m_keysSeen.insert(key);
        }
        out.append(std::move(row));
    }
    return read;
}

bool RecordSet::readPage(int limit, QString *error)
{
    QSqlQuery q(m_db);
    if (!runSelect(q, pagedStatement(m_dbOffset, limit), error))
        return false;
    if (m_header.isEmpty())
        m_header = q.record();
    QList<QList<QVariant>> page;
    const int read = takeRows(q, page);
    m_dbOffset += read;
    if (limit <= 0 || read < limit)
        m_atEnd = true;
    if (!page.isEmpty()) {
        // A new row being inserted stays the last row shown.
        int at = int(m_rows.size());
        if (m_state == RecordState::Insert && m_current == at - 1)
            at = m_current;
        emit rowsAboutToBeInserted(at, at + int(page.size()) - 1);
        for (int i = 0; i < page.size(); ++i)
            m_rows.insert(at + i, page.at(i));
        if (m_current >= at)
            m_current += int(page.size());
        emit rowsInserted();
    }
    return true;
}

bool RecordSet::open(const QString &select, const QVariantList &binds)
{
    close();
    emit aboutToReset();
    m_select = select;
    m_binds = binds;
    // A statement that limits itself is read whole: paging it would put a
    // second LIMIT behind its own.
    static const QRegularExpression ownLimit(
        QStringLiteral("\\bLIMIT\\s+(\\d+|\\?)(\\s*,\\s*(\\d+|\\?)|\\s+OFFSET\\s+(\\d+|\\?))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    m_openPage = ownLimit.match(select).hasMatch() ? 0 : m_pageSize;
    m_header = QSqlRecord();
    m_rows.clear();
    m_keysSeen.clear();
    m_dbOffset = 0;
    m_atEnd = false;
    m_lastError.clear();
    m_lastSqlError = QSqlError();

    QString err;
    // A bound reset: the model learns the rows of the first page at reset.
    const bool ok = [&] {
        QSqlQuery q(m_db);
        if (!runSelect(q, pagedStatement(0, m_openPage), &err))
            return false;
        m_header = q.record();
        const int read = takeRows(q, m_rows);
        m_dbOffset = read;
        m_atEnd = m_openPage <= 0 || read < m_openPage;
        return true;
    }();
    if (!ok) {
        m_select.clear();
        m_atEnd = true;
        emit resetDone();
        return false;
    }
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_state = RecordState::Browse;
    emit resetDone();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    return true;
}

void RecordSet::close()
{
    if (m_state == RecordState::Inactive)
        return;
    emit aboutToReset();
    m_rows.clear();
    m_keysSeen.clear();
    m_header = QSqlRecord();
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    m_current = -1;
    m_bof = m_eof = true;
    m_atEnd = true;
    m_state = RecordState::Inactive;
    emit resetDone();
    emit stateChanged(m_state);
    emit currentRowChanged(-1);
}

int RecordSet::fetchMore()
{
    if (!canFetchMore())
        return 0;
    const int before = rowCount();
    QString err;
    if (!readPage(m_openPage, &err))
        m_atEnd = true; // the error stays in lastError(); the rows held remain
    return rowCount() - before;
}

void RecordSet::fetchAll()
{
    if (!canFetchMore())
        return;
    QString err;
    if (!readPage(0, &err))
        m_atEnd = true;
}

int RecordSet::totalCount()
{
    if (!isOpen())
        return 0;
    if (m_atEnd)
        return rowCount() - (m_state == RecordState::Insert ? 1 : 0);
    QSqlQuery q(m_db);
    QString sql = m_select.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    if (!runSelect(q, QStringLiteral("SELECT COUNT(*) FROM (%1) AS counted").arg(sql), nullptr) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool RecordSet::refresh()
{
    if (!isOpen())
        return false;
    if (!leaveRow())
        return false;
    const int keyIdx = m_header.indexOf(m_keyColumn);
    const QVariant key = (keyIdx >= 0 && m_current >= 0) ? m_rows.at(m_current).at(keyIdx) : QVariant();
    const int oldRow = m_current;
    const int oldCount = rowCount();
    if (!open(m_select, m_binds))
        return false;
    while (rowCount() < oldCount && canFetchMore())
        if (fetchMore() == 0 && !canFetchMore())
            break;
    if (key.isValid()) {
        for (int r = 0; r < rowCount(); ++r) {
            if (same_text(m_rows.at(r).at(keyIdx), key))
                return setCurrentRow(r);
        }
    }
    if (oldRow >= 0 && rowCount() > 0)
        return setCurrentRow(qMin(oldRow, rowCount() - 1));
    return true;
}

// ---------------------------------------------------------------- navigation

bool RecordSet::leaveRow()
{
    if (!isEditing())
        return true;
    if (m_state == RecordState::Insert && !m_dirty) {
        cancel();
        return true;
    }
    return post();
}

bool RecordSet::setCurrentRow(int row)
{
    if (!isOpen() || row < 0)
        return false;
    while (row >= rowCount() && canFetchMore())
        if (fetchMore() == 0)
            break;
    if (row >= rowCount())
        return false;
    if (row == m_current) {
        m_bof = m_eof = false;
        return true;
    }
    // Leaving the row may drop an untouched new row before the target.
    const int target = (m_state == RecordState::Insert && !m_dirty && row > m_current) ? row - 1 : row;
    if (!leaveRow())
        return false;
    if (target < 0 || target >= rowCount())
        return false;
    m_current = target;
    m_bof = m_eof = false;
    emit currentRowChanged(m_current);
    return true;
}

bool RecordSet::first()
{
    if (!isOpen())
        return false;
    if (m_rows.isEmpty()) {
        m_bof = m_eof = true;
        return false;
    }
    const bool ok = m_current == 0 ? leaveRow() : setCurrentRow(0);
    if (ok)
        m_bof = true;
    return ok;
}

bool RecordSet::last()
{
    if (!isOpen())
        return false;
    if (!leaveRow())
        return false;
    fetchAll();
    if (m_rows.isEmpty()) {
        m_bof = m_eof = true;
        return false;
    }
    const bool ok = setCurrentRow(rowCount() - 1);
    if (ok)
        m_eof = true;
    return ok;
}

bool RecordSet::next()
{
    if (!isOpen() || m_rows.isEmpty())
        return false;
    if (m_current + 1 >= rowCount() && canFetchMore())
        fetchMore();
    if (m_current + 1 >= rowCount()) {
        if (!leaveRow())
            return false;
        m_eof = true;
        return false;
    }
    return setCurrentRow(m_current + 1);
}

bool RecordSet::prior()
{
    if (!isOpen() || m_rows.isEmpty())
        return false;
    if (m_current <= 0) {
        if (!leaveRow())
            return false;
        m_bof = true;
        return false;
    }
    return setCurrentRow(m_current - 1);
}

bool RecordSet::locate(const QString &column, const QVariant &value)
{
    const int col = fieldIndex(column);
    if (!isOpen() || col < 0)
        return false;
    const QString wanted = value.toString();
    int r = 0;
    for (;;) {
        for (; r < rowCount(); ++r) {
            if (m_rows.at(r).at(col).toString() == wanted)
                return setCurrentRow(r);
        }
        if (!canFetchMore() || fetchMore() == 0)
            return false;
    }
}

// ---------------------------------------------------------------- values

QVariant RecordSet::value(int column) const
{
    if (m_current < 0 || column < 0 || column >= fieldCount())
        return {};
    if (isEditing())
        return m_buffer.value(column);
    return m_rows.at(m_current).value(column);
}

QVariant RecordSet::value(const QString &column) const
{
    return value(fieldIndex(column));
}

QVariant RecordSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        return {};
    if (row == m_current && isEditing())
        return m_buffer.value(column);
    return m_rows.at(row).value(column);
}

bool RecordSet::setValue(int column, const QVariant &value)
{
    if (!isEditing()) {
        setError(QStringLiteral("편집 중인 자료가 없습니다."));
        return false;
    }
    if (column < 0 || column >= fieldCount()) {
        setError(QStringLiteral("없는 항목입니다."));
        return false;
    }
    m_buffer[column] = value;
    m_modified[column] = true;
    m_dirty = true;
    emit rowChanged(m_current);
    return true;
}

bool RecordSet::setValue(const QString &column, const QVariant &value)
{
    const int idx = fieldIndex(column);
    if (idx < 0) {
        setError(QStringLiteral("없는 항목입니다: %1").arg(column));
        return false;
    }
    return setValue(idx, value);
}

// ---------------------------------------------------------------- editing

bool RecordSet::startInsert(int at)
{
    if (!isOpen())
        return false;
    if (!insertAllowed()) {
        setError(QStringLiteral("자료를 추가할 권한이 없습니다."));
        return false;
    }
    if (!leaveRow())
        return false;
    at = qBound(0, at, rowCount());
    m_insertedFrom = m_current;
    QList<QVariant> row(fieldCount());
    emit rowsAboutToBeInserted(at, at);
    m_rows.insert(at, row);
    emit rowsInserted();
    m_current = at;
    m_bof = m_eof = false;
    m_buffer = row;
    m_modified = QList<bool>(fieldCount(), false);
    m_dirty = false;
    setState(RecordState::Insert);
    emit currentRowChanged(m_current);
    if (m_onNewRecord)
        m_onNewRecord(*this);
    // What the new-row handler filled is written, but an untouched new row
    // is still dropped when the user moves away from it.
    m_dirty = false;
    return true;
}

bool RecordSet::append()
{
    return startInsert(rowCount());
}

bool RecordSet::insert()
{
    return startInsert(m_current < 0 ? 0 : m_current);
}

bool RecordSet::edit()
{
    if (isEditing())
        return true;
    if (!isOpen() || m_current < 0) {
        setError(QStringLiteral("편집할 자료가 없습니다."));
        return false;
    }
    if (m_readOnly) {
        setError(QStringLiteral("자료를 수정할 권한이 없습니다."));
        return false;
    }
    m_buffer = m_rows.at(m_current);
    m_modified = QList<bool>(fieldCount(), false);
    m_dirty = false;
    setState(RecordState::Edit);
    return true;
}

void RecordSet::cancel()
{
    if (!isEditing())
        return;
    if (m_state == RecordState::Insert) {
        const int row = m_current;
        // Out of the insert before the row goes: a view that moves its
        // current row while the row is removed must not post it.
        m_state = RecordState::Browse;
        m_buffer.clear();
        m_modified.clear();
        m_dirty = false;
        emit rowAboutToBeRemoved(row);
        m_rows.removeAt(row);
        emit rowRemoved();
        int back = m_insertedFrom;
        if (back >= row)
            back = row; // the row that was pushed down by the insert
        if (back >= rowCount())
            back = rowCount() - 1;
        m_current = back;
        emit stateChanged(m_state);
        emit currentRowChanged(m_current);
        return;
    }
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    setState(RecordState::Browse);
    emit rowChanged(m_current);
}

QStringList RecordSet::tableColumns()
{
    if (m_tableInfoRead)
        return m_tableColumns;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                             "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"));
    q.addBindValue(m_table);
    if (q.exec()) {
        while (q.next()) {
            const QString name = q.value(0).toString();
            m_tableColumns.append(name);
            if (!q.value(1).isNull())
                m_columnWidths.insert(name.toUpper(), q.value(1).toInt());
        }
        m_tableInfoRead = true;
    }
    return m_tableColumns;
}

QVariant RecordSet::boundValue(int column, const QVariant &v)
{
    if (!v.isValid())
        return v; // NULL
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

bool RecordSet::writeInsert(QString *error, QSqlError *sqlError)
{
    const QStringList columns = tableColumns();
    const int keyIdx = m_header.indexOf(m_keyColumn);
    for (int attempt = 0;; ++attempt) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < fieldCount(); ++i) {
            if (!m_modified.value(i))
                continue;
            if (!columns.contains(fieldName(i), Qt::CaseInsensitive))
                continue; // a display-only column of the statement
            names << ident(fieldName(i));
            marks << QStringLiteral("?");
            values << boundValue(i, m_buffer.at(i));
        }
        QSqlQuery q(m_db);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(ident(m_table), names.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", ")));
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : std::as_const(values))
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok) {
            if (keyIdx >= 0 && m_buffer.at(keyIdx).toString().isEmpty()) {
                const QVariant id = q.lastInsertId();
                if (id.isValid())
                    m_buffer[keyIdx] = id;
            }
            return true;
        }
        const QSqlError e = q.lastError();
        // Another workstation took the same key in the same second: make the
        // key again and retry, so that neither row is lost.
        const int madeIdx = m_header.indexOf(m_keyMakerColumn);
        const bool keyCollision = e.nativeErrorCode() == QLatin1String("1062") && m_keyMaker && madeIdx >= 0
                                  && m_modified.value(madeIdx)
                                  && e.databaseText().contains(QLatin1Char('\'') + m_buffer.at(madeIdx).toString()
                                                               + QLatin1Char('\''));
        if (keyCollision && attempt + 1 < m_keyAttempts) {
            m_buffer[madeIdx] = m_keyMaker();
            continue;
        }
        *error = with_detail(kSaveFailed, e);
        *sqlError = e;
        return false;
    }
}

bool RecordSet::writeUpdate(QString *error, QSqlError *sqlError)
{
    const QStringList columns = tableColumns();
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx < 0) {
        *error = kSaveFailed + QStringLiteral("\n자료의 키(%1)가 없습니다.").arg(m_keyColumn);
        return false;
    }
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (!m_modified.value(i) || !columns.contains(fieldName(i), Qt::CaseInsensitive))
            continue;
        sets << ident(fieldName(i)) + QStringLiteral(" = ?");
        values << boundValue(i, m_buffer.at(i));
    }
    if (sets.isEmpty())
        return true; // nothing of the table changed
    QSqlQuery q(m_db);
    bool ok = q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(ident(m_table), sets.join(QStringLiteral(", ")), ident(m_keyColumn)));
    if (ok) {
        for (const QVariant &v : std::as_const(values))
            q.addBindValue(v);
        q.addBindValue(m_rows.at(m_current).at(keyIdx));
        ok = q.exec();
    }
    if (!ok) {
        *error = with_detail(kSaveFailed, q.lastError());
        *sqlError = q.lastError();
    }
    return ok;
}

void RecordSet::rereadRow(int row)
{
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (keyIdx < 0 || row < 0 || row >= rowCount())
        return;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn))))
        return;
    q.addBindValue(m_rows.at(row).at(keyIdx));
    if (!q.exec() || !q.next())
        return;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < fieldCount(); ++i) {
        const int j = rec.indexOf(fieldName(i));
        if (j >= 0)
            m_rows[row][i] = q.value(j);
    }
}

bool RecordSet::post()
{
    if (!isEditing())
        return true;
    if (m_table.isEmpty()) {
        setError(kSaveFailed + QStringLiteral("\n저장할 테이블이 정해지지 않았습니다."));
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
    const bool inserting = m_state == RecordState::Insert;
    const bool ok = inserting ? writeInsert(&err, &sqlErr) : writeUpdate(&err, &sqlErr);
    if (!ok) {
        setError(err, sqlErr);
        emit rowChanged(m_current); // a retried key shows
        return false;
    }
    m_rows[m_current] = m_buffer;
    if (inserting)
        m_keysSeen.insert(keyText(m_buffer));
    rereadRow(m_current);
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    setState(RecordState::Browse);
    emit rowChanged(m_current);
    if (m_afterPost)
        m_afterPost(*this);
    return true;
}

bool RecordSet::remove()
{
    if (m_state == RecordState::Insert) {
        cancel();
        return true;
    }
    if (!isOpen() || m_current < 0) {
        setError(QStringLiteral("삭제할 자료가 없습니다."));
        return false;
    }
    if (!deleteAllowed()) {
        setError(QStringLiteral("자료를 삭제할 권한이 없습니다."));
        return false;
    }
    if (m_state == RecordState::Edit)
        cancel();
    const int keyIdx = m_header.indexOf(m_keyColumn);
    if (m_table.isEmpty() || keyIdx < 0) {
        setError(kDeleteFailed + QStringLiteral("\n자료의 키(%1)가 없습니다.").arg(m_keyColumn));
        return false;
    }
    if (m_beforeDelete) {
        QString why;
        if (!m_beforeDelete(*this, &why)) {
            setError(why);
            return false;
        }
    }
    QSqlQuery q(m_db);
    bool ok = q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(ident(m_table), ident(m_keyColumn)));
    if (ok) {
        q.addBindValue(m_rows.at(m_current).at(keyIdx));
        ok = q.exec();
    }
    if (!ok) {
        setError(with_detail(kDeleteFailed, q.lastError()), q.lastError());
        return false;
    }
    const int row = m_current;
    m_keysSeen.remove(keyText(m_rows.at(row)));
    emit rowAboutToBeRemoved(row);
    m_rows.removeAt(row);
    // The rows after it in the statement moved up by one.
    if (m_dbOffset > 0)
        --m_dbOffset;
    emit rowRemoved();
    if (m_current >= rowCount() && canFetchMore())
        fetchMore();
    m_current = qMin(row, rowCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
    m_lastError.clear();
    emit currentRowChanged(m_current);
    if (m_afterDelete)
        m_afterDelete(*this);
    return true;
}

void set_update_options(RecordSet *records, bool insertAllowed, bool deleteAllowed)
{
    if (!records)
        return;
    records->setInsertAllowed(insertAllowed);
    records->setDeleteAllowed(deleteAllowed);
}

void stamp_new_row(RecordSet &records, OidText &oid, const SessionUser &user, bool ownerColumns)
{
    auto put = [&records](const char *column, const QVariant &value) {
        const QString name = QString::fromLatin1(column);
        if (records.fieldIndex(name) >= 0)
            records.setValue(name, value);
    };
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    put("OID", oid.next());
    put("USERID", user.USERID);
    put("OFFICEID", user.OFFICEID);
    put("WDATE", today);
    put("EDATE", today);
    if (ownerColumns) {
        put("DDNAME", user.ownerName);
        put("SOSOCK", user.SOSOCK);
    }
    records.setKeyMaker([&oid] { return QVariant(oid.next()); });
}

} // namespace quorvic
