#include "data/argon2.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvic::argon2 {

namespace {

constexpr size_t kBlockBytes = 1024;
constexpr size_t kBlockWords = kBlockBytes / 8;
constexpr uint32_t kSyncPoints = 4; // slices a pass
constexpr uint32_t kVersion = 0x13;
constexpr uint32_t kMaxLanes = 0xFFFFFF;
constexpr size_t kMinSalt = 8;
constexpr size_t kMinOut = 16;
constexpr size_t kPrehashBytes = 64;

struct alignas(64) Block
{
    uint64_t v[kBlockWords];
};

uint64_t load64(const uint8_t *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w; // little-endian machine, as the algorithm's words are
}

void store32(uint8_t *p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

// ---- The portable rounds ----------------------------------------------------

inline uint64_t blamka(uint64_t x, uint64_t y)
{
    const uint64_t m = uint64_t(uint32_t(x)) * uint32_t(y);
    return x + y + 2 * m;
}

inline uint64_t rotr(uint64_t w, unsigned c)
{
    return (w >> c) | (w << (64 - c));
}

inline void g(uint64_t &a, uint64_t &b, uint64_t &c, uint64_t &d)
{
    a = blamka(a, b);
    d = rotr(d ^ a, 32);
    c = blamka(c, d);
    b = rotr(b ^ c, 24);
    a = blamka(a, b);
    d = rotr(d ^ a, 16);
    c = blamka(c, d);
    b = rotr(b ^ c, 63);
}

// One BLAKE2b round without message over the 16 words v[i0], ..., v[i15].
inline void round_words(uint64_t *v, const int (&i)[16])
{
    g(v[i[0]], v[i[4]], v[i[8]], v[i[12]]);
    g(v[i[1]], v[i[5]], v[i[9]], v[i[13]]);
    g(v[i[2]], v[i[6]], v[i[10]], v[i[14]]);
    g(v[i[3]], v[i[7]], v[i[11]], v[i[15]]);
    g(v[i[0]], v[i[5]], v[i[10]], v[i[15]]);
    g(v[i[1]], v[i[6]], v[i[11]], v[i[12]]);
    g(v[i[2]], v[i[7]], v[i[8]], v[i[13]]);
    g(v[i[3]], v[i[4]], v[i[9]], v[i[14]]);
}

// next = G(prev ^ ref) ^ (prev ^ ref), and ^ next's old words when withXor
// (every pass after the first).
void fill_block_portable(const Block &prev, const Block &ref, Block &next, bool withXor)
{
    Block r;
    Block t;
    for (size_t k = 0; k < kBlockWords; ++k) {
        r.v[k] = prev.v[k] ^ ref.v[k];
        t.v[k] = withXor ? r.v[k] ^ next.v[k] : r.v[k];
    }
    // The rows (16 words each), then the columns (two words from each row).
    for (int row = 0; row < 8; ++row) {
        int i[16];
        for (int k = 0; k < 16; ++k)
            i[k] = 16 * row + k;
        round_words(r.v, i);
    }
    for (int col = 0; col < 8; ++col) {
        int i[16];
        for (int k = 0; k < 16; ++k)
            i[k] = 16 * (k / 2) + 2 * col + k % 2;
        round_words(r.v, i);
    }
    for (size_t k = 0; k < kBlockWords; ++k)
        next.v[k] = t.v[k] ^ r.v[k];
}

// ---- The rounds on AVX2 -----------------------------------------------------
//
// Four words a register. A row's 16 words are four registers (a, b, c, d);
// its column step works on the four lanes at once, its diagonal step on the
// same registers turned by one, two and three lanes. A column's 16 words are
// two-word pieces of every row: two registers of the block give two columns'
// (a)s, and so on.

#if defined(__x86_64__)
#define Q_AVX2 __attribute__((target("avx2")))

Q_AVX2 inline __m256i blamka_v(__m256i x, __m256i y)
{
    const __m256i m = _mm256_mul_epu32(x, y);
    return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(m, m));
}

Q_AVX2 inline __m256i rotr32_v(__m256i w)
{
    return _mm256_shuffle_epi32(w, _MM_SHUFFLE(2, 3, 0, 1));
}

Q_AVX2 inline __m256i rotr24_v(__m256i w)
{
    const __m256i m = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, //
                                       3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(w, m);
}

Q_AVX2 inline __m256i rotr16_v(__m256i w)
{
    const __m256i m = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, //
                                       2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(w, m);
}

Q_AVX2 inline __m256i rotr63_v(__m256i w)
{
    return _mm256_xor_si256(_mm256_srli_epi64(w, 63), _mm256_add_epi64(w, w));
}

Q_AVX2 inline void g_v(__m256i &a, __m256i &b, __m256i &c, __m256i &d)
{
    a = blamka_v(a, b);
    d = rotr32_v(_mm256_xor_si256(d, a));
    c = blamka_v(c, d);
    b = rotr24_v(_mm256_xor_si256(b, c));
    a = blamka_v(a, b);
    d = rotr16_v(_mm256_xor_si256(d, a));
    c = blamka_v(c, d);
    b = rotr63_v(_mm256_xor_si256(b, c));
}

Q_AVX2 inline void round_v(__m256i &a, __m256i &b, __m256i &c, __m256i &d)
{
    g_v(a, b, c, d);
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
    g_v(a, b, c, d);
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

Q_AVX2 void fill_block_avx2(const Block &prev, const Block &ref, Block &next, bool withXor)
{
    constexpr int kRegs = kBlockBytes / 32;
    __m256i r[kRegs];
    __m256i t[kRegs];
    const auto *p = reinterpret_cast<const __m256i *>(prev.v);
    const auto *q = reinterpret_cast<const __m256i *>(ref.v);
    auto *n = reinterpret_cast<__m256i *>(next.v);
    for (int k = 0; k < kRegs; ++k) {
        r[k] = _mm256_xor_si256(_mm256_load_si256(p + k), _mm256_load_si256(q + k));
        t[k] = withXor ? _mm256_xor_si256(r[k], _mm256_load_si256(n + k)) : r[k];
    }
    for (int row = 0; row < 8; ++row)
        round_v(r[4 * row], r[4 * row + 1], r[4 * row + 2], r[4 * row + 3]);
    // Columns 2j and 2j+1: the low and high halves of registers j and 4 + j
    // (rows 0 and 1), 8 + j and 12 + j (rows 2 and 3), and so on.
    for (int j = 0; j < 4; ++j) {
        __m256i x[2][4];
        for (int part = 0; part < 4; ++part) {
            const __m256i lo = r[8 * part + j];
            const __m256i hi = r[8 * part + 4 + j];
            x[0][part] = _mm256_permute2x128_si256(lo, hi, 0x20);
            x[1][part] = _mm256_permute2x128_si256(lo, hi, 0x31);
        }
        round_v(x[0][0], x[0][1], x[0][2], x[0][3]);
        round_v(x[1][0], x[1][1], x[1][2], x[1][3]);
        for (int part = 0; part < 4; ++part) {
            r[8 * part + j] = _mm256_permute2x128_si256(x[0][part], x[1][part], 0x20);
            r[8 * part + 4 + j] = _mm256_permute2x128_si256(x[0][part], x[1][part], 0x31);
        }
    }
    for (int k = 0; k < kRegs; ++k)
        _mm256_store_si256(n + k, _mm256_xor_si256(t[k], r[k]));
}

// ---- The rounds on AVX-512 ---------------------------------------------------
//
// Eight words a register: the AVX2 layout above twice over, two rows (or two
// columns) a round. The diagonal step turns each half of a register on its
// own, as the AVX2 one turns a register.

#define Q_AVX512 __attribute__((target("avx512f")))

// GCC 12's AVX-512 intrinsics hand their builtins an undefined register,
// which it then warns of wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Two 256-bit halves of x and two of y (_mm512_shuffle_i64x2, in the form
// that asks no undefined register of the compiler).
#define halves(x, y, imm) _mm512_maskz_shuffle_i64x2(__mmask8(0xFF), (x), (y), (imm))

Q_AVX512 inline __m512i blamka_w(__m512i x, __m512i y)
{
    const __m512i m = _mm512_mul_epu32(x, y);
    return _mm512_add_epi64(_mm512_add_epi64(x, y), _mm512_add_epi64(m, m));
}

Q_AVX512 inline void g_w(__m512i &a, __m512i &b, __m512i &c, __m512i &d)
{
    a = blamka_w(a, b);
    d = _mm512_ror_epi64(_mm512_xor_si512(d, a), 32);
    c = blamka_w(c, d);
    b = _mm512_ror_epi64(_mm512_xor_si512(b, c), 24);
    a = blamka_w(a, b);
    d = _mm512_ror_epi64(_mm512_xor_si512(d, a), 16);
    c = blamka_w(c, d);
    b = _mm512_ror_epi64(_mm512_xor_si512(b, c), 63);
}

Q_AVX512 inline void round_w(__m512i &a, __m512i &b, __m512i &c, __m512i &d)
{
    g_w(a, b, c, d);
    b = _mm512_permutex_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm512_permutex_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm512_permutex_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
    g_w(a, b, c, d);
    b = _mm512_permutex_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm512_permutex_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm512_permutex_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

Q_AVX512 void fill_block_avx512(const Block &prev, const Block &ref, Block &next, bool withXor)
{
    constexpr int kRegs = kBlockBytes / 64;
    __m512i z[kRegs];
    __m512i t[kRegs];
    const auto *p = reinterpret_cast<const __m512i *>(prev.v);
    const auto *q = reinterpret_cast<const __m512i *>(ref.v);
    auto *n = reinterpret_cast<__m512i *>(next.v);
    for (int k = 0; k < kRegs; ++k) {
        z[k] = _mm512_xor_si512(_mm512_load_si512(p + k), _mm512_load_si512(q + k));
        t[k] = withXor ? _mm512_xor_si512(z[k], _mm512_load_si512(n + k)) : z[k];
    }
    // Rows 2i and 2i + 1 (registers 4i, 4i + 1 and 4i + 2, 4i + 3): each
    // register gets a quarter of both rows.
    for (int i = 0; i < 4; ++i) {
        __m512i a = halves(z[4 * i], z[4 * i + 2], 0x44);
        __m512i b = halves(z[4 * i], z[4 * i + 2], 0xEE);
        __m512i c = halves(z[4 * i + 1], z[4 * i + 3], 0x44);
        __m512i d = halves(z[4 * i + 1], z[4 * i + 3], 0xEE);
        round_w(a, b, c, d);
        z[4 * i] = halves(a, b, 0x44);
        z[4 * i + 2] = halves(a, b, 0xEE);
        z[4 * i + 1] = halves(c, d, 0x44);
        z[4 * i + 3] = halves(c, d, 0xEE);
    }
    // Columns 2j and 2j + 1: two-word pieces of two rows each, taken from
    // registers m and 2 + m (rows 0 and 1), 4 + m and 6 + m, and so on, where
    // m = j / 2; the low or the high half of each as j is even or odd.
    const __m512i low = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i high = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    __m512i x[4][4];
    for (int j = 0; j < 4; ++j) {
        const int m = j / 2;
        const __m512i &at = j % 2 == 0 ? low : high;
        for (int part = 0; part < 4; ++part)
            x[j][part] = _mm512_permutex2var_epi64(z[4 * part + m], at, z[4 * part + 2 + m]);
        round_w(x[j][0], x[j][1], x[j][2], x[j][3]);
    }
    const __m512i first = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13);
    const __m512i second = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
    for (int m = 0; m < 2; ++m) {
        for (int part = 0; part < 4; ++part) {
            z[4 * part + m] = _mm512_permutex2var_epi64(x[2 * m][part], first, x[2 * m + 1][part]);
            z[4 * part + 2 + m] = _mm512_permutex2var_epi64(x[2 * m][part], second, x[2 * m + 1][part]);
        }
    }
    for (int k = 0; k < kRegs; ++k)
        _mm512_store_si512(n + k, _mm512_xor_si512(t[k], z[k]));
}

#pragma GCC diagnostic pop

bool cpu_has(Rounds rounds)
{
    __builtin_cpu_init();
    switch (rounds) {
    case Rounds::Avx512:
        return __builtin_cpu_supports("avx512f");
    case Rounds::Avx2:
        return __builtin_cpu_supports("avx2");
    case Rounds::Portable:
        return true;
    }
    return false;
}
#else
bool cpu_has(Rounds rounds)
{
    return rounds == Rounds::Portable;
}
#endif

// The best rounds the processor has, until a test chooses others.
std::atomic<int> g_chosen{-1};

using FillBlock = void (*)(const Block &, const Block &, Block &, bool);

FillBlock fill_block_in_use()
{
    int chosen = g_chosen.load(std::memory_order_relaxed);
    if (chosen < 0)
        chosen = int(rounds_available(Rounds::Avx512) ? Rounds::Avx512
                     : rounds_available(Rounds::Avx2) ? Rounds::Avx2
                                                      : Rounds::Portable);
    switch (Rounds(chosen)) {
#if defined(__x86_64__)
    case Rounds::Avx512:
        return fill_block_avx512;
    case Rounds::Avx2:
        return fill_block_avx2;
#endif
    default:
        return fill_block_portable;
    }
}

// ---- BLAKE2b and its long form ----------------------------------------------

// H'(T): BLAKE2b of LE32(T) || input, made as long as T by chaining 64-byte
// hashes and keeping the first half of each.
void blake2b_long(uint8_t *out, size_t outLength, const uint8_t *in, size_t inLength)
{
    uint8_t length[4];
    store32(length, uint32_t(outLength));
    crypto_generichash_blake2b_state s;
    if (outLength <= crypto_generichash_blake2b_BYTES_MAX) {
        crypto_generichash_blake2b_init(&s, nullptr, 0, outLength);
        crypto_generichash_blake2b_update(&s, length, 4);
        crypto_generichash_blake2b_update(&s, in, inLength);
        crypto_generichash_blake2b_final(&s, out, outLength);
        sodium_memzero(&s, sizeof s);
        return;
    }
    uint8_t v[64];
    uint8_t w[64];
    crypto_generichash_blake2b_init(&s, nullptr, 0, 64);
    crypto_generichash_blake2b_update(&s, length, 4);
    crypto_generichash_blake2b_update(&s, in, inLength);
    crypto_generichash_blake2b_final(&s, v, 64);
    std::memcpy(out, v, 32);
    out += 32;
    size_t left = outLength - 32;
    while (left > 64) {
        crypto_generichash_blake2b(w, 64, v, 64, nullptr, 0);
        std::memcpy(v, w, 64);
        std::memcpy(out, v, 32);
        out += 32;
        left -= 32;
    }
    crypto_generichash_blake2b(w, left, v, 64, nullptr, 0);
    std::memcpy(out, w, left);
    sodium_memzero(v, sizeof v);
    sodium_memzero(w, sizeof w);
    sodium_memzero(&s, sizeof s);
}

void update32(crypto_generichash_blake2b_state &s, uint32_t w)
{
    uint8_t b[4];
    store32(b, w);
    crypto_generichash_blake2b_update(&s, b, 4);
}

// ---- The fill -----------------------------------------------------------------

struct Instance
{
    Block *memory = nullptr;
    uint32_t passes = 0;
    uint32_t lanes = 0;
    uint32_t blocks = 0;     // m': a multiple of 4 * lanes
    uint32_t laneLength = 0; // blocks / lanes
    uint32_t segmentLength = 0;
    Type type = Type::id;
    FillBlock fill = nullptr;
};

// The index, within the reference lane, of the block that block `index` of
// this segment refers to.
uint32_t reference_index(const Instance &in, uint32_t pass, uint32_t slice, uint32_t index, uint32_t pseudoRandom,
                         bool sameLane)
{
    uint32_t areaSize;
    if (pass == 0) {
        if (slice == 0)
            areaSize = index - 1; // all but the previous block
        else if (sameLane)
            areaSize = slice * in.segmentLength + index - 1;
        else
            areaSize = slice * in.segmentLength + (index == 0 ? uint32_t(-1) : 0);
    } else {
        if (sameLane)
            areaSize = in.laneLength - in.segmentLength + index - 1;
        else
            areaSize = in.laneLength - in.segmentLength + (index == 0 ? uint32_t(-1) : 0);
    }
    uint64_t relative = pseudoRandom;
    relative = relative * relative >> 32;
    relative = areaSize - 1 - (uint64_t(areaSize) * relative >> 32);
    const uint32_t startPosition =
        pass != 0 && slice != kSyncPoints - 1 ? (slice + 1) * in.segmentLength : 0;
    return uint32_t((startPosition + relative) % in.laneLength);
}

void next_addresses(const Instance &in, Block &address, Block &input, const Block &zero)
{
    ++input.v[6];
    in.fill(zero, input, address, false);
    in.fill(zero, address, address, false);
}

void fill_segment(const Instance &in, uint32_t pass, uint32_t lane, uint32_t slice)
{
    const bool independent = in.type == Type::i || (in.type == Type::id && pass == 0 && slice < kSyncPoints / 2);
    Block zero{};
    Block input{};
    Block address{};
    if (independent) {
        input.v[0] = pass;
        input.v[1] = lane;
        input.v[2] = slice;
        input.v[3] = in.blocks;
        input.v[4] = in.passes;
        input.v[5] = uint64_t(in.type);
    }
    uint32_t start = 0;
    if (pass == 0 && slice == 0) {
        start = 2; // the first two blocks come from the prehash
        if (independent)
            next_addresses(in, address, input, zero);
    }
    uint32_t current = lane * in.laneLength + slice * in.segmentLength + start;
    uint32_t previous = current % in.laneLength == 0 ? current + in.laneLength - 1 : current - 1;
    for (uint32_t i = start; i < in.segmentLength; ++i, ++current, ++previous) {
        if (current % in.laneLength == 1)
            previous = current - 1;
        uint64_t pseudoRandom;
        if (independent) {
            if (i % kBlockWords == 0)
                next_addresses(in, address, input, zero);
            pseudoRandom = address.v[i % kBlockWords];
        } else {
            pseudoRandom = in.memory[previous].v[0];
        }
        uint32_t refLane = uint32_t((pseudoRandom >> 32) % in.lanes);
        if (pass == 0 && slice == 0)
            refLane = lane;
        const uint32_t refIndex =
            reference_index(in, pass, slice, i, uint32_t(pseudoRandom), refLane == lane);
        const Block &ref = in.memory[size_t(in.laneLength) * refLane + refIndex];
        in.fill(in.memory[previous], ref, in.memory[current], pass != 0);
    }
    sodium_memzero(&address, sizeof address);
    sodium_memzero(&input, sizeof input);
}

} // namespace

bool rounds_available(Rounds rounds)
{
    static const bool avx512 = cpu_has(Rounds::Avx512);
    static const bool avx2 = cpu_has(Rounds::Avx2);
    switch (rounds) {
    case Rounds::Avx512:
        return avx512;
    case Rounds::Avx2:
        return avx2;
    case Rounds::Portable:
        return true;
    }
    return false;
}

bool use_rounds(Rounds rounds)
{
    if (!rounds_available(rounds))
        return false;
    g_chosen.store(int(rounds), std::memory_order_relaxed);
    return true;
}

void use_best_rounds()
{
    g_chosen.store(-1, std::memory_order_relaxed);
}

size_t work_area_bytes(uint32_t memoryKiB, uint32_t lanes)
{
    if (lanes == 0 || lanes > kMaxLanes || uint64_t(memoryKiB) < 8 * uint64_t(lanes))
        return 0;
    const uint64_t blocks = uint64_t(memoryKiB) / (kSyncPoints * lanes) * (kSyncPoints * lanes);
    if (blocks > std::numeric_limits<size_t>::max() / kBlockBytes)
        return 0;
    return size_t(blocks) * kBlockBytes;
}

bool hash(Type type, uint32_t passes, uint32_t memoryKiB, uint32_t lanes, const uint8_t *password,
          size_t passwordLength, const uint8_t *salt, size_t saltLength, uint8_t *out, size_t outLength,
          uint8_t *area)
{
    const size_t bytes = work_area_bytes(memoryKiB, lanes);
    if (bytes == 0 || passes == 0 || saltLength < kMinSalt || outLength < kMinOut || area == nullptr
        || (reinterpret_cast<uintptr_t>(area) % alignof(Block)) != 0 || passwordLength > UINT32_MAX
        || saltLength > UINT32_MAX || outLength > UINT32_MAX || (type != Type::i && type != Type::id))
        return false;

    Instance in;
    in.memory = reinterpret_cast<Block *>(area);
    in.passes = passes;
    in.lanes = lanes;
    in.blocks = uint32_t(bytes / kBlockBytes);
    in.laneLength = in.blocks / lanes;
    in.segmentLength = in.laneLength / kSyncPoints;
    in.type = type;
    in.fill = fill_block_in_use();

    // H0, then each lane's first two blocks from it.
    uint8_t seed[kPrehashBytes + 8];
    crypto_generichash_blake2b_state s;
    crypto_generichash_blake2b_init(&s, nullptr, 0, kPrehashBytes);
    update32(s, lanes);
    update32(s, uint32_t(outLength));
    update32(s, memoryKiB);
    update32(s, passes);
    update32(s, kVersion);
    update32(s, uint32_t(type));
    update32(s, uint32_t(passwordLength));
    crypto_generichash_blake2b_update(&s, password, passwordLength);
    update32(s, uint32_t(saltLength));
    crypto_generichash_blake2b_update(&s, salt, saltLength);
    update32(s, 0); // no secret
    update32(s, 0); // no associated data
    crypto_generichash_blake2b_final(&s, seed, kPrehashBytes);
    sodium_memzero(&s, sizeof s);

    uint8_t blockBytes[kBlockBytes];
    for (uint32_t lane = 0; lane < lanes; ++lane) {
        for (uint32_t k = 0; k < 2; ++k) {
            store32(seed + kPrehashBytes, k);
            store32(seed + kPrehashBytes + 4, lane);
            blake2b_long(blockBytes, kBlockBytes, seed, sizeof seed);
            Block &b = in.memory[size_t(lane) * in.laneLength + k];
            for (size_t w = 0; w < kBlockWords; ++w)
                b.v[w] = load64(blockBytes + 8 * w);
        }
    }
    sodium_memzero(seed, sizeof seed);

    for (uint32_t pass = 0; pass < passes; ++pass)
        for (uint32_t slice = 0; slice < kSyncPoints; ++slice)
            for (uint32_t lane = 0; lane < lanes; ++lane)
                fill_segment(in, pass, lane, slice);

    // The tag: H' of the XOR of every lane's last block.
    Block last = in.memory[in.laneLength - 1];
    for (uint32_t lane = 1; lane < lanes; ++lane) {
        const Block &b = in.memory[size_t(lane) * in.laneLength + in.laneLength - 1];
        for (size_t w = 0; w < kBlockWords; ++w)
            last.v[w] ^= b.v[w];
    }
    std::memcpy(blockBytes, last.v, kBlockBytes);
    blake2b_long(out, outLength, blockBytes, kBlockBytes);
    sodium_memzero(blockBytes, sizeof blockBytes);
    sodium_memzero(&last, sizeof last);
    return true;
}

} // namespace quorvic::argon2
