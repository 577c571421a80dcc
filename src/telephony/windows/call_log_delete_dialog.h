#pragma once

#include <QDialog>

class QRadioButton;

namespace quorvic {

// "자료 삭제 대상 선택" (frmCtilogdelete_mode): which rows of the call log to
// delete. Modal; its result reads 0 the current row, 1 the marked rows, 2
// every row found by the last search, -1 cancelled or closed.
class CallLogDeleteScopeDialog : public QDialog
{
    Q_OBJECT
public:
    enum Scope { Cancelled = -1, CurrentRow = 0, MarkedRows = 1, FoundRows = 2 };

    explicit CallLogDeleteScopeDialog(QWidget *owner = nullptr);

    int scope() const { return m_scope; }

    void bcmdDeleteClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_scope = Cancelled;
    QRadioButton *m_rbAlone = nullptr;
    QRadioButton *m_rbBlock = nullptr;
    QRadioButton *m_rbSelect = nullptr;
};

} // namespace quorvic
