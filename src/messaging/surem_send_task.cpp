/*
 * Runs one Surem send off the window's thread. SuremSendTask hands a lambda to startThread; the
 * lambda takes the account's turn through ComposerSuremTurn, then runs send_short or send_long
 * against the client libraries and reports every step through the Report view. The engines look at
 * the stop flag between steps, count successes, failures and library calls into the thread's
 * OutgoingMessage, and return a SuremSendEnd that the lambda stores in a shared result.
 * takeResults copies that result into m_end once the thread has ended, or builds a stopped end
 * when the thread was left inside a library call.
 */
#include "messaging/surem_send_task.h"

#include "messaging/phone_numbers.h"
#include "messaging/send_log_file.h"
#include "messaging/send_road.h"
#include "messaging/surem_client.h"
#include "messaging/surem_turn.h"


namespace quorvic {

// Shown when the turn could not be taken within the job's turnWait.
QString surem_turn_busy_text()
{
    return QStringLiteral("자동 알림 문자를 보내는 중입니다.\n잠시 후 다시 보내 주세요.");
}

namespace {

using Report = SendThread::Report;

QString next_state(int n, int index)
{
    // The index is shown from 1, as the user counts recipients.
    return QStringLiteral("총 %1 수신자중 %2 번째 수신자에게 문자를 보내고 있습니다.").arg(n).arg(index + 1);
}

// Checks run in order (library usable, balance, log-in, connection), and any failure returns
// before anything is sent, with refusal or balanceShort set. A stop seen before them skips them
// all: the handle stays -1, the loop below doesn't run, and every message is counted as failed.
SuremSendEnd send_short(const SuremSendJob &job, OutgoingMessage &m, Report &view)
{
    SuremSendEnd end;
    const QList<Recipient> &recipients = job.recipients;
    const int n = int(recipients.size());
    // At least one part, so a zero or negative job.parts still sends one message per recipient.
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
        // Multiplied in 64 bits. Example: 30 recipients, 2 parts at 20 need 1200; a balance of
        // 1000 ends here with the balance and price handed back, nothing sent.
        if (qint64(n) * price * parts > balance) {
            end.balanceShort = true;
            end.balance = balance;
            end.price = price;
            return end;
        }
        // The stop is looked at again between the network steps, so one requested during a slow
        // call ends the send before the next call.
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
            // Failure is judged by the handle, not by rc; rc only picks the text shown.
            if (handle == surem::InvalidHandle) {
                end.refusal = QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요.\n%1")
                                  .arg(sms.resultText(rc));
                return end;
            }
        }
    }

