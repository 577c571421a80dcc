#include "platform/close_on_exec.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSocketNotifier>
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

namespace {

QMutex g_tellerMutex;
OpenFailureTeller &open_failure_teller()
{
    static OpenFailureTeller teller;
    return teller;
}

// The desktop's opener as a child of this process, in a session of its own
// and with what prepare_exec leaves it, so that its end can be watched. -1
// when it did not start (not found, an exec that failed).
pid_t start_opener(const QString &opener, const QString &target)
{
    const QByteArray file = QFile::encodeName(opener);
    QByteArray argument = target.toLocal8Bit();
    char *argv[] = {const_cast<char *>(file.constData()), argument.data(), nullptr};
    int outcome[2]; // the exec's errno; nothing once the exec succeeded
    if (::pipe2(outcome, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        prepare_exec();
        // A session of its own: a Ctrl+C meant for the program in a
        // terminal does not reach it, nor what it opens.
        ::setsid();
        ::execve(file.constData(), argv, environ);
        const int failure = errno;
        write_all(outcome[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(outcome[1]);
    int failure = 0;
    // End of file once the exec closed the last writer.
    const size_t told = child > 0 ? read_all(outcome[0], &failure, sizeof failure) : 0;
    ::close(outcome[0]);
    if (child > 0 && told != 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return child;
}

// What the opener's exit status says (xdg-open's: 2 a file that is not
// there, 3 no program for it, 4 the program failed).
QString opener_failure(int status)
{
    switch (status) {
    case 2:
        return QStringLiteral("열 파일이나 폴더가 없습니다.");
    case 3:
        return QStringLiteral("이 컴퓨터에 이것을 열 프로그램이 정해져 있지 않습니다.");
    default:
        return QStringLiteral("데스크톱의 프로그램이 열지 못했습니다(종료 코드 %1).").arg(status);
    }
}

// Watches a started opener on the window thread through a handle on its
// process, which turns readable when it ends; it is reaped then and a
// failure told. The handle is closed with the watch (at the latest with the
// application object): an opener still running then is left to itself.
class OpenerWatch : public QSocketNotifier
{
public:
    OpenerWatch(pid_t pid, int handle, QString target, OpenFailed failed)
        : QSocketNotifier(handle, QSocketNotifier::Read, QCoreApplication::instance()), m_pid(pid),
          m_handle(handle), m_target(std::move(target)), m_failed(std::move(failed))
    {
        connect(this, &QSocketNotifier::activated, this, &OpenerWatch::ended);
    }
    ~OpenerWatch() override { ::close(m_handle); }

private:
    void ended()
    {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (reaped == 0)
            return; // not ended yet
        setEnabled(false);
        deleteLater();
        // An opener ended by a signal (the session's end, the user) failed
        // at nothing it was asked.
        if (reaped != m_pid || !WIFEXITED(status) || WEXITSTATUS(status) == 0)
            return;
        const QString why = opener_failure(WEXITSTATUS(status));
        qWarning("the desktop's opener did not open %s: status %d", qPrintable(m_target),
                 WEXITSTATUS(status));
        if (m_failed) {
            m_failed(why);
            return;
        }
        OpenFailureTeller teller;
        {
            QMutexLocker lock(&g_tellerMutex);
            teller = open_failure_teller();
        }
        if (teller)
            teller(m_target, why);
    }

    pid_t m_pid;
    int m_handle;
    QString m_target;
    OpenFailed m_failed;
};

void watch_opener(pid_t pid, const QString &target, OpenFailed failed)
{
    const int handle = int(::syscall(SYS_pidfd_open, pid, 0U));
    QCoreApplication *app = QCoreApplication::instance();
    if (handle < 0 || !app) {
        qWarning("the desktop's opener for %s is not watched", qPrintable(target));
        if (handle >= 0)
            ::close(handle);
        return;
    }
    // Made on the window thread, whichever thread opened: the notice is
    // told there.
    QMetaObject::invokeMethod(app, [pid, handle, target, failed = std::move(failed)]() mutable {
        new OpenerWatch(pid, handle, target, std::move(failed));
    });
}

} // namespace

void set_open_failure_teller(OpenFailureTeller teller)
{
    QMutexLocker lock(&g_tellerMutex);
    open_failure_teller() = std::move(teller);
}

bool open_url(const QUrl &url, OpenFailed failed)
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
    const pid_t pid = start_opener(opener, target);
    if (pid <= 0)
        return false;
    // It may run as long as the program it opened, and says only at its end
    // whether it found one: nobody waits for it.
    watch_opener(pid, target, std::move(failed));
    return true;
}

} // namespace quorvic
