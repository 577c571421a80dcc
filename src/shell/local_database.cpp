#include "shell/local_database.h"

#include "data/db_link.h"
#include "platform/close_on_exec.h"
#include "platform/program_end.h"
#include "platform/program_folder.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvic {

namespace {

// How often a server that is asked to end is looked at (whether it ended, or
// is stopped and so can't), and how long a killed one is given to go.
constexpr int kStopLookMs = 50;
constexpr int kKilledWaitMs = 2000;
// How long a stopped server of the folder, asked to shut down and let go on,
// is given for its clean shutdown before it is killed: the user's start
// waits on it. `scripts/db stop` gives a server the same bound.
constexpr int kStoppedEndMs = 20000;

QString parameter(const ConnectionParameters &params, const char *name)
{
    for (const auto &[key, value] : params) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return value.trimmed();
    }
    return {};
}

// The address the server listens on, and no other: the driver takes
// "localhost" to the system's default socket, and the server binds 127.0.0.1
// alone.
bool is_server_address(const QString &host)
{
    return QHostAddress(host) == QHostAddress(QHostAddress::LocalHost);
}

QString server_program()
{
    // Debian keeps the server in /usr/sbin, which an ordinary user's PATH
    // often lacks.
    const QStringList extra{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")};
    for (const QString &name : {QStringLiteral("mariadbd"), QStringLiteral("mysqld")}) {
        QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(name, extra);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The server's own complaint, for the message: its last error lines.
QString error_log_tail(const QString &dataDir)
{
    QFile log(dataDir + QStringLiteral("/error.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    if (log.size() > 16384)
        log.seek(log.size() - 16384);
    QStringList errors;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.contains("[ERROR]"))
            errors << QString::fromUtf8(line.trimmed());
    }
    return errors.mid(qMax(0, errors.size() - 3)).join(QLatin1Char('\n'));
}

void wait_events(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The process that holds a write lock on `file` (another process's: the
// lock of one's own never conflicts), 0 when none does, -1 when its id
// can't be told.
qint64 lock_holder(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
    ::close(fd);
    if (!asked || lock.l_type == F_UNLCK)
        return 0;
    return lock.l_pid > 0 ? qint64(lock.l_pid) : -1;
}

// Whether the process is stopped (by a signal or a debugger): it runs no
// further until someone lets it go on.
bool process_stopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold anything, the last ')' ends it.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    return state == 'T' || state == 't';
}

// A handle on a process (a pidfd), taken on the process that has the number
// when it is made: a signal sent through it reaches that process or, once
// it has ended, none, never one that took the number afterwards.
class ProcessHandle
{
public:
    explicit ProcessHandle(qint64 pid) : m_fd(pid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(pid), 0U)) : -1)
    {
        if (m_fd < 0)
            m_error = pid > 0 ? errno : ESRCH;
    }
    ~ProcessHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ProcessHandle(const ProcessHandle &) = delete;
    ProcessHandle &operator=(const ProcessHandle &) = delete;

    // False when no process had the number (ESRCH) or the handle could not
    // be taken (error()).
    bool valid() const { return m_fd >= 0; }
    int error() const { return m_error; }
    // False, with error(), when it was not sent: ESRCH once the process ended.
    bool signal(int sig)
    {
        if (::syscall(SYS_pidfd_send_signal, m_fd, sig, nullptr, 0U) == 0)
            return true;
        m_error = errno;
        return false;
    }
    // The handle turns readable when its process ends.
    bool ended() const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace

bool serves_data_folder(qint64 pid, const QString &dataDir)
{
    if (pid <= 0 || pid == ::getpid())
        return false;
    // A process that has ended and was not reaped yet has no command line.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly)
           && cmdline.readAll().split('\0').contains("--datadir=" + QFile::encodeName(dataDir));
}

qint64 data_folder_server_process(const QString &dataDir)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && serves_data_folder(pid, dataDir))
            return pid;
    }
    for (const char *file : {"ibdata1", "aria_log_control"}) {
        if (const qint64 holder = lock_holder(dataDir + QLatin1Char('/') + QLatin1String(file)))
            return holder;
    }
    return 0;
}

