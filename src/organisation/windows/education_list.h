#pragma once

#include "base/oid_text.h"
#include "data/record_set.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace quorvic {

class DataGrid;
class FieldComboBox;
class FieldDateEdit;
class FieldLineEdit;
class FieldMemo;
class ListEntry;

// "교육정보" (view 3): the centre's courses (table education) with a search
// panel, the current course's edit panel under a splitter, and the members
// enrolled in it (table edumembers). The course row keeps its enrolment and
// completion counts (REGCOUNT, PASSCOUNT), recounted after every change of
// its enrolments. Every course is listed, whatever the user's data scope.
class EducationList : public QWidget
{
    Q_OBJECT
public:
    explicit EducationList(QWidget *parent = nullptr);
    ~EducationList() override;

    RecordSet *fqrEducation() const { return m_fqrEducation; }
    RecordSet *fqrEdumembers() const { return m_fqrEdumembers; }
    DataGrid *rdgEducation() const { return m_rdgEducation; }
    DataGrid *rdgEdumembers() const { return m_rdgEdumembers; }
    ListEntry *entry() const { return m_entry; }
    ListEntry *memberEntry() const { return m_memberEntry; }
    OidText &keyCounter() { return m_oid; }
    int editPanelHeight() const;

    void formShow();
    bool bcmdSeekClick();
    void bcmdSeekinitialClick();
    void clearSearch();
    void openEnrolments();
    void showEnrolmentCount();
    // Recounts the course's enrolments and completions into its row, stores
    // it with today's EDATE and reads it again.
    bool updateCounts();
    void sbAppendClick();
    void sbSaveClick();
    void sbDeleteClick();
    void bcmdUndoClick();
    void sbMkdateClick();
    void sbAppend_memberClick();
    void sbDelete_memberClick();
    void sbSave_memberClick();
    void categoryLabelClick(int category);
    void bcmdExcelClick();
    void bcmdToexcel_membersClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildSearchPanel();
    QWidget *buildEditPanel();
    void newCourse(RecordSet &rows);
    void newEnrolment(RecordSet &rows);
    void dsEducationStateChange(RecordState state);
    void fillLists(int category);
    void showCount();
    void queueCounts();

    OidText m_oid;
    RecordSet *m_fqrEducation;
    RecordSet *m_fqrEdumembers;
    ListEntry *m_entry;
    ListEntry *m_memberEntry;
    bool m_shown = false;
    bool m_countsPending = false;
    bool m_rereading = false;

    DataGrid *m_rdgEducation = nullptr;
    DataGrid *m_rdgEdumembers = nullptr;
    QSplitter *m_spMain = nullptr;
    QWidget *m_pnEdit = nullptr;
    QLineEdit *m_edEtitle = nullptr;
    QComboBox *m_cbInstructor = nullptr;
    QComboBox *m_cbEgubun = nullptr;
    QComboBox *m_cbEwhere = nullptr;
    QComboBox *m_cbEmode = nullptr;
    QLineEdit *m_edStart = nullptr;
    QLineEdit *m_edEnd = nullptr;
    FieldLineEdit *m_dbeEtitle = nullptr;
    FieldDateEdit *m_dbeEdate = nullptr;
    FieldLineEdit *m_dbeDoc = nullptr;
    FieldComboBox *m_dbcbInstructor = nullptr;
    FieldComboBox *m_dbcbEgubun = nullptr;
    FieldComboBox *m_dbcbEtimes = nullptr;
    FieldComboBox *m_dbcbEwhere = nullptr;
    FieldComboBox *m_dbcbEmode = nullptr;
    FieldComboBox *m_dbcbCount = nullptr;
    FieldMemo *m_dbmmMemo2 = nullptr;
    QLabel *m_labEdumemberCount = nullptr;
    QPushButton *m_sbAppend = nullptr;
    QPushButton *m_sbDelete = nullptr;
    QPushButton *m_sbSave = nullptr;
    QPushButton *m_bcmdUndo = nullptr;
    QPushButton *m_sbAppendMember = nullptr;
    QPushButton *m_sbDeleteMember = nullptr;
    QPushButton *m_sbSaveMember = nullptr;
};

} // namespace quorvic
