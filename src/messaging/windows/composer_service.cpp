// The composer's service pages, the settings dialog and the balance query.
#include "messaging/windows/message_composer.h"

#include "messaging/messaging_state.h"
#include "messaging/send_activity.h"
#include "messaging/service_call.h"
#include "messaging/service_pages.h"
#include "messaging/surem_client.h"
#include "messaging/surem_send.h"
#include "messaging/xroshot_client.h"
#include "messaging/windows/settings_missing_notice.h"
#include "messaging/windows/sms_config_dialog.h"
#include "widgets/dialogs.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace quorvic {

namespace {

// Every handler reads the session's settings through this at the moment it runs, so a save in the
// settings dialog shows up on the very next click without anything being cached here.
MessagingSettings &page_settings()
{
    return session_messaging_settings();
}

// Caption texts keep their trailing blanks; the buttons show them from the
// left, as a list of steps.
QPushButton *panel_button(QWidget *parent, const char *name, const QString &caption)
{
    // The left alignment with padding lets the captions' trailing blanks stay as written, so the
    // steps read as a list starting at the same left edge.
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 10px;"));
    return button;
}

QLabel *panel_text(QWidget *parent, const QString &text, bool warning = false)
{
    // The texts are written with CR LF breaks; they become plain LF for the label, and plain-text
    // format keeps characters such as the arrow from being read as markup.
    auto *label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (warning)
        label->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    return label;
}

} // namespace

// ---------------------------------------------------------------- the viewer

void MessageComposer::showWebPage(const QString &url)
{
    // A bare page: one argument for the viewer, with no log-in, no account check and no test of a
    // held service.
    start_page_viewer({url});
}

void MessageComposer::showXroshotPage(const QString &url, bool login)
{
    // The viewer's arguments come from the account settings and the log-in flag; in this file it
    // is reached only after openXroshotPage's service call has answered without a refusal.
    start_page_viewer(xroshot_viewer_arguments(page_settings(), url, login));
}

void MessageComposer::openXroshotPage(const QString &url, bool login)
{
    // A send holds the library: a log-in, a log-out or a new result callback
    // now would break it; so does a stopped call that has not returned.
    if (SendActivity::isSending() || refuseHeld(MessagingService::Xroshot))
        return;
    // Order of checks: a running send or a held library stops everything silently or with the held
    // text, then a page that needs a log-in needs both the Xroshot id and password.
    const MessagingSettings &settings = page_settings();
    if (login && (settings.XID.isEmpty() || settings.XPWD.isEmpty())) {
        showSettingsIncomplete();
        return;
    }
    // The log-in and out on a thread of their own; the page opens once the
    // service has answered.
    struct Answer
    {
        bool refused = false;
        QString text;
    };
    // The answer is shared by the worker lambda, which fills it, and the completion lambda, which
    // reads it; both hold the pointer, so it outlives whichever runs last.
    auto answer = std::make_shared<Answer>();
    // The id and password are captured by value, so the worker thread never reads the shared
    // settings object.
    const QString id = settings.XID;
    const QString password = settings.XPWD;
    ServiceCall::start(
        this, MessagingService::Xroshot,
        [answer, login, id, password] {
            XroshotClient client;
            // An earlier send's responses that still arrive are dropped from now on.
            client.ignoreResults();
            if (login) {
                XroshotResult result{};
                // A nonzero return counts as a refusal unless the result code says the account is
                // already logged in; that case goes on to open the page as if the log-in had
                // succeeded.
                const int rc = client.login(id, password, result);
                if (rc != 0 && result.code != xroshot::LoggedInAlready) {
                    answer->refused = true;
                    answer->text = xroshot_text(result.text);
                }
            }
            // The session with the service ends here whichever way this went.
            client.logout();
        },
        [this, answer, url, login] {
            // On a refusal only the service's text is shown and no page opens; otherwise the page
            // opens with the same log-in flag the call used.
            if (answer->refused)
                show_message(this, answer->text);
            else
                showXroshotPage(url, login);
        });
}

// Returns true, after telling the user why, when a stopped call into that service's library has
// not come back yet; callers return at once on true.
bool MessageComposer::refuseHeld(MessagingService service)
{
    if (!SendActivity::isHeld(service))
        return false;
    show_message(this, SendActivity::heldText(service));
    return true;
}

