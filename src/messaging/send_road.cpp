/*
 * Prepares a composed text for each messaging service and picks the message kind and the Xroshot
 * request from it. Surem trims blanks at both ends, Xroshot only at the end, and the prepared
 * text's length or a picture decides long versus short. The log lines for stopped sends are also
 * built here.
 */
#include "messaging/send_road.h"

#include "messaging/composer_rules.h"
#include "messaging/outgoing_message.h"

namespace quorvic {

namespace {

bool is_trimmed(QChar ch)
{
    // Blanks and line ends.
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QLatin1Char('\t');
}

} // namespace

QString surem_prepared_text(const QString &memo)
{
    qsizetype from = 0;
    qsizetype to = memo.size();
    // "  hi\n" gives "hi" here, but "  hi" in xroshot_prepared_text.
    while (from < to && is_trimmed(memo.at(from)))
        ++from;
    while (to > from && is_trimmed(memo.at(to - 1)))
        --to;
    return memo.mid(from, to - from);
}

QString xroshot_prepared_text(const QString &memo)
{
    qsizetype to = memo.size();
    while (to > 0 && is_trimmed(memo.at(to - 1)))
        --to;
    return memo.left(to);
}

int prepared_message_kind(const QString &preparedText, bool hasPicture)
{
    // A picture forces the long kind whatever the length.
    if (message_length(preparedText) > kShortMessageBytes || hasPicture)
        return LongMessageKind;
    return ShortMessageKind;
}

XroshotChoice choose_xroshot_request(int page, int messageKind, bool voiceFile, const QString &memo,
                                     int batchSetting)
{
    // A text that names each recipient goes one recipient per request for text and spoken
    // messages; a voice file and fax always use the batch setting.
    const bool personal = memo.contains(QStringLiteral("{받는분}"));
    switch (page) {
    case 0:
        return {messageKind == LongMessageKind ? XroshotKind::LongText : XroshotKind::ShortText,
                personal ? 1 : batchSetting};
    case 1:
        if (voiceFile)
            return {XroshotKind::VoiceFile, batchSetting};
        return {XroshotKind::Spoken, personal ? 1 : batchSetting};
    // Any page other than 0 and 1 is sent as fax.
    default:
        return {XroshotKind::Fax, batchSetting};
    }
}

QString send_stopped_line(int notSent)
{
    return QStringLiteral("발송 중지 : 보내지 않은 %1 명은 전송실패로 셉니다").arg(notSent);
}

QString send_callback_refused_line(int notSent)
{
    return QStringLiteral("회신번호 미등록으로 발송 중지 : 보내지 않은 %1 명은 전송실패로 셉니다").arg(notSent);
}

} // namespace quorvic
