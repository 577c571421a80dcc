/*
 * Three small modal dialogs built in code: a delete-scope picker, a frozen-column picker and a
 * one-line text prompt. All three share the file-local helpers for labels, buttons and centring,
 * and each re-centres itself on its parent in showEvent. Each dialog keeps its outcome in a member
 * that the caller reads after exec returns. The delete picker recomputes that member on every show
 * and every button press. The column picker updates its member on each radio click. The text
 * prompt only raises a flag when OK is pressed.
 */
#include "members/windows/small_dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// The object name is set only when one is passed, so plain captions stay unnamed.
QLabel *note(const QString &text, QWidget *parent, const char *name = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With auto-default off, a focused button does not become the dialog's default, so Enter does
    // not press it.
    b->setAutoDefault(false);
    return b;
}

// Centred on the owner when there is one.
void centre_on(QWidget *dialog)
{
    // A dialog without a parent keeps whatever position the window system gives it. Example: an
    // owner centred at global (500,400) and a 200x100 dialog put its top-left at (400,350).
    if (QWidget *owner = dialog->parentWidget()) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
}

} // namespace

// ---------------------------------------------------------------- delete scope

DeleteScopeDialog::DeleteScopeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDatadelete_mode"));
    setWindowTitle(QStringLiteral("자료 삭제 대상 선택"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(note(QStringLiteral("삭제할 자료를 선택해 주세요 !"), this), 0, 0, 1, 2);
    m_group = new QButtonGroup(this);
    // Each radio's id is its DeleteScope value, which bcmdDeleteClick reads back through m_group.
    auto radio = [this](const QString &text, const char *name, int id) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(QLatin1String(name));
        m_group->addButton(r, id);
        return r;
    };
    auto *alone = radio(QStringLiteral("현재 자료(막대가 올려진 자료) 만 삭제"), "rbAlone", DeleteCurrentRow);
    // The current-row choice is checked at construction and stays the choice until the user
    // changes it, since showEvent does not reset the buttons.
    alone->setChecked(true);
    grid->addWidget(alone, 1, 0);
    grid->addWidget(radio(QStringLiteral("☞ 표시된 모든 자료 삭제"), "rbMask", DeleteMarkedRows), 2, 0);
    grid->addWidget(note(QStringLiteral("* SPACE 키를 누르면 선택 또는 해제 됩니다."), this), 2, 1);
    grid->addWidget(radio(QStringLiteral("블럭 지정된 모든 자료 삭제"), "rbBlock", DeleteSelectedRows), 3, 0);
    grid->addWidget(note(QStringLiteral("* Ctrl 키 또는 Shift 키를 누른 상태에서 마우스로 선택\n(옅은 노란색 으로 표시됨)"), this), 3, 1);
    m_rbSelect = radio(QStringLiteral("현재 화면에 검색된 모든 자료"), "rbSelect", DeleteSearchedRows);
    grid->addWidget(m_rbSelect, 4, 0);
    m_labSelect = note(QStringLiteral("* 현재 검색된 모든자료가 삭제 됩니다. 주의 하세요!"), this, "labSelect");
    m_labSelect->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(m_labSelect, 4, 1);
    grid->addWidget(note(QStringLiteral("삭제된 자료는 다시 복구되지 않습니다."), this), 5, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *del = button(QStringLiteral("삭제"), "bcmdDelete", this);
    auto *cancel = button(QStringLiteral("취소"), "bcmdCancel", this);
    connect(del, &QPushButton::clicked, this, &DeleteScopeDialog::bcmdDeleteClick);
    connect(cancel, &QPushButton::clicked, this, &DeleteScopeDialog::bcmdCancelClick);
    buttons->addWidget(del);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
}

void DeleteScopeDialog::hideSearchedChoice()
{
    m_rbSelect->hide();
    m_labSelect->hide();
}

void DeleteScopeDialog::showEvent(QShowEvent *event)
{
    // The result is reset on every show, so a reused dialog closed with the window button reports
    // DeleteCancelled and not the last choice.
    m_result = DeleteCancelled;
    QDialog::showEvent(event);
    // Centring after the base show uses the laid-out size of the dialog.
    centre_on(this);
}

void DeleteScopeDialog::bcmdDeleteClick()
{
    m_result = DeleteCancelled;
    // The loop walks ids 0 to 3 and takes the first checked button. The searched-rows id counts
    // only while it is visible, so after hideSearchedChoice a checked but hidden button leaves
    // DeleteCancelled, even though accept is still called.
    for (int id = DeleteCurrentRow; id <= DeleteSearchedRows; ++id) {
        QAbstractButton *b = m_group->button(id);
        if (b && b->isChecked() && (id != DeleteSearchedRows || !b->isHidden())) {
            m_result = id;
            break;
        }
    }
    accept();
}

void DeleteScopeDialog::bcmdCancelClick()
{
    m_result = DeleteCancelled;
    reject();
}

// ---------------------------------------------------------------- frozen columns

FixedColumnsDialog::FixedColumnsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmListFixedcol"));
    setWindowTitle(QStringLiteral("리트스 왼쪽 고정 컬럼"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(note(QStringLiteral("리스트의 고정 컬럼을 지정해 주세요 !"), this));
    v->addWidget(note(QStringLiteral("고정컬럼은 좌,우측 움직임이 있을때 항상 고정되어 움직이지 않는\n컬럼을 말합니다."), this));
    m_group = new QButtonGroup(this);
    const QStringList texts{QStringLiteral("고정컬럼 없음 (기본값)"), QStringLiteral("1 번 컬럼"),
                            QStringLiteral("2 번 컬럼"), QStringLiteral("3 번 컬럼")};
    // The loop index is both the button id and the column count: 0 means no frozen column.
    for (int tag = 0; tag < texts.size(); ++tag) {
        auto *r = new QRadioButton(texts.at(tag), this);
        r->setObjectName(QStringLiteral("rbFixed%1").arg(tag));
        m_group->addButton(r, tag);
        v->addWidget(r);
    }
    // Every click stores its id at once, so columns() reflects the last click even before 적 용 is
    // pressed.
    connect(m_group, &QButtonGroup::idClicked, this, &FixedColumnsDialog::rbFixed0Click);
    auto *save = button(QStringLiteral("적 용"), "bcmdSave", this);
    connect(save, &QPushButton::clicked, this, &FixedColumnsDialog::bcmdSaveClick);
    v->addWidget(save, 0, Qt::AlignRight);
}

void FixedColumnsDialog::showEvent(QShowEvent *event)
{
    // A value outside 1 to 3 shows as the "none" choice, but m_columns itself keeps that value
    // until a radio is clicked.
    const int id = m_columns >= 1 && m_columns <= 3 ? m_columns : 0;
    m_group->button(id)->setChecked(true);
    QDialog::showEvent(event);
    centre_on(this);
}

void FixedColumnsDialog::rbFixed0Click(int tag)
{
    m_columns = tag;
}

void FixedColumnsDialog::bcmdSaveClick()
{
    accept();
}

// ---------------------------------------------------------------- text input

TextInputDialog::TextInputDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetdoc"));
    setWindowTitle(QStringLiteral("내용을 입력해 주세요!"));
    // CustomizeWindowHint with only WindowTitleHint gives a title bar without the usual close and
    // other buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *v = new QVBoxLayout(this);
    m_edDoc = new QLineEdit(this);
    m_edDoc->setObjectName(QStringLiteral("edDoc"));
    m_edDoc->setMaxLength(80);
    m_edDoc->setMinimumWidth(360);
    // The filter catches Return and Enter in the edit before the line edit and the dialog act on
    // them.
    m_edDoc->installEventFilter(this);
    v->addWidget(m_edDoc);
    m_labHelp = note(QStringLiteral("휴대폰으로 문자를 발송합니다."), this, "labHelp");
    v->addWidget(m_labHelp);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = button(QStringLiteral("확인"), "bcmdOk", this);
    auto *cancel = button(QStringLiteral("취소"), "bcmdCancel", this);
    connect(ok, &QPushButton::clicked, this, &TextInputDialog::bcmdOkClick);
    connect(cancel, &QPushButton::clicked, this, &TextInputDialog::bcmdCancelClick);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
}

void TextInputDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centre_on(this);
    // Focus is set after the show so typing goes straight into the edit.
    m_edDoc->setFocus();
}

bool TextInputDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edDoc && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return or Enter moves focus to the next child instead of closing the dialog.
            // Returning true consumes the key.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TextInputDialog::bcmdOkClick()
{
    // okFlag() reads this. Cancel leaves the value as it was.
    m_ok = 1;
    accept();
}

void TextInputDialog::bcmdCancelClick()
{
    reject();
}

} // namespace quorvic
