#include "messaging/xroshot_send.h"

#include "base/codepage.h"
#include "base/text_functions.h"
#include "messaging/recipient_items.h"
#include "messaging/send_log_file.h"
#include "messaging/send_road.h"

#include <cstring>
#include <memory>
#include <vector>

namespace quorvic {

namespace {

const QString kNamePlaceholder = QStringLiteral("{받는분}");

// The paths of a picture or document list in the library's 261-byte slots.
class PathList
{
public:
    explicit PathList(const QStringList &paths) : m_count(int(paths.size()))
    {
        if (m_count == 0)
            return;
        m_paths = std::make_unique<XroshotPath[]>(size_t(m_count));
        for (int i = 0; i < m_count; ++i)
            xroshot_put_text(m_paths[size_t(i)], paths.at(i));
    }
    int count() const { return m_count; }
    XroshotPath *data() const { return m_paths.get(); }

private:
    int m_count = 0;
    std::unique_ptr<XroshotPath[]> m_paths;
};

// The content blocks of every kind; the request points at the one of its kind.
struct Contents
{
    XroshotShortText shortText{};
    XroshotLongText longText{};
    XroshotSpoken spoken{};
    XroshotVoiceFile voiceFile{};
    XroshotFax fax{};
};

// How often a wait for an answer looks whether the program's close ended it.
constexpr std::chrono::milliseconds kEndLook{50};

void call(const std::function<void(const QString &)> &f, const QString &text)
{
    if (f)
        f(text);
}

} // namespace

int xroshot_text_limit(XroshotKind kind)
{
    switch (kind) {
    case XroshotKind::ShortText:
        return 90;
    case XroshotKind::LongText:
        return 2000;
    case XroshotKind::Spoken:
        return 1000;
    default:
        return 0;
    }
}

QString personalise_text(const QString &name, const QString &text, int limit)
{
    QString out = text;
    out.replace(kNamePlaceholder, name);
    return truncate_dbcs(out, limit);
}

QString xroshot_batch_state(int total, int first, int last, int batch)
{
    if (batch == 1)
        return QStringLiteral("총 %1 자료중 %2번째 자료를 보내고 있습니다.").arg(total).arg(first);
    return QStringLiteral("총 %1 자료중 [%2~%3] 자료를 보내고 있습니다.").arg(total).arg(first).arg(last);
}

QString xroshot_batch_line(const QString &firstItem, int count, int batch)
{
    if (batch == 1)
        return firstItem;
    return QStringLiteral("%1 외  ( %2 명)").arg(firstItem).arg(count - 1);
}

QString xroshot_refused_line(int code, const QString &line)
{
    return QStringLiteral("전송실패 : errer num [ %1 ] : %2").arg(code).arg(line);
}

QString xroshot_no_response_line(int seconds, const QString &line)
{
    return QStringLiteral("응답없음 : %1 초 동안 전송 결과가 오지 않았습니다 : %2").arg(seconds).arg(line);
}

QString xroshot_not_awaited_line(const QString &line)
{
    return QStringLiteral("응답없음 : 프로그램 종료로 전송 결과를 기다리지 않았습니다 (전송실패로 셉니다) : %1").arg(line);
}

QString xroshot_sent_line(int done, int successes, int failures, const QString &line)
{
    return QStringLiteral("전송: %1    성공: %2 / 실패: %3       ■ %4")
        .arg(done, 6)
        .arg(successes, 6, 10, QLatin1Char('0'))
        .arg(failures, 6, 10, QLatin1Char('0'))
        .arg(line);
}

bool send_xroshot_batches(XroshotClient &client, const XroshotSendJob &job, OutgoingMessage &message,
                          const XroshotSendView &view, std::chrono::milliseconds wait)
{
    const int total = int(job.recipients.size());
    const int batch = qMax(1, job.batch);
    const int limit = xroshot_text_limit(job.kind);

    // One recipient array, one request and one content block for every batch.
    std::vector<XroshotRecipient> recipients(size_t(qMin(batch, qMax(total, 1))));
    XroshotRequest request{};
    request.kind = std::int32_t(job.kind);
    xroshot_put_text(request.title, job.title);
    xroshot_put_text(request.callback, job.callback);
    xroshot_put_text(request.reservation, job.reservation);
    auto contents = std::make_unique<Contents>();
    const PathList pictures(job.pictures);
    const PathList documents(job.documents);

    message.requests = 0;
    message.responses = 0;
    message.successes = 0;
    message.failures = 0;
    message.done = 0;
    message.lastResultCode = 0;
    message.lastResultText.clear();

    // The context of this send: set now, withdrawn when it ends (its
    // destructor takes the callback's lock, so a response being counted
    // finishes first and a later one finds no context).
    XroshotResponses responses;
    client.deliverResultsTo(&responses);

    int done = 0;
    int accepted = 0;
    bool callbackRefused = false;
    int unknownFrom = -1; // the first recipient whose answer the close did not await
    int notSentFrom = -1; // the first recipient never handed over
    while (done < total) {
        call(view.state, QStringLiteral("전송 대기중 ..."));
        if (view.pump)
            view.pump();
        if (view.stopRequested && view.stopRequested()) {
            const int notSent = total - done;
            message.failures += notSent;
            notSentFrom = done;
            call(view.log, send_stopped_line(notSent));
            break;
        }

        std::memset(recipients.data(), 0, recipients.size() * sizeof(XroshotRecipient));
        int i = 0;
        for (; i < batch && done + i < total; ++i) {
            const Recipient &r = job.recipients.at(done + i);
            xroshot_put_text(recipients[size_t(i)].name, r.name);
            xroshot_put_text(recipients[size_t(i)].number, r.number);
            if (view.progress)
                view.progress(done + i + 1);
        }
        request.recipientCount = i;
        request.recipients = recipients.data();

        // The text of the kind: each recipient's own with batch 1, else the
        // page's text cut to the kind's limit for everyone.
        const QString text = batch == 1 ? personalise_text(job.recipients.at(done).name, job.text, limit)
                                        : cp949_left(job.text, limit);
        Contents &c = *contents;
        switch (job.kind) {
        case XroshotKind::ShortText:
            c.shortText = {};
            xroshot_put_text(c.shortText.text, text);
            request.content = &c.shortText;
            break;
        case XroshotKind::LongText:
            c.longText = {};
            xroshot_put_text(c.longText.text, text);
            c.longText.pictureCount = pictures.count();
            c.longText.pictures = pictures.data();
            request.content = &c.longText;
            break;
        case XroshotKind::Spoken:
            c.spoken = {};
            xroshot_put_text(c.spoken.text, text);
            xroshot_put_text(c.spoken.voice, QStringLiteral("YUMI"));
            c.spoken.answerKeys = job.answerKeys;
            request.content = &c.spoken;
            break;
        case XroshotKind::VoiceFile:
            c.voiceFile = {};
            xroshot_put_text(c.voiceFile.wavPath, job.wavPath);
            c.voiceFile.answerKeys = job.answerKeys;
            request.content = &c.voiceFile;
            break;
        case XroshotKind::Fax:
            c.fax = {};
            c.fax.documentCount = documents.count();
            c.fax.documents = documents.data();
            request.content = &c.fax;
            break;
        }

        const QString line = xroshot_batch_line(job.recipients.at(done).item, i, batch);
        call(view.state, xroshot_batch_state(total, done + 1, done + i, batch));
        call(view.recipientLine, line);
        if (view.pump)
            view.pump();

        done += i;
        ++message.requests;
        // What the responses said before this request: its response may
        // come before the hand-over returns.
        const XroshotResponses::Totals before = responses.totals();
        const int rc = client.submit(request);
        int sent = 0;
        if (rc != 0) {
            // No response will come for it: its recipients failed.
            call(view.log, xroshot_refused_line(rc, line));
        } else {
            ++accepted;
            // The program's close does not wait for the answer: it looks
            // every little while whether it has been asked to end.
            bool answered = false;
            bool ended = false;
            const auto until = std::chrono::steady_clock::now() + wait;
            for (;;) {
                const auto left
                    = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    break;
                const bool look = bool(view.endRequested);
                if (responses.waitFor(accepted, look ? std::min(left, kEndLook) : left)) {
                    answered = true;
                    break;
                }
                if (look && view.endRequested()) {
                    ended = true;
                    break;
                }
            }
            if (answered) {
                // Recipients the response doesn't report as sent failed;
                // never more than the request carried.
                sent = qBound(0, responses.totals().successes - before.successes, i);
            } else if (ended) {
                accepted = responses.totals().responses;
                unknownFrom = done - i;
                call(view.log, xroshot_not_awaited_line(line));
            } else {
                // Given up: the next request waits for its own response only.
                accepted = responses.totals().responses;
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
                call(view.log, xroshot_no_response_line(int(seconds), line));
            }
        }
        message.successes += sent;
        message.failures += i - sent;

        const XroshotResponses::Totals t = responses.totals();
        message.responses = t.responses;
        message.lastResultCode = t.lastCode;
        message.lastResultText = cp949_left(t.lastText, kXroshotResultTextBytes);

        if (t.lastCode == -1 && t.lastText.contains(QStringLiteral("회신번호"))) {
            call(view.log, t.lastText);
            callbackRefused = true;
            // The recipients after this request are never sent: failed.
            if (const int notSent = total - done; notSent > 0) {
                message.failures += notSent;
                notSentFrom = done;
                call(view.log, send_callback_refused_line(notSent));
            }
            break;
        }
        message.done = done;
        call(view.log, xroshot_sent_line(done, message.successes, message.failures, line));
        if (view.counted)
            view.counted(message.successes, message.failures);
        if (view.pump)
            view.pump();
    }
    message.done = done;
    if (view.counted)
        view.counted(message.successes, message.failures);
    if (view.cut && (unknownFrom >= 0 || notSentFrom >= 0))
        view.cut(unknownFrom >= 0 ? unknownFrom : notSentFrom, notSentFrom >= 0 ? notSentFrom : done);
    client.logout();
    return callbackRefused;
}

// ---------------------------------------------------------------- on a thread

XroshotSendTask::XroshotSendTask(XroshotSendJob job, std::chrono::milliseconds wait, QObject *parent)
    : SendThread(MessagingService::Xroshot, job.recipients, int(job.recipients.size()), parent),
      m_job(std::make_shared<const XroshotSendJob>(std::move(job))), m_wait(wait),
      m_result(std::make_shared<Result>())
{
}

void XroshotSendTask::start(const OutgoingMessage &message)
{
    startThread(message, [job = m_job, wait = m_wait, result = m_result](Report &report,
                                                                          OutgoingMessage &counted) {
        // Where the send stands: the recipients of the request being handed
        // over follow those counted so far.
        int countedSoFar = 0;
        XroshotSendView view;
        view.state = [&report](const QString &text) { report.state(text); };
        view.recipientLine = [&report](const QString &text) { report.recipientLine(text); };
        view.progress = [&report, &countedSoFar](int recipients) {
            report.handing(countedSoFar, recipients);
            report.progress(recipients);
        };
        view.log = [&report](const QString &line) { report.log(line); };
        view.counted = [&report, &countedSoFar](int successes, int failures) {
            countedSoFar = successes + failures;
            report.handed(countedSoFar, successes, successes, failures);
        };
        bool cut = false;
        view.cut = [&report, &cut](int unknownFrom, int notSentFrom) {
            cut = true;
            report.cut(unknownFrom, notSentFrom);
        };
        view.stopRequested = [&report] { return report.stopRequested(); };
        view.endRequested = [&report] { return report.endRequested(); };
        XroshotClient client;
        // "Logged in already" goes on as a log-in; the send logs out at its end.
        XroshotResult login{};
        const int rc = client.login(job->loginId, job->loginPassword, login);
        const bool loggedIn = rc == 0 || login.code == xroshot::LoggedInAlready;
        bool refused = false;
        if (loggedIn) {
            client.ignoreResults();
            refused = send_xroshot_batches(client, *job, counted, view, wait);
        }
        if (cut && !refused && report.stopRequested())
            report.stopped();
        // Read by the task only once the thread has been joined.
        result->callbackRefused = refused;
        if (!loggedIn)
            result->loginRefusal = xroshot_text(login.text);
    });
}

void XroshotSendTask::takeResults(bool returned)
{
    if (!returned)
        return;
    m_callbackRefused = m_result->callbackRefused;
    m_loginRefusal = m_result->loginRefusal;
}

} // namespace quorvic
