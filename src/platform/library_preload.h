#pragma once

#include <thread>

namespace quorvic {

// Maps and relocates a shared library on a thread of its own while the
// caller goes on, so that whoever loads it later (a plugin that links it)
// finds it in the process already; with `initFunction`, the library's own
// set-up function (taking nothing) is called there too, for a library that
// sets itself up once for the whole process, thread-safely, at its first
// use. Nothing happens when it isn't there; the library stays loaded. The thread is joined by wait() or when the object
// goes. A library's constructors may read the environment: nothing may write
// it (setenv) until the thread is joined.
class LibraryPreload
{
public:
    explicit LibraryPreload(const char *soname, const char *initFunction = nullptr);
    ~LibraryPreload();
    LibraryPreload(const LibraryPreload &) = delete;
    LibraryPreload &operator=(const LibraryPreload &) = delete;

    // Returns once the library is loaded (or found missing).
    void wait();

private:
    std::thread m_thread;
};

} // namespace quorvic
