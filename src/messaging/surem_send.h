#pragma once

#include "messaging/phone_numbers.h"
#include "messaging/recipient_items.h"

#include <QString>

#include <array>

namespace quorvic {

// The texts and pieces of a Surem send: result texts, recipients taken
// apart, reservation strings, log lines and the balance dialog's lines.

// "[ Code = %d ], " and the text of a known result code; "기타오류" alone for
// any other code (220 included).
QString sms_result_text(int code);

// The number groups of a callback number (digits beyond a group's four are
// left out).
std::array<QString, 3> split_callback_number(const QString &text);

// A recipient as the service takes it: the name (cut to 19 bytes of the
// code page without splitting a character, the room the service gives it),
// the number's groups and the text with every "{받는분}" replaced by the name.
struct SuremRecipient
{
    QString name;
    PhoneGroups number;
    QString text;
    // The groups joined, as the long-message library takes the number.
    QString digits() const { return number.groups[0] + number.groups[1] + number.groups[2]; }
};
SuremRecipient prepare_recipient(const QString &text, const Recipient &recipient);
inline constexpr int kSuremNameBytes = 19;

// The reservation of a send from the boxes' texts (two-digit year, month,
// day, hour, minute): short messages take a date "20yyMMdd" and a time
// "hhmm00" ("00000000" and "000000" to send now), long messages the two
// joined.
struct SuremReservation
{
    QString date = QStringLiteral("00000000");
    QString time = QStringLiteral("000000");
    QString joined() const { return date + time; }
};
SuremReservation surem_reservation(bool reserved, const QString &year, const QString &month, const QString &day,
                                   const QString &hour, const QString &minute);

// Log lines of the short-message engine.
QString surem_sms_fail_line(int failures, int code);
QString surem_last_sent_line(const std::array<QString, 3> &groups, const QString &name);
QString surem_sms_done_line(int successes, int failures, const QString &lastSent);
// Log lines of the long-message engine.
QString surem_mms_sent_line(int counter, const std::array<QString, 3> &groups, const QString &name);
QString surem_mms_fail_line(int counter, int failures, int code);
QString surem_mms_done_line(int successes, int failures);
// A recipient whose number doesn't fit three groups of four digits is not
// sent to: another number would be messaged.
QString surem_number_refused_line(int failures, const QString &item);
// "=" and "-" repeated 71 times, around the closing line.
QString surem_rule_line(QChar ch);

// The four lines of the balance dialog for n messages at a price.
struct BalanceTexts
{
    QString jangum, need, cal, change;
};
BalanceTexts balance_texts(qint64 balance, int n, int price, bool longMessage);

// The picture of a long message in whole kilobytes (bytes / 1024, rounded
// down): up to 100 it goes, up to 200 after asking, above that never.
enum class PictureSizeRule { Send, Ask, Refuse };
PictureSizeRule picture_size_rule(qint64 bytes);

} // namespace quorvic
