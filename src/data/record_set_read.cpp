// Reading a record set's rows: the statement opened and its first page,
// the pages after it, the rows by key and by place while the keys come, the
// cache, refresh and locate.

#include "data/record_set_internal.h"

#include <QRegularExpression>

namespace quorvic {

using namespace detail;

// ---------------------------------------------------------------- reading

QString RecordSet::pagedStatement(int offset, int limit) const
{
    QString sql = m_select.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    if (limit <= 0 && offset <= 0)
        return sql;
    // The rest of the result from offset on (MariaDB's way to say "no limit").
    if (limit <= 0)
        return sql + QStringLiteral(" LIMIT %1, 18446744073709551615").arg(offset);
    return sql + QStringLiteral(" LIMIT %1, %2").arg(offset).arg(limit);
}

bool RecordSet::runSelect(QSqlQuery &q, const QString &sql, QString *error)
{
    QSqlError e;
    const bool ok = run_on_link(m_db, q, sql, m_binds, StatementKind::Read, &e);
    if (!ok) {
        setError(error_with_detail(kReadFailed, e), e);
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
        if (admitRow(row, keyIdx))
            out.append(std::move(row));
    }
    return read;
}

bool RecordSet::admitRow(const Row &row, int keyIndex)
{
    if (keyIndex < 0)
        return true;
    const QString key = row.at(keyIndex).toString();
    // A row added or moved by a write since the last page may come again at
    // the page boundary; it is held already.
    if (m_keysSeen.contains(key))
        return false;
    m_keysSeen.insert(key);
    return true;
}

QString RecordSet::newSlot(bool inserted)
{
    return QChar(inserted ? 2 : 1) + QString::number(++m_serial);
}

bool RecordSet::isOwnSlot(const QString &slot) const
{
    return !slot.isEmpty() && (slot.at(0) == QChar(1) || slot.at(0) == QChar(2));
}

void RecordSet::insertSlot(int pos, const QString &slot, const Row &row)
{
    m_slots.insert(pos, slot);
    m_cache.insert(slot, row);
}

void RecordSet::removeSlot(int pos)
{
    const QString slot = m_slots.at(pos);
    if (m_keysPending && !isOwnSlot(slot) && !slot.isEmpty())
        m_droppedKeys.insert(slot); // the key list being read may still hold it
    else if (m_keysPending && isOwnSlot(slot) && slot.at(0) == QChar(1))
        m_droppedKeys.insert(keyText(m_cache.value(slot)));
    m_cache.remove(slot);
    m_slots.removeAt(pos);
}

void RecordSet::putRow(int pos, const Row &row)
{
    const QString slot = m_slots.at(pos);
    if (m_windowed) {
        // A keyed result holds a row under its key; a new row gets its key
        // when it is posted.
        const QString key = keyText(row);
        if (!key.isEmpty() && key != slot) {
            m_cache.remove(slot);
            m_slots.set(pos, key);
            if (m_keysPending && isOwnSlot(slot))
                m_addedKeys.append(key); // a new row, after the key list being read
            m_cache.insert(key, row);
            m_batches.push_back(QStringList{key});
            ++m_batchedRows;
            return;
        }
    }
    m_cache.insert(slot, row);
}

RecordSet::Row RecordSet::rowAt(int pos) const
{
    if (pos < 0 || pos >= m_slots.size())
        return {};
    if (m_slots.isUnknown(pos) && !readByPlace(pos))
        return blankRow(); // shown empty until its key is in
    auto it = m_cache.constFind(m_slots.at(pos));
    if (it == m_cache.constEnd() && m_windowed) {
        readAround(pos);
        it = m_cache.constFind(m_slots.at(pos));
    }
    return it == m_cache.constEnd() ? blankRow() : *it;
}

const RecordSet::Row &RecordSet::blankRow() const
{
    if (m_blankRow.size() != fieldCount())
        m_blankRow = Row(fieldCount());
    return m_blankRow;
}

// Reads the page of rows around pos that are not held, by key, in one
// statement; rows another workstation deleted meanwhile read as empty.
void RecordSet::readAround(int pos) const
{
    // A row whose read failed is looked up, not gathered into a key list: a
    // view asks for it cell by cell at every paint.
    if (readsHeldAt(pos))
        return;
    ++m_keyListsBuilt;
    // A page from a little before pos: the rows a view shows from pos on
    // come in one statement, not in two when they cross a page's end.
    const int page = m_pageSize > 0 ? m_pageSize : 200;
    const int first = qMax(0, qMin(pos - page / 4, int(m_slots.size()) - page));
    const int end = qMin(first + page, int(m_slots.size()));
    QStringList keys;
    for (int i = first; i < end; ++i) {
        if (m_slots.isUnknown(i))
            continue;
        const QString slot = m_slots.at(i);
        if (!isOwnSlot(slot) && !m_cache.contains(slot))
            keys.append(slot);
    }
    if (keys.isEmpty())
        return;
    QString sql = m_rowSqlHead;
    sql += QStringLiteral("?");
    sql += QStringLiteral(", ?").repeated(keys.size() - 1);
    sql += QLatin1Char(')');
    QVariantList binds = m_rowBinds;
    for (const QString &k : std::as_const(keys))
        binds.append(k);
    QSqlQuery q(m_db);
    auto *self = const_cast<RecordSet *>(this);
    QSqlError e;
    if (!run_on_link(m_db, q, sql, binds, StatementKind::Read, &e)) {
        self->holdReads(first, end, e);
        return;
    }
    const int cols = m_header.count();
    QSet<QString> missing(keys.cbegin(), keys.cend());
    while (q.next()) {
        Row row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        const QString key = keyText(row);
        if (missing.remove(key))
            m_cache.insert(key, row);
    }
    for (const QString &k : std::as_const(missing))
        m_cache.insert(k, Row(cols));
    m_batches.push_back(keys);
    m_batchedRows += keys.size();
    trimCache();
}

// A read of rows by key or place failed: said once (readFailed, from the
// event loop: the read runs inside a view's paint), and the rows of that
// page are not asked for again, cell by cell or paint by paint, while the
// view shows them. A view over two failed pages holds both: a read of the
// one does not send the other again.
void RecordSet::holdReads(int from, int to, const QSqlError &e)
{
    setError(error_with_detail(kReadFailed, e), e);
    m_heldReadError = m_lastError;
    m_heldPages.append({from, to});
    if (m_readsHeld && !m_tellHeldRead)
        return;
    m_readsHeld = true;
    m_tellHeldRead = false;
    const QString text = m_lastError;
    // A search begun meanwhile (or the set closed) drops it: the notice
    // would come after the new search, about rows no longer shown.
    QMetaObject::invokeMethod(
        this,
        [this, text, round = m_openRound] {
            if (round == m_openRound)
                emit readFailed(text);
        },
        Qt::QueuedConnection);
}

// Whether the read for the row at pos waits. While the link is known down
// every read waits for it to come back (rowsNamed); otherwise only the
// pages that failed do, until the view no longer shows them (rowsShown), so
// that a page is read again when the user comes back to it.
bool RecordSet::readsHeldAt(int pos) const
{
    if (!m_readsHeld)
        return false;
    for (const auto &[from, to] : m_heldPages)
        if (pos >= from && pos < to)
            return true;
    return link_known_down(m_db);
}

void RecordSet::releaseHeldReads()
{
    m_readsHeld = false;
    m_heldPages.clear();
}

void RecordSet::rowsShown(int first, int last)
{
    // While the link is known down nothing is read until it is back: the
    // pages stay held (linkChanged asks for them all again).
    if (!m_readsHeld || link_known_down(m_db))
        return;
    m_heldPages.removeIf([first, last](const std::pair<int, int> &page) {
        return page.second <= first || page.first > last;
    });
    if (m_heldPages.isEmpty())
        m_readsHeld = false;
}

// Drops the pages read longest ago while more rows than the cache allows are
// held; the page just read stays.
void RecordSet::trimCache() const
{
    while (m_batchedRows > m_cacheRows && m_batches.size() > 1) {
        for (const QString &k : std::as_const(m_batches.front()))
            m_cache.remove(k);
        m_batchedRows -= m_batches.front().size();
        m_batches.pop_front();
    }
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
        int at = int(m_slots.size());
        if (m_state == RecordState::Insert && m_current == at - 1)
            at = m_current;
        emit rowsAboutToBeInserted(at, at + int(page.size()) - 1);
        for (int i = 0; i < page.size(); ++i)
            insertSlot(at + i, newSlot(false), page.at(i));
        if (m_current >= at)
            m_current += int(page.size());
        emit rowsInserted();
    }
    return true;
}

