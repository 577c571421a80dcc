#include "telephony/call_journal.h"

#include "base/private_file.h"
#include "data/db_link.h"
#include "data/member_summary.h"
#include "data/server_connections.h"
#include "platform/program_folder.h"
#include "telephony/call_log.h"
#include "telephony/incoming_call.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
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

QJsonArray connections_to_json(const QList<ServerConnection> &connections)
{
    QJsonArray out;
    for (const ServerConnection &c : connections)
        out.append(QJsonArray{double(c.id), double(c.serverStart)});
    return out;
}

QList<ServerConnection> connections_from_json(const QJsonArray &array)
{
    QList<ServerConnection> out;
    for (const QJsonValue &v : array) {
        const QJsonArray pair = v.toArray();
        if (pair.size() == 2 && pair.at(0).toDouble() > 0)
            out.append({qint64(pair.at(0).toDouble()), qint64(pair.at(1).toDouble())});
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
    if (!e.lostConnections.isEmpty())
        o.insert(QStringLiteral("lost"), connections_to_json(e.lostConnections));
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
    e.lostConnections = connections_from_json(o.value(QStringLiteral("lost")).toArray());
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

// The connection noted by a replay that may have left a write in doubt;
// nullopt when none is noted. The note is replaced whole (renamed over), so
// a text that names no connection was never one. A file that exists but
// can't be opened may name one: *unreadable is set, and the replay then
// writes nothing.
std::optional<ServerConnection> noted_writer(bool *unreadable)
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
    const qint64 id = qint64(o.value(QStringLiteral("id")).toDouble());
    if (id <= 0)
        return std::nullopt; // written half (never renamed over): nothing noted
    return ServerConnection{id, qint64(o.value(QStringLiteral("serverStart")).toDouble())};
}

bool note_writer(const ServerConnection &c)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), double(c.id));
    o.insert(QStringLiteral("serverStart"), double(c.serverStart));
    return replace_file(writerPath(), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::function<void(QSqlQuery &)> binder(const NamedBinds &binds)
{
    return [binds](QSqlQuery &q) {
        for (const auto &[name, value] : binds)
            q.bindValue(name, value);
    };
}

// The program's words for a refusal of a call row; the server's text is the
// detail.
QString reason_text(const QSqlError &error)
{
    QString head;
    if (database_error_text(error).isEmpty() && error.isValid()) {
        switch (error.nativeErrorCode().toInt()) {
        case 1644: // a trigger's or procedure's SIGNAL
            head = QStringLiteral("데이터베이스 서버의 트리거(규칙)가 통화 기록을 거절했습니다.");
            break;
        case 1267: // a mix of collations
        case 1270:
            head = QStringLiteral("데이터베이스 서버의 문자 설정(콜레이션)이 맞지 않아 통화 기록을 받지 않았습니다.");
            break;
        case 1142: // no right on the table
        case 1143:
        case 1044:
            head = QStringLiteral("프로그램 계정에 통화 기록이나 회원 자료를 쓰고 읽을 권한이 없습니다.");
            break;
        case 1146: // no such table
            head = QStringLiteral("데이터베이스에 통화 기록이나 회원 자료 테이블이 없습니다.");
            break;
        default:
            break;
        }
    }
    return error_with_detail(head, error);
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
    o.insert(QStringLiteral("refused"), reason_text(why));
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
    case 1146: // a table missing (being restored)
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

ReplayResult replay(const QSqlDatabase &db)
{
    const QMutexLocker once(&g_replayMutex);
    ReplayResult result;
    bool cutLines = false;
    QList<Entry> kept;
    {
        const QMutexLocker lock(&g_fileMutex);
        kept = read_entries(path(), &cutLines);
    }
    bool unreadable = false;
    const std::optional<ServerConnection> writer = noted_writer(&unreadable);
    auto failWith = [&result](const QSqlError &error) {
        result.error = reason_text(error);
        result.errorCode = error.nativeErrorCode();
        result.linkLost = is_link_lost(error);
    };
    if (kept.isEmpty() && !cutLines) {
        // Nothing is kept: no write of an earlier replay is in doubt.
        if (writer || unreadable)
            remove_file(writerPath());
        return result;
    }

    // What an earlier replay (perhaps of a program that died) or the
    // window's link sent and never heard the answer of is made final first:
    // its connection ended on the server and seen gone. Only then does a
    // look at the rows tell whether it landed, and nothing it sent can land
    // after the rows written now.
    QList<ServerConnection> lost;
    if (writer)
        lost.append(*writer);
    for (const Entry &e : std::as_const(kept))
        lost.append(e.lostConnections);
    QSqlError error;
    if (unreadable) {
        result.error = QStringLiteral("통화 기록 보관 파일 %1 을(를) 읽지 못했습니다.").arg(writerPath());
        result.remaining = int(kept.size());
        return result;
    }
    if (!end_server_connections(db, lost, 1000 * link_query_timeout(db), &error)) {
        failWith(error);
        result.remaining = int(kept.size());
        return result;
    }

    // The connection this replay writes on, noted before its first write.
    ServerConnection noted;
    if (writer)
        noted = *writer;
    bool inDoubt = false;
    auto noteOwn = [&db, &noted]() {
        const ServerConnection own = own_server_connection(db);
        if (own.id <= 0)
            return false;
        if (own.id == noted.id && own.serverStart == noted.serverStart)
            return true;
        if (!note_writer(own))
            return false;
        noted = own;
        return true;
    };

    qsizetype handled = 0;
    for (; handled < kept.size(); ++handled) {
        Entry e = kept.at(handled);
        std::optional<LinkedCall> linked;
        if (!e.lookupNumber.isEmpty()) {
            // The caller is looked up now, as at the call.
            MemberSummary summary;
            bool failed = false;
            bool linkLost = false;
            QString why;
            const std::optional<QStringList> found =
                find_caller_rows(db, e.lookupNumber, summary, &failed, &why, &linkLost);
            if (failed) {
                result.error = why;
                result.linkLost = linkLost;
                break;
            }
            if (found)
                CallLog::takeMember(e.binds, summary);
            LinkedCall call;
            for (const auto &[name, value] : std::as_const(e.binds))
                if (name == QLatin1String(":OID"))
                    call.oid = value.toString();
            call.number = e.lookupNumber;
            call.found = found.has_value();
            if (found)
                call.summary = summary;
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
        // A link the server closed meanwhile is made again before the
        // connection is noted: the write goes on the new one.
        if (link_closed_by_server(db)) {
            QSqlQuery probe(db);
            run_statement(db, probe, QStringLiteral("SELECT 1"), StatementKind::Read);
        }
        if (!noteOwn()) {
            result.error = QStringLiteral("통화 기록 보관 파일 %1 을(를) 쓰지 못했습니다.").arg(writerPath());
            break;
        }
        QSqlQuery q(db);
        bool unknown = false;
        if (run_statement(db, q, e.sql, StatementKind::Write, binder(e.binds), &error, &unknown)) {
            ++result.written;
            if (linked)
                result.linked.append(*linked);
            continue;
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
    // Every write of this replay was answered: none can land later.
    if (!inDoubt && noted.id > 0)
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
    if (g_replay)
        g_replay->stop();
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
                result.error = error_with_detail(QString(), db.lastError());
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
    m_retry->stop();
    m_again = false;
    ++m_run;
    if (!m_thread)
        return;
    if (m_link)
        m_link->stop(QSqlDatabase());
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_link.reset();
}

} // namespace quorvic
