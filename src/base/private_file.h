#pragma once

#include <QByteArray>
#include <QString>

namespace quorvic {

// Files of the program folder that hold members' names or numbers (the
// call journal, the send log, the recent calls) are for the user who runs
// the program alone: mode 0600 from the moment they exist, in a folder that
// other users of the computer can read.

// Appends `bytes` to the file at `path`, making the folder when it is
// missing and the file owner-only as it is created (never a moment with
// more rights). A file an older version left readable by others is made
// owner-only first. A last line without its end (the write before was cut
// off by a crash) gets one, so `bytes` begin a line of their own. The bytes
// are on the disk before this returns, and so is a new file's entry in its
// folder. False with the reason in *error.
bool append_private(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Writes every byte to the open file `fd`, going on after a write that a
// signal cut short. False (errno set) when the file takes no more.
bool write_all(int fd, const QByteArray &bytes);

// Takes every right of others and of the group from an existing file.
// True when the file is owner-only now or is not there.
bool make_owner_only(const QString &path);

} // namespace quorvic