bool RecordSet::open(const QString &select, const QVariantList &binds)
{
    return openStatement(select, binds, false, m_readAside);
}

bool RecordSet::openAside(const QString &select, const QVariantList &binds)
{
    return openStatement(select, binds, false, true);
}

bool RecordSet::openStatement(const QString &selectText, const QVariantList &bindValues, bool keepMarks, bool aside)
{
    // Copies: the caller may hand the set's own statement, which close() forgets.
    const QString select = selectText;
    const QVariantList binds = bindValues;
    const QSet<QString> marks = keepMarks ? m_marks : QSet<QString>();
    // An open still reading its first page aside is replaced by this one.
    stopFirstPage();
    // An edit whose save can't be settled now keeps the set as it is.
    if (close() == EditEnd::Unsettled)
        return false;
    emit aboutToReset();
    m_select = select;
    m_binds = binds;
    m_lastSelect = select;
    m_lastBinds = binds;
    m_marks = marks;
    const SelectParts parts = split_select(select, backslash_escapes(m_db));
    // A statement that limits itself is read whole: paging it would put a
    // second LIMIT behind its own.
    m_openPage = parts.ownLimit ? 0 : m_pageSize;
    forgetRows();
    m_dbOffset = 0;
    m_atEnd = false;
    m_reverseSqlHead.clear();
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    releaseHeldReads();
    ++m_openRound;

    if (aside) {
        // Open and empty until the page is in; the window answers meanwhile.
        startFirstPageAside();
        m_current = -1;
        m_bof = m_eof = true;
        m_state = RecordState::Browse;
        emit resetDone();
        emit stateChanged(m_state);
        emit currentRowChanged(m_current);
        return true;
    }
    QSqlQuery q(m_db);
    QString err;
    if (!runSelect(q, pagedStatement(0, m_openPage), &err)) {
        m_select.clear();
        m_atEnd = true;
        emit resetDone();
        return false;
    }
    m_header = q.record();
    QList<QList<QVariant>> page;
    const int read = takeRows(q, page);
    for (const Row &row : std::as_const(page))
        insertSlot(int(m_slots.size()), newSlot(false), row);
    m_dbOffset = read;
    m_atEnd = m_openPage <= 0 || read < m_openPage;
    startEarlyCount(keepMarks);
    // A bound reset: the model learns the rows of the first page at reset.
    finishOpen(false);
    return true;
}

