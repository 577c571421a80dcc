#pragma once

#include "members/search_condition.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace quorvic {

// The member search dialog ("자료찾기"): criteria over the member table,
// handed back as a SearchCondition. It runs no query itself.
class MemberSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MemberSearchDialog(QWidget *parent = nullptr);
    ~MemberSearchDialog() override;

    const SearchCondition &condition() const { return m_condition; }

    // "검색": builds the condition and closes, except on a wrong birthday.
    void btnOkClick();
    void btnCancelClick();
    // The calendar buttons; the tag chooses the input (1, 2 birthday, 5, 6
    // registration, 7, 8 edit date).
    void sbBirthdayClick(int tag);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addEdit(const char *name, int maxLength);
    QLineEdit *dateEdit(int tag) const;
    MemberSearchInputs inputs() const;

    SearchCondition m_condition;
    QLineEdit *m_edName, *m_edOffice, *m_edBranch, *m_edDuty, *m_edTel, *m_edEmail, *m_edDong, *m_edZip;
    QLineEdit *m_edBirthdays, *m_edBirthdaye, *m_edWdates, *m_edWdatee, *m_edEdates, *m_edEdatee, *m_edMemo;
    QComboBox *m_cbGu;
    QButtonGroup *m_rgMask;
    QButtonGroup *m_rgSex;
};

// The dialog while the member list shows it, else null.
extern MemberSearchDialog *frmSeekdata;

} // namespace quorvic
