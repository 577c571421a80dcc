#pragma once

#include <QDialog>

class QCheckBox;

namespace quorvic {

// "문자발송 전화번호 등록": asked before the composer adds the numbers of
// every member its search found.
class FoundNumbersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FoundNumbersDialog(QWidget *parent = nullptr);

    // -1 once shown; 0 after "등록", -1 after "취소", the close box or Escape.
    int resultFlag() const { return m_result; }
    // cbAfter: only from the current row on.
    bool fromCurrentRow() const;
    // cbHome: also a home number that holds a mobile number.
    bool withHomeNumbers() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_result = -1;
    QCheckBox *m_cbAfter = nullptr;
    QCheckBox *m_cbHome = nullptr;
};

} // namespace quorvic
