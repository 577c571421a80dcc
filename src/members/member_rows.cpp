#include "members/member_rows.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"
#include "data/record_set.h"
#include "telephony/call_log.h"
#include "telephony/telephony_state.h"

#include <QSqlError>
#include <QSqlQuery>

namespace quorvic {

namespace {

const char *const kPhoneColumns[] = {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"};

void put(RecordSet &records, const QString &column, const QVariant &value)
{
    if (records.fieldIndex(column) >= 0)
        records.setValue(column, value);
}

} // namespace

bool member_details_writable(const QSqlDatabase &db, const SessionUser &user, const QString &memberOid,
                             QString *why)
{
    if (memberOid.isEmpty() || scope_condition(user, db).isEmpty())
        return true;
    const QString key = QStringLiteral("WHERE OID = %1 ").arg(sql_literal(db, memberOid));
    QString error;
    const std::optional<int> rows =
        count_rows(db, QStringLiteral("addr"), where_in_scope(user, key, db), &error);
    if (rows && *rows > 0)
        return true;
    // A member that could not be counted is not known to be the user's,
    // nor known to be another's.
    if (why)
        *why = rows ? kOtherOwnersMember : kMemberScopeUnchecked + QLatin1Char('\n') + error;
    return false;
}

void guard_member_details(RecordSet &details, RecordSet::Guard beforePost)
{
    const auto inScope = [](RecordSet &rows, QString *error) {
        const QSqlDatabase db = rows.database();
        const SessionUser &user = session_user();
        if (!member_details_writable(db, user, rows.text(QStringLiteral("ADDROID")), error))
            return false;
        if (rows.state() == RecordState::Insert || rows.currentRow() < 0
            || scope_condition(user, db).isEmpty())
            return true;
        // A stored row is written only while the member it belongs to now
        // (another workstation may have moved it) is the user's as well.
        const QString key = rows.rowKey(rows.currentRow());
        QSqlQuery q(db);
        QSqlError e;
        const QString sql =
            QStringLiteral("SELECT ADDROID FROM %1 WHERE %2 = ?").arg(rows.table(), rows.keyColumn());
        if (!run_statement(db, q, sql, StatementKind::Read, [&key](QSqlQuery &b) { b.addBindValue(key); }, &e)) {
            *error = error_with_detail(kMemberScopeUnchecked, e);
            return false;
        }
        // A row gone meanwhile is reported by the write itself.
        return !q.next() || member_details_writable(db, user, q.value(0).toString(), error);
    };
    details.setBeforePost([inScope, beforePost](RecordSet &rows, QString *error) {
        return inScope(rows, error) && (!beforePost || beforePost(rows, error));
    });
    details.setBeforeDelete(inScope);
}

MemberRowRules::MemberRowRules(DataModule *dm) : m_dm(dm) {}

void MemberRowRules::attach(RecordSet &records, std::function<void()> afterWrite)
{
    records.setCutToColumnWidth(true);
    records.setNewRecordHandler([this](RecordSet &r) { newRecord(r); });
    records.setBeforePost([this](RecordSet &r, QString *error) { return beforePost(r, error); });
    records.setAfterPost([this, afterWrite](RecordSet &r) {
        linkCallLog(r);
        if (afterWrite)
            afterWrite();
    });
    records.setAfterDelete([afterWrite](RecordSet &) {
        if (afterWrite)
            afterWrite();
    });
}

void MemberRowRules::newRecord(RecordSet &records)
{
    static const SessionUser nobody;
    const SessionUser &user = m_dm ? m_dm->settings().user : nobody;
    const bool owners = m_dm && m_dm->settings().is_ddname_autoadd == 1;
    stamp_new_row(records, m_oid, user, owners);
    if (!owners) {
        put(records, QStringLiteral("DDNAME"), QString(""));
        put(records, QStringLiteral("SOSOCK"), QString(""));
    }
    put(records, QStringLiteral("SEX"), QString(""));
    put(records, QStringLiteral("MEMO"), QString(""));
}

bool MemberRowRules::beforePost(RecordSet &records, QString *)
{
    for (const char *column : kPhoneColumns) {
        const QString name = QString::fromLatin1(column);
        if (records.fieldIndex(name) < 0)
            continue;
        const QString text = records.text(name);
        const QString laid = format_phone(text);
        if (laid != text)
            records.setValue(name, laid);
    }
    put(records, QStringLiteral("EDATE"), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    if (m_dm) {
        put(records, QStringLiteral("OFFICEID"), m_dm->settings().user.OFFICEID);
        put(records, QStringLiteral("USERID"), m_dm->settings().user.USERID);
    }
    put(records, QStringLiteral("USERLV"), QStringLiteral("5"));
    return true;
}

void MemberRowRules::linkCallLog(RecordSet &records)
{
    if (!m_dm)
        return;
    const SessionUser &user = m_dm->settings().user;
    CallLog log(m_dm->db(), user.USERID, user.OFFICEID);
    const QStringList numbers{records.text(QStringLiteral("HPHONE")), records.text(QStringLiteral("TEL1")),
                              records.text(QStringLiteral("TEL2")), records.text(QStringLiteral("TEL3")), QString()};
    log.backfillCallLogMember(records.text(QStringLiteral("OID")), records.text(QStringLiteral("NAME")),
                              records.text(QStringLiteral("OFFICE")), numbers,
                              records.value(QStringLiteral("AGE")).toInt(),
                              telephony_state(*m_dm).cti.autorun);
}

} // namespace quorvic
