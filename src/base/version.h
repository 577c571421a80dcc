#pragma once

namespace quorvic {
inline constexpr const char *kProgramName = "Quorvic";
inline constexpr const char *kApplicationTitle = "Quorvic (Pellridge)";

// The build's version as the version text has it: "01.00_2015/01/01:0".
const char *program_version();
} // namespace quorvic
