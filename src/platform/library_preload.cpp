#include "platform/library_preload.h"

#include <dlfcn.h>

#include <string>

namespace quorvic {

LibraryPreload::LibraryPreload(const char *soname, const char *initFunction)
    : m_thread([name = std::string(soname), init = std::string(initFunction ? initFunction : "")] {
          // Never closed: the library is wanted for the rest of the process.
          void *library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
          if (library && !init.empty()) {
              if (auto setUp = reinterpret_cast<int (*)()>(dlsym(library, init.c_str())))
                  (void)setUp();
          }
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
