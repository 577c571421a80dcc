/*
 * Keeps a process-wide atomic count of left threads, and ends the process through _exit, skipping
 * destructors and exit handlers.
 */
#include "platform/left_threads.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace quorvic {

namespace {
std::atomic<int> g_left{0};
} // namespace

void add_left_thread()
{
    g_left.fetch_add(1);
}

void remove_left_thread()
{
    g_left.fetch_sub(1);
}

int left_threads()
{
    return g_left.load();
}

void quick_exit_process(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace quorvic