// The number of rows of a long result is asked for once its first page is
// in, so that the view soon spans the whole result. Not before: a count that
// reads every row of a "contains" search would slow the first page down on
// the server, which the user waits for.
void RecordSet::startEarlyCount(bool keepMarks)
{
    if (!m_countAtOnce || m_atEnd || keepMarks)
        return;
    const SelectParts parts = split_select(m_select, backslash_escapes(m_db));
    if (!parts.plain || parts.bindsInList != 0 || parts.ownLimit)
        return;
    const QString where = parts.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.where;
    startCountRead(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(parts.from, where),
                   m_binds.mid(0, parts.bindsBeforeOrder));
}

void RecordSet::endFirstPage(const QSqlError &error, bool tell)
{
    if (tell)
        setError(error_with_detail(kReadFailed, error), error);
    const QString tried = m_lastSelect;
    const QVariantList triedBinds = m_lastBinds;
    close();
    m_lastSelect = tried;
    m_lastBinds = triedBinds;
    if (tell)
        emit readFailed(m_lastError);
}

bool RecordSet::stopReading()
{
    if (!m_firstPagePending)
        return false;
    stopFirstPage();
    endFirstPage(QSqlError(), false);
    return true;
}

void RecordSet::takeFirstPage(FirstPage &page)
{
    if (!isOpen())
        return;
    if (!page.connected || !page.ok) {
        // Nothing to show: the set closes and says why.
        endFirstPage(page.error, true);
        return;
    }
    emit aboutToReset();
    m_header = page.header;
    const int keyIdx = m_header.indexOf(m_keyColumn);
    for (const Row &row : std::as_const(page.rows))
        if (admitRow(row, keyIdx))
            insertSlot(int(m_slots.size()), newSlot(false), row);
    m_dbOffset = int(page.rows.size());
    m_atEnd = m_openPage <= 0 || m_dbOffset < m_openPage;
    startEarlyCount(false);
    finishOpen(true);
}

