#pragma once

#include "base/oid_text.h"
#include "data/db_helpers.h"
#include "data/member_summary.h"
#include "data/record_set.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace quorvic {

class DataGrid;
class MemberCallTab;
class FieldCheckBox;
class FieldComboBox;
class FieldLineEdit;
class FieldMemo;
class FieldRadioGroup;

// "자료 편집": the modal editor of one member row (table addr) with the
// member's enrolments and cases, attachments and consent. It never owns the
// member set: it works on the member list's set or on a one-row query that a
// caller hands over (setMemberSet), on that set's current row.
//
// Every write goes through record sets or helpers that check the logged-in
// user's WRITEOK (DELETEOK for deletes); without WRITEOK every control is
// read-only and every command that writes does nothing.
class RecordEditor : public QDialog
{
    Q_OBJECT
public:
    explicit RecordEditor(QWidget *parent = nullptr);
    ~RecordEditor() override;

    // Binds every member control to the set (the member list's, or a caller's
    // one-row query); replaces the binding the constructor made.
    void setMemberSet(RecordSet *members);
    RecordSet *memberSet() const { return m_members; }
    RecordSet *educationSet() const { return m_fqrEducation; }
    RecordSet *precedentSet() const { return m_fqrPrecedent; }
    RecordSet *pictureSet() const { return m_fqrPic; }
    RecordSet *callSet() const { return m_fqrCti; }

    // 1 once the member row changed state or was stored; read by callers.
    int changed() const { return m_changed; }
    // The first row found and the statement of the last duplicate check.
    MemberSummary duplicateSummary() const { return m_duplicate; }
    QString duplicateQuery() const { return m_duplicateQuery; }

    void showCaption();
    // Every panel (caption, cooperative, detail tabs, attachments) shows the
    // member row the set stands on.
    void followMember();
    bool saveAll();
    void cancelAll();
    void setEditButtons(bool editing);
    void openActiveTab();
    // OpenCalls: the member's rows of the call log on the call tab.
    void openCalls();
    // The telephony buttons by the settings (dial, recording panel).
    void showCallButtons();
    void sbHangupClick();
    void sbRecordClick();
    void sbStopClick();
    void updateSubButtons();
    void showOfficeInfo();

    // Commands.
    void bcmdSaveClick();
    void bcmdCloseClick();
    void bcmdAppendClick();
    void bcmdDeleteClick();
    void dbText2Click();
    void sbGetofficeClick();
    void navigate(int step); // 0 first, 1 prior, 2 next, 3 last
    void categoryLabelClick(int category);
    void bcmdAppendSubClick();
    void bcmdDeleteSubClick();
    void bcmdSaveSubClick();
    void bcmdUndoSubClick();
    void speedButton1Click();
    void sbSmsClick();
    void sbEmailClick();

    // Duplicate checks (leaving the name, a telephone or the e-mail field).
    void alreadyChkName();
    void alreadyChk(FieldLineEdit *field);
    void alreadyChkEmail();
    // The dialog on the rows found; `view` tells how many of them the user
    // may see (the others are only counted).
    int showDuplicates(const QStringList &lines, const QString &fieldWord, const MemberSummary &summary,
                       const RowsInView &view);
    void goToDuplicates();

    // Attachments.
    void openPictures();
    void showPicture();
    void bcmdDocappendClick();
    void rdgPicDblClick();
    void bcmdPicdeleteClick();
    void bcmdPicsaveClick();
    void zoomClick(int tag);
    void sbPhotoPathClick();
    void sbPhotoPathOptionClick();
    // The file that the last double click opened (a link, a file or the
    // picture handed to print_image), empty when nothing was opened.
    QString lastOpened() const { return m_lastOpened; }

    // Placement of the editor by form_edit_position (0 left, 1 right, other
    // centred) against the main window.
    static int placedLeft(int mode, int mainLeft, int mainWidth, int editorWidth);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildDataPage();
    QWidget *buildPicturePage();
    QWidget *buildConsentPage();
    QWidget *buildCommandBar();
    void bindMember();
    void dsDataStateChange(RecordState state);
    void pageChanging(int from);
    void pageChanged(int index);
    void detailTabChanging(int from);
    void openEducation();
    void openPrecedents();
    QString detailCondition() const;
    RecordSet *activeDetailSet() const;
    void newEducationRow(RecordSet &rows);
    void newPrecedentRow(RecordSet &rows);
    void newPictureRow(RecordSet &rows);
    // The course's counts from the table (a message when that failed).
    void recountCourse(const QString &courseOid);
    void fillCombos();
    void applyRights();
    bool memberWritable() const;
    // The member list's set is the one edited here: an edit left in it
    // stays in view there.
    bool listKeepsMembers() const;
    // Whether the member's detail rows may be written (the member lies in
    // the user's write scope); says why not.
    bool detailsWritable();
    bool pendingCallerSkip() const;
    RowsInView duplicateView() const;
    // One duplicate check of the new member's value of `column`. A check
    // whose read failed is told and the user chooses whether the member may
    // be saved without it: false when he did not (the check is then run
    // again at the save).
    bool runDuplicateCheck(const QString &column, int kind, const QString &value, const QString &fieldWord,
                           bool atSave);
    // The checks that could not run and were not waived, run again before a
    // new member is saved: false when the save is not to go on.
    bool recheckDuplicates();
    void handleDuplicateSearch(const std::optional<QStringList> &lines, const QString &fieldWord,
                               const RowsInView &view);
    void leaveFields();
    void placeWindow();
    QString photoFolder() const;
    QString docFolder() const;
    void openStoredLink(const QString &link);
    void clearPreview();

