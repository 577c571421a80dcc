#pragma once

#include "platform/close_on_exec.h"

#include <QString>
#include <QStringList>

namespace quorvic {

// The outcome of launch_program.
struct LaunchResult
{
    bool started = false;
    qint64 pid = 0;     // the started program (0 for a document handed to the desktop)
    int exitCode = -1;  // when waited for and it ended normally
    explicit operator bool() const { return started; }
};

// Makes the program folder the current folder.
bool enter_program_folder();

// The sibling program of that name in the program folder: the name's
// file-name part (Windows paths and a program-folder prefix are accepted),
// matched without regard to case, with or without ".exe". Empty when there is
// no such executable file.
QString find_sibling_program(const QString &name);

// Starts a program, or opens a document:
// - a sibling program found by find_sibling_program is started with the
//   arguments as a list (never through a shell), the program folder as its
//   working folder; without waiting unless wait is true, in which case this
//   returns when it has ended;
// - an absolute path to an executable file is started the same way;
// - "explorer.exe" that is no sibling program opens its first argument (a
//   folder) with the desktop;
// - an existing non-executable file or a web address is opened with the
//   desktop (open_document).
// Anything else is not started: started is false and nothing is shown.
LaunchResult launch_program(const QString &program, const QStringList &arguments = {}, bool wait = false);

// The same with a single parameter text, split into arguments the way
// a command line is (double quotes group; no shell is involved).
LaunchResult launch_program(const QString &program, const QString &parameters, bool wait = false);

// Opens a document with the program the desktop associates with it: only an
// http, https or ftp address, or an existing regular file or folder. Returns
// false for anything else or when the desktop has no opener; an opener that
// finds no program for it, or whose program fails, is told later (open_url:
// to `failed`, else to the program's teller).
bool open_document(const QString &pathOrUrl, OpenFailed failed = {});

} // namespace quorvic
