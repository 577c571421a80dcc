#pragma once

#include <QDialog>

namespace quorvic {

// "문자발송": the service refused a send because the callback number is not
// registered with it.
class CallbackNumberNotice : public QDialog
{
    Q_OBJECT
public:
    explicit CallbackNumberNotice(QWidget *parent = nullptr);
};

} // namespace quorvic