void MessageComposer::showSettingsIncomplete()
{
    {
        // The notice lives in its own scope, so it is gone before the page switches.
        SettingsMissingNotice notice(this);
        notice.exec();
    }
    // The switch happens only when another page is showing, so a click from the settings page
    // leaves it as it is.
    if (activePage() != ComposerPage::Config)
        setActivePage(ComposerPage::Config);
}

// ---------------------------------------------------------------- settings and balance

void MessageComposer::sbConfigClick()
{
    // The saved flag is read while the dialog still exists; only a value of 1 refills the callback
    // numbers, so a cancelled dialog changes nothing.
    quint8 saved = 0;
    {
        SmsConfigDialog dialog(this);
        dialog.exec();
        saved = dialog.savedFlag();
    }
    if (saved == 1)
        fillCallbackNumbers();
}

void MessageComposer::sbSmsInfoClick()
{
    // Step 2 of the Surem panel opens the same settings dialog as the settings button.
    sbConfigClick();
}

void MessageComposer::sbGetJangumClick()
{
    // The checks run in a fixed order: a running send or held Surem library, then a usable
    // library, then a Surem id, and only then the price read and the threaded call.
    if (SendActivity::isSending() || refuseHeld(MessagingService::Surem))
        return;
    MessagingSettings &settings = page_settings();
    // A missing library is said first: no account helps without it.
    SuremSmsClient sms;
    if (!sms.usable()) {
        show_message(this, sms.errorString());
        return;
    }
    if (settings.XID_SUREM.isEmpty()) {
        show_message(this, QStringLiteral("환경설정이 완료 되지 않았습니다.\n잔액조회를 위해서는 [ (1) 회원가입 ▶ (2) "
                                          "가입정보저장 ]을 먼져해 주세요"));
        return;
    }
    // The prices are read into the shared settings before the call; the completion later takes the
    // long and picture message prices from these settings.
    read_sms_prices(settings);
    // The library's answer comes on a thread of its own.
    struct Answer
    {
        int rc = 0;
        int balance = 0;
        int price = 0;
        QString text;
    };
    auto answer = std::make_shared<Answer>();
    const QString id = settings.XID_SUREM;
    const QString accessCode = settings.SUREM_ACCESS_CODE;
    ServiceCall::start(
        this, MessagingService::Surem,
        [answer, id, accessCode] {
            SuremSmsClient client;
            // The library writes the balance and the price through the pointers into the shared
            // answer; the result text is fetched for every return code, but it is shown only on
            // failure.
            answer->rc = client.userCashCheck(id, accessCode, &answer->balance, &answer->price);
            answer->text = client.resultText(answer->rc);
        },
        [this, answer] {
            // The settings are looked up again when the answer arrives rather than captured, so
            // the prices shown are the ones current at that moment.
            const MessagingSettings &current = page_settings();
            if (answer->rc == surem::Success)
                show_message(this, balance_message(answer->balance, answer->price, current.SUREM_LMS_PAY,
                                                   current.SUREM_MMS_PAY));
            else
                show_message(this, QStringLiteral("전송 실패\n%1").arg(answer->text));
        });
}

// ---------------------------------------------------------------- Xroshot pages

void MessageComposer::sbXroshot_registClick()
{
    // Joining, fee information, finding the id and the picture page open without a log-in and so
    // need no stored account; the other Xroshot pages log in first.
    openXroshotPage(xroshot_regist_address(page_settings()), false);
}

void MessageComposer::sbUserinfoClick()
{
    openXroshotPage(page_settings().URL_XROSHOT_USERINFO, true);
}

void MessageComposer::sbPayinfoClick()
{
    openXroshotPage(page_settings().URL_XROSHOT_PAYINFO, false);
}

void MessageComposer::sbMoneyinfoClick()
{
    openXroshotPage(page_settings().URL_XROSHOT_USEPAY, true);
}

void MessageComposer::sbPasswordClick()
{
    openXroshotPage(page_settings().URL_XROSHOT_FIND_IDPWD, false);
}

void MessageComposer::sbSendinfoClick()
{
    openXroshotPage(page_settings().URL_XROSHOT_RESULT, true);
}

void MessageComposer::sbFaxClick()
{
    openXroshotPage(page_settings().URL_XROSHOT_RECEIVE_FAX, true);
}

void MessageComposer::cmdCallbacknum_xroshotClick()
{
    openXroshotPage(page_settings().URL_XROSHOT_CALLBACKNUM, true);
}

