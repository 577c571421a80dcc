// Stand-in for the Surem short-message library. Script (surem_standin.json):
//   "accounts": {"<id>": {"password": "...", "balance": 10000}}
//   "access_code": expected access code (default "QD-R3T-K7"; else 68)
//   "company_code": expected company code (default "KZQ"; else 68)
//   "price": price of one short message (default 22)
//   "login_value": the value UserLogin hands out (default "LOGIN-OK")
//   "callback_groups": ["02", "123", "4567"] the account's callback number
//   "callbacks": ["021234567", ...] registered callback numbers; a send
//                from any other gives 220 (no list: every number passes)
//   "recipient_codes": {"<digits>": 67} the answer for that recipient
//   "connect_code": when set, SMSConnect fails with it and handle -1
//   "delay_ms": time each call takes; with "delay_ms_from": n only the n-th
//               SMSSend (counted since the script was set) and those after
// Unknown account or wrong password: 73. A send on a handle that is not
// open: 22.

#include "standin_common.h"

#include <QJsonArray>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Names both files beside the library: the script surem_standin.json, read by standin::script, and
// the journal surem_standin.log, written by standin::record.
const char *const kService = "surem";

// Guards g_handles and g_nextHandle, because SMSConnect, SMSSend and SMSClose may be called from
// different threads.
std::mutex g_lock;
// Holds the handles SMSConnect has handed out that SMSClose has not yet removed. SMSSend answers
// 22 for any handle that is not in this set.
std::set<std::int32_t> g_handles;
// Counts up from 100 for as long as the library stays loaded, and a handle is never handed out
// again: two connects give 100 and 101, even when 100 was closed in between.
std::int32_t g_nextHandle = 100;

// An id missing from "accounts", or a script with no "accounts" at all, yields an empty object,
// which every caller treats as an unknown account.
QJsonObject account(const QJsonObject &script, const QString &id)
{
    return script.value(QStringLiteral("accounts")).toObject().value(id).toObject();
}

// Zeroes the whole field first, then copies at most size - 1 encoded bytes, so the field always
// ends in a zero byte. With size 5 and "02345", only "0234" is written.
void put(char *slot, int size, const QString &text)
{
    std::memset(slot, 0, size_t(size));
    const QByteArray bytes = standin::to_cp949(text).left(size - 1);
    std::memcpy(slot, bytes.constData(), size_t(bytes.size()));
}

// A size of -1 reads up to the terminator. A positive size reads a fixed field up to its first
// zero or its width, whichever comes first.
QJsonValue text(const char *value, int size = -1)
{
    return standin::from_cp949(value, size);
}

} // namespace

STANDIN_EXPORT std::int32_t UserCashCheck(const char *id, const char *access, std::int32_t service,
                                          std::int32_t *balance, std::int32_t *price)
{
    // Taken before the delay, so the wait counts as part of this call; any other call that starts
    // meanwhile is journaled as overlapping.
    const standin::CallScope scope;
    // Reread on every call, so a test may change the answers between two calls.
    const QJsonObject s = standin::script(kService);
    standin::delay(s);
    const QString user = standin::from_cp949(id);
    const QJsonObject acct = account(s, user);
    // The account is checked before the access code: an unknown id answers 73 even when the access
    // code is also wrong. On 73 or 68, balance and price are left untouched.
    std::int32_t rc = 1;
    if (acct.isEmpty())
        rc = 73;
    else if (standin::from_cp949(access)
             != s.value(QStringLiteral("access_code")).toString(QStringLiteral("QD-R3T-K7")))
        rc = 68;
    if (rc == 1) {
        *balance = acct.value(QStringLiteral("balance")).toInt();
        *price = s.value(QStringLiteral("price")).toInt(22);
    }
    // The access code is journaled as it was passed, even when it was wrong, so a test can see
    // what the program sent.
    standin::record(kService, {{"fn", "UserCashCheck"},
                               {"id", user},
                               {"access", text(access)},
                               {"service", service},
                               {"result", rc},
                               {"overlap", scope.overlapped()}});
    return rc;
}

STANDIN_EXPORT std::int32_t UserLogin(const char *id, const char *password, char *loginValue, char *cb1,
                                      char *cb2, char *cb3, std::int32_t *balance, std::int32_t *price)
{
    // UserLogin takes no CallScope, so overlapping log-ins are not marked in the journal.
    const QJsonObject s = standin::script(kService);
    standin::delay(s);
    const QString user = standin::from_cp949(id);
    const QJsonObject acct = account(s, user);
    const bool ok = !acct.isEmpty()
                    && standin::from_cp949(password) == acct.value(QStringLiteral("password")).toString();
    const std::int32_t rc = ok ? 1 : 73;
    if (ok) {
        // The caller's buffer must hold 30 bytes: at most 29 bytes of text plus the terminating
        // zero.
        put(loginValue, 30, s.value(QStringLiteral("login_value")).toString(QStringLiteral("LOGIN-OK")));
        const QJsonArray groups = s.value(QStringLiteral("callback_groups")).toArray();
        // Each callback-group field is 5 bytes wide. Entries missing from "callback_groups" read
        // as empty text, so with ["02"] only cb1 gets text and cb2 and cb3 are left zeroed.
        char *groupSlots[3] = {cb1, cb2, cb3};
        for (int i = 0; i < 3; ++i)
            put(groupSlots[i], 5, groups.at(i).toString());
        *balance = acct.value(QStringLiteral("balance")).toInt();
        *price = s.value(QStringLiteral("price")).toInt(22);
    }
    // Only whether the password matched is journaled, never the password itself.
    standin::record(kService, {{"fn", "UserLogin"}, {"id", user}, {"password_matched", ok}, {"result", rc}});
    return rc;
}

