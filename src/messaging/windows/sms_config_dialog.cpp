/*
 * Edits the messaging settings in three tabs and works on its own MessagingSettings copy. The
 * constructor makes every line edit through addEdit, which caps its byte length and routes its key
 * presses through eventFilter so that Enter moves the focus. The first showEvent calls formShow,
 * which reads the settings file, fills the boxes and hides the parts of the service that the
 * provider mode does not use. bcmdSaveClick checks both password pairs, copies every box back and
 * writes the file. m_saved becomes 1 only when that write succeeded.
 */
#include "messaging/windows/sms_config_dialog.h"

#include "messaging/service_pages.h"
#include "messaging/windows/byte_length_validator.h"
#include "messaging/windows/callback_help.h"
#include "widgets/dialogs.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Turns each "\r\n" in the text into "\n" before building a blue note label; the callers' texts
// use "\r\n" line breaks.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), parent);
    label->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    return label;
}

} // namespace

SmsConfigDialog::SmsConfigDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSmsConfig"));
    setWindowTitle(QStringLiteral("SMS 환경설정"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcConfig"));
    layout->addWidget(m_pages, 1);

    // ---- tsXroshot "이용자 정보"
    auto *tsXroshot = new QWidget(m_pages);
    tsXroshot->setObjectName(QStringLiteral("tsXroshot"));
    auto *user = new QVBoxLayout(tsXroshot);
    auto *help = new QPushButton(QStringLiteral("발신번호 사전등록 방법 알아보기 >>"), tsXroshot);
    help->setObjectName(QStringLiteral("sbCallbacknum_info"));
    // The help button never becomes the default or takes the focus, so neither Enter nor Tab in
    // the form reaches it.
    help->setAutoDefault(false);
    help->setFocusPolicy(Qt::NoFocus);
    auto *helpLine = new QHBoxLayout;
    helpLine->addWidget(new QLabel(QStringLiteral("발신자의 응답받을 전화번호는 미리 등록 한 후 사용해야 합니다."), tsXroshot),
                        1);
    helpLine->addWidget(help);
    user->addLayout(helpLine);
    connect(help, &QPushButton::clicked, this, &SmsConfigDialog::sbCallbacknum_infoClick);

    auto *columns = new QGridLayout;
    user->addLayout(columns, 1);

    m_gbUseridpwd_xroshot = new QGroupBox(QStringLiteral("크로샷 이용자"), tsXroshot);
    m_gbUseridpwd_xroshot->setObjectName(QStringLiteral("gbUseridpwd_xroshot"));
    {
        auto *form = new QFormLayout(m_gbUseridpwd_xroshot);
        // Each box's byte cap is one below the matching messaging_width value; the same pattern
        // holds for every addEdit call in this constructor.
        m_edId = addEdit("edId", messaging_width::Account - 1);
        m_edPwd1 = addEdit("edPwd1", messaging_width::Account - 1);
        m_edPwd2 = addEdit("edPwd2", messaging_width::Account - 1);
        m_edXroshot = addEdit("edXroshot", messaging_width::Account - 1);
        form->addRow(QStringLiteral("아이디"), m_edId);
        form->addRow(QStringLiteral("비밀번호"), m_edPwd1);
        form->addRow(QStringLiteral("확인"), m_edPwd2);
        form->addRow(QStringLiteral("통신(FAX)번호"), m_edXroshot);
    }
    columns->addWidget(m_gbUseridpwd_xroshot, 0, 0);

    m_gbUseridpwd_surem = new QGroupBox(QStringLiteral("슈어엠 이용자"), tsXroshot);
    m_gbUseridpwd_surem->setObjectName(QStringLiteral("gbUseridpwd_surem"));
    {
        auto *form = new QFormLayout(m_gbUseridpwd_surem);
        m_edId_surem = addEdit("edId_surem", messaging_width::Account - 1);
        m_edPwd1_surem = addEdit("edPwd1_surem", messaging_width::Account - 1);
        m_edPwd2_surem = addEdit("edPwd2_surem", messaging_width::Account - 1);
        form->addRow(QStringLiteral("아이디"), m_edId_surem);
        form->addRow(QStringLiteral("비밀번호"), m_edPwd1_surem);
        form->addRow(QStringLiteral("확인"), m_edPwd2_surem);
    }
    columns->addWidget(m_gbUseridpwd_surem, 1, 0);

    auto *callbacks = new QGroupBox(QStringLiteral("회신 번호"), tsXroshot);
    callbacks->setObjectName(QStringLiteral("gbCallback"));
    {
        auto *box = new QVBoxLayout(callbacks);
        for (int i = 0; i < 4; ++i) {
            // The names run edRtel1 to edRtel4. The temporary byte array lives until addEdit
            // returns, and setObjectName keeps its own copy of the name.
            m_edRtel[size_t(i)] = addEdit(QStringLiteral("edRtel%1").arg(i + 1).toLatin1().constData(),
                                          messaging_width::Phone - 1);
            box->addWidget(m_edRtel[size_t(i)]);
        }
        box->addWidget(note(QStringLiteral("* 문자를 보낸후 응답 받을 \r\n  전화 번호를 입력해 주세요"), callbacks));
    }
    columns->addWidget(callbacks, 0, 1);

    m_gbFax_xroshot = new QGroupBox(QStringLiteral("팩스 회신 번호"), tsXroshot);
    m_gbFax_xroshot->setObjectName(QStringLiteral("gbFax_xroshot"));
    {
        auto *box = new QVBoxLayout(m_gbFax_xroshot);
        m_edRfax[0] = addEdit("edRfax1", messaging_width::Phone - 1);
        m_edRfax[1] = addEdit("edRfax2", messaging_width::Phone - 1);
        box->addWidget(m_edRfax[0]);
        box->addWidget(m_edRfax[1]);
        box->addWidget(note(QStringLiteral("* 보내는 FAX의 전화 번호를\r\n  입력해 주세요"), m_gbFax_xroshot));
    }
    columns->addWidget(m_gbFax_xroshot, 1, 1);
    // The empty third row takes the spare height, so both rows of groups stay at the top.
    columns->setRowStretch(2, 1);
    m_pages->addTab(tsXroshot, QStringLiteral("이용자 정보"));
    // Passwords never show: the boxes are masked (which also keeps their
    // text out of the clipboard).
    for (QLineEdit *pwd : {m_edPwd1, m_edPwd2, m_edPwd1_surem, m_edPwd2_surem})
        pwd->setEchoMode(QLineEdit::Password);

    // ---- tsFax "팩스 환경"
    m_tsFax = new QWidget(m_pages);
    m_tsFax->setObjectName(QStringLiteral("tsFax"));
    {
        auto *page = new QVBoxLayout(m_tsFax);
        auto *cover = new QGroupBox(QStringLiteral("FAX 커버의 기본값"), m_tsFax);
        cover->setObjectName(QStringLiteral("gbFaxCover"));
        auto *form = new QFormLayout(cover);
        m_edSendName = addEdit("edSendName", messaging_width::FaxName - 1);
        m_edSendTel = addEdit("edSendTel", messaging_width::FaxTel - 1);
        m_edSendTitle = addEdit("edSendTitle", messaging_width::FaxTitle - 1);
        m_edSendMemo = addEdit("edSendMemo", messaging_width::FaxMemo - 1);
        form->addRow(QStringLiteral("보낸사람"), m_edSendName);
        form->addRow(QStringLiteral("연 락 처"), m_edSendTel);
        form->addRow(QStringLiteral("제    목"), m_edSendTitle);
        form->addRow(QStringLiteral("내    용"), m_edSendMemo);
        page->addWidget(cover);
        page->addStretch(1);
    }
    m_pages->addTab(m_tsFax, QStringLiteral("팩스 환경"));

    // ---- tsEtc "기타 환경"
    auto *tsEtc = new QWidget(m_pages);
    tsEtc->setObjectName(QStringLiteral("tsEtc"));
    {
        auto *page = new QVBoxLayout(tsEtc);
        auto *titles = new QGroupBox(QStringLiteral("이모티콘 머릿말 변경"), tsEtc);
        titles->setObjectName(QStringLiteral("gbExamTitle"));
        auto *grid = new QGridLayout(titles);
        grid->addWidget(new QLabel(QStringLiteral("현 재"), titles), 0, 0, Qt::AlignCenter);
        grid->addWidget(new QLabel(QStringLiteral("변경후"), titles), 0, 1, Qt::AlignCenter);
        // Nine rows: the left label shows the title as it was read, and the right box holds the
        // new one. fillBoxes sets both, and the label does not follow the typing.
        for (int i = 0; i < 9; ++i) {
            auto *current = new QLabel(titles);
            current->setObjectName(QStringLiteral("labConv%1").arg(i + 1));
            current->setFrameShape(QFrame::StyledPanel);
            current->setMinimumWidth(120);
            m_labConv[size_t(i)] = current;
            m_edConv[size_t(i)] = addEdit(QStringLiteral("edConv%1").arg(i + 1).toLatin1().constData(),
                                          messaging_width::ExamTitle - 1);
            grid->addWidget(current, i + 1, 0);
            grid->addWidget(m_edConv[size_t(i)], i + 1, 1);
        }
        page->addWidget(titles);
        page->addStretch(1);
    }
    m_pages->addTab(tsEtc, QStringLiteral("기타 환경"));

    // ---- buttons
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *save = new QPushButton(QStringLiteral("저장"), this);
    save->setObjectName(QStringLiteral("bcmdSave"));
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    // Enter moves between the boxes; it never saves or closes the dialog.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &SmsConfigDialog::bcmdSaveClick);
    connect(cancel, &QPushButton::clicked, this, &SmsConfigDialog::bcmdCancelClick);

    // The starting size only; the layouts still govern the minimum.
    resize(620, 460);
}

QLineEdit *SmsConfigDialog::addEdit(const char *name, int maxBytes)
{
    // The validator is parented to its edit and goes with it. The dialog filters the edit's
    // events, which is how eventFilter catches Enter.
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new ByteLengthValidator(maxBytes, edit));
    edit->installEventFilter(this);
    return edit;
}

void SmsConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // formShow runs on the first show only, so hiding and showing the dialog again keeps the
    // user's edits instead of rereading the file.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

bool SmsConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in line edits are handled; all other events go to the base class.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The focus moves to the next widget in tab order. Returning true consumes the key, so
            // no button is pressed.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SmsConfigDialog::formShow()
{
    // Reads into the dialog's own record, replacing whatever the constructor left in it.
    read_sms_settings(m_settings);
    fillBoxes();
    const ProviderMode mode = m_settings.providerMode();
    // Mode Surem hides both Xroshot groups and the fax tab, mode Xroshot hides the Surem group,
    // and any other mode shows everything.
    m_gbUseridpwd_xroshot->setVisible(mode != ProviderMode::Surem);
    m_gbFax_xroshot->setVisible(mode != ProviderMode::Surem);
    m_pages->setTabVisible(m_pages->indexOf(m_tsFax), mode != ProviderMode::Surem);
    m_gbUseridpwd_surem->setVisible(mode != ProviderMode::Xroshot);
}

void SmsConfigDialog::fillBoxes()
{
    const MessagingSettings &s = m_settings;
    m_edId->setText(s.XID);
    // Both boxes of a pair get the stored password, so a form saved untouched passes the pair
    // check.
    m_edPwd1->setText(s.XPWD);
    m_edPwd2->setText(s.XPWD);
    m_edXroshot->setText(s.XCHROSHOT_NO);
    const std::array<QString, 4> rtel{s.RTEL1, s.RTEL2, s.RTEL3, s.RTEL4};
    for (size_t i = 0; i < rtel.size(); ++i)
        m_edRtel[i]->setText(rtel[i]);
    m_edRfax[0]->setText(s.RFAX1);
    m_edRfax[1]->setText(s.RFAX2);
    m_edId_surem->setText(s.XID_SUREM);
    m_edPwd1_surem->setText(s.XPWD_SUREM);
    m_edPwd2_surem->setText(s.XPWD_SUREM);
    m_edSendName->setText(s.FAX_NAME);
    m_edSendTel->setText(s.FAX_TEL);
    m_edSendTitle->setText(s.FAX_TITLE);
    m_edSendMemo->setText(s.FAX_MEMO);
    // Fills nine label and box pairs from EXAMTITLE entries 0 to 8.
    for (size_t i = 0; i < m_edConv.size(); ++i) {
        m_labConv[i]->setText(s.EXAMTITLE[i]);
        m_edConv[i]->setText(s.EXAMTITLE[i]);
    }
}

