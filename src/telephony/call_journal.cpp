#include "telephony/call_journal.h"

#include "base/private_file.h"
#include "data/db_link.h"
#include "data/member_summary.h"
#include "data/link_check.h"
#include "data/server_connections.h"
#include "platform/left_threads.h"
#include "platform/program_end.h"
#include "platform/program_folder.h"
#include "telephony/call_log.h"
#include "telephony/incoming_call.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvic {

namespace call_journal {

namespace {

// Every read and write of the journal's file: the replay thread rewrites it
// while the window's thread may append a new call.
QMutex g_fileMutex;
// One replay at a time: two would write the same entries.
QMutex g_replayMutex;

QJsonArray binds_to_json(const NamedBinds &binds)
{
    QJsonArray out;
    for (const auto &[name, value] : binds) {
        QJsonObject b;
        b.insert(QStringLiteral("n"), name);
        // Texts stay texts and numbers numbers: the column takes either.
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::Double)
            b.insert(QStringLiteral("v"), value.toDouble());
        else
            b.insert(QStringLiteral("v"), value.toString());
        out.append(b);
    }
    return out;
}

NamedBinds binds_from_json(const QJsonArray &array)
{
    NamedBinds out;
    for (const QJsonValue &v : array) {
        const QJsonObject b = v.toObject();
        const QJsonValue value = b.value(QStringLiteral("v"));
        out.append({b.value(QStringLiteral("n")).toString(),
                    value.isDouble() ? QVariant(value.toDouble()) : QVariant(value.toString())});
    }
    return out;
}

QJsonObject connection_to_json(const ServerConnection &c)
{
    return QJsonObject{{QStringLiteral("id"), double(c.id)},
                       {QStringLiteral("serverStart"), double(c.serverStart)},
                       {QStringLiteral("server"), c.server},
                       {QStringLiteral("client"), c.client},
                       {QStringLiteral("address"), c.address}};
}

ServerConnection connection_from_json(const QJsonObject &o)
{
    return {qint64(o.value(QStringLiteral("id")).toDouble()), qint64(o.value(QStringLiteral("serverStart")).toDouble()),
            o.value(QStringLiteral("server")).toString(), o.value(QStringLiteral("client")).toString(),
            o.value(QStringLiteral("address")).toString()};
}

QJsonArray connections_to_json(const QList<ServerConnection> &connections)
{
    QJsonArray out;
    for (const ServerConnection &c : connections)
        out.append(connection_to_json(c));
    return out;
}

// Each connection as an object; a pair [id, start] (written before the
// server and the client were noted) names neither.
QList<ServerConnection> connections_from_json(const QJsonArray &array)
{
    QList<ServerConnection> out;
    for (const QJsonValue &v : array) {
        ServerConnection c;
        if (v.isObject()) {
            c = connection_from_json(v.toObject());
        } else if (const QJsonArray pair = v.toArray(); pair.size() == 2) {
            c.id = qint64(pair.at(0).toDouble());
            c.serverStart = qint64(pair.at(1).toDouble());
        }
        if (c.id > 0)
            out.append(c);
    }
    return out;
}

QJsonObject object_of(const Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("sql"), e.sql);
    o.insert(QStringLiteral("binds"), binds_to_json(e.binds));
    if (!e.checkSql.isEmpty()) {
        o.insert(QStringLiteral("check"), e.checkSql);
        o.insert(QStringLiteral("checkBinds"), binds_to_json(e.checkBinds));
    }
    if (!e.lookupNumber.isEmpty())
        o.insert(QStringLiteral("lookup"), e.lookupNumber);
    if (!e.lookupKey.isEmpty())
        o.insert(QStringLiteral("lookupKey"), e.lookupKey);
    if (!e.lostConnections.isEmpty()) {
        o.insert(QStringLiteral("lost"), connections_to_json(e.lostConnections));
        o.insert(QStringLiteral("owner"), e.owner.toJson());
    }
    return o;
}

