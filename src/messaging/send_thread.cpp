#include "messaging/send_thread.h"

#include "messaging/send_log_file.h"
#include "platform/left_threads.h"
#include "platform/program_end.h"

#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace quorvic {

QString send_left_line(int notSent)
{
    return QStringLiteral("발송 중지 : 서비스가 응답하지 않아 결과를 모르거나 보내지 않은 %1 명은 전송실패로 셉니다")
        .arg(notSent);
}

namespace {

// The recipients a send cut short did not (surely) reach, from where it
// stood: its own cut when it made one, else the call under way (handed
// over, no answer) and everyone after it.
QStringList cut_lines(const QList<Recipient> &recipients, const SendPosition &p)
{
    const int total = int(recipients.size());
    int unknownFrom = p.unknownFrom;
    int notSentFrom = p.notSentFrom;
    if (!p.cut) {
        unknownFrom = p.callFrom >= 0 ? qMin(p.callFrom, total) : -1;
        notSentFrom = p.callFrom >= 0 ? qBound(unknownFrom, p.callTo, total) : qBound(0, p.next, total);
    }
    const int sent = qBound(0, p.sent, total);
    return send_cut_lines(recipients, sent, total - sent, unknownFrom, notSentFrom);
}

} // namespace

// What the thread shares with the task. The thread holds it too: a thread
// left in a library call finds it when the call returns, task or not.
struct SendThread::Shared
{
    QList<Recipient> recipients;
    int messages = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> end{false};

    std::mutex lock;
    std::condition_variable done;
    bool finished = false; // the engine has returned
    bool left = false;     // the task stopped waiting for the thread
    OutgoingMessage message;
    SendPosition position;
    QStringList log;

    // Signals go out only while the task is there and waits for them.
    std::mutex ownerLock;
    SendThread *owner = nullptr;

    template <typename F>
    void tell(F f)
    {
        const std::lock_guard<std::mutex> guard(ownerLock);
        if (owner)
            f(owner);
    }
};

// Signals of the task, emitted on the thread, reach their receivers queued,
// in order, on the thread the task belongs to.
void SendThread::Report::state(const QString &text)
{
    m_s.tell([&](SendThread *t) { emit t->stateChanged(text); });
}

void SendThread::Report::recipientLine(const QString &text)
{
    m_s.tell([&](SendThread *t) { emit t->recipientLineChanged(text); });
}

void SendThread::Report::progress(int value)
{
    m_s.tell([&](SendThread *t) { emit t->progressChanged(value); });
}

void SendThread::Report::log(const QString &line)
{
    {
        const std::lock_guard<std::mutex> guard(m_s.lock);
        m_s.log << line;
    }
    m_s.tell([&](SendThread *t) { emit t->logLine(line); });
}

bool SendThread::Report::stopRequested() const
{
    return m_s.stop.load();
}

bool SendThread::Report::endRequested() const
{
    return m_s.end.load();
}

const std::atomic<bool> *SendThread::Report::stopFlag() const
{
    return &m_s.stop;
}

void SendThread::Report::handing(int from, int to)
{
    const std::lock_guard<std::mutex> guard(m_s.lock);
    m_s.position.callFrom = from;
    m_s.position.callTo = to;
}

void SendThread::Report::handed(int next, int sent, int successes, int failures)
{
    const std::lock_guard<std::mutex> guard(m_s.lock);
    SendPosition &p = m_s.position;
    p.callFrom = -1;
    p.callTo = -1;
    p.next = next;
    p.sent = sent;
    p.successes = successes;
    p.failures = failures;
}

void SendThread::Report::cut(int unknownFrom, int notSentFrom)
{
    const std::lock_guard<std::mutex> guard(m_s.lock);
    m_s.position.cut = true;
    m_s.position.unknownFrom = unknownFrom;
    m_s.position.notSentFrom = notSentFrom;
}

void SendThread::Report::stopped()
{
    const std::lock_guard<std::mutex> guard(m_s.lock);
    m_s.position.stopped = true;
}