qint64 buffer_pool_bytes(qint64 tableBytes, qint64 memoryBytes)
{
    constexpr qint64 chunk = 128LL << 20;
    constexpr qint64 least = 256LL << 20;
    if (memoryBytes <= 0)
        return least;
    const qint64 wanted = qMax<qint64>(0, tableBytes) + qMax<qint64>(0, tableBytes) / 4 + chunk;
    const qint64 roundedUp = (wanted + chunk - 1) / chunk * chunk;
    const qint64 cap = memoryBytes / 4 / chunk * chunk;
    return qMax(least, qMin(roundedUp, cap));
}

qint64 database_table_bytes(const QString &dataDir)
{
    qint64 bytes = 0;
    const QDir data(dataDir);
    for (const QString &database : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (database == QLatin1String("mysql"))
            continue;
        const QDir folder(data.filePath(database));
        for (const QFileInfo &table : folder.entryInfoList({QStringLiteral("*.ibd")}, QDir::Files))
            bytes += table.size();
    }
    return bytes;
}

qint64 machine_memory_bytes()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        const QList<QByteArray> parts = line.simplified().split(' ');
        return parts.size() >= 2 ? parts.at(1).toLongLong() * 1024 : 0;
    }
    return 0;
}

std::optional<LocalServerPlace> own_database_server(const ConnectionParameters &params)
{
    if (!is_server_address(parameter(params, "Server")))
        return std::nullopt;
    const QString portText = parameter(params, "Port");
    bool ok = true;
    const int port = portText.isEmpty() ? 3306 : portText.toInt(&ok);
    if (!ok || port <= 0)
        return std::nullopt;

    QFile portFile(program_path(QStringLiteral("Database/port")));
    if (!portFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const int ownPort = QString::fromLatin1(portFile.readAll()).trimmed().toInt(&ok);
    if (!ok || ownPort != port)
        return std::nullopt;

    const QFileInfo dataDir(program_path(QStringLiteral("Database/mysql")));
    // A data folder without its system tables was never initialised: there
    // is nothing to start.
    if (!dataDir.isDir() || !QFileInfo(dataDir.absoluteFilePath() + QStringLiteral("/mysql")).isDir())
        return std::nullopt;
    const QString canonical = dataDir.canonicalFilePath();
    return LocalServerPlace{canonical.isEmpty() ? dataDir.absoluteFilePath() : canonical, port};
}

bool local_server_answers(const QString &dataDir, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(dataDir + QStringLiteral("/sock"));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // A server that accepts greets first (or says why it refuses): either
    // way it is up.
    const bool greeted = socket.bytesAvailable() > 0 || socket.waitForReadyRead(timeoutMs);
    socket.abort();
    return greeted;
}

LocalDatabaseServer::LocalDatabaseServer(LocalServerPlace place)
    : m_place(std::move(place))
{
}

LocalDatabaseServer::~LocalDatabaseServer()
{
    if (startedHere())
        stop(program_end_deadline());
}

bool LocalDatabaseServer::startedHere() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

LocalDatabaseServer::Outcome LocalDatabaseServer::start(int timeoutMs)
{
    m_error.clear();
    m_failure = Failure::None;
    m_stoppedServer = 0;
    m_reasonInLog = false;
    const Outcome outcome = tryStart(timeoutMs);
    if (outcome == Outcome::Failed && m_failure == Failure::None)
        m_failure = Failure::Other;
    return outcome;
}

LocalDatabaseServer::Outcome LocalDatabaseServer::tryStart(int timeoutMs)
{
    if (startedHere() || local_server_answers(m_place.dataDir))
        return startedHere() ? Outcome::Started : Outcome::AlreadyRunning;
    // A server of the folder that does not answer is never joined by a
    // second one on the same data, which would wait for the first one's
    // locks and fail: one that is starting or ending is given the start's
    // time to answer or to go; one that is stopped would do neither.
    QElapsedTimer waited;
    waited.start();
    for (qint64 other = data_folder_server_process(m_place.dataDir); other != 0;
         other = data_folder_server_process(m_place.dataDir)) {
        const bool stopped = process_stopped(other);
        if (!stopped && local_server_answers(m_place.dataDir, 500))
            return Outcome::AlreadyRunning;
        if (stopped || waited.elapsed() > timeoutMs) {
            const QString process = other > 0 ? QStringLiteral("(프로세스 %1)").arg(other) : QString();
            m_failure = stopped ? Failure::OtherServerStopped : Failure::OtherServerSilent;
            // Only a process that names the folder is offered to be ended:
            // the holder of a file lock may be any program.
            m_stoppedServer = stopped && serves_data_folder(other, m_place.dataDir) ? other : 0;
            m_error = (stopped ? QStringLiteral("이 폴더의 서버%1가 멈춘 채 남아 있어 응답하지 않습니다.").arg(process)
                               : QStringLiteral("이 폴더의 서버%1가 실행 중이지만 %2초 동안 응답하지 않았습니다.")
                                     .arg(process)
                                     .arg(timeoutMs / 1000))
                      + QStringLiteral("\n같은 데이터에 서버를 하나 더 시작하지 않습니다.");
            if (!m_stoppedServer)
                m_error += QStringLiteral(" 그 서버 프로세스를 끝낸 뒤 프로그램을 다시 실행해 주세요.");
            return Outcome::Failed;
        }
        wait_events(100);
    }

    if (!launch())
        return Outcome::Failed;
    const QString &d = m_place.dataDir;

    QElapsedTimer clock;
    clock.start();
    while (!local_server_answers(d, 500)) {
        if (m_process->state() == QProcess::NotRunning || clock.elapsed() > timeoutMs) {
            const bool ended = m_process->state() == QProcess::NotRunning;
            stop(QDeadlineTimer(10000));
            m_process.reset();
            const QString why = error_log_tail(d);
            m_error = (ended ? QStringLiteral("서버가 시작 중에 끝났습니다.")
                             : QStringLiteral("서버가 %1초 안에 응답하지 않았습니다.").arg(timeoutMs / 1000))
                      + (why.isEmpty() ? QString() : QLatin1Char('\n') + why);
            // The server it started wrote its start and its complaints there.
            m_reasonInLog = true;
            return Outcome::Failed;
        }
        wait_events(100);
    }
    return Outcome::Started;
}

bool LocalDatabaseServer::launch()
{
    const QString program = server_program();
    if (program.isEmpty()) {
        m_error = QStringLiteral("MariaDB 서버 프로그램(mariadbd)이 설치되어 있지 않습니다.");
        return false;
    }
    const QString d = m_place.dataDir;
    // The server's socket lies in its data folder: only the folder's owner
    // reaches it.
    QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                 | QFile::WriteUser | QFile::ExeUser);
    // Temporary tables in a folder of the server's own, reached by its owner
    // alone: a server that starts removes every "#sql" file of its temporary
    // folder, the live ones of other servers sharing /tmp with it too.
    const QString tmp = d + QStringLiteral(".tmp");
    QDir().mkpath(tmp);
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                   | QFile::WriteUser | QFile::ExeUser);
    // The options of scripts/db, which prepares the folder; the buffer pool
    // is sized there by the same rule, for the tables as they are now.
    QStringList args{QStringLiteral("--no-defaults")};
    if (::geteuid() == 0)
        args << QStringLiteral("--user=root");
    args << QStringLiteral("--datadir=") + d << QStringLiteral("--tmpdir=") + tmp
         << QStringLiteral("--socket=") + d + QStringLiteral("/sock")
         << QStringLiteral("--pid-file=") + d + QStringLiteral("/mariadbd.pid")
         << QStringLiteral("--port=%1").arg(m_place.port) << QStringLiteral("--bind-address=127.0.0.1")
         << QStringLiteral("--skip-name-resolve") << QStringLiteral("--skip-log-bin")
         << QStringLiteral("--character-set-server=utf8mb4") << QStringLiteral("--collation-server=utf8mb4_general_ci")
         << QStringLiteral("--max-connections=500")
         << QStringLiteral("--innodb-buffer-pool-size=%1")
                .arg(buffer_pool_bytes(database_table_bytes(d), machine_memory_bytes()))
         << QStringLiteral("--innodb-flush-log-at-trx-commit=2") << QStringLiteral("--log-error=") + d
                + QStringLiteral("/error.log");

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments(args);
    m_process->setWorkingDirectory(d);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // A session of its own: a Ctrl+C meant for the program in a terminal
    // does not reach the server. It ends through stop(), or, when the
    // program ends without it (killed, crashed, ended before its main window
    // took the termination signal), through SIGTERM, its clean shutdown.
    const pid_t starter = ::getpid();
    m_process->setChildProcessModifier([starter] {
        prepare_exec();
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != starter)
            ::_exit(1);
    });
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        m_error = m_process->errorString();
        m_process.reset();
        return false;
    }
    return true;
}

