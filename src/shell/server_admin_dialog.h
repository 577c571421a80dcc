#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace quorvic {

// Asks for the database server administrator's account (user and password,
// the password masked) before the built-in administrator's password is set
// back to its default.
class ServerAdminDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ServerAdminDialog(QWidget *parent = nullptr);

    QLineEdit *edUser = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *bcmdOk = nullptr;
    QPushButton *bcmdCancel = nullptr;
};

// Shows the dialog modally; false when it was cancelled or left empty.
bool ask_server_admin_account(QWidget *parent, QString *user, QString *password);

} // namespace quorvic
