/*
 * Shows a frameless, fixed-size login window and decides whether the user may go on. It checks the
 * typed ID and password against the data module's database through check_login. The typed text is
 * forced to lower case, and the dialog closes after a successful login or once the allowed number
 * of clicks on the confirm button is used up. The DB-change button can instead start the sibling
 * client program and quit this one. show_login_dialog runs the dialog modally and, only after
 * success, saves whether the ID is remembered.
 */
#include "shell/login_dialog.h"

#include "data/data_module.h"
#include "widgets/dialogs.h"
#include "data/login.h"
#include "platform/drive_kind.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QValidator>

namespace quorvic {

namespace {

// Letters typed arrive in lower case: IDs and passwords are lower case.
class LowerCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Lower-cases the text in place and accepts any text of any length, so the only limit on what
    // can be typed is the boxes' maximum length of 16.
    State validate(QString &input, int &) const override
    {
        input = input.toLower();
        return Acceptable;
    }
    void fixup(QString &input) const override { input = input.toLower(); }
};

// Each button is given a name, text, pointing-hand cursor and the same bordered white style with a
// hover colour; the caller places it by geometry.
QToolButton *flat_button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #8ea3c8; border-radius: 3px; background: white;"
                                    " padding: 3px 8px; }"
                                    "QToolButton:hover { background: #e6eefb; border-color: #2f5597; }"));
    return b;
}

} // namespace

