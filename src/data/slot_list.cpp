/*
 * Turns each row's name into one 64-bit entry and back. The top two bits of an entry mark it as a
 * number key, a slice of the shared text buffer, a name of the set's own, or a place not yet
 * named. encode() builds entries and appends text keys to m_text; decode() reverses it. Lookups go
 * through an open-addressing table of positions, rebuilt by buildIndex() on the first query after
 * any mutator has cleared m_indexed. Every change to m_ids therefore resets that flag. clear()
 * frees large arrays through release_aside instead of in place.
 */
#include "data/slot_list.h"

#include "data/memory_aside.h"

#include <QHash>

#include <memory>
#include <utility>

namespace quorvic {

namespace {

// The kind of an entry in its top two bits.
constexpr quint64 kTagShift = 62;
// The low 62 bits: what is left of an entry once its tag is masked off.
constexpr quint64 kPayload = (quint64(1) << kTagShift) - 1;
constexpr quint64 kNumber = 0;
constexpr quint64 kText = 1;
constexpr quint64 kOwn = 2;
constexpr quint64 kUnknown = 3;
// A text key: where it starts in the buffer (40 bits) and its length (22 bits).
constexpr int kLengthBits = 22;
// A text entry's start is payload >> 22 and its length is payload & kLengthMask. A key may
// therefore hold at most 4194303 characters, and its start must fit in the remaining 40 bits.
constexpr quint64 kLengthMask = (quint64(1) << kLengthBits) - 1;
// A name of the set's own: \x02 (a new row) in bit 61, the serial below.
constexpr quint64 kInsertedBit = quint64(1) << 61;
// Arrays at least this large are freed aside: below it a free costs less
// than handing it over.
constexpr size_t kFreeAsideBytes = size_t(1) << 20;

// Always 0 to 3, one of the four kinds above.
quint64 tag_of(quint64 id)
{
    return id >> kTagShift;
}

// Spreads the bits of a whole entry with xor-shifts and multiplies, so that entries differing only
// in low bits, such as consecutive numbers, land far apart in a table masked to a power-of-two
// size.
size_t mix(quint64 v)
{
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    v ^= v >> 33;
    return size_t(v);
}

// Whether the text is a whole number written the one way a number prints
// ("0", or digits without a leading zero), small enough to hold; such a key
// reads back as the same text.
bool plain_number(QStringView s, quint64 *value)
{
    // At most 18 digits keeps the value below 10^18, inside the 62-bit payload, with no overflow
    // in the loop. A leading zero ("05") keeps the key as text, so that it does not read back as
    // "5"; "0" alone is a number.
    if (s.isEmpty() || s.size() > 18 || (s.size() > 1 && s.front() == QLatin1Char('0')))
        return false;
    quint64 v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + quint64(c.unicode() - '0');
    }
    *value = v;
    return true;
}

// A name of the set's own: \x01 or \x02 and a serial number.
bool own_name(QStringView s, quint64 *id)
{
    // Needs the marker and at least one digit, and the digits must pass plain_number. "\x02"
    // followed by "17" gives tag 2, bit 61 set and serial 17.
    if (s.size() < 2 || (s.front() != QChar(1) && s.front() != QChar(2)))
        return false;
    quint64 serial = 0;
    // The serial must stay below bit 61 so that it cannot be read as the new-row marker.
    if (!plain_number(s.mid(1), &serial) || serial >= kInsertedBit)
        return false;
    *id = (kOwn << kTagShift) | (s.front() == QChar(2) ? kInsertedBit : 0) | serial;
    return true;
}

} // namespace

// The order matters: own names first, then plain numbers, then text. Text is appended even when
// the same characters are already in m_text. For example, "abc" added to a 10-character buffer
// gives start 10, length 3.
quint64 SlotList::encode(QStringView slot)
{
    quint64 id = 0;
    if (own_name(slot, &id))
        return id;
    quint64 number = 0;
    if (plain_number(slot, &number))
        return (kNumber << kTagShift) | number;
    // Checked only in debug builds.
    Q_ASSERT(quint64(slot.size()) <= kLengthMask);
    const quint64 start = quint64(m_text.size());
    m_text.append(slot);
    return (kText << kTagShift) | (start << kLengthBits) | (quint64(slot.size()) & kLengthMask);
}

// An unknown place decodes to an empty text.
QString SlotList::decode(quint64 id) const
{
    const quint64 payload = id & kPayload;
    switch (tag_of(id)) {
    case kNumber:
        return QString::number(payload);
    case kText:
        return textOf(id).toString();
    case kOwn:
        // kInsertedBit - 1 keeps only the serial below the marker bit.
        return QChar((payload & kInsertedBit) ? 2 : 1) + QString::number(payload & (kInsertedBit - 1));
    default:
        return {};
    }
}

// pos must lie in 0..size()-1; the vector is indexed without a check.
QString SlotList::at(qsizetype pos) const
{
    return decode(m_ids[size_t(pos)]);
}

