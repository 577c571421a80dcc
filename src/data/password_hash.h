#pragma once

#include <QByteArray>

namespace quorvic {

// Argon2 password hashes in their text form, as libsodium's crypto_pwhash_str
// writes and reads them: "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>",
// salt and hash in base64 without padding. Rows written by either read the same.
//
// The hash runs in a work area of its own making (its memory cost: 64 MiB for
// the hashes made here), mapped for the one hash on a huge-page boundary,
// advised onto huge pages and written ahead of the hash by threads of its
// own. Written for the first time page by page by the hash alone, 64 MiB of
// small pages cost as many page faults as the hash's whole work, and far
// more on a virtual machine that shadows the page tables or has taken the
// memory back. Where huge pages are not to be had the area is an ordinary
// one. Nothing outside the hash is touched: no allocator or C library
// function of the process is replaced.

// A new Argon2id hash (64 MiB, 2 passes, one lane, a random 16-byte salt) of
// the password; empty when it could not be made (out of memory).
QByteArray make_password_hash(const QByteArray &password);

// True when `text` is an Argon2 hash ("$argon2id$" or "$argon2i$") of the
// password. A text that is not one, or is damaged, never matches.
bool password_matches_hash(const QByteArray &password, const QByteArray &text);

} // namespace quorvic
