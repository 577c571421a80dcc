#pragma once

#include "base/oid_text.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorvic {

class DataGrid;
class RecordSet;

// The user list of the user administration: the rows of table userinfo with
// a search by ID or name and by team, and the commands that add, edit and
// delete users (the editor is UserEditor). Modal, opened by the main
// window's menu for the administrator accounts only.
class UserAdminWindow : public QDialog
{
    Q_OBJECT
public:
    explicit UserAdminWindow(QWidget *parent = nullptr, const QStringList &arguments = QStringList());
    ~UserAdminWindow() override;

    RecordSet *fqrUser() const { return m_users; }
    DataGrid *rdgUser() const { return m_grid; }

    // The search (also the "검색" button).
    bool runQuery();

    void bcmdAppendClick();
    void bcmdEditClick();
    void bcmdDeleteClick();

    // Steps of add and edit without the modal editor (the buttons run these,
    // then show the editor): false, with the reason shown, when the user may
    // not write.
    bool startAppend();
    bool startEdit();
    // Shows the editor modally on the row being added or edited.
    void showEditor();

    // The new password typed in the editor for the row about to be stored
    // (empty when unchanged); used to refresh the session after one's own
    // row was stored, then forgotten.
    void setTypedPassword(const QString &password) { m_typedPassword = password; }

    // Whether the start option MASTER was given.
    bool masterMode() const { return m_master; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void formShow();
    void fillTeams();
    bool beforePost(QString *error);
    void afterPost();

    QLineEdit *m_edName;
    QComboBox *m_cbSosock;
    QPushButton *m_bcmdSeek;
    DataGrid *m_grid;
    QPushButton *m_bcmdAppend;
    QPushButton *m_bcmdEdit;
    QPushButton *m_bcmdDelete;
    QPushButton *m_bcmdClose;
    RecordSet *m_users;
    OidText m_oid;
    QString m_typedPassword;
    bool m_master = false;
    bool m_shown = false;
};

// Opens the user administration modally over `owner` (the main window's
// menu entry; the caller has checked that an administrator account is
// logged in).
void open_user_admin(QWidget *owner);

// Gives the main window's menu items "nnUser" (user administration) and
// "N33" (user settings) their windows, and its first showing the
// damaged-record clearing (start option CLEAR_ERROR_RECORD). Called once at
// start.
void register_user_window_commands();

} // namespace quorvic