QByteArray line_of(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// One line of the file as an entry; nullopt for a line cut off by a crash
// while it was written (or any other line that is no entry).
std::optional<Entry> entry_of(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Entry e;
    e.sql = o.value(QStringLiteral("sql")).toString();
    if (e.sql.isEmpty())
        return std::nullopt;
    e.binds = binds_from_json(o.value(QStringLiteral("binds")).toArray());
    e.checkSql = o.value(QStringLiteral("check")).toString();
    e.checkBinds = binds_from_json(o.value(QStringLiteral("checkBinds")).toArray());
    e.lookupNumber = o.value(QStringLiteral("lookup")).toString();
    e.lookupKey = o.value(QStringLiteral("lookupKey")).toString();
    e.lostConnections = connections_from_json(o.value(QStringLiteral("lost")).toArray());
    e.owner = ProgramRun::fromJson(o.value(QStringLiteral("owner")).toObject());
    return e;
}

// The entries of the file, and whether it held anything else (cut lines).
QList<Entry> read_entries(const QString &file, bool *cutLines = nullptr)
{
    QList<Entry> out;
    if (cutLines)
        *cutLines = false;
    // Only the program's own file: the entries are statements it runs.
    QByteArray bytes;
    if (!read_private(file, &bytes))
        return out;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (std::optional<Entry> e = entry_of(line))
            out.append(*e);
        else if (cutLines)
            *cutLines = true;
    }
    return out;
}

// The folder's own entry of a file made or renamed in it reaches the disk.
void sync_folder(const QString &file)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Appends one line to `file`, made owner-only as it is created, on a line of
// its own and synced before it returns.
bool append_line(const QString &file, const QByteArray &line, QString *error = nullptr)
{
    return append_private(file, line, error);
}

// Replaces `file` whole with these bytes: a new owner-only file, synced,
// renamed over the old one.
bool replace_file(const QString &file, const QByteArray &bytes)
{
    return replace_private(file, bytes);
}

bool remove_file(const QString &file)
{
    if (QFile::exists(file) && !QFile::remove(file))
        return false;
    sync_folder(file);
    return true;
}

// Replaces `file` whole with these entries (removes it when none are left).
bool rewrite(const QString &file, const QList<Entry> &kept)
{
    if (kept.isEmpty())
        return remove_file(file);
    QByteArray bytes;
    for (const Entry &e : kept)
        bytes += line_of(object_of(e));
    return replace_file(file, bytes);
}

// A replay's connection and the run of the program that noted it.
struct NotedWriter
{
    ServerConnection connection;
    ProgramRun run;
};

// The connection noted by a replay that may have left a write in doubt;
// nullopt when none is noted. The note is replaced whole (renamed over), so
// a text that names no connection was never one. A file that exists but
// can't be opened may name one: *unreadable is set, and the replay then
// writes nothing.
std::optional<NotedWriter> noted_writer(bool *unreadable)
{
    *unreadable = false;
    // The note names a connection that the replay ends on the server: only
    // the program's own file is read (none there: nothing noted).
    QByteArray bytes;
    if (!read_private(writerPath(), &bytes)) {
        *unreadable = true;
        return std::nullopt;
    }
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    NotedWriter noted{connection_from_json(o), ProgramRun::fromJson(o.value(QStringLiteral("run")).toObject())};
    if (noted.connection.id <= 0)
        return std::nullopt; // written half (never renamed over): nothing noted
    return noted;
}

bool note_writer(const ServerConnection &c, const ProgramRun &run)
{
    QJsonObject o = connection_to_json(c);
    o.insert(QStringLiteral("run"), run.toJson());
    return replace_file(writerPath(), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// One program at a time replays a program folder's journal: two (two users
// of one machine, or two desks on one shared folder) would each look a kept
// call up, each find nothing and each write it. The lock is the folder's
// own (an advisory lock on a file of it), held for the whole replay, never
// waited for: the replay that finds it held tries again later. Closing the
// file, or the process's end, lets it go.
class FolderReplayLock
{
public:
    enum class Got { Taken, Elsewhere, Failed };
    FolderReplayLock() = default;
    ~FolderReplayLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderReplayLock(const FolderReplayLock &) = delete;
    FolderReplayLock &operator=(const FolderReplayLock &) = delete;

    Got take(QString *why)
    {
        const QString file = lockPath();
        const QByteArray name = QFile::encodeName(file);
        if (!make_private_folder(QFileInfo(file).absolutePath(), why) || !private_path_usable(file, why))
            return Got::Failed;
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            *why = QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
            return Got::Failed;
        }
        int got = 0;
        do {
            got = ::flock(m_fd, LOCK_EX | LOCK_NB);
        } while (got != 0 && errno == EINTR);
        if (got == 0)
            return Got::Taken;
        const bool elsewhere = errno == EWOULDBLOCK;
        *why = QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fd);
        m_fd = -1;
        return elsewhere ? Got::Elsewhere : Got::Failed;
    }

private:
    int m_fd = -1;
};

