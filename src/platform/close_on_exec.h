#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QUrl;

namespace quorvic {

// No descriptor of this process is handed to a program it starts: a player,
// a file manager or a server started from here would otherwise keep the
// program's database connections (and the locks on them) alive after the
// program has ended. What a started program inherits is decided in its own
// process, between fork and exec, where no other thread of the program can
// open a descriptor any more; the program's own files and Qt's sockets are
// opened close-on-exec besides.

// Marks one descriptor close-on-exec (a socket a library opened).
void set_close_on_exec(int fd);

// Marks every descriptor from 3 up close-on-exec: the exec that follows
// closes them. Only async-signal-safe calls, for a forked child.
void close_on_exec_above_standard();

// Every signal's disposition back to the default and an empty signal mask:
// what the program ignores (a broken pipe, a file past its size limit) or
// blocks is not what a program it starts expects, and an ignored signal
// stays ignored across an exec. Only async-signal-safe calls, for a forked
// child.
void default_signals();

// Both of the above, in a forked child right before its exec.
void prepare_exec();

// QProcess::start() of `process` marks every descriptor from 3 up
// close-on-exec in the started program before it runs, and gives it the
// default signal dispositions and an empty signal mask (prepare_exec).
void keep_descriptors(QProcess &process);

// Starts a program not waited for, in a session of its own, with no
// descriptor from 3 up and the default signals (prepare_exec): `program` is
// a path, or a name looked for on the search path. True once the program is
// running (an exec that failed, a program not found, a working folder that
// can't be entered: false); its number in *pid.
bool start_detached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                    qint64 *pid = nullptr);

// What the desktop's opener could not do, in the user's words (it found no
// program for the file, or the program it found failed).
using OpenFailed = std::function<void(const QString &why)>;

// Hands a file, folder or web address to the desktop's opener (xdg-open,
// started as start_detached starts a program, in a session of its own): false
// when there is none or it did not start. Its end is watched without waiting
// for it: an opener that ends with a failure is told, on the window thread,
// to `failed`, or, without it, to the teller below with what it was to open.
bool open_url(const QUrl &url, OpenFailed failed = {});

// Who tells the user of an opener that failed, when its caller named no one
// (the program's start sets it: a notice in the window the user is in).
using OpenFailureTeller = std::function<void(const QString &target, const QString &why)>;
void set_open_failure_teller(OpenFailureTeller teller);

} // namespace quorvic
