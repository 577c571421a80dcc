#include "base/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvic {

namespace {

QString reason(const QString &path, int err)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
}

// Why a private file is not used as it stands at its path (a link opened
// with O_NOFOLLOW fails with ELOOP).
QString refusal(const QString &path, const struct stat *st)
{
    if (!st || S_ISLNK(st->st_mode))
        return QStringLiteral("%1: 파일 자리에 링크가 있어 읽거나 쓰지 않았습니다. 링크를 치워 주세요.").arg(path);
    if (!S_ISREG(st->st_mode))
        return QStringLiteral("%1: 일반 파일이 아니어서 읽거나 쓰지 않았습니다.").arg(path);
    return QStringLiteral("%1: 다른 사용자의 파일이어서 읽거나 쓰지 않았습니다.").arg(path);
}

bool own_regular(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Opens the file at the path without following a link, and only when it
// is a regular file of this user; -1 with the reason otherwise. O_NONBLOCK
// keeps a FIFO planted there from holding the open.
int open_own(const QString &path, int flags, struct stat *st, QString *error)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int err = errno;
        if (error)
            *error = err == ELOOP ? refusal(path, nullptr) : reason(path, err);
        errno = err;
        return -1;
    }
    const bool statted = ::fstat(fd, st) == 0;
    if (!statted || !own_regular(*st)) {
        const int err = statted ? EPERM : errno;
        ::close(fd);
        if (error)
            *error = statted ? refusal(path, st) : reason(path, err);
        errno = err;
        return -1;
    }
    return fd;
}

// The folder's own entry of a file made or renamed in it reaches the disk.
void sync_folder(const QString &folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The name of a file's temporary: "<base>.tmp" and the base-36 number of a
// 32-bit random value (1 to 7 digits and small letters).
QByteArray temporary_name(const QByteArray &base)
{
    return base + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// The base of a temporary's name (empty for any other name).
QByteArray temporary_base(const QByteArray &entry)
{
    const qsizetype at = entry.lastIndexOf(".tmp");
    const qsizetype letters = entry.size() - at - 4;
    if (at <= 0 || letters < 1 || letters > 7)
        return {};
    for (qsizetype i = at + 4; i < entry.size(); ++i) {
        const char c = entry.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return {};
    }
    return entry.left(at);
}

// Removes the temporary `name` of the open folder `dir` when it is this
// user's regular file that no write holds: a write holds its temporary
// locked from just after making it until after its rename, so one that can
// be locked was left by a write that ended before its rename. Looked at
// through the file opened (never a link's target), removed only while the
// name still is that file.
void remove_left_temporary(int dir, const char *name)
{
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    struct stat now {};
    if (::fstat(fd, &st) == 0 && own_regular(st) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev
        && now.st_ino == st.st_ino)
        ::unlinkat(dir, name, 0);
    ::close(fd);
}

// Removes the temporaries in `folder` whose base `wanted` accepts.
template<typename Wanted>
void remove_temporaries(const QString &folder, Wanted wanted)
{
    DIR *listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(listing))
        names << QByteArray(entry->d_name);
    const QSet<QByteArray> present(names.cbegin(), names.cend());
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray base = temporary_base(name);
        if (!base.isEmpty() && wanted(base, present))
            remove_left_temporary(::dirfd(listing), name.constData());
    }
    ::closedir(listing);
}

} // namespace

void remove_left_temporaries(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray base = QFile::encodeName(info.fileName());
    remove_temporaries(info.absolutePath(), [&base](const QByteArray &of, const QSet<QByteArray> &) {
        return of == base;
    });
}

void remove_left_temporaries_in(const QString &folder)
{
    remove_temporaries(folder, [](const QByteArray &of, const QSet<QByteArray> &present) {
        return present.contains(of);
    });
}

int open_temporary_beside(const QString &target, unsigned mode, QString *temp, int *err)
{
    // A name of its own, made by this open (O_EXCL): whatever stands under
    // a name already, a link included, is never opened. The lock marks the
    // temporary as a write's under way; one that a sweep removed between
    // its open and its lock is given up for another name.
    const QByteArray name = QFile::encodeName(target);
    QByteArray path;
    int fd = -1;
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        path = temporary_name(name);
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (fd < 0) {
            if (errno != EEXIST)
                break;
            continue;
        }
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
            errno = EEXIST;
        }
    }
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    *temp = QFile::decodeName(path);
    return fd;
}

