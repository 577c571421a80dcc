#pragma once

#include "messaging/outgoing_message.h"
#include "messaging/recipient_items.h"
#include "messaging/send_activity.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace quorvic {

// Where a send stands among its recipients, as its thread tells it.
struct SendPosition
{
    // The recipients handed to the library by the call under way, from
    // callFrom up to callTo (callFrom -1: no call hands any over now).
    int callFrom = -1;
    int callTo = -1;
    int next = 0;      // the first recipient not handed over
    int sent = 0;      // recipients wholly sent
    int successes = 0; // the send's message counters, as its totals count them
    int failures = 0;
    // The engine's own cut when it ended early: the recipients from
    // unknownFrom up to notSentFrom were handed over without their answer
    // being awaited, those from notSentFrom on never were (-1: none).
    bool cut = false;
    int unknownFrom = -1;
    int notSentFrom = -1;
    // The send ended early by a stop (the user's or the close's).
    bool stopped = false;
};

// The thread shell of a message send, shared by SuremSendTask and
// XroshotSendTask: the engine runs on a thread of its own, so that the
// windows go on while each library call takes its time. What the engine
// shows comes as signals on the thread that made the task (the progress, the
// log lines in order), and finished() comes last.
//
// A stop (requestStop: the progress window's, the composer's own close, the
// program's close) is taken before the next library call. The call or answer
// under way still counts for kStopGrace; after that an answer is not awaited
// any more (its recipients count failed), and a call still inside the
// library after kCutGrace more is left to its thread: the send ends as the
// user sees it (finished(), left()), what the call handed over counted
// failed with an unknown result and the rest not sent.
//
// The task holds its service (SendActivity::ThreadHold) until the thread has
// returned from the library, whoever still waits for it, and counts as a
// running send (SendActivity::Run) until finished().
//
// Destroyed before it has finished (the program ends), it asks for the end
// and waits at most kEndGrace counted from the end's beginning
// (program_end_grace: the sends still running share that one grace, within
// the end's bound): a thread still in a library call then is left to the
// process's end (left_threads.h), and the send's log, totals and the
// recipients not sent go to the send log file.
class SendThread : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEndGrace{1000};
    static constexpr std::chrono::milliseconds kStopGrace{2000};
    static constexpr std::chrono::milliseconds kCutGrace{300};

    ~SendThread() override;

    bool isRunning() const { return m_thread.joinable(); }
    void requestStop();
    // The program's close: the stop, and no answer is awaited any more.
    void requestEnd();

    // After finished(): the message with the send's counters.
    const OutgoingMessage &message() const { return m_message; }
    // After finished(): the send was stopped (by a stop or the close) before
    // every recipient went.
    bool stopped() const { return m_stopped; }
    // After finished(): the thread was still inside a library call and was
    // left to it; its service stays held until the call returns.
    bool left() const { return m_left; }
    // After finished() of a stopped send: the lines for the send log file,
    // the totals in recipients and every recipient not sent.
    QStringList cutLines() const { return m_cutLines; }

    struct Shared;
    // What the engine's thread tells and asks.
    class Report
    {
    public:
        void state(const QString &text);
        void recipientLine(const QString &text);
        void progress(int value);
        void log(const QString &line);
        bool stopRequested() const;
        bool endRequested() const;
        const std::atomic<bool> *stopFlag() const;
        // Recipients from `from` up to `to` go to the library now.
        void handing(int from, int to);
        // The call returned: the recipients before `next` are counted, `sent`
        // of them wholly sent; the send's message counters.
        void handed(int next, int sent, int successes, int failures);
        // The engine ended early (see SendPosition).
        void cut(int unknownFrom, int notSentFrom);
        void stopped();

    private:
        friend class SendThread;
        explicit Report(Shared &shared) : m_s(shared) {}
        Shared &m_s;
    };

signals:
    void stateChanged(const QString &text);
    void recipientLineChanged(const QString &text);
    void progressChanged(int value);
    void logLine(const QString &line);
    void finished();
    // The thread's last word (taken on the task's own thread).
    void threadDone(QPrivateSignal);

protected:
    // `messages`: how many messages the send's totals count.
    SendThread(MessagingService service, QList<Recipient> recipients, int messages, QObject *parent);

    // Runs `engine` on the thread, counting into a copy of `message`;
    // false when a send of this task has run already.
    bool startThread(const OutgoingMessage &message, std::function<void(Report &, OutgoingMessage &)> engine);

    // The engine's own results: after its thread has returned (`returned`),
    // or when it was left (the task's message and cut lines are made from
    // the position then).
    virtual void takeResults(bool returned) = 0;

private:
    void finish();
    void leave();

    std::shared_ptr<Shared> m_shared;
    MessagingService m_service;
    OutgoingMessage m_message;
    bool m_stopped = false;
    bool m_left = false;
    bool m_stopArmed = false;
    QStringList m_cutLines;
    std::thread m_thread;
    // Ended here once the thread is joined, or given back by a thread that
    // was left when it returns; valid while the thread runs.
    SendActivity::ThreadHold *m_hold = nullptr;
    std::optional<SendActivity::Run> m_run;
};

// The log line of a stop that left a call in the library: `notSent`
// recipients counted failed.
QString send_left_line(int notSent);

} // namespace quorvic
