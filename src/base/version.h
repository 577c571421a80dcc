#pragma once

namespace quorvic {
inline constexpr const char *kProgramName = "Quorvic";
inline constexpr const char *kApplicationTitle = "Quorvic (Pellridge)";
} // namespace quorvic
