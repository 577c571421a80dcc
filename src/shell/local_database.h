#pragma once

#include "data/data_module.h"

#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <optional>

class QProcess;
class QWidget;

namespace quorvic {

// The program folder's own database: a private MariaDB server whose data
// folder is "Database/mysql" in the program folder, listening on 127.0.0.1
// at the port kept in "Database/port" and on the socket "sock" in its data
// folder.
struct LocalServerPlace
{
    QString dataDir;
    int port = 0;
};

// The program folder's own server when the connection parameters point at
// it: Server 127.0.0.1 (where the server listens), the Port kept
// in Database/port (3306 when the parameters name none), and an initialised
// data folder. Otherwise (another machine's server, a test server) nothing.
std::optional<LocalServerPlace> own_database_server(const ConnectionParameters &params);

// The InnoDB buffer pool the folder's server starts with, in bytes: its
// tables (tableBytes, on disk) with a quarter more and 128 MiB besides, so
// that a search reads no table from the disk once it was read, but at most a
// quarter of the machine's memory (memoryBytes; the desk runs the program
// and more beside it), in whole 128 MiB chunks, and never less than the
// 256 MiB a server for a small office has. Unknown memory (0) gives 256 MiB.
qint64 buffer_pool_bytes(qint64 tableBytes, qint64 memoryBytes);
// The bytes of the InnoDB tables of the data folder's databases (the server's
// own in "mysql" aside), as their files hold them.
qint64 database_table_bytes(const QString &dataDir);
// The machine's memory (MemTotal), 0 when it can't be read.
qint64 machine_memory_bytes();

// True when the server of that data folder answers on its socket within
// timeoutMs (it sends its greeting).
bool local_server_answers(const QString &dataDir, int timeoutMs = 1000);

// The process of the data folder's server, whether it answers or not (it
// is starting, ending, or stopped: SIGSTOP, a debugger): one whose command
// line names the folder, as the program and scripts/db start it, or the
// holder of the lock a server keeps on the folder's InnoDB and Aria files,
// however it was started. 0 when there is none, -1 when one holds the lock
// but its id can't be told.
qint64 data_folder_server_process(const QString &dataDir);

// Whether the process `pid` is now a server of that data folder: its command
// line names the folder, as the program and scripts/db start it. Asked right
// before the process is signalled: a number noted earlier may be another
// process's by then.
bool serves_data_folder(qint64 pid, const QString &dataDir);

// Starts the folder's server when it is not running, and stops it again when
// it goes, but only when it started it: a server that was already running
// (another start's, one started by hand) is left as it is.
class LocalDatabaseServer
{
public:
    enum class Outcome { AlreadyRunning, Started, Failed };
    // Why the last start failed: a server of the folder is there that is
    // stopped, or that runs and does not answer (a second one is never
    // started beside it), or another reason (errorString()).
    enum class Failure { None, OtherServerStopped, OtherServerSilent, Other };

    explicit LocalDatabaseServer(LocalServerPlace place);
    ~LocalDatabaseServer();
    LocalDatabaseServer(const LocalDatabaseServer &) = delete;
    LocalDatabaseServer &operator=(const LocalDatabaseServer &) = delete;

    // Waits (handling events, so that the splash stays painted) until the
    // started server answers, at most timeoutMs; a server that ends or does
    // not answer in time is Failed, with the reason in errorString(). A
    // server process of the folder that does not answer is never joined by
    // a second one on the same data (it would fail on the first one's
    // files): one that is starting or ending is given timeoutMs to answer
    // (AlreadyRunning) or to go; one that is stopped, or still silent then,
    // is Failed at once, the user told which process it is.
    Outcome start(int timeoutMs = 120000);
    bool startedHere() const;
    // The folder's server that is gone while the program runs (its process
    // ended: killed, crashed, stopped by hand) is started again as start()
    // starts it, without waiting for it to answer: only when no process of
    // the folder's server is left, looked at right before (one that is
    // stopped, starting or ending is never joined by a second), and never
    // once the program's end has begun (beginStop). Failed: the reason in
    // errorString().
    enum class Restart { NotNeeded, Started, Failed };
    Restart restartIfGone();
    // The server's own last complaints in its log (error.log), for a server
    // that ended during its start.
    QString serverComplaint() const;
    // Asks the server this object started for its clean shutdown (SIGTERM)
    // and returns at once: the program's end asks at its beginning, so that
    // the shutdown runs beside the end's other waits and has the whole of
    // its bound. stop() then waits for it.
    void beginStop();
    // A clean shutdown (SIGTERM) of the server this object started, waited
    // for until `deadline`; one that has not ended by then, or that is
    // stopped (SIGSTOP, a debugger) and so can't, is killed (SIGKILL, to
    // that process alone, once its command line still names the data
    // folder: its InnoDB recovers at its next start). Nothing otherwise. The
    // object's end stops it within the bound of the program's end
    // (program_end.h).
    void stop(QDeadlineTimer deadline = QDeadlineTimer(120000));
    Failure failure() const { return m_failure; }
    // After a start that failed with OtherServerStopped: the process of that
    // server when its command line named the data folder (0 otherwise).
    qint64 stoppedServer() const { return m_stoppedServer; }
    // Ends the stopped server of the folder that the last start found
    // (stoppedServer()), once it is checked again to be that server and
    // still stopped, through a handle on the process taken before that
    // look: asked for its clean shutdown and let go on (SIGTERM, SIGCONT),
    // killed when it is still stopped a second on (a debugger holds it) or
    // has not ended within 20 seconds. False, with the reason in
    // errorString(), when it could not be ended; a process that went on or
    // went meanwhile is left as it is (true).
    bool endStoppedServer();
    // The reason of the failed start comes from the server's own log
    // (error.log in the data folder), which tells more.
    bool reasonInLog() const { return m_reasonInLog; }
    QString errorString() const { return m_error; }
    const LocalServerPlace &place() const { return m_place; }

private:
    Outcome tryStart(int timeoutMs);
    // Starts the server process (the options of scripts/db); false, with
    // the reason in m_error, when it did not start.
    bool launch();

    LocalServerPlace m_place;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
    Failure m_failure = Failure::None;
    qint64 m_stoppedServer = 0;
    bool m_reasonInLog = false;
    bool m_ending = false; // the program's end has begun
};

// The start-up's part: when the parameters point at the program folder's own
// server, makes sure it runs and returns the object that stops it at the
// end; null otherwise. A server that can't be started is told to the user,
// and the object's failure() says the start must end there: the login could
// not reach the database. Where a server of the folder is left stopped, the
// user is offered to end it, and the server is started again.
std::unique_ptr<LocalDatabaseServer> start_own_database_server(const ConnectionParameters &params);

// While `window` lives: the folder's own server, gone while the program runs,
// is started again (restartIfGone) each time the link monitor is about to try
// a link that is down, so that the monitor then finds it. The user is told
// in a notice of `window`: that it is being started again, that it is back
// once a link is up again, or why it could not be started, which is not
// tried again before a link is up again (a server that can't start is not
// started every few seconds).
void keep_server_running(LocalDatabaseServer &server, QWidget *window);

} // namespace quorvic
