// The composer's send road and the Surem send engines. The Surem engines run
// on the GUI thread; library calls block, and window messages run between
// recipients so that the window repaints and the progress window moves on.
// The Xroshot engine runs on a thread of its own (composer_xroshot.cpp).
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
#include "messaging/surem_turn.h"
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

// Shows which of the n recipients goes next and lets window messages run;
// false when the user has asked to stop the send.
bool next_recipient(SendProgressHold &progress, int n, int index)
{
    progress.setState(
        QStringLiteral("총 %1 수신자중 %2 번째 수신자에게 문자를 보내고 있습니다.").arg(n).arg(index + 1));
    QCoreApplication::processEvents();
    return !progress.stopRequested();
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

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
    // An Xroshot send goes on, its answers awaited on a thread; it finishes
    // when it ends.
    if (!m_xroshotTask)
        finishSend();
}

void MessageComposer::finishSend()
{
    setSending(false);
    // The totals once the send is over and the services are free again (the
    // totals may ask for the service's result page); none when the program
    // closes without asking.
    const std::optional<SendEnd> end = std::exchange(m_sendEnd, std::nullopt);
    if (end && !SendActivity::endQuietly()) {
        const SendActivity::Asking asking;
        showSendEnd(end->callbackRefused, end->total, end->xroshot);
    }
    m_sendRun.reset();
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

    XroshotClient client;
    XroshotResult login{};
    const int rc = client.login(settings.XID, settings.XPWD, login);
    if (rc != 0 && login.code != xroshot::LoggedInAlready) {
        // The service's own words, shown as plain text.
        show_message(this, xroshot_text(login.text));
        return;
    }
    client.ignoreResults();
    const bool voiceFile = !m_labWav->text().isEmpty();
    if (page == ComposerPage::Voice && voiceFile && !QFileInfo(m_labWav->text()).isFile()) {
        show_message(this, QStringLiteral("전송할 음성 파일을 찾을 수 없습니다. "));
        client.logout();
        return;
    }
    const ComposerPage choicePage = page == ComposerPage::Voice ? ComposerPage::Voice
                                    : page == ComposerPage::Fax ? ComposerPage::Fax
                                                                : ComposerPage::Sms;
    const SendingPage &p = m_pages[size_t(choicePage)];
    m_xroshotChoice = choose_xroshot_request(int(choicePage), m_message.kind, voiceFile,
                                             p.mmData ? p.mmData->toPlainText() : QString(),
                                             settings.XROSHOT_ONETIME_SENDDING);
    // The engine logs out when it ends.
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
    // One session of the account at a time: an automatic message being sent
    // through it ends first, and those asked for meanwhile wait for this send.
    std::optional<ComposerSuremTurn> turn;
    {
        const WaitCursor wait;
        turn.emplace(kAutomaticMessageWait);
    }
    if (!turn->taken()) {
        show_message(this, QStringLiteral("자동 알림 문자를 보내는 중입니다.\n잠시 후 다시 보내 주세요."));
        return;
    }
    // The engines show the hourglass while they send.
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

void MessageComposer::showSendEnd(bool callbackRefused, int total, bool xroshot)
{
    if (callbackRefused) {
        CallbackNumberNotice notice(this);
        notice.exec();
        return;
    }
    int result = -1;
    {
        SendTotalsDialog totals(this);
        totals.setTotals(total, m_message.successes, m_message.failures);
        totals.exec();
        result = totals.resultFlag();
    }
    if (result == 1) {
        if (xroshot) {
            QCoreApplication::processEvents();
            sbSendinfoClick();
        } else {
            sbSmsResultClick();
        }
    }
}

void MessageComposer::writeSendLogFile(const QStringList &cutLines)
{
    QStringList lines = m_mmLog->toPlainText().split(QLatin1Char('\n'));
    lines += cutLines;
    QString error;
    if (append_send_log(send_cut_heading(SendActivity::stopAsked()), lines, &error))
        return;
    qWarning("send log: %s", qPrintable(error));
    if (!SendActivity::endQuietly())
        show_message(this, QStringLiteral("발송 기록 파일을 쓰지 못했습니다.\n%1").arg(error), {}, QMessageBox::Ok,
                     QMessageBox::Warning);
}

void MessageComposer::endSend(bool callbackRefused, int total, bool xroshot)
{
    m_sendEnd = SendEnd{callbackRefused, total, xroshot};
}

void MessageComposer::sendSuremSms()
{
    const QList<Recipient> recipients = this->recipients(ComposerPage::Sms);
    const int n = int(recipients.size());
    if (n == 0) {
        show_message(this, QStringLiteral("전송할 대상이 없습니다. 자료를 확인해 주세요"));
        return;
    }
    SuremSmsClient sms;
    if (!sms.usable()) {
        show_message(this, sms.errorString());
        return;
    }
    const MessagingSettings settings = send_settings();
    const int parts = qMax(1, m_message.partCount);
    int balance = 0;
    int price = 0;
    int rc = sms.userCashCheck(settings.XID_SUREM, settings.SUREM_ACCESS_CODE, &balance, &price);
    if (rc != surem::Success) {
        show_message(
            this, QStringLiteral("사용자의 잔액조회에 실패했습니다. \n환경을 확인 후 다시 시도해 주세요.\n%1")
                      .arg(sms.resultText(rc)));
        return;
    }
    if (qint64(n) * price * parts > balance) {
        showBalanceDialog(balance, n, price, false);
        return;
    }
    SuremLogin login;
    rc = sms.userLogin(settings.XID_SUREM, settings.XPWD_SUREM, login);
    if (rc != surem::Success) {
        show_message(this,
                     QStringLiteral(
                         "서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요.\n아이디 / 비밀번호 확인\n%1")
                         .arg(sms.resultText(rc)));
        return;
    }
    int handle = surem::InvalidHandle;
    rc = sms.smsConnect(&handle);
    if (handle == surem::InvalidHandle) {
        show_message(this, QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요.\n%1")
                               .arg(sms.resultText(rc)));
        return;
    }
    const SuremReservation when = reservation();
    const int total = n * parts;

    const QString callbackBox = m_pages[0].cbSendtel->currentText().trimmed();
    const std::array<QString, 3> callback
        = callbackBox.size() > 7 ? split_callback_number(callbackBox) : login.callbackGroups;

    SuremShortMessage message;
    message.messages = total;
    message.id = settings.XID_SUREM;
    message.loginValue = login.loginValue;
    message.accessCode = settings.SUREM_ACCESS_CODE;
    message.companyCode = settings.SUREM_COMPANY_CODE;
    message.callbackGroups = callback;
    message.date = when.date;
    message.time = when.time;

    int sequence = 0;
    int sends = 0;
    int tried = 0; // sent or refused before sending
    bool callbackRefused = false;
    bool stopped = false;
    int stoppedAt = n; // the first recipient not (wholly) sent after a stop
    QString lastSent;
    {
        SendProgressHold progress(this, QStringLiteral("휴대폰 문자 발송 중 입니다."), total);
        const WaitCursor wait;
        for (int j = 0; j < n && !callbackRefused && !stopped; ++j) {
            for (int part = 0; part < parts && !callbackRefused; ++part) {
                if (!next_recipient(progress, n, j)) {
                    stopped = true;
                    stoppedAt = j;
                    break;
                }
                const SuremRecipient r = prepare_recipient(m_message.text, recipients.at(j));
                ++tried;
                if (!r.number.fits) {
                    ++m_message.failures;
                    appendLog(surem_number_refused_line(m_message.failures, recipients.at(j).item));
                    progress.setValue(tried);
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
                rc = sms.smsSend(handle, message, &left, &each);
                ++sends;
                ++m_message.done;
                if (rc == surem::Success) {
                    ++m_message.successes;
                } else {
                    ++m_message.failures;
                    appendLog(surem_sms_fail_line(m_message.failures, rc));
                    if (rc == surem::CallbackNotRegistered) {
                        callbackRefused = true;
                        break;
                    }
                }
                lastSent = surem_last_sent_line(r.number.groups, r.name);
                progress.setRecipientLine(lastSent);
                progress.setValue(tried);
            }
        }
        sms.smsClose(handle);
    }
    // Every recipient not sent counts as failed: after a stop, or after the
    // service refused the callback number.
    if (stopped) {
        m_message.failures += total - tried;
        appendLog(send_stopped_line(total - tried));
    } else if (callbackRefused && total > tried) {
        m_message.failures += total - tried;
        appendLog(send_callback_refused_line(total - tried));
    }

    appendLog(surem_rule_line(QLatin1Char('=')));
    appendLog(surem_sms_done_line(m_message.successes, m_message.failures, lastSent));
    appendLog(surem_rule_line(QLatin1Char('-')));
    if (stopped)
        writeSendLogFile(send_cut_lines(recipients, m_message.successes, m_message.failures, -1, stoppedAt));
    // Every recipient is in the totals: sent, failed, refused before sending
    // or not sent after a stop or a refused callback number.
    endSend(callbackRefused, total);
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
    const int n = int(recipients.size());
    if (n == 0) {
        show_message(this, QStringLiteral("전송할 대상이 없습니다. 자료를 확인해 주세요"));
        return;
    }
    // The log-in is in the short-message library, the sends in the other.
    SuremSmsClient sms;
    SuremMmsClient mms;
    if (!sms.usable() || !mms.usable()) {
        show_message(this, sms.usable() ? mms.errorString() : sms.errorString());
        return;
    }
    const MessagingSettings settings = send_settings();
    SuremLogin login;
    int rc = sms.userLogin(settings.XID_SUREM, settings.XPWD_SUREM, login);
    if (rc != surem::Success) {
        show_message(this, QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요\n%1")
                               .arg(sms.resultText(rc)));
        return;
    }
    const int parts = qMax(1, m_message.partCount);
    const int price = m_labJpg->text().isEmpty() ? settings.SUREM_LMS_PAY : settings.SUREM_MMS_PAY;
    if (qint64(n) * price * parts > login.balance) {
        showBalanceDialog(login.balance, n, price, true);
        return;
    }

    SuremLongMessage message;
    message.id = settings.XID_SUREM;
    message.accessCode = settings.SUREM_ACCESS_CODE;
    message.dateTime = reservation().joined();
    message.title = page.edTitle->text().isEmpty() ? QStringLiteral("제목없음") : page.edTitle->text();
    message.callback = extract_digits(page.cbSendtel->currentText());
    message.picture = m_labJpg->text();
    const QString typed = memo_text(page.mmData);

    // Each recipient as the service takes it; the first and last flags of a
    // connection go on the first and last recipient actually sent.
    QList<SuremRecipient> prepared;
    int firstSent = -1;
    int lastSent = -1;
    for (int i = 0; i < n; ++i) {
        prepared.append(prepare_recipient(typed, recipients.at(i)));
        if (prepared.last().number.fits) {
            if (firstSent < 0)
                firstSent = i;
            lastSent = i;
        }
    }

    int handle = surem::InvalidHandle;
    int counter = 0;
    bool callbackRefused = false;
    bool stopped = false;
    int stoppedAt = n;
    {
        SendProgressHold progress(this, QStringLiteral("휴대폰 컬러문자(이미지) 발송 중 입니다."), n);
        if (n >= 2) {
            rc = mms.mmsConnect(&handle);
            if (handle == surem::InvalidHandle) {
                show_message(this, QStringLiteral("서버 접속에 실패 했습니다.\n환경 설정을 확인해 주세요\n%1")
                                       .arg(mms.resultText(rc)));
                return;
            }
        }
        const WaitCursor wait;
        for (int i = 0; i < n; ++i) {
            if (!next_recipient(progress, n, i)) {
                stopped = true;
                stoppedAt = i;
                break;
            }
            message.sequence = QString::number(counter);
            ++counter;
            const SuremRecipient &r = prepared.at(i);
            if (!r.number.fits) {
                ++m_message.failures;
                appendLog(surem_number_refused_line(m_message.failures, recipients.at(i).item));
                progress.setValue(i + 1);
                continue;
            }
            message.recipient = r.digits();
            message.text = r.text;
            if (n == 1)
                rc = mms.mmsSend(message);
            else
                rc = mms.mmsSendDongbo(handle, i == firstSent, i == lastSent, message);
            ++m_message.done;
            if (rc == surem::Success) {
                ++m_message.successes;
                appendLog(surem_mms_sent_line(counter, r.number.groups, r.name));
            } else {
                ++m_message.failures;
                appendLog(surem_mms_fail_line(counter, m_message.failures, rc));
                if (rc == surem::CallbackNotRegistered) {
                    callbackRefused = true;
                    break;
                }
            }
            progress.setValue(i + 1);
        }
        if (n >= 2)
            mms.mmsClose(handle);
    }
    // Every recipient not sent counts as failed: after a stop, or after the
    // service refused the callback number.
    if (stopped) {
        m_message.failures += n - counter;
        appendLog(send_stopped_line(n - counter));
    } else if (callbackRefused && n > counter) {
        m_message.failures += n - counter;
        appendLog(send_callback_refused_line(n - counter));
    }

    appendLog(surem_rule_line(QLatin1Char('=')));
    appendLog(surem_mms_done_line(m_message.successes, m_message.failures));
    appendLog(surem_rule_line(QLatin1Char('-')));
    if (stopped)
        writeSendLogFile(send_cut_lines(recipients, m_message.successes, m_message.failures, -1, stoppedAt));
    endSend(callbackRefused, n);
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