void MessageComposer::sbShow_webClick()
{
    openXroshotPage(page_settings().URL_MMS_WEBIMAGE, false);
}

// ---------------------------------------------------------------- Surem and maker pages

void MessageComposer::sbProductcompClick()
{
    // Surem and comparison pages go straight to the viewer, with no held-service or sending check.
    showWebPage(page_settings().URL_MMS_INFO);
}

void MessageComposer::sbDocClick()
{
    start_page_viewer({written_form_address(page_settings())});
}

void MessageComposer::sbSmsMemberClick()
{
    showWebPage(surem_member_address(page_settings()));
}

void MessageComposer::sbSmsChargeClick()
{
    const MessagingSettings &settings = page_settings();
    // Charging and the result page need a Surem id; cancelling a reservation and finding the id do
    // not check for one.
    if (settings.XID_SUREM.isEmpty()) {
        show_message(this, QStringLiteral("환경설정이 완료 되지 않았습니다.\n충전을 위해서는 [ (1) 회원가입 ▶ (2) "
                                          "가입정보저장 ]을 먼져해 주세요"));
        return;
    }
    showWebPage(surem_charge_address(settings));
}

void MessageComposer::sbSmsResultClick()
{
    const MessagingSettings &settings = page_settings();
    if (settings.XID_SUREM.isEmpty()) {
        show_message(this, QStringLiteral("환경설정이 완료 되지 않았습니다.\n전송결과 조회를 위해서는 [ (1) 회원가입 ▶ "
                                          "(2) 가입정보저장]을 먼져해 주세요"));
        return;
    }
    // The result address depends on the message kind left in m_message by the last prepared or
    // finished send.
    showWebPage(surem_result_address(settings, m_message.kind));
}

void MessageComposer::sbSms_cancelClick()
{
    showWebPage(surem_cancel_address(page_settings()));
}

void MessageComposer::sbPassword_suremClick()
{
    showWebPage(surem_find_id_address(page_settings()));
}

// ---------------------------------------------------------------- tsConfig

