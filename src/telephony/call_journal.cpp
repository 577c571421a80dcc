#include "telephony/call_journal.h"

#include "base/private_file.h"
#include "data/db_link.h"
#include "data/keyed_text.h"
#include "data/member_summary.h"
#include "data/link_check.h"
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
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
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

// Every read and write of the journal's file within this process: the
// replay thread rewrites it while the window's thread may append a new call.
// Other programs on the folder are kept out by the file lock (FolderLock).
QMutex g_fileMutex;
// One replay at a time: two would write the same entries.
QMutex g_replayMutex;

// The server refused to make the table of written keys for want of the
// right: not asked again for the life of the process.
std::atomic<bool> g_tableRefused{false};

// The name of the link's variable that rowFoundMark sets.
const QString kRowFoundVariable = QStringLiteral("@quorvic_row_found");

// This program's sends of keyed writes whose answers were lost, by key: when
// each went out (on send_clock()), for the time a later send waits behind it.
QMutex g_lostSendsMutex;
QHash<QString, qint64> g_lostSends;
QElapsedTimer &send_clock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

void note_lost_send(const QString &key, qint64 sentAt)
{
    const QMutexLocker lock(&g_lostSendsMutex);
    if (!g_lostSends.contains(key))
        g_lostSends.insert(key, sentAt);
}

void forget_lost_send(const QString &key)
{
    const QMutexLocker lock(&g_lostSendsMutex);
    g_lostSends.remove(key);
}

// Seconds since this program's first send of `key` whose answer was lost;
// -1 when none is known.
int seconds_since_lost_send(const QString &key)
{
    const QMutexLocker lock(&g_lostSendsMutex);
    const auto it = g_lostSends.constFind(key);
    return it == g_lostSends.constEnd() ? -1 : int((send_clock().elapsed() - *it) / 1000);
}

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

QJsonObject object_of(const Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("sql"), e.sql);
    o.insert(QStringLiteral("binds"), binds_to_json(e.binds));
    if (!e.key.isEmpty())
        o.insert(QStringLiteral("key"), e.key);
    if (!e.checkSql.isEmpty()) {
        o.insert(QStringLiteral("check"), e.checkSql);
        o.insert(QStringLiteral("checkBinds"), binds_to_json(e.checkBinds));
    }
    if (!e.lookupNumber.isEmpty())
        o.insert(QStringLiteral("lookup"), e.lookupNumber);
    if (!e.lookupKey.isEmpty())
        o.insert(QStringLiteral("lookupKey"), e.lookupKey);
    if (e.earlierInDoubt)
        o.insert(QStringLiteral("heldSince"), e.heldSince.toUTC().toString(Qt::ISODate));
    return o;
}

QByteArray line_of(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// One line of the file as an entry; nullopt for a line cut off by a crash
// while it was written (or any other line that is no entry). A line of an
// earlier version that names the connection its write went out on ("lost")
// is a write that may still be on its way.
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
    e.key = o.value(QStringLiteral("key")).toString();
    e.checkSql = o.value(QStringLiteral("check")).toString();
    e.checkBinds = binds_from_json(o.value(QStringLiteral("checkBinds")).toArray());
    e.lookupNumber = o.value(QStringLiteral("lookup")).toString();
    e.lookupKey = o.value(QStringLiteral("lookupKey")).toString();
    if (o.contains(QStringLiteral("heldSince"))) {
        e.earlierInDoubt = true;
        e.heldSince = QDateTime::fromString(o.value(QStringLiteral("heldSince")).toString(), Qt::ISODate);
    } else if (e.key.isEmpty() && !o.value(QStringLiteral("lost")).toArray().isEmpty()) {
        e.earlierInDoubt = true;
    }
    return e;
}

// The entries of the file's bytes, and whether they held anything else (cut
// lines); `ends`, when given, gets the offset just past each entry's line.
QList<Entry> entries_of(const QByteArray &bytes, bool *cutLines = nullptr, QList<qsizetype> *ends = nullptr)
{
    QList<Entry> out;
    if (cutLines)
        *cutLines = false;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(from, end - from).trimmed();
        from = end;
        if (line.isEmpty())
            continue;
        if (std::optional<Entry> e = entry_of(line)) {
            out.append(*e);
            if (ends)
                ends->append(end);
        } else if (cutLines) {
            *cutLines = true;
        }
    }
    return out;
}

// The bytes of the journal's file (none when it is missing or can't be
// read). Only the program's own file: the entries are statements it runs.
QByteArray file_bytes(const QString &file)
{
    QByteArray bytes;
    if (!read_private(file, &bytes))
        bytes.clear();
    return bytes;
}

