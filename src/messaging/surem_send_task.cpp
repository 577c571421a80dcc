#include "messaging/surem_send_task.h"

#include "messaging/phone_numbers.h"
#include "messaging/send_log_file.h"
#include "messaging/send_road.h"
#include "messaging/surem_client.h"
#include "messaging/surem_turn.h"
#include "platform/left_threads.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorvic {

QString surem_turn_busy_text()
{
    return QStringLiteral("자동 알림 문자를 보내는 중입니다.\n잠시 후 다시 보내 주세요.");
}

namespace {

// What the engines show and ask while they run.
struct SuremView
{
    std::function<void(const QString &)> state;
    std::function<void(const QString &)> recipientLine;
    std::function<void(int)> progress;
    std::function<void(const QString &)> log;
    std::function<bool()> stopRequested;
    // Recipient `index` is handed to the library now (-1: none is), the
    // recipients before `next` have been; `successes` so far.
    std::function<void(int index, int next, int successes)> position;
};

QString next_state(int n, int index)
{
    return QStringLiteral("총 %1 수신자중 %2 번째 수신자에게 문자를 보내고 있습니다.").arg(n).arg(index + 1);
}

SuremSendEnd send_short(const SuremSendJob &job, OutgoingMessage &m, const SuremView &view)
{
    SuremSendEnd end;
    const QList<Recipient> &recipients = job.recipients;
    const int n = int(recipients.size());
    const int parts = qMax(1, job.parts);
    const int total = n * parts;
    end.total = total;
    const MessagingSettings &settings = job.settings;
    SuremSmsClient sms;
    bool stopped = view.stopRequested();
    int handle = surem::InvalidHandle;
    SuremLogin login;
    if (!stopped) {
        if (!sms.usable()) {
            end.refusal = sms.errorString();
            return end;
        }
        int balance = 0;
        int price = 0;
        int rc = sms.userCashCheck(settings.XID_SUREM, settings.SUREM_ACCESS_CODE, &balance, &price);
        if (rc != surem::Success) {
            end.refusal = QStringLiteral("사용자의 잔액조회에 실패했습니다. \n환경을 확인 후 다시 시도해 주세요.\n%1")
                              .arg(sms.resultText(rc));
            return end;
        }
        if (qint64(n) * price * parts > balance) {
            end.balanceShort = true;
            end.balance = balance;
            end.price = price;
            return end;
        }
        stopped = view.stopRequested();
        if (!stopped) {
            rc = sms.userLogin(settings.XID_SUREM, settings.XPWD_SUREM, login);
            if (rc != surem::Success) {
                end.refusal = QStringLiteral(
                                  "서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요.\n아이디 / 비밀번호 확인\n%1")
                                  .arg(sms.resultText(rc));
                return end;
            }
            stopped = view.stopRequested();
        }
        if (!stopped) {
            rc = sms.smsConnect(&handle);
            if (handle == surem::InvalidHandle) {
                end.refusal = QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요.\n%1")
                                  .arg(sms.resultText(rc));
                return end;
            }
        }
    }

    const std::array<QString, 3> callback
        = job.callbackBox.size() > 7 ? split_callback_number(job.callbackBox) : login.callbackGroups;
    SuremShortMessage message;
    message.messages = total;
    message.id = settings.XID_SUREM;
    message.loginValue = login.loginValue;
    message.accessCode = settings.SUREM_ACCESS_CODE;
    message.companyCode = settings.SUREM_COMPANY_CODE;
    message.callbackGroups = callback;
    message.date = job.when.date;
    message.time = job.when.time;

    int sequence = 0;
    int tried = 0; // sent or refused before sending
    bool callbackRefused = false;
    int stoppedAt = stopped ? 0 : n; // the first recipient not (wholly) sent after a stop
    QString lastSent;
    for (int j = 0; j < n && !callbackRefused && !stopped; ++j) {
        for (int part = 0; part < parts && !callbackRefused; ++part) {
            view.state(next_state(n, j));
            if (view.stopRequested()) {
                stopped = true;
                stoppedAt = j;
                break;
            }
            const SuremRecipient r = prepare_recipient(job.text, recipients.at(j));
            ++tried;
            if (!r.number.fits) {
                ++m.failures;
                view.log(surem_number_refused_line(m.failures, recipients.at(j).item));
                view.progress(tried);
                view.position(-1, j + 1, m.successes);
                continue;
            }
            ++sequence;
            message.index = sequence;
            message.sequence = sequence;
            message.numberGroups = r.number.groups;
            message.name = r.name;
            message.text = r.text;
            int left = 0;
            int each = 0;
            view.position(j, j, m.successes);
            const int rc = sms.smsSend(handle, message, &left, &each);
            ++m.done;
            if (rc == surem::Success) {
                ++m.successes;
            } else {
                ++m.failures;
                view.log(surem_sms_fail_line(m.failures, rc));
                if (rc == surem::CallbackNotRegistered)
                    callbackRefused = true;
            }
            view.position(-1, j + 1, m.successes);
            if (callbackRefused)
                break;
            lastSent = surem_last_sent_line(r.number.groups, r.name);
            view.recipientLine(lastSent);
            view.progress(tried);
        }
    }
    if (handle != surem::InvalidHandle)
        sms.smsClose(handle);
    // Every recipient not sent counts as failed: after a stop, or after the
    // service refused the callback number.
    if (stopped) {
        m.failures += total - tried;
        view.log(send_stopped_line(total - tried));
    } else if (callbackRefused && total > tried) {
        m.failures += total - tried;
        view.log(send_callback_refused_line(total - tried));
    }
    view.log(surem_rule_line(QLatin1Char('=')));
    view.log(surem_sms_done_line(m.successes, m.failures, lastSent));
    view.log(surem_rule_line(QLatin1Char('-')));
    end.callbackRefused = callbackRefused;
    end.stopped = stopped;
    end.stoppedAt = stopped ? stoppedAt : -1;
    return end;
}

SuremSendEnd send_long(const SuremSendJob &job, OutgoingMessage &m, const SuremView &view)
{
    SuremSendEnd end;
    const QList<Recipient> &recipients = job.recipients;
    const int n = int(recipients.size());
    end.total = n;
    const MessagingSettings &settings = job.settings;
    // The log-in is in the short-message library, the sends in the other.
    SuremSmsClient sms;
    SuremMmsClient mms;
    bool stopped = view.stopRequested();
    if (!stopped) {
        if (!sms.usable() || !mms.usable()) {
            end.refusal = sms.usable() ? mms.errorString() : sms.errorString();
            return end;
        }
        SuremLogin login;
        const int rc = sms.userLogin(settings.XID_SUREM, settings.XPWD_SUREM, login);
        if (rc != surem::Success) {
            end.refusal = QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요\n%1")
                              .arg(sms.resultText(rc));
            return end;
        }
        const int parts = qMax(1, job.parts);
        const int price = job.picture.isEmpty() ? settings.SUREM_LMS_PAY : settings.SUREM_MMS_PAY;
        if (qint64(n) * price * parts > login.balance) {
            end.balanceShort = true;
            end.balance = login.balance;
            end.price = price;
            return end;
        }
        stopped = view.stopRequested();
    }

    SuremLongMessage message;
    message.id = settings.XID_SUREM;
    message.accessCode = settings.SUREM_ACCESS_CODE;
    message.dateTime = job.dateTime;
    message.title = job.title.isEmpty() ? QStringLiteral("제목없음") : job.title;
    message.callback = job.callback;
    message.picture = job.picture;

    // Each recipient as the service takes it; the first and last flags of a
    // connection go on the first and last recipient actually sent.
    QList<SuremRecipient> prepared;
    int firstSent = -1;
    int lastSent = -1;
    for (int i = 0; i < n; ++i) {
        prepared.append(prepare_recipient(job.typed, recipients.at(i)));
        if (prepared.last().number.fits) {
            if (firstSent < 0)
                firstSent = i;
            lastSent = i;
        }
    }

    int handle = surem::InvalidHandle;
    if (!stopped && n >= 2) {
        const int rc = mms.mmsConnect(&handle);
        if (handle == surem::InvalidHandle) {
            end.refusal = QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요\n%1")
                              .arg(mms.resultText(rc));
            return end;
        }
    }
    int counter = 0;
    bool callbackRefused = false;
    int stoppedAt = stopped ? 0 : n;
    for (int i = 0; i < n && !stopped; ++i) {
        view.state(next_state(n, i));
        if (view.stopRequested()) {
            stopped = true;
            stoppedAt = i;
            break;
        }
        message.sequence = QString::number(counter);
        ++counter;
        const SuremRecipient &r = prepared.at(i);
        if (!r.number.fits) {
            ++m.failures;
            view.log(surem_number_refused_line(m.failures, recipients.at(i).item));
            view.progress(i + 1);
            view.position(-1, i + 1, m.successes);
            continue;
        }
        message.recipient = r.digits();
        message.text = r.text;
        view.position(i, i, m.successes);
        const int rc = n == 1 ? mms.mmsSend(message)
                              : mms.mmsSendDongbo(handle, i == firstSent, i == lastSent, message);
        ++m.done;
        view.position(-1, i + 1, m.successes + (rc == surem::Success ? 1 : 0));
        if (rc == surem::Success) {
            ++m.successes;
            view.log(surem_mms_sent_line(counter, r.number.groups, r.name));
        } else {
            ++m.failures;
            view.log(surem_mms_fail_line(counter, m.failures, rc));
            if (rc == surem::CallbackNotRegistered) {
                callbackRefused = true;
                break;
            }
        }
        view.progress(i + 1);
    }
    if (handle != surem::InvalidHandle)
        mms.mmsClose(handle);
    // Every recipient not sent counts as failed: after a stop, or after the
    // service refused the callback number.
    if (stopped) {
        m.failures += n - counter;
        view.log(send_stopped_line(n - counter));
    } else if (callbackRefused && n > counter) {
        m.failures += n - counter;
        view.log(send_callback_refused_line(n - counter));
    }
    view.log(surem_rule_line(QLatin1Char('=')));
    view.log(surem_mms_done_line(m.successes, m.failures));
    view.log(surem_rule_line(QLatin1Char('-')));
    end.callbackRefused = callbackRefused;
    end.stopped = stopped;
    end.stoppedAt = stopped ? stoppedAt : -1;
    return end;
}

} // namespace

