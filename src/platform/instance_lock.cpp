#include "platform/instance_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldElsewhere;
        m_error = QString::fromLocal8Bit(std::strerror(err));
        return Result::Failed;
    }
    // The holder's process id, for whoever looks at the folder by hand.
    write_holder(fd, nullptr);
    m_fd = fd;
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
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace quorvic
