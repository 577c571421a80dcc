#include "messaging/recipient_items.h"

#include "base/codepage.h"
#include "base/text_functions.h"
#include "messaging/composer_rules.h"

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

} // namespace quorvic
