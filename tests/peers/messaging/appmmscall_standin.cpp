// Stand-in for the Surem long and picture message library. Every string it
// gets is UTF-16. It shares the Surem script (surem_standin.json) with the
// short-message stand-in: "accounts", "access_code", "callbacks",
// "recipient_codes", "connect_code" and "delay_ms" as described there
// (recipient and callback are digits already). A send on a handle that is
// not open: 22.

#include "standin_common.h"

#include <QJsonArray>

#include <cstdint>
#include <mutex>
#include <set>

namespace {

using WStr = const char16_t *;
// Key under which the script is read and every call is recorded.
const char *const kService = "surem";

// Guards g_handles and g_nextHandle, which connect, send and close share.
std::mutex g_lock;
std::set<std::int32_t> g_handles;
// Handles are handed out from 500 upward and never reused.
std::int32_t g_nextHandle = 500;

// The twelve strings of a long message.
struct Strings
{
    QString sequence, mode, id, access, recipient, callback, title, text, dateTime, picture, extra1, extra2;
};

// Arguments a to l map in order onto the twelve Strings fields.
Strings decode(WStr a, WStr b, WStr c, WStr d, WStr e, WStr f, WStr g, WStr h, WStr i, WStr j, WStr k, WStr l)
{
    using standin::from_utf16;
    return {from_utf16(a), from_utf16(b), from_utf16(c), from_utf16(d), from_utf16(e), from_utf16(f),
            from_utf16(g), from_utf16(h), from_utf16(i), from_utf16(j), from_utf16(k), from_utf16(l)};
}

// Checks run in a fixed order and the first failure decides. An absent or empty account for the id
// gives 73. An access text differing from the script's access_code, or from the built-in default
// when the script has none, gives 68. A callback missing from a scripted callbacks list gives 220.
// Otherwise the result is the recipient's code from recipient_codes, or 1 when none is set.
std::int32_t answer(const QJsonObject &s, const Strings &m)
{
    if (s.value(QStringLiteral("accounts")).toObject().value(m.id).toObject().isEmpty())
        return 73;
    if (m.access != s.value(QStringLiteral("access_code")).toString(QStringLiteral("QD-R3T-K7")))
        return 68;
    if (s.contains(QStringLiteral("callbacks"))
        && !s.value(QStringLiteral("callbacks")).toArray().contains(QJsonValue(m.callback)))
        return 220;
    return s.value(QStringLiteral("recipient_codes")).toObject().value(m.recipient).toInt(1);
}

// text_units counts UTF-16 code units, and picture_size is -1 when no picture path was given.
QJsonObject entry(const char *fn, const Strings &m, std::int32_t rc)
{
    return {{"fn", fn},
            {"sequence", m.sequence},
            {"mode", m.mode},
            {"id", m.id},
            {"access", m.access},
            {"recipient", m.recipient},
            {"callback", m.callback},
            {"title", m.title},
            {"text", m.text},
            {"text_units", int(m.text.size())},
            {"datetime", m.dateTime},
            {"picture", m.picture},
            {"picture_size", m.picture.isEmpty() ? -1 : standin::file_size(m.picture)},
            {"extra", QJsonArray{m.extra1, m.extra2}},
            {"result", rc}};
}

bool isOpen(std::int32_t handle)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_handles.count(handle) != 0;
}

} // namespace

// Needs no handle. The CallScope notes whether another call was in progress, and that is logged as
// overlap. The same code is written to out and returned.
STANDIN_EXPORT std::int32_t MMSSend(WStr a, WStr b, WStr c, WStr d, WStr e, WStr f, WStr g, WStr h, WStr i,
                                    WStr j, WStr k, WStr l, std::int32_t *out)
{
    const standin::CallScope scope;
    const QJsonObject s = standin::script(kService);
    standin::delay(s, kService, "MMSSend");
    const Strings m = decode(a, b, c, d, e, f, g, h, i, j, k, l);
    const std::int32_t rc = answer(s, m);
    *out = rc;
    QJsonObject logged = entry("MMSSend", m, rc);
    logged.insert(QStringLiteral("overlap"), scope.overlapped());
    standin::record(kService, logged);
    return rc;
}

// A scripted connect_code is returned with handle -1 and no handle registered; otherwise a new
// handle is registered and 1 is returned.
STANDIN_EXPORT std::int32_t MMSConnect(std::int32_t *handle)
{
    const QJsonObject s = standin::script(kService);
    standin::delay(s);
    std::int32_t rc = 1;
    if (s.contains(QStringLiteral("connect_code"))) {
        rc = s.value(QStringLiteral("connect_code")).toInt();
        *handle = -1;
    } else {
        const std::lock_guard<std::mutex> guard(g_lock);
        *handle = g_nextHandle++;
        g_handles.insert(*handle);
    }
    standin::record(kService, {{"fn", "MMSConnect"}, {"handle", *handle}, {"result", rc}});
    return rc;
}

STANDIN_EXPORT std::int32_t MMSSendDongbo(std::int32_t handle, std::int32_t first, std::int32_t last, WStr a,
                                          WStr b, WStr c, WStr d, WStr e, WStr f, WStr g, WStr h, WStr i,
                                          WStr j, WStr k, WStr l, std::int32_t *out)
{
    const QJsonObject s = standin::script(kService);
    standin::delay(s, kService, "MMSSendDongbo");
    const Strings m = decode(a, b, c, d, e, f, g, h, i, j, k, l);
    // An unknown or closed handle gives 22 without any account checks; first and last are only
    // logged.
    const std::int32_t rc = isOpen(handle) ? answer(s, m) : 22;
    *out = rc;
    QJsonObject e2 = entry("MMSSendDongbo", m, rc);
    e2.insert(QStringLiteral("handle"), handle);
    e2.insert(QStringLiteral("first"), first);
    e2.insert(QStringLiteral("last"), last);
    standin::record(kService, e2);
    return rc;
}

// Always returns 1; out reports whether the handle was open, and a second close of the same handle
// gives 0.
STANDIN_EXPORT std::int32_t MMSClose(std::int32_t handle, std::int32_t *out)
{
    bool open;
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        open = g_handles.erase(handle) != 0;
    }
    *out = open ? 1 : 0;
    standin::record(kService, {{"fn", "MMSClose"}, {"handle", handle}, {"was_open", open}});
    return 1;
}