void RecordSet::finishOpen(bool wasOpen)
{
    const SelectParts parts = split_select(m_select, backslash_escapes(m_db));
    // A full first page of a plain statement: the rest is read by key.
    m_keyable = false;
    // An ORDER BY by column position would mean another column in the key
    // statement, so such a statement is read page by page.
    static const QRegularExpression byPosition(QStringLiteral("(?:\\bBY|,)\\s*\\d+\\s*(?:ASC|DESC)?\\s*(?:,|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (parts.plain && parts.bindsInList == 0 && m_header.indexOf(m_keyColumn) >= 0
        && !byPosition.match(parts.order).hasMatch()) {
        m_keyExpr = key_expression(parts.from, m_table, m_keyColumn);
        m_keyable = !m_keyExpr.isEmpty();
    }
    if (m_keyable) {
        const QString tail = (parts.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.where)
                             + (parts.order.isEmpty() ? QString() : QLatin1Char(' ') + parts.order);
        m_keySql = QStringLiteral("SELECT %1 FROM %2%3").arg(m_keyExpr, parts.from, tail);
        // A bare "*" has no aliases to order by, and "key, *" is no
        // statement the server takes.
        m_keySqlWide = parts.list.trimmed() == QLatin1String("*")
                           ? QString()
                           : QStringLiteral("SELECT %1, %2 FROM %3%4").arg(m_keyExpr, parts.list, parts.from, tail);
        m_rowSqlHead = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 IN (")
                           .arg(parts.list, parts.from,
                                parts.where.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(parts.where),
                                m_keyExpr);
        m_rowBinds = m_binds.mid(0, parts.bindsBeforeOrder);
        const QString reversed = reversed_order(parts.order);
        if (!reversed.isEmpty())
            m_reverseSqlHead = QStringLiteral("SELECT %1 FROM %2%3 %4")
                                   .arg(parts.list, parts.from,
                                        parts.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.where,
                                        reversed);
        m_keysMayRepeat = m_keyExpr != ident(m_keyColumn);
    }
    if (!m_atEnd && m_keyable)
        startKeyRead();
    // The number is of no use when the first page holds the whole result,
    // or when the keys may come twice (the count is not of the list then).
    if (!m_keysPending || m_keysMayRepeat)
        dropCountJob();
    m_current = m_slots.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_slots.isEmpty();
    m_state = RecordState::Browse;
    emit resetDone();
    if (!wasOpen)
        emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    if (m_atEnd && !m_keysPending)
        emit countKnown(rowCount());
    // A number already read is taken before the view first paints.
    if (m_countJob)
        takeCount();
    // A move to the end kept while the first page was read, now that the end
    // is known (else it waits for the number).
    if (m_lastWanted && !isCountPending()) {
        m_lastWanted = false;
        last();
    }
}

bool RecordSet::isRowPending(int row) const
{
    return row >= 0 && row < m_slots.size() && m_slots.isUnknown(row);
}

// The rows held so far go under their keys, a page at a time in the cache
// so that they can be dropped like any page read later.
void RecordSet::nameHeldRows()
{
    const int page = qMax(1, m_pageSize);
    QStringList batch;
    const qsizetype held = m_slots.size();
    for (qsizetype i = 0; i < held; ++i) {
        if (m_slots.isUnknown(i))
            continue;
        const QString slot = m_slots.at(i);
        if (isOwnSlot(slot)) {
            const bool added = slot.at(0) == QChar(2);
            if (added && m_state == RecordState::Insert && i == m_current)
                continue; // a new row being inserted
            const QString key = keyText(m_cache.value(slot));
            if (key.isEmpty())
                continue;
            m_cache.insert(key, m_cache.take(slot));
            m_slots.set(i, key);
            if (added && m_keysPending)
                m_addedKeys.append(key); // posted after the key list was asked for
            batch.append(key);
        } else {
            batch.append(slot);
        }
        if (batch.size() == page) {
            m_batchedRows += batch.size();
            m_batches.push_back(std::move(batch));
            batch = QStringList();
        }
    }
    if (!batch.isEmpty()) {
        m_batchedRows += batch.size();
        m_batches.push_back(std::move(batch));
    }
    m_keysSeen.clear();
    m_windowed = true;
}

// The number of rows of the result, before their keys: the rows not read yet
// take their places (shown empty until read), so that the view spans the
// whole result and a jump to the end can be answered.
void RecordSet::keyCountRead(int count, SlotList room)
{
    if (!m_keysPending || m_countEarly >= 0 || !isOpen())
        return;
    nameHeldRows();
    const bool inserting = m_state == RecordState::Insert;
    int at = rowCount();
    if (inserting && m_current == at - 1)
        at = m_current; // a new row being inserted stays the last
    at -= m_tailRows;   // the last rows, read already, stay the last
    const int missing = count - (rowCount() - (inserting ? 1 : 0) - int(m_addedKeys.size()));
    if (missing > 0) {
        emit rowsAboutToBeInserted(at, at + missing - 1);
        m_slots.insertUnknown(at, missing, std::move(room));
        if (m_current >= at)
            m_current += missing;
        emit rowsInserted();
    }
    m_countEarly = count;
    m_tailRows = 0;
    m_atEnd = true;
    emit countKnown(rowCount());
    // A current row among the last rows moved down: the view follows.
    if (missing > 0 && m_current >= at)
        emit currentRowChanged(m_current);
    if (m_lastWanted) {
        m_lastWanted = false;
        last();
    }
}

// Before the count is known: the last page of the result, read in the
// reversed order, goes after the rows held (the rows between follow with the
// count). False when the end can't be read that way.
bool RecordSet::readTail()
{
    if (m_tailRows > 0)
        return true;
    if (m_reverseSqlHead.isEmpty() || m_keysMayRepeat || !m_addedKeys.isEmpty() || !m_droppedKeys.isEmpty())
        return false;
    const int page = m_pageSize > 0 ? m_pageSize : 200;
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q, m_reverseSqlHead + QStringLiteral(" LIMIT %1").arg(page), m_binds,
                     StatementKind::Read, &e)) {
        setError(error_with_detail(kReadFailed, e), e);
        return false;
    }
    const int cols = m_header.count();
    QList<Row> tail;
    while (q.next()) {
        Row row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        tail.prepend(std::move(row));
    }
    if (tail.isEmpty())
        return false;
    nameHeldRows();
    // Rows of the tail held already: the rows held and the tail are the
    // whole result.
    QList<Row> fresh;
    bool overlaps = false;
    for (Row &row : tail) {
        if (m_slots.indexOf(keyText(row)) >= 0)
            overlaps = true;
        else if (!keyText(row).isEmpty())
            fresh.append(std::move(row));
    }
    const bool inserting = m_state == RecordState::Insert;
    int at = rowCount();
    if (inserting && m_current == at - 1)
        at = m_current;
    if (!fresh.isEmpty()) {
        emit rowsAboutToBeInserted(at, at + int(fresh.size()) - 1);
        QStringList batch;
        for (int i = 0; i < fresh.size(); ++i) {
            const QString key = keyText(fresh.at(i));
            m_slots.insert(at + i, key);
            m_cache.insert(key, fresh.at(i));
            batch.append(key);
        }
        m_batchedRows += batch.size();
        m_batches.push_back(batch);
        if (m_current >= at)
            m_current += int(fresh.size());
        emit rowsInserted();
    }
    m_tailRows = int(fresh.size());
    m_atEnd = true; // the rows between come with the count
    if (overlaps) {
        m_tailRows = 0;
        m_countEarly = rowCount() - (inserting ? 1 : 0);
        emit countKnown(rowCount());
    }
    trimCache();
    return true;
}

