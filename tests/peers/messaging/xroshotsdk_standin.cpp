// Stand-in for the Xroshot messaging library. Script (xroshot_standin.json):
//   "accounts": {"<id>": "<password>"}
//   "login": {"return": 1, "code": -3, "text": "..."} answers every log-in
//            this way instead of checking the account
//   "callbacks": ["021234567", ...] registered callback numbers; a request
//                from any other is answered with code -1 and a text that
//                names "회신번호" (no list: every number passes)
//   "fail_numbers": ["<number>", ...] recipients counted as failed
//   "refuse": [n, ...] requests (numbered from 1 since the log-in) refused
//             with error number 3005: no response comes for them
//   "lose": [n, ...] requests accepted but never answered
//   "before_return": [n, ...] requests answered before the hand-over returns
//   "delay_ms": time from the hand-over to the response (others: at once)
//   "hang_ms": time the log-in and each hand-over take inside the library;
//              with "hang_ms_from": n only the n-th hand-over and those after
//   "answers": {"<n>": {"code": c, "text": "...", "failures": f}} the
//              response to request n (f of its recipients failed, default all)
// Responses come from a thread of the library, one per accepted request;
// each is journaled as "delivered" (with its request's number) once the
// registered callback has returned.
// Wrong account: return 1, code 1001. A request while logged out: 2001.

#include "standin_common.h"

#include <QJsonArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The records as the service lays them out, with native pointers.
using Path = char[261];
struct Recipient
{
    char name[51];
    char number[31];
};
struct Request
{
    std::int32_t kind;
    char title[68];
    void *content;
    std::int32_t count;
    Recipient *recipients;
    char callback[31];
    char reservation[17];
};
struct ShortText
{
    char text[91];
};
struct LongText
{
    char text[2004];
    std::int32_t pictureCount;
    Path *pictures;
    char reserved[8];
};
struct Spoken
{
    char text[1001];
    char voice[35];
    std::int32_t answerKeys;
};
struct VoiceFile
{
    char wav[264];
    std::int32_t answerKeys;
};
struct Fax
{
    std::int32_t count;
    Path *documents;
};
struct Result
{
    std::int32_t code;
    char text[2052];
    std::int32_t successes;
    std::int32_t failures;
};
using Callback = void (*)(Result *);

const char *const kService = "xroshot";
constexpr int kMaxList = 100000; // counts beyond this are not believed

void put(char *field, int size, const QString &text)
{
    std::memset(field, 0, size_t(size));
    const QByteArray bytes = standin::to_cp949(text).left(size - 1);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

QJsonArray paths(const Path *list, int count)
{
    QJsonArray out;
    for (int i = 0; list && i < count && i < kMaxList; ++i) {
        const QString path = standin::from_cp949(list[i], 261);
        out.append(QJsonObject{{"path", path}, {"size", standin::file_size(path)}});
    }
    return out;
}

QJsonObject content(const Request &r)
{
    using standin::byte_length;
    using standin::from_cp949;
    if (!r.content)
        return QJsonObject{{"missing", true}};
    switch (r.kind) {
    case 1: {
        const auto *c = static_cast<const ShortText *>(r.content);
        return {{"text", from_cp949(c->text, 91)}, {"text_bytes", byte_length(c->text, 91)}};
    }
    case 2: {
        const auto *c = static_cast<const LongText *>(r.content);
        return {{"text", from_cp949(c->text, 2004)},
                {"text_bytes", byte_length(c->text, 2004)},
                {"pictures", paths(c->pictures, c->pictureCount)}};
    }
    case 3: {
        const auto *c = static_cast<const Spoken *>(r.content);
        return {{"text", from_cp949(c->text, 1001)},
                {"text_bytes", byte_length(c->text, 1001)},
                {"voice", from_cp949(c->voice, 35)},
                {"answer_keys", c->answerKeys}};
    }
    case 4: {
        const auto *c = static_cast<const VoiceFile *>(r.content);
        const QString wav = from_cp949(c->wav, 264);
        return {{"wav", wav}, {"wav_size", standin::file_size(wav)}, {"answer_keys", c->answerKeys}};
    }
    case 5: {
        const auto *c = static_cast<const Fax *>(r.content);
        return {{"documents", paths(c->documents, c->count)}};
    }
    default:
        return QJsonObject{{"unknown_kind", r.kind}};
    }
}

bool listed(const QJsonObject &s, const char *key, int n)
{
    return s.value(QLatin1String(key)).toArray().contains(QJsonValue(n));
}

// The library's own thread: delivers responses when they are due.
class Responder
{
public:
    ~Responder()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void setCallback(Callback cb)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_callback = cb;
    }

    // Queues the response; returns its number for waitDelivered.
    long long queue(const Result &result, std::chrono::milliseconds delay, int request)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_queue.push_back({std::chrono::steady_clock::now() + delay, result, ++m_queued, request});
        m_wake.notify_all();
        return m_queued;
    }

    void waitDelivered(long long number)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_delivered >= number || m_stop; });
    }