bool SlotList::isUnknown(qsizetype pos) const
{
    return tag_of(m_ids[size_t(pos)]) == kUnknown;
}

void SlotList::append(QStringView slot)
{
    m_ids.push_back(encode(slot));
    // Each change to the positions makes the next indexOf() or hasRepeats() rebuild the table.
    m_indexed = false;
}

void SlotList::appendNumber(qint64 key)
{
    // Keys in 0..10^18-1 are exactly those plain_number() accepts, so they are stored directly.
    // Negatives such as -5, or 19-digit keys, go through encode() and become text.
    if (key >= 0 && key < 1000000000000000000LL) // the numbers plain_number() reads
        m_ids.push_back((kNumber << kTagShift) | quint64(key));
    else
        m_ids.push_back(encode(QString::number(key)));
    m_indexed = false;
}

void SlotList::appendUnknown(qsizetype count)
{
    // Unknown entries carry a zero payload.
    m_ids.insert(m_ids.end(), size_t(count), kUnknown << kTagShift);
    m_indexed = false;
}

void SlotList::insert(qsizetype pos, QStringView slot)
{
    const quint64 id = encode(slot);
    m_ids.insert(m_ids.begin() + pos, id);
    m_indexed = false;
}

void SlotList::set(qsizetype pos, QStringView slot)
{
    m_ids[size_t(pos)] = encode(slot);
    m_indexed = false;
}

void SlotList::removeAt(qsizetype pos)
{
    m_ids.erase(m_ids.begin() + pos);
    m_indexed = false;
}

SlotList::SlotList(SlotList &&other) noexcept
    : m_ids(std::move(other.m_ids)),
      m_text(std::move(other.m_text)),
      m_index(std::move(other.m_index)),
      m_indexed(std::exchange(other.m_indexed, false)),
      m_repeats(std::exchange(other.m_repeats, false))
{
    // Leaves the moved-from vectors empty rather than in an unspecified state, so the other list's
    // destructor and clear() see nothing.
    other.m_ids.clear();
    other.m_index.clear();
}

SlotList &SlotList::operator=(SlotList &&other)
{
    if (this == &other)
        return *this;
    // Own arrays go first, possibly aside; the swaps then take the other's. The other ends holding
    // the emptied arrays.
    clear();
    m_ids.swap(other.m_ids);
    m_text.swap(other.m_text);
    m_index.swap(other.m_index);
    m_indexed = other.m_indexed;
    m_repeats = other.m_repeats;
    other.m_indexed = false;
    other.m_repeats = false;
    return *this;
}

void SlotList::clear()
{
    m_indexed = false;
    m_repeats = false;
    // bytes() counts capacities. 131072 entries of 8 bytes already make 1 MiB and go aside.
    // Smaller arrays are freed here: swapping with empty vectors releases their capacity, which
    // clear() on a vector would keep.
    if (size_t(bytes()) < kFreeAsideBytes) {
        std::vector<quint64>().swap(m_ids);
        std::vector<qint32>().swap(m_index);
        m_text = QString();
        return;
    }
    struct Held
    {
        std::vector<quint64> ids;
        std::vector<qint32> index;
        QString text;
    };
    auto held = std::make_shared<Held>();
    held->ids.swap(m_ids);
    held->index.swap(m_index);
    held->text.swap(m_text);
    // The lambda holds the last reference; mutable lets it reset its copy, so the arrays are freed
    // wherever release_aside runs it.
    release_aside([held]() mutable { held.reset(); });
}

size_t SlotList::hashOf(quint64 id) const
{
    // Text entries are hashed by their characters, since equal keys can sit at different offsets.
    // This must agree with indexOf(), which hashes a text probe with qHash and an encodable probe
    // with mix.
    return tag_of(id) == kText ? qHash(textOf(id)) : mix(id);
}

bool SlotList::sameAs(quint64 id, QStringView slot, quint64 probe, bool probed) const
{
    // A probe that encodes as a number or own name matches by its bits; otherwise only a text
    // entry with the same characters matches.
    if (probed)
        return id == probe;
    return tag_of(id) == kText && textOf(id) == slot;
}

bool SlotList::sameEntry(quint64 a, quint64 b) const
{
    if (a == b)
        return true;
    return tag_of(a) == kText && tag_of(b) == kText && textOf(a) == textOf(b);
}

QStringView SlotList::textOf(quint64 id) const
{
    const quint64 payload = id & kPayload;
    return QStringView(m_text).mid(qsizetype(payload >> kLengthBits), qsizetype(payload & kLengthMask));
}

