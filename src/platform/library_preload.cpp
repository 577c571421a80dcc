#include "platform/library_preload.h"

#include <dlfcn.h>

#include <string>

namespace quorvic {

LibraryPreload::LibraryPreload(const char *soname)
    : m_thread([name = std::string(soname)] {
          // Never closed: the library is wanted for the rest of the process.
          (void)dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      })
{
}

LibraryPreload::~LibraryPreload()
{
    wait();
}

void LibraryPreload::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace quorvic