    // A box holding more than 7 characters overrides the account's number from the log-in:
    // "010-1234-5678" is split, "1234567" falls back to the login's groups.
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
    int sent = 0;  // recipients all of whose parts went
    bool callbackRefused = false;
    // n means no stop; 0 when the stop came before the first recipient.
    int stoppedAt = stopped ? 0 : n; // the first recipient not (wholly) sent after a stop
    QString lastSent;
    for (int j = 0; j < n && !callbackRefused && !stopped; ++j) {
        bool whole = true;
        for (int part = 0; part < parts && !callbackRefused; ++part) {
            view.state(next_state(n, j));
            // Checked before every part; when some of j's parts already went, stoppedAt is still
            // j, because that recipient was not wholly sent.
            if (view.stopRequested()) {
                stopped = true;
                stoppedAt = j;
                break;
            }
            const SuremRecipient r = prepare_recipient(job.text, recipients.at(j));
            ++tried;
            // Such a number counts as tried and failed without a library call or a sequence
            // number; since the number is the same for every part, each part of that recipient
            // fails this way.
            if (!r.number.fits) {
                whole = false;
                ++m.failures;
                view.log(surem_number_refused_line(m.failures, recipients.at(j).item));
                view.progress(tried);
                // While parts remain the recipient is still current (j); after the last part the
                // next one (j + 1) is reported.
                view.handed(part + 1 < parts ? j : j + 1, sent, m.successes, m.failures);
                continue;
            }
            // Counts only messages handed to the library, from 1, and serves as both index and
            // sequence.
            ++sequence;
            message.index = sequence;
            message.sequence = sequence;
            message.numberGroups = r.number.groups;
            message.name = r.name;
            message.text = r.text;
            int left = 0;
            int each = 0;
            view.handing(j, j + 1);
            const int rc = sms.smsSend(handle, message, &left, &each);
            // Counts library calls whatever their result; takeResults uses it as stoppedAt when
            // the thread is left inside a call.
            ++m.done;
            if (rc == surem::Success) {
                ++m.successes;
            } else {
                whole = false;
                ++m.failures;
                view.log(surem_sms_fail_line(m.failures, rc));
                // Code 220 ends both loops; the message that got it is already counted as failed.
                if (rc == surem::CallbackNotRegistered)
                    callbackRefused = true;
            }
            // A recipient counts as sent only when no part failed: an earlier failed part leaves
            // whole false.
            if (whole && part + 1 == parts)
                ++sent;
            view.handed(part + 1 < parts && !callbackRefused ? j : j + 1, sent, m.successes, m.failures);
            if (callbackRefused)
                break;
            // Also reached after a failed send other than 220, so the closing line names the last
            // number handed to the library.
            lastSent = surem_last_sent_line(r.number.groups, r.name);
            view.recipientLine(lastSent);
            view.progress(tried);
        }
    }
    // Only a connection that gave a handle is closed; a stop before the connect leaves -1.
    if (handle != surem::InvalidHandle)
        sms.smsClose(handle);
    // Every recipient not sent counts as failed: after a stop, or after the
    // service refused the callback number.
    if (stopped) {
        // total - tried are the messages never attempted; refused numbers are in tried, so they
        // are not counted twice. Example: total 10, stopped after 4 tried, adds 6 failures.
        m.failures += total - tried;
        view.log(send_stopped_line(total - tried));
    } else if (callbackRefused && total > tried) {
        m.failures += total - tried;
        view.log(send_callback_refused_line(total - tried));
    }
    view.handed(stopped ? stoppedAt : n, sent, m.successes, m.failures);
    if (stopped) {
        view.cut(-1, stoppedAt);
        view.stopped();
    }
    view.log(surem_rule_line(QLatin1Char('=')));
    view.log(surem_sms_done_line(m.successes, m.failures, lastSent));
    view.log(surem_rule_line(QLatin1Char('-')));
    end.callbackRefused = callbackRefused;
    end.stopped = stopped;
    end.stoppedAt = stopped ? stoppedAt : -1;
    end.sent = sent;
    return end;
}

