/*
 * Downloads a single file over FTP with libcurl on a QtConcurrent worker, while the owning
 * FtpFileDownload object stays on its own thread. A shared Job holds the flags and counters that
 * the libcurl callbacks update on the worker, and every signal is posted back to the owner as a
 * queued call, so receivers never run on the worker. start builds the address with ftp_file_url
 * and runs the transfer; the transfer's last posted call clears running and emits finished. abort
 * only sets a flag that the progress callback reads, and the destructor aborts and then waits, so
 * the worker is gone before the object is.
 */
#include "telephony/recording_ftp.h"

#include "platform/curl_library.h"

#include <QFile>
#include <QMetaObject>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <curl/curl.h>

#include <mutex>

namespace quorvic {

namespace {

void curl_init_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct FtpFileDownload::Job
{
    // Also the context object of the posted calls; Qt drops queued functor calls whose context
    // object has been deleted.
    FtpFileDownload *owner = nullptr;
    // Written by abort on the owner's thread and read by the progress callback on the worker,
    // hence atomic.
    std::atomic<bool> abort{false};
    std::atomic<bool> running{false};
    // greeted, loggedIn, begun and lastReported are changed only by the worker's callbacks;
    // loggedIn and begun are read on the worker after curl_easy_perform returns.
    bool greeted = false;
    bool loggedIn = false;
    bool begun = false;
    qint64 lastReported = -1;
    QFile *out = nullptr;

    template <typename F> void post(F &&f) { QMetaObject::invokeMethod(owner, std::forward<F>(f), Qt::QueuedConnection); }

    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto *job = static_cast<Job *>(user);
        const qint64 n = qint64(size * count);
        // A short write returns 0, which libcurl treats as a write error that ends the transfer.
        return job->out->write(data, n) == n ? size_t(n) : 0;
    }

    // Only the server's replies are looked at: the lines the client sends
    // (with the password among them) are never read.
    static int debug(CURL *, curl_infotype type, char *data, size_t size, void *user)
    {
        if (type != CURLINFO_HEADER_IN)
            return 0;
        auto *job = static_cast<Job *>(user);
        const QByteArray line(data, qsizetype(size));
        FtpFileDownload *owner = job->owner;
        // 220 is the server's greeting and 230 an accepted login; each flag makes its signal fire
        // only once, even if such a reply comes again.
        if (line.startsWith("220") && !job->greeted) {
            job->greeted = true;
            job->post([owner] {
                emit owner->status(QStringLiteral("Connected."));
                emit owner->connected();
            });
        } else if (line.startsWith("230") && !job->loggedIn) {
            job->loggedIn = true;
            job->post([owner] { emit owner->loggedIn(); });
        }
        return 0;
    }

