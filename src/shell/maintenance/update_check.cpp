/*
 * Checks an FTP update server for a newer version or a new notice. check_update_server gets the
 * root names from list_update_server, which builds the URL from the host and port settings,
 * refuses reserved names, and fetches a names-only listing through libcurl capped at 1 MiB.
 * evaluate_update_listing compares "last_" names against the installed version's digits, and
 * "notice_" names against the last notice check and now. UpdateChecker runs that chain on a pool
 * thread and emits finished. is_internet_connected reports whether a non-loopback interface is up
 * with an address, unless an override is set.
 */
#include "shell/maintenance/update_check.h"

#include "base/codepage.h"

#include <QNetworkInterface>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace quorvic {

namespace {

// strncmp over the bytes of two texts: a text that ends early compares as a
// terminator, exactly as the fixed buffers of the stored values did.
int compare_n(const QByteArray &a, const QByteArray &b, qsizetype n)
{
    // compare_n("125", "12", 2) is 0, since only two bytes are compared. With n 3, '5' meets the
    // implied terminator and gives 1.
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Equal terminators end the comparison early, as strncmp does.
        if (ca == 0)
            return 0;
    }
    return 0;
}

// Text taken from a listed name is only ever shown or passed as one argument;
// still, keep it to plain characters so it can never act as a path or a switch.
QString plain_text(const QString &text, int maxChars)
{
    QString out;
    for (const QChar c : text) {
        // The first unprintable character, slash, backslash or space ends the text instead of
        // being skipped, so "1.2.3 beta" becomes "1.2.3".
        if (out.size() >= maxChars)
            break;
        if (c.isPrint() && c != u'/' && c != u'\\' && !c.isSpace())
            out.append(c);
        else
            break;
    }
    return out;
}

// -1 means no override, and 0 or 1 force the answer. Being atomic, it is set and read without a
// lock.
std::atomic<int> g_internetOverride{-1};

void global_curl_init()
{
    static std::once_flag once;
    // Runs once per process, however many checks start at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr qsizetype kMaxListingBytes = 1024 * 1024;

size_t collect_body(char *data, size_t size, size_t count, void *user)
{
    auto *buffer = static_cast<QByteArray *>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than offered makes libcurl abort with a write error. A chunk that
    // would pass 1 MiB is refused whole, never partly appended.
    if (buffer->size() + static_cast<qsizetype>(bytes) > kMaxListingBytes)
        return 0; // a listing this large is not an update folder: stop reading
    buffer->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

} // namespace

// Keeps only ASCII digits, up to maxDigits of them, and skips everything else: "v1.2.30" gives
// "1230".
QByteArray collect_digits(const QString &text, int maxDigits)
{
    QByteArray digits;
    for (const QChar c : text) {
        if (digits.size() >= maxDigits)
            break;
        if (c >= u'0' && c <= u'9')
            digits.append(static_cast<char>(c.unicode()));
    }
    return digits;
}

QString update_host_part(const QString &hostSetting, int maxChars)
{
    // The text is cut to maxChars first, then at the first space, slash or backslash: "host/dir x"
    // gives "host".
    const QString head = hostSetting.left(maxChars);
    qsizetype end = 0;
    while (end < head.size() && head.at(end) != u' ' && head.at(end) != u'\\' && head.at(end) != u'/')
        ++end;
    return head.left(end);
}

UpdateCheckResult evaluate_update_listing(const QStringList &names, const QString &versionText,
                                          const QString &noticeLastCheck, const QDateTime &now)
{
    static const QString kLast = QStringLiteral("last_");
    static const QString kNotice = QStringLiteral("notice_");
    const QByteArray versionDigits = collect_digits(versionText);
    const QByteArray noticeDigits = collect_digits(noticeLastCheck);
    // A minute-resolution timestamp of 12 characters. Notice names are cut to this length.
    const QByteArray nowText = now.toString(QStringLiteral("yyyyMMddHHmm")).toLatin1();

    UpdateCheckResult result;
    bool newVersion = false;
    bool newNotice = false;
    QByteArray bestVersion;
    QByteArray bestNotice;
    for (const QString &name : names) {
        // Any name containing "last_" counts as a version. Its first 24 bytes are compared only
        // over the installed digits' length. With "1230" installed, "1240x" is newer, while
        // "12305" equals it and is not.
        if (const qsizetype at = name.indexOf(kLast); at >= 0) {
            const QByteArray found = name.mid(at + kLast.size()).toUtf8().left(24);
            if (compare_n(found, versionDigits, versionDigits.size()) > 0) {
                // Several newer versions may be listed: offer the newest, in
                // whatever order the server lists them.
                if (!newVersion || found > bestVersion)
                    bestVersion = found;
                newVersion = true;
            } else if (!newVersion) {
                // Until a newer one is seen, the last listed version is kept, so result.version
                // still shows what the server has.
                bestVersion = found;
            }
        } else if (const qsizetype nt = name.indexOf(kNotice); nt >= 0) {
            // A notice counts when it is later than the last check and earlier than now, each
            // compared over the notice's own length.
            const QByteArray found = name.mid(nt + kNotice.size()).toUtf8().left(nowText.size());
            const bool isNew = compare_n(found, noticeDigits, found.size()) > 0
                               && compare_n(found, nowText, found.size()) < 0;
            if (isNew) {
                // The newest notice that is due, never one dated in the future.
                if (!newNotice || found > bestNotice)
                    bestNotice = found;
                newNotice = true;
            } else if (!newNotice) {
                bestNotice = found;
            }
        }
    }
    // Both texts are cut at the first unsafe character and kept to 24 characters.
    result.version = plain_text(QString::fromUtf8(bestVersion), 24);
    result.notice = plain_text(QString::fromUtf8(bestNotice), 24);
    if (newVersion && newNotice)
        result.code = UpdateCheckResult::NewVersionAndNotice;
    else if (newVersion)
        result.code = UpdateCheckResult::NewVersion;
    else if (newNotice)
        result.code = UpdateCheckResult::NewNotice;
    else
        result.code = UpdateCheckResult::NothingNew;
    return result;
}

bool list_update_server(const UpdateServerAccount &account, QStringList *names, QString *error,
                        int timeoutSeconds)
{
    names->clear();
    const QString host = update_host_part(account.host);
    bool portOk = false;
    const int port = account.port.trimmed().toInt(&portOk);
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host, QUrl::StrictMode);
    // An unparsable or out-of-range port is left out, so the URL uses FTP's default.
    if (portOk && port > 0 && port < 65536)
        url.setPort(port);
    url.setPath(QStringLiteral("/"));
    // Strict mode leaves the URL invalid for a malformed host, which is refused here before any
    // network use.
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        if (error)
            *error = QStringLiteral("invalid update server host");
        return false;
    }
    // Names under the reserved domains never resolve: an installation whose
    // update server is not configured yet asks no name server at all.
    const QString lower = url.host().toLower();
    for (const QString &reserved : {QStringLiteral("example"), QStringLiteral("invalid")}) {
        // Both the bare names and any name ending in ".example" or ".invalid" match.
        if (lower == reserved || lower.endsWith(u'.' + reserved)) {
            if (error)
                *error = QStringLiteral("update server not configured");
            return false;
        }
    }

    global_curl_init();
    CURL *curl = curl_easy_init();
    if (!curl) {
        if (error)
            *error = QStringLiteral("curl could not be initialised");
        return false;
    }
    const QByteArray urlBytes = url.toEncoded();
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    QByteArray body;
    char curlError[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    // Only FTP is allowed for this transfer.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L); // names only
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);  // passive mode
    // Needed because the check runs on a pool thread: libcurl then uses no signals for its
    // timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds));
    // The whole transfer gets twice the connect limit, e.g. 10 seconds to connect and 20 overall.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds * 2));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    const CURLcode rc = curl_easy_perform(curl);
    long responseCode = 0;
    // A response code of 0 means the server never replied.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
    curl_easy_cleanup(curl);

    // Only complete lines count: a name cut off by a failure is no name.
    qsizetype complete = body.lastIndexOf('\n');
    // On success the whole body counts, even a last name without a newline. On failure only
    // complete lines count: "a\nb\nc" keeps a and b.
    const QByteArray usable = rc == CURLE_OK ? body : body.left(complete < 0 ? 0 : complete + 1);
    for (const QByteArray &line : usable.split('\n')) {
        // CRLF line ends are accepted by dropping the trailing '\r'.
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names->append(decode_utf8_or_cp949(name));
    }

    if (rc == CURLE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(curlError[0] ? curlError : curl_easy_strerror(rc));
    // Reached and logged in, but the listing broke off: what arrived still counts.
    const bool loggedIn = rc != CURLE_COULDNT_CONNECT && rc != CURLE_COULDNT_RESOLVE_HOST
                          && rc != CURLE_LOGIN_DENIED && rc != CURLE_URL_MALFORMAT
                          && !(rc == CURLE_OPERATION_TIMEDOUT && responseCode == 0);
    // A broken transfer still returns true when it got past login and delivered at least one name.
    return loggedIn && !names->isEmpty();
}

