// The few libcurl calls the program makes (the update check, the recordings'
// FTP), with libcurl loaded at the first of them. Linked, libcurl brings
// some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, ...) that the
// dynamic loader would map and relocate at every start, before the first
// window, for transfers that most starts never make.
//
// The functions keep libcurl's names and signatures, so the callers use the
// library's own header as they would with the library linked. Without the
// library every call fails as libcurl's own calls fail: no handle, an
// initialisation error. The library loaded is the system's libcurl.so.4, or
// the file QUORVIC_CURL_LIBRARY names (the tests' stand-in for a computer
// without it).

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/curl_library.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdarg>
#include <dlfcn.h>

namespace {

struct CurlApi
{
    CURLcode (*globalInit)(long) = nullptr;
    CURL *(*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL *) = nullptr;
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL *) = nullptr;
    const char *(*easyStrerror)(CURLcode) = nullptr;
    bool loaded = false;
};

template <typename F>
void resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
}

const CurlApi &curl_api()
{
    static const CurlApi api = [] {
        CurlApi a;
        QByteArray name = qgetenv("QUORVIC_CURL_LIBRARY");
        if (name.isEmpty())
            name = "libcurl.so.4";
        void *library = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qWarning("libcurl could not be loaded: %s", dlerror());
            return a;
        }
        resolve(library, "curl_global_init", a.globalInit);
        resolve(library, "curl_easy_init", a.easyInit);
        resolve(library, "curl_easy_setopt", a.easySetopt);
        resolve(library, "curl_easy_perform", a.easyPerform);
        resolve(library, "curl_easy_getinfo", a.easyGetinfo);
        resolve(library, "curl_easy_cleanup", a.easyCleanup);
        resolve(library, "curl_easy_strerror", a.easyStrerror);
        a.loaded = a.globalInit && a.easyInit && a.easySetopt && a.easyPerform && a.easyGetinfo && a.easyCleanup
                   && a.easyStrerror;
        if (!a.loaded)
            qWarning("libcurl lacks a function the program calls");
        return a;
    }();
    return api;
}

} // namespace

CURLcode curl_global_init(long flags)
{
    const CurlApi &api = curl_api();
    return api.loaded ? api.globalInit(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init()
{
    const CurlApi &api = curl_api();
    return api.loaded ? api.easyInit() : nullptr;
}

CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    const CurlApi &api = curl_api();
    if (!api.loaded)
        return CURLE_FAILED_INIT;
    // The value's type follows from the option's number, as libcurl reads it.
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = api.easySetopt(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        rc = api.easySetopt(curl, option, va_arg(args, void *));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using Function = void (*)();
        rc = api.easySetopt(curl, option, va_arg(args, Function));
    } else if (option < CURLOPTTYPE_BLOB) {
        rc = api.easySetopt(curl, option, va_arg(args, curl_off_t));
    } else {
        rc = api.easySetopt(curl, option, va_arg(args, void *));
    }
    va_end(args);
    return rc;
}

CURLcode curl_easy_perform(CURL *curl)
{
    const CurlApi &api = curl_api();
    return api.loaded ? api.easyPerform(curl) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    const CurlApi &api = curl_api();
    if (!api.loaded)
        return CURLE_FAILED_INIT;
    // Every answer comes back through a pointer.
    va_list args;
    va_start(args, info);
    void *answer = va_arg(args, void *);
    va_end(args);
    return api.easyGetinfo(curl, info, answer);
}

void curl_easy_cleanup(CURL *curl)
{
    const CurlApi &api = curl_api();
    if (api.loaded)
        api.easyCleanup(curl);
}

const char *curl_easy_strerror(CURLcode code)
{
    const CurlApi &api = curl_api();
    static const QByteArray missing = quorvic::kCurlLibraryMissing.toUtf8();
    return api.loaded ? api.easyStrerror(code) : missing.constData();
}

bool quorvic::curl_library_loaded(QString *why)
{
    const CurlApi &api = curl_api();
    if (!api.loaded && why)
        *why = kCurlLibraryMissing; // the loader's reason went to the log
    return api.loaded;
}