// How many lines the bytes hold (a line cut by a crash counted with them).
int line_count(const QByteArray &bytes)
{
    int n = 0;
    for (const QByteArray &line : bytes.split('\n'))
        if (!line.trimmed().isEmpty())
            ++n;
    return n;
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

bool remove_file(const QString &file)
{
    if (QFile::exists(file) && !QFile::remove(file))
        return false;
    sync_folder(file);
    return true;
}

// Replaces `file` whole with these bytes (removes it when they hold no line).
bool rewrite_bytes(const QString &file, const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return remove_file(file);
    return replace_private(file, bytes);
}

QByteArray bytes_of(const QList<Entry> &kept, QList<qsizetype> *ends = nullptr)
{
    QByteArray bytes;
    for (const Entry &e : kept) {
        bytes += line_of(object_of(e));
        if (ends)
            ends->append(bytes.size());
    }
    return bytes;
}

// Replaces `file` whole with these entries (removes it when none are left).
bool rewrite(const QString &file, const QList<Entry> &kept)
{
    return rewrite_bytes(file, bytes_of(kept));
}

// Where an earlier version noted the connection its replay wrote on: a note
// left there means that any entry of that time may still be on its way.
QString earlier_writer_note()
{
    return system_path(QStringLiteral("call_journal.writer.json"));
}

// An advisory lock (flock) of a file of the program folder, shared by every
// program that runs on the folder, whoever's user runs it. Closing the file,
// or the process's end, lets it go.
class FolderLock
{
public:
    enum class Got { Taken, Elsewhere, Failed };
    FolderLock() = default;
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Taken within `waitMs` (0: only when free now), or Elsewhere when
    // another holds it all that time.
    Got take(const QString &file, int waitMs, QString *why)
    {
        const QByteArray name = QFile::encodeName(file);
        if (!make_private_folder(QFileInfo(file).absolutePath(), why) || !private_path_usable(file, why))
            return Got::Failed;
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            *why = QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
            return Got::Failed;
        }
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return Got::Taken;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || deadline.hasExpired())
                break;
            QThread::msleep(5);
        }
        const bool elsewhere = errno == EWOULDBLOCK;
        *why = QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fd);
        m_fd = -1;
        return elsewhere ? Got::Elsewhere : Got::Failed;
    }

private:
    int m_fd = -1;
};

// Runs `work` while this thread has the journal's file to itself: within
// this process, and within the folder (the file lock, shared by every
// program on it). Waits `waitMs` at most for both; Elsewhere when another
// held them all that time (with why), and `work` did not run. What runs
// under them is only what must not interleave with another's: a read of
// the file, a few lines appended, a rewrite put in place.
template<typename Work>
FolderLock::Got under_file_lock(int waitMs, QString *why, Work &&work)
{
    const QDeadlineTimer deadline(waitMs);
    if (!g_fileMutex.tryLock(waitMs)) {
        *why = fileLockPath();
        return FolderLock::Got::Elsewhere;
    }
    const auto unlock = qScopeGuard([] { g_fileMutex.unlock(); });
    FolderLock fileLock;
    const FolderLock::Got got = fileLock.take(fileLockPath(), int(deadline.remainingTime()), why);
    if (got == FolderLock::Got::Taken)
        work();
    return got;
}

// ------------------------------------------------ this program's own file

// "call_journal.own-<process>-<random>.jsonl": the process id says whose it
// was to a reader, the random part makes the name this process's alone
// (ids come round again); whether its program still runs is told by its
// lock alone.
const QLatin1String kOwnPrefix("call_journal.own-");
const QLatin1String kOwnSuffix(".jsonl");

QString reason_of(const QString &file, int err)
{
    return QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(err)));
}

// The whole content of the open file `fd`, read from its start.
bool read_fd(int fd, QByteArray *bytes)
{
    bytes->clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes->append(buffer, n);
        at += n;
    }
}

// The bytes up to the end of their last whole line: a line a crash cut off
// while it was written was never told kept, and would join the next line.
QByteArray whole_lines(const QByteArray &bytes)
{
    return bytes.left(bytes.lastIndexOf('\n') + 1);
}

// The file of this process, made at its first need and held locked (flock)
// from just after it is made until the process ends: a lock goes with its
// process, however that ends, and is what tells a replay of any program of
// the folder that the file's program still runs.
struct OwnState
{
    int fd = -1;
    QString path;
    FileIdentity id;
    int lines = 0; // lines written and not yet taken into the journal
};

struct OwnFile
{
    QMutex mutex;
    OwnState s;
};

OwnFile &own_file()
{
    static OwnFile file;
    return file;
}

