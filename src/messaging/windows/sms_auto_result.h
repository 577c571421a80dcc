#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;

namespace quorvic {

// "SMS/ MMS 최종 전송 결과": shown at start-up while the last automatic
// message failed, with its code and text. Ticking "이 메시지는 더 이상 알리지
// 않습니다." and pressing "확인" clears the stored result, so the notice
// stays away until the next failure.
class SmsAutoResult : public QDialog
{
    Q_OBJECT
public:
    // labCode "0", labDoc empty until the caller fills them.
    explicit SmsAutoResult(QWidget *parent = nullptr);

    void setResult(int code, const QString &text);
    QLabel *labCode() const { return m_labCode; }
    QLabel *labDoc() const { return m_labDoc; }

    // "확인": with cbDelete ticked the data module's last result becomes 0
    // with an empty text, written to smspay.ini; then the notice closes.
    void sbOkClick();

private:
    QLabel *m_labCode = nullptr;
    QLabel *m_labDoc = nullptr;
    QCheckBox *m_cbDelete = nullptr;
};

// Step of the main window's first showing: the notice, modally, when the
// last automatic-send result in the data module is negative.
void show_auto_send_result_notice(QWidget *owner);

} // namespace quorvic