    static int progress(void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto *job = static_cast<Job *>(user);
        // A non-zero return makes libcurl stop the transfer as aborted, and it then ends as a
        // failure below.
        if (job->abort)
            return 1;
        FtpFileDownload *owner = job->owner;
        // total stays 0 when the server announced no size, so workBegin may carry 0 once bytes
        // start to arrive.
        if (!job->begun && (total > 0 || now > 0)) {
            job->begun = true;
            const qint64 size = total;
            job->post([owner, size] { emit owner->workBegin(size); });
        }
        // At most one report per 32 KiB and the last one.
        if (job->begun && now != job->lastReported
            && (now - job->lastReported >= 32 * 1024 || (total > 0 && now == total))) {
            // Example with total 100000: lastReported starts at -1, so the first report comes at
            // 32767 bytes, the next at 65535 or later, and the last at 100000.
            job->lastReported = now;
            const qint64 done = now;
            job->post([owner, done] { emit owner->work(done); });
        }
        return 0;
    }
};

QByteArray ftp_file_url(const QString &host, int port, const QString &remoteName)
{
    const QString h = host.trimmed();
    QByteArray hostPart;
    // A colon marks an unbracketed IPv6 literal. Other hosts go through toAce for international
    // names, and the raw UTF-8 is used if toAce yields nothing.
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        hostPart = '[' + h.toLatin1() + ']';
    else
        hostPart = QUrl::toAce(h);
    if (hostPart.isEmpty())
        hostPart = h.toUtf8();
    return "ftp://" + hostPart + ':' + QByteArray::number(port) + '/' + QUrl::toPercentEncoding(remoteName);
}

FtpFileDownload::FtpFileDownload(QObject *parent)
    : QObject(parent)
{
}

FtpFileDownload::~FtpFileDownload()
{
    abort();
    m_future.waitForFinished();
}

bool FtpFileDownload::isRunning() const
{
    return m_job && m_job->running;
}

void FtpFileDownload::abort()
{
    if (m_job)
        m_job->abort = true;
}

bool FtpFileDownload::start(const FtpAccount &account, const QString &remoteName, const QString &localPath,
                            int connectTimeoutSeconds)
{
    if (isRunning())
        return false;
    // The previous worker may still be returning after its last posted call; waiting makes sure
    // m_job is replaced only after that worker has ended.
    m_future.waitForFinished();
    // Without libcurl nothing is tried: the answer says so in the program's
    // words, a turn later as every other answer.
    if (QString why; !curl_library_loaded(&why)) {
        QMetaObject::invokeMethod(
            this, [this, why] { emit finished(NoLibrary, why); }, Qt::QueuedConnection);
        // Returning true means finished will follow; NoLibrary arrives through the same queued
        // path as a real outcome.
        return true;
    }
    curl_init_once();
    auto job = std::make_shared<Job>();
    job->owner = this;
    // Set before the job is published, so isRunning is true from here until the final posted call
    // runs.
    job->running = true;
    m_job = job;
    const QByteArray url = ftp_file_url(account.host, account.port, remoteName);
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    emit status(QStringLiteral("Connecting to %1:%2.").arg(account.host.trimmed()).arg(account.port));
    // The job, the address and the credentials are captured by value; the shared pointer keeps the
    // job alive for the callbacks even after m_job is replaced.
    m_future = QtConcurrent::run([job, url, user, password, localPath, connectTimeoutSeconds] {
        FtpFileDownload *owner = job->owner;
        QFile out(localPath);
        // Stays ConnectFailed when curl_easy_init returns null.
        Outcome outcome = ConnectFailed;
        QString error;
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            outcome = TransferFailed;
            error = out.errorString();
        } else if (CURL *curl = curl_easy_init()) {
            job->out = &out;
            char curlError[CURL_ERROR_SIZE] = {0};
            curl_easy_setopt(curl, CURLOPT_URL, url.constData());
            // libcurl refuses any scheme other than ftp for this transfer.
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
            curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr); // passive mode
            curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L); // binary
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectTimeoutSeconds));
            curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 30L);
            // A rate below one byte per second for 30 seconds ends the transfer as stalled.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Job::write);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, job.get());
            // libcurl calls the debug function only in verbose mode, so this setting is what makes
            // connected and loggedIn fire.
            curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
            curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Job::debug);
            curl_easy_setopt(curl, CURLOPT_DEBUGDATA, job.get());
            // Progress callbacks are off by default; this turns on the xferinfo callback that
            // carries abort and the work signals.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Job::progress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, job.get());
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
            const CURLcode rc = curl_easy_perform(curl);
            curl_easy_cleanup(curl);
            job->out = nullptr;
            if (rc == CURLE_OK && out.flush()) {
                outcome = Done;
            } else {
                // A failure after the 230 reply is put down to the transfer; a failure before it
                // is put down to the connection or the login.
                outcome = job->loggedIn ? TransferFailed : ConnectFailed;
                error = QString::fromUtf8(curlError[0] ? curlError : curl_easy_strerror(rc));
            }
        } else {
            error = QStringLiteral("curl could not be initialised");
        }
        out.close();
        // Any partial file is removed, so after a failure localPath is left absent.
        if (outcome != Done)
            out.remove();
        const bool begun = job->begun;
        job->post([owner, job, outcome, error, begun] {
            job->running = false;
            if (outcome == Done) {
                // An empty file may never trigger a progress call; workBegin(0) then keeps begin
                // and end paired before finished.
                if (!begun)
                    emit owner->workBegin(0);
                emit owner->workEnd();
            }
            emit owner->status(QStringLiteral("Disconnected."));
            emit owner->finished(outcome, error);
        });
    });
    return true;
}

} // namespace quorvic