// Reads the page of rows around pos by its place in the result (from the
// start, or from the end in the reversed order) while the keys are read;
// false when pos lies too far in for that.
bool RecordSet::readByPlace(int pos) const
{
    // Rows added or deleted here since the count moved the places.
    if (m_countEarly < 0 || m_state == RecordState::Insert || !m_keysPending || !m_addedKeys.isEmpty()
        || !m_droppedKeys.isEmpty())
        return false;
    // A row whose read failed costs a look, not a statement built.
    if (readsHeldAt(pos))
        return false;
    const int rows = rowCount();
    const int page = m_pageSize > 0 ? m_pageSize : 200;
    QString sql;
    int first = 0; // place of the first row read
    int step = 1;  // +1 in the statement's order, -1 in the reversed one
    int count = 0;
    if (pos < kPlaceReach) {
        first = pos - pos % page;
        count = qMin(page, rows - first);
        sql = pagedStatement(first, count);
    } else if (rows - 1 - pos < kPlaceReach && !m_reverseSqlHead.isEmpty()) {
        const int fromEnd = rows - 1 - pos;
        const int skip = fromEnd - fromEnd % page;
        first = rows - 1 - skip;
        step = -1;
        count = qMin(page, first + 1);
        sql = m_reverseSqlHead + QStringLiteral(" LIMIT %1, %2").arg(skip).arg(count);
    } else {
        return false;
    }
    // The places this statement reads, whichever way it runs.
    const int lowest = step > 0 ? first : first - count + 1;
    auto *self = const_cast<RecordSet *>(this);
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q, sql, m_binds, StatementKind::Read, &e)) {
        self->holdReads(lowest, lowest + count, e);
        return false;
    }
    const int cols = m_header.count();
    QStringList batch;
    for (int place = first; q.next() && place >= 0 && place < rows; place += step) {
        Row row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row.append(q.value(i));
        const QString key = keyText(row);
        if (key.isEmpty() || !m_slots.isUnknown(place) || m_cache.contains(key))
            continue;
        self->m_slots.set(place, key);
        m_cache.insert(key, row);
        batch.append(key);
    }
    if (batch.isEmpty())
        return false;
    m_batchedRows += batch.size();
    m_batches.push_back(batch);
    trimCache();
    return true;
}