// Makes a file of this process's own: its descriptor, name and identity
// into `s`.
bool open_own(OwnState &s, QString *why)
{
    const QString folder = QFileInfo(path()).absolutePath();
    if (!make_private_folder(folder, why))
        return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString file =
            QDir(folder).filePath(kOwnPrefix + QString::number(::getpid()) + QLatin1Char('-')
                                  + QString::number(QRandomGenerator::system()->generate64(), 16) + kOwnSuffix);
        const int fd = ::open(QFile::encodeName(file).constData(),
                              O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            *why = reason_of(file, errno);
            return false;
        }
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A replay that met the file empty and unlocked between its making
        // and its lock took it for one left behind and removed it: another.
        const FileIdentity id = identity_of(fd);
        if (!still_names(file, id)) {
            ::close(fd);
            continue;
        }
        sync_folder(file);
        s.fd = fd;
        s.path = file;
        s.id = id;
        return true;
    }
    *why = reason_of(QDir(folder).filePath(kOwnPrefix + QLatin1Char('*')), EEXIST);
    return false;
}

// Appends whole lines to this process's own file (its mutex held), synced
// before it returns; made first when there is none. A file taken away from
// under its name meanwhile (removed, or another put in its place) goes on in
// a new one, with what it held. On a failure nothing of `lines` stays, and
// what was kept stays where it was.
bool write_own_locked(OwnState &s, const QByteArray &lines, QString *why)
{
    QByteArray bytes = lines;
    OwnState next = s;
    if (s.fd >= 0 && !still_names(s.path, s.id)) {
        QByteArray held;
        if (!read_fd(s.fd, &held)) {
            *why = reason_of(s.path, errno);
            return false;
        }
        bytes = whole_lines(held) + lines;
        next.fd = -1;
    }
    if (next.fd < 0 && !open_own(next, why))
        return false;
    const off_t end = ::lseek(next.fd, 0, SEEK_END);
    if (!write_all(next.fd, bytes) || ::fsync(next.fd) != 0) {
        const int err = errno;
        if (next.fd != s.fd) {
            remove_if_still(next.path, next.id);
            ::close(next.fd);
        } else if (end >= 0 && ::ftruncate(next.fd, end) == 0) {
            // No part of a line stays to join the next one.
            ::fsync(next.fd);
        }
        *why = reason_of(next.path, err);
        return false;
    }
    if (s.fd >= 0 && next.fd != s.fd)
        ::close(s.fd);
    next.lines += line_count(lines);
    s = next;
    return true;
}

// The whole lines waiting in this process's own file.
QByteArray own_bytes()
{
    OwnFile &f = own_file();
    const QMutexLocker lock(&f.mutex);
    QByteArray bytes;
    if (f.s.fd < 0 || f.s.lines == 0 || !read_fd(f.s.fd, &bytes))
        return {};
    return whole_lines(bytes);
}

int own_count()
{
    OwnFile &f = own_file();
    const QMutexLocker lock(&f.mutex);
    return f.s.lines;
}

// With the journal's file to itself: appends the lines waiting in this
// process's own file to the journal, in one synced write, and empties the
// own file. False with why when the journal could not be written (they
// stay where they are).
bool take_in_own_locked(QString *why)
{
    OwnFile &f = own_file();
    const QMutexLocker lock(&f.mutex);
    OwnState &s = f.s;
    if (s.fd < 0 || s.lines == 0)
        return true;
    QByteArray bytes;
    if (!read_fd(s.fd, &bytes)) {
        *why = reason_of(s.path, errno);
        return false;
    }
    bytes = whole_lines(bytes);
    if (!bytes.isEmpty() && !append_private(path(), bytes, why))
        return false;
    // In the journal now. An end between the two leaves them in both: each
    // is written once all the same, the second time refused by its key.
    if (::ftruncate(s.fd, 0) != 0 || ::fsync(s.fd) != 0) {
        *why = reason_of(s.path, errno);
        return false;
    }
    s.lines = 0;
    return true;
}

// The own files of other programs of the folder that have ended (ended or
// killed: their lock went with them), each opened and held locked while it
// is open: the caller reads it, or takes it in, and closes it. This
// process's own file and those of programs that still run are left out, as
// are names that are no regular file of this user.
struct LeftFile
{
    int fd = -1;
    QString path;
    FileIdentity id;
};

