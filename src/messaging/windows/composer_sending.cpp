// The composer's send road and its side of the Surem send engines: the
// page read into a job, the progress window, the log and the end of the
// send. The engines make their library calls on a thread of their own
// (SuremSendTask), as the Xroshot engine does (composer_xroshot.cpp): the
// windows go on while a call takes its time.
#include "messaging/windows/message_composer.h"

#include "data/data_module.h"
#include "messaging/client_library.h"
#include "messaging/messaging_state.h"
#include "messaging/phone_numbers.h"
#include "messaging/recipient_items.h"
#include "messaging/send_activity.h"
#include "messaging/send_log_file.h"
#include "messaging/surem_client.h"
#include "messaging/surem_send.h"
#include "messaging/surem_send_task.h"
#include "messaging/xroshot_client.h"
#include "messaging/windows/balance_dialog.h"
#include "messaging/windows/byte_limited_memo.h"
#include "messaging/windows/callback_number_notice.h"
#include "messaging/windows/send_progress.h"
#include "messaging/windows/send_rules_dialog.h"
#include "messaging/windows/send_totals_dialog.h"
#include "messaging/windows/settings_missing_notice.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <optional>
#include <utility>

namespace quorvic {

namespace {

MessagingSettings &send_settings()
{
    return session_messaging_settings();
}

// The memo's text with its line breaks as the services take them (CR LF).
QString memo_text(const ByteLimitedMemo *memo)
{
    QString text = memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The longest the composer waits for an automatic message that is being
// sent through the same Surem account.
constexpr std::chrono::seconds kAutomaticMessageWait{10};

} // namespace

void MessageComposer::setSending(bool on)
{
    // While the composer sends, every other way to the services is off.
    m_sending = on;
    if (on)
        m_serviceHold.emplace();
    else
        m_serviceHold.reset();
}

void MessageComposer::holdServiceControls(bool held)
{
    for (QPushButton *b : std::as_const(m_sendButtons))
        b->setEnabled(!held);
    // The controls elsewhere that log in to a service or call its library.
    for (const char *name : {"sbGetfaxinfo", "sbShow_web", "sbShow_webimage", "sbSeekcharge", "sbCharge"}) {
        if (auto *control = findChild<QWidget *>(QLatin1String(name)))
            control->setEnabled(!held);
    }
    if (QWidget *settingsPage = m_pcSms->widget(int(ComposerPage::Config)))
        settingsPage->setEnabled(!held);
}

// ---------------------------------------------------------------- the road

void MessageComposer::sbSendClick()
{
    // A second send, here or in another composer, would clear the message
    // or log the service out under the first.
    if (SendActivity::isSending() || m_sendRun)
        return;
    const int mode = m_rgSmscorporation->checkedId();
    if (mode == 0) {
        if (ask_yes_no(this,
                       QStringLiteral("발송을 위한 환경설정이 되어 있지 않습니다.\n( * 어떤 발송 상품도 사용하지 않는것으로 "
                                      "되어 있습니다 )\n환경설정을 먼져해 주세요"),
                       QStringLiteral("확인")))
            setActivePage(ComposerPage::Config);
        return;
    }
    // Without the chosen service's library nothing can go: that is said
    // first, before the message is confirmed or an account asked for (a
    // new installation has none of the libraries).
    const bool surem = activePage() == ComposerPage::Sms && (mode == 1 || mode == 3);
    ClientLibrary &library = ClientLibrary::inProgramFolder(surem ? SuremSmsClient::libraryName()
                                                                  : XroshotClient::libraryName());
    if (!library.usable()) {
        show_message(this, library.errorString());
        return;
    }
    // A stopped send or call still inside that library: nothing new on it
    // until it has returned.
    if (refuseHeld(surem ? MessagingService::Surem : MessagingService::Xroshot))
        return;
    m_sendRun.emplace();
    setSending(true);
    m_mmLog->clear();
    m_message = OutgoingMessage();
    m_sendEnd.reset();
    if (activePage() == ComposerPage::Sms) {
        if (mode == 1 || mode == 3) {
            if (prepareSuremText(m_message))
                sendViaSurem();
        } else if (mode == 2) {
            if (prepareXroshotText(m_message))
                sendViaXroshot();
        }
    } else {
        sendViaXroshot();
    }
    // A send goes on on a thread of its own; it finishes when it ends.
    if (!m_xroshotTask && !m_suremTask)
        finishSend();
}

void MessageComposer::finishSend()
{
    setSending(false);
    // The totals once the send is over and the services are free again (the
    // totals may ask for the service's result page); none when the program
    // closes without asking. The window stays while they are open
    // (ownDialogOpen).
    const std::optional<SendEnd> end = std::exchange(m_sendEnd, std::nullopt);
    if (end && !SendActivity::endQuietly()) {
        const SendActivity::Asking asking;
        showSendEnd(*end);
    }
    m_sendRun.reset();
    // The user's own close waited for the send's end.
    if (std::exchange(m_closeAfterSend, false))
        bcmdCloseClick();
}

bool MessageComposer::prepareSuremText(OutgoingMessage &message)
{
    message = OutgoingMessage();
    message.kind = ShortMessageKind;
    message.partCount = 1;
    message.text = surem_prepared_text(memo_text(m_pages[0].mmData));
    message.title = m_pages[0].edTitle->text();
    message.kind = prepared_message_kind(message.text, !m_labJpg->text().isEmpty());
    SendRulesDialog rules(this);
    rules.exec();
    return rules.resultFlag() == 1;
}

bool MessageComposer::prepareXroshotText(OutgoingMessage &message)
{
    message = OutgoingMessage();
    message.kind = ShortMessageKind;
    message.partCount = 1;
    message.text = xroshot_prepared_text(memo_text(m_pages[0].mmData));
    message.title = m_pages[0].edTitle->text();
    message.kind = prepared_message_kind(message.text, collectImages());
    SendRulesDialog rules(this);
    rules.exec();
    return rules.resultFlag() == 1;
}

void MessageComposer::sendViaXroshot()
{
    MessagingSettings &settings = send_settings();
    if (settings.XID.isEmpty() || settings.XPWD.isEmpty()) {
        showSettingsIncomplete();
        return;
    }
    const ComposerPage page = activePage();
    if (page == ComposerPage::Fax ? !validateFax() : !validateMessage())
        return;

    const bool voiceFile = !m_labWav->text().isEmpty();
    if (page == ComposerPage::Voice && voiceFile && !QFileInfo(m_labWav->text()).isFile()) {
        show_message(this, QStringLiteral("전송할 음성 파일을 찾을 수 없습니다. "));
        return;
    }
    const ComposerPage choicePage = page == ComposerPage::Voice ? ComposerPage::Voice
                                    : page == ComposerPage::Fax ? ComposerPage::Fax
                                                                : ComposerPage::Sms;
    const SendingPage &p = m_pages[size_t(choicePage)];
    m_xroshotChoice = choose_xroshot_request(int(choicePage), m_message.kind, voiceFile,
                                             p.mmData ? p.mmData->toPlainText() : QString(),
                                             settings.XROSHOT_ONETIME_SENDDING);
    // The engine logs in on its thread, and out when it ends.
    sendXroshotRequests(m_xroshotChoice);
}

void MessageComposer::sendViaSurem()
{
    MessagingSettings &settings = send_settings();
    if (settings.XID_SUREM.isEmpty() || settings.XPWD_SUREM.isEmpty()) {
        if (!ask_yes_no(this,
                        QStringLiteral("환경설정이 완료 되지 않았습니다.\n (1) 문자 발송을 위한 회원가입 \n (2) 가입자 "
                                       "정보저장\n (3) 요금 미리 충전하기... 를 먼져해 주세요"),
                        QStringLiteral("확인")))
            return;
        sbConfigClick();
        if (send_settings().XID_SUREM.isEmpty())
            return;
    }
    if (!validateMessage())
        return;
    // The engines send on a thread of their own, after the turn of the
    // account (SuremSendTask).
    if (m_message.kind == LongMessageKind)
        sendSuremMms();
    else
        sendSuremSms();
}

void MessageComposer::sbResultClick()
{
    if (SendActivity::isSending())
        return;
    const int mode = m_rgSmscorporation->checkedId();
    if (mode == 0) {
        if (ask_yes_no(this, QStringLiteral("문자발송(FAX)를 위한 환경설정을 해주세요"), QStringLiteral("확인")))
            setActivePage(ComposerPage::Config);
        return;
    }
    if (activePage() == ComposerPage::Sms && (mode == 1 || mode == 3))
        sbSmsResultClick();
    else
        sbSendinfoClick();
    m_message = OutgoingMessage();
}

// ---------------------------------------------------------------- Surem engines

SuremReservation MessageComposer::reservation() const
{
    const SendingPage &p = m_pages[0];
    return surem_reservation(p.rbPro->isChecked(), p.cbYear->currentText(), p.cbMonth->currentText(),
                             p.cbDay->currentText(), p.cbSi->currentText(), p.cbBun->currentText());
}

void MessageComposer::showBalanceDialog(qint64 balance, int n, int price, bool longMessage)
{
    const BalanceTexts texts = balance_texts(balance, n, price, longMessage);
    BalanceDialog dialog(this);
    dialog.labJangum()->setText(texts.jangum);
    dialog.labNeed()->setText(texts.need);
    dialog.labCal()->setText(texts.cal);
    dialog.labChange()->setText(texts.change);
    dialog.exec();
}

void MessageComposer::showSendEnd(const SendEnd &end)
{
    if (end.callbackRefused) {
        CallbackNumberNotice notice(this);
        notice.exec();
        return;
    }
    int result = -1;
    {
        SendTotalsDialog totals(this);
        totals.setTotals(end.total, m_message.successes, m_message.failures);
        if (end.stopped)
            totals.setStopped(end.left, end.logged);
        totals.exec();
        result = totals.resultFlag();
    }
    if (result == 1) {
        if (end.xroshot) {
            QCoreApplication::processEvents();
            sbSendinfoClick();
        } else {
            sbSmsResultClick();
        }
    }
}

bool MessageComposer::writeSendLogFile(const QStringList &cutLines)
{
    QStringList lines = m_mmLog->toPlainText().split(QLatin1Char('\n'));
    lines += cutLines;
    QString error;
    if (append_send_log(send_cut_heading(SendActivity::stopAsked()), lines, &error))
        return true;
    qWarning("send log: %s", qPrintable(error));
    if (!SendActivity::endQuietly())
        show_message(this, QStringLiteral("발송 기록 파일을 쓰지 못했습니다.\n%1").arg(error), {}, QMessageBox::Ok,
                     QMessageBox::Warning);
    return false;
}

void MessageComposer::endSend(const SendEnd &end)
{
    m_sendEnd = end;
}

void MessageComposer::sendSuremSms()
{
    const QList<Recipient> recipients = this->recipients(ComposerPage::Sms);
    if (recipients.isEmpty()) {
        show_message(this, QStringLiteral("전송할 대상이 없습니다. 자료를 확인해 주세요"));
        return;
    }
    SuremSendJob job;
    job.longMessage = false;
    job.recipients = recipients;
    job.settings = send_settings();
    job.parts = qMax(1, m_message.partCount);
    job.turnWait = kAutomaticMessageWait;
    job.text = m_message.text;
    job.when = reservation();
    job.callbackBox = m_pages[0].cbSendtel->currentText().trimmed();
    startSuremTask(std::move(job));
}

void MessageComposer::sendSuremMms()
{
    const SendingPage &page = m_pages[0];
    if (page.cbSendtel->currentText().trimmed().size() < 7) {
        show_message(this, QStringLiteral("보내는 쪽 회신 번호가 없습니다."));
        return;
    }
    const QString picturePath = m_labJpg->text();
    if (!picturePath.isEmpty()) {
        const QFileInfo picture(picturePath);
        if (picture.isFile()) {
            switch (picture_size_rule(picture.size())) {
            case PictureSizeRule::Refuse:
                show_message(this, QStringLiteral("첨부 파일의 사이즈는 200Kbyte 미만 이어야 합니다. \n크기를 줄인 후 "
                                                  "다시 시작해 주세요 "));
                return;
            case PictureSizeRule::Ask:
                if (!ask_yes_no(this,
                                QStringLiteral("첨부 파일의 사이즈가 100Kbyte 이상일 경우 \n통신사 및 사용자 폰에 따라 "
                                               "표시되지 않을 수 있습니다.\n크기를 무시하고 전송 할 까요 !"),
                                QStringLiteral("확인")))
                    return;
                break;
            case PictureSizeRule::Send:
                break;
            }
        } else {
            // A picture that is gone: the message goes without one.
            m_labJpg->clear();
        }
    }
    const QList<Recipient> recipients = this->recipients(ComposerPage::Sms);
    if (recipients.isEmpty()) {
        show_message(this, QStringLiteral("전송할 대상이 없습니다. 자료를 확인해 주세요"));
        return;
    }
    SuremSendJob job;
    job.longMessage = true;
    job.recipients = recipients;
    job.settings = send_settings();
    job.parts = qMax(1, m_message.partCount);
    job.turnWait = kAutomaticMessageWait;
    job.dateTime = reservation().joined();
    job.title = page.edTitle->text();
    job.callback = extract_digits(page.cbSendtel->currentText());
    job.picture = m_labJpg->text();
    job.typed = memo_text(page.mmData);
    startSuremTask(std::move(job));
}

void MessageComposer::startSuremTask(SuremSendJob job)
{
    const bool longMessage = job.longMessage;
    const QList<Recipient> recipients = job.recipients;
    const int n = int(recipients.size());
    const int maximum = longMessage ? n : n * qMax(1, job.parts);
    auto *task = new SuremSendTask(std::move(job), this);
    m_suremTask = task;
    m_suremProgress = std::make_unique<SendProgressHold>(
        this,
        longMessage ? QStringLiteral("휴대폰 컬러문자(이미지) 발송 중 입니다.")
                    : QStringLiteral("휴대폰 문자 발송 중 입니다."),
        maximum);
    SendProgressHold *progress = m_suremProgress.get();
    connect(task, &SuremSendTask::stateChanged, this, [progress](const QString &text) { progress->setState(text); });
    connect(task, &SuremSendTask::recipientLineChanged, this,
            [progress](const QString &text) { progress->setRecipientLine(text); });
    connect(task, &SuremSendTask::progressChanged, this, [progress](int value) { progress->setValue(value); });
    connect(task, &SuremSendTask::logLine, this, &MessageComposer::appendLog);
    // A stop from the progress window or from the program's close.
    if (SendProgress *window = progress->window())
        connect(window, &SendProgress::stopAsked, task, &SuremSendTask::requestStop);
    connect(&SendActivity::instance(), &SendActivity::stopRequested, task, &SuremSendTask::requestStop);
    connect(task, &SuremSendTask::finished, this, [this, task, n, longMessage] {
        m_message = task->message();
        const SuremSendEnd end = task->end();
        m_suremProgress.reset();
        m_suremTask = nullptr;
        task->deleteLater();
        if (!end.refusal.isEmpty()) {
            // Nothing went; a close that asks no one hears nothing of it.
            if (!SendActivity::endQuietly())
                show_message(this, end.refusal);
        } else if (end.balanceShort) {
            if (!SendActivity::endQuietly())
                showBalanceDialog(end.balance, n, end.price, longMessage);
        } else {
            // Every recipient is in the totals: sent, failed, refused before
            // sending or not sent after a stop or a refused callback number.
            SendEnd e;
            e.callbackRefused = end.callbackRefused;
            e.total = end.total;
            e.stopped = task->stopped();
            e.left = task->left();
            e.logged = e.stopped && writeSendLogFile(task->cutLines());
            endSend(e);
        }
        finishSend();
    });
    if (SendActivity::stopAsked())
        task->requestStop();
    task->start(m_message);
}

// ---------------------------------------------------------------- steps of other pages

bool MessageComposer::collectImages()
{
    // The picture list gets the attached picture when its file is there.
    m_pictureList.clear();
    const QString picture = m_labJpg->text();
    if (!picture.isEmpty() && QFileInfo(picture).isFile())
        m_pictureList << picture;
    return !m_pictureList.isEmpty();
}

} // namespace quorvic
