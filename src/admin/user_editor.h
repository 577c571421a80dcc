#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvic {

class FieldCheckBox;
class FieldComboBox;
class FieldLineEdit;
class FieldRadioGroup;
class RecordSet;
class UserAdminWindow;

// The editor of one user row of the user administration, bound to the list
// window's record set (the row is already being added or edited). The
// password field takes a new password only: the stored one is never shown,
// and an empty field keeps it.
class UserEditor : public QDialog
{
    Q_OBJECT
public:
    explicit UserEditor(UserAdminWindow *list);

    // Checks the entry, stores the row and closes; false (the reason shown)
    // when the row was not stored.
    bool bcmdSaveClick();
    // The team label: the team list's editor, for "admin" only.
    void labSosockClick();
    // Closing without "저장": the row is not stored.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void formShow();
    void dbcbDutyClick();
    void fillTeams();
    void followState();
    void formatPhone(FieldLineEdit *edit);

    UserAdminWindow *m_list;
    RecordSet *m_users;
    bool m_isNew = false;
    bool m_shown = false;

    FieldLineEdit *m_dbeId;
    QLineEdit *m_dbePwd;
    FieldCheckBox *m_dbcbDuty;
    QLabel *m_labDuty;
    FieldCheckBox *m_dbcbReadonly;
    FieldCheckBox *m_dbcbDelete;
    FieldCheckBox *m_dcbHiddenshow;
    QLabel *m_labSosock;
    FieldComboBox *m_dbcSosock;
    FieldRadioGroup *m_dbrbAccessmod;
    FieldLineEdit *m_dbeName;
    FieldLineEdit *m_dbeKphone;
    FieldLineEdit *m_dbeHphone;
    FieldLineEdit *m_dbeTel;
    QPushButton *m_bcmdSave;
    QPushButton *m_bcmdClose;
};

} // namespace quorvic
