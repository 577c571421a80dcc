/*
 * Builds a modal dialog that asks which call-log rows a delete should cover, and keeps the answer
 * in m_scope for the caller to read through scope() after exec() returns. The three radio buttons
 * share one parent, so only one can be checked at a time. Each time the dialog is shown, the
 * choice resets to Cancelled. A dialog closed from its title bar, or shown again, therefore
 * reports Cancelled unless Delete was pressed during that showing. Delete turns the checked button
 * into a Scope value and accepts; Cancel sets Cancelled and rejects.
 */
#include "telephony/windows/call_log_delete_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvic {

CallLogDeleteScopeDialog::CallLogDeleteScopeDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCtilogdelete_mode"));
    setWindowTitle(QStringLiteral("자료 삭제 대상 선택"));
    setModal(true);

    auto *v = new QVBoxLayout(this);
    auto *head = new QLabel(QStringLiteral("삭제할 자료를 선택해 주세요 !"), this);
    head->setObjectName(QStringLiteral("Label1"));
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    v->addWidget(head);

    m_rbAlone = new QRadioButton(QStringLiteral("현재 자료(막대가 올려진 자료) 만 삭제"), this);
    m_rbAlone->setObjectName(QStringLiteral("rbAlone"));
    // The first option starts checked, so pressing Delete straight away reports CurrentRow, the
    // narrowest scope.
    m_rbAlone->setChecked(true);
    v->addWidget(m_rbAlone);
    m_rbBlock = new QRadioButton(QStringLiteral("블럭 지정된 모든 자료 삭제"), this);
    m_rbBlock->setObjectName(QStringLiteral("rbBlock"));
    v->addWidget(m_rbBlock);
    auto *blockHelp = new QLabel(
        QStringLiteral("* Ctrl 키 또는 Shift 키를 누른 상태에서 마우스로 선택\r\n        (옅은 노란색 으로 표시됨)"), this);
    blockHelp->setObjectName(QStringLiteral("Label2"));
    blockHelp->setStyleSheet(QStringLiteral("color: #505050; margin-left: 18px;"));
    v->addWidget(blockHelp);
    m_rbSelect = new QRadioButton(QStringLiteral("현재 화면에 검색된 모든 자료"), this);
    m_rbSelect->setObjectName(QStringLiteral("rbSelect"));
    v->addWidget(m_rbSelect);
    auto *selectHelp = new QLabel(QStringLiteral("* 현재 검색된 모든자료가 삭제 됩니다. 주의 하세요!"), this);
    selectHelp->setObjectName(QStringLiteral("Label3"));
    selectHelp->setStyleSheet(QStringLiteral("color: #a00000; margin-left: 18px;"));
    v->addWidget(selectHelp);
    auto *warning = new QLabel(QStringLiteral("삭제된 자료는 다시 복구되지 않습니다."), this);
    warning->setObjectName(QStringLiteral("Label4"));
    warning->setFont(bold);
    v->addSpacing(6);
    v->addWidget(warning);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *del = new QPushButton(QStringLiteral("삭제"), this);
    del->setObjectName(QStringLiteral("bcmdDelete"));
    // Delete is not an auto-default button and Cancel is the default, so pressing Enter in the
    // dialog cancels rather than deletes.
    del->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    cancel->setDefault(true);
    buttons->addWidget(del);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(del, &QPushButton::clicked, this, &CallLogDeleteScopeDialog::bcmdDeleteClick);
    connect(cancel, &QPushButton::clicked, this, &CallLogDeleteScopeDialog::bcmdCancelClick);
}

void CallLogDeleteScopeDialog::showEvent(QShowEvent *event)
{
    // The reset happens on every showing, so a closed-without-Delete dialog never reports an
    // earlier choice.
    m_scope = Cancelled;
    QDialog::showEvent(event);
}

void CallLogDeleteScopeDialog::bcmdDeleteClick()
{
    // The checks follow the order of the buttons; the final Cancelled branch applies only when no
    // button is checked.
    m_scope = m_rbAlone->isChecked() ? CurrentRow
              : m_rbBlock->isChecked() ? MarkedRows
              : m_rbSelect->isChecked() ? FoundRows
                                        : Cancelled;
    accept();
}

void CallLogDeleteScopeDialog::bcmdCancelClick()
{
    m_scope = Cancelled;
    reject();
}

} // namespace quorvic
