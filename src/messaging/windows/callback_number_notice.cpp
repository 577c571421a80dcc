#include "messaging/windows/callback_number_notice.h"

#include "messaging/windows/callback_help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

// Builds the modal notice for a send refused because of an unregistered callback number: a bold
// explanation, a button that opens the registration help page, and a default close button.
CallbackNumberNotice::CallbackNumberNotice(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSms_callbacknum_check"));
    setWindowTitle(QStringLiteral("문자발송"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("2015-10-16 일부터 문자 발송시\n발신 번호등록이 의무화 되었습니다.\n\n"
                                           "발신번호( 보내는쪽 전화번호)를 등록 후 발송해 주세요 !"),
                            this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setMargin(12);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    auto *sbCallbacknum_info = new QPushButton(QStringLiteral("발신번호 사전등록 방법 알아보기 >>"), this);
    sbCallbacknum_info->setObjectName(QStringLiteral("sbCallbacknum_info"));
    sbCallbacknum_info->setMinimumHeight(32);
    auto *bcmdClose = new QPushButton(QStringLiteral("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    // Default button, so Enter closes the notice.
    bcmdClose->setDefault(true);
    bcmdClose->setMinimumSize(90, 32);
    buttons->addWidget(sbCallbacknum_info, 1);
    buttons->addWidget(bcmdClose);
    layout->addLayout(buttons);

    // The help page is opened and the dialog is accepted either way. If the viewer is missing,
    // open_callback_help has already warned the user.
    connect(sbCallbacknum_info, &QPushButton::clicked, this, [this] {
        open_callback_help(this);
        accept();
    });
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace quorvic
