#pragma once

#include "organisation/windows/entry_list_window.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace quorvic {

class DataGrid;
class FieldCheckBox;
class FieldComboBox;
class FieldDateEdit;
class FieldMemo;
class ListEntry;

// "사례": the consultation cases (table precedent, view 2), every case whatever
// the user's data scope, with the search bar above the grid and the entry
// panel of the current case beside it. A case is linked to a member with the
// member picker (the link is stored at once); a double click opens the linked
// member's record editor.
class CaseList : public EntryListWindow
{
    Q_OBJECT
public:
    explicit CaseList(QWidget *parent = nullptr);
    ~CaseList() override;

    RecordSet *fqrPrecedent() const { return m_rs; }
    DataGrid *rdgPrecedent() const { return m_rdgPrecedent; }

    void formShow() override;
    bool reopenQuery();
    void bcmdSeekClick();
    void bcmdSeekinitialClick();
    void clearSearch();
    void bcmdExcelClick();
    void speedButton1Click();
    void sbGetmemberClick();
    void labJamoonClick(int area);
    void rdgPrecedentDblClick();
    // 1 when the editor was shown, 0 for a key too short to be one, -1 when
    // no member has the key.
    int openLinkedMember(const QString &memberOid);
    void fillDefaultAdvisors(RecordSet &rows);
    int memoPanelHeight() const;

protected:
    void newRecord(RecordSet &rows) override;
    void aboutToClose() override;

private:
    void buildUi();
    QWidget *buildSearchBar();
    QWidget *buildEntryPanel();
    bool beforePost(RecordSet &rows, QString *error);

    bool m_closed = false;

    DataGrid *m_rdgPrecedent = nullptr;
    QComboBox *m_cbPgubun = nullptr;
    QComboBox *m_cbPnecessity = nullptr;
    FieldCheckBox *m_dbckPgubun3 = nullptr;
    FieldCheckBox *m_dbckPgubun4 = nullptr;
    FieldDateEdit *m_dbeWdate = nullptr;
    FieldComboBox *m_dbcbDamdang = nullptr;
    FieldComboBox *m_dbcbJamoon[5] = {};
    FieldMemo *m_dbmmPmemo1 = nullptr;
    FieldMemo *m_dbmmPmemo2 = nullptr;
    QSplitter *m_spMemo = nullptr;
};

} // namespace quorvic
