#pragma once

#include <QDialog>

class QLCDNumber;
class QPushButton;

namespace quorvic {

// "확인": tells that a searched telephone number belongs to no member and
// offers to start a member row for it ("신규등록"). Not modal; it frees
// itself when it closes and holds the data module's unregistered-number
// slot while it exists.
class UnregisteredNumberDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UnregisteredNumberDialog(QWidget *parent = nullptr);
    ~UnregisteredNumberDialog() override;

    // The number shown in the LED display mmledTel.
    void setNumber(const QString &number);
    QString number() const { return m_number; }

    // "신규등록": the number as a new member row of the open member list
    // (nothing without one), then close.
    void bcmdNewClick();
    void bcmdCancelClick();

private:
    QString m_number;
    QLCDNumber *m_mmledTel = nullptr;
};

// Creates the dialog with the number and shows it without waiting; returns it.
UnregisteredNumberDialog *show_unregistered_number(const QString &number);

} // namespace quorvic
