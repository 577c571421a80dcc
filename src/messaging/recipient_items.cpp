#include "messaging/recipient_items.h"

#include "base/codepage.h"
#include "base/text_functions.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "messaging/composer_rules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace quorvic {

QString recipient_item(const QString &name, const QString &number)
{
    const QString cut = truncate_dbcs(name, kRecipientNameBytes);
    QString item;
    if (cut.isEmpty()) {
        item = QStringLiteral("수신자:") + number;
    } else {
        item = cut + QString(qMax(0, kRecipientNameBytes - cp949_length(cut)), QLatin1Char(' '))
               + QLatin1Char(':') + number;
    }
    return cp949_left(item, kRecipientItemBytes);
}

QString compact_recipient_item(const QString &item)
{
    QString out;
    bool afterColon = false;
    for (const QChar ch : item) {
        if (afterColon) {
            if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                out += ch;
        } else if (ch == QLatin1Char(':')) {
            out += ch;
            afterColon = true;
        } else if (ch != QLatin1Char(' ')) {
            out += ch;
        }
    }
    return cp949_left(out, kCompactItemBytes);
}

QString split_recipient_item(const QString &item, QString *name, QString *number)
{
    const QString compact = compact_recipient_item(item);
    const qsizetype colon = compact.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (name)
            *name = compact.left(colon);
        if (number)
            *number = compact.mid(colon + 1);
    }
    return compact;
}

Recipient make_recipient(const QString &name, const QString &number)
{
    Recipient r;
    r.item = recipient_item(name, number);
    const QString cut = truncate_dbcs(name, kRecipientNameBytes);
    r.name = cut.isEmpty() ? QStringLiteral("수신자") : QString(cut).remove(QLatin1Char(' '));
    r.number = digits_only(number);
    return r;
}

QString sms_send_refusal(int mode, const QString &preparedText, bool hasPicture, int recipients)
{
    const int bytes = message_length(preparedText);
    switch (mode) {
    case 1:
    case 3:
        if (bytes < 5)
            return QStringLiteral("전송할 문자가 최소한 5자 이상 이어야 합니다.");
        if (recipients <= 0)
            return QStringLiteral("문자를 보낼 대상이 없습니다.");
        return {};
    case 2:
        if (bytes < 5 && !hasPicture)
            return QStringLiteral("전송할 문자가 최소한 5자 이상 이거나, 이미지가 있어야 합니다.");
        if (recipients <= 0)
            return QStringLiteral("문자(이미지)를 보낼 대상이 없습니다.");
        return {};
    default:
        return {};
    }
}

QString voice_send_refusal(const QString &voiceText, bool hasVoiceFile, int recipients)
{
    if (!hasVoiceFile && message_length(voiceText) < 5)
        return QStringLiteral("전송할 문자가 최소한 5자 이상 이거나 음성파일이 있어야 합니다.");
    if (recipients <= 0)
        return QStringLiteral("문자를 보낼 대상이 없습니다.");
    return {};
}

BoundCondition composer_quick_search(const QString &typed)
{
    if (typed.isEmpty())
        return {};
    // The backslash is LIKE's escape character: doubled, it stands for itself.
    QString pattern = typed;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
    return {QStringLiteral(" name LIKE ? OR office LIKE ? "), {pattern, pattern}};
}

QString composer_member_statement(const QString &condition, const QString &order)
{
    QString sql = QStringLiteral(" SELECT OID, NAME, HPHONE, TEL1, FAX2, OFFICE FROM addr \n");
    sql += condition + QLatin1Char('\n');
    if (order.trimmed().isEmpty())
        sql += QStringLiteral("ORDER BY OID");
    else
        sql += order + QStringLiteral(", OID");
    return sql;
}

long_read::Outcome read_found_numbers(const FoundSearch &search, FoundNumbers *out, QSqlError *error)
{
    // Filled on the read's own thread; a stopped read may still be ending
    // there after the wait, so it holds the numbers as well.
    auto read = std::make_shared<FoundNumbers>();
    const long_read::Work work = [read, search](QSqlDatabase &own, QSqlError *failure) {
        QSqlQuery q(own);
        q.setForwardOnly(true);
        if (!run_statement(own, q, search.statement, StatementKind::Read, bind_in_order(search.binds), failure))
            return false;
        const QSqlRecord record = q.record();
        const int key = record.indexOf(search.keyColumn);
        const int mark = record.indexOf(QStringLiteral("SELEC"));
        const int name = record.indexOf(QStringLiteral("NAME"));
        const int mobile = record.indexOf(QStringLiteral("HPHONE"));
        const int home = record.indexOf(QStringLiteral("TEL1"));
        const int fax = record.indexOf(QStringLiteral("FAX2"));
        auto take = [&](int row, FoundNumber::Column column, int field) {
            const QString number = field >= 0 ? q.value(field).toString() : QString();
            const bool counts = search.trimmedLength ? number.trimmed().size() > 9 : cp949_length(number) > 9;
            if (counts)
                read->numbers.append(FoundNumber{row, column, name >= 0 ? q.value(name).toString() : QString(), number});
        };
        for (int row = 0; q.next(); ++row) {
            if (read->keyRow < 0 && !search.key.isEmpty() && key >= 0 && q.value(key).toString() == search.key)
                read->keyRow = row;
            if (search.markedOnly && (mark < 0 || !q.value(mark).toString().startsWith(QStringLiteral("☞"))))
                continue;
            if (search.kind == FoundKind::Fax) {
                take(row, FoundNumber::Fax, fax);
            } else {
                take(row, FoundNumber::Mobile, mobile);
                if (search.kind == FoundKind::MobileAndHome)
                    take(row, FoundNumber::Home, home);
            }
        }
        if (q.lastError().isValid()) {
            *failure = q.lastError();
            return false;
        }
        return true;
    };
    QSqlError e;
    const long_read::Outcome outcome = long_read::run(search.db, work, &e);
    if (outcome == long_read::Outcome::Done && out)
        *out = *read;
    if (outcome != long_read::Outcome::Done && error)
        *error = e;
    return outcome;
}

} // namespace quorvic
