#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <mutex>

class QSqlQuery;

namespace quorvic {

// Seconds a statement of a window may wait for the server to take or answer
// a packet before it fails (MYSQL_OPT_READ_TIMEOUT and
// MYSQL_OPT_WRITE_TIMEOUT): a stalled server gives an error within them.
// The windows' statements run in place on the GUI thread, so this is the
// longest the program can stand still for the database: the check whether a
// read that ran out of time met a busy server or a down one runs aside
// while the read waits, and a stop asks the server from a thread of its own.
inline constexpr int kDefaultQueryTimeout = 6;
// Seconds a connect may take (a server that can't be reached, or one that
// takes the connection but never greets).
inline constexpr int kConnectTimeout = 5;
// Seconds a statement of a reading thread (the keys of a long list, a first
// page read aside, a rebuild) may wait: it holds no window.
inline constexpr int kAsideQueryTimeout = 120;

// The driver's connect options with these timeouts. A connect never waits
// longer than a statement of the link may: a link made again under a save
// on a server that stopped answering costs that one wait.
QString link_options(int queryTimeoutSeconds, int connectTimeoutSeconds = kConnectTimeout);

// The query timeout (seconds) that the options of `db` name.
int link_query_timeout(const QSqlDatabase &db);

// Seconds the server lets a write of a link with this query timeout wait for
// a row lock or a table's lock before it gives the write up
// (innodb_lock_wait_timeout and lock_wait_timeout of the session): shorter
// than the query timeout, so that a write held by another workstation's lock
// fails on the server, known not written, before the program stops waiting
// for the answer. A link whose reads may run longer than the windows' waits
// no longer than theirs: meanwhile it holds the locks it took, and the other
// desks give up on them within that time.
int lock_wait_seconds(int queryTimeoutSeconds);

// Seconds the server lets a transaction of such a link that wrote wait for
// the program's next statement before it ends the connection, and with it
// the transaction (idle_write_transaction_timeout of the session, MariaDB's):
// three times the query timeout, at most three times the windows' (18
// seconds), however long the link's reads may run.
// The program sends a transaction's statements one after another and waits
// on nothing else between them: only a link cut where the server never saw
// it close (a cable, a Wi-Fi switch, a NAT or VPN timeout) leaves one
// waiting, its row locks held (a call's write key among them, the members'
// index rows of a rebuild) until the server's wait_timeout, hours, would end
// it.
int idle_write_seconds(int queryTimeoutSeconds);

// True when the error says that the link to the server is gone, broken or
// known down (the server went away, was restarted, closed an idle link, or
// stopped answering within the timeout), as opposed to a statement the
// server refused.
bool is_link_lost(const QSqlError &error);

// True when the open link of `db` was closed by the server since its last
// statement (a restart, an idle timeout, a killed connection): seen on the
// socket without asking the server, so it never waits. False for a link
// that looks alive (a frozen server looks alive: only a statement finds it)
// and for one whose socket can't be seen.
bool link_closed_by_server(const QSqlDatabase &db);

// The socket of the open link of `db` (-1 when it can't be seen), and the
// way to make a statement that waits on that socket on another thread fail
// at once: the socket is shut down, and the statements of that connection
// fail from then on (none is run again on a new link).
int link_socket(const QSqlDatabase &db);
void interrupt_link(const QString &connection, int socket);

// Gives up the link of this socket in the middle of a statement: shut down
// at once, and reset rather than ended in order once it is closed (by its
// owner or the process's end). After an orderly end the client opens its
// receive window no more, and a server writing a long result into it would
// wait out its write timeout (a minute by default) before it saw the link
// gone; a reset ends its write, and the statement, at once.
void abandon_link_socket(int socket);

// Where a link goes and who it is: what another connection to the same
// server needs (on another thread, which makes its own).
struct LinkParams
{
    QString driver, host, database, user, password, options;
    int port = -1;
};
LinkParams link_params(const QSqlDatabase &db);
// A new connection named `name` with those parameters, and `options`
// instead of theirs when given; made (and to be used) on the calling thread.
QSqlDatabase add_link(const QString &name, const LinkParams &params, const QString &options = QString());

// True when the server of the open link `db` would take the program's
// writes now: a cluster node that is ready for use (wsrep_ready, where the
// server replicates), a server that is not read-only, and a read of the call
// table that passes. A server that answers "SELECT 1" may still refuse every
// row (a node cut off from its cluster, a server set read-only for
// maintenance): an outage ends only when this holds. False with the reason
// in *why.
bool link_takes_writes(const QSqlDatabase &db, QString *why = nullptr);

// True when a statement can be tried on `db`: its link is open, or it broke
// and is made again by the next statement (a link closed on purpose is not).
bool link_usable(const QSqlDatabase &db);

// The program's words for a lost or stalled link, or a server that can't be
// reached (empty for other errors).
QString link_lost_text(const QSqlError &error);

// What the failed statement was doing, for the words of its sentence.
enum class Doing {
    Saving,
    Deleting,
};

// The program's sentence for a failed statement: what the user can make of
// it (a lost link, a server that can't be reached, a lock held by another
// user, a write that lost to another workstation's, a key that exists
// already, a read-only server, a cluster node cut off, a trigger the server
// can't use), or empty when there is no sentence of the program's for it;
// the driver's text is only the detail.
QString database_error_text(const QSqlError &error, Doing doing = Doing::Saving);

// "head", the program's sentence for the error and the driver's text as its
// detail, one per line. Without a head and a sentence for the error, a
// general sentence comes first: the server's words are never the message.
QString error_with_detail(const QString &head, const QSqlError &error, Doing doing = Doing::Saving);

// What a write whose answer was lost is told as when its outcome can't be
// found out.
inline const QString kSaveUnconfirmed = QStringLiteral(
    "저장하는 중에 데이터베이스 연결이 끊어져 저장되었는지 확인하지 못했습니다.\n연결이 돌아온 뒤 자료를 다시 읽어 "
    "확인해 주세요.");
inline const QString kDeleteUnconfirmed = QStringLiteral(
    "삭제하는 중에 데이터베이스 연결이 끊어져 삭제되었는지 확인하지 못했습니다.\n연결이 돌아온 뒤 자료를 다시 "
    "읽어 확인해 주세요.");

// What a statement does, for the question whether it may run again on a
// new link after the old one was lost.
enum class StatementKind {
    Read,  // changes nothing: it may always run again
    Write, // runs again only when it never reached the server
};

// The one way the program runs a statement on a link.
//
// `q` is made anew on `db` (forward-only when it was); `sql` is prepared and
// `bind` binds its values when `bind` is given, else it runs as text. The
// statement runs in place, on the calling thread, which must be the thread
// of the connection: nothing else runs on the thread meanwhile (no event
// loop turns), and it waits at most the link's query timeout.
//
// Before it is sent, a link that the server closed since the last statement
// is opened again, so the statement goes to the new link. A link that breaks
// under the statement is opened again too, and the statement runs once more
// when that is safe: a read, or a write that never reached the server (its
// prepare failed). A write that may have reached it fails with
// *outcomeUnknown set: the caller finds out by key what happened before it
// tells the user. A server that stopped answering is not asked again: the
// link is then known down (link_known_down) and every statement on it fails
// at once until the link monitor finds the server again. Inside a
// LinkTransaction no link is made again: the transaction fails as a whole.
//
// False when the statement failed: the error is in q.lastError() and *error.
bool run_statement(const QSqlDatabase &db, QSqlQuery &q, const QString &sql, StatementKind kind,
                   const std::function<void(QSqlQuery &)> &bind = {}, QSqlError *error = nullptr,
                   bool *outcomeUnknown = nullptr);

// Several statements in one text, sent in one round trip (the driver's
// links take several at once), through run_statement's path: `statements`
// makes them once the link they go on is open (made again when it was
// lost), so that the values in them are that link's (escaped_value), and
// returns none when they can't be made. The server runs them in turn and
// stops at the first it refuses: false then, with its error and its index in
// *failedAt (the ones before it ran, none after it did: a transaction the
// text began is still open, for the caller to roll back). A text whose
// answers were lost sets *outcomeUnknown as a write does (failedAt -1).
bool run_statements(const QSqlDatabase &db, const std::function<QStringList(const QSqlDatabase &)> &statements,
                    StatementKind kind, QSqlError *error = nullptr, bool *outcomeUnknown = nullptr,
                    int *failedAt = nullptr);
// The same, with the answers read into `q`: once it returns true, `q`
// holds the result of the last statement.
bool run_statements(const QSqlDatabase &db, QSqlQuery &q,
                    const std::function<QStringList(const QSqlDatabase &)> &statements, StatementKind kind,
                    QSqlError *error = nullptr, bool *outcomeUnknown = nullptr, int *failedAt = nullptr);

// `value` as a literal for a statement on the open link `db`: a text
// escaped by the client library for that link, a number as its digits,
// NULL for a null value; empty when the link is not open or the value has no
// literal (an infinite number).
QString escaped_value(const QSqlDatabase &db, const QVariant &value);

// Whether the server of the open link `db` takes a backslash in a quoted
// text as escaping the next character (false where its sql_mode has
// NO_BACKSLASH_ESCAPES), as the client library escapes for the link: what
// a reader of a statement's quoted texts must know to find their ends as
// the server does. True for a link that is not open: a literal made without
// one (sql_literal) ends at the same place either way.
bool backslash_escapes(const QSqlDatabase &db);

// Opens `db` (closing it first when it is open), in place within the
// connect timeout, and sets up its session as open_session does, reading
// who the connection is on the server too. A watched link that opens is up
// again. A server that keeps the session from committing is not taken for a
// down one: false, with `refused` set.
bool open_link(QSqlDatabase &db, QSqlError *refused = nullptr);

// db.open() and the session's set-up, before anything else runs on the link
// (after the server's init_connect): the link's socket is not handed to
// programs the program starts; every statement outside a transaction the
// program began commits as it runs (autocommit, set and read back); a write
// gives up another desk's lock within lock_wait_seconds and a transaction
// left waiting is ended by the server within idle_write_seconds (of the
// link's query timeout). A setting of those the server refuses costs only
// itself, and the log says so once for that server. False, with the link
// closed and `error` set, when the link could not be opened, was lost, or
// the server keeps the session from committing (autocommit_refused_text).
// Every link the program opens goes through this, open_link or
// run_statement's remaking, which set up the session the same way.
bool open_session(QSqlDatabase &db, QSqlError *error = nullptr);

// Why a link is not used when its session can't be put in autocommit.
QString autocommit_refused_text();

// Closes `db` on purpose: statements then fail as not connected until it is
// opened again (a link that broke is made again by the next statement).
void close_link(QSqlDatabase &db);

// A link the program keeps for its whole run (the data module's): once it is
// found down, its statements fail at once, and a thread of the monitor's own
// tries the server every few seconds with a connection of its own; when the
// server answers, the link is opened again on its own thread and the monitor
// says so (LinkMonitor::linkChanged).
void watch_link(const QSqlDatabase &db);
void unwatch_link(const QSqlDatabase &db);

// Whether the watched link is known down: its statements fail at once.
bool link_known_down(const QSqlDatabase &db);

// Says what happens to the watched links: down (with the program's sentence
// and the driver's text as its detail) and up again. Lives on the GUI thread.
class LinkMonitor : public QObject
{
    Q_OBJECT
public:
    static LinkMonitor *instance();

