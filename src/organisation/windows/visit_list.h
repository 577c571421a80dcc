#pragma once

#include "base/oid_text.h"
#include "data/record_set.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorvic {

class DataGrid;
class FieldComboBox;
class FieldDateEdit;
class FieldMemo;
class ListEntry;

// "방문상담 신청": the visit requests (table visit, view 16), every row whatever
// the user's data scope, opening on the visits reserved from today to a year
// ahead. "예약일정 확인" shows the month calendar of reservations.
class VisitList : public QWidget
{
    Q_OBJECT
public:
    explicit VisitList(QWidget *parent = nullptr);
    ~VisitList() override;

    RecordSet *fqrVisit() const { return m_rs; }
    DataGrid *rdgVisit() const { return m_rdgVisit; }
    ListEntry *entry() const { return m_entry; }
    OidText &keyCounter() { return m_oid; }

    void formShow();
    bool searchVisits();
    void resetSearch();
    void bcmdSeekinitialClick();
    void bcmdExcelClick();
    void bcmdAppendClick();
    void bcmdDeleteClick();
    void bcmdSaveClick();
    void bcmdUndoClick();
    void sbVdateClick();
    void sbPdateClick();
    void sbGetmemberClick();
    void label41Click(); // "상담자"
    void label56Click(); // "방문 구분"
    void sbSeekpdateClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    QWidget *buildSearchBar();
    QWidget *buildEntryPanel();
    void newRecord(RecordSet &rows);
    bool beforePost(RecordSet &rows, QString *error);
    void showCount();
    void openCategory(int category, FieldComboBox *list);

    RecordSet *m_rs;
    ListEntry *m_entry;
    OidText m_oid;
    bool m_shown = false;

    DataGrid *m_rdgVisit = nullptr;
    QComboBox *m_cbVmode = nullptr;
    QLineEdit *m_edName = nullptr;
    QLineEdit *m_edStart = nullptr;
    QLineEdit *m_edEnd = nullptr;
    FieldComboBox *m_dbcbVmode = nullptr;
    FieldComboBox *m_dbcbVname = nullptr;
    FieldDateEdit *m_dbeVdate = nullptr;
    FieldDateEdit *m_dbePdate = nullptr;
    FieldComboBox *m_dbcbVtimeh = nullptr;
    FieldComboBox *m_dbcbVtimem = nullptr;
    FieldComboBox *m_dbcbPtimeh = nullptr;
    FieldComboBox *m_dbcbPtimem = nullptr;
    FieldMemo *m_dbmmMemo1 = nullptr;
    FieldMemo *m_dbmmMemo2 = nullptr;
    QPushButton *m_bcmdAppend = nullptr;
    QPushButton *m_bcmdDelete = nullptr;
    QPushButton *m_bcmdSave = nullptr;
    QPushButton *m_bcmdUndo = nullptr;
};

} // namespace quorvic
