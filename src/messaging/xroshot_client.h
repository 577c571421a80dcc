#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The Xroshot service (text, picture, spoken and recorded voice messages,
// faxes) is reached through one library in the program folder,
// libxroshotsdk.so, loaded at run time. Its entry points stand for the
// service's numbered functions (C calling convention):
//
//   int32_t xroshot_ordinal_1(const char *id, const char *password, XroshotResult *result);
//       log in: 0 = logged in; else a failure whose text is in *result, except
//       that result code -3 counts as logged in.
//   int32_t xroshot_ordinal_2(void);
//       log out.
//   int32_t xroshot_ordinal_4(XroshotRequest *request, int32_t, int32_t);
//       hand over one request (the two numbers are 0): 0 = accepted, and
//       exactly one response for it will come through the result callback;
//       any other value is an error number and no response comes.
//   int32_t xroshot_ordinal_6(void (*callback)(XroshotResult *));
//       sets the result callback, in force until the next call.
//
// The callback runs once per response, possibly on a thread of the library
// and possibly before ordinal 4 has returned; the XroshotResult it gets is
// valid during the call only.
//
// Texts are NUL-terminated byte strings in Windows code page 949, padded with
// zeros. The records below keep the fields, their order and their sizes of the
// service's 32-bit layout; pointers and the padding that aligns them are native.

namespace quorvic {

extern "C" {

using XroshotPath = char[261]; // one picture or document path

struct XroshotRecipient
{
    char name[51];
    char number[31];
};
static_assert(sizeof(XroshotRecipient) == 82);

struct XroshotRequest
{
    std::int32_t kind; // XroshotKind
    char title[68];
    void *content; // the XroshotContent block of the kind
    std::int32_t recipientCount;
    XroshotRecipient *recipients;
    char callback[31];    // digits only
    char reservation[17]; // "yyyyMMddhhmm00", or empty to send at once
};

// Content of kind 1, a short text message.
struct XroshotShortText
{
    char text[91];
};
static_assert(sizeof(XroshotShortText) == 91);

// Content of kind 2, a long text message with pictures or none.
struct XroshotLongText
{
    char text[2004];
    std::int32_t pictureCount;
    XroshotPath *pictures;
    char reserved[8];
};

// Content of kind 3, a text read out by the service.
struct XroshotSpoken
{
    char text[1001];
    char voice[35];          // always "YUMI"
    std::int32_t answerKeys; // 0: no answer is collected
};
static_assert(sizeof(XroshotSpoken) == 1040);

// Content of kind 4, a recorded voice message.
struct XroshotVoiceFile
{
    char wavPath[264];
    std::int32_t answerKeys;
};
static_assert(sizeof(XroshotVoiceFile) == 268);

// Content of kind 5, a fax of documents, the cover page first.
struct XroshotFax
{
    std::int32_t documentCount;
    XroshotPath *documents;
};

struct XroshotResult
{
    std::int32_t code;
    char text[2052];
    std::int32_t successes;
    std::int32_t failures;
};
static_assert(sizeof(XroshotResult) == 2064);

using XroshotCallback = void (*)(XroshotResult *);

} // extern "C"

// The kinds of request.
enum class XroshotKind : std::int32_t {
    ShortText = 1, // 90 bytes
    LongText = 2,  // 2000 bytes, pictures
    Spoken = 3,    // 1000 bytes read out
    VoiceFile = 4, // a WAV file
    Fax = 5,
};

namespace xroshot {
constexpr int LoggedInAlready = -3;    // a log-in answered with this code counts as logged in
constexpr int LibraryUnusable = -1000; // our code when the library can't be loaded
} // namespace xroshot

// Copies the text into a fixed field: code page 949, cut to size - 1 bytes
// without splitting a character, the rest zeros.
void xroshot_put_text(char *field, int size, const QString &text);
template<int N>
void xroshot_put_text(char (&field)[N], const QString &text)
{
    xroshot_put_text(field, N, text);
}
// The text of a fixed field, up to its first zero.
QString xroshot_text(const char *field, int size);
template<int N>
QString xroshot_text(const char (&field)[N])
{
    return xroshot_text(field, N);
}

// The totals of the responses to a send, safe to update from the library's
// thread while another thread waits for them.
class XroshotResponses
{
public:
    struct Totals
    {
        int responses = 0;
        int lastCode = 0;
        QString lastText;
        int successes = 0;
        int failures = 0;
        std::thread::id lastThread; // the thread that delivered the last response
    };

    XroshotResponses() = default;
    ~XroshotResponses(); // stops receiving first
    XroshotResponses(const XroshotResponses &) = delete;
    XroshotResponses &operator=(const XroshotResponses &) = delete;

    void clear();
    // Counts one response: code, text and the two sums, all seen together.
    void add(const XroshotResult &result);
    Totals totals() const;
    // Blocks (no event loop runs) until at least `count` responses have been
    // counted or the timeout has passed; true when they came.
    bool waitFor(int count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Totals m_totals;
};

// The result callbacks handed to the library: on_xroshot_result counts each
// response into the XroshotResponses that receives them (none: dropped),
// on_xroshot_ignore does nothing.
extern "C" void on_xroshot_result(XroshotResult *result);
extern "C" void on_xroshot_ignore(XroshotResult *result);

// libxroshotsdk.so.
class XroshotClient
{
public:
    static QString libraryName() { return QStringLiteral("libxroshotsdk.so"); }

    // Clears the result and logs in (ordinal 1). When the library can't be
    // used, returns xroshot::LibraryUnusable with a text that names its file.
    int login(const QString &id, const QString &password, XroshotResult &result);
    void logout();
    // Ordinal 4 with the request, 0, 0. xroshot::LibraryUnusable when the
    // library can't be used (no response will come).
    int submit(XroshotRequest &request);
    // Ordinal 6 with the given callback.
    void setResultCallback(XroshotCallback callback);
    // Responses from now on go to `target` through on_xroshot_result.
    void deliverResultsTo(XroshotResponses *target);
    // Registers on_xroshot_ignore; responses from now on are dropped.
    void ignoreResults();

    QString errorString() const;
};

} // namespace quorvic
