/*
 * Sends automatic messages for call moments. Each entry point hands its settings copy to a test
 * tap if one is set. Otherwise it posts the copy to the data module's queue, or sends
 * synchronously when there is no data module. The queue's single worker thread takes jobs in
 * order, holds the Surem turn and runs run_auto_message. That path picks the moment's group,
 * validates and builds the message, sends it through the Surem libraries and stores the result
 * under one mutex. Queue and worker share state through a shared_ptr. The destructor waits up to a
 * deadline, records jobs that were not sent as failed and logs them, and detaches a worker still
 * stuck in a library call.
 */
#include "messaging/auto_message.h"

#include "base/codepage.h"
#include "data/data_module.h"
#include "messaging/composer_rules.h"
#include "messaging/phone_numbers.h"
#include "messaging/surem_client.h"
#include "messaging/send_log_file.h"
#include "messaging/surem_turn.h"
#include "platform/left_threads.h"
#include "platform/program_end.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quorvic {

namespace {

// A function-local static, made on first use, that serialises every write of the result keys
// across the worker, fallback and destructor threads.
std::mutex &result_file_lock()
{
    static std::mutex lock;
    return lock;
}

// An empty std::function tests false, so the entry points fall through to the queue until setTap
// installs a callable.
AutoMessageQueue::Tap &tap()
{
    static AutoMessageQueue::Tap t;
    return t;
}

// The largest picture the service takes, in whole kilobytes.
constexpr qint64 kMaxPictureKilobytes = 250;

} // namespace

AutoMessageSettings &group_of(MessagingSettings &s, AutoMoment moment)
{
    // Ring, and any value outside the three cases, falls through to the autosend_callring group.
    switch (moment) {
    case AutoMoment::AfterCall:
        return s.autosend_callafter;
    case AutoMoment::MissedCall:
        return s.autosend_ringafter;
    case AutoMoment::Ring:
        break;
    }
    return s.autosend_callring;
}

const AutoMessageSettings &group_of(const MessagingSettings &s, AutoMoment moment)
{
    // The const_cast only lets the const overload share the switch. Nothing is written through it.
    return group_of(const_cast<MessagingSettings &>(s), moment);
}

QString autosend_result_text(int code)
{
    switch (code) {
    case AutoSendSuccess:
        return QStringLiteral("전송 성공");
    case AutoSendFailed:
        return QStringLiteral("전송 오류");
    case AutoSendBadPicture:
        return QStringLiteral("전송 이미지 오류 (크기/확장자 등)");
    case AutoSendBadUrl:
        return QStringLiteral("홈페이지 URL 오류");
    case AutoSendBadCallback:
        return QStringLiteral("전송자(보는는 쪽) 전화번호 오류");
    case AutoSendBadText:
        return QStringLiteral("전송 메시지 오류");
    case AutoSendBadRecipient:
        return QStringLiteral("받는분 전화번호 오류");
    case AutoSendNoBalance:
        return QStringLiteral("SMS/MMS 발송을 위한 잔액 부족");
    case AutoSendLoginFailed:
        return QStringLiteral("사용자 정보가 일치 하지 않습니다.");
    case AutoSendNoConnection:
        return QStringLiteral("SMS 서버 연결 실패");
    case AutoSendNoLibrary:
        return QStringLiteral("발송 모듈 파일이 없습니다");
    default:
        return QStringLiteral("기타 오류");
    }
}

MessagingSettings &copy_sms_settings(MessagingSettings &destination, const MessagingSettings &source)
{
    destination = source;
    return destination;
}

MessagingSettings copy_sms_settings(const MessagingSettings &source)
{
    return source;
}

// ---------------------------------------------------------------- entry points

void queue_auto_message(AutoMoment moment, const MessagingSettings &copy, const QString &number)
{
    // The order is: test tap, then the data module's queue, then a synchronous send. The fallback
    // makes its own mutable copy because the send changes the copy's counter and result.
    if (tap()) {
        tap()(moment, copy, number);
        return;
    }
    if (AutoMessageQueue *queue = AutoMessageQueue::instance()) {
        queue->post(moment, copy, number);
        return;
    }
    MessagingSettings own = copy;
    run_auto_message(moment, own, number);
}

