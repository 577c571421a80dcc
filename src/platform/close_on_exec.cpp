#include "platform/close_on_exec.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvic {

void set_close_on_exec(int fd)
{
    if (fd < 0)
        return;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void close_on_exec_above_standard()
{
    // One call marks them all where the kernel has it (Linux 5.11); else
    // each number up to the process's limit. Only async-signal-safe calls:
    // this also runs in a forked child.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    struct rlimit limit = {};
    const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? limit.rlim_cur
                           : rlim_t(65536);
    for (rlim_t fd = 3; fd < top && fd < rlim_t(1) << 20; ++fd) {
        const int flags = ::fcntl(int(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

void keep_descriptors(QProcess &process)
{
    // In the parent first: QProcess::startDetached does not run the child
    // modifier (Qt 6.4), so this pass is what keeps a detached start's
    // descriptors. In the child for start(), where it also catches a
    // descriptor another thread opened in between.
    close_on_exec_above_standard();
    process.setChildProcessModifier([] { close_on_exec_above_standard(); });
}

bool start_detached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                    qint64 *pid)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    keep_descriptors(process);
    return process.startDetached(pid);
}

bool open_url(const QUrl &url)
{
    close_on_exec_above_standard();
    return QDesktopServices::openUrl(url);
}

} // namespace quorvic