void SmsConfigDialog::bcmdSaveClick()
{
    // A mismatch in either pair stops the save before anything is copied, so the record keeps its
    // values.
    if (m_edPwd1->text() != m_edPwd2->text() || m_edPwd1_surem->text() != m_edPwd2_surem->text()) {
        show_message(this, QStringLiteral("비밀번호 입력이 잘못 되었습니다."));
        // The Xroshot box takes the focus also when only the Surem pair was
        // wrong; a hidden group's box can't, and its own tab is shown.
        m_pages->setCurrentIndex(0);
        // isVisibleTo(this) asks whether formShow hid the group, whatever tab was current, so the
        // focus goes to a box that can take it.
        QLineEdit *target = m_gbUseridpwd_xroshot->isVisibleTo(this) ? m_edPwd1 : m_edPwd1_surem;
        target->setFocus();
        return;
    }
    MessagingSettings &s = m_settings;
    s.XID = m_edId->text();
    // Only the first box of each pair is stored; the second served only for the check.
    s.XPWD = m_edPwd1->text();
    s.XCHROSHOT_NO = m_edXroshot->text();
    s.RTEL1 = m_edRtel[0]->text();
    s.RTEL2 = m_edRtel[1]->text();
    s.RTEL3 = m_edRtel[2]->text();
    s.RTEL4 = m_edRtel[3]->text();
    s.RFAX1 = m_edRfax[0]->text();
    s.RFAX2 = m_edRfax[1]->text();
    s.XID_SUREM = m_edId_surem->text();
    s.XPWD_SUREM = m_edPwd1_surem->text();
    s.FAX_NAME = m_edSendName->text();
    s.FAX_TEL = m_edSendTel->text();
    s.FAX_TITLE = m_edSendTitle->text();
    s.FAX_MEMO = m_edSendMemo->text();
    for (size_t i = 0; i < m_edConv.size(); ++i)
        s.EXAMTITLE[i] = m_edConv[i]->text();

    QString error;
    // On failure the record already holds the new values, but the dialog stays open with m_saved
    // unchanged, so the user can try again.
    if (!write_sms_settings(s, &error)) {
        show_message(this, QStringLiteral("환경설정을 저장하지 못했습니다.\n%1").arg(error), QStringLiteral("확인"),
                     QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Set before accept(), so a caller reading savedFlag after exec sees 1.
    m_saved = 1;
    accept();
}

void SmsConfigDialog::bcmdCancelClick()
{
    // Escape and the close box reject without passing here, and m_saved stays 0 for them as well.
    m_saved = 0;
    reject();
}

void SmsConfigDialog::sbCallbacknum_infoClick()
{
    // Opens the callback help page in the page viewer; a false return means the viewer program
    // could not be started, and the message names it.
    if (!start_page_viewer({callback_help_address()})) {
        show_message(this, QStringLiteral("PageLens.exe 프로그램을 찾을 수 없습니다.\n프로그램 폴더를 확인해 주세요. "),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
    }
}

} // namespace quorvic