void send_ring_message(const MessagingSettings &copy, const QString &number)
{
    queue_auto_message(AutoMoment::Ring, copy, number);
}

void send_after_call_message(const MessagingSettings &copy, const QString &number)
{
    queue_auto_message(AutoMoment::AfterCall, copy, number);
}

void send_missed_call_message(const MessagingSettings &copy, const QString &number)
{
    queue_auto_message(AutoMoment::MissedCall, copy, number);
}

// ---------------------------------------------------------------- the send

int run_auto_message(AutoMoment moment, MessagingSettings &copy, const QString &number)
{
    const AutoMessageSettings &group = group_of(copy, moment);
    // Only exactly 1 sends. Any other value returns 0 with nothing recorded.
    if (group.on != 1)
        return 0;
    // The group lives in the copy, which the send changes: take its values first.
    const AutoMessageSettings values = group;
    return send_auto_message(copy, number, values.text, values.title, values.picture);
}

int send_auto_message(MessagingSettings &copy, const QString &number, const QString &text, const QString &title,
                      const QString &picture)
{
    OutgoingMessage message;
    // Starting at AutoSendOther means that any mode other than Surem or Both skips the send and
    // records -1.
    int result = AutoSendOther;
    const ProviderMode mode = copy.providerMode();
    // Mode 3 sends its text messages through Surem, as mode 1 does.
    QString doc;
    if (mode == ProviderMode::Surem || mode == ProviderMode::Both) {
        const int built = build_auto_message(copy, message, number, text, title, picture);
        if (built == AutoSendNotMobile)
            return built; // a landline caller: nothing for the user to mend
        // Build failures -4 and -6 are recorded unchanged, without contacting the service.
        result = built == 0 ? send_auto_message_surem(copy, message, number) : built;
        if (result == AutoSendNoLibrary) {
            // Said once: a start told it already, and it is still so.
            if (autosend_library_told())
                return result;
            // The stored text names the missing file instead of the generic result text.
            doc = QStringLiteral("%1 파일이 없거나 쓸 수 없습니다").arg(unusable_auto_library(message.kind));
        }
    }
    copy.autosend_last_result = result;
    // An empty doc falls back to the code's standard text.
    copy.autosend_last_result_doc = doc.isEmpty() ? autosend_result_text(result) : doc;
    QString error;
    if (!store_autosend_result(copy, &error))
        qWarning("automatic message: %s", qPrintable(error));
    // A library missing later is told again.
    if (result != AutoSendNoLibrary && autosend_library_told() && !set_autosend_library_told(false, &error))
        qWarning("automatic message: %s", qPrintable(error));
    return result;
}

int build_auto_message(const MessagingSettings &copy, OutgoingMessage &message, const QString &number,
                       const QString &text, const QString &title, const QString &picture)
{
    // The reset keeps fields from an earlier use out of a message returned early.
    message = OutgoingMessage();
    const QString digits = extract_digits(number);
    // Only the digits are tested. Example: "010-1234-5678" becomes "01012345678", which passes
    // here; "02-123-4567" returns -11.
    if (!digits.startsWith(QStringLiteral("01")))
        return AutoSendNotMobile;
    message.kind = ShortMessageKind;
    message.partCount = 1;
    message.text = text;
    message.title = title;
    message.picturePath = picture;
    message.callbackDigits = extract_digits(copy.autosend_callback_tel);

    // The kind is chosen in order: short, long when the text exceeds kShortMessageBytes, and
    // picture whenever the file exists, whatever the text length.
    if (message_length(text) > kShortMessageBytes)
        message.kind = LongMessageKind;
    const QFileInfo file(picture);
    // A path naming a directory or a missing file fails isFile, so the kind stays short or long,
    // though picturePath is still set.
    const bool hasPicture = !picture.isEmpty() && file.isFile();
    if (hasPicture) {
        message.pictureSize = file.size();
        message.kind = PictureMessageKind;
    }
    // This checks the raw string with its dashes, not the digits. Example: "02-123" has 6
    // characters and returns -6. The callback checks run before the picture check, so a bad
    // callback is reported first.
    if (copy.autosend_callback_tel.size() < 7)
        return AutoSendBadCallback;
    if (digits.size() < 11)
        return AutoSendNotMobile;
    // The short-message slots hold three groups of four digits: a number
    // that doesn't fit them would reach someone else.
    if (!split_phone_groups(number).fits)
        return AutoSendNotMobile;
    if (message.kind == ShortMessageKind && !split_phone_groups(copy.autosend_callback_tel).fits)
        return AutoSendBadCallback;
    // Integer division truncates: 257023 bytes gives 250 and passes, while 257024 bytes gives 251
    // and returns -4.
    if (hasPicture && message.pictureSize / 1024 > kMaxPictureKilobytes)
        return AutoSendBadPicture;
    return 0;
}