// Servers that a kept call's write went to and that could not be asked
// whether it ended, with when that was first so (the monotonic clock's
// milliseconds): the user is told once it lasts.
QMutex g_unaskedMutex;
QHash<QString, qint64> g_unaskedSince;

qint64 monotonic_ms()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Where a noted connection's server is, in the user's words.
QString server_words(const ServerConnection &c)
{
    if (!c.address.isEmpty())
        return c.address;
    // "host port datadir ...": the host and the port.
    return c.server.section(QLatin1Char(' '), 0, 1);
}

// While it lives, this session's reads on a node of a cluster wait until the
// node has applied what the cluster committed before them: a write left on
// another node that was seen end is seen here by the look-up that follows.
// Nothing on a server that does not replicate (or has no such setting).
class CausalReads
{
public:
    explicit CausalReads(const QSqlDatabase &db) : m_db(db)
    {
        QSqlQuery q(m_db);
        if (!run_statement(m_db, q, QStringLiteral("SELECT @@SESSION.wsrep_sync_wait"), StatementKind::Read)
            || !q.next())
            return;
        m_was = q.value(0).toLongLong();
        m_set = set(m_was | 1);
    }
    ~CausalReads()
    {
        if (m_set)
            set(m_was);
    }
    CausalReads(const CausalReads &) = delete;
    CausalReads &operator=(const CausalReads &) = delete;

private:
    bool set(qint64 value)
    {
        QSqlQuery q(m_db);
        // A session setting: running it again changes nothing more.
        return run_statement(m_db, q, QStringLiteral("SET SESSION wsrep_sync_wait = :v"), StatementKind::Read,
                             [value](QSqlQuery &query) { query.bindValue(QStringLiteral(":v"), value); });
    }
    QSqlDatabase m_db;
    qint64 m_was = 0;
    bool m_set = false;
};

// Connections of this program folder's own that ran out a whole wait for
// their end (a write held in a trigger in its definer's name): the next
// replays ask for them once instead of waiting that long each time.
QMutex g_waitedMutex;
QList<ServerConnection> g_waitedOut;

std::function<void(QSqlQuery &)> binder(const NamedBinds &binds)
{
    return [binds](QSqlQuery &q) {
        for (const auto &[name, value] : binds)
            q.bindValue(name, value);
    };
}

} // namespace

QString path()
{
    return system_path(QStringLiteral("call_journal.jsonl"));
}

QString writerPath()
{
    return system_path(QStringLiteral("call_journal.writer.json"));
}

QString lockPath()
{
    return system_path(QStringLiteral("call_journal.lock"));
}

QString refusedPath()
{
    return system_path(QStringLiteral("call_journal.refused.jsonl"));
}

QList<Entry> entries()
{
    const QMutexLocker lock(&g_fileMutex);
    return read_entries(path());
}

bool isEmpty()
{
    const QFileInfo info(path());
    return !info.exists() || info.size() == 0;
}

bool append(const Entry &entry, QString *error)
{
    const QMutexLocker lock(&g_fileMutex);
    return append_line(path(), line_of(object_of(entry)), error);
}

bool setAside(const Entry &entry, const QSqlError &why)
{
    QJsonObject o = object_of(entry);
    o.insert(QStringLiteral("refused"), reasonText(why));
    o.insert(QStringLiteral("code"), why.nativeErrorCode());
    o.insert(QStringLiteral("at"), QDateTime::currentDateTime().toString(Qt::ISODate));
    const QMutexLocker lock(&g_fileMutex);
    return append_line(refusedPath(), line_of(o));
}

Disposition disposition(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return Disposition::Keep; // no answer of the server's: the link, a stop
    switch (code) {
    // The row itself: no retry makes the server take it.
    case 1048: // a column that can't be NULL
    case 1054: // an unknown column
    case 1062: // a key that exists
    case 1064: // a statement the server can't read
    case 1136: // values that don't match the columns
    case 1264: // a number out of range
    case 1265: // a value cut off
    case 1292: // a wrong date or number text
    case 1364: // a column without a default left out
    case 1366: // a wrong value for the column
    case 1406: // a text too long for the column
    case 1451: // a row other rows refer to
    case 1452: // a row referring to one that is missing
    case 4025: // a check constraint
        return Disposition::SetAside;
    // Everything else waits: the link (2002, 2006, 2013, ...), a read-only
    // server (1290, 1836), a lock (1205), a deadlock (1213), a cluster node
    // not ready (1047), missing rights (1142, 1044, 1045), a table being
    // restored (1146), a server that is full (1021, 1114), ...
    default:
        return Disposition::Keep;
    }
}