    // Milliseconds between two tries of a server that is down.
    static void setCheckInterval(int ms);
    static int checkInterval();

signals:
    // `up` false: the link `connection` is down (`text` says why); true: the
    // server answered again and the link is open.
    void linkChanged(const QString &connection, bool up, const QString &text);
    // The watched link `connection`, down, is about to be tried again (each
    // checkInterval()): whoever keeps its server may act first.
    void downLinkTried(const QString &connection);

private:
    explicit LinkMonitor(QObject *parent = nullptr);
    friend class LinkWatch;
};

// A transaction on a link, all or none: statements run through
// run_statement as usual, but no link is made again between them; a link
// lost (or found closed) inside it fails the statement and every one after
// it, and commit() then fails. Rolled back when it goes without commit().
class LinkTransaction
{
public:
    explicit LinkTransaction(const QSqlDatabase &db);
    ~LinkTransaction();
    LinkTransaction(const LinkTransaction &) = delete;
    LinkTransaction &operator=(const LinkTransaction &) = delete;

    // Starts it; a link the server closed since the last statement is made
    // again first (nothing of the transaction is lost yet).
    bool begin(QSqlError *error = nullptr);
    // True only when every statement since begin() reached the server and
    // the commit did. *outcomeUnknown is set when the COMMIT was sent and its
    // answer lost: it may have landed, and nothing here can tell (a write
    // that must know goes under a key of its own, KeyedWrite).
    bool commit(QSqlError *error = nullptr, bool *outcomeUnknown = nullptr);
    void rollback();
    bool active() const { return m_active; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

// Whether a LinkTransaction is open on the link of `db`: what runs on it now
// is committed, or not, with that transaction.
bool in_link_transaction(const QSqlDatabase &db);

// A statement run on a connection of its own in the thread pool, which its
// owner can stop when its result is of no use any more: the server is asked
// to end that connection (a user may end his own connections), so a search
// replaced by the next one does not hold the window until the server has
// finished it. A stopped link is never used again.
struct AsideLink
{
    std::mutex mutex;
    qint64 connectionId = 0;
    qint64 serverStart = 0; // when the server of the connection started (seconds since the epoch)
    int socket = -1;
    quint64 socketInode = 0; // which socket the number held when it was noted
    QString connection;
    LinkParams params; // of the connection: the server its statement runs on
    bool stopped = false;

    // Notes the server's id of the connection (asked of the server unless
    // `askId` is false: the server is then not asked to end it), its socket
    // and its parameters, and again each time run_statement makes the link
    // again, until detach(); false when already stopped. Called on the
    // link's own thread.
    bool attach(QSqlDatabase &db, bool askId = true);
    // Before the connection closes: its socket is no longer ours to stop.
    void detach();
    // Notes the socket of the open link `db` (under the lock).
    void noteSocket(const QSqlDatabase &db);
    // Shuts down the noted socket and marks the statement stopped (under
    // the lock): only while the number still holds the socket noted (the
    // client library closes a socket whose link it finds lost, and the
    // number may be another link's by then).
    void interruptNoted();
    // Ends the statement running aside without asking the server: its
    // socket is shut down, so the thread that waits on it goes on at once.
    void cut();
    // Ends the statement running aside without waiting for it: its socket is
    // shut down, so the thread that waits on it goes on at once, and the
    // server is asked to end the connection (KILL CONNECTION, from a thread
    // and short-lived connections of its own to the server the connection
    // was made to), which ends its statement whether it runs already or its
    // bytes are still on their way: one that arrives later finds no
    // connection to run on. Returns at once, whatever the server does. A
    // server that does not answer (frozen for a while) is asked again until
    // it does, for as long as the statement's own read timeout from the
    // stop, and at the program's end within the end's bound
    // (end_aside_threads). Nothing is asked for a stop without the
    // window's link `own`, while that link is known down, nor of a server
    // that started again since the connection was made (the id may be
    // another workstation's now). A link closed on purpose still names its
    // server: the program's end closes the window's link before its windows
    // go and stop their reads.
    void stop(const QSqlDatabase &own);
};

// A connection on a server: the server's id of it and when that server
// started (seconds since the epoch; ids start again from 1 after a restart,
// so an id names the same connection only on the same run of the server),
// who the server is (its host name, port, data folder, server id and
// cluster node name: two servers started in the same second tell apart by
// it), and the client's address and port that the server's process list
// shows beside the id ("127.0.0.1:53422"; "localhost" through the socket),
// and where that very server is reached ("host:port": the address a node of
// a cluster gives its clients, wsrep_node_incoming_address, where it names
// one, else the host and port the link reached). The texts are empty when
// unknown.
struct ServerConnection
{
    qint64 id = 0;
    qint64 serverStart = 0;
    QString server;
    QString client;
    QString address;

    bool operator==(const ServerConnection &other) const = default;
};

// The connection of the open link `db` as read when it was opened (id 0
// when unknown).
ServerConnection link_server_connection(const QSqlDatabase &db);

} // namespace quorvic
