#pragma once

#include <QString>

class QObject;

namespace quorvic {

// Loads a module of the program (a Qt plugin built beside it) and returns
// its instance, kept until the process ends; null, with the reasons in
// `failure`, when no candidate loads one that offers the interface `iid`. The candidates, in order: the file
// that the environment variable `override` names (the tests' build tree),
// `fileName` beside the program, then in the program folder.
QObject *load_program_module(const char *override, const char *fileName, const char *iid, QString *failure);

} // namespace quorvic