QString unusable_auto_library(int kind)
{
    // The SMS library is needed for every kind. The MMS library is checked only for long and
    // picture messages, and the first unusable one is named.
    SuremSmsClient sms;
    if (!sms.usable())
        return SuremSmsClient::libraryName();
    SuremMmsClient mms;
    if (kind != ShortMessageKind && !mms.usable())
        return SuremMmsClient::libraryName();
    return {};
}

int send_auto_message_surem(MessagingSettings &copy, const OutgoingMessage &message, const QString &number)
{
    // The libraries are checked before log-in, so a missing file never reaches the network.
    if (!unusable_auto_library(message.kind).isEmpty())
        return AutoSendNoLibrary;
    SuremSmsClient sms;
    SuremLogin login;
    // The log-in fills the balance and the login value used further down.
    if (sms.userLogin(copy.XID_SUREM, copy.XPWD_SUREM, login) != surem::Success)
        return AutoSendLoginFailed;

    int handle = surem::InvalidHandle;
    int price = copy.SUREM_PAY;
    // Only short messages open a connection, before the balance check, so the no-balance path must
    // close that handle. Long and picture messages only pick their price.
    if (message.kind == ShortMessageKind) {
        sms.smsConnect(&handle);
        if (handle == surem::InvalidHandle)
            return AutoSendNoConnection;
    } else if (message.kind == LongMessageKind) {
        price = copy.SUREM_LMS_PAY;
    } else {
        price = copy.SUREM_MMS_PAY;
    }
    if (login.balance < price) {
        if (message.kind == ShortMessageKind)
            sms.smsClose(handle);
        return AutoSendNoBalance;
    }

    const QString title = message.title.isEmpty() ? QStringLiteral("제목없음") : message.title;
    // The sequence is the counter modulo 9999, so it runs 0 to 9998. Example: a counter of 10000
    // gives "1".
    ++copy.sendCounter;
    int rc = 0;
    // Long and picture messages both go through the MMS client, with the sequence passed as text.
    if (message.kind != ShortMessageKind) {
        SuremLongMessage m;
        m.sequence = QString::number(copy.sendCounter % 9999);
        m.id = copy.XID_SUREM;
        m.accessCode = copy.SUREM_ACCESS_CODE;
        m.recipient = extract_digits(number);
        m.callback = extract_digits(copy.autosend_callback_tel);
        m.title = title;
        m.text = message.text;
        // A long message without a picture file names none.
        if (message.kind == PictureMessageKind)
            m.picture = message.picturePath;
        SuremMmsClient mms;
        rc = mms.mmsSend(m);
    } else {
        SuremShortMessage m;
        m.numberGroups = split_phone_groups(number).groups;
        m.callbackGroups = split_phone_groups(copy.autosend_callback_tel).groups;
        ++copy.sendCounter;
        m.messages = 1;
        m.index = 1;
        m.sequence = copy.sendCounter % 9999;
        m.id = copy.XID_SUREM;
        m.loginValue = login.loginValue;
        m.accessCode = copy.SUREM_ACCESS_CODE;
        m.companyCode = copy.SUREM_COMPANY_CODE;
        m.text = message.text;
        int balance = 0, each = 0;
        // The balance and per-message values the call returns are not used, and the handle is
        // closed whatever rc is.
        rc = sms.smsSend(handle, m, &balance, &each);
        sms.smsClose(handle);
    }
    // Every failure code from the libraries collapses to AutoSendOther.
    return rc == surem::Success ? AutoSendSuccess : AutoSendOther;
}

