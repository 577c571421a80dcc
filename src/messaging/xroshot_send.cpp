#include "messaging/xroshot_send.h"

#include "base/codepage.h"
#include "base/text_functions.h"
#include "messaging/recipient_items.h"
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
    while (done < total) {
        call(view.state, QStringLiteral("전송 대기중 ..."));
        if (view.pump)
            view.pump();
        if (view.stopRequested && view.stopRequested()) {
            const int notSent = total - done;
            message.failures += notSent;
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
            if (responses.waitFor(accepted, wait)) {
                // Recipients the response doesn't report as sent failed;
                // never more than the request carried.
                sent = qBound(0, responses.totals().successes - before.successes, i);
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
                call(view.log, send_callback_refused_line(notSent));
            }
            break;
        }
        message.done = done;
        call(view.log, xroshot_sent_line(done, message.successes, message.failures, line));
        if (view.pump)
            view.pump();
    }
    message.done = done;
    client.logout();
    return callbackRefused;
}

// ---------------------------------------------------------------- on a thread

XroshotSendTask::XroshotSendTask(XroshotSendJob job, std::chrono::milliseconds wait, QObject *parent)
    : QObject(parent), m_job(std::move(job)), m_wait(wait)
{
    connect(this, &XroshotSendTask::threadDone, this, &XroshotSendTask::finish, Qt::QueuedConnection);
}

XroshotSendTask::~XroshotSendTask()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void XroshotSendTask::start(const OutgoingMessage &message)
{
    if (m_thread)
        return;
    m_message = message;
    m_hold.emplace();
    m_run.emplace();
    // The thread writes m_message and m_callbackRefused; this thread reads
    // them only after the thread has ended (finish).
    m_thread.reset(QThread::create([this] {
        XroshotSendView view;
        // Signals of this object, emitted here, reach their receivers
        // queued, in order, on the thread the task belongs to.
        view.state = [this](const QString &text) { emit stateChanged(text); };
        view.recipientLine = [this](const QString &text) { emit recipientLineChanged(text); };
        view.progress = [this](int recipients) { emit progressChanged(recipients); };
        view.log = [this](const QString &line) { emit logLine(line); };
        view.stopRequested = [this] { return m_stop.load(); };
        XroshotClient client;
        m_callbackRefused = send_xroshot_batches(client, m_job, m_message, view, m_wait);
        emit threadDone(QPrivateSignal());
    }));
    m_thread->setObjectName(QStringLiteral("xroshotSend"));
    m_thread->start();
}

void XroshotSendTask::requestStop()
{
    m_stop = true;
}

void XroshotSendTask::finish()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    // The services are free before anyone hears of the end (the totals may
    // open a service page).
    m_hold.reset();
    m_run.reset();
    emit finished();
}

} // namespace quorvic
