#pragma once

#include <QDialog>

namespace quorvic {

// The exit question of the main window: go on working, or exit.
class ExitQuestion : public QDialog
{
    Q_OBJECT

public:
    explicit ExitQuestion(QWidget *parent = nullptr);

    // True only after bcmdExit was pressed.
    bool result() const { return m_exit; }

private:
    bool m_exit = false;
};

} // namespace quorvic