QList<LeftFile> left_files()
{
    QList<LeftFile> out;
    const QDir folder(QFileInfo(path()).absolutePath());
    QString mine;
    {
        OwnFile &f = own_file();
        const QMutexLocker lock(&f.mutex);
        mine = QFileInfo(f.s.path).fileName();
    }
    const QStringList names = folder.entryList({kOwnPrefix + QLatin1Char('*') + kOwnSuffix},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name == mine)
            continue;
        LeftFile left{-1, folder.filePath(name), {}};
        left.fd = ::open(QFile::encodeName(left.path).constData(),
                         O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (left.fd < 0)
            continue;
        struct stat st {};
        // Its program still runs when its lock is held; and the name is
        // looked at again now that the file is locked: a replay that took
        // it in and removed it meanwhile leaves nothing to take.
        if (::fstat(left.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || ::flock(left.fd, LOCK_EX | LOCK_NB) != 0
            || !still_names(left.path, left.id = identity_of(left.fd))) {
            ::close(left.fd);
            continue;
        }
        out.append(left);
    }
    return out;
}

void close_left(const QList<LeftFile> &files)
{
    for (const LeftFile &f : files)
        ::close(f.fd);
}

// The whole lines that programs of the folder that have ended left in
// their own files.
QByteArray left_bytes()
{
    const QList<LeftFile> files = left_files();
    QByteArray out;
    for (const LeftFile &f : files) {
        QByteArray bytes;
        if (read_fd(f.fd, &bytes))
            out += whole_lines(bytes);
    }
    close_left(files);
    return out;
}

// With the journal's file to itself, and the folder's replay: appends the
// lines that programs of the folder that have ended left in their own
// files to the journal, and removes those files. False with why when the
// journal could not be written (what was not taken in stays).
bool take_in_left_locked(QString *why)
{
    const QList<LeftFile> files = left_files();
    bool ok = true;
    for (const LeftFile &f : files) {
        QByteArray bytes;
        if (!read_fd(f.fd, &bytes)) {
            *why = reason_of(f.path, errno);
            ok = false;
            break;
        }
        bytes = whole_lines(bytes);
        if (!bytes.isEmpty() && !append_private(path(), bytes, why)) {
            ok = false;
            break;
        }
        // In the journal: as for this program's own file, an end before the
        // removal leaves them in both, and each is written once.
        remove_if_still(f.path, f.id);
        sync_folder(f.path);
    }
    close_left(files);
    return ok;
}

std::function<void(QSqlQuery &)> binder(const NamedBinds &binds)
{
    return [binds](QSqlQuery &q) {
        for (const auto &[name, value] : binds)
            q.bindValue(name, value);
    };
}

bool inserts_row(const Entry &e)
{
    return e.sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive);
}

} // namespace

QString newKey()
{
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
}

QString writtenTableSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n"
                          "  KEYID CHAR(32) CHARACTER SET ascii NOT NULL,\n"
                          "  CTIID INT NULL,\n"
                          "  WRITTEN DATETIME NOT NULL,\n"
                          "  PRIMARY KEY (KEYID),\n"
                          "  KEY ix_cti_written_ctiid (CTIID)\n"
                          ") ENGINE=InnoDB")
        .arg(kWrittenTable);
}

namespace {

// `sql` with each of its named values (":name") as a literal of the link
// `db` (escaped_value); empty when a name has no value or a value no
// literal. Quoted texts and names in the statement are left as they are.
QString with_values(const QString &sql, const NamedBinds &binds, const QSqlDatabase &db)
{
    return fill_placeholders(sql, QLatin1Char(':'), [&binds, &db](const QString &name) {
        const auto found =
            std::find_if(binds.cbegin(), binds.cend(), [&name](const auto &b) { return b.first == name; });
        return found == binds.cend() ? QString() : escaped_value(db, found->second);
    });
}

} // namespace

QString rowFoundMark(const QString &value)
{
    return QStringLiteral("(%1 := %2)").arg(kRowFoundVariable, value);
}

