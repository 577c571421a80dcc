#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace quorvic {

// The network telephone's one message, both directions: 524 bytes of
// zero-padded text fields (a field filled to its full width has no
// terminator); fields a message does not set are all zero bytes. Texts are
// bytes of the Korean code page.
class PhoneMessage
{
public:
    static constexpr int kSize = 524;

    enum Field {
        Protocol,   //   0, 32: "Muc inter protocol"
        Version,    //  32,  4: "001"
        Command,    //  36, 20
        SubCommand, //  56, 20
        Reply,      //  76, 20: "OK" or "ERROR" in an answer
        Error,      //  96, 40: the reason of an error answer
        Sequence,   // 136,  8: decimal text of the sender's counter
        Dial,       // 144, 60
        Display,    // 204, 60
        CallId,     // 264,100: call id, the challenge's nonce, the raw digest
        SmsMessage, // 364,100: "HANDSET" in a dial request
        SmsSendNum, // 464, 60
        FieldCount
    };
    static int offset(Field field);
    static int width(Field field);

    PhoneMessage();
    // The first 524 bytes of a datagram; a shorter one is padded with zeros.
    static PhoneMessage fromBytes(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    void clear();

    // The field's bytes up to its first zero byte (all of it when full).
    QByteArray raw(Field field) const;
    // The field as text (code-page bytes decoded).
    QString text(Field field) const;
    // The text as code-page bytes, cut to the field's width without
    // splitting a character; the rest of the field is zeroed.
    void setText(Field field, const QString &text);
    // Raw bytes (the digest), cut to the field's width; the rest zeroed.
    void setRaw(Field field, const QByteArray &bytes);

    QString command() const { return text(Command); }
    QString subCommand() const { return text(SubCommand); }
    QString reply() const { return text(Reply); }
    QString error() const { return text(Error); }
    QString sequence() const { return text(Sequence); }
    QString dial() const { return text(Dial); }
    QString display() const { return text(Display); }
    QString callId() const { return text(CallId); }

    bool operator==(const PhoneMessage &other) const { return m_bytes == other.m_bytes; }

private:
    QByteArray m_bytes;
};

// The protocol names a received message may carry.
inline constexpr char kPhoneProtocolName[] = "Muc inter protocol";
inline constexpr char kPhoneProtocolNameAlt[] = "StoneMate inter protocol";
inline constexpr char kPhoneProtocolVersion[] = "001";

// The command word's code: exact comparison with the command table; any
// other word (GET_CFG and SET_CFG too) gives 0.
int phone_command_code(const QString &word);

enum PhoneCommandCode {
    PhoneQueryAlive = 1,
    PhoneRegister = 2,
    PhoneUnregister = 3,
    PhoneUnregisterd = 4,
    PhoneInvite = 5,
    PhoneAck = 6,
    PhoneDecline = 7,
    PhoneBye = 8,
    PhoneRecord = 9,
    PhoneNotify = 10,
    PhoneMessageCmd = 16,
    PhoneOk = 17,
    PhoneError = 18,
    PhoneTimeout = 19,
    PhoneBcNotify = 20,
};

// True when the datagram's text read from its first byte (up to the first
// zero byte) holds one of the two protocol names.
bool phone_protocol_accepted(const QByteArray &datagram);

// The explanation shown for the ERROR text of an answer (exact comparison;
// any other text gets the catch-all).
QString phone_error_explanation(const QString &error);

// MD5 (RFC 1321) of the bytes: 16 raw bytes.
QByteArray md5_digest(const QByteArray &bytes);

} // namespace quorvic

Q_DECLARE_METATYPE(quorvic::PhoneMessage)
