#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace quorvic {

class DataGrid;
class ListEntry;
class RecordSet;

// The copy of one member row (table addr) that the member picker hands to
// its caller. Texts are cut to their width less one byte of the Korean code
// page, never splitting a character; an empty age is 0.
struct MemberPick
{
    QString OID;      // 22
    QString USERID;   // 22
    QString OFFICEID; // 22
    QString NAME;     // 61
    QString OFFICE;   // 81
    QString DUTY;     // 41
    QString HPHONE;   // 15
    QString TEL1;     // 15
    QString SEX;      // 3
    QString EMAIL;    // 81
    QString ADDR;     // 425
    int AGE = 0;
};

// "고객 검색": lists the members of the user's data scope whose name or
// cooperative holds the search text; a double click or "현재자료 선택" copies
// the current member into the target and closes with the result flag 1.
class MemberPicker : public QDialog
{
    Q_OBJECT
public:
    explicit MemberPicker(QWidget *parent = nullptr);
    ~MemberPicker() override;

    void setTarget(MemberPick *target) { m_target = target; }
    int resultFlag() const { return m_result; }
    RecordSet *members() const { return m_fqrMember; }
    QLineEdit *searchBox() const { return m_edSeek; }

    void searchMembers();
    void rdgMemberDblClick();
    void bcmdCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edSeek;
    DataGrid *m_rdgMember;
    RecordSet *m_fqrMember;
    MemberPick *m_target = nullptr;
    int m_result = 0;
    bool m_shown = false;
};

// Shows the member picker modally on `result`; returns its result flag (1
// when a member was chosen and copied into `result`, else 0 and `result`
// untouched).
int open_member_picker(MemberPick &result);

// The lists' "회원 선택" button: picks a member and writes its key, name,
// cooperative, phones and e-mail into the current row of `rs` (ADDROID,
// NAME, OFFICE, HPHONE, TEL, EMAIL), then stores the row. Nothing without
// the write right or when the picker is closed without a choice.
void pick_member_into(ListEntry &entry, RecordSet *rs);

} // namespace quorvic
