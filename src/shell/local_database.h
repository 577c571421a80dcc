#pragma once

#include "data/data_module.h"

#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <optional>

class QProcess;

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

// Starts the folder's server when it is not running, and stops it again when
// it goes, but only when it started it: a server that was already running
// (another start's, one started by hand) is left as it is.
class LocalDatabaseServer
{
public:
    enum class Outcome { AlreadyRunning, Started, Failed };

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
    // A clean shutdown (SIGTERM) of the server this object started, waited
    // for until `deadline`; one that has not ended by then, or that is
    // stopped (SIGSTOP, a debugger) and so can't, is killed (SIGKILL: its
    // InnoDB recovers at its next start). Nothing otherwise. The object's
    // end stops it within the bound of the program's end (program_end.h).
    void stop(QDeadlineTimer deadline = QDeadlineTimer(120000));
    QString errorString() const { return m_error; }
    const LocalServerPlace &place() const { return m_place; }

private:
    LocalServerPlace m_place;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
};

// The start-up's part: when the parameters point at the program folder's own
// server, makes sure it runs (the user is told when it can't be started) and
// returns the object that stops it at the end; null otherwise.
std::unique_ptr<LocalDatabaseServer> start_own_database_server(const ConnectionParameters &params);

} // namespace quorvic
