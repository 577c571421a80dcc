#pragma once

#include <QString>
#include <QStringList>

class QProcess;
class QUrl;

namespace quorvic {

// No descriptor of this process is handed to a program it starts: a player,
// a file manager or a server started from here would otherwise keep the
// program's database connections (and the locks on them) alive after the
// program has ended. The program's own files and Qt's sockets are opened
// close-on-exec; these cover what libraries open without it and the moment a
// program is started.

// Marks one descriptor close-on-exec (a socket a library opened).
void set_close_on_exec(int fd);

// Marks every descriptor from 3 up close-on-exec. Safe between fork and exec.
void close_on_exec_above_standard();

// QProcess::start() of `process` marks every descriptor from 3 up
// close-on-exec in the started program before it runs.
void keep_descriptors(QProcess &process);

// QProcess::startDetached with the descriptors kept.
bool start_detached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                    qint64 *pid = nullptr);

// QDesktopServices::openUrl with the descriptors kept (the desktop's opener
// is started from this process).
bool open_url(const QUrl &url);

} // namespace quorvic
