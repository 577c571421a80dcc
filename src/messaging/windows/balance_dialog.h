#pragma once

#include <QDialog>

class QLabel;

namespace quorvic {

// "잔액충전이 필요합니다.": the Surem balance falls short of a send. The
// engine fills the four lines.
class BalanceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BalanceDialog(QWidget *parent = nullptr);

    QLabel *labJangum() const { return m_labJangum; }
    QLabel *labNeed() const { return m_labNeed; }
    QLabel *labCal() const { return m_labCal; }
    QLabel *labChange() const { return m_labChange; }

private:
    QLabel *m_labJangum = nullptr;
    QLabel *m_labNeed = nullptr;
    QLabel *m_labCal = nullptr;
    QLabel *m_labChange = nullptr;
};

} // namespace quorvic
