#include "telephony/call_log.h"

#include "base/clock.h"
#include "data/db_link.h"
#include "data/member_summary.h"
#include "telephony/call_journal.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QThread>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace quorvic {

namespace {

const QString kTable = QStringLiteral("cti");

// Rows that an older schema left with a NULL APPENDMODE (or USERID) must be
// treated as ordinary rows: a plain "<> 'AUTO'" is never true for NULL.
const QString kNotAuto = QStringLiteral("COALESCE(APPENDMODE, '') <> 'AUTO'");
const QString kChannelPair = QStringLiteral(
    "((CALLERCHANNEL = :ch1 AND CALLEECHANNEL = :ch2) OR (CALLERCHANNEL = :ch2b AND CALLEECHANNEL = :ch1b))");

// A channel pair names a call only while it lasts: the exchange numbers its
// channels anew after a restart, and earlier calls carry the same pairs. The
// open call of a pair is its latest row without an end yet (the end time
// still its start, or none) that started within the longest call.
constexpr qint64 kLongestCallSeconds = 12 * 3600;
const QString kNoEndYet = QStringLiteral("(CETIME IS NULL OR CETIME = '' OR CETIME = CSTIME)");

// The pair's open call among the rows of `rowsOf`, written as the end of one
// statement that updates it: the latest such row, found by the server as it
// updates, so that a write kept while the database could not take it reaches
// the same row when it is made later (after the call's own row, kept before
// it). `since` is bound at the time of the event.
QString open_call_clause(const QString &rowsOf)
{
    return QStringLiteral("WHERE %1\n AND %2\n AND %3\n AND CSTIME >= :since\nORDER BY CSTIME DESC, ID DESC LIMIT 1")
        .arg(rowsOf, kChannelPair, kNoEndYet);
}

const QHash<QString, int> &widths()
{
    static const QHash<QString, int> w = {
        {QStringLiteral("OID"), 20},           {QStringLiteral("USERID"), 22},
        {QStringLiteral("OFFICEID"), 22},      {QStringLiteral("ADDROID"), 20},
        {QStringLiteral("CIDOID"), 20},        {QStringLiteral("SUBAL"), 9},
        {QStringLiteral("GUBUN"), 41},         {QStringLiteral("TELNO"), 19},
        {QStringLiteral("NAME"), 60},          {QStringLiteral("OFFICE"), 84},
        {QStringLiteral("ADDR"), 81},          {QStringLiteral("DOC"), 161},
        {QStringLiteral("CSTIME"), 19},        {QStringLiteral("CETIME"), 19},
        {QStringLiteral("RSTIME"), 19},        {QStringLiteral("RETIME"), 19},
        {QStringLiteral("DDNAME"), 41},        {QStringLiteral("SOSOCK"), 43},
        {QStringLiteral("CALLER"), 21},        {QStringLiteral("CALLEE"), 21},
        {QStringLiteral("CALLERSID"), 70},     {QStringLiteral("CALLEESID"), 70},
        {QStringLiteral("CALLERCHANNEL"), 70}, {QStringLiteral("CALLEECHANNEL"), 70},
        {QStringLiteral("RECFILE"), 102},      {QStringLiteral("TRUNKNUM"), 139},
    };
    return w;
}

QString cut(const QString &column, const QString &value)
{
    const int w = CallLog::columnWidth(column);
    if (w <= 0 || value.size() <= w)
        return value;
    QString v = value.left(w);
    // Never leave half of a surrogate pair behind.
    if (v.size() && v.back().isHighSurrogate())
        v.chop(1);
    return v;
}

// A text of a write that may have to be kept, bound as `name`, cut to the
// column it is stored in or compared with: an insert stores it so, and an
// update finds the row by the value its insert stored. Empty texts are
// stored (and looked for) as '' rather than NULL.
void bind_text(NamedBinds &binds, const QString &name, const QString &column, const QString &value)
{
    QString v = cut(column, value);
    if (v.isNull())
        v = QStringLiteral("");
    binds.append({name, v});
}

// A text for the column of the same name.
void put_text(NamedBinds &binds, const QString &column, const QString &value)
{
    bind_text(binds, QLatin1Char(':') + column, column, value);
}

void bind_pair(NamedBinds &binds, const QString &callerchannel, const QString &calleechannel,
               const QDateTime &now)
{
    const QString caller = QStringLiteral("CALLERCHANNEL");
    const QString callee = QStringLiteral("CALLEECHANNEL");
    bind_text(binds, QStringLiteral(":ch1"), caller, callerchannel);
    bind_text(binds, QStringLiteral(":ch2"), callee, calleechannel);
    bind_text(binds, QStringLiteral(":ch2b"), caller, calleechannel);
    bind_text(binds, QStringLiteral(":ch1b"), callee, callerchannel);
    binds.append({QStringLiteral(":since"), call_time_text(now.addSecs(-kLongestCallSeconds))});
}

// The end of an update of one row inserted earlier: by the row's write key
// when the record has it (the key's row of the written keys names the row),
// else by the row's key column and start, as rows written without a key
// are found.
QString row_clause(NamedBinds &binds, const QString &rowKey, const QString &startColumn, const QString &keyColumn,
                   const QString &key, const QString &start)
{
    if (!rowKey.isEmpty()) {
        binds.append({QStringLiteral(":rowkey"), rowKey});
        return QStringLiteral("WHERE ID = (SELECT CTIID FROM %1 WHERE KEYID = :rowkey)").arg(call_journal::kWrittenTable);
    }
    bind_text(binds, QStringLiteral(":key"), keyColumn, key);
    bind_text(binds, QStringLiteral(":start"), startColumn, start);
    return QStringLiteral("WHERE %1 > '    ' and %2 = :key and %1 = :start").arg(startColumn, keyColumn);
}

int leading_int(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
        ++i;
    bool ok = false;
    const int v = t.left(std::min(i, 9)).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

CallLog::CallLog(const QSqlDatabase &db, const QString &userId, const QString &officeId)
    : m_db(db), m_userId(userId), m_officeId(officeId)
{
}

int CallLog::columnWidth(const QString &column)
{
    return widths().value(column.toUpper(), 0);
}

bool CallLog::connected() const
{
    return link_usable(m_db);
}

CallLog::Result CallLog::writeCallLog(CallRecord &record, int mode, const QDateTime &at)
{
    runDeferredCallStart();
    m_lastError.clear();
    // A link known down still takes the row: it is kept until the link is
    // back. A connection closed on purpose (or none) takes nothing.
    if (!connected() && !link_known_down(m_db))
        return Result::Skipped;

    const QDateTime now = Clock::now();
    call_journal::Entry entry;
    NamedBinds &b = entry.binds;

    if (mode == InsertCall || mode == InsertRecording) {
        QString cidoid;
        if (mode == InsertCall) {
            record.CSTIME = call_time_text(at.isValid() ? at : now);
            record.CETIME = record.CSTIME;
            record.CTIMES = 0;
        } else {
            cidoid = record.CIDOID;
            record.RSTIME = call_time_text(now);
            record.RETIME = record.RSTIME;
            if (record.CSTIME.isEmpty()) {
                record.CSTIME = record.RSTIME;
                record.CETIME = record.RSTIME;
            }
            record.RTIMES = 0;
            record.GUBUN = kStateRecording;
        }
        static const QStringList cols = {
            QStringLiteral("OID"), QStringLiteral("CIDOID"), QStringLiteral("USERID"),
            QStringLiteral("OFFICEID"), QStringLiteral("SUBAL"), QStringLiteral("NAME"),
            QStringLiteral("GUBUN"), QStringLiteral("OFFICE"), QStringLiteral("ADDR"),
            QStringLiteral("AGE"), QStringLiteral("DOC"), QStringLiteral("TELNO"),
            QStringLiteral("DDNAME"), QStringLiteral("ADDROID"), QStringLiteral("CSTIME"),
            QStringLiteral("CETIME"), QStringLiteral("CTIMES"), QStringLiteral("RSTIME"),
            QStringLiteral("RETIME"), QStringLiteral("RTIMES"), QStringLiteral("RFSIZE"),
            QStringLiteral("CALLER"), QStringLiteral("CALLEE"), QStringLiteral("TRUNKNUM"),
            QStringLiteral("CALLERSID"), QStringLiteral("CALLEESID"), QStringLiteral("CALLERCHANNEL"),
            QStringLiteral("CALLEECHANNEL"), QStringLiteral("RECFILE"), QStringLiteral("SOSOCK"),
        };
        entry.sql = QStringLiteral("INSERT INTO %1 (%2)\nVALUES (:%3)")
                        .arg(kTable, cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :")));
        put_text(b, QStringLiteral("OID"), record.OID);
        put_text(b, QStringLiteral("CIDOID"), cidoid);
        put_text(b, QStringLiteral("USERID"), m_userId);
        put_text(b, QStringLiteral("OFFICEID"), m_officeId);
        put_text(b, QStringLiteral("SUBAL"), record.SUBAL);
        put_text(b, QStringLiteral("NAME"), record.NAME);
        put_text(b, QStringLiteral("GUBUN"), record.GUBUN);
        put_text(b, QStringLiteral("OFFICE"), record.OFFICE);
        put_text(b, QStringLiteral("ADDR"), record.ADDR);
        b.append({QStringLiteral(":AGE"), leading_int(record.AGE)});
        put_text(b, QStringLiteral("DOC"), record.DOC);
        put_text(b, QStringLiteral("TELNO"), record.TELNO.trimmed());
        put_text(b, QStringLiteral("DDNAME"), record.DDNAME);
        put_text(b, QStringLiteral("ADDROID"), record.ADDROID);
        put_text(b, QStringLiteral("CSTIME"), record.CSTIME);
        put_text(b, QStringLiteral("CETIME"), record.CETIME);
        b.append({QStringLiteral(":CTIMES"), record.CTIMES});
        put_text(b, QStringLiteral("RSTIME"), record.RSTIME);
        put_text(b, QStringLiteral("RETIME"), record.RETIME);
        b.append({QStringLiteral(":RTIMES"), record.RTIMES});
        b.append({QStringLiteral(":RFSIZE"), QString::number(record.RFSIZE)});
        put_text(b, QStringLiteral("CALLER"), record.CALLER);
        put_text(b, QStringLiteral("CALLEE"),
                 record.CALLEE.trimmed() != record.TELNO.trimmed() ? record.CALLEE : record.CALLER);
        put_text(b, QStringLiteral("TRUNKNUM"), record.TRUNKNUM);
        put_text(b, QStringLiteral("CALLERSID"), record.CALLERSID);
        put_text(b, QStringLiteral("CALLEESID"), record.CALLEESID);
        put_text(b, QStringLiteral("CALLERCHANNEL"), record.CALLERCHANNEL);
        put_text(b, QStringLiteral("CALLEECHANNEL"), record.CALLEECHANNEL);
        put_text(b, QStringLiteral("RECFILE"), record.RECFILE);
        put_text(b, QStringLiteral("SOSOCK"), record.SOSOCK);
    } else if (mode == CloseCall) {
        if (record.OID.isEmpty() || record.CSTIME.isEmpty())
            return Result::Skipped;
        record.CETIME = call_time_text(now);
        record.CTIMES = whole_seconds_between(record.CSTIME, now);
        entry.sql = QStringLiteral("UPDATE %1 SET CETIME = %2, CTIMES = :CTIMES\n")
                        .arg(kTable, call_journal::rowFoundMark(QStringLiteral(":CETIME")));
        put_text(b, QStringLiteral("CETIME"), record.CETIME);
        b.append({QStringLiteral(":CTIMES"), record.CTIMES});
        entry.sql += row_clause(b, record.rowKey, QStringLiteral("CSTIME"), QStringLiteral("OID"), record.OID,
                                record.CSTIME);
    } else if (mode == CloseRecording) {
        if (record.RSTIME.isEmpty())
            return Result::Skipped;
        record.CETIME = call_time_text(now);
        record.CTIMES = whole_seconds_between(record.CSTIME, now);
        record.RETIME = record.CETIME;
        record.RTIMES = whole_seconds_between(record.RSTIME, now);
        record.GUBUN = kStateRecording;
        entry.sql = QStringLiteral(
                        "UPDATE %1 SET ADDROID = %2, NAME = :NAME, OFFICE = :OFFICE, SUBAL = :SUBAL,"
                        " GUBUN = :GUBUN, TELNO = :TELNO, CETIME = :CETIME, CTIMES = :CTIMES,"
                        " RETIME = :RETIME, RTIMES = :RTIMES, RFSIZE = :RFSIZE, RECFILE = :RECFILE\n")
                        .arg(kTable, call_journal::rowFoundMark(QStringLiteral(":ADDROID")));
        put_text(b, QStringLiteral("ADDROID"), record.ADDROID);
        put_text(b, QStringLiteral("NAME"), record.NAME);
        put_text(b, QStringLiteral("OFFICE"), record.OFFICE);
        put_text(b, QStringLiteral("SUBAL"), record.SUBAL);
        put_text(b, QStringLiteral("GUBUN"), record.GUBUN);
        put_text(b, QStringLiteral("TELNO"), record.TELNO);
        put_text(b, QStringLiteral("CETIME"), record.CETIME);
        b.append({QStringLiteral(":CTIMES"), record.CTIMES});
        put_text(b, QStringLiteral("RETIME"), record.RETIME);
        b.append({QStringLiteral(":RTIMES"), record.RTIMES});
        b.append({QStringLiteral(":RFSIZE"), QString::number(record.RFSIZE)});
        put_text(b, QStringLiteral("RECFILE"), record.RECFILE);
        entry.sql += row_clause(b, record.recordingRowKey, QStringLiteral("RSTIME"), QStringLiteral("CIDOID"),
                                record.CIDOID, record.RSTIME);
    } else {
        return Result::Skipped;
    }

    // A caller who could not be looked up is looked up when the row is
    // written: the row waits in the journal for the replay that does so.
    if (record.callerNotLookedUp && mode != CloseCall) {
        entry.lookupNumber = record.TELNO.trimmed();
        entry.lookupKey = record.ADDROID;
    }
    entry.key = call_journal::newKey();
    const Result r = writeOrKeep(entry);
    // A row set aside keeps its key too: its end then goes aside with it.
    if (r != Result::Skipped) {
        if (mode == InsertCall)
            record.rowKey = entry.key;
        else if (mode == InsertRecording)
            record.recordingRowKey = entry.key;
    }
    return r;
}

namespace {

std::function<void()> &deferred_call_start()
{
    static std::function<void()> steps;
    return steps;
}

bool on_window_thread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void CallLog::deferCallStart(std::function<void()> steps)
{
    // One ring's at a time, in the order the rings came.
    runDeferredCallStart();
    deferred_call_start() = std::move(steps);
}

bool CallLog::runDeferredCallStart()
{
    if (!on_window_thread() || !deferred_call_start())
        return false;
    // Taken first: the steps write the call log themselves.
    const std::function<void()> steps = std::exchange(deferred_call_start(), nullptr);
    steps();
    return true;
}

bool CallLog::callStartDeferred()
{
    return on_window_thread() && bool(deferred_call_start());
}

QString kept_call_text(const QSqlError &error)
{
    const QString head =
        is_link_lost(error)
            ? QStringLiteral("데이터베이스에 연결할 수 없어 통화를 보관해 두었습니다. 연결이 돌아오면 통화 목록에 "
                             "기록합니다.")
            : QStringLiteral("데이터베이스가 통화 기록을 지금 받지 않아 통화를 보관해 두었습니다. 받을 수 있게 되면 "
                             "차례대로 통화 목록에 기록합니다.");
    return head + QLatin1Char('\n') + call_journal::reasonText(error);
}

QString kept_behind_text()
{
    return QStringLiteral("먼저 보관한 통화가 아직 통화 목록에 기록되지 않아 이 통화도 그 뒤에 보관해 두었습니다. "
                          "차례대로 통화 목록에 기록합니다.");
}

QString kept_for_lookup_text()
{
    return QStringLiteral("발신자를 찾아볼 수 없어 통화를 보관해 두었습니다. 고객 정보를 읽을 수 있게 되면 발신자를 "
                          "찾아 통화 목록에 기록합니다.");
}

CallLog::Result CallLog::writeOrKeep(const call_journal::Entry &entry)
{
    runDeferredCallStart();
    m_lastError.clear();
    if (!connected() && !link_known_down(m_db))
        return Result::Skipped;
    // Rows kept earlier go first: the call log is written in the order the
    // calls came, so a new row waits behind them while they are kept or
    // being written.
    if (!call_journal::isEmpty() || CallJournalReplay::instance()->busy())
        return keep(entry, kept_behind_text(),
                    QStringLiteral("먼저 보관한 통화가 아직 통화 목록에 기록되지 않았습니다."));
    if (!entry.lookupNumber.isEmpty())
        return keep(entry, kept_for_lookup_text(), QStringLiteral("발신자를 찾아볼 수 없습니다."));
    // The end of a row the server refused for good goes aside with it: run,
    // it would change no row, and the call's real end would be lost.
    if (const QString rowKey = call_journal::rowKeyOf(entry);
        !rowKey.isEmpty() && call_journal::setAsideKeys().contains(rowKey))
        return setAside(entry, call_journal::rowSetAsideError());

    // A link lost since the last call (a restarted server) is made again
    // and the row written on it, under its key: should its answer be lost,
    // the replay writes it again and the server refuses it if it landed.
    call_journal::Entry keyed = entry;
    if (keyed.key.isEmpty())
        keyed.key = call_journal::newKey();
    QSqlError e;
    bool unknown = false;
    switch (call_journal::writeKeyed(m_db, keyed, &e, &unknown)) {
    case call_journal::Written::Now:
    case call_journal::Written::Already:
        return Result::Written;
    case call_journal::Written::NoRow:
        m_lastError = QStringLiteral("통화 목록에 이 통화의 기록이 없어 바꾸지 않았습니다.");
        qWarning("call log update: no row to change");
        return Result::Skipped;
    case call_journal::Written::Failed:
        break;
    }
    if (unknown || call_journal::disposition(e) == call_journal::Disposition::Keep)
        return keep(keyed, kept_call_text(e), call_journal::reasonText(e));
    // The server refuses this very row: it is set aside, never lost.
    return setAside(keyed, e);
}

CallLog::Result CallLog::setAside(const call_journal::Entry &entry, const QSqlError &why)
{
    const bool aside = call_journal::setAside(entry, why);
    m_lastError = call_journal::withDetail(
        aside ? QStringLiteral("데이터베이스가 통화 기록을 받지 않아 %1 에 따로 보관했습니다.").arg(call_journal::refusedPath())
              : QStringLiteral("데이터베이스가 통화 기록을 받지 않았고, 따로 보관할 파일 %1 에도 쓰지 못했습니다.")
                    .arg(call_journal::refusedPath()),
        why);
    return Result::Failed;
}

CallLog::Result CallLog::keep(const call_journal::Entry &entry, const QString &text, const QString &why)
{
    call_journal::Entry kept = entry;
    if (kept.key.isEmpty())
        kept.key = call_journal::newKey();
    QString fileWhy;
    bool inOwnFile = false;
    if (!call_journal::append(kept, &fileWhy, &inOwnFile)) {
        // (the file's reason names the file)
        m_lastError = QStringLiteral("통화 기록을 보관할 파일에 쓰지 못해 이 통화를 통화 목록에 남기지 못했습니다.\n%1\n%2")
                          .arg(fileWhy.isEmpty() ? call_journal::path() : fileWhy, why);
        return Result::Failed;
    }
    m_lastError = text;
    if (inOwnFile)
        m_lastError += QStringLiteral("\n다른 프로그램이 통화 기록 보관 파일(%1)을 잠그고 있어 이 통화는 이 프로그램의 "
                                      "보관 파일(%2)에 보관해 두었습니다. 잠금이 풀리면 통화 기록 보관 파일로 옮겨 "
                                      "차례대로 기록합니다.")
                           .arg(call_journal::path(), call_journal::ownPath());
    CallJournalReplay::instance()->request(link_params(m_db));
    return Result::Kept;
}

int CallLog::writeKept()
{
    const call_journal::ReplayResult r = call_journal::replay(m_db);
    return r.fileError ? -1 : r.written;
}

void CallLog::takeMember(NamedBinds &binds, const MemberSummary &summary)
{
    CallRecord member;
    take_member_summary(member, summary);
    const QHash<QString, QString> values = {
        {QStringLiteral(":ADDROID"), member.ADDROID}, {QStringLiteral(":NAME"), member.NAME},
        {QStringLiteral(":OFFICE"), member.OFFICE},   {QStringLiteral(":DDNAME"), member.DDNAME},
        {QStringLiteral(":SOSOCK"), member.SOSOCK},   {QStringLiteral(":ADDR"), member.ADDR},
    };
    for (auto &[name, value] : binds) {
        if (name == QLatin1String(":AGE"))
            value = leading_int(member.AGE);
        else if (const auto it = values.constFind(name); it != values.constEnd())
            value = cut(name.mid(1), *it);
    }
}

bool CallLog::updateCallStatus(const QString &oid, const QString &cidoid, const QString &gubun)
{
    // Extension-call rows may carry an empty OID; an empty key matches nothing.
    if (oid.isEmpty())
        return false;
    call_journal::Entry e;
    e.sql = QStringLiteral("UPDATE %1\nSET GUBUN = %2\nWHERE OID = :oid AND CIDOID = :cidoid")
                .arg(kTable, call_journal::rowFoundMark(QStringLiteral(":g")));
    bind_text(e.binds, QStringLiteral(":g"), QStringLiteral("GUBUN"), gubun);
    bind_text(e.binds, QStringLiteral(":oid"), QStringLiteral("OID"), oid);
    // A call row's CIDOID is '' (never NULL): an empty key is bound as that
    // text, which a null text would not match.
    bind_text(e.binds, QStringLiteral(":cidoid"), QStringLiteral("CIDOID"), cidoid);
    const Result r = writeOrKeep(e);
    return r == Result::Written || r == Result::Kept;
}

CallLog::Result CallLog::setStatusByCallersid(const QString &callersid, const QString &gubun)
{
    // Rows of other devices carry no call id: an empty one would match them all.
    if (callersid.isEmpty())
        return Result::Skipped;
    call_journal::Entry e;
    e.sql = QStringLiteral("UPDATE %1\nSET GUBUN = %2 WHERE CALLERSID = :sid")
                .arg(kTable, call_journal::rowFoundMark(QStringLiteral(":g")));
    bind_text(e.binds, QStringLiteral(":g"), QStringLiteral("GUBUN"), gubun);
    bind_text(e.binds, QStringLiteral(":sid"), QStringLiteral("CALLERSID"), callersid);
    return writeOrKeep(e);
}

CallLog::Result CallLog::setRecordingFile(const QString &callersid, const QString &channel, const QString &path)
{
    if (callersid.isEmpty() || path.isEmpty())
        return Result::Skipped;
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    call_journal::Entry e;
    e.sql = QStringLiteral("UPDATE %1 SET RECFILE = %3\nWHERE %2 AND\n"
                           " ((CALLERSID = :sid AND CALLERCHANNEL = :ch)\n"
                           " OR (CALLEESID = :sid2 AND CALLEECHANNEL = :ch2))")
                .arg(kTable, kNotAuto, call_journal::rowFoundMark(QStringLiteral(":f")));
    bind_text(e.binds, QStringLiteral(":f"), QStringLiteral("RECFILE"), path.mid(sep + 1));
    bind_text(e.binds, QStringLiteral(":sid"), QStringLiteral("CALLERSID"), callersid);
    bind_text(e.binds, QStringLiteral(":ch"), QStringLiteral("CALLERCHANNEL"), channel);
    bind_text(e.binds, QStringLiteral(":sid2"), QStringLiteral("CALLEESID"), callersid);
    bind_text(e.binds, QStringLiteral(":ch2"), QStringLiteral("CALLEECHANNEL"), channel);
    return writeOrKeep(e);
}

CallLog::Result CallLog::updateStatusByChannel(const QString &callerchannel, const QString &calleechannel,
                                               const QString &gubun)
{
    if (callerchannel.isEmpty() && calleechannel.isEmpty())
        return Result::Skipped;
    call_journal::Entry e;
    e.sql = QStringLiteral("UPDATE %1\nSET GUBUN = %3\n%2")
                .arg(kTable, open_call_clause(QStringLiteral("COALESCE(USERID, '') != 'together'")),
                     call_journal::rowFoundMark(QStringLiteral(":g")));
    bind_text(e.binds, QStringLiteral(":g"), QStringLiteral("GUBUN"), gubun);
    bind_pair(e.binds, callerchannel, calleechannel, Clock::now());
    return writeOrKeep(e);
}

CallLog::Result CallLog::closeCallByChannel(const QString &callerchannel, const QString &calleechannel)
{
    if (callerchannel.isEmpty() && calleechannel.isEmpty())
        return Result::Skipped;
    const QDateTime now = Clock::now();
    const QString end = call_time_text(now);
    call_journal::Entry e;
    // The length is counted by the server from the row's own start. IGNORE:
    // a start that is no time gives a length of 0 rather than a refused
    // close, as it always did.
    e.sql = QStringLiteral("UPDATE IGNORE %1\nSET CETIME = %3, CTIMES = COALESCE(TIMESTAMPDIFF(SECOND, CSTIME, "
                           ":e2), 0)\n%2")
                .arg(kTable, open_call_clause(kNotAuto), call_journal::rowFoundMark(QStringLiteral(":e")));
    bind_text(e.binds, QStringLiteral(":e"), QStringLiteral("CETIME"), end);
    e.binds.append({QStringLiteral(":e2"), end});
    bind_pair(e.binds, callerchannel, calleechannel, now);
    return writeOrKeep(e);
}

CallLog::Result CallLog::backfillCallLogMember(const QString &addroid, const QString &name, const QString &office,
                                               const QStringList &numbers, int age, int autorun)
{
    if (autorun != 1 || addroid.isEmpty())
        return Result::Skipped;
    QStringList terms;
    call_journal::Entry link;
    bind_text(link.binds, QStringLiteral(":a"), QStringLiteral("ADDROID"), addroid);
    bind_text(link.binds, QStringLiteral(":n"), QStringLiteral("NAME"), name);
    bind_text(link.binds, QStringLiteral(":o"), QStringLiteral("OFFICE"), office);
    for (int i = 0; i < numbers.size() && i < 5; ++i) {
        if (numbers.at(i).size() > 7) {
            const QString p = QStringLiteral(":p%1").arg(terms.size());
            terms << QStringLiteral(" TELNO LIKE %1 ").arg(p);
            link.binds.append({p, QString(QLatin1Char('%') + numbers.at(i).trimmed() + QLatin1Char('%'))});
        }
    }
    if (terms.isEmpty())
        return Result::Skipped;
    link.sql = QStringLiteral("UPDATE %1\nSET ADDROID = :a, NAME = :n, OFFICE = :o\n"
                              "WHERE ( ADDROID = '' OR ADDROID is NULL ) AND (%2)")
                   .arg(kTable, terms.join(QStringLiteral(" OR ")));
    const Result linked = writeOrKeep(link);
    if (linked == Result::Skipped)
        return linked;
    const QString linkError = m_lastError;
    call_journal::Entry ages;
    ages.sql = QStringLiteral("UPDATE %1\nSET AGE = :age\nWHERE ADDROID = :a").arg(kTable);
    ages.binds = {{QStringLiteral(":age"), age}};
    bind_text(ages.binds, QStringLiteral(":a"), QStringLiteral("ADDROID"), addroid);
    const Result aged = writeOrKeep(ages);
    // The first that was not written says why.
    if (linked != Result::Written) {
        m_lastError = linkError;
        return linked;
    }
    return aged;
}

int CallLog::refreshCallLogRow(const QString &oid, CallLogSnapshot &snapshot)
{
    runDeferredCallStart();
    snapshot = CallLogSnapshot();
    QSqlQuery q(m_db);
    if (!run_statement(m_db, q,
                       QStringLiteral("SELECT SUBAL, GUBUN, CSTIME, CETIME, RSTIME, RETIME, RFSIZE, RECFILE\n"
                                      "FROM %1 WHERE OID = :oid")
                           .arg(kTable),
                       StatementKind::Read, [&](QSqlQuery &b) { b.bindValue(QStringLiteral(":oid"), oid); })
        || !q.next())
        return 0;
    snapshot.SUBAL = q.value(0).toString();
    snapshot.GUBUN = q.value(1).toString();
    snapshot.CSTIME = q.value(2).toString();
    snapshot.CETIME = q.value(3).toString();
    snapshot.RSTIME = q.value(4).toString();
    snapshot.RETIME = q.value(5).toString();
    snapshot.RFSIZE = q.value(6).toFloat();
    snapshot.RECFILE = q.value(7).toString();
    return 1;
}

} // namespace quorvic
