#include "platform/close_on_exec.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace quorvic {

namespace {

// Only async-signal-safe calls: these run in a forked child.
void write_all(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= size_t(n);
    }
}

// What came through the pipe until its last writer closed it, up to size.
size_t read_all(int fd, void *data, size_t size)
{
    char *p = static_cast<char *>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return got;
}

} // namespace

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
    // each number up to the process's limit. Marked rather than closed:
    // the starter's own pipe, which tells it whether the exec failed, must
    // last until the exec.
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

void default_signals()
{
    // Everything blocked first: no handler of the program runs in the child
    // while the dispositions change under it.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    // SIGKILL and SIGSTOP can't be changed, and the C library keeps the
    // signals it uses for itself: those calls fail and change nothing.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void prepare_exec()
{
    close_on_exec_above_standard();
    default_signals();
}

void keep_descriptors(QProcess &process)
{
    // In the child, after the fork: a descriptor another thread opened a
    // moment before is caught too.
    process.setChildProcessModifier([] { prepare_exec(); });
}

bool start_detached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                    qint64 *pid)
{
    // QProcess::startDetached runs no child modifier (Qt 6.4), so the
    // detached start is made here: a process that starts the program and
    // ends at once, the program decides in its own process what it keeps.
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    // All the child needs is made before the fork.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    QList<QByteArray> encoded{file};
    for (const QString &a : arguments)
        encoded << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int number[2];  // the started program's number, from the middle process
    int outcome[2]; // the exec's errno; nothing once the exec succeeded
    if (::pipe2(number, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(outcome, O_CLOEXEC) != 0) {
        ::close(number[0]);
        ::close(number[1]);
        return false;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        // The program's handlers and mask go in the middle process already,
        // and so reach the started program neither.
        default_signals();
        // A session of its own: a Ctrl+C meant for the program in a
        // terminal does not reach what it started.
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0) {
            int failure = 0;
            if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
                failure = errno;
            } else {
                prepare_exec();
                ::execve(file.constData(), argv.data(), environ);
                failure = errno;
            }
            write_all(outcome[1], &failure, sizeof failure);
            ::_exit(127);
        }
        write_all(number[1], &child, sizeof child);
        ::_exit(0);
    }
    ::close(number[1]);
    ::close(outcome[1]);
    pid_t child = -1;
    int failure = 0;
    size_t told = 0;
    if (middle > 0) {
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        if (read_all(number[0], &child, sizeof child) != sizeof child)
            child = -1;
        // End of file once the program's exec closed the last writer.
        if (child > 0)
            told = read_all(outcome[0], &failure, sizeof failure);
    }
    ::close(number[0]);
    ::close(outcome[0]);
    if (child <= 0 || told != 0)
        return false;
    if (pid)
        *pid = child;
    return true;
}

bool open_url(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    // The desktop's opener, started as any program is: QDesktopServices
    // would start it from here with whatever the program has open.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qWarning("no xdg-open on the search path: %s is not opened", qPrintable(url.toDisplayString()));
        return false;
    }
    const QString target = url.isLocalFile() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded());
    return start_detached(opener, {target}, QString());
}

} // namespace quorvic