private:
    struct Item
    {
        std::chrono::steady_clock::time_point due;
        Result result;
        long long number;
        int request;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            if (m_queue.empty()) {
                m_wake.wait(lock);
                continue;
            }
            // Responses go out in the order they were queued.
            if (std::chrono::steady_clock::now() < m_queue.front().due) {
                m_wake.wait_until(lock, m_queue.front().due);
                continue;
            }
            Item item = m_queue.front();
            m_queue.pop_front();
            const Callback cb = m_callback;
            lock.unlock();
            if (cb)
                cb(&item.result);
            standin::record(kService, {{"fn", "delivered"}, {"n", item.request}, {"callback", cb != nullptr}});
            lock.lock();
            m_delivered = item.number;
            m_wake.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    std::thread m_thread;
    Callback m_callback = nullptr;
    long long m_queued = 0;
    long long m_delivered = 0;
    bool m_stop = false;
};

Responder g_responder;
std::mutex g_stateLock;
bool g_loggedIn = false;
int g_requests = 0; // since the last log-in

} // namespace

STANDIN_EXPORT std::int32_t xroshot_ordinal_1(const char *id, const char *password, Result *result)
{
    const QJsonObject s = standin::script(kService);
    if (!s.contains(QStringLiteral("hang_ms_from")))
        standin::delay(s, kService, "login", "hang_ms");
    const QString user = standin::from_cp949(id);
    std::int32_t rc = 0;
    if (s.contains(QStringLiteral("login"))) {
        const QJsonObject answer = s.value(QStringLiteral("login")).toObject();
        rc = answer.value(QStringLiteral("return")).toInt();
        result->code = answer.value(QStringLiteral("code")).toInt();
        put(result->text, 2052, answer.value(QStringLiteral("text")).toString());
    } else if (s.value(QStringLiteral("accounts")).toObject().value(user).toString()
                   == standin::from_cp949(password)
               && s.value(QStringLiteral("accounts")).toObject().contains(user)) {
        result->code = 0;
        put(result->text, 2052, QStringLiteral("로그인 성공"));
    } else {
        rc = 1;
        result->code = 1001;
        put(result->text, 2052, QStringLiteral("아이디 또는 비밀번호가 틀립니다. (\"%1\")").arg(user));
    }
    {
        const std::lock_guard<std::mutex> guard(g_stateLock);
        g_loggedIn = rc == 0 || result->code == -3;
        g_requests = 0;
    }
    standin::record(kService, {{"fn", "login"}, {"id", user}, {"result", rc}, {"code", result->code}});
    return rc;
}

STANDIN_EXPORT std::int32_t xroshot_ordinal_2()
{
    {
        const std::lock_guard<std::mutex> guard(g_stateLock);
        g_loggedIn = false;
    }
    standin::record(kService, {{"fn", "logout"}});
    return 0;
}