bool knownWait(const QString &nativeCode)
{
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    if (!ok)
        return true; // no answer of the server's: the link, a stop
    switch (code) {
    case 1021: // the disk is full
    case 1044: // no right on the database
    case 1045: // the account refused
    case 1047: // a cluster node not ready
    case 1053: // the server shuts down
    case 1114: // a table is full
    case 1142: // no right on the table
    case 1143: // no right on a column
    case 1205: // a lock held by another desk
    case 1213: // a deadlock, a write that lost to another node
    case 1290: // read-only
    case 1836: // read-only
    case 1927: // the connection was killed
    case 2002:
    case 2003:
    case 2006:
    case 2013:
    case 2055:
    case 4031:
        return true;
    default:
        return false;
    }
}

QString withDetail(const QString &sentence, const QSqlError &error)
{
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    if (detail.isEmpty() || detail == sentence)
        return sentence;
    return sentence.isEmpty() ? detail : sentence + QLatin1Char('\n') + detail;
}

namespace {

// The table a "no such table" refusal (1146) names, without its database
// ("Table 'qvr.cti' doesn't exist": "cti"); empty when the server's words
// name none. The name is the one quoted word of the message, in any of the
// server's languages.
QString missing_table(const QSqlError &error)
{
    static const QRegularExpression quoted(QStringLiteral("'([^']+)'"));
    const QRegularExpressionMatch m = quoted.match(error.databaseText());
    if (!m.hasMatch())
        return {};
    const QString name = m.captured(1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

// That table in the program's words, for a sentence: "통화 기록 테이블(cti)",
// "고객 정보 테이블(addr)", "통화 기록에 쓰는 테이블(name)", or without a name
// when the server gave none.
QString missing_table_words(const QSqlError &error)
{
    const QString table = missing_table(error);
    if (table.isEmpty())
        return QStringLiteral("통화 기록에 쓰는 테이블");
    if (table.compare(QLatin1String("cti"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("통화 기록 테이블(%1)").arg(table);
    if (table.compare(QLatin1String("addr"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("고객 정보 테이블(%1)").arg(table);
    return QStringLiteral("통화 기록에 쓰는 테이블(%1)").arg(table);
}

} // namespace

QString reasonText(const QSqlError &error)
{
    QString sentence;
    switch (error.nativeErrorCode().toInt()) {
    case 1205: // a lock wait, a row lock or a metadata lock
        sentence = QStringLiteral("다른 사용자가 같은 자료를 쓰고 있어 데이터베이스가 통화 기록을 기다리다가 "
                                  "그만두었습니다.");
        break;
    case 1213: // a deadlock, a write that lost to another node's
        sentence = QStringLiteral("다른 사용자의 작업과 겹쳐 데이터베이스가 통화 기록을 받지 않았습니다.");
        break;
    case 1047: // a cluster node cut off from the others
        sentence = QStringLiteral("데이터베이스 서버(클러스터의 한 서버)가 다른 서버들과 연결되지 않아 요청을 받지 "
                                  "않습니다.");
        break;
    case 1290: // read-only
    case 1836:
        sentence = QStringLiteral("데이터베이스 서버가 읽기 전용으로 설정되어 있어 통화 기록을 받지 않습니다. "
                                  "관리자에게 알려 주세요.");
        break;
    case 1142: // no right on the table
    case 1143:
    case 1044:
        sentence = QStringLiteral("프로그램 계정에 통화 기록이나 고객 정보를 쓰고 읽을 권한이 없습니다. 관리자에게 "
                                  "알려 주세요.");
        break;
    case 1045: // the account refused when the link was made again
        sentence = QStringLiteral("데이터베이스 서버가 프로그램 계정의 접속을 거절했습니다. 관리자에게 알려 주세요.");
        break;
    case 1146: // no such table
        sentence = QStringLiteral("데이터베이스에 %1이 없습니다. 관리자에게 알려 주세요.").arg(missing_table_words(error));
        break;
    case 1021: // the disk or a table is full
    case 1114:
        sentence = QStringLiteral("데이터베이스 서버의 저장 공간이 모자랍니다. 관리자에게 알려 주세요.");
        break;
    case 1644: // a trigger's or procedure's SIGNAL
        sentence = QStringLiteral("데이터베이스 서버의 트리거(규칙)가 통화 기록을 거절했습니다.");
        break;
    case 1267: // a mix of collations
    case 1270:
        sentence = QStringLiteral("데이터베이스 서버의 문자 설정(콜레이션)이 맞지 않아 통화 기록을 받지 않았습니다.");
        break;
    case 1710: // a trigger the server can't use
        sentence = QStringLiteral("데이터베이스 서버가 통화 목록의 트리거를 쓰지 못합니다. 서버 관리자에게 테이블 "
                                  "캐시를 비우도록(FLUSH TABLES) 알려 주세요.");
        break;
    case 1062: // a key that exists
        sentence = QStringLiteral("같은 키의 통화 기록이 이미 있습니다.");
        break;
    default:
        // The link and the program's own errors have their sentence; any
        // other refusal is the server's, told with its words as the detail.
        sentence = database_error_text(error);
        // An error the program made itself carries its own sentence.
        if (sentence.isEmpty() && error.nativeErrorCode().isEmpty())
            sentence = error.driverText().trimmed();
        if (sentence.isEmpty())
            sentence = QStringLiteral("데이터베이스 서버가 통화 기록을 받지 않았습니다.");
        break;
    }
    return withDetail(sentence, error);
}

namespace {

// The member of a kept call, looked up now: by the key of the member dialled
// when there is one, else by the caller's number. False, with why, when the
// member records could not be read.
bool look_member_up(const QSqlDatabase &db, const Entry &e, LinkedCall &call, QString *why, bool *linkLost)
{
    bool failed = false;
    const std::optional<QStringList> found =
        e.lookupKey.isEmpty() ? find_caller_rows(db, e.lookupNumber, call.summary, &failed, why, linkLost)
                              : find_member_by_key(db, e.lookupKey, call.summary, &failed, why, linkLost);
    if (failed)
        return false;
    for (const auto &[name, value] : e.binds)
        if (name == QLatin1String(":OID"))
            call.oid = value.toString();
    call.number = e.lookupNumber;
    call.found = found.has_value();
    if (!call.found)
        call.summary = MemberSummary();
    return true;
}

} // namespace

ReplayResult replay(const QSqlDatabase &db)
{
    const QMutexLocker once(&g_replayMutex);
    ReplayResult result;
    FolderReplayLock folderLock;
    QString lockWhy;
    switch (folderLock.take(&lockWhy)) {
    case FolderReplayLock::Got::Taken:
        break;
    case FolderReplayLock::Got::Elsewhere:
        result.error = QStringLiteral("다른 프로그램이 이 프로그램 폴더에 보관한 통화를 기록하고 있습니다. 그 "
                                      "프로그램이 마치면 남은 통화를 차례대로 기록합니다.");
        result.remaining = int(entries().size());
        return result;
    case FolderReplayLock::Got::Failed:
        result.error = QStringLiteral("보관한 통화를 기록하기 전에 잠글 파일을 쓰지 못했습니다.\n%1").arg(lockWhy);
        result.remaining = int(entries().size());
        return result;
    }
    bool cutLines = false;
    QList<Entry> kept;
    {
        const QMutexLocker lock(&g_fileMutex);
        kept = read_entries(path(), &cutLines);
    }
    bool unreadable = false;
    const std::optional<NotedWriter> writer = noted_writer(&unreadable);
    auto failWith = [&result](const QSqlError &error) {
        result.error = reasonText(error);
        result.errorCode = error.nativeErrorCode();
        result.linkLost = is_link_lost(error);
    };
    if (kept.isEmpty() && !cutLines) {
        // Nothing is kept: no write of an earlier replay is in doubt.
        if (writer || unreadable)
            remove_file(writerPath());
        return result;
    }
    if (unreadable) {
        result.error = QStringLiteral("통화 기록 보관 파일 %1 을(를) 읽지 못했습니다.").arg(writerPath());
        result.remaining = int(kept.size());
        return result;
    }

    // What an earlier replay (perhaps of a program that died) or the
    // window's link sent and never heard the answer of is made final first.
    // Each such connection holds back the entries from the one it sent on
    // (the writer note's: all of them, as it may have sent any). One this
    // program folder can tell its own (noted by this run, or by one of it
    // that has ended) is ended on the server and seen gone. Any other (a
    // run that still goes on, another machine's or folder's, one noted by
    // an earlier version without its run, one whose client port a live
    // socket holds) is not ours to end, and not over either: its server,
    // asked directly, must show that nothing sent on it can land any more.
    // Only then does a look at the rows tell whether it landed, and nothing
    // it sent can land after the rows written now. A connection that
    // already ran out a whole wait is asked once: the replays that follow
    // each other while it runs do not wait for it each time.
    struct Gate
    {
        ServerConnection connection;
        qsizetype from = 0;
    };
    QList<Gate> gates;
    QList<ServerConnection> lost;
    QList<ServerConnection> left;
    const auto gate = [&](const ServerConnection &c, qsizetype from, bool own) {
        gates.append({c, from});
        QList<ServerConnection> &into = own ? lost : left;
        if (!into.contains(c))
            into.append(c);
    };
    if (writer)
        gate(writer->connection, 0, run_owner(writer->run) != RunOwner::Other);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const bool own = !kept.at(i).lostConnections.isEmpty() && run_owner(kept.at(i).owner) != RunOwner::Other;
        for (const ServerConnection &c : kept.at(i).lostConnections)
            gate(c, i, own);
    }
    if (!lost.isEmpty()) {
        bool waitedBefore = true;
        {
            const QMutexLocker lock(&g_waitedMutex);
            for (const ServerConnection &c : lost)
                waitedBefore = waitedBefore && g_waitedOut.contains(c);
        }
        const QDeadlineTimer deadline(waitedBefore ? 0 : qint64(1000) * link_query_timeout(db));
        const EndedConnections ended = end_server_connections(db, lost, deadline);
        {
            const QMutexLocker lock(&g_waitedMutex);
            for (const ServerConnection &c : ended.ended + ended.leftAlone)
                g_waitedOut.removeAll(c);
            for (const ServerConnection &c : ended.running)
                if (!g_waitedOut.contains(c))
                    g_waitedOut.append(c);
        }
        if (!ended.done()) {
            if (ended.error.isValid()) {
                failWith(ended.error);
            } else {
                result.stuck = true;
                result.error = QStringLiteral("이 프로그램이 먼저 보낸 통화 기록(데이터베이스 서버의 연결 %1)이 서버에서 "
                                              "아직 끝나지 않았습니다. 그 작업이 끝나면 보관한 통화를 차례대로 "
                                              "기록합니다.")
                                   .arg(ended.running.first().id);
            }
            result.remaining = int(kept.size());
            return result;
        }
        for (const ServerConnection &c : ended.leftAlone)
            if (!left.contains(c))
                left.append(c);
    }

    // The entries up to the first that a write left may still reach.
    qsizetype limit = kept.size();
    QString heldBack;
    bool elsewhere = false;
    if (!left.isEmpty()) {
        const ServerConnection self = link_server_connection(db);
        for (const ServerConnection &c : std::as_const(left))
            elsewhere = elsewhere || (!c.server.isEmpty() && c.server != self.server);
        const LeftConnections looked =
            look_at_left_connections(db, left, check_seconds(link_query_timeout(db)));
        const qint64 now = monotonic_ms();
        qint64 unaskedFor = 0;
        {
            const QMutexLocker lock(&g_unaskedMutex);
            for (const ServerConnection &c : looked.over + looked.running)
                g_unaskedSince.remove(server_words(c));
            for (const ServerConnection &c : looked.unasked) {
                const qint64 since = g_unaskedSince.value(server_words(c), now);
                g_unaskedSince.insert(server_words(c), since);
                unaskedFor = qMax(unaskedFor, now - since);
            }
        }
        const Gate *first = nullptr;
        for (const Gate &g : std::as_const(gates))
            if ((looked.running.contains(g.connection) || looked.unasked.contains(g.connection))
                && (!first || g.from < first->from))
                first = &g;
        if (first) {
            limit = first->from;
            const bool running = looked.running.contains(first->connection);
            ServerConnection c = first->connection;
            // Noted by an earlier version: the server asked was the replay's.
            if (c.server.isEmpty() && c.address.isEmpty())
                c.address = self.address;
            if (running) {
                // It waits on that write alone: told as the program's own
                // write that runs on.
                result.stuck = true;
                heldBack = QStringLiteral("먼저 보낸 통화 기록(데이터베이스 서버 %1 의 연결 %2)이 그 서버에서 아직 "
                                          "끝나지 않았습니다. 두 번 기록되지 않도록 그 작업이 끝나기를 기다렸다가 "
                                          "보관한 통화를 차례대로 기록합니다.")
                               .arg(server_words(c))
                               .arg(c.id);
            } else {
                // Never written on a guess: a server that does not answer
                // may still hold the write and let it land when it does.
                // Told once it lasts (kUnaskedToldAfterSeconds).
                result.stuck = unaskedFor >= qint64(1000) * kUnaskedToldAfterSeconds;
                heldBack = withDetail(QStringLiteral("먼저 보낸 통화 기록이 데이터베이스 서버 %1 에서 끝났는지 그 서버에 "
                                                     "물어보지 못했습니다. 두 번 기록되지 않도록 그 서버가 답할 때까지 "
                                                     "보관한 통화를 기록하지 않습니다.")
                                          .arg(server_words(c)),
                                      looked.error);
            }
        }
        if (limit == 0) {
            result.error = heldBack;
            result.remaining = int(kept.size());
            return result;
        }
    }
    // A write left on another node was seen end there: what it committed
    // is read here before anything is looked up.
    std::optional<CausalReads> causal;
    if (elsewhere)
        causal.emplace(db);

    // The connection each write goes out on is noted, with this run, before
    // any of it reaches the server: also a write sent again on a link made
    // again on the way.
    const ProgramRun self = this_program_run();
    ServerConnection noted;
    bool inDoubt = false;
    QString noteFailure;
    set_before_write(db, [&noted, &noteFailure, &self](const ServerConnection &c) {
        if (c.id <= 0 || c.server.isEmpty() || c.client.isEmpty()) {
            noteFailure = QStringLiteral("데이터베이스 서버가 이 연결이 어느 것인지 알려 주지 않아 보관한 통화를 "
                                         "기록하지 않았습니다.");
            return false;
        }
        if (c == noted)
            return true;
        if (!note_writer(c, self)) {
            noteFailure = QStringLiteral("통화 기록 보관 파일 %1 을(를) 쓰지 못했습니다.").arg(writerPath());
            return false;
        }
        noted = c;
        return true;
    });
    const auto unwatch = qScopeGuard([&db] { set_before_write(db, {}); });

    QSqlError error;
    qsizetype handled = 0;
    for (; handled < limit; ++handled) {
        Entry e = kept.at(handled);
        std::optional<LinkedCall> linked;
        if (!e.lookupNumber.isEmpty() || !e.lookupKey.isEmpty()) {
            // The caller is looked up now, as at the call.
            LinkedCall call;
            QString why;
            bool linkLost = false;
            if (!look_member_up(db, e, call, &why, &linkLost)) {
                result.error = why;
                result.linkLost = linkLost;
                break;
            }
            if (call.found) {
                CallLog::takeMember(e.binds, call.summary);
            } else if (!e.lookupKey.isEmpty()) {
                // The member dialled is no more: the call is to an unknown
                // number, as when it is dialled so.
                MemberSummary unknown;
                unknown.NAME = kNameUnknown;
                CallLog::takeMember(e.binds, unknown);
            }
            linked = call;
        }
        if (!e.checkSql.isEmpty()) {
            QSqlQuery look(db);
            if (!run_statement(db, look, e.checkSql, StatementKind::Read, binder(e.checkBinds), &error)) {
                failWith(error);
                break;
            }
            // It reached the server before its answer was lost: nothing
            // more to write, and not counted again.
            if (look.next()) {
                if (linked)
                    result.linked.append(*linked);
                continue;
            }
        }
        QSqlQuery q(db);
        bool unknown = false;
        noteFailure.clear();
        if (run_statement(db, q, e.sql, StatementKind::Write, binder(e.binds), &error, &unknown)) {
            ++result.written;
            if (linked)
                result.linked.append(*linked);
            continue;
        }
        if (!noteFailure.isEmpty()) {
            result.error = noteFailure;
            break;
        }
        if (unknown || is_link_lost(error)) {
            // Sent, and the answer lost (or the replay stopped under it):
            // the next replay ends this connection before it looks again.
            inDoubt = true;
            failWith(error);
            break;
        }
        if (disposition(error) == Disposition::Keep || !setAside(e, error)) {
            failWith(error);
            break;
        }
        ++result.setAside;
    }
    // Stopped before a call that a write left may still reach.
    if (handled == limit && limit < kept.size()) {
        result.error = heldBack;
        result.errorCode.clear();
        result.linkLost = false;
    } else {
        result.stuck = false;
    }
    // Every write of this replay was answered, and what was noted before it
    // is ended: none can land later.
    if (!inDoubt && (noted.id > 0 || writer))
        remove_file(writerPath());

    // What was handled leaves the file; what was appended meanwhile stays
    // behind what is still kept.
    const QMutexLocker lock(&g_fileMutex);
    const QList<Entry> now = read_entries(path());
    const QList<Entry> rest = now.mid(std::min(handled, now.size()));
    result.remaining = int(rest.size());
    if (handled > 0 || cutLines) {
        if (!rewrite(path(), rest))
            result.fileError = true;
    }
    return result;
}

} // namespace call_journal

// ------------------------------------------------------------------ replay aside

CallJournalReplay::CallJournalReplay(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<call_journal::ReplayResult>();
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!m_thread && !call_journal::isEmpty())
            startThread();
    });
}

CallJournalReplay::~CallJournalReplay()
{
    stop();
}

namespace {
QPointer<CallJournalReplay> g_replay;
} // namespace

CallJournalReplay *CallJournalReplay::instance()
{
    if (!g_replay)
        g_replay = new CallJournalReplay(QCoreApplication::instance());
    return g_replay;
}

void CallJournalReplay::stopAtEnd()
{
    if (!g_replay)
        return;
    // Within the end's one bound: what the end waited for before (the
    // folder's server, the statements it ended) leaves the replay less.
    const qint64 left = program_end_deadline().remainingTime();
    g_replay->stopWithin(int(std::clamp<qint64>(left, 0, kStopAtEndMs)));
}

bool CallJournalReplay::busy() const
{
    return m_thread != nullptr;
}

void CallJournalReplay::request(const LinkParams &params)
{
    if (params.driver.isEmpty())
        return;
    m_params = params;
    if (m_thread) {
        m_again = true;
        return;
    }
    m_retry->stop();
    startThread();
}

void CallJournalReplay::startThread()
{
    m_again = false;
    auto link = std::make_shared<AsideLink>();
    m_link = link;
    const LinkParams params = m_params;
    QPointer<CallJournalReplay> self(this);
    const quint64 run = ++m_run;
    m_thread = QThread::create([link, params, self, run] {
        static QAtomicInt counter;
        const QString name = QStringLiteral("quorvic_call_replay_%1").arg(counter.fetchAndAddRelaxed(1));
        call_journal::ReplayResult result;
        {
            QSqlDatabase db = add_link(name, params);
            if (!open_link(db)) {
                const QSqlError refused = db.lastError();
                result.error = call_journal::reasonText(refused);
                result.errorCode = refused.nativeErrorCode();
                result.linkLost = is_link_lost(refused);
                result.remaining = int(call_journal::entries().size());
            } else if (link->attach(db)) {
                result = call_journal::replay(db);
            }
            link->detach();
            unwatch_link(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QMetaObject::invokeMethod(
            self.data(),
            [self, result, run] {
                if (self)
                    self->done(run, result);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void CallJournalReplay::done(quint64 run, const call_journal::ReplayResult &result)
{
    // The answer of a run that was stopped meanwhile says nothing any more.
    if (run != m_run)
        return;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_link.reset();
    call_journal::ReplayResult told = result;
    // How many replays in a row stopped at the same reason.
    const QString failure = result.remaining > 0 ? result.errorCode + QLatin1Char('|') + result.error : QString();
    m_failures = failure.isEmpty() ? 0 : (failure == m_lastFailure ? m_failures + 1 : 1);
    m_lastFailure = failure;
    told.repeated = m_failures;
    emit finished(told);
    if (m_again) {
        startThread();
        return;
    }
    // Kept entries that the server did not take yet are tried again.
    if (result.remaining > 0 && !result.fileError)
        m_retry->start(std::max(LinkMonitor::checkInterval(), 1000));
}

void CallJournalReplay::stop()
{
    stopWithin(-1);
}

bool CallJournalReplay::stopWithin(int waitMs)
{
    m_retry->stop();
    m_again = false;
    ++m_run;
    if (!m_thread)
        return true;
    // Its statement fails at once; a link not attached yet (still
    // connecting) replays nothing once it is.
    if (m_link)
        m_link->stop(QSqlDatabase());
    QThread *thread = std::exchange(m_thread, nullptr);
    m_link.reset();
    if (thread->wait(waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs))) {
        delete thread;
        return true;
    }
    // Left to the end of the process, which then does not wait for it
    // (left_threads); freed when it ends after all.
    add_left_thread();
    auto once = std::make_shared<std::once_flag>();
    const auto release = [thread, once] {
        std::call_once(*once, [thread] {
            remove_left_thread();
            thread->deleteLater();
        });
    };
    connect(thread, &QThread::finished, thread, release);
    if (thread->isFinished())
        release();
    return false;
}

} // namespace quorvic