struct SuremSendTask::Shared
{
    SuremSendJob job;
    std::atomic<bool> stop{false};

    std::mutex lock;
    std::condition_variable done;
    bool finished = false; // the engine has returned
    bool left = false;     // the task's end did not wait for the thread
    OutgoingMessage message;
    SuremSendEnd end;
    int inCall = -1; // the recipient handed to the library now
    int next = 0;    // the first recipient not handed over
    int successes = 0;
    QStringList log;

    // Signals go out only while the task is there.
    std::mutex ownerLock;
    SuremSendTask *owner = nullptr;

    template <typename F>
    void tell(F f)
    {
        const std::lock_guard<std::mutex> guard(ownerLock);
        if (owner)
            f(owner);
    }
};

SuremSendTask::SuremSendTask(SuremSendJob job, QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->job = std::move(job);
    m_shared->owner = this;
    connect(this, &SuremSendTask::threadDone, this, &SuremSendTask::finish, Qt::QueuedConnection);
}

SuremSendTask::~SuremSendTask()
{
    Shared &s = *m_shared;
    {
        const std::lock_guard<std::mutex> guard(s.ownerLock);
        s.owner = nullptr;
    }
    if (!m_thread.joinable())
        return;
    // Ended before it finished (the program closes): a library call that
    // does not come back keeps its thread, not the program.
    s.stop = true;
    QStringList lines;
    bool write = true;
    {
        std::unique_lock<std::mutex> guard(s.lock);
        s.done.wait_for(guard, kEndGrace, [&s] { return s.finished; });
        const QList<Recipient> &recipients = s.job.recipients;
        lines = s.log;
        if (s.finished) {
            // Stopped in time: its own lines say what went.
            write = s.end.stopped;
            lines += send_cut_lines(recipients, s.message.successes, s.message.failures, -1, s.end.stoppedAt);
        } else {
            s.left = true;
            add_left_thread();
            // Cut inside a library call: what was counted stands, the
            // recipient being handed over has no answer, the rest never went.
            const int total = int(recipients.size());
            const int unknownFrom = s.inCall >= 0 ? qMin(s.inCall, total) : -1;
            const int notSentFrom = qBound(0, s.inCall >= 0 ? s.inCall + 1 : s.next, total);
            lines += send_cut_lines(recipients, s.successes, total - s.successes, unknownFrom, notSentFrom);
        }
    }
    if (s.left)
        m_thread.detach();
    else
        m_thread.join();
    QString error;
    if (write && !append_send_log(send_cut_heading(SendActivity::stopAsked()), lines, &error))
        qWarning("send log: %s", qPrintable(error));
}

