/*
 * Builds the modal dialog that chooses which member rows the composer takes. It has header labels,
 * a group of three exclusive radio buttons whose ids follow their order in items, and a check box
 * for starting at the current row. The group's ids are what sendMode returns and setSendMode
 * takes. Choosing id 2 unchecks the box. 보내기 and 취소 set m_result to 1 or 0 before accepting or
 * rejecting.
 */
#include "messaging/windows/send_target_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvic {

SendTargetDialog::SendTargetDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmsmode"));
    setWindowTitle(QStringLiteral("대상 선택"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("▶ 휴대폰 또는 FAX 보낼 대상을 선택합니다.."), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *mark = new QLabel(QStringLiteral("☞   표시 :스패이스 버턴을 누르면 됩니다."), this);
    mark->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(mark);
    auto *part = new QLabel(QStringLiteral("부분 표시 :Ctrl 키 또는 Shift 키를 누른 상태에서 마우스로 선택"), this);
    part->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(part);

    auto *group = new QGroupBox(QStringLiteral("보낼 대상"), this);
    group->setObjectName(QStringLiteral("rgSendmode"));
    auto *groupLayout = new QVBoxLayout(group);
    // QButtonGroup is exclusive by default, so only one item can be checked at a time.
    m_rgSendmode = new QButtonGroup(group);
    const QStringList items{QStringLiteral("검색된 모든 자료"), QStringLiteral("(☞) 표시된 자료만"),
                            QStringLiteral("부분 표시된 자료만")};
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QRadioButton(items.at(i), group);
        item->setObjectName(QStringLiteral("rgSendmode_%1").arg(i));
        // The id is the item's position, so 0, 1 and 2 match the order of items.
        m_rgSendmode->addButton(item, i);
        groupLayout->addWidget(item);
    }
    // Checking item 0 here means checkedId() gives a real id from the start instead of -1.
    m_rgSendmode->button(0)->setChecked(true);
    layout->addWidget(group);

    m_cbAfter = new QCheckBox(QStringLiteral("현재 위치 부터 나머지 자료에 대해서만 적용"), this);
    m_cbAfter->setObjectName(QStringLiteral("cbAfter"));
    layout->addWidget(m_cbAfter);
    auto *hint = new QLabel(QStringLiteral("(앞부분을 전송한 후 나머지 부분을 보낼때 사용하세요)"), this);
    hint->setObjectName(QStringLiteral("Label4"));
    layout->addWidget(hint);

    // The selected rows are taken as they are: "from the current row on"
    // means nothing for them.
    connect(m_rgSendmode, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Only checking item 2 clears the box. Picking 0 or 1 leaves it as set, and the box can
        // still be ticked again while item 2 is on.
        if (checked && id == 2)
            m_cbAfter->setChecked(false);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *bcmdStart = new QPushButton(QStringLiteral("보내기"), this);
    bcmdStart->setObjectName(QStringLiteral("bcmdStart"));
    // As the default button, 보내기 is what Enter triggers.
    bcmdStart->setDefault(true);
    auto *bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    for (QPushButton *b : {bcmdStart, bcmdCancel}) {
        b->setMinimumSize(100, 32);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(bcmdStart, &QPushButton::clicked, this, [this] {
        // The flag is set before accept so the caller reads it once exec() returns.
        m_result = 1;
        accept();
    });
    connect(bcmdCancel, &QPushButton::clicked, this, [this] {
        m_result = 0;
        reject();
    });
}

int SendTargetDialog::sendMode() const
{
    return m_rgSendmode->checkedId();
}

void SendTargetDialog::setSendMode(int item)
{
    // An item outside 0 to 2 has no button, so the call changes nothing and the current choice
    // stays.
    if (QAbstractButton *b = m_rgSendmode->button(item))
        b->setChecked(true);
}

bool SendTargetDialog::fromCurrentRow() const
{
    return m_cbAfter->isChecked();
}

} // namespace quorvic