// Logs in through the short-message library, whose balance answers the price check, and sends
// through the long-message library. The price comes from the settings: the LMS price without a
// picture, the MMS price with one. One message goes to each recipient.
SuremSendEnd send_long(const SuremSendJob &job, OutgoingMessage &m, Report &view)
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
        // When both are unusable, the short-message library's reason is the one shown.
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
        // Example: 10 recipients, 1 part at 50 need 500; a balance of 400 ends here with nothing
        // sent.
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
    // An empty title is replaced by a fixed one.
    message.title = job.title.isEmpty() ? QStringLiteral("제목없음") : job.title;
    message.callback = job.callback;
    message.picture = job.picture;

    // Each recipient as the service takes it; the first and last flags of a
    // connection go on the first and last recipient actually sent.
    QList<SuremRecipient> prepared;
    // Indices of the first and last recipients whose numbers fit; both stay -1 when none fits, and
    // then no send is made.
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
    // A single recipient goes through MMSSend without a connection; two or more share one
    // connection through MMSSendDongbo. The connection is opened even when no number fits.
    if (!stopped && n >= 2) {
        const int rc = mms.mmsConnect(&handle);
        if (handle == surem::InvalidHandle) {
            end.refusal = QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요\n%1")
                              .arg(mms.resultText(rc));
            return end;
        }
    }
    int counter = 0;
    int sent = 0;
    bool callbackRefused = false;
    int stoppedAt = stopped ? 0 : n;
    for (int i = 0; i < n && !stopped; ++i) {
        view.state(next_state(n, i));
        if (view.stopRequested()) {
            stopped = true;
            stoppedAt = i;
            break;
        }
        // The text is the counter before it is raised, so the first recipient gets "0"; the raised
        // counter is the 1-based number in the log lines.
        message.sequence = QString::number(counter);
        ++counter;
        const SuremRecipient &r = prepared.at(i);
        // Refused numbers still raise the counter, so counter is the number of recipients reached.
        if (!r.number.fits) {
            ++m.failures;
            view.log(surem_number_refused_line(m.failures, recipients.at(i).item));
            view.progress(i + 1);
            view.handed(i + 1, sent, m.successes, m.failures);
            continue;
        }
        message.recipient = r.digits();
        message.text = r.text;
        view.handing(i, i + 1);
        const int rc = n == 1 ? mms.mmsSend(message)
                              : mms.mmsSendDongbo(handle, i == firstSent, i == lastSent, message);
        ++m.done;
        if (rc == surem::Success)
            ++sent;
        // The counts passed here already include this result, before m is updated below.
        view.handed(i + 1, sent, m.successes + (rc == surem::Success ? 1 : 0),
                    m.failures + (rc == surem::Success ? 0 : 1));
        if (rc == surem::Success) {
            ++m.successes;
            view.log(surem_mms_sent_line(counter, r.number.groups, r.name));
        } else {
            ++m.failures;
            view.log(surem_mms_fail_line(counter, m.failures, rc));
            if (rc == surem::CallbackNotRegistered) {
                callbackRefused = true;
                // The counter already includes this recipient, so n - counter below are only the
                // recipients never reached.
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
        // The counter is raised only after the stop check, so the recipient where the stop was
        // seen is among these. Example: 8 recipients, stopped at the fourth (counter 3), adds 5
        // failures.
        m.failures += n - counter;
        view.log(send_stopped_line(n - counter));
    } else if (callbackRefused && n > counter) {
        m.failures += n - counter;
        view.log(send_callback_refused_line(n - counter));
    }
    view.handed(stopped ? stoppedAt : n, sent, m.successes, m.failures);
    if (stopped) {
        view.cut(-1, stoppedAt);
        view.stopped();
    }
    view.log(surem_rule_line(QLatin1Char('=')));
    view.log(surem_mms_done_line(m.successes, m.failures));
    view.log(surem_rule_line(QLatin1Char('-')));
    end.callbackRefused = callbackRefused;
    end.stopped = stopped;
    end.stoppedAt = stopped ? stoppedAt : -1;
    end.sent = sent;
    return end;
}

} // namespace

namespace {

// The messages the totals count: one per recipient and part (short
// messages), one per recipient (long messages).
int message_total(const SuremSendJob &job)
{
    const int n = int(job.recipients.size());
    // Example: 12 recipients with 3 parts count 36 short messages, but 12 long ones.
    return job.longMessage ? n : n * qMax(1, job.parts);
}

} // namespace

// The job is moved into a shared const object, so the thread's lambda reads its own reference
// without copying it; m_result is shared between the thread and the task.
SuremSendTask::SuremSendTask(SuremSendJob job, QObject *parent)
    : SendThread(MessagingService::Surem, job.recipients, message_total(job), parent),
      m_job(std::make_shared<const SuremSendJob>(std::move(job))), m_result(std::make_shared<SuremSendEnd>())
{
}

void SuremSendTask::start(const OutgoingMessage &message)
{
    // The lambda holds copies of both shared pointers, so the job and the result stay alive for as
    // long as the lambda does.
    startThread(message, [job = m_job, result = m_result](Report &view, OutgoingMessage &counted) {
        SuremSendEnd end;
        {
            // One session of the account at a time: an automatic message
            // being sent through it ends first, and those asked for
            // meanwhile wait for this send.
            const ComposerSuremTurn turn(job->turnWait, view.stopFlag());
            // A stop seen while waiting still runs the engine: the engine sees the stop at once,
            // sends nothing and does the stopped counting and log lines, rather than showing the
            // busy text.
            if (turn.taken() || view.stopRequested())
                end = job->longMessage ? send_long(*job, counted, view) : send_short(*job, counted, view);
            else
                end.refusal = surem_turn_busy_text();
        }
        // Read by the task only once the thread has been joined.
        *result = end;
    });
}

void SuremSendTask::takeResults(bool returned)
{
    // The lambda finished, so its stored end is complete.
    if (returned) {
        m_end = *m_result;
        return;
    }
    // Left inside a library call: stopped there, the totals as counted.
    m_end = SuremSendEnd();
    m_end.stopped = true;
    m_end.stoppedAt = message().done;
    m_end.total = message_total(*m_job);
}

} // namespace quorvic
