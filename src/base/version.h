#pragma once

namespace quorvic {
inline constexpr const char *kProgramName = "Quorvic";
inline constexpr const char *kApplicationTitle = "Quorvic (Pellridge)";

// The program's version ("major.minor"), the project's version of the build.
const char *program_version();
} // namespace quorvic
