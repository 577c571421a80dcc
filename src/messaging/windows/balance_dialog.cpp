#include "messaging/windows/balance_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

BalanceDialog::BalanceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmsCharge"));
    setWindowTitle(QStringLiteral("잔액충전이 필요합니다."));
    setModal(true);
    setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    auto addLine = [&](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        layout->addWidget(label);
        return label;
    };
    m_labJangum = addLine("labJangum");
    m_labNeed = addLine("labNeed");
    m_labCal = addLine("labCal");
    m_labChange = addLine("labChange");
    QFont bold = m_labChange->font();
    bold.setBold(true);
    m_labChange->setFont(bold);
    m_labChange->setStyleSheet(QStringLiteral("color: #ff0000"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *bcmdClose = new QPushButton(QStringLiteral("확인"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    bcmdClose->setDefault(true);
    bcmdClose->setMinimumSize(100, 32);
    buttons->addWidget(bcmdClose);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace quorvic
