#include "data/password_hash.h"

#include "data/argon2.h"

#include <QList>

#include <sodium.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace quorvic {

namespace {

// What the hashes made here cost: libsodium's "interactive" limits, which
// every stored hash of the program was made with. A work area made ahead of
// a check is made for these.
constexpr uint32_t kPasses = 2;
constexpr uint32_t kMemoryKiB = 64 * 1024;
constexpr uint32_t kLanes = 1; // crypto_pwhash_str makes one lane
static_assert(kPasses == crypto_pwhash_OPSLIMIT_INTERACTIVE);
static_assert(size_t(kMemoryKiB) * 1024 == crypto_pwhash_MEMLIMIT_INTERACTIVE);

// The most a stored hash may ask for. Every hash the program or libsodium's
// crypto_pwhash_str made at its "interactive" or "moderate" costs stays
// within them (argon2id moderate: 256 MiB, 3 passes; argon2i moderate:
// 128 MiB, 6 passes; one lane each); a hash beyond them was never made
// here, and running it would hold the login for minutes to hours or drive
// the machine out of memory. The work (memory times passes) is bounded too,
// so that the most memory and the most passes never come together.
constexpr uint32_t kMostMemoryKiB = 256 * 1024;
constexpr uint32_t kMostPasses = 16;
constexpr uint32_t kMostLanes = 16;
constexpr uint64_t kMostWorkKiB = uint64_t(1024) * 1024; // KiB times passes
// The least that Argon2 (and libsodium's check) takes.
constexpr qsizetype kLeastSaltBytes = 8;
constexpr qsizetype kLeastHashBytes = 16;

constexpr size_t kHugePage = size_t(2) << 20;

bool sodium_ready()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

size_t area_length(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Threads beside the one that makes the area (or hands it to the hash) that
// write it.
constexpr int kHelpers = 3;
constexpr size_t kSmallPage = 4096;

} // namespace

// A work area and the threads that write it.
struct HashWorkArea
{
    uint8_t *start = nullptr;
    size_t length = 0;
    std::atomic<size_t> next{0}; // the next huge-page-sized piece to write
    std::vector<std::thread> helpers;

    size_t pieces() const { return length / kHugePage; }

    // Writes every page of the pieces that it takes in turn: a piece's first
    // write brings its huge page (or, without one, its first small page),
    // the others the rest of the small ones.
    void populate()
    {
        for (size_t piece; (piece = next.fetch_add(1)) < pieces();) {
            volatile uint8_t *p = start + piece * kHugePage;
            for (size_t at = 0; at < kHugePage; at += kSmallPage)
                p[at] = 0;
        }
    }

    // Written whole: the caller takes its share of what is left, then waits
    // for the threads. Only then is the area the hash's: nothing else writes
    // it from here on.
    void finish()
    {
        populate();
        for (std::thread &t : helpers)
            t.join();
        helpers.clear();
    }