bool store_autosend_result(const MessagingSettings &copy, QString *error)
{
    const std::lock_guard<std::mutex> guard(result_file_lock());
    return write_autosend_result(copy, error);
}

// ---------------------------------------------------------------- the queue

namespace {

// A job carries a whole settings copy, so later edits to the data module's record don't reach it.
struct AutoJob
{
    AutoMoment moment = AutoMoment::Ring;
    MessagingSettings copy;
    QString number;
};

QString moment_name(AutoMoment moment)
{
    switch (moment) {
    case AutoMoment::AfterCall:
        return QStringLiteral("통화 완료 후");
    case AutoMoment::MissedCall:
        return QStringLiteral("부재중 벨 울림 끝난 후");
    case AutoMoment::Ring:
        break;
    }
    return QStringLiteral("첫 번째 벨 울림 후");
}

// A message the end kept from going: counted failed where the start-up
// notice looks, and named in the send log file.
QString not_sent_line(const AutoJob &job, const QString &why)
{
    // CRLF is replaced before a lone LF, so each break becomes one space and each message stays on
    // one log line.
    QString text = group_of(job.copy, job.moment).text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("%1 자동 알림 : 받는분 %2 : %3 : %4").arg(moment_name(job.moment), job.number, why, text);
}

} // namespace

// What the worker shares with the queue. The worker holds it too, so that a
// worker left in a library call finds it still there when the call returns.
struct AutoMessageQueue::Shared
{
    std::mutex lock;
    std::condition_variable wake; // a job came, or the end
    std::condition_variable idle; // a job is done
    std::deque<AutoJob> jobs;
    std::optional<AutoJob> current; // the message being sent
    // True from taking a job until its send returns. pending() and the destructor's wait read it
    // under lock.
    bool busy = false;
    // Set only by the destructor, under lock.
    bool stop = false;
    bool left = false; // the queue's end did not wait for the worker
    // Kept apart from lock so that emitting finished never holds the job lock.
    std::mutex ownerLock;
    AutoMessageQueue *owner = nullptr;
};

AutoMessageQueue::AutoMessageQueue(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    setObjectName(QStringLiteral("autoMessageQueue"));
    // The owner is set before the thread starts. The lambda copies the shared_ptr, so a detached
    // worker keeps Shared alive.
    m_shared->owner = this;
    m_thread = std::thread([shared = m_shared] { run(shared); });
}