Written writeKeyed(const QSqlDatabase &db, const Entry &entry, QSqlError *error, bool *outcomeUnknown,
                   bool *keyHeld)
{
    if (outcomeUnknown)
        *outcomeUnknown = false;
    if (keyHeld)
        *keyHeld = false;
    const bool insertsRow = inserts_row(entry);
    // An update that must find its row: the mark is cleared before it, and
    // a row it found leaves it set; none leaves it NULL, and the key is then
    // inserted a second time, which its unique key refuses: the text ends
    // there and nothing of it is committed.
    const bool needsRow = entry.sql.contains(kRowFoundVariable);
    const int keyAt = 1;
    const int checkAt = needsRow ? (insertsRow ? 5 : 4) : -1;
    // The whole transaction goes in one text, one round trip however far
    // the server is. The key first: a second write of it waits there for
    // the first one's lock, and is refused once that one committed. Then
    // the call row's ID beside its key: its updates find the row by it.
    const auto statements = [&entry, insertsRow, needsRow](const QSqlDatabase &link) -> QStringList {
        const QString key = escaped_value(link, entry.key);
        const QString sql = with_values(entry.sql, entry.binds, link);
        if (key.isEmpty() || sql.isEmpty())
            return {};
        QStringList parts;
        parts << QStringLiteral("START TRANSACTION")
              << QStringLiteral("INSERT INTO %1 (KEYID, WRITTEN) VALUES (%2, NOW())").arg(kWrittenTable, key);
        if (needsRow)
            parts << QStringLiteral("SET %1 = NULL").arg(kRowFoundVariable);
        parts << sql;
        if (insertsRow)
            parts << QStringLiteral("UPDATE %1 SET CTIID = LAST_INSERT_ID() WHERE KEYID = %2").arg(kWrittenTable, key);
        if (needsRow)
            parts << QStringLiteral("INSERT INTO %1 (KEYID, WRITTEN) SELECT %2, NOW() FROM DUAL WHERE %3 IS NULL")
                         .arg(kWrittenTable, key, kRowFoundVariable);
        parts << QStringLiteral("COMMIT");
        return parts;
    };
    QSqlError e;
    bool unknown = false;
    int failedAt = -1;
    bool tableMade = false;
    qint64 sentAt = 0;
    bool ok = false;
    for (;;) {
        sentAt = send_clock().elapsed();
        ok = run_statements(db, statements, StatementKind::Write, &e, &unknown, &failedAt);
        // Refused by the server: nothing of it was committed, and the
        // transaction it began is ended here (the link's end would end it
        // too).
        if (!ok && failedAt >= keyAt) {
            QSqlQuery q(db);
            run_statement(db, q, QStringLiteral("ROLLBACK"), StatementKind::Write);
        }
        // A database made before the table of written keys: made now, as
        // the schema has it, and the write sent again. Looked for by the
        // write itself: making it where it exists would wait for a backup's
        // global read lock (and a cluster would run it in isolation). An
        // account that may not make it is not asked again.
        if (ok || tableMade || failedAt != keyAt || e.nativeErrorCode() != QLatin1String("1146")
            || g_tableRefused)
            break;
        QSqlQuery make(db);
        QSqlError refused;
        if (!run_statement(db, make, writtenTableSql(), StatementKind::Write, {}, &refused)) {
            // No right to make it (on the table, or on the database): asked
            // again only by the next start. A lock wait, a read-only server
            // or the link is tried again by the next write.
            const QString code = refused.nativeErrorCode();
            if (code == QLatin1String("1142") || code == QLatin1String("1044"))
                g_tableRefused = true;
            qWarning("the table of written keys %s could not be made: %s", qPrintable(kWrittenTable),
                     qPrintable(refused.text()));
            break;
        }
        tableMade = true;
    }
    // Past its key: no earlier send of it holds it (any more).
    const bool keyPassed = ok || failedAt > keyAt;
    if (unknown)
        note_lost_send(entry.key, sentAt);
    else if (keyPassed)
        forget_lost_send(entry.key);
    if (ok)
        return Written::Now;
    if (error)
        *error = e;
    if (outcomeUnknown)
        *outcomeUnknown = unknown;
    // The key refused as one there already: by its unique key (1062), or by
    // an engine that reads and writes another server's table (1022, "can't
    // write; duplicate key").
    const bool duplicate =
        e.nativeErrorCode() == QLatin1String("1062") || e.nativeErrorCode() == QLatin1String("1022");
    if (failedAt == keyAt && duplicate) {
        forget_lost_send(entry.key);
        return Written::Already;
    }
    if (failedAt == checkAt && duplicate)
        return Written::NoRow;
    if (failedAt == keyAt && keyHeld)
        *keyHeld = e.nativeErrorCode() == QLatin1String("1205");
    return Written::Failed;
}

QString path()
{
    return system_path(QStringLiteral("call_journal.jsonl"));
}

QString lockPath()
{
    return system_path(QStringLiteral("call_journal.lock"));
}

QString fileLockPath()
{
    return system_path(QStringLiteral("call_journal.file.lock"));
}

QString refusedPath()
{
    return system_path(QStringLiteral("call_journal.refused.jsonl"));
}

QString ownPath()
{
    OwnFile &f = own_file();
    const QMutexLocker lock(&f.mutex);
    return f.s.path;
}

int waitingInOwnFile()
{
    return own_count();
}

QList<Entry> entries()
{
    QByteArray bytes;
    {
        const QMutexLocker lock(&g_fileMutex);
        bytes = file_bytes(path());
    }
    QList<Entry> out = entries_of(bytes);
    out += entries_of(own_bytes());
    out += entries_of(left_bytes());
    return out;
}

bool isEmpty()
{
    const QFileInfo info(path());
    return (!info.exists() || info.size() == 0) && own_count() == 0 && left_bytes().isEmpty();
}

bool append(const Entry &entry, QString *error, bool *inOwnFile)
{
    if (inOwnFile)
        *inOwnFile = false;
    const QByteArray line = line_of(object_of(entry));
    QString why;
    const auto toOwnFile = [&] {
        OwnFile &f = own_file();
        const QMutexLocker lock(&f.mutex);
        return write_own_locked(f.s, line, &why);
    };
    // Behind lines of this program's that wait in its own file, this one
    // goes there at once, without a wait of its own; then they all go to
    // the journal if its lock is free now.
    if (own_count() > 0) {
        QString fileWhy;
        if (!toOwnFile()) {
            if (error)
                *error = why;
            return false;
        }
        under_file_lock(0, &fileWhy, [&] { take_in_own_locked(&fileWhy); });
        if (own_count() > 0) {
            if (inOwnFile)
                *inOwnFile = true;
            if (error)
                *error = fileWhy;
        }
        return true;
    }
    bool written = false;
    switch (under_file_lock(kFileLockWaitMs, &why, [&] { written = append_private(path(), line, &why); })) {
    case FolderLock::Got::Taken:
        if (!written && error)
            *error = why;
        return written;
    case FolderLock::Got::Elsewhere: {
        // Another program of the folder holds the journal's lock: the line
        // goes to this program's own file, on the disk as the journal's
        // are, and reaches the journal from there.
        const QString lockWhy = why;
        if (!toOwnFile()) {
            if (error)
                *error = why;
            return false;
        }
        if (inOwnFile)
            *inOwnFile = true;
        if (error)
            *error = lockWhy;
        return true;
    }
    case FolderLock::Got::Failed:
        break;
    }
    if (error)
        *error = why;
    return false;
}