void MessageComposer::buildServicePanels(QWidget *page, QBoxLayout *serviceLine)
{
    // Beside the service choice: which service suits whom, the comparison
    // page and the settings dialog.
    auto *choiceText = panel_text(page, QStringLiteral("본 프로그램 에서는 2개 회사의 문자발송 \r\n서비스를 하고 "
                                                       "있습니다.\r\n사용자가 본인에게 보다 유리한 회사의 "
                                                       "제품을\r\n선택하여 사용하시면 됩니다.  ☞"));
    // Every control built here gets an object name, so findChild can find it by that name.
    choiceText->setObjectName(QStringLiteral("labProductcomp"));
    serviceLine->addWidget(choiceText, 1);
    auto *side = new QVBoxLayout;
    auto *sbProductcomp = panel_button(page, "sbProductcomp", QStringLiteral("서비스 비교"));
    auto *sbConfig = panel_button(page, "sbConfig", QStringLiteral("환경설정"));
    side->addWidget(sbProductcomp);
    side->addWidget(sbConfig);
    side->addStretch(1);
    serviceLine->addLayout(side);
    connect(sbProductcomp, &QPushButton::clicked, this, &MessageComposer::sbProductcompClick);
    connect(sbConfig, &QPushButton::clicked, this, &MessageComposer::sbConfigClick);

    // The Surem panel: the three steps of joining, then the account's pages.
    auto *surem = static_cast<QVBoxLayout *>(m_pnSurem->layout());
    // The static cast assumes m_pnSurem already has a QVBoxLayout when this runs; any other layout
    // type would be misused.
    surem->addWidget(panel_text(m_pnSurem, QStringLiteral("아래의 순서대로 1,2,3 번의 과정이 끝나면")));
    surem->addWidget(panel_text(m_pnSurem, QStringLiteral("문자 발송을 하실수 있습니다.")));
    const struct
    {
        const char *name;
        const char *caption;
        void (MessageComposer::*handler)();
    } suremButtons[] = {
        {"sbSmsMember", "1) 문자 발송을 위한 회원가입 ", &MessageComposer::sbSmsMemberClick},
        {"sbSmsInfo", "2) 가입자 정보 저장하기      ", &MessageComposer::sbSmsInfoClick},
        {"sbSmsCharge", "3) 요금 충전 및 발신번호 등록", &MessageComposer::sbSmsChargeClick},
        {nullptr, nullptr, nullptr},
        {"sbGetJangum", "현재 남은 잔액 확인            ", &MessageComposer::sbGetJangumClick},
        {"sbSmsResult", "전송 결과 조회                   ", &MessageComposer::sbSmsResultClick},
        {"sbSms_cancel", "예약전송 취소 (로그인 후)    ", &MessageComposer::sbSms_cancelClick},
        {"sbPassword_surem", "아이디 비밀번호 찾기          ", &MessageComposer::sbPassword_suremClick},
    };
    // The null entry is a separator: in its place goes the red warning label, between the three
    // joining steps and the account's pages, so the eight entries give seven buttons and one
    // label.
    for (const auto &b : suremButtons) {
        if (!b.name) {
            surem->addWidget(panel_text(m_pnSurem, QStringLiteral("발신번호 등록 후 사용하세요 !!!"), true));
            continue;
        }
        // The captions are UTF-8 byte literals and are decoded as such, trailing blanks included.
        auto *button = panel_button(m_pnSurem, b.name, QString::fromUtf8(b.caption));
        surem->addWidget(button);
        // Each button is connected to the member handler stored in its table entry.
        connect(button, &QPushButton::clicked, this, b.handler);
    }
    surem->addStretch(1);

    // The Xroshot panel: joining (on the web or by the written form), then
    // the account's pages.
    auto *xroshot = static_cast<QVBoxLayout *>(m_pnXroshot->layout());
    // The same precondition holds for m_pnXroshot: its layout must be a QVBoxLayout.
    auto *regist = panel_button(m_pnXroshot, "sbXroshot_regist", QStringLiteral("크로샷 회원 가입"));
    xroshot->addWidget(regist);
    connect(regist, &QPushButton::clicked, this, &MessageComposer::sbXroshot_registClick);
    auto *docLine = new QHBoxLayout;
    docLine->addWidget(panel_text(m_pnXroshot, QStringLiteral("가입 신청서를  팩스로 보낸 후 결과를 기다림")), 1);
    auto *sbDoc = panel_button(m_pnXroshot, "sbDoc", QStringLiteral("신청서"));
    docLine->addWidget(sbDoc);
    xroshot->addLayout(docLine);
    connect(sbDoc, &QPushButton::clicked, this, &MessageComposer::sbDocClick);
    const struct
    {
        const char *name;
        const char *caption;
        void (MessageComposer::*handler)();
    } xroshotButtons[] = {
        {"sbUserinfo", "가입자 정보 확인 및 수정     ", &MessageComposer::sbUserinfoClick},
        {"sbPayinfo", "이용 요금 정보           ", &MessageComposer::sbPayinfoClick},
        {"sbMoneyinfo", "사용 요금 조회           ", &MessageComposer::sbMoneyinfoClick},
        {"sbSendinfo", "전송 결과 조회           ", &MessageComposer::sbSendinfoClick},
        {"sbFax", "     받은 팩스 확인   ", &MessageComposer::sbFaxClick},
        {"sbPassword", "아이디 비밀번호 찾기          ", &MessageComposer::sbPasswordClick},
        {"cmdCallbacknum_xroshot", "> 발신번호 등록 하기 <", &MessageComposer::cmdCallbacknum_xroshotClick},
    };
    // All seven Xroshot buttons come before the single warning label, which closes the panel.
    for (const auto &b : xroshotButtons) {
        auto *button = panel_button(m_pnXroshot, b.name, QString::fromUtf8(b.caption));
        xroshot->addWidget(button);
        connect(button, &QPushButton::clicked, this, b.handler);
    }
    xroshot->addWidget(panel_text(m_pnXroshot, QStringLiteral("발신번호 등록 후 사용하세요 !!!"), true));
    xroshot->addStretch(1);

    // The balance and charge buttons of the text page.
    if (m_sbSeekcharge)
        connect(m_sbSeekcharge, &QPushButton::clicked, this, &MessageComposer::sbGetJangumClick);
    // The text page's balance and charge buttons may be absent; each one is connected only when it
    // exists, to the same handlers as the Surem panel.
    if (m_sbCharge)
        connect(m_sbCharge, &QPushButton::clicked, this, &MessageComposer::sbSmsChargeClick);
}

} // namespace quorvic
