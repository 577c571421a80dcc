#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

namespace quorvic {

// The rows of a record set by position, as the text that names each row (its
// key, or a name of the set's own), held compactly: a million keys of a
// member list are a million entries of one array, not a million strings.
// A whole number key is held as a number; any other key lives in one text
// buffer. The position of a name is found through a hash index, built when
// first asked for and again after the positions changed.
//
// Names of the set's own start with \x01 (a row of a result without a key)
// or \x02 (a new row not posted yet), followed by a serial number.
class SlotList
{
public:
    SlotList() = default;
    SlotList(const SlotList &) = default;
    SlotList &operator=(const SlotList &) = default;
    // The index built for the other list comes along (it may have been
    // built on the thread that read the list); the other is left empty.
    SlotList(SlotList &&other) noexcept;
    // The list's own arrays go as clear() lets them go.
    SlotList &operator=(SlotList &&other);
    ~SlotList() { clear(); }

    qsizetype size() const { return qsizetype(m_ids.size()); }
    bool isEmpty() const { return m_ids.empty(); }
    QString at(qsizetype pos) const;
    // Whether the row at pos has no name yet (its place is known, its key
    // not yet: a row shown as being read).
    bool isUnknown(qsizetype pos) const;

    void append(QStringView slot);
    void insert(qsizetype pos, QStringView slot);
    void set(qsizetype pos, QStringView slot);
    void removeAt(qsizetype pos);
    // Places without a name, to be named later with set().
    void appendUnknown(qsizetype count);
    // Gives the memory back; a large list's on a thread of its own (see
    // release_aside), so that dropping a million keys costs the caller
    // nothing that grows with them.
    void clear();
    void reserve(qsizetype rows) { m_ids.reserve(size_t(rows)); }

    // Keys of a result read in bulk: a number key, or the next text key.
    void appendNumber(qint64 key);

    // The position of a name, -1 when none holds it.
    qsizetype indexOf(QStringView slot) const;
    // Whether a name is held at two places. Builds the index when it is not
    // built: a list read on a worker thread is best asked there, so that its
    // first lookup on the window's thread finds the index ready.
    bool hasRepeats() const;
    // Whether the place holds the same name as a place of another list.
    bool sameName(qsizetype pos, const SlotList &other, qsizetype otherPos) const;
    // Places without a name inserted at pos.
    void insertUnknown(qsizetype pos, qsizetype count);
    // The same in room made beforehand with appendUnknown(), on a thread
    // where touching the memory of a million places costs the window
    // nothing; the places held move into it. Room too small is not used.
    void insertUnknown(qsizetype pos, qsizetype count, SlotList &&room);
    // Drops the places holding any of the names.
    void removeNames(const QSet<QString> &names);

    // Bytes held (arrays and index), for the benchmarks.
    qint64 bytes() const;

private:
    quint64 encode(QStringView slot);
    QString decode(quint64 id) const;
    size_t hashOf(quint64 id) const;
    bool sameAs(quint64 id, QStringView slot, quint64 probe, bool probed) const;
    bool sameEntry(quint64 a, quint64 b) const;
    QStringView textOf(quint64 id) const;
    void buildIndex() const;

    std::vector<quint64> m_ids;
    QString m_text; // the text keys one after another
    mutable std::vector<qint32> m_index; // open addressing: position + 1, 0 empty
    mutable bool m_indexed = false;
    mutable bool m_repeats = false; // found while the index was built
};

} // namespace quorvic
