#include "platform/password_check_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvic {

namespace {

constexpr const char *kProgramFile = "quorvic_password_check";

bool send_all(int fd, const QByteArray &data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// The answer, up to the end of the output, read until `deadline`; false
// when the deadline passed first.
bool read_answer(int fd, QDeadlineTimer deadline, QByteArray *answer)
{
    char buffer[64];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 60000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        answer->append(buffer, n);
        if (answer->size() > 64)
            return true;
    }
}

void reap(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

QString password_check_program()
{
    const QString override = qEnvironmentVariable("QUORVIC_PASSWORD_CHECK");
    if (!override.isEmpty())
        return QFileInfo(override).isExecutable() ? override : QString();
    // Beside the executable: this is asked before the application object
    // exists, which would otherwise name its folder.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.isEmpty())
        return {};
    const QString beside = QFileInfo(self).absolutePath() + QLatin1Char('/') + QLatin1String(kProgramFile);
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

std::optional<bool> check_password_in_own_process(const QByteArray &stored, const QByteArray &password,
                                                  int timeoutMs)
{
    const QByteArray program = password_check_program().toLocal8Bit();
    if (program.isEmpty() || stored.contains('\n'))
        return std::nullopt;
    QDeadlineTimer deadline(timeoutMs);
    int ends[2];
    // Both ends closed on exec: only the child's own copy, as its standard
    // input and output, reaches it, and no other program started meanwhile.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    char *envp[] = {nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    QByteArray input = stored + '\n' + password;
    const bool sent = send_all(ends[0], input);
    sodium_memzero(input.data(), size_t(input.size()));
    ::shutdown(ends[0], SHUT_WR);
    QByteArray answer;
    const bool answered = sent && read_answer(ends[0], deadline, &answer);
    ::close(ends[0]);
    const bool match = answer == "match\n";
    const bool differ = answer == "differ\n";
    // Anything but one of the two answers up to the end of its output: the
    // program may still run.
    if (!answered || !(match || differ))
        ::kill(pid, SIGKILL);
    reap(pid);
    if (match || differ)
        return match;
    return std::nullopt;
}

} // namespace quorvic