void keepAtEnd()
{
    QString why;
    if (own_count() > 0)
        under_file_lock(0, &why, [&] { take_in_own_locked(&why); });
    OwnFile &f = own_file();
    const QMutexLocker lock(&f.mutex);
    OwnState &s = f.s;
    if (s.fd < 0)
        return;
    if (s.lines > 0) {
        // On the disk: the next replay of any program of the folder takes
        // them in once this one has ended and its lock has gone.
        qWarning("%d kept calls wait in %s for the journal's lock: the next replay writes them", s.lines,
                 qPrintable(s.path));
        return;
    }
    remove_if_still(s.path, s.id);
    sync_folder(s.path);
    ::close(s.fd);
    s = OwnState();
}

bool setAside(const Entry &entry, const QSqlError &why)
{
    QJsonObject o = object_of(entry);
    o.insert(QStringLiteral("refused"), reasonText(why));
    o.insert(QStringLiteral("code"), why.nativeErrorCode());
    o.insert(QStringLiteral("at"), QDateTime::currentDateTime().toString(Qt::ISODate));
    bool written = false;
    QString error;
    under_file_lock(kFileLockWaitMs, &error,
                    [&] { written = append_private(refusedPath(), line_of(o), &error); });
    return written;
}

QString rowKeyOf(const Entry &entry)
{
    for (const auto &[name, value] : entry.binds)
        if (name == QLatin1String(":rowkey"))
            return value.toString();
    return {};
}

QSet<QString> setAsideKeys()
{
    // Read as it is: lines are only ever added to it, whole.
    QSet<QString> keys;
    for (const Entry &e : entries_of(file_bytes(refusedPath())))
        if (!e.key.isEmpty() && inserts_row(e))
            keys.insert(e.key);
    return keys;
}

