#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace quorvic {

// The login dialog: user ID and password, a limited number of attempts.
// The result flag is 1 after a successful login, else 0.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);

    QLineEdit *edId = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *cbSaveid = nullptr;
    QToolButton *sbGo = nullptr;
    QToolButton *sbExit = nullptr;
    QToolButton *sbDbchange = nullptr;
    QLabel *Label1 = nullptr;

    int allowedTries = 3;
    int triesMade = 0;
    int loginResult = 0;
    // Handed in by the caller; the dialog neither shows nor uses them.
    QString givenUserId;
    QString givenPassword;

    void sbGoClick();
    void sbExitClick();
    void sbDbchangeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadDbchangeGlyph();
};

// Shows the login dialog modally with `tries` attempts. After a successful
// login it remembers (or forgets) the typed user ID as the check box says
// and saves the program settings. True after a successful login.
bool show_login_dialog(const QString &userId, const QString &password, int tries);

} // namespace quorvic
