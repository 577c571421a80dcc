#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace quorvic {

// "대상 선택": which rows of the member list the composer takes, asked by the
// member list's message button before it fills the composer.
class SendTargetDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SendTargetDialog(QWidget *parent = nullptr);

    // 1 after "보내기"; 0 after "취소", the close box or Escape.
    int resultFlag() const { return m_result; }
    // The item of rgSendmode: 0 every listed row, 1 the marked rows, 2 the
    // selected rows.
    int sendMode() const;
    void setSendMode(int item);
    // cbAfter: only from the current row on.
    bool fromCurrentRow() const;

private:
    int m_result = 0;
    QButtonGroup *m_rgSendmode = nullptr;
    QCheckBox *m_cbAfter = nullptr;
};

} // namespace quorvic
