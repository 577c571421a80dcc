#pragma once

#include <QDialog>

class QLabel;

namespace quorvic {

// "확인": the totals after a send. It stays above every other window without
// taking the focus from the one the user works in.
class SendTotalsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SendTotalsDialog(QWidget *parent = nullptr);

    // 1 after "전송 결과 조회" (the caller opens the service's result page);
    // -1 after "닫기", the close box or Escape.
    int resultFlag() const { return m_result; }

    void setTotals(int total, int sent, int failed);
    // The send was stopped (`left`: with a call still inside the service's
    // library): a line says so, and where the recipients not sent are
    // written when they were (`logged`).
    void setStopped(bool left, bool logged);
    QLabel *labStopped() const { return m_labStopped; }
    QLabel *labTotal() const { return m_labTotal; }
    QLabel *labSendTrue() const { return m_labSend_true; }
    QLabel *labSendFalse() const { return m_labSend_false; }

private:
    int m_result = -1;
    QLabel *m_labTotal = nullptr;
    QLabel *m_labSend_true = nullptr;
    QLabel *m_labSend_false = nullptr;
    QLabel *m_labStopped = nullptr;
};

} // namespace quorvic
