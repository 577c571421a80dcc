/*
 * Builds the sender-label dialog from six byte-limited edits, a two-button size group and a copy
 * count, and fills them from the stored label each time the program shows it. formShow reads the
 * label through read_my_label, label() gathers the controls back into a SenderLabel, and the print
 * button writes that with write_my_label before accepting. m_ok is cleared on every show and set
 * only after a successful write, and ask_sender_label returns it.
 */
#include "printing/windows/sender_label_editor.h"

#include "base/codepage.h"
#include "data/data_module.h"
#include "settings/program_settings.h"
#include "widgets/dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quorvic {

SenderLabelEditor::SenderLabelEditor(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrnmode_mylabel"));
    setWindowTitle(QStringLiteral("보내는 사람의 우편 라벨 출력"));
    // Custom hints with only a title hint give a fixed-size window without the close button; Esc
    // still rejects through QDialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    m_edAddr1 = edit("edAddr1", AddrBytes);
    m_edAddr2 = edit("edAddr2", AddrBytes);
    m_edSosok = edit("edSosok", SosokBytes);
    m_edName = edit("edName", NameBytes);
    m_edJonching = edit("edJonching", JonchingBytes);
    m_edZipcode = edit("edZipcode", ZipcodeBytes);
    m_edAddr1->setMinimumWidth(380);
    m_edJonching->setMaximumWidth(80);
    m_edZipcode->setMaximumWidth(110);

    m_rgGubun = new QGroupBox(QStringLiteral("라벨 크기"), this);
    m_rgGubun->setObjectName(QStringLiteral("rgGubun"));
    m_sizes = new QButtonGroup(this);
    auto *sizeLayout = new QHBoxLayout(m_rgGubun);
    const QString sizes[] = {QStringLiteral("소(小) 봉투"), QStringLiteral("대(大) 봉투")};
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(sizes[i], m_rgGubun);
        radio->setObjectName(QStringLiteral("rgGubun_%1").arg(i));
        m_sizes->addButton(radio, i);
        sizeLayout->addWidget(radio);
    }

    m_seNum = new QSpinBox(this);
    m_seNum->setObjectName(QStringLiteral("seNum"));
    // The count runs 1 to 999; a stored copy count outside that range is clamped by the spin box
    // when formShow sets it.
    m_seNum->setRange(1, 999);
    m_seNum->setValue(1);
    // The spin box also goes through eventFilter, so Enter in it moves the focus too.
    m_seNum->installEventFilter(this);

    m_bcmdPrint = new QPushButton(QStringLiteral("프린트"), this);
    m_bcmdPrint->setObjectName(QStringLiteral("bcmdPrint"));
    m_bcmdPrint->setAutoDefault(false);
    connect(m_bcmdPrint, &QPushButton::clicked, this, &SenderLabelEditor::bcmdPrintClick);
    m_bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    m_bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    m_bcmdCancel->setAutoDefault(false);
    connect(m_bcmdCancel, &QPushButton::clicked, this, &SenderLabelEditor::bcmdCancelClick);

    auto caption = [this](const QString &text) { return new QLabel(text, this); };
    auto *fields = new QGridLayout;
    fields->addWidget(caption(QStringLiteral("주   소")), 0, 0);
    fields->addWidget(m_edAddr1, 0, 1, 1, 3);
    fields->addWidget(m_edAddr2, 1, 1, 1, 3);
    fields->addWidget(caption(QStringLiteral("소   속")), 2, 0);
    fields->addWidget(m_edSosok, 2, 1, 1, 3);
    fields->addWidget(caption(QStringLiteral("이   름")), 3, 0);
    fields->addWidget(m_edName, 3, 1);
    fields->addWidget(m_edJonching, 3, 2);
    fields->addWidget(caption(QStringLiteral("우편번호")), 4, 0);
    fields->addWidget(m_edZipcode, 4, 1);
    fields->setColumnStretch(1, 1);

    auto *count = new QHBoxLayout;
    count->addWidget(caption(QStringLiteral("라벨갯수")));
    count->addWidget(m_seNum);
    count->addWidget(caption(QStringLiteral("개")));
    count->addStretch();
    auto *note = caption(QStringLiteral("프린트할 라벨의 갯수를 지정 합니다."));
    note->setObjectName(QStringLiteral("labNote"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_bcmdPrint);
    buttons->addWidget(m_bcmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_rgGubun);
    layout->addLayout(count);
    layout->addWidget(note);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Fixed at the layout's size hint once all widgets are in place.
    setFixedSize(sizeHint());
}

