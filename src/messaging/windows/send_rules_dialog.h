#pragma once

#include <QDialog>

namespace quorvic {

// "문자발송 주의 사항": the rules for advertising texts and the registered
// callback number, confirmed before every text send.
class SendRulesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SendRulesDialog(QWidget *parent = nullptr);

    // 1 after the confirm button; 0 after "취소", the close box or Escape.
    quint8 resultFlag() const { return m_result; }

private:
    quint8 m_result = 0;
};

} // namespace quorvic
