#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvic {

// The password check program built beside this one (quorvic_password_check),
// or the one the environment variable QUORVIC_PASSWORD_CHECK names (the
// tests' build tree); empty when there is none.
QString password_check_program();

// Checks `password` against the stored hash `stored` in a process of its
// own: true when they match, false when they differ. Nothing (the caller
// checks in place) when there is no check program, it did not start, gave
// no clear answer, or gave none within `timeoutMs` (it is then killed).
//
// Why a process: the hash fills 64 MiB of fresh memory, and while it does,
// the start goes on loading libraries and making windows in the same
// address space. Each change of that space's mappings stalls the hash's
// thread (its address translations are flushed), and on a virtual machine
// the hash then takes twice as long. In a process of its own it runs
// undisturbed. The password reaches it through a socket, never through
// its arguments or environment.
std::optional<bool> check_password_in_own_process(const QByteArray &stored, const QByteArray &password,
                                                  int timeoutMs);

} // namespace quorvic
