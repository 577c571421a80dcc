#pragma once

#include "organisation/windows/entry_list_window.h"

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
class VisitList : public EntryListWindow
{
    Q_OBJECT
public:
    explicit VisitList(QWidget *parent = nullptr);
    ~VisitList() override;

    RecordSet *fqrVisit() const { return m_rs; }
    DataGrid *rdgVisit() const { return m_rdgVisit; }

    void formShow() override;
    bool searchVisits();
    void resetSearch();
    void bcmdSeekinitialClick();
    void bcmdExcelClick();
    void sbVdateClick();
    void sbPdateClick();
    void sbGetmemberClick();
    void label41Click(); // "상담자"
    void label56Click(); // "방문 구분"
    void sbSeekpdateClick();

protected:
    void newRecord(RecordSet &rows) override;

private:
    void buildUi();
    QWidget *buildSearchBar();
    QWidget *buildEntryPanel();
    bool beforePost(RecordSet &rows, QString *error);
    void openCategory(int category, FieldComboBox *list);

    DataGrid *m_rdgVisit = nullptr;
    QComboBox *m_cbVmode = nullptr;
    QLineEdit *m_edName = nullptr;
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
};

} // namespace quorvic
