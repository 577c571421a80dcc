/*
 * Forwards SIGTERM into the Qt event loop through a socket pair. The handler only writes a byte to
 * one end, and a socket notifier on the other end wakes the GUI thread, which drains every byte
 * and emits terminationRequested once per wake-up. Only the first object installs the handler;
 * later ones stay inactive and their destructor does nothing.
 */
#include "platform/termination_signal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvic {

namespace {
int g_pipe[2] = {-1, -1};
struct sigaction g_previous;
bool g_installed = false;

extern "C" void on_sigterm(int)
{
    // errno is saved and restored because the handler may interrupt code about to read it. The
    // socket is non-blocking, so a full buffer drops the byte rather than hanging the handler.
    const int saved = errno;
    const char byte = 1;
    if (g_pipe[0] >= 0)
        (void)!::write(g_pipe[0], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent)
{
    if (g_installed)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = on_sigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &g_previous) != 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    g_installed = true;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::onReadable);
}

TerminationSignal::~TerminationSignal()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &g_previous, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_installed = false;
}

void TerminationSignal::onReadable()
{
    char buffer[16];
    bool any = false;
    while (::read(g_pipe[1], buffer, sizeof buffer) > 0)
        any = true;
    if (any)
        emit terminationRequested();
}

} // namespace quorvic
