/*
 * Builds the modal notice confirmed before a text send. It has two bold blue headings, each over a
 * framed body label, a flat link-style button that opens the callback help, and a row with the
 * confirm and cancel buttons. Each button sets m_result before closing: 1 with accept, 0 with
 * reject. Any other close leaves the initial 0.
 */
#include "messaging/windows/send_rules_dialog.h"

#include "messaging/windows/callback_help.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

SendRulesDialog::SendRulesDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSms_mms_check"));
    setWindowTitle(QStringLiteral("문자발송 주의 사항"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    // heading and body capture the layout and the dialog by reference and are called only here.
    // Each label is parented to the dialog and added in call order.
    auto heading = [&](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setStyleSheet(QStringLiteral("color: #0000ff"));
        layout->addWidget(label);
    };
    auto body = [&](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        // The framed panel and 8-pixel margin set each body text apart from its heading.
        label->setFrameShape(QFrame::StyledPanel);
        label->setMargin(8);
        layout->addWidget(label);
    };
    heading(QStringLiteral("* 광고성 문자 발송시 필수 표기사항"), "Label1");
    body(QStringLiteral("① 말머리에 (광고) 표시\n② 전송자의 명칭과 연락처를 표시\n③ 수신거부 또는 수신동의의 철회 방식 안내.\n\n"
                        ". '광고표기' 의무 사항 중 1가지라도 위반 하였을\n  경우 과태료 부과 대상이 됨."),
         "Label2");
    heading(QStringLiteral("* 발신 번호 사전 등록 필수"), "Label3");
    body(QStringLiteral("2015-10-16 일 부터 발신자 번호를  미리 등록해야\n발송됩니다."), "Label4");

    auto *sbCallbacknum_info = new QPushButton(QStringLiteral("발신번호 사전등록 방법 알아보기 >>"), this);
    sbCallbacknum_info->setObjectName(QStringLiteral("sbCallbacknum_info"));
    sbCallbacknum_info->setFlat(true);
    sbCallbacknum_info->setCursor(Qt::PointingHandCursor);
    layout->addWidget(sbCallbacknum_info, 0, Qt::AlignRight);

    auto *buttons = new QHBoxLayout;
    auto *bcmdSend = new QPushButton(QStringLiteral("주의 사항 확인 했으며 문자 발송을 시작합니다."), this);
    bcmdSend->setObjectName(QStringLiteral("bcmdSend"));
    bcmdSend->setMinimumHeight(36);
    auto *bcmdClose = new QPushButton(QStringLiteral("취소"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    bcmdClose->setMinimumSize(90, 36);
    // Stretch 1 gives the confirm button the spare width, while cancel keeps its 90x36 minimum.
    buttons->addWidget(bcmdSend, 1);
    buttons->addWidget(bcmdClose);
    layout->addLayout(buttons);

    // The help page opens beside the dialog, which stays for the answer.
    connect(sbCallbacknum_info, &QPushButton::clicked, this, [this] { open_callback_help(this); });
    connect(bcmdSend, &QPushButton::clicked, this, [this] {
        // The flag is set before accept so it is already in place when exec() returns.
        m_result = 1;
        accept();
    });
    connect(bcmdClose, &QPushButton::clicked, this, [this] {
        m_result = 0;
        reject();
    });
}

} // namespace quorvic
