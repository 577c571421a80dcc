/*
 * Loads the office telephone list and looks titles up in it. load_phone_list reads the table in
 * number order, trims each number, cuts every field to its capacity and stops at PhoneListCapacity
 * entries. phone_list_title then scans that list in order.
 */
#include "telephony/phone_list.h"

#include "base/codepage.h"
#include "data/db_link.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace quorvic {

QList<PhoneListEntry> load_phone_list(const QSqlDatabase &db, QString *error)
{
    QList<PhoneListEntry> entries;
    if (error)
        error->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QSqlError e;
    if (!run_statement(db, q,
                       QStringLiteral("SELECT PHONENUM, TITLE, DOC, ACTIONPHONES FROM phonelist "
                                      "WHERE TRIM(PHONENUM) <> '' ORDER BY PHONENUM LIMIT %1")
                           .arg(PhoneListCapacity),
                       StatementKind::Read, {}, &e)) {
        if (error)
            *error = error_with_detail(QString(), e);
        return entries;
    }
    // The count check backs up the LIMIT. A fetch error partway through keeps the entries read so
    // far and sets the error below.
    while (entries.size() < PhoneListCapacity && q.next()) {
        PhoneListEntry e;
        // The number is trimmed before it is cut, so it compares equal to the trimmed lookup
        // number.
        e.PHONENUM = cp949_left(q.value(0).toString().trimmed(), PhoneListEntry::PhonenumSize - 1);
        e.TITLE = cp949_left(q.value(1).toString(), PhoneListEntry::TitleSize - 1);
        e.DOC = cp949_left(q.value(2).toString(), PhoneListEntry::DocSize - 1);
        e.ACTIONPHONES = cp949_left(q.value(3).toString(), PhoneListEntry::ActionphonesSize - 1);
        entries.append(e);
    }
    if (error && q.lastError().type() != QSqlError::NoError)
        *error = error_with_detail(QString(), q.lastError());
    return entries;
}

QString phone_list_title(const QList<PhoneListEntry> &entries, const QString &number)
{
    const QString wanted = number.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const PhoneListEntry &e : entries) {
        // An empty number ends the scan. This is why the query leaves out rows with a blank
        // PHONENUM.
        if (e.PHONENUM.isEmpty())
            break;
        if (e.PHONENUM == wanted)
            return e.TITLE;
    }
    return {};
}

} // namespace quorvic
