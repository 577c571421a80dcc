#pragma once

// A virtual display (Xvfb) for a benchmark that measures what a user sees:
// started on the first free display number, which Xvfb writes to a pipe
// once it accepts clients; stopped with the object. Plain POSIX, so that it
// can start before the application object.

#include <QByteArray>
#include <QString>

#include <csignal>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // The display's name (":N"), or empty when Xvfb did not start within
    // 20 seconds.
    QString start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const QByteArray fd = QByteArray::number(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24", "-nolisten",
                     "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return {};
        }
        QByteArray out;
        pollfd p{fds[0], POLLIN, 0};
        while (!out.contains('\n') && ::poll(&p, 1, 20000) > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        ::close(fds[0]);
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        return ok ? QStringLiteral(":%1").arg(number) : QString();
    }

    ~VirtualDisplay()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = -1;
};

// Starts a virtual display when the environment names none (no DISPLAY, no
// QT_QPA_PLATFORM): the display's name put into DISPLAY, or false when
// Xvfb did not start. QT_QPA_PLATFORM=offscreen measures without one.
inline bool ensure_display(VirtualDisplay &display)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    const QString name = display.start();
    if (name.isEmpty())
        return false;
    qputenv("DISPLAY", name.toLatin1());
    qunsetenv("WAYLAND_DISPLAY");
    return true;
}

} // namespace bench