void SuremSendTask::start(const OutgoingMessage &message)
{
    if (m_thread.joinable() || m_run)
        return;
    m_hold.emplace();
    m_run.emplace();
    m_thread = std::thread([shared = m_shared, message] {
        Shared &s = *shared;
        SuremView view;
        // Signals of the task, emitted here, reach their receivers queued,
        // in order, on the thread the task belongs to.
        view.state = [&s](const QString &text) { s.tell([&](SuremSendTask *t) { emit t->stateChanged(text); }); };
        view.recipientLine = [&s](const QString &text) {
            s.tell([&](SuremSendTask *t) { emit t->recipientLineChanged(text); });
        };
        view.progress = [&s](int value) { s.tell([&](SuremSendTask *t) { emit t->progressChanged(value); }); };
        view.log = [&s](const QString &line) {
            {
                const std::lock_guard<std::mutex> guard(s.lock);
                s.log << line;
            }
            s.tell([&](SuremSendTask *t) { emit t->logLine(line); });
        };
        view.stopRequested = [&s] { return s.stop.load(); };
        view.position = [&s](int index, int next, int successes) {
            const std::lock_guard<std::mutex> guard(s.lock);
            s.inCall = index;
            s.next = next;
            s.successes = successes;
        };
        OutgoingMessage counted = message;
        SuremSendEnd end;
        {
            // One session of the account at a time: an automatic message
            // being sent through it ends first, and those asked for
            // meanwhile wait for this send.
            const ComposerSuremTurn turn(s.job.turnWait, &s.stop);
            if (turn.taken() || s.stop)
                end = s.job.longMessage ? send_long(s.job, counted, view) : send_short(s.job, counted, view);
            else
                end.refusal = surem_turn_busy_text();
        }
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            s.message = counted;
            s.end = end;
            s.finished = true;
            if (s.left)
                remove_left_thread();
        }
        s.done.notify_all();
        s.tell([](SuremSendTask *t) { emit t->threadDone(QPrivateSignal()); });
    });
}

void SuremSendTask::requestStop()
{
    m_shared->stop = true;
}

void SuremSendTask::finish()
{
    if (!m_thread.joinable())
        return;
    m_thread.join();
    {
        Shared &s = *m_shared;
        const std::lock_guard<std::mutex> guard(s.lock);
        m_message = s.message;
        m_end = s.end;
    }
    // The services are free before anyone hears of the end (the totals may
    // open a service page).
    m_hold.reset();
    m_run.reset();
    emit finished();
}

} // namespace quorvic
