#include "telephony/call_log.h"

#include "base/clock.h"
#include "data/db_link.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <optional>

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

struct OpenCall
{
    qint64 id = 0;
    QString start;
};

// The open call of a channel pair (either order) among the rows of
// `rowsOf`; nullopt when there is none or it could not be read.
std::optional<OpenCall> open_call_by_channel(const QSqlDatabase &db, const QString &rowsOf,
                                             const QString &callerchannel, const QString &calleechannel)
{
    QSqlQuery q(db);
    const QString sql = QStringLiteral("SELECT ID, CSTIME FROM %1\nWHERE %2\n AND %3\n AND %4\n"
                                       " AND CSTIME >= :since\nORDER BY CSTIME DESC, ID DESC LIMIT 1")
                            .arg(kTable, rowsOf, kChannelPair, kNoEndYet);
    const QString since = call_time_text(Clock::now().addSecs(-kLongestCallSeconds));
    if (!run_statement(db, q, sql, StatementKind::Read,
                       [&](QSqlQuery &b) {
                           b.bindValue(QStringLiteral(":ch1"), callerchannel);
                           b.bindValue(QStringLiteral(":ch2"), calleechannel);
                           b.bindValue(QStringLiteral(":ch2b"), calleechannel);
                           b.bindValue(QStringLiteral(":ch1b"), callerchannel);
                           b.bindValue(QStringLiteral(":since"), since);
                       })
        || !q.next())
        return std::nullopt;
    return OpenCall{q.value(0).toLongLong(), q.value(1).toString()};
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

void bind_text(QSqlQuery &q, const QString &column, const QString &value)
{
    // Empty texts are stored as '' rather than NULL.
    QString v = cut(column, value);
    if (v.isNull())
        v = QStringLiteral("");
    q.bindValue(QLatin1Char(':') + column, v);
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

CallLog::Result CallLog::writeCallLog(CallRecord &record, int mode)
{
    m_lastError.clear();
    if (!connected())
        return Result::Skipped;

    const QDateTime now = Clock::now();
    QString sql;
    std::function<void(QSqlQuery &)> bind;

    if (mode == InsertCall || mode == InsertRecording) {
        QString cidoid;
        if (mode == InsertCall) {
            record.CSTIME = call_time_text(now);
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
        sql = QStringLiteral("INSERT INTO %1 (%2)\nVALUES (:%3)")
                  .arg(kTable, cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :")));
        bind = [this, &record, cidoid](QSqlQuery &q) {
            bind_text(q, QStringLiteral("OID"), record.OID);
            bind_text(q, QStringLiteral("CIDOID"), cidoid);
            bind_text(q, QStringLiteral("USERID"), m_userId);
            bind_text(q, QStringLiteral("OFFICEID"), m_officeId);
            bind_text(q, QStringLiteral("SUBAL"), record.SUBAL);
            bind_text(q, QStringLiteral("NAME"), record.NAME);
            bind_text(q, QStringLiteral("GUBUN"), record.GUBUN);
            bind_text(q, QStringLiteral("OFFICE"), record.OFFICE);
            bind_text(q, QStringLiteral("ADDR"), record.ADDR);
            q.bindValue(QStringLiteral(":AGE"), leading_int(record.AGE));
            bind_text(q, QStringLiteral("DOC"), record.DOC);
            bind_text(q, QStringLiteral("TELNO"), record.TELNO.trimmed());
            bind_text(q, QStringLiteral("DDNAME"), record.DDNAME);
            bind_text(q, QStringLiteral("ADDROID"), record.ADDROID);
            bind_text(q, QStringLiteral("CSTIME"), record.CSTIME);
            bind_text(q, QStringLiteral("CETIME"), record.CETIME);
            q.bindValue(QStringLiteral(":CTIMES"), record.CTIMES);
            bind_text(q, QStringLiteral("RSTIME"), record.RSTIME);
            bind_text(q, QStringLiteral("RETIME"), record.RETIME);
            q.bindValue(QStringLiteral(":RTIMES"), record.RTIMES);
            q.bindValue(QStringLiteral(":RFSIZE"), QString::number(record.RFSIZE));
            bind_text(q, QStringLiteral("CALLER"), record.CALLER);
            bind_text(q, QStringLiteral("CALLEE"),
                     record.CALLEE.trimmed() != record.TELNO.trimmed() ? record.CALLEE : record.CALLER);
            bind_text(q, QStringLiteral("TRUNKNUM"), record.TRUNKNUM);
            bind_text(q, QStringLiteral("CALLERSID"), record.CALLERSID);
            bind_text(q, QStringLiteral("CALLEESID"), record.CALLEESID);
            bind_text(q, QStringLiteral("CALLERCHANNEL"), record.CALLERCHANNEL);
            bind_text(q, QStringLiteral("CALLEECHANNEL"), record.CALLEECHANNEL);
            bind_text(q, QStringLiteral("RECFILE"), record.RECFILE);
            bind_text(q, QStringLiteral("SOSOCK"), record.SOSOCK);
        };
    } else if (mode == CloseCall) {
        if (record.OID.isEmpty() || record.CSTIME.isEmpty())
            return Result::Skipped;
        record.CETIME = call_time_text(now);
        record.CTIMES = whole_seconds_between(record.CSTIME, now);
        sql = QStringLiteral("UPDATE %1 SET CETIME = :CETIME, CTIMES = :CTIMES\n"
                                      "WHERE CSTIME > '    ' and OID = :key and CSTIME = :start")
                           .arg(kTable);
        bind = [&record](QSqlQuery &q) {
            bind_text(q, QStringLiteral("CETIME"), record.CETIME);
            q.bindValue(QStringLiteral(":CTIMES"), record.CTIMES);
            q.bindValue(QStringLiteral(":key"), record.OID);
            q.bindValue(QStringLiteral(":start"), record.CSTIME);
        };
    } else if (mode == CloseRecording) {
        if (record.RSTIME.isEmpty())
            return Result::Skipped;
        record.CETIME = call_time_text(now);
        record.CTIMES = whole_seconds_between(record.CSTIME, now);
        record.RETIME = record.CETIME;
        record.RTIMES = whole_seconds_between(record.RSTIME, now);
        record.GUBUN = kStateRecording;
        sql = QStringLiteral(
                           "UPDATE %1 SET ADDROID = :ADDROID, NAME = :NAME, OFFICE = :OFFICE, SUBAL = :SUBAL,"
                           " GUBUN = :GUBUN, TELNO = :TELNO, CETIME = :CETIME, CTIMES = :CTIMES,"
                           " RETIME = :RETIME, RTIMES = :RTIMES, RFSIZE = :RFSIZE, RECFILE = :RECFILE\n"
                           "WHERE RSTIME > '    ' and CIDOID = :key and RSTIME = :start")
                           .arg(kTable);
        bind = [&record](QSqlQuery &q) {
            bind_text(q, QStringLiteral("ADDROID"), record.ADDROID);
            bind_text(q, QStringLiteral("NAME"), record.NAME);
            bind_text(q, QStringLiteral("OFFICE"), record.OFFICE);
            bind_text(q, QStringLiteral("SUBAL"), record.SUBAL);
            bind_text(q, QStringLiteral("GUBUN"), record.GUBUN);
            bind_text(q, QStringLiteral("TELNO"), record.TELNO);
            bind_text(q, QStringLiteral("CETIME"), record.CETIME);
            q.bindValue(QStringLiteral(":CTIMES"), record.CTIMES);
            bind_text(q, QStringLiteral("RETIME"), record.RETIME);
            q.bindValue(QStringLiteral(":RTIMES"), record.RTIMES);
            q.bindValue(QStringLiteral(":RFSIZE"), QString::number(record.RFSIZE));
            bind_text(q, QStringLiteral("RECFILE"), record.RECFILE);
            q.bindValue(QStringLiteral(":key"), record.CIDOID);
            q.bindValue(QStringLiteral(":start"), record.RSTIME);
        };
    } else {
        return Result::Skipped;
    }

    // A link lost since the last call (a restarted server) is made again
    // and the row written on it; a row that can't be written is reported.
    QSqlQuery q(m_db);
    QSqlError e;
    if (!run_statement(m_db, q, sql, StatementKind::Write, bind, &e)) {
        const QString lost = link_lost_text(e);
        m_lastError = lost.isEmpty() ? e.text() : lost + QLatin1Char('\n') + e.text();
        return Result::Failed;
    }
    return Result::Written;
}

bool CallLog::updateCallStatus(const QString &oid, const QString &cidoid, const QString &gubun)
{
    // Extension-call rows may carry an empty OID; an empty key matches nothing.
    if (!connected() || oid.isEmpty())
        return false;
    QSqlQuery q(m_db);
    return run_statement(m_db, q,
                         QStringLiteral("UPDATE %1\nSET GUBUN = :g\nWHERE OID = :oid AND CIDOID = :cidoid").arg(kTable),
                         StatementKind::Write, [&](QSqlQuery &b) {
                             b.bindValue(QStringLiteral(":g"), cut(QStringLiteral("GUBUN"), gubun));
                             b.bindValue(QStringLiteral(":oid"), oid);
                             b.bindValue(QStringLiteral(":cidoid"), cidoid);
                         });
}

void CallLog::setStatusByCallersid(const QString &callersid, const QString &gubun)
{
    // Rows of other devices carry no call id: an empty one would match them all.
    if (callersid.isEmpty())
        return;
    QSqlQuery q(m_db);
    run_statement(m_db, q, QStringLiteral("UPDATE %1\nSET GUBUN = :g WHERE CALLERSID = :sid").arg(kTable),
                  StatementKind::Write, [&](QSqlQuery &b) {
                      b.bindValue(QStringLiteral(":g"), cut(QStringLiteral("GUBUN"), gubun));
                      b.bindValue(QStringLiteral(":sid"), callersid);
                  });
}

void CallLog::setRecordingFile(const QString &callersid, const QString &channel, const QString &path)
{
    if (callersid.isEmpty() || path.isEmpty())
        return;
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString file = path.mid(sep + 1);
    QSqlQuery q(m_db);
    run_statement(m_db, q,
                  QStringLiteral("UPDATE %1 SET RECFILE = :f\nWHERE %2 AND\n"
                                 " ((CALLERSID = :sid AND CALLERCHANNEL = :ch)\n"
                                 " OR (CALLEESID = :sid2 AND CALLEECHANNEL = :ch2))")
                      .arg(kTable, kNotAuto),
                  StatementKind::Write, [&](QSqlQuery &b) {
                      b.bindValue(QStringLiteral(":f"), cut(QStringLiteral("RECFILE"), file));
                      b.bindValue(QStringLiteral(":sid"), callersid);
                      b.bindValue(QStringLiteral(":ch"), channel);
                      b.bindValue(QStringLiteral(":sid2"), callersid);
                      b.bindValue(QStringLiteral(":ch2"), channel);
                  });
}

void CallLog::updateStatusByChannel(const QString &callerchannel, const QString &calleechannel,
                                       const QString &gubun)
{
    if (callerchannel.isEmpty() && calleechannel.isEmpty())
        return;
    const std::optional<OpenCall> call = open_call_by_channel(m_db, QStringLiteral("COALESCE(USERID, '') != 'together'"),
                                                              callerchannel, calleechannel);
    if (!call)
        return;
    QSqlQuery q(m_db);
    run_statement(m_db, q, QStringLiteral("UPDATE %1\nSET GUBUN = :g\nWHERE ID = :id").arg(kTable),
                  StatementKind::Write, [&](QSqlQuery &b) {
                      b.bindValue(QStringLiteral(":g"), cut(QStringLiteral("GUBUN"), gubun));
                      b.bindValue(QStringLiteral(":id"), call->id);
                  });
}

void CallLog::closeCallByChannel(const QString &callerchannel, const QString &calleechannel)
{
    if (callerchannel.isEmpty() && calleechannel.isEmpty())
        return;
    const std::optional<OpenCall> call = open_call_by_channel(m_db, kNotAuto, callerchannel, calleechannel);
    if (!call || call->start.isEmpty())
        return;
    const QDateTime now = Clock::now();
    QSqlQuery q(m_db);
    // Still open when it is closed: a close that came meanwhile stands.
    run_statement(m_db, q,
                  QStringLiteral("UPDATE %1\nSET CETIME = :e, CTIMES = :n\nWHERE ID = :id AND %2")
                      .arg(kTable, kNoEndYet),
                  StatementKind::Write, [&](QSqlQuery &b) {
                      b.bindValue(QStringLiteral(":e"), call_time_text(now));
                      b.bindValue(QStringLiteral(":n"), whole_seconds_between(call->start, now));
                      b.bindValue(QStringLiteral(":id"), call->id);
                  });
}

void CallLog::backfillCallLogMember(const QString &addroid, const QString &name, const QString &office,
                                       const QStringList &numbers, int age, int autorun)
{
    if (autorun != 1 || addroid.isEmpty())
        return;
    QStringList terms;
    QStringList patterns;
    for (int i = 0; i < numbers.size() && i < 5; ++i) {
        if (numbers.at(i).size() > 7) {
            terms << QStringLiteral(" TELNO LIKE :p%1 ").arg(patterns.size());
            patterns << QLatin1Char('%') + numbers.at(i).trimmed() + QLatin1Char('%');
        }
    }
    if (terms.isEmpty() || !connected())
        return;
    QSqlQuery q(m_db);
    run_statement(m_db, q,
                  QStringLiteral("UPDATE %1\nSET ADDROID = :a, NAME = :n, OFFICE = :o\n"
                                 "WHERE ( ADDROID = '' OR ADDROID is NULL ) AND (%2)")
                      .arg(kTable, terms.join(QStringLiteral(" OR "))),
                  StatementKind::Write, [&](QSqlQuery &b) {
                      b.bindValue(QStringLiteral(":a"), cut(QStringLiteral("ADDROID"), addroid));
                      b.bindValue(QStringLiteral(":n"), cut(QStringLiteral("NAME"), name));
                      b.bindValue(QStringLiteral(":o"), cut(QStringLiteral("OFFICE"), office));
                      for (int i = 0; i < patterns.size(); ++i)
                          b.bindValue(QStringLiteral(":p%1").arg(i), patterns.at(i));
                  });
    QSqlQuery a(m_db);
    run_statement(m_db, a, QStringLiteral("UPDATE %1\nSET AGE = :age\nWHERE ADDROID = :a").arg(kTable),
                  StatementKind::Write, [&](QSqlQuery &b) {
                      b.bindValue(QStringLiteral(":age"), age);
                      b.bindValue(QStringLiteral(":a"), addroid);
                  });
}

int CallLog::refreshCallLogRow(const QString &oid, CallLogSnapshot &snapshot)
{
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
