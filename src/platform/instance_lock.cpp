#include "platform/instance_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvic {

namespace {

bool ensure_private_folder(const QString &path, QString *error)
{
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1: 폴더가 아닙니다 (링크 또는 파일).").arg(path);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        if (error)
            *error = QStringLiteral("%1: 다른 사용자의 폴더입니다.").arg(path);
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("%1: 다른 사용자도 쓸 수 있는 폴더입니다.").arg(path);
        return false;
    }
    return true;
}

InstanceLock *g_held = nullptr;

// The locks this process holds, by their file. A second descriptor of a
// held file is never opened here: closing it would drop the lock.
QList<const InstanceLock *> &held_locks()
{
    static QList<const InstanceLock *> locks;
    return locks;
}

const InstanceLock *held_here(const QString &path)
{
    for (const InstanceLock *lock : held_locks()) {
        if (lock->heldPath() == path)
            return lock;
    }
    return nullptr;
}

// A write lock on the whole file, or its release.
bool set_lock(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// The lock file's text: the holder's process id, then "running" once its
// main window is up, "closing" once it ends.
void write_holder(int fd, const char *state)
{
    if (::ftruncate(fd, 0) != 0)
        return;
    QByteArray text = QByteArray::number(::getpid());
    if (state)
        text += QByteArray(" ") + state;
    text += '\n';
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
}

} // namespace

QString user_runtime_folder(QString *error)
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!xdg.isEmpty() && QDir(xdg).exists()) {
        folder = QDir::cleanPath(xdg) + QStringLiteral("/quorvic");
    } else {
        // Under the user's own home, never in a shared folder such as /tmp,
        // where another user could take the name first and so keep the lock
        // from working.
        const QString cache = QDir::homePath() + QStringLiteral("/.cache");
        if (!QDir().mkpath(cache)) {
            if (error)
                *error = QStringLiteral("%1: 폴더를 만들 수 없습니다.").arg(cache);
            return {};
        }
        folder = cache + QStringLiteral("/quorvic-run");
    }
    if (!ensure_private_folder(folder, error))
        return {};
    return folder;
}

InstanceLock::InstanceLock(const QString &name)
    : m_name(name)
{
}

InstanceLock::~InstanceLock()
{
    unlock();
}

QString InstanceLock::lockFilePath() const
{
    const QString folder = user_runtime_folder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Result::Acquired;
    m_error.clear();
    const QString folder = user_runtime_folder(&m_error);
    if (folder.isEmpty())
        return Result::Failed;
    const QString file = folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
    // Held by this process already (another object of it): the lock of a
    // process never conflicts with itself, and a descriptor opened here to
    // find out would drop it when closed.
    if (held_here(file))
        return Result::HeldElsewhere;
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    // A record lock (fcntl), which belongs to this process alone: a child it
    // forks does not hold it, so a child that hangs before its exec (a
    // library's helper) never keeps the next start out once the program has
    // ended. A lock on the open file (flock, or fcntl's "open file
    // description" lock) would go with the fork to that child.
    if (!set_lock(fd, F_WRLCK)) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES)
            return Result::HeldElsewhere;
        m_error = QString::fromLocal8Bit(std::strerror(err));
        return Result::Failed;
    }
    // The holder's process id, for whoever looks at the folder by hand.
    write_holder(fd, nullptr);
    m_fd = fd;
    m_path = file;
    held_locks().append(this);
    g_held = this;
    return Result::Acquired;
}

void InstanceLock::markHeldClosing()
{
    if (g_held && g_held->m_fd >= 0)
        write_holder(g_held->m_fd, "closing");
}

void InstanceLock::markHeldRunning()
{
    if (g_held && g_held->m_fd >= 0)
        write_holder(g_held->m_fd, "running");
}

namespace {

QByteArray holder_line(const QString &path)
{
    // The lock of this process is read through its own descriptor.
    if (const InstanceLock *own = held_here(path)) {
        char text[64];
        const ssize_t n = ::pread(own->heldDescriptor(), text, sizeof text, 0);
        const QByteArray read(text, int(qMax<ssize_t>(0, n)));
        return read.left(read.indexOf('\n')).trimmed();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(64).trimmed();
}

} // namespace

bool InstanceLock::holderIsClosing() const
{
    return holder_line(lockFilePath()).endsWith(" closing");
}

bool InstanceLock::holderIsRunning() const
{
    return holder_line(lockFilePath()).endsWith(" running");
}

void InstanceLock::unlock()
{
    if (g_held == this)
        g_held = nullptr;
    held_locks().removeAll(this);
    if (m_fd >= 0) {
        set_lock(m_fd, F_UNLCK);
        ::close(m_fd);
        m_fd = -1;
    }
    m_path.clear();
}

} // namespace quorvic
