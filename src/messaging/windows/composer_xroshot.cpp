// The composer's side of the Xroshot send engine: the page's settings read
// into a job when the send starts, the progress window, the log and the end
// of the send. The log-in and the loop (send_xroshot_batches) run in an
// XroshotSendTask on a thread of its own: the windows go on while it waits
// for the service, and a stop is answered at once.
#include "messaging/windows/message_composer.h"

#include "messaging/messaging_state.h"
#include "messaging/phone_numbers.h"
#include "messaging/surem_send.h"
#include "messaging/xroshot_send.h"
#include "messaging/windows/byte_limited_memo.h"
#include "messaging/windows/send_progress.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace quorvic {

namespace {

QString memo_lines(const QPlainTextEdit *memo)
{
    QString text = memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

ComposerPage page_of(XroshotKind kind)
{
    switch (kind) {
    case XroshotKind::Spoken:
    case XroshotKind::VoiceFile:
        return ComposerPage::Voice;
    case XroshotKind::Fax:
        return ComposerPage::Fax;
    default:
        return ComposerPage::Sms;
    }
}

QString sending_caption(XroshotKind kind)
{
    switch (page_of(kind)) {
    case ComposerPage::Voice:
        return QStringLiteral("음성 메시지 발송 중 입니다.");
    case ComposerPage::Fax:
        return QStringLiteral("팩스 발송 중 입니다.");
    default:
        return QStringLiteral("휴대폰 문자 발송 중 입니다.");
    }
}

} // namespace

QString MessageComposer::closeQuestion() const
{
    // The send under way named as its progress window names it; before its
    // engine has started the kind is not known yet and none is named.
    QString sending = QStringLiteral("발송 중입니다.");
    if (m_suremTask) {
        sending = QStringLiteral("문자를 보내는 중입니다.");
    } else if (m_xroshotTask) {
        switch (page_of(m_xroshotChoice.kind)) {
        case ComposerPage::Voice:
            sending = QStringLiteral("음성 메시지를 보내는 중입니다.");
            break;
        case ComposerPage::Fax:
            sending = QStringLiteral("팩스를 보내는 중입니다.");
            break;
        default:
            sending = QStringLiteral("문자를 보내는 중입니다.");
            break;
        }
    }
    return sending + QStringLiteral("\n발송을 중지하고 창을 닫을까요?");
}

XroshotSendJob MessageComposer::xroshotJob(const XroshotChoice &choice) const
{
    XroshotSendJob job;
    job.kind = choice.kind;
    job.batch = choice.batch;
    const SendingPage &p = m_pages[size_t(page_of(choice.kind))];
    job.recipients = recipients(page_of(choice.kind));
    job.callback = extract_digits(p.cbSendtel->currentText());
    if (p.rbPro->isChecked()) {
        job.reservation = surem_reservation(true, p.cbYear->currentText(), p.cbMonth->currentText(),
                                            p.cbDay->currentText(), p.cbSi->currentText(), p.cbBun->currentText())
                              .joined();
    }
    switch (choice.kind) {
    case XroshotKind::ShortText:
    case XroshotKind::LongText:
        job.title = m_message.title;
        job.text = memo_lines(m_pages[0].mmData);
        job.pictures = m_pictureList;
        break;
    case XroshotKind::Spoken:
    case XroshotKind::VoiceFile:
        job.title = p.edTitle->text();
        job.text = memo_lines(p.mmData);
        job.wavPath = m_labWav->text();
        job.answerKeys = answerKeys();
        break;
    case XroshotKind::Fax:
        job.title = QStringLiteral("팩스발송");
        job.documents = m_faxDocuments;
        break;
    }
    return job;
}

void MessageComposer::sendXroshotRequests(const XroshotChoice &choice)
{
    XroshotSendJob job = xroshotJob(choice);
    const MessagingSettings &settings = session_messaging_settings();
    job.loginId = settings.XID;
    job.loginPassword = settings.XPWD;
    const int total = int(job.recipients.size());
    const int seconds = session_messaging_settings().XROSHOT_WAIT_SECONDS;
    auto *task = new XroshotSendTask(std::move(job), std::chrono::seconds(qMax(1, seconds)), this);
    m_xroshotTask = task;
    m_xroshotProgress = std::make_unique<SendProgressHold>(this, sending_caption(choice.kind), total);
    SendProgressHold *progress = m_xroshotProgress.get();
    connect(task, &XroshotSendTask::stateChanged, this,
            [progress](const QString &text) { progress->setState(text); });
    connect(task, &XroshotSendTask::recipientLineChanged, this,
            [progress](const QString &text) { progress->setRecipientLine(text); });
    connect(task, &XroshotSendTask::progressChanged, this,
            [progress](int value) { progress->setValue(value); });
    connect(task, &XroshotSendTask::logLine, this, &MessageComposer::appendLog);
    // A stop from the progress window or from the program's close.
    if (SendProgress *window = progress->window())
        connect(window, &SendProgress::stopAsked, task, &XroshotSendTask::requestStop);
    // The program's close stops it the same way, for a short time: the task
    // goes with the window afterwards, and then awaits no answer any more.
    connect(&SendActivity::instance(), &SendActivity::stopRequested, task, &XroshotSendTask::requestStop);
    connect(task, &XroshotSendTask::finished, this, [this, task, total] {
        // The page's message with the send's counters.
        m_message = task->message();
        const bool callbackRefused = task->callbackRefused();
        const QString loginRefusal = task->loginRefusal();
        const bool logged = task->stopped() && writeSendLogFile(task->cutLines());
        m_xroshotProgress.reset();
        m_xroshotTask = nullptr;
        task->deleteLater();
        if (!loginRefusal.isEmpty()) {
            // Nothing went: the service's own words, shown as plain text.
            if (!SendActivity::endQuietly())
                show_message(this, loginRefusal);
        } else {
            // Every recipient of the page is in the totals: sent, failed, or
            // not sent after a stop or a refused callback number (counted
            // failed).
            SendEnd end;
            end.callbackRefused = callbackRefused;
            end.total = total;
            end.xroshot = true;
            end.stopped = task->stopped();
            end.left = task->left();
            end.logged = logged;
            endSend(end);
        }
        finishSend();
    });
    if (SendActivity::stopAsked())
        task->requestStop();
    // The library's log-in is this send's; the engine logs out when it ends.
    task->start(m_message);
}

} // namespace quorvic