LocalDatabaseServer::Restart LocalDatabaseServer::restartIfGone()
{
    if (m_ending || startedHere())
        return Restart::NotNeeded;
    // Looked at right before the start: a server process of the folder,
    // whatever it does, is never joined by a second one on its data.
    if (data_folder_server_process(m_place.dataDir) != 0)
        return Restart::NotNeeded;
    m_error.clear();
    m_failure = Failure::None;
    m_reasonInLog = false;
    qWarning("the local database server is gone; started again");
    return launch() ? Restart::Started : Restart::Failed;
}

QString LocalDatabaseServer::serverComplaint() const
{
    return error_log_tail(m_place.dataDir);
}

void LocalDatabaseServer::beginStop()
{
    m_ending = true;
    if (startedHere())
        m_process->terminate();
}

void LocalDatabaseServer::stop(QDeadlineTimer deadline)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // SIGTERM is the server's clean shutdown: it writes its buffers out and
    // ends (asked again when beginStop() asked already: it changes nothing).
    // One that is stopped can't, and one that takes longer than the bound is
    // not waited for: the process this object started is killed, and InnoDB
    // recovers from its log at the next start.
    m_process->terminate();
    const qint64 pid = m_process->processId();
    const auto look = [&deadline] {
        return deadline.isForever() ? kStopLookMs
                                    : int(qBound(qint64(1), deadline.remainingTime(), qint64(kStopLookMs)));
    };
    while (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(look())) {
        const bool stopped = process_stopped(pid);
        if (stopped || deadline.hasExpired()) {
            // Ended meanwhile, its number may be free: only the folder's
            // server is killed.
            if (!serves_data_folder(pid, m_place.dataDir)) {
                m_process->waitForFinished(kKilledWaitMs);
                return;
            }
            qWarning("the local database server %s; killed", stopped ? "is stopped" : "did not end in time");
            m_process->kill();
            m_process->waitForFinished(kKilledWaitMs);
            return;
        }
    }
}