STANDIN_EXPORT std::int32_t SMSConnect(std::int32_t *handle)
{
    const QJsonObject s = standin::script(kService);
    standin::delay(s);
    std::int32_t rc = 1;
    // A set "connect_code" is returned as the result (0 when it is not a number). The handle -1
    // never enters g_handles, so a later SMSSend with it gets 22.
    if (s.contains(QStringLiteral("connect_code"))) {
        rc = s.value(QStringLiteral("connect_code")).toInt();
        *handle = -1;
    } else {
        // Only the handling of the handle needs the lock. The script read and the delay above run
        // without it.
        const std::lock_guard<std::mutex> guard(g_lock);
        *handle = g_nextHandle++;
        g_handles.insert(*handle);
    }
    standin::record(kService, {{"fn", "SMSConnect"}, {"handle", *handle}, {"result", rc}});
    return rc;
}

STANDIN_EXPORT std::int32_t SMSSend(std::int32_t handle, std::int32_t messages, std::int32_t index,
                                    std::int32_t sequence, const char *id, const char *loginValue,
                                    const char *access, const char *company, const char *n1, const char *n2,
                                    const char *n3, const char *name, const char *cb1, const char *cb2,
                                    const char *cb3, const char *body, const char *date, const char *time,
                                    std::int32_t *balance, std::int32_t *price)
{
    const standin::CallScope scope;
    const QJsonObject s = standin::script(kService);
    // Passing the service and the function name lets "delay_ms_from" count earlier SMSSend lines
    // in the journal. The other calls pass neither, so they never wait while "delay_ms_from" is
    // set.
    standin::delay(s, kService, "SMSSend");
    bool open;
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        // Read once under the lock: a close on another thread after this point does not change
        // this call's answer.
        open = g_handles.count(handle) != 0;
    }
    // Fixed slots are read only within their size.
    const QString number
        = standin::from_cp949(n1, 5) + standin::from_cp949(n2, 5) + standin::from_cp949(n3, 5);
    // Joins the three 5-byte fields, so "02" + "123" + "4567" gives "021234567", which is compared
    // as a whole against "callbacks".
    const QString callback
        = standin::from_cp949(cb1, 5) + standin::from_cp949(cb2, 5) + standin::from_cp949(cb3, 5);
    const QString user = standin::from_cp949(id);
    const QJsonObject acct = account(s, user);
    // The first failing check wins, in this order: handle, account, access or company code,
    // callback number. Otherwise the joined recipient number is looked up in "recipient_codes",
    // and 1 is the default. Balance and price are written whatever the result; an unknown account
    // gives a balance of 0.
    std::int32_t rc = 1;
    if (!open)
        rc = 22;
    else if (acct.isEmpty())
        rc = 73;
    else if (standin::from_cp949(access)
                 != s.value(QStringLiteral("access_code")).toString(QStringLiteral("QD-R3T-K7"))
             || standin::from_cp949(company)
                    != s.value(QStringLiteral("company_code")).toString(QStringLiteral("KZQ")))
        rc = 68;
    else if (s.contains(QStringLiteral("callbacks"))
             && !s.value(QStringLiteral("callbacks")).toArray().contains(QJsonValue(callback)))
        rc = 220;
    else
        rc = s.value(QStringLiteral("recipient_codes")).toObject().value(number).toInt(1);
    *balance = acct.value(QStringLiteral("balance")).toInt();
    *price = s.value(QStringLiteral("price")).toInt(22);
    // Name and numbers are journaled only within their field widths. name_bytes and text_bytes
    // give the raw byte counts, so a test can check the encoded length.
    standin::record(kService, {{"fn", "SMSSend"},
                               {"handle", handle},
                               {"messages", messages},
                               {"index", index},
                               {"sequence", sequence},
                               {"id", user},
                               {"login_value", text(loginValue)},
                               {"access", text(access)},
                               {"company", text(company)},
                               {"numbers", QJsonArray{text(n1, 5), text(n2, 5), text(n3, 5)}},
                               {"name", text(name, 20)},
                               {"name_bytes", standin::byte_length(name, 20)},
                               {"callbacks", QJsonArray{text(cb1, 5), text(cb2, 5), text(cb3, 5)}},
                               {"text", text(body)},
                               {"text_bytes", standin::byte_length(body)},
                               {"date", text(date)},
                               {"time", text(time)},
                               {"result", rc},
                               {"overlap", scope.overlapped()}});
    return rc;
}

// Returns 1 even for a handle that was never opened or is already closed; "was_open" in the
// journal tells these cases apart.
STANDIN_EXPORT std::int32_t SMSClose(std::int32_t handle)
{
    bool open;
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        open = g_handles.erase(handle) != 0;
    }
    standin::record(kService, {{"fn", "SMSClose"}, {"handle", handle}, {"was_open", open}});
    return 1;
}
