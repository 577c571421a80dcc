/*
 * Returns the build-defined QUORVIC_VERSION text; compiling fails without it.
 */
#include "base/version.h"

#ifndef QUORVIC_VERSION
#error "QUORVIC_VERSION comes from the build (the project's version)"
#endif

namespace quorvic {

const char *program_version()
{
    return QUORVIC_VERSION;
}

} // namespace quorvic
