/*
 * Wraps the entry points of two client libraries, one for short and one for long messages, behind
 * SuremSmsClient and SuremMmsClient. Each method takes its library's call lock for the whole call
 * and looks the entry up by name, returning surem::LibraryUnusable when it is missing. Otherwise
 * it passes the message's fields in the form the library wants and returns the library's own code.
 * Short-message text goes as code page 949 bytes, some of it in fixed zero-padded slots, while
 * long-message fields go as the strings' own UTF-16. Values the library hands back are copied into
 * the caller's optional int pointers.
 */
#include "messaging/surem_client.h"

#include "base/codepage.h"
#include "messaging/client_library.h"
#include "messaging/surem_send.h"

#include <cstring>

namespace quorvic {

namespace {

using Str = const char *;
using WStr = const char16_t *;
using I32 = std::int32_t;

using UserCashCheckFn = I32 (*)(Str, Str, I32, I32 *, I32 *);
using UserLoginFn = I32 (*)(Str, Str, char *, char *, char *, char *, I32 *, I32 *);
using ConnectFn = I32 (*)(I32 *);
using SmsSendFn = I32 (*)(I32, I32, I32, I32, Str, Str, Str, Str, Str, Str, Str, Str, Str, Str, Str, Str, Str,
                          Str, I32 *, I32 *);
using SmsCloseFn = I32 (*)(I32);
using MmsSendFn = I32 (*)(WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, I32 *);
using MmsSendDongboFn
    = I32 (*)(I32, I32, I32, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, WStr, I32 *);
using MmsCloseFn = I32 (*)(I32, I32 *);

ClientLibrary &smsLibrary()
{
    // Every short-message method reaches its library through this one lookup by
    // SuremSmsClient::libraryName().
    return ClientLibrary::inProgramFolder(SuremSmsClient::libraryName());
}

ClientLibrary &mmsLibrary()
{
    return ClientLibrary::inProgramFolder(SuremMmsClient::libraryName());
}

// A fixed slot of `size` bytes: the text in code page 949, cut to size - 1
// bytes without splitting a character, the rest zeros.
QByteArray slot(const QString &text, int size)
{
    // With size 5, "01012345" becomes the bytes "0101" and one zero; a shorter text is padded with
    // zeros, so the slot always ends in at least one zero.
    QByteArray bytes = to_cp949(cp949_left(text, size - 1));
    bytes.resize(size, '\0');
    return bytes;
}

// The text a library left in an out slot: up to its first zero, never past
// the slot even when the library filled every byte.
QByteArray slotText(const QByteArray &slot)
{
    return QByteArray(slot.constData(), qsizetype(strnlen(slot.constData(), size_t(slot.size()))));
}

// QString's own UTF-16, terminated; Qt 6.4 hands it out as ushort.
WStr w(const QString &text)
{
    // The pointer is into the string's own buffer, so it holds only while that string lives
    // unchanged; here those strings are the message's members, which outlive the library call.
    return reinterpret_cast<WStr>(text.utf16());
}

void setOut(int *target, I32 value)
{
    // A null target is allowed, and the value is then dropped.
    if (target)
        *target = value;
}

} // namespace

int SuremSmsClient::userCashCheck(const QString &id, const QString &accessCode, int *balance, int *price)
{
    ClientLibrary &lib = smsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<UserCashCheckFn>("UserCashCheck");
    // Without the entry the outputs stay as the caller had them; with it, balance and price are
    // written whatever code the library returns.
    if (!fn)
        return surem::LibraryUnusable;
    const QByteArray a = to_cp949(id), b = to_cp949(accessCode);
    I32 cash = 0, each = 0;
    const I32 rc = fn(a.constData(), b.constData(), surem::CashCheckService, &cash, &each);
    setOut(balance, cash);
    setOut(price, each);
    return rc;
}

int SuremSmsClient::userLogin(const QString &id, const QString &password, SuremLogin &login)
{
    // Reset first, so a caller gets an empty login when the library can't be used or fills nothing
    // in.
    login = SuremLogin();
    ClientLibrary &lib = smsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<UserLoginFn>("UserLogin");
    if (!fn)
        return surem::LibraryUnusable;
    const QByteArray a = to_cp949(id), b = to_cp949(password);
    // Zero-filled buffers of the library's sizes; slotText later takes each one up to its first
    // zero.
    QByteArray value(surem::LoginValueSize, '\0');
    std::array<QByteArray, 3> groups;
    for (QByteArray &g : groups)
        g = QByteArray(surem::GroupSize, '\0');
    I32 cash = 0, each = 0;
    const I32 rc = fn(a.constData(), b.constData(), value.data(), groups[0].data(), groups[1].data(),
                      groups[2].data(), &cash, &each);
    // The login value stays as raw bytes, the form smsSend passes it on in; the callback groups
    // are decoded from code page 949.
    login.loginValue = slotText(value);
    for (int i = 0; i < 3; ++i)
        login.callbackGroups[i] = from_cp949(slotText(groups[i]));
    login.balance = cash;
    login.price = each;
    return rc;
}

int SuremSmsClient::smsConnect(int *handle)
{
    // Set before the lookup, so the caller's handle is invalid whenever the library can't be used.
    setOut(handle, surem::InvalidHandle);
    ClientLibrary &lib = smsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<ConnectFn>("SMSConnect");
    if (!fn)
        return surem::LibraryUnusable;
    I32 h = surem::InvalidHandle;
    const I32 rc = fn(&h);
    setOut(handle, h);
    return rc;
}

int SuremSmsClient::smsSend(int handle, const SuremShortMessage &m, int *balance, int *price)
{
    ClientLibrary &lib = smsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<SmsSendFn>("SMSSend");
    if (!fn)
        return surem::LibraryUnusable;
    const QByteArray id = to_cp949(m.id), access = to_cp949(m.accessCode), company = to_cp949(m.companyCode);
    QByteArray loginValue = m.loginValue; // a copy ends in a zero for the library
    std::array<QByteArray, 3> numbers, callbacks;
    for (int i = 0; i < 3; ++i) {
        // The three number groups, the three callback groups and the name go as fixed slots cut to
        // fit; text, date and time go as plain zero-ended bytes with no length cut.
        numbers[i] = slot(m.numberGroups[i], surem::GroupSize);
        callbacks[i] = slot(m.callbackGroups[i], surem::GroupSize);
    }
    const QByteArray name = slot(m.name, surem::NameSize);
    const QByteArray text = to_cp949(m.text), date = to_cp949(m.date), time = to_cp949(m.time);
    I32 cash = 0, each = 0;
    const I32 rc
        = fn(handle, m.messages, m.index, m.sequence, id.constData(), loginValue.constData(),
             access.constData(), company.constData(), numbers[0].constData(), numbers[1].constData(),
             numbers[2].constData(), name.constData(), callbacks[0].constData(), callbacks[1].constData(),
             callbacks[2].constData(), text.constData(), date.constData(), time.constData(), &cash, &each);
    setOut(balance, cash);
    setOut(price, each);
    return rc;
}

void SuremSmsClient::smsClose(int handle)
{
    ClientLibrary &lib = smsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    // With the entry missing nothing happens, and no result is returned either way.
    if (const auto fn = lib.entry<SmsCloseFn>("SMSClose"))
        fn(handle);
}

bool SuremSmsClient::usable()
{
    return smsLibrary().usable();
}

QString SuremSmsClient::errorString() const
{
    return smsLibrary().errorString();
}

QString SuremSmsClient::resultText(int code) const
{
    // The unusable code shows the library's own error text; every other code is the library's,
    // turned into text by sms_result_text.
    return code == surem::LibraryUnusable ? errorString() : sms_result_text(code);
}

int SuremMmsClient::mmsSend(const SuremLongMessage &m, int *out)
{
    ClientLibrary &lib = mmsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<MmsSendFn>("MMSSend");
    if (!fn)
        return surem::LibraryUnusable;
    I32 value = 0;
    // Fields go as UTF-16 with no conversion or size cut, and the library writes one value back
    // into out.
    const I32 rc = fn(w(m.sequence), w(m.mode), w(m.id), w(m.accessCode), w(m.recipient), w(m.callback),
                      w(m.title), w(m.text), w(m.dateTime), w(m.picture), w(m.extra1), w(m.extra2), &value);
    setOut(out, value);
    return rc;
}

int SuremMmsClient::mmsConnect(int *handle)
{
    setOut(handle, surem::InvalidHandle);
    ClientLibrary &lib = mmsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<ConnectFn>("MMSConnect");
    if (!fn)
        return surem::LibraryUnusable;
    I32 h = surem::InvalidHandle;
    const I32 rc = fn(&h);
    setOut(handle, h);
    return rc;
}

int SuremMmsClient::mmsSendDongbo(int handle, bool first, bool last, const SuremLongMessage &m, int *out)
{
    ClientLibrary &lib = mmsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<MmsSendDongboFn>("MMSSendDongbo");
    if (!fn)
        return surem::LibraryUnusable;
    I32 value = 0;
    // The handle is one that mmsConnect gave; first and last go to the library as 1 or 0.
    const I32 rc = fn(handle, first ? 1 : 0, last ? 1 : 0, w(m.sequence), w(m.mode), w(m.id), w(m.accessCode),
                      w(m.recipient), w(m.callback), w(m.title), w(m.text), w(m.dateTime), w(m.picture),
                      w(m.extra1), w(m.extra2), &value);
    setOut(out, value);
    return rc;
}

void SuremMmsClient::mmsClose(int handle, int *out)
{
    ClientLibrary &lib = mmsLibrary();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    I32 value = 0;
    // When the entry is missing, out still gets 0.
    if (const auto fn = lib.entry<MmsCloseFn>("MMSClose"))
        fn(handle, &value);
    setOut(out, value);
}

bool SuremMmsClient::usable()
{
    return mmsLibrary().usable();
}

QString SuremMmsClient::errorString() const
{
    return mmsLibrary().errorString();
}

QString SuremMmsClient::resultText(int code) const
{
    // Long-message codes are turned into text by the same sms_result_text as the short ones.
    return code == surem::LibraryUnusable ? errorString() : sms_result_text(code);
}

} // namespace quorvic
