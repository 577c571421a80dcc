#pragma once

#include "messaging/outgoing_message.h"
#include "messaging/recipient_items.h"
#include "messaging/send_thread.h"
#include "messaging/xroshot_client.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvic {

// The Xroshot send engine without its window: one page of the composer sent
// as a series of requests of up to a batch of recipients each, one response
// waited for per request that the library accepted.

// The text limit of a kind in code-page bytes: 90 (short), 2000 (long),
// 1000 (spoken); 0 for the kinds without a text.
int xroshot_text_limit(XroshotKind kind);

// The text with every "{받는분}" replaced by the name, cut to at most `limit`
// code-page bytes without splitting a character and trimmed at both ends.
QString personalise_text(const QString &name, const QString &text, int limit);

// The OutgoingMessage keeps this much of a response's text.
inline constexpr int kXroshotResultTextBytes = 119;

// What one send carries; the window reads it from the page when the send
// starts, so edits made while window messages run don't reach it.
struct XroshotSendJob
{
    XroshotKind kind = XroshotKind::ShortText;
    int batch = 1;               // recipients per request
    QList<Recipient> recipients; // the page's recipients, in order
    QString callback;      // digits
    QString reservation;   // "20yyMMddhhmm00", or empty to send at once
    QString title;         // cut to the field (67 bytes)
    QString text;          // kinds 1 to 3, as typed
    QStringList pictures;  // kind 2
    QString wavPath;       // kind 4
    int answerKeys = 0;    // kinds 3 and 4
    QStringList documents; // kind 5, the cover first
    // The account the task logs in with before it sends.
    QString loginId;
    QString loginPassword;
};

// What the engine shows while it runs; every member may be empty.
struct XroshotSendView
{
    std::function<void(const QString &)> state;         // which recipients are being sent
    std::function<void(const QString &)> recipientLine; // the current recipient line
    std::function<void(int)> progress;                  // recipients taken so far
    std::function<void(const QString &)> log;           // a line of the send log
    std::function<void()> pump;                         // lets pending window messages run
    std::function<bool()> stopRequested;                // the user asked to stop the send
    // The program closes: an answer being awaited is not awaited any more
    // (looked at every 50 ms while waiting); its recipients count failed.
    std::function<bool()> endRequested;
    // The counters after each request and at the end.
    std::function<void(int successes, int failures)> counted;
    // The send ended early (a stop, the close, a refused callback number):
    // the recipients from `unknownFrom` to `notSentFrom` were handed over
    // without their answer being awaited, those from `notSentFrom` on were
    // never handed over. Called before the log-out.
    std::function<void(int unknownFrom, int notSentFrom)> cut;
};

// Sends the job through the logged-in client and logs out at the end.
// Responses are counted in a context of this send alone, registered with the
// library while it runs and withdrawn before it returns: a response that
// comes later is dropped. After each accepted request it waits, running no
// window messages, for that request's response, at most `wait`; a request the
// library refuses is logged and not waited for.
//
// Every recipient is counted once, sent or failed: a request's recipients
// count as the response reports them (those it doesn't report as sent are
// failed), and all of them as failed when the library refused the request or
// never answered it. A stop asked for between requests ends the send; the
// recipients not handed over are counted failed and logged. The counters,
// the last code (and its text, cut to 119 bytes) and `done` (recipients
// handed over) end up in `message`. Returns true when the service refused
// the callback number (code -1 with a text naming "회신번호"), which ends the
// send after that request; the recipients not sent then count failed and are
// logged.
bool send_xroshot_batches(XroshotClient &client, const XroshotSendJob &job, OutgoingMessage &message,
                          const XroshotSendView &view, std::chrono::milliseconds wait);

// One send of send_xroshot_batches on a thread of its own (SendThread), the
// log-in before it included, so that the windows go on while it waits for
// each answer. A stop is taken before the next request, the answer being
// awaited still counted for its request while the stop's grace lasts; an end
// (requestEnd, the task's destruction) cuts the wait for that answer short.
// The task may outlive the window that started it.
class XroshotSendTask : public SendThread
{
    Q_OBJECT
public:
    XroshotSendTask(XroshotSendJob job, std::chrono::milliseconds wait, QObject *parent = nullptr);

    // Sends through the logged-in library, counting into a copy of `message`.
    void start(const OutgoingMessage &message);

    // After finished(): whether the service refused the callback number.
    bool callbackRefused() const { return m_callbackRefused; }
    // After finished(): the service refused the log-in (its text, shown as
    // plain text); nothing was sent. Empty when the send went.
    QString loginRefusal() const { return m_loginRefusal; }

protected:
    void takeResults(bool returned) override;

private:
    struct Result
    {
        bool callbackRefused = false;
        QString loginRefusal;
    };
    std::shared_ptr<const XroshotSendJob> m_job;
    std::chrono::milliseconds m_wait;
    std::shared_ptr<Result> m_result;
    bool m_callbackRefused = false;
    QString m_loginRefusal;
};

// The texts of the engine.
QString xroshot_batch_state(int total, int first, int last, int batch);
QString xroshot_batch_line(const QString &firstItem, int count, int batch);
QString xroshot_refused_line(int code, const QString &line);
QString xroshot_no_response_line(int seconds, const QString &line);
QString xroshot_not_awaited_line(const QString &line);
QString xroshot_sent_line(int done, int successes, int failures, const QString &line);

} // namespace quorvic