void RecordSet::takeKeys(KeyList &list)
{
    if (!list.ok || list.repeated || !isOpen()) {
        // Not readable by key: the rest is read page by page, from where the
        // rows read so far end.
        if ((m_countEarly >= 0 || m_tailRows > 0) && isOpen()) {
            // Places shown for rows that can't be read now: only the rows
            // from the start up to the first of them stay.
            qsizetype keep = 0;
            while (keep < m_slots.size() && !m_slots.isUnknown(keep))
                ++keep;
            if (m_countEarly < 0)
                keep = m_slots.size() - m_tailRows;
            // A row being edited or added among the places cut stays.
            const bool editing = isEditing() && m_current >= keep;
            const QString editSlot = editing ? m_slots.at(m_current) : QString();
            m_tailRows = 0;
            emit aboutToReset();
            while (m_slots.size() > keep) {
                if (editing && m_slots.size() - 1 == m_current) {
                    m_slots.removeAt(m_slots.size() - 1);
                    continue;
                }
                removeSlot(int(m_slots.size() - 1));
            }
            if (editing) {
                m_slots.insert(m_slots.size(), editSlot);
                m_current = int(m_slots.size()) - 1;
            } else {
                m_current = qMin(m_current, rowCount() - 1);
            }
            m_countEarly = -1;
            emit resetDone();
            emit currentRowChanged(m_current);
        }
        if (!list.ok && isOpen()) {
            // Told, and the rows read so far stay: more follow page by page.
            setError(error_with_detail(kReadFailed, list.error), list.error);
            m_atEnd = false;
            emit readFailed(m_lastError);
        }
        return;
    }
    if (!m_windowed)
        nameHeldRows();
    SlotList &keys = list.keys;
    // Rows this set deleted or added while the keys were read.
    keys.removeNames(m_droppedKeys);
    for (const QString &k : std::as_const(m_addedKeys))
        if (keys.indexOf(k) < 0)
            keys.append(k);
    m_droppedKeys.clear();
    m_addedKeys.clear();
    // A new row being inserted keeps its place (the last stays the last).
    const bool inserting = m_state == RecordState::Insert && m_current >= 0;
    const QString insertName = inserting ? m_slots.at(m_current) : QString();
    const bool insertLast = inserting && m_current == rowCount() - 1;
    if (inserting)
        keys.insert(insertLast ? keys.size() : qMin<qsizetype>(m_current, keys.size()), insertName);
    // A row being edited stays in the list and stays current, whatever the
    // keys say: one that another workstation deleted meanwhile then fails
    // its post as deleted, never lends its edit to another row.
    const bool editingRow = m_state == RecordState::Edit && !m_editKey.isEmpty();
    if (editingRow && keys.indexOf(m_editKey) < 0)
        keys.insert(qMin<qsizetype>(qMax(m_current, 0), keys.size()), m_editKey);

    const qsizetype held = m_slots.size();
    const qsizetype total = keys.size();
    // The places the set shows agree with the list: the same names there.
    const qsizetype compared = qMin(held - (insertLast ? 1 : 0), total);
    bool agrees = held <= total;
    for (qsizetype i = 0; agrees && i < compared; ++i)
        if (!m_slots.isUnknown(i) && !m_slots.sameName(i, keys, i))
            agrees = false;
    const bool hadPlaces = m_countEarly >= 0;
    // The current row read as empty until now: the windows read it again.
    const bool currentWasPending = m_current >= 0 && m_current < m_slots.size() && m_slots.isUnknown(m_current);
    const QString currentKey = editingRow               ? m_editKey
                               : !m_placeKey.isEmpty() ? m_placeKey
                               : m_current >= 0 && !m_slots.isUnknown(m_current) ? m_slots.at(m_current)
                                                                                 : QString();
    m_windowed = true;
    m_atEnd = true;
    m_keysSeen.clear();
    m_countEarly = -1;
    m_tailRows = 0;
    if (agrees && held == total) {
        m_slots = std::move(keys);
        emit rowsNamed();
        if (currentWasPending)
            emit currentRowChanged(m_current);
    } else if (agrees) {
        const int from = int(held - (insertLast ? 1 : 0));
        emit rowsAboutToBeInserted(from, from + int(total - held) - 1);
        m_slots = std::move(keys);
        if (insertLast)
            m_current = int(total) - 1;
        emit rowsInserted();
        if (hadPlaces)
            emit rowsNamed();
    } else {
        // The result changed between the first page and the key list (or
        // rows of equal sort values came in another order): show the key
        // list's order, on the same current row.
        emit aboutToReset();
        m_slots = std::move(keys);
        int at = currentKey.isEmpty() ? -1 : int(m_slots.indexOf(currentKey));
        if (at < 0 && m_current >= 0)
            at = qMin(m_current, int(m_slots.size()) - 1);
        m_current = at;
        emit resetDone();
        emit currentRowChanged(m_current);
    }
    if (editingRow) {
        // Where the edited row now stands (also when the places agreed).
        const int at = int(m_slots.indexOf(m_editKey));
        if (at >= 0 && at != m_current) {
            m_current = at;
            emit currentRowChanged(m_current);
        }
        m_placeKey.clear();
    } else if (!m_placeKey.isEmpty()) {
        const int at = int(m_slots.indexOf(m_placeKey));
        m_placeKey.clear();
        if (at >= 0 && at != m_current)
            setCurrentRow(at);
    }
    trimCache();
    if (!hadPlaces)
        emit countKnown(rowCount());
}

// The rows read, their keys and where the reading of them stood.
void RecordSet::forgetRows()
{
    m_saveKey.clear();
    m_saveUnconfirmed = false;
    m_cancelWanted = false;
    m_header = QSqlRecord();
    m_slots.clear();
    m_cache = QHash<QString, Row>();
    m_batches.clear();
    m_batchedRows = 0;
    m_keysSeen.clear();
    m_windowed = false;
    m_keysPending = false;
    m_countEarly = -1;
    m_tailRows = 0;
    m_lastWanted = false;
    m_placeKey.clear();
    m_droppedKeys.clear();
    m_addedKeys.clear();
}

EditEnd RecordSet::close()
{
    // A save whose answer was lost is never dropped unseen: settled as a
    // cancel settles it, and while that can't be known the set stays.
    EditEnd found = EditEnd::Dropped;
    if (isSaveUnconfirmed()) {
        found = cancelEdit();
        if (found == EditEnd::Unsettled)
            return found;
    }
    ++m_openRound;
    stopFirstPage();
    dropCountJob();
    // Closed on purpose: refresh() has nothing to open again.
    m_lastSelect.clear();
    m_lastBinds.clear();
    if (m_state == RecordState::Inactive)
        return found;
    emit aboutToReset();
    dropKeyJob();
    forgetRows();
    m_marks.clear();
    m_buffer.clear();
    m_modified.clear();
    m_dirty = false;
    m_current = -1;
    m_bof = m_eof = true;
    m_atEnd = true;
    m_state = RecordState::Inactive;
    give_back_memory();
    emit resetDone();
    emit stateChanged(m_state);
    emit currentRowChanged(-1);
    return found;
}

