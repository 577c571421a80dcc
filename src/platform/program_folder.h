#pragma once

#include <QString>

namespace quorvic {

// The program folder: QUORVIC_HOME when set (tests, scripts/run), else the
// folder of the executable. Settings live in its "system" subfolder.
QString program_folder();

// "<program folder>/<relative>", with "\" turned into "/". Each part of the
// relative path is matched without regard to case against what exists on disk
// (the old platform's file names were case-insensitive); parts that don't
// exist yet keep the spelling given.
QString program_path(const QString &relative);

// "<program folder>/system/<name>", matched as program_path does.
QString system_path(const QString &name);

} // namespace quorvic
