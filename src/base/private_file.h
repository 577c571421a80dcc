#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quorvic {

// Files of the program folder that hold members' names or numbers (the
// call journal, the send log, the recent calls) or a password are for the
// user who runs the program alone: mode 0600 from the moment they exist, in
// a folder that other users of the computer can read. The program writes
// them only as the regular files of its own user that stand at their paths:
// never through a link planted there (which would hand the bytes to the
// file it points to, or change that file's rights), never into another
// user's file. Folders made for them are 0700 whatever the umask.

// Appends `bytes` to the file at `path`, making the folder when it is
// missing and the file owner-only as it is created (never a moment with
// more rights). A file an older version left readable by others is made
// owner-only first. A last line without its end (the write before was cut
// off by a crash) gets one, so `bytes` begin a line of their own. The bytes
// are on the disk before this returns, and so is a new file's entry in its
// folder. False with the reason in *error (a link or another user's file
// at the path included: nothing is written then).
bool append_private(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Replaces the file at `path` whole with `bytes`: a new owner-only file
// beside it (under a name no one else can have made: a link planted under
// any name is never written through), synced, renamed over the old one.
// Refused, with nothing written, when a link or a file of another user
// stands at the path. False with the reason in *error.
bool replace_private(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The rights of a file write_whole_file makes: `create` when it is made
// (the umask takes its part), then `exact` whatever the umask (none: -1).
struct WholeFileRights
{
    unsigned create = 0600;
    int exact = 0600;
};

// The one way a whole file is replaced (private files and settings files
// alike): a new file "<name>.tmp<letters>" beside `target`, made by this
// write alone (O_EXCL, never through a link), written, synced, renamed over
// whatever stands at `target` (a link there is replaced, not followed). The
// temporaries of earlier writes of the file that were cut short (a crash, a
// kill) are removed first. A failed write keeps the old file and removes
// its temporary. Over the file-size limit the write fails (EFBIG) rather
// than end the program. False with errno's reason in *err.
bool write_whole_file(const QString &target, const QByteArray &bytes, WholeFileRights rights, int *err);

// Makes the temporary of a write of `target` as write_whole_file does: a new
// file "<name>.tmp<letters>" beside it, made by this open alone (O_EXCL,
// never through a link), opened for reading and writing with `mode` (the
// umask takes its part) and locked as a write under way until its last
// descriptor is closed, so that no sweep of left temporaries takes it. Its
// descriptor, and its name in *temp; -1 with errno's reason in *err.
int open_temporary_beside(const QString &target, unsigned mode, QString *temp, int *err);

// What a file is, whatever name it goes by now: its device and inode.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool isValid() const { return inode != 0; }
};
// The file open on `fd` (invalid when it can't be told).
FileIdentity identity_of(int fd);
// The file the name `path` itself is now (a link is not followed; invalid
// when nothing is there).
FileIdentity identity_at(const QString &path);
// Whether the name `path` itself (a link there is not followed) is the file `id`.
bool still_names(const QString &path, const FileIdentity &id);
// Removes the name `path` only when it still is the file `id`, looked at
// right before the removal (never through a link): a file or a link that
// took the name meanwhile, whoever's, is left as it is. True when removed.
bool remove_if_still(const QString &path, const FileIdentity &id);
// Renames `from` over `to` only when `from` still is the file `id`, looked
// at right before the rename. False (errno set; EEXIST when the name is
// another file's now) when nothing was renamed.
bool rename_if_still(const QString &from, const FileIdentity &id, const QString &to);

// Removes the temporaries that writes of the file at `path` left beside it
// when they were cut short before their rename: "<name>.tmp" and 1 to 7
// digits or small letters, this user's regular files (a link or anything
// else under such a name is left, and never followed), held by no write
// under way.
void remove_left_temporaries(const QString &path);

// The same for every file of `folder` that has such temporaries beside it
// (the program's start: a temporary whose file is not there is left to
// that file's next write).
void remove_left_temporaries_in(const QString &folder);

// The whole content of the owner's regular file at `path` (no bytes when
// there is none). False with the reason in *error when it can't be read,
// or when a link or a file of another user stands at the path.
bool read_private(const QString &path, QByteArray *bytes, QString *error = nullptr);

// Whether the path is free for a private file of this user: nothing stands
// there, or this user's regular file. False with the reason in *error (a
// link, a folder, a device, another user's file).
bool private_path_usable(const QString &path, QString *error = nullptr);

// Makes the folder and any missing folder above it, each with mode 0700
// whatever the umask; folders that exist are left as they are. False with
// the reason in *error.
bool make_private_folder(const QString &folder, QString *error = nullptr);

// Writes every byte to the open file `fd`, going on after a write that a
// signal cut short. False (errno set) when the file takes no more.
bool write_all(int fd, const QByteArray &bytes);

// Takes every right of others and of the group from this user's regular
// file at the path (never through a link, never another user's file). True
// when the file is owner-only now or is not there.
bool make_owner_only(const QString &path);

} // namespace quorvic