FileIdentity identity_of(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

FileIdentity identity_at(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

bool still_names(const QString &path, const FileIdentity &id)
{
    struct stat st {};
    return id.isValid() && ::lstat(QFile::encodeName(path).constData(), &st) == 0
           && quint64(st.st_dev) == id.device && quint64(st.st_ino) == id.inode;
}

bool remove_if_still(const QString &path, const FileIdentity &id)
{
    // Looked at through its folder, opened once: the name checked is the
    // name removed, even when a folder above is renamed meanwhile.
    const QFileInfo info(path);
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const QByteArray name = QFile::encodeName(info.fileName());
    struct stat st {};
    const bool same = id.isValid() && ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                      && quint64(st.st_dev) == id.device && quint64(st.st_ino) == id.inode;
    const bool removed = same && ::unlinkat(dir, name.constData(), 0) == 0;
    ::close(dir);
    return removed;
}

bool rename_if_still(const QString &from, const FileIdentity &id, const QString &to)
{
    const QFileInfo info(from);
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const QByteArray name = QFile::encodeName(info.fileName());
    struct stat st {};
    bool ok = id.isValid() && ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (ok && (quint64(st.st_dev) != id.device || quint64(st.st_ino) != id.inode)) {
        ok = false;
        errno = EEXIST;
    }
    ok = ok && ::renameat(dir, name.constData(), AT_FDCWD, QFile::encodeName(to).constData()) == 0;
    const int failure = errno;
    ::close(dir);
    errno = failure;
    return ok;
}

bool write_whole_file(const QString &target, const QByteArray &bytes, WholeFileRights rights, int *err)
{
    struct sigaction xfsz {};
    if (::sigaction(SIGXFSZ, nullptr, &xfsz) == 0 && xfsz.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
    remove_left_temporaries(target);

    // The temporary is held locked until after its rename.
    QString tempName;
    const int fd = open_temporary_beside(target, rights.create, &tempName, err);
    if (fd < 0)
        return false;
    const FileIdentity own = identity_of(fd);
    bool ok = (rights.exact < 0 || ::fchmod(fd, mode_t(rights.exact)) == 0) && write_all(fd, bytes)
              && ::fsync(fd) == 0;
    // The rename replaces what stands at the path itself, a link planted
    // there meanwhile included: the file it points to is never touched. It
    // is made while the lock is held; the bytes are on the disk already,
    // so the close after it loses nothing. The temporary is renamed or
    // removed only while its name still is this write's file.
    ok = ok && rename_if_still(tempName, own, target);
    const int failure = ok ? 0 : errno;
    if (!ok)
        remove_if_still(tempName, own);
    ::close(fd);
    if (!ok) {
        *err = failure ? failure : EIO;
        return false;
    }
    sync_folder(QFileInfo(target).absolutePath());
    return true;
}

bool write_all(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool make_private_folder(const QString &folder, QString *error)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    QString at;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(at);
        if (::mkdir(name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = QStringLiteral("%1: 폴더를 만들 수 없습니다. (%2)")
                             .arg(at, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // The umask may have taken the owner's own rights too.
        const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0) {
            ::fchmod(dir, 0700);
            ::close(dir);
        }
    }
    if (QFileInfo(path).isDir())
        return true;
    if (error)
        *error = QStringLiteral("%1: 폴더를 만들 수 없습니다.").arg(path);
    return false;
}

bool private_path_usable(const QString &path, QString *error)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        if (error)
            *error = reason(path, errno);
        return false;
    }
    if (own_regular(st))
        return true;
    if (error)
        *error = refusal(path, &st);
    return false;
}

bool append_private(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!make_private_folder(folder, error))
        return false;
    struct stat st {};
    const int fd = open_own(path, O_RDWR | O_APPEND | O_CREAT, &st, error);
    if (fd < 0)
        return false;
    int err = 0;
    bool ok = true;
    if (st.st_mode & 077)
        ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    QByteArray out;
    if (ok && st.st_size > 0) {
        char last = '\n';
        ok = ::pread(fd, &last, 1, st.st_size - 1) == 1;
        if (last != '\n')
            out += '\n';
    }
    out += bytes;
    ok = ok && write_all(fd, out) && ::fdatasync(fd) == 0;
    if (!ok)
        err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (error)
            *error = reason(path, err ? err : EIO);
        return false;
    }
    if (st.st_size == 0)
        sync_folder(folder);
    return true;
}

bool replace_private(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!make_private_folder(folder, error) || !private_path_usable(path, error))
        return false;
    int err = 0;
    if (write_whole_file(path, bytes, WholeFileRights{}, &err))
        return true;
    if (error)
        *error = reason(path, err);
    return false;
}

bool read_private(const QString &path, QByteArray *bytes, QString *error)
{
    bytes->clear();
    struct stat st {};
    const int fd = open_own(path, O_RDONLY, &st, error);
    if (fd < 0 && errno == ENOENT) {
        if (error)
            error->clear();
        return true;
    }
    if (fd < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            if (error)
                *error = reason(path, errno);
            break;
        }
        if (n == 0)
            break;
        bytes->append(buffer, n);
    }
    ::close(fd);
    if (!ok)
        bytes->clear();
    return ok;
}

bool make_owner_only(const QString &path)
{
    struct stat st {};
    const int fd = open_own(path, O_RDONLY, &st, nullptr);
    if (fd < 0)
        return errno == ENOENT;
    const bool ok = (st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}

} // namespace quorvic
