/*
 * Builds the texts and small values a Surem send needs: result-code texts, number groups for
 * callbacks and recipients, reservation date and time strings, the engines' log lines, the balance
 * dialog's lines and the picture size rule. Every function takes values and returns a string or a
 * small struct; the only state is the constant table of result texts, so callers may use them in
 * any order. Names are cut with cp949_left to the byte room the service gives, and numbers are
 * split by split_phone_groups.
 */
#include "messaging/surem_send.h"

#include "base/codepage.h"
#include "base/text_functions.h"

#include <QHash>

namespace quorvic {

QString sms_result_text(int code)
{
    // Built once, on the first call, and only read after that. Codes 88 and 99 share one text.
    static const QHash<int, QString> texts{
        {-3, QStringLiteral("잘못된 패킷 사이즈 수신")},
        {-2, QStringLiteral("잘못된 패킷 사이즈 전송")},
        {-1, QStringLiteral("SMS 단보전송 연결 실패")},
        {1, QStringLiteral("SMS 단보전송성공")},
        {21, QStringLiteral("네트워크 오류 [서버 연결 실패]")},
        {22, QStringLiteral("네트워크 오류 [데이타 송신 실패]")},
        {23, QStringLiteral("네트워크 오류 [응답 수신 실패]")},
        {67, QStringLiteral("잔액 부족")},
        {68, QStringLiteral("고객사 코드 이상")},
        {69, QStringLiteral("예기치 않은 오류")},
        {73, QStringLiteral("미등록 회원 또는 기본료 미납")},
        {77, QStringLiteral("호출할 메시지의 내용이 없음")},
        {78, QStringLiteral("국번 또는 전화 번호 뒤 4자리 이상")},
        {80, QStringLiteral("이통사 번호 이상")},
        {82, QStringLiteral("700, 800 금지 업체")},
        {84, QStringLiteral("예약일자 이상")},
        {85, QStringLiteral("호출 URL 없음")},
        {88, QStringLiteral("데이터 포맷 오류, 기타 오류")},
        {90, QStringLiteral("수신거부 등록번호")},
        {99, QStringLiteral("데이터 포맷 오류, 기타 오류")},
    };
    const auto it = texts.constFind(code);
    if (it == texts.constEnd())
        return QStringLiteral("기타오류");
    // Example: code 67 gives "[ Code = 67 ], " followed by its text.
    return QStringLiteral("[ Code = %1 ], ").arg(code) + it.value();
}

std::array<QString, 3> split_callback_number(const QString &text)
{
    // Only the groups are kept; whether the number fit is dropped, so a caller can't tell from
    // this result that digits were left out.
    return split_phone_groups(text).groups;
}

SuremRecipient prepare_recipient(const QString &text, const Recipient &recipient)
{
    SuremRecipient r;
    // The name is cut before the substitution below, so the text carries the same shortened name
    // as the name slot.
    r.name = cp949_left(recipient.name, kSuremNameBytes);
    r.number = split_phone_groups(recipient.number);
    r.text = text;
    // Every occurrence is replaced; an empty name simply removes the placeholder.
    r.text.replace(QStringLiteral("{받는분}"), r.name);
    return r;
}

SuremReservation surem_reservation(bool reserved, const QString &year, const QString &month, const QString &day,
                                   const QString &hour, const QString &minute)
{
    SuremReservation r;
    // Not reserved keeps the struct's defaults, which mean send now.
    if (!reserved)
        return r;
    // Trims, converts to an integer and pads to two digits; text that isn't a number converts to 0
    // and gives "00". Example: year "24", month " 3", day "5" give "20240305"; hour "9", minute
    // "30" give "093000".
    auto two = [](const QString &text) { return QStringLiteral("%1").arg(text.trimmed().toInt(), 2, 10, QLatin1Char('0')); };
    r.date = QStringLiteral("20") + two(year) + two(month) + two(day);
    r.time = two(hour) + two(minute) + QStringLiteral("00");
    return r;
}

QString surem_sms_fail_line(int failures, int code)
{
    return QStringLiteral("fail no: %1,  error num: %2").arg(failures).arg(code);
}

QString surem_last_sent_line(const std::array<QString, 3> &groups, const QString &name)
{
    return QStringLiteral("마지막 전송 : %1)%2-%3   ( %4 )").arg(groups[0], groups[1], groups[2], name);
}

QString surem_sms_done_line(int successes, int failures, const QString &lastSent)
{
    // A width of 5 pads each count with spaces on the left, e.g. 42 becomes "   42".
    return QStringLiteral("문자 발송 완료]    성공: %1 개,   실패: %2 개 \n %3")
        .arg(successes, 5)
        .arg(failures, 5)
        .arg(lastSent);
}

QString surem_mms_sent_line(int counter, const std::array<QString, 3> &groups, const QString &name)
{
    // The counter is zero-padded to five digits (7 becomes "00007"); the four strings fill %2 to
    // %5 in one pass, so a "%" inside a group or name is not replaced again.
    return QStringLiteral("[O]  %1 번째 보내기에 성공.  %2) %3 - %4 : %5 ")
        .arg(counter, 5, 10, QLatin1Char('0'))
        .arg(groups[0], groups[1], groups[2], name);
}

QString surem_mms_fail_line(int counter, int failures, int code)
{
    return QStringLiteral("send: %1,  fail no: %2,  error num: %3").arg(counter).arg(failures).arg(code);
}

QString surem_mms_done_line(int successes, int failures)
{
    return QStringLiteral("MMS 발송 완료]   성공: %1 개,   실패: %2 개").arg(successes, 5).arg(failures, 5);
}

QString surem_number_refused_line(int failures, const QString &item)
{
    return QStringLiteral("fail no: %1,  wrong number: %2").arg(failures).arg(item);
}

QString surem_rule_line(QChar ch)
{
    return QString(71, ch);
}

BalanceTexts balance_texts(qint64 balance, int n, int price, bool longMessage)
{
    // Computed in 64 bits so a large count times the price can't overflow an int. Example: balance
    // 1000, 50 messages at 25 give need 1250 and a charge of 250; the charge is not clamped, and
    // it is negative when the balance covers the need.
    const qint64 need = qint64(n) * price;
    BalanceTexts t;
    t.jangum = QStringLiteral("현재 남은 잔액은 %1 원 이며").arg(balance);
    t.need = (longMessage ? QStringLiteral("MMS 발송에 필요한 금액은 = %1 원 입니다.")
                          : QStringLiteral("문자 발송에 필요한 금액은 = %1 원 입니다."))
                 .arg(need);
    t.cal = QStringLiteral("( 총 발송건수 %1 건 * %2 원 = %3 원 ).").arg(n).arg(price).arg(need);
    t.change = QStringLiteral("발송을 위해서는 잔액 충전( %1 원 )이 필요합니다.").arg(need - balance);
    return t;
}

PictureSizeRule picture_size_rule(qint64 bytes)
{
    // Integer division rounds down: 103,423 bytes is 100 KB and goes; 103,424 is 101 KB and asks;
    // 205,823 is still 200 KB; 205,824 is 201 KB and is refused.
    const qint64 kb = bytes / 1024;
    if (kb > 200)
        return PictureSizeRule::Refuse;
    if (kb > 100)
        return PictureSizeRule::Ask;
    return PictureSizeRule::Send;
}

} // namespace quorvic