void SlotList::buildIndex() const
{
    // Sized for the names held: places not named yet (a list whose count
    // came before its keys) take no room in it.
    size_t named = 0;
    for (const quint64 id : m_ids)
        named += tag_of(id) != kUnknown;
    size_t capacity = 16;
    // The smallest power of two, at least 16 and at least twice the named count, keeps the table
    // at most half full, so probing always reaches an empty slot. For example, 100 names give 256.
    while (capacity < named * 2)
        capacity *= 2;
    m_index.assign(capacity, 0);
    m_repeats = false;
    const size_t mask = capacity - 1;
    // From the end, so that a name held twice is found at its first place.
    for (size_t pos = m_ids.size(); pos-- > 0;) {
        const quint64 id = m_ids[pos];
        if (tag_of(id) == kUnknown)
            continue;
        size_t at = hashOf(id) & mask;
        while (m_index[at] != 0 && !sameEntry(m_ids[size_t(m_index[at] - 1)], id))
            at = (at + 1) & mask;
        if (m_index[at] != 0)
            m_repeats = true;
        // Stored as pos + 1 because 0 marks an empty slot; qint32 limits positions to below 2^31 -
        // 1.
        m_index[at] = qint32(pos + 1);
    }
    m_indexed = true;
}

qsizetype SlotList::indexOf(QStringView slot) const
{
    // An empty name is never looked up and always yields -1.
    if (m_ids.empty() || slot.isEmpty())
        return -1;
    if (!m_indexed)
        buildIndex();
    quint64 probe = 0;
    // The probe is classified the way encode() would classify it, so its hash matches the stored
    // entry's.
    bool probed = own_name(slot, &probe);
    if (!probed && plain_number(slot, &probe)) {
        probe |= kNumber << kTagShift;
        probed = true;
    }
    const size_t mask = m_index.size() - 1;
    size_t at = (probed ? mix(probe) : qHash(slot)) & mask;
    while (m_index[at] != 0) {
        const qsizetype pos = m_index[at] - 1;
        if (sameAs(m_ids[size_t(pos)], slot, probe, probed))
            return pos;
        at = (at + 1) & mask;
    }
    return -1;
}

bool SlotList::hasRepeats() const
{
    if (!m_indexed)
        buildIndex();
    return m_repeats;
}

bool SlotList::sameName(qsizetype pos, const SlotList &other, qsizetype otherPos) const
{
    const quint64 a = m_ids[size_t(pos)];
    const quint64 b = other.m_ids[size_t(otherPos)];
    // Text offsets differ between lists, so text compares by characters, and text never equals a
    // non-text entry. Unknown places match nothing, not even each other.
    if (tag_of(a) == kText || tag_of(b) == kText)
        return tag_of(a) == kText && tag_of(b) == kText && textOf(a) == other.textOf(b);
    return a == b && tag_of(a) != kUnknown;
}

void SlotList::insertUnknown(qsizetype pos, qsizetype count)
{
    m_ids.insert(m_ids.begin() + pos, size_t(count), kUnknown << kTagShift);
    m_indexed = false;
}

void SlotList::insertUnknown(qsizetype pos, qsizetype count, SlotList &&room)
{
    const size_t total = m_ids.size() + size_t(count);
    // room is reused only when it has at least the total number of entries and no text buffer, so
    // that none of its entries point into text.
    if (room.m_ids.size() < total || !room.m_text.isEmpty()) {
        insertUnknown(pos, count);
        return;
    }
    std::vector<quint64> ids;
    ids.swap(room.m_ids);
    room.m_indexed = false;
    ids.resize(total); // smaller: no memory is touched anew
    std::copy(m_ids.begin(), m_ids.begin() + pos, ids.begin());
    // Say size 5, pos 2 and count 3: ids[0..1] take the old 0..1, ids[5..7] take the old 2..4, and
    // ids[2..4] keep room's entries. room is left with no entries.
    std::copy(m_ids.begin() + pos, m_ids.end(), ids.begin() + pos + count);
    // The places between were made without a name.
    m_ids.swap(ids);
    m_indexed = false;
}

void SlotList::removeNames(const QSet<QString> &names)
{
    if (names.isEmpty())
        return;
    std::vector<bool> drop(m_ids.size(), false);
    bool any = false;
    for (const QString &name : names) {
        // indexOf() gives the first place only, so for a name held twice only its first place is
        // dropped.
        const qsizetype at = indexOf(name);
        if (at >= 0) {
            drop[size_t(at)] = true;
            any = true;
        }
    }
    if (!any)
        return;
    size_t to = 0;
    // Compacts in place and keeps the order of the remaining places.
    for (size_t from = 0; from < m_ids.size(); ++from)
        if (!drop[from])
            m_ids[to++] = m_ids[from];
    m_ids.resize(to);
    m_indexed = false;
}

qint64 SlotList::bytes() const
{
    // Capacities, not sizes; text counts 2 bytes per QChar.
    return qint64(m_ids.capacity() * sizeof(quint64) + m_index.capacity() * sizeof(qint32)
                  + size_t(m_text.capacity()) * sizeof(QChar));
}

} // namespace quorvic
