#pragma once

#include "data/member_summary.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace quorvic {

// What the user chose in the duplicate dialog.
enum DuplicateChoice : int {
    DuplicateCancel = 0,  // drop the new row (also when closed another way)
    DuplicateKeep = 1,    // go on entering it as a second person
    DuplicateGoTo = 2,    // drop it and show the existing rows
};

// "중복 자료 확인": the first member that already has the typed value, with
// its numbers, and the further matches as fixed-width lines.
class DuplicateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DuplicateDialog(QWidget *parent = nullptr);

    void setMessage(const QString &text);
    void setSummary(const MemberSummary &summary);
    void setFurtherMatches(const QStringList &lines);
    // Whether any of the rows found is shown: when none may be (another
    // user's members), the member's fields are left out and "찾아 가기",
    // which would have nothing to show, is not offered.
    void setRowsShown(bool shown);
    int choice() const { return m_choice; }

    void bcmdOkClick();
    void bcmdMovetoClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_summaryBox;
    QLabel *m_labMsg;
    QLabel *m_labEtc;
    QListWidget *m_lbList;
    QPushButton *m_bcmdMoveto;
    QHash<QString, QLabel *> m_values;
    int m_choice = DuplicateCancel;
    bool m_rowsShown = true;
};

} // namespace quorvic