QSqlError rowSetAsideError()
{
    return QSqlError(QStringLiteral("이 기록이 바꿀 통화(녹음)의 기록을 데이터베이스가 받지 않아 따로 보관했으므로, "
                                    "이 기록도 그 곁에 따로 보관했습니다."),
                     QString(), QSqlError::UnknownError);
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

namespace {

// How many writes are kept: in the journal (a line cut by a crash counted
// with them), in this program's own file and in those ended programs left.
int kept_count()
{
    QByteArray bytes;
    {
        const QMutexLocker lock(&g_fileMutex);
        bytes = file_bytes(path());
    }
    return line_count(bytes) + own_count() + line_count(left_bytes());
}

QString file_busy_text(const QString &why)
{
    return QStringLiteral("다른 프로그램이 통화 기록 보관 파일을 쓰고 있어 잠시 뒤에 다시 기록합니다.\n%1").arg(why);
}

} // namespace

ReplayResult replay(const QSqlDatabase &db)
{
    const QMutexLocker once(&g_replayMutex);
    ReplayResult result;
    auto failWith = [&result](const QSqlError &error) {
        result.error = reasonText(error);
        result.errorCode = error.nativeErrorCode();
        result.linkLost = is_link_lost(error);
    };
    // One replay of a folder's journal at a time: the entries it wrote
    // leave the file by their keys when it ends. While it runs, the file
    // only grows at its end (appends); nothing else rewrites it.
    FolderLock folderLock;
    QString lockWhy;
    const FolderLock::Got replaying = folderLock.take(lockPath(), 0, &lockWhy);
    const QString elsewhere = QStringLiteral("다른 프로그램이 이 프로그램 폴더에 보관한 통화를 기록하고 있습니다. 그 "
                                             "프로그램이 마치면 남은 통화를 차례대로 기록합니다.");
    if (replaying == FolderLock::Got::Failed
        || (replaying == FolderLock::Got::Elsewhere && own_count() == 0)) {
        result.error = replaying == FolderLock::Got::Failed
                           ? QStringLiteral("보관한 통화를 기록하기 전에 잠글 파일을 쓰지 못했습니다.\n%1").arg(lockWhy)
                           : elsewhere;
        result.remaining = kept_count();
        return result;
    }

    // The calls waiting in this program's own file go to the journal first,
    // behind what it holds, also while another program replays it (which
    // then writes them); the replay takes in those that ended programs of
    // the folder left, and reads the file as it is then. The file lock is
    // held for that alone: the entries are read from the bytes after it is
    // let go.
    QByteArray base;
    bool takenIn = true;
    QString fileWhy;
    if (under_file_lock(kFileLockWaitMs, &lockWhy, [&] {
            takenIn = take_in_own_locked(&fileWhy);
            if (takenIn && replaying == FolderLock::Got::Taken) {
                takenIn = take_in_left_locked(&fileWhy);
                base = file_bytes(path());
            }
        }) != FolderLock::Got::Taken) {
        result.error = file_busy_text(lockWhy);
        result.remaining = kept_count();
        return result;
    }
    if (!takenIn) {
        qWarning("kept calls could not be taken into the journal: %s", qPrintable(fileWhy));
        result.fileError = true;
        result.remaining = kept_count();
        return result;
    }
    if (replaying == FolderLock::Got::Elsewhere) {
        result.error = elsewhere;
        result.remaining = kept_count();
        return result;
    }

    // An entry kept by an earlier version gets its key before any of it
    // goes out again, written into the file first: a write sent now whose
    // answer is lost is refused as a duplicate by the next replay.
    bool cutLines = false;
    QList<qsizetype> ends;
    QList<Entry> kept = entries_of(base, &cutLines, &ends);
    const bool earlierNote = QFileInfo::exists(earlier_writer_note());
    bool changed = cutLines;
    for (Entry &e : kept) {
        if (!e.key.isEmpty())
            continue;
        e.key = newKey();
        e.earlierInDoubt = e.earlierInDoubt || earlierNote;
        if (e.earlierInDoubt && !e.heldSince.isValid())
            e.heldSince = QDateTime::currentDateTimeUtc();
        changed = true;
    }
    // The bytes of the file this replay knows: the lines appended behind
    // them meanwhile stay behind them as they are.
    QByteArray mine = base;
    if (changed) {
        ends.clear();
        mine = bytes_of(kept, &ends);
        bool rewritten = false;
        bool sameStart = true;
        if (under_file_lock(kFileLockWaitMs, &lockWhy, [&] {
                const QByteArray now = file_bytes(path());
                sameStart = now.startsWith(base);
                rewritten = sameStart && rewrite_bytes(path(), mine + now.mid(base.size()));
            }) != FolderLock::Got::Taken) {
            result.error = file_busy_text(lockWhy);
            result.remaining = kept_count();
            return result;
        }
        if (!rewritten) {
            // Changed by someone else than an append: read again next time.
            result.fileError = sameStart;
            if (!sameStart)
                result.error = file_busy_text(path());
            result.remaining = kept_count();
            return result;
        }
    }
    if (earlierNote)
        remove_file(earlier_writer_note());
    if (kept.isEmpty())
        return result;

    // The insert keys of calls set aside: an end or a recording's end of
    // such a call goes aside with it (read when one is met).
    std::optional<QSet<QString>> asideKeys;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype handled = 0;
    for (; handled < kept.size(); ++handled) {
        Entry e = kept.at(handled);
        // An earlier version's write that may still be on its way is given
        // the time a server's or a node's restart takes; after that it is
        // written, as one that may be there twice.
        if (e.earlierInDoubt) {
            const QDateTime until = e.heldSince.addSecs(kEarlierWriteWaitSeconds);
            if (now < until) {
                result.error = QStringLiteral("이전 버전의 프로그램이 보낸 통화 기록이 아직 서버에 닿을 수 있어 "
                                              "%1 까지 기다렸다가 보관한 통화를 차례대로 기록합니다.")
                                   .arg(until.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
                break;
            }
        }
        // The row it changes was refused for good and set aside: an update
        // of it would change nothing, and what it brings (the call's real
        // end) would be lost. It goes aside with its call.
        if (const QString rowKey = rowKeyOf(e); !rowKey.isEmpty()) {
            if (!asideKeys)
                asideKeys = setAsideKeys();
            if (asideKeys->contains(rowKey)) {
                const QSqlError why = rowSetAsideError();
                if (!setAside(e, why)) {
                    failWith(why);
                    break;
                }
                ++result.setAside;
                continue;
            }
        }
        std::optional<LinkedCall> linked;
        if (!e.lookupNumber.isEmpty() || !e.lookupKey.isEmpty()) {
            // The caller is looked up now, as at the call.
            LinkedCall call;
            QString why;
            bool linkLost = false;
            if (!look_member_up(db, e, call, &why, &linkLost)) {
                // The ring's own notice told why the caller was not looked
                // up (a member table gone included): the state line says it.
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
        QSqlError error;
        // An earlier version's entry is looked up by its values, as that
        // version wrote it without a key.
        if (!e.checkSql.isEmpty()) {
            QSqlQuery look(db);
            if (!run_statement(db, look, e.checkSql, StatementKind::Read, binder(e.checkBinds), &error)) {
                failWith(error);
                break;
            }
            if (look.next()) {
                if (linked)
                    result.linked.append(*linked);
                continue;
            }
        }
        bool unknown = false;
        bool keyHeld = false;
        const Written w = writeKeyed(db, e, &error, &unknown, &keyHeld);
        if (w == Written::NoRow) {
            // Its call's row is not in the call log (never written, or
            // deleted since): nothing to change, and nothing to try again.
            ++result.unmatched;
            continue;
        }
        if (w == Written::Now || w == Written::Already) {
            if (w == Written::Now) {
                ++result.written;
                if (e.earlierInDoubt)
                    ++result.mayBeDoubled;
            }
            if (linked)
                result.linked.append(*linked);
            continue;
        }
        // Its answer lost, a lock, a node that lost to another: kept, and
        // its key decides when it is written again.
        if (unknown || is_link_lost(error) || disposition(error) == Disposition::Keep || !setAside(e, error)) {
            failWith(error);
            if (keyHeld) {
                // The server ends that send once it waits for its program
                // longer than the bound every link of the program sets.
                const int query = link_query_timeout(db);
                result.heldKey = e.key;
                result.heldBoundSeconds = idle_write_seconds(query) + lock_wait_seconds(query);
                result.heldSeconds = seconds_since_lost_send(e.key);
                result.error = withDetail(
                    QStringLiteral("먼저 보낸 이 통화의 기록이 데이터베이스 서버에서 아직 끝나지 않았습니다. 연결이 "
                                   "끊긴 기록이면 서버가 %1초 안에 끝냅니다. 그 기록이 끝나면(기록되었든 취소되었든) "
                                   "두 번 기록되지 않게 보관한 통화를 차례대로 기록합니다.")
                        .arg(idle_write_seconds(query)),
                    error);
            }
            break;
        }
        if (inserts_row(e)) {
            if (!asideKeys)
                asideKeys = setAsideKeys();
            asideKeys->insert(e.key);
        }
        ++result.setAside;
    }

    if (result.unmatched > 0)
        qWarning("%d kept updates found no call row to change: not written", result.unmatched);

    // What was handled leaves the file; what was appended meanwhile, by this
    // program or another of the folder, stays behind what is still kept.
    // The rest is made here; under the file lock only the bytes appended
    // since are read and put behind it.
    if (handled == 0) {
        result.remaining = kept_count();
        return result;
    }
    const QByteArray rest = mine.mid(ends.at(handled - 1));
    QSet<QString> done;
    for (qsizetype i = 0; i < handled; ++i)
        done.insert(kept.at(i).key);
    bool rewritten = false;
    int left = 0;
    if (under_file_lock(kFileLockWaitMs, &lockWhy, [&] {
            const QByteArray current = file_bytes(path());
            if (current.startsWith(mine)) {
                const QByteArray now = rest + current.mid(mine.size());
                left = line_count(now);
                rewritten = rewrite_bytes(path(), now);
                return;
            }
            // Rewritten by someone else meanwhile: what was handled leaves
            // it by its key.
            QList<Entry> still;
            for (const Entry &e : entries_of(current))
                if (e.key.isEmpty() || !done.contains(e.key))
                    still.append(e);
            left = int(still.size());
            rewritten = rewrite(path(), still);
        }) != FolderLock::Got::Taken) {
        // Left in the file: written again, each is refused by its key.
        if (result.error.isEmpty())
            result.error = QStringLiteral("다른 프로그램이 통화 기록 보관 파일을 쓰고 있어 잠시 뒤에 다시 "
                                          "정리합니다.\n%1")
                               .arg(lockWhy);
        result.remaining = kept_count();
        return result;
    }
    result.remaining = left + own_count();
    if (!rewritten)
        result.fileError = true;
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
    // Within the end's one bound: what the end waited for before (the
    // folder's server, the statements it ended) leaves the replay less.
    if (g_replay) {
        const qint64 left = program_end_deadline().remainingTime();
        g_replay->stopWithin(int(std::clamp<qint64>(left, 0, kStopAtEndMs)));
    }
    // Calls waiting in this program's own file go to the journal if its
    // lock is free; else they stay there, on the disk, for the next replay.
    call_journal::keepAtEnd();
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
    // How long the first kept call has waited for its own earlier send.
    if (result.heldKey.isEmpty()) {
        m_heldKey.clear();
        told.heldSeconds = 0;
    } else {
        if (result.heldKey != m_heldKey) {
            m_heldKey = result.heldKey;
            m_heldFor.start();
        }
        // From this program's send of it; a send of an earlier run is
        // counted from the first replay that met it.
        told.heldSeconds = result.heldSeconds >= 0 ? result.heldSeconds : int(m_heldFor.elapsed() / 1000);
    }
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
