#pragma once

#include "data/member_summary.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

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
    int choice() const { return m_choice; }

    void bcmdOkClick();
    void bcmdMovetoClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_labMsg;
    QLabel *m_labEtc;
    QListWidget *m_lbList;
    QHash<QString, QLabel *> m_values;
    int m_choice = DuplicateCancel;
};

} // namespace quorvic
