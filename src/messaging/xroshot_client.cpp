/*
 * Wraps the service library loaded at run time. Each XroshotClient call looks up one numbered
 * entry in the shared ClientLibrary and runs it under that library's call lock. Responses come
 * back through on_xroshot_result, which counts them into the XroshotResponses last passed to
 * deliverResultsTo, under g_targetLock. The destructor of that object unregisters it under the
 * same lock. XroshotResponses sums the results under its own mutex and wakes waitFor.
 * deliverResultsTo must come before submit, because a response can arrive before submit returns.
 */
#include "messaging/xroshot_client.h"

#include "base/codepage.h"
#include "messaging/client_library.h"

#include <cstring>

namespace quorvic {

namespace {

using I32 = std::int32_t;
using LoginFn = I32 (*)(const char *, const char *, XroshotResult *);
using LogoutFn = I32 (*)();
using SubmitFn = I32 (*)(XroshotRequest *, I32, I32);
using SetCallbackFn = I32 (*)(XroshotCallback);

ClientLibrary &library()
{
    return ClientLibrary::inProgramFolder(XroshotClient::libraryName());
}

// Where on_xroshot_result counts. Both are constant-initialised with no
// work at exit, so a response from a library thread while the process ends
// finds them intact.
std::mutex g_targetLock;
XroshotResponses *g_target = nullptr;

} // namespace

void xroshot_put_text(char *field, int size, const QString &text)
{
    // A zero or negative size writes nothing.
    if (size <= 0)
        return;
    std::memset(field, 0, size_t(size));
    // The field is zeroed first, and the text is cut to size - 1 bytes. For a 91-byte field at
    // most 90 bytes are copied, and byte 90 stays zero.
    const QByteArray bytes = to_cp949(cp949_left(text, size - 1));
    std::memcpy(field, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), size - 1)));
}

QString xroshot_text(const char *field, int size)
{
    // strnlen stops at size, so an unterminated field is read no further than its end; a negative
    // size reads nothing.
    return from_cp949(QByteArray(field, qsizetype(strnlen(field, size_t(qMax(size, 0))))));
}

XroshotResponses::~XroshotResponses()
{
    const std::lock_guard<std::mutex> guard(g_targetLock);
    // Clears the target only if it is this object, so another registered receiver keeps its
    // responses.
    if (g_target == this)
        g_target = nullptr;
}

void XroshotResponses::clear()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Waiters are woken to recheck their count against the reset totals.
    m_totals = Totals();
    m_changed.notify_all();
}

void XroshotResponses::add(const XroshotResult &result)
{
    // The text is decoded before locking, so the lock is held only for the updates.
    const QString text = xroshot_text(result.text);
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_totals.lastCode = result.code;
        m_totals.lastText = text;
        m_totals.successes += result.successes;
        m_totals.failures += result.failures;
        m_totals.lastThread = std::this_thread::get_id();
        ++m_totals.responses;
    }
    // Notified after the lock is released, so the woken waiter can take it at once.
    m_changed.notify_all();
}

XroshotResponses::Totals XroshotResponses::totals() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_totals;
}

bool XroshotResponses::waitFor(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate is checked before waiting, so a count already reached, or one of zero or less,
    // returns true at once.
    return m_changed.wait_for(lock, timeout, [&] { return m_totals.responses >= count; });
}

extern "C" void on_xroshot_result(XroshotResult *result)
{
    if (!result)
        return;
    // The lock is held through add(), so a destructor that clears g_target waits until the
    // response has been counted.
    const std::lock_guard<std::mutex> guard(g_targetLock);
    if (g_target)
        g_target->add(*result);
}

extern "C" void on_xroshot_ignore(XroshotResult *) {}

int XroshotClient::login(const QString &id, const QString &password, XroshotResult &result)
{
    // Zeroed first, so every field is empty when the library can't be used or leaves fields unset.
    std::memset(&result, 0, sizeof result);
    ClientLibrary &lib = library();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<LoginFn>("xroshot_ordinal_1");
    if (!fn) {
        result.code = xroshot::LibraryUnusable;
        xroshot_put_text(result.text,
                         QStringLiteral("크로샷 발송 모듈을 불러올 수 없습니다.\n%1").arg(lib.errorString()));
        return xroshot::LibraryUnusable;
    }
    // The encoded id and password stay alive for the whole call.
    const QByteArray a = to_cp949(id), b = to_cp949(password);
    const I32 rc = fn(a.constData(), b.constData(), &result);
    // Forces a final zero even if the library filled the whole text field.
    result.text[sizeof result.text - 1] = '\0';
    return rc;
}

void XroshotClient::logout()
{
    ClientLibrary &lib = library();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    if (const auto fn = lib.entry<LogoutFn>("xroshot_ordinal_2"))
        fn();
}

int XroshotClient::submit(XroshotRequest &request)
{
    ClientLibrary &lib = library();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    const auto fn = lib.entry<SubmitFn>("xroshot_ordinal_4");
    if (!fn)
        return xroshot::LibraryUnusable;
    return fn(&request, 0, 0);
}

void XroshotClient::setResultCallback(XroshotCallback callback)
{
    ClientLibrary &lib = library();
    const std::lock_guard<std::mutex> guard(lib.callLock());
    if (const auto fn = lib.entry<SetCallbackFn>("xroshot_ordinal_6"))
        fn(callback);
}

void XroshotClient::deliverResultsTo(XroshotResponses *target)
{
    {
        const std::lock_guard<std::mutex> guard(g_targetLock);
        // The target is set before the callback is registered, so no early response finds it
        // empty.
        g_target = target;
    }
    setResultCallback(&on_xroshot_result);
}

void XroshotClient::ignoreResults()
{
    setResultCallback(&on_xroshot_ignore);
}

QString XroshotClient::errorString() const
{
    return library().errorString();
}

} // namespace quorvic
