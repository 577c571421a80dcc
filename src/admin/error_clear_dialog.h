#pragma once

#include "admin/error_clear.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace quorvic {

class MainWindow;

// The damaged-record clearing dialog: deletes one day's rows of one table.
class ErrorClearDialog : public QDialog
{
Q_OBJECT
public:
    explicit ErrorClearDialog(QWidget *parent = nullptr);

    // The outcome of the last "삭제" (NoTable until one ran).
    ErrorClearOutcome lastOutcome() const { return m_lastOutcome; }

    void bcmdDeleteClick();
    void sbMarrydayClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ErrorClearDate chosenDate() const;

    QLineEdit *m_edDay = nullptr;
    QToolButton *m_sbMarryday = nullptr;
    QComboBox *m_cbTable = nullptr;
    QRadioButton *m_rbWdate = nullptr;
    QRadioButton *m_rbEdate = nullptr;
    QRadioButton *m_rbOid = nullptr;
    ErrorClearOutcome m_lastOutcome = ErrorClearOutcome::NoTable;
};

// The damaged-record clearing at start: when the first argument holds
// CLEAR_ERROR_RECORD (any case), shows ErrorClearDialog modally. The
// administration adds it to the main window's first showing
// (register_user_window_commands).
void open_error_clear_if_asked(MainWindow &window, const QStringList &arguments);

} // namespace quorvic