AutoMessageQueue::~AutoMessageQueue()
{
    Shared &s = *m_shared;
    // The deadline is endBy's, else now plus kEndGrace. Once the program end has begun, the
    // earlier of that and its remaining time is used. Example: no endBy and 500 ms left in the
    // program end waits at most 500 ms.
    auto deadline = m_deadline.value_or(std::chrono::steady_clock::now() + kEndGrace);
    if (program_end_began()) {
        const qint64 left = qMax<qint64>(0, program_end_deadline().remainingTime());
        deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(left));
    }
    std::deque<AutoJob> notSent;
    std::optional<AutoJob> inLibrary;
    {
        std::unique_lock<std::mutex> guard(s.lock);
        // What was asked for before the end may still go, until the deadline.
        s.idle.wait_until(guard, deadline, [&s] { return s.jobs.empty() && !s.busy; });
        s.stop = true;
        // The jobs are swapped out while locked, so the worker, woken by stop, finds nothing more
        // to take.
        notSent.swap(s.jobs);
        // Still busy after the deadline means a library call has not returned. The job in flight
        // is copied so it can be logged.
        if (s.busy) {
            s.left = true;
            add_left_thread();
            inLibrary = s.current;
        }
    }
    s.wake.notify_all();
    {
        const std::lock_guard<std::mutex> guard(s.ownerLock);
        // Owner is cleared before join or detach, so a late worker emits to nobody.
        s.owner = nullptr;
    }
    if (s.left) {
        // The worker is in a library call that has not come back: it is not
        // waited for. It ends when the call returns, or with the process.
        m_thread.detach();
    } else {
        // A worker that isn't busy is waiting or about to emit, so the join returns once it sees
        // stop.
        m_thread.join();
    }

    QStringList lines;
    const QString notTaken = QStringLiteral("보내지 못함 (전송실패)");
    for (AutoJob &job : notSent) {
        // Jobs whose switch isn't 1 would have recorded nothing, so they are skipped here too.
        if (group_of(job.copy, job.moment).on != 1)
            continue;
        lines << not_sent_line(job, notTaken);
        job.copy.autosend_last_result = AutoSendFailed;
        job.copy.autosend_last_result_doc = QStringLiteral("프로그램 종료로 자동 알림 문자를 보내지 못했습니다");
        QString error;
        if (!store_autosend_result(job.copy, &error))
            qWarning("automatic message: %s", qPrintable(error));
    }
    if (inLibrary)
        lines << not_sent_line(*inLibrary, QStringLiteral("발송 모듈이 응답하지 않아 결과를 모름 (전송실패)"));
    if (!lines.isEmpty()) {
        QString error;
        if (!append_send_log(QStringLiteral("프로그램 종료로 자동 알림 문자 발송 중지"), lines, &error))
            qWarning("automatic message: %s", qPrintable(error));
    }
}

AutoMessageQueue *AutoMessageQueue::instance()
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return nullptr;
    // The lookup is by type among direct children only. The first call creates the queue, owned by
    // the data module.
    auto *queue = dm->findChild<AutoMessageQueue *>(QString(), Qt::FindDirectChildrenOnly);
    if (!queue)
        queue = new AutoMessageQueue(dm);
    return queue;
}

void AutoMessageQueue::post(AutoMoment moment, const MessagingSettings &copy, const QString &number)
{
    {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        // The settings are copied into the job here, at the time of the call.
        m_shared->jobs.push_back(AutoJob{moment, copy, number});
    }
    // Notifying after the lock is released lets the worker take the job without blocking again.
    m_shared->wake.notify_one();
}

int AutoMessageQueue::pending() const
{
    const std::lock_guard<std::mutex> guard(m_shared->lock);
    // The message being sent counts as one on top of those queued.
    return int(m_shared->jobs.size()) + (m_shared->busy ? 1 : 0);
}

void AutoMessageQueue::endBy(std::chrono::steady_clock::time_point deadline)
{
    // The earliest deadline is kept: a later call can only shorten the wait.
    if (!m_deadline || deadline < *m_deadline)
        m_deadline = deadline;
}

void AutoMessageQueue::setTap(Tap t)
{
    // Setting an empty Tap restores normal queuing.
    tap() = std::move(t);
}

void AutoMessageQueue::run(const std::shared_ptr<Shared> &shared)
{
    Shared &s = *shared;
    for (;;) {
        AutoJob job;
        {
            std::unique_lock<std::mutex> guard(s.lock);
            s.wake.wait(guard, [&s] { return s.stop || !s.jobs.empty(); });
            // At the end, what is still queued is the end's to count.
            if (s.stop) {
                if (s.left)
                    remove_left_thread();
                return;
            }
            job = std::move(s.jobs.front());
            s.jobs.pop_front();
            // current is a separate copy, so the destructor can log it while the worker uses job.
            s.current = job;
            s.busy = true;
        }
        int result = 0;
        {
            // After a composer send that holds the account: one session of
            // the service at a time.
            const AutomaticSuremTurn turn;
            result = run_auto_message(job.moment, job.copy, job.number);
        }
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            s.busy = false;
            s.current.reset();
        }
        // idle is notified before the emit, so the destructor's wait isn't held up by the signal.
        s.idle.notify_all();
        const std::lock_guard<std::mutex> guard(s.ownerLock);
        if (s.owner)
            emit s.owner->finished(int(job.moment), job.number, result);
    }
}

} // namespace quorvic
