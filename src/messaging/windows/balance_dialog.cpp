#include "messaging/windows/balance_dialog.h"
#include "messaging/windows/close_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

// Builds the balance notice: four empty labels, reached by object name or through the getters, to
// be filled with text later. The fourth line is shown bold and red, and a centred close button
// sits underneath.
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

    add_close_button(this, layout, QStringLiteral("확인"));
}

} // namespace quorvic
