#pragma once

#include <QByteArray>

#include <memory>

namespace quorvic {

// Argon2 password hashes in their text form, as libsodium's crypto_pwhash_str
// writes and reads them: "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>",
// salt and hash in base64 without padding. New hashes are made by
// crypto_pwhash_str itself; the check runs the program's own Argon2 rounds
// (data/argon2), so that every check of a new hash also checks the two
// against each other.
//
// The check's hash runs in a work area of its own making (its memory cost:
// 64 MiB for the hashes made here), mapped for the one hash on a huge-page
// boundary, advised onto huge pages and written ahead of the hash by threads
// of its own. Written for the first time page by page by the hash alone,
// 64 MiB of small pages cost as many page faults as the hash's whole work,
// and far more on a virtual machine that shadows the page tables or has
// taken the memory back. Where huge pages are not to be had the area is an
// ordinary one. Nothing outside the hash is touched: no allocator or C
// library function of the process is replaced.
//
// A stored hash whose costs are beyond any the program or libsodium's
// "interactive" and "moderate" limits make (more than 256 MiB, 16 passes or
// 16 lanes, or more than 1 GiB of memory times passes), or whose salt or
// hash is shorter than Argon2 takes, is damaged: it never matches, and
// nothing is mapped or run for it.

// A work area made ahead of a check, at the costs of the hashes made here,
// its writing under way on threads of its own. A check whose hash needs
// another size unmaps it unused; so does the end of the handle.
struct HashWorkArea;
struct HashWorkAreaEnd
{
    void operator()(HashWorkArea *area) const;
};
using HashWorkAreaHandle = std::unique_ptr<HashWorkArea, HashWorkAreaEnd>;
// Null when the area could not be mapped (the check then makes its own).
HashWorkAreaHandle prepare_hash_work_area();

// A new Argon2id hash (64 MiB, 2 passes, one lane, a random 16-byte salt) of
// the password, made by crypto_pwhash_str; empty when it could not be made
// (out of memory).
QByteArray make_password_hash(const QByteArray &password);

// True when `text` is an Argon2 hash ("$argon2id$" or "$argon2i$") of the
// password. A text that is not one, or is damaged, never matches. `ready`,
// when given, is used when it has the size the hash needs.
bool password_matches_hash(const QByteArray &password, const QByteArray &text, HashWorkAreaHandle ready = {});

} // namespace quorvic
