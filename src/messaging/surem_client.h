#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The prepaid Surem service is reached through two client libraries in the
// program folder, loaded at run time:
//
//   libappsmscall.so (account, balance, short messages); every text is a
//   NUL-terminated byte string in Windows code page 949:
//     int32_t UserCashCheck(const char *id, const char *accessCode, int32_t service,
//                           int32_t *balance, int32_t *price);
//     int32_t UserLogin(const char *id, const char *password, char *loginValue /*30*/,
//                       char *callback1 /*5*/, char *callback2 /*5*/, char *callback3 /*5*/,
//                       int32_t *balance, int32_t *price);
//     int32_t SMSConnect(int32_t *handle);
//     int32_t SMSSend(int32_t handle, int32_t messages, int32_t index, int32_t sequence,
//                     const char *id, const char *loginValue, const char *accessCode,
//                     const char *companyCode, const char *number1 /*5*/, const char *number2 /*5*/,
//                     const char *number3 /*5*/, const char *name /*20*/, const char *callback1 /*5*/,
//                     const char *callback2 /*5*/, const char *callback3 /*5*/, const char *text,
//                     const char *date, const char *time, int32_t *balance, int32_t *price);
//     int32_t SMSClose(int32_t handle);
//
//   libappmmscall.so (long and picture messages); every text is a
//   NUL-terminated UTF-16 string:
//     int32_t MMSSend(<the twelve strings>, int32_t *out);
//     int32_t MMSConnect(int32_t *handle);
//     int32_t MMSSendDongbo(int32_t handle, int32_t first, int32_t last, <the twelve strings>,
//                           int32_t *out);
//     int32_t MMSClose(int32_t handle, int32_t *out);
//   The twelve strings, in order: sequence number as text, send mode ("D"),
//   account id, access code, recipient digits, callback digits, title, text,
//   date and time ("yyyyMMddhhmm00", or "00000000000000" to send now),
//   picture path or empty, and two empty strings.
//
// Results: 1 is success, 220 an unregistered callback number, any other
// value a failure code; the connects give handle -1 on failure. Sizes in
// /* */ are the byte sizes of fixed slots, terminator included. The service
// code of UserCashCheck is 83. An adapter to a real service exports these
// names with the C calling convention.
//
// A library or entry point that can't be used is answered here with
// surem::LibraryUnusable (and handle -1 from the connects); errorString()
// then says why. Calls into one library never overlap (see ClientLibrary).

namespace quorvic {

namespace surem {
constexpr int Success = 1;
constexpr int CallbackNotRegistered = 220;
constexpr int LibraryUnusable = -1000; // our code: the library can't be used
constexpr int InvalidHandle = -1;
constexpr int CashCheckService = 83;
constexpr int LoginValueSize = 30;
constexpr int GroupSize = 5; // one number group: up to four digits and the terminator
constexpr int NameSize = 20;
} // namespace surem

// What UserLogin returns besides its code.
struct SuremLogin
{
    QByteArray loginValue;                 // handed back to SMSSend as it came
    std::array<QString, 3> callbackGroups; // the account's registered callback number
    int balance = 0;                       // won
    int price = 0;                         // of one short message
};

// One short message. Number groups, name and callback groups go in their
// fixed slots, cut to fit without splitting a character.
struct SuremShortMessage
{
    int messages = 1; // on this connection
    int index = 1;    // of this message, from 1
    int sequence = 1;
    QString id;
    QByteArray loginValue;
    QString accessCode;
    QString companyCode;
    std::array<QString, 3> numberGroups;
    QString name;
    std::array<QString, 3> callbackGroups;
    QString text;
    QString date = QStringLiteral("00000000"); // "yyyyMMdd" or "00000000": now
    QString time = QStringLiteral("000000");   // "hhmm00" or "000000"
};

// One long or picture message: the twelve strings of MMSSend.
struct SuremLongMessage
{
    QString sequence;
    QString mode = QStringLiteral("D");
    QString id;
    QString accessCode;
    QString recipient;
    QString callback;
    QString title;
    QString text;
    QString dateTime = QStringLiteral("00000000000000");
    QString picture;
    QString extra1;
    QString extra2;
};

// libappsmscall.so.
class SuremSmsClient
{
public:
    static QString libraryName() { return QStringLiteral("libappsmscall.so"); }

    // Balance and the price of one short message (service code 83).
    int userCashCheck(const QString &id, const QString &accessCode, int *balance, int *price);
    int userLogin(const QString &id, const QString &password, SuremLogin &login);
    // *handle becomes -1 on failure.
    int smsConnect(int *handle);
    int smsSend(int handle, const SuremShortMessage &message, int *balance, int *price);
    void smsClose(int handle);

    // Loads the library when needed; false when it can't be used (the
    // reason in errorString(): a missing file names the folder it goes into).
    bool usable();
    // Why the library could not be used, when it could not.
    QString errorString() const;
    // The text of a result code of this library: sms_result_text, or the
    // reason the library could not be used.
    QString resultText(int code) const;
};

// libappmmscall.so.
class SuremMmsClient
{
public:
    static QString libraryName() { return QStringLiteral("libappmmscall.so"); }

    int mmsSend(const SuremLongMessage &message, int *out = nullptr);
    // *handle becomes -1 on failure.
    int mmsConnect(int *handle);
    int mmsSendDongbo(int handle, bool first, bool last, const SuremLongMessage &message, int *out = nullptr);
    void mmsClose(int handle, int *out = nullptr);

    bool usable();
    QString errorString() const;
    QString resultText(int code) const;
};

} // namespace quorvic