SendThread::SendThread(MessagingService service, QList<Recipient> recipients, int messages, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_service(service)
{
    m_shared->recipients = std::move(recipients);
    m_shared->messages = messages;
    m_shared->owner = this;
    connect(this, &SendThread::threadDone, this, &SendThread::finish, Qt::QueuedConnection);
}

SendThread::~SendThread()
{
    Shared &s = *m_shared;
    {
        const std::lock_guard<std::mutex> guard(s.ownerLock);
        s.owner = nullptr;
    }
    if (!m_thread.joinable())
        return;
    // Ended before it finished (the program closes): the answer being
    // awaited is not awaited, and a library call that does not come back
    // keeps its thread, not the program.
    s.stop = true;
    s.end = true;
    bool returned = false;
    SendPosition position;
    QStringList lines;
    {
        std::unique_lock<std::mutex> guard(s.lock);
        const QDeadlineTimer grace = program_end_grace(kEndGrace.count());
        s.done.wait_for(guard, std::chrono::milliseconds(qMax<qint64>(0, grace.remainingTime())),
                        [&s] { return s.finished; });
        returned = s.finished;
        if (!returned) {
            s.left = true;
            add_left_thread();
        }
        position = s.position;
        lines = s.log;
    }
    if (returned) {
        m_thread.join();
        delete m_hold;
    } else {
        m_thread.detach();
        // The thread gives it back when it returns.
        m_hold->leave();
    }
    m_hold = nullptr;
    // A send that went whole needs no word; one cut short names what did
    // not go.
    if (returned && !position.stopped)
        return;
    lines += cut_lines(s.recipients, position);
    QString error;
    if (!append_send_log(send_cut_heading(SendActivity::stopAsked()), lines, &error))
        qWarning("send log: %s", qPrintable(error));
}

bool SendThread::startThread(const OutgoingMessage &message, std::function<void(Report &, OutgoingMessage &)> engine)
{
    if (m_thread.joinable() || m_run)
        return false;
    m_run.emplace();
    m_message = message;
    m_hold = new SendActivity::ThreadHold(m_service);
    m_thread = std::thread([shared = m_shared, engine = std::move(engine), message, hold = m_hold] {
        Shared &s = *shared;
        Report report(s);
        OutgoingMessage counted = message;
        engine(report, counted);
        bool left = false;
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            s.message = counted;
            s.finished = true;
            left = s.left;
            if (left)
                remove_left_thread();
        }
        s.done.notify_all();
        // A task that waits for the thread ends the hold itself once it has
        // joined it; one that left it has the hold given back now.
        if (left)
            SendActivity::giveBack(hold);
        s.tell([](SendThread *t) { emit t->threadDone(QPrivateSignal()); });
    });
    return true;
}

void SendThread::requestStop()
{
    m_shared->stop = true;
    if (!m_thread.joinable() || m_stopArmed)
        return;
    m_stopArmed = true;
    // The call or answer under way has its grace; then no answer is
    // awaited, and a call that still doesn't return is left to its thread.
    QTimer::singleShot(kStopGrace, this, [this] {
        if (!m_thread.joinable())
            return;
        m_shared->end = true;
        QTimer::singleShot(kCutGrace, this, &SendThread::leave);
    });
}

void SendThread::requestEnd()
{
    m_shared->end = true;
    requestStop();
}

void SendThread::finish()
{
    if (!m_thread.joinable())
        return;
    m_thread.join();
    // The service is free before anyone hears of the end (the totals may
    // open a service page).
    delete m_hold;
    m_hold = nullptr;
    {
        Shared &s = *m_shared;
        const std::lock_guard<std::mutex> guard(s.lock);
        m_message = s.message;
        m_stopped = s.position.stopped;
        m_cutLines = m_stopped ? cut_lines(s.recipients, s.position) : QStringList();
    }
    takeResults(true);
    m_run.reset();
    emit finished();
}

void SendThread::leave()
{
    if (!m_thread.joinable())
        return;
    Shared &s = *m_shared;
    SendPosition position;
    {
        const std::lock_guard<std::mutex> guard(s.lock);
        // Returned meanwhile: its own end is on the way.
        if (s.finished)
            return;
        s.left = true;
        add_left_thread();
        position = s.position;
        const std::lock_guard<std::mutex> ownerGuard(s.ownerLock);
        s.owner = nullptr;
    }
    m_thread.detach();
    // The service stays held until the call returns; the hold is the
    // thread's to give back then.
    m_hold->leave();
    m_hold = nullptr;
    // What went stands; what the call handed over has no answer and counts
    // failed, as does everyone after it.
    const int sent = qBound(0, position.sent, int(s.recipients.size()));
    m_message.successes = qBound(0, position.successes, s.messages);
    m_message.failures = s.messages - m_message.successes;
    m_message.done = position.next;
    m_stopped = true;
    m_left = true;
    m_cutLines = cut_lines(s.recipients, position);
    takeResults(false);
    m_run.reset();
    const QString line = send_left_line(int(s.recipients.size()) - sent);
    // After the signals the thread sent before it was left.
    QMetaObject::invokeMethod(
        this,
        [this, line] {
            emit logLine(line);
            emit finished();
        },
        Qt::QueuedConnection);
}

} // namespace quorvic
