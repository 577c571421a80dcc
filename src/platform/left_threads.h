#pragma once

namespace quorvic {

// Threads that the program leaves to the end of the process. A call into a
// service's library or a server that never returns is not waited for when
// the program closes: the thread that made it is counted here instead, and
// while any is counted the process ends by a quick exit once its own end is
// done (run_program), so that no static object is torn down under a thread
// that may still wake up.
void add_left_thread();
// The counted thread came back and ended after all.
void remove_left_thread();
int left_threads();

// Ends the process now with `code`: standard output and error flushed, no
// destructors or exit handlers run. Used only when a thread is left.
[[noreturn]] void quick_exit_process(int code);

} // namespace quorvic