QLineEdit *SenderLabelEditor::edit(const char *name, int bytes)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    // What the user types stops at the field's byte count; a stored text
    // that is longer is shown whole.
    connect(e, &QLineEdit::textEdited, e, [e, bytes](const QString &text) {
        // Checked on every user edit only; a text within the byte limit is left alone.
        if (cp949_length(text) <= bytes)
            return;
        // The cursor is saved before setText, which moves it to the end, and is put back no
        // further than the cut text's end.
        const int cursor = e->cursorPosition();
        // With NameBytes 20, a typed name of 11 Hangul syllables, two bytes each in CP949, is over
        // the limit and is cut here by cp949_left.
        const QString cut = cp949_left(text, bytes);
        e->setText(cut);
        e->setCursorPosition(std::min(cursor, int(cut.size())));
    });
    e->installEventFilter(this);
    return e;
}

void SenderLabelEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        formShow();
}

bool SenderLabelEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves the focus to the next control instead of closing.
    if (event->type() == QEvent::KeyPress) {
        // Every filtered object is handled alike, edits and spin box; returning true keeps the key
        // from the control and from the dialog.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SenderLabelEditor::formShow()
{
    SenderLabel l;
    // Without a data module the label is read against default ProgramSettings.
    if (DataModule *dm = DataModule::instance())
        read_my_label(l, dm->settings());
    else
        read_my_label(l, ProgramSettings{});
    m_edName->setText(l.name);
    m_edAddr1->setText(l.addr1);
    m_edAddr2->setText(l.addr2);
    m_edSosok->setText(l.sosok);
    m_edJonching->setText(l.jonching);
    m_edZipcode->setText(l.zipcode);
    // Mode 0 checks the small size; any other stored mode checks the large one.
    m_sizes->button(l.mode == 0 ? 0 : 1)->setChecked(true);
    m_seNum->setValue(l.copys);
    // Reset on every show, so an earlier print does not leave the flag set.
    m_ok = false;
    m_edAddr1->setFocus();
}

SenderLabel SenderLabelEditor::label() const
{
    SenderLabel l;
    l.name = m_edName->text();
    l.addr1 = m_edAddr1->text();
    l.addr2 = m_edAddr2->text();
    l.sosok = m_edSosok->text();
    l.jonching = m_edJonching->text();
    l.zipcode = m_edZipcode->text();
    // With no size checked, checkedId gives -1, which is stored as mode 0.
    l.mode = std::max(0, m_sizes->checkedId());
    l.copys = m_seNum->value();
    return l;
}

void SenderLabelEditor::bcmdPrintClick()
{
    QString error;
    // A failed write shows the error and leaves the dialog open with m_ok still false.
    if (!write_my_label(label(), &error)) {
        show_message(this, QStringLiteral("보내는 사람의 라벨을 저장하지 못했습니다.\n%1").arg(error),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_ok = true;
    accept();
}

void SenderLabelEditor::bcmdCancelClick()
{
    m_ok = false;
    reject();
}

bool ask_sender_label(QWidget *owner)
{
    SenderLabelEditor dialog(owner);
    dialog.exec();
    // The exec result is not used; m_ok is true only after a successful write, so Esc or cancel
    // give false.
    return dialog.okFlag();
}

} // namespace quorvic
