/*
 * A modal notice saying the messaging settings are not set up yet, with one centred message and a
 * close button captioned "닫기" that add_close_button appends below it.
 */
#include "messaging/windows/settings_missing_notice.h"
#include "messaging/windows/close_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

SettingsMissingNotice::SettingsMissingNotice(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmsNotRegist"));
    setWindowTitle(QStringLiteral("MMS 발송 정보"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("MMS (문자/이미지/팩스/설문] 발송을 위한 \n환경설정이 되어 있지 않습니다.\n"
                                           "환경설정을 완료 후 사용해 주세요 !."),
                            this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setAlignment(Qt::AlignCenter);
    text->setMargin(12);
    layout->addWidget(text);
    add_close_button(this, layout, QStringLiteral("닫기"));
}

} // namespace quorvic