int RecordSet::fetchMore()
{
    // The first page read aside brings the first rows.
    if (!canFetchMore() || m_firstPagePending)
        return 0;
    const int before = rowCount();
    QString err;
    if (!m_atEnd && (!m_keysPending || m_dbOffset < 4 * qMax(1, m_openPage))) {
        // While the keys are read, the next few pages follow the first by
        // offset (cheap near the start); further on the keys are waited for.
        if (!readPage(m_openPage, &err))
            m_atEnd = true; // the error stays in lastError(); the rows held remain
    }
    // Further on, the rows come with their count or their keys.
    return rowCount() - before;
}

bool RecordSet::fetchAll()
{
    // A set that is closed (also one whose first page could not be read)
    // holds no rows to fetch: that is no success.
    if (!isOpen())
        return false;
    const QDeadlineTimer deadline = inPlaceDeadline();
    if (!waitForFirstPage(deadline) || !waitForKeys(deadline))
        return false;
    if (!canFetchMore())
        return true;
    QString err;
    if (!readPage(0, &err)) {
        m_atEnd = true;
        return false;
    }
    return true;
}

int RecordSet::totalCount()
{
    if (!isOpen())
        return 0;
    if (isCountKnown())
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
    if (!isOpen()) {
        // The last open failed (or a first page read aside could not be
        // read): that statement is tried again, now.
        if (m_lastSelect.isEmpty() || m_firstPagePending)
            return false;
        return openStatement(m_lastSelect, m_lastBinds, false, m_readAside);
    }
    if (m_firstPagePending) // the page under way is the fresh one
        return true;
    if (!leaveRow())
        return false;
    releaseHeldReads();
    const QString key = m_header.indexOf(m_keyColumn) >= 0 && m_current >= 0 ? rowKey(m_current) : QString();
    const int oldRow = m_current;
    const int oldCount = rowCount();
    if (m_windowed && m_keyable) {
        // The rows stay where they are, read again by key as they are
        // shown, while the new keys are read; then the set takes the new
        // order and returns to the row by its key.
        dropKeyJob();
        m_cache = QHash<QString, Row>();
        m_batches.clear();
        m_batchedRows = 0;
        m_droppedKeys.clear();
        m_addedKeys.clear();
        m_lastError.clear();
        m_lastSqlError = QSqlError();
        m_placeKey = key;
        startKeyRead();
        m_countEarly = rowCount(); // every place is shown already
        emit rowsNamed();
        emit currentRowChanged(m_current);
        return true;
    }
    // The rows shown are read again in place: a refresh keeps the user on
    // his row (a first page read aside would show an empty list meanwhile).
    if (!openStatement(m_select, m_binds, true, false))
        return false;
    if (!key.isEmpty()) {
        if (!m_keyable) {
            while (rowCount() < oldCount && canFetchMore())
                if (fetchMore() == 0 && !canFetchMore())
                    break;
        }
        const int at = rowOfKey(key);
        if (at >= 0)
            return setCurrentRow(at);
        if (m_keysPending)
            m_placeKey = key; // found when the keys are in
    }
    if (oldRow >= 0 && rowCount() > 0)
        return setCurrentRow(qMin(oldRow, rowCount() - 1));
    return true;
}

// Asks the server which rows hold the value and moves to the first of them
// in the result's order. *asked is false when the server refused the
// statement as written (the statement's columns are not unique names): the
// rows are then looked through instead. A link lost or known down fails the
// locate (lastError() says why): nothing is looked through.
bool RecordSet::locateByServer(int col, const QString &wanted, bool *asked)
{
    *asked = false;
    QString sql = m_select.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    const QString column = QStringLiteral("w.") + ident(fieldName(col));
    QString cond = column + QStringLiteral(" = ?");
    if (wanted.isEmpty())
        cond = QStringLiteral("(%1 OR %2 IS NULL)").arg(cond, column);
    QVariantList binds = m_binds;
    binds.append(wanted);
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_on_link(m_db, q,
                     QStringLiteral("SELECT w.%1, %2 FROM (%3) AS w WHERE %4")
                         .arg(ident(m_keyColumn), column, sql, cond),
                     binds, StatementKind::Read, &e)) {
        if (!is_link_lost(e) && !link_known_down(m_db))
            return false;
        *asked = true;
        setError(error_with_detail(kReadFailed, e), e);
        return false;
    }
    *asked = true;
    QSet<QString> keys;
    while (q.next())
        if (q.value(1).toString() == wanted)
            keys.insert(q.value(0).toString());
    int first = -1;
    for (const QString &key : std::as_const(keys)) {
        const int at = int(m_slots.indexOf(key));
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first >= 0 && setCurrentRow(first);
}

void RecordSet::rowChosen(int row)
{
    if (!readsHeldAt(row))
        return;
    m_tellHeldRead = true;
    // A page that failed under it is asked for once more; a paint asks for
    // it no more than for a page whose read failed.
    if (link_known_down(m_db))
        return;
    m_heldPages.removeIf(
        [row](const std::pair<int, int> &page) { return row >= page.first && row < page.second; });
    if (m_heldPages.isEmpty())
        m_readsHeld = false;
}