// Every widget is placed by absolute geometry inside the fixed 354 x 274 frame, so moving or
// resizing one means checking its neighbours and the painted title band by hand.
LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetKey"));
    setWindowTitle(QStringLiteral("프로그램 비밀번호"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(354, 274);

    auto *title = new QLabel(QStringLiteral("프로그램 비밀번호"), this);
    title->setObjectName(QStringLiteral("labTitle"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 4);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setGeometry(24, 18, 306, 34);

    auto *labId = new QLabel(QStringLiteral("아이디"), this);
    labId->setGeometry(40, 82, 70, 24);
    edId = new QLineEdit(this);
    edId->setObjectName(QStringLiteral("edId"));
    edId->setMaxLength(16);
    edId->setValidator(new LowerCaseValidator(edId));
    edId->setGeometry(112, 82, 170, 24);

    // Without focus, Tab goes from the ID straight to the password; the box is read only after a
    // successful login, in show_login_dialog.
    cbSaveid = new QCheckBox(this);
    cbSaveid->setObjectName(QStringLiteral("cbSaveid"));
    cbSaveid->setToolTip(QStringLiteral("아이디 저장"));
    cbSaveid->setFocusPolicy(Qt::NoFocus);
    cbSaveid->setGeometry(290, 84, 22, 20);

    auto *labPw = new QLabel(QStringLiteral("비밀번호"), this);
    labPw->setGeometry(40, 116, 70, 24);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setMaxLength(16);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setValidator(new LowerCaseValidator(edPassword));
    edPassword->setGeometry(112, 116, 170, 24);

    sbGo = flat_button(this, "sbGo", QStringLiteral("확인"));
    sbGo->setGeometry(112, 156, 80, 30);
    sbExit = flat_button(this, "sbExit", QStringLiteral("종료"));
    sbExit->setGeometry(202, 156, 80, 30);
    // Whether this button is visible is decided each time the dialog is shown, and again after a
    // failed login.
    sbDbchange = flat_button(this, "sbDbchange", QStringLiteral("DB 변경"));
    sbDbchange->setGeometry(40, 216, 110, 34);
    sbDbchange->setFocusPolicy(Qt::NoFocus);

    // The built-in account's ID only: no window shows a default password.
    Label1 = new QLabel(QStringLiteral("초기 ID :  admin"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(180, 236, 160, 20);
    Label1->setStyleSheet(QStringLiteral("color: #44546a;"));

    // Only the edit boxes and the two main buttons are in the tab chain; the check box and
    // DB-change button take no focus.
    setTabOrder(edId, edPassword);
    setTabOrder(edPassword, sbGo);
    setTabOrder(sbGo, sbExit);

    connect(sbGo, &QToolButton::clicked, this, &LoginDialog::sbGoClick);
    connect(sbExit, &QToolButton::clicked, this, &LoginDialog::sbExitClick);
    connect(sbDbchange, &QToolButton::clicked, this, &LoginDialog::sbDbchangeClick);
    // Enter in the ID box moves to the password, and Enter in the password box tries the login;
    // keyPressEvent keeps Enter from doing anything else.
    connect(edId, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
    connect(edPassword, &QLineEdit::returnPressed, this, &LoginDialog::sbGoClick);
}

void LoginDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The stops at 0.26 and 0.27 give a hard edge: on the 274-pixel height the coloured band ends
    // near y = 71, below the title label at y 18 to 52.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(0x2f, 0x55, 0x97));
    g.setColorAt(0.26, QColor(0x46, 0x72, 0xc4));
    g.setColorAt(0.27, QColor(0xf4, 0xf6, 0xfa));
    g.setColorAt(1.0, QColor(0xdc, 0xe3, 0xf0));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x2f, 0x55, 0x97));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LoginDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter acts in the edit boxes themselves; Escape gives up.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through sbExitClick so that loginResult is reset to 0 before rejecting.
        sbExitClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LoginDialog::loadDbchangeGlyph()
{
    DataModule *dm = DataModule::instance();
    // Without a data module the client-server glyph is used.
    const bool clientServer = dm ? dm->location().clientserver_mode != 0 : true;
    const QString file = system_path(clientServer ? QStringLiteral("dbpath_cs.bmp") : QStringLiteral("dbpath_local.bmp"));
    QIcon icon(file);
    sbDbchange->setIcon(icon);
    sbDbchange->setIconSize(QSize(24, 24));
}

void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *s = screen()) {
        const QRect r = s->availableGeometry();
        // Centres the dialog in the screen's available area: for a 1920 x 1040 area at the origin
        // it lands at x = (1920 - 354) / 2 = 783 and y = (1040 - 274) / 2 = 383.
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    DataModule *dm = DataModule::instance();
    loadDbchangeGlyph();
    // From an external drive the DB-change button always shows, and in client-server mode the
    // saved-password flag is cleared and the password box emptied.
    if (runs_from_external_drive()) {
        sbDbchange->show();
        if (dm && dm->location().clientserver_mode != 0) {
            dm->settings().show_save_pwd = 0;
            edPassword->clear();
        }
    } else {
        // Otherwise the button shows only while no database connection is open.
        sbDbchange->setVisible(!(dm && dm->db().isOpen()));
    }
    // The count of tries starts again at every showing.
    triesMade = 0;
    if (dm && dm->settings().show_save_id == 1) {
        edId->setText(dm->settings().user.USERID);
        cbSaveid->setChecked(true);
    }
    edId->setFocus();
}

void LoginDialog::sbGoClick()
{
    const QString id = edId->text();
    const QString pw = edPassword->text();
    // Input that is too short is refused with a message, but the click still counts as a try
    // below.
    if (id.size() < 4 || pw.size() < 4) {
        show_message(this, QStringLiteral("아이디 및 비밀번호는 최소 4자리 이상입니다"));
    } else if (DataModule *dm = DataModule::instance(); dm && dm->connectDatabase(true)) {
        loginResult = check_login(id.trimmed(), pw.trimmed(), dm->settings()) ? 1 : 0;
        if (loginResult != 1) {
            show_message(this, QStringLiteral("등록되지 않은 ID 이거나 비밀번호가 맞지 않습니다"));
            edId->clear();
            edPassword->clear();
            edId->setFocus();
            sbDbchange->show();
            // After a failure the DB-change button is shown even where showEvent had hidden it,
            // and its glyph is reloaded for the current mode.
            loadDbchangeGlyph();
        }
    }
    // Every click counts: with allowedTries 3, the third click that has not logged in gives
    // triesMade 3 and closes the dialog as Rejected.
    ++triesMade;
    if (triesMade >= allowedTries || loginResult == 1)
        done(loginResult == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void LoginDialog::sbExitClick()
{
    loginResult = 0;
    done(QDialog::Rejected);
}

void LoginDialog::sbDbchangeClick()
{
    // The sibling program is found with or without ".exe"; one that can't be
    // started leaves the login as it was.
    const QString path = find_sibling_program(QStringLiteral("DeskRelay_client.exe"));
    if (path.isEmpty()) {
        show_message(this, QStringLiteral("해당 작업 파일을 찾을 수 없습니다. [DeskRelay_client.exe]"));
        return;
    }
    if (!launch_program(path, QStringList())) {
        show_message(this, QStringLiteral("해당 작업 파일을 실행하지 못했습니다. [DeskRelay_client.exe]"));
        return;
    }
    // After a successful launch the current folder is set to the program folder, the application's
    // event loop is asked to quit, and the dialog is rejected.
    QDir::setCurrent(program_folder());
    QCoreApplication::quit();
    loginResult = 0;
    done(QDialog::Rejected);
}

bool show_login_dialog(const QString &userId, const QString &password, int tries)
{
    // givenUserId and givenPassword are stored on the dialog but not read by it.
    LoginDialog dlg;
    dlg.givenUserId = userId;
    dlg.givenPassword = password;
    dlg.allowedTries = tries;
    dlg.exec();
    const bool ok = dlg.loginResult == 1;
    if (ok) {
        if (DataModule *dm = DataModule::instance()) {
            // The ID is remembered or forgotten, and the settings saved, only after a successful
            // login; a failed or abandoned login leaves the settings as they were.
            if (dlg.cbSaveid->isChecked()) {
                dm->settings().user.USERID = dlg.edId->text();
                dm->settings().show_save_id = 1;
            } else {
                dm->settings().show_save_id = 0;
            }
            save_program_settings(dm->settings());
        }
    }
    return ok;
}

} // namespace quorvic
