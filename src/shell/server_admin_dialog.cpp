/*
 * Builds the modal form that asks for the database server administrator's user and password, and a
 * helper that runs it and hands the entries back. The widgets are public members, so the helper
 * reads them straight after exec returns; OK and Cancel map to accept and reject.
 */
#include "shell/server_admin_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

ServerAdminDialog::ServerAdminDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmServerAdmin"));
    setWindowTitle(QStringLiteral("admin 비밀번호 초기화"));

    auto *note = new QLabel(QStringLiteral("admin 계정의 비밀번호를 기본 값으로 되돌립니다.\n"
                                           "데이터베이스 서버 관리자의 계정을 입력해 주세요."),
                            this);
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setMaxLength(80);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("서버 관리자"), edUser);
    form->addRow(QStringLiteral("비밀번호"), edPassword);

    bcmdOk = new QPushButton(QStringLiteral("확인"), this);
    bcmdOk->setObjectName(QStringLiteral("bcmdOk"));
    // As the default button, OK is pressed by Enter in either field.
    bcmdOk->setDefault(true);
    bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bcmdOk);
    buttons->addWidget(bcmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(bcmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bcmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ask_server_admin_account(QWidget *parent, QString *user, QString *password)
{
    ServerAdminDialog dialog(parent);
    // A user name of only blanks counts as a cancel. The password is taken as typed, untrimmed,
    // and may be empty.
    if (dialog.exec() != QDialog::Accepted || dialog.edUser->text().trimmed().isEmpty())
        return false;
    *user = dialog.edUser->text().trimmed();
    *password = dialog.edPassword->text();
    return true;
}

} // namespace quorvic