bool RecordSet::readCurrentRow()
{
    if (!isOpen() || m_current < 0 || m_current >= rowCount())
        return false;
    if (isEditing())
        return true;
    const int pos = m_current;
    // A row the user chose that still can't be read is told again, once
    // (a read that failed anew has been told as it failed).
    const auto unread = [this](const QString &why) {
        setError(why);
        if (std::exchange(m_tellHeldRead, false) && why != kStillReading)
            QMetaObject::invokeMethod(
                this,
                [this, why, round = m_openRound] {
                    if (round == m_openRound)
                        emit readFailed(why);
                },
                Qt::QueuedConnection);
        return false;
    };
    const QString readError = m_heldReadError.isEmpty() ? kReadFailed : m_heldReadError;
    if (m_slots.isUnknown(pos) && !readByPlace(pos))
        return unread(readsHeldAt(pos) ? readError : kStillReading);
    const Row row = rowAt(pos); // its page is read when it is not held
    if (!rowIsRead(pos))
        return unread(m_heldReadError.isEmpty() ? kReadFailed : m_heldReadError);
    m_tellHeldRead = false;
    // A row read by its key that the table no longer holds reads as empty.
    if (m_windowed && !isOwnSlot(m_slots.at(pos)) && keyText(row).isEmpty()) {
        setError(kGoneSince);
        return false;
    }
    return true;
}

// Whether the row at pos holds what was read of it: a row whose read
// failed shows empty, which is no value to compare.
bool RecordSet::rowIsRead(int pos) const
{
    if (pos < 0 || pos >= m_slots.size() || m_slots.isUnknown(pos))
        return false;
    const QString slot = m_slots.at(pos);
    return isOwnSlot(slot) || m_cache.contains(slot);
}

bool RecordSet::locate(const QString &column, const QVariant &value)
{
    // What this locate meets is all lastError() tells afterwards.
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    // The columns are known once the first page is in.
    const QDeadlineTimer deadline = inPlaceDeadline();
    if (!isOpen() || !waitForFirstPage(deadline) || !waitForKeys(deadline))
        return false;
    const int col = fieldIndex(column);
    if (col < 0)
        return false;
    const QString wanted = value.toString();
    // Rows whose read failed earlier are read again for the user's look,
    // unless the link is known down.
    if (m_readsHeld && !link_known_down(m_db))
        releaseHeldReads();
    if (m_windowed) {
        bool asked = false;
        const bool moved = locateByServer(col, wanted, &asked);
        if (asked)
            return moved;
    }
    int r = 0;
    for (;;) {
        for (; r < rowCount(); ++r) {
            const QString held = this->value(r, col).toString();
            if (!rowIsRead(r)) {
                // Unread rows are no "not found".
                if (m_lastError.isEmpty())
                    setError(kReadFailed);
                return false;
            }
            if (held == wanted)
                return setCurrentRow(r);
        }
        if (!canFetchMore())
            return false;
        // A page may bring no new row (rows met before, at its start) and
        // still move on; one that failed, or did not move, is no end.
        const int offset = m_dbOffset;
        if (fetchMore() == 0 && (!m_lastError.isEmpty() || m_dbOffset == offset)) {
            if (m_lastError.isEmpty())
                setError(kReadFailed);
            return false;
        }
    }
}

std::optional<QList<QVariantList>> RecordSet::valuesOfRows(const QList<int> &rows, const QStringList &columns)
{
    // What this read meets is all lastError() tells afterwards.
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    QList<int> fields;
    for (const QString &column : columns)
        fields.append(fieldIndex(column));
    // Rows whose read failed earlier are read again for the command, unless
    // the link is known down (then they fail at once, without a wait).
    if (m_readsHeld && !link_known_down(m_db))
        releaseHeldReads();
    QList<QVariantList> out;
    out.reserve(rows.size());
    for (int row : rows) {
        QVariantList values;
        for (int field : std::as_const(fields))
            values.append(this->value(row, field)); // reads the row's page when it is not held
        // The row being edited holds its buffer; any other row not held
        // after its read could not be read (or is gone from the table).
        const bool buffered = row == m_current && isEditing();
        if (!buffered && !rowIsRead(row)) {
            if (m_lastError.isEmpty())
                setError(kReadFailed);
            return std::nullopt;
        }
        out.append(values);
    }
    return out;
}

std::optional<QStringList> RecordSet::keysOfRows(const QList<int> &rows)
{
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    if (m_readsHeld && !link_known_down(m_db))
        releaseHeldReads();
    QStringList keys;
    keys.reserve(rows.size());
    for (int row : rows) {
        const QString key = row >= 0 && row < rowCount() ? rowKey(row) : QString();
        if (key.isEmpty()) {
            if (m_lastError.isEmpty())
                setError(kReadFailed);
            return std::nullopt;
        }
        keys << key;
    }
    return keys;
}

} // namespace quorvic
