/*
 * Shows an unregistered caller number in a large LED-style display and, on request, appends it to
 * the open member list as a new caller row. The dialog frees itself on close and puts itself into
 * the data module's frmCtiNew slot when built; show_unregistered_number creates, fills and shows
 * it without a parent and without waiting.
 */
#include "telephony/windows/unregistered_number_dialog.h"

#include "data/data_module.h"
#include "telephony/call_record.h"

#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

UnregisteredNumberDialog::UnregisteredNumberDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCtiNew"));
    setWindowTitle(QStringLiteral("확인"));
    // Deleted on close, so both buttons end its life, and a pointer a caller kept is dangling
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(349, 178);

    auto *v = new QVBoxLayout(this);
    m_mmledTel = new QLCDNumber(this);
    m_mmledTel->setObjectName(QStringLiteral("mmledTel"));
    m_mmledTel->setSegmentStyle(QLCDNumber::Flat);
    // Fifteen digits is the smallest width; setNumber widens it for longer numbers.
    m_mmledTel->setDigitCount(15);
    m_mmledTel->setMinimumHeight(56);
    m_mmledTel->setStyleSheet(QStringLiteral("background: black; color: #00ff40;"));
    m_mmledTel->display(QString());
    v->addWidget(m_mmledTel);
    auto *message = new QLabel(QStringLiteral("등록되어 있지 않는 전화 번호 입니다."), this);
    message->setObjectName(QStringLiteral("Label1"));
    message->setAlignment(Qt::AlignCenter);
    v->addWidget(message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *bcmdNew = new QPushButton(QStringLiteral("신규등록"), this);
    bcmdNew->setObjectName(QStringLiteral("bcmdNew"));
    auto *bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    buttons->addWidget(bcmdNew);
    buttons->addWidget(bcmdCancel);
    buttons->addStretch();
    v->addLayout(buttons);
    connect(bcmdNew, &QPushButton::clicked, this, &UnregisteredNumberDialog::bcmdNewClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &UnregisteredNumberDialog::bcmdCancelClick);

    // The slot is set only when a data module exists.
    if (DataModule *dm = DataModule::instance())
        dm->forms().frmCtiNew = this;
}

UnregisteredNumberDialog::~UnregisteredNumberDialog() = default;

void UnregisteredNumberDialog::setNumber(const QString &number)
{
    m_number = number;
    // The LED digits show numbers, '-' and blanks; other characters of the
    // number (a ')' after the area code) show as a blank.
    m_mmledTel->setDigitCount(qMax(15, int(number.size())));
    // The digit count was just set to the larger of 15 and the length: a 12-character number keeps
    // 15 digits and an 18-character one gets 18, so no character is cut off.
    m_mmledTel->display(number);
    m_mmledTel->setToolTip(number);
}

void UnregisteredNumberDialog::bcmdNewClick()
{
    // Only TELNO is filled; every other field of the record the member list receives keeps its
    // default.
    CallRecord call;
    call.TELNO = m_number;
    if (DataModule *dm = DataModule::instance()) {
        if (MemberListSink *list = dm->memberList())
            list->appendCallerNumber(call);
    }
    // Closes even when no member list is open, in which case the number is dropped.
    close();
}

void UnregisteredNumberDialog::bcmdCancelClick()
{
    close();
}

UnregisteredNumberDialog *show_unregistered_number(const QString &number)
{
    // No parent: the dialog is a top-level window, and WA_DeleteOnClose is what frees it.
    auto *dialog = new UnregisteredNumberDialog(nullptr);
    dialog->setNumber(number);
    dialog->setModal(false);
    dialog->show();
    return dialog;
}

} // namespace quorvic
