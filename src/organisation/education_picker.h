#pragma once

#include <QDialog>
#include <QString>

class QComboBox;

namespace quorvic {

class DataGrid;
class RecordSet;

// The copy of one course row (table education) that the course picker hands
// to its caller. Texts are cut to their width less one byte of the Korean
// code page, as the fixed fields of the record hold them.
struct EducationPick
{
    QString OID;         // 22
    QString USERID;      // 22
    QString OFFICEID;    // 22
    QString EGUBUN;      // 21
    QString EDUDATE;     // 21
    QString EDUTIMES;    // 30
    QString ETITLE;      // 121
    QString EINSTRUCTOR; // 42
    QString EWHERE;      // 63
    int EDUCOUNT = 0;
    int REGCOUNT = 0;
    int PASSCOUNT = 0;
};

// "교육일정 선택": the courses dated today or later (of one kind when the kind
// combo holds one), with the members already enrolled in the current course
// beside them. A double click or "현재자료 선택" copies the current course
// into the target and closes with the result flag 1.
class EducationPicker : public QDialog
{
    Q_OBJECT
public:
    explicit EducationPicker(QWidget *parent = nullptr);
    ~EducationPicker() override;

    void setTarget(EducationPick *target) { m_target = target; }
    int resultFlag() const { return m_result; }
    RecordSet *courses() const { return m_fqrSeek; }
    RecordSet *members() const { return m_fqrMember; }

    void openCourses();
    void openCourseMembers();
    void rdgSeekDblClick();
    void bcmdCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QComboBox *m_cbEgubun;
    DataGrid *m_rdgSeek;
    DataGrid *m_rdgMembers;
    RecordSet *m_fqrSeek;
    RecordSet *m_fqrMember;
    EducationPick *m_target = nullptr;
    int m_result = 0;
    bool m_shown = false;
};

// Shows the course picker modally on `result`; returns its result flag (1 when
// a course was chosen and copied into `result`, else 0 and `result` untouched).
int open_education_picker(EducationPick &result);

} // namespace quorvic