bool LocalDatabaseServer::endStoppedServer()
{
    const qint64 pid = std::exchange(m_stoppedServer, 0);
    m_error.clear();
    const QString &d = m_place.dataDir;
    // Every signal goes through a handle taken before the process is looked
    // at again: it reaches the process seen to be the folder's stopped
    // server, never one that took its number after it ended.
    ProcessHandle handle(pid);
    if (!handle.valid()) {
        if (handle.error() == ESRCH)
            return true; // it went meanwhile
        m_error = QString::fromLocal8Bit(std::strerror(handle.error()));
        return false;
    }
    // A server that went on, or went, is left alone, and a number that is
    // no longer the folder's server is never signalled.
    if (!serves_data_folder(pid, d) || !process_stopped(pid))
        return true;
    const auto failed = [this, &handle] {
        if (handle.error() == ESRCH)
            return true; // it ended
        m_error = QString::fromLocal8Bit(std::strerror(handle.error()));
        return false;
    };
    // Its clean shutdown, once it goes on; a process a debugger holds does
    // not go on, and is killed.
    if (!handle.signal(SIGTERM) || !handle.signal(SIGCONT))
        return failed();
    QElapsedTimer clock;
    clock.start();
    bool killed = false;
    while (!handle.ended()) {
        const bool held = clock.elapsed() > 1000 && process_stopped(pid);
        if (!killed && (held || clock.elapsed() > kStoppedEndMs)) {
            qWarning("the stopped local database server did not end; killed");
            if (!handle.signal(SIGKILL))
                return failed();
            killed = true;
            clock.restart();
        } else if (killed && clock.elapsed() > kKilledWaitMs) {
            m_error = QStringLiteral("프로세스 %1이(가) 끝나지 않았습니다.").arg(pid);
            return false;
        }
        wait_events(50);
    }
    return true;
}

namespace {

// Starts the folder's server again when the link monitor, about to try a
// link that is down, finds it gone, and tells the user how it went.
class ServerKeeper : public QObject
{
public:
    ServerKeeper(LocalDatabaseServer &server, QWidget *window)
        : QObject(window), m_server(server), m_window(window)
    {
        connect(LinkMonitor::instance(), &LinkMonitor::downLinkTried, this, [this] { linkTried(); });
        connect(LinkMonitor::instance(), &LinkMonitor::linkChanged, this, [this](const QString &, bool up) {
            if (up)
                linkUp();
        });
    }

private:
    enum class State { Watching, Starting, GaveUp };