UpdateCheckResult check_update_server(const UpdateServerAccount &account, const QString &versionText,
                                      const QString &noticeLastCheck, const QDateTime &now)
{
    QStringList names;
    QString error;
    const bool listed = list_update_server(account, &names, &error);
    // A failed listing that still produced names is evaluated anyway. Only an empty failure
    // returns a result with just error set.
    if (!listed && names.isEmpty()) {
        UpdateCheckResult result;
        result.error = error.isEmpty() ? QStringLiteral("no answer") : error;
        return result;
    }
    return evaluate_update_listing(names, versionText, noticeLastCheck, now);
}

bool is_internet_connected()
{
    // A set override answers without looking at the interfaces.
    const int forced = g_internetOverride.load();
    if (forced >= 0)
        return forced == 1;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        // The first interface that is up, running, not loopback and has an address answers true.
        if (!nic.addressEntries().isEmpty())
            return true;
    }
    return false;
}

void set_internet_connected_override(std::optional<bool> value)
{
    g_internetOverride.store(value ? (*value ? 1 : 0) : -1);
}

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent)
{
    // Registering the type lets finished carry the result across queued connections.
    qRegisterMetaType<UpdateCheckResult>();
    connect(&m_watcher, &QFutureWatcher<UpdateCheckResult>::finished, this,
            [this] { emit finished(m_watcher.result()); });
}

UpdateChecker::~UpdateChecker()
{
    // The worker holds no pointer to this object: a check still running ends
    // on its own, within the transfer's time limits, and its result is dropped.
    m_watcher.disconnect(this);
}

void UpdateChecker::start(const UpdateServerAccount &account, const QString &versionText,
                          const QString &noticeLastCheck, const QDateTime &now)
{
    // A start while a check runs is ignored, not queued.
    if (m_watcher.isRunning())
        return;
    // The arguments are copied into the task, so the caller's objects may go once start returns.
    m_watcher.setFuture(QtConcurrent::run(check_update_server, account, versionText, noticeLastCheck, now));
}

} // namespace quorvic
