#pragma once

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quorvic {

// Which member rows the list's delete removes.
enum DeleteScope : int {
    DeleteCancelled = -1,
    DeleteCurrentRow = 0,
    DeleteMarkedRows = 1,
    DeleteSelectedRows = 2,
    DeleteSearchedRows = 3,
};

// "자료 삭제 대상 선택": asks for the DeleteScope; closing it in any way
// but "삭제" gives DeleteCancelled.
class DeleteScopeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DeleteScopeDialog(QWidget *parent = nullptr);
    int result() const { return m_result; }
    // The fourth choice and its warning, for users without the administrator right.
    void hideSearchedChoice();

    void bcmdDeleteClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *m_group;
    QRadioButton *m_rbSelect;
    QLabel *m_labSelect;
    int m_result = DeleteCancelled;
};

// "리트스 왼쪽 고정 컬럼": the number of frozen columns (0 to 3). A click on
// a choice takes effect at once; there is no cancel.
class FixedColumnsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FixedColumnsDialog(QWidget *parent = nullptr);
    void setColumns(int columns) { m_columns = columns; }
    int columns() const { return m_columns; }

    void rbFixed0Click(int tag);
    void bcmdSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *m_group;
    int m_columns = 0;
};

// "내용을 입력해 주세요!": one line of text; the caller sets the help text,
// the length limit and the starting text, and reads edDoc() when okFlag() is 1.
class TextInputDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TextInputDialog(QWidget *parent = nullptr);
    int okFlag() const { return m_ok; }
    QLabel *labHelp() const { return m_labHelp; }
    QLineEdit *edDoc() const { return m_edDoc; }

    void bcmdOkClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_labHelp;
    QLineEdit *m_edDoc;
    int m_ok = 0;
};

} // namespace quorvic
