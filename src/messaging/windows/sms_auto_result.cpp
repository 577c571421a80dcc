/*
 * Tells the user at start-up that the last automatic send failed. show_auto_send_result_notice
 * decides whether to show it at all. It does so only for a negative stored result, and for
 * AutoSendNoLibrary only until the "told" flag is set. In that case it adds where to put the
 * library file, runs the dialog modally and then records the flag. Inside the dialog, setResult
 * fills the red code and text labels. sbOkClick, when the check box is ticked, clears the result
 * in the session settings and stores it before closing.
 */
#include "messaging/windows/sms_auto_result.h"

#include "messaging/auto_message.h"
#include "messaging/messaging_state.h"
#include "platform/program_folder.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

SmsAutoResult::SmsAutoResult(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmsAutoResult"));
    setWindowTitle(QStringLiteral("SMS/ MMS 최종 전송 결과"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);

    auto *result = new QGridLayout;
    result->setHorizontalSpacing(6);
    auto *codeCaption = new QLabel(QStringLiteral("결과 코드 No : "), this);
    codeCaption->setObjectName(QStringLiteral("Label1"));
    m_labCode = new QLabel(QStringLiteral("0"), this);
    m_labCode->setObjectName(QStringLiteral("labCode"));
    auto *docCaption = new QLabel(QStringLiteral("결과  : "), this);
    docCaption->setObjectName(QStringLiteral("Label2"));
    m_labDoc = new QLabel(this);
    m_labDoc->setObjectName(QStringLiteral("labDoc"));
    // The service's text is shown as typed, so markup-like characters in it are never read as rich
    // text.
    m_labDoc->setTextFormat(Qt::PlainText);
    QFont bold = m_labCode->font();
    bold.setBold(true);
    m_labCode->setFont(bold);
    m_labDoc->setFont(bold);
    m_labCode->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_labDoc->setStyleSheet(QStringLiteral("color: #c00000;"));
    result->addWidget(codeCaption, 0, 0);
    result->addWidget(m_labCode, 0, 1);
    result->addWidget(docCaption, 1, 0);
    result->addWidget(m_labDoc, 1, 1);
    // The text column takes the spare width, so a long message does not squeeze the captions.
    result->setColumnStretch(1, 1);
    layout->addLayout(result);

    auto *explanation = new QLabel(QStringLiteral("자동 문자 발송시 오류로 인하여 발송에 실패했습니다.\n"
                                                  "실패 내용을 확인 후 다시 사용해 주세요.\n"
                                                  "(내용: 잔액부족, 아이디.비번 오류 등 )"),
                                   this);
    explanation->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(explanation);
    auto *hint = new QLabel(QStringLiteral("환경설정 : [환경]-[SMS 문자발송 환경설정] 에서 ... ..."), this);
    hint->setObjectName(QStringLiteral("Label4"));
    hint->setStyleSheet(QStringLiteral("color: #000080;"));
    layout->addWidget(hint);

    auto *bottom = new QHBoxLayout;
    m_cbDelete = new QCheckBox(QStringLiteral("이 메시지는 더 이상 알리지 않습니다."), this);
    m_cbDelete->setObjectName(QStringLiteral("cbDelete"));
    auto *sbOk = new QPushButton(QStringLiteral("확인"), this);
    sbOk->setObjectName(QStringLiteral("sbOk"));
    sbOk->setDefault(true);
    sbOk->setMinimumSize(90, 30);
    // The stretch pushes the check box to the left and the button to the far right.
    bottom->addWidget(m_cbDelete, 1);
    bottom->addWidget(sbOk);
    layout->addLayout(bottom);

    connect(sbOk, &QPushButton::clicked, this, &SmsAutoResult::sbOkClick);
}

void SmsAutoResult::setResult(int code, const QString &text)
{
    m_labCode->setText(QString::number(code));
    m_labDoc->setText(text);
}

void SmsAutoResult::sbOkClick()
{
    // With the box unticked, nothing is changed, so the same notice comes again at the next start.
    if (m_cbDelete->isChecked()) {
        MessagingSettings &settings = session_messaging_settings();
        // 0 is not negative, so show_auto_send_result_notice returns at once while this value
        // stays.
        settings.autosend_last_result = 0;
        settings.autosend_last_result_doc.clear();
        QString error;
        // The session's copy is already cleared at this point, whether or not storing succeeds.
        if (!store_autosend_result(settings, &error)) {
            // The notice would come back: say so rather than pretend.
            show_message(this, QStringLiteral("전송 결과를 저장하지 못했습니다.\n%1").arg(error),
                         QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
        }
    }
    // Closes in every case, also after a failed store.
    accept();
}

void show_auto_send_result_notice(QWidget *owner)
{
    MessagingSettings &settings = session_messaging_settings();
    // Zero or positive means the last automatic send did not fail, so there is nothing to tell.
    if (settings.autosend_last_result >= 0)
        return;
    const bool noLibrary = settings.autosend_last_result == AutoSendNoLibrary;
    // A missing library is told once, with or without the check box: not
    // again at every start while it stays missing.
    if (noLibrary && autosend_library_told())
        return;
    // A copy, so the hint appended below never changes the stored text.
    QString doc = settings.autosend_last_result_doc;
    if (noLibrary) {
        doc += QStringLiteral("\n서비스 업체에서 받은 이 파일을 프로그램 폴더(%1)에 넣어 주세요.")
                   .arg(program_folder());
    }
    {
        // The scope destroys the dialog once exec returns, before the told flag is written.
        SmsAutoResult notice(owner);
        notice.setResult(settings.autosend_last_result, doc);
        notice.exec();
    }
    QString error;
    // Only the missing-library case sets the flag, and only after the notice was shown. A failed
    // write is just logged, so that notice can appear once more at the next start.
    if (noLibrary && !set_autosend_library_told(true, &error))
        qWarning("automatic message notice: %s", qPrintable(error));
}

} // namespace quorvic
