/*
 * Asks for a print title in a modal dialog built on the stack, with one 40-character edit and OK
 * and cancel buttons. ask_print_title fills the edit from *title, returns false on anything but
 * accept, and writes the edit's text back through title only when accepted. Enter in the edit is
 * caught by a small filter object that moves the focus along the tab chain.
 */
#include "printing/windows/title_input.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Enter in the input moves the focus on instead of closing the dialog.
class EnterMovesFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto *w = qobject_cast<QWidget *>(watched)) {
                    QWidget *next = w->nextInFocusChain();
                    // Walks the chain from the watched widget to the first widget that takes Tab
                    // focus, stopping if it comes back around to the widget itself, which then
                    // just gets the focus again.
                    while (next && next != w && !(next->focusPolicy() & Qt::TabFocus))
                        next = next->nextInFocusChain();
                    if (next)
                        next->setFocus(Qt::TabFocusReason);
                }
                // The key is consumed whether or not a next widget was found.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool ask_print_title(QWidget *owner, QString *title)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("frmGetdoc"));
    dialog.setWindowTitle(QStringLiteral("내용을 입력해 주세요!"));
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *edDoc = new QLineEdit(&dialog);
    edDoc->setObjectName(QStringLiteral("edDoc"));
    edDoc->setMaxLength(40);
    edDoc->setMinimumWidth(360);
    // A null title starts the edit empty and is never written.
    edDoc->setText(title ? *title : QString());
    // The filter object is parented to the dialog and is destroyed with it.
    edDoc->installEventFilter(new EnterMovesFocus(&dialog));
    auto *labHelp = new QLabel(QStringLiteral("프린트 출력물의 제목을 입력해 주세요"), &dialog);
    labHelp->setObjectName(QStringLiteral("labHelp"));
    auto *ok = new QPushButton(QStringLiteral("확인"), &dialog);
    ok->setObjectName(QStringLiteral("bcmdOk"));
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("취소"), &dialog);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(edDoc);
    layout->addWidget(labHelp);
    layout->addLayout(buttons);
    edDoc->setFocus();

    // Cancel or Esc give false and leave *title as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (title)
        *title = edDoc->text();
    return true;
}

} // namespace quorvic