    ~HashWorkArea()
    {
        next.store(pieces());
        for (std::thread &t : helpers)
            t.join();
        if (start)
            ::munmap(start, length);
    }
};

void HashWorkAreaEnd::operator()(HashWorkArea *area) const
{
    delete area;
}

namespace {

// The area is mapped for the one hash, starting on a huge-page boundary (the
// slack around it unmapped again) and advised onto huge pages before its
// first write; threads of its own then write it, piece by piece. On a
// virtual machine the first writing of memory that the host has taken back
// costs far more than the hash's work on it, and it goes about as fast on
// four processors as on one. The writes are the threads' own page faults,
// which leave the process's other threads free to map and unmap meanwhile
// (a population by the kernel would hold them). A thread that can't be
// started leaves its share to the others.
HashWorkAreaHandle map_area(size_t bytes)
{
    const size_t length = area_length(bytes);
    void *mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (base + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (start > base)
        ::munmap(mapped, start - base);
    if (base + kHugePage > start)
        ::munmap(reinterpret_cast<void *>(start + length), base + kHugePage - start);
    auto area = HashWorkAreaHandle(new HashWorkArea);
    area->start = reinterpret_cast<uint8_t *>(start);
    area->length = length;
    ::madvise(area->start, length, MADV_HUGEPAGE);
    for (int i = 0; i < kHelpers; ++i) {
        try {
            area->helpers.emplace_back([a = area.get()] { a->populate(); });
        } catch (const std::system_error &) {
            break;
        }
    }
    return area;
}

// The raw hash of the password with these costs, salt and length, in a work
// area of the program's own (`ready` when it is of the size these costs
// need), unmapped again once the hash is made; empty when the costs are not
// ones Argon2 takes or the area could not be mapped.
QByteArray raw_hash(argon2::Type type, uint32_t passes, uint32_t memoryKiB, uint32_t lanes,
                    const QByteArray &password, const QByteArray &salt, size_t hashBytes,
                    HashWorkAreaHandle ready)
{
    const size_t bytes = argon2::work_area_bytes(memoryKiB, lanes);
    if (bytes == 0)
        return {};
    HashWorkAreaHandle area;
    if (ready && ready->length == area_length(bytes))
        area = std::move(ready);
    // One of other costs is unmapped before this one is made.
    ready.reset();
    if (!area)
        area = map_area(bytes);
    if (!area)
        return {};
    area->finish();
    QByteArray out(qsizetype(hashBytes), '\0');
    if (!argon2::hash(type, passes, memoryKiB, lanes, reinterpret_cast<const uint8_t *>(password.constData()),
                      size_t(password.size()), reinterpret_cast<const uint8_t *>(salt.constData()),
                      size_t(salt.size()), reinterpret_cast<uint8_t *>(out.data()), hashBytes, area->start))
        return {};
    return out;
}

std::optional<QByteArray> from_base64(const QByteArray &text)
{
    QByteArray bytes(text.size() * 3 / 4 + 1, '\0');
    size_t length = 0;
    const char *end = nullptr;
    if (text.isEmpty()
        || sodium_base642bin(reinterpret_cast<unsigned char *>(bytes.data()), size_t(bytes.size()), text.constData(),
                             size_t(text.size()), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
               != 0
        || end != text.constData() + text.size())
        return std::nullopt;
    bytes.truncate(qsizetype(length));
    return bytes;
}

// A decimal as libsodium reads one: digits only, no leading zero, at most
// 2^32 - 1.
std::optional<uint32_t> decimal(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text.at(0) == '0'))
        return std::nullopt;
    uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + uint64_t(c - '0');
    }
    if (n > UINT32_MAX)
        return std::nullopt;
    return uint32_t(n);
}

struct Costs
{
    uint32_t memoryKiB = 0;
    uint32_t passes = 0;
    uint32_t lanes = 0;
};

bool within_bounds(const Costs &c)
{
    return c.memoryKiB <= kMostMemoryKiB && c.passes <= kMostPasses && c.lanes <= kMostLanes
           && uint64_t(c.memoryKiB) * c.passes <= kMostWorkKiB;
}

// The costs of "m=<KiB>,t=<passes>,p=<lanes>"; nothing for any other text.
std::optional<Costs> read_costs(const QByteArray &text)
{
    const QList<QByteArray> costs = text.split(',');
    if (costs.size() != 3 || !costs.at(0).startsWith("m=") || !costs.at(1).startsWith("t=")
        || !costs.at(2).startsWith("p="))
        return std::nullopt;
    const auto m = decimal(costs.at(0).mid(2));
    const auto t = decimal(costs.at(1).mid(2));
    const auto p = decimal(costs.at(2).mid(2));
    if (!m || !t || !p)
        return std::nullopt;
    return Costs{*m, *t, *p};
}

struct HashText
{
    argon2::Type type = argon2::Type::id;
    Costs costs;
    QByteArray salt;
    QByteArray hash;
};

// The parts of "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>" (or
// "$argon2i$..."); nothing for any other text.
std::optional<HashText> read_hash_text(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('$');
    if (parts.size() != 6 || !parts.at(0).isEmpty() || parts.at(2) != "v=19")
        return std::nullopt;
    HashText h;
    if (parts.at(1) == "argon2id")
        h.type = argon2::Type::id;
    else if (parts.at(1) == "argon2i")
        h.type = argon2::Type::i;
    else
        return std::nullopt;
    const auto costs = read_costs(parts.at(3));
    const auto salt = from_base64(parts.at(4));
    const auto hash = from_base64(parts.at(5));
    if (!costs || !salt || !hash)
        return std::nullopt;
    h.costs = *costs;
    h.salt = *salt;
    h.hash = *hash;
    return h;
}

// The costs that libsodium's reading of the text would take: those after its
// first "$m=" (the type and version before it hold none), up to the next '$'.
std::optional<Costs> costs_in(const QByteArray &text)
{
    const qsizetype at = text.indexOf("$m=");
    if (at < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf('$', at + 1);
    return read_costs(text.mid(at + 1, end < 0 ? -1 : end - at - 1));
}

} // namespace

HashWorkAreaHandle prepare_hash_work_area()
{
    return map_area(argon2::work_area_bytes(kMemoryKiB, kLanes));
}

QByteArray make_password_hash(const QByteArray &password)
{
    if (!sodium_ready())
        return {};
    char text[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(text, password.constData(), quint64(password.size()), kPasses,
                          size_t(kMemoryKiB) * 1024)
        != 0)
        return {};
    return QByteArray(text);
}

bool password_matches_hash(const QByteArray &password, const QByteArray &text, HashWorkAreaHandle ready)
{
    if (!sodium_ready())
        return false;
    const std::optional<HashText> h = read_hash_text(text);
    if (!h) {
        // A form this reading does not know (libsodium's is the one both
        // write): the library that wrote the stored hashes decides, within
        // the same bounds.
        const std::optional<Costs> costs = costs_in(text);
        return text.startsWith("$argon2") && costs && within_bounds(*costs)
               && crypto_pwhash_str_verify(text.constData(), password.constData(), quint64(password.size()))
                      == 0;
    }
    // Costs beyond what was ever made, or a salt or hash shorter than Argon2
    // takes: a damaged hash, refused before any area is made.
    if (!within_bounds(h->costs) || h->salt.size() < kLeastSaltBytes || h->hash.size() < kLeastHashBytes)
        return false;
    QByteArray computed = raw_hash(h->type, h->costs.passes, h->costs.memoryKiB, h->costs.lanes, password,
                                   h->salt, size_t(h->hash.size()), std::move(ready));
    const bool same = !computed.isEmpty() && computed.size() == h->hash.size()
                      && sodium_memcmp(computed.constData(), h->hash.constData(), size_t(computed.size())) == 0;
    sodium_memzero(computed.data(), size_t(computed.size()));
    return same;
}

} // namespace quorvic