    void linkTried()
    {
        if (m_state == State::GaveUp)
            return;
        if (m_state == State::Starting) {
            if (m_server.startedHere())
                return; // still starting: a later try finds it
            // It ended before any link found it: its own log says why.
            m_state = State::GaveUp;
            const QString log =
                QDir::toNativeSeparators(m_server.place().dataDir + QStringLiteral("/error.log"));
            const QString why = m_server.serverComplaint();
            tell(QStringLiteral("프로그램 폴더의 데이터베이스 서버가 끝나 있어 다시 시작했지만, 서버가 시작 중에 "
                                "끝났습니다.%1\n\n(%2)\n\n프로그램을 끝내고 다시 실행해 주세요.")
                     .arg(why.isEmpty() ? QString() : QLatin1Char('\n') + why, log));
            return;
        }
        switch (m_server.restartIfGone()) {
        case LocalDatabaseServer::Restart::NotNeeded:
            return;
        case LocalDatabaseServer::Restart::Started:
            m_state = State::Starting;
            tell(QStringLiteral("프로그램 폴더의 데이터베이스 서버가 끝나 있어 다시 시작합니다.\n"
                                "서버가 응답하면 다시 연결합니다."));
            return;
        case LocalDatabaseServer::Restart::Failed:
            m_state = State::GaveUp;
            tell(QStringLiteral("프로그램 폴더의 데이터베이스 서버가 끝나 있어 다시 시작하려 했지만 시작하지 "
                                "못했습니다.\n%1\n\n프로그램을 끝내고 다시 실행해 주세요.")
                     .arg(m_server.errorString()));
            return;
        }
    }

    void linkUp()
    {
        if (m_state == State::Starting)
            tell(QStringLiteral("프로그램 폴더의 데이터베이스 서버가 끝나 있어 다시 시작했습니다.\n"
                                "서버가 끝나 있는 동안 저장하지 못했다고 알린 자료는 다시 저장해 주세요."));
        m_state = State::Watching;
    }

    void tell(const QString &text)
    {
        show_notice(m_window, QStringLiteral("msgOwnServer"), text, QStringLiteral("데이터베이스 서버"));
    }

    LocalDatabaseServer &m_server;
    QWidget *m_window;
    State m_state = State::Watching;
};

} // namespace

void keep_server_running(LocalDatabaseServer &server, QWidget *window)
{
    if (window)
        new ServerKeeper(server, window);
}

std::unique_ptr<LocalDatabaseServer> start_own_database_server(const ConnectionParameters &params)
{
    const std::optional<LocalServerPlace> place = own_database_server(params);
    if (!place)
        return nullptr;
    auto server = std::make_unique<LocalDatabaseServer>(*place);
    const QString failed = QStringLiteral("프로그램 폴더의 데이터베이스 서버를 시작하지 못했습니다.\n");
    while (server->start() == LocalDatabaseServer::Outcome::Failed) {
        qWarning("the local database server did not start: %s", qPrintable(server->errorString()));
        if (const qint64 stopped = server->stoppedServer()) {
            // The user can end the folder's own stopped server from here,
            // with the mouse, and the start goes on with a server of its own.
            // Nothing has failed yet: what was found, and the one choice.
            const QMessageBox::StandardButton answer = show_message(
                nullptr,
                QStringLiteral("프로그램 폴더의 데이터베이스 서버(프로세스 %1)가 멈춘 채 남아 있어 응답하지 "
                               "않습니다.\n\n멈춘 서버를 끝내고 서버를 다시 시작할까요?\n"
                               "[아니요]를 누르면 프로그램을 시작하지 않습니다.")
                    .arg(stopped),
                {}, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                break;
            if (server->endStoppedServer())
                continue;
            show_message(nullptr,
                         QStringLiteral("멈춘 서버 프로세스(%1)를 끝내지 못했습니다.\n%2\n\n확인 후 다시 시작해 주세요.")
                             .arg(stopped)
                             .arg(server->errorString()),
                         {}, QMessageBox::Ok, QMessageBox::Critical);
            break;
        }
        // The server's log is named only where the reason was written.
        const QString log = server->reasonInLog()
                                ? QStringLiteral("\n\n(%1)").arg(
                                      QDir::toNativeSeparators(place->dataDir + QStringLiteral("/error.log")))
                                : QString();
        const QString again = server->failure() == LocalDatabaseServer::Failure::Other
                                  ? QStringLiteral("\n\n확인 후 다시 시작해 주세요.")
                                  : QString();
        show_message(nullptr, failed + server->errorString() + log + again, {}, QMessageBox::Ok,
                     QMessageBox::Critical);
        break;
    }
    return server;
}

} // namespace quorvic
