// The record set's state, its current row and marks, the values of its rows
// and the start and end of an edit; the user's rights and scope on it.

#include "data/record_set_internal.h"

#include "base/clock.h"
#include "base/oid_text.h"
#include "data/session_user.h"

#include <algorithm>

namespace quorvic {

using namespace detail;

RecordSet::RecordSet(const QSqlDatabase &db, QObject *parent) : QObject(parent), m_db(db)
{
    qRegisterMetaType<quorvic::RecordState>();
    connect(LinkMonitor::instance(), &LinkMonitor::linkChanged, this,
            [this](const QString &connection, bool up) { linkChanged(connection, up); });
}

// The set's link is back: rows that could not be read while it was down
// are read as they are shown again.
void RecordSet::linkChanged(const QString &connection, bool up)
{
    if (!up || connection != m_db.connectionName() || !m_readsHeld)
        return;
    releaseHeldReads();
    if (isOpen())
        emit rowsNamed();
}


void RecordSet::setTable(const QString &table)
{
    m_table = table;
    m_tableInfoRead = false;
    m_tableColumns.clear();
    m_columnWidths.clear();
    m_writtenRowsReady = false;
}

void RecordSet::setWriteScope(const QString &column, const QVariant &value)
{
    m_scopeColumn = column;
    m_scopeValue = value;
    m_writeScopeGiven = true;
}

bool RecordSet::refuseWithoutScope()
{
    if (m_writeScopeGiven)
        return false;
    setError(kNoWriteScope);
    return true;
}

bool RecordSet::scopeApplies()
{
    return !m_scopeColumn.isEmpty() && tableColumns().contains(m_scopeColumn, Qt::CaseInsensitive);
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

// ---------------------------------------------------------------- keys, bookmarks, marks

QString RecordSet::rowKey(int row) const
{
    if (row < 0 || row >= m_slots.size())
        return {};
    if (m_slots.isUnknown(row) && !readByPlace(row))
        return {};
    const QString slot = m_slots.at(row);
    if (m_windowed && !isOwnSlot(slot))
        return slot;
    if (m_header.indexOf(m_keyColumn) >= 0 && !(row == m_current && m_state == RecordState::Insert)) {
        const QString key = keyText(rowAt(row));
        if (!key.isEmpty())
            return key;
    }
    return slot;
}

int RecordSet::rowOfKey(const QString &key)
{
    if (!isOpen() || key.isEmpty())
        return -1;
    if (m_windowed || isOwnSlot(key)) {
        const qsizetype at = m_slots.indexOf(key);
        if (at >= 0)
            return int(at);
        if (m_windowed)
            return -1;
    }
    // The rows held whole, or the first pages before the keys are in.
    for (int r = 0; r < rowCount(); ++r)
        if (rowKey(r) == key)
            return r;
    return -1;
}

bool RecordSet::gotoBookmark(const QString &bookmark)
{
    const int at = rowOfKey(bookmark);
    if (at < 0) {
        setError(QStringLiteral("찾는 자료가 없습니다."));
        return false;
    }
    return setCurrentRow(at);
}

void RecordSet::setMarked(int row, bool on)
{
    const QString key = rowKey(row);
    if (key.isEmpty())
        return;
    if (on)
        m_marks.insert(key);
    else
        m_marks.remove(key);
}

bool RecordSet::isMarked(int row) const
{
    return !m_marks.isEmpty() && m_marks.contains(rowKey(row));
}

QStringList RecordSet::markedKeys() const
{
    QStringList keys;
    for (int r : markedRows())
        keys.append(rowKey(r));
    return keys;
}

QList<int> RecordSet::markedRows() const
{
    QList<int> rows;
    if (m_marks.isEmpty())
        return rows;
    if (m_windowed) {
        for (const QString &key : m_marks) {
            const qsizetype at = m_slots.indexOf(key);
            if (at >= 0)
                rows.append(int(at));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    for (int r = 0; r < rowCount() && rows.size() < m_marks.size(); ++r)
        if (m_marks.contains(rowKey(r)))
            rows.append(r);
    return rows;
}

void RecordSet::clearMarks()
{
    m_marks.clear();
}

// ---------------------------------------------------------------- navigation

bool RecordSet::leaveRow()
{
    if (!isEditing())
        return true;
    // An edit the user gave up is settled as a cancel, never written; what
    // that finds (it had been stored, or still can't be told) keeps the
    // user on the row, with the reason in lastError().
    if (m_cancelWanted || (m_state == RecordState::Insert && !m_dirty))
        return cancel();
    return post();
}

bool RecordSet::finishEdit()
{
    if (!isEditing())
        return true;
    return m_cancelWanted ? cancel() : post();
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
    // A move of the user's own replaces a move still waiting for the keys.
    m_lastWanted = false;
    m_placeKey.clear();
    m_current = target;
    m_bof = m_eof = false;
    emit currentRowChanged(m_current);
    return true;
}

bool RecordSet::first()
{
    if (!isOpen())
        return false;
    if (m_slots.isEmpty()) {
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
    if (m_keysPending && m_countEarly < 0 && !readTail()) {
        // Where the end is is known with the count, soon: the move follows.
        m_lastWanted = true;
        return true;
    }
    if (!m_keysPending)
        fetchAll();
    if (m_slots.isEmpty()) {
        m_bof = m_eof = true;
        return false;
    }
    const bool ok = setCurrentRow(rowCount() - 1);
    if (ok)
        m_eof = true;
    return ok;
}

bool RecordSet::lastWithoutWait()
{
    if (!isOpen())
        return false;
    if (!m_firstPagePending && !isCountPending())
        return last();
    if (!leaveRow())
        return false;
    m_lastWanted = true;
    return true;
}

bool RecordSet::next()
{
    if (!isOpen() || m_slots.isEmpty())
        return false;
    if (m_current + 1 >= rowCount() && canFetchMore())
        fetchMore();
    // A walk over the rows goes on past the first pages once the rest is
    // known (a report over the whole result), waited for in place.
    if (m_current + 1 >= rowCount() && canFetchMore() && !waitForKeys(inPlaceDeadline()))
        return false;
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
    if (!isOpen() || m_slots.isEmpty())
        return false;
    if (m_current <= 0) {
        if (!leaveRow())
            return false;
        m_bof = true;
        return false;
    }
    return setCurrentRow(m_current - 1);
}

// ---------------------------------------------------------------- values

QVariant RecordSet::value(int column) const
{
    if (m_current < 0 || column < 0 || column >= fieldCount())
        return {};
    if (isEditing())
        return m_buffer.value(column);
    return rowAt(m_current).value(column);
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
    return rowAt(row).value(column);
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
    // Changed again: an edit once more, not one given up.
    m_cancelWanted = false;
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
    if (!isOpen() || refuseWithoutScope())
        return false;
    if (m_firstPagePending) {
        setError(kStillReading);
        return false;
    }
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
    insertSlot(at, newSlot(true), row);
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
    // A new row goes after the last row of the result known so far; it
    // stays the last when the rest comes.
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
    if (refuseWithoutScope())
        return false;
    if (!editAllowed()) {
        setError(kNoEditRight);
        return false;
    }
    if (m_slots.isUnknown(m_current) && !readByPlace(m_current)) {
        setError(kStillReading);
        return false;
    }
    const Row read = rowAt(m_current);
    if (m_windowed && keyText(read).isEmpty()) {
        // A row that could not be read (the link is down) is no row to
        // edit, nor one that reads as gone (another workstation deleted it).
        setError(m_readsHeld ? (m_heldReadError.isEmpty() ? kReadFailed : m_heldReadError) : kGoneOnEdit);
        return false;
    }
    m_buffer = read;
    m_editRead = read;
    m_editKey = keyText(read);
    m_modified = QList<bool>(fieldCount(), false);
    m_dirty = false;
    setState(RecordState::Edit);
    return true;
}

EditEnd RecordSet::cancelEdit()
{
    if (!isEditing())
        return EditEnd::Dropped;
    EditEnd end = EditEnd::Dropped;
    if (m_saveUnconfirmed) {
        end = settleBeforeCancel();
        if (end == EditEnd::Unsettled) {
            m_cancelWanted = true;
            return end;
        }
        if (end != EditEnd::NeverStored)
            return end; // the edit ended as the row is stored
        // The user was told that it was not known: now it is.
        setError(kNotSavedBeforeCancel);
    }
    m_saveKey.clear();
    m_saveUnconfirmed = false;
    m_cancelWanted = false;
    if (m_state == RecordState::Insert) {
        dropNewRow();
        return end;
    }
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    endEdit();
    setState(RecordState::Browse);
    emit rowChanged(m_current);
    return end;
}

void RecordSet::dropNewRow()
{
    const int row = m_current;
    // Out of the insert before the row goes: a view that moves its current
    // row while the row is removed must not post it.
    m_state = RecordState::Browse;
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    emit rowAboutToBeRemoved(row);
    removeSlot(row);
    emit rowRemoved();
    int back = m_insertedFrom;
    if (back >= row)
        back = row; // the row that was pushed down by the insert
    if (back >= rowCount())
        back = rowCount() - 1;
    m_current = back;
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void RecordSet::endEdit()
{
    m_saveKey.clear();
    m_saveUnconfirmed = false;
    m_cancelWanted = false;
    m_editKey.clear();
    m_editRead.clear();
}

void set_update_options(RecordSet *records, const SessionUser &user, DataScope scope)
{
    if (!records)
        return;
    records->setEditAllowed(user.WRITEOK == 1);
    records->setInsertAllowed(user.WRITEOK == 1);
    records->setDeleteAllowed(user.DELETEOK == 1);
    switch (scope == DataScope::User ? user.AccessMode : AccessAll) {
    case AccessOwnRows:
        records->setWriteScope(QStringLiteral("DDNAME"), user.NAME);
        break;
    case AccessTeamRows:
        records->setWriteScope(QStringLiteral("SOSOCK"), user.SOSOCK);
        break;
    default:
        records->setWriteScope(QString(), QVariant());
        break;
    }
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
