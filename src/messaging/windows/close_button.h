#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

// The centred default button "bcmdClose" at the foot of a notice, closing it
// with accept().
inline QPushButton *add_close_button(QDialog *dialog, QVBoxLayout *layout, const QString &caption)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *bcmdClose = new QPushButton(caption, dialog);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    bcmdClose->setDefault(true);
    bcmdClose->setMinimumSize(100, 32);
    buttons->addWidget(bcmdClose);
    buttons->addStretch();
    layout->addLayout(buttons);
    QObject::connect(bcmdClose, &QPushButton::clicked, dialog, &QDialog::accept);
    return bcmdClose;
}

} // namespace quorvic
