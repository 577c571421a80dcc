/*
 * Applies the rules every member row on table addr gets through a RecordSet: attach installs
 * newRecord, beforePost and an after-write step as the set's handlers, and the set calls them as
 * rows are added, posted and deleted. The rules read the logged-in user and settings from the
 * DataModule. Without one they stamp an empty user, skip the user columns and skip the call-log
 * link.
 */
#include "members/member_rows.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"
#include "data/record_set.h"
#include "telephony/call_log.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_state.h"

#include <QSqlError>
#include <QSqlQuery>

namespace quorvic {

namespace {

const char *const kPhoneColumns[] = {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"};

// Writes only when the set has that column, so the rules also fit sets that select just some
// columns.
void put(RecordSet &records, const QString &column, const QVariant &value)
{
    if (records.fieldIndex(column) >= 0)
        records.setValue(column, value);
}

} // namespace


MemberRowRules::MemberRowRules(DataModule *dm) : m_dm(dm) {}

void MemberRowRules::attach(RecordSet &records, std::function<void()> afterWrite)
{
    records.setCutToColumnWidth(true);
    // The handlers capture this, so the rules object must outlive the record set.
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
    // When the owner setting is off, any DDNAME and SOSOCK that stamp_new_row wrote are cleared
    // below.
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
        // Written back only when the layout changes the text.
        if (laid != text)
            records.setValue(name, laid);
    }
    put(records, QStringLiteral("EDATE"), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    if (m_dm) {
        put(records, QStringLiteral("OFFICEID"), m_dm->settings().user.OFFICEID);
        put(records, QStringLiteral("USERID"), m_dm->settings().user.USERID);
    }
    put(records, QStringLiteral("USERLV"), QStringLiteral("5"));
    // The error text is never set, so this step never refuses a post.
    return true;
}

void MemberRowRules::linkCallLog(RecordSet &records)
{
    if (!m_dm)
        return;
    const SessionUser &user = m_dm->settings().user;
    CallLog log(m_dm->db(), user.USERID, user.OFFICEID);
    // Four numbers and an empty fifth slot; FAX2 is not passed.
    const QStringList numbers{records.text(QStringLiteral("HPHONE")), records.text(QStringLiteral("TEL1")),
                              records.text(QStringLiteral("TEL2")), records.text(QStringLiteral("TEL3")), QString()};
    // No parent widget is given for the report.
    report_call_update(nullptr, log,
                       log.backfillCallLogMember(records.text(QStringLiteral("OID")),
                                                 records.text(QStringLiteral("NAME")),
                                                 records.text(QStringLiteral("OFFICE")), numbers,
                                                 records.value(QStringLiteral("AGE")).toInt(),
                                                 telephony_state(*m_dm).cti.autorun));
}

} // namespace quorvic
