/*
 * Gives the fixed 524-byte telephone message its field layout and byte access, and holds the
 * lookups that turn its texts into command codes and error explanations. Reads stop at the first
 * zero byte inside a field's span. Writes zero the whole span first and cut to its width, so a
 * write never reaches a neighbouring field. Text passes through the Korean code-page helpers,
 * while the MD5 digest goes in raw through setRaw.
 */
#include "telephony/netphone/phone_message.h"

#include "base/codepage.h"

#include <QCryptographicHash>

#include <array>
#include <cstring>

namespace quorvic {

namespace {

struct FieldSpec
{
    int offset;
    int width;
};

// The spans lie end to end in Field order, each offset being the previous offset plus its width;
// for example, Command at 36 is Version at 32 plus 4.
constexpr std::array<FieldSpec, PhoneMessage::FieldCount> kFields{{
    {0, 32},
    {32, 4},
    {36, 20},
    {56, 20},
    {76, 20},
    {96, 40},
    {136, 8},
    {144, 60},
    {204, 60},
    {264, 100},
    {364, 100},
    {464, 60},
}};

// The last span, 464 + 60, must end exactly at kSize.
static_assert(464 + 60 == PhoneMessage::kSize);

} // namespace

int PhoneMessage::offset(Field field)
{
    return kFields.at(field).offset;
}

int PhoneMessage::width(Field field)
{
    return kFields.at(field).width;
}

PhoneMessage::PhoneMessage()
    : m_bytes(kSize, '\0')
{
}

PhoneMessage PhoneMessage::fromBytes(const QByteArray &bytes)
{
    PhoneMessage m;
    // Bytes beyond kSize are dropped. A shorter datagram leaves the rest of the zero-filled
    // default message in place.
    std::memcpy(m.m_bytes.data(), bytes.constData(), std::min<qsizetype>(bytes.size(), kSize));
    return m;
}

void PhoneMessage::clear()
{
    m_bytes.fill('\0');
}

QByteArray PhoneMessage::raw(Field field) const
{
    const FieldSpec f = kFields.at(field);
    const char *start = m_bytes.constData() + f.offset;
    // The search is bounded by the field's width, so a field filled to its width returns all of
    // its bytes and never runs into the next field.
    const void *zero = std::memchr(start, '\0', f.width);
    const int len = zero ? int(static_cast<const char *>(zero) - start) : f.width;
    return QByteArray(start, len);
}

QString PhoneMessage::text(Field field) const
{
    return from_cp949(raw(field));
}

void PhoneMessage::setText(Field field, const QString &text)
{
    setRaw(field, to_cp949(cp949_left(text, width(field))));
}

void PhoneMessage::setRaw(Field field, const QByteArray &bytes)
{
    const FieldSpec f = kFields.at(field);
    char *start = m_bytes.data() + f.offset;
    // Zeroing first removes the tail of any longer earlier value.
    std::memset(start, 0, f.width);
    std::memcpy(start, bytes.constData(), std::min<qsizetype>(bytes.size(), f.width));
}

int phone_command_code(const QString &word)
{
    static const std::array<std::pair<const char *, int>, 15> table{{
        {"QUERYALIVE", PhoneQueryAlive},
        {"REGISTER", PhoneRegister},
        {"UNREGISTER", PhoneUnregister},
        {"UNREGISTERD", PhoneUnregisterd},
        {"INVITE", PhoneInvite},
        {"ACK", PhoneAck},
        {"DECLINE", PhoneDecline},
        {"BYE", PhoneBye},
        {"RECORD", PhoneRecord},
        {"NOTIFY", PhoneNotify},
        {"MESSAGE", PhoneMessageCmd},
        {"OK", PhoneOk},
        {"ERROR", PhoneError},
        {"TIMEOUT", PhoneTimeout},
        {"BC_NOTIFY", PhoneBcNotify},
    }};
    for (const auto &[name, code] : table) {
        // The comparison is case-sensitive and whole-word, so "UNREGISTERD" never matches
        // "UNREGISTER".
        if (word == QLatin1String(name))
            return code;
    }
    return 0;
}

bool phone_protocol_accepted(const QByteArray &datagram)
{
    const qsizetype zero = datagram.indexOf('\0');
    // Only the text before the first zero byte is searched, so a datagram starting with a zero
    // byte is refused. A name may sit anywhere within that text.
    const QByteArray text = zero < 0 ? datagram : datagram.left(zero);
    return text.contains(kPhoneProtocolName) || text.contains(kPhoneProtocolNameAlt);
}

QString phone_error_explanation(const QString &error)
{
    static const std::array<std::pair<const char *, const char *>, 8> table{{
        {"Not Found", "사용자 ID가 맞지 않는 경우"},
        {"Unauthorized", "Password가 맞지 않은 경우"},
        {"Bad Request", "잘못된 명령어 또는 Sub Command"},
        {"Not Acceptable", "수신중인 전화가 없는데 Ack전송등 허용되지 않는 명령"},
        {"Call Does Not Exist", "존재하지 않는 호에 대한 명령에 대한 응답"},
        {"Authentication Required", "Register시 암호화된 패스워드를 요구하는 응답"},
        {"Restrict Sending Call", "전화기에 발신잠금 설정 후, 통화 시도시 패스워드 요구"},
        {"Check Password", "패스워드 확인시 잘못된 값이 전송 되었음"},
    }};
    for (const auto &[word, explanation] : table) {
        if (error == QLatin1String(word))
            return QString::fromUtf8(explanation);
    }
    // Any text not in the table gets this general explanation.
    return QStringLiteral("적절하지 않는 명령또는 응답 오류");
}

QByteArray md5_digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace quorvic
