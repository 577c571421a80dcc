/*
 * Builds the modal exit question that stays on top of other windows and offers two large buttons,
 * one to keep working and one to exit. Each button records the answer in m_exit before closing the
 * dialog, so result() is true only when the exit button ended it.
 */
#include "shell/exit_question.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvic {

ExitQuestion::ExitQuestion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExit_program"));
    setWindowTitle(QStringLiteral("종료 확인"));
    // On top, and no close box: the user answers with one of the two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("프로그램을 종료하시겠습니까?"), this);
    text->setObjectName(QStringLiteral("labQuestion"));
    text->setAlignment(Qt::AlignCenter);
    QFont f = text->font();
    // Enlarges the question by a fifth, for example from 10 pt to 12 pt.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    text->setFont(f);
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    auto *bcmdContinue = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                         QStringLiteral("계속 작업하기"), this);
    bcmdContinue->setObjectName(QStringLiteral("bcmdContinue"));
    auto *bcmdExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                     QStringLiteral("프로그램 종료"), this);
    bcmdExit->setObjectName(QStringLiteral("bcmdExit"));
    // Making "continue" the default means Enter keeps the program running, so a stray keypress
    // never ends it.
    bcmdContinue->setDefault(true);
    for (QPushButton *b : {bcmdContinue, bcmdExit}) {
        b->setMinimumSize(140, 44);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(bcmdContinue, &QPushButton::clicked, this, [this] {
        // m_exit is set before reject() or accept(), so the answer is already in place when exec()
        // returns to the caller.
        m_exit = false;
        reject();
    });
    connect(bcmdExit, &QPushButton::clicked, this, [this] {
        m_exit = true;
        accept();
    });
}

} // namespace quorvic