    QPointer<RecordSet> m_members;
    RecordSet *m_fqrEducation;
    RecordSet *m_fqrPrecedent;
    RecordSet *m_fqrPic;
    RecordSet *m_fqrCti;
    MemberCallTab *m_callTab = nullptr;
    OidText m_detailOid;
    OidText m_picOid;
    MemberSummary m_duplicate;
    QString m_duplicateQuery;
    QString m_detailCondition;
    int m_inserting = 0;
    // The panels are to be read again once a new member's store has ended.
    bool m_reloadAfterStore = false;
    int m_changed = 0;
    bool m_shown = false;
    bool m_checking = false;
    // Duplicate checks of the new member that could not run and that the
    // user did not waive: column -> (match kind, the field's word).
    QMap<QString, QPair<int, QString>> m_uncheckedDuplicates;
    QString m_lastOpened;
    QList<QMetaObject::Connection> m_memberConnections;

    QTabWidget *m_pcEdit = nullptr;
    QTabWidget *m_pcMode = nullptr;
    QWidget *m_tsData = nullptr;
    QWidget *m_tsPic = nullptr;
    QWidget *m_tsOk = nullptr;
    FieldLineEdit *m_dbeName = nullptr;
    FieldLineEdit *m_dbePhone = nullptr;
    FieldLineEdit *m_dbeTel1 = nullptr;
    FieldLineEdit *m_dbeEmail = nullptr;
    FieldLineEdit *m_dbeOffice = nullptr;
    FieldLineEdit *m_dbeDuty = nullptr;
    FieldComboBox *m_dbcbAge = nullptr;
    FieldComboBox *m_dbcbGu = nullptr;
    FieldComboBox *m_dbcbSduser = nullptr;
    FieldComboBox *m_dbcbSdpath = nullptr;
    FieldRadioGroup *m_dbrSex = nullptr;
    QLabel *m_DBText1 = nullptr;
    QLabel *m_DBText2 = nullptr;
    FieldCheckBox *m_dbcbOk = nullptr;
    FieldCheckBox *m_DBCheckBox10 = nullptr;
    QPlainTextEdit *m_mmAgreement = nullptr;
    QHash<QString, QLabel *> m_officeLabels;
    QHash<int, FieldComboBox *> m_categoryCombos;
    FieldComboBox *m_dbcbDamdang = nullptr;
    FieldLineEdit *m_dbeWdatePrecedent = nullptr;
    DataGrid *m_rdgEducation = nullptr;
    DataGrid *m_rdgPrecedent = nullptr;
    DataGrid *m_rdgPic = nullptr;
    QPushButton *m_bcmdAppend = nullptr;
    QPushButton *m_bcmdDelete = nullptr;
    QPushButton *m_bcmdSave = nullptr;
    QPushButton *m_bcmdClose = nullptr;
    QPushButton *m_bcmdAppendSub = nullptr;
    QPushButton *m_bcmdDeleteSub = nullptr;
    QPushButton *m_bcmdSaveSub = nullptr;
    QPushButton *m_bcmdUndoSub = nullptr;
    QToolButton *m_sbPlay = nullptr;
    QWidget *m_pnWdateinfo = nullptr;
    QLabel *m_DBText7 = nullptr;
    FieldLineEdit *m_dbePictitle = nullptr;
    QPushButton *m_bcmdPicsave = nullptr;
    QWidget *m_pnPreview = nullptr;
    QLabel *m_imgView = nullptr;
    QScrollArea *m_imgScroll = nullptr;
    QButtonGroup *m_zoomGroup = nullptr;
    QPixmap *m_picture = nullptr;
    double m_zoom = 0; // 0: fit the panel
};

// Opens the record editor on the member with that key, on a one-row query of
// its own (the member rules and the user's rights on it). Returns the
// editor's changed flag; -1 when no such member (no editor is shown).
int open_member_editor(QWidget *owner, const QString &memberOid);

// Installs the record editor and the member search dialog for the other
// subsystems (the call log opens the editor on a caller's member, the
// message composer searches members). Part of register_member_views().
void register_member_dialogs();

} // namespace quorvic
