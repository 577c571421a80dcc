#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvic::argon2 {

// Argon2 (version 1.3, RFC 9106) over a work area that the caller owns: the
// password hash's own rounds, so that the hash takes its memory from the
// program (see password_hash) and runs on the processor's vector unit where
// it has one. The result is byte for byte that of libsodium and libargon2.

enum class Type : uint32_t { i = 1, id = 2 };

// The bytes of work area a hash with these costs needs: 0 when the costs are
// not ones Argon2 takes (fewer than 8 KiB a lane, no lane, more lanes than it
// allows) or the area would not fit in memory.
size_t work_area_bytes(uint32_t memoryKiB, uint32_t lanes);

// The raw hash (outLength bytes, 16 or more) of the password with this salt
// (8 bytes or more) and costs, in `area` (work_area_bytes() long, aligned to
// 64 bytes). The lanes are filled one after another on the calling thread.
// False, with nothing written to `out`, when an input is not one Argon2
// takes. What is left in the area is the caller's to wipe or unmap.
bool hash(Type type, uint32_t passes, uint32_t memoryKiB, uint32_t lanes, const uint8_t *password,
          size_t passwordLength, const uint8_t *salt, size_t saltLength, uint8_t *out, size_t outLength,
          uint8_t *area);

// The rounds the hash runs on: the widest vector unit the processor has,
// unless a test chooses others to check them against the same results.
enum class Rounds { Portable, Avx2, Avx512 };
bool rounds_available(Rounds rounds);
bool use_rounds(Rounds rounds); // false, changing nothing, when not available
void use_best_rounds();

} // namespace quorvic::argon2
