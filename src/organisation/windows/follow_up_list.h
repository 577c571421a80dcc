#pragma once

#include "organisation/windows/entry_list_window.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quorvic {

class DataGrid;
class FieldComboBox;
class FieldDateEdit;
class FieldLineEdit;
class FieldMemo;
class ListEntry;

// "추적관리": the follow-ups (table trace, view 5), every row whatever the
// user's data scope, with the search bar above the grid and the entry panel
// of the current follow-up beside it, its six status memos on tabs.
class FollowUpList : public EntryListWindow
{
    Q_OBJECT
public:
    explicit FollowUpList(QWidget *parent = nullptr);
    ~FollowUpList() override;

    RecordSet *fqrTrace() const { return m_rs; }
    DataGrid *rdgTrace() const { return m_rdgTrace; }

    void formShow() override;
    bool reopenQuery();
    void bcmdSeekClick();
    void bitBtn1Click(); // "<< 검색 초기화"
    void clearSearch();
    void bitBtn2Click(); // "자료변환"
    void speedButton1Click();
    void sbGetmemberClick();
    void labTracerClick();
    void labTgubunClick();

protected:
    void newRecord(RecordSet &rows) override;

private:
    void buildUi();
    QWidget *buildSearchBar();
    QWidget *buildEntryPanel();
    void fillLists(int category);

    DataGrid *m_rdgTrace = nullptr;
    QLineEdit *m_edTtitle = nullptr;
    QComboBox *m_cbTracer = nullptr;
    QComboBox *m_cbTgubun = nullptr;
    FieldLineEdit *m_dbeTtitle = nullptr;
    FieldComboBox *m_dbcbTracer = nullptr;
    FieldComboBox *m_dbcbTgubun = nullptr;
    FieldDateEdit *m_dbeTdate = nullptr;
    QTabWidget *m_pcMemo = nullptr;
    FieldMemo *m_dbmmMemo[6] = {};
};

} // namespace quorvic
