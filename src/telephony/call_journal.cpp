#include "telephony/call_journal.h"

#include "base/private_file.h"
#include "data/db_link.h"
#include "data/member_summary.h"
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
    return e;
}

// The entries of the file, and whether it held anything else (cut lines).
QList<Entry> read_entries(const QString &file, bool *cutLines = nullptr)
{
    QList<Entry> out;
    if (cutLines)
        *cutLines = false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty())
            continue;
        if (std::optional<Entry> e = entry_of(line))
            out.append(*e);
        else if (cutLines)
            *cutLines = true;
    }
    return out;
}

bool write_all(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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
bool append_line(const QString &file, const QByteArray &line)
{
    return append_private(file, line);
}

// Replaces `file` whole with these entries (removes it when none are left):
// a new owner-only file, synced, renamed over the old one.
bool rewrite(const QString &file, const QList<Entry> &kept)
{
    if (kept.isEmpty()) {
        if (QFile::exists(file) && !QFile::remove(file))
            return false;
        sync_folder(file);
        return true;
    }
    const QString temp = file + QStringLiteral(".new");
    const QByteArray tempName = QFile::encodeName(temp);
    ::unlink(tempName.constData());
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QByteArray bytes;
    for (const Entry &e : kept)
        bytes += line_of(object_of(e));
    bool ok = write_all(fd, bytes) && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempName.constData(), QFile::encodeName(file).constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    sync_folder(file);
    return true;
}

std::function<void(QSqlQuery &)> binder(const NamedBinds &binds)
{
    return [binds](QSqlQuery &q) {
        for (const auto &[name, value] : binds)
            q.bindValue(name, value);
    };
}

QString reason_text(const QSqlError &error)
{
    return error_with_detail(QString(), error);
}

} // namespace

QString path()
{
    return system_path(QStringLiteral("call_journal.jsonl"));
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

bool append(const Entry &entry)
{
    const QMutexLocker lock(&g_fileMutex);
    return append_line(path(), line_of(object_of(entry)));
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
    if (kept.isEmpty() && !cutLines)
        return result;

    qsizetype handled = 0;
    for (; handled < kept.size(); ++handled) {
        Entry e = kept.at(handled);
        QSqlError error;
        if (!e.lookupNumber.isEmpty()) {
            // The caller is looked up now, as at the call.
            MemberSummary summary;
            bool failed = false;
            QString why;
            const std::optional<QStringList> found = find_caller_rows(db, e.lookupNumber, summary, &failed, &why);
            if (failed) {
                result.error = why;
                break;
            }
            if (found)
                CallLog::takeMember(e.binds, summary);
        }
        if (!e.checkSql.isEmpty()) {
            QSqlQuery look(db);
            if (!run_statement(db, look, e.checkSql, StatementKind::Read, binder(e.checkBinds), &error)) {
                result.error = reason_text(error);
                break;
            }
            // It reached the server before its answer was lost: nothing
            // more to write, and not counted again.
            if (look.next())
                continue;
        }
        QSqlQuery q(db);
        if (run_statement(db, q, e.sql, StatementKind::Write, binder(e.binds), &error)) {
            ++result.written;
            continue;
        }
        if (disposition(error) == Disposition::Keep || !setAside(e, error)) {
            result.error = reason_text(error);
            break;
        }
        ++result.setAside;
    }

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

CallJournalReplay *CallJournalReplay::instance()
{
    static QPointer<CallJournalReplay> replay;
    if (!replay)
        replay = new CallJournalReplay(QCoreApplication::instance());
    return replay;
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
    emit finished(result);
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