STANDIN_EXPORT std::int32_t xroshot_ordinal_4(Request *request, std::int32_t a, std::int32_t b)
{
    const standin::CallScope scope;
    const QJsonObject s = standin::script(kService);
    standin::delay(s, kService, "submit", "hang_ms");
    bool loggedIn;
    int n;
    {
        const std::lock_guard<std::mutex> guard(g_stateLock);
        loggedIn = g_loggedIn;
        n = ++g_requests;
    }
    QJsonObject entry{{"fn", "submit"}, {"n", n}, {"a", a}, {"b", b}, {"overlap", scope.overlapped()}};
    std::int32_t rc = 0;
    if (!request) {
        rc = 2002;
    } else {
        const Request &r = *request;
        QJsonArray recipients;
        int failed = 0;
        const QJsonArray failing = s.value(QStringLiteral("fail_numbers")).toArray();
        for (int i = 0; r.recipients && i < r.count && i < kMaxList; ++i) {
            const QString number = standin::from_cp949(r.recipients[i].number, 31);
            recipients.append(
                QJsonObject{{"name", standin::from_cp949(r.recipients[i].name, 51)}, {"number", number}});
            if (failing.contains(QJsonValue(number)))
                ++failed;
        }
        const QString callback = standin::from_cp949(r.callback, 31);
        entry.insert(QStringLiteral("kind"), r.kind);
        entry.insert(QStringLiteral("title"), standin::from_cp949(r.title, 68));
        entry.insert(QStringLiteral("title_bytes"), standin::byte_length(r.title, 68));
        entry.insert(QStringLiteral("count"), r.count);
        entry.insert(QStringLiteral("recipients"), recipients);
        entry.insert(QStringLiteral("callback"), callback);
        entry.insert(QStringLiteral("reservation"), standin::from_cp949(r.reservation, 17));
        entry.insert(QStringLiteral("content"), content(r));

        if (!loggedIn)
            rc = 2001;
        else if (listed(s, "refuse", n))
            rc = 3005;
        if (rc == 0 && !listed(s, "lose", n)) {
            Result answer{};
            const QJsonObject scripted
                = s.value(QStringLiteral("answers")).toObject().value(QString::number(n)).toObject();
            if (!scripted.isEmpty()) {
                answer.code = scripted.value(QStringLiteral("code")).toInt();
                put(answer.text, 2052, scripted.value(QStringLiteral("text")).toString());
                answer.failures = scripted.value(QStringLiteral("failures")).toInt(r.count);
                answer.successes = r.count - answer.failures;
            } else if (s.contains(QStringLiteral("callbacks"))
                && !s.value(QStringLiteral("callbacks")).toArray().contains(QJsonValue(callback))) {
                answer.code = -1;
                put(answer.text, 2052, QStringLiteral("등록되지 않은 회신번호입니다. (%1)").arg(callback));
                answer.failures = r.count;
            } else {
                answer.code = 0;
                put(answer.text, 2052, QStringLiteral("요청 %1 처리 완료").arg(n));
                answer.successes = r.count - failed;
                answer.failures = failed;
            }
            const bool early = listed(s, "before_return", n);
            const auto delay
                = std::chrono::milliseconds(early ? 0 : s.value(QStringLiteral("delay_ms")).toInt());
            const long long number = g_responder.queue(answer, delay, n);
            if (early)
                g_responder.waitDelivered(number);
        }
    }
    entry.insert(QStringLiteral("result"), rc);
    standin::record(kService, entry);
    return rc;
}

STANDIN_EXPORT std::int32_t xroshot_ordinal_6(Callback callback)
{
    g_responder.setCallback(callback);
    standin::record(kService, {{"fn", "set_callback"}, {"null", callback == nullptr}});
    return 0;
}
