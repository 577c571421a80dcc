#pragma once

#include <QDeadlineTimer>

namespace quorvic {

// The longest the program's end waits, in all, for what it does not control:
// the statements it asks the server to end, the last writes it hands over
// on its way out, the shutdown of the program folder's own database server.
// The bound is counted once, from the moment the end begins, and every wait
// of the end takes what is left of it: whatever has not ended then is left
// to the process's end (a thread, left_threads) or killed (the folder's own
// server, whose InnoDB recovers at its next start), and the single-instance
// lock is free for the next start.
inline constexpr int kProgramEndWaitMs = 2500;

// The program's end begins (its main window closed, its event loop over):
// the first call starts the bound, later ones keep it. Any thread.
void begin_program_end();
// Whether the end has begun.
bool program_end_began();
// What is left of the end's bound; the first call begins the end when
// nothing did before. Any thread.
QDeadlineTimer program_end_deadline();
// For waits of the end that each have a grace of their own (a send's last
// answer): `graceMs` counted from the end's beginning, within its bound, so
// that however many there are they share that one grace rather than adding
// up, and what is left after them goes to the rest of the end (the folder's
// own server's shutdown). Before the end began: `graceMs` from now. Any
// thread.
QDeadlineTimer program_end_grace(qint64 graceMs);

} // namespace quorvic
